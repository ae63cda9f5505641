#include "app/LiveRenderer.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
// A 7.1 renderer as `orvalune sink` sets it up, and what the real-time thread hands it.
struct LiveFixture
{
    explicit LiveFixture (float gainDecibels = 0.0f)
    {
        OfflineRenderer::Options options;
        options.layoutId = SpeakerLayout::surround71;
        options.sampleRate = 48000.0;
        options.gainDecibels = gainDecibels;
        renderer = std::make_unique<LiveRenderer> (options);
        EXPECT_TRUE (renderer->setUp());
        input.setSize (renderer->getNumInputChannels(), maxBlockSize);
        ears.setSize (2, maxBlockSize);
    }

    // One block at `rate`: noise of `level` in every channel (an unlinked channel has no buffer).
    void process (int numSamples, int rate, float level, bool countAllocations = false)
    {
        std::uniform_real_distribution<float> uniform (-level, level);
        const float* channels[SpeakerLayout::maxChannels] {};
        for (int c = 0; c < input.getNumChannels(); ++c)
        {
            for (int i = 0; i < numSamples; ++i)
                input.setSample (c, i, uniform (random));
            channels[c] = c == 3 ? nullptr : input.getReadPointer (c);
        }
        allocations = 0;
        counting = countAllocations;
        renderer->process (channels, ears.getArrayOfWritePointers(), numSamples, rate);
        counting = false;
    }

    float earPeak (int numSamples) const
    {
        return std::max (ears.getMagnitude (0, 0, numSamples), ears.getMagnitude (1, 0, numSamples));
    }

    std::unique_ptr<LiveRenderer> renderer;
    juce::AudioBuffer<float> input, ears;
    std::mt19937 random { 3 };
};

// PipeWire's quanta from the smallest to the largest: the real-time thread never allocates.
TEST (LiveRenderer, ProcessesAnyQuantumWithoutAllocating)
{
    LiveFixture live;
    for (int quantum : { 32, 128, 1000, 1024, 8192, 256 })
        for (int block = 0; block < 4; ++block)
        {
            live.process (quantum, 48000, 0.1f, true);
            EXPECT_EQ (allocations.load(), 0) << "quantum " << quantum;
        }
    EXPECT_GT (live.earPeak (256), 0.0f);
}

// A new graph rate: silence until the processor is prepared again off the real-time thread,
// and then nothing of the audio played before the change, only what comes after.
TEST (LiveRenderer, GoesSilentAcrossARateChangeWithoutStaleAudio)
{
    LiveFixture live;
    for (int block = 0; block < 8; ++block)
        live.process (1024, 48000, 0.5f);
    ASSERT_GT (live.earPeak (1024), 0.01f);

    live.process (1024, 96000, 0.5f);
    EXPECT_EQ (live.earPeak (1024), 0.0f);
    EXPECT_EQ (live.renderer->getCounters().silentBlocks, 1u);

    EXPECT_TRUE (live.renderer->prepareForGraphRate());
    EXPECT_FALSE (live.renderer->prepareForGraphRate());
    for (int block = 0; block < 16; ++block)
    {
        live.process (1024, 96000, 0.0f);
        EXPECT_LT (live.earPeak (1024), 1.0e-6f) << "block " << block << " at the new rate";
    }
    live.process (1024, 96000, 0.5f);
    live.process (1024, 96000, 0.5f);
    EXPECT_GT (live.earPeak (1024), 0.01f);
}

// Samples beyond full scale are counted, not hidden; a mix within range counts none.
TEST (LiveRenderer, CountsClippedSamples)
{
    struct Case
    {
        float gainDecibels, level;
        bool clips;
    };
    for (const auto& c : { Case { 0.0f, 0.05f, false }, Case { 18.0f, 1.0f, true } })
    {
        LiveFixture live (c.gainDecibels);
        for (int block = 0; block < 8; ++block)
            live.process (1024, 48000, c.level);
        EXPECT_EQ (live.renderer->getCounters().clippedSamples > 0, c.clips) << c.gainDecibels << " dB";
    }
}
} // namespace

namespace
{
// The graph's rate changing back and forth while the main loop prepares the processor again:
// the real-time thread never renders while it is being prepared (ThreadSanitizer's build of
// this test sees every access), and each block is either rendered or silent.
TEST (LiveRenderer, PreparesOffTheRealTimeThreadWhileItRuns)
{
    LiveFixture live;
    std::atomic<bool> done { false };
    int prepared = 0;
    std::thread mainLoop ([&]
                          {
                              while (! done.load())
                              {
                                  prepared += live.renderer->prepareForGraphRate() ? 1 : 0;
                                  std::this_thread::sleep_for (std::chrono::milliseconds (1));
                              }
                          });
    for (int block = 0; block < 400; ++block)
    {
        live.process (256, (block / 50) % 2 == 0 ? 48000 : 44100, 0.1f);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    done.store (true);
    mainLoop.join();

    const auto counters = live.renderer->getCounters();
    EXPECT_GE (prepared, 1);
    EXPECT_EQ (counters.blocks, 400u);
    EXPECT_GT (counters.silentBlocks, 0u);
    EXPECT_LT (counters.silentBlocks, counters.blocks);
}
} // namespace
