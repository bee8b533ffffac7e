// The EQs, the pitch lock filter and the wah, with the model side of their
// card displays.

#include "FilterTestRig.h"
#include "hosted/wavelorn/model/ModuleFactory.h"
#include "hosted/wavelorn/modules/BellEQModule.h"
#include "modules/filter/BellEQDisplay.h"
#include "modules/filter/BellEQModule.h"
#include "modules/filter/ShelfEQModule.h"
#include "modules/fx/PitchEQModule.h"
#include "modules/fx/WahModule.h"

using brimvale::filtertest::ModuleRig;
using brimvale::filtertest::TestNoise;
using namespace brimvale;

namespace
{
// Sets one module's knobs, then compares responseDb at seven frequencies with the gain measured on
// the sound itself. Knobs left unset, such as freq1 and q2, stay at their defaults in both
// modules.
TEST (BellEQ, ResponseFunctionMatchesTheSound)
{
    ModuleRig rig ("filter.belleq");
    rig.set ("gain0", -9.0f)
        .set ("freq0", 200.0f)
        .set ("q0", 0.7f)
        .set ("gain1", 7.0f)
        .set ("q1", 4.0f)
        .set ("gain2", 12.0f);
    auto& bell = dynamic_cast<BellEQModule&> (*rig);
    for (double f : { 50.0, 200.0, 700.0, 1000.0, 1300.0, 6000.0, 15000.0 })
    {
        // Every frequency gets a new module carrying the same knob values, so filter state left by
        // one measurement can't reach the next.
        ModuleRig fresh ("filter.belleq");
        for (auto* id : { "gain0", "freq0", "q0", "gain1", "q1", "gain2" })
            fresh.set (id, rig->getKnobValue (id));
        EXPECT_NEAR (fresh.measureGainDb (f), bell.responseDb (f), 0.05) << f;
    }
}

TEST (BellEQ, ResetSnapsWhileKnobMovesGlide)
{
    ModuleRig snapped ("filter.belleq"), glided ("filter.belleq");
    for (auto* rig : { &snapped, &glided })
    {
        // Both modules are brought to a settled +12 dB by the reset, then asked for 0 dB. The
        // second reset below goes to one of them only, so the two differ just in whether the move
        // glides.
        rig->set ("gain1", 12.0f);
        (*rig)->reset();
        rig->set ("gain1", 0.0f);
    }
    snapped->reset();

    float early[2] = {}, late[2] = {};
    // The early window is the first 144 samples, three periods of the 1 kHz sine at 48 kHz, and
    // the late one starts after 4800 samples, or 100 ms. What lies between is ignored. A period is
    // 48 samples, so the sine's peak falls on a sample and a flat bell gives a peak of 0.1.
    for (int s = 0; s < 9600; ++s)
    {
        const float x = 0.1f * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * s / 48000.0);
        const float a = snapped.step (x).left, b = glided.step (x).left;
        float* slot = s < 144 ? early : s > 4800 ? late : nullptr;
        if (slot != nullptr)
        {
            slot[0] = std::max (slot[0], std::abs (a));
            slot[1] = std::max (slot[1], std::abs (b));
        }
    }
    EXPECT_NEAR (early[0], 0.1f, 1e-3); // at once after the reset
    EXPECT_GT (early[1], 0.15f);        // still on its way down from +12 dB
    EXPECT_NEAR (late[1], late[0], 1e-4);
}

// The limit shows as equal coefficients. At 32 kHz, 14400 Hz is 0.45 of the sample rate, and a
// request for 20000 Hz, above half the rate, must give the same bell as a request for 14400 Hz.
TEST (BellEQ, DesignLimitsItsFrequency)
{
    ModuleRig rig ("filter.belleq", 32000.0);
    auto& bell = dynamic_cast<BellEQModule&> (*rig);
    const auto high = bell.designBell (20000.0f, 6.0f, 1.0f), limited = bell.designBell (14400.0f, 6.0f, 1.0f);
    EXPECT_EQ (high.b1, limited.b1);
    EXPECT_EQ (high.a2, limited.a2);
    // The id helpers only join a prefix and the number. An index that belongs to no bell still
    // gives a string, as -1 does here, so callers have to check the range themselves.
    EXPECT_EQ (freqParamId (2), "freq2");
    EXPECT_EQ (gainParamId (-1), "gain-1");
    EXPECT_EQ (qParamId (10), "q10");
}

