#include "gui/WindowPictures.h"
#include "support/EditorScenes.h"
#include "support/ExpectedLayouts.h"
#include "support/OptionsPanelHarness.h"
#include "support/PointerClicks.h"

#include <gtest/gtest.h>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
// Counts the host's "session modified" notices.
class SessionWatcher : public juce::AudioProcessorListener
{
public:
    explicit SessionWatcher (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~SessionWatcher() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++modified;
    }

    int modified = 0;

private:
    juce::AudioProcessor& processor;
};

// The list's entries in order: an item as its ID, a separator as 0.
std::vector<int> entriesOf (juce::ComboBox& list)
{
    std::vector<int> entries;
    for (juce::PopupMenu::MenuItemIterator it (*list.getRootMenu()); it.next();)
        entries.push_back (it.getItem().isSeparator ? 0 : it.getItem().itemID);
    return entries;
}

// A press on the list, as the pointer gives it (through the list's text label, which passes it
// on). The list counts as popped up from then on; the menu itself opens through a message.
void pressOn (juce::ComboBox& list)
{
    const auto centre = list.getLocalBounds().getCentre().toFloat();
    list.mouseDown (pointerEvent (list, centre, juce::ModifierKeys::leftButtonModifier, centre));
}

std::vector<bool> enabledItemsOf (juce::ComboBox& list)
{
    std::vector<bool> enabled;
    for (int i = 0; i < list.getNumItems(); ++i)
        enabled.push_back (list.isItemEnabled (list.getItemId (i)));
    return enabled;
}
} // namespace

// Under the header strip the panel hides the room's contents: it paints the bare room, darkened
// in the band of the lists; the drop zone darkens its own part.
TEST (OptionsPanel, PaintsTheBareRoomDarkenedUnderTheListsAndLeavesTheHeaderClear)
{
    const OptionsPanel p;
    juce::Image picture (juce::Image::ARGB, 575, 400, true);
    {
        juce::Graphics g (picture);
        p.panel->paint (g);
    }
    const auto room = WindowPictures::room (1.0f);
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
               && std::abs (a.getBlue() - b.getBlue()) <= 1 && a.getAlpha() == b.getAlpha();
    };
    EXPECT_EQ (picture.getPixelAt (10, 10).getAlpha(), 0); // the header strip
    for (auto point : { juce::Point<int> (10, 30), juce::Point<int> (570, 167), juce::Point<int> (282, 100) })
        EXPECT_TRUE (near (picture.getPixelAt (point.x, point.y), room.getPixelAt (point.x, point.y).overlaidWith (juce::Colour (0xba000000))))
            << point.toString();
    for (auto point : { juce::Point<int> (10, 168), juce::Point<int> (282, 260) })
        EXPECT_TRUE (near (picture.getPixelAt (point.x, point.y), room.getPixelAt (point.x, point.y))) << point.toString();
}

