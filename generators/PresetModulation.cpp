// The modulation links of a preset build: each entry's source (LFO, random
// LFO or envelope) made of small modules whose own levels carry the depth,
// cabled into a modulation input of a filter or a sound source.

#include "generators/PresetPatchBuilder.h"

#include <cmath>

namespace brimvale::presets
{
// Must agree with the module addModSource returns: the envelope has envOut, while the LFOs and the
// scaler placed after them all end in modOut.
juce::String modSourceOutputPort (const juce::var& source)
{
    return readTextProperty (source, "kind", {}) == "env" ? "envOut" : "modOut";
}

// Builds the source for one link and returns the id of its last module, so the caller has a single
// output to cable. The amount is held to -1..1 and built into the modules' levels. An envelope
// does not use the bipolar flag.
int PresetPatchContext::addModSource (const juce::var& source, float amount, bool bipolar)
{
    auto& s = sketch;
    const float a = juce::jlimit (-1.0f, 1.0f, amount);
    const auto kind = readTextProperty (source, "kind", {});
    const auto& division = source.getProperty ("div", {});
    const bool synced = division.isString();
    const auto shape = readTextProperty (source, "shape", {});

    if (kind == "env")
        return addCurveEnvelope (source.getProperty ("env", {}), a * 100.0f, 0);

    if (kind == "rnd")
    {
        const int id = s.add ("util.randomlfo", 0);
        s.setChoice (id, "mode", readTextProperty (source, "mode", {}));
        if (synced)
        {
            s.setChoice (id, "sync", "Tempo");
            s.setChoice (id, "division", division.toString());
        }
        else
            s.set (id, "rate", juce::jlimit (0.1f, 50.0f, dice.scaleJitter (readFloatProperty (source, "hz", 1.0f), 0.2f)));
        s.setChoice (id, "polarity", bipolar ? "Bipolar" : "Unipolar");
        // A bipolar source swings to both sides, so it gets half the amount to cover the same
        // span: 0.8 sets 40 when bipolar and 80 when unipolar.
        s.set (id, "amount", bipolar ? a * 50.0f : a * 100.0f);
        return id;
    }

    if (synced)
    {
        // The multi-LFO runs 0..1; the scaler maps it onto the depth.
        const int lfo = s.add ("util.multilfo", 0);
        s.setChoice (lfo, "shape", shape == "Sine" ? juce::String ("Triangle") : shape);
        s.setChoice (lfo, "sync", "Tempo");
        s.setChoice (lfo, "division", division.toString());
        s.set (lfo, "min", 0.0f);
        s.set (lfo, "max", 1.0f);
        const int scaler = s.add ("util.dcoffset", 0);
        s.set (scaler, "gain", a);
        // With a of 0.6 the output runs from 0 to 0.6, or from -0.3 to 0.3 when the offset of -0.3
        // centres it.
        s.set (scaler, "offset", bipolar ? -a / 2.0f : 0.0f);
        s.connect (lfo, "modOut", scaler, "modIn");
        return scaler;
    }

    const int lfo = s.add ("util.lfo", 0);
    s.setChoice (lfo, "waveform", shape);
    s.set (lfo, "rate", juce::jlimit (0.1f, 100.0f, dice.scaleJitter (readFloatProperty (source, "hz", 1.0f), 0.15f)));
    // The level is half the depth because the wave swings both ways. For a of 0.6 the level is
    // 0.3, and a unipolar link adds an offset of 0.3 to lift the wave to 0..0.6.
    s.set (lfo, "level", juce::jmin (std::abs (a) / 2.0f, 1.0f));
    s.set (lfo, "offset", bipolar ? 0.0f : a / 2.0f);
    if (a >= 0.0f)
        return lfo;

    // A negative depth is built as a positive one and then flipped. For a unipolar -0.6 the offset
    // is set again to +0.3, giving 0..0.6 before the inverter and -0.6..0 after it.
    const int inverter = s.add ("util.dcoffset", 0);
    s.set (inverter, "gain", -1.0f);
    s.set (lfo, "offset", bipolar ? 0.0f : -a / 2.0f);
    s.connect (lfo, "modOut", inverter, "modIn");
    return inverter;
}

// Searches by the stored index, not by position, and returns a pointer into the list, valid only
// while the list is not changed.
PresetOscillator* PresetPatchContext::findOscillator (int index)
{
    for (auto& o : oscillators)
        if (o.index == index)
            return &o;
    return nullptr;
}

// Puts a volume module behind the source and makes it the source's new output, so later stages and
// routeFilters continue from there. A second level link finds the stage present and shares it.
void PresetPatchContext::addLevelStage (PresetOscillator& record)
{
    if (record.levelModuleId >= 0)
        return;
    const int id = sketch.add ("util.volume", 2);
    record.levelModuleId = id;
    sketch.connect (record.outputId, record.outputPort, id, "audioIn");
    record.outputId = id;
    record.outputPort = "audioOut";
}

// Handles the links in list order, which is also the order of the dice draws made for their
// sources. A link to a missing filter or source is skipped before its modules are built.
void PresetPatchContext::addModulations()
{
    auto* list = preset.getProperty ("mods", {}).getArray();
    if (list == nullptr)
        return;
    auto& s = sketch;
    for (auto& entry : *list)
    {
        const auto dst = readTextProperty (entry, "dst", {});
        const bool bipolar = (bool) entry.getProperty ("bip", false);
        const float amt = readFloatProperty (entry, "amt", 0.0f);
        const auto& source = entry.getProperty ("src", {});
        // The target is checked first, so no source modules are left in the patch without a cable.
        const auto cableSource = [&] (float amount, int targetId, const juce::String& port) {
            if (targetId < 0)
                return;
            const int from = addModSource (source, amount, bipolar);
            if (from >= 0)
                s.connect (from, modSourceOutputPort (source), targetId, port);
        };

        if (dst == "cut")
        {
            const int f = readIntProperty (entry, "f", 1, -1000, 1000);
            if (f < 1 || f > 2)
                continue;
            const auto& slot = filters[f - 1];
            if (slot.moduleId < 0 || slot.moduleType == "filter.combfilter")
                continue;
            openFilterModDepth (slot.moduleId);
            // An amt of 2.5 gives a depth of 0.5, and from 5 upwards addModSource holds it at 1.
            cableSource (amt / 5.0f, slot.moduleId, filterModulationPort (slot.moduleType));
            continue;
        }

        auto* osc = findOscillator (readIntProperty (entry, "o", 1, -1000, 1000));
        if (osc == nullptr)
            continue;

        if (dst == "pitch" || dst == "shape")
        {
            // Index 0 takes no pitch or shape links; it also names its volume parameter level, as
            // the level branch below shows.
            if (osc->index == 0)
                continue;
            // An amt of 12 gives a depth of 0.2, and 60 is the largest that still has an effect.
            if (dst == "pitch")
                cableSource (amt / 60.0f, osc->moduleId, "pitchIn");
            else
            {
                s.set (osc->moduleId, "shapeMod", 100.0f);
                cableSource (1.0f, osc->moduleId, "shapeIn");
            }
        }
        else if (dst == "pan")
        {
            addPanning (*osc, 0.0f);
            // The pan module's id is read only after addPanning has run; if it is negative, the
            // link is dropped.
            cableSource (amt, osc->panModuleId, "panMod");
        }
        else if (dst == "level")
        {
            addLevelStage (*osc);
            const int scaler = s.add ("util.dcoffset", 0);
            // The link works on the square root of the level, so a level of 0.25 counts as 0.5.
            const float level = std::sqrt (juce::jmax (osc->level, 0.0f));
            float amount;
            if (level < 0.1f && amt > 0.0f)
            {
                // A silent source: the modulation alone opens it.
                s.set (osc->moduleId, osc->index == 0 ? "level" : "volume", juce::jlimit (0.0f, 1.0f, amt * amt));
                s.set (scaler, "offset", 0.0f);
                amount = 1.0f;
            }
            else
            {
                // The amount is taken relative to the level: amt 0.25 on a root of 0.5 gives 0.5.
                // The floor of 0.1 prevents a division by zero for a silent source with a negative
                // or zero amt. The offset of 1 keeps the normal volume while the modulation is at
                // 0.
                amount = juce::jlimit (-1.0f, 1.0f, amt / juce::jmax (level, 0.1f));
                s.set (scaler, "offset", 1.0f);
            }
            s.set (scaler, "gain", 1.0f);
            const int from = addModSource (source, amount, bipolar);
            if (from >= 0)
            {
                s.connect (from, modSourceOutputPort (source), scaler, "modIn");
                s.connect (scaler, "modOut", osc->levelModuleId, "volMod");
            }
        }
    }
}
} // namespace brimvale::presets
