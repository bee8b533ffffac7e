// Control-signal modules: follower, slew, gate, logic, random, drawn and curve LFOs.

#include "EnvUtilTestRig.h"
#include "modules/envutil/CurveCVModule.h"
#include "modules/envutil/DrawLFOTable.h"
#include "modules/envutil/EnvUtilBlocks.h"

#include <thread>

using brimvale::test::ModuleRig;

namespace
{
// First sample index (counting from 1) at which `above` holds.
template <typename Step, typename Pred>
int samplesUntil (Step&& step, Pred&& above, int limit)
{
    for (int i = 1; i <= limit; ++i)
        if (above (step()))
            return i;
    return -1;
}
} // namespace

TEST (EnvFollow, AttackAndReleaseTimesOnAStep)
{
    struct Case
    {
        float attackMs, releaseMs;
    };
    for (const auto c : { Case { 5.0f, 150.0f }, Case { 1.0f, 40.0f }, Case { 50.0f, 500.0f } })
    {
        ModuleRig rig ("util.envfollow");
        rig.set ("attack", c.attackMs).set ("release", c.releaseMs).set ("gain", 1.0f);
        rig.in[0] = { 1.0f, -1.0f }; // rectified mean 1
        const int attack = samplesUntil ([&] { return rig.step().left; },
                                         [] (float v) { return v >= 1.0f - std::exp (-1.0f); }, 480000);
        EXPECT_NEAR (attack, c.attackMs * 48.0f, 1.5f) << c.attackMs;
        for (int i = 0; i < 48 * (int) c.attackMs * 20; ++i)
            rig.step();
        EXPECT_NEAR (rig.out[0].left, 1.0f, 1.0e-3f);

        rig.in[0] = {};
        const float top = rig.out[0].left;
        const int release = samplesUntil ([&] { return rig.step().left; },
                                          [&] (float v) { return v <= top * std::exp (-1.0f); }, 480000);
        EXPECT_NEAR (release, c.releaseMs * 48.0f, 2.0f) << c.releaseMs;
        EXPECT_EQ (rig.out[0].left, rig.out[0].right);
    }

    // Gain scales, the output stays within 0..1, and a voice reset starts from 0.
    ModuleRig rig ("util.envfollow");
    rig.set ("gain", 8.0f).set ("attack", 0.1f);
    rig.in[0] = { 0.5f, 0.5f };
    for (int i = 0; i < 2000; ++i)
        rig.step();
    EXPECT_EQ (rig.out[0].left, 1.0f);
    rig.in[0] = { std::numeric_limits<float>::quiet_NaN(), 0.0f };
    EXPECT_TRUE (std::isfinite (rig.step().left));
    rig.stepVoice (3);
    rig.module->resetVoice (3);
    rig.in[0] = {};
    EXPECT_EQ (rig.stepVoice (3).left, 0.0f);
}

TEST (Slew, RiseAndFallLimitsPerChannel)
{
    ModuleRig rig ("util.slew");
    rig.set ("rise", 10.0f).set ("fall", 20.0f);
    rig.in[0] = { 1.0f, 0.5f };
    EXPECT_NEAR (rig.step().left, 1.0f / 480.0f, 1.0e-7f);
    for (int i = 1; i < 479; ++i)
        rig.step();
    EXPECT_LT (rig.out[0].left, 1.0f);
    EXPECT_EQ (rig.out[0].right, 0.5f); // the right channel arrived after 240 samples
    rig.step();
    EXPECT_EQ (rig.step().left, 1.0f);

    rig.in[0] = { -1.0f, -1.0f };
    const int fall = samplesUntil ([&] { return rig.step().left; }, [] (float v) { return v <= -1.0f; }, 10000);
    EXPECT_NEAR (fall, 2.0f * 960.0f, 2.0f);

    // Voices are independent and a reset voice starts at 0.
    rig.in[0] = { 1.0f, 1.0f };
    rig.stepVoice (5);
    rig.module->resetVoice (5);
    rig.in[0] = {};
    EXPECT_EQ (rig.stepVoice (5).left, 0.0f);
}

