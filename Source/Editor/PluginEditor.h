#pragma once

#include "Editor/BrewlingerLookAndFeel.h"
#include "Editor/EditorCommands.h"
#include "Editor/FacePicture.h"
#include "Editor/FileDialogs.h"
#include "Editor/FlaskShelf.h"
#include "Editor/FocusRing.h"
#include "Editor/MacroDeck.h"
#include "Editor/RecipeBar.h"
#include "Editor/StepGrid.h"
#include "Editor/Tube.h"
#include "Plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The plug-in window: the drawn face of the instrument with its sections on top, each a layer
// that owns its controls, what it shows and its animation. The editor builds them, wires the
// commands and file dialogs to them and ticks them; it paints only the face beneath.
class BrewlingerAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       private juce::Timer,
                                       private juce::ChangeListener
{
public:
    explicit BrewlingerAudioProcessorEditor (BrewlingerAudioProcessor&);
    ~BrewlingerAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int minWidth = 800;
    static constexpr int minHeight = 600;
    static constexpr int maxWidth = 1400;
    static constexpr int maxHeight = 1050;
    static constexpr int defaultWidth = 1000;
    static constexpr int defaultHeight = 750;
    static constexpr int timerPeriodMs = brewlinger::EditorSection::tickPeriodMs;
    // Hidden or minimised, the window wakes four times a second, each tick standing for several.
    static constexpr int hiddenTicksPerWake = 8;
    static constexpr int messageHoldTicks = brewlinger::Tube::messageHoldTicks;
    static constexpr int errorHoldTicks = brewlinger::Tube::errorHoldTicks;
    static constexpr float hitAreaAlpha = brewlinger::EditorSection::hitAreaAlpha;

    // The sections, bottom to top, and what the window does beside them.
    brewlinger::MacroDeck& getMacroDeck() noexcept { return macroDeck; }
    brewlinger::StepGrid& getStepGrid() noexcept { return stepGrid; }
    brewlinger::FlaskShelf& getFlaskShelf() noexcept { return flaskShelf; }
    brewlinger::Tube& getTube() noexcept { return tube; }
    brewlinger::RecipeBar& getRecipeBar() noexcept { return recipeBar; }
    brewlinger::FileDialogs& getFileDialogs() noexcept { return fileDialogs; }
    brewlinger::FacePicture& getFacePicture() noexcept { return face; }

    // One tick of the window's timer: counted, and shown with every tick not yet shown as soon
    // as the window is seen.
    void tick();
    // One tick shown as a window that is seen shows it, for those who drive the window by hand.
    void tickAsSeen();
    // Called after each tick the window showed: a window around the editor (the standalone
    // app's transport bar) follows the same clock instead of waking the message thread itself.
    std::function<void()> onTickShown;
    // True while nobody sees the window and its timer wakes seldom.
    bool isTickingSlowly() const noexcept { return isTimerRunning() && getTimerInterval() != timerPeriodMs; }

    // The usual pause before a tooltip shows.
    static constexpr int tooltipDelayMs = 700;
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    void catchUpIfShown();
    void showPendingTicks();
    std::array<brewlinger::EditorSection*, 6> sectionsBottomToTop() noexcept;
    void setTabOrder();

    //==============================================================================
    BrewlingerAudioProcessor& processor;
    BrewlingerLookAndFeel lookAndFeel;
    brewlinger::FacePicture face;

    brewlinger::MacroDeck macroDeck;
    brewlinger::StepGrid stepGrid;
    brewlinger::FlaskShelf flaskShelf;
    brewlinger::Tube tube;
    brewlinger::RecipeBar recipeBar;
    brewlinger::FocusRing focusRing;

    brewlinger::EditorCommands commands { processor, flaskShelf, stepGrid, tube, recipeBar };
    brewlinger::FileDialogs fileDialogs;
    // Shows the controls' tooltips inside the host's window; the standalone app shows them for
    // its whole window instead (see StandaloneContent).
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    // Timer ticks not yet shown: one while the window is seen, more while it is hidden.
    int ticksPending = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrewlingerAudioProcessorEditor)
};
