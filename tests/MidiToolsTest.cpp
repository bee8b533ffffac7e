// The Chord and Midi Add patch tools.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "generators/MidiTools.h"
#include "generators/PatchGenerators.h"
#include "generators/PatchSketch.h"

#include <set>

#include <gtest/gtest.h>

using namespace brimvale;
using namespace brimvale::presets;

namespace
{
// Collects the cables that end in one input socket of module id, in the order of p.cables. The
// result holds copies, so it stays usable after a tool rewrites the patch's cables.
std::vector<Cable> into (const BrimvaleZuzaderAudioProcessor& p, int id, const juce::String& socket)
{
    std::vector<Cable> found;
    for (auto& c : p.cables)
        if (c.toModule == id && c.toSocket == socket)
            found.push_back (c);
    return found;
}

// Picks the nth match counted from zero in the order getModuleIds() lists them, so the default
// gives the first one listed. With two matches, nth 2 gives -1, which the tests also use to show
// that no further module was added.
int lastOfType (const BrimvaleZuzaderAudioProcessor& p, const juce::String& type, int nth = 0)
{
    std::vector<int> ids;
    for (int id : p.getModuleIds())
        if (p.findModule (id)->info->id == type)
            ids.push_back (id);
    return nth < (int) ids.size() ? ids[(size_t) nth] : -1;
}
} // namespace

TEST (MidiTools, ChordGroupsSynthsByTheirMidiSources)
{
    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    const int arpA = p.addModule ("util.arp", 100, 100), arpB = p.addModule ("util.arp", 100, 300);
    const int s1 = p.addModule ("osc.basic", 400, 100), s2 = p.addModule ("osc.basic", 400, 300);
    const int s3 = p.addModule ("osc.basic", 400, 500), lone = p.addModule ("osc.basic", 400, 700);
    const int both = p.addModule ("osc.basic", 400, 900);
    const int noise = p.addModule ("osc.noise", 400, 1100);
    p.addCable (arpA, "midiOut", s1, "addMidiIn");
    p.addCable (arpA, "midiOut", s2, "addMidiIn");
    p.addCable (arpB, "midiOut", s3, "addMidiIn");
    p.addCable (arpB, "midiOut", both, "addMidiIn");
    // This synth's cables are added arpB first, yet its group is expected before {arpB}, at the
    // place of {arpA, arpB}: the order of cabling must not decide the key.
    p.addCable (arpA, "midiOut", both, "addMidiIn");
    p.addCable (arpA, "midiOut", noise, "midiIn");

    EXPECT_EQ (findPatchTool ("add.Chord")->apply (p, 1u), "Chord");
    // Groups in key order: none (lone), {arpA} (s1, s2), {arpA, arpB} (both), {arpB} (s3).
    const int g0 = lastOfType (p, "util.graphicmidiadd", 0), g1 = lastOfType (p, "util.graphicmidiadd", 1);
    const int g2 = lastOfType (p, "util.graphicmidiadd", 2), g3 = lastOfType (p, "util.graphicmidiadd", 3);
    // A fourth match means the first three exist too, so this one check covers all the ids looked
    // up below.
    ASSERT_GE (g3, 0);
    EXPECT_EQ (lastOfType (p, "util.graphicmidiadd", 4), -1);
    // The x is 320 left of the patch's leftmost modules, the arps at 100, not of the synths at
    // 400. The y of the second group is one step of 260 below the topmost y, 100.
    EXPECT_EQ (p.findModule (g0)->x, 100 - 320);
    EXPECT_EQ (p.findModule (g1)->y, 100 + 260);
    // A synth without a source gets a chord module whose input stays open, as there is no cable to
    // move.
    EXPECT_EQ (into (p, g0, "midiIn").size(), 0u);
    ASSERT_EQ (into (p, lone, "addMidiIn").size(), 1u);
    EXPECT_EQ (into (p, lone, "addMidiIn")[0].fromModule, g0);
    for (int s : { s1, s2 })
    {
        // Exactly one cable proves that the arp's direct cable was taken out, and it makes the [0]
        // below valid.
        ASSERT_EQ (into (p, s, "addMidiIn").size(), 1u);
        EXPECT_EQ (into (p, s, "addMidiIn")[0].fromModule, g1);
    }
    // Two synths share this group, but their common source is cabled in once, not once per synth.
    EXPECT_EQ (into (p, g1, "midiIn").size(), 1u);
    EXPECT_EQ (into (p, g2, "midiIn").size(), 2u); // both sources re-routed
    EXPECT_EQ (into (p, both, "addMidiIn").size(), 1u);
    EXPECT_EQ (into (p, s3, "addMidiIn")[0].fromModule, g3);
    EXPECT_EQ (into (p, noise, "midiIn")[0].fromModule, arpA); // noise is no synth
}

TEST (MidiTools, ChordLeavesAcidLinesAndNothingToDo)
{
    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    const int acid = p.addModule ("osc.acid303", 0, 0);
    p.addModule ("osc.noise", 0, 200);
    EXPECT_EQ (applyChordTool (p, 0), juce::String()); // mono by default
    // An empty result means the patch was left as it was, with no stray module added.
    EXPECT_EQ (p.modules.size(), 2u);

    // Nothing else changes between the two calls, so this parameter alone turns the refusal into a
    // chord module.
    p.findModule (acid)->module->setParameter ("voiceMode", 1.0f);
    EXPECT_EQ (applyChordTool (p, 0), "Chord");
    EXPECT_GE (lastOfType (p, "util.graphicmidiadd"), 0);
}

