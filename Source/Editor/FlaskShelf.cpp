#include "Editor/FlaskShelf.h"

#include "Editor/EditorLayout.h"
#include "Editor/Palette.h"

#include <cmath>

namespace brewlinger
{

namespace
{
// Glow colour of each flask's flash, in Flask order (ROLL, SHUFFLE, FLIP, RECYCLE).
constexpr std::array<juce::uint32, FlaskShelf::numFlasks> flashGlowColours { 0xFFFFB33F, 0xFFFFD06B, 0xFFFF79E7, 0xFF59FFC0 };

// What a screen reader calls each flask: the word its label shows.
constexpr std::array<const char*, FlaskShelf::numFlasks> flaskTitles { "ROLL", "SHUFFLE", "FLIP", "RECYCLE" };
constexpr std::array<const char*, FlaskShelf::numFlasks> flaskTooltips {
    "Brew a new musical pattern",
    "Shuffle the step effects",
    "Flip the pattern to its opposite, and back",
    "Capture the next bar and rebuild it into a new beat",
};

// Three pulses over the life of a flash, never dimmer than 0.44.
constexpr float pulseBase = 0.72f;
constexpr float pulseDepth = 0.28f;
constexpr float pulsesPerFlash = 3.0f;

// The band of the window the glows lie in, as shares of its height.
constexpr float glowBandTop = 0.10f, glowBandHeight = 0.17f;

// Rounds to nearest with ties to even, like the layout's own rounding.
int roundEven (float value)
{
    return (int) std::nearbyint (value);
}

juce::Rectangle<float> nonNegativeBox (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}
} // namespace

FlaskShelf::FlaskShelf()
{
    buttons = { std::make_unique<RandomiseButton>(), std::make_unique<ShuffleButton>(), std::make_unique<FlipButton>(),
                std::make_unique<RecycleButton>() };
    for (size_t k = 0; k < buttons.size(); ++k)
    {
        auto& button = *buttons[k];
        addAndMakeVisible (button);
        button.setAlpha (hitAreaAlpha);
        offerToKeyboard (button, (int) k + 1, flaskTitles[k], flaskTooltips[k]);
        button.setDescription (button.getName());
    }
}

FlaskShelf::~FlaskShelf() = default;

void FlaskShelf::resized()
{
    const auto layout = EditorLayout::compute (getWidth(), getHeight());
    buttons[roll]->setBounds (layout.randomiseButton);
    buttons[shuffle]->setBounds (layout.shuffleButton);
    buttons[flip]->setBounds (layout.flipButton);
    buttons[recycle]->setBounds (layout.recycleButton);
}

// The flash starts before the operation, so a refused command still answers at its button.
void FlaskShelf::flash (Flask flask)
{
    flashFrames[(size_t) flask] = flashLength;
    repaint();
}

void FlaskShelf::setFlashFrames (const FlashFrames& frames)
{
    flashFrames = frames;
    repaint();
}

void FlaskShelf::showTicks (int ticks)
{
    bool anyRunning = false;
    for (auto& frames : flashFrames)
    {
        if (frames > 0)
        {
            frames = juce::jmax (0, frames - ticks);
            anyRunning = true;
        }
    }

    // The glows lie in the band of the four flasks, so only that band needs painting.
    if (anyRunning)
    {
        const auto h = (float) getHeight();
        repaintClipped ({ 0, roundEven (glowBandTop * h), getWidth(), roundEven (glowBandHeight * h) });
    }
}

void FlaskShelf::paint (juce::Graphics& g)
{
    for (size_t k = 0; k < buttons.size(); ++k)
        if (flashFrames[k] != 0)
            paintGlow (g, k);
}

void FlaskShelf::paintGlow (juce::Graphics& g, size_t k) const
{
    const float u = (float) flashFrames[k] / (float) flashLength;
    const float v = pulseBase + pulseDepth * std::sin ((1.0f - u) * juce::MathConstants<float>::twoPi * pulsesPerFlash);
    const juce::Colour glow { flashGlowColours[k] };
    const auto b = buttons[k]->getBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float r = k == (size_t) flip ? (w + 10.0f) * 0.5f : 12.0f;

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

} // namespace brewlinger
