// Opaltone's effect units, its effect rack over the "fx" parameters, and the
// chord unit with its sustain: memory sizes, the on/off and mix ramps, the
// pass-through when everything is off, the delay's feedback cap, the units'
// own signal behaviour, recovery from non-finite input, and the chord notes
// the MIDI pass adds.

#include "OpaltoneTestSupport.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_opaltone;
namespace test = brimvale::test;

namespace
{
constexpr double rate = 48000.0;

// The effect parameters alone, with a rack bound to them.
struct FxHolder : opaltone_test::ParameterHolder
{
    FxHolder() : ParameterHolder (false, true, false)
    {
        bindFxParameters (rack, tree);
        rack.prepare (rate, 32);
    }

    // Runs the rack over a stereo signal in blocks of 32.
    void run (std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t start = 0; start < left.size(); start += 32)
        {
            const int n = (int) juce::jmin<size_t> (32, left.size() - start);
            rack.process (left.data() + start, right.data() + start, n);
        }
    }

    FxRack rack;
};

// A unit switched on, prepared and fully wet: its output is the effect alone.
template <typename Unit>
void makeWet (Unit& unit)
{
    unit.enabled = true;
    unit.prepare (rate, 32);
    unit.mix.setCurrentAndTargetValue (1.0f);
}

std::vector<float> sine (size_t n, double hz, float amplitude = 0.5f)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate);
    return x;
}

std::vector<float> impulse (size_t n, size_t at = 0)
{
    std::vector<float> x (n, 0.0f);
    x[at] = 1.0f;
    return x;
}

size_t firstAbove (const std::vector<float>& x, float level, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > level)
            return i;
    return x.size();
}

struct Note
{
    int position, status, note, velocity;
    bool operator== (const Note& o) const
    {
        return position == o.position && status == o.status && note == o.note && velocity == o.velocity;
    }
};

std::ostream& operator<< (std::ostream& s, const Note& n)
{
    return s << "{" << n.position << " " << std::hex << n.status << std::dec << " " << n.note << " " << n.velocity
             << "}";
}

// The MIDI pass over one block: what the synthesizer would receive.
struct ChordRig
{
    FxHolder fx;
    juce::MidiBuffer block, passed, chord;
    ChordRig()
    {
        for (auto* m : { &block, &passed, &chord })
            m->ensureSize ((size_t) reservedMidiBytes);
        fx.set ("fxChordOn", 1.0f);
    }
    std::vector<Note> pass (std::initializer_list<Note> in)
    {
        block.clear();
        for (const auto& n : in)
        {
            const juce::uint8 bytes[3] = { (juce::uint8) n.status, (juce::uint8) n.note, (juce::uint8) n.velocity };
            block.addEvent (bytes, 3, n.position);
        }
        fx.rack.runChordPass (block, passed, chord);
        std::vector<Note> out;
        for (const auto e : block)
            out.push_back ({ e.samplePosition, e.data[0], e.data[1], e.data[2] });
        return out;
    }
    // The notes of the note-ons (type 0x90) or note-offs (0x80) on any channel.
    std::vector<int> notesOn (const std::vector<Note>& events, int type = 0x90)
    {
        std::vector<int> notes;
        for (const auto& e : events)
            if ((e.status & 0xf0) == type && (type != 0x90 || e.velocity > 0))
                notes.push_back (e.note);
        return notes;
    }
};
} // namespace

