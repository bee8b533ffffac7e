/*
 * Turns the per-voice timbre, pressure and bend held in the controllers into three control
 * outputs, eased by a smoothing time in milliseconds. A note-on only marks the voice; the next
 * processVoice call reads the mark, chooses between jumping and gliding, and writes the same value
 * to both channels.
 */
#include "engine/ModuleRegistry.h"
#include "modules/midi/ControlSmoothing.h"

namespace
{
ModuleInfo makeMpeInfo()
{
    ModuleInfo info;
    info.id = "util.mpe";
    info.name = "MPE";
    info.description = "Each note's own expression (switch MPE on beside the module search): Slide (how far up the "
                       "key the finger is, CC 74), Pressure and Bend (the note's own pitch bend), per voice - into a "
                       "filter, every note opens as its own finger slides. The on-screen keys play every finger as "
                       "its own note; MPE controllers send the same.";
    info.category = utilities;

    auto slide = PortInfo::controlOut ("slideOut", "Slide Out");
    slide.unipolar = true;
    auto press = PortInfo::controlOut ("pressOut", "Press Out");
    press.unipolar = true;
    info.ports = { slide, press, PortInfo::controlOut ("bendOut", "Bend Out") };
    info.params.push_back ({ "smooth", "Smooth", 0.0f, 200.0f, 10.0f, 0, "ms" });
    return info;
}
} // namespace

// Per-note expression, per voice. A new note jumps to its finger's values; a
// retriggered voice glides.
class MpeModule : public brimvale::PerVoiceStateModule<1>
{
public:
    void resetVoice (int v) override
    {
        if (v >= 0 && v < maxVoices)
            voices[v] = {};
    }

    void noteOn (int v, int, bool retrigger) override
    {
        // A retriggered voice gets no mark, so its values carry on from where they are.
        if (v >= 0 && v < maxVoices && ! retrigger)
            voices[v].jump = true;
    }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        if (v < 0 || v >= maxVoices)
        {
            out[0] = out[1] = out[2] = {};
            return;
        }
        auto& s = voices[v];
        // With no controllers the outputs hold their last values, and a pending jump waits for the
        // next call that has them.
        if (controllers != nullptr)
        {
            // A coefficient of 1 covers the whole distance in one step, which is how a jump is
            // made.
            const float a = s.jump ? 1.0f : brimvale::midi::controlSmoothingCoefficient (getParamValue (0), sampleRate);
            s.jump = false;
            s.slide += (controllers->voiceTimbre[v] - s.slide) * a;
            s.pressure += (controllers->voicePressure[v] - s.pressure) * a;
            // Bend is scaled before smoothing: 48 gives 1, -12 gives -0.25.
            s.bend += (controllers->voiceBend[v] / 48.0f - s.bend) * a;
        }
        out[0] = { s.slide, s.slide };
        out[1] = { s.pressure, s.pressure };
        out[2] = { s.bend, s.bend };
    }

private:
    struct Voice
    {
        float slide = 0.0f, pressure = 0.0f, bend = 0.0f;
        bool jump = false;
    };
    Voice voices[maxVoices];
};

BRIMVALE_REGISTER_MODULE (MpeModule, makeMpeInfo)
