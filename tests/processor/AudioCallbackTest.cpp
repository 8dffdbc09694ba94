/*
 * Plays blocks through a BrewlingerAudioProcessor as a host would and checks what comes back:
 * samples, tempo, step and the state of its level matcher. A test that plays audio calls
 * prepareToPlay first, sets any play head before that, and then runs processBlock repeatedly, so
 * later expectations depend on how many samples have already gone through. The last two tests feed
 * OutputLevelMatcher directly with energy sums, which lets its gain arithmetic be compared with
 * exact figures. Processors and matchers are built inside the tests, so no state passes from one
 * test to another.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
// Expected steps and window lengths below are worked out from this rate and the block size. At 120
// BPM an even sixteenth lasts 48000 * 60 / 120 / 4 = 6000 samples, so changing either constant
// means recounting the blocks.
constexpr double testRate = 48000.0;
constexpr int blockSize = 512;

// Reads channels 0 and 1 without a check, so the buffer must have at least two channels.
float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}
} // namespace

// These questions are put to a processor that was never prepared, so the answers must not depend
// on prepareToPlay having run.
TEST (AudioCallback, AnswersTheHostWithFixedValues)
{
    BrewlingerAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Brewlinger");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 40);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    // Stereo in and out is the one accepted pair here. The mixed pairs change one side at a time,
    // so a check that looked at only the input or only the output would fail.
    const Case layouts[] = {
        { stereo, stereo, true },
        { juce::AudioChannelSet::mono(), stereo, false },
        { stereo, juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (AudioCallback, MonoBufferPassesUntouched)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (testRate, blockSize);
    juce::AudioBuffer<float> mono (1, blockSize);
    for (int i = 0; i < blockSize; ++i)
        mono.setSample (0, i, std::sin ((float) i * 0.1f));
    juce::AudioBuffer<float> original (mono);
    juce::MidiBuffer midi;

    // The same buffer goes round 30 times, so even a tiny change would build up. The 15360 samples
    // also span more than two sixteenths at 120 BPM, so staying on step 0 shows that the clock did
    // not run.
    for (int block = 0; block < 30; ++block)
        processor.processBlock (mono, midi);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (mono.getSample (0, i), original.getSample (0, i));
    EXPECT_EQ (processor.getCurrentStep(), 0);
}

TEST (AudioCallback, WithoutPlayHeadRunsAt120AndAdvances)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (testRate, blockSize);
    playBlocks (processor, nullptr, 14, blockSize); // 7168 samples: past the first (long) step

    EXPECT_FLOAT_EQ (processor.getTempo(), 120.0f);
    // An even second step would end at 12000 samples, so 7168 lands within step 1 with room to
    // spare on both sides.
    EXPECT_EQ (processor.getCurrentStep(), 1);
}

TEST (AudioCallback, PlayHeadWithoutTempoOrPlayingStandsStill)
{
    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    // Carries a time but no tempo, and its playing flag keeps the default of false. The tempo then
    // falls back to 120 while the clock stays put.
    juce::AudioPlayHead::PositionInfo standalonePosition;
    standalonePosition.setTimeInSamples (0);
    standalonePosition.setTimeInSeconds (0.0);
    playHead.position = standalonePosition;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (testRate, blockSize);

    // 40 blocks are 20480 samples, over three sixteenths at 120 BPM, so a running clock would have
    // left step 0.
    playBlocks (processor, &playHead, 40, blockSize);

    EXPECT_FLOAT_EQ (processor.getTempo(), 120.0f);
    EXPECT_EQ (processor.getCurrentStep(), 0);
    EXPECT_FALSE (processor.getEngine().getParameters().playing);
}

TEST (AudioCallback, FollowsHostTempoAndPositionAndResetsWhenTransportStops)
{
    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    playHead.startTransport (90.0, testRate);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (testRate, blockSize);

    // 90 BPM at 48 kHz: a sixteenth lasts 8000 samples; 40 blocks end inside step 3.
    playBlocks (processor, &playHead, 40, blockSize);
    EXPECT_FLOAT_EQ (processor.getTempo(), 90.0f);
    // Steps count from zero: 20480 / 8000 = 2.56 gives index 2. With even steps at the fallback
    // tempo of 120 it would be 3, so this also shows that the host's tempo drives the clock.
    EXPECT_EQ (processor.getCurrentStep(), 2);

    // The play head keeps its tempo and position and only stops playing; a single block must be
    // enough to bring the step back to 0.
    playHead.position->setIsPlaying (false);
    playBlocks (processor, &playHead, 1, blockSize);
    EXPECT_EQ (processor.getCurrentStep(), 0);
    EXPECT_EQ (processor.getPreviewIndex(), -1);
}

TEST (AudioCallback, OutputNeverExceedsTheLimit)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (testRate, blockSize);
    processor.setParameterValue ("output", 6.0f);
    processor.setParameterValue ("mix", 1.0f);
    processor.setCurrentProgram (22);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 200; ++block)
    {
        // The start position counts from the beginning of the run, so the hits keep their spacing
        // across block borders instead of restarting in each block.
        fillWithHits (buffer, (juce::int64) block * blockSize, 3000, 4.0f);
        processor.processBlock (buffer, midi);
        peak = juce::jmax (peak, peakOf (buffer));
    }
    EXPECT_LE (peak, 0.98f);
    // The lower bound keeps the test from passing on silence or on a heavily attenuated signal.
    EXPECT_GT (peak, 0.5f);
}

TEST (AudioCallback, RecipeLoadOpensTheFastMatchingWindowForOneAndAHalfSeconds)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (testRate, blockSize);
    // Hits close enough that no stretch of the input is silent: the window counts heard input.
    constexpr int hitPeriod = 1000;
    playBlocks (processor, nullptr, 2, blockSize, hitPeriod);
    EXPECT_EQ (processor.getOutputLevelMatcher().getFastMatchSamples(), 0);

    // The request takes effect in the next block, and that block already counts against the
    // window: 1.5 s * 48000 = 72000, less 512 leaves 71488.
    processor.requestFastLevelMatch();
    playBlocks (processor, nullptr, 1, blockSize, hitPeriod);
    EXPECT_EQ (processor.getOutputLevelMatcher().getFastMatchSamples(), 72000 - blockSize);

    // Integer division gives 140 blocks, or 71680 samples, slightly more than the 71488 left. The
    // counter must therefore stop at 0 and not go below it.
    playBlocks (processor, nullptr, 72000 / blockSize, blockSize, hitPeriod);
    EXPECT_EQ (processor.getOutputLevelMatcher().getFastMatchSamples(), 0);
}

// Hosts load a program or a saved state before or after activating the plug-in; the same sound
// must come out either way, level matching included.
TEST (AudioCallback, ASoundLoadedBeforeOrAfterPreparingPlaysTheSame)
{
    // The state is saved from a processor that was never prepared, so saving must not need
    // prepareToPlay either.
    BrewlingerAudioProcessor source;
    source.setCurrentProgram (22);
    juce::MemoryBlock savedState;
    source.getStateInformation (savedState);

    const std::vector<std::pair<const char*, std::function<void (BrewlingerAudioProcessor&)>>> loads {
        { "recipe", [] (BrewlingerAudioProcessor& p) { p.setCurrentProgram (22); } },
        { "state", [&] (BrewlingerAudioProcessor& p) { p.setStateInformation (savedState.getData(), (int) savedState.getSize()); } },
    };
    for (const auto& [name, loadInto] : loads)
    {
        SCOPED_TRACE (name);
        const auto& load = loadInto; // a lambda may not capture a structured binding before C++20
        // Builds a new processor for each order of loading, so the two runs share nothing but the
        // input and the way the sound is loaded.
        const auto play = [&] (bool loadFirst) {
            BrewlingerAudioProcessor processor;
            if (loadFirst)
                load (processor);
            processor.prepareToPlay (testRate, blockSize);
            if (! loadFirst)
                load (processor);

            juce::AudioBuffer<float> all (2, 200 * blockSize), block (2, blockSize);
            juce::MidiBuffer midi;
            for (int b = 0; b < 200; ++b)
            {
                fillWithHits (block, (juce::int64) b * blockSize, 6000);
                processor.processBlock (block, midi);
                for (int channel = 0; channel < 2; ++channel)
                    all.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
            }
            return all;
        };

        // Compared exactly, without a tolerance: any smoothing or level matching that started from
        // a different value would show up in the samples.
        const auto before = play (true), after = play (false);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < before.getNumSamples(); ++i)
                ASSERT_EQ (before.getSample (channel, i), after.getSample (channel, i)) << "channel " << channel << ", sample " << i;
    }
}

TEST (AudioCallback, PatternChangeResetsTheEngineAtTheNextBlock)
{
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (testRate, blockSize);
    playBlocks (processor, nullptr, 14, blockSize);
    // The reset proves something only if the engine has left step 0, so the test stops here if it
    // has not.
    ASSERT_EQ (processor.getEngine().getStep(), 1);

    processor.requestEngineReset();
    // One sample is far too short to cross a step, so step 0 afterwards can come only from the
    // reset, and a reset put off by one more block would still show step 1.
    juce::AudioBuffer<float> buffer (2, 1);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getEngine().getStep(), 0);
}

TEST (AudioCallback, NonFiniteInputIsHeardAsSilence)
{
    // Bursts of NaN and infinity from a misbehaving plug-in upstream must sound exactly like
    // silence in their place: finite, never latched at full scale, and the capture clean.
    constexpr int blocks = 200;
    // The first two bursts overlap by design of the numbers: 3000 and 3001 together cover 41
    // samples, and the second rewrites the first with its pattern shifted by one. With 512-sample
    // blocks all five fit inside their block, so none is cut short.
    const juce::int64 bursts[] = { 3000, 3001, 40000, 52311, 70000 };
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

    // Both runs overwrite the same samples, one with zeros and one with the bad values, so the
    // hits around them are identical and any difference comes from the bad values alone.
    auto run = [&] (bool poisoned) {
        BrewlingerAudioProcessor processor;
        ScriptedPlayHead playHead;
        playHead.startTransport (120.0, testRate);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (testRate, blockSize);
        processor.setCurrentProgram (10);
        processor.armReseqRecipe (0);

        std::vector<float> output;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < blocks; ++block)
        {
            const juce::int64 start = (juce::int64) block * blockSize;
            fillWithHits (buffer, start, 6000);
            // The index (k + channel) % 3 gives the two channels different values in the same
            // frame: NaN left and +infinity right at k = 0, then +infinity and -infinity, then
            // -infinity and NaN.
            for (auto at : bursts)
                if (at >= start && at < start + blockSize)
                    for (int k = 0; k < 40 && at - start + k < blockSize; ++k)
                        for (int channel = 0; channel < 2; ++channel)
                            buffer.setSample (channel, (int) (at - start) + k,
                                              poisoned ? poison[(size_t) (k + channel) % 3] : 0.0f);
            processor.processBlock (buffer, midi);
            // Advanced after the block, so the processor sees the position at which the block
            // starts.
            playHead.advance (blockSize);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            output.insert (output.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        }
        // The captured left channel is appended to the output, so the same comparison covers what
        // was recorded. The run is 102400 samples, longer than a 4/4 bar of 96000 at 120 BPM.
        const auto& captured = processor.getCaptureBuffer();
        output.insert (output.end(), captured.getReadPointer (0), captured.getReadPointer (0) + processor.getCapturedLength());
        return output;
    };

    const auto silent = run (false);
    const auto poisoned = run (true);
    ASSERT_EQ (poisoned.size(), silent.size());
    // The played output alone is 200 * 512 * 2 = 204800 values; more than that means the capture
    // is not empty and really gets compared.
    ASSERT_GT (poisoned.size(), (size_t) blocks * blockSize * 2);
    // NaN never equals itself, so a NaN that reached the output fails here even if both runs
    // produced it.
    for (size_t i = 0; i < poisoned.size(); ++i)
        ASSERT_EQ (poisoned[i], silent[i]) << "sample " << i;
}

TEST (OutputLevelMatcher, FollowsTheLoudnessRatioWithinItsLimits)
{
    // The sums are energies, squared samples added up, so the loudness ratio is the square root of
    // sumIn / sumOut.
    struct Case
    {
        double sumIn, sumOut;
        float expectedTarget;
    };
    const float maxGain = std::pow (10.0f, 0.225f);
    // For the second case the energy ratio is 4, the RMS ratio 2, and 2^0.72 is about 1.647, just
    // under the limit of 1.679. The third has an RMS ratio of 100, whose power would be about
    // 27.5, so the limit decides.
    const Case cases[] = {
        { 0.01, 0.01, 1.0f },                                      // equal loudness
        { 0.04, 0.01, std::pow (2.0f, 0.72f) },                    // input twice as loud (RMS)
        { 1.0, 0.0001, maxGain },                                  // limited to about +4.5 dB
        { 0.0001, 1.0, 1.0f / maxGain },                           // and -4.5 dB
    };
    for (const auto& c : cases)
    {
        OutputLevelMatcher matcher;
        // With a count of one the sums are also the means. The target is reached in a single call;
        // only the gain returned by advance approaches it gradually.
        matcher.advance (c.sumIn, c.sumOut, 1, 48000.0);
        EXPECT_NEAR (matcher.getTargetGain(), c.expectedTarget, 1.0e-5f);
    }
}

TEST (OutputLevelMatcher, SilenceKeepsTheTargetAndTimeConstantsFollowTheWindow)
{
    OutputLevelMatcher matcher;
    matcher.advance (512 * 0.04, 512 * 0.01, 512, 48000.0);
    const float target = matcher.getTargetGain();
    // Taken as a ratio, silent input would pull the target down to the lower limit, so a pause in
    // the music would turn the output down.
    matcher.advance (0.0, 512 * 0.01, 512, 48000.0); // silent input
    EXPECT_FLOAT_EQ (matcher.getTargetGain(), target);

    // Slow: one block closes (1 - exp(-n / (0.85 sr))) of the gap; fast uses 0.12 s.
    OutputLevelMatcher slow, fast;
    fast.openFastWindow (72000);
    const float slowGain = slow.advance (512 * 0.04, 512 * 0.01, 512, 48000.0);
    const float fastGain = fast.advance (512 * 0.04, 512 * 0.01, 512, 48000.0);
    // Both matchers start at gain 1 and get the same sums, so one gap serves both. It is about
    // 0.647: the slow one closes 1.25 % of it, reaching about 1.008, and the fast one 8.5 %,
    // reaching about 1.055.
    const float gap = slow.getTargetGain() - 1.0f;
    EXPECT_NEAR (slowGain - 1.0f, gap * (1.0f - std::exp (-512.0f / (0.85f * 48000.0f))), 1.0e-6f);
    EXPECT_NEAR (fastGain - 1.0f, gap * (1.0f - std::exp (-512.0f / (0.12f * 48000.0f))), 1.0e-6f);
    EXPECT_EQ (fast.getFastMatchSamples(), 72000 - 512);

    // A zero-length block counts as one sample.
    OutputLevelMatcher empty;
    empty.openFastWindow (10);
    empty.advance (0.01, 0.01, 0, 48000.0);
    EXPECT_EQ (empty.getFastMatchSamples(), 9);

    // Silence in does not use the window up: it waits for the music to start.
    OutputLevelMatcher waiting;
    waiting.openFastWindow (72000);
    // 300 blocks are 153600 samples, more than twice the window, so counting silence would have
    // emptied it.
    for (int block = 0; block < 300; ++block)
        waiting.advance (0.0, 0.0, 512, 48000.0);
    EXPECT_EQ (waiting.getFastMatchSamples(), 72000);
    waiting.advance (512 * 0.04, 512 * 0.01, 512, 48000.0);
    EXPECT_EQ (waiting.getFastMatchSamples(), 72000 - 512);
}
