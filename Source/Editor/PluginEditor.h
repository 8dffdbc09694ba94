#pragma once

#include "Editor/BrewlingerLookAndFeel.h"
#include "Editor/EditorTexts.h"
#include "Editor/FileChooserLauncher.h"
#include "Plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The plug-in window: the interface picture with the live controls on top. The
// picture's own buttons are made clickable by near-invisible hit areas placed over them.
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
    static constexpr int timerPeriodMs = 33;
    // A command's message stays at least this long before the capture state's text returns;
    // an error longer, as it asks the user to do something.
    static constexpr int messageHoldTicks = 2000 / timerPeriodMs + 1;
    static constexpr int errorHoldTicks = 4000 / timerPeriodMs + 1;

    // Opacity of the hit areas over the picture's own buttons: 0.01 × 255 rounds to 3.
    static constexpr float hitAreaAlpha = 0.01f;

    //==============================================================================
    // One round step button; a click moves the step to the next effect.
    class StepButton : public juce::Button
    {
    public:
        StepButton (juce::RangedAudioParameter* stepParameter, int stepNumber, bool isCurrentStep);
        ~StepButton() override;

        // Index of the step's current effect (0 DRY .. 9 GATE).
        int currentEffectIndex() const;
        // Moves the step to the next effect (GATE wraps to DRY) as one change gesture.
        void advanceEffect();

        // Takes the parameter's effect as the one to draw; true when it differs from the one drawn,
        // so the caller knows the whole disc needs painting.
        bool followParameter();
        int getShownEffect() const noexcept { return shownEffect; }

        juce::RangedAudioParameter* parameter;
        int stepNumber;
        bool isCurrentStep;

    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        // Every paint draws this one effect, so a partial repaint can never mix an old and a new disc.
        int shownEffect = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepButton)
    };

    // The horizontal depth-and-chance bar under a step button.
    class StepAmountControl : public juce::Component
    {
    public:
        explicit StepAmountControl (juce::RangedAudioParameter* amountParameter);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        // Takes the parameter's value as the one to draw; true when it differs from the one drawn.
        bool followParameter();
        float getShownValue() const noexcept { return shownValue; }

        juce::RangedAudioParameter* parameter;

    private:
        void setValueFrom (const juce::MouseEvent&);
        void writeValue (float normalised);

        float shownValue = 0.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepAmountControl)
    };

    // The XY performance pad opened by XY LIVE: one point moves echo, space, motion and chaos.
    // It reads the parameters once, to open where the sound already is, and afterwards only
    // writes them; a whole drag is one change gesture per parameter.
    class XYPad : public juce::Component
    {
    public:
        explicit XYPad (juce::AudioProcessorValueTreeState& tree);
        ~XYPad() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        // Closes any open gesture and stops writing: the editor calls this when it goes away
        // while the pad's call-out box is still open.
        void releaseParameters();

        float getPuckX() const noexcept { return x; }
        float getPuckY() const noexcept { return y; }

        static constexpr int padSize = 320;

    private:
        juce::Rectangle<float> playArea() const;
        void moveTo (juce::Point<float> position);
        void applyMapping();
        void beginGestures();
        void endGestures();
        std::array<juce::RangedAudioParameter*, 4> parametersInWriteOrder() const;

        juce::RangedAudioParameter* echoParam = nullptr;
        juce::RangedAudioParameter* spaceParam = nullptr;
        juce::RangedAudioParameter* motionParam = nullptr;
        juce::RangedAudioParameter* chaosParam = nullptr;
        float x = 0.5f, y = 0.5f;
        bool gestureActive = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYPad)
    };

    // The four action buttons, each a plate with a vector icon and a one-word label.
    class RandomiseButton : public juce::Button
    {
    public:
        RandomiseButton();
    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    class ShuffleButton : public juce::Button
    {
    public:
        ShuffleButton();
    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    class FlipButton : public juce::Button
    {
    public:
        FlipButton();
    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    class RecycleButton : public juce::Button
    {
    public:
        RecycleButton();
    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    // The drag-out pad of the rendered bar. Dragging it hands the freshly re-rendered
    // preview WAV to the operating system; a click without a drag calls onClick.
    class RecycleDragPad : public juce::Component
    {
    public:
        explicit RecycleDragPad (BrewlingerAudioProcessor&);
        ~RecycleDragPad() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        std::function<void()> onClick;

        // Number of drag attempts (moves past the threshold that re-rendered or tried to
        // re-render the preview); lets tests see the threshold without a platform drag.
        int getDragAttemptCount() const noexcept { return dragAttempts; }

        static constexpr int dragThreshold = 5;

    private:
        BrewlingerAudioProcessor& processor;
        juce::Point<int> mouseDownPosition;
        bool dragStarted = false;
        int dragAttempts = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecycleDragPad)
    };

private:
    friend struct EditorTestAccess;

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void setUpKnob (int knobIndex);

    // The timer's share of one tick (StatusTimer.cpp).
    void catchUpIfShown();
    void showPendingTicks();
    void countDownFlashes (int ticks);
    void stepShake (int ticks);
    void markPlayingStep();
    void followStepParameters();
    void followCaptureState();
    void showCaptureInProgress (const char* message);
    void showStateText (const char* message);
    void countDownMessageHold (int ticks);
    void repaintClipped (juce::Rectangle<int> area);
    void followTubeReadiness();

    // Painting (EditorPainting.cpp).
    bool paintDrawnFace (juce::Graphics&);
    void paintFallbackFace (juce::Graphics&) const;
    void paintVersionBadge (juce::Graphics&) const;
    void paintFlashGlows (juce::Graphics&) const;
    void paintEmptyTube (juce::Graphics&) const;

    // Commands (CommandWiring.cpp).
    void wireCommands();
    void roll();
    void shuffle();
    void flip();
    void recycle();
    void previous();
    void stepRecipe (int delta);
    void recipeChosen();
    void openXyLive();
    void flashButton (int index);
    // A command's message, held on the line for a while; an error is held longer.
    void showStatus (const juce::String& message);
    void showError (const juce::String& message);
    void showSelectorText (const char* text);
    bool patternCommandRan (bool ran, const brewlinger::EditorTexts::PatternCommandTexts&);
    juce::String refusalText (const brewlinger::EditorTexts::PatternCommandTexts&) const;
    void reportPatternCommand (const brewlinger::EditorTexts::PatternCommandTexts&);
    void reportRecipe (int index);
    bool isPreviewing() const;

    // File dialogs (FileDialogs.cpp).
    void wireFileDialogs();
    void launchChooser (const brewlinger::FileChooserRequest&, brewlinger::FileChooserLauncher::ResultCallback, bool isExport);
    void launchExport();
    void launchSavePreset();
    void launchLoadPreset();
    void exportChosen (juce::File result);
    void savePresetChosen (juce::File result);
    void loadPresetChosen (const juce::File& result);
    void showFileResult (const juce::Result& result, const char* done, const char* failed);

    // Flash counters, by button.
    enum FlashIndex
    {
        rollFlash = 0,
        shuffleFlash = 1,
        flipFlash = 2,
        recycleFlash = 3
    };
    static constexpr int flashLength = 60;
    static constexpr int shakeLength = 20;

    //==============================================================================
    BrewlingerAudioProcessor& processor;
    BrewlingerLookAndFeel lookAndFeel;

    std::array<juce::Slider, 10> knobs;
    std::array<juce::Label, 10> knobLabels;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 10> knobAttachments;

    std::array<std::unique_ptr<StepButton>, brewlinger::numSteps> stepButtons;
    std::array<std::unique_ptr<StepAmountControl>, brewlinger::numSteps> amountControls;

    std::unique_ptr<RandomiseButton> randomiseButton;
    std::unique_ptr<ShuffleButton> shuffleButton;
    std::unique_ptr<FlipButton> flipButton;
    std::unique_ptr<RecycleButton> recycleButton;
    std::unique_ptr<RecycleDragPad> dragPad;

    juce::TextButton saveButton { "SAVE" }, loadButton { "LOAD" }, previousButton { "PREVIOUS" },
        previousRecipeButton { "<" }, nextRecipeButton { ">" }, xyLiveButton { "XY LIVE" };
    juce::Label statusLabel;
    std::unique_ptr<brewlinger::FileChooserLauncher> chooserLauncher;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::ComboBox recipeBox;
    juce::Label recipeLabel;
    juce::Image logoImage;

    // The drawn face, kept for the size and display scale it was drawn at.
    juce::Image face;
    int faceWidth = 0, faceHeight = 0;
    float faceScale = 0.0f;
    bool faceIsDrawn = true; // false paints the plain fallback face instead

    bool exportChooserOpen = false;
    // Ticks left before the capture state's text may replace a command's message.
    int messageHoldLeft = 0;
    int shakeFrame = -1;
    // Timer ticks not yet shown: one while the window is seen, more while it is hidden.
    int ticksPending = 0;
    // The face shows the tube full only while a WAV waits to be dragged or saved.
    bool tubeLooksReady = false;
    std::array<int, 4> flashFrames {};

    // The open XY LIVE box, which JUCE owns; followed so the editor can close it when it goes.
    juce::Component::SafePointer<juce::CallOutBox> xyLiveBox;
    juce::Component::SafePointer<XYPad> xyLivePad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrewlingerAudioProcessorEditor)
};
