#include "hosted/opaltone/OpaltoneProcessor.h"

#include "engine/ChosenPaths.h"
#include "engine/Microtuning.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "hosted/opaltone/OpaltoneEditor.h"
#include "hosted/opaltone/voice/OpaltoneFiles.h"

#include <cmath>
#include <cstring>

namespace brvl_opaltone
{
namespace
{
constexpr const char* stateType = "OPLTSTATE";
// The element of the states written before the tree (read only).
constexpr const char* elementStateTag = "Opaltone";
constexpr const char* elementParamsTag = "Params";
constexpr int monoChunk = 512;

bool fromHex (const juce::String& text, juce::uint8* out, size_t size)
{
    const auto t = text.trim();
    if ((size_t) t.length() != size * 2)
        return false;
    for (size_t i = 0; i < size; ++i)
    {
        const int hi = juce::CharacterFunctions::getHexDigitValue (t[(int) (i * 2)]);
        const int lo = juce::CharacterFunctions::getHexDigitValue (t[(int) (i * 2 + 1)]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = (juce::uint8) (hi * 16 + lo);
    }
    return true;
}

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    ParameterLayout layout;
    addVoiceParameters (layout);
    addFxParameters (layout);
    addFunctionParameters (layout);
    return layout;
}

// The first `size` bytes of JUCE's base-64 text of at least that many (the
// count before the dot checked against the text before anything is decoded).
bool decodeStateBytes (const juce::String& text, juce::uint8* out, size_t size)
{
    juce::MemoryBlock bytes;
    if (! ::decodeMemoryBlockBase64 (text, bytes) || bytes.getSize() < size)
        return false;
    std::copy_n (static_cast<const juce::uint8*> (bytes.getData()), size, out);
    return true;
}

// The voice parameters ride in the voice the state holds, not one by one.
bool isVoiceParameterId (const juce::String& id) { return id.startsWithChar ('p'); }

// A stored value read as a number the way the tree's texts read (a text
// without one reads 0); a value that is not finite ("nan", "inf") is none.
bool readNumber (const juce::String& text, double& out)
{
    out = text.getDoubleValue();
    return std::isfinite (out);
}

// A number as the state writes it; anything else (text, "nan", "inf") is not one.
bool parseNumber (const juce::String& text, double& out)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789+-.eE"))
        return false;
    out = t.getDoubleValue();
    return std::isfinite (out);
}

// Sets a parameter to exactly the raw value it had when saved. The raw
// value passes through the normalised form, whose rounding can land a step
// beside it; one of that form's near neighbours gives it back bit for bit.
void setRawValue (juce::RangedAudioParameter& p, const std::atomic<float>& now, float raw)
{
    const float start = p.convertTo0to1 (raw);
    p.setValueNotifyingHost (start);
    for (int step = 1; step <= 16 && now.load() != raw; ++step)
        for (float direction : { 1.0f, -1.0f })
        {
            float n = start;
            for (int i = 0; i < step; ++i)
                n = std::nextafter (n, direction);
            if (n < 0.0f || n > 1.0f)
                continue;
            p.setValueNotifyingHost (n);
            if (now.load() == raw)
                return;
        }
    if (now.load() != raw)
        p.setValueNotifyingHost (start);
}
} // namespace

Vced clampVced (const Vced& voice) noexcept
{
    // The name's characters as a bank's voices read them, so a voice held
    // here packs into a bank and reads back the same.
    Vced v;
    for (int i = 0; i < oplt::voiceBytes; ++i)
        v[(size_t) i] = i < oplt::voiceParameterCount ? (juce::uint8) oplt::clampVoiceValue (i, voice[(size_t) i])
                                                      : brimvale::vcedNameCharacter (voice[(size_t) i]);
    return v;
}

Vced makeInitVoice() { return nativeStartVoice(); }

juce::String vcedName (const Vced& voice) { return oplt::getVoiceName (voice).trim(); }

namespace
{
constexpr int starterBankIndex = 8;

std::array<Vced, bankSize> unpackedBank (const oplt::Bank& packed)
{
    std::array<Vced, bankSize> voices;
    for (int v = 0; v < bankSize; ++v)
        voices[(size_t) v] = clampVced (oplt::voiceFromBank (packed, v));
    return voices;
}

const std::array<Vced, bankSize>& initBank()
{
    static const auto voices = [] {
        std::array<Vced, bankSize> b;
        b.fill (makeInitVoice());
        return b;
    }();
    return voices;
}

// A state written before banks were numbered: its bank was the one that
// played, and it held a bank of its own once it had a name or other voices.
bool heldUserBankBefore (const juce::String& name, const std::array<Vced, bankSize>& voices)
{
    return name.isNotEmpty() || voices != initBank();
}

// A client whose library is bound and reports a connected master.
bool hasMaster (const MtsClient* client) noexcept
{
    return client != nullptr && client->library != nullptr && client->library->masterRunning();
}
} // namespace

