/*
 * Turns parameters, MIDI and input audio into the mixed output of four resonator engines. Pointers
 * to the raw parameter values are cached at construction, and each rendered piece reads its
 * settings through them. processBlock picks the current engine and cuts the block into pieces; in
 * each piece the active engines render into their own slots, which are faded, summed and mixed
 * with the dry signal. Engine changes arrive in parameterChanged, which copies the tuning at once
 * or leaves the parameter copy to the timer, while a state load suppresses that copy.
 * prepareToPlay must run before anything is rendered.
 */
#include "hosted/tollbell/TollbellProcessor.h"

#include "engine/PatchFiles.h"
#include "hosted/tollbell/TollbellEditor.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>
#include <set>

namespace brvl_tollbell
{
namespace
{
// The position in this list is the table index: "res1_note" is 0 and "width" is 9.
// readBankSettings reads by these numbers, so the two must change together.
constexpr const char* bankSuffixes[EngineParamTable::bankEntries] = { "res1_note",    "decay",          "color",
                                                                      "const_mode",   "mode",           "per_res_mode",
                                                                      "filter_enabled", "filter_freq", "filter_type",
                                                                      "width" };
// The position is added to the resonator's base entry. "_gain" of resonator 3 is entry 10 + 2 * 8
// + 3 = 29.
constexpr const char* resonatorSuffixes[EngineParamTable::perResonator] = { "_enabled", "_pitch", "_fine",  "_gain",
                                                                            "_decay",   "_color", "_const", "_pan" };
// These follow the resonators at entries 66 to 72, which fills the table's 73 entries exactly.
constexpr const char* crispSuffixes[7] = { "center_mode", "exp_decay", "oversample_2x", "smooth",
                                           "chorus",      "lfo_rate",  "lfo_depth" };
// These ids carry no engine prefix, so migrateLegacyState must neither copy nor rename them.
constexpr const char* globalIds[5] = { "gain", "drywet", "wet_only", "midi_enabled", "engine" };

// Peak of the first `channels` channels, or -1 when a sample is not finite.
float peakOrMinusOne (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int k = 0; k < channels; ++k)
    {
        const auto* x = buffer.getReadPointer (k);
        for (int n = 0; n < numSamples; ++n)
        {
            const float a = std::abs (x[n]);
            // The test is written negated because every comparison with NaN is false: `a >
            // 3.0e38f` would let NaN through, while this form catches both NaN and infinity.
            if (! (a <= 3.0e38f))
                return -1.0f;
            peak = std::max (peak, a);
        }
    }
    return peak;
}

bool isGlobalId (const juce::String& id)
{
    for (auto* g : globalIds)
        if (id == g)
            return true;
    return false;
}

int engineFromValue (float value) noexcept
{
    // Adding 0.5 and truncating rounds to the nearest engine, so 1.6 gives 2. The cap at 8 keeps a
    // huge value from overflowing the cast before the limit brings it to 3; a value that is not
    // finite gives engine 0.
    return std::isfinite (value) ? juce::jlimit (0, numEngines - 1, (int) std::min (value + 0.5f, 8.0f)) : 0;
}
} // namespace

TollbellAudioProcessor::TollbellAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // The value-tree state files its children by id; saved states list them
    // in the layout's order instead, which is also what a reader expects.
    juce::ValueTree ordered (parameters.state.getType());
    // The values are stored in the parameter's own units, not as 0..1 positions, because that is
    // what the value tree holds.
    for (auto* param : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            ordered.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                              { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                                 nullptr);
    parameters.replaceState (ordered);

    cacheEngineParameterPointers();
    engineValue = parameters.getRawParameterValue ("engine");
    midiEnabledValue = parameters.getRawParameterValue ("midi_enabled");
    gainValue = parameters.getRawParameterValue ("gain");
    dryWetValue = parameters.getRawParameterValue ("drywet");
    wetOnlyValue = parameters.getRawParameterValue ("wet_only");
    // currentEngine is set before the listener is added, so the first change is compared with the
    // engine really in use.
    currentEngine = getEngine();
    parameters.addParameterListener ("engine", this);
    startTimerHz (20);
}

