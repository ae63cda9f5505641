// processBlock throughput with the built-in responses at 48 kHz and 512-sample blocks.
// The "x_realtime" counter is seconds of audio rendered per second of CPU time.
#include "BlockLoop.h"


namespace
{
void processBlockForLayout (benchmark::State& state)
{
    const int configuration = (int) state.range (0);
    const int channels = (int) state.range (1);
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
    prepareAsHost (processor, channels, sampleRate, blockSize);
    processor.setInputConfiguration (configuration);

    processCopiesOf (state, processor, noiseBlock (channels, blockSize));
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
}
// 7.1.4 with the head turning by about a degree at every block, as a head tracker drives it
// (every block re-aims all twelve panners and their weights glide), against the head held still
// straight ahead, where every speaker falls on one grid direction, and held still at yaw 7,
// where each speaker is panned between two directions as most orientations of a turn have it.
void processBlockWhileTheHeadTurns (benchmark::State& state)
{
    const int head = (int) state.range (0); // 0 still ahead, 1 turning, 2 still at yaw 7
    const bool turning = head == 1;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512, channels = 12;

    OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
    prepareAsHost (processor, channels, sampleRate, blockSize);
    processor.setInputConfiguration (21);
    auto& tracker = processor.getHeadTracking().getTracker();
    if (head == 2)
        tracker.setAngle (orvalune::HeadTracker::Axis::yaw, 7.0f);

    float yaw = 0.0f;
    processCopiesOf (state, processor, noiseBlock (channels, blockSize), [&]
    {
        if (turning)
        {
            yaw = yaw >= 179.0f ? -180.0f : yaw + 0.93f;
            tracker.setAngle (orvalune::HeadTracker::Axis::yaw, yaw);
        }
    });
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlockWhileTheHeadTurns)->ArgName ("head")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

BENCHMARK (processBlockForLayout)
    ->ArgNames ({ "configuration", "channels" })
    ->Args ({ 1, 2 })   // Stereo
    ->Args ({ 4, 6 })   // 5.1
    ->Args ({ 21, 12 }) // 7.1.4
    ->Args ({ 27, 24 }) // 22.2
    ->Unit (benchmark::kMicrosecond);
