#include "processor/PreviewFixture.h"

#include "Brewing/LoopLevelling.h"
#include "Capture/RecycleRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
struct LevellingCase
{
    const char* name;
    std::function<float (int)> signal;
    float expectedPeak;
};

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}

std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.createInputStream().release(), true));
}

juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brewlinger-render-test", "", false);
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (NormaliseLoop, LevelsSquareSineAndDcAsDesigned)
{
    const int n = 48000;
    const LevellingCase cases[] = {
        { "full-scale square", [] (int i) { return (i / 50) % 2 == 0 ? 1.0f : -1.0f; }, 0.32f },          // gain floor
        { "0.1 sine", [] (int i) { return 0.1f * std::sin (6.2831853f * (float) i / 480.0f); }, 0.125f }, // gain ceiling
        { "dc offset", [] (int) { return 0.5f; }, 0.0f },
    };

    for (const auto& c : cases)
    {
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = c.signal (i);
        float* channels[] = { left.data(), right.data() };
        normaliseLoop (channels, 2, n);
        EXPECT_NEAR (peakOf (left), c.expectedPeak, 1.0e-4f) << c.name;
        EXPECT_NEAR (peakOf (right), c.expectedPeak, 1.0e-4f) << c.name;
    }

    // Hard clipping at +-0.92 once the floor gain cannot tame a huge bar; nothing past count is touched.
    std::vector<float> loud { 10.0f, -10.0f, 0.0f, 5.0f };
    float* channel[] = { loud.data() };
    normaliseLoop (channel, 1, 3);
    EXPECT_FLOAT_EQ (loud[0], 0.92f);
    EXPECT_FLOAT_EQ (loud[1], -0.92f);
    EXPECT_FLOAT_EQ (loud[3], 5.0f);
}

TEST (RecycleRender, WritesOneBarOf24BitStereoWithItsSoftwareTag)
{
    CapturedDrumBar fixture;
    ASSERT_TRUE (fixture.renderPreview());
    EXPECT_EQ (fixture.processor.getCaptureState(), CaptureState::Previewing);

    const auto file = fixture.processor.getPreviewFile();
    EXPECT_EQ (file.getParentDirectory(), previewFolder());
    EXPECT_TRUE (file.getFileName().startsWith ("Brewlinger-ReCycle"));
    EXPECT_EQ (file.getFileExtension(), ".wav");

    auto reader = readWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 96000);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::riffInfoSoftware], "Thornvale Audio Brewlinger ReCycle");
    EXPECT_GE (file.getSize(), 576000); // 96000 frames x 2 channels x 3 bytes, plus the header

    // What the file holds is exactly the effected render.
    juce::AudioBuffer<float> rendered, fromFile (2, 96000);
    ASSERT_TRUE (fixture.processor.renderEffectedLoop (rendered));
    reader->read (&fromFile, 0, 96000, 0, true, true);
    for (int i = 0; i < 96000; i += 7)
        ASSERT_NEAR (fromFile.getSample (0, i), rendered.getSample (0, i), 1.0e-6f);
}

TEST (RecycleRender, SameCaptureRendersIdenticallyIntoANewFile)
{
    CapturedDrumBar fixture;
    ASSERT_TRUE (fixture.renderPreview());
    const auto first = fixture.processor.getPreviewFile();
    juce::AudioBuffer<float> firstRender;
    ASSERT_TRUE (fixture.processor.renderEffectedLoop (firstRender));

    fixture.processor.loadCapturedBar (fixture.bar, fixture.bar.getNumSamples());
    ASSERT_TRUE (fixture.renderPreview());
    const auto second = fixture.processor.getPreviewFile();
    juce::AudioBuffer<float> secondRender;
    ASSERT_TRUE (fixture.processor.renderEffectedLoop (secondRender));

    EXPECT_NE (first, second);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.getFileName().contains ("("));
    EXPECT_TRUE (sameSamples (firstRender, secondRender));
}

TEST (RecycleRender, PlainCopyIsTheLevelledCaptureAndReseqRebuildsIt)
{
    CapturedDrumBar fixture;
    auto& processor = fixture.processor;
    processor.setCurrentProgram (0);
    processor.flipPattern(); // a pattern edit: the next render copies the bar
    processor.loadCapturedBar (fixture.bar, fixture.bar.getNumSamples());
    ASSERT_TRUE (fixture.renderPreview());

    juce::AudioBuffer<float> levelled (fixture.bar);
    BrewlingerAudioProcessor::normaliseLoop (levelled, levelled.getNumSamples());
    for (int i = 0; i < levelled.getNumSamples(); i += 13)
        ASSERT_EQ (processor.getSourceBar().getSample (1, i), levelled.getSample (1, i));

    processor.recyclePattern();
    ASSERT_TRUE (fixture.renderPreview());
    int differing = 0;
    for (int i = 0; i < levelled.getNumSamples(); i += 13)
        differing += processor.getSourceBar().getSample (1, i) != levelled.getSample (1, i) ? 1 : 0;
    EXPECT_GT (differing, 100);
}

