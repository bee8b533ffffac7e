// The polyphonic granular sampler: each voice its own cloud of up to 32
// grains from the loaded sample, pitched by the note relative to C4.

#include "modules/physical/MotefieldModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/physical/SampleBlockCopy.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "modules/physical/GrainCloud.h"
#include "modules/spectral/SampleFileLoading.h"

#include <atomic>

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
// Has to match the push order in makeMotefieldInfo, where the Load Sample button takes up an index
// as well.
enum MoteParam
{
    pVolume, pGrains, pSize, pPosition, pSpray, pPitchDisp, pStereo, pLoad, pVoices, pGlide, pGrainAttack, pGrainRelease
};
// Equal to the top of the Grains range, so that many can overlap.
constexpr int grainsPerVoice = 32;
constexpr double c4Hz = 261.6255653005986;

ModuleInfo makeMotefieldInfo()
{
    ModuleInfo info;
    info.id = "osc.motefield";
    info.name = "Granulator";
    info.category = soundGeneration;
    info.sortOrder = 2;
    info.description =
        "Granular sampler: each note runs its own cloud of grains, pitched relative to C4. Grain Atk and Grain Rel shape "
        "every grain's own volume - how much of its length it fades in and out (50 % each: the smooth Hann window; "
        "short: punchy, clicky grains; long: soft swells). Env In wants an ADSR, that is where note-level shaping comes "
        "from, exactly as on the Oscillator.";
    info.ports = { PortInfo::controlIn ("envIn", "Env In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0));
    p.push_back (ParamInfo ("grains", "Grains", 1.0f, 32.0f, 8.0f, 0, {}, false, 1.0f));
    p.push_back (ParamInfo ("size", "Size", 1.0f, 20.0f, 8.0f, 0, "%", true));
    p.push_back (ParamInfo ("position", "Position", 0.0f, 100.0f, 0.0f, 0, "%"));
    p.push_back (ParamInfo ("spray", "Spray", 0.0f, 100.0f, 10.0f, 0, "%"));
    p.push_back (ParamInfo ("pitchDisp", "Pitch Disp", 0.0f, 100.0f, 0.0f, 1, "%"));
    p.push_back (ParamInfo ("stereo", "Stereo", 0.0f, 100.0f, 30.0f, 1, "%"));
    p.push_back (ParamInfo::makeButton ("loadSample", "Load Sample", 1, 2));
    p.push_back (voicesParam (3));
    p.push_back (glideParam (1000.0f, 3));
    p.push_back (ParamInfo ("grainAttack", "Grain Atk", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (ParamInfo ("grainRelease", "Grain Rel", 0.0f, 100.0f, 50.0f, 1, "%"));
    return info;
}

// Rises from 0 at age 0 through 0.5 halfway to 1 at length, which must not be zero. Run on the
// remaining time it gives the fade-out.
inline float halfHann (int age, int length) noexcept
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) age / (float) length);
}
} // namespace

// A voice launches grains into its own row of slots, and processVoice reads them from the sample,
// fades them and publishes their positions in shown. The waveform display reads those positions
// from its timer, which is why they are atomics.
class MotefieldModule : public PerVoiceStateModule<1>
{
public:
    MotefieldModule()
    {
        random.setSeedRandomly();
        // Position 0 is a valid place in the sample, so unused slots must hold -1 or the display
        // would draw them.
        for (auto& row : shown)
            for (auto& p : row)
                p.store (-1.0f, std::memory_order_relaxed);
    }

    ~MotefieldModule() override { copy.wave.release(); }

    double getReleaseSeconds() const override { return 0.02; }
    bool hasEmbeddedSample() const override { return true; }
    int getExtraContentHeight() const override { return 56; }

    void beginBlock() override
    {
        // Picks up the sample at the start of a block. Grains launched on a longer one are dropped
        // by the position check in processVoice.
        copy.take (*this);
    }

    void noteOn (int v, int note, bool) override
    {
        voices.noteOn (*this, v, note, false);
        gate[v] = true;
        // An expired countdown makes the next sample launch a grain, so a note doesn't wait out
        // the previous one's spacing.
        countdown[v] = 0.0;
    }

    void setVelocity (int v, float velocity) override { velocities[v] = velocity; }

    void noteOff (int v) override
    {
        voices.noteOff (*this, v, false);
        // With the gate off and no envelope wired, no new grains start, and the declick fades
        // those still running.
        gate[v] = false;
    }

