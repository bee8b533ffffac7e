// Opaltone's global panel: its knobs, key sync and transpose where the card
// puts them, transpose read and typed as semitones, and the two screens' words
// and curves for the LFO and the pitch envelope, recomputed only while shown;
// the voice knob's set-up, the design surface's rule and the card look; the
// bars' thumb and the voice knobs' arcs clear of their own texts.

#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/opaltone/OpaltoneEditor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/native/NativeFmVoice.h"
#include "modules/envutil/DXEnvelope.h"

#include <algorithm>
#include <cstring>

using namespace brimvale::test;
using brvl_opaltone::OpaltoneEditor;
using brvl_opaltone::OPLTAudioProcessor;
namespace opltui = brvl_opaltone::opltui;

namespace
{
struct OpaltoneVoicePanelsPanelRig
{
    OpaltoneVoicePanelsPanelRig() : created (processor.createEditorIfNeeded()), editor (dynamic_cast<OpaltoneEditor*> (created.get()))
    {
        if (editor != nullptr)
            editor->setSize (1180, 594);
    }
    opltui::GlobalPanel& panel() { return *editor->globalPanel; }
    OPLTAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    OpaltoneEditor* editor;
};

const juce::String plusMinus = juce::String::fromUTF8 ("\xc2\xb1");
} // namespace

TEST (OpaltoneGlobalPanel, TheCardLaysOutItsScopesKnobsAndTranspose)
{
    BRIMVALE_NEEDS_DISPLAY ("the panel is a component on screen");
    OpaltoneVoicePanelsPanelRig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& p = rig.panel();
    ASSERT_EQ (p.getBounds().getWidth(), 826);
    ASSERT_EQ (p.getBounds().getHeight(), 168);
    using R = juce::Rectangle<int>;
    const std::pair<juce::Component*, R> cases[] = {
        { &p.lfoScope, { 4, 28, 167, 104 } },      { &p.syncToggle, { 4, 136, 167, 28 } },
        { p.lfoKnobs[0], { 179, 28, 64, 68 } },    { p.lfoKnobs[5], { 307, 96, 64, 68 } },
        { p.pitchKnobs[0], { 391, 28, 64, 68 } },  { p.pitchKnobs[7], { 583, 96, 64, 68 } },
        { &p.pitchScope, { 655, 28, 167, 100 } },  { p.transposeKnob.get(), { 780, 130, 34, 34 } },
    };
    for (const auto& [c, bounds] : cases)
        EXPECT_EQ (c->getBounds(), bounds) << c->getTitle() << " " << c->getName();
    EXPECT_EQ (p.lfoKnobs[0]->paramIndex, 142);
    EXPECT_EQ (p.pitchKnobs[3]->slider.getTooltip(), "Pitch EG Rate 4 (release)  (0-99)");
    EXPECT_EQ (p.syncToggle.getTitle(), "LFO Key Sync");
    EXPECT_TRUE (p.syncToggle.getTooltip().startsWith ("LFO Key Sync: when on"));
    // Every knob of the card reads its number, the wave too (the LFO screen names it).
    EXPECT_EQ (p.lfoKnobs[0]->slider.getTextFromValue (4.0), "4");
}

TEST (OpaltoneGlobalPanel, TransposeReadsInSemitonesAndTheScreensReadOnlyTheirKnobs)
{
    BRIMVALE_NEEDS_DISPLAY ("the panel is a component on screen");
    OpaltoneVoicePanelsPanelRig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& p = rig.panel();
    auto& t = p.transposeKnob->slider;
    for (const auto& [raw, text] : { std::pair { 0, "-24" }, { 24, "0" }, { 48, "+24" }, { 25, "+1" } })
        EXPECT_EQ (t.getTextFromValue (raw), text);
    EXPECT_EQ (t.getValueFromText ("+7"), 31.0);
    EXPECT_EQ (t.getValueFromText ("-3"), 21.0);
    EXPECT_EQ (t.getDoubleClickReturnValue(), 24.0);

    p.slidersByIndex[137]->slider.setValue (35);
    EXPECT_EQ (p.valueOf (137), 35);
    for (int index : { -1, 155, 134, 144 })
        EXPECT_EQ (p.valueOf (index), 0) << index;
}

TEST (OpaltoneGlobalPanel, TheLfoScreenSaysWhatTheLfoDoes)
{
    struct Case
    {
        int wave, speed, delay, pmd, amd, pms;
        const char *readout, *left, *right;
        bool lit;
    };
    const Case cases[] = {
        { 4, 35, 0, 0, 0, 0, "Sine  5.62 Hz", "Vib off  Amp off", "no delay", false },
        { 0, 99, 99, 99, 99, 7, "Triangle  49.3 Hz", "Vib +7.0 st  Amp 100%", "Delay 6.00 s", true },
        { 5, 0, 0, 99, 50, 3, "S/H  0.06 Hz", "Vib +90 ct  Amp 14%", "no delay", true },
        { 9, -4, 0, 0, 0, 9, "S/H  0.06 Hz", "Vib off  Amp off", "no delay", false },
    };
    for (const auto& c : cases)
    {
        const auto t = opltui::lfoScopeTexts (c.wave, c.speed, c.delay, c.pmd, c.amd, c.pms);
        EXPECT_EQ (t.readout, c.readout);
        EXPECT_EQ (t.footerLeft, juce::String (c.left).replace ("+", plusMinus));
        EXPECT_EQ (t.footerRight, c.right);
        EXPECT_EQ (t.lit, c.lit) << c.readout;
    }
    // The S/H levels wrap in unsigned arithmetic and hold one level per cycle.
    for (const auto& [cycle, level] : { std::pair { 0, 0.18855573357747768 }, { 1, -0.9049057755397879 },
                                        { 2, 0.980651560234989 }, { -1, -1.0 }, { 1000, -0.8431677729457542 } })
        EXPECT_NEAR (opltui::sampleHoldLevel (cycle), level, 1.0e-12) << cycle;
    // Delay 99: six seconds of nothing, then a fade-in of three.
    const auto d = opltui::lfoScopeTexts (4, 35, 99, 0, 0, 0);
    EXPECT_NEAR (d.delaySeconds, 6.0, 1.0e-9);
    EXPECT_NEAR (d.delaySeconds + d.fadeSeconds, 9.02, 1.0e-9);
}

