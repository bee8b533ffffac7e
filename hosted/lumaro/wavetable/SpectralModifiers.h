/*
 * Declares two modifiers, each paired with a keyframe type that holds two numbers. Style and
 * normalize belong to the modifier and are written to its blend keyframe at each render, so they
 * apply across the whole wavetable and are not blended. The numbers are read back by index, so the
 * order in a keyframe's constructor must match its readers.
 */
#pragma once

// Modifiers that work on a cycle's spectrum: the phase shift and the
// frequency filter.

#include "hosted/lumaro/wavetable/WaveModifiers.h"

namespace brvl_lumaro
{
struct PhaseModifierKeyframe : ValueKeyframe
{
    PhaseModifierKeyframe() : ValueKeyframe ({ { "phase", 0.0f }, { "mix", 1.0f } }) {}
    void renderInto (WaveFrame* frame) override;
    float phase() const { return value (0); }
    float mix() const { return value (1); }
    int style = 0;
};

class PhaseModifier : public ValueModifier<PhaseModifierKeyframe, 4>
{
public:
    using PhaseModifierKeyframe = brvl_lumaro::PhaseModifierKeyframe;
    // The number itself is what gets saved, so reordering these would change how stored states
    // load.
    enum Style
    {
        kNormal,
        kEvenOddPhase,
        kHarmonic,
        kHarmonicEvenOdd,
        kClear
    };

    void render (WaveFrame* frame, float position) override;
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;
    // The cast is unchecked and relies on the modifier holding keyframes of this type only.
    PhaseModifierKeyframe* keyframeAt (int i) const { return static_cast<PhaseModifierKeyframe*> (keyframe (i)); }
    int style = kNormal;
};

// Cutoff is a power of two of the harmonic number.
struct FrequencyFilterModifierKeyframe : ValueKeyframe
{
    // The defaults put the cutoff at harmonic 16 and give the comb straight-sided teeth.
    FrequencyFilterModifierKeyframe() : ValueKeyframe ({ { "cutoff", 4.0f }, { "shape", 0.5f } }) {}
    void renderInto (WaveFrame* frame) override;
    // From 0 to 1, except for the comb, whose peaks reach 2. Harmonic 0 is the constant offset.
    float gainAt (int harmonic) const;
    int style = 0;
    bool normalize = true;
};

class FrequencyFilterModifier : public ValueModifier<FrequencyFilterModifierKeyframe, 6>
{
public:
    using FrequencyFilterModifierKeyframe = brvl_lumaro::FrequencyFilterModifierKeyframe;
    enum Style
    {
        kLowPass,
        kBandPass,
        kHighPass,
        kComb
    };

    void render (WaveFrame* frame, float position) override;
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;
    FrequencyFilterModifierKeyframe* keyframeAt (int i) const
    {
        return static_cast<FrequencyFilterModifierKeyframe*> (keyframe (i));
    }
    int style = kLowPass;
    bool normalize = true;
};
} // namespace brvl_lumaro
