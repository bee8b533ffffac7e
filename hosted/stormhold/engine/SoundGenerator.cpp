/*
 * Creates sounds from a seed, either by a recipe for a sound type or by constrained random values,
 * and then levels them with a test render. Both generators replace the whole patch and take their
 * choices from one random stream, so the order and number of draws decide what a seed yields. The
 * levelling step is separate: it plays the finished patch through a temporary engine and writes
 * back nothing but the master volume. It needs the sound type too, since that selects the test
 * notes and the target peak.
 */
#include "hosted/stormhold/engine/SoundGenerator.h"

#include "hosted/stormhold/engine/FactorySounds.h"
#include "hosted/stormhold/engine/GeneratorRecipes.h"
#include "hosted/stormhold/engine/StormholdEngine.h"

#include <algorithm>
#include <cmath>

namespace brvl_stormhold::stormhold
{
// Draws an integer from lo to hi, both included, without favouring any value; lo must not exceed
// hi. The high half of a 32 by 32 bit product is the result, and the low half decides whether the
// draw is kept. A rejected draw consumes another engine value.
int GeneratorRandom::uniform (int lo, int hi)
{
    const auto d = (std::uint32_t) ((std::int64_t) hi - (std::int64_t) lo + 1);
    // The count wraps to 0 when the range spans all 2^32 values; each engine value then maps to
    // one result, and the modulo below would divide by zero.
    if (d == 0)
        return (int) ((std::int64_t) lo + engine());
    // This is 2^32 mod d. For 0 to 34, d is 35 and the threshold 11, so products whose low half is
    // 0 to 10 are drawn again.
    const std::uint32_t threshold = (std::uint32_t) (0u - d) % d;
    for (;;)
    {
        const std::uint64_t m = (std::uint64_t) d * (std::uint32_t) engine();
        if ((std::uint32_t) m >= threshold)
            return (int) ((std::int64_t) lo + (std::int64_t) (m >> 32));
    }
}

int pickTypeForGenre (int genre, GeneratorRandom& random)
{
    const auto& lists = factory::genreTypes();
    // Genre 0, an unknown genre and an empty list all fall back to any of the 35 types.
    if (genre < 1 || genre >= (int) lists.size() || lists[(size_t) genre].empty())
        return random.uniform (0, 34);
    return random.pick (lists[(size_t) genre]);
}

std::string makeGeneratedName (int type, GeneratorRandom& random)
{
    const auto& nouns = factory::nounLists();
    size_t row;
    if (type < 0 || type <= 6)
        row = 0;
    else if (type <= 13)
        row = 1;
    else if (type <= 21)
        row = 2;
    else if (type <= 26)
        row = 3;
    else if (type == 34)
        row = 5;
    else
        row = 4;
    // The noun is drawn before the adjective; swapping the two would change the name a seed gives.
    // Each noun row needs at least 10 entries and the adjective list 26.
    const int noun = random.uniform (0, 9);
    const int adjective = random.uniform (0, 25);
    return std::string (factory::adjectives()[(size_t) adjective]) + " " + nouns[row][(size_t) noun];
}

void generateTypedSound (Patch& sound, int type, int genre, std::uint32_t seed)
{
    GeneratorRandom random (seed);
    // The unsigned cast turns negative types into huge numbers, so one comparison catches both
    // ends. Choosing a type here consumes draws, so the same seed with an explicit type continues
    // from a different point in the stream.
    if ((unsigned) type > 34u)
        type = genre == 0 ? random.uniform (0, 34) : pickTypeForGenre (genre, random);
    sound = Patch();
    for (int o = 0; o < 3; ++o)
        sound.knobs[(size_t) (knob::oscBase + knob::oscStride * o + knob::oscRouting)] = 1.0f;
    sound.knobs[knob::noiseAmp] = 0.0f;

    // The context carries pointers, so recipes write straight into this patch and advance this
    // same random stream.
    const RecipeContext c { &sound, &random, genre };
    using namespace recipe;
    switch (type)
    {
        case 0: subBass (c); break;
        case 1: analogBass (c); break;
        case 2: digitalBass (c); break;
        case 3: growlBass (c, false); break;
        case 4: growlBass (c, true); break;
        case 5: reeseBass (c); break;
        case 6: acidLine (c); break;
        case 27:
        case 28: sequence (c, type); break;
        case 29: stab (c); break;
        case 30: percussive (c); break;
        case 31: sweep (c); break;
        case 32: texture (c, false); break;
        case 33: texture (c, true); break;
        case 34: dubTechnoChord (c); break;
        // The last branch is reached only if a genre list supplies a type outside 0 to 34.
        default:
            if (type >= 7 && type <= 13)
                lead (c, type);
            else if (type >= 14 && type <= 21)
                pad (c, type);
            else if (type >= 22 && type <= 26)
                keys (c, type);
            else
                analogBass (c);
            break;
    }
    // The accent runs after the recipe and can alter what it set. Tempo, master volume and name
    // follow, so they override both. The name uses the last draws: a recipe that draws more or
    // less also changes the name.
    applyGenreAccent (c, type);
    sound.bpm = genre >= 0 && genre < 12 ? factory::genreTempo()[(size_t) genre] : 124.0f;
    sound.knobs[knob::masterVolume] = 0.8f;
    sound.name = makeGeneratedName (type, random);
}

void generateWildSound (Patch& sound, std::uint32_t seed)
{
    GeneratorRandom r (seed);
    sound = Patch();
    auto& k = sound.knobs;
    // Starts at 8 to leave the macros at 0. Many of these values are replaced or limited further
    // down, but their draws still count in the stream.
    for (int i = 8; i < numKnobs; ++i)
        k[(size_t) i] = r.unit();
    for (size_t o = 0; o < 3; ++o)
    {
        sound.oscWavetable[o] = r.uniform (0, 84);
        sound.oscMode[o] = r.uniform (0, 4);
        sound.oscOn[o] = r.unit() < 0.75f;
    }
    // Set after the loop so that at least one oscillator is on, whatever was drawn for it.
    sound.oscOn[0] = true;
    k[knob::oscBase + knob::oscAmp] = r.range (0.6f, 1.0f);
    // Moves in steps of 1/128 around the centre 0.5: a draw of -12 gives 0.40625, +12 gives
    // 0.59375.
    k[knob::oscBase + knob::oscPitch] = (float) r.uniform (-12, 12) / 128.0f + 0.5f;
    sound.filterType[0] = r.uniform (0, 12);
    sound.filterType[1] = r.uniform (0, 12);
    for (size_t i = 0; i < 2; ++i)
    {
        sound.insertType[i] = r.chance (0.5f) ? r.uniform (1, 8) : 0;
        sound.insertPosition[i] = r.uniform (1, 7);
    }
    sound.fxType[0] = r.uniform (0, 17);
    sound.fxType[1] = r.uniform (0, 17);
    sound.modType[0] = r.uniform (0, 1);
    sound.lfo[0].curveA = r.uniform (0, 34);
    for (size_t m = 0; m < 3; ++m)
    {
        sound.lfo[m].curveB = r.uniform (0, 34);
        sound.modType[m + 1] = r.uniform (0, 1);
        sound.lfo[m + 1].curveA = r.uniform (0, 34);
    }
    sound.lfo[3].curveB = r.uniform (0, 34);
    const int routings = r.uniform (3, 9);
    for (int i = 0; i < routings; ++i)
    {
        const float u = r.unit();
        const int source = r.uniform (0, 7);
        const int slot = r.uniform (0, 1);
        // Targets begin at 9, which keeps knob 8, the pitch of the first oscillator, free of
        // random modulation. Two routings can hit the same target and slot; the later one wins, so
        // fewer than the drawn number may remain. The third slot is never used.
        const int target = r.uniform (9, 135);
        sound.mods[(size_t) target].slots[(size_t) slot] = { source, u - 0.5f };
    }
    // Offset 3 is Env 4, which drives the amplifier in a default patch, so its times and levels
    // get narrower ranges than the other envelopes.
    k[knob::envAttack + 3] = r.range (0.0f, 0.4f);
    k[knob::envDecay + 3] = r.range (0.4f, 0.7f);
    k[knob::envDecayLevel + 3] = r.range (0.5f, 1.0f);
    k[knob::envRelease + 3] = r.range (0.2f, 0.6f);
    k[knob::envAttackLevel + 3] = 1.0f;
    k[knob::filter1Cutoff] = std::max (k[knob::filter1Cutoff], 0.35f);
    k[knob::filter2Cutoff] = std::max (k[knob::filter2Cutoff], 0.35f);
    k[knob::feedbackAmp] = std::min (k[knob::feedbackAmp], 0.4f);
    k[knob::masterVolume] = 0.7f;
    k[knob::bypassAmount] = 0.0f;
    k[knob::glide] = std::min (k[knob::glide], 0.3f);
    k[knob::vibratoDepth] = std::min (k[knob::vibratoDepth], 0.1f);
    sound.voiceMode = r.uniform (0, 1);
    sound.unison = r.chance (0.3f) ? r.uniform (2, 6) : 1;
    // Keeps the last four digits without padding: seed 123456 becomes "Wild 3456", and seed 20007
    // becomes "Wild 7".
    sound.name = "Wild " + std::to_string (seed % 10000u);
}

void finishGeneratedSound (Patch& sound, int type, const TableProvider& tables, float sampleRate)
{
    const int note = type <= 6 ? 36 : (type <= 13 ? 60 : 48);
    // Pads and keys are measured with a second note a fifth higher, as two notes sum louder than
    // one.
    const bool chord = type >= 14 && type <= 26;
    const float oldVolume = sound.knobs[knob::masterVolume];
    constexpr int block = 256;

    auto engine = std::make_unique<StormholdEngine>();
    engine->prepare (sampleRate, block);
    if (sound.insertType[0] == 1 || sound.insertType[1] == 1)
        engine->ensureInsertDelayLines();
    engine->setSound (sound);
    for (size_t i = 0; i < 3; ++i)
        engine->oscTables[i] = tables ? tables (std::clamp (sound.oscWavetable[i], 0, numWavetableSlots - 1)) : nullptr;
    engine->noteOn (note, 100);
    if (chord)
        engine->noteOn (note + 7, 90);

    std::vector<float> left (block), right (block), bypassL (block), bypassR (block);
    const int total = (int) (sampleRate * 2.6f);
    const int release = (int) (2.0f * sampleRate);
    const double bpm = sound.bpm;
    double peak = 0.0, power = 0.0;
    std::int64_t counted = 0;
    for (int start = 0; start < total; start += block)
    {
        // True for exactly one block, the one containing the release sample. At 44100 Hz release
        // is 88200, so the notes end at the start of the block at 88064.
        if (start <= release && release < start + block)
        {
            engine->noteOff (note);
            if (chord)
                engine->noteOff (note + 7);
        }
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        engine->renderVoices (left.data(), right.data(), bypassL.data(), bypassR.data(), block, bpm);
        engine->renderMaster (left.data(), right.data(), bypassL.data(), bypassR.data(), block, bpm, nullptr);
        for (int i = 0; i < block; ++i)
        {
            const double l = left[(size_t) i], r = right[(size_t) i];
            const double m = std::max (std::abs (l), std::abs (r));
            if (! std::isfinite (m))
                continue;
            peak = std::max (peak, m);
            // Loudness covers the held part only, so the fading tail does not lower the average;
            // the peak covers the tail as well.
            if (start < release)
            {
                power += (l * l + r * r) / 2.0;
                ++counted;
            }
        }
    }
    const double loudness = counted > 0 ? std::sqrt (power / (double) counted) : 0.0;
    // A practically silent render keeps its volume, which also avoids dividing by values near
    // zero.
    if (peak >= 0.00001 && loudness >= 0.000001)
    {
        const double target = type >= 27 && type <= 33 ? 0.35 : 0.5;
        // The stricter of the peak and loudness limits wins. The square root treats output gain as
        // the square of the knob: type 0 with peak 1.0, loudness 0.2 and volume 0.8 gives g = 0.5
        // and a new volume near 0.57.
        const double g = std::min (target / peak, 0.141 / loudness);
        sound.knobs[knob::masterVolume] = (float) std::clamp (std::sqrt (g) * oldVolume, 0.25, 1.0);
    }
}
} // namespace brvl_stormhold::stormhold
