/*
 * Runs a block-based audio processor inside a graph that works sample by sample. Each process call
 * stores one input frame and returns the frame computed for the same position one block earlier; a
 * full block goes through processHostedBlock. Incoming MIDI is stamped with its position in that
 * block, and outgoing notes wait in a queue that generateMidi empties against its own clock. The
 * processor's callback lock keeps preparing, side bus switching and state restoring apart from
 * processing. The saved text joins the editor size and the processor's state.
 */
#include "hosting/HostedPluginModule.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "engine/SongPlayer.h"
#include "hosting/HostedEditorHolder.h"

#include <cmath>
#include <cstring>

namespace brimvale::plugins
{
namespace
{
// MemoryBlock's own comparison hands null to memcmp for two empty blocks.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}
} // namespace

ModuleInfo makeHostedModuleInfo (const HostedPluginInfo& info)
{
    ModuleInfo m;
    m.id = info.typeId;
    m.name = info.name;
    m.description = info.description;
    m.category = info.category;
    m.colour = info.colour;
    m.listed = false;
    // prepare looks up "audioIn", "sideIn" and "audioOut" by these ids, so a renamed port would
    // lose its signal.
    if (info.audioIn)
        m.ports.push_back (PortInfo::audioIn ("audioIn", "Audio In"));
    if (info.sideIn)
        m.ports.push_back (PortInfo::audioIn ("sideIn", info.sideInLabel));
    if (info.midiIn)
        m.ports.push_back (PortInfo::midiIn ("midiIn", "Midi In"));
    m.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    if (info.midiOut)
        m.ports.push_back (PortInfo::midiOut ("midiOut", "Midi Out"));
    return m;
}

//==============================================================================
//==============================================================================
HostedPluginModule::HostedPluginModule (const HostedPluginInfo& info)
    : hostedInfo (&info), pluginId (info.id), editorWidth (clampWidth (info.width)),
      editorHeight (clampHeight (info.height))
{
    if (info.createProcessor)
        processor.reset (info.createProcessor());

    if (processor != nullptr)
    {
        // The side bus starts disabled; its width is learnt once here.
        if (info.sideIn && processor->getBusCount (true) >= 2)
        {
            if (auto* bus = processor->getBus (true, 1))
            {
                // A disabled bus reports no channels, so it is enabled just long enough to be
                // measured. The width found here later reserves buffer channels for the side input
                // even while it is off.
                bus->enable (true);
                sideChannelCapacity = bus->getNumberOfChannels();
                bus->enable (false);
            }
        }
        processor->setPlayHead (&hostedPlayHead);
        if (info.sideIn)
            sideSwitch.startTimer (sideSwitchPollMs);
    }
}

HostedPluginModule::~HostedPluginModule()
{
    // Stopped first, so that no switch is started on a card that is being taken apart.
    sideSwitch.stopTimer();
    if (processor != nullptr)
    {
        // The play head is a member of this card, while an editor holder may keep the processor
        // alive after it. A pointer left in place would dangle.
        processor->setPlayHead (nullptr);
        if (prepared)
        {
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->releaseResources();
        }
    }
}

//==============================================================================
void HostedPluginModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    if (info != nullptr)
    {
        audioInIndex = info->getInputIndex ("audioIn");
        sideInIndex = info->getInputIndex ("sideIn");
        audioOutIndex = info->getOutputIndex ("audioOut");
        outputPortCount = juce::jmax (1, info->getNumOutputs());
    }
    else
    {
        // Without port information the card has no inputs and a single output at index 0.
        audioInIndex = sideInIndex = -1;
        audioOutIndex = 0;
        outputPortCount = 1;
    }

    if (processor == nullptr)
        return;

    primaryInputChannels = processor->getBusCount (true) > 0 ? processor->getChannelCountOfBus (true, 0) : 0;
    int side = 0;
    if (hostedInfo->sideIn && processor->getBusCount (true) >= 2)
        if (auto* bus = processor->getBus (true, 1); bus != nullptr && bus->isEnabled())
            side = juce::jmin (bus->getNumberOfChannels(), sideChannelCapacity);
    sideChannelsInUse.store (side);
    outputChannels = processor->getTotalNumOutputChannels();

