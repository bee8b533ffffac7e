#include "hosted/wavelorn/model/NoteLayerManager.h"

#include "engine/StateText.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace brvl_wavelorn::wavelorn
{
namespace
{
const juce::Identifier noteLayersType ("NoteLayers"), layerType ("Layer");

bool isGlobal (int index) noexcept { return parameterScope (index) == ParameterScope::global; }

// A stored value made safe: finite and inside its row's range.
bool storableValue (int index, double value, float& out)
{
    if (! std::isfinite (value))
        return false;
    const auto& row = getPatchParameterDefs()[(size_t) index];
    const double offset = row.kind == PatchParameterKind::choice ? row.minValue : 0;
    out = (float) juce::jlimit ((double) row.minValue - offset, (double) row.maxValue - offset, value);
    return true;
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
} // namespace

NoteLayerManager::NoteLayerManager (juce::AudioProcessorValueTreeState& p, NativeEngine& native)
    : parameters (p), nativeEngine (native)
{
    for (const auto& row : getPatchParameterDefs())
        rawValues.push_back (parameters.getRawParameterValue (row.id));
    publishNoteMap();
    startTimer (33);
}

NoteLayerManager::~NoteLayerManager() { stopTimer(); }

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

std::vector<float> NoteLayerManager::captureValues() const
{
    std::vector<float> v (rawValues.size(), 0.0f);
    for (size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] != nullptr)
            v[i] = rawValues[i]->load();
    return v;
}

juce::ValueTree NoteLayerManager::createStateTree() const
{
    juce::ValueTree tree (noteLayersType);
    tree.setProperty ("version", 1, nullptr);
    const auto& defs = getPatchParameterDefs();
    for (const auto& layer : getLayers())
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
    juce::var list = juce::Array<juce::var>();
    const auto& defs = getPatchParameterDefs();
    for (const auto& layer : getLayers())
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
    tree.removeChild (tree.getChildWithName (noteLayersType), nullptr);
    tree.appendChild (createStateTree(), nullptr);
}

std::vector<NoteLayer> NoteLayerManager::readLayersFromTree (const juce::ValueTree& tree)
{
    std::vector<NoteLayer> list;
    if (! tree.isValid() || tree.getType() != noteLayersType)
        return list;
    // Bounded token reads: a damaged state may hold megabytes of separators.
    constexpr int maxTokens = 4096;
    for (int c = 0; c < tree.getNumChildren() && c < 4096; ++c)
    {
        const auto child = tree.getChild (c);
        NoteLayer layer;
        layer.number = (int) child.getProperty ("number", 0);
        layer.full = (bool) child.getProperty ("full", false);
        for (const auto& token : ::brimvale::splitStateText (child.getProperty ("notes").toString(), ' ', maxTokens, true))
        {
            const int n = token.getIntValue();
            if (n >= 0 && n <= 127)
                layer.notes.set ((size_t) n);
        }
        for (const auto& item : ::brimvale::splitStateText (child.getProperty ("values").toString(), ';', maxTokens, true))
        {
            const auto id = item.upToFirstOccurrenceOf (":", false, false);
            const int index = findPatchParameterIndex (id);
            if (index < 0 || isGlobal (index))
                continue;
            const double value = item.containsChar (':') ? item.fromFirstOccurrenceOf (":", false, false).getDoubleValue()
                                                          : 0.0;
            float v;
            if (storableValue (index, value, v))
                layer.values[index] = v;
        }
        list.push_back (std::move (layer));
    }
    return list;
}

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
            layer.number = (int) object->getProperty ("number");
            layer.full = (bool) object->getProperty ("full");
            if (const auto* notes = object->getProperty ("notes").getArray())
                for (const auto& n : *notes)
                    if (const int note = (int) n; note >= 0 && note <= 127)
                        layer.notes.set ((size_t) note);
            if (auto* values = object->getProperty ("values").getDynamicObject())
                for (const auto& member : values->getProperties())
                {
                    const int index = findPatchParameterIndex (member.name.toString());
                    float v;
                    if (index >= 0 && ! isGlobal (index) && storableValue (index, (double) member.value, v))
                        layer.values[index] = v;
                }
        }
        list.push_back (std::move (layer));
    }
    return list;
}

std::vector<NoteLayer> NoteLayerManager::normaliseLayers (std::vector<NoteLayer> list)
{
    std::vector<NoteLayer> kept;
    std::bitset<128> claimed;
    for (auto& layer : list)
    {
        layer.notes &= ~claimed;
        if (layer.notes.none() || layer.values.empty())
            continue;
        claimed |= layer.notes;
        kept.push_back (std::move (layer));
    }
    std::set<int> used;
    for (auto& layer : kept)
    {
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

void NoteLayerManager::readStateTree (const juce::ValueTree& tree) { install (normaliseLayers (readLayersFromTree (tree))); }

void NoteLayerManager::loadPatch (const std::function<void()>& applyPatch, const juce::var& layersVar)
{
    const juce::ScopedLock sl (lock);
    if (applyPatch)
        applyPatch();
    install (normaliseLayers (readLayersFromVar (layersVar)));
}

void NoteLayerManager::publishNoteMap()
{
    auto set = std::make_shared<NoteLayerSet>();
    int effectLayers = 0;
    {
        const juce::ScopedLock sl (lock);
        set->id = ++snapshotCounter;
        for (const auto& layer : layers)
        {
            if ((int) set->layers.size() >= NoteLayerSet::maxLayers)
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
            const auto t = (std::uint8_t) set->layers.size();
            set->layers.push_back (std::move (entry));
            for (int n = 0; n < 128; ++n)
                if (layer.notes[(size_t) n])
                    set->layerOfNote[n] = t;
        }
    }
    const std::shared_ptr<const NoteLayerSet> published = set;
    nativeEngine.publishNoteLayers (published);
    if (originalEngine != nullptr)
        originalEngine->publishNoteLayers (published);
    if (effectLayers > 0)
    {
        const int required = std::min (effectLayers, 16) + 2;
        for (Engine* e : { (Engine*) &nativeEngine, (Engine*) originalEngine })
            if (e != nullptr)
            {
                e->requestParts (required);
                e->syncParts();
            }
    }
    releaseConsumedSnapshots();
    if (onPublished)
        onPublished();
}

void NoteLayerManager::releaseConsumedSnapshots()
{
    for (Engine* e : { (Engine*) &nativeEngine, (Engine*) originalEngine })
        if (e != nullptr)
        {
            e->syncParts();
            e->collectRetiredNoteLayers();
        }
}

} // namespace brvl_wavelorn::wavelorn
