#!/usr/bin/env bash
# Installs what is missing, builds the command-line renderer, and renders the 7.1.4 demo mix to
# binaural. Only the renderer is built; the test command builds everything else in the same tree.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh release -- orvalune
build/orvalune demo "${1:-demo-binaural.wav}"
