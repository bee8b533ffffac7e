/*
 * Holds the colours and values that style the interface: one base set plus sparse overrides for
 * each section. The state is filled from built-in tables, from a JSON document or by the setters,
 * and is written back as JSON under the same names. It reaches the interface when the copy and set
 * functions near the end are called with a look-and-feel, a component or a section; loading a skin
 * does not do that by itself. Colours are kept by index from 0 and handed to components as
 * kInitialColor plus that index, so colour ids pass through colorIndex first.
 */
#include "hosted/lumaro/interface/widgets/Skin.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
using json = nlohmann::json;

namespace
{
// Listed in the order of the colour indexes, as 0xAARRGGBB: 0x08ffffff is white with an alpha of 8
// out of 255. An entry added or moved has to match the ids and skinColorNames. A table that is too
// short would still compile, its tail filled with 0, which is transparent black.
constexpr juce::uint32 defaultColors[Skin::kNumColors] = {
    0xff262a2d, 0xff4c4f52, 0xff3e4245, 0xffdfdfdf, 0xffffffff, 0xffd3d6d6, 0x08ffffff, 0xff3e4245, 0x00393636,
    0xffaa88ff, 0xff606265, 0x22000000, 0x22ffffff, 0x66000000, 0xff2c3033, 0xff1d2125, 0xff000000, 0xff2c3033,
    0xffffffff, 0xffaa88ff, 0xff848789, 0xff4c4f52, 0xff4c4f52, 0xffffffff, 0xff262a2e, 0xff4c4f52, 0xff848789,
    0xff848686, 0xff262a2e, 0xffffffff, 0xffffffff, 0xffffffff, 0xffaa88ff, 0xffaa88ff, 0xff4c4f52, 0x669f88ff,
    0x669f88ff, 0x22666666, 0x19aa88ff, 0x19aa88ff, 0xff1d2125, 0xff1de9b6, 0xff1de952, 0xff1dc2e9, 0xff64ffda,
    0xff4c4f52, 0xffea1616, 0xff2c3033, 0xff848789, 0xff848789, 0xffaaacad, 0xff848789, 0xffaa88ff, 0xffbda3ff,
    0xff906de9, 0xff848789, 0xff111111, 0xff939699, 0xff606265, 0xffaa88ff, 0xffba9fff, 0xff906de9, 0xff2c3033,
    0x00ffffff, 0xffaaacad, 0x1faaabab
};

// Ordered by value id, which serves directly as the index. An entry left out would go unnoticed
// here too: those after the gap would move up by one and the last would be 0.
constexpr float defaultValues[Skin::kNumValues] = { 4.0f,  11.0f, 18.0f, 9.0f,   0.0f,  0.0f,  24.0f, 4.0f,  20.0f,
                                                    32.0f, 4.0f,  10.0f, 24.0f,  43.0f, -8.0f, 15.0f, 20.0f, 11.0f,
                                                    32.0f, 2.4f,  40.0f, 0.5f,   40.0f, 0.5f,  39.0f, 3.0f,  -7.0f,
                                                    71.0f, 0.0f,  0.0f,  68.0f,  11.0f, 5.5f,  9.0f,  2.0f,  1.0f,
                                                    0.0f,  0.3f,  1.6f,  -0.24f, 1.22f, 0.72f, 0.1f,  0.05f };

struct ColorEntry
{
    // Used as an index into colorOverrides without a check, so it must be at least 0 and below
    // kNumSections.
    int section;
    // The colour id and not the index; colorIndex converts it on loading.
    Skin::ColorId id;
    juce::uint32 argb;
};
// The counterpart for values, whose id is the map key as it stands, with no conversion.
struct ValueEntry
{
    int section;
    Skin::ValueId id;
    float value;
};

// What the built-in skin changes inside each part of the interface.
const ColorEntry defaultColorOverrides[] = {
    { Skin::kLogo, Skin::kBodyHeading, 0x00000000 },
    { Skin::kLogo, Skin::kShadow, 0xff000000 },
    { Skin::kLogo, Skin::kWidgetPrimary1, 0xffaa88ff },
    { Skin::kLogo, Skin::kWidgetPrimary2, 0xff8464d2 },
    { Skin::kLogo, Skin::kWidgetSecondary1, 0xffffffff },
    { Skin::kLogo, Skin::kWidgetSecondary2, 0xffeeeeee },
    { Skin::kHeader, Skin::kBody, 0x00333333 },
    { Skin::kHeader, Skin::kBodyHeading, 0x00000000 },
    { Skin::kHeader, Skin::kPopupSelectorBackground, 0xff14181b },
    { Skin::kHeader, Skin::kWidgetPrimary1, 0xffaa88ff },
    { Skin::kHeader, Skin::kWidgetPrimary2, 0x64aa88ff },
    { Skin::kHeader, Skin::kWidgetSecondary1, 0xff1de9b6 },
    { Skin::kHeader, Skin::kWidgetSecondary2, 0xff80d8ff },
    { Skin::kHeader, Skin::kWidgetAccent1, 0xffff1744 },
    { Skin::kHeader, Skin::kWidgetAccent2, 0xffff5252 },
    { Skin::kHeader, Skin::kWidgetBackground, 0xff161718 },
    { Skin::kOverlay, Skin::kBody, 0xff3e4245 },
    { Skin::kOverlay, Skin::kOverlayScreen, 0xbb111111 },
    { Skin::kOverlay, Skin::kShadow, 0xff000000 },
    { Skin::kOverlay, Skin::kWidgetPrimary1, 0xffaa88ff },
    { Skin::kOverlay, Skin::kWidgetPrimary2, 0xff8464d2 },
    { Skin::kOverlay, Skin::kWidgetSecondary1, 0xffffffff },
    { Skin::kOverlay, Skin::kWidgetSecondary2, 0xffeeeeee },
    { Skin::kOverlay, Skin::kWidgetAccent1, 0xff1de9b6 },
    { Skin::kOscillator, Skin::kOverlayScreen, 0xaa1d2125 },
    { Skin::kOscillator, Skin::kPopupSelectorBackground, 0x00000000 },
    { Skin::kOscillator, Skin::kUiActionButton, 0xff1de9b6 },
    { Skin::kSample, Skin::kPopupSelectorBackground, 0x00000000 },
    { Skin::kSample, Skin::kUiActionButton, 0xff1de9b6 },
    { Skin::kSub, Skin::kWidgetSecondaryDisabled, 0xff4c4c4c },
    { Skin::kFilter, Skin::kBodyHeading, 0x00000000 },
    { Skin::kFilter, Skin::kPowerButtonOn, 0xffffb74d },
    { Skin::kFilter, Skin::kRotaryArc, 0xffffb74d },
    { Skin::kFilter, Skin::kWidgetPrimary1, 0xffffb74d },
    { Skin::kFilter, Skin::kWidgetPrimary2, 0xffff8180 },
    { Skin::kFilter, Skin::kWidgetSecondary1, 0x64ffb74d },
    { Skin::kFilter, Skin::kWidgetSecondary2, 0x64ff8a80 },
    { Skin::kFilter, Skin::kIconButtonOn, 0xffffb74d },
    { Skin::kFilter, Skin::kIconButtonOnHover, 0xfffdcf91 },
    { Skin::kFilter, Skin::kIconButtonOnPressed, 0xffffb74d },
    { Skin::kEnvelope, Skin::kRotaryArc, 0xff64ffda },
    { Skin::kEnvelope, Skin::kWidgetCenterLine, 0xff64ffda },
    { Skin::kEnvelope, Skin::kWidgetPrimary1, 0xff1de9b6 },
    { Skin::kEnvelope, Skin::kWidgetPrimary2, 0xff40c4ff },
    { Skin::kEnvelope, Skin::kWidgetSecondary1, 0x361de9b6 },
    { Skin::kEnvelope, Skin::kWidgetSecondary2, 0x3640c4ff },
    { Skin::kEnvelope, Skin::kWidgetAccent1, 0xbbffffff },
    { Skin::kEnvelope, Skin::kWidgetAccent2, 0x11ffffff },
    { Skin::kLfo, Skin::kTextComponentBackground, 0xff2c3033 },
    { Skin::kLfo, Skin::kRotaryArc, 0xff64ffda },
    { Skin::kLfo, Skin::kWidgetCenterLine, 0xff64ffda },
    { Skin::kLfo, Skin::kWidgetPrimary1, 0xff1de9b6 },
    { Skin::kLfo, Skin::kWidgetPrimary2, 0xff40c4ff },
    { Skin::kLfo, Skin::kWidgetSecondary1, 0x361de9b6 },
    { Skin::kLfo, Skin::kWidgetSecondary2, 0x3640c4ff },
    { Skin::kLfo, Skin::kWidgetAccent1, 0xbbffffff },
    { Skin::kLfo, Skin::kWidgetAccent2, 0x11ffffff },
    { Skin::kLfo, Skin::kIconButtonOn, 0xff64ffda },
    { Skin::kLfo, Skin::kIconButtonOnHover, 0xffb1ffec },
    { Skin::kLfo, Skin::kIconButtonOnPressed, 0xff32d6bf },
    { Skin::kRandomLfo, Skin::kPopupBackground, 0xff2c2e2f },
    { Skin::kRandomLfo, Skin::kRotaryArc, 0xff64ffda },
    { Skin::kRandomLfo, Skin::kWidgetCenterLine, 0xff64ffda },
    { Skin::kRandomLfo, Skin::kWidgetPrimary1, 0xff1de9b6 },
    { Skin::kRandomLfo, Skin::kWidgetPrimary2, 0xff40c4ff },
    { Skin::kRandomLfo, Skin::kWidgetSecondary1, 0x361de9b6 },
    { Skin::kRandomLfo, Skin::kWidgetSecondary2, 0x3640c4ff },
    { Skin::kRandomLfo, Skin::kWidgetAccent1, 0xbbffffff },
    { Skin::kRandomLfo, Skin::kWidgetAccent2, 0x11ffffff },
    { Skin::kRandomLfo, Skin::kIconButtonOn, 0xff64ffda },
    { Skin::kRandomLfo, Skin::kIconButtonOnHover, 0xffb1ffec },
    { Skin::kRandomLfo, Skin::kIconButtonOnPressed, 0xff32d6bf },
    { Skin::kMacro, Skin::kLabelBackground, 0x00000000 },
    { Skin::kKeyboard, Skin::kWidgetPrimary1, 0xffaa88ff },
    { Skin::kKeyboard, Skin::kWidgetSecondary1, 0xff4c4f52 },
    { Skin::kKeyboard, Skin::kWidgetSecondary2, 0xff262a2e },
    { Skin::kKeyboard, Skin::kWidgetAccent1, 0xff848789 },
    { Skin::kKeyboard, Skin::kWidgetAccent2, 0x32ffffff },
    { Skin::kAllEffects, Skin::kPowerButtonOff, 0xff848686 },
    { Skin::kCompressor, Skin::kPowerButtonOn, 0xff1de9b6 },
    { Skin::kCompressor, Skin::kRotaryArc, 0xff1de9b6 },
    { Skin::kCompressor, Skin::kWidgetPrimary1, 0xff1de9b6 },
    { Skin::kCompressor, Skin::kWidgetPrimary2, 0xffffffff },
    { Skin::kCompressor, Skin::kWidgetSecondary1, 0xff10735b },
    { Skin::kCompressor, Skin::kWidgetSecondary2, 0xff0b4039 },
    { Skin::kCompressor, Skin::kWidgetSecondaryDisabled, 0x11ffffff },
    { Skin::kDelay, Skin::kPowerButtonOn, 0xffff99e9 },
    { Skin::kDelay, Skin::kRotaryArc, 0xffff99e9 },
    { Skin::kDelay, Skin::kWidgetPrimary1, 0xffff99e9 },
    { Skin::kDelay, Skin::kWidgetPrimary2, 0xffff99e9 },
    { Skin::kDelay, Skin::kWidgetSecondary1, 0x66ff99e9 },
    { Skin::kDelay, Skin::kWidgetSecondary2, 0x66ff99e9 },
    { Skin::kDistortion, Skin::kPowerButtonOn, 0xffff5252 },
    { Skin::kDistortion, Skin::kRotaryArc, 0xffff5252 },
    { Skin::kDistortion, Skin::kWidgetPrimary1, 0xffff5252 },
    { Skin::kDistortion, Skin::kWidgetPrimary2, 0xffff5252 },
    { Skin::kDistortion, Skin::kWidgetPrimaryDisabled, 0xff666666 },
    { Skin::kDistortion, Skin::kWidgetSecondary1, 0x66ff5252 },
    { Skin::kDistortion, Skin::kWidgetSecondary2, 0x66ff5252 },
    { Skin::kEqualizer, Skin::kPowerButtonOn, 0xfffff6e1 },
    { Skin::kEqualizer, Skin::kTextComponentText, 0xff6b6b6b },
    { Skin::kEqualizer, Skin::kRotaryArc, 0xfffff6e1 },
    { Skin::kEqualizer, Skin::kWidgetPrimary1, 0xfffff6e1 },
    { Skin::kEqualizer, Skin::kWidgetPrimary2, 0xfffff6e1 },
    { Skin::kEqualizer, Skin::kWidgetPrimaryDisabled, 0xff666666 },
    { Skin::kEqualizer, Skin::kWidgetSecondary1, 0x33fff6e1 },
    { Skin::kEqualizer, Skin::kWidgetSecondary2, 0x33fff6e1 },
    { Skin::kEqualizer, Skin::kWidgetSecondaryDisabled, 0xff4c4c4c },
    { Skin::kEqualizer, Skin::kIconButtonOff, 0xff545454 },
    { Skin::kEqualizer, Skin::kIconButtonOffHover, 0xff6b6b6b },
    { Skin::kEqualizer, Skin::kIconButtonOn, 0xfffff6e1 },
    { Skin::kEqualizer, Skin::kIconButtonOnHover, 0xffffffff },
    { Skin::kEqualizer, Skin::kIconButtonOnPressed, 0xffd1cab7 },
    { Skin::kFxFilter, Skin::kPowerButtonOn, 0xffffb74d },
    { Skin::kFxFilter, Skin::kRotaryArc, 0xffffb74d },
    { Skin::kFxFilter, Skin::kWidgetPrimary1, 0xffffb74d },
    { Skin::kFxFilter, Skin::kWidgetPrimary2, 0xffff8180 },
    { Skin::kFxFilter, Skin::kWidgetSecondary1, 0x64ffb74d },
    { Skin::kFxFilter, Skin::kWidgetSecondary2, 0x64ff8180 },
    { Skin::kFxFilter, Skin::kWidgetSecondaryDisabled, 0xff4c4c4c },
    { Skin::kFlanger, Skin::kPowerButtonOn, 0xffffd740 },
    { Skin::kFlanger, Skin::kRotaryArc, 0xffffd740 },
    { Skin::kFlanger, Skin::kWidgetPrimary1, 0xffffd740 },
    { Skin::kFlanger, Skin::kWidgetPrimary2, 0xffffc900 },
    { Skin::kFlanger, Skin::kWidgetPrimaryDisabled, 0xff666666 },
    { Skin::kFlanger, Skin::kWidgetSecondary1, 0x66ffd740 },
    { Skin::kFlanger, Skin::kWidgetSecondary2, 0x66ffc900 },
    { Skin::kFlanger, Skin::kWidgetSecondaryDisabled, 0xff4c4c4c },
    { Skin::kPhaser, Skin::kPowerButtonOn, 0xff40cfff },
    { Skin::kPhaser, Skin::kRotaryArc, 0xff40cfff },
    { Skin::kPhaser, Skin::kWidgetPrimary1, 0xff40c4ff },
    { Skin::kPhaser, Skin::kWidgetPrimary2, 0xff00b0ff },
    { Skin::kPhaser, Skin::kWidgetPrimaryDisabled, 0xff666666 },
    { Skin::kPhaser, Skin::kWidgetSecondary1, 0x6640c4ff },
    { Skin::kPhaser, Skin::kWidgetSecondary2, 0x6600b0ff },
    { Skin::kPhaser, Skin::kWidgetSecondaryDisabled, 0xff4c4c4c },
    { Skin::kReverb, Skin::kPowerButtonOn, 0xff8fa0ff },
    { Skin::kReverb, Skin::kRotaryArc, 0xff8fa0ff },
    { Skin::kReverb, Skin::kWidgetPrimary1, 0xff9898ff },
    { Skin::kReverb, Skin::kWidgetPrimary2, 0xff8fa0ff },
    { Skin::kReverb, Skin::kWidgetSecondary1, 0x668fa0ff },
    { Skin::kReverb, Skin::kWidgetSecondary2, 0x668fa0ff },
    { Skin::kModulationDragDrop, Skin::kLightenScreen, 0x5637beac },
    { Skin::kModulationDragDrop, Skin::kWidgetCenterLine, 0xffb6e6e6 },
    { Skin::kModulationDragDrop, Skin::kWidgetPrimary1, 0xff00e686 },
    { Skin::kModulationDragDrop, Skin::kWidgetPrimary2, 0xff0086e6 },
    { Skin::kModulationDragDrop, Skin::kWidgetSecondary1, 0x3500e686 },
    { Skin::kModulationDragDrop, Skin::kWidgetSecondary2, 0x350086e6 },
    { Skin::kModulationDragDrop, Skin::kWidgetAccent1, 0xbbffffff },
    { Skin::kModulationDragDrop, Skin::kWidgetAccent2, 0x11ffffff },
    { Skin::kModulationMatrix, Skin::kWidgetCenterLine, 0xff64ffda },
    { Skin::kModulationMatrix, Skin::kWidgetPrimary1, 0xff1de9b6 },
    { Skin::kModulationMatrix, Skin::kWidgetPrimary2, 0xff40c4ff },
    { Skin::kModulationMatrix, Skin::kWidgetSecondary1, 0x361de9b6 },
    { Skin::kModulationMatrix, Skin::kWidgetSecondary2, 0x3640c4ff },
    { Skin::kModulationMatrix, Skin::kWidgetAccent1, 0xbbffffff },
    { Skin::kModulationMatrix, Skin::kWidgetAccent2, 0x11ffffff },
    { Skin::kModulationMatrix, Skin::kIconButtonOn, 0xff1de9b6 },
    { Skin::kModulationMatrix, Skin::kIconButtonOnHover, 0xff64ffda },
    { Skin::kModulationMatrix, Skin::kIconButtonOnPressed, 0xff00bfa5 },
    { Skin::kPresetBrowser, Skin::kUiActionButton, 0xff1de9b6 },
    { Skin::kPresetBrowser, Skin::kUiActionButtonHover, 0xff64ffda },
    { Skin::kPresetBrowser, Skin::kUiActionButtonPressed, 0xff11cbb2 },
    { Skin::kPopupBrowser, Skin::kBody, 0xff1d2125 },
    { Skin::kPopupBrowser, Skin::kBorder, 0xff848789 },
    { Skin::kPopupBrowser, Skin::kWidgetPrimary1, 0xff906de9 },
    { Skin::kPopupBrowser, Skin::kIconButtonOff, 0xffaaacad },
    { Skin::kPopupBrowser, Skin::kIconButtonOffHover, 0xffd3d6d6 },
    { Skin::kPopupBrowser, Skin::kUiActionButton, 0xff1de9b6 },
    { Skin::kPopupBrowser, Skin::kUiActionButtonHover, 0xff64ffda },
    { Skin::kPopupBrowser, Skin::kUiActionButtonPressed, 0xff11cbb2 },
    { Skin::kAdvanced, Skin::kWidgetPrimary2, 0x64aa88ff },
    { Skin::kWavetableEditor, Skin::kLightenScreen, 0x19ffffff },
    { Skin::kWavetableEditor, Skin::kPopupSelectorBackground, 0xff14181b },
    { Skin::kWavetableEditor, Skin::kWidgetCenterLine, 0xffaa88ff },
    { Skin::kWavetableEditor, Skin::kWidgetPrimaryDisabled, 0xff848789 },
    { Skin::kWavetableEditor, Skin::kWidgetSecondaryDisabled, 0x66848789 },
    { Skin::kWavetableEditor, Skin::kWidgetAccent1, 0xbbffffff },
    { Skin::kWavetableEditor, Skin::kWidgetAccent2, 0x11ffffff },
    { Skin::kWavetableEditor, Skin::kUiButton, 0xff2c3033 },
    { Skin::kWavetableEditor, Skin::kUiButtonText, 0xff64ffda },
    { Skin::kWavetableEditor, Skin::kUiButtonHover, 0xff3e4245 },
    { Skin::kWavetableEditor, Skin::kUiButtonPressed, 0xff1d2125 },
};

// Rows are assigned in order, so a pair listed twice would take the later value. What a section
// does not list comes from defaultValues through getValue's fallback.
const ValueEntry defaultValueOverrides[] = {
    { Skin::kHeader, Skin::kWidgetLineWidth, 1.2f },
    { Skin::kOscillator, Skin::kRotaryOptionXOffset, 36.0f },
    { Skin::kOscillator, Skin::kRotaryOptionYOffset, 1.0f },
    { Skin::kOscillator, Skin::kRotaryOptionWidth, 24.0f },
    { Skin::kOscillator, Skin::kTextComponentHeight, 30.0f },
    { Skin::kOscillator, Skin::kTextComponentFontSize, 13.0f },
    { Skin::kOscillator, Skin::kTextButtonHeight, 30.0f },
    { Skin::kOscillator, Skin::kButtonFontSize, 14.0f },
    { Skin::kOscillator, Skin::kWavetableDrawWidth, 0.78f },
    { Skin::kSample, Skin::kTextComponentHeight, 30.0f },
    { Skin::kSample, Skin::kTextComponentFontSize, 13.0f },
    { Skin::kSample, Skin::kTextButtonHeight, 30.0f },
    { Skin::kSample, Skin::kButtonFontSize, 14.0f },
    { Skin::kSample, Skin::kKnobSectionHeight, 70.0f },
    { Skin::kSample, Skin::kWidgetFillBoost, 2.5f },
    { Skin::kSub, Skin::kTextComponentOffset, 0.0f },
    { Skin::kSub, Skin::kTextComponentFontSize, 12.0f },
    { Skin::kFilter, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kEnvelope, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kLfo, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kRandomLfo, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kMacro, Skin::kLabelOffset, 19.0f },
    { Skin::kMacro, Skin::kRotaryOptionXOffset, 25.0f },
    { Skin::kMacro, Skin::kRotaryOptionYOffset, 24.0f },
    { Skin::kMacro, Skin::kRotaryOptionWidth, 22.0f },
    { Skin::kMacro, Skin::kKnobOffset, 0.0f },
    { Skin::kKeyboard, Skin::kWidgetRoundedCorner, 4.0f },
    { Skin::kChorus, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kDelay, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kDistortion, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kEqualizer, Skin::kTextComponentHeight, 30.0f },
    { Skin::kFxFilter, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kFlanger, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kPhaser, Skin::kWidgetFillCenter, -1.0f },
    { Skin::kModulationDragDrop, Skin::kLabelBackgroundRounding, 4.0f },
    { Skin::kModulationMatrix, Skin::kButtonFontSize, 14.0f },
    { Skin::kPresetBrowser, Skin::kButtonFontSize, 14.0f },
    { Skin::kPresetBrowser, Skin::kWidgetRoundedCorner, 5.0f },
    { Skin::kAdvanced, Skin::kTextButtonHeight, 30.0f },
    { Skin::kAdvanced, Skin::kWidgetLineWidth, 1.2f },
    { Skin::kWavetableEditor, Skin::kLabelBackgroundRounding, 12.0f },
    { Skin::kWavetableEditor, Skin::kTextComponentOffset, 0.0f },
};

// Indexes are cast to size_t before use, where -1 would become a huge number, so these three tests
// look at both ends first.
bool validSection (int section) { return section >= 0 && section < Skin::kNumSections; }
bool validColorIndex (int index) { return index >= 0 && index < Skin::kNumColors; }
bool validValueId (int id) { return id >= 0 && id < Skin::kNumValues; }

// A value of a skin document: a number or a boolean; anything else raises
// the JSON layer's type error. Kept finite and inside the limit.
float readSkinValue (const json& v)
{
    // Worked out as a double and narrowed last, so that a number too large for a float is brought
    // inside the limit before the cast.
    double d = 0.0;
    if (v.is_boolean())
        d = v.get<bool>() ? 1.0 : 0.0;
    else
        d = v.get<double>();
    // Has to come before the clamp: NaN compares false with both bounds and would pass through it.
    if (! std::isfinite (d))
        d = 0.0;
    return (float) std::clamp (d, (double) -Skin::kValueLimit, (double) Skin::kValueLimit);
}

juce::Colour readSkinColor (const json& v) { return Skin::textToColor (v.get<std::string>()); }
} // namespace

