/*
 * Gives groups of notes their own parameter values on top of the base patch and publishes the
 * result to the engines. The layers hold the committed groups. While a note lock is on, the host
 * parameters show the locked notes' values, and the lock keeps the base patch until a commit or
 * cancel writes it back. Changes are made under the lock mutex, then publishNoteMap hands both
 * engines a new snapshot and refreshes the saved state. Parameter writes notify the host, so they
 * happen outside the mutex. The undo history belongs to one owner at a time: the base patch or one
 * note lock.
 */
#include "hosted/wavelorn/model/NoteLayerManager.h"

#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace brvl_wavelorn::wavelorn
{
namespace
{
const juce::Identifier noteLayersType ("NoteLayers"), layerType ("Layer");

// Global rows apply to all notes at once, so the readers, the note lock and mutateNotes keep them
// out of the layers.
bool isGlobal (int index) noexcept { return parameterScope (index) == ParameterScope::global; }

// A stored value made safe: inside its row's range (an overflowing number
// such as 1e999 lands on the bound it passed; no number at all is dropped).
// The engines take layer values as they are, and some rows (semitones,
// times) are not bounded there: a value far outside the row would overflow
// the pitch. Within the range the value is kept as read.
bool storableValue (int index, double value, float& out)
{
    if (std::isnan (value))
        return false;
    const auto& row = getPatchParameterDefs()[(size_t) index];
    // Choice rows are stored as an index from 0: a row with table values 1 to 4 is held here as 0
    // to 3.
    const double offset = row.kind == PatchParameterKind::choice ? row.minValue : 0;
    out = (float) juce::jlimit ((double) row.minValue - offset, (double) row.maxValue - offset, value);
    return true;
}

// A layer number from a file, read as an int: a text by its leading digits
// ("12x" is 12, "1e9" is 1), a number towards zero. One that does not fit an
// int, or is not positive, is 0 and renumbered later.
int layerNumberFrom (const juce::var& v)
{
    if (v.isString())
    {
        const auto n = v.toString().trimStart().getLargeIntValue();
        return n >= 1 && n <= std::numeric_limits<int>::max() ? (int) n : 0;
    }
    const double d = (double) v;
    return std::isfinite (d) && d >= 1.0 && d <= (double) std::numeric_limits<int>::max() ? (int) d : 0;
}

// Takes the notes away from every layer and drops the layers left without any. The remaining
// layers keep their numbers, so gaps can appear.
std::bitset<128> withoutNotes (std::vector<NoteLayer>& list, const std::bitset<128>& notes)
{
    for (auto& layer : list)
        layer.notes &= ~notes;
    list.erase (std::remove_if (list.begin(), list.end(), [] (const NoteLayer& l) { return l.notes.none(); }), list.end());
    return notes;
}

int lowestFreeNumber (const std::vector<NoteLayer>& list)
{
    // Fills the first gap: with layers 1, 2 and 4 the answer is 3, and with no layers it is 1.
    int n = 1;
    while (std::any_of (list.begin(), list.end(), [n] (const NoteLayer& l) { return l.number == n; }))
        ++n;
    return n;
}

void sortByNumber (std::vector<NoteLayer>& list)
{
    std::stable_sort (list.begin(), list.end(), [] (const NoteLayer& a, const NoteLayer& b) { return a.number < b.number; });
}

juce::String notesText (const std::bitset<128>& notes)
{
    juce::StringArray items;
    for (int n = 0; n < 128; ++n)
        if (notes[(size_t) n])
            items.add (juce::String (n));
    return items.joinIntoString (" ");
}

int rounded (float v) { return (int) std::nearbyint (v); }

// Each piece of a text between separators, empty ones skipped, handed over
// as a byte range; a separator is ASCII, so no UTF-8 sequence is cut.
template <typename OnPiece>
void forEachLayerPiece (const char* text, char separator, OnPiece&& onPiece)
{
    for (const char* p = text; *p != 0;)
    {
        while (*p == separator)
            ++p;
        const char* end = p;
        while (*end != 0 && *end != separator)
            ++end;
        // Trailing separators end up here as an empty piece, which is dropped.
        if (end != p)
            onPiece (p, end);
        p = end;
    }
}

// A piece read as a decimal integer from its start: an optional sign, then
// its leading digits (none reads as 0). Past every note number it stops
// growing, so a long run of digits never wraps round into the note range.
int layerPieceInteger (const char* p, const char* end) noexcept
{
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int n = 0;
    // The last step that still grows starts from at most 100000, so n never passes 1000009, which
    // fits an int and lies well above note 127.
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        n = n > 100000 ? n : n * 10 + (*p - '0');
    return negative ? -n : n;
}
} // namespace

NoteLayerManager::NoteLayerManager (juce::AudioProcessorValueTreeState& p, NativeEngine& native)
    : parameters (p), nativeEngine (native)
{
    for (const auto& row : getPatchParameterDefs())
    {
        // One slot per table row, null where the host has no such parameter, so one row index
        // works for both lists, for captured values and for the values of a layer. Leaving out a
        // missing row would shift all rows after it.
        rawValues.push_back (parameters.getRawParameterValue (row.id));
        hostParameters.push_back (parameters.getParameter (row.id));
    }
    publishNoteMap();
    startTimer (33);
}

// The timer is stopped before the members its callback could use are destroyed.
NoteLayerManager::~NoteLayerManager() { stopTimer(); }

// Keeps only a pointer, so the engine has to outlive this manager or its last use of it.
// Publishing again gives the new engine the current layers and rack requirement, which it missed
// while it was not set.
void NoteLayerManager::setOriginalEngine (OriginalEngine& engine)
{
    originalEngine = &engine;
    publishNoteMap();
}

std::vector<NoteLayer> NoteLayerManager::getLayers() const
{
    const juce::ScopedLock sl (lock);
    return layers;
}

void NoteLayerManager::setLayers (std::vector<NoteLayer> list) { install (normaliseLayers (std::move (list))); }

// Reads the parameters' own unnormalised values in table order. A row without a parameter reads as
// 0, so the positions still match the table.
std::vector<float> NoteLayerManager::captureValues() const
{
    std::vector<float> v (rawValues.size(), 0.0f);
    for (size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] != nullptr)
            v[i] = rawValues[i]->load();
    return v;
}

