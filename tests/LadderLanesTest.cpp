// The ladder's voices side by side in SSE lanes: its tanh, and the lanes
// against the single-voice call in every mode.

#include "VoiceRunTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "modules/filter/LaneTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace brimvale;

namespace
{
std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

float lane (__m128 v, int i)
{
    alignas (16) float f[4];
    _mm_store_ps (f, v);
    return f[i];
}
} // namespace

// The bits of the library's tanhf in every lane (checked over every float
// once; a sweep here).
TEST (LaneTanh, GivesTheLibraryTanhInEveryLane)
{
    int checked = 0;
    for (std::uint32_t b = 0; b < 0x42000000u; b += 509) // 0 to 32
    {
        float v;
        std::memcpy (&v, &b, sizeof (v));
        const __m128 lanes = laneTanh (_mm_setr_ps (v, -v, v * 0.5f, v));
        ASSERT_EQ (bitsOf (std::tanh (v)), bitsOf (lane (lanes, 0))) << v;
        ASSERT_EQ (bitsOf (std::tanh (-v)), bitsOf (lane (lanes, 1))) << v;
        ASSERT_EQ (bitsOf (std::tanh (v * 0.5f)), bitsOf (lane (lanes, 2))) << v;
        ASSERT_EQ (bitsOf (std::tanh (v)), bitsOf (lane (lanes, 3))) << v;
        ++checked;
    }
    EXPECT_GT (checked, 1000000);

    struct Edge
    {
        float x, expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& e :
         { Edge { 0.0f, 0.0f }, Edge { -0.0f, -0.0f }, Edge { inf, 1.0f }, Edge { -inf, -1.0f }, Edge { 22.0f, 1.0f },
           Edge { -1.0e30f, -1.0f }, Edge { 1.0e-40f, 1.0e-40f }, Edge { -1.0e-20f, -1.0e-20f } })
        EXPECT_EQ (bitsOf (e.expected), bitsOf (lane (laneTanh (_mm_set1_ps (e.x)), 2))) << e.x;
    EXPECT_TRUE (std::isnan (lane (laneTanh (_mm_setr_ps (0.5f, NAN, 0.5f, 0.5f)), 1)));
}

// Fourteen voices through runs (three full groups and a group of two, then
// one voice turns stereo and another runs alone), in each mode at full
// resonance and drive: held and moving Mod In, a NaN that resets one lane.
// Every sample is that of the single-voice call.
TEST (LadderLanes, RunsMatchTheSingleVoiceCallInEveryMode)
{
    constexpr int runLength = BrimvaleZuzaderAudioProcessor::ProcessGraph::subBlockLength;
    constexpr int count = 14;
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        auto lanes = createModule (getModuleRegistry(), "filter.ladder");
        auto single = createModule (getModuleRegistry(), "filter.ladder");
        ASSERT_NE (lanes, nullptr);
        int voices[count];
        for (int k = 0; k < count; ++k)
            voices[k] = (k * 5) % maxVoices;
        for (auto* m : { lanes.get(), single.get() })
        {
            m->prepare (48000.0);
            m->inputConnected[0] = m->inputConnected[1] = true;
            m->setParameter ("cutoff", 1800.0f);
            m->setParameter ("resonance", 1.0f);
            m->setParameter ("drive", 4.0f);
            m->setParameter ("modDepth", 60.0f);
            m->setParameter ("mode", (float) mode);
            for (int k = 0; k < count; ++k)
                m->noteOn (voices[k], 40 + k, false);
        }

        const int numIn = lanes->getNumInputFrames();
        ASSERT_EQ (2, numIn);
        std::vector<StereoFrame> in ((size_t) (runLength * count * numIn));
        float peak = 0.0f;
        for (int run = 0; run < 12; ++run)
        {
            lanes->beginBlock();
            single->beginBlock();
            for (int s = 0; s < runLength; ++s)
                for (int k = 0; k < count; ++k)
                {
                    StereoFrame* f = in.data() + (s * count + k) * numIn;
                    const float t = (float) (run * runLength + s);
                    const float x = 0.7f * std::sin (0.031f * t * (float) (k + 1)) + (run == 0 && s == 0 ? 0.9f : 0.0f);
                    f[0] = { x, k == 4 && run >= 5 ? -x : x };
                    if (k == 7 && run == 3 && s == 9)
                        f[0] = { NAN, NAN };
                    const float mod = k % 3 == 0 ? 0.5f * std::sin (0.02f * t + (float) k) : 0.1f * (float) (k % 5);
                    f[1] = { mod, mod };
                }

            ASSERT_TRUE (test::runMatchesSingleVoiceCalls (*lanes, *single, voices, count, in, numIn,
                                                           run == 8 ? 7 : runLength, peak))
                << "run " << run;
        }
        EXPECT_GT (peak, 0.05f);
    }
}
