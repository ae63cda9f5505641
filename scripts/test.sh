#!/usr/bin/env bash
# Installs what is missing, builds everything (plug-in included), runs the test suite, then
# builds the tests again under ThreadSanitizer and runs them there.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

scripts/build.sh build-tsan -DORVALUNE_SANITIZER=thread -DORVALUNE_BUILD_PLUGIN=OFF -DORVALUNE_BUILD_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)"
