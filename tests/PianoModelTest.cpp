// The piano model: a struck note sounds at its pitch, rings with decaying
// coupled strings, is stopped by the dampers on release, and the coupled
// unison modes add up to the strings' summed weights.

#include "SignalTestSupport.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "modules/physical/PianoModel.h"

#include <cstring>

#include <gtest/gtest.h>

using namespace brimvale;
using brimvale::physical::PianoModel;
using brimvale::test::ModuleDriver;
using brimvale::test::rmsOf;

namespace
{
constexpr double rate = 48000.0;

const char* const pianoTypes[] = { "osc.piano", "osc.feltpiano", "osc.midpiano", "osc.hardpiano" };
} // namespace

TEST (PianoModel, EveryVoicingStrikesRingsAndStaysFinite)
{
    for (const char* id : pianoTypes)
        for (int note : { 21, 45, 69, 96, 108 })
        {
            SCOPED_TRACE (juce::String (id) + " note " + juce::String (note));
            ModuleDriver d (id, rate);
            d->beginBlock();
            d->noteOn (0, note, false);
            d->setVelocity (0, 0.8f);
            const auto y = d.runVoice (0, (int) rate);
            ASSERT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 64.0f; }));
            EXPECT_GT (rmsOf (y, 0, 4800), 1e-4);
            auto* piano = dynamic_cast<PianoModel*> (d.module.get());
            ASSERT_NE (piano, nullptr);
            EXPECT_EQ (piano->getNoteState (0), 2); // the hammer has left
        }
}

TEST (PianoModel, A4SoundsAtItsPitchAndDecays)
{
    ModuleDriver d ("osc.midpiano", rate);
    d->noteOn (0, 69, false);
    d->setVelocity (0, 0.7f);
    const auto y = d.runVoice (0, (int) rate * 3);
    const std::vector<float> early (y.begin() + 4800, y.begin() + 4800 + 24000);
    double best = 0.0, bestHz = 0.0;
    for (double hz = 420.0; hz <= 460.0; hz += 0.25)
        if (const double a = test::toneAmplitude (early, hz, rate); a > best)
            best = a, bestHz = hz;
    EXPECT_NEAR (bestHz, 440.0, 440.0 * 0.005);
    EXPECT_GT (best, 2.0 * test::toneAmplitude (early, 330.0, rate));
    EXPECT_LT (rmsOf (y, 120000, 144000), 0.7 * rmsOf (y, 4800, 28800));
}

TEST (PianoModel, DampersStopAReleasedNoteAndDamperZeroLetsItRing)
{
    auto tailAfterRelease = [] (float damper) {
        ModuleDriver d ("osc.midpiano", rate);
        d.set ("damper", damper);
        d->noteOn (0, 60, false);
        d->setVelocity (0, 0.8f);
        const auto held = d.runVoice (0, 9600);
        d->noteOff (0);
        const auto tail = d.runVoice (0, 24000);
        return rmsOf (tail, 19200, 24000) / rmsOf (held, 4800, 9600);
    };
    EXPECT_LT (tailAfterRelease (100.0f), 0.03);
    EXPECT_GT (tailAfterRelease (0.0f), 0.3);

    ModuleDriver d ("osc.midpiano", rate);
    d.set ("damper", 1.0f);
    EXPECT_EQ (d->getReleaseSeconds(), 20.0);
    d.set ("damper", 100.0f);
    EXPECT_NEAR (d->getReleaseSeconds(), 8.983 / 7.11 + 0.045 + 0.15, 1e-9);
    ModuleDriver hard ("osc.hardpiano", rate); // undamped treble keeps at least 4 s
    EXPECT_EQ (hard->getReleaseSeconds(), 4.0);
}

TEST (PianoModel, NoteOffBeforeTheStrikeLeavesTheDampersUp)
{
    ModuleDriver d ("osc.midpiano", rate);
    d->noteOn (0, 60, false);
    d->noteOff (0); // before the first processing: nothing struck yet
    const auto y = d.runVoice (0, 24000);
    EXPECT_GT (rmsOf (y, 19200, 24000), 0.3 * rmsOf (y, 2400, 7200));
}

TEST (PianoModel, RestrikingCrossfadesIntoTheOtherSlot)
{
    ModuleDriver d ("osc.midpiano", rate);
    d->noteOn (0, 60, false);
    d.runVoice (0, 4800);
    d->noteOn (0, 60, false);
    const auto y = d.runVoice (0, 4800);
    EXPECT_LT (test::largestStep (y), 0.5f);
    EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v); }));
}

