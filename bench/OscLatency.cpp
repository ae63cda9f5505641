// How long an orientation takes from a tracker's OSC message to the audio: a sender turns the
// head 1 000 times; an audio thread runs 64-sample blocks at the pace of a 48 kHz device and
// notes the block in which the new orientation is first rendered. Prints the median and the
// worst delay, which include the wait for the next block (up to 1.3 ms).
#include "processor/OrvaluneAudioProcessor.h"

#include <juce_osc/juce_osc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

int main()
{
    using Clock = std::chrono::steady_clock;
    constexpr int messages = 1000, blockSize = 64;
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
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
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
