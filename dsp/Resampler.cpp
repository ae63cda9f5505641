#include "dsp/Resampler.h"

#include <juce_core/juce_core.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace orvalune
{
namespace
{
// The smallest number of input samples, at least `minimum` output samples long, that spans a
// whole number of output samples: zeros that long move a response by whole output taps.
long long alignedPadding (double fromRate, double toRate, long long minimum)
{
    const auto from = (long long) std::llround (fromRate), to = (long long) std::llround (toRate);
    if (from <= 0 || to <= 0)
        return 0;
    const long long g = std::gcd (from, to);
    const long long inputPeriod = from / g, outputPeriod = to / g;
    const long long periods = std::max<long long> (1, (minimum + outputPeriod - 1) / outputPeriod);
    return periods * inputPeriod;
}
} // namespace

Resampler::Resampler (double from, double to)
    : fromRate (from), toRate (to)
{
    jassert (fromRate > 0.0 && toRate > 0.0);
    if (! (fromRate > 0.0 && toRate > 0.0))
        return;

    // The minimum-phase filter's first taps (a few output samples before its peak) would come out
    // ahead of the instant it is aligned to; zeros ahead of the response leave room for them, and
    // the outputs before the filter's first tap are dropped. Where that tap falls comes from the
    // filter itself: an impulse at the response's start, and the first output above the
    // design's numerical noise floor (its taps ahead of the onset are near 1e-8).
    constexpr long long room = 64; // output samples, several times the lead of any ratio in use
    padInput = alignedPadding (fromRate, toRate, room);
    const auto padOutput = (long long) std::llround ((double) padInput * toRate / fromRate);
    valid = true;

    const float impulse = 1.0f;
    std::vector<float> out ((size_t) (padOutput + room), 0.0f);
    const float* in = &impulse;
    float* o = out.data();
    run (&in, 1, 1, &o, (long long) out.size()); // zeros, then the impulse
    const auto first = std::find_if (out.begin(), out.end(), [] (float x) { return std::abs (x) > 1.0e-5f; });
    dropOutput = std::min<long long> (padOutput, (long long) (first - out.begin()));
}

Resampler::~Resampler() = default;

void Resampler::process (const float* input, int inputLength, float* output, int outputLength)
{
    process (&input, 1, inputLength, &output, outputLength);
}

void Resampler::process (const float* const* inputs, int count, int inputLength, float* const* outputs, int outputLength)
{
    if (count <= 0)
        return;
    // Without a resampler (rates that are not positive) the output is silent.
    if (! valid)
    {
        for (int c = 0; c < count; ++c)
            std::fill (outputs[c], outputs[c] + outputLength, 0.0f);
        return;
    }
    run (inputs, count, inputLength, outputs, outputLength);
}

void Resampler::run (const float* const* inputs, int count, long long inputLength, float* const* outputs, long long outputLength) const
{
    // Ahead of each response the zeros, behind each output the dropped lead: both as pointers
    // into buffers of their own, since soxr takes one pointer a channel.
    std::vector<float> zeros ((size_t) padInput, 0.0f);
    std::vector<float> dropped ((size_t) (count * dropOutput) + 1);
    std::vector<const float*> in ((size_t) count);
    std::vector<float*> out ((size_t) count);

    auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    io.scale = fromRate / toRate;
    const auto quality = soxr_quality_spec (SOXR_HQ | SOXR_MINIMUM_PHASE, 0);
    soxr_t soxr = soxr_create (fromRate, toRate, (unsigned) count, nullptr, &io, &quality, nullptr);

    long long inPos = 0, outPos = 0;
    const long long inTotal = padInput + inputLength, outTotal = dropOutput + outputLength;
    while (soxr != nullptr && outPos < outTotal)
    {
        long long inLength = 0;
        if (inPos < padInput)
        {
            inLength = padInput - inPos;
            std::fill (in.begin(), in.end(), zeros.data() + inPos);
        }
        else if (inPos < inTotal)
        {
            inLength = inTotal - inPos;
            for (int c = 0; c < count; ++c)
                in[(size_t) c] = inputs[c] + (inPos - padInput);
        }
        for (int c = 0; c < count; ++c)
            out[(size_t) c] = outPos < dropOutput ? dropped.data() + (size_t) c * (size_t) dropOutput + outPos
                                                  : outputs[c] + (outPos - dropOutput);
        const long long outLength = outPos < dropOutput ? dropOutput - outPos : outTotal - outPos;

        size_t inDone = 0, outDone = 0;
        // No input left: what the filter still holds comes out.
        const bool flushing = inLength == 0;
        if (soxr_process (soxr, flushing ? nullptr : (soxr_in_t) in.data(), (size_t) inLength, flushing ? nullptr : &inDone,
                          (soxr_out_t) out.data(), (size_t) outLength, &outDone)
            != nullptr)
            break;
        inPos += (long long) inDone;
        outPos += (long long) outDone;
        if (flushing && outDone == 0)
            break;
    }
    soxr_delete (soxr);

    // Zeros follow a response that ended early (or everything, if memory ran out).
    const long long produced = std::max<long long> (0, outPos - dropOutput);
    for (int c = 0; c < count; ++c)
        std::fill (outputs[c] + produced, outputs[c] + outputLength, 0.0f);
}
} // namespace orvalune
