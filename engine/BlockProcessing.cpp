#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/MidiFiles.h"
#include "engine/RunAhead.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <emmintrin.h>

namespace
{
inline void addFrame (StereoFrame& into, const StereoFrame& f, int channelMode, float trim, bool trimmed) noexcept
{
    if (trimmed)
    {
        into.left += trim * f.left;
        into.right += trim * f.right;
        return;
    }
    switch (channelMode)
    {
        case 1: into.left += (f.left + f.right) * 0.5f; break;
        case 2: into.left += f.left; into.right += f.left; break;
        case 3: into.left += f.left; break;
        default: into.left += f.left; into.right += f.right; break;
    }
}

inline void addEdge (StereoFrame& into, const StereoFrame& f, const BrimvaleZuzaderAudioProcessor::InputEdge& e) noexcept
{
    switch (e.addMode)
    {
        case 1: into.left += (f.left + f.right) * 0.5f; break;
        case 2: into.left += f.left; into.right += f.left; break;
        case 3: into.left += f.left; break;
        case 4: into.left += e.trim * f.left; into.right += e.trim * f.right; break;
        default: into.left += f.left; into.right += f.right; break;
    }
}

static_assert (sizeof (StereoFrame) == 2 * sizeof (float), "a frame loads as one 64-bit pair");

inline __m128 loadFrame (const StereoFrame& f) noexcept
{
    return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (&f)));
}

inline void storeFrame (StereoFrame& f, __m128 x) noexcept
{
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (&f), _mm_castps_si128 (x));
}

// Voice k of a list: the k-th listed, or `first + k` for a list without gaps.
struct ListedVoices
{
    const int* voices;
    int operator() (int k) const noexcept { return voices[k]; }
};

struct VoiceRange
{
    int first;
    int operator() (int k) const noexcept { return first + k; }
};

// One edge into the inputs of `count` voices (`stride` frames apart, 0 to sum
// them all into one frame) for `numSamples` samples: the sums of addEdge, one
// lane each, the mode chosen once. With `store` the inputs are taken as
// silent instead of read: the sums start from zero as after clearing.
// `source` is where voice 0's frame of the edge's source port lies at the
// first sample.
template <bool store, typename Voice>
inline void addEdgeRun (StereoFrame* into, int stride, int intoSampleStride, Voice voice, int count,
                        const BrimvaleZuzaderAudioProcessor::InputEdge& e, const StereoFrame* source,
                        int sourceSampleStride, int numSamples) noexcept
{
    const int step = e.sourcePerVoice ? e.stride : 0;
    const auto run = [&] (auto add) {
        for (int s = 0; s < numSamples; ++s)
        {
            StereoFrame* to = into + s * intoSampleStride;
            const StereoFrame* from = source + s * sourceSampleStride;
            if (stride == 0)
            {
                __m128 sum = store ? _mm_setzero_ps() : loadFrame (*to);
                for (int k = 0; k < count; ++k)
                    sum = add (sum, loadFrame (from[voice (k) * step]));
                storeFrame (*to, sum);
                continue;
            }
            for (int k = 0; k < count; ++k)
                storeFrame (to[k * stride], add (store ? _mm_setzero_ps() : loadFrame (to[k * stride]),
                                                 loadFrame (from[voice (k) * step])));
        }
    };
    switch (e.addMode)
    {
        case 1: // left += (left + right) * 0.5
            run ([] (__m128 sum, __m128 f) {
                const __m128 both = _mm_add_ss (f, _mm_shuffle_ps (f, f, _MM_SHUFFLE (1, 1, 1, 1)));
                return _mm_add_ss (sum, _mm_mul_ss (both, _mm_set_ss (0.5f)));
            });
            break;
        case 2: // left and right += left
            run ([] (__m128 sum, __m128 f) {
                return _mm_add_ps (sum, _mm_shuffle_ps (f, f, _MM_SHUFFLE (0, 0, 0, 0)));
            });
            break;
        case 3: // left += left
            run ([] (__m128 sum, __m128 f) { return _mm_add_ss (sum, f); });
            break;
        case 4:
        {
            const __m128 trim = _mm_set1_ps (e.trim);
            run ([trim] (__m128 sum, __m128 f) { return _mm_add_ps (sum, _mm_mul_ps (trim, f)); });
            break;
        }
        default: run ([] (__m128 sum, __m128 f) { return _mm_add_ps (sum, f); }); break;
    }
}

