#!/usr/bin/env bash
# Installs the Debian packages that a task needs, when any is missing:
#   install-packages.sh run    building and running Kelmar (./run.sh)
#   install-packages.sh test   that, and the tests, benchmarks and package checks (./test.sh)
#   install-packages.sh fuzz   that, and clang with its libFuzzer (./test.sh with CI set)
#   install-packages.sh lint   building, and clang-tidy and clang-format
set -euo pipefail

run_packages=(g++ cmake ninja-build pkgconf libsdl2-dev console-setup-linux libpng-dev
  zlib1g-dev libxxhash-dev libvterm-dev libcairo2-dev libfontconfig-dev libfreetype-dev
  fonts-dejavu-core libcli11-dev nlohmann-json3-dev libglib2.0-dev
  libcups2-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev poppler-utils strace jq python3
  dpkg-dev file lintian devscripts desktop-file-utils appstream man-db shared-mime-info
  libglib2.0-bin bash-completion fish zsh xvfb xauth libx11-dev libxtst-dev cups
  chromium ripgrep)
fuzz_packages=(clang libclang-rt-14-dev)
lint_packages=(clang-tidy clang-format)

task="${1:-}"
case "$task" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  fuzz) packages=("${run_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}") ;;
  lint) packages=("${run_packages[@]}" "${lint_packages[@]}") ;;
  *)
    echo "usage: $0 run|test|fuzz|lint" >&2
    exit 2
    ;;
esac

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
