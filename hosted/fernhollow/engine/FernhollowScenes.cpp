/*
 * Builds the table of factory scenes once, on first use, and hands out the same read-only vector
 * from then on. A scene is a name, a day list of parameter ids with values, and an optional night
 * list. Most day lists come from compact slot rows that are expanded into full ids, with the slots
 * not mentioned switched off; a few scenes with a night list spell their ids out in full. The
 * finished table is sorted by name, so a scene's position follows from its name and not from where
 * it is added. Ids are handed on as plain character pointers, so the text behind them has to
 * outlive the table.
 */
#include "hosted/fernhollow/engine/FernhollowScenes.h"

#include <algorithm>
#include <initializer_list>

namespace brvl_fernhollow
{
namespace
{
using List = std::vector<SceneSetting>;

// The day list of a scene given by its sounding slots: each slot's class,
// model, population, rate and elevation, then its own settings (ids without
// the "s<n>" prefix, which the table adds).
struct SlotRow
{
    // Rows are filled by position, so the order of these fields is part of the table format. In {
    // 0, 0, 6, 16, 0.7f, 0.08f, ... } the 16 is the population, 0.7 the rate and 0.08 the
    // elevation. Slot and class are equal in the rows below, but they are separate fields: the
    // slot only picks the id prefix, the class is written as a value. The trailing list does not
    // own its pairs, so a row must be read during the call it is passed to and not stored.
    int slot, phony, model, population;
    float rate, elevation;
    std::initializer_list<std::pair<const char*, float>> extra;
};

// Turns a slot number and a suffix into a lasting id: slot 1 with "_pop" gives "s1_pop". The table
// uses it only while it is being built, so the linear search through the earlier ids costs nothing
// later on.
const char* slotId (int slot, const char* suffix)
{
    // Ids live for the program's life: interned once per (slot, suffix).
    static std::vector<std::unique_ptr<juce::String>> interned;
    // The text is built before the search because the pool is keyed by the whole id, so a second
    // request for the same slot and suffix gets the same pointer back.
    const auto text = "s" + juce::String (slot) + suffix;
    for (auto& s : interned)
        if (*s == text)
            return s->toRawUTF8();
    // Interned strings are never changed or removed. That is what keeps earlier pointers usable
    // while the pool grows; clearing or editing an entry would leave lists holding dead text.
    interned.push_back (std::make_unique<juce::String> (text));
    // The pointer must come from the stored copy, since the local text is destroyed on return.
    return interned.back()->toRawUTF8();
}

// Expands slot rows into one flat list: each row's settings, then an off switch for each slot
// without a row, then the scene-wide settings. A row for slot 1 with twelve extras and five scene
// settings gives 4 + 12 + 2 entries for the slot, 2 for the silent slots and 5 for the scene, 25
// in all. Nothing removes repeats, so an id given twice appears twice in the list, in this order.
List makeDay (std::initializer_list<SlotRow> rows, std::initializer_list<SceneSetting> scene)
{
    List list;
    // Marks the slots that have a row. A row's slot must be 0, 1 or 2, as it indexes this array
    // without a check; the size matches the processor's three slots and has to change together
    // with the loop below.
    bool on[3] = { false, false, false };
    for (const auto& row : rows)
    {
        on[row.slot] = true;
        // The casts are needed because a braced initialiser does not accept an int variable where
        // a floating-point value is expected.
        list.push_back ({ slotId (row.slot, "_phony"), (float) row.phony });
        list.push_back ({ slotId (row.slot, "_model"), (float) row.model });
        list.push_back ({ slotId (row.slot, "_elev"), row.elevation });
        list.push_back ({ slotId (row.slot, "_on"), 1.0f });
        // Extras carry only the suffix, so the same spelling works for any slot: "_k0" becomes
        // "s0_k0" or "s2_k0" depending on the row.
        for (const auto& [suffix, value] : row.extra)
            list.push_back ({ slotId (row.slot, suffix), value });
        // Population and rate follow the extras, so if an extra ever repeated one of these two
        // suffixes, the row's own value would be the later entry.
        list.push_back ({ slotId (row.slot, "_pop"), (float) row.population });
        list.push_back ({ slotId (row.slot, "_rate"), row.rate });
    }
    // Silent slots are switched off explicitly instead of being left out. Without this entry the
    // list would say nothing about them, and a slot left on by an earlier scene would not be told
    // to stop.
    for (int s = 0; s < 3; ++s)
        if (! on[s])
            list.push_back ({ slotId (s, "_on"), 0.0f });
    // Scene-wide ids are used as written, without a slot prefix.
    for (const auto& setting : scene)
        list.push_back (setting);
    return list;
}

// For lists that need no expansion. Nothing is added here: ids need their "s0_" style prefix, and
// a slot that should be silent needs its own "_on" entry of 0.
List plain (std::initializer_list<SceneSetting> settings) { return List (settings); }

// Runs once, from the static in factoryScenes. The id pool has no lock of its own and relies on
// that single run, so calling this from elsewhere would need a fresh look at threading.
std::vector<FactoryScene> buildScenes()
{
    std::vector<FactoryScene> scenes;
    // Lists are taken by value and moved into the table, so the temporaries from makeDay and plain
    // are not copied again. Leaving out the last argument gives an empty night list.
    auto add = [&] (const char* name, List day, List night = {}) { scenes.push_back ({ juce::String::fromUTF8 (name), std::move (day), std::move (night) }); };

    // Settings that are not listed are not filled in: this scene names no duration, attack or
    // decay, and no temperature or time of day.
    add ("Atlantic Surf",
         makeDay ({ { 1, 1, 6, 8, 0.3f, 0.3f, { { "_k0", 0.45f }, { "_k1", 0.55f }, { "_k2", 0.3f }, { "_k3", 0.75f }, { "_k4", 0.55f }, { "_k5", 0.5f }, { "_k6", 0.6f }, { "_k7", 0.3f }, { "_spread", 0.7f }, { "_dist", 0.4f }, { "_div", 0.4f }, { "_level", 0.9f } } } },
                  { { "humidity", 0.9f }, { "weather", 0.15f }, { "habsize", 0.62f }, { "habdamping", 0.55f }, { "habmix", 0.11f } }));
    // The row leaves out _k5, as Songbird Gestures does with the same model. Both also use the
    // same habitat values and time of day; the _k6 value is one of the larger differences, 0.85
    // here against 0.2 there.
    add ("Biphonation",
         makeDay ({ { 0, 0, 4, 2, 1.65f, 6.0f, { { "_k0", 0.5f }, { "_k1", 0.6f }, { "_k2", 0.4f }, { "_k3", 0.35f }, { "_k4", 0.35f }, { "_k6", 0.85f }, { "_k7", 0.15f }, { "_dur", 0.4f }, { "_jitter", 0.4f }, { "_attack", 0.1f }, { "_decay", 0.3f }, { "_spread", 0.4f }, { "_dist", 0.2f }, { "_div", 0.4f }, { "_sync", 0.05f }, { "_level", 1.0f } } } },
                  { { "timeofday", 0.45f }, { "weather", 0.15f }, { "habsize", 0.4f }, { "habdamping", 0.7f }, { "habmix", 0.14f } }));
    // Slot 0 rows that share a model also share an elevation in this table: 0.08 for model 6, 4
    // for model 2, 6 for model 4, 8 for model 5. Keep to that when adding a variant.
    add ("Boreal Chorus Frog",
         makeDay ({ { 0, 0, 6, 16, 0.7f, 0.08f, { { "_k0", 0.4f }, { "_k1", 0.55f }, { "_k2", 0.4f }, { "_k3", 0.4f }, { "_k4", 0.3f }, { "_k5", 0.4f }, { "_k6", 0.5f }, { "_k7", 0.7f }, { "_dur", 0.45f }, { "_phrase", 12.0f }, { "_rhythm", 0.7f }, { "_jitter", 0.3f }, { "_attack", 0.05f }, { "_decay", 0.25f }, { "_spread", 0.6f }, { "_dist", 0.25f }, { "_div", 0.45f }, { "_sync", 0.35f }, { "_level", 1.0f } } } },
                  { { "temperature", 12.0f }, { "humidity", 0.9f }, { "timeofday", 0.12f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.72f }, { "habmix", 0.2f } }));
    // Very small spread and distance, 0.05 each, keep the four individuals close together, in
    // contrast to the 0.6 and 0.4 that wider scenes use.
    add ("Campfire",
         makeDay ({ { 1, 1, 4, 4, 0.7f, 0.3f, { { "_k0", 0.35f }, { "_k1", 0.45f }, { "_k2", 0.4f }, { "_k3", 0.5f }, { "_k4", 0.6f }, { "_k6", 0.35f }, { "_k7", 0.3f }, { "_dur", 3.0f }, { "_attack", 0.2f }, { "_decay", 0.3f }, { "_spread", 0.05f }, { "_dist", 0.05f }, { "_div", 0.5f }, { "_level", 0.9f } } } },
                  { { "temperature", 8.0f }, { "timeofday", 0.05f }, { "weather", 0.15f }, { "habsize", 0.35f }, { "habdamping", 0.75f }, { "habmix", 0.11f } }));
    // The three scenes named after a single cicada share model 2 and elevation 4 and differ in
    // crowd size and phrasing: 20 individuals and no phrase entry here, then 8 with a phrase of
    // 14, then 6 with a phrase of 7.
    add ("Cicada Abura-zemi",
         makeDay ({ { 0, 0, 2, 20, 0.328f, 4.0f, { { "_k0", 0.3f }, { "_k1", 0.35f }, { "_k2", 0.6f }, { "_k3", 0.55f }, { "_k4", 0.5f }, { "_k5", 0.45f }, { "_k6", 0.3f }, { "_k7", 0.3f }, { "_dur", 3.5f }, { "_jitter", 0.3f }, { "_attack", 0.15f }, { "_decay", 0.25f }, { "_spread", 0.7f }, { "_dist", 0.35f }, { "_div", 0.4f }, { "_sync", 0.15f }, { "_level", 0.9f } } } },
                  { { "temperature", 33.0f }, { "humidity", 0.8f }, { "timeofday", 0.85f }, { "weather", 0.15f }, { "habsize", 0.55f }, { "habdamping", 0.68f }, { "habmix", 0.18f } }));
    add ("Cicada Higurashi",
         makeDay ({ { 0, 0, 2, 8, 0.3f, 4.0f, { { "_k0", 0.32f }, { "_k1", 0.7f }, { "_k2", 0.2f }, { "_k3", 0.3f }, { "_k4", 0.3f }, { "_k5", 0.6f }, { "_k6", 0.5f }, { "_k7", 0.55f }, { "_dur", 3.0f }, { "_phrase", 14.0f }, { "_rhythm", 0.35f }, { "_jitter", 0.25f }, { "_attack", 0.1f }, { "_decay", 0.5f }, { "_spread", 0.75f }, { "_dist", 0.4f }, { "_div", 0.3f }, { "_sync", 0.1f }, { "_level", 1.0f } } } },
                  { { "temperature", 26.0f }, { "humidity", 0.8f }, { "timeofday", 0.25f }, { "weather", 0.15f }, { "habsize", 0.6f }, { "habdamping", 0.7f }, { "habmix", 0.22f } }));
    add ("Cicada Minmin-zemi",
         makeDay ({ { 0, 0, 2, 6, 0.28f, 4.0f, { { "_k0", 0.22f }, { "_k1", 0.5f }, { "_k2", 0.4f }, { "_k3", 0.45f }, { "_k4", 0.8f }, { "_k5", 0.5f }, { "_k6", 0.2f }, { "_k7", 0.4f }, { "_dur", 2.8f }, { "_phrase", 7.0f }, { "_rhythm", 0.2f }, { "_jitter", 0.2f }, { "_attack", 0.12f }, { "_decay", 0.3f }, { "_spread", 0.6f }, { "_dist", 0.3f }, { "_div", 0.35f }, { "_sync", 0.1f }, { "_level", 1.0f } } } },
                  { { "temperature", 31.0f }, { "humidity", 0.75f }, { "timeofday", 0.8f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.66f }, { "habmix", 0.16f } }));
    // Written in full because it has a night list. Slot 2 gets its off entry by hand, since plain
    // adds none. The night list holds only what changes from the day: temperature falls from 24 to
    // 13, the slot 0 rate from 2.51 to 1.2 and its population from 26 to 14, while synchrony rises
    // from 0.32 to 0.45. Each id in it also has a day value, which gives both ends of the change.
    add ("Cricket Field at Dusk",
         plain ({ { "s0_phony", 0 }, { "s0_model", 0 }, { "s0_elev", 0.06f }, { "s0_on", 1 }, { "s0_k0", 0.433f }, { "s0_k1", 0.5f }, { "s0_k2", 0.05f }, { "s0_k3", 0.65f }, { "s0_k4", 0.5f }, { "s0_k5", 0.333f }, { "s0_rate", 2.51f }, { "s0_dur", 0.145f }, { "s0_phrase", 1 }, { "s0_rhythm", 0 }, { "s0_jitter", 0.2f }, { "s0_attack", 0.03f }, { "s0_decay", 0.28f }, { "s0_pop", 26 }, { "s0_spread", 0.75f }, { "s0_dist", 0.3f }, { "s0_div", 0.4f }, { "s0_sync", 0.32f }, { "s0_para", 0.55f }, { "s0_level", 1 },
                  { "s1_phony", 1 }, { "s1_model", 3 }, { "s1_elev", 10 }, { "s1_on", 1 }, { "s1_k0", 0.14f }, { "s1_k1", 0.8f }, { "s1_k2", 0.09f }, { "s1_k5", 0.6f }, { "s1_level", 0.26f }, { "s1_pop", 3 }, { "s1_dur", 3.5f }, { "s1_rate", 0.3f }, { "s1_attack", 0.3f }, { "s1_decay", 0.35f }, { "s2_on", 0 },
                  { "temperature", 24 }, { "humidity", 0.62f }, { "timeofday", 0.3f }, { "weather", 0.65f }, { "habsize", 0.42f }, { "habdamping", 0.72f }, { "habmix", 0.16f } }),
         plain ({ { "temperature", 13 }, { "s0_rate", 1.2f }, { "s0_pop", 14 }, { "s0_sync", 0.45f }, { "s1_level", 0.15f }, { "habmix", 0.24f } }));
    // All three slots are on, so no off entry is needed. This and Full Habitat are the only scenes
    // that set niche, and both sound three slots. At night slot 0 nearly disappears, with its
    // level going from 1 to 0.12 and 3 individuals left of 12, while slot 2 rises from 0.14 to
    // 0.3.
    add ("Dawn Chorus",
         plain ({ { "s0_phony", 0 }, { "s0_model", 4 }, { "s0_elev", 6 }, { "s0_on", 1 }, { "s0_k0", 0.45f }, { "s0_k1", 0.55f }, { "s0_k2", 0.62f }, { "s0_k3", 0.3f }, { "s0_k4", 0.3f }, { "s0_k5", 0.5f }, { "s0_k6", 0.35f }, { "s0_k7", 0.2f }, { "s0_rate", 1.1f }, { "s0_dur", 0.32f }, { "s0_jitter", 0.55f }, { "s0_attack", 0.1f }, { "s0_decay", 0.28f }, { "s0_pop", 12 }, { "s0_spread", 0.8f }, { "s0_dist", 0.35f }, { "s0_div", 0.6f }, { "s0_sync", 0.1f }, { "s0_level", 1 },
                  { "s1_phony", 1 }, { "s1_model", 3 }, { "s1_elev", 10 }, { "s1_on", 1 }, { "s1_k0", 0.12f }, { "s1_k1", 0.7f }, { "s1_k2", 0.25f }, { "s1_k5", 0.6f }, { "s1_level", 0.24f }, { "s1_pop", 3 }, { "s1_dur", 3.5f }, { "s1_rate", 0.3f }, { "s1_attack", 0.3f }, { "s1_decay", 0.35f },
                  { "s2_phony", 2 }, { "s2_model", 0 }, { "s2_elev", 0.35f }, { "s2_on", 1 }, { "s2_k1", 0.2f }, { "s2_k6", 0.85f }, { "s2_level", 0.14f }, { "s2_pop", 2 }, { "s2_dur", 2.5f }, { "s2_rate", 0.3f }, { "s2_attack", 0.25f }, { "s2_decay", 0.3f },
                  { "temperature", 11 }, { "humidity", 0.7f }, { "timeofday", 0.35f }, { "niche", 0.75f }, { "weather", 0.65f }, { "habsize", 0.6f }, { "habdamping", 0.66f }, { "habmix", 0.2f } }),
         plain ({ { "s0_level", 0.12f }, { "s0_rate", 0.3f }, { "s0_pop", 3 }, { "s2_level", 0.3f }, { "niche", 0.2f }, { "temperature", 6 } }));
    // Synchrony is stated as 0 rather than left out, because leaving it out would put no value in
    // the list at all.
    add ("Distant Motorway",
         makeDay ({ { 2, 2, 0, 5, 0.5f, 0.35f, { { "_k0", 0.55f }, { "_k1", 0.35f }, { "_k2", 0.45f }, { "_k4", 0.5f }, { "_k5", 0.4f }, { "_k6", 0.6f }, { "_k7", 0.4f }, { "_dur", 3.2f }, { "_jitter", 0.35f }, { "_attack", 0.3f }, { "_decay", 0.35f }, { "_spread", 0.5f }, { "_dist", 0.5f }, { "_div", 0.5f }, { "_sync", 0.0f }, { "_level", 0.5f } } } },
                  { { "humidity", 0.55f }, { "weather", 0.15f }, { "habsize", 0.7f }, { "habdamping", 0.72f }, { "habmix", 0.16f } }));
    // Only slot 0 sounds, yet both other slots need their off entries here, the work makeDay does
    // for the row-based scenes. The night list touches slot 0 alone: 22 individuals become 8, and
    // synchrony drops from 0.55 to 0.2.
    add ("Frog Pond",
         plain ({ { "s0_phony", 0 }, { "s0_model", 3 }, { "s0_elev", 0.08f }, { "s0_on", 1 }, { "s0_k0", 0.28f }, { "s0_k1", 0.35f }, { "s0_k2", 0.45f }, { "s0_k3", 0.5f }, { "s0_k4", 0.4f }, { "s0_k5", 0.55f }, { "s0_rate", 1.6f }, { "s0_dur", 0.35f }, { "s0_jitter", 0.28f }, { "s0_attack", 0.06f }, { "s0_decay", 0.32f }, { "s0_pop", 22 }, { "s0_spread", 0.65f }, { "s0_dist", 0.25f }, { "s0_div", 0.45f }, { "s0_sync", 0.55f }, { "s0_level", 1 }, { "s1_on", 0 }, { "s2_on", 0 },
                  { "temperature", 20 }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.7f }, { "habmix", 0.2f } }),
         plain ({ { "s0_sync", 0.2f }, { "s0_rate", 0.7f }, { "s0_pop", 8 } }));
    // The night list lowers both background slots, 0.26 to 0.15 and 0.12 to 0.06, but leaves the
    // slot 0 level alone. Slot 0 changes through its slower rate and higher synchrony instead.
    add ("Full Habitat",
         plain ({ { "s0_phony", 0 }, { "s0_model", 0 }, { "s0_elev", 0.06f }, { "s0_on", 1 }, { "s0_k0", 0.433f }, { "s0_k1", 0.5f }, { "s0_k2", 0.08f }, { "s0_k3", 0.65f }, { "s0_k4", 0.5f }, { "s0_k5", 0.333f }, { "s0_rate", 2.2f }, { "s0_dur", 0.15f }, { "s0_jitter", 0.22f }, { "s0_attack", 0.03f }, { "s0_decay", 0.28f }, { "s0_pop", 22 }, { "s0_spread", 0.8f }, { "s0_sync", 0.34f }, { "s0_div", 0.45f }, { "s0_dist", 0.3f }, { "s0_level", 0.85f },
                  { "s1_phony", 1 }, { "s1_model", 3 }, { "s1_elev", 10 }, { "s1_on", 1 }, { "s1_k0", 0.16f }, { "s1_k1", 0.8f }, { "s1_k2", 0.09f }, { "s1_k5", 0.6f }, { "s1_level", 0.26f }, { "s1_pop", 4 }, { "s1_dur", 3.5f }, { "s1_rate", 0.3f }, { "s1_attack", 0.3f }, { "s1_decay", 0.35f },
                  { "s2_phony", 2 }, { "s2_model", 0 }, { "s2_elev", 0.35f }, { "s2_on", 1 }, { "s2_k1", 0.25f }, { "s2_k6", 0.9f }, { "s2_level", 0.12f }, { "s2_pop", 2 }, { "s2_dur", 2.6f }, { "s2_rate", 0.3f }, { "s2_attack", 0.25f }, { "s2_decay", 0.3f },
                  { "temperature", 21 }, { "humidity", 0.65f }, { "timeofday", 0.55f }, { "niche", 0.6f }, { "weather", 0.65f }, { "habsize", 0.58f }, { "habdamping", 0.66f }, { "habmix", 0.19f } }),
         plain ({ { "s0_rate", 1.3f }, { "s0_sync", 0.48f }, { "temperature", 13 }, { "s1_level", 0.15f }, { "s2_level", 0.06f }, { "habmix", 0.26f } }));
    // Shares model, population and elevation with Tawny Owl. Its rate of 0.9 comes with a phrase
    // of 5, where the other has 0.182 and 3, so rate and phrase should be adjusted together when
    // comparing the two.
    add ("Great Horned Owl",
         makeDay ({ { 0, 0, 5, 2, 0.9f, 8.0f, { { "_k0", 0.05f }, { "_k1", 0.1f }, { "_k2", 0.1f }, { "_k3", 0.6f }, { "_k4", 0.2f }, { "_k5", 0.2f }, { "_k6", 0.2f }, { "_k7", 0.25f }, { "_dur", 1.6f }, { "_phrase", 5.0f }, { "_rhythm", 0.4f }, { "_swing", 0.1f }, { "_jitter", 0.15f }, { "_attack", 0.05f }, { "_decay", 0.2f }, { "_spread", 0.6f }, { "_dist", 0.5f }, { "_div", 0.2f }, { "_sync", 0.0f }, { "_level", 1.0f } } } },
                  { { "temperature", 6.0f }, { "humidity", 0.78f }, { "timeofday", 0.04f }, { "weather", 0.15f }, { "habsize", 0.88f }, { "habdamping", 0.62f }, { "habmix", 0.3f } }));
    add ("Hyla microcephala",
         makeDay ({ { 0, 0, 6, 14, 2.2f, 0.08f, { { "_k0", 0.55f }, { "_k1", 0.7f }, { "_k2", 0.5f }, { "_k3", 0.3f }, { "_k4", 0.2f }, { "_k5", 0.5f }, { "_k6", 0.55f }, { "_k7", 0.5f }, { "_dur", 0.18f }, { "_phrase", 3.0f }, { "_rhythm", 0.8f }, { "_jitter", 0.25f }, { "_attack", 0.03f }, { "_decay", 0.2f }, { "_spread", 0.55f }, { "_dist", 0.2f }, { "_div", 0.4f }, { "_sync", 0.45f }, { "_level", 1.0f } } } },
                  { { "temperature", 26.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.72f }, { "habmix", 0.2f } }));
    add ("Japanese Cicada (field)",
         makeDay ({ { 0, 0, 2, 14, 0.5f, 4.0f, { { "_k0", 0.35f }, { "_k1", 0.4f }, { "_k2", 0.5f }, { "_k3", 0.5f }, { "_k4", 0.5f }, { "_k5", 0.5f }, { "_k6", 0.3f }, { "_k7", 0.35f }, { "_dur", 3.0f }, { "_jitter", 0.35f }, { "_attack", 0.15f }, { "_decay", 0.3f }, { "_spread", 0.85f }, { "_dist", 0.45f }, { "_div", 0.5f }, { "_sync", 0.1f }, { "_level", 0.9f } } } },
                  { { "temperature", 30.0f }, { "humidity", 0.8f }, { "timeofday", 0.85f }, { "weather", 0.15f }, { "habsize", 0.52f }, { "habdamping", 0.68f }, { "habmix", 0.18f } }));
    // Has the highest rate in the table, 3.2, with a short duration of 0.2. Neither humidity nor
    // habdamping is listed.
    add ("Katydid Rasp",
         makeDay ({ { 0, 0, 1, 18, 3.2f, 0.5f, { { "_k0", 0.75f }, { "_k1", 0.35f }, { "_k2", 0.35f }, { "_k3", 0.4f }, { "_k4", 0.45f }, { "_k5", 0.6f }, { "_dur", 0.2f }, { "_jitter", 0.3f }, { "_attack", 0.02f }, { "_decay", 0.2f }, { "_spread", 0.7f }, { "_dist", 0.3f }, { "_div", 0.4f }, { "_sync", 0.4f }, { "_level", 1.0f } } } },
                  { { "temperature", 27.0f }, { "timeofday", 0.3f }, { "weather", 0.15f }, { "habsize", 0.45f }, { "habmix", 0.14f } }));
    add ("Machine Room",
         makeDay ({ { 2, 2, 5, 3, 0.6f, 1.0f, { { "_k0", 0.2f }, { "_k1", 0.5f }, { "_k2", 0.4f }, { "_k3", 0.3f }, { "_k4", 0.5f }, { "_k5", 0.35f }, { "_k7", 0.4f }, { "_dur", 3.5f }, { "_jitter", 0.1f }, { "_attack", 0.2f }, { "_decay", 0.2f }, { "_spread", 0.1f }, { "_dist", 0.1f }, { "_div", 0.5f }, { "_sync", 0.2f }, { "_level", 0.7f } } } },
                  { { "weather", 0.15f }, { "habsize", 0.72f }, { "habdamping", 0.35f }, { "habmix", 0.26f } }));
    // The two plate scenes use different models but the same elevation, spread, distance,
    // diversity and level. They part at the onset: an attack of 0.002 here against 0.25 in the
    // shear scene.
    add ("Maritime Plate Impact",
         makeDay ({ { 2, 2, 2, 3, 0.35f, 1.5f, { { "_k0", 0.3f }, { "_k1", 0.4f }, { "_k2", 0.6f }, { "_k3", 0.5f }, { "_k4", 0.4f }, { "_k5", 0.4f }, { "_k6", 0.5f }, { "_k7", 0.4f }, { "_dur", 3.0f }, { "_jitter", 0.3f }, { "_attack", 0.002f }, { "_decay", 0.5f }, { "_spread", 0.4f }, { "_dist", 0.2f }, { "_div", 0.5f }, { "_sync", 0.0f }, { "_level", 0.6f } } } },
                  { { "humidity", 0.75f }, { "weather", 0.15f }, { "habsize", 0.9f }, { "habdamping", 0.45f }, { "habmix", 0.34f } }));
    add ("Maritime Plate Shear",
         makeDay ({ { 2, 2, 1, 4, 0.4f, 1.5f, { { "_k0", 0.25f }, { "_k1", 0.5f }, { "_k2", 0.4f }, { "_k3", 0.6f }, { "_k4", 0.5f }, { "_k5", 0.35f }, { "_k6", 0.4f }, { "_k7", 0.3f }, { "_dur", 2.5f }, { "_jitter", 0.3f }, { "_attack", 0.25f }, { "_decay", 0.4f }, { "_spread", 0.4f }, { "_dist", 0.2f }, { "_div", 0.5f }, { "_sync", 0.0f }, { "_level", 0.6f } } } },
                  { { "humidity", 0.8f }, { "weather", 0.15f }, { "habsize", 0.8f }, { "habdamping", 0.55f }, { "habmix", 0.24f } }));
    // Despite its name this is a day list with no night list; the hour comes from the timeofday
    // value of 0.05. It also has the largest population in the table, 32, still below the
    // processor's populationSize of 48. Two rows are given, so makeDay adds an off entry for slot
    // 2 only.
    add ("Night Scene",
         makeDay ({ { 0, 0, 0, 32, 2.2f, 0.06f, { { "_k0", 0.42f }, { "_k1", 0.55f }, { "_k2", 0.08f }, { "_k3", 0.6f }, { "_k4", 0.5f }, { "_k5", 0.3f }, { "_dur", 0.15f }, { "_jitter", 0.22f }, { "_attack", 0.03f }, { "_decay", 0.28f }, { "_spread", 0.85f }, { "_dist", 0.3f }, { "_div", 0.45f }, { "_sync", 0.35f }, { "_level", 0.9f } } },
                   { 1, 1, 3, 4, 0.28f, 10.0f, { { "_k0", 0.12f }, { "_k1", 0.75f }, { "_k2", 0.1f }, { "_k5", 0.55f }, { "_dur", 3.5f }, { "_attack", 0.3f }, { "_decay", 0.35f }, { "_level", 0.22f } } } },
                  { { "temperature", 21.0f }, { "humidity", 0.7f }, { "timeofday", 0.05f }, { "weather", 0.65f }, { "habsize", 0.55f }, { "habdamping", 0.7f }, { "habmix", 0.2f } }));
    // Here slot 1 with model 3 sounds alone at level 0.45. Where the same model lies under a slot
    // 0 population, its day level is 0.2 to 0.26 and weather is 0.65 instead of 0.15.
    add ("Pine Wind",
         makeDay ({ { 1, 1, 3, 5, 0.3f, 10.0f, { { "_k0", 0.2f }, { "_k1", 0.8f }, { "_k2", 0.05f }, { "_k3", 0.6f }, { "_k4", 0.5f }, { "_k5", 0.6f }, { "_k6", 0.4f }, { "_k7", 0.45f }, { "_dur", 3.8f }, { "_jitter", 0.3f }, { "_attack", 0.35f }, { "_decay", 0.4f }, { "_spread", 0.6f }, { "_dist", 0.3f }, { "_div", 0.5f }, { "_sync", 0.1f }, { "_level", 0.45f } } } },
                  { { "weather", 0.15f }, { "habsize", 0.55f }, { "habdamping", 0.7f }, { "habmix", 0.15f } }));
    // The three pond frog scenes have the same climate and habitat apart from temperature, at 17,
    // 19 and 21, so a change to the pond itself belongs in all of them.
    add ("Pond Frog (peeps)",
         makeDay ({ { 0, 0, 6, 12, 1.59f, 0.08f, { { "_k0", 0.6f }, { "_k1", 0.15f }, { "_k2", 0.45f }, { "_k3", 0.3f }, { "_k4", 0.2f }, { "_k5", 0.3f }, { "_k6", 0.5f }, { "_k7", 0.8f }, { "_dur", 0.12f }, { "_jitter", 0.25f }, { "_attack", 0.08f }, { "_decay", 0.3f }, { "_spread", 0.6f }, { "_dist", 0.25f }, { "_div", 0.4f }, { "_sync", 0.3f }, { "_level", 1.0f } } } },
                  { { "temperature", 17.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.72f }, { "habmix", 0.2f } }));
    add ("Pond Frog (sustained)",
         makeDay ({ { 0, 0, 6, 6, 0.85f, 0.08f, { { "_k0", 0.3f }, { "_k1", 0.3f }, { "_k2", 0.3f }, { "_k3", 0.4f }, { "_k4", 0.4f }, { "_k5", 0.4f }, { "_k6", 0.45f }, { "_k7", 0.5f }, { "_dur", 0.9f }, { "_phrase", 6.0f }, { "_rhythm", 0.3f }, { "_jitter", 0.25f }, { "_attack", 0.1f }, { "_decay", 0.3f }, { "_spread", 0.55f }, { "_dist", 0.25f }, { "_div", 0.4f }, { "_sync", 0.25f }, { "_level", 1.0f } } } },
                  { { "temperature", 19.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.72f }, { "habmix", 0.2f } }));
    add ("Pond Frog Chorus",
         makeDay ({ { 0, 0, 6, 20, 0.62f, 0.08f, { { "_k0", 0.35f }, { "_k1", 0.45f }, { "_k2", 0.35f }, { "_k3", 0.45f }, { "_k4", 0.35f }, { "_k5", 0.45f }, { "_k6", 0.5f }, { "_k7", 0.55f }, { "_dur", 0.5f }, { "_phrase", 8.0f }, { "_rhythm", 0.6f }, { "_jitter", 0.3f }, { "_attack", 0.06f }, { "_decay", 0.3f }, { "_spread", 0.7f }, { "_dist", 0.3f }, { "_div", 0.5f }, { "_sync", 0.4f }, { "_level", 1.0f } } } },
                  { { "temperature", 21.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.72f }, { "habmix", 0.2f } }));
    // Model 5 is paired with class 1 here, with class 0 in the owl scenes and with class 2 in
    // Machine Room, so read the class and model as a pair and never the model number alone.
    add ("Rain on Leaves",
         makeDay ({ { 1, 1, 5, 8, 0.5f, 6.0f, { { "_k0", 0.35f }, { "_k1", 0.5f }, { "_k2", 0.4f }, { "_k3", 0.45f }, { "_k4", 0.35f }, { "_k5", 0.55f }, { "_k6", 0.4f }, { "_k7", 0.3f }, { "_spread", 0.6f }, { "_dist", 0.2f }, { "_div", 0.5f }, { "_level", 0.8f } } } },
                  { { "temperature", 13.0f }, { "humidity", 0.95f }, { "weather", 0.15f }, { "habsize", 0.3f }, { "habdamping", 0.8f }, { "habmix", 0.13f } }));
    // Tent and tin roof share model, population, rate, duration and envelope. The surface is told
    // apart mainly by _k2, _k4 and _k7, at 0.2, 0.15 and 0.2 here and 0.55, 0.45 and 0.6 on the
    // roof, along with a larger habitat there.
    add ("Rain on a Tent",
         makeDay ({ { 1, 1, 7, 6, 0.5f, 1.8f, { { "_k0", 0.4f }, { "_k1", 0.5f }, { "_k2", 0.2f }, { "_k3", 0.4f }, { "_k4", 0.15f }, { "_k5", 0.6f }, { "_k6", 0.35f }, { "_k7", 0.2f }, { "_dur", 4.0f }, { "_attack", 0.2f }, { "_decay", 0.2f }, { "_jitter", 0.1f }, { "_spread", 0.0f }, { "_dist", 0.0f }, { "_div", 0.4f }, { "_level", 0.8f } } } },
                  { { "temperature", 11.0f }, { "humidity", 0.95f }, { "weather", 0.15f }, { "habsize", 0.22f }, { "habdamping", 0.82f }, { "habmix", 0.12f } }));
    add ("Rain on a Tin Roof",
         makeDay ({ { 1, 1, 7, 6, 0.5f, 3.0f, { { "_k0", 0.3f }, { "_k1", 0.5f }, { "_k2", 0.55f }, { "_k3", 0.6f }, { "_k4", 0.45f }, { "_k5", 0.6f }, { "_k6", 0.3f }, { "_k7", 0.6f }, { "_dur", 4.0f }, { "_attack", 0.2f }, { "_decay", 0.2f }, { "_jitter", 0.1f }, { "_spread", 0.05f }, { "_dist", 0.05f }, { "_div", 0.4f }, { "_level", 0.7f } } } },
                  { { "temperature", 12.0f }, { "humidity", 0.95f }, { "weather", 0.15f }, { "habsize", 0.38f }, { "habdamping", 0.7f }, { "habmix", 0.18f } }));
    add ("Songbird Gestures",
         makeDay ({ { 0, 0, 4, 3, 1.6f, 6.0f, { { "_k0", 0.4f }, { "_k1", 0.6f }, { "_k2", 0.5f }, { "_k3", 0.5f }, { "_k4", 0.35f }, { "_k6", 0.2f }, { "_k7", 0.2f }, { "_dur", 0.6f }, { "_phrase", 4.0f }, { "_rhythm", 0.5f }, { "_jitter", 0.45f }, { "_attack", 0.08f }, { "_decay", 0.25f }, { "_spread", 0.5f }, { "_dist", 0.3f }, { "_div", 0.55f }, { "_sync", 0.05f }, { "_level", 1.0f } } } },
                  { { "temperature", 14.0f }, { "timeofday", 0.45f }, { "weather", 0.15f }, { "habsize", 0.4f }, { "habdamping", 0.7f }, { "habmix", 0.14f } }));
    add ("Spring Peeper",
         makeDay ({ { 0, 0, 6, 18, 1.4f, 0.08f, { { "_k0", 0.7f }, { "_k1", 0.1f }, { "_k2", 0.46f }, { "_k3", 0.25f }, { "_k4", 0.1f }, { "_k5", 0.25f }, { "_k6", 0.55f }, { "_k7", 0.85f }, { "_dur", 0.15f }, { "_jitter", 0.3f }, { "_attack", 0.1f }, { "_decay", 0.25f }, { "_spread", 0.7f }, { "_dist", 0.3f }, { "_div", 0.45f }, { "_sync", 0.35f }, { "_level", 1.0f } } } },
                  { { "temperature", 14.0f }, { "humidity", 0.9f }, { "timeofday", 0.1f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.72f }, { "habmix", 0.2f } }));
    // Has the largest habsize and habmix in the table, 0.95 and 0.42, behind a very short attack
    // of 0.002.
    add ("Steel Bars Ambient",
         makeDay ({ { 2, 2, 3, 6, 0.45f, 1.2f, { { "_k0", 0.25f }, { "_k1", 0.5f }, { "_k3", 0.4f }, { "_k4", 0.5f }, { "_k5", 0.01f }, { "_dur", 2.5f }, { "_jitter", 0.3f }, { "_attack", 0.002f }, { "_decay", 0.6f }, { "_spread", 0.5f }, { "_dist", 0.2f }, { "_div", 0.6f }, { "_sync", 0.0f }, { "_level", 0.7f } } } },
                  { { "humidity", 0.4f }, { "weather", 0.15f }, { "habsize", 0.95f }, { "habdamping", 0.4f }, { "habmix", 0.42f } }));
    // The second row is a quiet layer at level 0.2 under the first, which is at 1.0; slot 2 is
    // switched off by makeDay.
    add ("Tawny Owl",
         makeDay ({ { 0, 0, 5, 2, 0.182f, 8.0f, { { "_k0", 0.25f }, { "_k1", 0.55f }, { "_k2", 0.35f }, { "_k3", 0.55f }, { "_k4", 0.25f }, { "_k5", 0.3f }, { "_k6", 0.25f }, { "_k7", 0.2f }, { "_dur", 2.2f }, { "_phrase", 3.0f }, { "_rhythm", 0.3f }, { "_swing", 0.3f }, { "_jitter", 0.2f }, { "_attack", 0.05f }, { "_decay", 0.35f }, { "_spread", 0.5f }, { "_dist", 0.45f }, { "_div", 0.3f }, { "_sync", 0.0f }, { "_level", 1.0f } } },
                   { 1, 1, 3, 2, 0.26f, 10.0f, { { "_k0", 0.1f }, { "_k1", 0.7f }, { "_k2", 0.12f }, { "_k5", 0.55f }, { "_dur", 3.5f }, { "_attack", 0.3f }, { "_decay", 0.35f }, { "_level", 0.2f } } } },
                  { { "temperature", 9.0f }, { "humidity", 0.82f }, { "timeofday", 0.05f }, { "weather", 0.65f }, { "habsize", 0.9f }, { "habdamping", 0.6f }, { "habmix", 0.3f } }));
    // Same model, climate and habitat as the whine below. This one groups calls with a phrase of 2
    // and a swing of 0.45, neither of which the whine lists.
    add ("Tungara Chuck",
         makeDay ({ { 0, 0, 6, 6, 0.9f, 0.08f, { { "_k0", 0.12f }, { "_k1", 0.9f }, { "_k2", 0.08f }, { "_k3", 0.55f }, { "_k4", 0.5f }, { "_k5", 0.7f }, { "_k6", 0.3f }, { "_k7", 0.2f }, { "_dur", 0.3f }, { "_phrase", 2.0f }, { "_rhythm", 0.9f }, { "_swing", 0.45f }, { "_jitter", 0.2f }, { "_attack", 0.02f }, { "_decay", 0.2f }, { "_spread", 0.5f }, { "_dist", 0.2f }, { "_div", 0.35f }, { "_sync", 0.3f }, { "_level", 1.0f } } } },
                  { { "temperature", 27.0f }, { "humidity", 0.9f }, { "timeofday", 0.05f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.72f }, { "habmix", 0.2f } }));
    add ("Tungara Whine",
         makeDay ({ { 0, 0, 6, 9, 0.55f, 0.08f, { { "_k0", 0.22f }, { "_k1", 0.05f }, { "_k2", 0.1f }, { "_k3", 0.35f }, { "_k4", 0.3f }, { "_k5", 0.3f }, { "_k6", 0.45f }, { "_k7", 0.05f }, { "_dur", 0.4f }, { "_jitter", 0.2f }, { "_attack", 0.1f }, { "_decay", 0.3f }, { "_spread", 0.55f }, { "_dist", 0.25f }, { "_div", 0.35f }, { "_sync", 0.2f }, { "_level", 1.0f } } } },
                  { { "temperature", 27.0f }, { "humidity", 0.9f }, { "timeofday", 0.05f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.72f }, { "habmix", 0.2f } }));

    // The scenes above are already in this order, but the sort means a new one can be added
    // anywhere. It also means a new name shifts the index of those after it. Equal names would
    // keep the order in which they were added.
    std::stable_sort (scenes.begin(), scenes.end(), [] (const FactoryScene& a, const FactoryScene& b) {
        // The comparison is case-sensitive by character, so "Rain on Leaves" comes before "Rain on
        // a Tent" because a capital L sorts ahead of a small a.
        return a.name.compare (b.name) < 0;
    });
    return scenes;
}
} // namespace

// Callers share one table and cannot change it; references into it stay valid until the program
// shuts down.
const std::vector<FactoryScene>& factoryScenes()
{
    // The language guarantees that only one thread runs this initialiser while others wait. The id
    // pool is created inside it and so is finished first, which means it is destroyed after the
    // table at exit and the ids outlast the lists.
    static const std::vector<FactoryScene> scenes = buildScenes();
    return scenes;
}
} // namespace brvl_fernhollow
