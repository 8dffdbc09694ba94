#include "Standalone/StandaloneWindow.h"

#include "editor/WindowOnScreen.h"

#include <gtest/gtest.h>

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
