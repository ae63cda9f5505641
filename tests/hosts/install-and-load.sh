#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that hosts find what it put there: lv2ls
# lists the LV2 plug-in, and the LV2 and VST3 host tests load the installed bundles.
#
#     install-and-load.sh <build dir> <LV2 URI> <LV2 host test> <VST3 host test>
set -euo pipefail
build="$1"
uri="$2"
lv2_tests="$3"
vst3_tests="$4"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

vst3="$prefix/lib/vst3/Orvalune.vst3"
lv2="$prefix/lib/lv2/Orvalune.lv2"
[ -x "$prefix/bin/orvalune" ] || fail "no orvalune command in $prefix/bin"
[ -f "$vst3/Contents/x86_64-linux/Orvalune.so" ] || fail "no VST3 module in $vst3"
for file in manifest.ttl dsp.ttl libOrvalune.so; do
    [ -f "$lv2/$file" ] || fail "no $file in $lv2"
done
"$prefix/bin/orvalune" --help >/dev/null || fail "the installed orvalune does not run"

# lv2ls searches LV2_PATH only, so nothing outside the prefix can stand in for the bundle.
LV2_PATH="$prefix/lib/lv2" lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri under $prefix/lib/lv2"

ORVALUNE_LV2_BUNDLE="$lv2/" "$lv2_tests" --gtest_brief=1 || fail "the LV2 host test on the installed bundle"
ORVALUNE_VST3_BUNDLE="$vst3" "$vst3_tests" --gtest_brief=1 || fail "the VST3 host test on the installed bundle"
echo "install and load: passed"