// Writes each layer as one child with text lists: notes 60 and 61 become "60 61", and values
// become id:value pairs joined by semicolons, rounded to integers. The layer id is left out,
// because install hands out new ones on reading.
juce::ValueTree NoteLayerManager::createStateTree() const
{
    juce::ValueTree tree (noteLayersType);
    tree.setProperty ("version", 1, nullptr);
    const auto& defs = getPatchParameterDefs();
    for (const auto& layer : getLayersForSaving())
    {
        juce::ValueTree child (layerType);
        child.setProperty ("number", layer.number, nullptr);
        child.setProperty ("notes", notesText (layer.notes), nullptr);
        child.setProperty ("full", layer.full, nullptr);
        juce::StringArray items;
        for (const auto& [index, value] : layer.values)
            items.add (juce::String (defs[(size_t) index].id) + ":" + juce::String (rounded (value)));
        child.setProperty ("values", items.joinIntoString (";"), nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

juce::var NoteLayerManager::layersToVar() const
{
    // Starts as an array, so a patch without layers saves an empty list and not a void value.
    juce::var list = juce::Array<juce::var>();
    const auto& defs = getPatchParameterDefs();
    for (const auto& layer : getLayersForSaving())
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("number", layer.number);
        juce::Array<juce::var> notes;
        for (int n = 0; n < 128; ++n)
            if (layer.notes[(size_t) n])
                notes.add (n);
        object->setProperty ("notes", notes);
        object->setProperty ("full", layer.full);
        auto* values = new juce::DynamicObject();
        for (const auto& [index, value] : layer.values)
            values->setProperty (defs[(size_t) index].id, rounded (value));
        object->setProperty ("values", juce::var (values));
        list.append (juce::var (object));
    }
    return list;
}

void NoteLayerManager::writeStateTree (juce::ValueTree& tree) const
{
    // Held across the whole call, so the base values and the layers come from the same note lock.
    // createStateTree takes the mutex again on this thread, which a juce::CriticalSection allows.
    const juce::ScopedLock sl (lock);
    if (noteLock.on)
    {
        // Saved as if the edit were kept: the knobs' base patch plus one layer.
        // The base values are the parameters' own values (a choice's index),
        // the form the tree stores.
        for (auto child : tree)
        {
            const int index = child.hasType ("PARAM") ? findPatchParameterIndex (child.getProperty ("id").toString()) : -1;
            if (index >= 0 && index < (int) noteLock.baseValues.size())
                child.setProperty ("value", noteLock.baseValues[(size_t) index], nullptr);
        }
    }
    // A copy of the plugin state already carries the child that publishNoteMap put there; removing
    // it first leaves just one.
    tree.removeChild (tree.getChildWithName (noteLayersType), nullptr);
    tree.appendChild (createStateTree(), nullptr);
}

// Parses without settling conflicts: overlapping notes, repeated numbers and empty layers can come
// out of here, so the result has to go through normaliseLayers before install. An invalid tree or
// one of another type gives no layers.
std::vector<NoteLayer> NoteLayerManager::readLayersFromTree (const juce::ValueTree& tree)
{
    std::vector<NoteLayer> list;
    if (! tree.isValid() || tree.getType() != noteLayersType)
        return list;
    for (const auto& child : tree)
    {
        NoteLayer layer;
        layer.number = layerNumberFrom (child.getProperty ("number", 0));
        layer.full = (bool) child.getProperty ("full", false);
        const auto notes = child.getProperty ("notes").toString();
        forEachLayerPiece (notes.toRawUTF8(), ' ', [&layer] (const char* p, const char* end) {
            const int n = layerPieceInteger (p, end);
            if (n >= 0 && n <= 127)
                layer.notes.set ((size_t) n);
        });
        const auto values = child.getProperty ("values").toString();
        forEachLayerPiece (values.toRawUTF8(), ';', [&layer] (const char* p, const char* end) {
            // Without a colon the search returns the end, so the whole piece is taken as the id
            // and the value reads as 0, which is then brought into the row's range.
            const char* colon = std::find (p, end, ':');
            const int index = findPatchParameterIndex (std::string (p, colon).c_str());
            if (index < 0 || isGlobal (index))
                return;
            const double value = colon != end ? juce::String::fromUTF8 (colon + 1, (int) (end - colon - 1)).getDoubleValue()
                                              : 0.0;
            float v;
            if (storableValue (index, value, v))
                layer.values[index] = v;
        });
        list.push_back (std::move (layer));
    }
    return list;
}

// Reads the form written by layersToVar, under the same rules as readLayersFromTree: unknown and
// global ids are skipped, and normaliseLayers has to follow. Anything but an array gives no
// layers.
std::vector<NoteLayer> NoteLayerManager::readLayersFromVar (const juce::var& layersVar)
{
    std::vector<NoteLayer> list;
    const auto* array = layersVar.getArray();
    if (array == nullptr)
        return list;
    for (const auto& element : *array)
    {
        NoteLayer layer;
        if (auto* object = element.getDynamicObject())
        {
            layer.number = layerNumberFrom (object->getProperty ("number"));
            layer.full = (bool) object->getProperty ("full");
            // Each note as an int: a fraction goes towards zero, so -0.5 is note 0.
            if (const auto* notes = object->getProperty ("notes").getArray())
                for (const auto& n : *notes)
                    if (const double note = (double) n; note > -1.0 && note < 128.0)
                        layer.notes.set ((size_t) (int) note);
            // Each value converted to a number, whatever its type ("64" is 64).
            if (auto* values = object->getProperty ("values").getDynamicObject())
                for (const auto& member : values->getProperties())
                {
                    const int index = findPatchParameterIndex (member.name.toString());
                    float v;
                    if (index >= 0 && ! isGlobal (index) && storableValue (index, (double) member.value, v))
                        layer.values[index] = v;
                }
        }
        // An element that is not an object is added as an empty layer, which normaliseLayers then
        // drops.
        list.push_back (std::move (layer));
    }
    return list;
}

// Makes a list fit for install: each note in one layer at most, no layer without notes or values,
// and distinct positive numbers in rising order. The earlier layer wins a shared note: with 60 61
// followed by 61 62, the second keeps only 62.
std::vector<NoteLayer> NoteLayerManager::normaliseLayers (std::vector<NoteLayer> list)
{
    std::vector<NoteLayer> kept;
    std::bitset<128> claimed;
    for (auto& layer : list)
    {
        layer.notes &= ~claimed;
        if (layer.notes.none() || layer.values.empty())
            continue;
        // Claimed only after the check above, so a dropped layer does not take its notes away from
        // a later one.
        claimed |= layer.notes;
        kept.push_back (std::move (layer));
    }
    std::set<int> used;
    for (auto& layer : kept)
    {
        // A missing or repeated number becomes the lowest one not used by the layers before it: 2,
        // 2, 0 turns into 2, 1, 3.
        if (layer.number <= 0 || used.count (layer.number) != 0)
        {
            int n = 1;
            while (used.count (n) != 0)
                ++n;
            layer.number = n;
        }
        used.insert (layer.number);
    }
    std::stable_sort (kept.begin(), kept.end(), [] (const NoteLayer& a, const NoteLayer& b) { return a.number < b.number; });
    return kept;
}

// Replaces all layers and publishes them. The list has to be normalised already. Ids come from the
// counter that also numbers the note locks, so a layer and a lock do not get the same one.
void NoteLayerManager::install (std::vector<NoteLayer> list)
{
    {
        const juce::ScopedLock sl (lock);
        for (auto& layer : list)
            layer.id = ++layerCounter;
        layers = std::move (list);
    }
    publishNoteMap();
}

void NoteLayerManager::readStateTree (const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (lock);
        // Drops the note lock without writing its base values back, unlike discardNoteLock; the
        // parameters are left as they stand.
        noteLock = {};
    }
    clearHistory();
    install (normaliseLayers (readLayersFromTree (tree)));
}

// Without a note lock the patch replaces the base values and all layers. With one it becomes the
// sound of the locked notes only: layersVar is ignored, the other layers stay, and the result is a
// pending edit until it is committed or cancelled.
void NoteLayerManager::loadPatch (const std::function<void()>& applyPatch, const juce::var& layersVar)
{
    // Never under the lock: the patch writes notify the host, which may be
    // saving the state on another thread at that moment.
    if (applyPatch)
        applyPatch();
    if (! isNoteLockOn())
    {
        clearHistory();
        install (normaliseLayers (readLayersFromVar (layersVar)));
        return;
    }
    auto values = captureValues();
    {
        const juce::ScopedLock sl (lock);
        // The patch has just written its global values too, which would change notes outside the
        // lock; these go back to the base patch's values.
        for (size_t i = 0; i < values.size() && i < noteLock.baseValues.size(); ++i)
            if (isGlobal ((int) i))
                values[i] = noteLock.baseValues[i];
        // Marks every non-global value as belonging to the locked notes, even one equal to the
        // base patch. The forced edit makes the patch count as a change even if it moved no
        // parameter.
        noteLock.full = true;
        noteLock.forcedEdit = true;
        noteLock.storedParameters.clear();
    }
    applyValuesToParameters (values, false);
    clearHistory();
    publishNoteMap();
}

// Without a note lock this returns false and applyPatch is not run.
bool NoteLayerManager::loadPatchForLockedNotes (const std::function<void()>& applyPatch)
{
    if (! isNoteLockOn())
        return false;
    loadPatch (applyPatch, {});
    return true;
}

//==============================================================================
std::vector<float> NoteLayerManager::copyBaseValues() const
{
    {
        const juce::ScopedLock sl (lock);
        if (noteLock.on)
            return noteLock.baseValues;
    }
    return captureValues();
}

// Writes unnormalised values in table order to the host parameters. Call it without the mutex
// held, because each write notifies the host.
void NoteLayerManager::applyValuesToParameters (const std::vector<float>& values, bool skipGlobals)
{
    const size_t n = std::min (values.size(), hostParameters.size());
    for (size_t i = 0; i < n; ++i)
    {
        auto* parameter = hostParameters[i];
        if (parameter == nullptr || rawValues[i] == nullptr || (skipGlobals && isGlobal ((int) i)))
            continue;
        // Leaving equal values alone means the host gets a gesture only for parameters that really
        // change. Infinities and NaN are never written.
        if (rawValues[i]->load() == values[i] || ! std::isfinite (values[i]))
            continue;
        const auto& range = parameter->getNormalisableRange();
        parameter->beginChangeGesture();
        // Snapped first, because the conversion to 0..1 expects a value inside the parameter's
        // range.
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (values[i])));
        parameter->endChangeGesture();
    }
}

