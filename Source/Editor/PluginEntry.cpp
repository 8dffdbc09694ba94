#include "Editor/PluginEntry.h"

#include "Editor/PluginEditor.h"

namespace
{
juce::AudioProcessorEditor* createBrewlingerEditor (BrewlingerAudioProcessor& processor)
{
    return new BrewlingerAudioProcessorEditor (processor);
}
} // namespace

void brewlinger::useBrewlingerEditor() noexcept
{
    BrewlingerAudioProcessor::setEditorFactory (&createBrewlingerEditor);
}

// What every plug-in format and the standalone app call to make the plug-in.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    brewlinger::useBrewlingerEditor();
    return new BrewlingerAudioProcessor();
}
