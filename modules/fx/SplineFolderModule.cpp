/*
 * Maps audio through a drawn curve, with folding past its edges, anti-aliasing and a DC blocker.
 * Points travel from editPoints through commitPoints into handOverPoints, guarded by a small lock;
 * beginBlock copies them from there and builds the cubic curve that processFrame reads. The curve
 * stores its running integral as well as its shape, because the anti-aliasing works on differences
 * of that integral. SplinePointSet::normalize sets the order and limits that the curve relies on,
 * and the state text goes through it too on its way back in.
 */
#include "modules/fx/SplineFolderModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/StateText.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace brimvale
{
namespace
{
// These are indices for getParamValue and must keep the order in which makeSplineFolderInfo pushes
// its parameters.
enum Param
{
    pDrive,
    pBias,
    pTension,
    pCurve,
    pOutside,
    pMix,
    pOutput,
    pBiasDepth
};
// The values match the order of the "outside" choices, since processFrame rounds that parameter
// straight to a mode.
enum Outside
{
    mirror = 0,
    wrap = 1,
    hold = 2
};


// A triangle of period 4 that reflects at -1 and 1: 1.5 comes back as 0.5 and -1.5 as -0.5.
double mirrorFold (double x) noexcept { return std::abs ((x - 1.0) - 4.0 * std::floor ((x - 1.0) / 4.0) - 2.0) - 1.0; }
// A sawtooth of period 2: 1.5 comes in again at -0.5. Exactly 1 already belongs to the next period
// and gives -1.
double wrapFold (double x) noexcept { return (x + 1.0) - 2.0 * std::floor ((x + 1.0) / 2.0) - 1.0; }

SplinePointSet pointSet (std::initializer_list<SplinePoint> points)
{
    SplinePointSet s;
    for (auto& p : points)
        s.add (p);
    s.normalize();
    return s;
}

SplinePoint point (float x, float y) { return { x, y, y, false }; }
SplinePoint jumpPoint (float x, float y, float yRight) { return { x, y, yRight, true }; }
} // namespace

//==============================================================================
bool SplinePointSet::add (const SplinePoint& p) noexcept
{
    // A full set refuses the point and stays unchanged. Points are appended whatever their x, so
    // the order holds again only after normalize().
    if (count >= capacity)
        return false;
    points[count++] = p;
    return true;
}

void SplinePointSet::remove (int index) noexcept
{
    if (index < 0 || index >= count)
        return;
    for (int i = index; i + 1 < count; ++i)
        points[i] = points[i + 1];
    --count;
}

// Brings a set into the form the curve needs: at least two points, sorted by x, the ends at
// exactly -1 and 1 without a jump, values within -1.5..1.5, and yRight equal to y where there is
// no jump. Fewer than two points become the straight line.
void SplinePointSet::normalize() noexcept
{
    count = juce::jlimit (0, capacity, count);
    if (count < 2)
    {
        count = 2;
        points[0] = point (-1.0f, -1.0f);
        points[1] = point (1.0f, 1.0f);
        return;
    }

    // A position that is not a number has no place in the order the sort
    // needs; it reads as 0, like any other number a text does not hold. An
    // infinite one sorts where it stands.
    for (int i = 0; i < count; ++i)
        if (std::isnan (points[i].x))
            points[i].x = 0.0f;
    // Stable, so points that share an x keep the order they came in.
    std::stable_sort (points, points + count, [] (const SplinePoint& a, const SplinePoint& b) { return a.x < b.x; });

    // The outermost points are moved to the edges, not joined by new ones: points at -0.8 and 0.3
    // end up at -1 and 1.
    points[0].x = -1.0f;
    points[count - 1].x = 1.0f;
    points[0].jump = false;
    points[count - 1].jump = false;
    for (int i = 0; i < count; ++i)
    {
        auto& p = points[i];
        // An inner point still infinite once the ends are pinned would give its
        // segments an infinite width and the whole curve a NaN integral: it
        // stands on the end it lies beyond.
        if (std::isinf (p.x))
            p.x = p.x < 0.0f ? -1.0f : 1.0f;
        // A value that is not a number reads as 0 (the clamp would keep it);
        // an infinite one is clamped like any other.
        p.y = juce::jlimit (-1.5f, 1.5f, std::isnan (p.y) ? 0.0f : p.y);
        p.yRight = p.jump ? juce::jlimit (-1.5f, 1.5f, std::isnan (p.yRight) ? 0.0f : p.yRight) : p.y;
    }
}

//==============================================================================
void SplineCurve::build (const SplinePointSet& set, float tension) noexcept
{
    const int n = set.count;
    // Without two points there is no segment; count 0 makes evaluate() pass its input through and
    // antiderivative() use the matching integral.
    if (n < 2)
    {
        count = 0;
        total = leftEnd = rightEnd = 0.0;
        return;
    }

    count = n - 1;
    const auto* p = set.points;
    double slope[SplinePointSet::capacity];
    for (int i = 0; i < count; ++i)
    {
        auto& s = segments[i];
        s.x0 = p[i].x;
        // The floor on the width keeps two points at the same x from dividing by zero in the
        // slope.
        s.w = std::max ((double) p[i + 1].x - (double) p[i].x, 0.000001);
        // A segment begins at the right value of its first point and ends at the left value of its
        // second, which is what makes a jump a real break.
        s.y0 = p[i].jump ? p[i].yRight : p[i].y;
        s.y1 = p[i + 1].y;
        slope[i] = (s.y1 - s.y0) / s.w;
    }

    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        auto& s = segments[i];
        // By default both ends take the segment's own straight slope. That remains so at the
        // curve's ends and beside a jump, where there is no neighbour to join smoothly.
        double start = slope[i], end = slope[i];
        if (i >= 1 && ! p[i].jump)
        {
            const double wp = segments[i - 1].w;
            // The mean of both slopes, in which the shorter segment counts more. With a left width
            // of 1 and slope 0, and a width of 0.5 and slope 2 here, it gives (0.5 * 0 + 1 * 2) /
            // 1.5 = 1.33. The left segment computes the same number for its end, so at full
            // tension the joint has no kink.
            start = (s.w * slope[i - 1] + wp * slope[i]) / (s.w + wp);
        }
        if (i + 1 < n - 1 && ! p[i + 1].jump)
        {
            const double wn = segments[i + 1].w;
            end = (s.w * slope[i + 1] + wn * slope[i]) / (s.w + wn);
        }
        // Tension blends from the straight slope to the smooth one; at 0 both end slopes equal the
        // segment's own and the cubic becomes a straight line.
        s.m0 = slope[i] + tension * (start - slope[i]);
        s.m1 = slope[i] + tension * (end - slope[i]);
        s.before = sum;
        // The exact integral of the cubic over its width. It must agree with antiderivative() at u
        // = 1, or the integral would step at a joint and processFrame would turn that step into a
        // click.
        sum += s.w * (s.y0 + s.y1) / 2.0 + s.w * s.w * (s.m0 - s.m1) / 12.0;
    }
    total = sum;
    leftEnd = segments[0].y0;
    rightEnd = segments[count - 1].y1;
}

