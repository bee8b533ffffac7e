/*
 * Connects the synth to a JUCE host through parameters, audio, MIDI and saved state. A parameter
 * write by the host runs through ValueBridge::setValue and parameterChanged into the synth base,
 * while setValueNotifyHost carries a change the other way; the bridge's reentry flag stops the two
 * from echoing each other. processBlock takes tempo and time from the host, applies modulation
 * changes and then renders in short pieces. Saving and restoring hold the same state lock and
 * compare a change counter, the control values and the edit marks to decide whether a block of
 * bytes kept earlier still describes the sound.
 */
#include "hosted/lumaro/plugin/SynthPlugin.h"

#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/state/ConfigStore.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
using json = nlohmann::json;

//==============================================================================
ValueBridge::ValueBridge (const std::string& n, rozoz::Value* c)
    : name (n), control (c), details (Parameters::getDetails (n)), span (details.maximum - details.minimum)
{
    // isBoolean compares the span with exactly 1 and getNumSteps casts it to int, so an indexed
    // control needs a whole number here.
    if (details.valueScale == ValueDetails::kIndexed)
        span = std::round (span);
}

float ValueBridge::toEngine (float normalised) const
{
    float v = normalised * span + details.minimum;
    if (details.valueScale == ValueDetails::kIndexed)
        v = std::round (v);
    return v;
}

// Read from the engine's control each time, as the bridge holds no copy of the value. The clamp
// keeps a control that stands outside its described range within what a host expects.
float ValueBridge::getValue() const { return juce::jlimit (0.0f, 1.0f, toNormalised (control->getValue()[0])); }

void ValueBridge::setValue (float newValue)
{
    // A NaN must be stopped here because jlimit would let it through to the engine. A set reentry
    // flag means this control is already being changed further up, so the call is dropped.
    if (listener == nullptr || reentry.load() || ! std::isfinite (newValue))
        return;
    reentry.store (true);
    listener->parameterChanged (name, toEngine (juce::jlimit (0.0f, 1.0f, newValue)));
    reentry.store (false);
}

float ValueBridge::getDefaultValue() const { return juce::jlimit (0.0f, 1.0f, toNormalised (details.defaultValue)); }

juce::String ValueBridge::getName (int maximumLength) const
{
    if (maximumLength <= 0)
        return {};
    return juce::String (details.displayName.empty() ? name : details.displayName).substring (0, maximumLength);
}

// An indexed control with a span of 300 or more is offered to the host as continuous, though
// toEngine still rounds its values to whole entries.
bool ValueBridge::isDiscrete() const { return details.valueScale == ValueDetails::kIndexed && span < 300.0f; }

bool ValueBridge::isBoolean() const { return isDiscrete() && span == 1.0f; }

