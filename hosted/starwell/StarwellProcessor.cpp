/*
 * Connects the host to the synth engine and turns the whole sound into XML and back. Parameters
 * live in apvts, and the engine reads their raw values through pointers handed over once in the
 * constructor, so no parameter change has to be forwarded. Each block passes transport, keyboard
 * and wheel input to the engine before it renders. Host state and patch files share one XML form:
 * createStateXml builds it and applyStateXml restores it. The patch name is kept outside the
 * parameter tree under its own lock, and a callback announces when it or the sound has been
 * replaced.
 */
#include "hosted/starwell/StarwellProcessor.h"

#include "hosted/starwell/StarwellEditor.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

#include <map>
#include <set>

namespace brvl_starwell::starwell
{
StarwellProcessor::StarwellProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "STARWELL", createStarwellParameterLayout())
{
    // Slots are indexed by parameter number, not by table row, so numbers without a parameter,
    // such as 0, 318 and 343, stay null. The pointers belong to apvts and are valid only as long
    // as it lives.
    engine.params.fill (nullptr);
    for (const auto& row : starwellParamTable)
        if (row.number < starwellMaxParamNumber)
            engine.params[(size_t) row.number] = apvts.getRawParameterValue (row.id);
    engine.dcBlock = apvts.getRawParameterValue ("DCBlock");
    engine.dcSpeed = apvts.getRawParameterValue ("DCSpeed");
    // Provisional rate and block size, so the engine has been prepared once before the host calls
    // prepareToPlay with the real ones.
    engine.prepare (44100.0, 512);
}

StarwellProcessor::~StarwellProcessor() = default;

void StarwellProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

bool StarwellProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    // The input may be missing, mono or stereo, while the output has to be stereo.
    const auto in = layouts.getMainInputChannelSet();
    return in.isDisabled() || in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
}

void StarwellProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    // Output channels without a matching input arrive with undefined content. With a mono input,
    // channel 1 is cleared and channel 0 keeps the input.
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        if (ch < buffer.getNumChannels())
            buffer.clear (ch, 0, numSamples);

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
                engine.setTempo (*bpm);
            const bool playing = position->getIsPlaying();
            // True only in the first block after the transport stops; a host that stays stopped
            // does not reset the engine again, so notes can still be played.
            if (wasPlaying && ! playing)
            {
                engine.reset();
                buffer.clear();
            }
            wasPlaying = playing;
        }

    // Adds the notes of the keyboard state to midi, so it has to run before the engine reads that
    // buffer.
    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    // The editor's wheel runs from 0 to 1 and is sent only when it has moved since the last block
    // that noticed a change. For example, 0.25 gives 31.75 and is queued as 32.
    const float wheel = editorModWheel.load();
    const bool wheelMoved = std::abs (wheel - lastSentModWheel) > 0.0001f;
    if (wheelMoved)
        lastSentModWheel = wheel;

    if (buffer.getNumChannels() >= 2)
    {
        // The wheel plays after the block's own events at its first sample,
        // where it would land in the block's buffer; handed over beside the
        // buffer, which could grow (allocate) to hold it.
        if (wheelMoved)
            engine.queueModWheel (juce::jlimit (0, 127, juce::roundToInt (wheel * 127.0f)));
        engine.processBlock (buffer, midi);
    }
    // The events have been consumed, including the added keyboard notes; clearing keeps them from
    // being returned to the host as output.
    midi.clear();
}

//==============================================================================
void StarwellProcessor::setPatchName (const juce::String& name)
{
    {
        // The inner scope releases the lock before the notification, because the callback may call
        // getPatchName and a SpinLock is not re-entrant.
        const juce::SpinLock::ScopedLockType lock (nameLock);
        patchName = name.isEmpty() ? juce::String ("Init") : name;
    }
    notifyPatchChanged();
}

juce::String StarwellProcessor::getPatchName() const
{
    const juce::SpinLock::ScopedLockType lock (nameLock);
    return patchName;
}

void StarwellProcessor::setOnPatchChanged (std::function<void()> callback)
{
    const juce::SpinLock::ScopedLockType lock (callbackLock);
    onPatchChanged = std::move (callback);
}

void StarwellProcessor::notifyPatchChanged()
{
    // Copied under the lock but called outside it, so the callback may itself replace or remove
    // the callback. It runs on the thread that made the change.
    std::function<void()> callback;
    {
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        callback = onPatchChanged;
    }
    if (callback)
        callback();
}

