#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <array>
#include <atomic>

namespace orvalune
{
// The audio component hosts get from the VST3 module: JUCE 7.0.5's wrapper, with a guard in
// front of its process call. The wrapper drops a whole block, leaving silence, when a bus
// carries more channels than its arrangement, and some hosts do exactly that: Ardour 7 with
// strict I/O arranges a stereo track as stereo and then passes buffers for more channels. The
// guard hands the wrapper only the arranged channels and buses and silences the host's other
// outputs; every other call goes to the wrapper unchanged.
class Vst3GuardedComponent : public Steinberg::Vst::IComponent, public Steinberg::Vst::IAudioProcessor
{
public:
    // Takes over one reference to each; both are the same wrapper object.
    Vst3GuardedComponent (Steinberg::Vst::IComponent* component, Steinberg::Vst::IAudioProcessor* processor);
    virtual ~Vst3GuardedComponent();

    //==== FUnknown ====
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    //==== IPluginBase, IComponent ====
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    //==== IAudioProcessor ====
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arrangement) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    // Audio thread: no allocation, no lock.
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

private:
    static constexpr int maxBuses = 8;
    using Buses = std::array<Steinberg::Vst::AudioBusBuffers, maxBuses>;

    // The arranged channel count of each audio bus of one direction, read whenever the host
    // may have changed it and kept for the audio thread.
    struct Arrangement
    {
        std::atomic<int> numBuses { 0 };
        std::array<std::atomic<int>, maxBuses> numChannels {};
    };

    void readArrangements();
    void readArrangement (Steinberg::Vst::BusDirection dir, Arrangement& into);
    static Steinberg::int32 trim (const Steinberg::Vst::AudioBusBuffers* host, Steinberg::int32 numHostBuses,
                                  const Arrangement& arrangement, Buses& into) noexcept;
    static void silence (Steinberg::Vst::AudioBusBuffers& bus, Steinberg::int32 fromChannel, Steinberg::int32 sampleSize,
                         Steinberg::int32 numSamples) noexcept;

    std::atomic<Steinberg::uint32> references { 1 };
    Steinberg::Vst::IComponent* const component;
    Steinberg::Vst::IAudioProcessor* const processor;
    Arrangement input, output;
};
} // namespace orvalune
