#include "processor/OrvaluneAudioProcessor.h"


#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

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
    : AudioProcessor (startingBuses()),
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

juce::AudioProcessor::BusesProperties OrvaluneAudioProcessor::startingBuses()
{
    // LV2 has no channel negotiation, so its ports are fixed: every input a layout can use and
    // the two ears. Other formats start wide and let the host pick one of the configurations.
    const bool lv2 = juce::PluginHostType::getPluginLoadedAs() == wrapperType_LV2;
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::discreteChannels (maxInputChannels), true)
        .withOutput ("Output", juce::AudioChannelSet::discreteChannels (lv2 ? numBinauralOutputs : maxInputChannels), true);
}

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
    const std::lock_guard<std::mutex> hrirLock (hrirMutex);
    orvalune::FilterBankUpdater::Selection selection;
    {
        const juce::SpinLock::ScopedLockType lock (settingsLock);
        selection.sampleRate = settings.currentSampleRate;
        selection.variant = static_cast<orvalune::BuiltinVariant> (settings.idxDefaultFilterType);
        selection.source = settings.idxHrirType == 1 && settings.sofaLoaded ? orvalune::HrirSource::sofa
                                                                           : orvalune::HrirSource::builtin;
    }
    filterBank.update (selection);
}

int OrvaluneAudioProcessor::setSofaFile (const juce::String& path)
{
    const std::lock_guard<std::mutex> hrirLock (hrirMutex);
    setSofaPath (path);
    orvalune::HrirSet set;
    const int result = set.readSofa (path);
    filterBank.setMeasuredSet (std::move (set));

    const juce::SpinLock::ScopedLockType lock (settingsLock);
    settings.sofaLoaded = result == 0;
    displayNeedsUpdate = true;
    return result;
}

void OrvaluneAudioProcessor::setSofaPath (const juce::String& path)
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    settings.sofaPath = path;
}

juce::String OrvaluneAudioProcessor::getSofaPath() const
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    return settings.sofaPath;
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

void OrvaluneAudioProcessor::setLfeFilterType (int type)
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    if (type == settings.lfeFilterType)
        return;
    settings.lfeFilterType = type;
    settings.lfeChanged = true;
    displayNeedsUpdate = true;
}

void OrvaluneAudioProcessor::setHrirType (int type)
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    settings.idxHrirType = type;
    displayNeedsUpdate = true;
}

void OrvaluneAudioProcessor::setDefaultFilterType (int variant)
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    settings.idxDefaultFilterType = variant;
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
        lfeStage.setChannels (s.lfeChannel1, s.lfeChannel2);
        s.layoutChanged = false;
    }

    if (s.automaticChoiceMade)
    {
        audio.numActiveChannels = s.numLayoutChannels;
        lfeStage.adoptChannels();
        s.automaticChoiceMade = false;
    }

    if (s.lfeChanged)
    {
        lfeStage.setFilterType (s.lfeFilterType);
        s.lfeChanged = false;
    }

    if (s.currentSampleRate != audio.sampleRate)
    {
        audio.sampleRate = s.currentSampleRate;
        lfeStage.configure ((float) audio.sampleRate);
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
    render (buffer, false);
}

void OrvaluneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    render (buffer, true);
}

void OrvaluneAudioProcessor::render (juce::AudioBuffer<float>& buffer, bool bypassed)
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
        if (bypassed == audio.bypassed)
            bypassed ? passThrough (chunk) : renderChunk (chunk);
        else
            crossFadeBypass (chunk, bypassed);
        audio.bypassed = bypassed;
    }

    for (int c = numBinauralOutputs; c < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());
}

// The input, undelayed, on the two ears: a mono input reaches both. Meanwhile the engine runs
// on silence, so that on return no audio from before the bypass comes out of its delay lines.
void OrvaluneAudioProcessor::passThrough (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    buses.clear (0, n);
    engine.process (buses.getArrayOfWritePointers(), scratch.getArrayOfWritePointers(), n);
}

