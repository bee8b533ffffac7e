// The main-road modules played end to end through the real processor.

#include "SignalTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/OutputStage.h"
#include "tools/render/DemoPatches.h"

using namespace brimvale::test;

namespace
{
struct Player
{
    BrimvaleZuzaderAudioProcessor processor;
    juce::MidiBuffer midi;
    std::vector<float> left, right;
    static constexpr int blockSize = 512;

    explicit Player (double rate = 48000.0) { processor.prepareToPlay (rate, blockSize); }

    void noteOn (int note, int velocity = 127)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
    }
    void noteOff (int note) { midi.addEvent (juce::MidiMessage::noteOff (1, note), 0); }

    // Plays n samples; the first block takes the queued notes.
    void play (int n)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        while (n > 0)
        {
            const int k = juce::jmin (n, blockSize);
            buffer.setSize (2, k, false, false, true);
            processor.processBlock (buffer, midi);
            midi.clear();
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + k);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + k);
            n -= k;
        }
    }

    int idOf (const juce::String& typeId) const
    {
        for (auto& m : processor.modules)
            if (m->info->id == typeId)
                return m->id;
        return -1;
    }

    void set (const juce::String& typeId, const juce::String& param, float value)
    {
        processor.setModuleParameter (idOf (typeId), param, value);
    }

    // Oscillator (saw) into a low-pass, its Env In fed by an ADSR, through the
    // voice sum to the output.
    void buildSubtractive()
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        const auto chain = brimvale::render::addSubtractiveChain (processor, false);
        processor.setModuleParameter (chain.osc, "waveform", 2.0f);
        processor.setModuleParameter (chain.filter, "cutoff", 1500.0f);
        processor.setModuleParameter (chain.filter, "resonance", 0.3f);
        processor.setModuleParameter (chain.ampEnv, "attack", 5.0f);
        processor.setModuleParameter (chain.ampEnv, "release", 200.0f);
    }
};
} // namespace

TEST (FirstSoundPatch, InitPatchPlaysA4AtTheOscillatorsTrimmedVolume)
{
    Player player;
    player.processor.initialisePatch();
    ASSERT_EQ (player.processor.modules.size(), 3u);

    player.noteOn (69);
    player.play (48000);
    EXPECT_NEAR (zeroCrossingFrequency (player.left, 48000.0, 4800), 440.0, 0.5);
    // Volume 0.8 x the -9 dB output trim, one voice: the sum leaves it alone.
    EXPECT_NEAR (peakOf (player.left, 4800), 0.8f * 0.3548134f, 0.002f);
    EXPECT_NEAR (peakOf (player.left, 4800), 0.284f, 0.002f);
    EXPECT_EQ (player.left, player.right);
}

TEST (FirstSoundPatch, SixHeldNotesSettleOnTheLevelLaw)
{
    struct Case
    {
        float amount, gain;
    };
    for (auto c : { Case { 0.5f, 0.4082f }, Case { 1.0f, 1.0f / 6.0f } })
    {
        Player player;
        player.processor.initialisePatch();
        player.set ("util.polysum", "amount", c.amount);
        const int notes[] = { 60, 64, 67, 71, 74, 77 };
        for (int note : notes)
            player.noteOn (note);
        player.play (96000);
        auto* sum = player.processor.findModule (player.idOf ("util.polysum"))->module.get();
        EXPECT_EQ (sum->getSubtitle(), " [6]");

        // Each voice's own tone, Hann-windowed over the second second.
        for (int note : notes)
        {
            const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            std::complex<double> acc;
            double weights = 0.0;
            for (int i = 48000; i < 96000; ++i)
            {
                const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (i - 48000) / 48000.0);
                acc += w * player.left[(size_t) i]
                       * std::polar (1.0, -juce::MathConstants<double>::twoPi * f * i / 48000.0);
                weights += w;
            }
            EXPECT_NEAR (2.0 * std::abs (acc) / weights, 0.8 * 0.3548134 * c.gain, 0.002) << note;
        }
    }
}

TEST (FirstSoundPatch, TwentyFourNotesStayFiniteAndUnderTheClipperCeiling)
{
    // Small amounts put the knee at or above the ceiling; the stage holds it at
    // 0.80217 so the curve never divides by (nearly) zero.
    for (float softClip : { 1.0f, 8.33f, 25.0f, 100.0f })
    {
        SCOPED_TRACE (softClip);
        Player player;
        player.buildSubtractive();
        player.set ("io.audioOut", "softClip", softClip);
        player.set ("util.polysum", "amount", 0.0f); // no level law: the clipper has to work
        for (int n = 0; n < 24; ++n)
            player.noteOn (36 + n * 2);
        player.play (24000);
        for (size_t i = 0; i < player.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (player.left[i]) && std::isfinite (player.right[i])) << i;
        EXPECT_GT (peakOf (player.left), 0.5f);
        // The curve levels off at 0.8913; the decimation filter after it may
        // ring about 1 % past that, and nothing gets past 0 dBFS.
        for (const auto* channel : { &player.left, &player.right })
        {
            EXPECT_LE (peakOf (*channel), 0.8913f * 1.02f);
            EXPECT_LE (peakOf (*channel), 1.0f);
        }
        EXPECT_EQ (player.processor.patchLatency.load(), outputStageLatency);
    }
}

