/*
 * Copies the player's controller state into five outputs, each through a one-pole smoother. Every
 * process call builds a fresh set of targets, zero when there is no controller state, and moves
 * the stored values part of the way there. The index order of ports, targets and values is shared,
 * so the three have to be changed together.
 */
#include "engine/ModuleRegistry.h"
#include "modules/midi/ControlSmoothing.h"

namespace
{
enum Param
{
    pCcNumber,
    pBendRange,
    pSmooth
};

ModuleInfo makeMidiControlsInfo()
{
    ModuleInfo info;
    info.id = "io.midicontrols";
    info.name = "Midi Controls";
    info.description = "Pitch bend, mod wheel, aftertouch, any CC and the sustain pedal as modulation cables - mod "
                       "wheel into a cutoff, aftertouch into vibrato. The pedal holds keys and bend bends every "
                       "pitched generator even without this module; Bend Range here sets that range.";
    info.category = inputOutput;
    info.sortOrder = 6;

    // Bend is left out of this since it swings both ways around zero; the others run from zero
    // upwards.
    auto unipolarOut = [] (const char* id, const char* name) {
        auto p = PortInfo::controlOut (id, name);
        p.unipolar = true;
        return p;
    };
    info.ports = { PortInfo::controlOut ("bendOut", "Bend"), unipolarOut ("wheelOut", "Mod Wheel"),
                   unipolarOut ("touchOut", "Aftertouch"), unipolarOut ("ccOut", "CC"),
                   unipolarOut ("sustainOut", "Sustain") };

    ParamInfo cc ("ccNumber", "CC #", 0.0f, 127.0f, 74.0f, 0, {}, false, 1.0f);
    cc.modulatable = false;
    info.params.push_back (cc);
    info.params.push_back ({ "bendRange", "Bend Range", 0.0f, 24.0f, 2.0f, 0, "st", false, 1.0f });
    info.params.push_back ({ "smooth", "Smooth", 0.0f, 100.0f, 5.0f, 0, "ms" });
    return info;
}
} // namespace

// The player's controllers as smoothed modulation outputs; its Bend Range is
// the patch's pitch-bend range (the first such module in the patch decides).
class MidiControlsModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }
    void reset() override
    {
        for (auto& v : values)
            v = 0.0f;
    }
    float getBendRange() const override { return getParamValue (pBendRange); }

    void process (const StereoFrame*, StereoFrame* out) override
    {
        // Without controller state these zeros stay the targets, so the outputs return to rest at
        // the Smooth rate.
        float targets[numValues] = {};
        if (controllers != nullptr)
        {
            // Clamped because it indexes the CC array.
            const int cc = juce::jlimit (0, 127, (int) getParamValue (pCcNumber));
            targets[0] = controllers->bend;
            targets[1] = controllers->modWheel;
            targets[2] = controllers->pressure;
            targets[3] = controllers->cc[cc];
            targets[4] = controllers->sustain ? 1.0f : 0.0f;
        }
        const float a = brimvale::midi::controlSmoothingCoefficient (getParamValue (pSmooth), sampleRate);
        for (int i = 0; i < numValues; ++i)
        {
            // Covers the fraction a of the remaining distance: from 0 towards 1 with a = 0.25 the
            // value goes to 0.25, then 0.4375.
            values[i] += (targets[i] - values[i]) * a;
            out[i] = { values[i], values[i] };
        }
    }

private:
    static constexpr int numValues = 5;
    float values[numValues] = {};
};

BRIMVALE_REGISTER_MODULE (MidiControlsModule, makeMidiControlsInfo)
