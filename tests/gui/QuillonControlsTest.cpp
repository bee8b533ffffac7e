// Quillon's panel controls: the scaled font and caption heights, the knob's
// binding and rebinding, the lamp button's lamp and text placement, the
// display's unlit segments, the knob's value arc drawn on the signal of its
// position, and a caption wider than its knob drawn whole.

#include "GuiTestSupport.h"
#include "HostedTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/quillon/interface/QuillonControls.h"

using namespace brvl_quillon;

namespace
{
struct TreeProcessor : brimvale::test::PlainTestProcessor
{
    // The two defaults differ (0.25 and 0.75), so the value a dial shows tells which parameter it
    // is bound to.
    TreeProcessor()
        : tree (*this, nullptr, "T",
                { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "cutoff", 1 }, "Cutoff", 0.0f, 1.0f, 0.25f),
                  std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "res", 1 }, "Res", 0.0f, 1.0f, 0.75f) })
    {
    }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    // The id must be one of the two above: getRawParameterValue returns null for an unknown id,
    // and the result is dereferenced unchecked.
    float raw (const char* id) { return tree.getRawParameterValue (id)->load(); }
    juce::AudioProcessorValueTreeState tree;
};

// Sets the shared interface scale for one scope and puts back the scale it found, so a test leaves
// nothing behind for the next. Nested instances unwind in reverse order, each restoring the value
// the one outside it had set.
struct ScopedScale
{
    explicit ScopedScale (float s) : before (quillonUiScale()) { setQuillonUiScale (s); }
    ~ScopedScale() { setQuillonUiScale (before); }
    float before;
};

// How many pixels of the image are near `colour` (opaque parts only).
int pixelsNear (const juce::Image& image, juce::Colour colour, int tolerance = 24)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Each matching pixel adds true as 1. The bounds are strict and apply per channel:
            // with tolerance 24, a target red of 255 accepts 232 to 255.
            count += std::abs (c.getRed() - colour.getRed()) < tolerance
                     && std::abs (c.getGreen() - colour.getGreen()) < tolerance
                     && std::abs (c.getBlue() - colour.getBlue()) < tolerance && c.getAlpha() > 200;
        }
    return count;
}

