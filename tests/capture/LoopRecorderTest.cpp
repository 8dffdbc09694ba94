#include "Capture/LoopRecorder.h"

#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace brewlinger;

// The recorder alone, driven the way the audio callback drives it but with the steps scripted,
// so capture and preview can be followed sample by sample without an engine.
namespace
{
constexpr double rate = 8000.0;

// Plays `steps` through the recorder as one block; input sample i is `first + i`, the output
// (the preview when it plays, else the input) is returned.
std::vector<float> playBlock (LoopRecorder& recorder, const std::vector<int>& steps, float first, bool playing = true)
{
    std::vector<float> out;
    const LoopRecorder::BlockScope block (recorder);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const float in = first + (float) i;
        float l = in, r = -in;
        const auto state = recorder.sampleState();
        recorder.replaceWithPreview (state, playing, (int) i, l, r);
        recorder.followStep (state, playing, (int) i, steps[i], in, -in);
        out.push_back (l);
    }
    return out;
}

std::vector<int> stepsOf (std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> steps;
    for (auto [step, count] : runs)
        steps.insert (steps.end(), (size_t) count, step);
    return steps;
}

void previewBar (LoopRecorder& recorder, std::initializer_list<float> samples)
{
    auto& bar = recorder.getSpareSourceBar();
    int i = 0;
    for (float s : samples)
    {
        bar.setSample (0, i, s);
        bar.setSample (1, i++, -s);
    }
    recorder.publishSpareSourceBar ((int) samples.size());
    recorder.startPreviewing (juce::File());
}
} // namespace

TEST (LoopRecorder, CapturesFromTheTurnToStepOneUntilTheTargetIsReached)
{
    LoopRecorder recorder;
    recorder.prepare (rate);
    playBlock (recorder, stepsOf ({ { 0, 2 } }), -2.0f);
    recorder.arm (6);
    EXPECT_EQ (recorder.getState(), CaptureState::WaitingForStep1);

    // Already in step 1 when armed: only the next turn counts.
    playBlock (recorder, stepsOf ({ { 0, 3 }, { 15, 2 }, { 0, 2 } }), 0.0f);
    EXPECT_EQ (recorder.getState(), CaptureState::Capturing);
    EXPECT_EQ (recorder.getCapturedLength(), 2);

    playBlock (recorder, stepsOf ({ { 0, 3 }, { 1, 4 } }), 7.0f);
    EXPECT_EQ (recorder.getState(), CaptureState::Captured);
    ASSERT_EQ (recorder.getCapturedLength(), 6);
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ (recorder.getCaptureBuffer().getSample (0, k), 5.0f + (float) k);
        EXPECT_EQ (recorder.getCaptureBuffer().getSample (1, k), -5.0f - (float) k);
    }
    EXPECT_FALSE (recorder.hasCompleteCapture()); // six samples are too few to rebuild
}

TEST (LoopRecorder, ArmedFromTheNextSampleStartsInsideStepOne)
{
    LoopRecorder recorder;
    recorder.prepare (rate);
    playBlock (recorder, stepsOf ({ { 0, 2 } }), 0.0f);
    recorder.armFromNextSample (3);
    playBlock (recorder, stepsOf ({ { 0, 4 } }), 10.0f);
    EXPECT_EQ (recorder.getState(), CaptureState::Captured);
    EXPECT_EQ (recorder.getCaptureBuffer().getSample (0, 0), 10.0f);
}

TEST (LoopRecorder, PreviewReplacesTheInputFromTheTurnToStepOneAndLoops)
{
    LoopRecorder recorder;
    recorder.prepare (rate);
    previewBar (recorder, { 0.5f, 0.25f, 0.125f });

    const auto out = playBlock (recorder, stepsOf ({ { 15, 2 }, { 0, 5 } }), 100.0f);
    // The sample that turns to step 1 still plays the input; the bar starts with the next one.
    const std::vector<float> expected { 100.0f, 101.0f, 102.0f, 0.5f, 0.25f, 0.125f, 0.5f };
    EXPECT_EQ (out, expected);

    // A stopped transport plays the input and starts again at the next bar.
    recorder.transportStopped();
    EXPECT_EQ (playBlock (recorder, stepsOf ({ { 0, 2 } }), 7.0f, false), (std::vector<float> { 7.0f, 8.0f }));
    EXPECT_EQ (playBlock (recorder, stepsOf ({ { 0, 2 } }), 7.0f), (std::vector<float> { 7.0f, 8.0f }));
}

