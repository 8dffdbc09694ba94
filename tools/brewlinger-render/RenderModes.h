#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

namespace brewlinger::cli
{

// Plays the input through the processor block by block, as a host bouncing the song would.
juce::Result runProcess (const RenderOptions& options);

// Takes the input's first bar as the captured bar and writes the plug-in's ReCycle WAV of it.
juce::Result runRecycle (const RenderOptions& options);

} // namespace brewlinger::cli
