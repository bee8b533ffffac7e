// Tesselwave taken apart: the eleven stage modules placed, given the card's
// settings, curves and wavetables, and wired to play what the card plays.

#include "hosted/tesselwave/modules/TesselwaveSplit.h"

#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosted/tesselwave/modules/TesselwaveStageModules.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_tesselwave
{
namespace
{
using brimvale::plugins::PatchPlacer;
using brimvale::plugins::PatchPorts;

// Wraps the placer so the builder below can go on when a module is refused: a negative id passes
// through set and cable without effect, and no caller has to check it.
struct Stages
{
    PatchPlacer& placer;
    juce::AudioProcessor& hosted;

    float h (const juce::String& id, float fallback) const
    {
        const float v = brimvale::plugins::getPluginParamValue (hosted, id, fallback);
        // NaN or infinity from the plugin is replaced by the fallback, so it never gets into the
        // patch's settings.
        return std::isfinite (v) ? v : fallback;
    }

    // A module that could not be added gets no settings and no cables.
    int add (const char* part, int dx, int dy)
    {
        const int id = placer.add (juce::String ("plugin.tesselwave.") + part, dx, dy);
        if (id >= 0)
            placer.copyParamsFromPlugin (id, hosted);
        return id;
    }
    void set (int module, const juce::String& id, float value)
    {
        if (module >= 0)
            placer.setParam (module, id, value);
    }
    void cable (int from, const char* fromPort, int to, const char* toPort)
    {
        if (from >= 0 && to >= 0)
            placer.connect (from, fromPort, to, toPort);
    }
};

// The slot's frames laid end to end, each frame cut or padded to the cycle.
void copySlotTable (TesselwaveOscModule& osc, const TranswaveAudioProcessor& source, int slot)
{
    const auto table = source.getSlotTable (slot);
    if (table == nullptr || table->numFrames < 1 || table->cycleSize < 1)
        return;
    const int n = table->numFrames, c = table->cycleSize;
    juce::AudioBuffer<float> buffer (1, n * c);
    // A new AudioBuffer is not zeroed by itself. Clearing it makes the padding after a short
    // frame, and any frame missing from the list, silent.
    buffer.clear();
    for (int i = 0; i < n && i < (int) table->frames.size(); ++i)
    {
        const auto& frame = table->frames[(size_t) i];
        buffer.copyFrom (0, i * c, frame.data(), std::min (c, (int) frame.size()));
    }
    osc.loadTable (buffer, c);
}
} // namespace

// Builds from the source of modulation towards the output, adding both ends of a cable before
// connecting them. Returns the outer connections: the reverb's output and the Midi inputs of the
// two oscillators.
PatchPorts buildTesselwavePatch (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                 juce::Point<int> origin)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    PatchPlacer placer (patch, origin);
    Stages s { placer, hosted };

    // Null when the hosted processor is of another type. The modules are still placed and set from
    // its parameters, but curves and wavetables are left at their defaults.
    auto* tesselwave = dynamic_cast<TranswaveAudioProcessor*> (&hosted);
    const bool mono = s.h ("mono", 0.0f) > 0.5f;
    const bool perVoiceFilter = s.h ("filterPerVoice", 0.0f) > 0.5f;

    const int scanner = s.add ("scanner", 0, 300);
    if (tesselwave != nullptr && scanner >= 0)
        if (auto* module = dynamic_cast<TesselwaveScannerModule*> (placer.getModule (scanner)))
            for (int i = 0; i < numCurvePoints; ++i)
            {
                module->curveA.set (i, juce::jlimit (0.0f, 1.0f, tesselwave->getEvoPoint (i, false)));
                module->curveB.set (i, juce::jlimit (0.0f, 1.0f, tesselwave->getEvoPoint (i, true)));
            }

    // The four envelopes are the same module fed from differently named plugin parameters, so each
    // row lists the names to read and the column to stand in.
    struct EnvelopeRow
    {
        const char* attack;
        const char* decay;
        const char* sustain;
        const char* release;
        int dx;
    };
    static constexpr EnvelopeRow rows[] = { { "attack", "decay", "sustain", "release", 600 },
                                            { "attack2", "decay2", "sustain2", "release2", 900 },
                                            { "filterAtt", "filterDec", "filterSus", "filterRel", 1200 },
                                            { "twAtt", "twDec", "twSus", "twRel", 0 } };
    int env[4] {};
    for (int i = 0; i < 4; ++i)
    {
        const auto& row = rows[i];
        // Added through the placer directly, without the parameter copy in Stages::add: each
        // envelope's values come from its own row instead.
        env[i] = placer.add ("plugin.tesselwave.env", row.dx, 900);
        s.set (env[i], "attack", s.h (row.attack, 0.01f));
        s.set (env[i], "decay", s.h (row.decay, 0.3f));
        s.set (env[i], "sustain", s.h (row.sustain, 0.8f));
        s.set (env[i], "release", s.h (row.release, 0.5f));
    }
    // These names depend on the order of the rows above; reordering the table means changing the
    // indices here.
    const int ampA = env[0], ampB = env[1], filterEnv = env[2], twEnv = env[3];
    s.cable (twEnv, "envOut", scanner, "twIn");

    const int pitchEnv = placer.add ("plugin.tesselwave.pitchenv", 0, 0);
    s.set (pitchEnv, "amount", s.h ("pitchEnvAmt", 0.0f));
    s.set (pitchEnv, "decay", s.h ("pitchEnvDec", 0.3f));

    const int lfos = s.add ("lfos", 0, -260);

    int osc[2] {};
    for (int slot = 0; slot < 2; ++slot)
    {
        const bool b = slot == 1;
        const int o = osc[slot] = s.add ("osc", 300, 560 * slot);
        s.set (o, "role", (float) slot);
        // The plugin counts octaves from -2 to +2 while the knob stores an index from 0, so octave
        // -1 becomes 1 and the fallback 0 becomes 2.
        s.set (o, "octave", s.h (b ? "octaveB" : "octaveA", 0.0f) + 2.0f);
        s.set (o, "wtSmooth", s.h (b ? "wtSmoothB" : "wtSmooth", 0.0f));
        // Indices again: 0 is one voice and 15 is sixteen.
        s.set (o, "voices", mono ? 0.0f : 15.0f);
        s.set (o, "cycle", s.h (b ? "cycleSizeB" : "cycleSizeA", 2048.0f));
        if (tesselwave != nullptr && o >= 0)
            if (auto* module = dynamic_cast<TesselwaveOscModule*> (placer.getModule (o)))
            {
                // The size the table really has takes precedence over the parameter. It is set
                // before the copy because a saved table is later cut again by this setting.
                if (const auto table = tesselwave->getSlotTable (slot))
                    s.set (o, "cycle", (float) table->cycleSize);
                copySlotTable (*module, *tesselwave, slot);
            }
        s.cable (pitchEnv, "pitchOut", o, "pitchIn");
        s.cable (lfos, "pitchOut", o, "pitchIn");
    }
    s.cable (scanner, "posA", osc[0], "posIn");
    s.cable (scanner, "posB", osc[1], "posIn");
    s.cable (scanner, "offsetOut", osc[0], "offsetIn");
    s.cable (scanner, "offsetOut", osc[1], "offsetIn");
    // One way only: B takes A's phase and frame jumps, and A knows nothing of B.
    s.cable (osc[0], "linkOut", osc[1], "linkIn");

    const int mixer = s.add ("mixer", 600, 300);
    s.cable (osc[0], "audioOut", mixer, "aIn");
    s.cable (osc[1], "audioOut", mixer, "bIn");
    s.cable (osc[0], "ringOut", mixer, "aRing");
    s.cable (osc[1], "ringOut", mixer, "bRing");
    s.cable (ampA, "envOut", mixer, "envA");
    s.cable (ampB, "envOut", mixer, "envB");

    const int bus = s.add ("bus", 1200, 300);
    // The two filters sit at different points of the chain: the per-voice one between mixer and
    // bus, the other between bus and chorus.
    const int filter = perVoiceFilter ? s.add ("filter", 900, 300) : s.add ("busfilter", 1500, 300);
    s.cable (filterEnv, "envOut", filter, "envIn");
    s.cable (lfos, "filterOut", filter, "lfoIn");

    const int chorus = s.add ("chorus", 1800, 300);
    const int reverb = s.add ("reverb", 2100, 300);

    if (perVoiceFilter)
    {
        // The per-voice filter gets the transwave envelope after the scanner has applied amount
        // and velocity, whereas the bus filter below takes it straight from the envelope.
        s.cable (scanner, "twMod", filter, "twIn");
        s.cable (mixer, "audioOut", filter, "audioIn");
        s.cable (filter, "audioOut", bus, "audioIn");
        s.cable (bus, "audioOut", chorus, "audioIn");
    }
    else
    {
        s.cable (twEnv, "envOut", filter, "twIn");
        // Only the bus filter is given amp envelope A's active signal; the per-voice filter is
        // wired without one.
        s.cable (ampA, "activeOut", filter, "activeIn");
        s.cable (mixer, "audioOut", bus, "audioIn");
        s.cable (bus, "audioOut", filter, "audioIn");
        s.cable (filter, "audioOut", chorus, "audioIn");
    }
    s.cable (chorus, "audioOut", reverb, "audioIn");

    PatchPorts ports;
    ports.name = "Tesselwave";
    ports.audioOuts.push_back ({ reverb, "audioOut" });
    ports.midiIns.push_back ({ osc[0], "addMidiIn" });
    ports.midiIns.push_back ({ osc[1], "addMidiIn" });
    return ports;
}
} // namespace brvl_tesselwave
