// The Opaltone's tone chips driven through their registers, as the firmware
// drives them: the envelope's steps at the fastest and the slowest rate, the
// key-on and key-off rules of its stages, and which operator of each
// algorithm reaches the output and at what level.

#include "hosted/opaltone/emulator/ToneChips.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace brvl_opaltone;

namespace
{
// The register block, written as the firmware writes it: each byte, then
// the hook of its address.
struct ChipRig
{
    std::array<std::uint8_t, 256> regs {};
    ToneChips chips { regs.data() };

    void write (int r, int value)
    {
        regs[(size_t) r] = (std::uint8_t) value;
        chips.writeHook (r);
    }
    // Operator index k (0 is operator 6): its four rates, four levels, an
    // output level of 0 on voice 0, no scaling or amplitude modulation.
    void setOperator (int k, std::array<int, 4> rates, std::array<int, 4> levels)
    {
        write (0xe0 + k, 0);
        write (0x80 + 16 * k, 0);
        write (0x30 + k, 0);
        for (int i = 0; i < 4; ++i)
            write (0x40 + 4 * k + i, rates[(size_t) i]);
        for (int i = 0; i < 4; ++i)
            write (0x60 + 4 * k + i, levels[(size_t) i]);
    }
    void key (bool on) { write (0xf1, on ? 1 : 0); } // voice 0
    std::vector<float> run (int samples)
    {
        std::vector<float> out ((size_t) samples);
        int count = 0;
        chips.clock (96 * samples, out.data(), count, samples);
        return out;
    }
};

// Five digits per step: route, keep, take sum, add output, attenuation
// index; the steps of operators 6, 5, 4, 3, 2 and 1 of algorithms 1 to 32.
const char* const algorithms[32][6] = {
    { "11000", "10000", "10001", "00010", "10101", "50110" }, { "10000", "10000", "10001", "50010", "11101", "00110" },
    { "11000", "10001", "00010", "10100", "10101", "50110" }, { "10000", "10001", "01010", "10100", "10101", "50110" },
    { "11002", "00010", "10102", "00110", "10102", "50110" }, { "10002", "01010", "10102", "00110", "10102", "50110" },
    { "11000", "00010", "20111", "00010", "10101", "50110" }, { "10000", "50010", "21111", "00010", "10101", "00110" },
    { "10000", "00010", "20111", "50010", "11101", "00110" }, { "00010", "20111", "50010", "11100", "10101", "00110" },
    { "01010", "20111", "00010", "10100", "10101", "50110" }, { "00010", "00110", "20111", "50010", "11101", "00110" },
    { "01010", "00110", "20111", "00010", "10101", "50110" }, { "01010", "20110", "10001", "00010", "10101", "50110" },
    { "00010", "20110", "10001", "50010", "11101", "00110" }, { "11000", "00010", "10100", "00110", "20110", "50010" },
    { "10000", "00010", "10100", "50110", "21110", "00010" }, { "10000", "10000", "50010", "01110", "20110", "00010" },
    { "11002", "40012", "00110", "10100", "10102", "50110" }, { "00010", "20112", "50010", "11102", "40112", "00110" },
    { "10013", "30013", "50110", "11103", "40113", "00110" }, { "11003", "40013", "40113", "00110", "10103", "50110" },
    { "11003", "40013", "00110", "10103", "00113", "50110" }, { "11004", "40014", "40114", "00114", "00114", "50110" },
    { "11004", "40014", "00114", "00114", "00114", "50110" }, { "01010", "20112", "00010", "10102", "00112", "50110" },
    { "00010", "20112", "50010", "11102", "00112", "00110" }, { "50010", "11100", "10102", "00110", "10102", "00112" },
    { "11003", "00010", "10103", "00113", "00113", "50110" }, { "50010", "11100", "10103", "00113", "00113", "00113" },
    { "11004", "00014", "00114", "00114", "00114", "50110" }, { "01015", "00115", "00115", "00115", "00115", "50115" },
};

// Voice 0 on the given algorithm (register value 0..31) with only the
// operators in `loud` sounding (fast rates, every level 0), the others held
// silent; all at one pitch. Clean output: the sum of the voice slots / 2^15;
// otherwise the slots go through the output filter.
std::vector<float> renderOperators (int algorithm, std::initializer_list<int> loud, int samples, bool clean = true)
{
    ChipRig rig;
    rig.write (0xf0, 0);
    rig.write (0xf2, 0);
    rig.write (0xf3, 0);
    for (int k = 0; k < 6; ++k)
    {
        const bool on = std::find (loud.begin(), loud.end(), k) != loud.end();
        rig.setOperator (k, { 63, 63, 63, 63 }, on ? std::array<int, 4> { 0, 0, 0, 99 } : std::array<int, 4> { 99, 99, 99, 99 });
        rig.write (0x20 + 2 * k, 0);
        rig.write (0x21 + 2 * k, 0);
    }
    rig.write (0x00, 160); // voice pitch 10240: about 384 Hz at the chips' rate
    rig.write (0x01, 0);
    rig.chips.setAlgorithm (0, algorithm, 0);
    rig.chips.setClean (clean);
    rig.key (true);
    rig.run (200); // every loud envelope at 0 by now
    return rig.run (samples);
}

float peakOf (const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max (p, std::abs (v));
    return p;
}
} // namespace

