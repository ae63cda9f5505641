#include "hrir/HrirSet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace orvalune;

namespace
{
juce::File sourceDirectory()
{
    if (const char* fromEnvironment = std::getenv ("ORVALUNE_SOURCE_DIR"))
        return juce::File (fromEnvironment);
    return juce::File (ORVALUNE_TEST_SOURCE_DIR);
}

juce::File fixtureDirectory()
{
    return sourceDirectory().getChildFile ("tests/hrir/fixtures");
}

std::string readFixture (const char* name)
{
    return fixtureDirectory().getChildFile (name).loadFileAsString().toStdString();
}

// A textual change to the base fixture: `from` must occur exactly once in it, so the cases
// cannot silently drift away from the fixture.
struct Edit
{
    std::string from;
    std::string to;
};

std::string applyEdits (std::string cdl, const std::vector<Edit>& edits)
{
    for (const auto& edit : edits)
    {
        const auto at = cdl.find (edit.from);
        EXPECT_NE (at, std::string::npos) << "not in the fixture: " << edit.from;
        if (at == std::string::npos)
            continue;
        EXPECT_EQ (cdl.find (edit.from, at + 1), std::string::npos) << "ambiguous: " << edit.from;
        cdl.replace (at, edit.from.size(), edit.to);
    }
    return cdl;
}

// Formats numbers the way the base fixture writes them ("%g").
std::string cdlList (const std::vector<double>& values)
{
    std::string text;
    for (const double v : values)
    {
        char number[32];
        std::snprintf (number, sizeof (number), "%g", v);
        text += (text.empty() ? "" : ", ") + std::string (number);
    }
    return text;
}

// The responses of simple_free_field.cdl (M = 3, N = 16), as the reader should hand them back:
// sixteenths between -0.5 and 0.5, so the peak stays below 1.
std::vector<double> makeBaseIr()
{
    std::vector<double> values;
    for (int i = 0; i < 3 * 2 * 16; ++i)
        values.push_back (((i * 7) % 17 - 8) / 16.0);
    return values;
}
const std::vector<double> baseIr = makeBaseIr();
const std::string baseIrLine = " Data.IR = " + cdlList (baseIr) + " ;";
const std::string basePositionLine = " SourcePosition = 0, 0, 1.2, 30, 10, 1.5, 120, -20, 2 ;";
const std::string baseDelayDeclaration = "\tdouble Data.Delay(I, R) ;";
const std::string baseDelayLine = " Data.Delay = 10, 12 ;";

void expectEmpty (const HrirSet& set)
{
    EXPECT_FALSE (set.isLoaded());
    EXPECT_EQ (set.irLength, 0);
    EXPECT_EQ (set.sampleRate, 0);
    EXPECT_EQ (set.measurementCount, 0);
    EXPECT_TRUE (set.delays.empty());
    EXPECT_TRUE (set.azimuths.empty());
    EXPECT_TRUE (set.elevations.empty());
    EXPECT_TRUE (set.distances.empty());
    EXPECT_TRUE (set.ir.empty());
}

// Open file descriptors of this process: a read must not leave its file open.
std::ptrdiff_t openDescriptorCount()
{
    std::error_code error;
    const std::filesystem::directory_iterator entries ("/proc/self/fd", error);
    return error ? -1 : std::distance (begin (entries), end (entries));
}

// Every array agrees with the counts of an accepted set.
void expectConsistent (const HrirSet& set)
{
    ASSERT_TRUE (set.isLoaded());
    ASSERT_GT (set.measurementCount, 0);
    ASSERT_GT (set.irLength, 0);
    const auto m = (size_t) set.measurementCount;
    EXPECT_EQ (set.delays.size(), 2 * m);
    EXPECT_EQ (set.azimuths.size(), m);
    EXPECT_EQ (set.elevations.size(), m);
    EXPECT_EQ (set.distances.size(), m);
    EXPECT_EQ (set.ir.size(), 2 * m * (size_t) set.irLength);
}

class SofaFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // A random name: ctest runs each case in its own process, several at once.
        directory = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("orvalune-sofa-test-" + juce::Uuid().toString());
        ASSERT_TRUE (directory.createDirectory().wasOk());
    }

    void TearDown() override { directory.deleteRecursively(); }

    // Compiles CDL text into a file of the given netCDF kind and returns its path.
    juce::String makeSofa (const std::string& cdl, const char* kind = "nc4")
    {
        const auto source = directory.getNonexistentChildFile ("fixture", ".cdl", false);
        const auto target = source.withFileExtension (".sofa");
        EXPECT_TRUE (source.replaceWithText (cdl));
        juce::ChildProcess ncgen;
        const juce::StringArray command { "ncgen", "-k", kind, "-o", target.getFullPathName(), source.getFullPathName() };
        EXPECT_TRUE (ncgen.start (command, juce::ChildProcess::wantStdErr));
        const auto messages = ncgen.readAllProcessOutput();
        EXPECT_EQ (ncgen.getExitCode(), 0u) << messages;
        EXPECT_TRUE (target.existsAsFile());
        return target.getFullPathName();
    }

    juce::String makeBaseSofa (const std::vector<Edit>& edits = {})
    {
        return makeSofa (applyEdits (readFixture ("simple_free_field.cdl"), edits));
    }

    juce::File directory;
};

