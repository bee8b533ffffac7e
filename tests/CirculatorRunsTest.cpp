// The Circulator through its run entry, and patches the engine runs it ahead
// in: every sample must be the one the sample-by-sample path gives, bit for
// bit, whatever the stretch lengths, silences, non-finite or overloading
// input, knob changes between stretches and MIDI on the way.

#include "TestModules.h"
#include "engine/Lcg48.h"
#include "engine/ModuleRegistry.h"
#include "engine/RunAhead.h"
#include "tools/render/DemoPatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace brimvale;

namespace
{
using Access = ProcessorTestAccess;
// Modules on their own and whole processors are prepared at this one rate.
constexpr double rate = 48000.0;

// Compares two renders frame by frame and stops at the first difference, so the failure names the
// earliest sample that went astray. The fatal checks leave only this helper; the calling test goes
// on to its next case.
void expectSameBits (const std::vector<StereoFrame>& a, const std::vector<StereoFrame>& b)
{
    ASSERT_EQ (a.size(), b.size());
    double energy = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Comparing bytes tells 0.0f from -0.0f, which == would take as equal, and accepts two
        // NaNs with the same bits, which == would not.
        ASSERT_EQ (0, std::memcmp (&a[i], &b[i], sizeof (StereoFrame)))
            << "sample " << i << ": " << a[i].left << ", " << a[i].right << " vs " << b[i].left << ", " << b[i].right;
        energy += (double) a[i].left * a[i].left + (double) a[i].right * a[i].right;
    }
    // Two silent renders would match without proving anything. A sum that has become NaN fails
    // here too, since NaN is not greater than 1.
    EXPECT_GT (energy, 1.0); // the case sounds
}

// One scenario for renderModule. The knobs are set before the module is prepared; `input` must be
// callable, while `changes` may be left empty.
struct RunCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> knobs;
    // The input at sample s (noise in `noise`), and the knob changes that
    // land at the start of block b (64 samples).
    std::function<StereoFrame (int s, StereoFrame noise)> input;
    std::function<void (SynthModule&, int block)> changes;
};

// Renders one case on a fresh module, either in stretches through processRun or one sample at a
// time through process. The input is worked out in full beforehand from a fixed seed, so both
// calls for a case feed the same samples.
std::vector<StereoFrame> renderModule (const RunCase& c, bool inRuns)
{
    auto module = createModule (getModuleRegistry(), "fx.circulator");
    for (const auto& [id, value] : c.knobs)
        module->setParameter (id, value);
    // The module stands here without a patch around it, so its input is marked as connected by
    // hand.
    module->inputConnected[0] = true;
    module->prepare (rate);
    Lcg48 random (7);
    constexpr int blocks = 160, blockSize = 64;
    // The lengths are taken in turn, cut to what is left of the block, and the position in the
    // list carries over from block to block. Block 0 is one stretch of 64, block 1 is 13 + 1 + 50,
    // and block 3 is 2 + 31 with the next 64 cut to 31. Block 6 is 40, then the list starts over
    // with its 64 cut to 24.
    constexpr int stretches[] = { 64, 13, 1, 50, 64, 2, 31, 64, 7, 64, 64, 40 };
    std::vector<StereoFrame> in ((size_t) (blocks * blockSize)), out (in.size());
    for (int s = 0; s < (int) in.size(); ++s)
    {
        // Noise is drawn for each sample even when the case replaces it, so a silent passage does
        // not shift the noise that follows. The braces fix the order of the draws, left before
        // right.
        const StereoFrame noise { Lcg48::toFloat (random.nextBits()) - 0.5f, Lcg48::toFloat (random.nextBits()) - 0.5f };
        in[(size_t) s] = c.input (s, noise);
    }
    size_t next = 0;
    for (int b = 0; b < blocks; ++b)
    {
        // Changes land at the block border in both ways of rendering, and no stretch crosses that
        // border, so a knob never moves inside a run.
        if (c.changes)
            c.changes (*module, b);
        module->beginBlock();
        for (int s = b * blockSize; s < (b + 1) * blockSize;)
        {
            const int length = inRuns ? std::min ((b + 1) * blockSize - s, stretches[next++ % std::size (stretches)]) : 1;
            if (inRuns)
                runsAheadOf (*module)->processRun (in.data() + s, 1, out.data() + s, 1, length);
            else
                module->process (in.data() + s, out.data() + s);
            s += length;
        }
    }
    return out;
}
} // namespace

