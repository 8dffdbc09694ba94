#include "Editor/EditorLayout.h"
#include "Editor/FaceArt.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using brewlinger::EditorLayout;
using brewlinger::FaceArt::renderFace;

namespace
{
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The editor painted into a picture with the given number of pixels per window unit.
juce::Image paintAtScale (juce::Component& editor, float scale)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paint (g);
    return image;
}

constexpr std::pair<int, int> sizes[] { { 800, 600 }, { 1000, 750 }, { 1400, 1050 } };
} // namespace

TEST (EditorPicture, TheFaceDrawsEveryFaceDrawnControlWhereItIsClickable)
{
    for (const auto [w, h] : sizes)
    {
        const auto face = renderFace (w, h, 1.0f);
        const auto l = EditorLayout::compute (w, h);
        const auto paper = face.getPixelAt (juce::roundToInt (0.55f * (float) w), juce::roundToInt (0.03f * (float) h));
        EXPECT_GT (paper.getBrightness(), 0.85f) << w;
        const auto differsFromPaper = [&] (juce::Point<int> p) { return colourDistance (face.getPixelAt (p.x, p.y), paper) > 60; };

        // Each flask's name tag fills the bottom of its rectangle (left of its name); the tube and
        // PREVIOUS fill theirs.
        for (const auto& flask : { l.randomiseButton, l.shuffleButton, l.flipButton, l.recycleButton })
            EXPECT_TRUE (differsFromPaper ({ flask.getX() + 8, flask.getBottom() - flask.getHeight() / 10 })) << w;
        EXPECT_TRUE (differsFromPaper (l.dragPad.getCentre())) << w;
        EXPECT_TRUE (differsFromPaper (l.previousButton.getCentre())) << w;

        // SAVE and LOAD are cream plates framed in ink: their edges differ from the paper outside.
        for (const auto& plate : { l.saveButton, l.loadButton })
        {
            EXPECT_TRUE (differsFromPaper ({ plate.getX(), plate.getCentreY() })) << w;
            EXPECT_FALSE (differsFromPaper ({ plate.getX() - 8, plate.getCentreY() })) << w;
        }
        // Nothing of a flask is drawn above its rectangle.
        for (const auto& flask : { l.randomiseButton, l.shuffleButton })
            EXPECT_FALSE (differsFromPaper ({ flask.getCentreX(), flask.getY() - 3 })) << w;
    }
}

TEST (EditorPicture, TheFaceIsDrawnAtTheDisplaysScaleNotResampled)
{
    OpenEditor open;
    auto& e = open.editor;

    const auto single = paintAtScale (e, 1.0f);
    EXPECT_EQ (Access::drawnFace (e).getBounds(), juce::Rectangle<int> (0, 0, 1000, 750));
    const auto doubled = paintAtScale (e, 2.0f);
    EXPECT_EQ (Access::drawnFace (e).getBounds(), juce::Rectangle<int> (0, 0, 2000, 1500));

    // The title, pixel for pixel the face drawn at twice the density...
    const auto expected = renderFace (1000, 750, 2.0f);
    const juce::Rectangle<int> title (90, 40, 760, 100);
    int mismatches = 0, detail = 0;
    for (int y = title.getY(); y < title.getBottom(); ++y)
        for (int x = title.getX(); x < title.getRight(); ++x)
        {
            mismatches += colourDistance (doubled.getPixelAt (x, y), expected.getPixelAt (x, y)) > 3 ? 1 : 0;
            // ...and finer than the single-density painting blown up.
            detail += colourDistance (doubled.getPixelAt (x, y), single.getPixelAt (x / 2, y / 2));
        }
    EXPECT_EQ (mismatches, 0);
    EXPECT_GT (detail / title.getWidth() / title.getHeight(), 4);
}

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
