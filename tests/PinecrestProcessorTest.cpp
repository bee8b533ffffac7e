// Pinecrest's processor: what a new one plays, its block path with MIDI at
// sample positions, engine switches, its state (bit-exact reload, damaged
// states that change nothing, the wavetable slots) and its preset files.

#include "PinecrestTestRig.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/HostedPlugins.h"
#include "engine/PatchFiles.h"
#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"
#include "hosted/pinecrest/engine/PinecrestWaves.h"

#include <sys/stat.h>
#include <tuple>

using namespace PinecrestTest;
using namespace brvl_pinecrest;
using brimvale::test::zeroCrossingFrequency;

namespace
{
// Saves the processor into a block. Two blocks compare byte by byte, which is how the tests below
// show that a refused load changed nothing that is saved.
juce::MemoryBlock stateOf (PinecrestAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

// Puts XML into the wrapper that a host's saved state has, so a test can take a state apart with
// xmlOf, edit it and feed it back to tryRestoreState.
juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (xml, b);
    return b;
}

// The inverse of binaryOf. The result is null when the bytes are not wrapped XML, so callers that
// use it without a check must pass a block that came from stateOf.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& b)
{
    return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
}

// Builds a table whose frames are all the same rising ramp. The modulo restarts the ramp at each
// frame: the first sample gives -1, the middle one 0.5 * 2 - 1 = 0, and the last stays just below
// 1.
Wavetable::Ptr rampTable (const juce::String& name, int frames)
{
    std::vector<float> samples ((size_t) frames * Wavetable::frameSize);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (i % Wavetable::frameSize) / Wavetable::frameSize * 2.0f - 1.0f;
    return makeWavetable (name, samples);
}
} // namespace

TEST (PinecrestProcessor, ANewProcessorPlaysLiquidBassOnTheModelledEngineFromItsFirstBlock)
{
    PinecrestAudioProcessor p;
    EXPECT_TRUE (p.isOriginalSelected());
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), "Liquid Bass");
    EXPECT_EQ ((int) p.state.state.getProperty ("origPresetIndex"), 6);
    EXPECT_STREQ (getFactoryPrograms()[6].name, "Liquid Bass");
    // No engine has run yet, hence -1. The value becomes 1 only once blocks have been rendered, as
    // checked after the render below.
    EXPECT_EQ (p.getCurrentEngine(), -1);

    // The parameters hold the program as the reader gives it.
    const auto& image = getFactoryPrograms()[6].image;
    const auto program = readOriginalFxp (image.data(), image.size());
    ASSERT_TRUE (program.ok);
    // Whole-number settings must come back exactly, while continuous ones get a small tolerance
    // because they pass through float parameters.
    const auto live = p.originalRefs.toPatch (120.0);
    EXPECT_EQ (live.osc1WaveA, program.patch.osc1WaveA);
    EXPECT_NEAR (live.cutoff, program.patch.cutoff, 1e-6);
    EXPECT_NEAR (live.ampEnvelope.decay, program.patch.ampEnvelope.decay, 1e-5);
    EXPECT_EQ (live.voices, program.patch.voices);

    p.prepareToPlay (44100.0, 256);
    // The scratch buffer does not go below 1024 samples for a block of 256, and follows the block
    // size at 4096. The chorus line grows with the sample rate: 5300 * 48000 / 44100 = 5768.7,
    // which is cut to 5768.
    EXPECT_EQ (p.getScratchSize(), 1024);
    EXPECT_EQ (p.getChorusLineLength(), 5300);
    p.prepareToPlay (48000.0, 4096);
    EXPECT_EQ (p.getScratchSize(), 4096);
    EXPECT_EQ (p.getChorusLineLength(), 5768);

    const auto out = render (p, 24000, { { 0, 69, 127 } });
    EXPECT_EQ (p.getCurrentEngine(), 1);
    EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
    // Samples 4800 to 21600 are 0.1 s to 0.45 s at 48 kHz, which keeps the note's onset out of the
    // frequency measurement. Note 69 is A4, so 440 Hz is expected.
    const auto held = slice (out.left, 4800, 21600);
    EXPECT_GT (brimvale::test::peakOf (held), 0.05f);
    EXPECT_NEAR (zeroCrossingFrequency (held, 48000.0), 440.0, 1.0);
}

TEST (PinecrestProcessor, ModelledEventsActAtTheirSamplePositionsAndOneChannelRendersInPlace)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    set (p, ids::a3_ch_wet, 0.0);
    set (p, ids::a3_voices, 12); // all voices
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 100);
    p.processBlock (buffer, midi);
    // The note lies at sample 100, so samples 0 to 99 must be exactly zero. The 412 samples from
    // there to the end of the block must hold some sound.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    EXPECT_GT (buffer.getMagnitude (0, 100, 412), 0.0f);

    // Beyond the end acts at the end; before 0 acts at 0.
    midi.clear();
    // Position 5000 lies far outside a block of 512. The event must neither be lost nor wait for a
    // later block: note 60 is still held, so note 72 makes two sounding voices.
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127), 5000);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.original.getNumSoundingVoices(), 2);

    // One channel: the right side goes to the scratch buffer, however far into
    // the block the events lie (the sanitizer build reads past nothing).
    PinecrestAudioProcessor mono;
    mono.prepareToPlay (44100.0, 4096);
    // The whole render is a single block of 4096 samples with one channel, and the second note
    // falls at sample 3000, well past the 1024 samples that are the smallest scratch size.
    const auto out = render (mono, 4096, { { 100, 60, 100 }, { 3000, 64, 100 } }, 4096, 1);
    EXPECT_TRUE (allFinite (out.left));
    EXPECT_GT (brimvale::test::peakOf (out.left, 3000), 0.0f);
}

