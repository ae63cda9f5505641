// Loads the built VST3 bundle through JUCE's VST3 hosting, checks what it tells hosts, renders
// through it and compares with the processor used directly.

#include "hosts/DirectRender.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

using namespace orvalune::test;

namespace
{
// VST3 instances are created and their state is read on the message thread: the test thread.
class MessageThread : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
const auto* const messageThread = ::testing::AddGlobalTestEnvironment (new MessageThread);

std::unique_ptr<juce::PluginDescription> findDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, ORVALUNE_VST3_BUNDLE);
    if (types.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    const auto description = findDescription();
    if (description == nullptr)
        return nullptr;
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// A VST3 bus of n channels as a host proposes it: a speaker arrangement. Up to eight channels
// the usual named ones (mono, stereo, ..., 5.1, 7.1), beyond that the first n speakers of a
// list that VST3 and JUCE both name. (JUCE's discrete channel sets do not survive the trip to
// a VST3 speaker arrangement and back, so a VST3 host would refuse them whatever the plug-in
// says.)
juce::AudioChannelSet speakersFor (int n)
{
    using T = juce::AudioChannelSet::ChannelType;
    if (n <= 8)
        return juce::AudioChannelSet::canonicalChannelSet (n);
    static const T speakers[] = { T::left, T::right, T::centre, T::LFE, T::leftSurround, T::rightSurround,
                                  T::leftCentre, T::rightCentre, T::centreSurround, T::leftSurroundSide,
                                  T::rightSurroundSide, T::topMiddle, T::topFrontLeft, T::topFrontCentre,
                                  T::topFrontRight, T::topRearLeft, T::topRearCentre, T::topRearRight, T::LFE2,
                                  T::leftSurroundRear, T::rightSurroundRear, T::topSideLeft, T::topSideRight,
                                  T::bottomFrontLeft };
    static_assert (std::size (speakers) == 24);
    return juce::AudioChannelSet::channelSetWithChannels (juce::Array<T> (speakers, n));
}

juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (speakersFor (inputs));
    layout.outputBuses.add (speakersFor (outputs));
    return layout;
}

// A hosted instance with the given buses, prepared for 48 kHz and `blockLength`.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared (int inputs, int outputs, int blockLength)
{
    auto plugin = loadPlugin();
    if (plugin == nullptr || ! plugin->setBusesLayout (layoutOf (inputs, outputs)))
        return nullptr;
    plugin->setRateAndBufferSizeDetails (48000.0, blockLength);
    plugin->prepareToPlay (48000.0, blockLength);
    return plugin;
}

// The processor's blob inside a hosted VST3 state: JUCE's host keeps the component state
// under "IComponent"; JUCE's wrapper puts the processor's blob first in it.
juce::MemoryBlock processorBlobIn (const juce::MemoryBlock& hostedState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize());
    juce::MemoryBlock component;
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()) || component.getSize() < 9)
        return {};
    const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
    if (component.getSize() < (size_t) length + 9)
        return {};
    return juce::MemoryBlock (component.getData(), (size_t) length + 9);
}

// A hosted state whose component state is `blob`, as a host restoring a session hands it over.
juce::MemoryBlock hostedStateWith (const juce::MemoryBlock& blob)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (state, result);
    return result;
}

juce::AudioBuffer<float> impulses (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, 50 + 300 * c, 1.0f - 0.1f * (float) c); // each channel at its own time
    return buffer;
}
} // namespace

TEST (Vst3Host, TheBundleDescribesThePluginToHosts)
{
    const auto description = findDescription();
    ASSERT_NE (description, nullptr) << "no single plug-in in " ORVALUNE_VST3_BUNDLE;
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->name, "Orvalune");
    EXPECT_EQ (description->manufacturerName, "Velmora");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_EQ (description->category, "Fx|Spatial");
    EXPECT_FALSE (description->isInstrument);

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Orvalune");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    // Before any negotiation the plug-in offers its widest configuration.
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 24);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 24);

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 512);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

// Hosts open and close the window whenever the user likes, while their audio thread renders.
TEST (Vst3Host, TheWindowOpensAndClosesWhileAudioRuns)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        auto buffer = noise (plugin->getTotalNumInputChannels(), 512, 7);
        juce::MidiBuffer midi;
        while (running.load())
            plugin->processBlock (buffer, midi);
    });
    for (int opening = 0; opening < 20; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        EXPECT_GT (window->getWidth(), 0);
    }
    running.store (false);
    audio.join();
    plugin->releaseResources();
}