TollbellAudioProcessor::~TollbellAudioProcessor()
{
    // The timer and the listener both call into this object, so both are detached before any
    // member is destroyed.
    stopTimer();
    parameters.removeParameterListener ("engine", this);
}

// Looks up each id by string once, so the audio thread later needs only an index and an atomic
// load. An id that the layout lacks leaves a null entry, which raw answers with its fallback.
void TollbellAudioProcessor::cacheEngineParameterPointers()
{
    for (int e = 0; e < numEngines; ++e)
    {
        const auto prefix = engineIdPrefix (e);
        auto& t = tables[(size_t) e].values;
        for (int k = 0; k < EngineParamTable::bankEntries; ++k)
            t[(size_t) k] = parameters.getRawParameterValue (prefix + bankSuffixes[k]);
        // Resonator 1 is skipped at k == 1, so its pitch entry, number 11, stays null and
        // readBankSettings gets its fallback of 0 there.
        for (int n = 1; n <= numResonators; ++n)
            for (int k = 0; k < EngineParamTable::perResonator; ++k)
                if (n > 1 || k != 1)
                    t[(size_t) (EngineParamTable::resonatorBase + (n - 1) * EngineParamTable::perResonator + k)] =
                        parameters.getRawParameterValue (prefix + resonatorId (n, resonatorSuffixes[k]));
        // The other three engines keep nulls in entries 66 to 72.
        if (e == crispEngine)
            for (int k = 0; k < 7; ++k)
                t[(size_t) (EngineParamTable::crispBase + k)] = parameters.getRawParameterValue (prefix + crispSuffixes[k]);
    }
}

// Gives the fallback for a null entry and for a stored value that is not finite, so callers may
// cast and clamp the result without testing it first.
float TollbellAudioProcessor::raw (const std::atomic<float>* value, float fallback) const noexcept
{
    if (value == nullptr)
        return fallback;
    const float x = value->load (std::memory_order_relaxed);
    return std::isfinite (x) ? x : fallback;
}

int TollbellAudioProcessor::getEngine() const noexcept { return engineFromValue (raw (engineValue, 0.0f)); }

//==============================================================================
ResonatorBankSettings TollbellAudioProcessor::readBankSettings (int engine) const noexcept
{
    // An engine number outside 0..3 is clamped before it indexes the tables. The numbers passed to
    // `get` below are positions in bankSuffixes.
    const auto& t = tables[(size_t) juce::jlimit (0, numEngines - 1, engine)].values;
    auto get = [&] (int k, float fallback) { return raw (t[(size_t) k], fallback); };
    ResonatorBankSettings s;
    s.res1Note = get (0, 48.0f);
    s.decay = get (1, 75.0f);
    s.colour = get (2, 45.0f);
    s.constMode = get (3, 0.0f) > 0.5f;
    // Choices are truncated to int and then clamped, so an out-of-range value picks the nearest
    // existing choice.
    s.shapeMode = juce::jlimit (0, 1, (int) get (4, 0.0f));
    s.perResonator = get (5, 0.0f) > 0.5f;
    s.filterOn = get (6, 0.0f) > 0.5f;
    s.filterFrequency = get (7, 1000.0f);
    s.filterType = juce::jlimit (0, 3, (int) get (8, 0.0f));
    // The parameter is a percentage and the banks take a fraction: 100 becomes 1.0.
    s.width = get (9, 100.0f) / 100.0f;
    for (int i = 0; i < numResonators; ++i)
    {
        // For i = 2 this is 10 + 2 * 8 = 26, and the eight reads below follow the order of
        // resonatorSuffixes.
        const int b = EngineParamTable::resonatorBase + i * EngineParamTable::perResonator;
        auto& r = s.resonators[(size_t) i];
        r.enabled = get (b, 0.0f) > 0.5f;
        r.pitch = juce::jlimit (-24, 24, (int) get (b + 1, 0.0f));
        r.fine = get (b + 2, 0.0f);
        r.gain = get (b + 3, 0.0f);
        r.decay = get (b + 4, 50.0f);
        r.colour = get (b + 5, 50.0f);
        r.constDecay = get (b + 6, 0.0f) > 0.5f;
        r.pan = get (b + 7, 0.0f);
    }
    return s;
}

