/*
 * Checks parametric EQ at three levels. Each band's biquad from Band::design is evaluated on the
 * unit circle and compared with test::prototypeResponse in magnitude and phase at three rates. A
 * HeadphoneCorrection built from a preamp and four bands is run on an impulse block by block, and
 * its DFT is compared with the full EQ's prototype. ParametricEqReader is held to its text format:
 * type keywords, Q, BW Oct and slope widths, OFF bands, notes, a toText round trip with identical
 * coefficients, and an exact message for each refusal.
 */
#include "dsp/HeadphoneCorrection.h"
#include "dsp/ParametricEqReader.h"
#include "support/EqPrototypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>

using namespace orvalune;
using Band = ParametricEq::Band;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Builds a band directly, without the reader, so the design tests do not depend on parsing.
Band band (Band::Type type, const char* keyword, double hz, double gainDb, Band::Width width, double widthValue)
{
    Band b;
    b.type = type;
    b.keyword = keyword;
    b.frequency = hz;
    b.gainDb = gainDb;
    b.width = width;
    b.widthValue = widthValue;
    return b;
}

// Evaluates H = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) at z^-1 = e^(-j2πf/fs), using
// the designed coefficients as they come, with a0 fixed at 1.
std::complex<double> designedResponse (const Band& b, double hz, double sampleRate)
{
    const auto k = b.design (sampleRate);
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    return (k.b0 + k.b1 * z1 + k.b2 * z1 * z1) / (1.0 + k.a1 * z1 + k.a2 * z1 * z1);
}

// Gain in dB; a zero magnitude gives -inf, which the notch case avoids by comparing magnitudes
// instead.
double db (std::complex<double> h)
{
    return 20.0 * std::log10 (std::abs (h));
}

// Every band type appears with at least one width form: Q, octaves or a slope in dB. All
// frequencies stay below 22050 Hz, so they are valid at every tested rate.
const Band bandTable[] = {
    band (Band::Type::peak, "PK", 105.0, -2.3, Band::Width::q, 0.7),
    band (Band::Type::peak, "PK", 3000.0, 6.0, Band::Width::octaves, 1.0),
    band (Band::Type::peak, "PEQ", 12000.0, -12.0, Band::Width::q, 4.0),
    band (Band::Type::lowShelf, "LSC", 105.0, 5.5, Band::Width::q, 0.7),
    band (Band::Type::lowShelf, "LS", 200.0, -8.0, Band::Width::slopeDb, 6.0),
    band (Band::Type::lowShelf, "LS", 80.0, 4.0, Band::Width::q, 0.70710678118654752), // neither Q nor slope: S = 1
    band (Band::Type::highShelf, "HSC", 10000.0, -3.0, Band::Width::q, 0.7),
    band (Band::Type::highShelf, "HS", 4000.0, 9.0, Band::Width::slopeDb, 12.0),
    band (Band::Type::lowPass, "LP", 15000.0, 0.0, Band::Width::q, 0.70710678118654752),
    band (Band::Type::lowPass, "LPQ", 8000.0, 0.0, Band::Width::q, 2.0),
    band (Band::Type::highPass, "HPQ", 30.0, 0.0, Band::Width::q, 0.5),
    band (Band::Type::notch, "NO", 1000.0, 0.0, Band::Width::q, 30.0),
    band (Band::Type::notch, "NO", 6000.0, 0.0, Band::Width::octaves, 0.3),
};

class BandResponse : public ::testing::TestWithParam<std::tuple<Band, double>>
{
};

TEST_P (BandResponse, MatchesItsAnalogPrototypeThroughTheBilinearTransform)
{
    const auto& [b, sampleRate] = GetParam();
    // A fixed grid plus the band's own centre frequency. 999 and 1000 Hz sit just beside and on
    // the 1000 Hz notch.
    for (double hz : { 20.0, 50.0, 100.0, 500.0, 999.0, 1000.0, 2000.0, 5000.0, 10000.0, 15000.0, 20000.0, b.frequency })
    {
        const auto expected = test::prototypeResponse (b, hz, sampleRate);
        const auto designed = designedResponse (b, hz, sampleRate);
        // A notch is -inf dB at its centre; compare magnitudes there.
        if (std::abs (expected) < 1.0e-9)
            EXPECT_NEAR (std::abs (designed), 0.0, 1.0e-9) << b.keyword << " at " << hz << " Hz, " << sampleRate << " Hz";
        else
            EXPECT_NEAR (db (designed), db (expected), 1.0e-6) << b.keyword << " at " << hz << " Hz, " << sampleRate << " Hz";
    }
}

