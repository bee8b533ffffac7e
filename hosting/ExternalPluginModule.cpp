#include "hosting/ExternalPluginModule.h"

#include "engine/ModuleRegistry.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "hosting/PluginTrustList.h"
#include "hosting/StoredPlayHead.h"

#include <cstring>

namespace brimvale::plugins
{
namespace
{
constexpr int blockLengths[] = { 16, 32, 64, 128, 256, 512, 1024, 2048 };

struct FormatManagerHolder : juce::DeletedAtShutdown
{
    ~FormatManagerHolder() override { clearSingletonInstance(); }
    juce::AudioPluginFormatManager manager;
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (FormatManagerHolder)
};
JUCE_IMPLEMENT_SINGLETON (FormatManagerHolder)

// JUCE's VST3 hosting must be driven from the message thread; a program
// without a message manager has only the one thread.
bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

// Set when a save from another thread waited in vain for the message thread,
// cleared once the message thread runs again: until then further saves do
// not wait, so a message thread held up for long (perhaps by a lock the
// saving thread holds) costs one wait, not one per plug-in.
std::atomic<bool> messageThreadHeldUp { false };
} // namespace

// A thread that may not post to the message thread (the audio thread among
// them: posting allocates and locks) only raises a module's flag when it
// finds the block length changed; this poll runs the change there for every
// module that raised it. It also re-reads, every 200 ms, the state of each
// plug-in that reported a change, so that a save from another thread that
// finds the message thread held up still answers with a recent state. The
// modules register while they live, and a module leaves only under the
// poll's lock, so none is destroyed during its change.
class ExternalPluginModule::BlockLengthPoll : public juce::DeletedAtShutdown, private juce::Timer
{
public:
    ~BlockLengthPoll() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void add (ExternalPluginModule* module)
    {
        const juce::ScopedLock sl (lock);
        modules.addIfNotAlreadyThere (module);
        startIfPossible();
    }

    void remove (ExternalPluginModule* module)
    {
        const juce::ScopedLock sl (lock);
        modules.removeFirstMatchingValue (module);
        if (modules.isEmpty())
            stopTimer();
    }

