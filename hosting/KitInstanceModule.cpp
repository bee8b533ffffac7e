/*
 * Runs one hosted processor in blocks of blockSize inside a per-sample engine: process collects
 * input and plays the previous block's output, and when the block is full runBlock sets parameters
 * and position, renders and keeps the result for the next round. MIDI gathers in a buffer of fixed
 * room until that render. The callback lock keeps rendering apart from preparation, knob sends and
 * restores; the audio thread only tries it. Parameter changes take two steps: the audio thread
 * sets the value and raises a flag, and a timer later tells the parameter's listeners. prepare
 * must run first, since it builds the parameter list both steps share.
 */
#include "hosting/KitInstanceModule.h"
#include "engine/ModuleState.h"

#include <cmath>

namespace brimvale::plugins::kit
{
// A linear search with a cast per parameter, so prepare keeps what it finds in mapped and the
// audio thread never searches. Null when no ranged parameter has the id.
juce::RangedAudioParameter* findPluginParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
}

InstanceModule::InstanceModule (const juce::String& pluginId) : processor (createHostedProcessor (pluginId, 48000.0))
{
    // Both buffers get the same room because runBlock swaps them when a block cannot run, so
    // either may be the one being filled.
    midiBuffer.ensureSize (midiBufferBytes + noteOffReserveBytes);
    heldMidi.ensureSize (midiBufferBytes + noteOffReserveBytes);
}

InstanceModule::~InstanceModule()
{
    // The play head handed over in prepare belongs to this module, so the processor must let go of
    // it before the module is gone.
    stopTimer();
    if (processor != nullptr)
        processor->setPlayHead (nullptr);
}

void InstanceModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    if (processor == nullptr)
        return;

    audioInIndex = info != nullptr ? info->getInputIndex ("audioIn") : -1;
    audioOutIndex = info != nullptr ? info->getOutputIndex ("audioOut") : -1;

    // timerCallback walks mapped and unannounced, so it stays off until both are rebuilt.
    stopTimer();
    mapped.clear();
    auto* tree = parameterTree();
    if (info != nullptr)
        for (size_t i = 0; i < info->params.size(); ++i)
        {
            const auto& param = info->params[i];
            if (param.type == ParamInfo::button)
                continue;
            const auto id = hostedParamId (param);
            if (id.isEmpty())
                continue;
            if (auto* hosted = findPluginParameter (*processor, id))
            {
                // The tree's own parameter type tells the tree of every
                // value set; a plain JUCE parameter only through its
                // listeners, so its raw value is written beside it.
                std::atomic<float>* raw = nullptr;
                if (tree != nullptr && tree->getParameter (id) == hosted
                    && dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (hosted) == nullptr)
                    raw = tree->getRawParameterValue (id);
                // The -1 lies outside the normalised range 0 to 1, so the first block sends every
                // finite value.
                mapped.push_back ({ hosted, (int) i, -1.0f, raw, raw != nullptr ? raw->load() : 0.0f });
            }
        }
    // Flag i belongs to mapped[i]; the two must keep the same order and length.
    unannouncedSize = mapped.size();
    unannounced.reset (new std::atomic<bool>[juce::jmax ((size_t) 1, unannouncedSize)]);
    for (size_t i = 0; i < unannouncedSize; ++i)
        unannounced[i].store (false);
    if (! mapped.empty())
        startTimer (listenerPollMs);

    // Held to the end of the method: a block that comes due meanwhile fails its try and goes
    // silent instead of meeting a half-prepared processor.
    const juce::ScopedLock sl (processor->getCallbackLock());
    processor->releaseResources();
    processor->setRateAndBufferSizeDetails (newSampleRate, blockSize);
    processor->prepareToPlay (newSampleRate, blockSize);
    processor->setPlayHead (&kitPlayHead);

    const int ins = processor->getTotalNumInputChannels(), outs = processor->getTotalNumOutputChannels();
    // At least two channels, and enough for the wider side, as rendering happens in place: 1 in
    // and 1 out gives 2, 4 in and 2 out gives 4, 2 in and 6 out gives 6.
    const int n = ins > 2 ? juce::jmax (ins, outs) : juce::jmax (2, outs);
    blockBuffer.setSize (n, blockSize);
    blockBuffer.clear();
    blockClear = true;
    inputLeft.fill (0.0f);
    inputRight.fill (0.0f);
    outputLeft.fill (0.0f);
    outputRight.fill (0.0f);
    midiBuffer.clear();
    positionInBlock = 0;
    sampleCounter = 0;
}

void InstanceModule::addMidiIfRoom (const juce::uint8* data, int numBytes, int position) noexcept
{
    // Never let the buffer grow on the audio thread: what does not fit is
    // left out, except that note-offs have a reserve of their own.
    if (numBytes <= 0)
        return;
    const int status = data[0] & 0xf0;
    // Messages that end notes: note-off, note-on with velocity 0, and controllers 123 and 120. For
    // example 0x93, 60, 0 masks to 0x90 with a zero third byte, so it may use the reserve. The
    // length checks come before each data byte is read.
    const bool ending = status == 0x80 || (status == 0x90 && numBytes >= 3 && data[2] == 0)
                        || (status == 0xb0 && numBytes >= 2 && (data[1] == 123 || data[1] == 120));
    if (! addMidiWithinRoom (midiBuffer, data, numBytes, position,
                             midiBufferBytes + (ending ? noteOffReserveBytes : 0)))
        ++midiLeftOut;
}

