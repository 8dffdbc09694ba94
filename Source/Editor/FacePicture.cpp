#include "Editor/FacePicture.h"

#include "Editor/EditorTexts.h"

#include "Editor/EditorLayout.h"
#include "Editor/FaceArt.h"
#include "JuceCompat.h"
#include "Editor/Palette.h"

#include <cmath>

#if BREWLINGER_HAS_RESOURCES
 #include <BinaryData.h>
#endif

namespace brewlinger
{

namespace
{
const juce::Colour fallbackFoot { 0xFFEEE7D7 };
constexpr int badgeRightInset = 93, badgeBottomInset = 20, badgeWidth = 70, badgeHeight = 14;

juce::Rectangle<float> nonNegativeBox (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}

#if BREWLINGER_HAS_RESOURCES
juce::Image loadEmbeddedImage (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}
#endif

// The logo file is an opaque black-on-white JPEG; in the fallback drawing it is shown in ink,
// carrying each pixel's own alpha.
void recolourToInk (juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.setPixelColour (x, y, Palette::ink.withAlpha (pixels.getPixelColour (x, y).getAlpha()));
}
} // namespace

FacePicture::FacePicture()
{
#if BREWLINGER_HAS_RESOURCES
    logoImage = loadEmbeddedImage (BinaryData::thornvaleblacklogo_jpg, BinaryData::thornvaleblacklogo_jpgSize);
#endif
    if (logoImage.isValid())
        recolourToInk (logoImage);
}

void FacePicture::paint (juce::Graphics& g, int width, int height)
{
    if (! paintDrawnFace (g, width, height))
        paintFallbackFace (g, width, height);
    paintVersionBadge (g, width, height);
}

// Drawing the face takes far longer than a repaint may, so it is drawn once for the window's
// size and the display's pixel density and then copied pixel for pixel; a new size or a move to
// a display of another density draws it again.
bool FacePicture::paintDrawnFace (juce::Graphics& g, int width, int height)
{
    if (! faceIsDrawn)
        return false;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (faceWidth != width || faceHeight != height || faceScale != scale)
    {
        face = FaceArt::renderFace (width, height, scale);
        faceWidth = width;
        faceHeight = height;
        faceScale = scale;
    }
    if (! face.isValid())
        return false;

    g.drawImageTransformed (face, juce::AffineTransform::scale ((float) width / (float) face.getWidth(),
                                                                (float) height / (float) face.getHeight()));
    return true;
}

// The plain face, for when the drawn one is switched off or could not be drawn: enough of the
// instrument that the live controls on top still make sense.
void FacePicture::paintFallbackFace (juce::Graphics& g, int width, int height) const
{
    const auto W = (float) width, H = (float) height;
    const float m = 0.035f * W;

    g.setGradientFill (juce::ColourGradient (Palette::cream, 0.0f, 0.0f, fallbackFoot, 0.0f, H, false));
    g.fillAll();

    const auto card = nonNegativeBox (m, m, W - 2.0f * m, H - 2.0f * m);
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xB8));
    g.fillRoundedRectangle (card, 18.0f);
    g.setColour (Palette::teal.withAlpha ((juce::uint8) 0xB8));
    g.drawRoundedRectangle (card, 18.0f, 1.2f);

    g.setColour (Palette::ink);
    g.setFont (compat::makeFont (0.065f * H, juce::Font::bold));
    g.drawText (EditorTexts::fallbackTitle, juce::Rectangle<int> { (int) (1.65f * m), 30, width / 2, 55 },
                juce::Justification::centredLeft, true);

    g.setColour (Palette::teal.withAlpha ((juce::uint8) 0xE0));
    g.setFont (compat::makeFont (0.018f * H, juce::Font::bold));
    g.drawText (EditorTexts::fallbackTagline, juce::Rectangle<int> { (int) (1.7f * m), 78, width / 2, 24 },
                juce::Justification::centredLeft, true);

    const auto layout = EditorLayout::compute (width, height);
    const auto panel = layout.stepPanel;
    const auto logoArea = layout.fallbackLogo;
    const float x = panel.getX(), y = panel.getY(), w = panel.getWidth(), h = panel.getHeight();
    g.setGradientFill (juce::ColourGradient (Palette::teal.brighter (0.08f), x + w / 2.0f, y, Palette::night, x + w / 2.0f, y + h, false));
    g.fillRoundedRectangle (x, y, w, h, 12.0f);
    g.setColour (Palette::ink.withAlpha ((juce::uint8) 0x52));
    g.drawRoundedRectangle (nonNegativeBox (x - 2.0f, y - 2.0f, w + 4.0f, h + 4.0f), 13.0f, 1.2f);

    // Images are drawn with the opacity of the current colour, which the outline left translucent.
    if (logoImage.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImageWithin (logoImage, logoArea.getX(), logoArea.getY(), logoArea.getWidth(), logoArea.getHeight(),
                           juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize));
    }
}

void FacePicture::paintVersionBadge (juce::Graphics& g, int width, int height) const
{
    const juce::Rectangle<int> badge { width - badgeRightInset, height - badgeBottomInset, badgeWidth, badgeHeight };
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xF5));
    g.fillRoundedRectangle (badge.toFloat(), 3.0f);
    g.setColour (Palette::ink.withAlpha ((juce::uint8) 0x8C));
    g.setFont (compat::makeFont (9.0f));
    g.drawText (EditorTexts::versionBadge, badge, juce::Justification::centred, true);
}

} // namespace brewlinger
