#!/usr/bin/env python3
"""Writes an 8-bit, non-interlaced PNG again, as small as zlib's best compression makes it.

    SmallPng.py IN OUT

The browser's build embeds its pictures this way (resources/CMakeLists.txt): PNG data is
already compressed, so every byte saved here is a byte less to download. The rows are
filtered each of the five ways PNG knows and as the file had them, each compressed at
level 9 with zlib's two strategies, and the smallest kept, in one IDAT chunk; every other
chunk stays as it was. The samples cannot change: the new file is decoded and compared with
the old one before it is written. A file this cannot read (or make smaller) is copied.
"""
import shutil
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Samples per pixel by colour type: grey, RGB, grey with alpha, RGBA.
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def chunks(data):
    at = len(PNG_SIGNATURE)
    while at + 8 <= len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        yield data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length


def predictor(kind, a, b, c):
    if kind == 1:
        return a
    if kind == 2:
        return b
    if kind == 3:
        return (a + b) >> 1
    if kind == 4:
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        return a if pa <= pb and pa <= pc else b if pb <= pc else c
    return 0


def decode(data):
    """The rows of samples, and the filtered stream as stored, or None if not readable."""
    if not data.startswith(PNG_SIGNATURE):
        return None
    parts = list(chunks(data))
    header = next((body for kind, body in parts if kind == b"IHDR"), None)
    if header is None or len(header) != 13:
        return None
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        return None
    step = CHANNELS[colour]
    stride = width * step
    stream = zlib.decompress(b"".join(body for kind, body in parts if kind == b"IDAT"))
    if len(stream) != height * (stride + 1):
        return None
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = stream[y * (stride + 1)]
        if kind > 4:
            return None
        row = bytearray(stream[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            c = previous[i - step] if i >= step else 0
            row[i] = (row[i] + predictor(kind, a, previous[i], c)) & 255
        rows.append(bytes(row))
        previous = row
    return rows, stream, step


def filtered(rows, kind, step):
    out, previous = bytearray(), bytes(len(rows[0]))
    for row in rows:
        out.append(kind)
        for i in range(len(row)):
            a = row[i - step] if i >= step else 0
            c = previous[i - step] if i >= step else 0
            out.append((row[i] - predictor(kind, a, previous[i], c)) & 255)
        previous = row
    return bytes(out)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def smaller(data):
    decoded = decode(data)
    if decoded is None:
        return None
    rows, stream, step = decoded
    best = None
    for candidate in [stream] + [filtered(rows, kind, step) for kind in range(5)]:
        for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED):
            packer = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
            packed = packer.compress(candidate) + packer.flush()
            if best is None or len(packed) < len(best):
                best = packed
    out, idat_written = bytearray(PNG_SIGNATURE), False
    for kind, body in chunks(data):
        if kind != b"IDAT":
            out += chunk(kind, body)
        elif not idat_written:
            out += chunk(kind, best)
            idat_written = True
    out = bytes(out)
    if len(out) >= len(data) or decode(out)[0] != rows:
        return None
    return out


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        data = f.read()
    result = smaller(data)
    if result is None:
        shutil.copyfile(source, target)
        return
    with open(target + ".tmp", "wb") as f:
        f.write(result)
    shutil.move(target + ".tmp", target)


if __name__ == "__main__":
    main()
