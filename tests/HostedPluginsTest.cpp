/*
 * Checks the hosted plugin layer from its fixed record table up to running cards. A record becomes
 * a HostedPluginInfo, the info becomes a module descriptor with ports, and a card built from the
 * info owns a processor made by the info's factory. The processor factory, sample exchange and
 * importer maps are shared by the whole process, as is the module registry, so a test that
 * registers under a sub-instrument's id has to save what was there and put it back. Most cards
 * play TestHostedProcessor, whose public fields let a test see what the card passed on and set
 * what it will answer.
 */
#include "HostedTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include <set>

using namespace brimvale::plugins;
using brimvale::test::TestHostedProcessor;

namespace
{
// A card type registered the way a sub-instrument registers its card, under a
// test-only type id.
struct TestCoilhallCard : HostedPluginModule
{
    using HostedPluginModule::HostedPluginModule;
};

const HostedPluginInfo& getTestCardInfo()
{
    // A function-local static is built on the first call, so the info is complete however early
    // the registration below asks for it, and the returned reference stays valid for the rest of
    // the process.
    static const HostedPluginInfo info = [] {
        auto i = makeHostedPluginInfo ("coilhall");
        // Only the type id changes. The plugin id stays "coilhall", so the card still takes that
        // record's name and ports, while the registry sees a type distinct from "plugin.coilhall".
        i.typeId = "util.testhostedcard";
        i.createProcessor = [] { return new TestHostedProcessor(); };
        return i;
    }();
    return info;
}
} // namespace

// The last test looks this type up without registering it itself, so it depends on this line.
BRIMVALE_REGISTER_HOSTED_CARD (TestCoilhallCard, getTestCardInfo)

namespace
{
// Flattens the ports to text such as "in:audioIn" in descriptor order. Comparing two such lists
// therefore checks direction, id and order at once.
std::vector<juce::String> portIds (const ModuleInfo& info)
{
    std::vector<juce::String> ids;
    for (auto& p : info.ports)
        ids.push_back ((p.direction == PortInfo::input ? "in:" : "out:") + p.id);
    return ids;
}
} // namespace