TEST (OpaltoneGlobalPanel, ThePitchScreenHoldsTheNoteUntilItSettlesThenReleasesIt)
{
    const int fast[4] = { 99, 99, 99, 99 };
    const int flatLevels[4] = { 50, 50, 50, 50 };
    const auto flat = opltui::simulatePitchEgPlot (fast, flatLevels);
    EXPECT_TRUE (flat.flat);
    EXPECT_TRUE (flat.samples.empty());
    EXPECT_EQ (opltui::pitchEgRangeText (flat), "flat");

    // Level 4 at the top: the note starts high, falls to no change, and rises back after the key goes up.
    const int high[4] = { 50, 50, 50, 99 };
    const auto p = opltui::simulatePitchEgPlot (fast, high);
    ASSERT_FALSE (p.flat);
    ASSERT_FALSE (p.samples.empty());
    EXPECT_EQ (p.rangeSemitones, 48.0);
    EXPECT_EQ (opltui::pitchEgRangeText (p), plusMinus + "48 st");
    EXPECT_GT (p.samples.front(), 40.0f);
    EXPECT_LE (p.samples.front(), 47.625f);
    const auto keyOff = (size_t) std::ceil (p.keyOffTime * 1500.0);
    ASSERT_LT (keyOff, p.samples.size());
    EXPECT_NEAR (p.samples[keyOff - 1], 0.0f, 1.0e-4f);
    EXPECT_NEAR (p.samples.back(), 47.625f, 1.0e-3f);
    EXPECT_GE (p.keyOffTime, 0.2);
    EXPECT_GE (p.windowSeconds, p.keyOffTime + 0.02);
    for (float v : p.samples)
        ASSERT_TRUE (std::isfinite (v));

    // The slowest rates stop at the step limit and the longest window.
    const int slow[4] = { 0, 0, 0, 0 };
    const int wide[4] = { 0, 99, 0, 99 };
    const auto s = opltui::simulatePitchEgPlot (slow, wide);
    EXPECT_LE (s.keyOffTime, 20.0);
    EXPECT_LE (s.windowSeconds, 60.0);

    for (const auto& [w, text] : { std::pair { 0.25, "250 ms" }, { 1.5, "1.50 s" }, { 2.0, "2 s" }, { 60.0, "60 s" } })
        EXPECT_EQ (opltui::pitchEgWindowText (w), text);
}

TEST (OpaltoneGlobalPanel, TheScreensRecomputeOnlyWhileShown)
{
    BRIMVALE_NEEDS_DISPLAY ("the panel is a component on screen");
    OpaltoneVoicePanelsPanelRig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& p = rig.panel();
    for (int i = 0; i < 4; ++i)
    {
        p.slidersByIndex[(size_t) (126 + i)]->slider.setValue (99);
        p.slidersByIndex[(size_t) (130 + i)]->slider.setValue (i == 3 ? 99 : 50);
    }
    p.pitchScope.timerCallback(); // not on screen: nothing worked out
    EXPECT_TRUE (p.pitchScope.plot().flat);

    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    p.pitchScope.timerCallback();
    EXPECT_FALSE (p.pitchScope.plot().flat);
    EXPECT_EQ (p.pitchScope.plot().rangeSemitones, 48.0);

    p.slidersByIndex[133]->slider.setValue (50);
    rig.editor->setVisible (false);
    p.pitchScope.timerCallback();
    EXPECT_FALSE (p.pitchScope.plot().flat);
    rig.editor->setVisible (true);
    p.pitchScope.timerCallback();
    EXPECT_TRUE (p.pitchScope.plot().flat);
    rig.editor->removeFromDesktop();
}

TEST (OpaltoneOperatorPanel, TheKnobsStandInTheirGroupsOverTheReadouts)
{
    BRIMVALE_NEEDS_DISPLAY ("the panel is a component on screen");
    OpaltoneVoicePanelsPanelRig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& p = *rig.editor->operatorPanels[0];
    ASSERT_EQ (p.getWidth(), 826);
    ASSERT_EQ (p.getHeight(), 236);
    using R = juce::Rectangle<int>;
    const std::pair<int, R> cases[] = {
        { 18, { 4, 28, 81, 68 } },   { 8, { 4, 96, 81, 68 } },    { 17, { 247, 28, 81, 68 } },
        { 13, { 409, 96, 81, 68 } }, { 0, { 490, 28, 81, 68 } },  { 7, { 733, 96, 81, 68 } },
    };
    for (const auto& [offset, bounds] : cases)
        EXPECT_EQ (p.byOffset[(size_t) offset]->getBounds(), bounds) << offset;
    EXPECT_EQ (p.readouts.getBounds(), R (4, 164, 810, 68));
    EXPECT_EQ (p.byOffset[16], nullptr);
    EXPECT_EQ (p.byOffset[18]->paramIndex, 123);
    EXPECT_EQ (p.byOffset[18]->slider.getTooltip(), "OP1 Frequency Coarse  (0-31)");
    EXPECT_EQ (rig.editor->operatorPanels[5]->byOffset[0]->paramIndex, 0);

    // The readouts read the operator card's level knob, which the panel does not hold.
    rig.editor->outputKnobs[0]->slider.setValue (42);
    ASSERT_TRUE (p.readouts.levelSource);
    EXPECT_EQ (p.readouts.levelSource(), 42);
    EXPECT_EQ (p.readouts.paramSource (16), 0);
}

