// Lumaro's wavetable sources and spectral modifiers: the frame spectrum,
// the preset shapes, the spectral blend, the Shepard glide, line shapes,
// phase shift and the frequency filter.

#include "LumaroWavetableSupport.h"
#include "hosted/lumaro/wavetable/FileSource.h"
#include "hosted/lumaro/wavetable/SpectralModifiers.h"
#include "hosted/lumaro/wavetable/WaveFrame.h"
#include "hosted/lumaro/wavetable/WaveLineSource.h"
#include "hosted/lumaro/wavetable/Wavetable.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brvl_lumaro;
using namespace brvl_lumaro::test;
using json = nlohmann::json;

namespace
{
constexpr float kPi = 3.1415927f;

// Two harmonics at unrelated phases: any shift or reflection shows.
WaveFrame lopsidedFrame()
{
    // The harmonics have different levels and the second starts at its own phase, so the sum has
    // no mirror or half-cycle symmetry that could hide a wrong rotation or sign.
    WaveFrame frame;
    const auto a = sineCycle (1.0f, 0.5f), b = sineCycle (2.0f, 0.3f, 0.5f);
    std::vector<float> sum (kWaveFrameSize);
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = a[i] + b[i];
    // loadTime fills both the samples and the spectrum, so callers can read frame.spectrum without
    // another transform.
    frame.loadTime (sum.data());
    return frame;
}

// Builds the saved form of a wave source. interpolation picks the domain of the blend, 0 for the
// samples and 1 for the spectrum. style picks how keyframes are joined: 0 holds each one, 1 is
// linear and 2 is smooth. Tests for other source types reuse the object and overwrite its type.
json waveSource (json keyframes, int interpolation, int style = 1)
{
    return { { "type", "Wave Source" },
             { "interpolation", interpolation },
             { "interpolation_style", style },
             { "keyframes", std::move (keyframes) } };
}

// Largest absolute sample, 0 for a silent cycle. A NaN compares false in std::max and is passed
// over, so finiteness needs its own check.
float peakOf (const std::array<float, kWaveFrameSize>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}
} // namespace

TEST (LumaroWavetableSources, FrameTransformsAndPresetCycles)
{
    auto frame = lopsidedFrame();
    // Kept as a copy, because toTimeDomain overwrites the samples from the spectrum and the round
    // trip needs the earlier values.
    const auto original = frame.samples;
    // The forward transform is unscaled: a sine of amplitude A puts A times half the frame size in
    // its bin. With 2048 samples that is 0.5 * 1024 = 512 for harmonic 1 and 0.3 * 1024 = 307.2
    // for harmonic 2.
    EXPECT_NEAR (std::abs (frame.spectrum[1]), 0.5f * 1024.0f, 0.05f);
    EXPECT_NEAR (std::abs (frame.spectrum[2]), 0.3f * 1024.0f, 0.05f);
    frame.toTimeDomain();
    EXPECT_LT (maxDifference (frame.samples, original), 1.0e-5f);

    // The two sines peak at no more than 0.5 + 0.3 = 0.8, so half of that stays below full scale.
    // The argument false lets normalize leave such a frame alone, while true also raises quiet
    // frames to a peak of 1.
    frame.multiply (0.5f);
    frame.normalize (false); // below full scale: unchanged
    EXPECT_NEAR (frame.getMaxZeroOffset(), 0.5f * peakOf (original), 1.0e-6f);
    frame.normalize (true);
    EXPECT_NEAR (frame.getMaxZeroOffset(), 1.0f, 1.0e-6f);
    // A zero peak is the edge case of normalising: the frame has to stay at exactly 0 and not
    // become 0 / 0.
    WaveFrame silent;
    silent.normalize (true);
    EXPECT_EQ (silent.getMaxZeroOffset(), 0.0f);

    const auto& cosine = PresetCycles::get (PresetCycles::kCosine);
    EXPECT_NEAR (cosine.samples[0], 1.0f, 1.0e-6f);
    EXPECT_NEAR (cosine.samples[1024], -1.0f, 1.0e-6f);
    // The ramp climbs 1/1024 per sample and starts half way up: sample 0 is 512/1024, sample 511
    // is 1023/1024, and the jump to -1 comes at sample 512. These fractions are exact in float, so
    // they are compared without a tolerance.
    const auto& ramp = PresetCycles::get (PresetCycles::kRamp);
    EXPECT_EQ (ramp.samples[511], 1023.0f / 1024.0f);
    EXPECT_EQ (ramp.samples[512], -1.0f);
    EXPECT_EQ (ramp.samples[0], 0.5f);
    const auto& saturated = PresetCycles::get (PresetCycles::kSaturatedCosine);
    EXPECT_GT (saturated.samples[0], 0.9f);
    EXPECT_LT (saturated.samples[0], 1.2f);
    EXPECT_NEAR (saturated.samples[1024], -saturated.samples[0], 1.0e-5f);
    // A full-scale square has a fundamental of amplitude 4 / pi, which in this scaling is 1024 * 4
    // / pi, about 1304. The tolerance of 2 leaves room for the edges falling on whole samples.
    EXPECT_NEAR (std::abs (PresetCycles::get (PresetCycles::kSquare).spectrum[1]), 2048.0f * 2.0f / kPi, 2.0f);
}

