// Quillon's Osc, Sound and Voice stage modules as the registry makes them:
// the Osc's reads and its stored table, the Sound card playing one Sound
// through its private processor, and the Voice card's per-note controls.

#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/modules/QuillonOscModule.h"
#include "hosted/quillon/modules/QuillonStageModules.h"
#include "hosted/quillon/modules/QuillonVoiceModules.h"
#include "hosting/KitInstanceModule.h"
#include "hosting/PatchPlacer.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

using namespace brvl_quillon;
using namespace brimvale::test;

namespace
{
// A null card is reported but still returned, because EXPECT_NE does not stop the caller. The id
// in the message shows which card was missing when the caller goes on to use the pointer.
template <typename Module>
std::unique_ptr<Module> make (const char* id)
{
    auto m = makeQuillonCard<Module> (id);
    EXPECT_NE (m, nullptr) << id;
    return m;
}

// The value goes straight into the knob array in the knob's own units, so "low" takes 60 and a
// choice knob takes its index. An unknown id ends only this helper: ASSERT_GE returns from here,
// and the calling test runs on with the knob unchanged.
void setKnob (brimvale::SynthModule& m, const char* id, float value)
{
    const int i = m.findParamIndex (id);
    ASSERT_GE (i, 0) << id;
    m.knobs[(size_t) i] = value;
}

// A frame of L samples rising from -1 towards 1.
std::vector<float> ramp (int L)
{
    // With L = 64 the samples run -1, -0.96875, up to 0.96875. The last is 1 - 2 / L, never 1, so
    // the wrap back to the first sample is a jump of almost 2.
    std::vector<float> f ((size_t) L);
    for (int i = 0; i < L; ++i)
        f[(size_t) i] = -1.0f + 2.0f * (float) i / (float) L;
    return f;
}

// One cycle fills the frame without repeating its first sample at the end: sample 512 is the peak
// and sample 2047 lies one step before zero, so the frame wraps without a seam.
WaveFrames sineFrames()
{
    WaveFrames sine (1, std::vector<float> (2048));
    for (int i = 0; i < 2048; ++i)
        sine[0][(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / 2048.0);
    return sine;
}

// An Osc with a table, prepared at 48 kHz and playing note 69 on voice 0,
// its Amp In (and, when asked, Pos In) wired.
struct OscRig
{
    std::unique_ptr<QuillonOscModule> osc = make<QuillonOscModule> ("plugin.quillon.osc");
    StereoFrame in[3] {}, out[2] {};

    OscRig (WaveFrames frames, int L, bool withPos = false)
    {
        osc->prepare (48000.0);
        EXPECT_TRUE (osc->installTable (std::move (frames), L));
        osc->inputConnected[2] = true;
        // Position counts as wired only when asked for, so a value put in in[1] is meant to matter
        // only in rigs built with withPos.
        osc->inputConnected[1] = withPos;
        osc->noteOn (0, 69, true);
        in[2] = { 1.0f, 1.0f };
    }
    // Each sample is a block of its own here, so a knob set between two ticks is in place before
    // the next beginBlock.
    void tick()
    {
        osc->beginBlock();
        osc->processVoice (0, in, out);
    }
};

// Holds a processor's callback lock on another thread until released.
struct LockHolder
{
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // Declared last on purpose: members are built in declaration order and the thread starts at
    // once, so the mutex, the condition variable and both flags must already exist.
    std::thread thread;

    // A second thread is needed because juce::CriticalSection is re-entrant: held by the test's
    // own thread, it would still let that thread in. The lock is captured by reference and must
    // outlive this holder.
    explicit LockHolder (const juce::CriticalSection& lock)
        : thread ([this, &lock] {
              const juce::ScopedLock sl (lock);
              std::unique_lock<std::mutex> l (m);
              held = true;
              cv.notify_all();
              // Waiting gives up m, which the constructor and destructor need, but keeps the
              // ScopedLock. The processor's lock is freed only when this lambda returns.
              cv.wait (l, [this] { return release; });
          })
    {
        std::unique_lock<std::mutex> l (m);
        // The constructor returns only once the lock is really taken. The predicate covers a
        // thread that notified before this wait began.
        cv.wait (l, [this] { return held; });
    }
    // The flag changes under m so the wake-up cannot be missed, and m is let go before the join,
    // since the waiting thread must take it again to leave its wait. After the join the
    // processor's lock is free.
    ~LockHolder()
    {
        {
            std::lock_guard<std::mutex> l (m);
            release = true;
        }
        cv.notify_all();
        thread.join();
    }
};
} // namespace

TEST (QuillonOscModule, IsSilentWithoutATableOrAnAmp)
{
    auto osc = make<QuillonOscModule> ("plugin.quillon.osc");
    osc->prepare (48000.0);
    StereoFrame in[3] { { 0.3f, 0.3f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } }, out[2];
    // Everything but the table is present: all inputs are wired, the amp is at 1 and a note is on.
    // The silence can therefore only come from the missing table.
    osc->inputConnected[0] = osc->inputConnected[1] = osc->inputConnected[2] = true;
    osc->noteOn (0, 69, true);
    for (int i = 0; i < 100; ++i)
    {
        osc->beginBlock();
        osc->processVoice (0, in, out);
        EXPECT_EQ (out[0].left, 0.0f);
        EXPECT_EQ (out[1].left, 0.0f);
    }

    OscRig rig ({ ramp (64) }, 64);
    // The rig still feeds 1.0 into in[2], so this shows that the wiring flag decides and not the
    // value left in the frame.
    rig.osc->inputConnected[2] = false;
    for (int i = 0; i < 100; ++i)
    {
        rig.tick();
        EXPECT_EQ (rig.out[0].left, 0.0f) << "Amp In unwired";
    }
}

TEST (QuillonOscModule, AmpPanWidthAndTheSecondOscillatorsSides)
{
    OscRig rig ({ ramp (64) }, 64);
    rig.in[2] = { 0.5f, 0.5f };
    for (int i = 0; i < 300; ++i)
    {
        rig.tick();
        // out[1] is the read before amp and pan, out[0] the same read after them. With amp 0.5 and
        // the pan gain cos(pi / 4) of a centred pan, the factor is 0.5 x 0.7071 x 0.75 = 0.265, so
        // a read of 0.8 leaves as about 0.212.
        EXPECT_NEAR (rig.out[0].left, rig.out[1].left * 0.5f * std::cos (juce::MathConstants<float>::pi / 4) * 0.75f, 1e-6f);
    }

    // Width 0 gives (mid, mid); width 1 gives (c, d), and "2" swaps them.
    OscRig one ({ ramp (64) }, 64), two ({ ramp (64) }, 64);
    for (auto* r : { &one, &two })
        setKnob (*r->osc, "phase", 0.25f);
    setKnob (*two.osc, "osc", 1.0f);
    // Both rigs run on from one width to the next without a restart. They tick in pairs, so their
    // phases stay equal and their outputs can be compared sample by sample.
    for (const float width : { 0.0f, 1.0f })
    {
        setKnob (*one.osc, "width", width);
        setKnob (*two.osc, "width", width);
        // If left and right were equal throughout, the swap checks would pass without proving
        // anything. At width 1 at least one sample must therefore differ between the sides; at
        // width 0 the flag is never set.
        bool differed = false;
        for (int i = 0; i < 300; ++i)
        {
            one.tick();
            two.tick();
            if (width == 0.0f)
                EXPECT_EQ (one.out[1].left, one.out[1].right);
            else
            {
                EXPECT_FLOAT_EQ (one.out[1].left, two.out[1].right);
                EXPECT_FLOAT_EQ (one.out[1].right, two.out[1].left);
                differed = differed || one.out[1].left != one.out[1].right;
            }
        }
        EXPECT_EQ (differed, width == 1.0f);
    }
}

TEST (QuillonOscModule, GritBitsAndFramePositionShapeTheRead)
{
    struct Case
    {
        const char* what;
        float grit, bits;
        size_t minDistinct, maxDistinct;
    };
    // At 440 Hz and 48 kHz the phase moves 11 / 1200 of a frame per sample, so it visits about
    // 1200 places before it repeats, far above the 200 asked of grit 0. Four bits allow k / 15 for
    // k from -15 to 15, which is 31 values at most.
    const Case cases[] = { { "grit 1: six steps", 1.0f, 16.0f, 6, 6 },
                           { "grit 0: every step", 0.0f, 16.0f, 200, 100000 },
                           { "bits 4: steps of 1 / 15", 0.0f, 4.0f, 2, 31 } };
    for (const auto& c : cases)
    {
        OscRig rig ({ ramp (512) }, 512);
        setKnob (*rig.osc, "grit", c.grit);
        setKnob (*rig.osc, "bits", c.bits);
        std::set<float> values;
        for (int i = 0; i < 4800; ++i)
        {
            rig.tick();
            values.insert (rig.out[1].left);
            // A value on the 4-bit grid times 15 is a whole number, for example 0.4667 x 15 = 7,
            // so the distance to the nearest integer must vanish up to rounding.
            if (c.bits == 4.0f)
                EXPECT_NEAR (rig.out[1].left * 15.0f, std::round (rig.out[1].left * 15.0f), 1e-4f) << c.what;
        }
        EXPECT_GE (values.size(), c.minDistinct) << c.what;
        EXPECT_LE (values.size(), c.maxDistinct) << c.what;
    }

    // Frames of constant value k + 1: a position picks and crossfades them.
    WaveFrames frames;
    // The frames hold 0.25, 0.5 and 0.75. Being constant, they give the same read at any phase, so
    // only the position can change the output.
    for (int k = 0; k < 3; ++k)
        frames.push_back (std::vector<float> (16, (float) (k + 1) / 4.0f));
    OscRig rig (frames, 16, true);
    // Position 0 to 1 spans frames 0 to 2: 0.25 lands at 0.5, halfway between 0.25 and 0.5, which
    // reads 0.375. Values outside the range are held at the nearer end (7 reads as 1, -3 as 0),
    // and NaN reads as 0.
    for (const auto& [pos, expected] : { std::pair { 1.0f, 0.75f }, { 0.5f, 0.5f }, { 0.25f, 0.375f }, { 0.0f, 0.25f },
                                         { 7.0f, 0.75f }, { -3.0f, 0.25f },
                                         { std::numeric_limits<float>::quiet_NaN(), 0.25f } })
    {
        rig.in[1] = { pos, pos };
        rig.tick();
        EXPECT_FLOAT_EQ (rig.out[1].left, expected) << pos;
    }
}

// The vintage read places the phase in the frame as a 32-bit float: in a
// frame of 65536 samples that float holds the fraction to 1/256 of a sample,
// and on a frame that alternates +1 and -1 the step shows in the read.
TEST (QuillonOscModule, TheVintageReadsPositionInTheFrameIsAFloat)
{
    constexpr int L = 65536;
    WaveFrames frames (1, std::vector<float> ((size_t) L));
    // Neighbours differ by 2, so the read magnifies a position error. A rounding of up to 1 / 512
    // of a sample moves the output by up to about 0.004, thousands of times the tolerance below.
    for (int i = 0; i < L; ++i)
        frames[0][(size_t) i] = (i % 2 == 0) ? 1.0f : -1.0f;
    OscRig rig (frames, L);
    // 440 / 48000 of a frame is about 600.75 samples of this table, so the reads fall between
    // samples and the fraction matters.
    const double step = noteToFrequency (69.0) / 48000.0;
    double phase = 0.0;
    double largestGap = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        rig.tick();
        // The phase advances before the comparison, so the first sample heard lies one step into
        // the frame and not at its start.
        phase += step;
        phase -= std::floor (phase);
        // The product is formed in double and only then rounded to float. Rounding the phase
        // first, or keeping the double, would give other fractions and fail the tolerance.
        const float s = (float) ((double) L * phase);
        const int k = (int) s;
        const float u = s - (float) k;
        // A phase just below 1 can round up to s = 65536 exactly. The modulo turns that into
        // sample 0, and it also wraps the right-hand neighbour of the last sample.
        const int j = k % L, j2 = (j + 1) % L;
        const float a = frames[0][(size_t) j], b = frames[0][(size_t) j2];
        const float expected = a + (b - a) * u;
        largestGap = std::max (largestGap, (double) std::abs (rig.out[1].left - expected));
    }
    EXPECT_LT (largestGap, 1.0e-6);
}

