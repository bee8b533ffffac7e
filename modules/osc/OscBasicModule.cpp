/*
 * Implements a phase-modulated oscillator with basic shapes or a loaded cycle, a per-voice gate
 * ramp and mono glide. Note events set the glide target, gate and limiter state, and rendering
 * turns these into pitch, phase and level. Blocks are dispatched once by waveform and envelope
 * wiring, then voice by voice either to a fast run with a fixed pitch or to the general per-sample
 * renderVoice. Both paths share the same per-voice arrays and must produce the same sound, so a
 * change to one belongs in the other too. The wave snapshot is taken in beginBlock, before any
 * voice reads it.
 */
#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "modules/osc/SingleCycleWave.h"

#include <algorithm>
#include <cmath>
#include <limits>

using brimvale::maxCycleFrames;

namespace
{
// Mono glide: the note a voice sounds moves towards its target with a one-pole.
struct VoiceGlide
{
    float current[maxVoices];
    float target[maxVoices];
    // The pitch most recently reached while gliding, shared by the voices so that a note on
    // another voice can start from it.
    float last = 60.0f;
    // Tells a real value in last from the initial 60, so the first mono note does not slide in
    // from middle C.
    bool produced = false;

    VoiceGlide() { reset(); }

    void reset() noexcept
    {
        for (int v = 0; v < maxVoices; ++v)
            current[v] = target[v] = 60.0f;
        last = 60.0f;
        produced = false;
    }

    float next (int v, float ms, bool gliding, bool active, double sampleRate) noexcept
    {
        // A muted voice holds its pitch while it fades and does not overwrite last, which belongs
        // to the sounding voice.
        if (! active)
            return current[v];
        // Without glide the pitch jumps to the target, and last and produced stay as they were.
        if (! gliding)
        {
            current[v] = target[v];
            return current[v];
        }
        // Very short times snap, which also keeps a zero out of the division below. At 100 ms and
        // 48 kHz each sample covers about 0.02 % of the remaining distance, so some 63 % is done
        // after 100 ms.
        if (ms < 0.5f)
            current[v] = target[v];
        else
            current[v] += (float) (1.0 - std::exp (-1.0 / (ms * 0.001 * sampleRate))) * (target[v] - current[v]);
        last = current[v];
        produced = true;
        return current[v];
    }
};
} // namespace

