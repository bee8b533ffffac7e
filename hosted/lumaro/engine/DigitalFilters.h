/*
 * Declares a filter whose smoothed coefficients live in its base class, with the routers that
 * combine it into a vowel filter. The resonance bounds, basic and compensation switches are plain
 * settings that take part the next time controls are applied or a block is run. The routers keep
 * raw pointers to processors they have added, and their default copies share those pointers, so
 * per-voice work in a clone has to look up the local copy first.
 */
#pragma once

// The digital state-variable filter and the formant filter built from
// four of them.

#include "hosted/lumaro/engine/FilterCore.h"
#include "hosted/lumaro/engine/ProcessorRouter.h"

#include <vector>

namespace brvl_lumaro::rozoz
{
class DigitalSvf : public RampedFilter
{
public:
    // Indexes both targets and ramp. The mix entries weight input, band and low in that order, and
    // the swapped entries do the same with the low and high amounts exchanged. kNumTargets sizes
    // the base class, so it stays last.
    enum Target { kDamping, kMix0, kMix1, kMix2, kSwapped0, kSwapped1, kSwapped2, kDriveGain, kOutputGain, kNumTargets };

    DigitalSvf();
    Processor* clone() const override { return new DigitalSvf (*this); }
    void process (int numSamples) override { processInput (inputBuffer (kFilterAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void resetAll() override;
    void applyControls (const FilterControls& c) override;

    // Takes effect at the next applyControls, which derives the damping from these bounds. The
    // lowest has to be above zero, since the damping is 1 / q.
    void setResonanceBounds (float lowest, float highest)
    {
        minResonance = lowest;
        maxResonance = highest;
    }
    // A basic filter runs one stage without soft clipping, whatever its style.
    void setBasic (bool b) { basic = b; }
    void setDriveCompensation (bool d) { driveCompensation = d; }

    const poly_float& target (int t) const { return targets[t]; }
    poly_float getCutoffTarget() const { return cutoffTarget; }
    poly_float getLowAmount() const { return lowAmount; }
    poly_float getBandAmount() const { return bandAmount; }
    poly_float getHighAmount() const { return highAmount; }
    float getMinResonance() const { return minResonance; }
    float getMaxResonance() const { return maxResonance; }

private:
    struct Stage
    {
        // Integrator memories of the band and low outputs, one value per lane.
        poly_float ic1, ic2;
        poly_float tick (poly_float x, poly_float g, poly_float damping, poly_float a0, poly_float a1, poly_float a2);
    };

    poly_float cutoffTarget, lowAmount, bandAmount, highAmount;
    float minResonance = 0.5f, maxResonance = 16.0f;
    bool basic = false, driveCompensation = true;
    Stage stages[2];
};

// Four band filters summed into one output.
class FormantManager : public ProcessorRouter
{
public:
    static constexpr int kNumBands = 4;

    FormantManager();
    FormantManager (const FormantManager&) = default;
    Processor* clone() const override { return new FormantManager (*this); }
    void init() override;
    void reset (poly_lane_mask mask) override;
    void resetAll() override;

    // The index is not checked and has to lie from 0 to kNumBands - 1.
    DigitalSvf* band (int i) const { return bands[(size_t) i]; }

private:
    std::vector<DigitalSvf*> bands;
};

// The mouth style: a placeholder that writes silence.
class VocalTract : public ProcessorRouter
{
public:
    VocalTract() : ProcessorRouter (5, 1) {}
    Processor* clone() const override { return new VocalTract (*this); }
    void process (int numSamples) override;
    void processInput (const poly_float*, int) override {}
};

class FormantFilter : public ProcessorRouter, public SynthFilter
{
public:
    explicit FormantFilter (int style);
    FormantFilter (const FormantFilter&) = default;
    Processor* clone() const override { return new FormantFilter (*this); }
    void init() override;
    void reset (poly_lane_mask mask) override;
    void resetAll() override;
    void applyControls (const FilterControls& c) override;

    FormantManager* getManager() const { return manager; }

private:
    // Chooses the vowel table wired in init; applyControls goes by the style in its argument
    // instead.
    int style;
    FormantManager* manager;
};
} // namespace brvl_lumaro::rozoz
