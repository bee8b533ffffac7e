#pragma once

// Tesselwave taken apart on the canvas: the two transwave oscillators, the
// scanner that moves their frame positions, the envelopes, pitch envelope,
// LFOs, A/B mixer, voice bus, the four-pole filter (bus and per-voice forms),
// the output gain with chorus, and the reverb. With the cables the split lays
// (TesselwaveSplit.cpp) they play what the card plays.
//
// Threads: processing on the audio thread without allocation or locks; the
// oscillator's table is built on the message thread and handed over once per
// block (TableHandoff), so the audio thread never frees it. The scanner's
// curves are relaxed atomics the card edits in place.

#include "engine/SynthModule.h"
#include "hosted/quillon/dsp/LowPass24.h"
#include "hosted/quillon/dsp/StereoChorusDelay.h"
#include "hosted/tesselwave/engine/TesselwaveWaves.h"
#include "hosting/CurveDisplay.h"
#include "modules/osc/TableHandoff.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <memory>

namespace brvl_tesselwave
{
// The common head of every stage descriptor: id "plugin.tesselwave." + part,
// "Tesselwave - " + part name, category, sort order 400 + order and the
// instrument's colour.
ModuleInfo tesselwaveModuleInfo (const juce::String& partId, const juce::String& partName, int category, int order);

// "mono", then "2" to "24".
const juce::StringArray& tesselwaveVoiceChoices();

// The most samples a table takes from a file or a patch (8192 frames of
// 2048), far past any wavetable; the card says what a longer recording left
// out.
constexpr int maxTableSamples = 16777216;
constexpr int minTableCycle = 16, maxTableCycle = 65536;

ModuleInfo makeTesselwaveOscInfo();
ModuleInfo makeTesselwaveScannerInfo();
ModuleInfo makeTesselwaveEnvInfo();
ModuleInfo makeTesselwavePitchEnvInfo();
ModuleInfo makeTesselwaveLfoInfo();
ModuleInfo makeTesselwaveMixerInfo();
ModuleInfo makeTesselwaveBusInfo();
ModuleInfo makeTesselwaveVoiceFilterInfo();
ModuleInfo makeTesselwaveBusFilterInfo();
ModuleInfo makeTesselwaveChorusInfo();
ModuleInfo makeTesselwaveReverbInfo();

//==============================================================================
class TesselwaveOscModule : public brimvale::SynthModule
{
public:
    enum Inputs { posIn, pitchIn, linkIn, offsetIn, addMidiIn };
    enum Outputs { audioOut, ringOut, linkOut };
    enum Params { pRole, pOctave, pDetune, pSpread, pUniDetune, pGrit, pBitCrush, pWidth, pStereoPhase, pSmooth,
                  pJump, pInterp, pGlide, pVoices, pCycle, pLoad };

    TesselwaveOscModule() = default;
    ~TesselwaveOscModule() override { tables.releaseAll(); }

    void prepare (double newSampleRate) override;
    void reset() override { limiter.reset(); }
    void beginBlock() override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    double getReleaseSeconds() const override { return 0.05; }
    // Load WT reads the whole file, up to maxTableSamples.
    double getMaxLoadSeconds() const override { return std::numeric_limits<double>::infinity(); }

    // The table travels in the patch as the module's sample (at 48 kHz; the
    // rate means nothing to a table). A sample given back is cut into frames
    // of the Cycle knob's size.
    bool hasEmbeddedSample() const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    void buttonPressed (const juce::String& paramId) override;

    // Message thread: frames of `cycle` samples (16 below 17) from the
    // buffer's first channel, at most maxTableSamples of it (what was left
    // out goes to the load report); a partial last frame is dropped. False,
    // and the table unchanged, for an empty buffer.
    bool loadTable (const juce::AudioBuffer<float>& buffer, int cycle);
    // Message thread, what Load WT does with the chosen file: its first
    // channel, all of it up to maxTableSamples, cut at the Cycle knob. A file
    // that is not read leaves the table, silently. Returns what the user is
    // told: what the table's bound left out of a longer file; empty
    // otherwise.
    juce::String loadWavetableFile (const juce::File& file);
    // The published table (message thread), null before the first load.
    WavetablePtr getTable() const { return tables.getPending(); }

private:
    struct Voice
    {
        double phase = 0.0, glideStart = 0.0, target = 440.0;
        double ratioOctaves = 0.0, knobRatio = 1.0; // the knobs' pitch offset and 2 to its power
        float glideProgress = 1.0f, jumpOffset = 0.0f;
        int note = 60;
    };

