#!/usr/bin/env python3
"""Archives that zip 3.0 and 7zz write, as the reader loads them (zipdump.exe under Wine),
compared field by field with what zipinfo -v and 7zz l -slt print; then cut, prefixed and
self-extracting archives, encrypted and stored entries through the extraction state, and the
hostile archives of the shared fixtures that concern the directory.
Usage: ZipPeers.py BUILD_DIR FIXTURE_DIR"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PeerChecks import BUILD, WINE_RUN, check, failures, write_files

ZIPDUMP = os.path.join(BUILD, "zipdump.exe")
FIXTURES = os.path.join(sys.argv[2], "zip-hostile")


def run(args, cwd, stdin=None):
    return subprocess.run(args, cwd=cwd, input=stdin, capture_output=True).stdout


def dump(work, *args):
    """The archive's fields and a list of entries, as zipdump prints them."""
    out = run([WINE_RUN, ZIPDUMP, *args], work).decode("utf-8", "replace")
    archive, entries, current = {}, [], None
    for line in out.splitlines():
        if line == "[entry]":
            current = {}
            entries.append(current)
        elif "=" in line:
            key, value = line.split("=", 1)
            (current if current is not None else archive)[key] = value
    return archive, entries


def dos_time(value):
    dos = int(value, 16)
    date, time = dos >> 16, dos & 0xFFFF
    return datetime.datetime(1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63,
                             (time & 31) * 2)


def text(hex_bytes):
    return bytes.fromhex(hex_bytes).decode("latin-1")


def zipinfo(path, cwd):
    """Entries of zipinfo -v as dictionaries of the fields it prints, and the archive comment."""
    out = run(["zipinfo", "-v", path], cwd).decode("utf-8", "replace")
    comment = re.search(r"zipfile comment begins =+\n(.*?)\n=+ zipfile comment ends", out, re.S)
    entries = []
    for part in re.split(r"\nCentral directory entry #\d+:\n-+\n", out)[1:]:
        # The name is the first line, after any warning about the entry's offset.
        entry = {"name": next(l for l in part.splitlines() if l.strip() and not l.startswith("  There are"))[2:]}
        fields = {
            "offset": r"offset of local header from start of archive:\s+(\d+)",
            "dos": r"file last modified on \(DOS date/time\):\s+(.+)",
            "crc": r"32-bit CRC value \(hex\):\s+([0-9a-f]+)",
            "csize": r"\n  compressed size:\s+(\d+) bytes",
            "usize": r"uncompressed size:\s+(\d+) bytes",
            "method": r"compression method:\s+(.+)",
            "security": r"file security status:\s+(.+)",
            "extended": r"extended local header:\s+(\w+)",
            "unix": r"Unix file attributes \((\d+) octal\)",
            "msdos": r"MS-DOS file attributes \(([0-9A-Fa-f]+) hex\)",
            "version": r"version of encoding software:\s+(\d+)\.(\d+)",
            "disk": r"disk number on which file begins:\s+disk (\d+)",
            "type": r"apparent file type:\s+(\w+)",
            "comment": r"file comment begins -+\n(.*?)\n-+ file comment ends",
        }
        for key, pattern in fields.items():
            found = re.search(pattern, part, re.S if key == "comment" else 0)
            if found:
                entry[key] = found.groups() if len(found.groups()) > 1 else found.group(1)
        entries.append(entry)
    return (comment.group(1) if comment else ""), entries


