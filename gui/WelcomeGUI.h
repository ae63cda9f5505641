#pragma once

#include "gui/AltLookAndFeel_transparentButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The about panel: a card with the maker's mark, the product title and version, and a link to
// the maker's site, over the top 380 pixels of the window. A click anywhere but on the link
// hides it.
class WelcomeGUI : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr const char* siteAddress = "https://velmora.audio";
    static constexpr const char* siteName = "velmora.audio";

    WelcomeGUI();
    ~WelcomeGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    AltLookAndFeel_transparentButton transparentButtonLookAndFeel;
    std::unique_ptr<juce::Label> labelTitle;
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::HyperlinkButton> linkButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeGUI)
};
