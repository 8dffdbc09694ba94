#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brewlinger
{

// A value a screen reader may read but not set, worked out each time it is asked for.
class ReadOnlyTextValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit ReadOnlyTextValue (std::function<juce::String()> textNow) : text (std::move (textNow)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};

} // namespace brewlinger
