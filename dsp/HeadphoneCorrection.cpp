#include "dsp/HeadphoneCorrection.h"

#include "dsp/Resampler.h"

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
    if (fromRate <= 0.0 || toRate <= 0.0)
        return {};

    const double ratio = fromRate / toRate; // input samples per output sample
    std::vector<float> out ((size_t) std::ceil ((double) taps.size() / ratio), 0.0f);
    Resampler (fromRate, toRate).process (taps.data(), (int) taps.size(), out.data(), (int) out.size());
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
