// Lumaro's modulation connections: the source mapping (amount, bipolar,
// stereo, power, bypass, ramps) and linking an LFO to a per-voice control.

#include "LumaroModulationRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace brvl_lumaro::rozoz;

namespace
{
// One connection processor on its own, fed by hand.
struct ConnectionRig
{
    // Builds the processor for one rate. Amount and power come from plugged values, while bipolar,
    // stereo and bypass are set by name through setControl.
    explicit ConnectionRig (bool audioRate)
    {
        processor.init();
        processor.plug (&sourceOut, ModulationConnectionProcessor::kModulationInput);
        processor.plug (amount.output(), ModulationConnectionProcessor::kModulationAmount);
        processor.plug (power.output(), ModulationConnectionProcessor::kModulationPower);
        processor.plug (&reset, ModulationConnectionProcessor::kReset);
        processor.setDestinationScale (10.0f);
        processor.markControlRate (! audioRate);
        if (! audioRate)
            sourceCr = std::make_unique<cr::Output>();
        // Replaces the audio-rate source plugged above. The pointer stays null at audio rate, and
        // setSource uses that to pick the buffer to fill.
        if (sourceCr)
            processor.plug (sourceCr.get(), ModulationConnectionProcessor::kModulationInput);
    }
    void setControl (const char* suffix, float v) { processor.getControls()[std::string ("modulation_1_") + suffix]->set (v); }
    void setSource (float v)
    {
        Output* src = sourceCr ? static_cast<Output*> (sourceCr.get()) : &sourceOut;
        for (int i = 0; i < src->bufferSize; ++i)
            src->buffer[i] = v;
    }
    // Runs one block and then clears the reset, so a trigger acts on a single block. The result
    // points into the processor's own buffer, so read it before the next run.
    const poly_float* run (int n = 64)
    {
        processor.process (n);
        reset.clearTrigger();
        return processor.outputBuffer();
    }

    ModulationConnectionProcessor processor { 0 };
    Output sourceOut, reset;
    std::unique_ptr<cr::Output> sourceCr;
    cr::Value amount { 1.0f }, power { 0.0f };
};
} // namespace

TEST (LumaroModulation, ControlRateMapping)
{
    ConnectionRig rig (false);
    rig.setSource (0.25f);
    EXPECT_FLOAT_EQ (rig.run()[0][0], 2.5f) << "amount 1 x source x range";
    rig.setSource (-0.3f);
    EXPECT_FLOAT_EQ (rig.run()[0][0], 0.0f) << "control-rate sources are read from 0";

    // Bipolar centres the source: (1 - 0.5) x 10 = 5 and (0 - 0.5) x 10 = -5. It is switched off
    // again so the later checks see the plain mapping.
    rig.setControl ("bipolar", 1.0f);
    rig.setSource (1.0f);
    EXPECT_FLOAT_EQ (rig.run()[0][0], 5.0f);
    rig.setSource (0.0f);
    EXPECT_FLOAT_EQ (rig.run()[0][0], -5.0f);
    rig.setControl ("bipolar", 0.0f);

    rig.setControl ("stereo", 1.0f);
    rig.setSource (0.5f);
    const poly_float stereo = rig.run()[0];
    EXPECT_FLOAT_EQ (stereo[0], 5.0f);
    EXPECT_FLOAT_EQ (stereo[1], -5.0f) << "right lanes negated";
    rig.setControl ("stereo", 0.0f);

    // The source is still 0.5 here, so the linear result is 0.5 x 10 = 5.
    rig.power.set (0.004f);
    EXPECT_FLOAT_EQ (rig.run()[0][0], 5.0f) << "a power below 0.005 is linear";
    rig.power.set (0.006f);
    // Just past the threshold the curve is barely bent, about 5.0075, so the test only asks for a
    // difference from 5.
    EXPECT_NE (rig.run()[0][0], 5.0f);
    rig.power.set (3.0f);
    const float bent = rig.run()[0][0];
    // P x is 3 x 0.5 = 1.5, which gives about 0.8176 of the range, or 8.18.
    const float expected = 10.0f * (std::exp (-1.5f) - 1.0f) / (std::exp (-3.0f) - 1.0f);
    EXPECT_NEAR (bent, expected, 2e-3f) << "(e^(-P x) - 1) / (e^(-P) - 1)";

    rig.setControl ("bypass", 1.0f);
    EXPECT_EQ (rig.run()[0][0], 0.0f);
    EXPECT_EQ (rig.processor.output()->triggerValue[0], 0.0f);
}

// The curve's exponentials: 2^y with the integer part of y in the
// exponent and the fraction g in [0, 1) through the fifth-order polynomial.
double curveExpAsDefined (double z)
{
    // The factor is close to 1 / ln 2 and turns e^z into 2^y. Floor keeps g non-negative for
    // negative input too: z = -1.5 gives y = -2.164, n = -3 and g = 0.836.
    const double y = z * 1.442695, n = std::floor (y), g = y - n;
    // At g = 1 the polynomial reaches about 1.99996, not 2, so a different split into n and g
    // gives a slightly different result.
    return std::ldexp (1.0 + g * (0.693134 + g * (0.24016665 + g * (0.05554875 + g * (0.0098027205 + g * 0.0013070294)))), (int) n);
}

