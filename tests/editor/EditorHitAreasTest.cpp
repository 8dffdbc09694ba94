/*
 * Checks that the rectangles from EditorLayout are where controls take clicks, that they stay
 * apart, and that those drawn on the face scale with the window. One table pairs each live
 * component with its computed rectangle, and the tests walk that table over several window sizes.
 * Clicks are simulated by asking the editor which component lies at a point, so no mouse events
 * are sent.
 */
#include "Editor/EditorLayout.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using Access = EditorTestAccess;
using Editor = BrewlingerAudioProcessorEditor;
using brewlinger::EditorLayout;
using Rect = juce::Rectangle<int>;

namespace
{
// Ties a live component to its computed rectangle; the pointer is borrowed from the editor, which
// must outlive the table.
struct Control
{
    juce::String name;
    juce::Component* component;
    Rect drawn; // where the layout, and so the face or the control itself, draws it
};

// The layout must be computed for the editor's current size if component bounds are to be compared
// with it. The overlap test reads only the computed rectangles, so it never resizes the editor.
std::vector<Control> clickableControls (Editor& e, const EditorLayout& l)
{
    std::vector<Control> controls {
        { "ROLL", &Access::randomiseButton (e), l.randomiseButton },
        { "SHUFFLE", &Access::shuffleButton (e), l.shuffleButton },
        { "FLIP", &Access::flipButton (e), l.flipButton },
        { "RECYCLE", &Access::recycleButton (e), l.recycleButton },
        { "tube", &Access::dragPad (e), l.dragPad },
        { "SAVE", &Access::saveButton (e), l.saveButton },
        { "LOAD", &Access::loadButton (e), l.loadButton },
        { "PREVIOUS", &Access::previousButton (e), l.previousButton },
        { "XY LIVE", &Access::xyLiveButton (e), l.xyLiveButton },
        { "<", &Access::previousRecipeButton (e), l.previousRecipeButton },
        { "selector", &Access::recipeBox (e), l.recipeBox },
        { ">", &Access::nextRecipeButton (e), l.nextRecipeButton },
    };
    for (int i = 0; i < 16; ++i)
    {
        controls.push_back ({ "step " + juce::String (i + 1), &Access::stepButton (e, i), l.stepButtons[(size_t) i] });
        controls.push_back ({ "amount " + juce::String (i + 1), &Access::amountControl (e, i), l.amountControls[(size_t) i] });
    }
    for (int k = 0; k < 10; ++k)
        controls.push_back ({ "knob " + juce::String (k), &Access::knob (e, k), l.knobs[(size_t) k] });
    return controls;
}

// The control that takes a click at p (a knob's text box answers for its knob).
juce::Component* childHitAt (Editor& e, juce::Point<int> p)
{
    return controlHolding (e, e.getComponentAt (p));
}

// The centre and a point just inside the middle of each edge.
std::vector<juce::Point<int>> probesOf (Rect r)
{
    const auto c = r.getCentre();
    // Right and bottom are exclusive in a JUCE rectangle, hence the -1. For { 81, 100, 78, 78 }
    // the probes are (120, 139), (81, 139), (158, 139), (120, 100) and (120, 177).
    return { c, { r.getX(), c.y }, { r.getRight() - 1, c.y }, { c.x, r.getY() }, { c.x, r.getBottom() - 1 } };
}

constexpr std::pair<int, int> sizes[] { { 800, 600 }, { 1000, 750 }, { 1400, 1050 } };
} // namespace

TEST (EditorHitAreas, EveryControlTakesTheClicksWhereItIsDrawnAndNoOther)
{
    OpenEditor open;
    auto& e = open.editor;
    // getComponentAt passes over invisible components, so without this and the next line the
    // probes would find nothing, or miss the tube.
    e.setVisible (true);
    Access::dragPad (e).setVisible (true); // shown while a preview waits

    for (const auto [w, h] : sizes)
    {
        e.setSize (w, h);
        const auto layout = EditorLayout::compute (w, h);
        for (const auto& control : clickableControls (e, layout))
        {
            // Compared before probing, so a failure tells a misplaced component from one that is
            // covered by another.
            EXPECT_EQ (control.component->getBounds(), control.drawn) << control.name << " at " << w;
            for (const auto p : probesOf (control.drawn))
            {
                auto* hit = childHitAt (e, p);
                EXPECT_EQ (hit, control.component) << control.name << " at " << w << "x" << h << ", click at " << p.toString()
                                                   << " reached " << (hit != nullptr ? hit->getName() : juce::String ("nothing"));
            }
        }
    }
}

TEST (EditorHitAreas, NoTwoControlsOverlapAtAnySize)
{
    OpenEditor open;
    auto& e = open.editor;
    for (int w = 800; w <= 1400; w += 20)
    {
        // Exact at each step, since every width here is a multiple of 4: 820 gives 615.
        const int h = w * 3 / 4;
        const auto controls = clickableControls (e, EditorLayout::compute (w, h));
        // Starting b after a visits each pair once and never compares a control with itself.
        // Rectangles that merely share an edge pass: at 1000 wide "<" ends at 761, where the
        // selector begins.
        for (size_t a = 0; a < controls.size(); ++a)
            for (size_t b = a + 1; b < controls.size(); ++b)
                EXPECT_FALSE (controls[a].drawn.intersects (controls[b].drawn)) << controls[a].name << " and " << controls[b].name << " at " << w;
    }
}

// The face is drawn as one picture scaled with the window: its own controls scale with it
// instead of stopping at a fixed size.
TEST (EditorHitAreas, FaceDrawnControlsScaleWithTheWindow)
{
    const auto reference = EditorLayout::compute (EditorLayout::artReferenceWidth, EditorLayout::artReferenceHeight);
    for (const auto [w, h] : sizes)
    {
        const auto l = EditorLayout::compute (w, h);
        const auto scaled = [&] (Rect r) { return EditorLayout::scaledFromReference (r, w, h); };
        EXPECT_EQ (l.randomiseButton, scaled (reference.randomiseButton)) << w;
        EXPECT_EQ (l.recycleButton, scaled (reference.recycleButton)) << w;
        EXPECT_EQ (l.saveButton, scaled (reference.saveButton)) << w;
        EXPECT_EQ (l.loadButton, scaled (reference.loadButton)) << w;
        EXPECT_EQ (l.dragPad, scaled (reference.dragPad)) << w;
        EXPECT_LE (l.saveButton.getBottom(), l.flipButton.getY()) << "SAVE stands above the FLIP neck at " << w;
        EXPECT_GE (l.statusLabel.getY(), l.previousButton.getBottom()) << "the status line is under PREVIOUS at " << w;
    }
    // Agrees with rounding the edges rather than the width: from the opening size's 81 to 159, a
    // factor of 1.4 gives 113.4 and 222.6, so 113 to 223, while 78 * 1.4 alone would round to 109.
    EXPECT_EQ (EditorLayout::compute (1400, 1050).randomiseButton.getWidth(), 110);
}
