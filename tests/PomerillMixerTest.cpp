// The mixer: track chains made on first use, the parameter accessors, send
// routing with its loop refusal and the release of tracks nothing uses.

#include "PomerillTestRig.h"

#include "SignalTestSupport.h"
#include "engine/ModuleGroupTables.h"

#include <gtest/gtest.h>

using namespace brimvale::test;
using namespace brvl_pomerill;

namespace
{
juce::String typeOf (PomerillProcessor& p, int id)
{
    auto* m = p.inner->findModule (id);
    return m != nullptr && m->info != nullptr ? m->info->id : juce::String();
}
} // namespace

TEST (PomerillMixer, AFreshWorkspaceHasOnlyTheMaster)
{
    PomerillProcessor p;
    const auto& m = p.tracks[0];
    EXPECT_EQ (typeOf (p, m.in), "util.thru");
    EXPECT_EQ (typeOf (p, m.sc), "util.thru");
    EXPECT_EQ (typeOf (p, m.vol), "util.volume");
    EXPECT_EQ (typeOf (p, m.meter), "pomerill.meter");
    EXPECT_EQ (typeOf (p, p.masterOut), "io.audioOut");
    EXPECT_EQ (p.inner->getModuleIds().size(), 5u);
    EXPECT_FLOAT_EQ (p.getTrackVolume (0), 0.8f);
    for (int t = 1; t < 100; ++t)
        ASSERT_FALSE (p.tracks[(size_t) t].exists()) << t;
}

