/*
 * Turns note, pedal and controller calls into per-voice state and feeds that state to a graph that
 * runs per voice, beside a mono graph. Calls with a sample argument place their event inside a
 * block, and the Voice fields carry it until the pair's triggers and values are written. Voices
 * and pairs are owned by two vectors, while the queues and the pointers between Voice and
 * VoicePair only refer to them. Graph outputs reach the outside through handler-owned outputs,
 * looked up by the per-voice output they stand for.
 */
#pragma once

// The polyphonic core: a fixed pool of voices in pairs (one poly_float
// lane pair each), one copy of the voice router per pair, per-voice values
// and note events as control-rate outputs, summed and last-voice outputs.
// Note input arrives on the audio thread between blocks.

#include "hosted/lumaro/engine/CircularQueue.h"
#include "hosted/lumaro/engine/SynthModule.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace brvl_lumaro
{
class Tuning;
}

namespace brvl_lumaro::rozoz
{
struct VoicePair;

struct Voice
{
    enum KeyState { kTriggering, kHeld, kSustained, kReleased, kDead };
    enum Event { kNoteOn = 2, kNoteOff = 5, kKill = 6 };

    Voice (VoicePair* p, int lane);

    int laneIndex;
    // Selects this voice's lanes in a four-lane value, so that writing through it leaves the other
    // voice of the pair as it was.
    poly_lane_mask laneMask;
    // -1 lies before every block position, so a new voice starts without an event to place. The
    // aftertouch and slide sample fields below start the same way.
    int eventSample = -1;
    int event = kNoteOff;
    int note = 0;
    float tunedNote = 0.0f;
    poly_float lastNote;
    float velocity = 0.0f;
    float lift = 0.0f;
    float pitchBend = 0.0f;
    int keysHeld = 0;
    int noteSerial = 0;
    int channel = 0;
    bool sostenutoHeld = false;
    // Both states start equal, so a voice that has not yet played does not look as if its key had
    // just changed state.
    int keyState = kDead;
    int previousKeyState = kDead;
    int aftertouchSample = -1;
    float aftertouch = 0.0f;
    int slideSample = -1;
    float slide = 0.0f;
    VoicePair* pair;
};

struct VoicePair
{
    // Plain pointers: the Voice objects belong to the handler's voiceStore, the router below to
    // the pair itself.
    Voice* voices[2] = { nullptr, nullptr };
    std::unique_ptr<ProcessorRouter> router;
};

class VoiceHandler : public SynthModule
{
public:
    enum Inputs { kPolyphony, kVoicePriority, kVoiceOverride };
    enum VoiceOutput
    {
        // These values index outputsOfVoices, and kNumVoiceOutputs sizes that array, so a new
        // output has to go before it.
        kVoiceEvent, kRetrigger, kVoiceReset, kNote, kLastNote, kKeysHeld, kNoteSerial, kNoteInOctave,
        kChannel, kVelocity, kLift, kAftertouch, kSlide, kActive, kModWheel, kPitchWheel,
        kPitchWheelPercent, kLocalPitchBend, kNumVoiceOutputs
    };
    enum Priority { kNewest, kOldest, kHighest, kLowest, kRoundRobin };
    static constexpr int kMaxPolyphony = 32;
    static constexpr int kMaxKeys = 128;
    static constexpr int kNumChannels = 16;

    VoiceHandler();
    ~VoiceHandler() override;

    // A handler cannot be duplicated with its graph: the result is null, and a caller must check
    // it before use.
    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override;
    void init() override;
    void setSampleRate (int rate) override;
    void setOversampleAmount (int amount) override;
    void addProcessor (Processor* p) override;
    void holdProcessor (Processor* p) override;
    void removeProcessor (Processor* p) override;
    // Compares addresses, so it is true for the voice router itself but not for a processor inside
    // it or for a pair's copy of it.
    bool isPerVoiceChild (const Processor* p) const override { return p == voiceRouter.get(); }
    ProcessorRouter* nearestMonoRouter() override { return monoRouter.get(); }
    ProcessorRouter* nearestPolyRouter() override { return voiceRouter.get(); }
    // Reaches the voice router alone; the mono router gets no reset through this call.
    void resetFeedbackNodes (poly_lane_mask mask) override { voiceRouter->resetFeedbackNodes (mask); }
    virtual bool shouldAccumulate (const Output* output) const;

