#pragma once

// What the JACK tests share: a JACK server of the test's own on the dummy driver (no sound card,
// and a server the user runs is never touched), child processes that are always reaped, and test
// clients that play hits through the app or act as the transport's timebase master.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brewlinger::testing
{
using namespace std::chrono_literals;

constexpr int jackSampleRate = 48000;
constexpr const char* appClient = "Brewlinger";

// A child process that is stopped and reaped when the test ends, however it ends: even when the
// test process dies, the child is told to stop, so no server is left holding the test's output.
class Child
{
public:
    explicit Child (std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit (127);
            execvp (argv[0], argv.data());
            _exit (127);
        }
    }

    ~Child()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGTERM);
        for (int i = 0; i < 50 && waitpid (pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for (100ms);
        if (waitpid (pid, nullptr, WNOHANG) == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }
    bool running() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }

private:
    pid_t pid = -1;
};

template <typename Condition>
bool waitFor (Condition condition, std::chrono::milliseconds limit, std::chrono::milliseconds poll = 100ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (poll);
    }
    return condition();
}

// jackd on its dummy driver under a name of this process's own, made the default server of
// everything the process and its children open.
class DummyJackServer
{
public:
    DummyJackServer()
        : name ("brewlinger-test-" + std::to_string (getpid())),
          jackd (arguments (name))
    {
        setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
    }

    bool started() const { return jackd.started(); }

private:
    static std::vector<std::string> arguments (const std::string& serverName)
    {
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        return { "jackd", "--no-realtime", "--name", serverName, "-d", "dummy", "-r", std::to_string (jackSampleRate), "-p", "256" };
    }

    std::string name;
    Child jackd;
};

// The test's own JACK client: plays a decaying noise burst every sixteenth at 120 BPM into the
// app and records what comes back.
class HitsClient
{
public:
    bool open()
    {
        client = jack_client_open ("brewlinger-test", JackNoStartServer, nullptr);
        if (client == nullptr)
            return false;
        for (int c = 0; c < 2; ++c)
        {
            sources[c] = jack_port_register (client, ("hits_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            sinks[c] = jack_port_register (client, ("back_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }
        jack_set_process_callback (client, &HitsClient::process, this);
        return jack_activate (client) == 0;
    }

    ~HitsClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    // True once all four connections stand (a connection made by an earlier try counts).
    bool connectThrough (const std::string& app)
    {
        const auto connect = [this] (const std::string& from, const std::string& to) {
            const int result = jack_connect (client, from.c_str(), to.c_str());
            return result == 0 || result == EEXIST;
        };
        bool ok = true;
        for (int c = 0; c < 2; ++c)
        {
            const auto n = std::to_string (c + 1);
            ok &= connect (jack_port_name (sources[c]), app + ":in_" + n);
            ok &= connect (app + ":out_" + n, jack_port_name (sinks[c]));
        }
        return ok;
    }

    // Pulls every cable into the app's first input, as a patchbay would: the app's JACK device
    // sees a port go quiet and restarts.
    bool unplugFirstInput (const std::string& app)
    {
        auto* port = jack_port_by_name (client, (app + ":in_1").c_str());
        const char** feeds = port != nullptr ? jack_port_get_all_connections (client, port) : nullptr;
        if (feeds == nullptr)
            return false;
        bool ok = true;
        for (auto** feed = feeds; *feed != nullptr; ++feed)
            ok &= jack_disconnect (client, *feed, (app + ":in_1").c_str()) == 0;
        jack_free (feeds);
        return ok;
    }

    bool hasPort (const std::string& name) const { return jack_port_by_name (client, name.c_str()) != nullptr; }
    bool appPortsOffered() const { return hasPort (std::string (appClient) + ":in_2") && hasPort (std::string (appClient) + ":out_2"); }

    long framesHeard() const { return heard.load(); }
    long framesAudible() const { return audible.load(); }
    bool allFinite() const { return ! nonFinite.load(); }

private:
    static int process (jack_nframes_t frames, void* self) { return static_cast<HitsClient*> (self)->run (frames); }

    int run (jack_nframes_t frames)
    {
        constexpr long period = jackSampleRate * 60 / 120 / 4;
        for (int c = 0; c < 2; ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (sources[c], frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                const auto since = (float) ((position + (long) i) % period);
                seed = seed * 1664525u + 1013904223u;
                const auto noise = (float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f;
                out[i] = 0.8f * std::exp (-since / (0.02f * jackSampleRate)) * noise;
            }
            const auto* in = static_cast<const float*> (jack_port_get_buffer (sinks[c], frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                if (! std::isfinite (in[i]))
                    nonFinite = true;
                else if (c == 0 && std::abs (in[i]) > 1.0e-3f)
                    ++audible;
            }
        }
        position += (long) frames;
        heard += (long) frames;
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* sources[2] {};
    jack_port_t* sinks[2] {};
    long position = 0;
    unsigned seed = 1;
    std::atomic<long> heard { 0 }, audible { 0 };
    std::atomic<bool> nonFinite { false };
};

// A timebase master as a sequencer would be: four-four bars and a tempo, counted from the
// transport's frame, and the transport's start, stop and relocation.
class TimebaseMaster
{
public:
    bool open (double beatsPerMinute)
    {
        tempo = beatsPerMinute;
        client = jack_client_open ("brewlinger-timebase", JackNoStartServer, nullptr);
        return client != nullptr && jack_set_timebase_callback (client, 0, &TimebaseMaster::timebase, this) == 0 && jack_activate (client) == 0;
    }

    ~TimebaseMaster()
    {
        if (client != nullptr)
        {
            jack_transport_stop (client);
            jack_release_timebase (client);
            jack_client_close (client);
        }
    }

    void start() { jack_transport_start (client); }
    void stop() { jack_transport_stop (client); }
    void locateToQuarter (double quarters) { jack_transport_locate (client, (jack_nframes_t) std::llround (quarters * 60.0 / tempo * jackSampleRate)); }
    void setTempo (double beatsPerMinute) { tempo = beatsPerMinute; }
    bool rolling() const { return jack_transport_query (client, nullptr) == JackTransportRolling; }
    // Where the transport stands, in seconds of its frames (from any thread, the audio threads too).
    double transportSeconds() const
    {
        jack_position_t position {};
        jack_transport_query (client, &position);
        return (double) position.frame / jackSampleRate;
    }

    static constexpr int beatsPerBar = 4;
    static constexpr double ticksPerBeat = 1920.0;

private:
    static void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* self)
    {
        const double bpm = static_cast<TimebaseMaster*> (self)->tempo.load();
        const double beats = (double) pos->frame / (double) pos->frame_rate * bpm / 60.0;
        const auto whole = (long) std::floor (beats);
        pos->valid = JackPositionBBT;
        pos->beats_per_bar = (float) beatsPerBar;
        pos->beat_type = 4.0f;
        pos->ticks_per_beat = ticksPerBeat;
        pos->beats_per_minute = bpm;
        pos->bar = (int32_t) (whole / beatsPerBar + 1);
        pos->beat = (int32_t) (whole % beatsPerBar + 1);
        pos->tick = (int32_t) ((beats - (double) whole) * ticksPerBeat);
        pos->bar_start_tick = (double) (pos->bar - 1) * beatsPerBar * ticksPerBeat;
    }

    jack_client_t* client = nullptr;
    std::atomic<double> tempo { 120.0 };
};

} // namespace brewlinger::testing
