/*
 * Generates streams of short decaying sine drops, one stream per voice. While a note is held or
 * the gate is high, a jittered clock advances sample by sample, and each time it reaches 1
 * startDrop fills a free record in that voice's pool. processVoice then advances and pans the
 * active drops, sums them, scales the sum by volume, envelope and velocity, and removes DC. Ending
 * the stream only stops new drops; those already started ring out by themselves.
 */
#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "modules/physical/TriggeredVoices.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
// Indices into the parameter list, so makePlinkfallInfo has to push in this same order.
enum PlinkParam { pSize, pSizeVar, pRate, pRateVar, pRise, pDepth, pBright, pWidth, pVolume, pDensity, pVoices, pTune };
constexpr int dropsPerVoice = 32;

ModuleInfo makePlinkfallInfo()
{
    ModuleInfo info;
    info.id = "osc.plinkfall";
    info.name = "Plinkfall";
    info.category = soundGeneration;
    info.sortOrder = 18;
    info.description =
        "The water-droplet generator from the Plinkfall plugin: randomised sine pings whose pitch, chirp and decay "
        "follow real bubble acoustics, drip-clocked at Rate with per-drop stereo spread. The stream runs while a note is "
        "held or Gate In is high - a Clock or Euclid gate works; Env In wants an ADSR and otherwise the drips play at "
        "full level and simply ring out when the stream stops. Midi In takes notes too (Keyboard Midi, Piano Roll...): "
        "each held note runs its own drip stream. Tune By Key drips at the pitch of the key played (a melodic rain; "
        "Size still sets how each drop rings), By Size at the drop's own pitch.";
    info.ports = triggeredPorts ("gateIn", "Gate In", "envIn", "Env In");
    auto& p = info.params;
    p.push_back (logParam ("size", "Size", 0.15f, 20.0f, 5.0f, 0, "mm"));
    p.push_back (linParam ("sizeVar", "Size Var", 0.0f, 100.0f, 30.0f, 0, "%"));
    p.push_back (logParam ("rate", "Rate", 4.0f, 2000.0f, 100.0f, 0, "ms"));
    p.push_back (linParam ("rateVar", "Rate Var", 0.0f, 100.0f, 30.0f, 0, "%"));
    p.push_back (linParam ("rise", "Rise", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (linParam ("depth", "Depth", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (linParam ("bright", "Bright", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (linParam ("width", "Width", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (linParam ("volume", "Volume", 0.0f, 1.0f, 0.5f, 2, ""));
    p.push_back (ParamInfo ("density", "Density", 1.0f, 32.0f, 16.0f, 2, {}, false, 1.0f));
    p.push_back (voicesParam (2));
    p.push_back (ParamInfo::makeChoice ("tune", "Tune", { "By Size", "By Key" }, 1, 3, 2));
    return info;
}

struct Drop
{
    float amplitude = 0.0f, decay = 0.0f, phase = 0.0f, frequency = 0.0f, chirp = 0.0f, pan = 0.5f;
    float attack = 1.0f, fade = 1.0f, life = 0.0f;
    int age = 0;
    bool active = false;
};

inline float smoothStep (float x) noexcept { return (3.0f - 2.0f * x) * x * x; }

class PlinkfallModule : public TriggeredVoiceModule
{
public:
    // Covers the longest drop: at the largest radius, 0.02 m, tau is 0.041 s and the life 5 *
    // 0.041 + 0.01 = 0.215 s.
    double getReleaseSeconds() const override { return 0.4; }
    bool sumsVoicesAtFullLevel() const override { return true; }

    void setVelocity (int v, float velocity) override { velocities[v] = velocity; }

    void noteOff (int v) override
    {
        limiterNoteOff (v);
        streaming[v] = false;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = headGain (v);
        if (gain < 0.0f)
        {
            out[0] = {};
            return;
        }
        const float gate = finiteOr0 (in[0].left);
        const float envelope = inputConnected[1] ? finiteOr0 (in[1].left) : 1.0f;

        if (streaming[v] || gate > 0.5f)
        {
            const double period = juce::jmax (getParamValue (pRate) * 0.001, 0.004);
            // The jitter is drawn anew on each sample. At Rate 100 ms and 48 kHz the mean step is
            // 1/4800. With Rate Var at 100 a draw below -2 makes the step negative; it is then
            // skipped, so the clock can pause but not run backwards.
            const double increment = (1.0 + 0.5 * getParamValue (pRateVar) * 0.01 * gaussian()) / (period * sampleRate);
            if (increment > 0.0)
                clock[v] += (float) increment;
            if (clock[v] >= 1.0f)
            {
                // Keeps the fraction, so the overshoot counts towards the next drop.
                clock[v] -= std::floor (clock[v]);
                startDrop (v);
            }
        }

        float left = 0.0f, right = 0.0f;
        const float twoPi = juce::MathConstants<float>::twoPi;
        const float nyquist = (float) (0.5 * sampleRate);
        for (auto& d : drops[v])
        {
            if (! d.active)
                continue;
            float shape = 1.0f;
            // A drop starts at a random phase, so its first sample may be far from zero; the ramp
            // from 0 hides that step, and the fade does the same at the end.
            if ((float) d.age < d.attack)
                shape = smoothStep ((float) d.age / d.attack);
            else if ((float) d.age > d.life - d.fade)
                shape = smoothStep (juce::jlimit (0.0f, 1.0f, (d.life - (float) d.age) / d.fade));
            if (d.chirp > 0.0f)
                d.frequency = juce::jmin (d.frequency + d.chirp, nyquist);
            const float ping = std::sin (d.phase) * d.amplitude * shape;
            d.amplitude *= d.decay;
            d.phase += twoPi * d.frequency / (float) sampleRate;
            // One subtraction is enough while the frequency stays below the sample rate: even at
            // Nyquist the phase moves by only pi per sample.
            if (d.phase >= twoPi)
                d.phase -= twoPi;
            ++d.age;
            const float angle = d.pan * juce::MathConstants<float>::halfPi;
            left += std::cos (angle) * ping;
            right += std::sin (angle) * ping;
            if ((float) d.age >= d.life || d.amplitude < 0.0001f)
                d.active = false;
        }

        const float g = getParamValue (pVolume) * envelope * velocities[v];
        out[0].left = dcBlock (g * left, dcIn[v][0], dcOut[v][0]) * gain;
        out[0].right = dcBlock (g * right, dcIn[v][1], dcOut[v][1]) * gain;
    }

protected:
    void restart (int v, int n) override
    {
        noteHz[v] = (float) noteToFrequency (n);
        streaming[v] = true;
        // A full clock makes the first drop fall on the note's first rendered sample. A stream run
        // by the gate alone starts from 0 after clearVoice and waits one period.
        clock[v] = 1.0f;
    }

    void clearVoice (int v) override
    {
        for (auto& d : drops[v])
            d.active = false;
        clock[v] = 0.0f;
        streaming[v] = false;
        // Full velocity, so that a stream run by the gate, with no note to set it, can be heard.
        velocities[v] = 1.0f;
        dcIn[v][0] = dcIn[v][1] = dcOut[v][0] = dcOut[v][1] = 0.0f;
    }

private:
    static float dcBlock (float x, float& previousIn, float& previousOut) noexcept
    {
        // One-pole high-pass; with 0.995 its corner is near 38 Hz at 48 kHz and moves with the
        // sample rate.
        const float y = x - previousIn + 0.995f * previousOut;
        previousIn = x;
        previousOut = y;
        return y;
    }

    void startDrop (int v) noexcept
    {
        Drop* slot = nullptr;
        int active = 0;
        for (auto& d : drops[v])
        {
            if (d.active)
                ++active;
            else if (slot == nullptr)
                slot = &d;
        }
        const int density = juce::jlimit (1, dropsPerVoice, (int) getParamValue (pDensity));
        // With the pool or the Density limit full, this drop is dropped and not queued; the clock
        // has already moved on.
        if (slot == nullptr || active >= density)
            return;

        const double sr = sampleRate;
        const float s = getParamValue (pSizeVar) * 0.01f;
        const float r = juce::jlimit (0.00015f, 0.02f, getParamValue (pSize) * 0.001f * std::pow (10.0f, 0.5f * s * gaussian()));
        const bool byKey = std::round (getParamValue (pTune)) == 1.0f && noteHz[v] > 0.0f;
        // By size, 3 / r gives 600 Hz for 5 mm, and the radius limits of 0.15 and 20 mm give 20000
        // and 150 Hz. By key, Size Var detunes by fractions of a semitone. A voice that has had no
        // note has noteHz 0 and falls back to size.
        const float f = juce::jlimit (20.0f, 20000.0f, byKey ? noteHz[v] * std::pow (2.0f, 0.4f * s * gaussian() / 12.0f) : 3.0f / r);
        const float base = byKey ? 0.5f : 200.0f * r * std::sqrt (r);
        const float tau = 2.0f * r + 0.001f;

        Drop& d = *slot;
        d.frequency = f;
        d.decay = (float) std::exp (-1.0 / ((double) tau * sr));
        d.amplitude = base * std::pow (10.0f, 2.0f * (getParamValue (pBright) * 0.01f - 0.5f));
        const float q = getParamValue (pRise) * 0.01f;
        const float k = byKey ? 0.2f : 1.0f;
        // A slope in Hz per sample, not a target: the pitch climbs until the drop ends or reaches
        // Nyquist. By size at 5 mm, with Rise and Depth at 50, it is 424 Hz per 11 ms, about 0.8
        // Hz per sample at 48 kHz. By key the bend is a fifth of that, relative to the pitch, to
        // keep the note recognisable.
        d.chirp = q > 0.01f ? (float) (((1.0f + getParamValue (pDepth) * 0.01f * 1.4142135f * k) * f - f)
                                       / (juce::jmax ((1.5f - q) * tau, 0.0005f) * sr))
                            : 0.0f;
        const float w = getParamValue (pWidth) * 0.01f;
        d.pan = w < 0.01f ? 0.5f : juce::jlimit (0.0f, 1.0f, 0.5f + w * (uniform() - 0.5f));
        d.phase = uniform() * juce::MathConstants<float>::twoPi;
        d.attack = (float) juce::jmax (0.001 * sr, 1.0);
        d.life = (float) ((5.0 * tau + 0.01) * sr);
        // Below a radius of 0.5 mm half the life is shorter than 10 ms and caps the fade, so it
        // cannot reach back into the attack.
        d.fade = juce::jmin ((float) juce::jmax (0.01 * sr, 1.0), 0.5f * d.life);
        d.age = 0;
        d.active = true;
    }

    Drop drops[maxVoices][dropsPerVoice];
    float clock[maxVoices] = {}, noteHz[maxVoices] = {}, dcIn[maxVoices][2] = {}, dcOut[maxVoices][2] = {};
    float velocities[maxVoices] = {};
    bool streaming[maxVoices] = {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (PlinkfallModule, makePlinkfallInfo)