TEST (PomerillMixer, SettersCreateTracksAndLimitValues)
{
    PomerillProcessor p;
    EXPECT_FLOAT_EQ (p.getTrackVolume (5), 0.8f) << "a track never made";
    p.setTrackVolume (5, 3.0f);
    ASSERT_TRUE (p.tracks[5].exists());
    EXPECT_FLOAT_EQ (p.getTrackVolume (5), 2.0f);
    EXPECT_EQ (p.tracks[5].sends[0].target, 0);
    EXPECT_EQ (typeOf (p, p.tracks[5].sends[0].module), "util.volume");

    struct Case
    {
        float pan, stored;
    };
    for (auto c : { Case { -0.25f, -0.25f }, Case { 5.0f, 1.0f }, Case { -7.0f, -1.0f } })
    {
        p.setTrackPan (5, c.pan);
        EXPECT_FLOAT_EQ (p.getTrackPan (5), c.stored) << c.pan;
    }
    // Values that are not numbers leave the track as it was.
    p.setTrackVolume (5, std::numeric_limits<float>::quiet_NaN());
    p.setTrackPan (5, std::numeric_limits<float>::infinity());
    p.setSendLevel (5, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (p.getTrackVolume (5), 2.0f);
    EXPECT_FLOAT_EQ (p.getTrackPan (5), -1.0f);
    EXPECT_EQ (p.tracks[5].sends[0].level, 1.0f);
    p.setTrackInverted (5, true);
    EXPECT_TRUE (p.isTrackInverted (5));
}

// A send plays at the level it was given; only the saved state holds it
// with four decimals, and a reload plays that.
TEST (PomerillMixer, ASendPlaysItsLevelAsSetAndReloadsWithFourDecimals)
{
    PomerillProcessor p;
    p.setTrackVolume (3, 0.5f);
    ASSERT_TRUE (p.tracks[3].exists());
    const struct
    {
        float set, played, reloaded;
    } cases[] = { { 0.333333f, 0.333333f, 0.3333f }, { 1.0f / 172.0f, 1.0f / 172.0f, 0.0058f }, { 1.5f, 1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        p.setSendLevel (3, 0, c.set);
        const auto& send = p.tracks[3].sends[0];
        EXPECT_EQ (send.level, c.played) << c.set;
        auto* module = p.findInnerModule (send.module);
        ASSERT_NE (module, nullptr);
        EXPECT_EQ (module->knobs[(size_t) module->findParamIndex ("level")], c.played) << c.set;

        juce::MemoryBlock state;
        p.getStateInformation (state);
        PomerillProcessor q;
        q.setStateInformation (state.getData(), (int) state.getSize());
        const auto& back = q.tracks[3].sends[0];
        EXPECT_EQ (back.level, c.reloaded) << c.set;
        auto* reloaded = q.findInnerModule (back.module);
        ASSERT_NE (reloaded, nullptr);
        EXPECT_EQ (reloaded->knobs[(size_t) reloaded->findParamIndex ("level")], c.reloaded) << c.set;
    }
}

TEST (PomerillMixer, SendRoutingRefusesLoopsAndRepeatedTargets)
{
    PomerillProcessor p;
    EXPECT_FALSE (p.setSendTarget (3, 1, 3)) << "a track to itself";
    ASSERT_TRUE (p.setSendTarget (3, 0, 4));
    EXPECT_FALSE (p.setSendTarget (3, 1, 4)) << "another send already goes there";
    ASSERT_TRUE (p.setSendTarget (3, 0, 5));
    ASSERT_TRUE (p.setSendTarget (5, 0, 4));
    EXPECT_TRUE (p.sendReaches (4, 3));
    EXPECT_FALSE (p.setSendTarget (4, 0, 3)) << "4 -> 3 -> 5 -> 4";
    EXPECT_TRUE (p.setSendTarget (4, 0, 0)) << "the Master is never a loop";
    EXPECT_FALSE (p.setSendTarget (4, 1, 0)) << "but one send of a track goes there at most";
    EXPECT_FALSE (p.setSendTarget (0, 0, 3)) << "the Master has no sends";
    EXPECT_FALSE (p.setSendTarget (3, 9, 2)) << "nine sends only";
}

TEST (PomerillMixer, RetargetingTheOnlySendReleasesTracksNothingUses)
{
    PomerillProcessor p;
    ASSERT_TRUE (p.setSendTarget (8, 0, 9)); // 8 -> 9 -> Master
    ASSERT_TRUE (p.setSendTarget (7, 0, 8)); // 7 -> 8
    const int released = p.tracks[8].vol;
    ASSERT_TRUE (p.setSendTarget (7, 0, 0));
    EXPECT_FALSE (p.tracks[8].exists());
    EXPECT_FALSE (p.tracks[9].exists()) << "fed only by track 8";
    EXPECT_EQ (p.inner->findModule (released), nullptr);
    EXPECT_TRUE (p.tracks[7].exists());

    ASSERT_TRUE (p.setSendTarget (7, 0, -5));
    EXPECT_EQ (p.tracks[7].sends[0].target, -1);
    EXPECT_EQ (p.tracks[7].sends[0].module, -1);
}

TEST (PomerillMixer, SlotsPlayIntoTheirTrackAndLoadsAreChecked)
{
    PomerillProcessor p;
    EXPECT_FALSE (p.loadSynth (0, "osc.basic"));
    EXPECT_FALSE (p.loadSynth (100, "osc.basic"));
    EXPECT_FALSE (p.loadSynth (3, "osc.nosuchtype"));
    EXPECT_EQ (p.slots[3].synth, -1);

    ASSERT_TRUE (p.loadSynth (3, "osc.basic"));
    const int feed = p.slots[3].feed;
    auto* feedPointer = p.feeds[3].load();
    ASSERT_NE (feedPointer, nullptr);
    EXPECT_EQ (p.getTrackName (3), p.slots[3].name);
    EXPECT_EQ (p.getTrackName (7), "Insert 7");
    ASSERT_TRUE (p.loadSynth (3, "osc.basic"));
    EXPECT_EQ (p.slots[3].feed, feed) << "the note feed is kept";
    EXPECT_EQ (p.feeds[3].load(), feedPointer);
    bool wired = false;
    for (auto& c : p.inner->cables)
        wired = wired || (c.fromModule == p.slots[3].synth && c.toModule == p.tracks[3].in);
    EXPECT_TRUE (wired);

    // A load that fails empties the slot but keeps its note feed, so the
    // next load reuses it: forgetting the feed would leave a stray note feed
    // in the inner patch (and in every saved state) per failed load.
    EXPECT_FALSE (p.loadSynth (3, "osc.nosuchtype"));
    EXPECT_EQ (p.slots[3].synth, -1);
    EXPECT_TRUE (p.slots[3].type.isEmpty() && p.slots[3].name.isEmpty());
    ASSERT_TRUE (p.loadSynth (3, "osc.basic"));
    EXPECT_EQ (p.slots[3].feed, feed);
    EXPECT_EQ (p.feeds[3].load(), feedPointer);
    int noteFeeds = 0;
    for (auto& m : p.inner->modules)
        noteFeeds += m->info->id == "pomerill.notefeed" ? 1 : 0;
    EXPECT_EQ (noteFeeds, 1);
}

TEST (PomerillMixer, AnInsertWithoutAnAudioInputStaysOutOfTheChain)
{
    PomerillProcessor p;
    ASSERT_TRUE (p.setInsert (2, 0, "osc.basic"));
    const int generator = p.tracks[2].fx[0];
    for (auto& c : p.inner->cables)
        EXPECT_NE (c.fromModule, generator);
    bool direct = false;
    for (auto& c : p.inner->cables)
        direct = direct || (c.fromModule == p.tracks[2].in && c.toModule == p.tracks[2].vol);
    EXPECT_TRUE (direct);
    EXPECT_FALSE (p.setInsert (0, 10, "osc.basic"));
    p.clearInsert (100, 0); // nothing happens
}

// A send feeds its target's side-chain bus at full level whatever its own
// level: track 1 (the synth the keyboard plays) sends to track 2 at 0 %, and
// an A/B Fader in track 2's first insert hears the send on its main input
// (A: silence) and the side-chain bus on its second one (B: the synth, as
// loud at a send level of 0 as of 0.3).
TEST (PomerillMixer, AnInsertsSecondInputHearsTheSendInFullAtLevelZero)
{
    const auto render = [] (float listen, float sendLevel) {
        PomerillRig rig;
        auto& p = *rig.processor;
        EXPECT_TRUE (p.loadSynth (1, "osc.basic"));
        EXPECT_TRUE (p.setSendTarget (1, 0, 2));
        p.setSendLevel (1, 0, sendLevel);
        EXPECT_TRUE (p.setInsert (2, 0, "util.abswitch"));
        const int fader = p.tracks[2].fx[0];
        auto* ab = p.findInnerModule (fader);
        EXPECT_NE (ab, nullptr);
        if (ab == nullptr)
            return std::vector<float> {};
        ab->setParameter ("listen", listen);
        bool sideWired = false, busFed = false;
        for (auto& c : p.inner->cables)
        {
            sideWired = sideWired || (c.fromModule == p.tracks[2].sc && c.toModule == fader && c.toSocket == "bIn");
            busFed = busFed || (c.fromModule == p.tracks[1].meter && c.toModule == p.tracks[2].sc);
        }
        EXPECT_TRUE (sideWired);
        EXPECT_TRUE (busFed);
        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        rig.playBlock (1, &on);
        return rig.play (24000);
    };
    const auto side = render (1.0f, 0.0f), sideAgain = render (1.0f, 0.3f), main = render (0.0f, 0.0f);
    ASSERT_EQ (side.size(), 24000u);
    const double level = brimvale::test::rmsOf (side, 4800, 24000);
    EXPECT_GT (level, 0.01) << "the side-chain bus carries the synth";
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (std::vector<float> (side.begin() + 4800, side.end()), 48000.0), 440.0, 2.0);
    EXPECT_NEAR (brimvale::test::rmsOf (sideAgain, 4800, 24000), level, level * 1e-3) << "at full level, not the send's";
    EXPECT_LT (brimvale::test::rmsOf (main, 4800, 24000), 1e-6) << "the main input gets the send at 0 %";
}

// While the song plays, a parameter that an automation clip moves never
// counts as touched; another one moved by hand does, and once the song stops
// the automated one does again.
TEST (PomerillMixer, TouchDetectionSkipsWhatAutomationMovesDuringPlayback)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    p.setTrackVolume (3, 0.5f);
    ASSERT_TRUE (p.tracks[3].exists());
    auto* fader = p.findInnerModule (p.tracks[3].vol);
    ASSERT_NE (fader, nullptr);
    const int level = fader->findParamIndex ("level");
    AutoClip clip;
    clip.track = 1;
    clip.start = 0.0;
    clip.length = 16.0;
    clip.module = p.tracks[3].vol;
    clip.param = level;
    clip.points = { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
    p.song.autos.push_back (clip);
    p.publishSong();
    p.detectTouchedParameter(); // first sight of every parameter
    EXPECT_EQ (p.lastTouched.module, -1);

    p.playSong();
    rig.play (24000);
    ASSERT_EQ (p.playMode.load(), 2);
    const float moved = fader->knobs[(size_t) level];
    EXPECT_NE (moved, 0.5f) << "the clip moves the fader";
    p.detectTouchedParameter();
    EXPECT_EQ (p.lastTouched.module, -1) << "moved by automation";

    p.setTrackVolume (0, 0.3f);
    rig.play (4800);
    EXPECT_NE (fader->knobs[(size_t) level], moved);
    p.detectTouchedParameter();
    EXPECT_EQ (p.lastTouched.module, p.tracks[0].vol) << "the Master fader, moved by hand";
    EXPECT_TRUE (p.lastTouched.label.startsWith ("Master Volume: "));

    p.stop();
    rig.playBlock();
    ASSERT_EQ (p.playMode.load(), 0);
    p.detectTouchedParameter();
    p.setTrackVolume (3, 0.25f);
    p.detectTouchedParameter();
    EXPECT_EQ (p.lastTouched.module, p.tracks[3].vol) << "stopped, the clip's parameter counts again";
    EXPECT_EQ (p.lastTouched.param, level);
    EXPECT_TRUE (p.lastTouched.label.startsWith ("Insert 03 Volume: ")) << p.lastTouched.label;
}

TEST (PomerillMixer, RemovingAnAutomatedModuleClearsItsTargetAtOnce)
{
    PomerillProcessor p;
    ASSERT_TRUE (p.setSendTarget (7, 0, 8));
    AutoClip clip;
    clip.module = p.tracks[8].vol;
    clip.param = 0;
    p.song.autos.push_back (clip);
    p.publishSong();
    ASSERT_EQ (p.getAutoTargets().size(), 1u);
    ASSERT_NE (p.getAutoTargets()[0].module, nullptr);
    ASSERT_TRUE (p.setSendTarget (7, 0, 0)); // releases track 8 and its fader
    EXPECT_EQ (p.getAutoTargets()[0].module, nullptr);
}

TEST (PomerillMixer, SlotListsFollowTheirCategories)
{
    const auto synths = PomerillProcessor::listSynthChoices();
    const auto inserts = PomerillProcessor::listInsertChoices();
    const auto has = [] (const std::vector<PomerillProcessor::Choice>& list, const juce::String& id) {
        return std::any_of (list.begin(), list.end(), [&] (auto& c) { return c.id == id; });
    };
    EXPECT_TRUE (has (synths, "osc.basic"));
    EXPECT_FALSE (has (synths, "plugin.pomerillgui"));
    EXPECT_FALSE (has (inserts, "osc.basic"));
    EXPECT_TRUE (has (synths, "fx.externalplugin"));
    EXPECT_TRUE (has (inserts, "fx.externalplugin"));
    // A plain type a sub-instrument owns stays where the browser's group
    // tables list it, and only there.
    for (const auto& entry : getModuleRegistry())
    {
        const auto& info = entry.info;
        if (info.id.startsWith ("plugin.") || info.ownerId.isEmpty() || ! info.listed)
            continue;
        const bool inTables = isInGroupTable (info);
        if (info.category == soundGeneration)
            EXPECT_EQ (has (synths, info.id), inTables) << info.id;
        else if ((info.category == filters || info.category == effects)
                 && PomerillProcessor::firstAudioIn (info).isNotEmpty() && PomerillProcessor::firstAudioOut (info).isNotEmpty())
            EXPECT_EQ (has (inserts, info.id), inTables) << info.id;
    }
    // Whole hosted cards are offered even though the browser's sections do
    // not list them: instruments in the synth list, effects in the inserts.
    int hostedEffects = 0;
    for (const auto& entry : getModuleRegistry())
    {
        const auto& info = entry.info;
        if (! info.id.startsWith ("plugin.") || info.id.substring (7).containsChar ('.') || info.id == "plugin.pomerillgui")
            continue;
        if (info.category == soundGeneration)
            EXPECT_TRUE (has (synths, info.id)) << info.id;
        if ((info.category == filters || info.category == effects) && PomerillProcessor::firstAudioIn (info).isNotEmpty()
            && PomerillProcessor::firstAudioOut (info).isNotEmpty())
        {
            EXPECT_TRUE (has (inserts, info.id)) << info.id;
            ++hostedEffects;
        }
    }
    EXPECT_GT (hostedEffects, 0);
    EXPECT_TRUE (has (synths, "osc.dxop")) << "an owned type the browser lists";
    EXPECT_TRUE (has (inserts, "fx.tollbell5")) << "an owned type the browser lists";
    for (const auto* list : { &synths, &inserts })
    {
        bool seenHosted = false;
        for (auto& c : *list)
        {
            EXPECT_FALSE (c.id.startsWith ("plugin.") && c.id.substring (7).containsChar ('.')) << c.id;
            EXPECT_FALSE (seenHosted && ! c.hosted) << "plain types come before hosted cards: " << c.id;
            seenHosted = seenHosted || c.hosted;
        }
        // Within each group by name, whatever the case.
        for (size_t i = 1; i < list->size(); ++i)
            if ((*list)[i - 1].hosted == (*list)[i].hosted)
                EXPECT_LE ((*list)[i - 1].name.compareIgnoreCase ((*list)[i].name), 0)
                    << (*list)[i - 1].name << " before " << (*list)[i].name;
    }
    for (auto& c : inserts)
    {
        const auto* entry = findModuleType (getModuleRegistry(), c.id);
        ASSERT_NE (entry, nullptr);
        EXPECT_TRUE (PomerillProcessor::firstAudioIn (entry->info).isNotEmpty()) << c.id;
    }
}

// A track's sound reaches the output through its fader (a linear gain), its
// meter stage (balance: the side away from the pan keeps full level, the
// other falls to 0 at the end; the polarity switch flips the sign), its send's
// level, any track the send goes through, and the Master's own fader and
// meter. Each channel's signed gain is read against the same synth played
// with every gain at 1 and every pan at the centre.
TEST (PomerillMixer, FaderPanPolaritySendAndMasterGiveEachChannelItsGain)
{
    struct Setting
    {
        float volume = 1.0f, pan = 0.0f;
        bool inverted = false;
        float send = 1.0f;
        int via = 0; // 0: straight to the Master; else through that track
        float viaVolume = 1.0f, masterVolume = 1.0f, masterPan = 0.0f;
    };
    const auto render = [] (const Setting& s) {
        PomerillRig rig;
        auto& p = *rig.processor;
        EXPECT_TRUE (p.loadSynth (1, "osc.basic"));
        p.setTrackVolume (1, s.volume);
        p.setTrackPan (1, s.pan);
        p.setTrackInverted (1, s.inverted);
        if (s.via > 0)
        {
            EXPECT_TRUE (p.setSendTarget (1, 0, s.via));
            p.setTrackVolume (s.via, s.viaVolume);
        }
        p.setSendLevel (1, 0, s.send);
        p.setTrackVolume (0, s.masterVolume);
        p.setTrackPan (0, s.masterPan);
        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        rig.playBlock (1, &on);
        std::vector<float> left, right;
        while (left.size() < 24000)
        {
            rig.playBlock();
            left.insert (left.end(), rig.buffer.getReadPointer (0), rig.buffer.getReadPointer (0) + rig.buffer.getNumSamples());
            right.insert (right.end(), rig.buffer.getReadPointer (1), rig.buffer.getReadPointer (1) + rig.buffer.getNumSamples());
        }
        return std::pair { left, right };
    };
    const auto gainOf = [] (const std::vector<float>& out, const std::vector<float>& ref) {
        double dot = 0.0, energy = 0.0;
        for (size_t i = 4800; i < 24000; ++i)
        {
            dot += (double) out[i] * ref[i];
            energy += (double) ref[i] * ref[i];
        }
        return energy > 0.0 ? dot / energy : 0.0;
    };
    const auto [refLeft, refRight] = render (Setting {});
    ASSERT_GT (rmsOf (refLeft, 4800, 24000), 0.01);
    ASSERT_GT (rmsOf (refRight, 4800, 24000), 0.01);

    const auto balance = [] (float pan, bool leftSide) { return std::min (1.0f, leftSide ? 1.0f - pan : 1.0f + pan); };
    Setting cases[8];
    cases[0].volume = 0.5f;
    cases[1].volume = 2.0f;
    cases[1].masterVolume = 0.25f;
    cases[2].pan = -0.5f;
    cases[3].pan = 1.0f;
    cases[4].inverted = true;
    cases[4].pan = 0.25f;
    cases[5].send = 0.3f;
    cases[5].masterPan = -0.75f;
    cases[6].via = 2;
    cases[6].viaVolume = 0.5f;
    cases[6].send = 0.6f;
    cases[7].volume = 0.0f;
    for (const auto& s : cases)
    {
        const auto [left, right] = render (s);
        const double common = (double) s.volume * s.send * (s.via > 0 ? s.viaVolume : 1.0f) * s.masterVolume
                              * (s.inverted ? -1.0 : 1.0);
        const double wantLeft = common * balance (s.pan, true) * balance (s.masterPan, true);
        const double wantRight = common * balance (s.pan, false) * balance (s.masterPan, false);
        const auto trace = "volume " + juce::String (s.volume) + " pan " + juce::String (s.pan) + " send "
                           + juce::String (s.send) + " via " + juce::String (s.via) + " master "
                           + juce::String (s.masterVolume) + "/" + juce::String (s.masterPan);
        EXPECT_NEAR (gainOf (left, refLeft), wantLeft, 1.0e-3 + 1.0e-3 * std::abs (wantLeft)) << trace;
        EXPECT_NEAR (gainOf (right, refRight), wantRight, 1.0e-3 + 1.0e-3 * std::abs (wantRight)) << trace;
    }
}

// The latency a strip shows is the sum of what its track's inserts report:
// 10 ms and 5 ms of delay at 48 kHz are 720 samples; another track's insert
// and a track without inserts add nothing.
TEST (PomerillMixer, InsertLatencyIsTheSumOfTheTracksInserts)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (p.setInsert (3, 0, "util.latency"));
    ASSERT_TRUE (p.setInsert (3, 4, "util.latency"));
    ASSERT_TRUE (p.setInsert (5, 0, "util.latency"));
    p.inner->setModuleParameter (p.tracks[3].fx[0], "coarse", 10.0f);
    p.inner->setModuleParameter (p.tracks[3].fx[4], "coarse", 5.0f);
    p.inner->setModuleParameter (p.tracks[5].fx[0], "coarse", 20.0f);
    rig.play (4800);
    EXPECT_EQ (p.getInsertLatency (3), 720);
    EXPECT_EQ (p.getInsertLatency (5), 960);
    EXPECT_EQ (p.getInsertLatency (0), 0);
    EXPECT_EQ (p.getInsertLatency (7), 0) << "a track that does not exist";
    p.clearInsert (3, 0);
    EXPECT_EQ (p.getInsertLatency (3), 240);
}
