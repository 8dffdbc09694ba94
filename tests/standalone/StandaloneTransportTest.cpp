#include "Standalone/JackTransportReader.h"
#include "Standalone/StandalonePlayHead.h"
#include "Standalone/StandaloneSettings.h"
#include "Standalone/StandaloneTransport.h"
#include "Standalone/TapTempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace brewlinger;

namespace
{
constexpr double rate = 48000.0;

// Plays the transport for the given seconds in blocks of 256 samples.
void play (StandaloneTransport& transport, double seconds)
{
    for (int done = 0; done < (int) std::llround (seconds * rate); done += 256)
        transport.advance (256, rate);
}
} // namespace

TEST (StandaloneTransport, CountsQuarterNotesAtItsTempoFromBarOneAndStandsWhenStopped)
{
    StandaloneTransport transport;
    transport.setTempo (90.0);
    play (transport, 1.0);
    EXPECT_EQ (transport.getPpqPosition(), 0.0) << "a stopped transport moved";

    transport.setPlaying (true);
    play (transport, 2.0);
    EXPECT_NEAR (transport.getPpqPosition(), 3.0, 256 / rate * 1.5);

    transport.setPlaying (false);
    const auto stoppedAt = transport.getPpqPosition();
    play (transport, 1.0);
    EXPECT_EQ (transport.getPpqPosition(), stoppedAt);

    // Play again: from bar 1, which the first block already reads.
    transport.setPlaying (true);
    EXPECT_EQ (transport.getPpqPosition(), 0.0);

    // A new tempo goes on from where the music is, without a jump.
    play (transport, 1.0);
    const auto before = transport.getPpqPosition();
    transport.setTempo (180.0);
    transport.advance (480, rate);
    EXPECT_NEAR (transport.getPpqPosition() - before, 480 / rate * 3.0, 1.0e-9);
}

