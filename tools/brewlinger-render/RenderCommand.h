#pragma once

#include <juce_core/juce_core.h>

namespace brewlinger::cli
{

juce::StringArray argumentsOf (int argc, char* argv[]);

// Runs one brewlinger-render command line; the result is the process exit status.
int runRenderCommand (const juce::StringArray& arguments);

} // namespace brewlinger::cli
