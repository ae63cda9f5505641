# Sourced by the Ardour tests: skips (exit 77) where Ardour is not installed, else makes a
# temporary folder $work, removed on exit, with a private home $work/home in which Ardour's
# VST3 scanner has described a copy of the bundle $1, as Ardour's plug-in manager does when a
# user scans; Ardour lists a VST3 plug-in only once it has been described.
if ! command -v ardour7-lua >/dev/null; then
    echo "SKIPPED: ardour7-lua not found (Debian package ardour); the Ardour test needs it"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.vst3"
cp -rp "$1" "$work/home/.vst3/" # its own times: Ardour trusts a description only if newer
libraries=/usr/lib/ardour7
HOME="$work/home" LD_LIBRARY_PATH="$libraries" timeout 120 "$libraries/ardour-vst3-scanner" \
    "$work/home/.vst3/$(basename "$1")" >"$work/scan.log" 2>&1 \
    || { cat "$work/scan.log"; echo "FAILED: Ardour's VST3 scanner refused the bundle"; exit 1; }
