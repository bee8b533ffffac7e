/*
 * Writes a new sound into the parameter tree, or crosses two patches held in memory. Category
 * patches and variations set parameters one by one through the shared group table, while a factory
 * blend reads two program images, mixes them with copyBlock and applies the result in one call.
 * Each route takes its draws from the caller's random word, which advances as it goes, so adding,
 * removing or reordering a draw changes every later choice. The three generating routes return the
 * name for the result and leave storing it to the caller.
 */
#include "hosted/pinecrest/engine/PinecrestOriginalGenerator.h"

#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestGenerator.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"

#include <cmath>

namespace brvl_pinecrest
{
namespace
{
using R = GeneratorRandom;

// Same order as modes 1 to 6 and as the category index of the fragment counts, because
// categoryPatch uses one number for all three.
const char* const categoryWords[6] = { "Bass", "Keys", "Lead", "Pad", "FX", "Drum" };
const char* const nameWords[20] = { "Glass", "Tide",  "Velvet", "Quartz", "Haze",  "Drift",  "Cathode",
                                    "Liquid", "Orbit", "Nimbus", "Amber", "Silk",  "Echo",   "Frost",
                                    "Ember", "Lumen", "Hollow", "Prism", "Dune",  "Coral" };

// The order of the add calls is the column order of the fragment rows: categoryPatch pairs ids[j]
// with row[j]. Moving or inserting an id here without changing the row data would load values into
// the wrong parameters. The flag is false for choices such as waves and modes, which must come
// through exactly as stored.
std::vector<OriginalParamGroup> buildOriginalParamGroups()
{
    std::vector<OriginalParamGroup> groups (8);
    auto add = [&groups] (int g, const juce::String& id, bool jitter) {
        groups[(size_t) g].ids.push_back (id);
        groups[(size_t) g].jitter.push_back (jitter);
    };
    for (int osc = 0; osc < 2; ++osc)
    {
        add (0, originalWaveId (osc, false), false);
        add (0, originalRangeId (osc, false), false);
        add (0, originalWaveId (osc, true), false);
        add (0, originalRangeId (osc, true), false);
        add (0, originalMixId (osc), true);
    }
    add (0, ids::a3_balance, true);
    add (0, ids::a3_detune, true);
    add (0, ids::a3_spread, true);
    add (1, ids::a3_f_type, false);
    for (const auto* id : { &ids::a3_f_cut, &ids::a3_f_res, &ids::a3_f_depth, &ids::a3_drive })
        add (1, *id, true);
    for (const char* suffix : { "att", "dec", "sus", "fade", "rel" })
        add (2, originalEnvelopeId (false, suffix), true);
    add (2, ids::a3_velocity, true);
    for (const char* suffix : { "att", "dec", "sus", "fade", "rel" })
        add (3, originalEnvelopeId (true, suffix), true);
    for (const auto* id : { &ids::a3_ch_wet, &ids::a3_ch_time, &ids::a3_ch_rate })
        add (4, *id, true);
    add (5, ids::a3_glide_mode, false);
    add (5, ids::a3_glide_time, true);
    add (5, ids::a3_glide_bend, false);
    add (5, ids::a3_voices, false);
    add (6, ids::a3_lfo_wave, false);
    add (6, ids::a3_lfo_rate, true);
    add (6, ids::a3_lfo_sync, false);
    add (6, ids::a3_lfo_att, true);
    // Volume is the only listed id of the last group; the matrix values that follow it in a row
    // are written separately by categoryPatch.
    add (7, ids::a3_volume, true);
    return groups;
}

// Null when the id is unknown or the parameter has no range, so callers test the result.
juce::RangedAudioParameter* rangedOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (id));
}

// The begin and end calls bracket the change so that a host sees one complete edit. The value is
// clamped, so callers may pass a sum that runs past 0 or 1.
void setNormalisedWithGesture (juce::RangedAudioParameter& p, float normalised)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    p.endChangeGesture();
}

