#pragma once

#include "Editor/EditorSection.h"
#include "Parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace brewlinger
{

// A knob the keyboard moves in steps a person can count: 1 % of its range per arrow, 10 % per
// page, Home and End to its ends. (JUCE's own slider steps 0.1 % per arrow and ignores the rest.)
class KeyedKnob : public juce::Slider
{
public:
    static constexpr double arrowStep = 0.01;
    static constexpr double pageStep = 0.1;

    bool keyPressed (const juce::KeyPress& key) override;
};

// The knob deck: the ten macro knobs in two rows, each with its caption, attached to their
// parameters.
//
// Message thread only.
class MacroDeck : public EditorSection
{
public:
    static constexpr int numKnobs = 10;

    explicit MacroDeck (juce::AudioProcessorValueTreeState& tree);
    ~MacroDeck() override;

    void resized() override;

    // Knob k in the order of macroParameterIds, and its caption.
    juce::Slider& getKnob (int k) noexcept { return knobs[(size_t) k]; }
    juce::Label& getCaption (int k) noexcept { return captions[(size_t) k]; }

private:
    void setUpKnob (int k, juce::AudioProcessorValueTreeState& tree);

    std::array<KeyedKnob, numKnobs> knobs;
    std::array<juce::Label, numKnobs> captions;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroDeck)
};

} // namespace brewlinger
