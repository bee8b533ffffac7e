/*
 * Ties a patch-based JUCE processor to its host: parameters, playback preparation, saved state,
 * latency reports and the notes shown on the on-screen keyboard. Host notes go from
 * passIncomingNotesToKeyboard through a lock-free queue to showIncomingNotes, which a timer runs
 * to update keyboardState. Notes played on screen go the other way, from keyboardState through
 * KeyboardForwarder to queueUiMidi, and the showingIncomingNotes flag stops host notes from
 * looping back along that path. Preparing, saving and replacing the patch take patchLock, while
 * latency passes through the atomic patchLatency.
 */
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/AppSettings.h"
#include "engine/PatchFiles.h"
#include "engine/XmlAttributes.h"

// Calls one of the processor's message-thread chores on a timer.
class BrimvaleZuzaderAudioProcessor::Watch : public juce::Timer
{
public:
    Watch (BrimvaleZuzaderAudioProcessor& p, void (BrimvaleZuzaderAudioProcessor::*c)()) : processor (p), chore (c) {}
    void timerCallback() override { (processor.*chore)(); }

private:
    // Held by reference, so a watch must never outlive its processor.
    BrimvaleZuzaderAudioProcessor& processor;
    void (BrimvaleZuzaderAudioProcessor::*chore)();
};

// The on-screen keyboard plays through the interface MIDI queue, so the audio
// thread never touches the keyboard state's lock.
struct BrimvaleZuzaderAudioProcessor::KeyboardForwarder : juce::MidiKeyboardState::Listener
{
    explicit KeyboardForwarder (BrimvaleZuzaderAudioProcessor& p) : processor (p) {}
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        if (processor.showingIncomingNotes)
            return; // the audio thread has played it already
        // A MIDI note-on with velocity 0 means note-off, so the velocity is held to at least one
        // step. For example, 0.002 would round to 0 of 127 and silence the key; the floor makes it
        // 1.
        processor.queueUiMidi (juce::MidiMessage::noteOn (channel, note, juce::jmax (1.0f / 127.0f, velocity)));
    }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        if (processor.showingIncomingNotes)
            return;
        processor.queueUiMidi (juce::MidiMessage::noteOff (channel, note));
    }
    BrimvaleZuzaderAudioProcessor& processor;
};

BrimvaleZuzaderAudioProcessor::BrimvaleZuzaderAudioProcessor (bool effectVariant)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      isEffectVariant (effectVariant)
{
    forceLinkModuleTypes();

    // Zero or a negative factory level becomes 0, and a level above maxNestingLevel becomes
    // maxNestingLevel.
    nestingLevel = factoryNestingLevel() > 0 ? juce::jmin (factoryNestingLevel(), maxNestingLevel) : 0;
    nestedPool = brimvale::joinNestedInstancePool();

    // JUCE timers need the message thread, and asking without creating avoids starting a message
    // manager as a side effect. When built on another thread the watches are not made here, but
    // prepareToPlay still reports latency directly.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
    {
        latencyWatch = std::make_unique<Watch> (*this, &BrimvaleZuzaderAudioProcessor::reportLatencyIfChanged);
        latencyWatch->startTimer (200);
        incomingNoteWatch = std::make_unique<Watch> (*this, &BrimvaleZuzaderAudioProcessor::showIncomingNotes);
        incomingNoteWatch->startTimer (30);
    }

    // IDs count from 1 and slots from 0: n = 1 gives "dawmod1", "DAW Mod 1" and dawModParams[0].
    // Hosts tie saved automation to these parameters, so changing the IDs or their order breaks
    // existing sessions.
    for (int n = 1; n <= numDawModParams; ++n)
    {
        auto param = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("dawmod" + juce::String (n), 1),
                                                                  "DAW Mod " + juce::String (n),
                                                                  juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);
        // The raw pointer is kept before release() hands ownership to the base class through
        // addParameter.
        dawModParams[(size_t) (n - 1)] = param.get();
        addParameter (param.release());
    }

    // Room for the interface's MIDI, which the message thread fills.
    uiMidi.ensureSize (4096);
    compileLatencies.reserve (1024);

    keyboardForwarder = std::make_unique<KeyboardForwarder> (*this);
    keyboardState.addListener (keyboardForwarder.get());

    rebuildProcessGraph();

    mpeEnabled = brimvale::readSettingsBool ("mpe.enabled", false);
    refreshMicrotuningMaster();
}


