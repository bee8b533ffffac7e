/*
 * Builds random patches by drawing plain parameter values and writing them straight into the
 * processor's parameter state. A text table of recipes is parsed once into SoundTypeRecipe
 * objects; a kind index then selects one of them, or the scatter path that ignores recipes. Both
 * paths share the caller's random word and a small writer that sets parameters and fills
 * modulation slots in order. The number and order of draws are part of the result: adding,
 * removing or moving one changes what an existing seed gives from that point on.
 */
#include "hosted/pinecrest/engine/PinecrestGenerator.h"

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"

#include <cmath>
#include <map>

namespace brvl_pinecrest
{
//==============================================================================
std::uint32_t GeneratorRandom::next (std::uint64_t& s) noexcept
{
    // A linear congruential step whose mask keeps the state to 48 bits. The low bits of such a
    // sequence repeat with short periods, so the result is taken from the upper 32 bits, 16 to 47.
    s = (s * 0x5DEECE66DULL + 0xBULL) & ((1ULL << 48) - 1ULL);
    return (std::uint32_t) (s >> 16);
}

float GeneratorRandom::unit (std::uint64_t& s) noexcept
{
    // The factor is about 1 / 2^32. Draws near the top of the range round up to 2^32 as a float
    // and would give 1.0, so the cap keeps the result below 1.
    return juce::jmin ((float) next (s) * 2.3283064e-10f, 0.99999988f);
}

int GeneratorRandom::nextInt (std::uint64_t& s, int n) noexcept
{
    // Scales by the high half of a 64-bit product instead of a remainder: a draw of 0x80000000
    // with n = 6 gives 3. The result lies in 0 to n - 1. When n is below 1 the result is 0 and the
    // random word is not stepped.
    return n < 1 ? 0 : (int) (((std::uint64_t) next (s) * (std::uint64_t) n) >> 32);
}

// Tests bit 30 of the draw, which is bit 46 of the state.
bool GeneratorRandom::coin (std::uint64_t& s) noexcept { return (next (s) & 0x40000000u) != 0; }

// With lo equal to hi the result is lo, yet the word is still stepped, so fixed ranges such as
// "1..1" cost a draw like the others. A range with lo above hi also works and runs downwards.
float GeneratorRandom::uniform (std::uint64_t& s, float lo, float hi) noexcept { return (hi - lo) * unit (s) + lo; }

// Gives equal odds to equal ratios, which spreads draws evenly over octaves of a frequency or a
// time. With 400 to 12000 and a unit draw of 0.5 the result is about 2191, where a uniform draw
// would give 6200.
float GeneratorRandom::logUniform (std::uint64_t& s, float lo, float hi) noexcept
{
    // The ratio and its power need a positive lo, so a range starting at 0 or below is drawn
    // uniformly, as is an empty or reversed one. Either way exactly one draw is used.
    if (lo <= 0.0f || lo >= hi)
        return uniform (s, lo, hi);
    return lo * std::pow (hi / lo, unit (s));
}

// Because unit stays below 1, a probability of 1 is true for each draw and a probability of 0 for
// none.
bool GeneratorRandom::chance (std::uint64_t& s, float probability) noexcept { return probability > unit (s); }

//==============================================================================
namespace
{
using R = GeneratorRandom;

// One recipe as text, turned into a SoundTypeRecipe by buildSoundTypeTable. The lists are numbers
// separated by spaces, and repeating a number in a list raises its odds.
struct RecipeRow
{
    // name is the key for soundTypeLevel and soundTypeDescription, so renaming a row affects both;
    // shortWord becomes the second half of the generated patch name.
    const char *name, *shortWord;
    // Loudness trim, multiplied by 0.75 and held to 0.2 to 1.0 when the patch is written. Values
    // above about 1.33 therefore all end at full volume.
    float level;
    // Bits tested in buildPatchFromRecipe; most add an LFO or a matrix route, the others alter
    // single parameters.
    std::uint32_t flags;
    // overrides holds "id lo..hi" items separated by semicolons, with ids from rangeNamed. A range
    // that is not listed keeps its default from SoundTypeRecipe.
    const char *osc1, *osc2, *octaves, *pitches, *filterTypes, *voiceModes, *overrides;
};

// The sound types, in kind order; an entry of a list is picked by its position.
const RecipeRow recipeRows[] = {
    { "Bass", "Bass", 0.85f, 0x1020, "2 3 15 16 17 18 24 25 26 27 28 29 30 31", "2 3 15 16 17 18 24 25 26 27 28 29 30 31", "1", "0 -12 12", "1 2", "0",
      "f_cut 150..700; drive 0.2..0.6; f_depth 0.3..0.7; f_dec 0.1..0.5; f_sus 0..0.3; f_rel 0.05..0.25; a_sus 0.5..1; a_rel 0.05..0.25; h_wet 0..0.15; spread 0..0.2" },
    { "Sub Bass", "Sub", 0.45f, 0, "0 1 8", "0 1", "0 1", "0 -12", "1", "0",
      "detune 0..3; osc_mix 0..0.3; f_cut 200..800; f_res 0..0.2; drive 0..0.3; f_depth 0..0.2; a_sus 0.8..1; a_rel 0.05..0.2; h_wet 0..0; spread 0..0; analog 0..0.1" },
    { "Acid Bass", "Acid", 1.6f, 0x4020, "2 3 21", "2 3 21", "1 2", "0", "2", "2",
      "detune 0..0; f_cut 150..500; f_res 0.6..0.9; drive 0.3..0.7; f_depth 0.5..0.9; f_att 0.001..0.003; f_dec 0.1..0.35; f_sus 0..0.1; f_rel 0.05..0.15; a_att 0.001..0.002; a_dec 0.3..1; a_rel 0.05..0.12; h_wet 0..0.1; spread 0..0.1; glide 0.05..0.15; a_vel 0.3..0.7" },
    { "Funk Bass", "Funk", 1.34f, 0x3020, "0 1 6 24 25 26 27 28 29 30 31", "0 1", "1", "0 12", "2", "0",
      "osc_mix 0.2..0.5; f_cut 200..600; f_res 0.4..0.7; drive 0.3..0.6; f_depth 0.5..0.8; f_dec 0.08..0.25; f_sus 0..0.2; f_rel 0.05..0.15; a_att 0.001..0.003; a_dec 0.15..0.4; a_sus 0.3..0.6; a_rel 0.05..0.15; h_wet 0..0.2; spread 0..0.2" },
    { "Wobble Bass", "Wobble", 1.04f, 0x0002, "2 3 15 16 17 18", "2 3 15 16 17 18", "1", "0 -12", "1 2", "0",
      "f_cut 150..400; f_res 0.3..0.6; drive 0.4..0.8; f_depth 0..0.2; a_sus 0.9..1; a_rel 0.05..0.2; unison 0.1..0.3; spread 0.1..0.4" },
    { "Lead", "Lead", 0.9f, 0x0004, "2 3 6 15 16 17 18 21 22 23", "2 3 6 15 16 17 18 21 22 23", "2", "0 12 7 -12", "0 1 2", "0",
      "detune 4..15; f_cut 1500..5000; f_res 0.1..0.4; drive 0.1..0.4; a_att 0.001..0.02; a_sus 0.7..1; a_rel 0.1..0.4; h_wet 0.1..0.3; unison 0..0.3" },
    { "Mono Lead", "Solo", 0.86f, 0x0004, "2 3 6 15 16 17 18", "2 3 6 15 16 17 18", "2", "0 12 -12", "1 2", "1 2",
      "detune 3..12; f_cut 1200..4000; f_res 0.2..0.5; drive 0.2..0.5; a_sus 0.8..1; a_rel 0.08..0.3; h_wet 0.1..0.3; glide 0.04..0.2" },
    { "FM Classic", "FM", 0.68f, 0x8000, "0 1", "0", "2", "0 12 19 24 -12", "0", "0",
      "detune 0..3; fm 1..4; f_cut 4000..12000; f_res 0..0.2; f_depth 0..0.1; a_dec 0.3..1.2; a_sus 0.3..0.8; h_wet 0.1..0.4" },
    { "Brass", "Brass", 0.92f, 0x0024, "2 16 21 22", "2 16 21 22", "1 2", "0 12", "1", "0",
      "detune 3..10; f_cut 400..1200; f_res 0.05..0.3; f_depth 0.4..0.7; f_att 0.03..0.12; f_dec 0.2..0.6; f_sus 0.3..0.6; a_att 0.02..0.08; a_sus 0.7..0.9; a_rel 0.1..0.3; h_wet 0.1..0.3" },
    { "Strings", "Strings", 0.46f, 0x0008, "2 17 19 20 21 22 23", "2 17 19 20 21 22 23", "2", "0 12 -12", "0 1", "0",
      "detune 6..18; f_cut 1500..4500; f_res 0..0.2; f_depth 0..0.2; a_att 0.15..0.6; a_sus 0.8..1; a_rel 0.4..1.5; h_wet 0.4..0.8; unison 0.3..0.7; spread 0.5..0.9" },
    { "Organ", "Organ", 0.44f, 0, "8 9 10", "8 9 0", "2", "12 0 19", "0", "0",
      "detune 0..3; f_cut 3000..9000; f_res 0..0.15; drive 0..0.3; f_depth 0..0; a_att 0.001..0.005; a_sus 1..1; a_rel 0.02..0.08; h_wet 0.3..0.6; analog 0..0.15" },
    { "Electric Piano", "Keys", 0.68f, 0x8020, "0 1", "0", "2", "12 24 19", "0", "0",
      "detune 0..4; fm 0.3..1.5; f_cut 2000..6000; f_res 0..0.2; f_depth 0.1..0.3; f_dec 0.3..0.8; f_sus 0..0.3; a_att 0.001..0.003; a_dec 0.8..2.5; a_sus 0..0.25; a_rel 0.2..0.6; h_wet 0.2..0.5; a_vel 0.5..0.8" },
    { "Clav", "Clav", 1.41f, 0x0020, "6 7 2", "6 7 2", "2", "0 12", "0", "0",
      "detune 0..5; f_cut 1200..3500; f_res 0.3..0.6; f_depth 0.3..0.6; f_dec 0.1..0.3; f_sus 0.1..0.3; a_att 0.001..0.002; a_dec 0.3..0.8; a_sus 0.1..0.3; a_rel 0.03..0.1; a_vel 0.5..0.8" },
    { "Pad", "Pad", 0.43f, 0x0009, "2 11 6 15 16 17 18 21 22 23", "2 11 6 15 16 17 18 21 22 23", "1 2", "0 12 7 -12", "0 1", "0",
      "detune 5..15; f_cut 600..2500; f_res 0.1..0.4; f_depth 0.1..0.4; f_att 0.5..2; f_dec 1..3; f_sus 0.3..0.7; f_rel 1..3; a_att 0.4..1.5; a_sus 0.8..1; a_rel 1..3; h_wet 0.4..0.8; unison 0.2..0.5; spread 0.5..0.9" },
    { "Liquid Pad", "Liquid", 0.7f, 0x0001, "2 3 1 16", "2 3 1 16", "1 2", "0 12 -12", "2", "0",
      "detune 4..12; f_cut 200..600; f_res 0.6..0.85; drive 0.2..0.5; f_depth 0.5..0.8; f_att 1.5..4; f_dec 2..5; f_sus 0.2..0.5; f_rel 2..4; f_fade 0.3..0.7; a_att 0.6..2; a_sus 0.8..1; a_rel 1.5..4; h_wet 0.5..0.9; spread 0.6..1; analog 0.2..0.5" },
    { "Glass Pad", "Glass", 0.51f, 0x0008, "0 10 12 7 1", "0 1 12", "2 3", "12 19 24 7", "0", "0",
      "ringmod 0.2..0.5; f_cut 3000..10000; f_res 0.1..0.3; f_depth 0..0.2; a_att 0.3..1; a_sus 0.8..1; a_rel 1..3; h_wet 0.4..0.7; unison 0.2..0.4; spread 0.5..0.9" },
    { "Drone", "Drone", 1.9f, 0x0801, "2 23 19 20 11 12 13 14", "2 23 19 20 11 12 13 14", "0 1", "7 -5 12 0", "2 3", "0",
      "detune 3..10; f_cut 350..1400; f_res 0.4..0.75; f_depth 0..0.3; f_att 1..3; f_dec 2..5; a_att 1..3; a_sus 1..1; a_rel 2..5; h_wet 0.3..0.6; unison 0.3..0.6; spread 0.5..0.9; analog 0.3..0.6" },
    { "Choir", "Choir", 0.73f, 0x0404, "14 11 9", "14 0", "2", "0 12", "3 0", "0",
      "detune 5..12; f_cut 800..2000; f_res 0.2..0.5; f_depth 0..0.2; a_att 0.3..0.8; a_sus 0.8..1; a_rel 0.8..2; h_wet 0.5..0.8; unison 0.3..0.6; spread 0.5..0.9" },
    { "Pluck", "Pluck", 1.14f, 0x0030, "2 3 6 1 15 16 17 18", "2 3 6 1 15 16 17 18", "2", "0 12 7", "1 0", "0",
      "f_cut 300..1200; f_depth 0.5..0.9; f_dec 0.08..0.4; f_sus 0..0.1; f_rel 0.1..0.3; a_att 0.001..0.002; a_dec 0.3..1.2; a_sus 0..0.1; a_rel 0.15..0.5; h_wet 0.1..0.4; a_vel 0.4..0.8" },
    { "Bell", "Bell", 0.82f, 0x0200, "0 1", "0 8", "2 3", "19.02 27.86 30.99 33 16.5", "0", "0",
      "osc_mix 0.3..0.6; ringmod 0.3..0.8; f_cut 5000..14000; f_res 0..0.2; f_depth 0..0.1; a_att 0.001..0.002; a_dec 1.5..4; a_sus 0..0; a_rel 1.5..3; h_wet 0.2..0.4" },
    { "Stab", "Stab", 2.0f, 0, "2 6 15 16 17 18", "2 6 15 16 17 18", "2", "7 12 0", "1", "0",
      "detune 4..12; f_cut 900..2500; f_res 0.1..0.4; f_depth 0.4..0.7; f_dec 0.1..0.3; f_sus 0.2..0.4; a_att 0.001..0.002; a_dec 0.2..0.5; a_sus 0.1..0.3; a_rel 0.08..0.25; h_wet 0.2..0.4; unison 0.2..0.5" },
    { "Blip", "Blip", 1.14f, 0x4080, "0 3 1", "0 3 1", "2 3", "0", "0", "0",
      "f_cut 2000..8000; f_res 0..0.3; f_depth 0..0.2; f_att 0.001..0.002; f_dec 0.02..0.1; f_sus 0..0; a_att 0.001..0.002; a_dec 0.03..0.15; a_sus 0..0; a_rel 0.02..0.08" },
    { "Sequence", "Step", 1.32f, 0x0040, "2 3 15", "2 3 15", "1 2", "0 12", "1 2", "0",
      "f_cut 300..900; f_res 0.5..0.8; f_depth 0..0.3; a_sus 0.9..1; a_rel 0.1..0.4; h_wet 0.1..0.4" },
    { "Reso Sweep", "Sweep", 1.49f, 0, "2 20 17", "2 20 17", "1 2", "0 12 -12", "2 3", "0",
      "detune 3..10; f_cut 150..400; f_res 0.7..0.9; f_depth 0.6..0.95; f_att 1..4; f_dec 2..5; f_sus 0.3..0.7; f_rel 1..3; a_att 0.05..0.3; a_sus 0.9..1; a_rel 0.5..2; h_wet 0.3..0.6; spread 0.4..0.8" },
    { "Riser", "Riser", 1.23f, 0x0100, "2 15 16 17 18", "2 15 16 17 18", "1 2", "0 7 12", "1", "0",
      "noise 0.1..0.35; f_cut 200..600; f_res 0.2..0.5; f_depth 0.7..1; f_att 3..8; f_sus 1..1; f_rel 0.5..2; a_att 1..4; a_sus 1..1; a_rel 0.5..2; h_wet 0.3..0.6; unison 0.3..0.6; spread 0.5..0.9" },
    { "Noise FX", "Noise", 1.94f, 0x0041, "4", "4 0", "2", "0 12", "3 4 0", "0",
      "noise 0.5..1; f_cut 400..4000; f_res 0.4..0.85; f_depth -0.5..0.5; f_att 0.01..1; f_dec 0.2..2; a_att 0.001..0.5; a_sus 0.3..1; a_rel 0.2..2; h_wet 0.2..0.6; spread 0.5..1" },
    { "Atmosphere", "Atmos", 0.77f, 0x0809, "10 19 20 0 11 12 13 14", "10 19 20 0 11 12 13 14", "2", "7 12 19 -5", "0 3", "0",
      "ringmod 0..0.3; noise 0.05..0.2; f_cut 800..3000; f_res 0.2..0.5; f_depth 0..0.3; a_att 1..3; a_sus 1..1; a_rel 2..5; h_wet 0.6..1; unison 0.2..0.5; spread 0.8..1; analog 0.3..0.7" },
};

// The length 12 of both name tables is repeated as the bound of the draws in
// generateSuperRandomPatch, so the two must change together.
const char* const superNouns[12] = { "Tube",    "Signal",   "Specimen", "Anomaly",      "Artefact", "Static",
                                     "Creature", "Weather", "Machine",  "Phosphor", "Transmission", "Echo" };
const char* const superAdjectives[12] = { "Feral",      "Unstable", "Rogue",      "Broken", "Mutant",   "Accidental",
                                          "Haywire",    "Improbable", "Stray",    "Volatile", "Wayward", "Glitched" };
// The length 24 is repeated as the draw bound at the end of buildPatchFromRecipe.
const char* const recipeAdjectives[24] = { "Liquid", "Phosphor", "Cathode", "Quartz", "Tidal",    "Velvet",
                                           "Neon",   "Orbit",    "Silver",  "Glass",  "Drift",    "Signal",
                                           "Halo",   "Nimbus",   "Vapor",   "Delta",  "Prism",    "Lumen",
                                           "Scanline", "Beta",   "Alpha",   "Cobalt", "Azure",    "Mercury" };
// These texts are looked up by syncIndexOf, so each must match a name from getSyncNames exactly;
// one that does not would turn the tempo sync to index 0.
const char* const sweepDivisions[6] = { "1/4", "1/8", "1/8T", "1/16", "1/4T", "1/2" };
const char* const stepDivisions[4] = { "1/16", "1/8", "1/16T", "1/8T" };

template <typename T>
std::vector<T> numbersOf (const char* text)
{
    std::vector<T> out;
    // Empty tokens are dropped, so doubled spaces do not add zeros to the list. Values are read as
    // float and then cast, so a fraction in an integer list would be cut off.
    for (const auto& token : juce::StringArray::fromTokens (text, " ", ""))
        if (token.isNotEmpty())
            out.push_back ((T) token.getFloatValue());
    return out;
}

// Maps an override id to the matching field of r. The pointer leads into r itself and is valid
// only while r stays in place, so the caller must finish writing before it moves the recipe away.
GeneratorRange* rangeNamed (SoundTypeRecipe& r, const juce::String& id)
{
    const std::pair<const char*, GeneratorRange*> fields[] = {
        { "morph", &r.morph },   { "detune", &r.detune }, { "osc_mix", &r.oscMix }, { "fm", &r.fm },
        { "ringmod", &r.ringmod }, { "noise", &r.noise }, { "f_cut", &r.fCut },      { "f_res", &r.fRes },
        { "drive", &r.drive },   { "f_depth", &r.fDepth }, { "f_att", &r.fAtt },     { "f_dec", &r.fDec },
        { "f_sus", &r.fSus },    { "f_rel", &r.fRel },     { "f_fade", &r.fFade },   { "a_att", &r.aAtt },
        { "a_dec", &r.aDec },    { "a_sus", &r.aSus },     { "a_rel", &r.aRel },     { "a_fade", &r.aFade },
        { "h_wet", &r.hWet },    { "unison", &r.unison },  { "spread", &r.spread },  { "glide", &r.glide },
        { "analog", &r.analog }, { "a_vel", &r.aVel },
    };
    for (const auto& [name, range] : fields)
        if (id == name)
            return range;
    return nullptr;
}

std::vector<SoundTypeRecipe> buildSoundTypeTable()
{
    std::vector<SoundTypeRecipe> table;
    for (const auto& row : recipeRows)
    {
        // Starts from the member defaults for each row, so nothing carries over from the row
        // before.
        SoundTypeRecipe r;
        r.name = row.name;
        r.shortWord = row.shortWord;
        r.osc1Waves = numbersOf<int> (row.osc1);
        r.osc2Waves = numbersOf<int> (row.osc2);
        r.octaves = numbersOf<int> (row.octaves);
        r.osc2Pitches = numbersOf<float> (row.pitches);
        r.filterTypes = numbersOf<int> (row.filterTypes);
        r.voiceModes = numbersOf<int> (row.voiceModes);
        r.flags = row.flags;
        // soundTypeLevel reads the raw rows and not the parsed table. That matters here, because
        // this runs while the static table in getSoundTypes is still being built, and asking for
        // that table would re-enter its initialisation.
        r.level = soundTypeLevel (r.name);
        for (const auto& item : juce::StringArray::fromTokens (row.overrides, ";", ""))
        {
            // Pieces after the first begin with the space that follows the semicolon; without the
            // trim the id would come out empty.
            const auto text = item.trim();
            auto* range = rangeNamed (r, text.upToFirstOccurrenceOf (" ", false, false));
            jassert (range != nullptr);
            // An unknown id stops a debug build at the assertion; in a release build the item is
            // skipped and the default range stays.
            if (range == nullptr)
                continue;
            // Splitting at the first ".." leaves decimal points and signs intact: "f_depth
            // -0.5..0.5" gives lo = -0.5 and hi = 0.5.
            const auto bounds = text.fromFirstOccurrenceOf (" ", false, false);
            range->lo = bounds.upToFirstOccurrenceOf ("..", false, false).getFloatValue();
            range->hi = bounds.fromFirstOccurrenceOf ("..", false, false).getFloatValue();
        }
        table.push_back (std::move (r));
    }
    return table;
}

// Returns null for an id the state does not know, so callers check the result before use.
juce::RangedAudioParameter* rangedOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (id));
}

