#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# exports.py <library> <knob.h>: the shared library (an ELF .so, read with
# objdump, or a Windows DLL, read with pefile) exports exactly the functions
# that knob.h declares, and nothing else.
import re
import subprocess
import sys


def declared(header):
    with open(header, encoding="utf-8") as f:
        return set(re.findall(r"^KNOB_API\b[^(]*?\b(knob_\w+)\s*\(", f.read(), re.M))


def exported(library):
    with open(library, "rb") as f:
        magic = f.read(4)
    if magic == b"\x7fELF":
        out = subprocess.run(["objdump", "-T", library], check=True, capture_output=True, text=True).stdout
        names = set()
        for line in out.splitlines():
            fields = line.split()
            # address, flags, section, size, [version], name; undefined ones are *UND*
            if len(fields) >= 4 and re.fullmatch(r"[0-9a-f]{8,16}", fields[0]) and "*UND*" not in fields:
                if fields[-1] not in ("KNOB_1.0",) and not fields[-1].startswith("("):
                    names.add(fields[-1])
        return names
    import pefile  # Debian: python3-pefile

    pe = pefile.PE(library)
    return {e.name.decode() for e in pe.DIRECTORY_ENTRY_EXPORT.symbols if e.name}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: exports.py <library> <knob.h>")
    want, have = declared(sys.argv[2]), exported(sys.argv[1])
    print(f"{sys.argv[1]} exports {len(have)} symbols; knob.h declares {len(want)} functions")
    if len(want) < 15:
        sys.exit("knob.h declares fewer functions than it has")
    if have != want:
        for name in sorted(have - want):
            print(f"exported, not in knob.h: {name}")
        for name in sorted(want - have):
            print(f"in knob.h, not exported: {name}")
        sys.exit(1)
    print("exactly the functions of knob.h")


main()
