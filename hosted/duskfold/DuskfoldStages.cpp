/*
 * Describes, runs and lays out four audio effects as separate modules. One template holds a unit,
 * pushes the module's parameters into it when a value has moved, and then runs a single stereo
 * sample through it. The descriptor functions list the parameters in the order the unit's apply
 * function expects, since values travel between the two by index alone. The layout function places
 * the modules in signal order, copies values from a hosted processor and cables them up; the split
 * of a card calls it and reports the two outer ends as ports.
 */
#include "hosted/duskfold/DuskfoldStages.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/duskfold/DuskfoldProcessor.h"
#include "hosting/HostedRegistration.h"

#include <cmath>
#include <limits>
#include <vector>

namespace brimvale::plugins::duskfold
{
namespace
{
namespace units = brvl_duskfold::dsk83;

// The id made here has to match the type strings in layOutDuskfoldChain, which asks the placer for
// modules by that name. Positions 0 to 3 give sort orders 400 to 403, so a sorted list shows the
// stages in signal order.
ModuleInfo makeStageInfo (const char* part, const char* partName, int position, const char* description)
{
    ModuleInfo info;
    info.id = juce::String ("plugin.duskfold.") + part;
    info.name = pluginPartDisplayName ("duskfold", partName);
    info.description = description;
    info.category = 3;
    info.sortOrder = 400 + position;
    info.colour = makeHostedPluginInfo ("duskfold").colour;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

ParamInfo logParam (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit)
{
    return ParamInfo (id, name, lo, hi, def, row, unit, true);
}

// One unit, driven by its descriptor's parameters in the card rack's order.
template <typename Unit, void (*apply) (Unit&, const float*) noexcept>
class StageModule : public StageModuleBase
{
public:
    brvl_opaltone::opltfx::FxBase& getUnit() noexcept override { return unit; }

    // The unit is prepared for blocks of one sample because process hands it exactly one at a
    // time.
    void prepare (double newSampleRate) override
    {
        SynthModule::prepare (newSampleRate);
        unit.prepare (newSampleRate, 1);
        // Not-a-number compares unequal to everything, so the first process call sees each
        // parameter as changed and applies the full set. This is also the one place that sizes the
        // cache, so process never allocates.
        lastValues.assign ((size_t) getNumParams(), std::numeric_limits<float>::quiet_NaN());
    }

    // The cached values stay, so the next process call does not apply the parameters again unless
    // one has moved.
    void reset() override { unit.reset(); }
    int getVoiceMode() const override { return 0; }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        // Before prepare has run the cache is empty and the count is 0, so no index goes out of
        // range and no values are applied.
        const int count = juce::jmin (getNumParams(), (int) lastValues.size());
        bool changed = false;
        for (int i = 0; i < count; ++i)
        {
            const float v = getParamValue (i);
            if (! (v == lastValues[(size_t) i]))
            {
                lastValues[(size_t) i] = v;
                changed = true;
            }
        }
        // One moved value sends the whole array, because the apply function takes all values of
        // its unit at once. On most samples nothing moved and the call is skipped.
        if (changed)
            apply (unit, lastValues.data());

        // A sample that is not a number would stay in the unit's lines for good.
        float left = std::isfinite (in[0].left) ? in[0].left : 0.0f;
        float right = std::isfinite (in[0].right) ? in[0].right : 0.0f;
        // The unit works in place on the two locals, so `in` and `out` may be the same frame.
        brvl_opaltone::runUnit (unit, &left, &right, 1);
        out[0] = { left, right };
    }

    Unit unit;
    std::vector<float> lastValues;
};

using ChorusStage = StageModule<units::Chorus, brvl_opaltone::applyChorusValues>;
using DelayStage = StageModule<units::Delay, brvl_opaltone::applyDelayValues>;
using PhaserStage = StageModule<units::Phaser, brvl_opaltone::applyPhaserValues>;
using ReverbStage = StageModule<units::Reverb, brvl_opaltone::applyReverbValues>;
} // namespace

// List position is what StageModule passes on: "On" is index 0 and "Unison" index 6 in the array
// given to applyChorusValues. Moving a line here without moving it there would send values to the
// wrong setting.
ModuleInfo makeChorusStageInfo()
{
    auto info = makeStageInfo ("chorus", "Chorus", 0,
                               "Duskfold's (and Opaltone's) chorus: a modulated delay line per channel, the LFO phase "
                               "offset between them is Spread, and Unison reads 1-6 taps for an ensemble.");
    info.params = { makeOffOnParam ("chorusOn", "On", 1, 0),
                    logParam ("chorusRate", "Rate", 0.1f, 10.0f, 0.5f, 0, "Hz"),
                    ParamInfo ("chorusDepth", "Depth", 0.0f, 100.0f, 50.0f, 0, "%"),
                    ParamInfo ("chorusDelay", "Delay", 1.0f, 20.0f, 7.0f, 0, "ms"),
                    ParamInfo ("chorusSpread", "Spread", 0.0f, 100.0f, 50.0f, 1, "%"),
                    ParamInfo ("chorusMix", "Mix", 0.0f, 100.0f, 50.0f, 1, "%"),
                    ParamInfo ("chorusVoices", "Unison", 1.0f, 6.0f, 1.0f, 1, {}, false, 1.0f) };
    return info;
}

ModuleInfo makeDelayStageInfo()
{
    auto info = makeStageInfo ("delay", "Delay", 1,
                               "The stereo delay with its own time per channel and a high-pass in the feedback loop. "
                               "Self-Feedback lets Feedback above 1.00 run away into self-oscillation.");
    info.params = { makeOffOnParam ("delayOn", "On", 1, 0),
                    logParam ("delayTimeL", "Time L", 20.0f, 2000.0f, 250.0f, 0, "ms"),
                    logParam ("delayTimeR", "Time R", 20.0f, 2000.0f, 375.0f, 0, "ms"),
                    ParamInfo ("delayFeedback", "Feedback", 0.0f, 1.2f, 0.3f, 0),
                    logParam ("delayHighPass", "High-Pass", 20.0f, 2000.0f, 100.0f, 1, "Hz"),
                    ParamInfo ("delayMix", "Mix", 0.0f, 100.0f, 35.0f, 1, "%"),
                    makeOffOnParam ("delaySelfFeedback", "Self-Fb", 0, 1) };
    return info;
}

// "Stages" sits at index 5 and "Mix" at 6, and the order matters as it does for the chorus.
ModuleInfo makePhaserStageInfo()
{
    auto info = makeStageInfo ("phaser", "Phaser", 2,
                               "2-12 allpass stages per channel swept by an LFO around Center, with feedback.");
    info.params = { makeOffOnParam ("phaserOn", "On", 0, 0),
                    logParam ("phaserRate", "Rate", 0.05f, 10.0f, 0.5f, 0, "Hz"),
                    ParamInfo ("phaserDepth", "Depth", 0.0f, 100.0f, 50.0f, 0, "%"),
                    logParam ("phaserCentre", "Center", 100.0f, 10000.0f, 800.0f, 0, "Hz"),
                    ParamInfo ("phaserFeedback", "Feedback", 0.0f, 100.0f, 20.0f, 1, "%"),
                    ParamInfo::makeStepped ("phaserStages", "Stages", { "2", "4", "6", "8", "10", "12" }, 1, 1),
                    ParamInfo ("phaserMix", "Mix", 0.0f, 100.0f, 50.0f, 1, "%") };
    return info;
}

ModuleInfo makeReverbStageInfo()
{
    auto info = makeStageInfo ("reverb", "Reverb", 3,
                               "The modulated diffusion reverb, with Freeze holding the tail indefinitely.");
    info.params = { makeOffOnParam ("reverbOn", "On", 1, 0),
                    logParam ("reverbSize", "Size", 0.1f, 8.0f, 1.0f, 0, ""),
                    ParamInfo ("reverbFeedback", "Feedback", 0.0f, 1.2f, 0.7f, 0),
                    ParamInfo ("reverbDamping", "Damping", 0.0f, 100.0f, 40.0f, 0, "%"),
                    logParam ("reverbModRate", "Mod Rate", 0.01f, 8.0f, 0.25f, 1, "Hz"),
                    ParamInfo ("reverbModDepth", "Mod Depth", 0.0f, 50.0f, 4.0f, 1),
                    makeOffOnParam ("reverbFreeze", "Freeze", 0, 1),
                    ParamInfo ("reverbMix", "Mix", 0.0f, 100.0f, 35.0f, 1, "%") };
    return info;
}

// Placement comes first for all four, and only a complete chain gets values and cables. At dx = 0
// the stages land at x = 0, 300, 600 and 900.
std::array<int, 4> layOutDuskfoldChain (PatchPlacer& placer, juce::AudioProcessor& hosted, int dx, int dy,
                                        const std::function<juce::String (const juce::String&)>& idMap)
{
    static const char* const types[4] = { "plugin.duskfold.chorus", "plugin.duskfold.delay",
                                          "plugin.duskfold.phaser", "plugin.duskfold.reverb" };
    std::array<int, 4> ids { -1, -1, -1, -1 };
    for (int i = 0; i < 4; ++i)
        ids[(size_t) i] = placer.add (types[i], dx + 300 * i, dy);
    if (std::find (ids.begin(), ids.end(), -1) != ids.end())
    {
        // Undoes a partial chain. With ids 7, -1, 8, 9 the modules 7, 8 and 9 are removed and the
        // caller gets four times -1.
        for (int& id : ids)
            if (id >= 0)
            {
                placer.processor.removeModule (id);
                id = -1;
            }
        return ids;
    }

    // Stays an empty function when no idMap was given. The lambda holds idMap by reference, which
    // is enough because it is used up before this function returns.
    std::function<juce::String (const ParamInfo&)> renaming;
    if (idMap)
        renaming = [&idMap] (const ParamInfo& p) { return idMap (p.id); };
    for (const int id : ids)
        placer.copyParamsFromPlugin (id, hosted, renaming);
    // Four stages need three cables, so the loop stops before the last one, which has no
    // successor.
    for (int i = 0; i < 3; ++i)
        placer.connect (ids[(size_t) i], "audioOut", ids[(size_t) i + 1], "audioIn");
    return ids;
}

// Testing the first id is sufficient, since the layout returns either four valid ids or four times
// -1.
PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                           juce::Point<int> at)
{
    PatchPlacer placer (patch, at);
    const auto ids = layOutDuskfoldChain (placer, hosted, 0, 0);
    PatchPorts ports;
    if (ids[0] < 0)
        return ports;
    ports.name = "Duskfold";
    ports.audioIns.push_back ({ ids[0], "audioIn" });
    ports.audioOuts.push_back ({ ids[3], "audioOut" });
    return ports;
}
} // namespace brimvale::plugins::duskfold

namespace
{
using namespace brimvale::plugins::duskfold;
using DuskfoldChorusModule = brimvale::plugins::duskfold::ChorusStage;
using DuskfoldDelayModule = brimvale::plugins::duskfold::DelayStage;
using DuskfoldPhaserModule = brimvale::plugins::duskfold::PhaserStage;
using DuskfoldReverbModule = brimvale::plugins::duskfold::ReverbStage;
} // namespace

BRIMVALE_REGISTER_MODULE (DuskfoldChorusModule, makeChorusStageInfo)
BRIMVALE_REGISTER_MODULE (DuskfoldDelayModule, makeDelayStageInfo)
BRIMVALE_REGISTER_MODULE (DuskfoldPhaserModule, makePhaserStageInfo)
BRIMVALE_REGISTER_MODULE (DuskfoldReverbModule, makeReverbStageInfo)
