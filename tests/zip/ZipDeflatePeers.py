#!/usr/bin/env python3
"""Streams of the compressor (zipdeflate.exe under Wine) at every level, decoded by python's
zlib as raw deflate: the table of inputs below, each with what the entry must turn out to be.
Usage: ZipDeflatePeers.py BUILD_DIR"""
import os
import random
import subprocess
import sys
import tempfile
import zlib

BUILD = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(BUILD, "zipdeflate.exe")
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
rng = random.Random(1951)


def text(size):
    # Numbered lines of a few words each, as in a log.
    words = [b"deflate", b"window", b"hash", b"chain", b"match", b"lazy", b"the", b"of"]
    lines, n = [], 0
    while sum(map(len, lines)) < size:
        n += 1
        lines.append(b"%d: %s\r\n" % (n, b" ".join(rng.choices(words, k=rng.randint(2, 9)))))
    return b"".join(lines)[:size]


def skewed(size):
    # Byte frequencies in Fibonacci proportion: the longest codes hit the 15-bit limit.
    fib, weights = [1, 1], []
    while len(fib) < 24:
        fib.append(fib[-1] + fib[-2])
    return bytes(rng.choices(range(24), weights=fib, k=size))


def far(size, distance):
    # A piece repeated exactly distance bytes later: matches at the window's reach.
    head = rng.randbytes(distance)
    return (head * (size // distance + 1))[:size]


def near_triples(size):
    """3-byte strings repeating near, each followed by another byte, as in machine code: only
    3-byte matches find them."""
    vocabulary = [rng.randbytes(3) for _ in range(200)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(vocabulary) + rng.randbytes(1)
    return bytes(out[:size])


def copy_of_random(size, start, length):
    """Incompressible bytes, then a copy of a stretch of them, as two copies of one compressed
    file in an archive: the copy starts long after the last match."""
    body = rng.randbytes(size)
    return body + body[start:start + length]


def match_at_end(size, length, distance):
    # Incompressible bytes ending in one match.
    out = bytearray(rng.randbytes(size - length))
    for _ in range(length):
        out.append(out[-distance])
    return bytes(out)


def sparse(size):
    # Incompressible pieces with now and then a copy of an earlier stretch, near or far.
    out = bytearray(rng.randbytes(64))
    while len(out) < size:
        if rng.random() < 0.1:
            start = len(out) - rng.randint(1, min(len(out), 32000))
            out += out[start:start + rng.randint(3, 300)]
        else:
            out += rng.randbytes(rng.randint(1, 200))
    return bytes(out[:size])


# name: data, and the method the entry must get (None: either).
CASES = {
    "empty": (b"", 0),
    "one-byte": (b"x", 0),
    "two-bytes": (b"xy", 0),
    "text-100k": (text(100000), 8),
    "binary-exe": (bytes(range(256)) * 64 + text(20000) + bytes(4096), 8),
    "random-200k": (rng.randbytes(200000), 8),  # stored blocks inside the stream
    "random-1000": (rng.randbytes(1000), 0),
    "all-same-300k": (b"\x00" * 300000, 8),
    "skewed-100k": (skewed(100000), 8),
    "slide-65273": (text(65273), 8),
    "slide-65274": (text(65274), 8),
    "slide-65275": (text(65275), 8),
    "window-65536": (text(65536), 8),
    "window-65537": (text(65537), 8),
    "distance-32506": (far(120000, 32506), 8),
    "distance-32507": (far(120000, 32507), None),
    "mixed-300k": (text(100000) + rng.randbytes(100000) + text(100000), 8),
    "near-triples-100k": (near_triples(100000), 8),
    "copy-of-random-6000": (copy_of_random(6000, 2001, 3000), 8),
    "copy-of-random-30000": (copy_of_random(30000, 10001, 12000), 8),
    "period-255": ((rng.randbytes(255) * 258)[:65537], 8),
    "match-at-end-1200": (match_at_end(1200, 300, 299), 8),
    "sparse-20000": (sparse(20000), 8),
}
# name: how much larger than zlib's stream at the same level ours may be, at levels 1-9.
SIZE_BOUNDS = {"near-triples-100k": 1.05, "copy-of-random-6000": 1.01, "copy-of-random-30000": 1.01,
               "period-255": 1.01, "match-at-end-1200": 1.01, "sparse-20000": 1.01}


def main():
    failures, jobs = [], []
    with tempfile.TemporaryDirectory() as work:
        for name, (data, method) in CASES.items():
            source = os.path.join(work, name)
            with open(source, "wb") as f:
                f.write(data)
            for level in range(10):
                jobs.append((name, level, source, f"{source}.{level}.out"))
        win = lambda p: "Z:" + p.replace("/", "\\")
        listing = os.path.join(work, "list.txt")
        with open(listing, "w") as f:
            for _, level, source, out in jobs:
                f.write(f"{level}\t{win(source)}\t{win(out)}\n")
        run = subprocess.run([WINE_RUN, TOOL, win(listing)], capture_output=True, text=True)
        lines = run.stdout.split("\n")
        if run.returncode != 0 or len(lines) < len(jobs):
            print(run.stdout, run.stderr)
            sys.exit(f"zipdeflate failed with {run.returncode}")
        for (name, level, source, out), line in zip(jobs, lines):
            data, want_method = CASES[name]
            method, result, attributes, crc = line.split()
            with open(out, "rb") as f:
                stream = f.read()
            case = f"{name} level {level}"
            if int(result) != len(stream):
                failures.append(f"{case}: result {result}, {len(stream)} bytes written")
            if int(crc, 16) != zlib.crc32(data):
                failures.append(f"{case}: crc {crc}")
            if want_method is not None and int(method) != want_method:
                failures.append(f"{case}: method {method}, expected {want_method}")
            if int(method) == 0:
                plain = stream
            else:
                try:
                    d = zlib.decompressobj(-15)
                    plain = d.decompress(stream)
                    if not d.eof or d.unused_data:
                        failures.append(f"{case}: stream does not end at its last byte")
                except zlib.error as e:
                    failures.append(f"{case}: zlib: {e}")
                    continue
            if plain != data:
                failures.append(f"{case}: decoded data differ")
            if name in SIZE_BOUNDS and level > 0:
                peer = zlib.compressobj(level, zlib.DEFLATED, -15)
                peer_size = len(peer.compress(data) + peer.flush())
                if len(stream) > SIZE_BOUNDS[name] * peer_size:
                    failures.append(f"{case}: {len(stream)} bytes, zlib {peer_size}")
    for f in failures:
        print(f)
    print(f"{len(jobs)} streams checked, {len(failures)} failures")
    sys.exit(1 if failures else 0)


main()
