/*
 * Gives each voice its own pitch envelope and sends it out with the transpose added. The envelope
 * itself advances only once every 16 samples, and processVoice fills the gap with a straight ramp.
 * noteOn, noteOff and resetVoice change only the state of the voice they are given, and that state
 * carries everything processVoice needs between samples.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/DXEnvelope.h"
#include "modules/envutil/DXViews.h"

#include <cmath>

namespace
{
ModuleInfo makeDXPitchEGInfo()
{
    ModuleInfo info;
    info.id = "util.dxpitcheg";
    info.name = "Opaltone - Pitch EG";
    info.description = "The Opaltone's pitch envelope: four rates and four levels, level 50 is the played pitch. It "
                       "starts each note at L4 and returns there on release, with the Opaltone's own curve (fine around "
                       "the centre, about four octaves at the ends). Transpose adds a fixed offset. Patch Pitch Out into "
                       "every DX Operator's Pitch In (KeyTrack scaling, so it bends any other Pitch In too).";
    info.category = utilities;
    info.family = 2;
    info.sortOrder = 40;
    info.ownerId = "opaltone";
    info.ports = { PortInfo::controlOut ("pitchOut", "Pitch Out") };
    // The push order must match the Param enum: four rates, then transpose, then four levels.
    for (int i = 1; i <= 4; ++i)
        info.params.push_back (ParamInfo ("r" + juce::String (i), "R" + juce::String (i), 0.0f, 99.0f, 99.0f, 0, {}, false, 1.0f));
    info.params.push_back (ParamInfo ("transpose", "Transpose", -24.0f, 24.0f, 0.0f, 0, "st", false, 1.0f));
    for (int i = 1; i <= 4; ++i)
        info.params.push_back (ParamInfo ("l" + juce::String (i), "L" + juce::String (i), 0.0f, 99.0f, 50.0f, 1, {}, false, 1.0f));
    return info;
}

bool isVoice (int v) noexcept { return v >= 0 && v < maxVoices; }
} // namespace

class DXPitchEGModule : public brimvale::PerVoiceStateModule<1>
{
public:
    enum Param { r1, r2, r3, r4, transpose, l1, l2, l3, l4 };

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        if (! isVoice (v))
        {
            out[0] = {};
            return;
        }
        auto& s = voices[(size_t) v];
        // Reloading with 15 makes this true on every 16th call. Rates and levels are read again
        // each time, so a knob move reaches a sounding note within 16 samples.
        if (--s.countdown < 0)
        {
            applyRatesLevels (s.envelope);
            const float d = s.envelope.advance ((float) (16.0 / sampleRate));
            s.countdown = 15;
            // Measured from the actual output, so rounding errors from the last ramp are not
            // carried on. Going from 0 to 1.6 semitones adds 0.1 per sample.
            s.step = (d - s.output) / 16.0f;
        }
        s.output += s.step;
        // Transpose skips the ramp and takes effect at once; 12 semitones add 0.2 to the output.
        const float value = (getParamValue (transpose) + s.output) / 60.0f;
        out[0] = { value, value };
    }

    void noteOn (int v, int, bool) override
    {
        if (! isVoice (v))
            return;
        auto& s = voices[(size_t) v];
        // The levels must be loaded before the start value is taken from the fourth one below.
        applyRatesLevels (s.envelope);
        s.envelope.stage = 0;
        s.envelope.released = false;
        s.envelope.value = s.envelope.levels[3];
        // Sets the output directly, so a reused voice does not glide in from its previous note's
        // pitch.
        s.output = s.envelope.advance (0.0f);
        s.step = 0.0f;
        s.countdown = 0;
    }

    void noteOff (int v) override
    {
        if (! isVoice (v))
            return;
        voices[(size_t) v].envelope.released = true;
        // Release goes to the fourth rate and level from wherever the envelope is. The ramp in
        // progress finishes first, so the change is heard at the next 16-sample update.
        voices[(size_t) v].envelope.stage = 3;
    }

    void resetVoice (int v) override
    {
        if (isVoice (v))
            voices[(size_t) v] = {};
    }

    std::unique_ptr<juce::Component> createExtraContentComponent() override
    {
        return std::make_unique<brimvale::dxui::PitchEnvView> (*this);
    }

    int getExtraContentHeight() const override { return 80; }

private:
    void applyRatesLevels (brimvale::DXPitchEnvelope& e) const noexcept
    {
        int rates[4], levels[4];
        for (int i = 0; i < 4; ++i)
        {
            // Adding i works only while r1 to r4, and l1 to l4 below, stay consecutive in the
            // enum.
            rates[i] = juce::jlimit (0, 99, (int) std::round (getParamValue (r1 + i)));
            levels[i] = juce::jlimit (0, 99, (int) std::round (getParamValue (l1 + i)));
        }
        e.setRatesLevels (rates, levels);
    }

    struct Voice
    {
        brimvale::DXPitchEnvelope envelope;
        int countdown = 0;
        float output = 0.0f, step = 0.0f;
    };

    std::array<Voice, maxVoices> voices {};
};

BRIMVALE_REGISTER_MODULE (DXPitchEGModule, makeDXPitchEGInfo)
