// Recipes whose sound is one hosted sub-instrument card: the card's own
// random-preset roller designs a program for the role, and the recipe adds
// chord notes, an effect or two and the output around it. The program is
// rolled while the build's edit batch still holds the new graph back from the
// audio thread.

#include "generators/EffectChains.h"
#include "generators/RecipeBlocks.h"
#include "generators/Recipes.h"

#include "hosting/RandomPresetRegistry.h"

namespace brimvale::presets
{
namespace
{
// The shared pointer keeps the hosted processor alive while the caller rolls its program. It is
// empty when the module under that id is not a hosted card; dynamic_cast passes a null module
// through as null, so that case ends here too.
std::shared_ptr<juce::AudioProcessor> hostedProcessorOfCard (PatchSketch& s, int card)
{
    if (auto* hosted = dynamic_cast<plugins::HostedCard*> (s.findModule (card)))
        return hosted->getHostedProcessor();
    return {};
}

void rollProgram (const char* generatorId, juce::AudioProcessor& processor, int kind, std::uint32_t seed)
{
    // The lowest bit is forced on, so a seed of 0 reaches the roller as 1, and seeds 6 and 7 roll
    // the same program. Without a generator under this id, or a roll function in it, the processor
    // keeps the program it has.
    if (auto* generator = plugins::randompreset::findPresetGenerator (generatorId); generator != nullptr && generator->roll)
        generator->roll (processor, kind, 0, 0, seed | 1u);
}

int quillonKind (const juce::String& role)
{
    static const std::pair<const char*, int> kinds[] = { { "Bass", 1 }, { "Lead", 2 }, { "Pluck", 3 }, { "Keys", 4 },
                                                         { "Bell", 5 }, { "FX", 6 },   { "Arp", 7 } };
    for (auto& [name, kind] : kinds)
        if (role == name)
            return kind;
    // Roles outside the table, such as Pad, roll with kind 0.
    return 0;
}

struct GullwindRole
{
    const char* role;
    // Indices into the name list of gullwindKindOfCategory, not the roller's own kinds. One entry
    // is drawn by position, so a repeated one weighs more: { 0, 0, 1 } gives category 0 two times
    // in three.
    std::vector<int> categories;
    float chordChance;
};

const GullwindRole& gullwindRole (const juce::String& role)
{
    static const std::vector<GullwindRole> roles {
        { "Chord", { 0, 3, 5, 12, 1 }, 1.0f }, { "Pad", { 5, 12, 3, 4, 8, 10 }, 0.5f }, { "Keys", { 0, 0, 1 }, 0.4f },
        { "Bell", { 2 }, 0.4f },  { "Arp", { 11 }, 0.0f },  { "Lead", { 7 }, 0.0f },    { "Pluck", { 6 }, 0.0f },
        { "Bass", { 9 }, 0.0f },
    };
    for (auto& r : roles)
        if (role == r.role)
            return r;
    // An unknown role takes the last row, here Bass, so a row appended after it would become the
    // new default.
    return roles.back();
}

// The roller's menu lists the program categories in an order of its own, so a
// category is asked for by its name.
int gullwindKindOfCategory (int category)
{
    // A name's position is the category number the role rows use: 9 gives Basses. Reordering the
    // names changes what each role rolls, and a longer list needs the limit of 12 raised with it.
    static const char* const names[] = { "Keys",  "Organs",      "Bells",          "Strings",     "Voices & Air",
                                         "Pads",  "Plucks & Stabs", "Leads",       "Currents",    "Basses",
                                         "Sea & Shore", "Arps & Ripples", "Breezes" };
    if (auto* generator = plugins::randompreset::findPresetGenerator ("gullwind"))
        return plugins::randompreset::getPresetLists (*generator).kinds.indexOf (names[juce::jlimit (0, 12, category)]);
    // The same -1 that indexOf gives for a name the roller does not list; the caller then skips
    // the roll and keeps the card's program.
    return -1;
}
} // namespace

juce::String buildQuillonRecipe (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, const juce::String& role)
{
    const int kind = quillonKind (role);
    PatchSketch s (processor);
    Dice d (seed ^ 0x9412u);
    const int card = s.add ("plugin.quillon", 1);
    if (card < 0)
        return {};
    if (auto hosted = hostedProcessorOfCard (s, card))
        rollProgram ("quillon", *hosted, kind, seed);

    // The role is tested first, so other roles use up no number here. Adding or moving a draw
    // changes the patch that a given seed builds.
    if (role == "Keys" && d.nextFloat() < 0.4f)
    {
        const auto& notes = d.nextFloat() < 0.5f ? chords::minor9 : chords::minor7;
        s.connect (addChordNotes (s, notes), "midiOut", card, "midiIn");
    }
    RecipeChain chain { &s, card };
    if ((role == "Pad" || role == "Bell") && d.nextFloat() < 0.5f)
        appendToChain (chain, addHallBlock (s, 2, d, 3, 7, 15, 30));
    chain.output (3, 0.8f);
    s.layout (1500);
    return "Quillon " + role;
}

juce::String buildGullwindRecipe (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, const juce::String& role)
{
    const auto& settings = gullwindRole (role);
    PatchSketch s (processor);
    Dice d (seed ^ 0x71deu);
    const int card = s.add ("plugin.gullwind", 1);
    if (card < 0)
        return {};
    if (auto hosted = hostedProcessorOfCard (s, card))
    {
        const int category = settings.categories[(size_t) d.nextInt ((int) settings.categories.size())];
        const int kind = gullwindKindOfCategory (category);
        if (kind >= 0)
            rollProgram ("gullwind", *hosted, kind, seed);
    }

    // Compared with a strict less-than, so Lead, with its chance of 0, stays without a chord.
    const bool withChord = d.nextFloat() < settings.chordChance;
    if (withChord)
    {
        const std::vector<int>* lists[] = { &chords::spread, &chords::minor9,   &chords::major9, &chords::minor11,
                                            &chords::lowMajor, &chords::lowMinor, &chords::sus11 };
        s.connect (addChordNotes (s, *lists[d.nextInt (7)]), "midiOut", card, "midiIn");
    }
    RecipeChain chain { &s, card };
    if (role == "Keys" && d.nextFloat() < 0.35f)
        appendToChain (chain, addWahBlock (s, 2, d, true));
    if (d.nextFloat() < 0.5f)
        appendToChain (chain, addHallBlock (s, 2, d, 2.5f, 6, 15, 30));
    // A chord sounds several notes for each key, so its output level is set lower.
    chain.output (3, withChord ? 0.7f : 0.85f);
    s.layout (1500);
    // The chord label replaces the role: a Pad that drew a chord is called Gullwind Chord.
    return withChord ? juce::String ("Gullwind Chord") : "Gullwind " + role;
}
} // namespace brimvale::presets
