#pragma once

// The look of Lumaro's editor in one copyable table: 66 colours, 44 layout
// values and, for 30 parts of the interface, colours and values that
// replace the global ones inside that part. Colours are used as JUCE colour
// ids (0x42345678 + n) on the components; values reach the sections'
// value maps. Skins come from the built-in table or from a skin file
// ("dedoruziz", JSON), which is read bounded and applied only when every
// entry of it could be read.

#include "hosted/lumaro/state/InterfaceNames.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <array>
#include <map>

namespace brvl_lumaro
{
class SynthSection;

class Skin
{
public:
    static constexpr int kNumColors = 66;
    static constexpr int kNumValues = 44;
    static constexpr int kNumSections = 30;
    // A skin with every override set is about a hundred kilobytes; a file
    // past 64 MiB is no skin and is refused before it is read.
    static constexpr juce::int64 kMaxFileBytes = juce::int64 (64) << 20;
    static constexpr const char* kTooLargeText = "The skin file is larger than 64 MB, far beyond any skin; it was not read.";
    // Values of a file are kept inside this band (a size of 1e30 would
    // overflow every layout that truncates it to an int).
    static constexpr float kValueLimit = 10000.0f;
    // What a written skin says it was made with (1.5.5).
    static constexpr int kWrittenVersion = 66821;

    enum ColorId
    {
        kInitialColor = kSkinColourBase,
        kBackground = kInitialColor,
        kBody,
        kBodyHeading,
        kHeadingText,
        kPresetText,
        kBodyText,
        kBorder,
        kLabelBackground,
        kLabelConnection,
        kPowerButtonOn,
        kPowerButtonOff,
        kOverlayScreen,
        kLightenScreen,
        kShadow,
        kPopupSelectorBackground,
        kPopupBackground,
        kPopupBorder,
        kTextComponentBackground,
        kTextComponentText,
        kRotaryArc,
        kRotaryArcDisabled,
        kRotaryArcUnselected,
        kRotaryArcUnselectedDisabled,
        kRotaryHand,
        kRotaryBody,
        kRotaryBodyBorder,
        kLinearSlider,
        kLinearSliderDisabled,
        kLinearSliderUnselected,
        kLinearSliderThumb,
        kLinearSliderThumbDisabled,
        kWidgetCenterLine,
        kWidgetPrimary1,
        kWidgetPrimary2,
        kWidgetPrimaryDisabled,
        kWidgetSecondary1,
        kWidgetSecondary2,
        kWidgetSecondaryDisabled,
        kWidgetAccent1,
        kWidgetAccent2,
        kWidgetBackground,
        kModulationMeter,
        kModulationMeterLeft,
        kModulationMeterRight,
        kModulationMeterControl,
        kModulationButtonSelected,
        kModulationButtonDragging,
        kModulationButtonUnselected,
        kIconSelectorIcon,
        kIconButtonOff,
        kIconButtonOffHover,
        kIconButtonOffPressed,
        kIconButtonOn,
        kIconButtonOnHover,
        kIconButtonOnPressed,
        kUiButton,
        kUiButtonText,
        kUiButtonHover,
        kUiButtonPressed,
        kUiActionButton,
        kUiActionButtonHover,
        kUiActionButtonPressed,
        kTextEditorBackground,
        kTextEditorBorder,
        kTextEditorCaret,
        kTextEditorSelection,
        kFinalColor
    };
    static_assert (kFinalColor - kInitialColor == kNumColors);

