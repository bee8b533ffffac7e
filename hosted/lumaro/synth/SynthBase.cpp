/*
 * Joins the synth engine to its host, interface and MIDI input, and keeps the editable state
 * around it: control values, modulation connections, warp curves, tuning and saved texts. A
 * control change is written straight into the engine's value object; changes from MIDI or from
 * outside also leave a pending mark that flushPendingChanges later turns into interface and host
 * calls. Connecting or disconnecting a modulation edits a slot in the engine's bank under
 * stateLock and queues a change, which processModulationChanges applies to the engine in order.
 * Each processAudio call runs the engine, copies its output to the buffer and feeds the
 * oscilloscope and ring memories, which readers sample through atomics.
 */
#include "hosted/lumaro/synth/SynthBase.h"

#include "hosted/lumaro/engine/EffectParts.h"
#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
using namespace rozoz;

namespace
{
// Flags that are OR-ed into one byte per control, so an interface update and a host update can
// wait together and be taken in one exchange.
enum PendingBits : uint8_t
{
    kGuiPending = 1,
    kHostPending = 2
};
// The number counts from 1 while bank slots count from 0: slot 0 with "_amount" gives
// "modulation_1_amount".
std::string modulationKey (int number, const char* suffix) { return "modulation_" + std::to_string (number) + suffix; }
} // namespace

SynthBase::SynthBase() : engine (createLumaroEngine()), selfReference (std::make_shared<SynthBase*> (this))
{
    engine->setTuning (&tuning);
    for (int i = 0; i < kNumOscillators; ++i)
    {
        // The curve is created and filled before the engine receives its raw pointer. Ownership
        // stays in customWarps, so a curve may only be replaced the way setCustomWarp does it.
        customWarps[(size_t) i] = std::make_unique<LineGenerator> (LineGenerator::kDefaultResolution);
        customWarps[(size_t) i]->jsonToState (defaultCustomWarpJson());
        engine->setOscillatorShape (i, customWarps[(size_t) i].get());
        setRandomSeed (i, 4);
    }
    // An oscillator without a wavetable leaves its creator null, which is why later loops over
    // creators test each entry.
    for (int i = 0; i < kNumOscillators; ++i)
        if (WavetableFrameSink* wavetable = engine->getWavetable (i))
        {
            creators[(size_t) i] = std::make_unique<WavetableCreator> (wavetable);
            creators[(size_t) i]->init();
        }
    midiManager = std::make_unique<MidiManager> (*engine, *this);

    for (auto& frame : oscilloscopeMemory)
        for (auto& lane : frame)
            lane.store (0.0f);
    for (auto& frame : oscilloscopeWriteMemory)
        frame = 0.0f;
    // Two channels, each with a ring stored twice in a row, give the factor of four; storeFrame
    // and memorySample rely on this layout. The explicit zeroing below matters because, before
    // C++20, a new array of atomics starts with indeterminate values.
    audioMemory.reset (new std::atomic<float>[(size_t) 4 * kAudioMemorySize]);
    equalizerMemory.reset (new std::atomic<float>[(size_t) 4 * kAudioMemorySize]);
    for (int i = 0; i < 4 * kAudioMemorySize; ++i)
    {
        audioMemory[(size_t) i].store (0.0f);
        equalizerMemory[(size_t) i].store (0.0f);
    }

    // controlNames, controlValues, pendingChanges and pendingValues share one index per control.
    // The container must yield its names in ascending order, because controlIndex finds them by
    // binary search.
    controls = engine->getControls();
    for (const auto& [name, value] : controls)
    {
        controlNames.push_back (name);
        controlValues.push_back (value);
    }
    pendingChanges.reset (new std::atomic<uint8_t>[controlNames.size()]);
    pendingValues.reset (new std::atomic<float>[controlNames.size()]);
    for (size_t i = 0; i < controlNames.size(); ++i)
    {
        pendingChanges[i].store (0);
        pendingValues[i].store (0.0f);
    }
    midiManager->loadMidiLearn();
}

// Clearing the shared pointer's target first tells a refresh still waiting in the message queue
// that this object is going away, even if it manages to lock its weak reference.
SynthBase::~SynthBase()
{
    *selfReference = nullptr;
    // The MIDI manager was built with references to the engine and to this object, so it is
    // destroyed while both still exist.
    midiManager.reset();
}

// Binary search over the sorted names; -1 means the name is unknown, and callers must test for it
// before indexing.
int SynthBase::controlIndex (const std::string& name) const
{
    const auto it = std::lower_bound (controlNames.begin(), controlNames.end(), name);
    return it != controlNames.end() && *it == name ? (int) (it - controlNames.begin()) : -1;
}