TEST (LumaroWavetableSources, PresetShapesKeepTheirLevelsAndDc)
{
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    creator.initWithPresetShapes();
    // Both flags have to be off for the presets. Full normalising would change the level of a
    // shape, and removing DC would shift the quarter pulse, whose mean is not zero.
    EXPECT_FALSE (creator.fullNormalize());
    EXPECT_FALSE (creator.removeAllDc());
    ASSERT_EQ (creator.numGroups(), 1);
    auto* source = creator.group (0)->component (0);
    EXPECT_EQ (source->interpolation_style, 0);
    ASSERT_EQ (source->numKeyframes(), 6);
    // Six shapes share 257 positions at 257 * i / 6 rounded down, for example 257 * 4 / 6 = 171.3
    // gives 171. The gaps are 42 or 43, so 41 past a keyframe still belongs to the same shape. For
    // the last shape that offset is capped at 214, the final frame.
    const int positions[] = { 0, 42, 85, 128, 171, 214 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (source->keyframe (i)->position, positions[i]);
    // The table ends at its last keyframe, so the count is 214 + 1.
    ASSERT_EQ (sink.frameCount, 215);

    // Unblended: each keyframe holds until the next; the quarter pulse
    // keeps its mean of -0.5.
    for (int shape = 0; shape < PresetCycles::kNumShapes; ++shape)
        for (int frame : { positions[shape], std::min (positions[shape] + 41, 214) })
            EXPECT_EQ (maxDifference (sink.frames[(size_t) frame], PresetCycles::get (shape).samples), 0.0f)
                << shape << " at " << frame;
    // Frame 180 lies between the keyframes at 171 and 214 and so holds shape 4. The sum is kept in
    // double so that adding 2048 floats does not blur the mean.
    double sum = 0.0;
    for (float s : sink.frames[180])
        sum += s;
    EXPECT_NEAR (sum / kWaveFrameSize, -0.5, 1.0e-6);
}

TEST (LumaroWavetableSources, SpectralBlendKeepsMagnitudeWhereTheWaveformBlendCancels)
{
    // The two waves differ only in sign, which is half a turn of phase. Half way between them the
    // sample blend gives 0.5 * x - 0.5 * x = 0, while the spectral blend keeps the common
    // magnitude of 0.5 and moves only the phase.
    const auto up = sineCycle (1.0f, 0.5f), down = sineCycle (1.0f, -0.5f);
    const json keyframes = { waveKeyframe (0, up), waveKeyframe (256, down) };
    for (int interpolation : { 1, 0 })
    {
        auto source = WavetableComponentFactory::createComponent ("Wave Source");
        source->jsonToState (waveSource (keyframes, interpolation));
        WaveFrame frame;
        source->render (&frame, 128.0f);
        if (interpolation == 1)
            EXPECT_NEAR (peakOf (frame.samples), 0.5f, 1.0e-3f); // turned a quarter cycle
        else
            EXPECT_LT (peakOf (frame.samples), 1.0e-5f);
        // Both domains agree whatever the blend.
        WaveFrame check;
        // Transforms the rendered samples again and compares with the spectrum that render left in
        // the frame. A later spectral modifier reads that spectrum, so a blend that updated just
        // one side would feed it the wrong wave.
        check.loadTime (frame.samples.data());
        EXPECT_LT (std::abs (check.spectrum[1] - frame.spectrum[1]), 0.05f);
    }

    // Equal waves give the same wave, linearly or smoothly, in both modes.
    const auto wave = lopsidedFrame();
    std::vector<float> cycle (wave.samples.begin(), wave.samples.end());
    for (int style : { 1, 2 })
        for (int interpolation : { 0, 1 })
        {
            // The third keyframe gives the segment from 0 to 100 a neighbour on its right, so the
            // smooth style runs with a real tangent there. Position 37.5 also covers a fractional
            // place between frames.
            auto source = WavetableComponentFactory::createComponent ("Wave Source");
            source->jsonToState (
                waveSource ({ waveKeyframe (0, cycle), waveKeyframe (100, cycle), waveKeyframe (256, cycle) },
                            interpolation, style));
            WaveFrame frame;
            source->render (&frame, 37.5f);
            EXPECT_LT (maxDifference (frame.samples, cycle), 1.0e-4f) << style << " " << interpolation;
        }
}

// The smooth waveform blend is the four-point cubic of each sample, its
// tangents scaled by the real distances to the neighbouring keyframes, and
// flat on the open side of the first and last segments.
TEST (LumaroWavetableSources, SmoothBlendFollowsItsNeighboursAtTheirDistances)
{
    // The gaps are 64, 64 and 128. With equal gaps, a blend that ignored the distances would give
    // the same result and the test could not tell them apart.
    const int positions[] = { 0, 64, 128, 256 };
    std::vector<std::vector<float>> waves (4, std::vector<float> (kWaveFrameSize));
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kWaveFrameSize; ++i)
            waves[(size_t) k][(size_t) i] = 0.4f * std::sin (0.003f * (float) (i * (k + 1)) + (float) k) + 0.1f * (float) k;
    json keyframes = json::array();
    for (int k = 0; k < 4; ++k)
        keyframes.push_back (waveKeyframe (positions[k], waves[(size_t) k]));
    auto source = WavetableComponentFactory::createComponent ("Wave Source");
    source->jsonToState (waveSource (keyframes, 0, 2));

    // Reference cubic from a to b with neighbours p and n. The tangent m0 equals (b - p) * dm /
    // (dp + dm), the slope across both segments measured per segment length; equal gaps give (b -
    // p) / 2. For the segment from 64 to 128, m1 is (n - a) / (128 / 64 + 1) = (n - a) / 3. At t =
    // 0 the result is a, at t = 1 it is b, and the end slopes are m0 and m1.
    auto cubic = [] (float p, float a, float b, float n, float dp, float dm, float dn, float t) {
        const float m0 = dp > 0.0f ? (b - p) / (dp / dm + 1.0f) : 0.0f;
        const float m1 = dn > 0.0f ? (n - a) / (dn / dm + 1.0f) : 0.0f;
        const float d = b - a;
        return a + d * t + t * (1.0f - t) * ((m0 - d) * (1.0f - t) + (d - m1) * t);
    };
    struct Case
    {
        float position;
        int from; // the segment from keyframe `from` to `from + 1`
    };
    // The cases cover an inner segment at t = 0.25 and 0.5, the first segment at t = 0.5 and the
    // last at (200 - 128) / 128 = 0.5625.
    for (const auto c : { Case { 80.0f, 1 }, Case { 96.0f, 1 }, Case { 32.0f, 0 }, Case { 200.0f, 2 } })
    {
        SCOPED_TRACE (c.position);
        WaveFrame frame;
        source->render (&frame, c.position);
        const int f = c.from;
        const float dm = (float) (positions[f + 1] - positions[f]);
        // A distance of -1 marks a missing neighbour. The cubic tests for a positive distance and
        // uses a tangent of 0 otherwise.
        const float dp = f > 0 ? (float) (positions[f] - positions[f - 1]) : -1.0f;
        const float dn = f < 2 ? (float) (positions[f + 2] - positions[f + 1]) : -1.0f;
        const float t = (c.position - (float) positions[f]) / dm;
        float worst = 0.0f;
        for (int i = 0; i < kWaveFrameSize; ++i)
        {
            // Clamping keeps the index valid at the ends, where f - 1 is -1 or f + 2 is 4. The
            // value read there has no effect, since the matching distance is -1 and its tangent is
            // 0.
            const auto at = [&] (int k) { return waves[(size_t) juce::jlimit (0, 3, k)][(size_t) i]; };
            const float expected = cubic (at (f - 1), at (f), at (f + 1), at (f + 2), dp, dm, dn, t);
            worst = std::max (worst, std::abs (frame.samples[(size_t) i] - expected));
        }
        EXPECT_LT (worst, 1.0e-5f);
    }
}

