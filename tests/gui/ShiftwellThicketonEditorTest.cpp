// The editors of ShiftwellEQ and Thicketon: their layouts, the controls that
// follow the parameters (Pos, POS), typed values, the response curves and
// both windows in the full-size view.

#include "GuiTestSupport.h"
#include "hosted/shiftwelleq/ShiftwellEQEditor.h"
#include "hosted/thicketon/ThicketonEditor.h"
#include "hosting/HostedPluginModule.h"

#include <complex>
#include <set>

using namespace brimvale::test;

namespace
{
// The value is given in the parameter's own units and converted to the 0 to 1 scale that the host
// interface takes. The id must exist in the tree, since the pointer is used unchecked.
void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
// The inverse of setPlain: it reads the normalised value back into the parameter's own units, so
// tests can compare with Hz, factors or positions.
float plainOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* parameter = tree.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// Counts the distinct colours on a grid of every seventh pixel. A component that paints nothing or
// one flat fill yields very few, so callers ask for more than three.
size_t coloursIn (juce::Component& c)
{
    const auto snapshot = c.createComponentSnapshot (c.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    return colours.size();
}

// Takes a module type from card to opened window and back. The width is compared with what the
// module reports, not with the window on screen, and the drained messages let the view finish
// closing before its pointer is checked.
void opensInTheFullSizeView (const char* type, int width)
{
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule (type, 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    EXPECT_EQ (hosted->getEditorWidth(), width);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    EXPECT_GT (coloursIn (*e.fullView), 3u) << "the window draws itself";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}
} // namespace

TEST (ShiftwellEQEditor, LaysOutItsBarCurveAndRowsExactly)
{
    brvl_shiftwelleq::ShiftwellEQAudioProcessor p;
    brvl_shiftwelleq::ShiftwellEQAudioProcessorEditor e (p);
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));
    EXPECT_EQ (e.getRandomizeButton().getBounds(), juce::Rectangle<int> (5, 5, 110, 30));
    EXPECT_EQ (e.getWetOnlyButton().getBounds(), juce::Rectangle<int> (985, 5, 110, 30));
    EXPECT_EQ (e.getCurve().getBounds(), juce::Rectangle<int> (10, 50, 1080, 180));
    // Rows are 61 high with a pitch of 65, which leaves 4 between them. The seventh starts at 242
    // + 65 * 6 = 632 and ends at 693, inside the height of 700.
    for (int b = 0; b < 7; ++b)
        EXPECT_EQ (e.getRow (b).getBounds(), juce::Rectangle<int> (5, 242 + 65 * b, 1090, 61)) << b;
    auto& row = e.getRow (0);
    EXPECT_EQ (row.sliders[0].getBounds(), juce::Rectangle<int> (2, 17, 132, 42));
    // The shape box fills the eighth cell of 136: it starts at 7 * 136 + 2 = 954 and ends at 1086,
    // within the row's width of 1090.
    EXPECT_EQ (row.shape.getBounds(), juce::Rectangle<int> (7 * 136 + 2, 17, 132, 42));
}