// Reads the first lane of each control, in the order of controlNames, so out[i] belongs to
// controlNames[i].
void SynthBase::readControlValues (std::vector<float>& out) const
{
    out.resize (controlValues.size());
    for (size_t i = 0; i < controlValues.size(); ++i)
        out[i] = controlValues[i]->getValue()[0];
}

// Builds a text that can be compared with an earlier one to notice edits to curves, wavetables,
// the sample or the library. Contents are represented by counters, names and flags, not by the
// data itself, so an edit that changes none of these leaves the text equal. Control values are not
// part of it; readControlValues gives those.
std::string SynthBase::readEditMarks() const
{
    std::string marks;
    auto add = [&marks] (uint64_t n) { marks += std::to_string (n) + ","; };
    // The length goes in front so that neighbouring texts cannot run together: "ab" then "c" gives
    // "2:ab1:c", while "a" then "bc" gives "1:a2:bc".
    auto addText = [&marks] (const std::string& text) { marks += std::to_string (text.size()) + ":" + text; };
    auto addLine = [&] (const LineGenerator* line) {
        // A missing curve still leaves a mark, so its appearing or vanishing changes the result.
        if (line == nullptr)
        {
            marks.push_back ('-');
            return;
        }
        add ((uint64_t) line->getRenderCount());
        add (line->isSmooth() ? 1 : 0);
        addText (line->getName());
    };
    LumaroEngine& e = const_cast<LumaroEngine&> (*engine);
    for (int i = 0; i < 8; ++i)
        addLine (e.getLfoShape (i));
    for (const auto& warp : customWarps)
        addLine (warp.get());
    for (const auto& c : e.getModulationBank())
        addLine (c->processor->getLineMap());
    for (const auto& creator : creators)
    {
        if (creator == nullptr)
        {
            marks.push_back ('-');
            continue;
        }
        add (creator->getRenderCount());
        // Packs two flags into one number from 0 to 3: normalize alone gives 1, DC removal alone
        // gives 2, both give 3.
        add ((creator->fullNormalize() ? 1 : 0) + (creator->removeAllDc() ? 2 : 0));
        addText (creator->getName());
        addText (creator->getAuthor());
    }
    if (const rozoz::Sample* sample = e.getSample())
    {
        add (sample->getPublishCount());
        addText (sample->getName());
    }
    // The in-patch library, which the state carries too.
    add (library.getChangeCount());
    add (library.keepInPatch ? 1 : 0);
    add ((uint64_t) (juce::int64) library.currentPresetIndex);
    return marks;
}

//==============================================================================
void SynthBase::valueChanged (const std::string& name, float value)
{
    // An unknown name or a NaN or infinite value is dropped here, before it can reach the engine.
    // Neither host nor interface is told about a change made through this method.
    const int i = controlIndex (name);
    if (i < 0 || ! std::isfinite (value))
        return;
    controlValues[(size_t) i]->set (value);
}

void SynthBase::valueChangedInternal (const std::string& name, float value)
{
    // valueChanged does not report whether it accepted the value, so the finite test is repeated
    // before the host is told. The host call happens at once on the calling thread, not through
    // the pending marks.
    valueChanged (name, value);
    if (std::isfinite (value))
        setValueNotifyHost (name, value);
}

void SynthBase::valueChangedExternal (const std::string& name, float value)
{
    // For changes that come from outside: the interface is told later, and the host is not,
    // because the post below leaves out the host flag.
    const int i = controlIndex (name);
    if (i < 0 || ! std::isfinite (value))
        return;
    controlValues[(size_t) i]->set (value);
    auto& voices = engine->getVoiceHandler();
    // The wheels also live per MIDI channel in the voice handler, so setting the control alone
    // would not move them; the value goes to all 16 channels.
    if (name == "mod_wheel")
        for (int c = 0; c < 16; ++c)
            voices.setModWheel (value, c);
    else if (name == "pitch_wheel")
        for (int c = 0; c < 16; ++c)
            voices.setPitchWheel (value, c);
    postGuiUpdate (i, value, false);
}

void SynthBase::valueChangedThroughMidi (const std::string& name, float value)
{
    const int i = controlIndex (name);
    if (i < 0 || ! std::isfinite (value))
        return;
    // The engine takes the value immediately, while the calls to host and interface are left to
    // flushPendingChanges, so handling a MIDI message does not have to wait for them.
    controlValues[(size_t) i]->set (value);
    postGuiUpdate (i, value, true);
}

