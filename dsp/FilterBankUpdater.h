#pragma once

#include "dsp/FilterBankBuilder.h"
#include "dsp/FilterSetExchange.h"
#include "hrir/HrirSet.h"
#include "hrir/HrirSource.h"

namespace orvalune
{
// The building side of the engine's filters: holds the measured set in use, builds filter
// sets from it or from the built-in tables, and publishes them to the engine's exchange.
//
// Not thread-safe: its owner serialises the calls (builds take from a millisecond to a few
// hundred), and never makes them on the audio thread.
class FilterBankUpdater
{
public:
    struct Selection
    {
        HrirSource source = HrirSource::builtin;
        BuiltinVariant variant = BuiltinVariant::measured;
        int sampleRate = 48000;
    };

    explicit FilterBankUpdater (FilterSetExchange& destination);

    // Copies the built-in table of the selection into the working table (a variant that names
    // no table keeps the working table), then publishes filters built from the measured set at
    // the selection's rate when the source is the SOFA set and one is held, otherwise from the
    // working table.
    void update (const Selection& selection);

    void setMeasuredSet (HrirSet set);
    void clearMeasuredSet();
    const HrirSet& getMeasuredSet() const noexcept { return measuredSet; }

private:
    FilterSetExchange& destination;
    FilterBankBuilder builder;
    HrirSet measuredSet;
};
} // namespace orvalune