// ---------------------------------------------------------------------------------------------

TEST_F (SofaFixture, StandardFileFillsEveryField)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeBaseSofa()).accepted);
    expectConsistent (set);
    EXPECT_EQ (set.measurementCount, 3);
    EXPECT_EQ (set.irLength, 16);
    EXPECT_EQ (set.sampleRate, 44100);
    EXPECT_EQ (set.delays, (std::vector<int> { 10, 12, 10, 12, 10, 12 }));
    EXPECT_EQ (set.azimuths, (std::vector<float> { 0.0f, 30.0f, 120.0f }));
    EXPECT_EQ (set.elevations, (std::vector<float> { 0.0f, 10.0f, -20.0f }));
    EXPECT_EQ (set.distances, (std::vector<float> { 1.2f, 1.5f, 2.0f }));
    ASSERT_EQ (set.ir.size(), baseIr.size());
    for (size_t i = 0; i < baseIr.size(); ++i)
        EXPECT_FLOAT_EQ (set.ir[i], (float) baseIr[i]) << "sample " << i;
    // Stored order is measurement, receiver, sample.
    EXPECT_FLOAT_EQ (set.response (1, 0)[2], (float) baseIr[(1 * 2 + 0) * 16 + 2]);
    EXPECT_FLOAT_EQ (set.response (2, 1)[15], (float) baseIr.back());
}

TEST_F (SofaFixture, ReadingReplacesThePreviousSetAndClearEmptiesIt)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeBaseSofa()).accepted);
    ASSERT_TRUE (set.readSofa (makeSofa (readFixture ("long_response.cdl"))).accepted);
    EXPECT_EQ (set.measurementCount, 2);
    EXPECT_EQ (set.sampleRate, 96000);
    set.clear();
    expectEmpty (set);
}

TEST_F (SofaFixture, RefusedReadLeavesThePreviousSetGone)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeBaseSofa()).accepted);
    EXPECT_FALSE (set.readSofa (makeBaseSofa ({ { "\"SimpleFreeFieldHRIR\"", "\"GeneralFIR\"" } })).accepted);
    expectEmpty (set);
}

// Inputs that once overran memory. The classic files (a dimension name longer than the file, a
// header claiming a name of gigabytes) must be refused. The HDF5 file's 'M' dimension has a
// 602-character name, which netCDF cuts near its 256-character limit without always ending it;
// whether it then fits depends on netCDF's memory, so either outcome is fine as long as the set
// matches it and nothing is overrun (the check that counts runs under the sanitizers).
TEST (SofaReader, RegressionInputsAreHandled)
{
    struct Input
    {
        const char* name;
        bool mustBeRefused;
    };
    const Input inputs[] { { "classic-long-dimension-name.sofa", true },
                           { "classic-huge-name-length.sofa", true },
                           { "hdf5-long-dimension-name.sofa", false } };
    for (const auto& input : inputs)
    {
        const auto file = fixtureDirectory().getChildFile ("regressions").getChildFile (input.name);
        ASSERT_TRUE (file.existsAsFile()) << input.name;
        HrirSet set;
        const bool accepted = set.readSofa (file.getFullPathName()).accepted;
        if (input.mustBeRefused)
            EXPECT_FALSE (accepted) << input.name;
        if (accepted)
            expectConsistent (set);
        else
            expectEmpty (set);
    }
}

// Files refused before their content is examined, and files refused as a whole: each refusal
// names what is wrong with the path or the file.
TEST_F (SofaFixture, RefusalsNameTheProblem)
{
    const auto text = directory.getChildFile ("text.sofa");
    ASSERT_TRUE (text.replaceWithText ("CDF\x01 but not really"));
    const auto signatureOnly = directory.getChildFile ("signature.sofa");
    const std::string bytes = "\x89HDF\r\n\x1a\n" + std::string (600, 'x');
    ASSERT_TRUE (signatureOnly.replaceWithData (bytes.data(), bytes.size()));
    const juce::String local = makeBaseSofa();

    struct Refusal
    {
        juce::String path;
        const char* reason;
    };
    const Refusal refusals[] {
        { directory.getChildFile ("absent.sofa").getFullPathName(), "no such file" },
        { juce::String(), "the path is empty" },
        { "file://" + local, "a path in URL form is not read" },
        { "[log]" + local, "a path in URL form is not read" },
        { directory.getFullPathName(), "it is a directory" },
        { "/dev/null", "it is not a regular file" },
        { text.getFullPathName(), "it is not an HDF5 (netCDF-4) file" },
        { makeSofa (readFixture ("simple_free_field.cdl"), "classic"), "it is not an HDF5 (netCDF-4) file" },
        { makeSofa (readFixture ("simple_free_field.cdl"), "64-bit-offset"), "it is not an HDF5 (netCDF-4) file" },
        { makeSofa (readFixture ("simple_free_field.cdl"), "cdf5"), "it is not an HDF5 (netCDF-4) file" },
        { signatureOnly.getFullPathName(), "it cannot be opened as netCDF-4" },
        { makeSofa (readFixture ("oversize_ir.cdl")), "Data.IR would need more than 1024 MiB of memory" },
    };

    HrirSet set;
    for (const auto& refusal : refusals)
    {
        const auto [accepted, reason] = set.readSofa (refusal.path);
        EXPECT_FALSE (accepted) << refusal.path;
        EXPECT_TRUE (reason.contains (refusal.reason)) << refusal.path << ": " << reason;
        expectEmpty (set);
    }

    const auto [accepted, reason] = set.readSofa (local);
    ASSERT_TRUE (accepted);
    EXPECT_TRUE (reason.isEmpty()) << reason;
}

