#include "processor/ProcessorTestSupport.h"
#include "processor/SessionTestAccess.h"

#include "Brewing/FactoryRecipes.h"
#include "Plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int bar = 96000; // four beats at 120 BPM
constexpr int reseqProgram = 30;

// A processor playing the tracer from the top of the song at 120 BPM, a recipe that rebuilds
// chosen before the host starts. A recipe's rebuild style ignores the seed, so runs compare.
struct ReseqRun
{
    explicit ReseqRun (bool nonRealtime, int blockSize = 512) : blockSize (blockSize)
    {
        processor.setNonRealtime (nonRealtime);
        playHead.startTransport (120.0, rate);
        processor.setPlayHead (&playHead);
        processor.setCurrentProgram (reseqProgram);
        processor.prepareToPlay (rate, blockSize);
    }

    ~ReseqRun()
    {
        processor.setPlayHead (nullptr);
        processor.getPreviewFile().deleteFile();
    }

    // Plays until `until`, calling afterBlock with the index of the block's last sample.
    template <typename AfterBlock>
    void playUntil (juce::int64 until, AfterBlock afterBlock)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while (fed < until)
        {
            const int n = (int) juce::jmin ((juce::int64) blockSize, until - fed);
            buffer.setSize (2, n, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (channel, i, tracerSample (fed + i, channel));
            processor.processBlock (buffer, midi);
            playHead.advance (n);
            for (int channel = 0; channel < 2; ++channel)
                output[(size_t) channel].insert (output[(size_t) channel].end(), buffer.getReadPointer (channel),
                                                 buffer.getReadPointer (channel) + n);
            fed += n;
            afterBlock (fed - 1);
        }
    }

    // Where the preview stands after sample `last`, were it started on bar line `from`.
    static int expectedPreviewIndex (juce::int64 last, juce::int64 from) { return last < from ? -1 : (int) ((last - from + 1) % bar); }

    int blockSize;
    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    juce::int64 fed = 0;
    std::array<std::vector<float>, 2> output;
};
} // namespace

// Nobody listens live to a non-realtime run: the bar is rendered in the callback the moment its
// capture ends, with no scheduler and no window, and plays from the second bar line after the
// capture began. Two runs give the same samples.
TEST (BrewSession, NonRealtimeRunsRenderTheCaptureInPlaceAndRepeatExactly)
{
    ReseqRun first (true), second (true);
    juce::int64 firstMisplaced = -1;
    first.playUntil (4 * bar, [&] (juce::int64 last) {
        if (last >= bar + first.blockSize)
            EXPECT_EQ (first.processor.getCaptureState(), CaptureState::Previewing) << "after sample " << last;
        if (firstMisplaced < 0 && first.processor.getPreviewIndex() != ReseqRun::expectedPreviewIndex (last, 2 * bar))
            firstMisplaced = last;
    });
    second.playUntil (4 * bar, [] (juce::int64) {});

    EXPECT_EQ (firstMisplaced, -1) << "the preview does not stand where it should after this sample";
    EXPECT_FALSE (SessionTestAccess::isWatching (first.processor.getSession()));
    EXPECT_EQ (first.output, second.output);
}

// In real time the session's scheduler renders the bar on the message thread, with or without a
// window; however soon it is ready, the preview waits for the same bar line as offline.
TEST (BrewSession, InRealTimeTheSchedulerRendersWithoutAWindowOnTheSameBarLine)
{
    TestMessageThread messages; // the scheduler's timer lives on the message thread
    ReseqRun live (false);
    auto& session = live.processor.getSession();
    EXPECT_TRUE (SessionTestAccess::isWatching (session)) << "an armed capture is watched";

    juce::int64 previewingFrom = -1, firstMisplaced = -1;
    live.playUntil (4 * bar, [&] (juce::int64 last) {
        session.tick();
        session.waitForRecycleRender (10000);
        session.tick();
        if (previewingFrom < 0 && live.processor.getCaptureState() == CaptureState::Previewing)
            previewingFrom = last;
        if (firstMisplaced < 0 && live.processor.getPreviewIndex() != ReseqRun::expectedPreviewIndex (last, 2 * bar))
            firstMisplaced = last;
    });

    ASSERT_GE (previewingFrom, 0) << "the bar was never rendered";
    EXPECT_LT (previewingFrom, bar + 2 * live.blockSize) << "rendered as soon as the capture ended";
    EXPECT_EQ (firstMisplaced, -1) << "the preview does not stand where it should after this sample";
    EXPECT_FALSE (SessionTestAccess::isWatching (session)) << "a previewing session sleeps";

    ReseqRun offline (true);
    offline.playUntil (4 * bar, [] (juce::int64) {});
    EXPECT_EQ (live.output, offline.output) << "live and offline runs sound different";
}

// A non-realtime run renders in the callback, but the scheduler may have started the render on
// the message thread between the capture's last sample and that call (or before the host turned
// the run non-realtime). The callback then collects that render at once rather than leaving it
// to the scheduler's next look, which a host exporting far faster than real time would place
// bars later: an export would then start the rebuilt bar wherever the machine's load put it.
TEST (BrewSession, AnInPlaceRenderCollectsARenderTheSchedulerStartedFirst)
{
    TestMessageThread messages;
    ReseqRun run (false);
    auto& session = run.processor.getSession();
    bool raced = false;
    run.playUntil (2 * bar, [&] (juce::int64 last) {
        if (raced || run.processor.getCaptureState() != CaptureState::Captured)
            return;
        raced = true;
        session.tick(); // the scheduler gets there first and starts the render on its worker
        session.renderInPlace();
        EXPECT_EQ (run.processor.getCaptureState(), CaptureState::Previewing) << "after sample " << last;
    });
    EXPECT_TRUE (raced) << "the capture never ended";
}

// The window is a view: opening and closing it at any moment changes nothing that is heard.
TEST (BrewSession, OpeningAndClosingTheEditorChangesNothingHeard)
{
    TestMessageThread gui;
    for (const bool nonRealtime : { true, false })
    {
        SCOPED_TRACE (nonRealtime ? "non-realtime" : "real time");
        ReseqRun plain (nonRealtime), viewed (nonRealtime);
        const auto tickScheduler = [] (BrewlingerAudioProcessor& processor) {
            processor.getSession().tick();
            processor.getSession().waitForRecycleRender (10000);
            processor.getSession().tick();
        };

        plain.playUntil (4 * bar, [&] (juce::int64) { tickScheduler (plain.processor); });

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        int block = 0;
        viewed.playUntil (4 * bar, [&] (juce::int64) {
            if (++block % 37 == 0)
                editor.reset (editor == nullptr ? viewed.processor.createEditor() : nullptr);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            tickScheduler (viewed.processor);
        });
        editor.reset();

        EXPECT_EQ (plain.output, viewed.output);
    }
}
