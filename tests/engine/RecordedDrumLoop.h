#pragma once

// A rock groove played on a recorded acoustic kit (the GM rock kit of Debian's hydrogen-data
// package, installed by scripts/install-deps.sh). Synthetic hits are too regular to show what
// real material costs: recorded cymbals ring through every step and keep the detector and the
// effects busy the way a drum loop in a host does.

#include "EngineTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <memory>
#include <string>

namespace brewlinger::testing
{

inline const juce::File& recordedKitFolder()
{
    static const juce::File folder ("/usr/share/hydrogen/data/drumkits/GMRockKit");
    return folder;
}

inline bool recordedKitIsInstalled()
{
    return recordedKitFolder().getChildFile ("Kick-Hard.wav").existsAsFile();
}

// One recorded hit, mono, resampled by linear interpolation to the loop's rate.
inline std::vector<float> loadRecordedHit (const std::string& name, double sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (recordedKitFolder().getChildFile (name).createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};

    juce::AudioBuffer<float> recorded (1, (int) reader->lengthInSamples);
    reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, false);

    const double step = reader->sampleRate / sampleRate;
    const auto length = static_cast<std::size_t> ((double) (recorded.getNumSamples() - 1) / step);
    std::vector<float> hit (length);
    const float* source = recorded.getReadPointer (0);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double position = (double) i * step;
        const auto index = static_cast<std::size_t> (position);
        const auto fraction = static_cast<float> (position - (double) index);
        hit[i] = source[index] + fraction * (source[index + 1] - source[index]);
    }
    return hit;
}

// `bars` bars of a busy rock groove: kick, snare with ghost notes, closed hats on every eighth
// with an open hat before the bar line, a ride on the off-beats and a crash on the first bar.
inline StereoBuffer makeRecordedDrumLoop (double sampleRate, double tempo, int bars)
{
    struct Hit
    {
        int step;
        const char* sample;
        float pan; // -1 left .. 1 right
    };

    static const Hit groove[] = {
        { 0, "Kick-Hard.wav", 0.0f },        { 0, "HatClosed-Hard.wav", 0.35f }, { 2, "HatClosed-Soft.wav", 0.35f },
        { 3, "Snare-Softest.wav", -0.15f },  { 4, "Snare-Hard.wav", -0.15f },    { 4, "HatClosed-Med.wav", 0.35f },
        { 6, "Kick-Med.wav", 0.0f },         { 6, "HatClosed-Soft.wav", 0.35f }, { 7, "Ride-Soft.wav", -0.45f },
        { 8, "Kick-Hard.wav", 0.0f },        { 8, "HatClosed-Hard.wav", 0.35f }, { 10, "Kick-Soft.wav", 0.0f },
        { 10, "HatClosed-Soft.wav", 0.35f }, { 11, "Snare-Soft.wav", -0.15f },   { 12, "Snare-Hardest.wav", -0.15f },
        { 12, "HatClosed-Med.wav", 0.35f },  { 14, "HatOpen-Med.wav", 0.35f },   { 15, "Ride-Med.wav", -0.45f },
    };

    const auto sixteenth = static_cast<std::size_t> (sampleRate * 60.0 / tempo / 4.0);
    const std::size_t length = sixteenth * 16 * (std::size_t) bars;
    StereoBuffer out { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };

    std::map<std::string, std::vector<float>> hits;
    auto place = [&] (std::size_t start, const char* sample, float pan) {
        auto& hit = hits[sample];
        if (hit.empty())
            hit = loadRecordedHit (sample, sampleRate);
        for (std::size_t i = 0; i < hit.size() && start + i < length; ++i)
        {
            out.left[start + i] += hit[i] * (1.0f - pan) * 0.5f;
            out.right[start + i] += hit[i] * (1.0f + pan) * 0.5f;
        }
    };

    for (int bar = 0; bar < bars; ++bar)
    {
        const std::size_t barStart = sixteenth * 16 * (std::size_t) bar;
        if (bar == 0)
            place (barStart, "Crash-Med.wav", -0.3f);
        for (const auto& hit : groove)
            place (barStart + sixteenth * (std::size_t) hit.step, hit.sample, hit.pan);
    }
    return out;
}

} // namespace brewlinger::testing
