/*
 * Supplies the name and default value of each knob index from one table, and the starting state of
 * a new sound. The table is built on first use and only read afterwards, so the two lookups and
 * the SoundParams constructor share it without further locking. A new sound takes its knob values
 * by copying the whole default array, then gets its amplifier modulation separately, because that
 * routing is not a knob.
 */
#include "hosted/stormhold/engine/Patch.h"

#include <mutex>

namespace brvl_stormhold::stormhold
{
namespace
{
struct KnobTable
{
    std::array<std::string, numKnobs> names;
    std::array<float, numKnobs> defaults {};
};

// The local static is initialised once, even if several threads make the first call together. That
// first call builds strings and may allocate; later ones only return the reference. The table is
// never changed, so pointers into its names stay valid until static destruction.
const KnobTable& knobTable()
{
    static const KnobTable table = [] {
        KnobTable t;
        auto set = [&t] (int index, std::string name, float value) {
            t.names[(size_t) index] = std::move (name);
            t.defaults[(size_t) index] = value;
        };
        for (int m = 0; m < 8; ++m)
            set (m, "Macro " + std::to_string (m + 1), 0.0f);
        for (int o = 0; o < 3; ++o)
        {
            // Oscillators are five knobs apart: for o = 1 the base is 8 + 5 = 13, so "Osc 2 Amp"
            // lands on 16. Only the first oscillator starts with a non-zero amp.
            const int base = knob::oscBase + knob::oscStride * o;
            const std::string osc = "Osc " + std::to_string (o + 1) + " ";
            set (base + knob::oscPitch, osc + "Pitch", 0.5f);
            set (base + knob::oscPosition, osc + "Wt-Position", o == 0 ? 0.5f : 0.0f);
            set (base + knob::oscIntensity, osc + "Intensity", 1.0f);
            set (base + knob::oscAmp, osc + "Amp", o == 0 ? 1.0f : 0.0f);
            set (base + knob::oscRouting, osc + "F1/F2", 0.5f);
        }
        // These literal indices must agree with the constants in namespace knob. An index that no
        // call sets would keep an empty name and the value 0.
        set (23, "Noise Color", 0.0f);
        set (24, "Noise Amp", 0.0f);
        set (25, "Noise F1/F2", 0.5f);
        set (26, "Feedback Amp", 0.0f);
        set (27, "Feedback F1/F2", 0.5f);
        set (28, "Mod Osc Pitch", 0.5f);
        set (29, "Mod Osc Ring Mod", 0.0f);
        set (30, "Mod Osc Phase", 0.0f);
        set (31, "Mod Osc Position", 0.0f);
        set (32, "Mod Osc Filter FM", 0.0f);
        for (int f = 0; f < 2; ++f)
        {
            const std::string filter = "Filter " + std::to_string (f + 1) + " ";
            set (33 + 3 * f, filter + "Cutoff", 0.0f);
            set (34 + 3 * f, filter + "Bandwidth", 0.0f);
            set (35 + 3 * f, filter + "Resonance", 0.0f);
        }
        set (39, "Ser/Par", 0.0f);
        set (40, "Insert 1 Knob 1", 0.0f);
        set (41, "Insert 1 Knob 2", 0.0f);
        set (42, "Insert 2 Knob 1", 0.0f);
        set (43, "Insert 2 Knob 2", 0.0f);
        for (int fx = 0; fx < 2; ++fx)
        {
            const std::string unit = "FX " + std::to_string (fx + 1) + " ";
            set (44 + 4 * fx, unit + "Dry/Wet", 0.0f);
            // Knob 1 of each unit is the dry/wet control, so numbering resumes at 2: fx = 1, k = 4
            // gives 48 + 3 = 51, "FX 2 Knob 4".
            for (int k = 2; k <= 4; ++k)
                set (44 + 4 * fx + k - 1, unit + "Knob " + std::to_string (k), 0.5f);
        }
        set (52, "Filter 1 Out", 0.8f);
        set (53, "Filter 2 Out", 0.8f);
        set (54, "Filter Mix", 0.5f);
        set (55, "Bypass Amount", 0.0f);
        set (56, "Pan", 0.5f);
        set (57, "Master Volume", 0.5f);
        // One row describes four neighbouring knobs that share a default. The modRate row with i =
        // 2 fills index 60 as "Mod 7 Rate". The 17 rows together cover 58 to 125 without gaps.
        struct Row
        {
            int first;
            const char* prefix;
            int number;
            const char* suffix;
            float value;
        };
        const Row rows[] = {
            { knob::modRate, "Mod ", 5, " Rate", 0.5f },           { knob::modAmp, "Mod ", 5, " Amp", 1.0f },
            { knob::modMorph, "Mod ", 5, " Morph", 1.0f },         { knob::modEnvLevel, "Mod ", 5, " Env Level", 0.0f },
            { knob::modSync, "Mod ", 5, " Sync", 0.0f },           { knob::modRestart, "Mod ", 5, " Restart", 1.0f },
            { knob::envVelocity, "Env ", 1, " Velocity", 0.0f },   { knob::envKeytrack, "Env ", 1, " Keytrack", 0.0f },
            { knob::envDelay, "Env ", 1, " Delay", 0.0f },         { knob::envAttack, "Env ", 1, " Attack", 0.05f },
            { knob::envAttackLevel, "Env ", 1, " Attack Level", 1.0f },
            { knob::envDecay, "Env ", 1, " Decay", 0.5f },         { knob::envDecayLevel, "Env ", 1, " Decay Level", 0.5f },
            { knob::envLoopTime, "Env ", 1, " Loop Time", 0.5f },
            { knob::envSustainLevel, "Env ", 1, " Sustain Level", 1.0f },
            { knob::envMorph, "Env ", 1, " Morph", 0.0f },         { knob::envRelease, "Env ", 1, " Release", 0.1f },
        };
        for (const auto& row : rows)
            for (int i = 0; i < 4; ++i)
                set (row.first + i, row.prefix + std::to_string (row.number + i) + row.suffix, row.value);
        set (126, "Glide", 0.0f);
        set (127, "Vibrato Rate", 0.0f);
        set (128, "Vibrato Depth", 0.0f);
        set (129, "Unison Pitch Spread", 0.0f);
        set (130, "Unison Wt Spread", 0.0f);
        set (131, "Unison Pan Spread", 0.5f);
        set (132, "EQ Low", 0.5f);
        set (133, "EQ Peak", 0.5f);
        set (134, "EQ Peak Freq", 0.5f);
        set (135, "EQ High", 0.5f);
        set (136, "Env Hold Reset", 0.0f);
        return t;
    }();
    return table;
}
} // namespace

const char* knobName (int index) noexcept
{
    if (index < 0 || index >= numKnobs)
        return "?";
    return knobTable().names[(size_t) index].c_str();
}

float knobDefault (int index) noexcept
{
    // The fallback 0 is also a real default, for example of the macros, so the result alone does
    // not tell a bad index from a good one.
    if (index < 0 || index >= numKnobs)
        return 0.0f;
    return knobTable().defaults[(size_t) index];
}

SoundParams::SoundParams()
{
    knobs = knobTable().defaults;
    resetAmpMods();
}

void SoundParams::resetAmpMods()
{
    // Clears all three slots and the side-chain flags first; done after the assignment below, it
    // would wipe the new routing.
    ampMods.reset();
    // Sources count from 0, so envelope1 + 3 is Env 4, here at full depth.
    ampMods.slots[0] = { source::envelope1 + 3, 1.0f };
}
} // namespace brvl_stormhold::stormhold
