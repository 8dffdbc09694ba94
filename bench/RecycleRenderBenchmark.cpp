// One whole ReCycle render of the longest bar (8 s at 30 BPM, 48 kHz) of the recorded drum
// loop: rebuild, levelling, the offline effect pass and the 24-bit WAV write, on the render's
// worker thread. This is how long the preview waits after the capture. The editor's timer only
// starts the worker and picks up its result; BM_RecycleRenderMessageThreadShare is the time
// those two calls hold the window. The renderer keeps its buffers from render to render, so a
// plug-in's first render also faults their pages in: first_render_ms is that one render alone.

#include "BenchSupport.h"

#include "processor/PreviewFixture.h"

#include <chrono>

namespace
{
using namespace brewlinger;
using namespace brewlinger::bench;

constexpr double longestBarTempo = 30.0;

// Renders the longest bar once per iteration; `render` is the timed part, given the fixture
// with a freshly captured bar and returning false on failure.
template <typename Render>
void renderLongestBar (benchmark::State& state, bool rebuild, Render render)
{
    if (! haveMaterial (state))
        return;

    testing::CapturedDrumBar fixture (sampleRate, longestBarTempo);
    const int length = fixture.bar.getNumSamples();
    const auto recordedBar = testing::toAudioBuffer (testing::makeRecordedDrumLoop (sampleRate, longestBarTempo, 1), length);
    auto& processor = fixture.processor;
    processor.setCurrentProgram (22);
    double firstRenderMs = -1.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.loadCapturedBar (recordedBar, length);
        processor.setReseqRequest ({ rebuild, 3, 0x1234u });
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        if (! render (fixture, state))
            state.SkipWithError ("render failed");
        if (firstRenderMs < 0.0)
            firstRenderMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        processor.getPreviewFile().deleteFile();
        state.ResumeTiming();
    }
    state.counters["bar_frames"] = (double) length;
    state.counters["first_render_ms"] = firstRenderMs;
}

bool wholeRender (testing::CapturedDrumBar& fixture, benchmark::State&) { return fixture.renderPreview(); }

// What the message thread spends: copying the bar into the job and starting the worker, then
// collecting the finished result. The render itself is waited for outside the timing.
bool messageThreadShare (testing::CapturedDrumBar& fixture, benchmark::State& state)
{
    auto& processor = fixture.processor;
    if (! processor.startRecycleRender())
        return false;

    state.PauseTiming();
    processor.waitForRecycleRender (10000);
    state.ResumeTiming();
    return processor.followRecycleRender() == BrewlingerAudioProcessor::RenderProgress::previewing;
}

void BM_RecycleRenderLongestBarRebuilt (benchmark::State& state) { renderLongestBar (state, true, wholeRender); }
void BM_RecycleRenderLongestBarPlain (benchmark::State& state) { renderLongestBar (state, false, wholeRender); }
void BM_RecycleRenderMessageThreadShare (benchmark::State& state) { renderLongestBar (state, true, messageThreadShare); }

BENCHMARK (BM_RecycleRenderMessageThreadShare)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RecycleRenderLongestBarRebuilt)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RecycleRenderLongestBarPlain)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
