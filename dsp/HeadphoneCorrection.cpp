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
    for (const auto& band : eq.bands)
        correction->sections.push_back ({ band.design (sampleRate) });
    return correction;
}

std::unique_ptr<HeadphoneCorrection> HeadphoneCorrection::impulse (const std::vector<float>& left, const std::vector<float>& right)
{
    auto correction = passThrough();
    const auto limited = [] (const std::vector<float>& taps)
    { return std::vector<float> (taps.begin(), taps.begin() + (std::ptrdiff_t) std::min<size_t> (taps.size(), maxTaps)); };
    correction->convolver = std::make_unique<EarPairConvolver> (limited (left), limited (right));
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

// Each section's recursion waits on its own previous output, so one section after another
// leaves the processor idle most of the time. Here the sections run as a wavefront, section s on
// sample t - s in step t, all in place: each step holds as many independent recursions as there
// are sections, and section s still reads exactly what section s - 1 wrote for that sample.
void HeadphoneCorrection::runSections (float* left, float* right, int numSamples) noexcept
{
    constexpr int chunkLength = 256;
    EarPair chunk[chunkLength];
    const int numSections = (int) sections.size();
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        for (int i = 0; i < n; ++i)
            chunk[i] = EarPair { preamp * (double) left[start + i], preamp * (double) right[start + i] };

        for (int step = 0; step < n + numSections - 1; ++step)
        {
            const int first = std::max (0, step - n + 1);
            const int last = std::min (numSections - 1, step);
            for (int s = first; s <= last; ++s)
            {
                Section& q = sections[(size_t) s];
                EarPair& sample = chunk[step - s];
                const EarPair x = sample;
                const EarPair y = q.k.b0 * x + q.k.b1 * q.x1 + q.k.b2 * q.x2 - q.k.a1 * q.y1 - q.k.a2 * q.y2;
                q.x2 = q.x1;
                q.x1 = x;
                q.y2 = q.y1;
                q.y1 = y;
                sample = y;
            }
        }

        for (int i = 0; i < n; ++i)
        {
            left[start + i] = (float) chunk[i][0];
            right[start + i] = (float) chunk[i][1];
        }
    }
}

void HeadphoneCorrection::processStep (float* left, float* right) noexcept
{
    if (convolver != nullptr)
        convolver->processStep (left, right);
    else if (! sections.empty() || preamp != 1.0)
        runSections (left, right, partition::length);
}
} // namespace orvalune
