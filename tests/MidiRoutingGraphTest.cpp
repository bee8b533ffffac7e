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