TEST (LoopRecorder, ExchangeWithThePreviousBarSwapsWhatPlaysAndWhatIsKept)
{
    LoopRecorder recorder;
    recorder.prepare (rate);
    // The playing bar's length is the captured one.
    juce::AudioBuffer<float> captured (2, 2);
    captured.clear();
    ASSERT_TRUE (recorder.loadBar (captured, 2));
    previewBar (recorder, { 0.5f, 0.25f });
    EXPECT_EQ (recorder.keepPlayingBarAsPrevious(), 2);

    previewBar (recorder, { 0.75f, 0.125f });
    EXPECT_EQ (recorder.exchangeWithPreviousBar (true, 2), 2);
    EXPECT_EQ (recorder.getSourceBar().getSample (0, 0), 0.5f);
    EXPECT_EQ (recorder.getPreviousSourceBar().getSample (0, 0), 0.75f);
    EXPECT_EQ (recorder.getPreviousSourceBar().getSample (1, 1), -0.125f);
}

TEST (LoopRecorder, StopWaitsForTheBlockInFlightButNeverHangs)
{
    LoopRecorder recorder;
    recorder.prepare (rate);
    recorder.arm (4);

    std::atomic<bool> inBlock { false }, blockDone { false };
    std::thread audio ([&] {
        const LoopRecorder::BlockScope block (recorder);
        inBlock = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (80));
        blockDone = true;
    });
    while (! inBlock)
        std::this_thread::yield();

    recorder.stop();
    EXPECT_TRUE (blockDone.load()) << "stop returned while a block that saw the old state still ran";
    EXPECT_EQ (recorder.getState(), CaptureState::Idle);
    audio.join();

    // A block that never ends (a stuck host) delays the hand-over by half a second at most.
    std::atomic<bool> release { false };
    inBlock = false;
    std::thread stuck ([&] {
        const LoopRecorder::BlockScope block (recorder);
        inBlock = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    });
    while (! inBlock)
        std::this_thread::yield();

    const auto start = std::chrono::steady_clock::now();
    recorder.arm (4);
    const auto waited = std::chrono::steady_clock::now() - start;
    release = true;
    stuck.join();
    EXPECT_LT (waited, std::chrono::milliseconds (900));
    EXPECT_GE (waited, std::chrono::milliseconds (400));
}

TEST (LoopRecorder, ACaptureRunningOnTheAudioThreadIsNeverTornByTheMessageThread)
{
    // The audio thread captures a ramp over and over while the message thread re-arms and loads
    // bars; every completed capture must be one whole run of the ramp.
    LoopRecorder recorder;
    recorder.prepare (rate);
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        float next = 0.0f;
        const auto steps = stepsOf ({ { 3, 16 }, { 0, 48 } });
        while (running)
        {
            playBlock (recorder, steps, next);
            // Stays where floats count exactly; a capture never spans two blocks here.
            next = next > 1.0e6f ? 0.0f : next + (float) steps.size();
        }
    });

    juce::AudioBuffer<float> bar (2, 64);
    bar.clear();
    int checked = 0;
    for (int round = 0; round < 300; ++round)
    {
        if (round % 3 == 0)
            recorder.loadBar (bar, 32);
        recorder.arm (32);
        for (int wait = 0; wait < 2000 && recorder.getState() != CaptureState::Captured; ++wait)
            std::this_thread::yield();
        if (recorder.getState() != CaptureState::Captured)
            continue;
        const auto& captured = recorder.getCaptureBuffer();
        const float first = captured.getSample (0, 0);
        for (int k = 1; k < 32; ++k)
            ASSERT_EQ (captured.getSample (0, k), first + (float) k) << "round " << round;
        ++checked;
    }
    running = false;
    audio.join();
    EXPECT_GT (checked, 0);
}

TEST (LoopRecorder, FindsTheBarLineWhereTheSongPositionCrossesFourBeats)
{
    struct Case
    {
        double ppq, bpm, sampleRate;
        int numSamples, expected;
    };
    const double beat = 24000.0; // samples per beat at 120 BPM and 48 kHz
    const Case cases[] = {
        { 0.0, 120, 48000, 512, 0 },                   // the block starts on the bar
        { 4.0 - 100.0 / beat, 120, 48000, 512, 100 },  // falls inside
        { 4.0 - 512.0 / beat, 120, 48000, 512, -1 },   // falls on the next block's first sample
        { 4.0 - 100.4 / beat, 120, 48000, 512, 101 },  // between samples: the first one after it
        { 4.0 + 0.3 / beat, 120, 48000, 512, 0 },      // just passed by rounding: still this block's first
        { 4.0 + 1.0 / beat, 120, 48000, 512, -1 },     // passed a sample ago: the next bar
        { 5.5, 120, 48000, 4096, -1 },
        { 7.9, 97, 44100, 4096, (int) std::ceil (0.1 * 60.0 / 97.0 * 44100.0 - 1.0e-6) },
        { 3.0, 120, 48000, 1, -1 },
        { 3.0, 0.0, 48000, 512, -1 },                  // no tempo: no bar line
    };
    for (const auto& c : cases)
        EXPECT_EQ (LoopRecorder::findBarLine (c.ppq, c.bpm, c.sampleRate, c.numSamples), c.expected)
            << "ppq " << c.ppq << " at " << c.bpm << " BPM, block " << c.numSamples;
}

