#pragma once

#include "Standalone/InputMuteBanner.h"
#include "Standalone/TransportBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace brewlinger
{

// What the app's window holds: the transport bar, the input-mute banner while the input is muted,
// and the plug-in's own editor below them, unchanged. The window's size follows the editor's
// (which keeps its own limits and aspect) plus this furniture.
//
// Thread contract: message thread only.
class StandaloneContent : public juce::Component,
                          private juce::ComponentListener,
                          private juce::Value::Listener
{
public:
    // inputMuted refers to the app's mute setting; the banner shows while it is true.
    StandaloneContent (juce::AudioProcessor& processor, StandaloneTransport& transport, const StandalonePlayHead& playHead,
                       const juce::Value& inputMuted);
    ~StandaloneContent() override;

    // The height above the editor: the transport bar, and the banner while it shows.
    int furnitureHeight() const noexcept;
    juce::ComponentBoundsConstrainer* getEditorConstrainer() const;

    TransportBar& getTransportBar() noexcept { return transportBar; }
    InputMuteBanner& getBanner() noexcept { return banner; }
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    // With no audio device the banner says so, whether or not the input is muted.
    void setDeviceMissing (bool missing);
    std::function<void()> onChooseDevice;

    void resized() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void valueChanged (juce::Value&) override { updateBanner(); }
    void updateBanner();
    void showBanner (bool shouldShow);
    void fitAroundEditor();

    juce::AudioProcessor& processor;
    TransportBar transportBar;
    InputMuteBanner banner;
    juce::Value inputMuted;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // The tooltips of the transport and the editor alike (the editor shows none of its own in
    // the app).
    juce::TooltipWindow tooltipWindow;
    bool fittingAroundEditor = false;
    bool deviceMissing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneContent)
};

} // namespace brewlinger
