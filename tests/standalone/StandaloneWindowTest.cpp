#include "Editor/PluginEditor.h"
#include "Standalone/StandaloneWindow.h"

#include "editor/WindowOnScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace brewlinger;

// The app as it starts, on whatever audio the machine has (none on a build machine): Tab goes
// into the editor from the first press, and again after the tempo was typed, when the focus
// has nowhere left to be.
TEST (StandaloneWindow, TabStartsInTheEditorFromLaunchAndAfterTheTempoWasTyped)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    StandaloneWindow window ("Brewlinger", settings, {});
    window.setVisible (true);
    window.toFront (true);
    HostWindow::settle (300);

    auto* editor = window.getContent()->getEditor();
    ASSERT_NE (editor, nullptr);
    const auto controls = editor->createKeyboardFocusTraverser()->getAllComponents (editor);
    ASSERT_FALSE (controls.empty());
    ASSERT_FALSE (editor->hasKeyboardFocus (true)) << "no control has the keyboard at launch";

    const juce::KeyPress tab (juce::KeyPress::tabKey);
    EXPECT_TRUE (window.keyPressed (tab));
    EXPECT_TRUE (controls.front()->hasKeyboardFocus (false)) << "the first control after launch";

    auto& tempo = window.getContent()->getTransportBar().getTempoSlider();
    tempo.showTextBox();
    tempo.hideTextBox (true);
    juce::Component::unfocusAllComponents();
    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (controls.back()->hasKeyboardFocus (false)) << "Shift-Tab from nowhere goes to the last control";

    // With a control focused, Tab is the editor's own business.
    EXPECT_FALSE (window.keyPressed (tab));
    EXPECT_TRUE (controls.back()->hasKeyboardFocus (false));
}

// The app's real window on whatever screen the test runs on; CTest also runs it on a 1366 x 768
// laptop screen of its own (tests/CMakeLists.txt), where the default window is taller than the
// screen: on its first run, and from a position remembered above the screen, the whole window
// and so its title bar (Options, close) stands inside the screen's usable area.
TEST (StandaloneWindowOnScreen, OpensInsideTheScreensUsableAreaOnFirstRunAndFromARememberedPositionOffIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto usable = display->userArea;

    for (const bool remembered : { false, true })
    {
        SCOPED_TRACE (remembered ? "remembered at (100, -25)" : "first run");
        juce::PropertySet settings;
        if (remembered)
        {
            settings.setValue ("windowX", 100);
            settings.setValue ("windowY", -25);
        }
        StandaloneWindow window ("Brewlinger", settings, {});
        window.setVisible (true);
        HostWindow::settle (200);
        std::printf ("[ figures  ] screen %s, usable %s, window %s\n", display->totalArea.toString().toRawUTF8(),
                     usable.toString().toRawUTF8(), window.getBounds().toString().toRawUTF8());
        EXPECT_TRUE (usable.contains (window.getBounds())) << window.getBounds().toString();
        EXPECT_GE (window.getContent()->getEditor()->getHeight(), 600) << "the editor keeps its smallest size";
    }
}

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Minimised by a window manager (WM_STATE Iconic, then unmapped, as window managers do: the
// virtual display has none), the app's editor ticks slowly and its transport bar with it; back
// on screen, at full rate again.
TEST (StandaloneWindowOnScreen, MinimisedTheEditorTicksSlowly)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    StandaloneWindow window ("Brewlinger", settings, {});
    window.setVisible (true);
    HostWindow::settle (300);
    auto& editor = dynamic_cast<BrewlingerAudioProcessorEditor&> (*window.getContent()->getEditor());
    const auto pumpUntil = [] (auto condition, int limitMs) { return HostWindow::settleUntil (condition, limitMs); };
    ASSERT_TRUE (pumpUntil ([&] { return ! editor.isTickingSlowly(); }, 1000));

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto handle = (Window) window.getPeer()->getNativeHandle();
    const Atom state = XInternAtom (display, "WM_STATE", False);
    long iconic[2] = { IconicState, None };
    XChangeProperty (display, handle, state, state, 32, PropModeReplace, reinterpret_cast<unsigned char*> (iconic), 2);
    XUnmapWindow (display, handle);
    XSync (display, False);
    EXPECT_TRUE (pumpUntil ([&] { return window.isMinimised(); }, 2000)) << "JUCE did not see the window minimised";
    EXPECT_TRUE (pumpUntil ([&] { return editor.isTickingSlowly(); }, 2000));

    long normal[2] = { NormalState, None };
    XChangeProperty (display, handle, state, state, 32, PropModeReplace, reinterpret_cast<unsigned char*> (normal), 2);
    XMapWindow (display, handle);
    XSync (display, False);
    EXPECT_TRUE (pumpUntil ([&] { return ! editor.isTickingSlowly(); }, 2000));
    XCloseDisplay (display);
}