// Bypass switched on or off: one block fades between the rendered and the passed-through
// signal instead of jumping from one to the other.
void OrvaluneAudioProcessor::crossFadeBypass (juce::AudioBuffer<float>& buffer, bool toBypassed)
{
    const int n = buffer.getNumSamples();
    const int ears = std::min (buffer.getNumChannels(), numBinauralOutputs);
    for (int ear = 0; ear < ears; ++ear)
        scratch.copyFrom (ear, 0, buffer, getTotalNumInputChannels() == 1 ? 0 : ear, 0, n);

    renderChunk (buffer);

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

void OrvaluneAudioProcessor::renderChunk (juce::AudioBuffer<float>& buffer)
{
    const int layoutChannels = std::min (audio.numLayoutChannels, buffer.getNumChannels());

    // One NaN or infinity would stay in the filter states, glides and delay lines for good, so
    // a chunk holding one is rendered from silence and comes out silent.
    const bool finite = isFinite (buffer, std::max (layoutChannels, audio.numActiveChannels));
    if (! finite)
        buffer.clear();

    fadeChannels (buffer, layoutChannels);
    lfeStage.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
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

    if (! finite)
        buffer.clear();
}

bool OrvaluneAudioProcessor::isFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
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

// The same answer as comparing the block's peak with the threshold, but a channel carrying
// sound is settled at its first loud sample instead of after a scan of the whole block.
bool OrvaluneAudioProcessor::reachesActivityThreshold (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (std::abs (samples[i]) >= activityThreshold)
            return true;
    return false;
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
        else if (reachesActivityThreshold (buffer.getReadPointer (c), n))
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
                      buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : scratch.getWritePointer (1) };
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

//==============================================================================
void OrvaluneAudioProcessor::setParameter (int index, float normalisedValue)
{
    if (index == 0)
        gainParameter->setValue (normalisedValue);
}

float OrvaluneAudioProcessor::getParameter (int index)
{
    return index == 0 ? gainParameter->getValue() : 0.0f;
}

void OrvaluneAudioProcessor::setParameterNotifyingHost (int index, float normalisedValue)
{
    if (index == 0)
        gainParameter->setValueNotifyingHost (normalisedValue);
}

void OrvaluneAudioProcessor::beginParameterChangeGesture (int index)
{
    if (index == 0)
        gainParameter->beginChangeGesture();
}

void OrvaluneAudioProcessor::endParameterChangeGesture (int index)
{
    if (index == 0)
        gainParameter->endChangeGesture();
}

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

// A number from the saved text as an int: truncated, with values beyond the range of int
// clamped and NaN taken as 0, where a plain conversion would be undefined.
int truncatedToInt (double value)
{
    const auto single = (float) value;
    if (std::isnan (single))
        return 0;
    if (single >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (single < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return (int) single;
}

// Leading white space, an optional sign and decimal digits; 0 without digits, clamped to int.
int integerPrefix (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 magnitude = 0;
    for (; p.isDigit(); ++p)
        magnitude = std::min<juce::int64> (magnitude * 10 + (*p - '0'), juce::int64 { 1 } << 32);

    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                            negative ? -magnitude : magnitude);
}
} // namespace

void OrvaluneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const Settings s = getSettings();
    juce::XmlElement root ("Root");
    auto add = [&root] (const char* name, const juce::String& text) { root.createNewChildElement (name)->addTextElement (text); };
    add ("Gain", gainParameter->getText (gainParameter->getValue(), 1024));
    add ("inputConfigID", juce::String (s.inputConfigID));
    add ("lfeFilterType", juce::String (s.lfeFilterType));
    add ("SofaPresetName", s.sofaPath);
    add ("idxHrirType", juce::String (s.idxHrirType));
    add ("idxDefaultFilterType", juce::String (s.idxDefaultFilterType));

    // JUCE's binary XML wrapper, but with the text on one line and without a declaration.
    destData.reset();
    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) stateMagic);
        out.writeInt (0);
        root.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte (0);
    }
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destData.getSize() - 9);
    destData.copyFrom (&length, 4, sizeof (length));
}

// The document of a state blob, or nothing. The header rules are those of JUCE's binary XML
// wrapper; the text is checked before JUCE's parser sees it, because that parser reads past
// the end of text that is not valid UTF-8 and never returns from a processing instruction
// inside an element, and a saved session can hold either.
std::unique_ptr<juce::XmlElement> OrvaluneAudioProcessor::parseState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return nullptr;

    const auto declared = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declared <= 0 || declared > std::numeric_limits<int>::max())
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    const int length = (int) std::min<juce::int64> (declared, sizeInBytes - 8);
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return nullptr;

    // An XML declaration may open the document; no processing instruction may follow.
    std::string_view rest (text, (size_t) length);
    const auto first = rest.find_first_not_of (" \t\r\n");
    if (first != std::string_view::npos && rest.compare (first, 2, "<?") == 0)
    {
        const auto end = rest.find ("?>", first);
        if (end == std::string_view::npos)
            return nullptr;
        rest.remove_prefix (end + 2);
    }
    if (rest.find ("<?") != std::string_view::npos)
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}

void OrvaluneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto root = parseState (data, sizeInBytes);
    if (root == nullptr)
        return;

    for (auto* element : root->getChildIterator())
    {
        const juce::String name = element->getTagName();
        const juce::String text = element->getAllSubText();

        if (name.equalsIgnoreCase ("Gain"))
        {
            // A gain that would make the output infinite or NaN is not applied.
            const auto value = (float) text.getDoubleValue();
            if (std::isfinite (value) && std::isfinite (orvalune::GainParameter::linearGainFor (value)))
                setParameter (0, value);
        }
        else if (name.equalsIgnoreCase ("inputConfigID"))
            setInputConfiguration (truncatedToInt (text.getDoubleValue()));
        else if (name.equalsIgnoreCase ("lfeFilterType"))
            setLfeFilterType (truncatedToInt (text.getDoubleValue()));
        else if (name.equalsIgnoreCase ("SofaPresetName"))
            setSofaFile (text);
        else if (name.equalsIgnoreCase ("idxHrirType"))
        {
            setHrirType (integerPrefix (text));
            updateFilterBank();
        }
        else if (name.equalsIgnoreCase ("idxDefaultFilterType"))
        {
            setDefaultFilterType (std::min (integerPrefix (text), 1));
            updateFilterBank();
        }
    }
    displayNeedsUpdate = true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvaluneAudioProcessor();
}
