// Lumaro's curve editors and the panels around them: the envelope editor's
// points and voice positions, the LFO shape's clipboard and files, the LFO
// panel's rate, smoothing and drawing tools, the macros' names, the glide
// and voice panels and the on-screen keyboard when the editor goes.

#include "GuiTestSupport.h"
#include "LumaroPanelBench.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/KeyboardInterface.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/sections/EnvelopeSection.h"
#include "hosted/lumaro/interface/sections/LfoSection.h"
#include "hosted/lumaro/interface/sections/PerformanceSections.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/MidiKeyboard.h"
#include "hosted/lumaro/interface/widgets/PointerReturn.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"


#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

using namespace brvl_lumaro;
using brimvale::test::drainMessages;
using brimvale::test::mouseEvent;
using brimvale::test::PanelBench;

namespace
{
// The first LFO's panel on that LFO's shape.
struct LfoBench : brimvale::test::LumaroTestHost
{
    LfoBench() : LumaroTestHost (600, 400), panel ("LFO 1", "lfo_1", plugin.getLfoSource (0))
    {
        addAndMakeVisible (panel);
        panel.setSkinValues (skin, true);
        panel.setBounds (getLocalBounds());
    }

    LfoSection panel;
};

juce::MouseEvent at (juce::Component& c, juce::Point<float> p,
                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return mouseEvent (c, p, p, mods);
}

struct LumaroLineEditorTempFolder
{
    LumaroLineEditorTempFolder() : folder (juce::File::createTempFile ("lumaro-shapes")) { folder.createDirectory(); }
    ~LumaroLineEditorTempFolder() { folder.deleteRecursively(); }
    juce::File folder;
};
} // namespace

TEST (LumaroEnvelopeEditor, DraggingTheAttackPointWritesTheAttackKnob)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    ASSERT_GT (editor.getWidth(), 100);
    SynthSlider* attack = bench.panel.getSlider ("_attack");
    ASSERT_NE (attack, nullptr);
    const float W = (float) editor.getWidth(), H = (float) editor.getHeight();
    // The attack point sits at the end of the attack, at full level.
    const juce::Point<float> point (0.009f * W + 0.982f * editor.getSliderAttackX(), 0.03f * H);
    editor.updateHover (point);
    ASSERT_TRUE (editor.isHovered (EnvelopeEditor::kAttackPoint));
    editor.mouseDown (at (editor, point));
    const float targetX = editor.getSliderDelayX() + W * 0.5f / editor.getWindowTime();
    editor.mouseDrag (at (editor, { targetX, point.y }));
    editor.mouseUp (at (editor, { targetX, point.y }));
    drainMessages();
    EXPECT_NEAR (attack->getAdjustedValue (attack->getValue()), 0.5, 1e-3);
    EXPECT_FLOAT_EQ (bench.plugin.getControls().at ("env_1_attack")->getValue()[0], (float) attack->getValue());
    // The attack and hold drags never change the window; the release does.
    EXPECT_EQ (editor.getWindowTime(), 4.0f);
}

TEST (LumaroEnvelopeEditor, TheTimeGridAndItsLabelsFollowTheWindow)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    struct Case
    {
        float window;
        int lines, subLines;
        std::vector<const char*> labels;
    };
    for (const Case& c : { Case { 4.0f, 1, 6, { "500ms", "1s", "1.5s", "2s", "2.5s", "3s", "3.5s" } },
                           Case { 1.0f, 1, 6, { "125ms", "250ms", "375ms", "500ms", "625ms", "750ms", "875ms" } },
                           Case { 16.0f, 1, 6, { "2s", "4s", "6s", "8s", "10s", "12s", "14s" } },
                           Case { 10.0f, 4, 15, { "500ms", "1s", "1.5s", "2s", "2.5s", "3s", "3.5s", "4s", "4.5s", "5s",
                                                  "5.5s", "6s", "6.5s", "7s", "7.5s", "8s", "8.5s", "9s", "9.5s" } } })
    {
        editor.zoom (c.window / editor.getWindowTime());
        ASSERT_FLOAT_EQ (editor.getWindowTime(), c.window);
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        editor.render (wrapper, false);
        wrapper.restoreViewPort();
        EXPECT_EQ (editor.getNumGridLines(), c.lines) << c.window;
        EXPECT_EQ (editor.getNumSubGridLines(), c.subLines) << c.window;
        EXPECT_FALSE (editor.getTimeLabel (0).isVisible());
        for (int i = 1; i < EnvelopeEditor::kNumTimeLabels; ++i)
        {
            const bool shown = i <= (int) c.labels.size();
            EXPECT_EQ (editor.getTimeLabel (i).isVisible(), shown) << c.window << " " << i;
            if (shown)
                EXPECT_EQ (editor.getTimeLabel (i).getText(), juce::String (c.labels[(size_t) i - 1])) << c.window;
        }
        // The labels sit left to right along the bottom edge.
        for (int i = 2; i <= (int) c.labels.size(); ++i)
            EXPECT_GT (editor.getTimeLabel (i).getX(), editor.getTimeLabel (i - 1).getX());
    }
    // Their text is a twentieth of the editor's height, whatever its size.
    for (int height : { 90, 240 })
    {
        editor.setSize (editor.getWidth(), height);
        for (int i = 0; i < EnvelopeEditor::kNumTimeLabels; ++i)
            EXPECT_FLOAT_EQ (editor.getTimeLabel (i).getTextSize(), 0.05f * (float) height) << height << " " << i;
    }
}

TEST (LumaroEnvelopeEditor, TwoVoicesDrawTheirOwnModulatedStagesWithTrails)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    SynthSlider* attack = bench.panel.getSlider ("_attack");
    ASSERT_NE (attack, nullptr);
    attack->setValue (attack->getValueFromAdjusted (0.4));
    // An LFO modulates the attack; the engine published the playing voices'
    // modulated attacks, different in lanes 0 and 1, and their phases.
    auto& connection = *bench.plugin.getModulationBank()[0];
    connection.sourceName = "lfo_1";
    connection.destinationName = "env_1_attack";
    bench.plugin.connectModulation (&connection);
    ASSERT_FALSE (bench.plugin.getDestinationConnections ("env_1_attack").empty());
    auto& engine = bench.plugin.getEngine();
    auto* mono = const_cast<rozoz::StatusProbe*> (engine.getModulationReadout ("env_1_attack", false));
    auto* poly = const_cast<rozoz::StatusProbe*> (engine.getModulationReadout ("env_1_attack", true));
    rozoz::StatusProbe* phase = engine.getStatusOutput ("env_1_phase");
    ASSERT_TRUE (mono != nullptr && poly != nullptr && phase != nullptr);
    const float knob = (float) attack->getValue();
    const float offsets[2] { 0.1f, 0.25f };
    mono->store (rozoz::poly_float (knob));
    poly->store (rozoz::poly_float (offsets[0], offsets[1], offsets[0], offsets[1]));
    engine.enableSourceOwner ("env_1");
    ASSERT_TRUE (bench.plugin.isModSourceEnabled ("env_1"));

    const int W = editor.getWidth(), H = editor.getHeight();
    // The render pass draws in the host's coordinates.
    const juce::Point<int> origin = bench.getLocalPoint (&editor, juce::Point<int>());
    juce::Image image (juce::Image::ARGB, bench.getWidth(), bench.getHeight(), true);
    auto draw = [&] (bool animate, float phase0, float phase1) {
        phase->store (rozoz::poly_float (phase0, phase1, phase0, phase1));
        image.clear (image.getBounds());
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        editor.render (wrapper, animate);
        wrapper.restoreViewPort();
    };
    draw (true, 2.2f, 2.1f);
    draw (true, 2.6f, 2.4f);
    draw (true, 2.8f, 2.5f);
    ASSERT_TRUE (editor.wasAnimated());

    // The drawn attack ends come from the modulated times, not the knob.
    const float T = editor.getWindowTime();
    auto pixel = [&] (float seconds) { return 0.009f * (float) W + 0.982f * (float) W * seconds / T; };
    const float delay = editor.getDelayTime (-1);
    for (int lane = 0; lane < 2; ++lane)
    {
        const float time = (float) attack->getAdjustedValue (knob + offsets[lane]);
        EXPECT_NEAR (editor.getAttackTime (lane), time, 1e-5f) << lane;
        EXPECT_NEAR (editor.getDrawnStageEnds (lane)[1], pixel (delay + time), 1e-2f) << lane;
    }
    EXPECT_NEAR (editor.getDrawnStageEnds (2)[1], pixel (delay + 0.4f), 1e-2f);
    EXPECT_GT (editor.getDrawnStageEnds (1)[1], editor.getDrawnStageEnds (0)[1] + 5.0f);
    EXPECT_GT (editor.getDrawnStageEnds (0)[1], editor.getDrawnStageEnds (2)[1] + 2.0f);

    // The rings ride on each voice's own curve.
    for (int lane = 0; lane < 2; ++lane)
    {
        const float f = lane == 0 ? 0.8f : 0.5f;
        const float time = delay + f * editor.getAttackTime (lane);
        EXPECT_NEAR (editor.getPosition (lane).x, 0.982f * (2.0f * time / T - 1.0f), 1e-4f) << lane;
        EXPECT_EQ (editor.getPositionAlpha (lane), 1.0f);
    }

    // Both trails: boosts on the left (lane 0) and on the right (lane 1).
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < editor.getNumPoints(); ++i)
    {
        left = std::max (left, editor.getBoostLeft (i));
        right = std::max (right, editor.getBoostRight (i));
    }
    EXPECT_GT (left, 0.0f);
    EXPECT_GT (right, 0.0f);

    // The snapshot shows the grid line at 2 s above the curve, the labels
    // along the bottom and the second voice's line in its own colour.
    const juce::Image animated = image.createCopy();
    const int gridX = (int) std::lround ((float) W * 0.5f * (1.0f + 0.982f * (2.0f * 2.0f / T - 1.0f)));
    const juce::Colour lighten = editor.findColour (Skin::kLightenScreen, true);
    ASSERT_GT (lighten.getAlpha(), 0);
    int gridPixels = 0;
    for (int x = gridX - 1; x <= gridX + 1; ++x)
        gridPixels += animated.getPixelAt (origin.x + x, origin.y + 1) != animated.getPixelAt (origin.x + gridX + 12, origin.y + 1) ? 1 : 0;
    EXPECT_GT (gridPixels, 0);
    for (int i = 1; i <= 7; ++i)
    {
        const auto& label = editor.getTimeLabel (i);
        ASSERT_TRUE (label.isVisible());
        int inked = 0;
        for (int y = label.getY(); y < label.getBottom(); ++y)
            for (int x = label.getX(); x < std::min (W, label.getX() + label.getWidth() / 2); ++x)
                inked += animated.getPixelAt (origin.x + x, origin.y + y) != animated.getPixelAt (origin.x + label.getX() - 1, origin.y + y) ? 1 : 0;
        EXPECT_GT (inked, 0) << i;
    }
    draw (false, 2.8f, 2.5f);
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            differing += animated.getPixelAt (origin.x + x, origin.y + y) != image.getPixelAt (origin.x + x, origin.y + y) ? 1 : 0;
    EXPECT_GT (differing, 50);
    EXPECT_FALSE (editor.wasAnimated());
    // Not animated: one line, from the knobs.
    EXPECT_EQ (editor.getDrawnStageEnds (0), editor.getDrawnStageEnds (2));

    // The voices end: their rings fade out in place.
    draw (true, 2.9f, 2.6f);
    draw (true, EnvelopeEditor::kNoPhase, EnvelopeEditor::kNoPhase);
    EXPECT_EQ (editor.getPosition (0), juce::Point<float> (-1.0f, -1.0f));
    EXPECT_LT (editor.getPositionAlpha (0), 1.0f);
    for (int i = 0; i < 200 && editor.getPositionAlpha (0) > 0.0f; ++i)
        draw (true, EnvelopeEditor::kNoPhase, EnvelopeEditor::kNoPhase);
    EXPECT_LT (editor.getPositionAlpha (0), 1.0e-3f);
}

TEST (LumaroEnvelopeEditor, VoicePositionsZoomAndHoverRules)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    bench.panel.getSlider ("_delay")->setValue (bench.panel.getSlider ("_delay")->getValueFromAdjusted (0.25));
    bench.panel.getSlider ("_attack")->setValue (bench.panel.getSlider ("_attack")->getValueFromAdjusted (1.0));
    const float W = (float) editor.getWidth(), T = editor.getWindowTime();
    // Phase 2.5: halfway through the attack, on the attack curve.
    const auto mid = editor.positionOfPhase (2.5f);
    ASSERT_TRUE (mid.has_value());
    EXPECT_NEAR (mid->x, 0.982f * (2.0f * (0.25f + 0.5f) / T - 1.0f), 1e-3);
    const float qyMid = 0.97f * (1.0f - 2.0f * editor.getAttackY (0.5f) / (float) editor.getHeight()) - 0.03f;
    EXPECT_NEAR (mid->y, qyMid, 1e-4);
    const float start = 0.982f * (2.0f * editor.getSliderDelayX() / W - 1.0f);
    const float end = 0.982f * (2.0f * editor.getSliderAttackX() / W - 1.0f);
    EXPECT_NEAR (mid->x, (start + end) / 2.0f, 1e-3);
    // Inactive, not yet started, finished and non-finite phases draw nothing.
    for (float phase : { EnvelopeEditor::kNoPhase, 1.5f, 6.0f, std::nanf (""), INFINITY })
        EXPECT_FALSE (editor.positionOfPhase (phase).has_value()) << phase;

    // Wheel steps halve the window, within 1/8 s and 64 s.
    editor.mouseWheelMove (at (editor, { 10, 10 }), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    EXPECT_EQ (editor.getWindowTime(), 2.0f);
    for (int i = 0; i < 12; ++i)
        editor.zoom (0.5f);
    EXPECT_EQ (editor.getWindowTime(), EnvelopeEditor::kMinWindow);
    editor.zoom (std::nanf (""));
    EXPECT_EQ (editor.getWindowTime(), EnvelopeEditor::kMinWindow);
    // A fit with no width keeps a finite window.
    editor.setSize (0, 0);
    editor.zoomToFit();
    EXPECT_TRUE (std::isfinite (editor.getWindowTime()));

    // A hold of 0 leaves the hold point out; the delay point counts once
    // there is a delay.
    editor.setSize (400, 200);
    editor.updateHover ({ 0.009f * 400.0f + 0.982f * editor.getSliderHoldX(), 6.0f });
    EXPECT_FALSE (editor.isHovered (EnvelopeEditor::kHoldPoint));
    EXPECT_TRUE (editor.isHovered (EnvelopeEditor::kAttackPoint));
}