// Preparing again (the host restarting playback, or a new rate) changes the
// rate and nothing else: a slewed value and a held gate carry on.
TEST (SlewAndGate, PrepareKeepsEveryVoiceWhereItIs)
{
    ModuleRig slew ("util.slew");
    slew.set ("rise", 10.0f).set ("fall", 10.0f);
    slew.in[0] = { 1.0f, -1.0f };
    for (int i = 0; i < 240; ++i)
        slew.stepVoice (4);
    const auto before = slew.out[0];
    slew.module->prepare (96000.0);
    slew.in[0] = before;
    const auto after = slew.stepVoice (4);
    EXPECT_EQ (after.left, before.left);
    EXPECT_EQ (after.right, before.right);

    ModuleRig gate ("util.gate");
    gate.module->noteOn (2, 60, false);
    for (int i = 0; i < 48; ++i)
        gate.stepVoice (2);
    ASSERT_EQ (gate.out[0].left, 1.0f);
    gate.module->prepare (44100.0);
    EXPECT_EQ (gate.stepVoice (2).left, 1.0f);
}

TEST (Gate, RampsWithinHalfAMillisecond)
{
    ModuleRig rig ("util.gate");
    EXPECT_EQ (rig.module->getVoiceMode(), 1);
    rig.module->noteOn (2, 60, false);
    for (int i = 1; i <= 24; ++i)
        EXPECT_NEAR (rig.stepVoice (2).left, juce::jmin (1.0f, (float) i / 24.0f), 1.0e-6f) << i;
    EXPECT_EQ (rig.stepVoice (2).left, 1.0f);
    EXPECT_EQ (rig.stepVoice (1).left, 0.0f); // another voice stays shut
    rig.module->noteOff (2);
    for (int i = 0; i < 24; ++i)
        rig.stepVoice (2);
    EXPECT_NEAR (rig.out[0].left, 0.0f, 1.0e-6f);

    // A short note rises to 10/24 and falls back without a jump.
    rig.module->noteOn (4, 60, false);
    for (int i = 0; i < 10; ++i)
        rig.stepVoice (4);
    EXPECT_NEAR (rig.out[0].left, 10.0f / 24.0f, 1.0e-6f);
    rig.module->noteOff (4);
    EXPECT_NEAR (rig.stepVoice (4).left, 9.0f / 24.0f, 1.0e-6f);
}

TEST (Logic, TruthTable)
{
    struct Row
    {
        const char* op;
        float a, b, expected;
    };
    const Row rows[] = {
        { "AND", 0, 0, 0 },
        { "AND", 1, 0, 0 },
        { "AND", 0, 1, 0 },
        { "AND", 1, 1, 1 },
        { "OR", 0, 0, 0 },
        { "OR", 1, 0, 1 },
        { "OR", 0, 1, 1 },
        { "OR", 1, 1, 1 },
        { "XOR", 0, 0, 0 },
        { "XOR", 1, 0, 1 },
        { "XOR", 0, 1, 1 },
        { "XOR", 1, 1, 0 },
        { "NAND", 0, 0, 1 },
        { "NAND", 1, 0, 1 },
        { "NAND", 0, 1, 1 },
        { "NAND", 1, 1, 0 },
        { "NOR", 0, 0, 1 },
        { "NOR", 1, 0, 0 },
        { "NOR", 0, 1, 0 },
        { "NOR", 1, 1, 0 },
        { "A > B", 0, 0, 0 },
        { "A > B", 1, 0, 1 },
        { "A > B", 0, 1, 0 },
        { "A > B", 1, 1, 0 },
        { "NOT A", 0, 0, 1 },
        { "NOT A", 1, 0, 0 },
        { "NOT A", 0, 1, 1 },
        { "NOT A", 1, 1, 0 },
        // The gate threshold is strictly above 0.5; "A > B" compares the raw values.
        { "AND", 0.5f, 0.5f, 0 },
        { "OR", 0.51f, 0, 1 },
        { "A > B", 0.3f, 0.2f, 1 },
        { "A > B", 0.2f, 0.3f, 0 },
    };
    for (const auto& row : rows)
    {
        ModuleRig rig ("util.logic");
        const auto& options = rig.module->info->findParam ("op")->options;
        rig.set ("op", (float) options.indexOf (row.op));
        rig.in[0] = { row.a, 0.0f };
        rig.in[1] = { row.b, 1.0f }; // right channels are not read
        for (int i = 0; i < 30; ++i)
            rig.step();
        EXPECT_EQ (rig.out[0].left, row.expected) << row.op << " " << row.a << " " << row.b;
        EXPECT_EQ (rig.out[0].right, row.expected);
    }

    // NOT A with nothing patched ramps up over 0.5 ms.
    ModuleRig rig ("util.logic");
    rig.set ("op", 6.0f);
    EXPECT_NEAR (rig.step().left, 1.0f / 24.0f, 1.0e-6f);
}

