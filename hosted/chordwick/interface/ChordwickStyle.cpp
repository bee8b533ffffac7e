/*
 * Gives sliders, toggles, combo boxes and caption labels their colours and, where needed, fonts
 * and layout. Each style function writes straight into the control it is handed and keeps no
 * record of it. Captions also point to one shared look-and-feel, made when the first caption is
 * styled and deleted with JUCE's other shutdown objects.
 */
#include "hosted/chordwick/interface/ChordwickStyle.h"

namespace brvl_chordwick
{
using juce::Colour;

namespace
{
// A disabled caption in the dim text, not at half its own strength: at half,
// the dim captions read under 3:1 on the bands.
struct CaptionLook : juce::LookAndFeel_V4
{
    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        if (label.isEnabled())
        {
            juce::LookAndFeel_V4::drawLabel (g, label);
            return;
        }
        g.fillAll (label.findColour (juce::Label::backgroundColourId));
        // While the label is being edited its text editor shows the words, so drawing them here as
        // well would double them.
        if (label.isBeingEdited())
            return;
        const auto font = getLabelFont (label);
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        g.setColour (Colour (palette::dim));
        g.setFont (font);
        // The lines allowed are the whole font heights that fit: an area 40 high with a font 12
        // high gives 3, and one lower than the font still gives 1.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    }
};

struct SharedCaptionLook : juce::DeletedAtShutdown
{
    SharedCaptionLook() { instance = this; }
    // Clearing the pointer lets a later captionLook() make a new object instead of reaching into
    // the deleted one.
    ~SharedCaptionLook() override { instance = nullptr; }
    CaptionLook look;
    static inline SharedCaptionLook* instance = nullptr;
};

juce::LookAndFeel& captionLook()
{
    // The constructor stores the new object in instance and DeletedAtShutdown deletes it, so the
    // bare new needs no owner here.
    if (SharedCaptionLook::instance == nullptr)
        new SharedCaptionLook();
    return SharedCaptionLook::instance->look;
}
} // namespace

void styleSlider (juce::Slider& s, juce::uint32 accent)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    // The band's hue a shade lighter for the track's empty part: in the
    // band's own colour it vanishes into the header's gradient (1.1:1) and a
    // slider at zero shows a lone thumb.
    s.setColour (juce::Slider::backgroundColourId, Colour (0xFF383E5A));
    // 0x8C of 255 is about 55 % opacity. The cast picks the overload that takes 0 to 255; the
    // float one takes 0 to 1.
    s.setColour (juce::Slider::trackColourId, Colour (accent).withAlpha ((juce::uint8) 0x8C));
    s.setColour (juce::Slider::thumbColourId, Colour (accent));
    s.setColour (juce::Slider::textBoxTextColourId, Colour (palette::text));
    s.setColour (juce::Slider::textBoxBackgroundColourId, Colour (palette::band));
    s.setColour (juce::Slider::textBoxOutlineColourId, Colour (palette::separator));
}

void styleToggle (juce::ToggleButton& t, juce::uint32 accent)
{
    t.setColour (juce::ToggleButton::tickColourId, Colour (accent));
    t.setColour (juce::ToggleButton::tickDisabledColourId, Colour (palette::dim));
}

void styleComboBox (juce::ComboBox& b, juce::uint32 arrow)
{
    b.setColour (juce::ComboBox::backgroundColourId, Colour (palette::band));
    b.setColour (juce::ComboBox::textColourId, Colour (palette::text));
    b.setColour (juce::ComboBox::outlineColourId, Colour (palette::separator));
    b.setColour (juce::ComboBox::arrowColourId, Colour (arrow));
}

void styleCaption (juce::Label& l, const juce::String& words, juce::uint32 colour, bool bold, juce::Justification j)
{
    l.setText (words, juce::dontSendNotification);
    l.setFont (juce::Font (12.0f, bold ? juce::Font::bold : juce::Font::plain));
    l.setColour (juce::Label::textColourId, Colour (colour));
    l.setJustificationType (j);
    l.setLookAndFeel (&captionLook());
}
} // namespace brvl_chordwick