// Opening a pipe for reading waits for a writer, and reading its signature waits for data: the
// reader must not touch one. The writer side notes whether anyone opened the pipe.
TEST_F (SofaFixture, NamedPipeIsRefusedWithoutBeingOpened)
{
    const auto pipePath = directory.getChildFile ("pipe.sofa").getFullPathName().toStdString();
    ASSERT_EQ (mkfifo (pipePath.c_str(), 0600), 0);
    std::atomic<bool> openedByReader { false };
    std::atomic<bool> released { false };
    std::thread writer ([&] {
        const int fd = ::open (pipePath.c_str(), O_WRONLY);
        if (! released.load())
            openedByReader = true;
        if (fd >= 0)
            ::close (fd);
    });

    HrirSet set;
    const auto [accepted, reason] = set.readSofa (juce::String (pipePath));
    EXPECT_FALSE (accepted);
    expectEmpty (set);
    EXPECT_FALSE (openedByReader.load());
    EXPECT_EQ (reason, "it is not a regular file");

    released = true;
    const int fd = ::open (pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (fd >= 0)
        ::close (fd);
}

// ---------------------------------------------------------------------------------------------
// Paths in URL form would make netCDF fetch the dataset remotely. A listener on the loopback
// interface accepts (and drops) every connection and counts them: none may arrive.

class LoopbackListener
{
public:
    LoopbackListener()
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);
        if (fd < 0 || ::bind (fd, (sockaddr*) &address, sizeof (address)) != 0 || ::listen (fd, 8) != 0
            || ::getsockname (fd, (sockaddr*) &address, &length) != 0)
            return;
        port = ntohs (address.sin_port);
        acceptor = std::thread ([this] {
            while (! stopping.load())
            {
                pollfd waiting { fd, POLLIN, 0 };
                if (::poll (&waiting, 1, 20) > 0)
                {
                    const int connection = ::accept (fd, nullptr, nullptr);
                    if (connection >= 0)
                    {
                        ++connections;
                        ::close (connection);
                    }
                }
            }
        });
    }

    ~LoopbackListener()
    {
        stopping = true;
        if (acceptor.joinable())
            acceptor.join();
        if (fd >= 0)
            ::close (fd);
    }

    int fd = -1;
    int port = 0;
    std::atomic<int> connections { 0 };

private:
    std::atomic<bool> stopping { false };
    std::thread acceptor;
};

TEST_F (SofaFixture, UrlFormPathsAreRefusedWithoutNetworkAccess)
{
    LoopbackListener listener;
    ASSERT_GT (listener.port, 0);
    const juce::String local = makeBaseSofa();
    const juce::String host = "127.0.0.1:" + juce::String (listener.port);

    const juce::StringArray paths {
        "http://" + host + "/hrir.sofa",
        "https://" + host + "/hrir.sofa",
        "HtTp://" + host + "/hrir.sofa",
        "dods://" + host + "/hrir.sofa",
        "dodss://" + host + "/hrir.sofa",
        "dap4://" + host + "/hrir.sofa",
        "s3://" + host + "/bucket/hrir.sofa",
        "[log]http://" + host + "/hrir.sofa",
        "[log]" + local,
        "file://" + local,
        "FILE://" + local,
        "file:" + local,
        "http:" + local,
        local + "://",
        "//" + host + "/hrir.sofa#://",
    };

    HrirSet set;
    ASSERT_TRUE (set.readSofa (local).accepted) << "the fixture itself has to be readable";
    for (const auto& path : paths)
    {
        const auto [accepted, reason] = set.readSofa (path);
        EXPECT_FALSE (accepted) << path;
        EXPECT_TRUE (reason.startsWith ("a path in URL form")) << path << ": " << reason;
        expectEmpty (set);
    }
    EXPECT_EQ (listener.connections.load(), 0);
}

