// Every spectral type reports the latency it has: an impulse into every
// audio input comes out exactly that many samples later.

#include "SignalTestSupport.h"

#include <gtest/gtest.h>

using namespace brimvale;
using namespace brimvale::test;

// Drives each registry module that passes the filters with a one-sample impulse and takes the
// index of the loudest left output sample as its delay.
TEST (SpectralLatency, ReportedEqualsMeasuredForEverySpectralType)
{
    int checked = 0;
    for (const auto& entry : getModuleRegistry())
    {
        const auto& id = entry.info.id;
        if (! id.startsWith ("fx.spec") && ! id.startsWith ("util.spec"))
            continue;
        ModuleDriver d (id, 48000.0);
        if (d.module == nullptr || entry.info.getNumInputs() == 0 || d->getVoiceMode() == 1)
            continue;
        const int reported = d->getLatencySamples();
        // A util module reporting 0 is still measured: its peak must fall on the impulse sample
        // itself.
        if (reported == 0 && ! id.startsWith ("util."))
            continue; // no frame delay to measure

        for (int i = 0; i < maxConnectedInputs; ++i)
            d.connect (i);
        constexpr int impulseAt = 1000;
        // With 2048 reported this gives 15336 samples, so a peak later than reported is still
        // seen.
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
            // Strictly greater, so the earliest of equal peaks counts.
            if (std::abs (out.left) > peak)
            {
                peak = std::abs (out.left);
                peakIndex = n;
            }
        }
        EXPECT_GT (peak, 0.05f) << id;
        EXPECT_EQ (peakIndex - impulseAt, reported) << id;
        ++checked;
    }
    // Fails if the filters skipped every entry, which would otherwise pass without measuring
    // anything.
    EXPECT_GT (checked, 0);
}