TEST (StandaloneTransport, KeepsTempoInsideItsRangeAndBarsOnFourBeats)
{
    const struct
    {
        double asked, kept;
    } tempi[] { { 10.0, 30.0 }, { 30.0, 30.0 }, { 133.3, 133.3 }, { 300.0, 300.0 }, { 900.0, 300.0 } };
    for (const auto& t : tempi)
    {
        StandaloneTransport transport;
        transport.setTempo (t.asked);
        EXPECT_DOUBLE_EQ (transport.getTempo(), t.kept) << t.asked;
    }

    StandaloneTransport transport;
    transport.setTempo (std::numeric_limits<double>::quiet_NaN());
    transport.setTempo (std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ (transport.getTempo(), StandaloneTransport::defaultTempo);

    EXPECT_EQ (StandaloneTransport::lastBarStart (0.0), 0.0);
    EXPECT_EQ (StandaloneTransport::lastBarStart (3.99), 0.0);
    EXPECT_EQ (StandaloneTransport::lastBarStart (4.0), 4.0);
    EXPECT_EQ (StandaloneTransport::lastBarStart (10.5), 8.0);
}

TEST (TapTempo, AveragesTheLastIntervalsAndStartsAgainAfterAPause)
{
    TapTempo taps;
    EXPECT_FALSE (taps.tap (10.0).has_value()) << "one tap gives no tempo";
    EXPECT_DOUBLE_EQ (*taps.tap (10.5), 120.0);
    EXPECT_DOUBLE_EQ (*taps.tap (11.1), 60.0 / 0.55);
    // Four intervals of 0.5 s after the 0.6 s one push it out.
    std::optional<double> tempo;
    for (double t = 11.6; t < 13.7; t += 0.5)
        tempo = taps.tap (t);
    EXPECT_NEAR (*tempo, 120.0, 1.0e-6);

    // A pause longer than two seconds: the next tap starts a new count.
    EXPECT_FALSE (taps.tap (20.0).has_value());
    EXPECT_NEAR (*taps.tap (20.4), 150.0, 1.0e-9);

    // Faster than 300 BPM is kept at 300; a second tap at the same moment starts a new count.
    TapTempo fast;
    fast.tap (0.0);
    EXPECT_DOUBLE_EQ (*fast.tap (0.1), StandaloneTransport::maxTempo);
    EXPECT_FALSE (fast.tap (0.1).has_value());
}

TEST (JackTransportPosition, MapsBarBeatTickToQuarterNotesOrFramesAgainstTheAppTempo)
{
    JackTransportState fourFour;
    fourFour.rolling = true;
    fourFour.frame = 96000;
    fourFour.frameRate = 48000;
    fourFour.hasBarBeatTick = true;
    fourFour.bar = 3;
    fourFour.beat = 2;
    fourFour.tick = 960;
    fourFour.ticksPerBeat = 1920.0;
    fourFour.beatsPerMinute = 132.0;

    auto sixEight = fourFour; // 120 eighths a minute are 60 quarter notes
    sixEight.beatsPerBar = 6.0f;
    sixEight.beatType = 8.0f;
    sixEight.beatsPerMinute = 120.0;
    sixEight.bar = 2;
    sixEight.beat = 4;
    sixEight.tick = 0;

    auto offset = fourFour; // the bar, beat and tick hold 480 frames (a quarter of a second) later
    offset.beatsPerMinute = 120.0;
    offset.bbtOffset = 12000;

    auto noMaster = fourFour;
    noMaster.hasBarBeatTick = false;

    auto nonsense = fourFour; // a master that sends no note value counts as none
    nonsense.beatType = 0.0f;

    auto farBar = fourFour; // more bars than JACK's frame counter holds at the master's tempo
    farBar.bar = 45713265;
    auto lastBar = fourFour; // the last bar the counter reaches at 132 BPM and 48 kHz is still one
    lastBar.bar = 49214;
    auto beatPastTheBar = fourFour;
    beatPastTheBar.beat = 5;
    auto tickPastTheBeat = fourFour;
    tickPastTheBeat.tick = 1920;

    const struct
    {
        const char* name;
        JackTransportState state;
        bool fromTimebase;
        double bpm, ppq, barStart;
        int numerator, denominator;
    } cases[] {
        { "4/4 at 132", fourFour, true, 132.0, 9.5, 8.0, 4, 4 },
        { "6/8 in eighths", sixEight, true, 60.0, 3.0 + 1.5, 3.0, 6, 8 },
        { "offset bar, beat and tick", offset, true, 120.0, 9.5 - 0.5, 8.0, 4, 4 },
        { "no master: frames at the app's 90", noMaster, false, 90.0, 3.0, 0.0, 4, 4 },
        { "nonsense from the master", nonsense, false, 90.0, 3.0, 0.0, 4, 4 },
        { "bar 45 713 265", farBar, false, 90.0, 3.0, 0.0, 4, 4 },
        { "the counter's last bar", lastBar, true, 132.0, 49213 * 4.0 + 1.5, 49213 * 4.0, 4, 4 },
        { "beat 5 of four", beatPastTheBar, false, 90.0, 3.0, 0.0, 4, 4 },
        { "a whole beat of ticks", tickPastTheBeat, false, 90.0, 3.0, 0.0, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hasUsableBarBeatTick (c.state), c.fromTimebase);
        const auto position = positionFromJack (c.state, 90.0);
        EXPECT_TRUE (position.getIsPlaying());
        EXPECT_NEAR (*position.getBpm(), c.bpm, 1.0e-9);
        EXPECT_NEAR (*position.getPpqPosition(), c.ppq, 1.0e-9);
        EXPECT_NEAR (*position.getPpqPositionOfLastBarStart(), c.barStart, 1.0e-9);
        EXPECT_EQ (position.getTimeSignature()->numerator, c.numerator);
        EXPECT_EQ (position.getTimeSignature()->denominator, c.denominator);
        EXPECT_EQ (*position.getTimeInSamples(), 96000);
    }
}

TEST (StandalonePlayHead, ReportsTheAppTransportAndMovesItOnAfterEachDeviceBlock)
{
    StandaloneTransport transport;
    JackTransportReader notConnected;
    StandalonePlayHead playHead (transport, notConnected);
    playHead.followJackTransport (true); // a JACK device whose transport cannot be read: the app's clock

    transport.setTempo (90.0);
    transport.setPlaying (true);

    std::vector<float> left (512, 0.5f), right (512, 0.5f);
    float* outputs[] { left.data(), right.data() };
    const juce::AudioIODeviceCallbackContext context {};
    // No device told its rate: JUCE's default of 44.1 kHz counts.
    for (int block = 0; block < 375; ++block)
        playHead.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 256, context);
    EXPECT_NEAR (transport.getPpqPosition(), 375 * 256 / 44100.0 * 1.5, 1.0e-9);
    EXPECT_EQ (left[0], 0.0f) << "the clock's callback must add nothing to the output";
    EXPECT_EQ (right[255], 0.0f);

    const auto reading = playHead.currentReading();
    EXPECT_EQ (reading.clock, StandalonePlayHead::Clock::app);
    EXPECT_TRUE (reading.position.getIsPlaying());
    EXPECT_DOUBLE_EQ (*reading.position.getBpm(), 90.0);
    EXPECT_DOUBLE_EQ (*reading.position.getPpqPosition(), transport.getPpqPosition());
    EXPECT_DOUBLE_EQ (*reading.position.getPpqPositionOfLastBarStart(), StandaloneTransport::lastBarStart (transport.getPpqPosition()));
    EXPECT_TRUE (playHead.getPosition().hasValue());
}

TEST (StandaloneSettings, KeepTheTransportAndTheUsersInputChoiceAgainstEachDevicesDefault)
{
    juce::PropertySet file;
    {
        StandaloneTransport transport;
        transport.setTempo (97.5);
        transport.setPlaying (true);
        StandaloneSettings (file).storeTransport (transport);
    }
    StandaloneTransport restored;
    StandaloneSettings settings (file);
    settings.restoreTransport (restored);
    EXPECT_DOUBLE_EQ (restored.getTempo(), 97.5);
    EXPECT_TRUE (restored.isPlaying());

    // No choice yet: live on JACK, muted on a direct device, and JUCE's player starts muted.
    EXPECT_FALSE (settings.inputMuteFor (true));
    EXPECT_TRUE (settings.inputMuteFor (false));
    settings.muteUntilDeviceKnown();
    EXPECT_TRUE (file.getBoolValue (StandaloneSettings::juceMuteKey, false));

    // Unmuted on a direct device: live everywhere, from the start.
    settings.recordInputMute (false, false);
    EXPECT_FALSE (settings.inputMuteFor (false));
    EXPECT_FALSE (settings.inputMuteFor (true));
    settings.muteUntilDeviceKnown();
    EXPECT_FALSE (file.getBoolValue (StandaloneSettings::juceMuteKey, true));

    // Unmuting on JACK, where it is live anyway, is no choice to keep for a direct device.
    settings.recordInputMute (false, true);
    EXPECT_TRUE (settings.inputMuteFor (false));

    // Muted on JACK: muted there too.
    settings.recordInputMute (true, true);
    EXPECT_TRUE (settings.inputMuteFor (true));
}
