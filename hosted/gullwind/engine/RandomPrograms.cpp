/*
 * Rolls a complete synthesizer program from a seed and writes it, value by value, into a
 * ProgramTarget. One builder starts from a category, whose palette and index steer the odds and
 * ranges; the other uses no category and spreads its rolls wider. Both work through the voice
 * mode, then one or two layers (wave, tuning, filter, amplitude, LFOs), then effects and
 * arpeggiator, and end with volume and name. A single ProgramRandom is threaded through all of it,
 * so the order of draws is part of the result: adding, removing or moving one draw changes what
 * follows for existing seeds.
 */
#include "hosted/gullwind/engine/RandomPrograms.h"

#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <algorithm>

namespace brvl_gullwind::gwnd
{
namespace
{
// The values double as the public category numbers 0 to 12 and as row numbers of secondWords, so
// the order here and the rows there must change together.
enum Category
{
    keys = 0,
    organs,
    bells,
    strings,
    voicesAndAir,
    pads,
    plucks,
    leads,
    currents,
    basses,
    seaAndShore,
    arps,
    breezes
};

// Soft and bright never overlap. Organs, plucks, leads and basses are neither and take the third
// branch wherever the builder splits three ways.
bool isSoft (int c) { return c == strings || c == voicesAndAir || c == pads || c == currents || c == seaAndShore || c == breezes; }
bool isBright (int c) { return c == keys || c == bells || c == arps; }

const std::vector<int> firstInsertList { 1, 6, 7, 9, 10, 3 };
const std::vector<int> seaFirstInsertList { 16, 1, 6 };
const std::vector<int> breezeSecondInsertList { 1, 9, 10, 3 };
const std::vector<int> currentsSecondInsertList { 7, 1, 6, 11 };
// The repeated 9 is deliberate weight: it fills two of the seven places, so an even pick lands on
// it twice as often as on any other type.
const std::vector<int> extraInsertList { 9, 9, 1, 16, 10, 5, 17 };
const std::vector<int> furtherInsertList { 3, 2, 6, 7, 12, 1, 11, 9 };
const std::vector<int> master1List { 2, 3, 4, 8, 6 };
const std::vector<int> master2List { 14, 15, 13 };
// Indexed with a literal 0 to 5 in the builder, so a change of length has to be matched there. The
// same holds for breezeLfo2Waves with 0 to 3.
const std::vector<int> lfo1Waves { 0, 3, 13, 15, 8, 5 };
const std::vector<int> breezeLfo2Waves { 13, 15, 16, 3 };

// One row per Category value, in enum order, with four words each. The name roll uses the bounds 0
// to 3 literally.
const char* const secondWords[13][4] = {
    { "Keys", "Tines", "Ivories", "Piano" },     { "Organ", "Bars", "Drawbars", "Chapel" },
    { "Bells", "Chimes", "Mallets", "Glass" },   { "Strings", "Ensemble", "Bows", "Section" },
    { "Voices", "Choir", "Airs", "Breath" },     { "Pad", "Haze", "Bloom", "Horizon" },
    { "Saws", "Stabs", "Pulse", "Rush" },        { "Lead", "Call", "Glide", "Cry" },
    { "Current", "Sweep", "Ride", "Swirl" },     { "Bass", "Depths", "Low", "Keel" },
    { "Swell", "Shore", "Spray", "Deep" },       { "Arp", "Ripples", "Steps", "Pings" },
    { "Breeze", "Zephyr", "Gust", "Veil" },
};

const char* const firstWords[20] = { "Tidal", "Coral",    "Lagoon",   "Drift", "Azure",    "Kelp",  "Harbour",
                                     "Saltwater", "Moon", "Reef",     "Pearl", "Seaglass", "Current", "Shoal",
                                     "Brine", "Mist",     "Foam",     "Undersea", "Spindrift", "Cove" };

const char* const superRandomWords[16] = { "Riptide",   "Maelstrom", "Rogue Swell", "Squall",  "Whirlpool", "Sea Fret",
                                           "Breaker",   "Storm Surge", "Spindrift", "Brackish", "Flotsam",  "Jetsam",
                                           "Kraken",    "Waterspout", "Crosscurrent", "Deep Trench" };

// Semitone offsets picked evenly from the twelve places. Zero takes three of them, so a quarter of
// the picks leave the pitch where it is.
const int superRandomTransposes[12] = { 0, 0, 0, 7, 12, -12, 5, -5, 3, 4, 10, -7 };
} // namespace

// Each palette has at least one base wave, which chooseLayerWave relies on. The accent waves and
// both archetype lists may be empty: organs, for example, fill in base waves alone and so never
// get a generated wave.
ProgramPalette getProgramPalette (int category)
{
    ProgramPalette p;
    switch (category)
    {
        case keys:
            p.baseWaves = { "Tine Keys", "Glass Bell", "Glass Choir", "Triangle" };
            p.accentWaves = { "Reef Sparkle" };
            p.baseArchetypes = { 10 };
            break;
        case organs: p.baseWaves = { "Drawbar Organ", "Square", "Sine", "Pulse 25%" }; break;
        case bells:
            p.baseWaves = { "Digital Bell", "Glass Bell", "Tine Keys" };
            p.accentWaves = { "Reef Sparkle" };
            p.baseArchetypes = { 10 };
            p.accentArchetypes = { 11 };
            break;
        case strings:
            p.baseWaves = { "Ensemble Strings", "Analog Strings", "Dream Strings", "White Pad" };
            p.baseArchetypes = { 6 };
            break;
        case voicesAndAir:
            p.baseWaves = { "Airy Vox", "Glass Choir", "Soft Ah", "Choir Ooh", "Breakwater Whistle", "Noise Spectrum" };
            p.accentWaves = { "Stream Flow" };
            p.baseArchetypes = { 2, 1, 8, 0 };
            break;
        case pads:
            p.baseWaves = { "Airy Vox", "White Pad", "Analog Strings", "Bamboo Breath", "Air Vortex", "Dream Strings" };
            p.accentWaves = { "Swish" };
            p.baseArchetypes = { 0, 3, 6 };
            break;
        case plucks:
            p.baseWaves = { "Super Saw", "Detuned PWM", "Saw", "Square", "Pulse 10%" };
            p.baseArchetypes = { 7 };
            break;
        case leads:
            p.baseWaves = { "Saw", "Square", "Pulse 25%", "Dolphin Whistle", "Breakwater Whistle" };
            p.baseArchetypes = { 7, 13 };
            break;
        case currents:
            p.baseWaves = { "Tide Sweep", "Bamboo Breath", "Glass Choir", "Soft Ah", "Airy Vox",
                            "Air Vortex", "Noise Spectrum", "Dream Strings", "White Pad" };
            p.accentWaves = { "Sonar Clicks", "Dolphin Clicks", "Swish", "Reef Sparkle", "Stream Flow" };
            p.baseArchetypes = { 4, 3, 9, 0, 1 };
            p.accentArchetypes = { 5, 11 };
            break;
        case basses:
            p.baseWaves = { "Saw", "Square", "Sine", "Detuned PWM", "Hydrophone" };
            p.baseArchetypes = { 7 };
            break;
        case seaAndShore:
            p.baseWaves = { "Surf Swell", "Whale Song", "Bubble Choir", "Hydrophone", "Dolphin Whistle", "Airy Vox",
                            "Soft Ah", "White Pad" };
            p.accentWaves = { "Stream Flow", "Reef Sparkle", "Dolphin Clicks", "Sonar Clicks" };
            p.baseArchetypes = { 12, 13, 0 };
            p.accentArchetypes = { 11, 5 };
            break;
        case breezes:
            p.baseWaves = { "Airy Vox", "White Pad", "Bamboo Breath", "Air Vortex", "Breakwater Whistle",
                            "Noise Spectrum", "Soft Ah", "Pulse 25%" };
            p.accentWaves = { "Swish", "Stream Flow" };
            p.baseArchetypes = { 0, 3, 9, 8 };
            break;
        // Category 11, arps, has no case of its own and arrives here together with numbers out of
        // range.
        default:
            p.baseWaves = { "Tine Keys", "Glass Bell", "Saw", "Bamboo Breath", "Digital Bell" };
            p.accentWaves = { "Sonar Clicks", "Dolphin Clicks" };
            p.baseArchetypes = { 10 };
            p.accentArchetypes = { 5 };
            break;
    }
    return p;
}

// The chosen list must not be empty when the named path is reached, because the index range would
// then end at -1. Callers therefore pass accent as true only for a palette that has accent waves.
void chooseLayerWave (const LayerWriter& writer, ProgramRandom& random, const ProgramPalette& palette, bool accent,
                      float userWaveChance)
{
    const auto& archetypes = accent ? palette.accentArchetypes : palette.baseArchetypes;
    // With an empty archetype list the chance is not drawn at all, so the number of draws used
    // depends on the palette as well as on the outcome.
    if (! archetypes.empty() && random.chance (userWaveChance))
    {
        // The seed is drawn before the archetype, each in its own statement, which fixes their
        // order in the random sequence.
        const std::uint32_t seed = random.seedDraw();
        const int archetype = archetypes[(size_t) random.randInt (0, (int) archetypes.size() - 1)];
        writer.wave (writer.target.makeUserWave (archetype, seed));
        return;
    }
    const auto& names = accent ? palette.accentWaves : palette.baseWaves;
    const auto& name = names[random.randInt (0, names.size() - 1)];
    writer.wave (findWaveIndex (name));
}

// The writes go out while the rolls are made, so the target receives values as the draws proceed.
// Values that depend on an earlier roll, such as the pan spread on the two-layer choice, need that
// roll to stay ahead of them.
juce::String buildRandomProgram (ProgramTarget& target, std::uint32_t categoryIn, std::uint32_t seed)
{
    if (categoryIn == superRandomCategory)
        return buildSuperRandomProgram (target, seed);

    // The generator is keyed with the category as passed in, before an out-of-range number is
    // replaced. Categories 13 and 14 with the same seed are therefore separate requests, even if
    // both end up drawing the same c.
    auto random = ProgramRandom::forProgram (categoryIn, seed);
    // From here on c lies in 0 to 12, which the lookup in secondWords at the end depends on.
    const int c = categoryIn > 12 ? random.randInt (0, 12) : (int) categoryIn;
    const auto palette = getProgramPalette (c);
    const bool soft = isSoft (c), bright = isBright (c);
    const ProgramWriter program { target };

    // Breezes have two layers without using up a draw. Otherwise the odds of a second layer are 30
    // % for organs, 60 % for leads and basses and 85 % for the rest.
    const bool two = c == breezes ? true : random.chance (c == organs ? 0.3f : (c == leads || c == basses ? 0.6f : 0.85f));
    program.set ("mode", two ? 1.0f : 0.0f);
    if (c == basses)
    {
        const bool legato = random.chance (0.4f);
        program.mono (legato, 0);
    }
    else if (c == leads)
    {
        const int glide = random.randInt (0, 50);
        const bool legato = random.chance (0.7f);
        program.mono (legato, glide);
    }
    // Sweep and extra are decided once for the whole program, ahead of the layers: sweep steers
    // the filter motion of both layers, and extra is not used until the effects are filled in.
    const bool sweep = random.chance (soft ? 0.6f : 0.35f);
    const bool extra = random.chance (soft ? 0.55f : 0.4f);
    bool arp = false;
    if (c == arps)
        arp = true;
    else if (c == currents)
        arp = random.chance (0.35f);
    bool accent = false;
    // An accent needs a second layer to sit on and a palette with accent waves. Organs, strings,
    // plucks, leads and basses have none, so they skip this draw.
    if (two && palette.accentWaves.size() > 0)
        accent = random.chance (c == currents ? 0.5f : (c == seaAndShore ? 0.45f : (c == breezes ? 0.35f : 0.2f)));

    for (int layer = 0; layer < (two ? 2 : 1); ++layer)
    {
        const LayerWriter w { target, layer };
        // Only the second layer can be the accent; the first one always carries a base wave.
        const bool acc = layer == 1 && accent;
        chooseLayerWave (w, random, palette, acc, c == currents || c == seaAndShore ? 0.4f : 0.25f);

        // Basses start one octave step lower than the other categories, and the shifts of the
        // second layer are taken from that lower start.
        int footage = c == basses ? 1 : 2, transpose = 0, tune = 0;
        if (layer == 1)
        {
            // Relation of the second layer to the first, out of ten: 0 to 2 detune by up to 12, 3
            // and 4 go one octave step up, 5 goes one step down, 6 and 7 add a fifth, 8 and 9 add
            // an octave or a fourth with a slight detune.
            const int n = random.randInt (0, 9);
            if (n <= 2)
            {
                tune = random.randInt (-12, 12);
            }
            else if (n <= 4)
            {
                footage = c == basses ? 2 : 3;
            }
            else if (n == 5)
            {
                footage = c == basses ? 0 : 1;
            }
            else if (n <= 7)
            {
                transpose = 7;
            }
            else
            {
                transpose = random.chance (0.5f) ? 12 : 5;
                tune = random.randInt (-8, 8);
            }
            // Half of the accents replace the transpose and tune rolled above, while the octave
            // step from that roll stays. A roll of 3 followed by this branch thus gives the raised
            // octave plus 7 or 12 semitones.
            if (acc && random.chance (0.5f))
            {
                transpose = random.chance (0.5f) ? 12 : 7;
                tune = random.chance (0.5f) ? 1200 : 0;
            }
        }
        w.set ("octave", (float) footage).set ("transpose", (float) transpose).set ("tune", (float) tune);

        if (acc)
        {
            // An accent may enter late, but not in an arpeggiated program, where the test on arp
            // also saves the draw.
            if (! arp && random.chance (0.5f))
                w.set ("delay", (float) random.randInt (100, 900));
            if (random.chance (0.25f))
                w.set ("pSlope", (float) random.randInt (0, 5));
        }
        if ((c == currents || c == seaAndShore) && ! acc && random.chance (0.25f))
            w.set ("hiRev", 1.0f).set ("loRev", 1.0f);
        if (random.chance (soft ? 0.3f : 0.1f))
            w.set ("hiOfs", 1.0f).set ("loOfs", 1.0f);

        // An accent rolls its cutoff a second time and drops the first value. The first draw still
        // happens, so accent and base layers use the sequence alike up to this point.
        int cutoff = c == basses ? random.randInt (36, 58) : (bright ? random.randInt (60, 90) : random.randInt (55, 85));
        if (acc)
            cutoff = random.randInt (68, 92);

        // Both draws are taken before either range is chosen. Mapping a stored draw with randIntOf
        // lets the category change the range without changing the order of draws.
        const float r1 = random.draw();
        const float r2 = random.draw();
        const int resonance = c == currents ? randIntOf (r1, 10, 55) : randIntOf (r1, 0, 35);
        const int envelopeDepth = c == plucks || c == basses || bright ? randIntOf (r2, 15, 60) : randIntOf (r2, -30, 45);
        w.set ("fEgA", (float) envelopeDepth);
        w.set ("fVelA", (float) random.randInt (0, 45));
        w.set ("fEgB", 0.0f);

        if (soft)
        {
            // The draws are stored first because C++ leaves the order in which call arguments are
            // evaluated open. They are then handed out from the back: d[0] becomes the last
            // argument, the release time, and d[7] the first, the start level.
            float d[8];
            for (auto& u : d)
                u = random.draw();
            w.filterEnv (randIntOf (d[7], -30, 99), randIntOf (d[6], 0, 99), randIntOf (d[5], -10, 60),
                         randIntOf (d[4], -10, 30), 0, randIntOf (d[3], 20, 72), randIntOf (d[2], 55, 74),
                         randIntOf (d[1], 60, 78), randIntOf (d[0], 55, 70));
        }
        else
        {
            // Same scheme as the soft branch with six draws, since the peak is fixed at 99 and the
            // attack at 0. The filter thus opens at once and falls to a knee of 0 to 40.
            float d[6];
            for (auto& u : d)
                u = random.draw();
            w.filterEnv (randIntOf (d[5], 60, 99), 99, randIntOf (d[4], 0, 40), randIntOf (d[3], -10, 20), 0, 0,
                         randIntOf (d[2], 45, 60), randIntOf (d[1], 55, 68), randIntOf (d[0], 40, 56));
        }

        // The first layer follows the sweep roll directly and only the second one draws the 60 %
        // chance. The call stands ahead of the write of fA below, so the cutoff written there is
        // the one held after the motion was rolled.
        if (sweep && ! acc && c != breezes && (layer == 0 || random.chance (0.6f)))
            rollFilterMotion (w, random, cutoff);

        // Basses keep fType at 0 and fB at 0, which leaves their low end in place, and they skip
        // the draw.
        const bool highPass = c == basses ? false : random.chance (0.25f);

        if (c == breezes)
        {
            const float b = random.draw();
            const float v = random.draw();
            const int n = randIntOf (v, 0, 12);
            const int width = randIntOf (b, 64, 80);
            // Holds fB at least 22 + n below fA. With width 66 and n 10 it becomes 34, a gap of
            // 32; with width 80 and n 0 the value 58 is cut to 42.
            const int hp = std::clamp (width - n - 22, 0, 42);
            const int keytrack = random.randInt (10, 30);
            const int breezeResonance = random.randInt (15, 40);
            w.set ("fType", 1.0f).set ("fA", (float) width).set ("fRes", (float) breezeResonance);
            w.set ("fKt", (float) keytrack).set ("fB", (float) hp);
            const int fade = random.randInt (20, 60);
            const float s = random.draw();
            // The depth below reaches at most 14 + 8 + n = 22 + n, which is no more than the gap
            // kept between fA and fB. A wider limit here would let the LFO swing further than that
            // gap, so the two formulas belong together.
            const int magnitude = random.randInt (0, 8 + n);
            const int rate = random.randInt (10, 28);
            const int wave = breezeLfo2Waves[(size_t) random.randInt (0, 3)];
            // The sign comes from s, drawn before the magnitude, so the LFO starts upwards or
            // downwards with equal odds and never has a depth smaller than 14.
            const int depth = s >= 0.5f ? -(14 + magnitude) : 14 + magnitude;
            w.lfo (2, wave, rate, 0, depth, 0, fade, false);
        }
        else
        {
            int hp = 0;
            if (highPass)
                hp = acc ? random.randInt (0, 50) : random.randInt (0, 28);
            const int keytrack = random.randInt (0, 45);
            w.set ("fType", highPass ? 1.0f : 0.0f).set ("fA", (float) cutoff).set ("fRes", (float) resonance);
            w.set ("fKt", (float) keytrack).set ("fB", (float) hp);
        }

        // Drawn anew for each layer, so the two sides need not be equally far out: the first goes
        // left by its own value and the second right by its own. A single layer stays in the
        // centre.
        const int spread = two ? random.randInt (5, 35) : 0;
        int level = 0;
        // The second layer lies under the first: its range ends at 102, where the lowest range of
        // the first begins, and an accent stays at 78 or below.
        if (layer == 0)
            level = c == leads || c == basses ? random.randInt (112, 124) : random.randInt (102, 114);
        else
            level = acc ? random.randInt (52, 78) : random.randInt (80, 102);
        // Bright categories keep 45 to 70; the others end at 25 to 50 and so answer less to how
        // hard a key is struck.
        int velocity = random.randInt (45, 70);
        if (! bright)
            velocity -= 20;
        w.set ("aLvl", (float) level).set ("aPan", (float) (layer == 0 ? -spread : spread)).set ("aVel", (float) velocity);

        {
            // The three branches share these draws and map them back to front, with d1 always
            // becoming the release. The extra levels of the other two branches draw d4 onwards
            // afterwards.
            const float d1 = random.draw();
            const float d2 = random.draw();
            const float d3 = random.draw();
            if (soft)
            {
                // Of the soft categories only currents can have the arpeggiator on. Its short
                // steps leave no time for a slow fade-in, so the attack drops from 40 to 68 down
                // to 0 to 24 and the release is shortened too.
                const int attack = arp ? randIntOf (d2, 0, 24) : randIntOf (d2, 40, 68);
                const int release = arp ? randIntOf (d1, 50, 66) : randIntOf (d1, 60, 74);
                w.ampEnv (0, 99, 99, randIntOf (d3, 80, 99), attack, 70, 74, release);
            }
            else if (bright)
            {
                const float d4 = random.draw();
                const float d5 = random.draw();
                // The sustain of 0 to 40 makes bright sounds die away while the key is held; the
                // branch below holds them at 70 to 95.
                w.ampEnv (0, 99, randIntOf (d5, 40, 90), randIntOf (d4, 0, 40), 0, randIntOf (d3, 54, 66),
                          randIntOf (d2, 60, 72), randIntOf (d1, 46, 60));
            }
            else
            {
                const float d4 = random.draw();
                const float d5 = random.draw();
                const float d6 = random.draw();
                w.ampEnv (0, 99, randIntOf (d6, 80, 99), randIntOf (d5, 70, 95), randIntOf (d4, 0, 20),
                          randIntOf (d3, 50, 64), randIntOf (d2, 60, 70), randIntOf (d1, 34, 52));
            }
        }

        if (random.chance (soft ? 0.7f : 0.35f))
        {
            const int fade = random.randInt (0, 50);
            // A chance that fails gives depth 0 without drawing a value, so a won roll moves every
            // later draw along by one.
            const int amp = random.chance (0.2f) ? random.randInt (-20, 20) : 0;
            const int cutoffDepth = random.randInt (-25, 25);
            const int pitch = random.chance (0.3f) ? random.randInt (1, 3) : 0;
            const int rate = random.randInt (24, 50);
            const int wave = lfo1Waves[(size_t) random.randInt (0, 5)];
            w.lfo (1, wave, rate, pitch, cutoffDepth, amp, fade, true);
        }
        // LFO 2 is programmed here only when no sweep was rolled. The Super Random builder keeps
        // the same split and skips LFO 2 on a layer with filter motion.
        if (c == currents && ! sweep && random.chance (0.5f))
        {
            const int depth = random.randInt (-30, 30);
            const int wave = random.chance (0.5f) ? 9 : 12;
            w.lfo (2, wave, 60, 0, depth, 0, 0, true);
            w.lfoSync (2, random.randInt (2, 6));
        }
        else if (c == leads)
        {
            // Leads get this gentle vibrato on LFO 1 every time. It comes after the general LFO 1
            // roll, so its pitch depth of 1 to 3, with cutoff and amplitude depth 0, is written
            // last.
            const int fade = random.randInt (40, 60);
            const int pitch = random.randInt (1, 3);
            const int rate = random.randInt (60, 68);
            w.lfo (1, 3, rate, pitch, 0, 0, fade, true);
        }
    }

    // The next free insert slot, from 1 to 3. Every branch below must leave it just past the last
    // slot filled, since the extra effects carry on from there.
    int next = 1;
    if (c == breezes)
    {
        const float mixDraw = random.draw();
        // The braces zero all values, so the ones past p[4] are a defined 0. The mix draw above
        // comes first in the sequence though it is used last.
        EffectValues p {};
        p[0] = random.randInt (10, 40);
        p[1] = random.randInt (40, 85);
        p[2] = random.randInt (35, 75);
        p[3] = random.randInt (35, 70);
        p[4] = random.randInt (50, 100);
        program.insertFx (1, 17, p, randIntOf (mixDraw, 55, 85));
        next = 2;
        if (random.chance (0.6f))
        {
            const int type = pickFromList (random, breezeSecondInsertList);
            rollInsertEffect (program, random, 2, type, true, false, 25, 45);
            next = 3;
        }
    }
    else if (c == seaAndShore || c == currents)
    {
        const int type = pickFromList (random, c == seaAndShore ? seaFirstInsertList : firstInsertList);
        rollInsertEffect (program, random, 1, type, false, false, 30, 60);
        next = 2;
    }
    else if (random.chance (0.5f))
    {
        const int type = pickFromList (random, firstInsertList);
        rollInsertEffect (program, random, 1, type, false, false, 30, 60);
        next = 2;
    }
    // Currents have filled slot 1 by now, so this one lands in slot 2 and leaves slot 3 for the
    // extra effects.
    if (c == currents && random.chance (0.6f))
    {
        const int type = pickFromList (random, currentsSecondInsertList);
        rollInsertEffect (program, random, next, type, false, false, 25, 45);
        ++next;
    }
    // When the 50 % roll for a first insert was lost, next is still 1 and the extra effect takes
    // the first slot. A currents program with two inserts arrives with 3 and has room for just
    // this one.
    if (extra && next <= 3)
    {
        const int type = pickFromList (random, extraInsertList);
        rollInsertEffect (program, random, next, type, true, false, 35, 65);
        ++next;
        // The first lost roll ends the chain, so the slots fill from the front without a gap.
        // After an extra effect in slot 1, slot 3 is reached with a chance of 0.65 x 0.65, about
        // 42 %.
        while (next <= 3)
        {
            if (! random.chance (0.65f))
                break;
            const bool narrow = random.chance (0.5f);
            const int further = pickFromList (random, furtherInsertList);
            rollInsertEffect (program, random, next, further, narrow, false, 20, 50);
            ++next;
        }
    }
    if (arp)
    {
        // Gate and resolution are drawn raw, in between the whole-number rolls, and mapped
        // afterwards. Soft and other categories thereby share one order of draws and differ only
        // in range.
        const float g = random.draw();
        const int octaves = random.randInt (1, 3);
        const float r = random.draw();
        const int pattern = random.randInt (0, 11);
        const int resolution = soft ? randIntOf (r, 3, 6) : randIntOf (r, 2, 4);
        const int gate = soft ? randIntOf (g, 60, 95) : randIntOf (g, 40, 80);
        program.arp (pattern, resolution, octaves, gate, 0);
    }
    {
        // Both master slots are filled in every category program. The extra and soft rolls only
        // shift the bounds passed along.
        const int type = pickFromList (random, master1List);
        rollMasterEffect (program, random, 1, type, false, 20, extra ? 70 : 60);
    }
    {
        const int type = pickFromList (random, master2List);
        rollMasterEffect (program, random, 2, type, false, soft ? 60 : 35, soft ? 95 : 65);
    }

    // Two layers add up, so most categories get a lower volume for them than for one. Breezes
    // always have two and take 118 regardless.
    int volume = two ? 100 : 116;
    if (c == bells)
        volume = two ? 72 : 82;
    else if (c == keys || c == arps)
        volume = two ? 86 : 98;
    else if (c == breezes)
        volume = 118;
    program.set ("volume", (float) volume);

    // The second word is drawn before the first. Swapping these two lines would rename the
    // programs of existing seeds.
    const juce::String second = secondWords[c][random.randInt (0, 3)];
    const juce::String first = firstWords[random.randInt (0, 19)];
    const auto name = first + " " + second;
    // "Current" is the one word found in both tables, so this is the only doubled name that can
    // come up.
    return name == "Current Current" ? juce::String ("Current Sweep") : name;
}

//==============================================================================
int pickRandomWave (ProgramRandom& random, ProgramTarget& target)
{
    if (random.draw() < 0.45f)
    {
        const std::uint32_t seed = random.seedDraw();
        const int archetype = random.randInt (0, 13);
        return target.makeUserWave (archetype, seed);
    }
    // The catalogue must hold at least one wave, or the range would end at -1.
    return random.randInt (0, (int) getWaveCatalogue().size() - 1);
}

// Wide ranges are kept playable by a few corrections on the way, notably the lift of the cutoff
// and the lower level of click waves. Envelope times and levels are drawn from the last stage to
// the first, in separate statements, so their order does not hang on argument evaluation.
juce::String buildSuperRandomProgram (ProgramTarget& target, std::uint32_t seed)
{
    auto random = ProgramRandom::forSuperRandom (seed);
    auto n = [&random] (int count) { return random.randInt (0, count - 1); }; // int(u x count)
    const ProgramWriter program { target };

    const bool two = random.draw() < 0.85f;
    program.set ("mode", two ? 1.0f : 0.0f);

    // Both are drawn whichever branch follows, and p serves twice. In mono mode (15 %) it decides
    // whether there is a glide of 10 to 45; otherwise a value under 0.15 sets porta to 5 to 35.
    const float m = random.draw();
    const float p = random.draw();
    if (m < 0.15f)
    {
        const int glide = p < 0.5f ? 10 + n (36) : 0;
        const bool legato = random.draw() < 0.6f;
        program.mono (legato, glide);
    }
    else if (p < 0.15f)
    {
        program.set ("porta", (float) (5 + n (31)));
    }
    program.set ("bend", (float) (1 + n (12)));

    static const juce::StringArray clickWaves { "Sonar Clicks", "Dolphin Clicks", "Swish", "Reef Sparkle", "Stream Flow" };
    const auto& catalogue = getWaveCatalogue();
    for (int layer = 0; layer < (two ? 2 : 1); ++layer)
    {
        const LayerWriter w { target, layer };
        const int wave = pickRandomWave (random, target);
        w.wave (wave);
        // In 30 % of layers a second wave is set as loWave, along with a velSw of 40 to 105. The
        // second wave may be a generated one too.
        if (random.draw() < 0.3f)
        {
            w.set ("loWave", (float) pickRandomWave (random, target));
            w.set ("velSw", (float) (40 + n (66)));
        }
        // The index of a generated wave can lie outside the catalogue, so the range test must come
        // before the lookup. Only the main wave counts here, not the one set as loWave.
        const bool click = wave >= 0 && wave < (int) catalogue.size() && clickWaves.contains (catalogue[(size_t) wave].name);

        int tune = 0;
        // 40 % of layers are retuned. Of those 85 % move by -30 to 30, and the rest jump by 1200
        // either way, with v then serving as the coin toss for the direction.
        if (random.draw() >= 0.6f)
        {
            const float k = random.draw();
            const float v = random.draw();
            tune = k < 0.85f ? -30 + randIntOf (v, 0, 60) : (v < 0.5f ? 1200 : -1200);
        }
        int transpose = 0;
        // The first layer is transposed in at most 40 % of programs, which keeps the played key as
        // the usual reference. The second always draws from the table, where 0 is still possible.
        if (layer == 0)
        {
            if (random.draw() >= 0.6f)
                transpose = superRandomTransposes[n (12)];
        }
        else
        {
            transpose = superRandomTransposes[n (12)];
        }
        const int octave = 1 + n (3);
        w.set ("octave", (float) octave).set ("transpose", (float) transpose).set ("tune", (float) tune);

        if (random.draw() < 0.15f)
            w.set ("delay", (float) (40 + n (1461)));
        if (random.draw() < 0.1f)
            w.set ("pSlope", (float) n (9));
        if (random.draw() < 0.15f)
            w.set ("hiRev", 1.0f).set ("loRev", 1.0f);
        if (random.draw() < 0.3f)
            w.set ("hiOfs", 1.0f).set ("loOfs", 1.0f);
        if (random.draw() < 0.15f)
            w.set ("pegInt", (float) (-5 + n (11)));

        const bool hp = random.draw() < 0.35f;
        int cutoff = 40 + n (56);
        const float resonanceDraw = random.draw();
        const int envelope = -60 + n (131);
        const int sustain = -60 + n (121);
        const int keytrack = -10 + n (91);
        const int highPass = hp ? n (41) : 0;
        // Uses the cutoff as rolled, before it may be raised below. A roll under 50 limits
        // resonance to 0 to 55, and otherwise it can reach 80.
        const int resonanceRange = cutoff < 50 ? 56 : 81;
        // The share of the envelope left at the sustain level, in whole numbers. The cutoff is
        // raised until both together reach 56, so a held note is not closed off. For example
        // sustain 50 and envelope -60 give -30; a cutoff of 60 would settle at 30, so it becomes
        // 86.
        const int k = sustain * envelope / 99;
        if (cutoff + k < 56)
            cutoff = k < -42 ? 99 : 56 - k;
        w.set ("fType", hp ? 1.0f : 0.0f).set ("fA", (float) cutoff).set ("fRes", (float) randIntOf (resonanceDraw, 0, resonanceRange - 1));
        w.set ("fKt", (float) keytrack).set ("fB", (float) highPass);
        const int highPassEnvelope = hp ? -30 + n (61) : 0;
        const int velocityToCutoff = n (51);
        w.set ("fEgA", (float) envelope).set ("fVelA", (float) velocityToCutoff).set ("fEgB", (float) highPassEnvelope);

        // Sustain is missing from these rolls because it was drawn earlier, for the cutoff
        // correction. Rolling it again here would break the floor of 56.
        const int releaseT = 20 + n (61);
        const int settleT = 20 + n (69);
        const int decayT = 20 + n (66);
        const int attackT = n (86);
        const int end = -50 + n (101);
        const int knee = -99 + n (199);
        const int peak = -99 + n (199);
        const int start = -99 + n (199);
        w.filterEnv (start, peak, knee, sustain, end, attackT, decayT, settleT, releaseT);

        const bool motion = random.draw() < 0.5f;
        if (motion)
            rollFilterMotion (w, random, cutoff);
        // Writes fA again after the motion roll, so the value cutoff holds at this point is the
        // one that stays.
        w.set ("fA", (float) cutoff);

        const int ampVelocity = n (61);
        const int pan = -55 + n (111);
        // Click waves in the second layer are held to 50 to 76 instead of 70 to 108. In the first
        // layer the click test plays no part, since that layer has to carry the sound.
        const int level = layer == 0 ? 98 + n (19) : (click ? 50 + n (27) : 70 + n (39));
        w.set ("aLvl", (float) level).set ("aPan", (float) pan).set ("aVel", (float) ampVelocity);

        const int aRelease = 30 + n (47);
        const int aSettle = 40 + n (45);
        const int aDecay = 30 + n (51);
        const int aAttack = n (79);
        // Sustain starts at 52 and peak at 75, so however slow or short the other stages come out,
        // a held note stays audible.
        const int aSustain = 52 + n (48);
        const int aKnee = 50 + n (50);
        const int aPeak = 75 + n (25);
        const int aStart = n (51);
        w.ampEnv (aStart, aPeak, aKnee, aSustain, aAttack, aDecay, aSettle, aRelease);

        // With filter motion on, the loop stops after LFO 1 and leaves LFO 2 to the motion. Each
        // LFO that is reached is then programmed in 60 % of cases.
        for (int lfo = 1; lfo <= (motion ? 1 : 2); ++lfo)
        {
            if (random.draw() >= 0.6f)
                continue;
            int pitch = 0;
            if (random.draw() >= 0.7f)
            {
                const float kk = random.draw();
                const float v = random.draw();
                // Most pitch depths stay within 5 either way. The remaining 30 % of them open up
                // to 60, so a strong wobble comes up now and then.
                pitch = kk < 0.7f ? -5 + randIntOf (v, 0, 10) : -60 + randIntOf (v, 0, 120);
            }
            const bool keySync = random.draw() < 0.6f;
            const int fade = n (71);
            int amp = 0;
            if (random.draw() < 0.3f)
                amp = -40 + n (81);
            const int cutoffDepth = -60 + n (121);
            const int frequency = 5 + n (71);
            const int shape = n (18);
            w.lfo (lfo, shape, frequency, pitch, cutoffDepth, amp, fade, keySync);
            if (random.draw() < 0.25f)
                w.lfoSync (lfo, n (12));
            if (random.draw() < 0.3f)
                w.set ("l" + juce::String (lfo) + "Delay", (float) (20 + n (51)));
        }
    }

    if (random.draw() < 0.25f)
    {
        const int releaseT = 20 + n (41);
        const int decayT = 20 + n (51);
        const int attackT = n (61);
        const int end = -10 + n (21);
        const int peak = -40 + n (81);
        const int start = -40 + n (81);
        program.pitchEnvelope (start, peak, end, attackT, decayT, releaseT);
    }

    // Each slot rolls on its own, 85 % for the first and 65 % for the others, so an empty slot may
    // lie between two filled ones.
    for (int slot = 1; slot <= 3; ++slot)
    {
        if (random.draw() >= (slot == 1 ? 0.85f : 0.65f))
            continue;
        const bool narrow = random.draw() < 0.5f;
        const int type = 1 + n (17);
        rollInsertEffect (program, random, slot, type, narrow, true, 15, 70);
    }
    if (random.draw() < 0.85f)
    {
        const int type = pickFromList (random, { 2, 3, 4, 5, 6, 7, 8, 1, 10 });
        // Rolled into a variable before the call, so the parameter draws come ahead of the mix
        // draw. Nested in the argument list, the two could swap places between compilers.
        const auto params = rollEffectParams (random, type, false, true);
        program.masterFx (1, type, params, 10 + n (71));
    }
    if (random.draw() < 0.9f)
    {
        const int type = pickFromList (random, { 13, 14, 15 });
        const auto params = rollEffectParams (random, type, false, true);
        program.masterFx (2, type, params, 20 + n (81));
    }
    if (random.draw() < 0.2f)
    {
        // Stays 0, the value the category programs pass, unless the 30 % roll sets 60 to 127.
        int velocity = 0;
        if (random.draw() < 0.3f)
            velocity = 60 + n (68);
        const int gate = 20 + n (81);
        const int octaves = 1 + n (4);
        const int resolution = n (7);
        const int pattern = n (12);
        program.arp (pattern, resolution, octaves, gate, velocity);
    }
    if (random.draw() < 0.4f)
    {
        const int high = -5 + n (11);
        const int midHz = 300 + n (4701);
        const int mid = -4 + n (9);
        const int low = -5 + n (11);
        program.masterEq (low, mid, midHz, high);
    }
    program.set ("volume", (float) (108 + n (11)));

    // Always three digits, 100 to 999.
    const int number = 100 + n (900);
    const juce::String word = superRandomWords[n (16)];
    return word + " " + juce::String (number);
}
} // namespace brvl_gullwind::gwnd
