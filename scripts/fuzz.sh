#!/usr/bin/env bash
# Builds one libFuzzer harness in the fuzz preset's tree (clang, AddressSanitizer, UBSan) and
# runs it:
#   scripts/fuzz.sh sofa|state|osc|metadata [SECONDS] [libFuzzer options...]
# Needs clang-14 and libclang-rt-14-dev (Debian 12).
#   sofa   the SOFA reader. Seeds: the CDL fixtures of the reader's tests, the shipped KU 100
#          file and the kept regression inputs.
#   state  restoring a saved state. Seeds: tests/fuzz/state-seeds, blobs saved by the processor
#          (a new instance, automatic choices, every setting changed, a measured SOFA set, an
#          escaped path), the same documents as bare XML text, and hand-made documents with
#          lower-case, reordered, repeated, nested and unknown elements; the inputs kept in
#          tests/fuzz/state-regressions run first, as seeds too. They reach two faults of
#          JUCE's XML reader (see tests/fuzz/StateFuzzer.cpp), so the run stops on the first
#          one until restoring guards against them; with ORVALUNE_FUZZ_SKIP_KNOWN_XML_FAULTS=1
#          the harness skips inputs that reach them.
#   osc    reading OSC packets from the network. Seeds: tests/fuzz/osc-seeds (every address
#          the head tracker accepts, with int and float arguments, bundles, nested bundles and
#          every standard argument type) and the inputs kept in tests/fuzz/osc-regressions (the
#          packet whose address, not UTF-8, made JUCE 7.0.5's own OSC reader write past a buffer).
#   metadata  the node name in a PipeWire metadata value (the live sink's default output).
#          Seeds: tests/fuzz/metadata-seeds and the kept regression inputs.
# Environment: ORVALUNE_FUZZ_WORK_DIR (default build-fuzz/TARGET-fuzz, holding corpus/,
# artifacts/ and, for sofa, seeds/).
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-}
seconds=${2:-60}
shift 2 || shift $#
case "$target" in
    sofa) harness=sofa_reader_fuzzer ;;
    state) harness=state_fuzzer ;;
    osc) harness=osc_packet_fuzzer ;;
    metadata) harness=metadata_node_name_fuzzer ;;
    *)
        echo "usage: scripts/fuzz.sh sofa|state|osc|metadata [SECONDS] [libFuzzer options...]" >&2
        exit 2
        ;;
esac
work_dir=${ORVALUNE_FUZZ_WORK_DIR:-build-fuzz/$target-fuzz}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "$harness" --parallel 2
mkdir -p "$work_dir/corpus" "$work_dir/artifacts"

if [ "$target" = sofa ]; then
    mkdir -p "$work_dir/seeds"
    for cdl in tests/hrir/fixtures/*.cdl; do
        ncgen -k nc4 -o "$work_dir/seeds/$(basename "${cdl%.cdl}").sofa" "$cdl"
    done
    cp resources/hrir/HRIR_L2354.sofa "$work_dir/seeds/"
    if compgen -G "tests/hrir/fixtures/regressions/*.sofa" >/dev/null; then
        cp tests/hrir/fixtures/regressions/*.sofa "$work_dir/seeds/"
    fi
    seeds=("$work_dir/seeds")
    # netCDF and HDF5 leak on many damaged files; that is not ours to fix, so leak detection
    # is off unless -detect_leaks=1 is passed.
    options=(-dict=tests/fuzz/sofa.dict -detect_leaks=0)
elif [ "$target" = osc ]; then
    seeds=(tests/fuzz/osc-seeds tests/fuzz/osc-regressions)
    options=(-dict=tests/fuzz/osc.dict -max_len=1024)
elif [ "$target" = metadata ]; then
    seeds=(tests/fuzz/metadata-seeds tests/fuzz/metadata-regressions)
    options=()
else
    # The seeds name the shipped SOFA file by a path relative to the repository, which is the
    # working directory here.
    seeds=(tests/fuzz/state-seeds tests/fuzz/state-regressions)
    options=(-dict=tests/fuzz/state.dict)
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
TMPDIR=${TMPDIR:-/tmp} "build-fuzz/tests/fuzz/$harness" "$work_dir/corpus" "${seeds[@]}" "${options[@]}" \
    -max_total_time="$seconds" -rss_limit_mb=3072 -timeout=10 \
    -artifact_prefix="$work_dir/artifacts/" -print_final_stats=1 "$@"