TEST (RecycleRender, RefusesShortBarsAndStaysCaptured)
{
    CapturedDrumBar fixture (48000.0, 120.0, 15);
    EXPECT_FALSE (fixture.renderPreview());
    EXPECT_EQ (fixture.processor.getCaptureState(), CaptureState::Captured);
    EXPECT_EQ (fixture.processor.getPreviewFile(), juce::File());

    // In any state but Captured or Previewing there is nothing to render.
    BrewlingerAudioProcessor idle;
    idle.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (idle.renderRecycledLoop());
    EXPECT_FALSE (idle.refreshPreviewFile());
}

// Two instances (or two hosts) starting a render at the same moment must never be handed the
// same preview name before either has written its file.
TEST (RecycleRender, PreviewNamesAreReservedWhenHandedOut)
{
    const auto first = createPreviewFile();
    const auto second = createPreviewFile();
    EXPECT_NE (first, second);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_TRUE (second.getFileName().startsWith ("Brewlinger-ReCycle"));
    first.deleteFile();
    second.deleteFile();
}

TEST (RecycleRender, AnyBarLengthAndRateStaysInsideTheBar)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
        for (int length : { 16, 17, 1001, juce::roundToInt (rate * 10.0) })
        {
            CapturedDrumBar fixture (rate, 30.0, length);
            fixture.processor.recyclePattern();
            ASSERT_TRUE (fixture.renderPreview()) << rate << " Hz, " << length;
            auto reader = readWav (fixture.processor.getPreviewFile());
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, length);
        }
}

TEST (WavExport, OverwritesCompletelyAndFailsWithoutHarm)
{
    const auto folder = scratchFolder();
    const auto target = folder.getChildFile ("loop.wav");

    {
        CapturedDrumBar longBar (48000.0, 90.0);
        ASSERT_TRUE (longBar.renderPreview());
        ASSERT_TRUE (longBar.processor.exportRecycledWav (target));
    }
    CapturedDrumBar fixture;

    // Before a preview exists an export refuses and leaves the file alone.
    const auto before = target.getSize();
    EXPECT_FALSE (fixture.processor.exportRecycledWav (target));
    EXPECT_EQ (target.getSize(), before);

    ASSERT_TRUE (fixture.renderPreview());
    ASSERT_TRUE (fixture.processor.exportRecycledWav (target));
    auto reader = readWav (target);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 96000); // the shorter bar replaced the longer one completely
    reader.reset();

    juce::MemoryBlock intact, after;
    target.loadFileAsData (intact);
    EXPECT_FALSE (fixture.processor.exportRecycledWav (folder.getChildFile ("missing").getChildFile ("x.wav")));
    EXPECT_FALSE (fixture.processor.exportRecycledWav (folder)); // a directory in place of the file
    EXPECT_FALSE (fixture.processor.exportRecycledWav (juce::File()));
    EXPECT_TRUE (folder.isDirectory());
    target.loadFileAsData (after);
    EXPECT_EQ (after, intact);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no stray temporaries
    folder.deleteRecursively();
}

TEST (PreviewPlayback, StartsAfterTheNextTurnToStepOneAndLoops)
{
    CapturedDrumBar fixture (48000.0, 120.0, 1000);
    auto& processor = fixture.processor;
    processor.setParameterValue ("swing", 0.0f);
    ASSERT_TRUE (fixture.renderPreview());

    // The replay waits for the running clock's next turn to step 1 and starts right after it.
    juce::int64 position = 0;
    for (int before = processor.getCurrentStep(); position < 200000; before = processor.getCurrentStep())
    {
        position = feedTracer (processor, nullptr, position, 1, 1);
        if (processor.getCurrentStep() == 0 && before != 0)
            break;
        ASSERT_EQ (processor.getPreviewIndex(), -1) << "sample " << position;
    }
    EXPECT_EQ (processor.getPreviewIndex(), 0);
    position = feedTracer (processor, nullptr, position, 2500);
    EXPECT_EQ (processor.getPreviewIndex(), 2500 % 1000);

    // A stopped transport plays the live input and the replay starts again at a later bar.
    ScriptedPlayHead playHead;
    playHead.position = juce::AudioPlayHead::PositionInfo();
    processor.setPlayHead (&playHead);
    feedTracer (processor, &playHead, position, 512);
    EXPECT_EQ (processor.getPreviewIndex(), -1);
    processor.setPlayHead (nullptr);
}