TEST (LumaroWavetableSources, ShepardToneGlidesUpAnOctaveAcrossTheTable)
{
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    // json::array: a braced single json is a copy of it under clang, an array under gcc.
    json shepard = waveSource (json::array ({ waveKeyframe (0, sineCycle (1.0f, 1.0f)) }), 1);
    shepard["type"] = "Shepard Tone Source";
    ASSERT_TRUE (creator.jsonToState (oneComponentDocument (shepard, false)));
    // A single keyframe at position 0 still yields the full 257 frames, because the glide spans
    // the whole table and does not stop at the last keyframe.
    ASSERT_EQ (sink.frameCount, 257);
    EXPECT_TRUE (sink.shepardOnly);
    EXPECT_LT (maxDifference (sink.frames[0], sineCycle (1.0f, 1.0f)), 1.0e-4f);
    EXPECT_LT (maxDifference (sink.frames[256], sineCycle (2.0f, 1.0f)), 1.0e-3f);
    // Half way both harmonics sound at a quarter of the level (square-root blend).
    WaveFrame half;
    // At position 128 each harmonic is half way between silence and full level. Blending square
    // roots gives (0.5 * 0 + 0.5 * 1)^2 = 0.25, so both bins hold 256 where a linear blend would
    // give 512.
    half.loadTime (sink.frames[128].data());
    EXPECT_NEAR (std::abs (half.spectrum[1]), 1024.0f * 0.25f, 1.0f);
    EXPECT_NEAR (std::abs (half.spectrum[2]), 1024.0f * 0.25f, 1.0f);

    // A new keyframe starts as the glide renders there; on an empty source
    // it starts silent (and rendering leaves the frame alone).
    auto* source = static_cast<ShepardToneSource*> (creator.group (0)->component (0));
    const auto* added = static_cast<WaveSourceKeyframe*> (source->insertKeyframe (128));
    EXPECT_NEAR (std::abs (added->frame.spectrum[2]), 1024.0f * 0.25f, 1.0f);
    ShepardToneSource empty;
    EXPECT_EQ (static_cast<WaveSourceKeyframe*> (empty.insertKeyframe (0))->frame.getMaxZeroOffset(), 0.0f);
    ShepardToneSource none;
    WaveFrame untouched;
    // A non-zero fill makes a write visible: if render cleared the frame or drew into it, the 0.25
    // would be gone.
    untouched.samples.fill (0.25f);
    none.render (&untouched, 10.0f);
    EXPECT_EQ (untouched.samples[7], 0.25f);
}

