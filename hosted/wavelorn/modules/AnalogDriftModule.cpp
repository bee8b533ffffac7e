/*
 * Renders drifting oscillator voices sample by sample. beginBlock fetches the shared sample and
 * the smoothing factor that the random walks use; note events set pitch, gate and start phases;
 * processVoice then advances the walks and phases of the voice's partials, pans and sums them, and
 * applies the envelope. The voice allocator can fade a voice out independently of its gate. All
 * voices draw from one random generator, so their walks differ.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "osc.drift": a polyphonic oscillator whose voices and up to seven unison
// partials wander in pitch and phase on independent random walks.
class AnalogDriftModule : public VoiceStateModule
{
public:
    static constexpr int maxPartials = 7;

    AnalogDriftModule() { random.setSeedRandomly(); }

    void beginBlock() override
    {
        cacheIndices();
        // Holding the shared pointer in a member keeps the buffer alive while processVoice reads
        // through the raw pointer taken from it.
        sampleRef = getSharedSample();
        if (sampleRef != nullptr && sampleRef->getNumSamples() > 0 && sampleRef->getNumChannels() > 0)
        {
            sampleData = sampleRef->getReadPointer (0);
            sampleLength = sampleRef->getNumSamples();
        }
        else
        {
            sampleData = nullptr;
            sampleLength = 0;
        }
        // One-pole factor for the walks, worked out once per block to spare an exponential per
        // sample. A drift rate of 0.5 Hz at 48 kHz gives about 0.000065.
        smoothing = (float) (1.0 - std::exp (-2.0 * pi * std::max (getModulated (index[6]), 0.01f) / sampleRate));
    }
    int voiceMode() const override { return 1; }
    void setVelocity (int v, float value) override { velocity[v] = value; }
    // Longer than the 3 ms fade that the built-in gate makes in processVoice.
    double releaseSeconds() const override { return 0.02; }
    bool hasEmbeddedSample() const override { return true; }

    void noteOn (int v, int note, bool wasActive) override
    {
        cacheIndices();
        const int voices = getModulatedIntParam();
        allocator.startNote (v, voices);
        glide.target[v] = (float) note;
        // With more than one voice, current equals target from the start, so there is no distance
        // to glide over.
        glide.current[v] = voices == 1 && glide.dirty ? glide.last : (float) note;
        gate[v] = true;
        // A voice that is still sounding keeps its phases and gate level, because a jump in either
        // would click. A fresh one gets scattered phases, so its partials don't start aligned.
        if (! wasActive)
        {
            for (auto& p : partials[v])
                p.phase = random.nextDouble();
            gateLevel[v] = 0.0f;
        }
    }

    void noteOff (int v) override
    {
        allocator.endNote (v, getModulatedIntParam());
        // Only the flag drops here; processVoice ramps the level down.
        gate[v] = false;
    }

    void resetVoice (int v) override
    {
        allocator.clearVoice (v);
        glide.current[v] = glide.target[v];
        // Clearing a partial also zeroes its countdowns, so both walks pick a new target on their
        // next step.
        for (auto& p : partials[v])
            p = Partial {};
        gateLevel[v] = 0.0f;
        gate[v] = false;
        // The output is multiplied by velocity, so 1 leaves a voice at full level until
        // setVelocity is called.
        velocity[v] = 1.0f;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        cacheIndices();
        const float fade = allocator.rampVoiceGate (v, sampleRate);
        // Once a muted voice has faded out, its phases and walks stand still.
        if (allocator.muted[v] && fade <= 0.0f)
        {
            out[0] = {};
            return;
        }
        auto value = [this] (int i) { return getModulated (index[i]); };
        const float note =
            glide.next (v, getModulatedFloatParam(), getModulatedIntParam() == 1, ! allocator.muted[v], sampleRate);
        // Note 69 is 440 Hz, and the ratio multiplies the result: note 57 with a ratio of 2 is 220
        // * 2 = 440 Hz.
        const double f0 = 440.0 * std::exp2 ((note - 69.0) / 12.0) * value (1);
        const float fm = finiteOrZero (in[0].left);
        const int n = juce::jlimit (1, maxPartials, (int) value (8));
        const int w = (int) value (2);
        const double rate = std::max (value (6), 0.01f);
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            auto& p = partials[v][i];
            walk (p.pitch, rate);
            walk (p.phaseWalk, rate);
            // Spreads the partials evenly over -1..1: three give -1, 0 and 1. A lone partial sits
            // at 0, which also avoids dividing by zero.
            const float K = n < 2 ? 0.0f : 2.0f * (float) i / (float) (n - 1) - 1.0f;
            // Drift and detune add up in cents. Drift 8 with the walk at 0.5 gives 4, detune 12 on
            // the outermost partial adds 12, and 16 cents is a ratio of about 1.0093.
            const double ratio = std::exp2 ((value (5) * p.pitch.current + K * value (9)) / 1200.0);
            p.phase = frac (p.phase + ratio * f0 / sampleRate);
            // Phase drift and FM, both in cycles, offset only this reading. Storing them in
            // p.phase would make them accumulate and bend the pitch. Full phase drift moves it by
            // at most a fifth of a cycle.
            const double ph = frac (p.phase + value (7) * p.phaseWalk.current * 0.2 + fm);
            float s = 0.0f;
            switch (w)
            {
                case 0: s = (float) std::sin (2.0 * pi * ph); break;
                case 1: s = (float) (1.0 - 4.0 * std::abs (ph - 0.5)); break;
                case 2: s = (float) (2.0 * ph - 1.0); break;
                case 3: s = ph < 0.5 ? 1.0f : -1.0f; break;
                case 4:
                    // Treats the first S samples of channel 0 as one cycle, interpolating from the
                    // last back to the first. With S = 4 and ph = 0.9 the position is 3.6, so it
                    // blends samples 3 and 0. Positions past the end of the sample read as 0.
                    if (sampleData != nullptr)
                    {
                        const int S = juce::jlimit (1, 2048, (int) value (3));
                        const int k = juce::jlimit (0, S - 1, (int) std::floor (S * ph));
                        const int kn = (k + 1) % S;
                        const float a = k < sampleLength ? sampleData[k] : 0.0f;
                        const float b = kn < sampleLength ? sampleData[kn] : 0.0f;
                        s = a + (b - a) * (float) (S * ph - k);
                    }
                    break;
                default: break;
            }
            // Equal-power panning: theta runs from 0, hard left, to a quarter turn, hard right.
            // The centre gets about 0.707 on both sides.
            const double theta = (K * value (10) + 1.0) * pi / 4.0;
            left += (float) std::cos (theta) * s;
            right += (float) std::sin (theta) * s;
        }
        float e;
        // A patched envelope replaces the built-in gate entirely.
        if (inputConnected[1])
            e = finiteOrZero (in[1].left);
        else
        {
            const float goal = gate[v] ? 1.0f : 0.0f;
            // Full travel takes 3 ms, which is 144 steps at 48 kHz, enough to soften note edges.
            const float step = (float) ((1.0 / sampleRate) / 0.003);
            gateLevel[v] =
                gateLevel[v] < goal ? std::min (gateLevel[v] + step, goal) : std::max (gateLevel[v] - step, goal);
            e = gateLevel[v];
        }
        // Dividing by the square root of the count keeps loudness roughly level as detuned
        // partials are added: four are each halved.
        const float amp = e * velocity[v] * value (0) / std::sqrt ((float) n);
        out[0] = { amp * left * fade, amp * right * fade };
    }

private:
    struct Walk
    {
        float current = 0.0f, target = 0.0f;
        double countdown = 0.0;
    };
    struct Partial
    {
        double phase = 0.0;
        Walk pitch, phaseWalk;
    };

    void walk (Walk& w, double rate) noexcept
    {
        w.countdown -= 1.0;
        if (w.countdown <= 0.0)
        {
            // Aims at a new point in -1..1.
            w.target = 2.0f * std::min (random.nextFloat(), 0.9999999f) - 1.0f;
            // Waits 0.5 to 1.5 periods of the drift rate, in samples: at 0.5 Hz that is 1 to 3
            // seconds. The caller keeps rate at 0.01 or more, so the division holds.
            w.countdown = (random.nextDouble() + 0.5) * sampleRate / rate;
        }
        w.current += (w.target - w.current) * smoothing;
    }

    void cacheIndices() noexcept
    {
        if (index[0] >= 0)
            return;
        // value (n) in processVoice counts along this list, so an inserted name shifts the numbers
        // used there.
        static const char* const ids[] = { "volume",    "fmRatio",    "waveform", "cycleLength", "loadSample", "drift",
                                           "driftRate", "phaseDrift", "unison",   "detune",      "spread" };
        for (int i = 0; i < 11; ++i)
            index[i] = getParameterIndex (ids[i]);
    }

    brimvale::VoiceAllocator allocator;
    brimvale::VoiceGlide glide;
    Partial partials[moduleVoices][maxPartials];
    float gateLevel[moduleVoices] = {};
    bool gate[moduleVoices] = {};
    float velocity[moduleVoices] = {};
    float smoothing = 0.001f;
    juce::Random random;
    std::shared_ptr<brimvale::SampleBuffer> sampleRef;
    const float* sampleData = nullptr;
    int sampleLength = 0;
    int index[11] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
};

namespace
{
ModuleInfo makeDriftInfo()
{
    auto m =
        describe ("osc.drift", "Analog Drift", 1, 17,
                  "The Oscillator with the digital precision sanded off: every voice and every unison partial "
                  "wanders off pitch on its own random walk, notes start at random phase, and Unison stacks up to "
                  "seven detuned copies across the stereo field. Sockets match the Oscillator - FM In wants another "
                  "oscillator, Env In an ADSR. Drift and Phase Drift take mod cables happily. Unison and Voices do "
                  "not, since they rebuild the voice stack rather than scale a signal.");
    // processVoice reads FM from input 0 and the envelope from input 1, so these two must stay
    // first and in this order.
    m.ports = { controlIn ("fmIn", "FM In"), controlIn ("envIn", "Env In"),
                PortInfo::input ("addMidiIn", "Add Midi In", 2), audioOut() };
    // The waveform choices follow the switch in processVoice. Sample is number 4, which the
    // appliesWhen conditions also test, and the unison maximum equals maxPartials.
    m.params = {
        ParamInfo::continuous ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0),
        ParamInfo::continuous ("fmRatio", "FM Ratio", 0.001f, 100.0f, 1.0f, 0, {}, true),
        ParamInfo::choice ("waveform", "Waveform", { "Sine", "Tri", "Saw", "Square", "Sample" }, 2, 0),
        ParamInfo::continuous ("cycleLength", "Cycle Length", 1.0f, 2048.0f, 2048.0f, 1, {}, false, 1.0f)
            .appliesWhen ("waveform", 4.0f),
        ParamInfo::button ("loadSample", "Load Sample", 1).appliesWhen ("waveform", 4.0f),
        ParamInfo::continuous ("drift", "Drift", 0.0f, 50.0f, 8.0f, 2, "ct"),
        ParamInfo::continuous ("driftRate", "Drift Rate", 0.05f, 8.0f, 0.5f, 2, "Hz", true),
        ParamInfo::continuous ("phaseDrift", "Phase Drift", 0.0f, 1.0f, 0.15f, 2),
        ParamInfo::continuous ("unison", "Unison", 1.0f, 7.0f, 3.0f, 4, {}, false, 1.0f).fixed(),
        ParamInfo::continuous ("detune", "Detune", 0.0f, 100.0f, 12.0f, 4, "ct"),
        ParamInfo::continuous ("spread", "Spread", 0.0f, 1.0f, 0.7f, 4),
        ParamInfo::continuous ("voices", "Voices", 1.0f, 24.0f, 24.0f, 6, {}, false, 1.0f).fixed(),
        ParamInfo::continuous ("glide", "Glide", 0.0f, 1000.0f, 0.0f, 6, "ms").appliesWhen ("voices", 1.0f),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (driftRegistered, ::brvl_wavelorn::AnalogDriftModule, ::brvl_wavelorn::makeDriftInfo)
