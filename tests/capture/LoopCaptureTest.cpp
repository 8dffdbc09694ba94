#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int barAt120 = 96000;

// A processor running free at 120 BPM (no play head) with straight steps, so bar starts are
// easy to predict.
struct FreeRunningProcessor
{
    FreeRunningProcessor()
    {
        processor.setParameterValue ("swing", 0.0f);
        processor.prepareToPlay (rate, 512);
    }

    BrewlingerAudioProcessor processor;
};

void expectCapturedFrom (const BrewlingerAudioProcessor& processor, juce::int64 firstSample)
{
    const auto& captured = processor.getCaptureBuffer();
    const int length = processor.getCapturedLength();
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < length; ++k)
            ASSERT_EQ (captured.getSample (channel, k), tracerSample (firstSample + k, channel))
                << "channel " << channel << " index " << k;
}
} // namespace

TEST (LoopCapture, TargetIsOneBarAtTheLastTempoWithinTheEngineLimits)
{
    struct Case
    {
        double bpm, sampleRate;
        int expected;
    };
    const Case cases[] = {
        { 120.0, 44100.0, 88200 },
        { 31.0, 48000.0, 371613 },  // 371612.9 rounded
        { 10.0, 48000.0, 384000 },  // below the lowest tempo: as 30
        { 500.0, 48000.0, 38400 },  // above the highest: as 300
    };
    for (const auto& c : cases)
    {
        BrewlingerAudioProcessor processor;
        ScriptedPlayHead playHead;
        playHead.startTransport (c.bpm, c.sampleRate);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (c.sampleRate, 512);
        feedTracer (processor, &playHead, 0, 512);

        processor.armCapture();
        EXPECT_EQ (processor.getCaptureTarget(), c.expected) << c.bpm << " BPM at " << c.sampleRate;
        EXPECT_EQ (processor.getCaptureState(), CaptureState::WaitingForStep1);
        EXPECT_EQ (processor.getCapturedLength(), 0);
    }
}

TEST (LoopCapture, ArmedMidStepWaitsForTheNextBarAndStopsOnItsLastSample)
{
    FreeRunningProcessor fixture;
    auto& processor = fixture.processor;
    auto position = feedTracer (processor, nullptr, 0, 1024);
    processor.armCapture();
    ASSERT_EQ (processor.getCaptureTarget(), barAt120);

    // armCapture resets the engine at the next block, which then counts its bar from there.
    const auto barStart = 1024 + nextBarStart (1, rate);
    position = feedTracer (processor, nullptr, position, barStart - position);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::WaitingForStep1);

    position = feedTracer (processor, nullptr, position, barAt120 - 1);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Capturing);
    EXPECT_EQ (processor.getCapturedLength(), barAt120 - 1);

    feedTracer (processor, nullptr, position, 1);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Captured);
    EXPECT_EQ (processor.getCapturedLength(), barAt120);
    expectCapturedFrom (processor, barStart);
}

TEST (LoopCapture, ReseqRecipeStartsOnTheNextSampleInsideStepOne)
{
    FreeRunningProcessor fixture;
    auto& processor = fixture.processor;
    auto position = feedTracer (processor, nullptr, 0, 1024);
    ASSERT_EQ (processor.getCurrentStep(), 0);

    processor.armReseqRecipe (0);
    feedTracer (processor, nullptr, position, barAt120);

    EXPECT_EQ (processor.getCaptureState(), CaptureState::Captured);
    expectCapturedFrom (processor, 1024);
}

TEST (LoopCapture, MonoBlocksFreezeTheStateMachine)
{
    FreeRunningProcessor fixture;
    auto& processor = fixture.processor;
    processor.armReseqRecipe (3);

    juce::AudioBuffer<float> mono (1, 512);
    mono.clear();
    juce::MidiBuffer midi;
    for (int block = 0; block < 400; ++block)
        processor.processBlock (mono, midi);

    EXPECT_EQ (processor.getCaptureState(), CaptureState::WaitingForStep1);
    EXPECT_EQ (processor.getCapturedLength(), 0);
}

// A recipe that rebuilds, chosen before the host (re)starts its audio, must not silently vanish:
// the capture starts again from nothing at the new rate.
TEST (LoopCapture, PrepareToPlayRestartsAnArmedCaptureAndResizesTheBars)
{
    FreeRunningProcessor fixture;
    auto& processor = fixture.processor;
    processor.armReseqRecipe (0);
    feedTracer (processor, nullptr, 0, 10000);
    ASSERT_EQ (processor.getCaptureState(), CaptureState::Capturing);

    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::WaitingForStep1);
    EXPECT_EQ (processor.getCapturedLength(), 0);
    for (const auto* bar : { &processor.getCaptureBuffer(), &processor.getSourceBar(), &processor.getPreviousSourceBar() })
    {
        EXPECT_EQ (bar->getNumChannels(), 2);
        EXPECT_EQ (bar->getNumSamples(), 441000);
        EXPECT_EQ (bar->getMagnitude (0, bar->getNumSamples()), 0.0f);
    }
}

TEST (LoopCapture, StoppedTransportNeverStartsACapture)
{
    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setBpm (120.0);
    playHead.position = stopped;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (rate, 512);
    feedTracer (processor, &playHead, 0, 512);

    // The clock stands on step 1 and never turns to it, so the capture waits.
    processor.armCapture();
    feedTracer (processor, &playHead, 512, 3 * barAt120);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::WaitingForStep1);
}

// Before an export Ardour runs the plug-in for a while with its transport standing, in some
// cycles with no position at all (the clock then runs free), and an LV2 hears no song position
// even once it rolls. A capture armed meanwhile takes the first bar the host plays, at its tempo,
// however long the host stands: 80 cycles end inside the bar the free clock would have taken,
// 120 after it (Ardour ran 99 before an export).
TEST (LoopCapture, AHostThatStandsBeforeItPlaysGivesTheCaptureTheFirstBarItPlays)
{
    for (const int standingCycles : { 80, 120 })
    {
        SCOPED_TRACE (standingCycles);
        BrewlingerAudioProcessor processor;
        ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);
        processor.setParameterValue ("swing", 0.0f);
        processor.prepareToPlay (rate, 1024);
        processor.armCapture();

        juce::AudioPlayHead::PositionInfo host;
        host.setBpm (96.0);
        juce::int64 fed = 0;
        for (int cycle = 0; cycle < standingCycles; ++cycle)
        {
            playHead.position = cycle % 3 == 0 ? juce::Optional<juce::AudioPlayHead::PositionInfo>() : host;
            fed = feedTracer (processor, nullptr, fed, 1024, 1024);
        }
        EXPECT_NE (processor.getCaptureState(), CaptureState::Captured) << "a bar was taken before the music started";

        host.setIsPlaying (true);
        playHead.position = host;
        const auto playStart = fed;
        constexpr int barAt96 = 120000;
        feedTracer (processor, nullptr, fed, barAt96 + 1024, 1024);
        EXPECT_EQ (processor.getCaptureState(), CaptureState::Captured);
        EXPECT_EQ (processor.getCapturedLength(), barAt96);
        expectCapturedFrom (processor, playStart);
    }
}
