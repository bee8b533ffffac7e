// What a cable carries into an input, by the kinds of its two ports: audio to
// audio keeps both sides, audio into a control input puts the mean of the two
// on the left, a control output into an audio input feeds its left to both
// sides, control to control carries the left alone. The same on every way the
// engine runs a node: sample by sample, all voices in one call, per-voice
// chains in sub-blocks, global nodes in runs ahead, voices summed into a
// global node.

#include "TestModules.h"
#include "engine/ModuleRegistry.h"
#include "engine/RunAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace brimvale::test
{
// An audio and a control output with different left and right values, moved
// by the "offset" knob; a per-voice source also moves them by its voice, so a
// wrong row or a missing voice shows. Every value is a short binary fraction,
// so sums are exact.
inline StereoFrame channelSourceFrame (int port, float offset, int voice)
{
    const float v = (float) voice;
    return port == 0 ? StereoFrame { 0.25f + offset + 0.0625f * v, -0.5f + offset - 0.03125f * v }
                     : StereoFrame { 0.75f + offset - 0.125f * v, -0.125f + offset + 0.015625f * v };
}

struct GlobalChannelSource : Counted
{
    void process (const StereoFrame*, StereoFrame* out) override
    {
        out[0] = channelSourceFrame (0, knobs[0], 0);
        out[1] = channelSourceFrame (1, knobs[0], 0);
    }
};

// The same with a run entry, so the engine may run it ahead.
struct RunningChannelSource : GlobalChannelSource, RunsAhead
{
    void processRun (const StereoFrame* in, int inStride, StereoFrame* out, int outStride, int numSamples) override
    {
        for (int s = 0; s < numSamples; ++s)
            process (in + s * inStride, out + s * outStride);
    }
};

struct VoiceChannelSource : Counted
{
    unsigned int voicesRun = 0; // bit v: voice v was run

    int getVoiceMode() const override { return 1; }
    bool runsInSubBlocks() const override { return knobs[1] > 0.5f; }
    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        voicesRun |= 1u << v;
        out[0] = channelSourceFrame (0, knobs[0], v);
        out[1] = channelSourceFrame (1, knobs[0], v);
    }
};

// Keeps the frames its audio input (0) and its control input (1) were given
// on the last sample it ran.
struct GlobalChannelProbe : Counted
{
    std::array<StereoFrame, 2> seen {};

    void process (const StereoFrame* in, StereoFrame*) override { seen = { in[0], in[1] }; }
};

struct RunningChannelProbe : GlobalChannelProbe, RunsAhead
{
    void processRun (const StereoFrame* in, int inStride, StereoFrame* out, int outStride, int numSamples) override
    {
        for (int s = 0; s < numSamples; ++s)
            process (in + s * inStride, out + s * outStride);
    }
};

struct VoiceChannelProbe : Counted
{
    std::array<std::array<StereoFrame, 2>, maxVoices> seen {};
    unsigned int voicesRun = 0;

    int getVoiceMode() const override { return 1; }
    bool runsInSubBlocks() const override { return knobs[1] > 0.5f; }
    void processVoice (int v, const StereoFrame* in, StereoFrame*) override
    {
        voicesRun |= 1u << v;
        seen[(size_t) v] = { in[0], in[1] };
    }
};

inline ModuleInfo makeChannelInfo (const char* id, bool probe, bool blocksKnob)
{
    ModuleInfo info;
    info.id = id;
    info.name = id;
    info.listed = false;
    // A probe has inputs only: it keeps what reaches them and sounds nothing.
    if (probe)
        info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("cvIn", "CV In") };
    else
        info.ports = { PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::controlOut ("cvOut", "CV Out") };
    info.params = { probe ? ParamInfo ("amount", "Amount", 0.0f, 1.0f, 0.0f)
                          : ParamInfo ("offset", "Offset", -1.0f, 1.0f, 0.0f) };
    if (blocksKnob)
        info.params.push_back (ParamInfo ("blocks", "Blocks", 0.0f, 1.0f, 0.0f));
    return info;
}

inline ModuleInfo makeGlobalChannelSourceInfo() { return makeChannelInfo ("util.testchanglobal", false, false); }
inline ModuleInfo makeRunningChannelSourceInfo() { return makeChannelInfo ("util.testchanrun", false, false); }
inline ModuleInfo makeVoiceChannelSourceInfo() { return makeChannelInfo ("util.testchanvoices", false, true); }
inline ModuleInfo makeGlobalChannelProbeInfo() { return makeChannelInfo ("util.testchanprobe", true, false); }
inline ModuleInfo makeRunningChannelProbeInfo() { return makeChannelInfo ("util.testchanrunprobe", true, false); }
inline ModuleInfo makeVoiceChannelProbeInfo() { return makeChannelInfo ("util.testchanvoiceprobe", true, true); }
} // namespace brimvale::test