    int voiceLimit() const noexcept;

    brimvale::TableHandoff<WavetableFrames> tables;
    const WavetableFrames* playing = nullptr;
    Voice voices[maxVoices];
    brimvale::VoiceLimiter limiter;
    TesselwaveRandom jumps;
    double lastNoteFrequency = 0.0;
    double sampleSeconds = 1.0 / 44100.0;
};

//==============================================================================
class TesselwaveScannerModule : public brimvale::SynthModule
{
public:
    enum Params { pEvoTime, pScanStyle, pEvoTimeB, pBOffset, pEvoLfoRate, pEvoLfoDepth, pPosLfoRate, pPosLfoDepth,
                  pKeytrack, pSnap, pTwAmt, pTwVel, pVelToFrame, pStepA, pStepB, pCarry, pRestart };

    TesselwaveScannerModule();

    void prepare (double newSampleRate) override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 110; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    brimvale::plugins::DrawnCurve curveA { numCurvePoints, 0.0f, 1.0f, 0.0f };
    brimvale::plugins::DrawnCurve curveB { numCurvePoints, 0.0f, 1.0f, 0.0f };

    float getDisplayPosition() const noexcept { return displayPosition.load (std::memory_order_relaxed); }

private:
    struct Voice
    {
        double position = 0.0, evoPhase = 0.0, posPhase = 0.0;
        int direction = 1, note = 60;
        bool stopped = false;
        float velocity = 1.0f;
    };

    Voice voices[maxVoices];
    std::atomic<float> displayPosition { 0.0f };
    int newestVoice = -1;
    double sampleSeconds = 1.0 / 44100.0;
};

//==============================================================================
class TesselwaveEnvModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void beginBlock() override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    double getReleaseSeconds() const override;

private:
    VoiceEnvelope envelopes[maxVoices];
    float decayCoefficient = 0.99f, releaseCoefficient = 0.99f;
    float sampleSeconds = 1.0f / 44100.0f;
};

class TesselwavePitchEnvModule : public brimvale::SynthModule
{
public:
    void beginBlock() override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int, bool) override;

private:
    float levels[maxVoices] = {};
    float coefficient = 0.99f;
};

class TesselwaveLfoModule : public brimvale::SynthModule
{
public:
    void reset() override { pitchPhase = filterPhase = 0.0; }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    double pitchPhase = 0.0, filterPhase = 0.0;
};

class TesselwaveMixerModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void setVelocity (int voice, float velocity) override;

private:
    float velocities[maxVoices] = {};
};

class TesselwaveBusModule : public brimvale::SynthModule
{
public:
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    TesselwaveRandom noise;
};

// One class for both filter forms; the argument only picks the voice mode
// (0: the bus filter after the voices meet, 1: one filter per voice).
template <int perVoice>
class TesselwaveFilterModuleT : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    int getVoiceMode() const override { return perVoice; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void setVelocity (int voice, float velocity) override;
    void resetVoice (int voice) override;

    float getBusCutoff() const noexcept { return busCutoff; }

private:
    // The last design of each voice's filter and the power it came from (a
    // cutoff of 0 is never designed, so a fresh record always designs).
    struct Design
    {
        float exponent = 0.0f, power = 1.0f, cutoff = 0.0f, q = 0.0f;
    };

    brvl_quillon::LowPass24 voiceFilters[maxVoices];
    Design designs[maxVoices];
    brvl_quillon::LowPass24 busFilter;
    float velocities[maxVoices] = {};
    float busCutoff = 20000.0f;
    int countdown = 0;
};

using TesselwaveBusFilterModule = TesselwaveFilterModuleT<0>;
using TesselwaveVoiceFilterModule = TesselwaveFilterModuleT<1>;

class TesselwaveChorusModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override { chorus->reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    std::unique_ptr<brvl_quillon::StereoChorusDelay> chorus = std::make_unique<brvl_quillon::StereoChorusDelay>();
};

class TesselwaveReverbModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override { reverb.reset(); }
    void process (const StereoFrame* in, StereoFrame* out) override;

private:
    juce::Reverb reverb;
    int counter = 32;
};
} // namespace brvl_tesselwave