TEST (ShiftwellEQEditor, PositionFollowsSpeedAndTypedNanKeepsTheValue)
{
    brvl_shiftwelleq::ShiftwellEQAudioProcessor p;
    brvl_shiftwelleq::ShiftwellEQAudioProcessorEditor e (p);
    auto& row = e.getRow (2);
    EXPECT_TRUE (row.sliders[6].isEnabled());
    // The position control is usable only while the speed is practically zero. 2.0 disables and
    // dims it, and 0.001 already counts as standing still, so the limit lies between those two and
    // is not exactly zero.
    row.sliders[5].setValue (2.0, juce::sendNotificationSync);
    EXPECT_FALSE (row.sliders[6].isEnabled());
    EXPECT_NEAR (row.sliders[6].getAlpha(), 0.5f, 0.01f);
    row.sliders[5].setValue (0.001, juce::sendNotificationSync);
    EXPECT_TRUE (row.sliders[6].isEnabled());
    EXPECT_NEAR (row.sliders[6].getAlpha(), 1.0f, 0.01f);

    // What the slider's text box would do with typed text: a text without a
    // number reads 0, which the range lifts to 20 Hz.
    row.sliders[0].setValue (500.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainOf (p.apvts, "start_freq_2"), 500.0f);
    // The slider was just set to 500, so getting 500 back shows that a typed NaN yields the
    // present value, whereas infinity is limited to the top of the range at 20000.
    for (const char* text : { "nan", "-nan" })
        EXPECT_DOUBLE_EQ (row.sliders[0].getValueFromText (text), 500.0) << text;
    EXPECT_DOUBLE_EQ (row.sliders[0].getValueFromText ("inf"), 20000.0);
    EXPECT_DOUBLE_EQ (row.sliders[0].getValueFromText ("750 Hz"), 750.0);
    EXPECT_DOUBLE_EQ (row.sliders[0].getValueFromText (""), 20.0);

    // RANDOMIZE reaches the controls through their attachments, never Wet Only.
    e.getRandomizeButton().triggerClick();
    drainMessages();
    // Comparing the slider with the parameter, not with a fixed number, keeps the check valid for
    // whatever value the random choice gave.
    EXPECT_FLOAT_EQ ((float) e.getRow (4).sliders[4].getValue(), plainOf (p.apvts, "q_4"));
    EXPECT_FALSE (e.getWetOnlyButton().getToggleState());
}

TEST (ShiftwellEQEditor, CurveFollowsTheBandsAtTheDisplaysOwnRate)
{
    brvl_shiftwelleq::ShiftwellEQAudioProcessor p;
    // The component is used without a window or a processed block: curveDb and bandMagnitude work
    // from the parameters. With the default settings all 300 points lie at 0 dB.
    brvl_shiftwelleq::ResponseCurveComponent curve (p);
    for (float db : curve.curveDb (300))
        ASSERT_NEAR (db, 0.0f, 1e-4f);

    // Position 0 draws the start bell, 100 the end bell.
    setPlain (p.apvts, "start_freq_1", 200.0f);
    setPlain (p.apvts, "end_freq_1", 5000.0f);
    setPlain (p.apvts, "start_vol_1", 4.0f);
    setPlain (p.apvts, "end_vol_1", 4.0f);
    // The magnitude is a linear gain, so at the bell's centre it equals the volume setting of 4
    // and is not a decibel figure.
    EXPECT_NEAR (curve.bandMagnitude (1, 200.0f), 4.0f, 1e-3f);
    setPlain (p.apvts, "pos_1", 100.0f);
    EXPECT_NEAR (curve.bandMagnitude (1, 5000.0f), 4.0f, 1e-3f);
    // With the position at 100 the bell has moved to 5000 Hz, so at the old centre of 200 Hz the
    // gain must have fallen well below 4.
    EXPECT_LT (curve.bandMagnitude (1, 200.0f), 1.5f);

    // At 32 kHz the processor pulls 20 kHz down; the display draws 20 kHz.
    setPlain (p.apvts, "end_freq_1", 20000.0f);
    p.prepareToPlay (32000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (p.getDesignedBell (1).frequency, 15680.0f);
    EXPECT_NEAR (curve.bandMagnitude (1, 20000.0f), 4.0f, 1e-2f);
}

TEST (ShiftwellEQEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    opensInTheFullSizeView ("plugin.shiftwelleq", 1100);
}

//==============================================================================
TEST (ThicketonEditor, LaysOutItsKnobsAndShowsPositionOnlyInManual)
{
    brvl_thicketon::ThicketonAudioProcessor p;
    brvl_thicketon::ThicketonAudioProcessorEditor e (p);
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 550, 550));
    EXPECT_EQ (e.getGlowButton().getBounds(), juce::Rectangle<int> (496, 12, 46, 31));
    EXPECT_EQ (e.getCurve().getBounds(), juce::Rectangle<int> (15, 65, 520, 200));
    const char* rowOne[6] = { "sweepFreq", "freqRange", "minDepth", "maxDepth", "lfoShape", "manualPos" };
    const char* rowTwo[6] = { "stages", "feedback", "detune", "dryCancel", "stereo", "dryWet" };
    // Six knobs of width 70 at a pitch of 80 run from x = 40 to 510. The rows start at 280 and
    // 400, so 10 remain between them.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (e.findKnob (rowOne[i])->getBounds(), juce::Rectangle<int> (40 + 80 * i, 280, 70, 110)) << rowOne[i];
        EXPECT_EQ (e.findKnob (rowTwo[i])->getBounds(), juce::Rectangle<int> (40 + 80 * i, 400, 70, 110)) << rowTwo[i];
    }
    // findKnob answers null for an id without a knob, so the null here shows that the output gain
    // has none in this window.
    EXPECT_EQ (e.findKnob ("outGain"), nullptr);

    auto* pos = e.findKnob ("manualPos");
    EXPECT_FALSE (pos->isVisible());
    EXPECT_NEAR (pos->getAlpha(), 0.3f, 0.01f);
    // Shape 0 is Manual, as the typed values table below also has it. The knob reacts through the
    // message queue, so each change is followed by a drain before its visibility is read.
    setPlain (p.apvts, "lfoShape", 0.0f);
    drainMessages();
    EXPECT_TRUE (pos->isVisible());
    EXPECT_TRUE (pos->isEnabled());
    setPlain (p.apvts, "lfoShape", 3.0f);
    drainMessages();
    EXPECT_FALSE (pos->isVisible());

    // GLOW off stops the animation and switches the drawing at once.
    EXPECT_TRUE (e.isAnimating());
    e.getGlowButton().triggerClick();
    drainMessages();
    EXPECT_FALSE (e.isGlowOn());
    EXPECT_FALSE (e.getCurve().glow);
    EXPECT_FALSE (e.isAnimating());
}

