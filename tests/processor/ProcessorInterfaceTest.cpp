#include "support/ProcessorHarness.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
// Counts the calls that tell a host its session changed outside the parameters.
struct SessionChangeCounter : juce::AudioProcessorListener
{
    int count = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        count += details.nonParameterStateChanged ? 1 : 0;
    }
};

juce::MemoryBlock stateOf (OrvaluneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// Polls until `done` holds; loads of the KU 100 file take well under a second.
bool eventually (const std::function<bool()>& done)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (done())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return done();
}

bool settled (const OrvaluneAudioProcessor& processor, MeasuredSetState::Status status, const juce::String& path)
{
    const auto s = processor.getSettings();
    return s.measuredSet.status == status && s.measuredSet.path == path;
}

// Whether this process holds `file` open. Only a load opens SOFA files here, so while it does, a
// load of that file is running.
bool isOpenHere (const juce::File& file)
{
    const auto wanted = std::filesystem::canonical (file.getFullPathName().toStdString());
    std::error_code error;
    for (const auto& descriptor : std::filesystem::directory_iterator ("/proc/self/fd", error))
    {
        std::error_code unreadable;
        if (std::filesystem::read_symlink (descriptor.path(), unreadable) == wanted)
            return true;
    }
    return false;
}

struct SessionChangeCase
{
    const char* name;
    std::function<void (OrvaluneAudioProcessor&)> change;
    int expectedNotifications;
};

void PrintTo (const SessionChangeCase& c, std::ostream* os) { *os << c.name; }

class SessionChange : public ::testing::TestWithParam<SessionChangeCase>
{
};
} // namespace

// A DAW marks its session modified, and asks to save it, only when told.
TEST_P (SessionChange, TellsTheHostExactlyWhenTheSavedStateChanges)
{
    auto processor = makeProcessor (6); // prepared: configuration 4 chosen automatically
    SessionChangeCounter counter;
    processor->addListener (&counter);
    GetParam().change (*processor);
    EXPECT_EQ (counter.count, GetParam().expectedNotifications);
    processor->removeListener (&counter);
}

INSTANTIATE_TEST_SUITE_P (
    Operations, SessionChange,
    ::testing::Values (
        SessionChangeCase { "configuration", [] (auto& p) { p.setInputConfiguration (5); }, 1 },
        SessionChangeCase { "configuration in force", [] (auto& p) { p.setInputConfiguration (4); }, 0 },
        SessionChangeCase { "LFE low-pass", [] (auto& p) { p.setLfeLowpass (LfeLowpassMode::on); }, 1 },
        SessionChangeCase { "LFE low-pass as it is", [] (auto& p) { p.setLfeLowpass (LfeLowpassMode::off); }, 0 },
        SessionChangeCase { "HRIR source", [] (auto& p) { p.setHrirSource (HrirSource::sofa); }, 1 },
        SessionChangeCase { "built-in variant", [] (auto& p) { p.setBuiltinVariant (BuiltinVariant::mirrorExact); }, 1 },
        SessionChangeCase { "SOFA file", [] (auto& p) { p.setSofaFile (ku100SofaPath()); }, 1 },
        SessionChangeCase { "refused SOFA file", [] (auto& p) { p.setSofaFile ("/nowhere/missing.sofa"); }, 1 },
        SessionChangeCase { "SOFA file in the background", [] (auto& p) { p.loadSofaFileInBackground (ku100SofaPath()); }, 1 },
        SessionChangeCase { "solo", [] (auto& p) { p.setChannelSolo (2, true, true); }, 0 },
        SessionChangeCase { "gain, a parameter", [] (auto& p) { p.getGainParameter().setValueNotifyingHost (0.5f); }, 0 },
        SessionChangeCase { "prepared again", [] (auto& p) { p.prepareToPlay (44100.0, 256); }, 0 },
        SessionChangeCase { "state restored by the host", [] (auto& p) {
            auto other = makeProcessor (12);
            other->setLfeLowpass (LfeLowpassMode::on);
            other->setBuiltinVariant (BuiltinVariant::mirrorExact);
            const auto blob = stateOf (*other);
            p.setStateInformation (blob.getData(), (int) blob.getSize());
        }, 0 }));

