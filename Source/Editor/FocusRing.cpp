/*
 * Outlines the focused control while it shows inside this layer's parent: a focus change repaints
 * the old and new ring areas, and painting works the area out afresh.
 */
#include "Editor/FocusRing.h"

#include "Editor/Palette.h"

namespace brewlinger
{

namespace
{
constexpr float ringCorner = 6.0f;
// The outer stroke is 2 thick and centred 1 outside the ring area, so it reaches 2 beyond it.
constexpr int repaintMargin = 2;
} // namespace

FocusRing::FocusRing()
{
    setInterceptsMouseClicks (false, false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    // The desktop keeps only a bare pointer to this listener, which would otherwise dangle.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

juce::Rectangle<int> FocusRing::getRingArea() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* window = getParentComponent();
    if (focused == nullptr || window == nullptr || ! window->isParentOf (focused) || ! focused->isShowing())
        return {};
    return getLocalArea (focused, focused->getLocalBounds()).expanded (ringGap);
}

void FocusRing::globalFocusChanged (juce::Component*)
{
    const auto ring = getRingArea();
    if (ring == ringShown)
        return;
    // Clears the old ring while its area is still known.
    repaintClipped (ringShown.expanded (repaintMargin));
    ringShown = ring;
    repaintClipped (ringShown.expanded (repaintMargin));
}

void FocusRing::paint (juce::Graphics& g)
{
    const auto ring = getRingArea();
    if (ring.isEmpty())
        return;
    g.setColour (Palette::night.withAlpha (0.55f));
    g.drawRoundedRectangle (ring.toFloat().expanded (1.0f), ringCorner + 1.0f, ringThickness);
    g.setColour (Palette::aqua);
    g.drawRoundedRectangle (ring.toFloat(), ringCorner, ringThickness);
}

} // namespace brewlinger
