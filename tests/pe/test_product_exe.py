"""The shipped exe as Windows will load it: a 32-bit x86 GUI program that
starts on Windows 7, needs no DLL beyond the system's, and carries the product
icon as its only resource.

The exe is HX_PRODUCT_EXE, by default dist/hexizhou.exe of this repository.
"""

import os
import struct
from pathlib import Path

import pefile
import pytest

REPO = Path(__file__).resolve().parents[2]
ICON_FILE = REPO / "resources" / "hexizhou.ico"
ICON_IMAGE_OFFSET = 22

LANG_EN_US = 1033
RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]

# DLLs present on every Windows from 7 on, so nothing has to ship beside the
# exe; each for what the program does with it. The Universal CRT
# (api-ms-win-crt-*, ucrtbase) is absent on an unpatched Windows 7, so it is
# deliberately not here; neither is WebView2Loader.dll: the program finds the
# runtime itself.
SYSTEM_DLLS = {
    "kernel32.dll",   # processes, threads, files, modules
    "msvcrt.dll",     # the C runtime that mingw-w64 links against
    "user32.dll",     # windows, messages, menus, icons
    "gdi32.dll",      # icon bitmaps
    "shell32.dll",    # the notification-area icon
    "ole32.dll",      # COM apartment and task memory for WebView2
    "oleaut32.dll",   # COM automation types, should an interface need them
    "advapi32.dll",   # the registry, where the WebView2 runtime registers itself
    "ws2_32.dll",     # the loopback sockets
    "mswsock.dll",    # Winsock extensions an asynchronous socket layer may use
    "comctl32.dll",   # common controls
}


@pytest.fixture(scope="module")
def exe_path():
    path = Path(os.environ.get("HX_PRODUCT_EXE", REPO / "dist" / "hexizhou.exe"))
    assert path.is_file(), f"{path} is missing: build the product first (scripts/build)"
    return path


@pytest.fixture(scope="module")
def pe(exe_path):
    image = pefile.PE(str(exe_path))
    yield image
    image.close()


@pytest.fixture(scope="module")
def icon_png():
    return ICON_FILE.read_bytes()[ICON_IMAGE_OFFSET:]


def resources(pe):
    """Every resource as ((type, name, language), bytes); ids stay ints, names become str."""
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return {}

    def key(entry):
        return str(entry.name) if entry.name is not None else entry.id

    found = {}
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in rtype.directory.entries:
            for lang in name.directory.entries:
                data = lang.data.struct
                found[(key(rtype), key(name), lang.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


@pytest.mark.parametrize("read, expected", [
    pytest.param(lambda pe: pe.OPTIONAL_HEADER.Magic, 0x10B, id="PE32 optional header"),
    pytest.param(lambda pe: pe.FILE_HEADER.Machine, 0x14C, id="machine i386"),
    pytest.param(lambda pe: pe.OPTIONAL_HEADER.Subsystem, 2, id="Windows GUI subsystem, no console"),
])
def test_header(pe, read, expected):
    assert hex(read(pe)) == hex(expected)


def test_windows_7_accepts_the_subsystem_version(pe):
    # The loader refuses an image that asks for a newer system than it is.
    oh = pe.OPTIONAL_HEADER
    assert (oh.MajorSubsystemVersion, oh.MinorSubsystemVersion) <= (6, 1)
    assert (oh.MajorOperatingSystemVersion, oh.MinorOperatingSystemVersion) <= (6, 1)


def test_imports_only_dlls_that_windows_ships(pe):
    imported = [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    delayed = [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    assert "kernel32.dll" in imported
    assert sorted(set(imported + delayed) - SYSTEM_DLLS) == []


# The C runtime's functions that take or give a 32-bit time_t: msvcrt's plain
# names are its 32-bit ones. Any of them would read every moment after
# 2038-01-19T03:14:07Z wrongly (records of 1970, backups deleted at once).
C_RUNTIME_32_BIT_TIME = {
    "time", "_time32", "localtime", "_localtime32", "_localtime32_s", "gmtime", "_gmtime32", "_gmtime32_s",
    "mktime", "_mktime32", "_mkgmtime", "_mkgmtime32", "ctime", "_ctime32", "_ctime32_s", "_wctime", "_wctime32",
    "difftime", "_difftime32", "_ftime", "_ftime32", "_ftime32_s", "_futime", "_futime32", "_utime", "_utime32",
    "_wutime", "_wutime32", "_stat", "_stat32", "_wstat", "_wstat32", "_fstat", "_fstat32",
    "_findfirst", "_findfirst32", "_wfindfirst", "_wfindfirst32", "_findnext", "_findnext32",
}


def test_imports_no_32_bit_time_function_of_the_c_runtime(pe):
    imported = {(entry.dll.decode().lower(), imp.name.decode())
                for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []) for imp in entry.imports if imp.name}
    assert ("kernel32.dll", "GetSystemTimeAsFileTime") in imported, "the check reads the import names"
    assert sorted(name for dll, name in imported if dll.startswith("msvcr") and name in C_RUNTIME_32_BIT_TIME) == []

def test_no_dll_beside_the_exe(exe_path):
    dlls = sorted(p.name for p in exe_path.parent.iterdir() if p.suffix.lower() == ".dll")
    assert dlls == []


def test_resources_are_the_icon_group_and_its_one_icon_only(pe):
    # In particular no RT_MANIFEST (24), e.g. a toolchain's default manifest,
    # and no RT_VERSION (16).
    assert sorted(resources(pe), key=repr) == sorted(
        [(RT_GROUP_ICON, "IDI_ICON1", LANG_EN_US), (RT_ICON, 1, LANG_EN_US)], key=repr)


def test_icon_group_has_one_256_pixel_32_bit_entry_for_icon_1(pe, icon_png):
    group = resources(pe)[(RT_GROUP_ICON, "IDI_ICON1", LANG_EN_US)]
    # GRPICONDIR, then one GRPICONDIRENTRY: the file's entry with an id instead of an offset.
    assert len(group) == 6 + 14
    assert struct.unpack("<HHH", group[:6]) == (0, 1, 1)
    width, height, colours, reserved, planes, bits, size, icon_id = struct.unpack("<BBBBHHIH", group[6:])
    assert (width, height, colours, reserved, planes, bits) == (0, 0, 0, 0, 1, 32)
    assert size == len(icon_png)
    assert icon_id == 1


def test_icon_1_is_the_png_of_the_icon_file(pe, icon_png):
    assert icon_png.startswith(b"\x89PNG\r\n\x1a\n")
    assert resources(pe)[(RT_ICON, 1, LANG_EN_US)] == icon_png