// The first edge of a port into voices first..first + count - 1 (`stride`
// frames apart): two voices a register, each lane the arithmetic of
// addEdgeRun from silence (the masked lanes are 0 + 0, as the untouched
// channel of a cleared frame).
inline void storeEdgeRunInPairs (StereoFrame* into, int stride, int intoSampleStride, int first, int count,
                                 const BrimvaleZuzaderAudioProcessor::InputEdge& e, const StereoFrame* source,
                                 int sourceSampleStride, int numSamples) noexcept
{
    const int step = e.sourcePerVoice ? e.stride : 0;
    const __m128 zero = _mm_setzero_ps();
    const __m128 lefts = _mm_castsi128_ps (_mm_setr_epi32 (-1, 0, -1, 0));
    const __m128 half = _mm_set1_ps (0.5f), trim = _mm_set1_ps (e.trim);
    const auto run = [&] (auto load, auto save, auto value) {
        for (int s = 0; s < numSamples; ++s)
        {
            StereoFrame* to = into + s * intoSampleStride;
            const StereoFrame* from = source + s * sourceSampleStride + first * step;
            int k = 0;
            for (; k + 1 < count; k += 2)
                save (to + k * stride, _mm_add_ps (zero, value (load (from + k * step))));
            if (k < count)
                storeFrame (to[k * stride], _mm_add_ps (zero, value (loadFrame (from[k * step]))));
        }
    };
    // Two frames side by side load and store as one; apart, as two halves.
    const auto loadTogether = [] (const StereoFrame* f) { return _mm_loadu_ps (&f->left); };
    const auto loadApart = [step] (const StereoFrame* f) {
        return _mm_loadh_pi (loadFrame (*f), reinterpret_cast<const __m64*> (f + step));
    };
    const auto saveTogether = [] (StereoFrame* f, __m128 x) { _mm_storeu_ps (&f->left, x); };
    const auto saveApart = [stride] (StereoFrame* f, __m128 x) {
        storeFrame (*f, x);
        _mm_storeh_pi (reinterpret_cast<__m64*> (f + stride), x);
    };
    const auto runWith = [&] (auto value) {
        if (step == 1 && stride == 1)
            run (loadTogether, saveTogether, value);
        else if (step == 1)
            run (loadTogether, saveApart, value);
        else
            run (loadApart, saveApart, value);
    };
    switch (e.addMode)
    {
        case 1: // left = (left + right) * 0.5
            runWith ([half, lefts] (__m128 f) {
                return _mm_and_ps (_mm_mul_ps (_mm_add_ps (f, _mm_shuffle_ps (f, f, _MM_SHUFFLE (2, 3, 0, 1))), half),
                                   lefts);
            });
            break;
        case 2: runWith ([] (__m128 f) { return _mm_shuffle_ps (f, f, _MM_SHUFFLE (2, 2, 0, 0)); }); break;
        case 3: runWith ([lefts] (__m128 f) { return _mm_and_ps (f, lefts); }); break;
        case 4: runWith ([trim] (__m128 f) { return _mm_mul_ps (trim, f); }); break;
        default: runWith ([] (__m128 f) { return f; }); break;
    }
}

// The sum over `count` voices of an edge adding both channels as they are or
// trimmed, two samples a register: each lane the sum addEdgeRun makes from
// silence, voice after voice.
template <typename Voice>
inline void sumEdgeRunInSamplePairs (StereoFrame* sums, Voice voice, int count,
                                     const BrimvaleZuzaderAudioProcessor::InputEdge& e, const StereoFrame* source,
                                     int sourceSampleStride, int numSamples) noexcept
{
    const int step = e.sourcePerVoice ? e.stride : 0;
    const __m128 trim = _mm_set1_ps (e.trim);
    const auto run = [&] (auto value) {
        int s = 0;
        for (; s + 1 < numSamples; s += 2)
        {
            const StereoFrame* a = source + s * sourceSampleStride;
            const StereoFrame* b = a + sourceSampleStride;
            __m128 sum = _mm_setzero_ps();
            for (int k = 0; k < count; ++k)
            {
                const int at = voice (k) * step;
                sum = _mm_add_ps (sum, value (_mm_loadh_pi (loadFrame (a[at]), reinterpret_cast<const __m64*> (b + at))));
            }
            _mm_storeu_ps (&sums[s].left, sum);
        }
        if (s < numSamples)
        {
            const StereoFrame* a = source + s * sourceSampleStride;
            __m128 sum = _mm_setzero_ps();
            for (int k = 0; k < count; ++k)
                sum = _mm_add_ps (sum, value (loadFrame (a[voice (k) * step])));
            storeFrame (sums[s], sum);
        }
    };
    if (e.addMode == 4)
        run ([trim] (__m128 f) { return _mm_mul_ps (trim, f); });
    else
        run ([] (__m128 f) { return f; });
}

inline bool isVoiceRange (const int* voices, int count) noexcept
{
    for (int k = 1; k < count; ++k)
        if (voices[k] != voices[0] + k)
            return false;
    return true;
}

template <bool store = false>
inline void addEdgeRunOver (StereoFrame* into, int stride, int intoSampleStride, const int* voices, int count,
                            const BrimvaleZuzaderAudioProcessor::InputEdge& e, const StereoFrame* source,
                            int sourceSampleStride, int numSamples) noexcept
{
    if (store && stride > 0 && count > 0 && isVoiceRange (voices, count))
        storeEdgeRunInPairs (into, stride, intoSampleStride, voices[0], count, e, source, sourceSampleStride,
                             numSamples);
    else if (count > 0 && isVoiceRange (voices, count))
        addEdgeRun<store> (into, stride, intoSampleStride, VoiceRange { voices[0] }, count, e, source,
                           sourceSampleStride, numSamples);
    else
        addEdgeRun<store> (into, stride, intoSampleStride, ListedVoices { voices }, count, e, source,
                           sourceSampleStride, numSamples);
}

inline void addEdgeForVoices (StereoFrame* into, int stride, const int* voices, int count,
                              const BrimvaleZuzaderAudioProcessor::InputEdge& e) noexcept
{
    addEdgeRun<false> (into, stride, 0, ListedVoices { voices }, count, e, e.frame, 0, 1);
}

inline void clearFrames (StereoFrame* f, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        f[i] = {};
}

template <typename EdgeType>
inline const StereoFrame& frameOf (const EdgeType& e, int voice) noexcept
{
    return e.sourcePerVoice ? e.frame[voice * e.stride] : *e.frame;
}

