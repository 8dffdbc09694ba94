#include "Plugin/HostPositionMemory.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;
constexpr double rate = 48000.0;

PositionInfo hostPosition (double bpm, double ppq, bool playing, juce::int64 samples)
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    info.setTimeInSamples (samples);
    return info;
}
} // namespace

TEST (HostPositionMemory, CarriesAPlayingPositionForwardAndHoldsAStoppedOne)
{
    HostPositionMemory memory;
    ScriptedPlayHead host;
    const auto silentBlock = [&] { host.position = juce::nullopt; return memory.positionForBlock (&host, 512, rate); };
    const auto reportedBlock = [&] (const PositionInfo& info) { host.position = info; return memory.positionForBlock (&host, 512, rate); };

    EXPECT_FALSE (silentBlock().hasValue()) << "nothing reported yet: nothing to carry";

    // Playing at 90 from beat 8: later blocks move on by what was played since.
    EXPECT_EQ (*reportedBlock (hostPosition (90.0, 8.0, true, 1000))->getPpqPosition(), 8.0);
    for (const int blocksSince : { 1, 2, 3 })
    {
        const auto carried = silentBlock();
        ASSERT_TRUE (carried.hasValue());
        EXPECT_EQ (*carried->getPpqPosition(), 8.0 + (double) (512 * blocksSince) / rate * 90.0 / 60.0);
        EXPECT_EQ (*carried->getTimeInSamples(), 1000 + 512 * blocksSince);
        EXPECT_EQ (*carried->getBpm(), 90.0);
        EXPECT_TRUE (carried->getIsPlaying());
    }

    // Stopped: the host's last word holds, block after block.
    reportedBlock (hostPosition (90.0, 12.5, false, 9000));
    for (int block = 0; block < 3; ++block)
    {
        const auto held = silentBlock();
        ASSERT_TRUE (held.hasValue());
        EXPECT_EQ (*held->getPpqPosition(), 12.5);
        EXPECT_FALSE (held->getIsPlaying());
    }

    // Without a play head there is no host to remember, and a new one starts from nothing.
    EXPECT_FALSE (memory.positionForBlock (nullptr, 512, rate).hasValue());
    EXPECT_FALSE (silentBlock().hasValue());

    reportedBlock (hostPosition (90.0, 0.0, true, 0));
    memory.reset();
    EXPECT_FALSE (silentBlock().hasValue());
}

namespace
{
// The LV2 way: the host tells the transport once, when it starts, and then says nothing.
class OnceReportingPlayHead : public juce::AudioPlayHead
{
public:
    explicit OnceReportingPlayHead (double bpm) { first = hostPosition (bpm, 0.0, true, 0); }
    juce::Optional<PositionInfo> getPosition() const override { return std::exchange (first, juce::nullopt); }
    mutable juce::Optional<PositionInfo> first;
};

// Four bars at 96 beats per minute through "Final Pour", as the host reports its transport.
juce::AudioBuffer<float> playFourBars (juce::AudioPlayHead& playHead, ScriptedPlayHead* advancing)
{
    constexpr int blockSize = 480, numBlocks = 4 * 4 * 60 * 48000 / 96 / blockSize;
    BrewlingerAudioProcessor processor;
    processor.setCurrentProgram (22);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> all (2, numBlocks * blockSize), block (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        fillWithHits (block, (juce::int64) b * blockSize, 7000);
        processor.processBlock (block, midi);
        if (advancing != nullptr)
            advancing->advance (blockSize);
        for (int channel = 0; channel < 2; ++channel)
            all.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
    }
    return all;
}
} // namespace

// A host that reports its transport only when it changes must sound like one that reports it
// in every block: same tempo, same steps, sample for sample.
TEST (HostPositionMemory, AHostReportingOnlyOnStartSoundsLikeOneReportingEveryBlock)
{
    ScriptedPlayHead everyBlock;
    everyBlock.startTransport (96.0, rate);
    OnceReportingPlayHead once (96.0);

    const auto expected = playFourBars (everyBlock, &everyBlock);
    const auto heard = playFourBars (once, nullptr);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (heard.getSample (channel, i), expected.getSample (channel, i)) << "channel " << channel << ", sample " << i;
}

// Block after block: the clock is set where the host starts, stops, locates or changes tempo, and
// keeps its own count while the host's positions stay within the tolerance of it.
TEST (HostPositionMemory, SetsTheClockOnlyWhereTheHostLeavesItsCount)
{
    constexpr int n = 1000;
    const double fast = n / rate * 120.0 / 60.0, slow = n / rate * 100.0 / 60.0; // beats per block
    const double tick = 1.0 / 1920.0;
    struct Block
    {
        const char* what;
        double ppq, bpm;
        bool rolling, sets;
    };
    const Block blocks[] = {
        { "start", 1.0, 120.0, true, true },
        { "rounded up a tick", 1.0 + fast + tick, 120.0, true, false },
        { "rounded down a tick", 1.0 + 2 * fast - tick, 120.0, true, false },
        { "locate by three ticks", 1.0 + 3 * fast + 3 * tick, 120.0, true, true },
        { "on from there", 1.0 + 4 * fast + 3 * tick, 120.0, true, false },
        { "new tempo", 1.0 + 5 * fast + 3 * tick, 100.0, true, true },
        { "on at it", 1.0 + 5 * fast + 3 * tick + slow, 100.0, true, false },
        { "stopped", 1.0 + 5 * fast + 3 * tick + 2 * slow, 100.0, false, true },
        { "still stopped", 1.0 + 5 * fast + 3 * tick + 2 * slow, 100.0, false, true },
        { "start again", 1.0 + 5 * fast + 3 * tick + 2 * slow, 100.0, true, true },
        { "loop back", 0.5, 100.0, true, true },
        { "count-in before the song", -0.25, 100.0, true, false },
        { "song start", 0.0, 100.0, true, true },
    };

    HostPositionMemory memory;
    for (const auto& block : blocks)
    {
        SCOPED_TRACE (block.what);
        const auto set = memory.songPositionToFollow (hostPosition (block.bpm, block.ppq, block.rolling, 0), block.bpm,
                                                      block.rolling ? n : 0, rate);
        ASSERT_EQ (set.hasValue(), block.sets);
        if (set.hasValue())
            EXPECT_EQ (*set, block.ppq);
    }

    // A clock reset by other means, or a block without a song position, sets it from the next one.
    const double next = 0.0 + slow;
    memory.forgetClock();
    EXPECT_TRUE (memory.songPositionToFollow (hostPosition (100.0, next, true, 0), 100.0, n, rate).hasValue());
    EXPECT_FALSE (memory.songPositionToFollow (juce::nullopt, 100.0, n, rate).hasValue());
    EXPECT_TRUE (memory.songPositionToFollow (hostPosition (100.0, next + 2 * slow, true, 0), 100.0, n, rate).hasValue());
}
