#!/usr/bin/env python3
"""Randomized round trips of the compressor: batches of inputs of many kinds at every level
through build/zipdeflate.exe (one writer for a whole batch, as a packing run) and
build/zippack.exe, each stream decoded by zlib, each archive tested by zipfile, unzip and 7zz.
The same input at the same level must give the same bytes whatever went before it in the run.
Sizes are set beside zlib's at the same level. Usage: deflate-roundtrip.py BUILD_DIR MINUTES
[SEED]; failing inputs are kept in BUILD_DIR/deflate-fuzz/, the summary printed at the end."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

BUILD = os.path.abspath(sys.argv[1])
MINUTES = float(sys.argv[2])
SEED = int(sys.argv[3]) if len(sys.argv) > 3 else int(time.time())
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
KEEP = os.path.join(BUILD, "deflate-fuzz")
rng = random.Random(SEED)
win = lambda p: "Z:" + p.replace("/", "\\")
WORDS = [w.encode() for w in "the of and to in is that for it with as was on be by this are from "
         "file window match hash chain block tree code length distance literal deflate".split()]
SIZES = [0, 1, 2, 3, 4, 5, 257, 258, 259, 260, 4095, 4096, 4097, 32767, 32768, 32769, 65535,
         65536, 65537, 65273, 65274, 65275]


def size():
    return rng.choice(SIZES) if rng.random() < 0.4 else rng.choice([rng.randint(0, 600),
                                                                    rng.randint(0, 9000),
                                                                    rng.randint(0, 150000)])


def text(n):
    # Words in lines wrapped near 70 columns, now and then a number.
    out, column = bytearray(), 0
    while len(out) < n:
        word = rng.choice(WORDS) if rng.random() < 0.9 else str(rng.randint(0, 99999)).encode()
        column += len(word) + 1
        out += word + (b"\n" if column > 70 else b" ")
        column = 0 if column > 70 else column
    return bytes(out[:n])


def runs(n):
    out = bytearray()
    while len(out) < n:
        out += bytes([rng.randrange(256)]) * rng.choice([1, 3, 4, 258, 259, rng.randint(1, 5000)])
    return bytes(out[:n])


def period(n):
    p = rng.choice([1, 2, 3, 4, 5, 7, 8, 16, rng.randint(1, 300)])
    return (rng.randbytes(p) * (n // p + 1))[:n]


def sparse(n):
    # Random bytes with now and then a copy of an earlier piece, far or near.
    out = bytearray(rng.randbytes(min(n, 64)))
    while len(out) < n:
        if rng.random() < 0.1 and len(out) > 8:
            dist = rng.randint(1, min(len(out), 33000))
            k = rng.choice([3, 4, 5, rng.randint(3, 300)])
            start = len(out) - dist
            for i in range(k):
                out.append(out[start + i])
        else:
            out += rng.randbytes(rng.randint(1, 200))
    return bytes(out[:n])


def alternating(n):
    # Compressible and incompressible stretches whose lengths sit at the search's skip (32
    # misses, steps up to 8) and at the window's slide.
    out = bytearray()
    while len(out) < n:
        k = rng.choice([31, 32, 33, 40, 64, 255, 256, 257, 288, rng.randint(1, 2000), 32768 - len(out) % 32768])
        out += rng.randbytes(k) if rng.random() < 0.5 else (text(k) if rng.random() < 0.5 else runs(k))
    return bytes(out[:n])


def literals(n):
    # Incompressible runs of 32767/32768/32769 bytes, then a match.
    k = rng.choice([32766, 32767, 32768, 32769, 16383, 16384])
    body = rng.randbytes(k)
    return body + body[:rng.randint(3, 300)] + rng.randbytes(rng.randint(0, 3))


def one_match_at_end(n):
    n = max(n, 8)
    k = rng.choice([3, 4, 5, 258, 259, rng.randint(3, 400)])
    body = rng.randbytes(max(n - k, 1))
    dist = rng.randint(1, min(len(body), 32768))
    out = bytearray(body)
    for i in range(k):
        out.append(out[len(out) - dist])
    return bytes(out)


REAL = []
for folder in ["/usr/share/doc", "/usr/lib/i386-linux-gnu", "/usr/bin", "/usr/share/perl5",
               "/usr/lib/python3"]:
    for top, _, files in os.walk(folder):
        for f in files:
            p = os.path.join(top, f)
            if os.path.isfile(p) and not os.path.islink(p) and 0 < os.path.getsize(p) < 3000000:
                REAL.append(p)
        if len(REAL) > 40000:
            break


def real(n):
    with open(rng.choice(REAL), "rb") as f:
        data = f.read()
    start = rng.randint(0, max(0, len(data) - n)) if rng.random() < 0.5 else 0
    return data[start:start + max(n, 1)] if rng.random() < 0.5 else data


KINDS = {"random": rng.randbytes, "runs": runs, "period": period, "text": text, "sparse": sparse,
         "alternating": alternating, "literals": literals, "match-at-end": one_match_at_end,
         "real": real}
USER_KINDS = {"text", "real"}  # where the size bound holds
stats = {"inputs": {k: 0 for k in KINDS}, "streams": 0, "archives": 0, "batches": 0,
         "faults": [], "outliers": {}, "worst": {}}


def fault(what, data, level):
    os.makedirs(KEEP, exist_ok=True)
    name = os.path.join(KEEP, f"fault-{SEED}-{len(stats['faults'])}-L{level}.bin")
    with open(name, "wb") as f:
        f.write(data)
    stats["faults"].append(f"{what} (level {level}, {len(data)} bytes: {name})")
    print("FAULT:", stats["faults"][-1], flush=True)


def deflate_batch(work, jobs):
    """jobs: (data, level); returns each job's (method, stream) from one tool run."""
    listing = os.path.join(work, "list.txt")
    with open(listing, "w") as f:
        for i, (data, level) in enumerate(jobs):
            src = os.path.join(work, f"in{i}")
            with open(src, "wb") as s:
                s.write(data)
            f.write(f"{level}\t{win(src)}\t{win(src + '.out')}\n")
    run = subprocess.run([WINE_RUN, os.path.join(BUILD, "zipdeflate.exe"), win(listing)],
                         capture_output=True, text=True, timeout=600)
    lines = run.stdout.split("\n")
    results = []
    for i, (data, level) in enumerate(jobs):
        if run.returncode != 0 or i >= len(lines) or not lines[i].strip():
            fault(f"tool failed: status {run.returncode} {run.stderr[-300:]}", data, level)
            return None
        method, _, _, crc = lines[i].split()
        with open(os.path.join(work, f"in{i}.out"), "rb") as f:
            results.append((int(method), f.read(), int(crc, 16)))
    return results


