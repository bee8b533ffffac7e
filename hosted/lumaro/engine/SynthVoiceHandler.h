#pragma once

// The synthesizer's voice handler: builds the per-voice graph (note
// articulation, modulators, amplitude, macros and the bank of modulation
// connections), publishes its sources and status values by name, and folds
// per-voice values down to the newest voice for the interface.
// The sound producers and filters plug into the two audio buses.

#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/engine/VoiceHandler.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <memory>
#include <vector>

namespace brvl_lumaro::rozoz
{
class EnvelopeModule;
class LfoModule;
class RandomLfoModule;
class TriggerRandom;
class Square;
class Add;

class Sample;

class SynthVoiceHandler : public VoiceHandler
{
public:
    static constexpr int kNumLfos = 8, kNumEnvelopes = 6, kNumRandomLfos = 4, kNumMacros = 4;
    static constexpr int kNumConnections = ModulationLinks::kMaxConnections;
    // Spare inputs every modulation sum gets at build time, so that linking
    // that many connections to one control allocates nothing.
    static constexpr int kSpareModulationInputs = 8;
    static constexpr float kNoVoiceMarker = -2147483648.0f;

    explicit SynthVoiceHandler (const Output* beatsPerSecond);
    ~SynthVoiceHandler() override;

    void init() override;
    void process (int numSamples) override;
    bool shouldAccumulate (const Output* output) const override;
    void alignToTime (double seconds) override;
    // The newest voice's copies of the per-voice modulation totals.
    OutputMap& collectPolyModulationTotals() override { return polyTotals; }

    void noteOn (int note, float velocity, int sample, int channel);
    void noteOff (int note, float lift, int sample, int channel);

    void disableSourceOwner (const std::string& name);
    void disableOptionalModulators();
    void removeModulationProcessors();
    void addModulationProcessor (ModulationConnectionProcessor* p) { modulationProcessors.push_back (p); }
    void removeModulationProcessor (ModulationConnectionProcessor* p) { modulationProcessors.remove (p); }

    std::vector<std::unique_ptr<ModulationConnection>>& getModulationBank() { return modulationBank; }
    Output* getVoiceOutput() const { return voiceSum; }
    Output* getDirectOutput() const { return directSum; }
    // The buses the producers and filters feed: input 0 and 1 of each are summed.
    Add* getVoiceAudioBus() const { return voiceAudio; }
    Add* getDirectAudioBus() const { return directAudio; }
    Output* getAmplitude() const;
    Output* getNoteTrigger() const { return noteTrigger.get(); }
    brvl_lumaro::LineGenerator* getLfoShape (int index) { return &lfoShapes[(size_t) index]; }
    const Output* getNoteFromReference() const { return noteFromReferenceLastVoice; }
    // The sampler's sound, shared by every voice (null while the voices have no sampler).
    std::shared_ptr<Sample> getSample() const;
    // Whether the voices play wavetable oscillators (not silent stand-ins).
    bool hasOscillators() const;
    // The producers module of the voice graph (a ProducersModule), or null.
    SynthModule* getProducers() const { return producers; }

private:
    void buildArticulation();
    void buildModulators();
    // The producers and the two filters feeding the audio buses, where the
    // library holds them (SynthVoiceSoundPath.cpp).
    void buildProducers();
    void buildFilters();
    void buildAmplitude();
    void reserveModulationInputs (SynthModule& module);
    void buildConnections();
    void publishSources();
    poly_float foldToNewest (poly_float v) const;

    std::vector<std::unique_ptr<ModulationConnection>> modulationBank;
    CircularQueue<ModulationConnectionProcessor*> modulationProcessors { kNumConnections + 1 };
    const Output* tempo;
    Processor* noteFromReference = nullptr;
    SynthModule* producers = nullptr;
    Output* noteFromReferenceLastVoice = nullptr;
    Processor* noteSum = nullptr;
    Processor* noteRatio = nullptr;
    Processor* portamento = nullptr;
    EnvelopeModule* amplitudeEnvelope = nullptr;
    Square* amplitude = nullptr;
    Add* voiceAudio = nullptr;
    Add* directAudio = nullptr;
    Processor* voiceOutputStage = nullptr;
    Processor* directOutputStage = nullptr;
    Output* voiceSum = nullptr;
    Output* directSum = nullptr;
    LfoModule* lfos[kNumLfos] {};
    EnvelopeModule* envelopes[kNumEnvelopes] {};
    RandomLfoModule* randomLfos[kNumRandomLfos] {};
    TriggerRandom* noteRandom = nullptr;
    cr::Value* stereo = nullptr;
    std::unique_ptr<Output> noteTrigger;
    std::unique_ptr<Output> voiceCount;
    std::vector<brvl_lumaro::LineGenerator> lfoShapes;
    OutputMap polyTotals;
    poly_lane_mask lastVoiceMask;
};
} // namespace brvl_lumaro::rozoz
