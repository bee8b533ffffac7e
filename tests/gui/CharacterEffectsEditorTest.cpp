// The editors of Truegain, Humtape and Coilhall: each opens in the card's
// full-size view and draws itself; Truegain's layout, typed delay and the
// delay slider's middle; Humtape's pad readouts, pad clicks and tone button;
// Coilhall's layout, pitch slider middle and Wet Only toggle; Humtape's
// handles whole inside their pads and its texts clear of its knobs.

#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/coilhall/CoilhallEditor.h"
#include "hosted/coilhall/CoilhallProcessor.h"
#include "hosted/humtape/HumtapeEditor.h"
#include "hosted/humtape/HumtapeProcessor.h"
#include "hosted/truegain/TruegainEditor.h"
#include "hosted/truegain/TruegainProcessor.h"

#include <set>

using namespace brimvale::test;

namespace
{
float plain (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* p = tree.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}
} // namespace

TEST (CharacterEffectsEditor, EachOpensInTheFullSizeViewAndDrawsItself)
{
    BRIMVALE_NEEDS_DISPLAY ("the editors are components on screen");
    for (const char* type : { "plugin.truegain", "plugin.humtape", "plugin.coilhall" })
    {
        SCOPED_TRACE (type);
        EditorRig rig;
        auto& e = rig.e();
        const int card = rig.p().addModule (type, 100, 100);
        ASSERT_GT (card, 0);
        e.canvas.rebuildCards();
        e.setSize (1600, 1000);
        e.canvas.onOpenFullView (card);
        ASSERT_NE (e.fullView, nullptr);
        const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
        std::set<juce::uint32> colours;
        for (int y = 0; y < snapshot.getHeight(); y += 7)
            for (int x = 0; x < snapshot.getWidth(); x += 7)
                colours.insert (snapshot.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 5u);
        e.fullView->getReturnButton().onClick();
        drainMessages();
    }
}

