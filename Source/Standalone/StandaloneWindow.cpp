/*
 * Runs the plug-in in a desktop window: JUCE's player holder owns the processor and the devices,
 * and the window adds its own play head, content, menu and saved settings. The constructor
 * restores the settings, makes the holder, puts the play head in, follows the device and only then
 * builds the content, which needs the processor. The mute value is shared by holder, content and
 * window, so a change in one reaches the others. Teardown and reset both remove the editor before
 * its processor.
 */
#include "Standalone/StandaloneWindow.h"

#include "Editor/PluginEditor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace brewlinger
{

namespace
{
constexpr const char* jackDeviceType = "JACK";
constexpr int titleBarButtonMargin = 8;
constexpr int optionsButtonWidth = 60;

enum MenuItem
{
    // Starts at 1 because JUCE's menu reports 0 when it is dismissed without a choice.
    audioSettings = 1,
    savePresetFile,
    loadPresetFile,
    resetState
};
} // namespace

// Keeps the window to sizes the editor accepts: the window's furniture and frame are taken off,
// the editor's own limits and aspect are applied, and they are put back (so the window is never
// set to a size the editor then corrects, which would flicker).
class StandaloneWindow::FurnitureConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit FurnitureConstrainer (StandaloneWindow& w) : window (w) {}

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override
    {
        auto* content = window.getContent();
        auto* editorLimits = content != nullptr ? content->getEditorConstrainer() : nullptr;
        if (editorLimits == nullptr)
        {
            ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom, stretchingRight);
            return;
        }

        const auto border = window.frameAround (*content);
        const auto requested = bounds;
        // With 70 pixels of frame and furniture in the height, a requested 670 is checked as 600
        // and goes back as 670 if the editor accepts it.
        border.subtractFrom (bounds);
        editorLimits->checkBounds (bounds, border.subtractedFrom (previous), limits, stretchingTop, stretchingLeft, stretchingBottom,
                                   stretchingRight);
        border.addTo (bounds);
        // Only the size is taken from the editor's check; the position starts from the request and
        // the lines below pin it. With the left edge dragged, a previous right of 900 and a width
        // of 500 give x 400.
        bounds = bounds.withPosition (requested.getPosition());

        // The edge not being dragged stays where it was.
        if (stretchingTop && ! stretchingBottom)
            bounds = bounds.withBottomY (previous.getBottom());
        if (! stretchingTop && stretchingBottom)
            bounds = bounds.withY (previous.getY());
        if (stretchingLeft && ! stretchingRight)
            bounds = bounds.withRightX (previous.getRight());
        if (! stretchingLeft && stretchingRight)
            bounds = bounds.withX (previous.getX());
    }

private:
    StandaloneWindow& window;
};

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::PropertySet& s, const juce::String& preferredDeviceName,
                                    bool addToDesktop)
    : DocumentWindow (title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton, addToDesktop),
      settings (s),
      constrainer (std::make_unique<FurnitureConstrainer> (*this))
{
    setConstrainer (constrainer.get());
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);
    Component::addAndMakeVisible (optionsButton);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this] { showOptionsMenu(); };

    appSettings.restoreTransport (transport);
    // Written before the holder is made, which reads the mute setting as it opens the device. The
    // false below leaves the settings owned by the caller.
    appSettings.muteUntilDeviceKnown();
    holder = std::make_unique<juce::StandalonePluginHolder> (&settings, false, preferredDeviceName);
    installPlayHead();
    holder->deviceManager.addAudioCallback (&playHead);
    holder->deviceManager.addChangeListener (this);

    inputMuted.referTo (holder->getMuteInputValue());
    inputMuted.addListener (this);
    // There is no content yet, so this sets only the clock and the mute; updateContent passes on a
    // missing device itself.
    followDevice();

    updateContent();
    addKeyListener (&getContent()->getTransportBar());

    // Resizable before it is placed: the resizing frame adds to the window's size.
    if (auto* content = getContent())
        if (auto* editor = content->getEditor())
            setResizable (editor->isResizable(), false);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    constexpr int unset = -100;
    const auto x = settings.getIntValue ("windowX", unset), y = settings.getIntValue ("windowY", unset);
    std::optional<juce::Point<int>> remembered;
    if (x != unset && y != unset)
        remembered = juce::Point<int> (x, y);
    const auto* display = remembered ? displays.getDisplayForRect (getBounds().withPosition (*remembered)) : displays.getPrimaryDisplay();
    if (display != nullptr)
        setBounds (placeOnScreen (getBounds(), display->userArea, remembered, [this] (juce::Rectangle<int>& bounds) {
            shrinkWithinKeepingProportions (bounds);
        }));
}

