#pragma once

#include "Editor/EditorSection.h"

namespace brewlinger
{

// The ring around the control that has the keyboard focus, drawn on a layer above every section:
// many controls are near-invisible hit areas over the drawn face and could not show a ring of
// their own. Controls take the focus only from the keyboard, so mouse users never see it.
//
// Message thread only.
class FocusRing : public EditorSection,
                  private juce::FocusChangeListener
{
public:
    FocusRing();
    ~FocusRing() override;

    void paint (juce::Graphics&) override;

    // Where the ring is drawn, in the layer's coordinates; empty while no control has the focus.
    juce::Rectangle<int> getRingArea() const;

    static constexpr int ringGap = 3;
    static constexpr float ringThickness = 2.0f;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Rectangle<int> ringShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRing)
};

} // namespace brewlinger
