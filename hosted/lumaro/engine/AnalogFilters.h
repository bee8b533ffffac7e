/*
 * Declares four filter models that share one pattern: a Target enum indexes the control-derived
 * values, applyControls fills them, and process or processInput runs the audio through one-pole
 * stages held as members. The models differ in their stage saturators and feedback paths. Copying
 * a filter through clone copies its stage members too.
 */
#pragma once

// The ladder, analog (Sallen-Key), dirty and diode voice filter models.

#include "hosted/lumaro/engine/FilterCore.h"

namespace brvl_lumaro::rozoz
{
// Four saturating one-poles in series; the response comes from the weighted sum of their outputs.
class LadderFilter : public RampedFilter
{
public:
    // kMix0 to kMix4 are written as one array, so they must stay together and in order.
    enum Target { kResonanceCoefficient, kDriveGain, kOutputGain, kMix0, kMix1, kMix2, kMix3, kMix4, kNumTargets };

    LadderFilter();
    Processor* clone() const override { return new LadderFilter (*this); }
    void process (int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void applyControls (const FilterControls& c) override;

    // Returns the value set by applyControls, not the ramped one in use. The index is not checked.
    const poly_float& target (int t) const { return targets[t]; }

private:
    OnePoleFilter<&futils::algebraicSat> stages[4];
};

// Linear stages around one saturator, with the loop solved within the sample.
class SallenKeyFilter : public RampedFilter
{
public:
    enum Target { kResonanceCoefficient, kDriveGain, kOutputGain, kLowAmount, kBandAmount, kHighAmount, kNumTargets };

    SallenKeyFilter();
    Processor* clone() const override { return new SallenKeyFilter (*this); }
    void process (int numSamples) override { processInput (inputBuffer (kFilterAudio), numSamples); }
    // Takes audio from any buffer; process passes the plugged input.
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void applyControls (const FilterControls& c) override;

    const poly_float& target (int t) const { return targets[t]; }

private:
    PlainOnePole stages[4];
};

// Filters first and then saturates inside a separate resonance loop, which has its own two stages.
class DirtyFilter : public RampedFilter
{
public:
    enum Target { kResonanceAmount, kDriveGain, kFeedbackBoost, kDriveBlend, kNotchDriveScale, kLowAmount, kBandAmount,
                  kHighAmount, kNumTargets };

    DirtyFilter();
    Processor* clone() const override { return new DirtyFilter (*this); }
    void process (int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void applyControls (const FilterControls& c) override;

    const poly_float& target (int t) const { return targets[t]; }

private:
    PlainOnePole stages[4];
    OnePoleFilter<&futils::quickTanh> feedback1, feedback2;
};

// Stages coupled to their neighbours, behind a high-pass of their own.
class DiodeFilter : public RampedFilter
{
public:
    enum Target { kResonanceCoefficient, kDriveGain, kPostMultiply, kHighPassRatio, kHighPassAmount, kNumTargets };

    // Static, so that their addresses can serve as template arguments of the stages below.
    static poly_float saturate (poly_float x) { return futils::rationalTanh (x); }
    // A hard limit: 1.7 becomes 1, and 0.4 passes unchanged.
    static poly_float saturate2 (poly_float x) { return poly_float::clamp (x, -1.0f, 1.0f); }

    DiodeFilter();
    Processor* clone() const override { return new DiodeFilter (*this); }
    void process (int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void applyControls (const FilterControls& c) override;

    const poly_float& target (int t) const { return targets[t]; }

private:
    PlainOnePole highPass1, highPass2, dcBlock;
    OnePoleFilter<&DiodeFilter::saturate> stage1;
    PlainOnePole stage2, stage3;
    OnePoleFilter<&DiodeFilter::saturate2> stage4;
};
} // namespace brvl_lumaro::rozoz