// Returns 0 for the base patch or a note out of range. Only committed layers are searched, so a
// pending edit of a locked note does not show here.
int NoteLayerManager::getLayerForNote (int note) const
{
    if (note < 0 || note > 127)
        return 0;
    const juce::ScopedLock sl (lock);
    for (const auto& layer : layers)
        if (layer.notes[(size_t) note])
            return layer.number;
    return 0;
}

bool NoteLayerManager::isNoteLockOn() const
{
    const juce::ScopedLock sl (lock);
    return noteLock.on;
}

std::bitset<128> NoteLayerManager::getLockedNotes() const
{
    const juce::ScopedLock sl (lock);
    return noteLock.on ? noteLock.notes : std::bitset<128>();
}

bool NoteLayerManager::isNoteLocked (int note) const
{
    return note >= 0 && note <= 127 && getLockedNotes()[(size_t) note];
}

juce::String NoteLayerManager::describeLockedNotes() const
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto notes = getLockedNotes();
    juce::StringArray items;
    int beyond = 0;
    for (int n = 0; n < 128; ++n)
        if (notes[(size_t) n])
        {
            // Note 60 gives index 0 and octave 60 / 12 - 1 = 4, so C4. With twelve locked notes
            // the text holds ten names and then "+2 more".
            if (items.size() < 10)
                items.add (juce::String (names[n % 12]) + juce::String (n / 12 - 1));
            else
                ++beyond;
        }
    auto text = items.joinIntoString (" ");
    if (beyond > 0)
        text << " +" << beyond << " more";
    return text;
}