TEST (ThicketonEditor, TypedValuesTable)
{
    using brvl_thicketon::CustomRotarySlider;
    struct Case
    {
        const char* id;
        const char* text;
        double expected;
    };
    const Case cases[] = {
        { "lfoShape", "ramp down", 4.0 }, { "lfoShape", "Square", 5.0 }, { "lfoShape", "3", 3.0 },
        { "lfoShape", "manual", 0.0 },    { "dryWet", "50", 0.5 },       { "dryWet", "50%", 0.5 },
        { "dryWet", "0.5", 0.5 },         { "minDepth", "1000", (1000.0 - 20.0) / 3980.0 },
        { "minDepth", "0.3", 0.3 },       { "stereo", "90", 0.25 },      { "stereo", "0.25", 0.25 },
        { "freqRange", "abc", 0.0 },      { "freqRange", "nan", 0.0 },   { "stereo", "inf deg", 0.0 },
        { "dryWet", "inf%", 0.0 },        { "freqRange", "nan12.5", 12.5 }, { "lfoShape", "nan", 777.0 },
        { "lfoShape", "inf", 777.0 },
    };
    // 777 is the fallback argument and lies outside every other expected result, so a row that
    // expects it shows that the text was rejected. Depths map 20 to 4000 Hz onto 0 to 1, so 1000
    // gives 980 / 3980, about 0.246. Stereo divides degrees by 360, so 90 gives 0.25, while the
    // text 0.25 is already a fraction and stays as it is.
    for (const auto& c : cases)
        EXPECT_NEAR (CustomRotarySlider::typedValue (c.id, c.text, 777.0), c.expected, 1e-6) << c.id << " " << c.text;

    // Trailing zeros after the decimal point are dropped, so 0.250000 becomes 0.25, but the zeros
    // of 1500 are part of the number and stay.
    EXPECT_EQ (CustomRotarySlider::formatValueText (0.25, 6), "0.25");
    EXPECT_EQ (CustomRotarySlider::formatValueText (1500.0, 6), "1500");
    EXPECT_EQ (CustomRotarySlider::formatValueText (1499.999878, 6), "1499.999878");
    // A float knob's value as it stands, to six decimals.
    EXPECT_EQ (CustomRotarySlider::valueText ("freqRange", (double) 1234.5677f), "1234.567749x");
    // The float 0.1 is slightly more than 0.1 as a double, and rounding to six decimals removes
    // that tail.
    EXPECT_EQ (CustomRotarySlider::valueText ("sweepFreq", (double) 0.1f), "0.1 Hz");
    EXPECT_EQ (CustomRotarySlider::formatValueText (0.0123456, 6), "0.012346");
    EXPECT_EQ (CustomRotarySlider::valueText ("stereo", 0.25), "90deg");
    EXPECT_EQ (CustomRotarySlider::valueText ("lfoShape", 4.0), "Ramp Down");
    // The display reverses the mapping of typed depths: 20 + 3980 * 1.0 = 4000 Hz.
    EXPECT_EQ (CustomRotarySlider::valueText ("minDepth", 1.0), "4000 Hz");

    // Through the knob: RANGE limits text without digits, "nan" among
    // them, to its minimum.
    brvl_thicketon::ThicketonAudioProcessor p;
    CustomRotarySlider range ("RANGE", "freqRange", p.apvts);
    // Synchronous notification passes the text to the parameter before the next line reads it.
    range.valueLabel.setText ("nan", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainOf (p.apvts, "freqRange"), 50.0f);
    // Moving to 1500 in between makes the last check meaningful, because the parameter has to come
    // back down to 50 instead of merely staying there.
    range.valueLabel.setText ("1500", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainOf (p.apvts, "freqRange"), 1500.0f);
    range.valueLabel.setText ("abc", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainOf (p.apvts, "freqRange"), 50.0f);
    CustomRotarySlider mix ("MIX", "dryWet", p.apvts);
    mix.valueLabel.setText ("50%", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainOf (p.apvts, "dryWet"), 0.5f);
    EXPECT_EQ (mix.valueLabel.getText(), "50%");
}

