-- Creates a session with one track and the plug-in on it, chooses a recipe and edits two
-- parameters through the host, prints what the host reads, and saves.
-- Environment: BREWLINGER_SESSION (folder), BREWLINGER_PLUGIN_ID, BREWLINGER_RECIPE.
local folder = os.getenv ("BREWLINGER_SESSION")
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (folder, "roundtrip", 48000), "cannot create the session")
local track = Session:new_audio_track (2, 2, nil, 1, "drums", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local proc = ARDOUR.LuaAPI.new_plugin (Session, os.getenv ("BREWLINGER_PLUGIN_ID"), ARDOUR.PluginType.VST3, "")
assert (not proc:isnil (), "the host does not know the plug-in")
track:add_processor_by_index (proc, 0, nil, true)

local function report (tag)
  print (string.format ("%s mix=%.6f step1=%.6f percolate=%.6f", tag,
    ARDOUR.LuaAPI.get_processor_param (proc, 8, true), ARDOUR.LuaAPI.get_processor_param (proc, 10, true),
    ARDOUR.LuaAPI.get_processor_param (proc, 0, true)))
end

local plugin = proc:to_insert ():plugin (0)
assert (plugin:load_preset (plugin:preset_by_label (os.getenv ("BREWLINGER_RECIPE"))), "cannot choose the recipe")
ARDOUR.LuaAPI.usleep (300000)
report ("recipe")
ARDOUR.LuaAPI.set_processor_param (proc, 8, 0.9)
ARDOUR.LuaAPI.set_processor_param (proc, 10, 6 / 9)
ARDOUR.LuaAPI.usleep (300000)
report ("edited")
Session:save_state ("", false, false, false, false, false)
close_session ()
