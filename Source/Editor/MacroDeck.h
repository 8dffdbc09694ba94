#pragma once

#include "Editor/EditorSection.h"
#include "Parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace brewlinger
{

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

    std::array<juce::Slider, numKnobs> knobs;
    std::array<juce::Label, numKnobs> captions;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroDeck)
};

} // namespace brewlinger
