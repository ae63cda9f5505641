// Loads the built VST3 bundle through JUCE's VST3 hosting, checks what it tells hosts, renders
// through it and compares with the processor used directly.

#include "hosts/DirectRender.h"
#include "layouts/ChannelRouting.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace orvalune::test;

namespace
{
// The built bundle, or an installed one named by the environment.
juce::File bundle()
{
    const char* installed = std::getenv ("ORVALUNE_VST3_BUNDLE");
    return juce::File (installed != nullptr ? installed : ORVALUNE_VST3_BUNDLE);
}

juce::String moduleFile()
{
    if (std::getenv ("ORVALUNE_VST3_BUNDLE") == nullptr)
        return ORVALUNE_VST3_MODULE;
    return bundle().getChildFile ("Contents/x86_64-linux/Orvalune.so").getFullPathName();
}

std::unique_ptr<juce::PluginDescription> findDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());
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

// A host scans its plug-in folders, not single files: the folder holding the bundle yields it.
TEST (Vst3Host, TheScannerFindsTheBundleInItsFolder)
{
    juce::VST3PluginFormat format;
    const auto found = format.searchPathsForPlugins (juce::FileSearchPath (bundle().getParentDirectory().getFullPathName()), true, false);
    EXPECT_TRUE (found.contains (bundle().getFullPathName())) << found.joinIntoString (", ");
}

TEST (Vst3Host, TheBundleDescribesThePluginToHosts)
{
    const auto description = findDescription();
    ASSERT_NE (description, nullptr) << "no single plug-in in " << bundle().getFullPathName();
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
    // Before any negotiation: the widest input and the two ears, so that a host which takes the
    // starting buses makes a stereo track and not a 24-channel one.
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 24);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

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
    void* module = dlopen (moduleFile().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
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

TEST (Vst3Host, GainKeepsItsIdentityAndTheHeadParametersFollowIt)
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
    // Shown in decibels; the normalised law (100 x - 90 dB) that recorded automation holds stays.
    EXPECT_EQ (gain->getText (0.9f, 100), "0.0");
    EXPECT_EQ (gain->getText (0.25f, 100), "-65.0");
    EXPECT_EQ (gain->getLabel(), "dB");
    EXPECT_TRUE (gain->isAutomatable());

    // The bypass keeps the VST3 parameter ID ('byps') under which hosts stored its automation.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_NE (bypass, gain);
    EXPECT_EQ (findParameter (*plugin, juce::String (0x62797073)), bypass);

    // Appended after "Gain", each under the VST3 ID that JUCE derives from its own ID.
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 6);
    EXPECT_EQ (parameters[0], gain);
    const char* headNames[] = { "Yaw", "Pitch", "Roll", "Recentre" };
    const char* headIds[] = { "yaw", "pitch", "roll", "recentre" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (parameters[i + 1]->getName (100), headNames[i]);
        EXPECT_EQ (findParameter (*plugin, juce::String ((juce::uint32) juce::String (headIds[i]).hashCode() & 0x7fffffffu)),
                   parameters[i + 1]);
        EXPECT_TRUE (parameters[i + 1]->isAutomatable());
    }
    EXPECT_EQ (parameters[5], bypass);
    EXPECT_EQ (parameters[1]->getText (0.5f, 100), "0.0");
    EXPECT_EQ (parameters[2]->getText (1.0f, 100), "90.0");
    EXPECT_EQ (parameters[1]->getLabel(), juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
}

