#include "processor/OrvaluneAudioProcessor.h"

#include "processor/RecentreParameter.h"
#include "processor/StateCodec.h"

#include <cmath>

using namespace orvalune;


OrvaluneAudioProcessor::OrvaluneAudioProcessor() : OrvaluneAudioProcessor (HostPolicy::detect()) {}

OrvaluneAudioProcessor::OrvaluneAudioProcessor (Host hostToAssume, EditorFactory factory)
    : AudioProcessor (startingBuses()),
      host (hostToAssume),
      editorFactory (factory),
      chain (GainParameter::linearGainFor (GainParameter::defaultValue)),
      sofaLoader (settings, chain.getEngine().getFilterSets())
{
    auto parameter = std::make_unique<GainParameter> ([this] (float value)
    {
        gainTarget.store (GainParameter::linearGainFor (value), std::memory_order_relaxed);
        settings.markChanged();
    });
    gainParameter = parameter.get();
    addParameter (parameter.release());
    addHeadTrackingParameters();

    // JUCE 7.0.5's VST3 wrapper keeps a bypass of its own for a plug-in without one and reads
    // it back from the end of a restored state, trusting a length there that a damaged session
    // can hold; for a plug-in with its own bypass it reads none. This one's ID hashes to the
    // VST3 parameter ID the wrapper gives its own bypass ('byps'), so hosts see the same
    // parameter as before and keep their bypass automation.
    if (wrapperType == wrapperType_VST3)
        vst3Bypass = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypassbczkzxmh", 1 }, "Bypass", false);

    setLatencySamples (engineLatency);
    gainParameter->setValueNotifyingHost (GainParameter::defaultValue);
    processorLayoutsChanged();
}

OrvaluneAudioProcessor::~OrvaluneAudioProcessor() = default;

// Appended after "Gain", so that every parameter a session already refers to keeps its index
// and ID.
void OrvaluneAudioProcessor::addHeadTrackingParameters()
{
    using Axis = HeadTracker::Axis;
    struct AxisParameter
    {
        Axis axis;
        const char* id;
        const char* name;
        float range;
    };
    for (const auto& [axis, id, name, range] : { AxisParameter { Axis::yaw, "yaw", "Yaw", 180.0f }, AxisParameter { Axis::pitch, "pitch", "Pitch", 90.0f },
                                                 AxisParameter { Axis::roll, "roll", "Roll", 180.0f } })
    {
        auto parameter = std::make_unique<HeadAngleParameter> (id, name, -range, range, [this, axis = axis] (float degrees)
                                                               { headTracking.getTracker().setAngle (axis, degrees, true); });
        headAngleParameters[(size_t) axis] = parameter.get();
        addParameter (parameter.release());
    }
    addParameter (new RecentreParameter ([this] { headTracking.recentre(); }));
    headParameterSync = std::make_unique<HeadParameterSync> (headTracking.getTracker(), headAngleParameters);
}

void OrvaluneAudioProcessor::setHeadTracking (const HeadTrackingSettings& newSettings)
{
    if (newSettings == headTracking.getSettings())
        return;
    headTracking.apply (newSettings);
    notifyHostOfStateChange();
}

void OrvaluneAudioProcessor::recentreHead()
{
    headTracking.recentre();
    notifyHostOfStateChange();
}

juce::AudioProcessor::BusesProperties OrvaluneAudioProcessor::startingBuses()
{
    const auto buses = HostPolicy::startingBuses();
    return BusesProperties().withInput ("Input", buses.input, true).withOutput ("Output", buses.output, true);
}

juce::AudioProcessorEditor* OrvaluneAudioProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

bool OrvaluneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return HostPolicy::isSupported (layouts, wrapperType == wrapperType_VST3);
}

void OrvaluneAudioProcessor::processorLayoutsChanged()
{
    const bool vst3 = wrapperType == wrapperType_VST3;
    const auto input = getChannelLayoutOfBus (true, 0);
    const auto inputBus = HostPolicy::inputChannels (input, vst3);
    settings.setBuses (inputBus, HostPolicy::earChannels (getChannelLayoutOfBus (false, 0), vst3));
    namedConfiguration.store (inputBus.namedConfiguration, std::memory_order_relaxed);
}

