/*
 * Links the patch's modulation slots to numeric source and destination ids. buildModulationMaps
 * turns positions in the value lists into ids by matching names, bindPatchParameters finds where
 * the parameters of each slot and step lie, and readModSlots combines both to fill a layer's six
 * slots from the current values. The maps and index tables therefore have to be filled before
 * slots are read. With the names resolved ahead, reading a slot takes only array lookups and
 * arithmetic, no string work.
 */
#include "hosted/wavelorn/engine/WavelornEngine.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/model/ValueLists.h"

namespace brvl_wavelorn
{
namespace
{
// The engines' internal ids, matched by name against the value lists.
const char* const sourceNames[34] = {
    "Pitch Bend",    "Chan Pressure",   "Mod Wheel",      "Breath",         "Controller 3",  "Foot Pedal",
    "Data Entry",    "Balance",         "Controller 9",   "Expression",     "Controller 12", "Controller 13",
    "Controller 14", "Controller 15",   "Controller 16",  "Hold Pedal",     "Portamento Sw", "Sost Pedal",
    "Amp Envelope",  "Filter Envelope", "Envelope 3",     "Envelope 4",     "LFO 1 bipolar", "LFO 2 bipolar",
    "LFO 3 bipolar", "LFO 1 unipolar",  "LFO 2 unipolar", "LFO 3 unipolar", "Velocity On",   "Velocity Off",
    "Key Follow",    "Random",          "1% constant",    "10% constant"
};

// A name's position plus one is its id, and the voice render indexes its modulation array with
// that id: "Osc 1 Shape/Index" is 4 and read as d[4], "Amp Env Attack" is 37 and starts the
// amplifier envelope's block of five. Inserting or reordering a name would therefore move
// modulation to another target.
const char* const destinationNames[66] = { "Patch Volume",
                                           "Panorama",
                                           "Transpose",
                                           "Osc 1 Shape/Index",
                                           "Osc 1 Pulse Width",
                                           "Osc 1 Pitch",
                                           "Osc 1 Wavetable Index",
                                           "Osc 2 Shape/Index",
                                           "Osc 2 Pulse Width",
                                           "Osc 2 Pitch",
                                           "Osc 2 Detune",
                                           "Osc 2 FM Amount",
                                           "FiltEnv > Osc 2 Pitch",
                                           "FiltEnv>FM/Sync",
                                           "Osc 2 Wavetable Index",
                                           "Osc Balance",
                                           "Sub Osc Volume",
                                           "Osc Volume",
                                           "Noise Volume",
                                           "Ring Modulator",
                                           "Osc 3 Volume",
                                           "Osc 3 Pitch",
                                           "Noise Color",
                                           "Punch Intensity",
                                           "Filter 1 Cutoff",
                                           "Filter 2 Cutoff",
                                           "Filter 1 Resonance",
                                           "Filter 2 Resonance",
                                           "Filter 1 Env Amount",
                                           "Filter 2 Env Amount",
                                           "Filter Balance",
                                           "Filter Env Attack",
                                           "Filter Env Decay",
                                           "Filter Env Sustain",
                                           "Filter Env Slope",
                                           "Filter Env Release",
                                           "Amp Env Attack",
                                           "Amp Env Decay",
                                           "Amp Env Sustain",
                                           "Amp Env Slope",
                                           "Amp Env Release",
                                           "LFO 1 Rate",
                                           "LFO 1 Contour",
                                           "LFO 1>Osc 1 Pitch",
                                           "LFO 1>Osc 2 Pitch",
                                           "LFO 1>Pulse Width",
                                           "LFO 1>Resonance",
                                           "LFO 1>Filter Gain",
                                           "LFO 1 Assign Amt",
                                           "LFO 2 Rate",
                                           "LFO 2 Contour",
                                           "LFO 2>Shape",
                                           "LFO 2>FM Amount",
                                           "LFO 2>Cutoff 1",
                                           "LFO 2>Cutoff 2",
                                           "LFO 2>Panorama",
                                           "LFO 2 Assign Amt",
                                           "LFO 3 Rate",
                                           "LFO 3 Assign Amt",
                                           "Chorus Mix",
                                           "Delay Send",
                                           "Reverb Send",
                                           "Phaser Mix",
                                           "Distortion Intensity",
                                           "Filterbank Freq",
                                           "Filterbank Reso" };

// Fills map so that a list position gives an id from 1 to count. Positions past the end of the
// list, and texts that equal none of the names, stay 0, meaning no connection. The comparison is
// exact, so a changed space or capital in either table silently disconnects that entry.
void fillMap (int (&map)[128], const juce::StringArray& list, const char* const* names, int count)
{
    for (auto& m : map)
        m = 0;
    for (int i = 0; i < std::min (list.size(), 128); ++i)
        for (int id = 1; id <= count; ++id)
            if (list[i] == names[id - 1])
            {
                map[i] = id;
                break;
            }
}
} // namespace

void Engine::buildModulationMaps() noexcept
{
    fillMap (destMap, getValueTextList ("modmatrixDest"), destinationNames, 66);
    fillMap (sourceMap, getValueTextList ("modmatrixSource"), sourceNames, 34);
}

// An empty liveValue is allowed and leaves every source pointer null.
void Engine::bindPatchParameters (const std::function<std::atomic<float>*(const juce::String&)>& liveValue)
{
    const auto& defs = getPatchParameterDefs();
    for (size_t i = 0; i < defs.size(); ++i)
        paramSources[i] = liveValue ? liveValue (defs[i].id) : nullptr;

    for (int s = 1; s <= 6; ++s)
    {
        const juce::String p = "Assign" + juce::String (s);
        auto index = [] (const juce::String& id) { return findPatchParameterIndex (id); };
        auto either = [&] (const char* numbered, const char* plain) {
            const int i = index (p + numbered);
            return i >= 0 ? i : index (p + plain);
        };
        // Layout of a slot's row: 0 is the source, 1 to 3 the destinations, 4 to 6 their amounts.
        // readModSlots relies on it when it reads x[1 + t] and x[4 + t] as a pair. A parameter
        // that isn't found gives a negative index, which is later read as a fallback value.
        int* x = slotParamIndices[s - 1];
        x[0] = index (p + "Source");
        // Some slots number their first destination and amount and others don't, so the numbered
        // id is tried first and the plain one second.
        x[1] = either ("Destination1", "Destination");
        x[2] = index (p + "Destination2");
        x[3] = index (p + "Destination3");
        x[4] = either ("Amount1", "Amount");
        x[5] = index (p + "Amount2");
        x[6] = index (p + "Amount3");
    }
    for (int n = 1; n <= 32; ++n)
    {
        const juce::String p = "Step" + juce::String (n);
        stepParamIndices[n - 1][0] = findPatchParameterIndex (p + "Length");
        stepParamIndices[n - 1][1] = findPatchParameterIndex (p + "Velocity");
        stepParamIndices[n - 1][2] = findPatchParameterIndex (p + "Bitfield");
    }
    parametersBound = true;
    // The layers' derived values and the choice of current layer date from the former binding, so
    // both are marked as out of date.
    for (auto& lp : layerParams)
        lp.fresh = false;
    currentLayerIndex = -1;
}

void Engine::readModSlots (LayerParams& p) noexcept
{
    // The gain applies after the amount is limited to -1..1. A stored 127 gives 63/64 = 0.984,
    // which becomes 0.992 in the original engine and 0.496 in the other; a stored 0 gives about
    // -1.008 or -0.504.
    const float g = original ? 128.0f / 127.0f : 64.0f / 127.0f;
    auto read = [this] (int index, float fallback) {
        return index >= 0 && currentValues != nullptr ? currentValues[index] : fallback;
    };
    auto mapped = [] (const int (&map)[128], float v) {
        // Tested before the conversion, because turning NaN or infinity into an int is undefined.
        if (! std::isfinite (v))
            return 0;
        // Rounds to the nearest list position, so 2.9 reads entry 3; positions outside 0..127
        // count as unconnected.
        const int r = (int) std::nearbyint (v);
        return r >= 0 && r <= 127 ? map[r] : 0;
    };
    for (int s = 0; s < 6; ++s)
    {
        const int* x = slotParamIndices[s];
        auto& slot = p.slots[s];
        slot.sourceId = mapped (sourceMap, read (x[0], 0.0f));
        for (int t = 0; t < 3; ++t)
        {
            slot.destinationId[t] = mapped (destMap, read (x[1 + t], 0.0f));
            // 64 is the centre, meaning no modulation. It is also the fallback, so a slot without
            // a second or third amount parameter contributes nothing, whatever its destination
            // maps to.
            slot.amount[t] = juce::jlimit (-1.0f, 1.0f, (read (x[4 + t], 64.0f) - 64.0f) / 64.0f) * g;
        }
    }
}

} // namespace brvl_wavelorn
