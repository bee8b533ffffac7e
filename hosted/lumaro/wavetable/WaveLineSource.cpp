/*
 * Draws a cycle from a line of points. Rendering fills one blend keyframe for the position,
 * renders its line into a table and maps that to samples, from which the spectrum is taken.
 * Between two keyframes the points and their powers are interpolated, with the timing bent by the
 * difference of the pull powers.
 */
#include "hosted/lumaro/wavetable/WaveLineSource.h"

#include "hosted/lumaro/wavetable/WavetableData.h"

#include "hosted/lumaro/engine/Operators.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brvl_lumaro
{
namespace
{
using Keyframe = WaveLineSource::WaveLineSourceKeyframe;

// The library function works on a vector of floats; the first lane is the result.
float fastExp (float v) { return rozoz::fastExp (rozoz::poly_float (v))[0]; }

// Carries over the point count and smoothing but no points. Callers run it first because their
// loops go up to the line's new count.
void takeShape (LineGenerator& line, const LineGenerator& from)
{
    line.setNumPoints (from.getNumPoints());
    line.setSmooth (from.isSmooth());
}
} // namespace

void Keyframe::copyFrom (const WavetableKeyframe* other)
{
    const auto& source = static_cast<const Keyframe*> (other)->line;
    takeShape (line, source);
    for (int i = 0; i < line.getNumPoints(); ++i)
    {
        line.setPoint (i, source.getPoint (i));
        line.setPower (i, source.getPower (i));
    }
    line.checkLineIsLinear();
}

void Keyframe::linearBlend (const WavetableKeyframe* fromKeyframe, const WavetableKeyframe* toKeyframe, float t)
{
    const auto* from = static_cast<const Keyframe*> (fromKeyframe);
    const auto* to = static_cast<const Keyframe*> (toKeyframe);
    // Equal pull powers leave t alone. Otherwise the curve still runs from 0 to 1 but bends: with
    // a pull of 2, t = 0.5 becomes about 0.27, staying longer near the first keyframe. Below 0.01
    // the divisor would approach zero, so t stays as it is.
    const float pull = from->pull_power - to->pull_power;
    if (std::abs (pull) >= 0.01f)
        t = (fastExp (pull * t) - 1.0f) / (fastExp (pull) - 1.0f);
    // Count and smoothing cannot be blended, so they come from the earlier keyframe.
    takeShape (line, from->line);
    // The shapes share a point count in use; a shorter next shape is read
    // at the same indices (a generator always holds the full point list).
    for (int i = 0; i < line.getNumPoints(); ++i)
    {
        const auto a = from->line.getPoint (i), b = to->line.getPoint (i);
        line.setPoint (i, { blendValueLinear (a.x, b.x, t), blendValueLinear (a.y, b.y, t) });
        line.setPower (i, blendValueLinear (from->line.getPower (i), to->line.getPower (i), t));
    }
    line.checkLineIsLinear();
}

void Keyframe::renderInto (WaveFrame* frame)
{
    line.render();
    // Samples come from table entries 1 to 2048, skipping entry 0. Line heights of 0, 0.5 and 1
    // become -1, 0 and 1.
    const float* values = line.getTable() + 1;
    for (int i = 0; i < kWaveFrameSize; ++i)
        frame->samples[(size_t) i] = 2.0f * values[i] - 1.0f;
    frame->toFrequencyDomain();
}

nlohmann::json Keyframe::stateToJson() const
{
    auto data = WavetableKeyframe::stateToJson();
    data["pull_power"] = (double) pull_power;
    data["line"] = line.stateToJson();
    return data;
}

void Keyframe::jsonToState (const nlohmann::json& data)
{
    WavetableKeyframe::jsonToState (data);
    // A state without a pull power resets it to 0 instead of keeping the previous value.
    pull_power = 0.0f;
    if (data.contains ("pull_power"))
        pull_power = wavetable_data::readFloat (data.at ("pull_power"), "pull power");
    // A missing line leaves the current one in place; only one that is present and unreadable
    // throws, and by then the pull power has already been replaced.
    if (data.contains ("line") && ! line.jsonToState (data.at ("line")))
        throw std::runtime_error ("A line source keyframe holds a line shape that cannot be read.");
}

//==============================================================================
void WaveLineSource::render (WaveFrame* frame, float position)
{
    // The blend keyframe is a member overwritten by each render, so two renders of one source must
    // not overlap.
    blendKeyframesAt (&blend, position);
    blend.renderInto (frame);
}

nlohmann::json WaveLineSource::stateToJson() const
{
    auto data = WavetableComponent::stateToJson();
    data["num_points"] = num_points;
    return data;
}

void WaveLineSource::jsonToState (const nlohmann::json& data)
{
    WavetableComponent::jsonToState (data);
    // Kept as stored: nothing renders from it.
    num_points = wavetable_data::readStoredInteger (wavetable_data::required (data, "num_points"), "line point count");
}
} // namespace brvl_lumaro
