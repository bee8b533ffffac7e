// A Starwell sound taken apart into its stage modules: which stages and
// cables a setting gives, the values they take over, and the split init sound
// played through the render command.

#include "CardRenderSupport.h"
#include "SplitTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/starwell/StarwellParameters.h"
#include "hosted/starwell/StarwellProcessor.h"
#include "hosted/starwell/StarwellRandom.h"
#include "hosted/starwell/StarwellSplit.h"
#include "hosted/starwell/StarwellStageModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace brvl_starwell::starwell;
using namespace brimvale::test;

namespace
{
// The builder lambda holds the source processor by reference, so the processor has to be declared
// before the split and still exist when the builder runs. Tests name a stage by what follows the
// prefix, so "osc" means plugin.starwell.osc.
struct StarwellSplitSplit : brimvale::test::SplitPatch
{
    // The position checks of the init sound test rest on this default origin, so moving it means
    // changing the coordinates expected there.
    explicit StarwellSplitSplit (StarwellProcessor& source, juce::Point<int> origin = { 100, 50 })
        : SplitPatch ("plugin.starwell.", origin,
                      [&source] (auto& patch, juce::Point<int> at) { return buildStarwellStageModules (patch, source, at); })
    {
    }
};

// The pairs are Starwell's own parameter numbers with raw table values, not the shifted values a
// stage stores: raw 0 on a signed row shows up as -64 in the module. They are applied in list
// order, so a number given twice ends on its last value.
void set (StarwellProcessor& p, std::initializer_list<std::pair<int, int>> values)
{
    for (const auto& [number, value] : values)
        setStarwellParamByNumber (p.apvts, number, value);
}
} // namespace

// The counts here are the baseline for the table of settings further down, where a case adds
// stages to this chain or takes them away.
TEST (StarwellSplit, InitSoundGivesTheFullChainWithoutRingArpOrChainCables)
{
    StarwellProcessor source;
    StarwellSplitSplit s (source);
    // Three oscillators, three envelopes and two LFOs make 8. The other 14 are single stages:
    // noise, mixer, filter, amp, output and the nine effect stages from the vocoder to the panner.
    EXPECT_EQ (s.added.size(), 22u);
    EXPECT_TRUE (s.of ("ring").empty());
    EXPECT_TRUE (s.of ("arp").empty());
    ASSERT_EQ (s.of ("osc").size(), 3u);
    ASSERT_EQ (s.of ("env").size(), 3u);
    ASSERT_EQ (s.of ("lfo").size(), 2u);

    const int output = s.one ("output");
    ASSERT_EQ (s.ports.audioOuts.size(), 1u);
    EXPECT_EQ (s.ports.audioOuts[0].moduleId, output);
    EXPECT_EQ (s.ports.audioOuts[0].portId, "audioOut");
    EXPECT_TRUE (s.ports.audioIns.empty());
    EXPECT_TRUE (s.ports.midiIns.empty() && s.ports.midiOuts.empty() && s.ports.sideIns.empty());
    EXPECT_EQ (s.ports.name, "Starwell");

    for (int id : s.of ("osc"))
    {
        // The voices value is an index into a list that starts with "mono" and "2", so 15 stands
        // for "16".
        EXPECT_EQ (s.value (id, "voices"), 15.0f);
        EXPECT_EQ (s.value (id, "legato"), 0.0f);
    }
    EXPECT_EQ (s.value (s.one ("noise"), "voices"), 15.0f);
    EXPECT_EQ (s.cablesInto (s.one ("delay"), "chainIn"), 0);
    EXPECT_EQ (s.cablesInto (s.one ("reverb"), "chainIn"), 0);
    EXPECT_EQ (s.cablesInto (s.one ("vocoder"), "modIn"), 0);
    EXPECT_EQ (s.cablesInto (s.of ("osc")[2], "fmIn"), 0);
    // The level is the neutral 1.0 while nothing is chained. A morph with the reverb first raises
    // it instead of adding a chain cable.
    EXPECT_FLOAT_EQ (s.value (s.one ("fxmix"), "reverbLevel"), 1.0f);

    // Four sources into the mixer, audio and level each; the chain ends in the output.
    const int mixer = s.one ("mixer");
    EXPECT_EQ (s.cablesInto (mixer, "audioIn"), 4);
    // The mixer scales its sum by the total of these levels, so a source wired with audio but no
    // level would make the mix too loud.
    EXPECT_EQ (s.cablesInto (mixer, "levelIn"), 4);
    EXPECT_TRUE (s.cable (s.one ("panner"), "audioOut", output, "audioIn"));
    EXPECT_TRUE (s.cable (s.of ("env")[0], "envOut", s.one ("amp"), "envIn"));
    EXPECT_TRUE (s.cable (s.of ("env")[2], "envOut", s.of ("lfo")[1], "env3In"));

    // Placed at the origin plus the stage's offset.
    EXPECT_EQ (s.patch.findModule (s.of ("osc")[0])->x, 100);
    // With the origin at 100, 50 the output stage has the offset 4700, 600, while the first
    // oscillator sits at offset 0 across.
    EXPECT_EQ (s.patch.findModule (output)->x, 4800);
    EXPECT_EQ (s.patch.findModule (output)->y, 650);
}

