#include "hosted/lumaro/synth/MidiManager.h"

#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/synth/LumaroEngine.h"

#include <cmath>

namespace brvl_lumaro
{
MidiManager::MidiManager (LumaroEngine& e, Listener& l) : engine (e), listener (l)
{
    zones.setLowerZone (15, 48, 2);
    pressureLsb.fill (-1);
    slideLsb.fill (-1);
    publish();
}

MidiManager::~MidiManager() = default;

float MidiManager::fourteenBit (int msb, int lsb) const
{
    return lsb < 0 ? (float) msb / 127.0f : (float) (msb * 128 + lsb) / 16383.0f;
}

bool MidiManager::zoneMembers (int channel, int& first, int& last) const
{
    if (! mpeEnabled.load (std::memory_order_relaxed))
        return false;
    const auto lower = zones.getLowerZone();
    const auto upper = zones.getUpperZone();
    if (lower.isActive() && channel == 0)
    {
        first = 1;
        last = lower.numMemberChannels;
        return true;
    }
    if (upper.isActive() && channel == 15)
    {
        first = 15 - upper.numMemberChannels;
        last = 14;
        return true;
    }
    return false;
}

void MidiManager::channelValueStep (int channel, int sample, float value,
                                    void (rozoz::VoiceHandler::*apply) (float, int, int),
                                    void (rozoz::VoiceHandler::*applyRange) (int, int, float))
{
    auto& voices = engine.getVoiceHandler();
    int first, last;
    // A zone master's value goes to every active voice of its member
    // channels, sustained and released ones included.
    if (zoneMembers (channel, first, last))
        (voices.*applyRange) (first, last, value);
    else
        (voices.*apply) (value, sample, channel);
}

void MidiManager::slideStep (int channel, int sample)
{
    channelValueStep (channel, sample, fourteenBit (slideMsb[(size_t) channel], slideLsb[(size_t) channel]),
                      &rozoz::VoiceHandler::setSlide, &rozoz::VoiceHandler::setChannelRangeSlide);
}

void MidiManager::pressureStep (int channel, int sample)
{
    channelValueStep (channel, sample, fourteenBit (pressureMsb[(size_t) channel], pressureLsb[(size_t) channel]),
                      &rozoz::VoiceHandler::setAftertouch, &rozoz::VoiceHandler::setChannelRangeAftertouch);
}

void MidiManager::pitchBendStep (const juce::MidiMessage& m, int channel)
{
    const uint8_t* d = m.getRawData();
    const float v = (float) (d[2] * 128 + d[1]) / 16383.0f * 2.0f - 1.0f;
    auto& voices = engine.getVoiceHandler();
    int first, last;
    if (zoneMembers (channel, first, last))
    {
        voices.setPitchWheel (v, channel);
        for (int c = first; c <= last; ++c)
            voices.setPitchWheel (v, c);
        listener.pitchWheelMidiChanged (v);
    }
    else if (mpeEnabled.load (std::memory_order_relaxed))
        voices.setPerNoteBend (v, channel);
    else
    {
        voices.setPitchWheel (v, channel);
        listener.pitchWheelMidiChanged (v);
    }
}

void MidiManager::pedalStep (bool down, int channel, int sample, void (rozoz::VoiceHandler::*press) (int),
                             void (rozoz::VoiceHandler::*lift) (int, int))
{
    // A zone master's pedal holds every member channel of its zone.
    auto& voices = engine.getVoiceHandler();
    int first = channel, last = channel;
    zoneMembers (channel, first, last);
    for (int c = first; c <= last; ++c)
        down ? (voices.*press) (c) : (voices.*lift) (sample, c);
}

void MidiManager::processMidiMessage (const juce::MidiMessage& message, int sample)
{
    const uint8_t* d = message.getRawData();
    if (message.getRawDataSize() < 2)
        return;
    const int status = d[0];
    if (status >= 0xf0)
        return;
    if ((status & 0xf0) == 0xb0)
        zones.processNextMidiEvent (message);
    const int channel = status & 0x0f;
    const int a = d[1] & 0x7f;
    const int b = message.getRawDataSize() > 2 ? d[2] & 0x7f : 0;
    auto& voices = engine.getVoiceHandler();
    switch (status & 0xf0)
    {
        case 0x80: voices.noteOff (a, (float) b / 127.0f, sample, channel); break;
        case 0x90:
            if (b > 0)
                voices.noteOn (a, (float) b / 127.0f, sample, channel);
            else
                voices.noteOff (a, 0.0f, sample, channel);
            break;
        case 0xa0: voices.setPolyphonicAftertouch (a, (float) b / 127.0f, sample, channel); break;
        case 0xd0:
            pressureMsb[(size_t) channel] = a;
            pressureStep (channel, sample);
            break;
        case 0xe0: pitchBendStep (message, channel); break;
        case 0xb0:
            switch (a)
            {
                case 0: currentBank.store (b); return;
                case 32: currentFolder.store (b); return;
                case 1:
                    voices.setModWheel ((float) b / 127.0f, channel);
                    listener.modWheelMidiChanged ((float) b / 127.0f);
                    break;
                case 64:
                    pedalStep (b >= 64, channel, sample, &rozoz::VoiceHandler::sustainOn,
                               &rozoz::VoiceHandler::sustainOff);
                    break;
                case 66:
                    pedalStep (b >= 64, channel, sample, &rozoz::VoiceHandler::sostenutoOn,
                               &rozoz::VoiceHandler::sostenutoOff);
                    break;
                case 74:
                    slideMsb[(size_t) channel] = b;
                    slideStep (channel, sample);
                    break;
                case 106:
                    slideLsb[(size_t) channel] = b;
                    slideStep (channel, sample);
                    break;
                case 102:
                    pressureLsb[(size_t) channel] = b;
                    pressureStep (channel, sample);
                    break;
                case 120: engine.allSoundsOff(); break;
                case 121:
                case 123:
                {
                    int first = channel, last = channel;
                    zoneMembers (channel, first, last);
                    for (int c = first; c <= last; ++c)
                        voices.allNotesOffOnChannel (sample, c);
                    return;
                }
                default: break;
            }
            midiInput (a, b);
            break;
        default: break;
    }
}

void MidiManager::midiInput (int controller, int value)
{
    if (controller < 0 || controller > 127)
        return;
    auto scaled = [value] (float minimum, float maximum, bool indexed) {
        const float v = minimum + (maximum - minimum) * (float) value / 127.0f;
        return indexed ? std::round (v) : v;
    };
    const ValueDetails* learned = armed.exchange (nullptr);
    if (learned != nullptr)
    {
        // The binding reaches the map on the message thread; this message
        // already moves the control.
        int start1, size1, start2, size2;
        learnFifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 > 0)
            learnSlots[(size_t) start1] = { controller, learned };
        learnFifo.finishedWrite (size1);
    }
    // Every control of the controller moves in name order, the one learned
    // by this message among them at its place.
    auto moveLearned = [&] {
        listener.valueChangedThroughMidi (
            learned->id, scaled (learned->minimum, learned->maximum, learned->valueScale == ValueDetails::kIndexed));
        learned = nullptr;
    };
    const LearnTable* table = published.load (std::memory_order_acquire);
    if (table != nullptr)
        for (const Binding& binding : (*table)[(size_t) controller])
        {
            if (learned != nullptr && binding.name == learned->id)
                continue;
            if (learned != nullptr && learned->id < binding.name)
                moveLearned();
            listener.valueChangedThroughMidi (binding.name, scaled (binding.minimum, binding.maximum, binding.indexed));
        }
    if (learned != nullptr)
        moveLearned();
}

