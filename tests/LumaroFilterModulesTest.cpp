// Lumaro's filter slots: model choice, mix, on switch, series and
// parallel routing of the two voice filters, and the formant styles.

#include "LumaroFilterRig.h"
#include "hosted/lumaro/dsp/CombPhaser.h"
#include "hosted/lumaro/engine/DigitalFilters.h"
#include "hosted/lumaro/engine/FilterModules.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace brvl_lumaro::rozoz;

namespace
{
struct SlotsRig
{
    SlotsRig()
    {
        filters.plug (&audio1, FiltersModule::kFilter1Audio);
        filters.plug (&audio2, FiltersModule::kFilter2Audio);
        filters.plug (&keytrack, FiltersModule::kKeytrack);
        filters.plug (&pitch, FiltersModule::kPitch);
        filters.plug (&resetSource, FiltersModule::kReset);
        filters.setSampleRate (44100);
        filters.init();
        controls = filters.getControls();
    }
    void set (const std::string& name, float v)
    {
        ASSERT_TRUE (controls.count (name)) << name;
        controls[name]->set (v);
    }
    // One block of noise into each input; returns lane 0 of the output.
    std::vector<float> block (int n = 64, bool start = false)
    {
        const auto a = LumaroTest::FilterRig::noise ((size_t) n, seed++);
        const auto b = LumaroTest::FilterRig::noise ((size_t) n, seed++);
        for (int i = 0; i < n; ++i)
        {
            audio1.buffer[i] = a[(size_t) i];
            audio2.buffer[i] = b[(size_t) i];
        }
        resetSource.triggerValue = start ? 2.0f : 0.0f;
        filters.process (n);
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
            out[(size_t) i] = filters.outputBuffer()[i][0];
        return out;
    }
    float in1 (int i) const { return audio1.buffer[i][0]; }
    float in2 (int i) const { return audio2.buffer[i][0]; }

    FiltersModule filters;
    Output audio1 { kMaxBlock }, audio2 { kMaxBlock }, resetSource { 1 };
    cr::Output keytrack, pitch;
    ControlMap controls;
    uint32_t seed = 1;
};
} // namespace

TEST (LumaroFilterModules, ModelValuesRoundToTheNearestModelAndSwitchingResetsTheNewOne)
{
    brvl_lumaro::Parameters::clearUnknownLookups();
    SlotsRig rig;
    FilterModule fx ("filter_fx");
    fx.setCreateOnControl (false);
    fx.init();
    // Every control the slots make is in the parameter table.
    EXPECT_TRUE (brvl_lumaro::Parameters::unknownLookups().empty());
    rig.set ("filter_1_on", 1.0f);
    FilterModule* slot = rig.filters.getFilter (0);
    const std::pair<float, int> cases[] = { { 2.5f, FilterModule::kDigital }, { 2.4f, FilterModule::kLadder },
                                            { 0.0f, FilterModule::kAnalog }, { 6.6f, FilterModule::kPhaser } };
    for (auto [value, model] : cases)
    {
        rig.set ("filter_1_model", value);
        rig.block();
        EXPECT_EQ (slot->getLastModel(), model) << value;
        for (int m = 0; m < FilterModule::kNumModels; ++m)
            EXPECT_EQ (slot->getModel (m)->isEnabled(), m == model);
    }
}

TEST (LumaroFilterModules, MixZeroPassesTheDryInputAndAnOffSlotIsSilent)
{
    SlotsRig rig;
    rig.set ("filter_1_on", 1.0f);
    rig.set ("filter_2_on", 0.0f);
    rig.set ("filter_1_mix", 0.0f);
    rig.block (64, true); // the mix jumps on a voice start
    const auto out = rig.block();
    for (int i = 0; i < 64; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], rig.in1 (i));

    rig.set ("filter_1_on", 0.0f);
    for (float v : rig.block())
        ASSERT_EQ (v, 0.0f);
}

// The mix glides over a block from the previous block's value to the new one
// (reaching it at the last sample), except on a voice start, where it jumps.
// Two slots fed the same noise run the same filter; only their mixes differ.
TEST (LumaroFilterModules, TheMixGlidesAcrossABlockAndJumpsOnAVoiceStart)
{
    SlotsRig wet, mixed;
    for (auto* rig : { &wet, &mixed })
    {
        rig->set ("filter_1_on", 1.0f);
        rig->set ("filter_2_on", 0.0f);
    }
    wet.set ("filter_1_mix", 1.0f);
    mixed.set ("filter_1_mix", 0.0f);
    wet.block (64, true);
    mixed.block (64, true);

    mixed.set ("filter_1_mix", 1.0f);
    const auto full = wet.block();
    const auto glide = mixed.block();
    for (int i = 0; i < 64; ++i)
    {
        const float m = (float) (i + 1) / 64.0f;
        ASSERT_NEAR (glide[(size_t) i], m * full[(size_t) i] + (1.0f - m) * mixed.in1 (i), 1.0e-5f) << i;
    }
    EXPECT_FLOAT_EQ (glide[63], full[63]);

    mixed.set ("filter_1_mix", 0.0f);
    wet.block (64, true);
    const auto jumped = mixed.block (64, true);
    for (int i = 0; i < 64; ++i)
        ASSERT_FLOAT_EQ (jumped[(size_t) i], mixed.in1 (i)) << i;
}