def compare_zipinfo(case, ours, theirs, local_only=False, offset_shift=0):
    """Ours against zipinfo's; local_only: the entries were rebuilt from their local headers."""
    check(case, "entry count", len(ours), len(theirs))
    for mine, peer in zip(ours, theirs):
        name = peer["name"]
        check(case, "name", mine["name"], name)
        check(case, f"{name} offset", int(mine["offset"]), int(peer["offset"]) + offset_shift)
        check(case, f"{name} crc", mine["crc"], peer["crc"])
        check(case, f"{name} compressed size", int(mine["csize"]), int(peer["csize"]))
        check(case, f"{name} size", int(mine["usize"]), int(peer["usize"]))
        check(case, f"{name} date", dos_time(mine["dos"]).strftime("%Y %b %-d %H:%M:%S"), peer["dos"])
        method = {"none (stored)": 0, "deflated": 8}.get(peer["method"], peer["method"])
        check(case, f"{name} method", int(mine["method"]), method)
        flags = int(mine["flags"], 16)
        check(case, f"{name} encrypted", bool(flags & 1), peer["security"] == "encrypted")
        check(case, f"{name} descriptor", bool(flags & 8), peer["extended"] == "yes")
        if local_only:
            check(case, f"{name} attributes", (mine["extattr"], mine["made"]), ("00000000", "0"))
            continue
        attributes = int(mine["extattr"], 16)
        if "unix" in peer:
            check(case, f"{name} unix mode", attributes >> 16, int(peer["unix"], 8))
        if "msdos" in peer:
            check(case, f"{name} dos attributes", attributes & 0xFF, int(peer["msdos"], 16))
        major, minor = peer["version"]
        check(case, f"{name} version made by", int(mine["made"]) & 0xFF, int(major) * 10 + int(minor))
        check(case, f"{name} disk", int(mine["disk"]) + 1, int(peer["disk"]))
        check(case, f"{name} text flag", int(mine["intattr"]) & 1, 1 if peer["type"] == "text" else 0)
        check(case, f"{name} comment", text(mine["comment"]), peer.get("comment", ""))


def sevenzip(path, cwd):
    """The archive block and the entry blocks of 7zz l -slt."""
    out = run(["7zz", "l", "-slt", path], cwd).decode("utf-8", "replace")
    head, _, body = out.partition("\n----------\n")
    blocks = []
    for chunk in [head.rpartition("\n--\n")[2]] + body.split("\n\n"):
        block = dict(line.split(" = ", 1) for line in chunk.splitlines() if " = " in line)
        if block:
            blocks.append(block)
    return blocks[0], blocks[1:]


def compare_7zz(case, archive, ours, path, cwd):
    head, theirs = sevenzip(path, cwd)
    check(case, "7zz archive comment", text(archive["comment"]), head.get("Comment", ""))
    check(case, "7zz entry count", len(ours), len(theirs))
    for mine, peer in zip(ours, theirs):
        name = mine["name"].rstrip("/")
        check(case, "7zz path", name, peer["Path"])
        check(case, f"{name} 7zz size", mine["usize"], peer["Size"])
        check(case, f"{name} 7zz packed size", mine["csize"], peer["Packed Size"])
        if peer.get("CRC"):
            check(case, f"{name} 7zz crc", mine["crc"].upper(), peer["CRC"])
        check(case, f"{name} 7zz encrypted", "+" if int(mine["flags"], 16) & 1 else "-", peer["Encrypted"])
        check(case, f"{name} 7zz comment", text(mine["comment"]), peer.get("Comment", ""))
        modified = datetime.datetime.strptime(peer["Modified"][:19], "%Y-%m-%d %H:%M:%S")
        # 7zz prefers an extra field's exact time to the DOS time's two-second steps.
        if abs((modified - dos_time(mine["dos"])).total_seconds()) > 2:
            check(case, f"{name} 7zz modified", str(dos_time(mine["dos"])), str(modified))
        letters = peer["Attributes"].split(" ")[0]
        bits = {"R": 1, "H": 2, "S": 4, "D": 0x10, "A": 0x20}
        if letters and set(letters) <= set(bits):
            check(case, f"{name} 7zz attributes", int(mine["extattr"], 16) & 0x37, sum(bits[c] for c in letters))


def listed(case, work, args, path, zipinfo_path=None, **options):
    """Dumps an archive and compares it with both peers; answers the dump."""
    archive, entries = dump(work, *args)
    if "error" in archive:
        failures.append(f"{case}: the reader failed: {archive['error']}")
        return archive, entries
    comment, theirs = zipinfo(zipinfo_path or path, work)
    compare_zipinfo(case, entries, theirs, **options)
    if not options:
        check(case, "archive comment", text(archive["comment"]), comment)
        compare_7zz(case, archive, entries, path, work)
    return archive, entries


