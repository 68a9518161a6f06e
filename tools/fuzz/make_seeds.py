#!/usr/bin/python3
"""Seeds for the font check's fuzz target: ASCII subsets of the installed
fonts (small, so the fuzzer mutates them fast), a collection made from one,
and TrueType subsets whose glyph boxes no longer hold their outlines, which
lead the rasteriser into its clipping.

Usage: tools/fuzz/make_seeds.py DIR   (needs Debian's python3-fonttools)
"""
import os
import struct
import sys

from fontTools import subset

TRUETYPE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CFF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"


def ascii_subset(path, out):
    options = subset.Options()
    options.drop_tables += ["FFTM"]
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F))
    subsetter.subset(font)
    subset.save_font(font, out, options)


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    found = {}
    for i in range(count):
        entry = 12 + 16 * i
        found[data[entry:entry + 4].decode("latin-1")] = struct.unpack(">II", data[entry + 8:entry + 16])
    return found


def glyph_starts(data):
    t = tables(data)
    head, maxp, loca, glyf = t["head"][0], t["maxp"][0], t["loca"][0], t["glyf"][0]
    long_offsets = struct.unpack(">h", data[head + 50:head + 52])[0] == 1
    count = struct.unpack(">H", data[maxp + 4:maxp + 6])[0]
    for i in range(count):
        if long_offsets:
            start, end = struct.unpack(">II", data[loca + 4 * i:loca + 4 * i + 8])
        else:
            start, end = (2 * v for v in struct.unpack(">HH", data[loca + 2 * i:loca + 2 * i + 4]))
        if end > start:
            yield glyf + start


def with_boxes(path, out, move):
    data = bytearray(open(path, "rb").read())
    for at in glyph_starts(data):
        box = move(list(struct.unpack(">hhhh", data[at + 2:at + 10])))
        data[at + 2:at + 10] = struct.pack(">hhhh", *(max(-32768, min(32767, v)) for v in box))
    open(out, "wb").write(data)


def collection(path, out):
    data = bytearray(open(path, "rb").read())
    for i in range(struct.unpack(">H", data[4:6])[0]):
        entry = 12 + 16 * i + 8
        data[entry:entry + 4] = struct.pack(">I", struct.unpack(">I", data[entry:entry + 4])[0] + 16)
    open(out, "wb").write(b"ttcf" + struct.pack(">III", 0x00010000, 1, 16) + data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    seeds = sys.argv[1]
    os.makedirs(seeds, exist_ok=True)
    truetype = os.path.join(seeds, "truetype-ascii.ttf")
    ascii_subset(TRUETYPE, truetype)
    ascii_subset(CFF, os.path.join(seeds, "cff-ascii.otf"))
    collection(truetype, os.path.join(seeds, "truetype-ascii.ttc"))
    with_boxes(truetype, os.path.join(seeds, "boxes-inset-3.ttf"), lambda b: [b[0] + 3, b[1] + 3, b[2] - 3, b[3] - 3])
    with_boxes(truetype, os.path.join(seeds, "boxes-inset-40.ttf"),
               lambda b: [b[0] + 40, b[1] + 40, b[2] - 40, b[3] - 40])
    with_boxes(truetype, os.path.join(seeds, "boxes-top-at-baseline.ttf"), lambda b: [b[0], b[1], b[2], 0])
    with_boxes(truetype, os.path.join(seeds, "boxes-moved.ttf"),
               lambda b: [b[0] + 300, b[1] - 200, b[2] + 300, b[3] - 200])


if __name__ == "__main__":
    main()