TEST (LumaroLfoEditor, CopyThenPasteRoundTripsAndAStillPhaseDrawsFinite)
{
    LineGenerator shape;
    shape.initTriangle();
    shape.addPoint (1, { 0.25f, 0.2f });
    shape.render();
    LfoEditor editor ("lfo_1", &shape);
    editor.setSize (300, 150);
    const auto original = shape.stateToJson();
    editor.respondToMenuCallback (-1, -1, LineEditor::kCopy);
    ASSERT_TRUE (LineEditor::lineFromClipboard().has_value());
    editor.respondToMenuCallback (-1, -1, LineEditor::kFlipVertical);
    EXPECT_NE (shape.stateToJson(), original);
    editor.respondToMenuCallback (-1, -1, LineEditor::kPaste);
    EXPECT_EQ (shape.stateToJson(), original);

    // A still LFO (phase 0) has no marker; every drawn point stays finite.
    EXPECT_FALSE (editor.positionAt (0.0f).has_value());
    EXPECT_FALSE (editor.positionAt (std::nanf ("")).has_value());
    ASSERT_TRUE (editor.positionAt (0.5f).has_value());
    juce::Image image (juce::Image::ARGB, 300, 150, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    editor.render (wrapper, true);
    for (int i = 0; i < editor.getNumPoints(); ++i)
        ASSERT_TRUE (std::isfinite (editor.getXAt (i)) && std::isfinite (editor.getYAt (i))) << i;

    // Text that is no curve never offers "Paste".
    for (const char* text : { "", "nan", "{\"num_points\": 1000, \"points\": [], \"powers\": []}",
                              "{\"num_points\": 2, \"points\": [0, 1e999, 1, 0], \"powers\": [0, 0]}" })
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        EXPECT_FALSE (LineEditor::lineFromClipboard().has_value()) << text;
        for (const auto& item : editor.createMenu (-1, -1).items)
            EXPECT_NE (item.id, LineEditor::kPaste) << text;
    }
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("[", 100000));
    EXPECT_FALSE (LineEditor::lineFromClipboard().has_value());

    // "Paste" on text that is JSON tells the listeners a shape was loaded,
    // even when it holds no line (the curve stays); text that is no JSON
    // tells them nothing.
    struct Loads : LineEditor::Listener
    {
        void fileLoaded() override { ++count; }
        int count = 0;
    } loads;
    editor.addListener (&loads);
    const auto before = shape.stateToJson();
    struct Paste
    {
        const char* text;
        int loads;
    };
    for (const Paste p : { Paste { "{}", 1 }, Paste { "{\"num_points\": 1000, \"points\": [], \"powers\": []}", 1 },
                           Paste { "[1, 2]", 1 }, Paste { "not a shape", 0 }, Paste { "", 0 } })
    {
        loads.count = 0;
        juce::SystemClipboard::copyTextToClipboard (p.text);
        editor.respondToMenuCallback (-1, -1, LineEditor::kPaste);
        EXPECT_EQ (loads.count, p.loads) << p.text;
        EXPECT_EQ (shape.stateToJson(), before) << p.text;
    }
}

TEST (LumaroLfoEditor, PlayMarkerDecodesTheVoiceAndTravelsOnlyWhileAVoicePlays)
{
    // The readout's integer part is the voice, its fraction 0.9 x the phase.
    struct Decode
    {
        float value, voice, phase;
    };
    for (const Decode& d : { Decode { 1.0f, 1.0f, 0.0f }, Decode { 3.45f, 3.0f, 0.5f }, Decode { 16.0f + 0.9f * 0.75f, 16.0f, 0.75f },
                             Decode { -2147483648.0f, 0.0f, 0.0f }, Decode { std::nanf (""), 0.0f, 0.0f } })
    {
        const auto decoded = LfoEditor::decodePhase (d.value);
        EXPECT_EQ (decoded.voice, d.voice) << d.value;
        EXPECT_NEAR (decoded.phase, d.phase, 1.0e-4f) << d.value;
    }

    LfoBench bench;
    LfoEditor& editor = bench.panel.getEditor();
    rozoz::StatusProbe* probe = bench.plugin.getEngine().getStatusOutput ("lfo_1_phase");
    ASSERT_NE (probe, nullptr);
    bench.plugin.getEngine().enableSourceOwner ("lfo_1");
    ASSERT_TRUE (bench.plugin.isModSourceEnabled ("lfo_1"));
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    auto frame = [&] (float value) {
        probe->store (rozoz::poly_float (value));
        editor.render (wrapper, true);
        wrapper.restoreViewPort();
    };
    auto boostNear = [&] (float phase) {
        const int centre = LineEditor::kWrapPoints
                           + (int) std::lround (editor.linePositionOf (phase) * (float) (LineEditor::kResolution - 1));
        float most = 0.0f;
        for (int i = std::max (0, centre - 3); i <= std::min (editor.getNumPoints() - 1, centre + 3); ++i)
            most = std::max (most, editor.getBoostLeft (i));
        return most;
    };

    // No voice: no marker.
    frame (rozoz::SynthVoiceHandler::kNoVoiceMarker);
    EXPECT_FALSE (editor.getDrawnMarker (0).has_value());
    // The frame a voice starts shows no marker yet; then it moves left to
    // right across the editor over the cycle, with the highlight under it.
    const float voice = 3.0f;
    frame (voice + 0.9f * 0.05f);
    EXPECT_FALSE (editor.getDrawnMarker (0).has_value());
    float lastX = -2.0f;
    for (const float phase : { 0.1f, 0.35f, 0.6f, 0.85f })
    {
        frame (voice + 0.9f * phase);
        ASSERT_TRUE (editor.getDrawnMarker (0).has_value()) << phase;
        const float x = editor.getDrawnMarker (0)->x;
        EXPECT_NEAR (x, 2.0f * phase - 1.0f, 1.0e-3f) << phase;
        EXPECT_NEAR (editor.getDrawnMarker (0)->y, editor.positionAt (phase)->y, 1.0e-5f) << phase;
        EXPECT_GT (x, lastX) << phase;
        EXPECT_LT (x, 1.0f) << phase;
        lastX = x;
        EXPECT_GT (boostNear (phase), 0.0f) << phase;
    }
    // A new voice suppresses the marker for one frame; the voice ending
    // removes it and lets the highlight fade.
    frame (voice + 1.0f + 0.9f * 0.2f);
    EXPECT_FALSE (editor.getDrawnMarker (0).has_value());
    frame (voice + 1.0f + 0.9f * 0.25f);
    EXPECT_TRUE (editor.getDrawnMarker (0).has_value());
    const float before = boostNear (0.25f);
    frame (rozoz::SynthVoiceHandler::kNoVoiceMarker);
    EXPECT_FALSE (editor.getDrawnMarker (0).has_value());
    EXPECT_FALSE (editor.getDrawnMarker (1).has_value());
    EXPECT_LT (boostNear (0.25f), before);

    // A new voice starts its highlight 0.02 x its own element's frequency
    // behind it: the right side, at 10 Hz, lights from 0.3 to 0.5, the
    // left, at 0 Hz, only at 0.5.
    rozoz::StatusProbe* rate = bench.plugin.getEngine().getStatusOutput ("lfo_1_frequency");
    ASSERT_NE (rate, nullptr);
    rate->store (rozoz::poly_float (0.0f, 10.0f, 0.0f, 10.0f));
    for (int i = 0; i < editor.getNumPoints(); ++i)
    {
        editor.setBoostLeft (i, 0.0f);
        editor.setBoostRight (i, 0.0f);
    }
    frame (voice + 5.0f + 0.9f * 0.5f);
    auto rightBoostNear = [&] (float phase) {
        const int centre = LineEditor::kWrapPoints
                           + (int) std::lround (editor.linePositionOf (phase) * (float) (LineEditor::kResolution - 1));
        return editor.getBoostRight (centre);
    };
    EXPECT_GT (rightBoostNear (0.38f), 0.0f);
    EXPECT_EQ (boostNear (0.38f), 0.0f);
    rate->store (rozoz::poly_float (0.0f));

    // A disabled LFO draws neither markers nor highlights.
    bench.plugin.getEngine().disableSourceOwner ("lfo_1");
    frame (voice + 0.9f * 0.5f);
    frame (voice + 0.9f * 0.55f);
    EXPECT_FALSE (editor.isAnimating());
    EXPECT_FALSE (editor.getDrawnMarker (0).has_value());
    EXPECT_EQ (boostNear (0.55f), 0.0f);
}

TEST (LumaroLfoEditor, PointsDragAddRemoveAndTypedValues)
{
    LineGenerator shape;
    shape.initTriangle();
    shape.render();
    LineEditor editor (&shape);
    editor.setSize (200, 112);
    const auto pixel = [&] (int i) { return editor.pixelOf (shape.getPoint (i).x, shape.getPoint (i).y); };
    // The middle point follows a drag; the first point keeps x = 0.
    editor.mouseDown (at (editor, pixel (1)));
    ASSERT_EQ (editor.getActivePoint(), 1);
    editor.mouseDrag (at (editor, { 60.0f, 56.0f }));
    editor.mouseUp (at (editor, { 60.0f, 56.0f }));
    EXPECT_NEAR (shape.getPoint (1).x, 0.3f, 1e-5);
    EXPECT_NEAR (shape.getPoint (1).y, 0.5f, 1e-5);
    editor.movePoint (0, { 50.0f, 0.0f }, false);
    EXPECT_EQ (shape.getPoint (0).x, 0.0f);
    // Dragging the first point of a looped curve moves the last with it.
    EXPECT_EQ (shape.getPoint (shape.getNumPoints() - 1).y, 0.0f);

    // Double clicks: empty space adds, an end point stays.
    const int n = shape.getNumPoints();
    editor.mouseDoubleClick (at (editor, { 150.0f, 100.0f }));
    EXPECT_EQ (shape.getNumPoints(), n + 1);
    editor.mouseDoubleClick (at (editor, pixel (0)));
    EXPECT_EQ (shape.getNumPoints(), n + 1);

    // Typed values are the text's number as JUCE reads it: a word or a text
    // of spaces is 0 and an infinity lands on an end of the range; only
    // "nan" and an empty text change nothing.
    struct Case
    {
        const char* text;
        float y;
    };
    for (const Case& c : { Case { "0.25", 0.75f }, Case { "nan", 0.75f }, Case { "abc", 1.0f }, Case { "inf", 0.0f },
                           Case { "-inf", 1.0f }, Case { "0.5", 0.5f }, Case { "2", 0.0f }, Case { "nan", 0.0f },
                           Case { " 0.75 ", 0.25f }, Case { "   ", 1.0f }, Case { "", 1.0f } })
    {
        editor.respondToMenuCallback (1, -1, LineEditor::kEnterValue);
        editor.getValueEntry().setText (c.text, false);
        editor.applyTextEntry();
        EXPECT_FLOAT_EQ (shape.getPoint (1).y, c.y) << c.text;
        EXPECT_FALSE (editor.getValueEntry().isVisible());
    }
}

// The selector shows the shape's own name after a load, whatever it is,
// an empty one included.
TEST (LumaroLfoShapeFiles, TheSelectorShowsTheShapesNameAsItIs)
{
    LfoBench bench;
    LineGenerator& shape = *bench.plugin.getLfoSource (0);
    for (const char* name : { "Wobble", "", "Triangle", "  spaced  " })
    {
        shape.setName (name);
        bench.panel.reset();
        EXPECT_EQ (bench.panel.getShapeSelector().getText(), juce::String (name)) << "'" << name << "'";
    }
}

// A shape padded out past a megabyte is still a shape and loads; a file past
// 64 MiB is no shape: it is refused unread, with a text, and the shape stays.
TEST (LumaroLfoShapeFiles, LargeShapeFilesLoadAndOnlyOnesFarPastAnyShapeAreRefusedWithAText)
{
    LfoBench bench;
    LineGenerator& shape = *bench.plugin.getLfoSource (0);
    LumaroLineEditorTempFolder temp;
    const std::string text = "{\"num_points\": 3, \"points\": [0, 1, 0.5, 0, 1, 1], \"powers\": [0, 0, 0]}";
    const juce::File padded = temp.folder.getChildFile ("Padded.reduzezi");
    const std::string spaces ((size_t) 3 << 20, ' ');
    ASSERT_TRUE (padded.replaceWithText (juce::String (text + spaces)));
    ASSERT_TRUE (bench.panel.loadShapeFile (padded));
    EXPECT_EQ (shape.getNumPoints(), 3);
    EXPECT_EQ (shape.getName(), "Padded");

    const juce::File huge = temp.folder.getChildFile ("Huge.reduzezi");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out.write (text.data(), text.size());
    }
    // Sparse: the size past the bound without writing it.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) LfoSection::kMaxShapeFileBytes + 1), 0);
    const auto before = shape.stateToJson();
    juce::String error;
    EXPECT_FALSE (LfoSection::readShapeFile (huge, shape, &error));
    EXPECT_EQ (error, "\"Huge.reduzezi\" was not loaded: it is larger than 64 MB, far beyond any shape.");
    EXPECT_FALSE (bench.panel.loadShapeFile (huge));
    EXPECT_EQ (shape.stateToJson(), before);
    EXPECT_EQ (shape.getName(), "Padded");
    EXPECT_EQ (LfoSection::kMaxShapeFileBytes, juce::int64 (64) << 20);
}

