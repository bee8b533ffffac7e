// The effect stage of a preset build: one effect module per "fx" object.

#include "generators/PresetPatchBuilder.h"

#include <cmath>

namespace brimvale::presets
{
// Adds the module for one effect object in layout column 4 and returns its id without cabling it,
// which is left to the caller. A negative result means either an unknown type or a failed
// addition. Chorus, delay and reverb use the dice, so reordering their jitter calls changes what a
// seed builds.
int PresetPatchContext::addEffect (const juce::var& fx)
{
    auto& s = sketch;
    const auto type = readTextProperty (fx, "t", {});
    const float mix = readFloatProperty (fx, "mix", 50.0f);
    const auto number = [&fx] (const char* key, float fallback) { return readFloatProperty (fx, key, fallback); };

    if (type == "dist")
    {
        const auto kind = readTextProperty (fx, "kind", {});
        const float drive = number ("drive", 0.0f);
        if (kind == "BitCrush")
        {
            const int id = s.add ("fx.bitcrush", 4);
            // More drive leaves fewer bits: 0 gives 12, 15 gives 7, and 30 or more stops at 2. A
            // negative drive raises the count, up to 16 at -12.
            s.set (id, "bits", juce::jlimit (2.0f, 16.0f, 12.0f - drive / 3.0f));
            s.set (id, "dryWet", mix);
            return id;
        }
        if (kind == "DownSample")
        {
            const int id = s.add ("fx.srreduce", 4);
            // The rate halves for each 5 of drive, so 10 gives 11025. Negative drive counts as 0,
            // and the floor of 200 is reached at about 39.
            s.set (id, "rate", juce::jlimit (200.0f, 44100.0f, 44100.0f / std::pow (2.0f, juce::jmax (drive, 0.0f) / 5.0f)));
            s.set (id, "dryWet", mix);
            return id;
        }
        const int id = s.add ("fx.waveshaper", 4);
        // Drive is read as decibels: 20 gives a gain of 10, anything at or below 0 gives 1, and
        // the cap of 50 is met near 34.
        const float gain = drive <= -100.0f ? 1.0f : juce::jlimit (1.0f, 50.0f, std::pow (10.0f, drive * 0.05f));
        s.set (id, "drive", gain);
        // Only HardClip must match exactly; a kind containing Fold becomes Sine Fold, and the
        // rest, an absent kind included, becomes Tanh.
        s.setChoice (id, "shape", kind == "HardClip" ? "Hard Clip" : kind.contains ("Fold") ? "Sine Fold" : "Tanh");
        // Takes back part of the added loudness: a gain of 10 lowers the output to about 0.56, a
        // gain of 50 to about 0.38.
        s.set (id, "out", juce::jlimit (0.3f, 1.0f, 1.0f / std::pow (gain, 0.25f)));
        s.set (id, "dryWet", mix);
        return id;
    }

    if (type == "comp")
    {
        const int id = s.add ("fx.threebandcomp", 4);
        // Preset depth is scaled down, so the default of 60 becomes 42 and 100 becomes 70.
        s.set (id, "depth", juce::jlimit (0.0f, 100.0f, number ("depth", 60.0f) * 0.7f));
        s.set (id, "time", number ("time", 50.0f));
        return id;
    }

    if (type == "eq")
    {
        // Pairs a preset key with the module parameter it sets, the value for an absent key and
        // the limits. Where limited is false, lo and hi are unused.
        struct Band
        {
            const char *key, *param;
            float fallback, lo, hi;
            bool limited;
        };
        static const Band bands[] {
            { "lowMode", "lowMode", 0.0f, 0.0f, 0.0f, false },    { "lowF", "lowFreq", 100.0f, 20.0f, 2000.0f, true },
            { "lowG", "lowGain", 0.0f, -24.0f, 24.0f, true },     { "lowQ", "lowQ", 0.71f, 0.3f, 4.0f, true },
            { "midMode", "midMode", 0.0f, 0.0f, 0.0f, false },    { "midF", "midFreq", 1000.0f, 40.0f, 16000.0f, true },
            { "midG", "midGain", 0.0f, -24.0f, 24.0f, true },     { "midQ", "midQ", 0.8f, 0.2f, 16.0f, true },
            { "highMode", "highMode", 0.0f, 0.0f, 0.0f, false },  { "highF", "highFreq", 6000.0f, 500.0f, 20000.0f, true },
            { "highG", "highGain", 0.0f, -24.0f, 24.0f, true },   { "highQ", "highQ", 0.71f, 0.3f, 4.0f, true },
        };
        const int id = s.add ("filter.shelfeq", 4);
        for (auto& b : bands)
        {
            const float v = number (b.key, b.fallback);
            // A lowF of 5000 is stored as 2000. Modes skip these limits and get only the clamping
            // that PatchSketch::set does itself.
            s.set (id, b.param, b.limited ? juce::jlimit (b.lo, b.hi, v) : v);
        }
        return id;
    }

    if (type == "chorus")
    {
        const int id = s.add ("fx.liquidchor", 4);
        // Both times are shifted by 1.5 before the limit: the defaults 2 and 8 become 3.5 and 9.5,
        // and anything above 23.5 ends at 25.
        s.set (id, "time1", juce::jlimit (0.5f, 25.0f, number ("t1", 2.0f) + 1.5f));
        s.set (id, "time2", juce::jlimit (0.5f, 25.0f, number ("t2", 8.0f) + 1.5f));
        s.set (id, "speed", juce::jlimit (0.01f, 10.0f, number ("rate", 0.5f)));
        s.set (id, "feedback", juce::jlimit (0.0f, 95.0f, number ("fb", 40.0f)));
        s.set (id, "dryWet", dice.jitter (mix, 6.0f, 0.0f, 100.0f));
        return id;
    }

    if (type == "flanger")
    {
        const int id = s.add ("fx.flanger", 4);
        s.set (id, "rate", number ("rate", 0.25f));
        s.set (id, "depth", number ("depth", 50.0f));
        s.set (id, "manual", number ("manual", 2.0f));
        // Negative feedback is kept here, unlike in the chorus and phaser, where it stops at 0.
        s.set (id, "feedback", juce::jlimit (-100.0f, 100.0f, number ("fb", 50.0f)));
        s.set (id, "dryWet", juce::jlimit (0.0f, 100.0f, mix));
        return id;
    }

    if (type == "phaser")
    {
        const int id = s.add ("fx.phaser", 4);
        s.set (id, "rate", number ("rate", 0.5f));
        s.set (id, "depth", number ("depth", 50.0f));
        s.set (id, "centre", number ("centre", 800.0f));
        s.set (id, "feedback", juce::jlimit (0.0f, 100.0f, number ("fb", 50.0f)));
        s.set (id, "dryWet", mix);
        // This is matched against the option's text, not its position in the list.
        s.setChoice (id, "stages", "6");
        return id;
    }

    if (type == "delay")
    {
        const int id = s.add ("fx.echo", 4);
        const auto& division = fx.getProperty ("div", {});
        // Text in div selects tempo sync; an absent or numeric div falls back to the free time in
        // ms, 375 by default.
        if (division.isString())
        {
            s.setChoice (id, "sync", "Tempo");
            s.setChoice (id, "division", division.toString());
        }
        else
        {
            s.setChoice (id, "sync", "Free (ms)");
            s.set (id, "time", juce::jlimit (1.0f, 3900.0f, number ("ms", 375.0f)));
        }
        s.set (id, "feedback", juce::jlimit (0.0f, 105.0f, dice.jitter (number ("fb", 40.0f), 5.0f, 0.0f, 100.0f)));
        s.set (id, "tone", juce::jlimit (40.0f, 16000.0f, number ("tone", 1800.0f)));
        s.set (id, "width", juce::jlimit (0.5f, 10.0f, number ("width", 4.0f)));
        // A style that matches no option leaves the module's own setting in place.
        s.setChoice (id, "style", readTextProperty (fx, "style", "Stereo"));
        s.set (id, "mix", dice.jitter (mix, 6.0f, 0.0f, 100.0f));
        return id;
    }

    if (type == "reverb")
    {
        const int id = s.add ("fx.reverb", 4);
        s.set (id, "roomSize", number ("size", 50.0f));
        // The limit is applied after the jitter, so a long decay that is scaled up still ends at
        // 20.
        s.set (id, "decay", juce::jlimit (0.1f, 20.0f, dice.scaleJitter (number ("decay", 2.0f), 0.2f)));
        s.set (id, "damping", number ("damp", 50.0f));
        s.set (id, "preDelay", number ("pre", 0.0f));
        s.set (id, "dryWet", dice.jitter (mix, 6.0f, 0.0f, 100.0f));
        return id;
    }
    return -1;
}
} // namespace brimvale::presets
