#include "dsp/HeadphoneCorrection.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace orvalune
{
std::unique_ptr<HeadphoneCorrection> HeadphoneCorrection::passThrough()
{
    return std::unique_ptr<HeadphoneCorrection> (new HeadphoneCorrection());
}

std::unique_ptr<HeadphoneCorrection> HeadphoneCorrection::parametric (const ParametricEq& eq, double sampleRate)
{
    auto correction = passThrough();
    correction->preamp = std::pow (10.0, eq.preampDb / 20.0);
    for (auto& ear : correction->sections)
        for (const auto& band : eq.bands)
            ear.push_back ({ band.design (sampleRate) });
    return correction;
}

std::unique_ptr<HeadphoneCorrection> HeadphoneCorrection::impulse (const std::vector<float>& left, const std::vector<float>& right)
{
    auto correction = passThrough();
    correction->convolvers[0] = std::make_unique<ZeroLatencyConvolver> (left.data(), (int) std::min<size_t> (left.size(), maxTaps));
    correction->convolvers[1] = std::make_unique<ZeroLatencyConvolver> (right.data(), (int) std::min<size_t> (right.size(), maxTaps));
    return correction;
}

std::vector<float> HeadphoneCorrection::resample (const std::vector<float>& taps, double fromRate, double toRate)
{
    if (fromRate == toRate || taps.empty())
        return taps;

    const double ratio = fromRate / toRate; // input samples per output sample
    const int length = (int) std::ceil ((double) taps.size() / ratio);
    std::vector<float> out ((size_t) length, 0.0f);
    // The interpolator looks a few samples ahead; the padding lets the response's end ring out.
    std::vector<float> padded (taps);
    padded.resize (taps.size() + 8, 0.0f);
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, padded.data(), out.data(), length, (int) padded.size(), 0);
    const auto level = (float) (toRate == 0.0 ? 0.0 : fromRate / toRate);
    for (auto& x : out)
        x *= level;
    return out;
}

void HeadphoneCorrection::runSections (std::vector<Section>& chain, float* samples, int numSamples) noexcept
{
    constexpr int chunkLength = 256;
    double chunk[chunkLength];
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        for (int i = 0; i < n; ++i)
            chunk[i] = preamp * (double) samples[start + i];
        for (auto& s : chain)
        {
            for (int i = 0; i < n; ++i)
            {
                const double x = chunk[i];
                const double y = s.k.b0 * x + s.k.b1 * s.x1 + s.k.b2 * s.x2 - s.k.a1 * s.y1 - s.k.a2 * s.y2;
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                s.y1 = y;
                chunk[i] = y;
            }
        }
        for (int i = 0; i < n; ++i)
            samples[start + i] = (float) chunk[i];
    }
}

void HeadphoneCorrection::process (float* left, float* right, int numSamples) noexcept
{
    float* ears[] = { left, right };
    for (size_t ear = 0; ear < 2; ++ear)
    {
        if (convolvers[ear] != nullptr)
            convolvers[ear]->process (ears[ear], ears[ear], numSamples);
        else if (! sections[ear].empty() || preamp != 1.0)
            runSections (sections[ear], ears[ear], numSamples);
    }
}
} // namespace orvalune
