#pragma once

#include "app/OfflineRenderer.h"

#include <atomic>
#include <cstdint>

namespace orvalune
{
// Runs the plug-in's processor on a live graph's real-time thread: any block size up to
// maxBlockSize, at whatever rate the graph runs. When the graph's rate changes, the blocks
// are silent until prepareForGraphRate(), off the real-time thread, has made the filters for
// the new rate and flushed the old audio out of them, so that none of it is heard at the new
// rate.
class LiveRenderer
{
public:
    // What the real-time thread has done, for the status line; any thread.
    struct Counters
    {
        std::uint64_t blocks = 0;
        std::uint64_t silentBlocks = 0;   // while the processor waited for the graph's rate
        std::uint64_t clippedSamples = 0; // ear samples beyond full scale
        std::uint64_t busyNanoseconds = 0; // CPU time of the rendered blocks
        std::uint64_t renderedSamples = 0;
        int quantum = 0;                  // of the last block
        int graphRate = 0;
    };

    explicit LiveRenderer (OfflineRenderer::Options options);

    // Sets the processor up at options.sampleRate; see OfflineRenderer::setUp().
    bool setUp();

    OrvaluneAudioProcessor& getProcessor() noexcept { return processor; }
    int getNumInputChannels() const noexcept { return numInputChannels; }

    //==== real-time thread ====
    // Renders numSamples of the layout's channels (a null channel is silence) into the two ears.
    void process (const float* const* inputs, float* const* ears, int numSamples, int graphRate) noexcept;

    //==== any thread but the real-time thread ====
    // Prepares the processor for the rate the graph last ran at, if it differs; true when it did.
    bool prepareForGraphRate();
    Counters getCounters() const noexcept;

private:
    void render (const float* const* inputs, float* const* ears, int numSamples) noexcept;
    void silence (float* const* ears, int numSamples) noexcept;
    // Off the real-time thread, holding the processor: renders silence until nothing of earlier
    // audio is left in the filters and every glide has settled.
    void flush();

    OfflineRenderer::Options options;
    OrvaluneAudioProcessor processor { OrvaluneAudioProcessor::Host::other };
    const int numInputChannels;
    juce::AudioBuffer<float> block; // the layout's channels (at least the two ears) x maxBlockSize; the real-time thread's
    juce::MidiBuffer midi;

    // The real-time thread renders only while the graph runs at the prepared rate and it holds
    // the processor; it takes it with a try-lock and plays silence when it cannot, while
    // prepareForGraphRate() holds it.
    std::atomic<bool> processorTaken { false };
    std::atomic<int> preparedRate { 0 };
    std::atomic<int> graphRate { 0 };

    std::atomic<std::uint64_t> blocks { 0 }, silentBlocks { 0 }, clippedSamples { 0 }, busyNanoseconds { 0 }, renderedSamples { 0 };
    std::atomic<int> quantum { 0 };
};
} // namespace orvalune
