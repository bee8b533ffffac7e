// The random-preset registry, the "Random Plugin Preset" module and the Save
// Preset file-name completion.

#include "RandomPresetTestSupport.h"
#include "TestSupport.h"
#include "hosting/PresetFileChoice.h"
#include "hosting/RandomPresetModule.h"

#include <gtest/gtest.h>

#include <thread>

using namespace brimvale;
using plugins::RandomPresetModule;
namespace rp = brimvale::plugins::randompreset;

namespace
{
// Runs during static initialisation, before any test body, because the tests look the two
// generators up by id. The helper guards itself with a static flag, so calling it again registers
// nothing twice.
const bool registered = test::registerTestPresetGenerators();

// Creates the module through the registry, so its registered factory is exercised too, and returns
// it prepared at 48 kHz. Returns null when the registry hands back nothing or an object of another
// type.
std::unique_ptr<RandomPresetModule> makeModule()
{
    auto made = createModule (getModuleRegistry(), "osc.randompreset");
    auto* raw = dynamic_cast<RandomPresetModule*> (made.get());
    if (raw == nullptr)
        return nullptr;
    // Ownership moves only once the cast has succeeded. On the early return above, made still
    // deletes the object; here release keeps the two pointers from both deleting it.
    made.release();
    std::unique_ptr<RandomPresetModule> module (raw);
    module->prepare (48000.0);
    return module;
}

// Null both when there is no processor and when it is not the test type, since dynamic_cast of a
// null pointer stays null.
test::TestHostedProcessor* testProcessorOf (const RandomPresetModule& module)
{
    return dynamic_cast<test::TestHostedProcessor*> (module.getPluginProcessor());
}
} // namespace

TEST (RandomPresetRegistry, LooksUpExactlyAndComputesListsOnce)
{
    ASSERT_TRUE (registered);
    EXPECT_NE (rp::findPresetGenerator ("coilhall"), nullptr);
    // "Rollstand" is the display name of coilhall: the lookup goes by id alone.
    EXPECT_EQ (rp::findPresetGenerator ("Rollstand"), nullptr);
    EXPECT_EQ (rp::findPresetGenerator ("nothing"), nullptr);

    const auto* tug = rp::findPresetGenerator ("coilhall");
    // A baseline is needed because another test in this process may have computed the lists
    // already. The count may then rise by one or not at all, hence the "at most" below.
    const int before = test::standInListCalls();
    const auto& first = rp::getPresetLists (*tug);
    const auto& second = rp::getPresetLists (*tug);
    // The same address, not just equal contents: the second call returns the stored lists.
    EXPECT_EQ (&first, &second);
    EXPECT_LE (test::standInListCalls(), before + 1);
    // The test generator's default, which points at "Any", the last of its three kinds.
    EXPECT_EQ (first.defaultKind, 2);

    // No lists function: the empty lists.
    const auto& none = rp::getPresetLists (*rp::findPresetGenerator ("nolists"));
    EXPECT_TRUE (none.kinds.isEmpty() && none.genres.isEmpty() && none.engines.isEmpty());

    // Readers see them by display name, ignoring case.
    const auto sorted = rp::getSortedGenerators();
    // Compares neighbours from the second entry on. Equal names are allowed, and a list of none or
    // one is never indexed.
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE (sorted[i - 1]->displayName.compareIgnoreCase (sorted[i]->displayName), 0);
}

// The callback gets the temporary file and keeps its path in used, so that the test can look for
// leftovers once the call has returned.
TEST (RandomPresetRegistry, SaveViaTemporaryFileLeavesNothingBehind)
{
    juce::File used;
    juce::MemoryBlock out;
    EXPECT_TRUE (rp::saveViaTemporaryFile ("quillon", [&] (const juce::File& f) {
        used = f;
        return f.replaceWithText ("preset");
    }, out));
    EXPECT_EQ (out.toString(), "preset");
    EXPECT_TRUE (used.hasFileExtension ("quillon"));
    EXPECT_FALSE (used.exists());

    // Four bytes without a terminator. They must survive each refused save below, so a caller's
    // block is replaced only on success.
    juce::MemoryBlock untouched ("keep", 4);
    EXPECT_FALSE (rp::saveViaTemporaryFile ("json", [&] (const juce::File& f) {
        used = f;
        // The callback reports success here, yet the file holds no bytes, and that has to count as
        // a failed save.
        return f.create().wasOk(); // an empty file
    }, untouched));
    EXPECT_FALSE (used.exists());
    EXPECT_EQ (untouched.toString(), "keep");
    EXPECT_FALSE (rp::saveViaTemporaryFile ("json", [] (const juce::File&) { return false; }, untouched));
}