TEST (LumaroLfoShapeFiles, ExportImportAndHostileFilesKeepTheShape)
{
    LfoBench bench;
    LineGenerator& shape = *bench.plugin.getLfoSource (0);
    LumaroLineEditorTempFolder temp;

    shape.setName ("Wobble");
    shape.addPoint (1, { 0.3f, 0.7f });
    shape.render();
    // Export gives the file the shape extension and names the shape after it.
    ASSERT_TRUE (bench.panel.exportShapeFile (temp.folder.getChildFile ("shape.txt")));
    const juce::File written = temp.folder.getChildFile ("shape.reduzezi");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (shape.getName(), "shape");
    EXPECT_EQ (bench.panel.getShapeSelector().getText(), "shape");
    EXPECT_FALSE (temp.folder.getChildFile ("shape.txt").exists());
    EXPECT_TRUE (written.loadFileAsString().contains ("Wobble"));
    const auto exported = shape.stateToJson();

    shape.initLinear();
    ASSERT_TRUE (bench.panel.loadShapeFile (written));
    EXPECT_EQ (shape.getNumPoints(), (int) exported["num_points"]);
    EXPECT_EQ (shape.stateToJson()["points"], exported["points"]);
    EXPECT_EQ (bench.panel.currentFile(), written);
    EXPECT_EQ (shape.getLastFile(), written.getFullPathName().toStdString());

    struct Hostile
    {
        const char* name;
        std::string text;
    };
    const std::string twoMegabytes (2 << 20, ' ');
    const Hostile hostile[] = {
        { "empty", "" },
        { "empty object", "{}" },
        { "truncated", "{\"num_points\": 2, \"points\": [0, 1" },
        { "no point", "{\"num_points\": 0, \"points\": [], \"powers\": []}" },
        { "too many points", "{\"num_points\": 101, \"points\": [], \"powers\": []}" },
        { "short arrays", "{\"num_points\": 3, \"points\": [0, 1, 1, 0], \"powers\": [0, 0, 0]}" },
        { "texts for numbers", "{\"num_points\": 2, \"points\": [\"0\", 1, 1, 0], \"powers\": [0, 0]}" },
        { "infinite", "{\"num_points\": 2, \"points\": [0, 1e400, 1, 0], \"powers\": [0, 0]}" },
        { "deep nesting", std::string (100000, '[') },
        { "binary", std::string ("\x00\xff\xfe{", 4) },
        { "only spaces", twoMegabytes },
    };
    const auto before = shape.stateToJson();
    for (const auto& file : hostile)
    {
        const juce::File f = temp.folder.getChildFile (juce::String (file.name) + ".reduzezi");
        if (file.text.empty())
            ASSERT_TRUE (f.create()); // an empty file, there to be read
        else
            f.replaceWithData (file.text.data(), file.text.size());
        EXPECT_FALSE (bench.panel.loadShapeFile (f)) << file.name;
        EXPECT_EQ (shape.stateToJson(), before) << file.name;
        EXPECT_EQ (bench.panel.getShapeSelector().getText(), "shape") << file.name;
        // The section was given the file, so it is its file now.
        EXPECT_EQ (bench.panel.currentFile(), f) << file.name;
    }
    // Nothing at the path: nothing changes.
    const juce::File lastGiven = bench.panel.currentFile();
    EXPECT_FALSE (bench.panel.loadShapeFile (temp.folder.getChildFile ("missing.reduzezi")));
    EXPECT_EQ (bench.panel.currentFile(), lastGiven);
    EXPECT_FALSE (bench.panel.loadShapeFile (juce::File()));
    EXPECT_EQ (bench.panel.currentFile(), lastGiven);
    // A folder exists, so it is taken, and holds no shape.
    EXPECT_FALSE (bench.panel.loadShapeFile (temp.folder));
    EXPECT_EQ (bench.panel.currentFile(), temp.folder);
    EXPECT_EQ (shape.stateToJson(), before);

    // A folder in the way of an export fails and the shape keeps its name.
    temp.folder.getChildFile ("blocked.reduzezi").getChildFile ("inside").create();
    EXPECT_FALSE (bench.panel.exportShapeFile (temp.folder.getChildFile ("blocked")));
    EXPECT_EQ (shape.getName(), "shape");
}

// An export into a folder that does not exist yet creates it, with every
// missing folder above it, and names the shape after the file.
TEST (LumaroLfoShapeFiles, ExportingIntoAMissingFolderCreatesIt)
{
    LfoBench bench;
    LineGenerator& shape = *bench.plugin.getLfoSource (0);
    LumaroLineEditorTempFolder temp;
    shape.setName ("Wobble");
    const juce::File chosen = temp.folder.getChildFile ("new").getChildFile ("deeper").getChildFile ("wide");
    ASSERT_FALSE (chosen.getParentDirectory().exists());
    ASSERT_TRUE (bench.panel.exportShapeFile (chosen));
    const juce::File written = chosen.withFileExtension ("reduzezi");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_TRUE (written.loadFileAsString().contains ("Wobble"));
    EXPECT_EQ (shape.getName(), "wide");
}

// A library entry loads into the shape by its own name (not the one inside
// its data) and leaves the section without a file; the shape keeps the
// path of the last file loaded. The arrows step through the LFO entries
// from the one the selector names, round both ends, and start from the
// first (next) or the last (previous) when it names none. An entry with
// stored file bytes, or with data that is no shape, changes nothing.
TEST (LumaroLfoShapeFiles, LibraryEntriesLoadByTheirNameAndTheArrowsStepRound)
{
    LfoBench bench;
    LineGenerator& shape = *bench.plugin.getLfoSource (0);
    LumaroLineEditorTempFolder temp;
    const juce::File wobble = temp.folder.getChildFile ("Wobble.reduzezi");
    ASSERT_TRUE (wobble.replaceWithText ("{\"num_points\": 2, \"points\": [0, 1, 1, 0], \"powers\": [0, 0]}"));
    ASSERT_TRUE (bench.panel.loadShapeFile (wobble));
    ASSERT_EQ (bench.panel.currentFile(), wobble);

    auto& library = bench.plugin.getLibrary();
    const auto entry = [] (const char* name, int points, bool smooth) {
        LumaroLibrary::Entry e;
        e.name = name;
        std::vector<float> xy, powers;
        for (int i = 0; i < points; ++i)
        {
            xy.push_back ((float) i / (float) (points - 1));
            xy.push_back (i % 2 == 0 ? 1.0f : 0.0f);
            powers.push_back (0.0f);
        }
        e.data = { { "name", "inside" }, { "num_points", points }, { "points", xy }, { "powers", powers }, { "smooth", smooth } };
        return e;
    };
    library.addEntry (LumaroLibrary::kLfos, entry ("A", 3, false));
    library.addEntry (LumaroLibrary::kLfos, entry ("B", 4, false));
    library.addEntry (LumaroLibrary::kLfos, entry ("C", 5, true));

    struct Step
    {
        int direction;
        const char* loaded;
        int points;
        bool smooth;
    };
    // From "Wobble", which names no entry: next is the first, previous the last.
    bench.panel.nextClicked();
    EXPECT_EQ (shape.getName(), "A");
    bench.panel.loadShapeFile (wobble);
    bench.panel.prevClicked();
    EXPECT_EQ (shape.getName(), "C");
    for (const auto& s : { Step { 1, "A", 3, false }, Step { 1, "B", 4, false }, Step { 1, "C", 5, true },
                           Step { -1, "B", 4, false }, Step { -1, "A", 3, false }, Step { -1, "C", 5, true } })
    {
        if (s.direction > 0)
            bench.panel.nextClicked();
        else
            bench.panel.prevClicked();
        EXPECT_EQ (shape.getName(), s.loaded);
        EXPECT_EQ (bench.panel.getShapeSelector().getText(), s.loaded);
        EXPECT_EQ (shape.getNumPoints(), s.points) << s.loaded;
        EXPECT_EQ (bench.panel.getSmoothButton().getToggleState(), s.smooth) << s.loaded;
        EXPECT_EQ (bench.panel.currentFile(), juce::File()) << "an entry is no file";
        EXPECT_EQ (shape.getLastFile(), wobble.getFullPathName().toStdString()) << "the shape's file stays";
    }

    // What an entry cannot give leaves shape, name and file as they were.
    ASSERT_TRUE (bench.panel.loadShapeFile (wobble));
    const auto before = shape.stateToJson();
    auto sound = entry ("Sampled", 3, true);
    sound.audio.append ("RIFF", 4);
    auto broken = entry ("Broken", 3, true);
    broken.data["points"] = "none";
    for (const auto* e : { &sound, &broken })
    {
        bench.panel.loadLibraryEntry (*e);
        EXPECT_EQ (shape.stateToJson(), before) << e->name;
        EXPECT_EQ (bench.panel.getShapeSelector().getText(), "Wobble") << e->name;
        EXPECT_EQ (bench.panel.currentFile(), wobble) << e->name;
    }
}

// "Export LFO" asks with a save dialog (typing a new name, asking before
// overwriting) and "Import LFO" with an open one; a typed name with another
// extension never replaces the shape file of that name unasked.
TEST (LumaroLfoShapeFiles, TheMenuEntriesAskWithTheirOwnDialogs)
{
    LfoBench bench;
    LineGenerator& shape = *bench.plugin.getLfoSource (0);
    LumaroLineEditorTempFolder temp;
    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    struct HookReset
    {
        ~HookReset()
        {
            setFileChoiceHook (nullptr);
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            drainMessages();
        }
    } reset;

    bench.panel.exportLfo();
    bench.panel.importLfo();
    ASSERT_EQ (asked.size(), 2u);
    EXPECT_EQ (asked[0].mode, 1) << "a save dialog";
    EXPECT_EQ (asked[0].title, "Export LFO");
    EXPECT_EQ (asked[0].initial, juce::File());
    EXPECT_EQ (asked[0].pattern, "*.reduzezi");
    EXPECT_NE (asked[1].mode, 1) << "an open dialog";
    EXPECT_EQ (asked[1].title, "Import LFO");
    EXPECT_EQ (asked[1].pattern, "*.reduzezi");

    // A new name: written at once with the shape's extension.
    shape.setName ("First");
    asked[0].callback (temp.folder.getChildFile ("bounce.txt"));
    const juce::File written = temp.folder.getChildFile ("bounce.reduzezi");
    ASSERT_TRUE (written.existsAsFile());
    const juce::String first = written.loadFileAsString();
    EXPECT_TRUE (first.contains ("First"));
    EXPECT_EQ (shape.getName(), "bounce");

    // The same typed name again names the existing shape file: it stays
    // until the question is answered, and a cancelled question keeps it.
    shape.setName ("Second");
    bench.panel.exportLfo();
    ASSERT_EQ (asked.size(), 3u);
    asked[2].callback (temp.folder.getChildFile ("bounce.txt"));
    EXPECT_EQ (written.loadFileAsString(), first);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    drainMessages();
    EXPECT_EQ (written.loadFileAsString(), first);
    // Chosen as it is in the dialog (which asked about it), it is replaced.
    bench.panel.exportLfo();
    asked[3].callback (written);
    EXPECT_TRUE (written.loadFileAsString().contains ("Second"));

    // A target that cannot be written (a folder in its place): the user is
    // told, and the shape is not renamed as though it had been saved.
    const juce::File blocked = temp.folder.getChildFile ("blocked.reduzezi");
    ASSERT_TRUE (blocked.getChildFile ("inside").create());
    shape.setName ("Third");
    bench.panel.exportLfo();
    ASSERT_EQ (asked.size(), 5u);
    asked[4].callback (blocked);
    const juce::String told = brimvale::test::closeMessageBox ("Export LFO");
    if (brimvale::test::haveDisplay())
        EXPECT_TRUE (told.contains ("could not be written")) << "the failed export is shown: " << told;
    EXPECT_EQ (shape.getName(), "Third");
    EXPECT_TRUE (blocked.isDirectory());
}

TEST (LumaroMacros, RenameEscapeAndEmptyNames)
{
    PanelBench<MacroKnobSection> bench ("MACRO");
    auto& synth = bench.plugin;
    for (int i = 0; i < 4; ++i)
    {
        SingleMacroSection& macro = *bench.panel.getMacro (i);
        EXPECT_EQ (macro.getLabelText(), "MACRO " + juce::String (i + 1));
        macro.startRename();
        ASSERT_TRUE (macro.getNameEditor().isVisible());
        macro.getNameEditor().setText ("  bass sweep " + juce::String (i) + " ", false);
        macro.textEditorReturnKeyPressed (macro.getNameEditor());
        EXPECT_FALSE (macro.getNameEditor().isVisible());
        EXPECT_EQ (macro.getLabelText(), "BASS SWEEP " + juce::String (i));
        EXPECT_EQ (synth.getMacroName (i), "BASS SWEEP " + juce::String (i));
    }
    SingleMacroSection& second = *bench.panel.getMacro (1);
    // Escape cancels, and the focus loss that hiding the field brings
    // stores nothing either.
    second.startRename();
    second.getNameEditor().setText ("lead", false);
    second.textEditorEscapeKeyPressed (second.getNameEditor());
    second.textEditorFocusLost (second.getNameEditor());
    EXPECT_EQ (second.getLabelText(), "BASS SWEEP 1");
    EXPECT_EQ (synth.getMacroName (1), "BASS SWEEP 1");
    // An empty name keeps the old one; a second edit commits the open one.
    second.startRename();
    second.getNameEditor().setText ("   ", false);
    second.textEditorReturnKeyPressed (second.getNameEditor());
    EXPECT_EQ (synth.getMacroName (1), "BASS SWEEP 1");
    second.startRename();
    second.getNameEditor().setText ("pad", false);
    second.startRename();
    EXPECT_EQ (synth.getMacroName (1), "PAD");
    // A blank stored name shows the default after a reset.
    synth.setMacroName (2, "  ");
    bench.panel.getMacro (2)->reset();
    EXPECT_EQ (bench.panel.getMacro (2)->getLabelText(), "MACRO 3");
}

