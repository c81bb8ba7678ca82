#!/usr/bin/env python3
"""Writes the table of printable code points as C++ range initialisers.

Printable means the Unicode general categories L, M, N, P and S, plus the
ASCII space. UnicodeData.txt lists large blocks (CJK ideographs, Hangul, ...)
as a "<..., First>" line and a "<..., Last>" line, which stand for every code
point between them.

Usage: gen_unicode_printable.py UnicodeData.txt OUTPUT
"""

import sys

PRINTABLE_CATEGORY_CLASSES = ("L", "M", "N", "P", "S")


def printable_spans(lines):
    """Yields (first, last) for each printable line or First/Last block."""
    block_start = None
    for line in lines:
        fields = line.rstrip("\n").split(";")
        if len(fields) < 3:
            continue
        code, name, category = int(fields[0], 16), fields[1], fields[2]
        printable = category[:1] in PRINTABLE_CATEGORY_CLASSES or code == 0x20
        if name.endswith(", First>"):
            block_start = code
            continue
        if name.endswith(", Last>"):
            if block_start is None:
                raise ValueError(f"block end {code:04X} without a start")
            if printable:
                yield block_start, code
            block_start = None
            continue
        if printable:
            yield code, code


def merged(spans):
    ranges = []
    for first, last in sorted(spans):
        if ranges and first <= ranges[-1][1] + 1:
            ranges[-1][1] = max(ranges[-1][1], last)
        else:
            ranges.append([first, last])
    return ranges


def main():
    source, output = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        ranges = merged(printable_spans(f))
    with open(output, "w", encoding="utf-8") as f:
        f.write(f"// Generated from {source} by gen_unicode_printable.py; do not edit.\n")
        f.write(f"// {len(ranges)} ranges of printable code points, ascending.\n")
        for first, last in ranges:
            f.write(f"{{0x{first:04X}, 0x{last:04X}}},\n")


if __name__ == "__main__":
    main()
