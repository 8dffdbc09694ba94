#pragma once

#include "ProcessorTestSupport.h"
#include "engine/EngineTestSupport.h"

#include <cstring>

namespace brewlinger::testing
{

// The same channels, lengths and samples, bit for bit.
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

inline juce::AudioBuffer<float> toAudioBuffer (const StereoBuffer& stereo, int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    const int available = juce::jmin (length, (int) stereo.size());
    buffer.copyFrom (0, 0, stereo.left.data(), available);
    buffer.copyFrom (1, 0, stereo.right.data(), available);
    return buffer;
}

// A prepared processor whose tempo has been published by a block, holding one captured drum bar
// (or, with Holding::nothing, no capture at all).
struct CapturedDrumBar
{
    enum class Holding
    {
        drumBar,
        nothing
    };

    explicit CapturedDrumBar (double rate = 48000.0, double bpm = 120.0, int barLength = -1, Holding holding = Holding::drumBar)
    {
        ScriptedPlayHead playHead;
        playHead.startTransport (bpm, rate);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (rate, 512);
        playBlocks (processor, &playHead, 1, 512);
        processor.setPlayHead (nullptr);

        const int length = barLength > 0 ? barLength : juce::roundToInt (rate * 240.0 / bpm);
        bar = toAudioBuffer (makeDrumBars (rate, bpm, 1), length);
        if (holding == Holding::drumBar)
            processor.loadCapturedBar (bar, length);
    }

    // Renders the captured bar into a preview; the test's temporary WAVs are removed afterwards.
    bool renderPreview()
    {
        const bool rendered = processor.renderRecycledLoop();
        if (processor.getPreviewFile() != juce::File())
            writtenFiles.add (processor.getPreviewFile());
        return rendered;
    }

    ~CapturedDrumBar()
    {
        for (auto& file : writtenFiles)
            file.deleteFile();
    }

    BrewlingerAudioProcessor processor;
    juce::AudioBuffer<float> bar;
    juce::Array<juce::File> writtenFiles;
};

} // namespace brewlinger::testing
