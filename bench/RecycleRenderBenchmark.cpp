// One whole ReCycle render of the longest bar (8 s at 30 BPM, 48 kHz): rebuild, levelling,
// the offline effect pass and the 24-bit WAV write. It runs inside one tick of the editor's
// 33 ms timer, so this is the time the window stands still.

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

BENCHMARK (BM_RecycleRenderLongestBarRebuilt)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RecycleRenderLongestBarPlain)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
