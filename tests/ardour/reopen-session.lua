-- Reopens the saved session and prints what the host reads from the plug-in (a VST3's
-- parameters; Ardour does not keep an LV2's parameter properties, so for an LV2 it only says
-- that the session came back).
-- Environment: BREWLINGER_SESSION (folder), BREWLINGER_PLUGIN_TYPE.
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (load_session (os.getenv ("BREWLINGER_SESSION"), "roundtrip"), "cannot reopen the session")
ARDOUR.LuaAPI.usleep (300000)
for route in Session:get_routes ():iter () do
  -- The test drums come first, then the plug-in.
  local proc = route:nth_plugin (1)
  if not proc:isnil () then
    if os.getenv ("BREWLINGER_PLUGIN_TYPE") == "VST3" then
      print (string.format ("reopened mix=%.6f step1=%.6f percolate=%.6f",
        ARDOUR.LuaAPI.get_processor_param (proc, 8, true), ARDOUR.LuaAPI.get_processor_param (proc, 10, true),
        ARDOUR.LuaAPI.get_processor_param (proc, 0, true)))
    else
      print ("reopened " .. proc:name ())
    end
  end
end
close_session ()