def outlier(what, example):
    # Counted by what, with the first example.
    count, first = stats["outliers"].get(what, (0, example))
    stats["outliers"][what] = (count + 1, first)


def check_stream(data, level, result):
    method, stream, crc = result
    stats["streams"] += 1
    try:
        plain = stream if method == 0 else zlib.decompress(stream, -15)
    except zlib.error as e:
        return fault(f"zlib: {e}", data, level)
    if plain != data:
        return fault("content differs", data, level)
    if crc != zlib.crc32(data):
        return fault("crc differs", data, level)
    if method == 0 and level > 0 and len(data) > 64:
        # Stored although deflate would be smaller by more than a block's overhead.
        if len(zlib.compress(data, level, wbits=-15)) + 16 < len(data):
            outlier(f"stored though zlib compresses it (level {level})", f"{len(data)} bytes")


def compare_size(kind, data, level, result):
    if level == 0 or len(data) < 1000:
        return
    theirs = min(len(zlib.compress(data, level, wbits=-15)), len(data))
    ratio = len(result[1]) / theirs
    key = (kind, level)
    stats["worst"][key] = max(stats["worst"].get(key, 0), ratio)
    if kind in USER_KINDS and ratio > 1.005 and len(result[1]) - theirs > 8:
        outlier(f"{kind} at level {level} above 1.005", f"{len(data)} bytes: ours {len(result[1])}, zlib {theirs}")