//==============================================================================
OPLTAudioProcessor::OPLTAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "OPLT", makeLayout()),
      tuningClient (createMtsClient(), &destroyMtsClient)
{
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            defaultValues.push_back (parameters.getRawParameterValue (ranged->getParameterID())->load());
    bindFxParameters (rack, parameters);
    functionValues = bindFunctionParameters (parameters);
    bindVoiceParameters();

    for (int n = 0; n < 128; ++n)
        equalTemperament[(size_t) n] = (float) (440.0 * std::pow (2.0, (n - 69) / 12.0));
    // A tuning master, while one runs, tunes and filters the native engine's
    // notes ahead of its own table (0 leaves the note to the table). Both
    // answer without allocating or locking.
    engine.tuning.frequencyProvider = [this] (int note) { return noteFrequencyHook (note); };
    engine.tuning.noteFilter = [this] (int note) { return noteFilterHook (note); };
    bank = initBank();
    // A new instance plays the starter bank's first voice.
    currentVoice = editedVoice = clampVced (oplt::voiceFromBank (store.bankData (0), 0));
    voiceIsBankSlot = true;
    // The engine starts with its own voice: until the first block takes the
    // current one, the display names that.
    updateNativeLcd();
    loadVoice();

    mono.assign (monoChunk, 0.0f);
    monoRight.assign (monoChunk, 0.0f);
    for (auto* m : { &received, &passed, &chordEvents, &keyEvents })
        m->ensureSize ((size_t) reservedMidiBytes);
    rack.prepare (48000.0, monoChunk);
    startTimer (100);
}

OPLTAudioProcessor::~OPLTAudioProcessor() { stopTimer(); }

bool OPLTAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return layouts.inputBuses.isEmpty()
           && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void OPLTAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const juce::ScopedLock sl (getCallbackLock());
    engine.setSampleRate (sampleRate);
    host.setSampleRate (sampleRate);
    const auto size = (size_t) juce::jmax (maximumBlockSize, monoChunk);
    mono.assign (size, 0.0f);
    monoRight.assign (size, 0.0f);
    rack.prepare (sampleRate, (int) size);
    for (auto* m : { &received, &passed, &chordEvents, &keyEvents })
        m->ensureSize ((size_t) reservedMidiBytes);
    soundingNotes.reset();
    masterGain.reset (sampleRate > 0.0 ? sampleRate : 48000.0, 0.03);
    masterGain.setCurrentAndTargetValue (
        juce::Decibels::decibelsToGain (juce::jlimit (-12.0f, 12.0f, readValue (functionValues[fnMasterVolume]))));
    resetPending = false;
}

void OPLTAudioProcessor::reset() { resetPending = true; }

void OPLTAudioProcessor::copyReceivedMidi (const juce::MidiBuffer& midi, int receiveChannel) noexcept
{
    received.clear();
    for (const auto event : midi)
    {
        const auto* d = event.data;
        const int n = event.numBytes;
        if (n <= 0 || d[0] < 0x80 || d[0] >= 0xf0)
        {
            addMidiWithinRoom (received, d, n, event.samplePosition);
            continue;
        }
        // Channel messages: only the receive channel's (any in omni), all as channel 1.
        if (receiveChannel != 0 && (d[0] & 0x0f) + 1 != receiveChannel)
            continue;
        const juce::uint8 bytes[3] = { (juce::uint8) (d[0] & 0xf0), n > 1 ? d[1] : (juce::uint8) 0,
                                       n > 2 ? d[2] : (juce::uint8) 0 };
        addMidiWithinRoom (received, bytes, juce::jmin (n, 3), event.samplePosition);
    }
}

