#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace brewlinger
{

// What a JACK server's transport says about one process cycle, in plain numbers: whether it rolls,
// its frame position and, when a timebase master (Ardour, Hydrogen, Carla, jack_transport)
// supplies them, its bar, beat and tick and its tempo.
struct JackTransportState
{
    bool rolling = false;
    std::uint32_t frame = 0;
    std::uint32_t frameRate = 0;

    bool hasBarBeatTick = false;
    std::int32_t bar = 1, beat = 1, tick = 0;
    std::uint32_t bbtOffset = 0; // frames from `frame` to where the bar, beat and tick hold
    double ticksPerBeat = 1920.0;
    double beatsPerMinute = 120.0; // in beats of beatType
    float beatsPerBar = 4.0f;
    float beatType = 4.0f;
};

// True when a timebase master supplied bars, beats and tempo that can be counted with.
bool hasUsableBarBeatTick (const JackTransportState& state) noexcept;

// The position a host would report for that cycle: tempo in quarter notes per minute, the song
// position in quarter notes, the last bar's start and the time signature from the bar, beat and
// tick; without them (no timebase master, or nonsense in them) the frame position against
// appTempo in four-beat bars.
juce::AudioPlayHead::PositionInfo positionFromJack (const JackTransportState& state, double appTempo) noexcept;

// A JACK client of the app's own that only reads the server's transport: no ports, never
// activated, so it plays no part in the graph and the audio stays on JUCE's device. libjack is
// loaded at run time the way JUCE's JACK driver loads it, so the app still runs where JACK is not
// installed.
//
// Thread contract: open and the destructor on the message thread; query from any thread (the audio
// thread included: it only reads the server's shared transport, with no lock and no allocation)
// and only while the reader lives. A client stays open until destruction, even after its server
// went away, so a query never races a close.
class JackTransportReader
{
public:
    JackTransportReader() = default;
    ~JackTransportReader();

    // Connects to the running server (never starts one); true when connected, now or before.
    bool open (const char* clientName);
    bool isOpen() const noexcept { return client.load (std::memory_order_acquire) != nullptr && ! serverGone.load (std::memory_order_acquire); }

    // The transport in the current process cycle; false when not connected.
    bool query (JackTransportState& state) const noexcept;

private:
    struct Library;
    static void serverShutDown (void* self);

    const Library* library = nullptr;
    std::atomic<void*> client { nullptr };
    std::atomic<bool> serverGone { false };
    std::vector<void*> retired;

    JUCE_DECLARE_NON_COPYABLE (JackTransportReader)
};

} // namespace brewlinger