TEST (QuillonOscModule, CleanReadsBandLimitedUnlessGritForcesVintage)
{
    auto run = [] (float engine, float grit, float gritVintage) {
        OscRig rig ({ ramp (2048) }, 2048);
        // Replaces the rig's note 69. At about 2637 Hz the ramp's harmonics pass 24 kHz from the
        // tenth on, so a band-limited read has plenty to leave out and differs clearly from the
        // vintage one.
        rig.osc->noteOn (0, 100, true);
        setKnob (*rig.osc, "engine", engine);
        setKnob (*rig.osc, "grit", grit);
        setKnob (*rig.osc, "gritVintage", gritVintage);
        std::vector<float> out;
        for (int i = 0; i < 2000; ++i)
        {
            rig.tick();
            out.push_back (rig.out[1].left);
        }
        return out;
    };
    // With grit up and gritVintage on, engine 1 must match engine 0 sample for sample, which means
    // it takes the same read and not merely a similar one.
    EXPECT_EQ (run (1.0f, 0.3f, 1.0f), run (0.0f, 0.3f, 1.0f));
    // Either condition missing brings the clean read back: here gritVintage is off, and in the
    // next check grit is 0.
    EXPECT_NE (run (1.0f, 0.3f, 0.0f), run (0.0f, 0.3f, 0.0f));
    EXPECT_NE (run (1.0f, 0.0f, 1.0f), run (0.0f, 0.0f, 1.0f));
}

