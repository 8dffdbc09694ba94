// The standalone application: JUCE's audio player and settings in a window of the app's own
// (StandaloneWindow: a transport, JACK's transport followed, the input-mute banner). On its first
// run it plays through a running JACK server (jackd, or PipeWire's JACK) rather than whatever
// ALSA device comes first, which a JACK server usually holds. Later runs reopen the devices the
// user saved.

#include "Standalone/StandaloneWindow.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
// The first client a running JACK server offers to play into ("system" on jackd), or nothing
// when no server answers.
juce::String runningJackDevice()
{
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return {};

    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames (false);
    return outputs.isEmpty() ? juce::String() : outputs[0];
}

class BrewlingerStandaloneApp : public juce::JUCEApplication
{
public:
    BrewlingerStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* userSettings = settings.getUserSettings();
        const auto firstRun = ! userSettings->containsKey ("audioSetup");

        window = std::make_unique<brewlinger::StandaloneWindow> (getApplicationName(), *userSettings,
                                                                 firstRun ? runningJackDevice() : juce::String());
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->saveState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<brewlinger::StandaloneWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new BrewlingerStandaloneApp();
}
