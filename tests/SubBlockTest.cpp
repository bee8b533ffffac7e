// Per-voice chains run ahead in sub-blocks between MIDI events; the samples
// must be the very ones the sample-by-sample path gives. A scope on one of
// the sub-block nodes puts the whole patch on the sample-by-sample path.

#include "TestModules.h"
#include "engine/Lcg48.h"
#include "engine/ModuleRegistry.h"
#include "engine/RunAhead.h"
#include "tools/render/DemoPatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using Access = ProcessorTestAccess;

// Finds the id of match number skip, counted from 0 in the order of p.modules. The && lowers skip
// only on a matching type, so modules of other types in between do not count. The result is 0 when
// there are too few matches.
int moduleOfType (BrimvaleZuzaderAudioProcessor& p, const juce::String& type, int skip = 0)
{
    for (auto& m : p.modules)
        if (m->info->id == type && skip-- == 0)
            return m->id;
    return 0;
}

// Plays a fixed score that depends only on the arguments, so two processors rendered alike get the
// same events at the same samples. It runs 24000 / blockSize whole blocks, about half a second at
// 48000 Hz: 648 blocks of 37 samples, or 48 of 500. The result holds each block's left channel and
// then its right one, so an index into it is not a time.
std::vector<float> renderHeld (BrimvaleZuzaderAudioProcessor& p, int blockSize, bool withReleases)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < 24000 / blockSize; ++b)
    {
        juce::MidiBuffer midi;
        // The factor 37 moves the events through the block: at a size of 128 they land on 0, 37,
        // 74, 111, 20. At a size of 37 they all land on 0, and the releases on 3.
        const int at = (b * 37) % blockSize;
        if (b % 7 == 0 && b < 90)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (b * 5) % 40, (juce::uint8) (50 + b % 70)), at);
        if (b % 7 == 3 && b < 90)
            midi.addEvent (juce::MidiMessage::noteOn (1, 38 + (b * 3) % 40, (juce::uint8) 100), at);
        // Block b releases the pitch that the first series works out for block b - 5: block 5 ends
        // note 36, begun in block 0. The pitch need not be held: block 16 releases 51, which no
        // earlier block started.
        if (withReleases && b % 11 == 5)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + ((b - 5) * 5) % 40), (at + 3) % blockSize);
        // The pitch wheel, moved above its centre of 8192, and controller 1 change while notes
        // sound. Blocks 40 and 41 are early enough for the shortest render here, 48 blocks.
        if (b == 40)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 11000), at);
        if (b == 41)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), at);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }
    return out;
}

// memcmp tells 0 from -0 and accepts NaNs with equal bits, neither of which == does. The sizes
// have to match first, since the loop indexes both vectors by the size of a.
void expectSameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    float peak = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
    {
        peak = juce::jmax (peak, std::abs (a[i]));
        ASSERT_EQ (0, std::memcmp (&a[i], &b[i], sizeof (float))) << "sample " << i << ": " << a[i] << " vs " << b[i];
    }
    // Two silent renders would match as well, so the sound has to rise above 0.05. Measuring a is
    // enough, as b holds the same bits by now.
    EXPECT_GT (peak, 0.05f);
}

// The oscillator feeds both the shaper and the low-pass, so nodes of both sorts read the same
// samples. The ring modulator then multiplies the two branches, one run ahead and one made sample
// by sample, so a shift in time between them would change the sound.
void buildMixedChain (BrimvaleZuzaderAudioProcessor& p)
{
    // Sub-block nodes read by sample-by-sample ones, and the other way round.
    const int env = Access::add (p, "util.adsr");
    const int cutoffEnv = Access::add (p, "util.adsr");
    const int osc = Access::add (p, "osc.basic");
    const int shaper = Access::add (p, "fx.waveshaper");
    const int ladder = Access::add (p, "filter.ladder");
    const int lowpass = Access::add (p, "filter.lowpass");
    const int ring = Access::add (p, "util.ringmod");
    const int out = Access::add (p, "io.audioOut");
    Access::cable (p, env, "modOut", osc, "envIn");
    Access::cable (p, osc, "audioOut", shaper, "audioIn");
    Access::cable (p, shaper, "audioOut", ladder, "audioIn");
    Access::cable (p, cutoffEnv, "modOut", ladder, "cutoffMod");
    Access::cable (p, osc, "audioOut", lowpass, "audioIn");
    Access::cable (p, lowpass, "audioOut", ring, "inA");
    Access::cable (p, ladder, "audioOut", ring, "inB");
    Access::cable (p, ring, "audioOut", out, "audioIn");
    Access::cable (p, lowpass, "audioOut", out, "audioIn");
    p.findModule (osc)->module->setParameter ("voices", 8.0f);
    p.rebuildProcessGraph();
}
} // namespace

