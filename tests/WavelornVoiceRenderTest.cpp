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

// The noise colour's low-pass and high-pass keep their own states per channel:
// a colour crossing the middle leaves the other filter's state where it was,
// so neither starts from what the other one last held.
template <typename EngineType>
void noiseColourFiltersKeepTheirOwnStates (const char* what)
{
    Rig<EngineType> rig;
    rig.live.set ("NoiseVolume", 127.0f);
    rig.live.set ("NoiseColor", 0.0f); // fully dark: the low-pass
    rig.note (60, 127);
    rig.render (256);
    const int v = rig.voiceOf (60);
    ASSERT_GE (v, 0) << what;
    const auto& voice = rig.engine.voices[v];
    const float low[2] = { voice.noiseLowState[0], voice.noiseLowState[1] };
    EXPECT_NE (low[0], 0.0f) << what;
    EXPECT_NE (low[1], 0.0f) << what;
    EXPECT_EQ (voice.noiseHighState[0], 0.0f) << what;

    rig.live.set ("NoiseColor", 127.0f); // bright: the high-pass
    rig.render (64);
    EXPECT_EQ (voice.noiseLowState[0], low[0]) << what;
    EXPECT_EQ (voice.noiseLowState[1], low[1]) << what;
    const float high[2] = { voice.noiseHighState[0], voice.noiseHighState[1] };
    EXPECT_NE (high[0], 0.0f) << what;
    EXPECT_NE (high[1], 0.0f) << what;

    rig.live.set ("NoiseColor", 0.0f);
    rig.render (64);
    EXPECT_EQ (voice.noiseHighState[0], high[0]) << what;
    EXPECT_EQ (voice.noiseHighState[1], high[1]) << what;
    EXPECT_NE (voice.noiseLowState[0], low[0]) << what << ": the low-pass runs on from its own state";
}

TEST (WavelornVoiceRender, NoiseColourLowAndHighPassKeepTheirOwnStates)
{
    noiseColourFiltersKeepTheirOwnStates<NativeEngine> ("native");
    noiseColourFiltersKeepTheirOwnStates<OriginalEngine> ("modelled");
}

// The modelled engine with filter 2 linked to the cutoff: filter 2 follows
// LFO 2 by its own amount ("LFO 2 > Cutoff 2"), never by filter 1's.
TEST (WavelornVoiceRender, ALinkedFilter2FollowsItsOwnLfo2Amount)
{
    struct Case
    {
        float toCutoff1, toCutoff2;
    };
    const Case cases[] = { { 127.0f, 64.0f }, { 0.0f, 64.0f }, { 127.0f, 127.0f } };
    std::vector<float> track[3][2];
    for (int c = 0; c < 3; ++c)
    {
        Rig<OriginalEngine> rig;
        rig.live.set ("Filter2CutoffLink", 1.0f);
        rig.live.set ("Lfo2Rate", 110.0f);
        rig.live.set ("Cutoff1Lfo2Amount", cases[c].toCutoff1);
        rig.live.set ("Cutoff2Lfo2Amount", cases[c].toCutoff2);
        rig.note (60, 100);
        rig.render (16);
        const int v = rig.voiceOf (60);
        ASSERT_GE (v, 0);
        for (int b = 0; b < 200; ++b)
        {
            rig.render (16);
            for (int f = 0; f < 2; ++f)
                track[c][f].push_back (rig.engine.voices[v].filterCoefficients[f].cutoff);
        }
    }
    EXPECT_NE (track[0][0], track[1][0]) << "LFO 2 moves filter 1 by its amount";
    EXPECT_EQ (track[0][1], track[1][1]) << "filter 1's amount does not reach filter 2";
    EXPECT_NE (track[0][1], track[2][1]) << "filter 2's own amount moves it";
}
