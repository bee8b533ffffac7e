// The sound engine as the synth base drives it: notes in, stereo out,
// oversampling, tempo, the effect chain and recovery from a blown-up voice.

#include "SignalTestSupport.h"
#include "hosted/lumaro/engine/Operators.h"
#include "hosted/lumaro/engine/SoundEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <typeinfo>
#include <xmmintrin.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace brvl_lumaro::rozoz;
using brimvale::test::toneAmplitude;
using brimvale::test::zeroCrossingFrequency;

namespace
{
// One-shot switch shared by the whole file: a test sets it, and the next SineVoice to produce a
// sample clears it. It takes effect only if a rig with the test sine has a voice running in the
// following render.
std::atomic<bool> injectNaN { false };

// A per-voice sine at the voice's note, standing in for a producer; it can
// put one NaN into its signal as a blown-up filter would.
struct SineVoice : Processor
{
    // One input, the note, and one output, the sine.
    SineVoice() : Processor (1, 1, false) {}
    // Copy-constructs, so a clone starts with whatever phases its original had at that moment.
    Processor* clone() const override { return new SineVoice (*this); }
    void process (int n) override
    {
        // The note is read once per call, so a pitch change takes effect from the next block, not
        // inside one.
        const poly_float note = inputValue (0);
        // The floor of 1 keeps the division below defined if no sample rate has been set yet.
        const float rate = (float) std::max (1, getSampleRate());
        for (int i = 0; i < n; ++i)
        {
            poly_float v;
            for (int k = 0; k < 4; ++k)
            {
                // 8.175799 Hz is MIDI note 0, and 12 notes double it: note 69 gives 8.175799 x
                // 2^5.75 = 440 Hz, or about 0.00998 of a cycle per sample at 44100. Each lane has
                // its own note, so four pitches can run at once.
                phase[k] += 8.175799f * std::exp2 (note[k] / 12.0f) / rate;
                // Keeps the phase within one cycle; a float that grew without end would lose the
                // precision of its small steps and the pitch would drift.
                phase[k] -= std::floor (phase[k]);
                v.set (k, 0.5f * std::sin (6.2831853f * phase[k]));
            }
            // exchange reads and clears the flag in one step, so a single sample of a single voice
            // turns bad however many are sounding. The phase is left untouched, so the sine itself
            // goes on with finite values.
            if (injectNaN.exchange (false))
                v = std::nanf ("");
            outputBuffer()[i] = v;
        }
    }
    // Position in the cycle per lane, in cycles rather than radians.
    float phase[4] = {};
};

// An engine ready to play, with a recording of what it last rendered. With withVoice the voices
// carry the test sine, a signal of known shape; without it they keep their own oscillators, for
// tests of the real producers and of routing.
struct EngineRig
{
    EngineRig (int rate = 44100, bool withVoice = true)
    {
        engine.setSampleRate (rate);
        if (withVoice)
        {
            // The test sine alone: the voices' own first oscillator is on by default.
            if (engine.getControls().count ("osc_1_on") != 0)
                engine.setControl ("osc_1_on", 0.0f);
            SynthVoiceHandler* voices = engine.getVoiceHandler();
            auto* sine = new SineVoice();
            // The sine takes its pitch from the voice's note output, so a noteOn on the engine
            // reaches it by the same way as any producer.
            sine->plug (voices->voiceOutput (VoiceHandler::kNote), 0);
            // The raw pointer is handed over here; the rig keeps no copy and never deletes it.
            voices->addProcessor (sine);
            Add* bus = voices->getVoiceAudioBus();
            bus->plug (sine->output(), 0);
            voices->getVoiceRouter()->connect (bus, sine->output(), 0);
            // The engine's rate was set before the sine existed, so the voices get it again now
            // that the sine is among them.
            voices->setSampleRate (rate);
        }
        // Comes last, once the graph is complete. The voices may then run faster than the host
        // rate; SineVoice asks for its own rate when it processes, so its pitch holds.
        engine.applyOversamplingControl();
    }

    // Replaces the previous recording but not the engine's state: held notes and effect tails
    // carry on from one call to the next, and a peak taken afterwards covers the latest call
    // alone.
    void render (int samples, int block = 128)
    {
        left.assign ((size_t) samples, 0.0f);
        right.assign ((size_t) samples, 0.0f);
        for (int done = 0; done < samples; done += block)
        {
            // The last block is shorter when samples is no multiple of block: 22050 samples make
            // 172 blocks of 128 and one of 34.
            const int n = std::min (block, samples - done);
            engine.process (n);
            for (int i = 0; i < n; ++i)
            {
                // Lane 0 is left and lane 1 right. They are copied out before the next process
                // call writes the buffer again.
                left[(size_t) (done + i)] = engine.outputBuffer()[i][0];
                right[(size_t) (done + i)] = engine.outputBuffer()[i][1];
            }
        }
    }