TEST (LumaroWavetableSources, LineSourceDrawsAndBlendsShapes)
{
    WaveLineSource source;
    WaveFrame frame;
    source.render (&frame, 0.0f); // no keyframes: the blend keyframe's fresh line
    EXPECT_NEAR (frame.samples[0], -1.0f, 1.0e-6f);
    EXPECT_NEAR (frame.samples[2047], 1.0f, 1.0e-6f);
    for (int i = 1; i < kWaveFrameSize; ++i)
        ASSERT_GE (frame.samples[(size_t) i], frame.samples[(size_t) i - 1]);

    // points holds x, y pairs, so two points take four numbers, and powers holds one entry per
    // point. The three have to change together with num_points.
    const json flat = { { "name", "Flat" },
                        { "smooth", false },
                        { "num_points", 2 },
                        { "points", { 0.0, 0.5, 1.0, 0.5 } },
                        { "powers", { 0.0, 0.0 } } };
    // Makes sample 0 a readout of the blend weight. The first keyframe names no line and keeps the
    // fresh one, which starts at -1, while the flat line gives 0. The result is therefore -1 + t',
    // for example -0.5 half way without a pull.
    auto blendAt = [&] (float pullFrom, float position) {
        WaveLineSource line;
        line.jsonToState ({ { "type", "Line Source" },
                            { "num_points", 2 },
                            { "keyframes",
                              { { { "position", 0 }, { "pull_power", pullFrom } },
                                { { "position", 256 }, { "pull_power", 0.0 }, { "line", flat } } } } });
        WaveFrame out;
        line.render (&out, position);
        return out.samples[0];
    };
    EXPECT_NEAR (blendAt (0.0f, 256.0f), 0.0f, 1.0e-6f); // flat at 0.5 is silence
    EXPECT_NEAR (blendAt (0.0f, 128.0f), -0.5f, 1.0e-5f);
    // A pulling first keyframe holds its shape longer.
    EXPECT_LT (blendAt (5.0f, 128.0f), -0.8f);
    // Stored pulls beyond the knob's range are kept as written: a pull of
    // 40 holds the first shape until the end (t' = (e^20 - 1) / (e^40 - 1)),
    // one of -45 takes the second at once, and still larger ones stay finite.
    const float anything = std::numeric_limits<float>::quiet_NaN();
    for (const auto [pull, sample] :
         { std::pair { 40.0f, -1.0f }, std::pair { -45.0f, 0.0f }, std::pair { 1.0e6f, anything } })
    {
        SCOPED_TRACE (pull);
        WaveLineSource line;
        line.jsonToState ({ { "type", "Line Source" },
                            { "num_points", 2 },
                            { "keyframes",
                              { { { "position", 0 }, { "pull_power", pull } },
                                { { "position", 256 }, { "pull_power", 0.0 }, { "line", flat } } } } });
        // The pulls 40, -45 and 1000000 are exact in float, so the value has to come back
        // unchanged, both from the keyframe and through the saved text.
        EXPECT_EQ (line.keyframeAt (0)->getPullPower(), pull);
        EXPECT_EQ (line.stateToJson()["keyframes"][0]["pull_power"].get<float>(), pull);
        WaveFrame out;
        line.render (&out, 128.0f);
        if (! std::isnan (sample))
            EXPECT_NEAR (out.samples[0], sample, 1.0e-5f);
        for (float v : out.samples)
            ASSERT_TRUE (std::isfinite (v));
    }

    // An LFO shape file loads as a one-keyframe line table of its name, and
    // what is saved loads back to the same text and frames.
    MemoryFrameSink sink, again;
    WavetableCreator creator (&sink), reloaded (&again);
    json shape = flat;
    shape["name"] = "Tilt";
    // Three points need six numbers here, three powers and a num_points of 3, so all the fields
    // taken from the flat shape are replaced together.
    shape["points"] = { 0.0, 1.0, 0.3, 0.2, 1.0, 0.0 };
    shape["powers"] = { 2.0, -1.0, 0.0 };
    shape["num_points"] = 3;
    ASSERT_TRUE (WavetableCreator::isValidJson (shape));
    ASSERT_TRUE (creator.jsonToState (shape));
    EXPECT_EQ (creator.getName(), "Tilt");
    ASSERT_EQ (creator.numGroups(), 1);
    ASSERT_EQ (creator.group (0)->component (0)->componentType(), 1);
    EXPECT_EQ (creator.group (0)->component (0)->numKeyframes(), 1);
    const auto saved = creator.stateToJson().dump();
    ASSERT_TRUE (reloaded.jsonToState (json::parse (saved)));
    // Comparing the text catches a value that changes or is lost on loading, even where it would
    // make no audible difference to the frames.
    EXPECT_EQ (reloaded.stateToJson().dump(), saved);
    EXPECT_TRUE (sameFrames (sink, again));

    // A line source from before lines had their own object loads through
    // the upgrade: two points gain the wrap points at both ends.
    const json old = json::parse (R"({"version":"0.3.2","groups":[{"components":[{"type":1,"num_points":2,)"
                                  R"("keyframes":[{"position":0,"points":[0.25,-1,0.75,1],"powers":[0,0]}]}]}]})");
    // The creator still holds the Tilt table, so this load also has to replace it: group 0 is read
    // next as the upgraded source.
    ASSERT_TRUE (creator.jsonToState (old));
    auto* upgraded = static_cast<WaveLineSource*> (creator.group (0)->component (0));
    // The source's own point count and that of each keyframe's line have to agree, here 2 + 2 = 4.
    EXPECT_EQ (upgraded->getLinePointCount(), 4);
    EXPECT_EQ (upgraded->keyframeAt (0)->getLineGenerator()->getNumPoints(), 4);
    EXPECT_TRUE (allFinite (sink));
}

