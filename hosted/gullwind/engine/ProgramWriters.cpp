/*
 * Turns short calls into parameter writes and rolls random program parts from a 64-bit state.
 * ProgramWriter and LayerWriter build ids and hand each value at once to the target's setParam,
 * leaving ids they do not name alone. The roll functions draw from the caller's ProgramRandom and
 * pass results to those writers. Each draw moves that state on, so adding, dropping or moving one
 * changes what a seed produces from there on.
 */
#include "hosted/gullwind/engine/ProgramWriters.h"

#include "hosted/gullwind/engine/GullwindNames.h"

#include <algorithm>

namespace brvl_gullwind::gwnd
{
void ProgramWriter::mono (bool legato, int glide) const
{
    set ("voiceMode", 1.0f);
    set ("legato", legato ? 1.0f : 0.0f);
    set ("porta", (float) glide);
}

// Swing, latch and tempo are not written, so they stay as the target has them.
void ProgramWriter::arp (int pattern, int resolution, int octaves, int gate, int velocity) const
{
    set ("arpOn", 1.0f);
    set ("arpPat", (float) pattern);
    set ("arpRes", (float) resolution);
    set ("arpOct", (float) octaves);
    set ("arpGate", (float) gate);
    set ("arpVel", (float) velocity);
}

void ProgramWriter::slotValues (const juce::String& prefix, const int* values, size_t count) const
{
    for (size_t i = 0; i < count && i < 5; ++i)
        set (prefix + "_p" + juce::String ((int) i + 1), (float) values[i]);
}

void ProgramWriter::insertFx (int slot, int type, std::initializer_list<int> values, int mix) const
{
    // The slot number goes straight into the id, so it counts from 1: 1 to 3 here, 1 or 2 in
    // masterFx.
    const auto prefix = "ifx" + juce::String (slot);
    set (prefix + "_type", (float) type);
    set (prefix + "_on", 1.0f);
    slotValues (prefix, values.begin(), values.size());
    set (prefix + "_mix", (float) mix);
}

void ProgramWriter::insertFx (int slot, int type, const EffectValues& values, int mix) const
{
    insertFx (slot, type, { values[0], values[1], values[2], values[3], values[4] }, mix);
}

void ProgramWriter::masterFx (int slot, int type, std::initializer_list<int> values, int send) const
{
    const auto prefix = "mfx" + juce::String (slot);
    set (prefix + "_type", (float) type);
    set (prefix + "_on", 1.0f);
    slotValues (prefix, values.begin(), values.size());
    set (prefix + "_send", (float) send);
    set (prefix + "_ret", 100.0f);
}

void ProgramWriter::masterFx (int slot, int type, const EffectValues& values, int send) const
{
    masterFx (slot, type, { values[0], values[1], values[2], values[3], values[4] }, send);
}

void ProgramWriter::pitchEnvelope (int start, int peak, int end, int attackTime, int decayTime, int releaseTime) const
{
    set ("pegStart", (float) start);
    set ("pegAttack", (float) peak);
    set ("pegRelease", (float) end);
    set ("pegAttackT", (float) attackTime);
    set ("pegDecayT", (float) decayTime);
    set ("pegReleaseT", (float) releaseTime);
}

void ProgramWriter::masterEq (int low, int mid, int midHz, int high) const
{
    set ("eqLo", (float) low);
    set ("eqMid", (float) mid);
    set ("eqMidHz", (float) midHz);
    set ("eqHi", (float) high);
}

//==============================================================================
const LayerWriter& LayerWriter::set (const juce::String& name, float value) const
{
    target.setParam (layerParamId (layer, name), value);
    return *this;
}

const LayerWriter& LayerWriter::setEach (std::initializer_list<const char*> names, std::initializer_list<int> values) const
{
    // The lists are walked in step without a length check, so values must not be shorter than
    // names.
    auto value = values.begin();
    for (auto* name : names)
        set (name, (float) *value++);
    return *this;
}

const LayerWriter& LayerWriter::filterEnv (int start, int peak, int knee, int sustain, int end, int attackTime,
                                           int decayTime, int settleTime, int releaseTime) const
{
    // Position alone pairs a value with its id: knee goes to fegBreak and settleTime to fegSlopeT.
    return setEach ({ "fegStart", "fegAttack", "fegBreak", "fegSustain", "fegRelease", "fegAttackT", "fegDecayT",
                      "fegSlopeT", "fegReleaseT" },
                    { start, peak, knee, sustain, end, attackTime, decayTime, settleTime, releaseTime });
}

const LayerWriter& LayerWriter::ampEnv (int start, int peak, int knee, int sustain, int attackTime, int decayTime,
                                        int settleTime, int releaseTime) const
{
    // Unlike filterEnv this has no end level, so eight names face eight values.
    return setEach ({ "aegStart", "aegAttack", "aegBreak", "aegSustain", "aegAttackT", "aegDecayT", "aegSlopeT",
                      "aegReleaseT" },
                    { start, peak, knee, sustain, attackTime, decayTime, settleTime, releaseTime });
}

const LayerWriter& LayerWriter::lfo (int k, int wave, int rate, int pitch, int cutoff, int amp, int fade, bool keySync) const
{
    const juce::String l = "l" + juce::String (k);
    set (l + "Wave", (float) wave).set (l + "Freq", (float) rate).set (l + "Fade", (float) fade).set (l + "Key", keySync ? 1.0f : 0.0f);
    // Any k other than 1 writes the depths of LFO 2, so k must be 1 or 2 to agree with the prefix
    // above.
    if (k == 1)
        return set ("l1Pitch", (float) pitch).set ("fL1A", (float) cutoff).set ("aL1", (float) amp);
    return set ("l2Pitch", (float) pitch).set ("fL2A", (float) cutoff).set ("aL2", (float) amp);
}

const LayerWriter& LayerWriter::lfoSync (int k, int division) const
{
    const juce::String l = "l" + juce::String (k);
    // Sync is only switched on here, and lfo does not switch it off.
    return set (l + "Sync", 1.0f).set (l + "Div", (float) division);
}

const LayerWriter& LayerWriter::wave (int index) const
{
    return set ("hiWave", (float) index).set ("loWave", (float) index);
}

//==============================================================================
float rollUniform (std::uint64_t& state) noexcept
{
    // The state must not be zero: these shifts would keep it at zero for good.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // 24 bits fit a float exactly, so the result runs from 0 to 16777215 / 16777216 and never
    // reaches 1.
    return (float) (state >> 40) / 16777216.0f;
}

int randIntOf (float u, int lo, int hi) noexcept
{
    const auto count = (float) (hi - lo + 1);
    const float scaled = u * count;
    // The factor pulls exact boundaries down: u = 0.5 over 0 to 1 scales to 1.0, shrinks to
    // 0.99999 and gives 0.
    const float shrunk = scaled * 0.99999f;
    // Truncating before lo is added keeps negative ranges even: -40 to 10 with u = 0.5 scales to
    // 25.5, truncates to 25 and gives -15.
    return lo + (int) shrunk;
}

int rollInt (std::uint64_t& state, int lo, int hi) noexcept
{
    const float u = rollUniform (state);
    return randIntOf (u, lo, hi);
}

bool rollChance (std::uint64_t& state, float p) noexcept
{
    const float u = rollUniform (state);
    // With p = 0 this never passes, with p = 1 it always does because u stays below 1. The draw is
    // spent either way.
    return p > u;
}

void ProgramRandom::step() noexcept
{
    // These shifts must match rollUniform, so that seedDraw moves the state exactly as a draw
    // does.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
}

ProgramRandom ProgramRandom::forProgram (std::uint32_t category, std::uint32_t seed) noexcept
{
    // Unsigned arithmetic wraps modulo 2^32 here. The seed's factor is odd, so within one category
    // two different seeds never share a state.
    const std::uint32_t k = category * 31u - seed * 2048144777u;
    ProgramRandom r;
    // k is widened first so the product keeps 64 bits. The added constant stops k = 0 from giving
    // the zero state.
    r.state = (std::uint64_t) k * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull;
    r.step();
    r.step();
    return r;
}

ProgramRandom ProgramRandom::forSuperRandom (std::uint32_t seed) noexcept
{
    // No category enters, so the seed alone decides the state.
    const std::uint32_t k = 0x5eedu - seed * 0x3d4d51c3u;
    ProgramRandom r;
    r.state = 0x632be59bd9b4e019ull + (std::uint64_t) k * 0x9e3779b97f4a7c15ull;
    r.step();
    r.step();
    return r;
}

int pickFromList (ProgramRandom& random, const std::vector<int>& list)
{
    // The list must hold at least one entry. A single entry still spends a draw.
    const int i = random.randInt (0, (int) list.size() - 1);
    return list[(size_t) std::clamp (i, 0, (int) list.size() - 1)];
}

namespace
{
// A parameter's range for one effect type: wide, narrow (when it has one),
// with the full flag (when it has one), or a fixed value taking no draw.
struct ParamRange
{
    int lo, hi;
    // A low bound of -1 marks a range as absent; the tests look for 0 or more, so neither optional
    // range can start below zero.
    int narrowLo = -1, narrowHi = -1;
    int fullLo = -1, fullHi = -1;
    bool fixed = false;
};

constexpr ParamRange fixedZero { 0, 0, -1, -1, -1, -1, true };

// Indexed by effect type, then parameter. Row 0 only keeps types and rows aligned, as
// rollEffectParams returns before reading it. In row 1 the first parameter rolls 15 to 55, or 4 to
// 28 when narrow.
const ParamRange effectRanges[18][5] = {
    {},
    { { 15, 55, 4, 28 }, { 45, 90 }, { 25, 65 }, { 35, 70 }, { 60, 100 } },
    { { 15, 45 }, { 30, 70 }, { 25, 60 }, { 0, 30 }, { 50, 100 } },
    { { 20, 45 }, { 35, 70 }, { 20, 60 }, { 40, 75 }, { 60, 100 } },
    { { 20, 45 }, { 35, 70 }, { 30, 60 }, { 0, 30 }, { 50, 100 } },
    { { 15, 45, 4, 25 }, { 30, 80 }, { 20, 60 }, { 30, 65 }, { 50, 100 } },
    { { 40, 75 }, { 10, 90 }, { 20, 55 }, { 20, 60 }, { 15, 45 } },
    { { 0, 100 }, { 30, 70 }, { 25, 55 }, { 30, 60 }, { 60, 100 } },
    { { 50, 80 }, { 20, 45 }, { 25, 55 }, { 15, 40 }, { 50, 90 } },
    { { 15, 50, 3, 25 }, { 35, 80 }, { 20, 60 }, { 30, 70 }, { 20, 90, 60, 100 } },
    { { 20, 55, 5, 30 }, { 30, 80 }, { 0, 100 }, fixedZero, { 40, 60 } },
    { { 55, 85 }, { 55, 85 }, { 60, 100 }, { 0, 30 }, fixedZero },
    { { 40, 62 }, { 45, 70 }, { 40, 65 }, { 0, 40 }, { 45, 70 } },
    { { 45, 78, -1, -1, 45, 88 }, { 5, 40 }, { 30, 60 }, { 50, 85 }, { 0, 35 } },
    { { 45, 78, -1, -1, 45, 88 }, { 5, 40 }, { 30, 60 }, { 50, 85 }, { 0, 35 } },
    { { 45, 78, -1, -1, 45, 88 }, { 5, 40 }, { 30, 60 }, { 50, 85 }, { 0, 35 } },
    { { 30, 75 }, { 20, 60, 5, 35 }, { 10, 50 }, { 20, 60 }, { 20, 70 } },
    { { 20, 55, 5, 30 }, { 35, 85 }, { 30, 75 }, { 30, 70 }, { 40, 100 } },
};
} // namespace

EffectValues rollEffectParams (ProgramRandom& random, int type, bool narrow, bool full)
{
    EffectValues p {};
    // These five draws are spent for every type, though a known one overwrites them: type 1 takes
    // ten draws in all, type 11 nine because one of its values is fixed.
    for (auto& v : p)
        v = full ? random.randInt (0, 100) : random.randInt (30, 70);
    if (type < 1 || type > 17)
        return p;
    for (int i = 0; i < 5; ++i)
    {
        const auto& range = effectRanges[type][i];
        if (range.fixed)
        {
            p[(size_t) i] = range.lo;
            continue;
        }
        int lo = range.lo, hi = range.hi;
        if (narrow && range.narrowLo >= 0)
        {
            lo = range.narrowLo;
            hi = range.narrowHi;
        }
        // Tested after narrow, so full would win where a parameter has both. Type 13 with full
        // rolls its first value from 45 to 88 instead of 45 to 78.
        if (full && range.fullLo >= 0)
        {
            lo = range.fullLo;
            hi = range.fullHi;
        }
        p[(size_t) i] = random.randInt (lo, hi);
    }
    return p;
}

void rollInsertEffect (const ProgramWriter& writer, ProgramRandom& random, int slot, int type, bool narrow, bool full,
                       int mixLow, int mixHigh)
{
    const auto p = rollEffectParams (random, type, narrow, full);
    // Drawn before the type is looked at, so type 12 spends the draw too although it discards it.
    // For type 11 a draw of 60 becomes 45.
    int mix = random.randInt (mixLow, mixHigh);
    if (type == 11)
        mix = std::min (mix, 45);
    if (type == 12)
        mix = 100;
    writer.insertFx (slot, type, p, mix);
}

void rollMasterEffect (const ProgramWriter& writer, ProgramRandom& random, int slot, int type, bool full, int sendLow,
                       int sendHigh)
{
    // The effect values are drawn before the send; separate statements fix that order.
    const auto p = rollEffectParams (random, type, false, full);
    const int send = random.randInt (sendLow, sendHigh);
    writer.masterFx (slot, type, p, send);
}

void rollFilterMotion (const LayerWriter& writer, ProgramRandom& random, int& cutoff)
{
    // All four are drawn before the branch, which takes the LFO path for about 65 in 100. The
    // other three change meaning with the path: e gives the sign of the LFO depth but the size of
    // the envelope amount.
    const float a = random.draw();
    const float e = random.draw();
    const float g = random.draw();
    const float l = random.draw();
    if (a < 0.65f)
    {
        int depth = 22 + randIntOf (g, 0, 30);
        if (e >= 0.5f)
            depth = -depth;
        const int fade = random.randInt (0, 40);
        const int rate = random.randInt (4, 30);
        // The draw below covers 0 to 5, so it must change with the number of entries.
        static const std::vector<int> waves { 0, 3, 13, 15, 5, 16 };
        const int wave = waves[(size_t) random.randInt (0, 5)];
        writer.lfo (2, wave, rate, 0, depth, 0, fade, l < 0.5f);
        // The division is drawn only when the chance succeeds, so this path takes eight or nine
        // draws in all.
        if (random.chance (0.3f))
            writer.lfoSync (2, random.randInt (9, 11));
        // A negative depth raises the cutoff by 8, a positive one lowers it by 4. With 60 and
        // depth -30 the result is 68; with 42 and depth 30 it is 38, limited to 40.
        cutoff = std::clamp (depth < 0 ? cutoff + 8 : cutoff - 4, 40, 82);
        return;
    }
    int envelope = 25 + randIntOf (e, 0, 25);
    if (l >= 0.8f)
        envelope = -envelope;
    writer.set ("fEgA", (float) envelope).set ("fVelA", (float) randIntOf (g, 0, 25)).set ("fEgB", 0.0f);
    // Filled first because C++ does not fix the order in which call arguments are evaluated;
    // drawing inside the call could shuffle the values. The last draw, d[8], becomes the start
    // level and the first, d[0], the release time.
    float d[9];
    for (auto& u : d)
        u = random.draw();
    writer.filterEnv (randIntOf (d[8], -40, 10), randIntOf (d[7], 60, 99), randIntOf (d[6], 20, 80),
                      randIntOf (d[5], 0, 50), randIntOf (d[4], -20, 10), randIntOf (d[3], 66, 84),
                      randIntOf (d[2], 72, 86), randIntOf (d[1], 74, 88), randIntOf (d[0], 62, 76));
    // 38 is the floor, met exactly at 44 - 6, so a cutoff of 20 rises to 38 while 90 drops to 76.
    cutoff = cutoff < 44 ? 38 : std::min (cutoff - 6, 76);
}
} // namespace brvl_gullwind::gwnd