    // Timers need a message manager; one made after the module starts it
    // at the module's next preparation.
    void startIfPossible()
    {
        const juce::ScopedLock sl (lock);
        if (! modules.isEmpty() && ! isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            startTimer (pollMs);
    }

    JUCE_DECLARE_SINGLETON (BlockLengthPoll, false)

private:
    static constexpr int pollMs = 10;
    static constexpr int stateTicks = 20;

    void timerCallback() override
    {
        messageThreadHeldUp = false;
        const juce::ScopedLock sl (lock);
        const bool readStates = ++ticks >= stateTicks;
        if (readStates)
            ticks = 0;
        for (int i = 0; i < modules.size(); ++i)
        {
            auto* module = modules.getUnchecked (i);
            module->runRaisedBlockLengthChange();
            if (readStates)
                module->refreshStateCacheIfChanged();
        }
    }

    int ticks = 0;

    juce::CriticalSection lock;
    juce::Array<ExternalPluginModule*> modules;
};
JUCE_IMPLEMENT_SINGLETON (ExternalPluginModule::BlockLengthPoll)

namespace
{

bool isFinite (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}


ModuleInfo makeExternalPluginInfo()
{
    ModuleInfo m;
    m.id = "fx.externalplugin";
    m.name = "VST3 Plugin";
    m.description
        = "Any VST3 plugin of yours in the patch: Load... and point at its .vst3 folder or file (nothing is scanned). "
          "Audio In goes into an effect, Midi In (the keys while nothing is patched there) into a synth; Window opens "
          "the plugin's own interface. The patch keeps which plugin it was and its whole state. Block Size is the "
          "block the plugin runs in behind the patch - 32 samples by default, its latency, reported to the host with "
          "the plugin's own; give a plugin that behaves differently at small blocks the host's size. Desktop only - "
          "not on Android.";
    m.category = utilities;
    m.sortOrder = 60;
    m.ports.push_back (PortInfo::audioIn ("audioIn", "Audio In"));
    m.ports.push_back (PortInfo::midiIn ("midiIn", "Midi In"));
    m.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    auto blockSize = ParamInfo::makeChoice ("blockSize", "Block Size",
                                            { "16", "32", "64", "128", "256", "512", "1024", "2048" }, 1, 0, 2);
    blockSize.modulatable = false;
    blockSize.hasMissingValue = true;
    blockSize.missingValue = 1.0f;
    m.params.push_back (blockSize);
    return m;
}
} // namespace

juce::AudioPluginFormatManager& getPluginFormatManager()
{
    auto& manager = FormatManagerHolder::getInstance()->manager;
    if (manager.getNumFormats() == 0)
        manager.addFormat (new juce::VST3PluginFormat());
    return manager;
}

//==============================================================================
ExternalPluginModule::ExternalPluginModule() : aliveToken (std::make_shared<int> (0))
{
    workBuffer.setSize (maxChannels, maxBlockLength);
    workBuffer.clear();
    midiBuffer.ensureSize ((size_t) midiReserve);
    BlockLengthPoll::getInstance()->add (this);
}

ExternalPluginModule::~ExternalPluginModule()
{
    if (auto* poll = BlockLengthPoll::getInstanceWithoutCreating())
        poll->remove (this);
    aliveToken.reset();
    std::shared_ptr<juce::AudioPluginInstance> old;
    {
        const juce::SpinLock::ScopedLockType sl (pluginLock);
        std::swap (old, plugin);
    }
    if (old != nullptr)
    {
        old->setPlayHead (nullptr);
        old->removeListener (this);
    }

    if (onMessageThread())
    {
        pluginWindow.reset();
        if (old != nullptr)
            old->releaseResources();
    }
    else
    {
        // The window and the plug-in's editor belong to the message thread.
        std::shared_ptr<PluginWindow> window (pluginWindow.release());
        juce::MessageManager::callAsync ([window, old]() mutable {
            window.reset();
            if (old != nullptr)
                old->releaseResources();
        });
    }
    midiBuffer.clear();
}

int ExternalPluginModule::requestedBlockLength() const noexcept
{
    const int index = blockSizeIndex >= 0 && blockSizeIndex < getNumParams()
                          ? juce::jlimit (0, 7, juce::roundToInt (getParamValue (blockSizeIndex)))
                          : 1;
    return blockLengths[index];
}

std::shared_ptr<juce::AudioPluginInstance> ExternalPluginModule::getPlugin() const
{
    const juce::SpinLock::ScopedLockType sl (pluginLock);
    return plugin;
}

//==============================================================================
void ExternalPluginModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    blockSizeIndex = findParamIndex ("blockSize");
    if (auto* poll = BlockLengthPoll::getInstanceWithoutCreating())
        poll->startIfPossible();
    std::shared_ptr<juce::AudioPluginInstance> current;
    {
        const juce::SpinLock::ScopedLockType sl (pluginLock);
        current = plugin;
        blockLength = requestedBlockLength();
        blockSizeChangePending = false;
        pendingBlockLength = 0;
        pluginPreparedLength = blockLength;
    }

    if (current != nullptr)
    {
        const juce::ScopedLock cl (current->getCallbackLock());
        current->releaseResources();
        current->setRateAndBufferSizeDetails (newSampleRate, blockLength);
        current->prepareToPlay (newSampleRate, blockLength);
    }

    std::fill (std::begin (outputLeft), std::end (outputLeft), 0.0f);
    std::fill (std::begin (outputRight), std::end (outputRight), 0.0f);
    workBuffer.clear();
    writePosition = 0;
    prepared = true;

