/*
 * Drives single step buttons and amount bars of an open editor with synthetic clicks, drags and
 * double clicks, and checks the parameters they write and the pixels they paint. A gesture counter
 * on the parameter checks that one user action reaches the host as one begin and one end. Widgets
 * are numbered from 0 but parameter IDs from 1, so button 4 belongs to step5.
 */
#include "EditorTestSupport.h"
#include "Editor/Palette.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;

namespace
{
constexpr int dry = 0, echo = 1, gate = 9;

void setStep (juce::RangedAudioParameter& p, int effect)
{
    p.setValueNotifyingHost (p.convertTo0to1 ((float) effect));
}

// triggerClick only posts a message, so the click takes effect while the loop runs; checks made
// without that wait would read the old state.
void clickAndWait (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
} // namespace

TEST (EditorStepButton, ClickCyclesGateToDryAsOneGesture)
{
    OpenEditor open;
    auto& button = Access::stepButton (open.editor, 4);
    auto& parameter = *open.processor.getParameterTree().getParameter ("step5");
    setStep (parameter, gate);

    // Attached after setStep, so the setup write is not counted.
    GestureCounter gestures (parameter);
    clickAndWait (button);
    EXPECT_EQ (button.currentEffectIndex(), dry);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changes, 1);

    clickAndWait (button);
    EXPECT_EQ (button.currentEffectIndex(), echo);
    EXPECT_TRUE (Access::statusLabel (open.editor).getText().isEmpty());
}

TEST (EditorStepButton, TenClicksVisitEveryEffectAndReturn)
{
    OpenEditor open;
    auto& button = Access::stepButton (open.editor, 0);
    auto& parameter = *open.processor.getParameterTree().getParameter ("step1");
    setStep (parameter, dry);
    for (int expected = 1; expected <= 10; ++expected)
    {
        button.advanceEffect();
        EXPECT_EQ (button.currentEffectIndex(), expected % 10);
    }
}

TEST (EditorStepButton, PaintsCurrentAndIdleStepsForEveryEffect)
{
    OpenEditor open;
    auto& button = Access::stepButton (open.editor, 2);
    auto& parameter = *open.processor.getParameterTree().getParameter ("step3");
    for (int effect = 0; effect < 10; ++effect)
    {
        setStep (parameter, effect);
        for (bool current : { false, true })
        {
            button.isCurrentStep = current;
            const auto image = button.createComponentSnapshot (button.getLocalBounds());
            // Samples the middle of the button 8 pixels from the top; an alpha above 200 of 255
            // means something nearly opaque was painted there.
            const auto centre = image.getPixelAt (button.getWidth() / 2, 8);
            EXPECT_GT (centre.getAlpha(), 200) << effect;
        }
    }
    button.isCurrentStep = false;
}

TEST (EditorStepAmount, ClickAndDragSetTheValueAndClampAsOneGesture)
{
    OpenEditor open;
    auto& bar = Access::amountControl (open.editor, 6);
    auto& parameter = *open.processor.getParameterTree().getParameter ("amount7");
    GestureCounter gestures (parameter);
    // Positions are fractions of the real width, so the expected value is x / w whatever the
    // layout: a quarter of the way along gives 0.25.
    const auto w = (float) bar.getWidth();
    const juce::Point<float> down (w * 0.25f, 5.0f);

    bar.mouseDown (mouseEventAt (bar, down.x, down.y, down));
    EXPECT_NEAR (parameter.getValue(), 0.25f, 1e-3f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 0);

    bar.mouseDrag (mouseEventAt (bar, w * 0.5f, 40.0f, down));
    EXPECT_NEAR (parameter.getValue(), 0.5f, 1e-3f); // the vertical position plays no part
    // Past the right edge x / w exceeds 1 and must stop at 1; the -30 below would give a negative
    // value and must stop at 0.
    bar.mouseDrag (mouseEventAt (bar, w + 50.0f, 5.0f, down));
    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);
    bar.mouseDrag (mouseEventAt (bar, -30.0f, 5.0f, down));
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.0f);
    bar.mouseUp (mouseEventAt (bar, -30.0f, 5.0f, down));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // At 0 % the bar still paints its 3-pixel stub.
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    const auto stub = image.getPixelAt (2, bar.getHeight() / 2);
    const auto track = image.getPixelAt (bar.getWidth() - 6, bar.getHeight() / 2);
    EXPECT_GT (stub.getRed(), 100);
    EXPECT_LT (track.getRed(), 60);
}

TEST (EditorStepAmount, DoubleClickSetsFullAsOneGesture)
{
    OpenEditor open;
    auto& bar = Access::amountControl (open.editor, 0);
    auto& parameter = *open.processor.getParameterTree().getParameter ("amount1");
    parameter.setValueNotifyingHost (0.2f);
    GestureCounter gestures (parameter);

    // A plain click this far left would set a low value, so reaching 1 shows that the position is
    // ignored. No mouseDown comes first, so the gesture counted is the double click's own.
    bar.mouseDoubleClick (mouseEventAt (bar, 3.0f, 3.0f, { 3.0f, 3.0f }, 2));
    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

// The percentage reads cream on one dark ground wherever the bar ends, even when the bar's end
// runs under the text (18 %): every pixel around the text is the dark plate, the cream of the
// glyphs or a blend of the two, never the bar's light gradient.
TEST (EditorStepAmount, ThePercentageReadsCreamOnDarkWhereverTheBarEnds)
{
    OpenEditor open;
    auto& bar = Access::amountControl (open.editor, 3);
    auto& parameter = *open.processor.getParameterTree().getParameter ("amount4");
    const auto night = brewlinger::Palette::night, cream = brewlinger::Palette::cream;
    // How far a colour lies from the blends of night and cream, in 8-bit steps.
    const auto offTheBlend = [&] (juce::Colour c) {
        const float dr = cream.getFloatRed() - night.getFloatRed(), dg = cream.getFloatGreen() - night.getFloatGreen(),
                    db = cream.getFloatBlue() - night.getFloatBlue();
        const float pr = c.getFloatRed() - night.getFloatRed(), pg = c.getFloatGreen() - night.getFloatGreen(),
                    pb = c.getFloatBlue() - night.getFloatBlue();
        // Projects the colour onto the line from night to cream: t is 0 at night, 1 at cream and
        // 0.5 halfway. The clamp measures a colour beyond either end from that end, so a tint
        // brighter than cream is no blend. The two colours must differ, or this divides by zero.
        const float t = juce::jlimit (0.0f, 1.0f, (pr * dr + pg * dg + pb * db) / (dr * dr + dg * dg + db * db));
        return 255.0f * std::sqrt (std::pow (pr - t * dr, 2.0f) + std::pow (pg - t * dg, 2.0f) + std::pow (pb - t * db, 2.0f));
    };

    for (const float amount : { 0.18f, 0.5f, 0.82f, 1.0f })
    {
        SCOPED_TRACE (amount);
        parameter.setValueNotifyingHost (amount);
        // No message loop runs here to fire a timer, so the bar is brought to the new value by
        // hand before the snapshot.
        bar.followParameter();
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
        const int cx = bar.getWidth() / 2, cy = bar.getHeight() / 2;
        float worst = 0.0f;
        // Covers 21 by 7 pixels around the centre and keeps the worst one, so a single stray pixel
        // can fail the check.
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 10; x <= cx + 10; ++x)
                worst = std::max (worst, offTheBlend (image.getPixelAt (x, y)));
        EXPECT_LT (worst, 12.0f);
    }
}
