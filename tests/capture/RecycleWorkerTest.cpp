#include "processor/PreviewFixture.h"

#include "Capture/RecycleRenderer.h"

#include "Editor/PluginEditor.h"

#include <gtest/gtest.h>

using namespace brewlinger;
using namespace brewlinger::testing;

// The ReCycle render on its worker: the editor's timer starts it and collects it on a later
// tick, so the window never waits for the longest bar.
namespace
{
using Progress = BrewlingerAudioProcessor::RenderProgress;

// The longest bar (8 s at 30 BPM) renders for tens of milliseconds: long enough to catch the
// worker busy.
struct LongBar : CapturedDrumBar
{
    LongBar() : CapturedDrumBar (48000.0, 30.0) {}

    void keep (const juce::File& file)
    {
        if (file != juce::File())
            writtenFiles.addIfNotAlreadyThere (file);
    }
};
} // namespace

TEST (RecycleWorker, RendersInTheBackgroundAndRefusesASecondRequestUntilCollected)
{
    LongBar fixture;
    auto& processor = fixture.processor;
    processor.setReseqRequest ({ true, 3, 7 });

    ASSERT_TRUE (processor.startRecycleRender());
    EXPECT_FALSE (processor.startRecycleRender()) << "a second render while one runs";
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Captured);

    processor.waitForRecycleRender (10000);
    EXPECT_FALSE (processor.startRecycleRender()) << "a second render while a result waits";

    // A refused request leaves no reserved preview file behind. (Other tests may render at the
    // same moment, so the count is only asked not to grow by one per refusal.)
    const auto previews = [] { return previewFolder().getNumberOfChildFiles (juce::File::findFiles, "Brewlinger-ReCycle*.wav"); };
    const int before = previews();
    for (int i = 0; i < 20; ++i)
        processor.startRecycleRender();
    EXPECT_LT (previews() - before, 20);
    ASSERT_EQ (processor.followRecycleRender(), Progress::previewing);
    fixture.keep (processor.getPreviewFile());
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Previewing);
    EXPECT_TRUE (processor.getPreviewFile().existsAsFile());
    EXPECT_EQ (processor.followRecycleRender(), Progress::none);

    // The same bar, request and sound rendered synchronously give the same file.
    LongBar twin;
    twin.processor.setReseqRequest ({ true, 3, 7 });
    ASSERT_TRUE (twin.renderPreview());
    juce::MemoryBlock a, b;
    processor.getPreviewFile().loadFileAsData (a);
    twin.processor.getPreviewFile().loadFileAsData (b);
    EXPECT_EQ (a, b);
    EXPECT_EQ (processor.getReseqRequest().seed, twin.processor.getReseqRequest().seed);
}

// The worker keeps its buffers from render to render: whatever rendered before, a bar's file is
// the one a fresh plug-in writes.
TEST (RecycleWorker, EachBarRendersAsInAFreshPlugInWhateverRenderedBefore)
{
    struct Case
    {
        int length;
        ReseqRequest request;
    };
    LongBar fixture;
    const int longest = fixture.bar.getNumSamples();
    const Case cases[] = { { longest, { true, 3, 7 } }, { 1001, { true, 12, 0 } }, { 17, { false, 0, 0 } },
                           { longest / 3, { false, 0, 0 } }, { longest, { true, 5, 99 } } };

    auto& processor = fixture.processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        processor.loadCapturedBar (fixture.bar, c.length);
        processor.setReseqRequest (c.request);
        ASSERT_TRUE (fixture.renderPreview());

        CapturedDrumBar fresh (48000.0, 30.0, c.length);
        fresh.processor.setReseqRequest (c.request);
        ASSERT_TRUE (fresh.renderPreview());

        juce::MemoryBlock reused, expected;
        processor.getPreviewFile().loadFileAsData (reused);
        fresh.processor.getPreviewFile().loadFileAsData (expected);
        EXPECT_EQ (reused, expected);
        EXPECT_TRUE (sameSamples (processor.getSourceBar(), fresh.processor.getSourceBar())) << "the bar it previews";
    }
}

TEST (RecycleWorker, AResultForABarReplacedMeanwhileIsDropped)
{
    LongBar fixture;
    auto& processor = fixture.processor;
    ASSERT_TRUE (processor.startRecycleRender());
    processor.loadCapturedBar (fixture.bar, fixture.bar.getNumSamples() / 2);

    processor.waitForRecycleRender (10000);
    EXPECT_EQ (processor.followRecycleRender(), Progress::none);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Captured);
    EXPECT_EQ (processor.getPreviewFile(), juce::File());

    // The newer bar renders next.
    ASSERT_TRUE (processor.startRecycleRender());
    processor.waitForRecycleRender (10000);
    ASSERT_EQ (processor.followRecycleRender(), Progress::previewing);
    fixture.keep (processor.getPreviewFile());
    EXPECT_EQ (processor.getCapturedLength(), fixture.bar.getNumSamples() / 2);
}

TEST (RecycleWorker, ClosingTheEditorOrThePluginMidRenderIsSafe)
{
    juce::ScopedJuceInitialiser_GUI gui;
    for (int round = 0; round < 3; ++round)
    {
        auto fixture = std::make_unique<LongBar>();
        auto& processor = fixture->processor;
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            ASSERT_TRUE (processor.startRecycleRender());
        } // the window closes while the worker runs

        if (round == 0)
        {
            processor.waitForRecycleRender (10000);
            EXPECT_EQ (processor.followRecycleRender(), Progress::previewing);
            fixture->keep (processor.getPreviewFile());
        }
        fixture.reset(); // the plug-in goes, with its render running (round 1, 2) or collected
    }
}