TEST (BellEQDisplay, DotsCableTargetsAndAxes)
{
    ModuleRig rig ("filter.belleq");
    rig.set ("freq1", 1000.0f).set ("gain1", 13.0f);
    BellEQDisplay display (*rig);
    display.setSize (300, 104);

    // The frequency axis is logarithmic over three decades: x = width × log (f / 20) / log (1000).
    // For 1000 Hz on 300 pixels that is 300 × 3.912 / 6.908, about 169.9.
    EXPECT_NEAR (display.xToFrequency (0.0f), 20.0, 1e-9);
    EXPECT_NEAR (display.xToFrequency (300.0f), 20000.0, 1e-6);
    EXPECT_NEAR (display.frequencyToX (20000.0), 300.0f, 1e-3);
    EXPECT_NEAR (display.frequencyToX (1000.0), 300.0f * std::log (50.0) / std::log (1000.0), 1e-3);

    const auto dot = display.bandPosition (1);
    // Coordinates are cut to whole pixels, not rounded, so 169.9 becomes 169. A gain of 13 dB
    // lifts the dot a quarter of the height above the middle: 104 × 0.25 = 26.
    EXPECT_EQ (dot, juce::Point<int> ((int) display.frequencyToX (1000.0), (int) (104 * (0.5 - 0.25))));
    // The catch area reaches a little past the dot's centre: 5 pixels off on both axes still hits
    // bell 1, 12 pixels to the side hits nothing and gives -1.
    EXPECT_EQ (display.bandAt (dot + juce::Point<int> (5, 5)), 1);
    EXPECT_EQ (display.bandAt (dot + juce::Point<int> (12, 0)), -1);
    EXPECT_EQ (display.paramAt (dot), "freq1");
    EXPECT_EQ (display.positionOf ("freq2"), display.bandPosition (2));
    // Only a bell's frequency parameter has a place on the curve. Gain and Q ids answer (-1, -1),
    // the same answer as for a target that isn't there.
    EXPECT_EQ (display.positionOf ("gain0"), juce::Point<int> (-1, -1));
    EXPECT_EQ (display.positionOf ("q2"), juce::Point<int> (-1, -1));

    // Two dots in one place: the lower bell wins.
    rig.set ("freq2", 1000.0f).set ("gain2", 13.0f);
    EXPECT_EQ (display.bandAt (dot), 1);

    // Once the module is gone the display answers nothing.
    rig.module.reset();
    EXPECT_EQ (display.paramAt (dot), juce::String());
    EXPECT_EQ (display.positionOf ("freq1"), juce::Point<int> (-1, -1));
    EXPECT_EQ (display.bandAt (dot), -1);
    // Painting without a module has no expected picture. The check is that the call returns
    // without touching the module that was destroyed above.
    juce::Image image (juce::Image::ARGB, 300, 104, true);
    juce::Graphics g (image);
    display.paint (g);
}