TEST (SubBlocks, DemoPatchRunsAheadWithTheSamplesOfTheSampleBySamplePath)
{
    for (const bool withReleases : { false, true })
        for (const int blockSize : { 128, 500 })
        {
            SCOPED_TRACE ((juce::String (blockSize) + (withReleases ? " with releases" : " held")).toStdString());
            BrimvaleZuzaderAudioProcessor ahead, bySample;
            for (auto* p : { &ahead, &bySample })
            {
                p->prepareToPlay (48000.0, blockSize);
                brimvale::render::buildSubtractivePoly (*p);
            }
            // Oscillator, two envelopes, filter and the voice sum; Audio Out
            // runs sample by sample and reads the sum of the voices, worked
            // out for each run ahead.
            const auto graph = Access::graph (ahead);
            // These counts keep the test from passing for the wrong reason: had ahead fallen back
            // to the sample-by-sample path, the comparison below would only set that path against
            // itself.
            ASSERT_EQ (graph->subBlockNodes.size(), 5u);
            // Nothing needs copying back, because the one reader outside the five nodes, Audio
            // Out, takes the summed voices instead.
            ASSERT_EQ (graph->copiedBackNodes.size(), 0u);
            ASSERT_EQ (graph->summedEdges.size(), 1u);

            bySample.findModule (moduleOfType (bySample, "util.adsr"))->module->setScopeEnabled (true);
            expectSameBits (renderHeld (ahead, blockSize, withReleases), renderHeld (bySample, blockSize, withReleases));
        }
}

// Short releases: voices end inside runs and blocks, each freed on the very
// sample the sample-by-sample path frees it.
TEST (SubBlocks, ReleasesRunAheadAndEndOnTheSampleOfTheSampleBySamplePath)
{
    for (const int blockSize : { 37, 128, 500 })
    {
        SCOPED_TRACE (blockSize);
        BrimvaleZuzaderAudioProcessor ahead, bySample;
        for (auto* p : { &ahead, &bySample })
        {
            p->prepareToPlay (48000.0, blockSize);
            brimvale::render::buildSubtractivePoly (*p);
            // The first envelope gets a release of 3 and the second one of 7, so the two envelopes
            // of a voice finish at different times.
            for (int skip : { 0, 1 })
                p->findModule (moduleOfType (*p, "util.adsr", skip))
                    ->module->setParameter ("release", 3.0f + 4.0f * skip);
            p->rebuildProcessGraph();
        }
        bySample.findModule (moduleOfType (bySample, "filter.lowpass"))->module->setScopeEnabled (true);
        const auto a = renderHeld (ahead, blockSize, true), b = renderHeld (bySample, blockSize, true);
        expectSameBits (a, b);
        // Voices were freed on the way: only the last notes still sound.
        EXPECT_EQ (ahead.getNumActiveVoices(), bySample.getNumActiveVoices());
        // At block sizes 37 and 128 the score starts 26 notes, 13 in each series; at 500 it stops
        // after 48 blocks and 14 notes. Fewer than 13 voices may be left in either case.
        EXPECT_LT (ahead.getNumActiveVoices(), 13);
    }
}