    // The side input's full width is counted even while the bus is off, so switching it on needs
    // no new buffer. Two main channels, two side channels and two outputs give s = 4 and n = 4;
    // one input and two outputs give 2; a processor without channels still gets 1.
    const int s = primaryInputChannels + sideChannelCapacity;
    const int n = s > 1 ? juce::jmax (s, outputChannels) : juce::jmax (1, outputChannels);
    {
        // Reshaping the buffer and preparing go under the processor's lock: the
        // audio thread may run a block of the old graph meanwhile.
        const juce::ScopedLock sl (processor->getCallbackLock());
        if (blockBuffer.getNumChannels() != n || blockBuffer.getNumSamples() != blockSize)
            blockBuffer.setSize (n, blockSize);
        blockBuffer.clear();
        blockClear = true;
        if (prepared)
            processor->releaseResources();
        processor->setRateAndBufferSizeDetails (newSampleRate, blockSize);
        processor->prepareToPlay (newSampleRate, blockSize);
        processorMidi.clear();
        // Reserves the room once here; addMidiIfRoom keeps within it, so adding MIDI does not
        // allocate on the audio thread.
        processorMidi.ensureSize (midiBufferBytes);
        outputLeft.fill (0.0f);
        outputRight.fill (0.0f);
        positionInBlock = 0;
        prepared = true;
    }
}

void HostedPluginModule::clearBlockBuffer() noexcept
{
    // The flag saves clearing a buffer that is already silent. Whoever writes into the buffer must
    // therefore set it to false.
    if (! blockClear)
    {
        blockBuffer.clear();
        blockClear = true;
    }
}

void HostedPluginModule::addMidiIfRoom (const juce::uint8* data, int numBytes, int position) noexcept
{
    // What would make the buffer grow on the audio thread is left out.
    if (numBytes > 0 && ! addMidiWithinRoom (processorMidi, data, numBytes, position, midiBufferBytes))
        ++midiLeftOut;
}

juce::String HostedPluginModule::getSubtitle() const
{
    return midiLeftOutSubtitle (midiLeftOut.load(), processor.get());
}

void HostedPluginModule::addAllNotesOff (int position) noexcept
{
    for (int channel = 0; channel < 16; ++channel)
    {
        // Controller 123 is MIDI's All Notes Off, and the low four bits of the status pick the
        // channel: channel index 3 gives 0xb3. These messages obey the same room limit as others.
        const juce::uint8 bytes[3] = { (juce::uint8) (0xb0 | channel), 123, 0 };
        addMidiIfRoom (bytes, 3, position);
    }
}

void HostedPluginModule::reset()
{
    outputLeft.fill (0.0f);
    outputRight.fill (0.0f);
    clearBlockBuffer();
    // Emptied before the note-offs are added, so that no queued note can start after them and they
    // find room. positionInBlock is left alone, so the block in progress keeps its length.
    processorMidi.clear();
    addAllNotesOff (0);
    noteOutHead = noteOutCount = 0;
}

void HostedPluginModule::allNotesOff() { addAllNotesOff (positionInBlock); }

void HostedPluginModule::handleMidi (const juce::MidiMessage& message)
{
    // Stamped with the position the next process call writes, which keeps the timing inside the
    // block: at position 10 the message takes effect with the sample at index 10.
    addMidiIfRoom (message.getRawData(), message.getRawDataSize(), positionInBlock);
}

void HostedPluginModule::beginBlock()
{
    sampleIndexInHostBlock = 0;

    // The first block only notes the count, so a change from before the card ran is not passed on
    // as a new one. After that, the follower is told only when the count moves.
    if (! songTransportTaken)
    {
        lastSongTransportCount = transport.transportChangeCount;
        songTransportTaken = true;
    }
    else if (transport.transportChangeCount != lastSongTransportCount)
    {
        if (auto* follower = dynamic_cast<TransportFollower*> (processor.get()))
            follower->setSongPlaying (transport.transportRunning);
        lastSongTransportCount = transport.transportChangeCount;
    }

    if (hostedInfo->sideIn && prepared && sideInIndex >= 0)
    {
        // Compares what is plugged in with what the processor is set up for. Outside offline
        // rendering, sideChangePending lets through one request at a time, until
        // setSideInputEnabled has finished.
        const bool connected = sideInIndex < maxConnectedInputs && inputConnected[sideInIndex];
        // An offline render may wait, and the thread that would run the
        // switch may be the one rendering: it switches at once.
        if (connected != (sideChannelsInUse.load() > 0) && transport.nonRealtime)
            setSideInputEnabled (connected);
        else if (connected != (sideChannelsInUse.load() > 0) && ! sideChangePending.exchange (true))
        {
            // The value is stored before the request flag, so whoever sees the flag finds the
            // matching value.
            sideSwitch.wanted.store (connected);
            sideSwitch.requested.store (true);
        }
    }
}