TEST (CirculatorRuns, TheRunEntryGivesTheSamplesOfProcessBitForBit)
{
    const auto noise = [] (int, StereoFrame n) { return n; };
    const std::vector<RunCase> cases {
        { "default", {}, noise, {} },
        { "odd stage counts", { { "depth", 7 }, { "spread", 30 }, { "stagger", 40 } }, noise,
          [] (SynthModule& m, int b) {
              if (b % 20 == 10)
                  m.setParameter ("depth", (float) ((b * 13) % 65));
          } },
        // Exact zeros on one channel or both: their sign hangs on the last
        // output, so those samples leave the wavefront.
        { "silences", { { "mix", 60 } },
          [] (int s, StereoFrame n) {
              // Both channels are zero for 300 samples out of every 900, first at 300 to 599, then
              // at 1200 to 1499.
              if ((s / 300) % 3 == 1)
                  return StereoFrame {};
              // Single zeros on the left only, with the sign alternating because 97 is odd: sample
              // 5 gets -0.0f, sample 102 gets 0.0f, sample 199 gets -0.0f.
              if (s % 97 == 5)
                  n.left = s % 2 == 0 ? 0.0f : -0.0f;
              return n;
          },
          {} },
        // Not-a-number and infinite samples are taken as zero; a huge input
        // blows a channel's stages up, which resets them on that sample.
        { "hostile input", { { "depth", 40 } },
          [] (int s, StereoFrame n) {
              if (s == 700)
                  n.left = NAN;
              if (s == 1300)
                  n.right = INFINITY;
              // These values lie just below the largest float, so they are still finite and are
              // not caught as infinities; ten samples in a row hit both channels with opposite
              // signs.
              if (s >= 2000 && s < 2010)
                  n = { 3.0e38f, -3.0e38f };
              if (s % 1000 == 500)
                  n.left = 2.0f; // into the knee
              return n;
          },
          {} },
        { "feedback switched", { { "feedback", 60 } }, noise,
          [] (SynthModule& m, int b) {
              // Feedback stays at 60 for the first 20 blocks, drops to 0 at block 20, goes to -45
              // at block 40, and then changes between 0 and -45 every 20 blocks. The test for b >
              // 0 keeps block 0 from overwriting the starting value.
              if (b % 40 == 20)
                  m.setParameter ("feedback", 0.0f);
              if (b % 40 == 0 && b > 0)
                  m.setParameter ("feedback", -45.0f);
          } },
        { "gliding centre", { { "focus", 80 } }, noise,
          [] (SynthModule& m, int b) {
              // The centre jumps at blocks 15, 45, 75, 105 and 135, from 755 at the first to 5195
              // at the last.
              if (b % 30 == 15)
                  m.setParameter ("freq", 200.0f + 37.0f * (float) b);
              if (b == 100)
                  m.setParameter ("focus", 10.0f);
          } },
        { "key centre", { { "mode", 2 }, { "depth", 64 }, { "mix", 80 } }, noise,
          [] (SynthModule& m, int b) {
              // The notes alternate between 33 (block 3) and 58 (block 28), so each one moves the
              // centre. No note-off is sent.
              if (b % 25 == 3)
                  m.handleMidi (juce::MidiMessage::noteOn (1, 30 + b % 50, (juce::uint8) 100));
          } },
    };
    for (const auto& c : cases)
    {
        // The case name goes into each failure message, since the comparison itself only knows
        // sample numbers.
        SCOPED_TRACE (c.name);
        expectSameBits (renderModule (c, true), renderModule (c, false));
    }
}

