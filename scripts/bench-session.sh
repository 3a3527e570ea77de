# Sourced by a bench script with its name: the project's Wine session, and a scratch folder $work
# removed, with the session, when the script exits.
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh" || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
trap 'rm -rf "$work"; bash "$PDL_ROOT/scripts/stop-wine.sh"' EXIT