// The native generator's writer: no change gestures, routes packed from slot 1.
struct NativePatchWriter
{
    juce::AudioProcessorValueTreeState& state;
    std::uint64_t& random;
    // Number of slots filled so far, and the index of the next one. Each writer starts at 0, so a
    // second writer on the same patch would overwrite the routes of the first.
    int routes = 0;

    void setPlain (const juce::String& id, double value) { setParameterPlain (state, id, value, false); }
    void setNormalised (const juce::String& id, float u)
    {
        if (auto* p = rangedOf (state, id))
            p->setValueNotifyingHost (u);
    }
    // index counts from 0. The recipe code pairs LFO index i with matrix source 16 + i, so an LFO
    // and its routes must be chosen together.
    void setLfo (int index, int wave, float rate, int sync, float attack, bool perVoice)
    {
        setPlain (lfoWaveId (index), wave);
        setPlain (lfoRateId (index), rate);
        setPlain (lfoSyncId (index), sync);
        setPlain (lfoAttackId (index), attack);
        setPlain (lfoModeId (index), perVoice ? 1 : 0);
    }
    void addRoute (int source, float amount, int destination)
    {
        // Routes beyond the last slot are dropped without notice. Their amounts have been drawn by
        // then, so the random sequence does not depend on the slot count.
        if (routes >= numMatrixSlots)
            return;
        setPlain (matrixSrcId (routes), source);
        setPlain (matrixAmtId (routes), amount);
        setPlain (matrixDstId (routes), destination);
        ++routes;
    }
    template <typename T>
    T pick (const std::vector<T>& list)
    {
        // An empty list makes nextInt return 0 without a step, and the next line then yields a
        // zero value instead of indexing.
        const int i = R::nextInt (random, (int) list.size());
        return list.empty() ? T {} : list[(size_t) i];
    }
    float draw (const GeneratorRange& r) { return R::uniform (random, r.lo, r.hi); }
    float drawLog (const GeneratorRange& r) { return R::logUniform (random, r.lo, r.hi); }
};
} // namespace