    // The gathered MIDI stays for the next block. An event that a shorter
    // block no longer reaches moves to its last sample: a plug-in must never
    // meet an event outside the block it is given.
    if (! midiBuffer.isEmpty() && midiBuffer.getLastEventTime() >= blockLength)
    {
        juce::MidiBuffer kept;
        kept.ensureSize ((size_t) midiReserve);
        for (const auto meta : midiBuffer)
            kept.addEvent (meta.data, meta.numBytes, juce::jmin (meta.samplePosition, blockLength - 1));
        midiBuffer.swapWith (kept);
    }
}

void ExternalPluginModule::reset()
{
    gatheredEmptyAsked.store (false);
    std::fill (std::begin (outputLeft), std::end (outputLeft), 0.0f);
    std::fill (std::begin (outputRight), std::end (outputRight), 0.0f);
    for (int ch = 0; ch < maxChannels; ++ch)
        juce::FloatVectorOperations::clear (workBuffer.getWritePointer (ch), maxBlockLength);
    midiBuffer.clear();
    for (int channel = 1; channel <= 16; ++channel)
        midiBuffer.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
}

void ExternalPluginModule::allNotesOff()
{
    for (int channel = 1; channel <= 16; ++channel)
        handleMidi (juce::MidiMessage::allNotesOff (channel));
}

void ExternalPluginModule::handleMidi (const juce::MidiMessage& message)
{
    emptyGatheredIfAsked();
    if (! addMidiWithinRoom (midiBuffer, message.getRawData(), message.getRawDataSize(), writePosition, midiReserve))
        ++midiLeftOut;
}

juce::String ExternalPluginModule::getSubtitle() const
{
    return plugin != nullptr ? " - " + pluginDescription.name : juce::String();
}

//==============================================================================
void ExternalPluginModule::emptyGathered() noexcept
{
    gatheredEmptyAsked.store (false);
    midiBuffer.clear();
    // Only the two input channels are written between blocks; the others
    // are cleared after every block.
    juce::FloatVectorOperations::clear (workBuffer.getWritePointer (0), maxBlockLength);
    juce::FloatVectorOperations::clear (workBuffer.getWritePointer (1), maxBlockLength);
}

void ExternalPluginModule::process (const StereoFrame* in, StereoFrame* out)
{
    emptyGatheredIfAsked();
    if (prepared)
    {
        workBuffer.getWritePointer (0)[writePosition] = in[0].left;
        workBuffer.getWritePointer (1)[writePosition] = in[0].right;
    }
    out[0] = { outputLeft[writePosition], outputRight[writePosition] };
    ++samplesThisEngineBlock;
    ++totalSamples;
    if (++writePosition < blockLength)
        return;

    writePosition = 0;
    processPluginBlock();

    // A change made on the message thread is already pending here. One made
    // elsewhere is posted from here only on the message thread; any other
    // thread raises the flag the message thread's poll picks up.
    if (blockLengthDiffers() && ! blockSizeChangePending.exchange (true))
    {
        if (onMessageThread())
            postBlockLengthChange();
        else
            blockLengthChangeRaised.store (true);
    }
}

void ExternalPluginModule::runRaisedBlockLengthChange()
{
    if (blockLengthChangeRaised.exchange (false))
        applyBlockLengthChange();
}

bool ExternalPluginModule::blockLengthDiffers() const noexcept
{
    const int requested = requestedBlockLength();
    return requested != blockLength || (pluginLoaded.load() && requested != pluginPreparedLength.load());
}

void ExternalPluginModule::postBlockLengthChange()
{
    std::weak_ptr<int> token = aliveToken;
    juce::MessageManager::callAsync ([this, token] {
        if (token.expired())
            return;
        applyBlockLengthChange();
    });
}

void ExternalPluginModule::setParameter (const juce::String& id, float value)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (id != "blockSize" || mm == nullptr || ! mm->isThisTheMessageThread())
    {
        SynthModule::setParameter (id, value);
        return;
    }
    // Marked pending before the value changes, so the audio thread never
    // sees the new value without the pending mark.
    const bool alreadyPending = blockSizeChangePending.exchange (true);
    SynthModule::setParameter (id, value);
    if (alreadyPending)
        return; // the posted change reads the value when it runs
    bool differs;
    {
        // The audio thread changes the block length only under the lock.
        const juce::SpinLock::ScopedLockType sl (pluginLock);
        differs = blockLengthDiffers();
    }
    if (differs)
        postBlockLengthChange();
    else
        blockSizeChangePending = false;
}

void ExternalPluginModule::fillPlayHead() noexcept
{
    if (playHead != nullptr)
        if (auto host = playHead->getPosition())
        {
            ownPlayHead.position = shiftedPosition (*host, samplesThisEngineBlock - blockLength, sampleRate);
            return;
        }
    ownPlayHead.position = makeCountedPosition (totalSamples - blockLength, sampleRate, tempo, transport.hostPlaying);
}