TEST (RandomPresetModule, SelectsAPluginAndPlaysOnlyAfterARoll)
{
    const auto* entry = findModuleType (getModuleRegistry(), "osc.randompreset");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.name, "Random Plugin Preset");
    EXPECT_EQ (entry->info.category, 1);
    EXPECT_TRUE (entry->info.params.empty());

    auto module = makeModule();
    ASSERT_NE (module, nullptr);
    // Pinecrest when it offers random presets, else the first by display name.
    EXPECT_EQ (module->selectedPluginId, rp::findPresetGenerator ("pinecrest") != nullptr
                                             ? juce::String ("pinecrest")
                                             : rp::getSortedGenerators().front()->id);
    module->selectPlugin ("coilhall");
    // Selecting a plugin takes over its default kind, 2 for coilhall, and leaves the engine at the
    // first one. It does not load a card, as the null check below shows.
    EXPECT_EQ (module->kind, 2);
    EXPECT_EQ (module->engine, 0);
    EXPECT_EQ (module->getCard(), nullptr);

    // No card type for a generator's id: the roll says so and plays nothing.
    module->selectPlugin ("nolists");
    module->roll();
    // A roll that could not load still counts as rolled; only the status text and the missing card
    // tell the two outcomes apart.
    EXPECT_TRUE (module->rolled);
    EXPECT_EQ (module->statusText, "Could not load nolists");
    EXPECT_EQ (module->getCard(), nullptr);
}

TEST (RandomPresetModule, RollsThroughTheCardUnderItsCallbackLock)
{
    // Declared before the module so that it is destroyed after it: the card type outlives the card
    // made from it.
    test::ScopedHostedCardType card ("coilhall");
    auto module = makeModule();
    module->selectPlugin ("coilhall");
    // Engine 1 is "Original" in the test generator's list, which is where the bracketed word of
    // the status text comes from.
    module->engine = 1;
    module->roll();
    auto* processor = testProcessorOf (*module);
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (module->playingPluginId, "coilhall");
    EXPECT_EQ (module->presetName, "Roll 2");
    EXPECT_EQ (module->statusText, "Rollstand (Original): Roll 2");
    // The test roll writes its arguments down: kind 2, genre 0 and engine 1, followed by the seed.
    EXPECT_TRUE (processor->state.startsWith ("k2g0e1s"));
    // The digits after the first "s" are the seed. It is read as 64 bits because an unsigned
    // 32-bit seed can exceed the range of int.
    const auto seed = processor->state.fromFirstOccurrenceOf ("s", false, false).getLargeIntValue();
    EXPECT_EQ (seed % 2, 1);
    EXPECT_GT (seed, 0);

    // A nameless preset; the same card keeps playing.
    const auto* before = module->getCard().get();
    // Kind 1 makes the test roll return an empty name, and the status then shows "Random preset"
    // in its place.
    module->kind = 1;
    module->roll();
    EXPECT_EQ (module->getCard().get(), before);
    EXPECT_EQ (module->statusText, "Rollstand (Original): Random preset");

    // The audio thread finds the processor locked while a roll changes it.
    auto* gen = const_cast<rp::Generator*> (rp::findPresetGenerator ("coilhall"));
    // The generator is shared by the whole test binary, so its roll is put back below. The
    // replacement also refers to locals of this test and must not outlive it.
    const auto original = gen->roll;
    bool lockedDuringRoll = false;
    gen->roll = [&] (juce::AudioProcessor& p, int, int, int, unsigned int) {
        // The probe needs a thread of its own: a JUCE CriticalSection is re-entrant, so tryEnter
        // on the rolling thread would succeed even while the lock is held.
        std::thread other ([&] {
            lockedDuringRoll = ! p.getCallbackLock().tryEnter();
            // A successful tryEnter has to be paired with exit, or the lock would stay taken by a
            // thread that has ended.
            if (! lockedDuringRoll)
                p.getCallbackLock().exit();
        });
        // Joining before the return makes the flag visible to this thread and keeps the captured
        // references alive while the other thread uses them.
        other.join();
        return juce::String ("x");
    };
    module->roll();
    gen->roll = original;
    EXPECT_TRUE (lockedDuringRoll);
}