// A new skin starts with the built-in look and writes its colours into the shared
// DefaultLookAndFeel, so making one changes that object for everything that uses it. Later loads
// and setters leave it alone until copyValuesToLookAndFeel is called again.
Skin::Skin()
{
    loadDefaultSkin();
    copyValuesToLookAndFeel (&DefaultLookAndFeel::instance());
}

// Resets the skin to the tables above. The overrides are emptied first because the tables list
// just some pairs: any others that an earlier skin had set would otherwise stay.
void Skin::loadDefaultSkin()
{
    clearSkin();
    for (int i = 0; i < kNumColors; ++i)
        colors[(size_t) i] = juce::Colour (defaultColors[i]);
    for (int i = 0; i < kNumValues; ++i)
        values[(size_t) i] = defaultValues[i];
    for (const auto& e : defaultColorOverrides)
        colorOverrides[(size_t) e.section][colorIndex (e.id)] = juce::Colour (e.argb);
    for (const auto& e : defaultValueOverrides)
        valueOverrides[(size_t) e.section][e.id] = e.value;
}

// Empties the overrides alone. The base colours and values stay, so getValue then gives the base
// value for a section.
void Skin::clearSkin()
{
    for (auto& m : colorOverrides)
        m.clear();
    for (auto& m : valueOverrides)
        m.clear();
}

