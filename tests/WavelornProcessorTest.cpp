// Wavelorn's processor: both engines play the note they are given, the
// master volume and the engine switch, the output buses and the cost of
// building one.

#include "WavelornProcessorRig.h"

using brimvale::test::peakOf;

using namespace WavelornProcessorTest;

TEST (WavelornProcessor, EachEnginePlaysA4At440Hz)
{
    for (int mode : { 0, 1 })
    {
        WavelornProcessor p;
        setEngine (p, mode);
        p.prepareToPlay (48000.0, 256);
        const auto out = play (p, 48000, 69, 24000);
        for (float s : out)
            ASSERT_TRUE (std::isfinite (s)) << mode;
        const std::vector<float> held (out.begin() + 4800, out.begin() + 21600);
        EXPECT_GT (peakOf (held), 0.05f) << mode;
        EXPECT_NEAR (fundamentalOf (held, 48000.0), 440.0, 1.0) << mode;
        EXPECT_LT (peakOf (out, 44000), 1.0e-4f) << "the release has ended";
    }
}
