#pragma once

// Modifiers that reshape the samples of a cycle directly (the wave window,
// the wave folder, the slew limiter and the wave warp) and the keyframe of
// named values they share with the spectral modifiers.

#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <vector>

namespace brvl_lumaro
{
// A keyframe of named float values, blended one by one. A stored value is
// taken as it is, also outside the range of the knob that edits it.
class ValueKeyframe : public WavetableKeyframe
{
public:
    struct Value
    {
        const char* key;
        float value;
    };
    explicit ValueKeyframe (std::vector<Value> defaults) : values (std::move (defaults)) {}

    void copyFrom (const WavetableKeyframe* other) override;
    void linearBlend (const WavetableKeyframe* from, const WavetableKeyframe* to, float t) override;
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;
    float value (int i) const { return values[(size_t) i].value; }
    void setValue (int i, float v) { values[(size_t) i].value = v; }

private:
    std::vector<Value> values;
};

template <typename Keyframe, int Type>
class ValueModifier : public WavetableComponent
{
public:
    int componentType() const override { return Type; }
    std::unique_ptr<WavetableKeyframe> createKeyframe() const override { return std::make_unique<Keyframe>(); }
    WavetableKeyframe* blendKeyframe() override { return &blend; }
    void render (WaveFrame* frame, float position) override
    {
        blendKeyframesAt (&blend, position);
        blend.renderInto (frame);
    }

protected:
    Keyframe blend;
};

struct WaveWindowKeyframe : ValueKeyframe
{
    WaveWindowKeyframe() : ValueKeyframe ({ { "left_position", 0.25f }, { "right_position", 0.75f } }) {}
    void renderInto (WaveFrame* frame) override;
    int shape = 0;
};

class WaveWindowModifier : public ValueModifier<WaveWindowKeyframe, 5>
{
public:
    static float windowValue (int shape, float t);
    void render (WaveFrame* frame, float position) override;
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;
    int window_shape = 0;
};

struct SlewLimitKeyframe : ValueKeyframe
{
    SlewLimitKeyframe() : ValueKeyframe ({ { "up_run_rise", 0.0f }, { "down_run_rise", 0.0f } }) {}
    void renderInto (WaveFrame* frame) override;
};
using SlewLimitModifier = ValueModifier<SlewLimitKeyframe, 7>;

struct WaveFoldKeyframe : ValueKeyframe
{
    WaveFoldKeyframe() : ValueKeyframe ({ { "fold_boost", 1.0f } }) {}
    void renderInto (WaveFrame* frame) override;
};
using WaveFoldModifier = ValueModifier<WaveFoldKeyframe, 8>;

// sign(x) (e^(|x| p) - 1) / (e^p - 1); powers above 88 act as 88, where
// e^p still fits a float (beyond, the curve would give inf / inf).
float powerCurve (float x, float power);

struct WaveWarpKeyframe : ValueKeyframe
{
    WaveWarpKeyframe() : ValueKeyframe ({ { "horizontal_power", 0.0f }, { "vertical_power", 0.0f } }) {}
    void renderInto (WaveFrame* frame) override;
    bool horizontalAsymmetric = false, verticalAsymmetric = false;
};

class WaveWarpModifier : public ValueModifier<WaveWarpKeyframe, 9>
{
public:
    void render (WaveFrame* frame, float position) override;
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;
    bool horizontal_asymmetric = false, vertical_asymmetric = false;
};
} // namespace brvl_lumaro
