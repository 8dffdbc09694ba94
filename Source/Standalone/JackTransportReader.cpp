#include "Standalone/JackTransportReader.h"

#include <jack/types.h>

#include <cmath>
#include <dlfcn.h>

namespace brewlinger
{

namespace
{
constexpr double quarterNotesPerWholeNote = 4.0;
constexpr int appBeatsPerBar = 4;
} // namespace

// JACK's frame counter is 32 bits wide: no master can truly stand farther into a song than the
// bars it holds at its tempo. A bar beyond that (a broken master once reported bar 45 713 265),
// a beat past the bar's end or a tick past the beat's is nonsense, and the frames count instead.
bool withinTheFrameCountersReach (const JackTransportState& s) noexcept
{
    if (s.frameRate == 0)
        return false;
    const double seconds = 4294967296.0 / (double) s.frameRate;
    const double bars = seconds * s.beatsPerMinute / 60.0 / (double) s.beatsPerBar;
    return (double) s.bar <= bars + 1.0 && (double) s.beat <= std::ceil ((double) s.beatsPerBar) && (double) s.tick < s.ticksPerBeat;
}

bool hasUsableBarBeatTick (const JackTransportState& s) noexcept
{
    return s.hasBarBeatTick && s.bar >= 1 && s.beat >= 1 && s.tick >= 0 && s.ticksPerBeat > 0.0 && std::isfinite (s.ticksPerBeat)
           && s.beatsPerMinute > 0.0 && std::isfinite (s.beatsPerMinute) && s.beatsPerBar > 0.0f && std::isfinite (s.beatsPerBar)
           && s.beatType > 0.0f && std::isfinite (s.beatType) && withinTheFrameCountersReach (s);
}

juce::AudioPlayHead::PositionInfo positionFromJack (const JackTransportState& state, double appTempo) noexcept
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (state.rolling);
    info.setTimeInSamples ((juce::int64) state.frame);
    if (state.frameRate > 0)
        info.setTimeInSeconds ((double) state.frame / (double) state.frameRate);

    if (hasUsableBarBeatTick (state))
    {
        // JACK counts beats of the time signature's note value; a host reports quarter notes.
        const double quartersPerBeat = quarterNotesPerWholeNote / (double) state.beatType;
        const double tempo = state.beatsPerMinute * quartersPerBeat;
        const double beatsIntoBar = (double) (state.beat - 1) + (double) state.tick / state.ticksPerBeat;
        const double barStart = (double) (state.bar - 1) * (double) state.beatsPerBar * quartersPerBeat;
        // The bar, beat and tick may hold a few frames after the cycle's first frame.
        const double offsetQuarters = state.frameRate > 0 ? (double) state.bbtOffset / (double) state.frameRate * tempo / 60.0 : 0.0;

        info.setBpm (tempo);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { juce::roundToInt (state.beatsPerBar), juce::roundToInt (state.beatType) });
        info.setPpqPositionOfLastBarStart (barStart);
        info.setPpqPosition (barStart + beatsIntoBar * quartersPerBeat - offsetQuarters);
        info.setBarCount ((juce::int64) state.bar - 1);
        return info;
    }

    const double ppq = state.frameRate > 0 ? (double) state.frame / (double) state.frameRate * appTempo / 60.0 : 0.0;
    info.setBpm (appTempo);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { appBeatsPerBar, 4 });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (std::floor (ppq / appBeatsPerBar) * appBeatsPerBar);
    return info;
}

//==============================================================================
// The few libjack functions the reader needs, found once in the library JUCE's driver loads.
struct JackTransportReader::Library
{
    using OpenFunction = jack_client_t* (*) (const char*, jack_options_t, jack_status_t*, ...);
    using CloseFunction = int (*) (jack_client_t*);
    using QueryFunction = jack_transport_state_t (*) (const jack_client_t*, jack_position_t*);
    using OnShutdownFunction = void (*) (jack_client_t*, JackShutdownCallback, void*);

    OpenFunction openClient = nullptr;
    CloseFunction closeClient = nullptr;
    QueryFunction queryTransport = nullptr;
    OnShutdownFunction onShutdown = nullptr;

    static const Library* load()
    {
        static const Library library = []
        {
            Library l;
            void* handle = dlopen ("libjack.so.0", RTLD_LAZY);
            if (handle == nullptr)
                handle = dlopen ("libjack.so", RTLD_LAZY);
            if (handle == nullptr)
                return l;
            l.openClient = reinterpret_cast<OpenFunction> (dlsym (handle, "jack_client_open"));
            l.closeClient = reinterpret_cast<CloseFunction> (dlsym (handle, "jack_client_close"));
            l.queryTransport = reinterpret_cast<QueryFunction> (dlsym (handle, "jack_transport_query"));
            l.onShutdown = reinterpret_cast<OnShutdownFunction> (dlsym (handle, "jack_on_shutdown"));
            return l;
        }();
        const bool complete = library.openClient != nullptr && library.closeClient != nullptr && library.queryTransport != nullptr;
        return complete ? &library : nullptr;
    }
};

JackTransportReader::~JackTransportReader()
{
    if (auto* c = client.exchange (nullptr))
        retired.push_back (c);
    for (auto* c : retired)
        library->closeClient (static_cast<jack_client_t*> (c));
}

bool JackTransportReader::open (const char* clientName)
{
    if (isOpen())
        return true;

    // A server that went away leaves its client behind; it is closed only at the end, since an
    // audio thread may still be in a query that began before the server went.
    if (auto* old = client.exchange (nullptr))
        retired.push_back (old);
    serverGone.store (false, std::memory_order_release);

    if (library == nullptr)
        library = Library::load();
    if (library == nullptr)
        return false;

    auto* opened = library->openClient (clientName, JackNoStartServer, nullptr);
    if (opened == nullptr)
        return false;
    if (library->onShutdown != nullptr)
        library->onShutdown (opened, &JackTransportReader::serverShutDown, this);
    client.store (opened, std::memory_order_release);
    return true;
}

void JackTransportReader::serverShutDown (void* self)
{
    static_cast<JackTransportReader*> (self)->serverGone.store (true, std::memory_order_release);
}

bool JackTransportReader::query (JackTransportState& state) const noexcept
{
    if (! isOpen())
        return false;

    jack_position_t position {};
    const auto transport = library->queryTransport (static_cast<const jack_client_t*> (client.load (std::memory_order_acquire)), &position);

    state = {};
    state.rolling = transport == JackTransportRolling;
    state.frame = position.frame;
    state.frameRate = position.frame_rate;
    state.hasBarBeatTick = (position.valid & JackPositionBBT) != 0;
    if (state.hasBarBeatTick)
    {
        state.bar = position.bar;
        state.beat = position.beat;
        state.tick = position.tick;
        state.ticksPerBeat = position.ticks_per_beat;
        state.beatsPerMinute = position.beats_per_minute;
        state.beatsPerBar = position.beats_per_bar;
        state.beatType = position.beat_type;
        if ((position.valid & JackBBTFrameOffset) != 0)
            state.bbtOffset = position.bbt_offset;
    }
    return true;
}

} // namespace brewlinger
