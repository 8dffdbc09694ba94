#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrewlingerAudioProcessorEditor : public juce::AudioProcessorEditor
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

private:
    BrewlingerAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrewlingerAudioProcessorEditor)
};