// 13 bands times 3 rates gives 39 cases.
INSTANTIATE_TEST_SUITE_P (EveryTypeAndRate, BandResponse,
                          ::testing::Combine (::testing::ValuesIn (bandTable), ::testing::Values (44100.0, 48000.0, 96000.0)));

TEST (BandResponse, HasThePrototypesPhase)
{
    // A magnitude match alone would allow a different phase, so this also compares the argument,
    // including 900 and 1100 Hz either side of the 1 kHz peak.
    const Band peak = band (Band::Type::peak, "PK", 1000.0, 6.0, Band::Width::q, 1.4);
    const Band shelf = band (Band::Type::highShelf, "HSC", 5000.0, -6.0, Band::Width::q, 0.7);
    for (const Band& b : { peak, shelf })
        for (double hz : { 300.0, 900.0, 1100.0, 4000.0, 9000.0 })
            EXPECT_NEAR (std::arg (designedResponse (b, hz, 48000.0)), std::arg (test::prototypeResponse (b, hz, 48000.0)), 1.0e-9)
                << b.keyword << " at " << hz << " Hz";
}

// The cascade as it runs on the audio path, in double precision: an impulse through the
// correction has the response of the preamp and all bands at once.
TEST (HeadphoneCorrection, RunsTheCascadeWithThePreamp)
{
    ParametricEq eq;
    eq.preampDb = -6.1;
    // A low shelf, a high shelf and two peaks, in table order 0, 3, 6, 1.
    eq.bands = { bandTable[0], bandTable[3], bandTable[6], bandTable[1] };
    auto correction = HeadphoneCorrection::parametric (eq, 48000.0);

    constexpr int length = 1 << 16;
    std::vector<float> left ((size_t) length, 0.0f), right ((size_t) length, 0.0f);
    // A unit impulse in both ears, so each output is the correction's impulse response.
    left[0] = right[0] = 1.0f;
    for (int start = 0; start < length; start += partition::length)
        correction->processStep (left.data() + start, right.data() + start);

    for (double hz : { 31.25, 100.0, 1000.0, 3000.0, 10000.0 })
    {
        std::complex<double> sum;
        for (int n = 0; n < length; ++n)
            sum += (double) left[(size_t) n] * std::polar (1.0, -2.0 * pi * hz / 48000.0 * n);
        EXPECT_NEAR (db (sum), db (test::prototypeResponse (eq, hz, 48000.0)), 0.001) << hz << " Hz";
    }
    // The same input in both ears must come out bit-identical.
    EXPECT_EQ (left, right);
}