TEST (DCOffset, ScalesAndShifts)
{
    ModuleRig rig ("util.dcoffset");
    rig.set ("gain", -1.0f);
    rig.in[0] = { 0.25f, -0.5f };
    EXPECT_EQ (rig.step().left, -0.25f);
    EXPECT_EQ (rig.out[0].right, 0.5f);
    rig.set ("gain", 0.5f).set ("offset", 0.5f);
    rig.in[0] = { -1.0f, 1.0f };
    EXPECT_EQ (rig.step().left, 0.0f);
    EXPECT_EQ (rig.out[0].right, 1.0f);
    rig.in[0] = {};
    EXPECT_EQ (rig.stepVoice (7).left, 0.5f);
}

//==============================================================================
namespace
{
std::vector<float> runVoice (ModuleRig& rig, int voice, int samples)
{
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
        out.push_back (rig.stepVoice (voice).left);
    return out;
}
} // namespace

TEST (RandomLFO, NoteModeGivesEachNoteAFreshPathAndFreeKeepsIt)
{
    ModuleRig rig ("util.randomlfo");
    rig.set ("rate", 20.0f);
    rig.module->noteOn (0, 60, false);
    rig.module->noteOn (1, 64, false);
    const auto a = runVoice (rig, 0, 4800), b = runVoice (rig, 1, 4800);
    EXPECT_NE (a, b);

    // A re-strike keeps the path; a new note starts another.
    ModuleRig again ("util.randomlfo");
    again.set ("rate", 20.0f);
    again.module->noteOn (0, 60, false);
    const auto first = runVoice (again, 0, 2400);
    again.module->noteOn (0, 60, true);
    const auto continued = runVoice (again, 0, 10);
    EXPECT_LT (std::abs (continued[0] - first.back()), 0.01f);
    again.module->noteOn (0, 60, false);
    EXPECT_NE (runVoice (again, 0, 2400), first);

    // "Free": notes do not touch the path, so the two rigs stay in step.
    ModuleRig freeA ("util.randomlfo"), freeB ("util.randomlfo");
    for (auto* r : { &freeA, &freeB })
        r->set ("retrig", 0.0f).set ("rate", 20.0f);
    runVoice (freeA, 0, 1000);
    runVoice (freeB, 0, 1000);
    freeA.module->noteOn (0, 60, false);
    EXPECT_EQ (runVoice (freeA, 0, 1000), runVoice (freeB, 0, 1000));
}