    void resetVoice (int v) override
    {
        voices.resetVoice (v, true, false);
        declick[v] = 0.0f;
        gate[v] = false;
        velocities[v] = 1.0f;
        countdown[v] = 0.0;
        for (int k = 0; k < grainsPerVoice; ++k)
        {
            grains[v][k].idle();
            shown[v][k].store (-1.0f, std::memory_order_relaxed);
        }
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        // Written first, so the early returns below leave silence.
        out[0] = {};
        const float g = voices.headGain (v, sampleRate);
        if (g < 0.0f)
            return;
        // 1 at C4 and 2 an octave up. A grain takes this ratio when it starts, so a glide bends
        // the cloud grain by grain, not within one.
        const double ratio = frequencies.get (v, voices.nextPitch (*this, v)) / c4Hz;
        const auto* buffer = copy.buffer();
        const int n = copy.length();
        // Interpolation needs two frames, and the buffer isn't touched before this check.
        if (n < 2)
            return;

        const bool envWired = inputConnected[0];
        float env = envWired ? finiteOr0 (in[0].left) : 1.0f;
        const int count = juce::jlimit (1, grainsPerVoice, (int) getParamValue (pGrains));
        // Size is a share of the sample's frames but is counted in output samples: 8 % of 96000
        // frames plays for 7680 samples at whatever pitch. A grain with a step of 2 covers twice
        // the frames in that time.
        const int grainLen = juce::jmax ((int) (getParamValue (pSize) * 0.01 * n), 8);

        countdown[v] -= 1.0;
        // A wired envelope shapes the note's release itself, so grains must keep coming after the
        // gate closes.
        if (countdown[v] <= 0.0 && (gate[v] || envWired))
        {
            // Added, not assigned, so the fraction carries over and the average spacing stays
            // exact.
            countdown[v] += juce::jmax ((double) grainLen / count, 1.0);
            startGrain (v, n, grainLen, ratio);
        }

        const float* c0 = buffer->getReadPointer (0);
        // A mono sample feeds both sides.
        const float* c1 = buffer->getNumChannels() > 1 ? buffer->getReadPointer (1) : c0;
        float sumL = 0.0f, sumR = 0.0f;
        for (int k = 0; k < grainsPerVoice; ++k)
        {
            auto& gr = grains[v][k];
            // The upper limit is n - 1 because the interpolation below reads frame i + 1.
            if (! gr.active || gr.age >= gr.length || gr.position >= n - 1 || gr.position < 0.0)
            {
                if (gr.active)
                    gr.idle();
                shown[v][k].store (-1.0f, std::memory_order_relaxed);
                continue;
            }
            // The two fades are multiplied, which also covers the sample or so by which rounding
            // can make them overlap. At 50 % each they join into a full Hann window.
            float e = gr.age < gr.attack ? halfHann (gr.age, gr.attack) : 1.0f;
            if (gr.length - gr.age < gr.release)
                e *= halfHann (gr.length - gr.age, gr.release);
            const int i = (int) gr.position;
            const float f = (float) (gr.position - i);
            sumL += (c0[i] + (c0[i + 1] - c0[i]) * f) * e * gr.left;
            sumR += (c1[i] + (c1[i + 1] - c1[i]) * f) * e * gr.right;
            shown[v][k].store ((float) (gr.position / n), std::memory_order_relaxed);
            gr.position += gr.step;
            ++gr.age;
        }

        // Without an envelope the gate alone would click, so its steps are smoothed here; a wired
        // envelope is used as it comes.
        if (! envWired)
            env = stepDeclick (declick[v], gate[v], sampleRate);
        // The square root evens out loudness as density changes: 16 grains are scaled by 0.25.
        const float level = getParamValue (pVolume) * velocities[v] * env * g / std::sqrt ((float) count);
        out[0].left = sumL * level;
        out[0].right = sumR * level;
    }

    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override
    {
        SynthModule::setEmbeddedSample (std::move (sample), rate);
        copy.wave.collectRetired();
    }

    void buttonPressed (const juce::String& paramId) override
    {
        if (paramId == "loadSample")
            openSampleFileChooser (*this);
    }

    std::unique_ptr<juce::Component> createExtraContentComponent() override;

    // Card: grain positions as fractions of the sample, -1 for idle slots.
    float grainShown (int v, int k) const noexcept { return shown[v][k].load (std::memory_order_relaxed); }
    void collectRetired() noexcept { copy.wave.collectRetired(); }
    // A fixed seed makes the draws for position, pitch and pan repeat from run to run.
    void seedRandom (juce::int64 seed) noexcept { random.setSeed (seed); }

private:
    // Fills the first idle slot. If the whole row is busy nothing starts, and the next chance
    // comes after another spacing.
    void startGrain (int v, int n, int grainLen, double ratio) noexcept
    {
        for (auto& gr : grains[v])
        {
            if (gr.active)
                continue;
            // Ends at n - 2 at the latest, so a new grain passes the n - 1 check and sounds for at
            // least one sample.
            gr.position = (n - 2) * grainCentre (getParamValue (pPosition), getParamValue (pSpray), random.nextFloat());
            gr.length = grainLen;
            gr.age = 0;
            gr.active = true;
            float a = getParamValue (pGrainAttack) * 0.01f, r = getParamValue (pGrainRelease) * 0.01f;
            // Fades longer than the grain are scaled to fill it exactly, keeping their proportion.
            // 80 % and 60 % become 0.571 and 0.429, or 4389 and 3291 of 7680 samples.
            if (a + r > 1.0f)
            {
                const float sum = a + r;
                a /= sum;
                r /= sum;
            }
            // At least 1, because halfHann divides by it.
            gr.attack = juce::jmax ((int) std::round (grainLen * a), 1);
            gr.release = juce::jmax ((int) std::round (grainLen * r), 1);
            // Three factors: random spread, sample rate conversion and note pitch. Without spread,
            // a 44.1 kHz sample in a 48 kHz engine played an octave above C4 steps 1.8375 frames.
            gr.step = dispersedStep (0.0f, getParamValue (pPitchDisp), random.nextFloat()) * (copy.rate / sampleRate) * ratio;
            gr.place (getParamValue (pStereo), random.nextFloat());
            return;
        }
    }