// Hosts file sessions under the component's class ID, which JUCE builds from the manufacturer
// and plug-in codes ('VeMo', 'VeOr'): read it from the module's factory, as a host scans it.
TEST (Vst3Host, TheComponentClassIdCarriesTheManufacturerAndPluginCodes)
{
    void* module = dlopen (ORVALUNE_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Velmora");

    bool foundComponent = false;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        ASSERT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);
        if (std::strcmp (info.category, "Audio Module Class") != 0) // the audio component, not the controller
            continue;
        foundComponent = true;
        EXPECT_STREQ (info.name, "Orvalune");
        const unsigned char expected[16] = { 0xab, 0xcd, 0xef, 0x01, 0x91, 0x82, 0xfa, 0xeb,
                                             'V', 'e', 'M', 'o', 'V', 'e', 'O', 'r' };
        EXPECT_EQ (std::memcmp (info.cid, expected, sizeof (expected)), 0);
    }
    EXPECT_TRUE (foundComponent);
    factory->release();
    dlclose (module);
}

TEST (Vst3Host, GainIsTheOnlyParameterBesideTheFormatsBypass)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    auto* gain = findParameter (*plugin, "Gain");
    ASSERT_NE (gain, nullptr);
    // Hosts keep automation by the VST3 parameter ID, which JUCE derives from the ID "gain".
    const auto vst3Id = juce::String ((juce::uint32) juce::String ("gain").hashCode() & 0x7fffffffu);
    EXPECT_EQ (findParameter (*plugin, vst3Id), gain);
    EXPECT_FLOAT_EQ (gain->getDefaultValue(), 0.9f);
    EXPECT_FLOAT_EQ (gain->getValue(), 0.9f);
    EXPECT_EQ (gain->getText (0.9f, 100), "0.9");
    EXPECT_EQ (gain->getText (0.25f, 100), "0.25"); // the normalised value, not decibels
    EXPECT_TRUE (gain->isAutomatable());

    // JUCE's VST3 wrapper adds the bypass parameter, since the processor has none.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_NE (bypass, gain);

    std::set<juce::String> names;
    for (auto* parameter : plugin->getParameters())
        names.insert (parameter->getName (100));
    EXPECT_EQ (names, (std::set<juce::String> { "Gain", bypass->getName (100) }));
}

TEST (Vst3Host, HostsCanInstantiateExactlyTheSixteenConfigurations)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const std::set<std::pair<int, int>> accepted { { 2, 2 }, { 1, 2 }, { 4, 2 }, { 4, 4 }, { 6, 2 }, { 6, 6 },
                                                   { 8, 2 }, { 8, 8 }, { 10, 2 }, { 10, 10 }, { 12, 2 },
                                                   { 12, 12 }, { 14, 2 }, { 14, 14 }, { 24, 2 }, { 24, 24 } };
    for (int in = 1; in <= 24; ++in)
        for (int out = 1; out <= 24; ++out)
            EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (in, out)), accepted.count ({ in, out }) == 1)
                << in << " in, " << out << " out";

    EXPECT_TRUE (plugin->setBusesLayout (layoutOf (6, 2)));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 6);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (plugin->setBusesLayout (layoutOf (6, 4)));
    EXPECT_FALSE (plugin->setBusesLayout (layoutOf (3, 2)));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 6); // a refused layout leaves the last one
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

struct Vst3RenderCase
{
    const char* name;
    int inputs, outputs;
    int blockLength;
    float gain;
};

void PrintTo (const Vst3RenderCase& c, std::ostream* os) { *os << c.name; }

// The hosted plug-in and the processor used directly, both set up for the case's layout.
class Vst3Comparison : public ::testing::TestWithParam<Vst3RenderCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        plugin = loadPrepared (c.inputs, c.outputs, c.blockLength);
        ASSERT_NE (plugin, nullptr);
        direct = makeDirect ({ c.inputs, c.outputs, 48000.0, c.blockLength, {}, {} });
        ASSERT_NE (direct, nullptr);
    }

    decltype (loadPrepared (0, 0, 0)) plugin;
    decltype (makeDirect ({})) direct;
};

class Vst3Render : public Vst3Comparison
{
};

