/*
 * Tests the headphone correction: a WAV impulse response is resampled and convolved per ear, a
 * text parametric EQ loads, and bad files are refused with a message shown to the user.
 * Convolution is checked sample by sample against a direct reference in double precision. Refusals
 * leave the correction already in force untouched and keep the reason in the status. State tests
 * save and restore the processor: a text EQ is carried inside the saved state, while a WAV
 * response has to be read again from its file.
 */
#include "processor/HeadphoneEqSource.h"
#include "support/HeadphoneEqFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
// Causal convolution with zero initial state, truncated to the input's length; accumulating in
// double keeps the reference's own error below the 1e-5 tolerance.
std::vector<double> directConvolution (const float* x, int length, const std::vector<float>& h)
{
    std::vector<double> y ((size_t) length, 0.0);
    for (int n = 0; n < length; ++n)
        for (int k = 0; k <= n && k < (int) h.size(); ++k)
            y[(size_t) n] += (double) h[(size_t) k] * (double) x[n - k];
    return y;
}

class ImpulseResponseFile : public ::testing::TestWithParam<int>
{
};

// A 44.1 kHz file in a 48 kHz session: each ear is convolved, without delay, with its channel
// (or the one channel) resampled to 48 kHz.
TEST_P (ImpulseResponseFile, ConvolvesEachEarWithItsResampledChannel)
{
    // The parameter is the file's channel count: 1 (used for both ears) or 2 (left, right).
    const int channels = GetParam();
    ScratchDirectory scratch;
    // 3000 taps at 44.1 kHz become about 3000 × 48000 / 44100 ≈ 3265 taps at 48 kHz.
    const auto responses = ringingResponses (channels, 3000);
    writeWav (scratch.file ("correction.wav"), responses, 44100.0);

    juce::String refusal;
    const auto source = HeadphoneEqSource::read (scratch.file ("correction.wav"), refusal);
    ASSERT_TRUE (source.has_value()) << refusal;
    auto correction = source->makeCorrection (48000.0, refusal);
    ASSERT_NE (correction, nullptr) << refusal;

    constexpr int length = 16 * partition::length;
    const auto input = noise (2, length, 3);
    juce::AudioBuffer<float> ears (input);
    // Each `processStep` call filters one partition in place on both ears; 16 calls cover the
    // whole input.
    for (int start = 0; start < length; start += partition::length)
        correction->processStep (ears.getWritePointer (0, start), ears.getWritePointer (1, start));

    for (int ear = 0; ear < 2; ++ear)
    {
        // A mono file has only channel 0, so `min` gives both ears that channel.
        const auto& fileTaps = responses[(size_t) std::min (ear, channels - 1)];
        const auto taps = HeadphoneCorrection::resample (fileTaps, 44100.0, 48000.0);
        // Resampling keeps the response's level (without the level factor the sum would be 9 %
        // higher), its strong first tap included: nothing of the filter falls before tap 0.
        double fileSum = 0.0, sum = 0.0;
        for (float t : fileTaps)
            fileSum += t;
        for (float t : taps)
            sum += t;
        EXPECT_NEAR (sum, fileSum, 0.001 * std::abs (fileSum));
        EXPECT_NEAR ((double) taps.size(), 3000.0 * 48000.0 / 44100.0, 1.0);

        const auto expected = directConvolution (input.getReadPointer (ear), length, taps);
        for (int n = 0; n < length; ++n)
            ASSERT_NEAR (ears.getSample (ear, n), expected[(size_t) n], 1.0e-5) << "ear " << ear << ", sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, ImpulseResponseFile, ::testing::Values (1, 2));

struct BadFile
{
    const char* name;
    // A non-empty `channels` is written as a WAV; otherwise `text` is written if non-null, and
    // with neither no file is created at all.
    std::vector<std::vector<float>> channels; // a WAV when given, else the text
    const char* text;
    const char* refusal;
};

void PrintTo (const BadFile& file, std::ostream* os) { *os << file.name; }

class HeadphoneEqRefusal : public ::testing::TestWithParam<BadFile>
{
};

// What the user sees when a file is refused; the correction in force stays.
TEST_P (HeadphoneEqRefusal, ShowsTheReasonAndKeepsTheCorrectionInForce)
{
    ScratchDirectory scratch;
    // The good file is loaded first so the test can check that a refusal keeps it in force.
    writeText (scratch.file ("good.txt"), tenFilterEq());
    const auto& bad = GetParam();
    if (! bad.channels.empty())
        writeWav (scratch.file (bad.name), bad.channels, 48000.0);
    else if (bad.text != nullptr)
        writeText (scratch.file (bad.name), bad.text);

    auto processor = makeProcessor (2, 2);
    auto& eq = processor->getHeadphoneEq();
    ASSERT_TRUE (eq.load (scratch.file ("good.txt").getFullPathName()));
    // The refused load returns false but must not replace the good correction.
    EXPECT_FALSE (eq.load (scratch.file (bad.name).getFullPathName()));

    const auto status = eq.getStatus();
    EXPECT_EQ (status.request, HeadphoneEq::Status::Request::refused);
    EXPECT_EQ (status.requestedName, bad.name);
    EXPECT_EQ (status.refusal, juce::String::fromUTF8 (bad.refusal));
    // The description still names the good file and its ten filters, not the refused one.
    EXPECT_EQ (status.description, juce::String::fromUTF8 ("good.txt \xe2\x80\x94 10 filters, preamp \xe2\x88\x92" "6.1 dB"));
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P (
    BadFiles, HeadphoneEqRefusal,
    ::testing::Values (BadFile { "missing.txt", {}, nullptr, "no such file" },
                       BadFile { "bandpass.txt", {}, "Preamp: -1 dB\nFilter 1: ON BP Fc 100 Hz Q 1\n", "line 2: unknown filter type 'BP'" },
                       BadFile { "nyquist.txt", {}, "Filter 1: ON PK Fc 24000 Hz Gain 1 dB Q 1\n",
                                 "line 1: Fc 24000 Hz is at or above 24000 Hz, half the sampling rate of 48000 Hz" },
                       BadFile { "binary.txt", {}, "\xff\xfe\x00", "not a text file" },
                       BadFile { "three.wav", { { 1.0f }, { 1.0f }, { 1.0f } }, nullptr,
                                 "3 channels; a headphone response has 1 (both ears) or 2 (left, right)" },
                       BadFile { "nan.wav", { { 1.0f, 0.5f, notANumber } }, nullptr, "sample 2 of channel 1 is not a number" },
                       BadFile { "silent.wav", { std::vector<float> (256, 0.0f) }, nullptr, "channel 1 is silent: every sample is 0" },
                       BadFile { "silentright.wav", { { 1.0f, 0.5f }, { 0.0f, 0.0f } }, nullptr, "channel 2 is silent: every sample is 0" },
                       BadFile { "huge.wav", { { 3.0e38f, 3.0e38f, 3.0e38f } }, nullptr,
                                 "the response of channel 1 is not finite: its samples are far too large" },
                       BadFile { "long.wav", { std::vector<float> (70000, 0.001f) }, nullptr,
                                 "70000 taps at 48000 Hz; at most 65536 are used" },
                       BadFile { "text.wav", {}, "Preamp: -1 dB\n", "not a WAV file that can be read" }),
    [] (const auto& info) { return juce::File::createLegalFileName (info.param.name).replaceCharacter ('.', '_').toStdString(); });

TEST (HeadphoneEqRefusal, RefusesATextFileOverOneMegabyte)
{
    ScratchDirectory scratch;
    // 80000 lines of 15 bytes make 1,200,000 bytes, over the 1 MB limit.
    ASSERT_TRUE (scratch.file ("big.txt").replaceWithText (juce::String::repeatedString ("# padding line\n", 80000)));
    juce::String refusal;
    EXPECT_FALSE (HeadphoneEqSource::read (scratch.file ("big.txt"), refusal).has_value());
    EXPECT_EQ (refusal, "more than 1 MB of text; a parametric EQ is a few lines");
}

//==============================================================================
juce::MemoryBlock stateOf (OrvaluneAudioProcessor& processor)
{
    // Captures the processor's whole saved state, so tests can restore it or compare it byte for
    // byte.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// A text EQ travels with the session as its filters: it restores without the file and saves
// back byte for byte, switched off as it was.
TEST (HeadphoneEqState, AParametricEqTravelsWithoutItsFile)
{
    juce::MemoryBlock saved;
    juce::String description;
    {
        // The scratch directory and its file are deleted when this block ends, before the state is
        // restored.
        ScratchDirectory scratch;
        writeText (scratch.file ("HD 650 ParametricEQ.txt"), tenFilterEq());
        auto processor = makeProcessor (2, 2);
        ASSERT_TRUE (processor->getHeadphoneEq().load (scratch.file ("HD 650 ParametricEQ.txt").getFullPathName()));
        // Switched off before saving, so the restore must bring back both the filters and the off
        // state.
        processor->getHeadphoneEq().setEnabled (false);
        saved = stateOf (*processor);
        description = processor->getHeadphoneEq().getStatus().description;
    }

    auto restored = makeProcessor (2, 2);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto status = restored->getHeadphoneEq().getStatus();
    EXPECT_EQ (status.description, description);
    EXPECT_FALSE (status.enabled);
    // Saving the restored processor reproduces the state it was restored from, byte for byte.
    EXPECT_EQ (stateOf (*restored), saved);

    // A session without a correction takes it away again.
    auto plain = makeProcessor (2, 2);
    const auto none = stateOf (*plain);
    // Restoring a state without a correction over one that has one removes it, not merely leaving
    // it unchanged.
    restored->setStateInformation (none.getData(), (int) none.getSize());
    EXPECT_FALSE (restored->getHeadphoneEq().getStatus().isSet());
    EXPECT_EQ (stateOf (*restored), none);
}

TEST (HeadphoneEqState, AMissingImpulseResponseFileIsRefusedWithTheReasonShown)
{
    juce::MemoryBlock saved;
    {
        ScratchDirectory scratch;
        writeWav (scratch.file ("KU100 diffuse field.wav"), ringingResponses (2, 256), 48000.0);
        auto processor = makeProcessor (2, 2);
        ASSERT_TRUE (processor->getHeadphoneEq().load (scratch.file ("KU100 diffuse field.wav").getFullPathName()));
        saved = stateOf (*processor);

        // Restored while the file still exists, the WAV loads again under its file name.
        auto restored = makeProcessor (2, 2);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (restored->getHeadphoneEq().getStatus().fileName, "KU100 diffuse field.wav");
    }

    auto restored = makeProcessor (2, 2);
    // Here the scratch file is gone, so the restore has to read the WAV from disk and fails:
    // unlike a text EQ, the response is not carried in the state.
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto status = restored->getHeadphoneEq().getStatus();
    EXPECT_EQ (status.request, HeadphoneEq::Status::Request::refused);
    EXPECT_EQ (status.requestedName, "KU100 diffuse field.wav");
    EXPECT_EQ (status.refusal, "no such file");
    EXPECT_FALSE (status.isSet());
}
} // namespace
