// The growl builders: three warp layers whose Random Amp morph moves on every
// note, and the chord-wavetable colour-bass patch in its four kinds.

#include "generators/EffectChains.h"
#include "generators/GeneratorSupport.h"
#include "generators/RecipeBlocks.h"
#include "generators/Recipes.h"

#include "modules/envutil/MultiLFOModule.h"
#include "modules/osc/ChordWavetableModule.h"

namespace brimvale::presets
{
namespace
{
void set (PatchSketch& s, int id, const char* param, float value) { setSketchParam (s, id, param, value); }

template <size_t n>
const char* pick (Dice& d, const char* const (&options)[n])
{
    return options[d.nextInt ((int) n)];
}
} // namespace

// Three oscillator layers share one envelope, run into a mixer and then through a chain of
// optional effects to the output. LFO A moves the morph of layer 1, LFO B that of layer 2 and LFO
// C the volume of layer 3. An effect's settings are drawn inside its branch, so a skipped effect
// costs a single draw, and a new draw shifts the ones that come after it for the same seed.
juce::String buildRandomAmpGrowl (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed)
{
    PatchSketch s (processor);
    Dice d (seed ^ 0x9e3779b9u);

    const int env = s.add ("util.adsr", 0);
    set (s, env, "attack", d.range (20, 180));
    set (s, env, "decay", d.range (600, 2000));
    set (s, env, "sustain", d.range (0.8f, 1.0f));
    set (s, env, "release", d.range (90, 320));

    // One draw decides the retrigger for both LFOs: below 0.3 the first retriggers and a second
    // one follows it without a further draw. Otherwise the second has its own 30 percent chance.
    const float r1 = d.nextFloat();
    const int lfoA = addMultiLfoBlock (s, d, r1 < 0.3f);
    // Unless a second block is added, lfoB is the same card as lfoA, so layers 1 and 2 move from
    // one LFO.
    int lfoB = lfoA;
    if (d.chance (0.4f))
    {
        const bool retrigger = r1 < 0.3f ? true : d.chance (0.3f);
        lfoB = addMultiLfoBlock (s, d, retrigger);
    }

    const int lfoC = s.add ("util.multilfo", 0);
    static const char* const pulseShapes[] = { "Pump", "Square", "Gate 3/4", "Triangle" };
    s.setChoice (lfoC, "shape", pick (d, pulseShapes));
    s.setChoice (lfoC, "division", d.chance (0.6f) ? "1/4" : "1/8");
    set (s, lfoC, "smooth", d.range (3, 10));

    int layer1, layer2, layer3;
    {
        const float volume = d.range (0.6f, 0.8f);
        // A repeated entry is a weight: 9 comes up in two cases of five, and 24 in two of four
        // among the transposes of the second layer.
        static const int unisons[] = { 5, 7, 9, 9, 12 };
        const int unison = unisons[d.nextInt (5)];
        const float shape = d.range (30, 62);
        layer1 = addRandomAmpWarpVoice (s, shape, 0, unison, volume);
        set (s, layer1, "detune", d.range (14, 45));
        set (s, layer1, "spread", d.range (80, 100));
        set (s, layer1, "blend", d.range (65, 90));
        set (s, layer1, "morph", d.range (0, 12));
        if (d.chance (0.3f))
        {
            static const char* const modes[] = { "Bend", "Sync", "Mirror", "Formant" };
            s.setChoice (layer1, "warpMode", pick (d, modes));
            set (s, layer1, "warp", d.range (8, 35));
        }
    }
    {
        const float volume = d.range (0.3f, 0.55f);
        const int unison = d.chance (0.7f) ? 1 : 3;
        static const int transposes[] = { 24, 24, 12, 19 };
        const int transpose = transposes[d.nextInt (4)];
        const float shape = d.range (40, 80);
        layer2 = addRandomAmpWarpVoice (s, shape, transpose, unison, volume);
        set (s, layer2, "detune", d.range (6, 20));
        set (s, layer2, "morph", d.range (0, 8));
    }
    // The third layer is a plain oscillator without morph, untransposed or an octave down. Its
    // volume starts at 0.15, and LFO C modulates it further below.
    layer3 = s.add ("osc.warp", 1);
    set (s, layer3, "shape", 0);
    set (s, layer3, "transpose", d.chance (0.5f) ? -12.0f : 0.0f);
    set (s, layer3, "unison", 1);
    s.setChoice (layer3, "morphType", "None");
    set (s, layer3, "volume", 0.15f);

    for (int layer : { layer1, layer2, layer3 })
        s.connect (env, "modOut", layer, "envIn");

    const float depthA = d.range (0.7f, 1.0f);
    s.modulate (lfoA, "modOut", layer1, "morph", depthA);
    const float depthB = d.range (0.5f, 1.0f);
    const char* portB = d.chance (0.25f) ? "invOut" : "modOut";
    s.modulate (lfoB, portB, layer2, "morph", depthB);
    const float depthC = d.range (0.35f, 0.6f);
    s.modulate (lfoC, "modOut", layer3, "volume", depthC);

    const int mixer = s.add ("util.mixer", 2);
    s.connect (layer1, "audioOut", mixer, "in1");
    s.connect (layer2, "audioOut", mixer, "in2");
    s.connect (layer3, "audioOut", mixer, "in3");
    set (s, mixer, "master", 0.75f);
    // Holds the id of the last stage so far. appendToChain moves it along, so an added effect is
    // fed by the stage before it and a skipped effect leaves no gap.
    int tail = mixer;

    if (d.chance (0.45f))
    {
        const int shaper = s.add ("fx.waveshaper", 3);
        set (s, shaper, "drive", d.range (1.5f, 5));
        set (s, shaper, "out", 0.8f);
        set (s, shaper, "dryWet", d.range (30, 70));
        appendToChain (s, tail, shaper);
    }
    if (d.chance (0.5f))
    {
        const int filter = s.add ("filter.brimfilter", 3);
        s.setChoice (filter, "type", "LP24");
        set (s, filter, "cutoff", d.range (5000, 14000));
        set (s, filter, "resonance", d.range (0.05f, 0.3f));
        appendToChain (s, tail, filter);
    }
    appendToChain (s, tail, s.add ("util.polysum", 4));
    if (d.chance (0.75f))
    {
        const int chorus = s.add ("fx.chorus", 5);
        set (s, chorus, "rate", d.range (0.2f, 1.0f));
        set (s, chorus, "depth", d.range (30, 70));
        set (s, chorus, "baseDelay", d.range (5, 12));
        set (s, chorus, "spread", d.range (70, 100));
        set (s, chorus, "dryWet", d.range (25, 50));
        appendToChain (s, tail, chorus);
    }
    if (d.chance (0.55f))
    {
        const int flanger = s.add ("fx.flanger", 5);
        set (s, flanger, "rate", d.range (0.1f, 0.8f));
        set (s, flanger, "depth", d.range (20, 60));
        set (s, flanger, "manual", d.range (0.5f, 3));
        set (s, flanger, "feedback", d.range (-50, 50));
        set (s, flanger, "dryWet", d.range (20, 45));
        appendToChain (s, tail, flanger);
    }
    if (d.chance (0.6f))
    {
        const int delay = s.add ("fx.delay", 6);
        s.setChoice (delay, "timeL", d.chance (0.5f) ? "1/8" : "1/4");
        s.setChoice (delay, "timeR", d.chance (0.5f) ? "1/4" : "1/2");
        set (s, delay, "feedback", d.range (0.15f, 0.4f));
        set (s, delay, "highPass", d.range (200, 600));
        set (s, delay, "dryWet", d.range (12, 28));
        appendToChain (s, tail, delay);
    }
    if (d.chance (0.7f))
    {
        const int reverb = s.add ("fx.reverb", 6);
        set (s, reverb, "roomSize", d.range (40, 80));
        set (s, reverb, "decay", d.range (1.2f, 3.5f));
        set (s, reverb, "damping", d.range (30, 60));
        set (s, reverb, "dryWet", d.range (12, 28));
        appendToChain (s, tail, reverb);
    }
    // Wired last, from whatever stage the chain ended in; with none of the later effects drawn
    // this is the polysum.
    const int out = s.add ("io.audioOut", 7);
    set (s, out, "level", 0.8f);
    s.connect (tail, "audioOut", out, "audioIn");
    s.layout (1500);
    return "Random Amp Growl";
}

//==============================================================================
namespace
{
// The colour-bass patch's own sketch: values go in as drawn, and cards are
// placed in three bands (controls, layers, chain).
class DorerurizSketch
{
public:
    explicit DorerurizSketch (BrimvaleZuzaderAudioProcessor& p) : processor (p) {}

