#pragma once

#include "Engine/EngineParameters.h"
#include "PatternMemory.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace brewlinger
{

// The ReCycle render over plain buffers and target files: the captured bar copied or rebuilt in
// a new order and levelled, then played through the effects from step 1 into a WAV file. None of
// it touches shared state, so any thread may call it on buffers it owns.

// Shorter bars cannot be rebuilt or rendered.
constexpr int minimumRenderLength = 16;

// Copies the first numSamples of the captured bar into `bar` (rebuilt as the request asks),
// then levels it. `bar` must hold numSamples. A rebuild advances the request's seed by what it
// drew, so rebuilding the same bar again gives a new order.
void prepareRecycledBar (const juce::AudioBuffer<float>& captured, int numSamples, double sampleRate,
                         ReseqRequest& request, juce::AudioBuffer<float>& bar);

// The prepared bar as the effects play it from step 1, levelled: what every WAV holds. `out` is
// sized to numSamples; returns false for an empty bar.
bool renderEffectedBar (const juce::AudioBuffer<float>& bar, int numSamples, const EngineParameters& sound,
                        double sampleRate, juce::AudioBuffer<float>& out);

// Renders the bar and writes it as a two-channel 24-bit WAV beside `file`, moved into place only
// when complete: a failed write never leaves a half-written file nor damages one already there.
bool writeRecycledWav (const juce::File& file, const juce::AudioBuffer<float>& bar, int numSamples,
                       const EngineParameters& sound, double sampleRate);

// A new, unused file in the temporary folder for the next preview.
juce::File createPreviewFile();

} // namespace brewlinger
