/*
 * Pins the editor's geometry in two ways: literal pixel rectangles at the opening, smallest and
 * largest sizes, and agreement with EditorLayout::compute over the range between. The literals
 * catch a change in the layout function itself, which the agreement test would follow without
 * noticing. Tests resize a live editor and read the bounds of its components straight afterwards,
 * so the layout has to be done within setSize.
 */
#include "Editor/EditorLayout.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using Rect = juce::Rectangle<int>;

namespace
{
void expectBounds (const juce::Component& component, Rect expected, const char* what)
{
    // Doesn't stop the test, so one run lists every rectangle that has moved.
    EXPECT_EQ (component.getBounds(), expected) << what << ": " << component.getBounds().toString() << " instead of "
                                                << expected.toString();
}
} // namespace

TEST (EditorLayout, OpensAtThousandBySevenFiftyWithFourToThreeLimits)
{
    OpenEditor open;
    auto& editor = open.editor;
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 750);
    EXPECT_TRUE (editor.isResizable());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 800);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1400);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1050);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 4.0 / 3.0);

    // Dragging the bottom-right corner far out or far in stops at the limits and keeps 4:3.
    constrainer->setBoundsForComponent (&editor, { 0, 0, 2600, 1700 }, false, false, true, true);
    // Only the size matters here, so the position the constrainer chose is dropped before
    // comparing.
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), Rect (0, 0, 1400, 1050));
    constrainer->setBoundsForComponent (&editor, { 0, 0, 300, 420 }, false, false, true, true);
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), Rect (0, 0, 800, 600));
    // Both sides are within the limits but the ratio is about 1.46, so here the fixed aspect alone
    // has to correct the size. The tolerance allows for whole pixels: 1093 by 820, for instance,
    // is 1.3329 rather than 1.3333.
    constrainer->setBoundsForComponent (&editor, { 0, 0, 1200, 820 }, false, false, true, true);
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 4.0 / 3.0, 0.01);
}

// The numbers interlock, so moving one control usually means changing several. The recipe row has
// no gaps: 735 + 26 = 761, 761 + 148 = 909, and 909 + 26 = 935, which is also LOAD's right edge.
// Knob columns are 180 apart, putting OUTPUT, the fifth of its row, at 50 + 4 * 180 = 770.
TEST (EditorLayout, BoundsAtTheOpeningSizeMatchThePart)
{
    OpenEditor open;
    auto& e = open.editor;

    expectBounds (Access::recipeLabel (e), { 645, 39, 80, 28 }, "recipeLabel");
    expectBounds (Access::previousRecipeButton (e), { 735, 39, 26, 28 }, "<");
    expectBounds (Access::recipeBox (e), { 761, 39, 148, 28 }, "recipeBox");
    expectBounds (Access::nextRecipeButton (e), { 909, 39, 26, 28 }, ">");
    expectBounds (Access::dragPad (e), { 300, 86, 400, 71 }, "dragPad");
    expectBounds (Access::saveButton (e), { 735, 73, 94, 25 }, "SAVE");
    expectBounds (Access::loadButton (e), { 841, 73, 94, 25 }, "LOAD");
    expectBounds (Access::previousButton (e), { 416, 161, 169, 24 }, "PREVIOUS");
    expectBounds (Access::xyLiveButton (e), { 450, 58, 100, 24 }, "XY LIVE");
    expectBounds (Access::stepButton (e, 0), { 75, 246, 50, 72 }, "step 1");
    expectBounds (Access::amountControl (e, 0), { 76, 325, 48, 16 }, "amount 1");
    // Fifteen steps span 881 - 75 = 806 pixels, or 53.73 each, so the distance between
    // neighbouring cells can't be the same whole number throughout.
    expectBounds (Access::stepButton (e, 15), { 881, 246, 50, 72 }, "step 16");
    expectBounds (Access::amountControl (e, 15), { 882, 325, 48, 16 }, "amount 16");
    expectBounds (Access::randomiseButton (e), { 81, 100, 78, 78 }, "ROLL");
    expectBounds (Access::shuffleButton (e), { 211, 100, 78, 78 }, "SHUFFLE");
    expectBounds (Access::flipButton (e), { 711, 100, 78, 78 }, "FLIP");
    expectBounds (Access::recycleButton (e), { 841, 100, 78, 78 }, "RECYCLE");
    expectBounds (Access::statusLabel (e), { 320, 188, 360, 18 }, "status");
    expectBounds (Access::knobLabel (e, 0), { 77, 395, 126, 18 }, "PERCOLATE caption");
    expectBounds (Access::knob (e, 0), { 50, 421, 180, 142 }, "PERCOLATE");
    expectBounds (Access::knobLabel (e, 5), { 77, 554, 126, 18 }, "CHAOS caption");
    expectBounds (Access::knob (e, 5), { 50, 571, 180, 142 }, "CHAOS");
    expectBounds (Access::knob (e, 9), { 770, 571, 180, 142 }, "OUTPUT");
}