TEST (RandomLFO, TempoSyncedStepsAmountPolarityAndBounds)
{
    // Tempo 120, a quarter note: a new step every 0.5 s exactly.
    ModuleRig rig ("util.randomlfo");
    rig.set ("mode", 2.0f).set ("sync", 1.0f).set ("division", 5.0f);
    rig.module->setTempo (120.0);
    const auto steps = runVoice (rig, 0, 48001);
    int changes = 0, firstChange = -1;
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i] != steps[i - 1])
        {
            ++changes;
            if (firstChange < 0)
                firstChange = (int) i;
        }
    EXPECT_EQ (changes, 2);
    EXPECT_NEAR (firstChange, 23999, 1); // the 24000th sample wraps the phase

    // Amount -100 inverts; unipolar stays in 0..1.
    ModuleRig plus ("util.randomlfo"), minus ("util.randomlfo");
    minus.set ("amount", -100.0f);
    const auto p = runVoice (plus, 0, 5000), m = runVoice (minus, 0, 5000);
    for (size_t i = 0; i < p.size(); ++i)
        ASSERT_EQ (p[i], -m[i]);
    plus.set ("polarity", 1.0f);
    for (float v : runVoice (plus, 0, 48000))
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << v;

    // The attractor at the fastest rate and every mode stay within -1..1.
    for (float mode : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        ModuleRig r ("util.randomlfo");
        r.set ("mode", mode).set ("rate", 50.0f).set ("smooth", 100.0f);
        for (float v : runVoice (r, 0, 96000))
            ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << mode << ": " << v;
    }
}

TEST (RandomLFO, HistoryKeepsEveryFourHundredthValueOfVoiceZero)
{
    ModuleRig rig ("util.randomlfo");
    auto* source = dynamic_cast<brimvale::envutil::RandomLfoHistorySource*> (rig.module.get());
    ASSERT_NE (source, nullptr);
    rig.set ("polarity", 1.0f).set ("amount", 50.0f);
    const auto values = runVoice (rig, 0, 400 * 121);
    runVoice (rig, 3, 4000); // other voices are not captured
    const auto& history = source->getRandomLfoHistory();
    // The newest entry is the value before Amount of the 121st capture.
    EXPECT_NEAR (history.oldestFirst (119), values[400 * 121 - 1] * 2.0f, 1.0e-6f);
    EXPECT_NEAR (history.oldestFirst (0), values[400 * 2 - 1] * 2.0f, 1.0e-6f);
    EXPECT_NE (history.oldestFirst (0), history.oldestFirst (119));
}

namespace
{
// A voice's generator as it is seeded and drawn from: eight warm-up steps of
// the 13/17/5 xorshift on the seed (1 for a seed of 0), then each draw one
// step giving (s & 0xFFFFFF) * 2^-23 - 1.
struct VoiceDraws
{
    explicit VoiceDraws (std::uint32_t seed) : s (seed == 0 ? 1u : seed)
    {
        for (int i = 0; i < 8; ++i)
            step();
    }
    void step()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
    }
    float next()
    {
        step();
        return (float) (s & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
    }
    std::uint32_t s;
};

// The values a voice's "Steps" output holds, one per point, in order.
std::vector<float> stepValues (ModuleRig& rig, int voice, int count)
{
    std::vector<float> held;
    for (int i = 0; i < 48000 * 2 && (int) held.size() < count; ++i)
    {
        const float v = rig.stepVoice (voice).left;
        if (held.empty() || v != held.back())
            held.push_back (v);
    }
    return held;
}
} // namespace