TEST (OpaltoneOperatorPanel, TheEnvelopeReadoutTimesEachSegmentAtC3)
{
    struct Case
    {
        const char* what;
        int rates[4], levels[4];
        int cell;
        const char *time, *level;
    };
    const Case cases[] = {
        { "attack to level 0 starts above it", { 50, 50, 50, 50 }, { 0, 99, 99, 0 }, 0, "instant", "to off" },
        { "equal levels do not move", { 50, 50, 50, 50 }, { 99, 99, 99, 0 }, 1, "--", "to 0 dB" },
        { "one level step at the top rate", { 99, 99, 99, 99 }, { 99, 98, 98, 0 }, 1, "instant", "to -1 dB" },
        { "a release to nothing", { 99, 99, 99, 0 }, { 99, 99, 99, 0 }, 3, "", "to off" },
    };
    for (const auto& c : cases)
    {
        const auto cells = opltui::envelopeReadoutCells (c.rates, c.levels, 0);
        static const char* const titles[] = { "Attack", "Decay 1", "Decay 2", "Release" };
        EXPECT_EQ (cells[(size_t) c.cell][0], titles[c.cell]);
        if (*c.time != 0)
            EXPECT_EQ (cells[(size_t) c.cell][1], c.time) << c.what;
        EXPECT_EQ (cells[(size_t) c.cell][2], c.level) << c.what;
    }
    // The slowest release from full to nothing takes minutes.
    const int slow[4] = { 99, 99, 99, 0 }, full[4] = { 99, 99, 99, 0 };
    EXPECT_TRUE (opltui::envelopeReadoutCells (slow, full, 0)[3][1].endsWith (" min"));

    // A rise from below -53.1 dB is timed from there; a fall runs at the speed.
    EXPECT_DOUBLE_EQ (opltui::egSegmentSeconds (-96.0, 0.0, 100.0), opltui::egSegmentSeconds (-53.1, 0.0, 100.0));
    EXPECT_GT (opltui::egSegmentSeconds (-96.0, 0.0, 100.0), 0.0);
    EXPECT_DOUBLE_EQ (opltui::egSegmentSeconds (0.0, -48.0, 96.0), 0.5);
    EXPECT_EQ (opltui::egSegmentSeconds (-12.0, -12.005, 1.0), -1.0);

    for (const auto& [t, text] : { std::pair { -1.0, "--" }, { 0.0004, "instant" }, { 0.0126, "13 ms" },
                                   { 1.5, "1.50 s" }, { 12.34, "12.3 s" }, { 150.0, "2.5 min" } })
        EXPECT_EQ (opltui::segmentTimeText (t), text) << t;
}

TEST (OpaltoneOperatorPanel, KeyScalingChangesTheLevelOnlyWhereItsDepthsReach)
{
    for (int level : { 0, 50, 99 })
        for (int curve = 0; curve < 4; ++curve)
            for (int note : { 24, 60, 108 })
                EXPECT_EQ (opltui::keyScalingChangeDb (note, 39, 0, 0, curve, curve, level), 0.0f) << level << " " << curve;
    // A falling left curve takes level away below the break point and none above it.
    EXPECT_LT (opltui::keyScalingChangeDb (24, 39, 99, 0, 0, 0, 99), -10.0f);
    EXPECT_EQ (opltui::keyScalingChangeDb (100, 39, 99, 0, 0, 0, 99), 0.0f);
    // A rising right curve cannot lift the level past full.
    EXPECT_EQ (opltui::keyScalingChangeDb (108, 39, 0, 99, 3, 3, 99), 0.0f);
    EXPECT_GT (opltui::keyScalingChangeDb (108, 39, 0, 99, 3, 3, 50), 10.0f);
}

namespace
{
brvl_opaltone::oplt::Voice envelopeVoice (int outputLevel, int sustain, int releaseLevel, int rate)
{
    auto v = brvl_opaltone::makeInitVoice();
    for (int op = 0; op < 6; ++op)
    {
        auto* b = v.data() + 21 * op;
        for (int i = 0; i < 4; ++i)
            b[i] = (juce::uint8) rate;
        b[4] = 99;
        b[5] = 99;
        b[6] = (juce::uint8) sustain;
        b[7] = (juce::uint8) releaseLevel;
        b[16] = (juce::uint8) outputLevel;
    }
    return v;
}
} // namespace

TEST (OpaltoneEnvelopeView, TheNoteIsHeldUntilEveryOperatorSettlesThenReleased)
{
    const auto silent = opltui::simulateEnvelopeTraces (envelopeVoice (0, 99, 0, 50));
    for (int op = 0; op < 6; ++op)
        EXPECT_TRUE (silent.levels[(size_t) op].empty());
    EXPECT_EQ (silent.keyOff, 0.25);
    EXPECT_EQ (silent.total, 0.5);

    // Sustain at nothing and a release to nothing: the release ends at once.
    const auto quiet = opltui::simulateEnvelopeTraces (envelopeVoice (99, 0, 0, 60));
    const auto holdOf = [] (const opltui::EnvelopeTraces& t) { return (size_t) std::ceil (t.keyOff / (1.0 / 1500.0)); };
    const auto hold = holdOf (quiet);
    ASSERT_TRUE (quiet.active[0]);
    EXPECT_EQ (quiet.levels[0].size(), hold + 1);

    // A release level above nothing ends once the level stays put.
    const auto open = opltui::simulateEnvelopeTraces (envelopeVoice (99, 99, 80, 60));
    EXPECT_GT (open.levels[0].size(), holdOf (open) + 3);
    EXPECT_NEAR (open.levels[0].back(), brimvale::dxLevelToDb (80), 1.0e-4f);
    EXPECT_GE (open.total, 1.08 * (double) (open.levels[0].size() - holdOf (open)) / 1500.0 + open.keyOff);

    // The slowest rates stop each phase at the step limit.
    const auto slow = opltui::simulateEnvelopeTraces (envelopeVoice (99, 99, 0, 0));
    EXPECT_LE (slow.keyOff, 20.0);
    EXPECT_LE (slow.total, 60.0);
    for (const auto& trace : slow.levels)
        for (float v : trace)
            ASSERT_TRUE (std::isfinite (v) && v >= -96.0f && v <= 0.0f);
}

