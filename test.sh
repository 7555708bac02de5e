#!/usr/bin/env bash
# Installs what is missing, builds Kelmar and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-packages.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --preset debug -j "$(nproc)"