int SplineCurve::segmentAt (double x) const noexcept
{
    int i = 0;
    // A position exactly on a joint belongs to the segment on its right, so at a jump the curve
    // reads yRight.
    while (i + 1 < count && x >= segments[i + 1].x0)
        ++i;
    return i;
}

double SplineCurve::evaluate (double x) const noexcept
{
    x = juce::jlimit (-1.0, 1.0, x);
    if (count == 0)
        return x;
    // The cubic Hermite form: u runs 0..1 across the segment, and the slopes are scaled by the
    // width because they are given per unit of x. Clamping u keeps rounding at the edges from
    // running past the end values.
    const auto& s = segments[segmentAt (x)];
    const double u = juce::jlimit (0.0, 1.0, (x - s.x0) / s.w);
    const double u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * s.y0 + (u3 - 2 * u2 + u) * s.w * s.m0 + (3 * u2 - 2 * u3) * s.y1
           + (u3 - u2) * s.w * s.m1;
}

// The integral of the curve from -1 to x, so it is 0 at -1 and equals total at 1. It adds the
// segments already passed (before) to the part of the present one.
double SplineCurve::antiderivative (double x) const noexcept
{
    x = juce::jlimit (-1.0, 1.0, x);
    if (count == 0)
        return (x * x - 1.0) / 2.0;
    const auto& s = segments[segmentAt (x)];
    const double u = juce::jlimit (0.0, 1.0, (x - s.x0) / s.w);
    const double u2 = u * u, u3 = u2 * u, u4 = u3 * u;
    return s.before
           + s.w
                 * ((u4 / 2 - u3 + u) * s.y0 + (u4 / 4 - 2 * u3 / 3 + u2 / 2) * s.w * s.m0 + (u3 - u4 / 2) * s.y1
                    + (u4 / 4 - u3 / 3) * s.w * s.m1);
}

