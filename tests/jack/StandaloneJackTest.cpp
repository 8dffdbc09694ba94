// Starts a JACK server with its dummy driver, then the built standalone app on its first run,
// and plays drum-like hits through it as another JACK client would: the app must find the
// server by itself, offer its ports, and send the audio back processed and finite, with its input
// live from the start (on JACK no feedback loop forms by itself, so nothing needs unmuting).

#include "JackTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace brewlinger::testing;

namespace
{
namespace fs = std::filesystem;

// A home of its own with no settings at all, so the app starts as on its very first run.
fs::path freshHome()
{
    auto home = fs::temp_directory_path() / ("brewlinger-jack-" + std::to_string (getpid()));
    fs::remove_all (home);
    fs::create_directories (home / ".config");
    return home;
}
} // namespace

TEST (StandaloneJack, FindsARunningServerOffersItsPortsAndPassesAudio)
{
    DummyJackServer server;
    ASSERT_TRUE (server.started()) << "jackd could not be started";

    HitsClient hits;
    ASSERT_TRUE (waitFor ([&] { return hits.open(); }, 10s)) << "the JACK server did not come up";

    const auto home = freshHome();
    setenv ("HOME", home.c_str(), 1);
    Child app ({ BREWLINGER_STANDALONE_PATH });
    ASSERT_TRUE (app.started());

    ASSERT_TRUE (waitFor ([&] { return hits.appPortsOffered(); }, 30s)) << "the app did not offer its ports on the running JACK server";
    // Ports appear a moment before the app's client takes connections on a loaded machine.
    ASSERT_TRUE (waitFor ([&] { return hits.connectThrough (appClient); }, 5s));

    const auto start = hits.framesHeard();
    ASSERT_TRUE (waitFor ([&] { return hits.framesHeard() - start > 2 * jackSampleRate; }, 20s));
    EXPECT_TRUE (app.running());
    EXPECT_TRUE (hits.allFinite());
    EXPECT_GT (hits.framesAudible(), jackSampleRate / 4) << "little or nothing came back through the app: is its input muted?";

    fs::remove_all (home);
}
