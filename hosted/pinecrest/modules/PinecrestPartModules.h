#pragma once

// Pinecrest's stages as ordinary canvas modules: oscillator, balance and
// drive, filter, envelope, LFO, modulation matrix, amp, chorus and output.
// Each runs the modelled engine's own blocks with its constants, so a patch
// of them wired like the card's voice sounds like the card.
//
// Threads: the processing operations run on the audio thread and allocate
// nothing; prepare (the chorus line, the wave cache) on the message thread.

#include "engine/SynthModule.h"
#include "hosted/pinecrest/engine/PinecrestOriginalDsp.h"
#include "hosted/pinecrest/modules/PinecrestPartVoices.h"

namespace brvl_pinecrest
{
// Control values set every 16 samples and ramped linearly in between; the
// first setting of a note is taken at once.
template <int n>
struct PinecrestControlRamp
{
    double value[n];
    double step[n] {};
    bool first = true;

    void aim (const double (&target)[n]) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            if (first)
                value[i] = target[i];
            step[i] = (target[i] - value[i]) * 0.0625;
        }
        first = false;
    }
    void advance() noexcept
    {
        for (int i = 0; i < n; ++i)
            value[i] += step[i];
    }
};

// Held-note count and last voice, shared by every voice of one part: the
// legato rule carries the sounding voice's record onto a new voice while a
// key is still held.
class PinecrestPartModule : public brimvale::SynthModule
{
protected:
    static bool validVoice (int v) noexcept { return v >= 0 && v < maxVoices; }
    // The voice whose record a note-on on `voice` continues, or -1.
    int beginNote (int voice, bool legato) noexcept;
    void endNote() noexcept { heldNotes = heldNotes > 0 ? heldNotes - 1 : 0; }
    void forgetNotes() noexcept
    {
        heldNotes = 0;
        lastVoice = -1;
    }
    float param (int index) const noexcept { return getParamValue (index); }

    int heldNotes = 0;
    int lastVoice = -1;
};

class PinecrestOscModule final : public PinecrestPartModule
{
public:
    enum Params
    {
        waveA,
        rangeA,
        which,
        waveB,
        rangeB,
        mix,
        detune,
        spread,
        glideMode,
        glideTime,
        glideBend,
        voices,
        legato
    };
    enum Inputs
    {
        pitchIn,
        symIn,
        ampIn
    };

    struct Voice
    {
        double phase[3] {};
        double pitch = 60.0, target = 60.0, glideRate = 0.0;
        int counter = 0;
        PinecrestControlRamp<3> ramp { { 0.0, 0.49, 1.0 } }; // increment, symmetry, level
        const float* tableA = nullptr;
        const float* tableB = nullptr;
        int multiplierA = 1, multiplierB = 1;
    };

    int getVoiceMode() const override { return 1; }
    void prepare (double rate) override;
    void reset() override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

    // Semitones of the Detune knob (4.015 at 100 cents).
    static double detuneSemitones (double cents) noexcept;

    std::array<Voice, maxVoices> records {};

private:
    double read (const Voice& v, double& phase, double increment) const noexcept;
    void updateControls (Voice& v, const StereoFrame* in) noexcept;
    int voiceCount() const noexcept;

    const float* waves = nullptr;
    brimvale::VoiceLimiter limiter;
    double lastNote = -1.0;
};

class PinecrestDriveModule final : public PinecrestPartModule
{
public:
    enum Params
    {
        balance,
        drive
    };
    int getVoiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { out[0] = step (in); }
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override { out[0] = step (in); }

private:
    StereoFrame step (const StereoFrame* in) noexcept;
    PinecrestDrive table;
    float builtFor = -1.0f;
    // The curve of the last modulated drive: voices that share it share the
    // work of its parameters.
    PinecrestDriveCurve curve { 0.0 };
    double curveDrive = 0.0;
};

class PinecrestFilterModule final : public PinecrestPartModule
{
public:
    enum Params
    {
        type,
        cutoff,
        resonance,
        envDepth,
        legato
    };
    enum Inputs
    {
        audioIn,
        envIn,
        cutIn,
        resIn
    };
    struct Voice
    {
        PinecrestFilter filter;
        bool active = false;
        int counter = 0;
        PinecrestControlRamp<3> ramp { { 1.0, 1.0, 0.0 } }; // coefficient, damping, resonance
    };

    int getVoiceMode() const override { return 1; }
    void prepare (double rate) override;
    void reset() override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int) override { endNote(); }
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

    std::array<Voice, maxVoices> records {};
};

class PinecrestEnvModule final : public PinecrestPartModule
{
public:
    enum Params
    {
        attack,
        decay,
        sustain,
        fade,
        release,
        legato
    };
    PinecrestEnvModule();
    int getVoiceMode() const override { return 1; }
    void prepare (double rate) override;
    void reset() override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    double getReleaseSeconds() const override;

    PinecrestEnvelopeParams settings() const noexcept;
    PinecrestEnvelopePartState state;
};

class PinecrestLfoModule final : public PinecrestPartModule
{
public:
    enum Params
    {
        wave,
        rate,
        attack,
        sync,
        legato
    };
    int getVoiceMode() const override { return 1; }
    void prepare (double rate) override;
    void reset() override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int) override { endNote(); }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

    // The rate before Speed Mod: the knob, or the sync division at `bpm`.
    static double rateHz (int syncIndex, double knobHz, double bpm) noexcept;

    PinecrestLfoPartState state;
    float previous[maxVoices] {};
};

class PinecrestMatrixModule final : public PinecrestPartModule
{
public:
    static constexpr int numRows = 11;
    enum Inputs
    {
        ampEnvIn,
        filterEnvIn,
        lfoIn
    };
    enum Outputs
    {
        osc1Amp,
        osc1Pitch,
        osc1Sym,
        osc2Amp,
        osc2Pitch,
        osc2Sym,
        cutoff,
        resonance,
        mainAmp,
        mainPitch,
        lfoSpeed,
        numOutputs
    };
    int getVoiceMode() const override { return 1; }
    int getExtraContentWidth() const override { return 460; }
    void noteOn (int voice, int note, bool) override;
    void setVelocity (int voice, float velocity) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

    int notes[maxVoices] {};
    int velocities[maxVoices] {};
};

class PinecrestAmpModule final : public PinecrestPartModule
{
public:
    enum Inputs
    {
        audioIn,
        envIn,
        ampIn
    };
    struct Voice
    {
        int counter = 0;
        PinecrestControlRamp<1> level { { 1.0 } };
        int velocity = 0;
    };
    int getVoiceMode() const override { return 1; }
    void noteOn (int voice, int note, bool) override;
    void setVelocity (int voice, float velocity) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

    std::array<Voice, maxVoices> records {};
};

class PinecrestChorusModule final : public PinecrestPartModule
{
public:
    enum Params
    {
        wet,
        time,
        rate
    };
    int getVoiceMode() const override { return 0; }
    void prepare (double rate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    PinecrestChorus chorus;
};

class PinecrestOutputModule final : public PinecrestPartModule
{
public:
    int getVoiceMode() const override { return 0; }
    void prepare (double rate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    PinecrestLimiter limiter;
    double dcCoefficient = 0.9986;
    double inPrevious[2] {}, outPrevious[2] {};
};

} // namespace brvl_pinecrest