TEST (OptionsPanel, InputListHasTheThirtyConfigurationsInGroups)
{
    const OptionsPanel p;
    auto& list = p.list (inputList);
    ASSERT_EQ (list.getNumItems(), 30);
    for (const auto& layout : expectedLayouts())
        EXPECT_EQ (list.getItemText (layout.id), juce::String (layout.name)) << layout.id;

    std::vector<int> expected;
    for (int id = 1; id <= 30; ++id)
    {
        expected.push_back (id);
        for (int groupEnd : { 1, 2, 4, 8, 12, 17, 18, 20, 21, 23, 25, 27 })
            if (id == groupEnd)
                expected.push_back (0);
    }
    EXPECT_EQ (entriesOf (list), expected);
    EXPECT_EQ (entriesOf (p.list (lfeList)), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (entriesOf (p.list (hrirList)), (std::vector<int> { 1, 0, 2 }));
    EXPECT_EQ (p.list (lfeList).getItemText (0), "Off");
    EXPECT_EQ (p.list (lfeList).getItemText (1), "On");
    EXPECT_EQ (p.list (hrirList).getItemText (0), "Neumann KU 100");
    EXPECT_EQ (p.list (hrirList).getItemText (1), "Custom SOFA");
}

TEST (OptionsPanel, InputItemsAreEnabledByTheHostsChannelCount)
{
    for (int inputs : { 0, 1, 2, 6, 8, 13, 24 })
    {
        SCOPED_TRACE (inputs);
        const OptionsPanel p (inputs);
        ASSERT_EQ (p.plugin->getTotalNumInputChannels(), inputs);
        std::vector<bool> expected;
        for (const auto& layout : expectedLayouts())
            expected.push_back (inputs >= layout.numChannels);
        EXPECT_EQ (enabledItemsOf (p.list (inputList)), expected);
    }
}

TEST (OptionsPanel, TheCurrentConfigurationIsSelectedEvenWhenDisabledOrUnknown)
{
    struct Row
    {
        int configuration;
        int inputs;
        const char* shown;
    };
    const Row rows[] = {
        { 29, 24, "22.2 - L Lc C Rc R Sl Sr Ls Cs Rs Tl Tc Tr Tsl Tsr Tls Tcs Trs Bl Bc Br VoG Lfe Lfe2" },
        { 4, 2, "5.1 - L R C Lfe Ls Rs" }, // a restored 5.1 session on a stereo track
        { -1, 24, "Mono" },
        { 30, 24, "Mono" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.configuration);
        const OptionsPanel p (row.inputs);
        p.plugin->setInputConfiguration (row.configuration);
        p.panel->timerCallback();
        EXPECT_EQ (p.list (inputList).getText(), row.shown);
    }
}

TEST (OptionsPanel, ThePanelsOwnSelectionsChangeNothing)
{
    const OptionsPanel p;
    SessionWatcher session (*p.plugin);
    const auto before = p.plugin->getChangeCount();
    p.plugin->setInputConfiguration (12);
    p.panel->timerCallback();
    p.panel->refreshInputConfigList();
    EXPECT_EQ (p.plugin->getChangeCount(), before + 1);
    EXPECT_EQ (session.modified, 1);
}

TEST (OptionsPanel, PickingAnItemGoesThroughTheProcessorAndMarksTheSession)
{
    struct Row
    {
        const char* what;
        PanelChild list;
        int index;
        std::function<bool (const ProcessorSettings&)> holds;
    };
    const Row rows[] = {
        { "7.1.4", inputList, 21, [] (const ProcessorSettings& s) { return s.inputConfigID == 21; } },
        { "LFE low-pass on", lfeList, 1, [] (const ProcessorSettings& s) { return s.lfeLowpass == LfeLowpassMode::on; } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const OptionsPanel p;
        SessionWatcher session (*p.plugin);
        p.pick (row.list, row.index);
        EXPECT_TRUE (row.holds (p.plugin->getSettings()));
        EXPECT_EQ (session.modified, 1);
    }
}

TEST (OptionsPanel, PickingTheCurrentLfeValueChangesNothing)
{
    const OptionsPanel p;
    p.plugin->setLfeLowpass (LfeLowpassMode::on);
    p.panel->timerCallback();
    SessionWatcher session (*p.plugin);
    const auto before = p.plugin->getChangeCount();

    // Picked through the pop-up: the list tells its listener even for the selected item.
    p.list (lfeList).setSelectedItemIndex (1, juce::dontSendNotification);
    p.panel->comboBoxChanged (&p.list (lfeList));
    EXPECT_EQ (p.plugin->getChangeCount(), before);
    EXPECT_EQ (session.modified, 0);
    EXPECT_EQ (p.plugin->getSettings().lfeLowpass, LfeLowpassMode::on);
}

TEST (OptionsPanel, PickingTheBuiltinSetAlwaysMeansTheMeasuredVariant)
{
    const OptionsPanel p;
    p.plugin->setBuiltinVariant (BuiltinVariant::mirrorExact);
    p.plugin->setHrirSource (HrirSource::sofa);
    p.pick (hrirList, 0);
    // A list already showing the item sends nothing when it is picked again from the pop-up.
    p.panel->comboBoxChanged (&p.list (hrirList));
    EXPECT_EQ (p.plugin->getSettings().builtinVariant, BuiltinVariant::measured);
    EXPECT_EQ (p.plugin->getSettings().hrirSource, HrirSource::builtin);
}

TEST (OptionsPanel, CustomSofaWithNoSetLoadedFallsBackToTheBuiltinSet)
{
    const OptionsPanel p;
    p.pick (hrirList, 1);
    EXPECT_EQ (p.plugin->getSettings().hrirSource, HrirSource::builtin);
    p.panel->timerCallback();
    EXPECT_EQ (p.list (hrirList).getSelectedItemIndex(), 0);
    EXPECT_FALSE (p.list (hrirList).isItemEnabled (2));
}

TEST (OptionsPanel, AnOpenPopupKeepsItsListButTheSofaItemStillFollows)
{
    const ScratchDirectory scratch;
    const auto sofa = scratch.file ("subject.sofa");
    compileSofaFixture ("simple_free_field.cdl", sofa);

    // The menus' opening messages are never delivered here: the panel is gone before the
    // message loop runs again.
    const OptionsPanel p;
    for (auto which : { inputList, lfeList, hrirList })
    {
        pressOn (p.list (which));
        ASSERT_TRUE (p.list (which).isPopupActive());
    }

    p.plugin->setInputConfiguration (8);
    p.plugin->setLfeLowpass (LfeLowpassMode::on);
    ASSERT_EQ (p.plugin->setSofaFile (sofa.getFullPathName()), 0);
    p.plugin->setHrirSource (HrirSource::sofa);
    const int inputShown = p.list (inputList).getSelectedItemIndex();
    ASSERT_NE (inputShown, 8);
    p.panel->timerCallback();
    EXPECT_EQ (p.list (inputList).getSelectedItemIndex(), inputShown);
    EXPECT_EQ (p.list (lfeList).getSelectedItemIndex(), 0);
    EXPECT_EQ (p.list (hrirList).getSelectedItemIndex(), 0);
    EXPECT_TRUE (p.list (hrirList).isItemEnabled (2));

    for (auto which : { inputList, lfeList, hrirList })
        p.list (which).hidePopup();
    p.panel->timerCallback();
    EXPECT_EQ (p.list (inputList).getSelectedItemIndex(), 8);
    EXPECT_EQ (p.list (lfeList).getSelectedItemIndex(), 1);
    EXPECT_EQ (p.list (hrirList).getSelectedItemIndex(), 1);
}

TEST (OptionsPanel, AHiddenPanelDoesNotFollowAndTheGearRefreshesTheInputListAtOnce)
{
    auto plugin = makePlugin();
    OrvaluneAudioProcessorEditor editor (*plugin);
    editor.setVisible (true);
    auto& panel = *panelOf<OptionGUI> (editor);
    auto& list = dynamic_cast<juce::ComboBox&> (*panel.getChildComponent (inputList));

    plugin->setInputConfiguration (4);
    plugin->setLfeLowpass (LfeLowpassMode::on);
    panel.timerCallback();
    EXPECT_NE (list.getSelectedItemIndex(), 4);

    clickAt (editor, { 545, 16 }); // the gear
    ASSERT_TRUE (panel.isVisible());
    EXPECT_EQ (list.getSelectedItemIndex(), 4);
    auto& lfe = dynamic_cast<juce::ComboBox&> (*panel.getChildComponent (lfeList));
    EXPECT_EQ (lfe.getSelectedItemIndex(), 0);
    panel.timerCallback();
    EXPECT_EQ (lfe.getSelectedItemIndex(), 1);
}

TEST (OptionsPanel, ARestoredStateShowsWithinOneTick)
{
    const OptionsPanel p;
    ASSERT_TRUE (p.panel->isTimerRunning());
    EXPECT_EQ (p.panel->getTimerInterval(), OptionGUI::refreshPeriodMs);

    auto other = makePlugin();
    other->setInputConfiguration (17);
    other->setLfeLowpass (LfeLowpassMode::on);
    juce::MemoryBlock state;
    other->getStateInformation (state);
    p.plugin->setStateInformation (state.getData(), (int) state.getSize());

    // Counted in ticks, not in time: a busy machine may deliver a tick late.
    EXPECT_TRUE (p.panel->isTimerRunning());
    p.panel->timerCallback();
    EXPECT_EQ (p.list (inputList).getSelectedItemIndex(), 17);
    EXPECT_EQ (p.list (lfeList).getSelectedItemIndex(), 1);
}

TEST (OptionsPanel, ClicksOnFreePartsHideThePanelAndOthersReachTheirChild)
{
    struct Row
    {
        const char* what;
        juce::Point<int> point;
        PanelChild reached;
        bool staysVisible;
    };
    const Row rows[] = {
        { "header strip", { 10, 10 }, closeButton, false },
        { "band beside the lists", { 300, 120 }, closeButton, false },
        { "drop zone", { 100, 300 }, dropZone, true },
        { "input list", { 200, 50 }, inputList, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const OptionsPanel p;
        auto* reached = clickAt (*p.panel, row.point);
        ASSERT_NE (reached, nullptr);
        EXPECT_TRUE (reached == &p.child (row.reached) || p.child (row.reached).isParentOf (reached));
        EXPECT_EQ (p.panel->isVisible(), row.staysVisible);
    }

    const OptionsPanel p;
    pressOn (p.list (inputList));
    EXPECT_TRUE (p.list (inputList).isPopupActive());
}

TEST (OptionsPanel, ClearUnloadsTheSetAndTheZoneShowsItsIdleTextAtOnce)
{
    const ScratchDirectory scratch;
    const auto sofa = scratch.file ("subject.sofa");
    compileSofaFixture ("simple_free_field.cdl", sofa);

    for (bool loaded : { true, false })
    {
        SCOPED_TRACE (loaded);
        const OptionsPanel p;
        if (loaded)
        {
            ASSERT_EQ (p.plugin->setSofaFile (sofa.getFullPathName()), 0);
            p.plugin->setHrirSource (HrirSource::sofa);
            p.plugin->updateFilterBank();
            p.panel->timerCallback();
            ASSERT_EQ (p.list (hrirList).getSelectedItemIndex(), 1);
        }
        p.click (clearButton);
        const auto settings = p.plugin->getSettings();
        EXPECT_TRUE (settings.sofaPath.isEmpty());
        EXPECT_FALSE (settings.isSofaLoaded());
        EXPECT_EQ (settings.hrirSource, HrirSource::builtin);
        EXPECT_EQ (p.zone().getDisplayText(), DragAndDrop::textFor (settings));
        EXPECT_TRUE (p.zone().getDisplayText().startsWith ("SOFA DRAG-AND-DROP ZONE"));

        p.panel->timerCallback();
        EXPECT_EQ (p.list (hrirList).getSelectedItemIndex(), 0);
        EXPECT_FALSE (p.list (hrirList).isItemEnabled (2));
    }
}