    // Notes (audio thread, between blocks).
    void noteOn (int note, float velocity, int sample, int channel);
    void noteOff (int note, float lift, int sample, int channel);
    void allSoundsOff();
    void allNotesOff (int sample);
    void allNotesOffOnChannel (int sample, int channel);
    void setPolyphony (int count);

    // Pedals and per-channel values.
    void sustainOn (int channel);
    void sustainOff (int sample, int channel);
    void sostenutoOn (int channel);
    void sostenutoOff (int sample, int channel);
    void setModWheel (float value, int channel);
    void setPitchWheel (float value, int channel);
    // Any thread: the value a channel's wheel was last set to.
    float getModWheel (int channel) const
    {
        // A channel out of range reads the nearest one: 20 reads channel 15 and -1 reads channel
        // 0. Relaxed order is enough because the value stands alone and announces no other data.
        return modWheel[(size_t) std::clamp (channel, 0, kNumChannels - 1)].load (std::memory_order_relaxed);
    }
    float getPitchWheel (int channel) const
    {
        return pitchWheel[(size_t) std::clamp (channel, 0, kNumChannels - 1)].load (std::memory_order_relaxed);
    }
    void setPerNoteBend (float value, int channel);
    void setAftertouch (float value, int sample, int channel);
    void setSlide (float value, int sample, int channel);
    // An MPE zone master's pressure or slide: every active voice on the
    // channels first to last (held, sustained or released) takes it at the
    // start of the block; the channels' own values stay.
    void setChannelRangeAftertouch (int first, int last, float value);
    void setChannelRangeSlide (int first, int last, float value);
    void setPolyphonicAftertouch (int note, float value, int sample, int channel);
    void setLegato (bool on) { legato = on; }
    bool isLegato() const { return legato; }
    // Keeps the pointer and not a copy, so the Tuning has to live as long as the handler may look
    // up pitches. Null is the starting state.
    void setTuning (const Tuning* t) { tuning = t; }

    // Outputs of the per-voice graph leaving the handler.
    Output* registerOutput (Output* voiceSide);
    Output* registerLastVoiceOutput (Output* voiceSide, bool active);
    // The killer, like the note source below, is kept as a plain pointer and starts null; neither
    // is owned here.
    void setVoiceKiller (const Output* killer) { voiceKiller = killer; }
    void setNoteSource (const Output* source) { noteSource = source; }
    Output* getAccumulatedOutput (const Output* voiceSide) const;
    Output* getLastVoiceOutput (const Output* voiceSide) const;
    // Starts or stops copying a registered last-voice output (room for every
    // one is reserved when it is registered, so this never allocates).
    void enableLastVoiceOutput (const Output* voiceSide);
    void disableLastVoiceOutput (const Output* voiceSide);
    bool isLastVoiceOutputEnabled (const Output* voiceSide) const;

    // Takes the values 0 to kNumVoiceOutputs - 1; the count itself is past the end. The handler
    // keeps ownership of the output returned.
    cr::Output* voiceOutput (VoiceOutput which) const { return outputsOfVoices[which].get(); }
    ProcessorRouter* getVoiceRouter() const { return voiceRouter.get(); }
    ProcessorRouter* getMonoRouter() const { return monoRouter.get(); }

