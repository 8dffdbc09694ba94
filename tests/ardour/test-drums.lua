ardour { ["type"] = "dsp", name = "Brewlinger Test Drums", category = "Utility", license = "GPL-3.0-or-later",
         author = "Brewlinger tests", description = "Decaying noise hits tied to the song position, silent while stopped" }

-- The session's drum track: a hit every 7000 samples, noise from a hash of the song position
-- under an exponential decay, so every export of the session plays the same audio.
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

function dsp_run (ins, outs, n_samples)
  local rolling = Session:transport_rolling ()
  local start = Session:transport_sample ()
  for c = 1, 2 do
    local out = outs[c]:array ()
    for i = 1, n_samples do
      local v = 0.0
      if rolling then
        local pos = start + i - 1
        local hash = (pos * 1103515245 + 12345 * c) % 65536
        v = 0.6 * math.exp (-(pos % 7000) / 900.0) * (hash / 32768.0 - 1.0)
      end
      out[i] = v
    end
  end
end