//==============================================================================
TEST (ParametricEqReader, ReadsThePublicCollectionsShape)
{
    // The text has a decimal comma in the preamp, CRLF line ends, an OFF band, a comment, a filter
    // with no number, LP and NO with no Q, and a Channel line that only draws a note.
    const auto result = ParametricEqReader::read ("Preamp: -6,1 dB\r\n"
                                                  "Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70\r\n"
                                                  "Filter 2: OFF PK Fc 150 Hz Gain -2.3 dB Q 0.70\r\n"
                                                  "# a comment\r\n"
                                                  "Filter 3: ON PK Fc 3000 Hz Gain 2 dB BW Oct 1.5\r\n"
                                                  "Filter: ON HS 6dB Fc 8000 Hz Gain -3 dB\r\n"
                                                  "Filter 5: ON LP Fc 18000 Hz\r\n"
                                                  "Filter 6: ON NO Fc 60 Hz\r\n"
                                                  "Channel: L\r\n");
    ASSERT_TRUE (result.eq.has_value()) << result.refusal;
    const auto& eq = *result.eq;
    EXPECT_DOUBLE_EQ (eq.preampDb, -6.1);
    // Six filter lines less the OFF one give 5 bands.
    ASSERT_EQ (eq.bands.size(), 5u);
    EXPECT_EQ (eq.bands[0].type, Band::Type::lowShelf);
    EXPECT_DOUBLE_EQ (eq.bands[0].widthValue, 0.7);
    EXPECT_EQ (eq.bands[1].width, Band::Width::octaves);
    EXPECT_DOUBLE_EQ (eq.bands[1].widthValue, 1.5);
    EXPECT_EQ (eq.bands[1].line, 5);
    EXPECT_EQ (eq.bands[2].type, Band::Type::highShelf);
    // "HS 6dB" gives a slope width of 6 dB rather than a Q.
    EXPECT_EQ (eq.bands[2].width, Band::Width::slopeDb);
    EXPECT_DOUBLE_EQ (eq.bands[2].widthValue, 6.0);
    EXPECT_EQ (eq.bands[3].type, Band::Type::lowPass);
    // LP with no Q is given Q 1/√2.
    EXPECT_DOUBLE_EQ (eq.bands[3].widthValue, 1.0 / std::sqrt (2.0));
    EXPECT_EQ (eq.bands[4].type, Band::Type::notch);
    EXPECT_DOUBLE_EQ (eq.bands[4].widthValue, ParametricEqReader::defaultNotchQ);
    // An unknown key produces a note with its line, not a refusal.
    EXPECT_EQ (result.notes, juce::StringArray ("line 9: 'Channel' ignored"));
}

// The shapes' responses are checked above; this ties every type name the reader takes to its shape.
TEST (ParametricEqReader, ReadsEveryTypeNameAsItsShape)
{
    // Eleven keywords, at least one for each of the six types. Every line gives Q 1, so no type is
    // refused for a missing width.
    const std::pair<const char*, Band::Type> names[] = {
        { "PK", Band::Type::peak },        { "PEQ", Band::Type::peak },      { "LS", Band::Type::lowShelf },
        { "LSC", Band::Type::lowShelf },   { "HS", Band::Type::highShelf },  { "HSC", Band::Type::highShelf },
        { "LP", Band::Type::lowPass },     { "LPQ", Band::Type::lowPass },   { "HP", Band::Type::highPass },
        { "HPQ", Band::Type::highPass },   { "NO", Band::Type::notch },
    };
    for (const auto& [name, type] : names)
    {
        const auto result = ParametricEqReader::read (juce::String ("Filter 1: ON ") + name + " Fc 1000 Hz Gain 6 dB Q 1");
        ASSERT_TRUE (result.eq.has_value()) << name << ": " << result.refusal;
        ASSERT_EQ (result.eq->bands.size(), 1u) << name;
        EXPECT_EQ (result.eq->bands[0].type, type) << name;
    }
}

TEST (ParametricEqReader, WritesBackWhatItReadsBitForBit)
{
    // The odd decimals, -6.123456789 and 105.1, and the HSC slope and notch BW forms, must all
    // survive toText and a second read.
    const auto first = ParametricEqReader::read ("Preamp: -6.123456789 dB\nFilter 1: ON PK Fc 105.1 Hz Gain -2.3 dB Q 0.7071\n"
                                                 "Filter 2: ON HSC 9 dB Fc 9000 Hz Gain 3.3 dB\nFilter 3: ON NO Fc 60 Hz BW Oct 0.1\n");
    ASSERT_TRUE (first.eq.has_value()) << first.refusal;
    const auto second = ParametricEqReader::read (first.eq->toText());
    ASSERT_TRUE (second.eq.has_value()) << second.refusal;
    EXPECT_EQ (second.eq->toText(), first.eq->toText());
    EXPECT_EQ (second.eq->preampDb, first.eq->preampDb);
    for (size_t i = 0; i < first.eq->bands.size(); ++i)
    {
        const auto k1 = first.eq->bands[i].design (48000.0);
        const auto k2 = second.eq->bands[i].design (48000.0);
        // Compared with ==, not near, so any rounding in the written text would show here.
        EXPECT_TRUE (k1.b0 == k2.b0 && k1.b1 == k2.b1 && k1.b2 == k2.b2 && k1.a1 == k2.a1 && k1.a2 == k2.a2) << i;
    }
}