void OPLTAudioProcessor::mergeEditorKeys (int blockLength) noexcept
{
    // The editor's keyboard state takes the block's note messages (it shows
    // them), and the keys clicked on screen join the block. Only the note
    // messages go through it, copied into room reserved beforehand, so
    // nothing here allocates; it keeps its lock while it does both.
    const auto isKeyMessage = [] (const juce::MidiMessageMetadata& e) {
        const int type = e.numBytes == 3 ? e.data[0] & 0xf0 : 0;
        return type == 0x80 || type == 0x90 || (type == 0xb0 && e.data[1] == 123);
    };
    keyEvents.clear();
    for (const auto event : received)
        if (isKeyMessage (event))
            addMidiWithinRoom (keyEvents, event.data, event.numBytes, event.samplePosition);
    keyboardState.processNextMidiBuffer (keyEvents, 0, blockLength, true);
    // What the state added are the clicked keys: the block's own copies come
    // first among equal times and in their order, so they are matched off in turn.
    passed.clear();
    auto own = received.cbegin();
    const auto nextOwn = [&] {
        while (own != received.cend() && ! isKeyMessage (*own))
            ++own;
    };
    nextOwn();
    for (const auto event : keyEvents)
    {
        if (own != received.cend())
        {
            const auto mine = *own;
            if (mine.samplePosition == event.samplePosition && mine.numBytes == event.numBytes
                && std::equal (event.data, event.data + event.numBytes, mine.data))
            {
                ++own;
                nextOwn();
                continue;
            }
        }
        addMidiWithinRoom (passed, event.data, event.numBytes, event.samplePosition);
    }
    for (const auto event : passed)
        addMidiWithinRoom (received, event.data, event.numBytes, event.samplePosition);
}

void OPLTAudioProcessor::renderMono (float* out, int count) noexcept
{
    std::fill (out, out + count, 0.0f);
    for (int start = 0; start < count; start += NativeFmEngine::maxBlock)
        engine.render (out + start, juce::jmin (NativeFmEngine::maxBlock, count - start));
    engine.dcBlock (out, count);
}

void OPLTAudioProcessor::updateNativeLcd() noexcept
{
    char name[oplt::nameLength + 1] {};
    for (int i = 0; i < oplt::nameLength; ++i)
    {
        const auto c = host.voice()[(size_t) (oplt::nameOffset + i)];
        name[i] = c >= 32 && c <= 126 ? (char) c : ' ';
    }
    engine.setLcdLines ("NATIVE FM ENGINE", name);
    LcdText text;
    formatLcdLine (text.lines[0], engine.lcdLine (0));
    formatLcdLine (text.lines[1], engine.lcdLine (1));
    nativeLcd.publish (text);
}

void OPLTAudioProcessor::getLcdText (char* line1, char* line2)
{
    if (store.hasFirmware() && host.isBooted())
    {
        host.getLcdText (line1, line2);
        return;
    }
    nativeLcd.take (shownNativeLcd);
    std::memcpy (line1, shownNativeLcd.lines[0], 17);
    std::memcpy (line2, shownNativeLcd.lines[1], 17);
}

void OPLTAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    if (resetPending.exchange (false))
    {
        engine.allNotesOff (true);
        rack.reset();
    }
    const bool emulator = host.beginBlock();
    // Each whole voice in turn: both engines take it at once, and it is what
    // they were last sent of every parameter. This comes before the block's
    // MIDI, so that a parameter change or a voice dump arriving with it acts
    // on the voice that plays from now on, not on the one it replaces.
    const bool native = ! host.firmwarePresent();
    const int whole = toEngine.takeAll ([this, native] (const Vced& voice) {
        engine.setVoice (voice);
        host.setVoice (voice);
        std::copy (voice.begin(), voice.begin() + oplt::voiceParameterCount, lastSent.begin());
        if (native)
            updateNativeLcd();
    });
    if (host.takeNativeDisplayRequest() && native)
        updateNativeLcd();
    if (whole > 0)
        wholeVoicesTaken.fetch_add (whole, std::memory_order_relaxed);
    // Then each voice parameter moved since the last block, as one edit.
    if (! voiceLoading.load (std::memory_order_acquire))
        sendVoiceEdits (emulator);

    const int receiveChannel =
        juce::jlimit (0, 16, (int) std::lround (juce::jlimit (0.0f, 16.0f, readValue (functionValues[fnMidiChannel]))));
    copyReceivedMidi (midi, receiveChannel);
    midi.clear();
    mergeEditorKeys (juce::jmax (1, buffer.getNumSamples()));
    rack.runChordPass (received, passed, chordEvents);
    // What sounds, the chord unit's notes included, for the editor's keyboard:
    // notes on and off, and all notes off, which releases every lit key (a
    // three-byte message fits a MidiMessage without allocating).
    for (const auto event : received)
        if (event.numBytes == 3
            && ((event.data[0] & 0xe0) == 0x80 || ((event.data[0] & 0xf0) == 0xb0 && event.data[1] == 123)))
            soundingNotes.processNextMidiEvent (juce::MidiMessage (event.data[0], event.data[1], event.data[2]));

    const auto functions = readFunctionSettings (functionValues);
    engine.settings = nativeSettingsFromFunctions (functions);
    engine.memoryProtect = functions.memoryProtect;
    engine.dcCutoffHz = juce::jlimit (0.0f, 20.0f, readValue (functionValues[fnDcBlock]));
    host.setFunctionSettings (functions);

    // Every event before the block is rendered: the engine acts on them all first.
    bool voiceChanged = false, sysEx = false;
    for (const auto event : received)
    {
        // The native engine follows every event, so it can take over at any block.
        voiceChanged = engine.handleMidi (event.data, event.numBytes) || voiceChanged;
        sysEx = sysEx || (event.numBytes > 0 && event.data[0] == 0xf0);
        if (emulator)
            host.handleMidi (event.data, event.numBytes);
    }
    if (voiceChanged)
        fromEngine.publish (engine.getVoice());
    if (sysEx) // tuning messages come as SysEx; nothing else retunes the table
    {
        bool differs = false;
        for (size_t n = 0; n < 128 && ! differs; ++n)
            differs = std::abs (engine.tuning.frequencies[n] - equalTemperament[n]) > 1.0e-4f * equalTemperament[n];
        microtuned.store (differs, std::memory_order_relaxed);
    }

    const int channels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    if (channels == 0)
        return;
    masterGain.setTargetValue (
        juce::Decibels::decibelsToGain (juce::jlimit (-12.0f, 12.0f, readValue (functionValues[fnMasterVolume]))));
    for (int start = 0; start < total;)
    {
        const int count = juce::jmin (total - start, (int) mono.size());
        float* left = buffer.getWritePointer (0, start);
        if (emulator)
            host.render (left, count);
        else
            renderMono (left, count);
        float* right = channels > 1 ? buffer.getWritePointer (1, start) : monoRight.data();
        std::copy (left, left + count, right);
        rack.process (left, right, count);
        if (channels == 1)
            for (int i = 0; i < count; ++i)
                left[i] = (left[i] + right[i]) * 0.5f;
        if (masterGain.isSmoothing())
            for (int i = 0; i < count; ++i)
            {
                const float g = masterGain.getNextValue();
                left[i] *= g;
                if (channels > 1)
                    right[i] *= g;
            }
        else if (masterGain.getCurrentValue() != 1.0f)
            for (int c = 0; c < juce::jmin (channels, 2); ++c)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (c, start), masterGain.getCurrentValue(),
                                                       count);
        start += count;
    }
    for (int c = 2; c < channels; ++c)
        buffer.clear (c, 0, total);
}

juce::AudioProcessorEditor* OPLTAudioProcessor::createEditor() { return new OpaltoneEditor (*this); }

const juce::String OPLTAudioProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, bankSize) ? vcedName (playingBank()[(size_t) index]) : juce::String();
}

juce::String OPLTAudioProcessor::getStatusText() const
{
    auto text = host.statusText();
    if (store.hasFirmware())
        return text;
    const auto* client = tuningClient.get();
    if (hasMaster (client))
    {
        text << " - MTS-ESP";
        const auto scale = mtsClientScaleName (client).substring (0, 16).trim();
        if (scale.isNotEmpty())
            text << " (" << scale << ")";
    }
    else if (isMicrotuned())
        text << " - microtuned";
    return text;
}

bool OPLTAudioProcessor::isMicrotuned() const { return microtuned.load (std::memory_order_relaxed); }

double OPLTAudioProcessor::tuningFrequencyFor (const MtsClient* client, int note) noexcept
{
    return hasMaster (client) ? mtsClientNoteFrequency (client, note & 0xff) : 0.0;
}

bool OPLTAudioProcessor::tuningFiltersFor (const MtsClient* client, int note) noexcept
{
    return hasMaster (client) && mtsClientShouldFilterNote (client, note & 0xff);
}

double OPLTAudioProcessor::noteFrequencyHook (int note) const noexcept
{
    return tuningFrequencyFor (tuningClient.get(), note);
}

bool OPLTAudioProcessor::noteFilterHook (int note) const noexcept
{
    return tuningFiltersFor (tuningClient.get(), note);
}

//==============================================================================
bool OPLTAudioProcessor::loadRomFile (const void* data, size_t size, const juce::String& path, juce::String& error)
{
    if (! store.loadFirmware (data, size, path, error))
        return false;
    firmwareLoaded (path);
    return true;
}

bool OPLTAudioProcessor::loadRomFromFile (const juce::String& path, juce::String& error)
{
    if (! store.loadFromFile (path, true))
    {
        error = "That file could not be read as an Opaltone firmware ROM.";
        return false;
    }
    firmwareLoaded (path);
    return true;
}

