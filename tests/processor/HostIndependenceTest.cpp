// One sound in every host: the same stream comes out the same whatever blocks the host splits it
// into, whether the host reports a song position or not, exactly or rounded to its ticks; and
// the step clock follows a host that jumps (loop, locate, new tempo) at once.

#include "ProcessorTestSupport.h"

#include "Brewing/FactoryRecipes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr double hostTempo = 120.0;
constexpr int streamLength = 3 * 48000;

// A rolling host transport that keeps its own exact song position and reports it, optionally
// rounded to a grid of ticks (Ardour rounds to 1/1920 beat).
class RollingHost : public juce::AudioPlayHead
{
public:
    explicit RollingHost (double ticksPerBeat = 0.0) : ticks (ticksPerBeat) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setTimeInSamples (samples);
        info.setPpqPosition (ticks > 0.0 ? std::round (ppq * ticks) / ticks : ppq);
        return info;
    }

    void advance (int numSamples)
    {
        if (! playing)
            return;
        samples += numSamples;
        ppq += (double) numSamples / rate * bpm / 60.0;
    }

    void locate (double newPpq) { ppq = newPpq; }

    double bpm = hostTempo;
    double ppq = 0.0;
    bool playing = true;

private:
    double ticks;
    juce::int64 samples = 0;
};

int recipeIndex (const char* name)
{
    for (int i = 0; i < numFactoryRecipes; ++i)
        if (juce::String (factoryRecipes()[(size_t) i].name) == name)
            return i;
    return -1;
}

// Drum-like input for the whole stream, so every split hears the same samples.
const juce::AudioBuffer<float>& streamInput()
{
    static const auto input = [] {
        juce::AudioBuffer<float> buffer (2, streamLength);
        fillWithHits (buffer, 0, 5000);
        return buffer;
    }();
    return input;
}

struct Sound
{
    const char* name;
    float swing; // < 0: the recipe's own
};

// The block sizes a host plays the stream in, one after the other.
using Split = std::vector<int>;

Split evenSplit (int blockSize) { return Split (1, blockSize); }

Split seededRandomSplit()
{
    std::mt19937 generator (2112);
    std::uniform_int_distribution<int> size (1, 3000);
    Split split;
    for (int total = 0; total < streamLength;)
        total += split.emplace_back (size (generator));
    return split;
}

// Plays the stream through a processor with "Final Pour" at the sound's swing; blocks cycle
// through the split. The host is optional: without one the processor runs free. A host may first
// run idle samples of silence in 1024-sample cycles with its transport stopped, as Ardour does
// for a varying while before an export rolls.
std::vector<float> play (const Sound& sound, const Split& split, juce::AudioPlayHead* host, RollingHost* rolling,
                         int idleSamples = 0)
{
    BrewlingerAudioProcessor processor;
    processor.setPlayHead (host);
    processor.prepareToPlay (rate, 512);
    processor.setCurrentProgram (recipeIndex ("Final Pour"));
    if (sound.swing >= 0.0f)
        processor.setParameterValue ("swing", sound.swing);

    std::vector<float> output;
    output.reserve ((size_t) streamLength * 2);
    juce::AudioBuffer<float> block (2, 8192);
    juce::MidiBuffer midi;
    if (rolling != nullptr)
        rolling->playing = idleSamples == 0;
    for (int idle = 0; idle < idleSamples;)
    {
        const int n = std::min (1024, idleSamples - idle);
        block.setSize (2, n, false, false, true);
        block.clear();
        processor.processBlock (block, midi);
        idle += n;
    }
    if (rolling != nullptr)
        rolling->playing = true;

    for (int start = 0, k = 0; start < streamLength; ++k)
    {
        const int n = std::min (split[(size_t) k % split.size()], streamLength - start);
        block.setSize (2, n, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, streamInput(), channel, start, n);
        processor.processBlock (block, midi);
        if (rolling != nullptr)
            rolling->advance (n);
        for (int i = 0; i < n; ++i)
        {
            output.push_back (block.getSample (0, i));
            output.push_back (block.getSample (1, i));
        }
        start += n;
    }
    return output;
}

std::vector<float> playWithHost (const Sound& sound, const Split& split, double ticksPerBeat = 0.0)
{
    RollingHost host (ticksPerBeat);
    return play (sound, split, &host, &host);
}

void expectSameBits (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ (actual[i], expected[i]) << "frame " << i / 2 << ", channel " << i % 2;
}

const Sound sounds[] = { { "recipe's swing", -1.0f }, { "swing 1", 1.0f } };
} // namespace

// Constant parameters, a rolling transport: every split gives the same bits, and they are the
// bits of the processor running free without a host (its clock is the free-running one).
TEST (HostIndependence, EveryBlockSizeAndARandomSplitGiveTheSameBits)
{
    const std::vector<std::pair<const char*, Split>> splits {
        { "1", evenSplit (1) },       { "7", evenSplit (7) },       { "64", evenSplit (64) },
        { "512", evenSplit (512) },   { "4096", evenSplit (4096) }, { "8192", evenSplit (8192) },
        { "random", seededRandomSplit() },
    };
    for (const auto& sound : sounds)
    {
        SCOPED_TRACE (sound.name);
        const auto free = play (sound, evenSplit (512), nullptr, nullptr);
        for (const auto& [name, split] : splits)
        {
            SCOPED_TRACE (std::string ("blocks of ") + name);
            expectSameBits (playWithHost (sound, split), free);
        }
    }
}