TEST (HostedTable, HoldsTheFortyThreeRecordsWithUniqueIds)
{
    const auto& table = getHostedPluginTable();
    // The count is pinned, so adding or removing a record means changing this number too.
    ASSERT_EQ (table.size(), 43u);
    // Equal addresses show that both calls hand out the same table. The entry and lookup tests
    // take pointers into it.
    EXPECT_EQ (&table, &getHostedPluginTable());

    std::set<juce::String> ids;
    for (auto& r : table)
    {
        const juce::String id (r.id);
        // insert gives false in its second member when the id is already in the set, which is how
        // a duplicate shows.
        EXPECT_TRUE (ids.insert (id).second) << id;
        EXPECT_EQ (id, id.toLowerCase());
        // With no dot, space or capital allowed in an id, "plugin." + id splits in one way only,
        // and test ids such as "test.host" can't collide with a record.
        EXPECT_TRUE (id.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789")) << id;
        EXPECT_TRUE (r.category == 1 || r.category == 3 || r.category == 4) << id;
        EXPECT_GT (r.width, 0) << id;
        EXPECT_GT (r.height, 0) << id;
        // The top byte is the alpha, so a colour like 0xffb07cf0 gives 0xff here: fully opaque.
        EXPECT_EQ ((r.colour >> 24), 0xffu) << id;
        EXPECT_GT (juce::String (r.description).length(), 40) << id;
        // A label is present exactly when there is a side input. A record without one leaves the
        // pointer null, and its info falls back to the default label.
        EXPECT_EQ (r.sideInLabel != nullptr, r.sideIn) << id;
        // Every record's card is a type of the delivered catalogue.
        const auto& order = getCatalogueOrder();
        // The catalogue holds plain char pointers. Comparing through juce::String compares the
        // text, not the addresses.
        EXPECT_NE (std::find_if (order.begin(), order.end(), [&] (const char* t) { return ("plugin." + id) == t; }),
                   order.end())
            << id;
    }
    // The first and last ids pin the ends of the table's order, which the entry list follows index
    // by index.
    EXPECT_EQ (juce::String (table.front().id), "starwell");
    EXPECT_EQ (juce::String (table.back().id), "lookwell");
}

TEST (HostedTable, CardsDescribeWhatTheyCarry)
{
    struct Row
    {
        const char* id;
        // One string means the whole description must equal it; several mean that each must occur
        // somewhere in it.
        std::vector<const char*> says;
    };
    const Row rows[] = {
        { "chordwick",
          { "Adds notes around the ones you play - manual, scale and custom modes, animation, humanize and decay. Its "
            "Midi Out plays whatever is patched to it; Audio Out is its Audit sine." } },
        { "pinecrestfx",
          { "Pinecrest's drive, liquid filter (with its envelope, on the input level or on Midi In) and chorus as an "
            "effect, in both models: Native and Original." } },
        { "quillon",
          { "The four-sound transwave synth: two transwave oscillators per sound, the arpeggiator, the insert effects, "
            "global reverb and the performance macros." } },
        { "duskfold",
          { "Opaltone's effects as a rack: Chorus, Delay, Phaser and Reverb (with Freeze), each with its own switch." } },
        { "binwise",
          { "Two spectrograms over each other: the sound on Audio In and the one on Side In, to see where they clash. "
            "Audio passes through unchanged." } },
        { "starwell", { "three oscillators", "oscillator matrix", "filter matrix", "42-band vocoder", "effects",
                        "Audio In feeds its audio-in oscillators and the vocoder" } },
    };
    for (const auto& row : rows)
    {
        const auto* record = findHostedPluginRecord (row.id);
        // The assertion ends the test here on a missing record, before the pointer is read.
        ASSERT_NE (record, nullptr) << row.id;
        const juce::String description (record->description);
        if (row.says.size() == 1)
            EXPECT_EQ (description, juce::String (row.says.front())) << row.id;
        else
            for (const auto* part : row.says)
                EXPECT_TRUE (description.contains (part)) << row.id << ": " << part;
    }
}

TEST (HostedTable, LookupsAreExact)
{
    auto* lumaro = findHostedPluginRecord ("lumaro");
    ASSERT_NE (lumaro, nullptr);
    // Subtracting the start of the table from the record's address gives its index counted from
    // zero, so the twelfth record is 11.
    EXPECT_EQ (lumaro - getHostedPluginTable().data(), 11); // record 12
    EXPECT_EQ (juce::String (lumaro->presetPatterns), "*.rozoz");

    // Near misses of "lumaro": other case, a space on either side, a cut-off name and the full
    // type id. None is trimmed, folded or matched by prefix, and both lookups answer null.
    for (auto* id : { "Lumaro", "lumaro ", " lumaro", "lumar", "plugin.lumaro", "", "nosuchplugin" })
    {
        EXPECT_EQ (findHostedPluginRecord (id), nullptr) << id;
        EXPECT_EQ (findPluginEntry (id), nullptr) << id;
    }

    auto* chordwick = findHostedPluginRecord ("chordwick");
    ASSERT_NE (chordwick, nullptr);
    EXPECT_TRUE (chordwick->midiIn && chordwick->midiOut && ! chordwick->audioIn);
    EXPECT_EQ (chordwick->category, 4);
}

TEST (HostedTable, InfoTakesTheRecordOrKeepsItsDefaults)
{
    const auto voxmire = makeHostedPluginInfo ("voxmire");
    EXPECT_EQ (voxmire.typeId, "plugin.voxmire");
    EXPECT_EQ (voxmire.name, "Voxmire");
    EXPECT_TRUE (voxmire.sideIn && voxmire.audioIn && ! voxmire.midiIn);
    EXPECT_EQ (voxmire.sideInLabel, "Mod In");
    EXPECT_EQ (voxmire.category, 3);
    EXPECT_EQ (voxmire.width, 980);
    EXPECT_EQ (voxmire.height, 520);
    EXPECT_EQ (voxmire.colour, 0xffb07cf0u);
    // The info carries no factory of its own. Tests that need a processor set createProcessor
    // before they build the card.
    EXPECT_FALSE (voxmire.createProcessor);

    EXPECT_EQ (makeHostedPluginInfo ("binsqueeze").sideInLabel, "Side In");
    EXPECT_EQ (makeHostedPluginInfo ("starwell").sideInLabel, "Mod In"); // no side input: the default label

    // An unknown id is no error: it gives an info with empty names and the default category, size
    // and label. "Voxmire" is the display name of a real record and still counts as unknown, since
    // only the id is a key.
    for (auto* id : { "nosuchplugin", "Voxmire", "" })
    {
        const auto unknown = makeHostedPluginInfo (id);
        EXPECT_TRUE (unknown.id.isEmpty() && unknown.typeId.isEmpty() && unknown.name.isEmpty()) << id;
        EXPECT_EQ (unknown.category, 1);
        EXPECT_EQ (unknown.width, 800);
        EXPECT_EQ (unknown.height, 500);
        EXPECT_EQ (unknown.colour, 0u);
        EXPECT_EQ (unknown.sideInLabel, "Mod In");
        EXPECT_FALSE (unknown.midiIn || unknown.midiOut || unknown.audioIn || unknown.sideIn);
    }
}

TEST (HostedRegistries, ProcessorFactoriesGivePreparedProcessorsOrNothing)
{
    // Three ways to end up without a processor all give null: no entry for the id, an entry
    // holding an empty function, and a factory that itself returns null.
    EXPECT_EQ (createHostedProcessor ("test.nofactory", 48000.0), nullptr);

    // What this test registers stays in the map afterwards. The ids contain a dot, which no record
    // id may, so no sub-instrument is affected.
    registerProcessorFactory ("test.empty", {});
    EXPECT_EQ (createHostedProcessor ("test.empty", 48000.0), nullptr);

    registerProcessorFactory ("test.null", [] { return (juce::AudioProcessor*) nullptr; });
    EXPECT_EQ (createHostedProcessor ("test.null", 48000.0), nullptr);

    registerProcessorFactory ("test.host", [] { return new TestHostedProcessor(); });
    // The count is compared with its value at the start, not with zero, so test processors living
    // elsewhere don't matter.
    const int before = TestHostedProcessor::live();
    {
        auto p = createHostedProcessor ("test.host", 96000.0);
        ASSERT_NE (p, nullptr);
        auto& t = dynamic_cast<TestHostedProcessor&> (*p);
        // preparedRate and preparedBlock are what prepareToPlay received. The base class keeps its
        // own rate and block size, which overriding prepareToPlay does not set, so both pairs are
        // checked.
        EXPECT_EQ (t.preparedRate, 96000.0);
        EXPECT_EQ (t.preparedBlock, 512);
        EXPECT_EQ (p->getSampleRate(), 96000.0);
        EXPECT_EQ (p->getBlockSize(), 512);
        EXPECT_EQ (createHostedProcessor ("Test.Host", 48000.0), nullptr); // keys are exact
    }
    // The scope above has ended, so the returned owner must have deleted the processor that the
    // factory made with new.
    EXPECT_EQ (TestHostedProcessor::live(), before);

    // A later registration replaces the earlier one.
    registerProcessorFactory ("test.host", [] {
        auto* t = new TestHostedProcessor();
        t->state = "second";
        return t;
    });
    auto p = createHostedProcessor ("test.host", 44100.0);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (dynamic_cast<TestHostedProcessor&> (*p).state, "second");
    EXPECT_EQ (getHostedProcessorFactoryMap().count ("test.host"), 1u);
}

TEST (HostedRegistries, SampleExchangesAreFoundByExactId)
{
    EXPECT_EQ (findSampleExchange ("test.noexchange"), nullptr);
    registerSampleExchange ("test.exchange", brimvale::test::makeTestSampleExchange());
    auto* exchange = findSampleExchange ("test.exchange");
    ASSERT_NE (exchange, nullptr);
    EXPECT_TRUE (exchange->get && exchange->set);
    EXPECT_EQ (findSampleExchange ("test.Exchange"), nullptr);
    // The lookup returns the address of the stored entry, not of a copy, so a later registration
    // under the same id changes what the pointer leads to.
    EXPECT_EQ (&getSampleExchangeMap().at ("test.exchange"), exchange);

    // An exchange of nothing is stored as it is and replaces the earlier one:
    // the id keeps an entry that neither gets nor sets a sample.
    registerSampleExchange ("test.exchange", {});
    exchange = findSampleExchange ("test.exchange");
    ASSERT_NE (exchange, nullptr);
    EXPECT_FALSE (exchange->get || exchange->set);
    EXPECT_EQ (getSampleExchangeMap().count ("test.exchange"), 1u);
    TestHostedProcessor holder;
    double rate = 0.0;
    // With an empty exchange, reading gives null and writing reports false; neither calls the
    // empty function.
    EXPECT_EQ (getExchangedSample ("test.exchange", holder, &rate), nullptr);
    EXPECT_FALSE (setExchangedSample ("test.exchange", holder, std::make_shared<juce::AudioBuffer<float>> (1, 8), 48000.0));
}

TEST (HostedEntries, OneEntryPerRecordBuiltOnceWithImportersJoined)
{
    // What this test registers is undone when it ends (an id that had
    // nothing is left with an empty pair).
    const brimvale::test::ScopedHostedRegistrations keepTugwave ("tugwave"), keepOrphan ("test.orphan");
    const auto& entries = getPluginEntries();
    // The sizes must match before the loop, because one index walks both lists.
    ASSERT_EQ (entries.size(), getHostedPluginTable().size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& r = getHostedPluginTable()[i];
        EXPECT_EQ (entries[i].id, r.id);
        EXPECT_EQ (entries[i].name, r.name);
        EXPECT_EQ (entries[i].typeId, "plugin." + juce::String (r.id));
        EXPECT_EQ (entries[i].presetPatterns, r.presetPatterns);
        // The lookup points into the list itself, which is what lets the pointers kept below see
        // later changes.
        EXPECT_EQ (findPluginEntry (r.id), &entries[i]);
    }
    EXPECT_EQ (findPluginEntry ("loomtine")->presetPatterns, "");
    EXPECT_EQ (findPluginEntry ("wavelorn")->presetPatterns, "*.json;*.syx;*.SYX;*.mid;*.midi;*.fxb");

    // An importer registered after the list was handed out reaches its entry
    // in place: the list is not rebuilt, its addresses stay.
    const auto* data = entries.data();
    // Taken before the registration and read again after each one, so the checks below prove that
    // the existing entry was updated.
    const auto* tugwave = findPluginEntry ("tugwave");
    // An entry in the map is acceptable as long as both its functions are empty, which is what
    // ScopedHostedRegistrations leaves behind for an id that had nothing.
    if (auto it = getHostedImporterMap().find ("tugwave"); it != getHostedImporterMap().end())
        ASSERT_FALSE (it->second.patchConverter || it->second.presetLoader) << "tugwave has an importer of its own";
    // The loader comes before the converter in the arguments, so this registers a converter only.
    registerHostedImporter ("tugwave", {}, [] (BrimvaleZuzaderAudioProcessor&, juce::AudioProcessor&, juce::Point<int>) {
        PatchPorts ports;
        ports.name = "Split";
        return ports;
    });
    EXPECT_EQ (getPluginEntries().data(), data);
    EXPECT_EQ (findPluginEntry ("tugwave"), tugwave);
    EXPECT_TRUE (tugwave->patchConverter);
    EXPECT_FALSE (tugwave->presetLoader); // a converter without a loader
    EXPECT_EQ (getHostedImporterMap().count ("tugwave"), 1u);
    // An entry with another id is untouched by the registration.
    EXPECT_FALSE (findPluginEntry ("lookwell")->patchConverter);

    // Importers under ids outside the table join no entry.
    registerHostedImporter ("test.orphan", [] (juce::AudioProcessor&, const juce::File&) { return true; }, {});
    // The importer map accepts any id, but the entry list has one entry per table record and does
    // not grow.
    EXPECT_EQ (getPluginEntries().size(), getHostedPluginTable().size());
    EXPECT_EQ (findPluginEntry ("test.orphan"), nullptr);

    // Registering nothing stores two empty functions in place of the
    // earlier ones, in the map and in the entry.
    registerHostedImporter ("tugwave", {}, {});
    ASSERT_EQ (getHostedImporterMap().count ("tugwave"), 1u);
    EXPECT_FALSE (getHostedImporterMap().at ("tugwave").patchConverter || getHostedImporterMap().at ("tugwave").presetLoader);
    EXPECT_FALSE (tugwave->patchConverter);
    EXPECT_FALSE (tugwave->presetLoader);
}

//==============================================================================
TEST (HostedCardDescriptor, PortsFollowTheRecordFlagsInOrder)
{
    // Inputs come before outputs, and audio before side or MIDI within each group.
    EXPECT_EQ (portIds (makeHostedModuleInfo (makeHostedPluginInfo ("voxmire"))),
               (std::vector<juce::String> { "in:audioIn", "in:sideIn", "out:audioOut" }));
    EXPECT_EQ (portIds (makeHostedModuleInfo (makeHostedPluginInfo ("chordwick"))),
               (std::vector<juce::String> { "in:midiIn", "out:audioOut", "out:midiOut" }));
    EXPECT_EQ (portIds (makeHostedModuleInfo (makeHostedPluginInfo ("pinecrestfx"))),
               (std::vector<juce::String> { "in:audioIn", "in:midiIn", "out:audioOut" }));
    // A record with none of the input flags still gets its audio output.
    EXPECT_EQ (portIds (makeHostedModuleInfo (makeHostedPluginInfo ("tugwave"))),
               (std::vector<juce::String> { "out:audioOut" }));

    const auto binwise = makeHostedModuleInfo (makeHostedPluginInfo ("binwise"));
    // The port is found by its fixed id "sideIn"; its name is the label people see, which differs
    // between records ("Mod In" for voxmire).
    EXPECT_EQ (binwise.findInput ("sideIn")->name, "Side In");
    EXPECT_EQ (binwise.findInput ("sideIn")->kind, PortInfo::audio);
    EXPECT_EQ (binwise.category, effects);
    EXPECT_FALSE (binwise.listed);
    EXPECT_TRUE (binwise.params.empty());

    // Every card of the table has a sound descriptor.
    for (auto& r : getHostedPluginTable())
    {
        const auto info = makeHostedModuleInfo (makeHostedPluginInfo (r.id));
        // validateModuleInfo answers with text, and an empty answer means it found nothing to
        // object to. Printing the id tells which record failed.
        EXPECT_EQ (validateModuleInfo (info), "") << r.id;
        EXPECT_EQ (info.id, "plugin." + juce::String (r.id));
        EXPECT_EQ (info.colour, r.colour);
        EXPECT_EQ (info.description, r.description);
        for (auto& p : info.ports)
            EXPECT_FALSE (p.unipolar);
    }
}

TEST (HostedCard, AnswersFromItsRecordAndProcessor)
{
    auto info = makeHostedPluginInfo ("chordwick");
    // The factory has to be in the info before the card is constructed, since the processor is
    // already expected on the next check.
    info.createProcessor = [] { return new TestHostedProcessor(); };
    HostedPluginModule card (info);
    ASSERT_NE (card.getHostedProcessor(), nullptr);
    EXPECT_EQ (card.getPluginId(), "chordwick");
    EXPECT_TRUE (card.acceptsMidi());
    // The test processor itself answers false to producesMidi, so a true here can only come from
    // the record's flags.
    EXPECT_TRUE (card.producesMidi());
    EXPECT_TRUE (card.isMidiGenerator());
    EXPECT_EQ (card.getExtraContentWidth(), 580);
    EXPECT_EQ (card.getExtraContentHeight(), 0); // the test processor has no editor

    auto& t = dynamic_cast<TestHostedProcessor&> (*card.getHostedProcessor());
    EXPECT_EQ (card.getRequestedTempo(), 0.0);
    t.tempoRequest = 133.0;
    EXPECT_EQ (card.getRequestedTempo(), 133.0);
    // The processor hands its request over with an exchange to 0.0, so asking twice gives 133 and
    // then 0. Zero stands for no request.
    EXPECT_EQ (card.getRequestedTempo(), 0.0); // taken once
    EXPECT_EQ (card.getLinkedGroup(), "");
    t.group = "song-7";
    EXPECT_EQ (card.getLinkedGroup(), "song-7");

    auto effect = makeHostedPluginInfo ("rilleq");
    effect.createProcessor = [] { return new TestHostedProcessor(); };
    HostedPluginModule rill (effect);
    // The reverse case: the test processor does accept MIDI, but the record has no MIDI flag and
    // the card follows the record.
    EXPECT_FALSE (rill.acceptsMidi() || rill.producesMidi() || rill.isMidiGenerator());
}

TEST (HostedCard, WithoutAProcessorStaysSilentAndSafe)
{
    // The first pass has no factory at all, the second a factory that returns null. The card must
    // behave the same in both.
    for (bool factoryGivesNothing : { false, true })
    {
        auto info = makeHostedPluginInfo ("rilleq");
        if (factoryGivesNothing)
            info.createProcessor = [] { return (juce::AudioProcessor*) nullptr; };
        HostedPluginModule card (info);
        EXPECT_EQ (card.getHostedProcessor(), nullptr);
        EXPECT_EQ (card.getRequestedTempo(), 0.0);
        EXPECT_EQ (card.getLinkedGroup(), "");
        EXPECT_FALSE (card.hasSampleToSave());
        // The editor size still comes from the record. "0." is JUCE's encoding of an empty memory
        // block: a byte count of zero, a dot and no data.
        EXPECT_EQ (card.saveExtraState(), "w=900;h=600;0.");
        // The size is taken over even though there is no processor to receive the three bytes that
        // follow it.
        card.restoreExtraState ("w=300;h=200;3.abcd");
        EXPECT_EQ (card.getEditorWidth(), 300);
        card.prepare (48000.0);
        // The output starts at 5, so zeros afterwards show that the card wrote silence instead of
        // leaving the frame alone or passing the input through.
        StereoFrame in[1] = { { 1.0f, 1.0f } }, out[1] = { { 5.0f, 5.0f } };
        card.process (in, out);
        EXPECT_EQ (out[0].left, 0.0f);
        EXPECT_EQ (out[0].right, 0.0f);
    }
}

TEST (HostedCard, ExtraStateCarriesEditorSizeAndProcessorState)
{
    auto info = makeHostedPluginInfo ("humtape");
    info.createProcessor = [] { return new TestHostedProcessor(); };
    HostedPluginModule card (info);
    auto& t = dynamic_cast<TestHostedProcessor&> (*card.getHostedProcessor());

    t.state = "abc";
    juce::MemoryBlock bytes ("abc", 3);
    const auto saved = card.saveExtraState();
    // JUCE's base64 text begins with the decimal byte count and a dot, so the three bytes of "abc"
    // start with "3.".
    EXPECT_EQ (saved, "w=580;h=620;" + bytes.toBase64Encoding());
    EXPECT_TRUE (saved.startsWith ("w=580;h=620;3."));
    EXPECT_EQ (card.saveExtraState(), saved); // unchanged state: the same text

    // Setting a size has its own lower limits, 100 wide and 40 high: 20 x 10 becomes 100 x 40.
    // Restoring a stored size allows a width down to 40.
    card.setEditorSize (20, 10);
    EXPECT_EQ (card.getEditorWidth(), 100);
    EXPECT_EQ (card.getEditorHeight(), 40);
    EXPECT_TRUE (card.saveExtraState().startsWith ("w=100;h=40;3."));

    // A fresh card restores size and state; a stored size is at least 40 x 40
    // (and at most 8192 either way).
    HostedPluginModule other (info);
    // The second card has a processor of its own, still at "fresh", so "abc" below must have come
    // through the saved text.
    auto& u = dynamic_cast<TestHostedProcessor&> (*other.getHostedProcessor());
    other.restoreExtraState (saved);
    EXPECT_EQ (u.state, "abc");
    EXPECT_EQ (other.getEditorWidth(), 580);
    EXPECT_EQ (other.getEditorHeight(), 620);
    EXPECT_EQ (other.saveExtraState(), saved);

    struct Case
    {
        const char* text;
        // The editor size expected after the text has been restored, not the size written in it.
        int width, height;
        const char* state;
    };
    // The cases run in order on one card, and a field left out keeps its last value: "h=1000"
    // keeps the width of 40 from the case before, and "w=1200;0." keeps the height of 450. Values
    // are limited to 40..8192, so -5 gives 40 and 99999999999 gives 8192 without overflowing. The
    // fields may come in either order, and leading zeros don't matter.
    for (auto c : { Case { "w=7;h=x;", 40, 40, "abc" }, Case { "w=10;h=5", 40, 40, "abc" }, Case { "h=1000", 40, 1000, "abc" },
                    Case { "w=2147483647;h=99999999999;", 8192, 8192, "abc" }, Case { "w=-5;h=300", 40, 300, "abc" },
                    Case { "h=300;w=900;", 900, 300, "abc" }, Case { "w=0000000640;h=00000000480;", 640, 480, "abc" },
                    Case { "w=900;h=450;not base64 at all", 900, 450, "abc" }, Case { "", 900, 450, "abc" },
                    Case { "w=1200;0.", 1200, 450, "abc" } })
    {
        other.restoreExtraState (c.text);
        EXPECT_EQ (other.getEditorWidth(), c.width) << c.text;
        EXPECT_EQ (other.getEditorHeight(), c.height) << c.text;
        // The state stays "abc" throughout: text that is missing or doesn't decode, and also a
        // block of zero bytes, never reach the processor, which would otherwise have replaced its
        // state.
        EXPECT_EQ (u.state, c.state) << c.text;
    }

    // State bytes that are not text survive too.
    const unsigned char raw[] = { 0, 255, 10, 13, 128 };
    juce::MemoryBlock binary (raw, sizeof (raw));
    other.restoreExtraState ("w=500;h=300;" + binary.toBase64Encoding());
    // The raw bytes are compared because the processor's state string can't show them: the leading
    // 0 byte already ends a string.
    EXPECT_EQ (u.lastStateBytes, binary);
}

TEST (HostedCard, EmbeddedSampleGoesThroughTheSampleExchange)
{
    // The test's exchange stands in for Grovelet's own only while this test
    // runs: later tests in the same process play real Grovelet cards.
    struct PutBack
    {
        std::optional<brimvale::plugins::SampleExchange> saved;
        // Running this in a destructor restores the exchange even when a failed assertion leaves
        // the test early. The object is declared before the cards, so it is destroyed after them.
        ~PutBack()
        {
            if (saved)
                registerSampleExchange ("grovelet", *saved);
        }
    } putBack;
    // The exchange is copied, since the registration below replaces the entry that the pointer
    // leads to. If there was none, saved stays empty and the destructor registers nothing.
    if (const auto* own = brimvale::plugins::findSampleExchange ("grovelet"))
        putBack.saved = *own;
    registerSampleExchange ("grovelet", brimvale::test::makeTestSampleExchange());
    auto info = makeHostedPluginInfo ("grovelet");
    info.createProcessor = [] { return new TestHostedProcessor(); };
    HostedPluginModule card (info);
    auto& t = dynamic_cast<TestHostedProcessor&> (*card.getHostedProcessor());

    EXPECT_FALSE (card.hasSampleToSave());
    double rate = 44100.0;
    EXPECT_EQ (card.getEmbeddedSample (&rate), nullptr);

    // Nothing to give: no buffer, or a buffer without samples.
    card.setEmbeddedSample (nullptr, 48000.0);
    EXPECT_EQ (t.sample, nullptr);
    // The test exchange would store any buffer it is given, so a sample that is still null shows
    // that the card turned the empty buffer away beforehand.
    for (auto [channels, samples] : { std::pair { 2, 0 }, std::pair { 1, 0 }, std::pair { 0, 0 } })
    {
        card.setEmbeddedSample (std::make_shared<juce::AudioBuffer<float>> (channels, samples), 48000.0);
        EXPECT_EQ (t.sample, nullptr) << channels << " channels of " << samples << " samples";
    }

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, 100);
    buffer->clear();
    buffer->setSample (0, 5, 0.5f);
    card.setEmbeddedSample (buffer, 32000.0);
    // Comparing the shared pointers shows that the processor received this very buffer and not a
    // copy.
    EXPECT_EQ (t.sample, buffer);
    EXPECT_EQ (t.sampleRateOfSample, 32000.0);
    EXPECT_TRUE (card.hasSampleToSave());
    // Set to something other than 32000 again, so the value checked below must have been written
    // by the call.
    rate = 44100.0;
    auto back = card.getEmbeddedSample (&rate);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getNumSamples(), 100);
    EXPECT_EQ (rate, 32000.0);

    // A sub-instrument without an exchange holds no sample.
    auto plain = makeHostedPluginInfo ("coilhall");
    plain.createProcessor = [] { return new TestHostedProcessor(); };
    HostedPluginModule coil (plain);
    // The processor has a place for a sample here too. What is missing is an exchange under
    // "coilhall", and without one the card has no way to hand the buffer over.
    coil.setEmbeddedSample (buffer, 48000.0);
    EXPECT_EQ (dynamic_cast<TestHostedProcessor&> (*coil.getHostedProcessor()).sample, nullptr);
    EXPECT_FALSE (coil.hasSampleToSave());
}

