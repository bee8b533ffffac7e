// The acid module's pattern: its text in a patch, the seeded line generator,
// the step sequencer that plays it and the pattern panel on the card.

#include "engine/ModuleRegistry.h"
#include "modules/osc/Acid303Module.h"
#include "modules/osc/Acid303Panel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale;

namespace
{
constexpr double rate = 48000.0;

std::unique_ptr<Acid303Module> makeAcid()
{
    auto m = createModule (getModuleRegistry(), "osc.acid303");
    auto* a = dynamic_cast<Acid303Module*> (m.get());
    if (a == nullptr)
        return nullptr;
    m.release();
    std::unique_ptr<Acid303Module> result (a);
    result->prepare (rate);
    return result;
}

// Runs n samples in blocks of 64; returns the left channel.
std::vector<float> run (Acid303Module& m, int n)
{
    StereoFrame in[2] {}, out[1] {};
    std::vector<float> y;
    for (int i = 0; i < n; ++i)
    {
        if (i % 64 == 0)
            m.beginBlock();
        m.process (in, out);
        y.push_back (out[0].left);
    }
    return y;
}

// Samples until the shown step changes from `from`, at most `limit`.
int samplesUntilStepLeaves (Acid303Module& m, int from, int limit = 100000)
{
    StereoFrame in[2] {}, out[1] {};
    for (int i = 1; i <= limit; ++i)
    {
        m.process (in, out);
        if (m.getShownStep() != from)
            return i;
    }
    return -1;
}

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += (double) x[i] * x[i];
    return e;
}

bool stepsValid (const Acid303Pattern& p)
{
    for (const auto& s : p.steps)
        if (s.note < 0 || s.note > 12 || s.octave < -1 || s.octave > 1 || s.kind > Acid303Step::restStep)
            return false;
    return true;
}
} // namespace

//==============================================================================
TEST (AcidPatternText, DefaultPatternRoundTripsAndDamagedTextsChangeNothing)
{
    const auto pattern = makeDefaultAcid303Pattern();
    const auto text = formatAcid303PatternText (pattern);
    EXPECT_EQ (text.length(), 325);
    EXPECT_TRUE (text.startsWith ("A3P1 0-10n0u01n3-00n0-00n7-10n0-00ra-01n0u10n"));
    auto back = parseAcid303PatternText (text);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (*back, pattern);

    // Three whole groups and a partial one: steps 0..2 set, the rest cleared.
    auto three = parseAcid303PatternText ("A3P1 fu11tXd00r3-10n0u1");
    ASSERT_TRUE (three.has_value());
    EXPECT_EQ (three->steps[0].note, 12); // "f" reads as 15
    EXPECT_EQ (three->steps[0].octave, 1);
    EXPECT_TRUE (three->steps[0].accent && three->steps[0].slide);
    EXPECT_EQ (three->steps[0].kind, Acid303Step::tieStep);
    EXPECT_EQ (three->steps[1].note, 0); // "X" is no digit
    EXPECT_EQ (three->steps[1].octave, -1);
    EXPECT_EQ (three->steps[1].kind, Acid303Step::restStep);
    EXPECT_EQ (three->steps[2].note, 3);
    for (int i = 3; i < Acid303Pattern::numSteps; ++i)
        EXPECT_EQ (three->steps[(size_t) i], Acid303Step()) << i;

    for (auto* bad : { "", "A3P1 ", "A3P1 0-10", "a3p1 0-10n0-10n", "A3P2 0-10n0-10n", "x" })
        EXPECT_FALSE (parseAcid303PatternText (bad).has_value()) << bad;

    auto m = makeAcid();
    m->restoreExtraState ("A3P1 7-10n");
    EXPECT_EQ (m->getEditPattern().steps[0].note, 7);
    EXPECT_EQ (m->getEditPattern().steps[1], Acid303Step());
    const auto kept = m->saveExtraState();
    m->restoreExtraState ("damaged");
    EXPECT_EQ (m->saveExtraState(), kept);
}

