/*
 * Turns the table of factory sound settings into programs whose data is in the fxp form written by
 * writeOriginalFxp. Each entry is copied into a patch and serialised under its name; the finished
 * list is kept for lookups by index or name.
 */
#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"

#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"

namespace brvl_pinecrest
{
OriginalPatch makeFactoryPatch (const FactoryProgramSettings::Sound& s)
{
    OriginalPatch p;
    for (int osc = 0; osc < 2; ++osc)
        for (int b = 0; b < 2; ++b)
        {
            // The tables hold both layers of oscillator 1, then both of oscillator 2, so index 2
            // is the first layer of the second.
            p.setWave (osc, b == 1, s.waves[osc * 2 + b]);
            p.setRange (osc, b == 1, s.ranges[osc * 2 + b]);
        }
    p.osc1Mix = s.mix[0];
    p.osc2Mix = s.mix[1];
    p.filterType = s.filterType;
    p.cutoff = s.cutoff;
    p.resonance = s.resonance;
    p.envDepth = s.envDepth;
    // The five numbers stand in the order attack, decay, sustain, fade, release, with fade before
    // release.
    const auto envelope = [] (const float* e) {
        PinecrestEnvelopeParams params;
        params.attack = e[0];
        params.decay = e[1];
        params.sustain = e[2];
        params.fade = e[3];
        params.release = e[4];
        return params;
    };
    p.ampEnvelope = envelope (s.amp);
    p.filterEnvelope = envelope (s.flt);
    p.lfoWave = s.lfoWave;
    p.lfoRate = s.lfoRate;
    p.lfoSync = s.lfoSync;
    p.lfoAttack = s.lfoAttack;
    for (int k = 0; k < numMatrixSlots; ++k)
        p.matrix[(size_t) k] = { s.matrix[k].source, s.matrix[k].destination, s.matrix[k].amount };
    p.volume = s.volume;
    p.velocity = s.velocity;
    p.glideMode = s.glideMode;
    p.glideTime = s.glideTime;
    p.glideBend = s.glideBend;
    p.drive = s.drive;
    p.spread = s.spread;
    p.detune = s.detune;
    p.balance = s.balance;
    p.voices = s.voices;
    p.chorusWet = s.chorusWet;
    p.chorusTime = s.chorusTime;
    p.chorusRate = s.chorusRate;
    return p;
}

const std::vector<FactoryProgram>& getFactoryPrograms()
{
    // Built on the first call, which does the whole conversion; later calls return the same list,
    // so references to it stay valid.
    static const std::vector<FactoryProgram> programs = [] {
        std::vector<FactoryProgram> list;
        for (const auto& entry : factoryProgramSettings)
            list.push_back (
                { entry.category, entry.name, writeOriginalFxp (makeFactoryPatch (entry.sound), entry.name) });
        return list;
    }();
    return programs;
}

// Compares names exactly and returns the first match, or -1, which callers must check before
// indexing.
int findFactoryProgram (const juce::String& name)
{
    const auto& programs = getFactoryPrograms();
    for (size_t i = 0; i < programs.size(); ++i)
        if (name == programs[i].name)
            return (int) i;
    return -1;
}
} // namespace brvl_pinecrest
