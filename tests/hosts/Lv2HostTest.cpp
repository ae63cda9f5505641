// Loads the built LV2 bundle with the lilv test host, checks what its description tells hosts,
// renders WAV files through it and compares with the processor used directly.

#include "hosts/DirectRender.h"
#include "hosts/Lv2TestHost.h"
#include "layouts/SpeakerLayout.h"
#include "processor/GainParameter.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <cstdlib>
#include <optional>

using namespace orvalune::test;
using orvalune::testhost::Lv2TestHost;

namespace
{
// The port counts the bundle should declare; the direct processor in the comparisons gets the same
// bus widths, so both sides see 24 inputs and 2 outputs.
constexpr int lv2Inputs = 24;
constexpr int lv2Outputs = 2;

// The built bundle, or an installed one named by the environment.
std::string bundle()
{
    // Setting the variable points every test at another bundle path instead of the build output.
    const char* installed = std::getenv ("ORVALUNE_LV2_BUNDLE");
    return installed != nullptr ? installed : ORVALUNE_LV2_BUNDLE;
}

// One host shared by all tests in the process, built on first use from the plug-in bundle and the
// core vocabulary bundle, so the bundles are loaded once.
Lv2TestHost& host()
{
    static Lv2TestHost instance ({ bundle(), ORVALUNE_LV2_CORE_BUNDLE }, ORVALUNE_LV2_URI);
    return instance;
}

// Writes 32-bit samples at the buffer's channel count. A failing ASSERT here returns only from
// this helper, so the test is marked failed but the caller carries on.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

// A file the reader cannot open gives an empty buffer and leaves sampleRate untouched, which the
// caller's channel count assertion then catches.
juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return buffer;
}

// The processor blob a saved LV2 state carries: JUCE's wrapper stores it as one string property
// (JUCE's own base-64 form of the blob). Empty when the state is not of that shape.
juce::MemoryBlock blobOf (const Lv2TestHost::State& state)
{
    juce::MemoryBlock blob;
    // The blob stays empty unless the state is exactly one string property; fromUTF8 reads the
    // stored text up to its terminating zero.
    if (state.size() == 1 && state.front().type == LV2_ATOM__String)
        blob.fromBase64Encoding (juce::String::fromUTF8 (state.front().value.data()));
    return blob;
}

// A state carrying `blob`, under the key and type that the plug-in itself used when it saved.
Lv2TestHost::State stateCarrying (const Lv2TestHost::State& saved, const juce::MemoryBlock& blob)
{
    // Copying the saved state keeps the key, type and flags the plug-in wrote, and only the first
    // property's bytes are replaced. An empty template comes back empty, which render treats as no
    // state to restore.
    Lv2TestHost::State state = saved;
    if (state.empty())
        return state;
    const auto text = blob.toBase64Encoding();
    // The terminating zero is copied too, so the value is a zero-terminated string as string atoms
    // are and blobOf can read it back.
    state.front().value.assign (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1);
    return state;
}

// A state as the plug-in saves it after a short run with default settings.
const Lv2TestHost::State& defaultSavedState()
{
    // Computed once on first use from a 64-frame silent stereo render with default options; its
    // saved state is the template that stateCarrying reuses.
    static const Lv2TestHost::State state = [] {
        orvalune::testhost::WavData silence;
        silence.channels.assign (2, std::vector<float> (64, 0.0f));
        return host().render (silence, {}).savedState;
    }();
    return state;
}

// Copies each channel into the host's sample vectors; toBuffer below does the reverse.
orvalune::testhost::WavData toWavData (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    orvalune::testhost::WavData data;
    data.sampleRate = sampleRate;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        data.channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return data;
}

juce::AudioBuffer<float> toBuffer (const orvalune::testhost::WavData& data)
{
    juce::AudioBuffer<float> buffer (data.numChannels(), data.numFrames());
    for (int c = 0; c < data.numChannels(); ++c)
        buffer.copyFrom (c, 0, data.channels[(size_t) c].data(), data.numFrames());
    return buffer;
}
} // namespace