TEST (OpaltoneEffectUnits, MemorySizedFromTheRate)
{
    opltfx::Chorus chorus;
    opltfx::Delay delay;
    opltfx::Reverb reverb;
    for (opltfx::FxBase* unit : { (opltfx::FxBase*) &chorus, (opltfx::FxBase*) &delay, (opltfx::FxBase*) &reverb })
        unit->prepare (48000.0, 32);
    EXPECT_EQ (chorus.bufferLength(), 2880);
    EXPECT_EQ (delay.bufferLength(), 100800);
    EXPECT_EQ (reverb.lineLength(), 31116);
    EXPECT_EQ (delay.delayLeft, 12000.0);
    EXPECT_EQ (reverb.diffusers[0][2].buffer.size(), (size_t) (1 + (int) (0.0127 * 48000.0)));

    for (opltfx::FxBase* unit : { (opltfx::FxBase*) &chorus, (opltfx::FxBase*) &delay, (opltfx::FxBase*) &reverb })
        unit->prepare (0.0, 32);
    EXPECT_EQ (chorus.bufferLength(), 4);
    EXPECT_EQ (delay.bufferLength(), 4);
    EXPECT_EQ (reverb.lineLength(), 512);
    EXPECT_EQ (reverb.sampleRate, 48000.0) << "the unit itself runs at 48 kHz";
}

TEST (OpaltoneEffectUnits, ChorusDelayAndPhaserAsTheirSettingsSay)
{
    // Chorus of one voice at depth 0: a plain 5 ms delay.
    opltfx::Chorus chorus;
    makeWet (chorus);
    chorus.voices = 1;
    chorus.depth = 0.0f;
    chorus.delayMs = 5.0f;
    auto left = impulse (1000), right = impulse (1000);
    chorus.process (left.data(), right.data(), 1000);
    EXPECT_EQ (firstAbove (left, 0.5f), 240u);
    EXPECT_EQ (firstAbove (right, 0.5f), 240u) << "spread 0 moves nothing, the right side has its own line";

    // Delay time 0 is one sample, once the delay has glided there.
    opltfx::Delay delay;
    makeWet (delay);
    delay.timeLeftMs = delay.timeRightMs = 0.0f;
    delay.feedback = 0.0f;
    std::vector<float> silence (60000, 0.0f), silenceR (60000, 0.0f);
    delay.process (silence.data(), silenceR.data(), 60000);
    EXPECT_NEAR (delay.delayLeft, 1.0, 1.0e-6);
    left = impulse (100, 10);
    right = impulse (100, 10);
    delay.process (left.data(), right.data(), 100);
    EXPECT_EQ (firstAbove (left, 0.5f), 11u);

    // Phaser centre 100 Hz at full depth: the sweep is held at 30 Hz below.
    opltfx::Phaser phaser;
    phaser.enabled = true;
    phaser.prepare (rate, 32);
    phaser.centreHz = 100.0f;
    phaser.depth = 1.0f;
    phaser.rateHz = 1.0f;
    auto noise = sine (48000, 300.0);
    auto noiseR = noise;
    phaser.process (noise.data(), noiseR.data(), 48000);
    for (float s : noise)
        ASSERT_TRUE (std::isfinite (s));
}

