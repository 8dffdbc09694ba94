#include "RenderSession.h"

#include "Brewing/BeatRebuild.h"
#include "SoundSettings.h"

namespace brewlinger::cli
{
namespace
{
// The shortest input either mode accepts: enough for a bar of one sample per step.
constexpr int minimumInputLength = numSlices;

// Said even when it is not fatal: the output is shorter than the input's header promised.
void reportCutShort (const InputAudio& input, const juce::File& file)
{
    printMessage (file.getFullPathName() + ": cut short: " + juce::String (input.getLength()) + " of "
                  + juce::String (input.getAnnouncedLength()) + " frames present");
}
} // namespace

juce::Result checkInputLength (const InputAudio& input, const juce::File& file, juce::int64 needed, const juce::String& purpose)
{
    if (input.getLength() >= needed)
        return juce::Result::ok();
    return juce::Result::fail ("input " + file.getFullPathName() + " is too short: " + juce::String (input.getLength())
                               + " samples, " + purpose + " needs " + juce::String (needed));
}

juce::Result RenderSession::open (const RenderOptions& options, const juce::String& purpose)
{
    juce::String error;
    input = InputAudio::open (options.input, error);
    if (input == nullptr)
        return juce::Result::fail (error);
    if (input->isDamaged() && ! options.keepDamaged)
        return juce::Result::fail ("input " + options.input.getFullPathName() + " is damaged: its audio cannot be decoded after frame "
                                   + juce::String (input->getLength()) + " of " + juce::String (input->getAnnouncedLength())
                                   + " (--keep-damaged uses the frames before)");
    if (input->isDamaged())
        printMessage (options.input.getFullPathName() + ": damaged: only the first " + juce::String (input->getLength()) + " of "
                      + juce::String (input->getAnnouncedLength()) + " frames are used");
    else if (input->isCutShort())
        reportCutShort (*input, options.input);

    for (const auto& result : { checkInputLength (*input, options.input, minimumInputLength, purpose),
                                checkOutputFile (options.output, options.input) })
        if (result.failed())
            return result;

    transport = std::make_unique<HostTransport> (options.tempo, sampleRate());
    // Nobody listens live: a captured bar is rendered the moment its capture ends.
    processor.setNonRealtime (true);
    return applySound (processor, options);
}

} // namespace brewlinger::cli