TEST (PianoModel, ModelChoiceSwitchesVoicingAtBlockStartAndHardTrimApplies)
{
    auto play = [] (const char* id, float model) {
        ModuleDriver d (id, rate);
        if (model >= 0.0f)
            d.set ("model", model);
        d->beginBlock();
        d->noteOn (0, 60, false);
        d->setVelocity (0, 0.8f);
        return d.runVoice (0, 9600);
    };
    EXPECT_EQ (play ("osc.piano", 0.0f), play ("osc.feltpiano", -1.0f));
    const auto hard = play ("osc.piano", 2.0f), reference = play ("osc.hardpiano", -1.0f);
    EXPECT_NEAR (test::toDb (rmsOf (hard, 0, hard.size()) / rmsOf (reference, 0, reference.size())), -6.5, 0.01);
}

TEST (PianoModel, CoupledModesAddUpToTheSummedWeights)
{
    using cd = std::complex<double>;
    const double omega = 2.0 * juce::MathConstants<double>::pi * 220.0;
    for (int strings : { 2, 3 })
        for (double detune : { 0.015, 0.5 }) // the model always spreads unisons by 0.015 cent
        {
            cd lambda[3], mu[3], left[3], right[3];
            const double gl[3] = { 0.7, 0.5, 0.6 }, gr[3] = { 0.3, 0.6, 0.4 }, beta[3] = { 1.05, 0.93, 1.0 };
            for (int i = 0; i < strings; ++i)
                lambda[i] = cd (-0.3, omega * std::pow (2.0, (i - 1) * detune / 1200.0));
            ASSERT_TRUE (PianoModel::coupleStrings (strings, lambda, 0.4, gl, gr, beta, mu, left, right));
            cd sumL = 0.0, sumR = 0.0;
            double wantL = 0.0, wantR = 0.0, slowest = 1e9, fastest = 0.0;
            for (int j = 0; j < strings; ++j)
            {
                sumL += left[j];
                sumR += right[j];
                wantL += beta[j] * gl[j];
                wantR += beta[j] * gr[j];
                slowest = juce::jmin (slowest, -mu[j].real());
                fastest = juce::jmax (fastest, -mu[j].real());
            }
            EXPECT_NEAR (sumL.real(), wantL, 1e-6) << strings << " " << detune;
            EXPECT_NEAR (sumR.real(), wantR, 1e-6);
            EXPECT_NEAR (sumL.imag(), 0.0, 1e-6);
            if (detune < 0.1) // nearly in tune: the common mode takes the full loss, the rest the strings' own
            {
                EXPECT_NEAR (fastest, 0.3 + strings * 0.4, 1e-3);
                EXPECT_NEAR (slowest, 0.3, 1e-3);
            }
        }
}

TEST (GrandPiano, BothVoicingsSoundAndStayFinite)
{
    for (float mode : { 0.0f, 1.0f })
        for (int note : { 21, 40, 64, 100 })
        {
            ModuleDriver d ("osc.grand", rate);
            d.set ("mode", mode);
            d->beginBlock();
            d->noteOn (0, note, false);
            d->setVelocity (0, 1.0f);
            std::vector<float> l, r;
            for (int i = 0; i < 24000; ++i)
            {
                const auto f = d.voice (0);
                l.push_back (f.left);
                r.push_back (f.right);
            }
            ASSERT_TRUE (std::all_of (l.begin(), l.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 64.0f; }));
            EXPECT_GT (rmsOf (l, 0, 4800), 1e-4) << mode << " " << note;
            EXPECT_NE (l, r); // the mic pair and the pans make it stereo
        }
}

TEST (GrandPiano, PedalDownRingOutlivesTheNoteAndKeepsItsVoice)
{
    MidiControllerState controllers;
    controllers.sustain = true;
    ModuleDriver d ("osc.grand", rate);
    d->controllers = &controllers;
    d.set ("damper", 100.0f);
    d->beginBlock();
    d->noteOn (0, 48, false);
    d->setVelocity (0, 1.0f);
    d.runVoice (0, 24000);
    d->noteOff (0);
    const auto tail = d.runVoice (0, 48000);
    // The dampers stop the string; the undamped sympathetic strings ring on.
    EXPECT_GT (rmsOf (tail, 40000, 48000), 1e-6);
    EXPECT_TRUE (d->hasVoiceRelease());
    EXPECT_TRUE (d->isVoiceStillSounding (0));
    EXPECT_FALSE (d->isVoiceStillSounding (1));

    d.set ("strings", 0.0f);
    EXPECT_FALSE (d->isVoiceStillSounding (0));
    d.voice (0);
    EXPECT_LT (std::abs (d.outputs[0].left), 1e-3f);
}