// The active voices a per-voice node runs: all of them, or for a node that
// only takes the notes cabled to it, those routed there; the rows of the rest
// are cleared in each of `samples` tables `sampleStride` frames apart.
// `count` comes in as the number of active voices.
// `silent`, when given, marks the voices whose rows are already clear over
// `clearSamples` samples: those are not cleared again.
const int* routedVoices (const BrimvaleZuzaderAudioProcessor::ProcessGraph& graph, int p, const int* activeVoices,
                         int* routed, int& count, StereoFrame* rows, int numOut, int sampleStride, int samples,
                         unsigned char* silent = nullptr, int clearSamples = 0) noexcept
{
    const auto& inst = *graph.nodes[(size_t) p];
    if (! graph.midiInfo[(size_t) p].cabledOnly)
        return activeVoices;
    // Usually every active voice is routed here: the list is copied only from
    // the first voice that is not.
    const int numActive = count;
    int k = 0;
    while (k < numActive && inst.voiceMember[activeVoices[k]])
        ++k;
    if (k == numActive)
        return activeVoices;
    std::copy_n (activeVoices, k, routed);
    count = k;
    for (; k < numActive; ++k)
    {
        const int v = activeVoices[k];
        if (inst.voiceMember[v])
            routed[count++] = v;
        else if (silent == nullptr)
            for (int s = 0; s < samples; ++s)
                clearFrames (rows + s * sampleStride + v * numOut, numOut);
        else if (silent[v] == 0)
        {
            for (int s = 0; s < clearSamples; ++s)
                clearFrames (rows + s * sampleStride + v * numOut, numOut);
            silent[v] = 1;
        }
    }
    return routed;
}

struct AudioThreadFlag
{
    explicit AudioThreadFlag (std::atomic<bool>& f) : flag (f) { flag.store (true); }
    ~AudioThreadFlag() { flag.store (false); }
    std::atomic<bool>& flag;
};
} // namespace

void BrimvaleZuzaderAudioProcessor::takeGraphHandover (ProcessGraph& graph)
{
    for (size_t p = 0; p < graph.nodes.size(); ++p)
    {
        auto& inst = *graph.nodes[p];
        auto* m = inst.module.get();
        std::fill (m->modulation.begin(), m->modulation.end(), 0.0f);
        std::copy (inst.outputs.begin(), inst.outputs.end(), inst.prevOutputs.begin());
        if (graph.perVoice[p])
            for (int k = 0; k < numActiveVoices; ++k)
                std::copy_n (inst.voiceRow (activeVoices[k]), inst.numOutputs, inst.prevVoiceRow (activeVoices[k]));

        // Values the compile computed for this graph reach the shared module
        // here, between blocks.
        for (int i = 0; i < maxConnectedInputs; ++i)
            m->inputConnected[i] = graph.inputConnected[p][(size_t) i];
        if (graph.hostParameterSlots[p] >= 0 || inst.info->id == "util.dawmod")
            m->setHostParameterSlot (graph.hostParameterSlots[p]);
    }

    // A removed module resets nothing, so a note it was playing would never
    // hear its note-off: the voice is released here and its tail plays out.
    for (int v = 0; v < maxVoices; ++v)
    {
        const auto& r = voices[(size_t) v];
        if (! (r.active && r.gated && r.source >= 0))
            continue;
        bool sourceLives = false;
        for (auto& node : graph.nodes)
            sourceLives = sourceLives || node->id == r.source;
        if (! sourceLives)
            releaseVoice (graph, v, graph.releaseWindowSeconds());
    }
}

void BrimvaleZuzaderAudioProcessor::resetEverything (ProcessGraph& graph)
{
    for (auto& node : graph.nodes)
    {
        auto& inst = *node;
        auto* m = inst.module.get();
        m->reset();
        m->clearVoiceSlots();
        m->allNotesOff();
        for (auto& v : inst.voiceMember)
            v = false;
        std::fill (inst.outputs.begin(), inst.outputs.end(), StereoFrame {});
        std::fill (inst.prevOutputs.begin(), inst.prevOutputs.end(), StereoFrame {});
        std::fill (inst.voiceOutputs.begin(), inst.voiceOutputs.end(), StereoFrame {});
        std::fill (inst.prevVoiceOutputs.begin(), inst.prevVoiceOutputs.end(), StereoFrame {});
    }
    resetVoices();
}

void BrimvaleZuzaderAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    AudioThreadFlag inBlock (audioInBlock);

    std::shared_ptr<ProcessGraph> graph;
    {
        const juce::SpinLock::ScopedLockType lock (graphLock);
        graph = currentGraph;
    }
    if (graph != nullptr)
        ackGeneration.store (graph->generation, std::memory_order_release);

    if (graph != nullptr && graph->generation != lastSeenGeneration)
    {
        lastSeenGeneration = graph->generation;
        takeGraphHandover (*graph);
    }

    const int numSamples = buffer.getNumSamples();
    if (inputScratch.getNumSamples() < numSamples || inputScratch.getNumChannels() < 2)
        inputScratch.setSize (2, numSamples, false, false, true); // only when a host exceeds its announced block

    const int numIn = getTotalNumInputChannels();
    if (numIn > 0 && buffer.getNumChannels() > 0 && ! buffer.hasBeenCleared())
    {
        inputScratch.copyFrom (0, 0, buffer, 0, 0, numSamples);
        inputScratch.copyFrom (1, 0, buffer, (numIn >= 2 && buffer.getNumChannels() >= 2) ? 1 : 0, 0, numSamples);
    }
    else
    {
        inputScratch.clear (0, numSamples);
    }

    buffer.clear();

    if (graph == nullptr || graph->nodes.empty())
    {
        graph.reset(); // the retired list holds another reference: nothing is freed here
        return;
    }

    // Transport.
    double blockTempo = patchTempo.load();
    HostTransport hostTransport;
    hostTransport.hostBpm = 120.0;
    if (auto* ph = getPlayHead())
    {
        if (auto pos = ph->getPosition())
        {
            if (auto bpm = pos->getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
            {
                blockTempo = *bpm;
                hostTransport.hostBpm = *bpm;
                hostTransport.hostTempoValid = true;
            }
            hostTransport.hostPlaying = pos->getIsPlaying();
        }
    }
    currentTempo.store (blockTempo);
    hostTempoValid.store (hostTransport.hostTempoValid);

    refreshMicrotuningMasterFlag();

    hostTransport.transportChangeCount = transportChangeCount.load();
    hostTransport.transportRunning = transportRunning.load();
    hostTransport.nonRealtime = isNonRealtime();

    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        resetEverything (*graph);

    for (int i = 0; i < numDawModParams; ++i)
        dawModValues[i] = dawModParams[(size_t) i] != nullptr ? dawModParams[(size_t) i]->get() : 0.0f;

    auto* playHead = getPlayHead();
    for (auto& node : graph->nodes)
    {
        auto* m = node->module.get();
        m->playHead = playHead;
        m->setTempo (blockTempo);
        m->transport = hostTransport;
        m->controllers = &controllers;
        m->dawModValues = dawModValues;
        m->processorLinks = &moduleLinks;
        const double r = m->getRequestedTempo();
        if (r > 0.0 && std::isfinite (r))
        {
            if (hostTransport.hostTempoValid)
                requestedTempo.store (r);
            else
                patchTempo.exchange (juce::jlimit (20.0, 999.0, r));
        }
        m->beginBlock();
    }

    // The first module in processing order that names a range sets it.
    controllers.bendRange = 2.0f;
    for (auto& node : graph->nodes)
    {
        const float range = node->module->getBendRange();
        if (range >= 0.0f && std::isfinite (range))
        {
            controllers.bendRange = range;
            break;
        }
    }

    // The host's MIDI is read where it lies; the interface's queued events
    // join it, and the instrument's MIDI output passes them on (a host gives
    // its buffer room for more than a block's events, as JUCE's keyboard
    // state relies on too).
    passIncomingNotesToKeyboard (midi);
    if (uiMidiLock.tryEnter())
    {
        for (const auto meta : uiMidi)
            midi.addEvent (meta.data, meta.numBytes, juce::jmax (0, meta.samplePosition));
        uiMidi.clear();
        uiMidiLock.exit();
    }

    blockMpe = mpeEnabled.load();
    generatedEvents.fill ({ -1, 0.85f, false });

    float softClipAmount = 0.0f;
    for (size_t p = 0; p < graph->nodes.size(); ++p)
        if (graph->audioOutputs[p])
            softClipAmount = juce::jmax (softClipAmount, graph->nodes[p]->module->getSoftClipAmount());
    if (! std::isfinite (softClipAmount))
        softClipAmount = 0.0f;

    // Output trims are hidden and never modulated: one read per block does.
    for (auto& edges : graph->inputs)
        for (auto& e : edges)
            if (e.trimSource != nullptr && e.trimSource->outTrimParamIndex >= 0)
                e.trim = e.trimSource->getParamValue (e.trimSource->outTrimParamIndex);

    bool anySoftClip = false;
    patchLatency.store (computeLatency (*graph, graph->latencyScratch, anySoftClip));

    processSamples (*graph, buffer, midi, numSamples, softClipAmount);

    // A value that is not a number anywhere silences the block and resets all.
    bool bad = false;
    for (int ch = 0; ch < buffer.getNumChannels() && ! bad; ++ch)
    {
        const float* d = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (d[i]))
            {
                bad = true;
                break;
            }
    }
    if (bad)
    {
        buffer.clear();
        resetRequested.store (true, std::memory_order_release);
    }

    graph.reset();
}

void BrimvaleZuzaderAudioProcessor::applyModLinks (ProcessGraph& graph, int position, int voice)
{
    auto& links = graph.modLinks[(size_t) position];
    if (links.empty())
        return;
    auto* m = graph.nodes[(size_t) position]->module.get();
    for (auto& l : links)
        m->modulation[(size_t) l.paramIndex] = 0.0f;

    for (auto& l : links)
    {
        float t = 0.0f;
        if (l.sourcePerVoice && voice < 0)
        {
            for (int k = 0; k < numActiveVoices; ++k)
            {
                const auto f = frameOf (l, activeVoices[k]);
                t += (f.left + f.right) * 0.5f;
            }
        }
        else
        {
            const auto f = frameOf (l, voice < 0 ? 0 : voice);
            t = (f.left + f.right) * 0.5f;
        }

        float& mod = m->modulation[(size_t) l.paramIndex];
        if (l.absolute)
        {
            if (l.absoluteSource != nullptr && ! l.absoluteSource->hasAbsoluteValue())
                continue;
            const float x = juce::jlimit (0.0f, 1.0f, t);
            const float target = l.depth >= 0.0f ? l.min + (l.max - l.min) * x : l.max - (l.max - l.min) * x;
            mod += (target - m->knobs[(size_t) l.paramIndex]) * std::abs (l.depth);
        }
        else
        {
            mod += (t * l.scale + l.offset) * l.span;
        }
    }
}