// Adds Crisp's own seven settings and the current notes to bank settings that the caller has
// already read. The extras come from Crisp's table whatever engine `bank` was read from.
CrispBankSettings TollbellAudioProcessor::readCrispSettings (const ResonatorBankSettings& bank) const noexcept
{
    const auto& t = tables[crispEngine].values;
    auto get = [&] (int k, float fallback) { return raw (t[(size_t) (EngineParamTable::crispBase + k)], fallback); };
    CrispBankSettings s;
    s.bank = bank;
    s.center = get (0, 1.0f) > 0.5f;
    s.expDecay = get (1, 0.0f) > 0.5f;
    s.oversample = get (2, 0.0f) > 0.5f;
    s.smooth = get (3, 0.0f);
    s.chorus = get (4, 0.0f);
    s.lfoRate = get (5, 0.5f);
    s.lfoDepth = get (6, 5.0f);
    s.midiNotes = noteSlots.notesForEngines();
    return s;
}

// Gives -1 for an index outside 0..6, while MIDI is off, and when the resonator has no assigned
// note.
double TollbellAudioProcessor::getResonatorMidiNote (int i) const noexcept
{
    if (i < 0 || i >= numResonators || ! noteSlots.isMidiOn())
        return -1.0;
    const int note = noteSlots.getAssignedNote (i);
    return note >= 0 ? (double) note : -1.0;
}

//==============================================================================
void TollbellAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != "engine")
        return;
    const int newEngine = engineFromValue (newValue);
    // The exchange gives each call the engine that was current just before it, even when two
    // threads change the parameter. During a restore currentEngine still follows, but no tuning
    // moves.
    const int oldEngine = currentEngine.exchange (newEngine);
    if (restoring.load() || newEngine == oldEngine)
        return;

    // Setting parameters notifies the host and every listener: never on the
    // audio thread. Off the message thread only the engine left is noted
    // (the first of a run of changes, whose tuning the new set takes).
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
    {
        // A change still waiting from another thread left the engine whose
        // tuning is the one in play.
        const int waiting = pendingTuningFrom.exchange (-1);
        // If automation went from 0 to 1 and the message thread now sets 2, the waiting 0 wins
        // over oldEngine 1 and the tuning goes from 0 to 2.
        const int from = waiting >= 0 ? waiting : oldEngine;
        if (from != newEngine)
            copyTuning (from, newEngine);
        return;
    }
    // Only an empty note (-1) is replaced. Going 0, 1, 2 before the timer runs leaves 0 in place,
    // so engine 2 gets the tuning of engine 0.
    int none = -1;
    pendingTuningFrom.compare_exchange_strong (none, oldEngine);
    // The new set plays the tuning it takes from this block on: its values
    // as the signal path reads them follow at once, without a lock; the
    // parameters themselves (and the host) hear the copy on the message
    // thread.
    const int from = pendingTuningFrom.load();
    // A return to the start, such as 0, 1, 0, makes both numbers equal: that set still has its own
    // tuning and nothing is copied.
    if (from >= 0 && from != newEngine)
        copyTuningValues (from, newEngine);
}

