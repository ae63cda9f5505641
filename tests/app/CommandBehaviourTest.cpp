#include "AppTestSupport.h"

using namespace orvalune::apptest;

namespace
{
constexpr int unusableInput = 1;
constexpr int usage = 2;
constexpr int unwritableOutput = 3;

const std::string existingContent = "an earlier render the user wants to keep";

// Input files of every kind the error cases need, and an existing output.
class Command : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeAudio (scratch.file ("in51.wav"), noise (6, 9600, 0.1f, 1), 48000.0, 24);
        writeAudio (scratch.file ("stereo.wav"), noise (2, 9600, 0.1f, 2), 48000.0, 24);
        writeAudio (scratch.file ("three.wav"), noise (3, 9600, 0.1f, 3), 48000.0, 24);
        scratch.file ("garbage.wav").replaceWithText ("RIFF but not really a wave file");
        scratch.file ("song.mp3").replaceWithText ("not audio orvalune reads");
        scratch.file ("bad.sofa").replaceWithText ("CDF? no, plain text");
        scratch.file ("bad-eq.txt").replaceWithText ("Preamp: -3 dB\nFilter 1: ON BP Fc 100 Hz Q 1\n");
        scratch.file ("existing.wav").replaceWithText (existingContent);
        scratch.file ("sub").createDirectory();
        scratch.file ("folder.wav").createDirectory();
        scratch.file ("in51.wav").createSymbolicLink (scratch.file ("link.wav"), false);
        scratch.file ("turn.csv").replaceWithText ("seconds,yaw,pitch,roll\n0,0,0,0\n1,90,0,0\n");
        scratch.file ("badrow.csv").replaceWithText ("0,0,0,0\n\n1,90,0\n");
        scratch.file ("backwards.csv").replaceWithText ("1,0,0,0\n0.5,90,0,0\n");
        scratch.file ("full").createDirectory();
        scratch.file ("full/notes.txt").replaceWithText ("the user's own");
        scratch.file ("sub").createSymbolicLink (scratch.file ("linkdir"), false);
    }

    ScratchDirectory scratch;
};

struct ErrorCase
{
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<const char*> messageParts;
};

void PrintTo (const ErrorCase& error, std::ostream* stream)
{
    *stream << error.name;
}

class CommandErrorCases : public Command, public ::testing::WithParamInterface<ErrorCase>
{
};

// Each mistake gets its own exit code and a message that names the problem, and leaves every
// file as it was: nothing new appears, nothing existing changes.
TEST_P (CommandErrorCases, FailWithACodeAndAMessageAndTouchNothing)
{
    const auto& error = GetParam();
    const auto before = scratch.listing();
    const std::string inputBefore = readText (scratch.file ("in51.wav"));

    const auto result = scratch.run (error.arguments);

    EXPECT_EQ (result.exitCode, error.exitCode) << result.err;
    EXPECT_EQ (result.err.rfind ("orvalune: ", 0), 0u) << result.err;
    for (const char* part : error.messageParts)
        EXPECT_NE (result.err.find (part), std::string::npos) << "missing \"" << part << "\" in: " << result.err;
    EXPECT_TRUE (result.out.empty()) << result.out;
    EXPECT_EQ (scratch.listing(), before);
    EXPECT_EQ (readText (scratch.file ("existing.wav")), existingContent);
    EXPECT_EQ (readText (scratch.file ("in51.wav")), inputBefore);
}