void HostedPluginModule::setSideInputEnabled (bool enabled)
{
    if (processor != nullptr)
    {
        // While this lock is held, processHostedBlock cannot take it and plays a silent block
        // instead of waiting.
        const juce::ScopedLock sl (processor->getCallbackLock());
        // The processor is released, its second bus switched and prepared
        // again, so it lays out its buffers for the buses it now has. The
        // switch is only ever asked for on a prepared card.
        if (processor->getBusCount (true) >= 2)
        {
            if (prepared)
                processor->releaseResources();
            if (auto* bus = processor->getBus (true, 1))
            {
                bus->enable (enabled);
                // Limited to the width the block buffer was sized for; 0 tells process to write no
                // side input.
                sideChannelsInUse.store (enabled ? juce::jmin (bus->getNumberOfChannels(), sideChannelCapacity) : 0);
            }
            if (prepared)
            {
                processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
                processor->prepareToPlay (sampleRate, blockSize);
            }
        }
    }
    // Cleared last, and also when there was nothing to switch; if it stayed set, beginBlock could
    // never ask for another switch.
    sideChangePending.store (false);
}

//==============================================================================
void HostedPluginModule::process (const StereoFrame* in, StereoFrame* out)
{
    if (prepared && blockBuffer.getNumChannels() > 0)
    {
        const StereoFrame silence;
        const auto& primary = audioInIndex >= 0 ? in[audioInIndex] : silence;
        const int channels = blockBuffer.getNumChannels();
        const int p = positionInBlock;
        // A mono input takes the average of both sides: left 0.6 and right 0.2 give 0.4.
        if (primaryInputChannels == 1)
        {
            blockBuffer.setSample (0, p, (primary.left + primary.right) * 0.5f);
            blockClear = false;
        }
        else if (primaryInputChannels >= 2 && channels >= 2)
        {
            blockBuffer.setSample (0, p, primary.left);
            blockBuffer.setSample (1, p, primary.right);
            blockClear = false;
        }
        const int side = sideChannelsInUse.load (std::memory_order_relaxed);
        // Side channels follow directly after the main ones: with a stereo main input they are
        // channels 2 and 3, with a mono one they start at 1. A side bus of one channel takes the
        // left side only, without averaging.
        const int m = primaryInputChannels;
        if (side > 0 && m < channels)
        {
            const auto& sideFrame = sideInIndex >= 0 ? in[sideInIndex] : silence;
            blockBuffer.setSample (m, p, sideFrame.left);
            if (side >= 2 && m + 1 < channels)
                blockBuffer.setSample (m + 1, p, sideFrame.right);
            blockClear = false;
        }
    }

    for (int i = 0; i < outputPortCount; ++i)
        out[i] = {};
    // Reads what the previous block left at this position. That makes the one block of delay which
    // getLatencySamples reports.
    if (audioOutIndex >= 0)
        out[audioOutIndex] = { outputLeft[(size_t) positionInBlock], outputRight[(size_t) positionInBlock] };

    ++sampleIndexInHostBlock;
    ++sampleCounter;
    // Once the last position is written, the processor runs and refills the output arrays, from
    // which the next blockSize calls read.
    if (++positionInBlock >= blockSize)
    {
        positionInBlock = 0;
        if (prepared)
            processHostedBlock();
    }
}

void HostedPluginModule::updatePlayHead()
{
    const double r = sampleRate > 0.0 ? sampleRate : 44100.0;
    if (playHead != nullptr)
    {
        if (auto pos = playHead->getPosition())
        {
            // The index has already moved past the block's last sample, so 1 is taken off to get
            // that sample and blockSize - 1 more to reach the first. Were blockSize 64, an index
            // of 100 would give 99 - 63 = 36, and an index of 10 would give -54: the block began
            // before the current host block.
            hostedPlayHead.position = shiftedPosition (*pos, (sampleIndexInHostBlock - 1) - (blockSize - 1), r);
            return;
        }
    }

    // sampleCounter has also moved past the block, so taking off blockSize gives the block's first
    // sample.
    hostedPlayHead.position = makeCountedPosition (sampleCounter - blockSize, r, tempo, transport.transportRunning);
}