namespace
{
// Looks the module up by type and returns the id of the first match, or 0 if the patch has none.
int circulatorOf (BrimvaleZuzaderAudioProcessor& p)
{
    for (auto& m : p.modules)
        if (m->info->id == "fx.circulator")
            return m->id;
    return 0;
}

// Blocks of noise on the processor's input, with notes on the way at odd
// sample positions; the left and right outputs one after the other.
std::vector<StereoFrame> renderProcessor (BrimvaleZuzaderAudioProcessor& p, int blockSize)
{
    std::vector<StereoFrame> out;
    Lcg48 random (11);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // The division drops the remainder: blocks of 100 give 120 blocks and 12000 samples, blocks of
    // 512 give 23 blocks and 11776 samples.
    for (int b = 0; b < 12000 / blockSize; ++b)
    {
        // processBlock writes its output over this buffer, so it is filled anew each time. The
        // noise is drawn channel by channel, which makes it depend on the block size; only renders
        // with equal block sizes can be compared.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.6f * (Lcg48::toFloat (random.nextBits()) - 0.5f));
        juce::MidiBuffer midi;
        if (b % 5 == 1)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + (b * 7) % 30, (juce::uint8) 90), (b * 29) % blockSize);
        // Ends the note begun two blocks earlier: block 1 starts note 47 at sample 29, and block 3
        // stops 40 + (1 * 7) % 30 = 47 at sample 39. The offsets are wrapped to stay inside the
        // block.
        if (b % 5 == 3)
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + ((b - 2) * 7) % 30), (b * 13) % blockSize);
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back ({ buffer.getSample (0, i), buffer.getSample (1, i) });
    }
    return out;
}
} // namespace

