#include "dsp/BinauralConvolver.h"
#include "support/AllocationCounter.h"
#include "support/HeadphoneEqFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchDirectory.h"

#include <juce_osc/juce_osc.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

using namespace orvalune;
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

struct InputBusCase
{
    const char* name;
    juce::AudioChannelSet input, output;
};

void PrintTo (const InputBusCase& c, std::ostream* os) { *os << c.name; }

class RealTimeBus : public ::testing::TestWithParam<InputBusCase>
{
};

// On named layouts the channels reach the speakers through the routing by channel type, for
// the configuration of the layout's format as for any other (by index).
TEST_P (RealTimeBus, ProcessBlockNeverAllocatesAfterTheFirstBlock)
{
    const auto& c = GetParam();
    auto processor = makeProcessor (c.input, c.output);
    ASSERT_NE (processor, nullptr);
    const int inputs = c.input.size(), channels = std::max (inputs, c.output.size());
    const auto source = noise (channels, 8192, 1);

    const std::vector<std::function<void()>> changes {
        [] {},
        [&] { processor->setInputConfiguration (27); },
        [&] { processor->setInputConfiguration (21); },
        [&] { processor->setChannelSolo (4, true, true); },
        [&] { processor->setChannelSolo (7, true, false); },
        [&] { processor->setInputConfiguration (4); },
        [&] { processor->setChannelSolo (1, true, true); },
        [&] { processor->clearSolo(); },
        [&] { processor->setLfeLowpass (LfeLowpassMode::on); },
        [&] { processor->setInputConfiguration (28); },
        [&] { processor->setBuiltinVariant (BuiltinVariant::mirrorExact); processor->updateFilterBank(); },
        [&] { processor->setLfeLowpass (LfeLowpassMode::off); },
        [&] { processor->setBuiltinVariant (BuiltinVariant::measured); processor->updateFilterBank(); },
        [&] { processor->getGainParameter().setValueNotifyingHost (0.3f); },
        [&] { processor->setInputConfiguration (-1); },
        [&] { processor->prepareToPlay (96000.0, 512); },
    };

    for (int blockSize : { 1, 511, 512, 8192, 10000 })
    {
        juce::AudioBuffer<float> hostBlock (channels, blockSize);
        for (size_t i = 0; i < changes.size(); ++i)
        {
            changes[i]();
            // The second block goes through the bypass: into it, and out of it in the third.
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                for (int ch = 0; ch < channels; ++ch)
                    for (int s = 0; s < blockSize; ++s)
                        hostBlock.setSample (ch, s, source.getSample (ch, s % 8192));
                EXPECT_EQ (allocationsDuring (*processor, hostBlock, repeat == 1), 0)
                    << "block size " << blockSize << ", change " << i;
            }
        }
    }
}