TEST (ThicketonEditor, CurveDrawsWhatTheProcessorPublished)
{
    BRIMVALE_NEEDS_DISPLAY ("the curve is drawn into an image");
    brvl_thicketon::ThicketonAudioProcessor p;
    brvl_thicketon::EQCurveComponent curve (p);
    curve.setSize (520, 200);
    // The plot is 48 narrower and 60 lower than the component, so 520 by 200 gives 472 by 140. The
    // level axis runs from +6 dB at y = 30 to -18 dB at y = 170, and a component only 48 wide
    // leaves a plot of width zero, not a negative one.
    const auto plot = brvl_thicketon::EQCurveComponent::plotFor (520, 200);
    EXPECT_FLOAT_EQ (plot.width, 472.0f);
    EXPECT_FLOAT_EQ (plot.height, 140.0f);
    EXPECT_FLOAT_EQ (plot.yOf (6.0f), 30.0f);
    EXPECT_FLOAT_EQ (plot.yOf (-18.0f), 170.0f);
    EXPECT_FLOAT_EQ (brvl_thicketon::EQCurveComponent::plotFor (48, 100).width, 0.0f);
    // This paint comes before any processed block, so it has to draw the window without triggering
    // the display computation that is counted next.
    EXPECT_GT (coloursIn (curve), 3u);
    EXPECT_EQ (p.getDisplayComputations(), 0) << "nothing to compute before a block";
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);
    coloursIn (curve); // a paint copies the display, computing it once
    EXPECT_EQ (p.getDisplayComputations(), 1);
}

namespace
{
// A software renderer that keeps every path it is asked to fill with the fill
// it had, so a test can read the curve's points from the area drawn under it.
struct RecordingRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    struct Fill
    {
        juce::FillType fill;
        juce::Path path;
    };
    std::vector<Fill> fills;
    // fillPath is not told which fill applies, so the latest one passed to setFill is remembered
    // here and stored with each path.
    juce::FillType current;
    void setFill (const juce::FillType& f) override
    {
        current = f;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (f);
    }
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        // The path is copied and then transformed, so tests read its points in the renderer's
        // coordinates. The call to the base class keeps the normal drawing into the image going.
        fills.push_back ({ current, juce::Path (path) });
        fills.back().path.applyTransform (t);
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }
};

