#!/usr/bin/env python3
"""Files packed by the writer component (zippack.exe under Wine), checked with independent
archivers: every level and the password pass unzip -t, 7zz t and python's zipfile (data, CRC,
names, dates, attributes); stored names by the path settings; masks, bare and missing names;
updates that keep, replace and freshen entries; local times by the time-zone rule of each
file's own date; names beyond the ANSI code page; failed runs that leave no archive, or the old
one byte for byte.
Usage: ZipPackPeers.py BUILD_DIR"""
import calendar
import os
import re
import shutil
import subprocess
import sys
import tempfile
import struct
import time
import zipfile

from ZipRecords import decrypted_header, kept_records

from PeerChecks import BUILD, PASSWORD, ROOT, WINE_RUN, check, failures

ZIPPACK = os.path.join(BUILD, "zippack.exe")
PDLHOST = os.path.join(ROOT, "bin", "pdlhost")


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def zippack(case, archive, *args, status=0, tz=None):
    """Events printed by the run, as a list of lines; tz: the run's time zone."""
    env = dict(os.environ, TZ=tz) if tz else None
    done = subprocess.run([WINE_RUN, ZIPPACK, win(archive), *args], capture_output=True, env=env)
    out = done.stdout.decode(errors="replace").splitlines()
    check(case, "zippack exit status", done.returncode, status)
    if done.returncode != status:
        failures.append(f"{case}: {out} {done.stderr.decode(errors='replace')[-400:]}")
    return out


def peers_accept(case, path, password=None, expected=None, sfx=False):
    """The peers' tests of every entry; with expected ({stored name: (bytes, mtime)}), unzip
    extracts exactly those files with those bytes and times (2 s), and a wrong password fails."""
    pw = ["-P", password] if password else []
    done = subprocess.run(["unzip", "-t", *pw, path], capture_output=True)
    check(case, "unzip -t", done.returncode, 0)
    if sfx:
        check(case, "unzip: offsets count from the program's start", b"extra bytes" in done.stdout + done.stderr, False)
    seven = ["7zz", "t"] + ([f"-p{password}"] if password else []) + [path]
    check(case, "7zz t", subprocess.run(seven, capture_output=True).returncode, 0)
    check(case, "bsdtar -tf", subprocess.run(["bsdtar", "-tf", path], capture_output=True).returncode, 0)
    with zipfile.ZipFile(path) as z:
        if password:
            z.setpassword(password.encode())
        check(case, "zipfile testzip", z.testzip(), None)
    if password:
        wrong = subprocess.run(["unzip", "-tq", "-P", "wrong" + password, path], capture_output=True)
        check(case, "a wrong password fails", wrong.returncode != 0, True)
    if expected is None:
        return
    out = tempfile.mkdtemp(dir=os.path.dirname(path))
    check(case, "unzip", subprocess.run(["unzip", "-q", *pw, path, "-d", out], capture_output=True).returncode, 0)
    found = sorted(os.path.relpath(os.path.join(d, f), out).replace(os.sep, "/")
                   for d, _, fs in os.walk(out) for f in fs)
    check(case, "names extracted", found, sorted(expected))
    for name, (data, mtime) in expected.items():
        target = os.path.join(out, name)
        if os.path.exists(target):
            check(case, f"bytes of {name}", raw(target), data)
            check(case, f"time of {name}", abs(mtime - os.path.getmtime(target)) <= 2, True)
    shutil.rmtree(out)


def sources(root, names):
    """{stored name: (bytes, mtime)} of files below root."""
    return {n: (raw(os.path.join(root, n)), os.path.getmtime(os.path.join(root, n))) for n in names}


def contents(path, password=None):
    with zipfile.ZipFile(path) as archive:
        if password:
            archive.setpassword(password.encode())
        return {info.filename: archive.read(info) for info in archive.infolist()}


