// One whole ReCycle render of the longest bar (8 s at 30 BPM, 48 kHz): rebuild, levelling,
// the offline effect pass and the 24-bit WAV write, as the render worker does it. The editor's
// timer only starts the worker and picks up its result; BM_RecycleRenderMessageThreadShare is
// the time those two calls hold the window.

#include "processor/PreviewFixture.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace brewlinger;
using namespace brewlinger::testing;

void renderLongestBar (benchmark::State& state, bool rebuild)
{
    CapturedDrumBar fixture (48000.0, 30.0);
    auto& processor = fixture.processor;
    processor.setCurrentProgram (22);

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.loadCapturedBar (fixture.bar, fixture.bar.getNumSamples());
        processor.setReseqRequest ({ rebuild, 3, 0x1234u });
        state.ResumeTiming();

        if (! fixture.renderPreview())
            state.SkipWithError ("render failed");

        state.PauseTiming();
        processor.getPreviewFile().deleteFile();
        state.ResumeTiming();
    }
    state.counters["bar_frames"] = (double) fixture.bar.getNumSamples();
}

void BM_RecycleRenderLongestBarRebuilt (benchmark::State& state) { renderLongestBar (state, true); }
void BM_RecycleRenderLongestBarPlain (benchmark::State& state) { renderLongestBar (state, false); }

// What the message thread spends on a render of the longest bar: copying the bar into the job
// and starting the worker, then collecting the finished result. The render itself is waited
// for outside the timing.
void BM_RecycleRenderMessageThreadShare (benchmark::State& state)
{
    CapturedDrumBar fixture (48000.0, 30.0);
    auto& processor = fixture.processor;
    processor.setCurrentProgram (22);

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.loadCapturedBar (fixture.bar, fixture.bar.getNumSamples());
        processor.setReseqRequest ({ true, 3, 0x1234u });
        state.ResumeTiming();

        if (! processor.startRecycleRender())
            state.SkipWithError ("render refused");

        state.PauseTiming();
        processor.waitForRecycleRender (10000);
        state.ResumeTiming();

        if (processor.followRecycleRender() != BrewlingerAudioProcessor::RenderProgress::previewing)
            state.SkipWithError ("render failed");

        state.PauseTiming();
        processor.getPreviewFile().deleteFile();
        state.ResumeTiming();
    }
}

BENCHMARK (BM_RecycleRenderMessageThreadShare)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RecycleRenderLongestBarRebuilt)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RecycleRenderLongestBarPlain)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
