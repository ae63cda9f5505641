#pragma once

#include "processor/GainParameter.h"
#include "processor/HeadAngleParameter.h"
#include "processor/HeadParameterSync.h"
#include "processor/HeadTracking.h"
#include "processor/HeadphoneEq.h"
#include "processor/HostPolicy.h"
#include "processor/ProcessorLimits.h"
#include "processor/RenderChain.h"
#include "processor/SettingsExchange.h"
#include "processor/SofaLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The host-facing processor: pans every input channel onto the virtual speaker grid,
// convolves the grid into two ears on output channels 0 and 1 with 512 samples of latency,
// glides the output gain and silences further outputs.
//
// Threads. The settings live in a SettingsExchange, which the audio thread reads with a
// try-lock at the start of each block (see there). Everything in the RenderChain belongs to the
// audio thread. New filters are built by the SofaLoader, on the caller's thread or its own, and
// reach the engine through its lock-free filter-set exchange. The gain is one atomic float.
// Nothing the message thread calls waits for the audio thread.
class OrvaluneAudioProcessor : public juce::AudioProcessor
{
public:
    using Host = orvalune::Host;
    // Makes the plug-in's window; only the plug-in itself links the editor code.
    using EditorFactory = juce::AudioProcessorEditor* (*) (OrvaluneAudioProcessor&);

    OrvaluneAudioProcessor();
    explicit OrvaluneAudioProcessor (Host host, EditorFactory editorFactory = nullptr);
    ~OrvaluneAudioProcessor() override;

    //==== juce::AudioProcessor ====
    const juce::String getName() const override { return "Orvalune"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override { prepared.store (false, std::memory_order_relaxed); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return vst3Bypass.get(); }
    void processorLayoutsChanged() override;

    const juce::String getInputChannelName (int index) const override { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return editorFactory != nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    // The six user settings in the session format of StateCodec. Restoring applies its
    // elements in document order and does not mark the host's session as modified.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==== the "Gain" parameter, index 0 ====
    orvalune::GainParameter& getGainParameter() noexcept { return *gainParameter; }

    //==== head tracking: the "Yaw", "Pitch", "Roll" and "Recentre" parameters, after "Gain" ====
    orvalune::HeadTracking& getHeadTracking() noexcept { return headTracking; }
    const orvalune::HeadTracking& getHeadTracking() const noexcept { return headTracking; }
    orvalune::HeadAngleParameter& getHeadAngleParameter (orvalune::HeadTracker::Axis axis) noexcept
    {
        return *headAngleParameters[(size_t) axis];
    }
    // Both change the saved state: the session is marked modified.
    void setHeadTracking (const orvalune::HeadTrackingSettings& settings);
    void recentreHead();

    //==== settings, from any thread but the audio thread ====
    // Each change that goes into the saved state tells the host that its session changed.
    void setInputConfiguration (int id);
    void setChannelSolo (int channel, bool solo, bool exclusive);
    void clearSolo();
    // Cross-faded in the next block.
    void setLfeLowpass (orvalune::LfeLowpassMode mode);
    // updateFilterBank() makes the source and variant heard.
    void setHrirSource (orvalune::HrirSource source);
    void setBuiltinVariant (orvalune::BuiltinVariant variant);
    void updateFilterBank();

    // Stores the path and reads the SOFA file into the measured set, on the caller's thread:
    // 0 when the reader accepted it, -1 when it refused it (the set is then empty; the reason is
    // in the settings' measuredSet). An empty path unloads the set. Only a later
    // updateFilterBank() with the SOFA source makes the set heard.
    int setSofaFile (const juce::String& path);
    // Returns at once: stores the path, selects the SOFA source, and reads and builds on a
    // background thread; the new set is heard when it is ready. Of several loads asked for, the
    // last one wins.
    void loadSofaFileInBackground (const juce::String& path);
    juce::String getSofaPath() const;

    //==== what the window reads, from the message thread ====
    orvalune::ProcessorSettings getSettings() const { return settings.get(); }
    // Counts every change of the settings or the gain: each reader keeps the last count it saw.
    juce::uint32 getChangeCount() const noexcept { return settings.getChangeCount(); }
    // True once after anything the editor shows has changed.
    bool consumeDisplayUpdate() noexcept { return settings.consumeDisplayUpdate(); }
    // Signal-present hold counter of an input channel, in blocks; 0 = idle.
    int getChannelActivity (int channel) const noexcept { return chain.getChannelActivity (channel); }

    //==== the window's size, from the message thread ====
    // In percent of the window's size at 100 %; kept in the saved state when not 100.
    inline static const juce::Range<int> windowScaleLimits { 100, 200 };
    int getWindowScale() const noexcept { return windowScale.load (std::memory_order_relaxed); }
    void setWindowScale (int percent) noexcept { windowScale.store (windowScaleLimits.clipValue (percent), std::memory_order_relaxed); }

    // The Standalone with no audio device running: nothing will be rendered until the user
    // chooses one.
    bool isWaitingForAudioDevice() const noexcept
    {
        return wrapperType == wrapperType_Standalone && ! prepared.load (std::memory_order_relaxed);
    }

    Host getHost() const noexcept { return host; }

    //==== the headphone correction, from any thread but the audio thread ====
    orvalune::HeadphoneEq& getHeadphoneEq() noexcept { return headphoneEq; }
    const orvalune::HeadphoneEq& getHeadphoneEq() const noexcept { return headphoneEq; }
    const orvalune::BinauralConvolver& getEngine() const noexcept { return chain.getEngine(); }

private:
    static BusesProperties startingBuses();
    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool bypassed);
    void addHeadTrackingParameters();
    void notifyHostOfStateChange();

    const Host host;
    const EditorFactory editorFactory;
    orvalune::GainParameter* gainParameter = nullptr; // owned by the AudioProcessor base
    std::atomic<float> gainTarget { 1.0f };
    // VST3 only, and not among the processor's parameters: see the constructor.
    std::unique_ptr<juce::AudioParameterBool> vst3Bypass;
    std::atomic<int> windowScale { 100 };
    std::atomic<bool> prepared { false };
    std::atomic<int> namedConfiguration { -1 }; // of the input bus's named format, for the automatic choice

    orvalune::HeadTracking headTracking;
    std::array<orvalune::HeadAngleParameter*, orvalune::HeadTracker::numAxes> headAngleParameters {}; // owned by the base
    std::unique_ptr<orvalune::HeadParameterSync> headParameterSync;

    orvalune::SettingsExchange settings;
    orvalune::RenderChain chain;
    orvalune::SettingsExchange::Delivery delivery; // the audio thread's

    orvalune::HeadphoneEq headphoneEq { chain.getHeadphoneEq(), [this] { notifyHostOfStateChange(); } };
    // Last, so that it is destroyed first: its thread uses the settings and the engine.
    orvalune::SofaLoader sofaLoader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaluneAudioProcessor)
};