// Reads and applies a skin file. A false result comes with a reason in error, if the caller passed
// one; on success error is left untouched. The file checks change nothing in the skin, while a
// failure inside jsonTextToState may leave it partly loaded.
bool Skin::loadFromFile (const juce::File& file, juce::String* error)
{
    auto fail = [error] (const juce::String& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    if (! file.existsAsFile())
        return fail ("The skin file does not exist.");
    if (file.getSize() > kMaxFileBytes)
        return fail (kTooLargeText);
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return fail ("The skin file could not be read.");
    // Read at most one byte past the limit: a file that grew since the size
    // check is still refused without being read whole.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) kMaxFileBytes + 1);
    // One extra byte is enough to tell: a file of exactly kMaxFileBytes passes, while one that
    // filled the extra byte does not.
    if ((juce::int64) bytes.getSize() > kMaxFileBytes)
        return fail (kTooLargeText);
    return jsonTextToState (bytes.toString(), error);
}

// Parses first and applies second. Text that does not parse is refused before the skin is touched,
// but an entry of the wrong type shows up while jsonToState is at work, after the old overrides
// are gone. A caller that may need the old skin back must keep a copy.
bool Skin::jsonTextToState (const juce::String& text, juce::String* error)
{
    bool ok = false;
    const json data = tryParseJson (text.toStdString(), ok);
    if (! ok)
    {
        if (error != nullptr)
            *error = "The skin file is not a skin.";
        return false;
    }
    try
    {
        jsonToState (data);
    }
    catch (const std::exception&)
    {
        if (error != nullptr)
            *error = "The skin file holds an entry that cannot be read.";
        return false;
    }
    return true;
}

// Brings an older document up to the names and entries that jsonToState looks for. It works on its
// own copy, so the caller's document stays as it was. A missing version counts as 0 and goes
// through both version steps.
json Skin::updateJson (json data)
{
    // A version that is neither a number nor a boolean (a text, a null)
    // raises the JSON layer's error like any entry of the wrong type; a
    // number is held where an int can take it.
    int version = 0;
    // Clamped as a double before the cast, since converting a double outside int's range is
    // undefined: 1e12 becomes 1.0e9, still above the versions tested below.
    if (data.contains ("synth_version"))
        version = data["synth_version"].is_number()
                      ? (int) std::clamp (data["synth_version"].get<double>(), -1.0, 1.0e9)
                      : data["synth_version"].get<int>();
    if (version < 1544)
    {
        // Pairs of old and new name. Where the old name is present its value is copied, not moved,
        // so both entries are then in the document.
        static const char* const renames[][2] = { { "Knob Size", "Knob Arc Size" },
                                                  { "Knob Thickness", "Knob Arc Thickness" },
                                                  { "Knob Handle Radial Amount", "Knob Handle Length" },
                                                  { "Knob Mod Amount Size", "Knob Mod Amount Arc Size" },
                                                  { "Knob Mod Amount Thickness", "Knob Mod Amount Arc Thickness" },
                                                  { "Knob Mod Meter Size", "Knob Mod Meter Arc Size" },
                                                  { "Knob Mod Meter Thickness", "Knob Mod Meter Arc Thickness" } };
        for (const auto& r : renames)
            data[r[1]] = data.contains (r[0]) ? data[r[0]] : json();
    }
    // Tested by presence and not by version: jsonToState gives 0 to values left out, so a document
    // without these two would end up with boosts of 0.
    if (! data.contains ("Widget Fill Boost"))
        data["Widget Fill Boost"] = 1.6;
    if (! data.contains ("Widget Line Boost"))
        data["Widget Line Boost"] = 1.0;
    // Set for an older document even if it already has an entry of this name. Read as a colour,
    // the text is opaque white.
    if (version < 1545)
        data["Modulation Meter"] = "ffffffff";
    return data;
}

// The reading half of stateToJson: both take the names of sections, colours and values from the
// same three tables. Names that are not in the tables are passed over without an error. An entry
// of the wrong type throws, which jsonTextToState turns into a message.
void Skin::jsonToState (const json& document)
{
    // Read in place, in order: the overrides emptied, the document brought
    // up to date, then overrides, colours and values. A document that fails
    // part way (one that is no object fails while it is brought up to date)
    // keeps what was done before the failure; colours it leaves out keep
    // theirs, values it leaves out become 0.
    clearSkin();
    const json data = updateJson (document);
    // Anything but an object here, or no entry at all, leaves the skin without overrides.
    if (data.contains ("overrides") && data["overrides"].is_object())
    {
        // Reading a missing key of a const document with [] is undefined, so such reads in this
        // method come after a contains or a find.
        const json& overrides = data["overrides"];
        for (int section = 0; section < kNumSections; ++section)
        {
            colorOverrides[(size_t) section].clear();
            valueOverrides[(size_t) section].clear();
            const auto it = overrides.find (skinSectionNames[section]);
            // stateToJson writes null for a section with no overrides; it is skipped here like a
            // section that is absent.
            if (it == overrides.end() || ! it->is_object())
                continue;
            for (int c = 0; c < kNumColors; ++c)
                if (it->contains (skinColorNames[c]))
                    colorOverrides[(size_t) section][c] = readSkinColor ((*it)[skinColorNames[c]]);
            for (int v = 0; v < kNumValues; ++v)
                if (it->contains (skinValueNames[v]))
                    valueOverrides[(size_t) section][v] = readSkinValue ((*it)[skinValueNames[v]]);
        }
    }
    for (int c = 0; c < kNumColors; ++c)
        if (data.contains (skinColorNames[c]))
            colors[(size_t) c] = readSkinColor (data[skinColorNames[c]]);
    for (int v = 0; v < kNumValues; ++v)
        values[(size_t) v] = data.contains (skinValueNames[v]) ? readSkinValue (data[skinValueNames[v]]) : 0.0f;
}

// Writes the base set under its names, then the overrides by section and the version. Colours go
// out as hex text and values as numbers, the forms that readSkinColor and readSkinValue take.
json Skin::stateToJson() const
{
    json data = json::object();
    for (int c = 0; c < kNumColors; ++c)
        data[skinColorNames[c]] = colorToText (colors[(size_t) c]).toStdString();
    for (int v = 0; v < kNumValues; ++v)
        data[skinValueNames[v]] = (double) values[(size_t) v];
    json overrides = json::object();
    for (int section = 0; section < kNumSections; ++section)
    {
        if (colorOverrides[(size_t) section].empty() && valueOverrides[(size_t) section].empty())
        {
            overrides[skinSectionNames[section]] = nullptr;
            continue;
        }
        json entry = json::object();
        for (const auto& [index, colour] : colorOverrides[(size_t) section])
            entry[skinColorNames[index]] = colorToText (colour).toStdString();
        for (const auto& [id, value] : valueOverrides[(size_t) section])
            entry[skinValueNames[id]] = (double) value;
        overrides[skinSectionNames[section]] = entry;
    }
    data["overrides"] = overrides;
    // Read back by updateJson to choose its steps. A new step there needs this number raised as
    // well, or freshly written documents would be converted too.
    data["synth_version"] = kWrittenVersion;
    return data;
}

juce::String Skin::stateToString() const { return juce::String (dumpCompact (stateToJson())); }

bool Skin::saveToFile (const juce::File& file) const { return writeTextFileSafely (file, dumpCompact (stateToJson())); }

// Hex digits without leading zeros: 0x08ffffff becomes "8ffffff" and transparent black "0".
// textToColor reads both back to the same colour, since missing leading digits count as 0.
juce::String Skin::colorToText (juce::Colour colour) { return juce::String::toHexString ((int) colour.getARGB()); }

// Builds the number digit by digit and skips what is not a hex digit, so "#ffaa88ff" and
// "ffaa88ff" are equal. Six digits leave the alpha at 0: "aa88ff" is 0x00aa88ff. Beyond eight
// digits the first ones are shifted out. A text with no digits gives transparent black.
juce::Colour Skin::textToColor (const std::string& text)
{
    juce::uint32 argb = 0;
    for (char ch : text)
    {
        // Goes through unsigned char so that a byte above 127 does not turn negative where char is
        // signed.
        const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) ch);
        if (digit >= 0)
            argb = (argb << 4) | (juce::uint32) digit;
    }
    return juce::Colour (argb);
}