void ExternalPluginModule::processPluginBlock() noexcept
{
    bool processed = false;
    int outputs = 0;
    int used = 2;
    if (pluginLock.tryEnter())
    {
        // A plug-in installed since this sample's own look: what was gathered
        // is not for it.
        emptyGatheredIfAsked();
        const int pending = pendingBlockLength.exchange (0);
        if (pending > 0)
        {
            // A new length: the gathered block is dropped and output restarts.
            blockLength = pending;
            std::fill (std::begin (outputLeft), std::end (outputLeft), 0.0f);
            std::fill (std::begin (outputRight), std::end (outputRight), 0.0f);
        }
        else if (plugin != nullptr && prepared && blockLength <= pluginPreparedLength.load())
        {
            fillPlayHead();
            used = juce::jmax (2, pluginChannels);
            // The mix comes before the unused channels are cleared, or a mono
            // plug-in would get half the left input alone.
            if (pluginInputChannels == 1)
            {
                auto* l = workBuffer.getWritePointer (0);
                const auto* r = workBuffer.getReadPointer (1);
                for (int i = 0; i < blockLength; ++i)
                    l[i] = (l[i] + r[i]) * 0.5f;
            }
            for (int ch = pluginInputChannels; ch < used; ++ch)
                juce::FloatVectorOperations::clear (workBuffer.getWritePointer (ch), blockLength);

            auto& callbackLock = plugin->getCallbackLock();
            if (callbackLock.tryEnter())
            {
                if (! plugin->isSuspended())
                {
                    juce::AudioBuffer<float> view (workBuffer.getArrayOfWritePointers(), pluginChannels, blockLength);
                    plugin->processBlock (view, midiBuffer);
                    pluginLatency = juce::jmax (0, plugin->getLatencySamples());
                    processed = true;
                    outputs = pluginOutputChannels;
                }
                callbackLock.exit();
            }
        }
        pluginLock.exit();
    }
    midiBuffer.clear();

    const auto* left = workBuffer.getReadPointer (0);
    const auto* right = workBuffer.getReadPointer (1);
    for (int j = 0; j < blockLength; ++j)
    {
        float l = 0.0f, r = 0.0f;
        if (processed)
        {
            l = outputs > 0 ? left[j] : 0.0f;
            r = outputs > 1 ? right[j] : l;
        }
        outputLeft[j] = isFinite (l) ? l : 0.0f;
        outputRight[j] = isFinite (r) ? r : 0.0f;
    }
    for (int ch = 0; ch < used; ++ch)
        juce::FloatVectorOperations::clear (workBuffer.getWritePointer (ch), maxBlockLength);
}

void ExternalPluginModule::applyBlockLengthChange()
{
    const int length = requestedBlockLength();
    {
        const juce::SpinLock::ScopedLockType sl (pluginLock);
        if (plugin != nullptr)
        {
            const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
            const juce::ScopedLock cl (plugin->getCallbackLock());
            plugin->releaseResources();
            plugin->setRateAndBufferSizeDetails (rate, length);
            plugin->prepareToPlay (rate, length);
        }
        pluginPreparedLength = length;
        // The audio thread switches at its next block end, where it alone
        // touches the outputs, the MIDI and the write position.
        if (length != blockLength)
            pendingBlockLength = length;
    }
    blockSizeChangePending = false;
}