TEST (OpaltoneEffectUnits, TheReverbsFirstEchoAndThePhasersNotchesLieWhereTheirFormulasPutThem)
{
    // An impulse on the left, fully wet, no modulation: the right side hears
    // the first line (29.7 ms times the size) first, read between two
    // entries; the line holds half the four diffusers' -0.62 each, and the
    // side sums its lines at 0.4. The left side, fed by the right lines, is
    // silent until an echo has gone round.
    const float line0 = 0.5f * std::pow (0.62f, 4.0f);
    const struct
    {
        float size;
        size_t first;
        float fraction;
    } echoes[] = { { 1.0f, 1425, 0.4f }, { 0.5f, 712, 0.2f }, { 2.0f, 2851, 0.8f } };
    for (const auto& e : echoes)
    {
        SCOPED_TRACE (e.size);
        opltfx::Reverb reverb;
        reverb.enabled = true;
        reverb.mix.setTargetValue (1.0f);
        reverb.prepare (rate, 32);
        reverb.size = e.size;
        reverb.modRateHz = 0.0f;
        reverb.modDepth = 0.0f;
        auto left = impulse (3200), right = std::vector<float> (3200, 0.0f);
        reverb.process (left.data(), right.data(), (int) left.size());
        EXPECT_EQ (firstAbove (right, 1.0e-9f), e.first);
        EXPECT_NEAR (right[e.first], 0.4f * e.fraction * line0, 1.0e-7f);
        EXPECT_EQ (test::peakOf (left, 0, e.first + 1), 0.0f) << "the dry impulse is gone, nothing came back yet";
    }

    // A still phaser (depth 0, no feedback), fully wet: two sections turn
    // its centre by half a cycle and cancel it there; four turn it by a whole
    // cycle and pass it, and cancel where each section turns an eighth.
    const double pi = juce::MathConstants<double>::pi;
    const double eighth = rate / pi * std::atan (std::tan (pi * 1000.0 / rate) * std::tan (pi / 8.0));
    const struct
    {
        int stages;
        double hz;
        double gain;
    } tones[] = { { 2, 1000.0, 0.0 }, { 4, 1000.0, 1.0 }, { 4, eighth, 0.0 }, { 2, eighth, std::sqrt (0.5) } };
    for (const auto& t : tones)
    {
        SCOPED_TRACE (juce::String (t.stages) + " stages at " + juce::String (t.hz) + " Hz");
        opltfx::Phaser phaser;
        phaser.enabled = true;
        phaser.mix.setTargetValue (1.0f);
        phaser.prepare (rate, 32);
        phaser.centreHz = 1000.0f;
        phaser.depth = 0.0f;
        phaser.feedback = 0.0f;
        phaser.stages = t.stages;
        auto left = sine (48000, t.hz), right = sine (48000, t.hz);
        phaser.process (left.data(), right.data(), 48000);
        EXPECT_NEAR (test::toneAmplitude (left, t.hz, rate, 24000) / 0.5, t.gain, 0.01);
        EXPECT_NEAR (test::toneAmplitude (right, t.hz, rate, 24000) / 0.5, t.gain, 0.01);
    }
}

TEST (OpaltoneEffectRack, AllOffPassesAudioUnchangedAndRunsNoUnit)
{
    FxHolder fx;
    auto left = sine (9600, 440.0), right = sine (9600, 660.0);
    const auto inLeft = left, inRight = right;
    fx.run (left, right);
    EXPECT_EQ (left, inLeft);
    EXPECT_EQ (right, inRight);
    for (opltfx::FxBase* unit : { (opltfx::FxBase*) &fx.rack.chorus, (opltfx::FxBase*) &fx.rack.delay,
                                  (opltfx::FxBase*) &fx.rack.phaser, (opltfx::FxBase*) &fx.rack.reverb })
        EXPECT_TRUE (unit->idle);

    // An unbound rack leaves everything alone, even what is not finite.
    FxRack unbound;
    unbound.prepare (rate, 32);
    float l[2] = { 0.25f, std::nanf ("") }, r[2] = { -0.5f, 1.0f };
    unbound.process (l, r, 2);
    EXPECT_EQ (l[0], 0.25f);
    EXPECT_TRUE (std::isnan (l[1]));
}

TEST (OpaltoneEffectRack, SwitchesFadeOverTwentyMillisecondsAndMixesRampOverFifty)
{
    // A state restored with the reverb on: the unit fades in while its mix
    // ramps from 0.5 to the parameter's 0.35.
    FxHolder fx;
    fx.set ("fxReverbOn", 1.0f);
    std::vector<float> left (960, 0.0f), right (960, 0.0f);
    fx.run (left, right);
    EXPECT_FALSE (fx.rack.reverb.idle);
    EXPECT_FLOAT_EQ (fx.rack.reverb.onGain.getCurrentValue(), 1.0f);
    EXPECT_NEAR (fx.rack.reverb.mix.getCurrentValue(), 0.5f - 0.15f * 960.0f / 2400.0f, 1.0e-4f);
    left.assign (1440, 0.0f);
    right.assign (1440, 0.0f);
    fx.run (left, right);
    EXPECT_FLOAT_EQ (fx.rack.reverb.mix.getCurrentValue(), 0.35f);

    // Switched off: the wet part fades out, the unit is cleared once and idles.
    fx.set ("fxReverbOn", 0.0f);
    left.assign (480, 0.0f);
    right.assign (480, 0.0f);
    fx.run (left, right);
    EXPECT_NEAR (fx.rack.reverb.onGain.getCurrentValue(), 0.5f, 1.0e-4f);
    EXPECT_FALSE (fx.rack.reverb.idle);
    left.assign (960, 0.0f);
    right.assign (960, 0.0f);
    fx.run (left, right);
    EXPECT_TRUE (fx.rack.reverb.idle);
    EXPECT_TRUE (std::all_of (fx.rack.reverb.lines[3].begin(), fx.rack.reverb.lines[3].end(),
                              [] (float v) { return v == 0.0f; }));
}