// The editor keeps its proportions, so a window shrunk to the screen gives way on the side that
// needs it: its width follows a height that had to shrink (a laptop screen), or its height a
// width. Of the two, the one that fits the room; neither fits only below the editor's smallest size.
void StandaloneWindow::shrinkWithinKeepingProportions (juce::Rectangle<int>& room) const
{
    const auto fitted = [this, room] (bool widthFollows) {
        auto bounds = room;
        // A bottom edge marked as dragged makes JUCE derive the width from the height, a right
        // edge the reverse. Only the size matters here, as placeOnScreen sets the position
        // afterwards.
        constrainer->checkBounds (bounds, getBounds(), {}, false, false, widthFollows, ! widthFollows);
        return bounds;
    };
    const auto byHeight = fitted (true), byWidth = fitted (false);
    const auto fits = [room] (juce::Rectangle<int> b) { return b.getWidth() <= room.getWidth() && b.getHeight() <= room.getHeight(); };
    // With a 2:1 window and a room of 1000 by 600, following the height gives 1200 by 600, too
    // wide, so following the width wins with 1000 by 500. If neither fits, the shorter one is
    // taken.
    room = fits (byHeight) ? byHeight : fits (byWidth) ? byWidth : (byHeight.getHeight() <= byWidth.getHeight() ? byHeight : byWidth);
}

juce::Rectangle<int> StandaloneWindow::placeOnScreen (juce::Rectangle<int> window, juce::Rectangle<int> area,
                                                     std::optional<juce::Point<int>> remembered,
                                                     const std::function<void (juce::Rectangle<int>&)>& keepToLimits)
{
    if (window.getWidth() > area.getWidth() || window.getHeight() > area.getHeight())
    {
        window.setSize (juce::jmin (window.getWidth(), area.getWidth()), juce::jmin (window.getHeight(), area.getHeight()));
        keepToLimits (window);
    }
    // Moved, never resized, onto the area; a window larger than it keeps its top left (the title
    // bar and its buttons) on screen.
    const auto placed = remembered ? window.withPosition (*remembered) : window.withCentre (area.getCentre());
    // In an area from 0 to 1000, a window 400 wide and remembered at 900 moves to 600. One 1200
    // wide would have an upper limit of -200, below the lower one; jmax raises it to 0, so x is 0.
    return placed.withPosition (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - placed.getWidth()), placed.getX()),
                                juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - placed.getHeight()), placed.getY()));
}

StandaloneWindow::~StandaloneWindow()
{
    settings.setValue ("windowX", getX());
    settings.setValue ("windowY", getY());
    appSettings.storeTransport (transport);

    // Listeners and the callback come off while the holder still exists, since it owns the device
    // manager and this window owns the play head the device calls.
    inputMuted.removeListener (this);
    holder->deviceManager.removeChangeListener (this);
    holder->deviceManager.removeAudioCallback (&playHead);
    holder->stopPlaying();
    if (auto* content = getContent())
        removeKeyListener (&content->getTransportBar());
    // The content goes before the holder: its destructor reports the editor's end to the
    // processor, which the holder owns.
    clearContentComponent();
    holder = nullptr;
}

juce::BorderSize<int> StandaloneWindow::frameAround (const StandaloneContent& content)
{
    juce::BorderSize<int> frame;
    if (auto* peer = getPeer())
        if (const auto native = peer->getFrameSizeIfPresent())
            frame = *native;
    // The four values are top, left, bottom and right, so the furniture counts at the top only.
    // Without a peer or a known native frame, that part is zero.
    return frame.addedTo (getContentComponentBorder())
        .addedTo (juce::BorderSize<int> { content.furnitureHeight(), 0, 0, 0 });
}

juce::AudioProcessor* StandaloneWindow::getAudioProcessor() const noexcept
{
    return holder->processor.get();
}

juce::AudioDeviceManager& StandaloneWindow::getDeviceManager() const noexcept
{
    return holder->deviceManager;
}

StandaloneContent* StandaloneWindow::getContent() const noexcept
{
    return dynamic_cast<StandaloneContent*> (getContentComponent());
}

bool StandaloneWindow::isDeviceJack() const
{
    // The type stays selected even when no device is open, so both are checked.
    return holder->deviceManager.getCurrentAudioDevice() != nullptr && holder->deviceManager.getCurrentAudioDeviceType() == jackDeviceType;
}

// JUCE's player fills in a play head of its own only when the processor has none; ours is set
// while the player holds no processor, so no audio block sees the change half done.
void StandaloneWindow::installPlayHead()
{
    holder->stopPlaying();
    holder->processor->setPlayHead (&playHead);
    holder->startPlaying();
}

