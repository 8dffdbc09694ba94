#include "Editor/PluginEditor.h"

#include <utility>

using namespace brewlinger;

BrewlingerAudioProcessorEditor::BrewlingerAudioProcessorEditor (BrewlingerAudioProcessor& p)
    : AudioProcessorEditor (p),
      processor (p),
      macroDeck (p.getParameterTree()),
      stepGrid (p.getParameterTree(), [&p] { return p.getCurrentStep(); }, p.getStepLights()),
      tube (p.getSession(), p.getLoopRecorder(), p.getParameterTree()),
      recipeBar (p.getCurrentProgram()),
      fileDialogs (p.getSession(), p.getLoopRecorder(), tube, recipeBar)
{
    setLookAndFeel (&lookAndFeel);

    for (auto* section : sectionsBottomToTop())
        addAndMakeVisible (*section);
    setTabOrder();

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    if (auto* aspectConstrainer = getConstrainer())
        aspectConstrainer->setFixedAspectRatio (4.0 / 3.0);
    setSize (defaultWidth, defaultHeight);

    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);

    processor.getSession().addChangeListener (this);
    startTimer (timerPeriodMs);
}

BrewlingerAudioProcessorEditor::~BrewlingerAudioProcessorEditor()
{
    processor.getSession().removeChangeListener (this);
    setLookAndFeel (nullptr);
}

std::array<EditorSection*, 6> BrewlingerAudioProcessorEditor::sectionsBottomToTop() noexcept
{
    return { &macroDeck, &stepGrid, &flaskShelf, &tube, &recipeBar, &focusRing };
}

// Tab reads the window from the top: the recipe bar, the flasks, the tube, the steps, the knobs;
// each section orders its own controls. Tab stays inside the window and comes round.
void BrewlingerAudioProcessorEditor::setTabOrder()
{
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    int order = 0;
    for (EditorSection* section : std::initializer_list<EditorSection*> { &recipeBar, &flaskShelf, &tube, &stepGrid, &macroDeck })
        section->setExplicitFocusOrder (++order);
}

void BrewlingerAudioProcessorEditor::paint (juce::Graphics& g)
{
    face.paint (g, getWidth(), getHeight());
}

// Each section spans the window and lays out its own controls from the window's layout.
void BrewlingerAudioProcessorEditor::resized()
{
    for (auto* section : sectionsBottomToTop())
        section->setBounds (getLocalBounds());
}

//==============================================================================
// The editor shows what the session and the processor do: the session renders captured bars
// whether or not a window is open and tells the editor when its state moves; the tick animates
// and follows what the audio thread publishes (the playing step, the fired steps, the capture's
// progress). Nobody sees a hidden or minimised window, or one whose host closed the view: its
// tick only counts, and the window catches up with every tick it missed as soon as it shows again.
void BrewlingerAudioProcessorEditor::tick()
{
    ++ticksPending;
    if (isShowing())
        showPendingTicks();
}

// A window nobody sees has nothing to animate: its timer slows down and each of its ticks counts
// for the ticks it stood for, so it catches up exactly when it shows again.
void BrewlingerAudioProcessorEditor::timerCallback()
{
    const bool slowed = getTimerInterval() != timerPeriodMs;
    ticksPending += slowed ? hiddenTicksPerWake - 1 : 0;
    tick();
    const int period = isShowing() ? timerPeriodMs : timerPeriodMs * hiddenTicksPerWake;
    if (getTimerInterval() != period)
        startTimer (period);
}

void BrewlingerAudioProcessorEditor::tickAsSeen()
{
    ++ticksPending;
    showPendingTicks();
}

void BrewlingerAudioProcessorEditor::visibilityChanged()
{
    catchUpIfShown();
}

void BrewlingerAudioProcessorEditor::parentHierarchyChanged()
{
    catchUpIfShown();
}

void BrewlingerAudioProcessorEditor::catchUpIfShown()
{
    if (! isShowing())
        return;
    if (isTimerRunning() && getTimerInterval() != timerPeriodMs)
        startTimer (timerPeriodMs);
    if (ticksPending > 0)
        showPendingTicks();
}

// Each section compares what it would show with what it shows and repaints only what differs,
// so a tick in which nothing changed paints nothing at all.
void BrewlingerAudioProcessorEditor::showPendingTicks()
{
    const int ticks = std::exchange (ticksPending, 0);
    tube.followStep (processor.getCurrentStep(), ticks);
    tube.countDownMessageHold (ticks);
    flaskShelf.showTicks (ticks);
    stepGrid.showTicks (ticks);
    tube.followSession();
    if (onTickShown)
        onTickShown();
}

void BrewlingerAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    tube.followSession();
}
