#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// Headphone corrections made up for the tests, in the shape the public collections publish:
// a preamp, then ten filters mixing shelves and peaks.
namespace orvalune::test
{
inline const char* tenFilterEq()
{
    return "Preamp: -6.1 dB\n"
           "Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70\n"
           "Filter 2: ON PK Fc 180 Hz Gain -2.3 dB Q 0.85\n"
           "Filter 3: ON PK Fc 620 Hz Gain 1.4 dB Q 1.20\n"
           "Filter 4: ON PK Fc 1450 Hz Gain -1.9 dB Q 2.10\n"
           "Filter 5: ON PK Fc 2900 Hz Gain 3.6 dB Q 1.70\n"
           "Filter 6: ON PK Fc 4300 Hz Gain -4.2 dB Q 3.50\n"
           "Filter 7: ON PK Fc 6100 Hz Gain 2.8 dB Q 4.00\n"
           "Filter 8: ON PK Fc 8200 Hz Gain -3.1 dB Q 2.50\n"
           "Filter 9: ON PK Fc 11500 Hz Gain 1.2 dB Q 1.10\n"
           "Filter 10: ON HSC Fc 10000 Hz Gain -2.5 dB Q 0.70\n";
}

// The bytes as given, which need not be valid text.
inline void writeText (const juce::File& file, const char* text)
{
    ASSERT_TRUE (file.replaceWithData (text, std::strlen (text)));
}

// An impulse response per channel: a decaying, ringing response that differs between channels.
inline std::vector<std::vector<float>> ringingResponses (int channels, int taps)
{
    std::vector<std::vector<float>> responses ((size_t) channels, std::vector<float> ((size_t) taps));
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < taps; ++k)
            responses[(size_t) c][(size_t) k] = (float) ((k == 0 ? 0.8 : 0.0)
                                                         + 0.3 * std::exp (-8.0 * k / taps) * std::sin (0.05 * (c + 1) * k));
    return responses;
}

inline void writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate)
{
    const int length = channels.empty() ? 0 : (int) channels[0].size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    for (int c = 0; c < (int) channels.size(); ++c)
        buffer.copyFrom (c, 0, channels[(size_t) c].data(), length);
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, length));
}
} // namespace orvalune::test
