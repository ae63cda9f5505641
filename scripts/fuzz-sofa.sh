#!/usr/bin/env bash
# Builds the SOFA reader fuzzer with clang (AddressSanitizer, UBSan, libFuzzer) and runs it.
#   scripts/fuzz-sofa.sh [SECONDS] [libFuzzer options...]
# Needs clang-14 and libclang-rt-14-dev (Debian 12). The seed corpus is made from the CDL
# fixtures of the reader's tests, the shipped KU 100 file and the kept regression inputs.
# Environment: ORVALUNE_FUZZ_BUILD_DIR (default build-fuzz), ORVALUNE_FUZZ_WORK_DIR (default
# BUILD_DIR/sofa-fuzz, holding corpus/, seeds/ and artifacts/).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build_dir=${ORVALUNE_FUZZ_BUILD_DIR:-build-fuzz}
work_dir=${ORVALUNE_FUZZ_WORK_DIR:-$build_dir/sofa-fuzz}

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVALUNE_SANITIZER=address -DORVALUNE_BUILD_PLUGIN=OFF -DORVALUNE_BUILD_BENCH=OFF \
    -DORVALUNE_BUILD_TESTS=ON -DORVALUNE_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build_dir" --target sofa_reader_fuzzer --parallel 2

mkdir -p "$work_dir/seeds" "$work_dir/corpus" "$work_dir/artifacts"
for cdl in tests/hrir/fixtures/*.cdl; do
    ncgen -k nc4 -o "$work_dir/seeds/$(basename "${cdl%.cdl}").sofa" "$cdl"
done
cp resources/hrir/HRIR_L2354.sofa "$work_dir/seeds/"
if compgen -G "tests/hrir/fixtures/regressions/*.sofa" >/dev/null; then
    cp tests/hrir/fixtures/regressions/*.sofa "$work_dir/seeds/"
fi

# netCDF and HDF5 leak on many damaged files; that is not ours to fix, so leak detection is off
# unless -detect_leaks=1 is passed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
TMPDIR=${TMPDIR:-/tmp} "$build_dir/tests/fuzz/sofa_reader_fuzzer" "$work_dir/corpus" "$work_dir/seeds" \
    -dict=tests/fuzz/sofa.dict -max_total_time="$seconds" -rss_limit_mb=3072 -timeout=10 -detect_leaks=0 \
    -artifact_prefix="$work_dir/artifacts/" -print_final_stats=1 "$@"
