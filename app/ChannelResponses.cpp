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

Outcome ChannelResponses::measure (OfflineRenderer& renderer, double sampleRate, ChannelResponses& result)
{
    const int numChannels = renderer.getNumInputChannels();
    const int allowance = (int) std::ceil (decayAllowanceSeconds * sampleRate);
    const int window = renderer.getTailLength() + allowance;

    juce::AudioBuffer<float> impulses (numChannels, numChannels * window);
    impulses.clear();
    for (int c = 0; c < numChannels; ++c)
        impulses.setSample (c, c * window, 1.0f);
    const juce::AudioBuffer<float> output = renderer.render (impulses);

    const float floor = peakOf (output, 0, output.getNumSamples()) * std::pow (10.0f, decayFloorDecibels / 20.0f);

    // The last part of each window must be below the floor already: then what a response leaves
    // in the next window is below it too.
    const int checkedEnd = allowance / 4;
    result.responses.clear();
    for (int c = 0; c < numChannels; ++c)
    {
        const int start = c * window;
        if (peakOf (output, start + window - checkedEnd, checkedEnd) > floor)
            return Outcome::fail (ExitCode::unusableInput, "the response of channel " + juce::String (c + 1) + " does not decay below "
                                                               + juce::String (decayFloorDecibels, 0) + " dB within "
                                                               + juce::String (window / sampleRate, 2) + " s");

        int length = window;
        while (length > 1 && std::abs (output.getSample (0, start + length - 1)) <= floor
               && std::abs (output.getSample (1, start + length - 1)) <= floor)
            --length;

        juce::AudioBuffer<float> response (numBinauralOutputs, length);
        for (int ear = 0; ear < numBinauralOutputs; ++ear)
            response.copyFrom (ear, 0, output, ear, start, length);
        result.responses.push_back (std::move (response));
    }
    return Outcome::ok();
}

int ChannelResponses::getLongestLength() const noexcept
{
    int longest = 0;
    for (const auto& response : responses)
        longest = std::max (longest, response.getNumSamples());
    return longest;
}
} // namespace orvalune
