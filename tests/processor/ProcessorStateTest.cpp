#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
juce::MemoryBlock blobOf (const juce::String& xml)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return blob;
}

void restore (OrvaluneAudioProcessor& processor, const juce::String& xml)
{
    const auto blob = blobOf (xml);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

juce::String xmlOf (OrvaluneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

bool sameSettings (const orvalune::ProcessorSettings& a, const orvalune::ProcessorSettings& b)
{
    return a.inputConfigID == b.inputConfigID && a.lfeLowpass == b.lfeLowpass && a.sofaPath == b.sofaPath
           && a.hrirSource == b.hrirSource && a.builtinVariant == b.builtinVariant
           && a.soloActive == b.soloActive;
}
} // namespace

TEST (ProcessorState, ANewInstanceWritesTheDocumentByteForByte)
{
    OrvaluneAudioProcessor processor (Host::other);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    const std::string xml = "<Root><Gain>0.9</Gain><inputConfigID>-1</inputConfigID><lfeFilterType>0</lfeFilterType>"
                            "<SofaPresetName></SofaPresetName><idxHrirType>0</idxHrirType>"
                            "<idxDefaultFilterType>1</idxDefaultFilterType></Root>";
    std::string expected = "VC2!";
    for (int shift = 0; shift < 32; shift += 8)
        expected += (char) ((xml.size() >> shift) & 0xff);
    expected += xml;
    expected += '\0';
    EXPECT_EQ (std::string (static_cast<const char*> (blob.getData()), blob.getSize()), expected);
}

// Sessions saved by earlier versions: restored and saved again, each comes back byte for byte,
// odd values such as a low-pass mode of 2 included.
TEST (ProcessorState, SavedSessionsComeBackByteForByte)
{
    const auto seeds = juce::File (ORVALUNE_TEST_SOURCE_DIR).getChildFile ("tests/fuzz/state-seeds");
    for (const char* name : { "new-instance", "automatic-2-channels", "automatic-6-channels", "automatic-12-channels",
                              "automatic-24-channels", "configuration-29-lfe-gain", "missing-sofa-escaped",
                              "measured-sofa" })
    {
        juce::MemoryBlock saved;
        ASSERT_TRUE (seeds.getChildFile (juce::String (name) + ".blob").loadFileAsData (saved)) << name;
        OrvaluneAudioProcessor processor (Host::other);
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock again;
        processor.getStateInformation (again);
        EXPECT_EQ (again, saved) << name;
    }

    auto processor = makeProcessor (6);
    restore (*processor, "<Root><lfeFilterType>2</lfeFilterType><idxHrirType>5</idxHrirType>"
                         "<idxDefaultFilterType>-3</idxDefaultFilterType></Root>");
    EXPECT_EQ (xmlOf (*processor), "<Root><Gain>0.9</Gain><inputConfigID>4</inputConfigID><lfeFilterType>2</lfeFilterType>"
                                   "<SofaPresetName></SofaPresetName><idxHrirType>5</idxHrirType>"
                                   "<idxDefaultFilterType>-3</idxDefaultFilterType></Root>");
}

TEST (ProcessorState, RoundTripsEverySetting)
{
    auto original = makeProcessor (24);
    original->setInputConfiguration (28);
    original->setLfeLowpass (LfeLowpassMode::on);
    original->setBuiltinVariant (BuiltinVariant::mirrorExact);
    original->setHrirSource (HrirSource::sofa);
    original->setSofaFile ("/nowhere/missing.sofa");
    original->getGainParameter().setValueNotifyingHost (0.25f);

    juce::MemoryBlock blob;
    original->getStateInformation (blob);
    auto copy = makeProcessor (24);
    copy->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (xmlOf (*copy), xmlOf (*original));
    EXPECT_EQ (copy->getSettings().inputConfigID, 28);
    EXPECT_EQ (copy->getSettings().sofaPath, "/nowhere/missing.sofa");
    EXPECT_FALSE (copy->getSettings().isSofaLoaded());
    EXPECT_FLOAT_EQ (copy->getGainParameter().getValue(), 0.25f);
}

TEST (ProcessorState, ElementNamesIgnoreCaseAndOnlyTheGivenFieldsChange)
{
    auto processor = makeProcessor (6);
    const auto before = processor->getSettings();
    processor->consumeDisplayUpdate();

    restore (*processor, "<Whatever><gain>0.5</gain></Whatever>");
    EXPECT_FLOAT_EQ (processor->getGainParameter().getValue(), 0.5f);
    EXPECT_FLOAT_EQ (GainParameter::linearGainFor (processor->getGainParameter().getValue()), 0.01f); // -40 dB
    EXPECT_TRUE (sameSettings (processor->getSettings(), before));
    EXPECT_TRUE (processor->consumeDisplayUpdate());
}

TEST (ProcessorState, ElementsApplyInDocumentOrder)
{
    auto processor = makeProcessor (24);
    restore (*processor, "<Root><inputConfigID>4</inputConfigID><INPUTCONFIGID>21</INPUTCONFIGID>"
                         "<idxDefaultFilterType>0</idxDefaultFilterType><idxDefaultFilterType>7</idxDefaultFilterType>"
                         "<lfeFilterType>1</lfeFilterType><lfeFilterType>0</lfeFilterType></Root>");
    const auto s = processor->getSettings();
    EXPECT_EQ (s.inputConfigID, 21);
    EXPECT_EQ (s.builtinVariant, BuiltinVariant::measured);
    EXPECT_EQ (s.lfeLowpass, LfeLowpassMode::off);
}

struct NumberCase
{
    const char* element;
    const char* text;
    int expected;
};

class StateNumbers : public ::testing::TestWithParam<NumberCase>
{
};

// Integer fields read from text, including values no int holds: those are clamped rather than
// converted with undefined behaviour.
TEST_P (StateNumbers, ReadAsTheFieldExpects)
{
    const auto [element, text, expected] = GetParam();
    auto processor = makeProcessor (6);
    restore (*processor, juce::String ("<Root><") + element + ">" + text + "</" + element + "></Root>");
    const auto s = processor->getSettings();
    const juce::String name (element);
    const int actual = name == "inputConfigID" ? s.inputConfigID
                     : name == "lfeFilterType" ? static_cast<int> (s.lfeLowpass)
                     : name == "idxHrirType"   ? static_cast<int> (s.hrirSource)
                                               : static_cast<int> (s.builtinVariant);
    EXPECT_EQ (actual, expected) << element << " " << text;
}

INSTANTIATE_TEST_SUITE_P (
    TextForms, StateNumbers,
    ::testing::Values (NumberCase { "inputConfigID", "57", 57 }, NumberCase { "inputConfigID", "12.9", 12 },
                       NumberCase { "inputConfigID", "abc", 0 }, NumberCase { "inputConfigID", "1e30", 2147483647 },
                       NumberCase { "inputConfigID", "-1e30", -2147483647 - 1 }, NumberCase { "inputConfigID", "nan", 0 },
                       NumberCase { "inputConfigID", "inf", 2147483647 }, NumberCase { "lfeFilterType", "3", 3 },
                       NumberCase { "idxHrirType", "  -2xyz", -2 }, NumberCase { "idxHrirType", "99999999999", 2147483647 },
                       NumberCase { "idxDefaultFilterType", "7", 1 }, NumberCase { "idxDefaultFilterType", "-3", -3 },
                       NumberCase { "idxDefaultFilterType", "+0", 0 }, NumberCase { "idxDefaultFilterType", "x1", 0 },
                       NumberCase { "inputConfigID", "+1", 1 }, NumberCase { "inputConfigID", "+21", 21 },
                       NumberCase { "lfeFilterType", "+1", 1 }, NumberCase { "lfeFilterType", "+2", 2 },
                       NumberCase { "idxHrirType", "+1", 1 }, NumberCase { "idxHrirType", "+2", 2 },
                       NumberCase { "idxDefaultFilterType", "+1", 1 }, NumberCase { "idxDefaultFilterType", "+7", 1 }));

TEST (ProcessorState, AnOutOfRangeConfigurationRendersMonoAndIsSavedBack)
{
    auto processor = makeProcessor (6);
    restore (*processor, "<Root><inputConfigID>1e30</inputConfigID></Root>");
    EXPECT_EQ (processor->getSettings().numLayoutChannels, 1);
    EXPECT_TRUE (xmlOf (*processor).contains ("<inputConfigID>2147483647</inputConfigID>"));
    const auto output = processInBlocks (*processor, noise (6, 2048, 1), 512);
    EXPECT_GT (output.getMagnitude (0, 0, 2048), 0.0f);
}

// A restored gain is held to the range a host can set: a value of 2 would otherwise be +110 dB.
TEST (ProcessorState, RestoredGainsAreHeldToTheParametersRange)
{
    const std::pair<const char*, float> cases[] = { { "nan", 0.9f }, { "inf", 1.0f }, { "-inf", 0.0f },
                                                    { "1e30", 1.0f }, { "2", 1.0f },   { "1.5", 1.0f },
                                                    { "-0.5", 0.0f }, { "0.75", 0.75f } };
    for (const auto& [text, expected] : cases)
    {
        auto processor = makeProcessor (2);
        restore (*processor, juce::String ("<Root><Gain>") + text + "</Gain></Root>");
        EXPECT_FLOAT_EQ (processor->getGainParameter().getValue(), expected) << text;
    }

    // Noise at -6 dBFS with the state's gain of 2 stays within the +10 dB the range allows.
    auto loud = makeProcessor (2);
    restore (*loud, "<Root><Gain>2</Gain></Root>");
    const auto output = processInBlocks (*loud, noise (2, 8192, 3), 512);
    EXPECT_LT (output.getMagnitude (0, 8192), 100.0f); // unheld, peaks near 1e4
}

TEST (ProcessorState, BlobsThatAreNotStateChangeNothing)
{
    auto processor = makeProcessor (6);
    const auto before = processor->getSettings();
    processor->consumeDisplayUpdate();

    const auto good = blobOf ("<Root><inputConfigID>5</inputConfigID></Root>");
    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    const juce::MemoryBlock zeroLength = blobOf ("");
    const juce::MemoryBlock notXml = blobOf ("this is not xml");

    processor->setStateInformation (good.getData(), 8);
    processor->setStateInformation (wrongMagic.getData(), (int) wrongMagic.getSize());
    processor->setStateInformation (zeroLength.getData(), (int) zeroLength.getSize());
    processor->setStateInformation (notXml.getData(), (int) notXml.getSize());
    processor->setStateInformation (nullptr, 0);

    EXPECT_TRUE (sameSettings (processor->getSettings(), before));
    EXPECT_FALSE (processor->consumeDisplayUpdate());
}

// The texts hosts show for the parameters are checked in HostParameterTest.
TEST (ProcessorParameter, GainComesFirstAndThereIsOneProgram)
{
    OrvaluneAudioProcessor processor (Host::other);
    auto& gain = processor.getGainParameter();
    EXPECT_EQ (gain.getName (100), "Gain");
    EXPECT_FLOAT_EQ (gain.getDefaultValue(), 0.9f);
    EXPECT_TRUE (gain.isAutomatable());
    // Gain first; the head-tracking parameters follow it.
    EXPECT_EQ (processor.getParameters().size(), 5);
    EXPECT_EQ (processor.getParameters()[0], &gain);
    EXPECT_EQ (processor.getProgramName (5), "Default");
    EXPECT_EQ (processor.getNumPrograms(), 1);
}

// Saved sessions that sent JUCE's XML parser past the end of its text or into an endless loop
// (found by fuzzing): restoring them returns and changes nothing.
TEST (ProcessorState, MalformedTextIsRefusedBeforeParsing)
{
    const char* documents[] = { "<T>\xff", "<Root><Gain><?p?>0.5</Gain></Root>", "<-><?\?>>", "<Root><Gain>0.5</Gain></Root><?pi?>" };
    for (const char* text : documents)
    {
        auto processor = makeProcessor (6);
        const auto before = processor->getSettings();
        processor->consumeDisplayUpdate();
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) std::strlen (text));
        out.write (text, std::strlen (text));
        out.writeByte (0);
        out.flush();
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_TRUE (sameSettings (processor->getSettings(), before)) << text;
        EXPECT_FLOAT_EQ (processor->getGainParameter().getValue(), 0.9f) << text;
        EXPECT_FALSE (processor->consumeDisplayUpdate()) << text;
    }

    // A declaration before the document is still accepted, as JUCE's own wrapper writes one.
    auto processor = makeProcessor (6);
    restore (*processor, "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Root><Gain>0.5</Gain></Root>");
    EXPECT_FLOAT_EQ (processor->getGainParameter().getValue(), 0.5f);
}

