// Belltrove's engine: the bells it designs, the keys it follows, its voices
// and envelopes, and the signal that comes out.

#include "BelltroveTestRig.h"

#include "SignalTestSupport.h"
#include "modules/filter/FilterMath.h"

#include <thread>

using namespace BelltroveTest;
using brvl_belltrove::maxBells;

namespace
{
bool sameBell (const brimvale::filtermath::BiquadCoefficients<float>& a,
               const brimvale::filtermath::BiquadCoefficients<float>& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}
} // namespace

// Gains and Q down the series, Low Pass, the key at the top of the range and
// the bells a 32 kHz rate leaves out.
TEST (BelltroveBells, DesignsTheHarmonicSeriesItsParametersDescribe)
{
    struct Case
    {
        const char* what;
        float lowpass;
        double firstDb, lastDb;
    };
    const Case cases[] = {
        { "defaults", 0.2f, 12.0, -1.2 },
        { "Low Pass 1", 1.0f, 12.0, -30.0 },
    };
    for (const auto& c : cases)
    {
        auto p = makeBelltrove();
        setPlain (*p, "lowpass", c.lowpass);
        sendMidi (*p, {}); // a block, no key
        EXPECT_EQ (p->getDisplayBellCount(), 64) << c.what;
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR (p->getDisplayFrequency (i), 110.0f * (float) (i + 1), 0.01f) << c.what << " bell " << i;
        EXPECT_NEAR (p->getDisplayGainDb (0), c.firstDb, 1e-4) << c.what;
        EXPECT_NEAR (p->getDisplayGainDb (63), c.lastDb, 1e-4) << c.what;
        for (int i = 1; i < 64; ++i)
            ASSERT_LT (p->getDisplayGainDb (i), p->getDisplayGainDb (i - 1)) << c.what << " bell " << i;
        // Q 20 on the first bell, 50 on the last.
        const auto expected = [&] (int i, double q, double db) {
            return brimvale::filtermath::peakCoefficients (48000.0, 110.0 * (i + 1), q, std::pow (10.0, db / 20.0));
        };
        EXPECT_TRUE (sameBell (p->getDesignedBell (0, 0), expected (0, 20.0, c.firstDb))) << c.what;
        EXPECT_TRUE (sameBell (p->getDesignedBell (0, 63), expected (63, 50.0, p->getDisplayGainDb (63)))) << c.what;
    }

    // Key 127 under a held key: Root stops at 2000, its extra voice does not.
    {
        auto p = makeBelltrove();
        keyDown (*p, 60);
        keyDown (*p, 127);
        EXPECT_NEAR (p->getPlayedRoot(), 2000.0f, 1e-3f);
        EXPECT_NEAR (p->getExtraVoiceFrequency (1), 12543.85f, 0.01f);
        EXPECT_NEAR (plainOf (*p, "root"), 2000.0f, 0.01f);
        keyDown (*p, 0);
        EXPECT_NEAR (plainOf (*p, "root"), 20.0f, 0.01f);
    }

    // At 32 kHz nothing at or above 0.95 of half the rate is designed.
    {
        auto p = makeBelltrove (32000.0);
        setPlain (*p, "root", 500.0f);
        sendMidi (*p, {});
        int designed = 0, left = 0;
        for (int i = 0; i < p->getDisplayBellCount(); ++i)
        {
            const float f = p->getDisplayFrequency (i);
            if (f >= 15200.0f)
            {
                EXPECT_EQ (p->getDisplayGainDb (i), -100.0f) << f;
                EXPECT_TRUE (sameBell (p->getDesignedBell (0, i), {})) << f;
                ++left;
            }
            else
            {
                EXPECT_GT (p->getDisplayGainDb (i), -100.0f) << f;
                ++designed;
            }
        }
        EXPECT_EQ (designed, 30); // 500 ... 15000 Hz
        EXPECT_EQ (left, 34);
    }
}