// The wheel over a dot sets that bell's Q to (deltaY x 0.6 + 1) times its
// knob value, held to 0.2 .. 8; over no dot it does nothing. The card's
// knobs are told after every change.
TEST (BellEQDisplay, WheelOverADotStepsItsQWithinItsRange)
{
    ModuleRig rig ("filter.belleq");
    rig.set ("freq1", 1000.0f).set ("gain1", 0.0f).set ("q1", 1.0f);
    BellEQDisplay display (*rig);
    display.setSize (300, 104);
    int told = 0;
    // Counts the calls that tell the card's knobs to refresh, so the steps below can check for
    // exactly one per wheel move.
    display.refreshControlsExceptHeld = [&told] { ++told; };
    // Builds a wheel event by hand at a point in the display's own coordinates and passes it
    // straight to the handler, so no window or real mouse movement is needed.
    const auto wheel = [&] (juce::Point<int> at, float deltaY) {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        const auto p = at.toFloat();
        const auto now = juce::Time::getCurrentTime();
        display.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f,
                                                  0.0f, 0.0f, 0.0f, &display, &display, now, p, now, 1, false),
                                details);
    };
    // Taken once for the whole run: the wheel changes only Q, which has no part in where the dot
    // sits, so the point stays on the dot.
    const auto dot = display.bandPosition (1);
    struct Step
    {
        float deltaY, q;
    };
    // Each row starts from the Q the row before left behind, so their order matters. From 1.0, a
    // delta of 0.5 multiplies by 1.3, giving 1.3 and then 1.69; -0.5 multiplies by 0.7, giving
    // 1.183. A delta of 10 would give 13.25 and is held to 8, -1.6 multiplies by 0.04 to reach
    // 0.32, and the last rows stop at 0.2.
    const Step steps[] = { { 0.5f, 1.3f }, { 0.5f, 1.69f }, { -0.5f, 1.183f }, { 1.0f, 1.8928f }, { 10.0f, 8.0f },
                           { 0.5f, 8.0f }, { -1.6f, 0.32f }, { -0.5f, 0.224f }, { -0.5f, 0.2f }, { -0.5f, 0.2f } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.deltaY);
        const int before = told;
        wheel (dot, step.deltaY);
        EXPECT_NEAR (rig->getKnobValue ("q1"), step.q, 1.0e-5f);
        // The knobs are told even when the limit leaves Q where it was, as in the second row that
        // ends at 8 and the last one at 0.2.
        EXPECT_EQ (told, before + 1);
    }
    for (const char* other : { "q0", "q2" })
        EXPECT_EQ (rig->getKnobValue (other), 1.0f) << other;

    rig.set ("q1", 1.0f);
    const int before = told;
    wheel (dot + juce::Point<int> (40, 0), 0.5f);
    EXPECT_EQ (rig->getKnobValue ("q1"), 1.0f) << "no dot there";
    EXPECT_EQ (told, before);
}

//==============================================================================
TEST (ShelfEQ, SoundMatchesTheCookbookSections)
{
    struct Case
    {
        std::vector<std::pair<const char*, float>> settings;
    };
    // The cases cover the three gains with their own Qs, the low and high bands in their other
    // mode, and the mid band's other mode together with the output gain.
    for (const auto& c : { Case { { { "lowGain", 9.0f },
                                    { "lowQ", 2.0f },
                                    { "midGain", -7.0f },
                                    { "midQ", 3.0f },
                                    { "highGain", 5.0f },
                                    { "highQ", 0.5f } } },
                           Case { { { "lowMode", 1.0f },
                                    { "lowFreq", 300.0f },
                                    { "lowQ", 3.0f },
                                    { "highMode", 1.0f },
                                    { "highFreq", 4000.0f },
                                    { "highQ", 2.0f } } },
                           Case { { { "midMode", 1.0f },
                                    { "midQ", 1.5f },
                                    { "lowGain", -12.0f },
                                    { "highGain", -3.0f },
                                    { "output", -4.0f } } } })
    {
        float values[13];
        {
            // The probe is only there to read back the thirteen knob values, defaults included, in
            // the order of shelfEqParamIds. designShelfEqBands takes its values by position, so
            // the two orders have to agree.
            ModuleRig probe ("filter.shelfeq");
            for (auto& [id, v] : c.settings)
                probe.set (id, v);
            for (int i = 0; i < 13; ++i)
                values[i] = probe->getKnobValue (shelfEqParamIds[i]);
        }
        const auto sections = designShelfEqBands (values, 48000.0);
        for (double f : { 40.0, 120.0, 300.0, 1000.0, 1100.0, 3000.0, 6000.0, 15000.0 })
        {
            ModuleRig rig ("filter.shelfeq");
            for (auto& [id, v] : c.settings)
                rig.set (id, v);
            // The last value is the output gain in dB. The sections run in series, so their
            // magnitudes multiply and their dB values can be added to it.
            double expected = values[12];
            for (auto& s : sections)
                expected += 20.0 * std::log10 (std::abs (s.response (2.0 * filtermath::pi * f / 48000.0)));
            // Points predicted at -60 dB or below are left out: so little signal remains there
            // that a 0.05 dB comparison would say little. A perfect null, whose logarithm is minus
            // infinity, drops out here too.
            if (expected > -60.0)
                EXPECT_NEAR (rig.measureGainDb (f, 0.01, 0.3), expected, 0.05) << f;
        }
    }
}