juce::String InstanceModule::getSubtitle() const
{
    return midiLeftOutSubtitle (midiLeftOut.load(), processor.get());
}

// Drops what is queued, then puts all-notes-off at the block's start, so MIDI arriving later in
// the block sorts after it. The processor's own reset is not called.
void InstanceModule::reset()
{
    midiBuffer.clear();
    if (acceptsMidiInput)
    {
        const juce::uint8 off[3] = { 0xb0, 123, 0 };
        addMidiIfRoom (off, 3, 0);
    }
}

// Unlike reset this keeps the queue: notes queued earlier in the block still start, and end at the
// current position.
void InstanceModule::allNotesOff()
{
    if (acceptsMidiInput)
    {
        const juce::uint8 off[3] = { 0xb0, 123, 0 };
        addMidiIfRoom (off, 3, positionInBlock);
    }
}

void InstanceModule::handleMidi (const juce::MidiMessage& message)
{
    if (acceptsMidiInput)
        addMidiIfRoom (message.getRawData(), message.getRawDataSize(), positionInBlock);
}

void InstanceModule::process (const StereoFrame* in, StereoFrame* out)
{
    const auto p = (size_t) positionInBlock;
    if (audioInIndex >= 0)
    {
        inputLeft[p] = in[audioInIndex].left;
        inputRight[p] = in[audioInIndex].right;
    }
    // Read before runBlock can overwrite it, so input taken at position p comes out at p one block
    // later.
    if (audioOutIndex >= 0)
        out[audioOutIndex] = { outputLeft[p], outputRight[p] };
    afterSample (out, positionInBlock);

    if (++positionInBlock >= blockSize)
    {
        positionInBlock = 0;
        if (processor != nullptr)
            runBlock();
    }
}

// Called by runBlock with the callback lock held; the buffer holds the input on entry and the
// output on return.
void InstanceModule::renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processor->processBlock (buffer, midi);
}

void InstanceModule::applyMappedParams()
{
    for (size_t i = 0; i < mapped.size(); ++i)
    {
        auto& m = mapped[i];
        const float v = getParamValue (m.moduleIndex);
        // Snapping first makes the comparison work on legal values: in a linear range 0 to 10 with
        // step 1, knobs at 3.3 and 3.4 both give 0.3, so the second sends nothing.
        const float normalised = m.parameter->convertTo0to1 (m.parameter->getNormalisableRange().snapToLegalValue (v));
        if (normalised == m.lastSent || ! std::isfinite (normalised))
            continue;
        m.parameter->setValue (normalised);
        // The value the tree's listener gives it later, so the processor
        // reads it in this block, and a restore compares with the value
        // that plays, and so moves it.
        if (m.raw != nullptr)
            m.raw->store (m.parameter->convertFrom0to1 (m.parameter->getValue()), std::memory_order_relaxed);
        m.lastSent = normalised;
        // Listeners are not called here; the flag leaves that to timerCallback, and is raised
        // after the value is set so that the poll sees it.
        unannounced[i].store (true, std::memory_order_release);
    }
}

// Sends the knobs at once instead of at the next block. It waits for the callback lock, so it is
// not for the audio thread.
void InstanceModule::sendKnobValues()
{
    if (processor == nullptr || info == nullptr)
        return;
    const juce::ScopedLock sl (processor->getCallbackLock());
    const auto normalisedKnob = [this] (juce::RangedAudioParameter& parameter, const ParamInfo& param) {
        return parameter.convertTo0to1 (parameter.getNormalisableRange().snapToLegalValue (getKnobValue (param.id)));
    };
    // With no list, before prepare or when nothing matched, parameters are looked up by id and
    // compared with the processor's own value, as there is no lastSent.
    if (mapped.empty())
    {
        for (const auto& param : info->params)
            if (param.type != ParamInfo::button && hostedParamId (param).isNotEmpty())
                if (auto* hosted = findPluginParameter (*processor, hostedParamId (param)))
                    if (const float v = normalisedKnob (*hosted, param); std::isfinite (v) && v != hosted->getValue())
                        hosted->setValueNotifyingHost (v);
        return;
    }
    for (auto& m : mapped)
    {
        const float normalised = normalisedKnob (*m.parameter, info->params[(size_t) m.moduleIndex]);
        if (normalised == m.lastSent || ! std::isfinite (normalised))
            continue;
        m.parameter->setValue (normalised);
        // Keeps the next applyMappedParams from sending the same value again.
        m.lastSent = normalised;
        m.parameter->sendValueChangedMessageToListeners (m.parameter->getValue());
        // Read after the notice, because the tree updates its raw value while handling it.
        if (m.raw != nullptr)
            m.heardRaw = m.raw->load();
    }
}