// Each voice's path comes from its own seed: after preparation the note
// counter (1) plus (voice + 1) x 2654435769, after a note in "Note" mode the
// counter (counted on) x 2246822507, all modulo 2^32. The path then runs p1,
// p2, p3 and, after the three draws of the attractor's start, the next draw;
// the attractor starts at (0.5 r1 + 0.1, 0.5 r2, 5 r3 + 20).
TEST (RandomLFO, EachVoiceDrawsItsPathFromItsOwnSeed)
{
    struct Case
    {
        const char* what;
        int voice, notes;
        std::uint32_t seed;
    };
    const Case cases[] = {
        { "voice 0 after preparation", 0, 0, 1u + 2654435769u },
        { "voice 5 after preparation", 5, 0, (std::uint32_t) (1u + 6ull * 2654435769ull) },
        { "voice 3 after its first note", 3, 1, (std::uint32_t) (2ull * 2246822507ull) },
        { "voice 3 after its second note", 3, 2, (std::uint32_t) (3ull * 2246822507ull) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> d;
        VoiceDraws draws (c.seed);
        for (int i = 0; i < 9; ++i)
            d.push_back (draws.next());

        // "Steps" without smoothing holds each point: p1, p2, p3, then the
        // points drawn after the attractor's three.
        ModuleRig steps ("util.randomlfo");
        steps.set ("mode", 2.0f).set ("rate", 50.0f);
        for (int n = 0; n < c.notes; ++n)
            steps.module->noteOn (c.voice, 60 + n, false);
        const auto held = stepValues (steps, c.voice, 5);
        const float want[] = { d[1], d[2], d[3], d[7], d[8] };
        ASSERT_EQ (held.size(), std::size (want));
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_NEAR (held[i], want[i], 1.0e-6f) << "point " << i;

        // "Random": one Euler step of the attractor from its drawn start,
        // dt = 2 x 1 Hz / 48 kHz.
        ModuleRig lorenz ("util.randomlfo");
        lorenz.set ("mode", 3.0f).set ("rate", 1.0f);
        for (int n = 0; n < c.notes; ++n)
            lorenz.module->noteOn (c.voice, 60 + n, false);
        const double x = 0.5 * d[4] + 0.1, y = 0.5 * d[5], dt = 2.0 / 48000.0;
        EXPECT_NEAR (lorenz.stepVoice (c.voice).left, (x + 10.0 * (y - x) * dt) / 20.0, 1.0e-6);
    }
}

//==============================================================================
TEST (DrawLFO, SineStaircaseAndButtons)
{
    ModuleRig rig ("util.drawlfo");
    rig.module->noteOn (0, 60, false);
    float worst = 0.0f;
    for (int i = 1; i <= 48000; ++i)
        worst = std::max (worst, std::abs (rig.stepVoice (0).left
                                           - (float) std::sin (juce::MathConstants<double>::twoPi * i / 48000.0)));
    EXPECT_LT (worst, (float) (juce::MathConstants<double>::twoPi / 1024.0));

    // Without interpolation each cell is a stage.
    auto* table = &dynamic_cast<brimvale::envutil::DrawLFOTableSource*> (rig.module.get())->getDrawTable();
    rig.set ("interpolate", 0.0f).set ("rate", 48000.0f / 1024.0f / 4.0f);
    rig.module->resetVoice (0);
    std::vector<float> out;
    for (int i = 0; i < 4 * 1024; ++i)
        out.push_back (rig.stepVoice (0).left);
    for (int i = 0; i < 4 * 1024 - 1; ++i)
        ASSERT_EQ (out[(size_t) i], table->get ((i + 1) / 4)) << i;

    // The smooth button spreads a lone spike over five cells; reset brings the sine back.
    for (int i = 0; i < 1024; ++i)
        table->set (i, 0.0f);
    table->set (1023, 1.0f);
    rig.module->buttonPressed ("smooth");
    for (int i : { 1021, 1022, 1023, 0, 1 })
        EXPECT_FLOAT_EQ (table->get (i), 0.2f) << i;
    EXPECT_EQ (table->get (2), 0.0f);
    rig.module->buttonPressed ("reset");
    EXPECT_NEAR (table->get (256), 1.0f, 1.0e-6f);
}

TEST (DrawLFO, StateRoundTripsAndRefusesDamage)
{
    ModuleRig rig ("util.drawlfo");
    auto& table = dynamic_cast<brimvale::envutil::DrawLFOTableSource*> (rig.module.get())->getDrawTable();
    juce::Random random (7);
    for (int i = 0; i < 1024; ++i)
        table.set (i, random.nextFloat() * 2.0f - 1.0f);
    table.set (5, 1.0f);
    table.set (6, -1.0f);
    const auto state = rig.module->saveExtraState();
    EXPECT_EQ (state.length(), 2732); // 2048 bytes in Base64
    EXPECT_FALSE (state.containsAnyOf ("\r\n"));

    ModuleRig copy ("util.drawlfo");
    auto& restored = dynamic_cast<brimvale::envutil::DrawLFOTableSource*> (copy.module.get())->getDrawTable();
    copy.module->restoreExtraState ("  " + state + "\n");
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (restored.get (i), table.get (i), 1.0f / 32767.0f) << i;
    EXPECT_EQ (restored.get (5), 1.0f);
    EXPECT_EQ (restored.get (6), -1.0f);

    // Too short, not Base64 or empty: the shape stays as it is.
    const float before = restored.get (100);
    for (const juce::String& damaged :
         { state.substring (0, 2000), juce::String ("not base64 at all!"), juce::String() })
    {
        copy.module->restoreExtraState (damaged);
        EXPECT_EQ (restored.get (100), before);
    }
}

// The saved shape is 1024 little-endian 16-bit cells, cell 0 first, each the
// cell times 32767 to the nearest integer (halves to even), in Base64.
TEST (DrawLFO, StateIsLittleEndianCellsFirstToLast)
{
    ModuleRig rig ("util.drawlfo");
    auto& table = dynamic_cast<brimvale::envutil::DrawLFOTableSource*> (rig.module.get())->getDrawTable();
    for (int i = 0; i < 1024; ++i)
        table.set (i, 0.0f);
    struct Cell
    {
        int index;
        float value;
        unsigned char low, high;
    };
    const Cell cells[] = {
        { 0, 1.0f, 0xff, 0x7f },              // 32767
        { 1, -1.0f, 0x01, 0x80 },             // -32767
        { 2, 0.5f, 0x00, 0x40 },              // 16383.5 goes to the even 16384
        { 3, -0.5f, 0x00, 0xc0 },             // -16384
        { 4, 258.0f / 32767.0f, 0x02, 0x01 }, // 0x0102: the low byte first
        { 1023, 3.0f / 32767.0f, 0x03, 0x00 },
    };
    for (const auto& c : cells)
        table.set (c.index, c.value);

    // Standard Base64 with padding: FF 7F 01 opens as "/38B", the last two
    // bytes 03 00 close as "AwA=".
    const auto text = rig.module->saveExtraState();
    EXPECT_TRUE (text.startsWith ("/38B")) << text.substring (0, 8);
    EXPECT_TRUE (text.endsWith ("AwA=")) << text.getLastCharacters (8);
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, text));
    ASSERT_EQ (decoded.getDataSize(), 2048u);
    const auto* bytes = static_cast<const unsigned char*> (decoded.getData());
    for (const auto& c : cells)
    {
        EXPECT_EQ (bytes[2 * c.index], c.low) << "cell " << c.index;
        EXPECT_EQ (bytes[2 * c.index + 1], c.high) << "cell " << c.index;
    }
    EXPECT_EQ (bytes[10], 0);
    EXPECT_EQ (bytes[11], 0);

    // Read back the same way: bytes 02 01 are 258, 00 80 is -32768 (held at -1).
    std::vector<unsigned char> state (2048, 0);
    state[0] = 0x02;
    state[1] = 0x01;
    state[2] = 0x00;
    state[3] = 0x80;
    state[2046] = 0xff;
    state[2047] = 0x7f;
    ModuleRig other ("util.drawlfo");
    other.module->restoreExtraState (juce::Base64::toBase64 (state.data(), state.size()));
    auto& restored = dynamic_cast<brimvale::envutil::DrawLFOTableSource*> (other.module.get())->getDrawTable();
    EXPECT_FLOAT_EQ (restored.get (0), 258.0f / 32767.0f);
    EXPECT_EQ (restored.get (1), -1.0f);
    EXPECT_EQ (restored.get (2), 0.0f);
    EXPECT_EQ (restored.get (1023), 1.0f);
}