std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // Only the elements that start a subpath or draw a line carry a point of the polygon. The
    // closing element is skipped, so it adds no extra point to the count.
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

// The phaser's displayed level at f, worked out from the stage layout alone:
// 20 Hz up to the top at the sweep position, stages 1.35 apart, detuned apart
// for even and odd stages, each limited to 20 Hz .. 0.45 of the rate, and
// |1 + H| of the cascade closed by the feedback.
double phaserDb (double f, double position, int stages, double feedback, double detune, double range, double rate)
{
    // The lower limit of 21 keeps the ratio top / 20 above 1, so the sweep always rises with the
    // position. For a range of 4000 at 48000 Hz the top stays 4000, and position 0.5 gives 20 *
    // sqrt(200), about 282.8 Hz.
    const double top = std::max (std::min (range, 0.45 * rate), 21.0);
    const double base = 20.0 * std::pow (top / 20.0, position);
    const std::complex<double> zInv = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / rate);
    std::complex<double> p = 1.0;
    for (int k = 0; k < stages; ++k)
    {
        // With a detune of 0.3 even stages are raised by 3.6 percent and odd ones lowered by as
        // much: stage 0 lies near 293 Hz and stage 1 near 282.8 * 1.35 * 0.964 = 368 Hz.
        double fk = base * std::pow (1.35, k) * (k % 2 == 0 ? 1.0 + 0.12 * detune : 1.0 - 0.12 * detune);
        fk = std::min (std::max (fk, 20.0), 0.45 * rate);
        const double t = std::tan (juce::MathConstants<double>::pi * fk / rate);
        const double a = (t - 1.0) / (t + 1.0);
        // Each stage is a first-order all-pass with a gain of one, so it only turns the phase.
        // Peaks and notches arise when the cascade is added to the direct signal below.
        p *= (a + zInv) / (1.0 + a * zInv);
    }
    // As f nears 0, p nears 1, and a feedback of 0.5 gives 1 + 1 / 0.5 = 3, about 9.5 dB. A
    // complete cancellation has no logarithm, so it is set to the floor of -100 dB.
    const double m = std::abs (1.0 + p / (1.0 - feedback * p));
    return m > 0.0 ? std::max (-100.0, 20.0 * std::log10 (m)) : -100.0;
}
} // namespace