void BrimvaleZuzaderAudioProcessor::runNode (ProcessGraph& graph, int p, int n, float& outL, float& outR)
{
    auto& inst = *graph.nodes[(size_t) p];
    auto* m = inst.module.get();
    const auto& edges = graph.inputs[(size_t) p];

    if (graph.perVoice[(size_t) p])
    {
        const int g = graph.globalInputIndex[(size_t) p];
        if (g >= 0)
        {
            StereoFrame sum;
            for (auto& e : edges)
            {
                if (e.targetPort != g)
                    continue;
                if (e.sourcePerVoice)
                    for (int k = 0; k < numActiveVoices; ++k)
                        addEdge (sum, frameOf (e, activeVoices[k]), e);
                else
                    addEdge (sum, *e.frame, e);
            }
            m->setGlobalInput (sum);
        }

        const bool hasLinks = ! graph.modLinks[(size_t) p].empty();
        if (! hasLinks && graph.voiceInputs.size() >= (size_t) (maxVoices * inst.numInputs))
        {
            runVoicesTogether (graph, p);
            return;
        }

        const bool cabledOnly = graph.midiInfo[(size_t) p].cabledOnly;
        const bool scope = m->scopeEnabled.load (std::memory_order_acquire);
        const InputEdge* edgeData = edges.data();
        const int numEdges = (int) edges.size();
        StereoFrame* inputs = inst.inputs.data();
        const int numIn = inst.numInputs, numOut = inst.numOutputs;
        StereoFrame* voiceBase = inst.voiceOutputs.data();
        float scopeIn = 0.0f, scopeOut = 0.0f;
        for (int k = 0; k < numActiveVoices; ++k)
        {
            const int v = activeVoices[k];
            StereoFrame* row = voiceBase + v * numOut;
            if (cabledOnly && ! inst.voiceMember[v])
            {
                clearFrames (row, numOut);
                continue;
            }
            if (hasLinks)
                applyModLinks (graph, p, v);
            // Cleared for every voice, with or without edges: a removed cable
            // leaves nothing behind.
            clearFrames (inputs, numIn);
            for (int i = 0; i < numEdges; ++i)
            {
                const auto& e = edgeData[i];
                addEdge (inputs[e.targetPort], frameOf (e, v), e);
            }
            controllers.currentVoice = v;
            m->processVoice (v, inputs, row);
            if (scope)
            {
                scopeIn += (inputs[0].left + inputs[0].right) * 0.5f;
                scopeOut += (row[0].left + row[0].right) * 0.5f;
            }
        }
        controllers.currentVoice = -1;
        if (m->scopeEnabled.load (std::memory_order_acquire))
            m->writeScope (scopeIn, scopeOut);
        return;
    }

    applyModLinks (graph, p, -1);

    if (graph.audioInputs[(size_t) p])
        m->setAudioInput (inputScratch.getSample (0, n), inputScratch.getSample (1, n));

    clearFrames (inst.inputs.data(), inst.numInputs);

    if (m->wantsActiveInputCount())
    {
        const int limit = (int) (currentSampleRate * 0.02);
        for (auto& c : inst.inputActivity)
            if (c < limit)
                ++c;
        for (auto& e : edges)
        {
            if (! e.sourcePerVoice)
                continue;
            for (int k = 0; k < numActiveVoices; ++k)
            {
                const int v = activeVoices[k];
                const auto f = frameOf (e, v);
                if (std::abs (f.left) > 1e-6f || std::abs (f.right) > 1e-6f)
                    inst.inputActivity[v] = 0;
            }
        }
        int active = 0;
        for (int k = 0; k < numActiveVoices; ++k)
            active += inst.inputActivity[activeVoices[k]] < limit ? 1 : 0;
        m->setActiveInputCount (active, numActiveVoices);
    }

    for (auto& e : edges)
    {
        auto& into = inst.inputs[(size_t) e.targetPort];
        if (runSample >= 0 && e.runSumOffset >= 0)
            into = graph.runSums[(size_t) (e.runSumOffset + runSample)]; // the port's first edge, worked out ahead
        else if (e.sourcePerVoice)
            addEdgeForVoices (&into, 0, activeVoices, numActiveVoices, e); // every voice into one frame
        else
            addEdge (into, *e.frame, e);
    }

    m->process (inst.inputs.data(), inst.outputs.data());

    if (m->scopeEnabled.load (std::memory_order_acquire))
        m->writeScope ((inst.inputs[0].left + inst.inputs[0].right) * 0.5f,
                       (inst.outputs[0].left + inst.outputs[0].right) * 0.5f);

    if (graph.audioOutputs[(size_t) p])
    {
        float l = 0.0f, r = 0.0f;
        m->getAudioOutput (l, r);
        outL += l;
        outR += r;
    }
}

// A per-voice node without modulation links: nothing it reads changes from
// voice to voice, so all inputs are gathered first and the module runs its
// voices in one call, in the same order and with the same sums.
void BrimvaleZuzaderAudioProcessor::runVoicesTogether (ProcessGraph& graph, int p)
{
    auto& inst = *graph.nodes[(size_t) p];
    auto* m = inst.module.get();
    const auto& edges = graph.inputs[(size_t) p];
    const int numIn = inst.numInputs, numOut = inst.numOutputs;
    StereoFrame* voiceBase = inst.voiceOutputs.data();

    int routed[maxVoices];
    int count = numActiveVoices;
    const int* voices = routedVoices (graph, p, activeVoices, routed, count, voiceBase, numOut, 0, 1);

    // Without edges every voice reads the same silent inputs (cleared, so a
    // removed cable leaves nothing behind).
    const StereoFrame* in = inst.inputs.data();
    int inStride = 0;
    if (edges.empty())
        clearFrames (inst.inputs.data(), numIn);
    else
    {
        StereoFrame* gathered = graph.voiceInputs.data();
        clearFrames (gathered, count * numIn);
        for (const auto& e : edges)
            addEdgeForVoices (gathered + e.targetPort, numIn, voices, count, e);
        in = gathered;
        inStride = numIn;
    }

    m->processVoices (voices, count, in, inStride, voiceBase, numOut);
    controllers.currentVoice = -1;

    if (m->scopeEnabled.load (std::memory_order_acquire))
    {
        float scopeIn = 0.0f, scopeOut = 0.0f;
        for (int k = 0; k < count; ++k)
        {
            const StereoFrame* frames = in + k * inStride;
            const StereoFrame* row = voiceBase + voices[k] * numOut;
            scopeIn += (frames[0].left + frames[0].right) * 0.5f;
            scopeOut += (row[0].left + row[0].right) * 0.5f;
        }
        m->writeScope (scopeIn, scopeOut);
    }
}

// Sub-blocks hold while nothing but a MIDI event or the end of a release
// can change what the sub-block nodes see: no module that keeps a released
// voice sounding as long as it likes (its end cannot be foreseen), no scope
// taking their samples one by one.
bool BrimvaleZuzaderAudioProcessor::canRunSubBlock (const ProcessGraph& graph) const noexcept
{
    if (numActiveVoices != numGatedVoices && ! graph.releaseHolders.empty())
        return false;
    for (int p : graph.subBlockNodes)
        if (graph.nodes[(size_t) p]->module->scopeEnabled.load (std::memory_order_acquire))
            return false;
    return true;
}

