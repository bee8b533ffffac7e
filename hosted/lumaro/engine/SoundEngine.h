#pragma once

// The root of Lumaro's processing tree: the global controls, the voice
// handler, the effect chain, the oversampling decimator, the stereo
// encoder, the volume, a final clamp and the peak meter. Notes, pedals and
// modulation changes reach it on the audio thread between blocks.

#include "hosted/lumaro/engine/EffectChain.h"
#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"

#include <atomic>
#include <string>

namespace brvl_lumaro
{
class Tuning;
}

namespace brvl_lumaro::rozoz
{
class Add;
class Clamp;
class Decimator;
class PeakMeter;

class NoteHandler
{
public:
    virtual ~NoteHandler() = default;
    virtual void allSoundsOff() = 0;
    virtual void allNotesOffOnChannel (int sample, int channel) = 0;
    virtual void allNotesOff (int sample) = 0;
    virtual void noteOn (int note, float velocity, int sample, int channel) = 0;
    virtual void noteOff (int note, float lift, int sample, int channel) = 0;
};

class SoundEngine : public SynthModule, public NoteHandler
{
public:
    static constexpr float kOutputLimit = 2.1f;
    static constexpr float kVolumeCeilingDb = 12.2f;

    SoundEngine();
    ~SoundEngine() override;

    Processor* clone() const override { return nullptr; }
    // One block at the host rate, at most kMaxBlock samples (longer ones are
    // cut to that); the result is in output 0, left in lane 0, right in lane 1.
    void process (int numSamples) override;
    // Any length: runs blocks of at most kMaxBlock and copies them out.
    void renderStereo (float* left, float* right, int numSamples);
    void init() override;
    void alignToTime (double seconds) override;

    // Message thread (never from inside process): applies the oversampling
    // control. Buffers and delay memory are resized here while the audio
    // thread is held off (a block that arrives meanwhile is silent).
    void applyOversamplingControl();
    void setOversamplingAmount (int amount, int sampleRate);
    void setBpm (float bpm);
    void setTuning (const brvl_lumaro::Tuning* tuning) { voiceHandler->setTuning (tuning); }

    void allSoundsOff() override;
    void allNotesOffOnChannel (int sample, int channel) override { voiceHandler->allNotesOffOnChannel (sample, channel); }
    void allNotesOff (int sample) override { voiceHandler->allNotesOff (sample); }
    void noteOn (int note, float velocity, int sample, int channel) override { voiceHandler->noteOn (note, velocity, sample, channel); }
    void noteOff (int note, float lift, int sample, int channel) override { voiceHandler->noteOff (note, lift, sample, channel); }
    void holdSustain (int channel) { voiceHandler->sustainOn (channel); }
    void releaseSustain (int sample, int channel) { voiceHandler->sustainOff (sample, channel); }
    void holdSostenuto (int channel) { voiceHandler->sostenutoOn (channel); }
    void releaseSostenuto (int sample, int channel) { voiceHandler->sostenutoOff (sample, channel); }
    void setModWheel (float value, int channel) { voiceHandler->setModWheel (value, channel); }
    void broadcastModWheel (float value);
    // The channel's own bend, taken by its held voices at once.
    void setPitchWheel (float value, int channel) { voiceHandler->setPerNoteBend (value, channel); }
    // The bend of a whole zone, read by its voices every block.
    void setZoneBend (float value, int firstChannel, int lastChannel);
    void releaseChannels (int sample, int firstChannel, int lastChannel);
    void applyAftertouchToChannels (int firstChannel, int lastChannel, float value);
    void applySlideToChannels (int firstChannel, int lastChannel, float value);
    void setChannelAftertouch (int channel, float value, int sample) { voiceHandler->setAftertouch (value, sample, channel); }
    void setChannelSlide (int channel, float value, int sample) { voiceHandler->setSlide (value, sample, channel); }
    void setAftertouch (float note, float value, int sample, int channel);

    void connectModulation (const modulation_change& change);
    void disconnectModulation (const modulation_change& change);
    std::vector<std::unique_ptr<ModulationConnection>>& getModulationBank() { return voiceHandler->getModulationBank(); }

    bool isSourceOwnerEnabled (const std::string& source) const;
    void enableSourceOwner (const std::string& source);
    void disableSourceOwner (const std::string& source);
    void disableOptionalModulators() { voiceHandler->disableOptionalModulators(); }

    brvl_lumaro::LineGenerator* getLfoShape (int index) { return voiceHandler->getLfoShape (index); }
    std::shared_ptr<Sample> getSample() const { return voiceHandler->getSample(); }
    StereoRing* equalizerSpectrumMemory() const { return effectChain->getEqualizerMemory(); }
    int getNumActiveVoices() const { return voiceHandler->getNumActiveVoices(); }
    int getNumPressedNotes() const { return voiceHandler->getNumPressedNotes(); }
    float getLastActiveNote() const { return voiceHandler->getLastActiveNote(); }

    SynthVoiceHandler* getVoiceHandler() const { return voiceHandler; }
    ReorderableEffectChain* getEffectChain() const { return effectChain; }
    Decimator* getDecimator() const { return decimator; }
    int getLastOversamplingAmount() const { return lastOversamplingAmount; }
    int getLastSampleRate() const { return lastSampleRate; }
    // Blocks whose signal held a non-finite sample (silenced, then reset).
    int getNumRecoveries() const { return recoveries; }
    // Message thread: writes a control (after preparing for its value).
    void setControl (const std::string& name, float value);
    // Message thread, before a control value is handed to the audio thread
    // by any path (a ControlChangeQueue, a patch load): allocates what the
    // value needs, e.g. a filter slot's comb rings the first time the comb
    // model is chosen. Cheap for every other control.
    void prepareControl (const std::string& name, float value);
    // Message thread, after a whole patch was written: prepares for every
    // control's current value.
    void prepareForControls();
    int getNumHeldOffBlocks() const { return heldOffBlocks.load(); }

private:
    void processChunk (int numSamples);
    void enableOwnerAndRouters (Processor* owner);
    void applyToChannels (int firstChannel, int lastChannel, float value, float Voice::*field, int Voice::*pending);

    SynthVoiceHandler* voiceHandler = nullptr;
    ReorderableEffectChain* effectChain = nullptr;
    Add* finalMix = nullptr;
    int lastOversamplingAmount = -1;
    int lastSampleRate = 0;
    Value* oversamplingControl = nullptr;
    Value* tempoControl = nullptr;
    Value* legatoControl = nullptr;
    Decimator* decimator = nullptr;
    PeakMeter* peakMeter = nullptr;
    Processor* volume = nullptr;
    Clamp* clamp = nullptr;
    ModulationLinks activeConnections;
    int recoveries = 0;
    std::atomic<int> heldOffBlocks { 0 };
    // The handover for resizing on the message thread: it raises
    // `holdAudio` and waits while `audioInside` is set.
    std::atomic<bool> holdAudio { false }, audioInside { false };
};
} // namespace brvl_lumaro::rozoz