// ---------------------------------------------------------------------------------------------
// Accepted or refused: one row per file variant. A refusal must leave the set empty and say
// why, an acceptance must leave it consistent. Where a row names the reason, the refusal has
// to contain it: the reason must point at the problem the row puts into the file.

struct AcceptanceCase
{
    const char* name;
    std::vector<Edit> edits;
    bool accepted;
    const char* reason = nullptr;
};

void PrintTo (const AcceptanceCase& c, std::ostream* os) { *os << c.name; }

const std::string irDeclaration = "\tdouble Data.IR(M, R, N) ;";
const std::string positionDeclaration = "\tdouble SourcePosition(M, C) ;";
const std::string positionAttributes = "\t\tSourcePosition:Type = \"spherical\" ;\n\t\tSourcePosition:Units = \"degree, degree, metre\" ;";
const std::string rateDeclaration = "\tdouble Data.SamplingRate(I) ;";
const std::string rateAttributes = "\t\tData.SamplingRate:Units = \"hertz\" ;";
const std::string rateLine = " Data.SamplingRate = 44100 ;";
const std::string conventionsLine = ":Conventions = \"SOFA\" ;";
const std::string sofaConventionsLine = ":SOFAConventions = \"SimpleFreeFieldHRIR\" ;";

std::vector<Edit> withoutDelay() { return { { baseDelayDeclaration, "" }, { baseDelayLine, "" } }; }

std::string repeated (char c, int count) { return std::string ((size_t) count, c); }

