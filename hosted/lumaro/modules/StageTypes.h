/*
 * Declares the stage classes, the descriptor functions that describe them, and the helpers for
 * filter types and seeds. Stages built on StageModuleBase supply an engine for each lane through
 * createEngine and turn its results into frames in readOutputs, some with a beforeRender step in
 * between. The voice, amp, mod and macros stages derive from brimvale::SynthModule directly and do
 * their work in process or processVoice. Templates on an int turn one implementation into several
 * distinct types, so that each variant can be registered separately. The oscillator and LFO stages
 * also create a component for their card, and that component reads the module through drawWave or
 * drawShape under the busy lock.
 */
#pragma once

// Lumaro's stage module types: each runs one piece of Lumaro's own engine
// (oscillator, sampler, voice filter, envelope, LFO, random LFO, the nine
// effects, the output stage) or a small canvas-side part of its voice
// (pitch and voice sources, amplitude, modulation connection, macros).

#include "hosted/lumaro/modules/StageBase.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <optional>

namespace brvl_lumaro
{
// A forward declaration is enough for the unique_ptr member in OscStage, but the pointer's deleter
// needs the full type. ~OscStage therefore has to be defined where WavetableCreator is complete.
class WavetableCreator;
}

namespace brvl_lumaro::rozoz
{
// These types appear below only behind pointers, which keeps the engine headers out of this one.
// Code that dereferences them must include the full definitions.
class Wavetable;
class Sample;
class SynthOscillator;
} // namespace brvl_lumaro::rozoz

namespace brvl_lumaro::stages
{
// The 33 filter types: every style of every model.
struct FilterType
{
    // Model and style together are the lookup key of findFilterTypeIndex. Several entries can
    // share a model, so the model alone does not identify one.
    int model;
    int style;
    juce::String name;
};
const std::vector<FilterType>& filterTypeTable();
// The entry of that model and style, else the first of that model, else 0.
int findFilterTypeIndex (int model, int style);
// The entry a "type" knob selects (truncated, held inside the table).
const FilterType& filterTypeFor (float knob);

// Effect numbers 0..8 in Lumaro's order.
const char* effectName (int effect);

const StageInfo& oscStageInfo();
const StageInfo& samplerStageInfo();
const StageInfo& filterStageInfo();
// Pass 0 for the per-voice variant or 1 for the mono one, the same value as the class's template
// argument.
const StageInfo& envStageInfo (int mono);
const StageInfo& lfoStageInfo (int mono);
const StageInfo& randomStageInfo (int mono);
const StageInfo& effectStageInfo (int effect);
const StageInfo& outputStageInfo();
const StageInfo& voiceStageInfo (int mono);
const StageInfo& ampStageInfo();
const StageInfo& modStageInfo();
const StageInfo& macrosStageInfo();
// The descriptor of a Lumaro stage type id, null for any other id.
const StageInfo* findStageInfo (const juce::String& typeId);

// "0x" and the seed in lower-case hexadecimal.
juce::String seedToText (int seed);

//==============================================================================
class OscStage : public StageModuleBase
{
public:
    OscStage();
    ~OscStage() override;

    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    // The card's die passes values already masked to 31 bits, so they arrive here non-negative.
    void setSeed (int seed);
    int getSeed() const noexcept { return seed; }
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 64; }
    // Returns a reference to the member itself. A caller that needs the table beyond the module's
    // life should copy the shared_ptr.
    const std::shared_ptr<rz::Wavetable>& getWavetable() const noexcept { return wavetable; }
    // The card's wave: the frame the "wave_frame" knob picks, resampled to
    // the view's points. False, the points untouched, while the lock is busy.
    bool drawWave (std::vector<float>& points);

protected:
    rz::Processor* createEngine (Lane& lane) override;
    void readOutputs (Lane& lane, int position, StereoFrame* out) override;

private:
    void applySharedState();

    std::shared_ptr<rz::Wavetable> wavetable;
    std::unique_ptr<WavetableCreator> creator;
    std::unique_ptr<LineGenerator> warpLine, retiredWarp;
    // The same value as the "Default seed" choice in the die's menu, so the two should change
    // together.
    int seed = 4;
    // One slot for each possible lane, null at first. The pointers are plain and own nothing.
    std::array<rz::SynthOscillator*, kMaxLanes> oscillators {};
};

class SamplerStage : public StageModuleBase
{
public:
    SamplerStage();
    ~SamplerStage() override;

    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;
    const std::shared_ptr<rz::Sample>& getSample() const noexcept { return sample; }

protected:
    rz::Processor* createEngine (Lane& lane) override;
    void readOutputs (Lane& lane, int position, StereoFrame* out) override;

private:
    std::shared_ptr<rz::Sample> sample;
};

class FilterStage : public StageModuleBase
{
public:
    FilterStage();

protected:
    rz::Processor* createEngine (Lane& lane) override;
    void beforeRender (Lane& lane, const StereoFrame* in) override;
    void readOutputs (Lane& lane, int position, StereoFrame* out) override;

private:
    // Starts at -1, which is no valid index, so it must be set or tested before it is used as one.
    int typeIndex = -1;
};