void HostedPluginModule::processHostedBlock()
{
    updatePlayHead();
    if (processor->isNonRealtime() != transport.nonRealtime)
        processor->setNonRealtime (transport.nonRealtime);

    const int n = blockBuffer.getNumChannels();
    // Channels beyond the inputs in use go in silent, whether they are spare outputs or a side
    // input that is off.
    if (! blockClear)
        for (int ch = primaryInputChannels + sideChannelsInUse.load (std::memory_order_relaxed); ch < n; ++ch)
            blockBuffer.clear (ch, 0, blockSize);

    auto& lock = processor->getCallbackLock();
    // The audio thread must not wait for a thread that is preparing the processor or restoring its
    // state. If the lock is taken or the processor is suspended, this block's input and MIDI are
    // dropped and the output is silent.
    const bool locked = lock.tryEnter();
    if (locked && ! processor->isSuspended())
    {
        processor->processBlock (blockBuffer, processorMidi);
        blockClear = false;
    }
    else
    {
        clearBlockBuffer();
        processorMidi.clear();
    }
    if (locked)
        lock.exit();

    if (hostedInfo->midiOut)
    {
        // An unchanged clock means generateMidi has not run since the last block. Nothing is
        // collecting the notes, so the old ones are dropped rather than left to fill the queue.
        if (midiOutClock == lastClockSeenByBlock)
            noteOutHead = noteOutCount = 0;
        lastClockSeenByBlock = midiOutClock;

        // Moves the notes still waiting to the front to make room behind them: head 3 and count 5
        // become head 0 and count 2.
        if (noteOutHead > 0)
        {
            std::copy (noteOut.begin() + noteOutHead, noteOut.begin() + noteOutCount, noteOut.begin());
            noteOutCount -= noteOutHead;
            noteOutHead = 0;
        }
        for (const auto meta : processorMidi)
        {
            // When the queue is full, the remaining notes of this block are dropped.
            if (noteOutCount >= maxPendingNotes)
                break;
            if (meta.numBytes < 3)
                continue;
            const int status = meta.data[0] & 0xf0;
            if (status != 0x80 && status != 0x90)
                continue;
            auto& e = noteOut[(size_t) noteOutCount++];
            // With the clock at 1000, a note at position 12 is due at 1012. A negative position
            // counts as 0.
            e.time = midiOutClock + juce::jmax (0, meta.samplePosition);
            e.note = meta.data[1] & 0x7f;
            e.velocity = (float) (meta.data[2] & 0x7f) / 127.0f;
            // In MIDI a note-on with velocity 0 means note-off, so 0x90 with 0 is queued as off.
            e.on = status == 0x90 && (meta.data[2] & 0x7f) > 0;
        }
    }

    processorMidi.clear();

    const int k = juce::jmin (n, outputChannels);
    const float* l = k >= 1 ? blockBuffer.getReadPointer (0) : nullptr;
    // A single output channel feeds both sides; with no output channel both stay silent.
    const float* r = k >= 2 ? blockBuffer.getReadPointer (1) : l;
    for (int i = 0; i < blockSize; ++i)
    {
        const float a = l != nullptr ? l[i] : 0.0f;
        const float b = r != nullptr ? r[i] : 0.0f;
        // A NaN or an infinity becomes 0 here, so that it cannot spread into the modules that
        // follow.
        outputLeft[(size_t) i] = std::isfinite (a) ? a : 0.0f;
        outputRight[(size_t) i] = std::isfinite (b) ? b : 0.0f;
    }

    // process writes only the input channels, so without this the processor's output would still
    // be in the others.
    clearBlockBuffer();
}

int HostedPluginModule::generateMidi (double, MidiNoteEvent* out, int capacity)
{
    // The clock moves by one on every call, which ties the due times to the number of calls. A
    // note stamped 1000 leaves on the call that reads 1000; notes beyond `capacity` stay queued
    // for the next call.
    const auto c = midiOutClock++;
    int written = 0;
    while (noteOutHead < noteOutCount && written < capacity && noteOut[(size_t) noteOutHead].time <= c)
    {
        const auto& e = noteOut[(size_t) noteOutHead++];
        out[written++] = { e.note, e.velocity, e.on };
    }
    if (noteOutHead == noteOutCount)
        noteOutHead = noteOutCount = 0;
    return written;
}

int HostedPluginModule::getLatencySamples() const
{
    if (processor == nullptr)
        return blockSize;
    const int own = processor->getLatencySamples();
    // The block's own delay is always there and the processor's is added to it. A latency of zero
    // or less adds nothing.
    return own > 0 ? blockSize + own : blockSize;
}