TEST (EditorLayout, TheSmallestSize)
{
    OpenEditor open;
    auto& e = open.editor;
    e.setSize (800, 600);
    const auto layout = brewlinger::EditorLayout::compute (800, 600);
    // The recipe row does not shrink in proportion: 0.8 times the opening height of 28 would be
    // 22.4, and 0.8 times the arrow width of 26 would be 20.8.
    EXPECT_EQ (layout.rowH, 24);
    EXPECT_EQ (layout.arrowW, 22);
    EXPECT_EQ (layout.act, 62);
    EXPECT_EQ (juce::roundToInt (layout.disc), 39);
    EXPECT_EQ (Access::stepButton (e, 0).getHeight(), 57);
    expectBounds (Access::previousRecipeButton (e), { 588, 31, 22, 24 }, "<");
    expectBounds (Access::nextRecipeButton (e), { 726, 31, 22, 24 }, ">");
    expectBounds (Access::randomiseButton (e), { 65, 80, 62, 62 }, "ROLL, the opening size's scaled by 0.8");
}

TEST (EditorLayout, TheLargestSize)
{
    OpenEditor open;
    auto& e = open.editor;
    e.setSize (1400, 1050);
    const auto layout = brewlinger::EditorLayout::compute (1400, 1050);
    // Don't take ROLL's width from act: at this size act is 109 but the button is 110 wide,
    // although both are 62 at the smallest size.
    EXPECT_EQ (layout.act, 109);
    EXPECT_EQ (layout.prevH, 34);
    EXPECT_EQ (layout.rowH, 40);
    EXPECT_EQ (Access::randomiseButton (e).getWidth(), 110);
    EXPECT_EQ (Access::previousButton (e).getHeight(), 34);
    // Five columns of 252 from x = 70 end at 1330, leaving the same 70 on the right. The columns
    // are 1.4 times the opening size's, but the top is not: 421 * 1.4 would be 589, not 582.
    for (int c = 0; c < 5; ++c)
        expectBounds (Access::knob (e, c), { 70 + 252 * c, 582, 252, 200 }, "upper knob");
}

TEST (EditorLayout, XyLiveAndPreviousHugTheDragPadAtEverySize)
{
    OpenEditor open;
    auto& e = open.editor;
    for (const auto [w, h] : { std::pair { 800, 600 }, std::pair { 1000, 750 }, std::pair { 1200, 900 }, std::pair { 1400, 1050 } })
    {
        e.setSize (w, h);
        // The gap stays at 4 pixels instead of scaling. At the opening size XY LIVE ends at 58 +
        // 24 = 82 and the pad starts at 86; the pad ends at 157 and PREVIOUS starts at 161.
        EXPECT_EQ (Access::xyLiveButton (e).getBottom() + 4, Access::dragPad (e).getY()) << w;
        EXPECT_EQ (Access::previousButton (e).getY(), Access::dragPad (e).getBottom() + 4) << w;
    }
}

TEST (EditorLayout, EditorUsesTheSharedLayoutFunctionAtEverySize)
{
    OpenEditor open;
    auto& e = open.editor;
    for (int w = 800; w <= 1400; w += 40)
    {
        // Widths in steps of 40 keep this division exact, so each of the sizes is truly 4:3.
        const auto h = w * 3 / 4;
        e.setSize (w, h);
        const auto layout = brewlinger::EditorLayout::compute (w, h);
        EXPECT_EQ (Access::dragPad (e).getBounds(), layout.dragPad);
        EXPECT_EQ (Access::recipeLabel (e).getBounds(), layout.recipeLabel);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (Access::stepButton (e, i).getBounds(), layout.stepButtons[(size_t) i]);
            EXPECT_EQ (Access::amountControl (e, i).getBounds(), layout.amountControls[(size_t) i]);
        }
        for (int k = 0; k < 10; ++k)
        {
            EXPECT_EQ (Access::knob (e, k).getBounds(), layout.knobs[(size_t) k]);
            EXPECT_EQ (Access::knobLabel (e, k).getBounds(), layout.knobCaptions[(size_t) k]);
        }
    }
}
