#!/usr/bin/env python3
"""Writes a Quobex 2 "hiscores" file on its own, without the game's code, by the layout
read_hiscores.py describes: the end-to-end tests start the game with a table that already
holds entries. Usage: write_hiscores.py FILE "LEVEL PLACE SCORE NAME"...; every other place
is empty. Names are encoded in code page 1250 (what the game's font draws). The key is all
zero bytes, so the records are stored as they are and only the check value is computed.
"""
import sys

from read_hiscores import (MASK, NAME_BYTES, RECORD_BYTES, RECORDS_AT, SIZE, check_value,
                           decode)


def encode(entries):
    image = bytearray(SIZE)
    image[0:len(MASK)] = MASK  # the key, zero, XOR-ed with the mask
    for level, place, score, name in entries:
        at = RECORDS_AT + RECORD_BYTES * ((level - 1) * 5 + place - 1)
        raw = name.encode("cp1250")[:NAME_BYTES - 1]
        image[at:at + len(raw)] = raw
        image[at + NAME_BYTES:at + RECORD_BYTES] = score.to_bytes(4, "little")
    image[11:15] = check_value(image)
    return bytes(image)


def main(argv):
    if len(argv) < 2:
        print('usage: write_hiscores.py FILE "LEVEL PLACE SCORE NAME"...', file=sys.stderr)
        return 2
    entries = []
    for row in argv[2:]:
        level, place, score, name = row.split(" ", 3)
        entries.append((int(level), int(place), int(score), name))
    data = encode(entries)
    assert decode(data) is not None, "the written table fails the reader's check"
    with open(argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
