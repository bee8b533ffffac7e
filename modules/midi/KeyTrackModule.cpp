/*
 * Remembers the last note given to each voice and puts out its distance from the Center knob,
 * divided by 60, on both channels. A note-on sets the voice's entry and a reset returns it to note
 * 60, so processVoice only reads stored state.
 */
#include "engine/ModuleRegistry.h"

namespace
{
constexpr int restingNote = 60;

ModuleInfo makeKeyTrackInfo()
{
    ModuleInfo info;
    info.id = "util.keytrack";
    info.name = "KeyTrack";
    info.description = "Outputs each voice's pitch as a modulation signal, scaled so that into a filter's Mod In at "
                       "100% Mod Depth you get exact one-octave-per-octave keyboard tracking. The same semitones/60 "
                       "scaling that Step Seq's Pitch Out and Pluck, Modal Drum and Comb Filter's Pitch In use.";
    info.category = utilities;
    info.sortOrder = 5;
    info.ports = { PortInfo::controlOut ("modOut", "Mod Out") };
    info.params.push_back ({ "center", "Center", 0.0f, 127.0f, 60.0f, 0, {}, false, 1.0f });
    return info;
}
} // namespace

// Each voice's note relative to Center, in semitones / 60.
class KeyTrackModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 1; }
    void reset() override
    {
        for (auto& n : voiceNote)
            n = restingNote;
    }
    void noteOn (int v, int note, bool) override
    {
        if (v >= 0 && v < maxVoices)
            voiceNote[v] = note;
    }
    void resetVoice (int v) override
    {
        if (v >= 0 && v < maxVoices)
            voiceNote[v] = restingNote;
    }
    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        // A voice number outside the array reads as the resting note, matching the bounds checks
        // where entries are written.
        const int note = v >= 0 && v < maxVoices ? voiceNote[v] : restingNote;
        // Note 72 with Center 60 gives 12 / 60 = 0.2; a note below Center gives a negative value.
        const float y = ((float) note - getParamValue (0)) / 60.0f;
        out[0] = { y, y };
    }

private:
    // Note 0 until a reset or a note sets a voice.
    int voiceNote[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (KeyTrackModule, makeKeyTrackInfo)
