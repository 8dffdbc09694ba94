#include "Editor/PluginEditor.h"

#include "Editor/EditorLayout.h"
#include "Editor/FaceArt.h"
#include "Editor/Palette.h"
#include "JuceCompat.h"

#include <cmath>

using namespace brewlinger;

namespace
{
const juce::Colour fallbackFoot { 0xFFEEE7D7 };
const juce::Colour emptyGlassFoot { 0xFFE3D8C2 };
constexpr float emptyTubeTextShare = 0.2f;

// Glow colour of each action button's flash, by flash index (ROLL, SHUFFLE, FLIP, RECYCLE).
constexpr std::array<juce::uint32, 4> flashGlowColours { 0xFFFFB33F, 0xFFFFD06B, 0xFFFF79E7, 0xFF59FFC0 };

// Three pulses over the life of a flash, never dimmer than 0.44.
constexpr float pulseBase = 0.72f;
constexpr float pulseDepth = 0.28f;
constexpr float pulsesPerFlash = 3.0f;

constexpr int badgeRightInset = 93, badgeBottomInset = 20, badgeWidth = 70, badgeHeight = 14;

juce::Rectangle<float> nonNegativeBox (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}
} // namespace

void BrewlingerAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (! paintDrawnFace (g))
        paintFallbackFace (g);

    if (! tubeLooksReady)
        paintEmptyTube (g);
    paintVersionBadge (g);
    paintFlashGlows (g);
}

// Drawing the face takes far longer than a repaint may, so it is drawn once for the window's
// size and the display's pixel density and then copied pixel for pixel; a new size or a move to
// a display of another density draws it again.
bool BrewlingerAudioProcessorEditor::paintDrawnFace (juce::Graphics& g)
{
    if (! faceIsDrawn)
        return false;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (faceWidth != getWidth() || faceHeight != getHeight() || faceScale != scale)
    {
        face = FaceArt::renderFace (getWidth(), getHeight(), scale);
        faceWidth = getWidth();
        faceHeight = getHeight();
        faceScale = scale;
    }
    if (! face.isValid())
        return false;

    g.drawImageTransformed (face, juce::AffineTransform::scale ((float) getWidth() / (float) face.getWidth(),
                                                                (float) getHeight() / (float) face.getHeight()));
    return true;
}

// The plain face, for when the drawn one is switched off or could not be drawn: enough of the
// instrument that the live controls on top still make sense.
void BrewlingerAudioProcessorEditor::paintFallbackFace (juce::Graphics& g) const
{
    const int width = getWidth(), height = getHeight();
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

// Clear glass over the face's full tube: nothing to drag until a recycled bar is ready.
void BrewlingerAudioProcessorEditor::paintEmptyTube (juce::Graphics& g) const
{
    const auto body = dragPad->getBounds().toFloat().reduced (1.0f);
    const auto radius = body.getHeight() * 0.5f;
    g.setGradientFill (juce::ColourGradient (Palette::cream, 0.0f, body.getY(), emptyGlassFoot, 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle (body, radius);
    g.setColour (Palette::night.withAlpha ((juce::uint8) 0x8C));
    g.drawRoundedRectangle (body, radius, 1.8f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawRoundedRectangle (body.reduced (3.0f), juce::jmax (0.0f, radius - 3.0f), 1.0f);

    g.setColour (Palette::ink.withAlpha ((juce::uint8) 0xA6));
    g.setFont (compat::makeFont (body.getHeight() * emptyTubeTextShare, juce::Font::bold));
    g.drawFittedText (EditorTexts::emptyTube, body.reduced (radius, 0.0f).toNearestInt(), juce::Justification::centred, 1);
}

void BrewlingerAudioProcessorEditor::paintVersionBadge (juce::Graphics& g) const
{
    const juce::Rectangle<int> badge { getWidth() - badgeRightInset, getHeight() - badgeBottomInset, badgeWidth, badgeHeight };
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xF5));
    g.fillRoundedRectangle (badge.toFloat(), 3.0f);
    g.setColour (Palette::ink.withAlpha ((juce::uint8) 0x8C));
    g.setFont (compat::makeFont (9.0f));
    g.drawText (EditorTexts::versionBadge, badge, juce::Justification::centred, true);
}

// The action buttons are near-invisible hit areas over the picture, so this glow is the only
// answer a click gets at the button itself.
void BrewlingerAudioProcessorEditor::paintFlashGlows (juce::Graphics& g) const
{
    const std::array<const juce::Component*, 4> buttons { randomiseButton.get(), shuffleButton.get(), flipButton.get(),
                                                          recycleButton.get() };

    for (size_t k = 0; k < buttons.size(); ++k)
    {
        const int frames = flashFrames[k];
        if (frames == 0 || buttons[k] == nullptr)
            continue;

        const float u = (float) frames / (float) flashLength;
        const float v = pulseBase + pulseDepth * std::sin ((1.0f - u) * juce::MathConstants<float>::twoPi * pulsesPerFlash);
        const juce::Colour glow { flashGlowColours[k] };
        const auto b = buttons[k]->getBounds().toFloat();
        const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
        const float r = k == (size_t) flipFlash ? (w + 10.0f) * 0.5f : 12.0f;

        g.setColour (glow.withAlpha (u * 0.4f * v));
        g.fillRoundedRectangle (nonNegativeBox (x - 5.0f, y - 5.0f, w + 10.0f, h + 10.0f), r);

        g.setColour (Palette::cream.withAlpha (u * 0.24f * v));
        g.fillRoundedRectangle (nonNegativeBox (x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f), juce::jmax (5.0f, r - 7.0f));

        for (int j = 0; j < 3; ++j)
        {
            const float e = 3.0f * (float) j;
            g.setColour (glow.withAlpha ((0.88f - 0.18f * (float) j) * u * v));
            g.drawRoundedRectangle (nonNegativeBox (x - 5.0f - e, y - 5.0f - e, w + 10.0f + 2.0f * e, h + 10.0f + 2.0f * e),
                                    r + e, 3.6f - 0.5f * (float) j);
        }
    }
}