//==============================================================================
const std::vector<SoundTypeRecipe>& getSoundTypes()
{
    static const auto table = buildSoundTypeTable();
    return table;
}

float soundTypeLevel (const juce::String& name)
{
    // Built once from the raw rows on the first call. Names must match exactly; an unknown one
    // gets the neutral level 1.0.
    static const auto levels = [] {
        std::map<juce::String, float> map;
        for (const auto& row : recipeRows)
            map[row.name] = row.level;
        return map;
    }();
    const auto found = levels.find (name);
    return found != levels.end() ? found->second : 1.0f;
}

// The two extra kinds follow directly after the recipes: with 27 rows they are 27 and 28.
// getNativeKindNames adds its two extra names in the same order, so a position in that list can
// serve as a kind.
int anythingKindIndex() { return (int) getSoundTypes().size(); }
int superRandomKindIndex() { return (int) getSoundTypes().size() + 1; }

juce::StringArray getNativeKindNames()
{
    juce::StringArray names;
    for (const auto& r : getSoundTypes())
        names.add (r.name);
    names.add ("Anything");
    names.add ("Super Random");
    return names;
}

// Only the rows that open a group have a text: Bass (0), Lead (5), Pad (13), Pluck (18) and
// Sequence (22), plus the "Anything" entry. The others, Super Random and indexes out of range give
// an empty string. Reordering the table moves these headings with their rows.
juce::String soundTypeDescription (int index)
{
    if (index == anythingKindIndex())
        return "Surprise";
    if (! juce::isPositiveAndBelow (index, (int) getSoundTypes().size()))
        return {};
    const auto& name = getSoundTypes()[(size_t) index].name;
    if (name == "Bass")
        return "Low end";
    if (name == "Lead")
        return "Melodic";
    if (name == "Pad")
        return "Sustained";
    if (name == "Pluck")
        return "Struck and short";
    if (name == "Sequence")
        return "Movement and effects";
    return {};
}