// The engine holds the wheel's value already; the control is not set, and
// the interface's wheel takes the value the message carries.
void SynthBase::pitchWheelMidiChanged (float value) { postGuiUpdate (controlIndex ("pitch_wheel"), value, false); }
void SynthBase::modWheelMidiChanged (float value) { postGuiUpdate (controlIndex ("mod_wheel"), value, false); }

// Moves the wheel on all 16 channels directly in the voice handler. The control's own value is not
// set and nothing is posted back to the interface.
void SynthBase::pitchWheelGuiChanged (float value)
{
    for (int c = 0; c < 16; ++c)
        engine->getVoiceHandler().setPitchWheel (value, c);
}

void SynthBase::modWheelGuiChanged (float value)
{
    for (int c = 0; c < 16; ++c)
        engine->getVoiceHandler().setModWheel (value, c);
}

void SynthBase::postGuiUpdate (int index, float value, bool notifyHost)
{
    if (index < 0)
        return;
    // The value is stored before its flag. The release half of the fetch_or then guarantees that a
    // flush which sees the flag reads this value or a newer one.
    pendingValues[(size_t) index].store (value, std::memory_order_relaxed);
    // OR-ing keeps an earlier request alive: a MIDI change sets 3, and a following interface-only
    // change ORs in 1 and leaves 3, so the host still hears of it. Several posts between two
    // flushes collapse into the latest value.
    pendingChanges[(size_t) index].fetch_or ((uint8_t) (kGuiPending | (notifyHost ? kHostPending : 0)),
                                                 std::memory_order_acq_rel);
}

void SynthBase::flushPendingChanges()
{
    // Learned MIDI assignments waiting in the manager are taken over here too, and count as a
    // state change.
    if (midiManager->applyPendingLearns())
        markStateChanged();
    SynthGuiInterface* gui = getGuiInterface();
    for (size_t i = 0; i < controlNames.size(); ++i)
    {
        // The flags are cleared before the value is read. A post that lands in between sets its
        // flag again and is delivered by the next flush, at worst repeating a value but not losing
        // one.
        const uint8_t bits = pendingChanges[i].exchange (0, std::memory_order_acq_rel);
        if (bits == 0)
            continue;
        const float value = pendingValues[i].load (std::memory_order_relaxed);
        if ((bits & kHostPending) != 0)
            setValueNotifyHost (controlNames[i], value);
        // Without an interface its flag is still consumed, so a later interface gets no backlog
        // and must read the current values itself.
        if (gui != nullptr)
        {
            gui->updateGuiControl (controlNames[i], value);
            // Bending the pitch wheel is playing, not editing, so it does not mark the preset as
            // modified.
            if (controlNames[i] != "pitch_wheel")
                gui->markPresetModified();
        }
    }
}

//==============================================================================
juce::String SynthBase::getSaveInfo (const std::string& key) const
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    // Looks up with find instead of the index operator, so asking for a missing key returns an
    // empty string without adding an entry.
    const auto it = saveInfo.find (key);
    return it != saveInfo.end() ? it->second : juce::String();
}

void SynthBase::setSaveInfo (const std::string& key, const juce::String& text)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    saveInfo[key] = text;
    markStateChanged();
}

juce::String SynthBase::getMacroName (int index) const
{
    const juce::String name = getSaveInfo ("macro" + std::to_string (index + 1));
    // A name made only of spaces counts as unset. Index 0 reads the key "macro1" and falls back to
    // "MACRO 1"; a real name is returned untrimmed.
    return name.trim().isEmpty() ? "MACRO " + juce::String (index + 1) : name;
}

void SynthBase::setMacroName (int index, const juce::String& name)
{
    setSaveInfo ("macro" + std::to_string (index + 1), name);
}

//==============================================================================
nlohmann::json SynthBase::defaultCustomWarpJson()
{
    // The points are a flat list of x, y pairs, here (0, 1), (0.5, 0) and (1, 1), so the list
    // holds twice num_points numbers, with one power for each point.
    return { { "name", "Triangle" },
             { "num_points", 3 },
             { "points", { 0.0, 1.0, 0.5, 0.0, 1.0, 1.0 } },
             { "powers", { 0.0, 0.0, 0.0 } },
             { "smooth", false } };
}

void SynthBase::setRandomSeed (int oscillator, int seed)
{
    if (oscillator < 0 || oscillator >= kNumOscillators)
        return;
    // A copy is kept here beside the one handed to the engine, so both must be set together.
    randomSeeds[(size_t) oscillator] = seed;
    engine->setOscillatorRandomSeed (oscillator, seed);
    markStateChanged();
}

