#pragma once

#include "EditorTestAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A processor with its editor open, inside an initialised JUCE GUI.
struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base { processor.createEditor() };
    BrewlingerAudioProcessorEditor& editor = EditorTestAccess::editor (*base);
};

// Counts the change gestures of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

// A synthetic mouse event at (x, y) in the component's own coordinates.
inline juce::MouseEvent mouseEventAt (juce::Component& component, float x, float y, juce::Point<float> downAt, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt, now, clicks, false);
}
