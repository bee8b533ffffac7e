// RillEQ's editor: its layout, the graph's handles, wheel and gesture
// recording, the curve panels' drawing and frame stepping, their play dot
// on the play position, and the window in the full-size view.

#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/rilleq/RillEQEditor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using namespace brvl_rilleq;

namespace
{
void setPlain (RillEQAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
float plainOf (RillEQAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

void loadFrames (RillEQAudioProcessor& p, int band, int curve, int frames)
{
    juce::AudioBuffer<float> audio (1, frames * frameLength);
    audio.clear();
    WavetableSet set;
    ASSERT_TRUE (set.loadFromBuffer (audio, {}));
    ASSERT_TRUE (p.loadWavetableData (band, curve, set.encodeAsFlac(), "pad", {}));
}

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST (RillEQEditor, LaysOutItsTitleGraphAndPanelsExactly)
{
    RillEQAudioProcessor p;
    RillEQAudioProcessorEditor e (p);
    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (e.getHeight(), 600);
    const std::pair<juce::Component*, juce::Rectangle<int>> editorParts[] = {
        { &e.titleLabel, { 14, 14, 200, 30 } },  { &e.resetButton, { 796, 16, 90, 26 } },
        { &e.recButton, { 730, 16, 60, 26 } },   { &e.graph, { 14, 50, 872, 278 } },
        { &e.freqDrawer, { 14, 338, 284, 248 } }, { &e.gainDrawer, { 308, 338, 284, 248 } },
        { &e.qDrawer, { 602, 338, 284, 248 } },
    };
    for (const auto& [c, r] : editorParts)
        EXPECT_EQ (c->getBounds(), r) << c->getName();

    auto& d = e.freqDrawer;
    const std::pair<juce::Component*, juce::Rectangle<int>> panelParts[] = {
        { &d.timeKnob, { 10, 30, 76, 26 } },        { &d.syncDivBox, { 10, 32, 76, 22 } },
        { &d.syncButton, { 88, 32, 34, 22 } },      { &d.smoothButton, { 125, 32, 50, 22 } },
        { &d.wavetableButton, { 178, 32, 32, 22 } }, { &d.drawButton, { 212, 32, 38, 22 } },
        { &d.frameKnob, { 250, 30, 26, 26 } },
    };
    for (const auto& [c, r] : panelParts)
        EXPECT_EQ (c->getBounds(), r) << c->getName();
    EXPECT_EQ (d.getTitleArea(), juce::Rectangle<int> (10, 10, 264, 16));
    EXPECT_EQ (d.getPlotArea(), juce::Rectangle<float> (12, 66, 260, 168));

    // Rec toggles the graph's recording and is red only while on; Reset
    // leaves it on.
    // A click shows the button pressed until it has been painted so: its
    // face is read once it is up again.
    const auto recFace = [&e] {
        const auto snapshot = [&e] { return e.recButton.createComponentSnapshot (e.recButton.getLocalBounds()); };
        snapshot();
        EXPECT_TRUE (runMessagesUntil ([&e] { return e.recButton.getState() == juce::Button::buttonNormal; }));
        return snapshot().getPixelAt (8, 13);
    };
    const auto isSky = [] (juce::Colour c) { return c.getBlue() > 0xd0 && c.getRed() > 0x90; };
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 0xb0 && c.getGreen() < 0x50 && c.getBlue() < 0x70; };
    EXPECT_TRUE (isSky (recFace())) << recFace().toDisplayString (true);
    e.recButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (e.graph.recording);
    EXPECT_TRUE (isRed (recFace())) << recFace().toDisplayString (true);
    e.resetButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (e.graph.recording && e.recButton.getToggleState());
    e.recButton.triggerClick();
    drainMessages();
    EXPECT_FALSE (e.graph.recording);
    EXPECT_TRUE (isSky (recFace())) << recFace().toDisplayString (true);
}

// Reset while recording empties the processor (every parameter at its
// default, every curve flat at 0.5, no wavetable) and leaves the recording
// on, as the user left it.
TEST (RillEQEditor, ResetWhileRecordingResetsTheProcessorAndKeepsRecording)
{
    RillEQAudioProcessor p;
    RillEQAudioProcessorEditor e (p);
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
    p.getCurve (1, 0).set (10, 0.9f);
    p.getCurve (2, 2).fill (0.1f);
    loadFrames (p, 0, 1, 4);
    ASSERT_TRUE (p.isUsingWavetable (0, 1));
    e.recButton.triggerClick();
    drainMessages();
    ASSERT_TRUE (e.graph.recording);

    e.resetButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (e.graph.recording && e.recButton.getToggleState());
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f) << ranged->paramID;
    for (int band = 0; band < numBands; ++band)
        for (int curve = 0; curve < numCurves; ++curve)
        {
            EXPECT_FALSE (p.isUsingWavetable (band, curve)) << band << " " << curve;
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ (p.getCurvePointValue (band, curve, i), 0.5f) << band << " " << curve << " " << i;
        }
    EXPECT_EQ (p.getWavetable (0, 1), nullptr);
}

TEST (RillEQEditor, GraphSelectsDragsWheelsAndRecords)
{
    RillEQAudioProcessor p;
    RillEQAudioProcessorEditor e (p);
    auto& g = e.graph;

    // Handles lying on each other: the higher band wins.
    setPlain (p, "f2_freq", 1000.0f);
    const auto h1 = g.handleOf (1);
    EXPECT_EQ (g.hitTestBand (h1), 2);
    setPlain (p, "f2_freq", 10000.0f);
    EXPECT_EQ (g.hitTestBand (h1), 1);
    EXPECT_EQ (g.hitTestBand ({ 1.0f, 1.0f }), -1);

    g.mouseDown (eventAt (g, h1, h1));
    EXPECT_EQ (p.selectedFilter.load(), 1);
    EXPECT_EQ (e.qDrawer.getBand(), 1);
    g.mouseDrag (eventAt (g, { -50.0f, -50.0f }, h1));
    EXPECT_NEAR (plainOf (p, "f1_freq"), 20.0f, 0.01f);
    EXPECT_NEAR (plainOf (p, "f1_gain"), 24.0f, 0.01f);
    g.mouseUp (eventAt (g, { -50.0f, -50.0f }, h1));
    EXPECT_EQ (g.getDragBand(), -1);

    for (const auto& [q, expected] : { std::pair { 1.0f, 1.3f }, { 9.9f, 10.0f } })
    {
        setPlain (p, "f0_q", q);
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.2f;
        const auto h0 = g.handleOf (0);
        g.mouseWheelMove (eventAt (g, h0, h0), wheel);
        EXPECT_NEAR (plainOf (p, "f0_q"), expected, 0.002f);
    }
    p.selectedFilter = 7; // a restored state may say anything: no band
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    float before[3];
    for (int b = 0; b < 3; ++b)
        before[b] = plainOf (p, "f" + juce::String (b) + "_q");
    g.mouseWheelMove (eventAt (g, { 1.0f, 1.0f }, { 1.0f, 1.0f }), wheel);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ (plainOf (p, "f" + juce::String (b) + "_q"), before[b]);

    // Recording at phase 0.5 (one second of the 2 s clock): 632 Hz writes
    // about 0.5 into point 64 of the Freq curve; a table in use is left alone.
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (int b = 0; b < 1500; ++b)
        p.processBlock (buffer, midi);
    g.recordGesture (2, 632.456f, 12.0f);
    EXPECT_NEAR (p.getCurve (2, 0).valueAt (64, false), 0.5f, 1e-4f);
    EXPECT_NEAR (p.getCurve (2, 1).valueAt (64, false), 0.75f, 1e-4f);
    loadFrames (p, 0, 0, 1);
    g.recordGesture (0, 20000.0f, -24.0f);
    EXPECT_EQ (p.getCurve (0, 0).valueAt (64, false), 0.5f);
    EXPECT_EQ (p.getCurve (0, 1).valueAt (64, false), 0.0f);

    // Responses come from the published designs; all flat lies on 0 dB.
    RillEQAudioProcessor flat;
    for (float level : flat.getMagnitudeResponseDb (g.getFrequencies()))
        EXPECT_NEAR (level, 0.0f, 1e-4f);
}

TEST (RillEQEditor, PanelsDrawPointsAndStepFrames)
{
    RillEQAudioProcessor p;
    RillEQAudioProcessorEditor e (p);
    auto& d = e.gainDrawer;
    const auto plot = d.getPlotArea();
    auto& curve = p.getCurve (0, 1);

    d.drawAt ({ plot.getX(), plot.getY() + 1.0f });
    EXPECT_NEAR (curve.valueAt (0, false), 1.0f - 1.0f / plot.getHeight(), 1e-5f);
    EXPECT_GT (curve.valueAt (1, false), curve.valueAt (2, false));
    EXPECT_GT (curve.valueAt (2, false), 0.5f);
    EXPECT_EQ (curve.valueAt (127, false), 0.5f); // no wrap
    d.drawAt ({ plot.getRight() - 0.01f, plot.getCentreY() });
    EXPECT_EQ (curve.valueAt (127, false), 0.5f);
    d.drawAt ({ plot.getX() - 5.0f, plot.getY() });
    EXPECT_LT (curve.valueAt (0, false), 1.0f);

    loadFrames (p, 0, 1, 8);
    d.refreshWavetableControls();
    EXPECT_TRUE (d.drawButton.isVisible());
    EXPECT_TRUE (d.frameKnob.isVisible());
    EXPECT_FALSE (d.smoothButton.isEnabled());
    p.setFrameIndex (0, 1, 7);
    d.stepFrame (1);
    EXPECT_EQ (p.getFrameIndex (0, 1), 0);
    d.stepFrame (-1);
    EXPECT_EQ (p.getFrameIndex (0, 1), 7);

    // 17 pixels of drag: two frames; back to the start: the first frame.
    p.setFrameIndex (0, 1, 3);
    const auto start = plot.getCentre();
    d.mouseDown (eventAt (d, start, start));
    d.mouseDrag (eventAt (d, start + juce::Point<float> (17.0f, 0.0f), start));
    EXPECT_EQ (p.getFrameIndex (0, 1), 5);
    d.mouseDrag (eventAt (d, start, start));
    EXPECT_EQ (p.getFrameIndex (0, 1), 3);

    d.drawButton.triggerClick();
    drainMessages();
    EXPECT_FALSE (p.isUsingWavetable (0, 1));
    EXPECT_FALSE (d.drawButton.isVisible() || d.frameKnob.isVisible());

    loadFrames (p, 0, 1, 1);
    d.refreshWavetableControls();
    EXPECT_FALSE (d.frameKnob.isVisible());
    d.stepFrame (1);
    EXPECT_EQ (p.getFrameIndex (0, 1), 0);

    // Reset takes the table away: the panel returns to its drawing controls
    // by itself (Smooth usable again, no Draw, no frame knob).
    loadFrames (p, 0, 1, 8);
    d.refreshWavetableControls();
    ASSERT_FALSE (d.smoothButton.isEnabled());
    e.resetButton.triggerClick();
    EXPECT_TRUE (runMessagesUntil ([&] { return d.smoothButton.isEnabled(); }));
    EXPECT_FALSE (d.drawButton.isVisible() || d.frameKnob.isVisible());

    // Sync swaps the time knob for the division box in the same place.
    d.syncButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (d.syncDivBox.isVisible());
    EXPECT_FALSE (d.timeKnob.isVisible());
    EXPECT_EQ (plainOf (p, "f0_gain_sync"), 1.0f);
}

// The play dot sits on the play position and the curve's value there: at
// rest on the plot's left edge at mid height, and with the curve drawn to
// the top there on the plot's corner, centred on it as the curve is.
TEST (RillEQEditor, ThePlayDotSitsOnThePlayPositionAndTheCurvesValue)
{
    RillEQAudioProcessor p;
    RillEQAudioProcessorEditor e (p);
    auto& d = e.gainDrawer;
    const auto plot = d.getPlotArea();
    for (bool top : { false, true })
    {
        SCOPED_TRACE (top ? "the curve at the top" : "at rest");
        if (top)
            d.drawAt ({ plot.getX(), plot.getY() });
        const juce::Point<float> expected (plot.getX(), top ? plot.getY() : plot.getCentreY());
        int dots = 0;
        for (const auto& m : paintMarks (d))
            if (! m.glyph && std::abs (m.area.getWidth() - m.area.getHeight()) < 0.01f && m.area.getWidth() > 6.5f
                && m.area.getWidth() < 9.0f && m.area.getCentre().getDistanceFrom (plot.getCentre()) < plot.getWidth())
            {
                ++dots;
                EXPECT_LT (m.area.getCentre().getDistanceFrom (expected), 0.01f)
                    << m.area.toString() << " not centred on " << expected.toString();
            }
        EXPECT_GE (dots, 2) << "the dot and its ring";
    }
}

TEST (RillEQEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.rilleq", 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    ASSERT_NE (dynamic_cast<RillEQAudioProcessor*> (hosted->getHostedProcessor().get()), nullptr);
    EXPECT_EQ (hosted->getEditorWidth(), 900);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);

    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}
