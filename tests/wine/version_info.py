#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""version_info.py <file.exe> <version> [<original file name>]

Reads the version resource of a Windows program (knob.exe, or the installer)
with pefile and fails unless it names the program's version in its numbers
and its texts, the product "Knob", a description, the copyright of LICENSE's
"Copyright (c) YEARS AUTHORS" line, and the file's own name.
"""

import sys

import pefile

REQUIRED_TEXTS = ("CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "OriginalFilename",
                  "ProductName", "ProductVersion")


def version_texts(pe):
    """The texts of the version resource's one string table, as {name: text}."""
    tables = [table for info in getattr(pe, "FileInfo", []) for entry in info
              if entry.Key == b"StringFileInfo" for table in entry.StringTable]
    if len(tables) != 1:
        return None
    return {key.decode(): value.decode() for key, value in tables[0].entries.items()}


def check_version(pe, version, original_name=None):
    """The problems of pe's version resource, as a list of messages."""
    problems = []
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed:
        return ["no version resource (VS_VERSIONINFO)"]
    parts = [int(p) for p in version.split(".")] + [0] * (4 - len(version.split(".")))
    expected = ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3])
    for field in ("FileVersion", "ProductVersion"):
        got = (getattr(fixed[0], field + "MS"), getattr(fixed[0], field + "LS"))
        if got != expected:
            problems.append(f"the fixed {field} is {got[0] >> 16}.{got[0] & 0xffff}.{got[1] >> 16}."
                            f"{got[1] & 0xffff}, expected {'.'.join(map(str, parts))}")
    texts = version_texts(pe)
    if texts is None:
        return problems + ["not exactly one string table in the version resource"]
    missing = [name for name in REQUIRED_TEXTS if not texts.get(name)]
    if missing:
        problems.append(f"texts missing or empty: {missing}")
    for name in ("FileVersion", "ProductVersion"):
        if name in texts and texts[name] != version:
            problems.append(f"{name} is {texts[name]!r}, expected {version!r}")
    if texts.get("ProductName", "Knob") != "Knob":
        problems.append(f"ProductName is {texts['ProductName']!r}, expected 'Knob'")
    copyright_text = texts.get("LegalCopyright", "")
    author = texts.get("CompanyName", "")
    if not (copyright_text.startswith("Copyright (c) ") and author and copyright_text.endswith(" " + author)):
        problems.append(f"LegalCopyright {copyright_text!r} is not 'Copyright (c) YEARS' and the CompanyName "
                        f"{author!r}")
    if original_name is not None and texts.get("OriginalFilename") != original_name:
        problems.append(f"OriginalFilename is {texts.get('OriginalFilename')!r}, expected {original_name!r}")
    return problems


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: version_info.py <file.exe> <version> [<original file name>]")
    path, version = sys.argv[1], sys.argv[2]
    original_name = sys.argv[3] if len(sys.argv) == 4 else None
    pe = pefile.PE(path)
    problems = check_version(pe, version, original_name)
    if problems:
        print(f"{path}: {len(problems)} problem(s) in the version resource:")
        for problem in problems:
            print(f"  - {problem}")
        return 1
    for name, text in sorted(version_texts(pe).items()):
        print(f"{name}: {text}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