// A4 moves the bells and the Root parameter in the block that carries it;
// the parameter's listeners hear of it on the message thread, and a state
// saved in between holds the new Root.
TEST (BelltroveBells, KeyMovesTheBellsAndTheRootParameterInItsBlock)
{
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override
        {
            ++calls;
            last = v;
        }
        void parameterGestureChanged (int, bool) override {}
        int calls = 0;
        float last = -1.0f;
    } counter;
    auto p = makeBelltrove();
    auto* root = p->apvts.getParameter ("root");
    root->addListener (&counter);
    EXPECT_GT (gainDbAt (*p, 330.0), 9.0); // a bell of 110 Hz

    keyDown (*p, 69);
    EXPECT_FLOAT_EQ (p->getPlayedRoot(), 440.0f);
    EXPECT_NEAR (p->getDisplayFrequency (0), 440.0f, 1e-3f);
    EXPECT_NEAR (p->getDisplayFrequency (2), 1320.0f, 1e-3f);
    EXPECT_FLOAT_EQ (plainOf (*p, "root"), 440.0f);
    EXPECT_EQ (counter.calls, 0) << "no listener runs inside the block";
    {
        // Saved off the message thread, as a render saves it.
        juce::MemoryBlock saved;
        std::thread saver ([&] { p->getStateInformation (saved); });
        saver.join();
        EXPECT_EQ (counter.calls, 0);
        auto q = makeBelltrove();
        q->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_FLOAT_EQ (plainOf (*q, "root"), 440.0f);
    }
    p->writeFollowedRoot();
    EXPECT_EQ (counter.calls, 1);
    EXPECT_FLOAT_EQ (counter.last, root->getValue());
    EXPECT_FLOAT_EQ (p->apvts.getRawParameterValue ("root")->load(), 440.0f);
    p->writeFollowedRoot();
    EXPECT_EQ (counter.calls, 1) << "told once";
    root->removeListener (&counter);

    // The parameter written back is the root the voice plays: no jump.
    keyUp (*p, 69);
    EXPECT_NEAR (p->getDisplayFrequency (0), 440.0f, 0.01f);
    EXPECT_NEAR (gainDbAt (*p, 440.0), 12.0, 1.0);
    EXPECT_NEAR (gainDbAt (*p, 880.0), 11.8, 1.0);
    EXPECT_LT (std::abs (gainDbAt (*p, 330.0)), 1.5);

    // Moved by the user, the root jumps there.
    setPlain (*p, "root", 220.0f);
    sendMidi (*p, {});
    EXPECT_NEAR (p->getDisplayFrequency (0), 220.0f, 0.01f);
}

TEST (BelltroveBells, FloorsTheGainSoAMutedBellNeverLatchesTheCard)
{
    // A sine table leaves every harmonic but the first at volume 0: with
    // Level -24 and Low Pass 1 those bells ask for far below -100 dB.
    auto p = makeBelltrove();
    const auto table = sineCycle();
    ASSERT_TRUE (p->setWavetableData (table.data(), (int) table.size(), "sine", {}, true));
    EXPECT_EQ (p->getBellVolumeMultiplier (0), 2.0f);
    EXPECT_EQ (p->getBellVolumeMultiplier (5), 0.0f);
    setPlain (*p, "level", -24.0f);
    setPlain (*p, "lowpass", 1.0f);

    keyDown (*p, 45); // 110 Hz
    for (int i = 0; i < 64; ++i)
    {
        const auto c = p->getDesignedBell (0, i);
        for (float k : { c.b0, c.b1, c.b2, c.a1, c.a2 })
            ASSERT_TRUE (std::isfinite (k)) << "bell " << i;
    }
    EXPECT_LT (p->getDisplayGainDb (5), -100.0f); // designed at the floor

    juce::Random random (7);
    std::vector<float> noise (48000);
    for (auto& s : noise)
        s = random.nextFloat() * 0.5f - 0.25f;
    const auto out = runSignal (*p, noise);
    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (brimvale::test::rmsOf (out, 24000, 48000), 1e-4);
    EXPECT_LT (gainDbAt (*p, 330.0), -60.0); // a muted harmonic: the -100 dB floor

    // Nothing latched: with the bells back at 1 the card rings again.
    for (int i = 0; i < maxBells; ++i)
        p->setBellVolumeMultiplier (i, 1.0f);
    setPlain (*p, "level", 12.0f);
    setPlain (*p, "lowpass", 0.2f);
    EXPECT_GT (gainDbAt (*p, 330.0), 9.0);
}

TEST (BelltroveBells, OneNanSampleLeavesTheCardAudibleWithinABlock)
{
    auto p = makeBelltrove();
    auto in = sine (440.0, 48000.0, 4800);
    in[100] = std::numeric_limits<float>::quiet_NaN();
    const auto out = runSignal (*p, in);
    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (brimvale::test::rmsOf (out, 200, 4800), 0.03);
}

