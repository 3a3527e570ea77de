# What the plug-in peer scripts share, sourced first by each: $build (the build folder, their
# first argument), $root (the project), a scratch folder $work removed at exit, and fail, which
# prints a failure and counts it in $failures.
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
# Some cases leave read-only files behind.
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
