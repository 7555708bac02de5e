#!/usr/bin/env bash
# Installs what is missing, builds Kelmar and starts it in its window on the demo collection.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kelmar
cd demo
exec ../build/release/app/kelmar "$@"
