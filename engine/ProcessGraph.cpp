/*
 * Compiles the patch's modules, cables, modulation links and reroute buses into a ProcessGraph and
 * swaps it in under graphLock. The stages lean on each other: edges come first, then a processing
 * order with its loops marked, voice modes, node records by position, host slots and MIDI routing,
 * and last the split into nodes that run in sub-blocks, ahead or sample by sample. A displaced
 * graph waits in retiredObjects until the audio thread acknowledges a newer one or no block is
 * running. The graph shares ownership of its instances, which keeps the raw module and frame
 * pointers inside it alive.
 */
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/RunAhead.h"

#include <algorithm>
#include <numeric>

namespace
{
// One connection during a compile, whether it came from a cable, a modulation link or a reroute
// bus. It is translated into an InputEdge or a ModLink once the order is known.
struct Edge
{
    // Module numbers here are indices into the compile's live list, not graph positions;
    // positionOf converts them.
    int source = 0, sourcePort = 0, target = 0, targetPort = 0;
    int sourceKind = 0, targetKind = 0;
    bool isLink = false;
    // Set by the depth-first walk when this edge closes a loop; its reader then takes last
    // sample's frame.
    bool feedback = false;
    // links only
    int paramIndex = 0;
    float span = 0.0f, depth = 0.0f, min = 0.0f, max = 1.0f, scale = 1.0f, offset = 0.0f;
    bool absolute = false;
};

// The result ends up in InputEdge::addMode, where 4 is used for audio that passes the source's
// output trim, so the values here must stay clear of 4. A pair that is not listed gets 0.
int channelModeFor (int sourceKind, int targetKind)
{
    if (sourceKind == PortInfo::audio && targetKind == PortInfo::audio) return 0;
    if (sourceKind == PortInfo::audio && targetKind == PortInfo::control) return 1;
    if (sourceKind == PortInfo::control && targetKind == PortInfo::audio) return 2;
    if (sourceKind == PortInfo::control && (targetKind == PortInfo::control || targetKind == PortInfo::midi)) return 3;
    return 0;
}

// The frame an edge reads: a global source's output (or last sample's, for a
// loop), or voice 0's row of a per-voice source.
const StereoFrame* sourceFrame (ModuleInstance& source, int port, bool feedback, bool perVoice)
{
    // Points at the port's frame for voice 0; the reader moves on by the edge's stride, the number
    // of outputs, for each further voice. With 2 outputs, port 1 of voice 3 lies at frame 3 * 2 +
    // 1 = 7. Resizing these vectors while a graph refers to them would leave its pointers
    // dangling.
    if (perVoice)
        return (feedback ? source.prevVoiceOutputs.data() : source.voiceOutputs.data()) + port;
    return (feedback ? source.prevOutputs.data() : source.outputs.data()) + port;
}

bool contains (const std::vector<int>& v, int x) { return std::find (v.begin(), v.end(), x) != v.end(); }

// Disjoint sets over node positions, used to gather the per-voice nodes that are connected into
// voice groups.
struct UnionFind
{
    std::vector<int> parent;
    explicit UnionFind (size_t n) : parent (n) { std::iota (parent.begin(), parent.end(), 0); }
    // Shortens the path while it climbs by pointing each visited entry at its grandparent. With
    // the chain 0 to 1 to 2 to 3, find (0) sets parent[0] to 2, steps there and then reaches the
    // root 3.
    int find (int x)
    {
        while (parent[(size_t) x] != x)
            x = parent[(size_t) x] = parent[(size_t) parent[(size_t) x]];
        return x;
    }
    // Hangs a's root under b's root, so a group's root can change with each join. Use find() as a
    // key only after the last join.
    void join (int a, int b) { parent[(size_t) find (a)] = find (b); }
};
} // namespace

const BrimvaleZuzaderAudioProcessor::MidiRoute*
    BrimvaleZuzaderAudioProcessor::ProcessGraph::findRoute (int moduleId) const noexcept
{
    // The pointer returned leads into midiRoutes, so it lasts only as long as the graph does. Null
    // means that the module has no MIDI output in this graph.
    for (auto& r : midiRoutes)
        if (r.moduleId == moduleId)
            return &r;
    return nullptr;
}

std::shared_ptr<BrimvaleZuzaderAudioProcessor::ProcessGraph> BrimvaleZuzaderAudioProcessor::getCurrentGraph() const
{
    // The copy is made under the lock, so it can't meet publishGraph halfway through its swap. The
    // caller's copy then keeps that graph alive on its own.
    const juce::SpinLock::ScopedLockType lock (graphLock);
    return currentGraph;
}

void BrimvaleZuzaderAudioProcessor::releaseRetiredGraphs()
{
    // A graph (or an instance) may go once the audio thread has taken a newer
    // graph. While no block is running the audio thread holds no graph at all,
    // so a host that stopped processing does not keep old patches alive.
    const bool idle = ! audioInBlock.load();
    const auto acked = ackGeneration.load (std::memory_order_acquire);
    retiredObjects.erase (std::remove_if (retiredObjects.begin(), retiredObjects.end(),
                                          [acked, idle, this] (const RetiredObject& r) {
                                              // A retired graph is stored with the generation of
                                              // the graph that replaced it. If graph 8 displaced
                                              // graph 7, then 7 is tagged 8 and goes once the
                                              // acknowledged generation reaches 8.
                                              return r.generation <= acked || (idle && r.generation <= generationCounter);
                                          }),
                          retiredObjects.end());
}