// The four macros stack from the top, each two knob rows less a margin
// high with a padding between them; the last takes what is left.
TEST (LumaroMacros, TheFourMacrosStackAndTheLastTakesTheRest)
{
    PanelBench<MacroKnobSection> bench (brimvale::test::PanelSize { 110, 700 }, "MACRO");
    MacroKnobSection& panel = bench.panel;
    for (const float padding : { -1.0f, 0.0f })
    {
        if (padding >= 0.0f)
        {
            panel.setSkinValue (Skin::kPadding, padding);
            panel.resized();
        }
        const int P = (int) panel.findValue (Skin::kPadding), K = (int) panel.findValue (Skin::kKnobSectionHeight),
                  M = (int) panel.findValue (Skin::kWidgetMargin);
        SCOPED_TRACE ("padding " + std::to_string (P));
        const int tall = 2 * K - M;
        ASSERT_GT (tall, 0);
        ASSERT_LT (4 * (tall + P), 700);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (panel.getMacro (i)->getName(), "MACRO" + juce::String (i));
            EXPECT_EQ (panel.getMacro (i)->getBounds(), juce::Rectangle<int> (0, i * (tall + P), 110, tall)) << i;
        }
        EXPECT_EQ (panel.getMacro (3)->getBounds(), juce::Rectangle<int> (0, 3 * (tall + P), 110, 700 - 3 * (tall + P)));
    }
}

// The pencil opens the name field over the label with the shown name; a
// second press while it is open stores what was typed and opens it again.
TEST (LumaroMacros, ThePencilOpensTheNameFieldOverTheLabel)
{
    PanelBench<MacroKnobSection> bench ("MACRO");
    SingleMacroSection& macro = *bench.panel.getMacro (1);
    OpenGlShapeButton& pencil = macro.getEditButton();
    EXPECT_EQ (pencil.getName(), "Edit 2");
    auto press = [&pencil] {
        pencil.triggerClick();
        drainMessages();
    };
    ASSERT_FALSE (macro.getNameEditor().isVisible());
    press();
    ASSERT_TRUE (macro.getNameEditor().isVisible());
    EXPECT_EQ (macro.getNameEditor().getText(), "MACRO 2");
    EXPECT_EQ (macro.getNameEditor().getBounds(), macro.getLabel().getBounds().translated (0, -1));
    macro.getNameEditor().setText (" lead ", false);
    press();
    EXPECT_EQ (bench.plugin.getMacroName (1), "LEAD");
    EXPECT_EQ (macro.getLabelText(), "LEAD");
    ASSERT_TRUE (macro.getNameEditor().isVisible());
    EXPECT_EQ (macro.getNameEditor().getText(), "LEAD");
    macro.getNameEditor().setText ("bass", false);
    macro.textEditorReturnKeyPressed (macro.getNameEditor());
    EXPECT_FALSE (macro.getNameEditor().isVisible());
    EXPECT_EQ (bench.plugin.getMacroName (1), "BASS");
}

TEST (LumaroMacros, TheNameIsDrawnInBodyText)
{
    PanelBench<MacroKnobSection> bench ("MACRO");
    const juce::Colour ink (0xff20a0e0);
    SingleMacroSection& macro = *bench.panel.getMacro (2);
    macro.setColour (Skin::kBodyText, ink);
    {
        juce::Image background (juce::Image::ARGB, macro.getWidth(), macro.getHeight(), true);
        juce::Graphics g (background);
        macro.paintBackground (g);
    }
    PlainTextComponent& label = macro.getLabel();
    EXPECT_EQ (label.getColor(), ink);
    label.redrawImage (true);
    // Drawn where the label sits in the host, as the frame draws it.
    const juce::Image image = brimvale::test::renderWidget (label, bench.getWidth(), bench.getHeight());
    int inked = 0, white = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const juce::Colour c = image.getPixelAt (x, y);
            if (c.getAlpha() < 200)
                continue;
            inked += std::abs (c.getRed() - ink.getRed()) < 12 && std::abs (c.getGreen() - ink.getGreen()) < 12
                             && std::abs (c.getBlue() - ink.getBlue()) < 12
                         ? 1
                         : 0;
            white += c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240 ? 1 : 0;
        }
    EXPECT_GT (inked, 10) << "the name \"MACRO 3\" in the skin's text colour";
    EXPECT_EQ (white, 0);
}

// A name is drawn at its own width, centred in the label: a long one is cut
// after its last letter that fits, neither squashed nor ended with "...".
TEST (LumaroMacros, TheNameIsDrawnCentredAtItsOwnWidth)
{
    PanelBench<MacroKnobSection> bench (brimvale::test::PanelSize { 110, 400 }, "MACRO");
    MacroLabel& label = bench.panel.getMacro (0)->getLabel();
    const juce::Rectangle<int> area = bench.getLocalArea (&label, label.getLocalBounds());
    ASSERT_GT (area.getWidth(), 40);
    ASSERT_GT (label.getTextSize(), 5.0f);
    const auto render = [&] (const juce::String& name) {
        label.setText (name);
        return brimvale::test::renderWidget (label, bench.getWidth(), bench.getHeight()).getClippedImage (area);
    };
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b) {
        for (int x = 0; x < a.getWidth(); ++x)
            for (int y = 0; y < a.getHeight(); ++y)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // A short name: as much room on the left as on the right, above as below.
    const juce::Image shortName = render ("PAD");
    int left = area.getWidth(), right = -1, top = area.getHeight(), bottom = -1;
    for (int x = 0; x < shortName.getWidth(); ++x)
        for (int y = 0; y < shortName.getHeight(); ++y)
            if (shortName.getPixelAt (x, y).getAlpha() > 96)
            {
                left = std::min (left, x), right = std::max (right, x);
                top = std::min (top, y), bottom = std::max (bottom, y);
            }
    ASSERT_GE (right, left);
    EXPECT_NEAR (left, area.getWidth() - 1 - right, 2);
    EXPECT_NEAR (top, area.getHeight() - 1 - bottom, 2);

    // A long one reads as the letters of it that fit, drawn on their own.
    const juce::String name = "FILTER CUTOFF SWEEP AND DRIVE";
    const juce::Font font = Fonts::instance()->regular().withHeight (label.getTextSize());
    ASSERT_GT (font.getStringWidthFloat (name), 1.5f * (float) area.getWidth()) << "wider than squashing could fit";
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (name, glyphs, offsets);
    int fitting = 0;
    while (fitting < glyphs.size() && offsets[fitting + 1] <= (float) area.getWidth() + 1.0f)
        ++fitting;
    ASSERT_GT (fitting, 3);
    ASSERT_LT (fitting, name.length());
    const juce::Image cut = render (name);
    EXPECT_TRUE (samePixels (cut, render (name.substring (0, fitting)))) << "the long name drawn as \""
                                                                         << name.substring (0, fitting) << "\"";
}

// The name label lies over the top of the source tile, where the tile
// writes its source's name when it has no text of its own: the tile writes
// nothing there, so the name is not drawn over another text.
TEST (LumaroMacros, TheSourceTileWritesNothingUnderTheName)
{
    // As narrow as the macro column: the tile's text area is 0.3 of its width high.
    PanelBench<MacroKnobSection> bench (brimvale::test::PanelSize { 110, 400 }, "MACRO");
    SingleMacroSection& macro = *bench.panel.getMacro (1);
    ModulationButton& tile = macro.getSource();
    const juce::Rectangle<int> label = macro.getLabel().getBounds() - tile.getPosition();
    const juce::Rectangle<int> textArea (0, 0, tile.getWidth(), (int) ((float) tile.getWidth() * 0.3f));
    ASSERT_TRUE (label.intersects (textArea)) << "the label sits where the tile's text goes";
    const juce::Colour ink (0xff20e0a0);
    brimvale::test::setColours (tile, { { Skin::kBodyText, ink }, { Skin::kModulationButtonUnselected, juce::Colours::black },
                                        { Skin::kWidgetBackground, juce::Colours::black }, { Skin::kBorder, juce::Colours::black },
                                        { Skin::kShadow, juce::Colours::black } });
    juce::Image image (juce::Image::ARGB, tile.getWidth(), tile.getHeight(), true);
    {
        juce::Graphics g (image);
        tile.paintBackground (g);
    }
    int inked = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const juce::Colour c = image.getPixelAt (x, y);
            inked += c.getGreen() > 60 && c.getRed() < c.getGreen() / 2 ? 1 : 0;
        }
    EXPECT_EQ (inked, 0) << "no \"" << tile.getDisplayText() << "\" under \"" << macro.getLabelText() << "\"";
}

TEST (LumaroKeyboard, AKeyHeldWithTheMouseIsReleasedWhenTheEditorCloses)
{
    SynthPlugin plugin;
    plugin.prepareToPlay (48000.0, 32);
    std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->setSize (1400, 820);
    MidiKeyboard* keyboard = editor->getFullInterface()->getKeyboardInterface()->getKeyboard();
    ASSERT_NE (keyboard, nullptr);
    const juce::Point<float> key (keyboard->getWidth() * 0.5f, keyboard->getHeight() * 0.9f);
    const int note = keyboard->getNoteAtPosition (key);
    ASSERT_GE (note, 0);
    keyboard->mouseDown (at (*keyboard, key));
    EXPECT_TRUE (plugin.getKeyboardState().isNoteOnForChannels (0xffff, note));
    editor.reset();
    EXPECT_FALSE (plugin.getKeyboardState().isNoteOnForChannels (0xffff, note));
}

TEST (LumaroEnvelopeEditor, TheMagnifyingGlassZoomsAndFits)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    DragMagnifyingGlass& glass = bench.panel.getMagnifyingGlass();
    ASSERT_TRUE (glass.isVisible());
    EXPECT_TRUE (editor.getBounds().contains (glass.getBounds()));
    // Dragging down zooms out by 2^(0.02 per pixel).
    glass.mouseDown (at (glass, { 5, 5 }));
    glass.mouseDrag (at (glass, { 5, 55 }));
    glass.mouseUp (at (glass, { 5, 55 }));
    EXPECT_NEAR (editor.getWindowTime(), 8.0f, 1e-4);
    // A double click fits the whole envelope into 80 % of the width.
    const float expected = juce::jlimit (EnvelopeEditor::kMinWindow, EnvelopeEditor::kMaxWindow,
                                         8.0f * editor.getSliderReleaseX() * 1.25f / (float) editor.getWidth());
    glass.mouseDoubleClick (at (glass, { 5, 5 }));
    EXPECT_NEAR (editor.getWindowTime(), expected, 1e-3);
}

TEST (LumaroEnvelopeSection, TheEditorFillsThePanelOverTheKnobsWithTheGlassInItsCorner)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeSection& section = bench.panel;
    EnvelopeEditor& editor = section.getEditor();
    const int m = (int) section.findValue (Skin::kWidgetMargin);
    const int k = (int) section.findValue (Skin::kKnobSectionHeight);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (m, m, 600 - 2 * m, 400 - k - m));
    // The six knobs share the whole width under it, in stage order.
    const char* const stages[] = { "_delay", "_attack", "_hold", "_decay", "_sustain", "_release" };
    for (int i = 0; i < 6; ++i)
    {
        SynthSlider* knob = section.getSlider (stages[i]);
        ASSERT_NE (knob, nullptr);
        EXPECT_TRUE (knob->isVisible()) << stages[i];
        EXPECT_EQ (knob->getY(), 400 - k) << stages[i];
        if (i > 0)
            EXPECT_GT (knob->getX(), section.getSlider (stages[i - 1])->getRight() - 1) << stages[i];
    }
    EXPECT_EQ (section.getSlider ("_delay")->getX(), m);
    EXPECT_GE (section.getSlider ("_release")->getRight(), 600 - 2 * m);
    // The bends are controls without a knob of their own.
    for (const char* bend : { "_attack_power", "_decay_power", "_release_power" })
    {
        ASSERT_NE (section.getSlider (bend), nullptr) << bend;
        EXPECT_FALSE (section.getSlider (bend)->isVisible()) << bend;
        EXPECT_EQ (section.getAllSliders().count ("env_1" + std::string (bend)), 1u) << bend;
    }
    // The glass is a square of a fifth of the editor's height in its top
    // right corner, and no synth control.
    const int g = (int) (0.2f * (float) editor.getHeight());
    EXPECT_EQ (section.getMagnifyingGlass().getBounds(), juce::Rectangle<int> (editor.getRight() - g, m, g, g));
    EXPECT_EQ (section.getAllButtons().count ("Magnifying Glass"), 0u);

    // No body and no heading of its own: the envelope's tab names it and
    // the page's body lies behind it. The knobs' labels are there.
    juce::Image image (juce::Image::ARGB, 600, 400, true);
    {
        juce::Graphics gr (image);
        section.paintBackground (gr);
    }
    for (const juce::Point<int> p : { juce::Point<int> (2, 200), juce::Point<int> (300, 2), juce::Point<int> (598, 200) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
    SynthSlider* attack = section.getSlider ("_attack");
    const auto label = section.getLabelBackgroundBounds (attack->getBounds());
    EXPECT_GT (image.getPixelAt (label.getX() + 2, label.getCentreY()).getAlpha(), 0);

    // Too small for its knobs: the editor and the glass shrink to nothing.
    section.setBounds (0, 0, 600, k + m - 4);
    EXPECT_EQ (editor.getHeight(), 0);
    EXPECT_EQ (section.getMagnifyingGlass().getWidth(), 0);
}

TEST (LumaroEnvelopeSection, AResetRebuildsTheEditorsGeometryAndKeepsItsWindow)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    auto render = [&] {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        editor.render (wrapper, false);
        wrapper.restoreViewPort();
    };
    editor.zoom (2.0f);
    render();
    EXPECT_FALSE (editor.isResetPending());
    bench.panel.reset();
    EXPECT_TRUE (editor.isResetPending());
    EXPECT_FLOAT_EQ (editor.getWindowTime(), 8.0f);
    render();
    EXPECT_FALSE (editor.isResetPending());
}