// A reset or a new preparation forgets every voice's key: the key played
// before rings sympathetically again, as in a piano just made.
TEST (GrandPiano, ResetAndPreparationForgetTheKeysOfAllVoices)
{
    MidiControllerState controllers;
    controllers.sustain = true; // every string undamped but the held ones
    const auto play = [&controllers] (ModuleDriver& d) {
        d->controllers = &controllers;
        d->beginBlock();
        d->noteOn (1, 48, false);
        d->setVelocity (1, 1.0f);
        return d.runVoice (1, 24000);
    };
    ModuleDriver fresh ("osc.grand", rate);
    const auto heard = play (fresh);

    for (const bool prepareAgain : { false, true })
    {
        SCOPED_TRACE (prepareAgain ? "prepare" : "reset");
        ModuleDriver used ("osc.grand", rate);
        used->controllers = &controllers;
        used->beginBlock();
        // Keys an octave above and a fifth above that, left sounding on
        // voices 0 and 23 (64 samples: the key states are looked at every 64).
        used->noteOn (0, 60, false);
        used->noteOn (23, 67, false);
        for (int i = 0; i < 64 * 40; ++i)
        {
            used.voice (0);
            used.voice (23);
        }
        if (prepareAgain)
            used->prepare (rate);
        else
            used->reset();
        const auto y = play (used);
        float worst = 0.0f;
        for (size_t i = 0; i < y.size(); ++i)
            worst = std::max (worst, std::abs (y[i] - heard[i]));
        EXPECT_LT (worst, 1e-6f);
    }
}

//==============================================================================
#include "modules/physical/ResynthPianoModel.h"

namespace
{
template <typename T>
T fieldAt (const unsigned char* block, size_t offset)
{
    T v;
    std::memcpy (&v, block + offset, sizeof (T));
    return v;
}
} // namespace

