#pragma once

// Starwell taken apart: stage modules whose parameters mirror rows of the
// Starwell table by number. A module stores each value offset from Starwell's
// raw value (choices their index, signed rows raw - 64) and reads it back by
// number through two arrays built in prepare, so the per-sample readers do no
// search.
//
// Threads: prepare on the message thread while the module is not running;
// process and the readers on the audio thread, without allocation.

#include "engine/SynthModule.h"
#include "hosted/starwell/StarwellEffectsDsp.h"
#include "hosted/starwell/StarwellParameters.h"
#include "hosted/starwell/StarwellStageParams.h"
#include "hosted/starwell/StarwellVoiceDsp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brvl_starwell::starwell
{
// The nearest integer, halves away from zero as lround but without its
// library call (the readers run some fifty times per voice and sample); a
// non-finite value reads as 0 rather than reaching the conversion.
inline int starwellNearest (float v) noexcept
{
    if (! std::isfinite (v))
        return 0;
    const double d = std::clamp ((double) v, -1.0e9, 1.0e9);
    return d >= 0.0 ? (int) (d + 0.5) : -(int) (0.5 - d);
}

class HwModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    virtual const std::vector<StarwellStageParam>& stageParams() const = 0;

    // Starwell's raw value of parameter n (0 when this module has none).
    int rawValue (int n) const noexcept
    {
        if (n < 0 || n >= (int) paramIndexForNumber.size())
            return 0;
        const int index = paramIndexForNumber[(size_t) n];
        if (index < 0)
            return 0;
        return starwellNearest (getParamValue (index)) + valueOffsetForNumber[(size_t) n];
    }
    float unitAmount (int n) const noexcept { return (float) rawValue (n) / 127.0f; }
    // -1 at raw 0, 0 at 64, +1 at 127; -1 when this module has none.
    float signedDepth (int n) const noexcept
    {
        if (n < 0 || n >= (int) paramIndexForNumber.size() || paramIndexForNumber[(size_t) n] < 0)
            return -1.0f;
        return starwellSigned (rawValue (n));
    }

protected:
    std::array<std::int16_t, 400> paramIndexForNumber {};
    std::array<std::int32_t, 400> valueOffsetForNumber {};
};

template <typename T>
class HwFxModule : public HwModule
{
public:
    int getVoiceMode() const override { return 0; }
};

// The common part of a stage descriptor: id, name, category, sort order,
// colour and one parameter per row of the list.
ModuleInfo& starwellModuleInfo (ModuleInfo& out, const juce::String& partId, const juce::String& partName,
                                int category, int sortOffset, const std::vector<StarwellStageParam>& list);
// An effect stage: audioIn, chainIn when asked, audioOut.
ModuleInfo& starwellFxModuleInfo (ModuleInfo& out, const juce::String& partId, const juce::String& partName,
                                  int sortOffset, const std::vector<StarwellStageParam>& list,
                                  juce::String description, bool hasChainIn);
std::vector<PortInfo> starwellModInputPorts();
juce::StringArray starwellVoiceOptions();
// `voices` over the voice options, default "16", not modulatable.
ParamInfo starwellVoicesParam (int group);

// The voice limit of a stage that starts its own voices: the `voices`
// parameter's value (0 "mono", 1 "2", ...) read at every note.
struct StageVoiceLimit
{
    brimvale::VoiceLimiter limiter;
    int voicesIndex = -1;

    void prepare (const brimvale::SynthModule& m);
    int limit (const brimvale::SynthModule& m) const noexcept;
    void noteOn (const brimvale::SynthModule& m, int voice) noexcept;
    void noteOff (const brimvale::SynthModule& m, int voice) noexcept;
    void resetVoice (const brimvale::SynthModule& m, int voice) noexcept;
};

// The spread of the unison copies of one voice.
struct UnisonLayout
{
    int count = 1;
    float detune[8] {}, pan[8] {}, gainLeft[8] {}, gainRight[8] {};
    float norm = 1.0f;

    void configure (int setting, float detuneAmount) noexcept;
};