TEST (LumaroEnvelopeSection, TheMagnifyingGlassPutsThePointerBackWhereTheDragStarted)
{
    BRIMVALE_NEEDS_DISPLAY ("the glass is placed on the screen");
    // The pointer's returns are watched, not made: other tests share the
    // display's one pointer.
    std::vector<juce::Point<int>> returned;
    setPointerReturnWatcher ([&] (juce::Point<int> p) { returned.push_back (p); });
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    bench.setTopLeftPosition (120, 80);
    bench.addToDesktop (0);
    bench.setVisible (true);
    EnvelopeEditor& editor = bench.panel.getEditor();
    DragMagnifyingGlass& glass = bench.panel.getMagnifyingGlass();
    const juce::Point<float> down (4.0f, 6.0f);
    glass.mouseDown (at (glass, down));
    const juce::Point<int> pressed = glass.localPointToGlobal (down.toInt());
    EXPECT_EQ (glass.getMouseDownScreenPosition(), pressed);
    // The drag goes on far past the glass and the editor; the zoom follows
    // the whole movement, within the window's limits.
    glass.mouseDrag (at (glass, down.translated (0.0f, 100.0f)));
    EXPECT_NEAR (editor.getWindowTime(), 16.0f, 1e-3);
    glass.mouseDrag (at (glass, down.translated (0.0f, 600.0f)));
    EXPECT_FLOAT_EQ (editor.getWindowTime(), EnvelopeEditor::kMaxWindow);
    glass.mouseUp (at (glass, down.translated (0.0f, 600.0f)));
    ASSERT_EQ (returned.size(), 1u);
    EXPECT_EQ (returned.front(), pressed) << "released where it was pressed";
    bench.removeFromDesktop();
    setPointerReturnWatcher ([] (juce::Point<int>) {});
}

// The sync type knob is narrow: it shows "Sustain Env" where its list
// offers "Sustain Envelope"; the other names fit as they are.
TEST (LumaroLfoPanel, TheSyncTypeShowsShortNamesAndListsTheFullOnes)
{
    LfoBench bench;
    auto* syncType = dynamic_cast<TextSelector*> (bench.panel.getControl ("_sync_type"));
    ASSERT_NE (syncType, nullptr);
    brimvale::test::expectShownAndListedNames (*syncType, { "Trigger", "Sync", "Envelope", "Sustain Env", "Loop Point", "Loop Hold" },
                                               { "Trigger", "Sync", "Envelope", "Sustain Envelope", "Loop Point", "Loop Hold" });
}

TEST (LumaroLfoPanel, TheSyncModeShowsItsRateSliders)
{
    LfoBench bench;
    auto& panel = bench.panel;
    SynthSlider* frequency = panel.getControl ("_frequency");
    SynthSlider* tempo = panel.getControl ("_tempo");
    SynthSlider* transpose = panel.getControl ("_keytrack_transpose");
    SynthSlider* tune = panel.getControl ("_keytrack_tune");
    ASSERT_TRUE (frequency && tempo && transpose && tune);

    struct Case
    {
        int mode;
        bool frequency, tempo, keytrack;
    };
    for (const Case c : { Case { 0, true, false, false }, Case { 1, false, true, false },
                          Case { 3, false, true, false }, Case { 4, false, false, true } })
    {
        panel.getSync().setValue (c.mode, juce::sendNotificationSync);
        EXPECT_EQ (frequency->isVisible(), c.frequency) << c.mode;
        EXPECT_EQ (tempo->isVisible(), c.tempo) << c.mode;
        EXPECT_EQ (transpose->isVisible(), c.keytrack) << c.mode;
        EXPECT_EQ (tune->isVisible(), c.keytrack) << c.mode;
        EXPECT_EQ (panel.getKeytrackDivider().isVisible(), c.keytrack) << c.mode;
        EXPECT_FLOAT_EQ (bench.plugin.getControls().at ("lfo_1_sync")->getValue()[0], (float) c.mode);
    }
    // A host's change arrives without a notification and shows the same.
    for (const Case c : { Case { 1, false, true, false }, Case { 4, false, false, true } })
    {
        panel.setValue ("lfo_1_sync", (float) c.mode, juce::dontSendNotification);
        EXPECT_EQ (tempo->isVisible(), c.tempo) << c.mode;
        EXPECT_EQ (transpose->isVisible(), c.keytrack) << c.mode;
        EXPECT_EQ (panel.getKeytrackDivider().isVisible(), c.keytrack) << c.mode;
    }
    // The keytrack pair shares the rate's place half and half, the divider
    // between them; the tempo slider takes the rate's place.
    EXPECT_GT (frequency->getWidth(), 0);
    EXPECT_EQ (tempo->getBounds(), frequency->getBounds());
    EXPECT_EQ (transpose->getWidth(), frequency->getWidth() / 2);
    EXPECT_EQ (tune->getRight(), frequency->getRight());
    EXPECT_EQ (transpose->getRight(), tune->getX());
    const auto divider = panel.getKeytrackDivider().getBounds();
    EXPECT_EQ (divider.getWidth(), 1);
    EXPECT_GT (divider.getX(), frequency->getX());
    EXPECT_LT (divider.getX(), frequency->getRight());

    // Everything sits inside the panel, the editor above the controls.
    for (auto* c : { (juce::Component*) frequency, (juce::Component*) &panel.getSync(),
                     (juce::Component*) panel.getControl ("_sync_type"), (juce::Component*) panel.getControl ("_stereo"),
                     (juce::Component*) &panel.getGridX(), (juce::Component*) &panel.getPaintPatternSelector() })
    {
        EXPECT_FALSE (c->getBounds().isEmpty()) << c->getName();
        EXPECT_TRUE (panel.getLocalBounds().contains (c->getBounds())) << c->getName();
    }
    EXPECT_LE (panel.getEditor().getBottom(), panel.getControl ("_phase")->getBottom());
    EXPECT_LE (panel.getEditor().getBottom(), frequency->getY());
}

// A shape the editor puts in place itself ("Paste", "Initialize") is named
// in the selector by the name it now has, and its smooth flag is on the
// button: the selector never goes on naming a shape that is gone, which
// the library's arrows and "Add to Library" would then go by.
TEST (LumaroLfoPanel, AShapeTheEditorLoadsIsNamedInTheSelector)
{
    LfoBench bench;
    LineGenerator& shape = *bench.plugin.getLfoSource (0);
    LfoEditor& editor = bench.panel.getEditor();
    shape.setName ("Wobble");
    bench.panel.reset();
    ASSERT_EQ (bench.panel.getShapeSelector().getText(), "Wobble");

    struct Case
    {
        const char* what;
        int menu;
        const char* shown;
        bool smooth;
    };
    const nlohmann::json bend = { { "name", "Bend" }, { "num_points", 2 }, { "points", { 0.0, 1.0, 1.0, 0.5 } },
                                  { "powers", { 2.0, 0.0 } }, { "smooth", true } };
    for (const Case& c : { Case { "pasted", LineEditor::kPaste, "Bend", true },
                           Case { "initialised", LineEditor::kInit, "Linear", false } })
    {
        SCOPED_TRACE (c.what);
        juce::SystemClipboard::copyTextToClipboard (bend.dump());
        editor.respondToMenuCallback (-1, -1, c.menu);
        EXPECT_EQ (shape.getName(), c.shown);
        EXPECT_EQ (bench.panel.getShapeSelector().getText(), juce::String (c.shown));
        EXPECT_EQ (bench.panel.getSmoothButton().getToggleState(), c.smooth);
    }
}

TEST (LumaroLfoPanel, SmoothModeChoosesFadeOrSmoothingAndPresetsRestoreIt)
{
    LfoBench bench;
    auto& panel = bench.panel;
    SynthSlider* fade = panel.getControl ("_fade_time");
    SynthSlider* smoothing = panel.getControl ("_smooth_time");
    ASSERT_TRUE (fade && smoothing);

    panel.chooseSmoothMode (1);
    EXPECT_FALSE (fade->isVisible());
    EXPECT_TRUE (smoothing->isVisible());
    EXPECT_EQ (smoothing->getBounds(), fade->getBounds());
    EXPECT_EQ (panel.getSmoothModeText().getText(), "SMOOTH");
    EXPECT_FLOAT_EQ (bench.plugin.getControls().at ("lfo_1_smooth_mode")->getValue()[0], 1.0f);

    bench.plugin.getControls().at ("lfo_1_smooth_mode")->set (0.0f);
    panel.setAllValues (bench.plugin.getControls());
    EXPECT_TRUE (fade->isVisible());
    EXPECT_FALSE (smoothing->isVisible());
    EXPECT_EQ (panel.getSmoothModeText().getText(), "FADE IN");

    // An engine map without the mode (or with a broken value) shows fade-in.
    for (const float broken : { 1.0f, std::nanf ("") })
    {
        auto controls = bench.plugin.getControls();
        controls.at ("lfo_1_smooth_mode")->set (broken);
        if (broken == 1.0f)
            controls.erase ("lfo_1_smooth_mode");
        panel.setAllValues (controls);
        EXPECT_EQ (panel.getSmoothModeText().getText(), "FADE IN");
        EXPECT_TRUE (fade->isVisible());
    }
    bench.plugin.getControls().at ("lfo_1_smooth_mode")->set (0.0f);
    // Ids outside the list change nothing.
    panel.chooseSmoothMode (7);
    EXPECT_TRUE (fade->isVisible());
}

TEST (LumaroLfoPanel, DrawingToolsSetOnlyTheEditor)
{
    LfoBench bench;
    auto& panel = bench.panel;
    drainMessages();
    auto& editor = panel.getEditor();
    EXPECT_EQ (editor.getGridSizeX(), 8);
    EXPECT_EQ (editor.getGridSizeY(), 1);
    EXPECT_EQ (panel.getPaintPatternSelector().getValue(), 2.0);
    EXPECT_EQ (editor.getPaintPattern(), getPaintPattern (2));

    const auto wheelOver = [&] {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 1.0f;
        const auto centre = editor.getLocalBounds().getCentre().toFloat();
        panel.lineEditorScrolled (at (editor, centre), wheel);
        drainMessages();
    };
    // Paint off: the wheel steps the column grid; the synth never sees it.
    wheelOver();
    EXPECT_NE (editor.getGridSizeX(), 8);
    EXPECT_EQ (editor.getGridSizeX(), (int) panel.getGridX().getValue());
    EXPECT_EQ (panel.getPaintPatternSelector().getValue(), 2.0);
    panel.getGridY().setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getGridSizeY(), 4);
    for (const char* name : { "grid_size_x", "grid_size_y", "paint_pattern", "paint" })
        EXPECT_EQ (bench.plugin.getControls().count (name), 0u) << name;

    // Paint on: the wheel steps the pattern, which becomes the editor's.
    const int grid = editor.getGridSizeX();
    panel.getPaintButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (editor.isPainting());
    EXPECT_TRUE (panel.getPaintPatternSelector().isActive());
    wheelOver();
    EXPECT_EQ (editor.getGridSizeX(), grid);
    const int pattern = (int) panel.getPaintPatternSelector().getValue();
    EXPECT_NE (pattern, 2);
    EXPECT_EQ (editor.getPaintPattern(), getPaintPattern (pattern));

    // A temporary toggle from the editor while painting shows the tool off.
    panel.togglePaintMode (true, true);
    EXPECT_FALSE (panel.getPaintButton().getToggleState());
    EXPECT_FALSE (panel.getPaintPatternSelector().isActive());
    panel.togglePaintMode (true, false);
    EXPECT_TRUE (panel.getPaintButton().getToggleState());

    // The smooth tool sets the shape's flag.
    auto* shape = bench.plugin.getLfoSource (0);
    const bool smooth = shape->isSmooth();
    panel.getSmoothButton().setToggleState (! smooth, juce::sendNotificationSync);
    EXPECT_EQ (shape->isSmooth(), ! smooth);
}

TEST (LumaroVoicePanels, TheGlideSlopeIsInactiveWithoutAGlide)
{
    PanelBench<PortamentoSection> bench ("PORTAMENTO");
    auto& panel = bench.panel;
    auto* time = panel.getTime();
    time->setValue (time->getMinimum(), juce::sendNotificationSync);
    EXPECT_FALSE (panel.getSlope()->isActive());
    time->setValue (time->getMinimum() + 0.25 * (time->getMaximum() - time->getMinimum()), juce::sendNotificationSync);
    EXPECT_TRUE (panel.getSlope()->isActive());
    EXPECT_GT (bench.plugin.getControls().at ("portamento_time")->getValue()[0], time->getMinimum());

    // A preset at zero glide shows it inactive at once.
    bench.plugin.getControls().at ("portamento_time")->set ((float) time->getMinimum());
    panel.setAllValues (bench.plugin.getControls());
    EXPECT_FALSE (panel.getSlope()->isActive());

    // The switches stack in the right three eighths, top to bottom.
    const char* const order[] = { "ALWAYS GLIDE", "OCTAVE SCALE", "LEGATO" };
    for (int i = 0; i < 3; ++i)
    {
        auto* button = panel.getButton (i);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getButtonText(), order[i]);
        EXPECT_EQ (button->getX(), panel.getWidth() - panel.getWidth() * 3 / 8);
        if (i > 0)
            EXPECT_GE (button->getY(), panel.getButton (i - 1)->getBottom());
    }
    EXPECT_LE (panel.getSlope()->getRight(), panel.getButton (0)->getX());
}

TEST (LumaroVoicePanels, TheStereoModeIsDrawnAtTheLabelsSize)
{
    // The knob's label box shows its mode ("SPREAD") in the labels' own size,
    // not the one-pixel line its text had before the layout set its size.
    PanelBench<VoiceSection> bench ("VOICE");
    auto& text = bench.panel.getStereoModeText();
    ASSERT_EQ (text.getText(), "SPREAD");
    const float labelHeight = bench.panel.findValue (Skin::kLabelHeight);
    ASSERT_FLOAT_EQ (text.getTextSize(), labelHeight);
    juce::Image picture (juce::Image::ARGB, text.getWidth(), text.getHeight(), true);
    {
        juce::Graphics g (picture);
        text.getImage().draw (g, picture.getBounds().toFloat());
    }
    juce::Rectangle<int> ink;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y).getAlpha() > 96)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    EXPECT_GE ((float) ink.getHeight(), 0.5f * labelHeight) << ink.toString();
    EXPECT_GE ((float) ink.getWidth(), 2.0f * labelHeight) << ink.toString() << ": six letters";
}

