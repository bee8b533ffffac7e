#include "hosted/opaltone/OpaltoneProcessor.h"

#include "engine/OpaltoneVoices.h"
#include "engine/PatchFiles.h"
#include "hosted/opaltone/OpaltoneEditor.h"

namespace brvl_opaltone
{
namespace
{
constexpr juce::uint8 operatorMaxima[21] = { 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                             3,  3,  7,  3,  7,  99, 1,  31, 99, 14 };
constexpr juce::uint8 commonMaxima[19] = { 99, 99, 99, 99, 99, 99, 99, 99, 31, 7, 1, 99, 99, 99, 99, 1, 5, 7, 48 };

juce::uint8 maximumOf (int index) noexcept
{
    if (index < 126)
        return operatorMaxima[index % 21];
    if (index < 145)
        return commonMaxima[index - 126];
    return 127;
}

// State: one XML element with the voices as hexadecimal text.
constexpr const char* stateTag = "Opaltone";

juce::String toHex (const juce::uint8* data, size_t size) { return juce::String::toHexString (data, (int) size, 0); }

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
} // namespace

Vced clampVced (const Vced& voice) noexcept
{
    Vced v;
    for (int i = 0; i < 155; ++i)
        v[(size_t) i] = juce::jmin (voice[(size_t) i], maximumOf (i));
    return v;
}

Vced makeInitVoice()
{
    Vced v {};
    for (int op = 0; op < 6; ++op)
    {
        juce::uint8* b = v.data() + op * 21;
        for (int i = 0; i < 4; ++i)
            b[i] = 99;
        b[4] = b[5] = b[6] = 99;
        b[8] = 39;                // break point C3
        b[16] = op == 5 ? 99 : 0; // operator 1 (the last block) alone
        b[18] = 1;
        b[20] = 7;
    }
    for (int i = 0; i < 4; ++i)
    {
        v[(size_t) (126 + i)] = 99;
        v[(size_t) (130 + i)] = 50;
    }
    v[136] = 1;
    v[137] = 35;
    v[141] = 1;
    v[143] = 3;
    v[144] = 24;
    const char* name = "INIT VOICE";
    for (int i = 0; i < 10; ++i)
        v[(size_t) (145 + i)] = (juce::uint8) name[i];
    return v;
}

juce::String vcedName (const Vced& voice) { return brimvale::makeVcedVoice (voice.data()).name.trim(); }

juce::MemoryBlock makeSingleVoiceSysEx (const Vced& voice)
{
    juce::MemoryBlock block (163);
    auto* b = static_cast<juce::uint8*> (block.getData());
    const juce::uint8 head[6] = { 0xf0, 0x43, 0x00, 0x00, 0x01, 0x1b };
    std::copy (std::begin (head), std::end (head), b);
    for (size_t i = 0; i < 155; ++i)
        b[6 + i] = voice[i] & 0x7f;
    b[161] = brimvale::opaltoneChecksum (b + 6, 155);
    b[162] = 0xf7;
    return block;
}

//==============================================================================
OPLTAudioProcessor::OPLTAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    const auto init = makeInitVoice();
    bank.fill (init);
    currentVoice = editedVoice = init;
    handVoiceToEngine();
}

OPLTAudioProcessor::~OPLTAudioProcessor() = default;

bool OPLTAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return layouts.inputBuses.isEmpty()
           && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void OPLTAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const juce::ScopedLock sl (getCallbackLock());
    engine.prepare (sampleRate);
}

void OPLTAudioProcessor::reset() { resetPending = true; }

void OPLTAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (resetPending.exchange (false))
        engine.reset();
    if (handoverLock.tryEnter())
    {
        if (voicePending)
        {
            engine.setVoice (pendingVoice);
            voicePending = false;
        }
        handoverLock.exit();
    }

    const int channels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    if (channels == 0)
        return;
    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    int position = 0;
    const auto renderTo = [&] (int end) {
        end = juce::jlimit (position, total, end);
        if (end > position)
            engine.render (left + position, right != nullptr ? right + position : nullptr, end - position);
        position = end;
    };
    // Raw bytes: a MidiMessage made of a long SysEx would allocate here.
    for (const auto metadata : midi)
    {
        renderTo (metadata.samplePosition);
        if (metadata.numBytes < 3 || metadata.data == nullptr)
            continue;
        const int type = metadata.data[0] & 0xf0, a = metadata.data[1] & 0x7f, b = metadata.data[2] & 0x7f;
        if (type == 0x90 && b > 0)
            engine.noteOn (a, b);
        else if (type == 0x80 || type == 0x90)
            engine.noteOff (a);
        else if (type == 0xb0 && a == 64)
            engine.setSustain (b >= 64);
        else if (type == 0xb0 && (a == 120 || a == 123))
            engine.releaseAll();
        else if (type == 0xe0)
            engine.setPitchBend ((float) ((b << 7 | a) - 8192) / 8192.0f * 2.0f);
    }
    renderTo (total);
    for (int c = 2; c < channels; ++c)
        buffer.clear (c, 0, total);
    midi.clear();
}

