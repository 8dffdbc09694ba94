// Proves that the audio callback never touches the heap: every allocation made on the calling
// thread while processBlock runs is counted.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationsWhileCounting { 0 };

void* allocate (std::size_t size)
{
    if (countingAllocations)
        allocationsWhileCounting.fetch_add (1);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

struct AllocationCounter
{
    AllocationCounter() { countingAllocations = true; }
    ~AllocationCounter() { countingAllocations = false; }
};
} // namespace

namespace
{
void* allocateOrNull (std::size_t size) noexcept
{
    if (countingAllocations)
        allocationsWhileCounting.fetch_add (1);
    return std::malloc (size == 0 ? 1 : size);
}

// aligned_alloc wants a size that is a multiple of the alignment.
void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
{
    if (countingAllocations)
        allocationsWhileCounting.fetch_add (1);
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    return std::aligned_alloc (align, rounded);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAlignedOrNull (size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every form the library may call, plain, sized, nothrow and over-aligned, so no allocation escapes
// the count and every block freed here was allocated here (a sanitizer would otherwise see
// mismatched pairs).
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, alignment); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

using namespace brewlinger::testing;

// Over-aligned, so new and delete take their aligned forms.
struct alignas (64) WideBlock
{
    float samples[16];
};

// The pointer goes where the compiler must assume it is read, or a new and delete of the same
// block may be left out altogether (as clang does at -O1).
volatile const void* escapedBlock = nullptr;
template <typename T>
T* escape (T* block)
{
    escapedBlock = block;
    return block;
}

TEST (RealtimeSafety, CounterSeesAllocations)
{
    const std::pair<const char*, void (*)()> forms[] = {
        { "plain", [] { delete escape (new int (1)); } },
        { "array", [] { delete[] escape (new int[4]); } },
        { "nothrow", [] { delete escape (new (std::nothrow) int (1)); } },
        { "nothrow array", [] { delete[] escape (new (std::nothrow) int[4]); } },
        { "aligned", [] { delete escape (new WideBlock()); } },
        { "aligned array", [] { delete[] escape (new WideBlock[3]); } },
        { "aligned nothrow", [] { delete escape (new (std::nothrow) WideBlock()); } },
    };
    for (const auto& [name, allocateAndFree] : forms)
    {
        allocationsWhileCounting = 0;
        {
            AllocationCounter counter;
            allocateAndFree();
        }
        EXPECT_EQ (allocationsWhileCounting.load(), 1) << name;
    }
    allocationsWhileCounting = 0;
}

TEST (RealtimeSafety, AudioCallbackNeverAllocates)
{
    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    playHead.startTransport (128.0, 44100.0);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto ids = brewlinger::allParameterIds();
    juce::Random random (1234);

    juce::Array<juce::File> renderedFiles;

    for (int block = 0; block < 900; ++block)
    {
        // Every parameter changes somewhere in the run; the transport stops and starts again.
        auto* parameter = processor.getParameters()[block % ids.size()];
        parameter->setValueNotifyingHost (random.nextFloat());
        if (block == 200)
            playHead.position->setIsPlaying (false);
        if (block == 300)
            playHead.position->setIsPlaying (true);
        if (block == 400)
            processor.setCurrentProgram (22);
        // Capturing and then playing a prepared bar in place of the input touch the bar
        // buffers on the audio thread; neither may allocate.
        if (block == 100)
            processor.armCapture();
        if (block == 450)
        {
            juce::AudioBuffer<float> bar (2, 20000);
            fillWithHits (bar, 0, 5000);
            processor.loadCapturedBar (bar, bar.getNumSamples());
            if (processor.renderRecycledLoop())
                renderedFiles.add (processor.getPreviewFile());
        }
        if (block % 50 == 0)
            processor.requestFastLevelMatch();

        fillWithHits (buffer, (juce::int64) block * 256, 5000);
        {
            AllocationCounter counter;
            processor.processBlock (buffer, midi);
        }
        playHead.advance (256);
    }

    EXPECT_EQ (allocationsWhileCounting.load(), 0);
    EXPECT_EQ (processor.getCaptureState(), CaptureState::Previewing);
    EXPECT_GE (processor.getPreviewIndex(), 0);
    for (auto& file : renderedFiles)
        file.deleteFile();
}

namespace
{
// What the soak feeds, a stretch of each in turn.
enum class SoakInput { hits, silence, fullScaleSquare, nonFinite, denormal, count };

void fillSoakInput (juce::AudioBuffer<float>& buffer, int n, SoakInput kind, juce::int64 start)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.5f };
    if (kind == SoakInput::hits)
    {
        fillWithHits (buffer, start, 5000, 0.9f);
        return;
    }
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < n; ++i)
        {
            const auto t = start + i;
            float sample = 0.0f;
            if (kind == SoakInput::fullScaleSquare)
                sample = (t / 109) % 2 == 0 ? 1.0f : -1.0f;
            else if (kind == SoakInput::nonFinite)
                sample = nonFinite[(size_t) (t % 4)];
            else if (kind == SoakInput::denormal)
                sample = (t % 2 == 0 ? 1.0f : -1.0f) * 1.0e-40f;
            buffer.setSample (channel, i, sample);
        }
}
} // namespace

