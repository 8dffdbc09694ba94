#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brewlinger
{

// Space presses the focused button, as Enter does (JUCE's buttons answer Enter only).
struct SpacePressesButtons : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
    {
        auto* button = dynamic_cast<juce::Button*> (origin);
        if (button == nullptr || ! button->isEnabled() || key != juce::KeyPress (juce::KeyPress::spaceKey))
            return false;
        button->triggerClick();
        return true;
    }
};

inline SpacePressesButtons& spacePresses()
{
    static SpacePressesButtons listener;
    return listener;
}

// One part of the window: a see-through layer as large as the window, so its controls sit at the
// layout's window coordinates and its glows and animations may reach past them. It takes no
// click itself: a click anywhere but on one of its controls reaches what lies beneath.
class EditorSection : public juce::Component
{
public:
    EditorSection() { setInterceptsMouseClicks (false, true); }

    // Opacity of the hit areas over the face's own drawn controls: 0.01 x 255 rounds to 3.
    static constexpr float hitAreaAlpha = 0.01f;
    // How often the window ticks; sections count their animations and holds in these ticks.
    static constexpr int tickPeriodMs = 33;

protected:
    // Makes a control reachable with Tab (at its place in the section's order, counted from 1),
    // names it for screen readers and gives it its tooltip. A click does not take the keyboard
    // focus, so the focus ring shows only for those who use the keyboard. Buttons answer Space as
    // well as Enter.
    static void offerToKeyboard (juce::Component& control, int focusOrder, const juce::String& title, const juce::String& tooltip)
    {
        control.setWantsKeyboardFocus (true);
        control.setMouseClickGrabsKeyboardFocus (false);
        control.setExplicitFocusOrder (focusOrder);
        control.setTitle (title);
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control))
            client->setTooltip (tooltip);
        if (dynamic_cast<juce::Button*> (&control) != nullptr)
            control.addKeyListener (&spacePresses());
    }

    // A text button's face, its face while on, and its text colours.
    static void setTextButtonColours (juce::TextButton& button, juce::Colour face, juce::Colour on, juce::Colour textOff)
    {
        button.setColour (juce::TextButton::buttonColourId, face);
        button.setColour (juce::TextButton::buttonOnColourId, on);
        button.setColour (juce::TextButton::textColourOffId, textOff);
    }

    static void setTextButtonColours (juce::TextButton& button, juce::Colour face, juce::Colour on, juce::Colour textOff,
                                      juce::Colour textOn)
    {
        setTextButtonColours (button, face, on, textOff);
        button.setColour (juce::TextButton::textColourOnId, textOn);
    }

    // Repaints the part of area that lies inside the window.
    void repaintClipped (juce::Rectangle<int> area)
    {
        const auto clipped = area.getIntersection (getLocalBounds());
        if (! clipped.isEmpty())
            repaint (clipped);
    }
};

} // namespace brewlinger
