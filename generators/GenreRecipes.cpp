// The genre recipes of the registry: Psychill mono lines, four-operator slow
// FM, the Atmospheric pads, bells and keys, and the Spectra chord pad. Every
// draw is taken into a local before it is used, so the order of the dice is
// the order of the statements.

#include "generators/EffectChains.h"
#include "generators/RecipeBlocks.h"
#include "generators/Recipes.h"

#include "modules/osc/WarpOscModule.h"

#include <cmath>
#include <complex>

namespace brimvale::presets
{
namespace
{
float u (Dice& d) { return d.nextFloat(); }

void set (PatchSketch& s, int id, const char* param, float value) { setSketchParam (s, id, param, value); }

// Adds a reverb card with drawn settings and returns its id without wiring it; the caller appends
// it to the chain. The wet amount runs from wetBase up to wetBase + wetScale, so (12, 14) gives 14
// to 26 and (5, 5) gives 5 to 10.
int addReverb (PatchSketch& s, int column, Dice& d, float wetScale, float wetBase)
{
    const int reverb = s.add ("fx.reverb", column);
    set (s, reverb, "roomSize", u (d) * 35.0f + 35.0f);
    set (s, reverb, "decay", u (d) * 1.8f + 1.2f);
    set (s, reverb, "dryWet", u (d) * wetScale + wetBase);
    return reverb;
}
} // namespace

// Builds one line from a warp oscillator into a ladder filter, with one envelope on the oscillator
// and another on the filter cutoff, then the effect chain. Variant 0 is the bass, 1 the lead and
// any other value the arp. Some draws sit inside a conditional and are taken just for the variant
// that needs them, so the variants of one seed part ways in the stream; adding or moving a draw
// shifts the values drawn after it.
juce::String buildPsyPatch (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, int variant)
{
    const bool bass = variant == 0, lead = variant == 1, arp = ! bass && ! lead;
    PatchSketch s (processor);
    Dice d (seed ^ 0x9517u);

    const int ampEnv = s.add ("util.adsr", 0);
    set (s, ampEnv, "attack", 1);
    set (s, ampEnv, "decay", lead ? u (d) * 800.0f + 400.0f : u (d) * 150.0f + 110.0f);
    set (s, ampEnv, "sustain", lead ? u (d) * 0.35f + 0.5f : u (d) * 0.25f);
    set (s, ampEnv, "release", u (d) * 30.0f + 15.0f);

    const int filterEnv = s.add ("util.adsr", 0);
    set (s, filterEnv, "attack", 1);
    set (s, filterEnv, "decay", bass ? u (d) * 95.0f + 55.0f : u (d) * 230.0f + 90.0f);
    set (s, filterEnv, "sustain", lead ? u (d) * 0.2f + 0.1f : 0.0f);
    set (s, filterEnv, "release", 40);

    const int osc = s.add ("osc.warp", 1);
    set (s, osc, "shape", u (d) < 0.75f ? 50.0f : 75.0f);
    set (s, osc, "unison", lead ? 3.0f : 1.0f);
    set (s, osc, "detune", u (d) * 10.0f + 8.0f);
    set (s, osc, "voices", 1);
    set (s, osc, "glide", lead ? u (d) * 50.0f + 20.0f : 0.0f);
    set (s, osc, "volume", 0.8f);
    set (s, osc, "transpose", bass ? -12.0f : (lead ? 12.0f : 0.0f));
    s.setChoice (osc, "morphType", "None");
    // The mode and amount are drawn inside the branch, so a patch without warp uses one draw here
    // and one with warp uses three.
    if (u (d) < 0.35f)
    {
        s.setChoice (osc, "warpMode", u (d) < 0.5f ? "Sync" : "Bend");
        set (s, osc, "warp", u (d) * 35.0f + 10.0f);
    }
    s.connect (ampEnv, "modOut", osc, "envIn");

    const int filter = s.add ("filter.ladder", 2);
    s.setChoice (filter, "mode", "24dB LP");
    set (s, filter, "cutoff", bass ? u (d) * 210.0f + 110.0f : u (d) * 640.0f + 260.0f);
    set (s, filter, "resonance", bass ? u (d) * 0.27f + 0.55f : u (d) * 0.17f + 0.78f);
    set (s, filter, "drive", u (d) * 1.6f + 1.6f);
    set (s, filter, "modDepth", u (d) * 35.0f + 55.0f);
    set (s, filter, "outputVolume", 1);
    s.connect (osc, "audioOut", filter, "audioIn");
    s.connect (filterEnv, "modOut", filter, "cutoffMod");

    const int mixer = s.add ("util.polysum", 3);
    set (s, mixer, "amount", 0);
    s.connect (filter, "audioOut", mixer, "audioIn");
    RecipeChain chain { &s, mixer };

    if (u (d) < (bass ? 0.5f : 0.8f))
    {
        const int shaper = s.add ("fx.waveshaper", 4);
        set (s, shaper, "drive", u (d) * 5.0f + 2.0f);
        set (s, shaper, "out", 0.7f);
        set (s, shaper, "dryWet", u (d) * 50.0f + 40.0f);
        appendToChain (chain, shaper);
    }
    if (! bass)
    {
        if (u (d) < 0.6f)
            appendToChain (chain, addWahBlock (s, 4, d, false));
        const char* left = u (d) < 0.5f ? "1/8" : "1/16";
        appendToChain (chain, addDelayBlock (s, 4, d, left, "1/8", 15, 32));
    }
    // The lead has a reverb without a draw, since || stops at the first true operand; bass and arp
    // get one in about 30 percent of the seeds, and the bass a much drier one.
    if (lead || u (d) < 0.3f)
        appendToChain (chain, bass ? addReverb (s, 4, d, 5, 5) : addReverb (s, 4, d, 12, 14));

    float level = 0.7f;
    // Bass and arp are played through an arpeggiator on sixteenths. The bass stays within one
    // octave in a fixed mode, the arp picks one of three modes over two octaves, and both get the
    // higher output level of 0.9.
    if (! lead)
    {
        const int arpId = s.add ("util.arp", 0);
        s.setChoice (arpId, "division", "1/16");
        static const char* const modes[] = { "Up", "Up/Down", "Random" };
        s.setChoice (arpId, "mode", arp ? modes[d.nextInt (3)] : "As Played");
        set (s, arpId, "octaves", arp ? 2.0f : 1.0f);
        set (s, arpId, "gate", arp ? u (d) * 40.0f + 50.0f : u (d) * 20.0f + 45.0f);
        s.connect (arpId, "midiOut", osc, "addMidiIn");
        level = 0.9f;
    }
    chain.output (5, level);
    s.layout (1500);
    return bass ? "Psy Rolling Bass" : (lead ? "Psy Squelch Lead" : "Psy Acid Arp");
}

//==============================================================================
juce::String buildSlowFmPatch (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, int variant)
{
    // Each variant makes two FM pairs that share one carrier envelope and meet in one mixer, then
    // sends that mixer through its own choice of chorus, delay and hall. C++ does not fix the
    // order in which function arguments are evaluated, so the addFmPair calls take only values
    // that were drawn beforehand; two draws inside one call could swap places between compilers.
    PatchSketch s (processor);
    const int mixer = s.add ("util.polysum", 2);
    set (s, mixer, "amount", 0.5f);
    Dice d (seed ^ 0xf3a1u);

    if (variant == 0)
    {
        const float d1 = u (d), d2 = u (d), d3 = u (d), d4 = u (d), d5 = u (d), d6 = u (d), d7 = u (d), d8 = u (d),
                    d9 = u (d);
        const OperatorEnvelope carrier { d1 * 20 + 22, d2 * 12 + 18, 25, d3 * 12 + 28, 99, d4 * 8 + 88, d5 * 8 + 85, 0 };
        // The modulator's first value follows the carrier's from the same d1, lowered by up to 10:
        // d1 = 0.5 and d6 = 0.4 give 32 for the carrier and 28 for the modulator.
        const OperatorEnvelope modulator { (d1 * 20 + 22) - d6 * 10, d7 * 13 + 15, 20, 35, 90, d8 * 20 + 60, d9 * 20 + 55, 0 };
        // Ratio 1 stands twice, so it comes up half the time.
        static const int ratios[] = { 1, 2, 1, 3 };
        const int ratio = ratios[d.nextInt (4)];
        const float d11 = u (d), d12 = u (d);
        addFmPair (s, mixer, 1, 0, carrier, (float) ratio, 0, d12 * 16 + 58, modulator, -2, 0, d11 * 3);
        const float d13 = u (d), d14 = u (d), d15 = u (d);
        addFmPair (s, mixer, 1, 0, carrier, d15 < 0.5f ? (float) ratio : 2.0f, d14 < 0.3f ? 1.0f : 0.0f, d13 * 18 + 52,
                   modulator, 2, 0, 0);
    }
    else if (variant == 1)
    {
        const float d1 = u (d), d2 = u (d), d3 = u (d), d4 = u (d), d5 = u (d), d6 = u (d);
        const OperatorEnvelope carrier { 95, d1 * 12 + 22, d2 * 10 + 15, d3 * 15 + 35, 99, d4 * 13 + 75, 0, 0 };
        const OperatorEnvelope modulator1 { 95, d5 * 20 + 30, 25, 45, 99, d6 * 20 + 40, 0, 0 };
        const float d7 = u (d), d8 = u (d);
        addFmPair (s, mixer, 1, 0, carrier, 1, 0, d8 * 12 + 68, modulator1, -1, 3, d7 * 4);
        const float d9 = u (d), d10 = u (d), d11 = u (d);
        const OperatorEnvelope modulator2 { 99, d9 * 15 + 60, 50, 60, 99, 0, 0, 0 };
        addFmPair (s, mixer, 1, 0, carrier, d11 < 0.5f ? 14.0f : 7.0f, 0, d10 * 13 + 45, modulator2, 1, 4, 0);
    }
    else
    {
        const float d1 = u (d), d2 = u (d), d3 = u (d), d4 = u (d), d5 = u (d), d6 = u (d);
        const OperatorEnvelope carrier { 99, d1 * 10 + 24, d2 * 8 + 14, d3 * 12 + 22, 99, d4 * 12 + 70, 0, 0 };
        const OperatorEnvelope modulator { 99, d5 * 12 + 28, 20, 30, 99, d6 * 15 + 55, 0, 0 };
        // One index reads both tables, so the pairs stay together: 3 with 17, 1 with 41, 2 with
        // 38, 5 with 0. A new entry has to go into both tables and into the nextInt bound.
        static const float coarse[] = { 3, 1, 2, 5 }, fine[] = { 17, 41, 38, 0 };
        const int i = d.nextInt (4);
        const float d8 = u (d);
        addFmPair (s, mixer, 1, 0, carrier, coarse[i], fine[i], d8 * 14 + 68, modulator, 0, 2, 0);
        const float d9 = u (d), d10 = u (d);
        addFmPair (s, mixer, 2, 0, carrier, d10 < 0.5f ? 7.0f : 9.0f, 0, d9 * 14 + 50, modulator, 3, 2, 0);
    }

    RecipeChain chain { &s, mixer };
    if (variant == 0)
        appendToChain (chain, addChorusBlock (s, 3, d, u (d) * 20.0f + 25.0f));
    else if (variant == 1 && u (d) < 0.5f)
        appendToChain (chain, addChorusBlock (s, 3, d, u (d) * 15.0f + 15.0f));

    // Every variant other than the Pad and the Keys is the Bell, which
    // always has a delay.
    const bool bell = variant != 0 && variant != 1;
    if (bell || u (d) < 0.4f)
    {
        const char* right = u (d) < 0.5f ? "1/2" : "1/8";
        appendToChain (chain, addDelayBlock (s, 3, d, "1/4", right, 10, 25));
    }
    if (variant == 1)
        appendToChain (chain, addHallBlock (s, 3, d, 1.8f, 3.5f, 18, 30));
    else
        appendToChain (chain, addHallBlock (s, 3, d, 4, 8.5f, 30, 48));
    chain.output (4, 0.8f);
    s.layout (1500);
    return variant == 0 ? "Slow FM Pad" : (variant == 1 ? "Slow FM Keys" : "Slow FM Bell");
}

//==============================================================================
namespace
{
// Builds the pad's voice, an envelope and a warp oscillator into a lowpass whose cutoff a slow
// triangle LFO moves, and returns the filter's id. The filter's output is left unwired for the
// caller, which joins it to the mixer.
int addAtmosphericPadVoice (PatchSketch& s, Dice& d)
{
    const int env = s.add ("util.adsr", 0);
    set (s, env, "attack", u (d) * 1300.0f + 500.0f);
    set (s, env, "decay", u (d) * 2500.0f + 1500.0f);
    set (s, env, "sustain", u (d) * 0.25f + 0.7f);
    set (s, env, "release", u (d) * 3000.0f + 2500.0f);

    const int warp = s.add ("osc.warp", 1);
    set (s, warp, "shape", u (d) < 0.6f ? 50.0f : u (d) * 20.0f + 20.0f);
    set (s, warp, "unison", (float) (5 + d.nextInt (3)));
    set (s, warp, "detune", u (d) * 16.0f + 12.0f);
    set (s, warp, "spread", 100);
    set (s, warp, "volume", 0.6f);
    s.setChoice (warp, "morphType", "None");
    s.connect (env, "modOut", warp, "envIn");

    const int lfo = s.add ("util.lfo", 0);
    set (s, lfo, "rate", u (d) * 0.19f + 0.06f);
    s.setChoice (lfo, "waveform", "Triangle");

    const int filter = s.add ("filter.svf", 2);
    s.setChoice (filter, "mode", "Lowpass");
    set (s, filter, "cutoff", u (d) * 1700.0f + 900.0f);
    set (s, filter, "resonance", u (d) * 0.25f + 0.1f);
    set (s, filter, "modDepth", u (d) * 18.0f + 12.0f);
    s.connect (warp, "audioOut", filter, "audioIn");
    s.connect (lfo, "modOut", filter, "cutoffMod");
    return filter;
}
} // namespace

juce::String buildAtmosphericPatch (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, const juce::String& role)
{
    using namespace chords;
    // The role picks the voices: a filtered warp pad, two bell pairs, or for anything else the two
    // key pairs. Wah and chorus go to "Keys" and "Chord" alone, so another role would get the key
    // pairs without them.
    const bool pad = role == "Pad", bell = role == "Bell", keysOrChord = role == "Keys" || role == "Chord";
    PatchSketch s (processor);
    Dice d (seed ^ 0x11d0u);
    const int mixer = s.add ("util.polysum", 3);
    set (s, mixer, "amount", 0.5f);

    // Points at one of the shared chord lists and owns nothing; null means that no chord notes are
    // added and a higher output level is used below.
    const std::vector<int>* chord = nullptr;
    juce::String label;
    if (pad)
    {
        s.connect (addAtmosphericPadVoice (s, d), "audioOut", mixer, "audioIn");
        const std::vector<int>* lists[] = { &minor9, &minor11, &major9, &lowMinor, nullptr };
        chord = lists[d.nextInt (5)];
        label = "Atmospheric Pad";
    }
    else if (bell)
    {
        const float d1 = u (d), d2 = u (d), d3 = u (d), d4 = u (d), d5 = u (d), d6 = u (d), d7 = u (d);
        const OperatorEnvelope carrier { 99, d1 * 10 + 26, d2 * 8 + 16, d3 * 10 + 24, 99, d4 * 12 + 72, 0, 0 };
        const OperatorEnvelope modulator { 99, d5 * 12 + 30, 22, 30, 99, d6 * 18 + 50, 0, 0 };
        addFmPair (s, mixer, 1, 0, carrier, 3, 17, d7 * 12 + 66, modulator, -1, 3, 0);
        const float d8 = u (d), d9 = u (d);
        addFmPair (s, mixer, 1, 0, carrier, 1, 0, d9 * 10 + 60, modulator, 2, 2, d8 * 3);
        const std::vector<int>* lists[] = { &major7, &minor7, &major9, &minor9, &dominant9 };
        chord = lists[d.nextInt (5)];
        // The label compares addresses, so it tells major7 and major9 from the other three lists
        // by identity and not by their notes.
        label = chord == &major7 || chord == &major9 ? "Atmospheric Maj7 Bell" : "Atmospheric 7th Bell";
    }
    else
    {
        const float d1 = u (d), d2 = u (d), d3 = u (d), d4 = u (d), d5 = u (d), d6 = u (d), d7 = u (d), d8 = u (d),
                    d9 = u (d);
        const OperatorEnvelope carrier { 96, d1 * 8 + 24, d2 * 6 + 18, d3 * 15 + 40, 99, d4 * 10 + 78, 0, 0 };
        const OperatorEnvelope modulator1 { 95, d5 * 12 + 34, 25, 55, 99, d6 * 13 + 55, 0, 0 };
        const OperatorEnvelope modulator2 { 99, d7 * 12 + 62, 50, 60, 99, 0, 0, 0 };
        addFmPair (s, mixer, 1, 0, carrier, 1, 0, d9 * 9 + 70, modulator1, -1, 4, d8 * 3);
        const float d10 = u (d);
        addFmPair (s, mixer, 1, 0, carrier, 14, 0, d10 * 10 + 50, modulator2, 1, 5, 0);
        if (role == "Chord" || u (d) < 0.7f)
        {
            const std::vector<int>* lists[] = { &minor9, &minor7, &minor11, &minor6add9, &lowMinor };
            chord = lists[d.nextInt (5)];
        }
        label = chord != nullptr ? "Atmospheric Minor Keys" : "Atmospheric E-Piano";
    }
    // connectChordToVoices is given no voice ids, so this stays after the voices have been added
    // to the sketch.
    if (chord != nullptr)
        connectChordToVoices (s, addChordNotes (s, *chord));

    RecipeChain chain { &s, mixer };
    if (keysOrChord)
    {
        appendToChain (chain, addWahBlock (s, 4, d, u (d) < 0.7f));
        appendToChain (chain, addChorusBlock (s, 4, d, u (d) * 20.0f + 20.0f));
    }
    else if (pad)
    {
        const int ensemble = s.add ("fx.ensemble", 4);
        set (s, ensemble, "mix", u (d) * 30.0f + 40.0f);
        appendToChain (chain, ensemble);
    }
    if (! pad || u (d) < 0.5f)
    {
        const char* right = u (d) < 0.5f ? "1/8" : "1/2";
        appendToChain (chain, addDelayBlock (s, 4, d, "1/4", right, 10, 22));
    }
    if (pad)
        appendToChain (chain, addHallBlock (s, 4, d, 5, 9.5f, 35, 55));
    else
        appendToChain (chain, addHallBlock (s, 4, d, 3, 6.5f, 25, 42));
    const int width = s.add ("fx.stereowidth", 4);
    set (s, width, "width", u (d) * 40.0f + 120.0f);
    set (s, width, "bassMono", 150);
    appendToChain (chain, width);

    const bool withChord = chord != nullptr;
    // A chord sounds more notes for each key, so patches with one are set lower: keys 1.1 against
    // 1.5, the rest 0.6 against 0.8. The bell always has a chord and so always uses 0.6.
    chain.output (5, keysOrChord ? (withChord ? 1.1f : 1.5f) : (withChord ? 0.6f : 0.8f));
    s.layout (1500);
    return label;
}

//==============================================================================
namespace
{
// One chord split over two oscillator layers: a plays at the full layer volume, b some decibels
// lower. No offset stands in both halves of a voicing, so the layers do not double a note.
struct SpectraVoicing
{
    std::vector<int> a, b;
};

const std::vector<SpectraVoicing>& spectraVoicings()
{
    // Five voicings, matching the nextInt (5) in buildSpectraPad; the first also serves amount 0,
    // so its place matters.
    static const std::vector<SpectraVoicing> voicings {
        { { -17, -12, 5, 12, 14, 17, 19 }, { -10, -3, 4, 9, 16, 21, 24 } },
        { { -12, -5, 7, 12, 14, 16, 19 }, { -17, 4, 9, 21, 24 } },
        { { -17, -12, 2, 7, 12, 14, 19 }, { -5, 9, 16, 21, 26 } },
        { { -12, -5, 5, 12, 14, 17, 21 }, { -17, 2, 9, 19, 24 } },
        { { -17, -12, 7, 9, 12, 16, 19 }, { -5, 4, 14, 21, 23 } },
    };
    return voicings;
}

constexpr float spectraHarmonicLevels[] = { 0, -11, -13, -21, -15, -25, -36, -30, -40 };

// One chord of warp oscillators on two custom spectra, fed by the recipe's
// envelope and summed in its mixer.
struct WarpChordLayer
{
    // All members are references to the builder's locals, so the layer must not outlive the call
    // that made it, and a later change to one of them shows in the next use.
    PatchSketch& sketch;
    const WarpSpectrum& spectrumA;
    const WarpSpectrum& spectrumB;
    const int& unison;
    const float& detune;
    const float& blend;
    const int& envelope;
    const int& mixer;

