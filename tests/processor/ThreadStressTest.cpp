#include "ProcessorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace brewlinger;
using namespace brewlinger::testing;

// Three threads at once, as some hosts have them: the audio thread plays blocks, a host thread
// re-prepares between blocks at another rate and switches between real time and an offline
// export (where the audio thread renders captured bars itself), and the message thread runs every
// capture, brew, render, export and state operation, the session's scheduler, and opens and
// closes the editor. Run under ThreadSanitizer (make sanitize) this proves the hand-overs; in
// the plain build it proves nothing crashes, hangs or tears.
TEST (ThreadStress, PrepareRendersBrewsAndCapturesFromEveryThreadAtOnce)
{
    TestMessageThread messageThread;
    constexpr int blockSize = 256;
    const auto duration = std::chrono::milliseconds (2500);
    // A busy machine under ThreadSanitizer can be slow enough that the fixed run does not see
    // enough of each thread's work; it then runs on until it has, within a hard limit.
    const auto hardLimit = std::chrono::seconds (60);
    constexpr int minimumBlocks = 100, minimumPrepares = 6;

    auto processor = std::make_unique<BrewlingerAudioProcessor>();
    ScriptedPlayHead playHead;
    playHead.startTransport (120.0, 48000.0);
    processor->setPlayHead (&playHead);
    processor->prepareToPlay (48000.0, blockSize);

    // The host's own rule: never prepare during a block.
    std::mutex hostLock;
    std::atomic<bool> running { true }, prepareWanted { false };
    std::atomic<int> blocks { 0 }, prepares { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        while (running)
        {
            // A mutex is not fair: without stepping aside, this loop can starve the host thread
            // of every chance to prepare on a busy machine.
            if (prepareWanted)
            {
                std::this_thread::yield();
                continue;
            }
            {
                const std::lock_guard<std::mutex> guard (hostLock);
                fillWithHits (buffer, position, 3000);
                processor->processBlock (buffer, midi);
                playHead.advance (blockSize);
            }
            position += blockSize;
            ++blocks;
        }
    });

    std::thread host ([&] {
        for (int i = 0; running; ++i)
        {
            prepareWanted = true;
            {
                const std::lock_guard<std::mutex> guard (hostLock);
                processor->prepareToPlay (i % 2 == 0 ? 44100.0 : 48000.0, blockSize);
                processor->setNonRealtime (i % 4 >= 2);
            }
            prepareWanted = false;
            ++prepares;
            std::this_thread::sleep_for (std::chrono::milliseconds (40));
        }
    });

    juce::Random random (11);
    processor->setPatternRandom (&random);
    juce::MemoryBlock savedState;
    processor->getStateInformation (savedState);
    juce::AudioBuffer<float> bar (2, 20000);
    fillWithHits (bar, 0, 5000);
    const auto exportFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brewlinger-stress-export.wav");
    juce::Array<juce::File> previews;
    int previewed = 0;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int windowsOpened = 0;

    const auto started = std::chrono::steady_clock::now();
    const auto keepGoing = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (elapsed >= hardLimit)
            return false;
        return elapsed < duration || blocks.load() <= minimumBlocks || prepares.load() <= minimumPrepares;
    };
    for (int op = 0; keepGoing(); ++op)
    {
        switch (op % 14)
        {
            case 0: processor->armCapture(); break;
            case 1: processor->recyclePattern(); break;
            case 2: processor->rollMusicalPattern(); break;
            case 3: processor->shufflePattern(); break;
            case 4: processor->flipPattern(); break;
            case 5: processor->loadCapturedBar (bar, 1000 + random.nextInt (19000)); break;
            case 6: processor->startRecycleRender(); break;
            case 7: std::this_thread::sleep_for (std::chrono::milliseconds (5)); break;
            case 8: processor->exportRecycledWav (exportFile); break;
            case 9: processor->refreshPreviewFile(); break;
            case 10: processor->restorePreviousVariation(); break;
            case 11: processor->setCurrentProgram (random.nextInt (40)); break;
            case 12: processor->setStateInformation (savedState.getData(), (int) savedState.getSize()); break;
            case 13:
                processor->loadCapturedBar (bar, bar.getNumSamples());
                processor->renderRecycledLoop();
                break;
            default: break;
        }
        // As the session's scheduler does on every tick; now and then the window opens or closes
        // and the message loop runs the timers.
        if (processor->followRecycleRender() == BrewlingerAudioProcessor::RenderProgress::previewing)
            ++previewed;
        processor->getSession().tick();
        if (op % 97 == 0)
        {
            editor.reset (editor == nullptr ? processor->createEditor() : nullptr);
            windowsOpened += editor != nullptr ? 1 : 0;
        }
        if (op % 13 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        previews.addIfNotAlreadyThere (processor->getPreviewFile());
        // The buffer's own size is only for inspection here, between the host's prepares.
        const std::lock_guard<std::mutex> guard (hostLock);
        ASSERT_LE (processor->getCapturedLength(), processor->getCaptureBuffer().getNumSamples());
    }

    // Where the program has the window (the plug-in, not the core alone), it opened and closed.
    EXPECT_EQ (windowsOpened > 0, processor->hasEditor());

    // The plug-in goes while a render may still run and the other threads stop.
    editor.reset();
    processor->startRecycleRender();
    running = false;
    audio.join();
    host.join();
    processor.reset();

    EXPECT_GT (blocks.load(), minimumBlocks);
    EXPECT_GT (prepares.load(), minimumPrepares);
    for (auto& file : previews)
        file.deleteFile();
    exportFile.deleteFile();
    std::cout << blocks.load() << " blocks, " << prepares.load() << " prepares, " << previewed << " renders collected\n";
}
