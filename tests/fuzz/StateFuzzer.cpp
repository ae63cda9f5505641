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
//
// JUCE 7.0.5's XML reader, which restoring uses, reads past the end of a text that is not
// valid UTF-8 and never returns from a processing instruction followed by text inside an
// element ("<a><?p?>x</a>"); the inputs in tests/fuzz/state-regressions show both. With the
// environment variable ORVALUNE_FUZZ_SKIP_KNOWN_XML_FAULTS set, inputs that would reach those
// two faults are skipped, so that a run can look for anything else until the processor guards
// against them.

#include "processor/OrvaluneAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace orvalune;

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

// The bytes that restoring hands to JUCE's XML reader as UTF-8 text.
std::pair<const char*, int> textBytes (const std::uint8_t* data, std::size_t size, bool raw)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (! raw)
        return { bytes, (int) std::min<std::size_t> (size, INT32_MAX) };
    if (size <= 8)
        return { bytes, 0 };
    const auto length = std::min ((std::size_t) juce::ByteOrder::littleEndianInt (data + 4), size - 8);
    return { bytes + 8, (int) std::min<std::size_t> (length, INT32_MAX) };
}

bool reachesKnownXmlFault (const std::uint8_t* data, std::size_t size, bool raw)
{
    const auto [bytes, length] = textBytes (data, size, raw);
    if (! juce::CharPointer_UTF8::isValidString (bytes, length))
        return true;

    // Processing instructions before the document element are skipped safely; any later one is
    // taken as a possible hang.
    const auto text = juce::String::fromUTF8 (bytes, length).trimStart();
    int start = 0;
    while (text.substring (start).startsWith ("<?") && text.indexOf (start, "?>") >= 0)
        start = text.indexOf (start, "?>") + 2;
    return text.indexOf (start, "<?") >= 0;
}

struct Fixture
{
    static constexpr int numChannels = orvalune::maxInputChannels;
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
    static const bool skipKnownXmlFaults = std::getenv ("ORVALUNE_FUZZ_SKIP_KNOWN_XML_FAULTS") != nullptr;
    const bool raw = size >= 4 && std::memcmp (data, "VC2!", 4) == 0;
    if (skipKnownXmlFaults && reachesKnownXmlFault (data, size, raw))
        return -1; // not added to the corpus

    static Fixture fixture;
    auto& processor = fixture.processor;
    restore (processor, fixture.pristine);

    if (raw)
        processor.setStateInformation (data, (int) std::min<std::size_t> (size, (std::size_t) INT32_MAX));
    else
        restore (processor, wrapped (data, size));

    const auto first = saved (processor);
    restore (processor, first);
    const auto second = saved (processor);
    restore (processor, second);
    require (saved (processor) == second);

    require (std::isfinite (processor.getGainParameter().getValue()));
    fixture.render();
    if (processor.getGainParameter().getValue() < 1.5f)
        for (int c = 0; c < Fixture::numChannels; ++c)
            for (int i = 0; i < Fixture::blockLength; ++i)
                require (std::isfinite (fixture.block.getSample (c, i)));
    return 0;
}