TEST (OpaltoneEnvelopeView, TheWindowZoomsAndPansInsideTheWholeTime)
{
    opltui::EnvelopeWindow w;
    EXPECT_FALSE (w.setRange (0.0, 1.0)); // unchanged
    EXPECT_FALSE (w.setRange (0.5, 0.505)); // narrower than 1%
    // Zooming in at the left edge keeps the window starting at 0.
    EXPECT_TRUE (w.zoomAround (0.0, 0.5));
    EXPECT_EQ (w.start, 0.0);
    EXPECT_DOUBLE_EQ (w.end, 0.5);
    // The time under the pointer stays put.
    ASSERT_TRUE (w.zoomAround (0.5, 0.5));
    EXPECT_DOUBLE_EQ ((w.start + w.end) / 2.0, 0.25);
    for (int i = 0; i < 40; ++i)
        w.zoomAround (0.3, 0.5);
    EXPECT_NEAR (w.end - w.start, 0.01, 1.0e-9);
    // Panning stops at either end.
    EXPECT_TRUE (w.propose (2.0, 0.2));
    EXPECT_DOUBLE_EQ (w.start, 0.8);
    EXPECT_DOUBLE_EQ (w.end, 1.0);
    EXPECT_TRUE (w.propose (-0.3, 0.2));
    EXPECT_EQ (w.start, 0.0);
    EXPECT_DOUBLE_EQ (w.end, 0.2);
}

TEST (OpaltoneEnvelopeView, EditsKeepTheZoomAndAnotherVoiceShowsEverything)
{
    BRIMVALE_NEEDS_DISPLAY ("the view is a component on screen");
    OpaltoneVoicePanelsPanelRig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& view = rig.editor->envelopeView;
    auto& p = rig.processor;
    view.refresh();
    ASSERT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    const auto zoomed = view.window;
    EXPECT_NEAR (zoomed.end - zoomed.start, 0.8, 1.0e-9);
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('x')));

    const double before = view.traces().keyOff;
    p.setVoiceParameter (21 * 5 + 0, 10); // OP1's attack, much slower
    view.refresh();
    EXPECT_NE (view.traces().keyOff, before);
    EXPECT_EQ (view.window.start, zoomed.start);
    EXPECT_EQ (view.window.end, zoomed.end);

    auto other = p.getEditedVced();
    for (int i = 145; i < 155; ++i)
        other[(size_t) i] = (juce::uint8) 'Q';
    p.setCurrentVoice (other);
    view.refresh();
    EXPECT_EQ (view.window.start, 0.0);
    EXPECT_EQ (view.window.end, 1.0);

    // A badge chooses its operator.
    const float badgeX = (float) (view.getWidth() - 6) - 3.0f - 3.0f * 11.0f + 5.0f;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (badgeX, 10.0f);
    const juce::MouseEvent click (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, juce::Time::getCurrentTime(),
                                  at, juce::Time::getCurrentTime(), 1, false);
    view.mouseDown (click);
    view.mouseUp (click);
    EXPECT_EQ (rig.editor->selectedOperator, 3);
    EXPECT_EQ (view.selectedOperator, 3);
}

namespace
{
juce::MouseEvent envelopeMouse (opltui::EnvelopeView& view, juce::Point<float> at, juce::Point<float> down)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return { source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, juce::Time::getCurrentTime(), down,
             juce::Time::getCurrentTime(), 1, false };
}
} // namespace

// A view without a voice shows the first second with the key-off at half of
// it; a voice whose name bytes differ only at the end is another voice and
// shows everything again; a drag holds the time it grabbed under the pointer.
TEST (OpaltoneEnvelopeView, ItsOwnStartNameBytesZoomCentreAndDrag)
{
    opltui::EnvelopeView view;
    EXPECT_EQ (view.traces().keyOff, 0.5);
    EXPECT_EQ (view.traces().total, 1.0);

    auto voice = envelopeVoice (99, 70, 0, 60);
    // A tab after the name, a letter, and that letter's byte with its top bit set.
    const char* names[] = { "PIANO     ", "PIANO    \t", "PIANO    A", "PIANO    \xc1" };
    std::memcpy (voice.data() + 145, names[0], 10);
    view.voice = [&voice] { return voice; };
    view.setSize (330, 122);
    view.refresh();
    for (int n = 1; n < 4; ++n)
    {
        ASSERT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        ASSERT_LT (view.window.end - view.window.start, 0.9);
        std::memcpy (voice.data() + 145, names[n], 10);
        view.refresh();
        EXPECT_EQ (view.window.start, 0.0) << "name " << n;
        EXPECT_EQ (view.window.end, 1.0) << "name " << n;
    }

    // Dragging: the time under the press stays under the pointer; up narrows.
    ASSERT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    const auto before = view.window;
    const float pw = 330.0f - 6.0f - 14.0f;
    const juce::Point<float> press (100.0f, 60.0f);
    const double grabbed = before.start + (press.x - 10.0) / pw * (before.end - before.start);
    view.mouseDown (envelopeMouse (view, press, press));
    for (const auto& to : { juce::Point<float> (80.0f, 60.0f), juce::Point<float> (90.0f, 30.0f) })
    {
        view.mouseDrag (envelopeMouse (view, to, press));
        const double width = view.window.end - view.window.start;
        EXPECT_NEAR (view.window.start + (to.x - 10.0) / pw * width, grabbed, 1.0e-6) << to.x;
        EXPECT_NEAR (width, (before.end - before.start) * std::exp ((to.y - press.y) * 0.012), 1.0e-6) << to.y;
    }
    view.mouseUp (envelopeMouse (view, { 90.0f, 30.0f }, press));

    // The keys zoom around the plot's middle, which in a view too narrow for
    // a plot is its left edge.
    view.setSize (20, 60);
    view.mouseDoubleClick (envelopeMouse (view, { 5.0f, 40.0f }, { 5.0f, 40.0f }));
    ASSERT_EQ (view.window.end - view.window.start, 1.0);
    ASSERT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (view.window.start, 0.0);
    EXPECT_NEAR (view.window.end, 0.8, 1.0e-9);
}