TEST (StarwellSplit, SettingsChooseStagesAndCables)
{
    struct Case
    {
        const char* what;
        // The number pairs behind this list live as long as the table because Case is an aggregate
        // filled with braces. Give Case a constructor that stores the list and the pairs would be
        // gone before the loop reads them.
        std::initializer_list<std::pair<int, int>> values;
        size_t stages;
        // An empty check means that the number of stages is all the case compares.
        std::function<void (const StarwellSplitSplit&)> check;
    };
    const Case cases[] = {
        { "effects bypassed", { { 279, 1 } }, 13,
          [] (const StarwellSplitSplit& s) {
              // Bypassing the effects removes all nine stages between amp and output, so 22
              // becomes 13 and the amp has to feed the output directly. Ring and arpeggiator lie
              // outside that group, which is why the next case counts 15.
              EXPECT_TRUE (s.cable (s.one ("amp"), "audioOut", s.one ("output"), "audioIn"));
              EXPECT_TRUE (s.of ("vocoder").empty());
          } },
        { "bypassed with ring and arpeggiator", { { 279, 1 }, { 134, 10 }, { 245, 1 } }, 15, nullptr },
        { "mono", { { 344, 1 } }, 22,
          [] (const StarwellSplitSplit& s) {
              for (int id : s.of ("osc"))
              {
                  // Index 0 is "mono". The one setting has to reach two parameters here, the voice
                  // count and legato, and legato on the envelopes and LFOs as well.
                  EXPECT_EQ (s.value (id, "voices"), 0.0f);
                  EXPECT_EQ (s.value (id, "legato"), 1.0f);
              }
              // The noise stage has a voices parameter but no legato, so this is all there is to
              // compare on it.
              EXPECT_EQ (s.value (s.one ("noise"), "voices"), 0.0f);
              for (const char* part : { "env", "lfo" })
                  for (int id : s.of (part))
                      EXPECT_EQ (s.value (id, "legato"), 1.0f) << part;
          } },
        { "triggering S/M/S", { { 238, 5 } }, 22,
          [] (const StarwellSplitSplit& s) {
              const auto env = s.of ("env");
              // The trigger choices are Multi at 0 and Single at 1, so S/M/S has to arrive as 1,
              // 0, 1 over the three envelopes.
              EXPECT_EQ (s.value (env[0], "trigger"), 1.0f);
              EXPECT_EQ (s.value (env[1], "trigger"), 0.0f);
              EXPECT_EQ (s.value (env[2], "trigger"), 1.0f);
          } },
        { "reverb first, full morph", { { 346, 4 }, { 277, 127 } }, 22,
          [] (const StarwellSplitSplit& s) {
              // The morph at its top of 127 lifts the reverb level from 1.0 to 1.5, which is also
              // the maximum of that parameter.
              EXPECT_FLOAT_EQ (s.value (s.one ("fxmix"), "reverbLevel"), 1.5f);
              EXPECT_EQ (s.cablesInto (s.one ("delay"), "chainIn"), 0);
          } },
        { "chorus into delay and reverb", { { 346, 15 }, { 277, 100 } }, 22,
          [] (const StarwellSplitSplit& s) {
              EXPECT_TRUE (s.cable (s.one ("chorus"), "audioOut", s.one ("delay"), "chainIn"));
              // The morph amount arrives as the chain level unscaled, 100 staying 100, and it sits
              // on the stage that receives the cable.
              EXPECT_EQ (s.value (s.one ("delay"), "chain"), 100.0f);
              EXPECT_EQ (s.cablesInto (s.one ("reverb"), "chainIn"), 0);
              EXPECT_FLOAT_EQ (s.value (s.one ("fxmix"), "reverbLevel"), 1.0f);
          } },
        { "delay into reverb", { { 346, 1 }, { 277, 30 } }, 22,
          [] (const StarwellSplitSplit& s) {
              EXPECT_TRUE (s.cable (s.one ("delay"), "audioOut", s.one ("reverb"), "chainIn"));
              EXPECT_EQ (s.value (s.one ("reverb"), "chain"), 30.0f);
          } },
        { "one ring depth off centre", { { 135, 65 } }, 23,
          [] (const StarwellSplitSplit& s) {
              // Raw 64 is the centre of a signed row, so 65 is the smallest step upwards, and that
              // is already enough for the split to build the ring stage.
              const int ring = s.one ("ring");
              EXPECT_TRUE (s.cable (s.of ("osc")[2], "waveOut", ring, "osc3In"));
              EXPECT_TRUE (s.cable (ring, "audioOut", s.one ("mixer"), "audioIn"));
          } },
        { "2x3 ring path", { { 143, 10 } }, 23, nullptr },
        { "arpeggiator", { { 245, 1 } }, 23,
          [] (const StarwellSplitSplit& s) {
              const int arp = s.one ("arp");
              // An arpeggio has to reach all four sound sources, so the three oscillators and the
              // noise are checked one by one.
              for (int id : s.of ("osc"))
                  EXPECT_TRUE (s.cable (arp, "midiOut", id, "addMidiIn"));
              EXPECT_TRUE (s.cable (arp, "midiOut", s.one ("noise"), "addMidiIn"));
          } },
        { "vocoder on the card input, oscillator 2 on Audio In 2", { { 320, 40 }, { 325, 0 }, { 41, 3 } }, 22,
          [] (const StarwellSplitSplit& s) {
              ASSERT_EQ (s.ports.audioIns.size(), 2u);
              EXPECT_EQ (s.ports.audioIns[0].moduleId, s.one ("vocoder"));
              EXPECT_EQ (s.ports.audioIns[0].portId, "extIn");
              // Number 41 is the type row of oscillator 2, 40 above row 1 of oscillator 1, and its
              // value 3 is "Audio In 2". The order of the list counts too: the vocoder's input
              // comes before the oscillator's.
              EXPECT_EQ (s.ports.audioIns[1].moduleId, s.of ("osc")[1]);
          } },
        { "vocoder on oscillators 1 and 3", { { 320, 40 }, { 325, 5 } }, 22,
          [] (const StarwellSplitSplit& s) {
              const int vocoder = s.one ("vocoder");
              EXPECT_TRUE (s.cable (s.of ("osc")[0], "waveOut", vocoder, "modIn"));
              EXPECT_TRUE (s.cable (s.of ("osc")[2], "waveOut", vocoder, "modIn"));
              // Both waves end at the same port. The count of 2 rules out a stray cable from
              // oscillator 2.
              EXPECT_EQ (s.cablesInto (vocoder, "modIn"), 2);
              EXPECT_TRUE (s.ports.audioIns.empty());
          } },
        { "FM from oscillator 2 and the noise", { { 347, 20 }, { 348, 5 } }, 22,
          [] (const StarwellSplitSplit& s) {
              const int osc3 = s.of ("osc")[2];
              EXPECT_TRUE (s.cable (s.of ("osc")[1], "waveOut", osc3, "fmIn"));
              EXPECT_TRUE (s.cable (s.one ("noise"), "waveOut", osc3, "fmIn"));
              EXPECT_EQ (s.cablesInto (osc3, "fmIn"), 2);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case keeps the settings of one row from leaking into the next.
        StarwellProcessor source;
        set (source, c.values);
        StarwellSplitSplit s (source);
        EXPECT_EQ (s.added.size(), c.stages);
        if (c.check)
            c.check (s);
    }
}

TEST (StarwellSplit, StagesTakeTheirInstancesNumbersAndReadThemBack)
{
    StarwellProcessor source;
    // Osc 3's own rows sit 80 above Osc 1's, its shared rows are Osc 1's;
    // Env 1 reads Envelope 1's numbers, Env 3 the Env 2 rows plus 12.
    set (source, { { 84, 0 }, { 81, 1 }, { 274, 90 }, { 4, 127 }, { 201, 33 }, { 226, 77 }, { 327, 1 },
                   { 147 + 14, 99 } });
    // It is left untouched, so it supplies the table default for a number that the source did not
    // change.
    StarwellProcessor reference; // defaults for comparison
    StarwellSplitSplit s (source);
    const auto osc = s.of ("osc");
    const auto env = s.of ("env");
    const auto lfo = s.of ("lfo");
    // Number 84 is row 4 plus 80, so raw 0 lands on oscillator 3 and is stored as 0 - 64 = -64.
    // Oscillator 1 takes number 4 itself, 127 - 64 = 63.
    EXPECT_EQ (s.value (osc[2], "fine"), -64.0f);
    EXPECT_EQ (s.value (osc[2], "type"), 1.0f);
    EXPECT_EQ (s.value (osc[0], "fine"), 63.0f);
    for (int id : osc)
        EXPECT_EQ (s.value (id, "drift"), 90.0f);
    EXPECT_EQ (s.value (env[0], "attack"), 33.0f);
    EXPECT_EQ (s.value (env[0], "delay"), 0.0f);
    EXPECT_EQ (s.value (env[0], "ampEnv"), 1.0f);
    EXPECT_EQ (s.value (env[0], "constantGate"), 1.0f);
    EXPECT_EQ (s.value (env[2], "attack"), 77.0f);
    // Only 226, which is 214 + 12, was changed. Envelope 2 reads 214 and must still hold the
    // default, or the offset has leaked between the two envelopes.
    EXPECT_EQ (s.value (env[1], "attack"), (float) readStarwellParam (reference, 214));
    // The second LFO's rows sit 14 above the first one's, so its speed is number 161.
    EXPECT_EQ (s.value (lfo[1], "speed"), 99.0f);

    // What the stage reads back by number is Starwell's raw value again.
    s.patch.prepareToPlay (48000.0, 64);
    auto* stage = dynamic_cast<HwModule*> (s.patch.findModule (osc[2])->module.get());
    ASSERT_NE (stage, nullptr);
    // A stage answers to the numbers of the first instance whichever one it was built from:
    // oscillator 3 is asked for 4, not 84, and gives -64 + 64 = 0.
    EXPECT_EQ (stage->rawValue (4), 0);
    EXPECT_EQ (stage->rawValue (1), 1);
    auto* first = dynamic_cast<HwModule*> (s.patch.findModule (osc[0])->module.get());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->rawValue (4), 127);

    // Conversions: choices by index, signed rows around 64, a number without a row as it is.
    EXPECT_EQ (starwellToModuleValue (4, 0), -64.0f);
    EXPECT_EQ (starwellToModuleValue (5, 100), 100.0f);
    EXPECT_EQ (starwellToModuleValue (318, 7), 7.0f);
    EXPECT_EQ (readStarwellParam (reference, 318), 0);
    EXPECT_EQ (readStarwellParam (reference, 5), 100);
}

TEST (StarwellSplit, SplitInitSoundPlaysA4ThroughTheRenderCommand)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("split.brim");
    {
        // The inner block destroys both processors before the render starts, so the sound can come
        // from the saved file alone.
        StarwellProcessor source;
        BrimvaleZuzaderAudioProcessor patch;
        patch.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& p) {
            const auto ports = buildStarwellStageModules (p, source, { 60, 60 });
            p.wirePatchPorts (ports, false);
            return ports.name;
        });
        ASSERT_TRUE (patch.savePatchFile (file));
    }
    const auto rendered = renderHalfSecondOfA4 (file, true);
    ASSERT_EQ (rendered.error, juce::String());
    // This also guards the slice below, which reads up to sample 21600 without a check of its own.
    ASSERT_GT (rendered.left.size(), (size_t) 24000);
    EXPECT_TRUE (std::all_of (rendered.left.begin(), rendered.left.end(), [] (float v) { return std::isfinite (v); }));
    // At 48 kHz this is the stretch from 50 ms to 450 ms, which leaves the start and the end of
    // the note out of the level and pitch measurements.
    const std::vector<float> held (rendered.left.begin() + 2400, rendered.left.begin() + 21600);
    EXPECT_GT (rmsOf (held, 0, held.size()), 0.02);
    EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 1.0);
}