TEST_P (Vst3Render, ImpulsesRenderAsTheProcessorDoes)
{
    const auto& c = GetParam();
    for (juce::AudioProcessor* p : { (juce::AudioProcessor*) plugin.get(), (juce::AudioProcessor*) direct.get() })
        findParameter (*p, "Gain")->setValueNotifyingHost (c.gain);

    // MIDI goes in with every block, is ignored, and none comes out.
    const auto input = impulses (c.inputs, 4000);
    int midiOut = -1;
    const auto hosted = renderDirect (*plugin, input, c.blockLength, false, false, &midiOut);
    const auto expected = renderDirect (*direct, input, c.blockLength, false);
    EXPECT_EQ (midiOut, 0);

    ASSERT_EQ (hosted.getNumChannels(), c.outputs);
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f);
    EXPECT_GT (expected.getMagnitude (1, 0, expected.getNumSamples()), 0.01f);
    EXPECT_LE (largestDifference (hosted, expected, c.outputs), 1.0e-6f);
    // Nothing but FFT round-off comes out before the reported latency; further outputs stay silent.
    EXPECT_LT (hosted.getMagnitude (0, 0, plugin->getLatencySamples() + 50), 1.0e-6f);
    for (int ch = 2; ch < c.outputs; ++ch)
        EXPECT_EQ (hosted.getMagnitude (ch, 0, hosted.getNumSamples()), 0.0f) << "output " << ch;
}

INSTANTIATE_TEST_SUITE_P (Layouts, Vst3Render,
                          ::testing::Values (Vst3RenderCase { "MonoToStereo", 1, 2, 512, 0.9f },
                                             Vst3RenderCase { "SixToTwo", 6, 2, 512, 0.5f },
                                             Vst3RenderCase { "SixToSix", 6, 6, 300, 0.9f },
                                             Vst3RenderCase { "TwentyFourToTwo", 24, 2, 1024, 0.9f }),
                          [] (const auto& info) { return std::string (info.param.name); });

class Vst3Bypass : public Vst3Comparison
{
};

TEST_P (Vst3Bypass, BypassRunsTheProcessorsBypassedPath)
{
    const auto& c = GetParam();

    const auto input = noise (c.inputs, 2000, 5u, 0.25f);
    const auto hosted = renderDirect (*plugin, input, c.blockLength, false, true);
    const auto expected = renderDirect (*direct, input, c.blockLength, false, true);
    EXPECT_EQ (plugin->getBypassParameter()->getValue(), 1.0f);
    ASSERT_EQ (hosted.getNumChannels(), c.outputs);
    EXPECT_EQ (largestDifference (hosted, expected, c.outputs), 0.0f);

    // Once the switch to bypass has faded over its first block, the ears carry the input
    // undelayed (mono on both) and further outputs are silent.
    for (int ch = 0; ch < c.outputs; ++ch)
        for (int i = c.blockLength; i < input.getNumSamples(); ++i)
        {
            const float wanted = ch < 2 ? input.getSample (std::min (ch, c.inputs - 1), i) : 0.0f;
            ASSERT_EQ (hosted.getSample (ch, i), wanted) << "output " << ch << ", sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P (Layouts, Vst3Bypass,
                          ::testing::Values (Vst3RenderCase { "MonoToStereo", 1, 2, 512, 0.9f },
                                             Vst3RenderCase { "SixToTwo", 6, 2, 512, 0.9f },
                                             Vst3RenderCase { "SixToSix", 6, 6, 256, 0.9f }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Vst3Host, StateRoundTripsThroughTheHost)
{
    auto original = loadPrepared (6, 2, 512);
    ASSERT_NE (original, nullptr);

    // A session restores a state that picks 5.1 in Logic's channel order (configuration 7, not
    // the automatic choice for six channels), then the user sets the gain.
    const auto restored = hostedStateWith (stateWithConfiguration (7));
    original->setStateInformation (restored.getData(), (int) restored.getSize());
    findParameter (*original, "Gain")->setValueNotifyingHost (0.25f);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    const auto blob = processorBlobIn (saved);
    const auto document = documentOf (blob);
    ASSERT_NE (document, nullptr) << "the hosted state does not carry the processor's blob";
    EXPECT_EQ (document->getChildElementAllSubText ("inputConfigID", {}), "7");
    EXPECT_EQ (document->getChildElementAllSubText ("Gain", {}), "0.25");

    auto copy = loadPrepared (6, 2, 512);
    ASSERT_NE (copy, nullptr);
    copy->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    copy->getStateInformation (savedAgain);
    EXPECT_EQ (processorBlobIn (savedAgain), blob);
    EXPECT_FLOAT_EQ (findParameter (*copy, "Gain")->getValue(), 0.25f);

    // Both render the same, and as the processor with that state does.
    auto direct = makeDirect ({ 6, 2, 48000.0, 512, blob, {} });
    ASSERT_NE (direct, nullptr);
    const auto input = noise (6, 3000, 9u, 0.25f);
    const auto fromOriginal = renderDirect (*original, input, 512, false);
    const auto fromCopy = renderDirect (*copy, input, 512, false);
    const auto expected = renderDirect (*direct, input, 512, false);
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.001f);
    EXPECT_LE (largestDifference (fromCopy, expected, 2), 1.0e-6f);
    EXPECT_LE (largestDifference (fromOriginal, expected, 2), 1.0e-6f);
}