const std::vector<AcceptanceCase> acceptanceCases {
    { "Standard", {}, true },

    // Conventions
    { "ConventionsLongerStartingWithSofa", { { conventionsLine, ":Conventions = \"SOFAxyz\" ;" } }, true },
    { "ConventionsThreeLetters", { { conventionsLine, ":Conventions = \"SOF\" ;" } }, false },
    { "ConventionsLowerCase",
      { { conventionsLine, ":Conventions = \"sofa\" ;" } },
      false,
      "the global attribute Conventions is \"sofa\", which does not begin with \"SOFA\"" },
    { "ConventionsMissing", { { conventionsLine, "" } }, false, "the global attribute Conventions is missing" },
    { "ConventionsOf500Characters", { { conventionsLine, ":Conventions = \"SOFA" + repeated ('x', 496) + "\" ;" } }, true },
    { "ConventionsOver500Characters", { { conventionsLine, ":Conventions = \"SOFA" + repeated ('x', 497) + "\" ;" } }, false },
    { "ConventionsNotText", { { conventionsLine, ":Conventions = 5 ;" } }, false },
    { "ConventionsStringType", { { conventionsLine, "string :Conventions = \"SOFA\" ;" } }, false },

    // SOFAConventions
    { "OtherConventionGeneralFir",
      { { sofaConventionsLine, ":SOFAConventions = \"GeneralFIR\" ;" } },
      false,
      "the convention (SOFAConventions) is \"GeneralFIR\", not SimpleFreeFieldHRIR" },
    { "ConventionLeadingPart", { { sofaConventionsLine, ":SOFAConventions = \"Simple\" ;" } }, true },
    { "ConventionEmpty", { { sofaConventionsLine, ":SOFAConventions = \"\" ;" } }, true },
    { "ConventionWithTrailingZero", { { sofaConventionsLine, ":SOFAConventions = \"SimpleFreeFieldHRIR\\000\" ;" } }, true },
    { "ConventionWithSuffix", { { sofaConventionsLine, ":SOFAConventions = \"SimpleFreeFieldHRIRs\" ;" } }, false },
    { "ConventionLowerCase", { { sofaConventionsLine, ":SOFAConventions = \"simplefreefieldhrir\" ;" } }, false },
    // What the file says reaches the user's terminal: control characters are masked and a long
    // value is cut short.
    { "ConventionWithControlCharacters",
      { { sofaConventionsLine, ":SOFAConventions = \"\\033[2J\\033]0;x\\007\" ;" } },
      false,
      "the convention (SOFAConventions) is \"?[2J?]0;x?\", not" },
    { "ConventionOf300Characters",
      { { sofaConventionsLine, ":SOFAConventions = \"" + repeated ('X', 300) + "\" ;" } },
      false,
      "the convention (SOFAConventions) is \"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX...\", not" },
    { "ConventionMissing", { { sofaConventionsLine, "" } }, false },
    { "ConventionOver500Characters",
      { { sofaConventionsLine, ":SOFAConventions = \"" + repeated ('S', 501) + "\" ;" } },
      false,
      "SOFAConventions is longer than 500 characters" },

    // Dimensions
    { "NoMDimension",
      { { "\tM = 3 ;", "\tK = 3 ;" },
        { irDeclaration, "\tdouble Data.IR(K, R, N) ;" },
        { positionDeclaration, "\tdouble SourcePosition(K, C) ;" } },
      false,
      "no dimension whose name begins with M" },
    { "NoNDimension",
      { { "\tN = 16 ;", "\tT = 16 ;" }, { irDeclaration, "\tdouble Data.IR(M, R, T) ;" } },
      false,
      "no dimension whose name begins with N" },
    // The later 'M' dimension wins, and the variables have to use it.
    { "LaterMDimensionOverrides", { { "\tI = 1 ;", "\tI = 1 ;\n\tMold = 7 ;" } }, true },
    { "VariablesOnOverriddenMDimension", { { "\tM = 3 ;", "\tM = 3 ;\n\tMnew = 3 ;" } }, false },
    { "ZeroMeasurements",
      { { "\tM = 3 ;", "\tM = UNLIMITED ;" }, { baseIrLine, "" }, { basePositionLine, "" } },
      false,
      "no measurements (M is 0)" },
    { "ZeroSamples", { { "\tN = 16 ;", "\tN = UNLIMITED ;" }, { baseIrLine, "" } }, false },

    // Data.SamplingRate
    { "SamplingRateMissing", { { rateDeclaration, "" }, { rateAttributes, "" }, { rateLine, "" } }, false, "Data.SamplingRate is missing" },
    { "SamplingRateNegative", { { rateLine, " Data.SamplingRate = -44100 ;" } }, false },
    { "SamplingRateZero", { { rateLine, " Data.SamplingRate = 0 ;" } }, false, "Data.SamplingRate is 0 Hz" },
    { "SamplingRateAboveInt32", { { rateLine, " Data.SamplingRate = 3000000000 ;" } }, false },
    { "SamplingRateText", { { rateDeclaration, "\tchar Data.SamplingRate(I) ;" }, { rateLine, " Data.SamplingRate = \"4\" ;" } }, false },
    { "SamplingRateEmpty",
      { { "\tI = 1 ;", "\tI = 1 ;\n\tE = UNLIMITED ;" },
        { rateDeclaration, "\tdouble Data.SamplingRate(E) ;" },
        { rateLine, "" } },
      false },
    { "SamplingRateScalar", { { rateDeclaration, "\tdouble Data.SamplingRate ;" } }, true },

    // Data.IR
    { "IrMissing", { { irDeclaration, "" }, { baseIrLine, "" } }, false, "Data.IR is missing" },
    { "IrDimensionsInOtherOrder",
      { { irDeclaration, "\tdouble Data.IR(M, N, R) ;" } },
      false,
      "Data.IR is not measurements (M) x 2 ears x samples (N)" },
    { "IrSamplesFirst", { { irDeclaration, "\tdouble Data.IR(N, R, M) ;" } }, false },
    // Each dimension of Data.IR wrong on its own, the others as they should be.
    { "IrThreeReceivers",
      { { "\tR = 2 ;", "\tR = 2 ;\n\tR3 = 3 ;" }, { irDeclaration, "\tdouble Data.IR(M, R3, N) ;" },
        { baseIrLine, " Data.IR = " + cdlList (std::vector<double> (3 * 3 * 16, 0.1)) + " ;" } },
      false,
      "Data.IR is not measurements (M) x 2 ears x samples (N)" },
    { "IrOnAnotherMeasurementDimension",
      { { "\tM = 3 ;", "\tM = 3 ;\n\tK = 4 ;" }, { irDeclaration, "\tdouble Data.IR(K, R, N) ;" },
        { baseIrLine, " Data.IR = " + cdlList (std::vector<double> (4 * 2 * 16, 0.1)) + " ;" } },
      false,
      "Data.IR is not measurements (M) x 2 ears x samples (N)" },
    { "IrLongerThanN",
      { { "\tN = 16 ;", "\tN = 16 ;\n\tS = 32 ;" }, { irDeclaration, "\tdouble Data.IR(M, R, S) ;" },
        { baseIrLine, " Data.IR = " + cdlList (std::vector<double> (3 * 2 * 32, 0.1)) + " ;" } },
      false,
      "Data.IR is not measurements (M) x 2 ears x samples (N)" },
    { "IrFourDimensions",
      { { irDeclaration, "\tdouble Data.IR(M, R, N, I) ;" } },
      false,
      "Data.IR is not measurements (M) x 2 ears x samples (N)" },
    { "IrTwoDimensions",
      { { irDeclaration, "\tdouble Data.IR(M, N) ;" },
        { baseIrLine, " Data.IR = " + cdlList (std::vector<double> (3 * 16, 0.1)) + " ;" } },
      false,
      "Data.IR is not measurements (M) x 2 ears x samples (N)" },
    { "IrText", { { irDeclaration, "\tchar Data.IR(M, R, N) ;" }, { baseIrLine, "" } }, false, "Data.IR does not hold numbers" },
    { "IrNotANumber",
      { { baseIrLine, " Data.IR = " + cdlList (std::vector<double> (95, 0.1)) + ", NaN ;" } },
      false,
      "Data.IR holds values that are not finite numbers" },
    { "IrInfinite", { { baseIrLine, " Data.IR = Infinity, " + cdlList (std::vector<double> (95, 0.1)) + " ;" } }, false },
    { "IrAboveFloatRange", { { baseIrLine, " Data.IR = 1e300, " + cdlList (std::vector<double> (95, 0.1)) + " ;" } }, false },
    { "IrAsShorts",
      { { irDeclaration, "\tshort Data.IR(M, R, N) ;" },
        { baseIrLine, " Data.IR = " + cdlList (std::vector<double> (96, 3)) + " ;" } },
      true },

    // SourcePosition
    { "PositionMissing", { { positionDeclaration, "" }, { positionAttributes, "" }, { basePositionLine, "" } }, false },
    { "PositionTwoColumns",
      { { positionDeclaration, "\tdouble SourcePosition(M, R) ;" },
        { basePositionLine, " SourcePosition = 0, 0, 30, 10, 120, -20 ;" } },
      false },
    { "PositionOnAnotherMeasurementDimension",
      { { "\tM = 3 ;", "\tM = 3 ;\n\tK = 4 ;" },
        { positionDeclaration, "\tdouble SourcePosition(K, C) ;" },
        { basePositionLine, " SourcePosition = 0, 0, 1.2, 30, 10, 1.5, 120, -20, 2, 240, 5, 1 ;" } },
      false,
      "SourcePosition is not measurements (M) x at least 3 coordinates" },
    { "PositionThreeDimensions",
      { { positionDeclaration, "\tdouble SourcePosition(M, C, I) ;" } },
      false,
      "SourcePosition is not measurements (M) x at least 3 coordinates" },
    { "PositionTransposed",
      { { positionDeclaration, "\tdouble SourcePosition(C, M) ;" } },
      false,
      "SourcePosition is not measurements (M) x at least 3 coordinates" },
    { "PositionOneDimension",
      { { positionDeclaration, "\tdouble SourcePosition(M) ;" },
        { basePositionLine, " SourcePosition = 0, 30, 120 ;" } },
      false },
    { "PositionText", { { positionDeclaration, "\tchar SourcePosition(M, C) ;" }, { basePositionLine, "" } }, false },

    // Data.Delay
    { "DelayMissing", withoutDelay(), true },
    { "DelayPerMeasurement",
      { { baseDelayDeclaration, "\tdouble Data.Delay(M, R) ;" },
        { baseDelayLine, " Data.Delay = 1, 2, 3, 4, 5, 6 ;" } },
      true },
    { "DelayFirstDimensionR",
      { { baseDelayDeclaration, "\tdouble Data.Delay(R, R) ;" }, { baseDelayLine, " Data.Delay = 1, 2, 3, 4 ;" } },
      false,
      "Data.Delay's first dimension must be I or M, not \"R\"" },
    { "DelayFirstDimensionC",
      { { baseDelayDeclaration, "\tdouble Data.Delay(C, R) ;" },
        { baseDelayLine, " Data.Delay = 1, 2, 3, 4, 5, 6 ;" } },
      false },
    { "DelayThreeValuesPerRow", { { baseDelayDeclaration, "\tdouble Data.Delay(I, C) ;" }, { baseDelayLine, " Data.Delay = 1, 2, 3 ;" } }, false },
    { "DelayPerMeasurementThreeValuesPerRow",
      { { baseDelayDeclaration, "\tdouble Data.Delay(M, C) ;" },
        { baseDelayLine, " Data.Delay = 1, 2, 3, 4, 5, 6, 7, 8, 9 ;" } },
      false,
      "Data.Delay is not I x 2 or M x 2" },
    { "DelayOneDimension", { { baseDelayDeclaration, "\tdouble Data.Delay(R) ;" } }, false },
    { "DelayScalar", { { baseDelayDeclaration, "\tdouble Data.Delay ;" }, { baseDelayLine, " Data.Delay = 1 ;" } }, false },
    { "DelayThreeDimensions", { { baseDelayDeclaration, "\tdouble Data.Delay(I, R, I) ;" } }, false },
    { "DelayIOfLengthTwo",
      { { "\tI = 1 ;", "\tI = 2 ;" },
        { "ListenerPosition = 0, 0, 0 ;", "ListenerPosition = 0, 0, 0, 0, 0, 0 ;" },
        { rateLine, " Data.SamplingRate = 44100, 44100 ;" },
        { baseDelayLine, " Data.Delay = 1, 2, 3, 4 ;" } },
      false },
    { "DelayOnShorterM",
      { { "\tM = 3 ;", "\tM = 2 ;\n\tMeasurements = 3 ;" },
        { irDeclaration, "\tdouble Data.IR(Measurements, R, N) ;" },
        { positionDeclaration, "\tdouble SourcePosition(Measurements, C) ;" },
        { baseDelayDeclaration, "\tdouble Data.Delay(M, R) ;" },
        { baseDelayLine, " Data.Delay = 1, 2, 3, 4 ;" } },
      false,
      "Data.Delay's first dimension M has length 2, not 3" },
    { "DelayText", { { baseDelayDeclaration, "\tchar Data.Delay(I, R) ;" }, { baseDelayLine, " Data.Delay = \"ab\" ;" } }, false },
    { "DelayAboveInt32", { { baseDelayLine, " Data.Delay = 10, 3000000000 ;" } }, false },
};