void SynthBase::setCustomWarp (int oscillator, const nlohmann::json& data)
{
    if (oscillator < 0 || oscillator >= kNumOscillators)
        return;
    // A fresh curve is filled and swapped in, so the oscillator never reads
    // a half-rewritten table; the old one goes after the swap.
    auto fresh = std::make_unique<LineGenerator> (LineGenerator::kDefaultResolution);
    // jsonToState runs on the given data only after isValidJson accepts it. If either fails, the
    // default triangle is loaded, so the curve swapped in below is filled in every case.
    if (! (LineGenerator::isValidJson (data) && fresh->jsonToState (data)))
        fresh->jsonToState (defaultCustomWarpJson());
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    engine->setOscillatorShape (oscillator, fresh.get());
    // The curve replaced now may still be read by the block running (and
    // drawn by an open interface): it goes once two more blocks have ended,
    // however many replacements come before that.
    retiredWarps.push_back ({ std::move (customWarps[(size_t) oscillator]), blocksEnded(), getGuiInterface() != nullptr });
    customWarps[(size_t) oscillator] = std::move (fresh);
    freeRetiredWarps();
    markStateChanged();
}

void SynthBase::freeRetiredWarps()
{
    // A curve retired when 10 blocks had ended can go once the count reaches 12, provided no
    // interface holds it. There is no timer: the check runs when a curve is replaced or the
    // interface's hold is released.
    const uint64_t now = blocksEnded();
    retiredWarps.erase (std::remove_if (retiredWarps.begin(), retiredWarps.end(),
                                        [now] (const RetiredWarp& r) {
                                            return ! r.heldByInterface && now >= r.retiredAt + 2;
                                        }),
                        retiredWarps.end());
}

void SynthBase::releaseWarpsHeldForInterface()
{
    // To be called once no interface draws the old curves any more. Dropping the hold does not
    // skip the two-block wait, so a recently retired curve can outlive this call.
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    for (auto& r : retiredWarps)
        r.heldByInterface = false;
    freeRetiredWarps();
}

//==============================================================================
bool SynthBase::isModulationSourceDefaultBipolar (const std::string& source)
{
    // Cuts the source name at its first underscore, so "lfo_3" is judged as "lfo"; a name without
    // an underscore is compared whole.
    const std::string prefix = source.substr (0, source.find ('_'));
    return prefix == "lfo" || prefix == "stereo" || prefix == "random" || prefix == "pitch";
}

ModulationConnection* SynthBase::createConnection (const std::string& source, const std::string& destination)
{
    auto& bank = engine->getModulationBank();
    // Takes the first slot whose names are both empty and reserves it by writing them. Returns
    // null when no slot fits. The connection is not active until connectModulation accepts it.
    for (size_t k = 0; k < bank.size(); ++k)
    {
        ModulationConnection* c = bank[k].get();
        if (! c->sourceName.empty() || ! c->destinationName.empty())
            continue;
        // A slot must not modulate its own amount: with slot 0 free and "modulation_1_amount" as
        // destination, the search moves on to the next free slot.
        if (modulationKey ((int) k + 1, "_amount") == destination)
            continue;
        c->sourceName = source;
        c->destinationName = destination;
        valueChanged (modulationKey ((int) k + 1, "_bipolar"), isModulationSourceDefaultBipolar (source) ? 1.0f : 0.0f);
        return c;
    }
    return nullptr;
}

// Resolves everything from the names stored in the connection, so it must run before those names
// are cleared. Engine lookups may give null; callers decide whether that matters.
modulation_change SynthBase::createModulationChange (ModulationConnection* connection)
{
    modulation_change change;
    change.source = engine->getModulationSource (connection->sourceName);
    change.monoDestination = engine->getMonoModulationDestination (connection->destinationName);
    change.monoSwitch = engine->getMonoModulationSwitch (connection->destinationName);
    if (Parameters::isParameter (connection->destinationName))
    {
        const ValueDetails& details = Parameters::getDetails (connection->destinationName);
        // Scales the modulation to the parameter's whole range: a parameter from -1 to 1 gives 2.
        // A destination that is not a parameter keeps the struct's initial scale.
        change.destinationScale = details.maximum - details.minimum;
    }
    change.polySwitch = engine->getPolyModulationSwitch (connection->destinationName);
    change.polyDestination = engine->getPolyModulationDestination (connection->destinationName);
    change.processor = connection->processor.get();
    change.disconnecting = false;
    int audioRate = 0;
    // Counts the other connections that share this source and do not run at control rate; the
    // connection itself is left out because its destination matches.
    for (const auto& other : engine->getModulationBank())
        if (other->sourceName == connection->sourceName && other->destinationName != connection->destinationName
            && ! other->processor->isControlRate())
            ++audioRate;
    change.numAudioRateUsers = audioRate;
    return change;
}