juce::Image drawn (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    // An opaque black base keeps areas the component leaves unpainted from being transparent, so a
    // colour count sees only what was drawn.
    g.fillAll (juce::Colours::black);
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (QuillonControls, FontAndCaptionFollowTheWindowScale)
{
    struct Case
    {
        float scale;
        int knobHeight, caption;
    };
    // The expected caption grows by 15 px per unit of scale, rounded: 0.7 gives 10.5, so 11. At
    // 3.0 the product of 45 is held to 40, and a knob of 30 px or 0 px limits the caption to its
    // own height.
    for (const auto& c : { Case { 0.7f, 80, 11 }, Case { 1.0f, 80, 15 }, Case { 2.0f, 80, 30 }, Case { 3.0f, 80, 40 },
                           Case { 3.0f, 30, 30 }, Case { 1.0f, 0, 0 } })
        EXPECT_EQ (QlKnob::captionHeight (c.scale, c.knobHeight), c.caption) << c.scale << " " << c.knobHeight;

    ScopedScale scale (0.5f);
    // Plain scaling would give 6; the expected 7 is a lower limit that keeps small text legible.
    EXPECT_FLOAT_EQ (makeQuillonFont (12.0f, true).getHeight(), 7.0f);
    EXPECT_TRUE (makeQuillonFont (12.0f, true).isBold());
    setQuillonUiScale (2.0f);
    EXPECT_FLOAT_EQ (makeQuillonFont (12.0f, false).getHeight(), 24.0f);
    EXPECT_FALSE (makeQuillonFont (12.0f, false).isBold());
    // A refused scale must leave the previous one, 2.0, in force rather than reset it.
    for (float refused : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        setQuillonUiScale (refused);
        EXPECT_FLOAT_EQ (quillonUiScale(), 2.0f);
    }
}

TEST (QuillonControls, KnobBindsRebindsAndStaysUnboundOnUnknownIds)
{
    BRIMVALE_NEEDS_DISPLAY ("the knob is a component");
    TreeProcessor p;
    QuillonLookAndFeel laf;
    {
        QlKnob knob (p.tree, laf, "Cutoff", "cutoff");
        EXPECT_TRUE (knob.isBound());
        EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.25);
        EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        // The synchronous notification runs the listeners before setValue returns, so the
        // parameter can be read at once without draining messages.
        knob.slider.setValue (0.5, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (p.raw ("cutoff"), 0.5f);

        // Rebound: the dial shows and moves the new parameter only.
        knob.attachToParameter ("res");
        // 0.75 is the default of "res": attaching pulls the parameter's value into the dial, not
        // the dial's 0.5 into the parameter.
        EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.75);
        knob.slider.setValue (0.1, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (p.raw ("res"), 0.1f);
        EXPECT_FLOAT_EQ (p.raw ("cutoff"), 0.5f);
        EXPECT_EQ (knob.caption.getText(), "Cutoff");

        // An unknown id also drops the old binding, so the move to 0.9 below must leave "res" at
        // 0.1.
        knob.attachToParameter ("nothing");
        EXPECT_FALSE (knob.isBound());
        knob.slider.setValue (0.9, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (p.raw ("res"), 0.1f);

        ScopedScale scale (1.0f);
        knob.setSize (60, 30);
        ScopedScale big (3.0f);
        // The size has not changed, so the layout is run by hand to pick up the new scale. The
        // caption wants more than 30 px at 3.0, takes the whole knob, and leaves the dial no
        // height.
        knob.resized();
        EXPECT_EQ (knob.caption.getHeight(), 30);
        EXPECT_EQ (knob.slider.getHeight(), 0);
    }
    QlKnob unbound (p.tree, laf, "Empty", {});
    EXPECT_FALSE (unbound.isBound());
}

TEST (QuillonControls, LampButtonLightsFromItsOwnerOrItsToggle)
{
    BRIMVALE_NEEDS_DISPLAY ("the button is a component");
    // The font follows the scale, so whether the text fits 90 px depends on pinning it.
    ScopedScale scale (1.0f);
    QuillonLookAndFeel laf;
    QlButton button ("SYNC");
    button.setLookAndFeel (&laf);
    button.setSize (90, 24);
    const juce::Colour lampRed (0xffff3b3b);
    EXPECT_FALSE (button.isLampOn());
    EXPECT_EQ (pixelsNear (drawn (button), lampRed), 0);

    button.setClickingTogglesState (true);
    button.triggerClick();
    // triggerClick only posts the click; the toggle changes once the message is delivered.
    brimvale::test::drainMessages();
    EXPECT_TRUE (button.getToggleState());
    // The toggle alone lights the lamp, without writing to the owner's own flag.
    EXPECT_FALSE (button.lampLit);
    EXPECT_TRUE (button.isLampOn());
    EXPECT_GT (pixelsNear (drawn (button), lampRed), 4);

    button.showLamp = false;
    // The toggle is still on here, so the missing red comes from showLamp alone.
    EXPECT_EQ (pixelsNear (drawn (button), lampRed), 0);

    EXPECT_TRUE (button.textFitsBesideLamp());
    button.setButtonText ("A MUCH TOO LONG CAPTION");
    EXPECT_FALSE (button.textFitsBesideLamp());
    button.setLookAndFeel (nullptr);
}

TEST (QuillonControls, DisplayKeepsTheWholeTextOverItsUnlitSegments)
{
    BRIMVALE_NEEDS_DISPLAY ("the display is a component");
    LCDDisplay lcd;
    lcd.setSize (120, 40);
    EXPECT_EQ (lcd.getText(), "QLLN");
    lcd.setText ("LONG NAME");
    EXPECT_EQ (lcd.getText(), "LONG NAME") << "not cut to four characters";

    lcd.setText ({});
    const auto dark = drawn (lcd);
    // The tolerance of 12 keeps the black base out of the count: its red is 58 away from the unlit
    // colour.
    EXPECT_GT (pixelsNear (dark, juce::Colour (0xff3a0c0c), 12), 20) << "the unlit 8888";
    EXPECT_EQ (pixelsNear (dark, juce::Colour (0xffff4030), 40), 0);
    lcd.setText ("ERR");
    EXPECT_GT (pixelsNear (drawn (lcd), juce::Colour (0xffff4030), 40), 20);
}

TEST (QuillonControls, KnobValueArcSpansItsPosition)
{
    QuillonLookAndFeel laf;
    const juce::Colour arc (0xffff2e93);
    auto arcPixels = [&] (float position) {
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        juce::Slider slider;
        // The sweep runs from 1.2 pi to 2.8 pi, clockwise from the top, so position 0.5 ends at 2
        // pi, straight up.
        laf.drawRotarySlider (g, 0, 0, 80, 80, position, juce::MathConstants<float>::pi * 1.2f,
                              juce::MathConstants<float>::pi * 2.8f, slider);
        return pixelsNear (image, arc, 40);
    };
    const int none = arcPixels (0.0f), half = arcPixels (0.5f), full = arcPixels (1.0f);
    EXPECT_EQ (none, 0);
    EXPECT_GT (half, 20);
    // A full arc is ideally twice the half one; asking for more than one and a half times leaves
    // slack for antialiasing and end shapes.
    EXPECT_GT (full, half + half / 2);
}

TEST (QuillonControls, ACaptionWiderThanItsKnobIsDrawnWhole)
{
    // At the full view's scale "VELOCITY" is wider than its 56 px knob: it
    // is squeezed into the caption rather than cut to "VELOCI...".
    for (float scale : { 1.0f, 1400.0f / 1300.0f, 2.0f })
    {
        ScopedScale s (scale);
        TreeProcessor p;
        QuillonLookAndFeel look;
        QlKnob knob (p.tree, look, "VELOCITY", "cutoff");
        knob.setBounds (0, 0, juce::roundToInt (56.0f * scale), juce::roundToInt (68.0f * scale));
        const auto letters = brimvale::test::glyphAreas (brimvale::test::paintMarks (knob));
        // One glyph per letter of "VELOCITY"; a text cut to "VELOCI..." would give a different
        // count.
        EXPECT_EQ (letters.size(), 8u) << scale;
        // Half a pixel of slack allows for glyph edges that fall between pixels.
        const auto room = knob.caption.getBounds().toFloat().expanded (0.5f);
        for (const auto& letter : letters)
            EXPECT_TRUE (room.contains (letter)) << scale << " " << letter.toString();
    }
}
