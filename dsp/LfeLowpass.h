#pragma once

#include "dsp/BiquadSection.h"

namespace orvalune
{
// Fourth-order Linkwitz-Riley low-pass for LFE channels: two identical Butterworth sections
// designed by the bilinear transform with pre-warping. The corner sits at 1.24 x the nominal
// 120 Hz cut-off (148.8 Hz), where the cascade is 6 dB down; unity gain at DC.
class LfeLowpass
{
public:
    static constexpr float cutoff = 120.0f;

    LfeLowpass();

    // New coefficients for a sample rate; the filter state carries on. A rate with no design
    // (not above twice the corner, or not finite) is ignored.
    void configure (float newSampleRate) noexcept;
    void processInPlace (float* samples, int count) noexcept;
    void resetState() noexcept;

    float getSampleRate() const noexcept { return sampleRate; }

private:
    float sampleRate = 48000.0f;
    BiquadSection section1, section2;
};
} // namespace orvalune
