#include "dsp/LfeStage.h"

#include <algorithm>

namespace orvalune
{
namespace
{
float fadeWeight (int i, int n) noexcept
{
    return (float) i / (float) n;
}
} // namespace

void LfeStage::configure (float sampleRate) noexcept
{
    for (auto& slot : slots)
        slot.lowpass.configure (sampleRate);
}

void LfeStage::setChannels (int firstLfe, int secondLfe) noexcept
{
    slots[0].channel = firstLfe;
    slots[1].channel = secondLfe;
}

void LfeStage::adoptChannels() noexcept
{
    for (auto& slot : slots)
        slot.previousChannel = slot.channel;
}

void LfeStage::setMode (LfeLowpassMode mode) noexcept
{
    lowpassRequested = mode != LfeLowpassMode::off;
}

void LfeStage::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const bool switching = lowpassRequested != lowpassRunning;
    // While the stage is off there is nothing to cross-fade when the LFE moves: the channel it
    // would start from is the one in force when it is switched on.
    if (! lowpassRequested && ! switching)
    {
        adoptChannels();
        return;
    }

    const int n = std::min (numSamples, maxBlockSize);
    // A channel the buffer does not have counts as no channel.
    auto usable = [numChannels] (int channel) { return channel >= 0 && channel < numChannels ? channel : noChannel; };

    if (switching)
        for (auto& slot : slots)
            if (const int c = usable (slot.channel); c != noChannel)
                std::copy (channels[c], channels[c] + n, slot.dry.begin());

    for (auto& slot : slots)
    {
        const int previous = usable (slot.previousChannel);
        const int current = usable (slot.channel);
        if (previous == current)
        {
            if (current != noChannel)
                slot.lowpass.processInPlace (channels[current], n);
        }
        else
            crossFadeMove (slot, channels, previous, current, n);

        slot.previousChannel = slot.channel;
    }

    lowpassRunning = lowpassRequested;
    if (! switching)
        return;

    for (auto& slot : slots)
    {
        const int c = usable (slot.channel);
        if (c == noChannel)
            continue;

        float* x = channels[c];
        for (int i = 0; i < n; ++i)
        {
            const float w = fadeWeight (i, n);
            x[i] = lowpassRunning ? (1.0f - w) * slot.dry[(size_t) i] + w * x[i]
                                  : (1.0f - w) * x[i] + w * slot.dry[(size_t) i];
        }
        if (! lowpassRunning)
            slot.lowpass.resetState();
    }
}

// The old LFE channel passes from filtered to plain while the new one passes from plain to
// filtered; the filter runs over the mix of both, so its state follows the moving signal.
void LfeStage::crossFadeMove (Slot& slot, float* const* channels, int previous, int current, int n) noexcept
{
    float* s = slot.scratch.data();
    for (int i = 0; i < n; ++i)
    {
        const float w = fadeWeight (i, n);
        s[i] = (previous != noChannel ? (1.0f - w) * channels[previous][i] : 0.0f)
             + (current != noChannel ? w * channels[current][i] : 0.0f);
    }

    slot.lowpass.processInPlace (s, n);

    for (int i = 0; i < n; ++i)
    {
        const float w = fadeWeight (i, n);
        if (previous != noChannel)
            channels[previous][i] = (1.0f - w) * s[i] + w * channels[previous][i];
        if (current != noChannel)
            channels[current][i] = (1.0f - w) * channels[current][i] + w * s[i];
    }
}
} // namespace orvalune
