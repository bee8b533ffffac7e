/*
 * Declares a wavetable component whose keyframes each own a line generator and a pull power.
 * createKeyframe makes the keyframes placed on the timeline, while one more, held by value in the
 * component, is what blendKeyframe hands out for a blended result. Component and keyframe each
 * save to and load from JSON.
 */
#pragma once

// A source that draws each keyframe's cycle as a line shape, blending the
// points and powers of neighbouring shapes with a bendable timing.

#include "hosted/lumaro/wavetable/WavetableModel.h"

#include "hosted/lumaro/state/LineGenerator.h"

namespace brvl_lumaro
{
class WaveLineSource : public WavetableComponent
{
public:
    static constexpr int kDefaultLinePoints = 4;

    class WaveLineSourceKeyframe : public WavetableKeyframe
    {
    public:
        WaveLineSourceKeyframe() : line (kWaveFrameSize) {}
        void copyFrom (const WavetableKeyframe* other) override;
        void linearBlend (const WavetableKeyframe* from, const WavetableKeyframe* to, float t) override;
        void renderInto (WaveFrame* frame) override;
        nlohmann::json stateToJson() const override;
        void jsonToState (const nlohmann::json& data) override;

        // The keyframe keeps ownership, so the pointer must not outlive it.
        LineGenerator* getLineGenerator() { return &line; }
        float getPullPower() const { return pull_power; }
        void setPullPower (float p) { pull_power = p; }

    private:
        LineGenerator line;
        float pull_power = 0.0f;
    };

    int componentType() const override { return 1; }
    std::unique_ptr<WavetableKeyframe> createKeyframe() const override
    {
        return std::make_unique<WaveLineSourceKeyframe>();
    }
    void render (WaveFrame* frame, float position) override;
    WavetableKeyframe* blendKeyframe() override { return &blend; }
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;

    // Only stores the number; the line generators of existing keyframes are not touched here.
    void setLinePointCount (int count) { num_points = count; }
    int getLinePointCount() const { return num_points; }
    // The cast is unchecked and relies on createKeyframe making this keyframe type only.
    WaveLineSourceKeyframe* keyframeAt (int i) const { return static_cast<WaveLineSourceKeyframe*> (keyframe (i)); }

private:
    int num_points = kDefaultLinePoints;
    WaveLineSourceKeyframe blend;
};
} // namespace brvl_lumaro