void OPLTAudioProcessor::firmwareLoaded (const juce::String& path)
{
    // The user chose this file here: a state naming it may read it again.
    rememberChosenFile (path);
    romPath = path;
    host.start();
    handVoiceToEngine();
    stateChanged();
}

void OPLTAudioProcessor::unloadRom()
{
    store.unloadFirmware();
    romPath.clear();
    host.start();
    handVoiceToEngine();
    stateChanged();
}

bool OPLTAudioProcessor::loadVoicesFile (const void* data, size_t size, const juce::String& path, juce::String& error,
                                         juce::int64 fileLength)
{
    const bool hadFactoryVoices = store.hasFactoryVoices();
    if (! store.loadFactoryVoices (data, size, path, error, fileLength))
        return false;
    // The starter bank keeps its place: it moves from 0 to 8.
    if (! hadFactoryVoices && ! userBankActive && bankIndex == 0)
        bankIndex = starterBankIndex;
    rememberChosenFile (path);
    voicesPath = path;
    host.start();
    reloadBankVoice();
    stateChanged();
    return true;
}

void OPLTAudioProcessor::unloadVoices()
{
    store.unloadFactoryVoices();
    voicesPath.clear();
    if (bankIndex == starterBankIndex)
        bankIndex = 0;
    host.start();
    reloadBankVoice();
    stateChanged();
}

void OPLTAudioProcessor::reloadBankVoice()
{
    // An edited or replaced voice is the user's work: only the slot's own
    // voice follows the bank's new contents.
    if (userBankActive || ! voiceIsBankSlot)
        return;
    const auto voice = clampVced (oplt::voiceFromBank (store.bankData (bankIndex), selectedSlot));
    if (voice != currentVoice)
        takeBankVoice (voice);
    else
        handVoiceToEngine();
}

void OPLTAudioProcessor::setCurrentVoice (const Vced& voice)
{
    voiceIsBankSlot = false;
    currentVoice = editedVoice = clampVced (voice);
    loadVoice();
    stateChanged();
}

void OPLTAudioProcessor::loadVoice()
{
    // The parameters take the whole voice while the audio thread leaves them
    // alone; the voice then goes to the engines whole, and the values they
    // were last sent become its own, so none of its bytes goes again as an edit.
    voiceLoading.store (true, std::memory_order_release);
    setVoiceParameters (editedVoice);
    handVoiceToEngine();
    voiceLoading.store (false, std::memory_order_release);
}

void OPLTAudioProcessor::sendVoiceEdits (bool emulator) noexcept
{
    for (const auto& row : voiceRows)
    {
        if (row.value == nullptr)
            continue;
        const auto v = (juce::uint8) boundValue (row);
        auto& last = lastSent[(size_t) row.index];
        if (v == last)
            continue;
        last = v;
        engine.setVoiceByte (row.index, v);
        host.setVoiceParameter (row.index, v, emulator);
        voiceEditsSent.fetch_add (1, std::memory_order_relaxed);
    }
}

void OPLTAudioProcessor::bindVoiceParameters()
{
    for (const auto& row : oplt::voiceParamTable())
    {
        const auto id = makeIndexedParamId (row.index);
        auto& bound = voiceRows[(size_t) row.index];
        bound.index = row.index;
        bound.parameter = parameters.getParameter (id);
        bound.value = parameters.getRawParameterValue (id);
        jassert (bound.parameter != nullptr && bound.value != nullptr);
    }
}

int OPLTAudioProcessor::boundValue (const BoundVoiceParameter& row) noexcept
{
    // The nearest whole number, halves away from zero; a value that is no
    // number or lies beyond the 32-bit range counts as 0.
    return oplt::voiceValueFromLive (row.index, row.value != nullptr ? (double) row.value->load() : 0.0);
}

void OPLTAudioProcessor::setVoiceParameters (const Vced& voice)
{
    for (const auto& row : voiceRows)
        if (row.parameter != nullptr && boundValue (row) != voice[(size_t) row.index])
            row.parameter->setValueNotifyingHost (row.parameter->convertTo0to1 ((float) voice[(size_t) row.index]));
    seenEdits = voice;
}

Vced OPLTAudioProcessor::getEditedVced() const
{
    // Every live value is laid over the voice within its range; the name and
    // any byte without a parameter stay as the voice holds them.
    auto voice = editedVoice;
    for (const auto& row : voiceRows)
        if (row.value != nullptr)
            voice[(size_t) row.index] = (juce::uint8) boundValue (row);
    return voice;
}