    SampleBlockCopy copy;
    StandardVoices voices;
    FrequencyCache frequencies;
    Grain grains[maxVoices][grainsPerVoice];
    // Relaxed order is enough, as each value stands alone and guards no other data.
    std::atomic<float> shown[maxVoices][grainsPerVoice];
    double countdown[maxVoices] = {};
    float declick[maxVoices] = {}, velocities[maxVoices] = {};
    bool gate[maxVoices] = {};
    juce::Random random;
};

bool brimvale::physical::seedGranulator (SynthModule& module, juce::int64 seed) noexcept
{
    // Returns false and changes nothing if the module is of another type.
    auto* granulator = dynamic_cast<MotefieldModule*> (&module);
    if (granulator != nullptr)
        granulator->seedRandom (seed);
    return granulator != nullptr;
}

namespace
{
// Draws the sample with a line for each sounding grain. It holds the module weakly and fetches it
// through get, so the timer and paint must both cope with null once the module is gone.
class MotefieldWaveformDisplay : public juce::Component, private juce::Timer
{
public:
    explicit MotefieldWaveformDisplay (MotefieldModule& m) : module (&m)
    {
        setInterceptsMouseClicks (false, false);
        // About 30 checks a second, which sets how smoothly the lines move.
        startTimer (33);
    }
    ~MotefieldWaveformDisplay() override { stopTimer(); }

    void timerCallback() override
    {
        auto* m = get();
        if (m == nullptr)
            return;
        m->collectRetired();
        const int version = m->sampleVersion.load();
        // Kept so that one more repaint follows after the last grain ends; without it the old
        // lines would stay on screen.
        const int before = numShown;
        numShown = 0;
        // The limit of 128 is the size of positions. With more grains sounding, those of the
        // higher voices aren't drawn.
        for (int v = 0; v < maxVoices && numShown < 128; ++v)
            for (int k = 0; k < grainsPerVoice && numShown < 128; ++k)
                if (const float p = m->grainShown (v, k); p >= 0.0f)
                    positions[numShown++] = p;
        if (version != seenVersion || numShown > 0 || before > 0)
        {
            seenVersion = version;
            repaint();
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
        auto* m = get();
        if (m == nullptr)
            return;
        const auto sample = m->getEmbeddedSample (nullptr);
        if (sample == nullptr || sample->getNumSamples() == 0 || sample->getNumChannels() == 0)
        {
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.setFont (11.0f);
            g.drawText ("no sample loaded", getLocalBounds(), juce::Justification::centred);
            return;
        }
        const int w = getWidth(), h = getHeight(), columns = juce::jmax (w, 1);
        const float mid = h / 2.0f, amp = mid - 2.0f;
        const juce::int64 n = sample->getNumSamples();
        const float* x = sample->getReadPointer (0);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        for (int t = 0; t < columns; ++t)
        {
            const juce::int64 from = n * t / columns;
            // Gives a column at least one frame even if the sample is shorter than the display is
            // wide. With 300 frames on 200 columns, column 0 covers frame 0 and column 1 frames 1
            // and 2.
            const juce::int64 to = juce::jmax (n * (t + 1) / columns, from + 1);
            // Starting from 0 ties each bar to the centre line, even where the wave stays on one
            // side of it.
            float lo = 0.0f, hi = 0.0f;
            for (juce::int64 i = from; i < juce::jmin (to, n); ++i)
                lo = juce::jmin (lo, x[i]), hi = juce::jmax (hi, x[i]);
            const float top = mid - amp * hi, height = (mid - amp * lo) - top;
            if (height > 0.0f)
                g.fillRect ((float) t, top, 1.0f, height);
        }
        g.setColour (juce::Colour (255, 255, 0).withAlpha (0.85f));
        if (h - 1 > 1)
            for (int i = 0; i < numShown; ++i)
                g.fillRect ((int) (columns * positions[i]), 1, 1, h - 2);
    }

private:
    // Null both after the module is deleted and if it is of another type.
    MotefieldModule* get() const { return dynamic_cast<MotefieldModule*> (module.get()); }
    juce::WeakReference<SynthModule> module;
    int seenVersion = -1, numShown = 0;
    float positions[128] = {};
};
} // namespace

// Defined down here because it needs the complete display class, which in turn needs the complete
// module.
std::unique_ptr<juce::Component> MotefieldModule::createExtraContentComponent()
{
    return std::make_unique<MotefieldWaveformDisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (MotefieldModule, makeMotefieldInfo)