TEST (ShelfEQ, ChangesArriveWithinThirtyTwoSamplesAsAStep)
{
    ModuleRig rig ("filter.shelfeq");
    for (int s = 0; s < 100; ++s)
        rig.step (0.5f);
    // -6.0206 dB is a factor of 0.5, so a settled 0.5 has to become 0.25.
    rig.set ("output", -6.0206f);
    int changedAt = -1;
    // The search runs to 40 samples, past the allowed 32, so a late change fails with the sample
    // it arrived at instead of looking like one that never came.
    for (int s = 0; s < 40 && changedAt < 0; ++s)
        if (std::abs (rig.step (0.5f).left - 0.25f) < 1e-4)
            changedAt = s;
    EXPECT_GE (changedAt, 0);
    EXPECT_LT (changedAt, 32);
}

TEST (ShelfEQ, HiCutSitsAtItsLimit)
{
    const float values[13] = { 0, 120, 0, 0.71f, 0, 1000, 0, 0.8f, 1, 20000, 0, 0.71f, 0 };
    const float limited[13] = { 0, 120, 0, 0.71f, 0, 1000, 0, 0.8f, 1, 19845, 0, 0.71f, 0 };
    // The limit is 0.45 of the sample rate, 44100 × 0.45 = 19845 Hz. Index 2 is the high band's
    // section, and the two value lists differ only in that band's frequency.
    const auto a = designShelfEqBands (values, 44100.0), b = designShelfEqBands (limited, 44100.0);
    EXPECT_NEAR (a[2].b0, b[2].b0, 1e-12);
    EXPECT_NEAR (a[2].a1, b[2].a1, 1e-12);
}

//==============================================================================
TEST (PitchEQ, NoKeysOrNothingToDoPassesAtTheGain)
{
    // This module has a boost but no key for it to act on, so just the gain remains: 6.0206 dB is
    // a factor of 2. The other has all twelve keys on and must return the input bit for bit, which
    // a filter running with flat settings need not do.
    ModuleRig none ("fx.pitcheq");
    none.set ("gain", 6.0206f).set ("boost", 12.0f);
    ModuleRig all ("fx.pitcheq");
    for (int k = 0; k < 12; ++k)
        all.set ("nc" + juce::String (k), 1.0f);
    TestNoise noise;
    for (int s = 0; s < 500; ++s)
    {
        const float x = noise.next();
        ASSERT_NEAR (none.step (x).left, 2.0f * x, 1e-5);
        ASSERT_EQ (all.step (x).left, x);
    }
    EXPECT_FALSE (dynamic_cast<PitchEQModule&> (*all).isActive());
}

std::vector<float> pitchEqOutput (ModuleRig& rig, int samples)
{
    // The noise source is made anew on every call, so each module compared hears the same samples
    // and the outputs can be compared exactly.
    TestNoise noise;
    std::vector<float> out;
    for (int s = 0; s < samples; ++s)
        out.push_back (rig.step (noise.next()).left);
    return out;
}

TEST (PitchEQ, RangeOrderAndRebuildsGiveTheSameBank)
{
    // The toggled module never sets its range, so its match with the others also depends on 36 and
    // 96 being the defaults.
    ModuleRig forward ("fx.pitcheq"), backward ("fx.pitcheq"), toggled ("fx.pitcheq");
    forward.set ("nc4", 1.0f).set ("rangeLo", 36.0f).set ("rangeHi", 96.0f);
    backward.set ("nc4", 1.0f).set ("rangeLo", 96.0f).set ("rangeHi", 36.0f);

    // Moving the keys away and back reuses the cached designs: same bank.
    toggled.set ("nc4", 1.0f);
    pitchEqOutput (toggled, 300);
    toggled.set ("nc4", 0.0f).set ("nc9", 1.0f);
    pitchEqOutput (toggled, 300);
    toggled.set ("nc9", 0.0f).set ("nc4", 1.0f);
    // The block start comes first so that the bank for the restored keys is in place, and the
    // reset then clears what the earlier noise left in the filters. In the other order the key
    // change would still be waiting.
    toggled->beginBlock();
    toggled->reset();

    const auto a = pitchEqOutput (forward, 3000);
    EXPECT_EQ (pitchEqOutput (backward, 3000), a);
    EXPECT_EQ (pitchEqOutput (toggled, 3000), a);
}

