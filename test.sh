#!/usr/bin/env bash
# Installs what is missing, builds Kelmar and runs every test. With CI set, the suite runs
# again under AddressSanitizer and UndefinedBehaviorSanitizer (the first report fails it),
# and each fuzz target runs 30 seconds from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
if [ -n "${CI:-}" ]; then
  ./scripts/install-packages.sh fuzz
else
  ./scripts/install-packages.sh test
fi
cmake --preset debug >/dev/null
cmake --build --preset debug
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --preset debug -j "$(nproc)"

if [ -n "${CI:-}" ]; then
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize
  ctest --preset sanitize -j "$(nproc)" --stop-on-failure
  ./scripts/fuzz.sh 30
fi