void OPLTAudioProcessor::setVoiceParameter (int byteIndex, int value)
{
    if (! juce::isPositiveAndBelow (byteIndex, oplt::voiceBytes))
        return;
    editedVoice = getEditedVced();
    editedVoice[(size_t) byteIndex] =
        (juce::uint8) (byteIndex < oplt::voiceParameterCount ? oplt::clampVoiceValue (byteIndex, value)
                                                             : juce::jlimit (0, 127, value));
    seenEdits = editedVoice;
    voiceIsBankSlot = voiceIsBankSlot && editedVoice == currentVoice;
    // A value byte moves its parameter, which the next block sends as one
    // edit; the name has no parameter and goes with the whole voice.
    if (byteIndex < oplt::voiceParameterCount)
    {
        if (auto* p = voiceRows[(size_t) byteIndex].parameter)
            p->setValueNotifyingHost (p->convertTo0to1 ((float) editedVoice[(size_t) byteIndex]));
    }
    else
        loadVoice();
    stateChanged();
}

void OPLTAudioProcessor::followHostEdits()
{
    // A host (automation, its own controls) moves the voice parameters
    // directly: the edited voice, the bank link and the editor follow.
    const auto edited = getEditedVced();
    if (edited == seenEdits)
        return;
    seenEdits = editedVoice = edited;
    voiceIsBankSlot = voiceIsBankSlot && editedVoice == currentVoice;
    stateChanged();
}

bool OPLTAudioProcessor::importBankSysEx (const void* data, size_t size, const juce::String& newBankName)
{
    oplt::Bank packed;
    if (! oplt::findBankSysEx (data, size, packed))
        return false;
    userBankBytes = packed;
    bank = unpackedBank (packed);
    // A bank without a name of its own keeps the one it had.
    if (newBankName.isNotEmpty())
        bankName = newBankName;
    userBankHeld = userBankActive = true;
    selectedSlot = 0;
    takeBankVoice (bank[0]);
    return true;
}

void OPLTAudioProcessor::takeBankVoice (const Vced& voice)
{
    setCurrentVoice (voice);
    voiceIsBankSlot = true;
}

void OPLTAudioProcessor::selectBankVoice (int bankNumber, int voice)
{
    bankIndex = juce::jlimit (0, starterBankIndex, bankNumber);
    selectedSlot = juce::jlimit (0, bankSize - 1, voice);
    userBankActive = false;
    takeBankVoice (oplt::voiceFromBank (store.bankData (bankIndex), selectedSlot));
}

void OPLTAudioProcessor::selectUserVoice (int voice)
{
    if (! userBankHeld)
        return;
    selectedSlot = juce::jlimit (0, bankSize - 1, voice);
    userBankActive = true;
    takeBankVoice (bank[(size_t) selectedSlot]);
}

void OPLTAudioProcessor::selectProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, bankSize))
        return;
    if (userBankActive)
        selectUserVoice (index);
    else
        selectBankVoice (bankIndex, index);
}

std::array<Vced, bankSize> OPLTAudioProcessor::playingBank() const
{
    return userBankActive ? bank : unpackedBank (store.bankData (bankIndex));
}

juce::MemoryBlock OPLTAudioProcessor::exportBankSysEx() const
{
    auto packed = userBankActive ? userBankBytes : store.bankData (bankIndex);
    oplt::packVoice (getEditedVced(), packed.data() + (size_t) selectedSlot * oplt::packedVoiceBytes);
    return oplt::makeBankSysEx (packed);
}

void OPLTAudioProcessor::adoptVoiceFromMidi()
{
    // The slot has one reader: the message thread (a state saved elsewhere,
    // by a host's own thread, keeps the voice as the message thread last took it).
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    Vced voice;
    if (fromEngine.take (voice))
        setCurrentVoice (voice);
}

void OPLTAudioProcessor::handVoiceToEngine() { toEngine.publish (getEditedVced()); }

void OPLTAudioProcessor::stateChanged()
{
    ++stateVersion;
    sendChangeMessage();
    updateHostDisplay();
}