TEST (SubBlocks, ChainsMixedWithSampleBySampleNodesKeepTheirSamples)
{
    BrimvaleZuzaderAudioProcessor ahead, bySample;
    for (auto* p : { &ahead, &bySample })
    {
        p->prepareToPlay (48000.0, 256);
        buildMixedChain (*p);
    }
    const auto graph = Access::graph (ahead);
    // Both envelopes, the oscillator and the low-pass; the shaper, and the
    // ladder fed by it, run sample by sample.
    ASSERT_EQ (graph->subBlockNodes.size(), 4u);
    // Copied back are the nodes that a sample-by-sample node reads: the oscillator for the shaper,
    // the second envelope for the ladder, and the low-pass for the ring modulator and Audio Out.
    // The first envelope feeds only the oscillator, so it is not among them.
    ASSERT_EQ (graph->copiedBackNodes.size(), 3u);

    bySample.findModule (moduleOfType (bySample, "filter.lowpass"))->module->setScopeEnabled (true);
    expectSameBits (renderHeld (ahead, 256, true), renderHeld (bySample, 256, true));
}

// More sub-block nodes than have input regions of their own: the rest share
// one, and every node still reads only its own inputs.
TEST (SubBlocks, ALongChainSharingAnInputRegionKeepsItsSamples)
{
    BrimvaleZuzaderAudioProcessor ahead, bySample;
    for (auto* p : { &ahead, &bySample })
    {
        p->prepareToPlay (48000.0, 256);
        const int env = Access::add (*p, "util.adsr");
        const int osc = Access::add (*p, "osc.basic");
        Access::cable (*p, env, "modOut", osc, "envIn");
        int previous = osc;
        // High-pass and low-pass alternate, and every third filter, 40 of the 120, also takes the
        // envelope on modIn. Neighbours thus differ in which ports are patched, so values that one
        // filter left in a shared region could show up in the next.
        for (int i = 0; i < 120; ++i)
        {
            const int filter = Access::add (*p, i % 2 == 0 ? "filter.highpass" : "filter.lowpass");
            Access::cable (*p, previous, "audioOut", filter, "audioIn");
            if (i % 3 == 0)
                Access::cable (*p, env, "modOut", filter, "modIn");
            // The high-passes are set low and the low-passes high, so enough of the notes gets
            // through 120 stages to clear the peak check in expectSameBits.
            p->findModule (filter)->module->setParameter ("cutoff", i % 2 == 0 ? 40.0f : 9000.0f);
            p->findModule (filter)->module->setParameter ("modDepth", -30.0f);
            previous = filter;
        }
        // Every way a cable adds: control into audio and audio into
        // control, and a second cable into a port.
        const int side = Access::add (*p, "filter.lowpass");
        Access::cable (*p, env, "modOut", side, "audioIn");
        Access::cable (*p, osc, "audioOut", side, "modIn");
        Access::cable (*p, osc, "audioOut", previous, "audioIn");
        p->findModule (side)->module->setParameter ("modDepth", 80.0f);
        const int out = Access::add (*p, "io.audioOut");
        Access::cable (*p, previous, "audioOut", out, "audioIn");
        Access::cable (*p, side, "audioOut", out, "audioIn");
        p->rebuildProcessGraph();
    }
    const auto graph = Access::graph (ahead);
    ASSERT_EQ (graph->subBlockNodes.size(), 123u);
    int shared = 0;
    // ownInputRegion is indexed by node number, which is the value stored in subBlockNodes and not
    // the position in that list. More than 10 nodes have to share, or the chain is too short to
    // put the shared region to work.
    for (int q : graph->subBlockNodes)
        shared += graph->ownInputRegion[(size_t) q] ? 0 : 1;
    EXPECT_GT (shared, 10);

    bySample.findModule (moduleOfType (bySample, "osc.basic"))->module->setScopeEnabled (true);
    expectSameBits (renderHeld (ahead, 256, true), renderHeld (bySample, 256, true));
}