// At rate 63 (step shift 4, clock pattern 0xFE) the envelope steps on 7 of
// every 8 samples: rising, from at most 2380 down by ((current >> 8) + 2) << 4,
// falling up by 16. At rate 0 (clock shift 11, pattern 0xAA) it steps only
// where the counter's low 11 bits are 0 and its bits 13-11 pick a set bit.
TEST (OpaltoneToneChips, TheEnvelopeStepsAtItsRate)
{
    ChipRig rig;
    rig.setOperator (0, { 63, 63, 63, 63 }, { 0, 0, 0, 99 });
    rig.setOperator (1, { 0, 0, 0, 0 }, { 0, 0, 0, 99 });
    rig.key (true);
    std::vector<int> fast, slow;
    for (int n = 0; n < 16384; ++n)
    {
        rig.run (1);
        fast.push_back (rig.chips.envelope (0, 0).current);
        slow.push_back (rig.chips.envelope (1, 0).current);
    }
    const int fastStart[] = { 4080, 2204, 2044, 1900, 1756, 1628, 1500, 1388, 1388, 1276, 1180, 1084, 988, 908 };
    for (size_t n = 0; n < std::size (fastStart); ++n)
        EXPECT_EQ (fast[n], fastStart[n]) << "sample " << n;
    EXPECT_EQ (rig.chips.envelope (0, 0).stage, 2) << "through attack and decay to the sustain";
    EXPECT_EQ (fast.back(), 0);

    for (int n : { 0, 2047 })
        EXPECT_EQ (slow[(size_t) n], 4080) << n;
    for (auto [n, level] : { std::pair { 2048, 2369 }, { 6143, 2369 }, { 6144, 2358 }, { 10240, 2347 }, { 14336, 2336 },
                             { 16383, 2336 } })
        EXPECT_EQ (slow[(size_t) n], level) << "sample " << n;

    // Released from the sustain: up by 16 on 7 of 8 samples to the end level.
    rig.key (false);
    EXPECT_EQ (rig.chips.envelope (0, 0).stage, 3);
    std::vector<int> release;
    for (int n = 0; n < 400; ++n)
    {
        rig.run (1);
        release.push_back (rig.chips.envelope (0, 0).current);
    }
    // The counter stands at 16384 (a multiple of 8): that sample does not step.
    const int releaseStart[] = { 0, 16, 32, 48, 64, 80, 96, 112, 112, 128 };
    for (size_t n = 0; n < std::size (releaseStart); ++n)
        EXPECT_EQ (release[n], releaseStart[n]) << "sample " << n;
    EXPECT_EQ (release.back(), 4080);
}

