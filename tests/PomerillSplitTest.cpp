// The workspace cards: registration, the nested-instance limits and the
// split into a mixer card that carries the same song.

#include "PomerillTestRig.h"
#include "SignalTestSupport.h"
#include "hosted/pomerill/modules/PomerillRegistration.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

using namespace brimvale::test;
using namespace brvl_pomerill;


TEST (PomerillCards, BothCardsAreRegisteredWithTheirPorts)
{
    const auto* whole = findModuleType (getModuleRegistry(), "plugin.pomerillgui");
    const auto* mixer = findModuleType (getModuleRegistry(), "plugin.pomerillgui.mixer");
    ASSERT_NE (whole, nullptr);
    ASSERT_NE (mixer, nullptr);
    EXPECT_TRUE (whole->info.hasInput ("midiIn"));
    EXPECT_TRUE (whole->info.hasOutput ("audioOut"));
    EXPECT_FALSE (mixer->info.hasInput ("midiIn")) << "a split workspace takes its keys through the rack card";
    EXPECT_TRUE (mixer->info.hasOutput ("audioOut"));
    // The helper modules must be registered so that they can be found by id, but they are marked
    // as not listed.
    for (const char* id : { "pomerill.notefeed", "pomerill.audiofeed", "pomerill.meter" })
    {
        const auto* entry = findModuleType (getModuleRegistry(), id);
        ASSERT_NE (entry, nullptr) << id;
        EXPECT_FALSE (entry->info.listed) << id;
    }
    // Both ids must count as nested instances, since each card holds a patch of its own; the last
    // test here shows them refused at the depth limit.
    EXPECT_TRUE (brimvale::isNestedInstanceType ("plugin.pomerillgui"));
    EXPECT_TRUE (brimvale::isNestedInstanceType ("plugin.pomerillgui.mixer"));
}

TEST (PomerillCards, SplittingGivesAMixerCardWithTheSameSong)
{
    BrimvaleZuzaderAudioProcessor patch;
    const int card = addWorkspaceCard (patch);
    auto* workspace = workspaceOf (patch, card);
    ASSERT_NE (workspace, nullptr);
    ASSERT_TRUE (giveOneA4Song (*workspace));
    workspace->setTrackVolume (1, 0.6f);
    // The volume is set on the source card before the split, so finding 0.6 on the mixer card
    // shows that the track settings travel along with the song.
    workspace->publishSong();

    juce::StringArray groups;
    // The same workspace is split twice in one patch, so the second pass runs while the first
    // pass's four cards are still there.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The returned ports name the modules that now stand for the instance: its sound leaves
        // through the mixer card and its keys enter through the rack.
        const auto ports = buildModulesFromHostedInstance (patch, *workspace, { 100, 100 });
        ASSERT_EQ (ports.audioOuts.size(), 1u);
        auto* mixer = workspaceOf (patch, ports.audioOuts[0].moduleId);
        ASSERT_NE (mixer, nullptr);
        EXPECT_EQ (mixer->splitPart, 4);
        const auto id = mixer->getLinkedGroup();
        EXPECT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
        groups.add (id);
        EXPECT_EQ (mixer->song.clips.size(), 1u);
        EXPECT_FLOAT_EQ (mixer->getTrackVolume (1), 0.6f);
        EXPECT_EQ (mixer->slots[1].type, "osc.basic");
        EXPECT_TRUE (ports.audioIns.empty());
        EXPECT_TRUE (ports.midiOuts.empty());
        EXPECT_EQ (ports.name, "Pomerill DAW");

        // Rack, roll, playlist and mixer in a square from the origin, all
        // of one group; the rack takes the keys.
        ASSERT_EQ (ports.midiIns.size(), 1u);
        // Seen from the origin (100, 100), the columns are 700 apart and the rows 550, which gives
        // 800 and 650.
        const struct
        {
            const char* type;
            int x, y;
        } layout[] = { { "pomerill.part.rack", 100, 100 },
                       { "pomerill.part.roll", 800, 100 },
                       { "pomerill.part.playlist", 100, 650 },
                       { "plugin.pomerillgui.mixer", 800, 650 } };
        for (const auto& l : layout)
        {
            int found = 0;
            // The search covers the whole patch and filters by group. Without the group test the
            // second pass would find two cards of each type.
            for (int moduleId : patch.getModuleIds())
            {
                auto* m = patch.findModule (moduleId);
                if (m == nullptr || m->info == nullptr || m->info->id != l.type || m->module->getLinkedGroup() != id)
                    continue;
                ++found;
                EXPECT_EQ (m->x, l.x) << l.type;
                EXPECT_EQ (m->y, l.y) << l.type;
                // Both sides are truth values, so this checks two things: the rack is the module
                // that takes the keys, and no other card is.
                EXPECT_EQ (moduleId == ports.midiIns[0].moduleId, juce::String (l.type) == "pomerill.part.rack") << l.type;
            }
            EXPECT_EQ (found, 1) << l.type;
        }
    }
    EXPECT_NE (groups[0], groups[1]) << "each split is a group of its own";
}

TEST (PomerillCards, APatternClipSoundsThroughTheCard)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (p.loadSynth (1, "osc.basic"));
    // Two beats last one second here, so the note ends near sample 48000. Note 69 is A4, 440 Hz.
    p.song.patterns[1].notes = { { 0.0, 2.0, 69, 1.0f } };
    // The clip runs on to beat 4, the end of the two seconds played. Silence in the second half
    // therefore comes from the note's length and not from the clip's end.
    p.song.clips.push_back (patternClip (0.0, 4.0));
    p.publishSong();
    p.playSong();
    const auto out = rig.play (48000 * 2); // two seconds: the note lasts one
    // The window from 0.1 s to about 0.83 s leaves out the attack and the end of the note, which
    // would disturb the count of zero crossings.
    const std::vector<float> held (out.begin() + 4800, out.begin() + 40000);
    EXPECT_NEAR (zeroCrossingFrequency (held, 48000.0), 440.0, 1.0);
    EXPECT_GT (peakOf (held), 0.1f);
    // Starting at 1.25 s gives the sound a quarter of a second to fade after the note ends.
    const std::vector<float> after (out.begin() + 60000, out.begin() + 90000);
    EXPECT_LT (peakOf (after), 1.0e-3f) << "the note ends at its length";
}

TEST (PomerillCards, TheInnerPatchSitsOneLevelDeeperAndRefusesWorkspacesAtTheLimit)
{
    PomerillProcessor top;
    EXPECT_EQ (top.inner->nestingLevel, 1);
    EXPECT_TRUE (top.inner->canAddModuleType ("osc.basic"));

    // The level is shared state that a processor picks up while it is constructed. It must be set
    // before the constructor runs and put back right after, or patches made later in the same
    // process would start at the limit too.
    const int saved = factoryNestingLevel();
    factoryNestingLevel() = maxNestingLevel; // made by a patch already nested as deep as it goes
    PomerillProcessor deep;
    factoryNestingLevel() = saved;
    // The level stops at the limit instead of going one above it.
    EXPECT_EQ (deep.inner->nestingLevel, maxNestingLevel);
    for (const char* id : { "plugin.pomerillgui", "plugin.pomerillgui.mixer", "plugin.brimvale" })
    {
        // The refusal is given twice, as a plain no and as a text to show, and the two must agree
        // for each of these types.
        EXPECT_FALSE (deep.inner->canAddModuleType (id)) << id;
        EXPECT_TRUE (deep.inner->getModuleTypeRefusal (id).isNotEmpty()) << id;
    }
}