class SofaAcceptanceTest : public SofaFixture, public testing::WithParamInterface<AcceptanceCase>
{
};

TEST_P (SofaAcceptanceTest, AcceptsOrRefuses)
{
    const juce::String path = makeBaseSofa (GetParam().edits);
    const auto descriptorsBefore = openDescriptorCount();
    HrirSet set;
    const HrirSet::Verdict verdict = set.readSofa (path);
    EXPECT_EQ (openDescriptorCount(), descriptorsBefore);
    EXPECT_EQ (verdict.accepted, GetParam().accepted);
    const juce::String& reason = verdict.refusalReason;
    if (GetParam().accepted)
    {
        expectConsistent (set);
        EXPECT_TRUE (reason.isEmpty()) << reason;
    }
    else
    {
        expectEmpty (set);
        EXPECT_TRUE (reason.isNotEmpty());
        if (GetParam().reason != nullptr)
            EXPECT_TRUE (reason.contains (GetParam().reason)) << "reason: " << reason << "\nexpected: " << GetParam().reason;
        EXPECT_LT (reason.length(), 120) << reason;
    }
}

INSTANTIATE_TEST_SUITE_P (Variants, SofaAcceptanceTest, testing::ValuesIn (acceptanceCases),
                          [] (const testing::TestParamInfo<AcceptanceCase>& info) { return std::string (info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F (SofaFixture, SamplingRateTakesTheFirstValue)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeBaseSofa ({ { rateDeclaration, "\tdouble Data.SamplingRate(R) ;" },
                                             { rateLine, " Data.SamplingRate = 48000, 44100 ;" } })).accepted);
    EXPECT_EQ (set.sampleRate, 48000);
}

