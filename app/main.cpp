#include "app/CommandLine.h"
#include "app/DemoCommand.h"
#include "app/ExportCommand.h"
#include "app/InfoCommands.h"
#include "app/RenderCommand.h"
#include "app/SinkCommand.h"

#include <iostream>

using namespace orvalune;

namespace
{
Outcome runCommand (const CommandLine& commandLine)
{
    switch (commandLine.getCommand())
    {
        case CommandLine::Command::help:
            std::cout << CommandLine::usage();
            return Outcome::ok();
        case CommandLine::Command::version:
            std::cout << "orvalune " << ORVALUNE_VERSION << std::endl;
            return Outcome::ok();
        case CommandLine::Command::render:
            return RenderCommand (commandLine.getRenderOptions()).run();
        case CommandLine::Command::layouts:
            return InfoCommands::listLayouts();
        case CommandLine::Command::sofaInfo:
            return InfoCommands::describeSofa (commandLine.getPath());
        case CommandLine::Command::eqInfo:
            return InfoCommands::describeHeadphoneEq (commandLine.getPath());
        case CommandLine::Command::demo:
            return DemoCommand::run (commandLine.getPath());
        case CommandLine::Command::exportFilters:
            return ExportCommand (commandLine.getExportOptions()).run();
        case CommandLine::Command::sink:
            return SinkCommand (commandLine.getSinkOptions()).run();
    }
    return Outcome::ok();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << CommandLine::usage();
        return (int) ExitCode::usage;
    }

    const CommandLine commandLine (juce::StringArray (argv + 1, argc - 1));
    Outcome outcome = commandLine.getOutcome();
    if (! outcome.failed())
        outcome = runCommand (commandLine);

    if (outcome.failed())
    {
        std::cerr << "orvalune: " << outcome.message << std::endl;
        if (outcome.code == ExitCode::usage)
            std::cerr << "Try 'orvalune --help'." << std::endl;
    }
    return (int) outcome.code;
}