// Copies res1_note and each resonator's pitch and fine, at most 14 values, straight between the
// cached atomics. Decay, colour, gain and pan stay as each set has them.
void TollbellAudioProcessor::copyTuningValues (int fromEngine, int toEngine) noexcept
{
    const auto& from = tables[(size_t) fromEngine].values;
    const auto& to = tables[(size_t) toEngine].values;
    auto copy = [&] (int entry) {
        // Resonator 1's pitch entry is null in every table, so the loop below can treat all seven
        // resonators alike.
        if (from[(size_t) entry] != nullptr && to[(size_t) entry] != nullptr)
            to[(size_t) entry]->store (from[(size_t) entry]->load());
    };
    copy (0);
    for (int n = 1; n <= numResonators; ++n)
    {
        const int base = EngineParamTable::resonatorBase + (n - 1) * EngineParamTable::perResonator;
        copy (base + 1);
        copy (base + 2);
    }
}

void TollbellAudioProcessor::timerCallback()
{
    // Taking the note and clearing it in one step means a change is handled once, and one that
    // arrives afterwards is left for the next tick, at most about 50 ms later. The target is the
    // engine current now, not the one current when the note was made.
    const int from = pendingTuningFrom.exchange (-1);
    const int to = currentEngine.load();
    if (from >= 0 && from != to && ! restoring.load())
        copyTuning (from, to);
}

// The parameter counterpart of copyTuningValues: it sets the parameters themselves, so the host
// and the state see the new tuning.
void TollbellAudioProcessor::copyTuning (int fromEngine, int toEngine)
{
    const auto oldPrefix = engineIdPrefix (fromEngine), newPrefix = engineIdPrefix (toEngine);
    auto copy = [&] (const juce::String& id) {
        auto* from = parameters.getParameter (oldPrefix + id);
        auto* to = parameters.getParameter (newPrefix + id);
        // getValue and setValueNotifyingHost both use the 0..1 position, so the position is
        // carried across, not the value in units.
        if (from != nullptr && to != nullptr)
            to->setValueNotifyingHost (from->getValue());
    };
    copy ("res1_note");
    for (int n = 1; n <= numResonators; ++n)
    {
        if (n > 1)
            copy (resonatorId (n, "_pitch"));
        copy (resonatorId (n, "_fine"));
    }
}

void TollbellAudioProcessor::replaceParameterState (const juce::ValueTree& tree)
{
    // Puts the flag back on every way out of the function. It restores the earlier value rather
    // than false, so a call made inside another restore does not end the outer one.
    struct GuardRestore
    {
        std::atomic<bool>& flag;
        bool previous;
        ~GuardRestore() { flag.store (previous); }
    } guard { restoring, restoring.exchange (true) };

    // A parameter the state leaves out keeps its value, as a preset that
    // leaves it out intends.
    const auto complete = brimvale::plugins::withMissingParametersKept (tree, *this);
    parameters.replaceState (complete);
    // Read after the tree is in place, so the next engine change is measured from the restored
    // engine.
    currentEngine = getEngine();
    // The restored sets stand as they are: no tuning is carried over them.
    pendingTuningFrom.store (-1);
}