// Sets a base colour for kNone and an override for any other section; an invalid section or id is
// ignored. Components already coloured keep what they have until setComponentColors runs on them
// again.
void Skin::setColor (int section, int colorId, juce::Colour colour)
{
    const int index = colorIndex (colorId);
    if (! validSection (section) || ! validColorIndex (index))
        return;
    if (section == kNone)
        colors[(size_t) index] = colour;
    else
        colorOverrides[(size_t) section][index] = colour;
}

// The base colour, or JUCE's default transparent black for an id out of range.
juce::Colour Skin::getColor (int colorId) const
{
    const int index = colorIndex (colorId);
    return validColorIndex (index) ? colors[(size_t) index] : juce::Colour();
}

// Looks at the section's own overrides and, unlike getValue, does not fall back to the base
// colour: a colour the section leaves alone comes back as opaque black. overridesColor tells that
// from a real black.
juce::Colour Skin::getColor (int section, int colorId) const
{
    if (section == kNone)
        return getColor (colorId);
    const int index = colorIndex (colorId);
    if (! validSection (section) || ! validColorIndex (index))
        return juce::Colour (0xff000000);
    const auto it = colorOverrides[(size_t) section].find (index);
    return it != colorOverrides[(size_t) section].end() ? it->second : juce::Colour (0xff000000);
}