// An angle that a head tracker sends by OSC reaches the host as a change of "Yaw" inside a
// change gesture, which is what a host needs to record it as automation.
TEST (Vst3Host, ATrackedAngleReachesTheHostsYawInsideAGesture)
{
    auto plugin = loadPrepared (2, 2, 512);
    ASSERT_NE (plugin, nullptr);
    juce::DatagramSocket probe (false);
    ASSERT_TRUE (probe.bindToPort (0, "127.0.0.1"));
    const int port = probe.getBoundPort();
    probe.shutdown();
    juce::MemoryBlock blob;
    {
        OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
        auto settings = processor.getHeadTracking().getSettings();
        settings.oscEnabled = true;
        settings.oscPort = port;
        processor.setHeadTracking (settings);
        processor.getStateInformation (blob);
    } // lets the port go again
    const auto session = hostedStateWith (blob);
    plugin->setStateInformation (session.getData(), (int) session.getSize());

    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'v', index }); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<char, int>> events;
    } host;
    plugin->addListener (&host);

    auto* yaw = findParameter (*plugin, "Yaw");
    ASSERT_NE (yaw, nullptr);
    // "/ypr" with the floats 20, 0, 0.
    const std::uint8_t packet[] = { '/', 'y', 'p', 'r', 0, 0, 0, 0, ',', 'f', 'f', 'f', 0, 0, 0, 0,
                                    0x41, 0xa0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    juce::DatagramSocket tracker (false);
    const float expected = 200.0f / 360.0f;
    for (int attempt = 0; attempt < 100 && std::abs (yaw->getValue() - expected) > 1.0e-4f; ++attempt)
    {
        tracker.write ("127.0.0.1", port, packet, (int) sizeof packet);
        runMessageLoop (50);
    }
    EXPECT_NEAR (yaw->getValue(), expected, 1.0e-4f);
    EXPECT_EQ (yaw->getCurrentValueAsText(), "20.0");
    const int index = yaw->getParameterIndex();
    const auto first = std::find_if (host.events.begin(), host.events.end(), [index] (const auto& e) { return e.second == index; });
    ASSERT_NE (first, host.events.end());
    EXPECT_EQ (first->first, 'b');
    plugin->removeListener (&host);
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
                          // Every configuration a host can instantiate but those of eight channels: a
                          // VST3 host's eight are 7.1, whose channels reach the speakers by their type
                          // and so not in the order of the processor used directly.
                          ::testing::Values (Vst3RenderCase { "StereoToStereo", 2, 2, 512, 0.9f },
                                             Vst3RenderCase { "MonoToStereo", 1, 2, 512, 0.9f },
                                             Vst3RenderCase { "FourToTwo", 4, 2, 256, 0.9f },
                                             Vst3RenderCase { "FourToFour", 4, 4, 512, 0.9f },
                                             Vst3RenderCase { "SixToTwo", 6, 2, 512, 0.5f },
                                             Vst3RenderCase { "SixToSix", 6, 6, 300, 0.9f },
                                             Vst3RenderCase { "TenToTwo", 10, 2, 512, 0.9f },
                                             Vst3RenderCase { "TenToTen", 10, 10, 512, 0.9f },
                                             Vst3RenderCase { "TwelveToTwo", 12, 2, 512, 0.9f },
                                             Vst3RenderCase { "TwelveToTwelve", 12, 12, 512, 0.9f },
                                             Vst3RenderCase { "FourteenToTwo", 14, 2, 512, 0.9f },
                                             Vst3RenderCase { "FourteenToFourteen", 14, 14, 512, 0.9f },
                                             Vst3RenderCase { "TwentyFourToTwo", 24, 2, 1024, 0.9f },
                                             Vst3RenderCase { "TwentyFourToTwentyFour", 24, 24, 512, 0.9f }),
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
    // The host's 5.1 is a named layout, so its channels reach configuration 7's speakers by
    // channel type: the processor used directly gets them in configuration 7's order.
    const auto input = noise (6, 3000, 9u, 0.25f);
    juce::AudioBuffer<float> inConfigurationOrder (6, input.getNumSamples());
    const int hostChannelOfSpeaker[] = { 0, 1, 4, 5, 2, 3 }; // L R Ls Rs C Lfe
    for (int speaker = 0; speaker < 6; ++speaker)
        inConfigurationOrder.copyFrom (speaker, 0, input, hostChannelOfSpeaker[speaker], 0, input.getNumSamples());
    const auto fromOriginal = renderDirect (*original, input, 512, false);
    const auto fromCopy = renderDirect (*copy, input, 512, false);
    const auto expected = renderDirect (*direct, inConfigurationOrder, 512, false);
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.001f);
    EXPECT_LE (largestDifference (fromCopy, expected, 2), 1.0e-6f);
    EXPECT_LE (largestDifference (fromOriginal, expected, 2), 1.0e-6f);
}