INSTANTIATE_TEST_SUITE_P (
    Render, CommandErrorCases,
    ::testing::Values (
        ErrorCase { "MissingInput", { "render", "nothere.wav", "out.wav" }, unusableInput, { "nothere.wav: no such file" } },
        ErrorCase { "InputIsADirectory", { "render", "sub", "out.wav" }, unusableInput, { "is a directory" } },
        ErrorCase { "UnsupportedInput", { "render", "song.mp3", "out.wav" }, unusableInput, { "song.mp3: unsupported format" } },
        ErrorCase { "DamagedInput", { "render", "garbage.wav", "out.wav" }, unusableInput, { "is not a readable WAV file" } },
        ErrorCase { "ChannelCountWithoutLayout", { "render", "three.wav", "out.wav" }, unusableInput,
                    { "three.wav has 3 channels", "--layout", "mono (0), stereo (1)" } },
        ErrorCase { "LayoutNeedsMoreChannels", { "render", "stereo.wav", "out.wav", "--layout", "5.1" }, unusableInput,
                    { "layout 4 \"5.1 - L R C Lfe Ls Rs\" needs 6 channels; stereo.wav has 2" } },
        ErrorCase { "RefusedSofa", { "render", "in51.wav", "out.wav", "--sofa", "bad.sofa" }, unusableInput,
                    { "bad.sofa was refused: it is not an HDF5 (netCDF-4) file" } },
        ErrorCase { "MissingSofa", { "render", "in51.wav", "out.wav", "--sofa", "nothere.sofa" }, unusableInput,
                    { "nothere.sofa: no such file" } },
        ErrorCase { "RefusedHeadphoneEq", { "render", "in51.wav", "out.wav", "--headphone-eq", "bad-eq.txt" }, unusableInput,
                    { "--headphone-eq ", "bad-eq.txt was refused: line 2: unknown filter type 'BP'" } },
        ErrorCase { "MissingHeadphoneEq", { "render", "in51.wav", "out.wav", "--headphone-eq", "nothere.txt" }, unusableInput,
                    { "nothere.txt was refused: no such file" } },
        ErrorCase { "HeadphoneEqWithoutFile", { "render", "in51.wav", "out.wav", "--headphone-eq=" }, usage,
                    { "--headphone-eq needs a file name" } },
        ErrorCase { "OutputIsInput", { "render", "in51.wav", "in51.wav", "--force" }, unwritableOutput, { "is the input file" } },
        ErrorCase { "OutputIsInputByAnotherPath", { "render", "in51.wav", "sub/../in51.wav", "--force" }, unwritableOutput,
                    { "is the input file" } },
        ErrorCase { "OutputIsALinkToInput", { "render", "in51.wav", "link.wav", "--force" }, unwritableOutput, { "is the input file" } },
        ErrorCase { "OutputExists", { "render", "in51.wav", "existing.wav" }, unwritableOutput,
                    { "existing.wav exists; add --force to replace it" } },
        ErrorCase { "OutputDirectoryMissing", { "render", "in51.wav", "nodir/out.wav" }, unwritableOutput, { "nodir does not exist" } },
        ErrorCase { "OutputIsADirectory", { "render", "in51.wav", "folder.wav", "--force" }, unwritableOutput,
                    { "folder.wav is a directory" } },
        ErrorCase { "UnsupportedOutput", { "render", "in51.wav", "out.mp3" }, usage, { "out.mp3: orvalune writes .wav and .flac" } },
        ErrorCase { "FloatFlac", { "render", "in51.wav", "out.flac", "--bits", "32f" }, usage, { "FLAC holds 16- or 24-bit" } },
        ErrorCase { "SoloBeyondLayout", { "render", "in51.wav", "out.wav", "--solo", "2,7" }, usage, { "--solo 7", "has 6 channels" } },
        ErrorCase { "UnknownLayout", { "render", "in51.wav", "out.wav", "--layout", "9.1" }, usage, { "unknown layout '9.1'" } },
        ErrorCase { "LayoutIdOutOfRange", { "render", "in51.wav", "out.wav", "--layout", "30" }, usage, { "unknown layout '30'" } },
        ErrorCase { "GainTooHigh", { "render", "in51.wav", "out.wav", "--gain-db", "10.5" }, usage, { "--gain-db: '10.5'" } },
        ErrorCase { "GainNotANumber", { "render", "in51.wav", "out.wav", "--gain-db=-6dB" }, usage, { "--gain-db: '-6dB'" } },
        ErrorCase { "BlockTooSmall", { "render", "in51.wav", "out.wav", "--block", "0" }, usage, { "--block: '0'" } },
        ErrorCase { "BlockTooLarge", { "render", "in51.wav", "out.wav", "--block", "8193" }, usage, { "--block: '8193'" } },
        ErrorCase { "UnknownBits", { "render", "in51.wav", "out.wav", "--bits", "20" }, usage, { "--bits: '20'" } },
        ErrorCase { "UnknownVariant", { "render", "in51.wav", "out.wav", "--variant", "2" }, usage, { "--variant: '2'" } },
        ErrorCase { "VariantWithSofa", { "render", "in51.wav", "out.wav", "--variant", "0", "--sofa", "bad.sofa" }, usage,
                    { "cannot go with --sofa" } },
        ErrorCase { "YawOutOfRange", { "render", "in51.wav", "out.wav", "--yaw", "181" }, usage, { "--yaw: '181'" } },
        ErrorCase { "PitchOutOfRange", { "render", "in51.wav", "out.wav", "--pitch=-91" }, usage, { "--pitch: '-91'" } },
        ErrorCase { "RollNotANumber", { "render", "in51.wav", "out.wav", "--roll", "left" }, usage, { "--roll: 'left'" } },
        ErrorCase { "HeadMotionRowMalformed", { "render", "in51.wav", "out.wav", "--head-motion", "badrow.csv" }, usage,
                    { "--head-motion badrow.csv: line 3:" } },
        ErrorCase { "HeadMotionGoingBackInTime", { "render", "in51.wav", "out.wav", "--head-motion", "backwards.csv" }, usage,
                    { "line 2:" } },
        ErrorCase { "HeadMotionMissing", { "render", "in51.wav", "out.wav", "--head-motion", "nothere.csv" }, usage,
                    { "--head-motion nothere.csv: no such file" } },
        ErrorCase { "HeadMotionWithYaw", { "render", "in51.wav", "out.wav", "--head-motion", "turn.csv", "--yaw", "10" }, usage,
                    { "cannot go with --yaw" } },
        ErrorCase { "UnknownOption", { "render", "in51.wav", "out.wav", "--loud" }, usage, { "unknown option '--loud'" } },
        ErrorCase { "OptionWithoutValue", { "render", "in51.wav", "out.wav", "--block" }, usage, { "--block needs a value" } },
        ErrorCase { "MissingOutput", { "render", "in51.wav" }, usage, { "an input and an output file" } },
        ErrorCase { "UnknownCommand", { "mix", "in51.wav" }, usage, { "unknown command 'mix'" } },
        ErrorCase { "SofaInfoOfARefusedFile", { "sofa-info", "bad.sofa" }, unusableInput,
                    { "bad.sofa: refused: it is not an HDF5 (netCDF-4) file" } },
        ErrorCase { "SofaInfoOfAMissingFile", { "sofa-info", "nothere.sofa" }, unusableInput, { "nothere.sofa: refused: no such file" } },
        ErrorCase { "SofaInfoOfADirectory", { "sofa-info", "sub" }, unusableInput, { "sub: refused: it is a directory" } },
        ErrorCase { "EqInfoOfARefusedFile", { "eq-info", "bad-eq.txt" }, unusableInput,
                    { "bad-eq.txt: refused: line 2: unknown filter type 'BP'" } },
        ErrorCase { "EqInfoOfAThreeChannelWav", { "eq-info", "three.wav" }, unusableInput,
                    { "three.wav: refused: 3 channels; a headphone response has 1 (both ears) or 2 (left, right)" } },
        ErrorCase { "EqInfoWithoutFile", { "eq-info" }, usage, { "'eq-info' takes exactly one file" } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

INSTANTIATE_TEST_SUITE_P (
    Export, CommandErrorCases,
    ::testing::Values (
        ErrorCase { "UnknownTarget", { "export", "jack", "out" }, usage, { "a target, pipewire or hesuvi" } },
        ErrorCase { "NoOutput", { "export", "pipewire" }, usage, { "a target, pipewire or hesuvi" } },
        ErrorCase { "RenderOnlyOption", { "export", "pipewire", "out", "--solo", "1" }, usage, { "--solo is not an option of 'export'" } },
        ErrorCase { "ExportOnlyOptionInRender", { "render", "in51.wav", "out.wav", "--rate", "48000" }, usage,
                    { "--rate is not an option of 'render'" } },
        ErrorCase { "RateOutOfRange", { "export", "pipewire", "out", "--rate", "1000000" }, usage, { "--rate: '1000000'" } },
        ErrorCase { "RateWithoutBuiltinResponses", { "export", "pipewire", "out", "--rate", "32000" }, usage,
                    { "built-in responses exist for 44100, 48000, 88200, 96000 and 192000 Hz only" } },
        ErrorCase { "HesuviRate", { "export", "hesuvi", "out.wav", "--rate", "96000" }, usage, { "44100 or 48000 Hz" } },
        ErrorCase { "HesuviNotSevenOne", { "export", "hesuvi", "out.wav", "--layout", "5.1" }, usage, { "HeSuVi files are for 7.1" } },
        ErrorCase { "HesuviLfeLowpass", { "export", "hesuvi", "out.wav", "--lfe-lowpass" }, usage, { "no LFE responses" } },
        ErrorCase { "HesuviExistingFile", { "export", "hesuvi", "existing.wav" }, unwritableOutput, { "add --force" } },
        ErrorCase { "RefusedSofa", { "export", "pipewire", "out", "--sofa", "bad.sofa" }, unusableInput,
                    { "bad.sofa was refused: it is not an HDF5 (netCDF-4) file" } },
        ErrorCase { "MissingParent", { "export", "pipewire", "nothere/out" }, unwritableOutput, { "does not exist" } },
        ErrorCase { "OutputIsAFile", { "export", "pipewire", "existing.wav" }, unwritableOutput, { "is not a folder" } },
        ErrorCase { "NonEmptyFolder", { "export", "pipewire", "full" }, unwritableOutput, { "is not empty; add --force" } },
        ErrorCase { "ForceOverAFolderOfTheUser", { "export", "pipewire", "full", "--force" }, unwritableOutput,
                    { "holds notes.txt, which is not part of an export" } },
        ErrorCase { "FolderIsASymbolicLink", { "export", "pipewire", "linkdir" }, unwritableOutput, { "is a symbolic link" } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Each is refused before PipeWire is asked anything, so these need none.
INSTANTIATE_TEST_SUITE_P (
    Sink, CommandErrorCases,
    ::testing::Values (
        ErrorCase { "TakesNoFiles", { "sink", "in51.wav" }, usage, { "'sink' takes no files" } },
        ErrorCase { "BlockIsTheGraphs", { "sink", "--block", "256" }, usage, { "--block is not an option of 'sink'" } },
        ErrorCase { "RateIsTheGraphs", { "sink", "--rate", "44100" }, usage, { "--rate is not an option of 'sink'" } },
        ErrorCase { "NoHeadMotionFile", { "sink", "--head-motion", "turn.csv" }, usage, { "--head-motion is not an option of 'sink'" } },
        ErrorCase { "PortOutOfRange", { "sink", "--osc-port", "70000" }, usage, { "--osc-port: '70000' is not a UDP port" } },
        ErrorCase { "AllInterfacesWithoutPort", { "sink", "--osc-all-interfaces" }, usage, { "--osc-all-interfaces needs --osc-port" } },
        ErrorCase { "QuoteInName", { "sink", "--name", "a\"b" }, usage, { "--name needs a non-empty text without quotes" } },
        ErrorCase { "EmptyTarget", { "sink", "--target=" }, usage, { "--target needs a non-empty text" } },
        ErrorCase { "RefusedSofa", { "sink", "--sofa", "bad.sofa" }, unusableInput, { "bad.sofa was refused" } },
        ErrorCase { "MissingSofa", { "sink", "--sofa", "nothere.sofa" }, unusableInput, { "nothere.sofa: no such file" } },
        ErrorCase { "RefusedHeadphoneEq", { "sink", "--headphone-eq", "bad-eq.txt" }, unusableInput, { "unknown filter type 'BP'" } },
        ErrorCase { "SinkOptionInRender", { "render", "in51.wav", "out.wav", "--osc-port", "9000" }, usage,
                    { "--osc-port is not an option of 'render'" } },
        ErrorCase { "SinkOptionInExport", { "export", "pipewire", "out", "--target", "x" }, usage,
                    { "--target is not an option of 'export'" } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// A file-size limit makes writing the responses fail part-way: the staging folder beside the
// target goes, and nothing appears.
TEST_F (Command, AnExportThatFailsHalfWayLeavesNothing)
{
    const auto before = scratch.listing();
    const auto result = scratch.run ({ "export", "pipewire", "sink", "--layout", "22.2", "--lfe-lowpass" },
                                     "trap '' XFSZ; ulimit -f 4;");
    EXPECT_EQ (result.exitCode, unwritableOutput);
    EXPECT_NE (result.err.find ("failed"), std::string::npos) << result.err;
    EXPECT_EQ (scratch.listing(), before);
}

TEST_F (Command, ForceReplacesAnExistingOutput)
{
    const auto result = scratch.run ({ "render", "in51.wav", "existing.wav", "--force", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const Audio replaced = readAudio (scratch.file ("existing.wav"));
    EXPECT_EQ (replaced.samples.getNumChannels(), 2);
    EXPECT_EQ (replaced.samples.getNumSamples(), 9600 + 512);
    EXPECT_TRUE (result.out.empty() && result.err.empty()) << result.out << result.err;
}

// A file-size limit makes the write fail part-way through: the existing output survives and
// the temporary file beside it is removed.
TEST_F (Command, AWriteThatFailsHalfWayKeepsTheExistingOutput)
{
    writeAudio (scratch.file ("long.wav"), noise (6, 10 * 48000, 0.1f, 4), 48000.0, 24);
    const auto before = scratch.listing();

    const auto result = scratch.run ({ "render", "long.wav", "existing.wav", "--force" }, "trap '' XFSZ; ulimit -f 1000;");

    EXPECT_EQ (result.exitCode, unwritableOutput);
    EXPECT_NE (result.err.find ("writing " + scratch.file ("existing.wav").getFullPathName().toStdString() + " failed"),
               std::string::npos)
        << result.err;
    EXPECT_EQ (readText (scratch.file ("existing.wav")), existingContent);
    EXPECT_EQ (scratch.listing(), before);
}

TEST_F (Command, ShowsProgressOnlyOnATerminal)
{
    const auto terminal = scratch.runInTerminal ({ "render", "in51.wav", "terminal.wav" });
    ASSERT_EQ (terminal.exitCode, 0) << terminal.out;
    EXPECT_NE (terminal.out.find ("\r[#"), std::string::npos) << terminal.out;
    EXPECT_NE (terminal.out.find ("] 100%"), std::string::npos) << terminal.out;
    EXPECT_NE (terminal.out.find ("Rendered 0.20 s of layout 4"), std::string::npos) << terminal.out;

    const auto quiet = scratch.runInTerminal ({ "render", "in51.wav", "quiet.wav", "--quiet" });
    ASSERT_EQ (quiet.exitCode, 0) << quiet.out;
    EXPECT_TRUE (quiet.out.empty()) << quiet.out;

    const auto redirected = scratch.run ({ "render", "in51.wav", "redirected.wav" });
    ASSERT_EQ (redirected.exitCode, 0) << redirected.err;
    EXPECT_TRUE (redirected.err.empty()) << redirected.err;
    EXPECT_NE (redirected.out.find ("x realtime"), std::string::npos) << redirected.out;
}

TEST_F (Command, HelpAndVersionAnswerOnStandardOutput)
{
    const auto help = scratch.run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_NE (help.out.find ("orvalune render INPUT OUTPUT [options]"), std::string::npos);
    EXPECT_NE (help.out.find ("Exit status"), std::string::npos);

    const auto version = scratch.run ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.out.rfind ("orvalune ", 0), 0u) << version.out;

    const auto bare = scratch.run ({});
    EXPECT_EQ (bare.exitCode, usage);
    EXPECT_NE (bare.err.find ("Usage:"), std::string::npos);
}

TEST_F (Command, LayoutsListsEveryConfiguration)
{
    const auto result = scratch.run ({ "layouts" });
    ASSERT_EQ (result.exitCode, 0);
    juce::StringArray lines;
    lines.addLines (result.out);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 31) << result.out;
    EXPECT_TRUE (lines[5].containsWholeWord ("5.1")) << lines[5];
    EXPECT_TRUE (lines[28].matchesWildcard ("27*24*4,10*22.2*22.2 - L R C Lfe*", false)) << lines[28];
    EXPECT_TRUE (lines[30].matchesWildcard ("29*24*23,24*22.2 - L Lc C*", false)) << lines[30];
}

// A file refused for what it holds, not for what it is: both commands that read SOFA files pass
// on the reader's own reason.
TEST_F (Command, RefusedSofaContentIsNamed)
{
    const juce::String cdl = sourceFile ("tests/hrir/fixtures/simple_free_field.cdl").loadFileAsString();
    ASSERT_TRUE (cdl.contains ("\"SimpleFreeFieldHRIR\""));
    const juce::File source = scratch.file ("general.cdl");
    ASSERT_TRUE (source.replaceWithText (cdl.replace ("\"SimpleFreeFieldHRIR\"", "\"GeneralFIR\"")));
    juce::ChildProcess ncgen;
    ASSERT_TRUE (ncgen.start (juce::StringArray { "ncgen", "-k", "nc4", "-o", scratch.file ("general.sofa").getFullPathName(),
                                                  source.getFullPathName() },
                              juce::ChildProcess::wantStdErr));
    const auto messages = ncgen.readAllProcessOutput();
    ASSERT_EQ (ncgen.getExitCode(), 0u) << messages;

    const std::string reason = "the convention (SOFAConventions) is \"GeneralFIR\", not SimpleFreeFieldHRIR";
    const auto info = scratch.run ({ "sofa-info", "general.sofa" });
    EXPECT_EQ (info.exitCode, unusableInput);
    EXPECT_NE (info.err.find ("general.sofa: refused: " + reason), std::string::npos) << info.err;

    const auto render = scratch.run ({ "render", "in51.wav", "out.wav", "--sofa", "general.sofa" });
    EXPECT_EQ (render.exitCode, unusableInput);
    EXPECT_NE (render.err.find ("general.sofa was refused: " + reason), std::string::npos) << render.err;
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}

TEST_F (Command, SofaInfoDescribesAnAcceptedFile)
{
    const auto result = scratch.run ({ "sofa-info", sourceFile ("resources/hrir/HRIR_L2354.sofa").getFullPathName().toStdString() });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const char* part : { "accepted", "measurements (M):  2354", "samples (N):       128", "48000 Hz", "elevation:         -90.0 to 90.0" })
        EXPECT_NE (result.out.find (part), std::string::npos) << part << " in " << result.out;
}

// A line with a typo drops its filter; render and export say so, and still run.
TEST_F (Command, RenderAndExportWarnOfEqLinesNotUnderstood)
{
    scratch.file ("typo-eq.txt").replaceWithText ("Preamp: -3 dB\nFliter 1: ON PK Fc 100 Hz Gain 3 dB Q 1\n");
    for (const std::vector<std::string>& arguments : { std::vector<std::string> { "render", "in51.wav", "typo.wav" },
                                                      std::vector<std::string> { "export", "pipewire", "typo-export" } })
    {
        auto withEq = arguments;
        withEq.insert (withEq.end(), { "--headphone-eq", "typo-eq.txt" });
        const auto result = scratch.run (withEq);
        EXPECT_EQ (result.exitCode, 0) << arguments[0] << ": " << result.err;
        EXPECT_NE (result.err.find ("--headphone-eq typo-eq.txt: line 2: 'Fliter' ignored, not understood"), std::string::npos)
            << arguments[0] << ": " << result.err;
    }
}

TEST_F (Command, EqInfoDescribesAnAcceptedFile)
{
    scratch.file ("HD 650 ParametricEQ.txt").replaceWithText ("Preamp: -6,1 dB\nFilter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\n"
                                                              "Filter 2: OFF PK Fc 50 Hz Gain 3 dB Q 1\nDevice: all\n");
    const auto result = scratch.run ({ "eq-info", "HD 650 ParametricEQ.txt" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const char* part : { "accepted", "HD 650 ParametricEQ.txt \xe2\x80\x94 1 filter, preamp \xe2\x88\x92" "6.1 dB",
                              "filter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1   (line 2)", "note: line 4: 'Device' ignored",
                              "1000 Hz    -0.10 dB", "20 Hz    -6.10 dB" })
        EXPECT_NE (result.out.find (part), std::string::npos) << part << " in " << result.out;
}
} // namespace
