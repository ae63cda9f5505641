-- export-session.lua <session folder> <length> <export preset ID> <output folder>
-- Exports the session's master bus from its start, as Ardour's export dialog does with a preset.
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (load_session (arg[1], "render"))
local export = Session:simple_export ()
export:set_range (0, tonumber (arg[2]))
assert (export:set_preset (arg[3]), "Ardour did not find the export preset")
export:set_folder (arg[4])
export:set_name ("ardour")
assert (export:run_export (), "the export failed")
print ("exported")
io.stdout:flush () -- so that the log tells a failed export from a crash in the close
close_session ()
quit ()