    enum ValueId
    {
        kBodyRounding,
        kLabelHeight,
        kLabelBackgroundHeight,
        kLabelBackgroundRounding,
        kLabelOffset,
        kTextComponentLabelOffset,
        kRotaryOptionXOffset,
        kRotaryOptionYOffset,
        kRotaryOptionWidth,
        kTitleWidth,
        kPadding,
        kLargePadding,
        kSliderWidth,
        kTextComponentHeight,
        kTextComponentOffset,
        kTextComponentFontSize,
        kTextButtonHeight,
        kButtonFontSize,
        kKnobArcSize,
        kKnobArcThickness,
        kKnobBodySize,
        kKnobHandleLength,
        kKnobModAmountArcSize,
        kKnobModAmountArcThickness,
        kKnobModMeterArcSize,
        kKnobModMeterArcThickness,
        kKnobOffset,
        kKnobSectionHeight,
        kKnobShadowWidth,
        kKnobShadowOffset,
        kModulationButtonWidth,
        kModulationFontSize,
        kWidgetMargin,
        kWidgetRoundedCorner,
        kWidgetLineWidth,
        kWidgetLineBoost,
        kWidgetFillCenter,
        kWidgetFillFade,
        kWidgetFillBoost,
        kWavetableHorizontalAngle,
        kWavetableVerticalAngle,
        kWavetableDrawWidth,
        kWavetableDrawHeight,
        kWavetableYOffset,
        // Not a skin value: where the display settings keep the hertz display.
        kFrequencyDisplay,
        kNumAllValueIds
    };
    static_assert (kFrequencyDisplay == kNumValues);

    enum SectionOverride
    {
        kNone,
        kLogo,
        kHeader,
        kOverlay,
        kOscillator,
        kSample,
        kSub,
        kFilter,
        kEnvelope,
        kLfo,
        kRandomLfo,
        kVoice,
        kMacro,
        kKeyboard,
        kAllEffects,
        kChorus,
        kCompressor,
        kDelay,
        kDistortion,
        kEqualizer,
        kFxFilter,
        kFlanger,
        kPhaser,
        kReverb,
        kModulationDragDrop,
        kModulationMatrix,
        kPresetBrowser,
        kPopupBrowser,
        kAdvanced,
        kWavetableEditor,
        kNumSectionOverrides
    };
    static_assert (kNumSectionOverrides == kNumSections);

    // The built-in skin, also given to the shared default look-and-feel.
    Skin();

    void loadDefaultSkin();
    // Reads a skin file. False (with the reason) for a missing or oversized
    // file, text that is not JSON or nests too deep (the skin stays as it
    // was), and a document that is no object or holds an entry of the wrong
    // type (what was done before the failure stays).
    bool loadFromFile (const juce::File& file, juce::String* error = nullptr);
    bool jsonTextToState (const juce::String& text, juce::String* error = nullptr);
    // Applies a document: the overrides are emptied and replaced, then the
    // colours it names and every value (0 where it names none) are set,
    // each kept inside kValueLimit. A document that is no object, or an
    // entry of the wrong type, raises the JSON layer's error, and what was
    // done before it stays.
    void jsonToState (const nlohmann::json& data);
    // An older document brought up to date (old knob keys renamed, boosts
    // given their defaults).
    static nlohmann::json updateJson (nlohmann::json data);
    nlohmann::json stateToJson() const;
    juce::String stateToString() const;
    bool saveToFile (const juce::File& file) const;
    void clearSkin();

    void setColor (int section, int colorId, juce::Colour colour);
    juce::Colour getColor (int colorId) const;
    juce::Colour getColor (int section, int colorId) const;
    void removeOverrideColor (int section, int colorId);
    bool overridesColor (int section, int colorId) const;

    void setValue (int section, int valueId, float value);
    float getValue (int valueId) const;
    float getValue (int section, int valueId) const;
    void removeOverrideValue (int section, int valueId);
    bool overridesValue (int section, int valueId) const;
    const std::map<int, float>& getValueOverrides (int section) const;

    void copyValuesToLookAndFeel (juce::LookAndFeel* lookAndFeel) const;
    void setComponentColors (juce::Component* component) const;
    void setComponentColors (juce::Component* component, int section, bool topLevel) const;
    void setComponentValues (SynthSection* section, int override, bool topLevel) const;

    static bool shouldScaleValue (int valueId);
    static int colorIndex (int colorId) { return colorId - kInitialColor; }
    // A colour text as skin files write it (lowercase hexadecimal digits,
    // no leading zeros) and as they are read (every other character skipped).
    static juce::String colorToText (juce::Colour colour);
    static juce::Colour textToColor (const std::string& text);

    bool operator== (const Skin& other) const;

private:
    std::array<juce::Colour, kNumColors> colors {};
    std::array<float, kNumValues> values {};
    std::array<std::map<int, juce::Colour>, kNumSections> colorOverrides;
    std::array<std::map<int, float>, kNumSections> valueOverrides;
};
} // namespace brvl_lumaro