TEST (AcidPatternGenerator, DrawsLikeTheLibraryGenerator)
{
    // The 48-bit sequence the stored seeds depend on, draw for draw.
    Lcg48 ours (20240611);
    juce::Random theirs (20240611);
    for (int i = 0; i < 2000; ++i)
    {
        switch (i % 4)
        {
            case 0: ASSERT_EQ (ours.nextInt (7 + i % 13), theirs.nextInt (7 + i % 13)) << i; break;
            case 1: ASSERT_EQ (ours.nextBool(), theirs.nextBool()) << i; break;
            case 2: ASSERT_FLOAT_EQ (ours.nextFloat(), theirs.nextFloat()) << i; break;
            default: ASSERT_EQ (ours.nextBits(), (std::uint32_t) theirs.nextInt()) << i; break;
        }
    }
}

TEST (AcidPatternGenerator, SameSeedSameLineForEveryStyleAndBarCount)
{
    for (int style = 0; style <= 6; ++style)
    {
        for (int bars = 1; bars <= 4; ++bars)
        {
            for (const std::uint64_t seed : { 1ull, 99ull, 123456789ull, 0xfeedbeefull })
            {
                SCOPED_TRACE (juce::String (style) + "/" + juce::String (bars) + "/"
                              + juce::String ((juce::int64) seed));
                Lcg48 a (seed), b (seed);
                const auto p = generateAcid303Pattern (a, bars, style);
                EXPECT_EQ (p, generateAcid303Pattern (b, bars, style));
                EXPECT_EQ (a.state, b.state); // the same number of draws
                EXPECT_TRUE (stepsValid (p));

                if (style == 1 || style == 2)
                    for (int i = 16 * bars; i < 64; ++i)
                        EXPECT_EQ (p.steps[(size_t) i], p.steps[(size_t) (i % (16 * bars))]) << i;
                if (style >= 3)
                    EXPECT_EQ (p.steps[0].kind, Acid303Step::noteStep);
                if (style == 3 && bars == 1)
                    for (int i = 16; i < 64; ++i)
                        EXPECT_EQ (p.steps[(size_t) i], p.steps[(size_t) (i % 16)]) << i;
                if (style >= 4)
                {
                    Lcg48 c (seed);
                    EXPECT_EQ (p, generateAcid303Pattern (c, 1, style)); // always four bars
                }
                if (style == 0 && bars == 1)
                    for (int i = 16; i < 64; ++i)
                        EXPECT_EQ (p.steps[(size_t) i], p.steps[(size_t) (i % 16)]) << "ANY made a long line";
            }
        }
    }
    Lcg48 a (1), b (2);
    EXPECT_NE (generateAcid303Pattern (a, 2, 3), generateAcid303Pattern (b, 2, 3));
}

TEST (AcidPatternGenerator, PinnedLinesStayTheSame)
{
    // The first bar of each style for seed 7 and two bars: a change in the order of draws shows here.
    const char* const expected[] = {
        "",
        "0-10n7-00n0-00n9-01n0-00n7-00n0-10n9-01n2-00n9-00n2-10nc-01n2-00n9-00n2-00n2-00n",
        "c-10n0-00n0-00nc-00n0-00n0-00nc-10n0-00nc-00n0-00n0-10nc-00n0-00n0-00nc-10n7-00n",
        "0-00nc-00n0-00r0-00nc-01r7-10n2u10n3u00n0u00n0-11n3d00n2-11n0-01n7u10n0-00n0-10n",
        "0-11n7d00nad00nad01tad00nad00na-00na-00t0-00r7d01nad10n0-00nad00nad00n7d00n3-00n",
        "0-00n0-00t0-00t0-00t0-00t0-00t7-00n7-00t7-00t7-00t7-00t0-00ra-00na-00ta-00ta-00t",
        "0-00n3-00n7-01na-00n7-00n3-01n0-00n3-00n7-01na-00n7-00n3-01n0-00n3-00n7-01na-00n",
    };
    for (int style = 1; style <= 6; ++style)
    {
        Lcg48 r (7);
        const auto text = formatAcid303PatternText (generateAcid303Pattern (r, 2, style)).substring (5, 85);
        EXPECT_EQ (text, juce::String (expected[style])) << "style " << style;
    }
}