TEST (LumaroFilterModules, SeriesRoutesNeedTheReceivingSlotOn)
{
    SlotsRig rig;
    rig.set ("filter_1_on", 1.0f);
    rig.set ("filter_2_on", 1.0f);
    rig.set ("filter_1_mix", 0.0f);
    rig.set ("filter_2_mix", 0.0f);
    rig.set ("filter_1_filter_input", 1.0f);
    rig.set ("filter_2_filter_input", 1.0f);
    rig.block (64, true);
    // Both series inputs on: filter 2 feeds filter 1, whose dry input is
    // input 1 plus filter 2's (dry) output; only filter 1 is heard.
    auto out = rig.block();
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (out[(size_t) i], rig.in1 (i) + rig.in2 (i), 1e-6f);

    // Filter 1 off: no series route into it; the parallel sum has filter 1
    // silent and filter 2 (fed by input 2 alone) dry.
    rig.set ("filter_1_on", 0.0f);
    rig.set ("filter_2_filter_input", 0.0f);
    out = rig.block();
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (out[(size_t) i], rig.in2 (i), 1e-6f);

    // Filter 1 into filter 2.
    rig.set ("filter_1_on", 1.0f);
    rig.set ("filter_1_filter_input", 0.0f);
    rig.set ("filter_2_filter_input", 1.0f);
    out = rig.block();
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (out[(size_t) i], rig.in1 (i) + rig.in2 (i), 1e-6f);
}

TEST (LumaroFilterModules, TheEffectSlotHasNoSwitchAndAlwaysRuns)
{
    FilterModule fx ("filter_fx");
    fx.setCreateOnControl (false);
    fx.setMono (true);
    Output audio { kMaxBlock }, resetSource { 1 };
    cr::Output note;
    fx.plug (&audio, FilterModule::kAudio);
    fx.plug (&resetSource, FilterModule::kReset);
    fx.plug (&note, FilterModule::kKeytrack);
    fx.plug (&note, FilterModule::kPitch);
    fx.setSampleRate (44100);
    fx.init();
    auto controls = fx.getControls();
    EXPECT_EQ (controls.count ("filter_fx_on"), 0u);
    EXPECT_EQ (fx.getOnValue(), nullptr);
    for (int i = 0; i < 64; ++i)
        audio.buffer[i] = 0.5f;
    double energy = 0;
    for (int b = 0; b < 8; ++b)
    {
        fx.process (64);
        for (int i = 0; i < 64; ++i)
            energy += std::abs (fx.outputBuffer()[i][0]);
    }
    EXPECT_GT (energy, 1.0);
}

TEST (LumaroFilterModules, FormantStylesAboveTwoSelectTheSilentVocalTract)
{
    SlotsRig rig;
    rig.set ("filter_1_on", 1.0f);
    rig.set ("filter_1_model", (float) FilterModule::kFormant);
    rig.set ("filter_1_mix", 1.0f);
    rig.set ("filter_1_style", 1.9f);
    rig.block (64, true);
    auto* formant = static_cast<FormantModule*> (rig.filters.getFilter (0)->getModel (FilterModule::kFormant));
    EXPECT_EQ (formant->getCurrentStyle(), 1);
    double energy = 0;
    for (int b = 0; b < 8; ++b)
        for (float v : rig.block())
            energy += std::abs (v);
    EXPECT_GT (energy, 0.1);
    rig.set ("filter_1_style", 5.0f);
    rig.block();
    EXPECT_EQ (formant->getCurrentStyle(), 2);
    for (float v : rig.block())
        ASSERT_EQ (v, 0.0f);
}

TEST (LumaroFilterModules, TheCombRingsWhenChosenThroughTheControlAlone)
{
    SlotsRig rig;
    rig.set ("filter_1_on", 1.0f);
    rig.set ("filter_2_on", 0.0f);
    rig.set ("filter_1_mix", 1.0f);
    rig.set ("filter_1_cutoff", 60.0f);
    rig.set ("filter_1_resonance", 0.9f);
    rig.set ("filter_1_model", (float) FilterModule::kComb);
    auto ringsOf = [&] (int slot) -> CombRings& {
        return static_cast<CombModule*> (rig.filters.getFilter (slot)->getModel (FilterModule::kComb))->getComb()->getRings();
    };
    auto peak = [&] {
        float p = 0.0f;
        for (float v : rig.block (128))
            p = std::isfinite (v) ? std::max (p, std::abs (v)) : NAN;
        return p;
    };
    // Chosen through the control alone: every copy holds its memory from
    // the start, and the comb rings.
    EXPECT_TRUE (ringsOf (0).isAllocated());
    EXPECT_EQ (ringsOf (0).numWithMemory(), ringsOf (0).numMembers());
    EXPECT_EQ (ringsOf (1).numWithMemory(), ringsOf (1).numMembers());
    float loudest = 0.0f;
    for (int b = 0; b < 8; ++b)
    {
        const float p = peak();
        ASSERT_TRUE (std::isfinite (p));
        loudest = std::max (loudest, p);
    }
    EXPECT_GT (loudest, 0.01f);
}

// The cutoff the models read is the cutoff control plus the note offset
// times the keytrack amount (its internal modulation).
TEST (LumaroFilterModules, TheCutoffFollowsTheNoteByTheKeytrackAmount)
{
    for (auto [amount, expected] : { std::pair { 0.0f, 60.0f }, { 0.5f, 66.0f }, { -1.0f, 48.0f }, { 1.0f, 72.0f } })
    {
        SlotsRig rig;
        rig.set ("filter_1_on", 1.0f);
        rig.set ("filter_1_cutoff", 60.0f);
        rig.set ("filter_1_keytrack", amount);
        rig.keytrack.buffer[0] = 12.0f; // the note an octave above the reference
        rig.block (64, true);
        for (int b = 0; b < 400; ++b) // the smoothed cutoff settles
            rig.block();
        const float cutoff = rig.filters.getFilter (0)->getModel (FilterModule::kAnalog)->inputValue (kFilterCutoff)[0];
        EXPECT_NEAR (cutoff, expected, 0.01f) << "keytrack " << amount;
    }
}
