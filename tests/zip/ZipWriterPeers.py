#!/usr/bin/env python3
"""Archives that the writer component writes (zipwrite.exe under Wine), checked with independent
archivers: comment changes written by the name setter, updates that keep the peers' entries as
they were (deflated, with extra fields, encrypted, with data descriptors), split sets joined by
zip and read by 7zz, and self-extracting files.
Usage: ZipWriterPeers.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from ZipRecords import kept_records

from PeerChecks import BUILD, PASSWORD, WINE_RUN, check, failures

ZIPWRITE = os.path.join(BUILD, "zipwrite.exe")


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True)


def zipwrite(case, cwd, *args):
    done = run([WINE_RUN, ZIPWRITE, *args], cwd)
    check(case, "zipwrite exit status", done.returncode, 0)
    if done.returncode:
        failures.append(f"{case}: {done.stderr.decode(errors='replace').strip()}")
    return done.stdout.decode(errors="replace").strip()


def peers_accept(case, cwd, path, password=None):
    """unzip and 7zz test every entry's data against its CRC."""
    unzip = ["unzip", "-tq"] + (["-P", password] if password else []) + [path]
    check(case, "unzip -t", run(unzip, cwd).returncode, 0)
    seven = ["7zz", "t"] + ([f"-p{password}"] if password else []) + [path]
    check(case, "7zz t", run(seven, cwd).returncode, 0)


def contents(cwd, path, password=None):
    with zipfile.ZipFile(os.path.join(cwd, path)) as archive:
        if password:
            archive.setpassword(password.encode())
        return {info.filename: archive.read(info) for info in archive.infolist()}


def sources(work):
    files = {
        "text.txt": b"".join(b"line %d of the text\r\n" % i for i in range(4000)),
        "random.bin": os.urandom(70000),
        "empty.dat": b"",
        "one.txt": b"1",
    }
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    return files


def peer_archives(work, files):
    """Archives of the peers, each with the files it holds and its password."""
    names = sorted(files)
    made = {}
    run(["zip", "-q", "-9", "zip9.zip", *names], work)
    made["zip9.zip"] = None
    run(["zip", "-q", "-P", PASSWORD, "zipenc.zip", *names], work)
    made["zipenc.zip"] = PASSWORD
    run(["7zz", "a", "-tzip", "-mx=9", f"-p{PASSWORD}", "-mem=ZipCrypto", "7zzenc.zip", *names], work)
    made["7zzenc.zip"] = PASSWORD
    # Written to a pipe, so every entry has a data descriptor.
    with open(os.path.join(work, "piped.zip"), "wb") as raw:

        class Unseekable:
            def write(self, b):
                return raw.write(b)

            def flush(self):
                raw.flush()

        with zipfile.ZipFile(Unseekable(), "w", zipfile.ZIP_DEFLATED) as archive:
            for name in names:
                archive.writestr(name, files[name])
    made["piped.zip"] = None
    return made


def check_update(work, archive, password):
    """The writer adds a file; the entries it keeps are the old ones byte for byte."""
    case = f"update of {archive}"
    path = "u-" + archive
    shutil.copy(os.path.join(work, archive), os.path.join(work, path))
    with open(os.path.join(work, "added.txt"), "wb") as f:
        f.write(b"added by the writer\n")
    before = contents(work, path, password)
    old_records = kept_records(os.path.join(work, path))
    zipwrite(case, work, "update", path, "added.txt")
    # The peers' entries keep their password; the added one has none.
    check(case, "unzip -t", run(["unzip", "-tq", "-P", password or "x", path], work).returncode, 0)
    check(case, "contents", contents(work, path, password), dict(before, **{"added.txt": b"added by the writer\n"}))
    new_records = kept_records(os.path.join(work, path))
    for name, record in old_records.items():
        # Local header, data and central record: name bytes, extra fields, system, attributes.
        check(case, f"kept entry {name!r}", new_records.get(name), record)