// Sorts states by the ids they hold. With "engine" and any "nat_" id the state is current and
// stays as it is; with "engine" alone it gets a Native set; without "engine" but with a Crisp-only
// id it becomes a Crisp state; anything else is left alone.
void TollbellAudioProcessor::migrateLegacyState (juce::XmlElement& xml)
{
    bool hasEngine = false, hasCrispOnly = false, hasNative = false;
    for (auto* child : xml.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        hasEngine = hasEngine || id == "engine";
        // These are the bare ids. A current state writes "crs_lfo_rate", which does not match.
        hasCrispOnly = hasCrispOnly || id == "center_mode" || id == "lfo_rate" || id == "oversample_2x";
        hasNative = hasNative || id.startsWith ("nat_");
    }
    auto isEngineValue = [] (const juce::String& id) { return id.isNotEmpty() && ! isGlobalId (id); };

    if (hasEngine)
    {
        if (hasNative)
            return;
        auto children = brimvale::plugins::takeChildElements (xml);
        // The count is fixed before the loop because the loop appends to the same vector;
        // otherwise it would visit its own copies.
        const size_t count = children.size();
        for (size_t k = 0; k < count; ++k)
        {
            const auto id = children[k]->getStringAttribute ("id");
            // A value-less entry has nothing to copy: an empty copy would be
            // dropped as unreadable at the next load, so the state saved
            // from here would not read back to itself.
            if (! isEngineValue (id) || id.startsWith ("crs_") || id.startsWith ("drk_")
                || ! children[k]->hasAttribute ("value"))
                continue;
            // The original stays as Modelled's value and Native gets a twin: "decay" at 60 adds
            // "nat_decay" at 60. Globals and the Crisp and Dark sets were skipped above.
            auto copy = std::make_unique<juce::XmlElement> ("PARAM");
            copy->setAttribute ("id", "nat_" + id);
            copy->setAttribute ("value", children[k]->getStringAttribute ("value"));
            children.push_back (std::move (copy));
        }
        brimvale::plugins::putChildElements (xml, std::move (children));
    }
    else if (hasCrispOnly)
    {
        // Here the entries are renamed, not copied: "decay" becomes "crs_decay", while "gain" and
        // the other globals keep their ids.
        for (auto* child : xml.getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");
            if (isEngineValue (id))
                child->setAttribute ("id", "crs_" + id);
        }
        // This older layout has no "engine" entry, so one is added with 2, the number of Crisp.
        auto* engine = xml.createNewChildElement ("PARAM");
        engine->setAttribute ("id", "engine");
        engine->setAttribute ("value", "2");
    }
}

bool TollbellAudioProcessor::applyStateXml (juce::XmlElement& xml)
{
    // Exact: JUCE's tag test ignores case, and a tree of another type would
    // be saved under that type from then on.
    if (xml.getTagName() != parameters.state.getType().toString())
        return false;
    settleAttributesForValueTree (xml);
    // Non-finite values go before the migration, so none is copied or renamed into another set.
    brimvale::plugins::dropNonFiniteParameterValues (xml);
    migrateLegacyState (xml);
    replaceParameterState (juce::ValueTree::fromXml (xml));
    return true;
}

void TollbellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Works on a copy of the state. If no XML can be made from it, destData is left untouched.
    const auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TollbellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The size is checked before any parsing. A refused size, a failed parse or a wrong root tag
    // each leave the current state as it was.
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, (juce::int64) maxStateBytes))
        return;
    if (auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes))
        applyStateXml (*xml);
}

juce::AudioProcessorEditor* TollbellAudioProcessor::createEditor()
{
    return new TollbellAudioProcessorEditor (*this);
}

//==============================================================================
bool TollbellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono to mono and stereo to stereo are accepted. Input and output must match, so a mono input
    // with a stereo output is refused.
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

void TollbellAudioProcessor::prepareToPlay (double rate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = rate;
    // A host may announce 0 samples. At least 1 is kept, because processBlock steps by this size
    // and takes 0 to mean not prepared.
    const int block = maximumExpectedSamplesPerBlock < 2 ? 1 : maximumExpectedSamplesPerBlock;
    modelledBank.prepare (rate);
    darkBank.prepare (rate);
    nativeBank.prepare (rate);
    crispBank.prepare (rate, block);
    engineInput.setSize (2, block);
    engineInput.clear();

    const int current = getEngine();
    for (int i = 0; i < numEngines; ++i)
    {
        auto& slot = slots[(size_t) i];
        slot.output.setSize (2, block);
        slot.output.clear();
        slot.outputClear = true;
        // Rounded down to whole samples: 5 ms at 44100 Hz is 220.5, so the ramp takes 220.
        slot.inputRampSamples = (int) std::floor (rate * 0.005);
        slot.inputLevel.reset (slot.inputRampSamples);
        // Set without a ramp: the current engine hears the input at full level from the first
        // sample and the others hear none.
        slot.inputLevel.setCurrentAndTargetValue (i == current ? 1.0f : 0.0f);
        slot.outputRampSamples = (int) std::floor (rate * 0.3);
        slot.outputLevel.reset (slot.outputRampSamples);
        slot.outputLevel.setCurrentAndTargetValue (1.0f);
        // Only the current engine starts active. The others cost no rendering until they are
        // chosen.
        slot.active = i == current;
        slot.silentSamples = slot.idleSamples = 0;
    }
    preparedBlock = block;
    setLatencySamples (0);
}