TEST (QuillonOscModule, HostileInputsNeverReachAnIndex)
{
    OscRig rig ({ ramp (64), ramp (64) }, 64, true);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0e30f, 1.0e30f };
    for (float v : bad)
    {
        // Each bad value stays for 64 samples, so a damaged phase or position would have time to
        // carry into later reads.
        rig.in[0] = rig.in[1] = { v, v };
        for (int i = 0; i < 64; ++i)
        {
            rig.tick();
            EXPECT_TRUE (std::isfinite (rig.out[0].left) && std::isfinite (rig.out[1].right)) << v;
        }
    }
    rig.in[0] = rig.in[1] = {};
    float peak = 0.0f;
    for (int i = 0; i < 480; ++i)
    {
        rig.tick();
        // std::max keeps its first argument when the second is NaN, so an oscillator stuck on NaN
        // leaves peak at 0 and fails the check after the loop. The 480 samples cover 4.4 cycles of
        // note 69.
        peak = std::max (peak, std::abs (rig.out[1].left));
    }
    EXPECT_GT (peak, 0.5f) << "it plays again";
}

// A note above half the rate steps the phase by its own frequency: G9
// (12,543.9 Hz) read at 22.05 kHz folds to 9,506.1 Hz, at every rate the
// card is prepared for.
TEST (QuillonOscModule, ANoteAboveHalfTheRateKeepsItsFrequency)
{
    OscRig rig (sineFrames(), 2048);
    for (const double rate : { 22050.0, 96000.0 })
    {
        // The same card is prepared again with its table still installed, and the note is started
        // anew after each prepare.
        rig.osc->prepare (rate);
        rig.osc->noteOn (0, 127, true);
        std::vector<float> y;
        for (int i = 0; i < 22050; ++i)
        {
            rig.tick();
            y.push_back (rig.out[1].left);
        }
        const double f = 440.0 * std::pow (2.0, (127 - 69) / 12.0);
        // At 22050 Hz the half rate is 11025, so 12543.9 is heard at 22050 - 12543.9 = 9506.1. At
        // 96000 it lies below the half rate and is heard as it is.
        const double heard = f < rate / 2 ? f : rate - f;
        EXPECT_GT (toneAmplitude (y, heard, rate), 0.9) << rate;
    }
}