juce::AudioProcessorEditor* OPLTAudioProcessor::createEditor() { return new OpaltoneEditor (*this); }

const juce::String OPLTAudioProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, bankSize) ? vcedName (bank[(size_t) index]) : juce::String();
}

//==============================================================================
void OPLTAudioProcessor::unloadRom()
{
    // No ROM is ever loaded: the native engine plays the voice as it is.
    handVoiceToEngine();
    stateChanged();
}

void OPLTAudioProcessor::setCurrentVoice (const Vced& voice)
{
    currentVoice = editedVoice = clampVced (voice);
    handVoiceToEngine();
    stateChanged();
}

Vced OPLTAudioProcessor::getEditedVced() const { return clampVced (editedVoice); }

void OPLTAudioProcessor::setVoiceParameter (int byteIndex, int value)
{
    if (! juce::isPositiveAndBelow (byteIndex, 155))
        return;
    editedVoice[(size_t) byteIndex] = (juce::uint8) juce::jlimit (0, (int) maximumOf (byteIndex), value);
    handVoiceToEngine();
    stateChanged();
}

bool OPLTAudioProcessor::importBankSysEx (const void* data, size_t size, const juce::String& newBankName)
{
    std::array<juce::uint8, 4096> packed;
    if (! brimvale::findOpaltoneBulkDump (data, size, packed))
        return false;
    for (size_t v = 0; v < (size_t) bankSize; ++v)
        bank[v] = clampVced (brimvale::unpackVmemVoice (packed.data() + v * 128).image);
    bankName = newBankName;
    selectedSlot = 0;
    setCurrentVoice (bank[0]);
    return true;
}

void OPLTAudioProcessor::selectBankVoice (int index)
{
    if (! juce::isPositiveAndBelow (index, bankSize))
        return;
    selectedSlot = index;
    setCurrentVoice (bank[(size_t) index]);
}

void OPLTAudioProcessor::handVoiceToEngine()
{
    const juce::SpinLock::ScopedLockType sl (handoverLock);
    pendingVoice = editedVoice;
    voicePending = true;
}

void OPLTAudioProcessor::stateChanged()
{
    ++stateVersion;
    sendChangeMessage();
    updateHostDisplay();
}

//==============================================================================
void OPLTAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    juce::XmlElement root (stateTag);
    root.setAttribute ("version", 1);
    root.setAttribute ("bankName", bankName);
    root.setAttribute ("slot", selectedSlot);
    root.createNewChildElement ("Voice")->addTextElement (toHex (currentVoice.data(), 155));
    root.createNewChildElement ("Edited")->addTextElement (toHex (editedVoice.data(), 155));
    auto* bankElement = root.createNewChildElement ("Bank");
    for (const auto& v : bank)
        bankElement->createNewChildElement ("Voice")->addTextElement (toHex (v.data(), 155));
    copyXmlToBinary (root, dest);
}

void OPLTAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    const auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return;

    // Everything is read first; a state with any part missing or damaged
    // changes nothing.
    Vced voice, edited;
    std::array<Vced, bankSize> newBank;
    const auto* voiceElement = xml->getChildByName ("Voice");
    const auto* editedElement = xml->getChildByName ("Edited");
    const auto* bankElement = xml->getChildByName ("Bank");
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
    bankName = xml->getStringAttribute ("bankName");
    selectedSlot = juce::jlimit (0, bankSize - 1, xml->getIntAttribute ("slot"));
    currentVoice = clampVced (voice);
    editedVoice = clampVced (edited);
    handVoiceToEngine();
    stateChanged();
}
} // namespace brvl_opaltone