// The wheel sends 0 to 16383 with its centre at 8192, so there are 8192 steps below the centre but
// only 8191 above. The modelled engine divides by 8192 on both sides and tops out at 8191 / 8192;
// the native one reaches exactly 1 at the top.
TEST (PinecrestProcessor, PitchWheelRangesDifferBetweenTheEngines)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    for (auto [value, original, native] :
         { std::tuple { 8192, 0.0, 0.0f }, std::tuple { 16383, 8191.0 / 8192.0, 1.0f }, std::tuple { 0, -1.0, -1.0f } })
    {
        SCOPED_TRACE (value);
        set (p, ids::engine, 1);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::pitchWheel (1, value), 0);
        p.processBlock (buffer, midi);
        EXPECT_DOUBLE_EQ (p.original.pitchBend, original);

        set (p, ids::engine, 0);
        p.processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (p.synth.modState->bend, native);
    }
}

TEST (PinecrestProcessor, WithoutPrepareToPlayABlockReturnsSilent)
{
    PinecrestAudioProcessor p;
    juce::AudioBuffer<float> buffer (2, 256);
    // A 1 is left in the buffer so that the test can tell a block that is cleared from one that is
    // merely not written to. The note at sample 0 must not sound either.
    buffer.setSample (0, 3, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST (PinecrestProcessor, SwitchingEnginesSilencesTheOneLeftAndANativeNoteFadesOutRatherThanDroning)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    plainNativeSaw (p);
    render (p, 4800, { { 0, 60, 127 } }, 480);
    // Confirms that a native voice really holds the note before the switch; without it the silence
    // expected further down would prove nothing.
    ASSERT_GT (p.synth.getVoice (0)->getCurrentlyPlayingNote(), 0);

    set (p, ids::engine, 1);
    const auto modelled = render (p, 4800, {}, 480);
    EXPECT_EQ (brimvale::test::peakOf (modelled.left), 0.0f) << "the modelled engine starts silent";

    // Back on NATIVE the note is gone, so no key can release it: it fades out.
    set (p, ids::engine, 0);
    // Blocks of 480 samples last 10 ms at 48 kHz. The check starts at sample 480, which leaves the
    // orphaned voice one block for its fade and demands exact zeros after it.
    const auto back = render (p, 4800, {}, 480);
    EXPECT_EQ (brimvale::test::peakOf (back.left, 480), 0.0f);
}

TEST (PinecrestProcessor, ANativeVoiceAlreadyReleasingWhenItLosesItsNoteEndsByItsOwnRelease)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    plainNativeSaw (p);
    set (p, ids::a_rel, 1.0); // full level to 0 in one second
    // The key goes up at sample 4800 and the render stops at 9600, so 0.1 s of the one-second
    // release has been used when the engine is switched.
    render (p, 9600, { { 0, 60, 127 }, { 4800, 60, 0 } }, 480);

    // One block on the modelled engine is enough to take the note from the native voice. Unlike
    // the held note in the test above, this voice must keep its own slow release instead of
    // getting the short fade.
    set (p, ids::engine, 1);
    render (p, 480, {}, 480);
    set (p, ids::engine, 0);
    const auto back = render (p, 48000, {}, 480);
    // 0.1 s of the release had passed: it goes on from about 0.9 for 0.9 s.
    EXPECT_GT (brimvale::test::rmsOf (back.left, 9600, 10080), 0.05) << "still releasing 0.2 s later";
    // A linear release from 0.9 is down to about 0.1 by now, so any sound at all is accepted. The
    // silence check starts at sample 44160, or 0.92 s, which leaves 20 ms of room after the
    // expected end at 0.9 s.
    EXPECT_GT (brimvale::test::rmsOf (back.left, 38400, 38880), 0.0) << "still releasing 0.8 s later";
    EXPECT_EQ (brimvale::test::peakOf (back.left, 44160), 0.0f) << "ended after 0.9 s";
}

TEST (PinecrestProcessor, ANativeVoiceHeldAcrossASampleRateChangeFallsSilentWithin10Ms)
{
    PinecrestAudioProcessor p;
    // The block sizes 441 and 480 are both 10 ms at their own rates, so the time limits below are
    // easy to read in samples.
    p.prepareToPlay (44100.0, 441);
    plainNativeSaw (p);
    render (p, 4410, { { 0, 57, 127 } }, 441);
    p.prepareToPlay (48000.0, 480);
    // The key is released after the change; the voice no longer holds it.
    const auto out = render (p, 4800, { { 0, 57, 0 } }, 480);
    // The first 48 samples are 1 ms at the new rate and must still hold sound; from sample 480,
    // which is 10 ms, the output must be exactly zero.
    EXPECT_GT (brimvale::test::peakOf (out.left, 0, 48), 0.0f) << "it fades rather than cutting";
    EXPECT_EQ (brimvale::test::peakOf (out.left, 480), 0.0f);
}

