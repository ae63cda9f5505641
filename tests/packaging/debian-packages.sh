#!/usr/bin/env bash
# Packs the Debian packages from a built tree with CPack, checks them with lintian, installs them
# into this machine with dpkg, checks that hosts, the shell, man and the desktop find what they
# installed, then removes them and checks that nothing of them is left.
#
#     debian-packages.sh <build dir> <LV2 URI> <VST3 host test>
#
# It changes the machine, so it runs only as root (as CI does) and only when none of the packages
# is installed already, since a user's installation must not be replaced or removed by a test;
# otherwise it says why and skips (exit 77). Whatever happens half-way, what it installed is
# removed on the way out.
set -euo pipefail
build="$1"
uri="$2"
vst3_tests="$3"
packages=(orvalune orvalune-lv2 orvalune-vst3)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "the test installs packages into the system and needs root"
for package in "${packages[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    if [ -n "$status" ] && [ "$status" != not-installed ]; then
        skip "$package is on this machine already ($status); remove it (dpkg --purge $package) to run this test"
    fi
done

work="$(mktemp -d)"
installing=0
# Where the packages put files: listed before and after, the two listings must agree.
watched=(/usr/bin /usr/lib/lv2 /usr/lib/vst3 /usr/lib/systemd/user /usr/share/applications /usr/share/icons/hicolor
         /usr/share/man/man1 /usr/share/doc)
snapshot() { { find "${watched[@]}" 2>/dev/null || true; } | sort; }
clean_up() {
    if [ "$installing" -eq 1 ]; then
        dpkg --purge "${packages[@]}" >"$work/purge.log" 2>&1 || cat "$work/purge.log"
    fi
    rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 1' INT TERM HUP
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND"' ERR

cpack --config "$build/CPackConfig.cmake" -B "$work/dist" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack"; }
debs=()
for package in "${packages[@]}"; do
    deb="$(ls "$work/dist/${package}_"*.deb 2>/dev/null || true)"
    [ -f "$deb" ] || fail "cpack made no package $package: $(ls "$work/dist")"
    debs+=("$deb")
done

# Fields dpkg and apt go by. Depends must hold what dpkg-shlibdeps found (libc6) as well as the
# libraries JUCE opens at run time (libx11-6).
for deb in "${debs[@]}"; do
    control="$(dpkg-deb -f "$deb")"
    for field in "Version: 1.0.0" "Section: sound" "Maintainer: Velmora <contact@velmora.audio>" \
                 "Homepage: https://velmora.audio"; do
        grep -qxF "$field" <<<"$control" || fail "$(basename "$deb") has no '$field':"$'\n'"$control"
    done
    depends="$(dpkg-deb -f "$deb" Depends)"
    names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
    for library in libc6 libstdc++6 libx11-6 libxrandr2; do
        grep -qxF "$library" <<<"$names" || fail "$(basename "$deb") does not depend on $library: $depends"
    done
done
dpkg-deb -f "${debs[1]}" Provides | grep -qxF lv2-plugin || fail "orvalune-lv2 does not provide lv2-plugin"
dpkg-deb -f "${debs[2]}" Provides | grep -qxF vst3-plugin || fail "orvalune-vst3 does not provide vst3-plugin"

# Errors and warnings fail the test; the informational tags that stay are listed in the README.
lintian --fail-on error,warning --tag-display-limit 0 "${debs[@]}" || fail "lintian reports errors or warnings"

before="$(snapshot)"
installing=1
dpkg -i "${debs[@]}" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i"; }
files="$(dpkg -L "${packages[@]}")"

LV2_PATH=/usr/lib/lv2 lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri in /usr/lib/lv2"
ORVALUNE_VST3_BUNDLE=/usr/lib/vst3/Orvalune.vst3 "$vst3_tests" --gtest_brief=1 \
    --gtest_filter='Vst3Host.TheScannerFindsTheBundleInItsFolder:Vst3Host.TheBundleDescribesThePluginToHosts' \
    || fail "JUCE's VST3 scanner on /usr/lib/vst3"

# The installed renderer renders the demo exactly as the built one does.
/usr/bin/orvalune demo "$work/demo-installed.wav" >/dev/null || fail "the installed orvalune renders no demo"
"$build/orvalune" demo "$work/demo-built.wav" >/dev/null
cmp -s "$work/demo-installed.wav" "$work/demo-built.wav" || fail "the installed orvalune renders the demo differently"
/usr/bin/orvalune render "$work/demo-installed.wav" "$work/demo-again.wav" --quiet || fail "orvalune render"
[ "$(/usr/bin/orvalune --version)" = "orvalune 1.0.0" ] || fail "orvalune --version: $(/usr/bin/orvalune --version)"

for page in orvalune orvalune-standalone; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w "$page" 2>&1)"
done
man -l /usr/share/man/man1/orvalune.1.gz 2>/dev/null | grep -q -- "--layout" || fail "the manual page lacks the options"

desktop_entry=/usr/share/applications/orvalune-standalone.desktop
# desktop-file-validate exits with 0 on errors it will make fatal only in a later version.
validation="$(desktop-file-validate "$desktop_entry" 2>&1)" && ! grep -qE "error|warning" <<<"$validation" \
    || fail "desktop-file-validate $desktop_entry:"$'\n'"$validation"
grep -qxF "Categories=AudioVideo;Audio;" "$desktop_entry" || fail "$desktop_entry is not in AudioVideo;Audio;"
exec_line="$(grep '^Exec=' "$desktop_entry")"
[ -x "/usr/bin/${exec_line#Exec=}" ] || fail "the desktop entry starts ${exec_line#Exec=}, which is not in /usr/bin"
for size in 48 256; do
    icon="/usr/share/icons/hicolor/${size}x${size}/apps/orvalune.png"
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size} px icon at $icon"
done
for package in "${packages[@]}"; do
    [ -f "/usr/share/doc/$package/copyright" ] || fail "no /usr/share/doc/$package/copyright"
done

dpkg -r "${packages[@]}" >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r"; }
while IFS= read -r path; do
    [ -d "$path" ] || [ ! -e "$path" ] || fail "dpkg -r left $path"
done <<<"$files"
for path in /usr/lib/lv2/Orvalune.lv2 /usr/lib/vst3/Orvalune.vst3 /usr/bin/orvalune /usr/bin/orvalune-standalone; do
    [ ! -e "$path" ] || fail "dpkg -r left $path"
done
after="$(snapshot)"
[ "$before" = "$after" ] || fail "the removal left the system different:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
dpkg --purge "${packages[@]}" >/dev/null 2>&1
installing=0
echo "Debian packages: passed"
