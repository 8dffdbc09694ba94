#include "Editor/Tube.h"

#include "Editor/EditorLayout.h"
#include "Editor/EditorTexts.h"
#include "JuceCompat.h"
#include "Editor/Palette.h"

namespace brewlinger
{

namespace
{
const juce::Colour emptyGlassFoot { 0xFFE3D8C2 };
constexpr float emptyTubeTextShare = 0.2f;
constexpr int tubeRepaintMargin = 4;
constexpr float xyLiveArrowSize = 13.0f;
} // namespace

Tube::Tube (BrewSession& s, const LoopRecorder& r, juce::AudioProcessorValueTreeState& t)
    : session (s), recorder (r), tree (t)
{
    dragPad.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible (dragPad);
    dragPad.setAlpha (hitAreaAlpha);
    dragPad.setVisible (false);

    setTextButtonColours (previousButton, Palette::teal, Palette::caramel, Palette::cream);
    addAndMakeVisible (previousButton);
    previousButton.setAlpha (hitAreaAlpha);

    statusLabel.setColour (juce::Label::textColourId, Palette::ink);
    statusLabel.setColour (juce::Label::backgroundColourId, Palette::transparent);
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setFont (compat::makeFont (9.0f, juce::Font::bold));
    // The status line only shows text: a click on it reaches what lies beneath.
    statusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (statusLabel);

    setTextButtonColours (xyLiveButton, Palette::teal, Palette::aqua.darker (0.18f), Palette::cream, Palette::cream);
    addAndMakeVisible (xyLiveButton);
    xyLiveButton.onClick = [this] { openXyLive(); };

    offerToKeyboard (xyLiveButton, 1, "XY LIVE", "Play four macros at once on the XY pad");
    offerToKeyboard (dragPad, 2, "Recycled WAV", "Drag the rebuilt bar into your host, or click to save it as a WAV file");
    dragPad.setDescription ("Drag the recycled bar out, or press to export it as a WAV file");
    offerToKeyboard (previousButton, 3, "Previous variation", "Bring back the sound before the last pattern change");
    statusLabel.setTitle ("Status");
}

Tube::~Tube()
{
    // An open XY LIVE box belongs to JUCE's modal manager and is deleted only later, maybe after
    // the processor: its pad must stop touching the parameters now.
    if (xyLivePad != nullptr)
        xyLivePad->releaseParameters();
    if (xyLiveBox != nullptr)
        xyLiveBox->exitModalState (0);
}

void Tube::resized()
{
    const auto layout = EditorLayout::compute (getWidth(), getHeight());
    dragPad.setBounds (layout.dragPad);
    previousButton.setBounds (layout.previousButton);
    xyLiveButton.setBounds (layout.xyLiveButton);
    statusLabel.setBounds (layout.statusLabel);
    statusLabel.setFont (compat::makeFont (layout.statusFontHeight, juce::Font::bold));
}

void Tube::paint (juce::Graphics& g)
{
    if (! tubeLooksReady)
        paintEmptyTube (g);
}

// Clear glass over the face's full tube: nothing to drag until a recycled bar is ready.
void Tube::paintEmptyTube (juce::Graphics& g) const
{
    const auto body = dragPad.getBounds().toFloat().reduced (1.0f);
    const auto radius = body.getHeight() * 0.5f;
    g.setGradientFill (juce::ColourGradient (Palette::cream, 0.0f, body.getY(), emptyGlassFoot, 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle (body, radius);
    g.setColour (Palette::night.withAlpha ((juce::uint8) 0x8C));
    g.drawRoundedRectangle (body, radius, 1.8f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawRoundedRectangle (body.reduced (3.0f), juce::jmax (0.0f, radius - 3.0f), 1.0f);

    g.setColour (Palette::ink.withAlpha ((juce::uint8) 0xA6));
    g.setFont (compat::makeFont (body.getHeight() * emptyTubeTextShare, juce::Font::bold));
    g.drawFittedText (EditorTexts::emptyTube, body.reduced (radius, 0.0f).toNearestInt(), juce::Justification::centred, 1);
}

//==============================================================================
void Tube::showStatus (const juce::String& message)
{
    statusLabel.setText (message, juce::dontSendNotification);
    messageHoldLeft = messageHoldTicks;
    invitationShown = false;
}

void Tube::showError (const juce::String& message)
{
    statusLabel.setText (message, juce::dontSendNotification);
    messageHoldLeft = errorHoldTicks;
    invitationShown = false;
}

void Tube::showInvitationToPlay (const juce::String& message)
{
    showStatus (message);
    invitationShown = true;
    followCaptureState();
}

void Tube::followStep (int step, int ticks)
{
    if (lastStep != noStepSeen && step != lastStep)
        ticksSinceStepMoved = 0;
    else
        ticksSinceStepMoved = juce::jmin (stepMotionTicks, ticksSinceStepMoved + ticks);
    lastStep = step;
}

void Tube::countDownMessageHold (int ticks)
{
    messageHoldLeft = juce::jmax (0, messageHoldLeft - ticks);
}

void Tube::followSession()
{
    followCaptureState();
    followTubeReadiness();
}

void Tube::followCaptureState()
{
    if (invitationShown && transportSeenPlaying())
    {
        invitationShown = false;
        messageHoldLeft = 0;
    }

    switch (recorder.getState())
    {
        case CaptureState::WaitingForStep1:
            showCaptureInProgress (EditorTexts::waitingForStep1);
            break;

        case CaptureState::Capturing:
            showCaptureInProgress (EditorTexts::capturingOriginalLoop);
            break;

        case CaptureState::Captured:
            if (session.getRenderPhase() == RenderPhase::creating)
                showStateText (EditorTexts::creatingWav);
            else if (session.getRenderPhase() == RenderPhase::failed)
                showStateText (EditorTexts::recycleRenderFailed);
            break;

        case CaptureState::Previewing:
            dragPad.setVisible (true);
            showStateText (EditorTexts::previewing);
            break;

        case CaptureState::Idle:
        default:
            break;
    }
}

// The tube is the only place that offers the WAV, so it must not promise one that is not there.
void Tube::followTubeReadiness()
{
    const bool ready = recorder.getState() == CaptureState::Previewing;
    if (ready == tubeLooksReady)
        return;
    tubeLooksReady = ready;
    repaintClipped (dragPad.getBounds().expanded (tubeRepaintMargin));
}

// The pad offers the last preview, which a capture in progress is about to replace.
void Tube::showCaptureInProgress (const char* message)
{
    dragPad.setVisible (false);
    showStateText (message);
}

// The state's text waits while a command's message is still being read.
void Tube::showStateText (const char* message)
{
    if (messageHoldLeft == 0)
        statusLabel.setText (message, juce::dontSendNotification);
}

//==============================================================================
// The pad's box belongs to the window, so it may reach over every section.
void Tube::openXyLive()
{
    auto pad = std::make_unique<XYPad> (tree);
    xyLivePad = pad.get();

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (pad), xyLiveButton.getBounds(), getParentComponent());
    box.setArrowSize (xyLiveArrowSize);
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    xyLiveBox = &box;
    // The pad takes the keyboard at once, so its arrows work without a click; Escape closes it.
    xyLivePad->grabKeyboardFocus();

    showStatus (EditorTexts::xyLive);
}

} // namespace brewlinger
