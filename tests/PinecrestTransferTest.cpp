// Moving a Pinecrest sound between its engines: the figures of the unit and
// curve conversions, what is dropped or packed, what the way back resets and
// keeps, and that a transferred sound still plays.

#include "PinecrestTestRig.h"
#include "SignalTestSupport.h"
#include "hosted/pinecrest/engine/PinecrestTransfer.h"

using namespace PinecrestTest;
using namespace brvl_pinecrest;

namespace
{
// Reads the modelled side of the state as a patch. The references must be bound to the state
// before toPatch can read through them.
OriginalPatch originalOf (PinecrestAudioProcessor& p)
{
    OriginalParamRefs refs;
    refs.bind (p.state);
    return refs.toPatch (120.0);
}

// What the modelled cutoff plays at 44.1 kHz, in hertz.
double modelledCutoffHz (double position)
{
    // The cutoff in octaves above 78.125 Hz, divided by 8: 20000 Hz is 256 times as high, which is
    // 8 octaves and gives 1.
    const double u = std::log2 (cutoffHz (position) / 78.125) / 8.0;
    // Undoes the filter's coefficient, 2 * sin(pi * f / 44100). A coefficient of 1 gives
    // asin(0.5), a sixth of pi, and so 7350 Hz, the limit the cases below expect.
    return std::asin (0.5 * cutoffCoefficient44k (u)) * 44100.0 / juce::MathConstants<double>::pi;
}

// Empties every slot, so that a test's own routes are the only ones the transfer finds to pack.
void clearNativeMatrix (PinecrestAudioProcessor& p)
{
    for (int k = 0; k < numMatrixSlots; ++k)
    {
        set (p, matrixSrcId (k), 0);
        set (p, matrixAmtId (k), 0);
        set (p, matrixDstId (k), 0);
    }
}
} // namespace

TEST (PinecrestTransfer, CutoffIsMatchedAtFortyFourOneAndHeldBelowTheModelledLimit)
{
    struct Case
    {
        double nativeHz;
        int type;
        double modelledHz; // what the modelled filter then plays
        double backHz;     // and what the native filter gets on the way back
    };
    // In the third case 6000 / 0.76 is about 7895 Hz, above the limit, so it is held to 7350 and
    // returns as 5586. In the fourth 500 / 0.76 is about 658 Hz, below it, so the 500 survives the
    // round trip.
    const Case cases[] = {
        { 9000.0, 0, 7350.0, 7350.0 },            // above the limit: held to it
        { 1000.0, 1, 1000.0, 1000.0 },            // below: matched
        { 6000.0, 2, 7350.0, 7350.0 * 0.76 },     // LP24+ is compared at cutoff / 0.76
        { 500.0, 2, 500.0 / 0.76, 500.0 },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, because the way back overwrites the native values of the
        // one before.
        PinecrestAudioProcessor p;
        set (p, ids::f_cut, c.nativeHz);
        set (p, ids::f_type, c.type);
        EXPECT_EQ (transferNativeToOriginal (p.state), "TRANSFERRED TO ORIGINAL");
        const auto patch = originalOf (p);
        EXPECT_EQ (patch.filterType, c.type);
        EXPECT_NEAR (modelledCutoffHz (patch.cutoff), c.modelledHz, c.modelledHz * 2e-4) << c.nativeHz;
        EXPECT_EQ (transferOriginalToNative (p.state), "TRANSFERRED TO NATIVE");
        // The allowed error is a fraction of the expected cutoff, and ten times as wide as on the
        // way there.
        EXPECT_NEAR (plain (p, ids::f_cut), c.backHz, c.backHz * 2e-3) << c.nativeHz;
    }
}

TEST (PinecrestTransfer, DetuneTravelsInTheModelledStepsAndComesBackOnTheirGrid)
{
    PinecrestAudioProcessor p;
    set (p, ids::o1_detune, 10.0);
    set (p, ids::o2_detune, -10.0);
    transferNativeToOriginal (p.state);
    // What travels is the distance between the two oscillators, 10 - (-10) = 20, halved and
    // divided by 4.015.
    EXPECT_NEAR (originalOf (p).detune, 20.0 * 0.5 / 4.015, 1e-4); // 2.4907
    transferOriginalToNative (p.state);
    // The way back gives 2.4 * 4.015 = 9.636, so the 2.4907 returns as 2.4 and the round trip does
    // not restore the 10 exactly.
    EXPECT_NEAR (plain (p, ids::o1_detune), 9.636, 1e-3);
    EXPECT_NEAR (plain (p, ids::o2_detune), -9.636, 1e-3);
}

