// Per-voice nodes run their voices in one call when no modulation link reaches
// them; the samples must be the very ones the voice-by-voice path gives.

#include "TestModules.h"
#include "engine/OutputStage.h"
#include "tools/render/DemoPatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using Access = ProcessorTestAccess;

// Two rigs built with a different flag hold the same patch and differ only in their links, so a
// difference in their samples comes from the path taken.
struct DemoRig
{
    BrimvaleZuzaderAudioProcessor p;
    // An id of 0 means not found yet. The first "util.adsr" in module order becomes ampEnv and a
    // later one filterEnv, so the order in which the patch adds its envelopes decides which is
    // which.
    int osc = 0, ampEnv = 0, filterEnv = 0, filter = 0, sum = 0;

    explicit DemoRig (bool voiceByVoice)
    {
        p.prepareToPlay (48000.0, 128);
        brimvale::render::buildSubtractivePoly (p);
        for (auto& m : p.modules)
        {
            const auto& type = m->info->id;
            if (type == "osc.basic")
                osc = m->id;
            else if (type == "filter.lowpass")
                filter = m->id;
            else if (type == "util.polysum")
                sum = m->id;
            else if (type == "util.adsr")
                (ampEnv == 0 ? ampEnv : filterEnv) = m->id;
        }
        // Six voices at most, so stolen notes fade and mute too.
        p.findModule (osc)->module->setParameter ("voices", 6.0f);
        if (voiceByVoice)
        {
            // Links of depth 0 change no value but put these nodes on the
            // voice-by-voice path.
            Access::link (p, ampEnv, "modOut", filterEnv, "attack", 0.0f);
            Access::link (p, filterEnv, "modOut", osc, "volume", 0.0f);
            Access::link (p, filterEnv, "modOut", filter, "resonance", 0.0f);
            Access::link (p, filterEnv, "modOut", sum, "amount", 0.0f);
        }
        p.rebuildProcessGraph();
    }

    // Counts in the built graph, not in what the constructor asked for, so the test can prove that
    // the two rigs really differ.
    size_t linkCount() const
    {
        size_t n = 0;
        for (auto& links : Access::graph (p)->modLinks)
            n += links.size();
        return n;
    }

    // Appends 128 left samples, then 128 right ones, for each block: 76800 in all. Index 300 is
    // therefore block 1, left channel, frame 44.
    std::vector<float> render()
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, 128);
        for (int b = 0; b < 300; ++b)
        {
            juce::MidiBuffer midi;
            // Twenty chords, at blocks 0 to 190. The modulo keeps keys within 40 to 87 and offsets
            // inside the block: block 50 plays 65, 72, 79 and 86 at samples 50, 81, 112 and 15.
            if (b % 10 == 0 && b < 200)
                for (int k = 0; k < 4; ++k)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + (b / 10 * 5 + k * 7) % 48, (juce::uint8) (60 + 15 * k)),
                                   (b + k * 31) % 128);
            // Five blocks after a chord only its first key is released (block 55 lets go of 65).
            // The others stay held, which makes later chords compete for the six voices.
            if (b % 10 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (b / 10 * 5) % 48), 17);
            // The wheel's centre is 8192, so this bends upwards in mid-render, and no later
            // message takes the bend back.
            if (b == 120)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 3);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 128);
        }
        return out;
    }
};
} // namespace

TEST (VoiceBatch, VoicesRunTogetherGiveTheSamplesOfVoicesRunOneByOne)
{
    DemoRig together (false), oneByOne (true);
    ASSERT_EQ (together.linkCount(), 0u);
    ASSERT_EQ (oneByOne.linkCount(), 4u);

    const auto a = together.render();
    const auto b = oneByOne.render();
    ASSERT_EQ (a.size(), b.size());

    float peak = 0.0f;
    // The size of the output stands for no difference. The comparison is by value: a NaN counts as
    // a difference even against a NaN, while 0.0 and -0.0 count as equal.
    size_t firstDifference = a.size();
    for (size_t i = 0; i < a.size(); ++i)
    {
        peak = juce::jmax (peak, std::abs (a[i]));
        if (a[i] != b[i] && firstDifference == a.size())
            firstDifference = i;
    }
    // Two silent renders would match as well, so the patch must be heard.
    EXPECT_GT (peak, 0.05f);
    EXPECT_EQ (firstDifference, a.size()) << "first differing sample " << firstDifference;
}