TEST (LumaroVoicePanels, TheStereoModePopupSetsTheModeAndPresetsShowIt)
{
    PanelBench<VoiceSection> bench ("VOICE");
    auto& panel = bench.panel;
    EXPECT_EQ (panel.getStereoModeText().getText(), "SPREAD");
    EXPECT_EQ (panel.getStereoModeText().getBounds(), panel.getStereoModeButton().getBounds());
    ASSERT_NE (panel.getControl ("stereo_routing"), nullptr);
    EXPECT_TRUE (panel.getControl ("stereo_routing")->getBounds().intersects (panel.getStereoModeButton().getBounds()));

    panel.chooseStereoMode (1);
    EXPECT_EQ (panel.getStereoModeText().getText(), "ROTATE");
    EXPECT_FLOAT_EQ (bench.plugin.getControls().at ("stereo_mode")->getValue()[0], 1.0f);
    panel.chooseStereoMode (5);
    EXPECT_EQ (panel.getStereoModeText().getText(), "ROTATE");

    struct Case
    {
        float stored;
        const char* shown;
    };
    for (const Case c : { Case { 0.0f, "SPREAD" }, Case { 1.0f, "ROTATE" }, Case { std::nanf (""), "SPREAD" },
                          Case { 9.0f, "ROTATE" } })
    {
        bench.plugin.getControls().at ("stereo_mode")->set (c.stored);
        panel.setAllValues (bench.plugin.getControls());
        EXPECT_EQ (panel.getStereoModeText().getText(), c.shown) << c.stored;
    }
    bench.plugin.getControls().at ("stereo_mode")->set (0.0f);

    // Voice count and bend range are text knobs side by side at the left.
    auto* voices = panel.getControl ("polyphony");
    auto* bend = panel.getControl ("pitch_bend_range");
    ASSERT_TRUE (voices && bend);
    EXPECT_LT (voices->getRight(), bend->getX());
    EXPECT_LE (bend->getRight(), panel.getControl ("velocity_track")->getX());
}

TEST (LumaroLfoEditor, PaintingWritesThePatternIntoOneGridColumn)
{
    struct Case
    {
        int pattern, gridY;
        float mouseX, mouseY; // fractions of the editor's size
        bool alt;
        float probe, expected;
    };
    // Down ramps from the mouse's height to the bottom; a grid of 4 rows
    // snaps a height within 0.04 of a row unless alt is held.
    for (const Case c : { Case { 2, 1, 0.375f, 0.25f, false, 0.375f, 0.625f },
                          Case { 0, 4, 0.05f, 0.26f, false, 0.1f, 0.25f },
                          Case { 0, 4, 0.05f, 0.26f, true, 0.1f, 0.26f },
                          Case { 3, 1, 0.875f, 0.5f, false, 0.875f, 0.75f },
                          Case { 4, 1, 0.6f, 0.0f, false, 0.625f, 0.0f } })
    {
        LineGenerator shape;
        shape.initTriangle();
        shape.render();
        LfoEditor editor ("lfo_1", &shape);
        editor.setSize (400, 200);
        editor.setGridSizeX (4);
        editor.setGridSizeY (c.gridY);
        editor.setPaintPattern (getPaintPattern (c.pattern));
        LineGenerator before;
        before.jsonToState (shape.stateToJson());

        ASSERT_TRUE (editor.paintLine ({ c.mouseX * 400.0f, c.mouseY * 200.0f }, c.alt)) << c.pattern;
        EXPECT_NEAR (shape.getValueAtX (c.probe), c.expected, 1.0e-5f) << c.pattern << " " << c.probe;
        const int column = (int) (c.mouseX * 4.0f);
        EXPECT_EQ (editor.getActiveGridSection(), column);
        // Only the painted column changes.
        for (const float x : { 0.1f, 0.375f, 0.625f, 0.875f })
            if ((int) (x * 4.0f) != column)
                EXPECT_NEAR (shape.getValueAtX (x), before.getValueAtX (x), 1.0e-6f) << c.pattern << " " << x;
        for (int i = 1; i < shape.getNumPoints(); ++i)
            EXPECT_LE (shape.getPoint (i - 1).x, shape.getPoint (i).x) << c.pattern << " " << i;
    }

    // A stroke that would pass the point limit leaves the curve alone, and
    // in paint mode the mouse paints instead of adding points.
    LineGenerator shape;
    shape.initTriangle();
    LfoEditor editor ("lfo_1", &shape);
    editor.setSize (400, 200);
    editor.setGridSizeX (32);
    editor.setPaintPattern (getPaintPattern (1));
    int strokes = 0;
    while (strokes < 100 && editor.paintLine ({ (float) (strokes % 32) * 12.5f + 1.0f, 50.0f }, false))
        ++strokes;
    EXPECT_GT (strokes, 5);
    EXPECT_LT (strokes, 32);
    EXPECT_LT (shape.getNumPoints(), LineGenerator::kMaxPoints);

    shape.initTriangle();
    editor.setGridSizeX (2);
    editor.setPaint (true);
    editor.mouseDoubleClick (at (editor, { 300.0f, 20.0f }));
    EXPECT_EQ (shape.getNumPoints(), 3);
    editor.mouseDown (at (editor, { 100.0f, 100.0f }));
    EXPECT_GT (shape.getNumPoints(), 3);
    EXPECT_NEAR (shape.getValueAtX (0.01f), 0.5f, 1.0e-3f);
}

TEST (LumaroLineEditor, CtrlPaintsTheStartingRampWithItsEdgePointsThenABendDrags)
{
    struct Calls : LineEditor::Listener
    {
        void pointAdded (int index, juce::Point<float>) override { log.push_back ("add " + std::to_string (index)); }
        void pointsAdded (int index, int count) override
        {
            log.push_back ("added " + std::to_string (index) + " " + std::to_string (count));
        }
        void pointsRemoved (int index, int count) override
        {
            log.push_back ("removed " + std::to_string (index) + " " + std::to_string (count));
        }
        void powersChanged (bool up) override { log.push_back (up ? "powers up" : "powers"); }
        std::vector<std::string> log;
    } calls;
    LineGenerator shape;
    shape.initTriangle();
    LfoEditor editor ("lfo_1", &shape);
    editor.setSize (400, 200);
    editor.addListener (&calls);
    // A new editor paints a ramp from the mouse's value down to 0.
    EXPECT_EQ (editor.getPaintPattern(), (std::vector<std::pair<float, float>> { { 0.0f, 1.0f }, { 1.0f, 0.0f } }));

    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    using P = LineGenerator::Point;
    struct Stroke
    {
        int grid;
        juce::Point<float> mouse;
        std::vector<std::string> calls;
        std::vector<P> points;
    };
    const Stroke strokes[] = {
        // Column 0.25..0.5: an edge point at 0.25, the old point at 0.5 ends the column.
        { 4, { 120.0f, 50.0f }, { "add 1", "added 2 2" },
          { { 0.0f, 1.0f }, { 0.25f, 0.5f }, { 0.25f, 0.25f }, { 0.5f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } } },
        // Column 0..0.5 holds three points between its edges: one goes.
        { 2, { 100.0f, 100.0f }, { "removed 1 1" }, { { 0.0f, 1.0f }, { 0.0f, 0.5f }, { 0.5f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } } },
        // Column 0.625..0.75 has no point at either edge: two edge points.
        { 8, { 280.0f, 150.0f }, { "add 4", "add 5", "added 5 2" },
          { { 0.0f, 1.0f }, { 0.0f, 0.5f }, { 0.5f, 1.0f }, { 0.5f, 0.0f }, { 0.625f, 0.25f }, { 0.625f, 0.75f },
            { 0.75f, 1.0f }, { 0.75f, 0.5f }, { 1.0f, 1.0f } } },
    };
    for (const Stroke& stroke : strokes)
    {
        SCOPED_TRACE (stroke.calls.front());
        calls.log.clear();
        editor.setGridSizeX (stroke.grid);
        editor.mouseMove (at (editor, stroke.mouse, ctrl));
        ASSERT_TRUE (editor.isPaintMode());
        editor.mouseDown (at (editor, stroke.mouse, ctrl));
        editor.mouseUp (at (editor, stroke.mouse, ctrl));
        EXPECT_EQ (calls.log, stroke.calls);
        ASSERT_EQ (shape.getNumPoints(), (int) stroke.points.size());
        for (int i = 0; i < shape.getNumPoints(); ++i)
        {
            EXPECT_FLOAT_EQ (shape.getPoint (i).x, stroke.points[(size_t) i].x) << i;
            EXPECT_FLOAT_EQ (shape.getPoint (i).y, stroke.points[(size_t) i].y) << i;
            EXPECT_EQ (shape.getPower (i), 0.0f) << i;
        }
    }

    // Without ctrl the segment's handle bends it: 20 pixels down on a rising
    // segment of a 200-pixel editor is -9 x 0.1.
    editor.mouseMove (at (editor, { 10.0f, 190.0f }, {}));
    ASSERT_FALSE (editor.isPaintMode());
    calls.log.clear();
    const auto handle = editor.getPowerPosition (3);
    const juce::Point<float> grab (handle.x * 400.0f, handle.y * (200.0f - 2.0f * LineEditor::kMarginY) + LineEditor::kMarginY);
    editor.mouseDown (at (editor, grab));
    ASSERT_EQ (editor.getActivePower(), 3);
    editor.mouseDrag (at (editor, grab + juce::Point<float> (0.0f, 10.0f)));
    editor.mouseDrag (at (editor, grab + juce::Point<float> (0.0f, 20.0f)));
    editor.mouseUp (at (editor, grab + juce::Point<float> (0.0f, 20.0f)));
    EXPECT_NEAR (shape.getPower (3), -0.9f, 1.0e-5f);
    EXPECT_EQ (shape.getPower (2), 0.0f);
    EXPECT_EQ (calls.log, (std::vector<std::string> { "powers", "powers", "powers up" }));
    EXPECT_GT (std::abs (shape.getValueAtX (0.5625f) - 0.125f), 1.0e-3f) << "the bend moves the middle of the segment";
}

TEST (LumaroLfoPanel, ThePanelPaintsNoBodyOrBorderOfItsOwn)
{
    // The page draws the group's border clipped right of the tabs; the
    // panel itself leaves its edges and free areas to it.
    LfoBench bench;
    const juce::Colour border (0xffff0000), body (0xff00ff00);
    brimvale::test::setColours (bench.panel, { { Skin::kBorder, border }, { Skin::kBody, body } });
    juce::Image image (juce::Image::ARGB, bench.panel.getWidth(), bench.panel.getHeight(), true);
    {
        juce::Graphics g (image);
        bench.panel.paintBackground (g);
    }
    int borderPixels = 0, bodyPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour p = image.getPixelAt (x, y);
            borderPixels += p.getRed() > 200 && p.getGreen() < 50 && p.getBlue() < 50 ? 1 : 0;
            bodyPixels += p.getGreen() > 200 && p.getRed() < 50 && p.getBlue() < 50 ? 1 : 0;
        }
    EXPECT_EQ (borderPixels, 0);
    EXPECT_EQ (bodyPixels, 0);
}

TEST (LumaroLfoPanel, CtrlHeldOverTheEditorInvertsPaintMode)
{
    LfoBench bench;
    auto& editor = bench.panel.getEditor();
    const auto centre = editor.getLocalBounds().getCentre().toFloat();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    editor.mouseMove (at (editor, centre, ctrl));
    EXPECT_TRUE (editor.isPaintMode());
    EXPECT_TRUE (bench.panel.getPaintButton().getToggleState());
    editor.mouseMove (at (editor, centre, {}));
    EXPECT_FALSE (editor.isPaintMode());
    EXPECT_FALSE (bench.panel.getPaintButton().getToggleState());
    editor.mouseMove (at (editor, centre, ctrl));
    editor.mouseExit (at (editor, centre, {}));
    EXPECT_FALSE (editor.isPaintMode());
}

namespace
{
// A curve editor inside a section of the skin, drawn into an image. Each
// layer gets a colour of its own so the pixels tell them apart; whatever a
// case does not look at is transparent.
template <class Editor>
struct EditorBench : brimvale::test::LumaroSectionHost
{
    template <typename... Args>
    explicit EditorBench (std::map<int, juce::Colour> colours, Args&&... args)
        : LumaroSectionHost (200, 112), editor (std::forward<Args> (args)...)
    {
        for (const int id : { Skin::kBody, Skin::kLightenScreen, Skin::kWidgetCenterLine, Skin::kWidgetPrimary1,
                              Skin::kWidgetPrimary2, Skin::kWidgetPrimaryDisabled, Skin::kWidgetSecondary1,
                              Skin::kWidgetSecondary2, Skin::kWidgetSecondaryDisabled, Skin::kWidgetAccent1,
                              Skin::kWidgetAccent2, Skin::kWidgetBackground })
            colours.emplace (id, juce::Colours::transparentBlack);
        brimvale::test::setColours (editor, colours);
        place (editor);
    }
    juce::Image draw (bool animate = true) { return brimvale::test::renderWidget (editor, getWidth(), getHeight(), animate); }

    Editor editor;
};

// How strongly a pure colour channel shows at a pixel (0..255).
int redAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getRed(); }
int greenAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getGreen(); }
int blueAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBlue(); }
// How many pixels show a pure colour channel strongly.
int strongPixels (const juce::Image& image, int (*channel) (const juce::Image&, int, int))
{
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            n += channel (image, x, y) > 200 ? 1 : 0;
    return n;
}
int mostInColumn (const juce::Image& image, int x, int (*channel) (const juce::Image&, int, int))
{
    int most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        most = std::max (most, channel (image, x, y));
    return most;
}
struct PhaseRecorder : LineEditor::Listener
{
    void setPhase (float p) override { phases.push_back (p); }
    void pointChanged (int, juce::Point<float>, bool up) override { commits += up ? 1 : 0; }
    std::vector<float> phases;
    int commits = 0;
};

