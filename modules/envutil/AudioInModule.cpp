/*
 * Passes an outside stereo frame into the patch: setAudioInput() stores the frame, and process()
 * multiplies it by the level and writes it out. The caller has to store a frame before the
 * process() call that is meant to use it.
 */
#include "engine/ModuleRegistry.h"

ModuleInfo makeAudioInInfo()
{
    ModuleInfo info;
    info.id = "io.audioIn";
    info.name = "Audio In";
    info.description = "Brings the host's audio input into the patch: the signal of the track Brimvale Duzozud FX sits "
                       "on as an effect, or the audio interface / microphone input in the standalone app and on "
                       "Android. Run it through any modules and end at Audio Out.";
    info.category = inputOutput;
    info.sortOrder = 0;
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("level", "Level", 0.0f, 2.0f, 1.0f, 0) };
    return info;
}

class AudioInModule : public brimvale::SynthModule
{
public:
    void process (const StereoFrame*, StereoFrame* out) override
    {
        const float level = getParamValue (0);
        // The held frame isn't cleared, so it repeats until setAudioInput() brings a new one.
        out[0] = { level * heldLeft, level * heldRight };
    }

    bool isAudioInput() const override { return true; }

    void setAudioInput (float left, float right) override
    {
        heldLeft = left;
        heldRight = right;
    }

private:
    float heldLeft = 0.0f, heldRight = 0.0f;
};

BRIMVALE_REGISTER_MODULE (AudioInModule, makeAudioInInfo)