TEST (PitchEQ, ModulatedKeyChangesTheBankAtTheNextBlock)
{
    ModuleRig rig ("fx.pitcheq");
    auto& eq = dynamic_cast<PitchEQModule&> (*rig);
    rig.step (0.0f);
    EXPECT_EQ (eq.getAppliedMask(), 0);
    // Modulation is written straight into the module's array at the parameter's index and adds to
    // the knob, so a key knob at 0 plus 1 counts as on.
    rig->modulation[(size_t) rig->findParamIndex ("nc2")] = 1.0f;
    // One step has already run, so a further full block is sure to cross the next block start,
    // where the modulated key is read.
    for (int s = 0; s < ModuleRig::blockSize; ++s)
        rig.step (0.0f);
    // Bit k of the mask stands for key nck, so nc2 alone gives 4.
    EXPECT_EQ (eq.getAppliedMask(), 1 << 2);
    EXPECT_TRUE (eq.isActive());

    // Modulating Lo alone does nothing until something asks for a rebuild.
    rig->modulation[(size_t) rig->findParamIndex ("rangeLo")] = 60.0f;
    for (int s = 0; s < 3 * ModuleRig::blockSize; ++s)
        rig.step (0.0f);
    // The reference has the same key but no modulation on Lo. Resetting both removes their
    // different pasts, and equal output then shows that the bank still has the unmodulated range;
    // the reset itself must not rebuild it.
    ModuleRig reference ("fx.pitcheq");
    reference.set ("nc2", 1.0f);
    reference.step (0.0f);
    rig->reset();
    reference->reset();
    EXPECT_EQ (pitchEqOutput (rig, 2000), pitchEqOutput (reference, 2000));
}

TEST (PitchEQKeyboard, KeysAndCableTargets)
{
    ModuleRig rig ("fx.pitcheq");
    PitchEQKeyboard keys (*rig);
    keys.setSize (140, 46);
    // Seven white keys share the 140 pixels, 20 each. Black keys sit across the boundaries in the
    // upper part and win there over the white key beneath.
    const float kw = 20.0f;
    EXPECT_EQ (keys.noteClassAt ({ 1.0f, 40.0f }), 0);
    EXPECT_EQ (keys.noteClassAt ({ kw - 2.0f, 5.0f }), 1);  // C# over the C/D boundary
    EXPECT_EQ (keys.noteClassAt ({ kw - 2.0f, 30.0f }), 0); // below the black key
    EXPECT_EQ (keys.noteClassAt ({ 6.5f * kw, 40.0f }), 11);
    EXPECT_EQ (keys.noteClassAt ({ 5.0f * kw + 1.0f, 5.0f }), 8);
    // noteClassAt holds a point beyond the right edge to the last key, while paramAt below gives
    // an empty id for a point outside the keyboard.
    EXPECT_EQ (keys.noteClassAt ({ 500.0f, 5.0f }), 11);

    EXPECT_EQ (keys.paramAt ({ 3 * 20 + 10, 40 }), "nc5");
    EXPECT_EQ (keys.paramAt ({ -1, 10 }), juce::String());
    // A white key's target is at its middle, low down: 10 for the first key. A black key's is on
    // its boundary, higher up: nc6 lies between the fourth and fifth white keys, at 4 × 20 = 80.
    EXPECT_EQ (keys.positionOf ("nc0"), juce::Point<int> (10, 36));
    EXPECT_EQ (keys.positionOf ("nc6"), juce::Point<int> (80, 13));
    EXPECT_EQ (keys.positionOf ("dampen"), juce::Point<int> (-1, -1));
    EXPECT_EQ (keys.positionOf ("nc12"), juce::Point<int> (-1, -1));

    juce::Image image (juce::Image::ARGB, 140, 46, true);
    juce::Graphics g (image);
    keys.paint (g);
}

