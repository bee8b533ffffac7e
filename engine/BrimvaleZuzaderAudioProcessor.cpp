#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/PatchFiles.h"
#include "engine/AppSettings.h"

class BrimvaleZuzaderAudioProcessor::LatencyWatch : public juce::Timer
{
public:
    explicit LatencyWatch (BrimvaleZuzaderAudioProcessor& p) : processor (p) {}
    void timerCallback() override { processor.reportLatencyIfChanged(); }

private:
    BrimvaleZuzaderAudioProcessor& processor;
};

namespace
{
// The on-screen keyboard plays through the interface MIDI queue, so the audio
// thread never touches the keyboard state's lock.
struct KeyboardForwarder : juce::MidiKeyboardState::Listener
{
    explicit KeyboardForwarder (BrimvaleZuzaderAudioProcessor& p) : processor (p) {}
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        processor.queueUiMidi (juce::MidiMessage::noteOn (channel, note, juce::jmax (1.0f / 127.0f, velocity)));
    }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        processor.queueUiMidi (juce::MidiMessage::noteOff (channel, note));
    }
    BrimvaleZuzaderAudioProcessor& processor;
};
} // namespace

BrimvaleZuzaderAudioProcessor::BrimvaleZuzaderAudioProcessor (bool effectVariant)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      isEffectVariant (effectVariant)
{
    forceLinkModuleTypes();

    nestingLevel = factoryNestingLevel() > 0 ? juce::jmin (factoryNestingLevel(), maxNestingLevel) : 0;

    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
    {
        latencyWatch = std::make_unique<LatencyWatch> (*this);
        latencyWatch->startTimer (200);
    }

    for (int n = 1; n <= numDawModParams; ++n)
    {
        auto param = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("dawmod" + juce::String (n), 1),
                                                                  "DAW Mod " + juce::String (n),
                                                                  juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);
        dawModParams[(size_t) (n - 1)] = param.get();
        addParameter (param.release());
    }

    // Room for the interface's MIDI and the merge of it into the host buffer,
    // so the audio thread does not grow these in the normal case.
    uiMidi.ensureSize (4096);
    mergedMidi.ensureSize (8192);
    compileLatencies.reserve (1024);

    keyboardForwarder = std::make_unique<KeyboardForwarder> (*this);
    keyboardState.addListener (keyboardForwarder.get());

    rebuildProcessGraph();

    mpeEnabled = brimvale::readSettingsBool ("mpe.enabled", false);
    refreshMicrotuningMaster();
}


BrimvaleZuzaderAudioProcessor::~BrimvaleZuzaderAudioProcessor()
{
    keyboardState.removeListener (keyboardForwarder.get());
    latencyWatch.reset();
}

juce::AudioProcessorEditor* BrimvaleZuzaderAudioProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

BrimvaleZuzaderAudioProcessor::EditorFactory BrimvaleZuzaderAudioProcessor::editorFactory = nullptr;

bool BrimvaleZuzaderAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    const auto in = layouts.getMainInputChannelSet();
    return in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono() || in.isDisabled();
}

void BrimvaleZuzaderAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        sampleRate = 44100.0;

    const juce::ScopedLock sl (patchLock);
    currentSampleRate = sampleRate;
    prepared = true;

    const int blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    if (inputScratch.getNumChannels() != 2 || inputScratch.getNumSamples() != blockSize)
        inputScratch.setSize (2, blockSize);

    for (auto& m : modules)
        if (m->module != nullptr)
            m->module->prepare (sampleRate);

    outputStage.clear();
    resetVoices();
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
    if (latency != getLatencySamples())
    {
        setLatencySamples (latency);
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withLatencyChanged (true));
    }
}

void BrimvaleZuzaderAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (patchLock);
    if (auto xml = writePatchXml (true, nullptr))
        copyXmlToBinary (*xml, destData);
}

void BrimvaleZuzaderAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Host state can come from someone else's project: parsed with the
    // patch files' limits (no DTDs, bounded nesting).
    juce::String error;
    if (auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes, &error))
    {
        const juce::ScopedLock sl (patchLock);
        readPatchXml (*xml, {});
    }
    else
    {
        const juce::ScopedLock sl (patchLock);
        lastLoadReport = juce::StringArray (error);
    }
}

void BrimvaleZuzaderAudioProcessor::queueUiMidi (const juce::MidiMessage& message)
{
    const juce::SpinLock::ScopedLockType lock (uiMidiLock);
    uiMidi.addEvent (message, 0);
}

void BrimvaleZuzaderAudioProcessor::setTransportRunning (bool running)
{
    transportRunning.store (running);
    ++transportChangeCount;
}

juce::AudioProcessor* createBrimvaleProcessor (bool effectVariant)
{
    return new BrimvaleZuzaderAudioProcessor (effectVariant);
}