namespace
{
// The loaded plug-in driven through its VST3 interfaces alone, as a host not built on JUCE
// does: speaker arrangements as bit masks, channels in the order of the arrangement's bits.
class InterfaceHost
{
public:
    explicit InterfaceHost (juce::AudioPluginInstance& plugin)
    {
        struct ComponentFinder : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                found = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
            }
            Steinberg::Vst::IComponent* found = nullptr;
        } finder;
        plugin.getExtensions (finder);
        component = finder.found;
        if (component != nullptr)
            component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor));
    }

    ~InterfaceHost()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
        }
    }

    bool valid() const { return processor != nullptr; }

    Steinberg::tresult arrange (Steinberg::Vst::SpeakerArrangement input, Steinberg::Vst::SpeakerArrangement output)
    {
        return processor->setBusArrangements (&input, 1, &output, 1);
    }

    // The channel count of the arrangement the plug-in now has on a bus, as a host asks after
    // a refusal to adopt what the plug-in offers instead.
    int arrangedChannels (Steinberg::Vst::BusDirection direction)
    {
        Steinberg::Vst::SpeakerArrangement arrangement = 0;
        if (processor->getBusArrangement (direction, 0, arrangement) != Steinberg::kResultTrue)
            return 0;
        return Steinberg::Vst::SpeakerArr::getChannelCount (arrangement);
    }

    void start (int blockLength)
    {
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, blockLength, 48000.0 };
        processor->setupProcessing (setup);
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true);
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
    }

    // Runs `input` through in blocks, with `outputs` output buffers on each of `numBuses` output
    // buses (every input bus carries a copy of `input`), and returns the outputs, bus after bus.
    // The outputs start out holding what an earlier block left there, as hosts leave them; in
    // place, each output bus shares its input bus's buffers (`outputs` as many as the input's).
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int outputs, int blockLength, int numBuses = 1,
                                     bool inPlace = false)
    {
        const int inputs = input.getNumChannels();
        juce::AudioBuffer<float> in (inputs * numBuses, input.getNumSamples());
        juce::AudioBuffer<float> out (outputs * numBuses, input.getNumSamples());
        for (int c = 0; c < out.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.5f, out.getNumSamples());
        auto& inBuffers = inPlace ? out : in;
        for (int bus = 0; bus < numBuses; ++bus)
            for (int c = 0; c < inputs; ++c)
                inBuffers.copyFrom (bus * inputs + c, 0, input, c, 0, input.getNumSamples());

        std::vector<float*> inPointers ((size_t) inBuffers.getNumChannels()), outPointers ((size_t) out.getNumChannels());
        std::vector<Steinberg::Vst::AudioBusBuffers> inBuses ((size_t) numBuses), outBuses ((size_t) numBuses);
        for (int start = 0; start < input.getNumSamples(); start += blockLength)
        {
            const int n = std::min (blockLength, input.getNumSamples() - start);
            for (int c = 0; c < inBuffers.getNumChannels(); ++c)
                inPointers[(size_t) c] = inBuffers.getWritePointer (c, start);
            for (int c = 0; c < out.getNumChannels(); ++c)
                outPointers[(size_t) c] = out.getWritePointer (c, start);
            for (int bus = 0; bus < numBuses; ++bus)
            {
                inBuses[(size_t) bus].numChannels = inputs;
                inBuses[(size_t) bus].channelBuffers32 = inPointers.data() + bus * inputs;
                outBuses[(size_t) bus].numChannels = outputs;
                outBuses[(size_t) bus].channelBuffers32 = outPointers.data() + bus * outputs;
            }
            Steinberg::Vst::ProcessData data;
            data.processMode = Steinberg::Vst::kRealtime;
            data.symbolicSampleSize = Steinberg::Vst::kSample32;
            data.numSamples = n;
            data.numInputs = numBuses;
            data.numOutputs = numBuses;
            data.inputs = inBuses.data();
            data.outputs = outBuses.data();
            processor->process (data);
        }
        return out;
    }

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
};

