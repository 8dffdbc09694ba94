-- Creates a session with one drum track (the test drums generator, then the plug-in), chooses a
-- recipe and edits parameters through the host, prints what the host reads, and saves; then
-- saves a second snapshot, "dry", with the plug-in switched off, whose export is the drums alone.
-- Environment: BREWLINGER_SESSION (folder), BREWLINGER_PLUGIN_ID, BREWLINGER_PLUGIN_TYPE
-- ("VST3" or "LV2"), BREWLINGER_RECIPE, BREWLINGER_TEMPO (the session's tempo).
local folder = os.getenv ("BREWLINGER_SESSION")
local format = os.getenv ("BREWLINGER_PLUGIN_TYPE")
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (folder, "roundtrip", 48000), "cannot create the session")
local tempo = tonumber (os.getenv ("BREWLINGER_TEMPO"))
local map = Temporal.TempoMap.fetch_writable ()
map:set_tempo (Temporal.Tempo (tempo, tempo, 4), Temporal.timepos_t (0))
Temporal.TempoMap.update (map)
local track = Session:new_audio_track (2, 2, nil, 1, "drums", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local drums = ARDOUR.LuaAPI.new_luaproc (Session, "Brewlinger Test Drums")
assert (not drums:isnil (), "the host does not know the test drums")
track:add_processor_by_index (drums, 0, nil, true)
local proc = ARDOUR.LuaAPI.new_plugin (Session, os.getenv ("BREWLINGER_PLUGIN_ID"), ARDOUR.PluginType[format], "")
assert (not proc:isnil (), "the host does not know the plug-in")
track:add_processor_by_index (proc, 1, nil, true)
-- Eight seconds to export; the test turns this range into the session range.
Session:locations ():add_range (Temporal.timepos_t (0), Temporal.timepos_t (8 * 48000))

-- The host's control of one parameter: a VST3 parameter by index (normalised values), an LV2
-- parameter property by name (plain values).
local function control (index, name)
  if format == "VST3" then
    return { get = function () return ARDOUR.LuaAPI.get_processor_param (proc, index, true) end,
             set = function (normalised, plain) ARDOUR.LuaAPI.set_processor_param (proc, index, normalised) end }
  end
  local automatable = proc:to_automatable ()
  for parameter in automatable:all_automatable_params ():iter () do
    local c = automatable:automation_control (parameter, false)
    if c:name () == "property-" .. os.getenv ("BREWLINGER_PLUGIN_ID") .. ":" .. name then
      return { get = function () return c:get_value () end,
               set = function (normalised, plain) c:set_value (plain, PBD.GroupControlDisposition.NoGroup) end }
    end
  end
  error ("the host has no control for " .. name)
end
local mix, step1, percolate = control (8, "mix"), control (10, "step1"), control (0, "percolate")

local function report (tag)
  print (string.format ("%s mix=%.6f step1=%.6f percolate=%.6f", tag, mix.get (), step1.get (), percolate.get ()))
end

local plugin = proc:to_insert ():plugin (0)
assert (plugin:load_preset (plugin:preset_by_label (os.getenv ("BREWLINGER_RECIPE"))), "cannot choose the recipe")
ARDOUR.LuaAPI.usleep (300000)
report ("recipe")
mix.set (0.9, 0.9)
step1.set (6 / 9, 6)
-- Without chaos the sound does not depend on what the plug-in heard before the export (see the
-- test); the recipe keeps its swing.
control (5, "chaos").set (0, 0)
ARDOUR.LuaAPI.usleep (300000)
report ("edited")
Session:save_state ("", false, false, false, false, false)
proc:deactivate ()
Session:save_state ("dry", false, false, false, false, false)
close_session ()
