/*
 * Checks parts of the editor's look that can be measured: the recipe menu's order and colours, the
 * contrast of text and knob drawing, and the space around the fallback logo. The menu and layout
 * tests read values directly, while the contrast tests draw a component into an image and sample
 * its pixels. Brightness is compared with limits instead of exact colours, so blended edges and
 * small colour changes do not matter.
 */
#include "Brewing/FactoryRecipes.h"
#include "Editor/EditorLayout.h"
#include "Editor/Palette.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;

TEST (EditorPolish, RecipeMenuGroupsBrewsAndReseqUnderHeadingsKeepingItemIds)
{
    OpenEditor open;
    auto& box = Access::recipeBox (open.editor);

    juce::StringArray headings;
    std::vector<int> ids, idsAfterHeading;
    // A heading has no id of its own, so the id expected next is stored for it: after n recipes
    // that is n + 1. The first heading stores 1; the second, after 23 brews, stores 24.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            headings.add (item.text);
            idsAfterHeading.push_back ((int) ids.size() + 1);
        }
        else if (item.itemID != 0)
            ids.push_back (item.itemID);
    }

    EXPECT_EQ (headings, juce::StringArray ({ "BREWS", "RESEQ - REBUILD THE CAPTURED BEAT" }));
    EXPECT_EQ (idsAfterHeading, (std::vector<int> { 1, brewlinger::firstReseqRecipe + 1 }));
    ASSERT_EQ ((int) ids.size(), brewlinger::numFactoryRecipes);
    // Each id must be the recipe's index plus one, since the rest of the test turns indices into
    // ids that way.
    for (int j = 0; j < (int) ids.size(); ++j)
        EXPECT_EQ (ids[(size_t) j], j + 1);

    // Headings take no index: index 23 is still the first ReSeq recipe.
    box.setSelectedItemIndex (brewlinger::firstReseqRecipe, juce::dontSendNotification);
    EXPECT_EQ (box.getSelectedId(), brewlinger::firstReseqRecipe + 1);
    EXPECT_TRUE (box.getText().startsWith ("ReSeq: "));

    auto& lnf = box.getLookAndFeel();
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), brewlinger::Palette::night);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::textColourId), brewlinger::Palette::cream);
}

namespace
{
// The darkest and the brightest pixel where an amount bar writes its percentage.
std::pair<float, float> textRangeOfAmount (BrewlingerAudioProcessorEditor& e, float value)
{
    // The value is normalised, 0 to 1. No timer tick runs before the snapshot, so followParameter
    // is called directly.
    auto& control = Access::amountControl (e, 0);
    control.parameter->setValueNotifyingHost (value);
    control.followParameter();
    const auto image = control.createComponentSnapshot (control.getLocalBounds());
    // Both start at the opposite extreme, so the first pixel read replaces them.
    float darkest = 1.0f, brightest = 0.0f;
    const auto w = image.getWidth(), h = image.getHeight();
    // Reads the 16 middle columns and leaves out 4 rows at the top and bottom. A control 8 pixels
    // high or less gives no samples and returns { 1, 0 }, which fails the contrast checks.
    for (int y = 4; y < h - 4; ++y)
        for (int x = w / 2 - 8; x < w / 2 + 8; ++x)
        {
            const auto b = image.getPixelAt (x, y).getBrightness();
            darkest = juce::jmin (darkest, b);
            brightest = juce::jmax (brightest, b);
        }
    return { darkest, brightest };
}
} // namespace

TEST (EditorPolish, AmountPercentagesStandOutOnTheBarAndOnTheTrack)
{
    OpenEditor open;
    // At full value the text is the darkest thing in the middle and the bar the brightest; at zero
    // the roles swap, hence the swapped names below.
    const auto [darkOnBar, barItself] = textRangeOfAmount (open.editor, 1.0f);
    EXPECT_LT (darkOnBar, 0.35f) << "dark text on the light bar";
    EXPECT_GT (barItself, 0.6f);
    const auto [trackItself, lightOnTrack] = textRangeOfAmount (open.editor, 0.0f);
    EXPECT_GT (lightOnTrack, 0.8f) << "light text on the dark track";
    EXPECT_LT (trackItself, 0.35f);
}

TEST (EditorPolish, PercolateArcAndPointerStandOutFromTheCreamDeck)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerLookAndFeel lnf;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setComponentID ("percolate");
    knob.setLookAndFeel (&lnf);
    knob.setRange (0.0, 1.0);
    // At the maximum the pointer stands at the end angle and the arc has passed its half-way
    // point, the two places sampled below.
    knob.setValue (1.0);
    knob.setSize (140, 140);

    juce::Image image (juce::Image::ARGB, 140, 140, true);
    {
        // The Graphics object ends with this scope, so drawing is finished before pixels are read.
        juce::Graphics g (image);
        g.fillAll (brewlinger::Palette::cream);
        knob.paintEntireComponent (g, false);
    }
    const auto layout = lnf.getSliderLayout (knob).sliderBounds;
    const auto geometry = BrewlingerLookAndFeel::knobGeometry (layout.getX(), layout.getY(), layout.getWidth(), layout.getHeight());
    const auto r = geometry.diameter * 0.5f;
    const auto params = knob.getRotaryParameters();

    // Half-way round the full arc, 5 pixels outside the rim, and on the pointer near the top.
    const auto mid = (params.startAngleRadians + params.endAngleRadians) * 0.5f;
    // JUCE measures rotary angles clockwise from twelve o'clock, so x takes the sine and y
    // subtracts the cosine. With its default range of 1.2 pi to 2.8 pi the middle is 2 pi,
    // straight above the centre.
    const auto arc = image.getPixelAt (juce::roundToInt (geometry.centreX + (r + 5.0f) * std::sin (mid)),
                                       juce::roundToInt (geometry.centreY - (r + 5.0f) * std::cos (mid)));
    const auto end = params.endAngleRadians;
    const auto pointer = image.getPixelAt (juce::roundToInt (geometry.centreX + (r - 9.0f) * std::sin (end)),
                                           juce::roundToInt (geometry.centreY - (r - 9.0f) * std::cos (end)));
    EXPECT_LT (arc.getBrightness(), 0.75f) << arc.toString();
    EXPECT_LT (pointer.getBrightness(), 0.4f) << pointer.toString();
    // JUCE requires that no component still uses a look-and-feel when that is destroyed.
    knob.setLookAndFeel (nullptr);
}

TEST (EditorPolish, FallbackLogoLeavesEveryKnobFree)
{
    for (const auto [w, h] : { std::pair { 800, 600 }, std::pair { 1000, 750 }, std::pair { 1400, 1050 } })
    {
        // The layout is computed from the size alone, so this test opens no editor.
        const auto l = brewlinger::EditorLayout::compute (w, h);
        EXPECT_GT (l.fallbackLogo.getHeight(), 12) << w;
        EXPECT_LE (l.fallbackLogo.getBottom(), h) << w;
        for (const auto& knob : l.knobs)
            EXPECT_FALSE (l.fallbackLogo.intersects (knob)) << w;
    }
}