def expect_copies(case, entries):
    """Every encrypted entry passes the header check; every stored one copies out with its CRC."""
    probed = 0
    for entry in entries:
        if int(entry["flags"], 16) & 1:
            check(case, f"{entry['name']} password check", entry.get("check"), "ok")
            probed += 1
        if entry["method"] == "0" and not entry["name"].endswith("/"):
            check(case, f"{entry['name']} stored copy crc", entry.get("copied"), entry["crc"])
            probed += 1
    if probed == 0:
        failures.append(f"{case}: nothing was probed")


def make_sources(work):
    src = os.path.join(work, "src")
    os.makedirs(os.path.join(src, "d", "sub"))
    files = {
        "a.txt": b"hello\n",
        "d/b.bin": bytes(range(256)) * 20,
        "d/sub/c.txt": b"nested " * 300,
        "big.bin": os.urandom(150000),
        "caf\u00e9.txt": b"accent",
        "\u4e2d.txt": b"not in the ANSI code page",
    }
    write_files(src, files)
    return src


def main():
    work = tempfile.mkdtemp(prefix="zippeers-")
    try:
        src = make_sources(work)
        at = lambda name: os.path.join(work, name)
        zip_in_src = lambda *args, stdin=None: run(["zip", "-q", *args], src, stdin)

        # zip 3.0: stored (.txt) and deflated, a folder entry, entry and archive comments.
        zip_in_src("-r", "-n", ".txt", at("zip3.zip"), "a.txt", "d")
        zip_in_src("-c", at("zip3.zip"), "a.txt", stdin=b"comment of a\n")
        zip_in_src("-z", at("zip3.zip"), stdin=b"the archive comment\n")
        listed("zip 3.0", work, ["--password", "x", "zip3.zip"], "zip3.zip")
        _, plain = dump(work, "--password", "x", "zip3.zip")
        expect_copies("zip 3.0 stored", [e for e in plain if not int(e["flags"], 16) & 1])

        # Streamed input: sizes and CRC in data descriptors (flag bit 3), also encrypted, where
        # the header check uses the time.
        for name, options in (("streamed.zip", []), ("streamed-enc.zip", ["-P", "pw"])):
            with open(at(name), "wb") as f:
                f.write(subprocess.run(["zip", "-q", *options], input=b"streamed data\n" * 50,
                                       capture_output=True).stdout)
            _, entries = listed("zip 3.0 " + name, work, ["--password", "pw", name], name)
            check(name, "descriptor flag", [int(e["flags"], 16) & 8 for e in entries], [8])
        _, entries = dump(work, "--password", "pw", "streamed-enc.zip")
        expect_copies("streamed encrypted", entries)

        # Encrypted with -P: a stored and a deflated entry.
        zip_in_src("-P", "pw", "-n", ".txt", at("enc.zip"), "a.txt", "d/b.bin")
        _, entries = listed("zip 3.0 -P", work, ["--password", "pw", "enc.zip"], "enc.zip")
        expect_copies("zip 3.0 -P", entries)
        _, wrong = dump(work, "--password", "not it", "enc.zip")
        check("wrong password", "checks", any(e.get("check") == "bad" for e in wrong), True)

        # Split into 64 KB files: the directory read switches volumes through OnGetNextDisk.
        zip_in_src("-s", "64k", at("split.zip"), "big.bin", "a.txt")
        volumes = sorted(n for n in os.listdir(work) if re.fullmatch(r"split\.z\d\d", n))
        args = [a for v in volumes for a in ("--volume", v)] + ["split.zip"]
        archive, _ = listed("zip 3.0 -s", work, args, "split.zip")
        check("split", "mode and disks", (archive.get("multimode"), archive.get("disks")), ("2", str(len(volumes) + 1)))

        # 7zz: deflate with UTF-8 names (flag bit 11), one of them beyond the ANSI code page;
        # ZipCrypto stored and deflated.
        run(["7zz", "a", "-tzip", at("seven.zip"), "a.txt", "d", "caf\u00e9.txt", "\u4e2d.txt"], src)
        listed("7zz deflate", work, ["seven.zip"], "seven.zip")
        run(["7zz", "a", "-tzip", "-mem=ZipCrypto", "-ppw", "-mx0", at("seven-store.zip"), "a.txt", "caf\u00e9.txt"], src)
        run(["7zz", "a", "-tzip", "-mem=ZipCrypto", "-ppw", at("seven-crypt.zip"), "d/b.bin"], src)
        for name in ("seven-store.zip", "seven-crypt.zip"):
            _, entries = listed("7zz " + name, work, ["--password", "pw", name], name)
            expect_copies("7zz " + name, entries)

        # Damaged and prefixed copies of the zip 3.0 archive.
        with open(at("zip3.zip"), "rb") as f:
            original = f.read()
        central = int(re.search(rb"PK\x05\x06.{12}(.{4})", original, re.S).group(1)[::-1].hex(), 16)
        stub = b"MZ" + os.urandom(510)
        for name, data in (("cut.zip", original[:central]), ("front.zip", stub + original), ("sfx.exe", stub + original)):
            with open(at(name), "wb") as f:
                f.write(data)
        run(["zip", "-q", "-A", "sfx.exe"], work)
        archive, _ = listed("central directory cut", work, ["--bad", "cut.zip"], "cut.zip", "zip3.zip", local_only=True)
        check("cut", "rebuilt", archive.get("rebuilt"), "1")
        # Offsets not corrected for the stub: the directory is found by its size, every offset
        # moves with it, and the central records hold what zipinfo lists.
        archive, _ = listed("bytes in front", work, ["front.zip"], "front.zip", "zip3.zip", offset_shift=len(stub))
        check("front", "rebuilt", archive.get("rebuilt"), "0")
        archive, _ = listed("self-extracting", work, ["sfx.exe"], "sfx.exe")
        check("sfx", "rebuilt", archive.get("rebuilt"), "0")

        hostile(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


def hostile(work):
    """The fixtures whose fault lies in the directory."""
    if not os.path.isdir(FIXTURES):
        failures.append(f"the shared fixtures are missing: {FIXTURES}")
        return
    for name in os.listdir(FIXTURES):
        if name.endswith(".zip"):
            shutil.copy(os.path.join(FIXTURES, name), work)
    names = lambda entries: [e["name"] for e in entries]

    archive, entries = dump(work, "eocd-bytes-in-comment.zip")
    check("eocd-bytes-in-comment", "names", names(entries), ["real.txt"])
    archive, entries = dump(work, "eocd-signature-in-comment.zip")
    check("eocd-signature-in-comment", "names and size", [(e["name"], e["usize"]) for e in entries], [("real.txt", "44")])
    check("eocd-signature-in-comment", "comment length", len(bytes.fromhex(archive.get("comment", ""))), 104)
    archive, entries = dump(work, "--bad", "--password", "x", "no-central-directory.zip")
    check("no-central-directory", "entries", [(e["name"], e["crc"], e["usize"]) for e in entries],
          [("first.txt", "ec313e68", "440"), ("second.bin", "b70b4c26", "1024"), ("third.txt", "6d97f174", "900")])
    check("no-central-directory", "stored copy", [e.get("copied") for e in entries if e["method"] == "0"], ["b70b4c26"])
    # Records that repeat an entry's place are left out: the entry is listed once.
    archive, entries = dump(work, "overlap-same-local-header.zip")
    check("overlap-same-local-header", "error", archive.get("error"), None)
    check("overlap-same-local-header", "names", names(entries), ["bomb0.bin"])
    archive, entries = dump(work, "size-lfh-and-cd-larger-than-file.zip")
    check("size-lfh-and-cd-larger-than-file", "listing", [(e["name"], e["csize"]) for e in entries],
          [("ok.txt", entries[0]["csize"] if entries else None), ("big.txt", str(0x7FFFFFF0))])
    archive, entries = dump(work, "size-lfh-larger-than-file-cd-ok.zip")
    check("size-lfh-larger-than-file-cd-ok", "big.txt size from the central record",
          [e["csize"] for e in entries if e["name"] == "big.txt"], ["36"])
    for name in ("unix-mode-bits.zip", "overlap-quoted-local-headers.zip", "eocd-bytes-in-comment.zip"):
        listed(name, work, [name], name)


if __name__ == "__main__":
    sys.exit(main())
