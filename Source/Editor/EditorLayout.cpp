/*
 * Turns a window size into control rectangles in two passes. One set of formulas, built from
 * fractions of width and height with pixel limits, gives a complete layout. At any size other than
 * the reference size, the controls painted into the face are then replaced by their reference
 * rectangles, stretched with the window. The controls placed relative to the tube are set last,
 * because they read its final rectangle.
 */
#include "Editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace brewlinger
{

namespace
{
// Round to nearest with ties to even, as the layout formulas require (nearbyint follows the
// default rounding mode, which is to-nearest-even).
int r (float x)
{
    return (int) std::nearbyint (x);
}

int clampInt (int lo, int hi, int v)
{
    return std::min (hi, std::max (lo, v));
}
} // namespace

// The flasks stand below the SAVE and LOAD plates, whose lower edge is at 0.13 of the height.
constexpr float flaskTop = 0.134f;
// The status line sits under PREVIOUS, and the step panel starts below it.
constexpr int statusGap = 3;
constexpr float statusHeight = 0.024f;
constexpr int minStatusHeight = 15;
constexpr float statusFontShare = 0.72f;
constexpr float stepPanelTop = 0.28f, stepPanelHeight = 0.185f;

// Scales the four edges rather than position and size, so a width can differ by a pixel from the
// scaled width. At 1.5 times, x 81 and width 78 give edges 121.5 and 238.5, which round to 122 and
// 238: width 116, not 117.
EditorLayout::Rect EditorLayout::scaledFromReference (Rect reference, int width, int height)
{
    const auto sx = (float) width / (float) artReferenceWidth;
    const auto sy = (float) height / (float) artReferenceHeight;
    return Rect::leftTopRightBottom (r ((float) reference.getX() * sx), r ((float) reference.getY() * sy),
                                     r ((float) reference.getRight() * sx), r ((float) reference.getBottom() * sy));
}

// The rectangles before the face-drawn controls are scaled from the opening size.
static EditorLayout computeByFormulas (int width, int height)
{
    using Rect = EditorLayout::Rect;
    const auto W = (float) width;
    const auto H = (float) height;
    EditorLayout l;

    // The selector row grows with the window, as the slot the face draws around it does.
    l.rowH = clampInt (24, 40, r (0.038f * H));
    l.arrowW = clampInt (22, 36, r (0.026f * W));
    const int rowY = r (0.052f * H);
    const int selX = r (0.735f * W);
    const int selW = r (0.2f * W);
    const int gap = std::max (5, r (0.008f * H));
    const int btnGap = std::max (8, r (0.012f * W));
    const int half = (selW - btnGap) / 2;
    l.prevH = clampInt (20, 24, r (0.035f * H));
    const int xyW = r (0.1f * W);
    l.colW = W * 0.86f * 0.0625f;
    // The smaller limit wins, so the disc fits its column. At 1000 x 750 the column is 53.75 wide,
    // and 49.75 beats 82.5.
    l.disc = std::min (0.11f * H, l.colW - 4.0f);
    const int stepH = r (l.disc) + clampInt (18, 26, r (0.03f * H));
    const int barH = std::max (14, r (0.022f * H));
    const float inset = (l.colW - l.disc) * 0.5f;
    const auto colX = [&] (int i) { return (float) i * l.colW + 0.073f * W; };
    l.act = clampInt (54, 78, r (0.105f * H));
    const int actY = r (flaskTop * H);
    // Five knobs of 0.18 starting at 0.05 end at 0.95 of the width, which leaves equal margins.
    l.knobW = 0.18f * W;
    const auto knobX = [&] (int c) { return (float) c * l.knobW + 0.05f * W; };
    // Each knob ends where the next begins, so rounding never makes neighbours overlap.
    const auto knobWidth = [&] (int c) { return r (knobX (c + 1)) - r (knobX (c)); };

    l.recipeLabel = { r (0.645f * W), rowY, r (0.08f * W), l.rowH };
    l.previousRecipeButton = { selX, rowY, l.arrowW, l.rowH };
    l.recipeBox = { selX + l.arrowW, rowY, selW - 2 * l.arrowW, l.rowH };
    l.nextRecipeButton = { selX + selW - l.arrowW, rowY, l.arrowW, l.rowH };
    l.dragPad = { r (0.3f * W), r (0.115f * H), r (0.4f * W), r (0.095f * H) };
    l.saveButton = { selX, rowY + l.rowH + gap, half, 25 };
    l.loadButton = { selX + half + btnGap, rowY + l.rowH + gap, half, 25 };
    l.previousButton = { r (0.416f * W), l.dragPad.getBottom() + 4, r (0.169f * W), l.prevH };
    l.xyLiveButton = { (width - xyW) / 2, l.dragPad.getY() - l.prevH - 4, xyW, l.prevH };

    for (int i = 0; i < numSteps; ++i)
    {
        l.stepButtons[(size_t) i] = { r (inset + colX (i)), r (0.328f * H), r (l.disc), stepH };
        l.amountControls[(size_t) i] = { r (colX (i) + 3.0f), r (0.433f * H), r (l.colW - 6.0f), barH };
    }

    const auto actionAt = [&] (float centre) { return Rect { r (centre * W - (float) l.act * 0.5f), actY, l.act, l.act }; };
    l.randomiseButton = actionAt (0.12f);
    l.shuffleButton = actionAt (0.25f);
    l.flipButton = actionAt (0.75f);
    l.recycleButton = actionAt (0.88f);

    const int statusH = std::max (minStatusHeight, r (statusHeight * H));
    l.statusLabel = { r (0.32f * W), l.previousButton.getBottom() + statusGap, r (0.36f * W), statusH };
    l.statusFontHeight = statusFontShare * (float) statusH;

    const float m = 0.035f * W;
    // 3.1 is twice 1.55, which keeps the panel centred.
    l.stepPanel = { 1.55f * m, stepPanelTop * H, W - 3.1f * m, stepPanelHeight * H };

    for (int c = 0; c < 5; ++c)
    {
        l.knobCaptions[(size_t) c] = { r (0.15f * l.knobW + knobX (c)), r (0.527f * H), r (0.7f * l.knobW), 18 };
        l.knobs[(size_t) c] = { r (knobX (c)), r (0.535f * H + 20.0f), knobWidth (c), r (0.19f * H) };
    }
    // The second row fills indices 5 to 9 and reuses the columns of the first.
    for (int c = 0; c < 5; ++c)
    {
        l.knobCaptions[(size_t) (5 + c)] = { r (knobX (c) + 0.15f * l.knobW), r (0.739f * H), r (0.7f * l.knobW), 18 };
        l.knobs[(size_t) (5 + c)] = { r (knobX (c)), r (0.735f * H + 20.0f), knobWidth (c), r (0.19f * H) };
    }

    const int deckBottom = l.knobs[5].getBottom();
    // The logo takes what is left under the lower knobs, ending 4 pixels above the window's bottom
    // edge. The floor of zero prevents a negative height in a short window.
    l.fallbackLogo = { (int) (1.6f * m), deckBottom + 2, (int) (0.15f * W), std::max (0, height - deckBottom - 6) };
    return l;
}

EditorLayout EditorLayout::compute (int width, int height)
{
    auto l = computeByFormulas (width, height);
    if (width == artReferenceWidth && height == artReferenceHeight)
        return l;

    // The reference layout depends only on constants, so it is computed once and kept.
    static const auto reference = computeByFormulas (artReferenceWidth, artReferenceHeight);
    const auto scaled = [&] (Rect EditorLayout::*member) { l.*member = scaledFromReference (reference.*member, width, height); };
    for (auto member : { &EditorLayout::randomiseButton, &EditorLayout::shuffleButton, &EditorLayout::flipButton,
                         &EditorLayout::recycleButton, &EditorLayout::dragPad, &EditorLayout::saveButton,
                         &EditorLayout::loadButton, &EditorLayout::recipeLabel })
        scaled (member);
    // Width and height scale separately, so a flask need not stay square; act follows its height.
    l.act = l.randomiseButton.getHeight();

    // PREVIOUS and XY LIVE hug the tube; the status line follows PREVIOUS.
    const auto previous = scaledFromReference (reference.previousButton, width, height);
    l.prevH = previous.getHeight();
    // Must come after the loop above, which moves the tube. The 4 pixel gap stays fixed instead of
    // scaling.
    l.previousButton = { previous.getX(), l.dragPad.getBottom() + 4, previous.getWidth(), l.prevH };
    l.xyLiveButton = l.xyLiveButton.withY (l.dragPad.getY() - l.prevH - 4).withHeight (l.prevH);
    // Only the position changes; the size and font height from the formulas still match each
    // other.
    l.statusLabel.setY (l.previousButton.getBottom() + statusGap);
    return l;
}

} // namespace brewlinger