// Voice sums worked out a run at once, trimmed (an oscillator straight into
// Audio Out) and plain, over every voice list a block's notes leave.
TEST (SubBlocks, VoiceSumsOfARunAreTheSumsOfEachSample)
{
    for (const int blockSize : { 37, 256 })
    {
        SCOPED_TRACE (blockSize);
        BrimvaleZuzaderAudioProcessor ahead, bySample;
        for (auto* p : { &ahead, &bySample })
        {
            p->prepareToPlay (48000.0, blockSize);
            const int env = Access::add (*p, "util.adsr");
            const int osc = Access::add (*p, "osc.basic");
            const int filter = Access::add (*p, "filter.lowpass");
            const int out = Access::add (*p, "io.audioOut");
            Access::cable (*p, env, "modOut", osc, "envIn");
            Access::cable (*p, osc, "audioOut", out, "audioIn");
            Access::cable (*p, osc, "audioOut", filter, "audioIn");
            Access::cable (*p, filter, "audioOut", out, "audioIn");
            // With a short release voices end during the render, so the list of voices to sum
            // shrinks as well as grows.
            p->findModule (env)->module->setParameter ("release", 4.0f);
            p->rebuildProcessGraph();
        }
        ASSERT_EQ (Access::graph (ahead)->summedEdges.size(), 1u);
        bySample.findModule (moduleOfType (bySample, "util.adsr"))->module->setScopeEnabled (true);
        expectSameBits (renderHeld (ahead, blockSize, true), renderHeld (bySample, blockSize, true));
    }
}

TEST (SubBlocks, AModulationLinkKeepsTheNodeAndAllItFeedsSampleBySample)
{
    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    const int env = Access::add (p, "util.adsr");
    const int osc = Access::add (p, "osc.basic");
    const int filter = Access::add (p, "filter.lowpass");
    const int sum = Access::add (p, "util.polysum");
    const int out = Access::add (p, "io.audioOut");
    Access::cable (p, env, "modOut", osc, "envIn");
    Access::cable (p, osc, "audioOut", filter, "audioIn");
    Access::cable (p, filter, "audioOut", sum, "audioIn");
    Access::cable (p, sum, "audioOut", out, "audioIn");
    // The envelope is the source of this link and the filter its target. Only the target and what
    // follows it leave the sub-blocks; the envelope and the oscillator keep their place, hence the
    // count of 2 below.
    Access::link (p, env, "modOut", filter, "cutoff", 0.3f);
    p.rebuildProcessGraph();

    // The linked filter and all it feeds run sample by sample.
    auto graph = Access::graph (p);
    ASSERT_EQ (graph->subBlockNodes.size(), 2u);
    for (int q : graph->subBlockNodes)
    {
        const auto& type = graph->nodes[(size_t) q]->info->id;
        EXPECT_TRUE (type == "util.adsr" || type == "osc.basic") << type;
    }
}

