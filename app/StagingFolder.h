#pragma once

#include "app/ExitCode.h"

namespace orvalune
{
// A new private folder beside a target folder, which receives an export and then takes the
// target's place in one rename, so that the target is either untouched or complete. Until
// then it is removed with everything in it when it goes out of scope.
class StagingFolder
{
public:
    StagingFolder() = default;
    ~StagingFolder();

    Outcome create (const juce::File& target);
    const juce::File& get() const noexcept { return folder; }

    // Moves the folder to the target: into a missing or empty target by rename; over an
    // earlier export by exchanging the two atomically and then removing the earlier one.
    Outcome commit();

private:
    juce::File target, folder;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (StagingFolder)
};
} // namespace orvalune
