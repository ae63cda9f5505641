#!/usr/bin/env bash
# Builds the saved-state fuzzer with clang (AddressSanitizer, UBSan, libFuzzer) and runs it.
#   scripts/fuzz-state.sh [SECONDS] [libFuzzer options...]
# Needs clang-14 and libclang-rt-14-dev (Debian 12). The seed corpus is tests/fuzz/state-seeds:
# blobs saved by the processor (a new instance, automatic choices, every setting changed, a
# measured SOFA set, an escaped path), the same documents as bare XML text, and hand-made
# documents with lower-case, reordered, repeated, nested and unknown elements. The inputs kept in
# tests/fuzz/state-regressions are run first, as seeds too.
# The regression inputs reach two faults of JUCE's XML reader (see tests/fuzz/StateFuzzer.cpp),
# so the run stops on the first one until restoring guards against them; with
# ORVALUNE_FUZZ_SKIP_KNOWN_XML_FAULTS=1 the harness skips inputs that reach them.
# Environment: ORVALUNE_FUZZ_BUILD_DIR (default build-fuzz, the tree the SOFA fuzzer uses too),
# ORVALUNE_FUZZ_WORK_DIR (default BUILD_DIR/state-fuzz, holding corpus/ and artifacts/).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build_dir=${ORVALUNE_FUZZ_BUILD_DIR:-build-fuzz}
work_dir=${ORVALUNE_FUZZ_WORK_DIR:-$build_dir/state-fuzz}

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVALUNE_SANITIZER=address -DORVALUNE_BUILD_PLUGIN=OFF -DORVALUNE_BUILD_BENCH=OFF \
    -DORVALUNE_BUILD_TESTS=ON -DORVALUNE_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build_dir" --target state_fuzzer --parallel 2

mkdir -p "$work_dir/corpus" "$work_dir/artifacts"

# The seeds name the shipped SOFA file by a path relative to the repository, which is the
# working directory here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
"$build_dir/tests/fuzz/state_fuzzer" "$work_dir/corpus" tests/fuzz/state-seeds tests/fuzz/state-regressions \
    -dict=tests/fuzz/state.dict -max_total_time="$seconds" -rss_limit_mb=3072 -timeout=10 \
    -artifact_prefix="$work_dir/artifacts/" -print_final_stats=1 "$@"