    // A negative id is recorded like any other; set and connect do nothing with it and module
    // gives null, so a builder can go on without checking the result of each add.
    int add (const char* type, int band)
    {
        const int id = processor.addModule (type, 0, 0);
        entries.push_back ({ id, band });
        return id;
    }

    void set (int id, const char* param, float value)
    {
        if (auto* m = id >= 0 ? processor.findModule (id) : nullptr; m != nullptr && m->module != nullptr)
            m->module->setParameter (param, value);
    }

    void connect (int from, const char* fromPort, int to, const char* toPort)
    {
        if (from >= 0 && to >= 0)
            processor.addCable (from, fromPort, to, toPort);
    }

    // The pointer is borrowed from the processor. It is null for an absent module, and the
    // dynamic_cast in each caller turns that into a skipped step.
    SynthModule* module (int id) const
    {
        auto* m = id >= 0 ? processor.findModule (id) : nullptr;
        return m != nullptr ? m->module.get() : nullptr;
    }

    // The stage becomes the tail even when it could not be added.
    void append (int& tail, int id)
    {
        connect (tail, "audioOut", id, "audioIn");
        tail = id;
    }

    // Sets the controls in a row along the top, the layers in a row below them, and the chain to
    // the right of the layers in columns that wrap. It has to run after the last add, because the
    // height of the first row and the width of the second decide where the next band starts.
    void layout()
    {
        const auto height = [this] (int id) {
            auto* m = id >= 0 ? processor.findModule (id) : nullptr;
            if (m == nullptr || m->info == nullptr)
                return 200;
            static const std::pair<const char*, int> heights[] = {
                { "osc.chordwavetable", 610 }, { "util.multilfo", 390 }, { "fx.threebandcomp", 310 },
                { "filter.combfilter", 250 },  { "filter.formant", 250 }, { "util.mixer", 240 },
                { "filter.brimfilter", 230 },  { "fx.phaser", 220 },      { "fx.waveshaper", 200 },
                { "util.polysum", 185 },       { "fx.stereowidth", 185 },
            };
            for (auto& [type, h] : heights)
                if (m->info->id == type)
                    return h;
            return 170;
        };
        const auto place = [this] (int id, int x, int y) {
            if (auto* m = id >= 0 ? processor.findModule (id) : nullptr)
            {
                m->x = x;
                m->y = y;
            }
        };
        int h0 = 0, h1 = 0, x0 = 40, x1 = 40;
        for (auto& e : entries)
            if (e.band == 0)
            {
                place (e.id, x0, 40);
                x0 += 290;
                h0 = juce::jmax (h0, height (e.id));
            }
        // The top row starts at 40, so h0 + 90 leaves 50 below its tallest card: with a multi-LFO
        // of 390 the layers start at 480.
        const int top = h0 + 90;
        for (auto& e : entries)
            if (e.band == 1)
            {
                place (e.id, x1, top);
                x1 += 290;
                h1 = juce::jmax (h1, height (e.id));
            }
        int x = x1 + 20, y = top;
        // A chain column may be as tall as the layer row and at least 640. From top 480 the limit
        // is then 1120: a mixer of 240 goes to 480, a formant filter of 250 to 750, and a
        // waveshaper of 200 at 1030 would end at 1230, so it opens the next column.
        const int limit = top + juce::jmax (h1, 640);
        for (auto& e : entries)
            if (e.band == 2)
            {
                const int h = height (e.id);
                // The y > top test keeps a card taller than the whole column where it is; without
                // it an empty column would be left behind.
                if (y > top && y + h > limit)
                {
                    x += 290;
                    y = top;
                }
                place (e.id, x, y);
                y += h + 30;
            }
    }

private:
    struct Entry
    {
        int id, band;
    };
    BrimvaleZuzaderAudioProcessor& processor;
    std::vector<Entry> entries;
};

// The braced list at the call fixes n and, by its element type, whether this or the float overload
// is taken.
template <size_t n>
int element (Dice& d, const int (&values)[n])
{
    return values[d.nextInt ((int) n)];
}

template <size_t n>
float element (Dice& d, const float (&values)[n])
{
    return values[d.nextInt ((int) n)];
}

// Setting the lowest bit keeps the seed from being 0; draws of 0x10 and 0x11 therefore give the
// same seed. The draw is taken just when the card is found to be a multi-LFO, so a failed cast
// leaves the dice untouched.
void rollLfo (DorerurizSketch& s, Dice& d, int id)
{
    if (auto* lfo = dynamic_cast<MultiLFOModule*> (s.module (id)))
        lfo->rollShape (d.next32() | 1u);
}

// Follows the same odd-seed rule as rollLfo. The builder calls it after a layer's settings, so its
// draw closes that layer's part of the stream.
void reseedChordWavetable (DorerurizSketch& s, Dice& d, int id)
{
    if (auto* layer = dynamic_cast<ChordWavetableModule*> (s.module (id)))
        layer->setSeed (d.next32() | 1u);
}

// The values are indices into the envelope, shape and division tables and into the kind names, so
// the order here has to match all of them.
enum DorerurizKind
{
    chordKind,
    growlKind,
    pluckKind,
    padKind
};
} // namespace

// Builds the patch in stages that feed each other: kind and chord numbers first, then envelope and
// LFOs, two or three chord-wavetable layers, the cables between them, and the effect chain with
// limiter and output. The choices come from one stream of dice, so the order of statements is part
// of the result: a draw that is added, removed or moved changes what the same seed gives from
// there on. Draws behind a short-circuit or a conditional are taken just for the kinds that reach
// them.
juce::String buildDorerurizPatch (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed, int kindArgument)
{
    DorerurizSketch s (processor);
    Dice d (seed);
    const auto range = [&d] (float lo, float hi) { return d.range (lo, hi); };
    const auto chance = [&d] (float p) { return d.chance (p); };
    const auto weighted = [&d] (std::vector<std::pair<int, float>> choices) { return pickWeighted (d, choices); };

    // The kind is drawn even when the argument overrules it, so the stream goes on from the same
    // place either way. An argument outside 0 to 3 keeps the drawn kind.
    int kind = weighted ({ { 0, 0.5f }, { 1, 0.25f }, { 2, 0.13f }, { 3, 0.12f } });
    if (kindArgument >= 0 && kindArgument <= 3)
        kind = kindArgument;
    const bool pad = kind == padKind, growl = kind == growlKind, pluck = kind == pluckKind;

    int chordA, stackB, root;
    // Chord, stack and root come from one of two sets, picked 60 to 40, and are not mixed across
    // them. chordA also goes into the patch name, and root becomes the transpose of the second
    // layer, 24 to 43.
    if (d.nextFloat() < 0.6f)
    {
        chordA = element (d, { 1, 2, 3 });
        stackB = element (d, { 6, 7, 4, 2 });
        root = element (d, { 24, 27, 31, 34, 36, 39, 43 });
    }
    else
    {
        chordA = element (d, { 4, 5, 6 });
        stackB = element (d, { 5, 7, 4, 2 });
        root = element (d, { 24, 28, 31, 35, 36, 40, 43 });
    }

    const int env = s.add ("util.adsr", 0);
    {
        // One row for each kind, holding low and high bounds in pairs: i = 1 reads row[2] and
        // row[3], so a pluck's decay lies between 250 and 900. The params list has to keep the
        // order of the pairs.
        static const float table[4][8] = { { 1, 6, 600, 2000, 0.8f, 1.0f, 60, 220 },
                                           { 1, 4, 500, 1500, 0.7f, 1.0f, 50, 150 },
                                           { 1, 3, 250, 900, 0, 0.15f, 200, 600 },
                                           { 150, 900, 800, 3000, 0.75f, 1.0f, 700, 2500 } };
        const auto& row = table[kind];
        static const char* const params[] = { "attack", "decay", "sustain", "release" };
        for (int i = 0; i < 4; ++i)
            s.set (env, params[i], range (row[2 * i], row[2 * i + 1]));
    }

    const int lfoA = s.add ("util.multilfo", 0);
    {
        // Shape 12 is not set as a parameter below; it marks a shape to be rolled from a seed
        // instead. It can come up for chords, growls and pads, not for plucks.
        static const std::vector<std::pair<int, float>> shapes[4] = {
            { { 0, 0.25f }, { 3, 0.15f }, { 2, 0.12f }, { 9, 0.1f }, { 8, 0.1f }, { 7, 0.08f }, { 4, 0.08f }, { 12, 0.12f } },
            { { 12, 0.35f }, { 10, 0.15f }, { 6, 0.15f }, { 7, 0.15f }, { 3, 0.2f } },
            { { 11, 0.5f }, { 0, 0.5f } },
            { { 2, 0.6f }, { 1, 0.2f }, { 12, 0.2f } },
        };
        static const std::vector<std::pair<int, float>> divisions[4] = {
            { { 5, 0.45f }, { 6, 0.25f }, { 4, 0.3f } },
            { { 5, 0.4f }, { 4, 0.4f }, { 6, 0.2f } },
            { { 4, 0.5f }, { 3, 0.5f } },
            { { 2, 0.5f }, { 1, 0.5f } },
        };
        const int shape = weighted (shapes[kind]);
        s.set (lfoA, "division", (float) weighted (divisions[kind]));
        s.set (lfoA, "min", pad ? range (0.35f, 0.7f) : (pluck ? 0.2f : 0.0f));
        s.set (lfoA, "smooth", range (1, 4));
        if (shape == 12)
            rollLfo (s, d, lfoA);
        else
            s.set (lfoA, "shape", (float) shape);
    }

    const int lfoB = s.add ("util.multilfo", 0);
    {
        const int shape = weighted ({ { 1, 0.3f }, { 0, 0.25f }, { 2, 0.25f }, { 3, 0.1f }, { 12, 0.1f } });
        if (shape == 12)
            rollLfo (s, d, lfoB);
        else
            s.set (lfoB, "shape", (float) shape);
        s.set (lfoB, "division", pad ? (float) element (d, { 2, 1, 0 }) : (float) weighted ({ { 5, 0.35f }, { 4, 0.4f }, { 3, 0.25f } }));
        s.set (lfoB, "max", range (0.6f, 1.0f));
    }

    // -1 stands for an LFO that was not added. Both belong to growls: C drives the vowel filter
    // and D, in about six of ten, the pitch.
    int lfoC = -1, lfoD = -1;
    if (growl)
    {
        lfoC = s.add ("util.multilfo", 0);
        rollLfo (s, d, lfoC);
        s.set (lfoC, "division", (float) element (d, { 5, 6, 4 }));
        s.set (lfoC, "smooth", range (5, 20));
        if (chance (0.6f))
        {
            lfoD = s.add ("util.multilfo", 0);
            s.set (lfoD, "shape", (float) element (d, { 4, 0, 11 }));
            s.set (lfoD, "division", (float) element (d, { 5, 4 }));
            s.set (lfoD, "mode", 1);
        }
    }

    // The same flag later adds the comb filter, the one stage the tracker feeds, so the two are
    // added or left out together.
    const bool keyTracking = chance (pad ? 0.25f : 0.55f);
    const int keyTracker = keyTracking ? s.add ("util.keytrack", 0) : -1;

    // Layers are kept in the order they are made. The envelope loop and the mixer inputs both rely
    // on this list, so a layer left out of it would get no envelope and no path to the output.
    std::vector<int> layers;
    const auto addChordLayer = [&] (int chord, int transpose, float volume) {
        const int id = s.add ("osc.chordwavetable", 1);
        s.set (id, "chord", (float) chord);
        s.set (id, "transpose", (float) transpose);
        s.set (id, "volume", volume);
        layers.push_back (id);
        return id;
    };

    int layer1, layer2, layer3 = -1;
    bool hasLayer3 = false;
    {
        const float volume = range (0.65f, 0.85f);
        const int transpose = pad ? element (d, { 0, 12 }) : weighted ({ { 0, 0.6f }, { 12, 0.4f } });
        int chord = chordA;
        if (growl && chance (0.5f))
            chord = element (d, { 9, 10 });
        layer1 = addChordLayer (chord, transpose, volume);
        s.set (layer1, "keys", (float) weighted ({ { 0, 0.4f }, { 1, 0.3f }, { 2, 0.2f }, { 3, 0.1f } }));
        s.set (layer1, "bright", range (50, 90));
        s.set (layer1, "density", range (45, 90));
        s.set (layer1, "morphType", (float) (growl ? weighted ({ { 2, 0.5f }, { 1, 0.3f }, { 4, 0.2f } })
                                                   : weighted ({ { 1, 0.75f }, { 2, 0.15f }, { 4, 0.1f } })));
        s.set (layer1, "morph", range (0, 20));
        s.set (layer1, "morphDepth", range (50, 100));
        s.set (layer1, "unison", (float) weighted ({ { 1, 0.5f }, { 2, 0.35f }, { 3, 0.15f } }));
        s.set (layer1, "detune", range (4, 14));
        s.set (layer1, "spread", range (60, 100));
        reseedChordWavetable (s, d, layer1);
    }
    {
        const float volume = pad ? range (0.5f, 0.75f) : range (0.32f, 0.6f);
        const int chord = chance (0.6f) ? 9 : chordA;
        layer2 = addChordLayer (chord, root, volume);
        s.set (layer2, "stack", (float) stackB);
        s.set (layer2, "unison", (float) weighted ({ { 16, 0.55f }, { 12, 0.15f }, { 8, 0.2f }, { 6, 0.1f } }));
        s.set (layer2, "detune", range (6, 28));
        s.set (layer2, "spread", 100);
        s.set (layer2, "bright", range (55, 95));
        s.set (layer2, "density", range (40, 80));
        s.set (layer2, "morphType", (float) weighted ({ { 1, 0.8f }, { 2, 0.2f } }));
        s.set (layer2, "morph", range (0, 35));
        s.set (layer2, "morphDepth", range (40, 100));
        reseedChordWavetable (s, d, layer2);
    }
    // Pads never have this layer. It stays still in timbre: morphDepth is 0 and no LFO B cable
    // reaches it, so the morph keeps its drawn place between 78 and 90.
    if (! pad && chance (growl ? 0.7f : 0.5f))
    {
        hasLayer3 = true;
        const float volume = range (0.4f, 0.65f);
        const int transpose = element (d, { -12, 0 });
        layer3 = addChordLayer (9, transpose, volume);
        s.set (layer3, "bright", 0);
        s.set (layer3, "morphType", 2);
        s.set (layer3, "morph", range (78, 90));
        s.set (layer3, "morphDepth", 0);
        s.set (layer3, "spread", 0);
        reseedChordWavetable (s, d, layer3);
    }

    for (int layer : layers)
        s.connect (env, "modOut", layer, "envIn");
    s.connect (lfoA, "modOut", layer1, "levelIn");
    s.connect (lfoA, "modOut", layer2, "levelIn");
    if (hasLayer3 && chance (0.4f))
        s.connect (lfoA, "modOut", layer3, "levelIn");
    s.connect (lfoB, "modOut", layer1, "morphIn");
    s.connect (lfoB, chance (0.3f) ? "invOut" : "modOut", layer2, "morphIn");
    if (chance (0.35f))
    {
        s.set (layer1, "posDepth", range (40, 100));
        s.connect (lfoB, "modOut", layer1, "posIn");
    }
    // Reached for growls alone, as lfoD stays -1 elsewhere. The first layer's pitch depth is
    // drawn, and a third layer moves with it by a fixed 12.
    if (lfoD >= 0)
    {
        s.connect (lfoD, "modOut", layer1, "pitchIn");
        s.set (layer1, "pitchDepth", (float) element (d, { 12, 7, -12, 24 }));
        if (hasLayer3)
        {
            s.connect (lfoD, "modOut", layer3, "pitchIn");
            s.set (layer3, "pitchDepth", 12);
        }
    }

    const int mixer = s.add ("util.mixer", 2);
    static const char* const mixerInputs[] = { "in1", "in2", "in3", "in4" };
    // At most three layers exist here; the bound of 4 keeps the index inside mixerInputs if more
    // are added.
    for (size_t i = 0; i < layers.size() && i < 4; ++i)
        s.connect (layers[i], "audioOut", mixer, mixerInputs[i]);
    s.set (mixer, "master", 0.9f);
    int tail = mixer;

    if (keyTracking)
    {
        const int comb = s.add ("filter.combfilter", 2);
        // Tunes the comb to 261.63 or to an octave above or below it: 523.26 or about 130.8.
        s.set (comb, "freq", element (d, { 1.0f, 2.0f, 0.5f }) * 261.63f);
        const float sign = chance (0.25f) ? -1.0f : 1.0f;
        s.set (comb, "feedback", range (40, 82) * sign);
        s.set (comb, "damping", range (30, 75));
        s.set (comb, "blend", range (40, 100));
        s.set (comb, "pitchDepth", 100);
        s.set (comb, "dryWet", range (25, 60));
        s.connect (keyTracker, "modOut", comb, "pitchIn");
        s.append (tail, comb);
    }
    if (growl)
    {
        const int formant = s.add ("filter.formant", 2);
        s.set (formant, "vowel", range (0, 40));
        s.set (formant, "size", range (-4, 4));
        s.set (formant, "resonance", range (70, 92));
        s.set (formant, "vowelMod", range (50, 100));
        s.set (formant, "dryWet", range (55, 90));
        s.connect (lfoC, "modOut", formant, "vowelIn");
        s.append (tail, formant);
    }
    if (! pad && chance (growl ? 0.95f : 0.7f))
    {
        const int shaper = s.add ("fx.waveshaper", 2);
        s.set (shaper, "shape", (float) weighted ({ { 0, 0.6f }, { 1, 0.25f }, { 2, 0.15f } }));
        s.set (shaper, "drive", growl ? range (6, 16) : range (2.5f, 8));
        s.set (shaper, "out", 0.85f);
        s.set (shaper, "dryWet", range (50, 100));
        s.append (tail, shaper);
    }
    if (pad || chance (0.5f))
    {
        const int filter = s.add ("filter.brimfilter", 2);
        s.set (filter, "type", 1);
        const float cutoff = pad ? range (4000, 12000) : range (7000, 18000);
        s.set (filter, "cutoff", cutoff);
        s.set (filter, "resonance", range (0.1f, 0.4f));
        if (! pad && chance (0.5f))
        {
            s.connect (lfoA, "modOut", filter, "cutoffMod");
            // With LFO A on the cutoff the resting value drops to 70 percent and replaces the one
            // set above: 10000 becomes 7000, which leaves space for the modulation to open the
            // filter.
            s.set (filter, "cutoff", 0.7f * cutoff);
            s.set (filter, "modDepth", range (12, 30));
        }
        s.append (tail, filter);
    }
    s.append (tail, s.add ("util.polysum", 2));
    if (chance (pad ? 0.5f : 0.45f))
    {
        const int flanger = s.add ("fx.flanger", 2);
        s.set (flanger, "rate", range (0.1f, 1.2f));
        s.set (flanger, "depth", range (20, 70));
        s.set (flanger, "manual", range (0.5f, 4));
        s.set (flanger, "feedback", range (-60, 60));
        s.set (flanger, "dryWet", range (25, 50));
        s.append (tail, flanger);
    }
    if (chance (growl ? 0.5f : 0.3f))
    {
        const int phaser = s.add ("fx.phaser", 2);
        s.set (phaser, "rate", range (0.1f, 1.5f));
        s.set (phaser, "depth", range (30, 80));
        s.set (phaser, "centre", range (400, 3000));
        s.set (phaser, "feedback", range (20, 60));
        s.set (phaser, "dryWet", range (30, 70));
        s.append (tail, phaser);
    }
    if (chance (pad ? 0.8f : 0.45f))
    {
        const int chorus = s.add ("fx.chorus", 2);
        s.set (chorus, "rate", range (0.2f, 1.2f));
        s.set (chorus, "depth", range (30, 70));
        s.set (chorus, "baseDelay", range (5, 12));
        s.set (chorus, "spread", range (60, 100));
        s.set (chorus, "dryWet", range (25, 55));
        s.append (tail, chorus);
    }
    // Plucks and pads get the delay more often, 70 against 20 percent, and with a larger wet
    // share, 15 to 35 against 8 to 18.
    const bool longTail = pluck || pad;
    if (chance (longTail ? 0.7f : 0.2f))
    {
        const int delay = s.add ("fx.delay", 2);
        s.set (delay, "timeL", (float) element (d, { 1, 2 }));
        s.set (delay, "timeR", (float) element (d, { 1, 2, 3 }));
        s.set (delay, "feedback", range (0.2f, 0.5f));
        s.set (delay, "highPass", range (200, 700));
        s.set (delay, "dryWet", longTail ? range (15, 35) : range (8, 18));
        s.append (tail, delay);
    }
    {
        // The compressor is in every patch and stands before the reverb, so the reverb's own tail
        // does not pass through it.
        const int comp = s.add ("fx.threebandcomp", 2);
        s.set (comp, "depth", pad ? range (25, 50) : range (45, 85));
        s.set (comp, "time", range (30, 70));
        s.set (comp, "lowGain", range (3, 6));
        s.set (comp, "highGain", range (5, 10));
        s.set (comp, "inGain", range (4, 8));
        s.append (tail, comp);
    }
    // The chance follows the kind: 95 percent for pads, 60 for plucks and 15 for the rest; pads
    // also get the longest decay and the wettest mix.
    if (chance (pad ? 0.95f : (pluck ? 0.6f : 0.15f)))
    {
        const int reverb = s.add ("fx.reverb", 2);
        s.set (reverb, "roomSize", range (40, 85));
        s.set (reverb, "decay", pad ? range (2.5f, 7) : range (1, 2.5f));
        s.set (reverb, "damping", range (30, 65));
        s.set (reverb, "preDelay", range (5, 40));
        s.set (reverb, "dryWet", pad ? range (25, 45) : range (10, 22));
        s.append (tail, reverb);
    }
    if (! pad)
    {
        const int width = s.add ("fx.stereowidth", 2);
        s.set (width, "width", range (100, 140));
        s.set (width, "bassMono", range (100, 180));
        s.append (tail, width);
    }
    // The limiter is the last stage before the output, so the gains added earlier all pass under
    // its ceiling; an effect appended after it would not.
    const int limiter = s.add ("fx.limiter", 2);
    s.set (limiter, "gain", pad ? 12.0f : 9.0f);
    s.set (limiter, "ceiling", -0.8f);
    s.append (tail, limiter);
    const int out = s.add ("io.audioOut", 2);
    s.set (out, "level", 0.9f);
    s.connect (tail, "audioOut", out, "audioIn");

    s.layout();
    const auto kinds = getDorerurizKinds();
    const auto chordNames = ChordWavetableModule::getChordNames();
    // kind and chordA index these name lists directly, so the lists need an entry for each value
    // drawn above: kinds 0 to 3 and chords 1 to 6.
    return "Doreruriz " + kinds[kind] + " - " + chordNames[chordA];
}
} // namespace brimvale::presets