TEST (StarwellSplit, RegisteredLoaderRefusesHostileFilesAndOtherProcessors)
{
    const auto* entry = brimvale::plugins::findPluginEntry ("starwell");
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry->presetLoader);
    ASSERT_TRUE (entry->patchConverter);

    TemporaryFolder temp;
    StarwellProcessor saved;
    setStarwellParamByNumber (saved.apvts, 5, 77);
    const auto good = temp.folder.getChildFile ("Good.starwell");
    ASSERT_TRUE (saved.savePatchFile (good));
    const auto text = good.loadFileAsString();

    // The first two bodies are made from a file that loads, so the one change in each of them is
    // what the loader has to refuse.
    const std::pair<const char*, juce::String> hostile[] = {
        { "cut inside its last tag", text.dropLastCharacters (4) },
        { "another root", text.replace ("STARWELL", "KESTREL") },
        { "entity declaration", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"y\">]><STARWELL/>" },
        { "deep nesting", juce::String::repeatedString ("<a>", 400) },
        { "not text", juce::String::charToString (1) + juce::String::charToString (0x7f) + "\xff" },
        { "empty", {} },
    };
    StarwellProcessor p;
    // 12 differs from the table default of 100 and from the 77 in the good file, so a reset or a
    // partial load would both show in the state.
    setStarwellParamByNumber (p.apvts, 5, 12);
    juce::MemoryBlock before;
    p.getStateInformation (before);
    for (const auto& [what, body] : hostile)
    {
        const auto file = temp.folder.getChildFile ("bad.starwell");
        ASSERT_TRUE (file.replaceWithText (body));
        EXPECT_FALSE (entry->presetLoader (p, file)) << what;
        juce::MemoryBlock after;
        p.getStateInformation (after);
        // Returning false is not enough: a refused file must leave the whole state as it was, byte
        // for byte.
        EXPECT_EQ (after, before) << what;
    }
    EXPECT_FALSE (entry->presetLoader (p, temp.folder.getChildFile ("missing.starwell")));

    // The file is the good one here, so the refusal has to come from the type of the processor.
    juce::AudioProcessorGraph notStarwell;
    EXPECT_FALSE (entry->presetLoader (notStarwell, good));

    // Loading the good file last shows that the refusals before it have left the processor able to
    // load.
    ASSERT_TRUE (entry->presetLoader (p, good));
    EXPECT_EQ (readStarwellParam (p, 5), 77);
    EXPECT_EQ (p.getPatchName(), "Good");
}