// Ardour reports its song position rounded to 1/1920 beat and plays 1024-sample cycles: the clock
// keeps its own count instead of jumping to each rounded position.
TEST (HostIndependence, AHostRoundingItsPositionsToTicksDoesNotMoveTheClock)
{
    for (const auto& sound : sounds)
    {
        SCOPED_TRACE (sound.name);
        expectSameBits (playWithHost (sound, evenSplit (1024), 1920.0), play (sound, evenSplit (1024), nullptr, nullptr));
    }
}

// Where a block starts at a position the clock's count does not reach, the clock is set there at
// once, through the swung steps: exactly where a fresh engine set there and run over the block is.
TEST (HostIndependence, ALoopALocateAndANewTempoSetTheClockAtOnce)
{
    struct Jump
    {
        const char* name;
        int atBlock;
        bool relative; // ppq is a move from where the host is, else where it goes
        double ppq;
        double bpm;
    };
    const Jump jumps[] = {
        { "loop back to the start", 20, false, 0.0, hostTempo },
        { "locate into a short step", 35, false, 13.3, hostTempo },
        { "locate by a fifth of a step", 50, true, 0.05, hostTempo },
        { "new tempo", 65, true, 0.0, 100.0 },
    };
    constexpr int blockSize = 1024;

    RollingHost host (1920.0);
    BrewlingerAudioProcessor processor;
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    processor.setCurrentProgram (recipeIndex ("Final Pour"));
    processor.setParameterValue ("swing", 1.0f);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < 80; ++b)
    {
        const Jump* jump = nullptr;
        for (const auto& j : jumps)
            if (j.atBlock == b)
                jump = &j;
        if (jump != nullptr)
        {
            host.locate (jump->relative ? host.ppq + jump->ppq : jump->ppq);
            host.bpm = jump->bpm;
        }

        const auto reported = *host.getPosition()->getPpqPosition();
        fillWithHits (block, (juce::int64) b * blockSize, 5000);
        processor.processBlock (block, midi);
        host.advance (blockSize);

        if (jump == nullptr)
            continue;
        SCOPED_TRACE (jump->name);
        EffectEngine fresh;
        fresh.prepare (rate);
        fresh.setParameters (processor.getEngine().getParameters());
        fresh.syncToPpq (reported);
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        fresh.process (silence.getWritePointer (0), silence.getWritePointer (1), blockSize);
        EXPECT_EQ (processor.getEngine().getStep(), fresh.getStep());
        EXPECT_EQ (processor.getEngine().getPhase(), fresh.getPhase());
    }
}

// Before an export rolls, Ardour runs the plug-in for a varying number of cycles with its
// transport stopped: whatever the host ran before it starts playing leaves nothing in the sound,
// so the same song exports to the same samples every time.
TEST (HostIndependence, WhatAHostRanBeforeItsTransportStartedLeavesNothingInTheSound)
{
    for (const auto& sound : sounds)
    {
        SCOPED_TRACE (sound.name);
        RollingHost straightAway (1920.0);
        const auto expected = play (sound, evenSplit (1024), &straightAway, &straightAway);
        for (const int idle : { 4 * 1024, 6 * 1024 + 100, 75 * 1024 })
        {
            SCOPED_TRACE ("idle for " + std::to_string (idle) + " samples");
            RollingHost host (1920.0);
            expectSameBits (play (sound, evenSplit (1024), &host, &host, idle), expected);
        }
    }
}

namespace
{
// An offline run of a recipe that rebuilds: the first bar is captured, rebuilt in place when its
// capture ends, and plays from the third bar on. The host reports its transport as it likes.
std::vector<float> rebuildOffline (double bpm, juce::AudioPlayHead& host, ScriptedPlayHead* advancing, int blockSize)
{
    const int length = (int) (3 * 4 * 60 / bpm * rate) + 20000; // three bars and a little of the fourth
    juce::AudioBuffer<float> input (2, length);
    fillWithHits (input, 0, 7000);

    BrewlingerAudioProcessor processor;
    processor.setNonRealtime (true);
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    processor.setCurrentProgram (firstReseqRecipe);

    std::vector<float> output;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        block.setSize (2, n, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, input, channel, start, n);
        processor.processBlock (block, midi);
        if (advancing != nullptr)
            advancing->advance (n);
        for (int i = 0; i < n; ++i)
            output.insert (output.end(), { block.getSample (0, i), block.getSample (1, i) });
    }
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Previewing);
    return output;
}
} // namespace

// Ardour tells an LV2 that it plays and at which tempo, never where in the song: the clock runs
// free from the start, and the bar it rebuilds plays from the very sample its capture started on,
// as with a host that reports every position. The export then equals the renderer's, bit for bit.
// The step clock's running sum reaches a bar a sample early or late depending on the tempo.
TEST (HostIndependence, ARebuiltBarStartsOnTheSameSampleWithOrWithoutASongPosition)
{
    for (const double bpm : { 96.0, 120.0, 133.0 })
    {
        ScriptedPlayHead everyPosition;
        everyPosition.startTransport (bpm, rate);
        const auto withPositions = rebuildOffline (bpm, everyPosition, &everyPosition, 1024);

        ScriptedPlayHead tempoOnly;
        juce::AudioPlayHead::PositionInfo rolling;
        rolling.setBpm (bpm);
        rolling.setIsPlaying (true);
        tempoOnly.position = rolling;
        for (const int blockSize : { 1024, 333 })
        {
            SCOPED_TRACE (std::to_string (bpm) + " BPM, blocks of " + std::to_string (blockSize));
            expectSameBits (rebuildOffline (bpm, tempoOnly, nullptr, blockSize), withPositions);
        }
    }
}