TEST (ProcessorInterface, EachReaderNoticesChangesOnItsOwnAndTheEditorFlagFiresOnce)
{
    auto processor = makeProcessor (6);
    processor->consumeDisplayUpdate();
    const auto editorSeen = processor->getChangeCount();
    const auto panelSeen = editorSeen;

    processor->setLfeLowpass (LfeLowpassMode::off); // as it is: no change
    EXPECT_EQ (processor->getChangeCount(), editorSeen);
    EXPECT_FALSE (processor->consumeDisplayUpdate());

    processor->setLfeLowpass (LfeLowpassMode::on);
    const auto afterLfe = processor->getChangeCount();
    EXPECT_NE (afterLfe, editorSeen);
    EXPECT_TRUE (processor->consumeDisplayUpdate());
    EXPECT_FALSE (processor->consumeDisplayUpdate());
    EXPECT_NE (processor->getChangeCount(), panelSeen); // the panel has not looked yet

    processor->getGainParameter().setValueNotifyingHost (0.4f);
    EXPECT_NE (processor->getChangeCount(), afterLfe);
    EXPECT_TRUE (processor->consumeDisplayUpdate());
}

TEST (ProcessorInterface, TheMeasuredSetStateTellsWhatTheReaderMadeOfTheFile)
{
    auto processor = makeProcessor (6);
    EXPECT_EQ (processor->getSettings().measuredSet.status, MeasuredSetState::Status::none);

    EXPECT_EQ (processor->setSofaFile (ku100SofaPath()), 0);
    auto set = processor->getSettings().measuredSet;
    EXPECT_EQ (set.status, MeasuredSetState::Status::loaded);
    EXPECT_EQ (set.path, ku100SofaPath());
    EXPECT_EQ (set.sampleRate, 48000);
    EXPECT_EQ (set.filterLength, 128);
    EXPECT_EQ (set.measurementCount, 2354);
    EXPECT_TRUE (processor->getSettings().isSofaLoaded());

    const juce::String text = juce::File (ORVALUNE_TEST_SOURCE_DIR).getChildFile ("README.md").getFullPathName();
    EXPECT_EQ (processor->setSofaFile (text), -1);
    set = processor->getSettings().measuredSet;
    EXPECT_EQ (set.status, MeasuredSetState::Status::refused);
    EXPECT_EQ (set.path, text);
    EXPECT_TRUE (set.refusalReason.isNotEmpty());
    EXPECT_FALSE (processor->getSettings().isSofaLoaded());

    processor->setSofaFile ({});
    EXPECT_EQ (processor->getSettings().measuredSet.status, MeasuredSetState::Status::none);
}

TEST (ProcessorLoad, ABackgroundLoadIsHeardAsTheSameFileSetSynchronously)
{
    auto loaded = makeProcessor (6);
    auto reference = makeProcessor (6);
    reference->setSofaFile (ku100SofaPath());
    reference->setHrirSource (HrirSource::sofa);
    reference->updateFilterBank();

    loaded->loadSofaFileInBackground (ku100SofaPath());
    const auto asked = loaded->getSettings();
    EXPECT_EQ (asked.hrirSource, HrirSource::sofa);
    EXPECT_EQ (asked.sofaPath, ku100SofaPath());
    EXPECT_NE (asked.measuredSet.status, MeasuredSetState::Status::none);
    ASSERT_TRUE (eventually ([&] { return settled (*loaded, MeasuredSetState::Status::loaded, ku100SofaPath()); }));

    const auto input = noise (6, 4096, 21);
    const auto a = processInBlocks (*loaded, input, 512);
    const auto b = processInBlocks (*reference, input, 512);
    EXPECT_EQ (maxDifference (a, b, 2), 0.0f);
}

