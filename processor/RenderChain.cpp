#include "processor/RenderChain.h"

#include "dsp/Glide.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvalune
{
namespace
{
bool isFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    // NaN and both infinities, and only they, have every exponent bit set. An integer OR over
    // the whole block vectorises, where a floating-point sum would run one add at a time.
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    std::uint32_t nonFinite = 0;
    for (int c = 0; c < std::min (numChannels, buffer.getNumChannels()); ++c)
    {
        const float* x = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, x + i, sizeof bits);
            nonFinite |= (std::uint32_t) ((bits & exponentBits) == exponentBits);
        }
    }
    return nonFinite == 0;
}

// The same answer as comparing the block's peak with the threshold, but a channel carrying
// sound is settled at its first loud sample instead of after a scan of the whole block.
bool reachesActivityThreshold (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (std::abs (samples[i]) >= RenderChain::activityThreshold)
            return true;
    return false;
}

int holdBlocks (int numSamples) noexcept
{
    return (int) ((float) RenderChain::activityHoldSamples / (float) numSamples);
}

void decay (std::atomic<int>& counter) noexcept
{
    const int previous = counter.load (std::memory_order_relaxed);
    counter.store (previous > 1 ? previous - 1 : 0, std::memory_order_relaxed);
}
} // namespace

RenderChain::RenderChain (float initialGain) : gainCurrent (initialGain)
{
    buses.clear();
    speakers.clear();
    for (auto& panner : panners)
        panner.setEngine (&engine);
}

void RenderChain::apply (const SettingsExchange::Delivery& delivery) noexcept
{
    if (delivery.busesChanged)
    {
        inputBus = delivery.inputBus;
        earChannels = delivery.earChannels;
    }

    if (delivery.layoutChanged)
    {
        speakerAzimuth = delivery.speakerAzimuth;
        speakerElevation = delivery.speakerElevation;
        lfeStage.setChannels (delivery.lfeChannel1, delivery.lfeChannel2);
    }

    if (delivery.layoutChanged || delivery.busesChanged)
    {
        routing.route (inputBus, delivery.inputConfigID);
        for (int s = routing.getNumConfigurationSpeakers(); s < routing.getNumSpeakers(); ++s)
        {
            speakerAzimuth[(size_t) s] = routing.getAddedAzimuth (s);
            speakerElevation[(size_t) s] = routing.getAddedElevation (s);
        }
        aimPanners = true;
    }
    numLayoutChannels = delivery.numLayoutChannels + routing.getNumSpeakers() - routing.getNumConfigurationSpeakers();

    if (delivery.automaticChoiceMade)
    {
        numActiveChannels = numLayoutChannels;
        lfeStage.adoptChannels();
    }

    if (delivery.lfeChanged)
        lfeStage.setMode (delivery.lfeLowpass);

    if (delivery.sampleRate != sampleRate)
    {
        sampleRate = delivery.sampleRate;
        lfeStage.configure ((float) sampleRate);
    }

    if (delivery.soloChanged)
        for (int c = 0; c < maxInputChannels; ++c)
            panners[(size_t) c].setGain (delivery.soloGains[(size_t) c]);
}

void RenderChain::process (juce::AudioBuffer<float>& buffer, bool bypassedNow, int numInputChannels,
                           int numOutputChannels, float gainTarget) noexcept
{
    // Blocks longer than the engine's limit are rendered in pieces rather than left dry. No
    // layout reads or writes past channel 24, and a buffer referring to that few channels
    // keeps its channel pointers inline, without allocating.
    const int numChannels = std::min (buffer.getNumChannels(), maxInputChannels);
    const bool reordered = ! routing.isIdentity() || earChannels[0] != 0 || earChannels[1] != 1;
    for (int start = 0; start < buffer.getNumSamples(); start += maxBlockSize)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start,
                                        std::min (maxBlockSize, buffer.getNumSamples() - start));
        if (reordered)
        {
            gatherSpeakers (chunk);
            juce::AudioBuffer<float> inSpeakerOrder (speakers.getArrayOfWritePointers(), maxInputChannels, 0,
                                                     chunk.getNumSamples());
            renderSteps (inSpeakerOrder, bypassedNow, routing.getNumSpeakers(), gainTarget);
            scatterEars (chunk, numOutputChannels);
        }
        else
        {
            renderSteps (chunk, bypassedNow, numInputChannels, gainTarget);
        }
    }

    if (! reordered)
        for (int c = numBinauralOutputs; c < std::min (numOutputChannels, buffer.getNumChannels()); ++c)
            buffer.clear (c, 0, buffer.getNumSamples());
}