//==============================================================================
float settlePosition (ModuleRig& rig, int samples)
{
    for (int s = 0; s < samples; ++s)
        rig.step();
    // The wah's second output carries the sweep position, 0 to 1, which lets the tests follow it
    // without measuring the filter.
    return rig.out[1].left;
}

TEST (Wah, PedalSweepsBetweenLowAndHigh)
{
    for (auto [position, peakFrequency] : { std::pair<float, double> { 0.0f, 380.0 }, { 100.0f, 2200.0 } })
    {
        ModuleRig rig ("fx.wah");
        rig.set ("mode", 2.0f).set ("position", position);
        EXPECT_NEAR (settlePosition (rig, 4800), position * 0.01f, 1e-4);
        // The peak is located by comparison only: the gain at the expected frequency must beat the
        // gain a fifth below and a quarter above it.
        const double at = rig.measureGainDb (peakFrequency);
        EXPECT_GT (at, rig.measureGainDb (peakFrequency * 0.8));
        EXPECT_GT (at, rig.measureGainDb (peakFrequency * 1.25));
    }
}

// Auto: an envelope follower on the input's level moves the sweep to
// clamp((30 s² + 0.5) × level); the follower rises with Attack and falls with
// Release, and the position follows through its 3 ms smoothing.
TEST (Wah, AutoModeFollowsTheInputsLevel)
{
    struct Case
    {
        float level, sens;
    };
    for (const auto c : { Case { 0.05f, 60.0f }, Case { 0.02f, 60.0f }, Case { 0.05f, 0.0f }, Case { 0.03f, 100.0f },
                          Case { 0.2f, 60.0f } })
    {
        ModuleRig rig ("fx.wah");
        const double s = c.sens * 0.01;
        // With Sens at 60 % the factor is 30 × 0.36 + 0.5 = 11.3, so a level of 0.05 gives 0.565,
        // and 0.2 would give 2.26 and is held to 1. At 0 % the 0.5 still leaves a small sweep:
        // 0.05 gives 0.025.
        const double b = std::min (1.0, (30.0 * s * s + 0.5) * c.level);
        rig.set ("mode", 0.0f).set ("sens", c.sens);
        // Flipping the sign on every sample keeps the absolute value constant, so the follower
        // settles at the level without the ripple a sine would cause.
        for (int i = 0; i < 9600; ++i)
            rig.step (i % 2 ? c.level : -c.level); // |x| stays at the level
        EXPECT_NEAR (rig.out[1].left, b, 1e-3) << c.level << " at " << c.sens << " %";
    }

    // The onset and the fall, at 48 kHz: Attack 8 ms, Release 180 ms, and
    // the 3 ms smoothing of the position behind the follower.
    const double b = (30.0 * 0.36 + 0.5) * 0.05;
    // Gives the share of the way still to go after time t: 1 at the start, falling towards 0. For
    // the attack at 8 ms it is about 0.547, so the position should have reached 0.453 of b. It
    // divides by tau - 0.003, so tau can't be 3 ms itself.
    const auto behind = [] (double t, double tau) { // one pole of 3 ms after an exponential of tau
        return (tau * std::exp (-t / tau) - 0.003 * std::exp (-t / 0.003)) / (tau - 0.003);
    };
    ModuleRig rig ("fx.wah");
    rig.set ("mode", 0.0f);
    for (int i = 0; i < 384; ++i) // 8 ms
        rig.step (0.05f);
    EXPECT_NEAR (rig.out[1].left, b * (1.0 - behind (0.008, 0.008)), 0.01 * b);
    // A full second at the level completes the rise, so the fall starts from b. After one release
    // time about 0.374 of it should be left.
    for (int i = 0; i < 48000; ++i)
        rig.step (0.05f);
    for (int i = 0; i < 8640; ++i) // 180 ms of silence
        rig.step (0.0f);
    EXPECT_NEAR (rig.out[1].left, b * behind (0.18, 0.18), 0.01 * b);
}

