#include "EditorTestSupport.h"
#include "WindowOnScreen.h"

#include <gtest/gtest.h>

#include <functional>

// The window without a mouse: Tab visits every control in reading order, each answers its keys,
// and each tells a screen reader what it is, what it holds and what it can do.
using Access = EditorTestAccess;
using Editor = BrewlingerAudioProcessorEditor;
using Role = juce::AccessibilityRole;
using Action = juce::AccessibilityActionType;

namespace
{
struct NamedControl
{
    juce::String name;
    juce::Component* component;
};

// Every control, in the order Tab visits them: the recipe bar, the flasks, the tube, the steps
// (each disc, then its bar) and the knobs.
std::vector<NamedControl> controlsInTabOrder (Editor& e)
{
    std::vector<NamedControl> controls {
        { "<", &Access::previousRecipeButton (e) },
        { "selector", &Access::recipeBox (e) },
        { ">", &Access::nextRecipeButton (e) },
        { "SAVE", &Access::saveButton (e) },
        { "LOAD", &Access::loadButton (e) },
        { "ROLL", &Access::randomiseButton (e) },
        { "SHUFFLE", &Access::shuffleButton (e) },
        { "FLIP", &Access::flipButton (e) },
        { "RECYCLE", &Access::recycleButton (e) },
        { "XY LIVE", &Access::xyLiveButton (e) },
        { "tube", &Access::dragPad (e) },
        { "PREVIOUS", &Access::previousButton (e) },
    };
    for (int i = 0; i < brewlinger::numSteps; ++i)
    {
        controls.push_back ({ "step " + juce::String (i + 1), &Access::stepButton (e, i) });
        controls.push_back ({ "amount " + juce::String (i + 1), &Access::amountControl (e, i) });
    }
    for (int k = 0; k < 10; ++k)
        controls.push_back ({ "knob " + juce::String (k), &Access::knob (e, k) });
    return controls;
}

// An editor with a preview waiting (so the tube offers its WAV) in a window on the desktop.
struct KeyboardFixture
{
    KeyboardFixture()
    {
        open.startPreviewing();
        chooser = &Access::useChooserLauncher<ScriptedFileChooser> (open.editor);
        // The window takes the keyboard from the desktop before the test starts pressing keys.
        host.window.toFront (true);
        HostWindow::settle (300);
    }

    ~KeyboardFixture()
    {
        if (auto* box = Access::xyLiveBox (open.editor))
            box->exitModalState (0);
        HostWindow::settle (50);
    }

    // Presses a key where the window's keyboard focus is, as the window's peer passes it on.
    void press (const juce::KeyPress& key)
    {
        auto* peer = host.window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (key);
        HostWindow::settle (30);
    }

    PreparedEditor open;
    HostWindow host { open.editor };
    ScriptedFileChooser* chooser = nullptr;
};

} // namespace

// Tab and Shift-Tab move the focus as the window's keyboard traverser says (the window's peer asks
// it on every Tab nobody else takes); walked here directly, as the desktop's own focus may move
// under a headless test.
TEST (EditorKeyboard, TabVisitsEveryControlInReadingOrderAndComesRound)
{
    KeyboardFixture f;
    auto& e = f.open.editor;
    const auto controls = controlsInTabOrder (e);
    const auto nameOf = [&] (juce::Component* c) {
        for (const auto& control : controls)
            if (control.component == c)
                return control.name;
        return c == nullptr ? juce::String ("nothing") : "another component (" + c->getName() + ")";
    };

    auto traverser = e.createKeyboardFocusTraverser();
    auto* current = traverser->getDefaultComponent (&e);
    for (const auto& expected : controls)
    {
        EXPECT_EQ (nameOf (current), expected.name);
        if (current == nullptr)
            break;
        current = current->createKeyboardFocusTraverser()->getNextComponent (current);
    }
    EXPECT_EQ (current, nullptr) << "past the last control: " << nameOf (current);
    EXPECT_EQ (traverser->getAllComponents (&e).size(), controls.size()) << "Tab comes round to the first control";

    // Focus follows: a Tab from the last control comes round to the first, Shift-Tab goes back.
    auto& lastKnob = Access::knob (e, 9);
    lastKnob.grabKeyboardFocus();
    lastKnob.moveKeyboardFocusToSibling (true);
    EXPECT_EQ (nameOf (juce::Component::getCurrentlyFocusedComponent()), controls.front().name);
    controls.front().component->moveKeyboardFocusToSibling (false);
    EXPECT_EQ (nameOf (juce::Component::getCurrentlyFocusedComponent()), controls.back().name);
}