// Empties the resonators only. The buffers and preparedBlock stay as prepareToPlay left them.
void TollbellAudioProcessor::releaseResources()
{
    for (int i = 0; i < numEngines; ++i)
        resetEngine (i, false);
}

void TollbellAudioProcessor::resetEngine (int engine, bool clearOutput) noexcept
{
    switch (engine)
    {
        case modelled: modelledBank.clear(); break;
        case native: nativeBank.clear(); break;
        case crisp: crispBank.reset(); break;
        case dark: darkBank.clear(); break;
        // Returning here keeps an unknown engine number from indexing the slots below.
        default: return;
    }
    auto& slot = slots[(size_t) engine];
    ++slot.resets;
    // The flag saves clearing a buffer that is already silent. Callers pass false when the output
    // still has to be mixed in the current piece.
    if (clearOutput && ! slot.outputClear)
    {
        slot.output.clear();
        slot.outputClear = true;
    }
}

TollbellAudioProcessor::EngineSlotState TollbellAudioProcessor::getEngineSlotState (int engine) const noexcept
{
    const auto& slot = slots[(size_t) juce::jlimit (0, numEngines - 1, engine)];
    EngineSlotState s;
    s.active = slot.active;
    s.silentSamples = slot.silentSamples;
    s.idleSamples = slot.idleSamples;
    s.inputRampSamples = slot.inputRampSamples;
    s.outputRampSamples = slot.outputRampSamples;
    s.inputLevel = slot.inputLevel.getCurrentValue();
    s.inputTarget = slot.inputLevel.getTargetValue();
    s.outputLevel = slot.outputLevel.getCurrentValue();
    s.outputTarget = slot.outputLevel.getTargetValue();
    s.resets = slot.resets;
    return s;
}

// Renders one piece into the engine's own slot. Settings and notes are read again for each piece,
// and update must come before process so that the bank runs with them.
void TollbellAudioProcessor::renderEngine (int engine, const float* const* input, int numSamples, int numInputs,
                                           int numOutputs) noexcept
{
    auto& slot = slots[(size_t) engine];
    const auto settings = readBankSettings (engine);
    const auto notes = noteSlots.notesForEngines();
    float* left = slot.output.getWritePointer (0);
    float* right = numOutputs >= 2 ? slot.output.getWritePointer (1) : nullptr;
    switch (engine)
    {
        case modelled:
            modelledBank.update (settings, notes, sampleRate);
            modelledBank.process (input, numSamples, numInputs, numOutputs, left, right);
            break;
        case native:
            nativeBank.update (settings, notes, sampleRate);
            nativeBank.process (input, numSamples, numInputs, numOutputs, left, right);
            break;
        case dark:
            darkBank.update (settings, notes, sampleRate);
            darkBank.process (input, numSamples, numInputs, numOutputs, left, right);
            break;
        case crisp:
        {
            // Crisp renders into a buffer of its own, so its result is copied into the slot to
            // give the mix one place to read from.
            crispBank.render (readCrispSettings (settings), input, numSamples, numInputs, numOutputs);
            const auto& out = crispBank.getOutput();
            juce::FloatVectorOperations::copy (left, out.getReadPointer (0), numSamples);
            if (right != nullptr)
                juce::FloatVectorOperations::copy (right, out.getReadPointer (1), numSamples);
            break;
        }
        default: break;
    }
    // From here on the mix counts this slot, until a reset or the end of processChunk clears it.
    slot.outputClear = false;
}

