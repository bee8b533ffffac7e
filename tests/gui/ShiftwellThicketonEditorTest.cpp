// The editors of ShiftwellEQ and Thicketon: their layouts, the controls that
// follow the parameters (Pos, POS), typed values, the response curves and
// both windows in the full-size view.

#include "GuiTestSupport.h"
#include "hosted/shiftwelleq/ShiftwellEQEditor.h"
#include "hosted/thicketon/ThicketonEditor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;

namespace
{
void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
float plainOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* parameter = tree.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

size_t coloursIn (juce::Component& c)
{
    const auto snapshot = c.createComponentSnapshot (c.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    return colours.size();
}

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
    for (int b = 0; b < 7; ++b)
        EXPECT_EQ (e.getRow (b).getBounds(), juce::Rectangle<int> (5, 242 + 65 * b, 1090, 61)) << b;
    auto& row = e.getRow (0);
    EXPECT_EQ (row.sliders[0].getBounds(), juce::Rectangle<int> (2, 17, 132, 42));
    EXPECT_EQ (row.shape.getBounds(), juce::Rectangle<int> (7 * 136 + 2, 17, 132, 42));
}

TEST (ShiftwellEQEditor, PositionFollowsSpeedAndTypedNanKeepsTheValue)
{
    brvl_shiftwelleq::ShiftwellEQAudioProcessor p;
    brvl_shiftwelleq::ShiftwellEQAudioProcessorEditor e (p);
    auto& row = e.getRow (2);
    EXPECT_TRUE (row.sliders[6].isEnabled());
    row.sliders[5].setValue (2.0, juce::sendNotificationSync);
    EXPECT_FALSE (row.sliders[6].isEnabled());
    EXPECT_NEAR (row.sliders[6].getAlpha(), 0.5f, 0.01f);
    row.sliders[5].setValue (0.001, juce::sendNotificationSync);
    EXPECT_TRUE (row.sliders[6].isEnabled());
    EXPECT_NEAR (row.sliders[6].getAlpha(), 1.0f, 0.01f);

    // What the slider's text box would do with typed text.
    row.sliders[0].setValue (500.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainOf (p.apvts, "start_freq_2"), 500.0f);
    for (const char* text : { "nan", "inf", "-nan", "" })
        EXPECT_DOUBLE_EQ (row.sliders[0].getValueFromText (text), 500.0) << text;
    EXPECT_DOUBLE_EQ (row.sliders[0].getValueFromText ("750 Hz"), 750.0);

    // RANDOMIZE reaches the controls through their attachments, never Wet Only.
    e.getRandomizeButton().triggerClick();
    drainMessages();
    EXPECT_FLOAT_EQ ((float) e.getRow (4).sliders[4].getValue(), plainOf (p.apvts, "q_4"));
    EXPECT_FALSE (e.getWetOnlyButton().getToggleState());
}

TEST (ShiftwellEQEditor, CurveFollowsTheBandsAtTheDisplaysOwnRate)
{
    brvl_shiftwelleq::ShiftwellEQAudioProcessor p;
    brvl_shiftwelleq::ResponseCurveComponent curve (p);
    for (float db : curve.curveDb (300))
        ASSERT_NEAR (db, 0.0f, 1e-4f);

    // Position 0 draws the start bell, 100 the end bell.
    setPlain (p.apvts, "start_freq_1", 200.0f);
    setPlain (p.apvts, "end_freq_1", 5000.0f);
    setPlain (p.apvts, "start_vol_1", 4.0f);
    setPlain (p.apvts, "end_vol_1", 4.0f);
    EXPECT_NEAR (curve.bandMagnitude (1, 200.0f), 4.0f, 1e-3f);
    setPlain (p.apvts, "pos_1", 100.0f);
    EXPECT_NEAR (curve.bandMagnitude (1, 5000.0f), 4.0f, 1e-3f);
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
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (e.findKnob (rowOne[i])->getBounds(), juce::Rectangle<int> (40 + 80 * i, 280, 70, 110)) << rowOne[i];
        EXPECT_EQ (e.findKnob (rowTwo[i])->getBounds(), juce::Rectangle<int> (40 + 80 * i, 400, 70, 110)) << rowTwo[i];
    }
    EXPECT_EQ (e.findKnob ("outGain"), nullptr);

    auto* pos = e.findKnob ("manualPos");
    EXPECT_FALSE (pos->isVisible());
    EXPECT_NEAR (pos->getAlpha(), 0.3f, 0.01f);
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
        { "freqRange", "abc", 0.0 },      { "freqRange", "nan", 777.0 }, { "stereo", "inf deg", 777.0 },
        { "lfoShape", "nan", 777.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (CustomRotarySlider::typedValue (c.id, c.text, 777.0), c.expected, 1e-6) << c.id << " " << c.text;

    EXPECT_EQ (CustomRotarySlider::formatValueText (0.25, 6), "0.25");
    EXPECT_EQ (CustomRotarySlider::formatValueText (1500.0, 6), "1500");
    EXPECT_EQ (CustomRotarySlider::formatValueText (1499.999878, 6), "1500");
    EXPECT_EQ (CustomRotarySlider::formatValueText (0.0123456, 6), "0.012346");
    EXPECT_EQ (CustomRotarySlider::valueText ("stereo", 0.25), "90deg");
    EXPECT_EQ (CustomRotarySlider::valueText ("lfoShape", 4.0), "Ramp Down");
    EXPECT_EQ (CustomRotarySlider::valueText ("minDepth", 1.0), "4000 Hz");

    // Through the knob: RANGE limits text without digits to its minimum,
    // and "nan" keeps what was there.
    brvl_thicketon::ThicketonAudioProcessor p;
    CustomRotarySlider range ("RANGE", "freqRange", p.apvts);
    range.valueLabel.setText ("nan", juce::sendNotificationSync);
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
    const auto plot = brvl_thicketon::EQCurveComponent::plotFor (520, 200);
    EXPECT_FLOAT_EQ (plot.width, 472.0f);
    EXPECT_FLOAT_EQ (plot.height, 140.0f);
    EXPECT_FLOAT_EQ (plot.yOf (6.0f), 30.0f);
    EXPECT_FLOAT_EQ (plot.yOf (-18.0f), 170.0f);
    EXPECT_FLOAT_EQ (brvl_thicketon::EQCurveComponent::plotFor (48, 100).width, 0.0f);
    EXPECT_GT (coloursIn (curve), 3u);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);
    coloursIn (curve); // a paint copies the display, computing it once
    EXPECT_EQ (p.getDisplayComputations(), 1);
}

TEST (ThicketonEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    opensInTheFullSizeView ("plugin.thicketon", 550);
}