void OrvaluneAudioProcessor::notifyHostOfStateChange()
{
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
void OrvaluneAudioProcessor::prepareToPlay (double sampleRate, int)
{
    settings.setSampleRate ((int) sampleRate);
    headphoneEq.setSampleRate (sampleRate);
    setLatencySamples (engineLatency);
    updateFilterBank();

    if (HostPolicy::choosesConfigurationWhenPrepared (host))
        settings.chooseIfUnset (HostPolicy::automaticConfiguration (host, getTotalNumInputChannels(),
                                                                   namedConfiguration.load (std::memory_order_relaxed)));
    prepared.store (true, std::memory_order_relaxed);
}

void OrvaluneAudioProcessor::updateFilterBank()
{
    sofaLoader.updateFilterBank();
}

int OrvaluneAudioProcessor::setSofaFile (const juce::String& path)
{
    if (settings.setSofaPath (path))
        notifyHostOfStateChange();
    return sofaLoader.load (path).accepted ? 0 : -1;
}

void OrvaluneAudioProcessor::loadSofaFileInBackground (const juce::String& path)
{
    const bool pathChanged = settings.setSofaPath (path);
    const bool sourceChanged = settings.setHrirSource (HrirSource::sofa);
    sofaLoader.loadInBackground (path);
    if (pathChanged || sourceChanged)
        notifyHostOfStateChange();
}

juce::String OrvaluneAudioProcessor::getSofaPath() const
{
    return settings.get().sofaPath;
}

//==============================================================================
void OrvaluneAudioProcessor::setInputConfiguration (int id)
{
    if (settings.setInputConfiguration (id))
        notifyHostOfStateChange();
}

void OrvaluneAudioProcessor::setChannelSolo (int channel, bool solo, bool exclusive)
{
    settings.setChannelSolo (channel, solo, exclusive);
}

void OrvaluneAudioProcessor::clearSolo()
{
    settings.clearSolo();
}

void OrvaluneAudioProcessor::setLfeLowpass (LfeLowpassMode mode)
{
    if (settings.setLfeLowpass (mode))
        notifyHostOfStateChange();
}

void OrvaluneAudioProcessor::setHrirSource (HrirSource source)
{
    if (settings.setHrirSource (source))
        notifyHostOfStateChange();
}

void OrvaluneAudioProcessor::setBuiltinVariant (BuiltinVariant variant)
{
    if (settings.setBuiltinVariant (variant))
        notifyHostOfStateChange();
}

//==============================================================================
void OrvaluneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, vst3Bypass != nullptr && vst3Bypass->get());
}

void OrvaluneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, true);
}

void OrvaluneAudioProcessor::render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numInputs = getTotalNumInputChannels();
    const int automaticId = HostPolicy::automaticConfiguration (host, numInputs, namedConfiguration.load (std::memory_order_relaxed));
    if (settings.takeOver (delivery, numInputs, automaticId))
        chain.apply (delivery);
    headTracking.readMidi (midi);
    chain.setHeadOrientation (headTracking.getTracker().getHeard());
    chain.process (buffer, bypassed, numInputs, getTotalNumOutputChannels(), gainTarget.load (std::memory_order_relaxed));
}

//==============================================================================
void OrvaluneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto s = settings.get();
    StateCodec::Fields fields;
    fields.gain = gainParameter->getValue();
    fields.inputConfiguration = s.inputConfigID;
    fields.lfeLowpass = static_cast<int> (s.lfeLowpass);
    fields.sofaPath = s.sofaPath;
    fields.hrirSource = static_cast<int> (s.hrirSource);
    fields.builtinVariant = static_cast<int> (s.builtinVariant);
    fields.headTracking = headTracking.getSettings();
    fields.windowScale = getWindowScale();
    fields.headphoneEq = headphoneEq.save();
    destData = StateCodec::write (fields);
}

void OrvaluneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto elements = StateCodec::read (data, sizeInBytes);
    if (! elements)
        return;
    // A session without head-tracking elements has the defaults: nothing tracked.
    HeadTrackingSettings head;

    // A session saved before the window could grow, or at 100 %, holds no size.
    setWindowScale (StateCodec::Fields().windowScale);
    bool headphoneEqRestored = false;
    for (const auto& element : *elements)
    {
        switch (element.tag)
        {
            case StateCodec::Tag::gain:
                // Held to the range a host can set, as a damaged or hand-edited session could
                // otherwise ask for +110 dB; NaN has no place in the range and is not applied.
                if (! std::isnan (element.gain))
                    gainParameter->setValue (juce::jlimit (0.0f, 1.0f, element.gain));
                break;
            case StateCodec::Tag::inputConfiguration:
                settings.setInputConfiguration (element.value);
                break;
            case StateCodec::Tag::lfeLowpass:
                settings.setLfeLowpass (static_cast<LfeLowpassMode> (element.value));
                break;
            case StateCodec::Tag::sofaPath:
                settings.setSofaPath (element.path);
                sofaLoader.load (element.path);
                break;
            case StateCodec::Tag::hrirSource:
                settings.setHrirSource (static_cast<HrirSource> (element.value));
                updateFilterBank();
                break;
            case StateCodec::Tag::builtinVariant:
                settings.setBuiltinVariant (static_cast<BuiltinVariant> (std::min (element.value, 1)));
                updateFilterBank();
                break;
            case StateCodec::Tag::headTrackingOsc: head.oscEnabled = element.value != 0; break;
            case StateCodec::Tag::headTrackingOscPort: head.oscPort = element.value; break;
            case StateCodec::Tag::headTrackingOscAllInterfaces: head.oscLocalhostOnly = element.value == 0; break;
            case StateCodec::Tag::headTrackingMidi: head.midiEnabled = element.value != 0; break;
            case StateCodec::Tag::headTrackingInvert: head.inverted = element.axes; break;
            case StateCodec::Tag::headTrackingReference: head.reference = element.orientation; break;
            case StateCodec::Tag::windowScale:
                setWindowScale (element.value);
                break;
            case StateCodec::Tag::headphoneEq:
                headphoneEq.restore (element.headphoneEq);
                headphoneEqRestored = true;
                break;
        }
    }
    headTracking.apply (head);
    if (! headphoneEqRestored)
        headphoneEq.restoreNone();
    settings.markChanged();
}
