#!/usr/bin/env bash
# Installs what is missing, builds, and renders the 7.1.4 demo mix to binaural.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh build -DORVALUNE_BUILD_TESTS=OFF -DORVALUNE_BUILD_BENCH=OFF
build/orvalune demo "${1:-demo-binaural.wav}"
