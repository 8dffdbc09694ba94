#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace brewlinger
{

// A program change made on a thread other than JUCE's message thread, brewed there a moment
// later (long enough for a host restoring a session to send its state after the program), so
// that the state cancels it rather than races it. Whatever else the host does meanwhile keeps its
// order, however late the brew lands: a parameter the host sets after the program change keeps
// the value it set, over the recipe's.
//
// Thread contract: request() and cancel() from any host thread; the brew runs on the message
// thread under the owner's lock, the one its state restores take, so a state restored meanwhile
// (which cancels under that lock) is never brewed over; parameterValueChanged from any thread,
// the audio thread included (one atomic store while a change is pending).
class HostProgramChange : private juce::AsyncUpdater,
                          private juce::Timer,
                          private juce::AudioProcessorParameter::Listener
{
public:
    // `brewRecipeLocked` applies a recipe with `ownerLock` held.
    HostProgramChange (juce::AudioProcessor& processor, std::mutex& ownerLock, std::function<void (int)> brewRecipeLocked);
    ~HostProgramChange() override;

    void request (int index);
    void cancel();

private:
    void handleAsyncUpdate() override { startTimer (settleMs); }
    void timerCallback() override;
    void parameterValueChanged (int parameterIndex, float) override;
    void parameterGestureChanged (int, bool) override {}
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> valuesSetSinceTheRequest() const;

    static constexpr int settleMs = 40;
    std::mutex& lock;
    const std::function<void (int)> brewLocked;
    const juce::Array<juce::AudioProcessorParameter*>& hostParameters;
    std::unique_ptr<std::atomic<bool>[]> setSinceTheRequest;
    std::atomic<int> pending { -1 };

    JUCE_DECLARE_NON_COPYABLE (HostProgramChange)
};

} // namespace brewlinger
