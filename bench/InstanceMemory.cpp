// Resident memory of one prepared processor instance, as the process sees it:
//   orvalune_instance_memory            built-in responses
//   orvalune_instance_memory SET.sofa   the measured set in the file
// Prints the resident set after rendering a few seconds of 7.1.4 and the peak over the run.
#include "PreparedProcessor.h"

#include <fstream>
#include <iostream>
#include <string>

using namespace orvalune;

namespace
{
std::string statusLine (const std::string& key)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key, 0) == 0)
            return line;
    return key + " unknown";
}
} // namespace

int main (int argc, char* argv[])
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512, channels = 12;

    OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
    prepareAsHost (processor, channels, sampleRate, blockSize);

    const std::string source = argc > 1 ? argv[1] : "built-in";
    if (argc > 1)
    {
        if (processor.setSofaFile (juce::String::fromUTF8 (argv[1])) != 0)
        {
            std::cerr << "refused: " << argv[1] << std::endl;
            return 1;
        }
        processor.setHrirSource (HrirSource::sofa);
        processor.updateFilterBank();
    }

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (int b = 0; b < 5 * (int) sampleRate / blockSize; ++b)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);
        processor.processBlock (block, midi);
    }

    std::cout << source << ": " << processor.getEngine().getActivePartitionCount() << " partitions, "
              << statusLine ("VmRSS:") << ", " << statusLine ("VmHWM:") << std::endl;
    return 0;
}
