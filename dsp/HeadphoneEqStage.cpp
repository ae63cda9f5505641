#include "dsp/HeadphoneEqStage.h"

#include <algorithm>

namespace orvalune
{
HeadphoneEqStage::HeadphoneEqStage()
    : active (HeadphoneCorrection::passThrough()),
      fadeLeft ((size_t) fadeLength),
      fadeRight ((size_t) fadeLength)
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

bool HeadphoneEqStage::takeOver() noexcept
{
    if (fadingOut != nullptr)
    {
        if (retired.load (std::memory_order_acquire) != nullptr)
            return false;
        retired.store (fadingOut.release(), std::memory_order_release);
    }
    if (incoming.load (std::memory_order_acquire) == nullptr)
        return false;

    fadingOut = std::move (active);
    active.reset (incoming.exchange (nullptr, std::memory_order_acq_rel));
    return true;
}

void HeadphoneEqStage::processStep (float* left, float* right) noexcept
{
    if (! takeOver())
    {
        active->processStep (left, right);
        return;
    }

    // Both corrections run on the whole step, so that the one fading out keeps a continuous
    // state until the end of the fade.
    std::copy (left, left + fadeLength, fadeLeft.begin());
    std::copy (right, right + fadeLength, fadeRight.begin());
    fadingOut->processStep (fadeLeft.data(), fadeRight.data());
    active->processStep (left, right);

    for (int i = 0; i < fadeLength; ++i)
    {
        const float towardsNew = (float) i / (float) fadeLength;
        left[i] = fadeLeft[(size_t) i] + towardsNew * (left[i] - fadeLeft[(size_t) i]);
        right[i] = fadeRight[(size_t) i] + towardsNew * (right[i] - fadeRight[(size_t) i]);
    }
}
} // namespace orvalune