TEST (Wah, PedalInOverridesWithDepthZero)
{
    // A full pedal input with modDepth at 100 takes the position to 1, and at -100 to 0, whichever
    // mode is chosen. Depth is at zero so the mode's own movement can't hide the result.
    for (auto [modDepth, expected] : { std::pair<float, float> { 100.0f, 1.0f }, { -100.0f, 0.0f } })
        for (float mode : { 0.0f, 1.0f, 2.0f })
        {
            ModuleRig rig ("fx.wah");
            rig.set ("mode", mode).set ("depth", 0.0f).set ("modDepth", modDepth);
            rig.in[1] = { 1.0f, 1.0f };
            EXPECT_NEAR (settlePosition (rig, 4800), expected, 1e-4);
        }
}

TEST (Wah, SyncedLfoFollowsTheTempo)
{
    ModuleRig rig ("fx.wah");
    rig.set ("mode", 1.0f).set ("division", 3.0f); // "1/4"
    rig->setTempo (120.0);
    int crossings = 0;
    // The first 4800 samples let the smoothing settle before counting. The count then spans whole
    // cycles, four of 24000 samples, so the phase it starts at doesn't change the number of
    // crossings.
    float last = settlePosition (rig, 4800) - 0.5f;
    for (int s = 0; s < 96000; ++s)
    {
        const float p = rig.step()[1].left - 0.5f;
        if ((p >= 0.0f) != (last >= 0.0f))
            ++crossings;
        last = p;
    }
    EXPECT_EQ (crossings, 8); // two cycles a second for two seconds
}

// Every tempo division of the synced LFO, by the name its Sync choice shows,
// runs one sweep in that many beats: at 120 BPM and 48 kHz a beat is 24000
// samples. The sweep rises through its middle once a cycle.
TEST (Wah, SyncedLfoRunsEachDivisionInItsBeats)
{
    const std::pair<const char*, double> divisions[] = {
        { "1/1", 4.0 },         { "1/2", 2.0 },   { "1/4", 1.0 },    { "1/4T", 2.0 / 3.0 },
        { "1/4.", 1.5 },        { "1/8", 0.5 },   { "1/8T", 1.0 / 3.0 }, { "1/8.", 0.75 },
        { "1/16", 0.25 },       { "1/16T", 1.0 / 6.0 }, { "1/16.", 0.375 }, { "1/32", 0.125 },
    };
    for (int k = 0; k < 12; ++k)
    {
        const auto [name, beats] = divisions[k];
        ModuleRig rig ("fx.wah");
        const auto* sync = rig->info->findParam ("division");
        ASSERT_NE (sync, nullptr);
        // The choice has one more entry than the table, because "Free" comes first. Division k of
        // the table is therefore option k + 1, here and where the knob is set.
        ASSERT_EQ (sync->options.size(), 13);
        EXPECT_EQ (sync->options[0], "Free");
        EXPECT_EQ (sync->options[k + 1], name);

        rig.set ("mode", 1.0f).set ("division", (float) (k + 1));
        rig->setTempo (120.0);
        const double period = beats * 24000.0;
        std::vector<int> rises;
        float last = rig.step()[1].left;
        // Three rises are two full periods apart, so four periods are enough wherever the sweep
        // starts. The bound also ends the loop if the LFO stands still.
        for (int s = 1; rises.size() < 3 && s < (int) (period * 4.0); ++s)
        {
            const float p = rig.step()[1].left;
            if (last < 0.5f && p >= 0.5f)
                rises.push_back (s);
            last = p;
        }
        ASSERT_EQ (rises.size(), 3u) << name;
        // Distances between rises are compared, not their positions, so the starting phase and the
        // constant lag of the smoothing cancel out. A beat of 1/4T is 2/3 × 24000 = 16000 samples.
        EXPECT_NEAR (rises[1] - rises[0], period, 2.0) << name;
        EXPECT_NEAR (rises[2] - rises[1], period, 2.0) << name;
    }
}