int ValueBridge::getNumSteps() const
{
    // Both ends of the range count as steps: a span of 3 has the four values 0, 1, 2 and 3.
    return isDiscrete() ? (int) span + 1 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

// Curve first, then multiplier, then offset. A quadratic control at 0.5 with multiplier 100 and
// offset 0 shows 0.25 * 100 = 25; a reciprocal exponential one at -2 gives 0.25, then 4 before
// scaling.
double ValueBridge::toDisplay (float engineValue) const
{
    double v = engineValue;
    switch (details.valueScale)
    {
        case ValueDetails::kQuadratic:
            v = v * v;
            break;
        case ValueDetails::kCubic:
            v = v * v * v;
            break;
        case ValueDetails::kQuartic:
            v = v * v * v * v;
            break;
        case ValueDetails::kSquareRoot:
            v = std::sqrt (std::max (0.0, v));
            break;
        case ValueDetails::kExponential:
            v = std::exp2 (v);
            if (details.displayReciprocal)
                v = 1.0 / v;
            break;
        case ValueDetails::kIndexed:
        case ValueDetails::kLinear:
            break;
    }
    return v * details.displayMultiplier + details.postOffset;
}

// Undoes toDisplay in reverse order, so a change to one needs its mirror in the other. With
// multiplier 100 and offset 0, a shown 25 on a quadratic control becomes 0.25 and then 0.5.
float ValueBridge::fromDisplay (double shown) const
{
    // With a multiplier of 0 every engine value is shown as the bare offset and cannot be told
    // apart, so the curve is undone from 0 instead of dividing by zero.
    double t = details.displayMultiplier != 0.0f ? (shown - details.postOffset) / details.displayMultiplier : 0.0;
    switch (details.valueScale)
    {
        // A shown value no curve gives (below 0, or 0 for an inverted
        // exponential one) reads as no number, or as an infinity that lands
        // on the range's end.
        case ValueDetails::kQuadratic:
            t = std::sqrt (t);
            break;
        case ValueDetails::kCubic:
            t = std::pow (t, (double) 0.33333334f);
            break;
        case ValueDetails::kQuartic:
            t = std::pow (t, 0.25);
            break;
        case ValueDetails::kSquareRoot:
            // Squaring alone would turn a negative number into a valid-looking positive one, -3
            // into 9, so negatives are raised to 0 first.
            t = std::max (0.0, t) * std::max (0.0, t);
            break;
        case ValueDetails::kExponential:
            t = std::log2 (details.displayReciprocal ? 1.0 / t : t);
            break;
        case ValueDetails::kIndexed:
        case ValueDetails::kLinear:
            break;
    }
    return (float) t;
}

juce::String ValueBridge::getText (float normalised, int maximumLength) const
{
    if (maximumLength <= 0)
        return {};
    // A NaN or infinite request is shown as the bottom of the range.
    const float v = toEngine (juce::jlimit (0.0f, 1.0f, std::isfinite (normalised) ? normalised : 0.0f));
    // An option control's value is the index of its entry (a control whose
    // range starts above 0 skips the entries below its minimum).
    if (const char* option = details.optionNames.nameFor (std::max (0.0f, std::min (details.maximum, v))))
        return juce::String (option).substring (0, maximumLength);
    return (juce::String (toDisplay (v)) + juce::String (details.displayUnits)).substring (0, maximumLength);
}

float ValueBridge::getValueForText (const juce::String& text) const
{
    const juce::String trimmed = text.trim();
    // Option names are tried before numbers, and a match stands for its index: the third name on a
    // range of 0 to 3 gives 2 / 3. A name below the control's minimum gives a negative result,
    // which the clamp raises to 0.
    for (int i = 0; i < details.optionNames.count && ! details.optionNames.empty(); ++i)
        if (trimmed.equalsIgnoreCase (details.optionNames.names[i]))
            return juce::jlimit (0.0f, 1.0f, toNormalised ((float) i));
    // JUCE's reading: the leading number ("" and words read 0). A number past
    // the range, an infinity too, lands on its end; only a text that reads
    // as no number ("nan") keeps the value, since a NaN passes every clamp.
    const double shown = trimmed.getDoubleValue();
    if (std::isnan (shown))
        return getValue();
    const float normalised = toNormalised (fromDisplay (shown));
    // The inverse curve can yield a NaN from an ordinary number: "-4" on a quadratic control with
    // a positive multiplier and no offset takes the root of a negative. The current value is then
    // kept.
    return std::isnan (normalised) ? getValue() : juce::jlimit (0.0f, 1.0f, normalised);
}

//==============================================================================
SynthPlugin::SynthPlugin()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // JUCE numbers parameters in the order they are added, so reordering the details list changes
    // the index each one has for a host.
    for (const ValueDetails* d : Parameters::getDetailsList())
    {
        // A description without a matching engine control gets no host parameter, and getBridge
        // returns null for its name.
        const auto it = getControls().find (d->id);
        if (it == getControls().end())
            continue;
        auto* bridge = new ValueBridge (d->id, it->second);
        bridge->setListener (this);
        bridges[d->id] = bridge;
        // From here the AudioProcessor owns the bridge and deletes it. The bridges map and
        // bypassParameter hold plain pointers that must not be deleted.
        addParameter (bridge);
    }
    // Looked up after the loop has filled the map. It stays null if no control has this name,
    // which processBlock checks for.
    bypassParameter = getBridge ("bypass");
    // Changes made off the message thread reach host and interface here.
    startTimer (30);
}

