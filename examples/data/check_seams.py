#!/usr/bin/env python3
"""Draws filled meshes at several picture sizes, rasterises each picture with
rsvg-convert (smoothed, as a viewer shows it) and checks that no background
shows between neighbouring faces: the faces are shades of navy, with no red or
green, and so is every pixel well inside the drawing. Exits 77 (skipped)
without rsvg-convert.

    check_seams.py RENDERER MESHGEN OUT_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib


def read_png(path):
    """The rows of an 8-bit RGB or RGBA PNG as lists of (r, g, b)."""
    data = open(path, "rb").read()
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        tag, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and kind in (2, 6), "an 8-bit RGB or RGBA picture"
        elif tag == b"IDAT":
            idat += body
    raw, step = zlib.decompress(idat), 4 if kind == 6 else 3
    stride, rows, prev, i = width * step, [], bytearray(width * step), 0
    for _ in range(height):
        kind_of_filter, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b, c = prev[x], prev[x - step] if x >= step else 0
            if kind_of_filter == 1:
                line[x] = (line[x] + a) & 255
            elif kind_of_filter == 2:
                line[x] = (line[x] + b) & 255
            elif kind_of_filter == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        prev = line
    return rows


def seams(rows, background):
    """The pixels three steps or more inside the drawing with red or green
    above 8 of 255: the faces, shades of navy, have none and the white
    background all, so that is a share of the background of 3 % or more (a
    smoothing program's rounding where many small faces meet leaves less)."""
    height, width = len(rows), len(rows[0])
    inside = [[p != background for p in row] for row in rows]
    found = []
    for y in range(3, height - 3):
        for x in range(3, width - 3):
            r, g, _ = rows[y][x]
            if (r > 8 or g > 8) and all(inside[y + dy][x + dx] for dy in range(-3, 4) for dx in range(-3, 4)):
                found.append((x, y))
    return found


def main():
    renderer, meshgen, out = sys.argv[1:4]
    if not shutil.which("rsvg-convert"):
        print("rsvg-convert is not installed: skipped")
        return 77
    os.makedirs(out, exist_ok=True)
    meshes = {"sphere": ["sphere", "48", "24"], "knot": ["knot", "160", "14"]}
    bad = 0
    for name, args in meshes.items():
        mesh = os.path.join(out, name + ".off")
        subprocess.run([meshgen, *args, "-o", mesh], check=True)
        for size in ("160x120", "400x300", "1000x750"):
            svg, png = (os.path.join(out, f"{name}_{size}.{ext}") for ext in ("svg", "png"))
            subprocess.run([renderer, "--mode", "filled", "--fill", "navy", "--size", size, mesh, "-o", svg],
                           check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["rsvg-convert", svg, "-o", png], check=True)
            found = seams(read_png(png), (255, 255, 255))
            if found:
                bad += 1
                print(f"{png}: the background shows at {len(found)} pixels between faces, the first at {found[0]}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
