#include "RenderReport.h"

#include <cstdio>
#include <unistd.h>

namespace brewlinger::cli
{
namespace
{
// Shorter inputs finish before a progress line would be read.
constexpr double progressThresholdSeconds = 5.0;
constexpr int progressStepPercent = 10;

// A terminal gets one line rewritten in place; a log file, or a terminal shared by several
// files in progress, gets one line per step.
bool rewritesInPlace (const juce::String& label)
{
    return label.isEmpty() && isatty (fileno (stderr));
}

const char* progressLineStart (const juce::String& label)
{
    return rewritesInPlace (label) ? "\r" : "";
}

const char* progressLineEnd (const juce::String& label, bool finished)
{
    return finished || ! rewritesInPlace (label) ? "\n" : "";
}
} // namespace

void printMessage (const juce::String& message)
{
    std::fprintf (stderr, "brewlinger-render: %s\n", message.toRawUTF8());
}

RenderReport::RenderReport (bool quietProgress, const juce::String& progressLabel)
    : quiet (quietProgress), label (progressLabel.isEmpty() ? juce::String() : progressLabel + ": "), startMs (juce::Time::getMillisecondCounterHiRes())
{
}

void RenderReport::progress (juce::int64 framesDone, juce::int64 framesTotal, double sampleRate)
{
    if (quiet || framesTotal <= 0 || (double) framesTotal / sampleRate <= progressThresholdSeconds)
        return;

    const auto percent = (int) (100 * framesDone / framesTotal) / progressStepPercent * progressStepPercent;
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    std::fprintf (stderr, "%s%sprocessing %3d%%%s", progressLineStart (label), label.toRawUTF8(), percent,
                  progressLineEnd (label, framesDone >= framesTotal));
    std::fflush (stderr);
}

void RenderReport::finish (const juce::File& output, juce::int64 frames, double sampleRate) const
{
    const double audioSeconds = (double) frames / sampleRate;
    const double takenSeconds = juce::jmax (1.0e-6, (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0);
    std::printf ("wrote %s: %lld frames, %.3f s of audio in %.3f s (%.1fx real time)\n",
                 output.getFullPathName().toRawUTF8(), (long long) frames, audioSeconds, takenSeconds,
                 audioSeconds / takenSeconds);
    // A log or a pipe sees each file as it is done, not when the buffer fills.
    std::fflush (stdout);
}

} // namespace brewlinger::cli
