#pragma once

#include <memory>

namespace orvalune
{
// Band-limited rate changes of responses held whole in memory (measured HRIRs, headphone impulse
// responses), by libsoxr at its high quality, flat to 0.01 dB up to 91 % of the lower Nyquist
// frequency (20.1 kHz at 44.1 kHz), nothing passed above it, neither images when the rate rises
// nor aliases when it falls. The filter is minimum phase and starts at the output's tap 0: these
// responses start at their tap 0 (headphone corrections peak there), and a linear-phase filter's
// ringing ahead of its centre would fall before it and be cut, changing the level of whatever
// sits near tap 0. The magnitude is the linear-phase design's; every response of a set goes
// through the same filter, so the differences between ears are kept. Each output is scaled by
// fromRate / toRate: denser sampling spreads the same energy over more taps, and the factor keeps
// the frequency response where it was. Made and run off the audio thread.
class Resampler
{
public:
    // Both rates positive.
    Resampler (double fromRate, double toRate);
    ~Resampler();

    // One response of inputLength samples into outputLength samples: what rings out past them is
    // dropped, and zeros follow a response that ends before them. Each call starts afresh.
    void process (const float* input, int inputLength, float* output, int outputLength);

    // `count` responses of the same length at once, through one filter designed once for them all
    // (the design costs more than resampling a short response).
    void process (const float* const* inputs, int count, int inputLength, float* const* outputs, int outputLength);

private:
    double fromRate, toRate;
    long long padInput = 0; // zeros fed ahead of a response, a whole number of output samples long
    long long dropOutput = 0; // outputs dropped ahead of the filter's first tap
    bool valid = false;

    void run (const float* const* inputs, int count, long long inputLength, float* const* outputs, long long outputLength) const;
};
} // namespace orvalune
