#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
struct Configuration
{
    int inputs;
    int outputs;
    double sampleRate;
};

std::vector<Configuration> everyConfiguration()
{
    const std::pair<int, int> channels[] = { { 2, 2 }, { 1, 2 }, { 4, 2 }, { 4, 4 }, { 6, 2 }, { 6, 6 },
                                             { 8, 2 }, { 8, 8 }, { 10, 2 }, { 10, 10 }, { 12, 2 }, { 12, 12 },
                                             { 14, 2 }, { 14, 14 }, { 24, 2 }, { 24, 24 } };
    std::vector<Configuration> all;
    for (const auto& [inputs, outputs] : channels)
        for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            all.push_back ({ inputs, outputs, rate });
    return all;
}

class Validation : public ::testing::TestWithParam<Configuration>
{
};

juce::MemoryBlock stateOf (OrvaluneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace

// What hosts and validators do with a plug-in, for every channel configuration and rate: run
// it at several block sizes, bypass it and bring it back mid-stream, and save and restore its
// state between steps. Everything that comes out is finite and bounded, the binaural result
// is not silent, further outputs are, and the state survives each round trip.
TEST_P (Validation, EveryBlockSizeBypassAndStateRoundTrip)
{
    const auto [inputs, outputs, sampleRate] = GetParam();
    auto processor = makeProcessor (inputs, outputs, Host::other, true, sampleRate);
    ASSERT_NE (processor, nullptr);
    processor->setLfeLowpass (LfeLowpassMode::on);

    juce::MidiBuffer midi;
    const auto source = noise (std::max (inputs, outputs), 16384, 1);
    for (int blockSize : { 1, 17, 512, 4096, 8192 })
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        const int total = std::max (2 * blockSize, 2048);
        juce::AudioBuffer<float> block (source.getNumChannels(), blockSize);
        float loudest = 0.0f;
        for (int start = 0, index = 0; start + blockSize <= total; start += blockSize, ++index)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                block.copyFrom (c, 0, source, c, start % 8192, blockSize);

            // The bypass goes on and off again in the middle of the stream.
            const bool bypassed = index > 0 && index == total / blockSize / 2;
            bypassed ? processor->processBlockBypassed (block, midi) : processor->processBlock (block, midi);

            for (int c = 0; c < outputs; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = block.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 100.0f) << "block size " << blockSize;
                    if (c >= 2)
                        ASSERT_EQ (x, 0.0f);
                }
            if (start >= 1024)
                loudest = std::max (loudest, block.getMagnitude (0, 0, blockSize));
        }
        EXPECT_GT (loudest, 0.001f) << "block size " << blockSize;
        EXPECT_EQ (processor->getLatencySamples(), 512);

        const auto saved = stateOf (*processor);
        auto restored = makeProcessor (inputs, outputs, Host::other, true, sampleRate);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (stateOf (*restored), saved) << "block size " << blockSize;
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (stateOf (*processor), saved);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryConfiguration, Validation, ::testing::ValuesIn (everyConfiguration()),
                          [] (const auto& info) {
                              return std::to_string (info.param.inputs) + "in" + std::to_string (info.param.outputs)
                                     + "out" + std::to_string ((int) info.param.sampleRate);
                          });