// Compares with the base patch, so a value that came from the notes' stored layer counts as edited
// too. hasLockedEdits asks something else: whether anything has changed since the notes were
// loaded.
bool NoteLayerManager::isParameterEdited (int index) const
{
    const juce::ScopedLock sl (lock);
    if (! noteLock.on || index < 0 || index >= (int) rawValues.size() || isGlobal (index))
        return false;
    if (noteLock.full || noteLock.storedParameters.count (index) != 0)
        return true;
    return rawValues[(size_t) index] != nullptr && index < (int) noteLock.baseValues.size()
           && rawValues[(size_t) index]->load() != noteLock.baseValues[(size_t) index];
}

// The caller has to hold the mutex. Comparing with startValues, not with the base patch, means
// that merely selecting notes that have a layer is no edit, and committing then leaves the layers
// as they are.
bool NoteLayerManager::hasLockedEditsLocked() const
{
    if (! noteLock.on)
        return false;
    if (noteLock.forcedEdit)
        return true;
    const auto now = captureValues();
    for (size_t i = 0; i < now.size() && i < noteLock.startValues.size(); ++i)
        if (! isGlobal ((int) i) && now[i] != noteLock.startValues[i])
            return true;
    return false;
}

bool NoteLayerManager::hasLockedEdits() const
{
    const juce::ScopedLock sl (lock);
    return hasLockedEditsLocked();
}