TEST (OpaltoneEffectRack, DelayFeedbackIsCappedAtOneUnlessSelfFeedbackIsOn)
{
    const auto echoes = [] (bool selfFeedback) {
        FxHolder fx;
        fx.set ("fxDelayOn", 1.0f);
        fx.set ("fxDelayTimeL", 20.0f);
        fx.set ("fxDelayTimeR", 20.0f);
        fx.set ("fxDelayHighPass", 20.0f);
        fx.set ("fxDelayFeedback", 1.2f);
        fx.set ("fxDelayMix", 100.0f);
        fx.set ("fxDelaySelfFeedback", selfFeedback ? 1.0f : 0.0f);
        // Let the delay glide to 20 ms and the gains settle.
        std::vector<float> left (96000, 0.0f), right (96000, 0.0f);
        fx.run (left, right);
        left = sine (96000, 1000.0, 0.5f);
        std::fill (left.begin() + 480, left.end(), 0.0f);
        right = left;
        fx.run (left, right);
        return std::pair { fx.rack.delay.feedback, std::pair { test::peakOf (left, 960, 1440),
                                                               test::peakOf (left, 9600 * 4, 9600 * 4 + 960) } };
    };
    const auto [capped, off] = echoes (false);
    EXPECT_FLOAT_EQ (capped, 1.0f);
    EXPECT_LT (off.second, off.first * 1.1f) << "feedback 1.0 does not grow";
    EXPECT_GT (off.second, off.first * 0.8f);
    const auto [full, on] = echoes (true);
    EXPECT_NEAR (full, 1.2f, 1.0e-6f);
    EXPECT_GT (on.second, on.first * 3.0f) << "with self-feedback the echoes build up";
    EXPECT_LE (on.second, 4.0f + 1.0e-3f) << "held by the line's clamp";
}

TEST (OpaltoneEffectRack, StagesReverbFreezeAndNonFiniteInput)
{
    FxHolder fx;
    fx.set ("fxPhaserOn", 1.0f);
    fx.set ("fxPhaserStages", 5.0f);
    std::vector<float> left (32, 0.0f), right (32, 0.0f);
    fx.run (left, right);
    EXPECT_EQ (fx.rack.phaser.stages, 12);
    fx.rack.values[FxRack::phaserStages]->store (9.0f);
    fx.run (left, right);
    EXPECT_EQ (fx.rack.phaser.stages, 12) << "beyond the choices: the last";

    // Freeze: the input is cut off and the tail circulates, bounded.
    fx.set ("fxPhaserOn", 0.0f);
    fx.set ("fxReverbOn", 1.0f);
    fx.set ("fxReverbMix", 100.0f);
    left = sine (24000, 330.0);
    right = sine (24000, 440.0);
    fx.run (left, right);
    fx.set ("fxReverbFreeze", 1.0f);
    left.assign (48000 * 4, 0.0f);
    right.assign (48000 * 4, 0.0f);
    fx.run (left, right);
    const float frozen = test::peakOf (left, left.size() - 4800);
    EXPECT_GT (frozen, 0.01f) << "still ringing after 4 s";
    EXPECT_LT (frozen, 8.0f);
    fx.set ("fxReverbFreeze", 0.0f);
    left.assign (48000 * 6, 0.0f);
    right.assign (48000 * 6, 0.0f);
    fx.run (left, right);
    EXPECT_LT (test::peakOf (left, left.size() - 4800), frozen * 0.1f) << "decays again";

    // One block that is not finite, then a tone: the tone comes out.
    fx.set ("fxDelayOn", 1.0f);
    left.assign (32, std::numeric_limits<float>::infinity());
    right.assign (32, std::nanf (""));
    fx.run (left, right);
    left = sine (48000, 440.0);
    right = sine (48000, 440.0);
    fx.run (left, right);
    for (float s : left)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (test::toneAmplitude (left, 440.0, rate, 24000), 0.05);
}