// indexOf gives -1 for an unknown name, which is raised to 0.
int syncIndexOf (const juce::String& text) { return juce::jmax (0, getSyncNames().indexOf (text)); }

void resetNativeParameters (juce::AudioProcessorValueTreeState& state)
{
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            // The engine choice and ids starting with "a3_" are kept as well, so generating a
            // patch does not disturb them.
            if (id != ids::bend_range && id != ids::tune && id != ids::engine && ! id.startsWith ("a3_"))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
        }
}

juce::String generateNativePatch (juce::AudioProcessorValueTreeState& state, int kind, std::uint64_t& random)
{
    const int n = (int) getSoundTypes().size();
    // Tested before the range check below, which would otherwise treat this index as outside the
    // list and pick a recipe.
    if (kind == n + 1)
        return generateSuperRandomPatch (state, random);
    // Covers "Anything", negative values and indexes past the end. Picking the kind uses one draw,
    // so "Anything" landing on Bass gives a different patch from asking for Bass with the same
    // seed.
    if (kind < 0 || kind >= n)
        kind = R::nextInt (random, n);
    return buildPatchFromRecipe (state, getSoundTypes()[(size_t) kind], random);
}

// Scatters first, then overwrites chosen parameters with narrower draws. There is no reset
// beforehand, so what the scatter skips and nothing later sets, such as the voice mode, keeps its
// earlier value.
juce::String generateSuperRandomPatch (juce::AudioProcessorValueTreeState& state, std::uint64_t& random)
{
    NativePatchWriter w { state, random };
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            if (id == ids::bend_range || id == ids::tune || id == ids::voice_mode || id == ids::engine
                || id.startsWith ("a3_") || id.startsWith ("mm"))
                continue;
            // Sets the normalised value, so each parameter covers its own full range. One draw is
            // used per parameter in the processor's order, which makes that order part of what a
            // seed gives.
            ranged->setValueNotifyingHost (R::unit (random));
        }
    // Clears the matrix explicitly, since ids starting with "mm" were skipped above; otherwise
    // routes of the previous patch could sound on beside the new ones.
    for (int k = 0; k < numMatrixSlots; ++k)
    {
        w.setPlain (matrixSrcId (k), 0);
        w.setPlain (matrixAmtId (k), 0);
        w.setPlain (matrixDstId (k), 0);
    }
    // Gives 0 to 4 routes.
    const int routes = R::nextInt (random, 5);
    for (int j = 0; j < routes; ++j)
    {
        // Destination, amount and source are drawn in separate statements because C++ does not fix
        // the order in which call arguments are evaluated; drawn inside the call, the same seed
        // could differ between compilers. Both numbers start at 1, as 0 is the value written to
        // cleared slots.
        const int d = R::nextInt (random, 21) + 1;
        const float a = R::unit (random) * 100.0f - 50.0f;
        const int s = R::nextInt (random, 19) + 1;
        w.addRoute (s, a, d);
    }
    // "Table" plays nothing without a loaded wavetable.
    for (const auto* id : { &ids::o1_wave_a, &ids::o1_wave_b, &ids::o2_wave_a, &ids::o2_wave_b })
        if (auto* value = state.getRawParameterValue (*id); value != nullptr && (int) value->load() == 5)
            w.setPlain (*id, 2);
    // From here the extremes of the scatter are pulled back: volume lands in 0.55 to 0.8 and
    // sustain in 0.3 to 1.0, so the patch does not come out near silent through these two.
    w.setPlain (ids::a_vol, 0.25f * R::unit (random) + 0.55f);
    w.setPlain (ids::a_att, R::logUniform (random, 0.001f, 1.5f));
    w.setPlain (ids::a_sus, 0.7f * R::unit (random) + 0.3f);
    w.setPlain (ids::a_rel, R::logUniform (random, 0.05f, 2.5f));
    w.setPlain (ids::f_res, 0.85f * R::unit (random));
    w.setPlain (ids::noise, 0.5f * R::unit (random));
    w.setPlain (ids::fm, 5.0f * R::unit (random));
    w.setPlain (ids::glide, 0.3f * R::unit (random));
    for (const auto* id : { &ids::o1_oct_a, &ids::o1_oct_b, &ids::o2_oct_a, &ids::o2_oct_b })
        w.setPlain (*id, R::nextInt (random, 3) + 1);
    w.setPlain (ids::o1_pitch, 0);
    // Zero is listed twice, so the second oscillator is left untransposed in a quarter of the
    // patches.
    const float pitches[8] = { -12, -7, -5, 0, 0, 5, 7, 12 };
    w.setPlain (ids::o2_pitch, pitches[R::nextInt (random, 8)]);
    w.setPlain (ids::f_depth, 1.3f * R::unit (random) - 0.3f);
    // Reads back the filter type the scatter has just set, because the cutoff range depends on it.
    // This must stay after the scatter loop; a missing parameter counts as type 0.
    auto* type = state.getRawParameterValue (ids::f_type);
    const int t = type != nullptr ? (int) type->load() : 0;
    if (t <= 2)
        w.setPlain (ids::f_cut, R::logUniform (random, 400.0f, 12000.0f));
    else if (t == 4)
        w.setPlain (ids::f_cut, R::logUniform (random, 20.0f, 1500.0f));
    else
        w.setPlain (ids::f_cut, R::logUniform (random, 500.0f, 5000.0f));
    // The noun is drawn before the adjective although it comes second in the name; swapping the
    // lines would change the names that seeds give.
    const juce::String noun = superNouns[R::nextInt (random, 12)];
    const juce::String adjective = superAdjectives[R::nextInt (random, 12)];
    return adjective + " " + noun;
}