TEST (RandomPresetModule, StateRoundTripsAndPlaysWhatItNames)
{
    test::ScopedHostedCardType card ("coilhall");
    juce::String saved;
    {
        // The inner scope destroys this module, so the restored one below can get its state only
        // from the saved text.
        auto module = makeModule();
        module->selectPlugin ("coilhall");
        module->roll();
        saved = module->saveExtraState();
        EXPECT_EQ (module->saveExtraState(), saved);
        auto xml = juce::parseXML (saved);
        ASSERT_NE (xml, nullptr);
        // The order matters as well as the names, because saved states are compared as whole
        // strings.
        const juce::StringArray expectedOrder { "version", "plugin", "kind", "genre", "engine",
                                                "playingEngine", "playing", "preset" };
        // Has to stop the test on a mismatch, since the loop below indexes the attributes by
        // position.
        ASSERT_EQ (xml->getNumAttributes(), expectedOrder.size());
        for (int i = 0; i < expectedOrder.size(); ++i)
            EXPECT_EQ (xml->getAttributeName (i), expectedOrder[i]);
        EXPECT_EQ (xml->getStringAttribute ("playing"), "coilhall");
        ASSERT_NE (xml->getChildByName ("State"), nullptr);

        // A change of the card's own state alone is a new text.
        testProcessorOf (*module)->state = "edited";
        EXPECT_NE (module->saveExtraState(), saved);
        // Saved again so that the text carries "edited", a state no roll writes. Finding it after
        // the restore proves that the card was restored and not rolled anew.
        saved = module->saveExtraState();
    }

    auto restored = makeModule();
    restored->restoreExtraState (saved);
    ASSERT_NE (testProcessorOf (*restored), nullptr);
    EXPECT_EQ (testProcessorOf (*restored)->state, "edited");
    EXPECT_EQ (restored->statusText, "Rollstand (Native): Roll 2");
    EXPECT_EQ (restored->saveExtraState(), saved);

    // One text to restore, the status it should lead to, and whether a card should be playing
    // afterwards.
    struct Case
    {
        const char* text;
        const char* status;
        bool plays;
    };
    const Case cases[] = {
        // A card without a preset generator here plays, and says so.
        { "<RandomPreset plugin=\"coilhall\" playing=\"brimvale\"/>", "Not available here: brimvale", true },
        { "<RandomPreset plugin=\"coilhall\" playing=\"chordwick\"/>", "Not available here: chordwick", true },
        { "<RandomPreset plugin=\"x\" playing=\"../../coilhall\"/>", "Not available here: ../../coilhall", false },
        { "<RandomPreset playing=\"\"/>", "", false },
        { "<randompreset playing=\"coilhall\" preset=\"P\"><State>w=1;h=1;x</State></randompreset>",
          "Rollstand (Native): P", true },
    };
    for (const auto& c : cases)
    {
        // A new module for each text, so no card or status is carried over from the case before.
        auto module = makeModule();
        module->restoreExtraState (c.text);
        EXPECT_EQ (module->statusText, c.status) << c.text;
        EXPECT_EQ (module->getCard() != nullptr, c.plays) << c.text;
    }

    // Not a state of this module: nothing changes.
    for (const char* text : { "", "garbage <", "<Other playing=\"coilhall\"/>" })
    {
        restored->restoreExtraState (text);
        EXPECT_NE (restored->getCard(), nullptr) << text;
        // Comparing the whole saved text covers the attributes and the card's state in one step.
        EXPECT_EQ (restored->saveExtraState(), saved) << text;
    }

    auto clamped = makeModule();
    clamped->restoreExtraState ("<RandomPreset kind=\"-3\" genre=\"-1\" engine=\"1\"/>");
    EXPECT_EQ (clamped->kind, 0);
    EXPECT_EQ (clamped->genre, 0);
    // The text has no playingEngine attribute, so it follows engine, which is 1. Kind and genre
    // are raised from -3 and -1 to 0.
    EXPECT_EQ (clamped->playingEngine, 1);

    // Indices are only raised to 0: beyond a generator's lists they stay as
    // stored (each roll reads its kind, genre and engine itself).
    clamped->restoreExtraState ("<RandomPreset plugin=\"coilhall\" kind=\"9\" genre=\"5\" engine=\"7\" "
                                "playingEngine=\"4\" playing=\"coilhall\"/>");
    EXPECT_EQ (clamped->kind, 9);
    EXPECT_EQ (clamped->genre, 5);
    EXPECT_EQ (clamped->engine, 7);
    EXPECT_EQ (clamped->playingEngine, 4);
    clamped->restoreExtraState ("<RandomPreset plugin=\"nolists\" kind=\"3\" genre=\"2\" engine=\"1\"/>");
    EXPECT_EQ (clamped->kind, 3);
    EXPECT_EQ (clamped->genre, 2);
    EXPECT_EQ (clamped->engine, 1);
}