// Every type that runs ahead gives, run by run, the samples of its
// sample-by-sample call: mono and stereo voices, a Mod In that holds and one
// that moves, an infinite input, notes released between runs.
TEST (SubBlocks, EveryTypeThatRunsAheadMatchesItsSampleBySampleCall)
{
    constexpr int runLength = BrimvaleZuzaderAudioProcessor::ProcessGraph::subBlockLength;
    constexpr int numRuns = 10;
    constexpr int count = 6;
    int tested = 0;
    for (const auto& entry : getModuleRegistry())
    {
        auto ahead = createModule (getModuleRegistry(), entry.info.id);
        auto bySample = createModule (getModuleRegistry(), entry.info.id);
        if (ahead == nullptr || ! ahead->runsInSubBlocks())
            continue;
        SCOPED_TRACE (entry.info.id.toStdString());
        ++tested;
        // The gaps in these numbers tell two ways of indexing apart: input is packed by the
        // position k in this list, while output lies at the voice number itself, with room for
        // maxVoices. Voice 9 is position 5, so mixing the two up would read another voice's
        // samples.
        const int voices[count] = { 0, 2, 3, 5, 6, 9 };
        for (auto* m : { ahead.get(), bySample.get() })
        {
            m->prepare (48000.0);
            for (int i = 0; i < maxConnectedInputs; ++i)
                m->inputConnected[i] = i < m->getNumInputFrames();
            for (int k = 0; k < count; ++k)
            {
                m->noteOn (voices[k], 40 + 7 * k, false);
                m->setVelocity (voices[k], 0.5f + 0.08f * (float) k);
            }
        }

        const int numIn = ahead->getNumInputFrames(), numOut = ahead->getNumOutputFrames();
        const int inSampleStride = count * numIn, outSampleStride = maxVoices * numOut;
        std::vector<StereoFrame> in ((size_t) (runLength * inSampleStride));
        std::vector<StereoFrame> outAhead ((size_t) (runLength * outSampleStride)), outBySample (outAhead.size());
        float peak = 0.0f;
        for (int run = 0; run < numRuns; ++run)
        {
            for (auto* m : { ahead.get(), bySample.get() })
            {
                m->beginBlock();
                // Both modules release voice 2 after beginBlock and before the first sample of run
                // 6, so the change falls between runs for each of them.
                if (run == 6)
                    m->noteOff (voices[1]);
            }
            for (int s = 0; s < runLength; ++s)
                for (int k = 0; k < count; ++k)
                {
                    StereoFrame* f = in.data() + s * inSampleStride + k * numIn;
                    // Time counts on across runs, so the sine does not jump where a run starts.
                    // Position k gets k + 1 times the base frequency, so samples that end up at
                    // the wrong voice do not match.
                    const float t = (float) (run * runLength + s);
                    const float x = 0.6f * std::sin (0.05f * t * (float) (k + 1));
                    f[0] = { x, k == 5 ? 0.5f * x : x }; // the last voice in stereo
                    // One infinite sample, for voice 2 only. Whatever it leaves in the module's
                    // state has to be the same on both sides in this run and the later ones, down
                    // to the bits of a NaN.
                    if (run == 3 && s == 5 && k == 1)
                        f[0] = { INFINITY, INFINITY };
                    for (int i = 1; i < numIn; ++i)
                    {
                        // In run 4 the value climbs by 0.01 a sample. In the other runs it holds
                        // still and differs by voice, from 0.25 to 0.5. A module that takes a
                        // shorter way for a steady input must notice which case it has.
                        const float mod = run == 4 ? 0.2f + 0.01f * (float) s : 0.25f + 0.05f * (float) k;
                        f[i] = { mod, mod };
                    }
                }

            brimvale::SynthModule::VoiceBlock block;
            block.voices = voices;
            block.count = count;
            block.in = in.data();
            block.inStride = numIn;
            block.inSampleStride = inSampleStride;
            block.out = outAhead.data();
            block.outStride = numOut;
            block.outSampleStride = outSampleStride;
            block.numSamples = runLength;
            ahead->processVoiceBlock (block);
            for (int s = 0; s < runLength; ++s)
                bySample->processVoices (voices, count, in.data() + s * inSampleStride, numIn,
                                         outBySample.data() + s * outSampleStride, numOut);

            for (int s = 0; s < runLength; ++s)
                for (int k = 0; k < count; ++k)
                    for (int j = 0; j < numOut; ++j)
                    {
                        const size_t at = (size_t) (s * outSampleStride + voices[k] * numOut + j);
                        const auto a = outAhead[at], b = outBySample[at];
                        ASSERT_EQ (0, std::memcmp (&a, &b, sizeof (StereoFrame)))
                            << "run " << run << ", sample " << s << ", voice " << voices[k] << ", output " << j
                            << ": " << a.left << " vs " << b.left;
                        // Non-finite samples stay out of the peak, or the infinite input alone
                        // could satisfy the check for sound that follows.
                        if (std::isfinite (a.left))
                            peak = juce::jmax (peak, std::abs (a.left));
                    }
        }
        EXPECT_GT (peak, 0.0f);
    }
    EXPECT_GE (tested, 5);
}

