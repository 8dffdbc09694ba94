// One whole ReCycle render of the longest bar (8 s at 30 BPM, 48 kHz) of the recorded drum
// loop: rebuild, levelling, the offline effect pass and the 24-bit WAV write, on the render's
// worker thread. This is how long the preview waits after the capture.

#include "BenchSupport.h"

#include "processor/PreviewFixture.h"

namespace
{
using namespace brewlinger;
using namespace brewlinger::bench;

constexpr double longestBarTempo = 30.0;

void renderLongestBar (benchmark::State& state, bool rebuild)
{
    if (! haveMaterial (state))
        return;

    testing::CapturedDrumBar fixture (sampleRate, longestBarTempo);
    const int length = fixture.bar.getNumSamples();
    const auto recordedBar = testing::toAudioBuffer (testing::makeRecordedDrumLoop (sampleRate, longestBarTempo, 1), length);
    auto& processor = fixture.processor;
    processor.setCurrentProgram (22);

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.loadCapturedBar (recordedBar, length);
        processor.setReseqRequest ({ rebuild, 3, 0x1234u });
        state.ResumeTiming();

        if (! fixture.renderPreview())
            state.SkipWithError ("render failed");

        state.PauseTiming();
        processor.getPreviewFile().deleteFile();
        state.ResumeTiming();
    }
    state.counters["bar_frames"] = (double) length;
}

void BM_RecycleRenderLongestBarRebuilt (benchmark::State& state) { renderLongestBar (state, true); }
void BM_RecycleRenderLongestBarPlain (benchmark::State& state) { renderLongestBar (state, false); }

BENCHMARK (BM_RecycleRenderLongestBarRebuilt)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RecycleRenderLongestBarPlain)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