TEST (RandomPresetModule, PlaysTheCardsOutput)
{
    // Replaces the card's processor with one that puts out a constant 0.5. The explicit cast makes
    // the lambda return the base class pointer.
    test::ScopedHostedCardType card ("coilhall", [] {
        auto* probe = new test::ProbeHostedProcessor (test::ProbeHostedProcessor::stereo());
        probe->forcedOutput = 0.5f;
        return (juce::AudioProcessor*) probe;
    });
    auto module = makeModule();
    module->selectPlugin ("coilhall");
    StereoFrame in, out;
    module->process (&in, &out);
    // Selecting alone must stay silent: there is no card before the first roll.
    EXPECT_EQ (out.left, 0.0f);
    module->roll();
    ASSERT_NE (module->getCard(), nullptr);
    EXPECT_EQ (module->presetName, "Random preset"); // not a processor the roll knows
    float last = 0.0f;
    // Begins a block for each frame and judges only the last of the 100, so the output may take
    // some frames to settle at 0.5.
    for (int i = 0; i < 100; ++i)
    {
        module->beginBlock();
        module->process (&in, &out);
        last = out.left;
    }
    EXPECT_NEAR (last, 0.5f, 1.0e-6f);
}

TEST (RandomPresetModule, WritesThePresetAsThePluginsOwnFile)
{
    test::ScopedHostedCardType card ("coilhall");
    test::TemporaryFolder folder;
    auto module = makeModule();
    // Nothing has been rolled yet. The answer is the same text as for a plugin that refuses to
    // save.
    EXPECT_EQ (module->writePresetTo (folder.folder.getChildFile ("none.tug")), "the plugin could not write it");
    module->selectPlugin ("coilhall");
    module->roll();
    const auto file = folder.folder.getChildFile ("a.tug");
    EXPECT_EQ (module->writePresetTo (file), "");
    // The exact bytes the generator's save produces: the preset's name, a colon, then the
    // processor's state.
    EXPECT_EQ (file.loadFileAsString(), "Roll 2:" + testProcessorOf (*module)->state);
    // The test generator's save refuses in this state. The file must then not exist at all, not
    // even empty.
    testProcessorOf (*module)->state = "nosave";
    EXPECT_EQ (module->writePresetTo (folder.folder.getChildFile ("b.tug")), "the plugin could not write it");
    EXPECT_FALSE (folder.folder.getChildFile ("b.tug").exists());
    // A save that claims success with no bytes is told apart from a refusal.
    testProcessorOf (*module)->state = "empty";
    EXPECT_EQ (module->writePresetTo (folder.folder.getChildFile ("c.tug")), "there was nothing to write");
    EXPECT_FALSE (folder.folder.getChildFile ("c.tug").exists());
}

