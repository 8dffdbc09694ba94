#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brewlinger
{

// What the window shows beneath its sections: the drawn face of the instrument (or, when that is
// switched off or cannot be drawn, a plain face with the maker's logo) and the version badge.
//
// Message thread only.
class FacePicture
{
public:
    FacePicture();

    void paint (juce::Graphics&, int width, int height);

    // Paints the plain fallback face from now on instead of the drawn one.
    void useFallbackFace() noexcept { faceIsDrawn = false; }
    // The drawn face as last drawn (invalid before the first paint).
    const juce::Image& getDrawnFace() const noexcept { return face; }

private:
    bool paintDrawnFace (juce::Graphics&, int width, int height);
    void paintFallbackFace (juce::Graphics&, int width, int height) const;
    void paintVersionBadge (juce::Graphics&, int width, int height) const;

    juce::Image logoImage;

    // The drawn face, kept for the size and display scale it was drawn at.
    juce::Image face;
    int faceWidth = 0, faceHeight = 0;
    float faceScale = 0.0f;
    bool faceIsDrawn = true; // false paints the plain fallback face instead
};

} // namespace brewlinger
