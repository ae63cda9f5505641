#include "support/OptionsPanelHarness.h"

#include <gtest/gtest.h>

using namespace orvalune;
using namespace orvalune::test;
using Status = MeasuredSetState::Status;

namespace
{
ProcessorSettings withSet (const juce::String& path, Status status, int rate = 0, int length = 0, const juce::String& reason = {})
{
    ProcessorSettings s;
    s.sofaPath = path;
    s.measuredSet.status = status;
    s.measuredSet.path = path;
    s.measuredSet.sampleRate = rate;
    s.measuredSet.filterLength = length;
    s.measuredSet.refusalReason = reason;
    return s;
}

bool loadEnded (const OrvaluneAudioProcessor& processor)
{
    return processor.getSettings().measuredSet.status != Status::loading;
}

juce::Component& childNamed (juce::Component& parent, const char* name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return *child;
    ADD_FAILURE() << "no child named " << name;
    return parent;
}

juce::Colour borderPixel (DragAndDrop& zone)
{
    juce::Image picture (juce::Image::ARGB, zone.getWidth(), zone.getHeight(), true);
    juce::Graphics g (picture);
    zone.paint (g);
    return picture.getPixelAt (0, zone.getHeight() / 2);
}
} // namespace

TEST (DropZone, AcceptsADragWhoseFirstFileEndsInLowerCaseSofa)
{
    struct Row
    {
        juce::StringArray files;
        bool accepted;
    };
    const Row rows[] = {
        { { "/data/HRIR.sofa" }, true },
        { { "/data/HRIR.SOFA" }, false },
        { { "/data/HRIR.sofa.zip" }, false },
        { { "/data/a.sofa", "/data/b.wav" }, true },
        { { "/data/b.wav", "/data/a.sofa" }, true }, // a headphone correction
        { { "/data/HD 650 ParametricEQ.txt" }, true },
        { { "/data/HD 650 ParametricEQ.TXT" }, true },
        { { "/data/notes.pdf" }, false },
        { {}, false },
    };
    const OptionsPanel p;
    for (const auto& row : rows)
        EXPECT_EQ (p.zone().isInterestedInFileDrag (row.files), row.accepted) << row.files.joinIntoString (" ");
}

TEST (DropZone, TheBorderLightsWhileAnAcceptedDragHovers)
{
    const OptionsPanel p;
    auto& zone = p.zone();
    const auto idle = borderPixel (zone);
    EXPECT_FALSE (zone.isHighlighted());

    zone.fileDragEnter ({ "/data/HRIR.sofa" }, 10, 10);
    EXPECT_TRUE (zone.isHighlighted());
    const auto lit = borderPixel (zone);
    EXPECT_GT (lit.getBlue(), idle.getBlue() + 60);
    EXPECT_GT (lit.getBlue(), lit.getRed() + 60);

    zone.fileDragExit ({ "/data/HRIR.sofa" });
    EXPECT_FALSE (zone.isHighlighted());
    EXPECT_EQ (borderPixel (zone), idle);

    zone.fileDragEnter ({ "/data/HRIR.sofa" }, 10, 10);
    zone.filesDropped ({ "/data/absent/HRIR.sofa" }, 10, 10);
    EXPECT_FALSE (zone.isHighlighted());
    ASSERT_TRUE (runMessagesUntil ([&] { return loadEnded (*p.plugin); }));
}

