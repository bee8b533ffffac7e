// The two filter slots of a preset build, their key tracking, and the routing
// of the sources through them into the final sum.

#include "generators/PresetPatchBuilder.h"

#include <cmath>

namespace brimvale::presets
{
// Fills the filters array that addModulations and routeFilters read, so it has to run before them.
// Entries beyond the second are ignored, and an entry that is not an object is skipped with its
// slot left as it was, so the second entry still lands in slot 1.
void PresetPatchContext::addFilters()
{
    auto* list = preset.getProperty ("flt", {}).getArray();
    if (list == nullptr)
        return;
    auto& s = sketch;
    for (int slot = 0; slot < 2 && slot < list->size(); ++slot)
    {
        const auto& f = list->getReference (slot);
        if (! f.isObject())
            continue;
        const auto kind = readTextProperty (f, "kind", "lp12");
        // Cutoff and resonance are both jittered before the kind is looked at, even for a notch
        // that has no use for the resonance. The dice therefore advance alike for all kinds, and
        // changing a kind does not alter later draws.
        const float cutoff = juce::jlimit (20.0f, 20000.0f, dice.scaleJitter (readFloatProperty (f, "cut", 1000.0f), 0.3f));
        const float res = dice.jitter (readFloatProperty (f, "res", 0.3f), 0.06f, 0.0f, 1.0f);
        const bool ends24 = kind.endsWith ("24");

        int id = -1;
        juce::String type;
        if (kind.startsWith ("lp") || kind.startsWith ("hp"))
        {
            type = kind.startsWith ("lp") ? "filter.lowpass" : "filter.highpass";
            id = s.add (type, 3);
            s.set (id, "cutoff", cutoff);
            // The factor keeps full resonance below the top: 1 is stored as 0.92.
            s.set (id, "resonance", res * 0.92f);
            s.setChoice (id, "slope", ends24 ? "24 dB/oct" : "12 dB/oct");
        }
        else if (kind == "bp")
        {
            type = "filter.svf";
            id = s.add (type, 3);
            s.set (id, "cutoff", cutoff);
            s.set (id, "resonance", res * 0.9f);
            s.setChoice (id, "mode", "Bandpass");
        }
        else if (kind == "notch")
        {
            type = "filter.notch";
            id = s.add (type, 3);
            s.set (id, "freq", cutoff);
        }
        else if (kind.startsWith ("ladder"))
        {
            type = "filter.ladder";
            id = s.add (type, 3);
            s.set (id, "cutoff", cutoff);
            s.set (id, "resonance", res * 0.9f);
            // Maps a drive of 0 to 1, 10 to 2.5 and 20 to 4; the limit of 5 is reached near 26.7.
            s.set (id, "drive", juce::jlimit (1.0f, 5.0f, readFloatProperty (f, "drive", 0.0f) / 20.0f * 3.0f + 1.0f));
            // For example, ladderhp24 selects 24dB HP and a plain ladder selects 12dB LP.
            s.setChoice (id, "mode", juce::String (ends24 ? "24dB " : "12dB ") + (kind.startsWith ("ladderhp") ? "HP" : "LP"));
        }
        else if (kind == "comb")
        {
            type = "filter.combfilter";
            id = s.add (type, 3);
            // The comb takes the cutoff as its frequency, with a lower ceiling of 8000. A
            // resonance of 0.5 becomes a feedback of 47.5, and pitchDepth stays 0 unless key
            // tracking opens it below.
            s.set (id, "freq", juce::jlimit (20.0f, 8000.0f, cutoff));
            s.set (id, "feedback", juce::jlimit (-99.0f, 99.0f, res * 95.0f));
            s.set (id, "pitchDepth", 0.0f);
        }
        else if (kind == "formant")
        {
            type = "filter.formant";
            id = s.add (type, 3);
            s.set (id, "vowel", readFloatProperty (f, "vowel", 50.0f));
            // Resonance uses only the upper part of the range: 0 gives 60, 0.5 gives 80 and 1
            // gives 100. The cutoff is not used for this kind.
            s.set (id, "resonance", juce::jlimit (0.0f, 100.0f, res * 40.0f + 60.0f));
        }

        // Stored before the key tracking is wired, because connectScaled calls openFilterModDepth,
        // which finds the filter by its id in this array.
        filters[slot] = { id, id >= 0 ? type : juce::String(), false };

        const float kt = readFloatProperty (f, "kt", 0.0f);
        if (id < 0 || type == "filter.formant" || std::abs (kt) <= 0.02f)
            continue;
        const int tracker = s.add ("util.keytrack", 0);
        if (type == "filter.combfilter")
        {
            // The comb carries the tracking amount in its own depth, so kt 0.5 sets 50 and the
            // cable needs no scaler; a negative kt ends at 0.
            s.set (id, "pitchDepth", juce::jlimit (0.0f, 100.0f, kt * 100.0f));
            s.connect (tracker, "modOut", id, "pitchIn");
        }
        else
            connectScaled (tracker, "modOut", kt, id, filterModulationPort (type));
    }
}

// Opens the filter's own modulation depth fully so that the strength of a link is set by its
// source alone. It acts once per slot, however many links arrive, and an id that belongs to no
// filter slot changes nothing. A comb is marked but has no depth set here.
void PresetPatchContext::openFilterModDepth (int filterId)
{
    for (auto& slot : filters)
    {
        if (slot.moduleId != filterId || slot.moduleId < 0 || slot.depthSet)
            continue;
        slot.depthSet = true;
        if (slot.moduleType == "filter.formant")
            sketch.set (slot.moduleId, "vowelMod", 100.0f);
        else if (slot.moduleType != "filter.combfilter")
            sketch.set (slot.moduleId, "modDepth", 100.0f);
    }
}

// Cables a source to a target at a given strength. A scale within 0.001 of 1 needs no extra
// module; otherwise a scaler sits between them, so 0.5 halves the signal and a scale of 3 is held
// at 2.
void PresetPatchContext::connectScaled (int fromId, const juce::String& fromPort, float scale, int toId, const juce::String& toPort)
{
    openFilterModDepth (toId);
    auto& s = sketch;
    if (std::abs (scale - 1.0f) < 0.001f)
    {
        s.connect (fromId, fromPort, toId, toPort);
        return;
    }
    const int scaler = s.add ("util.dcoffset", 0);
    s.set (scaler, "gain", juce::jlimit (-2.0f, 2.0f, scale));
    s.set (scaler, "offset", 0.0f);
    s.connect (fromId, fromPort, scaler, "modIn");
    s.connect (scaler, "modOut", toId, toPort);
}

// Runs after addModulations, since a level stage replaces a source's outputId and outputPort, and
// a cable made earlier would bypass that stage. What belongs in the final sum is collected in
// directOutputs.
void PresetPatchContext::routeFilters()
{
    auto& s = sketch;
    const int serial = readIntProperty (preset, "serial", 0, -1, 3);
    const int f1 = filters[0].moduleId, f2 = filters[1].moduleId;

    for (auto& o : oscillators)
    {
        const bool toF1 = (o.dest == "f1" || o.dest == "both") && f1 >= 0;
        const bool toF2 = (o.dest == "f2" || o.dest == "both") && f2 >= 0;
        if (toF1)
            s.connect (o.outputId, o.outputPort, f1, "audioIn");
        if (toF2)
            s.connect (o.outputId, o.outputPort, f2, "audioIn");
        // A source whose chosen filter does not exist goes straight to the sum, so it is still
        // heard. With both chosen and only one present, it passes through that one.
        if (! toF1 && ! toF2)
            directOutputs.push_back ({ o.outputId, o.outputPort });
    }

    // In series only the last filter reaches the sum, so the first is not heard twice. A source
    // aimed at the second filter alone still enters there. If either filter is missing, the
    // parallel branch below sums whichever exists.
    if (serial == 1 && f1 >= 0 && f2 >= 0)
    {
        s.connect (f1, "audioOut", f2, "audioIn");
        directOutputs.push_back ({ f2, "audioOut" });
    }
    else if (serial == 2 && f1 >= 0 && f2 >= 0)
    {
        s.connect (f2, "audioOut", f1, "audioIn");
        directOutputs.push_back ({ f1, "audioOut" });
    }
    else
    {
        if (f1 >= 0)
            directOutputs.push_back ({ f1, "audioOut" });
        if (f2 >= 0)
            directOutputs.push_back ({ f2, "audioOut" });
    }
}
} // namespace brimvale::presets
