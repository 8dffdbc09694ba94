-- Reopens the saved session and prints what the host reads from the plug-in.
-- Environment: BREWLINGER_SESSION (folder).
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (load_session (os.getenv ("BREWLINGER_SESSION"), "roundtrip"), "cannot reopen the session")
ARDOUR.LuaAPI.usleep (300000)
for route in Session:get_routes ():iter () do
  local proc = route:nth_plugin (0)
  if not proc:isnil () then
    print (string.format ("reopened mix=%.6f step1=%.6f percolate=%.6f",
      ARDOUR.LuaAPI.get_processor_param (proc, 8, true), ARDOUR.LuaAPI.get_processor_param (proc, 10, true),
      ARDOUR.LuaAPI.get_processor_param (proc, 0, true)))
  end
end
close_session ()