bool SynthBase::isInvalidConnection (const modulation_change& change) const
{
    if (change.polyDestination != nullptr && change.polyDestination->getRouter() == change.processor)
        return true;
    // A connection into a control of its own processor would feed itself.
    if (change.processor != nullptr)
    {
        // The trailing underscore makes the prefix exact: "modulation_1_" matches
        // "modulation_1_amount" but not "modulation_10_amount".
        const std::string own = "modulation_" + std::to_string (change.processor->getIndex() + 1) + "_";
        for (const auto& c : engine->getModulationBank())
            if (c->processor.get() == change.processor)
                return c->destinationName.rfind (own, 0) == 0;
    }
    return false;
}

void SynthBase::connectModulation (ModulationConnection* connection)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    modulation_change change = createModulationChange (connection);
    // A refused connection has its names cleared, which hands the slot back to createConnection.
    if (isInvalidConnection (change) || change.source == nullptr || change.monoDestination == nullptr)
    {
        connection->destinationName.clear();
        connection->sourceName.clear();
        return;
    }
    // Connecting an active connection again does nothing, so the engine is not sent the same
    // connection twice.
    if (activeConnections.contains (connection))
        return;
    activeConnections.push_back (connection);
    modulationChanges.enqueue (change);
    markStateChanged();
}

bool SynthBase::connectModulation (const std::string& source, const std::string& destination)
{
    // The lock is taken again by the overload called below, which works because stateLock is
    // recursive.
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    if (ModulationConnection* c = getConnection (source, destination))
    {
        connectModulation (c);
        return false;
    }
    // The return value says whether the pair was new: false if it was already active, true
    // otherwise.
    if (ModulationConnection* c = createConnection (source, destination))
        connectModulation (c);
    return true;
}

void SynthBase::disconnectModulation (ModulationConnection* connection)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    if (! activeConnections.contains (connection))
        return;
    // The change is built while the names are still there, because every engine lookup goes by
    // name. The names are then cleared to free the slot, and the queued change carries the
    // resolved pointers.
    modulation_change change = createModulationChange (connection);
    connection->sourceName.clear();
    connection->destinationName.clear();
    activeConnections.remove (connection);
    change.disconnecting = true;
    modulationChanges.enqueue (change);
    markStateChanged();
}

void SynthBase::disconnectModulation (const std::string& source, const std::string& destination)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    if (ModulationConnection* c = getConnection (source, destination))
        disconnectModulation (c);
}

void SynthBase::clearModulations()
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    modulation_change discarded;
    // Queued changes are thrown away because the loop below disconnects each active connection
    // itself; a leftover connect would otherwise wire up a slot that has already been freed.
    while (modulationChanges.try_dequeue (discarded))
    {
    }
    while (! activeConnections.isEmpty())
    {
        ModulationConnection* c = activeConnections.pop_front();
        // As in disconnectModulation, the lookups need the names, so they are cleared last. Here
        // the engine is called directly, not through the queue.
        modulation_change change = createModulationChange (c);
        change.disconnecting = true;
        engine->disconnectModulation (change);
        c->sourceName.clear();
        c->destinationName.clear();
    }
    for (const auto& c : engine->getModulationBank())
    {
        // Names taken by a loader but never connected are freed too.
        c->sourceName.clear();
        c->destinationName.clear();
        // The remap curve belongs to the slot, so without this the next connection placed there
        // would inherit the old shape.
        if (LineGenerator* map = c->processor->getLineMap())
            map->initLinear();
    }
    engine->disableUnnecessaryModSources();
    markStateChanged();
}

std::vector<ModulationConnection*>
SynthBase::activeConnectionsWhere (const std::function<bool (const ModulationConnection&)>& matches) const
{
    // A linear scan in the order the connections were made active. The pointers belong to the
    // engine's bank, and a slot can be cleared and reused, so results should not be kept across
    // modulation edits.
    std::vector<ModulationConnection*> result;
    for (int i = 0; i < activeConnections.size(); ++i)
        if (matches (*activeConnections[i]))
            result.push_back (activeConnections[i]);
    return result;
}

ModulationConnection* SynthBase::getConnection (const std::string& source, const std::string& destination) const
{
    const auto found = activeConnectionsWhere (
        [&] (const ModulationConnection& c) { return c.sourceName == source && c.destinationName == destination; });
    return found.empty() ? nullptr : found.front();
}