struct BadText
{
    // Expected refusals are given as UTF-8 bytes and converted with fromUTF8 before they are
    // compared.
    const char* text;
    const char* refusal;
};

class ParametricEqRefusal : public ::testing::TestWithParam<BadText>
{
};

TEST_P (ParametricEqRefusal, NamesTheLineAndTheReason)
{
    const auto result = ParametricEqReader::read (GetParam().text);
    EXPECT_FALSE (result.eq.has_value());
    EXPECT_EQ (result.refusal, juce::String::fromUTF8 (GetParam().refusal));
}

INSTANTIATE_TEST_SUITE_P (
    BadFiles, ParametricEqRefusal,
    ::testing::Values (BadText { "Preamp: -3 dB\nFilter 1: ON BP Fc 100 Hz Q 1", "line 2: unknown filter type 'BP'" },
                       BadText { "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 0", "line 1: Q must be above 0, not 0" },
                       BadText { "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q -1", "line 1: Q must be above 0, not -1" },
                       BadText { "Filter 1: ON PK Fc 100 Hz Gain 3 dB BW Oct 0", "line 1: BW must be above 0, not 0" },
                       BadText { "Filter 1: ON PK Fc 100 Hz Gain 31 dB Q 1", "line 1: a gain of 31 dB is beyond \xc2\xb1" "30 dB" },
                       BadText { "Preamp: -30.5 dB", "line 1: a preamp of -30.5 dB is beyond \xc2\xb1" "30 dB" },
                       BadText { "Filter 1: ON PK Fc 100 Hz Gain nan dB Q 1", "line 1: Gain needs a level in dB" },
                       BadText { "Filter 1: ON PK Fc inf Hz Gain 1 dB Q 1", "line 1: Fc needs a frequency in Hz" },
                       BadText { "Filter 1: ON PK Fc 0 Hz Gain 1 dB Q 1", "line 1: Fc 0 Hz is not a frequency above 0 Hz" },
                       BadText { "Filter 1: ON PK Fc 100 Hz Gain 1 dB", "line 1: PK filter without Q or BW" },
                       BadText { "Filter 1: ON LSC Gain 1 dB Q 1", "line 1: LSC filter without Fc" },
                       BadText { "Filter 1: ON LS Fc 100 Hz Q 1", "line 1: LS filter without Gain" },
                       BadText { "Filter 1: MAYBE PK Fc 100 Hz Gain 1 dB Q 1", "line 1: a filter is ON or OFF, not 'MAYBE'" },
                       BadText { "Filter 1: ON LS 100 dB Fc 100 Hz Gain 12 dB", "line 1: a slope of 100 dB is too steep for a gain of 12 dB" },
                       BadText { "# nothing but a comment", "no filter and no preamp in the text" }));

TEST (ParametricEqRefusal, RefusesMoreThanAMegabyteOfText)
{
    // 80000 copies of a 15-character line make 1,200,000 characters. The size refusal wins over
    // the "no filter" refusal this text would otherwise get.
    const auto result = ParametricEqReader::read (juce::String::repeatedString ("# padding line\n", 80000));
    EXPECT_FALSE (result.eq.has_value());
    EXPECT_EQ (result.refusal, "more than 1 MB of text; a parametric EQ is a few lines");
}

TEST (ParametricEqRefusal, RefusesABandAtOrAboveNyquistOfTheSession)
{
    // 22050 Hz is read without complaint because reading involves no sampling rate. refusalAt
    // checks against half of each rate: the band is below 24 kHz at 48 kHz but at the limit at
    // 44.1 kHz. An empty string means no refusal.
    const auto result = ParametricEqReader::read ("Preamp: -1 dB\nFilter 1: ON PK Fc 22050 Hz Gain 1 dB Q 1\n");
    ASSERT_TRUE (result.eq.has_value());
    EXPECT_EQ (result.eq->refusalAt (48000.0), "");
    EXPECT_EQ (result.eq->refusalAt (44100.0), "line 2: Fc 22050 Hz is at or above 22050 Hz, half the sampling rate of 44100 Hz");
}
} // namespace
