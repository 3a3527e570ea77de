#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (as root). Does nothing, quickly, when
# everything is there already.
set -euo pipefail

packages=(
  make cmake googletest g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  wine wine32 xvfb xauth x11-utils
  zip unzip p7zip-full 7zip tar libarchive-tools cabextract gcab python3
  libz-mingw-w64-dev imagemagick x11-apps
  time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# wine32 needs the i386 architecture.
has_i386=true
dpkg --print-foreign-architectures | grep -qx i386 || { has_i386=false; missing+=(wine32); }
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}; run 'make setup' as root" >&2
  exit 1
fi
$has_i386 || dpkg --add-architecture i386
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
