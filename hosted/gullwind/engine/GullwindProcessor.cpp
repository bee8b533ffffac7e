/*
 * Keeps the synthesizer's programs, saved state, wave requests and effect units in step with its
 * parameter tree. Loading a program, making a random one and restoring a state follow the same
 * path: write the parameters with the listener suppressed, store the name and category under their
 * lock, then request the waves in use, rebuild changed effect units and call the callback. A
 * single parameter edit reaches the same two updates through the listener, at once or by a flag
 * that a timer picks up. A change counter tells whether the last saved state can be reused.
 * Preparation empties the effect slots and rebuilds them at the new sample rate.
 */
#include "hosted/gullwind/engine/GullwindProcessor.h"

#include "engine/PatchFiles.h"

#include "hosted/gullwind/engine/FactoryPrograms.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/ParameterLayout.h"
#include "hosted/gullwind/engine/RandomPrograms.h"

#include <chrono>
#include <thread>

namespace brvl_gullwind
{
namespace
{
// Raises the listener suppression for a scope, whatever leaves it.
struct SuppressListener
{
    // A count rather than a flag: when scopes overlap, the listener stays suppressed until the
    // last one ends.
    explicit SuppressListener (std::atomic<int>& c) : counter (c) { ++counter; }
    ~SuppressListener() { --counter; }
    std::atomic<int>& counter;
};

// Translates the category text of a saved state by exact match, "Slow Synth" becoming "Pads".
// Other text, such as "Super Random", passes unchanged, and no result is itself a key, so
// translating twice does no more than once.
juce::String currentCategoryName (const juce::String& stored)
{
    static const char* const renames[][2] = {
        { "Keyboard", "Keys" },        { "Organ", "Organs" },           { "Bell/Mallet", "Bells" },
        { "Vocal/Airy", "Voices & Air" }, { "Slow Synth", "Pads" },     { "Fast Synth", "Plucks & Stabs" },
        { "Lead Synth", "Leads" },     { "Motion Synth", "Currents" },  { "Bass", "Basses" },
        { "Water/SE", "Sea & Shore" }, { "Hit/Arpg", "Arps & Ripples" },
    };
    for (const auto& rename : renames)
        if (stored == rename[0])
            return rename[1];
    return stored;
}
} // namespace

// Runs, on the message thread, what the other threads only flagged.
class GullwindAudioProcessor::UpdatePoller : public juce::Timer
{
public:
    explicit UpdatePoller (GullwindAudioProcessor& p) : owner (p) { startTimer (30); }
    ~UpdatePoller() override { stopTimer(); }
    void timerCallback() override
    {
        owner.runPendingUpdates();
        // Runs on every tick, whether or not an update was flagged.
        owner.waveBank.purgeRetired();
    }

private:
    GullwindAudioProcessor& owner;
};

//==============================================================================
GullwindAudioProcessor::GullwindAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Gullwind", gwnd::createParameterLayout ([this] (int index) { return getWaveName (index); })),
      ownerThread (juce::Thread::getCurrentThreadId())
{
    // Room for one entry per MIDI note is taken now, because the audio thread may not allocate
    // when it adds a held note.
    heldNotes.reserve (128);
    arpOutput.ensureSize ((size_t) gwnd::Arpeggiator::defaultOutputBytes);
    bindings = gwnd::bindParameters (apvts, record);

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            apvts.addParameterListener (withId->paramID, this);
    // Must come before the first program load: updateEffectSlots builds each type id from the
    // prefix and treats a parameter it cannot find as type 0.
    const auto& prefixes = gwnd::getEffectSlotPrefixes();
    for (int s = 0; s < gwnd::numEffectSlots; ++s)
        effectSlots[(size_t) s].prefix = prefixes[s];

    // A processor made on another thread (an offline render's) serves its own flags.
    if (juce::MessageManager::existsAndIsCurrentThread())
        poller = std::make_unique<UpdatePoller> (*this);

    // Effect units built here use the default 44100 Hz; prepareToPlay discards them and builds new
    // ones at the real rate.
    loadFactoryProgram (0);
}

GullwindAudioProcessor::~GullwindAudioProcessor()
{
    // The timer goes first so that no callback runs during teardown; the listeners are then
    // removed while the parameter tree still exists.
    poller.reset();
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            apvts.removeParameterListener (withId->paramID, this);
}

bool GullwindAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

int GullwindAudioProcessor::getNumPrograms() { return (int) gwnd::getFactoryPrograms().size(); }

// Gives the factory name, not a name set by setProgramNameText. An index out of range gives an
// empty string, whereas loadFactoryProgram clamps it.
const juce::String GullwindAudioProcessor::getProgramName (int index)
{
    const auto& programs = gwnd::getFactoryPrograms();
    return index >= 0 && index < (int) programs.size() ? juce::String (programs[(size_t) index].name) : juce::String();
}

juce::String GullwindAudioProcessor::getProgramNameText() const
{
    // The copy is made while the lock is held, so a load on another thread cannot replace the text
    // halfway.
    const juce::ScopedLock sl (programInfoLock);
    return programName;
}

void GullwindAudioProcessor::setProgramNameText (const juce::String& name)
{
    const juce::ScopedLock sl (programInfoLock);
    // An unchanged name leaves the counter alone, so the cached state stays valid.
    if (name == programName)
        return;
    programName = name;
    ++stateChanges;
}

juce::String GullwindAudioProcessor::getProgramCategory() const
{
    const juce::ScopedLock sl (programInfoLock);
    return programCategory;
}

int GullwindAudioProcessor::getNumActiveVoices() const noexcept
{
    int n = 0;
    for (const auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

int GullwindAudioProcessor::getEffectSlotType (int slot) const noexcept
{
    // A slot out of range reads as 0, like an empty one; -1 can show between the clearing in
    // prepareToPlay and the rebuild.
    return slot >= 0 && slot < gwnd::numEffectSlots ? effectSlots[(size_t) slot].currentType : 0;
}

void GullwindAudioProcessor::setOnProgramChanged (std::function<void()> callback)
{
    const juce::ScopedLock sl (callbackLock);
    onProgramChanged = std::move (callback);
}

void GullwindAudioProcessor::notifyProgramChanged()
{
    // Held during the call, so once setOnProgramChanged has returned on another thread, the
    // previous callback is no longer running and what it refers to may be destroyed.
    const juce::ScopedLock sl (callbackLock);
    if (onProgramChanged)
        onProgramChanged();
}

//==============================================================================
void GullwindAudioProcessor::parameterChanged (const juce::String& id, float)
{
    // Counted before the suppression test, so the writes of a program load also outdate the cached
    // state.
    ++stateChanges;
    if (listenerSuppression.load() > 0)
        return;
    // Only ids that can change the waves or effect units go on: "o1_hiWave" and "mfx1_type" pass,
    // "mfx1_send" stops here.
    if (! (id.endsWith ("hiWave") || id.endsWith ("loWave") || id.endsWith ("_type") || id == "mode"))
        return;
    // The updates allocate and may wait for the effect lock, so only the message thread, or the
    // owner thread of a processor without a timer, runs them directly. Other threads, such as an
    // audio thread applying automation, just set the flag.
    if (juce::MessageManager::existsAndIsCurrentThread()
        || (poller == nullptr && juce::Thread::getCurrentThreadId() == ownerThread))
    {
        updateUsedWaves();
        updateEffectSlots();
    }
    else
    {
        requestUpdates();
    }
}

void GullwindAudioProcessor::requestUpdates() { updatesWanted.store (true); }

void GullwindAudioProcessor::runPendingUpdates()
{
    // The flag is cleared before the work, so a request that arrives meanwhile sets it again and
    // is served by the next run. Several requests before one run cost a single update.
    if (updatesWanted.exchange (false))
    {
        updateUsedWaves();
        updateEffectSlots();
    }
}

juce::String GullwindAudioProcessor::waitUntilReadyForOfflineRender (Clock::time_point giveUpAt)
{
    // Flagged updates run first so that the wave builds they start are counted below. An empty
    // result means ready; a text gives the reason for giving up. The deadline is checked only
    // while jobs are pending, so with none left a late call still succeeds.
    runPendingUpdates();
    while (waveBank.getPendingJobs() > 0)
    {
        if (Clock::now() > giveUpAt)
            return "its waves were not built";
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return {};
}

void GullwindAudioProcessor::updateUsedWaves()
{
    // One flag per wave: two zones that play the same wave request it once, and at most four are
    // set. Indices outside the bank are ignored.
    std::vector<bool> used ((size_t) gwnd::getWaveCount(), false);
    for (int layer = 0; layer < 2; ++layer)
        for (const char* name : { "hiWave", "loWave" })
            if (auto* raw = apvts.getRawParameterValue (gwnd::layerParamId (layer, name)))
            {
                const int index = gwnd::recordInt (raw->load());
                if (index >= 0 && index < (int) used.size())
                    used[(size_t) index] = true;
            }
    waveBank.setUsedWaves (used);
}

void GullwindAudioProcessor::lockEffects() noexcept
{
    // For threads that may wait; the audio thread uses tryLockEffects instead. After 22 quick
    // tries the thread yields between attempts, so the holder can finish. The flag is not
    // re-entrant: calling this while already holding it would spin forever.
    for (int attempt = 0; attempt < 22; ++attempt)
        if (tryLockEffects())
            return;
    while (! tryLockEffects())
        std::this_thread::yield();
}

void GullwindAudioProcessor::updateEffectSlots()
{
    for (auto& slot : effectSlots)
    {
        int type = 0;
        if (auto* raw = apvts.getRawParameterValue (slot.prefix + "_type"))
            type = gwnd::recordInt (raw->load());
        // A slot whose type is unchanged keeps its unit, and with it any sound still inside. The
        // -1 set by prepareToPlay matches no type and so forces a rebuild.
        if (type == slot.currentType)
            continue;
        auto fresh = gwnd::createEffect (type);
        if (fresh != nullptr)
        {
            fresh->prepare (sampleRate);
            fresh->reset();
        }
        // The new unit was created and prepared beforehand, so the lock covers only the swap and
        // the type, and the audio thread skips the effects as briefly as possible.
        lockEffects();
        std::swap (slot.effect, fresh);
        slot.currentType = type;
        unlockEffects();
        fresh.reset(); // the old unit, outside the lock
    }
}

//==============================================================================
void GullwindAudioProcessor::resetToDefaults()
{
    // Callers raise the suppression first; otherwise each wave or type parameter reset here would
    // start an update in the middle of a load.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
    // Their built waves retire, so a voice that still plays one never frees it.
    waveBank.clearAllSlots();
}

gwnd::ProgramTarget GullwindAudioProcessor::makeProgramTarget()
{
    gwnd::ProgramTarget target;
    // The functions capture this processor, so the target must not outlive it. Unknown ids and
    // non-finite values are ignored.
    target.setParam = [this] (const juce::String& id, float value) {
        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr || ! std::isfinite (value))
            return;
        // Values arrive in the parameter's own units and are snapped before conversion: for a
        // choice of 18, 41 becomes 17 and is written as 1.0.
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (range.snapToLegalValue (value)));
    };
    target.makeUserWave = [this] (int archetype, std::uint32_t seed) {
        return waveBank.generateUserWave (archetype, seed, -1);
    };
    return target;
}

void GullwindAudioProcessor::loadFactoryProgram (int index)
{
    const auto& programs = gwnd::getFactoryPrograms();
    index = juce::jlimit (0, (int) programs.size() - 1, index);
    const auto& program = programs[(size_t) index];
    {
        // With the listener quiet, the many writes lead to one update after this block, and
        // nothing is built for a half-written program.
        const SuppressListener suppress (listenerSuppression);
        // Comes before the program is written: parameters it leaves out keep their defaults, and
        // user waves it makes are not wiped by the slot clearing.
        resetToDefaults();
        auto target = makeProgramTarget();
        program.program (target);
    }
    {
        // Name, category and index change under one lock, so a state saved meanwhile cannot mix
        // two programs.
        const juce::ScopedLock sl (programInfoLock);
        ++stateChanges;
        programName = program.name;
        const auto& categories = gwnd::getProgramCategories();
        programCategory = program.category >= 0 && program.category < categories.size() ? categories[program.category] : "";
        currentProgram = index;
    }
    // Runs once the suppression has ended and all parameters are final. The callback comes last,
    // so it finds the new effect units in place.
    updateUsedWaves();
    updateEffectSlots();
    notifyProgramChanged();
}

void GullwindAudioProcessor::randomiseProgram (int category, unsigned int seed)
{
    if (seed == 0)
        seed = gwnd::freshOddSeed();
    juce::String name, categoryText;
    {
        const SuppressListener suppress (listenerSuppression);
        resetToDefaults();
        auto target = makeProgramTarget();
        // A negative category turns into a huge unsigned number and so falls under the rule for
        // values above 12: category -1 with seed 27 gives 27 % 13 = 1, "Organs". Super Random is
        // tested first because its number is above 12 as well.
        auto c = (std::uint32_t) category;
        if (c == gwnd::superRandomCategory)
        {
            name = gwnd::buildSuperRandomProgram (target, seed);
            categoryText = "Super Random";
        }
        else
        {
            if (c > 12)
                c = seed % 13u;
            name = gwnd::buildRandomProgram (target, c, seed);
            categoryText = gwnd::getProgramCategories()[(int) c];
        }
    }
    {
        const juce::ScopedLock sl (programInfoLock);
        ++stateChanges;
        programName = name;
        programCategory = categoryText;
        // Marks that no factory program is current; a state without this attribute is read the
        // same way.
        currentProgram = -1;
    }
    updateUsedWaves();
    updateEffectSlots();
    notifyProgramChanged();
}

//==============================================================================
void GullwindAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock cache (stateCacheLock);
    // Both counters are read before the tree is copied. A change during the copy then leaves older
    // numbers beside the cache, and the next call builds the state again.
    const int changes = stateChanges.load(), slots = waveBank.getSlotChangeCount();
    if (changes == cachedStateChanges && slots == cachedSlotChanges && ! cachedState.isEmpty())
    {
        destData = cachedState;
        return;
    }
    auto xml = apvts.copyState().createXml();
    if (xml == nullptr)
        return;
    {
        const juce::ScopedLock sl (programInfoLock);
        xml->setAttribute ("programName", programName);
        xml->setAttribute ("programCategory", programCategory);
        xml->setAttribute ("currentProgram", currentProgram);
    }
    waveBank.saveUserWaves (*xml);
    copyXmlToBinary (*xml, destData);
    cachedState = destData;
    cachedStateChanges = changes;
    cachedSlotChanges = slots;
}

void GullwindAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // JUCE's own reader hangs on some damaged texts: the checked one refuses them.
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    // A refused state returns before anything is touched, so the current program stays as it was.
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    // Read before the XML is altered but stored only after the parameters are in place. Missing
    // attributes give "Preset", "Pads" and -1.
    const auto newName = xml->getStringAttribute ("programName", "Preset");
    const auto newCategory = currentCategoryName (xml->getStringAttribute ("programCategory", "Pads"));
    const int newProgram = xml->getIntAttribute ("currentProgram", -1);