// Every type with a run entry gives, stretch by stretch, the samples of as
// many process calls: stretches of every length a run may take, knobs turned
// between blocks (a gain on its way to a new target and one settled on it),
// a silence, an infinite input, every input patched or only the first.
TEST (SubBlocks, EveryTypeWithARunEntryMatchesItsProcessCalls)
{
    constexpr int blockSize = BrimvaleZuzaderAudioProcessor::ProcessGraph::aheadRunLength;
    constexpr int blocks = 200;
    constexpr int stretches[] = { 32, 1, 13, 64, 7, 2, 50, 31, 64, 5 };
    int tested = 0;
    for (const auto& entry : getModuleRegistry())
        for (const bool allPatched : { true, false })
        {
            auto ahead = createModule (getModuleRegistry(), entry.info.id);
            auto bySample = createModule (getModuleRegistry(), entry.info.id);
            if (ahead == nullptr || brimvale::runsAheadOf (*ahead) == nullptr)
                continue;
            SCOPED_TRACE (entry.info.id.toStdString() + (allPatched ? ", every input patched" : ", one patched"));
            ++tested;
            const int numIn = ahead->getNumInputFrames(), numOut = ahead->getNumOutputFrames();
            for (auto* m : { ahead.get(), bySample.get() })
            {
                // With one input patched, the others are marked unconnected although the input
                // buffer still holds values for them. Both ways of running have to treat those
                // values alike.
                for (int i = 0; i < maxConnectedInputs; ++i)
                    m->inputConnected[i] = i < (allPatched ? numIn : 1);
                m->prepare (48000.0);
            }

            brimvale::Lcg48 random (11);
            std::vector<StereoFrame> in ((size_t) (blocks * blockSize * numIn));
            for (size_t f = 0; f < in.size(); ++f)
            {
                // f counts the frames of all inputs, so dividing by numIn gives the sample. A type
                // without inputs has an empty vector, and the division is never reached.
                const int s = (int) f / numIn;
                const float x = 0.8f * (brimvale::Lcg48::toFloat (random.nextBits()) - 0.5f);
                // In every 4000 samples, 2000 to 2999 are silent, which gives tails time to fade.
                // Elsewhere the right side is 0.6 of the left plus 0.1, so swapped sides or a
                // result worked out for one side only would show.
                in[f] = (s / 1000) % 4 == 2 ? StereoFrame {} : StereoFrame { x, 0.6f * x + 0.1f };
                if (s == 3333)
                    in[f] = { INFINITY, -INFINITY };
            }
            std::vector<StereoFrame> outAhead ((size_t) (blocks * blockSize * numOut)), outBySample (outAhead.size());
            size_t next = 0;
            for (int b = 0; b < blocks; ++b)
            {
                for (auto* m : { ahead.get(), bySample.get() })
                {
                    if (b == 20 || b == 70 || b == 150)
                        for (const auto& param : entry.info.params)
                            if (param.type != ParamInfo::button)
                            {
                                // The parameters go to 30 %, then 85 %, then 55 % of their range.
                                // The 50 and 80 blocks between the turns leave time for a gliding
                                // gain to settle, so moving and settled gains are both compared.
                                const float at = b == 20 ? 0.3f : (b == 70 ? 0.85f : 0.55f);
                                m->setParameter (param.id, param.min + (param.max - param.min) * at);
                            }
                    m->beginBlock();
                }
                for (int s = b * blockSize; s < (b + 1) * blockSize; ++s)
                    bySample->process (in.data() + s * numIn, outBySample.data() + s * numOut);
                // The loop has no step of its own: s moves on by the length just processed. next
                // is not reset for a new block, so the cuts can fall elsewhere each time. jmin
                // keeps a stretch inside the block, since parameters and beginBlock belong to the
                // boundary between blocks.
                for (int s = b * blockSize; s < (b + 1) * blockSize;)
                {
                    const int length = juce::jmin ((b + 1) * blockSize - s, stretches[next++ % std::size (stretches)]);
                    brimvale::runsAheadOf (*ahead)->processRun (in.data() + s * numIn, numIn,
                                                                outAhead.data() + s * numOut, numOut, length);
                    s += length;
                }
            }

            double energy = 0.0;
            for (size_t i = 0; i < outAhead.size(); ++i)
            {
                const auto a = outAhead[i], c = outBySample[i];
                ASSERT_EQ (0, std::memcmp (&a, &c, sizeof (StereoFrame)))
                    << "frame " << i << ": " << a.left << ", " << a.right << " vs " << c.left << ", " << c.right;
                // Only frames that are finite on both sides count, since a single infinite one
                // would settle the energy check by itself.
                if (std::isfinite (a.left) && std::isfinite (a.right))
                    energy += (double) a.left * a.left + (double) a.right * a.right;
            }
            // A type with an audio or control output sounds; one that only
            // hands out MIDI keeps its frames silent.
            bool sounds = false;
            for (const auto& port : entry.info.ports)
                sounds = sounds || (port.direction == PortInfo::output && port.kind != PortInfo::midi);
            if (sounds)
                EXPECT_GT (energy, 1.0);
            else
                EXPECT_EQ (energy, 0.0);
        }
    // Each type counts twice, once with every input patched and once with one, so this asks for at
    // least five types.
    EXPECT_GE (tested, 2 * 5);
}