void InstanceModule::timerCallback()
{
    // The flag is cleared before the value is read, so a change landing in between raises it again
    // and is announced at the next poll.
    for (size_t i = 0; i < unannouncedSize && i < mapped.size(); ++i)
        if (unannounced[i].exchange (false, std::memory_order_acq_rel))
        {
            auto& m = mapped[i];
            const float value = m.parameter->getValue();
            if (m.raw != nullptr)
            {
                // The tree passes a notice on to its state and its listeners
                // only when the value differs from its raw one, which the
                // audio thread wrote already: the value it heard last goes
                // back for as long as the call below takes (a block read
                // meanwhile plays that earlier value, as it did before the
                // send), and the tree writes the new value again. A value
                // the audio thread sends meanwhile stays and is announced
                // at the next poll.
                const float plain = m.parameter->convertFrom0to1 (value);
                float expected = plain;
                // Say the tree last heard 0.2 and the audio thread wrote 0.7: 0.2 goes back, and
                // the notice then counts as a change. If the raw value has already moved on to
                // 0.9, the exchange fails and leaves it.
                if (m.heardRaw != plain)
                    m.raw->compare_exchange_strong (expected, m.heardRaw, std::memory_order_relaxed);
                m.heardRaw = plain;
            }
            m.parameter->sendValueChangedMessageToListeners (value);
        }
}

void InstanceModule::runBlock()
{
    auto& lock = processor->getCallbackLock();
    const bool locked = lock.tryEnter();
    if (! locked || processor->isSuspended())
    {
        // The events wait for the next block, at its start: a note-off lost
        // here would leave its note sounding.
        heldMidi.clear();
        // Order is kept though every position becomes 0. Waiting events still count against the
        // room, so a long wait can leave later ones out.
        for (const auto m : midiBuffer)
            heldMidi.addEvent (m.data, m.numBytes, 0);
        midiBuffer.swapWith (heldMidi);
        outputLeft.fill (0.0f);
        outputRight.fill (0.0f);
        // Silent blocks count too, so the counted position does not fall behind the engine.
        sampleCounter += blockSize;
        if (locked)
            lock.exit();
        return;
    }

    // Parameters and position are set before rendering because the processor reads both while it
    // renders.
    applyMappedParams();
    beforeBlock();

    const double r = sampleRate > 0.0 ? sampleRate : 48000.0;
    bool fromHost = false;
    if (playHead != nullptr)
        if (auto pos = playHead->getPosition())
        {
            kitPlayHead.position = *pos;
            fromHost = true;
        }
    if (! fromHost)
        kitPlayHead.position = makeCountedPosition (sampleCounter, r, tempo, transport.transportRunning);

    // Rendering overwrote the buffer, so old output would otherwise reach the processor as input,
    // also on channels beyond the first two.
    if (! blockClear)
        blockBuffer.clear();
    blockClear = true;
    if (processor->getTotalNumInputChannels() >= 1)
    {
        blockBuffer.copyFrom (0, 0, inputLeft.data(), blockSize);
        if (blockBuffer.getNumChannels() >= 2)
            blockBuffer.copyFrom (1, 0, inputRight.data(), blockSize);
    }

    renderInstance (blockBuffer, midiBuffer);
    blockClear = false;
    midiBuffer.clear();

    const float* l = blockBuffer.getReadPointer (0);
    // With a mono processor the second channel may still hold the right input, so the left output
    // feeds both sides.
    const float* rt = processor->getTotalNumOutputChannels() == 1 || blockBuffer.getNumChannels() < 2
                          ? l
                          : blockBuffer.getReadPointer (1);
    for (int i = 0; i < blockSize; ++i)
    {
        // A NaN or infinity becomes silence here and does not spread into the rest of the patch.
        outputLeft[(size_t) i] = std::isfinite (l[i]) ? l[i] : 0.0f;
        outputRight[(size_t) i] = std::isfinite (rt[i]) ? rt[i] : 0.0f;
    }

    sampleCounter += blockSize;
    lock.exit();
}

juce::String InstanceModule::saveExtraState() const
{
    if (processor == nullptr)
        return {};
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state.toBase64Encoding();
}

void InstanceModule::restoreExtraState (const juce::String& text)
{
    juce::MemoryBlock state;
    // Text that does not decode, or decodes to nothing, leaves the processor's current state as it
    // is.
    if (processor == nullptr || ! decodeMemoryBlockBase64 (text, state) || state.getSize() == 0)
        return;
    {
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->setStateInformation (state.getData(), (int) state.getSize());
        // The module's knobs win again at the next block; the tree heard the
        // restored values.
        for (auto& m : mapped)
        {
            m.lastSent = -1.0f;
            if (m.raw != nullptr)
                m.heardRaw = m.raw->load();
        }
    }
    // Comes after the lock is released, so its work costs the audio thread no silent blocks.
    afterStateRestored();
}
} // namespace brimvale::plugins::kit
