// libFuzzer harness for restoring a saved state (setStateInformation), the one input of the
// processor that comes from a file the host stores. Each input is restored into a processor
// that has just been reset to the state of a new instance:
// - an input that starts with the blob's "VC2!" magic is handed over as it is, so the header
//   and length checks are exercised;
// - any other input is taken as the XML text and wrapped in a well-formed header, so that
//   mutations of the document are not lost to a wrong length field.
// Besides memory errors and undefined behaviour, it aborts when
// - saving, restoring what was saved and saving again does not give the same blob twice (the
//   first save may still normalise numbers, so the check is on the second round), or
// - a block rendered afterwards, at a gain below +60 dB, is not finite.

#include "processor/OrvaluneAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

juce::MemoryBlock wrapped (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) size);
    out.write (data, size);
    out.writeByte (0);
    return blob;
}

juce::MemoryBlock saved (OrvaluneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (OrvaluneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

struct Fixture
{
    static constexpr int numChannels = OrvaluneAudioProcessor::maxInputChannels;
    static constexpr int blockLength = 512;

    OrvaluneAudioProcessor processor { OrvaluneAudioProcessor::Host::other };
    juce::MemoryBlock pristine;
    juce::AudioBuffer<float> block { numChannels, blockLength };
    juce::MidiBuffer midi;

    Fixture()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (numChannels));
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (numChannels));
        require (processor.setBusesLayout (layout));
        processor.setRateAndBufferSizeDetails (48000.0, blockLength);
        processor.prepareToPlay (48000.0, blockLength);
        pristine = saved (processor);
    }

    void render()
    {
        juce::Random random (1);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockLength; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);
        processor.processBlock (block, midi);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    auto& processor = fixture.processor;
    restore (processor, fixture.pristine);

    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
        processor.setStateInformation (data, (int) std::min<std::size_t> (size, (std::size_t) INT32_MAX));
    else
        restore (processor, wrapped (data, size));

    const auto first = saved (processor);
    restore (processor, first);
    const auto second = saved (processor);
    restore (processor, second);
    require (saved (processor) == second);

    require (std::isfinite (processor.getParameter (0)));
    fixture.render();
    if (processor.getParameter (0) < 1.5f)
        for (int c = 0; c < Fixture::numChannels; ++c)
            for (int i = 0; i < Fixture::blockLength; ++i)
                require (std::isfinite (fixture.block.getSample (c, i)));
    return 0;
}