//==============================================================================
const juce::StringArray& getFoldShapeNames()
{
    // The position here is the index makeFoldShape takes, and the editor's menu id minus one. A
    // new name needs a case there and a wider id range in applyShape.
    static const juce::StringArray names { "Straight", "Sine Fold",        "Double Fold",       "Soft Clip",
                                           "Rectify",  "Steps (jumps)",    "Wrap Saw (a jump)", "Broken Fold (jumps)",
                                           "Random",   "Random with Jumps" };
    return names;
}

SplinePointSet makeFoldShape (int index, juce::Random& random)
{
    switch (index)
    {
        case 0: return pointSet ({ point (-1, -1), point (1, 1) });
        case 1: return pointSet ({ point (-1, 0), point (-0.5f, -1), point (0, 0), point (0.5f, 1), point (1, 0) });
        case 2:
        {
            const float ys[] = { 0, -1, 0, 1, 0, -1, 0, 1, 0 };
            SplinePointSet s;
            for (int k = 0; k < 9; ++k)
                s.add (point (-1.0f + 0.25f * (float) k, ys[k]));
            s.normalize();
            return s;
        }
        case 3:
            return pointSet (
                { point (-1, -1), point (-0.55f, -0.9f), point (0, 0), point (0.55f, 0.9f), point (1, 1) });
        case 4: return pointSet ({ point (-1, 1), point (0, 0), point (1, 1) });
        case 5:
            // Four flat levels, -1, -1/3, 1/3 and 1: between jumps the right value of one point
            // equals the left value of the next.
            return pointSet ({ point (-1, -1), jumpPoint (-0.5f, -1, -1.0f / 3.0f),
                               jumpPoint (0, -1.0f / 3.0f, 1.0f / 3.0f), jumpPoint (0.5f, 1.0f / 3.0f, 1),
                               point (1, 1) });
        case 6: return pointSet ({ point (-1, -1), jumpPoint (0, 1, -1), point (1, 1) });
        case 7:
            return pointSet ({ point (-1, 0), point (-0.6f, -1), jumpPoint (-0.2f, 0.8f, -0.8f),
                               jumpPoint (0.2f, 0.8f, -0.8f), point (0.6f, 1), point (1, 0) });
        case 8:
        case 9:
        {
            const bool jumps = index == 9;
            // Gives 5 to 9 points; m is the index of the last one.
            const int n = random.nextInt (5);
            const int m = n + 4;
            SplinePointSet s;
            s.count = n + 5;
            for (int i = 0; i <= m; ++i)
            {
                auto& p = s.points[i];
                // Inner points sit on an even grid and stray up to 0.3 of a step either way, so
                // neighbours stay in order and at least 0.4 of a step apart. With m = 4, point 1
                // falls between -0.65 and -0.35.
                p.x = i == 0   ? -1.0f
                      : i == m ? 1.0f
                               : (random.nextFloat() * 0.6f + (float) i - 0.3f) * 2.0f / (float) m - 1.0f;
                p.jump = false;
                if (jumps && i > 0 && i < m)
                    p.jump = random.nextFloat() < 0.35f;
            }
            for (int i = 0; i <= m; ++i)
            {
                auto& p = s.points[i];
                // Both numbers are drawn even where there is no jump, so the heights that follow
                // do not depend on which points jump.
                const float d1 = random.nextFloat(), d2 = random.nextFloat();
                p.y = 2.0f * d2 - 1.0f;
                p.yRight = p.jump ? 2.0f * d1 - 1.0f : p.y;
            }
            s.normalize();
            return s;
        }
        default: return pointSet ({ point (-1, -1), point (1, 1) });
    }
}