TEST (FirstSoundPatch, SoftClipKneeAndLatencyFollowTheHighestAmount)
{
    Player player;
    player.processor.initialisePatch();
    player.play (512);
    EXPECT_EQ (player.processor.patchLatency.load(), 0);

    player.set ("io.audioOut", "softClip", 25.0f);
    player.play (512);
    EXPECT_EQ (player.processor.patchLatency.load(), 31);
    EXPECT_NEAR (softClipKneeForAmount (0.25f), 0.7079f, 1e-4f);

    // Below the knee the stage changes nothing but the delay.
    player.left.clear();
    player.noteOn (69);
    player.play (9600);
    EXPECT_NEAR (peakOf (player.left, 4800), 0.284f, 0.003f);
}

TEST (FirstSoundPatch, AReStruckVoiceRunsOnWithoutAJump)
{
    Player player;
    player.buildSubtractive();
    player.set ("util.adsr", "sustain", 1.0f);
    player.set ("util.polysum", "amount", 0.0f);
    player.set ("osc.basic", "waveform", 0.0f); // sines: a jump stands out against their slopes

    // Fill all 24 voices and hold them.
    for (int n = 0; n < 24; ++n)
        player.noteOn (28 + n);
    player.play (24000);
    const float steady = largestStep (player.left, 12000, 24000);
    ASSERT_GT (steady, 0.0f);

    // A re-strike of a held note keeps its voice's phase and level: no jump.
    player.noteOn (41);
    player.play (4800);
    const float around = largestStep (player.left, 23990, 24200);
    EXPECT_LT (around, 1.5f * steady) << around << " vs " << steady;
    EXPECT_EQ (player.processor.getNumActiveVoices(), 24);

    // One more key takes over the oldest voice, which starts afresh as a new
    // voice (its oscillator from phase 0 with the gate closed, its filter from
    // silence) while the other 23 play on: the only jump is that one voice's
    // own note falling away.
    Player alone;
    alone.buildSubtractive();
    alone.set ("util.adsr", "sustain", 1.0f);
    alone.set ("util.polysum", "amount", 0.0f);
    alone.set ("osc.basic", "waveform", 0.0f);
    alone.noteOn (28);
    alone.play (24000);
    const float oneVoice = peakOf (alone.left, 12000, 24000);
    ASSERT_GT (oneVoice, 0.0f);

    player.noteOn (70);
    player.play (4800);
    EXPECT_EQ (player.processor.getNumActiveVoices(), 24);
    EXPECT_LT (largestStep (player.left, 28800, 33600), steady + oneVoice);
    EXPECT_GT (peakOf (player.left, 31200, 33600), 0.5f * peakOf (player.left, 12000, 24000)) << "the other 23 play on";
}

TEST (FirstSoundPatch, ReleasedNotesFallSilentAndFreeTheirVoices)
{
    Player player;
    player.buildSubtractive();
    for (int note : { 48, 55, 60 })
        player.noteOn (note);
    player.play (9600);
    EXPECT_GT (peakOf (player.left, 4800, 9600), 0.05f);
    for (int note : { 48, 55, 60 })
        player.noteOff (note);
    player.play (48000);
    EXPECT_EQ (peakOf (player.left, 9600 + 14400), 0.0f); // after 200 ms release and the engine's tail
    EXPECT_EQ (player.processor.getNumActiveVoices(), 0);
}

TEST (FirstSoundPatch, ReleaseTailFollowsAReleaseKnobTurnedAfterTheCompile)
{
    Player player;
    player.buildSubtractive();
    player.set ("util.adsr", "release", 300.0f);
    player.play (512); // the compiled graph is taken
    // A knob turn does not recompile; the voice must still last the new release.
    player.set ("util.adsr", "release", 3000.0f);
    player.noteOn (60);
    player.play (9600);
    player.noteOff (60);
    player.play (48000);
    EXPECT_EQ (player.processor.getNumActiveVoices(), 1);
    EXPECT_GT (peakOf (player.left, 9600 + 43200, 9600 + 48000), 0.005f); // still sounding 0.9 s after note-off

    player.set ("util.adsr", "release", 50.0f);
    player.noteOn (64);
    player.play (4800);
    player.noteOff (64);
    player.play (48000 * 4);
    EXPECT_EQ (player.processor.getNumActiveVoices(), 0);
}

