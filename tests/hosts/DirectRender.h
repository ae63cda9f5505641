#pragma once

// The reference side of the plug-in host tests: the processor used directly, set up and fed
// the way the format wrappers do it.

#include "processor/OrvaluneAudioProcessor.h"
#include "support/ProcessorHarness.h"

#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace orvalune::test
{
// A parameter looked up by its name or its ID, never by its position.
inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId)
{
    for (auto* parameter : processor.getParameters())
    {
        if (parameter->getName (1024) == nameOrId)
            return parameter;
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == nameOrId)
                return parameter;
    }
    return nullptr;
}

struct DirectSetup
{
    int inputs = 2, outputs = 2;
    double sampleRate = 48000.0;
    int blockLength = 512;
    juce::MemoryBlock state;             // restored after prepareToPlay when not empty
    std::map<juce::String, float> parameters; // by name or ID, set after the state
};

// A processor with the given buses, prepared like a host prepares a plug-in, then given the
// state and the parameter values.
inline std::unique_ptr<OrvaluneAudioProcessor> makeDirect (const DirectSetup& setup)
{
    auto processor = std::make_unique<OrvaluneAudioProcessor> (OrvaluneAudioProcessor::Host::other);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (setup.inputs));
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (setup.outputs));
    if (! processor->setBusesLayout (layout))
        return nullptr;
    processor->setRateAndBufferSizeDetails (setup.sampleRate, setup.blockLength);
    processor->prepareToPlay (setup.sampleRate, setup.blockLength);
    if (setup.state.getSize() > 0)
        processor->setStateInformation (setup.state.getData(), (int) setup.state.getSize());
    for (const auto& [name, value] : setup.parameters)
        if (auto* parameter = findParameter (*processor, name))
            parameter->setValue (value);
        else
            return nullptr;
    return processor;
}

// Runs `input` through `processor` in blocks of `blockLength`, in a buffer of the processor's
// width (input channels beyond the signal get silence), and returns every output channel.
// With `compensateLatency`, the run is extended by the latency and its start dropped, as an
// offline renderer does. With `midiOut`, every block also gets a note-on and a controller
// change, and *midiOut counts the MIDI events that the processor leaves in its buffers.
inline juce::AudioBuffer<float> renderDirect (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                              int blockLength, bool compensateLatency, bool bypassed = false,
                                              int* midiOut = nullptr)
{
    const int latency = compensateLatency ? processor.getLatencySamples() : 0;
    const int width = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    const int total = input.getNumSamples() + latency;
    juce::AudioBuffer<float> work (width, total);
    work.clear();
    for (int c = 0; c < std::min (width, input.getNumChannels()); ++c)
        work.copyFrom (c, 0, input, c, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    if (midiOut != nullptr)
        *midiOut = 0;
    for (int start = 0; start < total; start += blockLength)
    {
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), width, start, std::min (blockLength, total - start));
        midi.clear();
        if (midiOut != nullptr)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 20), block.getNumSamples() / 2);
        }
        if (bypassed)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
        if (midiOut != nullptr)
            *midiOut += midi.getNumEvents();
    }

    const int outputs = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> output (outputs, input.getNumSamples());
    for (int c = 0; c < outputs; ++c)
        output.copyFrom (c, 0, work, c, latency, input.getNumSamples());
    return output;
}

// The largest difference over the first `channels` channels and the common length.
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    float worst = 0.0f;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

// The processor's state blob with one setting changed, made by the processor itself.
inline juce::MemoryBlock stateWithConfiguration (int configuration)
{
    OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
    processor.setInputConfiguration (configuration);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// The XML document inside a state blob, or nullptr when it is not one.
inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& blob)
{
    if (blob.getSize() < 9 || std::memcmp (blob.getData(), "VC2!", 4) != 0)
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8,
                                                   (int) blob.getSize() - 9));
}
} // namespace orvalune::test