// kNone is passed over, as a base colour can be changed but not removed. Erasing an absent key
// does nothing, so the id needs no range check.
void Skin::removeOverrideColor (int section, int colorId)
{
    if (section != kNone && validSection (section))
        colorOverrides[(size_t) section].erase (colorIndex (colorId));
}

bool Skin::overridesColor (int section, int colorId) const
{
    if (section == kNone)
        return true;
    return validSection (section) && colorOverrides[(size_t) section].count (colorIndex (colorId)) > 0;
}

// Works like setColor, with the value id itself as the key. The number is stored as given; the
// limit in readSkinValue applies to values read from a document.
void Skin::setValue (int section, int valueId, float value)
{
    if (! validSection (section) || ! validValueId (valueId))
        return;
    if (section == kNone)
        values[(size_t) valueId] = value;
    else
        valueOverrides[(size_t) section][valueId] = value;
}

float Skin::getValue (int valueId) const { return validValueId (valueId) ? values[(size_t) valueId] : 0.0f; }

// The section's override if there is one, otherwise the base value. In the built-in skin
// kWidgetRoundedCorner is 5 for kPresetBrowser, while kHeader has no row for it and gets the base
// value. An invalid section also ends at the base value, and an invalid id at 0.
float Skin::getValue (int section, int valueId) const
{
    if (validSection (section) && section != kNone)
    {
        const auto it = valueOverrides[(size_t) section].find (valueId);
        if (it != valueOverrides[(size_t) section].end())
            return it->second;
    }
    return getValue (valueId);
}

