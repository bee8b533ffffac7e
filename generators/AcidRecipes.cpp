// The acid patches of the "303" row: a warp oscillator dressed as an acid
// voice, and the dedicated acid voice played from the keys or from a pattern
// of its own.

#include "generators/EffectChains.h"
#include "generators/RecipeBlocks.h"
#include "generators/Recipes.h"

#include "modules/osc/Acid303Module.h"
#include "modules/osc/Acid303Pattern.h"

#include <cmath>

namespace brimvale::presets
{
namespace
{
// Xored into the seed for the main dice of both builders below. Another value would turn every
// saved seed into a different patch.
constexpr std::uint32_t acidSalt = 0x303303;

// One draw per call on the recipe's dice; the set finds no module when the
// add failed, so the stream is the same either way.
struct Draws
{
    PatchSketch& s;
    Dice& d;

    void range (int id, const char* param, float lo, float hi) { setSketchParam (s, id, param, d.range (lo, hi)); }
    void value (int id, const char* param, float v) { setSketchParam (s, id, param, v); }
    void choice (int id, const char* param, const char* option) { s.setChoice (id, param, option); }
};

// The arpeggiator both acid voices may take: 5 or 6 draws.
int addAcidArp (Draws& r, int voice, const char* voiceInput)
{
    // The draws run in statement order on the caller's dice, so adding or moving one here changes
    // whatever the caller draws afterwards. The voice's MIDI socket comes in as a parameter
    // because the two voices name it differently: "addMidiIn" on the warp oscillator, "midiIn" on
    // the acid voice.
    const int arp = r.s.add ("util.arp", 0);
    r.choice (arp, "division", r.d.chance (0.85f) ? "1/16" : "1/8");
    // "Random" stands twice, which gives it two chances in five against one in five for each of
    // the others.
    static const char* const modes[] = { "Up", "Up/Down", "Random", "Random", "As Played" };
    r.choice (arp, "mode", modes[r.d.nextInt (5)]);
    r.value (arp, "octaves", r.d.chance (0.75f) ? 2.0f : 3.0f);
    r.range (arp, "gate", 45, 95);
    // The amount is drawn only when the coin lands on swing. This is the sixth draw; without it
    // the arpeggiator takes five.
    r.value (arp, "swing", r.d.chance (0.4f) ? r.d.range (10, 30) : 0.0f);
    r.s.connect (arp, "midiOut", voice, voiceInput);
    return arp;
}

void addAcidReverb (Draws& r, int& tail, int column)
{
    // tail comes in by reference because the caller wires whatever stands last in the chain to
    // Audio Out after this returns.
    const int reverb = r.s.add ("fx.reverb", column);
    r.range (reverb, "roomSize", 25, 55);
    r.range (reverb, "decay", 0.6f, 1.6f);
    r.range (reverb, "dryWet", 8, 18);
    appendToChain (r.s, tail, reverb);
}
} // namespace

juce::String buildWarpAcid (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed)
{
    PatchSketch s (processor);
    Dice d (seed ^ acidSalt);
    Draws r { s, d };

    const bool bright = d.chance (0.3f);
    // Two envelopes shape a note. This one drives the oscillator's level and holds at 0.55 to 0.9,
    // while the filter envelope below sustains at 0.12 or less, so the cutoff falls back during a
    // held note while the note itself stays loud.
    const int ampEnv = s.add ("util.adsr", 0);
    r.range (ampEnv, "attack", 1, 3);
    r.range (ampEnv, "decay", 300, 1400);
    r.range (ampEnv, "sustain", 0.55f, 0.9f);
    r.range (ampEnv, "release", 15, 60);

    const int filterEnv = s.add ("util.adsr", 0);
    r.value (filterEnv, "attack", 1);
    r.range (filterEnv, "decay", 110, 520);
    r.range (filterEnv, "sustain", 0, 0.12f);
    r.range (filterEnv, "release", 30, 120);

    const int velocity = s.add ("util.velocity", 0);

    const int osc = s.add ("osc.warp", 1);
    r.value (osc, "shape", bright ? 75.0f : 50.0f);
    r.value (osc, "unison", 1);
    r.value (osc, "voices", 1);
    r.range (osc, "glide", 35, 90);
    r.value (osc, "volume", 0.8f);
    r.value (osc, "transpose", d.chance (0.5f) ? -12.0f : 0.0f);
    r.choice (osc, "morphType", "None");
    s.connect (ampEnv, "modOut", osc, "envIn");

    const int filter = s.add ("filter.ladder", 2);
    r.choice (filter, "mode", "24dB LP");
    r.range (filter, "cutoff", 180, 650);
    r.range (filter, "resonance", 0.72f, 0.93f);
    r.range (filter, "drive", 1.3f, 2.6f);
    r.range (filter, "modDepth", 50, 85);
    r.value (filter, "outputVolume", 1);
    s.connect (osc, "audioOut", filter, "audioIn");
    s.connect (filterEnv, "modOut", filter, "cutoffMod");
    const float velocityDepth = d.range (0.015f, 0.035f);
    s.modulate (velocity, "modOut", filter, "cutoff", velocityDepth);

    const int sum = s.add ("util.polysum", 3);
    r.value (sum, "amount", 0);
    s.connect (filter, "audioOut", sum, "audioIn");
    // tail is the module whose output is still open. It starts at the sum, moves along with each
    // optional effect, and is cabled to Audio Out at the end, so the patch is complete even if
    // every coin below fails.
    int tail = sum;

    // A failed coin also skips the effect's own draws. The shaper costs one draw when left out and
    // three when taken, so every later choice depends on this outcome.
    if (d.chance (0.75f))
    {
        const int shaper = s.add ("fx.waveshaper", 4);
        r.range (shaper, "drive", 2, 9);
        r.value (shaper, "out", 0.7f);
        r.range (shaper, "dryWet", 45, 100);
        appendToChain (s, tail, shaper);
    }
    if (d.chance (0.6f))
    {
        const int delay = s.add ("fx.delay", 4);
        r.choice (delay, "timeL", d.chance (0.5f) ? "1/8" : "1/4");
        r.choice (delay, "timeR", d.chance (0.5f) ? "1/8" : "1/4");
        r.range (delay, "feedback", 0.2f, 0.5f);
        r.range (delay, "highPass", 250, 700);
        r.range (delay, "dryWet", 12, 30);
        appendToChain (s, tail, delay);
    }
    if (d.chance (0.35f))
        addAcidReverb (r, tail, 4);

    // This one coin decides three things that belong together: whether an arpeggiator is added,
    // the output level (1.0 with it, 0.75 without) and the label.
    const bool line = d.chance (0.5f);
    if (line)
        addAcidArp (r, osc, "addMidiIn");

    const int out = s.add ("io.audioOut", 5);
    r.value (out, "level", line ? 1.0f : 0.75f);
    s.connect (tail, "audioOut", out, "audioIn");
    s.layout (1500);
    return line ? "303 Acid Line" : "303 Acid Bass";
}

juce::String buildAcid303 (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed)
{
    // The variant has dice of its own, so choosing it uses up no draw of the main stream. 0 gives
    // the warp voice, 1 the acid voice played from MIDI, 2 the acid voice with its own pattern.
    // The warp builder gets the plain seed because it applies the salt itself.
    Dice v (seed ^ 0x3c3c3cu);
    const int variant = v.nextInt (3);
    if (variant == 0)
        return buildWarpAcid (processor, seed);

    PatchSketch s (processor);
    Dice d (seed ^ acidSalt);
    // Kept apart from d so that the notes of the pattern come from their own stream. Nothing is
    // drawn from p; its starting state seeds the pattern generator below.
    Dice p (seed ^ 0xac1dbeefu);
    Draws r { s, d };

    const int voice = s.add ("osc.acid303", 1);
    r.choice (voice, "wave", d.chance (0.3f) ? "Square" : "Saw");
    r.choice (voice, "voiceMode", "Mono");
    r.range (voice, "cutoff", 12, 55);
    r.range (voice, "resonance", 55, 95);
    r.range (voice, "envMod", 35, 90);
    r.range (voice, "decay", 15, 70);
    r.range (voice, "accent", 45, 100);
    r.range (voice, "slide", 45, 90);
    r.value (voice, "volume", 0);

    juce::String label;
    if (variant == 2)
    {
        r.choice (voice, "play", "Grid");
        // The second coin is thrown only when the first fails, so 1 bar has a 55% chance, 2 bars
        // 0.45 * 0.6 = 27% and 4 bars the remaining 18%.
        const int bars = d.chance (0.55f) ? 1 : (d.chance (0.6f) ? 2 : 4);
        r.value (voice, "bars", (float) bars);
        // Rounded to a whole number, so a draw of 127.6 becomes 128.
        r.value (voice, "tempo", (float) std::nearbyint (d.range (118, 140)));
        static const int transposes[] = { -5, -3, 2, 5, 7 };
        // Three patches in five stay untransposed. Otherwise one of the five intervals is drawn,
        // each with a chance of 0.4 / 5 = 8%.
        r.value (voice, "transpose", d.chance (0.6f) ? 0.0f : (float) transposes[d.nextInt (5)]);
        // The cast gives null when the module could not be added or is of another class. The
        // pattern is then left out, and the draws from d go on unchanged because the pattern does
        // not use them.
        if (auto* acid = dynamic_cast<Acid303Module*> (s.findModule (voice)))
        {
            // bars must be the same number that was set on the module above, so that the pattern
            // is as long as the voice plays.
            Lcg48 patternRandom (p.getState());
            acid->setPattern (generateAcid303Pattern (patternRandom, bars, 0));
        }
        if (d.chance (0.35f))
            r.range (voice, "swing", 15, 45);
        r.value (voice, "running", 1);
        label = "303 Acid Pattern";
    }
    else
    {
        r.choice (voice, "play", "Free");
        r.range (voice, "accVel", 90, 112);
        const bool line = d.chance (0.5f);
        if (line)
            addAcidArp (r, voice, "midiIn");
        label = line ? "303 Acid Line" : "303 Acid Bass";
    }

    // The voice feeds the effects directly, with no separate filter or sum between them, which is
    // why the columns here end at 4 and not at 5 as in the warp patch.
    int tail = voice;
    if (d.chance (0.7f))
    {
        const int shaper = s.add ("fx.waveshaper", 2);
        r.range (shaper, "drive", 1.5f, 7);
        r.value (shaper, "out", 0.7f);
        r.range (shaper, "dryWet", 35, 90);
        appendToChain (s, tail, shaper);
    }
    if (d.chance (0.6f))
    {
        const int delay = s.add ("fx.delay", 3);
        r.choice (delay, "timeL", d.chance (0.5f) ? "1/8" : "1/16");
        r.choice (delay, "timeR", d.chance (0.5f) ? "1/8" : "1/4");
        r.range (delay, "feedback", 0.2f, 0.5f);
        r.range (delay, "highPass", 250, 700);
        r.range (delay, "dryWet", 10, 26);
        appendToChain (s, tail, delay);
    }
    if (d.chance (0.35f))
        addAcidReverb (r, tail, 3);

    const int out = s.add ("io.audioOut", 4);
    r.value (out, "level", 0.8f);
    s.connect (tail, "audioOut", out, "audioIn");
    s.layout (1500);
    return label;
}
} // namespace brimvale::presets