// `numSamples` samples of every sub-block node, node by node: each voice sees
// the same inputs in the same order as sample by sample.
void BrimvaleZuzaderAudioProcessor::runSubBlock (ProcessGraph& graph, int numSamples)
{
    for (int p : graph.subBlockNodes)
    {
        auto& inst = *graph.nodes[(size_t) p];
        const auto& edges = graph.inputs[(size_t) p];
        const int numIn = inst.numInputs, numOut = inst.numOutputs;
        const int outSampleStride = maxVoices * numOut;
        StereoFrame* outBase = graph.subBlockOutputs.data() + graph.subBlockOffset[(size_t) p];

        int routed[maxVoices];
        int count = numActiveVoices;
        // A voice not routed here keeps silent rows, cleared once over the
        // whole region; a voice the module runs writes them.
        unsigned char* silent = graph.subBlockRowsSilent.data() + (size_t) p * maxVoices;
        const int* voices = routedVoices (graph, p, activeVoices, routed, count, outBase, numOut, outSampleStride,
                                          numSamples, silent, ProcessGraph::subBlockLength);
        for (int k = 0; k < count; ++k)
            silent[voices[k]] = 0;

        brimvale::SynthModule::VoiceBlock block;
        block.voices = voices;
        block.count = count;
        block.out = outBase;
        block.outStride = numOut;
        block.outSampleStride = outSampleStride;
        block.numSamples = numSamples;
        if (edges.empty())
        {
            clearFrames (inst.inputs.data(), numIn);
            block.in = inst.inputs.data();
        }
        else
        {
            // In a region of its own, ports without an edge were cleared at
            // compile and nothing writes them; the shared one is cleared
            // here. The first edge of each port starts its sums from zero.
            StereoFrame* gathered = graph.subBlockInputs.data() + graph.subBlockInputOffset[(size_t) p];
            const int inSampleStride = count * numIn;
            if (! graph.ownInputRegion[(size_t) p])
                clearFrames (gathered, numSamples * inSampleStride);
            for (const auto& e : edges)
            {
                const auto& source = *graph.nodes[(size_t) e.sourceNode];
                const StereoFrame* from =
                    graph.subBlockOutputs.data() + graph.subBlockOffset[(size_t) e.sourceNode] + e.sourcePort;
                const int fromSampleStride = maxVoices * source.numOutputs;
                StereoFrame* into = gathered + e.targetPort;
                if (e.firstOnPort)
                    addEdgeRunOver<true> (into, numIn, inSampleStride, voices, count, e, from, fromSampleStride,
                                          numSamples);
                else
                    addEdgeRunOver (into, numIn, inSampleStride, voices, count, e, from, fromSampleStride, numSamples);
            }
            block.in = gathered;
            block.inStride = numIn;
            block.inSampleStride = inSampleStride;
        }
        inst.module->processVoiceBlock (block);
    }
    controllers.currentVoice = -1;
}

// The voice sums of the summed edges for every sample of the run, from the
// sub-block outputs, in the order runNode adds them. The rows of a voice the
// source leaves silent over the whole run are left out: a sum that starts
// from +0 is never -0, so adding a zero (of either sign) leaves its bits as
// they are.
void BrimvaleZuzaderAudioProcessor::sumEdgesOfRun (ProcessGraph& graph, int numSamples)
{
    for (const auto& [p, index] : graph.summedEdges)
    {
        const auto& e = graph.inputs[(size_t) p][(size_t) index];
        const auto& source = *graph.nodes[(size_t) e.sourceNode];
        const StereoFrame* from =
            graph.subBlockOutputs.data() + graph.subBlockOffset[(size_t) e.sourceNode] + e.sourcePort;
        const int fromSampleStride = maxVoices * source.numOutputs;
        StereoFrame* sums = graph.runSums.data() + e.runSumOffset;
        const unsigned char* silent = graph.subBlockRowsSilent.data() + (size_t) e.sourceNode * maxVoices;
        int sounding[maxVoices];
        int count = 0;
        for (int k = 0; k < numActiveVoices; ++k)
            if (silent[activeVoices[k]] == 0)
                sounding[count++] = activeVoices[k];
        if ((e.addMode == 0 || e.addMode == 4) && count > 0 && isVoiceRange (sounding, count))
            sumEdgeRunInSamplePairs (sums, VoiceRange { sounding[0] }, count, e, from, fromSampleStride, numSamples);
        else if (e.addMode == 0 || e.addMode == 4)
            sumEdgeRunInSamplePairs (sums, ListedVoices { sounding }, count, e, from, fromSampleStride, numSamples);
        else
            addEdgeRunOver<true> (sums, 0, 1, sounding, count, e, from, fromSampleStride, numSamples);
    }
}

// Ahead nodes run ahead while nothing takes their samples one by one (a
// scope) and no generator may hand them a note on any sample.
bool BrimvaleZuzaderAudioProcessor::canRunAhead (const ProcessGraph& graph, const std::vector<int>& positions,
                                                bool generatorsQuiet) const noexcept
{
    if (positions.empty() || ! (graph.generators.empty() || generatorsQuiet))
        return false;
    for (int p : positions)
        if (graph.nodes[(size_t) p]->module->scopeEnabled.load (std::memory_order_acquire))
            return false;
    return true;
}

