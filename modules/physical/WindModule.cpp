/*
 * Synthesises blown pipes sample by sample around a delay line per voice, and registers the module
 * with its ports and parameters. processVoice turns the envelope or a patched input into blowing
 * pressure, adds vibrato and noise, reads the returning wave from the bore line, reshapes it
 * through a reed or an air jet and writes it back into the same line. That returning wave is also
 * what gets filtered and sent out. Note handlers change the gate, velocity and vibrato clock but
 * leave the bore ringing; resetVoice is what empties it, and prepare runs it for each voice.
 */
#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "modules/physical/TriggeredVoices.h"

#include <vector>

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
// Indexes for getParamValue, so the order must match the push_back calls in makeWindInfo; a
// parameter inserted in one place has to go into the other as well.
enum WindParam
{
    pVolume, pInstrument, pBreath, pTone, pNoise, pVibrato, pVibRate, pVibDelay, pAttack, pRelease, pVoices, pGlide,
    pOutTrim, pAfterTouch
};
// The delay clamps in processVoice, 8188 and 4092 samples, stay four below these lengths; change
// them together.
constexpr int boreLength = 8192, jetLength = 4096;

struct Instrument
{
    float lengthScale, lengthOffset, jetRatio, loopFilter, noiseGain, outputGain;
};
// Same order as the choices of the instrument parameter. processVoice recognises the clarinet by
// its place as the third entry; its zero jetRatio and loopFilter go unread there.
constexpr Instrument instruments[3] = { { 0.65969f, 1.125f, 0.32f, 0.70f, 0.10f, 0.55f },
                                        { 0.66604f, 1.808f, 0.34f, 0.80f, 0.22f, 0.65f },
                                        { 2.0f, 1.0f, 0.0f, 0.0f, 0.06f, 0.75f } };

