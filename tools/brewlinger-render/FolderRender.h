#pragma once

// Many inputs rendered into one output folder, several at a time. Each worker is a thread with
// a processor of its own, built afresh for every file, so every output is the one a single run
// of the same command line writes: nothing is carried over from one file to the next.
//
// The renderer runs no message loop, so none of the processor's timers or asynchronous updates
// ever fire; a capture finished in a non-realtime run is rendered in place by the audio callback.
// The workers therefore share nothing but the list of files.

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

namespace brewlinger::cli
{

// One file's render, as the single-file command runs it.
using RenderMode = juce::Result (*) (const RenderOptions&);

// Renders every input of `options` into its output folder. A file that fails is reported at
// once and the others are rendered all the same; the result fails when any file did, or when
// nothing could start (the sound asked for, the output folder).
juce::Result renderIntoFolder (const RenderOptions& options, RenderMode mode);

} // namespace brewlinger::cli