int SynthBase::getConnectionIndex (const std::string& source, const std::string& destination) const
{
    // Scans the whole bank, unlike getConnection, so it also finds a slot that has names but is
    // not active yet. The result counts from 0, one less than the number in the slot's control
    // names.
    const auto& bank = engine->getModulationBank();
    for (size_t k = 0; k < bank.size(); ++k)
        if (bank[k]->sourceName == source && bank[k]->destinationName == destination)
            return (int) k;
    return -1;
}

std::vector<ModulationConnection*> SynthBase::getSourceConnections (const std::string& source) const
{
    return activeConnectionsWhere ([&] (const ModulationConnection& c) { return c.sourceName == source; });
}

std::vector<ModulationConnection*> SynthBase::getDestinationConnections (const std::string& destination) const
{
    return activeConnectionsWhere ([&] (const ModulationConnection& c) { return c.destinationName == destination; });
}

bool SynthBase::isSourceConnected (const std::string& source) const { return ! getSourceConnections (source).empty(); }
int SynthBase::getNumModulations (const std::string& destination) const
{
    return (int) getDestinationConnections (destination).size();
}

void SynthBase::forceShowModulation (const std::string& source, bool force)
{
    // Forcing switches the source on at once. Releasing it switches it off only if no active
    // connection uses it, and "env_1" is left running in any case.
    if (force)
        engine->enableSourceOwner (source);
    else if (! isSourceConnected (source) && source != "env_1")
        engine->disableSourceOwner (source);
}

//==============================================================================
void SynthBase::processModulationChanges()
{
    modulation_change change;
    // Changes are applied in the order they were queued, so a disconnect followed by a connect in
    // the same slot ends up connected.
    while (modulationChanges.try_dequeue (change))
        change.disconnecting ? engine->disconnectModulation (change) : engine->connectModulation (change);
}

void SynthBase::processKeyboardEvents (juce::MidiBuffer& buffer, int numSamples)
{
    // The last argument lets JUCE add notes from the on-screen keyboard to the buffer, so this has
    // to run before processMidi reads it.
    keyboardState.processNextMidiBuffer (buffer, 0, numSamples, true);
}

void SynthBase::processMidi (juce::MidiBuffer& buffer, int startSample, int endSample)
{
    // An endSample of 0 means the whole buffer with positions unchanged. Otherwise the window is
    // half open and positions become relative to it: from 64 to 128, an event at 70 is passed on
    // as 6, and one at 128 is left for the next window.
    const bool all = endSample == 0;
    for (const auto metadata : buffer)
    {
        const int p = metadata.samplePosition;
        if (all || (p >= startSample && p < endSample))
            midiManager->processMidiMessage (metadata.getMessage(), all ? p : p - startSample);
    }
    midiManager->endBlock();
}

void SynthBase::processAudio (juce::AudioBuffer<float>& buffer, int channels, int numSamples, int offset)
{
    // The engine's frames start at 0 on each call, while offset says where in the host's buffer
    // this part belongs, so a block can be rendered in pieces.
    engine->process (numSamples);
    writeAudio (buffer, channels, numSamples, offset);
}

void SynthBase::writeAudio (juce::AudioBuffer<float>& buffer, int channels, int numSamples, int offset)
{
    const poly_float* frames = engine->getOutputFrames();
    // Lanes 0 and 1 are the stereo pair: further channels stay as they are.
    const int n = std::min ({ channels, buffer.getNumChannels(), 2 });
    for (int c = 0; c < n; ++c)
    {
        float* out = buffer.getWritePointer (c, offset);
        for (int i = 0; i < numSamples; ++i)
            out[i] = frames[i][c];
    }
    updateMemoryOutput (numSamples, frames);
}

namespace
{
// One stereo frame into a memory of two doubled rings; gives the next write.
int storeFrame (std::atomic<float>* memory, int write, float left, float right)
{
    for (int c = 0; c < 2; ++c)
    {
        // Each sample is written twice, one ring length apart, so a reader can take a full window
        // without wrapping. With a length of 4, a sample written at 1 also lands at 5; the next
        // write position is 2, and slots 2 to 5 then run from oldest to newest.
        std::atomic<float>* ring = memory + (size_t) c * 2 * SynthBase::kAudioMemorySize;
        const float v = c == 0 ? left : right;
        ring[write].store (v, std::memory_order_relaxed);
        ring[write + SynthBase::kAudioMemorySize].store (v, std::memory_order_relaxed);
    }
    return (write + 1) % SynthBase::kAudioMemorySize;
}

float memorySample (const std::atomic<float>* memory, const std::atomic<int>& writePosition, int channel, int index)
{
    // index 0 is the oldest of the last kAudioMemorySize samples.
    const int write = writePosition.load (std::memory_order_acquire);
    const std::atomic<float>* ring = memory + (size_t) std::clamp (channel, 0, 1) * 2 * SynthBase::kAudioMemorySize;
    // The write position stays below the ring length and the index is clamped, so the sum cannot
    // pass the end of the doubled ring.
    return ring[write + std::clamp (index, 0, SynthBase::kAudioMemorySize - 1)].load (std::memory_order_relaxed);
}
} // namespace

