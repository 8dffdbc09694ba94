#include "EditorTestSupport.h"
#include "WindowOnScreen.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <set>

using Access = EditorTestAccess;
using namespace brewlinger::testing;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int blockSize = 512;
constexpr int barLength = 96000; // four beats at 120 bpm

// Lets the editor's own timer run for a while, as the message loop would between blocks.
void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

// A drum loop plays through the audio callback; RECYCLE is pressed in the window; the timer
// follows the capture and renders it, and a one-bar WAV is ready to drag.
TEST (EditorEndToEnd, RecyclePressedWhileALoopPlaysEndsInAOneBarPreview)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    playHead.startTransport (bpm, sampleRate);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::File previewFile;
    {
        std::unique_ptr<juce::AudioProcessorEditor> base (processor.createEditor());
        auto& editor = EditorTestAccess::editor (*base);
        HostWindow host (editor); // a window nobody sees follows nothing until it is shown
        auto& status = Access::statusLabel (editor);

        playBlocks (processor, &playHead, 20, blockSize);
        Access::recycleButton (editor).onClick();
        EXPECT_EQ (status.getText(), "RECYCLE ARMED - PLAY");
        // The command's message is held for two seconds of the editor's ticks, which a busy
        // machine may deliver late.
        for (int wait = 0; wait < 500 && status.getText() == "RECYCLE ARMED - PLAY"; ++wait)
            runMessageLoop (20);
        EXPECT_EQ (status.getText(), "WAITING FOR STEP 1");

        std::set<juce::String> seen;
        for (int block = 0; block < 600 && processor.getCaptureState() != CaptureState::Captured; ++block)
        {
            playBlocks (processor, &playHead, 1, blockSize);
            if (block % 100 == 0)
            {
                runMessageLoop (40);
                seen.insert (status.getText());
            }
        }
        ASSERT_EQ (processor.getCaptureState(), CaptureState::Captured);
        EXPECT_EQ (processor.getCapturedLength(), barLength);
        EXPECT_TRUE (seen.count ("WAITING FOR STEP 1") + seen.count ("CAPTURING ORIGINAL LOOP") > 0);

        for (int wait = 0; wait < 100 && status.getText() != "PREVIEWING - DRAG OR SAVE"; ++wait)
            runMessageLoop (20);

        EXPECT_EQ (processor.getCaptureState(), CaptureState::Previewing);
        EXPECT_EQ (status.getText(), "PREVIEWING - DRAG OR SAVE");
        EXPECT_TRUE (Access::dragPad (editor).isVisible());
        previewFile = processor.getPreviewFile();
    }
    processor.setPlayHead (nullptr);

    ASSERT_TRUE (previewFile.existsAsFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (previewFile.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, sampleRate);
    EXPECT_EQ (reader->lengthInSamples, barLength);

    juce::AudioBuffer<float> audio (2, barLength);
    reader->read (&audio, 0, barLength, 0, true, true);
    EXPECT_GT (audio.getMagnitude (0, barLength), 0.05f);
    reader.reset();
    previewFile.deleteFile();
}