// The effect on the audio input, in Key mode so the notes move its centre
// between stretches; and behind a voice sum the sub-blocks work out ahead.
// A scope on the Circulator puts it back on the sample-by-sample path.
TEST (CirculatorRuns, PatchesRunningItAheadKeepTheSamplesOfTheSampleBySamplePath)
{
    // The output gets two cables, one from the effect and one straight from the input. The graph
    // is rebuilt last, once the modules, cables and knobs are in place.
    const std::function<void (BrimvaleZuzaderAudioProcessor&)> onInput = [] (BrimvaleZuzaderAudioProcessor& p) {
        const int in = Access::add (p, "io.audioIn");
        const int circ = Access::add (p, "fx.circulator");
        const int out = Access::add (p, "io.audioOut");
        Access::cable (p, in, "audioOut", circ, "audioIn");
        Access::cable (p, circ, "audioOut", out, "audioIn");
        Access::cable (p, in, "audioOut", out, "audioIn");
        Access::cable (p, Access::add (p, "io.keyboardmidi"), "midiOut", circ, "midiIn");
        p.findModule (circ)->module->setParameter ("mode", 2.0f);
        p.findModule (circ)->module->setParameter ("depth", 45.0f);
        p.rebuildProcessGraph();
    };
    const std::function<void (BrimvaleZuzaderAudioProcessor&)> afterVoices = [] (BrimvaleZuzaderAudioProcessor& p) {
        brimvale::render::buildSubtractivePoly (p);
        int sum = 0, out = 0;
        for (auto& m : p.modules)
        {
            if (m->info->id == "util.polysum")
                sum = m->id;
            if (m->info->id == "io.audioOut")
                out = m->id;
        }
        // Every direct cable from the voice sum to the output goes, whatever its sockets, so that
        // the Circulator added below carries that path instead of running beside it.
        p.cables.erase (std::remove_if (p.cables.begin(), p.cables.end(),
                                        [&] (const Cable& c) { return c.fromModule == sum && c.toModule == out; }),
                        p.cables.end());
        const int circ = Access::add (p, "fx.circulator");
        Access::cable (p, sum, "audioOut", circ, "audioIn");
        Access::cable (p, circ, "audioOut", out, "audioIn");
        p.findModule (circ)->module->setParameter ("mix", 70.0f);
        p.rebuildProcessGraph();
    };
    // `effect` is handed to the processor's constructor, and `alone` says whether the Circulator
    // should also be listed in aheadAloneNodes. `build` is a reference, so onInput and afterVoices
    // are declared as std::function: a bare lambda would need a temporary to bind to.
    struct PatchCase
    {
        const char* name;
        bool effect, alone;
        const std::function<void (BrimvaleZuzaderAudioProcessor&)>& build;
    };
    for (const PatchCase& c : { PatchCase { "on the audio input", true, true, onInput },
                                PatchCase { "after the voices", false, false, afterVoices } })
        for (const int blockSize : { 100, 512 })
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (blockSize));
            BrimvaleZuzaderAudioProcessor ahead (c.effect), bySample (c.effect);
            // Two processors are prepared and patched alike; the scope switched on further down is
            // the one difference between them.
            for (auto* p : { &ahead, &bySample })
            {
                p->prepareToPlay (rate, blockSize);
                c.build (*p);
            }
            // The ahead lists hold positions in graph->nodes, not module ids, so the Circulator's
            // id is first turned into its position.
            const auto graph = Access::graph (ahead);
            const int circ = circulatorOf (ahead);
            int position = -1;
            for (size_t q = 0; q < graph->nodes.size(); ++q)
                if (graph->nodes[q]->id == circ)
                    position = (int) q;
            ASSERT_GE (position, 0);
            // Without this check the comparison below could pass with both processors on the
            // sample-by-sample path. The Circulator must be listed in both patches, but among the
            // nodes that run alone only when it sits on the audio input.
            EXPECT_NE (std::find (graph->aheadNodes.begin(), graph->aheadNodes.end(), position), graph->aheadNodes.end());
            EXPECT_EQ (std::find (graph->aheadAloneNodes.begin(), graph->aheadAloneNodes.end(), position)
                           != graph->aheadAloneNodes.end(),
                       c.alone);

            // The id is looked up again in this processor, so the two need not have given their
            // modules the same ids.
            bySample.findModule (circulatorOf (bySample))->module->setScopeEnabled (true);
            expectSameBits (renderProcessor (ahead, blockSize), renderProcessor (bySample, blockSize));
        }
}

// A modulation link or a feedback loop keeps the Circulator sample by sample.
TEST (CirculatorRuns, ModulationAndFeedbackKeepItSampleBySample)
{
    // Checks the graph alone and renders nothing. One Circulator has its freq driven by an LFO,
    // the other is cabled from its own output back to its input.
    BrimvaleZuzaderAudioProcessor p (true);
    p.prepareToPlay (rate, 256);
    const int in = Access::add (p, "io.audioIn");
    const int lfo = Access::add (p, "util.lfo");
    const int modulated = Access::add (p, "fx.circulator");
    const int looped = Access::add (p, "fx.circulator");
    const int out = Access::add (p, "io.audioOut");
    Access::cable (p, in, "audioOut", modulated, "audioIn");
    Access::link (p, lfo, "modOut", modulated, "freq", 0.5f);
    Access::cable (p, in, "audioOut", looped, "audioIn");
    Access::cable (p, looped, "audioOut", looped, "audioIn");
    Access::cable (p, modulated, "audioOut", out, "audioIn");
    Access::cable (p, looped, "audioOut", out, "audioIn");
    p.rebuildProcessGraph();
    const auto graph = Access::graph (p);
    // Both lists must be entirely empty, so no other module of this patch may run ahead either.
    EXPECT_TRUE (graph->aheadNodes.empty());
    EXPECT_TRUE (graph->aheadAloneNodes.empty());
}