void Skin::removeOverrideValue (int section, int valueId)
{
    if (section != kNone && validSection (section))
        valueOverrides[(size_t) section].erase (valueId);
}

// Asks for an entry and not for a difference: an override equal to the base value counts as well.
bool Skin::overridesValue (int section, int valueId) const
{
    if (section == kNone)
        return true;
    return validSection (section) && valueOverrides[(size_t) section].count (valueId) > 0;
}

// Returns a reference to the live map, so later changes to the skin show through it, and it must
// not be kept beyond the skin's life. An invalid section yields the map of section 0, since a
// reference has to refer to something.
const std::map<int, float>& Skin::getValueOverrides (int section) const
{
    return valueOverrides[(size_t) (validSection (section) ? section : 0)];
}

// Hands the base colours to a look-and-feel, first under the ids that JUCE's own popup menus,
// tooltips and bubbles use, then under the skin's ids. The second set is what a component's
// findColour falls back to when the colour is not set on the components it searches. Section
// overrides take no part in this.
void Skin::copyValuesToLookAndFeel (juce::LookAndFeel* lookAndFeel) const
{
    if (lookAndFeel == nullptr)
        return;
    lookAndFeel->setColour (juce::PopupMenu::backgroundColourId, getColor (kPopupBackground));
    lookAndFeel->setColour (juce::PopupMenu::textColourId, getColor (kBodyText));
    lookAndFeel->setColour (juce::TooltipWindow::textColourId, getColor (kBodyText));
    lookAndFeel->setColour (juce::BubbleComponent::backgroundColourId, getColor (kPopupBackground));
    lookAndFeel->setColour (juce::BubbleComponent::outlineColourId, getColor (kPopupBorder));
    for (int i = 0; i < kNumColors; ++i)
        lookAndFeel->setColour (kInitialColor + i, colors[(size_t) i]);
}