TEST (ThicketonEditor, CurveLiesAtTheResponseOfTheSettingsOnTheLogAndDecibelAxes)
{
    BRIMVALE_NEEDS_DISPLAY ("the curve is painted");
    brvl_thicketon::ThicketonAudioProcessor p;
    // Manual at 0.5 through Min 0.2 .. Max 0.8: the display shows position 0.5.
    for (auto [id, value] : { std::pair { "lfoShape", 0.0f }, { "manualPos", 0.5f }, { "minDepth", 0.2f },
                              { "maxDepth", 0.8f }, { "stages", 8.0f }, { "feedback", 0.5f }, { "detune", 0.3f },
                              { "freqRange", 4000.0f } })
        setPlain (p.apvts, id, value);
    const double position = 0.2 + (0.8 - 0.2) * 0.5;
    const double rate = 48000.0;

    struct Case
    {
        int width, height;
        bool computed, glow;
    };
    // The cases cover a processor that has run no block, both drawing styles, a second size and a
    // plot of zero width, for which all points share one x.
    for (const auto c : { Case { 520, 200, false, true }, Case { 520, 200, true, true }, Case { 520, 200, true, false },
                          Case { 700, 300, true, true }, Case { 48, 100, true, true } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.computed ? " computed" : " fresh")
                      + (c.glow ? " glow" : " plain"));
        // q is new in each round and never processes a block, whereas p keeps the settings made
        // above for all computed cases.
        brvl_thicketon::ThicketonAudioProcessor q;
        auto& shown = c.computed ? p : q;
        if (c.computed)
        {
            p.prepareToPlay (rate, 32);
            juce::AudioBuffer<float> buffer (2, 32);
            juce::MidiBuffer midi;
            buffer.clear();
            p.processBlock (buffer, midi);
        }
        brvl_thicketon::EQCurveComponent curve (shown);
        curve.glow = c.glow;
        curve.setSize (c.width, c.height);
        juce::Image image (juce::Image::ARGB, c.width, c.height, true);
        RecordingRenderer renderer (image);
        {
            juce::Graphics g (renderer);
            curve.paint (g);
        }
        // The left margin is 40 and the right one 8, with 30 above and 30 below. At 520 by 200
        // this gives pw = 472, ph = 140 and a bottom edge b of 170.
        const float pw = (float) std::max (0, c.width - 48), ph = (float) std::max (0, c.height - 60), b = 30.0f + ph;

        // The area under the curve: a vertical gradient over the plot, whose
        // path runs through the 512 points, then to the bottom right and left.
        const juce::Colour top (c.glow ? 0x3332ff32u : 0x1f50aa5au);
        const RecordingRenderer::Fill* area = nullptr;
        for (auto& f : renderer.fills)
            if (f.fill.isGradient() && f.fill.gradient->getColourAtPosition (0.0) == top)
                area = &f;
        ASSERT_NE (area, nullptr);
        EXPECT_NEAR (area->fill.gradient->point1.x, 40.0f + pw / 2.0f, 1e-3f);
        EXPECT_NEAR (area->fill.gradient->point1.y, 30.0f, 1e-3f);
        EXPECT_NEAR (area->fill.gradient->point2.y, b, 1e-3f);
        const auto points = pathPoints (area->path);
        ASSERT_EQ (points.size(), 514u);
        EXPECT_NEAR (points[512].x, 40.0f + pw, 1e-3f);
        EXPECT_NEAR (points[512].y, b, 1e-3f);
        EXPECT_NEAR (points[513].x, 40.0f, 1e-3f);
        EXPECT_NEAR (points[513].y, b, 1e-3f);

        // The curve's own stroke, the last one in its plain or bright colour.
        const juce::Colour line (c.glow ? 0xff32ff32u : 0xff64c86eu);
        const RecordingRenderer::Fill* stroke = nullptr;
        for (auto& f : renderer.fills)
            if (f.fill.isColour() && f.fill.colour == line)
                stroke = &f;
        ASSERT_NE (stroke, nullptr);

        // Index 0 is 20 Hz and index 511 is 20 * 1000 = 20000 Hz, with equal frequency ratios
        // between neighbouring points.
        for (int i : { 0, 60, 137, 200, 255, 301, 380, 450, 511 })
        {
            const double f = 20.0 * std::pow (1000.0, i / 511.0);
            // A fresh processor shows the flat line at +6 dB.
            const double db = c.computed ? phaserDb (f, position, 8, 0.5, 0.3, 4000.0, rate) : 6.0;
            const float x = 40.0f + pw * (float) (std::log (f / 20.0) / std::log (1000.0));
            // The axis spans 24 dB, so +6 dB gives (6 + 18) / 24 = 1 and lands on the plot's top
            // at y = 30. Levels above +6 dB are expected above the plot, not clipped to it.
            const float y = b - ph * (float) ((db + 18.0) / 24.0);
            SCOPED_TRACE ("point " + juce::String (i) + " at " + juce::String (f, 1) + " Hz, " + juce::String (db, 2) + " dB");
            EXPECT_NEAR (points[(size_t) i].x, x, 0.01f);
            EXPECT_NEAR (points[(size_t) i].y, y, 0.02f);
            // The first and last points lie on the very ends of the stroke's outline, and a plot
            // without width has no proper line, so containment is tested only for inner points of
            // a real plot.
            if (i > 0 && i < 511 && pw > 0.0f)
                EXPECT_TRUE (stroke->path.contains (x, y)) << "the stroke passes through the point";
        }
    }
}

TEST (ThicketonEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    opensInTheFullSizeView ("plugin.thicketon", 550);
}