void RenderChain::renderSteps (juce::AudioBuffer<float>& chunk, bool bypassedNow, int numInputChannels,
                               float gainTarget) noexcept
{
    if (bypassedNow != bypassed)
        crossFadeBypass (chunk, bypassedNow, numInputChannels, gainTarget);
    else if (bypassedNow)
        passThrough (chunk, numInputChannels);
    else
        renderChunk (chunk, gainTarget);
    bypassed = bypassedNow;
}

void RenderChain::gatherSpeakers (const juce::AudioBuffer<float>& chunk) noexcept
{
    const int n = chunk.getNumSamples();
    for (int s = 0; s < maxInputChannels; ++s)
    {
        const int from = s < routing.getNumSpeakers() ? routing.getSource (s) : -1;
        if (from >= 0 && from < chunk.getNumChannels())
            speakers.copyFrom (s, 0, chunk, from, 0, n);
        else
            speakers.clear (s, 0, n);
    }
}

// Every output silent but the host's first two, which get the ears.
void RenderChain::scatterEars (juce::AudioBuffer<float>& chunk, int numOutputChannels) noexcept
{
    const int n = chunk.getNumSamples();
    const int outputs = std::min (numOutputChannels, chunk.getNumChannels());
    for (int c = 0; c < outputs; ++c)
        chunk.clear (c, 0, n);
    for (int ear = 0; ear < numBinauralOutputs; ++ear)
        if (earChannels[(size_t) ear] < outputs)
            chunk.copyFrom (earChannels[(size_t) ear], 0, speakers, ear, 0, n);
}

