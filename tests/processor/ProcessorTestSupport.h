#pragma once

#include "Engine/EffectEngine.h"
#include "Plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace brewlinger::testing
{

// Sets an environment variable for the life of the guard (or unsets it, given no value), and
// puts back what was there before.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, std::optional<std::string> value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        set (value);
    }
    ~ScopedEnvironmentVariable() { set (previous); }

private:
    void set (const std::optional<std::string>& value) const
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

// The message thread for a test whose processors need their timers. A test run earlier in the
// same program may have started a timer with no message manager alive: JUCE then creates its
// timer thread but can never post the message that starts it, and every later timer stays
// silent. Asking for the pending timers once, with the message manager alive, starts it.
struct TestMessageThread
{
    TestMessageThread() { juce::Timer::callPendingTimersSynchronously(); }

    juce::ScopedJuceInitialiser_GUI initialiser;
};

// A host transport the tests can script: each block reports what `position` holds, and a
// running transport advances its sample and quarter-note position block by block.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void startTransport (double bpm, double sampleRate)
    {
        rate = sampleRate;
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (0);
        info.setPpqPosition (0.0);
        position = info;
    }

    void advance (int numSamples)
    {
        if (! position.hasValue() || ! position->getIsPlaying())
            return;
        const auto samples = position->getTimeInSamples().orFallback (0) + numSamples;
        position->setTimeInSamples (samples);
        if (auto bpm = position->getBpm())
            position->setPpqPosition ((double) samples / rate * *bpm / 60.0);
    }

    juce::Optional<PositionInfo> position;
    double rate = 48000.0;
};

// A decaying noise burst every `period` samples: enough of an onset for the detector.
inline void fillWithHits (juce::AudioBuffer<float>& buffer, juce::int64 startSample, int period, float level = 0.6f)
{
    juce::Random random (static_cast<juce::int64> (startSample) + 17);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto sinceHit = (int) ((startSample + i) % period);
        const float envelope = level * std::exp (-(float) sinceHit / 900.0f);
        const float sample = envelope * (random.nextFloat() * 2.0f - 1.0f);
        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, sample * 0.9f);
    }
}

// Runs `numBlocks` blocks of drum-like input through the processor, advancing the play head.
inline void playBlocks (BrewlingerAudioProcessor& processor, ScriptedPlayHead* playHead, int numBlocks, int blockSize,
                        int hitPeriod = 6000, const std::function<void (int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    for (int block = 0; block < numBlocks; ++block)
    {
        if (beforeBlock)
            beforeBlock (block);
        fillWithHits (buffer, position, hitPeriod);
        processor.processBlock (buffer, midi);
        if (playHead != nullptr)
            playHead->advance (blockSize);
        position += blockSize;
    }
}

} // namespace brewlinger::testing

namespace brewlinger::testing
{

// A signal whose every sample differs, so a captured stretch can be traced to where it came from.
inline float tracerSample (juce::int64 index, int channel)
{
    auto x = (juce::uint32) (index * 2654435761u + (juce::uint32) channel * 40503u + 12345u);
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return ((float) (x & 0xFFFFFF) / (float) 0xFFFFFF - 0.5f) * 0.5f;
}

// Feeds samples [start, start + count) of the tracer signal in blocks of at most blockSize.
inline juce::int64 feedTracer (BrewlingerAudioProcessor& processor, ScriptedPlayHead* playHead, juce::int64 start,
                               juce::int64 count, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 done = 0; done < count;)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, count - done);
        buffer.setSize (2, n, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < n; ++i)
                buffer.setSample (channel, i, tracerSample (start + done + i, channel));
        processor.processBlock (buffer, midi);
        if (playHead != nullptr)
            playHead->advance (n);
        done += n;
    }
    return start + count;
}

} // namespace brewlinger::testing

namespace brewlinger::testing
{

// The first sample at or after `from` on which a freshly reset engine running free with straight
// steps turns to step 1 again (the sample is processed as step 1).
inline juce::int64 nextBarStart (juce::int64 from, double sampleRate, float tempo = 120.0f)
{
    EffectEngine engine;
    engine.prepare (sampleRate);
    EngineParameters parameters;
    parameters.swing = 0.0f;
    parameters.tempo = tempo;
    engine.setParameters (parameters);
    int last = 0;
    for (juce::int64 i = 0;; ++i)
    {
        float l = 0.0f, r = 0.0f;
        engine.processSample (l, r);
        if (i >= from && engine.getReportedStep() == 0 && last != 0)
            return i;
        last = engine.getReportedStep();
    }
}

} // namespace brewlinger::testing
