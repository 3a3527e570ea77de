"""The checks every ZIP peer script shares: a difference is kept as a failure that names the case
and what differed, an agreement is not, and write_files writes each file of its table as given.
Run as: PeerChecksTest.py BUILD_DIR"""
import os
import sys
import tempfile

import PeerChecks
from PeerChecks import check, failures, write_files


def main():
    problems = []
    check("same", "listing", ["a", "b"], ["a", "b"])
    check("differs", "bytes", b"\x00", b"\x01")
    if failures != ["differs: bytes: got b'\\x00', expected b'\\x01'"]:
        problems.append(f"failures kept: {failures!r}")
    if PeerChecks.BUILD != os.path.abspath(sys.argv[1]):
        problems.append(f"build folder: {PeerChecks.BUILD!r}")
    files = {"empty": b"", "sub/bytes": bytes(range(256))}
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "sub"))
        write_files(folder, files)
        for name, data in files.items():
            with open(os.path.join(folder, name), "rb") as f:
                if f.read() != data:
                    problems.append(f"{name} is not written as given")
    print("\n".join(problems) or "the shared checks keep what differs")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