void MidiManager::armMidiLearn (const std::string& name)
{
    currentBank.store (-1);
    currentFolder.store (-1);
    currentPreset.store (-1);
    if (Parameters::isParameter (name))
        armed.store (&Parameters::getDetails (name));
}

bool MidiManager::isMidiMapped (const std::string& name) const
{
    for (const auto& [controller, names] : learnMap)
        if (names.count (name) != 0)
            return true;
    return false;
}

void MidiManager::clearMidiLearn (const std::string& name)
{
    bool changed = false;
    for (auto& [controller, names] : learnMap)
        if (names.erase (name) != 0)
        {
            changed = true;
            saveMidiMapConfig();
        }
    if (changed)
        publish();
}

void MidiManager::setMidiLearnMap (const LearnMap& map)
{
    learnMap = map;
    publish();
}

bool MidiManager::applyPendingLearns()
{
    bool learned = false;
    int start1, size1, start2, size2;
    learnFifo.prepareToRead (learnFifo.getNumReady(), start1, size1, start2, size2);
    auto take = [&] (int start, int size) {
        for (int i = start; i < start + size; ++i)
        {
            const auto [controller, details] = learnSlots[(size_t) i];
            learnMap[controller][details->id] = details;
            learned = true;
        }
    };
    take (start1, size1);
    take (start2, size2);
    learnFifo.finishedRead (size1 + size2);
    if (learned)
    {
        saveMidiMapConfig();
        publish();
    }
    freeRetiredTables();
    return learned;
}