// Stores the full base set on one component. Components below it that look colours up through
// their parents find them here.
void Skin::setComponentColors (juce::Component* component) const
{
    if (component == nullptr)
        return;
    for (int i = 0; i < kNumColors; ++i)
        component->setColour (kInitialColor + i, colors[(size_t) i]);
}

// The top level gets the base set; any other component holds just its section's overrides, so that
// an inheriting lookup goes on to the parents for the rest. Old skin colours are removed first, or
// those of an earlier skin would hide what the parents hold.
void Skin::setComponentColors (juce::Component* component, int section, bool topLevel) const
{
    if (component == nullptr)
        return;
    if (topLevel)
    {
        setComponentColors (component);
        return;
    }
    // Removing a colour looks its name up in the global string pool, which for
    // every colour of every section made opening the editor slow; a component
    // that holds no properties has no colour to remove.
    if (! component->getProperties().isEmpty())
        for (int i = 0; i < kNumColors; ++i)
            component->removeColour (kInitialColor + i);
    // Tested after the removal, so a component with an invalid section is still cleared and then
    // inherits its colours.
    if (! validSection (section))
        return;
    for (const auto& [index, colour] : colorOverrides[(size_t) section])
        component->setColour (kInitialColor + index, colour);
}

// The same split for values: the top level gets a full map, any other section just its overrides.
// Here override is a section number, and an invalid one hands over an empty map.
void Skin::setComponentValues (SynthSection* section, int override, bool topLevel) const
{
    if (section == nullptr)
        return;
    std::map<int, float> map;
    if (topLevel)
        for (int i = 0; i < kNumValues; ++i)
            map[i] = values[(size_t) i];
    else if (validSection (override))
        map = valueOverrides[(size_t) override];
    section->setSkinValueMap (map);
}

// False for two single ids and for the run from kWidgetLineBoost to kWavetableVerticalAngle, both
// ends included. The run rests on the order of the ids: one inserted between the two is left
// unscaled, one added outside is scaled unless it is named here.
bool Skin::shouldScaleValue (int valueId)
{
    return valueId != kKnobHandleLength && (valueId < kWidgetLineBoost || valueId > kWavetableVerticalAngle)
           && valueId != kFrequencyDisplay;
}

// Compares base sets and overrides, with exact floats. An override that repeats the base value
// still makes a skin differ from one without it, though getValue gives the same for both.
bool Skin::operator== (const Skin& other) const
{
    return colors == other.colors && values == other.values && colorOverrides == other.colorOverrides
           && valueOverrides == other.valueOverrides;
}
} // namespace brvl_lumaro