// `numSamples` samples from `firstSample` on of the listed ahead nodes,
// node by node: each sample's inputs are gathered as runNode gathers them,
// from the earlier ahead nodes' runs and the voice sums of the run.
void BrimvaleZuzaderAudioProcessor::runAhead (ProcessGraph& graph, const std::vector<int>& positions, int firstSample,
                                              int numSamples)
{
    for (int p : positions)
    {
        auto& inst = *graph.nodes[(size_t) p];
        auto* m = inst.module.get();
        const int numIn = inst.numInputs, numOut = inst.numOutputs;
        StereoFrame* in = graph.aheadInputs.data();
        StereoFrame* out = graph.aheadOutputs.data() + graph.aheadOffset[(size_t) p];
        const auto& edges = graph.inputs[(size_t) p];
        clearFrames (in, numSamples * numIn);
        for (const auto& e : edges)
        {
            StereoFrame* into = in + e.targetPort;
            if (e.runSumOffset >= 0)
            {
                for (int s = 0; s < numSamples; ++s)
                    into[s * numIn] = graph.runSums[(size_t) (e.runSumOffset + s)];
                continue;
            }
            const int sourceOutputs = graph.nodes[(size_t) e.sourceNode]->numOutputs;
            const StereoFrame* from =
                graph.aheadOutputs.data() + graph.aheadOffset[(size_t) e.sourceNode] + e.sourcePort;
            for (int s = 0; s < numSamples; ++s)
                addEdge (into[s * numIn], from[s * sourceOutputs], e);
        }
        if (auto* entry = graph.runEntries[(size_t) p])
        {
            entry->processRun (in, numIn, out, numOut, numSamples);
            continue;
        }
        for (int s = 0; s < numSamples; ++s) // an audio input
        {
            m->setAudioInput (inputScratch.getSample (0, firstSample + s), inputScratch.getSample (1, firstSample + s));
            m->process (in + s * numIn, out + s * numOut);
        }
    }
}

// Sample `sample` of the listed ahead nodes' runs into their outputs, where
// the other nodes' edges read them.
void BrimvaleZuzaderAudioProcessor::copyBackAhead (ProcessGraph& graph, const std::vector<int>& positions, int sample)
{
    for (int p : positions)
    {
        auto& inst = *graph.nodes[(size_t) p];
        std::copy_n (graph.aheadOutputs.data() + graph.aheadOffset[(size_t) p] + sample * inst.numOutputs,
                     inst.numOutputs, inst.outputs.data());
    }
}

// With no module holding released voices, a release counts down by one
// period a sample and frees its voice at the start of the sample where it
// reaches zero. A run of at most `limit` samples starts on a sample whose
// countdown is done; it ends where the next voice would be freed, and the
// countdowns of its other samples are taken here, in the same steps.
int BrimvaleZuzaderAudioProcessor::releaseRunLength (int limit, double period) noexcept
{
    if (numActiveVoices == numGatedVoices)
        return limit;
    for (int k = 0; k < numActiveVoices; ++k)
    {
        const auto& r = voices[(size_t) activeVoices[k]];
        if (r.gated)
            continue;
        double left = r.releaseCountdown;
        for (int m = 1; m < limit; ++m)
        {
            left -= period;
            if (left <= 0.0)
            {
                limit = m;
                break;
            }
        }
    }
    for (int k = 0; k < numActiveVoices; ++k)
    {
        auto& r = voices[(size_t) activeVoices[k]];
        if (! r.gated)
            for (int m = 1; m < limit; ++m)
                r.releaseCountdown -= period;
    }
    return limit;
}

BrimvaleZuzaderAudioProcessor::VoiceSpan BrimvaleZuzaderAudioProcessor::activeVoiceSpan() const noexcept
{
    VoiceSpan span;
    if (numActiveVoices == 0)
        return span;
    int first = activeVoices[0], last = first;
    for (int k = 1; k < numActiveVoices; ++k)
    {
        first = juce::jmin (first, activeVoices[k]);
        last = juce::jmax (last, activeVoices[k]);
    }
    span.first = first;
    span.count = last - first + 1;
    span.whole = span.count == numActiveVoices;
    return span;
}

// Sample `sample` of the listed sub-block nodes into their voice rows, where
// the per-sample nodes' edges read them.
void BrimvaleZuzaderAudioProcessor::copyBackSubBlock (ProcessGraph& graph, const std::vector<int>& positions,
                                                      int sample, const VoiceSpan& span)
{
    for (int p : positions)
    {
        auto& inst = *graph.nodes[(size_t) p];
        const int numOut = inst.numOutputs;
        const StereoFrame* base =
            graph.subBlockOutputs.data() + graph.subBlockOffset[(size_t) p] + sample * maxVoices * numOut;
        StereoFrame* rows = inst.voiceOutputs.data();
        if (span.whole)
        {
            // The active voices fill rows first to last: one copy.
            std::memcpy (rows + span.first * numOut, base + span.first * numOut,
                         sizeof (StereoFrame) * (size_t) (span.count * numOut));
            continue;
        }
        for (int k = 0; k < numActiveVoices; ++k)
        {
            const int at = activeVoices[k] * numOut;
            for (int j = 0; j < numOut; ++j)
                rows[at + j] = base[at + j];
        }
    }
}