//==============================================================================
// The state: an "OPLTSTATE" tree, as XML in JUCE's binary wrapper. Its root
// holds the selection ("bank", "prog", "userActive"), the edited voice
// ("vced", 155 bytes), the user bank while there is one ("userbank", 32
// packed voices, and "userbankname") and the two file paths; its "FX" and
// "FN" children hold every effect and function parameter by id.
void OPLTAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    adoptVoiceFromMidi();
    const auto edited = getEditedVced();
    juce::ValueTree state (stateType);
    state.setProperty ("bank", bankIndex, nullptr);
    state.setProperty ("prog", selectedSlot, nullptr);
    state.setProperty ("userActive", userBankActive, nullptr);
    state.setProperty ("vced", juce::MemoryBlock (edited.data(), edited.size()).toBase64Encoding(), nullptr);
    if (userBankHeld)
    {
        const auto packed = packedUserBank();
        state.setProperty ("userbank", juce::MemoryBlock (packed.data(), packed.size()).toBase64Encoding(), nullptr);
        state.setProperty ("userbankname", bankName, nullptr);
    }
    if (romPath.isNotEmpty())
        state.setProperty ("romPath", romPath, nullptr);
    if (voicesPath.isNotEmpty())
        state.setProperty ("voicesPath", voicesPath, nullptr);
    for (const char* prefix : { "fx", "fn" })
    {
        juce::ValueTree child (juce::String (prefix).toUpperCase());
        for (auto* p : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
                ranged != nullptr && ranged->getParameterID().startsWith (prefix))
                // The plain value of the normalised one, snapped to a legal value.
                child.setProperty (ranged->getParameterID(),
                                   (double) ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())),
                                   nullptr);
        state.appendChild (child, nullptr);
    }
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void OPLTAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes))
    {
        if (xml->hasTagName (stateType))
        {
            settleAttributesForValueTree (*xml);
            if (restoreTree (juce::ValueTree::fromXml (*xml)))
                return;
        }
        else if (xml->hasTagName (elementStateTag))
        {
            restoreElementState (*xml);
            return;
        }
    }
    restoreFixedLayout (static_cast<const juce::uint8*> (data), (size_t) sizeInBytes);
}

bool OPLTAudioProcessor::restoreTree (const juce::ValueTree& state)
{
    if (! state.isValid() || ! state.hasType (stateType))
        return false;
    Vced voice;
    if (! decodeStateBytes (state.getProperty ("vced").toString(), voice.data(), voice.size()))
        return false;

    bankIndex = juce::jlimit (0, starterBankIndex, (int) state.getProperty ("bank", 0));
    selectedSlot = juce::jlimit (0, bankSize - 1, (int) state.getProperty ("prog", 0));
    const bool active = (bool) state.getProperty ("userActive", false);
    restorePaths (state.getProperty ("romPath").toString(), state.getProperty ("voicesPath").toString());

    // A user bank only with all its bytes; without one, none plays.
    oplt::Bank packed;
    userBankHeld = state.hasProperty ("userbank")
                   && decodeStateBytes (state.getProperty ("userbank").toString(), packed.data(), packed.size());
    userBankBytes = userBankHeld ? packed : oplt::Bank {};
    bank = userBankHeld ? unpackedBank (packed) : initBank();
    bankName = userBankHeld ? state.getProperty ("userbankname", "USER").toString() : juce::String();
    userBankActive = active && userBankHeld;

    // The voice as it was saved, edits and all; it is the bank slot's own
    // voice (and follows new factory voices) when it equals that.
    currentVoice = editedVoice = clampVced (voice);
    voiceIsBankSlot = currentVoice == playingBank()[(size_t) selectedSlot];
    loadVoice();

    // Parameters the children leave out, and values that are not finite,
    // keep what they had.
    for (const char* prefix : { "fx", "fn" })
    {
        const auto child = state.getChildWithName (juce::String (prefix).toUpperCase());
        if (! child.isValid())
            continue;
        for (auto* p : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
                ranged != nullptr && ranged->getParameterID().startsWith (prefix))
            {
                double value = 0.0;
                if (child.hasProperty (ranged->getParameterID())
                    && readNumber (child.getProperty (ranged->getParameterID()).toString(), value))
                    setRawValue (*ranged, *parameters.getRawParameterValue (ranged->getParameterID()),
                                 ranged->getNormalisableRange().snapToLegalValue ((float) value));
            }
    }
    stateChanged();
    return true;
}

void OPLTAudioProcessor::restoreFixedLayout (const juce::uint8* data, size_t size)
{
    // The fixed layout of the earliest states: "TLPO", 155 voice bytes and,
    // when 8 more follow, the bank and the voice index (little-endian).
    constexpr size_t voiceAt = 4, indexesAt = voiceAt + oplt::voiceBytes;
    if (size < indexesAt || juce::ByteOrder::littleEndianInt (data) != 0x4F504C54u)
        return;
    Vced voice;
    std::copy (data + voiceAt, data + indexesAt, voice.begin());
    if (size >= indexesAt + 8)
    {
        bankIndex = juce::jlimit (0, starterBankIndex, (int) juce::ByteOrder::littleEndianInt (data + indexesAt));
        selectedSlot = juce::jlimit (0, bankSize - 1, (int) juce::ByteOrder::littleEndianInt (data + indexesAt + 4));
    }
    setCurrentVoice (voice);
    voiceIsBankSlot = currentVoice == playingBank()[(size_t) selectedSlot];
}

