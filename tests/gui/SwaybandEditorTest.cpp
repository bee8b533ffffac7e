// Swayband's window: it opens in the full-size view, lays its controls out
// where they belong, outlines the notes held at Midi In on its timer and
// draws the band's curve in the graph.

#include "GuiTestSupport.h"
#include "hosted/swayband/SwaybandEditor.h"
#include "hosted/swayband/SwaybandProcessor.h"

#include <set>

using namespace brimvale::test;

TEST (SwaybandEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    expectFullSizeViewShows ("plugin.swayband");
}

TEST (SwaybandEditor, LayoutHeldNotesAndTheBandCurve)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_swayband::SwaybandAudioProcessor processor;
    brvl_swayband::SwaybandAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 990);
    EXPECT_EQ (editor.getHeight(), 700);
    ASSERT_NE (editor.findKnob ("bandwidth"), nullptr);
    EXPECT_EQ (editor.findKnob ("volWet")->getBounds(), juce::Rectangle<int> (835, 12, 76, 76));
    EXPECT_EQ (editor.findKnob ("strength")->getBounds(), juce::Rectangle<int> (837, 158, 96, 96));
    EXPECT_EQ (editor.findKnob ("skewAmt")->getBounds(), juce::Rectangle<int> (839, 356, 96, 96));
    EXPECT_EQ (editor.noteToggle (11).getBounds(), juce::Rectangle<int> (658, 640, 42, 28));
    EXPECT_EQ (editor.findKnob ("nothing"), nullptr);

    // A held C# outlines its toggle at the next tick and clears after release.
    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), 0);
    processor.processBlock (buffer, midi);
    editor.timerCallback();
    EXPECT_TRUE ((bool) editor.noteToggle (1).getProperties()["held"]);
    EXPECT_FALSE ((bool) editor.noteToggle (0).getProperties().getWithDefault ("held", false));
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 61), 0);
    processor.processBlock (buffer, midi);
    editor.timerCallback();
    EXPECT_FALSE ((bool) editor.noteToggle (1).getProperties()["held"]);

    // The bell's peak sits above the band's centre in the graph.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    const int peakX = juce::roundToInt (brvl_swayband::SwaybandAudioProcessorEditor::xForFrequency (
        processor.currentCentreHz.load()));
    auto brightestRow = [&image] (int x) {
        int best = 0;
        float bright = -1.0f;
        for (int y = 500; y < 604; ++y)
            if (const float b = image.getPixelAt (x, y).getBrightness(); b > bright)
            {
                bright = b;
                best = y;
            }
        return best;
    };
    EXPECT_LT (brightestRow (peakX), 515);
    EXPECT_GT (brightestRow (60), 585);
}

// The editor's own drawing of toggles and knobs: a white key's body in the
// panel colour, a black key's darker, a lit key in the accent over what lies
// behind it, a held key's outline white, a knob's ring lit up to its
// position in the accent and its body the grey between its two stops.
TEST (SwaybandEditor, TogglesAndKnobsDrawInTheirOwnColours)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_swayband::SwaybandAudioProcessor processor;
    brvl_swayband::SwaybandAudioProcessorEditor editor (processor);
    auto set = [&processor] (const juce::String& id, float normalised) {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (normalised);
    };
    set ("note0", 0.0f);
    set ("note1", 0.0f);
    set ("note2", 1.0f);
    set ("volDry", 0.0f);
    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), 0); // C# held
    processor.processBlock (buffer, midi);
    editor.timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    auto near = [] (juce::Colour got, juce::Colour want, int tolerance) {
        return std::abs (got.getRed() - want.getRed()) <= tolerance
               && std::abs (got.getGreen() - want.getGreen()) <= tolerance
               && std::abs (got.getBlue() - want.getBlue()) <= tolerance;
    };
    const juce::Colour panel (0xff2e3133), accent (0xff2fd1c0);
    auto toggleAt = [&editor] (int i) { return editor.noteToggle (i).getBounds(); };

    // Bodies, 4 px below a key's top edge (above its text).
    const auto c = toggleAt (0), cSharp = toggleAt (1), d = toggleAt (2);
    EXPECT_EQ (image.getPixelAt (c.getCentreX(), c.getY() + 4), panel);
    EXPECT_EQ (image.getPixelAt (cSharp.getCentreX(), cSharp.getY() + 4), panel.darker (0.4f));
    const auto behindD = image.getPixelAt (d.getX() - 2, d.getY() + 4);
    const auto litD = behindD.overlaidWith (accent.withAlpha (0.9f));
    EXPECT_TRUE (near (image.getPixelAt (d.getCentreX(), d.getY() + 4), litD, 3))
        << image.getPixelAt (d.getCentreX(), d.getY() + 4).toDisplayString (true);

    // Outlines on the row 1 px below the top edge (half covered by the
    // body, which starts 1.5 px in): white when held, else the accent at
    // 0.45 over it.
    EXPECT_EQ (image.getPixelAt (cSharp.getCentreX(), cSharp.getY() + 1), juce::Colours::white);
    const auto behindC = image.getPixelAt (c.getX() - 2, c.getY() + 1);
    const auto outlineC = behindC.overlaidWith (panel.withAlpha (0.5f)).overlaidWith (accent.withAlpha (0.45f));
    EXPECT_TRUE (near (image.getPixelAt (c.getCentreX(), c.getY() + 1), outlineC, 4))
        << image.getPixelAt (c.getCentreX(), c.getY() + 1).toDisplayString (true) << " "
        << outlineC.toDisplayString (true);

    // Vol Dry at its lowest: the first of the 31 ring dots lit, the second
    // and the last not; the body's centre halfway between its stops.
    const auto* knob = editor.findKnob ("volDry");
    ASSERT_NE (knob, nullptr);
    const auto b = knob->getBounds().toFloat();
    const float cx = b.getCentreX(), cy = b.getCentreY(), ring = 0.47f * std::min (b.getWidth(), b.getHeight());
    const auto params = knob->getRotaryParameters();
    auto dot = [&] (int i) {
        const float sweep = params.endAngleRadians - params.startAngleRadians;
        const float a = params.startAngleRadians + sweep * (float) i / 30.0f;
        return image.getPixelAt ((int) std::floor (cx + ring * std::sin (a)),
                                 (int) std::floor (cy - ring * std::cos (a)));
    };
    EXPECT_TRUE (near (dot (0), accent, 12)) << dot (0).toDisplayString (true);
    for (int i : { 1, 30 })
        EXPECT_FALSE (near (dot (i), accent, 60)) << i << " " << dot (i).toDisplayString (true);
    const auto body = image.getPixelAt ((int) cx, (int) cy);
    EXPECT_TRUE (near (body, juce::Colour (0xff4a4f53).interpolatedWith (juce::Colour (0xff1f2224), 0.5f), 4))
        << body.toDisplayString (true);
}