// A bounded soak of the whole processor: blocks of 1 to 8192 samples, parameters written before
// every block (out of range and non-finite among them), program changes (recipes that rebuild
// among them) with the session's scheduler rendering what they capture, and input that turns
// between hits, silence, full-scale squares, NaN and infinities, and denormal-sized values.
// Every sample comes out finite and within the limiter's bound, the callback never allocates,
// and the worst block is reported against its budget (the time its samples last).
TEST (RealtimeSafety, SoakAtRandomBlockSizesWithHostileInputAndParameters)
{
    constexpr double rate = 48000.0;
    constexpr double seconds = 90.0;
    constexpr int maxBlock = 8192;
    constexpr int smallBlock = 64;
    constexpr float limit = 0.98f;
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2.5f, -1.5f, 1.0e30f };

    BrewlingerAudioProcessor processor;
    ScriptedPlayHead playHead;
    playHead.startTransport (120.0, rate);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (rate, maxBlock);
    const auto parameters = processor.getParameters();

    juce::Random random (2026);
    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    juce::Array<juce::File> previews;
    juce::int64 done = 0;
    int blocks = 0, programChanges = 0, badSamples = 0;
    float largest = 0.0f;
    double worstShare = 0.0, worstAfterProgramChange = 0.0, worstOtherwise = 0.0, worstShareAfterProgramChange = 0.0;
    int worstSize = 0;
    allocationsWhileCounting = 0;

    while (done < (juce::int64) (seconds * rate))
    {
        const bool programChanged = blocks % 97 == 0;
        // A program change starts the engine clean on the audio thread: measured on small blocks,
        // where its cost weighs most against the time the block lasts.
        const int n = 1 + random.nextInt (programChanged ? smallBlock : maxBlock);
        if (programChanged)
        {
            processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));
            ++programChanges;
        }
        for (int k = 0; k < 3; ++k)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (
                random.nextInt (4) == 0 ? hostile[random.nextInt ((int) std::size (hostile))] : random.nextFloat());

        buffer.setSize (2, n, false, false, true);
        fillSoakInput (buffer, n, (SoakInput) ((blocks / 40) % (int) SoakInput::count), done);

        const auto started = juce::Time::getHighResolutionTicks();
        {
            AllocationCounter counter;
            processor.processBlock (buffer, midi);
        }
        const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started);
        const double share = elapsed / ((double) n / rate);
        if (share > worstShare)
        {
            worstShare = share;
            worstSize = n;
        }
        auto& worstOfKind = programChanged ? worstAfterProgramChange : worstOtherwise;
        worstOfKind = juce::jmax (worstOfKind, elapsed);
        if (programChanged)
            worstShareAfterProgramChange = juce::jmax (worstShareAfterProgramChange, share);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < n; ++i)
            {
                const float sample = buffer.getSample (channel, i);
                if (! std::isfinite (sample) || std::abs (sample) > limit)
                    ++badSamples;
                else
                    largest = juce::jmax (largest, std::abs (sample));
            }

        playHead.advance (n);
        done += n;
        ++blocks;
        processor.getSession().tick();
        previews.addIfNotAlreadyThere (processor.getPreviewFile());
    }
    processor.getSession().waitForRecycleRender (10000);
    processor.setPlayHead (nullptr);
    for (auto& file : previews)
        file.deleteFile();

    EXPECT_EQ (badSamples, 0);
    EXPECT_LE (largest, limit);
    EXPECT_EQ (allocationsWhileCounting.load(), 0);
    std::printf ("soak: %.1f s of audio in %d blocks (%d program changes), largest output %.4f; worst block %.2f of its budget "
                 "(%d samples); longest block %.3f ms after a program change (at most %.2f of its budget, blocks of 1 to %d), "
                 "%.3f ms otherwise\n",
                 (double) done / rate, blocks, programChanges, (double) largest, worstShare, worstSize,
                 worstAfterProgramChange * 1000.0, worstShareAfterProgramChange, smallBlock, worstOtherwise * 1000.0);
}
