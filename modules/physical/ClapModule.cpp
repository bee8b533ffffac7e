/*
 * Shapes band-passed noise into three short bursts followed by a longer tail. restart arms the
 * burst counter and timer; processVoice counts them down, refiring the burst envelope at each step
 * and starting the tail at the last one. Both envelopes scale the output of one filter, which is
 * then saturated. A voice falls silent once both have faded and no burst is pending.
 */
#include "engine/ModuleRegistry.h"
#include "modules/physical/TriggeredVoices.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
enum ClapParam { pTone, pSpread, pBurstDecay, pTailDecay, pTailMix };

ModuleInfo makeClapInfo()
{
    ModuleInfo info;
    info.id = "osc.clap";
    info.name = "Clap";
    info.category = soundGeneration;
    info.sortOrder = 9;
    info.description =
        "The classic analog clap trick: three short noise bursts a few milliseconds apart (that stutter is what the ear "
        "reads as many hands), then a diffuse tail. Trig In takes a Clock, Euclid or Step Seq gate. Midi In plays it "
        "from notes instead (Keyboard Midi, Piano Roll, Arp...): every note is a clap, alongside Trig In.";
    info.ports = triggeredPorts ("trigIn", "Trig In");
    auto& p = info.params;
    p.push_back (linParam ("tone", "Tone", 0.0f, 100.0f, 50.0f, 0, "%"));
    p.push_back (linParam ("spread", "Spread", 3.0f, 40.0f, 10.0f, 0, "ms"));
    p.push_back (logParam ("burstDecay", "Burst Dec", 1.0f, 60.0f, 8.0f, 0, "ms"));
    p.push_back (logParam ("tailDecay", "Tail Dec", 20.0f, 1200.0f, 220.0f, 1, "ms"));
    p.push_back (linParam ("tailMix", "Tail Mix", 0.0f, 100.0f, 60.0f, 1, "%"));
    p.push_back (voicesParam (1));
    p.push_back (addOutputTrimParam (-6.0f));
    return info;
}
} // namespace

class ClapModule : public TriggeredVoiceModule
{
public:
    double getReleaseSeconds() const override
    {
        // The default Tail Dec of 220 ms keeps the voice for about 1.67 s: 0.22 * 6.91 + 0.15.
        return juce::jmax (getParamValue (pTailDecay), 5.0f) * 0.001 * 6.91 + 0.15;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = voiceHead (v, in, out);
        if (gain < 0.0f)
            return;
        // With a short Burst Dec and a wide Spread, burstEnv can fade out before the next burst is
        // due; bursting keeps the timer running through that gap.
        if (burstEnv[v] < 0.00001f && tailEnv[v] < 0.00001f && ! bursting[v])
            return writeMono (out, 0.0f);

        if (burstsLeft[v] > 0)
        {
            timer[v] += 1.0 / sampleRate;
            if (timer[v] >= getParamValue (pSpread) * 0.001)
            {
                timer[v] = 0.0;
                // With Spread at 10, the bursts fall at about 0, 10 and 20 ms, the first one
                // coming from restart. The third count, at 30 ms, starts the tail instead.
                if (--burstsLeft[v] <= 0)
                {
                    tailEnv[v] = 1.0f;
                    bursting[v] = false;
                }
                else
                {
                    burstEnv[v] = 1.0f;
                }
            }
        }
        burstEnv[v] *= decayFactor (getParamValue (pBurstDecay), 1.0f, sampleRate);
        tailEnv[v] *= decayFactor (getParamValue (pTailDecay), 5.0f, sampleRate);

        // Tone 50 gives 2950 Hz. The cap at 0.22 of the sample rate holds f to about 1.27, which
        // keeps this filter stable at low rates.
        const double fc = juce::jmin (juce::jlimit (400.0, 6000.0, getParamValue (pTone) * 45.0 + 700.0), 0.22 * sampleRate);
        const float f = (float) (2.0 * std::sin (juce::MathConstants<double>::pi * fc / sampleRate));
        low[v] += f * band[v];
        band[v] += f * (noise() - low[v] - 0.55f * band[v]);
        const float level = getParamValue (pTailMix) * 0.01f * tailEnv[v] + burstEnv[v];
        writeMono (out, std::tanh (level * band[v] * 2.2f) * gain);
    }

protected:
    // A retrigger cuts the old tail at once but leaves low and band as they are, so the filter
    // carries on without a jump; clearVoice is what empties it.
    void restart (int v, int) override
    {
        burstEnv[v] = 1.0f;
        burstsLeft[v] = 3;
        timer[v] = 0.0;
        tailEnv[v] = 0.0f;
        bursting[v] = true;
    }

    void clearVoice (int v) override
    {
        burstEnv[v] = tailEnv[v] = low[v] = band[v] = 0.0f;
        burstsLeft[v] = 0;
        timer[v] = 0.0;
        bursting[v] = false;
    }

private:
    float burstEnv[maxVoices] = {}, tailEnv[maxVoices] = {}, low[maxVoices] = {}, band[maxVoices] = {};
    int burstsLeft[maxVoices] = {};
    double timer[maxVoices] = {};
    bool bursting[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (ClapModule, makeClapInfo)
