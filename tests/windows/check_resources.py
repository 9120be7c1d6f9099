"""Reads the resources back out of the Windows executables and checks them field by field,
and that they need no DLL beside them: they import Windows' own alone.

    python3 check_resources.py Corvuna.exe corvuna-cli.exe
"""
import struct
import sys

import pefile

ENGLISH_US = 0x0409
EXPECTED_ICONS = [(48, 8), (32, 8), (24, 8), (16, 8), (128, 32), (48, 32), (32, 32), (24, 32), (16, 32)]
EXPECTED_STRINGS = [
    ("CompanyName", "Quenmark"),
    ("FileVersion", "1.0.7.20"),
    ("LegalCopyright", "Tavrin"),
    ("OriginalFilename", "Corvuna.exe"),
    ("ProductName", "Corvuna"),
    ("ProductVersion", "1.0.0.0"),
]

failures = []


def expect(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: got {actual!r}, expected {expected!r}")
    else:
        print(f"ok: {what}")


def resources(pe, kind):
    """{name or id: [(language, bytes)]} of one resource type."""
    found = {}
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for item in entry.directory.entries:
            key = str(item.name) if item.name is not None else item.id
            for language in item.directory.entries:
                data = language.data.struct
                raw = pe.get_data(data.OffsetToData, data.Size)
                found.setdefault(key, []).append((language.id, raw))
    return found


def check_icons(pe):
    groups = resources(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    expect("icon groups", sorted(groups), ["MAINICON"])
    [(language, group)] = groups["MAINICON"]
    expect("icon group language", language, ENGLISH_US)
    reserved, kind, count = struct.unpack_from("<HHH", group)
    expect("icon group header", (reserved, kind, count), (0, 1, 9))
    icons = {key: raw for key, [(_, raw)] in resources(pe, pefile.RESOURCE_TYPE["RT_ICON"]).items()}
    entries = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * i)
        image = icons[icon_id]
        expect(f"icon {i} size in the directory", size, len(image))
        expect(f"icon {i} is a bitmap, not PNG", image[:4] != b"\x89PNG", True)
        header_size, dib_width, dib_height, _, dib_bits = struct.unpack_from("<IiiHH", image)
        expect(f"icon {i} bitmap header", (header_size, dib_width, dib_height, dib_bits),
               (40, width or 256, 2 * (height or 256), bits))
        entries.append((width or 256, bits))
    expect("icon images in order", entries, EXPECTED_ICONS)


def check_version(pe):
    fixed = pe.VS_FIXEDFILEINFO[0]
    expect("file version", (fixed.FileVersionMS, fixed.FileVersionLS), (0x00010000, 0x00070014))
    expect("product version", (fixed.ProductVersionMS, fixed.ProductVersionLS), (0x00010000, 0))
    expect("flags mask, flags", (fixed.FileFlagsMask, fixed.FileFlags), (0x3F, 0))
    expect("OS, type, subtype", (fixed.FileOS, fixed.FileType, fixed.FileSubtype), (4, 1, 0))
    expect("file date", (fixed.FileDateMS, fixed.FileDateLS), (0, 0))
    string_tables = []
    translations = []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            string_tables = info.StringTable
        elif info.Key == b"VarFileInfo":
            translations = [var.entry for var in info.Var]
    expect("string blocks", [table.LangID for table in string_tables], [b"040904E4"])
    strings = [(k.decode(), v.decode()) for k, v in string_tables[0].entries.items()]
    expect("version strings, in order", strings, EXPECTED_STRINGS)
    expect("translation", translations, [{b"Translation": "0x0409 0x04e4"}])


def check_manifest(pe):
    manifests = resources(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
    expect("manifest resource", sorted(manifests), [1])
    text = manifests[1][0][1].decode("utf-8")
    for needle in [
        'manifestVersion="1.0"',
        'name="Microsoft.Windows.Common-Controls"',
        'version="6.0.0.0"',
        'publicKeyToken="6595b64144ccf1df"',
        'processorArchitecture="*"',
        'language="*"',
        'level="asInvoker"',
        'uiAccess="false"',
    ]:
        expect(f"manifest has {needle}", needle in text, True)
    for absent in ["<assemblyIdentity type=\"win32\" name=\"Corvuna", "compatibility", "dpiAware"]:
        expect(f"manifest lacks {absent}", absent in text, False)


# DLLs that every Windows has in its system folder.
WINDOWS_DLLS = {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll",
                "kernel32.dll", "msimg32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll",
                "shell32.dll", "user32.dll", "usp10.dll", "ws2_32.dll"}


def check_imports(pe):
    imported = sorted(entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT)
    expect("imports Windows' own DLLs alone",
           [dll for dll in imported if dll not in WINDOWS_DLLS], [])


EXPECTED_CLI_STRINGS = [
    ("CompanyName", "Quenmark"),
    ("FileDescription", "Corvuna's percent-encoding for files and pipes"),
    ("FileVersion", "1.0.7.20"),
    ("InternalName", "corvuna-cli"),
    ("LegalCopyright", "Copyright (C) 2026-2027 Tavrin"),
    ("OriginalFilename", "corvuna-cli.exe"),
    ("ProductName", "Corvuna"),
    ("ProductVersion", "1.0.7.20"),
]


def check_cli_version(pe):
    """What the command-line tool's Properties show."""
    fixed = pe.VS_FIXEDFILEINFO[0]
    expect("corvuna-cli's file version", (fixed.FileVersionMS, fixed.FileVersionLS),
           (0x00010000, 0x00070014))
    tables = [info.StringTable for info in pe.FileInfo[0] if info.Key == b"StringFileInfo"]
    expect("corvuna-cli's string blocks", [table.LangID for table in tables[0]], [b"040904B0"])
    strings = [(k.decode(), v.decode()) for k, v in tables[0][0].entries.items()]
    expect("corvuna-cli's version strings", strings, EXPECTED_CLI_STRINGS)


pe = pefile.PE(sys.argv[1])
check_imports(pe)
check_icons(pe)
check_version(pe)
check_manifest(pe)
cli = pefile.PE(sys.argv[2])
check_imports(cli)
check_cli_version(cli)
if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("Windows resources: all checks passed")