BrimvaleZuzaderAudioProcessor::~BrimvaleZuzaderAudioProcessor()
{
    // The listener is removed while both it and the keyboard state still exist. Resetting the
    // watches then stops their timers before the members their chores use are destroyed.
    keyboardState.removeListener (keyboardForwarder.get());
    latencyWatch.reset();
    incomingNoteWatch.reset();
}

juce::AudioProcessorEditor* BrimvaleZuzaderAudioProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

// Shared by all instances in the process. While it is null, createEditor falls back to JUCE's
// generic editor.
BrimvaleZuzaderAudioProcessor::EditorFactory BrimvaleZuzaderAudioProcessor::editorFactory = nullptr;

// Mono in with stereo out is accepted, as is no input at all; stereo in with mono out is refused.
bool BrimvaleZuzaderAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    const auto in = layouts.getMainInputChannelSet();
    return in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono() || in.isDisabled();
}

void BrimvaleZuzaderAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The negated test also catches NaN, for which each comparison is false; infinity passes it
    // and is caught by isfinite.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        sampleRate = 44100.0;

    const juce::ScopedLock sl (patchLock);
    currentSampleRate = sampleRate;
    prepared = true;

    // A block size of zero or less counts as 1, and the scratch buffer is resized only when its
    // shape changes.
    const int blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    if (inputScratch.getNumChannels() != 2 || inputScratch.getNumSamples() != blockSize)
        inputScratch.setSize (2, blockSize);

    for (auto& m : modules)
        if (m->module != nullptr)
            m->module->prepare (sampleRate);

    outputStage.clear();
    resetVoices();
    // A module knows its latency once prepared (a resampler's depends on the
    // rate): the patch's is counted again before it is reported.
    if (auto graph = getCurrentGraph())
    {
        std::vector<int> scratch;
        scratch.reserve (graph->nodes.size());
        bool anySoftClip = false;
        patchLatency.store (computeLatency (*graph, scratch, anySoftClip));
    }
    // Reported at once, after the new value is stored, rather than at the watch's next tick up to
    // 200 ms later.
    reportLatencyIfChanged();

    // The host is not processing now: whatever it had taken is no longer in use.
    ackGeneration.store (generationCounter, std::memory_order_release);
    releaseRetiredGraphs();
}

void BrimvaleZuzaderAudioProcessor::releaseResources()
{
    // Not processing from here on: retired graphs need no acknowledgement.
    processingActive.store (false);
}

void BrimvaleZuzaderAudioProcessor::reportLatencyIfChanged()
{
    const int latency = patchLatency.load();
    // Compared with what the host was last told, so repeated ticks stay quiet: going from 0 to 64
    // notifies once, and the next tick finds 64 on both sides.
    if (latency != getLatencySamples())
    {
        setLatencySamples (latency);
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withLatencyChanged (true));
    }
}

void BrimvaleZuzaderAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (patchLock);
    try
    {
        if (auto xml = writePatchXml (true, nullptr))
            if (! brimvale::xml::copyXmlToBinary (*xml, destData, (size_t) getPatchLimits().maxPluginStateBytes))
                lastSaveReport.add ("The patch is too large to save as plug-in state: its state would pass the "
                                    "2 GB a host can give back.");
    }
    catch (const std::bad_alloc&)
    {
        // A host must never see the exception; an empty state is a plain failure.
        destData.reset();
        lastSaveReport.add ("There was not enough memory to save the patch.");
    }
}

void BrimvaleZuzaderAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Host state can come from someone else's project: parsed with the
    // patch files' limits (no DTDs, bounded nesting).
    juce::String error;
    try
    {
        // Parsing happens before patchLock is taken, so a large state does not hold up other users
        // of the lock. Success returns from inside this block.
        if (auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes, &error, false))
        {
            const juce::ScopedLock sl (patchLock);
            readPatchXml (*xml, {});
            return;
        }
    }
    catch (const std::bad_alloc&)
    {
        // The staged patch never replaced the one playing.
        error = notEnoughMemoryToLoadText;
    }
    // Reached only when parsing gave nothing or memory ran out; the single error replaces the
    // previous load report.
    const juce::ScopedLock sl (patchLock);
    lastLoadReport = juce::StringArray (error);
}

// Velocity carries the kind of event: above 0 is a press, 0 a release and -1 all notes off. A
// release keeps IncomingNote's default velocity, so that default must stay 0. The queue allows one
// writer and one reader, so call this from one thread only.
void BrimvaleZuzaderAudioProcessor::passIncomingNotesToKeyboard (const juce::MidiBuffer& hostMidi) noexcept
{
    for (const auto meta : hostMidi)
    {
        const auto* d = meta.data;
        // Keeps status bytes 0x80 to 0xb0, which leaves out pitch bend (0xe0). For example, 92 3c
        // 40 in hex becomes channel 3, note 60, velocity 64/127, about 0.5.
        if (meta.numBytes < 3 || (d[0] & 0xf0) < 0x80 || (d[0] & 0xf0) > 0xb0)
            continue;
        const int status = d[0] & 0xf0;
        IncomingNote n;
        n.channel = (juce::uint8) ((d[0] & 0x0f) + 1);
        n.note = (juce::uint8) (d[1] & 0x7f);
        if (status == 0x90 && d[2] > 0)
            n.velocity = (float) d[2] / 127.0f;
        else if (status == 0xb0)
        {
            // All notes off, as JUCE's keyboard state takes it (not all sound off).
            if (d[1] != 123)
                continue;
            n.velocity = -1.0f;
        }
        else if (status == 0xa0)
            continue;
        // The slot is published when scope is destroyed at the end of the pass, so the note must
        // be stored before then.
        const auto scope = incomingNoteFifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 == 0)
            return; // nobody is reading: the display drops notes, never the audio
        incomingNotes[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = n;
    }
}

void BrimvaleZuzaderAudioProcessor::showIncomingNotes()
{
    const juce::ScopedValueSetter<bool> quiet (showingIncomingNotes, true);
    // The count is taken once, so notes arriving during the loop wait for the next tick and a busy
    // host cannot keep the message thread here.
    for (int ready = incomingNoteFifo.getNumReady(); ready > 0; --ready)
    {
        const auto scope = incomingNoteFifo.read (1);
        // Copied out while scope still holds the slot; once scope ends, the writer may reuse it.
        const auto n = incomingNotes[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        if (n.velocity > 0.0f)
            keyboardState.noteOn (n.channel, n.note, n.velocity);
        else if (n.velocity == 0.0f)
            keyboardState.noteOff (n.channel, n.note, 0.0f);
        else
            keyboardState.allNotesOff (n.channel);
    }
}

void BrimvaleZuzaderAudioProcessor::queueUiMidi (const juce::MidiMessage& message)
{
    const juce::SpinLock::ScopedLockType lock (uiMidiLock);
    // With equal time stamps a MidiBuffer keeps the order of insertion, so a quick press and
    // release stay in sequence.
    uiMidi.addEvent (message, 0);
}

void BrimvaleZuzaderAudioProcessor::setTransportRunning (bool running)
{
    transportRunning.store (running);
    // Goes up on each call, even when the flag ends where it began: a stop and restart leaves
    // transportRunning true but the count 2 higher.
    ++transportChangeCount;
}

// The caller owns the returned processor.
juce::AudioProcessor* createBrimvaleProcessor (bool effectVariant)
{
    return new BrimvaleZuzaderAudioProcessor (effectVariant);
}