TEST (PinecrestProcessor, VoiceModeChangeReleasesChordsWithTheirReleaseTime)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    plainNativeSaw (p);
    set (p, ids::a_rel, 0.5);
    render (p, 4800, { { 0, 60, 127 }, { 0, 64, 127 }, { 0, 67, 127 } }, 480);
    // All three keys are still down and no note-off is sent, so it is the mode change itself that
    // has to release the chord.
    set (p, ids::voice_mode, 1);
    const auto out = render (p, 48000, {}, 480);
    // Measures 10 ms starting at the given time, with 48 samples to the millisecond: 100 covers
    // samples 4800 to 5280. With a release of 0.5 s that window still sounds, and the one at 600
    // ms is past the end.
    const auto rmsAfter = [&out] (int ms) {
        return brimvale::test::rmsOf (out.left, (size_t) ms * 48, (size_t) ms * 48 + 480);
    };
    EXPECT_GT (rmsAfter (100), 0.01) << "still releasing";
    EXPECT_EQ (rmsAfter (600), 0.0);
}

TEST (PinecrestProcessor, TheTailIsTwoSecondsWhateverTheReleases)
{
    PinecrestAudioProcessor p;
    // Takes a long release on each engine and then a very short one, so a tail that followed
    // either envelope would differ from 2 seconds in at least one case.
    for (const auto& [id, value] : { std::pair { juce::String (ids::a_rel), 8.0 },
                                     std::pair { originalEnvelopeId (false, "rel"), 1.0 }, // 10 s
                                     std::pair { juce::String (ids::a_rel), 0.001 } })
    {
        set (p, id, value);
        EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 2.0) << id << " = " << value;
    }
}

//==============================================================================
TEST (PinecrestState, SavedStateReloadsBitExactAndPlaysTheSameSamples)
{
    // The settings cover different parts of the state: parameters of both engines, a matrix row, a
    // wavetable slot and a theme colour, which is a member of the processor rather than a
    // parameter.
    PinecrestAudioProcessor a;
    set (a, ids::a3_f_cut, 0.41);
    set (a, originalMatrixSrcId (3), 9);
    set (a, originalMatrixAmtId (3), 12.5);
    set (a, originalMatrixDstId (3), 7);
    set (a, ids::f_cut, 900.0);
    a.storeWavetable (2, rampTable ("Ramp", 3));
    a.uiThemeBlue = 0xff102030;
    const auto saved = stateOf (a);

    PinecrestAudioProcessor b;
    ASSERT_TRUE (b.tryRestoreState (saved.getData(), (int) saved.getSize()));
    // Equal bytes show that saving and loading agree, but a field that is never saved would pass
    // too. That is why the colour and the table name are also read directly.
    EXPECT_EQ (stateOf (b), saved);
    EXPECT_EQ (b.uiThemeBlue, 0xff102030u);
    EXPECT_EQ (b.getWavetableName (2), "Ramp");

    a.prepareToPlay (48000.0, 256);
    b.prepareToPlay (48000.0, 256);
    // Each note is a sample position, a key and a velocity, with velocity 0 as the release. Both
    // processors stay on the modelled engine that a new one starts with, so exactly equal samples
    // can be demanded.
    const std::vector<Note> notes { { 0, 48, 100 }, { 300, 55, 90 }, { 9000, 48, 0 } };
    const auto first = render (a, 19200, notes);
    const auto second = render (b, 19200, notes);
    EXPECT_GT (brimvale::test::peakOf (first.left), 0.01f);
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

// The native engine's random parts are the program's own: each voice's
// generator is seeded at random (analog detune and drift) and the note counter
// that keys the per-voice random and sample-and-hold LFOs runs across every
// processor, so two processors given one state and one stream of notes play
// different samples. The modelled engine's noise LFO counts its own notes, so
// there the two agree.
TEST (PinecrestState, TwoProcessorsGivenOneStateDrawTheirOwnNativeRandomParts)
{
    // Each call builds, restores and discards its own processor, so nothing held in one carries
    // over to the next render. The restore is checked with EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    const auto playFresh = [] (const juce::MemoryBlock& saved) {
        PinecrestAudioProcessor p;
        EXPECT_TRUE (p.tryRestoreState (saved.getData(), (int) saved.getSize()));
        p.prepareToPlay (48000.0, 256);
        const std::vector<Note> notes {
            { 0, 48, 100 }, { 0, 55, 90 }, { 4000, 60, 110 }, { 9000, 48, 0 }, { 12000, 64, 80 }
        };
        return render (p, 24000, notes);
    };

    PinecrestAudioProcessor analog;
    plainNativeSaw (analog);
    set (analog, ids::analog, 1.0);

    PinecrestAudioProcessor randomLfos;
    plainNativeSaw (randomLfos);
    for (int lfo = 0; lfo < 2; ++lfo)
    {
        set (randomLfos, lfoWaveId (lfo), lfo == 0 ? 4 : 5); // smooth random, sample and hold
        set (randomLfos, lfoModeId (lfo), 1);                // one per voice
        set (randomLfos, lfoRateId (lfo), 7.0);
    }
    set (randomLfos, matrixSrcId (0), 16);
    set (randomLfos, matrixDstId (0), 9); // LFO 1 moves the cutoff
    set (randomLfos, matrixAmtId (0), 60);
    set (randomLfos, matrixSrcId (1), 17);
    set (randomLfos, matrixDstId (1), 13); // LFO 2 moves the pitch
    set (randomLfos, matrixAmtId (1), 10);

    // This one stays on the engine a new processor starts with, while the two above are set up as
    // native sounds.
    PinecrestAudioProcessor modelled;
    set (modelled, ids::a3_lfo_wave, 4);        // noise
    set (modelled, originalMatrixSrcId (0), 9); // LFO 1
    set (modelled, originalMatrixAmtId (0), 40);
    set (modelled, originalMatrixDstId (0), 7); // onto the cutoff

    const std::tuple<const char*, PinecrestAudioProcessor*, bool> cases[] = {
        { "analog detune and drift", &analog, false },
        { "per-voice random LFOs", &randomLfos, false },
        { "modelled noise LFO", &modelled, true },
    };
    for (const auto& [what, source, same] : cases)
    {
        SCOPED_TRACE (what);
        const auto saved = stateOf (*source);
        const auto first = playFresh (saved);
        const auto second = playFresh (saved);
        // Two silent renders would also be equal, so the peak check is what gives the modelled
        // case its meaning. The comparisons below are taken as a bool against the expected answer,
        // so the native cases fail if the renders match.
        EXPECT_GT (brimvale::test::peakOf (first.left), 0.01f);
        EXPECT_TRUE (allFinite (first.left) && allFinite (second.left));
        EXPECT_EQ (first.left == second.left, same);
        EXPECT_EQ (first.right == second.right, same);
    }
}