std::vector<std::pair<int, std::string>> menuOf (const LineEditor& editor, int point, int power)
{
    std::vector<std::pair<int, std::string>> items;
    for (const auto& item : editor.createMenu (point, power).items)
        items.push_back ({ item.id, item.name });
    return items;
}
} // namespace

TEST (LumaroLineEditor, GridLinesAndThePaintedColumnInLightenScreen)
{
    // The grid in "Lighten Screen" (red here) on a 200 x 112 editor: at
    // 4 x 4, one-pixel columns at x = 50, 100, 150 and rows at the quarter
    // heights of the area inside the 6-pixel margins (y = 31, 56, 81).
    LineGenerator shape;
    shape.initLinear();
    EditorBench<LineEditor> bench ({ { Skin::kLightenScreen, juce::Colours::red } }, &shape);
    LineEditor& editor = bench.editor;
    {
        const juce::Image plain = bench.draw();
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (mostInColumn (plain, x, redAt), 0) << "1 x 1 draws no line, x = " << x;
    }
    editor.setGridSizeX (4);
    editor.setGridSizeY (4);
    const juce::Image grid = bench.draw();
    auto lineNear = [] (int a, int b) { return std::max (a, b) > 100; };
    for (const int x : { 50, 100, 150 })
        EXPECT_TRUE (lineNear (redAt (grid, x - 1, 10), redAt (grid, x, 10))) << "column " << x;
    for (const int x : { 25, 75, 125, 175 })
        EXPECT_EQ (redAt (grid, x, 10), 0) << "no column at x = " << x;
    for (const int y : { 31, 56, 81 })
        EXPECT_TRUE (lineNear (redAt (grid, 25, y - 1), redAt (grid, 25, y))) << "row " << y;
    for (const int y : { 5, 18, 44, 68, 95, 108 })
        EXPECT_EQ (redAt (grid, 25, y), 0) << "no row at y = " << y;
    EXPECT_EQ (editor.getGrid().getNumQuads(), 3 + 4);

    // Paint mode lights the column under the mouse (the third, pixels 101
    // to 150), and only in paint mode.
    editor.mouseMove (at (editor, { 120.0f, 50.0f }, {}));
    EXPECT_EQ (redAt (bench.draw(), 125, 10), 0);
    editor.setPaint (true);
    editor.mouseMove (at (editor, { 120.0f, 50.0f }, {}));
    EXPECT_EQ (editor.getActiveGridSection(), 2);
    const juce::Image painted = bench.draw();
    for (const int x : { 102, 125, 148 })
        EXPECT_GT (redAt (painted, x, 10), 200) << x;
    for (const int x : { 60, 90, 160, 190 })
        EXPECT_EQ (redAt (painted, x, 10), 0) << x;
    // Leaving the editor puts the column out.
    editor.mouseExit (at (editor, { 250.0f, 50.0f }, {}));
    EXPECT_EQ (redAt (bench.draw(), 125, 10), 0);
}

// The line and fill colours are the owner's: the editor draws them as its
// owner set them, whatever the skin's widget colours are.
TEST (LumaroLineEditor, TheOwnersLineAndFillColoursAreTheOnesDrawn)
{
    LineGenerator shape;
    shape.initLinear();
    EditorBench<LineEditor> bench ({ { Skin::kWidgetPrimary1, juce::Colours::red },
                                     { Skin::kWidgetSecondary1, juce::Colours::red } },
                                   &shape);
    LineEditor& editor = bench.editor;
    editor.setColor (juce::Colours::blue);
    editor.setFillColors (juce::Colour (0xff00ff00), juce::Colour (0xff00ff00));
    for (int frame = 0; frame < 2; ++frame)
    {
        const juce::Image image = bench.draw();
        EXPECT_EQ (strongPixels (image, redAt), 0) << "frame " << frame << ": no skin colour of the editor's own";
        EXPECT_GT (strongPixels (image, blueAt), 100) << "frame " << frame << ": the owner's line";
        EXPECT_GT (strongPixels (image, greenAt), 1000) << "frame " << frame << ": the owner's fill";
    }
}

// The wrap points beyond both ends copy the drawn points they repeat,
// boosts included, so a highlight runs on across the seam.
TEST (LumaroLineEditor, TheWrapPointsCopyTheirPointsBoosts)
{
    LineGenerator shape;
    shape.initLinear();
    EditorBench<LineEditor> bench ({}, &shape);
    LineEditor& editor = bench.editor;
    constexpr int wrap = LineEditor::kWrapPoints, drawn = LineEditor::kResolution;
    for (const bool loop : { true, false })
    {
        editor.setLoop (loop);
        for (int i = wrap; i < wrap + drawn; ++i)
        {
            editor.setBoostLeft (i, 0.001f * (float) i);
            editor.setBoostRight (i, 0.5f - 0.001f * (float) i);
        }
        editor.resetWavePath();
        for (int i = 0; i < wrap; ++i)
        {
            const int before = loop ? drawn + i : wrap, after = loop ? wrap + i : wrap + drawn - 1;
            EXPECT_EQ (editor.getBoostLeft (i), editor.getBoostLeft (before)) << loop << " " << i;
            EXPECT_EQ (editor.getBoostRight (i), editor.getBoostRight (before)) << loop << " " << i;
            EXPECT_EQ (editor.getBoostLeft (wrap + drawn + i), editor.getBoostLeft (after)) << loop << " " << i;
            EXPECT_EQ (editor.getBoostRight (wrap + drawn + i), editor.getBoostRight (after)) << loop << " " << i;
            EXPECT_EQ (editor.getYAt (i), editor.getYAt (before)) << loop << " " << i;
        }
    }
}

// A shape of one point draws its level line across the editor, not the
// curve the editor showed before.
TEST (LumaroLineEditor, AOnePointShapeDrawsItsLevelLine)
{
    LineGenerator shape;
    shape.initTriangle();
    EditorBench<LineEditor> bench ({}, &shape);
    LineEditor& editor = bench.editor;
    editor.resetWavePath();
    ASSERT_TRUE (shape.jsonToState (nlohmann::json::parse (R"({"num_points":1,"points":[0.5,0.25],"powers":[0]})")));
    editor.resetWavePath();
    const float level = editor.getYAt (LineEditor::kWrapPoints);
    for (int i = LineEditor::kWrapPoints; i < LineEditor::kWrapPoints + LineEditor::kResolution; ++i)
        ASSERT_EQ (editor.getYAt (i), level) << i;
    // The height of a two-point line at the same value.
    LineGenerator flat;
    ASSERT_TRUE (flat.jsonToState (nlohmann::json::parse (R"({"num_points":2,"points":[0,0.25,1,0.25],"powers":[0,0]})")));
    EditorBench<LineEditor> reference ({}, &flat);
    reference.editor.resetWavePath();
    EXPECT_FLOAT_EQ (level, reference.editor.getYAt (LineEditor::kWrapPoints + LineEditor::kResolution / 2));
}