TEST (DropZone, TextsSayWhatTheProcessorHolds)
{
    struct Row
    {
        const char* what;
        ProcessorSettings settings;
        const char* text;
    };
    const Row rows[] = {
        { "nothing", withSet ({}, Status::none), "SOFA DRAG-AND-DROP ZONE\n\n\n\nDrag-and-drop SOFA file here" },
        { "loaded", withSet ("/sets/subject_01.sofa", Status::loaded, 48000, 256),
          "SOFA: subject_01.sofa\n\nSampling freq: 48000 Hz\n\nFilter size: 256 samples\n\n" },
        { "longest kept", withSet ("/sets/long.sofa", Status::loaded, 96000, 51200),
          "SOFA: long.sofa\n\nSampling freq: 96000 Hz\n\nFilter size: 51200 samples\n\n" },
        { "cut", withSet ("/sets/long.sofa", Status::loaded, 96000, 51201),
          "SOFA: long.sofa\n\nSampling freq: 96000 Hz\n\nFilter size: 51201 samples (cut to 51200)\n\n" },
        { "loading", withSet ("/sets/HRTF #2, left/big.sofa", Status::loading), "Loading big.sofa" },
        { "refused", withSet ("/sets/text.sofa", Status::refused, 0, 0, "not an HDF5 or netCDF file"),
          "Warning ! \n\n Could not load /sets/text.sofa\n\nnot an HDF5 or netCDF file" },
        { "refused, no reason", withSet ("/sets/text.sofa", Status::refused),
          "Warning ! \n\n Could not load /sets/text.sofa\n\n" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (DragAndDrop::textFor (row.settings), row.text) << row.what;
}

// Folder names may hold characters that some path cleaners strip: the path is used as given.
TEST (DropZone, ADroppedFileLoadsOffTheMessageThreadFromAnOddlyNamedFolder)
{
    const ScratchDirectory scratch;
    const auto sofa = scratch.file ("HRTF #2, left").getChildFile ("subject_01.sofa");
    compileSofaFixture ("simple_free_field.cdl", sofa);

    const OptionsPanel p;
    p.zone().filesDropped ({ sofa.getFullPathName() }, 10, 10);
    EXPECT_EQ (p.plugin->getSofaPath(), sofa.getFullPathName());
    EXPECT_EQ (p.plugin->getSettings().hrirSource, HrirSource::sofa);
    if (! loadEnded (*p.plugin))
        EXPECT_EQ (p.zone().getDisplayText(), "Loading subject_01.sofa");

    ASSERT_TRUE (runMessagesUntil ([&] { return loadEnded (*p.plugin); }));
    p.panel->timerCallback();
    EXPECT_EQ (p.zone().getDisplayText(), "SOFA: subject_01.sofa\n\nSampling freq: 44100 Hz\n\nFilter size: 16 samples\n\n");
    EXPECT_EQ (p.list (hrirList).getSelectedItemIndex(), 1);
    EXPECT_TRUE (p.list (hrirList).isItemEnabled (2));
}

TEST (DropZone, ARefusedFileShowsTheWarningWithTheReadersReason)
{
    const ScratchDirectory scratch;
    const auto notSofa = scratch.file ("notes.sofa");
    ASSERT_TRUE (notSofa.replaceWithText ("plain text, no HDF5 signature\n"));

    const OptionsPanel p;
    p.zone().filesDropped ({ notSofa.getFullPathName() }, 10, 10);
    ASSERT_TRUE (runMessagesUntil ([&] { return loadEnded (*p.plugin); }));
    p.panel->timerCallback();

    const auto settings = p.plugin->getSettings();
    ASSERT_EQ (settings.measuredSet.status, Status::refused);
    ASSERT_TRUE (settings.measuredSet.refusalReason.isNotEmpty());
    EXPECT_EQ (p.zone().getDisplayText(),
               "Warning ! \n\n Could not load " + notSofa.getFullPathName() + "\n\n" + settings.measuredSet.refusalReason);
    // The source stays on the file, which cannot be heard: the built-in set stands in, and the
    // list says so.
    EXPECT_EQ (settings.hrirSource, HrirSource::sofa);
    EXPECT_EQ (p.list (hrirList).getSelectedItemIndex(), 0);
    EXPECT_FALSE (p.list (hrirList).isItemEnabled (2));
}

TEST (DropZone, OfTwoDropsInQuickSuccessionTheLastWins)
{
    const ScratchDirectory scratch;
    const auto first = scratch.file ("first.sofa");
    const auto second = scratch.file ("second.sofa");
    compileSofaFixture ("long_response.cdl", first);
    compileSofaFixture ("simple_free_field.cdl", second);

    const OptionsPanel p;
    p.zone().filesDropped ({ first.getFullPathName() }, 10, 10);
    p.zone().filesDropped ({ second.getFullPathName() }, 10, 10);
    ASSERT_TRUE (runMessagesUntil ([&] { return loadEnded (*p.plugin); }));
    p.panel->timerCallback();
    EXPECT_TRUE (p.zone().getDisplayText().startsWith ("SOFA: second.sofa\n\n"));
    EXPECT_EQ (p.plugin->getSettings().measuredSet.filterLength, 16);
}

// A headphone correction dropped on the zone loads off the message thread; the zone shows what
// was loaded, or the refusal with its reason while the correction in force stays, and the row
// names the file in force and switches it.
TEST (DropZone, ADroppedHeadphoneCorrectionShowsWhatLoadedOrWhyNot)
{
    const ScratchDirectory scratch;
    const auto good = scratch.file ("HD 650 ParametricEQ.txt");
    ASSERT_TRUE (good.replaceWithText ("Preamp: -6.1 dB\nFilter 1: ON PK Fc 105 Hz Gain -2.3 dB Q 0.7\n"
                                       "Filter 2: ON HSC Fc 9000 Hz Gain 2 dB Q 0.7\n"));
    const auto bad = scratch.file ("bad.txt");
    ASSERT_TRUE (bad.replaceWithText ("Filter 1: ON PK Fc 105 Hz Gain 45 dB Q 0.7\n"));

    const OptionsPanel p;
    auto& eq = p.plugin->getHeadphoneEq();
    const auto landed = [&] { return eq.getStatus().request != HeadphoneEq::Status::Request::loading; };
    auto& row = dynamic_cast<HeadphoneEqRow&> (p.child (headphoneEqRow));
    const auto rowText = [&] (const char* name) {
        auto& child = childNamed (row, name);
        if (auto* label = dynamic_cast<juce::Label*> (&child))
            return label->getText();
        return dynamic_cast<juce::Button&> (child).getButtonText();
    };
    EXPECT_EQ (rowText ("label_HeadphoneEqFile"), "None");

    p.zone().filesDropped ({ good.getFullPathName() }, 10, 10);
    ASSERT_TRUE (runMessagesUntil (landed));
    p.panel->timerCallback();
    const juce::String loaded = juce::String::fromUTF8 ("Headphone EQ: HD 650 ParametricEQ.txt \xe2\x80\x94 2 filters, preamp \xe2\x88\x92" "6.1 dB");
    EXPECT_EQ (p.zone().getDisplayText(), "SOFA DRAG-AND-DROP ZONE\n\n\n\nDrag-and-drop SOFA file here\n\n" + loaded);
    EXPECT_EQ (rowText ("label_HeadphoneEqFile"), "HD 650 ParametricEQ.txt");
    EXPECT_EQ (rowText ("textButtonHeadphoneEqOn"), "On");

    p.zone().filesDropped ({ bad.getFullPathName() }, 10, 10);
    ASSERT_TRUE (runMessagesUntil (landed));
    p.panel->timerCallback();
    EXPECT_TRUE (p.zone().getDisplayText().endsWith (
        juce::String::fromUTF8 ("Warning ! Could not load bad.txt: line 1: a gain of 45 dB is beyond \xc2\xb1" "30 dB")))
        << p.zone().getDisplayText();
    EXPECT_EQ (rowText ("label_HeadphoneEqFile"), "HD 650 ParametricEQ.txt");

    dynamic_cast<juce::Button&> (childNamed (row, "textButtonHeadphoneEqOn")).triggerClick();
    drainMessages();
    p.panel->timerCallback();
    EXPECT_FALSE (eq.getStatus().enabled);
    EXPECT_EQ (rowText ("textButtonHeadphoneEqOn"), "Off");

    dynamic_cast<juce::Button&> (childNamed (row, "textButtonHeadphoneEqClear")).triggerClick();
    drainMessages();
    p.panel->timerCallback();
    EXPECT_FALSE (eq.getStatus().isSet());
    EXPECT_EQ (rowText ("label_HeadphoneEqFile"), "None");
}

