#!/usr/bin/env bash
# Ardour 7, headless (ardour7-lua with its dummy audio backend), renders like the command line:
# a 5.1 mix on a six-channel track through the VST3 plug-in, exported from the master bus as
# 32-bit float, must match `orvalune render` of the same file. Ardour hands a six-channel bus
# to a VST3 plug-in as VST3's 5.1 (L R C Lfe Ls Rs), from which the plug-in picks that order;
# the session's saved plug-in state must say so. The plug-in reports its latency and Ardour
# compensates it, so both renders start with the input. Skipped (exit 77) where Ardour is not
# installed.
#
#     ardour-render.sh <Orvalune.vst3 bundle> <orvalune command>
set -euo pipefail
bundle="$1"
orvalune="$2"
scripts="$(cd "$(dirname "$0")/ardour" && pwd)"
source "$scripts/private-home.sh" "$bundle"

channels=6
layout=4 # "5.1 - L R C Lfe Ls Rs" in `orvalune layouts`
rate=48000
# Both renders are 32-bit float from the same processor; anything above float rounding is a fault.
tolerance_db=-90

fail() {
    [ -f "$work/ardour.log" ] && cat "$work/ardour.log"
    echo "FAILED: $*"
    exit 1
}
ardour() {
    HOME="$work/home" timeout 120 ardour7-lua "$@" >>"$work/ardour.log" 2>&1
}
value() {
    sed -n "s/^$1 //p" "$work/ardour.log" | tail -n 1
}

# An export preset of the user's, as Ardour's export dialog saves one: Ardour's own 32-bit
# float WAV format, no normalising.
preset=5e1c5bd0-3c8f-4b43-9d43-aa1f0d0b7d11
mkdir -p "$work/home/.config/ardour7/export" "$work/export"
cat >"$work/home/.config/ardour7/export/float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="WAV float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="0" path="$work/export"/>
    <Field name="label" enabled="1" value="ardour"/>
  </ExportFilename>
</ExportPreset>
XML

ardour "$scripts/input-mix.lua" "$scripts" "$work/input.wav" "$channels" "$rate" || fail "the input mix was not written"
"$orvalune" render "$work/input.wav" "$work/orvalune.wav" --layout "$layout" --bits 32f --quiet \
    || fail "orvalune render refused the input mix"

# Two runs, one session each: the session is made and closed, its files get the input, and a
# second run opens and exports it.
ardour "$scripts/new-session.lua" "$scripts" "$work/session" "$work/input.wav" || fail "Ardour did not make the session"
[ "$(value 'plug-in inputs')" = "$channels" ] && [ "$(value 'track outputs')" = 2 ] \
    || fail "the plug-in has $(value 'plug-in inputs') inputs and the track $(value 'track outputs') outputs, not $channels and 2"
state="$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$work/session/render.ardour" | base64 -d | tr -d '\0')"
[[ "$state" == *"<inputConfigID>$layout</inputConfigID>"* ]] \
    || fail "the session saved the plug-in with another input configuration than $layout"

# Ardour 7.3 corrupts its heap now and then in its export code, with or without this plug-in on
# the track (a session with the bare track aborts as often): it dies of a signal in the export's
# end or while closing the session ("double free or corruption", "corrupted size vs. prev_size",
# "munmap_chunk(): invalid pointer" in PortExportChannel and ExportGraphBuilder), in one run of
# ten on an idle machine and one of four on a busy one. Only a run that a signal ends is
# repeated, up to five runs, each one reported; a run that fails in any other way fails the test.
for run in 1 2 3 4 5; do
    rm -f "$work/export/ardour.wav"
    status=0
    ardour "$scripts/export-session.lua" "$work/session" "$(value length)" "$preset" "$work/export" || status=$?
    [ "$status" -eq 0 ] && break
    [ "$status" -gt 128 ] && [ "$run" -lt 5 ] || fail "Ardour did not export (status $status in run $run)"
    echo "NOTE: Ardour died of signal $((status - 128)) in export run $run; running it again"
done
[ -f "$work/export/ardour.wav" ] || fail "Ardour wrote no export"

ardour "$scripts/compare.lua" "$scripts" "$work/export/ardour.wav" "$work/orvalune.wav" || fail "the renders could not be compared"
peak="$(value peak)"
difference="$(value difference)"
awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "the command line's render is silent (peak $peak)"
awk -v d="$difference" -v t="$tolerance_db" 'BEGIN { exit !(d == "-inf" || d + 0 < t) }' \
    || fail "Ardour's export differs from orvalune render by $difference dB of the peak (at most $tolerance_db)"
echo "Ardour render: passed ($channels channels, plug-in latency $(value 'plug-in latency') compensated, difference $difference dB of the peak)"
