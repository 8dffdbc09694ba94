#include "Editor/PluginEditor.h"
#include "Editor/PluginEntry.h"
#include "Plugin/PluginProcessor.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// The test program gives its processors the window from the start; a test that takes it away
// puts it back, whatever it asserted.
struct WithoutAnEditorFactory
{
    WithoutAnEditorFactory() { BrewlingerAudioProcessor::setEditorFactory (nullptr); }
    ~WithoutAnEditorFactory() { brewlinger::useBrewlingerEditor(); }
};
} // namespace

// The processor leaves its window to the layer above: a program of the core alone (the renderer,
// the benchmarks) has none to offer a host, and the plug-in's entry point gives every processor
// the Brewlinger window, those made before it included.
TEST (PluginEntry, GivesTheWindowThatTheCoreAloneLacks)
{
    juce::ScopedJuceInitialiser_GUI gui;
    WithoutAnEditorFactory coreAlone;
    BrewlingerAudioProcessor earlier;
    EXPECT_FALSE (earlier.hasEditor());
    EXPECT_EQ (earlier.createEditor(), nullptr);

    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    ASSERT_NE (dynamic_cast<BrewlingerAudioProcessor*> (plugin.get()), nullptr);
    for (auto* processor : { plugin.get(), static_cast<juce::AudioProcessor*> (&earlier) })
    {
        EXPECT_TRUE (processor->hasEditor());
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        EXPECT_NE (dynamic_cast<BrewlingerAudioProcessorEditor*> (editor.get()), nullptr);
    }
}
