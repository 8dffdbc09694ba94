#pragma once

#include "Session/BrewSession.h"
#include "Editor/EditorSection.h"
#include "Capture/LoopRecorder.h"
#include "Editor/RecycleDragPad.h"
#include "Editor/XYPad.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brewlinger
{

// The middle of the window: the tube (the drag-out pad of the rendered bar, clear glass until a
// WAV waits in it), PREVIOUS under it, XY LIVE over it and the status line. The status line holds
// a command's message for a while before the capture state's text returns; an error longer, as
// it asks the user to do something.
//
// Message thread only. It reads the capture state (an atomic) and the session's render phase.
class Tube : public EditorSection
{
public:
    Tube (BrewSession& session, const LoopRecorder& recorder, juce::AudioProcessorValueTreeState& tree);
    ~Tube() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    RecycleDragPad& getDragPad() noexcept { return dragPad; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getXyLiveButton() noexcept { return xyLiveButton; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }

    // A command's message, held on the line for a while; an error is held longer.
    void showStatus (const juce::String& message);
    void showError (const juce::String& message);
    // The drag pad offers the last preview, which a new render is about to replace.
    void hideDragPad() { dragPad.setVisible (false); }

    // An armed capture's invitation to play ("... ARMED - PLAY"): while the transport plays it
    // needs no invitation, so the capture's own state shows at once, and an invitation still on
    // the line gives way as soon as the transport is seen to play.
    void showInvitationToPlay (const juce::String& message);

    // The window's tick, `ticks` timer periods after the last one shown: counts down the hold.
    void countDownMessageHold (int ticks);
    // The step the processor plays, each tick: steps that move mean the transport plays.
    void followStep (int step, int ticks);
    bool transportSeenPlaying() const noexcept { return ticksSinceStepMoved < stepMotionTicks; }
    // Shows the capture's and the render's state and whether the tube holds a WAV.
    void followSession();
    bool looksReady() const noexcept { return tubeLooksReady; }

    // The open XY LIVE pad and its box, which JUCE owns; null when none is open.
    juce::CallOutBox* getXyLiveBox() const { return xyLiveBox.getComponent(); }
    XYPad* getXyLivePad() const { return xyLivePad.getComponent(); }

    static constexpr int messageHoldTicks = 2000 / tickPeriodMs + 1;
    static constexpr int errorHoldTicks = 4000 / tickPeriodMs + 1;
    // A step lasts half a second at the slowest tempo: a transport that plays moves it within one.
    static constexpr int stepMotionTicks = 1000 / tickPeriodMs + 1;

private:
    void followCaptureState();
    void followTubeReadiness();
    void showCaptureInProgress (const char* message);
    void showStateText (const char* message);
    void openXyLive();
    void paintEmptyTube (juce::Graphics&) const;

    BrewSession& session;
    const LoopRecorder& recorder;
    juce::AudioProcessorValueTreeState& tree;

    RecycleDragPad dragPad { session };
    juce::TextButton previousButton { "PREVIOUS" }, xyLiveButton { "XY LIVE" };
    juce::Label statusLabel;

    // Ticks left before the capture state's text may replace a command's message.
    int messageHoldLeft = 0;
    bool invitationShown = false;
    static constexpr int noStepSeen = -2;
    int lastStep = noStepSeen;
    int ticksSinceStepMoved = stepMotionTicks;
    // The face shows the tube full only while a WAV waits to be dragged or saved.
    bool tubeLooksReady = false;

    juce::Component::SafePointer<juce::CallOutBox> xyLiveBox;
    juce::Component::SafePointer<XYPad> xyLivePad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tube)
};

} // namespace brewlinger