//==============================================================================
TEST (AcidSequencer, StepsLastASixteenthAndOrdinaryNotesHalfOfOne)
{
    auto m = makeAcid();
    m->setParameter ("play", 1.0f);
    m->beginBlock();
    StereoFrame in[2] {}, out[1] {};
    m->process (in, out);
    EXPECT_EQ (m->getShownStep(), -1); // not running: silent and no step
    EXPECT_EQ (out[0].left, 0.0f);

    m->setParameter ("running", 1.0f);
    m->process (in, out);
    EXPECT_EQ (m->getShownStep(), 0); // step 0 starts in the same sample
    // 60 / 126 x 0.25 x 48000 = 5714.3 samples per sixteenth.
    const int first = samplesUntilStepLeaves (*m, 0);
    EXPECT_GE (first, 5714);
    EXPECT_LE (first, 5715);
    EXPECT_EQ (m->getShownStep(), 1);
    EXPECT_NEAR (m->getTempoInUse(), 126.0, 1e-9);

    // Step 0 of the default line is an ordinary note: its gate closes at the half step.
    auto again = makeAcid();
    again->setParameter ("play", 1.0f);
    again->setParameter ("running", 1.0f);
    const auto y = run (*again, 5700);
    EXPECT_GT (energy (y, 300, 2800), 50.0 * energy (y, 4000, 5700));

    // Swing 100 %: even steps 1.5 sixteenths, odd ones 0.5.
    auto swung = makeAcid();
    swung->setParameter ("play", 1.0f);
    swung->setParameter ("running", 1.0f);
    swung->setParameter ("swing", 100.0f);
    swung->process (in, out);
    EXPECT_NEAR (samplesUntilStepLeaves (*swung, 0), 8571, 2);
    EXPECT_NEAR (samplesUntilStepLeaves (*swung, 1), 2857, 2);

    // Switching to Free stops it.
    swung->setParameter ("play", 0.0f);
    swung->process (in, out);
    EXPECT_EQ (swung->getShownStep(), -1);
}

TEST (AcidSequencer, HostClockAndPlayAll)
{
    auto m = makeAcid();
    m->setParameter ("play", 1.0f);
    m->setParameter ("running", 1.0f);
    m->setParameter ("sync", 1.0f);
    StereoFrame in[2] {}, out[1] {};

    // Without a host tempo the module's own applies.
    m->beginBlock();
    m->process (in, out);
    EXPECT_FALSE (m->isHostTempoInUse());
    EXPECT_NEAR (m->getTempoInUse(), 126.0, 1e-9);

    m->transport.hostTempoValid = true;
    m->transport.hostBpm = 60.0;
    m->reset();
    m->beginBlock();
    m->process (in, out);
    EXPECT_TRUE (m->isHostTempoInUse());
    EXPECT_NEAR (samplesUntilStepLeaves (*m, 0), 12000, 1);

    // A Play All start turns Running on and restarts at step 0; a stop turns it off.
    auto p = makeAcid();
    p->setParameter ("play", 1.0f);
    p->beginBlock();
    p->transport.transportChangeCount = 1;
    p->transport.transportRunning = true;
    p->beginBlock();
    p->process (in, out);
    EXPECT_EQ (p->getShownStep(), 0);
    EXPECT_TRUE (p->isRunning());
    p->transport.transportChangeCount = 2;
    p->transport.transportRunning = false;
    p->beginBlock();
    p->process (in, out);
    EXPECT_FALSE (p->isRunning());
    EXPECT_EQ (p->getShownStep(), -1);

    // In Free play a Play All change is forgotten.
    p->setParameter ("play", 0.0f);
    p->transport.transportChangeCount = 3;
    p->transport.transportRunning = true;
    p->beginBlock();
    p->process (in, out);
    p->setParameter ("play", 1.0f);
    p->process (in, out);
    EXPECT_FALSE (p->isRunning());
    EXPECT_EQ (p->getShownStep(), -1);
}

TEST (AcidSequencer, ANewPatternReachesTheAudioSideAtABlockStart)
{
    auto m = makeAcid();
    m->setParameter ("play", 1.0f);
    m->setParameter ("running", 1.0f);
    Acid303Pattern rests;
    for (auto& s : rests.steps)
        s.kind = Acid303Step::restStep;
    m->setPattern (rests);
    EXPECT_EQ (m->getEditCounter(), 1);
    const auto silent = run (*m, 20000);
    EXPECT_EQ (*std::max_element (silent.begin(), silent.end()), 0.0f);

    m->setPattern (makeDefaultAcid303Pattern());
    m->reset();
    const auto sounding = run (*m, 6000);
    EXPECT_GT (energy (sounding, 0, sounding.size()), 1.0);
}

