#include "app/ChannelResponses.h"

#include <cmath>

namespace orvalune
{
namespace
{
float peakOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, start, length));
    return peak;
}
} // namespace

bool ChannelResponses::measure (OfflineRenderer& renderer, double sampleRate, double decayAllowanceSeconds, ChannelResponses& result)
{
    const int numChannels = renderer.getNumInputChannels();
    const int allowance = (int) std::ceil (decayAllowanceSeconds * sampleRate);
    const int window = renderer.getTailLength() + allowance;

    // Streamed, so that memory grows with the channels' windows only.
    std::vector<juce::AudioBuffer<float>> windows ((size_t) numChannels, juce::AudioBuffer<float> (numBinauralOutputs, window));
    juce::int64 written = 0;
    const juce::int64 length = (juce::int64) numChannels * window;
    renderer.render (
        length,
        [window] (float* const* channels, int count, juce::int64 position, int numSamples)
        {
            for (int c = 0; c < count; ++c)
            {
                std::fill_n (channels[c], numSamples, 0.0f);
                const juce::int64 impulse = (juce::int64) c * window - position;
                if (impulse >= 0 && impulse < numSamples)
                    channels[c][impulse] = 1.0f;
            }
            return true;
        },
        [&] (const float* const* ears, int numSamples)
        {
            for (int i = 0; i < numSamples && written < length; ++i, ++written)
                for (int ear = 0; ear < numBinauralOutputs; ++ear)
                    windows[(size_t) (written / window)].setSample (ear, (int) (written % window), ears[ear][i]);
            return true;
        });

    float peak = 0.0f;
    for (const auto& response : windows)
        peak = std::max (peak, peakOf (response, 0, window));
    const float floor = peak * std::pow (10.0f, decayFloorDecibels / 20.0f);

    // The last part of each window must be below the floor already: then what a response leaves
    // in the next window is below it too.
    const int checkedEnd = allowance / 4;
    for (const auto& response : windows)
        if (peakOf (response, window - checkedEnd, checkedEnd) > floor)
            return false;

    result.responses.clear();
    for (auto& response : windows)
    {
        int end = window;
        while (end > 1 && std::abs (response.getSample (0, end - 1)) <= floor && std::abs (response.getSample (1, end - 1)) <= floor)
            --end;
        response.setSize (numBinauralOutputs, end, true);
        result.responses.push_back (std::move (response));
    }
    return true;
}

int ChannelResponses::getLongestLength() const noexcept
{
    int longest = 0;
    for (const auto& response : responses)
        longest = std::max (longest, response.getNumSamples());
    return longest;
}
} // namespace orvalune
