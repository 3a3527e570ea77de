"""What the peer scripts share: the build folder they are given, the Wine runner, the password
of the encrypted cases, the failures they gather and the files a case writes from a table.
Imported by a script that is run as: SCRIPT BUILD_DIR ..."""
import os
import sys

BUILD = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
PASSWORD = "Secret7"
failures = []


def check(case, what, ours, expected):
    if ours != expected:
        failures.append(f"{case}: {what}: got {ours!r:.300}, expected {expected!r:.300}")


def write_files(folder, files):
    """Each name of the table, a path below folder whose folders exist, gets its bytes."""
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
