#include "dsp/Resampler.h"

#include <juce_core/juce_core.h>
#include <soxr.h>

#include <algorithm>

namespace orvalune
{
struct Resampler::Soxr
{
    soxr_t handle = nullptr;
    ~Soxr() { soxr_delete (handle); }
};

Resampler::Resampler (double fromRate, double toRate)
    : soxr (std::make_unique<Soxr>())
{
    auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    io.scale = fromRate / toRate;
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    jassert (fromRate > 0.0 && toRate > 0.0);
    soxr->handle = soxr_create (fromRate, toRate, 1, nullptr, &io, &quality, nullptr);
}

Resampler::~Resampler() = default;

void Resampler::process (const float* input, int inputLength, float* output, int outputLength)
{
    size_t done = 0, flushed = 0;
    // Without a resampler (rates that are not positive, or memory that ran out) the output is silent.
    if (soxr->handle != nullptr)
    {
        soxr_clear (soxr->handle);
        soxr_process (soxr->handle, input, (size_t) inputLength, nullptr, output, (size_t) outputLength, &done);
        // No more input: what the filter still holds comes out, up to the output's length.
        soxr_process (soxr->handle, nullptr, 0, nullptr, output + done, (size_t) outputLength - done, &flushed);
    }
    std::fill (output + done + flushed, output + outputLength, 0.0f);
}
} // namespace orvalune