    int getNumActiveVoices() const { return activeVoices.size(); }
    int getNumFreeVoices() const { return freeVoices.size(); }
    int getNumVoices() const { return allVoices.size(); }
    int getNumPairs() const { return (int) pairs.size(); }
    int getNumPressedNotes() const { return pressedKeys.size(); }
    void clearPressedKeys() { pressedKeys.clear(); }
    int getPolyphony() const { return polyphony; }
    int getVoicePriority() const { return voicePriority; }
    bool isNotePlaying (int note, int channel) const;
    bool isNotePlaying (int note) const;
    float getLastActiveNote() const;
    poly_lane_mask getLastVoiceMask() const;
    poly_float getLastPlayedNote() const { return lastPlayedNote; }
    // A reference to the live queue, not a snapshot: its contents change as voices start and end.
    const CircularQueue<Voice*>& getActiveVoices() const { return activeVoices; }
    const CircularQueue<int>& getPressedKeys() const { return pressedKeys; }

private:
    void addVoicePair();
    Voice* takeVoice();
    int chooseHeldKey();
    void reorderForPriority();
    void releaseVoice (Voice* v, int sample);
    void startVoice (Voice* v, int note, int channel, float velocity, int sample, poly_float lastNote, int keysHeld);
    void pressKey (int key);
    void removeKey (int key);
    void deliverTriggers (VoicePair& pair, int numSamples);
    void writeVoiceValues (VoicePair& pair);
    void freeSilentVoices (VoicePair& pair, int numSamples);
    float pitchOf (int note) const;
    // A channel's pressure or slide: held voices take it as a pending event.
    void setHeldVoicesValue (float* perChannel, float Voice::*field, int Voice::*pending, float value, int sample, int channel);
    // The member pointers choose the value and its sample field, which have to match, as
    // aftertouch goes with aftertouchSample. No per-channel array is passed here, so a zone
    // master's value cannot overwrite the channels' own.
    void setRangeVoicesValue (float Voice::*field, int Voice::*pending, int first, int last, float value);

    // Members are destroyed in reverse order of declaration, so the pairs below, with their router
    // copies, go before these two routers.
    std::unique_ptr<ProcessorRouter> voiceRouter, monoRouter;
    std::unique_ptr<cr::Output> outputsOfVoices[kNumVoiceOutputs];
    // Owns the outputs that the two maps below point to; the map keys are the per-voice outputs,
    // used only for lookup.
    std::vector<std::unique_ptr<Output>> handlerOutputs;
    std::map<const Output*, Output*> accumulated;
    std::map<const Output*, Output*> lastVoice;
    CircularQueue<std::pair<const Output*, Output*>> lastVoiceCopies;

    std::vector<std::unique_ptr<Voice>> voiceStore;
    // Held through unique_ptr so that a pair keeps its address when the vector grows; the voices'
    // pair pointers and the queues rely on that.
    std::vector<std::unique_ptr<VoicePair>> pairs;
    // At kMaxPolyphony there are 32 voices in 16 pairs, below the 36 given here and the 19 given
    // to pairsToProcess.
    CircularQueue<Voice*> allVoices { 36 }, freeVoices { 36 }, activeVoices { 36 };
    CircularQueue<VoicePair*> pairsToProcess { 19 };
    CircularQueue<int> pressedKeys { kMaxKeys + 1 };

    const Output* voiceKiller = nullptr;
    const Output* noteSource = nullptr;
    const Tuning* tuning = nullptr;
    int polyphony = 0;
    bool legato = false;
    int previousActiveCount = 0;
    // -1 is below every key number, so it can be told apart from a note that was played.
    poly_float lastPlayedNote { -1.0f };
    int voicePriority = kRoundRobin;
    int voiceOverride = 0;
    int noteCounter = 0;
    // One flag per channel for each pedal; the index has to be 0 to 15.
    bool sustain[kNumChannels] = {};
    bool sostenuto[kNumChannels] = {};
    // Written from the editor's wheels while the audio thread reads them.
    std::atomic<float> modWheel[kNumChannels] = {}, pitchWheel[kNumChannels] = {};
    // Plain floats, unlike the wheels above, so they must stay with the audio thread.
    float perNoteBend[kNumChannels] = {};
    float pressure[kNumChannels] = {}, slideValue[kNumChannels] = {};
};
} // namespace brvl_lumaro::rozoz
