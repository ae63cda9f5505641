#pragma once

#include "dsp/LfeStage.h"
#include "hrir/HrirSource.h"
#include "layouts/ChannelRouting.h"
#include "processor/ProcessorLimits.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace orvalune
{
// Where the SOFA file of the settings stands.
struct MeasuredSetState
{
    enum class Status
    {
        none,    // no file asked for, or the file was cleared
        loading, // read and built on a background thread
        loaded,
        refused
    };

    Status status = Status::none;
    juce::String path;          // of the file loading, loaded or refused
    int sampleRate = 0;         // when loaded, Hz
    int filterLength = 0;       // when loaded, samples per response as stored in the file
    int measurementCount = 0;   // when loaded
    juce::String refusalReason; // when refused: the reader's own words
};

// Everything the user chooses and the window shows, as one consistent copy.
struct ProcessorSettings
{
    int inputConfigID = noConfiguration;
    int numLayoutChannels = 0;
    std::array<float, maxInputChannels> speakerAzimuth {}; // the layout's, clockwise
    std::array<float, maxInputChannels> speakerElevation {};
    int lfeChannel1 = SpeakerLayout::noLfe;
    int lfeChannel2 = SpeakerLayout::noLfe;
    bool soloActive = false;
    std::array<bool, maxInputChannels> channelSolo {};
    LfeLowpassMode lfeLowpass = LfeLowpassMode::off;
    HrirSource hrirSource = HrirSource::builtin;
    BuiltinVariant builtinVariant = BuiltinVariant::measured;
    juce::String sofaPath;
    MeasuredSetState measuredSet;
    int sampleRate = 48000;

    bool isSofaLoaded() const noexcept { return measuredSet.status == MeasuredSetState::Status::loaded; }
};

// The one place where the settings cross threads. Writers (the message thread, a host's state
// restore, the SOFA loader) change them under a spin lock; the audio thread takes over what
// changed at the start of a block with a try-lock, so it never waits: while a writer holds the
// lock the block runs on what it has and the change lands one block later.
//
// Every setter returns whether the settings changed. Each change counts once in a counter that
// any number of readers can poll, and raises the editor's one-shot display flag.
class SettingsExchange
{
public:
    // What the audio thread takes over at the start of a block. Each flag says that its part
    // changed since the previous delivery.
    struct Delivery
    {
        int inputConfigID = noConfiguration;
        int numLayoutChannels = 0;
        bool layoutChanged = false;
        bool busesChanged = false;
        BusChannels inputBus;
        std::array<int, 2> earChannels { 0, 1 };
        std::array<float, maxInputChannels> speakerAzimuth {};
        std::array<float, maxInputChannels> speakerElevation {};
        int lfeChannel1 = SpeakerLayout::noLfe;
        int lfeChannel2 = SpeakerLayout::noLfe;
        bool automaticChoiceMade = false; // take the new layout over at once, without fades
        bool lfeChanged = false;
        LfeLowpassMode lfeLowpass = LfeLowpassMode::off;
        int sampleRate = 48000;
        bool soloChanged = false;
        std::array<float, maxInputChannels> soloGains {};
    };

    ProcessorSettings get() const;

    bool setInputConfiguration (int id);
    // Sets the automatic choice when no configuration has been set yet.
    bool chooseIfUnset (int automaticId);
    bool setChannelSolo (int channel, bool solo, bool exclusive);
    bool clearSolo();
    bool setLfeLowpass (LfeLowpassMode mode);
    bool setHrirSource (HrirSource source);
    bool setBuiltinVariant (BuiltinVariant variant);
    bool setSofaPath (const juce::String& path);
    void setMeasuredSet (const MeasuredSetState& state);
    void setSampleRate (int sampleRate);
    // The buses the host gave the processor, as the format's wrapper passes them.
    void setBuses (const BusChannels& inputBus, std::array<int, 2> earChannels);

    // Audio thread. False when a writer holds the lock; `delivery` is then untouched. A
    // configuration that is unset or needs more channels than the buffer has gives way to
    // `automaticId` first.
    bool takeOver (Delivery& delivery, int numInputChannels, int automaticId) noexcept;

    // Counts every change of the settings or the gain, from any thread.
    void markChanged() noexcept;
    juce::uint32 getChangeCount() const noexcept { return changeCount.load (std::memory_order_acquire); }
    // True once after anything the editor shows has changed.
    bool consumeDisplayUpdate() noexcept { return displayNeedsUpdate.exchange (false, std::memory_order_acq_rel); }

private:
    struct Shared : ProcessorSettings
    {
        bool layoutChanged = false;
        bool automaticChoiceMade = false;
        bool lfeChanged = false;
        bool soloChanged = false;
        bool busesChanged = false;
        BusChannels inputBus;
        std::array<int, 2> earChannels { 0, 1 };
    };

    // Sets one field, and the audio thread's request flag with it, when the value is new.
    template <typename Value>
    bool change (Value ProcessorSettings::*field, const Value& value, bool Shared::*request = nullptr);
    void applyInputConfiguration (int id) noexcept;
    void applySolo (bool anySolo) noexcept;

    mutable juce::SpinLock lock;
    Shared shared;
    std::atomic<juce::uint32> changeCount { 0 };
    std::atomic<bool> displayNeedsUpdate { true };
};
} // namespace orvalune
