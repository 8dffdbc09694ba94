#pragma once

#include "Editor/PluginEditor.h"
#include "processor/SessionTestAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The editor's test window onto its private members (declared a friend by the editor).
struct EditorTestAccess
{
    using Editor = BrewlingerAudioProcessorEditor;

    static Editor& editor (juce::AudioProcessorEditor& e) { return dynamic_cast<Editor&> (e); }

    static juce::Slider& knob (Editor& e, int k) { return e.knobs[(size_t) k]; }
    static juce::Label& knobLabel (Editor& e, int k) { return e.knobLabels[(size_t) k]; }
    static Editor::StepButton& stepButton (Editor& e, int i) { return *e.stepButtons[(size_t) i]; }
    static Editor::StepAmountControl& amountControl (Editor& e, int i) { return *e.amountControls[(size_t) i]; }
    static juce::Button& randomiseButton (Editor& e) { return *e.randomiseButton; }
    static juce::Button& shuffleButton (Editor& e) { return *e.shuffleButton; }
    static juce::Button& flipButton (Editor& e) { return *e.flipButton; }
    static juce::Button& recycleButton (Editor& e) { return *e.recycleButton; }
    static Editor::RecycleDragPad& dragPad (Editor& e) { return *e.dragPad; }
    static juce::TextButton& saveButton (Editor& e) { return e.saveButton; }
    static juce::TextButton& loadButton (Editor& e) { return e.loadButton; }
    static juce::TextButton& previousButton (Editor& e) { return e.previousButton; }
    static juce::TextButton& previousRecipeButton (Editor& e) { return e.previousRecipeButton; }
    static juce::TextButton& nextRecipeButton (Editor& e) { return e.nextRecipeButton; }
    static juce::TextButton& xyLiveButton (Editor& e) { return e.xyLiveButton; }
    static juce::Label& statusLabel (Editor& e) { return e.statusLabel; }
    static juce::ComboBox& recipeBox (Editor& e) { return e.recipeBox; }
    static juce::Label& recipeLabel (Editor& e) { return e.recipeLabel; }
    static const juce::Image& drawnFace (Editor& e) { return e.face; }

    // Paints the plain fallback face instead of the drawn one.
    static void useFallbackFace (Editor& e) { e.faceIsDrawn = false; e.repaint(); }

    // One tick of the session's scheduler and of the editor's timer, run by hand so a test decides
    // when they look at the processor. A render the scheduler started is let finish and is
    // collected, as the real scheduler would a few milliseconds later, so tests see its outcome
    // (on the editor's next tick) without racing the worker.
    static void tick (Editor& e)
    {
        auto& session = e.processor.getSession();
        session.tick();
        // The test's editor is on no screen; its tick runs as a shown window's does.
        ++e.ticksPending;
        e.showPendingTicks();
        session.waitForRecycleRender (10000);
        session.followRecycleRender();
    }

    // One tick of the editor's own timer, which looks whether the window is seen at all.
    static void timerTick (Editor& e) { e.timerCallback(); }

    // Ticks until a command's message has been held as long as it is.
    static void tickPastMessageHold (Editor& e)
    {
        for (int i = 0; i < Editor::errorHoldTicks; ++i)
            tick (e);
    }

    static std::array<int, 4>& flashFrames (Editor& e) { return e.flashFrames; }
    static int shakeFrame (Editor& e) { return e.shakeFrame; }
    static bool tubeLooksReady (Editor& e) { return e.tubeLooksReady; }
    static bool& renderAttempted (Editor& e) { return brewlinger::SessionTestAccess::renderAttempted (e.processor.getSession()); }
    static bool exportChooserOpen (Editor& e) { return e.exportChooserOpen; }
    static juce::CallOutBox* xyLiveBox (Editor& e) { return e.xyLiveBox.getComponent(); }
    static Editor::XYPad* xyLivePad (Editor& e) { return e.xyLivePad.getComponent(); }

    // Puts in a launcher that answers file dialogs without a window; returns it, still owned by the editor.
    template <typename Launcher>
    static Launcher& useChooserLauncher (Editor& e)
    {
        auto launcher = std::make_unique<Launcher>();
        auto& result = *launcher;
        e.chooserLauncher = std::move (launcher);
        return result;
    }
};
