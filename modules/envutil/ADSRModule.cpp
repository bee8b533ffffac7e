/*
 * Makes a linear attack, decay, sustain and release level for each voice, written equally to both
 * channels. noteOn() and noteOff() change a voice's stage, and advance() then moves its level by
 * one sample and switches stage when a limit is reached. The single-sample and block paths both go
 * through advance(), so they follow the same curve; the block path leaves it once a voice
 * sustains. Stage, level and release step are kept per voice, and resetVoice() clears the three
 * together.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

ModuleInfo makeADSRInfo()
{
    ModuleInfo info;
    info.id = "util.adsr";
    info.name = "ADSR";
    info.description = "A per-voice envelope generator, unipolar 0..1: its Mod Out is that voice's own envelope, so "
                       "patching it into an Oscillator's Env In gives true per-note amplitude shaping. The other half "
                       "of nearly every generator patch.";
    info.category = utilities;
    info.sortOrder = 1;

    auto modOut = PortInfo::controlOut ("modOut", "Mod Out");
    modOut.unipolar = true;
    info.ports = { modOut };
    info.params = { ParamInfo ("attack", "Attack", 1.0f, 20000.0f, 10.0f, 0, "ms", true),
                    ParamInfo ("decay", "Decay", 1.0f, 20000.0f, 100.0f, 0, "ms", true),
                    ParamInfo ("sustain", "Sustain", 0.0f, 1.0f, 0.7f, 0),
                    ParamInfo ("release", "Release", 1.0f, 20000.0f, 300.0f, 0, "ms", true) };
    return info;
}

class ADSRModule final : public brimvale::SynthModule
{
public:
    // Used as parameter indices, so the order has to match info.params above.
    enum Param
    {
        attackParam,
        decayParam,
        sustainParam,
        releaseParam
    };
    enum Stage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    void prepare (double newRate) override
    {
        sampleRate = newRate;
        reset();
    }

    void reset() override
    {
        for (int v = 0; v < maxVoices; ++v)
            resetVoice (v);
    }

    int getVoiceMode() const override { return 1; }
    bool runsInSubBlocks() const override { return true; }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        const double s = getParamValue (sustainParam);
        // The step sizes go in as callables so that the division is done just in the stage that
        // needs it.
        advance (
            v, s, [this] { return attackStep(); }, [this, s] { return decayStep (s); }, out);
    }

    void processVoices (const int* voices, int count, const StereoFrame*, int, StereoFrame* out,
                        int outStride) override
    {
        ADSRModule::processVoiceBlock (oneSample (voices, count, nullptr, 0, out, outStride));
    }

    // A run between two MIDI events, voice by voice. Every voice steps by the
    // same amounts: worked out once for all, and only when some voice is in
    // that stage. A voice that reaches its sustain holds it to the end.
    void processVoiceBlock (const VoiceBlock& b) override
    {
        const double s = getParamValue (sustainParam);
        // Negative means not worked out yet. Real steps are zero or more, so a decay step of 0 at
        // full sustain also counts as worked out.
        double up = -1.0, down = -1.0;
        const auto attackStepOnce = [this, &up] { return up < 0.0 ? (up = attackStep()) : up; };
        const auto decayStepOnce = [this, &down, s] { return down < 0.0 ? (down = decayStep (s)) : down; };
        const auto held = (float) s;
        for (int k = 0; k < b.count; ++k)
        {
            const int v = b.voices[k];
            StereoFrame* out = b.out + v * b.outStride;
            int i = 0;
            for (; i < b.numSamples && stages[v] != sustain; ++i)
                advance (v, s, attackStepOnce, decayStepOnce, out + i * b.outSampleStride);
            // advance() is skipped from here on, so the level is stored by hand; noteOff() would
            // otherwise start its release from an old sustain value.
            if (i < b.numSamples)
                levels[v] = s;
            for (; i < b.numSamples; ++i)
                out[i * b.outSampleStride] = { held, held };
        }
    }

    // The level is kept, so a retriggered voice climbs from where it is: from 0.4 the attack needs
    // 60 % of its time.
    void noteOn (int v, int, bool) override { stages[v] = attack; }

    void noteOff (int v) override
    {
        if (stages[v] == idle)
            return;
        // Dividing the present level by the release length makes the fall last the whole Release
        // time from any height: 0.7 over 300 ms at 48000 Hz is 14400 steps of about 0.0000486. The
        // step is fixed here, so later knob moves don't alter a release under way.
        releaseSteps[v] = levels[v] / (sampleRate * seconds (getParamValue (releaseParam)));
        stages[v] = release;
    }

    void resetVoice (int v) override
    {
        stages[v] = idle;
        levels[v] = 0.0;
        releaseSteps[v] = 0.0;
    }

    double getReleaseSeconds() const override { return getParamValue (releaseParam) * 0.001; }

private:
    double attackStep() const noexcept { return 1.0 / (seconds (getParamValue (attackParam)) * sampleRate); }

    // Sized for the way from 1 down to s: sustain 0.7 and 100 ms at 48000 Hz give 0.3 / 4800 per
    // sample. A sustain above 1 gives 0 rather than a rising step.
    double decayStep (double s) const noexcept
    {
        return juce::jmax (1.0 - s, 0.0) / (seconds (getParamValue (decayParam)) * sampleRate);
    }

    template <typename AttackStep, typename DecayStep>
    void advance (int v, double s, const AttackStep& attackStepSize, const DecayStep& decayStepSize,
                  StereoFrame* out) noexcept
    {
        // Held in double: a long stage is hundreds of thousands of steps, and
        // summed in float their rounding would stretch or shorten it by whole
        // percents.
        double& level = levels[v];

        switch (stages[v])
        {
            case sustain: level = s; break;
            case attack:
            {
                const double step = attackStepSize();
                level += step;
                if (level >= 1.0)
                {
                    level = 1.0;
                    stages[v] = decay;
                }
                break;
            }
            case decay:
            {
                const double step = decayStepSize();
                level -= step;
                // Also true when sustain is raised above the level during the decay; the voice
                // then takes the sustain value at once.
                if (s >= level)
                {
                    level = s;
                    stages[v] = sustain;
                }
                break;
            }
            case release:
                level -= releaseSteps[v];
                if (level <= 0.0)
                {
                    level = 0.0;
                    stages[v] = idle;
                }
                break;
            default: break;
        }

        const auto y = (float) level;
        out[0] = { y, y };
    }

    // The 1 ms floor keeps a zero or negative time out of the step divisions.
    static double seconds (float ms) noexcept { return juce::jmax (ms * 0.001, 0.001); }

    int stages[maxVoices] = {};
    double levels[maxVoices] = {};
    double releaseSteps[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (ADSRModule, makeADSRInfo)
