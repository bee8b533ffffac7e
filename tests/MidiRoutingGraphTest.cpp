// The MIDI half of the compiled graph: the route of every module with a MIDI
// output, the receivers, voice consumers and transformers its notes reach,
// loops of transformers broken where the walk first closes them, and the
// generators that run because their notes arrive somewhere.

#include "TestModules.h"
#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace brimvale::test
{
struct MidiGeneratorProbe : Counted
{
    bool isMidiGenerator() const override { return true; }
    bool producesMidi() const override { return true; }
};

struct MidiTransformerProbe : Counted
{
    bool transformsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
};

struct MidiReceiverProbe : Counted
{
    bool acceptsMidi() const override { return true; }
};

// A MIDI input and no output, not a receiver: its notes go to the voices.
struct MidiKeysProbe : Counted
{
};

inline ModuleInfo makeMidiProbeInfo (const char* id, bool in, bool out)
{
    ModuleInfo info;
    info.id = id;
    info.name = id;
    info.listed = false;
    if (in)
        info.ports.push_back (PortInfo::midiIn ("midiIn", "Midi In"));
    if (out)
        info.ports.push_back (PortInfo::midiOut());
    return info;
}

inline ModuleInfo makeMidiGeneratorProbeInfo() { return makeMidiProbeInfo ("util.testmidigen", false, true); }
inline ModuleInfo makeMidiTransformerProbeInfo() { return makeMidiProbeInfo ("util.testmidifx", true, true); }
inline ModuleInfo makeMidiReceiverProbeInfo() { return makeMidiProbeInfo ("util.testmidiear", true, false); }
inline ModuleInfo makeMidiKeysProbeInfo() { return makeMidiProbeInfo ("util.testmidikeys", true, false); }
} // namespace brimvale::test

using brimvale::test::makeMidiGeneratorProbeInfo;
using brimvale::test::makeMidiKeysProbeInfo;
using brimvale::test::makeMidiReceiverProbeInfo;
using brimvale::test::makeMidiTransformerProbeInfo;
using brimvale::test::MidiGeneratorProbe;
using brimvale::test::MidiKeysProbe;
using brimvale::test::MidiReceiverProbe;
using brimvale::test::MidiTransformerProbe;

BRIMVALE_REGISTER_MODULE (MidiGeneratorProbe, makeMidiGeneratorProbeInfo)
BRIMVALE_REGISTER_MODULE (MidiTransformerProbe, makeMidiTransformerProbeInfo)
BRIMVALE_REGISTER_MODULE (MidiReceiverProbe, makeMidiReceiverProbeInfo)
BRIMVALE_REGISTER_MODULE (MidiKeysProbe, makeMidiKeysProbeInfo)

TEST (MidiRouting, RoutesLoopsAndGeneratorsThatRun)
{
    using Access = ProcessorTestAccess;
    BrimvaleZuzaderAudioProcessor p;

    // No audio cables: every module is a graph of its own, so the processing
    // order is the patch order backwards, and the transformer t2 comes
    // before the generator g1 that feeds the loop t1 <-> t2.
    const int g1 = Access::add (p, "util.testmidigen");
    const int t1 = Access::add (p, "util.testmidifx");
    const int t2 = Access::add (p, "util.testmidifx");
    const int ear = Access::add (p, "util.testmidiear");
    const int keys = Access::add (p, "util.testmidikeys");
    const int silent = Access::add (p, "util.testmidigen"); // cabled nowhere
    const int dead = Access::add (p, "util.testmidigen");   // into a transformer that goes nowhere
    const int deadEnd = Access::add (p, "util.testmidifx");
    const int roll = Access::add (p, "util.testroll");    // a piano roll, cabled nowhere
    const int loose = Access::add (p, "util.testmidifx"); // no cable in: takes the patch's notes
    const int direct = Access::add (p, "util.testmidigen");
    const int ear2 = Access::add (p, "util.testmidiear");
    const int self = Access::add (p, "util.testmidifx"); // cabled into itself

    const std::pair<int, int> midiCables[] = { { g1, t1 },   { t1, t2 },        { t2, t1 },       { t2, ear },
                                               { t1, keys }, { dead, deadEnd }, { direct, ear2 }, { self, self } };
    for (auto [from, to] : midiCables)
        Access::cable (p, from, "midiOut", to, "midiIn");
    p.rebuildProcessGraph();

    const auto graph = Access::graph (p);
    ASSERT_NE (graph, nullptr);
    std::map<int, int> positionOf;
    for (int i = 0; i < (int) graph->nodes.size(); ++i)
        positionOf[graph->nodes[(size_t) i]->id] = i;
    ASSERT_EQ (positionOf.size(), 13u);
    const auto positions = [&] (std::vector<int> ids) {
        std::vector<int> out;
        for (int id : ids)
            out.push_back (positionOf.at (id));
        return out;
    };
    const auto inProcessingOrder = [&] (std::vector<int> ids) {
        std::sort (ids.begin(), ids.end(), [&] (int a, int b) { return positionOf.at (a) < positionOf.at (b); });
        return ids;
    };

    // One route per module with a MIDI output, in processing order.
    std::vector<int> routeIds;
    std::map<int, const BrimvaleZuzaderAudioProcessor::MidiRoute*> routes;
    for (auto& r : graph->midiRoutes)
    {
        routeIds.push_back (r.moduleId);
        routes[r.moduleId] = &r;
    }
    EXPECT_EQ (routeIds, inProcessingOrder ({ g1, t1, t2, silent, dead, deadEnd, roll, loose, direct, self }));

    struct Expected
    {
        const char* what;
        int id;
        bool drivesVoices;
        std::vector<int> transformers, receivers; // module ids
    };
    // The walk starts at the modules without MIDI sources, so it reaches the
    // loop from g1: t1 -> t2 stays, and t2 -> t1, which closes it, goes.
    const Expected expected[] = {
        { "g1", g1, false, { t1 }, {} },           { "t1", t1, true, { t2 }, {} },
        { "t2", t2, false, {}, { ear } },          { "silent", silent, false, {}, {} },
        { "dead", dead, false, { deadEnd }, {} },  { "deadEnd", deadEnd, false, {}, {} },
        { "roll", roll, false, {}, {} },           { "loose", loose, false, {}, {} },
        { "direct", direct, false, {}, { ear2 } }, { "self", self, false, {}, {} },
    };
    for (const auto& e : expected)
    {
        ASSERT_TRUE (routes.count (e.id)) << e.what;
        const auto& r = *routes.at (e.id);
        EXPECT_EQ (r.drivesVoices, e.drivesVoices) << e.what;
        EXPECT_EQ (r.transformers, positions (e.transformers)) << e.what;
        EXPECT_EQ (r.receivers, positions (e.receivers)) << e.what;
    }

    // Only the transformer without a MIDI cable in hears the patch's input.
    EXPECT_EQ (graph->inputTransformers, positions ({ loose }));
    EXPECT_EQ (graph->midiReceivers, positions (inProcessingOrder ({ ear, ear2 })));

    // g1 runs through its transformers to the voices, direct straight into a
    // receiver, the roll always; silent and dead reach nothing.
    std::vector<int> running;
    for (auto& g : graph->generators)
    {
        running.push_back (g.moduleId);
        EXPECT_EQ (g.module, p.findModule (g.moduleId)->module.get());
    }
    EXPECT_EQ (running, inProcessingOrder ({ g1, roll, direct }));
}

