#!/usr/bin/env bash
# Configures and builds one tree:
#   scripts/build.sh BUILD_DIR [CMake arguments...] [-- TARGET...]
# Without targets everything the configuration enables is built.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$1
shift
cmake_arguments=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    cmake_arguments+=("$1")
    shift
done
[ $# -gt 0 ] && shift
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "${cmake_arguments[@]}" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