TEST (PinecrestState, ADamagedOrForeignStateChangesNothing)
{
    PinecrestAudioProcessor p;
    set (p, ids::a3_f_res, 0.3);
    const auto before = stateOf (p);
    auto text = xmlOf (before)->toString();

    // This is well-formed XML in a proper wrapper, so only its root tag can be the reason to
    // refuse it.
    juce::XmlElement foreign ("BrimvalePatch");
    foreign.setAttribute ("patchName", "a whole patch");
    juce::String deep;
    // Gives 5000 opening tags, 15000 characters, and not one closing tag, so a parser goes one
    // level deeper with each.
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    juce::MemoryBlock lying = before;
    static_cast<char*> (lying.getData())[4] = 0x7f; // states more text than there is
    // The cut leaves the header whole, so it still states the length of the full text while only
    // about half of it follows.
    const juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "garbage", juce::MemoryBlock ("nonsense bytes", 14) },
        { "another tag", binaryOf (foreign) },
        { "deep nesting",
          [&deep] {
              // The wrapper is built by hand because the text is not valid XML and binaryOf needs
              // an element. It is the marker \"VC2!\", a 32-bit length of 15001 including the
              // terminating zero, and then the text, so that the bytes pass the header check and
              // reach the parser.
              juce::MemoryBlock b;
              b.append ("VC2!", 4);
              const auto n = (juce::uint32) deep.length() + 1;
              b.append (&n, 4);
              b.append (deep.toRawUTF8(), (size_t) deep.length() + 1);
              return b;
          }() },
        { "lying length", lying },
        { "truncated", truncated },
        { "empty", juce::MemoryBlock() },
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        // Both entries are tried: one reports the failure, while the host's one has no result to
        // return. The processor is shared by all cases, so each starts from the state that the one
        // before had to leave alone.
        EXPECT_FALSE (p.tryRestoreState (bytes.getData(), (int) bytes.getSize()));
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (stateOf (p), before);
    }
}

