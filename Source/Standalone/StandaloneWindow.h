#pragma once

#include "Standalone/JackTransportReader.h"
#include "Standalone/StandaloneContent.h"
#include "Standalone/StandalonePlayHead.h"
#include "Standalone/StandaloneSettings.h"
#include "Standalone/StandaloneTransport.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace juce
{
class StandalonePluginHolder;
}
class BrewlingerAudioProcessorEditor;

namespace brewlinger
{

// The app's main window: JUCE's standalone plug-in holder plays the processor through the audio
// device as before (its settings dialog, state files and Options menu included), and the window
// adds the app's own furniture around the editor: the transport, whose play head drives the
// processor (JACK's transport when it rolls), and the input-mute banner. On JACK the input is live
// from the first run; on a direct device it stays muted until the user unmutes.
//
// Thread contract: message thread only. The transport, the JACK reader and the play head are
// declared before the holder, so they outlive the audio callbacks that use them.
class StandaloneWindow : public juce::DocumentWindow,
                         private juce::ChangeListener,
                         private juce::Value::Listener
{
public:
    // The settings are the app's own file; the window never owns them. An empty device name lets
    // JUCE choose (or reopen the one saved in the settings). A window kept off the desktop plays
    // all the same, though its editor, which nobody sees, only counts its ticks.
    StandaloneWindow (const juce::String& title, juce::PropertySet& settings, const juce::String& preferredDeviceName,
                      bool addToDesktop = true);
    ~StandaloneWindow() override;

    juce::StandalonePluginHolder& getPluginHolder() noexcept { return *holder; }
    juce::AudioProcessor* getAudioProcessor() const noexcept;
    juce::AudioDeviceManager& getDeviceManager() const noexcept;
    StandaloneContent* getContent() const noexcept;
    StandaloneTransport& getTransport() noexcept { return transport; }
    const StandalonePlayHead& getPlayHead() const noexcept { return playHead; }
    bool isDeviceJack() const;
    bool isInputMuted() const { return inputMuted.getValue(); }

    // Keeps the processor's state and the transport in the settings (the app saves the file).
    void saveState();
    void resetToDefaultState();

    void closeButtonPressed() override;
    void resized() override;
    // Tab while no control has the keyboard (at launch, after the tempo was typed) starts in the
    // editor: at its first control, or with Shift at its last.
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr const char* transportClientName = "Brewlinger transport";

    // Where a window opens on a screen whose usable area (without panels) is `area`: shrunk to
    // fit it when larger, `keepToLimits` then giving the window its own limits and proportions
    // within that size; at `remembered` moved as far as needed onto the area, else centred on it.
    static juce::Rectangle<int> placeOnScreen (juce::Rectangle<int> window, juce::Rectangle<int> area,
                                               std::optional<juce::Point<int>> remembered,
                                               const std::function<void (juce::Rectangle<int>&)>& keepToLimits);

private:
    void shrinkWithinKeepingProportions (juce::Rectangle<int>& room) const;
    class FurnitureConstrainer;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { followDevice(); }
    void valueChanged (juce::Value&) override;
    void followDevice();
    // Everything around the editor: the native frame, the title bar and the furniture.
    juce::BorderSize<int> frameAround (const StandaloneContent& content);
    void installPlayHead();
    void updateContent();
    void showOptionsMenu();
    BrewlingerAudioProcessorEditor* getEditor() const;
    void handleMenuResult (int result);

    juce::PropertySet& settings;
    StandaloneSettings appSettings { settings };
    StandaloneTransport transport;
    JackTransportReader jackReader;
    StandalonePlayHead playHead { transport, jackReader };
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    juce::Value inputMuted;
    juce::TextButton optionsButton { "Options" };
    std::unique_ptr<FurnitureConstrainer> constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};

} // namespace brewlinger