//==============================================================================
namespace
{
CurveCVModule& curveOf (ModuleRig& rig) { return *dynamic_cast<CurveCVModule*> (rig.module.get()); }
} // namespace

TEST (CurveCV, RestoredNumbersThatAreNotANumberAreDroppedAndInfinitiesClamped)
{
    ModuleRig rig ("util.curvecv");
    auto& curve = curveOf (rig);
    EXPECT_EQ (curve.saveExtraState(), "CV1 0.00000:0.00000:0.0000 1.00000:1.00000:0.0000");

    // A point that is not a number is dropped; an infinity is clamped like
    // any other value out of range.
    curve.restoreExtraState ("CV1 0:0.2:0 0.5:nan:0 0.6:0.4:inf 0.7:-inf:0 inf:0.8:-inf 1:0.9:0.5 junk 0.3:0.3");
    const auto points = curve.getCurvePoints();
    const brimvale::envutil::CurvePointList expected {
        { 0.0f, 0.2f, 0.0f }, { 0.6f, 0.4f, 1.0f }, { 0.7f, 0.0f, 0.0f }, { 1.0f, 0.8f, -1.0f }, { 1.0f, 0.9f, 0.5f }
    };
    EXPECT_EQ (points, expected);
    curve.beginBlock();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (rig.step().left));

    // Seventy points, written latest first and two blanks apart, keep the 64
    // with the lowest x (the ends then pinned to 0 and 1); another word
    // leaves the curve alone.
    juce::String many ("CV1");
    for (int i = 69; i >= 0; --i)
        many << "  " << juce::String (i / 69.0, 5) << ":0.5:0";
    curve.restoreExtraState (many);
    const auto kept = curve.getCurvePoints();
    ASSERT_EQ (kept.size(), 64u);
    EXPECT_EQ (kept.front().x, 0.0f);
    for (int i = 1; i < 63; ++i)
        EXPECT_EQ (kept[(size_t) i].x, juce::String (i / 69.0, 5).getFloatValue()) << i;
    EXPECT_EQ (kept.back().x, 1.0f);
    for (const char* ignored : { "CV2 0:1:0 1:1:0", "CV10 0:1:0 1:1:0", " CV1 0:1:0 1:1:0", "CV1:0:1:0" })
    {
        curve.restoreExtraState (ignored);
        EXPECT_EQ (curve.getCurvePoints().size(), 64u) << ignored;
    }
    curve.restoreExtraState ("CV1");
    EXPECT_EQ (curve.getCurvePoints(), brimvale::envutil::getDefaultCurvePoints());
}