SplinePointSet makeOddShape (const SplinePointSet& source)
{
    SplinePointSet right;
    for (int i = 0; i < source.count; ++i)
        if (source.points[i].x > 0.0005f)
            right.add (source.points[i]);

    SplinePointSet s;
    // Walks backwards so that the mirrored points come out in rising x.
    for (int i = right.count; --i >= 0;)
    {
        const auto& p = right.points[i];
        // Mirroring swaps the two sides as well as their signs: a jump at 0.5 from 0.8 to -0.2
        // becomes one at -0.5 from 0.2 to -0.8.
        s.add ({ -p.x, -p.yRight, -p.y, p.jump });
    }
    s.add (point (0, 0));
    for (int i = 0; i < right.count; ++i)
        s.add (right.points[i]);
    s.normalize();
    return s;
}

//==============================================================================
static ModuleInfo makeSplineFolderInfo()
{
    ModuleInfo m;
    m.id = "fx.splinefold";
    m.name = "Spline Folder";
    m.description =
        "A wavefolder you draw: the curve maps the input (after Drive and Bias) to the output, points joined by "
        "a smooth spline (Tension 0 or Curve Linear: straight lines), and a point can hold a jump - a "
        "discontinuity, for wraps, steps and saws. Drag points; double-tap to add or remove one; hold a point "
        "for a jump. Outside folds what goes past the edges back (Mirror), wraps it (Wrap) or holds the ends. "
        "Shapes has ready folds, steps and random curves; anti-aliased, DC-blocked. Bias In moves the fold (an "
        "LFO there sweeps it).";
    m.category = effects;
    m.sortOrder = 13;
    // The port order is the index order: processFrame reads audio from in[0] and the bias signal
    // from in[1].
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("biasIn", "Bias In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("drive", "Drive", -12.0f, 36.0f, 0.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("bias", "Bias", -1.0f, 1.0f, 0.0f, 0));
    m.params.push_back (ParamInfo ("tension", "Tension", 0.0f, 100.0f, 100.0f, 0, "%"));
    m.params.push_back (ParamInfo::makeChoice ("curve", "Curve", { "Spline", "Linear" }, 0, 0, 1));
    m.params.push_back (ParamInfo::makeChoice ("outside", "Outside", { "Mirror", "Wrap", "Hold" }, 0, 1, 1));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo ("output", "Output", -24.0f, 12.0f, 0.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("biasDepth", "Bias In", 0.0f, 100.0f, 100.0f, 1, "%"));
    return m;
}

SplineFolderModule::SplineFolderModule()
{
    // Shape 1 draws no random numbers; the generator is there only to satisfy the signature.
    juce::Random unused (1);
    editPoints = makeFoldShape (1, unused);
    commitPoints();
}

SplineFolderModule::~SplineFolderModule() = default;

// Used by both the editor and beginBlock, so the drawn curve and the heard one agree. 75 percent
// gives 0.75, and the Linear choice overrides the knob with 0.
float SplineFolderModule::effectiveTension (float tensionPercent, float curveChoice) noexcept
{
    return curveChoice > 0.5f ? 0.0f : tensionPercent * 0.01f;
}

void SplineFolderModule::commitPoints()
{
    editPoints.normalize();
    for (int attempt = 0;; ++attempt)
    {
        int expected = 0;
        // The side handing over points waits for the lock, first spinning and then yielding,
        // because the edit must not be lost. beginBlock holds the lock for one copy and one curve
        // build.
        if (handOverLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
            break;
        if (attempt >= 20)
            std::this_thread::yield();
    }
    handOverPoints = editPoints;
    // Set while the lock is held, so a beginBlock that is busy with the previous points cannot
    // clear the mark for these.
    dirty.store (true, std::memory_order_relaxed);
    handOverLock.store (0, std::memory_order_release);
}

void SplineFolderModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Depends on the sample rate so that the DC blocker acts at the same low frequency at any
    // rate; at 48000 the coefficient is about 0.99935.
    dcCoefficient = 1.0 - 31.41592653589793 / newSampleRate;
    reset();
}

void SplineFolderModule::reset()
{
    for (int s = 0; s < numSlots; ++s)
        resetVoice (s);
}

void SplineFolderModule::resetVoice (int voice)
{
    if (voice < 0 || voice >= numSlots)
        return;
    for (auto& c : slots[voice])
        c = { 0.0, 0.0, 0.0, true };
}

void SplineFolderModule::beginBlock()
{
    // pBiasDepth is the highest index, so this waits until the whole parameter list exists.
    if (getNumParams() <= pBiasDepth)
        return;
    const float t = effectiveTension (getParamValue (pTension), getParamValue (pCurve));
    // The curve is built again only for new points or a new tension.
    if (! dirty.load (std::memory_order_relaxed) && t == cachedTension)
        return;

    int expected = 0;
    // One try and no waiting, so audio is never held up by the editor. On failure dirty and
    // cachedTension stay as they were, the old curve plays on and the next block finds the same
    // work to do.
    if (! handOverLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return; // the editor is handing over points: try again next block

    audioPoints = handOverPoints;
    dirty.store (false, std::memory_order_relaxed);
    cachedTension = t;
    curve.build (audioPoints, t);
    handOverLock.store (0, std::memory_order_release);
}

// The call without a voice keeps its history in the last slot.
void SplineFolderModule::process (const StereoFrame* in, StereoFrame* out) { processFrame (numSlots - 1, in, out); }

void SplineFolderModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    // A voice out of range writes nothing to out.
    if (voice >= 0 && voice < numSlots)
        processFrame (voice, in, out);
}

// The integral of the folded curve over the whole line of v, not just -1..1. It has to be
// continuous and match the fold used in processFrame for the same mode, since the output is a
// difference of two of its values.
double SplineFolderModule::foldedAntiderivative (double v, int mode) const noexcept
{
    const double t = curve.total;
    if (mode == hold)
    {
        // Past the edges the held end value is constant, so its integral grows in a straight line.
        if (v < -1.0)
            return (v + 1.0) * curve.leftEnd;
        if (v > 1.0)
            return (v - 1.0) * curve.rightEnd + t;
        return curve.antiderivative (v);
    }
    if (mode == wrap)
    {
        // k counts whole periods of 2, and total is added for each: v = 2.5 gives k = 1 and the
        // integral up to 0.5, plus total.
        const double k = std::floor ((v + 1.0) / 2.0);
        return curve.antiderivative (v - 2.0 * k) + k * t;
    }
    // A period of 4 holds one falling pass and one rising pass, each worth total. For v = 1.5, k
    // is 0 and j is 0.5, giving 2 * total minus the integral up to 0.5: a full pass, then the way
    // back from 1 to 0.5.
    const double k = std::floor ((v - 1.0) / 4.0);
    const double j = (v - 1.0) - 4.0 * k;
    return j <= 2.0 ? (2.0 * k + 2.0) * t - curve.antiderivative (1.0 - j)
                    : (2.0 * k + 2.0) * t + curve.antiderivative (j - 3.0);
}

void SplineFolderModule::processFrame (int slot, const StereoFrame* in, StereoFrame* out) noexcept
{
    const float drive = getParamValue (pDrive);
    const double driveGain = drive <= -100.0f ? 0.0 : std::pow (10.0, drive / 20.0);
    // The left channel of the bias input moves both channels, and an unconnected input counts as
    // 0.
    const double biasMod = inputConnected[1] ? getParamValue (pBiasDepth) * in[1].left * 0.01 : 0.0;
    const double offset = (double) getParamValue (pBias) + biasMod;
    const int mode = juce::jlimit (0, 2, (int) std::round (getParamValue (pOutside)));
    const float mix = getParamValue (pMix) * 0.01f;
    const float output = getParamValue (pOutput);
    const float outGain = output <= -100.0f ? 0.0f : std::pow (10.0f, output / 20.0f);

    // Hold passes x on as it is, because evaluate() clamps to -1..1 itself.
    auto fold = [mode] (double x) { return mode == mirror ? mirrorFold (x) : mode == wrap ? wrapFold (x) : x; };

    float result[2];
    for (int c = 0; c < 2; ++c)
    {
        auto& st = slots[slot][c];
        float dry = c == 0 ? in[0].left : in[0].right;
        // A value that is not finite would otherwise reach the output through the dry part of the
        // mix.
        if (! std::isfinite (dry))
            dry = 0.0f;

        double x = dry * driveGain + offset;
        // Checked again, as the bias signal can also bring in a value that is not finite.
        if (! std::isfinite (x))
            x = 0.0;
        // Bounds the input so that the floor and the subtractions in the integral keep enough
        // precision for small differences.
        x = juce::jlimit (-1000.0, 1000.0, x);

        double y;
        if (st.first)
        {
            y = curve.evaluate (fold (x));
            st.first = false;
        }
        else
        {
            const double p = st.xPrev;
            // The output is the mean of the folded curve between the last input and this one,
            // which softens the harmonics that would alias. On the straight curve, going from 0 to
            // 0.5 gives 0.125 / 0.5 = 0.25. Inputs closer than 0.00001 would divide rounding noise
            // by almost nothing, so the curve is read at their midpoint.
            y = std::abs (x - p) > 0.00001 ? (foldedAntiderivative (x, mode) - foldedAntiderivative (p, mode)) / (x - p)
                                           : curve.evaluate (fold ((x + p) / 2.0));
        }
        st.xPrev = x;

        // The DC blocker passes changes in y and lets a constant level die away. It needs the old
        // yPrev, so that is replaced only afterwards.
        double d = dcCoefficient * st.dc + (y - st.yPrev);
        st.yPrev = y;
        // The result feeds back through st.dc, so one bad value would otherwise stay in the
        // channel for good.
        if (! std::isfinite (d))
            d = 0.0;
        st.dc = d;

        // Only the wet part is blocked and clamped, and Output scales the mix: wet 0.6 and dry 0.2
        // at half mix give 0.4 before the gain.
        result[c] = (((float) juce::jlimit (-4.0, 4.0, d) - dry) * mix + dry) * outGain;
    }
    // Written once both channels have been read, so the result holds even if out is the same frame
    // as in.
    out[0] = { result[0], result[1] };
}

juce::String SplineFolderModule::saveExtraState() const
{
    juce::String text ("spline1");
    auto number = [] (float v) {
        char buffer[32];
        // Adding 0.0 turns a negative zero into a plain one, so it is not saved as -0.0000.
        std::snprintf (buffer, sizeof (buffer), "%.4f", (double) v + 0.0);
        return juce::String (buffer);
    };
    for (int i = 0; i < editPoints.count; ++i)
    {
        const auto& p = editPoints.points[i];
        text << ";" << number (p.x) << "," << number (p.y);
        // A third field is written only for a jump, and its presence is what marks the jump on
        // reading: 0.5000,0.8000,-0.2000 against 0.5000,0.8000.
        if (p.jump)
            text << "," << number (p.yRight);
    }
    return text;
}

void SplineFolderModule::restoreExtraState (const juce::String& state)
{
    const char* text = state.toRawUTF8();
    const char* separator = std::strchr (text, ';');
    // Text without a separator or with another heading is ignored, and the present points stay.
    if (separator == nullptr || juce::String::fromUTF8 (text, (int) (separator - text)) != "spline1")
        return;

    // Token by token: a token that is no point (too few fields) takes no room
    // from the points after it, and a huge text is walked, never split whole.
    SplinePointSet s;
    while (separator != nullptr && s.count < SplinePointSet::capacity)
    {
        const char* token = separator + 1;
        separator = std::strchr (token, ';');
        const auto length = (size_t) (separator != nullptr ? separator - token : (std::ptrdiff_t) std::strlen (token));
        // In spline1;-1,0;7;1,1 the 7 is passed over and two points remain.
        if (std::memchr (token, ',', length) == nullptr)
            continue; // one field at most
        const auto fields = brimvale::splitStateText (juce::String::fromUTF8 (token, (int) length), ',', 3);
        SplinePoint p;
        p.x = (float) fields[0].getDoubleValue();
        p.y = (float) fields[1].getDoubleValue();
        p.jump = fields.size() >= 3;
        p.yRight = p.jump ? (float) fields[2].getDoubleValue() : p.y;
        s.add (p);
    }
    // Too few points leave the present curve in place; normalize() would have replaced it with the
    // straight line.
    if (s.count < 2)
        return;
    s.normalize();
    editPoints = s;
    commitPoints();
}

std::unique_ptr<juce::Component> SplineFolderModule::createExtraContentComponent()
{
    return createSplineEditor (*this);
}

BRIMVALE_REGISTER_MODULE (SplineFolderModule, makeSplineFolderInfo)

} // namespace brimvale