TEST (AcidSequencer, MidiIsIgnoredInGridAndAllNotesOffOnlyActsInFree)
{
    auto m = makeAcid();
    m->handleMidi (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100));
    EXPECT_GT (energy (run (*m, 2000), 0, 2000), 0.1);
    m->handleMidi (juce::MidiMessage::allNotesOff (1));
    run (*m, 4800);
    EXPECT_EQ (m->getActiveVoiceCount(), 0);

    m->setParameter ("play", 1.0f);
    m->handleMidi (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100));
    EXPECT_EQ (energy (run (*m, 2000), 0, 2000), 0.0);

    // The engine's all-notes-off, which a host's controller 120 or 123 sends to
    // every module, does not cut the pattern: step 0 sounds on to its half step
    // exactly as without it, and in Grid play controller 123 itself is ignored.
    auto untouched = makeAcid(), told = makeAcid(), controller = makeAcid();
    for (auto* a : { untouched.get(), told.get(), controller.get() })
    {
        a->setParameter ("play", 1.0f);
        a->setParameter ("running", 1.0f);
        run (*a, 200);
    }
    static_cast<brimvale::SynthModule&> (*told).allNotesOff();
    controller->handleMidi (juce::MidiMessage::allNotesOff (1));
    const auto plain = run (*untouched, 2400);
    EXPECT_GT (energy (plain, 0, plain.size()), 1.0);
    EXPECT_EQ (run (*told, 2400), plain);
    EXPECT_EQ (run (*controller, 2400), plain);
}

//==============================================================================
TEST (AcidPanel, ButtonsEditTheModuleAndLanesEditThePattern)
{
    auto m = makeAcid();
    m->setParameter ("play", 1.0f);
    EXPECT_EQ (m->getExtraContentWidth(), 640);
    EXPECT_EQ (m->getExtraContentHeight(), 206);
    auto component = m->createExtraContentComponent();
    auto* panel = dynamic_cast<acidpanel::Acid303Panel*> (component.get());
    ASSERT_NE (panel, nullptr);
    panel->setSize (640, 206);
    EXPECT_EQ (panel->getGridBounds(), juce::Rectangle<int> (4, 30, 632, 173));
    EXPECT_EQ (panel->getTempoBox(), juce::Rectangle<int> (192, 3, 92, 22));

    int refreshes = 0;
    panel->refreshControlsExceptHeld = [&] { ++refreshes; };

    panel->getButton ("2").onClick();
    EXPECT_EQ (m->getBars(), 2);
    EXPECT_EQ (refreshes, 1);
    panel->getButton ("RUN").onClick();
    EXPECT_TRUE (m->isRunning());
    EXPECT_EQ (panel->getButton ("RUN").getButtonText(), "STOP");

    // A long-line style needs four bars: RANDOM switches to them first.
    m->setParameter ("hookStyle", 3.0f);
    panel->getButton ("ANY").onClick();
    EXPECT_EQ (m->getKnobValue ("hookStyle"), 4.0f);
    EXPECT_EQ (panel->getButton ("ANY").getButtonText(), "DRIFT");
    const int before = m->getEditCounter();
    panel->getButton ("RANDOM").onClick();
    EXPECT_EQ (m->getBars(), 4);
    EXPECT_EQ (refreshes, 2);
    EXPECT_EQ (m->getEditCounter(), before + 1);
    EXPECT_EQ (panel->getViewPattern(), m->getEditPattern());

    panel->getButton ("CLEAR").onClick();
    for (const auto& s : m->getEditPattern().steps)
        EXPECT_EQ (s.kind, Acid303Step::restStep);

    // One bar: 37 px columns from x 44. The NOTE lane runs from y 30 over 78.8 px.
    panel->getButton ("1").onClick();
    panel->pressAt ({ 44 + 5, 30 + 76 });
    EXPECT_EQ (m->getEditPattern().steps[0].note, 0);
    EXPECT_EQ (m->getEditPattern().steps[0].kind, Acid303Step::noteStep); // the rest became a note
    panel->dragTo ({ 44 + 5, 32 });
    EXPECT_EQ (m->getEditPattern().steps[0].note, 12);
    panel->release();

    // Accent painting: every column passed over takes the first click's value.
    const int accentY = 30 + 79 + 4 + 22 + 10;
    panel->pressAt ({ 44 + 37 + 5, accentY });
    for (int c = 2; c <= 5; ++c)
        panel->dragTo ({ 44 + 37 * c + 5, accentY });
    panel->release();
    for (int c = 1; c <= 5; ++c)
        EXPECT_TRUE (m->getEditPattern().steps[(size_t) c].accent) << c;
    EXPECT_FALSE (m->getEditPattern().steps[6].accent);

    // Two pixels up make one BPM, and the tempo stops at 300.
    panel->pressAt ({ 200, 10 });
    panel->dragTo ({ 200, 10 - 40 });
    EXPECT_EQ (m->getKnobValue ("tempo"), 146.0f);
    panel->dragTo ({ 200, 10 - 1000 });
    EXPECT_EQ (m->getKnobValue ("tempo"), 300.0f);
    panel->release();

    juce::Image image (juce::Image::ARGB, 640, 206, true);
    {
        juce::Graphics g (image);
        panel->paint (g);
    }
    m.reset();
    panel->pressAt ({ 49, 100 }); // ignored once the module is gone
    juce::Graphics g (image);
    panel->paint (g);
}