TEST (OpaltoneChordUnit, DefaultIntervalsMakeAChordOfFive)
{
    ChordRig rig;
    const auto on = rig.pass ({ { 5, 0x90, 60, 100 } });
    EXPECT_EQ (rig.notesOn (on), (std::vector<int> { 60, 63, 65, 68, 70, 72 }));
    for (const auto& e : on)
    {
        EXPECT_EQ (e.position, 5);
        EXPECT_EQ (e.velocity, 100);
    }
    const auto off = rig.pass ({ { 7, 0x80, 60, 0 } });
    EXPECT_EQ (rig.notesOn (off, 0x80), (std::vector<int> { 60, 63, 65, 68, 70, 72 }));
    EXPECT_EQ (rig.fx.rack.chordUnit.heldCount(), 0);

    // The edges of the keyboard, and a key never held.
    rig.fx.set ("fxChordNote1", -12.0f);
    const auto edges = rig.pass ({ { 0, 0x90, 120, 90 }, { 0, 0x90, 2, 90 } });
    const auto notes = rig.notesOn (edges);
    EXPECT_NE (std::find (notes.begin(), notes.end(), 127), notes.end()) << "120 + 12";
    EXPECT_NE (std::find (notes.begin(), notes.end(), 0), notes.end()) << "2 - 12";
    const auto stray = rig.pass ({ { 0, 0x80, 50, 0 } });
    EXPECT_EQ (stray, (std::vector<Note> { { 0, 0x80, 50, 0 } }));
    EXPECT_EQ (rig.fx.rack.chordUnit.heldCount(), 2);
}

TEST (OpaltoneChordUnit, SettingsChangedWhileChordsSound)
{
    ChordRig rig;
    for (int i = 1; i <= 6; ++i)
        rig.fx.set ("fxChordNote" + juce::String (i), 0.0f);
    rig.fx.set ("fxChordNote2", 7.0f);
    rig.fx.set ("fxChordNote5", 7.0f);
    const auto doubled = rig.pass ({ { 0, 0x90, 60, 100 }, { 0, 0x91, 48, 80 } });
    EXPECT_EQ (rig.notesOn (doubled), (std::vector<int> { 60, 48, 67, 67, 55, 55 })) << "two slots, two note-ons";

    // One interval moves: only that slot's notes move, for every held key.
    rig.fx.set ("fxChordNote5", 4.0f);
    const auto moved = rig.pass ({});
    EXPECT_EQ (moved, (std::vector<Note> {
                          { 0, 0x80, 67, 0 }, { 0, 0x90, 64, 100 }, { 0, 0x81, 55, 0 }, { 0, 0x91, 52, 80 } }));

    // Off silences the chord notes and keeps the keys; on sounds them again.
    rig.fx.set ("fxChordOn", 0.0f);
    EXPECT_EQ (rig.notesOn (rig.pass ({}), 0x80), (std::vector<int> { 67, 64, 55, 52 }));
    EXPECT_EQ (rig.fx.rack.chordUnit.heldCount(), 2);
    rig.fx.set ("fxChordOn", 1.0f);
    EXPECT_EQ (rig.notesOn (rig.pass ({})), (std::vector<int> { 67, 64, 55, 52 }));
    const auto released = rig.pass ({ { 3, 0x90, 60, 0 } });
    EXPECT_EQ (rig.notesOn (released, 0x80), (std::vector<int> { 67, 64 })) << "velocity 0 ends the chord";
}