// Takes the locked notes out of a copy first, as mergeLockedEdits does, so during a lock this is
// the number the pending edit would get on commit.
int NoteLayerManager::nextFreeLayerNumber() const
{
    const juce::ScopedLock sl (lock);
    auto copy = layers;
    withoutNotes (copy, noteLock.on ? noteLock.notes : std::bitset<128>());
    return lowestFreeNumber (copy);
}

// Starts a note lock, moves a running one to other notes, or ends it when no notes are given.
// Moving a lock without edits loads the new notes' values; with edits the knobs stay as they are
// and now apply to the new notes.
void NoteLayerManager::setLockedNotes (const std::bitset<128>& notes)
{
    if (notes.none())
    {
        cancelNoteLock();
        return;
    }
    bool wasOn, edits = false;
    {
        const juce::ScopedLock sl (lock);
        wasOn = noteLock.on;
        if (wasOn)
        {
            // With edits, the values on the knobs now belong to the new selection.
            edits = hasLockedEditsLocked();
            noteLock.notes = notes;
        }
        else
        {
            noteLock = {};
            noteLock.on = true;
            noteLock.id = ++layerCounter;
            noteLock.notes = notes;
            // Has to be captured before loadLockedNotesValues overwrites the parameters; from then
            // on this copy is what restores the base patch.
            noteLock.baseValues = captureValues();
            noteLock.startValues = noteLock.baseValues;
        }
    }
    if (! wasOn || ! edits)
        loadLockedNotesValues();
    if (! wasOn)
        clearHistory();
    publishNoteMap();
}

void NoteLayerManager::setNoteLocked (int note, bool locked)
{
    if (note < 0 || note > 127)
        return;
    auto notes = getLockedNotes();
    // Unlocking the last note passes an empty set on, which ends the lock and drops its pending
    // edits.
    notes.set ((size_t) note, locked);
    setLockedNotes (notes);
}

// Puts the locked notes' present sound on the host parameters. If all of them belong to one layer,
// its values are laid over the base patch; in every other case the base patch itself is shown.
void NoteLayerManager::loadLockedNotesValues()
{
    std::vector<float> values;
    {
        const juce::ScopedLock sl (lock);
        if (! noteLock.on)
            return;
        const NoteLayer* shared = nullptr;
        bool same = true;
        for (int n = 0; n < 128 && same; ++n)
        {
            if (! noteLock.notes[(size_t) n])
                continue;
            const NoteLayer* found = nullptr;
            for (const auto& layer : layers)
                if (layer.notes[(size_t) n])
                {
                    found = &layer;
                    break;
                }
            // A note without a layer, or in a different layer from the notes before it, ends the
            // search: with 60 in layer 1 and 61 in layer 2 there is no common sound to load.
            if (found == nullptr || (shared != nullptr && shared != found))
                same = false;
            shared = found;
        }
        values = noteLock.baseValues;
        noteLock.storedParameters.clear();
        noteLock.full = false;
        if (same && shared != nullptr)
        {
            for (const auto& [index, value] : shared->values)
                if (index >= 0 && index < (int) values.size() && ! isGlobal (index))
                {
                    values[(size_t) index] = value;
                    // Remembered so that a commit keeps this value in the layer even when it
                    // equals the base patch.
                    noteLock.storedParameters.insert (index);
                }
            noteLock.full = shared->full;
        }
        // From here on, any difference from these values counts as an edit.
        noteLock.startValues = values;
    }
    applyValuesToParameters (values, true);
}

// Writes the base patch back and drops the pending edit. It does not publish, so every caller has
// to call publishNoteMap afterwards.
void NoteLayerManager::discardNoteLock()
{
    std::vector<float> base;
    {
        const juce::ScopedLock sl (lock);
        if (! noteLock.on)
            return;
        base = noteLock.baseValues;
    }
    // The lock stays on during these writes, so a state save at the same moment still takes the
    // base patch from baseValues and not from half-restored parameters.
    applyValuesToParameters (base, false);
    {
        const juce::ScopedLock sl (lock);
        noteLock = {};
    }
    clearHistory();
}

void NoteLayerManager::cancelNoteLock()
{
    if (! isNoteLockOn())
        return;
    discardNoteLock();
    publishNoteMap();
}