// Key on: stage 0 to 1 (the interrupted attack cleared), 1 to 2, 3 to 0,
// stage 2 left alone. Key off: 0 to 3 (interrupted set), 1 and 2 to 3, stage
// 3 left alone. An interrupted attack whose levels 1 and 4 are both 40 or more
// starts from 4065 toward 4080.
TEST (OpaltoneToneChips, KeyEventsMoveTheStagesByTheirRules)
{
    ChipRig rig;
    rig.setOperator (3, { 0, 0, 0, 0 }, { 0, 0, 0, 99 });
    rig.setOperator (2, { 0, 0, 0, 0 }, { 50, 50, 50, 50 });
    const auto& e = rig.chips.envelope (3, 0);
    struct Step
    {
        bool on;
        int stage;
        bool interrupted;
    };
    const Step steps[] = { { true, 0, true },  { true, 1, false }, { true, 2, false }, { true, 2, false },
                           { false, 3, false }, { false, 3, false }, { true, 0, false }, { false, 3, true },
                           { true, 0, true },  { true, 1, false } };
    bool first = true;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.on ? "key on" : "key off") + " to stage " + juce::String (step.stage));
        const auto before = e;
        rig.key (step.on);
        EXPECT_EQ (e.stage, step.stage);
        EXPECT_EQ (e.gateOff, ! step.on);
        EXPECT_EQ (e.attackInterrupted, step.interrupted);
        if (before.stage == step.stage && ! first)
        {
            EXPECT_EQ (e.current, before.current) << "left alone";
            EXPECT_EQ (e.target, before.target);
        }
        if (first)
        {
            const auto& held = rig.chips.envelope (2, 0);
            EXPECT_EQ (held.current, 4065);
            EXPECT_EQ (held.target, 4080);
            EXPECT_FALSE (held.rising);
            first = false;
        }
    }
}

// Alone, an operator is heard exactly when its step adds its output to the
// sum and every later step of the voice carries that sum on (takes the old
// sum), so that it reaches operator 1's output slot; then its peak is the
// exponential table's top less the attenuation that the step before it (the
// last step for operator 6) left.
TEST (OpaltoneToneChips, EachAlgorithmSendsItsCarriersToTheOutput)
{
    const std::uint16_t attenuation[] = { 0, 0x400, 0x680, 0x800, 0x980, 0xa80 };
    const auto& exp = ToneChips::expTable();
    for (int a = 0; a < 32; ++a)
        for (int k = 0; k < 6; ++k)
        {
            SCOPED_TRACE ("algorithm " + std::to_string (a + 1) + ", operator " + std::to_string (6 - k));
            const std::string step = algorithms[a][k], before = algorithms[a][(k + 5) % 6];
            bool carrier = step[3] == '1';
            for (int later = k + 1; later < 6; ++later)
                carrier = carrier && algorithms[a][later][2] == '1';
            const float peak = peakOf (renderOperators (a, { k }, 512));
            if (carrier)
            {
                const int att = attenuation[before[4] - '0'];
                EXPECT_NEAR (peak, (float) (exp[(size_t) (0x3fff - att)] >> 8) / 32768.0f, 0.004f);
            }
            else
                EXPECT_EQ (peak, 0.0f);
        }
}

// A modulator moves its carrier's phase: in algorithm 1 operator 2 bends
// operator 1, which it is never heard without; in algorithm 32 both are
// carriers and simply add up.
TEST (OpaltoneToneChips, AModulatorBendsItsCarrierWhereTwoCarriersAdd)
{
    const auto difference = [] (const std::vector<float>& a, const std::vector<float>& b) {
        float d = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            d = std::max (d, std::abs (a[i] - b[i]));
        return d;
    };
    const auto carrier = renderOperators (0, { 5 }, 512), both = renderOperators (0, { 4, 5 }, 512);
    EXPECT_GT (peakOf (carrier), 0.1f);
    EXPECT_GT (difference (both, carrier), 0.1f);

    const auto one = renderOperators (31, { 5 }, 512), two = renderOperators (31, { 4, 5 }, 512);
    std::vector<float> doubled;
    for (float v : one)
        doubled.push_back (2.0f * v);
    EXPECT_LT (difference (two, doubled), 0.002f);
}

// The output filter is a low-pass whose gain at low frequencies is that of
// the clean sum: at 384 Hz its three stages, with their output gain, give
// 0.9995 of the clean level.
TEST (OpaltoneToneChips, TheOutputFilterKeepsTheLevelOfALowTone)
{
    const auto clean = renderOperators (31, { 5 }, 4096), filtered = renderOperators (31, { 5 }, 4096, false);
    double a = 0.0, b = 0.0;
    for (size_t i = 1024; i < clean.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (filtered[i]));
        a += (double) clean[i] * clean[i];
        b += (double) filtered[i] * filtered[i];
    }
    ASSERT_GT (a, 0.0);
    EXPECT_NEAR (std::sqrt (b / a), 0.9995, 0.005);
}