TEST (OpaltoneChordUnit, AKeyStruckAgainAddsAChordBesideTheSoundingOne)
{
    ChordRig rig;
    for (int i = 3; i <= 6; ++i)
        rig.fx.set ("fxChordNote" + juce::String (i), 0.0f);
    EXPECT_EQ (rig.notesOn (rig.pass ({ { 0, 0x90, 60, 100 } })), (std::vector<int> { 60, 63 }));
    // No note-off in between: the played note and its chord start again, the
    // first chord keeps sounding.
    const auto again = rig.pass ({ { 4, 0x90, 60, 80 } });
    EXPECT_EQ (again, (std::vector<Note> { { 4, 0x90, 60, 80 }, { 4, 0x90, 63, 80 } }));
    EXPECT_EQ (rig.fx.rack.chordUnit.heldCount(), 2);
    // One note-off ends both chords.
    const auto off = rig.pass ({ { 6, 0x80, 60, 0 } });
    EXPECT_EQ (off, (std::vector<Note> { { 6, 0x80, 60, 0 }, { 6, 0x80, 63, 0 }, { 6, 0x80, 63, 0 } }));
    EXPECT_EQ (rig.fx.rack.chordUnit.heldCount(), 0);
}

TEST (OpaltoneChordUnit, SustainHoldsNoteOffsUntilItIsSwitchedOff)
{
    ChordRig rig;
    rig.fx.set ("fxChordNote3", 0.0f);
    rig.fx.set ("fxChordNote4", 0.0f);
    rig.fx.set ("fxChordNote5", 0.0f);
    rig.fx.set ("fxChordNote6", 0.0f);
    rig.fx.set ("fxChordSustain", 1.0f);
    EXPECT_EQ (rig.notesOn (rig.pass ({ { 0, 0x90, 60, 100 } })), (std::vector<int> { 60, 63 }));
    EXPECT_TRUE (rig.pass ({ { 4, 0x80, 60, 0 } }).empty()) << "a key let go sends nothing";
    EXPECT_EQ (rig.fx.rack.chordSustain.pendingCount(), 1);

    // The same key again: its held-back note-off is forgotten, nothing is
    // sent for it, and a fresh chord sounds beside the held one.
    const auto again = rig.pass ({ { 2, 0x90, 60, 90 } });
    EXPECT_EQ (again, (std::vector<Note> { { 2, 0x90, 60, 90 }, { 2, 0x90, 63, 90 } }));
    EXPECT_EQ (rig.fx.rack.chordSustain.pendingCount(), 0);
    EXPECT_EQ (rig.fx.rack.chordUnit.heldCount(), 2);
    // Held back in the order they come, each as often as it comes.
    EXPECT_TRUE (rig.pass ({ { 1, 0x90, 62, 0 }, { 1, 0x80, 60, 0 }, { 3, 0x80, 62, 0 } }).empty());
    EXPECT_EQ (rig.fx.rack.chordSustain.pendingCount(), 3);

    // Sustain off: the held-back note-offs go out and end their chords, both
    // of the twice struck key.
    rig.fx.set ("fxChordSustain", 0.0f);
    const auto flushed = rig.pass ({});
    EXPECT_EQ (flushed, (std::vector<Note> { { 0, 0x80, 62, 0 },
                                             { 0, 0x80, 60, 0 },
                                             { 0, 0x80, 62, 0 },
                                             { 0, 0x80, 63, 0 },
                                             { 0, 0x80, 63, 0 } }));
    EXPECT_EQ (rig.fx.rack.chordUnit.heldCount(), 0);
}