    void operator() (const std::vector<int>& notes, float volume) const
    {
        const int chord = addChordNotes (sketch, notes);
        const int osc = sketch.add ("osc.warp", 1);
        sketch.setChoice (osc, "wave", "Custom");
        set (sketch, osc, "shape", 0);
        // A missing or different module makes the cast null, and the card then stays in the patch
        // without the custom spectra.
        if (auto* warp = dynamic_cast<WarpOscModule*> (sketch.findModule (osc)))
            warp->setCustomSpectra (spectrumA, spectrumB);
        set (sketch, osc, "unison", (float) unison);
        set (sketch, osc, "detune", detune);
        set (sketch, osc, "spread", 100);
        set (sketch, osc, "blend", blend);
        set (sketch, osc, "volume", volume);
        sketch.setChoice (osc, "morphType", "None");
        sketch.connect (envelope, "modOut", osc, "envIn");
        sketch.connect (chord, "midiOut", osc, "addMidiIn");
        sketch.connect (osc, "audioOut", mixer, "audioIn");
    }
};

// Turns a level and a phase into a complex amplitude of size 10 to the power of level / 20: -20 dB
// gives 0.1 and 0 dB gives 1. At -100 dB or less the harmonic is exactly zero.
std::complex<float> harmonic (float levelDb, float phase)
{
    return levelDb <= -100.0f ? std::complex<float>() : std::polar (std::pow (10.0f, 0.05f * levelDb), phase);
}
} // namespace

// Builds a pad from two chord layers with related spectra and a faint pink noise under the same
// envelope. The amount scales how far the settings made by vary stray from their centres: at 0
// they sit on the centres, while the harmonic phases and the offsets between the two spectra still
// follow the seed.
juce::String buildSpectraPad (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, float amount)
{
    PatchSketch s (processor);
    Dice d (seed ^ 0x5bec7a11u);
    // The draw is taken at amount 0 too, so the harmonics keep their stream.
    const auto vary = [&d, amount] (float base, float spread) { return (2.0f * spread * d.nextFloat() - spread) * amount + base; };

    const auto& voicing = spectraVoicings()[(size_t) (amount > 0.0f ? d.nextInt (5) : 0)];

    const int envelope = s.add ("util.adsr", 0);
    // With amount 1 and a draw of 0.25, vary gives (2 * 180 * 0.25 - 180) + 260 = 170. The floor
    // of 30 acts once amount exceeds about 1.28, where the spread would reach below it.
    set (s, envelope, "attack", juce::jmax (30.0f, vary (260, 180)));
    set (s, envelope, "decay", 3000);
    set (s, envelope, "sustain", 1);
    set (s, envelope, "release", juce::jmax (800.0f, vary (2600, 1400)));

    // Ten slots, so that harmonic k sits at index k; the loop leaves slot 0 unwritten.
    WarpSpectrum spectrumA (10), spectrumB (10);
    for (int k = 1; k <= 9; ++k)
    {
        float level = spectraHarmonicLevels[k - 1], offset = 0.0f;
        // The fundamental keeps its table level in both spectra. From harmonic 2 up the level
        // varies, and spectrum B moves up to 3 dB away from A; the shared phase makes level the
        // only difference between them.
        if (k >= 2)
        {
            level += vary (0, 4);
            offset = d.nextFloat() * 6.0f - 3.0f;
        }
        const float phase = d.nextFloat() * juce::MathConstants<float>::twoPi;
        spectrumA[(size_t) k] = harmonic (level, phase);
        spectrumB[(size_t) k] = harmonic (level + offset, phase);
    }

    const float detune = juce::jlimit (30.0f, 90.0f, vary (52, 14));
    const float blend = juce::jlimit (40.0f, 100.0f, vary (70, 12));
    const int unison = amount > 0.0f ? 6 + d.nextInt (3) : 7;

    const int mixer1 = s.add ("util.polysum", 3);
    set (s, mixer1, "amount", 0.35f);
    const WarpChordLayer layer { s, spectrumA, spectrumB, unison, detune, blend, envelope, mixer1 };
    layer (voicing.a, 0.7f);
    // The second layer sits around 7 dB below the first: at amount 0 the factor is 10^-0.35, about
    // 0.447, so its volume is about 0.31.
    const float gainB = std::pow (10.0f, 0.05f * vary (-7, 2));
    layer (voicing.b, 0.7f * gainB);

    const int noise = s.add ("osc.noise", 1);
    s.setChoice (noise, "type", "Pink");
    set (s, noise, "level", juce::jlimit (0.0f, 1.0f, vary (0.004f, 0.002f)));
    const int volume = s.add ("util.volume", 2);
    s.connect (noise, "audioOut", volume, "audioIn");
    s.connect (envelope, "modOut", volume, "volMod");
    // The noise has its own mixer so that it can enter the hall directly and bypass the two
    // lowpass filters.
    const int mixer2 = s.add ("util.polysum", 3);
    set (s, mixer2, "amount", 0.5f);
    s.connect (volume, "audioOut", mixer2, "audioIn");

    // Drawn once outside the loop so that both filters share it; two 24 dB stages in a row fall at
    // 48 dB per octave.
    const float cutoff = vary (800, 150);
    RecipeChain chain { &s, mixer1 };
    for (int i = 0; i < 2; ++i)
    {
        const int filter = s.add ("filter.lowpass", 4);
        set (s, filter, "cutoff", cutoff);
        set (s, filter, "resonance", 0);
        s.setChoice (filter, "slope", "24 dB/oct");
        appendToChain (chain, filter);
    }

    const int hall = s.add ("fx.smoothhall", 5);
    s.connect (mixer2, "audioOut", hall, "audioIn");
    set (s, hall, "time", vary (4.5f, 1.5f));
    set (s, hall, "preDelay", vary (25, 15));
    set (s, hall, "highDamp", vary (5500, 1500));
    set (s, hall, "dryWet", vary (28, 8));
    appendToChain (chain, hall);

    const int width = s.add ("fx.stereowidth", 5);
    set (s, width, "width", vary (150, 15));
    set (s, width, "bassMono", vary (70, 20));
    appendToChain (chain, width);

    chain.output (6, 0.3f);
    s.layout (1500);
    return amount <= 0.0f ? "Spectra Pad (Reference)" : "Spectra Pad";
}
} // namespace brimvale::presets