//==============================================================================
ModuleInfo makeOscBasicInfo()
{
    ModuleInfo info;
    info.id = "osc.basic";
    info.name = "Oscillator";
    info.description =
        "An FM operator with true Opaltone-style phase modulation, and the main generator of this synth. FM In "
        "wants another Oscillator's Audio Out (that is what makes it an operator stack); Env In wants an "
        "ADSR, and with nothing patched there the note simply gates on and off. Both arrive as that "
        "voice's OWN signals, so operator stacks and envelopes act per note like a real polysynth.";
    info.category = soundGeneration;
    info.sortOrder = 0;
    info.ports = { PortInfo::controlIn ("fmIn", "FM In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    ParamInfo volume ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0);
    ParamInfo ratio ("fmRatio", "FM Ratio", 0.001f, 100.0f, 1.0f, 0, {}, true);
    auto waveform =
        ParamInfo::makeChoice ("waveform", "Waveform", { "Sine", "Tri", "Saw", "Square", "Sample" }, 0, 0, 2);

    ParamInfo cycle ("cycleLength", "Cycle Length", 1.0f, (float) maxCycleFrames, (float) maxCycleFrames, 1, {}, false,
                     1.0f);
    // Value 4 is the position of "Sample" in the waveform list, and the load button uses the same
    // condition. Reordering that list means changing both, as well as the cases in
    // processVoiceBlock.
    cycle.visibleIfParam = "waveform";
    cycle.visibleIfValue = 4.0f;

    auto load = ParamInfo::makeButton ("loadSample", "Load Sample", 1, 2);
    load.visibleIfParam = "waveform";
    load.visibleIfValue = 4.0f;

    ParamInfo voices ("voices", "Voices", 1.0f, 24.0f, 24.0f, 3, {}, false, 1.0f);
    voices.modulatable = false;

    // Shown at one voice only, matching the voiceLimit == 1 test that enables gliding in
    // renderVoice.
    ParamInfo glide ("glide", "Glide", 0.0f, 1000.0f, 0.0f, 3, "ms");
    glide.visibleIfParam = "voices";
    glide.visibleIfValue = 1.0f;

    // The order must match the Param enum below. The load button takes up a position even though
    // it holds no sound setting.
    info.params = { volume, ratio, waveform, cycle, load, voices, glide, addOutputTrimParam (-9.0f) };
    return info;
}

//==============================================================================
class OscillatorModule : public brimvale::WithEmbeddedCycle<brimvale::SynthModule>
{
public:
    enum Param
    {
        volumeParam,
        ratioParam,
        waveformParam,
        cycleParam,
        loadParam,
        voicesParam,
        glideParam
    };

    OscillatorModule()
    {
        for (int v = 0; v < maxVoices; ++v)
        {
            velocityGain[v] = 1.0f;
            // NaN never equals a pitch, so the first rendered sample is forced to compute the
            // frequency.
            lastPitch[v] = std::numeric_limits<double>::quiet_NaN();
        }
    }

    ~OscillatorModule() override = default;

    void prepare (double newRate) override
    {
        sampleRate = newRate;
        reset();
    }

    void reset() override
    {
        for (int v = 0; v < maxVoices; ++v)
            resetVoice (v);
    }

    void beginBlock() override { wave.take (*this); }

    int getVoiceMode() const override { return 1; }
    bool runsInSubBlocks() const override { return true; }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        renderVoice (v, in, out, knobValues(), getPitchBendSemitones());
    }

    void processVoices (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                        int outStride) override
    {
        // The class's own block loop, called directly.
        OscillatorModule::processVoiceBlock (oneSample (voices, count, in, inStride, out, outStride));
    }

    // The knobs and the bend hold for a run between two MIDI events: each
    // voice runs its samples back to back. The shape and whether Env In is
    // wired hold too: each pairing gets its own loop, free of the switch.
    void processVoiceBlock (const VoiceBlock& block) override
    {
        // Read once for the whole run, so the inner loops need no parameter lookups.
        const Knobs shared = knobValues();
        switch (shared.waveform)
        {
            case 0: renderShapeRun<0> (block, shared); break;
            case 1: renderShapeRun<1> (block, shared); break;
            case 2: renderShapeRun<2> (block, shared); break;
            case 3: renderShapeRun<3> (block, shared); break;
            case 4: renderShapeRun<4> (block, shared); break;
            // An out-of-range waveform still renders, through the version that reads shape and
            // wiring at run time.
            default: renderVoiceRuns<-1, -1> (block, shared); break;
        }
    }

    void noteOn (int v, int note, bool retrigger) override
    {
        // The new note is counted against the Voices value it finds.
        limiter.setVoiceCount (currentVoiceLimit());
        limiter.noteOn (v);

        glide.target[v] = (float) note;
        // With one voice, a glide that ended at 60 followed by note 67 starts at 60 and moves
        // towards 67. In other cases the voice begins on its own note.
        glide.current[v] = (currentVoiceLimit() == 1 && glide.produced) ? glide.last : (float) note;

        gate[v] = true;
        // A retriggered voice keeps its phase and gate level, so the waveform continues without a
        // jump. A fresh one starts at phase 0 and ramps up from silence.
        if (! retrigger)
        {
            phase[v] = 0.0;
            gateLevel[v] = 0.0f;
        }
    }

    // A NaN stored here would reach every output sample of the voice, so a non-finite velocity
    // makes the note silent instead.
    void setVelocity (int v, float velocity) override { velocityGain[v] = std::isfinite (velocity) ? velocity : 0.0f; }

    void noteOff (int v) override
    {
        // Only a held voice becomes a released one: a note-off for a free
        // voice must not give it a place in the voice count.
        if (limiter.isHeld (v))
        {
            limiter.noteOff (v);
            limiter.setVoiceCount (currentVoiceLimit());
        }
        // Cleared even for a voice that is not held, so that the gate ramp falls in any case.
        gate[v] = false;
    }

    void resetVoice (int v) override
    {
        limiter.resetVoice (v);
        limiter.restoreGain (v);
        // Drops an unfinished glide, so the voice rests on its target.
        glide.current[v] = glide.target[v];
        phase[v] = 0.0;
        frequency[v] = 0.0;
        lastPitch[v] = std::numeric_limits<double>::quiet_NaN();
        gateLevel[v] = 0.0f;
        gate[v] = false;
        velocityGain[v] = 1.0f;
    }

    // 20 ms is well beyond the 3 ms the gate ramp takes to fall from 1 to 0.
    double getReleaseSeconds() const override { return 0.02; }

private:
    // What every voice of one sample reads alike.
    struct Knobs
    {
        int voiceLimit;
        float glideMs, ratio, volume;
        int waveform;
        bool tuned;
        double period;  // 1 / sampleRate
        float gateStep; // the 3 ms gate ramp's step
    };

    Knobs knobValues() const noexcept
    {
        // A negative index means the parameter was not found, which leaves the full voice count
        // and no glide. At 48 kHz gateStep is about 0.0069, so the ramp takes 144 samples.
        return { voicesParamIndex >= 0 ? (int) getParamValue (voicesParamIndex) : maxVoices,
                 glideParamIndex >= 0 ? getParamValue (glideParamIndex) : 0.0f,
                 getParamValue (ratioParam),
                 getParamValue (volumeParam),
                 (int) getParamValue (waveformParam),
                 hasMtsMaster(),
                 1.0 / sampleRate,
                 (float) (1.0 / sampleRate / 0.003) };
    }

    template <int shape>
    void renderShapeRun (const VoiceBlock& block, const Knobs& knobs)
    {
        // Input 1 is Env In. Testing it once here lets the compiler drop the unused envelope
        // branch from each loop.
        if (inputConnected[1])
            renderVoiceRuns<shape, 1> (block, knobs);
        else
            renderVoiceRuns<shape, 0> (block, knobs);
    }

    template <int shape, int envWired>
    void renderVoiceRuns (const VoiceBlock& block, const Knobs& knobs)
    {
        const float* voiceBend = controllers != nullptr ? controllers->voiceBend : nullptr;
        const float globalBend = controllers != nullptr ? controllers->bend * controllers->bendRange : 0.0f;
        for (int k = 0; k < block.count; ++k)
        {
            const int v = block.voices[k];
            const float bend = voiceBend != nullptr ? globalBend + voiceBend[v] : 0.0f;
            const StereoFrame* in = block.in + k * block.inStride;
            StereoFrame* out = block.out + v * block.outStride;
            // The fast run needs a pitch that cannot change within it. A mono voice may glide, a
            // tuning master may alter its table, and a muted voice has to fade out and then go
            // silent, so these take the per-sample path.
            if (block.numSamples > 1 && ! limiter.isMuted (v) && knobs.voiceLimit != 1 && ! knobs.tuned)
            {
                renderHeldPitchRun<shape, envWired> (v, in, out, block, knobs, bend);
                continue;
            }
            for (int s = 0; s < block.numSamples; ++s)
                renderVoice<shape, envWired> (v, in + s * block.inSampleStride, out + s * block.outSampleStride, knobs,
                                              bend);
        }
    }

    // renderVoice over a run of a sounding voice without glide or tuning
    // master: its note, and so its frequency, hold all through, and its
    // memories run in locals.
    template <int shape, int envWired>
    void renderHeldPitchRun (int v, const StereoFrame* in, StereoFrame* out, const VoiceBlock& block,
                             const Knobs& knobs, float bendSemitones)
    {
        // Does what glide.next does for an active voice without glide, once instead of per sample.
        glide.current[v] = glide.target[v];
        const double pitch = (double) glide.current[v] + bendSemitones;
        if (pitch != lastPitch[v])
        {
            lastPitch[v] = pitch;
            const double tunedFrequency = noteToFrequency (pitch);
            // Zero, negative, NaN and absurdly high results all become 0 Hz, which leaves the
            // phase standing still instead of corrupting it.
            frequency[v] = tunedFrequency > 0.0 && tunedFrequency < 1.0e7 ? tunedFrequency : 0.0;
        }
        const double increment = (double) knobs.ratio * frequency[v] * knobs.period;

        // Working copies of the voice's memories; they must be written back after the loop, or the
        // next run would start from the old phase and level.
        double ph = phase[v];
        float g = gateLevel[v];
        const float velocity = velocityGain[v], step = knobs.gateStep;
        const bool gateOn = gate[v];
        const int waveform = shape < 0 ? knobs.waveform : shape;
        const bool envelopeWired = envWired < 0 ? inputConnected[1] : envWired == 1;
        // Once the limiter's gain of an unmuted voice is back at unity it
        // stays there for the run, without side effects.
        float fade = 0.0f;
        const StereoFrame* x = in;
        for (int s = 0; s < block.numSamples; ++s, x += block.inSampleStride, out += block.outSampleStride)
        {
            // The limiter advances its fade by one step per call, so it is asked for every sample
            // until it reports exactly 1.
            if (fade != 1.0f)
                fade = limiter.gain (v, sampleRate);

            float fm = x[0].left;
            if (! std::isfinite (fm))
                fm = 0.0f;
            ph = wrap (ph + increment);
            // FM is an offset in cycles applied to the read position only: 0.25 reads a quarter
            // cycle ahead. The stored phase stays free of it, so modulation does not detune the
            // note.
            const double p = fm == 0.0f ? ph : wrap (ph + (double) fm);
            const float value = waveValue (waveform, p);

            float envelope;
            if (envelopeWired)
            {
                envelope = x[1].left;
                if (! std::isfinite (envelope))
                    envelope = 0.0f;
            }
            else
            {
                // Moves by one step per sample and is clamped to 0..1, so a note released halfway
                // up the ramp falls from where it is.
                g = gateOn ? juce::jmin (1.0f, g + step) : juce::jmax (0.0f, g - step);
                envelope = g;
            }

            const float y = knobs.volume * (value * envelope * velocity) * fade;
            out[0] = { y, y };
        }
        phase[v] = ph;
        gateLevel[v] = g;
    }

    // `shape` and `envWired` of -1 read the knob and the wiring.
    template <int shape = -1, int envWired = -1>
    void renderVoice (int v, const StereoFrame* in, StereoFrame* out, const Knobs& knobs, float bendSemitones)
    {
        // Called before the mute test because a muted voice must still advance its fade-out. Once
        // that has reached zero, the voice returns early and its phase and gate level freeze.
        const float fade = limiter.gain (v, sampleRate);
        if (limiter.isMuted (v) && fade <= 0.0f)
        {
            out[0] = {};
            return;
        }

        const float note = glide.next (v, knobs.glideMs, knobs.voiceLimit == 1, ! limiter.isMuted (v), sampleRate);
        // Equal temperament never changes, so one power per pitch change is
        // enough; a tuning master's table may change at any time.
        const double pitch = (double) note + bendSemitones;
        if (knobs.tuned || pitch != lastPitch[v])
        {
            // With a tuning master the cached pitch is kept invalid, so the first sample after the
            // master goes away recomputes the frequency from the ordinary tuning.
            lastPitch[v] = knobs.tuned ? std::numeric_limits<double>::quiet_NaN() : pitch;
            // A master may leave a note unmapped (0 or less).
            const double tunedFrequency = noteToFrequency (pitch);
            frequency[v] = tunedFrequency > 0.0 && tunedFrequency < 1.0e7 ? tunedFrequency : 0.0;
        }
        const double f = frequency[v];

        float fm = in[0].left;
        if (! std::isfinite (fm))
            fm = 0.0f;

        double& ph = phase[v];
        ph += (double) knobs.ratio * f * knobs.period;
        ph = wrap (ph);

        // A huge FM value can round to exactly 1.
        const double p = fm == 0.0f ? ph : wrap (ph + (double) fm);

        const float value = waveValue (shape < 0 ? knobs.waveform : shape, p);

        float envelope;
        if (envWired < 0 ? inputConnected[1] : envWired == 1)
        {
            envelope = in[1].left;
            if (! std::isfinite (envelope))
                envelope = 0.0f;
        }
        else
        {
            const float step = knobs.gateStep;
            float& g = gateLevel[v];
            g = gate[v] ? juce::jmin (1.0f, g + step) : juce::jmax (0.0f, g - step);
            envelope = g;
        }

        const float y = knobs.volume * (value * envelope * velocityGain[v]) * fade;
        out[0] = { y, y };
    }

    int currentVoiceLimit() const noexcept
    {
        return voicesParamIndex >= 0 ? (int) getParamValue (voicesParamIndex) : maxVoices;
    }

    // x - floor(x), kept inside [0, 1); the common single wrap avoids the floor.
    static double wrap (double x) noexcept
    {
        // 1.2 becomes 0.2 by this subtraction alone, while 3.7 goes on to the floor and gives 0.7,
        // and -0.25 gives 0.75.
        if (x >= 1.0)
            x -= 1.0;
        // Written as a negated range test so that NaN enters the branch too, and the second test
        // then turns it into 0.
        if (! (x >= 0.0 && x < 1.0))
        {
            x -= std::floor (x);
            // A tiny negative such as -1e-20 minus its floor of -1 rounds to exactly 1, which lies
            // outside the range, so it is set to 0.
            if (! (x >= 0.0 && x < 1.0))
                x = 0.0;
        }
        return x;
    }

    float waveValue (int shape, double p) const noexcept
    {
        // The cycle lookup is passed as a callable, so the knob read and the table access happen
        // only if basicWave calls it.
        return brimvale::basicWave (shape, p,
                                    [this, p] { return wave.cycleValue ((int) getParamValue (cycleParam), p); });
    }

    brimvale::VoiceLimiter limiter;
    VoiceGlide glide;
    double phase[maxVoices] = {};
    // Cached because converting a note to a frequency costs a power; it is valid only together
    // with lastPitch.
    double frequency[maxVoices] = {};
    double lastPitch[maxVoices] = {}; // the pitch `frequency` was computed for
    bool gate[maxVoices] = {};
    float gateLevel[maxVoices] = {};
    // Has no initialiser: the constructor sets it to 1, so a voice is audible even if no velocity
    // arrives.
    float velocityGain[maxVoices];

};

BRIMVALE_REGISTER_MODULE (OscillatorModule, makeOscBasicInfo)