// Three chord cards of eight notes in a chain turn one key into 8, 64 and
// 512 notes: every one of them reaches the voices, and no card says it left
// any out. A fourth card makes more than one key may fan out into (8 + 64 +
// 512 + 4096 events, routed depth first): what is left out is told by the
// card whose notes were cut.
TEST (MidiRouting, ChainedChordCardsPlayEveryNote)
{
    using Access = ProcessorTestAccess;
    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    const int osc = Access::add (p, "util.testosc");
    const int out = Access::add (p, "util.testout");
    const int offsets[][7] = { { 1, 2, 3, 4, 5, 6, 7 }, { -8, -16, -24, 8, 16, 24, -32 }, { 1, 2, 3, 4, 5, 6, 7 },
                               { 1, 2, 3, 4, 5, 6, 7 } };
    std::vector<int> cards;
    for (const auto& chord : offsets)
    {
        cards.push_back (Access::add (p, "util.graphicmidiadd"));
        for (int k = 0; k < 7; ++k)
            p.findModule (cards.back())->module->setParameter ("note" + juce::String (k + 1), (float) chord[k]);
    }
    const int keys = Access::add (p, "util.testmidikeys");
    auto& oscillator = *dynamic_cast<brimvale::test::TestOscillator*> (p.findModule (osc)->module.get());

    // The first `n` cards in a chain into the keys; the notes one key gives
    // (besides the key itself, which plays too).
    auto play = [&] (size_t n) {
        p.cables.clear();
        Access::cable (p, osc, "audioOut", out, "audioIn");
        for (size_t i = 1; i < n; ++i)
            Access::cable (p, cards[i - 1], "midiOut", cards[i], "midiIn");
        Access::cable (p, cards[n - 1], "midiOut", keys, "midiIn");
        p.rebuildProcessGraph();
        oscillator.noteOns = 0;
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 32);
        p.processBlock (buffer, midi);
        return oscillator.noteOns - 1;
    };

    EXPECT_EQ (play (3), 512);
    for (int card : cards)
        EXPECT_EQ (p.findModule (card)->module->getGeneratedNotesLeftOut(), 0) << card;
    EXPECT_EQ (p.generatedNotesLeftOut.load(), 0);
    EXPECT_EQ (p.findModule (cards[2])->module->getGeneratedNotesLeftOutText(), juce::String());

    // The fourth card is handed 512 notes, many of one pitch (each restrike
    // releases that pitch's chord first): more than 4096 events in all. The
    // first 4096 are routed, and each card counts the notes of its own that
    // were left out.
    const int played = play (4);
    EXPECT_GT (played, 1024);
    EXPECT_LT (played, 8 * 8 * 8 * 8);
    int leftOut = 0;
    juce::String told;
    for (int card : cards)
    {
        const int n = p.findModule (card)->module->getGeneratedNotesLeftOut();
        leftOut += n;
        if (n > 0 && told.isEmpty())
        {
            told = p.findModule (card)->module->getGeneratedNotesLeftOutText();
            EXPECT_EQ (told, " - " + juce::String (n) + (n == 1 ? " generated note" : " generated notes")
                                 + " left out (one played note makes at most 4096)");
        }
    }
    EXPECT_GT (leftOut, 0);
    EXPECT_EQ (p.generatedNotesLeftOut.load(), leftOut);
    EXPECT_TRUE (told.isNotEmpty());
}