// Picks the values the locked notes' layer has to hold: all non-global ones for a full lock, else
// those the loaded layer already had and those that differ from the base patch. The caller has to
// hold the mutex.
std::map<int, float> NoteLayerManager::collectLockedValues (const std::vector<float>& values) const
{
    std::map<int, float> map;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (isGlobal ((int) i))
            continue;
        const bool differs = i >= noteLock.baseValues.size() || ! (values[i] == noteLock.baseValues[i]);
        if (noteLock.full || noteLock.storedParameters.count ((int) i) != 0 || differs)
            map[(int) i] = values[i];
    }
    return map;
}

// Returns the layers as they would be after a commit, without changing anything; saving and
// committing both use it. The caller has to hold the mutex. Without edits the layers come back as
// they are.
std::vector<NoteLayer> NoteLayerManager::mergeLockedEdits (const std::vector<float>& values) const
{
    auto copy = layers;
    if (noteLock.on && hasLockedEditsLocked())
    {
        // The locked notes leave their old layers first, so each note still has one layer at most,
        // and a layer emptied by this frees its number for the new one.
        withoutNotes (copy, noteLock.notes);
        auto map = collectLockedValues (values);
        if (! map.empty())
        {
            NoteLayer layer;
            layer.number = lowestFreeNumber (copy);
            // The lock's snapshot entry already carries this id, so the committed layer continues
            // under the same one.
            layer.id = noteLock.id;
            layer.notes = noteLock.notes;
            layer.values = std::move (map);
            layer.full = noteLock.full;
            copy.push_back (std::move (layer));
        }
        sortByNumber (copy);
    }
    return copy;
}

std::vector<NoteLayer> NoteLayerManager::getLayersForSaving() const
{
    const juce::ScopedLock sl (lock);
    return noteLock.on ? mergeLockedEdits (captureValues()) : layers;
}

void NoteLayerManager::commitLockedNotes()
{
    std::vector<NoteLayer> list;
    {
        const juce::ScopedLock sl (lock);
        if (! noteLock.on)
            return;
        // Merged before the discard, which resets both the parameters and the lock data the merge
        // reads.
        list = mergeLockedEdits (captureValues());
    }
    discardNoteLock();
    {
        const juce::ScopedLock sl (lock);
        sortByNumber (list);
        // Stored directly and not through install, which would give every layer a new id.
        layers = std::move (list);
    }
    publishNoteMap();
}

void NoteLayerManager::lockLayerNotes (int number)
{
    // Copied before the commit below, which can remove or empty the layer this number stands for.
    std::bitset<128> notes;
    for (const auto& layer : getLayers())
        if (layer.number == number)
            notes = layer.notes;
    if (notes.none())
        return;
    // Pending edits are committed to their own notes first; otherwise setLockedNotes would carry
    // them over to this layer's notes.
    if (isNoteLockOn() && hasLockedEdits())
        commitLockedNotes();
    setLockedNotes (notes);
}

// Removes the notes from the layers and, where they are locked, from the lock too. With 60, 61 and
// 62 locked, returning 61 leaves 60 and 62 locked.
void NoteLayerManager::returnNotesToBase (const std::bitset<128>& notes)
{
    std::bitset<128> locked, left;
    bool on;
    {
        const juce::ScopedLock sl (lock);
        withoutNotes (layers, notes);
        on = noteLock.on;
        locked = noteLock.notes;
        left = locked & ~notes;
    }
    if (on && left != locked)
    {
        // Publishes by itself, and ends the lock when no note is left in it.
        setLockedNotes (left);
        return;
    }
    publishNoteMap();
}

void NoteLayerManager::returnLockedNotesToBase()
{
    // Taken before the cancel, which empties the lock's note set.
    const auto notes = getLockedNotes();
    if (notes.none())
        return;
    cancelNoteLock();
    returnNotesToBase (notes);
}

void NoteLayerManager::clearAllLayers()
{
    discardNoteLock();
    {
        const juce::ScopedLock sl (lock);
        layers.clear();
    }
    // Needed besides the discard, which returns early and keeps the history when no lock is on.
    clearHistory();
    publishNoteMap();
}

//==============================================================================
void NoteLayerManager::clearHistory() noexcept
{
    history.clear();
    historyIndex = -1;
    historyOwner = -1;
}

// 0 stands for the base patch, otherwise the lock's id. Step back and forward work only while this
// matches historyOwner, so steps taken under one lock are not applied to another.
int NoteLayerManager::currentHistoryOwner() const
{
    const juce::ScopedLock sl (lock);
    return noteLock.on ? noteLock.id : 0;
}