void OPLTAudioProcessor::restorePaths (const juce::String& newRomPath, const juce::String& newVoicesPath)
{
    // A file is read again only when the user chose it on this computer: a
    // state made elsewhere names someone else's files, and a state is no
    // choice of the user's. A file already loaded stays, and names its path;
    // otherwise the path is kept as the state gives it, read or not, so the
    // project keeps its link.
    bool loaded = false;
    const auto readIfChosen = [this, &loaded] (const juce::String& path, bool firmware) {
        if (path.isEmpty() || (firmware ? store.hasFirmware() : store.hasFactoryVoices()))
            return;
        if (wasChosenHere (path))
            loaded = store.loadFromFile (path, firmware) || loaded;
        else
            brimvale::noteNotChosenHere (firmware ? "a firmware image" : "a factory voice file", path);
    };
    readIfChosen (newRomPath, true);
    readIfChosen (newVoicesPath, false);
    romPath = store.hasFirmware() ? store.firmwarePath() : newRomPath;
    voicesPath = store.hasFactoryVoices() ? store.voicesPath() : newVoicesPath;
    if (loaded)
        host.start();
}

oplt::Bank OPLTAudioProcessor::packedUserBank() const { return userBankBytes; }

//==============================================================================
// The form this project wrote before: one "Opaltone" element with the voice,
// its edited copy and the user bank as hexadecimal text, and the host
// parameters that differed from a new instance's as attributes of "Params".
void OPLTAudioProcessor::restoreElementState (const juce::XmlElement& xml)
{
    // Everything is read first; a state with any part missing or damaged
    // changes nothing.
    Vced voice, edited;
    std::array<Vced, bankSize> newBank;
    const auto* voiceElement = xml.getChildByName ("Voice");
    const auto* editedElement = xml.getChildByName ("Edited");
    const auto* bankElement = xml.getChildByName ("Bank");
    if (voiceElement == nullptr || editedElement == nullptr || bankElement == nullptr
        || bankElement->getNumChildElements() != bankSize
        || ! fromHex (voiceElement->getAllSubText(), voice.data(), 155)
        || ! fromHex (editedElement->getAllSubText(), edited.data(), 155))
        return;
    int slot = 0;
    for (const auto* child : bankElement->getChildIterator())
        if (! child->hasTagName ("Voice") || ! fromHex (child->getAllSubText(), newBank[(size_t) slot++].data(), 155))
            return;

    for (auto& v : newBank)
        v = clampVced (v);
    bank = newBank;
    for (int v = 0; v < bankSize; ++v)
        oplt::packVoice (bank[(size_t) v], userBankBytes.data() + (size_t) v * oplt::packedVoiceBytes);
    bankName = xml.getStringAttribute ("bankName");
    selectedSlot = juce::jlimit (0, bankSize - 1, xml.getIntAttribute ("slot"));
    bankIndex = juce::jlimit (0, starterBankIndex, xml.getIntAttribute ("bankIndex"));
    const auto userBank = xml.getStringAttribute ("userBank");
    if (userBank.isEmpty())
        userBankHeld = userBankActive = heldUserBankBefore (bankName, bank);
    else
    {
        userBankHeld = userBank == "active" || userBank == "held";
        // Active only with a bank to play from.
        userBankActive = userBank == "active";
    }
    currentVoice = clampVced (voice);
    editedVoice = clampVced (edited);
    restorePaths (xml.getStringAttribute ("romPath"), xml.getStringAttribute ("voicesPath"));
    voiceIsBankSlot = editedVoice == currentVoice && currentVoice == playingBank()[(size_t) selectedSlot];

    // A parameter the state leaves out is at its default; a value that is not
    // a finite number is left out.
    const auto* params = xml.getChildByName (elementParamsTag);
    const auto& all = getParameters();
    for (int i = 0; i < all.size(); ++i)
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
            p != nullptr && ! isVoiceParameterId (p->getParameterID()))
        {
            double value = 0.0;
            const bool stored = params != nullptr && params->hasAttribute (p->getParameterID())
                                && parseNumber (params->getStringAttribute (p->getParameterID()), value);
            setRawValue (*p, *parameters.getRawParameterValue (p->getParameterID()),
                         stored ? (float) value : defaultValues[(size_t) i]);
        }
    loadVoice();
    stateChanged();
}
} // namespace brvl_opaltone