TEST (QuillonOscModule, StateRoundTripsAndHostileStatesKeepTheTable)
{
    WaveFrames frames { ramp (32), sineFrames()[0] };
    // Each frame must hold exactly 32 samples, so only the first 32 of the 2048 sine samples are
    // kept.
    frames[1].resize (32);
    OscRig rig (frames, 32);
    const auto saved = rig.osc->saveExtraState();
    // The text is a tag, the frame length, the frame count and the samples in base64, parted by
    // semicolons. The cases below swap the header and keep the part after the last semicolon.
    ASSERT_TRUE (saved.startsWith ("qlnosc1;32;2;"));
    auto fresh = make<QuillonOscModule> ("plugin.quillon.osc");
    EXPECT_EQ (fresh->saveExtraState(), juce::String());
    fresh->restoreExtraState (saved);
    ASSERT_NE (fresh->getTable(), nullptr);
    EXPECT_EQ (fresh->getTable()->frames, frames);
    EXPECT_EQ (fresh->saveExtraState(), saved);

    // The table itself is compared, not its contents: a refused text must leave the very same
    // table in place, and even an equal copy would fail.
    const auto before = rig.osc->getTable();
    const juce::String truncated = saved.substring (0, saved.length() - 8);
    // The saved data holds 64 samples, so 32 x 3 (96) and 64 x 2 (128) ask for more than there is.
    // 4294967328 is 2^32 + 32, which would pass as 32 if cut to 32 bits. Others claim huge sizes
    // with almost no data behind them.
    const juce::String hostile[] = { "2147483647.", "-1.", "qlnosc1;65536;16384;4.AAAAAA", truncated,
                                     "qlnosc1;0;1;" + saved.fromLastOccurrenceOf (";", false, false),
                                     "qlnosc1;-32;2;" + saved.fromLastOccurrenceOf (";", false, false),
                                     "qlnosc1;32;3;" + saved.fromLastOccurrenceOf (";", false, false),
                                     "qlnosc1;64;2;" + saved.fromLastOccurrenceOf (";", false, false),
                                     "qlnosc1;4294967328;2;" + saved.fromLastOccurrenceOf (";", false, false),
                                     "qlnosc2;32;2;" + saved.fromLastOccurrenceOf (";", false, false),
                                     "qlnosc1;32;2", "", "qlnosc1;32;2;2147483647.AAAA" };
    for (const auto& text : hostile)
    {
        rig.osc->restoreExtraState (text);
        EXPECT_EQ (rig.osc->getTable(), before) << text;
    }

    // More bytes than the sizes need: the first L x n samples make the
    // table, frame after frame, and the rest is not read.
    {
        struct Case
        {
            int length, count;
        };
        // Of the 64 stored samples, 32 x 2 and 64 x 1 use all, 16 x 3 uses 48 and 8 x 1 uses 8.
        for (const auto c : { Case { 32, 2 }, Case { 16, 3 }, Case { 64, 1 }, Case { 8, 1 } })
        {
            const juce::String text = "qlnosc1;" + juce::String (c.length) + ";" + juce::String (c.count) + ";"
                                      + saved.fromLastOccurrenceOf (";", false, false);
            auto other = make<QuillonOscModule> ("plugin.quillon.osc");
            other->restoreExtraState (text);
            ASSERT_NE (other->getTable(), nullptr) << text.substring (0, 16);
            WaveFrames expected ((size_t) c.count, std::vector<float> ((size_t) c.length));
            // Sample i keeps its place in the stream while the frame borders move. For 16 x 3,
            // sample 40 is expected at frame 2, index 8, and comes from frame 1, index 8 of the
            // source.
            for (int i = 0; i < c.length * c.count; ++i)
                expected[(size_t) (i / c.length)][(size_t) (i % c.length)] = frames[(size_t) (i / 32)][(size_t) (i % 32)];
            EXPECT_EQ (other->getTable()->frames, expected) << text.substring (0, 16);
        }
    }

    // A table of a long recording (700 frames, a 30-second sound at 48 kHz
    // at 2048 a frame; here of 64) is kept and comes back whole.
    {
        WaveFrames many (700, ramp (64));
        // The ramps are otherwise identical, so the first sample marks each frame (frame 350
        // starts with 0.35) and a lost or swapped frame shows.
        for (size_t f = 0; f < many.size(); ++f)
            many[f][0] = (float) f / 1000.0f;
        auto other = make<QuillonOscModule> ("plugin.quillon.osc");
        ASSERT_TRUE (other->installTable (many, 64));
        const auto text = other->saveExtraState();
        EXPECT_TRUE (text.startsWith ("qlnosc1;64;700;"));
        auto back = make<QuillonOscModule> ("plugin.quillon.osc");
        back->restoreExtraState (text);
        ASSERT_NE (back->getTable(), nullptr);
        EXPECT_EQ (back->getTable()->frames, many);
    }

    // Non-finite samples arrive as 0, and the largest floats are held where
    // the band-limited copies of the table stay finite.
    const float big = std::numeric_limits<float>::max();
    const float samples[6] = { std::numeric_limits<float>::quiet_NaN(), 0.5f, std::numeric_limits<float>::infinity(),
                               -0.25f, big, -big };
    juce::MemoryBlock block (samples, sizeof (samples));
    rig.osc->restoreExtraState ("qlnosc1;6;1;" + block.toBase64Encoding());
    ASSERT_NE (rig.osc->getTable(), before);
    EXPECT_EQ (rig.osc->getTable()->frames, (WaveFrames { { 0.0f, 0.5f, 0.0f, -0.25f, 1.0e4f, -1.0e4f } }));
    // The rig's note is still on, so these samples are played from the new table with its
    // held-back extremes.
    for (int i = 0; i < 480; ++i)
    {
        rig.tick();
        ASSERT_TRUE (std::isfinite (rig.out[0].left) && std::isfinite (rig.out[0].right)) << i;
    }
}

