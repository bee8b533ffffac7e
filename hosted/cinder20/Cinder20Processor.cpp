/*
 * Runs the synth for a host: at the start of a block it copies parameter values, tempo and screen
 * controls into the engine, then renders sample by sample with MIDI applied in time. Choosing a
 * program and restoring a state both end in applyProgram, which writes the parameters and the
 * cable list. Cable edits go through cablesChanged, which copies the list under a spin lock and
 * raises a generation number; processBlock compares that number and takes the copy when the lock
 * is free. captureProgram goes the other way and turns the sound in force back into a program for
 * saving.
 */
#include "hosted/cinder20/Cinder20Processor.h"

#include "engine/PatchFiles.h"
#include "hosted/cinder20/Cinder20Editor.h"
#include "hosted/cinder20/Cinder20OutsideFiles.h"
#include "hosting/ParameterTreeGuard.h"

namespace brvl_cinder20
{
namespace
{
// Flush-to-zero and denormals-are-zero for one block, restored after it.
struct DenormalsOff
{
    juce::ScopedNoDenormals noDenormals;
};
} // namespace

Cinder20Processor::Cinder20Processor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Cinder20", createParameterLayout())
{
    // The value pointers are looked up once, so processBlock can read the parameters without a
    // search by ID.
    for (int i = 0; i < numParameters; ++i)
        rawValues[(size_t) i] = parameters.getRawParameterValue (getParameterId (i));
    setFactoryBank();
    currentProgram = 0;
    // The starting sound is found by name, so the bank can be reordered freely; if the name is
    // changed there, the search fails and program 0 stays selected.
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name == "Vaporizing Pad")
        {
            currentProgram = (int) i;
            break;
        }
    if (! bank.empty())
        applyProgram (bank[(size_t) currentProgram]);
}

// A handler call may still be queued from another thread's cable change; it must not arrive once
// the members are gone.
Cinder20Processor::~Cinder20Processor() { cancelPendingUpdate(); }

juce::AudioProcessorEditor* Cinder20Processor::createEditor() { return new Cinder20Editor (*this); }

bool Cinder20Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void Cinder20Processor::prepareToPlay (double sampleRate, int)
{
    engine.highQuality = highQuality.load();
    engine.prepare (sampleRate);
    // The generation counts up from 0, so -1 differs from it and the next block builds the jack
    // lists again.
    appliedGeneration = -1;
}

