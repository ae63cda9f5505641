#!/usr/bin/env bash
# Builds the Debian packages from a clean Release tree (build-package, made afresh) and puts them
# into dist/: orvalune (the command-line renderer and the standalone application), orvalune-lv2
# and orvalune-vst3. Install them with `sudo apt install ./dist/*.deb`, remove them with
# `sudo apt remove orvalune orvalune-lv2 orvalune-vst3`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build-package
rm -rf "$build" dist
scripts/build.sh "$build" -DORVALUNE_BUILD_PLUGIN=ON -DORVALUNE_BUILD_TESTS=OFF -DORVALUNE_BUILD_BENCH=OFF \
    -DORVALUNE_SANITIZER= -DORVALUNE_FFT=fftw
cpack --config "$build/CPackConfig.cmake" -B "$build/dist"
mkdir dist
cp "$build"/dist/*.deb dist/
lintian --fail-on error dist/*.deb
ls -l dist