//==============================================================================
namespace
{
struct SoundRig
{
    std::unique_ptr<QuillonSoundModule> sound = make<QuillonSoundModule> ("plugin.quillon.sound");
    StereoFrame out[3] {};
    std::vector<float> dry, insert, reverb;

    explicit SoundRig (int soundKnob = 0)
    {
        EXPECT_NE (sound->getQuillon(), nullptr);
        // Each Sound s gets the sine in slot 2 * s, that is 0, 2, 4 and so on, so whichever Sound
        // the knob picks has something to play.
        for (int s = 0; s < numSounds; ++s)
            sound->getQuillon()->setSlotFrames (2 * s, sineFrames(), "Sine");
        // Set before prepare so that the rig starts on the asked Sound with no message-thread call
        // in between.
        setKnob (*sound, "sound", (float) soundKnob);
        sound->prepare (48000.0);
    }
    // The vectors grow across calls until a test clears them, so their indices count from the last
    // clear. Block borders fall every 32 samples from the first call, whatever lengths are passed
    // here.
    void run (int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            sound->process (nullptr, out);
            dry.push_back (out[0].left);
            insert.push_back (out[1].left);
            reverb.push_back (out[2].left);
        }
    }
};
} // namespace

TEST (QuillonSoundModule, PlaysItsSoundOneBlockBehindOnItsBuses)
{
    SoundRig rig;
    EXPECT_EQ (rig.sound->getAppliedSound(), 0);
    rig.sound->handleMidi (juce::MidiMessage::noteOn (1, 69, 1.0f));
    rig.run (24000);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (rig.insert[(size_t) i], 0.0f) << "one block of delay";
    // Dropping the first 0.1 s skips the delay and the start of the note. The 19200 samples left
    // hold 176 cycles of 440 Hz for the frequency estimate.
    const std::vector<float> held (rig.insert.begin() + 4800, rig.insert.end());
    EXPECT_GT (peakOf (held), 0.05f);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, 48000.0), 440.0, 0.5);
    EXPECT_EQ (peakOf (rig.dry), 0.0f) << "Bus 1 is the insert bus";
    EXPECT_GT (peakOf (rig.reverb), 0.05f) << "every oscillator feeds the reverb";

    // "Dry" moves the first oscillator onto Dry Out.
    setKnob (*rig.sound, "busA", 1.0f);
    rig.dry.clear();
    rig.run (4800);
    EXPECT_GT (peakOf (rig.dry, 2400), 0.05f);
}

TEST (QuillonSoundModule, KnobsDriveTheirSoundsParameters)
{
    SoundRig rig (1);
    auto& q = *rig.sound->getQuillon();
    EXPECT_EQ (q.getEditSound(), 1);
    for (int s = 0; s < numSounds; ++s)
        EXPECT_EQ (brimvale::plugins::getPluginParamValue (q, "soundOn" + juce::String (s), -1.0f), s == 1 ? 1.0f : 0.0f);
    setKnob (*rig.sound, "low", 60.0f);
    setKnob (*rig.sound, "tuneA", 5.0f);
    // Two whole blocks, so a block border passes after the knobs were set and their values reach
    // the processor.
    rig.run (64);
    EXPECT_EQ (brimvale::plugins::getPluginParamValue (q, "soundLow1", -1.0f), 60.0f);
    EXPECT_EQ (brimvale::plugins::getPluginParamValue (q, "soundLow0", -1.0f), 0.0f);
    EXPECT_EQ (brimvale::plugins::getPluginParamValue (q, "tuneA", -1.0f), 5.0f);

    // The knob asks; the message thread switches, and every knob is sent anew.
    setKnob (*rig.sound, "sound", 2.0f);
    rig.run (64);
    // Running audio alone leaves Sound 1 applied, however long the knob has asked for 2. The
    // switch happens in serviceMessageThread.
    EXPECT_EQ (rig.sound->getAppliedSound(), 1);
    rig.sound->serviceMessageThread();
    EXPECT_EQ (rig.sound->getAppliedSound(), 2);
    EXPECT_EQ (q.getEditSound(), 2);
    EXPECT_EQ (brimvale::plugins::getPluginParamValue (q, "soundOn2", -1.0f), 1.0f);
    EXPECT_EQ (brimvale::plugins::getPluginParamValue (q, "soundOn1", -1.0f), 0.0f);
    // "low" has not moved since Sound 1, yet Sound 2 must receive its 60 too. That takes a further
    // run, because the knobs are sent from process and not by the switch.
    rig.run (64);
    EXPECT_EQ (brimvale::plugins::getPluginParamValue (q, "soundLow2", -1.0f), 60.0f);
    // The values are stored in the order of valueIds, so the id's place in that list is the index.
    // Wrapping it in juce::String compares the text; two const char pointers would compare
    // addresses.
    EXPECT_EQ (q.getSound (1).values[(size_t) std::distance (SoundLayer::valueIds().begin(),
                                                             std::find_if (SoundLayer::valueIds().begin(), SoundLayer::valueIds().end(),
                                                                           [] (const char* id) { return juce::String (id) == "tuneA"; }))],
               5.0f)
        << "Sound 2 kept what it was given";
}