// Head-tracking settings follow the six elements, each only when it differs from its default,
// and come back exactly; a session without them returns every one to its default.
TEST (ProcessorState, HeadTrackingSettingsAreSavedOnlyWhenTheyDifferFromTheirDefaults)
{
    const juce::String plain = "<Root><Gain>0.9</Gain><inputConfigID>4</inputConfigID><lfeFilterType>0</lfeFilterType>"
                               "<SofaPresetName></SofaPresetName><idxHrirType>0</idxHrirType>"
                               "<idxDefaultFilterType>1</idxDefaultFilterType></Root>";
    OrvaluneAudioProcessor processor (Host::other);
    restore (processor, plain);

    HeadTrackingSettings head;
    head.oscPort = 9123; // OSC stays off: no port is taken
    head.oscLocalhostOnly = false;
    head.midiEnabled = true;
    head.inverted = { true, false, true };
    processor.setHeadTracking (head);
    processor.getHeadTracking().getTracker().setOrientation ({ 30.0f, -12.5f, 4.0f });
    processor.recentreHead();
    EXPECT_EQ (xmlOf (processor),
               plain.replace ("</Root>", "<headTrackingOscPort>9123</headTrackingOscPort>"
                                         "<headTrackingOscAllInterfaces>1</headTrackingOscAllInterfaces>"
                                         "<headTrackingMidi>1</headTrackingMidi><headTrackingInvert>yaw roll</headTrackingInvert>"
                                         "<headTrackingReference>-30 -12.5 -4</headTrackingReference></Root>"));

    OrvaluneAudioProcessor copy (Host::other);
    restore (copy, xmlOf (processor));
    EXPECT_TRUE (copy.getHeadTracking().getSettings() == processor.getHeadTracking().getSettings());
    EXPECT_EQ (xmlOf (copy), xmlOf (processor));

    restore (copy, plain);
    EXPECT_TRUE (copy.getHeadTracking().getSettings() == HeadTrackingSettings {});
    EXPECT_EQ (xmlOf (copy), plain);
}