//==============================================================================
double HostedPluginModule::getRequestedTempo()
{
    if (auto* requester = dynamic_cast<TempoRequester*> (processor.get()))
        return requester->takeRequestedTempo();
    return 0.0;
}

juce::String HostedPluginModule::getLinkedGroup() const
{
    if (auto* group = dynamic_cast<LinkedGroupPlugin*> (processor.get()))
        return group->getLinkedGroup();
    return {};
}

bool HostedPluginModule::hasEmbeddedSample() const
{
    // getExchangedSample is handed a place for the rate; only the sample's presence matters here.
    double rate = 44100.0;
    return getEmbeddedSample (&rate) != nullptr;
}

std::shared_ptr<juce::AudioBuffer<float>> HostedPluginModule::getEmbeddedSample (double* rate) const
{
    return processor != nullptr ? getExchangedSample (pluginId, *processor, rate) : nullptr;
}

void HostedPluginModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    // A buffer without samples is nothing to hand over.
    if (processor != nullptr && sample != nullptr && sample->getNumSamples() > 0 && sample->getNumChannels() > 0)
        setExchangedSample (pluginId, *processor, std::move (sample), rate);
}

std::unique_ptr<juce::Component> HostedPluginModule::createExtraContentComponent()
{
    // The holder receives a share of the processor, so its editor stays valid even if this card
    // goes first.
    return HostedEditorHolder::create (processor, *this);
}

int HostedPluginModule::getExtraContentWidth() const
{
    const int learnt = learntWidth.load();
    // A measured width comes before the stored one, and 20 is added to either: 300 gives 320.
    return (learnt > 0 ? learnt : editorWidth.load()) + 20;
}

int HostedPluginModule::getExtraContentHeight() const
{
    if (processor == nullptr || ! processor->hasEditor())
        return 0;
    const int learnt = learntHeight.load();
    return learnt > 0 ? learnt : editorHeight.load();
}

void HostedPluginModule::setEditorSize (int width, int height)
{
    editorWidth.store (clampWidth (width));
    editorHeight.store (clampHeight (height));
    // The size of a live editor replaces the measured one, and the flag below keeps
    // learnExtraContentSize from measuring again.
    learntWidth.store (0);
    learntHeight.store (0);
    editorSizeFromEditor = true;
}

void HostedPluginModule::learnExtraContentSize()
{
    // An editor that is already open must not be measured this way: createEditorIfNeeded would
    // return that same editor, and the local owner would then delete it under its user.
    if (editorSizeFromEditor || learntWidth.load() > 0 || processor == nullptr || ! processor->hasEditor()
        || processor->getActiveEditor() != nullptr)
        return;
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
        return;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    if (editor == nullptr)
        return;
    // Kept apart from editorWidth and editorHeight, so that measuring does not change the sizes
    // that are saved.
    learntWidth.store (clampWidth (editor->getWidth()));
    learntHeight.store (clampHeight (editor->getHeight()));
    // Must come before the local owner deletes the editor at the end of this function, or the
    // processor would keep a dangling pointer.
    processor->editorBeingDeleted (editor.get());
}

//==============================================================================
juce::String HostedPluginModule::saveExtraState() const { return saveExtraStateParts().joined(); }

SynthModule::StateParts HostedPluginModule::saveExtraStateParts() const
{
    juce::MemoryBlock state;
    if (processor != nullptr)
        processor->getStateInformation (state);

    const auto prefix = "w=" + juce::String (editorWidth.load()) + ";h=" + juce::String (editorHeight.load()) + ";";

    const juce::ScopedLock sl (stateCacheLock);
    // A state text that could not be decoded is written back as it came while the processor's
    // state is still what it was at that failed restore, so saving the patch does not lose it.
    // Once the processor's state differs, the new state is saved instead.
    if (unappliedStateText.isNotEmpty() && sameBytes (state, stateWhenUnapplied))
        return { prefix, unappliedStateText };
    // Encoding is skipped when neither the bytes nor the sizes have changed. The cached text
    // already starts with its prefix, such as "w=400;h=300;", so the first part is returned empty.
    if (sameBytes (state, cachedStateBytes) && cachedStateText.startsWith (prefix))
        return { {}, cachedStateText };
    if (state.getSize() > 0)
        cachedStateBytes = state;
    else
        cachedStateBytes.reset();
    cachedStateText = encodeMemoryBlockBase64 (state.getData(), state.getSize(), prefix);
    return { {}, cachedStateText };
}