// Records the present state as the newest step. A change of owner drops the old history first, and
// a state equal to the current step adds nothing. The layers are stored only for the base patch.
void NoteLayerManager::pushHistory (int owner, bool withLayers)
{
    if (owner != historyOwner)
    {
        clearHistory();
        historyOwner = owner;
    }
    HistoryStep step { captureValues(), withLayers ? getLayers() : std::vector<NoteLayer>() };
    if (historyIndex >= 0 && step == history[(size_t) historyIndex])
        return;
    // A new step after stepping back cuts off the steps ahead: with five steps and the index at 2,
    // the last two go and the new one gets index 3.
    history.erase (history.begin() + (historyIndex + 1), history.end());
    history.push_back (std::move (step));
    historyIndex = (int) history.size() - 1;
    while ((int) history.size() > maxHistorySteps)
    {
        history.erase (history.begin());
        // Moves along with the list, so the index still points at the newest step.
        --historyIndex;
    }
}

void NoteLayerManager::restoreHistoryEntry (const HistoryStep& step)
{
    // A lock's step leaves the global parameters and the layers alone; a base patch step restores
    // both.
    applyValuesToParameters (step.values, historyOwner != 0);
    if (historyOwner == 0)
    {
        const juce::ScopedLock sl (lock);
        layers = step.layers;
    }
    publishNoteMap();
}

void NoteLayerManager::stepBack()
{
    if (currentHistoryOwner() != historyOwner || historyIndex < 0)
        return;
    // Stores the present state first, so knob moves since the last step can be reached again with
    // stepForward. With steps A and B and the knobs now at C, the history becomes A B C and the
    // call returns to B.
    pushHistory (historyOwner, historyOwner == 0);
    if (historyIndex > 0)
    {
        --historyIndex;
        // A copy, so the step stays valid even if something notified during the restore changes
        // the history.
        const auto step = history[(size_t) historyIndex];
        restoreHistoryEntry (step);
    }
}

void NoteLayerManager::stepForward()
{
    if (! canStepForward())
        return;
    ++historyIndex;
    const auto step = history[(size_t) historyIndex];
    restoreHistoryEntry (step);
}

// Records the state before and after, so one step back undoes the whole mutation. Global
// parameters are not written. Nothing is published, because neither the layers nor the locked
// notes change.
void NoteLayerManager::mutate (int strength)
{
    const int owner = currentHistoryOwner();
    pushHistory (owner, owner == 0);
    auto values = captureValues();
    mutatePatch (values, strength, mutator);
    applyValuesToParameters (values, true);
    pushHistory (owner, owner == 0);
    sendChangeMessage();
}

// With a lock on, mutates the locked notes and commits them as a layer. Without one, gives each of
// the 128 notes its own mutation of the sound it has now, replacing all layers while the base
// patch stays.
void NoteLayerManager::mutateNotes (int strength)
{
    if (isNoteLockOn())
    {
        HistoryStep before;
        {
            const juce::ScopedLock sl (lock);
            // The base patch and layers from before the mutation, taken now because the commit
            // changes the layers and clears the history.
            before = { noteLock.baseValues, layers };
        }
        auto values = captureValues();
        mutatePatch (values, strength, mutator);
        applyValuesToParameters (values, true);
        commitLockedNotes();
        // Rebuilt as two steps owned by the base patch, before and after, so one step back undoes
        // both the mutation and the commit.
        history = { std::move (before) };
        historyIndex = 0;
        historyOwner = 0;
        pushHistory (0, true);
        sendChangeMessage();
        return;
    }
    pushHistory (0, true);
    const auto base = captureValues();
    const auto old = getLayers();
    std::vector<NoteLayer> made;
    for (int n = 0; n < 128; ++n)
    {
        const NoteLayer* src = nullptr;
        for (const auto& l : old)
            if (l.notes[(size_t) n])
            {
                src = &l;
                break;
            }
        auto values = base;
        if (src != nullptr)
            for (const auto& [index, value] : src->values)
                if (index >= 0 && index < (int) values.size() && ! isGlobal (index))
                    values[(size_t) index] = value;
        mutatePatch (values, strength, mutator);
        NoteLayer layer;
        // Numbers start at 1, so note 0 becomes layer 1 and note 127 layer 128.
        layer.number = n + 1;
        layer.notes.set ((size_t) n);
        layer.full = src != nullptr && src->full;
        // Keeps what the note needs to differ from the base patch, plus all that its old layer
        // held. A full layer stays full.
        for (size_t i = 0; i < values.size(); ++i)
            if (! isGlobal ((int) i)
                && (layer.full || values[i] != base[i] || (src != nullptr && src->values.count ((int) i) != 0)))
                layer.values[(int) i] = values[i];
        // A note whose values all match the base patch gets no layer and goes on following it.
        if (! layer.values.empty())
            made.push_back (std::move (layer));
    }
    {
        const juce::ScopedLock sl (lock);
        for (auto& layer : made)
            layer.id = ++layerCounter;
        layers = std::move (made);
    }
    pushHistory (0, true);
    publishNoteMap();
}

