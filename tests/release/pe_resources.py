#!/usr/bin/env python3
"""Reads what a Windows program shows of itself from its resources, and the
images of an .ico file, as lines a test compares:

  pe_resources.py version PROGRAM.exe
      FixedFileVersion=a.b.c.d, FixedProductVersion=a.b.c.d, then each text of
      the version block as Key=Value
  pe_resources.py icons PROGRAM.exe
      for each icon group, "group ID", then one line per image:
      WIDTHxHEIGHT BITS SHA-256 of the image's bytes
  pe_resources.py ico FILE.ico
      the images of the .ico file in the same form, after "group file"

Exits 1 with one line on standard error when the file is not what it should be.
"""
import hashlib
import struct
import sys

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16


def fail(message):
    sys.exit(f"pe_resources: {message}")


def resources(data):
    """{type: {id: bytes}} of the program's resources, the first language of each."""
    if data[:2] != b"MZ":
        fail("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if resource_size == 0:
        return {}
    table = optional + optional_size
    spans = []
    for index in range(sections):
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<8xIIII", data, table + 40 * index)
        spans.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset_of(address):
        for rva, size, raw in spans:
            if rva <= address < rva + size:
                return raw + address - rva
        fail(f"address {address:#x} lies in no section")

    base = offset_of(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", data, base + directory)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * index)
            yield name, target

    found = {}
    for kind, kind_target in entries(0):
        for name, name_target in entries(kind_target & 0x7FFFFFFF):
            for _, language_target in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + language_target)
                start = offset_of(rva)
                found.setdefault(kind, {}).setdefault(name, data[start:start + size])
    return found


def image_line(width, height, bits, image):
    return f"{width or 256}x{height or 256} {bits} {hashlib.sha256(image).hexdigest()}"


def icon_groups(found):
    lines = []
    for group_id, group in sorted(found.get(RT_GROUP_ICON, {}).items()):
        lines.append(f"group {group_id}")
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        for index in range(count):
            width, height, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
            image = found.get(RT_ICON, {}).get(icon_id)
            if image is None:
                fail(f"icon group {group_id} names image {icon_id}, which is missing")
            lines.append(image_line(width, height, bits, image))
    return lines


def ico_images(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        fail("no .ico file")
    lines = ["group file"]
    for index in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        lines.append(image_line(width, height, bits, data[offset:offset + size]))
    return lines


def version_nodes(block, start, end):
    """(key, value offset, value length, end of the node) of each node
    between start and end: length, value length, type, key, padding, value,
    padding, children."""
    while start + 6 <= end:
        length, value_length = struct.unpack_from("<HH", block, start)
        if length == 0:
            return
        key_end = start + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[start + 6:key_end].decode("utf-16-le")
        yield key, (key_end + 2 + 3) & ~3, value_length, start + length
        start = (start + length + 3) & ~3


def version_texts(found):
    blocks = found.get(RT_VERSION, {})
    if not blocks:
        fail("no version block")
    block = next(iter(blocks.values()))
    root = next(version_nodes(block, 0, len(block)), None)
    if root is None or root[0] != "VS_VERSION_INFO":
        fail("the version block has no VS_VERSION_INFO")
    _, value, value_length, end = root
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", block, value)
    if signature != 0xFEEF04BD:
        fail("the version block has no fixed part")
    lines = [
        "FixedFileVersion=%d.%d.%d.%d" % (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF),
        "FixedProductVersion=%d.%d.%d.%d" % (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF),
    ]
    # StringFileInfo holds one table for each language, the tables the texts,
    # whose value lengths count UTF-16 units.
    for key, child, _, child_end in version_nodes(block, (value + value_length + 3) & ~3, end):
        if key != "StringFileInfo":
            continue
        for _, table, _, table_end in version_nodes(block, child, child_end):
            for name, text, text_length, _ in version_nodes(block, table, table_end):
                lines.append(f"{name}=" + block[text:text + 2 * text_length].decode("utf-16-le").rstrip("\0"))
    return lines


def main(arguments):
    if len(arguments) != 2 or arguments[0] not in ("version", "icons", "ico"):
        sys.exit("usage: pe_resources.py version|icons PROGRAM.exe, or pe_resources.py ico FILE.ico")
    with open(arguments[1], "rb") as source:
        data = source.read()
    if arguments[0] == "ico":
        lines = ico_images(data)
    elif arguments[0] == "icons":
        lines = icon_groups(resources(data))
    else:
        lines = version_texts(resources(data))
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main(sys.argv[1:])
