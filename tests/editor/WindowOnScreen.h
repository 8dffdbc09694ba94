#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Records every area the window asks to have painted: a repaint of the editor or of any of its
// children reaches the top-level component's cached image as an invalidated area before it
// reaches the window. On a component that is itself the window the image is never asked to
// paint (the window paints the component directly), so recording changes nothing on screen.
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    // Puts a recorder on the component, which owns it from then on; the repaint that putting it
    // there asks for is not recorded.
    static RepaintRecorder& attachTo (juce::Component& c)
    {
        auto* recorder = new RepaintRecorder (c);
        c.setCachedComponentImage (recorder);
        recorder->clear();
        return *recorder;
    }

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    juce::int64 pixels() const
    {
        juce::int64 sum = 0;
        for (auto& a : areas)
            sum += (juce::int64) a.getWidth() * a.getHeight();
        return sum;
    }

    void clear() { areas.clear(); }

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;
};

// Shows a component in a window on the desktop, as a host shows the editor in a window of its own
// (needs a display: run under xvfb-run).
struct HostWindow
{
    explicit HostWindow (juce::Component& content)
    {
        // The virtual display's pointer starts in the middle of the screen, over a knob of a
        // window that opens there: the hover it would report at some moment of a test repaints.
        juce::Desktop::setMousePosition ({ 4000, 4000 });
        window.setContentNonOwned (&content, true);
        window.setVisible (true);
        settle();
    }

    ~HostWindow() { window.clearContentComponent(); }

    // Lets the window paint what it was asked to.
    static void settle (int milliseconds = 100) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    // Runs the message loop until the condition holds or the time is up; whether it holds.
    template <typename Condition>
    static bool settleUntil (Condition condition, int limitMs)
    {
        for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
             ! condition() && juce::Time::getMillisecondCounter() < deadline;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    juce::DocumentWindow window { "Brewlinger", juce::Colours::black, 0 };
};