// Levels and junctions on the audio input run ahead in stretches of their
// own: the one Audio Out reads is copied back on every sample, the others
// end each stretch on its last, and every sample is the one of the
// sample-by-sample path (a scope on the first level puts it there), with
// the levels turned between blocks and notes splitting the stretches.
TEST (SubBlocks, LevelsOnTheAudioInputRunAheadWithTheSamplesOfTheSampleBySamplePath)
{
    constexpr int blockSize = 100;
    BrimvaleZuzaderAudioProcessor ahead (true), bySample (true);
    int first = 0, second = 0;
    for (auto* p : { &ahead, &bySample })
    {
        p->prepareToPlay (48000.0, blockSize);
        const int in = Access::add (*p, "io.audioIn");
        // The second pass overwrites first and second, and these ids are then used on both
        // processors. That relies on both adding the same modules in the same order, so a change
        // to the patch has to stay the same for the two.
        first = Access::add (*p, "util.volume");
        const int thru = Access::add (*p, "util.thru");
        second = Access::add (*p, "util.volume");
        const int out = Access::add (*p, "io.audioOut");
        Access::cable (*p, in, "audioOut", first, "audioIn");
        Access::cable (*p, first, "audioOut", thru, "audioIn");
        Access::cable (*p, in, "audioOut", thru, "audioIn");
        Access::cable (*p, thru, "audioOut", second, "audioIn");
        Access::cable (*p, in, "audioOut", second, "volMod");
        Access::cable (*p, second, "audioOut", out, "audioIn");
        Access::cable (*p, first, "audioOut", out, "audioIn");
        p->findModule (first)->module->setParameter ("level", 0.7f);
        p->rebuildProcessGraph();
    }
    const auto graph = Access::graph (ahead);
    ASSERT_EQ (graph->aheadAloneNodes.size(), 4u); // the audio input too
    // Audio Out reads both levels, so these two are needed at every sample. The audio input and
    // the junction feed only nodes that run ahead themselves.
    ASSERT_EQ (graph->aheadAloneReadBySample.size(), 2u);
    bySample.findModule (first)->module->setScopeEnabled (true);

    const auto render = [] (BrimvaleZuzaderAudioProcessor& p, int level) {
        std::vector<float> out;
        // The seed is set anew in each call, so both processors get the same noise. The buffer has
        // to be filled again for every block because processBlock leaves its output there.
        brimvale::Lcg48 random (5);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < 200; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.5f * (brimvale::Lcg48::toFloat (random.nextBits()) - 0.5f));
            // Blocks 20, 60, 100, 140 and 180 ask for levels of 0.4, 0.8, 1.2, 1.6 and 2.0, each
            // between two calls of processBlock.
            if (b % 40 == 20)
                p.findModule (level)->module->setParameter ("level", 0.2f + 0.01f * (float) b);
            juce::MidiBuffer midi;
            // Nothing in this patch plays notes; they are there to divide the blocks, at samples
            // such as 29, 16 and 3.
            if (b % 3 == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + b % 30, (juce::uint8) 90), (b * 29) % blockSize);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
        return out;
    };
    expectSameBits (render (ahead, second), render (bySample, second));
}