// Stops the callback while the whole object still exists, since flushPendingChanges works on the
// synth base.
SynthPlugin::~SynthPlugin() { stopTimer(); }

ValueBridge* SynthPlugin::getBridge (const std::string& name) const
{
    const auto it = bridges.find (name);
    return it != bridges.end() ? it->second : nullptr;
}

void SynthPlugin::beginChangeGesture (const std::string& name)
{
    if (auto* b = getBridge (name))
        b->beginChangeGesture();
}

void SynthPlugin::endChangeGesture (const std::string& name)
{
    if (auto* b = getBridge (name))
        b->endChangeGesture();
}

// Takes the value in engine units: 70 on a control from 20 to 120 is reported as 0.5.
void SynthPlugin::setValueNotifyHost (const std::string& name, float value)
{
    ValueBridge* b = getBridge (name);
    // A flag already set means the change came from the host through setValue, so the host is not
    // told of its own write.
    if (b == nullptr || b->isReentering())
        return;
    // While this is set, the bridge's setValue returns at once, both for the call below and for a
    // host that answers the notification by setting the value again. The change therefore does not
    // come back through parameterChanged.
    b->setReentry (true);
    const float normalised = b->toNormalised (value);
    b->setValue (normalised);
    b->sendValueChangedMessageToListeners (normalised);
    b->setReentry (false);
}

SynthGuiInterface* SynthPlugin::getGuiInterface() { return dynamic_cast<SynthGuiInterface*> (getActiveEditor()); }

juce::AudioProcessorEditor* SynthPlugin::createEditor() { return new SynthEditor (*this, *this); }

void SynthPlugin::parameterChanged (const std::string& name, float value) { valueChangedExternal (name, value); }

const juce::String SynthPlugin::getProgramName (int)
{
    return getActiveEditor() != nullptr ? getPresetName() : juce::String();
}

//==============================================================================
void SynthPlugin::prepareToPlay (double sampleRate, int)
{
    // The engine receives the rate as a whole number with the fraction cut off, the MIDI manager
    // the exact one. Both are held to at least 1.
    getEngine().setSampleRate (std::max (1, (int) sampleRate));
    getEngine().updateAllModulationSwitches();
    getMidiManager().setSampleRate (std::max (1.0, sampleRate));
}

bool SynthPlugin::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.isEmpty() && layouts.outputBuses.size() == 1
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void SynthPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypass leaves before everything below: the block's MIDI is not passed to the engine,
    // modulation changes wait and lastHostTime stands still.
    if (bypassParameter != nullptr && bypassParameter->getValue() != 0.0f)
    {
        processBlockBypassed (buffer, midi);
        return;
    }
    const int n = buffer.getNumSamples();
    const int channels = getTotalNumOutputChannels();
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            // Tempo and position are optional in JUCE's answer. A field the host leaves out keeps
            // its value from an earlier block.
            if (const auto bpm = position->getBpm())
                hostPosition.bpm = *bpm;
            hostPosition.isPlaying = position->getIsPlaying();
            if (const auto ppq = position->getPpqPosition())
                hostPosition.ppqPosition = *ppq;
            const double bpm = hostPosition.bpm;
            // A tempo of 0 (or one that is not a number) leaves the engine's tempo as it was.
            if (bpm != 0.0 && std::isfinite (bpm))
            {
                getEngine().setBpm ((float) bpm);
                // Quarter notes divided by beats per second give seconds: position 8 at 120 BPM is
                // 8 / 2 = 4 s. While the transport is stopped, lastHostTime is not reset and runs
                // on by the lengths rendered below.
                if (hostPosition.isPlaying && std::isfinite (hostPosition.ppqPosition))
                    lastHostTime = hostPosition.ppqPosition / (bpm / 60.0);
            }
        }
    // Done ahead of the empty-block return, so changes are taken up even when the host sends no
    // samples.
    processModulationChanges();
    if (n == 0)
        return;
    // Runs once over the whole block, before the loop hands out the MIDI buffer piece by piece.
    processKeyboardEvents (midi, n);
    // The rate divides the piece length below, so when the host has set none, the engine's own is
    // used, with 1 as the least.
    const double rate = AudioProcessor::getSampleRate() > 0.0 ? AudioProcessor::getSampleRate()
                                                              : (double) std::max (1, getEngine().getSampleRate());
    // With pieces of 128, a block of 300 samples is rendered as 128, 128 and 44. Each piece sets
    // the engine's time to its own start and delivers the MIDI of its sample range before its
    // audio is rendered, so notes act in the piece they belong to.
    for (int offset = 0; offset < n;)
    {
        const int length = std::min (n - offset, (int) LumaroEngine::kMaxBlock);
        getEngine().correctToTime (lastHostTime);
        processMidi (midi, offset, offset + length);
        processAudio (buffer, channels, length, offset);
        // Moves the clock to the start of the next piece, so time advances smoothly between host
        // positions; 128 samples at 48000 Hz add about 2.7 ms.
        lastHostTime += length / rate;
        offset += length;
    }
}

