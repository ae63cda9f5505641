#!/usr/bin/env bash
# Configures and builds one tree:
#   scripts/build.sh PRESET|BUILD_DIR [CMake arguments...] [-- TARGET...]
# PRESET is a preset of CMakePresets.json (release, tsan, fuzz), whose tree and options it
# uses; any other first argument is a build directory configured as a release build.
# Without targets everything the configuration enables is built.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=$1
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

if cmake --list-presets=build | grep -qF "\"$tree\""; then
    cmake --preset "$tree" "${cmake_arguments[@]}" >/dev/null
    cmake --build --preset "$tree" --parallel "$(nproc)" "${targets[@]}"
else
    cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release "${cmake_arguments[@]}" >/dev/null
    cmake --build "$tree" --parallel "$(nproc)" "${targets[@]}"
fi