// Typed into a value box, a text reads as its leading number, as JUCE reads
// it (an infinity is held to the range's end); only a text that reads as not
// a number keeps the value.
TEST (BelltroveBells, TypedValuesReadAsTheirLeadingNumber)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected; // NAN: the value held (Root 110, Glide 0, Level 12)
    };
    for (const auto& c : { Case { "root", "440 Hz", 440.0f }, Case { "glide", "1.5s", 1.5f },
                           Case { "level", "-6 dB", -6.0f }, Case { "root", "abc", 20.0f },
                           Case { "level", "nan", NAN }, Case { "level", "inf", 48.0f },
                           Case { "root", "1e999", 2000.0f }, Case { "glide", "-1e40", 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        auto p = makeBelltrove();
        auto* parameter = p->apvts.getParameter (c.id);
        const float typed = parameter->convertFrom0to1 (parameter->getValueForText (c.text));
        EXPECT_NEAR (typed, std::isnan (c.expected) ? plainOf (*p, c.id) : c.expected, 1e-3f);
    }
}

//==============================================================================
TEST (BelltroveVoices, KeysStackVoicesAndAllNotesOffClearsThem)
{
    struct Case
    {
        const char* what;
        int polyphony;
        std::vector<int> keys;   // pressed in order, each held
        std::vector<int> release;
        float root;
        int sounding;
    };
    const auto f = [] (int n) { return (float) (440.0 * std::pow (2.0, (n - 69) / 12.0)); };
    const Case cases[] = {
        { "three keys", 12, { 60, 64, 67 }, {}, f (67), 2 },
        { "one voice", 1, { 60, 64, 67 }, {}, f (67), 0 },
        { "release of an earlier key", 12, { 60, 64, 67 }, { 67 }, f (64), 2 }, // 67 releasing
        { "twelve extra keys steal the oldest", 12, { 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52 }, {}, f (52), 11 },
    };
    for (const auto& c : cases)
    {
        auto p = makeBelltrove();
        setPlain (*p, "polyphony", (float) c.polyphony);
        for (int k : c.keys)
            keyDown (*p, k);
        for (int k : c.release)
            keyUp (*p, k);
        EXPECT_NEAR (p->getPlayedRoot(), c.root, 0.01f) << c.what;
        EXPECT_EQ (p->getNumSoundingExtraVoices(), c.sounding) << c.what;
    }

    // The 12th extra key went to the voice of the first extra key (41).
    {
        auto p = makeBelltrove();
        for (int k = 40; k <= 52; ++k)
            keyDown (*p, k);
        EXPECT_NEAR (p->getExtraVoiceFrequency (1), f (52), 0.01f);
        EXPECT_NEAR (p->getExtraVoiceFrequency (2), f (42), 0.01f);

        // Polyphony 4 silences all but three extra voices at the next block.
        setPlain (*p, "polyphony", 4.0f);
        sendMidi (*p, {});
        EXPECT_EQ (p->getNumSoundingExtraVoices(), 3);

        // Controller 123 (any channel): every extra voice goes, Root stays.
        sendMidi (*p, { juce::MidiMessage::allNotesOff (9) });
        EXPECT_EQ (p->getNumSoundingExtraVoices(), 0);
        EXPECT_NEAR (p->getPlayedRoot(), f (52), 0.01f);
    }

    // A note-on of velocity 0 is a note-off.
    {
        auto p = makeBelltrove();
        keyDown (*p, 60);
        keyDown (*p, 72);
        sendMidi (*p, { juce::MidiMessage::noteOn (1, 72, (juce::uint8) 0) });
        EXPECT_NEAR (p->getPlayedRoot(), f (60), 0.01f);
    }
}

TEST (BelltroveVoices, OneVoiceGlidesTheRootOverGlide)
{
    auto p = makeBelltrove();
    setPlain (*p, "polyphony", 1.0f);
    setPlain (*p, "glide", 1.0f);
    keyDown (*p, 57);
    EXPECT_NEAR (p->getDisplayFrequency (0), 220.0f, 0.01f);
    sendMidi (*p, { juce::MidiMessage::noteOn (1, 69, 1.0f) }, 24000 - 32);
    EXPECT_FLOAT_EQ (p->getPlayedRoot(), 440.0f);
    sendMidi (*p, {}); // half a second in
    EXPECT_NEAR (p->getDisplayFrequency (0), 330.0f, 1.0f);
    EXPECT_EQ (p->getNumSoundingExtraVoices(), 0);
    sendMidi (*p, {}, 24000);
    EXPECT_NEAR (p->getDisplayFrequency (0), 440.0f, 0.01f);
}

TEST (BelltroveVoices, ThreeEnvelopesAtOneAreMixedBySquareRootThree)
{
    // One bell at 0 dB is a wire, so the mix shows the normaliser alone.
    auto p = makeBelltrove();
    setPlain (*p, "amount", 1.0f);
    setPlain (*p, "level", 0.0f);
    setPlain (*p, "attack", 0.0f);
    keyDown (*p, 60);
    keyDown (*p, 64);
    keyDown (*p, 67);
    const auto in = sine (1000.0, 48000.0, 4800);
    const auto out = runSignal (*p, in);
    // 3 x / sqrt 3, reached within 15 ms.
    for (size_t i = 720; i < out.size(); ++i)
        ASSERT_NEAR (out[i], in[i] * std::sqrt (3.0f), 1e-4f) << i;
}

TEST (BelltroveVoices, WithTheEnvelopeOnTheCardFallsSilentAfterTheRelease)
{
    auto p = makeBelltrove();
    setPlain (*p, "adsrEnabled", 1.0f);
    setPlain (*p, "release", 0.05f);
    const auto noise = sine (440.0, 48000.0, 9600, 0.3f);
    EXPECT_LT (brimvale::test::rmsOf (runSignal (*p, noise), 0, 9600), 1e-6); // no key yet
    keyDown (*p, 69);
    EXPECT_GT (brimvale::test::rmsOf (runSignal (*p, noise), 4800, 9600), 0.1);
    keyUp (*p, 69);
    const auto after = runSignal (*p, noise);
    EXPECT_EQ (brimvale::test::peakOf (after, 4800), 0.0f);
}

// A chain is not run where its weight is 0: what comes in after the root
// envelope has ended (here inside a 32-sample block) never reaches its bells,
// so the next key rings from the states the release left.
TEST (BelltroveVoices, InputAfterTheEnvelopeEndsDoesNotReachTheBells)
{
    std::vector<float> rings[2];
    for (int variant = 0; variant < 2; ++variant)
    {
        auto p = makeBelltrove();
        setPlain (*p, "adsrEnabled", 1.0f);
        setPlain (*p, "attack", 0.0f);
        setPlain (*p, "decay", 0.0f);
        setPlain (*p, "release", 0.001f); // 48 samples
        keyDown (*p, 69);
        runSignal (*p, sine (1234.0, 48000.0, 960, 0.3f));
        keyUp (*p, 69); // 32 samples of the release, silent input
        // The release ends near sample 16 of this block; from sample 24 on
        // the input is noise in one run and silence in the other.
        auto tail = sine (1234.0, 48000.0, 96, 0.3f);
        if (variant == 1)
            std::fill (tail.begin() + 24, tail.end(), 0.0f);
        runSignal (*p, tail);
        keyDown (*p, 69);
        rings[variant] = runSignal (*p, std::vector<float> (480, 0.0f));
    }
    EXPECT_GT (brimvale::test::peakOf (rings[1], 0), 1e-4f);
    EXPECT_EQ (rings[0], rings[1]);
}

// Nothing is designed while nothing changes; any change designs again.
TEST (BelltroveVoices, DesignsOnlyWhenSomethingChanged)
{
    auto p = makeBelltrove();
    sendMidi (*p, {});
    const auto settled = p->getDesignCount();
    sendMidi (*p, {}, 32 * 200);
    for (int b = 0; b < 100; ++b)
        sendMidi (*p, {});
    EXPECT_EQ (p->getDesignCount(), settled);
    setPlain (*p, "level", 6.0f);
    sendMidi (*p, {});
    EXPECT_EQ (p->getDesignCount(), settled + 1);
    p->setBellVolumeMultiplier (3, 0.5f);
    sendMidi (*p, {});
    EXPECT_EQ (p->getDesignCount(), settled + 2);
}

//==============================================================================
TEST (BelltroveBells, EditsShapesAndSquareWave)
{
    auto p = makeBelltrove();
    p->setBellFrequencyMultiplier (5, 3.0f);
    EXPECT_EQ (p->getBellFrequencyMultiplier (5), 2.0f);
    p->setBellVolumeMultiplier (130, 1.5f);
    EXPECT_EQ (p->getBellVolumeMultiplier (-1), 1.0f);
    p->setBellVolumeMultiplier (4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (p->getBellVolumeMultiplier (4), 1.0f);

    p->applyAcousticShape (1); // Bell
    EXPECT_FLOAT_EQ (p->getBellFrequencyMultiplier (0), 0.5f);
    EXPECT_FLOAT_EQ (p->getBellVolumeMultiplier (0), 0.715f);
    EXPECT_FLOAT_EQ (p->getBellFrequencyMultiplier (2), 0.5f);
    for (int i = 14; i < maxBells; ++i)
    {
        ASSERT_EQ (p->getBellFrequencyMultiplier (i), 1.0f);
        ASSERT_FLOAT_EQ (p->getBellVolumeMultiplier (i), 0.02f);
    }
    p->resetBellFrequencies();
    EXPECT_EQ (p->getBellFrequencyMultiplier (0), 1.0f);

    p->setBellMuted (3, true);
    p->setSquareWave (true);
    for (int i = 0; i < maxBells; ++i)
        ASSERT_EQ (p->isBellMuted (i), i % 2 == 1) << i;
    p->setSquareWave (false);
    for (int i = 0; i < maxBells; ++i)
        ASSERT_FALSE (p->isBellMuted (i)) << i;
}

//==============================================================================
namespace
{
// One voice's chain at `f`: bell i on harmonic i + 1 of `root` times its
// frequency multiplier, Q rising by half again per step down the series
// (Q x (1 + 1.5 d)), gain 20 log10 (volume) + Level - (36 Low Pass + 6) d
// dB, d = i / (count - 1); bells from 0.475 of the rate up, below 10 Hz,
// above 20 kHz or muted pass.
struct Chain
{
    double root = 110.0, level = 12.0, lowpass = 0.2, q = 20.0;
    int count = 64;
    std::vector<std::pair<int, double>> frequencyMultipliers, volumeMultipliers;
    std::vector<int> muted;
};

std::complex<double> chainAt (const Chain& c, double f, double rate = 48000.0)
{
    std::complex<double> h (1.0, 0.0);
    for (int i = 0; i < c.count; ++i)
    {
        double fm = 1.0, vm = 1.0;
        for (auto [bell, m] : c.frequencyMultipliers)
            if (bell == i)
                fm = m;
        for (auto [bell, m] : c.volumeMultipliers)
            if (bell == i)
                vm = m;
        const double u = fm * (i + 1) * c.root;
        if (u >= rate * 0.475 || u < 10.0 || u > 20000.0 || std::find (c.muted.begin(), c.muted.end(), i) != c.muted.end())
            continue;
        const double d = c.count > 1 ? (double) i / (c.count - 1) : 0.0;
        const double db = 20.0 * std::log10 (std::max (vm, 0.0001)) - 36.0 * c.lowpass * d + c.level - 6.0 * d;
        h *= brimvale::test::peakingBell (u, c.q * (1.0 + 1.5 * d), std::pow (10.0, db / 20.0), f, rate);
    }
    return h;
}
} // namespace

TEST (BelltroveSound, TheRootChainPassesAToneAtTheProductOfItsBells)
{
    struct Case
    {
        const char* what;
        Chain chain;
        double probe;
    };
    Chain fewWide;
    fewWide.count = 5;
    fewWide.q = 10.0;
    fewWide.level = 18.0;
    fewWide.root = 300.0;
    Chain moved;
    moved.count = 8;
    moved.root = 200.0;
    moved.frequencyMultipliers = { { 2, 1.25 } }; // harmonic 3 moved to 750 Hz
    moved.volumeMultipliers = { { 1, 0.25 } };
    Chain muted = moved;
    muted.muted = { 0 };
    Chain one;
    one.count = 1;
    one.level = -12.0;
    one.q = 33.0;
    one.root = 1000.0;
    const Case cases[] = {
        { "defaults, on harmonic 3", Chain {}, 330.0 },
        { "defaults, between harmonics", Chain {}, 385.0 },
        { "defaults, harmonic 40", Chain {}, 4400.0 },
        { "five wide bells, on harmonic 2", fewWide, 600.0 },
        { "five wide bells, off them", fewWide, 750.0 },
        { "five wide bells, past the last", fewWide, 2400.0 },
        { "a moved bell sounds where it went", moved, 750.0 },
        { "and not where it was", moved, 600.0 },
        { "a bell at a quarter volume", moved, 400.0 },
        { "a muted first bell passes", muted, 200.0 },
        { "one cut bell", one, 1000.0 },
        { "one cut bell, off centre", one, 1010.0 },
    };
    for (const auto& c : cases)
    {
        auto p = makeBelltrove();
        setPlain (*p, "root", (float) c.chain.root);
        setPlain (*p, "level", (float) c.chain.level);
        setPlain (*p, "lowpass", (float) c.chain.lowpass);
        setPlain (*p, "q", (float) c.chain.q);
        setPlain (*p, "amount", (float) c.chain.count);
        for (auto [bell, m] : c.chain.frequencyMultipliers)
            p->setBellFrequencyMultiplier (bell, (float) m);
        for (auto [bell, m] : c.chain.volumeMultipliers)
            p->setBellVolumeMultiplier (bell, (float) m);
        for (int bell : c.chain.muted)
            p->setBellMuted (bell, true);
        EXPECT_NEAR (gainDbAt (*p, c.probe), brimvale::test::toDb (std::abs (chainAt (c.chain, c.probe))), 0.3) << c.what;
    }
}

TEST (BelltroveSound, ExtraVoicesRingOnTheirOwnKeysAndShareTheMix)
{
    // Keys 45, 57, 52 held: the root follows 52 (164.8 Hz) and extra voices
    // ring on 57 (220 Hz) and 52. Three chains at weight 1, over sqrt 3.
    const auto key = [] (int n) { return 440.0 * std::pow (2.0, (n - 69) / 12.0); };
    auto p = makeBelltrove();
    for (int k : { 45, 57, 52 })
        keyDown (*p, k);
    Chain at52, at57;
    at52.root = key (52);
    at57.root = key (57);
    for (double probe : { 220.0, 440.0, key (52) * 2.0, 300.0 })
    {
        const double expected = std::abs (2.0 * chainAt (at52, probe) + chainAt (at57, probe)) / std::sqrt (3.0);
        EXPECT_NEAR (gainDbAt (*p, probe), brimvale::test::toDb (expected), 0.3) << probe;
    }
    // Released, key 57's voice fades over 30 ms: the root and key 52's voice
    // go on, over sqrt 2.
    keyUp (*p, 57);
    sendMidi (*p, {}, 48 * 40);
    EXPECT_NEAR (gainDbAt (*p, 220.0), brimvale::test::toDb (std::sqrt (2.0) * std::abs (chainAt (at52, 220.0))), 0.3);
}

TEST (BelltroveSound, TheRootEnvelopeRunsItsStagesInTheirTimes)
{
    // One bell at 0 dB is a wire: what comes out is the input times the root
    // envelope. Attack 100 ms, Decay 100 ms to Sustain 0.5, Release 200 ms,
    // each a straight line.
    auto p = makeBelltrove();
    setPlain (*p, "amount", 1.0f);
    setPlain (*p, "level", 0.0f);
    setPlain (*p, "adsrEnabled", 1.0f);
    setPlain (*p, "attack", 0.1f);
    setPlain (*p, "decay", 0.1f);
    setPlain (*p, "sustain", 0.5f);
    setPlain (*p, "release", 0.2f);
    const std::vector<float> ones (48000, 0.5f);
    keyDown (*p, 69); // a block of 32 samples
    const auto held = runSignal (*p, ones);
    keyUp (*p, 69);
    const auto released = runSignal (*p, ones);
    const auto weight = [] (const std::vector<float>& y, double seconds) { return y[(size_t) (seconds * 48000.0)] / 0.5; };
    struct Point
    {
        const std::vector<float>* y;
        double seconds, expected;
    };
    for (const auto& pt : { Point { &held, 0.05, 0.5 }, Point { &held, 0.09, 0.9 }, Point { &held, 0.15, 0.75 },
                            Point { &held, 0.19, 0.55 }, Point { &held, 0.5, 0.5 }, Point { &released, 0.1, 0.25 },
                            Point { &released, 0.19, 0.025 }, Point { &released, 0.3, 0.0 } })
        EXPECT_NEAR (weight (*pt.y, pt.seconds - 32.0 / 48000.0), pt.expected, 0.01)
            << (pt.y == &held ? "held " : "released ") << pt.seconds;
}