std::unique_ptr<juce::XmlElement> StarwellProcessor::createStateXml()
{
    // copyState returns a separate copy, so the name is added to what gets saved and not to the
    // live tree.
    auto state = apvts.copyState();
    state.setProperty ("patchName", getPatchName(), nullptr);
    return state.createXml();
}

// Each false return comes before replaceState, so a rejected document leaves the current sound and
// name as they were. The passed xml may be modified.
bool StarwellProcessor::applyStateXml (juce::XmlElement& xml, const juce::String* nameOverride)
{
    // Exact: JUCE's tag test ignores case.
    if (xml.getTagName() != "STARWELL")
        return false;
    settleAttributesForValueTree (xml);
    brimvale::plugins::dropNonFiniteParameterValues (xml);
    auto tree = juce::ValueTree::fromXml (xml);
    if (! tree.isValid())
        return false;

    // The value-tree state keeps the current value of a parameter without a
    // child, or whose child holds no value; a patch stands for the whole
    // sound, so those take defaults.
    auto defaultOf = [] (juce::RangedAudioParameter& ranged) { return ranged.convertFrom0to1 (ranged.getDefaultValue()); };
    std::map<juce::String, juce::RangedAudioParameter*> byId;
    for (auto* param : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            byId[ranged->paramID] = ranged;
    // Collects the ids that have a child, so the loop after this one appends only the parameters
    // the document leaves out.
    std::set<juce::String> present;
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        present.insert (id);
        if (const auto found = byId.find (id); found != byId.end() && ! child.hasProperty ("value"))
            child.setProperty ("value", defaultOf (*found->second), nullptr);
    }
    for (const auto& [id, ranged] : byId)
        if (present.count (id) == 0)
            tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", defaultOf (*ranged) } }), nullptr);

    // A given override wins, then the stored attribute, then "Init".
    const auto name = nameOverride != nullptr ? *nameOverride
                                              : (xml.hasAttribute ("patchName") ? xml.getStringAttribute ("patchName")
                                                                                : juce::String ("Init"));
    tree.removeProperty ("patchName", nullptr);
    // Every parameter has a value by now; this writes a value outside its
    // range or off its steps as the parameter will hold it, so the next save
    // does not depend on what the parameter held before.
    apvts.replaceState (brimvale::plugins::withMissingParametersKept (tree, *this));
    {
        // Set after the parameters are replaced, so the callback below finds both the new sound
        // and the new name.
        const juce::SpinLock::ScopedLockType lock (nameLock);
        patchName = name;
    }
    notifyPatchChanged();
    return true;
}

void StarwellProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = createStateXml())
        copyXmlToBinary (*xml, destData);
}

void StarwellProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Size is checked before parsing; data that fails here or does not parse leaves the current
    // state in place.
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, (juce::int64) maxStateBytes))
        return;
    if (auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes))
        applyStateXml (*xml, nullptr);
}

bool StarwellProcessor::loadPatchFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxStateBytes)
        return false;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto text = textFromUntrustedBytes (bytes.getData(), bytes.getSize());
    // JUCE's reader takes a document cut inside its last tag as complete.
    if (! text.trimEnd().endsWithChar ('>'))
        return false;
    auto xml = parseXmlSafely (text);
    if (xml == nullptr)
        return false;
    // The file name replaces the stored name: a patch saved as Bass and renamed to Lead on disk
    // loads as Lead.
    const auto name = file.getFileNameWithoutExtension();
    return applyStateXml (*xml, &name);
}

bool StarwellProcessor::writePatchFile (const juce::File& file, const juce::String& name)
{
    // Must precede createStateXml, which writes the current name into the document. An empty name
    // keeps the current one.
    if (name.isNotEmpty())
        setPatchName (name);
    auto xml = createStateXml();
    return xml != nullptr && xml->writeTo (file);
}

bool StarwellProcessor::savePatchFile (const juce::File& file)
{
    return writePatchFile (file, file.getFileNameWithoutExtension());
}

juce::AudioProcessorEditor* StarwellProcessor::createEditor()
{
    // The caller takes ownership of the editor, which holds a reference to this processor.
    return new StarwellEditor (*this);
}
} // namespace brvl_starwell::starwell
