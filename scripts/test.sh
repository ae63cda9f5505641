#!/usr/bin/env bash
# Installs what is missing, builds everything (plug-in, tests and benchmarks), runs the test
# suite, then builds the tests again under ThreadSanitizer and runs them there; the first tree
# renders with FFTW and the second with KissFFT, so that both transforms are tested. The trees
# are the release and tsan presets of CMakePresets.json, which set every option the run relies
# on, whatever an earlier configuration of the same tree left in its cache; a tree in which
# ctest finds no test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

scripts/build.sh release
ctest --preset release --parallel "$(nproc)"

# The window's pictures are drawn once, by the release tree: under the sanitizer that takes minutes.
scripts/build.sh tsan
ctest --preset tsan --parallel "$(nproc)"
