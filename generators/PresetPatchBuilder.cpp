/*
 * Turns one preset record into modules and cables, working from the sources towards the Audio Out.
 * The context carries the shared state: each build step adds to the same sketch, and variations
 * come from one dice whose draws follow the order of the calls. Voice count, glide and the
 * amplitude envelope are set before the oscillators are added, because those read all three. The
 * property readers put missing or non-finite values on their fallback before a number reaches a
 * module.
 */
#include "generators/PresetPatchBuilder.h"

#include <cmath>
#include <limits>

namespace brimvale::presets
{
float VariationDice::jitter (float base, float spread, float lo, float hi) noexcept
{
    if (active)
        base += spread * (2.0f * dice.nextFloat() - 1.0f);
    return juce::jlimit (lo, hi, base);
}

float VariationDice::scaleJitter (float base, float amount) noexcept
{
    // An inactive dice returns the base as it is, with no limits applied, so callers that need a
    // range limit the result themselves.
    if (! active)
        return base;
    const float u = dice.nextFloat();
    // With amount 0.25, u = 0 gives a factor of 0.8, u = 0.5 gives 1 and u near 1 approaches 1.25.
    // A negative amount counts as 0, which gives factor 1 but still uses up a draw.
    return base * std::exp (std::log (1.0f + juce::jmax (amount, 0.0f)) * (2.0f * u - 1.0f));
}

juce::String readTextProperty (const juce::var& object, const juce::Identifier& name, const juce::String& fallback)
{
    if (! object.isObject())
        return fallback;
    // A key holding null reads back as void, like one that is not there.
    const auto& v = object.getProperty (name, {});
    return v.isVoid() ? fallback : v.toString();
}

namespace
{
// The property as a finite double within float range, or false when it is
// missing or void (a key holding null); a value JUCE reads as no finite
// number counts as missing too.
bool readNumber (const juce::var& object, const juce::Identifier& name, double& value)
{
    if (! object.isObject())
        return false;
    const auto& v = object.getProperty (name, {});
    if (v.isVoid())
        return false;
    const double d = (double) v;
    if (! std::isfinite (d))
        return false;
    // Converting a double beyond float range to float is undefined, so 1e300 is brought down to
    // the largest float here and the callers can cast freely.
    constexpr double limit = (double) std::numeric_limits<float>::max();
    value = juce::jlimit (-limit, limit, d);
    return true;
}
} // namespace

float readFloatProperty (const juce::var& object, const juce::Identifier& name, float fallback)
{
    double d = 0.0;
    return readNumber (object, name, d) ? (float) d : fallback;
}

int readIntProperty (const juce::var& object, const juce::Identifier& name, int fallback, int lo, int hi)
{
    double d = 0.0;
    if (! readNumber (object, name, d))
        return fallback;
    return (int) juce::jlimit ((double) lo, (double) hi, d);
}

PresetPatchContext::PresetPatchContext (BrimvaleZuzaderAudioProcessor& processor, juce::var presetRecord, std::uint32_t buildSeed)
    : sketch (processor), preset (std::move (presetRecord)), dice (buildSeed), seed (buildSeed)
{
}

juce::String buildPresetPatch (PresetPatchContext& c, juce::String& label)
{
    auto& s = c.sketch;
    const auto& preset = c.preset;

    const float poly = readFloatProperty (preset, "poly", 8.0f);
    // A poly of 0 gives 1 voice, 2.7 gives 2 and 40 gives 24.
    c.voices = poly < 1.0f ? 1 : (int) juce::jmin (poly, 24.0f);
    c.glide = poly <= 1.0f ? readFloatProperty (preset, "glide", 0.0f) : 0.0f;

    // Comes before addOscillators, which cables this envelope into each source it adds.
    c.ampEnvelopeId = c.addCurveEnvelope (preset.getProperty ("amp", {}), 100.0f, 1);
    c.addOscillators();
    c.addFilters();
    c.addModulations();
    c.routeFilters();
    if (readTextProperty (preset, "cat", {}) == "Arp")
        c.addArpeggiator();

    const int sum = s.add ("util.polysum", 4);
    s.set (sum, "amount", 0.45f);
    for (auto& out : c.directOutputs)
        s.connect (out.moduleId, out.port, sum, "audioIn");
    int last = sum;

    if (auto* effects = preset.getProperty ("fx", {}).getArray())
        for (auto& effect : *effects)
        {
            const int id = c.addEffect (effect);
            // An unknown effect is skipped without moving last, so the next one is cabled to the
            // module before the gap.
            if (id < 0)
                continue;
            s.connect (last, "audioOut", id, "audioIn");
            last = id;
        }

    // Gain in stages of at most 2 (the volume card's range) whose product is g.
    float g = juce::jlimit (0.02f, 12.0f, readFloatProperty (preset, "trim", 1.0f) * readFloatProperty (preset, "gain", 1.0f));
    // A gain of 3 gives stages of 2 and 1.5, and the highest, 12, gives 2, 2, 2 and 1.5. The body
    // runs before the test, so a gain of 1 or less still gets its one stage.
    do
    {
        const int stage = s.add ("util.volume", 4);
        s.set (stage, "level", juce::jmin (g, 2.0f));
        s.connect (last, "audioOut", stage, "audioIn");
        last = stage;
        g *= 0.5f;
    } while (g > 1.0f);

    const int out = s.add ("io.audioOut", 4);
    s.connect (last, "audioOut", out, "audioIn");

    s.layout (1300, { 40, 40 });
    label = readTextProperty (preset, "name", {}) + (c.dice.isActive() ? " ~" : "");
    return label;
}
} // namespace brimvale::presets
