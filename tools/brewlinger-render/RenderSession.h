#pragma once

// What both modes work on: the checked input, the transport of a host at the wanted tempo and
// a processor with the wanted sound.

#include "AudioFiles.h"
#include "HostTransport.h"
#include "Plugin/PluginProcessor.h"
#include "RenderReport.h"

namespace brewlinger::cli
{

juce::Result checkInputLength (const InputAudio& input, const juce::File& file, juce::int64 needed, const juce::String& purpose);

struct RenderSession
{
    // Among several files, progress lines name the file they are about.
    explicit RenderSession (const RenderOptions& options)
        : report (options.quiet, options.outputFolder ? options.input.getFileName() : juce::String())
    {
    }

    // Opens and checks the input and the output and gives the processor its sound, so nothing
    // is written for a command that cannot succeed. `purpose` names the mode in messages.
    juce::Result open (const RenderOptions& options, const juce::String& purpose);

    double sampleRate() const noexcept { return input->getSampleRate(); }

    RenderReport report;
    std::unique_ptr<InputAudio> input;
    std::unique_ptr<HostTransport> transport; // outlives the processor that points to it
    BrewlingerAudioProcessor processor;
};

} // namespace brewlinger::cli
