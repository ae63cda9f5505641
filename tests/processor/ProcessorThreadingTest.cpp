#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvalune::test;

// Settings change on another thread while blocks are processed. Under ThreadSanitizer this
// proves the hand-over free of data races; in every build the output must stay finite.
TEST (Threading, SettingsChangeWhileBlocksAreProcessed)
{
    auto processor = makeProcessor (24, 2);
    std::atomic<bool> running { true };

    std::thread settingsThread ([&] {
        std::mt19937 random (1);
        while (running.load())
        {
            switch (random() % 8)
            {
                case 0: processor->setInputConfiguration ((int) (random() % 30)); break;
                case 1: processor->setChannelSolo ((int) (random() % 24), random() % 2 == 0, random() % 2 == 0); break;
                case 2: processor->clearSolo(); break;
                case 3: processor->updateFilterBank(); break;
                case 4: processor->getGainParameter().setValueNotifyingHost ((float) (random() % 100) / 100.0f); break;
                case 5: processor->setLfeFilterType ((int) (random() % 2)); break;
                case 6: processor->setDefaultFilterType ((int) (random() % 2)); processor->updateFilterBank(); break;
                default: processor->getSettings(); processor->getChannelActivity ((int) (random() % 24)); break;
            }
        }
    });

    const auto source = noise (24, 4096, 2);
    juce::AudioBuffer<float> block (24, 4096);
    juce::MidiBuffer midi;
    std::mt19937 sizes (3);
    for (int b = 0; b < 400; ++b)
    {
        const int n = 1 + (int) (sizes() % 4096);
        block.setSize (24, n, false, false, true);
        for (int c = 0; c < 24; ++c)
            block.copyFrom (c, 0, source, c, 0, n);
        processor->processBlock (block, midi);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i)));
    }

    running = false;
    settingsThread.join();
}