// Finds the longest latency path to an audio output. It walks the nodes by position, so the
// sources of a node's forward edges are already worked out; scratch[p] holds the path up to and
// including node p. A source of 64 samples feeding a node of 32 gives 96 there, and a parallel
// path of 80 changes nothing.
int BrimvaleZuzaderAudioProcessor::computeLatency (const ProcessGraph& graph, std::vector<int>& scratch,
                                                   bool& anySoftClip) const
{
    const size_t n = graph.nodes.size();
    if (scratch.capacity() < n)
        return 0; // the audio thread never grows its scratch; the compile sized it
    scratch.resize (n);
    int latency = 0;
    anySoftClip = false;
    for (size_t p = 0; p < n; ++p)
    {
        int acc = 0;
        // A feedback edge comes from the node itself or from a later position, whose entry is not
        // worked out yet. Counting it would read a value left from an earlier call.
        for (auto& e : graph.inputs[p])
            if (! e.feedback)
                acc = juce::jmax (acc, scratch[(size_t) e.sourceNode]);
        // Zero or negative latency adds nothing, so a module can't shorten its path.
        const int own = graph.nodes[p]->module->getLatencySamples();
        if (own > 0)
            acc += own;
        scratch[p] = acc;
        if (graph.audioOutputs[p])
        {
            latency = juce::jmax (latency, acc);
            if (graph.nodes[p]->module->getSoftClipAmount() > 0.0f)
                anySoftClip = true;
        }
    }
    // The output stage counts once, however many outputs soft-clip, and even when the clipping
    // output is not on the longest path.
    return latency + (anySoftClip ? outputStageLatency : 0);
}

