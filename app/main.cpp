#include "app/DemoMix.h"
#include "app/OfflineRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
constexpr const char* usage = R"(orvalune: render multichannel loudspeaker mixes to binaural headphone audio

Usage:
  orvalune demo OUTPUT.wav    render a 7.1.4 demo mix with the built-in responses
  orvalune --help | --version
)";

int fail (const juce::String& message)
{
    std::cerr << "orvalune: " << message << std::endl;
    return 1;
}

int writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const juce::File temporary = file.getSiblingFile (file.getFileName() + ".part");
    {
        temporary.deleteFile();
        auto stream = temporary.createOutputStream();
        if (stream == nullptr)
            return fail ("cannot write " + temporary.getFullPathName());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            temporary.deleteFile();
            return fail ("cannot write WAV at " + juce::String (sampleRate) + " Hz");
        }
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            writer.reset();
            temporary.deleteFile();
            return fail ("writing " + file.getFullPathName() + " failed");
        }
    }
    if (! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        return fail ("cannot replace " + file.getFullPathName());
    }
    return 0;
}

int runDemo (const juce::String& outputPath)
{
    constexpr double sampleRate = 48000.0;
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);

    orvalune::OfflineRenderer renderer ({ sampleRate, 512, orvalune::DemoMix::layoutId });
    const auto rendered = renderer.render (orvalune::DemoMix::make (sampleRate));
    if (rendered.getNumSamples() == 0)
        return fail ("the demo mix could not be rendered");

    if (const int status = writeWav (output, rendered, sampleRate); status != 0)
        return status;

    std::cout << "Rendered " << juce::String (rendered.getNumSamples() / sampleRate, 2) << " s of "
              << orvalune::SpeakerLayout::get (orvalune::DemoMix::layoutId).name
              << " through the built-in Neumann KU 100 responses to " << output.getFullPathName() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::StringArray args (argv + 1, argc - 1);
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << usage;
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == "--version")
    {
        std::cout << "orvalune " << ORVALUNE_VERSION << std::endl;
        return 0;
    }
    if (args[0] == "demo" && args.size() == 2)
        return runDemo (args[1]);

    std::cerr << usage;
    return 2;
}
