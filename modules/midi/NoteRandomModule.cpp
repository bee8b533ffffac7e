/*
 * Makes one control value per voice, drawn when a note starts and shaped while it sounds. noteOn
 * stores the draw as a target; processVoice then moves towards it, adds an optional slow wander,
 * clamps the sum and scales it by the amount. The voices share one random generator, so the draws
 * of one shift the sequence the others get, while per-key values come from a temporary generator
 * and repeat.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/SeededRandom.h"

#include <cmath>

namespace
{
// Used as indices into the parameter list, so the order must match the push_back calls in
// makeNoteRandomInfo.
enum Param
{
    pAmount,
    pMode,
    pSpread,
    pPolarity,
    pDrift,
    pDriftRate,
    pGlide,
    pSeed
};

enum Mode
{
    everyNote,
    perKey,
    both
};

ModuleInfo makeNoteRandomInfo()
{
    ModuleInfo info;
    info.id = "util.noterandom";
    info.name = "Note Random";
    info.description = "A random value for every note played, per voice: the same key sounds a little different each "
                       "time. Into a Fine knob it detunes each note slightly, into a cutoff each note gets its own "
                       "brightness, into a Volume its own level. Amount sets how far it goes; Mode: a new value every "
                       "note, a fixed one per key (Seed picks which), or both; Spread Even or Centred; Drift lets the "
                       "value wander slowly while the note sounds; Glide eases into each new value.";
    info.category = utilities;
    info.ports = { PortInfo::controlOut ("modOut", "Mod Out") };

    info.params.push_back ({ "amount", "Amount", 0.0f, 100.0f, 20.0f, 0, "%" });
    info.params.push_back (ParamInfo::makeChoice ("mode", "Mode", { "Every Note", "Per Key", "Both" }, 0, 0, 2));
    info.params.push_back (ParamInfo::makeChoice ("spread", "Spread", { "Even", "Centred" }, 1, 0, 2));
    info.params.push_back (ParamInfo::makeChoice ("polarity", "Polarity", { "Bipolar", "Unipolar" }, 0, 1, 2));
    info.params.push_back ({ "drift", "Drift", 0.0f, 100.0f, 0.0f, 1, "%" });
    info.params.push_back ({ "driftRate", "Drift Rate", 0.02f, 10.0f, 0.5f, 1, "Hz", true });
    info.params.push_back ({ "glide", "Glide", 0.0f, 2000.0f, 0.0f, 2, "ms" });
    info.params.push_back ({ "seed", "Seed", 0.0f, 999.0f, 1.0f, 2, {}, false, 1.0f });
    return info;
}

using Generator = brimvale::envutil::SeededRandom;

float uniform (Generator& g) noexcept { return juce::jmin (g.nextFloat(), 0.9999999f); }

float draw (Generator& g, bool centred) noexcept
{
    if (! centred)
        return 2.0f * uniform (g) - 1.0f;
    // Three draws averaged gather around the middle, yet still span -1 to 1: 0.9, 0.8 and 0.7 add
    // up to 2.4 and give 0.6.
    const float a = uniform (g), b = uniform (g), c = uniform (g);
    return (a + b + c) * 0.6666667f - 1.0f;
}
} // namespace

// A value drawn at every note-on, per voice: new each note, fixed per key and
// seed, or a blend of both; it may drift while the note sounds.
class NoteRandomModule : public brimvale::SynthModule
{
public:
    NoteRandomModule() { clearVoices(); }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        clearVoices();
    }
    void reset() override { clearVoices(); }
    int getVoiceMode() const override { return 1; }

    void noteOn (int v, int note, bool) override
    {
        if (v < 0 || v >= maxVoices)
            return;
        const int mode = (int) getParamValue (pMode);
        const bool centred = getParamValue (pSpread) > 0.5f;

        float x = 0.0f;
        if (mode == everyNote)
            x = draw (random, centred);
        else if (mode == both)
            x = 0.35f * draw (random, centred);
        if (mode == perKey || mode == both)
        {
            // Key 60 with seed 1 starts from 60 * 7919 + 1000003 + 17 = 1475160 on any voice, so
            // its value repeats.
            const auto k = (std::int64_t) std::nearbyint (getParamValue (pSeed));
            // The key's own generator starts one step on from its seed.
            Generator keyed (juce::jlimit (0, 127, note) * (std::int64_t) 7919 + k * 1000003 + 17);
            keyed.nextInt();
            // The weights 0.35 and 0.65 add up to 1, so a blend keeps the range of a single draw.
            x += (mode == perKey ? 1.0f : 0.65f) * draw (keyed, centred);
        }

        auto& s = voices[v];
        s.target = juce::jlimit (-1.0f, 1.0f, x);
        // A voice's first note has nothing to glide from, so it starts on its target, as does a
        // note with Glide under 0.5 ms.
        if (! (s.hasPlayed && getParamValue (pGlide) >= 0.5f))
            s.current = s.target;
        s.hasPlayed = true;
        s.driftFrom = 0.0f;
        s.driftTo = 0.0f;
        // A phase of 1 makes the first drifting step wrap at once and draw a target, with the
        // wander leaving from 0.
        s.driftPhase = 1.0f;
    }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        if (v < 0 || v >= maxVoices)
        {
            out[0] = {};
            return;
        }
        auto& s = voices[v];

        const float glide = getParamValue (pGlide);
        if (glide >= 0.5f)
        {
            // Each call counts as one sample: at 48000 Hz a glide of 10 ms covers about 63% of the
            // distance in 480 calls.
            const double e = std::exp (-1.0 / (sampleRate * glide * 0.001));
            s.current += (float) (1.0 - e) * (s.target - s.current);
        }
        else
            s.current = s.target;

        const float d = getParamValue (pDrift) * 0.01f;
        float drift = 0.0f;
        if (d > 0.0f)
        {
            s.driftPhase += (float) (getParamValue (pDriftRate) / sampleRate);
            if (s.driftPhase >= 1.0f)
            {
                s.driftPhase -= std::floor (s.driftPhase);
                // Starting from the old end keeps the wander free of steps.
                s.driftFrom = s.driftTo;
                s.driftTo = 2.0f * uniform (random) - 1.0f;
            }
            // The half cosine is flat at both ends, so the stretches join without a corner.
            const float shape = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * s.driftPhase);
            drift = (shape * (s.driftTo - s.driftFrom) + s.driftFrom) * d;
        }

        const float amount = getParamValue (pAmount);
        float y = amount * juce::jlimit (-1.0f, 1.0f, drift + s.current) * 0.01f;
        // Maps -amount..amount onto 0..amount: at 20%, -0.1 becomes 0.05.
        if (getParamValue (pPolarity) > 0.5f)
            y = (amount * 0.01f + y) * 0.5f;
        out[0] = { y, y };
    }

private:
    struct Voice
    {
        float current = 0.0f, target = 0.0f, driftFrom = 0.0f, driftTo = 0.0f, driftPhase = 1.0f;
        bool hasPlayed = false;
    };

    void clearVoices() noexcept
    {
        for (auto& v : voices)
            v = Voice();
    }

    Voice voices[maxVoices];
    // Left alone by clearVoices, so a reset does not start the sequence again.
    Generator random { juce::Time::currentTimeMillis() };
};

BRIMVALE_REGISTER_MODULE (NoteRandomModule, makeNoteRandomInfo)
