#include "processor/SettingsExchange.h"

#include <algorithm>
#include <utility>

namespace orvalune
{
ProcessorSettings SettingsExchange::get() const
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    return shared;
}

void SettingsExchange::markChanged() noexcept
{
    changeCount.fetch_add (1, std::memory_order_acq_rel);
    displayNeedsUpdate.store (true, std::memory_order_release);
}

bool SettingsExchange::setInputConfiguration (int id)
{
    {
        const juce::SpinLock::ScopedLockType scoped (lock);
        if (id == shared.inputConfigID)
            return false;
        applyInputConfiguration (id);
    }
    markChanged();
    return true;
}

bool SettingsExchange::chooseIfUnset (int automaticId)
{
    {
        const juce::SpinLock::ScopedLockType scoped (lock);
        if (shared.inputConfigID != noConfiguration)
            return false;
        applyInputConfiguration (automaticId);
        shared.automaticChoiceMade = true;
    }
    markChanged();
    return true;
}

void SettingsExchange::applyInputConfiguration (int id) noexcept
{
    if (id == shared.inputConfigID)
        return;

    const auto& layout = SpeakerLayout::get (id);
    shared.inputConfigID = id;
    shared.numLayoutChannels = layout.numChannels;
    // Entries past the layout keep their azimuths, so that channels fading out in the block
    // of the change stay where they were; Mono also resets entry 1.
    std::copy_n (layout.azimuth, std::max (layout.numChannels, 2), shared.speakerAzimuth.begin());
    std::copy_n (layout.elevation, maxInputChannels, shared.speakerElevation.begin());
    shared.lfeChannel1 = layout.lfeChannel1;
    shared.lfeChannel2 = layout.lfeChannel2;
    shared.layoutChanged = true;

    if (shared.soloActive)
        applySolo (false);
}

bool SettingsExchange::setChannelSolo (int channel, bool solo, bool exclusive)
{
    if (channel < 0 || channel >= maxInputChannels)
        return false;

    {
        const juce::SpinLock::ScopedLockType scoped (lock);
        auto& soloed = shared.channelSolo;
        soloed[(size_t) channel] = solo;
        if (solo && exclusive)
            for (int c = 0; c < maxInputChannels; ++c)
                soloed[(size_t) c] = c == channel;
        applySolo (std::find (soloed.begin(), soloed.end(), true) != soloed.end());
    }
    markChanged();
    return true;
}

bool SettingsExchange::clearSolo()
{
    {
        const juce::SpinLock::ScopedLockType scoped (lock);
        applySolo (false);
    }
    markChanged();
    return true;
}

void SettingsExchange::applySolo (bool anySolo) noexcept
{
    if (! anySolo)
        shared.channelSolo.fill (false);
    shared.soloActive = anySolo;
    shared.soloChanged = true;
}

template <typename Value>
bool SettingsExchange::change (Value ProcessorSettings::*field, const Value& value, bool Shared::*request)
{
    {
        const juce::SpinLock::ScopedLockType scoped (lock);
        if (shared.*field == value)
            return false;
        shared.*field = value;
        if (request != nullptr)
            shared.*request = true;
    }
    markChanged();
    return true;
}

bool SettingsExchange::setLfeLowpass (LfeLowpassMode mode)
{
    return change (&ProcessorSettings::lfeLowpass, mode, &Shared::lfeChanged);
}

bool SettingsExchange::setHrirSource (HrirSource source)
{
    return change (&ProcessorSettings::hrirSource, source);
}

bool SettingsExchange::setBuiltinVariant (BuiltinVariant variant)
{
    return change (&ProcessorSettings::builtinVariant, variant);
}

bool SettingsExchange::setSofaPath (const juce::String& path)
{
    return change (&ProcessorSettings::sofaPath, path);
}

void SettingsExchange::setMeasuredSet (const MeasuredSetState& state)
{
    {
        const juce::SpinLock::ScopedLockType scoped (lock);
        shared.measuredSet = state;
    }
    markChanged();
}

void SettingsExchange::setSampleRate (int sampleRate)
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    shared.sampleRate = sampleRate;
}

void SettingsExchange::setBuses (const BusChannels& inputBus, std::array<int, 2> earChannels)
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    shared.inputBus = inputBus;
    shared.earChannels = earChannels;
    shared.busesChanged = true;
}

bool SettingsExchange::takeOver (Delivery& delivery, int numInputChannels, int automaticId) noexcept
{
    const juce::SpinLock::ScopedTryLockType scoped (lock);
    if (! scoped.isLocked())
        return false;

    auto& s = shared;
    if (s.inputConfigID == noConfiguration || s.numLayoutChannels > numInputChannels)
    {
        applyInputConfiguration (automaticId);
        s.automaticChoiceMade = true;
        markChanged();
    }

    delivery.inputConfigID = s.inputConfigID;
    delivery.numLayoutChannels = s.numLayoutChannels;
    delivery.layoutChanged = std::exchange (s.layoutChanged, false);
    delivery.busesChanged = std::exchange (s.busesChanged, false);
    if (delivery.busesChanged)
    {
        delivery.inputBus = s.inputBus;
        delivery.earChannels = s.earChannels;
    }
    if (delivery.layoutChanged)
    {
        delivery.speakerAzimuth = s.speakerAzimuth;
        delivery.speakerElevation = s.speakerElevation;
        delivery.lfeChannel1 = s.lfeChannel1;
        delivery.lfeChannel2 = s.lfeChannel2;
    }
    delivery.automaticChoiceMade = std::exchange (s.automaticChoiceMade, false);
    delivery.lfeChanged = std::exchange (s.lfeChanged, false);
    delivery.lfeLowpass = s.lfeLowpass;
    delivery.sampleRate = s.sampleRate;
    delivery.soloChanged = std::exchange (s.soloChanged, false);
    if (delivery.soloChanged)
        for (int c = 0; c < maxInputChannels; ++c)
            delivery.soloGains[(size_t) c] = ! s.soloActive || s.channelSolo[(size_t) c] ? 1.0f : 0.0f;
    return true;
}
} // namespace orvalune
