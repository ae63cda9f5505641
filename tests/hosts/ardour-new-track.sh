#!/usr/bin/env bash
# Ardour 7, headless (ardour7-lua with its dummy audio backend), as a new user would use it: a
# new stereo track gets the VST3 plug-in, and the track must come out with the plug-in's two
# ears, not with a wall of silent outputs. Skipped (exit 77) where Ardour is not installed.
#
#     ardour-new-track.sh <Orvalune.vst3 bundle>
set -euo pipefail
bundle="$1"
source "$(dirname "$0")/ardour/private-home.sh" "$bundle"

cat >"$work/new-track.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session ("$work/session", "new-track", 48000))
local tracks = Session:new_audio_track (2, 2, nil, 1, "Mix", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Orvalune", ARDOUR.PluginType.VST3, "")
assert (not plugin:isnil (), "Ardour did not find the VST3 plug-in")
assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "Ardour refused the plug-in")
print ("plug-in outputs " .. plugin:to_insert ():output_streams ():n_audio ())
print ("track outputs " .. track:n_outputs ():n_audio ())
Session:save_state ("", false, false, false, false, false)
close_session ()
quit ()
LUA

HOME="$work/home" timeout 300 ardour7-lua "$work/new-track.lua" >"$work/ardour.log" 2>&1 || true
plugin_outputs="$(sed -n 's/^plug-in outputs //p' "$work/ardour.log")"
track_outputs="$(sed -n 's/^track outputs //p' "$work/ardour.log")"
if [ "$plugin_outputs" != 2 ] || [ "$track_outputs" != 2 ]; then
    cat "$work/ardour.log"
    echo "FAILED: a new track with the plug-in has ${track_outputs:-?} outputs (the plug-in ${plugin_outputs:-?}), not 2"
    exit 1
fi
echo "Ardour new track: passed (2 outputs)"