TEST (EditorKeyboard, EveryControlAnswersItsKeys)
{
    KeyboardFixture f;
    auto& e = f.open.editor;
    auto& p = f.open.processor;
    const auto space = juce::KeyPress (juce::KeyPress::spaceKey);
    const auto enter = juce::KeyPress (juce::KeyPress::returnKey);
    const auto up = juce::KeyPress (juce::KeyPress::upKey);
    const auto down = juce::KeyPress (juce::KeyPress::downKey);
    const auto right = juce::KeyPress (juce::KeyPress::rightKey);

    const auto program = [&] { return juce::String (p.getCurrentProgram()); };
    const auto dialogs = [&] { return juce::String ((int) f.chooser->requests.size()); };
    const auto flash = [&] (int k) { return [&e, k] { return juce::String (Access::flashFrames (e)[(size_t) k]); }; };
    const auto status = [&] { return Access::statusLabel (e).getText(); };
    const auto effect = [&] (int i) { return [&e, i] { return juce::String (Access::stepButton (e, i).getShownEffect()); }; };
    const auto amount = [&] (int i) { return [&e, i] { return juce::String (Access::amountControl (e, i).getShownValue()); }; };
    const auto knob = [&] (int k) { return [&e, k] { return juce::String (Access::knob (e, k).getValue()); }; };

    struct KeyCase
    {
        const char* name;
        juce::Component* control;
        juce::KeyPress key;
        std::function<juce::String()> observe;
    };
    const std::vector<KeyCase> cases {
        { "< with Enter", &Access::previousRecipeButton (e), enter, program },
        { "> with Space", &Access::nextRecipeButton (e), space, program },
        { "selector with Down", &Access::recipeBox (e), down, program },
        { "SAVE with Enter", &Access::saveButton (e), enter, dialogs },
        { "LOAD with Space", &Access::loadButton (e), space, dialogs },
        { "ROLL with Space", &Access::randomiseButton (e), space, flash (0) },
        { "SHUFFLE with Enter", &Access::shuffleButton (e), enter, flash (1) },
        { "FLIP with Space", &Access::flipButton (e), space, flash (2) },
        { "RECYCLE with Enter", &Access::recycleButton (e), enter, flash (3) },
        { "PREVIOUS with Space", &Access::previousButton (e), space, status },
        { "step 1 with Up", &Access::stepButton (e, 0), up, effect (0) },
        { "step 2 with Down", &Access::stepButton (e, 1), down, effect (1) },
        { "step 3 with Space", &Access::stepButton (e, 2), space, effect (2) },
        { "amount 1 with Down", &Access::amountControl (e, 0), down, amount (0) },
        { "amount 2 with Left", &Access::amountControl (e, 1), juce::KeyPress (juce::KeyPress::leftKey), amount (1) },
        { "knob 0 with Down", &Access::knob (e, 0), down, knob (0) },
        { "knob 9 with Right", &Access::knob (e, 9), right, knob (9) },
    };

    for (const auto& c : cases)
    {
        Access::setFlashFrames (e, {});
        Access::statusLabel (e).setText ({}, juce::dontSendNotification);
        c.control->grabKeyboardFocus();
        ASSERT_TRUE (c.control->hasKeyboardFocus (false)) << c.name;
        const auto before = c.observe();
        f.press (c.key);
        EXPECT_NE (c.observe(), before) << c.name;
    }

    // The tube exports, XY LIVE opens its pad, Enter opens the recipe menu.
    Access::dragPad (e).grabKeyboardFocus();
    f.press (enter);
    EXPECT_TRUE (Access::exportChooserOpen (e));

    Access::xyLiveButton (e).grabKeyboardFocus();
    f.press (space);
    ASSERT_NE (Access::xyLivePad (e), nullptr);
    auto& pad = *Access::xyLivePad (e);
    EXPECT_TRUE (pad.hasKeyboardFocus (false)) << "the pad takes the keyboard as it opens";
    const auto puck = juce::Point<float> (pad.getPuckX(), pad.getPuckY());
    f.press (right);
    f.press (up);
    EXPECT_GT (pad.getPuckX(), puck.x);
    EXPECT_GT (pad.getPuckY(), puck.y);
    auto* padAccess = pad.getAccessibilityHandler();
    ASSERT_NE (padAccess, nullptr);
    EXPECT_EQ (padAccess->getTitle(), "XY pad");
    EXPECT_TRUE (padAccess->getValueInterface()->getCurrentValueAsString().contains ("%"));
    Access::xyLiveBox (e)->exitModalState (0);
    HostWindow::settle (50);

    auto& selector = Access::recipeBox (e);
    selector.grabKeyboardFocus();
    f.press (enter);
    EXPECT_TRUE (selector.isPopupActive());
    selector.hidePopup();
}

TEST (EditorKeyboard, FocusShowsAsARingOnlyWhileAControlHasIt)
{
    KeyboardFixture f;
    auto& e = f.open.editor;
    const auto snapshot = [&] { return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f); };
    const auto unfocused = snapshot();

    auto& flip = Access::flipButton (e);
    flip.grabKeyboardFocus();
    ASSERT_TRUE (flip.hasKeyboardFocus (false));
    const auto focused = snapshot();

    const auto ring = flip.getBounds().expanded (6);
    int changedInRing = 0, changedElsewhere = 0;
    for (int y = 0; y < e.getHeight(); ++y)
        for (int x = 0; x < e.getWidth(); ++x)
            if (unfocused.getPixelAt (x, y) != focused.getPixelAt (x, y))
                ++(ring.contains (x, y) ? changedInRing : changedElsewhere);
    EXPECT_GT (changedInRing, 0);
    EXPECT_EQ (changedElsewhere, 0);
}

