// Processing cost of a long silence right after a loud burst, against the same silence with
// no burst before it (5.1, LFE low-pass on). Filter states decaying through the subnormal range
// would make the first far slower if the audio thread did not flush subnormals to zero.
// The time reported is per iteration: one burst block (not timed) and 400 silent blocks.
#include "PreparedProcessor.h"

#include <benchmark/benchmark.h>

using namespace orvalune;

namespace
{
void silenceAfter (benchmark::State& state, bool burst)
{
    constexpr int channels = 6, blockSize = 512, silentBlocks = 400;
    OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
    prepareAsHost (processor, channels, 48000.0, blockSize);
    processor.setLfeLowpass (LfeLowpassMode::on);

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, burst ? 2.0f * random.nextFloat() - 1.0f : 0.0f);
        processor.processBlock (block, midi);
        state.ResumeTiming();

        for (int b = 0; b < silentBlocks; ++b)
        {
            block.clear();
            processor.processBlock (block, midi);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}
} // namespace

BENCHMARK_CAPTURE (silenceAfter, burst, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (silenceAfter, no_burst, false)->Unit (benchmark::kMillisecond);
