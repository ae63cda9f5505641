#pragma once

#include "support/ScratchDirectory.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the built `orvalune` program on files in a scratch directory, the way a user would.
namespace orvalune::apptest
{
struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string shellQuoted (const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return result + "'";
}

inline std::string readText (const juce::File& file)
{
    std::ifstream stream (file.getFullPathName().toStdString(), std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

inline juce::File sourceFile (const char* relativePath)
{
    return juce::File (ORVALUNE_TEST_SOURCE_DIR).getChildFile (relativePath);
}

// A scratch directory in which the built program runs, as a user would run it.
class ScratchDirectory : public test::ScratchDirectory
{
public:
    ScratchDirectory() : test::ScratchDirectory ("orvalune-app-test") {}

    // Names of everything in the directory, sorted, to show that nothing appeared or vanished.
    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& entry : get().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (entry.getFileName());
        names.sort (false);
        return names;
    }

    // Runs orvalune with `arguments` inside the directory. `shellPrefix` runs first in the same
    // shell (resource limits, for instance).
    RunResult run (const std::vector<std::string>& arguments, const std::string& shellPrefix = {}) const
    {
        return runShell (shellPrefix + " exec " + invocation (arguments));
    }

    // The same with a pseudo-terminal for stdout and stderr (through script(1)); both land in `out`.
    RunResult runInTerminal (const std::vector<std::string>& arguments) const
    {
        return runShell ("exec script -qec " + shellQuoted (invocation (arguments)) + " /dev/null");
    }

private:
    static std::string invocation (const std::vector<std::string>& arguments)
    {
        std::string command = shellQuoted (ORVALUNE_EXECUTABLE);
        for (const auto& argument : arguments)
            command += " " + shellQuoted (argument);
        return command;
    }

    RunResult runShell (const std::string& command) const
    {
        const juce::File out = get().getSiblingFile (get().getFileName() + ".stdout");
        const juce::File err = get().getSiblingFile (get().getFileName() + ".stderr");
        const std::string line = "cd " + shellQuoted (get().getFullPathName().toStdString()) + " && " + command + " > "
                                 + shellQuoted (out.getFullPathName().toStdString()) + " 2> "
                                 + shellQuoted (err.getFullPathName().toStdString());

        const int status = std::system (line.c_str()); // runs it with sh -c
        RunResult result { WIFEXITED (status) ? WEXITSTATUS (status) : -1, readText (out), readText (err) };
        out.deleteFile();
        err.deleteFile();
        return result;
    }
};

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
};

inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension (".flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension (".aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

inline Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio audio;
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return audio;
    }
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = (int) reader->bitsPerSample;
    audio.floatingPoint = reader->usesFloatingPointData;
    return audio;
}

inline juce::AudioBuffer<float> noise (int channels, int samples, float level, int seed)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}
} // namespace orvalune::apptest