TEST (PinecrestTransfer, WavesMapByNameBothWaysAndUnknownOnesBecomeSawtooth)
{
    const auto native = getOscWaveChoices();
    struct Case
    {
        const char* nativeName;
        const char* modelledName;
        const char* backName;
    };
    // The trip loses information: Noise and Table have no modelled wave, become Sawtooth and
    // return as Saw. The other four come back as they went.
    const Case cases[] = { { "Tri", "Triangle", "Tri" },   { "Saw", "Sawtooth", "Saw" },
                           { "Square", "Square1", "Square" }, { "Sine", "Sine", "Sine" },
                           { "Noise", "Sawtooth", "Saw" }, { "Table", "Sawtooth", "Saw" } };
    for (const auto& c : cases)
    {
        PinecrestAudioProcessor p;
        set (p, ids::o1_wave_a, native.indexOf (c.nativeName));
        // The octave choice is an index counted from -2, so 4 stands for +2 and arrives as the
        // range 2.
        set (p, ids::o2_oct_b, 4); // "+2"
        transferNativeToOriginal (p.state);
        const auto patch = originalOf (p);
        // The names are C strings, so their text is compared, not their addresses.
        EXPECT_STREQ (a3WaveNames[patch.osc1WaveA], c.modelledName) << c.nativeName;
        EXPECT_EQ (patch.osc2RangeB, 2);
        transferOriginalToNative (p.state);
        EXPECT_EQ (native[(int) plain (p, ids::o1_wave_a)], c.backName) << c.nativeName;
        EXPECT_EQ ((int) plain (p, ids::o2_oct_b), 4);
    }
}

TEST (PinecrestTransfer, MatrixSlotsWithoutCounterpartAreDroppedAndTheRestPackedAndScaled)
{
    PinecrestAudioProcessor p;
    // Slots and pitch offsets are emptied first, since the pitch offsets take matrix slots in the
    // modelled engine as well.
    clearNativeMatrix (p);
    set (p, ids::o1_pitch, 0);
    set (p, ids::o2_pitch, 0);
    const auto src = getModSourceNames();
    const auto dst = getModDestNames();
    // Slot 1: LFO 2 has no counterpart; slot 2: to the noise level neither;
    // slot 3: LFO 1 to the cutoff; slot 4: velocity to osc 1 pitch.
    const std::tuple<const char*, double, const char*> slots[] = { { "LFO 2", 50.0, "Filter Cutoff" },
                                                                  { "LFO 1", 50.0, "Noise Amplitude" },
                                                                  { "LFO 1", 40.0, "Filter Cutoff" },
                                                                  { "Velocity", -30.0, "Osc 1 Pitch" } };
    int k = 0;
    for (const auto& [s, a, d] : slots)
    {
        // indexOf returns -1 for an unknown name. Stopping here keeps a renamed source from being
        // set as a meaningless index.
        ASSERT_GE (src.indexOf (s), 0) << s;
        ASSERT_GE (dst.indexOf (d), 0) << d;
        set (p, matrixSrcId (k), src.indexOf (s));
        set (p, matrixAmtId (k), a);
        set (p, matrixDstId (k), dst.indexOf (d));
        ++k;
    }
    set (p, ids::o1_pitch, 12.0);
    transferNativeToOriginal (p.state);
    const auto patch = originalOf (p);
    // Native slots 1 and 2 were dropped, so the third lands at index 0 and the fourth at index 1.
    EXPECT_EQ (patch.matrix[0].source, 9); // LFO 1
    EXPECT_EQ (patch.matrix[0].destination, 7);
    // 40 percent is 0.4, and the modelled cutoff route reaches 1.6 times as far, so the amount
    // becomes 0.25.
    EXPECT_NEAR (patch.matrix[0].amount, 0.4 / 1.6, 1e-4);
    EXPECT_EQ (patch.matrix[1].source, 3); // velocity
    EXPECT_EQ (patch.matrix[1].destination, 2);
    // The divisor is 4.015, the figure the detune uses too; -0.3 becomes about -0.0747.
    EXPECT_NEAR (patch.matrix[1].amount, -0.3 / (2.0 * 2.0075), 1e-4);
    // The fixed pitch offset becomes a constant route onto osc 1 pitch.
    EXPECT_EQ (patch.matrix[2].source, 10);
    EXPECT_EQ (patch.matrix[2].destination, 2);
    // The amount is not in semitones: it has to pass through the pitch curve to give the 12, so
    // the transfer must store the curve's inverse.
    EXPECT_NEAR (originalPitchCurve (patch.matrix[2].amount), 12.0, 0.01);
    // Source 0 marks an empty slot, and nothing may follow the three packed routes.
    EXPECT_EQ (patch.matrix[3].source, 0);

    transferOriginalToNative (p.state);
    // The constant route is recognised on the way back and turned into the pitch offset again.
    EXPECT_NEAR (plain (p, ids::o1_pitch), 12.0, 0.011);
    EXPECT_NEAR (plain (p, ids::o2_pitch), 0.0, 1e-6);
    EXPECT_EQ ((int) plain (p, matrixSrcId (0)), src.indexOf ("LFO 1"));
    // The scaling is undone: 0.25 * 1.6 is 0.4, or 40 percent.
    EXPECT_NEAR (plain (p, matrixAmtId (0)), 40.0, 0.02);
    EXPECT_EQ ((int) plain (p, matrixSrcId (1)), src.indexOf ("Velocity"));
    EXPECT_NEAR (plain (p, matrixAmtId (1)), -30.0, 0.02);
    EXPECT_EQ ((int) plain (p, matrixSrcId (2)), 0) << "the constant pitch route takes no native slot";
}