void Cinder20Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    DenormalsOff denormalsOff;
    for (int i = 0; i < numParameters; ++i)
        engine.params[(size_t) i] = rawValues[(size_t) i]->load (std::memory_order_relaxed);

    // The number is read before the cables are copied. If an edit lands in between, the newer
    // cables are marked with the older number, and the next block merely builds them once more.
    const int generation = cableGeneration.load();
    if (generation != appliedGeneration)
    {
        // The audio thread must not wait for an edit. When the lock is taken, the old jack lists
        // play on and appliedGeneration stays behind, so the next block tries again.
        const juce::SpinLock::ScopedTryLockType lock (cableLock);
        if (lock.isLocked())
        {
            JackLists lists;
            lists.build (audioCables.data(), (size_t) audioCableCount);
            engine.setJackLists (lists);
            appliedGeneration = generation;
        }
    }

    // Without a play head, a position or a finite tempo above 1, the engine keeps the last tempo
    // it was given.
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            if (auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 1.0 && std::isfinite (*bpm))
                engine.tempo = *bpm;

    // A change of quality is taken up between blocks, preparing the engine again at the rate it
    // already holds.
    if (highQuality.load() != engine.highQuality)
    {
        engine.highQuality = highQuality.load();
        engine.prepare (engine.hostRate);
    }
    engine.switchDown = screenSwitchDown.load();
    const float wheel = screenWheel.load();
    if (wheel >= 0.0f)
    {
        engine.modWheel = juce::jlimit (0.0f, 1.0f, wheel);
        lastScreenWheel = wheel;
    }
    else if (lastScreenWheel >= 0.0f)
        engine.modWheel = juce::jlimit (0.0f, 1.0f, lastScreenWheel);

    const int numSamples = buffer.getNumSamples();
    float* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;
    // The buffer is ordered by position, so it is read in place.
    auto event = midi.cbegin();
    const auto end = midi.cend();
    auto handle = [this] (const juce::MidiMessageMetadata& m) {
        // Messages longer than three bytes, such as system exclusive, are not passed on.
        if (m.numBytes >= 1 && m.numBytes <= 3)
            engine.handleMidi (m.data, m.numBytes);
    };
    for (int n = 0; n < numSamples; ++n)
    {
        // Controls are refreshed every 16 samples, counted from the block's start: a block of 40
        // samples refreshes at 0, 16 and 32.
        if (n % 16 == 0)
            engine.updateControls();
        // Events due at sample n are handled before that sample is rendered, so a note at position
        // 10 can already sound in sample 10.
        for (; event != end && (*event).samplePosition <= n; ++event)
            handle (*event);
        float l = 0.0f, r = 0.0f;
        engine.renderHostSample (l, r);
        // With one channel both sides land on it, the right one last.
        if (left != nullptr)
        {
            left[n] = l;
            right[n] = r;
        }
    }
    // Events placed at or beyond the block's end still reach the engine, so a late note-off is not
    // lost. In a block of no samples, this loop handles all of them.
    for (; event != end; ++event)
        handle (*event);
    // The engine fills two channels only; others would keep whatever the host left in them.
    for (int c = 2; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, numSamples);
    // The host's buffer is shared for input and output, so leftover events would be passed on as
    // if the synth had made them.
    midi.clear();
}

void Cinder20Processor::setCurrentProgram (int index)
{
    if (index < 0 || index >= (int) bank.size())
        return;
    currentProgram = index;
    applyProgram (bank[(size_t) index]);
}

const juce::String Cinder20Processor::getProgramName (int index)
{
    return index >= 0 && index < (int) bank.size() ? bank[(size_t) index].name : juce::String();
}

void Cinder20Processor::changeProgramName (int index, const juce::String& name)
{
    // Renames the bank entry only; programName, which is saved with the sound in force, stays as
    // it was.
    if (index >= 0 && index < (int) bank.size())
        bank[(size_t) index].name = name;
}

// Puts a program in force without touching currentProgram, so a caller that picks from the bank
// sets that itself.
void Cinder20Processor::applyProgram (const Cinder20Program& program)
{
    for (int i = 0; i < numParameters; ++i)
        if (auto* p = parameters.getParameter (getParameterId (i)))
        {
            const float v = program.values[(size_t) i];
            // Finiteness is tested first because a NaN passes through jlimit unchanged.
            p->setValueNotifyingHost (std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : getParameterDefault (i));
        }
    programName = program.name;
    currentEffects = program.effects;
    cables.clear();
    for (const auto& c : program.cables)
    {
        Cable o;
        // Pairs that join no output to an input are left out of the panel here, though the bank's
        // own copy of the program keeps them.
        if (orderCable (c.first, c.second, o))
            cables.push_back (o);
    }
    cablesChanged();
}

Cinder20Program Cinder20Processor::captureProgram() const
{
    Cinder20Program p;
    p.name = programName;
    // Values come from the live parameters, so edits made since the program was chosen are
    // included.
    for (int i = 0; i < numParameters; ++i)
        p.values[(size_t) i] = rawValues[(size_t) i]->load();
    p.cables = cables;
    p.effects = currentEffects;
    return p;
}

juce::String Cinder20Processor::getEffectsDescription() const { return describeOutsideEffects (captureProgram()); }

void Cinder20Processor::setFactoryBank()
{
    bank = makeFactoryPrograms();
    bankName = "Cinder-20";
}