// The eight blocks of a patch, in the order the crossovers draw them.
void copyBlock (OriginalPatch& to, const OriginalPatch& from, int block)
{
    // Blocks 5 and 6 are the LFO and then voicing, the reverse of the parameter groups, so a block
    // number can't be used as a group index.
    switch (block)
    {
        case 0:
            to.osc1WaveA = from.osc1WaveA, to.osc1WaveB = from.osc1WaveB, to.osc2WaveA = from.osc2WaveA,
            to.osc2WaveB = from.osc2WaveB;
            to.osc1RangeA = from.osc1RangeA, to.osc1RangeB = from.osc1RangeB, to.osc2RangeA = from.osc2RangeA,
            to.osc2RangeB = from.osc2RangeB;
            to.osc1Mix = from.osc1Mix, to.osc2Mix = from.osc2Mix;
            to.spread = from.spread, to.detune = from.detune, to.balance = from.balance;
            break;
        case 1:
            to.filterType = from.filterType, to.cutoff = from.cutoff, to.resonance = from.resonance;
            to.envDepth = from.envDepth, to.drive = from.drive;
            break;
        case 2: to.ampEnvelope = from.ampEnvelope, to.velocity = from.velocity; break;
        case 3: to.filterEnvelope = from.filterEnvelope; break;
        case 4: to.chorusWet = from.chorusWet, to.chorusTime = from.chorusTime, to.chorusRate = from.chorusRate; break;
        case 5: to.lfoWave = from.lfoWave, to.lfoRate = from.lfoRate, to.lfoSync = from.lfoSync, to.lfoAttack = from.lfoAttack; break;
        case 6:
            to.glideMode = from.glideMode, to.glideTime = from.glideTime, to.glideBend = from.glideBend;
            to.voices = from.voices;
            break;
        case 7: to.matrix = from.matrix, to.volume = from.volume; break;
        default: break;
    }
}

juce::String categoryPatch (juce::AudioProcessorValueTreeState& state, std::uint64_t& random, unsigned mode)
{
    // Mode 4 gives category 3, "Pad". Only a mode outside 1 to 6 spends a draw here.
    const int c = (mode >= 1 && mode <= 6) ? (int) mode - 1 : R::nextInt (random, 6);
    const auto& groups = getOriginalParamGroups();
    // Every group picks its own row, so the parts of one sound can stem from different rows but
    // share a category.
    for (int g = 0; g < 8; ++g)
    {
        const int n = originalFragmentCounts[g][c];
        // A category without rows for this group leaves those parameters as they were and uses no
        // draw.
        if (n == 0)
            continue;
        const float* row = originalFragmentBlock (g, c) + (size_t) R::nextInt (random, n) * originalFragmentStrides[g];
        const auto& group = groups[(size_t) g];
        for (size_t j = 0; j < group.ids.size(); ++j)
        {
            double v = row[j];
            // Volume is flagged for jitter but is exempted here, so the level stored in the row is
            // kept.
            if (group.jitter[j] && group.ids[j] != ids::a3_volume)
            {
                // Drawn before the lookup, so a missing parameter doesn't shift the later draws.
                const float u = R::unit (random);
                if (auto* p = rangedOf (state, group.ids[j]))
                {
                    const auto& range = p->getNormalisableRange();
                    // The offset is applied in normalised space, so it is the same share of the
                    // control's travel whatever the range or skew. With at = 0.5 and u = 0.75 the
                    // position becomes 0.515, which is then converted back and snapped to a legal
                    // value.
                    const float at = range.convertTo0to1 (range.snapToLegalValue ((float) v));
                    v = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, at + (u - 0.5f) * 0.06f)));
                }
            }
            setParameterPlain (state, group.ids[j], v);
        }
        // Column 0 is the volume, then each slot takes three columns: source, amount, destination.
        // Slot 1 reads columns 1, 2 and 3, slot 2 reads 4, 5 and 6. Amounts are stored as
        // fractions, so 0.25 is written as 25.
        if (g == 7)
            for (int s = 1; s <= numMatrixSlots; ++s)
            {
                setParameterPlain (state, originalMatrixSrcId (s - 1), row[3 * s - 2]);
                setParameterPlain (state, originalMatrixAmtId (s - 1), row[3 * s - 1] * 100.0);
                setParameterPlain (state, originalMatrixDstId (s - 1), row[3 * s]);
            }
    }
    const int w1 = R::nextInt (random, 20);
    int w2 = R::nextInt (random, 20);
    // Redraws until the two words differ, so the number of draws used can vary.
    while (w2 == w1)
        w2 = R::nextInt (random, 20);
    return juce::String (nameWords[w1]) + " " + nameWords[w2] + " " + categoryWords[c];
}