namespace
{
// Pixels of `area` within `tolerance` of `colour` in each of red, green and blue.
int acidPanelPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

juce::Image paintAcidPanel (acidpanel::Acid303Panel& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paint (g);
    return image;
}
} // namespace

// A playing one-bar module with its panel at the card's size.
struct OneBarCard
{
    OneBarCard()
    {
        module->setParameter ("play", 1.0f);
        module->setParameter ("bars", 1.0f);
        if ((panel = dynamic_cast<acidpanel::Acid303Panel*> (component.get())) != nullptr)
            panel->setSize (640, 206);
    }

    std::unique_ptr<Acid303Module> module = makeAcid();
    std::unique_ptr<juce::Component> component = module->createExtraContentComponent();
    acidpanel::Acid303Panel* panel = nullptr;
};

// One bar at the card's size: columns 37 px wide from x 44; the OCT lane
// lies at y 112.8..135.4 and the TIME lane at 180.5..203. A click on OCT
// steps the octave 0, +1, -1, 0; a click on TIME the kind note, tie, rest,
// note. The key box moves one semitone per 8 pixels, held to -12..12.
TEST (AcidPanel, OctaveAndTimeClicksCycleAndTheKeyBoxDragsBySemitones)
{
    OneBarCard card;
    auto& m = card.module;
    auto* panel = card.panel;
    ASSERT_NE (panel, nullptr);

    const juce::Point<int> octave { 44 + 2 * 37 + 5, 124 }, time { 44 + 2 * 37 + 5, 192 }; // step 2: 3-00n
    for (const int expected : { 1, -1, 0, 1 })
    {
        panel->pressAt (octave);
        panel->release();
        EXPECT_EQ (m->getEditPattern().steps[2].octave, expected);
    }
    for (const auto expected : { Acid303Step::tieStep, Acid303Step::restStep, Acid303Step::noteStep })
    {
        panel->pressAt (time);
        panel->release();
        EXPECT_EQ (m->getEditPattern().steps[2].kind, expected);
    }
    for (const int other : { 1, 3 }) // only the clicked column changes
        EXPECT_EQ (m->getEditPattern().steps[(size_t) other], makeDefaultAcid303Pattern().steps[(size_t) other]);

    const juce::Point<int> key { 380, 10 };
    panel->pressAt (key);
    panel->dragTo (key.translated (0, -24));
    EXPECT_EQ (m->getKnobValue ("transpose"), 3.0f);
    panel->dragTo (key.translated (0, 16));
    EXPECT_EQ (m->getKnobValue ("transpose"), -2.0f);
    panel->dragTo (key.translated (0, 1000));
    EXPECT_EQ (m->getKnobValue ("transpose"), -12.0f);
    panel->release();
}

