/*
 * Builds random programs from the factory programs. Statistics over the factory set are gathered
 * once into shared tables, and the recipes draw from them through a small wrapper around the
 * caller's mt19937, so the engine state and the arguments decide the result. rollRandomPreset
 * reads the menu entry, picks the recipe and adds a name where there is one. The recipes finish in
 * sanitise, which keeps a result playable, apart from the plain copy a category roll returns at
 * zero variation.
 */
#include "hosted/kestrel/KestrelRandomPresets.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brvl_kestrel
{
namespace
{
const char* const prefixes[numCategories] = { "LD", "BS", "ACD", "ARP", "GAT", "PAD", "SYN", "ATM", "FX", "DRM" };
const char* const firstWords[34] = { "Neon", "Liquid", "Silver", "Dusty", "Hollow", "Bright", "Velvet", "Rusty", "Frozen",
                                     "Golden", "Wired", "Glassy", "Vintage", "Electric", "Lunar", "Solar", "Acid", "Smooth",
                                     "Gritty", "Floating", "Deep", "Distant", "Hyper", "Dirty", "Crystal", "Analog", "Shiny",
                                     "Wobbly", "Rising", "Stormy", "Toxic", "Cosmic", "Soft", "Heavy" };
const char* const secondWords[30] = { "Pulse", "Signal", "Circuit", "Orbit", "Engine", "Wave", "Comet", "Mirror", "Voltage",
                                      "Echo", "Ribbon", "Beacon", "Horizon", "Prism", "Rotor", "Spark", "Vector", "Drift",
                                      "Machine", "Vapor", "Relay", "Nova", "Static", "Saucer", "Phaser", "Cascade", "Sector",
                                      "Motion", "Reactor", "Mantra" };

// Decides how a parameter may change. Continuous values can be averaged and given noise. Discrete
// ones are taken whole by fromCategory and blend, because a value between two choices would be a
// third, unrelated choice. Fixed ones stay as in the program copied first, unless sanitise writes
// them.
enum class Kind { continuous, discrete, fixed };

// Filled once by tables() and only read afterwards. wavePool keeps duplicates on purpose of the
// draw: a wave used by many factory programs is picked proportionally more often.
struct Tables
{
    std::array<Kind, numParameters> kind {};
    std::array<bool, numParameters> keptByMutation {};
    std::array<std::vector<int>, numCategories> members;
    std::array<double, numParameters> deviation {};
    std::array<std::array<double, numParameters>, numCategories> categoryDeviation {};
    std::vector<float> wavePool;
};

// Standard deviation with the n - 1 divisor, so fewer than two programs return 0 before the
// division. Values 0.2 and 0.4 have mean 0.3 and squared sum 0.02, which gives about 0.141.
double sampleDeviation (const std::vector<int>& programs, int parameter)
{
    if (programs.size() < 2) return 0.0;
    double mean = 0.0;
    for (int p : programs) mean += factoryPrograms[p].values[parameter];
    mean /= (double) programs.size();
    double sum = 0.0;
    for (int p : programs)
    {
        const double d = factoryPrograms[p].values[parameter] - mean;
        sum += d * d;
    }
    return std::sqrt (sum / (double) (programs.size() - 1));
}

const Tables& tables()
{
    // A function-local static is built on the first call, and C++ makes concurrent first calls
    // wait for it. The first roll therefore pays for the whole scan of the factory programs.
    static const Tables t = [] {
        Tables s;
        s.kind.fill (Kind::continuous);
        for (int i : { 0, 1, 2, 4, 5, 6, 9, 30, 35, 40, 42, 45, 46, 47, 48, 49, 50, 51, 53, 55, 63, 64, 66, 71, 73, 74, 75, 81, 92, 100 })
            s.kind[(size_t) i] = Kind::discrete;
        for (int i : { 57, 59, 65, 67, 85, 86, 87, 88, 89, 90, 91, 93, 94, 95, 96, 97, 98, 99, 101 })
            s.kind[(size_t) i] = Kind::fixed;
        // Matters to mutate only. Several indices here are discrete and would be left alone there
        // anyway; for continuous ones such as 17, 25 and 27 this flag is what holds them still.
        for (int i : { 4, 5, 6, 17, 25, 27, 32, 37, 42, 45, 46, 47, 48, 50, 51, 52, 53, 54, 55, 56, 59, 63, 71, 81, 92 })
            s.keptByMutation[(size_t) i] = true;
        std::vector<int> all;
        for (int p = 0; p < numFactoryPrograms; ++p)
        {
            // Clamping files a category outside the range under the first or last group instead of
            // indexing past the array.
            s.members[(size_t) std::clamp (factoryPrograms[p].category, 0, numCategories - 1)].push_back (p);
            all.push_back (p);
            for (int w = 0; w < 3; ++w)
            {
                // The first three values choose waves in 32 slots, and slot 0 counts as silent
                // here. 0.109375 gives 3.5 and so slot 3, while 0.02 gives 0.64, slot 0, and stays
                // out of the pool. A value of 1.0 would give 32 and is clamped to 31.
                const float v = factoryPrograms[p].values[w];
                if (std::clamp ((int) (32.0f * v), 0, 31) != 0) s.wavePool.push_back (v);
            }
        }
        for (int i = 0; i < numParameters; ++i)
        {
            // The floors let a parameter that is equal in all the programs still move a little. A
            // category with fewer than two programs has no spread to measure and takes 0.1.
            s.deviation[(size_t) i] = std::max (0.02, sampleDeviation (all, i));
            for (int c = 0; c < numCategories; ++c)
                s.categoryDeviation[(size_t) c][(size_t) i] = s.members[(size_t) c].size() < 2
                                                                ? 0.1
                                                                : std::max (0.015, sampleDeviation (s.members[(size_t) c], i));
        }
        return s;
    }();
    return t;
}

// Holds a reference, so each draw advances the caller's engine. The standard distributions may
// give different numbers in different libraries; u and pick use plain arithmetic and give the same
// ones everywhere.
struct Random
{
    std::mt19937& rng;

    // Uses the top 24 bits, so the result runs from 0 up to but not including 1 and still fits a
    // float exactly.
    double u() { return (double) (rng() >> 8) * (1.0 / 16777216.0); }

    // Uniform integer from a to b, both included; a must not exceed b. The draw is multiplied by
    // the range and the high 32 bits are the result: with range 34, a draw of 2^31 + 1 gives high
    // part 17 and low part 34, so a + 17.
    int pick (int a, int b)
    {
        const uint32_t range = (uint32_t) (b - a) + 1u;
        uint64_t m = (uint64_t) (uint32_t) rng() * range;
        uint32_t low = (uint32_t) m;
        if (low < range)
        {
            // This is 2^32 modulo the range, 6 for a range of 10. Low parts beneath it are the
            // surplus that would make some results likelier, so they are drawn again.
            const uint32_t threshold = (uint32_t) (-range) % range;
            while (low < threshold)
            {
                m = (uint64_t) (uint32_t) rng() * range;
                low = (uint32_t) m;
            }
        }
        return a + (int) (m >> 32);
    }

    // Standard normal value by the polar method. Points outside the unit circle are rejected, and
    // so is s == 0, where the logarithm has no finite value. The number of engine draws therefore
    // varies from call to call.
    double gauss()
    {
        for (;;)
        {
            const double x = 2.0 * u() - 1.0, y = 2.0 * u() - 1.0;
            const double s = x * x + y * y;
            if (s > 0.0 && s < 1.0 && x != 0.0 && y != 0.0)
                return x * std::sqrt (-2.0 * std::log (s) / s);
        }
    }
};

ParameterValues copyOf (int program)
{
    ParameterValues v {};
    std::copy (std::begin (factoryPrograms[program].values), std::end (factoryPrograms[program].values), v.begin());
    return v;
}

float clamp01 (double x) { return (float) std::clamp (x, 0.0, 1.0); }

// Repairs a rolled program in place. An oscillator counts as audible when its wave slot is not 0
// and its level, at index 82 to 84, is above 0.25. If none of the three qualifies, the first gets
// a pooled wave and a level of at least 0.7.
void sanitise (ParameterValues& v, Random& r)
{
    const auto& t = tables();
    bool audible = false;
    for (int o = 0; o < 3; ++o)
        audible = audible || (std::clamp ((int) (32.0f * v[(size_t) o]), 0, 31) != 0 && v[(size_t) (82 + o)] > 0.25f);
    if (! audible)
    {
        v[0] = t.wavePool.empty() ? 0.109375f : t.wavePool[(size_t) r.pick (0, (int) t.wavePool.size() - 1)];
        v[82] = std::max (v[82], 0.7f);
    }
    // These limits hold for fixed parameters too, so 59, 86 and 87 can differ from the factory
    // program that was copied.
    v[59] = std::clamp (v[59], 0.3f, 0.95f);
    v[86] = 1.0f;
    v[87] = 1.0f;
    v[41] = std::min (v[41], 0.6f);
    v[43] = std::min (v[43], 0.85f);
    v[76] = std::min (v[76], 0.6f);
    if (v[14] < 0.5f && v[12] < 0.05f && v[11] < 0.05f) v[14] = 1.0f;
}

std::string makeName (const char* prefix, Random& r)
{
    // The upper bounds are the last indices of firstWords and secondWords and must change with
    // those arrays. Picks 0 and 0 with prefix "LD" give "LD Neon Pulse".
    const int a = r.pick (0, 33);
    const int b = r.pick (0, 29);
    return std::string (prefix) + " " + firstWords[a] + " " + secondWords[b];
}

// Starts from program A of the category and moves towards B, which may be the same program. The
// category must have at least one member for pick to choose from.
ParameterValues fromCategory (int c, double v, Random& r)
{
    const auto& t = tables();
    const auto& members = t.members[(size_t) c];
    const int A = members[(size_t) r.pick (0, (int) members.size() - 1)];
    const int B = members[(size_t) r.pick (0, (int) members.size() - 1)];
    auto out = copyOf (A);
    // Returns A untouched, without the repairs, so zero variation gives the factory preset
    // exactly.
    if (v <= 0.001) return out;
    // g is one share for the whole program, so the continuous values travel together. At v = 0.5
    // it stays below 0.3, and each discrete value has a 17.5 % chance to change.
    const double g = r.u() * v * 0.6, h = 0.35 * v;
    for (int i = 0; i < numParameters; ++i)
    {
        const double a = factoryPrograms[A].values[i], b = factoryPrograms[B].values[i];
        // With a = 0.4, b = 0.8 and g = 0.25 the value is 0.5 before noise. A discrete change
        // takes B's value seven times in ten, otherwise that of any member, A and B included.
        if (t.kind[(size_t) i] == Kind::continuous)
            out[(size_t) i] = clamp01 (a + (b - a) * g + r.gauss() * v * 0.5 * t.categoryDeviation[(size_t) c][(size_t) i]);
        else if (t.kind[(size_t) i] == Kind::discrete && r.u() < h)
            out[(size_t) i] = r.u() < 0.7 ? (float) b : factoryPrograms[members[(size_t) r.pick (0, (int) members.size() - 1)]].values[i];
    }
    sanitise (out, r);
    return out;
}

ParameterValues superRandom (Random& r)
{
    const auto& t = tables();
    // The factory copy supplies only the fixed parameters, since the loop overwrites the rest. The
    // assignments further down narrow that noise and so have to come after the loop.
    auto v = copyOf (r.pick (0, numFactoryPrograms - 1));
    for (int i = 0; i < numParameters; ++i)
        if (t.kind[(size_t) i] != Kind::fixed) v[(size_t) i] = (float) r.u();
    auto poolValue = [&] { return t.wavePool.empty() ? 0.109375f : t.wavePool[(size_t) r.pick (0, (int) t.wavePool.size() - 1)]; };
    v[0] = poolValue();
    for (int i : { 1, 2 })
        v[(size_t) i] = r.u() < 0.25 ? 0.0f : poolValue();
    // One octave down, none or one up. The semitone step truncates toward
    // zero, so an octave down needs 23.5/72 (-12.5 plays -12); 24.5/72
    // would play -11, out of key.
    static const float octaves[3] = { 23.5f / 72.0f, 36.5f / 72.0f, 48.5f / 72.0f };
    // Rounding 2u gives the lower octave for u below 0.25, the upper one from 0.75 and no shift
    // between, so half of the rolls stay at pitch.
    for (int i : { 4, 5, 6 })
        v[(size_t) i] = octaves[std::clamp ((int) std::lround (2.0 * r.u()), 0, 2)];
    v[53] = 1.0f / 12.0f;
    v[55] = 0.484375f;
    v[92] = 0.0f;
    v[10] *= 0.6f;
    v[13] *= 0.7f;
    v[18] *= 0.7f;
    v[45] = r.u() < 0.2 ? 1.0f : 0.0f;
    v[71] = r.u() < 0.25 ? 1.0f : 0.0f;
    v[51] = r.u() < 0.15 ? 1.0f : 0.0f;
    v[41] *= 0.5f;
    v[76] *= 0.5f;
    v[58] *= 0.7f;
    v[14] = (float) (0.75 + 0.25 * r.u());
    // One detune between 0.35 and 0.65 is shared by the three LFO routes, while each of the other
    // draws stands alone.
    const float detune = (float) (0.5 + 0.3 * (r.u() - 0.5));
    v[27] = v[32] = v[37] = detune;
    v[25] = (float) (0.5 + 0.2 * (r.u() - 0.5));
    sanitise (v, r);
    return v;
}

// Varies the given program c. The amount a never falls below 0.05, so strength 0 still makes a
// slight change. Decisions read c and results go to out, so an earlier change does not affect a
// later test.
ParameterValues mutate (const ParameterValues& c, double v, Random& r)
{
    const auto& t = tables();
    const double a = 0.05 + 0.95 * v;
    auto out = c;
    for (int i = 0; i < numParameters; ++i)
        if (t.kind[(size_t) i] == Kind::continuous && ! t.keptByMutation[(size_t) i])
            out[(size_t) i] = clamp01 (c[(size_t) i] + r.gauss() * a * 0.45 * t.deviation[(size_t) i]);
    // An oscillator in slot 0 stays silent. The others change wave with a chance of at most 15 %.
    for (int i : { 0, 1, 2 })
        if (std::clamp ((int) (32.0f * c[(size_t) i]), 0, 31) != 0 && r.u() < 0.15 * a && ! t.wavePool.empty())
            out[(size_t) i] = t.wavePool[(size_t) r.pick (0, (int) t.wavePool.size() - 1)];
    if (r.u() < 0.1 * a)
        out[9] = factoryPrograms[r.pick (0, numFactoryPrograms - 1)].values[9];
    // The step pattern changes only while the trance gate is on. Its 16 bits are stored as a
    // fraction of 65535, which a float can tell apart, and each bit flips with a chance of at most
    // 12 %.
    if (c[71] >= 0.5f)
    {
        int bits = gatePatternBits (c[64]);
        for (int j = 0; j < 16; ++j)
            if (r.u() < 0.12 * a) bits ^= 1 << j;
        out[64] = (float) (bits / 65535.0);
    }
    sanitise (out, r);
    // Must follow sanitise, which would raise a volume of 0.2 to 0.3; a mutation keeps the level
    // the user set.
    out[59] = c[59];
    return out;
}

// Mixes two factory programs, possibly the same one twice, with B's share between 0.3 and 0.7.
// Discrete values use that share as the chance of taking B's.
ParameterValues blend (Random& r)
{
    const auto& t = tables();
    const int A = r.pick (0, numFactoryPrograms - 1), B = r.pick (0, numFactoryPrograms - 1);
    const double mix = 0.3 + 0.4 * r.u();
    auto out = copyOf (A);
    for (int i = 0; i < numParameters; ++i)
    {
        const double a = factoryPrograms[A].values[i], b = factoryPrograms[B].values[i];
        if (t.kind[(size_t) i] == Kind::continuous) out[(size_t) i] = (float) (a + (b - a) * mix);
        else if (t.kind[(size_t) i] == Kind::discrete) out[(size_t) i] = r.u() < mix ? (float) b : (float) a;
    }
    sanitise (out, r);
    return out;
}
} // namespace

// Positions in this list act as menu indices elsewhere, in the processor's randomMenu and in the
// editor's item ids, so inserting an entry shifts them. The category numbers follow the order of
// prefixes.
const std::vector<RandomMenuEntry>& getRandomMenu()
{
    static const std::vector<RandomMenuEntry> menu {
        { "Lead", 0, 0, "Common Preset Type" }, { "Bass", 0, 1, "" }, { "Acid", 0, 2, "" }, { "Arp", 0, 3, "" },
        { "Gate", 0, 4, "" }, { "Pad", 0, 5, "" }, { "Synth & Keys", 0, 6, "" }, { "Atmosphere", 0, 7, "" },
        { "FX", 0, 8, "" }, { "Drums & Perc", 0, 9, "" }, { "Anything", 1, -1, "Surprise" }, { "Super Random", 2, -1, "" },
        { "Mutate current", 3, -1, "Variations" }, { "Blend two presets", 4, -1, "" },
    };
    return menu;
}

RolledPreset rollRandomPreset (int menuIndex, const ParameterValues& current, float variation, std::mt19937& rng)
{
    const auto& entry = getRandomMenu()[(size_t) std::clamp (menuIndex, 0, (int) getRandomMenu().size() - 1)];
    // The finite test comes first because std::clamp would let a NaN through to every computed
    // value.
    const double v = std::isfinite (variation) ? std::clamp ((double) variation, 0.0, 1.0) : 0.35;
    Random r { rng };
    RolledPreset result;
    switch (entry.kind)
    {
        case 0:
        case 1:
        {
            // The draws run in the order category, name, values; changing it would give other
            // programs from the same engine state.
            const int c = entry.kind == 0 ? entry.category : r.pick (0, numCategories - 1);
            result.name = makeName (prefixes[c], r);
            result.values = fromCategory (c, v, r);
            break;
        }
        case 2:
            result.name = makeName ("RND", r);
            result.values = superRandom (r);
            break;
        case 3:
            result.values = mutate (current, v, r);
            break;
        default:
            result.name = makeName ("MIX", r);
            result.values = blend (r);
            break;
    }
    return result;
}
} // namespace brvl_kestrel
