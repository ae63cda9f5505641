#pragma once

#include <juce_core/juce_core.h>

namespace orvalune
{
// What the program returns, documented in its --help text so that scripts can tell the cases apart.
enum class ExitCode
{
    success = 0,
    unusableInput = 1,    // the input, SOFA or headphone EQ file is missing, unreadable, unsupported or refused
    usage = 2,            // the command line asks for something that does not exist
    unwritableOutput = 3, // the output would clobber the input or an existing file, or cannot be written
    noAudioServer = 4,    // `sink` cannot reach PipeWire, or PipeWire refused or dropped the sink
};

// The result of a step that may fail: an exit code and, on failure, the message for the user.
struct Outcome
{
    ExitCode code = ExitCode::success;
    juce::String message;

    static Outcome ok() { return {}; }
    static Outcome fail (ExitCode code, const juce::String& message) { return { code, message }; }
    bool failed() const noexcept { return code != ExitCode::success; }
};
} // namespace orvalune
