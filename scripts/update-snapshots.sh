#!/usr/bin/env bash
# Re-creates the window's reference pictures after an intended change of its look, and the
# README's screenshots from the same drawing. Review the pictures before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
cmake --build "$build" --target orvalune_snapshots -j2
"$build/tests/orvalune_snapshots" tests/gui/references
mkdir -p docs
cp tests/gui/references/signal-100.png docs/window.png
cp tests/gui/references/signal-200.png docs/window-200.png
echo "Written: tests/gui/references/*.png, docs/window.png and docs/window-200.png"