TEST (EditorAccessibility, EveryControlHasATitleRoleValueAndActions)
{
    KeyboardFixture f; // accessibility handlers exist only for a window on the desktop
    auto& e = f.open.editor;

    struct Expected
    {
        Role role;
        bool hasValue;
        bool pressable;
    };
    const auto expectedFor = [&] (const juce::Component* c) -> Expected {
        if (dynamic_cast<const juce::Slider*> (c) != nullptr || dynamic_cast<const brewlinger::StepAmountControl*> (c) != nullptr)
            return { Role::slider, true, false };
        if (dynamic_cast<const juce::ComboBox*> (c) != nullptr)
            return { Role::comboBox, true, true };
        if (dynamic_cast<const brewlinger::StepButton*> (c) != nullptr)
            return { Role::button, true, true };
        return { Role::button, false, true };
    };

    for (const auto& [name, component] : controlsInTabOrder (e))
    {
        SCOPED_TRACE (name);
        auto* handler = component->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        const auto expected = expectedFor (component);
        EXPECT_TRUE (handler->getTitle().isNotEmpty());
        EXPECT_EQ (handler->getRole(), expected.role);
        EXPECT_EQ (handler->getValueInterface() != nullptr, expected.hasValue);
        if (auto* value = handler->getValueInterface())
            EXPECT_TRUE (value->getCurrentValueAsString().isNotEmpty());
        EXPECT_EQ (handler->getActions().contains (Action::press), expected.pressable);
    }

    // The values say what a screen reader's user needs: the step's effect, the amount in percent.
    auto& step = Access::stepButton (e, 0);
    step.parameter->setValueNotifyingHost (0.0f);
    step.followParameter();
    EXPECT_EQ (step.getAccessibilityHandler()->getTitle(), "Step 1");
    auto* stepValue = step.getAccessibilityHandler()->getValueInterface();
    EXPECT_EQ (stepValue->getCurrentValueAsString(), "DRY");
    step.getAccessibilityHandler()->getActions().invoke (Action::press);
    HostWindow::settle (30);
    EXPECT_EQ (stepValue->getCurrentValueAsString(), "ECHO");

    auto* amount = Access::amountControl (e, 0).getAccessibilityHandler()->getValueInterface();
    amount->setValue (0.25);
    EXPECT_EQ (amount->getCurrentValueAsString(), "25%");
    EXPECT_FLOAT_EQ (Access::amountControl (e, 0).parameter->getValue(), 0.25f);
}

// A knob steps 1 % of its range per arrow and 10 % per page, and Home and End reach its ends,
// whatever the knob's range (the output knob's is in decibels). The keys are handed to the knob
// itself; that a focused knob gets its keys from the window is EveryControlAnswersItsKeys' part.
TEST (EditorKeyboard, KnobsStepInCountableStepsAndReachTheirEnds)
{
    OpenEditor open;
    struct KeyStep
    {
        int keyCode;
        double fraction; // of the range, from the minimum
    };
    const KeyStep steps[] = {
        { juce::KeyPress::homeKey, 0.0 },     { juce::KeyPress::upKey, 0.01 },      { juce::KeyPress::rightKey, 0.02 },
        { juce::KeyPress::pageUpKey, 0.12 },  { juce::KeyPress::downKey, 0.11 },    { juce::KeyPress::pageDownKey, 0.01 },
        { juce::KeyPress::endKey, 1.0 },      { juce::KeyPress::leftKey, 0.99 },
    };
    for (const int k : { 0, 9 })
    {
        auto& knob = Access::knob (open.editor, k);
        SCOPED_TRACE (knob.getComponentID());
        const auto range = knob.getMaximum() - knob.getMinimum();
        for (const auto& step : steps)
        {
            EXPECT_TRUE (knob.keyPressed (juce::KeyPress (step.keyCode)));
            EXPECT_NEAR (knob.getValue(), knob.getMinimum() + step.fraction * range, range * 1e-4) << "after key " << step.keyCode;
        }
    }
}

// Every control has a short tooltip, which the editor shows inside the host's window after the
// usual pause.
TEST (EditorTooltips, EveryControlHasOneAndTheEditorShowsThem)
{
    OpenEditor open;
    auto* tips = open.editor.getTooltipWindow();
    ASSERT_NE (tips, nullptr);
    EXPECT_EQ (tips->getParentComponent(), &open.editor);
    juce::StringArray seen;
    for (const auto& [name, component] : controlsInTabOrder (open.editor))
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (component);
        ASSERT_NE (client, nullptr) << name;
        const auto tip = client->getTooltip();
        EXPECT_TRUE (tip.isNotEmpty()) << name;
        EXPECT_LT (tip.length(), 80) << name << ": " << tip;
        seen.addIfNotAlreadyThere (tip);
    }
    EXPECT_GE (seen.size(), 20) << "the tips say what each control does, not one text for all";
}