// A held note on the Sound the knob leaves is gone: it neither holds its
// voice unheard nor plays again when the knob comes back.
TEST (QuillonSoundModule, ASoundSwitchEndsTheNotesOfTheSoundLeft)
{
    for (int other : { 1, 3 })
    {
        SoundRig rig;
        auto& q = *rig.sound->getQuillon();
        rig.sound->handleMidi (juce::MidiMessage::noteOn (1, 69, 1.0f));
        rig.run (4800);
        EXPECT_GT (peakOf (rig.insert, 2400), 0.05f) << other;
        const auto sounding = [&q] {
            int n = 0;
            for (int v = 0; v < numQuillonVoices; ++v)
                n += q.isVoiceActive (v) ? 1 : 0;
            return n;
        };
        EXPECT_GT (sounding(), 0) << other;

        setKnob (*rig.sound, "sound", (float) other);
        // The order matters: audio runs first so the knob's request is noticed, then the message
        // thread switches, then more audio lets the old voices end.
        rig.run (64);
        rig.sound->serviceMessageThread();
        rig.run (4800);
        EXPECT_EQ (sounding(), 0) << other << ": no voice holds the old note";

        setKnob (*rig.sound, "sound", 0.0f);
        rig.run (64);
        rig.sound->serviceMessageThread();
        // Only what is heard after the return to the first Sound counts, so the earlier output of
        // the held note is dropped.
        rig.insert.clear();
        rig.run (4800);
        EXPECT_EQ (peakOf (rig.insert), 0.0f) << other << ": the old note does not come back";
        rig.sound->handleMidi (juce::MidiMessage::noteOn (1, 64, 1.0f));
        rig.run (4800);
        EXPECT_GT (peakOf (rig.insert, 7200), 0.05f) << other << ": a new note plays";
    }
}

// Every note of a 32-sample block reaches the engine, wherever in the block
// it came; the engine plays them from the start of the block it renders.
TEST (QuillonSoundModule, EveryNoteOfABlockPlays)
{
    for (int offset : { 0, 5, 19 })
    {
        SoundRig rig;
        rig.run (offset);
        rig.sound->handleMidi (juce::MidiMessage::noteOn (1, 69, 1.0f));
        // The first note comes at sample offset and the second at sample 24, both before the
        // border at 32. With offset 5 that is 5, then 19 more samples, then the last 8 that
        // complete the block.
        rig.run (24 - offset);
        rig.sound->handleMidi (juce::MidiMessage::noteOn (1, 76, 1.0f));
        rig.run (8 + 64);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (rig.insert[(size_t) i], 0.0f) << offset << ": the block they came in is still silent";
        EXPECT_GT (peakOf (std::vector<float> (rig.insert.begin() + 32, rig.insert.end())), 0.0f) << offset;
        int sounding = 0;
        for (int v = 0; v < numQuillonVoices; ++v)
            sounding += rig.sound->getQuillon()->isVoiceActive (v) ? 1 : 0;
        // Counting voices catches a lost note that a peak would miss, since one note alone already
        // makes sound.
        EXPECT_EQ (sounding, 2) << offset;
    }
}

TEST (QuillonSoundModule, ABusyLockSilencesExactlyOneBlock)
{
    SoundRig rig;
    rig.sound->handleMidi (juce::MidiMessage::noteOn (1, 69, 1.0f));
    rig.run (4800 - 4800 % 32);
    {
        // The block boundary at the end of these 32 samples finds the lock busy.
        LockHolder holder (rig.sound->getQuillon()->getCallbackLock());
        rig.insert.clear();
        // These 32 samples were rendered before the lock was taken, so they still sound. The
        // holder lets go only after this call, so the card must give up on a busy lock at once;
        // waiting for it would hang here.
        rig.run (32);
        EXPECT_GT (peakOf (rig.insert), 0.01f) << "the block rendered before";
    }
    rig.insert.clear();
    // The first block is the one that could not be rendered and is exactly zero; the second was
    // rendered after the release.
    rig.run (64);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (rig.insert[(size_t) i], 0.0f);
    EXPECT_GT (peakOf (std::vector<float> (rig.insert.begin() + 32, rig.insert.end())), 0.01f) << "and it plays again";
}

