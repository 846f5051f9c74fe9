#!/usr/bin/env python3
"""Reads a Quobex 2 "hiscores" file on its own, without the game's code, and prints its
table: one line per place, "LEVEL PLACE SCORE NAME", levels 1..10 and places 1..5, the
name decoded from code page 1250 (what the game's font draws). Places with an empty name
and score 0 are left out unless --all is given. Exit status 0 for a valid table, 1 for a
file the game would refuse (wrong size or check value), 2 for a file that cannot be read.

The layout: 1500 bytes. Bytes 0..10 hold the save's key XOR-ed with a fixed mask, bytes
11..14 a check value, 15..49 filler, then 50 records of 29 bytes (a 25-byte name ending at
its first zero byte, a little-endian 32-bit score), record e being place e % 5 of level
e // 5 + 1. Every byte from 50 on is XOR-ed with key byte (offset - 50) % 11. The check
value is computed over the plain image with bytes 11..14 zero: the image as 375
little-endian 32-bit words XOR-ed together, then its first byte XOR-ed with every byte.
"""
import sys

SIZE = 1500
MASK = bytes([0x51, 0x75, 0x6F, 0x62, 0x65, 0x78, 0x32, 0xA7, 0x3C, 0xE9, 0x14])
RECORDS_AT = 50
RECORD_BYTES = 29
NAME_BYTES = 25


def check_value(image):
    """The check value of a decoded image whose bytes 11..14 are zero: the XOR of its
    little-endian 32-bit words, with the XOR of all its bytes folded into the first byte."""
    words = 0
    for j in range(0, SIZE, 4):
        words ^= int.from_bytes(image[j:j + 4], "little")
    check = bytearray(words.to_bytes(4, "little"))
    every = 0
    for b in image:
        every ^= b
    check[0] ^= every
    return bytes(check)


def decode(data):
    """The 50 (name bytes, score) records of a valid file, or None."""
    if len(data) != SIZE:
        return None
    key = bytes(data[i] ^ MASK[i] for i in range(len(MASK)))
    image = bytearray(data)
    for i in range(RECORDS_AT, SIZE):
        image[i] ^= key[(i - RECORDS_AT) % len(key)]
    stored = bytes(image[11:15])
    image[11:15] = b"\0\0\0\0"
    if check_value(image) != stored:
        return None
    records = []
    for e in range(50):
        record = image[RECORDS_AT + RECORD_BYTES * e:RECORDS_AT + RECORD_BYTES * (e + 1)]
        name = bytes(record[:NAME_BYTES]).split(b"\0", 1)[0]
        records.append((name, int.from_bytes(record[NAME_BYTES:], "little")))
    return records


def main(argv):
    args = [a for a in argv[1:] if a != "--all"]
    if len(args) != 1:
        print("usage: read_hiscores.py [--all] FILE", file=sys.stderr)
        return 2
    try:
        with open(args[0], "rb") as f:
            data = f.read(SIZE + 1)
    except OSError as error:
        print(f"read_hiscores.py: {error}", file=sys.stderr)
        return 2
    records = decode(data)
    if records is None:
        print(f"read_hiscores.py: {args[0]} is not a valid table", file=sys.stderr)
        return 1
    for e, (name, score) in enumerate(records):
        if name or score or "--all" in argv:
            print(e // 5 + 1, e % 5 + 1, score, name.decode("cp1250", "replace"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
