// Wavelorn's voice renders, read at the voice itself (before its part's
// effects and the output stage, whose state would remember earlier samples).

#include "WavelornTestRig.h"

#include <vector>

using namespace WavelornTest;

namespace
{
// The engine's own render, with each voice sample of voice 0 kept.
template <typename Base>
struct VoiceTap : Base
{
    std::vector<float> left;

    VoiceTap() { left.reserve (1 << 16); }

    void renderVoice (int v, const LayerParams& p, float& l, float& r, float* scratch) noexcept override
    {
        Base::renderVoice (v, p, l, r, scratch);
        if (v == 0 && left.size() < left.capacity())
            left.push_back (l);
    }
};
} // namespace

// The modelled engine's saturation between the filters: a curve chosen while
// a note sounds drives that note at once with the new curve's drive and
// level, exactly as a note started with it. Parallel routing with the balance
// at filter 1 keeps filter 2 out of the voice, and filter 1 runs ahead of the
// saturation, so the two voices differ only by what the curve does.
TEST (WavelornVoiceRender, ASaturationCurveChosenUnderAHeldNoteDrivesItWithThatCurve)
{
    Rig<VoiceTap<OriginalEngine>> changed, fromStart;
    for (auto* rig : { &changed, &fromStart })
    {
        rig->live.set ("FilterRouting", 2.0f);
        rig->live.set ("FilterBalance", 0.0f);
        rig->live.set ("Cutoff", 90.0f);
        rig->live.set ("OscMainvolume", 100.0f);
        rig->live.set ("AmpEnvSustain", 127.0f);
    }
    changed.live.set ("SaturationCurve", 1.0f);   // "Light"
    fromStart.live.set ("SaturationCurve", 4.0f); // "Hard"
    for (auto* rig : { &changed, &fromStart })
    {
        rig->note (48, 127);
        for (int b = 0; b < 8; ++b)
            rig->render (64);
    }
    ASSERT_EQ (changed.engine.left.size(), fromStart.engine.left.size());
    EXPECT_NE (changed.engine.left.back(), fromStart.engine.left.back()) << "the two curves sound apart";

    changed.live.set ("SaturationCurve", 4.0f);
    for (auto* rig : { &changed, &fromStart })
    {
        rig->engine.left.clear();
        for (int b = 0; b < 8; ++b)
            rig->render (64);
    }
    ASSERT_EQ (changed.engine.left.size(), 8u * 64u);
    float peak = 0.0f;
    for (size_t i = 0; i < changed.engine.left.size(); ++i)
    {
        ASSERT_EQ (changed.engine.left[i], fromStart.engine.left[i]) << "sample " << i;
        peak = std::max (peak, std::abs (changed.engine.left[i]));
    }
    EXPECT_GT (peak, 0.01f) << "the note sounds";
}
