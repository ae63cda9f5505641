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
    correction->cascade = std::make_unique<BiquadCascade> (eq.sections (sampleRate), eq.preampGain());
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

void HeadphoneCorrection::processStep (float* left, float* right) noexcept
{
    if (convolver != nullptr)
        convolver->processStep (left, right);
    else if (cascade != nullptr)
        cascade->process (left, right, partition::length);
}
} // namespace orvalune