TEST (CurveCV, EveryRestoredPointTakesPartInTheSort)
{
    // Five thousand late points, then the two earliest at one x: the curve
    // starts at the first of those two, and the second follows it.
    using brimvale::envutil::CurvePoint;
    ModuleRig rig ("util.curvecv");
    auto& curve = curveOf (rig);
    juce::String text ("CV1");
    for (int i = 0; i < 5000; ++i)
        text << " 0.9:" << juce::String (i / 5000.0, 5) << ":0";
    text << " 0.1:0.25:0.5 0.1:0.75:0";
    curve.restoreExtraState (text);
    const auto points = curve.getCurvePoints();
    ASSERT_EQ (points.size(), 64u);
    EXPECT_EQ (points[0], (CurvePoint { 0.0f, 0.25f, 0.5f }));
    EXPECT_EQ (points[1], (CurvePoint { 0.1f, 0.75f, 0.0f }));
    for (size_t i = 2; i < 63; ++i)
    {
        const float y = juce::String ((double) (i - 2) / 5000.0, 5).getFloatValue();
        EXPECT_EQ (points[i], (CurvePoint { 0.9f, y, 0.0f })) << i;
    }
    EXPECT_EQ (points.back().x, 1.0f);
}

TEST (CurveCV, ABusyHandOverKeepsTheOldCurveForThatBlock)
{
    ModuleRig rig ("util.curvecv");
    auto& curve = curveOf (rig);
    rig.set ("interp", 2.0f); // steps: the value is the first point's y
    curve.setCurvePoints ({ { 0.0f, 0.25f, 0.0f }, { 1.0f, 0.25f, 0.0f } });
    curve.beginBlock();
    EXPECT_EQ (rig.step().left, 0.25f);
    auto old = curve.getPlayingCurve();

    curve.setCurvePoints ({ { 0.0f, 0.75f, 0.0f }, { 1.0f, 0.75f, 0.0f } });
    {
        // The editor holds the lock: the block starts at once, with the old copy.
        const juce::SpinLock::ScopedLockType held (curve.getSwapLock());
        std::thread audio ([&] { curve.beginBlock(); });
        audio.join();
        EXPECT_EQ (rig.step().left, 0.25f);
        EXPECT_EQ (curve.getPlayingCurve(), old);
    }
    curve.beginBlock();
    EXPECT_EQ (rig.step().left, 0.75f);

    // The replaced copy waits in the retired list until the message thread
    // finds nobody else holding it: the audio side never frees a curve.
    const std::weak_ptr<const brimvale::envutil::CurvePointList> watch (old);
    old.reset();
    EXPECT_FALSE (watch.expired());
    curve.setCurvePoints ({ { 0.0f, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    EXPECT_TRUE (watch.expired());
}

TEST (CurveCV, PlayModesRestartsAndRange)
{
    ModuleRig rig ("util.curvecv"); // the rising line 0 -> 1
    EXPECT_TRUE (rig.module->hasAbsoluteOutputs());
    rig.set ("rate", 1.0f).set ("mode", 1.0f); // once, one second
    float last = 0.0f;
    for (int i = 0; i < 48000 + 100; ++i)
        last = rig.step().left;
    EXPECT_EQ (last, 1.0f);
    EXPECT_EQ (rig.step().left, 1.0f); // holds at the end

    // A rising edge on Restart In starts over; staying high does not.
    rig.in[0] = { 1.0f, 1.0f };
    EXPECT_NEAR (rig.step().left, 1.0f / 48000.0f, 1.0e-6f);
    EXPECT_NEAR (rig.step().left, 2.0f / 48000.0f, 1.0e-6f);
    rig.in[0] = {};
    // A note restarts it as well.
    for (int i = 0; i < 100; ++i)
        rig.step();
    rig.module->noteOn (0, 60, false);
    EXPECT_NEAR (rig.step().left, 1.0f / 48000.0f, 1.0e-6f);

    // Ping-pong at 1 Hz: up in one second, back in the next.
    rig.set ("mode", 2.0f);
    rig.module->reset();
    for (int i = 0; i < 48000; ++i)
        rig.step();
    EXPECT_NEAR (rig.out[0].left, 1.0f, 1.0e-3f);
    for (int i = 0; i < 24000; ++i)
        rig.step();
    EXPECT_NEAR (rig.out[0].left, 0.5f, 1.0e-3f);

    // Tempo 120, one bar: a loop of two seconds; Min above Max turns the curve over.
    rig.set ("mode", 0.0f).set ("sync", 1.0f).set ("length", 4.0f).set ("min", 1.0f).set ("max", 0.0f);
    rig.module->setTempo (120.0);
    rig.module->reset();
    for (int i = 0; i < 24000; ++i)
        rig.step();
    EXPECT_NEAR (rig.out[0].left, 0.75f, 1.0e-3f);
    rig.module->setTempo (0.0); // below 1 BPM counts as 1
    rig.step();
    EXPECT_TRUE (std::isfinite (rig.out[0].left));
}
