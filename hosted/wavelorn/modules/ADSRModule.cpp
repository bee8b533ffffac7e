/*
 * Turns note events into a per-voice gain curve, one sample per processVoice call. Note-on and
 * note-off only switch the voice's stage (1 attack, 2 decay, 3 sustain, 4 release, 0 idle), and
 * processVoice then moves the stored level along straight lines. Attack, decay and sustain follow
 * their modulated parameters while they run, whereas the release slope is fixed at note-off.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "util.adsr": a linear per-voice ADSR, 0..1 on both channels.
class ADSRModule : public VoiceStateModule
{
public:
    int voiceMode() const override { return 1; }
    void resetVoice (int v) override
    {
        stage[v] = 0;
        level[v] = 0.0f;
        releaseStep[v] = 0.0f;
    }
    void noteOn (int v, int, bool) override
    {
        cacheIndices();
        // The level is left where it is, so a retriggered voice climbs from its current height
        // instead of jumping to 0.
        stage[v] = 1;
    }
    void noteOff (int v) override
    {
        cacheIndices();
        if (stage[v] == 0)
            return;
        const double samples = std::max (getModulated (iRelease) * 0.001, 0.001) * sampleRate;
        // Sized from the level at this moment, so the fall takes the full release time from any
        // height: 0.7 with 300 ms at 48 kHz loses 0.7 / 14400 per sample.
        releaseStep[v] = (float) (level[v] / std::max (samples, 1.0));
        stage[v] = 4;
    }
    double releaseSeconds() const override
    {
        // A const method can't fill the index cache, so it looks the parameter up itself until
        // another call has filled it.
        const int i = iRelease >= 0 ? iRelease : getParameterIndex ("release");
        return i >= 0 ? getModulated (i) * 0.001 : 0.0;
    }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        cacheIndices();
        const float s = getModulated (iSustain);
        float& l = level[v];
        switch (stage[v])
        {
            case 1:
                l += (float) (1.0 / (std::max (getModulated (iAttack) * 0.001, 0.001) * sampleRate));
                if (l >= 1.0f)
                {
                    l = 1.0f;
                    stage[v] = 2;
                }
                break;
            case 2:
                // The slope covers the distance from 1 to sustain in the decay time. With sustain
                // at 1 it is zero, and the test below moves straight on to stage 3.
                l -= (float) (std::max (1.0 - s, 0.0) / (std::max (getModulated (iDecay) * 0.001, 0.001) * sampleRate));
                if (l <= s)
                {
                    l = s;
                    stage[v] = 3;
                }
                break;
            // Re-reading sustain here lets modulation move a held note.
            case 3: l = s; break;
            case 4:
                l -= releaseStep[v];
                if (l <= 0.0f)
                {
                    l = 0.0f;
                    stage[v] = 0;
                }
                break;
            default: l = 0.0f; break;
        }
        out[0] = { l, l };
    }

private:
    void cacheIndices() noexcept
    {
        if (iAttack >= 0)
            return;
        iAttack = getParameterIndex ("attack");
        iDecay = getParameterIndex ("decay");
        iSustain = getParameterIndex ("sustain");
        iRelease = getParameterIndex ("release");
    }

    int stage[moduleVoices] = {};
    float level[moduleVoices] = {};
    float releaseStep[moduleVoices] = {};
    int iAttack = -1, iDecay = -1, iSustain = -1, iRelease = -1;
};

namespace
{
ModuleInfo makeAdsrInfo()
{
    auto m =
        describe ("util.adsr", "ADSR", 4, 1,
                  "A per-voice envelope generator, unipolar 0..1: its Mod Out is that voice's own envelope, so "
                  "patching it into an Oscillator's Env In gives true per-note amplitude shaping. The other half of "
                  "nearly every generator patch.");
    m.ports = { modOut() };
    m.params = {
        ParamInfo::continuous ("attack", "Attack", 1.0f, 20000.0f, 10.0f, 0, "ms", true),
        ParamInfo::continuous ("decay", "Decay", 1.0f, 20000.0f, 100.0f, 0, "ms", true),
        ParamInfo::continuous ("sustain", "Sustain", 0.0f, 1.0f, 0.7f, 0),
        ParamInfo::continuous ("release", "Release", 1.0f, 20000.0f, 300.0f, 0, "ms", true),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (adsrRegistered, ::brvl_wavelorn::ADSRModule, ::brvl_wavelorn::makeAdsrInfo)