TEST (LumaroWavetableSources, PhaseShiftRotatesHarmonics)
{
    const WaveFrame input = lopsidedFrame();
    // Renders one phase keyframe onto a fresh copy of the input, so calls do not build on each
    // other. Value 0 is the phase in radians and value 1 the mix, where 0 leaves the wave as it
    // was.
    auto shifted = [&] (int style, float phase, float mix = 1.0f) {
        PhaseModifierKeyframe keyframe;
        keyframe.style = style;
        keyframe.setValue (0, phase);
        keyframe.setValue (1, mix);
        WaveFrame frame = input;
        keyframe.renderInto (&frame);
        return frame;
    };
    // A zero phase or a zero mix must change nothing in these styles. Clear lies outside the loop,
    // since it alters the wave even at phase 0.
    for (int style = 0; style < 4; ++style)
    {
        EXPECT_LT (maxDifference (shifted (style, 0.0f).samples, input.samples), 1.0e-5f) << style;
        EXPECT_LT (maxDifference (shifted (style, 1.3f, 0.0f).samples, input.samples), 1.0e-5f) << style;
    }
    // A style without a rotation leaves the spectrum, and the cycle is still
    // taken from it: samples a component left out of step come back to it.
    for (int style : { 5, -1, 1000000 })
    {
        PhaseModifierKeyframe keyframe;
        keyframe.style = style;
        keyframe.setValue (0, 1.3f);
        WaveFrame frame = input;
        // Scales the samples but not the spectrum, so the two disagree. Getting the input back
        // shows that the cycle is rebuilt from the spectrum even when no rotation applies.
        for (auto& sample : frame.samples)
            sample *= 3.0f;
        keyframe.renderInto (&frame);
        EXPECT_LT (maxDifference (frame.samples, input.samples), 1.0e-5f) << style;
    }
    // Normal: a time shift of phase / 2 pi of a cycle, whole turns none.
    const auto quarter = shifted (PhaseModifier::kNormal, kPi / 2.0f);
    for (int i = 0; i < kWaveFrameSize; i += 97)
        EXPECT_NEAR (quarter.samples[(size_t) i], input.samples[(size_t) ((i + 1536) % kWaveFrameSize)], 1.0e-4f);
    EXPECT_LT (maxDifference (shifted (PhaseModifier::kNormal, 2.0f * kPi).samples, input.samples), 1.0e-3f);
    // Harmonic by pi turns the wave upside down.
    const auto flipped = shifted (PhaseModifier::kHarmonic, kPi);
    for (int i = 0; i < kWaveFrameSize; i += 97)
        EXPECT_NEAR (flipped.samples[(size_t) i], -input.samples[(size_t) i], 1.0e-4f);
    // Clear keeps each harmonic's magnitude at phase 0: a symmetric shape.
    const auto cleared = shifted (PhaseModifier::kClear, 0.0f);
    EXPECT_GT (maxDifference (cleared.samples, input.samples), 0.1f);
    for (int k : { 1, 2 })
        EXPECT_NEAR (std::abs (cleared.spectrum[(size_t) k]), std::abs (input.spectrum[(size_t) k]), 0.05f);
    // With every phase at 0 the cycle is a sum of cosines, so sample i equals sample 2048 - i. The
    // loop starts at 1 because sample 0 would pair with index 2048, one past the end.
    for (int i = 1; i < kWaveFrameSize; i += 61)
        EXPECT_NEAR (cleared.samples[(size_t) i], cleared.samples[(size_t) (kWaveFrameSize - i)], 1.0e-4f);
    // Even and odd harmonics turn opposite ways.
    const auto evenOdd = shifted (PhaseModifier::kHarmonicEvenOdd, 0.7f);
    // Dividing the bins cancels the starting phase, and arg then gives the rotation alone. Here
    // both harmonics turn by the same 0.7, not by a multiple of their number.
    EXPECT_NEAR (std::arg (evenOdd.spectrum[1] / input.spectrum[1]), 0.7f, 1.0e-3f);
    EXPECT_NEAR (std::arg (evenOdd.spectrum[2] / input.spectrum[2]), -0.7f, 1.0e-3f);
    // +Even/-Odd: harmonic k turns by k times the phase, even ones back and
    // odd ones forward; magnitudes stay.
    std::vector<float> six (kWaveFrameSize, 0.0f);
    // Each harmonic gets a level above 0, so the ratio of its bins is defined, and a different
    // starting phase.
    for (int k = 1; k <= 6; ++k)
    {
        const auto harmonic = sineCycle ((float) k, 0.5f / (float) k, 0.1f * (float) k);
        for (size_t i = 0; i < six.size(); ++i)
            six[i] += harmonic[i];
    }
    WaveFrame sixHarmonics;
    sixHarmonics.loadTime (six.data());
    PhaseModifierKeyframe evenOddPhase;
    evenOddPhase.style = PhaseModifier::kEvenOddPhase;
    evenOddPhase.setValue (0, 0.1f);
    evenOddPhase.setValue (1, 1.0f);
    WaveFrame rotated = sixHarmonics;
    evenOddPhase.renderInto (&rotated);
    for (int k = 1; k <= 6; ++k)
    {
        // Harmonic 5 turns by +0.5 and harmonic 6 by -0.6. With a phase of 0.1 the largest turn
        // stays far below pi, so arg does not wrap and can be compared directly.
        const float expected = (k % 2 == 0 ? -0.1f : 0.1f) * (float) k;
        const auto before = sixHarmonics.spectrum[(size_t) k], after = rotated.spectrum[(size_t) k];
        EXPECT_NEAR (std::arg (after / before), expected, 1.0e-3f) << k;
        EXPECT_NEAR (std::abs (after), std::abs (before), 1.0e-3f * std::abs (before)) << k;
    }
}

