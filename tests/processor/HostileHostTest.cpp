#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int firstBadBlock = 60;
constexpr int badBlocks = 30;
constexpr float outputLimit = 0.98f;

struct Output
{
    std::vector<float> left, right;
};

// What a host might write through a parameter object, one kind per block.
const std::vector<float> badValues { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 2.5f, -1.5f, 1.0e30f };

// A sound with every wet path open, played over drum hits with a running host transport; before
// each block `beforeBlock` may write to the parameters.
template <typename BeforeBlock>
Output play (int numBlocks, BeforeBlock&& beforeBlock)
{
    BrewlingerAudioProcessor processor;
    ScriptedPlayHead head;
    head.startTransport (120.0, rate);
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, blockSize);
    processor.setCurrentProgram (5);
    for (const auto* id : { "space", "echo", "motion", "mix" })
        processor.setParameterValue (id, 0.7f);

    Output output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        beforeBlock (processor, block);
        fillWithHits (buffer, (juce::int64) block * blockSize, 6000);
        processor.processBlock (buffer, midi);
        head.advance (blockSize);
        output.left.insert (output.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        output.right.insert (output.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }
    processor.setPlayHead (nullptr);
    return output;
}

// Writes `kinds` in turn through every parameter object (or only the float ones) during the bad
// blocks, then puts the values the sound had back.
auto badWrites (std::vector<float> kinds, bool floatsOnly = false)
{
    return [kinds, floatsOnly, good = std::vector<float>()] (BrewlingerAudioProcessor& processor, int block) mutable {
        juce::Array<juce::AudioProcessorParameter*> parameters;
        for (auto* parameter : processor.getParameters())
            if (! floatsOnly || dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
                parameters.add (parameter);
        if (block == firstBadBlock)
            for (auto* parameter : parameters)
                good.push_back (parameter->getValue());
        if (block >= firstBadBlock && block < firstBadBlock + badBlocks)
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (kinds[(size_t) block % kinds.size()]);
        if (block == firstBadBlock + badBlocks)
            for (size_t i = 0; i < good.size(); ++i)
                parameters[(int) i]->setValueNotifyingHost (good[i]);
    };
}

bool finiteAndLimited (const Output& output)
{
    for (const auto* channel : { &output.left, &output.right })
        for (float sample : *channel)
            if (! std::isfinite (sample) || std::abs (sample) > outputLimit)
                return false;
    return true;
}

double rmsOver (const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / (double) (to - from));
}

double differenceRms (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

// NaN written through a float parameter (JUCE stores it as it is) keeps the value the engine
// played: the run sounds exactly as the same run without the bad writes. (A choice parameter
// rounds NaN to one of its choices itself, so only the float ones can hold it.)
TEST (NonFiniteParameters, NaNThroughEveryFloatParameterLeavesTheSoundExactlyAsItWas)
{
    constexpr int numBlocks = 200;
    const auto clean = play (numBlocks, [] (BrewlingerAudioProcessor&, int) {});
    const auto poisoned = play (numBlocks, badWrites ({ std::numeric_limits<float>::quiet_NaN() }, true));

    EXPECT_TRUE (finiteAndLimited (poisoned));
    EXPECT_EQ (poisoned.left, clean.left);
    EXPECT_EQ (poisoned.right, clean.right);
}

// Infinities and values out of range land on the ends of the ranges (JUCE limits them in the
// parameter), NaN keeps the last good value: the output stays finite throughout, and once the
// host writes the sound's own values again it comes back to the clean run's sound.
TEST (NonFiniteParameters, AnyBadValueThroughEveryParameterKeepsTheOutputFiniteAndRecovers)
{
    constexpr int numBlocks = 1200; // 12.8 s: the bad writes end at 1.6 s
    const auto clean = play (numBlocks, [] (BrewlingerAudioProcessor&, int) {});
    const auto poisoned = play (numBlocks, badWrites (badValues));

    EXPECT_TRUE (finiteAndLimited (poisoned));
    const auto badFrom = (size_t) firstBadBlock * blockSize;
    EXPECT_GT (differenceRms (clean.left, poisoned.left, badFrom, badFrom + (size_t) badBlocks * blockSize), 0.01)
        << "the bad writes did not reach the sound";

    // The last two seconds: the same level, and what differs is far below the sound itself.
    const auto to = clean.left.size();
    const auto from = to - (size_t) (2.0 * rate);
    for (const auto& [a, b] : { std::pair (&clean.left, &poisoned.left), std::pair (&clean.right, &poisoned.right) })
    {
        const auto level = rmsOver (*a, from, to);
        ASSERT_GT (level, 0.01);
        RecordProperty ("levelDifferenceDb", juce::String (juce::Decibels::gainToDecibels (rmsOver (*b, from, to) / level), 3).toStdString());
        RecordProperty ("residualShare", juce::String (differenceRms (*a, *b, from, to) / level, 4).toStdString());
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOver (*b, from, to) / level), 0.0, 0.1);
        EXPECT_LT (differenceRms (*a, *b, from, to) / level, 0.01) << "still another sound";
    }
}

// A host may ask for any rate. The rates audio equipment uses are played; outside them the
// plug-in allocates nothing, stays silent and comes back when prepared at a usable rate.
TEST (HostSampleRates, RatesOutsideEightToSevenHundredSixtyEightKilohertzGiveSilence)
{
    struct Case
    {
        double rate;
        bool plays;
    };
    const Case cases[] = { { 8000.0, true }, { 768000.0, true }, { 7999.0, false }, { 768001.0, false }, { 1.0e7, false },
                           { 1.0e9, false }, { 2147483647.0, false }, { 1.0e300, false }, { 0.0, false }, { -48000.0, false },
                           { std::numeric_limits<double>::quiet_NaN(), false }, { std::numeric_limits<double>::infinity(), false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        BrewlingerAudioProcessor processor;
        processor.prepareToPlay (48000.0, blockSize);
        const int capacityBefore = processor.getLoopRecorder().getCapacity();
        processor.prepareToPlay (c.rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            fillWithHits (buffer, (juce::int64) block * blockSize, 3000);
            processor.processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
        }
        EXPECT_EQ (peak > 0.0f, c.plays);
        if (c.plays)
            EXPECT_EQ (processor.getLoopRecorder().getCapacity(), (int) std::lround (c.rate * 10.0));
        else
            EXPECT_EQ (processor.getLoopRecorder().getCapacity(), capacityBefore);

        processor.prepareToPlay (44100.0, blockSize);
        fillWithHits (buffer, 0, 3000);
        processor.processBlock (buffer, midi);
        EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.0f) << "plays again at 44.1 kHz";
    }
}
