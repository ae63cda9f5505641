#pragma once

// Minimal RIFF/WAVE reading and writing for the plug-in test hosts, without JUCE, so that the
// LV2 host stays independent of the framework the plug-in is built with.

#include <string>
#include <vector>

namespace orvalune::testhost
{
struct WavData
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels; // [channel][frame]

    int numChannels() const noexcept { return (int) channels.size(); }
    int numFrames() const noexcept { return channels.empty() ? 0 : (int) channels.front().size(); }
};

// Reads PCM (16, 24 or 32 bit) or 32-bit float samples, plain or WAVE_FORMAT_EXTENSIBLE.
// Returns false and sets `error` for anything else or a damaged file.
bool readWav (const std::string& path, WavData& data, std::string& error);

// Writes 32-bit float samples (WAVE_FORMAT_EXTENSIBLE, no channel mask, above two channels).
bool writeWav (const std::string& path, const WavData& data, std::string& error);
} // namespace orvalune::testhost
