#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace brewlinger
{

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
    // The arrows move the puck by a twentieth of the pad, Home puts it back in the middle; each
    // press is one change gesture per parameter.
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    // Where the puck is, as a screen reader says it.
    juce::String describePuck() const;

    // Closes any open gesture and stops writing: the editor calls this when it goes away
    // while the pad's call-out box is still open.
    void releaseParameters();

    float getPuckX() const noexcept { return x; }
    float getPuckY() const noexcept { return y; }

    static constexpr int padSize = 320;

private:
    juce::Rectangle<float> playArea() const;
    void moveTo (juce::Point<float> position);
    // One whole change gesture that puts the puck at (newX, newY), each 0 .. 1.
    void placePuck (float newX, float newY);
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

} // namespace brewlinger
