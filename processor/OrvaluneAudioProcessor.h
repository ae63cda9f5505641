#pragma once

#include "dsp/BinauralConvolver.h"
#include "dsp/FilterBankUpdater.h"
#include "dsp/LfeStage.h"
#include "dsp/VirtualSpeakerPanner.h"
#include "layouts/SpeakerLayout.h"
#include "processor/GainParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

// The host-facing processor: pans every input channel onto the virtual speaker grid,
// convolves the grid into two ears on output channels 0 and 1 with 512 samples of latency,
// glides the output gain and silences further outputs.
//
// Threads. Settings (configuration, solo, HRIR choice) are written by non-audio threads into
// `settings` under `settingsLock`; the audio thread takes them over at the start of a block in
// takeOverSettings() with a try-lock, so it never waits: when a writer holds the lock, the block
// runs on the settings it already has and the change lands one block later. Everything in
// `AudioState` belongs to the audio thread alone. New filters travel through the engine's own
// lock-free hand-over. The gain is one atomic float.
class OrvaluneAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxInputChannels = orvalune::SpeakerLayout::maxChannels;
    static constexpr int blockLimit = orvalune::maxBlockSize;
    static constexpr int numBinauralOutputs = 2;
    static constexpr int latencySamples = orvalune::engineLatency;
    static constexpr int noConfiguration = -1;
    static constexpr int activityHoldSamples = 10240;
    static constexpr float activityThreshold = 0.0001f;

    // Hosts whose channel orders or set-up calls the processor treats differently.
    enum class Host
    {
        proTools,
        logic,
        steinberg, // Cubase and Nuendo, including Cubase's bridge process
        other
    };

    OrvaluneAudioProcessor();
    explicit OrvaluneAudioProcessor (Host host);
    ~OrvaluneAudioProcessor() override;

    //==== juce::AudioProcessor ====
    const juce::String getName() const override { return "Orvalune"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    const juce::String getInputChannelName (int index) const override { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    // The state is a one-line XML document of the six user settings, in JUCE's binary XML
    // wrapper. Restoring applies its elements in document order.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==== the "Gain" parameter, index 0 and the only one ====
    orvalune::GainParameter& getGainParameter() noexcept { return *gainParameter; }
    void setParameter (int index, float normalisedValue) override;
    float getParameter (int index) override;
    void setParameterNotifyingHost (int index, float normalisedValue);
    void beginParameterChangeGesture (int index);
    void endParameterChangeGesture (int index);

    //==== settings, from any thread but the audio thread ====
    void setInputConfiguration (int id);
    void setChannelSolo (int channel, bool solo, bool exclusive);
    void clearSolo();
    // 0 = LFE low-pass off, anything else = on; cross-faded in the next block.
    void setLfeFilterType (int type);
    // The HRIR source (0 = built-in, 1 = the loaded SOFA set) and the built-in variant
    // (0 = mirror-exact, 1 = measured); updateFilterBank() makes them heard.
    void setHrirType (int type);
    void setDefaultFilterType (int variant);
    void updateFilterBank();

    // Stores the path, then reads the SOFA file into the engine's measured set: 0 when it was
    // accepted, -1 when refused (the set is then empty). An empty path unloads the set. Only a
    // later updateFilterBank() with the HRIR source at 1 renders the set.
    int setSofaFile (const juce::String& path);
    void setSofaPath (const juce::String& path);
    juce::String getSofaPath() const;

    // What the editor and the tests read: a consistent copy of the settings.
    struct Settings
    {
        int inputConfigID = noConfiguration;
        int numLayoutChannels = 0;
        std::array<float, maxInputChannels> speakerAzimuth {};
        std::array<float, maxInputChannels> speakerElevation {};
        int lfeChannel1 = orvalune::SpeakerLayout::noLfe;
        int lfeChannel2 = orvalune::SpeakerLayout::noLfe;
        bool soloActive = false;
        std::array<bool, maxInputChannels> channelSolo {};
        int lfeFilterType = 0;
        juce::String sofaPath;
        bool sofaLoaded = false;
        int currentSampleRate = 48000;
        int idxDefaultFilterType = 1;
        int idxHrirType = 0;
    };
    Settings getSettings() const;

    // Signal-present hold counter of an input channel, in blocks; 0 = off.
    int getChannelActivity (int channel) const noexcept;

    // True once after anything the editor shows has changed.
    bool consumeDisplayUpdate() noexcept { return displayNeedsUpdate.exchange (false); }

    Host getHost() const noexcept { return host; }
    const orvalune::BinauralConvolver& getEngine() const noexcept { return engine; }
    // The measured set in use. Not while another thread may change it.
    const orvalune::HrirSet& getMeasuredSet() const noexcept { return filterBank.getMeasuredSet(); }

private:
    // Settings plus the one-shot requests that tell the audio thread what to take over.
    struct SharedSettings : Settings
    {
        bool layoutChanged = false;
        bool soloChanged = false;
        bool lfeChanged = false;
        bool automaticChoiceMade = false; // take the new layout over at once, without fades
    };

    // Owned by the audio thread.
    struct AudioState
    {
        int numLayoutChannels = 0;
        int numActiveChannels = 0;
        std::array<float, maxInputChannels> speakerAzimuth {};
        std::array<float, maxInputChannels> speakerElevation {};
        bool aimPanners = false;
        float gainCurrent = 1.0f;
        int sampleRate = 48000; // the rate the LFE filters are designed for
        bool bypassed = false;
    };

    static Host detectHost();
    static BusesProperties startingBuses();
    static std::unique_ptr<juce::XmlElement> parseState (const void* data, int sizeInBytes);

    void applyInputConfiguration (SharedSettings& s, int id);
    void applyAutomaticChoice (SharedSettings& s);
    void applySoloGains (SharedSettings& s, bool anySolo);
    void takeOverSettings();
    void render (juce::AudioBuffer<float>& buffer, bool bypassed);
    void passThrough (juce::AudioBuffer<float>& buffer);
    void crossFadeBypass (juce::AudioBuffer<float>& buffer, bool toBypassed);
    void renderChunk (juce::AudioBuffer<float>& buffer);
    static bool isFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    static bool reachesActivityThreshold (const float* samples, int numSamples) noexcept;
    void fadeChannels (juce::AudioBuffer<float>& buffer, int layoutChannels);
    void meterActivity (const juce::AudioBuffer<float>& buffer);
    void panAndConvolve (juce::AudioBuffer<float>& buffer);
    void applyOutputGain (juce::AudioBuffer<float>& buffer);

    const Host host;
    orvalune::BinauralConvolver engine;
    orvalune::GainParameter* gainParameter = nullptr; // owned by the AudioProcessor base
    std::atomic<float> gainTarget { 1.0f };
    std::atomic<bool> displayNeedsUpdate { true };

    mutable juce::SpinLock settingsLock;
    SharedSettings settings;
    std::mutex hrirMutex; // serialises HRIR changes, so the last one asked for is the one in force
    orvalune::FilterBankUpdater filterBank { engine.getFilterSets() }; // guarded by hrirMutex

    AudioState audio;
    std::array<orvalune::VirtualSpeakerPanner, maxInputChannels> panners;
    orvalune::LfeStage lfeStage;
    juce::AudioBuffer<float> buses { orvalune::grid::numDirections, blockLimit };
    juce::AudioBuffer<float> scratch { numBinauralOutputs, blockLimit }; // the dry signal of a bypass fade, a spare ear
    std::array<std::atomic<int>, maxInputChannels> channelActivity {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaluneAudioProcessor)
};