//==============================================================================
void ExternalPluginModule::configurePlugin (juce::AudioPluginInstance& instance)
{
    auto layout = instance.getBusesLayout();
    for (int i = 0; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    for (int i = 0; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i)
            = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    if (layout.inputBuses.size() == instance.getBusCount (true) && layout.outputBuses.size() == instance.getBusCount (false)
        && instance.checkBusesLayoutSupported (layout))
        instance.setBusesLayout (layout);

    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    instance.setPlayHead (&ownPlayHead);
    instance.setRateAndBufferSizeDetails (rate, blockLength);
    instance.prepareToPlay (rate, blockLength);
}

bool ExternalPluginModule::loadPluginDescription (const juce::PluginDescription& description, juce::String& error)
{
    jassert (onMessageThread());
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    auto instance = getPluginFormatManager().createPluginInstance (description, rate, blockLength, error);
    if (instance == nullptr)
        return false;
    if (! installPlugin (std::move (instance), description))
    {
        error = description.name + " has more than " + juce::String (maxChannels) + " channels";
        return false;
    }
    return true;
}

bool ExternalPluginModule::installPlugin (std::unique_ptr<juce::AudioPluginInstance> instance,
                                          const juce::PluginDescription& description)
{
    std::shared_ptr<juce::AudioPluginInstance> fresh (std::move (instance));
    configurePlugin (*fresh);
    // Counted once the buses are shaped: a plug-in with many outputs that
    // takes a stereo main bus fits, one that keeps more channels than the
    // fixed work buffer holds is let go before anything changes.
    const int total = juce::jmax (1, juce::jmax (fresh->getTotalNumInputChannels(), fresh->getTotalNumOutputChannels()));
    if (total > maxChannels)
    {
        fresh->setPlayHead (nullptr);
        fresh->releaseResources();
        return false;
    }

    pluginWindow.reset();
    const int ins = fresh->getBusCount (true) > 0 ? fresh->getChannelCountOfBus (true, 0) : 0;
    const int outs = fresh->getBusCount (false) > 0 ? fresh->getChannelCountOfBus (false, 0) : 0;
    fresh->addListener (this);

    std::shared_ptr<juce::AudioPluginInstance> old;
    {
        const juce::SpinLock::ScopedLockType sl (pluginLock);
        std::swap (old, plugin);
        plugin = fresh;
        pluginInputChannels = juce::jmin (2, ins);
        pluginOutputChannels = juce::jlimit (0, 2, outs);
        pluginChannels = total;
        pluginPreparedLength = blockLength;
        pluginLoaded = true;
        // The audio thread writes the gathered MIDI and input without this
        // lock, so it empties them itself before it next touches them.
        gatheredEmptyAsked.store (true, std::memory_order_release);
    }
    if (old != nullptr)
    {
        old->removeListener (this);
        old->setPlayHead (nullptr);
        old->releaseResources();
    }

    pluginDescription = description;
    pendingState.clear();
    confirmFile = juce::File();
    keepsUnreadState = false;
    pluginStateTouched = false;
    statusText = describeLoaded();
    refreshStateCache();
    bumpChangeCount();
    return true;
}

juce::String ExternalPluginModule::describeLoaded() const
{
    auto text = pluginDescription.name;
    if (pluginDescription.manufacturerName.isNotEmpty())
        text << "  (" << pluginDescription.manufacturerName << ")";
    if (pluginDescription.isInstrument)
        text << "  - instrument";
    return text;
}

void ExternalPluginModule::unloadPlugin()
{
    pluginWindow.reset();
    std::shared_ptr<juce::AudioPluginInstance> old;
    {
        const juce::SpinLock::ScopedLockType sl (pluginLock);
        std::swap (old, plugin);
        pluginLoaded = false;
    }
    if (old != nullptr)
    {
        old->removeListener (this);
        old->setPlayHead (nullptr);
        old->releaseResources();
    }
    pluginDescription = juce::PluginDescription();
    pendingState.clear();
    confirmFile = juce::File();
    keepsUnreadState = false;
    statusText = "No plugin loaded";
    {
        const juce::ScopedLock sl (stateCacheLock);
        cachedState.clear();
    }
    bumpChangeCount();
}

bool ExternalPluginModule::resolveAndLoad (const juce::String& path, const juce::PluginDescription* wanted,
                                           juce::String& error)
{
    // The outermost ".vst3" folder above the chosen file is the bundle.
    juce::File candidate (path);
    for (auto folder = candidate.getParentDirectory(); folder.exists() && folder.getParentDirectory() != folder;
         folder = folder.getParentDirectory())
        if (folder.hasFileExtension (".vst3"))
            candidate = folder;

    if (! candidate.hasFileExtension (".vst3"))
    {
        error = candidate.getFileName() + " is not a .vst3 plugin";
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    auto& manager = getPluginFormatManager();
    for (auto* format : manager.getFormats())
        format->findAllTypesForFile (found, candidate.getFullPathName());
    if (found.isEmpty())
    {
        error = "no plugin found in " + candidate.getFileName();
        return false;
    }

    const juce::PluginDescription* chosen = found[0];
    if (wanted != nullptr)
    {
        chosen = nullptr;
        for (auto* d : found)
            if (isSamePlugin (*d, *wanted))
                chosen = d;
        if (chosen == nullptr)
        {
            error = "no plugin " + wanted->name + " in " + candidate.getFileName();
            return false;
        }
    }
    const auto description = *chosen;
    return loadPluginDescription (description, error);
}

bool ExternalPluginModule::loadPluginFile (const juce::String& path, juce::String& error)
{
    // Picking the missing plug-in itself gives it back its saved state.
    const bool wasMissing = plugin == nullptr && pluginDescription.name.isNotEmpty();
    const auto missing = pluginDescription;
    const auto missingState = pendingState;

    if (! resolveAndLoad (path, nullptr, error))
        return false;
    trustPlugin (pluginDescription);
    if (wasMissing && isSamePlugin (missing, pluginDescription))
        applyState (missingState);
    return true;
}

bool ExternalPluginModule::confirmMissingPlugin (juce::String& error)
{
    if (! hasPluginToConfirm())
    {
        error = "nothing to confirm";
        return false;
    }
    const auto missing = pluginDescription;
    const auto missingState = pendingState;
    if (! resolveAndLoad (confirmFile.getFullPathName(), &missing, error))
        return false;
    trustPlugin (pluginDescription);
    applyState (missingState);
    return true;
}

//==============================================================================
juce::String ExternalPluginModule::makeStateText (const juce::String& stateText) const
{
    juce::XmlElement root ("ExternalPlugin");
    root.setAttribute ("version", "1");
    root.addChildElement (pluginDescription.createXml().release());
    root.createNewChildElement ("State")->addTextElement (stateText);
    return root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

void ExternalPluginModule::refreshStateCache() const
{
    if (! onMessageThread())
        return;
    juce::String text;
    if (pluginDescription.fileOrIdentifier.isNotEmpty())
    {
        auto current = getPlugin();
        if (current == nullptr)
            text = makeStateText (pendingState);
        else if (keepsUnreadState && ! pluginStateTouched.load())
            text = makeStateText (pendingState);
        else
        {
            juce::MemoryBlock block;
            current->getStateInformation (block);
            text = makeStateText (block.toBase64Encoding());
        }
    }
    const juce::ScopedLock sl (stateCacheLock);
    cachedState = text;
}

void ExternalPluginModule::refreshStateCacheIfChanged() const
{
    if (stateCacheStale.exchange (false))
        refreshStateCache();
}

void ExternalPluginModule::readStateOnMessageThread() const
{
    if (messageThreadHeldUp.load())
        return;
    auto done = std::make_shared<juce::WaitableEvent>();
    std::weak_ptr<int> token = aliveToken;
    const auto* self = this;
    const bool posted = juce::MessageManager::callAsync ([self, token, done] {
        messageThreadHeldUp = false;
        if (! token.expired())
            self->refreshStateCache();
        done->signal();
    });
    if (posted && ! done->wait (stateReadWaitMs))
        messageThreadHeldUp = true;
}

juce::String ExternalPluginModule::saveExtraState() const
{
    // The plug-in's state is read on the message thread: right here, or by a
    // job this thread waits for.
    if (onMessageThread())
        refreshStateCache();
    else
        readStateOnMessageThread();
    const juce::ScopedLock sl (stateCacheLock);
    return cachedState;
}

bool ExternalPluginModule::applyState (const juce::String& stateText)
{
    if (stateText.isEmpty())
        return true;
    juce::MemoryBlock block;
    auto current = getPlugin();
    if (current != nullptr && decodeMemoryBlockBase64 (stateText, block) && block.getSize() > 0
        && block.getSize() <= (size_t) std::numeric_limits<int>::max())
    {
        current->setStateInformation (block.getData(), (int) block.getSize());
        pluginStateTouched = false;
        refreshStateCache();
        return true;
    }

    // The text is kept, and saved again, until the user changes the plug-in:
    // a state that cannot be read here must not be replaced by defaults.
    keepsUnreadState = true;
    pendingState = stateText;
    pluginStateTouched = false;
    statusText = describeLoaded() + "  - saved state not read, kept as it was";
    refreshStateCache();
    bumpChangeCount();
    return false;
}

void ExternalPluginModule::setMissing (const juce::PluginDescription& description, const juce::String& stateText)
{
    unloadPlugin();
    pluginDescription = description;
    pendingState = stateText;

    // A file of that name may be here, but it was never chosen on this
    // computer: it loads only once the user confirms its full path.
    confirmFile = juce::File();
    // Network paths are not even looked at: probing one would contact the host.
    const auto& recorded = description.fileOrIdentifier;
    const bool networkPath = recorded.startsWith ("\\\\") || recorded.startsWith ("//");
    if (! networkPath && juce::File::isAbsolutePath (recorded) && juce::File (recorded).exists())
        confirmFile = juce::File (recorded);

    statusText = "Not on this computer: " + description.name + " (" + recorded + ")";
    refreshStateCache();
    bumpChangeCount();
}

void ExternalPluginModule::applyRestore (const juce::PluginDescription& description, const juce::String& stateText)
{
    // The recorded path loads unasked only when it is the very file the user
    // chose here for this plug-in: a path in a patch is never followed by
    // itself. Then the standard VST3 folders, where installed plug-ins live,
    // are searched for the bundle's name, and only the same plug-in is taken.
    juce::String ignored;
    bool loaded = false;
    juce::PluginDescription trusted;
    if (findTrustedPlugin (description, trusted) && trusted.fileOrIdentifier == description.fileOrIdentifier
        && juce::File::isAbsolutePath (description.fileOrIdentifier))
        loaded = loadPluginDescription (description, ignored);
    if (! loaded)
        for (const auto& file : findInSearchFolders (description.fileOrIdentifier))
            if ((loaded = resolveAndLoad (file.getFullPathName(), &description, ignored)))
                break;

    if (loaded)
        applyState (stateText);
    else
        setMissing (description, stateText);
}

void ExternalPluginModule::restoreExtraState (const juce::String& text)
{
    auto xml = parseXmlSafely (text);
    if (xml == nullptr || ! xml->hasTagName ("ExternalPlugin"))
        return;
    auto* element = xml->getChildByName ("PLUGIN");
    juce::PluginDescription description;
    if (element == nullptr || ! description.loadFromXml (*element))
        return;
    juce::String stateText;
    if (auto* state = xml->getChildByName ("State"))
        stateText = state->getAllSubText();

    if (onMessageThread())
    {
        applyRestore (description, stateText);
        return;
    }

    // Another thread restores (a host setting its state): until the message
    // thread has carried it out, saving gives back exactly what came in.
    {
        const juce::ScopedLock sl (stateCacheLock);
        cachedState = text;
    }
    std::weak_ptr<int> token = aliveToken;
    juce::WeakReference<SynthModule> self (this);
    juce::MessageManager::callAsync ([self, token, description, stateText] {
        if (token.expired() || self == nullptr)
            return;
        static_cast<ExternalPluginModule*> (self.get())->applyRestore (description, stateText);
    });
}

//==============================================================================
void ExternalPluginModule::browseForPlugin()
{
    auto start = getVst3SearchFolders().isEmpty() ? juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                  : getVst3SearchFolders().getFirst();
    if (juce::File::isAbsolutePath (pluginDescription.fileOrIdentifier))
        start = juce::File (pluginDescription.fileOrIdentifier).getParentDirectory();

    // Linux bundles are folders: the chooser takes a .vst3 folder or any file in it.
    chooser = std::make_shared<juce::FileChooser> ("Open a VST3 plugin (.vst3)", start, "*.vst3;*.so", true);
    juce::WeakReference<SynthModule> self (this);
    auto keep = chooser;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [self, keep] (const juce::FileChooser& fc) {
                              const auto results = fc.getResults();
                              const auto file = results.isEmpty() ? juce::File() : results.getFirst();
                              auto* module = dynamic_cast<ExternalPluginModule*> (self.get());
                              if (module == nullptr || file == juce::File())
                                  return;
                              juce::String error;
                              if (! module->loadPluginFile (file.getFullPathName(), error))
                              {
                                  module->statusText = "Could not load: " + error;
                                  module->bumpChangeCount();
                              }
                          });
}

void ExternalPluginModule::showPluginWindow (bool open)
{
    auto current = getPlugin();
    if (open && current != nullptr)
    {
        if (pluginWindow != nullptr)
        {
            pluginWindow->toFront (true);
            return;
        }
        juce::WeakReference<SynthModule> self (this);
        pluginWindow = std::make_unique<PluginWindow> (current, [self] {
            if (auto* module = dynamic_cast<ExternalPluginModule*> (self.get()))
            {
                auto window = std::move (module->pluginWindow);
                window.reset();
                module->bumpChangeCount();
            }
        });
        bumpChangeCount();
        return;
    }
    pluginWindow.reset();
    bumpChangeCount();
}
} // namespace brimvale::plugins

using brimvale::plugins::ExternalPluginModule;
using brimvale::plugins::makeExternalPluginInfo;
BRIMVALE_REGISTER_MODULE (ExternalPluginModule, makeExternalPluginInfo)