TEST (LumaroWavetableSources, FrequencyFilterGainCurves)
{
    FrequencyFilterModifierKeyframe filter;
    // Value 0 is the cutoff as a power of two, and its default of 4 puts it at harmonic 16. A
    // shape of 0 makes the edge at most one harmonic wide, so 16 passes in full and 17 is gone.
    filter.setValue (1, 0.0f);
    EXPECT_EQ (filter.gainAt (16), 1.0f);
    EXPECT_EQ (filter.gainAt (17), 0.0f);
    filter.style = FrequencyFilterModifier::kBandPass;
    EXPECT_EQ (filter.gainAt (16), 1.0f);
    EXPECT_EQ (filter.gainAt (15), 0.0f);
    EXPECT_EQ (filter.gainAt (17), 0.0f);
    FrequencyFilterModifierKeyframe highPass;
    highPass.style = FrequencyFilterModifier::kHighPass;
    // This keyframe keeps the default shape of 0.5, whose slope is 32.75 harmonics wide. Harmonic
    // 0 lies 16 below the cutoff and gets 1 - 16 / 32.75, about 0.51.
    EXPECT_NEAR (highPass.gainAt (0), 1.0f - 16.0f / 32.75f, 1.0e-6f);
    EXPECT_EQ (highPass.gainAt (16), 1.0f);
    FrequencyFilterModifierKeyframe comb;
    comb.style = FrequencyFilterModifier::kComb;
    // With the cutoff at 16 the teeth peak at its odd multiples, 16 and 48, with a gain of 2, and
    // fall to 0 at the even ones, 0 and 32.
    EXPECT_NEAR (comb.gainAt (16), 2.0f, 1.0e-6f);
    EXPECT_NEAR (comb.gainAt (48), 2.0f, 1.0e-6f);
    EXPECT_NEAR (comb.gainAt (0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (comb.gainAt (32), 0.0f, 1.0e-6f);
    // Stored extremes keep the comb finite: steep teeth still double
    // harmonics a, 3a and drop those between; a cutoff below the float
    // range and a flat slope beyond it give no NaN.
    comb.setValue (1, 50.0f);
    EXPECT_EQ (comb.gainAt (16), 2.0f);
    EXPECT_EQ (comb.gainAt (48), 2.0f);
    EXPECT_EQ (comb.gainAt (8), 0.0f);
    // 2^-200 is too small for a float and becomes 0. Harmonic 0 divided by that would be 0 / 0,
    // which is why it is among the harmonics tried.
    comb.setValue (0, -200.0f);
    comb.setValue (1, 0.5f);
    for (int k : { 0, 1, 16 })
        EXPECT_TRUE (std::isfinite (comb.gainAt (k))) << k;
    FrequencyFilterModifierKeyframe flat;
    // 2^200 overflows a float to infinity, and an infinite distance over an infinite slope would
    // be NaN. The expected gain is a plain 1 in all three styles.
    flat.setValue (0, 200.0f);
    flat.setValue (1, 1.0e30f);
    for (int style : { 0, 1, 2 })
    {
        flat.style = style;
        EXPECT_EQ (flat.gainAt (5), 1.0f) << style;
    }

    // On a saw: the low pass removes the upper harmonics and normalises.
    WaveFrame saw;
    saw.copy (PresetCycles::get (PresetCycles::kRamp));
    auto filtered = saw;
    // The keyframe still has cutoff 16 and shape 0 from above, and just its style is set back.
    // Harmonic 20 is therefore removed and harmonic 10 kept.
    filter.style = FrequencyFilterModifier::kLowPass;
    filter.renderInto (&filtered);
    EXPECT_NEAR (filtered.getMaxZeroOffset(), 1.0f, 1.0e-6f);
    EXPECT_LT (std::abs (filtered.spectrum[20]), 1.0e-2f);
    EXPECT_GT (std::abs (filtered.spectrum[10]), 10.0f);
    // An unknown style silences; the peak floor keeps the silence finite.
    filter.style = 7;
    filtered = saw;
    filter.renderInto (&filtered);
    EXPECT_EQ (filtered.getMaxZeroOffset(), 0.0f);

    // A filter without keyframes uses cutoff 4 and shape 0.5.
    auto component = WavetableComponentFactory::createComponent ("Frequency Filter");
    auto* blend = static_cast<FrequencyFilterModifierKeyframe*> (component->blendKeyframe());
    EXPECT_EQ (blend->value (0), 4.0f);
    EXPECT_EQ (blend->value (1), 0.5f);
}

TEST (LumaroWavetableSources, SpectralModifiersSaveAndLoad)
{
    MemoryFrameSink sink, again;
    WavetableCreator creator (&sink), reloaded (&again);
    creator.init();
    auto* group = creator.group (0);
    auto phase = WavetableComponentFactory::createComponent ("Phase Shift");
    static_cast<PhaseModifier*> (phase.get())->style = PhaseModifier::kEvenOddPhase;
    phase->insertKeyframe (0);
    static_cast<ValueKeyframe*> (phase->insertKeyframe (200))->setValue (0, 2.0f);
    // The group takes ownership and the local pointer is empty afterwards, so the style and
    // keyframes are set before this.
    group->addComponent (std::move (phase));
    auto filter = WavetableComponentFactory::createComponent ("Frequency Filter");
    static_cast<FrequencyFilterModifier*> (filter.get())->style = FrequencyFilterModifier::kComb;
    filter->insertKeyframe (0);
    static_cast<ValueKeyframe*> (filter->insertKeyframe (150))->setValue (0, 2.5f);
    group->addComponent (std::move (filter));
    // Components were edited directly, so the frames have to be rendered by hand; jsonToState does
    // this itself, as the reloaded sink shows. The count is 201 because the phase shift's last
    // keyframe is at 200, later than the filter's at 150.
    creator.render();
    ASSERT_EQ (sink.frameCount, 201);
    EXPECT_TRUE (allFinite (sink));
    const auto saved = creator.stateToJson().dump();
    ASSERT_TRUE (reloaded.jsonToState (json::parse (saved)));
    EXPECT_EQ (reloaded.stateToJson().dump(), saved);
    EXPECT_TRUE (sameFrames (sink, again));
}

TEST (LumaroWavetableSources, EveryComponentTypeRoundTripsThroughTheStore)
{
    // Three groups using all ten types, one of them a recording.
    auto build = [] (WavetableCreator& creator) {
        creator.init();
        auto* first = creator.group (0);
        for (int type = 4; type <= 9; ++type)
        {
            auto modifier = WavetableComponentFactory::createComponentOfType (type);
            modifier->insertKeyframe (0);
            // Gives each modifier a different end, from 128 for type 4 to 208 for type 9, so their
            // keyframes do not line up.
            modifier->insertKeyframe (64 + 16 * type);
            first->addComponent (std::move (modifier));
        }
        auto lines = std::make_unique<WavetableGroup>();
        auto line = WavetableComponentFactory::createComponentOfType (1);
        line->insertKeyframe (0);
        static_cast<WaveLineSource::WaveLineSourceKeyframe*> (line->insertKeyframe (200))->setPullPower (3.0f);
        lines->addComponent (std::move (line));
        creator.addGroup (std::move (lines));
        auto sounds = std::make_unique<WavetableGroup>();
        auto recording = WavetableComponentFactory::createComponentOfType (2);
        auto* file = static_cast<FileSource*> (recording.get());
        const auto tone = sineCycle (7.0f, 0.7f);
        // Six repeats make 6 * 2048 = 12288 samples. The later start position of 9000 leaves 3288
        // of them, more than one full cycle.
        std::vector<float> audio;
        for (int repeat = 0; repeat < 6; ++repeat)
            audio.insert (audio.end(), tone.begin(), tone.end());
        file->loadAudio (audio.data(), (int) audio.size(), 48000);
        file->setFadeStyle (FileSource::kFreqInterpolate);
        file->insertKeyframe (0);
        file->getFileKeyframe (file->numKeyframes() - 1)->start_position = 100.0;
        static_cast<FileSource::FileSourceKeyframe*> (file->insertKeyframe (180))->start_position = 9000.0;
        sounds->addComponent (std::move (recording));
        auto shepard = WavetableComponentFactory::createComponentOfType (3);
        // A keyframe inserted into an empty Shepard source is silent, so it is given a tone to
        // glide.
        static_cast<WaveSourceKeyframe*> (shepard->insertKeyframe (0))->frame.loadTime (tone.data());
        sounds->addComponent (std::move (shepard));
        creator.addGroup (std::move (sounds));
        creator.render();
    };

    rozoz::Wavetable made (257), first (257), second (257);
    WavetableCreator maker (&made), a (&first), b (&second);
    build (maker);
    // The latest keyframe added in build is at 208, so the full length of 257 comes from the
    // Shepard source.
    ASSERT_EQ (made.getFrameCount(), 257);
    const auto document = maker.stateToJson().dump();
    ASSERT_TRUE (a.jsonToState (json::parse (document)));
    const auto text = a.stateToJson().dump();
    EXPECT_EQ (text, document);
    ASSERT_TRUE (b.jsonToState (json::parse (text)));
    EXPECT_EQ (b.stateToJson().dump(), text);

    ASSERT_EQ (first.getFrameCount(), 257);
    ASSERT_EQ (second.getFrameCount(), 257);
    const auto& x = first.currentBlock();
    const auto& y = second.currentBlock();
    // Both tables were loaded from identical text, so their frames have to match bit for bit, with
    // no tolerance.
    EXPECT_EQ (std::memcmp (x.frames.get(), y.frames.get(), sizeof (rozoz::Wavetable::FrameData) * 257), 0);
    EXPECT_EQ (first.getPitchRatio(), second.getPitchRatio());
    EXPECT_EQ (first.getSourceRate(), 48000.0f);
    // Equal bytes could still be equal NaNs, so finiteness is checked separately. The strides of
    // 16 frames and 64 samples read 17 * 32 = 544 values spread over the table.
    for (int f = 0; f < 257; f += 16)
        for (int i = 0; i < kWaveFrameSize; i += 64)
            ASSERT_TRUE (std::isfinite (x.frames[(size_t) f].cycle[i]));
}
