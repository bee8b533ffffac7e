#include "hosted/lumaro/interface/sections/Pages.h"

#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
SynthesisInterface::SynthesisInterface (const OutputMap&, const OutputMap&, LineGenerator* const*)
    : SynthSection ("synthesis")
{
    filter2 = std::make_unique<SynthSection> ("FILTER 2");
    addSubSection (filter2.get());
    filter1 = std::make_unique<SynthSection> ("FILTER 1");
    addSubSection (filter1.get());
    filter1->setSkinOverride (Skin::kFilter);
    filter2->setSkinOverride (Skin::kFilter);
    for (int i = 0; i < 3; ++i)
    {
        oscillators[(size_t) i] = std::make_unique<SynthSection> ("OSC " + juce::String (i + 1));
        oscillators[(size_t) i]->setSkinOverride (Skin::kOscillator);
        addSubSection (oscillators[(size_t) i].get());
    }
    sample = std::make_unique<SynthSection> ("SMP");
    sample->setSkinOverride (Skin::kSample);
    addSubSection (sample.get());
    setOpaque (false);
}

SynthSection* SynthesisInterface::getOscillatorSection (int i) const
{
    return i >= 0 && i < 3 ? oscillators[(size_t) i].get() : nullptr;
}

void SynthesisInterface::resized()
{
    const int p = (int) getPadding();
    const float largePadding = findValue (Skin::kLargePadding);
    const int w = getWidth(), h = getHeight();
    const int half = (w - 2 * p) / 2;
    const int row = 2 * (int) oscillators[0]->getKnobSectionHeight() - (int) oscillators[0]->getWidgetMargin();
    for (int i = 0; i < 3; ++i)
        oscillators[(size_t) i]->setBounds (0, (row + p) * i, w, row);
    const int sampleY = p + oscillators[2]->getBottom();
    const int sampleHeight = (int) sample->getKnobSectionHeight();
    sample->setBounds (0, sampleY, w, sampleHeight);
    const int filterY = (int) (largePadding + (float) sampleHeight + (float) sampleY);
    filter1->setBounds (0, filterY, half, h - filterY);
    filter2->setBounds (half + p, filterY, w - p - half, h - filterY);
    SynthSection::resized();
}

void SynthesisInterface::paintBackground (juce::Graphics& g) { paintChildrenBackgrounds (g); }

//==============================================================================
MasterControlsInterface::MasterControlsInterface (const OutputMap&, const OutputMap&, bool) : SynthSection ("advanced")
{
    setSkinOverride (Skin::kAdvanced);
}

void MasterControlsInterface::linkOscillatorSection (int i, SynthSection* oscillator)
{
    if (i >= 0 && i < 3)
        linked[(size_t) i] = oscillator;
}

SaveSection::SaveSection (const juce::String& name) : SynthSection (name) { setSkinOverride (Skin::kOverlay); }

void SaveSection::setSavePresetMode (bool preset)
{
    presetMode = preset;
    if (preset)
    {
        fileExtension = presetFileKind;
        fileType = "Preset";
    }
    repaintBackground();
}

void SaveSection::setFileTypeText (const juce::String& type)
{
    fileType = type;
    repaintBackground();
}

//==============================================================================
PopupDisplay::PopupDisplay()
    : SynthSection ("Popup Display"), text ("Popup Text", ""), body (Shaders::kRoundedRectangle),
      border (Shaders::kRoundedRectangleBorder)
{
    addOpenGlComponent (&body);
    addOpenGlComponent (&border);
    addOpenGlComponent (&text);
    text.setFontType (PlainTextComponent::kLight);
    text.setJustification (juce::Justification::centred);
}

void PopupDisplay::resized()
{
    const juce::Rectangle<int> bounds = getLocalBounds();
    const float rounding = 2.0f * (float) (int) findValue (Skin::kBodyRounding);
    body.setBounds (bounds);
    body.setRounding (rounding);
    body.setColor (findColour (Skin::kBody, true));
    border.setBounds (bounds);
    border.setRounding (rounding);
    border.setThickness (1.0f, true);
    border.setColor (findColour (Skin::kBorder, true));
    text.setBounds (bounds);
    text.setColor (findColour (Skin::kBodyText, true));
}

void PopupDisplay::placeText (const std::string& shown, juce::Rectangle<int> source, int placement)
{
    const int h = (int) (24.0f * getSizeRatio());
    const int m = std::max (1, getPixelMultiple());
    const juce::Font font = Fonts::instance()->light().withHeight ((float) (m * h) * 0.5f);
    const int w = (int) std::ceil (font.getStringWidthFloat (shown)) / m + 2 * (h / 4) + 2;
    int x = getX(), y = getY();
    switch (placement)
    {
        case juce::BubbleComponent::above:
            x = source.getX() + source.getWidth() / 2 - w / 2;
            y = source.getY() - h;
            break;
        case juce::BubbleComponent::below:
            x = source.getX() + source.getWidth() / 2 - w / 2;
            y = source.getBottom();
            break;
        case juce::BubbleComponent::left:
            x = source.getX() - w;
            y = source.getY() + source.getHeight() / 2 - h / 2;
            break;
        case juce::BubbleComponent::right:
            x = source.getRight();
            y = source.getY() + source.getHeight() / 2 - h / 2;
            break;
        default: text.setText (shown); return;
    }
    text.setTextSize ((float) h * 0.5f);
    text.setText (shown);
    setBounds (x, y, w, h);
    text.redrawImage (true);
}
} // namespace brvl_lumaro
