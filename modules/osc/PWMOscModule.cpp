/*
 * Describes and runs a polyphonic oscillator with saw, fixed pulse and swept pulse waves plus a
 * square sub-oscillator. For each sample, a voice takes its limiter gain, adds up its pitch in
 * semitones, turns that into a phase step and reads the wave at the phase before the step.
 * Counting whole cycles lets the sub-oscillator run from the same phase, so it stays locked to the
 * main wave. There is no gate envelope: level and limiter gain alone scale the output. The base
 * class reseeds a voice on a reset and on notes that do not retrigger.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// These values index the parameters, so their order must match the push_back order in
// makePwmOscInfo. The output trim is pushed last and has no entry here.
enum PwmParam { pOctave, pWave, pPw, pPwmSpeed, pSub, pSubLevel, pTune, pLevel, pAnalog, pPitchMod, pVoices, pGlide };
constexpr int inPitch = 0;

ModuleInfo makePwmOscInfo()
{
    ModuleInfo info;
    info.id = "osc.pwmosc";
    info.name = "PWM";
    info.category = soundGeneration;
    info.family = 3;
    info.sortOrder = 41;
    info.description =
        "A polysynth VCO: Saw, PW or PWM at 16' 8' 4', with the square sub-oscillator one or two octaves down. In PWM "
        "the PW/PWM knob is the depth of its own PWM LFO. It never gates - follow it with Warm Ladder and a Volume whose "
        "Vol Mod takes an Analog EG.";
    info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo::makeStepped ("octave", "Octave", { "16'", "8'", "4'" }, 1, 0));
    p.push_back (ParamInfo::makeChoice ("wave", "Wave", { "Saw", "PW", "PWM" }, 0, 0, 2));
    p.push_back (ParamInfo ("pw", "PW/PWM", 0.0f, 10.0f, 5.0f, 1));
    // The 2 is the position of PWM in the Wave choices and must move with it.
    p.push_back (ParamInfo ("pwmSpeed", "PWM Speed", 0.1f, 10.0f, 1.0f, 1, "Hz", true).showWhen ("wave", 2.0f));
    p.push_back (ParamInfo::makeChoice ("sub", "Sub Osc", { "Off", "1 Oct", "2 Oct" }, 0, 2, 2));
    p.push_back (ParamInfo ("subLevel", "Sub Level", 0.0f, 1.0f, 0.6f, 2));
    p.push_back (ParamInfo ("tune", "Tune", -100.0f, 100.0f, 0.0f, 3, "ct"));
    p.push_back (ParamInfo ("level", "Level", 0.0f, 1.0f, 1.0f, 3));
    p.push_back (ParamInfo ("analog", "Analog", 0.0f, 100.0f, 30.0f, 3, "%"));
    p.push_back (ParamInfo ("pitchMod", "Pitch Mod", 0.0f, 24.0f, 1.0f, 4, "st"));
    p.push_back (voicesParam (4));
    p.push_back (glideParam (1000.0f, 4));
    p.push_back (addOutputTrimParam (-11.0f));
    return info;
}
} // namespace

class PWMOscModule : public ReseededVoiceOscillator<2246822519u>
{
public:
    struct PwmVoice
    {
        double phase = 0.0;
        double lfoPhase = 0.0;
        PitchDrift drift;
        std::uint32_t cycleCount = 0; // wraps at 2^32, where counts mod 2 and mod 4 run on unbroken
    };

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        // A negative gain means muted and silent; returning here leaves phase, LFO, drift and
        // glide where they were.
        const float limiterGain = voices.headGain (voice, sampleRate);
        if (limiterGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        // Indexed by the Octave steps, in semitones: the default step 1 (8') adds 0.
        static constexpr double octaves[] = { -12.0, 0.0, 12.0 };
        double pitch = (double) voices.nextPitch (*this, voice) + getParamValue (pTune) * 0.01
                       + octaves[juce::jlimit (0, 2, (int) getParamValue (pOctave))];
        if (inputConnected[inPitch])
            pitch += (double) getParamValue (pPitchMod) * finiteOr0 (in[inPitch].left);

        auto& v = pwm[voice];
        const double d = v.drift.next (sampleRate);
        // Drift stays within -1 to 1, so Analog at 100 moves the pitch by up to 0.08 semitone (8
        // cents) and the default 30 by up to 2.4 cents.
        const double freq = frequencies.get (voice, d * getParamValue (pAnalog) * 0.01 * 0.08 + pitch);

        // The cap keeps the step under half a cycle, so one subtraction below is enough and the
        // smoothed edges at both ends of the cycle do not overlap.
        const double inc = juce::jmin (freq / sampleRate, 0.45);
        const double p = v.phase;
        // The sub-oscillator reads the cycle count that belongs to `p`.
        const std::uint32_t cyclesAtP = v.cycleCount;
        v.phase = p + inc;
        if (v.phase >= 1.0)
        {
            v.phase -= 1.0;
            ++v.cycleCount;
        }
        // The LFO runs on whatever wave is chosen, so switching to PWM picks it up in mid-sweep.
        v.lfoPhase = wrapPhase (v.lfoPhase + getParamValue (pPwmSpeed) / sampleRate);

        // Largest cut in pulse width: knob 5 gives 0.225, so PW has width 0.275; knob 10 gives
        // 0.45 and width 0.05, which never closes to nothing.
        const double w = juce::jlimit (0.0, 1.0, getParamValue (pPw) * 0.1) * 0.45;
        float sample;
        switch (juce::jlimit (0, 2, (int) getParamValue (pWave)))
        {
            case 0: sample = polyBlepSaw (p, inc); break;
            case 1: sample = polyBlepPulse (p, inc, 0.5 - w); break;
            default:
            {
                const double lfo = v.lfoPhase;
                // Triangle in 0 to 1: LFO phase 0 gives a square, phase 0.5 the narrowest pulse,
                // 0.5 - w.
                const double tri = (lfo < 0.5 ? 4.0 * lfo - 1.0 : 3.0 - 4.0 * lfo) * 0.5 + 0.5;
                sample = polyBlepPulse (p, inc, 0.5 - w * tri);
                break;
            }
        }

        const int sub = (int) getParamValue (pSub);
        if (sub > 0)
        {
            // One sub cycle spans 2 or 4 main cycles, one or two octaves down. With m = 4, count 7
            // and p = 0.5, the sub phase is (3 + 0.5) / 4 = 0.875; the step is divided by m too,
            // so the edge smoothing fits the slower wave.
            const std::uint32_t m = sub == 1 ? 2u : 4u;
            const double cycles = (double) (cyclesAtP % m);
            sample += getParamValue (pSubLevel) * polyBlepPulse ((cycles + p) / m, inc / m, 0.5);
        }

        out[0].left = out[0].right = getParamValue (pLevel) * sample * limiterGain;
    }

private:
    // The same seed gives the same state. Phase and LFO phase are two successive draws from one
    // generator, so swapping them changes each start.
    void reseedVoice (int voice, std::uint32_t a) noexcept override
    {
        auto& v = pwm[voice];
        std::uint32_t b = nonZeroSeed (a * 2654435761u + 17u);
        v.phase = unitFromBits (xorshift32 (b));
        v.lfoPhase = unitFromBits (xorshift32 (b));

        std::uint32_t d = nonZeroSeed (a * 13u + 7u);
        xorshift32 (d);
        v.drift.state = d;
        v.drift.target = v.drift.current = (float) (unitFromBits (d) * 2.0 - 1.0);
        // Makes the next drift step choose a fresh target at once, starting from the value above.
        v.drift.countdown = 0;
    }

    // Needs no clearing on a reseed, since a kept frequency depends on the pitch alone.
    FrequencyCache frequencies;
    PwmVoice pwm[maxVoices];
};

BRIMVALE_REGISTER_MODULE (PWMOscModule, makePwmOscInfo)
