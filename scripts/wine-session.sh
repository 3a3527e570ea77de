# Sourced by a run of the project's Windows programs (make test, make demo): one persistent
# wineserver for the run, ended with the Xvfb when the sourcing script exits.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh" || exit 1
pdl_start_wine -p
export PDL_WINE_SESSION=1
trap 'bash "$PDL_ROOT/scripts/stop-wine.sh"' EXIT