TEST (OpaltoneAlgorithmDiagram, BoxesStandInRowsByModulationDepth)
{
    using Rows = std::array<int, 6>;
    const std::pair<int, Rows> cases[] = {
        { 1, { 0, 1, 0, 1, 2, 3 } }, { 3, { 0, 1, 2, 0, 1, 2 } }, { 4, { 0, 1, 2, 0, 1, 2 } },
        { 5, { 0, 1, 0, 1, 0, 1 } }, { 32, { 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& [algorithm, rows] : cases)
    {
        EXPECT_EQ (opltui::AlgorithmDiagram::depths (algorithm - 1), rows) << algorithm;
        const auto boxes = opltui::AlgorithmDiagram::layout (algorithm - 1, 236.0f, 120.0f);
        const float busY = 120.0f - 10.0f + 8.0f;
        const int deepest = *std::max_element (rows.begin(), rows.end());
        for (int i = 0; i < 6; ++i)
        {
            const auto& b = boxes[(size_t) i];
            EXPECT_FLOAT_EQ (b.getCentreX(), 2.0f + ((float) i + 0.5f) * 232.0f / 6.0f) << algorithm;
            if (rows[(size_t) i] == 0)
                EXPECT_FLOAT_EQ (b.getBottom(), busY - 3.0f) << algorithm << " OP" << i + 1; // just above the bus
            if (deepest > 0 && rows[(size_t) i] == deepest)
                EXPECT_FLOAT_EQ (b.getY(), 11.0f) << algorithm << " OP" << i + 1;
        }
    }
}

TEST (OpaltoneAlgorithmDiagram, EveryAlgorithmDrawsTheRowsCarriersAndLoopOfItsTable)
{
    // Each algorithm's rows (OP1..OP6), carriers and feedback loop (from, into; 1-based), as the panel draws them.
    struct Case
    {
        const char* rows;
        int carriers, loopFrom, loopInto;
    };
    const Case cases[32] = {
        { "010123", 0x05, 6, 6 }, { "010123", 0x05, 2, 2 }, { "012012", 0x09, 6, 6 }, { "012012", 0x09, 4, 6 },
        { "010101", 0x15, 6, 6 }, { "010101", 0x15, 5, 6 }, { "010112", 0x05, 6, 6 }, { "010112", 0x05, 4, 4 },
        { "010112", 0x05, 2, 2 }, { "012011", 0x09, 3, 3 }, { "012011", 0x09, 6, 6 }, { "010111", 0x05, 2, 2 },
        { "010111", 0x05, 6, 6 }, { "010122", 0x05, 6, 6 }, { "010122", 0x05, 2, 2 }, { "011212", 0x01, 6, 6 },
        { "011212", 0x01, 2, 2 }, { "011123", 0x01, 3, 3 }, { "012001", 0x19, 6, 6 }, { "001011", 0x0b, 3, 3 },
        { "001001", 0x1b, 3, 3 }, { "010001", 0x1d, 6, 6 }, { "001001", 0x1b, 6, 6 }, { "000001", 0x1f, 6, 6 },
        { "000001", 0x1f, 6, 6 }, { "001011", 0x0b, 6, 6 }, { "001011", 0x0b, 3, 3 }, { "010120", 0x25, 5, 5 },
        { "000101", 0x17, 6, 6 }, { "000120", 0x27, 5, 5 }, { "000001", 0x1f, 6, 6 }, { "000000", 0x3f, 6, 6 },
    };
    const auto& table = brvl_opaltone::dxAlgorithmTable();
    for (int a = 0; a < 32; ++a)
    {
        const auto& c = cases[a];
        const auto depths = opltui::AlgorithmDiagram::depths (a);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (depths[(size_t) i], c.rows[i] - '0') << "algorithm " << a + 1 << " OP" << i + 1;
        EXPECT_EQ (table[(size_t) a][6], c.carriers) << "algorithm " << a + 1;
        EXPECT_EQ (table[(size_t) a][7] + 1, c.loopFrom) << "algorithm " << a + 1;
        EXPECT_EQ (table[(size_t) a][8] + 1, c.loopInto) << "algorithm " << a + 1;
    }
    // Out of range, the diagram draws the nearest algorithm.
    EXPECT_EQ (opltui::AlgorithmDiagram::depths (-3), opltui::AlgorithmDiagram::depths (0));
    EXPECT_EQ (opltui::AlgorithmDiagram::depths (40), opltui::AlgorithmDiagram::depths (31));
}

TEST (OpaltoneDisplay, TheNumberCellsLightTheirDigitsSegments)
{
    // Bits a (top), b, c, d, e, f, g (middle).
    const std::pair<int, int> cases[] = { { 0, 0b0111111 }, { 1, 0b0000110 }, { 2, 0b1011011 }, { 4, 0b1100110 },
                                          { 7, 0b0000111 }, { 8, 0b1111111 }, { 9, 0b1101111 }, { -1, 0 },
                                          { 10, 0 } };
    for (const auto& [digit, mask] : cases)
        EXPECT_EQ (opltui::sevenSegmentMask (digit), mask) << digit;
}

TEST (OpaltoneDisplay, TheLinesShowOnlyOnceReadyAndTheBootMessageUntilThen)
{
    opltui::LcdComponent lcd;
    int asked = 0;
    const auto refreshed = [&lcd] {
        lcd.refresh();
        return std::pair<juce::String, juce::String> (lcd.lines[0], lcd.lines[1]);
    };
    const std::pair<juce::String, juce::String> boot { "  OPLT  BOOT... ", " loading  ROM   " };
    EXPECT_EQ (refreshed(), boot) << "no sources at all";
    lcd.fillLines = [&asked] (char* top, char* bottom) {
        ++asked;
        std::memcpy (top, "NATIVE FM ENGINE", 16);
        std::memcpy (bottom, "E.PIANO 1", 9);
    };
    EXPECT_EQ (refreshed(), boot) << "lines but no ready source";
    bool ready = false;
    lcd.ready = [&ready] { return ready; };
    EXPECT_EQ (refreshed(), boot);
    EXPECT_EQ (asked, 0) << "the lines are not read while the display boots";
    ready = true;
    EXPECT_EQ (refreshed(), std::make_pair (juce::String ("NATIVE FM ENGINE"), juce::String ("E.PIANO 1")));
    EXPECT_TRUE (lcd.shownReady);
    ready = false;
    EXPECT_EQ (refreshed(), boot) << "a reboot shows the message again";
    EXPECT_FALSE (lcd.shownReady);

    // The display's own glyphs (user characters, the upper half of its font) show as blanks.
    ready = true;
    lcd.fillLines = [] (char* top, char* bottom) {
        std::memcpy (top, "A" "\x01" "B" "\xa5" "C", 5);
        std::memcpy (bottom, "\x7f\xdf", 2);
    };
    EXPECT_EQ (refreshed(), std::make_pair (juce::String ("A B C"), juce::String ("  ")));
    ready = false;
    refreshed();

    // The voice number's digits light while the firmware boots: 32 in a 380 x 78
    // display, the top segment (a) of both the 3 and the 2.
    lcd.programNumber = [] { return 32; };
    lcd.setSize (380, 78);
    lcd.refresh();
    const auto image = lcd.createComponentSnapshot (lcd.getLocalBounds(), true, 1.0f);
    for (const int x : { 297, 347 })
        EXPECT_GT (image.getPixelAt (x, 15).getRed(), 200) << "segment a at x " << x;
    lcd.programNumber = [] { return 1; };
    lcd.refresh();
    const auto one = lcd.createComponentSnapshot (lcd.getLocalBounds(), true, 1.0f);
    EXPECT_LT (one.getPixelAt (297, 15).getRed(), 100) << "a blank tens digit";
    EXPECT_LT (one.getPixelAt (347, 15).getRed(), 100) << "1 lights b and c only";
    EXPECT_GT (one.getPixelAt (360, 26).getRed(), 200) << "segment b of the 1";

    // Nothing is kept between paints: each one reads the sources again.
    ready = true;
    const char* shown = "VOICE ONE";
    lcd.fillLines = [&shown] (char* top, char*) { std::memcpy (top, shown, std::strlen (shown)); };
    lcd.createComponentSnapshot (lcd.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (juce::String (lcd.lines[0]), "VOICE ONE");
    shown = "VOICE TWO";
    lcd.programNumber = [] { return 7; };
    lcd.createComponentSnapshot (lcd.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (juce::String (lcd.lines[0]), "VOICE TWO");
    EXPECT_EQ (lcd.shownProgram, 7);
}

TEST (OpaltoneAlgorithmCard, TheTopRowHoldsTheKnobsAndKeySyncOverTheDiagram)
{
    opltui::AlgorithmCard card;
    card.setSize (330, 168);
    using R = juce::Rectangle<int>;
    EXPECT_EQ (card.algorithmLabel, R (8, 28, 60, 30));
    EXPECT_EQ (card.algorithmKnob.getBounds(), R (68, 28, 30, 30));
    EXPECT_EQ (card.feedbackLabel, R (112, 28, 56, 30));
    EXPECT_EQ (card.feedbackKnob.getBounds(), R (168, 28, 30, 30));
    EXPECT_EQ (card.keySync.getBounds(), R (212, 28, 110, 30));
    EXPECT_EQ (card.diagram.getBounds(), R (8, 62, 314, 102));
    EXPECT_EQ (card.algorithmKnob.getTooltip(), "Algorithm (1-32)");
    EXPECT_EQ (card.algorithmKnob.getMaximum(), 31.0);
    EXPECT_EQ (card.feedbackKnob.getTooltip(), "Feedback (0-7)");
    EXPECT_EQ (card.feedbackKnob.getMaximum(), 7.0);
    EXPECT_EQ (card.keySync.getButtonText(), "Key Sync");
    EXPECT_TRUE (card.keySync.getTooltip().startsWith ("Oscillator Key Sync: when on, every note starts"));
    EXPECT_TRUE (card.diagram.isTimerRunning()) << "the diagram follows the voice on its own";
    EXPECT_EQ (card.diagram.getTimerInterval(), 66);

    // A card too small for the row still lays out without negative sizes.
    card.setSize (40, 20);
    for (juce::Component* c : { (juce::Component*) &card.algorithmKnob, (juce::Component*) &card.feedbackKnob,
                                (juce::Component*) &card.keySync, (juce::Component*) &card.diagram })
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0);
}

TEST (OpaltoneAlgorithmCard, ItsControlsEditTheVoiceAndReadOneToThirtyTwo)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    OpaltoneVoicePanelsPanelRig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& card = rig.editor->algorithmCard;
    auto& p = rig.processor;
    card.algorithmKnob.setValue (21.0, juce::sendNotificationSync);
    EXPECT_EQ (p.getEditedVced()[134], 21);
    EXPECT_EQ (card.algorithmKnob.getTextFromValue (0.0), "1");
    EXPECT_EQ (card.algorithmKnob.getTextFromValue (31.0), "32");
    EXPECT_EQ (card.algorithmKnob.getValueFromText ("5"), 4.0);
    EXPECT_EQ (card.algorithmKnob.getValueFromText ("nan"), 21.0) << "typed nonsense leaves the knob";
    EXPECT_TRUE ((bool) card.algorithmKnob.getProperties()[opltui::litAtZeroProperty()]);
    card.feedbackKnob.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (p.getEditedVced()[135], 5);
    const bool sync = p.getEditedVced()[136] != 0;
    card.keySync.triggerClick();
    drainMessages();
    EXPECT_EQ (p.getEditedVced()[136] != 0, ! sync);

    // Edits made elsewhere reach the card's controls and the diagram's sources.
    p.setVoiceParameter (134, 3);
    p.setVoiceParameter (135, 7);
    drainMessages();
    EXPECT_EQ (card.algorithmKnob.getValue(), 3.0);
    EXPECT_EQ (card.feedbackKnob.getValue(), 7.0);
    EXPECT_EQ (card.diagram.algorithm(), 3);
    EXPECT_EQ (card.diagram.feedback(), 7);
    // A double click returns the knob to the blank voice's algorithm.
    brvl_opaltone::Vced init;
    brvl_opaltone::oplt::fillInitVoice (init);
    EXPECT_EQ (card.algorithmKnob.getDoubleClickReturnValue(), (double) init[134]);
}

// The voice knobs are bound to their "p" parameters: the host's automation
// moves them at once, and a drag on one reaches the host as one gesture.
TEST (OpaltoneOperatorPanel, VoiceKnobsFollowTheHostAndDragAsOneGesture)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    OpaltoneVoicePanelsPanelRig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& p = rig.processor;
    auto* coarse = p.getParameterTree().getParameter ("p123"); // OP1 Frequency Coarse
    ASSERT_NE (coarse, nullptr);
    auto* knob = rig.editor->operatorPanels[0]->byOffset[18];
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->slider.getTooltip(), "OP1 Frequency Coarse  (0-31)");
    coarse->setValueNotifyingHost (coarse->convertTo0to1 (9.0f));
    EXPECT_EQ (knob->slider.getValue(), 9.0) << "no change message needed";
    EXPECT_EQ (p.getEditedVced()[123], 9);

    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended) += 1; }
        int begun = 0, ended = 0, changes = 0;
    } gestures;
    coarse->addListener (&gestures);
    auto& slider = knob->slider;
    const juce::Point<float> centre (slider.getWidth() / 2.0f, slider.getHeight() / 2.0f);
    slider.mouseDown (mouseEvent (slider, centre, centre));
    for (int dy = 4; dy <= 40; dy += 4)
        slider.mouseDrag (mouseEvent (slider, centre.translated (0.0f, (float) -dy), centre,
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                      juce::MouseInputSource::defaultPressure, true));
    slider.mouseUp (mouseEvent (slider, centre.translated (0.0f, -40.0f), centre, juce::ModifierKeys()));
    coarse->removeListener (&gestures);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    EXPECT_GT (gestures.changes, 0);
    EXPECT_GT (p.getEditedVced()[123], 9) << "dragging up raises the coarse ratio";
}

