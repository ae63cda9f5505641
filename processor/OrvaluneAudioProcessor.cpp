#include "processor/OrvaluneAudioProcessor.h"

#include "hrir/BuiltinHrirTables.h"

using orvalune::SpeakerLayout;

namespace
{
// The {inputs, outputs} pairs hosts may instantiate.
constexpr std::array<std::pair<int, int>, 16> channelConfigurations { {
    { 2, 2 }, { 1, 2 }, { 4, 2 }, { 4, 4 }, { 6, 2 }, { 6, 6 }, { 8, 2 }, { 8, 8 },
    { 10, 2 }, { 10, 10 }, { 12, 2 }, { 12, 12 }, { 14, 2 }, { 14, 14 }, { 24, 2 }, { 24, 24 },
} };

SpeakerLayout::Host layoutHostFor (OrvaluneAudioProcessor::Host host)
{
    switch (host)
    {
        case OrvaluneAudioProcessor::Host::proTools: return SpeakerLayout::Host::proTools;
        case OrvaluneAudioProcessor::Host::logic: return SpeakerLayout::Host::logic;
        case OrvaluneAudioProcessor::Host::steinberg:
        case OrvaluneAudioProcessor::Host::other: break;
    }
    return SpeakerLayout::Host::other;
}
} // namespace

OrvaluneAudioProcessor::OrvaluneAudioProcessor() : OrvaluneAudioProcessor (detectHost()) {}

OrvaluneAudioProcessor::OrvaluneAudioProcessor (Host hostToAssume)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::discreteChannels (maxInputChannels), true)
                          .withOutput ("Output", juce::AudioChannelSet::discreteChannels (maxInputChannels), true)),
      host (hostToAssume)
{
    auto parameter = std::make_unique<orvalune::GainParameter> ([this] (float value)
    {
        gainTarget.store (orvalune::GainParameter::linearGainFor (value), std::memory_order_relaxed);
        displayNeedsUpdate = true;
    });
    gainParameter = parameter.get();
    addParameter (parameter.release());

    setLatencySamples (latencySamples);
    gainParameter->setValueNotifyingHost (orvalune::GainParameter::defaultValue);
    audio.gainCurrent = gainTarget.load();

    buses.clear();
    for (auto& panner : panners)
        panner.setEngine (&engine);
}

OrvaluneAudioProcessor::~OrvaluneAudioProcessor() = default;

OrvaluneAudioProcessor::Host OrvaluneAudioProcessor::detectHost()
{
    const juce::PluginHostType hostType;
    if (hostType.isProTools())
        return Host::proTools;
    if (hostType.isLogic())
        return Host::logic;
    if (hostType.isCubase() || hostType.isNuendo())
        return Host::steinberg;
    return Host::other;
}

bool OrvaluneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.size() != 1 || layouts.outputBuses.size() != 1)
        return false;

    const std::pair<int, int> requested { layouts.getMainInputChannels(), layouts.getMainOutputChannels() };
    return std::find (channelConfigurations.begin(), channelConfigurations.end(), requested)
           != channelConfigurations.end();
}

//==============================================================================
void OrvaluneAudioProcessor::prepareToPlay (double sampleRate, int)
{
    bool chooseNow = false;
    {
        const juce::SpinLock::ScopedLockType lock (settingsLock);
        settings.currentSampleRate = (int) sampleRate;
        // Cubase and Nuendo report their final channel count only once processing starts.
        chooseNow = settings.inputConfigID == noConfiguration && host != Host::steinberg;
    }

    setLatencySamples (latencySamples);
    updateFilterBank();

    if (chooseNow)
    {
        const juce::SpinLock::ScopedLockType lock (settingsLock);
        if (settings.inputConfigID == noConfiguration)
            applyAutomaticChoice (settings);
    }
}

