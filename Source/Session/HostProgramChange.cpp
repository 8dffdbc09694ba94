#include "Session/HostProgramChange.h"

#include "Brewing/FactoryRecipes.h"

namespace brewlinger
{

HostProgramChange::HostProgramChange (juce::AudioProcessor& processor, std::mutex& ownerLock, std::function<void (int)> brewRecipeLocked)
    : lock (ownerLock),
      brewLocked (std::move (brewRecipeLocked)),
      hostParameters (processor.getParameters()),
      setSinceTheRequest (std::make_unique<std::atomic<bool>[]> ((size_t) hostParameters.size()))
{
    for (auto* parameter : hostParameters)
        parameter->addListener (this);
}

HostProgramChange::~HostProgramChange()
{
    for (auto* parameter : hostParameters)
        parameter->removeListener (this);
    cancelPendingUpdate();
    stopTimer();
}

void HostProgramChange::request (int index)
{
    if (! isValidRecipeIndex (index))
        return;
    for (int i = 0; i < hostParameters.size(); ++i)
        setSinceTheRequest[(size_t) i].store (false, std::memory_order_relaxed);
    pending.store (index, std::memory_order_release);
    triggerAsyncUpdate(); // the timer starts on the message thread
}

void HostProgramChange::cancel()
{
    pending.store (-1, std::memory_order_release);
    cancelPendingUpdate();
    stopTimer();
}

void HostProgramChange::parameterValueChanged (int parameterIndex, float)
{
    if (pending.load (std::memory_order_acquire) >= 0 && juce::isPositiveAndBelow (parameterIndex, hostParameters.size()))
        setSinceTheRequest[(size_t) parameterIndex].store (true, std::memory_order_release);
}

std::vector<std::pair<juce::AudioProcessorParameter*, float>> HostProgramChange::valuesSetSinceTheRequest() const
{
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> values;
    for (int i = 0; i < hostParameters.size(); ++i)
        if (setSinceTheRequest[(size_t) i].load (std::memory_order_acquire))
            values.emplace_back (hostParameters[i], hostParameters[i]->getValue());
    return values;
}

// Taken under the owner's lock, so a state restored meanwhile (which cancels under the same lock)
// is never brewed over by the request it replaced. The recipe goes under what the host set after
// asking for it, as if it had been brewed at once.
void HostProgramChange::timerCallback()
{
    stopTimer();
    const std::lock_guard guard (lock);
    const auto keptByTheHost = valuesSetSinceTheRequest();
    const auto index = pending.exchange (-1, std::memory_order_acq_rel);
    if (index < 0)
        return;
    brewLocked (index);
    for (const auto& [parameter, value] : keptByTheHost)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }
}

} // namespace brewlinger