TEST (OpaltoneSoundingKeyboard, LightsWhatSoundsWithTheChordsNotesAndRepaintsOncePerBatch)
{
    BRIMVALE_NEEDS_DISPLAY ("the keyboard paints its keys");
    OPLTAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    if (auto* on = p.getParameterTree().getParameter ("fxChordOn"))
        on->setValueNotifyingHost (1.0f);
    opltui::SoundingKeyboard keys (p.keyboardState, p.soundingNotes);
    keys.setBounds (0, 0, 1164, 72);
    keys.setKeyWidth (1164.0f / 50.0f);

    // Ten notes in one block: one repaint, however many notes changed.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 10; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * i, (juce::uint8) 100), i);
    p.processBlock (buffer, midi);
    EXPECT_TRUE (keys.refreshIfNotesChanged());
    EXPECT_FALSE (keys.refreshIfNotesChanged()) << "nothing new since";

    // The played note and the chord unit's added notes (3, 5, 8, 10, 12 above) all light up.
    for (int n : { 36, 39, 41, 44, 46, 48, 54 })
        EXPECT_TRUE (keys.isSounding (n)) << n;
    EXPECT_FALSE (keys.isSounding (37));
    // The played notes come through the keyboard's own state, so their keys
    // are drawn down; the chord unit's notes come after it and get the overlay.
    EXPECT_TRUE (p.keyboardState.isNoteOnForChannels (0xffff, 36)) << "the played key is drawn down";
    EXPECT_FALSE (p.keyboardState.isNoteOnForChannels (0xffff, 41)) << "a chord note is drawn up, with the overlay";

    // The overlay: a sounding white key is amber, a silent one is not; a sounding black key too.
    const auto image = keys.createComponentSnapshot (keys.getLocalBounds());
    const auto colourAt = [&] (int note) {
        const auto r = keys.getRectangleForKey (note);
        return image.getPixelAt ((int) r.getCentreX(), (int) (r.getY() + r.getHeight() * 0.45f));
    };
    EXPECT_FALSE (keys.isSounding (72));
    const auto lit = colourAt (41), silent = colourAt (72), black = colourAt (39), blackSilent = colourAt (73);
    EXPECT_GT (lit.getRed() - lit.getBlue(), silent.getRed() - silent.getBlue() + 40) << "white key overlay";
    EXPECT_GT (black.getRed() - black.getBlue(), blackSilent.getRed() - blackSilent.getBlue() + 40) << "black key overlay";

    // A key held down is drawn as JUCE's own keyboard draws it, in its colours.
    juce::MidiKeyboardState alone;
    opltui::SoundingKeyboard held (alone, p.soundingNotes);
    juce::MidiKeyboardComponent plain (alone, juce::MidiKeyboardComponent::horizontalKeyboard);
    for (auto* k : { (juce::MidiKeyboardComponent*) &held, &plain })
    {
        k->setBounds (0, 0, 1164, 72);
        k->setKeyWidth (1164.0f / 50.0f);
    }
    alone.noteOn (1, 72, 1.0f);
    alone.noteOn (1, 73, 1.0f);
    const auto heldImage = held.createComponentSnapshot (held.getLocalBounds());
    const auto plainImage = plain.createComponentSnapshot (plain.getLocalBounds());
    for (int note : { 72, 73 })
    {
        const auto r = held.getRectangleForKey (note);
        const juce::Point<int> at ((int) r.getCentreX(), (int) (r.getY() + r.getHeight() * 0.45f));
        EXPECT_EQ (heldImage.getPixelAt (at.x, at.y), plainImage.getPixelAt (at.x, at.y)) << note;
    }

    // Ending the notes is one more repaint; preparing again forgets what sounded.
    juce::MidiBuffer offs;
    offs.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
    p.processBlock (buffer, offs);
    EXPECT_TRUE (keys.refreshIfNotesChanged());
    EXPECT_FALSE (keys.isSounding (36));
    EXPECT_FALSE (keys.isSounding (39)) << "the chord's notes end with their root";
    EXPECT_TRUE (keys.isSounding (38));
    p.prepareToPlay (48000.0, 256);
    EXPECT_FALSE (keys.isSounding (38));
    EXPECT_FALSE (keys.refreshIfNotesChanged()) << "the state is cleared without telling anyone";
}

