#!/usr/bin/env bash
# Installs what is missing, builds everything (plug-in, tests and benchmarks), runs the test
# suite, then builds the tests again under ThreadSanitizer and runs them there; the first tree
# renders with FFTW and the second with KissFFT, so that both transforms are tested. Last, the
# fuzz harnesses are built with Clang (AddressSanitizer, UBSan) and each runs briefly on its
# seeds, so that code only GCC compiles, or a harness that no longer starts, fails the run. The trees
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

# The harnesses only, not the whole tree: about the cost of the core and the processor once
# more, so that the code keeps building with Clang. Each harness runs its seeds and kept
# regression inputs once (-runs=0) and mutates nothing: a run that mutates finds faults at
# random, in netCDF's and HDF5's parsing of damaged files among others, and fuzzing campaigns
# are run by hand (scripts/fuzz.sh TARGET SECONDS). Inputs that reach the known faults of
# JUCE's XML reader are skipped (see scripts/fuzz.sh).
export ORVALUNE_FUZZ_SKIP_KNOWN_XML_FAULTS=1
for harness in sofa state osc metadata; do
    scripts/fuzz.sh "$harness" 10 -runs=0
done
