#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brewlinger;
using namespace brewlinger::testing;

// With a host song position, capture and replay start on the host's bar line whatever the swing
// and wherever the blocks fall, so the replayed bar lines up with the original to the sample.
namespace
{
constexpr double rate = 48000.0;
constexpr int bar = 96000;             // 120 BPM
constexpr juce::int64 songStart = 30011; // the transport starts inside the first bar

struct Session
{
    Session (float swing, std::vector<int> pattern) : blocks (std::move (pattern))
    {
        playHead.startTransport (120.0, rate);
        playHead.position->setTimeInSamples (songStart);
        playHead.advance (0);
        playHead.position->setPpqPosition ((double) songStart / rate * 2.0);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (rate, 4096);
        processor.setParameterValue ("swing", swing);
        processor.setReseqRequest ({ false, 0, 0 });
    }

    ~Session()
    {
        if (processor.getPreviewFile() != juce::File())
            processor.getPreviewFile().deleteFile();
    }

    // Feeds the tracer signal in the pattern's block sizes until `until` samples have gone by,
    // calling `afterBlock` with the number of samples fed so far.
    template <typename AfterBlock>
    void feedUntil (juce::int64 until, AfterBlock afterBlock)
    {
        while (fed < until)
        {
            const int n = (int) juce::jmin ((juce::int64) blocks[next++ % blocks.size()], until - fed);
            fed = feedTracer (processor, &playHead, fed, n, n);
            afterBlock();
        }
    }

    // The first song sample (counted from the transport start) at or after `t` that starts a bar.
    static juce::int64 nextBarLine (juce::int64 t) { return ((songStart + t + bar - 1) / bar) * bar - songStart; }

    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    std::vector<int> blocks;
    size_t next = 0;
    juce::int64 fed = 0;
};
} // namespace

TEST (BarLineCapture, CaptureAndReplayStartOnTheHostBarLine)
{
    const std::vector<std::vector<int>> patterns { { 1 }, { 64 }, { 512 }, { 4096 }, { 37, 512, 1, 4096, 300, 2048 } };
    for (float swing : { 0.0f, 0.5f, 1.0f })
        for (const auto& pattern : patterns)
        {
            SCOPED_TRACE (::testing::Message() << "swing " << swing << ", blocks of " << pattern.front()
                                                << (pattern.size() > 1 ? " and others" : ""));
            Session session (swing, pattern);
            auto& processor = session.processor;
            session.feedUntil (5000, [] {});

            processor.armCapture();
            const auto barLine = Session::nextBarLine (session.fed + 1);
            session.feedUntil (barLine + bar, [] {});
            ASSERT_EQ (processor.getCaptureState(), CaptureState::Captured);
            ASSERT_EQ (processor.getCapturedLength(), bar);
            const auto& captured = processor.getCaptureBuffer();
            for (int k : { 0, 1, bar / 2, bar - 1 })
                ASSERT_EQ (captured.getSample (0, k), tracerSample (barLine + k, 0)) << "sample " << k;

            // The prepared bar plays from the second bar line after the capture began, however
            // soon it was ready, and then from every bar line: after sample t it stands at
            // t - bar line + 1.
            ASSERT_TRUE (processor.renderRecycledLoop());
            const auto previewFrom = barLine + 2 * bar;
            juce::int64 firstMisaligned = -1;
            session.feedUntil (previewFrom + 2 * bar + 777, [&] {
                const auto last = session.fed - 1;
                const auto expected = (int) (((last - previewFrom) % bar + 1) % bar);
                if (last >= previewFrom && firstMisaligned < 0 && processor.getPreviewIndex() != expected)
                    firstMisaligned = last;
            });
            EXPECT_EQ (firstMisaligned, -1) << "the replay is not on the bar line after this sample";
        }
}