TEST (LumaroModulation, PowerCurvesFollowTheirExponentialAtBothRates)
{
    // Small powers put the fractions near 1, where the split matters most.
    const struct
    {
        // Power 0.0138629 gives y = -0.02, so n = -1 and g = 0.98. The curve's divisor is then
        // only about -0.014, which magnifies small errors in the exponential. Every power here is
        // beyond 0.005 in size, so none takes the linear path.
        float power, source;
    } cases[] = { { 0.0138629f, 0.5f }, { 0.01f, 0.3f }, { -0.02f, 0.7f }, { 0.5f, 0.5f }, { 3.0f, 0.25f }, { -7.0f, 0.9f } };
    for (const auto& c : cases)
        for (bool audioRate : { false, true })
        {
            // A fresh rig for each case keeps ramp state from carrying over.
            ConnectionRig rig (audioRate);
            rig.power.set (c.power);
            rig.setSource (c.source);
            // The first block at audio rate ramps in from 0; only the second shows the steady
            // curve from its first sample.
            rig.run();
            const poly_float* out = rig.run();
            const double curve = (curveExpAsDefined (-c.power * c.source) - 1.0) / (curveExpAsDefined (-c.power) - 1.0);
            EXPECT_NEAR (out[0][0], 10.0 * curve, 2e-4) << "power " << c.power << (audioRate ? " audio rate" : " control rate");
        }
}

TEST (LumaroModulation, AudioRateRampsInAndZeroRangeStaysFinite)
{
    ConnectionRig rig (true);
    rig.setSource (0.5f);
    const poly_float* first = rig.run (64);
    // The target is 0.5 x 10 = 5, reached in 64 equal steps: the first sample is 5 / 64 and the
    // last is 5.
    EXPECT_NEAR (first[0][0], 5.0f / 64.0f, 1e-5f) << "a new connection ramps from 0";
    EXPECT_FLOAT_EQ (first[63][0], 5.0f);

    rig.setSource (-0.3f);
    // Sample 10 is already at -3, so a source change passes straight through; the ramp belongs to
    // the scaling, not to the source.
    EXPECT_FLOAT_EQ (rig.run (64)[10][0], -3.0f) << "audio rate keeps a negative source";

    rig.processor.setDestinationScale (20.0f);
    // Only lanes 2 and 3 get the reset, so one block shows both behaviours: lane 0 ramps towards
    // 0.5 x 20 = 10 from 0, while lane 2 starts at 10.
    rig.reset.trigger (poly_lane_mask (false, false, true, true), 2.0f, poly_lane_int (0));
    rig.setSource (0.5f);
    const poly_float* rescaled = rig.run (64);
    EXPECT_NEAR (rescaled[0][0], 10.0f / 64.0f, 1e-5f) << "a new scale ramps again";
    EXPECT_FLOAT_EQ (rescaled[0][2], 10.0f) << "a starting voice takes the target at once";

    rig.power.set (2.0f);
    // With a range of 0, recovering the pre-scale value by dividing by the range would be 0 / 0.
    // Repeated blocks cover the change itself and the steady state after it.
    rig.processor.setDestinationScale (0.0f);
    for (int b = 0; b < 3; ++b)
    {
        rig.run (64);
        EXPECT_TRUE (std::isfinite (rig.processor.outputBuffer (ModulationConnectionProcessor::kModulationPreScale)[0][0]));
    }
}

TEST (LumaroModulation, LinkedLfoSwitchesAPerVoiceDestinationOnAndOff)
{
    LumaroTest::LinkedLfoRig linked;
    LumaroTest::Rig& rig = linked.rig;
    const modulation_change& change = linked.change;
    const Output* heard = linked.heard;

    rig.handler.noteOn (60, 1.0f, 0, 0);
    // Renders 60 blocks and returns the peak-to-peak movement of lane 0, sampled once per block.
    // Each call moves the voice on by 3840 samples.
    auto range = [&] {
        float lo = 1e9f, hi = -1e9f;
        for (int b = 0; b < 60; ++b)
        {
            rig.block (64);
            lo = std::min (lo, heard->buffer[0][0]);
            hi = std::max (hi, heard->buffer[0][0]);
        }
        return hi - lo;
    };
    // Taken before this test renders its first block, as the unmodulated value to compare with at
    // the end.
    const float base = heard->buffer[0][0];
    EXPECT_EQ (range(), 0.0f) << "unlinked, the control holds its value";

    linked.links.connect (change);
    // Checked before any block is rendered, so connect itself must set the switch.
    EXPECT_EQ (change.polySwitch->selectedIndex(), 1) << "the link turns the poly path on";
    EXPECT_TRUE (change.processor->isPolyphonicModulation());
    EXPECT_GT (range(), 1.0f) << "linked, the LFO moves the control of the voice";
    EXPECT_EQ (linked.links.getActive().size(), 1);
    linked.links.connect (change);
    EXPECT_EQ (linked.links.getActive().size(), 1) << "a second connect of one entry changes nothing";

    linked.links.disconnect (change);
    EXPECT_EQ (change.polySwitch->selectedIndex(), 0) << "unlinking turns it off again";
    EXPECT_EQ (change.monoSwitch->selectedIndex(), 0);
    // Exactly 0 from the first block after the disconnect, so no tail of the LFO may remain.
    EXPECT_EQ (range(), 0.0f);
    // A steady value is not enough: the control must return to its base, not freeze where the LFO
    // left it.
    EXPECT_FLOAT_EQ (heard->buffer[0][0], base);
    EXPECT_EQ (linked.links.getActive().size(), 0);
}