TEST (PinecrestState, RestoreFillsMissingParametersWithDefaultsAndRefusesNonFiniteValues)
{
    PinecrestAudioProcessor p;
    // The value 5000 is there to be lost: its entry is removed from the XML below, so reading 250
    // afterwards shows that the default was set and the old value not simply kept. The glide entry
    // stays and must come back as 1.
    set (p, ids::f_cut, 5000.0);
    set (p, ids::glide, 1.0);
    auto xml = xmlOf (stateOf (p));
    xml->removeAttribute ("patchName");
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        if (child->getStringAttribute ("id") == ids::f_res)
            child->setAttribute ("value", "nan");
        if (child->getStringAttribute ("id") == ids::a_vol)
            child->setAttribute ("value", "inf");
    }
    if (auto* cut = xml->getChildByAttribute ("id", ids::f_cut))
        xml->removeChildElement (cut, true);
    // An entry with an unknown id must not make the restore fail.
    xml->createNewChildElement ("PARAM")->setAttribute ("id", "no_such_parameter");

    // Each call to binaryOf makes a temporary block that lives until the whole expression ends, so
    // the pointer stays valid during the restore. Both calls wrap the same XML, so the size fits
    // the data.
    ASSERT_TRUE (p.tryRestoreState (binaryOf (*xml).getData(), (int) binaryOf (*xml).getSize()));
    EXPECT_FLOAT_EQ (plain (p, ids::f_cut), 250.0f) << "a parameter the state lacks takes its default";
    EXPECT_FLOAT_EQ (plain (p, ids::glide), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, ids::f_res), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, ids::a_vol), 0.8f);
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), "init");
    EXPECT_FALSE (xmlOf (stateOf (p))->toString().containsIgnoreCase ("nan"));

    // Defaults filled in save as a new processor saves them, so the state
    // reads back to itself (the LFO rates' short texts drifted a step).
    auto bare = xmlOf (stateOf (p));
    // The first match is looked up again on every pass, so no iterator is left pointing at a
    // deleted element. The loop ends when the lookup returns null.
    while (auto* param = bare->getChildByName ("PARAM"))
        bare->removeChildElement (param, true);
    // The state without parameters goes into the first processor, whose save goes into the second,
    // and the third never restores anything. Its save shows how a default is written from the
    // start.
    PinecrestAudioProcessor filled, again, fresh;
    ASSERT_TRUE (filled.tryRestoreState (binaryOf (*bare).getData(), (int) binaryOf (*bare).getSize()));
    const auto saved = stateOf (filled);
    ASSERT_TRUE (again.tryRestoreState (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (stateOf (again), saved);
    // Returns the saved text rather than a number, because two spellings of nearly the same rate
    // are just what has to be told apart.
    const auto lfoRate = [] (const juce::MemoryBlock& b) {
        return xmlOf (b)->getChildByAttribute ("id", lfoRateId (0))->getStringAttribute ("value");
    };
    EXPECT_EQ (lfoRate (saved), lfoRate (stateOf (fresh)));
}

// The value tree decodes an attribute named "base64:..." with JUCE's own
// decoder, which trusts the stated count ("-1." threw, a large one allocated
// gigabytes); Pinecrest writes none, so they are dropped. Of an attribute
// given twice the tree played one and saved both, so the state read back
// played the other: the first is kept. What was restored saves again.
TEST (PinecrestState, EncodedAttributesAreDroppedAndOfARepeatedOneTheFirstIsKept)
{
    PinecrestAudioProcessor p;
    set (p, ids::a3_f_res, 0.25);
    const auto clean = stateOf (p);
    // A single line keeps the id and value attributes side by side with one space between them,
    // which the text replacement for the repeated value relies on.
    auto text = xmlOf (clean)->toString (juce::XmlElement::TextFormat().singleLine());
    // Puts the attribute straight after the first tag of that name, ahead of those already there.
    // The added patch name is therefore the first of the two, and the saved one the repeat.
    const auto withAttribute = [&text] (const juce::String& tag, const juce::String& attribute) {
        return text.replaceFirstOccurrenceOf ("<" + tag + " ", "<" + tag + " " + attribute + " ");
    };
    // In the last case the replacement ends inside the second value: what remains of the saved
    // number, and its closing quote, follow the 0.75. The first value is a complete 0.25, so
    // reading anything else means the repeat was taken.
    const std::pair<const char*, juce::String> cases[] = {
        { "count -1 on the root", withAttribute ("Pinecrest", "base64:evil=\"-1.AAAA\"") },
        { "a huge count on a parameter", withAttribute ("PARAM", "base64:big=\"2000000000.AAAA\"") },
        { "two in a row", withAttribute ("PARAM", "base64:a=\"-1.AAAA\" base64:a=\"-1.AAAA\" base64:b=\"-1.A\"") },
        { "a patch name given twice", withAttribute ("Pinecrest", "patchName=\"First\"") },
        { "a value given twice",
          text.replace ("id=\"a3_f_res\" value=\"", "id=\"a3_f_res\" value=\"0.25\" value=\"0.75") },
    };
    for (const auto& [what, xmlText] : cases)
    {
        SCOPED_TRACE (what);
        const auto doc = juce::parseXML (xmlText);
        ASSERT_NE (doc, nullptr);
        PinecrestAudioProcessor q;
        ASSERT_TRUE (q.tryRestoreState (binaryOf (*doc).getData(), (int) binaryOf (*doc).getSize()));
        EXPECT_NEAR (plain (q, ids::a3_f_res), 0.25, 1e-6);
        const auto saved = stateOf (q);
        EXPECT_FALSE (xmlOf (saved)->toString().contains ("base64:"));
        // A second generation is needed because one restore can look right while its save still
        // holds both attributes. Reading that save into a new processor and saving again must give
        // the same bytes and the same 0.25.
        PinecrestAudioProcessor r;
        ASSERT_TRUE (r.tryRestoreState (saved.getData(), (int) saved.getSize()));
        EXPECT_EQ (stateOf (r), saved) << "what was restored saves again as it reads";
        EXPECT_NEAR (plain (r, ids::a3_f_res), 0.25, 1e-6);
    }
}

TEST (PinecrestState, ThemeColoursAreAttributesOfTheSaveAndNeverTreeProperties)
{
    PinecrestAudioProcessor p;
    auto xml = xmlOf (stateOf (p));
    EXPECT_EQ (xml->getStringAttribute ("uiThemeGrey"), "ffcdd2da");
    EXPECT_EQ (xml->getStringAttribute ("uiThemeBlue"), "ff3ab0ff");

    // Skipping the # and the dashes leaves ff112233, which is the colour expected below.
    xml->setAttribute ("uiThemeGrey", "#ff-11-22-33");
    xml->setAttribute ("uiThemeBlue", "ff445566");
    ASSERT_TRUE (p.tryRestoreState (binaryOf (*xml).getData(), (int) binaryOf (*xml).getSize()));
    EXPECT_EQ (p.uiThemeGrey, 0xff112233u) << "characters that are not hexadecimal digits are skipped";
    EXPECT_EQ (p.uiThemeBlue, 0xff445566u);
    EXPECT_FALSE (p.state.state.hasProperty ("uiThemeGrey"));

    // Only one of the two keeps both colours as they are.
    xml->removeAttribute ("uiThemeBlue");
    // With the blue attribute gone the new grey must be ignored as well, so the grey stays at
    // ff112233 from the restore before and does not turn black.
    xml->setAttribute ("uiThemeGrey", "ff000000");
    ASSERT_TRUE (p.tryRestoreState (binaryOf (*xml).getData(), (int) binaryOf (*xml).getSize()));
    EXPECT_EQ (p.uiThemeGrey, 0xff112233u);
    EXPECT_FALSE (p.state.state.hasProperty ("uiThemeGrey"));
}

TEST (PinecrestState, WavetableChildrenRestoreIntoTheSlotsTheyClaim)
{
    const auto table = rampTable ("T", 2);
    // Makes a table's tree with the given name and takes out the slot that toValueTree wrote, so
    // that the edit alone decides what the child claims: a slot, an oscillator or nothing.
    const auto child = [&table] (const juce::String& name, std::function<void (juce::ValueTree&)> edit) {
        auto c = table->toValueTree (0);
        c.setProperty ("name", name, nullptr);
        c.removeProperty ("slot", nullptr);
        edit (c);
        return c;
    };
    struct Case
    {
        const char* what;
        std::vector<juce::ValueTree> children;
        juce::StringArray names; // slots 0..3
    };
    // The cases show the placing rules: a stated slot is used as it is, oscillator 1 stands for
    // slot 2, slot 7 is brought down to the last one, 3, a child without a claim goes to slot 0,
    // and the first of two claims on one slot wins.
    const std::vector<Case> cases {
        { "slot 2", { child ("two", [] (auto& c) { c.setProperty ("slot", 2, nullptr); }) }, { "", "", "two", "" } },
        { "osc 1 without a slot",
          { child ("osc", [] (auto& c) { c.setProperty ("osc", 1, nullptr); }) },
          { "", "", "osc", "" } },
        { "slot 7",
          { child ("seven", [] (auto& c) { c.setProperty ("slot", 7, nullptr); }) },
          { "", "", "", "seven" } },
        { "neither", { child ("none", [] (auto&) {}) }, { "none", "", "", "" } },
        { "two for slot 1",
          { child ("first", [] (auto& c) { c.setProperty ("slot", 1, nullptr); }),
            child ("second", [] (auto& c) { c.setProperty ("slot", 1, nullptr); }) },
          { "", "first", "", "" } },
        { "none", {}, { "", "", "", "" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PinecrestAudioProcessor p;
        // All four slots start with a table called \"old\", so an empty name afterwards shows that
        // the restore cleared a slot no child claimed.
        for (int s = 0; s < 4; ++s)
            p.storeWavetable (s, rampTable ("old", 1));
        auto xml = xmlOf (stateOf (p));
        while (auto* old = xml->getChildByName ("WAVETABLE"))
            xml->removeChildElement (old, true);
        // The parent element deletes its children, so the new element is released from its
        // unique_ptr when it is handed over.
        for (const auto& t : c.children)
            xml->addChildElement (t.createXml().release());
        ASSERT_TRUE (p.tryRestoreState (binaryOf (*xml).getData(), (int) binaryOf (*xml).getSize()));
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ (p.getWavetableName (s), c.names[s]) << s;
    }
}

TEST (PinecrestState, WavetableDataThatLiesAboutItsSizeLeavesTheSlotEmpty)
{
    // The text is a byte count, a dot and the encoded bytes. In \"4.AB\" two characters carry 12
    // bits, too few for the four bytes it states, and \"12.\" has none at all.
    for (const char* data : { "2147483647.", "-1.", "4.AB", "12.", "x.ABCD", "" })
    {
        SCOPED_TRACE (data);
        std::vector<float> floats;
        EXPECT_FALSE (decodeWavetableData (data, floats));

        PinecrestAudioProcessor p;
        auto xml = xmlOf (stateOf (p));
        auto* child = xml->createNewChildElement ("WAVETABLE");
        child->setAttribute ("slot", 1);
        child->setAttribute ("name", "liar");
        child->setAttribute ("data", data);
        ASSERT_TRUE (p.tryRestoreState (binaryOf (*xml).getData(), (int) binaryOf (*xml).getSize()));
        EXPECT_EQ (p.getWavetableName (1), "liar") << "the child stays in the state";
        EXPECT_EQ (p.getNumRetiredWavetables(), 0) << "no table was built";
    }

    // A count above 256 frames decodes only the frames that are kept.
    juce::MemoryBlock big ((size_t) Wavetable::maxDataBytes + 8192 * 3, true);
    std::vector<float> floats;
    ASSERT_TRUE (decodeWavetableData (big.toBase64Encoding(), floats));
    EXPECT_EQ (floats.size(), (size_t) Wavetable::maxFrames * Wavetable::frameSize);
}

TEST (PinecrestState, ATableGivenToTwoSlotsIsFreedOnceNeitherHoldsIt)
{
    PinecrestAudioProcessor p;
    auto table = rampTable ("shared", 1);
    p.setWavetableSlot (0, table);
    p.setWavetableSlot (1, table);
    // The table sits in two slots but is counted once; a second entry would mean that it is
    // tracked per slot and not per table.
    EXPECT_EQ (p.getNumRetiredWavetables(), 1);
    p.prepareToPlay (48000.0, 64);
    set (p, ids::engine, 0);
    render (p, 64); // the audio thread takes the pair over
    const auto* raw = table.get();
    // The test's own reference has to go too. The raw pointer is kept only to be printed if the
    // check fails and is never followed.
    table = nullptr;
    // The order matters: both slots are emptied, a block runs so that the audio side takes over
    // the empty slots, and one more slot call follows before the count is read.
    p.setWavetableSlot (0, nullptr);
    p.setWavetableSlot (1, nullptr);
    render (p, 64);
    p.setWavetableSlot (2, nullptr);
    EXPECT_EQ (p.getNumRetiredWavetables(), 0) << raw;
}

// A new table for a slot replaces the old one in a single step: a block that
// runs while the state tree is being rewritten (a child removed, the new one
// added) still plays a table, never the empty slot's sine. The swapped tables
// hold the same ramp, so every block matches a processor that kept the first.
TEST (PinecrestState, ATableSwapNeverLetsABlockPlayTheEmptySlot)
{
    PinecrestAudioProcessor p, reference;
    for (auto* q : { &p, &reference })
    {
        plainNativeSaw (*q);
        set (*q, ids::o1_wave_a, 5); // "Table"
        q->storeWavetable (0, rampTable ("Ramp", 1));
        q->prepareToPlay (48000.0, 64);
    }

    juce::AudioBuffer<float> block (2, 64), expected (2, 64);
    juce::MidiBuffer midi, referenceMidi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 120), 0);
    // Each processor gets its own copy of the events, so whatever one does to its buffer cannot
    // affect the other.
    referenceMidi = midi;
    int blocks = 0;
    // Runs both processors one block further and compares them sample by sample. The events are
    // cleared after the first use, so the note starts once and is held. A failed ASSERT leaves
    // only this lambda; the block is counted before the comparison, so the total at the end stays
    // right.
    const auto playBoth = [&] (const char* when) {
        p.processBlock (block, midi);
        reference.processBlock (expected, referenceMidi);
        midi.clear();
        referenceMidi.clear();
        ++blocks;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (block.getSample (ch, i), expected.getSample (ch, i))
                    << when << ", block " << blocks << ", channel " << ch << ", sample " << i;
    };

    // Plays a block from inside the tree's callbacks, while storeWavetable is still at work. This
    // puts a block between the removal of the old child and the adding of the new one without
    // needing a second thread or lucky timing.
    struct BlockOnEveryEdit : juce::ValueTree::Listener
    {
        std::function<void (const char*)> play;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { play ("child added"); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { play ("child removed"); }
    } listener;
    // The function is set before the listener is attached, since calling an empty std::function
    // throws.
    listener.play = playBoth;

    for (int i = 0; i < 20; ++i)
        playBoth ("before the swap");
    // Checks that the reference is audible by now, because comparing two silent processors would
    // hide an empty slot.
    EXPECT_GT (brimvale::test::peakOf (std::vector<float> (expected.getReadPointer (0), expected.getReadPointer (0) + 64)),
               0.01f);
    p.state.state.addListener (&listener);
    for (int swap = 0; swap < 3; ++swap)
    {
        p.storeWavetable (0, rampTable ("Ramp", 1));
        playBoth ("after the swap");
    }
    p.state.state.removeListener (&listener);
    // Each swap plays three blocks: one at the removal, one at the addition and one after it.
    // Three swaps make 9, and with the 20 before them the total is 29.
    EXPECT_EQ (blocks, 20 + 3 * 3) << "a block ran at each removal and each addition";
    EXPECT_EQ (p.getWavetableName (0), "Ramp");
}

//==============================================================================
TEST (PinecrestPresetFiles, LoadSaysWhatWentWrongAndKeepsTheSound)
{
    brimvale::test::TemporaryFolder temp;
    const auto write = [&temp] (const char* name, const void* data, size_t size) {
        auto f = temp.folder.getChildFile (name);
        f.replaceWithData (data, size);
        return f;
    };
    PinecrestAudioProcessor p;
    const auto before = stateOf (p);

    const auto pipe = temp.folder.getChildFile ("pipe.pcpreset");
    // Opening a pipe that nobody writes to can wait forever, so the loader has to look at the kind
    // of file before it opens it; otherwise this test would hang rather than fail.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const std::pair<juce::File, const char*> failures[] = {
        { write ("junk.pcpreset", "not a state at all", 18), "it is not a Pinecrest preset" },
        { write ("junk.fxp", "not a program at all, but long enough to have a header of sixty bytes..", 72),
          "not an .fxp file" },
        { temp.folder.getChildFile ("missing.fxp"), "the file does not exist" },
        { temp.folder, "it is not a regular file" },
        { pipe, "it is not a regular file" },
    };
    for (const auto& [file, reason] : failures)
    {
        SCOPED_TRACE (file.getFileName());
        // The loader returns the reason as text, and an empty text means success, as in the loads
        // further down.
        EXPECT_EQ (loadPinecrestPresetFile (p, file), reason);
        EXPECT_EQ (stateOf (p), before);
    }

    // The loader leaves the name alone: a preset brings the one it was saved
    // with, a program none at all.
    PinecrestAudioProcessor other;
    // The name in the state differs from the file name \"Dusk Pad\", so reading \"init\"
    // afterwards shows that the file name was not used.
    PinecrestAudioProcessor::setPatchName (other.state, "init");
    set (other, ids::a3_f_cut, 0.2);
    const auto saved = stateOf (other);
    EXPECT_EQ (loadPinecrestPresetFile (p, write ("Dusk Pad.pcpreset", saved.getData(), saved.getSize())), "");
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), "init");
    EXPECT_NEAR (plain (p, ids::a3_f_cut), 0.2, 1e-6);

    // A program selects the modelled engine.
    PinecrestAudioProcessor::setPatchName (p.state, "Held Name");
    // Starts from the native engine with a name that is not in the program, so both the switch to
    // the modelled engine and the untouched name can be seen.
    set (p, ids::engine, 0);
    OriginalPatch patch;
    patch.filterType = 3;
    const auto image = writeOriginalFxp (patch, "Band Pass");
    EXPECT_EQ (loadPinecrestPresetFile (p, write ("x.fxp", image.data(), image.size())), "");
    EXPECT_TRUE (p.isOriginalSelected());
    EXPECT_EQ (plain (p, ids::a3_f_type), 3.0f);
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), "Held Name");
}

