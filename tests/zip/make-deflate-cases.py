#!/usr/bin/env python3
"""Raw deflate streams made by zlib, the oracle of the inflate tests, with their plain data.

Writes OUT, little-endian: the number of plain texts (u16), each as its data (u32 length, bytes);
then the cases to the end, each as name (u16 length, bytes), the index of its plain text (u16)
and its stream (u32 length, bytes). Usage: make-deflate-cases.py OUT
"""
import random
import struct
import sys
import zlib

rng = random.Random(1951)


def text(size):
    words = [b"inflate", b"window", b"block", b"code", b"length", b"distance", b"the", b"of", b"\n"]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


def far_repeats(size):
    # Copies of earlier data from close to 32 KB back, so that distances reach the window's limit.
    chunk = rng.randbytes(1024)
    out = bytearray()
    while len(out) < size:
        out += chunk if rng.random() < 0.5 else rng.randbytes(31 * 1024)
    return bytes(out[:size])


plains = {
    "empty": b"",
    "one-byte": b"x",
    "text-5k": text(5000),
    "run-of-a": b"a" * 70000,  # matches of 258 at distance 1, across windows
    "random-64k+1": rng.randbytes(65537),  # incompressible: stored blocks at every level
    "far-repeats-200k": far_repeats(200000),
    "mixed-300k": text(100000) + rng.randbytes(100000) + text(100000),
    "all-bytes": bytes(range(256)) * 40,
}

strategies = {
    "default": zlib.Z_DEFAULT_STRATEGY,
    "filtered": zlib.Z_FILTERED,
    "huffman": zlib.Z_HUFFMAN_ONLY,
    "rle": zlib.Z_RLE,
    "fixed": zlib.Z_FIXED,
}


def deflate(data, level, strategy, mem_level=9):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, mem_level, strategy)
    return c.compress(data) + c.flush()


names = list(plains)
cases = []
for index, (name, data) in enumerate(plains.items()):
    for level in range(10):
        cases.append((f"{name}/level{level}", index, deflate(data, level, zlib.Z_DEFAULT_STRATEGY)))
    for sname, strategy in strategies.items():
        if sname != "default":
            cases.append((f"{name}/{sname}", index, deflate(data, 6, strategy)))
# Small blocks: many dynamic block headers, and an empty stored block from a full flush.
index = names.index("mixed-300k")
data = plains["mixed-300k"]
c = zlib.compressobj(9, zlib.DEFLATED, -15, 1)
stream = c.compress(data[:1000]) + c.flush(zlib.Z_FULL_FLUSH) + c.compress(data[1000:]) + c.flush()
cases.append(("mixed-300k/memlevel1-full-flush", index, stream))

with open(sys.argv[1], "wb") as out:
    out.write(struct.pack("<H", len(plains)))
    for data in plains.values():
        out.write(struct.pack("<I", len(data)) + data)
    for name, index, stream in cases:
        assert zlib.decompress(stream, -15) == plains[names[index]]
        raw = name.encode()
        out.write(struct.pack("<H", len(raw)) + raw + struct.pack("<H", index))
        out.write(struct.pack("<I", len(stream)) + stream)