TEST (LumaroLineEditor, TheHoverRingGoesWhileCtrlPaints)
{
    // "Widget Accent 1" (blue here) rings the point under the mouse, but not
    // while ctrl turns the drag into painting.
    LineGenerator shape;
    shape.initTriangle();
    EditorBench<LineEditor> bench ({ { Skin::kWidgetAccent1, juce::Colours::blue },
                                     { Skin::kWidgetCenterLine, juce::Colours::lime } },
                                   &shape);
    LineEditor& editor = bench.editor;
    const auto point = editor.pixelOf (shape.getPoint (1).x, shape.getPoint (1).y);
    editor.mouseMove (at (editor, point, {}));
    ASSERT_EQ (editor.getActivePoint(), 1);
    auto blueShows = [&] {
        const juce::Image image = bench.draw();
        int most = 0;
        for (int x = 0; x < 200; ++x)
            most = std::max (most, mostInColumn (image, x, blueAt));
        return most;
    };
    EXPECT_GT (blueShows(), 100);
    // The hover ring is 4 x 12 pixels across, the point's own ring 2 x 9
    // ("Widget Center Line", green here), both centred on the point.
    {
        const juce::Image image = bench.draw();
        auto span = [&] (int (*channel) (const juce::Image&, int, int)) {
            int first = -1, last = -1;
            for (int x = 0; x < image.getWidth(); ++x)
                if (channel (image, x, (int) point.y) > 100)
                {
                    first = first < 0 ? x : first;
                    last = x;
                }
            return std::pair<int, int> (first, last);
        };
        const auto [hoverLeft, hoverRight] = span (blueAt);
        EXPECT_NEAR (hoverRight + 1 - hoverLeft, 48, 1) << hoverLeft << " " << hoverRight;
        EXPECT_NEAR ((hoverLeft + hoverRight + 1) / 2.0f, point.x, 1.0f);
        const auto [ringLeft, ringRight] = span (greenAt);
        EXPECT_NEAR (ringRight + 1 - ringLeft, 18, 1) << ringLeft << " " << ringRight;
    }
    editor.mouseMove (at (editor, point, juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (editor.isPaintMode());
    EXPECT_EQ (blueShows(), 0);
    editor.mouseMove (at (editor, point, {}));
    EXPECT_GT (blueShows(), 100);
}

TEST (LumaroLfoEditor, MenuListsItsItemsWithoutInitializeAndSetsTheStartPoint)
{
    LineGenerator shape;
    shape.initTriangle(); // (0, 1), (0.5, 0), (1, 1)
    shape.render();
    LfoEditor editor ("lfo_1", &shape);
    editor.setSize (200, 112);
    editor.setGridSizeX (4);
    PhaseRecorder recorder;
    editor.addListener (&recorder);
    using Items = std::vector<std::pair<int, std::string>>;
    const Items tail { { 1, "Copy" }, { 3, "Save to LFOs" }, { 9, "Flip Horizontal" }, { 10, "Flip Vertical" },
                       { 14, "Import LFO" }, { 15, "Export LFO" } };
    auto with = [] (Items head, const Items& rest) {
        head.insert (head.end(), rest.begin(), rest.end());
        return head;
    };
    juce::SystemClipboard::copyTextToClipboard ("not a curve");
    struct Case
    {
        const char* what;
        int point, power;
        Items items;
    };
    for (const bool fileLoading : { true, false })
    {
        // The LFO's menu ignores the file-loading switch.
        editor.setAllowFileLoading (fileLoading);
        for (const Case& c : {
                 Case { "middle point", 1, -1,
                        with ({ { 11, "Set Start Point" }, { 7, "Remove Point" }, { 4, "Enter Point Phase" },
                                { 5, "Enter Point Value" }, { -1, "" } },
                              tail) },
                 Case { "first point", 0, -1, with ({ { 11, "Set Start Point" }, { 5, "Enter Point Value" }, { -1, "" } }, tail) },
                 Case { "bend", -1, 0, with ({ { 12, "Set Start Point" }, { 6, "Reset Power" }, { -1, "" } }, tail) },
                 Case { "nothing", -1, -1, tail } })
            EXPECT_EQ (menuOf (editor, c.point, c.power), c.items) << c.what << " " << fileLoading;
    }
    // A curve on the clipboard adds "Paste" after "Copy".
    juce::SystemClipboard::copyTextToClipboard (shape.stateToJson().dump());
    EXPECT_EQ (menuOf (editor, -1, -1), with ({ { 1, "Copy" }, { 2, "Paste" } }, Items (tail.begin() + 1, tail.end())));

    // A grid column under the mouse in paint mode offers its own start point.
    juce::SystemClipboard::copyTextToClipboard ("");
    editor.setPaint (true);
    editor.mouseMove (at (editor, { 120.0f, 50.0f }, {}));
    ASSERT_EQ (editor.getActiveGridSection(), 2);
    EXPECT_EQ (menuOf (editor, -1, -1), with ({ { 13, "Set Start Point" } }, tail));

    // Start points: a point's phase, a bend's segment middle, a column's left edge.
    editor.respondToMenuCallback (1, -1, LineEditor::kSetStart);
    editor.respondToMenuCallback (-1, 1, LineEditor::kSetStartAtBend);
    editor.mouseMove (at (editor, { 120.0f, 50.0f }, {}));
    editor.respondToMenuCallback (-1, -1, LineEditor::kSetStartAtColumn);
    EXPECT_EQ (recorder.phases, (std::vector<float> { 0.5f, 0.75f, 0.5f }));
    // Afterwards nothing is active any more.
    EXPECT_EQ (editor.getActiveGridSection(), -1);
    EXPECT_EQ (editor.getActivePoint(), -1);

    // A right click on a point commits nothing when the button comes up.
    editor.setPaint (false);
    const auto pixel = editor.pixelOf (shape.getPoint (1).x, shape.getPoint (1).y);
    editor.mouseMove (at (editor, pixel, {}));
    ASSERT_EQ (editor.getActivePoint(), 1);
    editor.mouseDown (at (editor, pixel, juce::ModifierKeys::rightButtonModifier));
    editor.mouseUp (at (editor, pixel, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (recorder.commits, 0);
    editor.mouseDown (at (editor, pixel));
    editor.mouseUp (at (editor, pixel));
    EXPECT_EQ (recorder.commits, 1);
}

TEST (LumaroLineMapEditor, MenuFollowsTheFileLoadingSwitch)
{
    LineGenerator shape;
    shape.initTriangle();
    shape.render();
    LineMapEditor editor ("modulation_source_1", &shape);
    editor.setSize (200, 112);
    juce::SystemClipboard::copyTextToClipboard ("");
    using Items = std::vector<std::pair<int, std::string>>;
    const Items flips { { 9, "Flip Horizontal" }, { 10, "Flip Vertical" } };
    const Items files { { 1, "Copy" }, { 3, "Save to LFOs" }, { 8, "Initialize" } };
    auto join = [] (std::initializer_list<Items> parts) {
        Items all;
        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    };
    const Items middle { { 7, "Remove Point" }, { 4, "Enter Point Phase" }, { 5, "Enter Point Value" }, { -1, "" } };
    EXPECT_EQ (menuOf (editor, 1, -1), join ({ middle, files, flips }));
    EXPECT_EQ (menuOf (editor, 2, -1), join ({ { { 5, "Enter Point Value" }, { -1, "" } }, files, flips }));
    EXPECT_EQ (menuOf (editor, -1, 0), join ({ { { 6, "Reset Power" } }, files, flips }));
    editor.setAllowFileLoading (false);
    EXPECT_EQ (menuOf (editor, 1, -1), join ({ middle, flips }));
    EXPECT_EQ (menuOf (editor, -1, -1), flips);
}

TEST (LumaroLineMapEditor, BothSidesHighlightWhereTheInputPassedAndInactiveIsDimmed)
{
    LineGenerator shape;
    shape.initLinear();
    shape.render();
    EditorBench<LineMapEditor> bench ({ { Skin::kWidgetPrimary1, juce::Colours::red },
                                        { Skin::kWidgetPrimary2, juce::Colours::lime },
                                        { Skin::kWidgetSecondary1, juce::Colour (0xffff0000) },
                                        { Skin::kWidgetSecondary2, juce::Colour (0xff00ff00) },
                                        { Skin::kWidgetPrimaryDisabled, juce::Colours::blue },
                                        { Skin::kWidgetSecondaryDisabled, juce::Colours::blue } },
                                      "modulation_source_1", &shape);
    LineMapEditor& editor = bench.editor;
    rozoz::StatusProbe* input = bench.plugin.getEngine().getStatusOutput ("modulation_source_1");
    ASSERT_NE (input, nullptr);
    ASSERT_TRUE (editor.hasInput());

    // The left side's input runs ahead of the right's: each side's fill and
    // line is drawn, and each highlights where its own input passed.
    auto boostAt = [&] (bool left, float phase) {
        const int i = LineEditor::kWrapPoints + (int) std::lround (editor.linePositionOf (phase) * (LineEditor::kResolution - 1));
        return left ? editor.getBoostLeft (i) : editor.getBoostRight (i);
    };
    juce::Image image;
    for (const float step : { 0.1f, 0.2f, 0.3f })
    {
        input->store (rozoz::poly_float (2.0f * step, step, 2.0f * step, step));
        image = bench.draw (true);
    }
    EXPECT_GT (boostAt (true, 0.5f), 0.5f);
    EXPECT_GT (boostAt (false, 0.25f), 0.5f);
    EXPECT_EQ (boostAt (false, 0.55f), 0.0f);
    EXPECT_GT (strongPixels (image, redAt), 100);
    EXPECT_GT (strongPixels (image, greenAt), 20); // the right side, mostly under the left
    EXPECT_EQ (strongPixels (image, blueAt), 0);
    // A cleared input starts no highlight; the old ones fade by 0.93 a frame.
    const float before = boostAt (true, 0.5f);
    input->store (rozoz::poly_float (-2147483648.0f));
    bench.draw (true);
    EXPECT_NEAR (boostAt (true, 0.5f), before * 0.93f, 1.0e-5f);

    // Inactive: only the disabled colours.
    editor.setActive (false);
    const juce::Image dim = bench.draw (false);
    EXPECT_GT (strongPixels (dim, blueAt), 100);
    EXPECT_EQ (strongPixels (dim, redAt), 0);
    EXPECT_EQ (strongPixels (dim, greenAt), 0);
    EXPECT_EQ (editor.getBoostLeft (LineEditor::kWrapPoints + 80), 0.0f);
}

// While a map is not active its sides and centre line are drawn in the
// disabled colours, but the markers of its live input keep the sides' own
// colours, "Widget Primary 1" for the left and "Widget Primary 2" for the
// right.
TEST (LumaroLineMapEditor, AnInactiveMapStillMarksItsInputInTheSidesColours)
{
    LineGenerator shape;
    shape.initLinear();
    shape.render();
    EditorBench<LineMapEditor> bench ({ { Skin::kWidgetPrimary1, juce::Colours::red },
                                        { Skin::kWidgetPrimary2, juce::Colours::lime },
                                        { Skin::kWidgetPrimaryDisabled, juce::Colours::blue },
                                        { Skin::kWidgetSecondaryDisabled, juce::Colours::blue } },
                                      "modulation_source_1", &shape);
    LineMapEditor& editor = bench.editor;
    rozoz::StatusProbe* input = bench.plugin.getEngine().getStatusOutput ("modulation_source_1");
    ASSERT_NE (input, nullptr);
    editor.setActive (false);
    input->store (rozoz::poly_float (0.3f, 0.7f, 0.3f, 0.7f));
    const juce::Image marked = bench.draw (true);
    EXPECT_GT (strongPixels (marked, blueAt), 100) << "the curve is dimmed";
    EXPECT_GT (strongPixels (marked, redAt), 10) << "the left marker";
    EXPECT_GT (strongPixels (marked, greenAt), 10) << "the right marker";
    // A cleared input puts no marker up.
    input->store (rozoz::poly_float (-2147483648.0f));
    const juce::Image cleared = bench.draw (true);
    EXPECT_EQ (strongPixels (cleared, redAt), 0);
    EXPECT_EQ (strongPixels (cleared, greenAt), 0);
}

// The highlight ends where the drawn line reaches the input, also when the
// curve's points crowd one end: the line holds 164 - n samples besides its
// n points, so counting 164 samples would leave the highlight far short of
// the marker on such a curve.
TEST (LumaroLineMapEditor, TheHighlightReachesTheInputWhereverTheCurvesPointsCrowd)
{
    LineGenerator shape;
    shape.initLinear();
    for (int j = 0; j < 60; ++j)
        shape.addPoint (j + 1, { 0.001f * (float) (j + 1), 0.5f });
    shape.render();
    ASSERT_EQ (shape.getNumPoints(), 62);
    EditorBench<LineMapEditor> bench ({}, "modulation_source_1", &shape);
    LineMapEditor& editor = bench.editor;
    rozoz::StatusProbe* input = bench.plugin.getEngine().getStatusOutput ("modulation_source_1");
    ASSERT_NE (input, nullptr);
    const float w = (float) editor.getWidth();
    ASSERT_GT (w, 100.0f);

    for (const float phase : { 0.3f, 0.5f, 0.8f })
    {
        // The input moves on by a tenth in one frame: the highlight covers
        // the stretch of line it passed, and only that.
        const float from = phase - 0.1f;
        input->store (rozoz::poly_float (from));
        bench.draw (true);
        for (int i = 0; i < editor.getNumPoints(); ++i)
            editor.setBoostLeft (i, 0.0f);
        input->store (rozoz::poly_float (phase));
        bench.draw (true);
        for (int i = LineEditor::kWrapPoints; i < LineEditor::kWrapPoints + LineEditor::kResolution; ++i)
        {
            const float x = editor.getXAt (i) / w;
            if (x > from + 0.03f && x < phase - 0.03f)
                EXPECT_GT (editor.getBoostLeft (i), 0.5f) << phase << " at " << x;
            if (x > phase + 0.03f || x < from - 0.03f)
                EXPECT_EQ (editor.getBoostLeft (i), 0.0f) << phase << " at " << x;
        }
    }
}

// An LFO editor draws its line as wide as its section's "Widget Line Width",
// whatever the value.
TEST (LumaroLfoEditor, TheLineIsAsWideAsTheSectionsLineWidth)
{
    LineGenerator shape;
    shape.initTriangle();
    shape.render();
    EditorBench<LfoEditor> bench ({}, "lfo_1", &shape);
    for (const float width : { 3.0f, 0.0f, 1.5f })
    {
        bench.section.setSkinValueMap ({ { Skin::kWidgetLineWidth, width } });
        bench.draw (true);
        EXPECT_EQ (bench.editor.getLineWidth(), width);
    }
}

TEST (LumaroEnvelopeEditor, PowerHandlesDragResetAndHideAndEndPointsWidenTheWindow)
{
    PanelBench<EnvelopeSection> bench ("ENVELOPE 1", "env_1");
    EnvelopeEditor& editor = bench.panel.getEditor();
    auto knob = [&] (const char* suffix) { return bench.panel.getSlider (suffix); };
    auto seconds = [&] (const char* suffix, double s) {
        knob (suffix)->setValue (knob (suffix)->getValueFromAdjusted (s), juce::sendNotificationSync);
    };
    seconds ("_delay", 0.0);
    seconds ("_attack", 1.0);
    seconds ("_hold", 0.0);
    seconds ("_decay", 1.0);
    seconds ("_release", 1.0);
    SynthSlider* sustain = knob ("_sustain");
    sustain->setValue (sustain->proportionOfLengthToValue (0.5), juce::sendNotificationSync);
    const float W = (float) editor.getWidth(), H = (float) editor.getHeight();
    auto screen = [&] (float x, float y) { return juce::Point<float> (0.009f * W + 0.982f * x, 0.03f * H + 0.97f * y); };
    const float d = editor.getSliderDelayX(), a = editor.getSliderAttackX(), h = editor.getSliderHoldX(),
                s = editor.getSliderDecayX(), r = editor.getSliderReleaseX();

    // Each bend follows the mouse by 0.06 a pixel (up raises it) and a
    // double click puts it back to 0.
    struct Handle
    {
        EnvelopeEditor::Hover hover;
        const char* knob;
        juce::Point<float> at;
    };
    for (const Handle& c : { Handle { EnvelopeEditor::kAttackPower, "_attack_power", screen ((d + a) / 2.0f, editor.getAttackY (0.5f)) },
                             Handle { EnvelopeEditor::kDecayPower, "_decay_power", screen ((h + s) / 2.0f, editor.getDecayY (0.5f)) },
                             Handle { EnvelopeEditor::kReleasePower, "_release_power", screen ((s + r) / 2.0f, editor.getReleaseY (0.5f)) } })
    {
        SynthSlider* power = knob (c.knob);
        ASSERT_NE (power, nullptr) << c.knob;
        power->setValue (1.0, juce::sendNotificationSync);
        editor.updateHover (c.at);
        ASSERT_TRUE (editor.isHovered (c.hover)) << c.knob;
        editor.mouseDown (at (editor, c.at));
        editor.mouseDrag (at (editor, c.at - juce::Point<float> (0.0f, 10.0f)));
        EXPECT_NEAR (power->getValue(), 1.6, 1.0e-5) << c.knob;
        editor.mouseDrag (at (editor, c.at - juce::Point<float> (0.0f, 5.0f)));
        EXPECT_NEAR (power->getValue(), 1.3, 1.0e-5) << c.knob;
        editor.mouseUp (at (editor, c.at));
        editor.mouseDoubleClick (at (editor, c.at));
        EXPECT_EQ (power->getValue(), 0.0) << c.knob;
        drainMessages();
        EXPECT_EQ (bench.plugin.getControls().at (std::string ("env_1") + c.knob)->getValue()[0], 0.0f) << c.knob;
    }

    // Dragging the release point past the right edge widens the window to
    // keep it under the mouse, up to 64 s; so does the sustain point.
    const float T = editor.getWindowTime();
    const auto releasePoint = screen (r, H);
    editor.updateHover (releasePoint);
    ASSERT_TRUE (editor.isHovered (EnvelopeEditor::kReleasePoint));
    editor.mouseDown (at (editor, releasePoint));
    editor.mouseDrag (at (editor, { W + 100.0f, releasePoint.y }));
    EXPECT_NEAR (editor.getWindowTime(), T * (W + 100.0f) / W, 1.0e-4f);
    editor.mouseDrag (at (editor, { 1000.0f * W, releasePoint.y }));
    EXPECT_EQ (editor.getWindowTime(), EnvelopeEditor::kMaxWindow);
    editor.mouseUp (at (editor, { 1000.0f * W, releasePoint.y }));
    editor.zoom (T / editor.getWindowTime());
    seconds ("_release", 1.0);
    const auto sustainPoint = screen (editor.getSliderDecayX(), editor.getSliderSustainY());
    editor.updateHover (sustainPoint);
    ASSERT_TRUE (editor.isHovered (EnvelopeEditor::kSustainPoint));
    editor.mouseDown (at (editor, sustainPoint));
    editor.mouseDrag (at (editor, { W + 40.0f, sustainPoint.y }));
    EXPECT_NEAR (editor.getWindowTime(), T * (W + 40.0f) / W, 1.0e-4f);
    editor.mouseUp (at (editor, { W + 40.0f, sustainPoint.y }));
    editor.zoom (T / editor.getWindowTime());
    seconds ("_decay", 1.0);

    // A sustain at full level hides the decay bend, at zero the release bend:
    // neither circle is drawn, and neither can be grabbed.
    auto shown = [&] (int circle) {
        brimvale::test::renderWidget (editor, editor.getWidth(), editor.getHeight(), false);
        return editor.getPowerCircles().getQuadX (circle) > -2.0f;
    };
    struct Level
    {
        double proportion;
        bool decayBend, releaseBend;
    };
    for (const Level& l : { Level { 0.5, true, true }, Level { 1.0, false, true }, Level { 0.0, true, false } })
    {
        sustain->setValue (sustain->proportionOfLengthToValue (l.proportion), juce::sendNotificationSync);
        EXPECT_EQ (shown (1), l.decayBend) << l.proportion;
        EXPECT_EQ (shown (2), l.releaseBend) << l.proportion;
        EXPECT_TRUE (shown (0)) << l.proportion;
        const float sy = editor.getSliderSustainY();
        const float hs = editor.getSliderHoldX(), ss = editor.getSliderDecayX(), rs = editor.getSliderReleaseX();
        editor.updateHover (screen ((hs + ss) / 2.0f, editor.getDecayY (0.5f)));
        EXPECT_EQ (editor.isHovered (EnvelopeEditor::kDecayPower), l.decayBend) << l.proportion << " " << sy;
        editor.updateHover (screen ((ss + rs) / 2.0f, editor.getReleaseY (0.5f)));
        EXPECT_EQ (editor.isHovered (EnvelopeEditor::kReleasePower), l.releaseBend) << l.proportion;
    }
}