ModuleInfo makeWindInfo()
{
    ModuleInfo info;
    info.id = "osc.wind";
    info.name = "Wind";
    info.category = soundGeneration;
    info.sortOrder = 15;
    info.description =
        "Blown pipes, physically modelled: Flute (an air jet over an open pipe), Pan Flute (a slower jet over a duller "
        "pipe - hollow and airy) and Clarinet (a reed over a cylindrical bore). Breath is the playing control: it rises "
        "over Attack, falls over Release, velocity sets how hard it starts, and aftertouch (or MPE pressure) blows "
        "harder while you hold the note, by After Touch - more breath, a louder, fuller note; a cable onto Breath moves "
        "it too. Tone runs from soft and dark to bright and edgy. Noise is the air around the tone, Vibrato fades in "
        "after its Delay. Env In, patched, replaces the breath envelope.";
    info.ports = { PortInfo::controlIn ("envIn", "Env In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = info.params;
    p.push_back (linParam ("volume", "Volume", 0.0f, 1.0f, 0.7f, 0, ""));
    auto instrument = ParamInfo::makeChoice ("instrument", "Instrument", { "Flute", "Pan Flute", "Clarinet" }, 0, 0, 3);
    instrument.modulatable = false;
    p.push_back (instrument);
    p.push_back (linParam ("breath", "Breath", 0.0f, 150.0f, 85.0f, 0, "%"));
    p.push_back (linParam ("tone", "Tone", 0.0f, 100.0f, 50.0f, 0, "%"));
    p.push_back (linParam ("noise", "Noise", 0.0f, 100.0f, 25.0f, 1, "%"));
    p.push_back (linParam ("vibrato", "Vibrato", 0.0f, 100.0f, 20.0f, 1, "%"));
    p.push_back (linParam ("vibRate", "Vib Rate", 1.0f, 9.0f, 5.0f, 1, "Hz"));
    p.push_back (linParam ("vibDelay", "Vib Delay", 0.0f, 2000.0f, 350.0f, 1, "ms"));
    p.push_back (logParam ("attack", "Attack", 1.0f, 2000.0f, 60.0f, 2, "ms"));
    p.push_back (logParam ("release", "Release", 1.0f, 3000.0f, 120.0f, 2, "ms"));
    p.push_back (voicesParam (2));
    p.push_back (glideParam (1000.0f, 3));
    p.push_back (addOutputTrimParam (-8.0f));
    p.push_back (linParam ("afterTouch", "After Touch", 0.0f, 100.0f, 50.0f, 3, "%"));
    return info;
}
} // namespace

class WindModule : public SynthModule
{
public:
    WindModule()
    {
        for (int v = 0; v < maxVoices; ++v)
        {
            bore[v].assign (boreLength, 0.0f);
            jet[v].assign (jetLength, 0.0f);
        }
    }

    int getVoiceMode() const override { return 1; }
    double getReleaseSeconds() const override { return 0.5; }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        voices.limiter.reset();
        voices.glide.reset();
        for (int v = 0; v < maxVoices; ++v)
            resetVoice (v);
    }

    void noteOn (int v, int note, bool retrigger) override
    {
        voices.noteOn (*this, v, note, false);
        gate[v] = true;
        // A retriggered note keeps its vibrato phase and delay clock, so vibrato that has already
        // faded in carries on. Breath is not cleared in either case and rises from its present
        // level.
        if (! retrigger)
        {
            sinceNoteOn[v] = 0.0;
            vibPhase[v] = 0.0;
        }
    }

    void setVelocity (int v, float velocity) override { velocities[v] = velocity; }

    void noteOff (int v) override
    {
        voices.noteOff (*this, v, false);
        gate[v] = false;
    }

    void resetVoice (int v) override
    {
        voices.resetVoice (v, true, false);
        gate[v] = false;
        velocities[v] = 1.0f;
        std::fill (bore[v].begin(), bore[v].end(), 0.0f);
        std::fill (jet[v].begin(), jet[v].end(), 0.0f);
        boreIndex[v] = jetIndex[v] = 0;
        loopFilter[v] = previousBore[v] = loopIn[v] = loopOut[v] = tone[v] = outIn[v] = outOut[v] = 0.0f;
        breath[v] = pressure[v] = 0.0f;
        vibPhase[v] = sinceNoteOn[v] = 0.0;
        // A different seed per voice keeps voices from drawing identical noise, and restarting it
        // makes a reset voice repeat the same sequence.
        noiseState[v] = (std::uint32_t) v * 7919u + 19088743u;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = voices.headGain (v, sampleRate);
        // A negative gain marks a voice with nothing to play: the bore, envelope and vibrato clock
        // stand still until it sounds again.
        if (gain < 0.0f)
            return writeMono (out, 0.0f);

        const double sr = sampleRate;
        const float dt = (float) (1.0 / sr);
        const auto& ins = instruments[juce::jlimit (0, 2, (int) std::round (getParamValue (pInstrument)))];
        const bool clarinet = &ins == &instruments[2];
        sinceNoteOn[v] += dt;

        if (inputConnected[0])
        {
            // The patched signal is scaled by the full velocity, whereas the built-in envelope
            // below lets velocity move its target only between 0.9 and 1.
            breath[v] = velocities[v] * finiteOr0 (in[0].left);
        }
        else
        {
            const float target = gate[v] ? velocities[v] * 0.1f + 0.9f : 0.0f;
            const float ms = juce::jmax (getParamValue (gate[v] ? pAttack : pRelease), 1.0f);
            // exp(-4.6) is about 0.01, so breath covers 99% of the way to its target in the set
            // time, whatever the sample rate.
            breath[v] += (target - breath[v]) * (1.0f - std::exp (-4.6f * dt / (ms * 0.001f)));
        }
        const float b = breath[v];

        // Vibrato depth ramps from 0 to 1 over 0.3 s once the delay has passed: with a 350 ms
        // delay it is half way at 0.5 s.
        const float h = juce::jlimit (0.0f, 1.0f, (float) (sinceNoteOn[v] - getParamValue (pVibDelay) * 0.001) / 0.3f);
        vibPhase[v] = wrapPhase (vibPhase[v] + getParamValue (pVibRate) / sr);
        const float vib = (float) std::sin (juce::MathConstants<double>::twoPi * vibPhase[v]) * h * getParamValue (pVibrato) * 0.01f;

        pressure[v] += (voicePressure (*this, v) - pressure[v]) * (float) (1.0 - std::exp (-1.0 / (0.006 * sr)));
        // Breath at 85% with After Touch at 50% and a pressure of 1 gives 0.85 + 0.3, held at 1.
        const float f = juce::jlimit (0.0f, 1.0f, getParamValue (pBreath) * 0.01f + getParamValue (pAfterTouch) * 0.6f * 0.01f * pressure[v]);
        const float e = (1.0f + 0.08f * vib) * (clarinet ? 0.5f * f + 0.62f : 0.25f * f + 0.93f) * b;

        auto& st = noiseState[v];
        st = st * 1664525u + 1013904223u;
        const float r = (float) (st >> 8) * (1.0f / 8388608.0f) - 1.0f;
        // Noise is multiplied by the pressure e, so it dies with the breath. At Noise 0 a 0.3
        // share of noiseGain remains.
        const float g = e + r * e * (getParamValue (pNoise) * 0.017f + 0.3f) * ins.noiseGain;

        const double f0 = frequencies.get (v, voices.nextPitch (*this, v));
        // Line length in samples from the pitch period. At 48 kHz and 440 Hz the period is 109.09,
        // giving the flute (109.09 - 1.125) / 0.65969 = 163.7 and the clarinet (109.09 - 1) / 2 =
        // 54.0.
        const double j = juce::jlimit (4.0, 8188.0, (sr / (f0 * (1.0 + 0.003 * vib)) - ins.lengthOffset) / ins.lengthScale);
        float* bl = bore[v].data();
        const float k = readLine (bl, boreLength, boreIndex[v], j);

        float c;
        if (clarinet)
        {
            // Averages two successive bore samples, which dulls the reflection, inverts it and
            // keeps 95% of it; subtracting g leaves the pressure difference across the reed.
            const float x = (k + previousBore[v]) * -0.475f - g;
            previousBore[v] = k;
            const float reed = juce::jlimit (-1.0f, 1.0f, 0.7f - 0.3f * x);
            c = reed * x + g;
        }
        else
        {
            loopFilter[v] = ins.loopFilter * loopFilter[v] + (1.0f - ins.loopFilter) * k;
            const float li = -loopFilter[v];
            // Removes the steady offset that blowing would otherwise build up in the loop.
            const float lo = li - loopIn[v] + 0.995f * loopOut[v];
            loopIn[v] = li;
            loopOut[v] = lo;
            c = 0.5f * lo;
            float* jl = jet[v].data();
            jl[jetIndex[v]] = g - c;
            // The jet delay follows the bore length, so the ratio between them holds across the
            // keyboard; the floor of 2 samples matters for the shortest bores.
            float p = readLine (jl, jetLength, jetIndex[v], juce::jlimit (2.0, 4092.0, j * ins.jetRatio));
            jetIndex[v] = (jetIndex[v] + 1) % jetLength;
            p = juce::jlimit (-1.0f, 1.0f, p * p * p - p);
            c += p;
        }
        // Bounds what recirculates, since this value comes back as k on a later pass.
        bl[boreIndex[v]] = juce::jlimit (-4.0f, 4.0f, c);
        boreIndex[v] = (boreIndex[v] + 1) % boreLength;

        const float y = k - outIn[v] + 0.997f * outOut[v];
        outIn[v] = k;
        outOut[v] = y;
        // Tone sweeps the cutoff exponentially from 1500 Hz at 0 to 18000 Hz at 100; 50 gives
        // about 5196 Hz.
        const double fc = 1500.0 * std::pow (12.0, getParamValue (pTone) * 0.01);
        tone[v] += (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * fc / sr)) * (y - tone[v]);
        const float sample = std::tanh (tone[v] * ins.outputGain) * getParamValue (pVolume) * gain;
        writeMono (out, std::isfinite (sample) ? sample : 0.0f);
    }

private:
    StandardVoices voices;
    FrequencyCache frequencies;
    std::vector<float> bore[maxVoices], jet[maxVoices];
    int boreIndex[maxVoices] = {}, jetIndex[maxVoices] = {};
    float loopFilter[maxVoices] = {}, previousBore[maxVoices] = {}, loopIn[maxVoices] = {}, loopOut[maxVoices] = {};
    float tone[maxVoices] = {}, outIn[maxVoices] = {}, outOut[maxVoices] = {}, breath[maxVoices] = {};
    float pressure[maxVoices] = {}, velocities[maxVoices] = {};
    double vibPhase[maxVoices] = {}, sinceNoteOn[maxVoices] = {};
    bool gate[maxVoices] = {};
    std::uint32_t noiseState[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (WindModule, makeWindInfo)
