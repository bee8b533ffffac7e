// The oscillator's run loop against its single-voice call: voices held,
// muted and fading back by the voice limit, released, stolen mid-note, with
// FM and Env In moving and turning non-finite.

#include "VoiceRunTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace brimvale;

// Drives two instances of the oscillator through identical events and inputs, one to be rendered
// in runs and the other voice by voice, and requires matching output. Each round starts a block,
// applies that round's note events to both, fills one shared input buffer and then compares. Voice
// state carries over between rounds, so a difference may stem from an earlier event.
TEST (OscBasicRuns, RunsMatchTheSingleVoiceCallForEveryShape)
{
    constexpr int runLength = BrimvaleZuzaderAudioProcessor::ProcessGraph::subBlockLength;
    constexpr int count = 8;
    const int voices[count] = { 0, 1, 3, 4, 7, 8, 12, 20 };
    for (int shape = 0; shape < 4; ++shape)
        for (const bool envWired : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "shape " << shape << (envWired ? ", Env In wired" : ""));
            auto runs = createModule (getModuleRegistry(), "osc.basic");
            auto single = createModule (getModuleRegistry(), "osc.basic");
            ASSERT_NE (runs, nullptr);
            for (auto* m : { runs.get(), single.get() })
            {
                m->prepare (48000.0);
                m->inputConnected[0] = true;
                m->inputConnected[1] = envWired;
                m->setParameter ("waveform", (float) shape);
                m->setParameter ("voices", 5.0f); // three of the eight notes are muted
                for (int k = 0; k < count; ++k)
                {
                    // Pitches from 45 to 73 and rising velocities give each voice its own signal,
                    // so mixed-up voices would show.
                    m->noteOn (voices[k], 45 + 4 * k, false);
                    m->setVelocity (voices[k], 0.4f + 0.07f * (float) k);
                }
            }

            const int numIn = runs->getNumInputFrames();
            // The fill loop writes f[0] and f[1], so fewer than two inputs would overrun each
            // voice's share of the buffer.
            ASSERT_GE (numIn, 2);
            std::vector<StereoFrame> in ((size_t) (runLength * count * numIn));
            float peak = 0.0f;
            for (int run = 0; run < 14; ++run)
            {
                for (auto* m : { runs.get(), single.get() })
                {
                    m->beginBlock();
                    if (run == 3)
                    {
                        m->noteOff (voices[6]); // a muted voice comes back
                        m->noteOff (voices[7]);
                    }
                    if (run == 7)
                    {
                        m->resetVoice (voices[2]); // taken over while it sounds
                        m->noteOn (voices[2], 70, false);
                    }
                    // Passing true re-strikes the held voice, which keeps its phase, unlike the
                    // reset and new note in round 7.
                    if (run == 9)
                        m->noteOn (voices[3], 52, true);
                }
                for (int s = 0; s < runLength; ++s)
                    for (int k = 0; k < count; ++k)
                    {
                        // Frames are ordered by sample, then voice, then input: with two inputs,
                        // sample 2 of the fourth voice starts at (2 * 8 + 3) * 2 = 38.
                        StereoFrame* f = in.data() + (s * count + k) * numIn;
                        const float t = (float) (run * runLength + s);
                        const float fm = k % 3 == 1 ? 0.3f * std::sin (0.013f * t) : 0.0f;
                        // The NaN hits the left FM input of every voice for one sample, whereas
                        // the infinity below stays on one voice's envelope for a whole round.
                        f[0] = { run == 5 && s == 3 ? NAN : fm, fm };
                        const float env = 0.5f + 0.4f * std::sin (0.007f * t * (float) (k + 1));
                        f[1] = { run == 8 && k == 4 ? INFINITY : env, env };
                    }

                // Round 10 renders five samples to cover a run shorter than a full sub-block.
                ASSERT_TRUE (test::runMatchesSingleVoiceCalls (*runs, *single, voices, count, in, numIn,
                                                               run == 10 ? 5 : runLength, peak))
                    << "run " << run;
            }
            // Two silent outputs would also match, so this proves that something sounded.
            EXPECT_GT (peak, 0.05f);
        }
}
