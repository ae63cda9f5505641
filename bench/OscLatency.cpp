// How long an orientation takes from a tracker's OSC message to the audio: a sender turns the
// head 1 000 times (300 times with large blocks); an audio thread runs blocks (64 samples, or the size given as the argument:
// 1024 for the live sink at PipeWire's usual quantum) at the pace of a 48 kHz device and notes
// the block in which the new orientation is first rendered. Prints the median and the worst
// delay, which include the wait for the next block (up to 1.3 ms at 64 samples).
#include "processor/OrvaluneAudioProcessor.h"

#include <juce_osc/juce_osc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

int main (int argc, char* argv[])
{
    using Clock = std::chrono::steady_clock;
    const int blockSize = argc > 1 ? juce::jlimit (16, 8192, juce::String (argv[1]).getIntValue()) : 64;
    // Each message waits for the block after it before the next is sent, at a phase that walks
    // through the block, so that every delay is measured and none is favoured.
    const double blockMs = 1000.0 * blockSize / 48000.0;
    const int messages = blockSize > 256 ? 300 : 1000;
    constexpr double sampleRate = 48000.0;

    OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (12));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setInputConfiguration (21);

    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    const int port = probe.getBoundPort();
    probe.shutdown();
    if (processor.getHeadTracking().setOsc (true, port, true) != orvalune::OscHeadTrackingReceiver::Status::listening)
    {
        std::cerr << "no UDP port to listen on" << std::endl;
        return 1;
    }

    std::atomic<bool> running { true };
    std::atomic<float> sentYaw { 0.0f };
    std::atomic<Clock::rep> sentAt { 0 };
    std::vector<double> delaysMs;
    delaysMs.reserve (messages);

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (12, blockSize);
        juce::MidiBuffer midi;
        auto next = Clock::now();
        float renderedYaw = 0.0f;
        while (running.load())
        {
            // The block renders with the orientation in force when it starts.
            const float yaw = processor.getHeadTracking().getTracker().getHeard().yaw;
            block.clear();
            processor.processBlock (block, midi);
            if (yaw != renderedYaw && yaw == sentYaw.load())
            {
                renderedYaw = yaw;
                delaysMs.push_back (std::chrono::duration<double, std::milli> (Clock::now().time_since_epoch()
                                                                               - Clock::duration (sentAt.load())).count());
            }
            next += std::chrono::microseconds ((long) (1.0e6 * blockSize / sampleRate));
            std::this_thread::sleep_until (next);
        }
    });

    juce::OSCSender sender;
    sender.connect ("127.0.0.1", port);
    for (int i = 0; i < messages; ++i)
    {
        const auto yaw = (float) (i % 2 == 0 ? 10 + i % 100 : -10 - i % 100);
        sentYaw = yaw;
        sentAt = Clock::now().time_since_epoch().count();
        sender.send ("/yaw", yaw);
        std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (std::max (5.0, 2.0 * blockMs) + blockMs * (i % 7) / 7.0));
    }
    running = false;
    audio.join();

    std::sort (delaysMs.begin(), delaysMs.end());
    if (delaysMs.empty())
        return 1;
    std::cout << delaysMs.size() << " of " << messages << " orientations rendered; OSC message to first block rendered with it: median "
              << delaysMs[delaysMs.size() / 2] << " ms, worst " << delaysMs.back() << " ms (" << blockSize << "-sample blocks at "
              << sampleRate << " Hz)" << std::endl;
    return 0;
}