// The last file asked for wins, whether it comes in the background or is set on the caller's
// thread while a background load still reads.
TEST (ProcessorLoad, OfSeveralLoadsTheLastOneWins)
{
    const juce::String missing = "/nowhere/missing.sofa";
    struct Order
    {
        bool lastIsGood;
        bool lastInBackground;
    };
    for (const auto [lastIsGood, lastInBackground] : { Order { false, true }, Order { true, true }, Order { false, false }, Order { true, false } })
    {
        SCOPED_TRACE (lastInBackground ? "last in the background" : "last set synchronously");
        auto processor = makeProcessor (6);
        const juce::String first = lastIsGood ? missing : ku100SofaPath();
        const juce::String last = lastIsGood ? ku100SofaPath() : missing;
        processor->loadSofaFileInBackground (first);
        processor->loadSofaFileInBackground (first);
        if (lastInBackground)
            processor->loadSofaFileInBackground (last);
        else
            processor->setSofaFile (last);

        const auto status = lastIsGood ? MeasuredSetState::Status::loaded : MeasuredSetState::Status::refused;
        ASSERT_TRUE (eventually ([&] { return settled (*processor, status, last); })) << last;
        std::this_thread::sleep_for (std::chrono::milliseconds (300)); // an overtaken load would land by now
        EXPECT_TRUE (settled (*processor, status, last)) << last;
        EXPECT_EQ (processor->getSofaPath(), last);
    }
}

// A file asked for while another one is being read is loaded once that read ends; else the drop
// zone would show it loading for good while the earlier filters play on. The first load is
// caught while it holds its file open; a run that misses it tries again.
TEST (ProcessorLoad, ARequestMadeWhileALoadRunsIsLoadedAfterIt)
{
    const ScratchDirectory scratch;
    const auto second = scratch.file ("second.sofa");
    ASSERT_TRUE (juce::File (ku100SofaPath()).copyFileTo (second));

    bool caughtRunning = false;
    for (int attempt = 0; attempt < 20 && ! caughtRunning; ++attempt)
    {
        auto processor = makeProcessor (6);
        processor->loadSofaFileInBackground (ku100SofaPath());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! isOpenHere (ku100SofaPath()) && ! settled (*processor, MeasuredSetState::Status::loaded, ku100SofaPath())
               && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        caughtRunning = isOpenHere (ku100SofaPath());
        processor->loadSofaFileInBackground (second.getFullPathName());
        ASSERT_TRUE (eventually ([&] { return settled (*processor, MeasuredSetState::Status::loaded, second.getFullPathName()); }))
            << "attempt " << attempt << (caughtRunning ? ", asked for while the first load ran" : "");
    }
    EXPECT_TRUE (caughtRunning);
}

TEST (ProcessorLoad, DestroyingTheProcessorWhileALoadRunsIsSafe)
{
    for (int delayMs : { 0, 1, 10, 30 })
    {
        auto processor = makeProcessor (6);
        processor->loadSofaFileInBackground (ku100SofaPath());
        processor->loadSofaFileInBackground (ku100SofaPath());
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        processor.reset();
    }
}

// While bypassed nothing is rendered at any speaker, and channels that leave the layout are not
// rendered at all: in both cases the icons go idle.
TEST (ProcessorActivity, GoesIdleWhileBypassedAndForChannelsThatLeaveTheLayout)
{
    auto processor = makeProcessor (12);
    processor->setInputConfiguration (21); // 7.1.4, 12 channels
    auto loud = noise (12, 256, 22);
    juce::MidiBuffer midi;
    processor->processBlock (loud, midi);
    ASSERT_GT (processor->getChannelActivity (11), 0);

    // The first bypassed block still fades out of the rendered sound; then the hold runs down.
    for (int b = 0; b < 1 + RenderChain::activityHoldSamples / 256; ++b)
    {
        auto block = noise (12, 256, 23);
        processor->processBlockBypassed (block, midi);
    }
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ (processor->getChannelActivity (c), 0) << c;

    processor->processBlock (loud, midi);
    ASSERT_GT (processor->getChannelActivity (11), 0);
    processor->setInputConfiguration (4); // 5.1: channels 6 to 11 leave
    for (int b = 0; b < 2; ++b)
    {
        auto block = noise (12, 256, 24);
        processor->processBlock (block, midi);
    }
    for (int c = 6; c < 12; ++c)
        EXPECT_EQ (processor->getChannelActivity (c), 0) << c;
    EXPECT_GT (processor->getChannelActivity (0), 0);
}
