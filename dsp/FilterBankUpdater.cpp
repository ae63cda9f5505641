#include "dsp/FilterBankUpdater.h"

#include "hrir/BuiltinHrirTables.h"

namespace orvalune
{
FilterBankUpdater::FilterBankUpdater (FilterSetExchange& destinationToUse) : destination (destinationToUse) {}

void FilterBankUpdater::update (const Selection& selection)
{
    // The retired set is freed before the new one is built, so that at most one long set
    // exists besides the active one.
    destination.releaseRetired();

    if (const float* table = builtin::tableFor (selection.sampleRate, selection.variant))
        builder.setWorkingTable (table);

    const bool measured = selection.source == HrirSource::sofa && measuredSet.isLoaded();
    destination.publish (measured ? builder.buildCustom (measuredSet, selection.sampleRate) : builder.buildBuiltin());
}

void FilterBankUpdater::setMeasuredSet (HrirSet set)
{
    measuredSet = std::move (set);
}

void FilterBankUpdater::clearMeasuredSet()
{
    measuredSet.clear();
}
} // namespace orvalune