void MidiManager::publish()
{
    auto table = std::make_unique<LearnTable>();
    for (const auto& [controller, names] : learnMap)
        if (controller >= 0 && controller < 128)
            for (const auto& [name, details] : names)
                (*table)[(size_t) controller].push_back (
                    { name, details->minimum, details->maximum, details->valueScale == ValueDetails::kIndexed });
    published.store (table.get(), std::memory_order_release);
    if (current != nullptr)
        retired.emplace_back (std::move (current), epoch.load());
    current = std::move (table);
    freeRetiredTables();
}

void MidiManager::freeRetiredTables()
{
    // The audio thread reads a table only inside a block; two block ends
    // after a table was replaced nothing can still hold it.
    const uint64_t now = epoch.load();
    retired.erase (
        std::remove_if (retired.begin(), retired.end(), [now] (const auto& r) { return now >= r.second + 2; }),
        retired.end());
}

nlohmann::json MidiManager::learnMapToJson (const LearnMap& map)
{
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [controller, names] : map)
    {
        nlohmann::json destinations = nlohmann::json::array();
        for (const auto& [name, details] : names)
            destinations.push_back ({ { "destination", name },
                                      { "max_range", (double) details->maximum },
                                      { "min_range", (double) details->minimum } });
        array.push_back ({ { "destinations", destinations }, { "source", controller } });
    }
    return array;
}

MidiManager::LearnMap MidiManager::learnMapFromJson (const nlohmann::json& data, LearnMap map)
{
    if (! data.is_array())
        return map;
    for (const auto& element : data)
    {
        if (! element.is_object() || ! element.contains ("source") || ! element["source"].is_number())
            continue;
        const double source = element["source"].get<double>();
        if (! (source >= 0.0 && source <= 127.0))
            continue;
        auto& names = map[(int) source];
        if (element.contains ("destinations") && element["destinations"].is_array())
            for (const auto& d : element["destinations"])
                if (d.is_object() && d.contains ("destination") && d["destination"].is_string()
                    && Parameters::isParameter (d["destination"].get<std::string>()))
                {
                    const std::string name = d["destination"].get<std::string>();
                    names[name] = &Parameters::getDetails (name);
                }
    }
    return map;
}

void MidiManager::saveMidiMapConfig() const { LoadSave::setConfigValue ("midi_learn", learnMapToJson (learnMap)); }

void MidiManager::loadMidiLearn()
{
    const nlohmann::json config = LoadSave::getConfigJson();
    if (! config.is_object() || ! config.contains ("midi_learn"))
        return;
    learnMap = learnMapFromJson (config["midi_learn"], learnMap);
    publish();
}
} // namespace brvl_lumaro
