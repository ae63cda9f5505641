#include "plugin/Vst3GuardedComponent.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace orvalune
{
Vst3GuardedComponent::Vst3GuardedComponent (Vst::IComponent* c, Vst::IAudioProcessor* p)
    : component (c), processor (p)
{
    readArrangements();
}

Vst3GuardedComponent::~Vst3GuardedComponent()
{
    processor->release();
    component->release();
}

tresult PLUGIN_API Vst3GuardedComponent::queryInterface (const TUID interfaceId, void** object)
{
    if (FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid) || FUnknownPrivate::iidEqual (interfaceId, IPluginBase::iid)
        || FUnknownPrivate::iidEqual (interfaceId, Vst::IComponent::iid))
        *object = static_cast<Vst::IComponent*> (this);
    else if (FUnknownPrivate::iidEqual (interfaceId, Vst::IAudioProcessor::iid))
        *object = static_cast<Vst::IAudioProcessor*> (this);
    else
        return component->queryInterface (interfaceId, object);
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API Vst3GuardedComponent::addRef()
{
    return ++references;
}

uint32 PLUGIN_API Vst3GuardedComponent::release()
{
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API Vst3GuardedComponent::initialize (FUnknown* context)
{
    const auto result = component->initialize (context);
    readArrangements();
    return result;
}

tresult PLUGIN_API Vst3GuardedComponent::terminate() { return component->terminate(); }
tresult PLUGIN_API Vst3GuardedComponent::getControllerClassId (TUID classId) { return component->getControllerClassId (classId); }
tresult PLUGIN_API Vst3GuardedComponent::setIoMode (Vst::IoMode mode) { return component->setIoMode (mode); }

int32 PLUGIN_API Vst3GuardedComponent::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return component->getBusCount (type, dir);
}

tresult PLUGIN_API Vst3GuardedComponent::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return component->getBusInfo (type, dir, index, bus);
}

tresult PLUGIN_API Vst3GuardedComponent::getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    return component->getRoutingInfo (inInfo, outInfo);
}

tresult PLUGIN_API Vst3GuardedComponent::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    return component->activateBus (type, dir, index, state);
}

tresult PLUGIN_API Vst3GuardedComponent::setActive (TBool state)
{
    // The arrangements stay as they are while active, so this is the last word before processing.
    readArrangements();
    return component->setActive (state);
}

tresult PLUGIN_API Vst3GuardedComponent::setState (IBStream* state) { return component->setState (state); }
tresult PLUGIN_API Vst3GuardedComponent::getState (IBStream* state) { return component->getState (state); }

tresult PLUGIN_API Vst3GuardedComponent::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                             Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // A refused request may still change the buses (the wrapper takes the nearest it supports).
    const auto result = processor->setBusArrangements (inputs, numIns, outputs, numOuts);
    readArrangements();
    return result;
}

tresult PLUGIN_API Vst3GuardedComponent::getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement)
{
    return processor->getBusArrangement (dir, index, arrangement);
}

tresult PLUGIN_API Vst3GuardedComponent::canProcessSampleSize (int32 size) { return processor->canProcessSampleSize (size); }
uint32 PLUGIN_API Vst3GuardedComponent::getLatencySamples() { return processor->getLatencySamples(); }

tresult PLUGIN_API Vst3GuardedComponent::setupProcessing (Vst::ProcessSetup& setup)
{
    const auto result = processor->setupProcessing (setup);
    readArrangements();
    return result;
}

tresult PLUGIN_API Vst3GuardedComponent::setProcessing (TBool state) { return processor->setProcessing (state); }
uint32 PLUGIN_API Vst3GuardedComponent::getTailSamples() { return processor->getTailSamples(); }

void Vst3GuardedComponent::readArrangements()
{
    readArrangement (Vst::kInput, input);
    readArrangement (Vst::kOutput, output);
}

void Vst3GuardedComponent::readArrangement (Vst::BusDirection dir, Arrangement& into)
{
    const int32 buses = component->getBusCount (Vst::kAudio, dir);
    // With more buses than the guard keeps it lets every block through unchanged (-1).
    if (buses > maxBuses)
    {
        into.numBuses.store (-1, std::memory_order_release);
        return;
    }
    for (int32 bus = 0; bus < buses; ++bus)
    {
        Vst::SpeakerArrangement arrangement = 0;
        const bool known = processor->getBusArrangement (dir, bus, arrangement) == kResultTrue;
        into.numChannels[(size_t) bus].store (known ? Vst::SpeakerArr::getChannelCount (arrangement) : 0,
                                              std::memory_order_relaxed);
    }
    into.numBuses.store (std::max (buses, 0), std::memory_order_release);
}

tresult PLUGIN_API Vst3GuardedComponent::process (Vst::ProcessData& data)
{
    Buses inputs, outputs;
    Vst::ProcessData guarded = data;
    guarded.numInputs = trim (data.inputs, data.numInputs, input, inputs);
    guarded.numOutputs = trim (data.outputs, data.numOutputs, output, outputs);
    if (data.inputs != nullptr && guarded.numInputs > 0)
        guarded.inputs = inputs.data();
    if (data.outputs != nullptr && guarded.numOutputs > 0)
        guarded.outputs = outputs.data();

    const auto result = processor->process (guarded);

    if (guarded.outputs != data.outputs)
        for (int32 bus = 0; bus < guarded.numOutputs; ++bus)
        {
            data.outputs[bus].silenceFlags = outputs[(size_t) bus].silenceFlags;
            silence (data.outputs[bus], outputs[(size_t) bus].numChannels, data.symbolicSampleSize, data.numSamples);
        }
    if (data.outputs != nullptr)
        for (int32 bus = std::max (guarded.numOutputs, 0); bus < data.numOutputs; ++bus)
            silence (data.outputs[bus], 0, data.symbolicSampleSize, data.numSamples);
    return result;
}

int32 Vst3GuardedComponent::trim (const Vst::AudioBusBuffers* host, int32 numHostBuses, const Arrangement& arrangement,
                                  Buses& into) noexcept
{
    const int buses = arrangement.numBuses.load (std::memory_order_acquire);
    if (host == nullptr || buses < 0 || numHostBuses <= 0)
        return numHostBuses;
    const int32 kept = std::min (numHostBuses, (int32) buses);
    for (int32 bus = 0; bus < kept; ++bus)
    {
        into[(size_t) bus] = host[bus];
        const int arranged = arrangement.numChannels[(size_t) bus].load (std::memory_order_relaxed);
        // Fewer channels than arranged are left to the wrapper, which refuses them.
        into[(size_t) bus].numChannels = std::min (host[bus].numChannels, (int32) arranged);
    }
    return kept;
}

void Vst3GuardedComponent::silence (Vst::AudioBusBuffers& bus, int32 fromChannel, int32 sampleSize, int32 numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    for (int32 channel = std::max (fromChannel, 0); channel < bus.numChannels; ++channel)
    {
        if (sampleSize == Vst::kSample64 ? bus.channelBuffers64 == nullptr : bus.channelBuffers32 == nullptr)
            return;
        void* samples = sampleSize == Vst::kSample64 ? (void*) bus.channelBuffers64[channel] : (void*) bus.channelBuffers32[channel];
        if (samples == nullptr)
            continue;
        std::memset (samples, 0, (size_t) numSamples * (sampleSize == Vst::kSample64 ? sizeof (double) : sizeof (float)));
        if (channel < 64)
            bus.silenceFlags |= (uint64) 1 << channel;
    }
}
} // namespace orvalune