TEST (LoopRecorder, WithASongPositionCaptureAndPreviewStartOnTheBarLine)
{
    LoopRecorder recorder;
    recorder.prepare (rate);
    recorder.arm (4);

    // The step clock turns early (swing); the bar line decides.
    auto playBarBlock = [&recorder] (int barLine, const std::vector<int>& steps, float first) {
        const LoopRecorder::BlockScope block (recorder);
        recorder.followBarLine (barLine);
        std::vector<float> out;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            float l = first + (float) i, r = l;
            const auto state = recorder.sampleState();
            recorder.replaceWithPreview (state, true, (int) i, l, r);
            recorder.followStep (state, true, (int) i, steps[i], first + (float) i, first + (float) i);
            out.push_back (l);
        }
        return out;
    };

    playBarBlock (-1, stepsOf ({ { 15, 2 }, { 0, 4 } }), 0.0f);
    EXPECT_EQ (recorder.getState(), CaptureState::WaitingForStep1);
    playBarBlock (3, stepsOf ({ { 0, 8 } }), 6.0f);
    ASSERT_EQ (recorder.getState(), CaptureState::Captured);
    EXPECT_EQ (recorder.getCaptureBuffer().getSample (0, 0), 9.0f);

    previewBar (recorder, { 0.5f, 0.25f, 0.125f, 0.0625f });
    // However soon the bar is ready, it waits for the second bar line after the capture began.
    EXPECT_EQ (playBarBlock (1, stepsOf ({ { 0, 3 } }), 30.0f), (std::vector<float> { 30.0f, 31.0f, 32.0f }));
    const auto out = playBarBlock (2, stepsOf ({ { 0, 7 } }), 20.0f);
    EXPECT_EQ (out, (std::vector<float> { 20.0f, 21.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.5f }));
    // Every bar line starts the bar again.
    EXPECT_EQ (playBarBlock (1, stepsOf ({ { 0, 3 } }), 0.0f), (std::vector<float> { 0.25f, 0.5f, 0.25f }));
}

// Some hosts give no song position in an export's first cycle: a capture that began there,
// running free, starts again on the first bar line of the position that follows.
TEST (LoopRecorder, ACaptureBegunWithoutASongPositionStartsAgainOnTheHostsBarLine)
{
    LoopRecorder recorder;
    recorder.prepare (rate);
    recorder.arm (6);

    auto playBlock = [&recorder] (std::optional<int> barLine, const std::vector<int>& steps, float first) {
        const LoopRecorder::BlockScope block (recorder);
        if (barLine.has_value())
            recorder.followBarLine (*barLine);
        for (size_t i = 0; i < steps.size(); ++i)
        {
            float l = first + (float) i, r = l;
            const auto state = recorder.sampleState();
            recorder.replaceWithPreview (state, true, (int) i, l, r);
            recorder.followStep (state, true, (int) i, steps[i], first + (float) i, first + (float) i);
        }
    };

    playBlock (std::nullopt, stepsOf ({ { 0, 3 } }), 0.0f); // running free: the turn to step 1 starts it
    ASSERT_EQ (recorder.getState(), CaptureState::Capturing);
    ASSERT_EQ (recorder.getCapturedLength(), 3);

    playBlock (-1, stepsOf ({ { 0, 2 } }), 10.0f); // the host's position arrives: no bar line yet
    EXPECT_EQ (recorder.getState(), CaptureState::WaitingForStep1);
    EXPECT_EQ (recorder.getCapturedLength(), 0);

    playBlock (1, stepsOf ({ { 3, 1 }, { 0, 6 } }), 20.0f);
    ASSERT_EQ (recorder.getState(), CaptureState::Captured);
    EXPECT_EQ (recorder.getCaptureBuffer().getSample (0, 0), 21.0f);
    EXPECT_EQ (recorder.getCaptureBuffer().getSample (0, 5), 26.0f);

    // A capture that began on the host's bar line is never started again.
    recorder.arm (6);
    playBlock (0, stepsOf ({ { 0, 3 } }), 30.0f);
    playBlock (-1, stepsOf ({ { 0, 2 } }), 40.0f);
    EXPECT_EQ (recorder.getState(), CaptureState::Capturing);
    EXPECT_EQ (recorder.getCapturedLength(), 5);
}