TEST (OutputStage, FoldedHalfBandMatchesTheDirectForm)
{
    // The direct form of the clipper with its full 32-tap kernel.
    constexpr float half[16] = { -2.40152531e-5f, 1.09036228e-4f, -2.93560093e-4f, 6.38106372e-4f,
                                 -1.22207601e-3f, 2.14590854e-3f, -3.53441434e-3f, 5.54364687e-3f,
                                 -8.37621e-3f,    1.23155834e-2f, -1.78047009e-2f, 2.56376844e-2f,
                                 -3.74893807e-2f, 5.77240437e-2f, -1.0244251e-1f, 3.17072868e-1f };
    // Mirrors the stored half: tap 16 is half[15] and tap 31 is half[0]. The 32 taps add up to
    // about 0.5, which is why the first filter's sum is doubled and the second's is not.
    auto tap = [&] (int k) { return k < 16 ? half[k] : half[31 - k]; };
    float a[32] = {}, bb[32] = {}, c[17] = {};
    int i = 0, j = 0;
    // Clips at twice the rate: bb holds the clipped samples interpolated between inputs, c the
    // clipped inputs themselves. Both ways must be equally late. Two 32-tap filters delay by 15.5
    // samples each, 31 together; the plain way reads an input 15 samples old, then the oldest of
    // 17 entries, 16 samples old. Masking with 31 wraps negative indices too: -2 becomes 30.
    auto direct = [&] (float x, float knee) {
        a[i] = x;
        float odd = 0.0f;
        for (int k = 0; k < 32; ++k)
            odd += tap (k) * a[(i - k) & 31];
        bb[i] = softClip (2.0f * odd, knee);
        c[j] = softClip (a[(i + 17) & 31], knee);
        float y = 0.5f * c[(j + 1) % 17];
        for (int k = 0; k < 32; ++k)
            y += tap (k) * bb[(i - k) & 31];
        // The rings advance only after both sums are read, since i and j must still point at the
        // newest entries there.
        i = (i + 1) & 31;
        j = (j + 1) % 17;
        return y;
    };

    OutputStageState state;
    const float knee = softClipKneeForAmount (0.6f);
    float worst = 0.0f;
    for (int n = 0; n < 4000; ++n)
    {
        const float x = 1.3f * std::sin (0.037f * (float) n) + 0.4f * std::sin (1.9f * (float) n);
        worst = juce::jmax (worst, std::abs (processOutputSample (state, x, knee) - direct (x, knee)));
    }
    // A tolerance, not equality, because the same products added in another order can round
    // differently.
    EXPECT_LT (worst, 1e-6f);
}

// A per-voice oscillator whose FM cable is taken away must sound exactly like
// one that never had it, on the batched and on the voice-by-voice path.
TEST (VoiceBatch, RemovingTheLastCableIntoAPerVoiceNodeGivesTheUnwiredOutput)
{
    struct FmRig
    {
        BrimvaleZuzaderAudioProcessor p;

        // The modulator is added even when it is not cabled, so both rigs hold the same modules.
        // The depth 0 link does not depend on the FM cable and outlasts its removal.
        FmRig (bool cabled, bool voiceByVoice)
        {
            p.prepareToPlay (48000.0, 128);
            const int carrier = Access::add (p, "osc.basic");
            const int modulator = Access::add (p, "osc.basic");
            const int out = Access::add (p, "io.audioOut");
            Access::cable (p, carrier, "audioOut", out, "audioIn");
            if (cabled)
                Access::cable (p, modulator, "audioOut", carrier, "fmIn");
            if (voiceByVoice)
                Access::link (p, modulator, "audioOut", carrier, "volume", 0.0f);
            p.rebuildProcessGraph();
        }

        // Keys go down in the first block of a call with noteOn set and are never released, so a
        // second call without it carries on with the same sounding voices.
        std::vector<float> render (int blocks, bool noteOn)
        {
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, 128);
            for (int b = 0; b < blocks; ++b)
            {
                juce::MidiBuffer midi;
                if (noteOn && b == 0)
                {
                    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
                    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
                }
                p.processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 128);
            }
            return out;
        }
    };

    for (const bool voiceByVoice : { false, true })
    {
        SCOPED_TRACE (voiceByVoice ? "voice by voice" : "voices together");
        FmRig cabled (true, voiceByVoice), unwired (false, voiceByVoice);
        const auto withFm = cabled.render (20, true);
        // The unwired rig has to play these blocks too: the later comparison needs both rigs at
        // the same point in time.
        const auto plain = unwired.render (20, true);
        ASSERT_NE (withFm, plain); // the cable acted while it was there

        ASSERT_EQ (cabled.p.cables.size(), 2u);
        // The size is read anew on each pass because a removal shortens the list. The test does
        // not rebuild the graph itself afterwards, so removeCable alone must make the change
        // heard.
        for (int i = 0; i < (int) cabled.p.cables.size(); ++i)
            if (cabled.p.cables[(size_t) i].toSocket == "fmIn")
                cabled.p.removeCable (i);
        ASSERT_EQ (cabled.p.cables.size(), 1u);

        const auto after = cabled.render (20, false);
        const auto reference = unwired.render (20, false);
        float peak = 0.0f;
        for (auto x : reference)
            peak = std::max (peak, std::abs (x));
        EXPECT_GT (peak, 0.01f);
        // Exact from the first sample on: no fade and no trace of the earlier modulation may
        // remain.
        EXPECT_EQ (after, reference);
    }
}