//==============================================================================
json SynthPlugin::libraryToJson() const
{
    // getLibrary is not const, hence the cast; the library is only read here.
    const LumaroLibrary& library = const_cast<SynthPlugin*> (this)->getLibrary();
    json object = json::object();
    object["keep_in_patch"] = library.keepInPatch;
    // With the flag off, the flag alone is saved, and restoring such a state gives a library
    // without entries.
    if (! library.keepInPatch)
        return object;
    object["current_preset"] = library.currentPresetIndex;
    for (int kind = 0; kind < LumaroLibrary::kNumKinds; ++kind)
    {
        json list = json::array();
        for (const auto& e : library.entries ((LumaroLibrary::Kind) kind))
        {
            json entry = { { "name", e.name.toStdString() },
                           { "bank", e.bank.toStdString() },
                           { "folder", e.folder.toStdString() },
                           { "extension", e.extension.toStdString() },
                           { "edited", e.edited } };
            // An entry is written with either "audio" or "data", and libraryFromJson looks for
            // them in the same order.
            if (e.audio.getSize() > 0)
                entry["audio"] = e.audio.toBase64Encoding().toStdString();
            else
                entry["data"] = e.data;
            list.push_back (entry);
        }
        // kindFolder also supplies the key for reading, so renaming a folder would make the lists
        // in saved states go unread.
        object[LumaroLibrary::kindFolder (kind)] = list;
    }
    return object;
}

namespace
{
// A missing key gives an empty string, but a value that is not a string makes get throw, which
// fails the whole restore.
juce::String stringField (const json& o, const char* key)
{
    if (! o.contains (key))
        return {};
    return juce::String::fromUTF8 (o.at (key).get<std::string>().c_str());
}

// JUCE's reader allocates the byte count it finds before the dot: check it
// against what the text can hold first.
bool decodeAudio (const std::string& text, juce::MemoryBlock& out)
{
    // The text is a decimal byte count, a dot and then characters of 6 bits each. Limiting the
    // count to 12 digits keeps it well inside an int64.
    const size_t dot = text.find ('.');
    if (dot == std::string::npos || dot == 0 || dot > 12)
        return false;
    const juce::int64 count = juce::String (text.substr (0, dot)).getLargeIntValue();
    // Four characters hold 4 * 6 / 8 = 3 bytes, and the added 1 allows for rounding, so a count of
    // 5 before them is refused.
    const juce::int64 room = (juce::int64) (text.size() - dot - 1) * 6 / 8 + 1;
    if (count <= 0 || count > room || count > LumaroLibrary::kMaxFileBytes)
        return false;
    return out.fromBase64Encoding (text);
}
} // namespace