void SynthBase::updateMemoryOutput (int count, const poly_float* frames)
{
    int write = audioMemoryWrite.load (std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        write = storeFrame (audioMemory.get(), write, frames[i][0], frames[i][1]);
    // Published with release after the samples are stored, to pair with the acquire load in
    // memorySample.
    audioMemoryWrite.store (write, std::memory_order_release);

    // The engine's equalizer ring is plain memory the audio thread owns: only
    // what it pushed since the last block is copied out, oldest first.
    if (const rozoz::StereoRing* eq = engine->getEqualizerMemory())
    {
        const int offset = eq->getOffset();
        // The mask handles the wrap: in a ring of 8, going from 6 to 2 gives (2 - 6) & 7 = 4 new
        // frames. More than kAudioMemorySize would only overwrite each other, so the count is
        // capped.
        const int fresh = std::min ((offset - equalizerRingRead) & eq->getBitmask(), kAudioMemorySize);
        equalizerRingRead = offset;
        int eqWrite = equalizerMemoryWrite.load (std::memory_order_relaxed);
        for (int age = fresh - 1; age >= 0; --age)
            eqWrite = storeFrame (equalizerMemory.get(), eqWrite, eq->get (0, age), eq->get (1, age));
        equalizerMemoryWrite.store (eqWrite, std::memory_order_release);
    }

    auto& voices = engine->getVoiceHandler();
    float note = voices.getNumActiveVoices() > 0 ? voices.getLastActiveNote() : 0.0f;
    // Silence gives note 0, which becomes 16, as does a NaN or infinite note. This also keeps the
    // comparison below meaningful, since a NaN would differ from itself on every block.
    note = std::min (128.0f, std::max (16.0f, std::isfinite (note) ? note : 16.0f));
    const int pressed = voices.getNumPressedNotes();
    const int rate = std::max (1, engine->getSampleRate());
    // Thins the oscilloscope input to about 22 kHz or a little more: at 48000 Hz every second
    // sample is kept, at 96000 Hz every fourth.
    const int increment = std::max (1, rate / 22000);
    if (note != lastPlayedNote || pressed > lastPressedCount)
    {
        lastPlayedNote = note;
        // 8.175799 Hz is the frequency of MIDI note 0, and each note adds 100 cents, so note 69
        // gives 440 Hz.
        const float frequency = 8.175799f * std::pow (2.0f, note * 100.0f / 1200.0f);
        float period = (float) rate / frequency;
        const float window = (float) increment * 512.0f;
        // Doubling keeps a whole number of cycles per sweep, so the trace stands still. At 48000
        // Hz, note 69 has a period of 109.09 samples and the window is 1024, so it doubles four
        // times to 1745.45. The limit of two windows matters for low notes whose single period is
        // already longer.
        while (period > 0.0f && period < window)
            period += period;
        memoryResetPeriod = std::min (2.0f * window, std::max (period, 1.0f));
        memoryIndex = 0;
        for (int f = 0; f < kOscilloscopeFrames; ++f)
            for (int lane = 0; lane < 2; ++lane)
                oscilloscopeMemory[(size_t) f][(size_t) lane].store (oscilloscopeWriteMemory[(size_t) f][lane],
                                                                     std::memory_order_relaxed);
    }
    lastPressedCount = pressed;
    // memoryInputOffset is the next sample to pick, as a fraction, and carries over between blocks
    // so that the spacing stays even across their borders.
    while (memoryInputOffset < (float) count)
    {
        const int i = std::clamp ((int) memoryInputOffset, 0, count - 1);
        memoryIndex = std::clamp (memoryIndex, 0, kOscilloscopeFrames - 1);
        oscilloscopeWriteMemory[(size_t) memoryIndex] = frames[i];
        ++memoryIndex;
        if ((float) (memoryIndex * increment) >= memoryResetPeriod)
        {
            // Pays back the overshoot of the sweep. With a period of 1745.45 and a step of 2, the
            // sweep ends after 873 frames, or 1746 samples, so the next one starts 0.55 samples
            // earlier and the trace does not drift. This can make the offset slightly negative,
            // which the clamp on i absorbs.
            memoryInputOffset += memoryResetPeriod - (float) (memoryIndex * increment);
            memoryIndex = 0;
            for (int f = 0; f < kOscilloscopeFrames; ++f)
                for (int lane = 0; lane < 2; ++lane)
                    oscilloscopeMemory[(size_t) f][(size_t) lane].store (oscilloscopeWriteMemory[(size_t) f][lane],
                                                                         std::memory_order_relaxed);
        }
        memoryInputOffset += (float) increment;
    }
    memoryInputOffset -= (float) count;
}

float SynthBase::getOscilloscopeSample (int frame, int lane) const
{
    return oscilloscopeMemory[(size_t) std::clamp (frame, 0, kOscilloscopeFrames - 1)][(size_t) std::clamp (lane, 0, 1)]
        .load (std::memory_order_relaxed);
}

float SynthBase::getAudioMemorySample (int channel, int index) const
{
    return memorySample (audioMemory.get(), audioMemoryWrite, channel, index);
}

float SynthBase::getEqualizerMemorySample (int channel, int index) const
{
    return memorySample (equalizerMemory.get(), equalizerMemoryWrite, channel, index);
}

//==============================================================================
void SynthBase::refreshOversampling()
{
    const int i = controlIndex ("oversampling");
    // Without such a control the exponent is 1, which means twice the rate. Exponents 0 to 3 give
    // factors of 1, 2, 4 and 8.
    const float exponent = i >= 0 ? controlValues[(size_t) i]->getValue()[0] : 1.0f;
    // A stored value past 0..3 (a document may hold one) stays at the nearest end.
    const int amount = 1 << toIndex (exponent, 0, 3);
    engine->setOversamplingAmount (amount, engine->getSampleRate());
}

void SynthBase::notifyOversamplingChanged()
{
    // Processing is paused and sounding voices are stopped before the rate changes, and it resumes
    // only after the engine has its new setting.
    pauseProcessing (true);
    engine->allSoundsOff();
    refreshOversampling();
    pauseProcessing (false);
}

bool SynthBase::loadTuningFile (const juce::File& file, juce::String& error)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    const bool ok = tuning.loadFile (file, error);
    markStateChanged();
    return ok;
}