TEST (Lv2Host, TheBundleDescribesThePluginToHosts)
{
    ASSERT_TRUE (host().foundPlugin()) << "no plug-in " ORVALUNE_LV2_URI " in " << bundle();
    // Every expectation below reads the plug-in's data through the lilv world only; no instance is
    // created.
    const auto d = host().describe();

    EXPECT_EQ (d.uri, "https://velmora.audio/plugins/orvalune");
    EXPECT_EQ (d.name, "Orvalune");
    EXPECT_EQ (d.authorName, "Velmora");
    EXPECT_EQ (d.classUri, LV2_CORE__SpatialPlugin);
    EXPECT_EQ (d.revision, "1.0.0");
    EXPECT_EQ (d.minorVersion, 0);
    EXPECT_EQ (d.microVersion, 0);

    // No channel negotiation in LV2: one fixed port set.
    EXPECT_EQ (d.audioInputs, lv2Inputs);
    EXPECT_EQ (d.audioOutputs, lv2Outputs);
    // The inputs are named after the speakers of the configuration an instance starts with;
    // their symbols, which sessions keep connections by, are JUCE's.
    const auto& speakers = orvalune::SpeakerLayout::get (orvalune::SpeakerLayout::automaticId (lv2Inputs, orvalune::Host::other));
    // The layout's name holds its speaker names after " - ", separated by spaces, and their count
    // must match the layout's channels before they are used as expected port names.
    const auto speakerNames = juce::StringArray::fromTokens (juce::String (speakers.name).fromFirstOccurrenceOf (" - ", false, false), " ", {});
    ASSERT_EQ (speakerNames.size(), speakers.numChannels);
    ASSERT_EQ (d.audioInputNames.size(), (size_t) lv2Inputs);
    for (int port = 0; port < lv2Inputs; ++port)
    {
        const auto number = std::to_string (port + 1);
        // Ports beyond the layout's channels get the numbered name only; symbols are numbered from
        // 1 for every port.
        EXPECT_EQ (d.audioInputNames[(size_t) port], "Audio In " + number + (port < speakers.numChannels ? " (" + speakerNames[port].toStdString() + ")" : ""));
        EXPECT_EQ (d.audioInputSymbols[(size_t) port], "audio_in_" + number);
    }
    EXPECT_EQ (d.atomInputs, 1);
    EXPECT_EQ (d.atomOutputs, 1);
    EXPECT_TRUE (d.midiInput);
    EXPECT_FALSE (d.midiOutput);
    EXPECT_TRUE (d.hasLatencyPort);
    EXPECT_TRUE (d.hasEnabledPort); // the format's bypass

    // urisOf returns the URIs sorted, so this list is written in sorted order, and an extra
    // feature fails the comparison as surely as a missing one.
    const std::vector<std::string> required { LV2_BUF_SIZE__boundedBlockLength, LV2_OPTIONS__options, LV2_URID__map };
    EXPECT_EQ (d.requiredFeatures, required);
    EXPECT_NE (std::find (d.extensionData.begin(), d.extensionData.end(), LV2_STATE__interface), d.extensionData.end());

    // "Gain" and the head's: bypass goes through the enabled port, not a parameter. The bundle
    // lists them in no particular order; hosts keep automation by their URIs.
    ASSERT_EQ (d.parameters.size(), 5u);
    // A missing label records a non-fatal failure and yields a default parameter, so later checks
    // fail on their values instead of reading past the end.
    auto parameter = [&d] (const std::string& label)
    {
        const auto found = std::find_if (d.parameters.begin(), d.parameters.end(), [&] (const auto& p) { return p.label == label; });
        EXPECT_NE (found, d.parameters.end()) << label;
        return found != d.parameters.end() ? *found : decltype (d.parameters)::value_type {};
    };
    const auto gain = parameter ("Gain");
    EXPECT_EQ (gain.uri, ORVALUNE_LV2_URI ":gain");
    EXPECT_EQ (gain.range, LV2_ATOM__Float);
    // Generic controls show decibels and degrees over their real ranges.
    EXPECT_NEAR (gain.defaultValue, 0.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (gain.minimum, -90.0f);
    EXPECT_FLOAT_EQ (gain.maximum, 10.0f);
    for (const auto& [label, id] : { std::pair { "Yaw", ":yaw" }, { "Pitch", ":pitch" }, { "Roll", ":roll" }, { "Recentre", ":recentre" } })
        EXPECT_EQ (parameter (label).uri, std::string (ORVALUNE_LV2_URI) + id);
    EXPECT_FLOAT_EQ (parameter ("Yaw").minimum, -180.0f);
    EXPECT_FLOAT_EQ (parameter ("Pitch").maximum, 90.0f);
    EXPECT_NEAR (parameter ("Roll").defaultValue, 0.0f, 1.0e-4f);
    EXPECT_EQ (gain.unit, LV2_UNITS__db);
    for (const char* angle : { "Yaw", "Pitch", "Roll" })
        EXPECT_EQ (parameter (angle).unit, LV2_UNITS__degree) << angle;
}

TEST (Lv2Host, SavesTheProcessorStateAfterTheAutomaticChoice)
{
    ASSERT_TRUE (host().foundPlugin());
    // documentOf returns null unless the blob has the processor's header and parses as XML.
    const auto blob = blobOf (defaultSavedState());
    const auto document = documentOf (blob);
    ASSERT_NE (document, nullptr) << "the saved state does not carry the processor's blob";
    // 24 inputs give configuration 25.
    EXPECT_EQ (document->getChildElementAllSubText ("inputConfigID", {}), "25");
    // The gain is stored in normalised form, not in decibels.
    EXPECT_EQ (document->getChildElementAllSubText ("Gain", {}), "0.9");
}

// One case of the render test; the direct processor gets the same configuration, gain, block
// length and rate as the plug-in.
struct Lv2RenderCase
{
    const char* name;
    int fileChannels;
    int configuration; // restored through the state interface; -1 = the automatic choice
    std::optional<float> gainDecibels; // what an LV2 host sends
    bool withMidi;
    int blockLength;
    double sampleRate;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo (const Lv2RenderCase& c, std::ostream* os) { *os << c.name; }

class Lv2Render : public ::testing::TestWithParam<Lv2RenderCase>
{
};

TEST_P (Lv2Render, WavFileRendersAsTheProcessorDoes)
{
    ASSERT_TRUE (host().foundPlugin());
    const auto& c = GetParam();
    const orvalune::test::ScratchDirectory scratch ("orvalune-lv2-host");
    // The extra 37 frames keep the length off a block multiple: at 48 kHz 19237 frames are 37
    // blocks of 512 plus 293, or 40 blocks of 480 plus 37, so the last block is short.
    const int frames = (int) (c.sampleRate * 0.4) + 37;

    auto input = noise (c.fileChannels, frames, 7u + (unsigned) c.fileChannels, 0.25f);
    for (int ch = 0; ch < c.fileChannels; ++ch)
        input.setSample (ch, 100 + 250 * ch, 0.9f); // an impulse per channel, at its own time
    writeWav (scratch.file ("in.wav"), input, c.sampleRate);

    Lv2TestHost::RenderOptions options;
    options.blockLength = (std::uint32_t) c.blockLength;
    DirectSetup direct { lv2Inputs, lv2Outputs, c.sampleRate, c.blockLength, {}, {} };
    if (c.configuration >= 0)
    {
        // Both sides receive the same blob: the processor as its state, the plug-in wrapped in the
        // saved-state template.
        direct.state = stateWithConfiguration (c.configuration);
        options.stateToRestore = stateCarrying (defaultSavedState(), direct.state);
    }
    if (c.gainDecibels)
    {
        // The host sends decibels under the label, while setValue on the processor takes a
        // normalised value, so the direct side gets the converted figure.
        options.parameters["Gain"] = *c.gainDecibels;
        direct.parameters["Gain"] = orvalune::GainParameter::normalisedFor (*c.gainDecibels);
    }
    if (c.withMidi) // accepted and ignored
        for (int i = 0; i < 40; ++i)
            options.midi.push_back ({ (std::int64_t) i * 397, { 0x90, (std::uint8_t) (36 + i), 100 } });

    const auto result = host().renderFile (scratch.file ("in.wav").getFullPathName().toStdString(),
                                           scratch.file ("out.wav").getFullPathName().toStdString(), options);
    ASSERT_TRUE (result.ok) << result.error;
    // Exact equality: 512 frames of latency is expected for every case here, whatever the rate or
    // block length.
    EXPECT_EQ (result.reportedLatency, 512.0f);

    double outputRate = 0;
    const auto output = readWav (scratch.file ("out.wav"), outputRate);
    ASSERT_EQ (output.getNumChannels(), lv2Outputs);
    // The host stops once it has as many frames as the input, so the file keeps the input's
    // length.
    ASSERT_EQ (output.getNumSamples(), frames);
    EXPECT_EQ (outputRate, c.sampleRate);

    auto processor = makeDirect (direct);
    ASSERT_NE (processor, nullptr);
    // Latency compensation on the direct side matches the host's dropped start.
    const auto expected = renderDirect (*processor, input, c.blockLength, true);

    // Both ears must carry real signal, so a render that is silent on both sides cannot pass the
    // comparison.
    EXPECT_GT (expected.getMagnitude (0, frames), 0.01f);
    EXPECT_GT (expected.getMagnitude (1, frames), 0.01f);
    EXPECT_LE (largestDifference (output, expected, lv2Outputs), 1.0e-6f);

    // What the plug-in saves afterwards is the processor's state, with the settings in force.
    const auto document = documentOf (blobOf (result.savedState));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildElementAllSubText ("inputConfigID", {}),
               juce::String (c.configuration >= 0 ? c.configuration : 25));
    EXPECT_EQ (document->getChildElementAllSubText ("Gain", {}), juce::String ((double) orvalune::GainParameter::normalisedFor (c.gainDecibels.value_or (0.0f))));
}

INSTANTIATE_TEST_SUITE_P (
    Files, Lv2Render,
    ::testing::Values (Lv2RenderCase { "StereoFileAsStereo", 2, 1, {}, false, 512, 48000.0 },
                       Lv2RenderCase { "SixChannelFileAs5point1WithGainAndMidi", 6, 4, -40.0f, true, 480, 48000.0 },
                       Lv2RenderCase { "StereoFileWithTheAutomaticChoice", 2, -1, {}, false, 1024, 44100.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Lv2Host, StateRestoredIntoANewInstanceRendersTheSame)
{
    ASSERT_TRUE (host().foundPlugin());
    const auto input = toWavData (noise (6, 6000, 3u, 0.25f), 48000.0);

    Lv2TestHost::RenderOptions first;
    // The first run sets configuration 4 through the state and gain through a parameter message;
    // the second restores only what the first saved and sends nothing. Equal output and blobs
    // therefore show both settings travel through the saved state.
    first.stateToRestore = stateCarrying (defaultSavedState(), stateWithConfiguration (4));
    first.parameters["Gain"] = -65.0f; // decibels
    const auto a = host().render (input, first);
    ASSERT_TRUE (a.ok) << a.error;

    Lv2TestHost::RenderOptions second;
    second.stateToRestore = a.savedState;
    const auto b = host().render (input, second);
    ASSERT_TRUE (b.ok) << b.error;

    EXPECT_EQ (blobOf (b.savedState), blobOf (a.savedState));
    EXPECT_LE (largestDifference (toBuffer (b.output), toBuffer (a.output), lv2Outputs), 1.0e-6f);
}

TEST (Lv2Host, DisabledPluginRunsTheBypassedPath)
{
    ASSERT_TRUE (host().foundPlugin());
    const auto input = noise (6, 3000, 11u, 0.25f);

    Lv2TestHost::RenderOptions options;
    // The enabled port is set to 0 and the output is not shifted, so the bypassed signal is
    // compared as it leaves the plug-in; the direct render runs with compensation off and bypass
    // on to match.
    options.enabled = false;
    options.compensateLatency = false;
    const auto result = host().render (toWavData (input, 48000.0), options);
    ASSERT_TRUE (result.ok) << result.error;
    const auto output = toBuffer (result.output);

    auto processor = makeDirect ({ lv2Inputs, lv2Outputs, 48000.0, 512, {}, {} });
    ASSERT_NE (processor, nullptr);
    const auto expected = renderDirect (*processor, input, 512, false, true);
    EXPECT_LE (largestDifference (output, expected, lv2Outputs), 1.0e-6f);

    // Once the switch to bypass has faded over its first block, the first two inputs come out
    // undelayed.
    for (int ear = 0; ear < lv2Outputs; ++ear)
        for (int i = 512; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ear, i), input.getSample (ear, i)) << "ear " << ear << ", sample " << i;
}