juce::String buildPatchFromRecipe (juce::AudioProcessorValueTreeState& state, const SoundTypeRecipe& r,
                                   std::uint64_t& random)
{
    // Brings back defaults first, because the code below writes only the LFOs and matrix slots it
    // uses; the rest would keep settings from the previous patch.
    resetNativeParameters (state);
    NativePatchWriter w { state, random };
    const auto sign = [&random] { return R::unit (random) < 0.5f ? 1.0f : -1.0f; };

    const int o = w.pick (r.octaves);
    // One patch in four raises wave B of the first oscillator by an octave, for example from 2 to
    // 3, unless o is already 4 or more. The draw stands on the left of the test so that it is made
    // whatever o is.
    const int o2 = (R::unit (random) < 0.25f && o < 4) ? o + 1 : o;
    w.setPlain (ids::o1_wave_a, w.pick (r.osc1Waves));
    w.setPlain (ids::o1_wave_b, w.pick (r.osc1Waves));
    w.setPlain (ids::o1_oct_a, o);
    w.setPlain (ids::o1_oct_b, o2);
    w.setPlain (ids::o1_morph, w.draw (r.morph));
    {
        // The sign is drawn in its own statement ahead of the amount, which fixes the order of the
        // two draws.
        const float s = sign();
        w.setPlain (ids::o1_detune, w.draw (r.detune) * s);
    }
    w.setPlain (ids::o2_wave_a, w.pick (r.osc2Waves));
    w.setPlain (ids::o2_wave_b, w.pick (r.osc2Waves));
    w.setPlain (ids::o2_oct_a, o);
    w.setPlain (ids::o2_oct_b, o);
    w.setPlain (ids::o2_morph, w.draw (r.morph));
    {
        const float s = sign();
        // Half the first oscillator's amount with its own sign: a range of 2 to 10 gives 1 to 5
        // either way, so the two oscillators seldom drift by the same amount.
        w.setPlain (ids::o2_detune, w.draw (r.detune) * 0.5f * s);
    }
    float pitch = w.pick (r.osc2Pitches);
    // Shifts the picked interval by up to 0.25 either way, so a Bell pitch of 19.02 ends between
    // 18.77 and 19.27.
    if ((r.flags & 0x0200) != 0)
        pitch += 0.5f * R::unit (random) - 0.25f;
    w.setPlain (ids::o2_pitch, pitch);
    // Rows with this flag get a mix of exactly 0 and skip the draw, whatever their osc_mix range
    // says.
    w.setPlain (ids::osc_mix, (r.flags & 0x4000) != 0 ? 0.0f : w.draw (r.oscMix));
    w.setPlain (ids::fm, w.draw (r.fm));
    w.setPlain (ids::ringmod, w.draw (r.ringmod));
    // Adds 0.04 to 0.12 on top of the recipe's own noise range. Choir uses it, whose own range is
    // the default 0 to 0.
    const float extraNoise = (r.flags & 0x0400) != 0 ? 0.08f * R::unit (random) + 0.04f : 0.0f;
    w.setPlain (ids::noise, extraNoise + w.draw (r.noise));
    w.setPlain (ids::drive, w.draw (r.drive));
    w.setPlain (ids::f_type, w.pick (r.filterTypes));
    w.setPlain (ids::f_cut, w.drawLog (r.fCut));
    w.setPlain (ids::f_res, w.draw (r.fRes));
    w.setPlain (ids::f_depth, w.draw (r.fDepth));
    w.setPlain (ids::f_att, w.drawLog (r.fAtt));
    w.setPlain (ids::f_dec, w.drawLog (r.fDec));
    w.setPlain (ids::f_sus, w.draw (r.fSus));
    w.setPlain (ids::f_rel, w.drawLog (r.fRel));
    w.setPlain (ids::f_fade, w.draw (r.fFade));
    w.setPlain (ids::a_att, w.drawLog (r.aAtt));
    w.setPlain (ids::a_dec, w.drawLog (r.aDec));
    w.setPlain (ids::a_sus, w.draw (r.aSus));
    w.setPlain (ids::a_rel, w.drawLog (r.aRel));
    w.setPlain (ids::a_fade, w.draw (r.aFade));
    w.setPlain (ids::a_vel, w.draw (r.aVel));
    // Bass, at level 0.85, gets 0.6375; Acid Bass, at 1.6, would get 1.2 and is held at 1.0.
    w.setPlain (ids::a_vol, juce::jlimit (0.2f, 1.0f, 0.75f * r.level));
    const int mode = w.pick (r.voiceModes);
    w.setPlain (ids::voice_mode, mode);
    // Voice mode 0 forces the glide to 0 without a draw. A recipe with another mode also needs a
    // glide override, because the default range is 0 to 0.
    w.setPlain (ids::glide, mode != 0 ? w.draw (r.glide) : 0.0f);
    w.setPlain (ids::unison, w.draw (r.unison));
    w.setPlain (ids::spread, w.draw (r.spread));
    w.setPlain (ids::analog, w.draw (r.analog));
    w.setPlain (ids::h_wet, w.draw (r.hWet));
    w.setPlain (ids::h_time, 25.0f * R::unit (random) + 15.0f);
    w.setPlain (ids::h_rate, R::logUniform (random, 0.1f, 1.2f));

    // The flag blocks below run in a fixed order that decides both the draws and the slot each
    // route gets. Atmosphere makes the most routes of the current rows, four.
    const auto has = [&r] (std::uint32_t bit) { return (r.flags & bit) != 0; };
    // Tempo-synced sweep on LFO 0, with one of the first three waves, shared by the voices and not
    // run per voice.
    if (has (0x0002))
    {
        const int sync = syncIndexOf (sweepDivisions[R::nextInt (random, 6)]);
        const int wave = R::nextInt (random, 3);
        w.setLfo (0, wave, 2.0f, sync, 0.0f, false);
        w.addRoute (16, R::uniform (random, 30.0f, 60.0f), 9);
    }
    // Slow unsynced movement on LFO 1; whether it runs per voice is an even chance.
    if (has (0x0001))
    {
        const bool perVoice = R::chance (random, 0.5f);
        const float rate = R::logUniform (random, 0.05f, 0.6f);
        const int wave = R::nextInt (random, 2);
        w.setLfo (1, wave, rate, 0, 0.0f, perVoice);
        w.addRoute (17, R::uniform (random, 6.0f, 20.0f), 9);
    }
    // Stepped movement on LFO 2. The 0x0004 and 0x0008 blocks may also choose LFO 2, and the later
    // setLfo would win, so a new row should not combine this flag with 0x0002 and 0x0004, or with
    // 0x0001 and 0x0008.
    if (has (0x0040))
    {
        const int sync = syncIndexOf (stepDivisions[R::nextInt (random, 4)]);
        w.setLfo (2, 5, 4.0f, sync, 0.0f, false);
        w.addRoute (18, R::uniform (random, 20.0f, 45.0f), 9);
    }
    if (has (0x0004))
    {
        // Moves to LFO 2 when the 0x0002 sweep already holds LFO 0. The attack lets the modulation
        // grow in after the note starts, and the small amount keeps it subtle.
        const int lfo = has (0x0002) ? 2 : 0;
        const float attack = R::uniform (random, 0.4f, 1.2f);
        const float rate = R::uniform (random, 4.5f, 6.5f);
        w.setLfo (lfo, 0, rate, 0, attack, true);
        w.addRoute (16 + lfo, R::uniform (random, 0.6f, 1.4f), 13);
    }
    if (has (0x0008))
    {
        // Moves to LFO 2 when the 0x0001 block already holds LFO 1. The two routes carry opposite
        // signs, so destinations 3 and 6 move against each other; their depths are drawn
        // separately and usually differ.
        const int lfo = has (0x0001) ? 2 : 1;
        const float rate = R::logUniform (random, 0.1f, 0.8f);
        w.setLfo (lfo, 1, rate, 0, 0.0f, true);
        w.addRoute (16 + lfo, R::uniform (random, 20.0f, 45.0f), 3);
        w.addRoute (16 + lfo, -R::uniform (random, 20.0f, 45.0f), 6);
    }
    // Source 17 is LFO 1, which this block does not set up itself. The rows with this flag, Drone
    // and Atmosphere, also carry 0x0001, which does; a row without it would use whatever LFO 1 was
    // left with.
    if (has (0x0800))
        w.addRoute (17, R::uniform (random, 10.0f, 30.0f), 19);
    if (has (0x0010))
        w.addRoute (2, R::uniform (random, 15.0f, 35.0f), 9);
    if (has (0x0020))
        w.addRoute (3, R::uniform (random, 10.0f, 30.0f), 9);
    if (has (0x1000))
        w.addRoute (2, -R::uniform (random, 30.0f, 70.0f), 12);
    if (has (0x2000))
        w.addRoute (19, R::uniform (random, 10.0f, 30.0f), 3);
    // Same source and destination as the 0x0100 block below; only the upper limit differs, 45
    // against 40.
    if (has (0x0080))
        w.addRoute (15, R::uniform (random, 15.0f, 45.0f), 13);
    if (has (0x0100))
        w.addRoute (15, R::uniform (random, 15.0f, 40.0f), 13);
    // Runs after the wave picks and replaces them, so the second oscillator has wave 0 on both
    // sides whatever the row's list holds. The picks were still drawn, so the flag does not shift
    // the sequence.
    if (has (0x8000))
    {
        w.setPlain (ids::o2_wave_a, 0);
        w.setPlain (ids::o2_wave_b, 0);
    }
    // The last draw of the patch, giving names such as "Velvet Acid"; it comes after the flag
    // blocks, so the adjective for a seed also depends on which flags used draws.
    return juce::String (recipeAdjectives[R::nextInt (random, 24)]) + " " + r.shortWord;
}
} // namespace brvl_pinecrest