TEST (QuillonSoundModule, StateRestoresAndBadTextsLeaveTheSound)
{
    SoundRig rig;
    rig.sound->getQuillon()->setParameterValue ("tuneA", 3.0f);
    const auto saved = rig.sound->saveExtraState();
    ASSERT_TRUE (saved.isNotEmpty());

    // The state was saved with the knob on 0 and is restored into a card whose knob is on 2. The
    // card's own knob decides which Sound is edited afterwards.
    SoundRig other (2);
    other.sound->restoreExtraState (saved);
    EXPECT_EQ (other.sound->getQuillon()->getEditSound(), 2) << "the knob's Sound again";
    EXPECT_EQ (other.sound->saveExtraState().isNotEmpty(), true);

    const auto before = other.sound->saveExtraState();
    // Besides broken sizes and half a state, "0." is a well-formed block of no bytes. Each must
    // leave a state that saves to the same text as before.
    for (const juce::String& text : { juce::String ("2147483647."), juce::String ("-1."), juce::String(),
                                      saved.substring (0, saved.length() / 2), juce::String ("0.") })
    {
        other.sound->restoreExtraState (text);
        EXPECT_EQ (other.sound->saveExtraState(), before) << text.substring (0, 20);
    }
}

//==============================================================================
namespace
{
struct VoiceRig
{
    std::unique_ptr<QuillonVoiceModule> voice = make<QuillonVoiceModule> ("plugin.quillon.voice");
    StereoFrame out[8] {};
    int position = 0;

    VoiceRig() { voice->prepare (48000.0); }
    void tick()
    {
        // The counter lives on between calls, so blocks begin at samples 0, 32, 64 and so on,
        // however the runs are split. Tests that need a block start must first run a multiple of
        // 32.
        if (position++ % 32 == 0)
            voice->beginBlock();
        voice->processVoice (0, nullptr, out);
    }
    void run (int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }
};
} // namespace

TEST (QuillonVoiceModule, ReleaseTimeFollowsTheSlowerEnvelope)
{
    const struct
    {
        float release, release2;
        // The longer release times 1.2 is expected: 8 gives 9.6 and 2 gives 2.4, whichever
        // envelope it belongs to. Two releases of 0.001 give 0.06 and not 0.0012, so very short
        // ones do not shrink the time further.
        double seconds;
    } cases[] = { { 0.001f, 0.001f, 0.06 }, { 8.0f, 0.5f, 9.6 }, { 0.5f, 2.0f, 2.4 } };
    for (const auto& c : cases)
    {
        VoiceRig rig;
        setKnob (*rig.voice, "release", c.release);
        setKnob (*rig.voice, "release2", c.release2);
        EXPECT_NEAR (rig.voice->getReleaseSeconds(), c.seconds, 1e-6);
    }
}

TEST (QuillonVoiceModule, ANoteGivesPitchPositionAmpAndCutoff)
{
    VoiceRig rig;
    setKnob (*rig.voice, "octaveA", 1.0f);
    rig.voice->noteOn (0, 69, true);
    rig.run (4800); // no velocity ever came: it starts at 0.8 on the first sample
    EXPECT_TRUE (rig.voice->getQuillon()->isVoiceActive (0));
    EXPECT_NEAR (rig.out[0].left, 0.2f, 1e-4f) << "an octave up is 12 / 60";
    // The second oscillator has no shift and reads 0 for the same note 69, so this output carries
    // the offset from the note and not the note itself.
    EXPECT_NEAR (rig.out[4].left, 0.0f, 1e-4f);
    EXPECT_GT (rig.out[2].left, 0.05f);
    EXPECT_GT (rig.out[6].left, 0.05f);
    for (auto& f : rig.out)
        EXPECT_EQ (f.left, f.right);

    rig.voice->noteOff (0);
    rig.run (96000);
    EXPECT_FALSE (rig.voice->getQuillon()->isVoiceActive (0)) << "the release ends the voice";
    EXPECT_EQ (rig.out[2].left, 0.0f);
}

// In the "Finish" envelope mode a note-off changes nothing: the note runs its
// envelopes to their end. In "Normal" it releases them.
TEST (QuillonVoiceModule, AFinishingEnvelopeIgnoresTheNoteOff)
{
    for (const float mode : { 0.0f, 1.0f })
    {
        VoiceRig released, held;
        std::vector<float> a, b;
        for (auto* rig : { &released, &held })
        {
            auto* envMode = rig->voice->getQuillon()->getTree().getParameter ("envMode");
            ASSERT_NE (envMode, nullptr);
            // setValueNotifyingHost takes a value from 0 to 1, so the mode's index is converted
            // first. It is set before the note starts, so the whole note runs in that mode.
            envMode->setValueNotifyingHost (envMode->convertTo0to1 (mode));
            rig->voice->noteOn (0, 60, true);
            rig->voice->setVelocity (0, 1.0f);
            rig->run (2400);
        }
        // Both rigs have had the same note and 2400 samples, which is 75 whole blocks. The
        // note-off is the only difference between them from here on.
        released.voice->noteOff (0);
        for (int i = 0; i < 4800; ++i)
        {
            released.tick();
            held.tick();
            a.push_back (released.out[2].left);
            b.push_back (held.out[2].left);
        }
        // Exact equality shows that the note-off had no effect at all in this mode. For "Normal"
        // it is enough that the released note falls below half of the held one.
        if (mode == 1.0f)
            EXPECT_EQ (a, b) << "Finish";
        else
            EXPECT_LT (a.back(), 0.5f * b.back()) << "Normal releases";
    }
}

