#pragma once

#include <juce_graphics/juce_graphics.h>

// Where everything sits in the plug-in window at 100 %, in pixels. The window's pictures are
// drawn to these figures and its components placed by them, so the two always line up.
namespace orvalune::geometry
{
constexpr int windowWidth = 575;
constexpr int windowHeight = 400;
constexpr int headerHeight = 30;

// The gain fader. The slider's thumb runs down a column of its own, `faderTravel` pixels from
// +10 dB at the slider's top to -30 dB; the value text sits below.
inline const juce::Rectangle<int> faderBounds { 10, 105, 40, 256 };
constexpr int faderTravel = 206;
constexpr int faderMinDecibels = -30;
constexpr int faderMaxDecibels = 10;
constexpr int thumbX = 14; // in the slider
constexpr int thumbSize = 11;
inline const juce::Rectangle<int> faderValueBox { 0, 240, 40, 12 }; // in the slider
inline const juce::Rectangle<int> gainCaption { 12, 324, 39, 24 };

inline const juce::Rectangle<int> gearBounds { 536, 7, 18, 18 };
inline const juce::Rectangle<int> logoBounds { 0, 0, 230, 30 };
inline const juce::Rectangle<int> listenerBounds { 250, 200, 64, 118 };
inline const juce::Rectangle<int> noticeBounds { 100, 33, 375, 30 }; // above the upper ring
inline const juce::Rectangle<int> headReadoutBounds { 345, 372, 220, 20 }; // shown while the head is turned

// The speaker display: three rings around the listener, the layers' icons on them.
constexpr int ringCentreX = 282;
constexpr int upperRingY = 94;
constexpr int earLevelRingY = 216;
constexpr int bottomRingY = 338;
constexpr int bottomIconsY = 336; // the bottom layer's icons stand just above their ring
constexpr int ringWidth = 351;
constexpr int ringHeight = 61;
constexpr float iconRadiusX = 175.0f;
constexpr float iconRadiusY = 32.0f;
constexpr int topIconY = 92; // 91 when two LFE icons stand below
constexpr int lfeIconY = 322;
constexpr int lfePairCentreX[] = { 230, 330 };

// Picture sizes.
constexpr int speakerWidth = 26, speakerHeight = 38;
constexpr int wooferWidth = 37, wooferHeight = 40;
constexpr int gearSize = 22;
constexpr int thumbPictureSize = 13;

// The panels over the room.
inline const juce::Rectangle<int> optionsBand { 0, 30, 575, 138 };
inline const juce::Rectangle<int> dropZoneBounds { 0, 168, 575, 232 };
constexpr int aboutPanelHeight = 380;
inline const juce::Rectangle<int> aboutCard { 171, 50, 220, 280 };
} // namespace orvalune::geometry
