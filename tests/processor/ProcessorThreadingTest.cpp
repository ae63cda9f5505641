#include "support/HeadphoneEqFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchDirectory.h"

#include <juce_osc/juce_osc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvalune;
using namespace orvalune::test;

struct ThreadedBusCase
{
    const char* name;
    juce::AudioChannelSet input;
};

void PrintTo (const ThreadedBusCase& c, std::ostream* os) { *os << c.name; }

class ThreadingOnBus : public ::testing::TestWithParam<ThreadedBusCase>
{
};

// Settings change on another thread while blocks are processed. Under ThreadSanitizer this
// proves the hand-over free of data races, including the routing by channel type that named
// layouts take; in every build the output must stay finite.
TEST_P (ThreadingOnBus, SettingsChangeWhileBlocksAreProcessed)
{
    auto processor = makeProcessor (GetParam().input, juce::AudioChannelSet::stereo());
    ASSERT_NE (processor, nullptr);
    const int channels = GetParam().input.size();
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
                case 5: processor->setLfeLowpass (static_cast<LfeLowpassMode> ((int) (random() % 2))); break;
                case 6: processor->setBuiltinVariant (static_cast<BuiltinVariant> ((int) (random() % 2))); processor->updateFilterBank(); break;
                default: processor->getSettings(); processor->getChannelActivity ((int) (random() % 24)); break;
            }
        }
    });

    const auto source = noise (channels, 4096, 2);
    juce::AudioBuffer<float> block (channels, 4096);
    juce::MidiBuffer midi;
    std::mt19937 sizes (3);
    for (int b = 0; b < 400; ++b)
    {
        const int n = 1 + (int) (sizes() % 4096);
        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, source, c, 0, n);
        processor->processBlock (block, midi);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i)));
    }

    running = false;
    settingsThread.join();
}