bool Cinder20Processor::addCable (int a, int b, juce::String& message)
{
    Cable o;
    if (! orderCable (a, b, o))
    {
        message = "A cable joins an output (OUT) to an input (IN).";
        return false;
    }
    // The comparison uses the pair as orderCable returned it, since the stored cables went through
    // orderCable too. The message is written only on failure.
    if (std::find (cables.begin(), cables.end(), o) != cables.end())
    {
        message = "Those two jacks are joined already.";
        return false;
    }
    if ((int) cables.size() >= maxCables)
    {
        message = "The patch panel holds 17 cables.";
        return false;
    }
    cables.push_back (o);
    cablesChanged();
    return true;
}

void Cinder20Processor::removeCable (int index)
{
    if (index < 0 || index >= (int) cables.size())
        return;
    // Later cables move down by one, so an index taken before this call may then name another
    // cable.
    cables.erase (cables.begin() + index);
    cablesChanged();
}

void Cinder20Processor::clearCables()
{
    cables.clear();
    cablesChanged();
}

void Cinder20Processor::cablesChanged()
{
    {
        const juce::SpinLock::ScopedLockType lock (cableLock);
        audioCableCount = 0;
        for (const auto& c : cables)
            if (audioCableCount < maxPlayedCables)
                audioCables[(size_t) audioCableCount++] = c;
    }
    // Raised after the copy is complete. Raised earlier, a block could take the old cables, mark
    // them with the new number and miss the edit.
    ++cableGeneration;
    if (onCablesChanged == nullptr)
        return;
    // The editor rebuilds components in its handler: a change made on the
    // message thread calls it at once, one from another thread (a host
    // restoring a state there) reaches it through the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        onCablesChanged();
    else
        triggerAsyncUpdate();
}

void Cinder20Processor::handleAsyncUpdate()
{
    // The handler may have been removed between the request and this call.
    if (onCablesChanged != nullptr)
        onCablesChanged();
}

void Cinder20Processor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state ("Cinder20State");
    state.setAttribute ("version", 1);
    state.setAttribute ("current", currentProgram);
    state.setAttribute ("uiScale", uiScale);
    state.setAttribute ("bankName", bankName);
    state.setAttribute ("highQuality", highQuality.load() ? 1 : 0);
    // The sound in force sits directly under the root and the bank's programs one level down,
    // which is how the reader tells them apart.
    state.addChildElement (writeProgramXml (captureProgram(), true).release());
    auto* bankXml = state.createNewChildElement ("Cinder20Bank");
    for (const auto& p : bank)
        bankXml->addChildElement (writeProgramXml (p, true).release());
    destData.reset();
    copyXmlToBinary (state, destData);
}

void Cinder20Processor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, getPatchLimits().maxStateBytes))
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("Cinder20State"))
        return;

    for (auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Cinder20Bank"))
        {
            std::vector<Cinder20Program> read;
            for (auto* e : child->getChildIterator())
            {
                Cinder20Program p;
                // Starting from Init gives defaults to the parameters that the stored program
                // lacks.
                makeInitProgram (p);
                if (readProgramXml (*e, p, true))
                    read.push_back (std::move (p));
            }
            // A bank without one readable program leaves the present bank in place.
            if (! read.empty())
                bank = std::move (read);
            break;
        }
    bankName = xml->getStringAttribute ("bankName", "Cinder-20");
    // Needs the restored bank's size, so it follows the bank: with 10 programs, a saved 12 becomes
    // 9.
    currentProgram = juce::jlimit (0, std::max (0, (int) bank.size() - 1), xml->getIntAttribute ("current", 0));
    const double scale = xml->getDoubleAttribute ("uiScale", 1.0);
    uiScale = std::isfinite (scale) ? (float) juce::jlimit (0.5, 2.0, scale) : 1.0f;
    if (xml->hasAttribute ("highQuality"))
        highQuality = xml->getBoolAttribute ("highQuality");
    for (auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Cinder20Preset"))
        {
            Cinder20Program p;
            makeInitProgram (p);
            // Comes after the bank and its index, so edits saved with the sound win over the
            // bank's stored version of it.
            if (readProgramXml (*child, p, true))
                applyProgram (p);
            break;
        }
}
} // namespace brvl_cinder20