bool NoteLayerManager::canStepBack() const { return currentHistoryOwner() == historyOwner && historyIndex > 0; }

bool NoteLayerManager::canStepForward() const
{
    return currentHistoryOwner() == historyOwner && historyIndex >= 0 && historyIndex + 1 < (int) history.size();
}

// Without a message manager (a command-line render) no tick would ever come,
// and the caller's thread is the only one there is.
static bool mayGrowOnThisThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

// Builds a new snapshot of layers and lock, hands it to the engines, and then brings the rack
// requirement, the state tree and the listeners up to date. Call it after each change to the
// layers or the lock, without the mutex held.
void NoteLayerManager::publishNoteMap()
{
    auto set = std::make_shared<NoteLayerSet>();
    int effectLayers = 0;
    bool lockOn = false;
    {
        const juce::ScopedLock sl (lock);
        set->id = ++snapshotCounter;
        lockOn = noteLock.on;
        // One place is kept back for the lock, so its entry fits even when the layers fill the
        // set; layers beyond the room get no entry.
        const int room = NoteLayerSet::maxLayers - (lockOn ? 1 : 0);
        for (const auto& layer : layers)
        {
            if ((int) set->layers.size() >= room)
                break;
            NoteLayerSet::Layer entry;
            entry.id = layer.id;
            bool effect = false;
            for (const auto& [index, value] : layer.values)
            {
                entry.overrides.emplace_back (index, value);
                effect = effect || parameterScope (index) == ParameterScope::effect;
            }
            effectLayers += effect ? 1 : 0;
            // The index the entry is about to get, so it has to be read before the push.
            const auto t = (std::uint8_t) set->layers.size();
            set->layers.push_back (std::move (entry));
            for (int n = 0; n < 128; ++n)
                if (layer.notes[(size_t) n] && ! (lockOn && noteLock.notes[(size_t) n]))
                    set->layerOfNote[n] = t;
        }
        if (lockOn)
        {
            NoteLayerSet::Layer entry;
            entry.id = noteLock.id;
            // The locked notes carry no overrides, because the host parameters themselves hold
            // their values now. The base patch for the other notes travels in ownValues instead.
            entry.followsPatch = true;
            const auto t = (std::uint8_t) set->layers.size();
            set->layers.push_back (std::move (entry));
            for (int n = 0; n < 128; ++n)
                if (noteLock.notes[(size_t) n])
                    set->layerOfNote[n] = t;
            set->hasOwnValues = true;
            set->ownValues = noteLock.baseValues;
        }
    }
    const std::shared_ptr<const NoteLayerSet> published = set;
    nativeEngine.publishNoteLayers (published);
    if (originalEngine != nullptr)
        originalEngine->publishNoteLayers (published);
    if (effectLayers > 0 || lockOn)
    {
        // Three layers with effect values need 5 parts, twenty need 18, and a lock alone needs 2.
        const int required = std::min (effectLayers, 16) + 2;
        int current = requiredParts.load();
        // Only ever raises the requirement. A failed exchange reloads current, so the loop ends as
        // soon as another thread has stored as much or more.
        while (current < required && ! requiredParts.compare_exchange_weak (current, required))
        {
        }
    }
    if (mayGrowOnThisThread())
        growEngines();
    {
        // State copies (getStateInformation, on the host's thread) hold this
        // lock too, so they never read the tree while its child is swapped.
        const juce::ScopedLock sl (lock);
        auto& tree = parameters.state;
        if (tree.isValid())
        {
            tree.removeChild (tree.getChildWithName (noteLayersType), nullptr);
            tree.appendChild (createStateTree(), nullptr);
        }
    }
    releaseConsumedSnapshots();
    // Called with the mutex released, so the callback does not hold up a thread waiting for the
    // layers.
    if (onPublished)
        onPublished();
    sendChangeMessage();
}

// Both engines take the rack requirement and grow their pools, the Native one
// first, so an engine switch finds the effect layers' racks ready. Growth
// allocates and prepares racks at the engine's rate, which prepare may change
// meanwhile on the message thread: it runs there only, and a request from the
// host's state thread waits for the next tick.
void NoteLayerManager::growEngines()
{
    jassert (mayGrowOnThisThread());
    // The second pointer stays null until setOriginalEngine is called.
    for (Engine* e : { (Engine*) &nativeEngine, (Engine*) originalEngine })
        if (e != nullptr)
        {
            e->requestParts (requiredParts.load());
            e->syncParts();
        }
}

void NoteLayerManager::releaseConsumedSnapshots()
{
    // Picks up growth that a publish on another thread had to leave undone.
    if (mayGrowOnThisThread())
        growEngines();
    for (Engine* e : { (Engine*) &nativeEngine, (Engine*) originalEngine })
        if (e != nullptr)
            e->collectRetiredNoteLayers();
}

} // namespace brvl_wavelorn::wavelorn