using Set = juce::AudioChannelSet;
INSTANTIATE_TEST_SUITE_P (Buses, ThreadingOnBus,
                          ::testing::Values (ThreadedBusCase { "Discrete24", Set::discreteChannels (24) },
                                             ThreadedBusCase { "Surround714", Set::create7point1point4() },
                                             ThreadedBusCase { "Surround716", Set::create7point1point6() }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A tracker sends 200 orientations a second over OSC, MIDI brings more with the blocks, and the
// window and the host change the tracking settings and parameters meanwhile: every angle goes
// from its thread to the audio thread through atomics alone.
TEST (Threading, HeadTrackingFromEverySourceWhileBlocksAreProcessed)
{
    auto processor = makeProcessor (12, 2);
    processor->setInputConfiguration (21);
    auto& tracking = processor->getHeadTracking();
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    const int port = probe.getBoundPort();
    probe.shutdown();
    HeadTrackingSettings settings;
    settings.oscEnabled = true;
    settings.oscPort = port;
    settings.midiEnabled = true;
    processor->setHeadTracking (settings);
    ASSERT_EQ (tracking.getOscStatus(), OscHeadTrackingReceiver::Status::listening);
    std::atomic<bool> running { true };

    std::thread tracker ([&] {
        juce::OSCSender sender;
        sender.connect ("127.0.0.1", port);
        for (int i = 0; running.load(); ++i)
        {
            const auto angle = (float) (i % 360 - 180);
            i % 2 == 0 ? sender.send ("/ypr", angle, angle / 4.0f, -angle / 2.0f)
                       : sender.send ("/quaternion", 0.9f, 0.1f, -0.2f, (float) (i % 7) / 10.0f);
            if (i % 50 == 0)
                sender.send ("/orvalune/recentre");
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
    std::thread settingsThread ([&] {
        std::mt19937 random (4);
        while (running.load())
        {
            switch (random() % 5)
            {
                case 0: processor->getHeadAngleParameter ((HeadTracker::Axis) (random() % 3)).setValueNotifyingHost ((float) (random() % 100) / 100.0f); break;
                case 1: processor->recentreHead(); break;
                case 2: tracking.setInverted ((HeadTracker::Axis) (random() % 3), random() % 2 == 0); break;
                case 3: { juce::MemoryBlock state; processor->getStateInformation (state); break; }
                default: tracking.getTracker().getHeard(); tracking.getOscReceiver().getMessageCount(); break;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const auto source = noise (12, 512, 6);
    juce::AudioBuffer<float> block (12, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 300; ++b)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 16, b % 128), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 48, (b * 7) % 128), 1);
        block.makeCopyOf (source, true);
        processor->processBlock (block, midi);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i)));
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    running = false;
    tracker.join();
    settingsThread.join();
    EXPECT_GT (tracking.getOscReceiver().getMessageCount(), 0u);
}

// SOFA loads in the background, synchronous loads and filter-bank updates race each other and
// the audio thread; the processor is destroyed with a load possibly still running.
TEST (Threading, SofaLoadsRaceEachOtherAndTheAudioThread)
{
    auto processor = makeProcessor (12, 2);
    std::atomic<bool> running { true };
    const juce::String missing = "/nowhere/missing.sofa";

    std::thread backgroundLoads ([&] {
        for (int i = 0; running.load(); ++i)
        {
            processor->loadSofaFileInBackground (i % 3 == 2 ? missing : ku100SofaPath());
            std::this_thread::sleep_for (std::chrono::milliseconds (7));
        }
    });
    std::thread otherChanges ([&] {
        for (int i = 0; running.load(); ++i)
        {
            if (i % 2 == 0)
                processor->setSofaFile (i % 4 == 0 ? ku100SofaPath() : missing);
            processor->setHrirSource (i % 3 == 0 ? HrirSource::builtin : HrirSource::sofa);
            processor->updateFilterBank();
            processor->getSettings();
        }
    });

    const auto source = noise (12, 512, 4);
    juce::AudioBuffer<float> block (12, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 300; ++b)
    {
        for (int c = 0; c < 12; ++c)
            block.copyFrom (c, 0, source, c, 0, 512);
        processor->processBlock (block, midi);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i)));
    }

    running = false;
    backgroundLoads.join();
    otherChanges.join();
    processor->loadSofaFileInBackground (ku100SofaPath());
    processor.reset();
}

// Headphone corrections load in the background and on another thread, are switched and saved
// while blocks run; the processor is destroyed with a load possibly still running.
TEST (Threading, HeadphoneCorrectionChangesRaceTheAudioThread)
{
    ScratchDirectory scratch;
    writeText (scratch.file ("eq.txt"), tenFilterEq());
    writeWav (scratch.file ("ir.wav"), ringingResponses (1, 5000), 44100.0);
    auto processor = makeProcessor (12, 2);
    auto& eq = processor->getHeadphoneEq();
    std::atomic<bool> running { true };

    std::thread backgroundLoads ([&] {
        for (int i = 0; running.load(); ++i)
        {
            eq.loadInBackground (scratch.file (i % 2 == 0 ? "eq.txt" : "ir.wav").getFullPathName());
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });
    std::thread otherChanges ([&] {
        for (int i = 0; running.load(); ++i)
        {
            eq.setEnabled (i % 2 == 0);
            if (i % 5 == 0)
                eq.load (scratch.file ("eq.txt").getFullPathName());
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            eq.getStatus();
        }
    });

    const auto source = noise (12, 512, 4);
    juce::AudioBuffer<float> block (12, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 300; ++b)
    {
        for (int c = 0; c < 12; ++c)
            block.copyFrom (c, 0, source, c, 0, 512);
        processor->processBlock (block, midi);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i)));
    }

    running = false;
    backgroundLoads.join();
    otherChanges.join();
    eq.loadInBackground (scratch.file ("ir.wav").getFullPathName());
    processor.reset();
}

