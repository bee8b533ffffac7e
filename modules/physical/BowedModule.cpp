/*
 * Simulates a bowed string or a blown pipe by driving delay lines with a nonlinear excitation on
 * each sample. Velocity, envelope and after-touch are smoothed into one drive force, and the
 * pressure controls shape how it acts. The string uses two lines, one for either side of the bow,
 * and the pipe uses one; both modes share the write index, the reflection filter state and the
 * output stage. resetVoice has to run before a voice first sounds, since it seeds the noise.
 */
#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "modules/physical/TriggeredVoices.h"

#include <vector>

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
enum BowedParam { pVolume, pMode, pPressure, pPosition, pDamp, pPressMod, pVoices, pGlide, pAfterTouch };
constexpr int lineLength = 4096;

ModuleInfo makeBowedInfo()
{
    ModuleInfo info;
    info.id = "osc.bowed";
    info.name = "Bowed";
    info.category = soundGeneration;
    info.sortOrder = 14;
    info.description =
        "The sustaining half of physical modelling: where Pluck excites a string once and lets it move, this keeps "
        "feeding energy in, so it sings as long as you hold the note. Bow is a violin's stick-slip friction (a string "
        "bowed between bridge and neck); Blow is a clarinet's reed and bore. It plays from the keys alone - nothing "
        "needs patching. Pressure is the expressive control - too little and it whispers, too much and it sticks - and "
        "it plays from the keys: velocity is how hard the bow starts, aftertouch (or MPE pressure) leans into it by "
        "After Touch. Pressure In is optional: patch an LFO there for tremolo bowing or an envelope for swells, Press "
        "Mod sets how much. Pairs beautifully with Voices = 1 and Glide.";
    info.ports = { PortInfo::controlIn ("pressIn", "Pressure In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = info.params;
    p.push_back (linParam ("volume", "Volume", 0.0f, 1.0f, 0.7f, 0, ""));
    auto mode = ParamInfo::makeChoice ("mode", "Mode", { "Bow", "Blow" }, 0, 0, 2);
    mode.modulatable = false;
    p.push_back (mode);
    p.push_back (linParam ("pressure", "Pressure", 0.0f, 100.0f, 45.0f, 0, "%"));
    p.push_back (linParam ("position", "Position", 2.0f, 50.0f, 14.0f, 1, "%"));
    p.push_back (linParam ("damp", "Damp", 0.0f, 100.0f, 35.0f, 1, "%"));
    p.push_back (linParam ("pressMod", "Press Mod", -100.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (voicesParam (2));
    p.push_back (glideParam (1000.0f, 2));
    p.push_back (linParam ("afterTouch", "After Touch", 0.0f, 100.0f, 60.0f, 2, "%"));
    return info;
}
} // namespace

class BowedModule : public PerVoiceStateModule<1>
{
public:
    BowedModule()
    {
        for (int v = 0; v < maxVoices; ++v)
        {
            neck[v].assign (lineLength, 0.0f);
            bridge[v].assign (lineLength, 0.0f);
        }
    }

    double getReleaseSeconds() const override { return 0.4; }

    void noteOn (int v, int note, bool) override { voices.noteOn (*this, v, note, true); }
    void setVelocity (int v, float velocity) override { velocities[v] = velocity; }
    void noteOff (int v) override { voices.noteOff (*this, v, true); }

    void resetVoice (int v) override
    {
        voices.resetVoice (v, true, true);
        clearLines (v);
        bowForce[v] = pressure[v] = 0.0f;
        // Xorshift stays at zero once it gets there. An odd multiplier times v + 1 cannot wrap to
        // zero here, and it gives each voice its own noise.
        noiseState[v] = (std::uint32_t) (v + 1) * 625341585u;
        velocities[v] = 1.0f;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = voices.headGain (v, sampleRate);
        if (gain < 0.0f)
            return writeMono (out, 0.0f);

        const double sr = sampleRate;
        const double f = juce::jmax (20.0, frequencies.get (v, voices.nextPitch (*this, v)));
        const float w = voices.amplitude (*this, v, 1, in);

        pressure[v] += (voicePressure (*this, v) - pressure[v]) * (float) (1.0 - std::exp (-1.0 / (0.006 * sr)));
        const float o = getParamValue (pAfterTouch) * 0.01f * pressure[v];
        // The envelope w scales the drive and not the output, so a released note rings down as the
        // lines lose energy. With w at 1 and no after-touch, full velocity aims at 1.0 and
        // velocity 0 still at 0.45.
        const float u = (velocities[v] * 0.55f + 0.45f + 0.6f * o) * w;
        const double tau = u > bowForce[v] ? 0.025 : 0.06;
        bowForce[v] += (u - bowForce[v]) * (float) (1.0 - std::exp (-1.0 / (tau * sr)));
        const float s = bowForce[v];

        const float press = juce::jlimit (0.0f, 1.0f, getParamValue (pPressMod) * 0.01f * finiteOr0 (in[0].left)
                                                           + getParamValue (pPressure) * 0.01f + 0.5f * o);
        const float d = getParamValue (pDamp) * 0.01f;
        float* nk = neck[v].data();
        float* br = bridge[v].data();
        const int wi = writeIndex[v];
        float z;
        if ((int) getParamValue (pMode) == 0)
        {
            // The string is split at the bow. At 48 kHz and 440 Hz, n is about 108.1, and Position
            // 14 puts 15.1 samples on the bridge side and 93.0 on the neck side. The cap of 4092
            // keeps the delays within the 4096-sample lines.
            const double n = juce::jlimit (8.0, 4092.0, sr / f - 1.0);
            const double beta = juce::jlimit (0.02, 0.5, getParamValue (pPosition) * 0.01);
            const double lb = juce::jmax (beta * n, 2.0);
            const double ln = juce::jmax (n - lb, 2.0);
            const float xb = readLine (br, lineLength, wi, lb);
            const float xn = readLine (nk, lineLength, wi, ln);
            // More Damp means heavier smoothing on each pass, which darkens the string: at 48 kHz
            // c runs from about 0.374 to 0.874.
            const float c = (float) (0.5 * d + 0.42 - 2205.0 / sr);
            reflection[v] = c * reflection[v] + (1.0f - c) * 0.95f * xb;
            const float vb = (0.2f * s + 0.03f) * juce::jmin (4.0f * s, 1.0f);
            const float delta = vb + xn + reflection[v];
            // delta is the speed of the bow relative to the string. Near zero, k clips to 1 and
            // the string sticks; with press at 0.45, a delta of 0.5 gives about 0.033 and it
            // slips. Raising press lowers the slope from 5 to 1, which widens the sticking range.
            const float k = juce::jlimit (0.01f, 1.0f, std::pow (std::abs ((5.0f - 4.0f * press) * (delta + 0.001f)) + 0.75f, -4.0f));
            const float nv = k * delta;
            // Waves cross to the other line with their sign turned, as at a fixed end, plus the
            // push of the bow. Both writes need the values read above, before the write index
            // moves on.
            nk[wi] = juce::jlimit (-4.0f, 4.0f, nv - reflection[v]);
            br[wi] = juce::jlimit (-4.0f, 4.0f, nv - xn);
            outFilter[v] += (xb - outFilter[v]) * 0.55f;
            z = 1.05f * outFilter[v];
        }
        else
        {
            // The wave comes back inverted, so one period takes two trips and the line is about
            // half as long as the string's: 53.0 samples at 48 kHz and 440 Hz.
            const double lr = juce::jlimit (4.0, 4092.0, 0.5 * sr / f - 1.5);
            const float x = readLine (nk, lineLength, wi, lr);
            auto& st = noiseState[v];
            st ^= st << 13;
            st ^= st >> 17;
            st ^= st << 5;
            const float r = (float) (st & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
            reflection[v] += ((x + previousBore[v]) * 0.5f - reflection[v]) * (1.0f - 0.7f * d);
            previousBore[v] = x;
            float p = s * (0.42f * press + 0.5f) * juce::jmin (3.0f * s, 1.0f);
            p += r * 0.12f * p;
            const float dp = -0.95f * reflection[v] - p;
            // dp is the pressure difference across the reed. Where reed reaches 1, p cancels out
            // and the bore wave is merely reflected; below 1, breath enters the bore.
            const float reed = juce::jlimit (-1.0f, 1.0f, 0.7f - 0.3f * dp);
            nk[wi] = juce::jlimit (-2.0f, 2.0f, reed * dp + p);
            z = 0.85f * x;
        }
        writeIndex[v] = (wi + 1) % lineLength;

        float y = z - dcIn[v] + 0.995f * dcOut[v];
        dcIn[v] = z;
        // A NaN passes through the clamps and would keep circulating in the lines, so the voice
        // restarts from rest. clearLines has to come after the dcIn assignment, because it also
        // wipes the bad z stored there.
        if (! std::isfinite (y))
        {
            clearLines (v);
            y = 0.0f;
        }
        else
        {
            dcOut[v] = y;
        }
        // Volume sits outside the tanh, so it changes the level without changing the saturation.
        writeMono (out, getParamValue (pVolume) * std::tanh (1.4f * y) * gain);
    }

private:
    void clearLines (int v) noexcept
    {
        std::fill (neck[v].begin(), neck[v].end(), 0.0f);
        std::fill (bridge[v].begin(), bridge[v].end(), 0.0f);
        writeIndex[v] = 0;
        reflection[v] = previousBore[v] = outFilter[v] = dcIn[v] = dcOut[v] = 0.0f;
    }

    StandardVoices voices;
    FrequencyCache frequencies;
    std::vector<float> neck[maxVoices], bridge[maxVoices];
    int writeIndex[maxVoices] = {};
    float reflection[maxVoices] = {}, previousBore[maxVoices] = {}, outFilter[maxVoices] = {};
    float bowForce[maxVoices] = {}, dcIn[maxVoices] = {}, dcOut[maxVoices] = {};
    float velocities[maxVoices] = {}, pressure[maxVoices] = {};
    std::uint32_t noiseState[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (BowedModule, makeBowedInfo)
