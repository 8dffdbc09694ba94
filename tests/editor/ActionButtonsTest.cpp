/*
 * Paints the four action buttons into off-screen images and checks their names, their plate
 * colours by mouse state, and painting at very small sizes. Colours come from a single sampled
 * pixel, so the buttons need no window or editor. In each test the JUCE initialiser is declared
 * before the buttons, so it is destroyed after them.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Editor = BrewlingerAudioProcessorEditor;

namespace
{
// Returns the colour of one pixel near the lower left corner, 4 pixels in from both edges: a 78 by
// 78 button is sampled at (4, 74). The button must already have a size.
juce::Colour plateAt (juce::Button& button, juce::Button::ButtonState state = juce::Button::buttonNormal)
{
    button.setState (state);
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        // The inner scope ends the Graphics before the pixel is read, so drawing is finished by
        // then.
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
    }
    button.setState (juce::Button::buttonNormal);
    return image.getPixelAt (4, button.getHeight() - 4);
}
} // namespace

TEST (EditorActionButtons, NamesAndPlates)
{
    juce::ScopedJuceInitialiser_GUI gui;
    brewlinger::RandomiseButton roll;
    brewlinger::ShuffleButton shuffle;
    brewlinger::FlipButton flip;
    brewlinger::RecycleButton recycle;
    EXPECT_EQ (roll.getName(), "Musical randomise");
    EXPECT_EQ (shuffle.getName(), "Shuffle effect steps");
    EXPECT_EQ (flip.getName(), "Flip to musical opposite");
    EXPECT_EQ (recycle.getName(), "ReCycle pattern and export WAV");

    for (juce::Button* b : std::initializer_list<juce::Button*> { &roll, &shuffle, &flip, &recycle })
        b->setSize (78, 78);
    EXPECT_EQ (plateAt (roll), juce::Colour (0xFF073E54));
    EXPECT_EQ (plateAt (shuffle), juce::Colour (0xFFBD8332));
    EXPECT_EQ (plateAt (flip), juce::Colour (0xFF8D628D));
    EXPECT_EQ (plateAt (recycle), juce::Colour (0xFF2F8B63));
}

TEST (EditorActionButtons, HoverAndHoldChangeThePlate)
{
    juce::ScopedJuceInitialiser_GUI gui;
    brewlinger::RecycleButton recycle;
    brewlinger::RandomiseButton roll;
    recycle.setSize (78, 78);
    roll.setSize (78, 78);
    EXPECT_EQ (plateAt (recycle, juce::Button::buttonOver), juce::Colour (0xFF419571));
    EXPECT_EQ (plateAt (roll, juce::Button::buttonOver), juce::Colour (0xFF073E54).brighter (0.12f));
    // The image starts fully transparent, so the sampled alpha is the plate's own: 0xC7 is 199 of
    // 255, about 78 percent.
    EXPECT_EQ (plateAt (recycle, juce::Button::buttonDown).getAlpha(), 0xC7);
    EXPECT_EQ (plateAt (recycle).getAlpha(), 0xFF);
}

TEST (EditorActionButtons, TinyButtonsPaintWithoutNegativeSizes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    brewlinger::RandomiseButton roll;
    brewlinger::ShuffleButton shuffle;
    brewlinger::FlipButton flip;
    brewlinger::RecycleButton recycle;
    for (juce::Button* b : std::initializer_list<juce::Button*> { &roll, &shuffle, &flip, &recycle })
        for (int size : { 0, 1, 3, 10 })
        {
            b->setSize (size, size);
            juce::Image image (juce::Image::ARGB, 12, 12, true);
            juce::Graphics g (image);
            b->paintEntireComponent (g, false);
        }
    SUCCEED();
}