TEST (PinecrestTransfer, EnvelopesFadesVolumeAndVoicingConvert)
{
    PinecrestAudioProcessor p;
    // The times do not share one factor: an attack of 0.078 becomes 0.1, while a decay of 0.41
    // becomes 1.0.
    set (p, ids::a_att, 0.078);
    set (p, ids::a_dec, 0.41);
    set (p, ids::a_sus, 0.25);
    // The native fade is neutral at 0.5, which becomes 0; a value above it, such as 0.8, becomes a
    // positive fade.
    set (p, ids::a_fade, 0.5);
    set (p, ids::f_fade, 0.8);
    set (p, ids::a_vol, 0.7);
    set (p, ids::voice_mode, 2); // Legato
    transferNativeToOriginal (p.state);
    auto patch = originalOf (p);
    EXPECT_NEAR (patch.ampEnvelope.attack, 0.1, 1e-3);
    EXPECT_NEAR (patch.ampEnvelope.decay, 1.0, 1e-2);
    EXPECT_EQ (patch.ampEnvelope.fade, 0.0);
    EXPECT_GT (patch.filterEnvelope.fade, 0.0);
    EXPECT_NEAR (patch.volume, 91.0 / 181.0, 1e-3); // 0.7 is 0 dB
    // Native Legato becomes a single voice with glide mode 1, which is Held.
    EXPECT_EQ (patch.voices, 1);
    EXPECT_EQ (patch.glideMode, 1);

    // The way back: "all" with Held is Poly, mono with Held is Legato, no fade is 0.5.
    struct Voicing
    {
        int voicesIndex, glideMode, nativeMode;
    };
    // The glide mode alone does not decide. Held gives Poly at index 12 but Legato at index 0, and
    // index 0 with glide mode 2 gives native mode 1. Index 5 with glide mode 0 is Poly.
    for (const auto& v : { Voicing { 12, 1, 0 }, Voicing { 0, 1, 2 }, Voicing { 0, 2, 1 }, Voicing { 5, 0, 0 } })
    {
        set (p, ids::a3_voices, v.voicesIndex);
        set (p, ids::a3_glide_mode, v.glideMode);
        // The parameter holds the fade in normalised form, so a fade of 0 has to be converted
        // before it is set.
        set (p, originalEnvelopeId (false, "fade"), fadeNormalised (0.0));
        transferOriginalToNative (p.state);
        EXPECT_EQ ((int) plain (p, ids::voice_mode), v.nativeMode) << v.voicesIndex << " " << v.glideMode;
        EXPECT_NEAR (plain (p, ids::a_fade), 0.5f, 1e-6);
    }
}

