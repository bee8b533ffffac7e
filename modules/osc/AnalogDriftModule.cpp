/*
 * Renders an oscillator whose unison partials drift in pitch and phase on independent random
 * walks. beginBlock prepares the smoothing of the walks, noteOn scatters the start phases, and
 * processVoice makes one sample by moving the walks, advancing each partial and adding the
 * partials across the stereo field. The detune and pan table is shared by all voices and rebuilt
 * when its knobs change. One random generator serves all voices, so a seeded render repeats only
 * when notes and samples arrive in the same order.
 */
#include "modules/osc/AnalogDriftModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/osc/SingleCycleWave.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// These are parameter indices and must keep the order of the push_back calls in
// makeAnalogDriftInfo; the output trim comes last and has no entry here.
enum DriftParam
{
    pVolume,
    pRatio,
    pWaveform,
    pCycle,
    pLoad,
    pDrift,
    pDriftRate,
    pPhaseDrift,
    pUnison,
    pDetune,
    pSpread,
    pVoices,
    pGlide
};
// Indices into the input frames, in the order of the control ports in the info.
enum DriftInput
{
    inFm,
    inEnv
};

// Sizes the partial arrays, so it must not be less than the maximum of the Unison knob.
constexpr int maxPartials = 7;

ModuleInfo makeAnalogDriftInfo()
{
    ModuleInfo info;
    info.id = "osc.drift";
    info.name = "Analog";
    info.category = soundGeneration;
    info.sortOrder = 17;
    info.description =
        "The Oscillator with the digital precision sanded off: every voice and every unison partial wanders off pitch "
        "on its own random walk, notes start at random phase, and Unison stacks up to seven detuned copies across the "
        "stereo field. Sockets match the Oscillator - FM In wants another oscillator, Env In an ADSR. Drift and Phase "
        "Drift take mod cables happily. Unison and Voices do not, since they rebuild the voice stack rather than scale "
        "a signal.";
    info.ports = { PortInfo::controlIn ("fmIn", "FM In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0));
    p.push_back (ParamInfo ("fmRatio", "FM Ratio", 0.001f, 100.0f, 1.0f, 0, {}, true));
    p.push_back (ParamInfo::makeChoice ("waveform", "Waveform", { "Sine", "Tri", "Saw", "Square", "Sample" }, 2, 0, 2));
    p.push_back (ParamInfo ("cycleLength", "Cycle Length", 1.0f, (float) maxCycleFrames, (float) maxCycleFrames, 1, {},
                            false, 1.0f)
                     .showWhen ("waveform", 4.0f));
    p.push_back (ParamInfo::makeButton ("loadSample", "Load Sample", 1, 2).showWhen ("waveform", 4.0f));
    // exp2Small relies on this range: 50 ct is y = 0.042, and a maximum above 60 ct would leave
    // the 0.05 it is meant for.
    p.push_back (ParamInfo ("drift", "Drift", 0.0f, 50.0f, 8.0f, 2, "ct"));
    p.push_back (ParamInfo ("driftRate", "Drift Rate", 0.05f, 8.0f, 0.5f, 2, "Hz", true));
    p.push_back (ParamInfo ("phaseDrift", "Phase Drift", 0.0f, 1.0f, 0.15f, 2));
    auto unison = ParamInfo ("unison", "Unison", 1.0f, 7.0f, 3.0f, 4, {}, false, 1.0f);
    unison.modulatable = false;
    p.push_back (unison);
    p.push_back (ParamInfo ("detune", "Detune", 0.0f, 100.0f, 12.0f, 4, "ct"));
    p.push_back (ParamInfo ("spread", "Spread", 0.0f, 1.0f, 0.7f, 4));
    p.push_back (voicesParam (6));
    p.push_back (glideParam (1000.0f, 6));
    p.push_back (addOutputTrimParam (-6.0f));
    return info;
}

// 2^y for the few cents a walk moves (|y| well below 0.05): the series is
// exact to far below a thousandth of a cent, without a library call.
inline double exp2Small (double y) noexcept
{
    const double z = y * 0.69314718055994531;
    return 1.0 + z * (1.0 + z * (0.5 + z * (1.0 / 6.0 + z * (1.0 / 24.0 + z * (1.0 / 120.0)))));
}
} // namespace

class AnalogDriftModule : public WithEmbeddedCycle<PerVoiceOscillator>
{
public:
    AnalogDriftModule()
    {
        // Replaces the fixed seed of the member, so that two instances do not wander alike unless
        // seedRandom is called.
        random.setSeedRandomly();
        for (auto& v : velocityGain)
            v = 1.0f;
    }

    // Longer than the 3 ms that the built-in gate ramp needs to reach zero.
    double getReleaseSeconds() const override { return 0.02; }

    void seedRandom (juce::int64 seed) noexcept { random.setSeed (seed); }

    void beginBlock() override
    {
        wave.take (*this);
        // One-pole coefficient that makes the walks glide towards their targets. At 0.5 Hz and 48
        // kHz it is about 0.000065 per sample.
        smoothing = (float) (1.0
                             - std::exp (-juce::MathConstants<double>::twoPi
                                         * juce::jmax ((double) getParamValue (pDriftRate), 0.01) / sampleRate));
    }

    void noteOn (int voice, int note, bool retrigger) override
    {
        voices.noteOn (*this, voice, note, false);
        gate[voice] = true;
        // A retriggered voice keeps its phases and gate level, so the waveform runs on without a
        // jump.
        if (! retrigger)
        {
            // The signed random integer is read as unsigned and divided by 2^32, which gives a
            // phase from 0 up to but not including 1.
            for (auto& partial : partials[voice])
                partial.phase = (double) (std::uint32_t) random.nextInt() / 4294967296.0;
            gateLevel[voice] = 0.0f;
        }
    }

    void setVelocity (int voice, float velocity) override { velocityGain[voice] = finiteOr0 (velocity); }

    void noteOff (int voice) override
    {
        voices.noteOff (*this, voice, false);
        gate[voice] = false;
    }

    void resetVoice (int voice) override
    {
        voices.resetVoice (voice, true, false);
        // This clears the walks too; with the countdown at zero, each walk draws a new target on
        // its next sample.
        for (auto& partial : partials[voice])
            partial = {};
        gateLevel[voice] = 0.0f;
        gate[voice] = false;
        velocityGain[voice] = 1.0f;
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float fadeGain = voices.headGain (voice, sampleRate);
        if (fadeGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        const double tuned = frequencies.get (voice, voices.nextPitch (*this, voice));
        // NaN fails both comparisons, so a broken pitch becomes 0 Hz and the phase stands still
        // instead of being spoilt for good.
        const double f = tuned > 0.0 && tuned < 1.0e7 ? tuned : 0.0;
        const double fm = finiteOr0 (in[inFm].left);

        float envelope;
        if (inputConnected[inEnv])
        {
            envelope = finiteOr0 (in[inEnv].left);
        }
        else
        {
            // Without an envelope cable the gate itself fades over 3 ms to avoid clicks: at 48 kHz
            // that is 144 samples from 0 to 1.
            const float step = (float) (1.0 / sampleRate / 0.003);
            float& g = gateLevel[voice];
            g = gate[voice] ? juce::jmin (1.0f, g + step) : juce::jmax (0.0f, g - step);
            envelope = g;
        }

        const int n = juce::jlimit (1, maxPartials, (int) getParamValue (pUnison));
        // Must run before the loop, which reads the detune factors and pans it fills, and before
        // normalisation is used below.
        updateStack (n);

        const double drift = getParamValue (pDrift);
        // A full knob shifts the phase by up to a fifth of a cycle either way; the default 0.15
        // gives 0.03 of a cycle.
        const double phaseDrift = 0.2 * getParamValue (pPhaseDrift);
        const double rateHz = juce::jmax ((double) getParamValue (pDriftRate), 0.01);
        const double step = (double) getParamValue (pRatio) * f / sampleRate;
        const int shape = (int) getParamValue (pWaveform);

        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            auto& partial = partials[voice][i];
            // The pitch walk draws before the phase walk; swapping them would change the result of
            // a seeded render.
            walk (partial.pitchWalk, rateHz);
            walk (partial.phaseWalk, rateHz);

            const double factor = detuneFactor[i] * exp2Small (drift * partial.pitchWalk.current / 1200.0);
            // Pitch drift accumulates in the stored phase. At 8 ct and a walk value of 0.5 the
            // partial runs 4 ct sharp, a factor of about 1.0023.
            partial.phase = wrapPhase (partial.phase + factor * step);
            // FM and phase drift move just the reading position, in cycles, so they leave no
            // lasting offset in the stored phase.
            const double p = wrapPhase (phaseDrift * partial.phaseWalk.current + (partial.phase + fm));
            const float value = waveValue (shape, p);
            left += panLeft[i] * value;
            right += panRight[i] * value;
        }

        const float g = getParamValue (pVolume) * (envelope * velocityGain[voice]) * normalisation;
        out[0] = { g * left * fadeGain, g * right * fadeGain };
    }

private:
    struct Walk
    {
        float current = 0.0f, target = 0.0f;
        double countdown = 0.0;
    };

    struct Partial
    {
        double phase = 0.0;
        Walk pitchWalk, phaseWalk;
    };

    // Moves one walk by a sample: a new target between -1 and 1 is drawn when the countdown ends,
    // and the current value follows it smoothly.
    void walk (Walk& w, double rateHz) noexcept
    {
        w.countdown -= 1.0;
        if (w.countdown <= 0.0)
        {
            w.target = 2.0f * juce::jmin (random.nextFloat(), 0.9999999f) - 1.0f;
            const double v = (double) (std::uint32_t) random.nextInt() / 4294967296.0;
            // Each target lasts 0.5 to 1.5 periods of the rate, so the walks do not fall into
            // step. At 0.5 Hz and 48 kHz that is 48000 to 144000 samples. A changed rate does not
            // shorten a countdown already running.
            w.countdown = (v + 0.5) * sampleRate / rateHz;
        }
        w.current += (w.target - w.current) * smoothing;
    }

    // Stack position, detune and pan of each partial depend only on the knobs.
    void updateStack (int n) noexcept
    {
        const float detune = getParamValue (pDetune), spread = getParamValue (pSpread);
        // stackSize starts at 0 and n is at least 1, so the first call always fills the table.
        if (n == stackSize && detune == stackDetune && spread == stackSpread)
            return;
        stackSize = n;
        stackDetune = detune;
        stackSpread = spread;
        for (int i = 0; i < n; ++i)
        {
            // Spreads the partials evenly from -1 to 1; three of them lie at -1, 0 and 1. A single
            // partial sits in the centre, which also avoids dividing by zero.
            const double s = n == 1 ? 0.0 : 2.0 * i / (n - 1) - 1.0;
            detuneFactor[i] = std::exp2 (s * detune / 1200.0);
            // The angle runs from 0 (left) to a quarter turn (right), so the power stays equal
            // across the field; the centre gives 0.707 on both sides.
            const float a = ((float) s * spread + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
            panLeft[i] = std::cos (a);
            panRight[i] = std::sin (a);
        }
        // Detuned copies add up roughly by power, so the square root holds the loudness steady as
        // Unison changes.
        normalisation = 1.0f / std::sqrt ((float) n);
    }

    float waveValue (int shape, double p) const noexcept
    {
        // The cycle lookup is passed as a callable, so its cost arises only if basicWave calls it.
        return basicWave (shape, p, [this, p] { return wave.cycleValue ((int) getParamValue (pCycle), p); });
    }

    StandardVoices voices;
    FrequencyCache frequencies;
    Partial partials[maxVoices][maxPartials];
    bool gate[maxVoices] = {};
    float gateLevel[maxVoices] = {};
    float velocityGain[maxVoices];
    float smoothing = 0.001f;

    int stackSize = 0;
    float stackDetune = -1.0f, stackSpread = -1.0f, normalisation = 1.0f;
    double detuneFactor[maxPartials] = {};
    float panLeft[maxPartials] = {}, panRight[maxPartials] = {};

    juce::Random random { 1 };
};

// The class is local to this source file, so callers reach its generator through this function.
// Seeding leaves phases and walks as they are; a repeatable render must also start from the same
// voice state.
bool brimvale::seedDriftingOscillator (SynthModule& module, juce::int64 seed) noexcept
{
    auto* drifting = dynamic_cast<AnalogDriftModule*> (&module);
    if (drifting != nullptr)
        drifting->seedRandom (seed);
    return drifting != nullptr;
}

BRIMVALE_REGISTER_MODULE (AnalogDriftModule, makeAnalogDriftInfo)