// Removing a card resets nothing else: a held note plays on at its level with
// no gap, and a note whose generator card is removed is released, so its tail
// plays out and then falls silent instead of holding forever.
TEST (FirstSoundPatch, RemovingACardCutsNoNoteOrTailThatPlays)
{
    struct Case
    {
        const char* name;
        bool fromGenerator; // the note comes from the removed card
    };
    for (const Case c : { Case { "an unwired card", false }, Case { "the note's generator", true } })
    {
        SCOPED_TRACE (c.name);
        Player player;
        player.buildSubtractive();
        const int osc = player.idOf ("osc.basic");
        const int extra = player.processor.addModule ("util.alwaysmidi", 60, 800);
        ASSERT_GE (extra, 0);
        player.processor.setModuleParameter (extra, "renew", 30.0f);
        if (c.fromGenerator)
            ASSERT_TRUE (player.processor.addCable (extra, "midiOut", osc, "addMidiIn"));
        else
            player.noteOn (69);

        player.play (9600);
        const double held = rmsOf (player.left, 4800, 9600);
        ASSERT_GT (held, 0.01);

        player.processor.removeModule (extra);
        player.play (48000);
        // The first block after the removal still sounds as before.
        EXPECT_GT (rmsOf (player.left, 9600, 10112), 0.7 * held);
        if (c.fromGenerator)
        {
            // 200 ms of release: gone a second later.
            EXPECT_LT (rmsOf (player.left, 9600 + 43200, 9600 + 48000), 1.0e-4);
        }
        else
        {
            EXPECT_NEAR (rmsOf (player.left, 9600 + 43200, 9600 + 48000), held, 0.05 * held);
        }
    }
}

// All-notes-off (controller 123) and all-sound-off (120), on any channel,
// release every held voice, those the sustain pedal holds too: the notes fade
// with their envelope's release and fall silent; the pedal stays down, so a
// note released afterwards is still held by it.
TEST (FirstSoundPatch, AllNotesOffAndAllSoundOffReleaseEveryVoice)
{
    struct Case
    {
        int controller, channel;
        bool pedal;
    };
    for (const auto c : { Case { 123, 1, false }, Case { 120, 9, false }, Case { 123, 16, true }, Case { 120, 1, true } })
    {
        SCOPED_TRACE (juce::String (c.controller) + " on channel " + juce::String (c.channel)
                      + (c.pedal ? " with the pedal down" : ""));
        Player player;
        player.buildSubtractive();
        if (c.pedal)
            player.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
        for (int note : { 48, 55, 60, 64 })
            player.noteOn (note);
        player.play (9600);
        if (c.pedal)
        {
            for (int note : { 48, 55, 60, 64 })
                player.noteOff (note);
            player.play (9600);
        }
        const size_t at = player.left.size();
        const double held = rmsOf (player.left, at - 4800, at);
        ASSERT_GT (held, 0.01);

        player.midi.addEvent (juce::MidiMessage::controllerEvent (c.channel, c.controller, 0), 0);
        player.play (48000);
        EXPECT_GT (rmsOf (player.left, at, at + 480), 0.5 * held) << "released, not cut";
        EXPECT_LT (rmsOf (player.left, at + 43200, at + 48000), 1.0e-4) << "every voice released";

        if (c.pedal)
        {
            player.noteOn (67);
            player.play (4800);
            player.noteOff (67);
            player.play (48000);
            const size_t end = player.left.size();
            EXPECT_GT (rmsOf (player.left, end - 4800, end), 0.01) << "the pedal still holds a new note";
        }
    }
}

// The sustain pedal: a key let go while the pedal is down sounds on at its
// held level; lifting the pedal releases exactly the notes whose keys are up,
// while a key still down, or struck again under the pedal and held, plays on;
// with the pedal up a note-off releases at once again.
TEST (FirstSoundPatch, SustainPedalHoldsReleasedKeysAndLetsGoOfOnlyThose)
{
    Player player;
    player.buildSubtractive();
    player.set ("util.polysum", "amount", 0.0f); // no level law: each voice's level stays whatever the count
    const auto hz = [] (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); };
    const auto levelOf = [&] (int note, size_t from, size_t to) {
        const std::vector<float> slice (player.left.begin() + (long) from, player.left.begin() + (long) to);
        return toneAmplitude (slice, hz (note), 48000.0);
    };
    const int released = 48, restruck = 53, kept = 59;

    player.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    for (int note : { released, restruck, kept })
        player.noteOn (note);
    player.play (24000);
    double before[128] = {};
    for (int note : { released, restruck, kept })
    {
        before[note] = levelOf (note, 0, 24000);
        ASSERT_GT (before[note], 0.02) << note;
    }

    player.noteOff (released);
    player.noteOff (restruck);
    player.play (24000);
    player.noteOn (restruck);
    player.play (24000);
    for (int note : { released, restruck, kept })
        EXPECT_NEAR (levelOf (note, 48000, 72000), before[note], 0.1 * before[note]) << "held by the pedal: " << note;

    player.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    player.play (48000);
    // 200 ms of release and the engine's tail are over half a second on.
    EXPECT_LT (levelOf (released, 96000, 120000), 0.01 * before[released]);
    for (int note : { restruck, kept })
        EXPECT_NEAR (levelOf (note, 96000, 120000), before[note], 0.1 * before[note]) << "key still down: " << note;
    EXPECT_EQ (player.processor.getNumActiveVoices(), 2);

    player.noteOff (restruck);
    player.noteOff (kept);
    player.play (48000);
    EXPECT_EQ (peakOf (player.left, 120000 + 24000), 0.0f);
    EXPECT_EQ (player.processor.getNumActiveVoices(), 0);
}
