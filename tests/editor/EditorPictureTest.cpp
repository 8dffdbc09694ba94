#include "EditorLayout.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using brewlinger::EditorLayout;

namespace
{
// The picture's pixel under the centre of a component laid out at the art's reference size.
juce::Colour pictureUnder (const juce::Image& picture, juce::Rectangle<int> bounds)
{
    const auto sx = (float) picture.getWidth() / (float) EditorLayout::artReferenceWidth;
    const auto sy = (float) picture.getHeight() / (float) EditorLayout::artReferenceHeight;
    const auto centre = bounds.toFloat().getCentre();
    return picture.getPixelAt ((int) (centre.x * sx), (int) (centre.y * sy));
}

juce::Colour pictureAt (const juce::Image& picture, float x, float y)
{
    return picture.getPixelAt ((int) (x * (float) picture.getWidth() / (float) EditorLayout::artReferenceWidth),
                               (int) (y * (float) picture.getHeight() / (float) EditorLayout::artReferenceHeight));
}
} // namespace

TEST (EditorPicture, TheGeneratorsLayoutIsTheEditorsLayoutAtTheReferenceSize)
{
    OpenEditor open;
    auto& e = open.editor;
    ASSERT_EQ (e.getWidth(), EditorLayout::artReferenceWidth);
    ASSERT_EQ (e.getHeight(), EditorLayout::artReferenceHeight);
    const auto art = EditorLayout::compute (EditorLayout::artReferenceWidth, EditorLayout::artReferenceHeight);

    EXPECT_EQ (Access::randomiseButton (e).getBounds(), art.randomiseButton);
    EXPECT_EQ (Access::shuffleButton (e).getBounds(), art.shuffleButton);
    EXPECT_EQ (Access::flipButton (e).getBounds(), art.flipButton);
    EXPECT_EQ (Access::recycleButton (e).getBounds(), art.recycleButton);
    EXPECT_EQ (Access::dragPad (e).getBounds(), art.dragPad);
    EXPECT_EQ (Access::saveButton (e).getBounds(), art.saveButton);
    EXPECT_EQ (Access::loadButton (e).getBounds(), art.loadButton);
    EXPECT_EQ (Access::previousButton (e).getBounds(), art.previousButton);
    EXPECT_EQ (Access::recipeLabel (e).getBounds(), art.recipeLabel);
    EXPECT_EQ (Access::statusLabel (e).getBounds(), art.statusLabel);
}

#if BREWLINGER_HAS_RESOURCES
TEST (EditorPicture, EmbeddedPictureHasItsSizeAndDrawsEveryHitAreasControl)
{
    OpenEditor open;
    auto& e = open.editor;
    const auto& picture = Access::interfaceImage (e);
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), EditorLayout::pictureWidth);
    EXPECT_EQ (picture.getHeight(), EditorLayout::pictureHeight);

    // The paper between the header and the flasks, for comparison.
    const auto paper = pictureAt (picture, 380.0f, 20.0f);
    EXPECT_GT (paper.getBrightness(), 0.85f);

    const auto differsFromPaper = [&] (juce::Colour c)
    {
        return std::abs (c.getRed() - paper.getRed()) + std::abs (c.getGreen() - paper.getGreen())
               + std::abs (c.getBlue() - paper.getBlue()) > 60;
    };

    // Each flask's name tag sits at the bottom of its hit area; the tube, PREVIOUS, SAVE and
    // LOAD fill theirs.
    for (auto* button : std::initializer_list<juce::Component*> { &Access::randomiseButton (e), &Access::shuffleButton (e),
                                                                 &Access::flipButton (e), &Access::recycleButton (e) })
    {
        const auto b = button->getBounds();
        EXPECT_TRUE (differsFromPaper (pictureUnder (picture, b.withTrimmedTop (b.getHeight() * 4 / 5)))) << button->getName();
    }
    EXPECT_TRUE (differsFromPaper (pictureUnder (picture, Access::dragPad (e).getBounds())));
    EXPECT_TRUE (differsFromPaper (pictureUnder (picture, Access::previousButton (e).getBounds())));

    // SAVE and LOAD are cream plates framed in ink: their edges differ from the paper outside.
    const auto save = Access::saveButton (e).getBounds().toFloat();
    EXPECT_TRUE (differsFromPaper (pictureAt (picture, save.getX() + 1.0f, save.getCentreY())));
    EXPECT_FALSE (differsFromPaper (pictureAt (picture, save.getX() - 8.0f, save.getCentreY())));
}
#endif

TEST (EditorPicture, WritesASnapshotOfTheEditor)
{
    OpenEditor open;
    auto& e = open.editor;
    auto& status = Access::statusLabel (e);
    status.setText ("NEW MUSICAL PATTERN", juce::dontSendNotification);
    Access::stepButton (e, 0).isCurrentStep = true;

    const auto snapshot = e.createComponentSnapshot (e.getLocalBounds());
    ASSERT_EQ (snapshot.getWidth(), 1000);
    ASSERT_EQ (snapshot.getHeight(), 750);

    // Written next to the test program, inside the build folder, for a look by eye.
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("editor-1000x750.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (snapshot, stream));
}