//==============================================================================
void TollbellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int totalIn = getTotalNumInputChannels(), totalOut = getTotalNumOutputChannels();
    const int n = buffer.getNumSamples();
    // Output channels without a matching input may hold leftovers from the host, so they are
    // silenced first.
    for (int ch = totalIn; ch < std::min (totalOut, buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, n);
    const int ni = std::min ({ totalIn, 2, buffer.getNumChannels() });
    const int no = std::min ({ totalOut, 2, buffer.getNumChannels() });
    if (n == 0 || ni <= 0 || no <= 0 || preparedBlock == 0)
        return;

    const int current = getEngine();
    // Setting a target that is already set does not restart a ramp, so this can run on every block
    // and only a real change of engine starts the crossfade.
    for (int i = 0; i < numEngines; ++i)
        slots[(size_t) i].inputLevel.setTargetValue (i == current ? 1.0f : 0.0f);
    auto& now = slots[(size_t) current];
    // A retired engine starts again from empty resonators and a clear output. One that is still
    // ringing out stays active and keeps its sound.
    if (! now.active)
    {
        resetEngine (current, true);
        now.active = true;
    }
    now.silentSamples = now.idleSamples = 0;
    // If the engine was already fading out when it was chosen again, this turns the fade round
    // from its present level.
    now.outputLevel.setTargetValue (1.0f);

    std::array<bool, numResonators> eligible {};
    const auto& t = tables[(size_t) current].values;
    // Offset 0 of each resonator is "_enabled", so only resonators switched on in the current set
    // are offered to the note slots.
    for (int i = 0; i < numResonators; ++i)
        eligible[(size_t) i] =
            raw (t[(size_t) (EngineParamTable::resonatorBase + i * EngineParamTable::perResonator)], 0.0f) > 0.5f;
    noteSlots.setBlockState (raw (midiEnabledValue, 1.0f) > 0.5f, eligible);
    // MIDI is handled once for the whole block, before any piece is rendered, so all pieces use
    // the same notes.
    noteSlots.handleBlock (midi);

    // Pieces of the prepared size: no buffer grows and the oversampler is
    // never handed more than it was made for.
    for (int start = 0; start < n; start += preparedBlock)
        processChunk (buffer, start, std::min (preparedBlock, n - start), ni, no, current);
}