// Settled delay times and feedback: with the feedback's high-pass at 0 Hz an
// impulse comes back every time × rate samples, each echo the feedback times
// the one before; the two sides keep their own times.
TEST (OpaltoneEffectUnits, DelayEchoesAtItsTimesAndLosesItsFeedbackEachRound)
{
    struct Case { float leftMs, rightMs, feedback; };
    for (const auto& c : { Case { 250.0f, 375.0f, 0.5f }, Case { 100.0f, 40.0f, 0.8f }, Case { 500.0f, 125.0f, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.leftMs) + " / " + juce::String (c.rightMs) + " ms, feedback " + juce::String (c.feedback));
        opltfx::Delay delay;
        makeWet (delay);
        delay.timeLeftMs = c.leftMs;
        delay.timeRightMs = c.rightMs;
        delay.feedback = c.feedback;
        delay.highPassHz = 0.0f;
        std::vector<float> settleL (60000, 0.0f), settleR (60000, 0.0f);
        delay.process (settleL.data(), settleR.data(), 60000); // the glide to the new times
        auto left = impulse (80000), right = impulse (80000);
        delay.process (left.data(), right.data(), 80000);
        for (const auto& [out, ms] : { std::pair { &left, c.leftMs }, std::pair { &right, c.rightMs } })
        {
            const auto period = (size_t) std::lround (ms * 0.001 * rate);
            float expected = 1.0f;
            for (size_t at = period; at < out->size(); at += period)
            {
                EXPECT_NEAR ((*out)[at], expected, 1.0e-4f) << "echo at " << at;
                EXPECT_LT (test::peakOf (*out, at - period + 1, at), 1.0e-6f) << "nothing between echoes before " << at;
                expected *= c.feedback;
            }
        }
    }
}

// One chorus voice read from a rising ramp: the output is the ramp a
// delay d(t) = (1 + 0.9 depth sin(2 pi (rate t + offset))) × delayMs behind,
// so its distance from the ramp swings between those bounds at the rate, the
// right side a quarter cycle ahead at spread 0.5.
TEST (OpaltoneEffectUnits, ChorusSweepsItsDelayBetweenItsBoundsAtItsRate)
{
    opltfx::Chorus chorus;
    makeWet (chorus);
    chorus.voices = 1;
    chorus.depth = 0.5f;
    chorus.delayMs = 10.0f;
    chorus.rateHz = 2.0f;
    chorus.spread = 0.5f;
    const size_t n = 48000;
    std::vector<float> left (n), right (n);
    for (size_t i = 0; i < n; ++i)
        left[i] = right[i] = (float) i * 0.001f;
    const auto ramp = left;
    chorus.process (left.data(), right.data(), (int) n);

    const auto sweep = [&] (const std::vector<float>& out, size_t& peakAt) {
        double lo = 1.0e9, hi = -1.0e9;
        for (size_t i = 2000; i < n; ++i)
        {
            const double d = (ramp[i] - out[i]) * 1000.0; // samples behind
            lo = std::min (lo, d);
            if (d > hi && i < 2000 + 24000)
            {
                hi = d;
                peakAt = i;
            }
        }
        return std::pair { lo, hi };
    };
    size_t leftPeak = 0, rightPeak = 0;
    const auto [leftLo, leftHi] = sweep (left, leftPeak);
    const auto [rightLo, rightHi] = sweep (right, rightPeak);
    for (double lo : { leftLo, rightLo })
        EXPECT_NEAR (lo, (1.0 - 0.45) * 480.0, 0.05);
    for (double hi : { leftHi, rightHi })
        EXPECT_NEAR (hi, (1.0 + 0.45) * 480.0, 0.05);
    // The cycle is 24000 samples; the right side's offset of a quarter puts
    // its peak 6000 samples before the left's (modulo a cycle).
    const long lead = ((long) leftPeak - (long) rightPeak + 24000) % 24000;
    EXPECT_NEAR ((double) lead, 6000.0, 100.0);
}

