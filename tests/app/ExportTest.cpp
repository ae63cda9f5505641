#include "AppTestSupport.h"

#include <cmath>

using namespace orvalune::apptest;

namespace
{
const std::string sofaPath = sourceFile ("resources/hrir/HRIR_L2354.sofa").getFullPathName().toStdString();

// Left and right ear of each input channel convolved directly (no FFT) and summed.
juce::AudioBuffer<float> convolveDirectly (const juce::AudioBuffer<float>& input, const std::vector<juce::AudioBuffer<float>>& responses,
                                           int length)
{
    juce::AudioBuffer<float> output (2, length);
    std::vector<double> sum ((size_t) length);
    for (int ear = 0; ear < 2; ++ear)
    {
        std::fill (sum.begin(), sum.end(), 0.0);
        for (int c = 0; c < input.getNumChannels(); ++c)
        {
            const float* x = input.getReadPointer (c);
            const float* h = responses[(size_t) c].getReadPointer (ear);
            const int taps = responses[(size_t) c].getNumSamples();
            for (int k = 0; k < taps; ++k)
                for (int n = k; n < std::min (length, input.getNumSamples() + k); ++n)
                    sum[(size_t) n] += (double) h[k] * x[n - k];
        }
        for (int n = 0; n < length; ++n)
            output.setSample (ear, n, (float) sum[(size_t) n]);
    }
    return output;
}

// The largest difference relative to the reference's peak, in dB.
double differenceDecibels (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    float peak = 0.0f;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        peak = std::max (peak, reference.getMagnitude (c, 0, reference.getNumSamples()));
    return 20.0 * std::log10 (std::max (1.0e-30, (double) maxDifference (reference, other) / peak));
}

struct LinearityCase
{
    const char* name;
    int numChannels;
    std::vector<std::string> options; // --layout and the renderer options, the same for both commands
};

void PrintTo (const LinearityCase& linearity, std::ostream* stream)
{
    *stream << linearity.name;
}

class ExportLinearity : public ::testing::TestWithParam<LinearityCase>
{
protected:
    ScratchDirectory scratch;
};

// Convolving an input with the exported responses gives what `orvalune render` gives for it,
// whose output is the processor's, time-aligned: the export holds the whole settled effect of
// the options and no latency.
TEST_P (ExportLinearity, ConvolvingWithTheResponsesEqualsTheRender)
{
    const auto& linearity = GetParam();
    const juce::AudioBuffer<float> input = noise (linearity.numChannels, 4800, 0.25f, 7);
    writeAudio (scratch.file ("in.wav"), input, 48000.0, 32);

    std::vector<std::string> render { "render", "in.wav", "out.wav", "--bits", "32f", "--quiet" };
    std::vector<std::string> exported { "export", "pipewire", "sink", "--quiet" };
    for (const auto& option : linearity.options)
    {
        render.push_back (option);
        exported.push_back (option);
    }
    const auto rendered = scratch.run (render);
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
    const auto exportedRun = scratch.run (exported);
    ASSERT_EQ (exportedRun.exitCode, 0) << exportedRun.err;

    const auto files = scratch.file ("sink").findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ ((int) files.size(), linearity.numChannels);
    juce::Array<juce::File> sorted (files);
    sorted.sort();
    std::vector<juce::AudioBuffer<float>> responses;
    for (const auto& file : sorted)
    {
        const Audio response = readAudio (file);
        ASSERT_EQ (response.samples.getNumChannels(), 2) << file.getFileName();
        EXPECT_EQ (response.sampleRate, 48000.0);
        EXPECT_TRUE (response.floatingPoint);
        responses.push_back (response.samples);
    }

    const Audio output = readAudio (scratch.file ("out.wav"));
    const auto convolved = convolveDirectly (input, responses, output.samples.getNumSamples());
    const double difference = differenceDecibels (output.samples, convolved);
    EXPECT_LT (difference, -100.0);
    RecordProperty ("difference_dB", juce::String (difference, 1).toStdString());
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, ExportLinearity,
    ::testing::Values (LinearityCase { "Stereo", 2, { "--layout", "stereo" } },
                       LinearityCase { "FiveOneLfeLowpass", 6, { "--layout", "5.1", "--lfe-lowpass" } },
                       LinearityCase { "SevenOneGain", 8, { "--layout", "7.1", "--gain-db", "-7.5", "--variant", "0" } },
                       LinearityCase { "SevenOneFourSofa", 12, { "--layout", "7.1.4", "--sofa", sofaPath } },
                       LinearityCase { "TwentyTwoTwoEverything", 24,
                                       { "--layout", "27", "--sofa", sofaPath, "--lfe-lowpass", "--gain-db", "6" } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// The exported responses start at time 0 and end where they have decayed: a 48 kHz built-in
// response is 128 taps long, far shorter than the engine's 512-sample partition, and the
// low-pass lengthens only the LFE's.
TEST (ExportLength, ResponsesEndWhereTheyDecay)
{
    ScratchDirectory scratch;
    const auto result = scratch.run ({ "export", "pipewire", "sink", "--layout", "5.1", "--lfe-lowpass", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const Audio front = readAudio (scratch.file ("sink/01-FL.wav"));
    const Audio lfe = readAudio (scratch.file ("sink/04-LFE.wav"));
    EXPECT_LE (front.samples.getNumSamples(), 128);
    EXPECT_GT (front.samples.getMagnitude (0, 0, 64), 0.1f);
    EXPECT_GT (lfe.samples.getNumSamples(), 512);
    const float lfeEnd = lfe.samples.getMagnitude (lfe.samples.getNumSamples() - 1, 1);
    EXPECT_GT (lfeEnd, 0.0f);
    EXPECT_LT (lfeEnd, 1.0e-5f);
}

// HeSuVi's documented order: per channel, the speaker and the ear (0 left, 1 right).
const std::pair<const char*, int> hesuviOrder[14] = {
    { "FL", 0 }, { "FL", 1 }, { "SL", 0 }, { "SL", 1 }, { "RL", 0 }, { "RL", 1 }, { "FC", 0 },
    { "FR", 1 }, { "FR", 0 }, { "SR", 1 }, { "SR", 0 }, { "RR", 1 }, { "RR", 0 }, { "FC", 1 },
};

// The channels of a 7.1 input in the order of "7.1 - L C R Sl Sr Ls Rs Lfe" (ID 9).
const char* const sevenOneOrder[8] = { "FL", "FC", "FR", "SL", "SR", "RL", "RR", "LFE" };

// A 7.1 input rendered the way HeSuVi renders it (each speaker through its two channels of the
// file, the LFE through the centre's) equals the CLI's render when the LFE is silent.
TEST (ExportHesuvi, FileInHesuviOrderRendersLikeTheCli)
{
    ScratchDirectory scratch;
    juce::AudioBuffer<float> input = noise (8, 4410, 0.25f, 11);
    input.clear (7, 0, input.getNumSamples());
    writeAudio (scratch.file ("in.wav"), input, 44100.0, 32);

    const auto rendered = scratch.run ({ "render", "in.wav", "out.wav", "--bits", "32f", "--layout", "9", "--quiet",
                                         "--sofa", sofaPath, "--gain-db", "-3" });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
    const auto exported = scratch.run ({ "export", "hesuvi", "hrir.wav", "--rate", "44100", "--layout", "9", "--quiet",
                                         "--sofa", sofaPath, "--gain-db", "-3" });
    ASSERT_EQ (exported.exitCode, 0) << exported.err;

    const Audio file = readAudio (scratch.file ("hrir.wav"));
    ASSERT_EQ (file.samples.getNumChannels(), 14);
    EXPECT_EQ (file.sampleRate, 44100.0);

    std::vector<juce::AudioBuffer<float>> responses (8, juce::AudioBuffer<float> (2, file.samples.getNumSamples()));
    for (auto& response : responses)
        response.clear();
    for (int channel = 0; channel < 14; ++channel)
    {
        const auto& [speaker, ear] = hesuviOrder[channel];
        for (int c = 0; c < 8; ++c)
            if (std::string (sevenOneOrder[c]) == speaker || (std::string (speaker) == "FC" && std::string (sevenOneOrder[c]) == "LFE"))
                responses[(size_t) c].copyFrom (ear, 0, file.samples, channel, 0, file.samples.getNumSamples());
    }

    const Audio output = readAudio (scratch.file ("out.wav"));
    EXPECT_LT (differenceDecibels (output.samples, convolveDirectly (input, responses, output.samples.getNumSamples())), -100.0);
}

// --force replaces an earlier export as a whole: nothing of it is left beside the new one.
TEST (ExportFolder, ForceReplacesAnEarlierExportWhole)
{
    ScratchDirectory scratch;
    ASSERT_EQ (scratch.run ({ "export", "pipewire", "sink", "--layout", "22.2", "--quiet" }).exitCode, 0);
    const auto again = scratch.run ({ "export", "pipewire", "sink", "--layout", "stereo", "--quiet" });
    EXPECT_EQ (again.exitCode, 3);
    EXPECT_NE (again.err.find ("add --force"), std::string::npos) << again.err;

    const auto replaced = scratch.run ({ "export", "pipewire", "sink", "--layout", "stereo", "--force", "--quiet" });
    ASSERT_EQ (replaced.exitCode, 0) << replaced.err;
    juce::StringArray names;
    for (const auto& file : scratch.file ("sink").findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (" "), "01-FL.wav 02-FR.wav orvalune-stereo.conf");
    EXPECT_EQ (scratch.listing().joinIntoString (" "), "sink");
}

// The configuration names the response files where they are once the folder is in place, and
// every channel's position by its type.
TEST (ExportFolder, ConfigurationNamesTheFinalFilesAndPositions)
{
    ScratchDirectory scratch;
    ASSERT_EQ (scratch.run ({ "export", "pipewire", "my sink", "--layout", "7.1.4", "--quiet" }).exitCode, 0);
    const std::string config = readText (scratch.file ("my sink/orvalune-7.1.4.conf"));
    const std::string folder = scratch.file ("my sink").getFullPathName().toStdString();
    EXPECT_NE (config.find ("filename = \"" + folder + "/01-FL.wav\" channel = 0"), std::string::npos) << config;
    EXPECT_NE (config.find ("filename = \"" + folder + "/12-TRR.wav\" channel = 1"), std::string::npos) << config;
    EXPECT_NE (config.find ("audio.position = [ FL FR FC LFE RL RR SL SR TFL TFR TRL TRR ]"), std::string::npos) << config;
    EXPECT_EQ (config.find (".orvalune-"), std::string::npos) << config;
}
} // namespace
