#include "Interruption.h"
#include "RenderModes.h"
#include "RenderSession.h"
#include "SoundSettings.h"

#include <cmath>

namespace brewlinger::cli
{
namespace
{
constexpr double beatsPerBar = 4.0;
constexpr int tempoBlockSize = 512;

// The render reads the tempo the audio callback published last, so one block of silence is
// played with the host reporting the wanted tempo, as in the plug-in before any capture.
void publishTempo (BrewlingerAudioProcessor& processor, HostTransport& transport, double sampleRate)
{
    processor.setPlayHead (&transport);
    processor.prepareToPlay (sampleRate, tempoBlockSize);
    juce::AudioBuffer<float> silence (2, tempoBlockSize);
    silence.clear();
    juce::MidiBuffer midi;
    processor.processBlock (silence, midi);
    processor.setPlayHead (nullptr);
}

// One bar at the published tempo, the length the plug-in's capture would take.
juce::int64 barLength (const BrewlingerAudioProcessor& processor)
{
    return (juce::int64) std::nearbyint (processor.getSampleRateInUse() * 60.0 / (double) processor.getTempo() * beatsPerBar);
}

// The preview file is the plug-in's temporary copy; only the requested output is kept.
juce::Result renderInto (BrewlingerAudioProcessor& processor, const juce::File& output)
{
    removeLeftoverTemporaryFiles (output);
    const bool rendered = processor.renderRecycledLoop();
    const auto preview = processor.getPreviewFile();
    const bool interrupted = interruptingSignal() != 0;
    const bool exported = rendered && ! interrupted && processor.exportRecycledWav (output);
    if (preview != juce::File())
        preview.deleteFile();

    if (interrupted)
        return juce::Result::fail (interruptedMessage);
    if (! rendered)
        return juce::Result::fail ("the captured bar could not be rendered");
    if (! exported)
        return juce::Result::fail ("cannot write " + output.getFullPathName());
    return juce::Result::ok();
}
} // namespace

juce::Result runRecycle (const RenderOptions& options)
{
    RenderSession session (options);
    if (auto result = session.open (options, "recycling"); result.failed())
        return result;

    auto& processor = session.processor;
    auto& input = *session.input;
    const double rate = session.sampleRate();
    publishTempo (processor, *session.transport, rate);

    const auto length = barLength (processor);
    if (auto result = checkInputLength (input, options.input, length, "one bar at " + juce::String (options.tempo) + " BPM");
        result.failed())
        return result;

    juce::AudioBuffer<float> bar (2, (int) length);
    if (! input.read (bar, (int) length, 0))
        return juce::Result::fail ("cannot read " + options.input.getFullPathName());
    if (! processor.loadCapturedBar (bar, (int) length))
        return juce::Result::fail ("the bar of " + juce::String (length) + " samples does not fit the capture");

    processor.setReseqRequest (reseqRequestFor (processor.getReseqRequest(), options));
    if (auto result = renderInto (processor, options.output); result.failed())
        return result;
    session.report.finish (options.output, length, rate);
    return juce::Result::ok();
}

} // namespace brewlinger::cli
