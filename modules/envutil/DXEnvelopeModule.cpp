/*
 * Turns the operator envelope's level in dB into a smooth 0..1 gain for each voice. The envelope
 * itself moves once every 32 samples, and the samples between ramp in a straight line to the new
 * gain. Note events only set the voice's state, which the next envelope step picks up together
 * with the current knob values.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/DXEnvelope.h"
#include "modules/envutil/DXViews.h"

#include <cmath>

namespace
{
ModuleInfo makeDXEnvelopeInfo()
{
    ModuleInfo info;
    info.id = "util.dxenv";
    info.name = "Opaltone - Envelope";
    info.description = "An Opaltone operator's envelope on its own: four rates and four levels with the Opaltone's "
                       "log-domain segments and snappy attack, plus output level, rate scaling and velocity sensitivity. "
                       "Env Out is a 0..1 gain, so it drops into any generator's Env In for a DX-style pluck or swell.";
    info.category = utilities;
    info.family = 2;
    info.sortOrder = 42;
    info.ownerId = "opaltone";
    auto out = PortInfo::controlOut ("envOut", "Env Out");
    out.unipolar = true;
    info.ports = { out };
    auto whole = [] (const char* id, const char* name, float hi, float def, int row) {
        return ParamInfo (id, name, 0.0f, hi, def, row, {}, false, 1.0f);
    };
    info.params = { whole ("r1", "R1", 99, 95, 0),         whole ("r2", "R2", 99, 40, 0),
                    whole ("r3", "R3", 99, 30, 0),         whole ("r4", "R4", 99, 60, 0),
                    whole ("l1", "L1", 99, 99, 1),         whole ("l2", "L2", 99, 92, 1),
                    whole ("l3", "L3", 99, 85, 1),         whole ("l4", "L4", 99, 0, 1),
                    whole ("level", "Level", 99, 99, 2),   whole ("rateScale", "Rate Scl", 7, 0, 2),
                    whole ("velSens", "Vel Sens", 7, 0, 2) };
    return info;
}

bool isVoice (int v) noexcept { return v >= 0 && v < maxVoices; }
} // namespace

class DXEnvelopeModule : public brimvale::PerVoiceStateModule<1>
{
public:
    // Positions in the parameter list. The four rates and the four levels must each stay in a row,
    // because the loop below reaches them as r1 + i and l1 + i.
    enum Param { r1, r2, r3, r4, l1, l2, l3, l4, level, rateScale, velSens };

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        if (! isVoice (v))
        {
            out[0] = {};
            return;
        }
        auto& s = voices[(size_t) v];
        // A count of 0 triggers a step at once, and the 31 set below makes the next one fall 32
        // samples later.
        if (--s.countdown < 0)
        {
            int rates[4], levels[4];
            for (int i = 0; i < 4; ++i)
            {
                rates[i] = whole (r1 + i, 99);
                levels[i] = whole (l1 + i, 99);
            }
            brimvale::dxEnvelopeSetRatesLevels (s.envelope, rates, levels,
                                                brimvale::dxKeyboardRateScaling (whole (rateScale, 7), s.note));
            const float eg = s.envelope.advance ((float) (32.0 / sampleRate));
            // Gains multiply, so their dB values add. Level 80 is -14.25 dB; with the envelope at
            // -6 dB and no velocity sensitivity the total is -20.25 dB, a gain of about 0.097.
            const float total = brimvale::dxLevelToDb (whole (level, 99))
                                + brimvale::dxVelocityAttenuationDb (s.velocity, whole (velSens, 7)) + eg;
            // Level 0 alone comes to exactly -95.25 dB, so this limit makes it true silence
            // instead of a tiny gain.
            const float target = total <= -95.25f ? 0.0f : std::pow (10.0f, juce::jmin (total, 0.0f) / 20.0f);
            s.countdown = 31;
            // The ramp starts from the present gain and includes this sample, so 32 equal steps
            // land on the target.
            s.step = (target - s.gain) / 32.0f;
        }
        s.gain = juce::jlimit (0.0f, 1.0f, s.gain + s.step);
        out[0] = { s.gain, s.gain };
    }

    // A restarted note moves on from the gain it had, so a re-strike never clicks.
    void noteOn (int v, int note, bool) override
    {
        if (! isVoice (v))
            return;
        auto& s = voices[(size_t) v];
        s.note = note;
        s.envelope.restart();
        // Makes the next sample take an envelope step, so the attack does not wait for the rest of
        // the old ramp.
        s.countdown = 0;
    }

    void setVelocity (int v, float velocity) override
    {
        if (isVoice (v))
            voices[(size_t) v].velocity = juce::jlimit (1, 127, (int) std::nearbyint (velocity * 127.0f));
    }

    void noteOff (int v) override
    {
        if (isVoice (v))
            voices[(size_t) v].envelope.release();
    }

    void resetVoice (int v) override
    {
        if (! isVoice (v))
            return;
        auto& s = voices[(size_t) v];
        // A fresh envelope counts as finished and reports -96 dB, so the voice stays silent until
        // a note starts it.
        s.envelope = {};
        s.gain = s.step = 0.0f;
        s.countdown = 0;
        s.note = 60;
        s.velocity = 100;
    }

    double getReleaseSeconds() const override
    {
        // Time for the full 96 dB at the release rate: R4 at 60 falls about 220 dB per second,
        // which gives 0.44 + 0.05 = 0.49 s. Rate scaling is left out; it can only make the fall
        // faster. Very slow rates are capped at 30 s.
        const double speed = juce::jmax ((double) brimvale::dxRateToDbPerSecond ((float) whole (r4, 99)), 0.1);
        return juce::jlimit (0.05, 30.0, 96.0 / speed + 0.05);
    }

    std::unique_ptr<juce::Component> createExtraContentComponent() override
    {
        return std::make_unique<brimvale::dxui::EnvelopeView> (*this);
    }

    int getExtraContentHeight() const override { return 86; }

private:
    int whole (int index, int hi) const noexcept { return juce::jlimit (0, hi, (int) std::round (getParamValue (index))); }

    struct Voice
    {
        brimvale::DXEnvelope envelope;
        float gain = 0.0f, step = 0.0f;
        int countdown = 0, note = 60, velocity = 100;
    };

    std::array<Voice, maxVoices> voices {};
};

BRIMVALE_REGISTER_MODULE (DXEnvelopeModule, makeDXEnvelopeInfo)
