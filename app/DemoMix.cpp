#include "app/DemoMix.h"

namespace orvalune
{
juce::AudioBuffer<float> DemoMix::make (double sampleRate)
{
    constexpr int lfeChannel = 3;
    const int burst = (int) (burstSeconds * sampleRate);
    const int gap = burst / 4;
    juce::AudioBuffer<float> mix (numChannels, numChannels * (burst + gap));
    mix.clear();

    juce::Random random (42);
    for (int c = 0; c < numChannels; ++c)
    {
        const double frequency = c == lfeChannel ? 55.0 : 330.0 * std::pow (2.0, c / 12.0);
        const float noiseLevel = c == lfeChannel ? 0.0f : 0.08f;
        float* samples = mix.getWritePointer (c, c * (burst + gap));
        for (int i = 0; i < burst; ++i)
        {
            // Raised-cosine envelope: no clicks at either end of the burst.
            const double envelope = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / burst);
            const double tone = 0.2 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
            samples[i] = (float) (envelope * tone) + (float) envelope * noiseLevel * (random.nextFloat() * 2.0f - 1.0f);
        }
    }
    return mix;
}
} // namespace orvalune
