#pragma once

#include "BrewlingerLookAndFeel.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The plug-in window: the interface picture with the live controls on top. The
// picture's own buttons are made clickable by near-invisible hit areas placed over them.
class BrewlingerAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       private juce::Timer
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

        juce::RangedAudioParameter* parameter;
        int stepNumber;
        bool isCurrentStep;

    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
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

        juce::RangedAudioParameter* parameter;

    private:
        void setValueFrom (const juce::MouseEvent&);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepAmountControl)
    };

    // The XY performance pad opened by XY LIVE.
    class XYPad;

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
    void setUpKnob (int knobIndex);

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
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::ComboBox recipeBox;
    juce::Label recipeLabel;
    juce::Image logoImage;
    juce::Image interfaceImage;

    bool exportChooserOpen = false;
    bool renderAttempted = false;
    int shakeFrame = -1;
    std::array<int, 4> flashFrames {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrewlingerAudioProcessorEditor)
};