// Steps per second of a synced division (1..34) at a tempo.
float arpSyncStepRate (int sync, double bpm) noexcept;

//==============================================================================
// The stages of the effect chain and output, run once for the patch.
class StarwellVocoderModule : public HwModule
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellVocoderStageParams(); }
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    StarwellVocoder vocoder;
    StarwellDcBlocker dc;
    int dcBlockIndex = -1, dcSpeedIndex = -1;
};

class StarwellEqModule : public HwFxModule<StarwellEqModule>
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellEqStageParams(); }
    void prepare (double newSampleRate) override;
    void reset() override { eq.reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    StarwellEq eq;
};

class StarwellDistortionModule : public HwFxModule<StarwellDistortionModule>
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellDistortionStageParams(); }
    void process (const StereoFrame* in, StereoFrame* out) override;
};

class StarwellCombModule : public HwFxModule<StarwellCombModule>
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellCombStageParams(); }
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    StarwellComb comb;
};

class StarwellChorusModule : public HwFxModule<StarwellChorusModule>
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellChorusStageParams(); }
    void prepare (double newSampleRate) override;
    void reset() override { chorus.reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    StarwellChorus chorus;
};

class StarwellDelayModule : public HwFxModule<StarwellDelayModule>
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellDelayStageParams(); }
    void prepare (double newSampleRate) override;
    void reset() override { delay.reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    StarwellDelay delay;
    int chainIndex = -1;
};

class StarwellReverbModule : public HwFxModule<StarwellReverbModule>
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellReverbStageParams(); }
    void prepare (double newSampleRate) override;
    void reset() override { reverb.reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    StarwellReverb reverb;
    int chainIndex = -1;
};

class StarwellFxMixModule : public HwModule
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellFxMixStageParams(); }
    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    int reverbLevelIndex = -1;
};

class StarwellPannerModule : public HwFxModule<StarwellPannerModule>
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellPannerStageParams(); }
    void prepare (double newSampleRate) override;
    void reset() override { panner.phase = 0.0f; }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    StarwellPanner panner;
};

class StarwellOutputModule : public HwModule
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellOutputStageParams(); }
    void prepare (double newSampleRate) override;
    void reset() override { dc.reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    StarwellDcBlocker dc;
    int dcBlockIndex = -1, dcSpeedIndex = -1;
};

//==============================================================================
// One of Starwell's oscillators, per voice, with its own voice limit.
class StarwellOscModule : public HwModule
{
public:
    StarwellOscModule();
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellOscStageParams(); }
    int getVoiceMode() const override { return 1; }
    double getReleaseSeconds() const override { return 0.05; }
    void prepare (double newSampleRate) override;
    void reset() override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void processVoices (const int* voiceList, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                        int outStride) override;

    struct Voice
    {
        StarwellOscillator copies[8];
        UnisonLayout layout;
        float currentPitch = 60.0f, targetPitch = 60.0f;
        int note = 60;
        bool gate = false, active = false;
        float drift[8] {}, driftPhase[8] {};
        // Each copy's frequency ratio to the voice, for the offset it was worked out for.
        float ratioOffset[8] {}, ratio[8] { 1, 1, 1, 1, 1, 1, 1, 1 };
        brimvale::Lcg48 random;
    };
    const Voice& voiceState (int v) const noexcept { return voices[(size_t) v]; }

private:
    // What one sample reads of the settings, the same for every voice.
    struct Shape
    {
        float base, env2, env3, lfo1, lfo2, wheel;
    };
    struct Settings
    {
        int glide, type;
        bool exponentialGlide, quantise;
        double glideSamples;
        float bendRange, tune, pitchEnv2, pitchEnv3, pitchLfo1, pitchLfo2, pitchWheel;
        Shape width, sync, soften, level;
        float driftDepth, skew, formant;
    };
    Settings readSettings() const noexcept;
    void renderVoice (int voice, const Settings& s, const StereoFrame* in, StereoFrame* out) noexcept;

    std::array<Voice, maxVoices> voices;
    StageVoiceLimit voiceLimit;
    int lastVoice = -1, heldCount = 0, legatoIndex = -1;
};

