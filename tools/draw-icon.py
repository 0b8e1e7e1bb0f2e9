#!/usr/bin/env python3
"""Draws the application's default icon: an open white book, whose top edges
form a V, on a rounded square of one strong colour. Writes one .ico holding
the sizes Windows asks for, from the 16-pixel Start Menu entry to the 256-pixel
tile: 256 as PNG, the smaller ones as 32-bit bitmaps with alpha, which every
Windows version draws.

The same arguments give the same bytes on every run and every machine with
the same zlib: nothing of the time, the machine or a tool's version goes into
the file.

usage: draw-icon.py OUTPUT.ico [--colour RRGGBB]
"""
import os
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
DEFAULT_COLOUR = "1F5FAD"

# The picture in unit coordinates, y downwards. The square leaves a small
# margin, as the system icons do, so that it does not look larger than them.
SQUARE_INSET = 0.04
SQUARE_RADIUS = 0.2
# Each page a quadrilateral, clockwise: its top edge falls towards the spine,
# so the two tops make the V; a gap stays open along the spine.
LEFT_PAGE = ((0.19, 0.27), (0.475, 0.37), (0.475, 0.80), (0.19, 0.70))
RIGHT_PAGE = tuple((1.0 - x, y) for x, y in reversed(LEFT_PAGE))


def inside_square(x, y):
    """Whether the point lies in the rounded square."""
    low, high = SQUARE_INSET, 1.0 - SQUARE_INSET
    if x < low or x > high or y < low or y > high:
        return False
    corner_low, corner_high = low + SQUARE_RADIUS, high - SQUARE_RADIUS
    dx = corner_low - x if x < corner_low else (x - corner_high if x > corner_high else 0.0)
    dy = corner_low - y if y < corner_low else (y - corner_high if y > corner_high else 0.0)
    return dx * dx + dy * dy <= SQUARE_RADIUS * SQUARE_RADIUS


def inside_convex(points, x, y):
    """Whether the point lies in the convex polygon, its corners clockwise."""
    count = len(points)
    for index in range(count):
        (ax, ay), (bx, by) = points[index], points[(index + 1) % count]
        if (bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0:
            return False
    return True


def render(size, colour):
    """Rows of (red, green, blue, alpha) from the top, straight alpha; each
    pixel the share of its samples that hit the square and the book."""
    samples = 4 if size > 64 else 8
    top = tuple(min(255, c + 40) for c in colour)
    rows = []
    for row in range(size):
        pixels = []
        for column in range(size):
            square = book = 0
            for sy in range(samples):
                y = (row + (sy + 0.5) / samples) / size
                for sx in range(samples):
                    x = (column + (sx + 0.5) / samples) / size
                    if inside_square(x, y):
                        square += 1
                        if inside_convex(LEFT_PAGE, x, y) or inside_convex(RIGHT_PAGE, x, y):
                            book += 1
            if square == 0:
                pixels.append((0, 0, 0, 0))
                continue
            # A little lighter at the top, so that the square does not look flat.
            shade = (row + 0.5) / size
            background = [top[i] + (colour[i] - top[i]) * shade for i in range(3)]
            white = book / square
            rgb = tuple(int(round(c + (255 - c) * white)) for c in background)
            alpha = int(round(255 * square / (samples * samples)))
            pixels.append(rgb + (alpha,))
        rows.append(pixels)
    return rows


def png(rows):
    """An RGBA PNG of the rows, without any ancillary chunk."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(value for pixel in row for value in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit bitmap as an icon holds it: the header with twice the height,
    the pixels bottom up in BGRA, then the 1-bit mask, set where the pixel is
    fully transparent, for the programs that ignore alpha."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row_bytes = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for column, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[column // 8] |= 0x80 >> (column % 8)
        mask += bits
    return header + pixels + bytes(mask)


def icon(colour):
    """The .ico: its directory, then each image in the order of SIZES."""
    images = []
    for size in SIZES:
        rows = render(size, colour)
        images.append((size, png(rows) if size >= 256 else dib(rows)))
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, data in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + b"".join(data for _, data in images)


def main(arguments):
    colour_text = DEFAULT_COLOUR
    if len(arguments) == 3 and arguments[1] == "--colour":
        colour_text = arguments[2]
    elif len(arguments) != 1:
        sys.exit("usage: draw-icon.py OUTPUT.ico [--colour RRGGBB]")
    if len(colour_text) != 6 or any(c not in "0123456789abcdefABCDEF" for c in colour_text):
        sys.exit(f"draw-icon: {colour_text} is no colour: give six hexadecimal digits, RRGGBB")
    colour = tuple(int(colour_text[i:i + 2], 16) for i in (0, 2, 4))
    data = icon(colour)
    # Written whole or not at all: a build stopped half way leaves no
    # truncated icon that looks up to date.
    temporary = arguments[0] + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, arguments[0])


if __name__ == "__main__":
    main(sys.argv[1:])