Steinberg::Vst::SpeakerArrangement lowestBits (int n)
{
    return n >= 64 ? ~0ull : (1ull << n) - 1;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

void expectEarsOnFirstTwoOutputs (const juce::AudioBuffer<float>& output)
{
    EXPECT_GT (output.getMagnitude (0, 0, output.getNumSamples()), 0.001f);
    EXPECT_GT (output.getMagnitude (1, 0, output.getNumSamples()), 0.001f);
    for (int c = 2; c < output.getNumChannels(); ++c)
        EXPECT_EQ (output.getMagnitude (c, 0, output.getNumSamples()), 0.0f) << "output " << c;
}
} // namespace

// A host may process with the buses the plug-in starts with, never asking for others.
TEST (Vst3Interfaces, ProcessingWithTheStartingBusesRendersTheEars)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    InterfaceHost host (*plugin);
    ASSERT_TRUE (host.valid());
    host.start (512);
    const auto output = host.render (noise (24, 4096, 21u, 0.25f), 24, 512);
    ASSERT_TRUE (allFinite (output));
    expectEarsOnFirstTwoOutputs (output);
}

struct RefusedArrangementCase
{
    const char* name;
    Steinberg::Vst::SpeakerArrangement input, output;
    bool adoptsPluginsArrangement; // or passes the channels it asked for
    bool heard;                    // whether the host's buffers hold the channels the plug-in kept
};

void PrintTo (const RefusedArrangementCase& c, std::ostream* os) { *os << c.name; }

class Vst3RefusedArrangement : public ::testing::TestWithParam<RefusedArrangementCase>
{
};

