#include "app/LiveRenderer.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace orvalune
{
namespace
{
// The calling thread's CPU time: what a block costs, whatever else the machine runs meanwhile.
std::uint64_t threadCpuNanoseconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (std::uint64_t) now.tv_sec * 1000000000u + (std::uint64_t) now.tv_nsec;
}
} // namespace

LiveRenderer::LiveRenderer (OfflineRenderer::Options optionsToUse)
    : options (std::move (optionsToUse)),
      numInputChannels (SpeakerLayout::get (options.layoutId).numChannels),
      block (std::max (numInputChannels, numBinauralOutputs), maxBlockSize)
{
    options.blockSize = maxBlockSize;
}

bool LiveRenderer::setUp()
{
    const bool accepted = OfflineRenderer::setUp (processor, options);
    processor.getHeadTracking().getTracker().setOrientation (options.headMotion.at (0.0));
    flush();
    preparedRate.store ((int) options.sampleRate, std::memory_order_release);
    return accepted;
}

void LiveRenderer::flush()
{
    // Whatever the filters still hold of earlier audio goes, and the glides settle, as in the
    // offline renderer's pre-roll.
    const int length = OfflineRenderer::minPreRollLength + processor.getLatencySamples()
                       + processor.getEngine().getActivePartitionCount() * partition::length;
    for (int done = 0; done < length; done += maxBlockSize)
    {
        block.clear();
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), maxBlockSize);
        processor.processBlock (view, midi);
    }
}

bool LiveRenderer::prepareForGraphRate()
{
    const int rate = graphRate.load (std::memory_order_relaxed);
    if (rate <= 0 || rate == preparedRate.load (std::memory_order_acquire))
        return false;
    // The real-time thread lets go of the processor within one block.
    while (processorTaken.exchange (true, std::memory_order_acquire))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    options.sampleRate = rate;
    processor.setRateAndBufferSizeDetails (rate, maxBlockSize);
    processor.prepareToPlay (rate, maxBlockSize);
    flush();
    preparedRate.store (rate, std::memory_order_relaxed);
    processorTaken.store (false, std::memory_order_release);
    return true;
}

void LiveRenderer::process (const float* const* inputs, float* const* ears, int numSamples, int rate) noexcept
{
    const std::uint64_t start = threadCpuNanoseconds();
    graphRate.store (rate, std::memory_order_relaxed);
    quantum.store (numSamples, std::memory_order_relaxed);
    blocks.fetch_add (1, std::memory_order_relaxed);

    if (processorTaken.exchange (true, std::memory_order_acquire))
    {
        silence (ears, numSamples);
        return;
    }
    if (rate != preparedRate.load (std::memory_order_relaxed))
    {
        processorTaken.store (false, std::memory_order_release);
        silence (ears, numSamples);
        return;
    }

    for (int done = 0; done < numSamples; done += maxBlockSize)
    {
        const int n = std::min (maxBlockSize, numSamples - done);
        const float* in[SpeakerLayout::maxChannels];
        for (int c = 0; c < numInputChannels; ++c)
            in[c] = inputs[c] != nullptr ? inputs[c] + done : nullptr;
        float* out[] = { ears[0] + done, ears[1] + done };
        render (in, out, n);
    }
    processorTaken.store (false, std::memory_order_release);

    renderedSamples.fetch_add ((std::uint64_t) numSamples, std::memory_order_relaxed);
    busyNanoseconds.fetch_add (threadCpuNanoseconds() - start, std::memory_order_relaxed);
}

void LiveRenderer::silence (float* const* ears, int numSamples) noexcept
{
    for (int ear = 0; ear < numBinauralOutputs; ++ear)
        std::fill_n (ears[ear], numSamples, 0.0f);
    silentBlocks.fetch_add (1, std::memory_order_relaxed);
}

void LiveRenderer::render (const float* const* inputs, float* const* ears, int numSamples) noexcept
{
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        if (c < numInputChannels && inputs[c] != nullptr)
            std::copy_n (inputs[c], numSamples, block.getWritePointer (c));
        else
            std::fill_n (block.getWritePointer (c), numSamples, 0.0f);
    }

    // Refers to the block's channels without allocating: JUCE keeps up to 32 channel pointers in place.
    juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
    processor.processBlock (view, midi);

    std::uint64_t clipped = 0;
    for (int ear = 0; ear < numBinauralOutputs; ++ear)
    {
        const float* samples = block.getReadPointer (ear);
        for (int i = 0; i < numSamples; ++i)
            clipped += std::abs (samples[i]) > 1.0f ? 1 : 0;
        std::copy_n (samples, numSamples, ears[ear]);
    }
    if (clipped > 0)
        clippedSamples.fetch_add (clipped, std::memory_order_relaxed);
}

LiveRenderer::Counters LiveRenderer::getCounters() const noexcept
{
    Counters counters;
    counters.blocks = blocks.load (std::memory_order_relaxed);
    counters.silentBlocks = silentBlocks.load (std::memory_order_relaxed);
    counters.clippedSamples = clippedSamples.load (std::memory_order_relaxed);
    counters.busyNanoseconds = busyNanoseconds.load (std::memory_order_relaxed);
    counters.renderedSamples = renderedSamples.load (std::memory_order_relaxed);
    counters.quantum = quantum.load (std::memory_order_relaxed);
    counters.graphRate = graphRate.load (std::memory_order_relaxed);
    return counters;
}
} // namespace orvalune