TEST (QuillonVoiceModule, ANoteOutsideTheKeyZoneStaysSilent)
{
    VoiceRig rig;
    // One semitone above the note played, so this also pins the edge of the zone.
    setKnob (*rig.voice, "low", 70.0f);
    rig.voice->noteOn (0, 69, true);
    rig.voice->setVelocity (0, 1.0f);
    rig.run (480);
    EXPECT_FALSE (rig.voice->getQuillon()->isVoiceActive (0));
    for (auto& f : rig.out)
        EXPECT_EQ (f.left, 0.0f);
}

TEST (QuillonVoiceModule, ABusyLockAtABlockStartGivesZerosForThatBlock)
{
    VoiceRig rig;
    rig.voice->noteOn (0, 69, true);
    rig.voice->setVelocity (0, 1.0f);
    rig.run (4800 - 4800 % 32);
    {
        // The run before ended on a block border, so the first tick below calls beginBlock and
        // finds the lock busy. The whole block is then zero.
        LockHolder holder (rig.voice->getQuillon()->getCallbackLock());
        for (int i = 0; i < 32; ++i)
        {
            rig.tick();
            EXPECT_EQ (rig.out[2].left, 0.0f);
        }
        // Sent while the other thread still holds the lock, so it must neither wait nor be lost.
        rig.voice->noteOff (0); // kept until the lock is free
    }
    // Starts the next block with the lock free. The release has only just begun, so the amp is
    // still above zero.
    rig.tick();
    EXPECT_GT (rig.out[2].left, 0.0f) << "it resumes";
    rig.run (96000);
    EXPECT_FALSE (rig.voice->getQuillon()->isVoiceActive (0)) << "the note-off taken while busy still ends it";
}

// A host block dense with automation (bend, mod wheel and expression at every
// few samples) still carries the all-notes-off at its end: the notes end, and
// nothing was left out.
TEST (QuillonVoiceModule, AnAllNotesOffAfterADenseBlockOfControllersEndsTheNotes)
{
    for (const int endingController : { 123, 120 })
    {
        VoiceRig rig;
        rig.voice->noteOn (0, 60, true);
        rig.voice->setVelocity (0, 1.0f);
        rig.run (4800 - 4800 % 32);
        ASSERT_TRUE (rig.voice->getQuillon()->isVoiceActive (0));

        // No tick runs in between, so all 900 messages pile up for one block, together with the
        // pedal and the ending controller after them. At 3 bytes plus 6 of overhead each, the 902
        // messages take 8118 bytes.
        for (int i = 0; i < 300; ++i)
        {
            rig.voice->handleMidi (juce::MidiMessage::pitchWheel (1, 8192 + i));
            rig.voice->handleMidi (juce::MidiMessage::controllerEvent (1, 1, i % 128));
            rig.voice->handleMidi (juce::MidiMessage::controllerEvent (1, 11, (i * 3) % 128));
        }
        // Pedal up first, so that no sustain can keep the note alive past the controller that
        // follows.
        rig.voice->handleMidi (juce::MidiMessage::controllerEvent (1, 64, 0));
        rig.voice->handleMidi (juce::MidiMessage::controllerEvent (1, endingController, 0));
        // The single tick falls on a block border and takes the whole pile, so the voice must be
        // gone and the amp zero on this very sample.
        rig.tick();
        EXPECT_FALSE (rig.voice->getQuillon()->isVoiceActive (0)) << "CC " << endingController;
        EXPECT_EQ (rig.out[2].left, 0.0f);
        EXPECT_EQ (rig.voice->getMidiLeftOut(), 0);
        EXPECT_TRUE (rig.voice->getSubtitle().isEmpty());
    }
}

// Past the block's room a message is left out, and the card's title says how
// many were.
TEST (QuillonVoiceModule, MidiPastTheBlocksRoomIsCountedOnTheTitle)
{
    VoiceRig rig;
    const int room = brimvale::plugins::blockMidiRoomBytes;
    std::vector<juce::uint8> sysex ((size_t) 60000, 0x11);
    const auto message = juce::MidiMessage::createSysExMessage (sysex.data(), (int) sysex.size());
    // Each message is 60000 bytes plus its start and end bytes, and the buffer adds 6 for time and
    // size, so one takes 60008. The division rounds down to the whole messages that fit, and
    // sending two more leaves out exactly two.
    const int fit = room / (message.getRawDataSize() + 6);
    for (int i = 0; i < fit + 2; ++i)
        rig.voice->handleMidi (message);
    // No block has been started, so the count and the title must be right as soon as the messages
    // arrive.
    EXPECT_EQ (rig.voice->getMidiLeftOut(), 2);
    EXPECT_TRUE (rig.voice->getSubtitle().contains ("2 MIDI messages left out")) << rig.voice->getSubtitle();
}