// The hosted generator of natural sounds and its stage cards play fields of
// individuals, not notes: the Chord tool puts nothing in front of them, while
// a synth on the same MIDI source gets its chord module.
TEST (MidiTools, ChordLeavesTheNaturalSoundGeneratorAlone)
{
    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    const int arp = p.addModule ("util.arp", 0, 0);
    const int slot = p.addModule ("plugin.fernhollow.slot", 400, 0);
    const int synth = p.addModule ("osc.basic", 400, 600);
    ASSERT_GE (slot, 0);
    // Both targets hang on the same arp, so the tool has to choose by the receiving module and not
    // by the source.
    p.addCable (arp, "midiOut", slot, "midiIn");
    p.addCable (arp, "midiOut", synth, "addMidiIn");

    EXPECT_EQ (applyChordTool (p, 0), "Chord");
    ASSERT_EQ (into (p, slot, "midiIn").size(), 1u);
    EXPECT_EQ (into (p, slot, "midiIn")[0].fromModule, arp);
    const int chord = lastOfType (p, "util.graphicmidiadd");
    ASSERT_GE (chord, 0);
    EXPECT_EQ (lastOfType (p, "util.graphicmidiadd", 1), -1) << "one chord module, for the synth only";
    ASSERT_EQ (into (p, synth, "addMidiIn").size(), 1u);
    EXPECT_EQ (into (p, synth, "addMidiIn")[0].fromModule, chord);
}

TEST (MidiTools, MidiAddPatchesEveryChordInputWithASeededVoicing)
{
    // The smallest x (200) and the smallest y (80) belong to different synths, so the expected
    // position holds only if each axis takes its own minimum.
    const auto build = [] (BrimvaleZuzaderAudioProcessor& p) {
        p.clearPatch();
        p.addModule ("osc.basic", 200, 150);
        p.addModule ("osc.basic", 500, 80);
    };
    BrimvaleZuzaderAudioProcessor a, b;
    build (a);
    build (b);
    // One patch goes through the tool table and the other through the direct call; with the same
    // seed both must end up with the same knob values.
    EXPECT_EQ (findPatchTool ("add.MidiAdd")->apply (a, 77u), "Midi Add");
    EXPECT_EQ (applyMidiAddTool (b, 77u), "Midi Add");
    const int ma = lastOfType (a, "util.midiadd"), mb = lastOfType (b, "util.midiadd");
    ASSERT_GE (ma, 0);
    EXPECT_EQ (a.findModule (ma)->x, 200 - 300);
    EXPECT_EQ (a.findModule (ma)->y, 80);
    for (int k = 1; k <= 4; ++k)
    {
        const auto id = "note" + juce::String (k);
        EXPECT_EQ (a.findModule (ma)->module->getKnobValue (id), b.findModule (mb)->module->getKnobValue (id));
    }
    int fed = 0;
    // Counts cables rather than modules: one into each of the two synths gives 2.
    for (auto& c : a.cables)
        fed += c.fromModule == ma && c.toSocket == "addMidiIn" ? 1 : 0;
    EXPECT_EQ (fed, 2);

    BrimvaleZuzaderAudioProcessor none;
    none.clearPatch();
    none.addModule ("osc.noise", 0, 0);
    EXPECT_EQ (applyMidiAddTool (none, 1u), juce::String());
    EXPECT_EQ (none.modules.size(), 1u);
}

// The seed's one draw picks the voicing row; every row of the table is met.
TEST (MidiTools, MidiAddVoicingIsTheSeedsRowOfTheTable)
{
    // Columns are note1 to note4, and the row order matters because the draw is used as the index:
    // row 2 expects 3, 7, 10, 12.
    const int voicings[8][4] = { { 7, 12, 19, -12 }, { 4, 7, 12, -12 }, { 3, 7, 10, 12 }, { 5, 7, 12, 17 },
                                 { 7, 14, 19, 24 },  { 4, 11, 14, -12 }, { 3, 10, 14, 17 }, { 7, 12, 16, 24 } };
    std::set<int> rowsMet;
    // Stops as soon as all eight rows have been met. The limit of 400 ends the search if a row
    // never turns up, and the count after the loop then fails.
    for (std::uint32_t seed = 1; rowsMet.size() < 8 && seed < 400; ++seed)
    {
        // Repeats the tool's draw with a fresh Dice of the same seed. This matches only while the
        // voicing is the first thing the tool draws; an earlier draw there would shift the row.
        const int row = Dice (seed).nextInt (8);
        rowsMet.insert (row);
        // A new patch for each seed keeps the lookup below on the module this seed added.
        BrimvaleZuzaderAudioProcessor p;
        p.clearPatch();
        p.addModule ("osc.basic", 0, 0);
        ASSERT_EQ (applyMidiAddTool (p, seed), "Midi Add");
        const int id = lastOfType (p, "util.midiadd");
        ASSERT_GE (id, 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (p.findModule (id)->module->getKnobValue ("note" + juce::String (k + 1)), (float) voicings[row][k])
                << "seed " << seed << " note" << k + 1;
        // Nothing feeds the new module's own input.
        EXPECT_TRUE (into (p, id, "midiIn").empty());
    }
    EXPECT_EQ (rowsMet.size(), 8u);
}
