#pragma once

#include <memory>

namespace orvalune
{
// Band-limited rate changes of responses held whole in memory (measured HRIRs, headphone impulse
// responses), by libsoxr at its high quality: linear phase and aligned in time with the input,
// flat to 0.01 dB up to 91 % of the lower Nyquist frequency (20.1 kHz at 44.1 kHz), nothing
// passed above it, neither images when the rate rises nor aliases when it falls. Each output is
// scaled by fromRate / toRate: denser sampling spreads the same energy over more taps, and the
// factor keeps the frequency response where it was. Made and run off the audio thread.
class Resampler
{
public:
    // Both rates positive.
    Resampler (double fromRate, double toRate);
    ~Resampler();

    // One response of inputLength samples into outputLength samples: what rings out past them is
    // dropped, and zeros follow a response that ends before them. Each call starts afresh.
    void process (const float* input, int inputLength, float* output, int outputLength);

private:
    struct Soxr;
    std::unique_ptr<Soxr> soxr;
};
} // namespace orvalune