TEST (HostedCardRegistration, RegistersCardsThatHaveAProcessorFactoryOnly)
{
    auto& registry = getModuleRegistry();
    auto* entry = findModuleType (registry, "util.testhostedcard");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.name, "Coilhall");
    EXPECT_FALSE (entry->info.listed);
    EXPECT_EQ (portIds (entry->info), (std::vector<juce::String> { "in:audioIn", "out:audioOut" }));

    auto module = createModule (registry, "util.testhostedcard");
    // The cast to the derived type shows that the registered factory builds the class named in the
    // registration, not the plain base card.
    auto* card = dynamic_cast<TestCoilhallCard*> (module.get());
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getPluginId(), "coilhall");
    EXPECT_NE (dynamic_cast<TestHostedProcessor*> (card->getHostedProcessor().get()), nullptr);
    // The module points at the descriptor inside the registry entry. Growing the registry can move
    // its entries, so nothing may be added while this module is in use.
    EXPECT_EQ (module->info, &entry->info);

    // Without a processor factory nothing registers.
    const auto size = registry.size();
    // Static, because the lambdas below use it without capturing it.
    static const HostedPluginInfo silent = makeHostedPluginInfo ("lookwell");
    // Starts as true so that the false checked afterwards must have been written by the call.
    bool flag = true;
    EXPECT_FALSE (detail::registerHostedCard (
        flag, [] { return makeHostedModuleInfo (silent); }, silent,
        [] { return std::make_unique<HostedPluginModule> (silent); }));
    EXPECT_FALSE (flag);
    // An unchanged size confirms that the refusal left no entry behind.
    EXPECT_EQ (registry.size(), size);
}