juce::String variation (juce::AudioProcessorValueTreeState& state, std::uint64_t& random)
{
    const auto& groups = getOriginalParamGroups();
    // Stops before the last group, so a variation keeps the volume and the matrix.
    for (int g = 0; g < 7; ++g)
        for (size_t j = 0; j < groups[(size_t) g].ids.size(); ++j)
            if (groups[(size_t) g].jitter[j])
            {
                const float u = R::unit (random);
                // Relative to the current value: 0.5 with u = 0.75 becomes 0.54. Repeated
                // variations therefore wander away from the starting sound.
                if (auto* p = rangedOf (state, groups[(size_t) g].ids[j]))
                    setNormalisedWithGesture (*p, p->getValue() + (u - 0.5f) * 0.16f);
            }
    if (R::unit (random) < 0.3f)
    {
        const int osc = R::nextInt (random, 2);
        const bool waveB = R::nextInt (random, 2) == 1;
        const int step = R::coin (random) ? 1 : -1;
        const auto id = originalWaveId (osc, waveB);
        // The clamp holds the wave at either end, so a step down from wave 0 changes nothing.
        if (auto* value = state.getRawParameterValue (id))
            setParameterPlain (state, id, juce::jlimit (0, 29, (int) std::nearbyint (value->load()) + step));
    }
    auto name = PinecrestAudioProcessor::getPatchName (state);
    // Drops an earlier mark first, so varying "Glass Tide *" again doesn't pile up stars.
    if (name.contains (" *"))
        name = name.upToFirstOccurrenceOf (" *", false, false);
    return name + " *";
}

juce::String factoryBlend (juce::AudioProcessorValueTreeState& state, std::uint64_t& random)
{
    const auto& programs = getFactoryPrograms();
    // Picks from indices 1 to 55; program 0 is never drawn.
    const int a = R::nextInt (random, 55) + 1;
    int b = a;
    // Since b starts equal to a, at least one redraw happens. The cap ends the search after 50
    // redraws, and the last one drawn is then used without a further test.
    for (int tries = 0; tries < 50;)
    {
        if (b != a && juce::String (programs[(size_t) b].category) == programs[(size_t) a].category)
            break;
        b = R::nextInt (random, 55) + 1;
        ++tries;
    }
    const auto& imageA = programs[(size_t) a].image;
    const auto& imageB = programs[(size_t) b].image;
    OriginalPatch patchA = readOriginalFxp (imageA.data(), imageA.size()).patch;
    const OriginalPatch patchB = readOriginalFxp (imageB.data(), imageB.size()).patch;
    // Only blocks 0 to 5 are tossed for, so voicing, matrix and volume always come from the first
    // program.
    for (int block = 0; block < 6; ++block)
        if (R::coin (random))
            copyBlock (patchA, patchB, block);
    applyOriginalPatch (state, patchA);
    return juce::String (programs[(size_t) a].name) + " x " + programs[(size_t) b].name;
}
} // namespace

const std::vector<OriginalParamGroup>& getOriginalParamGroups()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const auto groups = buildOriginalParamGroups();
    return groups;
}

// Rows of all categories lie end to end, so the offset sums count times stride over the categories
// before this one. With a stride of 5 and counts of 4 and 6, category 2 starts at 20 + 30 = 50.
const float* originalFragmentBlock (int group, int category)
{
    size_t offset = 0;
    for (int c = 0; c < category; ++c)
        offset += (size_t) originalFragmentCounts[group][c] * (size_t) originalFragmentStrides[group];
    return originalFragmentRows[group] + offset;
}

juce::String generateOriginalPatch (juce::AudioProcessorValueTreeState& state, std::uint64_t& random, unsigned mode)
{
    if (mode == 7)
        return variation (state, random);
    if (mode == 8)
        return factoryBlend (state, random);
    return categoryPatch (state, random, mode);
}

OriginalPatch crossOriginalPatches (const OriginalPatch& a, const OriginalPatch& b, const std::function<bool()>& coin)
{
    // Starting from a copy of a means a coin that never comes up returns a unchanged.
    OriginalPatch out = a;
    for (int block = 0; block < 8; ++block)
        if (coin())
            copyBlock (out, b, block);
    return out;
}

OriginalPatch crossOriginalPatches (const OriginalPatch& a, const OriginalPatch& b, std::uint64_t& random)
{
    return crossOriginalPatches (a, b, [&random] { return R::coin (random); });
}
} // namespace brvl_pinecrest