TEST (CharacterEffectsEditor, TruegainLayoutTypedDelayAndSliderMiddle)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    brvl_truegain::TruegainAudioProcessor p;
    brvl_truegain::TruegainAudioProcessorEditor editor (p);
    EXPECT_EQ (editor.getWidth(), 560);
    EXPECT_EQ (editor.delayLabel.getBounds(), juce::Rectangle<int> (20, 70, 80, 25));
    EXPECT_EQ (editor.delayText.getBounds(), juce::Rectangle<int> (25, 95, 70, 30));
    EXPECT_EQ (editor.delaySlider.getBounds(), juce::Rectangle<int> (20, 130, 80, 280));
    const int xs[] = { 110, 200, 290, 380, 470 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (editor.sliders[i].getBounds(), juce::Rectangle<int> (xs[i], 100, i == 4 ? 70 : 80, 330)) << i;

    auto& tree = p.getParameterTree();
    struct Case
    {
        const char* typed;
        float delay;
        const char* shown;
    };
    for (const auto& c :
         { Case { "250", 250.0f, "250.0" }, Case { "25000", 10000.0f, "10000.0" }, Case { "nan", 10000.0f, "10000.0" },
           Case { "-3", 0.0f, "0.0" }, Case { "inf", 10000.0f, "10000.0" }, Case { "1e999", 10000.0f, "10000.0" },
           Case { "-inf", 0.0f, "0.0" }, Case { "abc", 0.0f, "0.0" } })
    {
        SCOPED_TRACE (c.typed);
        editor.delayText.setText (c.typed, false);
        editor.commitDelayText();
        drainMessages();
        EXPECT_FLOAT_EQ (plain (tree, "delay"), c.delay);
        EXPECT_EQ (editor.delayText.getText(), c.shown);
    }
    EXPECT_NEAR (editor.delaySlider.proportionOfLengthToValue (0.5), 100.0, 0.05);
    editor.delaySlider.setValue (editor.delaySlider.proportionOfLengthToValue (0.5));
    drainMessages();
    EXPECT_NEAR (plain (tree, "delay"), 100.0f, 0.05f);

    // A host or automation change moves the slider and the typed box with it.
    auto* delay = tree.getParameter ("delay");
    delay->setValueNotifyingHost (delay->convertTo0to1 (2500.0f));
    drainMessages();
    EXPECT_NEAR (editor.delaySlider.getValue(), 2500.0, 0.05);
    EXPECT_EQ (editor.delayText.getText(), "2500.0");

    // Narrower, the last columns narrow and then empty: Vol Right keeps 80,
    // Pan Left gets the 50 left, Pan Right nothing.
    editor.setSize (450, 500);
    const int widths[] = { 80, 80, 80, 50, 0 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (editor.sliders[i].getWidth(), widths[i]) << i;
}

TEST (CharacterEffectsEditor, HumtapeReadoutsPadsAndToneButton)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    brvl_humtape::HumtapeAudioProcessor p;
    brvl_humtape::HumtapeAudioProcessorEditor editor (p);
    EXPECT_EQ (editor.getWidth(), 580);
    EXPECT_EQ (editor.getHeight(), 620);
    EXPECT_EQ (editor.knobs.size(), 38u);
    EXPECT_EQ (editor.bandReadout (0), "20Hz| 17.4dB| Q 0.1");
    using Editor = brvl_humtape::HumtapeAudioProcessorEditor;
    EXPECT_EQ (Editor::frequencyText (999.6f), "999.6Hz");
    EXPECT_EQ (Editor::frequencyText (1000.0f), "1.0kHz");
    EXPECT_EQ (Editor::frequencyText (6200.0f), "6.2kHz");
    EXPECT_EQ (editor.findKnob ("humVol")->slider.getBounds(), juce::Rectangle<int> (28, 118, 65, 65));
    EXPECT_EQ (editor.findKnob ("h2")->slider.getBounds(), juce::Rectangle<int> (118, 278, 70, 70));

    // Top-left of the LOW pad: the lowest frequency, the highest gain.
    const auto click = [&] (juce::Point<float> at, const juce::ModifierKeys& mods) {
        juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &editor, &editor, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
        editor.mouseDown (e);
    };
    click ({ 200.0f, 25.0f }, juce::ModifierKeys::leftButtonModifier);
    auto& tree = p.getParameterTree();
    EXPECT_FLOAT_EQ (plain (tree, "eqFreq1"), 20.0f);
    EXPECT_FLOAT_EQ (plain (tree, "eqGain1"), 18.0f);
    click ({ 350.0f, 40.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FLOAT_EQ (plain (tree, "eqFreq2"), 6200.0f);

    // "Rand" until the first tick, then "Rand Tone" at the defaults.
    EXPECT_EQ (editor.randomToneButton.getButtonText(), "Rand");
    editor.timerCallback();
    EXPECT_EQ (editor.randomToneButton.getButtonText(), "Rand Tone");
    brvl_humtape::threadRandom().setSeed (1);
    editor.randomToneButton.onClick();
    editor.timerCallback();
    EXPECT_EQ (editor.randomToneButton.getButtonText(), "Restore");
    editor.randomToneButton.onClick();
    editor.timerCallback();
    EXPECT_EQ (editor.randomToneButton.getButtonText(), "Rand Tone");
}

// The pads draw their handle where the band's frequency (left to right) and
// gain (bottom to top) put it, in the band's colour, and follow a change.
TEST (CharacterEffectsEditor, HumtapePadHandlesSitAtTheirBandsSettings)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor paints itself");
    brvl_humtape::HumtapeAudioProcessor p;
    brvl_humtape::HumtapeAudioProcessorEditor editor (p);
    auto& tree = p.getParameterTree();
    const auto handleCentre = [&] (int band) {
        const float x[3] = { 200.0f, 320.0f, 440.0f };
        const auto n = juce::String (band + 1);
        // Whole inside the 100 x 35 pad's 2 px border: the 12 px handle and
        // its 2 px ring keep their centre 9 px from every edge.
        return juce::Point<float> (
            juce::jlimit (x[band] + 9.0f, x[band] + 91.0f,
                          x[band] + 100.0f * tree.getParameter ("eqFreq" + n)->getValue()),
            juce::jlimit (34.0f, 51.0f, 25.0f + 35.0f * (1.0f - tree.getParameter ("eqGain" + n)->getValue())));
    };
    const auto colourAt = [&editor] (juce::Point<float> at) {
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        return image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y));
    };
    const juce::uint32 colours[3] = { 0xff6699ff, 0xff99ff66, 0xffff9966 };

    // Defaults: LOW at 20 Hz / 17.4 dB (the top left corner), MID at
    // 6.2 kHz / -4 dB, HIGH at 8 kHz / 0 dB (the centre line).
    for (int band = 0; band < 3; ++band)
    {
        const auto at = handleCentre (band);
        EXPECT_EQ (colourAt (at).getARGB(), colours[band]) << "band " << band << " at " << at.toString();
    }
    EXPECT_NEAR (handleCentre (2).y, 42.5f, 0.01f);
    EXPECT_EQ (colourAt ({ 100.0f, 80.0f }).getARGB(), 0xff222222u); // the header band

    // A new MID setting moves its handle: the old place shows the pad again.
    const auto before = handleCentre (1);
    tree.getParameter ("eqFreq2")->setValueNotifyingHost (0.2f);
    tree.getParameter ("eqGain2")->setValueNotifyingHost (0.7f);
    editor.timerCallback();
    const auto after = handleCentre (1);
    EXPECT_NEAR (after.x, 340.0f, 0.01f);
    EXPECT_NEAR (after.y, 35.5f, 0.01f);
    EXPECT_EQ (colourAt (after).getARGB(), colours[1]);
    EXPECT_NE (colourAt (before).getARGB(), colours[1]);
}