// The input, undelayed, on the two ears: a mono input reaches both. Meanwhile the engine runs
// on silence, so that on return no audio from before the bypass comes out of its delay lines,
// and the speaker icons go idle: nothing is rendered at any speaker.
void RenderChain::passThrough (juce::AudioBuffer<float>& buffer, int numInputChannels) noexcept
{
    const int n = buffer.getNumSamples();
    if (numInputChannels == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
    // The host's next plug-in would take a NaN or infinity from here as the render path never
    // gives one: silence instead.
    if (! isFinite (buffer, numBinauralOutputs))
        buffer.clear();

    engine.process (buses.getArrayOfWritePointers(), scratch.getArrayOfWritePointers(), n);
    decayActivity (n);
}

// Bypass switched on or off: one block fades between the rendered and the passed-through
// signal instead of jumping from one to the other.
void RenderChain::crossFadeBypass (juce::AudioBuffer<float>& buffer, bool toBypassed, int numInputChannels,
                                   float gainTarget) noexcept
{
    const int n = buffer.getNumSamples();
    const int ears = std::min (buffer.getNumChannels(), numBinauralOutputs);
    for (int ear = 0; ear < ears; ++ear)
        scratch.copyFrom (ear, 0, buffer, numInputChannels == 1 ? 0 : ear, 0, n);
    if (const juce::AudioBuffer<float> dry (scratch.getArrayOfWritePointers(), ears, n); ! isFinite (dry, ears))
        scratch.clear();

    renderChunk (buffer, gainTarget);

    for (int ear = 0; ear < ears; ++ear)
    {
        float* out = buffer.getWritePointer (ear);
        const float* dry = scratch.getReadPointer (ear);
        for (int i = 0; i < n; ++i)
        {
            const float towardsDry = toBypassed ? (float) i / (float) n : 1.0f - (float) i / (float) n;
            out[i] += towardsDry * (dry[i] - out[i]);
        }
    }
}

void RenderChain::renderChunk (juce::AudioBuffer<float>& buffer, float gainTarget) noexcept
{
    const int layoutChannels = std::min (numLayoutChannels, buffer.getNumChannels());

    // One NaN or infinity would stay in the filter states, glides and delay lines for good, so
    // a chunk holding one is rendered from silence and comes out silent.
    const bool finite = isFinite (buffer, std::max (layoutChannels, numActiveChannels));
    if (! finite)
        buffer.clear();

    fadeChannels (buffer, layoutChannels);
    lfeStage.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    meterActivity (buffer);

    if (aimPanners)
        aimSpeakers();

    panAndConvolve (buffer);
    applyOutputGain (buffer, gainTarget);
    numActiveChannels = layoutChannels;

    if (! finite)
        buffer.clear();
}

void RenderChain::setHeadOrientation (const HeadOrientation& orientation) noexcept
{
    if (orientation != head)
    {
        head = orientation;
        aimPanners = true;
    }
}

void RenderChain::aimSpeakers() noexcept
{
    for (int c = 0; c < numActiveChannels; ++c)
    {
        const auto heard = head.heardDirection ({ grid::azimuthFromClockwise (speakerAzimuth[(size_t) c]),
                                                  speakerElevation[(size_t) c] });
        panners[(size_t) c].setDirection (heard.azimuth, heard.elevation);
    }
    aimPanners = false;
}

void RenderChain::fadeChannels (juce::AudioBuffer<float>& buffer, int layoutChannels) noexcept
{
    const int n = buffer.getNumSamples();
    const int active = std::min (numActiveChannels, buffer.getNumChannels());

    for (int c = active; c < layoutChannels; ++c)
        buffer.applyGainRamp (c, 0, n, 0.0f, 1.0f);
    // Departing channels are still rendered in this block while they fade out.
    for (int c = layoutChannels; c < active; ++c)
        buffer.applyGainRamp (c, 0, n, 1.0f, 0.0f);

    numActiveChannels = std::max (active, layoutChannels);
}

void RenderChain::meterActivity (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (n == 0)
        return;

    const int hold = holdBlocks (n);
    for (int c = 0; c < maxInputChannels; ++c)
    {
        auto& counter = channelActivity[(size_t) c];
        // Channels outside the layout are not rendered at any speaker.
        if (c >= numActiveChannels || panners[(size_t) c].getGain() == 0.0f)
            counter.store (0, std::memory_order_relaxed);
        else if (reachesActivityThreshold (buffer.getReadPointer (c), n))
            counter.store (hold, std::memory_order_relaxed);
        else
            decay (counter);
    }
}

void RenderChain::decayActivity (int numSamples) noexcept
{
    if (numSamples > 0)
        for (auto& counter : channelActivity)
            decay (counter);
}

int RenderChain::getChannelActivity (int channel) const noexcept
{
    if (channel < 0 || channel >= maxInputChannels)
        return 0;
    return channelActivity[(size_t) channel].load (std::memory_order_relaxed);
}

void RenderChain::panAndConvolve (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    float* const* busPointers = buses.getArrayOfWritePointers();

    VirtualSpeakerPanner::FedDirections fed {};
    for (int c = 0; c < numActiveChannels; ++c)
        panners[(size_t) c].render (buffer.getReadPointer (c), busPointers, fed, n);

    float* ears[] = { buffer.getWritePointer (0),
                      buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : scratch.getWritePointer (1) };
    engine.process (busPointers, ears, n);
}

void RenderChain::applyOutputGain (juce::AudioBuffer<float>& buffer, float target) noexcept
{
    const int n = buffer.getNumSamples();

    if (std::abs (gainCurrent - target) > 1.0e-6f)
    {
        for (int i = 0; i < n; ++i)
        {
            gainCurrent = glideStep (gainCurrent, target);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= gainCurrent;
        }
    }
    else
    {
        gainCurrent = target;
        buffer.applyGain (0, n, target);
    }
}
} // namespace orvalune
