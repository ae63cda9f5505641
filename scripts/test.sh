#!/usr/bin/env bash
# Installs what is missing, builds everything (plug-in, tests and benchmarks), runs the test
# suite, then builds the tests again under ThreadSanitizer and runs them there; the first tree
# renders with FFTW and the second with KissFFT, so that both transforms are tested. Every option the
# run relies on is set here, whatever an earlier configuration of the same tree left in its
# cache, and a tree in which ctest finds no test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

scripts/build.sh build -DORVALUNE_BUILD_PLUGIN=ON -DORVALUNE_BUILD_TESTS=ON -DORVALUNE_BUILD_BENCH=ON \
    -DORVALUNE_SANITIZER= -DORVALUNE_FFT=fftw
ctest --test-dir build --output-on-failure --no-tests=error --parallel "$(nproc)"

# The window's pictures are drawn once, by the release tree: under the sanitizer that takes minutes.
scripts/build.sh build-tsan -DORVALUNE_SANITIZER=thread -DORVALUNE_BUILD_PLUGIN=OFF -DORVALUNE_BUILD_TESTS=ON \
    -DORVALUNE_BUILD_BENCH=OFF -DORVALUNE_FFT=kissfft -DORVALUNE_ARTWORK_FROM="$PWD/build/generated/artwork"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --no-tests=error --parallel "$(nproc)"
