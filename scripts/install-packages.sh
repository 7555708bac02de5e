#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kelmar need, when any is missing.
set -euo pipefail

packages=(g++ cmake ninja-build pkgconf libsdl2-dev console-setup-linux libpng-dev zlib1g-dev
  libxxhash-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libcairo2-dev libfontconfig-dev
  libfreetype-dev fonts-dejavu-core poppler-utils clang libclang-rt-14-dev strace libcli11-dev
  nlohmann-json3-dev libcsv-dev jq python3)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
