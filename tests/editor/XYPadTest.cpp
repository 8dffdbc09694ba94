/*
 * Sends synthetic mouse events straight to a pad bound to a processor's parameters and checks the
 * four sends it writes, the puck position it works out from them and the gestures it opens and
 * closes. The fixture owns the processor and is made before the pad, so the parameters outlive the
 * pad. Tests that need a starting sound set it before building the pad, which takes its position
 * from it.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using Pad = brewlinger::XYPad;

namespace
{
struct Sends
{
    float echo, space, motion, chaos;
};

struct PadFixture
{
    // Must stay the first member: members are destroyed in reverse, so JUCE's message system is
    // there before the processor and until after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();

    float value (const char* id) const
    {
        auto* p = tree.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    Sends sends() const { return { value ("echo"), value ("space"), value ("motion"), value ("chaos") }; }

    void set (const Sends& s)
    {
        processor.setParameterValue ("echo", s.echo);
        processor.setParameterValue ("space", s.space);
        processor.setParameterValue ("motion", s.motion);
        processor.setParameterValue ("chaos", s.chaos);
    }
};

void expectSends (const Sends& actual, const Sends& expected)
{
    EXPECT_NEAR (actual.echo, expected.echo, 1e-4f);
    EXPECT_NEAR (actual.space, expected.space, 1e-4f);
    EXPECT_NEAR (actual.motion, expected.motion, 1e-4f);
    EXPECT_NEAR (actual.chaos, expected.chaos, 1e-4f);
}

void click (Pad& pad, juce::Point<float> at)
{
    pad.mouseDown (mouseEventAt (pad, at.x, at.y, at));
    pad.mouseUp (mouseEventAt (pad, at.x, at.y, at));
}
} // namespace

// The play area of a 320 × 320 pad is (26, 34, 268, 252); points outside it pin to its edges.
TEST (EditorXYPad, MapsThePuckToEchoSpaceMotionAndChaos)
{
    struct Case
    {
        juce::Point<float> at;
        Sends expected;
    };
    // With x and y running 0 to 1 from the bottom left, the rows fit level = 0.12 + 0.88 * y, echo
    // = x * level, space = (1 - x) * level, motion = y and chaos = 0.8 * y * y. In the last row x
    // = (93 - 26) / 268 = 0.25 and y = 1 - (97 - 34) / 252 = 0.75, so level is 0.78.
    const Case cases[] = {
        { { 160.0f, 160.0f }, { 0.28f, 0.28f, 0.5f, 0.2f } },       // centre
        { { 294.0f, 34.0f }, { 1.0f, 0.0f, 1.0f, 0.8f } },          // top right
        { { 26.0f, 286.0f }, { 0.0f, 0.12f, 0.0f, 0.0f } },         // bottom left
        { { 400.0f, -50.0f }, { 1.0f, 0.0f, 1.0f, 0.8f } },         // dragged past the top right
        { { -20.0f, 500.0f }, { 0.0f, 0.12f, 0.0f, 0.0f } },        // past the bottom left
        { { 93.0f, 97.0f }, { 0.25f * 0.78f, 0.75f * 0.78f, 0.75f, 0.8f * 0.5625f } }, // x 0.25, y 0.75
    };

    PadFixture f;
    Pad pad (f.tree);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        click (pad, c.at);
        expectSends (f.sends(), c.expected);
    }
}

TEST (EditorXYPad, OpensWhereTheSoundAlreadyIs)
{
    struct Case
    {
        Sends current;
        float x, y;
    };
    // x is echo's share of echo plus space, so 0.3 and 0.1 give 0.75; with both at 0 there is no
    // share to take.
    const Case cases[] = {
        { { 0.0f, 0.0f, 0.0f, 0.0f }, 0.5f, 0.0f },   // no sends: centred horizontally
        { { 0.0f, 0.0f, 0.0f, 0.8f }, 0.5f, 1.0f },   // chaos alone lifts the puck to the top
        { { 0.3f, 0.1f, 0.25f, 0.0f }, 0.75f, 0.25f },
        { { 0.2f, 0.2f, 0.9f, 1.0f }, 0.5f, 1.0f },   // clamped
    };

    PadFixture f;
    for (const auto& c : cases)
    {
        f.set (c.current);
        Pad pad (f.tree);
        EXPECT_NEAR (pad.getPuckX(), c.x, 1e-3f);
        EXPECT_NEAR (pad.getPuckY(), c.y, 1e-3f);
        EXPECT_EQ (pad.getWidth(), 320);
        EXPECT_EQ (pad.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    }
}

TEST (EditorXYPad, AWholeDragIsOneGesturePerParameter)
{
    PadFixture f;
    Pad pad (f.tree);
    GestureCounter echo (*f.tree.getParameter ("echo")), chaos (*f.tree.getParameter ("chaos"));

    const juce::Point<float> down (50.0f, 200.0f);
    pad.mouseDown (mouseEventAt (pad, down.x, down.y, down));
    for (float x = 60.0f; x < 250.0f; x += 40.0f)
        pad.mouseDrag (mouseEventAt (pad, x, 120.0f, down));
    EXPECT_EQ (echo.begins, 1);
    EXPECT_EQ (echo.ends, 0);
    pad.mouseUp (mouseEventAt (pad, 250.0f, 120.0f, down));

    for (const auto* counter : { &echo, &chaos })
    {
        EXPECT_EQ (counter->begins, 1);
        EXPECT_EQ (counter->ends, 1);
        // The press and five drags (x 60 to 220) make six events. The drags keep y at 120, so
        // chaos reaches five only if repeated equal values are sent too.
        EXPECT_GE (counter->changes, 5);
    }
}

TEST (EditorXYPad, DoubleClickRecentresAsOneGesture)
{
    PadFixture f;
    f.set ({ 0.9f, 0.05f, 0.1f, 0.7f });
    Pad pad (f.tree);
    GestureCounter space (*f.tree.getParameter ("space"));

    // This point lies outside the play area, past the top left, so landing on the centre values
    // shows that the position is ignored.
    pad.mouseDoubleClick (mouseEventAt (pad, 5.0f, 5.0f, { 5.0f, 5.0f }, 2));
    expectSends (f.sends(), { 0.28f, 0.28f, 0.5f, 0.2f });
    EXPECT_EQ (space.begins, 1);
    EXPECT_EQ (space.ends, 1);
    EXPECT_FLOAT_EQ (pad.getPuckX(), 0.5f);
}

TEST (EditorXYPad, ClosingMidDragEndsTheGestures)
{
    PadFixture f;
    // Outlives the pad, so it can count the end sent when the pad is destroyed without a mouseUp.
    GestureCounter motion (*f.tree.getParameter ("motion"));
    {
        Pad pad (f.tree);
        pad.mouseDown (mouseEventAt (pad, 100.0f, 100.0f, { 100.0f, 100.0f }));
    }
    EXPECT_EQ (motion.begins, 1);
    EXPECT_EQ (motion.ends, 1);
}

// Too small for its margins the pad has no play area; the puck keeps its place instead of
// dividing by zero, and nothing that is not a number reaches a parameter.
TEST (EditorXYPad, APadSmallerThanItsMarginsKeepsThePuck)
{
    PadFixture f;
    f.set ({ 0.3f, 0.1f, 0.25f, 0.0f });
    Pad pad (f.tree);
    // The margins take 320 - 268 = 52 pixels across and 320 - 252 = 68 down. The first size leaves
    // nothing on either axis, the second loses only x and the third only y, so the other axis may
    // still move.
    for (const auto [w, h] : { std::pair { 52, 68 }, std::pair { 40, 300 }, std::pair { 300, 20 } })
    {
        pad.setSize (w, h);
        const float x = pad.getPuckX(), y = pad.getPuckY();
        click (pad, { 10.0f, 10.0f });
        if (w <= 52)
            EXPECT_EQ (pad.getPuckX(), x);
        if (h <= 68)
            EXPECT_EQ (pad.getPuckY(), y);
        for (const auto v : { f.value ("echo"), f.value ("space"), f.value ("motion"), f.value ("chaos") })
            EXPECT_TRUE (std::isfinite (v));
        EXPECT_TRUE (pad.createComponentSnapshot (pad.getLocalBounds()).isValid());
    }
}
