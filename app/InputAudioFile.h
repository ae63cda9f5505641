#pragma once

#include "app/ExitCode.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvalune
{
// A WAV, AIFF or FLAC file opened for reading, block by block.
class InputAudioFile
{
public:
    InputAudioFile();

    // Opens `file`; a failed outcome names the problem (missing, a directory, unreadable, not audio).
    Outcome open (const juce::File& file);

    int getNumChannels() const noexcept { return (int) reader->numChannels; }
    double getSampleRate() const noexcept { return reader->sampleRate; }
    juce::int64 getLengthInSamples() const noexcept { return reader->lengthInSamples; }
    int getBitsPerSample() const noexcept { return (int) reader->bitsPerSample; }
    bool isFloatingPoint() const noexcept { return reader->usesFloatingPointData; }

    // Reads the first `numChannels` channels of numSamples samples from `position` into
    // channels 0.. of `destination` (as floats; channels the file lacks become silence).
    bool read (float* const* destination, int numChannels, juce::int64 position, int numSamples);

private:
    static constexpr int readBufferSize = 1 << 18;

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
};
} // namespace orvalune