TEST (PinecrestTransfer, TheWayBackResetsWhatTheModelledEngineLacksAndKeepsThePlayersSettings)
{
    PinecrestAudioProcessor p;
    // The first three settings must outlast the transfer. FM and noise after them must go to zero,
    // and the LFO settings to their defaults.
    set (p, ids::bend_range, 7);
    set (p, ids::tune, 12.5);
    set (p, ids::o1_wt_pos, 0.3);
    set (p, ids::fm, 4.0);
    set (p, ids::noise, 0.5);
    // LFOs are counted from 0, so these are the second and third, which the modelled engine has no
    // counterpart for.
    set (p, lfoRateId (1), 9.0);
    set (p, lfoWaveId (2), 4);
    transferOriginalToNative (p.state);
    EXPECT_FLOAT_EQ (plain (p, ids::bend_range), 7.0f);
    EXPECT_FLOAT_EQ (plain (p, ids::tune), 12.5f);
    EXPECT_FLOAT_EQ (plain (p, ids::o1_wt_pos), 0.3f);
    EXPECT_EQ (plain (p, ids::fm), 0.0f);
    EXPECT_EQ (plain (p, ids::noise), 0.0f);
    for (const auto& id : { lfoRateId (1), lfoWaveId (2) })
    {
        auto* parameter = p.state.getParameter (id);
        // Both sides are normalised values, so one check serves a rate and a wave choice alike.
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }
    // The first LFO is not reset like the others: the transfer gives it a mode of its own.
    EXPECT_EQ ((int) plain (p, lfoModeId (0)), 1);
}

TEST (PinecrestTransfer, ATransferredSoundPlaysItsPitchInTheOtherEngine)
{
    // Native saw -> modelled engine, and the factory sound -> native engine.
    for (const bool toOriginal : { true, false })
    {
        PinecrestAudioProcessor p;
        p.prepareToPlay (48000.0, 256);
        if (toOriginal)
        {
            plainNativeSaw (p);
            transferNativeToOriginal (p.state);
            // The engine is switched only after the transfer has filled the parameters that it
            // will play from.
            set (p, ids::engine, 1);
        }
        else
        {
            transferOriginalToNative (p.state);
            set (p, ids::engine, 0);
        }
        // Note 69 is A at 440 Hz, held for the whole second because no note-off follows.
        const auto out = render (p, 48000, { { 0, 69, 100 } });
        ASSERT_TRUE (allFinite (out.left));
        // The first quarter of a second is left out, so the start of the note does not disturb the
        // level or the pitch.
        const auto tail = slice (out.left, 12000, 48000);
        // A level is required first, because a count of zero crossings says nothing about a silent
        // output.
        EXPECT_GT (brimvale::test::rmsOf (tail, 0, tail.size()), 0.005) << toOriginal;
        // Three percent is about 13 Hz, roughly half a semitone, so a note that is a semitone off
        // fails.
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (tail, 48000.0), 440.0, 440.0 * 0.03) << toOriginal;
    }
}

TEST (PinecrestTransfer, EngineSnapshotsHoldOneSideEachAndPutItBack)
{
    PinecrestAudioProcessor p;
    const auto nativeSide = captureEngineParameters (p, EngineSide::native);
    const auto originalSide = captureEngineParameters (p, EngineSide::original);
    // The two snapshots and the engine choice make up the whole parameter list, so a new parameter
    // has to belong to one of the sides.
    EXPECT_EQ (nativeSide.size() + originalSide.size() + 1, (size_t) p.getParameters().size());
    for (const auto& e : nativeSide)
        EXPECT_FALSE (e.parameter->getParameterID().startsWith ("a3_") || e.parameter->getParameterID() == "engine");
    for (const auto& e : originalSide)
        EXPECT_TRUE (e.parameter->getParameterID().startsWith ("a3_"));

    // Both sides are changed after the snapshots were taken, but only the native one is restored.
    // Its cutoff must return to the captured 250 Hz.
    set (p, ids::f_cut, 5000);
    set (p, ids::a3_f_cut, 0.1);
    restoreEngineParameters (nativeSide);
    EXPECT_NEAR (plain (p, ids::f_cut), 250.0f, 0.01f);
    EXPECT_NEAR (plain (p, ids::a3_f_cut), 0.1f, 1e-6) << "the other side stays";
}