// The reverb's tank at 10 kHz, where every line is a whole number of samples:
// frozen, its orthogonal mix at loop gain 1 keeps the tail's level; otherwise
// the tail falls by 0.8 × feedback per pass through a line, so its decay in
// dB per second lies between what the longest and the shortest line give.
TEST (OpaltoneEffectUnits, ReverbTailHoldsWhenFrozenAndFallsByItsLoopGainOtherwise)
{
    const double slowRate = 10000.0;
    const auto tail = [&] (bool freeze, float feedback) {
        opltfx::Reverb reverb;
        reverb.enabled = true;
        reverb.mix.setTargetValue (1.0f);
        reverb.prepare (slowRate, 32);
        reverb.size = 1.0f;
        reverb.modRateHz = 0.0f;
        reverb.modDepth = 0.0f;
        reverb.damping = 0.0f;
        reverb.feedback = feedback;
        juce::Random random (7);
        std::vector<float> burstL (2000), burstR (2000);
        for (size_t i = 0; i < burstL.size(); ++i)
        {
            burstL[i] = random.nextFloat() - 0.5f;
            burstR[i] = random.nextFloat() - 0.5f;
        }
        reverb.process (burstL.data(), burstR.data(), 2000);
        reverb.freeze = freeze;
        std::vector<float> left (30000, 0.0f), right (30000, 0.0f);
        reverb.process (left.data(), right.data(), 30000);
        return left;
    };

    const auto frozen = tail (true, 0.7f);
    const double early = test::rmsOf (frozen, 2000, 12000), late = test::rmsOf (frozen, 20000, 30000);
    ASSERT_GT (early, 1.0e-3);
    EXPECT_NEAR (20.0 * std::log10 (late / early), 0.0, 1.0);

    const float feedback = 0.5f;
    const auto falling = tail (false, feedback);
    const double a = test::rmsOf (falling, 1000, 2000), b = test::rmsOf (falling, 3000, 4000);
    ASSERT_GT (a, 0.0);
    const double dbPerSecond = 20.0 * std::log10 (b / a) / 0.2;
    const double perPass = 20.0 * std::log10 (0.8 * feedback);
    EXPECT_LT (dbPerSecond, perPass * slowRate / 797.0);
    EXPECT_GT (dbPerSecond, perPass * slowRate / 297.0);
}

// Chorus voices spread evenly over one LFO cycle and summed at 1 / sqrt(N):
// on a rising ramp their delays swing about delayMs and their mean stays at
// it, so the output is sqrt(N) times the ramp delayMs behind, at any moment.
TEST (OpaltoneEffectUnits, ChorusVoicesSpreadOverOneCycleAndSumAtOneOverTheirRoot)
{
    for (const int voices : { 2, 3, 4 })
    {
        SCOPED_TRACE (voices);
        opltfx::Chorus chorus;
        makeWet (chorus);
        chorus.voices = voices;
        chorus.depth = 0.5f;
        chorus.delayMs = 10.0f;
        chorus.rateHz = 3.0f;
        chorus.spread = 0.3f;
        const size_t n = 24000;
        std::vector<float> left (n), right (n);
        for (size_t i = 0; i < n; ++i)
            left[i] = right[i] = (float) i * 0.001f;
        const auto ramp = left;
        chorus.process (left.data(), right.data(), (int) n);
        double worst = 0.0;
        for (const auto* out : { &left, &right })
            for (size_t i = 1000; i < n; ++i)
                worst = std::max (worst, std::abs ((*out)[i] / std::sqrt ((double) voices) - (ramp[i] - 0.48)));
        EXPECT_LT (worst, 1.0e-4);
    }
}

// The delay's echo comes out as it was delayed; only what goes round again
// is high-passed: with feedback 0.5 and a = e^(-2 pi 2000 / 48000) an
// impulse's first echo is 1 and its second starts at 0.5 a.
TEST (OpaltoneEffectUnits, OnlyTheDelaysFeedbackIsHighPassed)
{
    opltfx::Delay delay;
    makeWet (delay);
    delay.timeLeftMs = delay.timeRightMs = 250.0f; // the delay's starting point: no glide
    delay.feedback = 0.5f;
    delay.highPassHz = 2000.0f;
    auto left = impulse (30000), right = impulse (30000);
    delay.process (left.data(), right.data(), 30000);
    const float a = (float) std::exp (-juce::MathConstants<double>::twoPi * 2000.0 / rate);
    for (const auto* out : { &left, &right })
    {
        EXPECT_NEAR ((*out)[12000], 1.0f, 1.0e-5f);
        EXPECT_NEAR ((*out)[24000], 0.5f * a, 1.0e-5f);
        EXPECT_NEAR ((*out)[24001], -0.5f * (1.0f - a) * a, 1.0e-5f);
    }
}