    waveBank.restoreUserWaves (xml->getChildByName ("UserWaves"));
    // The wave data is taken out of the XML before it becomes the parameter tree, which would
    // otherwise carry it into later copies. The loop also removes repeated elements; only the
    // first was restored.
    while (auto* waves = xml->getChildByName ("UserWaves"))
        xml->removeChildElement (waves, true);
    settleAttributesForValueTree (*xml);
    {
        const SuppressListener suppress (listenerSuppression);
        apvts.replaceState (juce::ValueTree::fromXml (*xml));
        // The tree keeps the text it was given ("41" for a choice of 18);
        // it takes the value each parameter holds, so the state saved next
        // reads back to itself.
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                auto child = apvts.state.getChildWithProperty ("id", ranged->paramID);
                const float value = ranged->convertFrom0to1 (ranged->getValue());
                // Compared as text, because properties read from XML are strings; a value that
                // already matches is left alone. The null means no undo manager.
                if (child.isValid() && ! (child.getProperty ("value").toString() == juce::String (value)))
                    child.setProperty ("value", value, nullptr);
            }
    }
    {
        const juce::ScopedLock sl (programInfoLock);
        ++stateChanges;
        programName = newName;
        programCategory = newCategory;
        currentProgram = newProgram;
    }
    updateUsedWaves();
    updateEffectSlots();
    notifyProgramChanged();
}

