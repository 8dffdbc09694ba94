#pragma once

#include "Session/BrewSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brewlinger
{

// The drag-out pad of the rendered bar. Dragging it hands the freshly re-rendered
// preview WAV to the operating system; a click without a drag calls onClick.
class RecycleDragPad : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    explicit RecycleDragPad (BrewSession&);
    ~RecycleDragPad() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // Enter and Space do what a click does.
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::function<void()> onClick;

    // Number of drag attempts (moves past the threshold that re-rendered or tried to
    // re-render the preview); lets tests see the threshold without a platform drag.
    int getDragAttemptCount() const noexcept { return dragAttempts; }

    static constexpr int dragThreshold = 5;

private:
    BrewSession& session;
    juce::Point<int> mouseDownPosition;
    bool dragStarted = false;
    int dragAttempts = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecycleDragPad)
};

} // namespace brewlinger