TEST (ResynthPiano, BuiltInBlockHoldsTheThirtyThreeNotesInTheStoredLayout)
{
    using brimvale::physical::ResynthPianoModel;
    using brimvale::physical::resynthPianoModelData;
    ASSERT_EQ ((int) brimvale::physical::resynthPianoModelDataSize, 304416);
    const unsigned char* block = resynthPianoModelData;
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (block), 4), "BRVN");
    struct HeaderField
    {
        size_t offset;
        std::uint32_t value;
    };
    for (const auto& f : { HeaderField { 4, 2 }, HeaderField { 8, 33 }, HeaderField { 12, 48 }, HeaderField { 16, 64 },
                           HeaderField { 20, 2646 }, HeaderField { 24, 16 }, HeaderField { 28, 0 } })
        EXPECT_EQ (fieldAt<std::uint32_t> (block, f.offset), f.value) << "header offset " << f.offset;
    EXPECT_NEAR (fieldAt<float> (block, 32), 0.004f, 1e-7f);            // envelope time 1
    EXPECT_NEAR (fieldAt<float> (block, 32 + 4 * 46), 30.0f, 1e-4f);    // envelope time 47
    EXPECT_NEAR (fieldAt<float> (block, 220), 30.0f, 1e-4f);            // first band edge
    EXPECT_NEAR (fieldAt<float> (block, 220 + 4 * 16), 18000.0f, 0.1f); // last band edge

    // The 33 records in stored order: note, layer, partial count, and the
    // fundamental (to 3 decimals), inharmonicity and attack scale (to 3 or 4
    // digits) each is stored with.
    struct Record
    {
        int note, layer, partials;
        double f0, inharmonicity, attackGain;
    };
    const Record expected[33] = {
        { 21, 3, 64, 27.365, 0.000141, 0.0647 }, { 21, 5, 64, 27.364, 0.000141, 0.2181 },
        { 22, 3, 64, 29.014, 0.000137, 0.0506 }, { 33, 3, 64, 54.888, 3.73e-05, 0.0647 },
        { 33, 5, 64, 54.904, 3.71e-05, 0.2474 }, { 34, 3, 64, 58.150, 4.28e-05, 0.0666 },
        { 34, 5, 64, 58.173, 4.11e-05, 0.2473 }, { 35, 5, 64, 61.665, 4.66e-05, 0.1933 },
        { 46, 5, 64, 116.498, 5.13e-05, 0.1340 }, { 47, 3, 64, 123.417, 5.35e-05, 0.0424 },
        { 48, 3, 64, 130.706, 7.9e-05, 0.0373 }, { 51, 5, 64, 155.388, 0.000135, 0.1014 },
        { 52, 5, 64, 164.701, 0.000133, 0.1217 }, { 63, 5, 43, 310.942, 0.000384, 0.3451 },
        { 64, 5, 41, 329.538, 0.000397, 0.2912 }, { 67, 5, 34, 391.848, 0.000603, 0.3373 },
        { 68, 3, 33, 415.101, 0.000648, 0.0645 }, { 69, 3, 31, 439.603, 0.000748, 0.0913 },
        { 87, 5, 12, 1250.815, 0.00192, 0.2122 }, { 88, 3, 13, 1324.929, 0.0005, 0.0430 },
        { 88, 5, 11, 1325.984, 0.00252, 0.1350 }, { 92, 5, 9, 1674.721, 0.00265, 0.0587 },
        { 97, 5, 7, 2237.898, 0.00598, 0.1031 }, { 98, 3, 6, 2379.380, 0.00494, 0.0293 },
        { 98, 5, 6, 2379.346, 0.00494, 0.0799 }, { 99, 3, 6, 2523.908, 0.00502, 0.0392 },
        { 99, 5, 6, 2523.906, 0.00502, 0.1220 }, { 101, 5, 5, 2841.210, 0.00506, 0.0697 },
        { 102, 3, 5, 3006.785, 0.0067, 0.0253 }, { 102, 5, 5, 3006.786, 0.00694, 0.0647 },
        { 104, 3, 4, 3381.657, 0.00758, 0.0564 }, { 105, 5, 4, 3591.531, 0.00827, 0.0996 },
        { 108, 5, 3, 4292.170, 0.01, 0.0649 },
    };
    const auto& model = brimvale::physical::getResynthPianoModel();
    ASSERT_TRUE (model.usable);
    ASSERT_EQ (model.records.size(), 33u);
    EXPECT_EQ (model.soft.size(), 13u);
    EXPECT_EQ (model.loud.size(), 20u);
    for (int i = 0; i < 33; ++i)
    {
        SCOPED_TRACE ("record " + juce::String (i));
        const auto& r = model.records[(size_t) i];
        const auto& e = expected[i];
        EXPECT_EQ (r.note, e.note);
        EXPECT_EQ (r.layer, e.layer);
        EXPECT_EQ (r.partialCount, e.partials);
        EXPECT_NEAR (r.f0, e.f0, 0.0006);
        EXPECT_NEAR (r.inharmonicity, e.inharmonicity, 0.005 * e.inharmonicity);
        EXPECT_NEAR (r.attackGain, e.attackGain, 0.0005 * e.attackGain + 1e-7);
        EXPECT_NEAR (r.cents, 1200.0 * std::log2 (e.f0 / (440.0 * std::pow (2.0, (e.note - 69) / 12.0))), 0.01);
        // The attack is scaled by its gain: no sample beyond it.
        EXPECT_EQ (r.attack.size(), 2646u);
        EXPECT_TRUE (std::all_of (r.attack.begin(), r.attack.end(),
                                  [&] (float v) { return std::isfinite (v) && std::abs (v) <= r.attackGain * 1.0001f; }));
        EXPECT_GT (r.envelopes[0][1], r.envelopes[0][47]);
    }

    // The header is not read, so another magic changes nothing; a block
    // shorter than the layout is refused without a read past its end.
    std::vector<unsigned char> copy (block, block + 304416);
    copy[0] = 'X';
    const auto renamed = brimvale::physical::loadResynthPianoModel (copy.data(), copy.size());
    ASSERT_TRUE (renamed.usable);
    EXPECT_EQ (renamed.records[17].envelopes[0][5], model.records[17].envelopes[0][5]);
    EXPECT_FALSE (brimvale::physical::loadResynthPianoModel (block, 1000).usable);
}

