-- new-session.lua <this folder> <session folder> <input.wav>
-- A new session with one track as wide as the input, the input on it and the plug-in on the
-- track, whose outputs are then the plug-in's two ears. Ardour 7's Lua has no import call (the
-- editor's import is the GUI's), so the input comes in as Ardour's import leaves a file: one
-- mono file per channel in the session's audio folder behind one region. A bounce of the empty
-- track makes that region and its files; once the session is closed, the files get the input.
local wav = dofile (arg[1] .. "/wav.lua")
local input, rate = wav.read (arg[3])
local n_channels, length = #input, #input[1]

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (arg[2], "render", rate))
local tracks = Session:new_audio_track (n_channels, 2, nil, 1, "Mix", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo (), track:main_outs (), false, "input")
assert (not region:isnil (), "Ardour did not bounce the empty track")
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)
local files = {}
for c = 1, n_channels do
    files[c] = region:source (c - 1):to_filesource ():path ()
end

local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Orvalune", ARDOUR.PluginType.VST3, "")
assert (not plugin:isnil (), "Ardour did not find the VST3 plug-in")
assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "Ardour refused the plug-in")
-- A new track keeps as many outputs as inputs; past the plug-in only the ears are left.
local outputs = track:output ()
while outputs:n_ports ():n_audio () > 2 do
    local port = outputs:audio (outputs:n_ports ():n_audio () - 1)
    port:disconnect_all ()
    assert (outputs:remove_port (port, nil) == 0, "Ardour kept an output")
end
print ("plug-in inputs " .. plugin:to_insert ():input_streams ():n_audio ())
print ("plug-in outputs " .. plugin:to_insert ():output_streams ():n_audio ())
print ("track outputs " .. track:n_outputs ():n_audio ())
print ("plug-in latency " .. plugin:signal_latency ())
print ("length " .. length)
-- The plug-in makes its automatic choice of configuration when it first processes; a user's
-- session has run by the time it is saved.
assert (ARDOUR.LuaAPI.wait_for_process_callback (8, 10000), "Ardour's engine does not run")
Session:save_state ("", false, false, false, false, false)
close_session ()

for c = 1, n_channels do
    wav.write (files[c], { input[c] }, rate)
end
quit ()
