#include "hosted/lumaro/modules/CardCallbacks.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace lumaropatch
{
using brvl_lumaro::ValueDetails;

bool resampleShape160 (const float* values, int count, std::vector<float>& points)
{
    constexpr int kPoints = 160;
    bool changed = points.size() != (size_t) kPoints;
    points.resize ((size_t) kPoints, 0.0f);
    for (int j = 0; j < kPoints; ++j)
    {
        float v = 0.0f;
        if (values != nullptr && count > 0)
        {
            const float p = (float) j * (float) (count - 1) / (float) (kPoints - 1);
            const int i = std::min ((int) p, count - 1);
            const int next = std::min (i + 1, count - 1);
            v = values[i] + (values[next] - values[i]) * (p - (float) i);
        }
        if (points[(size_t) j] != v)
        {
            points[(size_t) j] = v;
            changed = true;
        }
    }
    return changed;
}

ShapeSource oscillatorWaveShape (LumaroPatchOscModule& module, int waveFrameIndex)
{
    juce::WeakReference<CardModule> weak (&module);
    return [weak, waveFrameIndex] (std::vector<float>& points) {
        auto* m = dynamic_cast<LumaroPatchOscModule*> (weak.get());
        if (m == nullptr || m->wavetable == nullptr)
            return false;
        const juce::SpinLock::ScopedTryLockType lock (m->engineLock);
        if (! lock.isLocked())
            return false;
        const auto& block = m->wavetable->currentBlock();
        const int n = block.frame_count, last = std::max (n, 1) - 1;
        const float position = m->getKnobValue (waveFrameIndex) * 0.00390625f * (float) last;
        const float rounded = std::isfinite (position) ? std::nearbyint (position) : 0.0f;
        const int frame = std::min (std::clamp ((int) std::clamp (rounded, 0.0f, (float) last), 0, last), n - 1);
        float cycle[brvl_lumaro::kWaveFrameSize];
        for (int i = 0; i < brvl_lumaro::kWaveFrameSize; ++i)
            cycle[i] = brvl_lumaro::rozoz::loadRelaxed (block.frames[(size_t) frame].cycle + i);
        return resampleShape160 (cycle, brvl_lumaro::kWaveFrameSize, points);
    };
}

template <int kind>
ShapeSource lfoShape (LfoModule<kind>& module)
{
    juce::WeakReference<CardModule> weak (&module);
    return [weak] (std::vector<float>& points) {
        auto* m = dynamic_cast<LfoModule<kind>*> (weak.get());
        if (m == nullptr)
            return false;
        const juce::SpinLock::ScopedTryLockType lock (m->engineLock);
        if (! lock.isLocked())
            return false;
        return resampleShape160 (m->shape.getTable() + 1, m->shape.getResolution(), points);
    };
}
template ShapeSource lfoShape<0> (LfoModule<0>&);
template ShapeSource lfoShape<1> (LfoModule<1>&);

SeedDiceCallbacks seedDice (LumaroPatchOscModule& module, int morphTypeIndex)
{
    juce::WeakReference<CardModule> weak (&module);
    SeedDiceCallbacks c;
    c.enabled = [weak, morphTypeIndex] {
        auto* m = dynamic_cast<LumaroPatchOscModule*> (weak.get());
        // Only "Random Amplitudes" reads the seed's table.
        return m != nullptr && morphTypeIndex >= 0 && std::nearbyint (m->getKnobValue (morphTypeIndex)) == 6.0f;
    };
    c.setSeed = [weak] (int seed) {
        auto* m = dynamic_cast<LumaroPatchOscModule*> (weak.get());
        if (m == nullptr)
            return;
        seed &= 0x7fffffff;
        // Built before the lock: making a table allocates.
        auto table = brvl_lumaro::rozoz::RandomValues::getForSeed (seed);
        for (int attempt = 0; ! m->engineLock.tryEnter(); ++attempt)
            if (attempt >= 20)
                std::this_thread::yield();
        m->seed = seed;
        for (auto* engine : m->engines)
            if (engine != nullptr)
                engine->setRandomValues (table);
        m->engineLock.exit();
    };
    c.getSeed = [weak] {
        auto* m = dynamic_cast<LumaroPatchOscModule*> (weak.get());
        return m != nullptr ? m->seed : 0;
    };
    return c;
}

juce::String unitTextFor (const ValueDetails& d)
{
    // The table writes most units with a leading blank (" secs").
    const juce::String u = juce::String (d.displayUnits).trim();
    if (u.isEmpty())
        return {};
    if (u == "secs")
        return " s";
    if (u == "semitones")
        return " st";
    if (u == "cents")
        return " ct";
    if (u == "%")
        return "%";
    return " " + u;
}

bool showsFrequency (const ValueDetails& d)
{
    return d.valueScale == ValueDetails::kLinear && d.displayUnits.empty() && d.maximum >= 128.0f
           && (d.id.find ("cutoff") != std::string::npos || d.id.find ("center") != std::string::npos);
}

juce::String valueToText (const ValueDetails& d, const juce::String& unit, double value)
{
    const double v = applyDisplayScale (d.valueScale, value);
    double c = (double) d.postOffset + v;
    if (d.displayReciprocal)
        c = c == 0.0 ? 0.0 : 1.0 / c;
    const double x = (double) d.displayMultiplier * c;
    const int decimals = std::abs (x) >= 100.0 ? 0 : (std::abs (x) >= 10.0 ? 1 : 2);
    return juce::String (x, decimals) + unit;
}

double textToValue (const ValueDetails& d, const juce::String& text)
{
    const double t = text.trim().getDoubleValue();
    const double m = d.displayMultiplier == 0.0f ? 1.0 : (double) d.displayMultiplier;
    double v = t / m;
    if (d.displayReciprocal)
        v = v == 0.0 ? 0.0 : 1.0 / v;
    v -= (double) d.postOffset;
    const double c = std::max (v, 0.0);
    switch (d.valueScale)
    {
        case ValueDetails::kQuadratic: return std::sqrt (c);
        case ValueDetails::kCubic: return std::cbrt (c);
        case ValueDetails::kQuartic: return std::sqrt (std::sqrt (c));
        case ValueDetails::kSquareRoot: return v * v;
        case ValueDetails::kExponential: return v > 0.0 ? std::log2 (v) : (double) d.minimum;
        default: return v;
    }
}

juce::String noteToFrequencyText (double note)
{
    const double f = 440.0 * std::exp2 ((note - 69.0) / 12.0);
    if (f >= 1000.0)
        return juce::String (f / 1000.0, f >= 10000.0 ? 1 : 2) + "k";
    return juce::String (f, f < 10.0 ? 2 : (f < 100.0 ? 1 : 0)) + " Hz";
}

double frequencyTextToNote (const juce::String& text)
{
    const juce::String t = text.trim().toLowerCase();
    const double factor = t.contains ("k") ? 1000.0 : 1.0;
    const double f = t.getDoubleValue() * factor;
    return f > 0.0 ? 12.0 * std::log2 (f / 440.0) + 69.0 : 0.0;
}
} // namespace lumaropatch
