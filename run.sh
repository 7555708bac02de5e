#!/usr/bin/env bash
# Installs what is missing, builds Kelmar and starts it in its window on a copy of the demo
# collection (build/demo-collection/), so that what you save there leaves the repository as
# it is. Options after it are passed on.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-packages.sh run
cmake --preset run >/dev/null
cmake --build --preset run
collection=build/demo-collection
if [ ! -d "$collection" ]; then
  mkdir -p "$collection"
  cp demo/kelmar.idx "$collection/"
fi
exec build/run/app/kelmar "$@" "$collection"