def names(path):
    if not os.path.exists(path):
        return None
    with zipfile.ZipFile(path) as archive:
        return [info.filename for info in archive.infolist()]


def raw(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data, mtime=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(path, (mtime, mtime))


FILES = {
    "text.txt": b"".join(b"line %d of the text\r\n" % i for i in range(4000)),
    "random.bin": os.urandom(70000),
    "empty.dat": b"",
    "one.txt": b"1",
    "same.bin": b"\0" * 200000,
}


def levels_and_password(work):
    src = os.path.join(work, "src")
    for name, data in FILES.items():
        write(os.path.join(src, name), data)
    os.chmod(os.path.join(src, "one.txt"), 0o444)
    for level in (0, 1, 6, 9):
        for password in (None, PASSWORD):
            case = f"level {level}" + (" encrypted" if password else "")
            archive = os.path.join(work, f"l{level}{'e' if password else ''}.zip")
            args = ["-level", str(level)] + (["-password", password] if password else [])
            out = zippack(case, archive, *args, *[win(os.path.join(src, n)) for n in FILES])
            check(case, "result", out[-2:-1], [f"added {len(FILES)}"])
            peers_accept(case, archive, password, sources(src, FILES))
            check(case, "data", contents(archive, password), FILES)
            with zipfile.ZipFile(archive) as z:
                for info in z.infolist():
                    path = os.path.join(src, info.filename)
                    local = time.localtime(os.stat(path).st_mtime)
                    want = (local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec // 2 * 2)
                    check(case, f"date of {info.filename}", info.date_time, want)
                    attr = 0x21 if info.filename == "one.txt" else 0x20
                    check(case, f"attributes of {info.filename}", info.external_attr & 0xFF, attr)
                    check(case, f"encryption flag of {info.filename}", info.flag_bits & 1, 1 if password else 0)
                    if password:
                        # The header ends with the CRC's two high bytes, the last the check byte.
                        header = decrypted_header(archive, info.header_offset, password)
                        check(case, f"check bytes of {info.filename}", header[10:], struct.pack("<I", info.CRC)[2:])
    os.chmod(os.path.join(src, "one.txt"), 0o644)


def peer_table(work):
    """Paths, self-extracting files and updates of archives made by zip, 7zz and ourselves, each
    checked by every peer and extracted by unzip."""
    src = os.path.join(work, "Table")
    for name, data in FILES.items():
        write(os.path.join(src, name), data)
    write(os.path.join(src, "sub", "inner.txt"), b"inner " * 1000)
    write(os.path.join(src, "extra.txt"), b"added by the update")
    stub = os.path.join(work, "stub.bin")
    write(stub, b"MZ" + bytes(b for b in os.urandom(6000) if b != 0x50))
    root = win(src) + "\\"
    flat = sorted(FILES)
    tree = flat + ["sub/inner.txt"]
    full_stem = win(src)[3:].replace("\\", "/") + "/"
    bases = {
        "zip": ["zip", "-q", "-9", "base.zip", *flat],
        "7zz": ["7zz", "a", "-tzip", "-mx=5", "base.zip", *flat],
        "ours": [WINE_RUN, ZIPPACK, win(os.path.join(src, "base.zip")), "-root", root, "-relative", *flat],
    }
    cases = [
        # name, options, listed, stored names, base archive, password, self-extracting
        ("relative paths", ["-relative"], tree, tree, None, None, False),
        ("full paths", ["-paths"], tree, [full_stem + n for n in tree], None, None, False),
        ("relative paths encrypted", ["-relative", "-level", "9"], tree, tree, None, PASSWORD, False),
        ("self-extracting", ["-sfx", win(stub)], flat, flat, None, None, True),
        ("self-extracting encrypted", ["-sfx", win(stub), "-level", "1"], flat, flat, None, PASSWORD, True),
    ] + [(f"update of {b}'s archive", ["-relative"], ["extra.txt"], flat + ["extra.txt"], b, None, False)
         for b in bases]
    for i, (case, options, listed, stored, base, password, sfx) in enumerate(cases):
        archive = os.path.join(src, "base.zip" if base else f"t{i}.zip")
        old = {}
        if base:
            subprocess.run(bases[base], cwd=src, capture_output=True, check=True)
            old = kept_records(archive)
        args = options + (["-password", password] if password else [])
        zippack(case, archive, "-root", root, *args, *[win(os.path.join(src, n)) for n in listed])
        written = archive[:-4] + ".EXE" if sfx else archive
        expected = {s: v for s, v in zip(stored, sources(src, [n for n in (flat if base else []) + listed]).values())}
        peers_accept(case, written, password, expected, sfx)
        new = kept_records(written)
        for name, record in old.items():
            # Local header, data and central record but disk and offset: the peer's bytes.
            check(case, f"kept entry {name!r}", new.get(name), record)
        os.remove(written)


def stored_names(work):
    data = os.path.join(work, "Data")
    write(os.path.join(data, "Sub", "a.txt"), b"a")
    outside = os.path.join(work, "Other", "b.txt")
    write(outside, b"b")
    full = win(os.path.join(data, "Sub", "a.txt"))
    stem = full[3:].replace("\\", "/")  # without "Z:\"
    root = win(data) + "\\"
    cases = [
        ([], "a.txt"),
        (["-paths"], stem),
        (["-paths", "-volumes"], "Z:/" + stem),
        (["-relative"], "Sub/a.txt"),
        (["-relative", "-volumes"], "Sub/a.txt"),
    ]
    for i, (flags, want) in enumerate(cases):
        archive = os.path.join(work, f"names{i}.zip")
        zippack(f"names {flags}", archive, "-root", root, *flags, full)
        check(f"names {flags}", "stored name", names(archive), [want])
    # Outside the root, or in a folder whose name only begins like the root's last one, the
    # path is stored whole, without its drive.
    write(os.path.join(work, "Database", "c.txt"), b"c")
    outside_cases = [
        ("outside root", outside, "Other/b.txt"),
        ("root name as a prefix", os.path.join(work, "Database", "c.txt"), "Database/c.txt"),
    ]
    for case, path, tail in outside_cases:
        for flags in (["-relative"], ["-relative", "-volumes"]):
            archive = os.path.join(work, "outside.zip")
            if os.path.exists(archive):
                os.remove(archive)
            zippack(f"{case} {flags}", archive, "-root", root, *flags, win(path))
            check(f"{case} {flags}", "stored name", names(archive), [win(work)[3:].replace("\\", "/") + "/" + tail])


def in_zone(zone, action):
    saved = os.environ.get("TZ")
    os.environ["TZ"] = zone
    time.tzset()
    try:
        return action()
    finally:
        if saved is None:
            del os.environ["TZ"]
        else:
            os.environ["TZ"] = saved
        time.tzset()


def dos_times(work):
    """Packed in January in a zone with summer time: a July file keeps its summer hour, as python's
    zipfile writes it; times beyond the MS-DOS range take its nearest end; an update packs a file
    that is newer by the rule of its own date."""
    zone = "Europe/Berlin"
    src = os.path.join(work, "Times")
    utc = lambda *fields: calendar.timegm(fields + (0, 0, 0))
    files = {
        "july.txt": (utc(2024, 7, 1, 12, 0, 1), (2024, 7, 1, 14, 0, 0)),
        "january.txt": (utc(2024, 1, 15, 12, 0, 0), (2024, 1, 15, 13, 0, 0)),
        "early.txt": (utc(1975, 6, 1, 12, 0, 0), (1980, 1, 1, 0, 0, 0)),
        "late.txt": (utc(2110, 6, 1, 12, 0, 0), (2107, 12, 31, 23, 59, 58)),
    }
    for name, (mtime, _) in files.items():
        write(os.path.join(src, name), name.encode(), mtime)
    archive = os.path.join(work, "times.zip")
    zippack("times", archive, "-root", win(src) + "\\", *files, tz=zone)
    with zipfile.ZipFile(archive) as z:
        got = {info.filename: info.date_time for info in z.infolist()}
    check("times", "local times", got, {name: want for name, (_, want) in files.items()})
    # Unpacked in the same zone, each file gets the moment its entry names.
    out = os.path.join(work, "times-out")
    done = subprocess.run([PDLHOST, "unpack", "--no-progress", os.path.join(BUILD, "molbek.pdl"), "ZIP", archive, out],
                          capture_output=True, env=dict(os.environ, TZ=zone))
    check("times unpack", "pdlhost exit status", done.returncode, 0)
    unpacked = {name: os.stat(os.path.join(out, name)).st_mtime if os.path.exists(os.path.join(out, name)) else None
                for name in files}
    moments = in_zone(zone, lambda: {name: time.mktime(want + (0, 0, -1)) for name, (_, want) in files.items()})
    check("times unpack", "file times", unpacked, moments)
    # The peer's own local time for the July file, in the same zone.
    peer = os.path.join(work, "peer.zip")
    july = os.path.join(src, "july.txt")
    def python_pack():
        with zipfile.ZipFile(peer, "w") as z:
            z.write(july, "july.txt")
    in_zone(zone, python_pack)
    with zipfile.ZipFile(peer) as z:
        check("times", "python's local time", z.getinfo("july.txt").date_time, got.get("july.txt"))
    # Half an hour later in July: newer than python's entry, though not by January's bias. The odd
    # second goes with the MS-DOS time's 2-second step: the next update finds nothing newer.
    write(july, b"changed", utc(2024, 7, 1, 12, 30, 1))
    out = zippack("times update", peer, "-root", win(src) + "\\", "july.txt", tz=zone)
    check("times update", "result", out[-2:-1], ["added 1"])
    check("times update", "data", contents(peer), {"july.txt": b"changed"})
    out = zippack("times update again", peer, "-root", win(src) + "\\", "july.txt", tz=zone)
    check("times update again", "result", out[-2:-1], ["added 0"])


def wide_names(work):
    """Names beyond the ANSI code page below a folder: stored in UTF-8 with flag bit 11, as the
    peers list and extract them; packed again, each is found under its name and kept."""
    src = os.path.join(work, "Wide")
    # The last name the ANSI and OEM code pages hold.
    names = ["\u03a9mega/\u0444\u0430\u0439\u043b.txt", "\u65e5\u672c/plain.txt", "\u65e5\u672c.txt", "caf\u00e9.txt"]
    for name in names:
        write(os.path.join(src, name), name.encode())
    archive = os.path.join(work, "wide.zip")
    zippack("wide names", archive, "-root", win(work) + "\\", "-relative", "-expand", win(src))
    peers_accept("wide names", archive)
    wanted = sorted("Wide/" + name for name in names)
    with zipfile.ZipFile(archive) as z:
        check("wide names", "python's names", sorted(i.filename for i in z.infolist()), wanted)
        check("wide names", "flag bit 11", sorted(i.filename for i in z.infolist() if i.flag_bits & 0x800),
              sorted("Wide/" + n for n in names[:3]))
    env = dict(os.environ, LC_ALL="C.UTF-8")
    # 7zz gives names without the flag in their raw OEM bytes.
    seven = subprocess.run(["7zz", "l", "-slt", archive], capture_output=True, env=env).stdout.decode(errors="replace")
    listed = [l[7:] for l in seven.splitlines() if l.startswith("Path = ")]
    check("wide names", "7zz's names", [n for n in wanted if n in listed], sorted("Wide/" + n for n in names[:3]))
    out = os.path.join(work, "wide-out")
    subprocess.run(["unzip", "-q", archive, "-d", out], capture_output=True, env=env)
    # unzip turns an OEM name into Latin-1 bytes, whatever the locale.
    for name in names[:3]:
        path = os.path.join(out, "Wide", name)
        check("wide names", f"unzip's {name}", open(path, "rb").read() if os.path.exists(path) else None, name.encode())
    again = zippack("wide names again", archive, "-root", win(work) + "\\", "-relative", "-expand", win(src))
    check("wide names again", "result", again[-2:-1], ["added 0"])


def short_names(work):
    """With 8.3 names every stored component is a short name, and the peers take the archive."""
    src = os.path.join(work, "Short Names")
    files = {"Long Folder Name/Long File Name.text": b"long", "Long Folder Name/a.txt": b"a", "Other Long One/b c d e.txt": b"b"}
    for name, data in files.items():
        write(os.path.join(src, name), data)
    archive = os.path.join(work, "short.zip")
    for flags in (["-relative"], ["-paths"], []):
        if os.path.exists(archive):
            os.remove(archive)
        zippack(f"short {flags}", archive, "-root", win(src) + "\\", "-short", *flags, "-recurse", win(src) + "\\*.*")
        peers_accept(f"short {flags}", archive)
        with zipfile.ZipFile(archive) as z:
            check(f"short {flags}", "testzip", z.testzip(), None)
            stored = [i.filename for i in z.infolist()]
            long_parts = [p for n in stored for p in n.split("/") if not re.fullmatch(r"[^ .]{1,8}(\.[^ .]{1,3})?", p)]
            check(f"short {flags}", "components that are no 8.3 names", long_parts, [])
            check(f"short {flags}", "data", sorted(z.read(n) for n in stored), sorted(files.values()))
            depth = {"-relative": 2, "-paths": None}.get(flags[0] if flags else None, 1)
            if depth:
                check(f"short {flags}", "components", sorted({n.count("/") + 1 for n in stored}), [depth])


def list_expansion(work):
    data = os.path.join(work, "Tree")
    for rel in ("x.txt", "y.log", "d/z.txt", "d/e/w.txt"):
        write(os.path.join(data, rel), rel.encode())
    root = win(data) + "\\"
    archive = os.path.join(data, "self.zip")
    write(archive, b"")
    os.remove(archive)
    # Bare names take the root; masks recurse; the missing item is reported and dropped.
    out = zippack("masks", archive, "-root", root, "-relative", "-recurse", "y.log", root + "*.txt", "nothing.txt",
                  root + "*.none")
    check("masks", "missing", [l for l in out if l.startswith("nosuchfile")], ["nosuchfile " + root + "nothing.txt"])
    found = names(archive) or []
    check("masks", "names", (found[:1], sorted(found[1:])), (["y.log"], ["d/e/w.txt", "d/z.txt", "x.txt"]))
    # The archive matched by a mask while it is updated is not packed into itself.
    out = zippack("self", archive, "-root", root, "-relative", root + "*.*")
    check("self", "names", sorted(names(archive)), sorted(["x.txt", "y.log", "d/z.txt", "d/e/w.txt"]))
    peers_accept("self", archive)
    # Every item missing: an archive of the end record alone.
    empty = os.path.join(work, "empty.zip")
    out = zippack("all missing", empty, root + "no1", root + "no2")
    check("all missing", "events", [l for l in out if l.startswith("nosuchfile")],
          ["nosuchfile " + root + "no1", "nosuchfile " + root + "no2"])
    check("all missing", "size", os.path.getsize(empty), 22)
    fresh = os.path.join(work, "fresh.zip")
    zippack("freshen new", fresh, "-freshen", root + "x.txt")
    check("freshen new", "size", os.path.getsize(fresh), 22)


def updates(work):
    src = os.path.join(work, "Up")
    old = time.time() - 3600
    for name in ("a.txt", "b.txt", "c.txt"):
        write(os.path.join(src, name), name.encode() * 100, old)
    root = win(src) + "\\"
    archive = os.path.join(work, "up.zip")
    zippack("update base", archive, "-root", root, "a.txt", "b.txt", "c.txt")
    before = raw(archive)
    with zipfile.ZipFile(archive) as z:
        first_entry = z.infolist()[1].header_offset
    # Equal times keep the entry; a newer file is packed anew in its place; new files follow.
    write(os.path.join(src, "b.txt"), b"newer b", old + 10)
    write(os.path.join(src, "d.txt"), b"d")
    out = zippack("update", archive, "-root", root, "-dispose", "a.txt", "b.txt", "d.txt")
    check("update", "packed", [l for l in out if l.startswith("start")], ["start " + root + "b.txt", "start " + root + "d.txt"])
    check("update", "names", names(archive), ["a.txt", "b.txt", "c.txt", "d.txt"])
    check("update", "data", contents(archive)["b.txt"], b"newer b")
    check("update", "kept file not disposed", os.path.exists(os.path.join(src, "a.txt")), True)
    check("update", "packed files disposed", [os.path.exists(os.path.join(src, n)) for n in ("b.txt", "d.txt")],
          [False, False])
    check("update", "kept entry bytes", raw(archive)[:first_entry], before[:first_entry])
    peers_accept("update", archive)
    # Replace packs a listed stored file anew even when it is not newer.
    write(os.path.join(src, "b.txt"), b"replaced", old)
    out = zippack("replace", archive, "-root", root, "-replace", "b.txt")
    check("replace", "names", names(archive), ["a.txt", "b.txt", "c.txt", "d.txt"])
    check("replace", "data", contents(archive)["b.txt"], b"replaced")
    # Freshen takes only the files already stored.
    write(os.path.join(src, "c.txt"), b"fresher c")
    write(os.path.join(src, "e.txt"), b"e")
    zippack("freshen", archive, "-root", root, "-freshen", "c.txt", "e.txt")
    check("freshen", "names", names(archive), ["a.txt", "b.txt", "c.txt", "d.txt"])
    check("freshen", "data", contents(archive)["c.txt"], b"fresher c")
    # Comments of the old archive stay.
    subprocess.run(["zip", "-q", "-z", archive], input=b"the comment\n", capture_output=True)
    zippack("comment kept", archive, "-root", root)
    with zipfile.ZipFile(archive) as z:
        check("comment kept", "comment", z.comment, b"the comment")


def failed_runs(work):
    src = os.path.join(work, "Fail")
    write(os.path.join(src, "a.txt"), b"a" * 5000)
    write(os.path.join(src, "b.txt"), b"b" * 5000)
    write(os.path.join(src, "Other", "a.txt"), b"other a")
    os.makedirs(os.path.join(src, "Folder"), exist_ok=True)
    root = win(src) + "\\"
    archive = os.path.join(work, "fail.zip")
    runs = [
        ("folder", ["Folder"], []),
        ("listed twice", ["a.txt", "b.txt", "a.txt"], ["skipping 0 a.txt"]),
        ("same name from two folders", ["a.txt", root + "Other\\a.txt"], ["skipping 0 a.txt"]),
        ("skipped", ["-skip", "2", "a.txt", "b.txt"], []),
    ]
    for case, args, events in runs:
        if os.path.exists(archive):
            os.remove(archive)
        out = zippack(case + " new", archive, "-root", root, *args)
        check(case + " new", "archive left", os.path.exists(archive), False)
        check(case + " new", "events", [l for l in out if l.startswith("skipping")], events)
    zippack("fail base", archive, "-root", root, "-level", "6", "a.txt", "b.txt")
    before = raw(archive)
    for case, args, _ in runs + [("skipped while replacing", ["-replace", "-skip", "1", "a.txt"], [])]:
        zippack(case + " update", archive, "-root", root, *args)
        check(case + " update", "archive unchanged", raw(archive) == before, True)
    leftovers = [n for n in os.listdir(src) if n.endswith(".tmp")]
    check("failed runs", "files left beside the sources", leftovers, [])
    # A folder whose path is too long for the search fails the run by name: the search makes
    # each folder current, and the current folder holds 258 characters at most.
    deep = os.path.join(src, "Deep", *["level%d%s" % (i, "z" * 30) for i in range(8)])
    write(os.path.join(deep, "deep.txt"), b"deep")
    os.remove(archive)
    out = zippack("too deep", archive, "-recurse", root + "Deep\\*.*", status=2)
    check("too deep", "message", any("is longer than 258 characters; it cannot be made the current folder" in l for l in out), True)
    check("too deep", "archive left", os.path.exists(archive), False)


def large_files(work):
    """Sizes past what 32 bits of a bit count hold, and files that would take the archive to 2 GB."""
    src = os.path.join(work, "Large")
    os.makedirs(src)
    # Its deflated data passes 512 MiB, 2**32 bits.
    big = os.path.join(src, "big.bin")
    with open(big, "wb") as f:
        for _ in range(70):
            f.write(os.urandom(8 << 20))
    archive = os.path.join(src, "large.zip")
    zippack("512 MiB deflated", archive, "-level", "1", win(big))
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo("big.bin")
        check("512 MiB deflated", "sizes", (info.file_size, info.compress_size > 1 << 29), (os.path.getsize(big), True))
    check("512 MiB deflated", "unzip -t", subprocess.run(["unzip", "-tq", archive], capture_output=True).returncode, 0)
    check("512 MiB deflated", "7zz t", subprocess.run(["7zz", "t", archive], capture_output=True).returncode, 0)
    os.remove(big)
    os.remove(archive)
    # Sparse files: refused by name before anything is written.
    for case, size, message in [("file of 3 GB", 3 << 30, "files of 2 GB or more are not supported"),
                                ("archive past 2 GB", (1 << 31) - 1000, "the archive could reach 2 GB")]:
        name = os.path.join(src, "sparse.bin")
        with open(name, "wb") as f:
            f.truncate(size)
        out = zippack(case, archive, win(name), status=2)
        check(case, "message", [win(name) in l and message in l for l in out if l.startswith("error")], [True])
        check(case, "starts", [l for l in out if l.startswith("start")], [])
        os.remove(name)
        check(case, "files left", os.listdir(src), [])


def entry_limit(work):
    """An archive full to the engine's limit takes no further file, and says so before packing."""
    src = os.path.join(work, "Limit")
    write(os.path.join(src, "more.txt"), b"one more")
    archive = os.path.join(src, "full.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for i in range(65534):
            z.writestr("e%05d" % i, b"")
    before = raw(archive)
    out = zippack("entry limit", archive, win(os.path.join(src, "more.txt")), status=2)
    check("entry limit", "message", [l for l in out if l.startswith("error")],
          [f"error {win(archive)} would hold 65535 entries; an archive holds at most 65534 (more would need ZIP64, "
           "which is not written)"])
    check("entry limit", "started", [l for l in out if l.startswith("start")], [])
    check("entry limit", "archive unchanged", raw(archive) == before, True)
    check("entry limit", "files left", sorted(os.listdir(src)), ["full.zip", "more.txt"])
    # A file already stored is packed anew in its place: the count stays, and the lists hold it.
    write(os.path.join(src, "e00007"), b"seven")
    zippack("entry limit, replace", archive, "-root", win(src) + "\\", "-replace", "e00007")
    check("entry limit, replace", "entries", len(names(archive)), 65534)
    check("entry limit, replace", "data", zipfile.ZipFile(archive).read("e00007"), b"seven")


def main():
    work = tempfile.mkdtemp(prefix="zippack-")
    try:
        levels_and_password(work)
        peer_table(work)
        stored_names(work)
        dos_times(work)
        wide_names(work)
        short_names(work)
        list_expansion(work)
        updates(work)
        failed_runs(work)
        large_files(work)
        entry_limit(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