void BrimvaleZuzaderAudioProcessor::rebuildProcessGraph()
{
    // Inside an edit batch only the wish is noted. Nothing is compiled until this is called again
    // with the depth back at 0, so many edits can share one compile.
    if (editBatchDepth > 0)
    {
        compilePending = true;
        return;
    }
    compilePending = false;

    releaseRetiredGraphs();

    auto graph = std::make_shared<ProcessGraph>();
    // The number is taken only by a compile that goes through, so generations grow in the order in
    // which graphs are built. publishGraph and releaseRetiredGraphs depend on that.
    graph->generation = ++generationCounter;

    // Only instances that carry a module take part.
    std::vector<std::shared_ptr<ModuleInstance>> live;
    for (auto& m : modules)
        if (m != nullptr && m->module != nullptr && m->info != nullptr)
            live.push_back (m);

    // Two numberings are in use from here on. Until the node records are filled, a module is known
    // by its index in live; after that, by its position in processing order. Mixing them up still
    // compiles but addresses the wrong node.
    const int n = (int) live.size();
    for (auto& m : live)
    {
        // These fields belong to the instance and outlast a compile, so sources of a cable that
        // has since been removed would stay without this.
        m->midiSourceIds.clear();
        m->fedByMidiProducer = false;
    }

    // Gives -1 for an id that is not live, and the loops below skip such cables and links.
    auto indexOf = [&live] (int id) {
        for (size_t i = 0; i < live.size(); ++i)
            if (live[i]->id == id)
                return (int) i;
        return -1;
    };

    std::vector<Edge> edges;
    std::vector<std::vector<int>> outgoing ((size_t) n);

    // outgoing stores indices rather than pointers because edges keeps growing and may move its
    // elements.
    auto addEdge = [&] (Edge e) {
        outgoing[(size_t) e.source].push_back ((int) edges.size());
        edges.push_back (e);
    };

    // Cables.
    for (auto& c : cables)
    {
        const int s = indexOf (c.fromModule), t = indexOf (c.toModule);
        if (s < 0 || t < 0)
            continue;
        auto* sInfo = live[(size_t) s]->info;
        auto* tInfo = live[(size_t) t]->info;
        auto* sp = sInfo->findOutput (c.fromSocket);
        auto* tp = tInfo->findInput (c.toSocket);
        if (sp == nullptr || tp == nullptr)
            continue;
        // A MIDI cable makes no edge, so it affects neither the processing order nor the loops. It
        // only records the source's id on the target, once even if several cables join the same
        // two modules. Parallel audio or control cables keep one edge each.
        if (sp->kind == PortInfo::midi || tp->kind == PortInfo::midi)
        {
            auto& target = *live[(size_t) t];
            if (! contains (target.midiSourceIds, c.fromModule))
                target.midiSourceIds.push_back (c.fromModule);
            if (live[(size_t) s]->module->producesMidi())
                target.fedByMidiProducer = true;
            continue;
        }
        Edge e;
        e.source = s;
        e.sourcePort = sInfo->getOutputIndex (c.fromSocket);
        e.target = t;
        e.targetPort = tInfo->getInputIndex (c.toSocket);
        e.sourceKind = sp->kind;
        e.targetKind = tp->kind;
        addEdge (e);
    }

    // Modulation links.
    for (auto& l : paramCables)
    {
        const int s = indexOf (l.fromModule), t = indexOf (l.toModule);
        if (s < 0 || t < 0)
            continue;
        auto* sInfo = live[(size_t) s]->info;
        auto* sp = sInfo->findOutput (l.fromSocket);
        const int paramIndex = live[(size_t) t]->info->findParamIndex (l.param);
        if (sp == nullptr || paramIndex < 0)
            continue;
        const auto& param = live[(size_t) t]->info->params[(size_t) paramIndex];
        // A depth that is not finite becomes 0, which leaves the link in place but without effect
        // on the span. Letting a NaN through would spread it to the parameter's span.
        const float depth = std::isfinite (l.depth) ? juce::jlimit (-1.0f, 1.0f, l.depth) : 0.0f;
        Edge e;
        e.isLink = true;
        e.source = s;
        e.sourcePort = sInfo->getOutputIndex (l.fromSocket);
        e.target = t;
        e.targetPort = 0;
        e.sourceKind = sp->kind;
        e.targetKind = PortInfo::control;
        e.paramIndex = paramIndex;
        e.depth = depth;
        e.min = param.min;
        e.max = param.max;
        // The signed distance the parameter travels at full modulation: a range of 0 to 10 at
        // depth -0.5 gives -5.
        e.span = (param.max - param.min) * depth;
        e.absolute = live[(size_t) s]->module->hasAbsoluteOutputs();
        // Scale and offset bring the source to the range the link wants. For a bipolar link a
        // unipolar value of 0.25 becomes 0.25 * 2 - 1 = -0.5; for a unipolar link a bipolar value
        // of -0.5 becomes -0.5 * 0.5 + 0.5 = 0.25. When source and link agree, the value passes
        // unchanged.
        if (l.bipolar)
        {
            e.scale = sp->unipolar ? 2.0f : 1.0f;
            e.offset = sp->unipolar ? -1.0f : 0.0f;
        }
        else
        {
            e.scale = sp->unipolar ? 1.0f : 0.5f;
            e.offset = sp->unipolar ? 0.0f : 0.5f;
        }
        addEdge (e);
    }

    // Reroute buses.
    for (int s = 0; s < n; ++s)
    {
        auto* sm = live[(size_t) s]->module.get();
        const int bus = sm->getBusNumber();
        // Each send on a bus feeds each receiver on the same bus, so two sends and three receivers
        // make six edges. A negative bus number takes a send out of use. These are ordinary audio
        // edges, so they count for the order, the loops and the voice modes like cables do.
        if (! sm->isRerouteSend() || bus < 0 || ! live[(size_t) s]->info->hasOutput ("busOut"))
            continue;
        for (int t = 0; t < n; ++t)
        {
            auto* tm = live[(size_t) t]->module.get();
            if (t == s || tm->isRerouteSend() || tm->getBusNumber() != bus || ! live[(size_t) t]->info->hasInput ("busIn"))
                continue;
            Edge e;
            e.source = s;
            e.sourcePort = live[(size_t) s]->info->getOutputIndex ("busOut");
            e.target = t;
            e.targetPort = live[(size_t) t]->info->getInputIndex ("busIn");
            e.sourceKind = e.targetKind = PortInfo::audio;
            addEdge (e);
        }
    }

    // Processing order: reverse depth-first post-order; edges into a module
    // still in progress close a loop and read one sample late.
    std::vector<int> state ((size_t) n, 0); // 0 unvisited, 1 in progress, 2 finished
    // Modules in the order in which the walk leaves them, each after the modules it feeds.
    // Reversed, this puts sources first: for A to B to C the walk finishes C, B, A, and the order
    // becomes A, B, C.
    std::vector<int> finishing;
    finishing.reserve ((size_t) n);
    for (int start = 0; start < n; ++start)
    {
        if (state[(size_t) start] != 0)
            continue;
        // The walk keeps its own stack of module and next outgoing edge, so a long chain of
        // modules does not deepen the call stack.
        std::vector<std::pair<int, size_t>> stack;
        state[(size_t) start] = 1;
        stack.push_back ({ start, 0 });
        while (! stack.empty())
        {
            auto& [node, next] = stack.back();
            if (next < outgoing[(size_t) node].size())
            {
                // next is advanced before anything is pushed. push_back may move the stack's
                // elements, after which the references node and next are invalid, so the branches
                // below must not use them.
                auto& e = edges[(size_t) outgoing[(size_t) node][next++]];
                if (state[(size_t) e.target] == 0)
                {
                    state[(size_t) e.target] = 1;
                    stack.push_back ({ e.target, 0 });
                }
                else if (state[(size_t) e.target] == 1)
                {
                    // The target is still on the stack, so it leads back to this module, or is
                    // this module. If C also feeds A in the chain A, B, C, it is C to A that
                    // becomes the late edge. Each edge that is not marked runs from a lower
                    // position to a higher one, and the later stages rely on it.
                    e.feedback = true;
                }
                continue;
            }
            state[(size_t) node] = 2;
            finishing.push_back (node);
            stack.pop_back();
        }
    }
    std::vector<int> order (finishing.rbegin(), finishing.rend());
    std::vector<int> positionOf ((size_t) n);
    for (int p = 0; p < n; ++p)
        positionOf[(size_t) order[(size_t) p]] = p;

    // Voice modes.
    std::vector<char> perVoice ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        auto* m = live[(size_t) i]->module.get();
        // The starting set: modules of voice mode 1 that have per-voice buffers and do not take
        // their mode from their neighbours. The loops below only ever add to it.
        perVoice[(size_t) i] = m->getVoiceMode() == 1 && ! m->followsWiredVoices() && ! live[(size_t) i]->voiceOutputs.empty();
    }
    // Only instances with per-voice buffers can run per voice.
    auto canRunPerVoice = [&live] (int i) { return ! live[(size_t) i]->voiceOutputs.empty(); };
    // Repeats until a pass changes nothing. Flags only go from false to true, so it ends, and a
    // module refused early is looked at again after its sources have changed.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (bool inner = true; inner;)
        {
            inner = false;
            for (auto& e : edges)
            {
                if (e.isLink || ! perVoice[(size_t) e.source] || perVoice[(size_t) e.target]
                    || live[(size_t) e.target]->module->getVoiceMode() != 2 || ! canRunPerVoice (e.target))
                    continue;
                // A mode 2 module follows a per-voice source only when no audio cable brings it
                // global sound; a global control cable does not hold it back. If A feeds both B
                // and C, and B feeds C, then C may be refused at first because B is still global,
                // and is taken in the next inner pass once B runs per voice.
                bool globalAudioFeed = false;
                for (auto& f : edges)
                    if (! f.isLink && f.target == e.target && f.sourceKind == PortInfo::audio
                        && f.targetKind == PortInfo::audio && ! perVoice[(size_t) f.source])
                        globalAudioFeed = true;
                if (! globalAudioFeed)
                {
                    perVoice[(size_t) e.target] = true;
                    inner = changed = true;
                }
            }
        }
        // Modules that follow wired voices take the mode from either side, from what they feed or
        // from what feeds them. Modulation links count here, while the pass above ignores them. A
        // change restarts the outer loop, since it can open the way for more mode 2 modules.
        for (auto& e : edges)
        {
            auto* sm = live[(size_t) e.source]->module.get();
            auto* tm = live[(size_t) e.target]->module.get();
            if (! perVoice[(size_t) e.source] && sm->followsWiredVoices() && perVoice[(size_t) e.target]
                && canRunPerVoice (e.source))
            {
                perVoice[(size_t) e.source] = true;
                changed = true;
            }
            else if (! perVoice[(size_t) e.target] && tm->followsWiredVoices() && perVoice[(size_t) e.source]
                     && canRunPerVoice (e.target))
            {
                perVoice[(size_t) e.target] = true;
                changed = true;
            }
        }
    }

    bool voiceModeChanged = false;
    for (int i = 0; i < n; ++i)
    {
        // Only a module that was in the last compile and now has the other mode counts. Adding or
        // removing modules does not ask for a reset by itself.
        auto it = previousVoiceModes.find (live[(size_t) i]->id);
        if (it != previousVoiceModes.end() && it->second != (bool) perVoice[(size_t) i])
            voiceModeChanged = true;
    }
    previousVoiceModes.clear();
    for (int i = 0; i < n; ++i)
    {
        previousVoiceModes[live[(size_t) i]->id] = perVoice[(size_t) i];
        live[(size_t) i]->perVoice = perVoice[(size_t) i];
    }

    // Node records, by position.
    graph->nodes.resize ((size_t) n);
    graph->perVoice.resize ((size_t) n);
    graph->inputConnected.assign ((size_t) n, {});
    graph->inputs.resize ((size_t) n);
    graph->modLinks.resize ((size_t) n);
    graph->midiInfo.resize ((size_t) n);
    graph->feedbackSources.assign ((size_t) n, 0);
    graph->audioInputs.assign ((size_t) n, 0);
    graph->audioOutputs.assign ((size_t) n, 0);
    graph->hostParameterSlots.assign ((size_t) n, -1);
    graph->globalInputIndex.assign ((size_t) n, -1);
    for (int p = 0; p < n; ++p)
    {
        graph->nodes[(size_t) p] = live[(size_t) order[(size_t) p]];
        graph->perVoice[(size_t) p] = perVoice[(size_t) order[(size_t) p]];
        graph->globalInputIndex[(size_t) p] = graph->nodes[(size_t) p]->module->getGlobalInputIndex();
    }

    for (auto& e : edges)
    {
        const int sp = positionOf[(size_t) e.source], tp = positionOf[(size_t) e.target];
        if (e.isLink)
        {
            ModLink link;
            link.sourceNode = sp;
            link.sourcePort = e.sourcePort;
            link.paramIndex = e.paramIndex;
            link.span = e.span;
            link.feedback = e.feedback;
            link.absolute = e.absolute;
            link.depth = e.depth;
            link.min = e.min;
            link.max = e.max;
            link.absoluteSource = e.absolute ? live[(size_t) e.source]->module.get() : nullptr;
            link.scale = e.scale;
            link.offset = e.offset;
            link.sourcePerVoice = graph->perVoice[(size_t) sp];
            // Resolved now, so reading the link needs no lookup. It depends on the final voice
            // mode and feedback mark, so both must be settled before this loop.
            link.frame = sourceFrame (*live[(size_t) e.source], e.sourcePort, e.feedback, link.sourcePerVoice);
            link.stride = live[(size_t) e.source]->numOutputs;
            graph->modLinks[(size_t) tp].push_back (link);
        }
        else
        {
            InputEdge in;
            in.sourceNode = sp;
            in.sourcePort = e.sourcePort;
            in.targetPort = e.targetPort;
            in.feedback = e.feedback;
            in.channelMode = channelModeFor (e.sourceKind, e.targetKind);
            in.sourcePerVoice = graph->perVoice[(size_t) sp];
            in.frame = sourceFrame (*live[(size_t) e.source], e.sourcePort, e.feedback, in.sourcePerVoice);
            in.stride = live[(size_t) e.source]->numOutputs;
            auto* sm = live[(size_t) e.source]->module.get();
            // The trim applies only where audio feeds audio and the source has a trim parameter.
            // In that case addMode is 4, while channelMode still tells the plain conversion.
            if (e.sourceKind == PortInfo::audio && e.targetKind == PortInfo::audio && sm->outTrimParamIndex >= 0)
                in.trimSource = sm;
            in.addMode = in.trimSource != nullptr ? 4 : in.channelMode;
            graph->inputs[(size_t) tp].push_back (in);
            // A port past the fixed width of the connected flags still gets its edge; only its
            // flag is left out.
            if (e.targetPort >= 0 && e.targetPort < maxConnectedInputs)
                graph->inputConnected[(size_t) tp][(size_t) e.targetPort] = true;
        }
        // Marks the source, not the reader: it is the source whose last sample has to be kept.
        // Several loops reading one node still give it a single entry in feedbackNodes.
        if (e.feedback)
            graph->feedbackSources[(size_t) sp] = 1;
    }
    for (int p = 0; p < n; ++p)
        if (graph->feedbackSources[(size_t) p])
            graph->feedbackNodes.push_back (p);

    // Host-parameter slots of the DAW-Mod modules: requested slots first come,
    // first served; the rest take the lowest free slot.
    {
        std::vector<int> dawModPositions;
        // Goes through the modules in the patch's own order rather than in processing order, so
        // rewiring cables does not change who claims a slot first. A module that is not live finds
        // no position and takes no part.
        for (auto& m : modules)
            if (m != nullptr && m->info != nullptr && m->info->id == "util.dawmod")
                for (int p = 0; p < n; ++p)
                    if (graph->nodes[(size_t) p] == m)
                        dawModPositions.push_back (p);
        bool taken[numDawModParams] = {};
        std::vector<int> granted (dawModPositions.size(), -1);
        // The requests come before any free slot is handed out. For requests 3, 3 and 0, the first
        // module gets 3 and the third gets 0; the second then takes the lowest slot left, 1.
        for (size_t k = 0; k < dawModPositions.size(); ++k)
        {
            auto* m = graph->nodes[(size_t) dawModPositions[k]]->module.get();
            const float wanted = m->findParamIndex ("slot") >= 0 ? m->getKnobValue ("slot") : 0.0f;
            const int slot = std::isfinite (wanted) ? (int) wanted : -1;
            if (slot >= 0 && slot < numDawModParams && ! taken[slot])
            {
                taken[slot] = true;
                granted[k] = slot;
            }
        }
        for (size_t k = 0; k < dawModPositions.size(); ++k)
        {
            if (granted[k] >= 0)
                continue;
            for (int s = 0; s < numDawModParams; ++s)
                if (! taken[s])
                {
                    taken[s] = true;
                    granted[k] = s;
                    break;
                }
            // Also -1 when all 24 are taken, so a stored slot that lost its
            // claim does not come back ahead of the order next time.
            graph->nodes[(size_t) dawModPositions[k]]->module->setParameter ("slot", (float) granted[k]);
        }
        // The card title shows the claim at once, whether or not audio runs.
        for (size_t k = 0; k < dawModPositions.size(); ++k)
        {
            graph->hostParameterSlots[(size_t) dawModPositions[k]] = granted[k];
            graph->nodes[(size_t) dawModPositions[k]]->module->setHostParameterSlot (granted[k]);
        }
    }

    // MIDI: per-node info and receivers.
    for (int p = 0; p < n; ++p)
    {
        auto& inst = *graph->nodes[(size_t) p];
        auto& mi = graph->midiInfo[(size_t) p];
        mi.sources = inst.midiSourceIds;
        mi.hasSources = ! mi.sources.empty();
        // With an addMidiIn socket this holds even while nothing is wired; with a midiIn socket it
        // holds only once a cable is there.
        mi.cabledOnly = inst.info->hasInput ("addMidiIn") || (inst.info->hasInput ("midiIn") && mi.hasSources);
        mi.globalNoteTaker = ! graph->perVoice[(size_t) p] && inst.module->takesNotesWhenGlobal()
                             && (mi.hasSources || inst.info->hasInput ("trigIn") || inst.info->hasInput ("gateIn"));
        mi.acceptsMidi = inst.module->acceptsMidi();
        if (mi.acceptsMidi)
        {
            graph->midiReceivers.push_back (p);
            // Receivers without a cable are also listed apart, if the module agrees to take
            // unwired MIDI. The list uses the node's own cables, because sources inherited from a
            // voice group are added later.
            if (! mi.hasSources && inst.module->takesUnwiredMidi (*inst.info))
                graph->unwiredReceivers.push_back (p);
        }
    }

    // Voice groups: per-voice members without a MIDI input of their own take the
    // MIDI sources of the group.
    {
        // Joins per-voice nodes across each edge between two of them, links and feedback edges
        // included. This has to come before the routes are filled, because they read the inherited
        // sources too.
        UnionFind groups ((size_t) n);
        for (auto& e : edges)
        {
            const int sp = positionOf[(size_t) e.source], tp = positionOf[(size_t) e.target];
            if (graph->perVoice[(size_t) sp] && graph->perVoice[(size_t) tp])
                groups.join (sp, tp);
        }
        std::map<int, std::vector<int>> collected;
        std::map<int, bool> listening;
        for (int p = 0; p < n; ++p)
        {
            if (! graph->perVoice[(size_t) p] || ! graph->nodes[(size_t) p]->info->hasMidiInput())
                continue;
            const int g = groups.find (p);
            auto& c = collected[g];
            for (int s : graph->midiInfo[(size_t) p].sources)
                if (! contains (c, s))
                    c.push_back (s);
            // A member with a MIDI input but no cable leaves the group unrestricted. The members
            // without an input then inherit nothing, even if another member is wired.
            if (graph->midiInfo[(size_t) p].sources.empty())
                listening[g] = true;
        }
        for (int p = 0; p < n; ++p)
        {
            if (! graph->perVoice[(size_t) p] || graph->nodes[(size_t) p]->info->hasMidiInput())
                continue;
            const int g = groups.find (p);
            auto it = collected.find (g);
            if (listening[g] || it == collected.end() || it->second.empty())
                continue;
            auto& mi = graph->midiInfo[(size_t) p];
            // If a per-voice node wired to MIDI module 7 feeds a per-voice node that has no MIDI
            // input, the second takes 7 as its source as well, so both follow the same notes.
            mi.sources = it->second;
            mi.inherited = true;
            mi.cabledOnly = true;
        }
    }

    // MIDI routes and their receivers, voice consumers and transformers.
    for (int p = 0; p < n; ++p)
        if (graph->nodes[(size_t) p]->info->hasMidiOutput())
            graph->midiRoutes.push_back ({ graph->nodes[(size_t) p]->id, false, {}, {} });

    auto routeOf = [&graph] (int id) -> MidiRoute* {
        for (auto& r : graph->midiRoutes)
            if (r.moduleId == id)
                return &r;
        return nullptr;
    };

    for (int p = 0; p < n; ++p)
    {
        auto& inst = *graph->nodes[(size_t) p];
        // A node has at most one of these roles, tested in this order. A module that accepts MIDI
        // is a receiver even if it also transforms; one with a MIDI input and no MIDI output only
        // marks the route as driving voices.
        const bool receiver = inst.module->acceptsMidi();
        const bool voiceConsumer = ! receiver && inst.info->hasMidiInput() && ! inst.info->hasMidiOutput();
        const bool transformer = ! receiver && ! voiceConsumer && inst.module->transformsMidi();
        for (int s : graph->midiInfo[(size_t) p].sources)
        {
            auto* route = routeOf (s);
            if (route == nullptr)
                continue;
            // A module wired to itself is left out, so it can't pass its own notes back to itself.
            if (receiver && s != inst.id)
                route->receivers.push_back (p);
            else if (voiceConsumer)
                route->drivesVoices = true;
            else if (transformer && s != inst.id)
                route->transformers.push_back (p);
        }
        // Without a source there is no route to enter the transformer in, so it goes into a list
        // of its own.
        if (! receiver && inst.module->transformsMidi() && graph->midiInfo[(size_t) p].sources.empty())
            graph->inputTransformers.push_back (p);
    }

    // Break loops of transformers.
    {
        // Walks the routes depth first and drops a transformer entry that leads back to a module
        // still in progress. After this, following transformers from any route comes to an end.
        std::map<int, int> visit; // 0 unvisited, 1 in progress, 2 finished
        std::function<void (int)> walk = [&] (int id) {
            visit[id] = 1;
            if (auto* route = routeOf (id))
            {
                for (size_t k = 0; k < route->transformers.size();)
                {
                    const int targetId = graph->nodes[(size_t) route->transformers[k]]->id;
                    const int st = visit.count (targetId) ? visit[targetId] : 0;
                    if (st == 1)
                    {
                        // k stays where it is, because the next entry has moved into its place.
                        route->transformers.erase (route->transformers.begin() + (long) k);
                        continue;
                    }
                    if (st == 0)
                        walk (targetId);
                    route = routeOf (id);
                    ++k;
                }
            }
            visit[id] = 2;
        };
        // The first pass starts at modules without MIDI sources, the second at what is left, such
        // as a loop that nothing feeds. The starting point decides which entry is cut: if G feeds
        // T1, and T1 and T2 feed each other, starting at G cuts T2 to T1 and notes still reach
        // both. Starting at T2 would cut T1 to T2 instead.
        for (int pass = 0; pass < 2; ++pass)
            for (int p = 0; p < n; ++p)
            {
                const int id = graph->nodes[(size_t) p]->id;
                const bool hasSources = ! graph->midiInfo[(size_t) p].sources.empty();
                if ((pass == 0) == hasSources || routeOf (id) == nullptr || visit.count (id))
                    continue;
                walk (id);
            }
    }

    // Generators run only when their notes arrive somewhere (piano rolls always).
    {
        std::map<int, int> arrives; // 0 open, 1 yes, 2 no
        // Follows a route through its transformers until one drives voices or has a receiver. The
        // answer is stored per module, so a transformer shared by many generators is worked out
        // once. An entry still open counts as no.
        std::function<bool (int)> notesArrive = [&] (int id) -> bool {
            auto it = arrives.find (id);
            if (it != arrives.end())
                return it->second == 1;
            auto* route = routeOf (id);
            if (route == nullptr)
                return false;
            arrives[id] = 0;
            bool result = route->drivesVoices || ! route->receivers.empty();
            for (size_t k = 0; ! result && k < route->transformers.size(); ++k)
                result = notesArrive (graph->nodes[(size_t) route->transformers[k]]->id);
            arrives[id] = result ? 1 : 2;
            return result;
        };
        for (int p = 0; p < n; ++p)
        {
            auto& inst = *graph->nodes[(size_t) p];
            if (inst.module->isMidiGenerator() && (notesArrive (inst.id) || inst.module->isPianoRoll()))
                graph->generators.push_back ({ inst.id, inst.module.get() });
        }
    }

    for (int p = 0; p < n; ++p)
    {
        auto& inst = *graph->nodes[(size_t) p];
        graph->audioInputs[(size_t) p] = inst.module->isAudioInput();
        graph->audioOutputs[(size_t) p] = inst.module->isAudioOutput();
        if (graph->perVoice[(size_t) p])
        {
            graph->perVoiceModules.push_back (inst.module.get());
            if (inst.module->hasVoiceRelease())
                graph->releaseHolders.push_back (inst.module.get());
        }
    }

    // Latency; the block recomputes it into the graph's own scratch.
    graph->latencyScratch.reserve ((size_t) n);
    // Starts at 1, so the buffers sized from it have room even when no node has inputs.
    int widestInputs = 1;
    for (auto& node : graph->nodes)
        widestInputs = juce::jmax (widestInputs, node->numInputs);
    graph->voiceInputs.assign ((size_t) (maxVoices * widestInputs), {});

    // Sub-block nodes: a per-voice node that opts in, without modulation
    // links, a global input or feedback, fed only by nodes already chosen.
    {
        std::vector<unsigned char> inSubBlocks ((size_t) n, 0);
        graph->subBlockOffset.assign ((size_t) n, 0);
        size_t outputFrames = 0;
        for (int p = 0; p < n; ++p)
        {
            auto& inst = *graph->nodes[(size_t) p];
            // Positions are visited in rising order, so the choice for each forward source is
            // already made. A per-voice node without inputs can start a chain, and the first node
            // that fails a test also keeps the nodes it feeds out.
            bool ok = graph->perVoice[(size_t) p] && inst.module->runsInSubBlocks()
                      && graph->modLinks[(size_t) p].empty() && graph->globalInputIndex[(size_t) p] < 0
                      && ! graph->feedbackSources[(size_t) p];
            for (const auto& e : graph->inputs[(size_t) p])
                ok = ok && ! e.feedback && e.sourcePerVoice && inSubBlocks[(size_t) e.sourceNode];
            inSubBlocks[(size_t) p] = ok ? 1 : 0;
            if (ok)
            {
                graph->subBlockNodes.push_back (p);
                // Offsets count frames, and each node owns a region of block length times voices
                // times outputs. A first node with 1 output and a second with 2 begin at 0 and at
                // one length times voices, and the total is three times that.
                graph->subBlockOffset[(size_t) p] = outputFrames;
                outputFrames += (size_t) (ProcessGraph::subBlockLength * maxVoices * inst.numOutputs);
            }
            else
            {
                graph->perSampleNodes.push_back (p);
            }
        }
        // Inside these loops, edges means the inputs of one node and hides the compile-wide list
        // of that name.
        for (auto& edges : graph->inputs)
        {
            std::vector<int> seen;
            for (auto& e : edges)
            {
                // For edges into ports 0, 1 and 0 the flags are true, true and false. The summing
                // below looks at them, so they must be set for each node first.
                e.firstOnPort = std::find (seen.begin(), seen.end(), e.targetPort) == seen.end();
                seen.push_back (e.targetPort);
            }
        }

        // A global node that sums a sub-block node's voices as the first
        // edge of a port gets that sum worked out for the whole run; one that
        // counts active inputs reads the voices one by one, so it keeps them.
        std::vector<unsigned char> readBySample ((size_t) n, 0);
        size_t sumFrames = 0;
        for (int p : graph->perSampleNodes)
        {
            const bool sums =
                ! graph->perVoice[(size_t) p] && ! graph->nodes[(size_t) p]->module->wantsActiveInputCount();
            auto& edges = graph->inputs[(size_t) p];
            for (size_t i = 0; i < edges.size(); ++i)
            {
                auto& e = edges[i];
                // A sum covers one frame per sample of the run instead of one per voice. Later
                // edges on the same port keep reading voice by voice and fall through to the mark
                // below.
                if (sums && e.firstOnPort && ! e.feedback && e.sourcePerVoice && inSubBlocks[(size_t) e.sourceNode])
                {
                    e.runSumOffset = (int) sumFrames;
                    sumFrames += (size_t) ProcessGraph::subBlockLength;
                    graph->summedEdges.push_back ({ p, (int) i });
                    continue;
                }
                // Marks any kind of source; the loop over subBlockNodes picks out the ones that
                // matter. Such a node runs in sub-blocks but is read one sample at a time, so its
                // results are also needed in its ordinary outputs.
                readBySample[(size_t) e.sourceNode] = 1;
            }
            for (const auto& l : graph->modLinks[(size_t) p])
                readBySample[(size_t) l.sourceNode] = 1;
        }
        for (int p : graph->subBlockNodes)
            if (readBySample[(size_t) p])
                graph->copiedBackNodes.push_back (p);

        // Own input regions while they fit a budget (a huge patch would
        // otherwise spend megabytes on them); the other nodes share one
        // region, cleared before each gathering.
        constexpr size_t ownInputBudget = (size_t) 1 << 17; // frames
        const size_t sharedFrames = (size_t) (ProcessGraph::subBlockLength * maxVoices * widestInputs);
        graph->subBlockInputOffset.assign ((size_t) n, 0);
        graph->ownInputRegion.assign ((size_t) n, 0);
        // The shared region lies at the front, which is why offset 0 serves the nodes without a
        // region of their own. It is sized for the widest node and does not count against the
        // budget.
        size_t inputFrames = sharedFrames;
        for (int p : graph->subBlockNodes)
        {
            const auto frames =
                (size_t) (ProcessGraph::subBlockLength * maxVoices * graph->nodes[(size_t) p]->numInputs);
            // A node that does not fit is passed over without ending the search, so a narrower one
            // further on can still get its own region.
            if (graph->inputs[(size_t) p].empty() || inputFrames + frames > sharedFrames + ownInputBudget)
                continue;
            graph->subBlockInputOffset[(size_t) p] = inputFrames;
            graph->ownInputRegion[(size_t) p] = 1;
            inputFrames += frames;
        }
        if (! graph->subBlockNodes.empty())
        {
            graph->subBlockOutputs.assign (outputFrames, {});
            graph->subBlockRowsSilent.assign ((size_t) (n * maxVoices), 0);
            graph->subBlockInputs.assign (inputFrames, {});
            graph->runSums.assign (sumFrames, {});
        }
    }

    // Ahead nodes: a global module with a run entry, or an audio input that
    // one of them reads, without modulation links, feedback, an audio output
    // or MIDI-driven voices, fed only by ahead nodes or by a voice sum worked
    // out for the run.
    {
        // ahead marks nodes that can be computed for a whole run. alone marks those among them
        // that need no voice sums, directly or through a source, and needed keeps only what a run
        // entry makes use of.
        std::vector<unsigned char> ahead ((size_t) n, 0), alone ((size_t) n, 0), needed ((size_t) n, 0);
        graph->runEntries.assign ((size_t) n, nullptr);
        for (int p : graph->perSampleNodes)
        {
            auto& inst = *graph->nodes[(size_t) p];
            if (graph->perVoice[(size_t) p])
                continue;
            auto* entry = brimvale::runsAheadOf (*inst.module);
            // An audio input has no run entry of its own, but it may join so that the nodes it
            // feeds can.
            const bool audioIn = graph->audioInputs[(size_t) p] && graph->inputs[(size_t) p].empty();
            bool ok = (entry != nullptr || audioIn) && graph->modLinks[(size_t) p].empty()
                      && ! graph->feedbackSources[(size_t) p] && ! graph->audioOutputs[(size_t) p]
                      && ! inst.module->wantsActiveInputCount() && ! graph->midiInfo[(size_t) p].globalNoteTaker;
            bool byVoices = false;
            // Each input must itself be ready for the whole run. Depending on voices is passed on:
            // if B reads a voice sum and C reads only B, neither is alone.
            for (const auto& e : graph->inputs[(size_t) p])
            {
                if (e.feedback)
                    ok = false;
                else if (ahead[(size_t) e.sourceNode])
                    byVoices = byVoices || ! alone[(size_t) e.sourceNode];
                else if (e.runSumOffset >= 0)
                    byVoices = true;
                else
                    ok = false;
            }
            if (! ok)
                continue;
            ahead[(size_t) p] = 1;
            alone[(size_t) p] = byVoices ? 0 : 1;
            graph->runEntries[(size_t) p] = entry;
        }
        // An audio input stays in the list only when a node with a run entry
        // reads it.
        for (int p = n - 1; p >= 0; --p)
        {
            if (! ahead[(size_t) p])
                continue;
            needed[(size_t) p] = needed[(size_t) p] || graph->runEntries[(size_t) p] != nullptr;
            if (needed[(size_t) p])
                for (const auto& e : graph->inputs[(size_t) p])
                    needed[(size_t) e.sourceNode] = 1;
        }
        graph->aheadOffset.assign ((size_t) n, 0);
        size_t aheadFrames = 0;
        for (int p = 0; p < n; ++p)
        {
            // A node that is able to run ahead but not needed counts as an ordinary per-sample
            // node from here on.
            const bool isAhead = ahead[(size_t) p] && needed[(size_t) p];
            if (isAhead)
            {
                graph->aheadNodes.push_back (p);
                if (alone[(size_t) p])
                    graph->aheadAloneNodes.push_back (p);
                graph->aheadOffset[(size_t) p] = aheadFrames;
                aheadFrames += (size_t) (ProcessGraph::aheadRunLength * graph->nodes[(size_t) p]->numOutputs);
            }
            // Takes in sub-block nodes and those ahead nodes that wait for voice sums, so together
            // with aheadAloneNodes it covers each node once. perSampleBesideAhead below holds
            // per-sample nodes only.
            if (! (isAhead && alone[(size_t) p]))
                graph->nodesBesideAheadAlone.push_back (p);
        }
        for (int p : graph->perSampleNodes)
            if (! (ahead[(size_t) p] && needed[(size_t) p]))
                graph->perSampleBesideAhead.push_back (p);
        // Which ahead nodes the nodes beside them read, sample by sample.
        const auto readBy = [&graph, n] (const std::vector<int>& readers) {
            std::vector<unsigned char> read ((size_t) n, 0);
            for (int p : readers)
            {
                for (const auto& e : graph->inputs[(size_t) p])
                    read[(size_t) e.sourceNode] = 1;
                for (const auto& l : graph->modLinks[(size_t) p])
                    read[(size_t) l.sourceNode] = 1;
            }
            return read;
        };
        const auto readBeside = readBy (graph->perSampleBesideAhead);
        for (int p : graph->aheadNodes)
            if (readBeside[(size_t) p])
                graph->aheadReadBySample.push_back (p);
        // The readers differ from those above: an ahead node that waits for voice sums counts
        // here. An alone node read only by such a node is in this list but not in
        // aheadReadBySample.
        const auto readBesideAlone = readBy (graph->nodesBesideAheadAlone);
        for (int p : graph->aheadAloneNodes)
            if (readBesideAlone[(size_t) p])
                graph->aheadAloneReadBySample.push_back (p);
        if (! graph->aheadNodes.empty())
        {
            graph->aheadOutputs.assign (aheadFrames, {});
            graph->aheadInputs.assign ((size_t) (ProcessGraph::aheadRunLength * widestInputs), {});
        }
    }
    bool anySoftClip = false;
    patchLatency.store (computeLatency (*graph, compileLatencies, anySoftClip));
    // On another thread, or with no message manager, the new figure is only stored in patchLatency
    // and not reported from here.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        reportLatencyIfChanged();

    // graph is empty after the move, so anything that fills it in has to come before this line.
    publishGraph (std::move (graph));

    // A reset is asked for after publishing, so the audio thread spends it on
    // the new graph.
    if (voiceModeChanged)
        resetRequested.store (true, std::memory_order_release);
}

// Swaps the graph in while holding the lock for two pointer moves only. Storing the old graph may
// allocate, so it happens after the lock is released, where nobody waiting on graphLock is held
// up.
void BrimvaleZuzaderAudioProcessor::publishGraph (std::shared_ptr<ProcessGraph> graph)
{
    // Read before the move below empties graph. It becomes the old graph's tag, the generation the
    // audio thread must reach before that graph may go.
    const auto generation = graph->generation;
    std::shared_ptr<ProcessGraph> old;
    {
        const juce::SpinLock::ScopedLockType lock (graphLock);
        old = std::move (currentGraph);
        currentGraph = std::move (graph);
    }
    // The first graph ever published displaces nothing, so there is nothing to retire. Otherwise
    // the reference kept here stops the last reader from being the one that destroys the old
    // graph.
    if (old != nullptr)
        retiredObjects.push_back ({ generation, std::move (old) });
}