TEST (OpaltoneSmallWidgets, TheVoiceKnobTheDesignSurfaceRuleAndTheCardLook)
{
    // A voice knob: its range, its texts and its double click to the minimum.
    opltui::ParamSlider coarse ("Coarse", "OP1 Frequency Coarse", 0, 31, 123);
    EXPECT_EQ (coarse.paramIndex, 123);
    EXPECT_EQ (coarse.slider.getTitle(), "OP1 Frequency Coarse");
    EXPECT_EQ (coarse.slider.getName(), "OP1 Frequency Coarse");
    EXPECT_EQ (coarse.slider.getTooltip(), "OP1 Frequency Coarse  (0-31)");
    EXPECT_EQ (coarse.slider.getMaximum(), 31.0);
    EXPECT_EQ (coarse.slider.getInterval(), 1.0);
    EXPECT_TRUE (coarse.slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (coarse.slider.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (coarse.slider.getTextBoxWidth(), 0);
    EXPECT_TRUE (coarse.slider.getWantsKeyboardFocus());

    const juce::Colour panel (0xff2f2a22), nearBlack (0xff100d0a), darkAmber (0xff7a5320);
    opltui::ContentPanel content;
    content.setSize (200, 120);
    const auto surface = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (surface.getPixelAt (100, 86), darkAmber);
    EXPECT_EQ (surface.getPixelAt (100, 87), darkAmber);
    EXPECT_EQ (surface.getPixelAt (100, 85).getAlpha(), 0) << "the rule is 2 px high at y 86";
    EXPECT_EQ (surface.getPixelAt (100, 88).getAlpha(), 0);
    EXPECT_EQ (surface.getPixelAt (100, 20).getAlpha(), 0) << "nothing else: the editor paints the background";

    opltui::CardFrame card ("OPERATORS  |  VOLUME");
    card.setSize (200, 100);
    bool clicksSelf = true, clicksChildren = true;
    card.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);
    const auto drawn = card.createComponentSnapshot (card.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (drawn.getPixelAt (100, 60), panel);
    EXPECT_EQ (drawn.getPixelAt (100, 99), nearBlack) << "the outline";
    EXPECT_EQ (drawn.getPixelAt (6, 10), darkAmber) << "the header strip";
    EXPECT_EQ (drawn.getPixelAt (6, 20), panel) << "the strip ends 3 px above y 22";
}

// A bar's thumb line runs across its caption and value as the value moves:
// where it meets their letters it leaves them clear. The voice knob's value
// arc, at its top near the highest values, keeps clear of the caption's
// descenders by more than the pixel and a half that, scaled and rounded to
// the screen's pixels, reads as touching.
TEST (OpaltoneSmallWidgets, ThumbsAndArcsLieClearOfTheirOwnTexts)
{
    opltui::HeaderLookAndFeel header;
    const juce::Colour amber (brvl_opaltone::opltui::palette::amber);
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    bar.setRange (0.0, 12.0, 1.0);
    bar.getProperties().set (opltui::captionProperty(), "PitchB");
    bar.setLookAndFeel (&header);
    bar.setSize (58, 24);
    int crossed = 0;
    for (int value = 0; value <= 12; ++value)
    {
        bar.setValue (value, juce::dontSendNotification);
        const auto marks = paintMarks (bar);
        const auto letters = glyphAreas (marks);
        ASSERT_GE (letters.size(), 6u) << value;
        for (const auto& thumb : marksIn (marks, amber))
            if (thumb.getWidth() <= 2.5f) // the line, not the fill behind the value
                for (const auto& letter : letters)
                {
                    crossed += thumb.getX() < letter.getRight() && thumb.getRight() > letter.getX() ? 1 : 0;
                    EXPECT_FALSE (thumb.intersects (letter)) << value << ": " << thumb.toString() << " " << letter.toString();
                }
    }
    EXPECT_GT (crossed, 0) << "some values put the thumb across a letter's column";
    bar.setLookAndFeel (nullptr);

    brvl_opaltone::opltui::DXLookAndFeel look;
    opltui::ParamSlider knob ("Decay1 Level", "OP1 EG Level 2 (decay 1)", 0, 99, 10);
    knob.setLookAndFeel (&look);
    for (int height : { 76, 81, 95 })
    {
        knob.setSize (98, height);
        knob.slider.setValue (88, juce::dontSendNotification);
        const auto marks = paintMarks (knob);
        const auto arcs = marksIn (marks, amber);
        ASSERT_FALSE (arcs.empty());
        for (const auto& letter : glyphAreas (marks))
            if (letter.getCentreY() < 14.0f) // the caption, not the value below
                for (const auto& arc : arcs)
                    EXPECT_FALSE (letter.intersects (arc.expanded (1.5f))) << height << ": " << letter.toString() << " " << arc.toString();
    }
    knob.setLookAndFeel (nullptr);
}
