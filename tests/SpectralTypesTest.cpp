// Facts every spectral type keeps, walked over the registry: the latency it
// reports is the one it has, and bad input leaves no trace.

#include "SignalTestSupport.h"

#include <gtest/gtest.h>

using namespace brimvale;
using namespace brimvale::test;

namespace
{
// Types are picked by id prefix, so one newly registered under such an id joins both tests. Each
// gets a fresh driver with its inputs already connected when fn runs; types without inputs or with
// voice mode 1 are passed over.
template <typename Fn>
void forEachSpectralType (Fn&& fn)
{
    for (const auto& entry : getModuleRegistry())
    {
        const auto& id = entry.info.id;
        if (! id.startsWith ("fx.spec") && ! id.startsWith ("util.spec"))
            continue;
        ModuleDriver d (id, 48000.0);
        // The null test must come first, since d-> reaches through the module.
        if (d.module == nullptr || entry.info.getNumInputs() == 0 || d->getVoiceMode() == 1)
            continue;
        for (int i = 0; i < maxConnectedInputs; ++i)
            d.connect (i);
        fn (id, d);
    }
}
} // namespace

TEST (SpectralLatency, ReportedEqualsMeasuredForEverySpectralType)
{
    int checked = 0;
    forEachSpectralType ([&] (const juce::String& id, ModuleDriver& d) {
        const int reported = d->getLatencySamples();
        // The return leaves only this type and the walk goes on. A util type that reports 0 is
        // still measured and must peak at sample 1000 itself.
        if (reported == 0 && ! id.startsWith ("util."))
            return; // no frame delay to measure
        constexpr int impulseAt = 1000;
        // Runs well past the reported delay, so a peak that comes late shows up as a mismatch:
        // 2048 reported gives 1000 + 6144 + 8192 = 15336 samples.
        const int length = impulseAt + 3 * reported + 8192;
        int peakIndex = -1;
        float peak = 0.0f;
        for (int n = 0; n < length; ++n)
        {
            if (n % 256 == 0)
                d->beginBlock();
            for (auto& in : d.inputs)
                in.left = in.right = n == impulseAt ? 0.5f : 0.0f;
            const auto out = d.global();
            // Strictly greater, so the first of several equal peaks gives the index.
            if (std::abs (out.left) > peak)
            {
                peak = std::abs (out.left);
                peakIndex = n;
            }
        }
        EXPECT_GT (peak, 0.05f) << id;
        EXPECT_EQ (peakIndex - impulseAt, reported) << id;
        ++checked;
    });
    // Fails if the walk measured nothing, which would otherwise pass unnoticed.
    EXPECT_GT (checked, 0);
}

TEST (SpectralTypes, NonFiniteInputLeavesNoTrace)
{
    forEachSpectralType ([] (const juce::String& id, ModuleDriver& d) {
        // For a latency of 1024 or less this is 11264, so output is judged from sample 14274 on,
        // for 4096 samples.
        const int settle = 3 * std::max (d->getLatencySamples(), 1024) + 8192;
        const int badFrom = 3000, badTo = 3010, length = badTo + settle + 4096;
        int nonFinite = 0;
        float tailPeak = 0.0f;
        for (int n = 0; n < length; ++n)
        {
            if (n % 256 == 0)
                d->beginBlock();
            float x = 0.3f * (float) std::sin (n * 0.021);
            // Ten samples, infinity at even n and NaN at odd n, on both channels of the inputs.
            if (n >= badFrom && n < badTo)
                x = (n & 1) != 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
            for (auto& in : d.inputs)
                in.left = in.right = x;
            const auto out = d.global();
            if (n >= badTo + settle)
            {
                nonFinite += std::isfinite (out.left) && std::isfinite (out.right) ? 0 : 1;
                // std::max keeps its first argument when the second is NaN, so a NaN is counted
                // above without spoiling the peak.
                tailPeak = std::max (tailPeak, std::abs (out.left));
            }
        }
        EXPECT_EQ (nonFinite, 0) << id;
        // A module that had gone silent for good would still pass the finite check.
        EXPECT_GT (tailPeak, 0.01f) << id << " sounds again";
    });
}
