#pragma once

// What brewlinger-render tells the user while it works: progress on stderr for long inputs
// (unless quiet) and one summary line at the end.

#include <juce_core/juce_core.h>

namespace brewlinger::cli
{

// One line on stderr under the program's name, for errors and warnings alike.
void printMessage (const juce::String& message);

class RenderReport
{
public:
    // A `label` (the input's name, when several files are rendered at once) starts every
    // progress line, and each step then gets a line of its own.
    explicit RenderReport (bool quietProgress, const juce::String& label = {});

    void progress (juce::int64 framesDone, juce::int64 framesTotal, double sampleRate);
    void finish (const juce::File& output, juce::int64 frames, double sampleRate) const;

private:
    bool quiet;
    juce::String label;
    double startMs;
    int lastPercent = -1;
};

} // namespace brewlinger::cli