// Renders, fades and mixes one piece of at most preparedBlock samples. `buffer` must keep the dry
// input until all engines are done, because each of them reads it and the mix then overwrites it
// in place.
void TollbellAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int start, int n, int ni, int no,
                                           int current) noexcept
{
    for (int i = 0; i < numEngines; ++i)
    {
        auto& slot = slots[(size_t) i];
        if (! slot.active)
            continue;

        // The input crossfade: the current engine ramps in over 5 ms, the
        // others out, and an engine hearing nothing renders its ringing only.
        const bool running = slot.inputLevel.isSmoothing() || slot.inputLevel.getTargetValue() > 0.0f;
        for (int c = 0; c < ni; ++c)
        {
            auto* dest = engineInput.getWritePointer (c);
            if (! running)
            {
                juce::FloatVectorOperations::clear (dest, n);
                continue;
            }
            // A sample that is not a number would ring in the loops for good.
            const auto* src = buffer.getReadPointer (c, start);
            for (int s = 0; s < n; ++s)
                dest[s] = std::isfinite (src[s]) ? src[s] : 0.0f;
        }
        if (! running)
        {
            slot.inputLevel.skip (n);
        }
        else if (slot.inputLevel.isSmoothing())
        {
            // Samples form the outer loop so that the level advances once per sample and both
            // channels get the same gain.
            for (int s = 0; s < n; ++s)
            {
                const float g = slot.inputLevel.getNextValue();
                for (int c = 0; c < ni; ++c)
                    engineInput.getWritePointer (c)[s] *= g;
            }
        }

        renderEngine (i, engineInput.getArrayOfReadPointers(), n, ni, no);
        if (peakOrMinusOne (slot.output, no, n) < 0.0f)
            resetEngine (i, true); // whatever got into the loops, the engine starts again from silence

        // The target test also covers a fade that has already reached 0, whose samples must stay
        // at 0. For a cleared slot the level is only moved on by n, so its timing is kept.
        if (! slot.outputClear && (slot.outputLevel.isSmoothing() || slot.outputLevel.getTargetValue() < 1.0f))
            for (int s = 0; s < n; ++s)
            {
                const float g = slot.outputLevel.getNextValue();
                for (int k = 0; k < no; ++k)
                    slot.output.getWritePointer (k)[s] *= g;
            }
        else if (slot.outputClear)
            slot.outputLevel.skip (n);

        // The current engine is never retired, however quiet it gets.
        if (i == current)
            continue;
        const float peak = slot.outputClear ? 0.0f : peakOrMinusOne (slot.output, no, n);
        // The limit is 10^(-70/20), a level of -70 dB. One piece with a louder peak starts the
        // silent count again from 0, while the idle count below keeps growing.
        slot.silentSamples = peak < 0.00031623f ? slot.silentSamples + n : 0;
        slot.idleSamples += n;
        auto fade = [&] (double seconds) {
            slot.outputRampSamples = (int) std::floor (sampleRate * seconds);
            slot.outputLevel.reset (slot.outputRampSamples);
            slot.outputLevel.setTargetValue (0.0f);
        };
        if (slot.outputLevel.getTargetValue() != 0.0f)
        {
            // At 48 kHz the first test needs 4800 silent samples, so with pieces of 512 the tenth
            // one (5120) starts a 30 ms fade. An engine that keeps ringing is faded over 300 ms
            // once it has been out of use for more than 10 seconds.
            if (slot.silentSamples >= (int) (sampleRate * 0.1))
                fade (0.03);
            else if (slot.idleSamples > (int) (sampleRate * 10.0))
                fade (0.3);
        }
        else if (! slot.outputLevel.isSmoothing())
        {
            // The fade is over, so the engine is retired. Its output is not cleared yet, because
            // this piece may hold the last samples of the fade and is still to be mixed. The level
            // returns to 1 for the engine's next use.
            slot.active = false;
            resetEngine (i, false);
            slot.outputLevel.setCurrentAndTargetValue (1.0f);
            slot.silentSamples = slot.idleSamples = 0;
        }
    }

    const float gainDb = raw (gainValue, 0.0f);
    // Decibels to a factor: -20 dB gives 0.1. At -100 dB or below the factor is exactly 0.
    const float gain = gainDb > -100.0f ? std::pow (10.0f, 0.05f * gainDb) : 0.0f;
    const float mix = juce::jlimit (0.0f, 1.0f, raw (dryWetValue, 100.0f) / 100.0f);
    // Wet only drops the dry part but leaves the wet part scaled by the mix: at 25 percent the
    // output is 0.25 * gain * wet, without the 0.75 * dry.
    const bool wetOnly = raw (wetOnlyValue, 0.0f) > 0.5f;
    for (int k = 0; k < no; ++k)
    {
        auto* host = buffer.getWritePointer (k, start);
        for (int s = 0; s < n; ++s)
        {
            float wet = 0.0f;
            // Engines that are ringing out are summed with the current one, which is what makes a
            // change of engine overlap. Cleared slots are skipped.
            for (const auto& slot : slots)
                if (! slot.outputClear)
                    wet += slot.output.getReadPointer (k)[s];
            wet *= gain * mix;
            // The dry path gets the same protection as the engines' input.
            host[s] = wetOnly ? wet : (1.0f - mix) * (std::isfinite (host[s]) ? host[s] : 0.0f) + wet;
        }
    }

    // Runs after the mix on purpose: an engine retired in this piece has now been heard to the
    // end, and clearing it keeps its last samples from being added again in the next piece.
    for (auto& slot : slots)
        if (! slot.active && ! slot.outputClear)
        {
            slot.output.clear();
            slot.outputClear = true;
        }
}
} // namespace brvl_tollbell