// Starwell's noise source, per voice, with the oscillators' voice limit.
class StarwellNoiseModule : public HwModule
{
public:
    StarwellNoiseModule();
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellNoiseStageParams(); }
    int getVoiceMode() const override { return 1; }
    void prepare (double newSampleRate) override;
    void reset() override { voiceLimit.limiter.reset(); }
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

private:
    struct Voice
    {
        StarwellNoise copies[8];
        UnisonLayout layout;
    };
    std::array<Voice, maxVoices> voices;
    StageVoiceLimit voiceLimit;
};

//==============================================================================
// Voice shaping: the filter, the amplifier, the envelopes and the LFOs.
class StarwellFilterModule : public HwModule
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellFilterStageParams(); }
    int getVoiceMode() const override { return 1; }
    void prepare (double newSampleRate) override;
    void reset() override;
    void noteOn (int voice, int note, bool) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

private:
    struct Voice
    {
        StarwellFilter left, right;
        int note = 60;
    };
    std::array<Voice, maxVoices> voices;
};

class StarwellAmpModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
};

class StarwellEnvModule : public HwModule
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellEnvStageParams(); }
    int getVoiceMode() const override { return 1; }
    void prepare (double newSampleRate) override;
    void reset() override;
    void noteOn (int voice, int note, bool) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    double getReleaseSeconds() const override;
    bool hasVoiceRelease() const override { return true; }
    bool isVoiceStillSounding (int voice) const override;

private:
    void clear() noexcept;

    std::array<StarwellEnvelope, maxVoices> envelopes;
    std::array<bool, maxVoices> held {};
    int lastVoice = -1, heldCount = 0, legatoSource = -1, latestNote = 60;
    bool wasSounding = false;
    int triggerIndex = -1, legatoIndex = -1, ampEnvIndex = -1, releaseIndex = -1;
};

class StarwellLfoModule : public HwModule
{
public:
    StarwellLfoModule();
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellLfoStageParams(); }
    int getVoiceMode() const override { return 1; }
    void prepare (double newSampleRate) override;
    void reset() override;
    void noteOn (int voice, int note, bool) override;
    void noteOff (int) override { heldCount = std::max (heldCount - 1, 0); }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;

private:
    std::array<StarwellLfo, maxVoices> lfos;
    int lastVoice = -1, heldCount = 0, legatoIndex = -1;
};

// Starwell's arpeggiator, once for the patch: the keys it takes become a
// stepped note stream on its MIDI output.
class StarwellArpModule : public HwModule
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellArpStageParams(); }
    void reset() override;
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }
    bool transformsMidi() const override { return true; }
    int generateMidi (double sr, MidiNoteEvent* out, int capacity) override;
    int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity) override;
    void allNotesOff() override;

    int soundingNote() const noexcept { return sounding; }

private:
    struct NoteList
    {
        std::array<int, 128> notes {};
        int size = 0;
        bool contains (int n) const noexcept { return std::find (notes.begin(), notes.begin() + size, n) != notes.begin() + size; }
        void add (int n) noexcept
        {
            if (size < 128 && ! contains (n))
                notes[(size_t) size++] = n;
        }
    };

    NoteList held, latched, ordered;
    bool latchArmed = false, orderDirty = true;
    int orderedFor = -1, orderedFrom = -1;
    int sounding = -1, step = 0, octave = 0;
    double clock = 0.0, gateLeft = 0.0;
};

//==============================================================================
// Sources that only combine their inputs, once per voice.
class StarwellRingModule : public HwModule
{
public:
    const std::vector<StarwellStageParam>& stageParams() const override { return starwellRingStageParams(); }
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
};

// Keeps the summed sources from overloading the filter: 0.9 of the audio, and
// less once the summed levels pass 1.
class StarwellMixerModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
};
} // namespace brvl_starwell::starwell
