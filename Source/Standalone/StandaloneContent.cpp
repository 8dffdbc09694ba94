/*
 * Stacks the transport bar, the mute banner and the plug-in's editor, and keeps the total height
 * in step with them. Sizes travel both ways: a size set from outside passes through resized() to
 * the editor, while a change the editor makes itself comes back through componentMovedOrResized
 * and becomes the new size of the whole. The fittingAroundEditor flag marks the second path, so
 * the two do not chase each other. The mute value and the missing device meet in updateBanner,
 * which decides whether the banner takes up room.
 */
#include "Standalone/StandaloneContent.h"

#include "Editor/PluginEditor.h"

namespace brewlinger
{

StandaloneContent::StandaloneContent (juce::AudioProcessor& p, StandaloneTransport& transport, const StandalonePlayHead& playHead,
                                      const juce::Value& muted)
    : processor (p), transportBar (transport, playHead), editor (p.createEditorIfNeeded()),
      tooltipWindow (this, BrewlingerAudioProcessorEditor::tooltipDelayMs)
{
    inputMuted.referTo (muted);
    inputMuted.addListener (this);

    // The click hides the banner at once; the value's listeners hear of it a moment later.
    banner.onUnmute = [this] {
        inputMuted.setValue (false);
        showBanner (false);
    };
    banner.onChooseDevice = [this] {
        if (onChooseDevice)
            onChooseDevice();
    };

    addAndMakeVisible (transportBar);
    addChildComponent (banner);
    banner.setVisible ((bool) inputMuted.getValue());

    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        // The bar follows the transport on the editor's clock: one timer wakes the message thread.
        if (auto* ours = dynamic_cast<BrewlingerAudioProcessorEditor*> (editor.get()))
            ours->onTickShown = [this] { transportBar.refresh(); };
    }
    fitAroundEditor();
}

StandaloneContent::~StandaloneContent()
{
    inputMuted.removeListener (this);
    // The order matters: the listener goes while the editor is alive, and the processor is told
    // before the delete, since it keeps a pointer to its active editor.
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

int StandaloneContent::furnitureHeight() const noexcept
{
    return TransportBar::height + (banner.isVisible() ? InputMuteBanner::height : 0);
}

juce::ComponentBoundsConstrainer* StandaloneContent::getEditorConstrainer() const
{
    return editor != nullptr ? editor->getConstrainer() : nullptr;
}

void StandaloneContent::resized()
{
    auto area = getLocalBounds();
    transportBar.setBounds (area.removeFromTop (TransportBar::height));
    if (banner.isVisible())
        banner.setBounds (area.removeFromTop (InputMuteBanner::height));

    if (editor == nullptr)
        return;
    // While the editor itself changed size, this only places it; otherwise the editor is given
    // the room left and keeps to its own limits within it.
    if (fittingAroundEditor)
        editor->setTopLeftPosition (area.getTopLeft());
    else
        editor->setBoundsConstrained (area);
}

void StandaloneContent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored, since resized() itself moves the editor when the banner comes or goes.
    if (wasResized)
        fitAroundEditor();
}

void StandaloneContent::setDeviceMissing (bool missing)
{
    deviceMissing = missing;
    updateBanner();
}

void StandaloneContent::updateBanner()
{
    banner.showNoDevice (deviceMissing);
    showBanner (deviceMissing || (bool) inputMuted.getValue());
}

void StandaloneContent::showBanner (bool shouldShow)
{
    if (banner.isVisible() == shouldShow)
        return;
    banner.setVisible (shouldShow);
    fitAroundEditor();
    // fitAroundEditor laid the children out with the flag set; this pass, with it cleared, gives
    // the editor the room really left.
    resized();
}

void StandaloneContent::fitAroundEditor()
{
    // setSize calls resized() before it returns, so the flag must cover it; the old value comes
    // back at the end of the scope.
    const juce::ScopedValueSetter<bool> fitting (fittingAroundEditor, true);
    const auto editorSize = editor != nullptr ? editor->getBounds() : juce::Rectangle<int>();
    setSize (editorSize.getWidth(), editorSize.getHeight() + furnitureHeight());
}

} // namespace brewlinger
