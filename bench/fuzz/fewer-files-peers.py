#!/usr/bin/env python3
"""Sorts the mutants that the harness kept as "ok-with-fewer-files" (prOk with fewer files than
their seed gave): a peer lists each one's files, and a mutant where the peer finds more files
than the plug-in wrote is a suspect, printed with both counts. Mutants cut at a header or with an
end marker early list as few files with the peer too and are passed over.
Usage: fewer-files-peers.py WORK ZIP|TAR|CAB"""
import os
import re
import subprocess
import sys
import tarfile
import zipfile


def tar_files(path):
    with tarfile.open(path) as archive:
        return [m.name for m in archive if m.isfile() or m.islnk() or m.issym()]


def zip_files(path):
    with zipfile.ZipFile(path) as archive:
        return [name for name in archive.namelist() if not name.endswith("/")]


def cab_files(path):
    listing = subprocess.run(["cabextract", "-l", path], capture_output=True, text=True, errors="replace")
    if listing.returncode != 0:
        raise ValueError(listing.stderr)
    return [line.split("|", 2)[2].strip() for line in listing.stdout.splitlines() if line.count("|") >= 2][1:]


def windows_key(name):
    """Names that Windows takes as one file count once."""
    parts = [p for p in re.split(r"[/\\]+", name) if p not in ("", ".")]
    return "/".join(parts).lower()


def main():
    work, form = sys.argv[1], sys.argv[2]
    list_files = {"TAR": tar_files, "ZIP": zip_files, "CAB": cab_files}[form]
    try:
        findings = open(os.path.join(work, "findings.txt"), encoding="utf-8", errors="replace").read().splitlines()
    except FileNotFoundError:
        findings = []
    looked = suspects = 0
    for line in findings:
        kind, windows_path, what = (line.split("\t") + ["", ""])[:3]
        if kind != "ok-with-fewer-files":
            continue
        path = "/" + windows_path[3:].replace("\\", "/") if windows_path[1:3] == ":\\" else windows_path
        ours = int(what.split()[0]) - 1  # the older file that lay in the target before the run
        try:
            theirs = len({windows_key(name) for name in list_files(path)})
        except Exception:
            continue  # the peer takes it for damaged: no count to set against ours
        looked += 1
        if theirs > ours:
            suspects += 1
            print(f"suspect\t{path}\tours {ours}\tpeer {theirs}")
    print(f"fewer-files mutants a peer listed\t{looked}\nsuspects\t{suspects}")


if __name__ == "__main__":
    main()
