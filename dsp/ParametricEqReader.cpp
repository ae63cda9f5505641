#include "dsp/ParametricEqReader.h"

#include <cmath>
#include <cstdlib>

namespace orvalune
{
namespace
{
using Band = ParametricEq::Band;

struct TypeName
{
    const char* keyword;
    Band::Type type;
    bool takesQ; // LP and HP are Butterworth sections; their Q variants take one
};

constexpr TypeName typeNames[] = {
    { "PK", Band::Type::peak, true },          { "PEQ", Band::Type::peak, true },
    { "LS", Band::Type::lowShelf, true },      { "LSC", Band::Type::lowShelf, true },
    { "HS", Band::Type::highShelf, true },     { "HSC", Band::Type::highShelf, true },
    { "LP", Band::Type::lowPass, false },      { "LPQ", Band::Type::lowPass, true },
    { "HP", Band::Type::highPass, false },     { "HPQ", Band::Type::highPass, true },
    { "NO", Band::Type::notch, true },
};

// A whole-token decimal number; a comma is read as the decimal point.
std::optional<double> number (const juce::String& token)
{
    const std::string s = token.replaceCharacter (',', '.').toStdString();
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod (s.c_str(), &end);
    if (*end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// Splits "12dB" into "12" "dB", as files write the unit both ways.
juce::StringArray tokensOf (const juce::String& text)
{
    juce::StringArray tokens;
    for (const auto& token : juce::StringArray::fromTokens (text, " \t", ""))
    {
        if (token.isEmpty())
            continue;
        const int unit = token.indexOfAnyOf ("HhDd");
        if (unit > 0 && number (token.substring (0, unit)))
        {
            tokens.add (token.substring (0, unit));
            tokens.add (token.substring (unit));
        }
        else
            tokens.add (token);
    }
    return tokens;
}

class LineReader
{
public:
    LineReader (int lineNumber, ParametricEqReader::Result& resultToFill) : line (lineNumber), result (resultToFill) {}

    bool readPreamp (const juce::String& rest, double& preampDb)
    {
        const auto tokens = tokensOf (rest);
        const auto value = number (tokens[0]);
        if (! value || (tokens.size() > 1 && ! tokens[1].equalsIgnoreCase ("dB")))
            return refuse ("the preamp is not a level in dB: '" + rest.trim() + "'");
        if (std::abs (*value) > ParametricEqReader::maxGainDb)
            return refuse ("a preamp of " + ParametricEq::formatNumber (*value) + " dB is beyond ±30 dB");
        preampDb = *value;
        return true;
    }

    // False when the line refuses the file; an OFF filter leaves `band` empty.
    bool readFilter (const juce::String& rest, std::optional<Band>& band)
    {
        const auto tokens = tokensOf (rest);
        if (tokens[0].equalsIgnoreCase ("OFF"))
            return true;
        if (! tokens[0].equalsIgnoreCase ("ON"))
            return refuse ("a filter is ON or OFF, not '" + tokens[0] + "'");

        const TypeName* typeName = nullptr;
        for (const auto& candidate : typeNames)
            if (tokens[1].equalsIgnoreCase (candidate.keyword))
                typeName = &candidate;
        if (typeName == nullptr)
            return refuse ("unknown filter type '" + tokens[1] + "'");

        Band b;
        b.type = typeName->type;
        b.keyword = juce::String (typeName->keyword);
        b.line = line;
        b.width = Band::Width::q;
        b.widthValue = b.type == Band::Type::notch ? ParametricEqReader::defaultNotchQ : 0.70710678118654752;
        bool hasFrequency = false, hasGain = false, hasWidth = false;

        int i = 2;
        const bool isShelf = b.type == Band::Type::lowShelf || b.type == Band::Type::highShelf;
        if (isShelf && number (tokens[i]) && tokens[i + 1].equalsIgnoreCase ("dB"))
        {
            b.width = Band::Width::slopeDb;
            b.widthValue = *number (tokens[i]);
            hasWidth = true;
            i += 2;
        }

        while (i < tokens.size())
        {
            const juce::String key = tokens[i++];
            auto valueAfter = [&] (const juce::String& unit) -> std::optional<double>
            {
                const auto value = number (tokens[i]);
                if (value)
                {
                    ++i;
                    if (unit.isNotEmpty() && tokens[i].equalsIgnoreCase (unit))
                        ++i;
                }
                return value;
            };

            if (key.equalsIgnoreCase ("Fc"))
            {
                const auto value = valueAfter ("Hz");
                if (! value)
                    return refuse ("Fc needs a frequency in Hz");
                b.frequency = *value;
                hasFrequency = true;
            }
            else if (key.equalsIgnoreCase ("Gain"))
            {
                const auto value = valueAfter ("dB");
                if (! value)
                    return refuse ("Gain needs a level in dB");
                b.gainDb = *value;
                hasGain = true;
            }
            else if (key.equalsIgnoreCase ("Q") && typeName->takesQ)
            {
                const auto value = valueAfter ({});
                if (! value)
                    return refuse ("Q needs a number");
                b.width = Band::Width::q;
                b.widthValue = *value;
                hasWidth = true;
            }
            else if (key.equalsIgnoreCase ("BW") && typeName->takesQ)
            {
                if (tokens[i].equalsIgnoreCase ("Oct"))
                    ++i;
                const auto value = valueAfter ({});
                if (! value)
                    return refuse ("BW Oct needs a bandwidth in octaves");
                b.width = Band::Width::octaves;
                b.widthValue = *value;
                hasWidth = true;
            }
            else
                result.notes.add ("line " + juce::String (line) + ": '" + key + "' ignored");
        }

        if (! hasFrequency)
            return refuse (b.keyword + " filter without Fc");
        if (b.frequency <= 0.0)
            return refuse ("Fc " + ParametricEq::formatNumber (b.frequency) + " Hz is not a frequency above 0 Hz");
        if (b.usesGain() && ! hasGain)
            return refuse (b.keyword + " filter without Gain");
        if (std::abs (b.gainDb) > ParametricEqReader::maxGainDb)
            return refuse ("a gain of " + ParametricEq::formatNumber (b.gainDb) + " dB is beyond ±30 dB");
        if (b.type == Band::Type::peak && ! hasWidth)
            return refuse ("PK filter without Q or BW");
        if (b.widthValue <= 0.0)
            return refuse (juce::String (b.width == Band::Width::q ? "Q" : b.width == Band::Width::octaves ? "BW" : "the slope")
                           + " must be above 0, not " + ParametricEq::formatNumber (b.widthValue));
        if (b.width == Band::Width::slopeDb)
        {
            // Beyond this the cookbook's alpha has no real value for this gain.
            const double a = std::pow (10.0, b.gainDb / 40.0);
            if ((a + 1.0 / a) * (12.0 / b.widthValue - 1.0) + 2.0 <= 0.0)
                return refuse ("a slope of " + ParametricEq::formatNumber (b.widthValue) + " dB is too steep for a gain of "
                               + ParametricEq::formatNumber (b.gainDb) + " dB");
        }
        if (! b.usesGain())
            b.gainDb = 0.0;
        band = b;
        return true;
    }

private:
    bool refuse (const juce::String& reason)
    {
        result.refusal = "line " + juce::String (line) + ": " + reason;
        return false;
    }

    const int line;
    ParametricEqReader::Result& result;
};
} // namespace

ParametricEqReader::Result ParametricEqReader::read (const juce::String& text)
{
    Result result;
    if (text.getNumBytesAsUTF8() > (size_t) maxTextBytes)
    {
        result.refusal = "more than 1 MB of text; a parametric EQ is a few lines";
        return result;
    }

    ParametricEq eq;
    juce::StringArray lines;
    lines.addLines (text);
    for (int index = 0; index < lines.size(); ++index)
    {
        const int lineNumber = index + 1;
        const juce::String line = lines[index].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        const juce::String command = line.upToFirstOccurrenceOf (":", false, false).trim();
        const juce::String rest = line.fromFirstOccurrenceOf (":", false, false);
        LineReader reader (lineNumber, result);

        if (command.equalsIgnoreCase ("Preamp"))
        {
            if (! reader.readPreamp (rest, eq.preampDb))
                return result;
        }
        else if (command.startsWithIgnoreCase ("Filter") && line.containsChar (':'))
        {
            std::optional<Band> band;
            if (! reader.readFilter (rest, band))
                return result;
            if (band)
                eq.bands.push_back (*band);
        }
        else
            result.notes.add ("line " + juce::String (lineNumber) + ": '" + command.upToFirstOccurrenceOf (" ", false, false)
                              + "' ignored");
    }

    if (eq.bands.empty() && eq.preampDb == 0.0)
    {
        result.refusal = "no filter and no preamp in the text";
        return result;
    }
    result.eq = std::move (eq);
    return result;
}
} // namespace orvalune