bool SynthBase::loadChosenTuningFile (const juce::File& file)
{
    juce::String error;
    const bool loaded = loadTuningFile (file, error);
    // The alert is shown after loadTuningFile has returned and released its lock, so an open
    // message does not block other users of the state.
    if (! loaded && error.isNotEmpty())
        showWarningAlert ("Error loading tuning", error);
    return loaded;
}

bool SynthBase::loadBuiltInTuning (const juce::String& name, const juce::StringArray& scalaLines)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    // An empty list selects the default tuning. Lines that fail to load return false before the
    // name is set or the state is marked as changed.
    if (scalaLines.isEmpty())
        tuning.setDefaultTuning();
    else if (! tuning.loadScalaLines (scalaLines))
        return false;
    else
        tuning.setNames (name.toStdString(), {});
    markStateChanged();
    return true;
}

void SynthBase::resetEngine()
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    // Connections go first, so that none of them is still active while the controls below return
    // to their defaults.
    clearModulations();
    if (creators[0] != nullptr)
        for (auto& creator : creators)
            if (creator != nullptr)
                creator->init();
    engine->initSample();
    for (int i = 0; i < 8; ++i)
        if (LineGenerator* lfo = engine->getLfoShape (i))
            lfo->initTriangle();
    // Values are written directly into the controls, so neither host nor interface hears of the
    // reset; refreshGuiForNewSound is the way to update the interface afterwards.
    for (size_t i = 0; i < controlNames.size(); ++i)
        controlValues[i]->set (Parameters::getDetails (controlNames[i]).defaultValue);
    // Setting the oversampling control does not change the engine's rate by itself, so this must
    // follow the loop that restores the defaults.
    refreshOversampling();
    activeFile = juce::File();
    markStateChanged();
}

void SynthBase::refreshGuiForNewSound()
{
    // Takes the synth as an argument instead of capturing it, so the copy sent to the message
    // thread holds no pointer that could outlive the object.
    auto tell = [] (SynthBase& synth) {
        if (SynthGuiInterface* gui = synth.getGuiInterface())
        {
            gui->updateFullGui();
            gui->markPresetFresh();
        }
    };
    // Without a message loop there is no editor to tell.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        tell (*this);
        return;
    }
    // A sound loaded on another thread reaches the editor on its own thread.
    juce::MessageManager::callAsync ([weak = getWeakSelf(), tell] {
        // Both tests are needed: the lock fails once the object is gone, and the inner pointer is
        // null once its destructor has begun.
        if (const auto self = weak.lock(); self != nullptr && *self != nullptr)
            tell (**self);
    });
}
} // namespace brvl_lumaro
