#include "gui/WelcomeGUI.h"

#include "gui/Palette.h"
#include "gui/WindowGeometry.h"
#include "gui/WindowPictures.h"

namespace geometry = orvalune::geometry;

WelcomeGUI::WelcomeGUI()
{
    labelTitle = std::make_unique<juce::Label> ("labelTitle", "Orvalune v1.0");
    addAndMakeVisible (*labelTitle);
    labelTitle->setFont (juce::Font (18.0f, juce::Font::plain));
    labelTitle->setJustificationType (juce::Justification::centred);
    labelTitle->setEditable (false, false, false);
    labelTitle->setColour (juce::Label::textColourId, juce::Colour (orvalune::palette::panelText));
    labelTitle->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    labelTitle->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    closeButton = std::make_unique<juce::TextButton> ("closeButton");
    addAndMakeVisible (*closeButton);
    closeButton->setButtonText ({});
    closeButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                    | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    closeButton->addListener (this);
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
    closeButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00ffffff));

    linkButton = std::make_unique<juce::HyperlinkButton> (siteName, juce::URL (siteAddress));
    addAndMakeVisible (*linkButton);
    linkButton->setTooltip (siteAddress);
    linkButton->setButtonText (siteName);
    linkButton->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xffe10035));

    setSize (geometry::windowWidth, geometry::aboutPanelHeight);
    closeButton->setLookAndFeel (&transparentButtonLookAndFeel);
    linkButton->setFont (juce::Font (14.0f, juce::Font::plain), true, juce::Justification::horizontallyCentred);
}

WelcomeGUI::~WelcomeGUI()
{
    labelTitle.reset();
    closeButton.reset();
    linkButton.reset();
}

// The card is drawn at 80 % over the bare room, which shows faintly through it; the listener
// and the speakers beneath stay hidden, so nothing crosses its texts.
void WelcomeGUI::paint (juce::Graphics& g)
{
    const float scale = WindowPictures::scaleOf (g);
    const auto& card = geometry::aboutCard;
    const auto room = WindowPictures::room (scale);
    const float pixels = (float) room.getWidth() / (float) geometry::windowWidth;
    {
        const juce::Graphics::ScopedSaveState cardOnly (g);
        juce::Path outline;
        outline.addRoundedRectangle (card.toFloat(), 12.0f);
        g.reduceClipRegion (outline);
        g.drawImage (room, card.getX(), card.getY(), card.getWidth(), card.getHeight(), juce::roundToInt ((float) card.getX() * pixels),
                     juce::roundToInt ((float) card.getY() * pixels), juce::roundToInt ((float) card.getWidth() * pixels),
                     juce::roundToInt ((float) card.getHeight() * pixels));
    }
    const auto aboutImage = WindowPictures::aboutCard (scale);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawImage (aboutImage, card.getX(), card.getY(), card.getWidth(), card.getHeight(), 0, 0, aboutImage.getWidth(),
                 aboutImage.getHeight());
}

void WelcomeGUI::resized()
{
    labelTitle->setBounds (194, 100, 175, 44);
    // Taller than the panel, as the editor's own window; the panel clips it.
    closeButton->setBounds (0, 0, geometry::windowWidth, geometry::windowHeight);
    linkButton->setBounds (196, 289, 169, 22);
}

void WelcomeGUI::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        setVisible (false);
}