// Humtape's texts lie clear of the controls beside them: the pads' readouts
// of the Q knobs on the pads' left edges, the captions of the value boxes
// above them; and each pad's handle, ring and all, stays inside the pad's
// border, here at the LOW band's default corner and at the far corners.
TEST (CharacterEffectsEditor, HumtapeTextsClearOfItsKnobsAndHandlesInsideTheirPads)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor paints itself");
    brvl_humtape::HumtapeAudioProcessor p;
    brvl_humtape::HumtapeAudioProcessorEditor editor (p);
    auto& tree = p.getParameterTree();
    tree.getParameter ("eqFreq3")->setValueNotifyingHost (1.0f);
    tree.getParameter ("eqGain3")->setValueNotifyingHost (0.0f);
    const auto marks = paintMarks (editor);
    const auto glyphs = glyphAreas (marks);

    std::vector<juce::Rectangle<float>> controls;
    for (auto& pad : editor.pads)
    {
        // The Q knob as its look draws it.
        juce::Rectangle<float> drawn;
        for (const auto& m : paintMarks (pad.q))
            drawn = drawn.isEmpty() ? m.area : drawn.getUnion (m.area);
        ASSERT_FALSE (drawn.isEmpty());
        controls.push_back (drawn + pad.q.getPosition().toFloat());
    }
    for (auto& knob : editor.knobs)
        controls.push_back ((knob->slider.getLookAndFeel().getSliderLayout (knob->slider).textBoxBounds
                             + knob->slider.getPosition())
                                .toFloat());
    for (const auto& control : controls)
        for (const auto& glyph : glyphs)
            if (! control.contains (glyph))
                EXPECT_FALSE (glyph.intersects (control.expanded (1.0f)))
                    << "a letter at " << glyph.toString() << " on " << control.toString();

    const juce::uint32 colours[3] = { 0xff6699ff, 0xff99ff66, 0xffff9966 };
    for (int band = 0; band < 3; ++band)
    {
        const auto border = editor.pads[(size_t) band].area.reduced (2.0f);
        const auto handle = marksIn (marks, juce::Colour (colours[band]));
        ASSERT_FALSE (handle.empty()) << band;
        for (const auto& part : handle)
            if (part.getWidth() < 20.0f && part.getHeight() < 20.0f) // not its cross lines
                EXPECT_TRUE (border.contains (part)) << "band " << band << ": " << part.toString();
    }
}

