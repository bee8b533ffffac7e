#pragma once

// Wavelorn's own module framework, separate from the system's module base: a
// module is a brvl_wavelorn::brimvale::SynthModule described by a ModuleInfo
// and made by type id through the ModuleFactory. The engines own their
// modules and drive them from the audio thread: prepare and reset before use,
// beginBlock once per block, process / processVoice once per sample, and the
// voice events between samples. Nothing on that path allocates or locks;
// parameter ids are resolved to indices once, before the first sample.

#include "hosted/wavelorn/model/IdIndexMap.h"
#include "modules/osc/OscVoiceHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace brvl_wavelorn
{
class ModuleFactory;

namespace brimvale
{

constexpr int moduleVoices = 24;
static_assert (moduleVoices == ::maxVoices, "the shared glide block is sized for the module voices");

struct StereoFrame
{
    float left = 0.0f;
    float right = 0.0f;
};

struct PortInfo
{
    juce::String id;
    juce::String name;
    int kind = 0;      // 0 audio, 1 control, 2 MIDI
    int direction = 0; // 0 input, 1 output

    static PortInfo input (juce::String id, juce::String name, int kind)
    {
        return { std::move (id), std::move (name), kind, 0 };
    }
    static PortInfo output (juce::String id, juce::String name, int kind)
    {
        return { std::move (id), std::move (name), kind, 1 };
    }
};

struct ParamInfo
{
    juce::String id;
    juce::String name;
    int kind = 0; // 0 continuous, 1 stepped list, 2 choice list, 3 button
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    bool logarithmic = false;
    float step = 0.0f;
    juce::StringArray choices;
    int span = 1;
    int group = 0;
    juce::String unit;
    juce::String conditionParam; // the parameter whose value this one applies under
    float conditionValue = 0.0f;
    bool modulatable = true;

    static ParamInfo continuous (juce::String id, juce::String name, float min, float max, float def, int group = 0,
                                 juce::String unit = {}, bool logarithmic = false, float step = 0.0f);
    static ParamInfo stepped (juce::String id, juce::String name, juce::StringArray choices, int defaultIndex,
                              int group = 0);
    static ParamInfo choice (juce::String id, juce::String name, juce::StringArray choices, int defaultIndex,
                             int group = 0, int span = 2);
    static ParamInfo button (juce::String id, juce::String name, int group = 0, int span = 2);

    ParamInfo&& appliesWhen (juce::String param, float value) &&;
    ParamInfo&& fixed() &&; // not moved by modulation
};

struct ModuleInfo
{
    juce::String id;
    juce::String name;
    juce::String description;
    int category = 4; // 1 sound generation, 2 filters, 3 effects, 4 utilities
    int order = 0;
    std::vector<PortInfo> ports;
    std::vector<ParamInfo> params;
};

// A card display whose points stand for parameters.
class CustomParamCableTargets
{
public:
    virtual ~CustomParamCableTargets() = default;
    virtual juce::String paramAt (juce::Point<int> point) = 0;
    virtual juce::Point<int> positionOf (const juce::String& paramId) = 0;
};

// The voice limit of a sound source: the newest notes stay audible, the
// oldest held ones over the limit fade out over 4 ms.
struct VoiceAllocator
{
    juce::int64 startStamp[moduleVoices] = {};
    juce::int64 stampCounter = 0;
    int maxVoices = moduleVoices;
    bool active[moduleVoices] = {};
    bool muted[moduleVoices] = {};
    float gain[moduleVoices];

    VoiceAllocator() noexcept;

    void setPolyphony (int limit) noexcept;
    float rampVoiceGate (int voice, double sampleRate) noexcept;

    // The note-on and voice-reset bookkeeping every sound source repeats.
    void startNote (int voice, int limit) noexcept;
    void endNote (int voice, int limit) noexcept;
    void clearVoice (int voice) noexcept;
};

using VoiceGlide = ::brimvale::VoiceGlide;
inline void resetVoiceNotes (VoiceGlide& glide) noexcept { glide.reset(); }

// A loaded sample, shared between the message thread that loads it and the
// module's audio-thread copy.
using SampleBuffer = juce::AudioBuffer<float>;

class SynthModule
{
public:
    SynthModule();
    virtual ~SynthModule();

    // Slots in the order of the framework's operation table.
    virtual void prepare (double newSampleRate) { sampleRate = newSampleRate; }
    virtual void reset() {}
    virtual void beginBlock() {}
    virtual void setTempo (double bpm) { tempo = bpm; }
    virtual juce::String subtitle() const { return {}; }
    virtual bool producesMidi() const { return false; }
    virtual bool isMidiGenerator() const { return false; }
    virtual void getNotes (double, int& noteToStop, int& noteToStart) { noteToStop = noteToStart = -1; }
    virtual int addHeldNote (int) { return -1; }
    virtual int removeHeldNote (int) { return -1; }
    virtual void clearHeldNotes() {}
    virtual int voiceMode() const { return 0; }
    virtual void process (const StereoFrame* inputs, StereoFrame* outputs);
    virtual void processVoice (int voice, const StereoFrame* inputs, StereoFrame* outputs);
    virtual void noteOn (int voice, int note, bool legato) {}
    virtual void setVelocity (int voice, float velocity) {}
    virtual void noteOff (int voice) {}
    virtual void resetVoice (int voice) {}
    virtual double releaseSeconds() const { return 0.0; }
    virtual void reservedVoiceOperation() {}
    virtual int setParameter (const juce::String& id, float value);
    virtual bool isAudioInput() const { return false; }
    virtual void audioIn (float, float) {}
    virtual bool isAudioOutput() const { return false; }
    virtual void audioOut (float& left, float& right) { left = right = 0.0f; }
    virtual bool hasEmbeddedSample() const { return false; }
    virtual void buttonClicked (const juce::String& paramId);
    virtual std::unique_ptr<juce::Component> createExtraContentComponent() { return nullptr; }
    virtual int extraContentHeight() const { return 0; }
    virtual juce::String saveExtraState() const { return {}; }
    virtual void restoreExtraState (const juce::String&) {}

    // Lookups and modulated reads.
    int getParameterIndex (const char* id) const noexcept { return paramIndexById.find (id); }
    int getParameterIndex (const juce::String& id) const noexcept { return paramIndexById.find (id); }
    int getNumParameters() const noexcept { return numParams; }

    // The stored value while the modulation is exactly 0, else value plus
    // modulation within the range. A value that is not finite reads as the
    // parameter's minimum, so no NaN reaches a cast or a table index.
    float getModulated (int index) const noexcept
    {
        const float v = values[index];
        const float m = modulation[(size_t) index];
        float r;
        if (m == 0.0f)
            r = v;
        else
        {
            const float s = v + m;
            r = s < minValues[(size_t) index] ? minValues[(size_t) index] : std::min (s, maxValues[(size_t) index]);
        }
        return std::isfinite (r) ? r : minValues[(size_t) index];
    }
    float getModulatedParam (int index) const noexcept { return getModulated (index); }

    int getModulatedIntParam() const noexcept
    {
        return voicesParamIndex >= 0 ? (int) getModulated (voicesParamIndex) : 24;
    }
    float getModulatedFloatParam() const noexcept
    {
        return glideParamIndex >= 0 ? getModulated (glideParamIndex) : 0.0f;
    }

    void setValueClamped (int index, float value) noexcept;
    void setParameterClamped (int index, float value) noexcept { setValueClamped (index, value); }
    float getValue (int index) const noexcept { return index >= 0 && index < numParams ? values[index] : 0.0f; }
    void setModulation (int index, float amount) noexcept
    {
        if (index >= 0 && index < numParams)
            modulation[(size_t) index] = amount;
    }

    // Sample hand-over. Message thread: storeSample parks the replaced buffer
    // until nothing else holds it, so no audio-thread copy frees it.
    std::shared_ptr<SampleBuffer> getSharedSample() const;
    std::shared_ptr<SampleBuffer> getSample() const { return getSharedSample(); }
    void storeSample (std::shared_ptr<SampleBuffer> buffer, double fileRate);
    bool loadSampleFile (const juce::File& file);
    void collectRetiredSamples();
    double getSampleFileRate() const;
    int getSampleVersion() const noexcept { return sampleVersion.load(); }

    const ModuleInfo* info = nullptr;
    double sampleRate = 44100.0;
    double tempo = 120.0;
    int numOutputs = 1;
    bool inputConnected[8] = {};

private:
    friend class ::brvl_wavelorn::ModuleFactory;
    void attach (const ModuleInfo& descriptor);

    std::unique_ptr<float[]> values;
    int numParams = 0;
    std::vector<float> modulation, minValues, maxValues;
    int voicesParamIndex = -1;
    int glideParamIndex = -1;
    IdIndexMap paramIndexById;

    mutable juce::SpinLock sampleLock;
    std::shared_ptr<SampleBuffer> sample;
    double sampleFileRate = 44100.0;
    std::atomic<int> sampleVersion { 0 };
    std::vector<std::shared_ptr<SampleBuffer>> retiredSamples;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SynthModule)
};

} // namespace brimvale
} // namespace brvl_wavelorn
