/*
 * Processes one stereo frame at a time through a fixed chain: the clock picks a step, an onset on
 * that step sets effect levels, the levels scale what the delay lines, combs and filters add, and
 * the result is clipped, swung and left to decay. Call prepare first to size the delay lines for
 * the sample rate, then setParameters, then processSample for each frame. The stages share ring
 * buffers, levels and one random generator, so their order within a frame is part of the result.
 */
#pragma once

// The engine's formulas written out plainly, everything recomputed on every sample and
// every index wrapped with %, as an oracle for the optimised EffectEngine: the two must
// agree bit for bit. Keep this file naive; speed is not its job. The benchmarks build it too,
// to measure the engine against it.
//
// The transcendental functions come from a policy: the engine's own (ReferenceEffectEngine),
// or the C library's (CLibraryEffectEngine), which is how the engine sounded before it had its
// own and how close it must stay to that.

#include "Engine/EngineMath.h"
#include "Engine/EngineParameters.h"
#include "Engine/EngineTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brewlinger::testing
{

struct EngineMaths
{
    static float exp (float x) { return math::exp (x); }
    static float sin (float x) { return math::sin (x); }
    static float tanh (float x) { return math::tanh (x); }
    static float decibelsToGain (float decibels) { return math::decibelsToGain (decibels); }
};

struct CLibraryMaths
{
    static float exp (float x) { return std::exp (x); }
    static float sin (float x) { return std::sin (x); }
    static float tanh (float x) { return std::tanh (x); }
    // 20 dB is a factor of ten, so 6 dB gives 10^0.3, about 1.995.
    static float decibelsToGain (float decibels) { return std::pow (10.0f, decibels / 20.0f); }
};

// Maths must offer static exp, sin, tanh and decibelsToGain on float. Nothing else differs between
// the two instantiations, so any difference in their output comes from those functions.
template <typename Maths>
class PlainEffectEngine
{
public:
    void prepare (double rate)
    {
        sr = std::max (rate, 8000.0);
        // 2.5 seconds plus one slot: 120001 frames at 48 kHz. Echo and history share this size.
        const auto n = (std::size_t) (sr * 2.5) + 1;
        echoL.assign (n, 0.0f); echoR.assign (n, 0.0f);
        histL.assign (n, 0.0f); histR.assign (n, 0.0f);
        swingL.assign ((std::size_t) (sr * 0.3) + 1, 0.0f); swingR = swingL;
        for (int i = 0; i < 4; ++i)
        {
            // Combs 0 to 3 serve the left channel and 4 to 7 the right, the split that bank relies
            // on.
            combs[i].assign ((std::size_t) (leftCombSeconds[(std::size_t) i] * sr), 0.0f);
            combs[i + 4].assign ((std::size_t) (rightCombSeconds[(std::size_t) i] * sr), 0.0f);
        }
        // Also needed for safe indexing: after a change to a lower rate, old positions could lie
        // beyond the shorter lines.
        reset();
    }

    // Clears sound and clock but keeps the parameters, the random generator and the time scale, so
    // a reset does not replay the same draws. Anyone placing the clock by hand must do it after
    // this call.
    void reset()
    {
        for (auto* v : { &echoL, &echoR, &histL, &histR, &swingL, &swingR })
            std::fill (v->begin(), v->end(), 0.0f);
        for (auto& comb : combs)
            std::fill (comb.begin(), comb.end(), 0.0f);
        std::fill (std::begin (combIndex), std::end (combIndex), std::size_t { 0 });
        echoWrite = histWrite = swingWrite = 0;
        lowA = lowB = 0.0f;
        std::fill (std::begin (fastEnv), std::end (fastEnv), 0.0f);
        std::fill (std::begin (slowEnv), std::end (slowEnv), 0.0f);
        holdoff = 0;
        phase = 0.0; step = 0; reported = 0;
        echoLevel = spaceLevel = scatterLevel = crushLevel = filterLevel = gateLevel = 0.0f;
        blend = 0.0f;
        revRead = 0; revRemaining = revTotal = 0; revAmount = 1.0f;
        stutStart = 0; stutCounter = stutSlice = stutRemaining = 0; stutAmount = 1.0f;
        crushCounter = 0; heldL = heldR = 0.0f;
        filtL = filtR = 0.0f;
        gatePhase = 0.0f; angle = 0.0f;
    }

    // processSample divides by the tempo and does not range-check parameters itself, so it depends
    // on the clamping done here.
    void setParameters (const EngineParameters& raw) { p = clampedParameters (raw); }

    // Takes the position as given, with no wrapping; s must be a valid step index, since it goes
    // straight into the step, amount and accent tables.
    void setClock (int s, double ph) { step = s; phase = ph; }

    void syncToPpq (double ppq)
    {
        // A negative position leaves the clock where it was.
        if (ppq < 0.0)
            return;
        // A pair of steps is half a beat; the long step takes its first share.
        const double longLen = stepLength (0), shortLen = stepLength (1);
        // Tempo cancels out and only swing counts: 0.5 when straight, 1.45 / 2 = 0.725 at full
        // swing.
        const double longShare = longLen / (longLen + shortLen);
        // At ppq 1.3 without swing, pairs is 2 and into is 0.6, which lies past the 0.5 share, so
        // the result is step 5 at phase 0.2.
        const double pairs = std::floor (ppq * 2.0), into = ppq * 2.0 - pairs;
        step = (int) (((long long) pairs * 2) % 16);
        if (into < longShare)
            phase = into / longShare;
        else
        {
            // A pair starts on an even step, at most 14, so this needs no wrap.
            step += 1;
            phase = (into - longShare) / (1.0 - longShare);
        }
    }

    // Length in frames. Even steps gain what odd steps lose, so a pair keeps its length: at 48
    // kHz, 120 beats per minute and swing 0.38 they last 7026 and 4974 frames. Only parity
    // matters, so an index of 16 is fine.
    double stepLength (int stepIndex) const
    {
        const double straight = sr * 60.0 / (double) p.tempo * 0.25, s = 0.45 * (double) p.swing;
        return std::max (stepIndex % 2 == 0 ? straight * (1.0 + s) : straight * (1.0 - s), 1.0);
    }

    // Follows the clock only on frames processed while playing, so it can lag behind currentStep
    // after setClock or syncToPpq.
    int reportedStep() const { return reported; }
    int currentStep() const { return step; }
    double currentPhase() const { return phase; }

    void processSample (float& left, float& right)
    {
        // left and right are overwritten by the output stage, while the dry mix still needs the
        // input.
        const float inL = left, inR = right;
        const float srf = (float) sr;
        const double beat = sr * 60.0 / (double) p.tempo;

        // 1. clock
        if (p.playing)
        {
            const double len = stepLength (step);
            phase += 1.0 / len;
            if (phase >= 1.0)
            {
                // the overshoot goes on in the next step's length
                const double nextLen = stepLength (step + 1);
                // Rescales the excess from one step length to the next, so swing does not make the
                // clock drift. Kept as a ratio of reciprocals because len / nextLen could round
                // differently.
                phase = (phase - 1.0) * ((1.0 / nextLen) / (1.0 / len));
                step = (step + 1) % 16;
            }
            reported = step;
        }

        // 2. onsets
        const float x = (inL + inR) * 0.5f;
        lowA += (1.0f - Maths::exp (-1130.9734f / srf)) * (x - lowA);
        lowB += (1.0f - Maths::exp (-26389.379f / srf)) * (x - lowB);
        const float kFast = 1.0f - Maths::exp (-565.4867f / srf), kSlow = 1.0f - Maths::exp (-50.265484f / srf);
        // Subtracting the two low-passes splits the signal into low, middle and high bands without
        // further filters.
        const float mag[3] = { std::abs (lowA), std::abs (lowB - lowA), std::abs (x - lowB) };
        float strength = 0.0f;
        for (int b = 0; b < 3; ++b)
        {
            fastEnv[b] += kFast * (mag[b] - fastEnv[b]);
            slowEnv[b] += kSlow * (mag[b] - slowEnv[b]);
            // On a steady sound both envelopes settle at the same value and the difference
            // vanishes; only a rise in some band gives strength.
            strength = std::max (strength, fastEnv[b] - slowEnv[b]);
        }
        // The frame that brings the holdoff to 0 does not test for an onset, so the next one comes
        // at least holdoff + 1 frames later. The threshold runs from 0.057 at sensitivity 0 to
        // 0.002 at 1.
        if (holdoff > 0)
            holdoff -= 1;
        else if (strength > (1.0f - p.sensitivity) * 0.055f + 0.002f)
            fire (beat);

        // 3. history
        const std::size_t n = histL.size();
        // Written after the onset check, so an effect fired in this frame starts from the frame
        // before it.
        if (n > 0) { histL[histWrite] = inL; histR[histWrite] = inR; histWrite = (histWrite + 1) % n; }

        // 4. reverse
        float revL = 0.0f, revR = 0.0f, revFade = 0.0f;
        if (revRemaining > 0 && revTotal > 0)
        {
            revL = histL[revRead]; revR = histR[revRead];
            revRead = (revRead - 1 + n) % n;
            const float pr = 1.0f - (float) revRemaining / (float) revTotal;
            // Ramps over the first and last twelfth and starts from 0: a 12000-frame reverse fades
            // for 1000 frames at each end.
            revFade = std::min (std::min (12.0f * pr, 12.0f * (1.0f - pr)), 1.0f);
            revRemaining -= 1;
        }
        const float revGain = revFade * revAmount * (p.percolate * 1.65f + 0.35f);

        // 5. stutter
        float stL = 0.0f, stR = 0.0f, stFade = 0.0f;
        if (stutRemaining > 0 && stutSlice > 0)
        {
            // Repeats the slice that ended just before the onset, counting on past its end and
            // wrapping.
            const std::size_t i = (stutStart + (std::size_t) (stutCounter % stutSlice)) % n;
            stL = histL[i]; stR = histR[i];
            stutCounter += 1;
            // Only the end fades: with 48 frames left the gain is 0.5.
            stFade = std::min ((float) stutRemaining / 96.0f, 1.0f);
            stutRemaining -= 1;
        }

        // 6. crush
        if (crushLevel > 0.002f)
        {
            if (crushCounter > 0)
                crushCounter -= 1;
            else
            {
                // q is the number of levels per unit, from 48 at chaos 0 down to 10 at chaos 1,
                // where 0.33 becomes 0.3.
                const float q = (1.0f - p.chaos) * 38.0f + 10.0f;
                heldL = std::round (q * inL) / q;
                heldR = std::round (q * inR) / q;
                // A sample is held for this count plus the frame that took it: 2 frames at
                // percolate 0, 32 at percolate 1.
                crushCounter = 1 + (int) (30.0f * p.percolate);
            }
        }

        // 7. filter
        const float open = 1.0f - filterLevel;
        // A full level closes the filter to 180 Hz; with motion 0 it reopens to 7980 Hz as the
        // level decays. The filter runs even when unused, so its state is current when a level
        // appears.
        const float cutoff = (p.motion * 5000.0f + 7800.0f) * (open * open) + 180.0f;
        const float c = Maths::exp (-twoPi * cutoff / srf);
        filtL += (1.0f - c) * (inL - filtL);
        filtR += (1.0f - c) * (inR - filtR);

        // 8. gate
        gatePhase += (p.groove * 10.0f + 6.0f) * (p.tempo / 60.0f) / srf;
        if (gatePhase >= 1.0f)
            gatePhase -= 1.0f;
        // The closed gate leaks 0.04 instead of muting. Motion widens the open part from 0.28 to
        // 0.56 of a cycle.
        const float gateGain = gatePhase < p.motion * 0.28f + 0.28f ? 1.0f : 0.04f;

        // 9. echo
        const std::size_t L = echoL.size();
        float tapL = 0.0f, tapR = 0.0f;
        if (L > 0)
        {
            const float beats = p.groove < 0.33f ? 0.5f : (p.groove < 0.66f ? 0.25f : 0.375f);
            float t = beats * (60.0f / p.tempo) * timeScale;
            if (scatterLevel > 0.01f)
                t = t * 0.25f;
            // At 120 beats per minute, groove 0.94 and time scale 1 this is 0.1875 s, or 9000
            // frames at 48 kHz; scatter cuts it to 2250.
            const double d = std::max ((double) t * sr, 1.0);
            // A delay of L would wrap onto the slot about to be written, so L - 1 is the longest.
            const std::size_t di = std::min ((std::size_t) d, L - 1);
            const std::size_t r = (echoWrite - di + L) % L;
            tapL = echoL[r]; tapR = echoR[r];
        }
        angle += (p.motion * 1.7f + 0.08f) * twoPi / srf;
        if (angle > twoPi)
            angle -= twoPi;
        const float g = Maths::sin (angle) * p.motion * 0.35f;
        const float send = std::min (std::max (echoLevel * 1.5f, 0.0f), 1.0f);
        const float feedback = std::min (p.echo * 0.58f + 0.18f + scatterLevel * 0.12f, 0.88f);
        if (L > 0)
        {
            // Each side is fed from the other side's tap, so echoes bounce across. With motion at
            // 1, 0.65 + g reaches at most 1 and feedback at most 0.88, so repeats die away.
            echoL[echoWrite] = (0.65f + g) * tapR * feedback + send * inL;
            echoR[echoWrite] = (0.65f - g) * tapL * feedback + send * inR;
            echoWrite = (echoWrite + 1) % L;
        }

        // 10. space
        const float spaceSend = std::min (std::max (spaceLevel * 2.0f, 0.0f), 1.0f) * (inL + inR) * 0.68f;
        const float combL = bank (0, tapL * 0.1f + spaceSend);
        const float combR = bank (4, tapR * 0.1f + spaceSend);

        // 11. wet chain
        const float k = p.percolate * 1.55f + 0.25f;
        const float echoGain = (p.echo * 1.65f + 0.2f) * echoLevel * k;
        const float spaceGain = (p.space * 1.75f + 0.18f) * spaceLevel * k;
        // The wet path carries the input at full level, so a mix of 1 still contains the direct
        // sound. Echo and space are scaled by their levels, which mutes lines that are still
        // ringing.
        float wetL = inL + tapL * echoGain + combL * spaceGain + revGain * revL;
        float wetR = inR + tapR * echoGain + combR * spaceGain + revGain * revR;
        if (stFade > 0.0f)
        {
            const float o = stFade * stutAmount * (p.percolate * 0.34f + 0.62f);
            // Stutter, crush and filter fade over what came before them instead of adding to it,
            // so their order is audible.
            wetL = o * stL * 1.35f + wetL * (1.0f - o);
            wetR = o * stR * 1.35f + wetR * (1.0f - o);
        }
        if (crushLevel > 0.002f)
        {
            const float o = (p.percolate * 0.38f + 0.55f) * crushLevel;
            wetL = Maths::tanh (heldL * 2.4f) * o + wetL * (1.0f - o);
            wetR = Maths::tanh (heldR * 2.4f) * o + wetR * (1.0f - o);
        }
        if (filterLevel > 0.002f)
        {
            const float o = (p.percolate * 0.38f + 0.55f) * filterLevel;
            wetL = filtL * 1.25f * o + wetL * (1.0f - o);
            wetR = filtR * 1.25f * o + wetR * (1.0f - o);
        }
        if (gateLevel > 0.002f)
        {
            // At level 0.5 a closed gate gives 0.5 * 0.04 + 0.5 = 0.52.
            const float m = gateLevel * gateGain + (1.0f - gateLevel);
            wetL = wetL * m;
            wetR = wetR * m;
        }

        // 12. output stage
        const float accent = (accentTable[(std::size_t) step] - 1.0f) * p.groove * 0.82f + 1.0f;
        const float gain = Maths::decibelsToGain (p.output);
        left = Maths::tanh ((inL * (1.0f - p.mix) + wetL * p.mix) * gain * accent);
        right = Maths::tanh ((inR * (1.0f - p.mix) + wetR * p.mix) * gain * accent);

        // 13. swing delay
        const std::size_t S = swingL.size();
        if (S > 0)
        {
            // 1048 frames at 48 kHz, 120 beats per minute and swing 0.38.
            const double d = std::max (sr * 60.0 / (double) p.tempo * 0.25 * (double) p.swing * 0.46, 1.0);
            const std::size_t di = std::min ((std::size_t) d, S - 1);
            const std::size_t r = (S - di + swingWrite) % S;
            const float sL = swingL[r], sR = swingR[r];
            swingL[swingWrite] = left; swingR[swingWrite] = right;
            swingWrite = (swingWrite + 1) % S;
            const float target = step % 2 == 1 ? p.swing * 0.96f : 0.0f;
            // Glides between direct and delayed sound when the step changes parity; a hard switch
            // would jump in the waveform.
            blend += (1.0f - Maths::exp (-345.5752f / srf)) * (target - blend);
            left = (1.0f - blend) * left + blend * sL;
            right = (1.0f - blend) * right + blend * sR;
        }

        // 14. decays
        echoLevel *= Maths::exp (-1.0f / (float) (((double) p.echo * 1.75 + 0.18) * sr));
        // Each level falls to 1/e in its time constant, here 0.55 to 4.75 s. Decay comes last, so
        // the frame that fires an effect uses its full amount.
        spaceLevel *= Maths::exp (-1.0f / (float) (((double) p.space * 4.2 + 0.55) * sr));
        // From a full onset the level passes the 0.01 limit of the echo stage after about 0.92 s,
        // and the echo time returns to normal.
        scatterLevel *= Maths::exp (-1.0f / (float) (0.2 * sr));
        crushLevel *= Maths::exp (-1.0f / (float) (((double) p.groove * 0.22 + 0.1) * sr));
        filterLevel *= Maths::exp (-1.0f / (float) (((double) p.motion * 0.34 + 0.12) * sr));
        gateLevel *= Maths::exp (-1.0f / (float) (((double) p.groove * 0.28 + 0.14) * sr));
    }

private:
    std::uint32_t draw()
    {
        rng ^= rng << 13; rng ^= rng >> 17; rng ^= rng << 5;
        return rng;
    }

    // Never 0, since the generator never reaches that state, while the largest draws round to
    // exactly 1.0f.
    float drawUnit() { return (float) ((double) draw() * (1.0 / 4294967296.0)); }

    void fire (double beat)
    {
        // Set before the chance draw, so a failed draw also blocks the following frames.
        holdoff = (int) (sr * 0.025);
        const int e = p.steps[(std::size_t) step];
        const float a = p.amounts[(std::size_t) step];
        // Step value 0 skips the draw. Because draws lie above 0 and reach at most 1, an amount of
        // 0 always fails and 1 always passes. Failing returns before the time scale draw and so
        // spends one number, not two.
        if (e != 0 && drawUnit() > a)
            return;
        const std::size_t n = histL.size();
        switch (e)
        {
            case 1: echoLevel = a; break;
            case 2: spaceLevel = a; break;
            case 3: echoLevel = a; spaceLevel = a; break;
            case 4: scatterLevel = a; echoLevel = a; break;
            case 5:
                if (n > 0)
                {
                    revAmount = a;
                    double len = p.groove < 0.5f ? beat * 0.25 : beat * 0.5;
                    // At least 128 frames, and never more than the history holds.
                    len = std::max (std::min (len, (double) (n - 1)), 128.0);
                    revRemaining = revTotal = (int) len;
                    revRead = (histWrite - 1 + n) % n;
                }
                break;
            case 6:
                if (n > 0)
                {
                    stutAmount = a; stutCounter = 0;
                    // With groove 0.94 and a beat of 24000 frames the slice is 2080 frames.
                    stutSlice = std::min ((int) std::max (((double) p.groove * 0.055 + 0.035) * beat, 48.0), (int) (n / 4));
                    stutRemaining = (int) (((double) p.percolate * 0.45 + 0.35) * beat);
                    stutStart = (histWrite - (std::size_t) stutSlice + n) % n;
                }
                break;
            // A zero counter makes the crush stage take a fresh sample in this same frame.
            case 7: crushLevel = a; crushCounter = 0; break;
            case 8: filterLevel = a; break;
            // Restarts the cycle so that the gate is open at the onset.
            case 9: gateLevel = a; gatePhase = 0.0f; break;
            default: break;
        }
        // At chaos 1 the scale lies between 0.68 and 1.32. Drawn after the chance draw; swapping
        // the two would change every later result.
        timeScale = (2.0f * drawUnit() - 1.0f) * p.chaos * 0.32f + 1.0f;
    }

    float bank (int first, float in)
    {
        // Comb feedback runs from 0.66 to 0.91, below 1, so the tail always decays.
        const float c = p.space * 0.25f + 0.66f;
        float sum = 0.0f;
        for (int i = first; i < first + 4; ++i)
        {
            auto& line = combs[i];
            if (line.empty())
                continue;
            // Reading the slot before overwriting it makes the delay exactly the length of the
            // line.
            const float y = line[combIndex[i]];
            line[combIndex[i]] = y * c + in;
            combIndex[i] = (combIndex[i] + 1) % line.size();
            sum += y;
        }
        return sum * 0.25f;
    }

    EngineParameters p;
    double sr = 44100.0, phase = 0.0;
    int step = 0, reported = 0, holdoff = 0;
    std::vector<float> echoL, echoR, histL, histR, swingL, swingR, combs[8];
    std::size_t combIndex[8] {}, echoWrite = 0, histWrite = 0, swingWrite = 0;
    float lowA = 0, lowB = 0, fastEnv[3] {}, slowEnv[3] {};
    float echoLevel = 0, spaceLevel = 0, scatterLevel = 0, crushLevel = 0, filterLevel = 0, gateLevel = 0;
    float blend = 0, heldL = 0, heldR = 0, filtL = 0, filtR = 0, gatePhase = 0, angle = 0, timeScale = 1.0f;
    std::size_t revRead = 0, stutStart = 0;
    int revRemaining = 0, revTotal = 0, stutCounter = 0, stutSlice = 0, stutRemaining = 0, crushCounter = 0;
    float revAmount = 1.0f, stutAmount = 1.0f;
    // The seed must not be 0, from which this generator would never leave, and has to match the
    // engine's for the two to draw alike.
    std::uint32_t rng = 0x51F15E5Du;
};

using ReferenceEffectEngine = PlainEffectEngine<EngineMaths>;
using CLibraryEffectEngine = PlainEffectEngine<CLibraryMaths>;

} // namespace brewlinger::testing