TEST (AcidPanel, APatternSetElsewhereIsTakenOnceNoGestureRuns)
{
    OneBarCard card;
    auto& m = card.module;
    auto* panel = card.panel;
    ASSERT_NE (panel, nullptr);
    panel->poll();
    ASSERT_EQ (panel->getViewPattern(), m->getEditPattern());

    Acid303Pattern restored;
    for (auto& s : restored.steps)
        s.kind = Acid303Step::tieStep;
    m->setPattern (restored); // an undo, a restored state
    EXPECT_NE (panel->getViewPattern(), restored);
    panel->poll();
    EXPECT_EQ (panel->getViewPattern(), restored);

    // While a gesture runs the panel keeps its own pattern; the one set
    // meanwhile is taken once the gesture ends.
    const int accentY = 30 + 79 + 4 + 22 + 10;
    panel->pressAt ({ 44 + 5, accentY });
    const auto painted = panel->getViewPattern();
    EXPECT_TRUE (painted.steps[0].accent);
    auto elsewhere = restored;
    elsewhere.steps[5].note = 7;
    m->setPattern (elsewhere);
    panel->poll();
    EXPECT_EQ (panel->getViewPattern(), painted);
    panel->release();
    panel->poll();
    EXPECT_EQ (panel->getViewPattern(), elsewhere);

    m.reset();
    panel->poll(); // nothing once the module is gone
    EXPECT_EQ (panel->getViewPattern(), elsewhere);
}

TEST (AcidPanel, PaintsTheClockKeyNoteNamesAndPlayingStepAsTheyStand)
{
    OneBarCard card;
    auto& m = card.module;
    auto* panel = card.panel;
    ASSERT_NE (panel, nullptr);

    const juce::Rectangle<int> tempoBox (192, 3, 92, 22), keyBox (346, 3, 84, 22);
    const juce::Colour plainText (0xffeee2c9), hostGreen (0xff35e08a), keyOrange (0xffffb648);

    // Host clock chosen but no host tempo: the own tempo in the plain colour.
    m->setParameter ("sync", 1.0f);
    m->setParameter ("running", 1.0f);
    m->beginBlock();
    StereoFrame in[2] {}, out[1] {};
    m->process (in, out);
    ASSERT_FALSE (m->isHostTempoInUse());
    auto image = paintAcidPanel (*panel);
    EXPECT_GT (acidPanelPixelsNear (image, tempoBox, plainText), 0);
    EXPECT_EQ (acidPanelPixelsNear (image, tempoBox, hostGreen), 0);
    EXPECT_EQ (acidPanelPixelsNear (image, keyBox, keyOrange), 0) << "key 0 is drawn in the label colour";

    // Once the host's tempo drives the steps it shows in green; a key off 0 in orange.
    m->transport.hostTempoValid = true;
    m->transport.hostBpm = 90.0;
    m->process (in, out);
    ASSERT_TRUE (m->isHostTempoInUse());
    m->setParameter ("transpose", 3.0f);
    image = paintAcidPanel (*panel);
    EXPECT_GT (acidPanelPixelsNear (image, tempoBox, hostGreen), 0);
    EXPECT_GT (acidPanelPixelsNear (image, keyBox, keyOrange), 0);

    // The playing step: its column is tinted and a bright mark sits on the
    // grid's top edge. One bar: columns 37 px wide from x 44, grid top 30.
    ASSERT_EQ (m->getShownStep(), 0);
    EXPECT_GT (acidPanelPixelsNear (image, { 46, 30, 33, 2 }, juce::Colour (0xff1ad6ec), 40), 30);
    EXPECT_EQ (acidPanelPixelsNear (image, { 44 + 37 + 2, 30, 33, 2 }, juce::Colour (0xff1ad6ec), 40), 0);

    // Note names stand in the top 12 px of the NOTE cells while a column is
    // 13 px or wider (one bar: 37 px), not at four bars (9.25 px).
    const auto lightPixels = [] (const juce::Image& im) {
        int n = 0;
        for (int y = 31; y < 31 + 12; ++y)
            for (int x = 44; x < 636; ++x)
                if (const auto p = im.getPixelAt (x, y); p.getRed() > 180 && p.getGreen() > 180 && p.getBlue() > 150)
                    ++n;
        return n;
    };
    m->setParameter ("running", 0.0f);
    m->process (in, out);
    EXPECT_GT (lightPixels (paintAcidPanel (*panel)), 50);
    m->setParameter ("bars", 4.0f);
    EXPECT_EQ (lightPixels (paintAcidPanel (*panel)), 0);
}