// Damage is reported by throwing; both normal exits return true. A throw can leave the library
// half filled, so callers should pass a copy and not the live one.
bool SynthPlugin::libraryFromJson (const json& object, LumaroLibrary& library)
{
    library.clear();
    if (! object.is_object())
        return true;
    library.keepInPatch = object.contains ("keep_in_patch") ? object["keep_in_patch"].get<bool>() : true;
    // Clamped while still a double, because casting one beyond int's range is undefined. An index
    // of 5e12 becomes 1e9 and is then checked against the entries at the end.
    library.currentPresetIndex = object.contains ("current_preset")
                                     ? (int) std::clamp (object["current_preset"].get<double>(), -1.0, 1.0e9)
                                     : -1;
    for (int kind = 0; kind < LumaroLibrary::kNumKinds; ++kind)
    {
        const char* key = LumaroLibrary::kindFolder (kind);
        if (! object.contains (key) || ! object[key].is_array())
            continue;
        // Checked before the first entry of the list is read. StateRefused carries its own
        // sentence to the user, where the other exceptions here end in the general corrupted-file
        // text.
        if (object[key].size() > (size_t) kMaxLibraryEntries)
        {
            // Indexed by kind, so the order must follow LumaroLibrary::Kind.
            static const char* const kindNames[] = { "presets", "wavetables", "LFO shapes", "samples" };
            throw StateRefused ("The state's library holds more than " + juce::String (kMaxLibraryEntries) + " "
                                + kindNames[kind] + ".");
        }
        for (const json& element : object[key])
        {
            if (! element.is_object())
                throw json::type_error::create (302, "a library entry is not an object", &element);
            LumaroLibrary::Entry e;
            e.name = stringField (element, "name");
            e.bank = stringField (element, "bank");
            e.folder = stringField (element, "folder");
            e.extension = stringField (element, "extension");
            e.edited = element.contains ("edited") && element["edited"].get<bool>();
            if (element.contains ("audio"))
            {
                // One unreadable sound fails the whole restore instead of being left out, so the
                // block is kept as it came.
                if (! decodeAudio (element["audio"].get<std::string>(), e.audio))
                    throw json::type_error::create (302, "a library entry's audio cannot be read", &element);
            }
            else if (element.contains ("data"))
                e.data = element["data"];
            library.appendEntry ((LumaroLibrary::Kind) kind, std::move (e));
        }
    }
    if (! library.isValidPresetIndex (library.currentPresetIndex))
        library.currentPresetIndex = -1;
    return true;
}

// Compares against scratchValues and scratchMarks, which getStateInformation must refresh first.
// The size test also has to pass before memcmp, which reads the same number of bytes from both
// vectors.
bool SynthPlugin::stateMatches (uint64_t counter, const std::vector<float>& values, const std::string& marks) const
{
    if (counter != getStateChangeCounter() || values.size() != scratchValues.size() || marks != scratchMarks)
        return false;
    // Bit patterns, so a NaN compares equal to itself.
    return std::memcmp (values.data(), scratchValues.data(), values.size() * sizeof (float)) == 0;
}

void SynthPlugin::getStateInformation (juce::MemoryBlock& destination)
{
    std::lock_guard<std::recursive_mutex> guard (getStateLock());
    readControlValues (scratchValues);
    scratchMarks = readEditMarks();
    if (unappliedState.getSize() > 0)
    {
        // The rejected block goes back to the host byte for byte while nothing has changed since
        // it arrived. The first difference drops it for good, and the current sound is saved from
        // then on.
        if (stateMatches (unappliedCounter, unappliedValues, unappliedMarks))
        {
            destination.append (unappliedState.getData(), unappliedState.getSize());
            return;
        }
        unappliedState.reset();
    }
    if (cacheValid && stateMatches (cachedCounter, cachedValues, cachedMarks))
    {
        destination.append (cachedState.getData(), cachedState.getSize());
        return;
    }
    try
    {
        syncCurrentLibraryEntry();
        ++stateBuilds;
        json state = saveToJson();
        state["tuning"] = getTuning().stateToJson();
        state["lumaro_library"] = libraryToJson();
        const std::string text = dumpCompact (state);
        cachedState.reset();
        cachedState.append (text.data(), text.size());
        const char zero = 0;
        cachedState.append (&zero, 1);
        // Taken again after the build instead of copied from the scratch values: if building moved
        // the counter or the marks, the older ones would make the next save miss the cache.
        cachedCounter = getStateChangeCounter();
        readControlValues (cachedValues);
        cachedMarks = readEditMarks();
        cacheValid = true;
        destination.append (cachedState.getData(), cachedState.getSize());
    }
    catch (const std::exception&)
    {
        // The failure may have come while cachedState was being refilled, so its content can no
        // longer be used.
        cacheValid = false;
    }
}

void SynthPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    std::lock_guard<std::recursive_mutex> guard (getStateLock());
    const char* bytes = static_cast<const char*> (data);
    // Null data or a size of 0 or less gives an empty text. Otherwise the text ends at the first
    // zero byte, which the saving side appends, or at the end of the block.
    const size_t size = data != nullptr && sizeInBytes > 0 ? (size_t) sizeInBytes : 0;
    const std::string text (bytes, std::find (bytes, bytes + size, '\0'));
    // Stores the bytes together with a snapshot of the sound as it is now, the two things
    // getStateInformation needs to hand the block back until an edit.
    auto keepUnapplied = [&] (const juce::String& message) {
        unappliedState.replaceAll (data, size);
        unappliedCounter = getStateChangeCounter();
        readControlValues (unappliedValues);
        unappliedMarks = readEditMarks();
        cacheValid = false;
        reportStateError (message);
    };

    bool ok = false;
    JsonTextFit fit = JsonTextFit::fits;
    const json state = tryParseJson (text, ok, &fit);
    if (fit == JsonTextFit::tooManyValues)
    {
        keepUnapplied (tooManyJsonValuesText ("The state"));
        return;
    }
    LumaroLibrary restored;
    // The present choice is the starting value; libraryFromJson replaces it when the state brings
    // a library.
    restored.keepInPatch = getLibrary().keepInPatch;
    try
    {
        // The library is read into a copy first, so a damaged one changes nothing.
        if (! ok || ! state.is_object())
            throw json::type_error::create (302, "the state is not a JSON object", nullptr);
        // Tested before processing is paused, so an overlong list is refused with the running
        // sound untouched.
        if (state.contains ("settings") && state["settings"].is_object())
            for (const auto& item : state["settings"].items())
                if (item.value().is_array() && item.value().size() > (size_t) kMaxSettingsListEntries)
                    throw json::type_error::create (302, "a list of the settings is longer than any sound uses",
                                                    &item.value());
        if (state.contains ("lumaro_library") && state["lumaro_library"].is_object())
            libraryFromJson (state["lumaro_library"], restored);
        else
            restored.clear();
        // Audio is suspended while the state is replaced. Each way out must resume it, which is
        // why both handlers below do so as well; if the throw came before this point, they clear a
        // flag that was not set.
        pauseProcessing (true);
        getEngine().allSoundsOff();
        const bool applied = jsonToState (state);
        pauseProcessing (false);
        if (! applied)
        {
            keepUnapplied (kNewerStateText);
            return;
        }
    }
    catch (const StateRefused& refused)
    {
        // This handler must stay ahead of the one for std::exception, which would also catch
        // StateRefused and replace its sentence with the general one.
        pauseProcessing (false);
        keepUnapplied (refused.what());
        return;
    }
    catch (const std::exception&)
    {
        pauseProcessing (false);
        keepUnapplied (kCorruptedStateText);
        return;
    }
    // Swapped in after jsonToState has succeeded, so a refused state leaves the old library in
    // place.
    std::swap (getLibrary(), restored);
    unappliedState.reset();
    lastStateError.clear();
    refreshStateHash();
    markStateChanged();
    cacheValid = false;
    // The editor is the message thread's: it hears of the new sound there.
    juce::MessageManager::callAsync ([weak = getWeakSelf()] {
        // The plug-in may be gone by the time the message thread gets here, so it is reached
        // through a weak pointer. Without an open editor there is no interface to update.
        if (const auto self = weak.lock(); self != nullptr && *self != nullptr)
            if (SynthGuiInterface* gui = (*self)->getGuiInterface())
                gui->updateFullGui();
    });
}

juce::String SynthPlugin::getLastStateError() const
{
    std::lock_guard<std::recursive_mutex> guard (getStateLock());
    return lastStateError;
}

// Reached from setStateInformation, which already holds the state lock that guards lastStateError.
void SynthPlugin::reportStateError (const juce::String& text)
{
    lastStateError = text;
    showWarningAlert ("Error opening preset", text);
}
} // namespace brvl_lumaro
