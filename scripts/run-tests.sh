#!/usr/bin/env bash
# Runs every test under the project's Wine set-up; the wineserver and Xvfb end with the run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-session.sh"
cd "$root/build" && ctest --output-on-failure -j"$(nproc)" --timeout 600