namespace
{
// Whether `prefix` is nothing but whole size pairs ("w=...;" and "h=...;"),
// the pairs restoreExtraState reads before the processor's state.
bool holdsOnlySizePairs (juce::String prefix)
{
    // "w=400;h=300;" is used up pair by pair and passes, as does an empty text. "w=400" fails for
    // want of its semicolon, because the payload could still continue that pair.
    while (prefix.startsWith ("w=") || prefix.startsWith ("h="))
    {
        const int end = prefix.indexOfChar (';');
        if (end < 0)
            return false;
        prefix = prefix.substring (end + 1);
    }
    return prefix.isEmpty();
}
} // namespace

juce::String HostedPluginModule::readEditorSizes (const juce::String& text)
{
    auto rest = text;
    while (rest.startsWith ("w=") || rest.startsWith ("h="))
    {
        const auto item = rest.upToFirstOccurrenceOf (";", false, false);
        // Leading digits only, and never more than the clamp can use (zeros
        // in front count for nothing).
        const auto digits = item.substring (2)
                                .initialSectionContainingOnly ("0123456789")
                                .trimCharactersAtStart ("0")
                                .substring (0, 6);
        // "w=0000900;" gives 900, and a very long number is cut to six digits, so it cannot
        // overflow. "w=abc;" has no digits, gives 0 and is raised to the minimum below.
        const int value = digits.getIntValue();
        // A stored size is taken down to 40 either way (a size set by an
        // editor, setEditorSize, keeps 100 x 40).
        const int size = juce::jlimit ((int) minRestoredSize, (int) maxEditorSize, value);
        if (value > maxEditorSize)
            StateNoteScope::note ("has an editor " + juce::String (item.startsWith ("w=") ? "width" : "height")
                                  + " of more than " + juce::String (maxEditorSize) + " pixels; it was taken as "
                                  + juce::String (maxEditorSize) + ".");
        if (item.startsWith ("w="))
            editorWidth.store (size);
        else
            editorHeight.store (size);
        // A last pair without a semicolon uses up the text, leaving no state to restore.
        rest = rest.containsChar (';') ? rest.fromFirstOccurrenceOf (";", false, false) : juce::String();
    }
    return rest;
}

void HostedPluginModule::restoreExtraState (const juce::String& text)
{
    restoreProcessorState (readEditorSizes (text));
}

void HostedPluginModule::restoreExtraStateParts (const juce::String& prefix, const juce::String& payload)
{
    // The payload is taken as it came (a long one is never copied out of a
    // joined text) when the prefix holds the sizes alone and the payload
    // starts no pair of its own; otherwise the text is read whole.
    if (! holdsOnlySizePairs (prefix) || payload.startsWith ("w=") || payload.startsWith ("h="))
    {
        restoreExtraState (prefix + payload);
        return;
    }
    readEditorSizes (prefix);
    restoreProcessorState (payload);
}

void HostedPluginModule::restoreProcessorState (const juce::String& rest)
{
    // Text that held only sizes ends here and leaves the processor's state as it is.
    if (rest.isEmpty() || processor == nullptr)
        return;

    juce::MemoryBlock state;
    if (! decodeMemoryBlockBase64 (rest, state))
    {
        const juce::ScopedLock sl (stateCacheLock);
        unappliedStateText = rest;
        // Remembers the processor's state next to the text it could not use; saveExtraStateParts
        // compares the two states to decide whether to hand that text back.
        processor->getStateInformation (stateWhenUnapplied);
        return;
    }
    if (state.getSize() == 0)
        return;

    {
        // Keeps the audio thread out of processBlock while the state changes; blocks that fall due
        // meanwhile are silent.
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }
    const juce::ScopedLock sl (stateCacheLock);
    // A state that has been applied replaces any text kept from an earlier failure, which must not
    // be saved again.
    unappliedStateText.clear();
    stateWhenUnapplied.reset();
}

namespace detail
{
bool registerHostedCard (bool& flag, ModuleInfo (*builder)(), const HostedPluginInfo& info, ModuleFactory factory)
{
    // A card without a processor factory would only ever be silent: it does
    // not enter the catalogue, which then lists it as missing.
    if (! info.createProcessor)
    {
        flag = false;
        return false;
    }
    return brimvale::detail::registerModuleType (flag, builder, std::move (factory));
}
} // namespace detail
} // namespace brimvale::plugins