def main():
    work = tempfile.mkdtemp()
    try:
        files = sources(work)
        archives = peer_archives(work, files)

        for archive, password in archives.items():
            case = f"comments of {archive}"
            path = "c-" + archive
            shutil.copy(os.path.join(work, archive), os.path.join(work, path))
            zipwrite(case, work, "comments", path, "the archive's note", "0=first note", "2=third note")
            peers_accept(case, work, path, password)
            with zipfile.ZipFile(os.path.join(work, path)) as z:
                check(case, "archive comment", z.comment, b"the archive's note")
                notes = [info.comment for info in z.infolist()]
            check(case, "entry comments", notes, [b"first note", b"", b"third note", b""])
            listing = run(["zipinfo", "-v", path], work).stdout.decode(errors="replace")
            check(case, "zipinfo shows the archive comment", "the archive's note" in listing, True)
            check(case, "zipinfo shows an entry comment", "third note" in listing, True)
            check(case, "contents", contents(work, path, password), files)

            check_update(work, archive, password)
        # A name beyond ASCII, with the extra fields (times, owner) that zip stores on this system.
        with open(os.path.join(work, "caf\u00e9.txt"), "wb") as f:
            f.write(b"cafe")
        run(["zip", "-q", "cafe.zip", "caf\u00e9.txt", "text.txt"], work)
        check_update(work, "cafe.zip", None)

        case = "split set"
        names = sorted(files)
        last = zipwrite(case, work, "split", "DATA.ZIP", "30000", "20000", *names)
        volumes = sorted(n for n in os.listdir(work) if n.startswith("DATA.0"))
        check(case, "several volumes", len(volumes) > 2, True)
        check(case, "last volume named", last.endswith(volumes[-1]), True)
        sizes = [os.path.getsize(os.path.join(work, v)) for v in volumes]
        check(case, "sizes within capacity", all(s <= c for s, c in zip(sizes, [30000] + [20000] * 9)), True)
        # The peers name split sets .z01, .z02 ... with the last volume as .zip.
        split = os.path.join(work, "split")
        os.mkdir(split)
        for i, v in enumerate(volumes):
            target = "SET.zip" if i == len(volumes) - 1 else f"SET.z{i + 1:02d}"
            shutil.copy(os.path.join(work, v), os.path.join(split, target))
        check(case, "7zz t", run(["7zz", "t", "SET.zip"], split).returncode, 0)
        check(case, "zip -s 0", run(["zip", "-s", "0", "SET.zip", "--out", "joined.zip"], split).returncode, 0)
        peers_accept(case, split, "joined.zip")
        check(case, "contents", contents(split, "joined.zip"), files)

        case = "self-extracting file"
        with open(os.path.join(work, "stub.bin"), "wb") as f:
            f.write(b"MZ" + bytes(b for b in os.urandom(5000) if b != 0x50))
        shutil.copy(os.path.join(work, "zip9.zip"), os.path.join(work, "SFX.ZIP"))
        before = open(os.path.join(work, "SFX.ZIP"), "rb").read()
        zipwrite(case, work, "sfx", "SFX.ZIP", "stub.bin")
        check(case, "archive unchanged", open(os.path.join(work, "SFX.ZIP"), "rb").read(), before)
        peers_accept(case, work, "SFX.EXE")
        warnings = run(["unzip", "-tq", "SFX.EXE"], work).stdout.decode(errors="replace")
        check(case, "offsets count from the stub's start", "extra bytes" in warnings, False)
        check(case, "contents", contents(work, "SFX.EXE"), files)
        # Updated, it keeps its program in front.
        with open(os.path.join(work, "stub.bin"), "rb") as f:
            stub = f.read()
        zipwrite(case, work, "update", "SFX.EXE", "added.txt")
        peers_accept(case, work, "SFX.EXE")
        warnings = run(["unzip", "-tq", "SFX.EXE"], work).stdout.decode(errors="replace")
        check(case, "updated: no extra bytes", "extra bytes" in warnings, False)
        with open(os.path.join(work, "SFX.EXE"), "rb") as f:
            check(case, "updated: program kept", f.read(len(stub)) == stub, True)
        check(case, "updated: contents", contents(work, "SFX.EXE"), dict(files, **{"added.txt": b"added by the writer\n"}))
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
