#include "dsp/HeadphoneEqStage.h"

#include <algorithm>

namespace orvalune
{
HeadphoneEqStage::HeadphoneEqStage (int maxBlockSize)
    : active (HeadphoneCorrection::passThrough()),
      fadeLeft ((size_t) maxBlockSize),
      fadeRight ((size_t) maxBlockSize)
{
}

HeadphoneEqStage::~HeadphoneEqStage()
{
    delete incoming.exchange (nullptr);
    delete retired.exchange (nullptr);
}

void HeadphoneEqStage::publish (std::unique_ptr<HeadphoneCorrection> correction)
{
    releaseRetired();
    delete incoming.exchange (correction.release(), std::memory_order_acq_rel);
}

void HeadphoneEqStage::releaseRetired()
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

void HeadphoneEqStage::takeOver() noexcept
{
    if (fadingOut != nullptr)
    {
        if (retired.load (std::memory_order_acquire) != nullptr)
            return;
        retired.store (fadingOut.release(), std::memory_order_release);
    }
    if (incoming.load (std::memory_order_acquire) == nullptr)
        return;

    fadingOut = std::move (active);
    active.reset (incoming.exchange (nullptr, std::memory_order_acq_rel));
    fadePosition = 0;
}

void HeadphoneEqStage::process (float* left, float* right, int numSamples) noexcept
{
    if (fadePosition >= fadeLength)
        takeOver();

    if (fadePosition >= fadeLength)
    {
        active->process (left, right, numSamples);
        return;
    }

    // Both corrections run on the whole block, so that the one fading in has settled by the
    // end of the fade and the one fading out keeps a continuous state until then.
    std::copy (left, left + numSamples, fadeLeft.begin());
    std::copy (right, right + numSamples, fadeRight.begin());
    fadingOut->process (fadeLeft.data(), fadeRight.data(), numSamples);
    active->process (left, right, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float towardsNew = std::min (1.0f, (float) (fadePosition + i) / (float) fadeLength);
        left[i] = fadeLeft[(size_t) i] + towardsNew * (left[i] - fadeLeft[(size_t) i]);
        right[i] = fadeRight[(size_t) i] + towardsNew * (right[i] - fadeRight[(size_t) i]);
    }
    fadePosition = std::min (fadeLength, fadePosition + numSamples);
}
} // namespace orvalune
