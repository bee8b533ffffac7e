#include "tools/render/DemoPatches.h"

namespace brimvale::render
{
namespace
{
void set (BrimvaleZuzaderAudioProcessor& p, int id, const char* param, float value)
{
    p.setModuleParameter (id, param, value);
}

void buildInit (BrimvaleZuzaderAudioProcessor& p) { p.initialisePatch(); }

void buildFmBell (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int modEnv = p.addModule ("util.adsr", 60, 60);
    const int modulator = p.addModule ("osc.basic", 60, 420);
    const int ampEnv = p.addModule ("util.adsr", 360, 60);
    const int carrier = p.addModule ("osc.basic", 360, 420);
    const int sum = p.addModule ("util.polysum", 660, 420);
    const int out = p.addModule ("io.audioOut", 960, 420);
    p.addCable (modEnv, "modOut", modulator, "envIn");
    p.addCable (modulator, "audioOut", carrier, "fmIn");
    p.addCable (ampEnv, "modOut", carrier, "envIn");
    p.addCable (carrier, "audioOut", sum, "audioIn");
    p.addCable (sum, "audioOut", out, "audioIn");

    set (p, modulator, "fmRatio", 3.5f);
    set (p, modulator, "volume", 0.6f);
    set (p, modEnv, "attack", 1.0f);
    set (p, modEnv, "decay", 900.0f);
    set (p, modEnv, "sustain", 0.1f);
    set (p, modEnv, "release", 600.0f);
    set (p, ampEnv, "attack", 2.0f);
    set (p, ampEnv, "decay", 2500.0f);
    set (p, ampEnv, "sustain", 0.0f);
    set (p, ampEnv, "release", 900.0f);
}

void buildLfoWobble (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int osc = p.addModule ("osc.basic", 60, 60);
    const int env = p.addModule ("util.adsr", 60, 420);
    const int lfo = p.addModule ("util.lfo", 360, 420);
    const int filter = p.addModule ("filter.lowpass", 360, 60);
    const int bell = p.addModule ("filter.bell", 660, 60);
    const int sum = p.addModule ("util.polysum", 960, 60);
    const int out = p.addModule ("io.audioOut", 1260, 60);
    p.addCable (env, "modOut", osc, "envIn");
    p.addCable (osc, "audioOut", filter, "audioIn");
    p.addCable (lfo, "modOut", filter, "modIn");
    p.addCable (filter, "audioOut", bell, "audioIn");
    p.addCable (bell, "audioOut", sum, "audioIn");
    p.addCable (sum, "audioOut", out, "audioIn");

    set (p, osc, "waveform", 3.0f);
    set (p, lfo, "rate", 3.0f);
    set (p, lfo, "waveform", 1.0f);
    set (p, filter, "cutoff", 600.0f);
    set (p, filter, "resonance", 0.6f);
    set (p, filter, "modDepth", 40.0f);
    set (p, bell, "freq", 180.0f);
    set (p, bell, "gain", 4.0f);
    set (p, env, "release", 400.0f);
    set (p, out, "softClip", 25.0f);
}
// The Lumaro card with its default sound, straight into the output.
void buildLumaroCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int card = p.addModule ("plugin.lumaro", 60, 60);
    const int out = p.addModule ("io.audioOut", 1500, 60);
    p.addCable (card, "audioOut", out, "audioIn");
}
// The Stormhold card with its default sound, straight into the output.
void buildStormholdCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int card = p.addModule ("plugin.stormhold", 60, 60);
    const int out = p.addModule ("io.audioOut", 1500, 60);
    p.addCable (card, "audioOut", out, "audioIn");
}
// The Wavelorn card with its default sound, straight into the output.
void buildWavelornCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int card = p.addModule ("plugin.wavelorn", 60, 60);
    const int out = p.addModule ("io.audioOut", 1500, 60);
    p.addCable (card, "audioOut", out, "audioIn");
}
} // namespace

SubtractiveChain addSubtractiveChain (BrimvaleZuzaderAudioProcessor& p, bool filterEnvelope)
{
    p.clearPatch();
    SubtractiveChain c;
    c.osc = p.addModule ("osc.basic", 60, 60);
    c.ampEnv = p.addModule ("util.adsr", 60, 420);
    if (filterEnvelope)
        c.filterEnv = p.addModule ("util.adsr", 360, 420);
    c.filter = p.addModule ("filter.lowpass", 360, 60);
    c.sum = p.addModule ("util.polysum", 660, 60);
    c.out = p.addModule ("io.audioOut", 960, 60);
    p.addCable (c.ampEnv, "modOut", c.osc, "envIn");
    p.addCable (c.osc, "audioOut", c.filter, "audioIn");
    if (filterEnvelope)
        p.addCable (c.filterEnv, "modOut", c.filter, "modIn");
    p.addCable (c.filter, "audioOut", c.sum, "audioIn");
    p.addCable (c.sum, "audioOut", c.out, "audioIn");
    return c;
}

void buildSubtractivePoly (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    const auto [osc, ampEnv, filterEnv, filter, sum, out] = addSubtractiveChain (p, true);

    set (p, osc, "waveform", 2.0f);
    set (p, ampEnv, "attack", 8.0f);
    set (p, ampEnv, "decay", 400.0f);
    set (p, ampEnv, "sustain", 0.6f);
    set (p, ampEnv, "release", 700.0f);
    set (p, filterEnv, "attack", 3.0f);
    set (p, filterEnv, "decay", 600.0f);
    set (p, filterEnv, "sustain", 0.2f);
    set (p, filterEnv, "release", 700.0f);
    set (p, filter, "cutoff", 700.0f);
    set (p, filter, "resonance", 0.35f);
    set (p, filter, "slope", 1.0f);
    set (p, filter, "modDepth", 50.0f);
    set (p, sum, "amount", 0.4f);
    set (p, out, "softClip", 25.0f);
}

const std::vector<DemoPatch>& getDemoPatches()
{
    static const std::vector<DemoPatch> patches {
        { "init", buildInit },
        { "subtractive-poly", buildSubtractivePoly },
        { "fm-bell", buildFmBell },
        { "lfo-wobble", buildLfoWobble },
        { "lumaro-card", buildLumaroCard },
        { "stormhold-card", buildStormholdCard },
        { "wavelorn-card", buildWavelornCard },
    };
    return patches;
}

juce::String writeDemoPatches (const juce::File& folder)
{
    if (! folder.createDirectory())
        return "cannot create the folder " + folder.getFullPathName();
    for (auto& demo : getDemoPatches())
    {
        BrimvaleZuzaderAudioProcessor processor;
        demo.build (processor);
        processor.patchName = demo.name;
        const auto file = folder.getChildFile (juce::String (demo.name) + ".brim");
        if (! processor.savePatchFile (file))
            return "cannot write " + file.getFullPathName();
    }
    return {};
}
} // namespace brimvale::render
