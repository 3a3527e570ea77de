#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (run as root). Quick when all is there.
set -euo pipefail

packages=(
  make cmake googletest g++-mingw-w64-i686-posix mingw-w64-i686-dev
  wine wine32 xvfb xauth x11-utils
  zip unzip p7zip-full tar libarchive-tools cabextract gcab
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  missing+=(wine32)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