using Set = juce::AudioChannelSet;
INSTANTIATE_TEST_SUITE_P (Buses, RealTimeBus,
                          ::testing::Values (InputBusCase { "Discrete24To24", Set::discreteChannels (24), Set::discreteChannels (24) },
                                             InputBusCase { "Surround714", Set::create7point1point4(), Set::stereo() },
                                             InputBusCase { "Surround716", Set::create7point1point6(), Set::stereo() }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A load read and built in the background lands while blocks are processed: taking the new
// filters over allocates nothing on the audio thread, and freeing the old ones happens elsewhere.
TEST (RealTime, ABackgroundLoadLandingWhileBlocksRunAllocatesNothingOnTheAudioThread)
{
    auto processor = makeProcessor (12, 2);
    const auto source = noise (12, 512, 5);
    juce::AudioBuffer<float> block (12, 512);

    for (const juce::String& path : { ku100SofaPath(), juce::String ("/nowhere/missing.sofa"), ku100SofaPath() })
    {
        processor->loadSofaFileInBackground (path);
        const auto landed = [&] {
            const auto status = processor->getSettings().measuredSet.status;
            return status == MeasuredSetState::Status::loaded || status == MeasuredSetState::Status::refused;
        };
        for (int b = 0; b < 20000 && ! landed(); ++b)
        {
            block.makeCopyOf (source, true);
            ASSERT_EQ (allocationsDuring (*processor, block, false), 0) << path;
        }
        ASSERT_TRUE (landed()) << path;
        for (int b = 0; b < 3; ++b)
        {
            block.makeCopyOf (source, true);
            ASSERT_EQ (allocationsDuring (*processor, block, false), 0) << path;
        }
    }
}

// The head turns at every block, by parameter, by MIDI and by OSC from a tracker sending 200
// messages a second: re-aiming every panner allocates nothing on the audio thread.
TEST (RealTime, AHeadTurningAtEveryBlockAllocatesNothing)
{
    auto processor = makeProcessor (24, 2);
    processor->setInputConfiguration (27);
    auto& tracking = processor->getHeadTracking();
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    const int port = probe.getBoundPort();
    probe.shutdown();
    ASSERT_EQ (tracking.setOsc (true, port, true), OscHeadTrackingReceiver::Status::listening);
    tracking.setMidiEnabled (true);
    std::atomic<bool> running { true };
    std::thread tracker ([&] {
        juce::OSCSender sender;
        sender.connect ("127.0.0.1", port);
        for (int i = 0; running.load(); ++i)
        {
            sender.send ("/ypr", (float) (i % 360 - 180), 10.0f, -5.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    const auto source = noise (24, 512, 8);
    juce::AudioBuffer<float> block (24, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    for (int b = 0; b < 400; ++b)
    {
        midi.clear();
        if (b % 3 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (2, 17, b % 128), 0);
        if (b % 5 == 0)
            processor->getHeadAngleParameter (HeadTracker::Axis::roll).setValueNotifyingHost ((float) (b % 100) / 100.0f);
        if (b % 97 == 0)
            processor->recentreHead();
        block.makeCopyOf (source, true);
        juce::MidiBuffer& blockMidi = midi;
        allocations = 0;
        counting = true;
        processor->processBlock (block, blockMidi);
        counting = false;
        ASSERT_EQ (allocations.load(), 0) << "block " << b;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    running = false;
    tracker.join();
    EXPECT_GT (tracking.getOscReceiver().getMessageCount(), 0u);
}

// The long partitions of a long set do their spread work inside the engine's blocks; none of it
// allocates, whatever the block size, through several long blocks and a change of set.
TEST (RealTime, ALongResponseSetAllocatesNothingOnTheAudioThread)
{
    BinauralConvolver engine;
    const auto source = noise (1, maxBlockSize, 9);
    std::array<const float*, grid::numDirections> buses;
    buses.fill (source.getReadPointer (0));
    juce::AudioBuffer<float> ears (ear::count, maxBlockSize);

    for (int blockSize : { 1, 511, 4096, maxBlockSize })
        for (int partitions : { partition::maxCount, 40 })
        {
            engine.getFilterSets().publish (std::make_unique<FilterSet> (partitions));
            for (int done = 0; done < 6 * partition::longLength; done += blockSize)
            {
                allocations = 0;
                counting = true;
                for (int d : { 0, 25, 30, 61, 73 })
                    engine.markDirectionActive (d);
                engine.process (buses.data(), ears.getArrayOfWritePointers(), blockSize);
                counting = false;
                ASSERT_EQ (allocations.load(), 0) << "block size " << blockSize << ", partitions " << partitions;
            }
            ASSERT_EQ (engine.getActivePartitionCount(), partitions);
        }
}

// Headphone corrections loaded in the background, switched off and on, and cleared while blocks
// run: each lands with a cross-fade, and nothing of it allocates or frees on the audio thread.
TEST (RealTime, HeadphoneCorrectionChangesAllocateNothingOnTheAudioThread)
{
    ScratchDirectory scratch;
    writeText (scratch.file ("eq.txt"), tenFilterEq());
    writeWav (scratch.file ("long.wav"), ringingResponses (2, 65536), 48000.0);
    auto processor = makeProcessor (12, 2);
    auto& eq = processor->getHeadphoneEq();
    const auto source = noise (12, 512, 6);
    juce::AudioBuffer<float> block (12, 512);

    const std::function<void()> changes[] = {
        [&] { eq.loadInBackground (scratch.file ("eq.txt").getFullPathName()); },
        [&] { eq.loadInBackground (scratch.file ("long.wav").getFullPathName()); },
        [&] { eq.setEnabled (false); },
        [&] { eq.setEnabled (true); },
        [&] { eq.loadInBackground (scratch.file ("missing.wav").getFullPathName()); },
        [&] { eq.clear(); },
    };
    for (const auto& change : changes)
    {
        change();
        const auto landed = [&] { return eq.getStatus().request != HeadphoneEq::Status::Request::loading; };
        for (int b = 0; b < 20000 && ! landed(); ++b)
        {
            block.makeCopyOf (source, true);
            ASSERT_EQ (allocationsDuring (*processor, block, false), 0);
        }
        ASSERT_TRUE (landed());
        // Through the cross-fade and into the long response's largest partitions.
        for (int b = 0; b < 70; ++b)
        {
            block.makeCopyOf (source, true);
            ASSERT_EQ (allocationsDuring (*processor, block, false), 0);
        }
    }
}

