#pragma once

#include "dsp/BiquadCascade.h"
#include "dsp/EarPairConvolver.h"
#include "dsp/ParametricEq.h"

#include <memory>
#include <vector>

namespace orvalune
{
// A headphone correction made for one sampling rate, applied to both ears after the binaural
// sum without delaying them, one engine step at a time: a parametric EQ as a cascade of biquads
// in double precision, or a measured impulse response per ear (see EarPairConvolver). Made off
// the audio thread; processStep never allocates, locks or waits.
class HeadphoneCorrection
{
public:
    static constexpr int maxTaps = 65536;

    // Leaves the ears as they are: the correction switched off.
    static std::unique_ptr<HeadphoneCorrection> passThrough();
    // The EQ must suit the rate (ParametricEq::refusalAt is empty).
    static std::unique_ptr<HeadphoneCorrection> parametric (const ParametricEq& eq, double sampleRate);
    // Responses at the session's rate, at most maxTaps each.
    static std::unique_ptr<HeadphoneCorrection> impulse (const std::vector<float>& left, const std::vector<float>& right);

    // A response measured at `fromRate` at `toRate` (see Resampler), as long as the input in
    // time; none when a rate is not positive.
    static std::vector<float> resample (const std::vector<float>& taps, double fromRate, double toRate);

    // partition::length samples of each ear, in place.
    void processStep (float* left, float* right) noexcept;

private:
    HeadphoneCorrection() = default;

    std::unique_ptr<BiquadCascade> cascade;
    std::unique_ptr<EarPairConvolver> convolver;
};
} // namespace orvalune
