#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""check_resources.py <knob.exe> <resources folder> <version> <processor>

Reads knob.exe with a PE reader of its own (pefile) and fails unless it is a
GUI program for the processor (x86_64 or i686, as CMake names them) that
needs no DLL beyond Windows' own and holds exactly the
program's resources: the knob picture KNOPF (byte for byte the committed
bitmap without its file header), the main icon MAINICON with its one 32 x 32
image, the window layout TFORM1, the manifest, saying what it must, and the
version resource of the program's version (version_info.py).
"""

import struct
import sys
import xml.etree.ElementTree as ET

import pefile

from version_info import check_version

RT_ICON, RT_BITMAP, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 2, 10, 14, 16, 24
TYPE_NAMES = {RT_ICON: "RT_ICON", RT_BITMAP: "RT_BITMAP", RT_RCDATA: "RT_RCDATA",
              RT_GROUP_ICON: "RT_GROUP_ICON", RT_VERSION: "RT_VERSION", RT_MANIFEST: "RT_MANIFEST"}
# What Windows itself provides; msvcrt.dll is part of every Windows.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
COMMON_CONTROLS_TOKEN = "6595b64144ccf1df"
# The supportedOS entry of Windows 10 and 11.
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
MACHINES = {"x86_64": ("IMAGE_FILE_MACHINE_AMD64", "an x86-64"), "i686": ("IMAGE_FILE_MACHINE_I386", "a 32-bit x86")}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def entry_name(entry):
    return str(entry.name) if entry.name is not None else entry.id


def resources(pe):
    """{type id: {name: bytes}}, every language of a name counted."""
    found = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        by_name = found.setdefault(type_entry.id if type_entry.name is None else str(type_entry.name), {})
        for name_entry in type_entry.directory.entries:
            languages = name_entry.directory.entries
            check(len(languages) == 1, f"{entry_name(type_entry)}/{entry_name(name_entry)}: "
                                       f"{len(languages)} languages, expected one")
            for lang in languages:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                by_name[entry_name(name_entry)] = pe.get_data(rva, size)
    return found


def check_manifest(text):
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
          "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
          "compat": "urn:schemas-microsoft-com:compatibility.v1"}
    try:
        root = ET.fromstring(text)
    except ET.ParseError as e:
        check(False, f"the manifest is not well-formed XML: {e}")
        return
    check(root.tag == "{urn:schemas-microsoft-com:asm.v1}assembly", f"manifest root is {root.tag}")
    check(root.get("manifestVersion") == "1.0", "manifestVersion is not 1.0")
    own = root.find("v1:assemblyIdentity", ns)
    if check(own is not None, "the manifest has no assemblyIdentity of its own"):
        check(own.get("type") == "win32", f"own assembly type {own.get('type')!r}, expected 'win32'")
        check(own.get("processorArchitecture") == "*",
              f"own processorArchitecture {own.get('processorArchitecture')!r}, expected '*'")
        check(bool(own.get("name")) and bool(own.get("version")), "own assembly has no name or version")
    deps = root.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
    check(len(deps) == 1, f"{len(deps)} dependencies, expected one")
    for dep in deps:
        expected = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                    "processorArchitecture": "*", "publicKeyToken": COMMON_CONTROLS_TOKEN, "language": "*"}
        for key, value in expected.items():
            check(dep.get(key) == value, f"dependency {key} is {dep.get(key)!r}, expected {value!r}")
    levels = root.findall("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
    if check(len(levels) == 1, f"{len(levels)} requestedExecutionLevel entries, expected one"):
        check(levels[0].get("level") == "asInvoker", f"execution level {levels[0].get('level')!r}")
        check(levels[0].get("uiAccess") == "false", f"uiAccess {levels[0].get('uiAccess')!r}")
    # Not DPI-aware, in the words of every Windows since Vista: Windows scales
    # the window on a high-DPI screen.
    settings = "v3:application/v3:windowsSettings/"
    aware = [e.text for e in root.findall(settings + "ws2005:dpiAware", ns)]
    awareness = [e.text for e in root.findall(settings + "ws2016:dpiAwareness", ns)]
    check(aware == ["false"], f"dpiAware {aware}, expected ['false']")
    check(awareness == ["unaware"], f"dpiAwareness {awareness}, expected ['unaware']")
    systems = [e.get("Id") for e in root.findall("compat:compatibility/compat:application/compat:supportedOS", ns)]
    check(systems == [WINDOWS_10], f"supportedOS {systems}, expected Windows 10 and 11 {[WINDOWS_10]}")


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in MACHINES:
        sys.exit(f"usage: check_resources.py <knob.exe> <resources folder> <version> <processor: {' or '.join(MACHINES)}>")
    exe, folder, version = sys.argv[1:4]
    machine, machine_text = MACHINES[sys.argv[4]]
    pe = pefile.PE(exe)

    check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE[machine], f"not {machine_text} executable")
    check(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
          f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected the Windows GUI")
    dlls = {imp.dll.decode().lower() for imp in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    check(dlls <= SYSTEM_DLLS, f"needs DLLs beyond Windows' own: {sorted(dlls - SYSTEM_DLLS)}")

    if not check(hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"), "no resource section"):
        return report()
    res = resources(pe)
    expected_names = {RT_BITMAP: ["KNOPF"], RT_ICON: None, RT_GROUP_ICON: ["MAINICON"], RT_RCDATA: ["TFORM1"],
                      RT_VERSION: [1], RT_MANIFEST: [1]}
    check(set(res) == set(expected_names),
          f"resource types {sorted(TYPE_NAMES.get(t, t) for t in res)}, expected "
          f"{sorted(TYPE_NAMES[t] for t in expected_names)}")
    for rtype, names in expected_names.items():
        if names is not None and rtype in res:
            check(sorted(res[rtype]) == names, f"{TYPE_NAMES[rtype]} holds {sorted(res[rtype])}, expected {names}")

    with open(f"{folder}/knopf.bmp", "rb") as f:
        bmp = f.read()
    check(res.get(RT_BITMAP, {}).get("KNOPF") == bmp[14:], "KNOPF is not knopf.bmp without its 14-byte file header")

    with open(f"{folder}/Unit1.form", "rb") as f:
        check(res.get(RT_RCDATA, {}).get("TFORM1") == f.read(), "TFORM1 is not Unit1.form")

    # The icon: the group names one 32 x 32 image, which is the .ico's one image.
    with open(f"{folder}/mainicon.ico", "rb") as f:
        ico = f.read()
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    group = res.get(RT_GROUP_ICON, {}).get("MAINICON", b"")
    icons = res.get(RT_ICON, {})
    if check(count == 1 and len(group) == 6 + 14, "MAINICON is not a group of exactly one image"):
        w, h, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
        check((w, h) == (32, 32), f"the icon image is {w} x {h}, expected 32 x 32")
        _, _, _, _, _, _, ico_size, ico_offset = struct.unpack_from("<BBBBHHII", ico, 6)
        check(sorted(icons) == [icon_id], f"RT_ICON holds {sorted(icons)}, expected only image {icon_id}")
        check(icons.get(icon_id) == ico[ico_offset:ico_offset + ico_size] and size == ico_size,
              "the icon image is not mainicon.ico's")

    manifest = res.get(RT_MANIFEST, {}).get(1)
    if check(manifest is not None, "no manifest RT_MANIFEST 1"):
        check_manifest(manifest)
    for problem in check_version(pe, version, "knob.exe"):
        check(False, problem)
    return report()


def report():
    if failures:
        print(f"{sys.argv[1]}: {len(failures)} problem(s):")
        for f in failures:
            print(f"  - {f}")
        return 1
    print(f"{sys.argv[1]}: a GUI program needing only Windows' DLLs, holding exactly KNOPF, MAINICON (one 32 x 32 "
          f"image), TFORM1, the manifest and the version resource of {sys.argv[3]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
