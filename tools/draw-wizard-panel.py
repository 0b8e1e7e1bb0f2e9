#!/usr/bin/env python3
"""Draws the picture at the left of the installer's finish page from the
release's icon, so that the page shows the product rather than the picture
NSIS ships: the icon's largest image, at most 96 pixels wide, near the top of
a panel tinted with the icon's own colour. 164 x 314 pixels in a 24-bit
.bmp, as Modern UI takes it.

Reads the images an .ico holds as PNG (8 bits, RGB or RGBA, not interlaced)
or as 32- or 24-bit bitmaps; an icon with none of these gives a plain panel.
The same icon gives the same bytes.

usage: draw-wizard-panel.py ICON.ico OUTPUT.bmp
"""
import os
import struct
import sys
import zlib

WIDTH = 164
HEIGHT = 314
LARGEST = 96
TOP = 56
# How much white the panel's tint takes, at its top and at its bottom.
WHITE_AT_TOP = 0.82
WHITE_AT_BOTTOM = 0.97
PLAIN_TINT = (128, 128, 128)


def paeth(a, b, c):
    estimate = a + b - c
    pa, pb, pc = abs(estimate - a), abs(estimate - b), abs(estimate - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """Rows of (red, green, blue, alpha), or None for a kind not read here."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, header, compressed = 8, None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    if header is None:
        return None
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        return None
    channels = 4 if colour_type == 6 else 3
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 0xFF
        previous = line
        rows.append([tuple(line[x * channels:x * channels + 3]) + ((line[x * 4 + 3],) if channels == 4 else (255,))
                     for x in range(width)])
    return rows


def decode_dib(data):
    """Rows of (red, green, blue, alpha) of a 32- or 24-bit icon bitmap, or None."""
    if len(data) < 40:
        return None
    size, width, double_height, _, bits = struct.unpack("<IiiHH", data[:16])
    height = double_height // 2
    if size != 40 or bits not in (24, 32) or width <= 0 or height <= 0:
        return None
    stride = (width * bits // 8 + 3) // 4 * 4
    mask_stride = (width + 31) // 32 * 4
    pixels_at, mask_at = 40, 40 + stride * height
    if len(data) < mask_at + mask_stride * height:
        return None
    rows = []
    for row in range(height - 1, -1, -1):
        line = data[pixels_at + row * stride:pixels_at + (row + 1) * stride]
        mask = data[mask_at + row * mask_stride:mask_at + (row + 1) * mask_stride]
        pixels = []
        for x in range(width):
            b, g, r = line[x * bits // 8:x * bits // 8 + 3]
            alpha = line[x * 4 + 3] if bits == 32 else 255
            pixels.append((r, g, b, alpha, 0 if mask[x // 8] & (0x80 >> (x % 8)) else 255))
        rows.append(pixels)
    # A 32-bit image whose alpha is all zero is drawn by its mask, as Windows does.
    use_mask = bits == 24 or all(pixel[3] == 0 for line in rows for pixel in line)
    return [[(r, g, b, mask if use_mask else alpha) for r, g, b, alpha, mask in line] for line in rows]


def largest_image(icon):
    """The largest square image of the .ico that decodes, as rows; None if
    none does."""
    reserved, kind, count = struct.unpack("<HHH", icon[:6])
    if reserved != 0 or kind != 1:
        return None
    entries = []
    for index in range(count):
        width, _, _, _, _, _, length, offset = struct.unpack("<BBBBHHII", icon[6 + 16 * index:22 + 16 * index])
        entries.append((width or 256, icon[offset:offset + length]))
    for _, data in sorted(entries, key=lambda entry: -entry[0]):
        rows = decode_png(data) if data[:4] == b"\x89PNG" else decode_dib(data)
        if rows and len(rows) == len(rows[0]):
            return rows
    return None


def scaled(rows, side):
    """The square image at side pixels, each the average of the source pixels
    it covers, weighted by their alpha."""
    source = len(rows)
    out = []
    for y in range(side):
        top, bottom = y * source // side, max(y * source // side + 1, (y + 1) * source // side)
        line = []
        for x in range(side):
            left, right = x * source // side, max(x * source // side + 1, (x + 1) * source // side)
            total = [0, 0, 0, 0]
            for sy in range(top, bottom):
                for sx in range(left, right):
                    r, g, b, a = rows[sy][sx]
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            count = (bottom - top) * (right - left)
            alpha = total[3] / count
            colour = tuple(total[i] / total[3] if total[3] else 0 for i in range(3))
            line.append(colour + (alpha,))
        out.append(line)
    return out


def tint_of(rows):
    """The average colour of the image's opaque pixels."""
    total, count = [0, 0, 0], 0
    for line in rows:
        for r, g, b, a in line:
            if a >= 200:
                total = [total[0] + r, total[1] + g, total[2] + b]
                count += 1
    return tuple(value / count for value in total) if count else PLAIN_TINT


def panel(rows):
    """Rows of (red, green, blue) of the panel, the icon on it."""
    tint = tint_of(rows) if rows else PLAIN_TINT
    picture = scaled(rows, min(LARGEST, len(rows))) if rows else []
    side = len(picture)
    left = (WIDTH - side) // 2
    out = []
    for y in range(HEIGHT):
        white = WHITE_AT_TOP + (WHITE_AT_BOTTOM - WHITE_AT_TOP) * y / (HEIGHT - 1)
        background = tuple(c + (255 - c) * white for c in tint)
        line = []
        for x in range(WIDTH):
            colour = background
            if TOP <= y < TOP + side and left <= x < left + side:
                r, g, b, a = picture[y - TOP][x - left]
                share = a / 255
                colour = tuple(background[i] * (1 - share) + (r, g, b)[i] * share for i in range(3))
            line.append(tuple(int(round(c)) for c in colour))
        out.append(line)
    return out


def bmp(rows):
    """A 24-bit bottom-up bitmap with its file header."""
    stride = (WIDTH * 3 + 3) // 4 * 4
    pixels = b"".join(bytes(value for r, g, b in line for value in (b, g, r)).ljust(stride, b"\0")
                      for line in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def main(arguments):
    if len(arguments) != 2:
        sys.exit("usage: draw-wizard-panel.py ICON.ico OUTPUT.bmp")
    with open(arguments[0], "rb") as source:
        icon = source.read()
    rows = largest_image(icon) if len(icon) >= 6 else None
    data = bmp(panel(rows))
    temporary = arguments[1] + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, arguments[1])


if __name__ == "__main__":
    main(sys.argv[1:])