// The model is built into the program: placing the first card and playing it
// analyses no piano note, on the message thread or anywhere else.
TEST (ResynthPiano, PlacingTheFirstCardTakesTheBuiltInModelAndPlays)
{
    const int analysedBefore = PianoModel::getAnalysedNoteCount();
    BrimvaleZuzaderAudioProcessor p;
    const int piano = p.addModule ("osc.resynthpiano", 0, 0);
    const int out = p.addModule ("io.audioOut", 400, 0);
    ASSERT_GT (piano, 0);
    ASSERT_TRUE (p.addCable (piano, "audioOut", out, "audioIn"));
    p.prepareToPlay (rate, 512);
    EXPECT_EQ (PianoModel::getAnalysedNoteCount(), analysedBefore);

    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.9f), 0);
    for (int block = 0; block < 48; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    EXPECT_EQ (PianoModel::getAnalysedNoteCount(), analysedBefore);
    const std::vector<float> steady (left.begin() + 4800, left.end());
    ASSERT_GT (rmsOf (steady, 0, steady.size()), 1e-3);
    double best = 0.0, bestHz = 0.0;
    for (double hz = 420.0; hz <= 460.0; hz += 0.5)
        if (const double a = test::toneAmplitude (steady, hz, rate); a > best)
            best = a, bestHz = hz;
    EXPECT_NEAR (bestHz, 440.0, 3.0);
}

TEST (ResynthPiano, PlaysTheNoteAndReleases)
{
    ModuleDriver d ("osc.resynthpiano", rate);
    d->noteOn (0, 69, false);
    d->setVelocity (0, 0.9f);
    const auto y = d.runVoice (0, 24000);
    ASSERT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 8.0f; }));
    const std::vector<float> steady (y.begin() + 4800, y.end());
    double best = 0.0, bestHz = 0.0;
    for (double hz = 420.0; hz <= 460.0; hz += 0.5)
        if (const double a = test::toneAmplitude (steady, hz, rate); a > best)
            best = a, bestHz = hz;
    EXPECT_NEAR (bestHz, 440.0, 3.0);
    d->noteOff (0);
    const auto tail = d.runVoice (0, 96000);
    EXPECT_LT (rmsOf (tail, 90000, 96000), 0.01 * rmsOf (y, 4800, 24000) + 1e-7);
}

// Velocity sensitivity 0 % plays every note as the loudest; the dampers stop
// a released key at "release", the top keys (89 and up, no dampers) ring on
// for at least 3 s.
TEST (ResynthPiano, VelocitySensitivityAndTheUndampedTop)
{
    const auto play = [] (int note, float velocity, float sensitivity, float release, int heldFor, int after) {
        ModuleDriver d ("osc.resynthpiano", rate);
        d.set ("velocity", sensitivity);
        d.set ("release", release);
        d->noteOn (0, note, false);
        d->setVelocity (0, velocity);
        auto y = d.runVoice (0, heldFor);
        d->noteOff (0);
        const auto tail = d.runVoice (0, after);
        y.insert (y.end(), tail.begin(), tail.end());
        return y;
    };
    EXPECT_EQ (play (60, 0.1f, 0.0f, 0.25f, 9600, 0), play (60, 1.0f, 0.0f, 0.25f, 9600, 0));
    const auto soft = play (60, 0.1f, 80.0f, 0.25f, 9600, 0), loud = play (60, 1.0f, 80.0f, 0.25f, 9600, 0);
    EXPECT_LT (rmsOf (soft, 2400, 9600), 0.3 * rmsOf (loud, 2400, 9600)) << "at 80 % a soft key plays softer";

    struct Case
    {
        int note;
        bool ringsOn;
    };
    for (const auto& c : { Case { 60, false }, Case { 88, false }, Case { 89, true }, Case { 96, true } })
    {
        SCOPED_TRACE (c.note);
        const int held = 24000; // 0.5 s, then 0.5 s released
        const auto y = play (c.note, 0.9f, 80.0f, 0.03f, held, 24000);
        const double before = rmsOf (y, 14400, 24000), later = rmsOf (y, held + 14400, held + 24000);
        ASSERT_GT (before, 1e-5);
        if (c.ringsOn)
            EXPECT_GT (later, 0.01 * before);
        else
            EXPECT_LT (later, 1e-3 * before);
    }
}
