#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
// Seconds the storm lasts: short by default, longer with ORVALUNE_STRESS_SECONDS.
double stormSeconds()
{
    if (const char* text = std::getenv ("ORVALUNE_STRESS_SECONDS"))
        return std::max (0.1, std::atof (text));
    return 3.0;
}

juce::String sourcePath (const char* relative)
{
    const char* root = std::getenv ("ORVALUNE_SOURCE_DIR");
    return juce::File (root != nullptr ? root : ".").getChildFile (relative).getFullPathName();
}
} // namespace

// Everything a host, an editor and a user can do at once, while one thread renders blocks of
// random sizes at a steady pace and, between blocks, now and then prepares for a new rate as
// hosts do. No data race (under ThreadSanitizer), crash, deadlock or non-finite sample.
TEST (Stress, SettingsStateAndFilesChangeFromManyThreadsWhileAudioRuns)
{
    auto processor = makeProcessor (24, 2);
    const juce::String validSofa = sourcePath ("resources/hrir/HRIR_L2354.sofa");
    const juce::String refusedSofa = sourcePath ("README.md");

    juce::MemoryBlock realState;
    processor->getStateInformation (realState);

    std::atomic<bool> running { true };
    std::atomic<long> operations { 0 };
    auto storm = [&] (unsigned seed, auto&& act) {
        return std::thread ([&, seed, act] {
            std::mt19937 random (seed);
            while (running.load())
            {
                act (random);
                ++operations;
            }
        });
    };

    std::vector<std::thread> threads;
    threads.push_back (storm (1, [&] (std::mt19937& r) {
        switch (r() % 4)
        {
            case 0: processor->setInputConfiguration ((int) (r() % 32) - 1); break;
            case 1: processor->setChannelSolo ((int) (r() % 24), r() % 2 == 0, r() % 2 == 0); break;
            case 2: processor->clearSolo(); break;
            default: processor->setLfeLowpass (static_cast<LfeLowpassMode> ((int) (r() % 2))); break;
        }
    }));
    threads.push_back (storm (2, [&] (std::mt19937& r) {
        switch (r() % 4)
        {
            case 0: processor->setSofaFile (r() % 3 == 0 ? refusedSofa : validSofa); break;
            case 1: processor->setSofaFile (""); break;
            case 2: processor->setHrirSource (static_cast<HrirSource> ((int) (r() % 2))); processor->updateFilterBank(); break;
            default: processor->setBuiltinVariant (static_cast<BuiltinVariant> ((int) (r() % 3) - 1)); processor->updateFilterBank(); break;
        }
    }));
    threads.push_back (storm (3, [&] (std::mt19937& r) {
        juce::MemoryBlock blob;
        switch (r() % 3)
        {
            case 0: processor->setStateInformation (realState.getData(), (int) realState.getSize()); break;
            case 1:
            {
                processor->getStateInformation (blob);
                auto* bytes = static_cast<char*> (blob.getData());
                bytes[8 + r() % (blob.getSize() - 8)] = (char) r();
                processor->setStateInformation (blob.getData(), (int) blob.getSize());
                break;
            }
            default:
            {
                blob.setSize (r() % 64);
                for (size_t i = 0; i < blob.getSize(); ++i)
                    static_cast<char*> (blob.getData())[i] = (char) r();
                processor->setStateInformation (blob.getData(), (int) blob.getSize());
                break;
            }
        }
    }));
    threads.push_back (storm (4, [&] (std::mt19937& r) {
        processor->getGainParameter().setValueNotifyingHost ((float) (r() % 1001) / 1000.0f);
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        processor->getSettings();
        processor->getChannelActivity ((int) (r() % 24));
        processor->consumeDisplayUpdate();
    }));

    const auto source = noise (24, orvalune::maxBlockSize, 5);
    juce::AudioBuffer<float> block (24, orvalune::maxBlockSize);
    juce::MidiBuffer midi;
    std::mt19937 random (6);
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

    // The storm lasts its time and at least until every side has made some progress; on a busy
    // machine (or under ThreadSanitizer) a rebuild holding the filter lock can stall prepareToPlay
    // for a while, which is slow, not wrong. Only a run that makes no progress for a minute fails.
    constexpr long minimumBlocks = 10, minimumOperations = 40;
    const auto start = std::chrono::steady_clock::now();
    const auto duration = std::chrono::duration<double> (stormSeconds());
    const auto giveUp = start + std::chrono::seconds (60) + std::chrono::duration_cast<std::chrono::steady_clock::duration> (duration);
    auto nextBlock = start;
    long blocks = 0;
    while ((std::chrono::steady_clock::now() - start < duration || blocks <= minimumBlocks
            || operations.load() <= minimumOperations)
           && std::chrono::steady_clock::now() < giveUp)
    {
        if (random() % 200 == 0)
        {
            const double rate = rates[random() % 5];
            processor->setRateAndBufferSizeDetails (rate, 512);
            processor->prepareToPlay (rate, 512);
        }

        const int n = random() % 50 == 0 ? 0 : 1 + (int) (random() % orvalune::maxBlockSize);
        block.setSize (24, n, false, false, true);
        for (int c = 0; c < 24; ++c)
            block.copyFrom (c, 0, source, c, 0, n);
        processor->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << "block " << blocks;
        ++blocks;

        nextBlock += std::chrono::milliseconds (2);
        std::this_thread::sleep_until (nextBlock);
    }

    running = false;
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (processor->getLatencySamples(), 512);
    EXPECT_GT (blocks, minimumBlocks);
    EXPECT_GT (operations.load(), minimumOperations);
}
