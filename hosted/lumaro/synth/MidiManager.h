#pragma once

// MIDI input of one Lumaro instance: notes, pedals, wheels, pressure and
// slide (with MPE zones) into the engine's voice section, and MIDI learn.
//
// Threads: processMidiMessage runs on the audio thread and neither
// allocates nor locks. Learning is split: the audio thread only hands the
// (controller, armed control) pair to a fixed FIFO; the message thread
// (applyPendingLearns) enters it into the map, saves the map to the
// configuration store and publishes an immutable copy that the audio
// thread reads through an atomic pointer. Retired copies are freed on the
// message thread once the audio thread has moved past them.

#include "hosted/lumaro/engine/VoiceHandler.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro
{
class LumaroEngine;

class MidiManager
{
public:
    using LearnMap = std::map<int, std::map<std::string, const ValueDetails*>>;

    struct Listener
    {
        virtual ~Listener() = default;
        // Audio thread.
        virtual void valueChangedThroughMidi (const std::string& name, float value) = 0;
        virtual void pitchWheelMidiChanged (float value) = 0;
        virtual void modWheelMidiChanged (float value) = 0;
    };

    MidiManager (LumaroEngine& engine, Listener& listener);
    ~MidiManager();

    void setSampleRate (double rate) { collector.reset (rate); }
    juce::MidiMessageCollector& getCollector() { return collector; }

    // Audio thread.
    void processMidiMessage (const juce::MidiMessage& message, int samplePosition);
    void midiInput (int controller, int value);
    // Audio thread, once per block after the last message.
    void endBlock() { epoch.fetch_add (1, std::memory_order_acq_rel); }
    // Any thread: the blocks ended so far. Something the audio thread read
    // through a pointer replaced when this said n is unused once it says n + 2.
    uint64_t blocksEnded() const { return epoch.load(); }

    // Message thread.
    void armMidiLearn (const std::string& name);
    void cancelMidiLearn() { armed.store (nullptr); }
    bool isMidiMapped (const std::string& name) const;
    void clearMidiLearn (const std::string& name);
    LearnMap getMidiLearnMap() const { return learnMap; }
    void setMidiLearnMap (const LearnMap& map);
    // Enters what the audio thread learned since the last call; true when
    // anything was learned.
    bool applyPendingLearns();
    const ValueDetails* getArmedControl() const { return armed.load(); }

    void setMpeEnabled (bool on) { mpeEnabled.store (on); }
    bool isMpeEnabled() const { return mpeEnabled.load(); }
    int getCurrentBank() const { return currentBank.load(); }
    int getCurrentFolder() const { return currentFolder.load(); }

    static nlohmann::json learnMapToJson (const LearnMap& map);
    static LearnMap learnMapFromJson (const nlohmann::json& data, LearnMap start);
    void saveMidiMapConfig() const;
    void loadMidiLearn();

private:
    struct Binding
    {
        std::string name;
        float minimum = 0.0f, maximum = 1.0f;
        bool indexed = false;
    };
    using LearnTable = std::array<std::vector<Binding>, 128>;

    void publish();
    void freeRetiredTables();
    float fourteenBit (int msb, int lsb) const;
    // Member channels of the active zone whose master is `channel`; false
    // when the channel masters no active zone (or MPE is off).
    bool zoneMembers (int channel, int& first, int& last) const;
    void channelValueStep (int channel, int sample, float value, void (rozoz::VoiceHandler::*apply) (float, int, int),
                           void (rozoz::VoiceHandler::*applyRange) (int, int, float));
    void slideStep (int channel, int sample);
    void pressureStep (int channel, int sample);
    void pitchBendStep (const juce::MidiMessage& m, int channel);
    void pedalStep (bool down, int channel, int sample, void (rozoz::VoiceHandler::*press) (int),
                    void (rozoz::VoiceHandler::*lift) (int, int));

    LumaroEngine& engine;
    Listener& listener;
    juce::MidiMessageCollector collector;
    juce::MPEZoneLayout zones;

    std::atomic<int> currentBank { -1 }, currentFolder { -1 }, currentPreset { -1 };
    std::atomic<const ValueDetails*> armed { nullptr };
    std::atomic<bool> mpeEnabled { false };
    std::array<int, 16> pressureMsb {}, pressureLsb {}, slideMsb {}, slideLsb {};

    // Learned pairs on their way to the message thread.
    static constexpr int kLearnFifoSize = 64;
    juce::AbstractFifo learnFifo { kLearnFifoSize };
    std::array<std::pair<int, const ValueDetails*>, kLearnFifoSize> learnSlots {};

    LearnMap learnMap;
    std::atomic<const LearnTable*> published { nullptr };
    std::unique_ptr<LearnTable> current;
    std::vector<std::pair<std::unique_ptr<LearnTable>, uint64_t>> retired;
    std::atomic<uint64_t> epoch { 0 };
};
} // namespace brvl_lumaro