// The importer the main editor looks up by id: an extension "pcpreset" in any
// case is a Pinecrest preset, and a file with nothing in it loads nothing.
TEST (PinecrestPresetFiles, TheRegisteredLoaderTakesAPresetWhateverItsExtensionsCase)
{
    const auto entry = brimvale::plugins::getHostedImporterMap().find ("pinecrest");
    ASSERT_NE (entry, brimvale::plugins::getHostedImporterMap().end());
    const auto& load = entry->second.presetLoader;
    // The loader is a stored function, so it is checked for being set before the cases call it.
    ASSERT_TRUE (load);

    PinecrestAudioProcessor source;
    // The native engine and a cutoff of 777 both differ from a new processor, which starts on the
    // modelled engine, so a load that did nothing could not pass.
    set (source, ids::engine, 0);
    set (source, ids::f_cut, 777.0);
    const auto saved = stateOf (source);
    brimvale::test::TemporaryFolder temp;
    const auto write = [&temp] (const char* name, const juce::MemoryBlock& bytes) {
        auto f = temp.folder.getChildFile (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    };
    struct Case
    {
        juce::File file;
        bool loads;
    };
    for (const auto& c : { Case { write ("Upper.PCPRESET", saved), true }, Case { write ("Mixed.PcPreset", saved), true },
                           Case { write ("empty.pcpreset", {}), false }, Case { write ("empty.fxp", {}), false } })
    {
        SCOPED_TRACE (c.file.getFileName());
        PinecrestAudioProcessor p;
        const auto before = stateOf (p);
        EXPECT_EQ (load (p, c.file), c.loads);
        if (c.loads)
        {
            EXPECT_NEAR (plain (p, ids::f_cut), 777.0f, 0.5f);
            EXPECT_FALSE (p.isOriginalSelected());
        }
        else
            EXPECT_EQ (stateOf (p), before);
    }
    // The file is a good preset, so the refusal must come from the processor being of another
    // kind. The loader accepts a general processor and has to find that out itself.
    juce::AudioProcessorGraph foreign;
    EXPECT_FALSE (load (foreign, write ("x.pcpreset", saved)));
}