using brimvale::test::GlobalChannelProbe;
using brimvale::test::GlobalChannelSource;
using brimvale::test::makeGlobalChannelProbeInfo;
using brimvale::test::makeGlobalChannelSourceInfo;
using brimvale::test::makeRunningChannelProbeInfo;
using brimvale::test::makeRunningChannelSourceInfo;
using brimvale::test::makeVoiceChannelProbeInfo;
using brimvale::test::makeVoiceChannelSourceInfo;
using brimvale::test::RunningChannelProbe;
using brimvale::test::RunningChannelSource;
using brimvale::test::VoiceChannelProbe;
using brimvale::test::VoiceChannelSource;

BRIMVALE_REGISTER_MODULE (GlobalChannelSource, makeGlobalChannelSourceInfo)
BRIMVALE_REGISTER_MODULE (RunningChannelSource, makeRunningChannelSourceInfo)
BRIMVALE_REGISTER_MODULE (VoiceChannelSource, makeVoiceChannelSourceInfo)
BRIMVALE_REGISTER_MODULE (GlobalChannelProbe, makeGlobalChannelProbeInfo)
BRIMVALE_REGISTER_MODULE (RunningChannelProbe, makeRunningChannelProbeInfo)
BRIMVALE_REGISTER_MODULE (VoiceChannelProbe, makeVoiceChannelProbeInfo)