//==============================================================================
void GullwindAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Zero, negative, infinite and NaN rates fall back to 44100, as the effect units are prepared
    // with this value.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    // At least 64 samples, so a host that announces 0 or 16 still gets usable buffers; 512 stays
    // 512.
    const int n = juce::jmax (64, maximumExpectedSamplesPerBlock);
    if (sendBuffer.getNumSamples() != n || sendBuffer.getNumChannels() != 2)
        sendBuffer.setSize (2, n);
    if (scratchBuffer.getNumSamples() != n || scratchBuffer.getNumChannels() != 2)
        scratchBuffer.setSize (2, n);
    arpOutput.ensureSize ((size_t) gwnd::Arpeggiator::defaultOutputBytes);

    for (auto& v : voices)
        v.active = false;

    lockEffects();
    for (auto& slot : effectSlots)
    {
        // Even an unchanged type must be rebuilt, because the old unit was prepared for the
        // previous sample rate.
        slot.currentType = -1;
        slot.effect.reset();
    }
    effectResetPending = false;
    unlockEffects();
    for (auto& channel : eqStates)
        for (auto& stage : channel)
            stage.clear();

    buildWaitGivenUp = false;
    // Called only after unlockEffects, since it takes the same lock, and after the new sample rate
    // is stored, since each new unit is prepared with it.
    updateEffectSlots();
    updateUsedWaves();
}
} // namespace brvl_gullwind
