#include "app/StagingFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace orvalune
{
namespace
{
juce::String systemError()
{
    return std::strerror (errno);
}

void removeTree (const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored); // does not follow links
}
} // namespace

StagingFolder::~StagingFolder()
{
    if (! committed && folder != juce::File())
        removeTree (folder);
}

Outcome StagingFolder::create (const juce::File& targetToUse)
{
    target = targetToUse;
    // mkdtemp makes a folder of the caller's alone (mode 0700), under a name nobody chose before.
    std::string pattern = target.getParentDirectory().getChildFile ("." + target.getFileName() + ".orvalune-XXXXXX")
                              .getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return Outcome::fail (ExitCode::unwritableOutput, "cannot create a folder in " + target.getParentDirectory().getFullPathName()
                                                              + ": " + systemError());
    folder = juce::File (pattern);
    return Outcome::ok();
}

Outcome StagingFolder::commit()
{
    // The folder gets the permissions any new folder of the user's gets.
    const mode_t mask = ::umask (0);
    ::umask (mask);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777 & ~mask);

    const std::string from = folder.getFullPathName().toStdString(), to = target.getFullPathName().toStdString();
    // rename() also replaces an empty folder.
    if (std::rename (from.c_str(), to.c_str()) == 0)
    {
        committed = true;
        return Outcome::ok();
    }
    if (errno != ENOTEMPTY && errno != EEXIST)
        return Outcome::fail (ExitCode::unwritableOutput, "cannot move the export into place as " + target.getFullPathName() + ": "
                                                              + systemError());

    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0)
        return Outcome::fail (ExitCode::unwritableOutput, "cannot replace " + target.getFullPathName() + ": " + systemError());
    // The staging name now holds the earlier export; the destructor removes it.
    return Outcome::ok();
}
} // namespace orvalune
