#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation of the process goes through these, so a block that allocates anything,
// directly or inside JUCE or the standard library, is counted.
namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace orvalune::test;

namespace
{
long allocationsDuring (OrvaluneAudioProcessor& processor, juce::AudioBuffer<float>& block, bool bypassed)
{
    juce::MidiBuffer midi;
    allocations = 0;
    counting = true;
    bypassed ? processor.processBlockBypassed (block, midi) : processor.processBlock (block, midi);
    counting = false;
    return allocations.load();
}
} // namespace

TEST (RealTime, ProcessBlockNeverAllocatesAfterTheFirstBlock)
{
    auto processor = makeProcessor (24, 24);
    const auto source = noise (24, 8192, 1);
    juce::AudioBuffer<float> block (24, 8192);

    const std::vector<std::function<void()>> changes {
        [] {},
        [&] { processor->setInputConfiguration (27); },
        [&] { processor->setChannelSolo (4, true, true); },
        [&] { processor->setChannelSolo (7, true, false); },
        [&] { processor->setInputConfiguration (4); },
        [&] { processor->setChannelSolo (1, true, true); },
        [&] { processor->clearSolo(); },
        [&] { processor->setLfeFilterType (1); },
        [&] { processor->setInputConfiguration (28); },
        [&] { processor->setDefaultFilterType (0); processor->updateFilterBank(); },
        [&] { processor->setLfeFilterType (0); },
        [&] { processor->setDefaultFilterType (1); processor->updateFilterBank(); },
        [&] { processor->getGainParameter().setValueNotifyingHost (0.3f); },
        [&] { processor->setInputConfiguration (-1); },
        [&] { processor->prepareToPlay (96000.0, 512); },
    };

    for (int blockSize : { 1, 511, 512, 8192, 10000 })
    {
        juce::AudioBuffer<float> hostBlock (24, blockSize);
        for (size_t i = 0; i < changes.size(); ++i)
        {
            changes[i]();
            // The second block goes through the bypass: into it, and out of it in the third.
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                for (int c = 0; c < 24; ++c)
                    for (int s = 0; s < blockSize; ++s)
                        hostBlock.setSample (c, s, source.getSample (c, s % 8192));
                EXPECT_EQ (allocationsDuring (*processor, hostBlock, repeat == 1), 0)
                    << "block size " << blockSize << ", change " << i;
            }
        }
    }
}