void BrimvaleZuzaderAudioProcessor::processSamples (ProcessGraph& graph, juce::AudioBuffer<float>& buffer,
                                                    juce::MidiBuffer& midi, int numSamples, float softClipAmount)
{
    float* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const float knee = softClipAmount > 0.0f ? softClipKneeForAmount (softClipAmount) : 1.0f;
    const double period = 1.0 / currentSampleRate;
    const int numNodes = (int) graph.nodes.size();
    // A generator may start a note on any sample, unless it tells when its
    // next one comes: then runs end there.
    const bool subBlocks = ! graph.subBlockNodes.empty();

    const auto runGenerators = [&] {
        for (auto& gen : graph.generators)
        {
            const int k = juce::jlimit (0, (int) generatedEvents.size(),
                                        gen.module->generateMidi (currentSampleRate, generatedEvents.data(),
                                                                  (int) generatedEvents.size()));
            for (int i = 0; i < k; ++i)
            {
                int budget = maxGeneratedEventsPerInput;
                routeGeneratedEvent (graph, gen.moduleId, generatedEvents[(size_t) i], 0, budget);
            }
        }
    };
    // The samples after this one on which no generator hands out a note; -1
    // when one cannot tell.
    const auto generatorsQuietFor = [&graph]() noexcept {
        int quiet = std::numeric_limits<int>::max();
        for (auto& gen : graph.generators)
        {
            const int q = gen.module->quietSamplesAhead();
            if (q < 0)
                return -1;
            quiet = juce::jmin (quiet, q);
        }
        return quiet;
    };
    const bool generatorsForeseen = ! graph.generators.empty() && generatorsQuietFor() >= 0;

    auto event = midi.cbegin();
    const auto end = midi.cend();

    const auto copyFeedback = [&] {
        for (int p : graph.feedbackNodes)
        {
            auto& inst = *graph.nodes[(size_t) p];
            if (graph.perVoice[(size_t) p])
                for (int k = 0; k < numActiveVoices; ++k)
                    std::copy_n (inst.voiceRow (activeVoices[k]), inst.numOutputs, inst.prevVoiceRow (activeVoices[k]));
            else
                std::copy (inst.outputs.begin(), inst.outputs.end(), inst.prevOutputs.begin());
        }
    };

    // `count` samples of the patch's output from sample `at` on, through the
    // soft clipper when it is on.
    const auto writeOutput = [&] (int at, float* outL, float* outR, int count) {
        if (softClipAmount > 0.0f)
        {
            processOutputRun (outputStage, outL, outR, count, knee);
            for (int s = 0; s < count; ++s)
            {
                outL[s] = juce::jlimit (-1.0f, 1.0f, outL[s]);
                outR[s] = juce::jlimit (-1.0f, 1.0f, outR[s]);
            }
        }
        if (left != nullptr)
            std::copy_n (outL, count, left + at);
        if (right != nullptr)
            std::copy_n (outR, count, right + at);
    };

    const auto finishSample = [&] (int n, float outL, float outR) {
        copyFeedback();
        writeOutput (n, &outL, &outR, 1);
    };

    for (int n = 0; n < numSamples;)
    {
        while (event != end && juce::jmax (0, (*event).samplePosition) <= n)
        {
            const auto meta = *event;
            handleMidiEvent (graph, meta.data, meta.numBytes);
            ++event;
        }

        // Generators that tell their next note hand out this sample's notes
        // first, as the sample-by-sample path does, and the run ends before
        // their next one.
        bool generated = false;
        int quietAfter = std::numeric_limits<int>::max();
        if (subBlocks && generatorsForeseen)
        {
            runGenerators();
            generated = true;
            quietAfter = generatorsQuietFor();
        }

        if (subBlocks && (graph.generators.empty() || generated) && quietAfter >= 0 && canRunSubBlock (graph))
        {
            runReleaseCountdown (graph, period);
            // Up to the next event, which the next turn handles first, or
            // the end of a release.
            int stop = juce::jmin (numSamples, n + ProcessGraph::subBlockLength);
            if (event != end)
                stop = juce::jmin (stop, (*event).samplePosition);
            if (generated)
                stop = juce::jmin (stop, n + 1 + juce::jmin (quietAfter, ProcessGraph::subBlockLength));
            const int length = releaseRunLength (stop - n, period);
            stop = n + length;
            if (generated)
                for (auto& gen : graph.generators)
                    gen.module->skipQuietSamples (length - 1);
            runSubBlock (graph, length);
            sumEdgesOfRun (graph, length);
            const bool ahead = canRunAhead (graph, graph.aheadNodes, generated);
            if (ahead)
                runAhead (graph, graph.aheadNodes, n, length);
            const auto& rest = ahead ? graph.perSampleBesideAhead : graph.perSampleNodes;
            const auto span = activeVoiceSpan();
            float runLeft[ProcessGraph::subBlockLength], runRight[ProcessGraph::subBlockLength];
            for (int s = 0; s < length; ++s)
            {
                copyBackSubBlock (graph, graph.copiedBackNodes, s, span);
                if (ahead)
                    copyBackAhead (graph, graph.aheadReadBySample, s);
                runSample = s;
                float outL = 0.0f, outR = 0.0f;
                for (int p : rest)
                    runNode (graph, p, n + s, outL, outR);
                copyFeedback();
                runLeft[s] = outL;
                runRight[s] = outR;
            }
            runSample = -1;
            writeOutput (n, runLeft, runRight, length);
            // Every node's rows and outputs end as the last sample left them.
            copyBackSubBlock (graph, graph.subBlockNodes, length - 1, span);
            if (ahead)
                copyBackAhead (graph, graph.aheadNodes, length - 1);
            n = stop;
            continue;
        }

        if (canRunAhead (graph, graph.aheadAloneNodes))
        {
            // The ahead nodes up to the next event, the rest sample by sample
            // (there is no generator).
            int stop = juce::jmin (numSamples, n + ProcessGraph::aheadRunLength);
            if (event != end)
                stop = juce::jmin (stop, (*event).samplePosition);
            runAhead (graph, graph.aheadAloneNodes, n, stop - n);
            for (int s = 0; n + s < stop; ++s)
            {
                runReleaseCountdown (graph, period);
                copyBackAhead (graph, graph.aheadAloneReadBySample, s);
                float outL = 0.0f, outR = 0.0f;
                for (int p : graph.nodesBesideAheadAlone)
                    runNode (graph, p, n + s, outL, outR);
                finishSample (n + s, outL, outR);
            }
            copyBackAhead (graph, graph.aheadAloneNodes, stop - n - 1);
            n = stop;
            continue;
        }

        if (! generated)
            runGenerators();

        runReleaseCountdown (graph, period);

        float outL = 0.0f, outR = 0.0f;
        for (int p = 0; p < numNodes; ++p)
            runNode (graph, p, n, outL, outR);
        finishSample (n, outL, outR);
        ++n;
    }
}
