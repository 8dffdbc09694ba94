/*
 * Opens a resizable window that draws the processor's name centred in cream on a dark blue
 * background. The font follows the window height, so resized has nothing to lay out.
 */
#include "PluginEditor.h"

#include "JuceCompat.h"

namespace
{
constexpr juce::uint32 nightColour = 0xFF042A3A;
constexpr juce::uint32 creamColour = 0xFFFAF6EB;
} // namespace

BrewlingerAudioProcessorEditor::BrewlingerAudioProcessorEditor (BrewlingerAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    // The default 1000 by 750 fixes a 4:3 shape, which both limits share (800 by 600, 1400 by
    // 1050), so either can be reached exactly.
    if (auto* aspectConstrainer = getConstrainer())
        aspectConstrainer->setFixedAspectRatio ((double) defaultWidth / (double) defaultHeight);
    setSize (defaultWidth, defaultHeight);
}

BrewlingerAudioProcessorEditor::~BrewlingerAudioProcessorEditor() = default;

void BrewlingerAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (nightColour));
    g.setColour (juce::Colour (creamColour));
    g.setFont (brewlinger::compat::makeFont ((float) getHeight() / 12.0f, juce::Font::bold));
    g.drawFittedText (processor.getName(), getLocalBounds(), juce::Justification::centred, 1);
}

void BrewlingerAudioProcessorEditor::resized() {}