TEST (Wah, DryWetZeroPassesTheInputWhileThePositionMoves)
{
    ModuleRig rig ("fx.wah");
    rig.set ("mix", 0.0f).set ("mode", 2.0f).set ("position", 80.0f);
    TestNoise noise;
    for (int s = 0; s < 1000; ++s)
    {
        const float x = noise.next();
        // Exact equality means the dry signal must not be altered even by rounding when the mix is
        // zero.
        ASSERT_EQ (rig.step (x).left, x);
    }
    // The position has to keep moving towards 0.8 although the wet sound is unheard. 1000 samples
    // are about 21 ms, several times its 3 ms smoothing.
    EXPECT_GT (rig.out[1].left, 0.7f);
}

TEST (Wah, SyncDivisionNames)
{
    const auto& names = getSyncDivisionNames();
    // The same address on both calls shows that one shared list is handed out, not a new one each
    // time.
    EXPECT_EQ (&names, &getSyncDivisionNames());
    ASSERT_EQ (names.size(), 12);
    EXPECT_EQ (names[3], "1/4T");
    EXPECT_EQ (names[11], "1/32");
    // An index outside the list is held to its nearest end: 99 gives the last entry, 1/32, and -3
    // the first, 1/1.
    EXPECT_DOUBLE_EQ (getSyncDivisionBeats (99), 0.125);
    EXPECT_DOUBLE_EQ (getSyncDivisionBeats (-3), 4.0);
}
} // namespace

// The hosted instrument's bell EQ card runs the same bells as the catalogue's:
// sample for sample, through a knob move that glides, and the same curve.
TEST (BellEQ, TheHostedInstrumentsCardSoundsTheSame)
{
    ModuleRig catalogue ("filter.belleq");
    auto made = brvl_wavelorn::ModuleFactory::instance().createInstance ("filter.belleq");
    // The hosted class has the same name in another namespace, so it is written out in full. The
    // pointer only borrows the module; made owns it and has to outlive it.
    auto* hosted = dynamic_cast<brvl_wavelorn::BellEQModule*> (made.get());
    ASSERT_NE (hosted, nullptr);
    hosted->prepare (48000.0);
    const std::pair<const char*, float> settings[] = { { "freq0", 180.0f }, { "gain0", -9.0f }, { "q0", 0.7f },
                                                       { "gain1", 7.5f },   { "q1", 4.0f },    { "gain2", 12.0f } };
    for (const auto& [id, value] : settings)
    {
        catalogue.set (id, value);
        hosted->setParameter (id, value);
    }
    // Both are reset after their knobs are set, so they start settled at the same values and not
    // in the middle of a glide.
    catalogue->reset();
    hosted->reset();

    TestNoise noise;
    brvl_wavelorn::brimvale::StereoFrame in[1], out[1];
    for (int s = 0; s < 4800; ++s)
    {
        // Moving the frequency halfway through makes the glide itself part of the comparison. Both
        // modules get the change before the sample is processed, or their glides would start a
        // sample apart.
        if (s == 2400)
        {
            catalogue.set ("freq1", 3000.0f);
            hosted->setParameter ("freq1", 3000.0f);
        }
        const float left = noise.next(), right = noise.next();
        const auto expected = catalogue.step (left, right);
        // The rig starts blocks for its own module. The hosted one runs without a rig, so the test
        // calls beginBlock at the same interval, before the block's first sample.
        if (s % ModuleRig::blockSize == 0)
            hosted->beginBlock();
        in[0] = { left, right };
        hosted->process (in, out);
        ASSERT_EQ (out[0].left, expected.left) << s;
        ASSERT_EQ (out[0].right, expected.right) << s;
    }
    auto& bell = dynamic_cast<BellEQModule&> (*catalogue);
    // Checked after the run, so both curves include the moved freq1.
    for (double f : { 40.0, 180.0, 1000.0, 3000.0, 12000.0 })
        EXPECT_DOUBLE_EQ (hosted->responseDb (f), bell.responseDb (f)) << f;
}
