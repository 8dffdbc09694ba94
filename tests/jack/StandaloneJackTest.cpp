// Starts a JACK server with its dummy driver, then the built standalone app on its first run,
// and plays drum-like hits through it as another JACK client would: the app must find the
// server by itself, offer its ports, and send the audio back processed and finite.

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int sampleRate = 48000;
constexpr const char* appClient = "Brewlinger";

// A child process that is stopped and reaped when the test ends, however it ends.
class Child
{
public:
    explicit Child (std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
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
bool waitFor (Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (100ms);
    }
    return condition();
}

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

    bool connectThrough (const std::string& app)
    {
        bool ok = true;
        for (int c = 0; c < 2; ++c)
        {
            const auto n = std::to_string (c + 1);
            ok &= jack_connect (client, jack_port_name (sources[c]), (app + ":in_" + n).c_str()) == 0;
            ok &= jack_connect (client, (app + ":out_" + n).c_str(), jack_port_name (sinks[c])) == 0;
        }
        return ok;
    }

    bool hasPort (const std::string& name) const { return jack_port_by_name (client, name.c_str()) != nullptr; }

    long framesHeard() const { return heard.load(); }
    long framesAudible() const { return audible.load(); }
    bool allFinite() const { return ! nonFinite.load(); }

private:
    static int process (jack_nframes_t frames, void* self) { return static_cast<HitsClient*> (self)->run (frames); }

    int run (jack_nframes_t frames)
    {
        constexpr long period = sampleRate * 60 / 120 / 4;
        for (int c = 0; c < 2; ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (sources[c], frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                const auto since = (float) ((position + (long) i) % period);
                seed = seed * 1664525u + 1013904223u;
                const auto noise = (float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f;
                out[i] = 0.8f * std::exp (-since / (0.02f * sampleRate)) * noise;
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

// A home of its own, so the app starts as on its first run, with its input not muted (the
// app mutes it by default against acoustic feedback; here the test routes every port itself).
fs::path freshHome()
{
    auto home = fs::temp_directory_path() / ("brewlinger-jack-" + std::to_string (getpid()));
    fs::remove_all (home);
    fs::create_directories (home / ".config");
    std::ofstream (home / ".config" / "Brewlinger.settings")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n</PROPERTIES>\n";
    return home;
}
} // namespace

TEST (StandaloneJack, FindsARunningServerOffersItsPortsAndPassesAudio)
{
    // A server name of our own: a JACK server the user runs is never touched.
    const auto server = "brewlinger-test-" + std::to_string (getpid());
    setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

    Child jackd ({ "jackd", "--no-realtime", "--name", server, "-d", "dummy", "-r", std::to_string (sampleRate), "-p", "256" });
    ASSERT_TRUE (jackd.started()) << "jackd could not be started";

    HitsClient hits;
    ASSERT_TRUE (waitFor ([&] { return hits.open(); }, 10s)) << "the JACK server did not come up";

    const auto home = freshHome();
    setenv ("HOME", home.c_str(), 1);
    Child app ({ BREWLINGER_STANDALONE_PATH });
    ASSERT_TRUE (app.started());

    ASSERT_TRUE (waitFor ([&] { return hits.hasPort (std::string (appClient) + ":in_2") && hits.hasPort (std::string (appClient) + ":out_2"); }, 30s))
        << "the app did not offer its ports on the running JACK server";
    ASSERT_TRUE (hits.connectThrough (appClient));

    const auto start = hits.framesHeard();
    ASSERT_TRUE (waitFor ([&] { return hits.framesHeard() - start > 2 * sampleRate; }, 20s));
    EXPECT_TRUE (app.running());
    EXPECT_TRUE (hits.allFinite());
    EXPECT_GT (hits.framesAudible(), sampleRate / 4) << "little or nothing came back through the app";

    fs::remove_all (home);
}
