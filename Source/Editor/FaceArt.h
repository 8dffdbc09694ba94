#pragma once

#include <juce_graphics/juce_graphics.h>

// The instrument's face: paper, title, flasks, tube, plates, step panel and knob deck, drawn with
// vector graphics from the editor's layout at whatever size the window has. The editor paints it
// at run time; the art generator draws the stored pictures with it.
namespace brewlinger::FaceArt
{
// Draws the face of a width × height window into g, in the window's coordinates.
void drawFace (juce::Graphics& g, int width, int height);

// The face of a width × height window as a picture with displayScale pixels per window unit.
juce::Image renderFace (int width, int height, float displayScale);

// The maker's logo, black on white, at its stored size.
juce::Image renderLogo();

// The standalone application's icon: the ROLL flask on a card of the face's paper, size x size.
juce::Image renderIcon (int size);
} // namespace brewlinger::FaceArt
