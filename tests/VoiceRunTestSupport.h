#pragma once

// A run of per-voice samples through a type's block call, checked against
// its single-voice call sample by sample, bit for bit.

#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace brimvale::test
{
// Voice k's inputs for sample s start at frame (s * count + k) * numIn of
// `in`; the type has one output. `peak` takes the largest finite output.
inline ::testing::AssertionResult runMatchesSingleVoiceCalls (SynthModule& ahead, SynthModule& single,
                                                              const int* voices, int count,
                                                              const std::vector<StereoFrame>& in, int numIn,
                                                              int numSamples, float& peak)
{
    std::vector<StereoFrame> out ((size_t) (numSamples * maxVoices));
    SynthModule::VoiceBlock block;
    block.voices = voices;
    block.count = count;
    block.in = in.data();
    block.inStride = numIn;
    block.inSampleStride = count * numIn;
    block.out = out.data();
    block.outStride = 1;
    block.outSampleStride = maxVoices;
    block.numSamples = numSamples;
    ahead.processVoiceBlock (block);

    for (int s = 0; s < numSamples; ++s)
        for (int k = 0; k < count; ++k)
        {
            StereoFrame expected;
            single.processVoice (voices[k], in.data() + (s * count + k) * numIn, &expected);
            const StereoFrame got = out[(size_t) (s * maxVoices + voices[k])];
            if (std::memcmp (&expected, &got, sizeof (StereoFrame)) != 0)
                return ::testing::AssertionFailure()
                       << "sample " << s << ", voice " << voices[k] << ": " << got.left << " vs " << expected.left;
            if (std::isfinite (got.left))
                peak = std::max (peak, std::abs (got.left));
        }
    return ::testing::AssertionSuccess();
}
} // namespace brimvale::test