// A device restart, a re-patch or a new block size prepares the processor again: the rebuilt bar
// is the user's work and survives it, and at a new rate it is rendered again at that rate.
TEST (RecycledBar, OutlivesPreparingAgainAndIsRenderedAgainAtANewRate)
{
    struct Case
    {
        double rate;
        int blockSize;
    };
    for (const auto& c : { Case { 48000.0, 512 }, Case { 48000.0, 64 }, Case { 44100.0, 512 }, Case { 96000.0, 256 } })
    {
        SCOPED_TRACE (c.rate);
        SCOPED_TRACE (c.blockSize);
        CapturedDrumBar fixture;
        auto& processor = fixture.processor;
        ASSERT_TRUE (fixture.renderPreview());
        const auto preview = processor.getPreviewFile();
        juce::AudioBuffer<float> before;
        ASSERT_TRUE (processor.renderEffectedLoop (before));

        processor.prepareToPlay (c.rate, c.blockSize);

        if (c.rate == 48000.0)
        {
            EXPECT_EQ (processor.getCaptureState(), CaptureState::Previewing);
            EXPECT_EQ (processor.getPreviewFile(), preview);
            EXPECT_TRUE (preview.existsAsFile());
            juce::AudioBuffer<float> after;
            ASSERT_TRUE (processor.renderEffectedLoop (after));
            EXPECT_TRUE (sameSamples (before, after));
            // It plays on from the next turn to step 1.
            feedTracer (processor, nullptr, 0, 96000 + 4096, 512);
            EXPECT_GE (processor.getPreviewIndex(), 0);
            continue;
        }

        // The same bar in time, waiting to be rendered again at the new rate.
        const int barAtNewRate = juce::roundToInt (96000 * c.rate / 48000.0);
        EXPECT_EQ (processor.getCaptureState(), CaptureState::Captured);
        EXPECT_EQ (processor.getLoopRecorder().getCapturedLength(), barAtNewRate);
        EXPECT_FALSE (processor.getPreviousVariation().hasAudio);
        ASSERT_TRUE (fixture.renderPreview());
        EXPECT_EQ (processor.getCaptureState(), CaptureState::Previewing);
        auto reader = readWav (processor.getPreviewFile());
        ASSERT_NE (reader, nullptr);
        EXPECT_DOUBLE_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->lengthInSamples, barAtNewRate);

        // The drums are still there: the bar's loudness carried over within a decibel.
        juce::AudioBuffer<float> after;
        ASSERT_TRUE (processor.renderEffectedLoop (after));
        const auto rms = [] (const juce::AudioBuffer<float>& b) { return b.getRMSLevel (0, 0, b.getNumSamples()); };
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (after)), juce::Decibels::gainToDecibels (rms (before)), 1.0f);
    }
}

// Preview bars live in the user's cache folder, not in the temporary folder every program
// shares, and those older than a week go; nothing else there is touched. A relative cache path
// is ignored and a cache that cannot be made falls back to the temporary folder.
TEST (PreviewFolder, KeepsPreviewsInTheUsersCacheAndRemovesThoseOlderThanAWeek)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brewlinger-cache-test", "", false);
    ASSERT_TRUE (scratch.createDirectory().wasOk());
    {
        const ScopedEnvironmentVariable cache ("XDG_CACHE_HOME", scratch.getFullPathName().toStdString());
        const auto folder = scratch.getChildFile ("brewlinger").getChildFile ("previews");
        CapturedDrumBar fixture;
        ASSERT_TRUE (fixture.renderPreview());
        EXPECT_EQ (fixture.processor.getPreviewFile().getParentDirectory(), folder);

        const auto weekAndADayAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (8.0);
        const auto stale = folder.getChildFile ("Brewlinger-ReCycle (7).wav"), fresh = folder.getChildFile ("Brewlinger-ReCycle (8).wav"),
                   notOurs = folder.getChildFile ("drums.wav");
        for (const auto& file : { stale, fresh, notOurs })
            ASSERT_TRUE (file.replaceWithText ("RIFF"));
        for (const auto& file : { stale, notOurs })
            ASSERT_TRUE (file.setLastModificationTime (weekAndADayAgo));

        EXPECT_EQ (removePreviewsOlderThan (previewLifetime), 1);
        EXPECT_FALSE (stale.exists());
        EXPECT_TRUE (fresh.existsAsFile());
        EXPECT_TRUE (notOurs.existsAsFile());
        EXPECT_TRUE (fixture.processor.getPreviewFile().existsAsFile());
    }
    {
        const ScopedEnvironmentVariable home ("HOME", scratch.getChildFile ("home").getFullPathName().toStdString());
        const ScopedEnvironmentVariable cache ("XDG_CACHE_HOME", "relative/cache");
        EXPECT_EQ (previewFolder(), scratch.getChildFile ("home/.cache/brewlinger/previews"));
    }
    {
        const ScopedEnvironmentVariable cache ("XDG_CACHE_HOME", "/dev/null/cache"); // no folder can be made under a file
        EXPECT_EQ (previewFolder(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    }
    scratch.deleteRecursively();
}