    SoundEngine engine;
    std::vector<float> left, right;
};

// Largest magnitude from start on, or 0 when start is past the end. std::max keeps p when the
// comparison with a NaN fails, so NaN samples are passed over; tests that need finite output check
// for it separately.
float peak (const std::vector<float>& x, size_t start = 0)
{
    float p = 0.0f;
    for (size_t i = start; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace

// The table shows the rule: the requested factor is halved at 88200 and 96000, quartered at 192000
// and never goes below 1. So 8 at 192000 gives 2, and 1 at 192000 stays 1.
TEST (LumaroSoundEngine, OversamplingIsReducedAtHighHostRates)
{
    EngineRig rig (44100, false);
    const struct
    {
        int amount, rate, expected;
    } cases[] = { { 2, 44100, 2 }, { 2, 48000, 2 }, { 2, 88200, 1 }, { 4, 96000, 2 },
                  { 4, 192000, 1 }, { 8, 192000, 2 }, { 1, 44100, 1 }, { 1, 192000, 1 } };
    for (const auto& c : cases)
    {
        rig.engine.setOversamplingAmount (c.amount, c.rate);
        EXPECT_EQ (rig.engine.getVoiceHandler()->getOversampling(), c.expected) << c.amount << " " << c.rate;
        EXPECT_EQ (rig.engine.getEffectChain()->getOversampling(), c.expected) << c.amount << " " << c.rate;
        // The engine remembers the amount asked for, not the reduced one that the voices and
        // effects run at.
        EXPECT_EQ (rig.engine.getLastOversamplingAmount(), c.amount);
    }
    rig.engine.setSampleRate (48000);
    // The loop above ended with an amount of 1, so the factor of 2 found below has to come from
    // this control. The voices then run at 2 x 48000 = 96000 while the engine still reports the
    // host's 48000.
    rig.engine.setControl ("oversampling", 1.0f);
    rig.engine.applyOversamplingControl();
    EXPECT_EQ (rig.engine.getLastSampleRate(), 48000);
    EXPECT_EQ (rig.engine.getVoiceHandler()->getOversampling(), 2);
    EXPECT_EQ (rig.engine.getVoiceHandler()->getSampleRate(), 96000);
}

TEST (LumaroSoundEngine, TempoIsKeptInBeatsPerSecondAndNeverNegative)
{
    EngineRig rig (44100, false);
    // setBpm divides by 60 before it stores the tempo: 120 beats per minute become 2 per second.
    rig.engine.setBpm (120.0f);
    EXPECT_FLOAT_EQ (rig.engine.getControls().at ("beats_per_minute")->getValue()[0], 2.0f);
    rig.engine.setControl ("beats_per_minute", -1.0f);
    rig.render (128);
    EXPECT_EQ (rig.engine.getNumActiveVoices(), 0);
    // No note has been played on this engine, and 0 is what it reports then.
    EXPECT_EQ (rig.engine.getLastActiveNote(), 0.0f);
}

TEST (LumaroSoundEngine, NoteOnPlaysStereo440WithinTheLimitAndAllSoundsOffSilences)
{
    EngineRig rig;
    rig.engine.noteOn (69, 1.0f, 0, 0);
    rig.render (44100);
    // Measuring from sample 4410, a tenth of a second in, leaves the note's attack out. The limit
    // further down is checked over the whole recording, attack included.
    EXPECT_NEAR (zeroCrossingFrequency (rig.left, 44100.0, 4410), 440.0, 0.5);
    EXPECT_NEAR (zeroCrossingFrequency (rig.right, 44100.0, 4410), 440.0, 0.5);
    EXPECT_GT (peak (rig.left, 4410), 0.05f);
    EXPECT_LE (peak (rig.left), SoundEngine::kOutputLimit);
    EXPECT_GT (rig.engine.getStatusOutput ("peak_meter")->value()[0], 0.0f);
    EXPECT_EQ (rig.engine.getLastActiveNote(), 69.0f);

    rig.engine.allSoundsOff();
    rig.render (4096);
    // The first 1024 samples are left for the sound to die away; after that the output has to be
    // practically zero, not merely quieter.
    EXPECT_LT (peak (rig.left, 1024), 1e-6f);
    EXPECT_EQ (rig.engine.getNumActiveVoices(), 0);
}

TEST (LumaroSoundEngine, NoteOnPlaysTheOscillatorAt440)
{
    EngineRig rig (44100, false);
    ASSERT_TRUE (rig.engine.getVoiceHandler()->hasOscillators()) << "the voice graph holds its wavetable oscillators";
    rig.engine.noteOn (69, 1.0f, 0, 0);
    // 4410 samples to skip plus 44100 to measure. In exactly one second every whole-hertz tone
    // completes whole cycles, which lets the probes at 437 and 443 be told apart from a tone at
    // 440.
    rig.render (48510);
    // A band-limited wave: its fundamental sits at 440 Hz, within a hertz.
    for (const auto* channel : { &rig.left, &rig.right })
    {
        const double fundamental = toneAmplitude (*channel, 440.0, 44100.0, 4410);
        EXPECT_GT (fundamental, 0.05);
        // The close probes catch a detuned oscillator, the distant ones a wrong octave or stray
        // tones. The factor of 5 compares levels within the same channel, so it does not depend on
        // the overall gain.
        for (double off : { 220.0, 330.0, 437.0, 443.0, 550.0 })
            EXPECT_GT (fundamental, 5.0 * toneAmplitude (*channel, off, 44100.0, 4410)) << off;
    }
    EXPECT_LE (peak (rig.left), SoundEngine::kOutputLimit);
    EXPECT_GT (rig.engine.getStatusOutput ("peak_meter")->value()[0], 0.0f);
}

TEST (LumaroSoundEngine, TheSamplerSoundsThroughTheVoicePath)
{
    EngineRig rig (44100, false);
    // The map is a copy, but its entries point to the engine's controls, so set calls made through
    // it reach the engine.
    const ControlMap controls = rig.engine.getControls();
    ASSERT_EQ (controls.count ("sample_on"), 1u) << "the voice graph holds the sampler";
    ASSERT_EQ (controls.count ("filter_1_on"), 1u) << "the voice graph holds its filters";
    EXPECT_NE (rig.engine.getSample(), nullptr);
    controls.at ("sample_on")->set (1.0f);
    rig.engine.noteOn (60, 1.0f, 0, 0);
    rig.render (8192);
    // Read before the filter is switched on: the next render overwrites the recording while the
    // same note goes on sounding.
    EXPECT_GT (peak (rig.left, 2048), 0.01f);
    // With the filter switched on the sound goes through it instead.
    controls.at ("filter_1_on")->set (1.0f);
    rig.render (8192);
    // The threshold is ten times lower than before, since the filter may take much of the level
    // away.
    EXPECT_GT (peak (rig.left, 2048), 0.001f);
    for (float v : rig.left)
        ASSERT_TRUE (std::isfinite (v));
    // A recovery silences its block, which would also look finite; a count of 0 shows that the
    // samples were finite by themselves.
    EXPECT_EQ (rig.engine.getNumRecoveries(), 0);
}

TEST (LumaroSoundEngine, OutputNeverLeavesTheLimit)
{
    EngineRig rig;
    rig.engine.setControl ("volume", 7399.44f); // +6 dB
    rig.engine.setControl ("distortion_on", 1.0f);
    rig.engine.setControl ("distortion_drive", 30.0f);
    // Eight voices, each a sine of up to 0.5 before the voice gain, add up on top of the raised
    // volume and the drive, so the limit is really put to work.
    for (int note : { 48, 55, 60, 64, 67, 72, 76, 79 })
        rig.engine.noteOn (note, 1.0f, 0, 0);
    rig.render (22050);
    EXPECT_LE (peak (rig.left), SoundEngine::kOutputLimit);
    EXPECT_LE (peak (rig.right), SoundEngine::kOutputLimit);
}

// The meter measures the volume stage: a patch driven past the safety
// clamp shows its true level there while the output itself stays inside it.
TEST (LumaroSoundEngine, ThePeakMeterReadsTheLevelBeforeTheClamp)
{
    EngineRig rig;
    rig.engine.setControl ("volume", 7399.44f); // +6 dB
    for (int note : { 48, 55, 60, 64, 67, 72, 76, 79 })
        rig.engine.noteOn (note, 1.0f, 0, 0);
    rig.render (22050);
    EXPECT_LE (peak (rig.left), SoundEngine::kOutputLimit);
    EXPECT_LE (peak (rig.right), SoundEngine::kOutputLimit);
    const poly_float meter = rig.engine.getStatusOutput ("peak_meter")->value();
    const poly_float memory = rig.engine.getStatusOutput ("peak_meter_memory")->value();
    // Such a reading together with an output inside the limit is possible only if the meter sits
    // ahead of the clamp. Lanes 0 and 1 are the left and right levels.
    EXPECT_GT (meter[0], 1.5f * SoundEngine::kOutputLimit);
    EXPECT_GT (meter[1], 1.5f * SoundEngine::kOutputLimit);
    EXPECT_GT (memory[0], 1.5f * SoundEngine::kOutputLimit);
}

// The meter is added before the volume stage it reads, and the engine runs
// its processors in the order they were added: each block it measures the
// volume stage of the block before. A note's first block sounds while the
// meter still reads the silence ahead of it.
TEST (LumaroSoundEngine, ThePeakMeterMeasuresTheVolumeStageOfTheBlockBefore)
{
    EngineRig rig;
    rig.engine.noteOn (69, 1.0f, 0, 0);
    // Exactly one engine block, the default block size of render. A longer render would let the
    // meter catch up and hide the delay of one block.
    rig.render (128);
    ASSERT_GT (peak (rig.left), 0.0f);
    const auto meterLane0 = [&rig] { return rig.engine.getStatusOutput ("peak_meter")->value()[0]; };
    EXPECT_EQ (meterLane0(), 0.0f);
    EXPECT_EQ (rig.engine.getStatusOutput ("peak_meter_memory")->value()[0], 0.0f);
    // Kept by value, because the second render replaces the recording it was taken from.
    const float first = peak (rig.left);

    rig.render (128);
    // The levels agree because a single voice stays below the clamp, so the output still equals
    // the volume stage that the meter reads.
    EXPECT_FLOAT_EQ (meterLane0(), first) << "the first block's peak, read one block on";
}

TEST (LumaroSoundEngine, ANonFiniteBlockIsSilencedAndTheSoundRecovers)
{
    EngineRig rig;
    rig.engine.setControl ("reverb_on", 1.0f);
    rig.engine.setControl ("delay_on", 1.0f);
    rig.engine.noteOn (69, 1.0f, 0, 0);
    rig.render (8192);
    ASSERT_GT (peak (rig.left, 4096), 0.05f);

    // The voice takes this up in the first sample of the next block, so that block goes bad from
    // the start.
    injectNaN = true;
    rig.render (128);
    EXPECT_EQ (rig.engine.getNumRecoveries(), 1);
    EXPECT_EQ (peak (rig.left), 0.0f);
    // Recovery drops the voices too, which is why the note has to be played again before any sound
    // returns.
    EXPECT_EQ (rig.engine.getNumActiveVoices(), 0);

    rig.engine.noteOn (69, 1.0f, 0, 0);
    rig.render (22050);
    // Still 1: had the NaN survived in the delay or the reverb, later blocks would have raised the
    // count.
    EXPECT_EQ (rig.engine.getNumRecoveries(), 1);
    double mean = 0.0;
    // The second half of the recording is 11025 samples, a quarter of a second and 110 whole
    // cycles of 440 Hz. A clean sine averages out to nearly zero over it, so a leftover constant
    // would show up in the mean.
    for (size_t i = 11025; i < rig.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (rig.left[i]));
        mean += rig.left[i];
    }
    mean /= (double) (rig.left.size() - 11025);
    EXPECT_GT (peak (rig.left, 11025), 0.05f);
    EXPECT_LT (std::abs (mean), 0.01); // no constant left over from a clamped NaN
    EXPECT_NEAR (zeroCrossingFrequency (rig.left, 44100.0, 11025), 440.0, 1.0);
}

// A NaN that reaches the effects is gone after the one recovery: the chorus
// lines and the distortion's filter clear themselves of it, the reverb's
// reset clears its diffusers; nothing brings it back to silence later blocks
// or to cut the notes played since, and the meter shows numbers again.
TEST (LumaroSoundEngine, ANaNThatReachesTheEffectsNeedsOneRecovery)
{
    // Each row switches on one effect whose memory could hold on to a NaN and feed it back after
    // the voices have been cleared.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
    } cases[] = {
        { "chorus", { { "chorus_on", 1.0f } } },
        { "distortion filter", { { "distortion_on", 1.0f }, { "distortion_filter_order", 2.0f } } },
        { "reverb post-delay", { { "reverb_on", 1.0f }, { "reverb_delay", 0.2f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh engine for each case, so the recovery count starts at 0 and no effect is left on
        // from the row before.
        EngineRig rig;
        for (const auto& [name, value] : c.settings)
            rig.engine.setControl (name, value);
        rig.engine.noteOn (69, 1.0f, 0, 0);
        rig.render (22050);
        injectNaN = true;
        rig.render (128);
        // Makes sure the NaN did get through and trigger the recovery; without that the checks
        // that follow would prove nothing.
        ASSERT_EQ (rig.engine.getNumRecoveries(), 1);

        rig.engine.noteOn (69, 1.0f, 0, 0);
        rig.render (22050);
        EXPECT_EQ (rig.engine.getNumRecoveries(), 1);
        EXPECT_GT (peak (rig.left, 11025), 0.05f);
        for (float v : rig.left)
            ASSERT_TRUE (std::isfinite (v));
        // The recovery clears the meter, so the NaN never sticks in its sums
        // or its held peak.
        for (const char* meter : { "peak_meter", "peak_meter_memory" })
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_TRUE (std::isfinite (rig.engine.getStatusOutput (meter)->value()[lane])) << meter << " lane " << lane;
    }
}

TEST (LumaroSoundEngine, LongHostBlocksAreCutIntoEngineBlocks)
{
    EngineRig rig;
    rig.engine.noteOn (69, 1.0f, 0, 0);
    std::vector<float> left (5000), right (5000);
    rig.engine.renderStereo (left.data(), right.data(), (int) left.size());
    // The 4000 samples measured hold only about 40 cycles, so the tolerance is 2 Hz here against
    // 0.5 Hz for the one-second render.
    EXPECT_NEAR (zeroCrossingFrequency (left, 44100.0, 1000), 440.0, 2.0);
    // A single call with more than the buffers hold processes what fits.
    rig.engine.process (100000);
    for (int i = 0; i < kMaxBlock; ++i)
        ASSERT_TRUE (std::isfinite (rig.engine.outputBuffer()[i][0]));
}

TEST (LumaroSoundEngine, EffectOrderOneRunsTheReverbBeforeThePhaser)
{
    EngineRig rig (44100, false);
    rig.engine.setControl ("effect_chain_order", 1.0f);
    rig.engine.setControl ("reverb_on", 1.0f);
    rig.engine.setControl ("phaser_on", 1.0f);
    // One block is rendered between setting the controls and reading the order and the phaser's
    // state.
    rig.render (128);
    const auto& order = rig.engine.getEffectChain()->getOrder();
    // Position of an effect in the running order. An effect that is not found gives the size of
    // the list, so a missing reverb could not pass as the earlier one.
    const auto at = [&] (int e) { return std::find (order.begin(), order.end(), e) - order.begin(); };
    EXPECT_LT (at (ReorderableEffectChain::kReverb), at (ReorderableEffectChain::kPhaser));
    EXPECT_TRUE (rig.engine.getEffectChain()->getEffect (ReorderableEffectChain::kPhaser)->isEnabled());
}

TEST (LumaroSoundEngine, SourceOwnersAndStatusOutputs)
{
    EngineRig rig (44100, false);
    for (const char* name : { "compressor_low_input", "compressor_high_output", "chorus_delays1", "chorus_delays4",
                              "phaser_cutoff", "flanger_delay_frequency", "peak_meter", "peak_meter_memory" })
        EXPECT_NE (rig.engine.getStatusOutput (name), nullptr) << name;
    EXPECT_TRUE (rig.engine.isSourceOwnerEnabled ("env_1"));
    // This envelope cannot be switched off: the call leaves it enabled, while lfo_1 below starts
    // off and follows both calls.
    rig.engine.disableSourceOwner ("env_1");
    EXPECT_TRUE (rig.engine.isSourceOwnerEnabled ("env_1"));
    EXPECT_FALSE (rig.engine.isSourceOwnerEnabled ("lfo_1"));
    rig.engine.enableSourceOwner ("lfo_1");
    EXPECT_TRUE (rig.engine.isSourceOwnerEnabled ("lfo_1"));
    rig.engine.disableSourceOwner ("lfo_1");
    EXPECT_FALSE (rig.engine.isSourceOwnerEnabled ("lfo_1"));

    // Switching a per-voice source off (velocity is owned by the voice
    // graph's router) leaves the modulators inside that graph running.
    rig.engine.enableSourceOwner ("lfo_1");
    rig.engine.enableSourceOwner ("env_2");
    rig.engine.disableSourceOwner ("velocity");
    EXPECT_FALSE (rig.engine.isSourceOwnerEnabled ("velocity"));
    EXPECT_TRUE (rig.engine.isSourceOwnerEnabled ("lfo_1"));
    EXPECT_TRUE (rig.engine.isSourceOwnerEnabled ("env_2"));
    rig.engine.enableSourceOwner ("velocity");
    EXPECT_TRUE (rig.engine.isSourceOwnerEnabled ("velocity"));
    EXPECT_NE (rig.engine.equalizerSpectrumMemory(), nullptr);
}

TEST (LumaroSoundEngine, LeavesTheCallersDenormalModeAsItWas)
{
    EngineRig rig;
    rig.engine.noteOn (60, 1.0f, 0, 0);
    const unsigned before = _mm_getcsr();
    _mm_setcsr (before & ~0x8040u); // flush-to-zero and denormals-are-zero off
    // Read back after the change, as the reference for the comparison. The test does no
    // floating-point work of its own until then, as that could set the register's sticky exception
    // flags.
    const unsigned caller = _mm_getcsr();
    rig.engine.process (128);
    std::vector<float> l (300), r (300);
    rig.engine.renderStereo (l.data(), r.data(), 300);
    // Compares the whole control register, so rounding mode, exception masks and flags have to
    // come back along with the two denormal bits.
    EXPECT_EQ (_mm_getcsr(), caller);
    // Later tests share this thread and get the mode back that they would have had. The check
    // above is an EXPECT, so a failure there does not skip this line.
    _mm_setcsr (before);
}

TEST (LumaroSoundEngine, EveryProcessorOfTheVoiceGraphCanBeCopiedPerVoice)
{
    // The global effects cannot be copied; none of them may sit among the voices.
    EngineRig rig (44100, false);
    const ProcessorRouter* voices = rig.engine.getVoiceHandler()->getVoiceRouter();
    // A stack of routers still to be walked. Nested routers are pushed as they are found, so the
    // walk reaches processors at any depth without recursion.
    std::vector<const ProcessorRouter*> routers { voices };
    int walked = 0;
    while (! routers.empty())
    {
        const ProcessorRouter* r = routers.back();
        routers.pop_back();
        for (int i = 0; i < r->getGlobalOrder().size(); ++i)
        {
            const Processor* p = r->getGlobalOrder().at (i);
            // The copy is deleted at the end of each pass; what counts is whether clone returned
            // one, since null marks a processor that cannot be copied.
            std::unique_ptr<Processor> copy (p->clone());
            EXPECT_NE (copy, nullptr) << typeid (*p).name();
            if (auto* inner = dynamic_cast<const ProcessorRouter*> (p))
                routers.push_back (inner);
            ++walked;
        }
    }
    // Guards against passing on an empty or nearly empty graph.
    EXPECT_GT (walked, 50);
    // Climbs from each effect through its owning routers up to the root; meeting the voice router
    // on the way would mean that the effect is inside the voice graph.
    for (int e = 0; e < ReorderableEffectChain::kNumEffects; ++e)
        for (const Processor* p = rig.engine.getEffectChain()->getEffect (e); p != nullptr; p = p->getRouter())
            EXPECT_NE (p, voices) << e;
}

TEST (LumaroSoundEngine, ChannelRangesReleaseAndPressOnlyTheirVoices)
{
    EngineRig rig (44100, false);
    rig.engine.noteOn (60, 1.0f, 0, 2);
    rig.engine.noteOn (64, 1.0f, 0, 3);
    rig.engine.noteOn (67, 1.0f, 0, 5);
    rig.render (128);
    // Both ends of a range are included. Channels 3 to 4 take in the voice on 3 and miss those on
    // 2 and 5; the release below covers 2 to 3 and is stamped with sample 17.
    rig.engine.applyAftertouchToChannels (3, 4, 0.7f);
    rig.engine.releaseChannels (17, 2, 3);
    // The count is 0 while the voice on channel 5 is still unreleased, so it must not be read as
    // the number of held voices.
    EXPECT_EQ (rig.engine.getNumPressedNotes(), 0);
    const auto& active = rig.engine.getVoiceHandler()->getActiveVoices();
    ASSERT_EQ (active.size(), 3);
    for (int i = 0; i < active.size(); ++i)
    {
        // The loop judges each voice by its channel and assumes no order in the list. The channel
        // 3 voice was pressed before its release and keeps its 0.7.
        const Voice* v = active.at (i);
        EXPECT_EQ (v->keyState == Voice::kReleased, v->channel <= 3) << v->channel;
        if (v->channel <= 3)
            EXPECT_EQ (v->eventSample, 17);
        EXPECT_EQ (v->aftertouch, v->channel == 3 ? 0.7f : 0.0f) << v->channel;
    }
    rig.engine.allNotesOffOnChannel (5, 5);
    // No block is rendered after the releases, so the three voices are still listed as active and
    // can be inspected.
    for (int i = 0; i < active.size(); ++i)
        EXPECT_EQ (active.at (i)->keyState, Voice::kReleased);
}

// Two wheels: a zone's bend, which every voice of its channels reads block by
// block, and a channel's own bend, which its held voices take at once and a
// new voice takes at its note on.
TEST (LumaroSoundEngine, ZoneBendsAndChannelBendsReachTheirVoices)
{
    EngineRig rig (44100, false);
    SynthVoiceHandler& voices = *rig.engine.getVoiceHandler();
    rig.engine.noteOn (60, 1.0f, 0, 1);
    rig.engine.noteOn (62, 1.0f, 0, 2);
    rig.render (128);
    // Looks the voice up afresh on each call and gives null if no active voice has the note. The
    // checks below use the result directly, so they may ask only for notes that are still
    // sounding.
    const auto voiceOn = [&voices] (int note) -> const Voice* {
        for (int i = 0; i < voices.getActiveVoices().size(); ++i)
            if (voices.getActiveVoices().at (i)->note == note)
                return voices.getActiveVoices().at (i);
        return nullptr;
    };

    rig.engine.setZoneBend (0.5f, 1, 3);
    rig.engine.setZoneBend (0.9f, 4, 2); // an empty range
    for (int channel = 0; channel < VoiceHandler::kNumChannels; ++channel)
        EXPECT_EQ (voices.getPitchWheel (channel), channel >= 1 && channel <= 3 ? 0.5f : 0.0f) << channel;
    EXPECT_EQ (voiceOn (60)->pitchBend, 0.0f) << "a zone bend is not a voice's own bend";

    // Has to come before the wheel moves: the 0.75 sent to channel 2 then finds its voice already
    // released. Nothing is rendered in between, so that voice is still active and can be looked
    // up.
    rig.engine.noteOff (62, 0.5f, 0, 2);
    rig.engine.setPitchWheel (0.25f, 1);
    rig.engine.setPitchWheel (0.75f, 2);
    EXPECT_EQ (voiceOn (60)->pitchBend, 0.25f) << "a held voice takes its channel's bend at once";
    EXPECT_EQ (voiceOn (62)->pitchBend, 0.0f) << "a released voice keeps the bend it had";
    EXPECT_EQ (voices.getPitchWheel (1), 0.5f) << "the zone's bend is left as it was";
    rig.engine.noteOn (64, 1.0f, 0, 1);
    EXPECT_EQ (voiceOn (64)->pitchBend, 0.25f) << "a new voice starts with its channel's bend";
}

namespace
{
// Describes a connection from lfo_1 to the voice tuning, with both the mono and the poly end
// filled in. bankEntry counts from 0 while the amount controls count from 1, so entry 5 belongs to
// modulation_6_amount. The pointers belong to the engine and are valid only as long as it lives.
modulation_change lfoToTune (SoundEngine& engine, int bankEntry)
{
    modulation_change change;
    change.source = engine.getModulationSource ("lfo_1");
    change.monoDestination = engine.getMonoModulationDestination ("voice_tune");
    change.polyDestination = engine.getPolyModulationDestination ("voice_tune");
    change.monoSwitch = engine.getMonoModulationSwitch ("voice_tune");
    change.polySwitch = engine.getPolyModulationSwitch ("voice_tune");
    change.destinationScale = 1.0f;
    change.processor = engine.getModulationBank()[(size_t) bankEntry]->processor.get();
    return change;
}
} // namespace

TEST (LumaroSoundEngine, ConnectingAModulationEnablesItsSourceAndProcessor)
{
    EngineRig rig;
    const modulation_change change = lfoToTune (rig.engine, 0);
    ASSERT_NE (change.source, nullptr);
    ASSERT_NE (change.polyDestination, nullptr);
    EXPECT_FALSE (change.processor->isEnabled());
    rig.engine.connectModulation (change);
    rig.engine.connectModulation (change); // a second time changes nothing
    EXPECT_TRUE (change.processor->isEnabled());
    // The source runs per voice, and this makes the connection polyphonic; the macro-fed one in
    // the next test is not.
    EXPECT_TRUE (change.processor->isPolyphonicModulation());
    rig.engine.noteOn (69, 1.0f, 0, 0);
    rig.render (4096);
    EXPECT_GT (peak (rig.left, 1024), 0.05f);
    rig.engine.disconnectModulation (change);
    EXPECT_FALSE (change.processor->isEnabled());
    // The note is still held, so this runs a sounding voice on after its modulation has been taken
    // away.
    rig.render (1024);
    for (float v : rig.left)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (LumaroSoundEngine, MonoSourcedConnectionsKeepMovingWithoutVoices)
{
    EngineRig rig;
    modulation_change change;
    change.source = rig.engine.getModulationSource ("macro_control_1");
    // Only the mono destination and switch are set; a macro has one value for the whole engine.
    change.monoDestination = rig.engine.getMonoModulationDestination ("stereo_routing");
    change.monoSwitch = rig.engine.getMonoModulationSwitch ("stereo_routing");
    change.destinationScale = 1.0f;
    change.processor = rig.engine.getModulationBank()[3]->processor.get();
    ASSERT_NE (change.source, nullptr);
    ASSERT_NE (change.monoDestination, nullptr);
    rig.engine.setControl ("modulation_4_amount", 1.0f);
    rig.engine.connectModulation (change);
    EXPECT_FALSE (change.processor->isPolyphonicModulation());
    ASSERT_EQ (rig.engine.getNumActiveVoices(), 0);
    const Output* out = change.processor->output (ModulationConnectionProcessor::kModulationOutput);
    rig.engine.setControl ("macro_control_1", 0.25f);
    rig.render (256);
    // Copied as a number, because the next render writes to the same buffer.
    const float first = out->buffer[0][0];
    rig.engine.setControl ("macro_control_1", 0.75f);
    rig.render (256);
    EXPECT_NE (out->buffer[0][0], first);
}

// While no voice plays, only connections whose source does not run per voice
// are run by the engine: an LFO-fed connection leaves its output as it was,
// a macro-fed one writes its own.
TEST (LumaroSoundEngine, APerVoiceSourcedConnectionStaysIdleWithoutVoices)
{
    EngineRig rig;
    const modulation_change perVoice = lfoToTune (rig.engine, 5);
    ASSERT_NE (perVoice.source, nullptr);
    rig.engine.setControl ("modulation_6_amount", 1.0f);
    rig.engine.connectModulation (perVoice);
    modulation_change mono;
    mono.source = rig.engine.getModulationSource ("macro_control_2");
    mono.monoDestination = rig.engine.getMonoModulationDestination ("stereo_routing");
    mono.monoSwitch = rig.engine.getMonoModulationSwitch ("stereo_routing");
    mono.destinationScale = 1.0f;
    mono.processor = rig.engine.getModulationBank()[6]->processor.get();
    rig.engine.setControl ("modulation_7_amount", 1.0f);
    rig.engine.connectModulation (mono);
    ASSERT_EQ (rig.engine.getNumActiveVoices(), 0);

    // A marker that the connection would not produce by itself: wherever it is still found, the
    // processor has not written.
    constexpr float untouched = 12345.0f;
    // The cast gives both list entries the same pointer type, which the braced list needs.
    for (const modulation_change* change : { &perVoice, (const modulation_change*) &mono })
    {
        Output* out = change->processor->output (ModulationConnectionProcessor::kModulationOutput);
        // Done after connecting and before rendering, so any change found later comes from the
        // blocks rendered below.
        std::fill (out->buffer, out->buffer + out->bufferSize, poly_float (untouched));
    }
    rig.engine.setControl ("macro_control_2", 0.5f);
    rig.render (512);
    const Output* idle = perVoice.processor->output (ModulationConnectionProcessor::kModulationOutput);
    // Covers the 128 samples of one render block; a connection that had run would have overwritten
    // them.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (idle->buffer[i][0], untouched) << i;
    EXPECT_NE (mono.processor->output (ModulationConnectionProcessor::kModulationOutput)->buffer[0][0], untouched);
}

// The voice's gain is the square of (envelope x velocity factor x Voice
// Amplitude), the factor going from 1 at Velocity Track 0 to the velocity at
// 1: a softer note plays at ((1 - track) + track x velocity)^2 of a full one.
TEST (LumaroSoundEngine, VelocityTrackScalesTheVoiceBetweenOneAndTheVelocity)
{
    struct Case
    {
        float track, velocity;
    };
    // Track 0.25 with velocity 0.2 gives a factor of 0.75 + 0.05 = 0.8 and a level of 0.64; track
    // 0 gives 1 whatever the velocity.
    const Case cases[] = { { 0.0f, 0.5f }, { 1.0f, 0.5f }, { 0.5f, 0.5f }, { 1.0f, 0.25f }, { 0.25f, 0.2f } };
    const auto level = [] (float track, float velocity) {
        // A new engine for each level, so no earlier voice adds to the tone being measured.
        EngineRig rig;
        rig.engine.setControl ("velocity_track", track);
        rig.engine.noteOn (69, velocity, 0, 0);
        rig.render (22050);
        return toneAmplitude (rig.left, 440.0, 44100.0, 11025);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("track " + juce::String (c.track) + ", velocity " + juce::String (c.velocity));
        const double full = level (c.track, 1.0f);
        ASSERT_GT (full, 0.01);
        const double factor = 1.0 - c.track + c.track * c.velocity;
        // Dividing by the full-velocity level at the same track cancels the gains common to both
        // renders and leaves the velocity's share.
        EXPECT_NEAR (level (c.track, c.velocity) / full, factor * factor, 0.005);
    }
}

namespace
{
// The first oscillator alone (a plain saw, no random start phase) sent to
// one destination; the other settings are applied before the note.
std::vector<float> renderOscillatorSentTo (float destination, const std::vector<std::pair<const char*, float>>& settings = {})
{
    // Without the test sine, which is plugged straight into the voices' audio bus and would be
    // heard whatever destination is set.
    EngineRig rig (44100, false);
    // A fixed start phase makes the renders repeatable, so their levels can be compared across
    // destinations.
    rig.engine.setControl ("osc_1_random_phase", 0.0f);
    rig.engine.setControl ("osc_1_destination", destination);
    for (const auto& [name, value] : settings)
        rig.engine.setControl (name, value);
    rig.engine.noteOn (57, 1.0f, 0, 0);
    rig.render (8192);
    return rig.left;
}
} // namespace

// Destinations 0 to 4 are the producer's buses: the filters, the effects and
// the direct out. A stored destination above 4 (the interface shows 5 to 13
// by the effects' names) sends the producer to no bus.
TEST (LumaroSoundEngine, AProducerPastTheFiveBusesIsHeardNowhere)
{
    ASSERT_TRUE (EngineRig (44100, false).engine.getVoiceHandler()->hasOscillators());
    for (int destination = 0; destination <= 4; ++destination)
        EXPECT_GT (peak (renderOscillatorSentTo ((float) destination), 2048), 0.05f) << destination;
    // With every effect running, a producer that did reach one of them by its number would be
    // heard.
    const std::vector<std::pair<const char*, float>> everyEffectOn {
        { "chorus_on", 1.0f },    { "compressor_on", 1.0f }, { "delay_on", 1.0f },   { "distortion_on", 1.0f },
        { "eq_on", 1.0f },        { "filter_fx_on", 1.0f },  { "flanger_on", 1.0f }, { "phaser_on", 1.0f },
        { "reverb_on", 1.0f } };
    // Goes one past the interface's last value, 13. The peak is taken from the first sample and
    // must be exactly 0, so not even a click at the note's start is allowed.
    for (int destination = 5; destination <= 14; ++destination)
        EXPECT_EQ (peak (renderOscillatorSentTo ((float) destination, everyEffectOn)), 0.0f) << destination;
}