TEST_F (SofaFixture, FourColumnPositionsUseTheFirstThree)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeBaseSofa ({ { "\tR = 2 ;", "\tR = 2 ;\n\tC4 = 4 ;" },
                                             { positionDeclaration, "\tdouble SourcePosition(M, C4) ;" },
                                             { basePositionLine, " SourcePosition = 5, 6, 7, 9, 15, 16, 17, 9, 25, 26, 27, 9 ;" } })).accepted);
    EXPECT_EQ (set.azimuths, (std::vector<float> { 5.0f, 15.0f, 25.0f }));
    EXPECT_EQ (set.elevations, (std::vector<float> { 6.0f, 16.0f, 26.0f }));
    EXPECT_EQ (set.distances, (std::vector<float> { 7.0f, 17.0f, 27.0f }));
}

TEST_F (SofaFixture, ResponsesOnNamedDimensionsKeepTheirOrder)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeBaseSofa ({ { "\tN = 16 ;", "\tNumSamples = 16 ;" },
                                             { "\tM = 3 ;", "\tMeasurements = 3 ;" },
                                             { irDeclaration, "\tdouble Data.IR(Measurements, R, NumSamples) ;" },
                                             { positionDeclaration, "\tdouble SourcePosition(Measurements, C) ;" } })).accepted);
    EXPECT_EQ (set.measurementCount, 3);
    EXPECT_EQ (set.irLength, 16);
    ASSERT_EQ (set.ir.size(), baseIr.size());
    EXPECT_FLOAT_EQ (set.ir.back(), (float) baseIr.back());
}

// ---------------------------------------------------------------------------------------------

struct DelayCase
{
    const char* name;
    std::vector<Edit> edits;
    std::vector<int> expected; // three (left, right) pairs
};

void PrintTo (const DelayCase& c, std::ostream* os) { *os << c.name; }

const std::vector<DelayCase> delayCases {
    { "SinglePairForEveryMeasurement", {}, { 10, 12, 10, 12, 10, 12 } },
    { "SinglePairNegativeAndAboveN", { { baseDelayLine, " Data.Delay = -5, 300 ;" } }, { 0, 0, 0, 0, 0, 0 } },
    { "SinglePairAtAndAboveN", { { baseDelayLine, " Data.Delay = 16, 17 ;" } }, { 16, 0, 16, 0, 16, 0 } },
    { "SinglePairAsIntegers", { { baseDelayDeclaration, "\tint Data.Delay(I, R) ;" } }, { 10, 12, 10, 12, 10, 12 } },
    // Per-measurement delays lose their sign only; large values are kept.
    { "PerMeasurement",
      { { baseDelayDeclaration, "\tdouble Data.Delay(M, R) ;" }, { baseDelayLine, " Data.Delay = 10, 12, -3, 7, 300, -1 ;" } },
      { 10, 12, 0, 7, 300, 0 } },
    { "Absent", withoutDelay(), { 0, 0, 0, 0, 0, 0 } },
};