def keep_runs(inputs, first, second):
    # Both runs' job lists, to be run again by hand.
    folder = os.path.join(KEEP, f"runs-{SEED}-{len(stats['faults'])}")
    os.makedirs(folder, exist_ok=True)
    for i, (_, data) in enumerate(inputs):
        with open(os.path.join(folder, f"in{i}"), "wb") as f:
            f.write(data)
    for name, jobs in (("first", first), ("second", second)):
        with open(os.path.join(folder, name + ".txt"), "w") as f:
            for i, level in jobs:
                f.write(f"{level}\t{win(os.path.join(folder, f'in{i}'))}\t{win(os.path.join(folder, f'{name}-{i}-{level}.out'))}\n")


def check_archive(work, inputs, level):
    folder = os.path.join(work, "pack")
    os.makedirs(folder)
    names = []
    for i, data in enumerate(inputs):
        names.append(f"f{i:03d}.bin")
        with open(os.path.join(folder, names[-1]), "wb") as f:
            f.write(data)
    archive = os.path.join(work, "a.zip")
    run = subprocess.run([WINE_RUN, os.path.join(BUILD, "zippack.exe"), win(archive), "-level", str(level),
                          "-root", win(folder)] + names, capture_output=True, text=True, timeout=600)
    stats["archives"] += 1
    if run.returncode != 0:
        return fault(f"zippack: {run.stdout[-300:]}", b"".join(inputs), level)
    with zipfile.ZipFile(archive) as z:
        for name, data in zip(names, inputs):
            if z.read(name) != data:
                return fault(f"zipfile: {name} differs", data, level)
    for tool in (["unzip", "-tqq", archive], ["7zz", "t", "-bso0", "-bsp0", archive]):
        t = subprocess.run(tool, capture_output=True, text=True)
        if t.returncode != 0:
            keep = os.path.join(KEEP, f"archive-{SEED}-{len(stats['faults'])}.zip")
            os.makedirs(KEEP, exist_ok=True)
            shutil.copy(archive, keep)
            stats["faults"].append(f"{tool[0]}: {t.stdout[-200:]}{t.stderr[-200:]} ({keep})")
            print("FAULT:", stats["faults"][-1], flush=True)


def batch():
    stats["batches"] += 1
    inputs = []
    for _ in range(rng.randint(1, 24)):
        kind = rng.choice(list(KINDS))
        stats["inputs"][kind] += 1
        inputs.append((kind, KINDS[kind](size())))
    # Every input at every level, in two different orders: the second run's bytes must match.
    jobs = [(i, level) for i in range(len(inputs)) for level in range(10)]
    first = jobs[:]
    rng.shuffle(first)
    second = first[:]
    rng.shuffle(second)
    if rng.random() < 0.2:
        second = [rng.choice(jobs)]  # alone in its run
    with tempfile.TemporaryDirectory() as work:
        a = deflate_batch(work, [(inputs[i][1], level) for i, level in first])
    with tempfile.TemporaryDirectory() as work:
        b = deflate_batch(work, [(inputs[i][1], level) for i, level in second])
    if a is None or b is None:
        return
    byjob = {}
    for (i, level), result in zip(first, a):
        kind, data = inputs[i]
        check_stream(data, level, result)
        compare_size(kind, data, level, result)
        byjob[(i, level)] = result
    for (i, level), result in zip(second, b):
        check_stream(inputs[i][1], level, result)
        if result[1] != byjob[(i, level)][1]:
            fault("bytes depend on the files before", inputs[i][1], level)
            keep_runs(inputs, first, second)
    with tempfile.TemporaryDirectory() as work:
        check_archive(work, [data for _, data in inputs], rng.randint(0, 9))


def main():
    end = time.time() + MINUTES * 60
    while time.time() < end:
        batch()
    print(f"seed {SEED}: {stats['batches']} batches, {stats['streams']} streams, {stats['archives']} archives")
    print("inputs by kind: " + ", ".join(f"{k} {v}" for k, v in stats["inputs"].items()))
    print("worst size ratio to zlib (kind level: ratio):")
    for kind in KINDS:
        print(f"  {kind:13s} " + " ".join(f"{stats['worst'].get((kind, l), 0):.3f}" for l in range(1, 10)))
    for what, (count, first) in sorted(stats["outliers"].items()):
        print(f"outlier: {what}: {count} times, first {first}")
    for line in stats["faults"]:
        print("FAULT:", line)
    return 1 if stats["faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