// The stereo stage filters both channels in one pass: each must give the very
// samples of a mono stage of its own, clipping or not.
TEST (OutputStage, StereoStageGivesTheSamplesOfTwoMonoStages)
{
    OutputStageState left, right;
    StereoOutputStage both;
    const float knee = softClipKneeForAmount (0.6f);
    juce::Random random (19);
    for (int n = 0; n < 6000; ++n)
    {
        const float l = 1.4f * std::sin (0.021f * (float) n) + 0.3f * (random.nextFloat() - 0.5f);
        // The right channel is silent for half of every 700 frames while the left one plays, so
        // anything leaking between the channels would show.
        const float r = n % 700 < 350 ? 0.0f : 2.5f * (random.nextFloat() - 0.5f);
        // The frame call overwrites its arguments, so copies keep the input for the mono stages.
        float sl = l, sr = r;
        processOutputFrame (both, sl, sr, knee);
        const float ml = processOutputSample (left, l, knee), mr = processOutputSample (right, r, knee);
        // Comparing bytes also tells 0.0 from -0.0, which == would not.
        ASSERT_EQ (0, std::memcmp (&sl, &ml, sizeof (float))) << "left, sample " << n << ": " << sl << " vs " << ml;
        ASSERT_EQ (0, std::memcmp (&sr, &mr, sizeof (float))) << "right, sample " << n;
    }
}

// Runs of frames through the stereo stage, of every length and at every
// phase of its rings, give the samples of the stage fed one frame at a time.
TEST (OutputStage, RunsGiveTheSamplesOfFrameByFrame)
{
    StereoOutputStage byFrame, byRun;
    const float knee = softClipKneeForAmount (0.25f);
    juce::Random random (7);
    std::vector<float> left, right;
    for (int n = 0; n < 9000; ++n)
    {
        left.push_back (1.3f * std::sin (0.013f * (float) n) + 0.4f * (random.nextFloat() - 0.5f));
        right.push_back (n % 900 < 300 ? 0.0f : 2.2f * (random.nextFloat() - 0.5f));
    }
    std::vector<float> runLeft = left, runRight = right;
    // Lengths go from 1 to 41 and start over. A round covers 861 frames, so ten rounds and lengths
    // 1 to 27 reach frame 8988, and the last run is cut from 28 to 12.
    for (size_t n = 0, length = 1; n < left.size(); n += length, length = length % 41 + 1)
    {
        length = std::min (length, left.size() - n);
        processOutputRun (byRun, runLeft.data() + n, runRight.data() + n, (int) length, knee);
    }
    for (size_t n = 0; n < left.size(); ++n)
    {
        processOutputFrame (byFrame, left[n], right[n], knee);
        ASSERT_EQ (0, std::memcmp (&left[n], &runLeft[n], sizeof (float))) << "left, sample " << n;
        ASSERT_EQ (0, std::memcmp (&right[n], &runRight[n], sizeof (float))) << "right, sample " << n;
    }
}