void OrvaluneAudioProcessor::updateFilterBank()
{
    const std::lock_guard<std::mutex> buildLock (filterBankMutex);
    int sampleRate, variant;
    {
        const juce::SpinLock::ScopedLockType lock (settingsLock);
        sampleRate = settings.currentSampleRate;
        variant = settings.idxDefaultFilterType;
    }

    // Any other variant keeps the working table as it is.
    const bool knownVariant = variant == 0 || variant == 1;
    engine.buildFilterBank (knownVariant ? orvalune::builtin::table (orvalune::builtin::rateBucket (sampleRate), variant)
                                         : nullptr);
}

//==============================================================================
void OrvaluneAudioProcessor::setInputConfiguration (int id)
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    applyInputConfiguration (settings, id);
}

void OrvaluneAudioProcessor::applyInputConfiguration (SharedSettings& s, int id)
{
    if (id == s.inputConfigID)
        return;

    const auto& layout = SpeakerLayout::get (id);
    s.inputConfigID = id;
    s.numLayoutChannels = layout.numChannels;
    // Entries past the layout keep their azimuths, so that channels fading out in the block
    // of the change stay where they were; Mono also resets entry 1.
    std::copy_n (layout.azimuth, std::max (layout.numChannels, 2), s.speakerAzimuth.begin());
    std::copy_n (layout.elevation, maxInputChannels, s.speakerElevation.begin());
    s.lfeChannel1 = layout.lfeChannel1;
    s.lfeChannel2 = layout.lfeChannel2;
    s.layoutChanged = true;
    displayNeedsUpdate = true;

    if (s.soloActive)
        applySoloGains (s, false);
}

void OrvaluneAudioProcessor::applyAutomaticChoice (SharedSettings& s)
{
    applyInputConfiguration (s, SpeakerLayout::automaticId (getTotalNumInputChannels(), layoutHostFor (host)));
    s.automaticChoiceMade = true;
}

void OrvaluneAudioProcessor::setChannelSolo (int channel, bool solo, bool exclusive)
{
    if (channel < 0 || channel >= maxInputChannels)
        return;

    const juce::SpinLock::ScopedLockType lock (settingsLock);
    settings.channelSolo[(size_t) channel] = solo;
    if (solo && exclusive)
        for (int c = 0; c < maxInputChannels; ++c)
            settings.channelSolo[(size_t) c] = c == channel;

    const bool anySolo = std::find (settings.channelSolo.begin(), settings.channelSolo.end(), true)
                         != settings.channelSolo.end();
    applySoloGains (settings, anySolo);
}

void OrvaluneAudioProcessor::clearSolo()
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    applySoloGains (settings, false);
}

void OrvaluneAudioProcessor::applySoloGains (SharedSettings& s, bool anySolo)
{
    if (! anySolo)
        s.channelSolo.fill (false);
    s.soloActive = anySolo;
    s.soloChanged = true;
    displayNeedsUpdate = true;
}

OrvaluneAudioProcessor::Settings OrvaluneAudioProcessor::getSettings() const
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    return settings;
}

int OrvaluneAudioProcessor::getChannelActivity (int channel) const noexcept
{
    if (channel < 0 || channel >= maxInputChannels)
        return 0;
    return channelActivity[(size_t) channel].load (std::memory_order_relaxed);
}

//==============================================================================
void OrvaluneAudioProcessor::takeOverSettings()
{
    const juce::SpinLock::ScopedTryLockType lock (settingsLock);
    if (! lock.isLocked())
        return;

    auto& s = settings;
    if (s.inputConfigID == noConfiguration || s.numLayoutChannels > getTotalNumInputChannels())
        applyAutomaticChoice (s);

    audio.numLayoutChannels = s.numLayoutChannels;

    if (s.layoutChanged)
    {
        audio.speakerAzimuth = s.speakerAzimuth;
        audio.speakerElevation = s.speakerElevation;
        audio.aimPanners = true;
        s.layoutChanged = false;
    }

    if (s.automaticChoiceMade)
    {
        audio.numActiveChannels = s.numLayoutChannels;
        s.automaticChoiceMade = false;
    }

    if (s.soloChanged)
    {
        for (int c = 0; c < maxInputChannels; ++c)
            panners[(size_t) c].setGain (! s.soloActive || s.channelSolo[(size_t) c] ? 1.0f : 0.0f);
        s.soloChanged = false;
    }
}

void OrvaluneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    takeOverSettings();

    // Blocks longer than the engine's limit are rendered in pieces rather than left dry. No
    // layout reads or writes past channel 24, and a buffer referring to that few channels
    // keeps its channel pointers inline, without allocating.
    const int numChannels = std::min (buffer.getNumChannels(), maxInputChannels);
    for (int start = 0; start < buffer.getNumSamples(); start += blockLimit)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start,
                                        std::min (blockLimit, buffer.getNumSamples() - start));
        renderChunk (chunk);
    }

    for (int c = numBinauralOutputs; c < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());
}

void OrvaluneAudioProcessor::renderChunk (juce::AudioBuffer<float>& buffer)
{
    const int layoutChannels = std::min (audio.numLayoutChannels, buffer.getNumChannels());
    fadeChannels (buffer, layoutChannels);
    meterActivity (buffer);

    if (audio.aimPanners)
    {
        for (int c = 0; c < audio.numActiveChannels; ++c)
            panners[(size_t) c].setDirection (-audio.speakerAzimuth[(size_t) c], audio.speakerElevation[(size_t) c]);
        audio.aimPanners = false;
    }

    panAndConvolve (buffer);
    applyOutputGain (buffer);
    audio.numActiveChannels = layoutChannels;
}

void OrvaluneAudioProcessor::fadeChannels (juce::AudioBuffer<float>& buffer, int layoutChannels)
{
    const int n = buffer.getNumSamples();
    const int active = std::min (audio.numActiveChannels, buffer.getNumChannels());

    for (int c = active; c < layoutChannels; ++c)
        buffer.applyGainRamp (c, 0, n, 0.0f, 1.0f);
    // Departing channels are still rendered in this block while they fade out.
    for (int c = layoutChannels; c < active; ++c)
        buffer.applyGainRamp (c, 0, n, 1.0f, 0.0f);

    audio.numActiveChannels = std::max (active, layoutChannels);
}

void OrvaluneAudioProcessor::meterActivity (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (n == 0)
        return;

    const int hold = (int) ((float) activityHoldSamples / (float) n);
    for (int c = 0; c < audio.numActiveChannels; ++c)
    {
        auto& counter = channelActivity[(size_t) c];
        if (panners[(size_t) c].getGain() == 0.0f)
            counter.store (0, std::memory_order_relaxed);
        else if (buffer.getMagnitude (c, 0, n) >= activityThreshold)
            counter.store (hold, std::memory_order_relaxed);
        else
        {
            const int previous = counter.load (std::memory_order_relaxed);
            counter.store (previous > 1 ? previous - 1 : 0, std::memory_order_relaxed);
        }
    }
}

void OrvaluneAudioProcessor::panAndConvolve (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    float* const* busPointers = buses.getArrayOfWritePointers();

    if (audio.numActiveChannels == 0)
        buses.clear (0, n);
    else
        panners[0].renderFirst (buffer.getReadPointer (0), busPointers, n);

    for (int c = 1; c < audio.numActiveChannels; ++c)
        panners[(size_t) c].renderAdd (buffer.getReadPointer (c), busPointers, n);

    float* ears[] = { buffer.getWritePointer (0),
                      buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : spareEar.data() };
    engine.process (busPointers, ears, n);
}

void OrvaluneAudioProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const float target = gainTarget.load (std::memory_order_relaxed);

    if (std::abs (audio.gainCurrent - target) > 1.0e-6f)
    {
        for (int i = 0; i < n; ++i)
        {
            audio.gainCurrent = (float) (0.995 * audio.gainCurrent + 0.005 * target);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= audio.gainCurrent;
        }
    }
    else
    {
        audio.gainCurrent = target;
        buffer.applyGain (0, n, target);
    }
}

void OrvaluneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    for (int c = numBinauralOutputs; c < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, n);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvaluneAudioProcessor();
}