namespace edge_channels
{
using Access = ProcessorTestAccess;
using namespace brimvale::test;

// The four pairs of port kinds a cable can join, and what reaches the input
// of a source frame {l, r}.
struct KindPair
{
    const char* name;
    const char* sourcePort;
    int sourceIndex;
    const char* targetPort;
    int targetIndex;
    StereoFrame (*carried) (StereoFrame);
};

const KindPair kindPairs[] = {
    { "audio to audio", "audioOut", 0, "audioIn", 0, [] (StereoFrame f) { return f; } },
    { "audio to control", "audioOut", 0, "cvIn", 1,
      [] (StereoFrame f) {
          return StereoFrame { (f.left + f.right) / 2, 0.0f };
      } },
    { "control to audio", "cvOut", 1, "audioIn", 0,
      [] (StereoFrame f) {
          return StereoFrame { f.left, f.left };
      } },
    { "control to control", "cvOut", 1, "cvIn", 1,
      [] (StereoFrame f) {
          return StereoFrame { f.left, 0.0f };
      } },
};

enum class Way
{
    sampleBySample,   // a global node reads a global one
    runAhead,         // a global node with a run entry reads another ahead
    voicesSummed,     // a global node sums a per-voice node's voices
    subBlocksSummed,  // ... of a per-voice node that runs in sub-blocks
    subBlocksIntoRun, // ... and itself runs ahead on that sum
    voiceByVoice,     // a per-voice node with a modulation link, one voice at a time
    voicesTogether,   // a per-voice node without links, all voices in one call
    globalIntoVoices, // a per-voice node reads a global one
    subBlocks         // a per-voice chain in sub-blocks
};

struct WayCase
{
    const char* name;
    Way way;
    const char* sourceType;
    const char* probeType;
    bool blocks; // the nodes opt in to sub-blocks
    int sources; // cables onto the one input: the first and a later one take different paths
};

const WayCase ways[] = {
    { "sample by sample", Way::sampleBySample, "util.testchanglobal", "util.testchanprobe", false, 2 },
    { "run ahead", Way::runAhead, "util.testchanrun", "util.testchanrunprobe", false, 2 },
    { "voices summed", Way::voicesSummed, "util.testchanvoices", "util.testchanprobe", false, 2 },
    { "sub-block voices summed", Way::subBlocksSummed, "util.testchanvoices", "util.testchanprobe", true, 2 },
    // Only a port's first cable is summed for the run, so one source.
    { "sub-block voices summed into a run", Way::subBlocksIntoRun, "util.testchanvoices", "util.testchanrunprobe", true,
      1 },
    { "voice by voice", Way::voiceByVoice, "util.testchanvoices", "util.testchanvoiceprobe", false, 2 },
    { "voices together", Way::voicesTogether, "util.testchanvoices", "util.testchanvoiceprobe", false, 2 },
    { "global into voices", Way::globalIntoVoices, "util.testchanglobal", "util.testchanvoiceprobe", false, 2 },
    { "sub-blocks", Way::subBlocks, "util.testchanvoices", "util.testchanvoiceprobe", true, 2 },
};

int positionOf (const BrimvaleZuzaderAudioProcessor::ProcessGraph& g, int id)
{
    for (size_t p = 0; p < g.nodes.size(); ++p)
        if (g.nodes[p]->id == id)
            return (int) p;
    return -1;
}

bool holds (const std::vector<int>& list, int p) { return std::find (list.begin(), list.end(), p) != list.end(); }

// The graph puts the probe where the case means it to run.
::testing::AssertionResult takesItsWay (const BrimvaleZuzaderAudioProcessor::ProcessGraph& g, Way way, int probe)
{
    const int p = positionOf (g, probe);
    if (p < 0)
        return ::testing::AssertionFailure() << "the probe is not in the graph";
    const bool ahead = holds (g.aheadNodes, p), inBlocks = holds (g.subBlockNodes, p);
    const bool summed =
        std::any_of (g.summedEdges.begin(), g.summedEdges.end(), [p] (auto& e) { return e.first == p; });
    bool ok = false;
    switch (way)
    {
        case Way::sampleBySample:
        case Way::voicesSummed: ok = ! ahead && ! summed && ! g.perVoice[(size_t) p]; break;
        case Way::runAhead: ok = ahead && ! summed; break;
        case Way::subBlocksSummed: ok = summed && ! ahead; break;
        case Way::subBlocksIntoRun: ok = summed && ahead; break;
        case Way::voiceByVoice: ok = g.perVoice[(size_t) p] && ! g.modLinks[(size_t) p].empty() && ! inBlocks; break;
        case Way::voicesTogether:
        case Way::globalIntoVoices: ok = g.perVoice[(size_t) p] && g.modLinks[(size_t) p].empty() && ! inBlocks; break;
        case Way::subBlocks: ok = inBlocks; break;
    }
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the probe runs another way (ahead " << ahead << ", summed " << summed
                                         << ", in sub-blocks " << inBlocks << ")";
}

void expectFrame (StereoFrame got, StereoFrame want, const char* what)
{
    EXPECT_EQ (got.left, want.left) << what << " left";
    EXPECT_EQ (got.right, want.right) << what << " right";
}

TEST (EdgeChannels, EachPairOfPortKindsCarriesItsChannelsOnEveryWayANodeRuns)
{
    const float offsets[] = { 0.0f, 0.0625f };
    for (const auto& w : ways)
        for (const auto& kinds : kindPairs)
        {
            SCOPED_TRACE (std::string (w.name) + ", " + kinds.name);
            BrimvaleZuzaderAudioProcessor p;
            p.clearPatch();
            p.prepareToPlay (48000.0, 64);
            std::vector<int> sources;
            for (int i = 0; i < w.sources; ++i)
            {
                sources.push_back (Access::add (p, w.sourceType));
                auto* m = p.findModule (sources.back())->module.get();
                m->setParameter ("offset", offsets[i]);
                m->setParameter ("blocks", w.blocks ? 1.0f : 0.0f);
            }
            const int probe = Access::add (p, w.probeType);
            p.findModule (probe)->module->setParameter ("blocks", w.blocks ? 1.0f : 0.0f);
            for (int s : sources)
                Access::cable (p, s, kinds.sourcePort, probe, kinds.targetPort);
            if (w.way == Way::voiceByVoice)
                Access::link (p, Access::add (p, "util.testconst"), "cvOut", probe, "amount", 0.5f);
            p.rebuildProcessGraph();
            ASSERT_TRUE (takesItsWay (*p.getCurrentGraph(), w.way, probe));

            // Three held notes: three voices.
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            for (int note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);

            const bool perVoiceSource = juce::String (w.sourceType) == "util.testchanvoices";
            const bool perVoiceProbe = juce::String (w.probeType) == "util.testchanvoiceprobe";
            unsigned int voices = 0;
            if (perVoiceSource)
                voices = dynamic_cast<VoiceChannelSource&> (*p.findModule (sources[0])->module).voicesRun;
            else if (perVoiceProbe)
                voices = dynamic_cast<VoiceChannelProbe&> (*p.findModule (probe)->module).voicesRun;
            if (perVoiceSource || perVoiceProbe)
                ASSERT_EQ (__builtin_popcount (voices), 3) << voices;

            // What reaches the input: per source (and, into a global node,
            // per voice) the frame the two kinds let through, summed.
            const auto expectedFor = [&] (int voice) {
                StereoFrame sum;
                for (int i = 0; i < w.sources; ++i)
                    for (int v = 0; v < maxVoices; ++v)
                    {
                        const bool counts =
                            perVoiceSource ? (perVoiceProbe ? v == voice : ((voices >> v) & 1u) != 0) : v == 0;
                        if (! counts)
                            continue;
                        const auto f =
                            kinds.carried (channelSourceFrame (kinds.sourceIndex, offsets[i], perVoiceSource ? v : 0));
                        sum.left += f.left;
                        sum.right += f.right;
                    }
                return sum;
            };
            const auto untouched = [&] { return StereoFrame {}; };

            if (perVoiceProbe)
            {
                auto& probeModule = dynamic_cast<VoiceChannelProbe&> (*p.findModule (probe)->module);
                for (int v = 0; v < maxVoices; ++v)
                    if ((voices >> v) & 1u)
                    {
                        SCOPED_TRACE ("voice " + std::to_string (v));
                        expectFrame (probeModule.seen[(size_t) v][(size_t) kinds.targetIndex], expectedFor (v),
                                     "the cabled input");
                        expectFrame (probeModule.seen[(size_t) v][(size_t) (1 - kinds.targetIndex)], untouched(),
                                     "the other input");
                    }
            }
            else
            {
                auto& probeModule = dynamic_cast<GlobalChannelProbe&> (*p.findModule (probe)->module);
                expectFrame (probeModule.seen[(size_t) kinds.targetIndex], expectedFor (0), "the cabled input");
                expectFrame (probeModule.seen[(size_t) (1 - kinds.targetIndex)], untouched(), "the other input");
            }
        }
}
} // namespace edge_channels
