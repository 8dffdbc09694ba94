/*
 * Each class overrides only the painting, so hover, press and click handling stay with
 * juce::Button, and the editor attaches the work through onClick.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brewlinger
{

// The four action buttons, each a plate with a vector icon and a one-word label.
class RandomiseButton : public juce::Button
{
public:
    // The constructor's name for the base class is not what gets painted: the face shows a shorter
    // word of its own.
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

} // namespace brewlinger