TEST (CharacterEffectsEditor, CoilhallLayoutPitchMiddleAndWetOnly)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    brvl_coilhall::CoilhallAudioProcessor p;
    brvl_coilhall::CoilhallAudioProcessorEditor editor (p);
    EXPECT_EQ (editor.pitchSlider.getBounds(), juce::Rectangle<int> (410, 30, 220, 25));
    EXPECT_EQ (editor.stagesSlider.getBounds(), juce::Rectangle<int> (410, 55, 220, 25));
    EXPECT_EQ (editor.mixKnob.getBounds(), juce::Rectangle<int> (220, 30, 180, 65));
    EXPECT_EQ (editor.sizeKnob.getBounds(), juce::Rectangle<int> (22, 107, 97, 116));
    EXPECT_EQ (editor.wetOnlyButton.getBounds(), juce::Rectangle<int> (530, 120, 91, 30));
    EXPECT_EQ (editor.randomButton.getBounds(), juce::Rectangle<int> (530, 170, 91, 40));
    EXPECT_EQ (editor.coilsKnob.getY(), 232);
    EXPECT_EQ (editor.coilKnobs[0].getBounds(), juce::Rectangle<int> (24, 389, 79, 67));
    EXPECT_EQ (editor.coilKnobs[1].getX(), 24 + 87);

    EXPECT_NEAR (editor.pitchSlider.proportionOfLengthToValue (0.5), -12.0, 0.01);
    EXPECT_NEAR (editor.pitchSlider.proportionOfLengthToValue (0.0), -32.0, 0.01);
    EXPECT_NEAR (editor.pitchSlider.proportionOfLengthToValue (1.0), 32.0, 0.01);

    auto& tree = p.getParameterTree();
    editor.wetOnlyButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (editor.wetOnlyButton.getToggleState());
    EXPECT_GT (tree.getRawParameterValue ("muteDry")->load(), 0.5f);
}

// Coilhall's "Random Allpass" button rolls new curves for all seven coils,
// which the next block takes over.
TEST (CharacterEffectsEditor, CoilhallRandomButtonRollsNewCurves)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's button is a component");
    brvl_coilhall::CoilhallAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    brvl_coilhall::CoilhallAudioProcessorEditor editor (p);
    EXPECT_EQ (editor.randomButton.getButtonText(), "Random\n Allpass");
    std::vector<brvl_coilhall::AllpassCurve> before;
    for (int coil = 0; coil < 7; ++coil)
        before.push_back (p.pendingCurve (coil));
    editor.randomButton.triggerClick();
    drainMessages();
    for (int coil = 0; coil < 7; ++coil)
        EXPECT_NE (p.pendingCurve (coil), before[(size_t) coil]) << coil;
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);
    ASSERT_NE (p.getCurrentCurves(), nullptr);
    EXPECT_EQ ((*p.getCurrentCurves())[3], p.pendingCurve (3));
}

// A drag that leaves a Humtape pad leaves the band where the pointer last was
// on it; back on the pad it moves the band again.
TEST (CharacterEffectsEditor, HumtapeDragOffAPadLeavesItsLastValues)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    brvl_humtape::HumtapeAudioProcessor p;
    brvl_humtape::HumtapeAudioProcessorEditor editor (p);
    auto& tree = p.getParameterTree();
    const auto event = [&] (juce::Point<float> at) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor,
                                 juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    };
    // MID pad (320, 25, 100, 35): a quarter across, three quarters down.
    editor.mouseDown (event ({ 345.0f, 51.25f }));
    const float frequency = tree.getParameter ("eqFreq2")->getValue(), gain = tree.getParameter ("eqGain2")->getValue();
    EXPECT_NEAR (frequency, 0.25f, 1.0e-3f);
    EXPECT_NEAR (gain, 0.25f, 1.0e-3f);
    for (const auto& off : { juce::Point<float> (500.0f, 40.0f), juce::Point<float> (345.0f, 200.0f) })
    {
        editor.mouseDrag (event (off));
        EXPECT_EQ (tree.getParameter ("eqFreq2")->getValue(), frequency);
        EXPECT_EQ (tree.getParameter ("eqGain2")->getValue(), gain);
    }
    editor.mouseDrag (event ({ 395.0f, 33.75f }));
    EXPECT_NEAR (tree.getParameter ("eqFreq2")->getValue(), 0.75f, 1.0e-3f);
    EXPECT_NEAR (tree.getParameter ("eqGain2")->getValue(), 0.75f, 1.0e-3f);
}
