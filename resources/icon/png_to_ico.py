"""Wraps one 256 x 256 RGBA PNG as a Windows icon file with a single entry.

Usage: png_to_ico.py IMAGE.png OUT.ico

Layout (little-endian): ICONDIR {reserved 0, type 1, count 1}, one
ICONDIRENTRY {width 0, height 0 (both meaning 256), colours 0, reserved 0,
planes 1, bits 32, image size, offset 22}, then the PNG bytes unchanged.
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
HEADER_SIZE = 6 + 16


def check_png(png: bytes) -> None:
    # IHDR is always the first chunk: length, "IHDR", width, height, depth, colour type.
    if png[:8] != PNG_SIGNATURE or png[12:16] != b"IHDR":
        sys.exit("not a PNG file")
    width, height, depth, colour_type = struct.unpack(">IIBB", png[16:26])
    if (width, height, depth, colour_type) != (256, 256, 8, 6):
        sys.exit(f"need a 256x256 8-bit RGBA PNG, got {width}x{height} depth {depth} colour type {colour_type}")


def ico_from_png(png: bytes) -> bytes:
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(png), HEADER_SIZE)
    return header + entry + png


def main() -> None:
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        png = f.read()
    check_png(png)
    with open(sys.argv[2], "wb") as f:
        f.write(ico_from_png(png))


if __name__ == "__main__":
    main()