// A host may go on after the plug-in refused its arrangement, with the channels it asked for
// or with those of the arrangement the plug-in reports instead. Where the host's buffers hold
// the plug-in's arrangement, the ears come out on the first two outputs; otherwise there is
// silence; never a crash or garbage.
TEST_P (Vst3RefusedArrangement, ProcessingGoesOnWithoutACrash)
{
    const auto& c = GetParam();
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    InterfaceHost host (*plugin);
    ASSERT_TRUE (host.valid());
    EXPECT_NE (host.arrange (c.input, c.output), Steinberg::kResultTrue);
    const int inputs = c.adoptsPluginsArrangement ? host.arrangedChannels (Steinberg::Vst::kInput)
                                                  : Steinberg::Vst::SpeakerArr::getChannelCount (c.input);
    const int outputs = c.adoptsPluginsArrangement ? host.arrangedChannels (Steinberg::Vst::kOutput)
                                                   : Steinberg::Vst::SpeakerArr::getChannelCount (c.output);
    host.start (512);
    const auto output = host.render (noise (inputs, 4096, 22u, 0.25f), outputs, 512);
    ASSERT_TRUE (allFinite (output));
    if (c.heard)
        expectEarsOnFirstTwoOutputs (output);
    else
        EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Arrangements, Vst3RefusedArrangement,
    ::testing::Values (RefusedArrangementCase { "ThreeToStereo", Steinberg::Vst::SpeakerArr::k30Cine, Steinberg::Vst::SpeakerArr::kStereo, false, false },
                       RefusedArrangementCase { "ThreeToThree", Steinberg::Vst::SpeakerArr::k30Cine, Steinberg::Vst::SpeakerArr::k30Cine, false, false },
                       RefusedArrangementCase { "SixToFour", Steinberg::Vst::SpeakerArr::k51, Steinberg::Vst::SpeakerArr::k40Cine, false, true },
                       RefusedArrangementCase { "ThreeToStereoAdopted", Steinberg::Vst::SpeakerArr::k30Cine, Steinberg::Vst::SpeakerArr::kStereo, true, true },
                       RefusedArrangementCase { "ThreeToThreeAdopted", Steinberg::Vst::SpeakerArr::k30Cine, Steinberg::Vst::SpeakerArr::k30Cine, true, true },
                       RefusedArrangementCase { "SixToFourAdopted", Steinberg::Vst::SpeakerArr::k51, Steinberg::Vst::SpeakerArr::k40Cine, true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

struct ArrangementCase
{
    const char* name;
    Steinberg::Vst::SpeakerArrangement arrangement;
    int configuration; // whose channel order is the arrangement's
    bool chosen;       // by the user, in a restored session; else the automatic choice
};

void PrintTo (const ArrangementCase& c, std::ostream* os) { *os << c.name; }

class Vst3Arrangement : public ::testing::TestWithParam<ArrangementCase>
{
};

// Host channel n of these arrangements is speaker n of the configuration, so the plug-in must
// render as the processor does with the configuration and the channels in the host's order;
// the ears come out on the host's first two outputs, as many outputs as inputs. A configuration
// chosen of another format than a named arrangement's takes the host's channels in the host's
// order too, not by their types.
TEST_P (Vst3Arrangement, RendersEachHostChannelAtItsSpeaker)
{
    const auto& c = GetParam();
    const int channels = Steinberg::Vst::SpeakerArr::getChannelCount (c.arrangement);
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    if (c.chosen)
    {
        const auto session = hostedStateWith (stateWithConfiguration (c.configuration));
        plugin->setStateInformation (session.getData(), (int) session.getSize());
    }
    InterfaceHost host (*plugin);
    ASSERT_TRUE (host.valid());
    ASSERT_EQ (host.arrange (c.arrangement, c.arrangement), Steinberg::kResultTrue);
    host.start (512);

    // A configuration restored before playback fades its channels in over the first block, which
    // the processor used directly, choosing automatically first, does not: the impulses come after it.
    const auto pulses = impulses (channels, 8000);
    juce::AudioBuffer<float> input (channels, 512 + pulses.getNumSamples());
    input.clear();
    for (int ch = 0; ch < channels; ++ch)
        input.copyFrom (ch, 512, pulses, ch, 0, pulses.getNumSamples());
    const auto hosted = host.render (input, channels, 512);
    auto direct = makeDirect ({ channels, channels, 48000.0, 512, stateWithConfiguration (c.configuration), {} });
    ASSERT_NE (direct, nullptr);
    const auto expected = renderDirect (*direct, input, 512, false);
    expectEarsOnFirstTwoOutputs (hosted);
    EXPECT_LE (largestDifference (hosted, expected, 2), 1.0e-6f);
}

struct ExcessBuffersCase
{
    const char* name;
    int channelsPerBus;
    int numBuses;
    bool inPlace;
};

void PrintTo (const ExcessBuffersCase& c, std::ostream* os) { *os << c.name; }

class Vst3ExcessBuffers : public ::testing::TestWithParam<ExcessBuffersCase>
{
};

// Ardour 7 on a stereo track with strict I/O arranges stereo, which the plug-in accepts, and
// then passes buffers for more channels than that. The stereo pair must be rendered as
// arranged; what the host put on further channels or buses is not heard, and their outputs
// are silent, whatever they held before and also when they are the input buffers.
TEST_P (Vst3ExcessBuffers, AStereoArrangementRendersTheStereoPair)
{
    const auto& c = GetParam();
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    InterfaceHost host (*plugin);
    ASSERT_TRUE (host.valid());
    ASSERT_EQ (host.arrange (Steinberg::Vst::SpeakerArr::kStereo, Steinberg::Vst::SpeakerArr::kStereo), Steinberg::kResultTrue);
    host.start (512);

    const auto stereo = impulses (2, 8000);
    auto input = noise (c.channelsPerBus, stereo.getNumSamples(), 23u, 0.25f);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 0, stereo, ch, 0, stereo.getNumSamples());
    const auto hosted = host.render (input, c.channelsPerBus, 512, c.numBuses, c.inPlace);

    auto direct = makeDirect ({ 2, 2, 48000.0, 512, {}, {} });
    ASSERT_NE (direct, nullptr);
    const auto expected = renderDirect (*direct, stereo, 512, false);
    expectEarsOnFirstTwoOutputs (hosted);
    EXPECT_LE (largestDifference (hosted, expected, 2), 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Hosts, Vst3ExcessBuffers,
                          ::testing::Values (ExcessBuffersCase { "TheStartingBusesChannels", 24, 1, false },
                                             ExcessBuffersCase { "OneChannelMore", 3, 1, false },
                                             ExcessBuffersCase { "ASecondBus", 2, 2, false },
                                             ExcessBuffersCase { "MoreChannelsAndBuses", 8, 3, false },
                                             ExcessBuffersCase { "OneChannelMoreInPlace", 3, 1, true },
                                             ExcessBuffersCase { "MoreChannelsAndBusesInPlace", 8, 3, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// JUCE's discrete sets as the wrapper turns them into speaker bits: M, then bits 28 and up.
Steinberg::Vst::SpeakerArrangement juceDiscreteBits (int n)
{
    return Steinberg::Vst::kSpeakerM | (lowestBits (n - 1) << 28);
}

INSTANTIATE_TEST_SUITE_P (
    Arrangements, Vst3Arrangement,
    ::testing::Values (ArrangementCase { "Surround51", Steinberg::Vst::SpeakerArr::k51, 4, false },
                       ArrangementCase { "Surround71", Steinberg::Vst::SpeakerArr::k71Music, 8, false },
                       ArrangementCase { "Surround712", Steinberg::Vst::SpeakerArr::k71_2, 18, false },
                       ArrangementCase { "Surround514", Steinberg::Vst::SpeakerArr::k51_4, 20, false },
                       ArrangementCase { "Surround714", Steinberg::Vst::SpeakerArr::k71_4, 21, false },
                       ArrangementCase { "Surround71WithAnEightPointZero", Steinberg::Vst::SpeakerArr::k71Music, 12, true },
                       ArrangementCase { "Surround714WithAFivePointOnePointSix", Steinberg::Vst::SpeakerArr::k71_4, 23, true },
                       ArrangementCase { "LowestTenBits", lowestBits (10), 18, false },
                       ArrangementCase { "JuceDiscrete12", juceDiscreteBits (12), 21, false },
                       ArrangementCase { "JuceDiscrete14", juceDiscreteBits (14), 25, false },
                       ArrangementCase { "JuceDiscrete24", juceDiscreteBits (24), 25, false }),
    [] (const auto& info) { return std::string (info.param.name); });

struct NamedLayoutCase
{
    const char* name;
    juce::AudioChannelSet set;
    int configuration;
};

void PrintTo (const NamedLayoutCase& c, std::ostream* os) { *os << c.name; }

class Vst3NamedLayout : public ::testing::TestWithParam<NamedLayoutCase>
{
};

// Through JUCE's host, channel c of a named layout carries JUCE's channel type c. Each channel
// must sound at the speaker of its type: the configuration's, or for a type the configuration
// has none of, the speaker of that type in 22.2 (configuration 27).
TEST_P (Vst3NamedLayout, EachChannelSoundsAtTheSpeakerOfItsType)
{
    const auto& c = GetParam();
    const int channels = c.set.size();
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.set);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (plugin->setBusesLayout (layout));
    plugin->setRateAndBufferSizeDetails (48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    const auto input = impulses (channels, 8000);
    const auto hosted = renderDirect (*plugin, input, 512, false);

    // The same impulses placed on the speakers of their types, in one or two direct renders.
    const auto& configured = orvalune::SpeakerLayout::get (c.configuration);
    const auto* configuredTypes = orvalune::ChannelRouting::channelTypesOf (c.configuration);
    const auto* spareTypes = orvalune::ChannelRouting::channelTypesOf (27);
    juce::AudioBuffer<float> onSpeakers (configured.numChannels, input.getNumSamples()), onSpare (24, input.getNumSamples());
    onSpeakers.clear();
    onSpare.clear();
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto type = c.set.getTypeOfChannel (ch);
        const auto* speaker = std::find (configuredTypes, configuredTypes + configured.numChannels, type);
        if (speaker != configuredTypes + configured.numChannels)
            onSpeakers.copyFrom ((int) (speaker - configuredTypes), 0, input, ch, 0, input.getNumSamples());
        else
        {
            const auto* spare = std::find (spareTypes, spareTypes + 24, type);
            ASSERT_NE (spare, spareTypes + 24) << "channel " << ch;
            onSpare.copyFrom ((int) (spare - spareTypes), 0, input, ch, 0, input.getNumSamples());
        }
    }
    auto direct = makeDirect ({ configured.numChannels, 2, 48000.0, 512, stateWithConfiguration (c.configuration), {} });
    ASSERT_NE (direct, nullptr);
    auto expected = renderDirect (*direct, onSpeakers, 512, false);
    if (onSpare.getMagnitude (0, onSpare.getNumSamples()) > 0.0f)
    {
        auto spareDirect = makeDirect ({ 24, 2, 48000.0, 512, stateWithConfiguration (27), {} });
        ASSERT_NE (spareDirect, nullptr);
        const auto spare = renderDirect (*spareDirect, onSpare, 512, false);
        for (int ear = 0; ear < 2; ++ear)
            expected.addFrom (ear, 0, spare, ear, 0, spare.getNumSamples());
    }
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f);
    EXPECT_LE (largestDifference (hosted, expected, 2), 1.0e-6f);
}

using Set = juce::AudioChannelSet;
INSTANTIATE_TEST_SUITE_P (Layouts, Vst3NamedLayout,
                          ::testing::Values (NamedLayoutCase { "Mono", Set::mono(), 0 },
                                             NamedLayoutCase { "Stereo", Set::stereo(), 1 },
                                             NamedLayoutCase { "Quad", Set::quadraphonic(), 2 },
                                             NamedLayoutCase { "Surround51", Set::create5point1(), 4 },
                                             NamedLayoutCase { "Surround71", Set::create7point1(), 8 },
                                             NamedLayoutCase { "Surround512", Set::create5point1point2(), 17 },
                                             NamedLayoutCase { "Surround712", Set::create7point1point2(), 18 },
                                             NamedLayoutCase { "Surround514", Set::create5point1point4(), 20 },
                                             NamedLayoutCase { "Surround714", Set::create7point1point4(), 21 },
                                             NamedLayoutCase { "Surround716", Set::create7point1point6(), 25 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A session whose JUCE-private trailer is damaged (one flipped bit in the length before
// "JUCEPrivateData") is restored without crashing the host, and the plug-in goes on rendering.
TEST (Vst3Host, ADamagedStateTrailerDoesNotCrash)
{
    auto source = loadPrepared (2, 2, 512);
    ASSERT_NE (source, nullptr);
    findParameter (*source, "Gain")->setValueNotifyingHost (0.5f);
    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock component;
    ASSERT_TRUE (component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()));
    const juce::String marker ("JUCEPrivateData");
    ASSERT_GT (component.getSize(), (size_t) marker.length() + 8);
    const size_t lengthAt = component.getSize() - (size_t) marker.length() - 8;

    for (int bit : { 0, 5, 20, 31, 40, 63 })
    {
        auto damaged = component;
        static_cast<unsigned char*> (damaged.getData())[lengthAt + (size_t) bit / 8] ^= (unsigned char) (1u << (bit % 8));
        auto plugin = loadPrepared (2, 2, 512);
        ASSERT_NE (plugin, nullptr);
        const auto state = hostedStateWith (damaged);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        const auto output = renderDirect (*plugin, noise (2, 2048, 3u, 0.25f), 512, false);
        EXPECT_GT (output.getMagnitude (0, 0, output.getNumSamples()), 0.0f) << "bit " << bit;
    }
}