bool StandaloneWindow::keyPressed (const juce::KeyPress& key)
{
    auto* content = getContent();
    auto* editor = content != nullptr ? content->getEditor() : nullptr;
    if (editor == nullptr || key.getKeyCode() != juce::KeyPress::tabKey || editor->hasKeyboardFocus (true))
        return DocumentWindow::keyPressed (key);

    // Tab enters the editor at its first control and Shift+Tab at its last; once focus is inside,
    // the early return above leaves the key to JUCE.
    const auto controls = editor->createKeyboardFocusTraverser()->getAllComponents (editor);
    if (controls.empty())
        return DocumentWindow::keyPressed (key);
    (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
    return true;
}

void StandaloneWindow::followDevice()
{
    const bool onJack = isDeviceJack();
    // open is tried only on a JACK device, and returns true again when already connected, so this
    // can run repeatedly.
    playHead.followJackTransport (onJack && jackReader.open (transportClientName));
    // Listeners hear of this later, when valueChanged finds the mute equal to what the settings
    // give and records nothing.
    inputMuted.setValue (appSettings.inputMuteFor (onJack));
    if (auto* content = getContent())
        content->setDeviceMissing (holder->deviceManager.getCurrentAudioDevice() == nullptr);
}

// A mute the app did not set itself is the user's choice (the banner's button or the settings
// dialog's toggle).
void StandaloneWindow::valueChanged (juce::Value&)
{
    const bool muted = inputMuted.getValue();
    const bool onJack = isDeviceJack();
    // On a direct device with no saved choice the expected mute is true; a user's unmute gives
    // false, and the choice is stored as live.
    if (muted != appSettings.inputMuteFor (onJack))
        appSettings.recordInputMute (muted, onJack);
}

void StandaloneWindow::updateContent()
{
    auto content = std::make_unique<StandaloneContent> (*holder->processor, transport, playHead, inputMuted);
    content->getTransportBar().onTransportChanged = [this] { appSettings.storeTransport (transport); };
    content->onChooseDevice = [this] { holder->showAudioSettingsDialog(); };
    content->setDeviceMissing (holder->deviceManager.getCurrentAudioDevice() == nullptr);
    // The window takes ownership, and true sizes it to the content now and whenever the content
    // changes size.
    setContentOwned (content.release(), true);
}

void StandaloneWindow::saveState()
{
    holder->savePluginState();
    appSettings.storeTransport (transport);
}

void StandaloneWindow::resetToDefaultState()
{
    // The key listener is the bar inside the content about to be deleted, so it is taken off first
    // and the new bar added at the end.
    if (auto* content = getContent())
        removeKeyListener (&content->getTransportBar());
    holder->stopPlaying();
    clearContentComponent();
    holder->deletePlugin();
    settings.removeValue ("filterState");
    holder->createPlugin();
    // A new processor starts without the play head; it is set before audio runs again, as in
    // installPlayHead.
    holder->processor->setPlayHead (&playHead);
    updateContent();
    addKeyListener (&getContent()->getTransportBar());
    holder->startPlaying();
}

void StandaloneWindow::closeButtonPressed()
{
    // The destructor stores the place and the transport but not the plug-in's state, so it is
    // saved before quitting.
    saveState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::resized()
{
    DocumentWindow::resized();
    optionsButton.setBounds (titleBarButtonMargin, 6, optionsButtonWidth, getTitleBarHeight() - titleBarButtonMargin);
}

void StandaloneWindow::showOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (savePresetFile, TRANS ("Save preset..."));
    menu.addItem (loadPresetFile, TRANS ("Load preset..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));

    // The menu answers later, perhaps after the window is gone; the safe pointer is then null.
    juce::Component::SafePointer<StandaloneWindow> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton), [safe] (int result) {
        if (safe != nullptr)
            safe->handleMenuResult (result);
    });
}

BrewlingerAudioProcessorEditor* StandaloneWindow::getEditor() const
{
    auto* content = getContent();
    return content != nullptr ? dynamic_cast<BrewlingerAudioProcessorEditor*> (content->getEditor()) : nullptr;
}

void StandaloneWindow::handleMenuResult (int result)
{
    switch (result)
    {
        case audioSettings: holder->showAudioSettingsDialog(); break;
        // The editor's own SAVE and LOAD dialogs: one kind of file, one place to start in.
        case savePresetFile:
            if (auto* editor = getEditor())
                editor->getFileDialogs().launchSavePreset();
            break;
        case loadPresetFile:
            if (auto* editor = getEditor())
                editor->getFileDialogs().launchLoadPreset();
            break;
        case resetState: resetToDefaultState(); break;
        default: break;
    }
}

} // namespace brewlinger
