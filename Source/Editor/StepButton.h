#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace brewlinger
{

// One round step button; a click moves the step to the next effect. It draws the effect it last
// took from its parameter, whether it is the playing step, and a light when the step fired.
class StepButton : public juce::Button
{
public:
    StepButton (juce::RangedAudioParameter* stepParameter, int stepNumber, bool isCurrentStep);
    ~StepButton() override;

    // Index of the step's current effect (0 DRY .. 9 GATE).
    int currentEffectIndex() const;
    // Moves the step to the next effect (GATE wraps to DRY) as one change gesture.
    void advanceEffect();
    // Moves the step by delta effects, wrapping round, as one change gesture.
    void moveEffectBy (int delta);
    // The step's effect as a screen reader says it ("DRY", "ECHO", ... "GATE").
    juce::String getEffectName() const;

    // Up and Right move to the next effect, Down and Left to the one before; Enter and Space
    // press the button.
    bool keyPressed (const juce::KeyPress&) override;

    // Takes the parameter's effect as the one to draw; true when it differs from the one drawn,
    // so the caller knows the whole disc needs painting.
    bool followParameter();
    int getShownEffect() const noexcept { return shownEffect; }

    // How brightly the disc shows that its step just fired: 1 at the fire, fading to 0. True
    // when it differs from the level drawn.
    bool setLightLevel (float level) noexcept;
    float getLightLevel() const noexcept { return lightLevel; }

    juce::RangedAudioParameter* parameter;
    int stepNumber;
    bool isCurrentStep;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void paintLight (juce::Graphics&, juce::Colour face, float diameter) const;

    // Every paint draws this one effect, so a partial repaint can never mix an old and a new disc.
    int shownEffect = 0;
    float lightLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepButton)
};

} // namespace brewlinger
