#pragma once

#include "Editor/PluginEditor.h"
#include "processor/SessionTestAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The tests' short names for the editor's controls and state, reached through its sections'
// public interfaces.
struct EditorTestAccess
{
    using Editor = BrewlingerAudioProcessorEditor;
    using Flask = brewlinger::FlaskShelf::Flask;

    static Editor& editor (juce::AudioProcessorEditor& e) { return dynamic_cast<Editor&> (e); }
    static BrewlingerAudioProcessor& processor (Editor& e) { return dynamic_cast<BrewlingerAudioProcessor&> (*e.getAudioProcessor()); }

    static juce::Slider& knob (Editor& e, int k) { return e.getMacroDeck().getKnob (k); }
    static juce::Label& knobLabel (Editor& e, int k) { return e.getMacroDeck().getCaption (k); }
    static brewlinger::StepButton& stepButton (Editor& e, int i) { return e.getStepGrid().getStepButton (i); }
    static brewlinger::StepAmountControl& amountControl (Editor& e, int i) { return e.getStepGrid().getAmountControl (i); }
    static juce::Button& randomiseButton (Editor& e) { return e.getFlaskShelf().getButton (Flask::roll); }
    static juce::Button& shuffleButton (Editor& e) { return e.getFlaskShelf().getButton (Flask::shuffle); }
    static juce::Button& flipButton (Editor& e) { return e.getFlaskShelf().getButton (Flask::flip); }
    static juce::Button& recycleButton (Editor& e) { return e.getFlaskShelf().getButton (Flask::recycle); }
    static brewlinger::RecycleDragPad& dragPad (Editor& e) { return e.getTube().getDragPad(); }
    static juce::TextButton& saveButton (Editor& e) { return e.getRecipeBar().getSaveButton(); }
    static juce::TextButton& loadButton (Editor& e) { return e.getRecipeBar().getLoadButton(); }
    static juce::TextButton& previousButton (Editor& e) { return e.getTube().getPreviousButton(); }
    static juce::TextButton& previousRecipeButton (Editor& e) { return e.getRecipeBar().getPreviousRecipeButton(); }
    static juce::TextButton& nextRecipeButton (Editor& e) { return e.getRecipeBar().getNextRecipeButton(); }
    static juce::TextButton& xyLiveButton (Editor& e) { return e.getTube().getXyLiveButton(); }
    static juce::Label& statusLabel (Editor& e) { return e.getTube().getStatusLabel(); }
    static juce::ComboBox& recipeBox (Editor& e) { return e.getRecipeBar().getSelector(); }
    static juce::Label& recipeLabel (Editor& e) { return e.getRecipeBar().getCaption(); }
    static const juce::Image& drawnFace (Editor& e) { return e.getFacePicture().getDrawnFace(); }

    // Paints the plain fallback face instead of the drawn one.
    static void useFallbackFace (Editor& e) { e.getFacePicture().useFallbackFace(); e.repaint(); }

    // One tick of the session's scheduler and of the editor's timer, run by hand so a test decides
    // when they look at the processor. A render the scheduler started is let finish and is
    // collected, as the real scheduler would a few milliseconds later, so tests see its outcome
    // (on the editor's next tick) without racing the worker.
    static void tick (Editor& e)
    {
        auto& session = processor (e).getSession();
        session.tick();
        // The test's editor is on no screen; its tick runs as a shown window's does.
        e.tickAsSeen();
        session.waitForRecycleRender (10000);
        session.followRecycleRender();
    }

    // One tick of the editor's own timer, which looks whether the window is seen at all.
    static void timerTick (Editor& e) { e.tick(); }

    // Ticks until a command's message has been held as long as it is.
    static void tickPastMessageHold (Editor& e)
    {
        for (int i = 0; i < Editor::errorHoldTicks; ++i)
            tick (e);
    }

    static const brewlinger::FlaskShelf::FlashFrames& flashFrames (Editor& e) { return e.getFlaskShelf().getFlashFrames(); }
    static void setFlashFrames (Editor& e, const brewlinger::FlaskShelf::FlashFrames& frames) { e.getFlaskShelf().setFlashFrames (frames); }
    static int shakeFrame (Editor& e) { return e.getStepGrid().getShakeFrame(); }
    static bool tubeLooksReady (Editor& e) { return e.getTube().looksReady(); }
    static bool& renderAttempted (Editor& e) { return brewlinger::SessionTestAccess::renderAttempted (processor (e).getSession()); }
    static bool exportChooserOpen (Editor& e) { return e.getFileDialogs().isExportChooserOpen(); }
    static juce::CallOutBox* xyLiveBox (Editor& e) { return e.getTube().getXyLiveBox(); }
    static brewlinger::XYPad* xyLivePad (Editor& e) { return e.getTube().getXyLivePad(); }

    // Puts in a launcher that answers file dialogs without a window; returns it, owned by the editor.
    template <typename Launcher>
    static Launcher& useChooserLauncher (Editor& e)
    {
        auto launcher = std::make_unique<Launcher>();
        auto& result = *launcher;
        e.getFileDialogs().setLauncher (std::move (launcher));
        return result;
    }
};