// The variant is a template argument rather than a constructor argument, so both variants are
// separate types that can be built without arguments.
template <int mono>
class EnvStage : public StageModuleBase
{
public:
    EnvStage();
    double getReleaseSeconds() const override;

protected:
    rz::Processor* createEngine (Lane& lane) override;
    void readOutputs (Lane& lane, int position, StereoFrame* out) override;

private:
    int releaseIndex = -1;
};

template <int mono>
class LfoStage : public StageModuleBase
{
public:
    LfoStage();
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;
    // Hands out the live shape without taking the busy lock, unlike drawShape.
    const LineGenerator& getShape() const noexcept { return shape; }
    // The card's shape resampled to the view's points. False, the points
    // untouched, while the lock is busy.
    bool drawShape (std::vector<float>& points);
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 64; }

protected:
    rz::Processor* createEngine (Lane& lane) override;
    void readOutputs (Lane& lane, int position, StereoFrame* out) override;

private:
    LineGenerator shape { 2048 };
};

template <int mono>
class RandomStage : public StageModuleBase
{
public:
    RandomStage();

protected:
    rz::Processor* createEngine (Lane& lane) override;
    void readOutputs (Lane& lane, int position, StereoFrame* out) override;
};

// One class serves all nine effects, selected by number. It is the only stage here that also
// overrides renderLane.
class EffectStage : public StageModuleBase
{
public:
    explicit EffectStage (int effect);

protected:
    rz::Processor* createEngine (Lane& lane) override;
    void renderLane (Lane& lane) override;
    void beforeRender (Lane& lane, const StereoFrame* in) override;
    void readOutputs (Lane& lane, int position, StereoFrame* out) override;

private:
    // Const, so an instance stays the same effect for life; another effect means another module.
    const int effectIndex;
    int typeIndex = -1;
};

// Adapts EffectStage, whose constructor needs a number, to a type with a default constructor.
// NumberedEffectStage<2> simply builds EffectStage (2).
template <int effect>
class NumberedEffectStage : public EffectStage
{
public:
    NumberedEffectStage() : EffectStage (effect) {}
};

class OutputStage : public StageModuleBase
{
public:
    OutputStage();

protected:
    rz::Processor* createEngine (Lane& lane) override;
    void readOutputs (Lane& lane, int position, StereoFrame* out) override;
};

//==============================================================================
template <int mono>
class VoiceStage : public brimvale::SynthModule
{
public:
    // State kept for one voice. Note, glide start and pitch all begin at 60, so a fresh record has
    // no distance to glide.
    struct Record
    {
        float note = 60.0f, glideStart = 60.0f, velocity = 1.0f, random = 0.0f, glideProgress = 1.0f, pitch = 60.0f;
        int counter = 0;
        bool held = false;
    };

    VoiceStage();
    void reset() override;
    // Only the mono variant asks for raw MIDI messages. The other one reports voice mode 1 below
    // and has the per-voice calls noteOn, setVelocity and noteOff.
    bool acceptsMidi() const override { return mono == 1; }
    void handleMidi (const juce::MidiMessage& m) override;
    int getVoiceMode() const override { return mono == 0 ? 1 : 0; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;

    // There is no range check: voice must lie in 0..maxVoices - 1, and the cast would turn a
    // negative number into a huge index.
    const Record& record (int voice) const { return records[(size_t) voice]; }

private:
    void startNote (Record& r, int note);
    void compute (Record& r, StereoFrame* out);
    // Reads as 0 when the index is negative or past the end of knobs, so a parameter that was not
    // found has no need of a test at each use.
    float param (int index) const { return index >= 0 && index < (int) knobs.size() ? getParamValue (index) : 0.0f; }

    std::array<Record, maxVoices> records {};
    // -1 lies below every MIDI note, so it cannot be confused with a note that was played.
    float lastNote = -1.0f;
    int heldCount = 0;
    // Room for 128 entries, as many as MIDI has note numbers. The count must stay within that
    // size.
    int heldNotes[128] = {};
    int heldNoteCount = 0;
    juce::Random rng;
    // These have no initialiser, unlike the fields above, so the constructor must set each of them
    // before param reads through it.
    int timeIndex, slopeIndex, forceIndex, scaleIndex, bendIndex, tuneIndex, transposeIndex;
};

class AmpStage : public brimvale::SynthModule
{
public:
    AmpStage();
    void reset() override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;

private:
    struct Record
    {
        float velocity = 1.0f, gainFrom = 0.0f, gainTo = 0.0f;
        int counter = 0;
        bool jump = true;
    };
    int voiceLimit() const;

    std::array<Record, maxVoices> records {};
    brimvale::VoiceLimiter limiter;
    brimvale::VoiceFade fade;
    // Also without initialisers, so the constructor has to fill both in.
    int trackIndex, amplitudeIndex;
};

class ModStage : public brimvale::SynthModule
{
public:
    ModStage();
    int getVoiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    float shape (float v);

private:
    // The curve belongs to this module and has its own atomic flag beside it. The atomic member
    // also makes the class non-copyable.
    LineGenerator curve { 2048 };
    std::atomic<int> curveLock { 0 };
};

class MacrosStage : public brimvale::SynthModule
{
public:
    void process (const StereoFrame* in, StereoFrame* out) override;
};

// A seed from "0x1A2B", "6699" or "Random seed: 0x1a2b"; 31 bits.
std::optional<int> seedFromText (const juce::String& text);
} // namespace brvl_lumaro::stages