TEST (PresetFileChoice, AddsTheExtensionAndAsksBeforeReplacingAnotherFile)
{
    test::TemporaryFolder folder;
    const auto dir = folder.folder;
    // Only the last extension is replaced, so my.voice.bank becomes my.voice.syx. By default an
    // extension that differs only in case stays: voice.SYX is left alone.
    const struct
    {
        const char* chosen;
        const char* written;
    } names[] = {
        { "voice.syx", "voice.syx" }, { "voice", "voice.syx" }, { "voice.txt", "voice.syx" },
        { "voice.SYX", "voice.SYX" }, { "my.voice.bank", "my.voice.syx" },
    };
    for (const auto& n : names)
        EXPECT_EQ (plugins::withPresetExtension (dir.getChildFile (n.chosen), "syx"), dir.getChildFile (n.written))
            << n.chosen;
    // Replaced always: the extension exactly as the format writes it.
    for (const auto& n : { std::pair { "voice.SYX", "voice.syx" }, std::pair { "voice.syx", "voice.syx" },
                           std::pair { "voice", "voice.syx" }, std::pair { "voice.txt", "voice.syx" } })
        EXPECT_EQ (plugins::withPresetExtension (dir.getChildFile (n.first), "syx", plugins::ExtensionRule::replaceAlways),
                   dir.getChildFile (n.second))
            << n.first;

    // The three locals record what happened: the files written, how often the question was put,
    // and the reply it gets.
    juce::Array<juce::File> written;
    int questions = 0;
    bool answer = false;
    // Replies at once, on the same call, so each result can be checked right after
    // completePresetFileChoice returns.
    const plugins::OverwriteQuestion ask = [&] (const juce::File&, std::function<void (bool)> reply) {
        ++questions;
        reply (answer);
    };
    const auto write = [&] (const juce::File& f) { written.add (f); };

    // The dialog itself asked about the chosen file; the corrected name is new.
    plugins::completePresetFileChoice (dir.getChildFile ("a"), "syx", write, ask);
    EXPECT_EQ (questions, 0);
    ASSERT_EQ (written.size(), 1);
    EXPECT_EQ (written[0], dir.getChildFile ("a.syx"));

    // The corrected name is another file that exists: asked again.
    dir.getChildFile ("b.syx").replaceWithText ("other");
    plugins::completePresetFileChoice (dir.getChildFile ("b"), "syx", write, ask);
    EXPECT_EQ (questions, 1);
    // The reply was no, so nothing was added to the one file written before.
    EXPECT_EQ (written.size(), 1);
    answer = true;
    plugins::completePresetFileChoice (dir.getChildFile ("b.txt"), "syx", write, ask);
    EXPECT_EQ (questions, 2);
    ASSERT_EQ (written.size(), 2);
    // b.txt was chosen, but the question and the write both concern the corrected name, b.syx.
    EXPECT_EQ (written[1], dir.getChildFile ("b.syx"));

    // Chosen as it stands: the dialog's own question was enough.
    plugins::completePresetFileChoice (dir.getChildFile ("b.syx"), "syx", write, ask);
    // b.syx exists and is written over, yet the count stays at 2.
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (written.size(), 3);
    // An empty File is what a JUCE file chooser gives when it is cancelled; nothing is written.
    plugins::completePresetFileChoice (juce::File(), "syx", write, ask);
    EXPECT_EQ (written.size(), 3);
}

TEST (RandomPresetModule, OpenInPluginPutsThePlayingCardInItsPlace)
{
    test::ScopedHostedCardType card ("coilhall");
    BrimvaleZuzaderAudioProcessor processor (false);
    const int id = processor.addModule ("osc.randompreset", 40, 50);
    ASSERT_GT (id, 0);
    auto* module = dynamic_cast<RandomPresetModule*> (processor.findModule (id)->module.get());
    ASSERT_NE (module, nullptr);
    module->selectPlugin ("coilhall");
    module->roll();
    // Copied before the replacement, because the module leaves the patch there and the pointer to
    // it must not be used afterwards.
    const auto state = testProcessorOf (*module)->state;

    const int replaced = processor.replaceWithPluginCard (id);
    ASSERT_GT (replaced, 0);
    EXPECT_EQ (processor.findModule (id), nullptr);
    auto* instance = processor.findModule (replaced);
    ASSERT_NE (instance, nullptr);
    // The new card's type is the generator's id behind "plugin.".
    EXPECT_EQ (instance->info->id, "plugin.coilhall");
    auto* hosted = dynamic_cast<plugins::HostedPluginModule*> (instance->module.get());
    ASSERT_NE (hosted, nullptr);
    // The state matches the one from before the replacement, so the rolled preset went along and
    // was not lost to a fresh card.
    EXPECT_EQ (dynamic_cast<test::TestHostedProcessor*> (hosted->getHostedProcessor().get())->state, state);
}
