/*
 * Checks painting by sampling pixels from snapshots of the editor: the glow around a flashing
 * button, and the main parts of the fallback face. Sample points are worked out from component
 * bounds or from the window's proportions at its opening size. The last test saves pictures of the
 * main views as PNG files; it checks that they can be written, not what they look like.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;

namespace
{
juce::Image snapshotOf (juce::Component& c)
{
    // At scale 1 a pixel's position equals the component's own coordinates, which the sample
    // points rely on.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Written next to the test program, inside the build folder, for a look by eye.
void writePng (const juce::Image& image, const char* name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    // FileOutputStream continues at the end of an existing file, so without this a second run
    // would append its PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, stream));
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    // Runs from 0 for equal colours to 765 for black against white; alpha is ignored.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}
} // namespace

TEST (EditorPainting, AFlashGlowsAroundItsButtonInItsOwnColour)
{
    OpenEditor open;
    auto& e = open.editor;
    // Taken before the flash is set, so it serves as the baseline for the same editor.
    const auto quiet = snapshotOf (e);

    Access::setFlashFrames (e, { 0, 0, 60, 0 }); // FLIP: pink, round
    const auto flashing = snapshotOf (e);
    const auto flip = Access::flipButton (e).getBounds();
    // Six pixels outside the left edge, at mid-height: (705, 139) for FLIP at { 711, 100, 78, 78
    // }.
    const juce::Point<int> ring (flip.getX() - 6, flip.getCentreY());
    EXPECT_GT (colourDistance (flashing.getPixelAt (ring.x, ring.y), quiet.getPixelAt (ring.x, ring.y)), 60);
    EXPECT_GT (flashing.getPixelAt (ring.x, ring.y).getRed(), flashing.getPixelAt (ring.x, ring.y).getGreen());

    // The round glow leaves the corners of the button's square alone; the ROLL glow is not drawn.
    const auto roll = Access::randomiseButton (e).getBounds();
    EXPECT_EQ (flashing.getPixelAt (roll.getX() - 6, roll.getCentreY()), quiet.getPixelAt (roll.getX() - 6, roll.getCentreY()));
    // The corner point is 45 pixels off centre both ways, about 64 away, against 45 for the ring
    // point, so a round glow has faded there.
    EXPECT_LT (colourDistance (flashing.getPixelAt (flip.getX() - 6, flip.getY() - 6), quiet.getPixelAt (flip.getX() - 6, flip.getY() - 6)), 30);
}

TEST (EditorPainting, TheFallbackFaceDrawsThePanelTheLogoAndTheBadge)
{
    OpenEditor open;
    auto& e = open.editor;
    Access::useFallbackFace (e);
    const auto face = snapshotOf (e);
    const float m = 0.035f * 1000.0f;

    EXPECT_GT (face.getPixelAt (500, 3).getBrightness(), 0.85f);                                 // the cream ground
    // With m at 35 this samples (64, 212), ten pixels inside the panel's corner to stay clear of
    // its edge.
    EXPECT_LT (face.getPixelAt ((int) (1.55f * m) + 10, (int) (0.27f * 750.0f) + 10).getBrightness(), 0.4f); // the step panel
    EXPECT_LT (face.getPixelAt ((int) (1.6f * m) + 75, 750 - 29).getBrightness(), 0.4f);        // the ink logo
    EXPECT_GT (face.getPixelAt (1000 - 91, 750 - 8).getBrightness(), 0.9f);                       // the badge's cream plate
}

TEST (EditorPainting, WritesScreenshotsOfTheMainViews)
{
    {
        PreparedEditor open (PreparedEditor::Start::idle);
        Access::randomiseButton (open.editor).onClick();
        Access::tick (open.editor);
        writePng (snapshotOf (open.editor), "editor-idle.png");
    }
    {
        PreparedEditor open;
        open.startPreviewing();
        ASSERT_TRUE (Access::dragPad (open.editor).isVisible());
        writePng (snapshotOf (open.editor), "editor-previewing.png");

        // Comes after the preview picture, as the box then appears in later snapshots of this
        // editor.
        Access::xyLiveButton (open.editor).onClick();
        ASSERT_NE (Access::xyLiveBox (open.editor), nullptr);
        writePng (snapshotOf (open.editor), "editor-xy-live.png");
    }
    {
        OpenEditor open;
        Access::useFallbackFace (open.editor);
        Access::setFlashFrames (open.editor, { 45, 0, 30, 0 });
        writePng (snapshotOf (open.editor), "editor-fallback.png");
    }
}
