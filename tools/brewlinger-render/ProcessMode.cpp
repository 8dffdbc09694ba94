/*
 * Renders one input through the processor block by block, in place: each block is read, processed
 * and written before the next is read, so memory use does not grow with the file's length.
 * Failures and interruptions return before the commit, leaving the output to be discarded as the
 * run unwinds.
 */
#include "Interruption.h"
#include "RenderModes.h"
#include "RenderSession.h"
#include "SoundSettings.h"

namespace brewlinger::cli
{

juce::Result runProcess (const RenderOptions& options)
{
    RenderSession session (options);
    if (auto result = session.open (options, "processing"); result.failed())
        return result;

    auto& processor = session.processor;
    auto& input = *session.input;
    const double rate = session.sampleRate();

    juce::String error;
    auto output = WavOutput::open (options.output, rate, options.bits, error);
    if (output == nullptr)
        return juce::Result::fail (error);

    // A recipe that rebuilds leaves its preview in the temporary folder; only OUT is kept, however
    // the run ends.
    const struct PreviewRemoval
    {
        // The guard is declared after the session, so it is destroyed first, while this reference
        // is still valid.
        BrewlingerAudioProcessor& processor;
        ~PreviewRemoval() { processor.getPreviewFile().deleteFile(); }
    } previewRemoval { processor };

    processor.setPlayHead (options.noPlayhead ? nullptr : session.transport.get());
    processor.prepareToPlay (rate, options.blockSize);

    // A tail of 0.5 s at 48000 Hz adds 24000 samples to the input's length.
    const auto total = input.getLength() + (juce::int64) std::llround (options.tailSeconds * rate);
    juce::AudioBuffer<float> block (2, options.blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 position = 0; position < total;)
    {
        if (interruptingSignal() != 0)
            return juce::Result::fail (interruptedMessage);
        // The last block may be short: 1000 samples in blocks of 512 give 512, then 488.
        const auto n = (int) juce::jmin ((juce::int64) options.blockSize, total - position);
        // The final true keeps the existing allocation when the block shrinks.
        block.setSize (2, n, false, false, true);
        if (! input.read (block, n, position))
            return juce::Result::fail ("cannot read " + options.input.getFullPathName() + " at sample " + juce::String (position));

        // Moved before processing, so a position queried during the block is that block's start.
        session.transport->moveTo (position);
        processor.processBlock (block, midi);
        if (! output->write (block, n))
            return juce::Result::fail ("cannot write " + options.output.getFullPathName() + ": " + output->problem());

        position += n;
        session.report.progress (position, total, rate);
    }
    processor.setPlayHead (nullptr);

    if (auto result = output->commit(); result.failed())
        return result;
    session.report.finish (options.output, total, rate);
    return juce::Result::ok();
}

} // namespace brewlinger::cli