class SofaDelayTest : public SofaFixture, public testing::WithParamInterface<DelayCase>
{
};

TEST_P (SofaDelayTest, StoresPairsPerMeasurement)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeBaseSofa (GetParam().edits)).accepted);
    EXPECT_EQ (set.delays, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, SofaDelayTest, testing::ValuesIn (delayCases),
                          [] (const testing::TestParamInfo<DelayCase>& info) { return std::string (info.param.name); });

// ---------------------------------------------------------------------------------------------

struct PeakCase
{
    const char* name;
    size_t index; // where the peak goes into the base responses
    double peak;
    double expectedDivisor;
};

void PrintTo (const PeakCase& c, std::ostream* os) { *os << c.name; }

class SofaPeakTest : public SofaFixture, public testing::WithParamInterface<PeakCase>
{
};

TEST_P (SofaPeakTest, NormalisesOnlyAboveOne)
{
    auto values = baseIr;
    values[GetParam().index] = GetParam().peak;
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeBaseSofa ({ { baseIrLine, " Data.IR = " + cdlList (values) + " ;" } })).accepted);
    ASSERT_EQ (set.ir.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ (set.ir[i], (float) (values[i] / GetParam().expectedDivisor)) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Cases, SofaPeakTest,
                          testing::Values (PeakCase { "PeakTwoHalved", 3, 2.0, 2.0 },
                                           PeakCase { "NegativePeakTwoHalved", 21, -2.0, 2.0 },
                                           PeakCase { "PeakPointEightUnchanged", 9, 0.8, 1.0 },
                                           PeakCase { "PeakOneUnchanged", 0, 1.0, 1.0 },
                                           PeakCase { "PeakMinusOneUnchanged", 23, -1.0, 1.0 }),
                          [] (const testing::TestParamInfo<PeakCase>& info) { return std::string (info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F (SofaFixture, NegativeAzimuthsGainOneTurnAndNothingElseChanges)
{
    struct Row
    {
        double azimuth, elevation, distance;
        float expectedAzimuth;
    };
    const std::vector<std::vector<Row>> tables {
        { { -90, -45, 1.1, 270.0f }, { -450, 90, 2.5, -90.0f }, { 400, -90, 0.7, 400.0f } },
        { { 360, 0, 1, 360.0f }, { -360, 0, 1, 0.0f }, { -0.5, 12.5, 3, 359.5f } },
    };
    for (const auto& rows : tables)
    {
        std::vector<double> data;
        for (const auto& row : rows)
            data.insert (data.end(), { row.azimuth, row.elevation, row.distance });
        HrirSet set;
        ASSERT_TRUE (set.readSofa (makeBaseSofa ({ { basePositionLine, " SourcePosition = " + cdlList (data) + " ;" } })).accepted);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_FLOAT_EQ (set.azimuths[i], rows[i].expectedAzimuth) << "input " << rows[i].azimuth;
            EXPECT_FLOAT_EQ (set.elevations[i], (float) rows[i].elevation);
            EXPECT_FLOAT_EQ (set.distances[i], (float) rows[i].distance);
        }
    }
}

TEST_F (SofaFixture, LongResponsesAreReadWhole)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (makeSofa (readFixture ("long_response.cdl"))).accepted);
    expectConsistent (set);
    EXPECT_EQ (set.irLength, 60000);
    EXPECT_EQ (set.measurementCount, 2);
    ASSERT_EQ (set.ir.size(), 2u * 2u * 60000u);
    // Every sample holds the variable's fill value, up to the very last one.
    EXPECT_EQ (std::count (set.ir.begin(), set.ir.end(), 0.25f), (std::ptrdiff_t) set.ir.size());
}

TEST_F (SofaFixture, ConcurrentReadsAllSucceed)
{
    const juce::String path = makeBaseSofa();
    std::atomic<int> failures { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back ([&] {
            for (int i = 0; i < 10; ++i)
            {
                HrirSet set;
                if (! set.readSofa (path).accepted || set.measurementCount != 3 || set.delays[5] != 12)
                    ++failures;
            }
        });
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ (failures.load(), 0);
}

TEST (SofaReader, ShippedKu100FileLoads)
{
    HrirSet set;
    ASSERT_TRUE (set.readSofa (sourceDirectory().getChildFile ("resources/hrir/HRIR_L2354.sofa").getFullPathName()).accepted);
    expectConsistent (set);
    EXPECT_EQ (set.measurementCount, 2354);
    EXPECT_EQ (set.irLength, 128);
    EXPECT_EQ (set.sampleRate, 48000);
    EXPECT_EQ (std::count (set.delays.begin(), set.delays.end(), 0), (std::ptrdiff_t) set.delays.size());
    for (const float a : set.azimuths)
        EXPECT_GE (a, 0.0f);
}
} // namespace
