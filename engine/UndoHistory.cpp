#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleState.h"

namespace
{
bool movesItsPlayhead (const juce::String& typeId)
{
    return typeId == "plugin.frostmote" || typeId == "plugin.frostmote.player";
}

bool leftOutOfSignature (const juce::String& typeId, const ParamInfo& p)
{
    if (p.type == ParamInfo::button)
        return true;
    // Values that the module moves by itself while it plays.
    return (typeId == "util.pianoroll" && p.id == "playing") || (typeId == "osc.acid303" && p.id == "running")
           || (typeId == "io.midilearn" && (p.id == "value" || p.id == "active"))
           || (movesItsPlayhead (typeId) && p.id == "playhead");
}

// A state text as the signature sees it: a player's saved play position
// moves on every block while it plays, so it is left out there (saved
// patches keep it).
juce::String signatureStateText (const juce::String& typeId, const juce::String& text)
{
    if (! movesItsPlayhead (typeId))
        return text;
    const auto [prefix, payload] = splitStatePrefix (text);
    juce::MemoryBlock bytes;
    if (! decodeMemoryBlockBase64 (payload, bytes) || ! isSoundValueTreeStream (bytes))
        return text;
    juce::MemoryInputStream in (bytes, false);
    auto tree = juce::ValueTree::readFromStream (in);
    if (! tree.isValid())
        return text;
    tree.removeProperty ("playhead", nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return prefix + out.getMemoryBlock().toBase64Encoding();
}

void pushBounded (std::vector<PatchSnapshot>& stack, PatchSnapshot&& snapshot)
{
    stack.push_back (std::move (snapshot));
    while ((int) stack.size() > BrimvaleZuzaderAudioProcessor::maxUndoSteps)
        stack.erase (stack.begin());
}
} // namespace

PatchSnapshot BrimvaleZuzaderAudioProcessor::capturePatchSnapshot()
{
    const juce::ScopedLock sl (patchLock);
    PatchSnapshot snapshot;

    const bool wasCapturing = capturingSnapshot;
    capturingSnapshot = true;
    snapshot.xml = writePatchXml (false, nullptr);
    capturingSnapshot = wasCapturing;

    // The theme is outside the history.
    if (snapshot.xml != nullptr)
        if (auto* colours = snapshot.xml->getChildByName ("Colours"))
            snapshot.xml->removeChildElement (colours, true);

    for (auto& m : modules)
    {
        if (m == nullptr || m->module == nullptr || ! m->module->hasSampleToSave())
            continue;
        double rate = 44100.0;
        if (auto buffer = m->module->getEmbeddedSample (&rate))
            snapshot.samples[m->id] = { std::move (buffer), rate };
    }

    snapshot.patchName = patchName;
    snapshot.signature = getPatchSignature();
    return snapshot;
}

juce::int64 BrimvaleZuzaderAudioProcessor::stateSignatureHash (const brimvale::SynthModule::StateParts& state) const
{
    // hashCode64 runs h = 101 h + c over the characters, so the hash of a
    // joined text is hash (prefix) * 101 ^ length (payload) + hash (payload).
    constexpr juce::uint64 multiplier = 101;
    auto hashOf = [] (const juce::String& text, juce::uint64& hash, juce::uint64& power) {
        hash = 0;
        power = 1;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            hash = multiplier * hash + (juce::uint64) p.getAndAdvance();
            power *= multiplier;
        }
    };
    // Hashed at every signature below this many bytes; kept above it.
    constexpr size_t keptFrom = 1 << 16;

    const auto* address = state.payload.getCharPointer().getAddress();
    PayloadHash* kept = nullptr;
    for (auto& entry : payloadHashes)
        if (entry.text.getCharPointer().getAddress() == address)
            kept = &entry;
    juce::uint64 hash = 0, power = 1;
    if (kept != nullptr)
    {
        kept->used = true;
        hash = kept->hash;
        power = kept->power;
    }
    else
    {
        hashOf (state.payload, hash, power);
        if (state.payload.getCharPointer().sizeInBytes() > keptFrom)
            payloadHashes.push_back ({ state.payload, hash, power, true });
    }
    return (juce::int64) ((juce::uint64) state.prefix.hashCode64() * power + hash);
}

juce::String BrimvaleZuzaderAudioProcessor::getPatchSignature() const
{
    const juce::ScopedLock sl (patchLock);
    for (auto& entry : payloadHashes)
        entry.used = false;
    juce::String s;
    s.preallocateBytes (4096);
    s << patchName << "|";

    for (auto& m : modules)
    {
        if (m == nullptr || m->info == nullptr)
            continue;
        const auto& typeId = m->info->id;
        s << m->id << ":" << typeId << "@" << m->x << "," << m->y;
        if (m->collapsed)
            s << "c";
        s << juce::String::toHexString (m->colour) << "[";

        if (m->module != nullptr)
        {
            const auto& knobs = m->module->knobs;
            for (size_t i = 0; i < m->info->params.size() && i < knobs.size(); ++i)
                if (! leftOutOfSignature (typeId, m->info->params[i]))
                    s << juce::String (knobs[i], 5) << ",";
        }
        s << "]";

        if (m->module != nullptr)
        {
            auto& module = *m->module;
            const auto state = module.saveExtraStateParts();
            const auto hash = movesItsPlayhead (typeId) ? signatureStateText (typeId, state.joined()).hashCode64()
                                                        : stateSignatureHash (state);
            if (typeId.startsWith ("plugin."))
                s << hash << "/" << module.sampleVersion.load();
            else
                // Every module's own state and sample count as well, so an edit
                // of either is a step of its own and undo never loses it.
                s << "s" << hash << "/" << module.sampleVersion.load();
        }
        s << ";";
    }

    for (auto& c : cables)
        s << c.fromModule << c.fromSocket << ">" << c.toModule << c.toSocket << ";";

    // A link's polarity is an edit of its own too; without it undo would skip
    // a flip and redo would bring back the wrong polarity.
    for (auto& l : paramCables)
        s << l.fromModule << l.fromSocket << ">" << l.toModule << l.param << "=" << juce::String (l.depth, 4)
          << (l.bipolar ? "" : "u") << ";";

    // A payload no module holds any longer goes, and its text with it.
    payloadHashes.erase (std::remove_if (payloadHashes.begin(), payloadHashes.end(),
                                         [] (const PayloadHash& entry) { return ! entry.used; }),
                         payloadHashes.end());
    return s;
}

void BrimvaleZuzaderAudioProcessor::recordUndoStep (bool force)
{
    const juce::ScopedLock sl (patchLock);
    if (! hasCurrentSnapshot)
    {
        currentSnapshot = capturePatchSnapshot();
        hasCurrentSnapshot = true;
        return;
    }

    if (! force && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    if (getPatchSignature() == currentSnapshot.signature)
        return;

    pushBounded (undoStack, std::move (currentSnapshot));
    redoStack.clear();
    currentSnapshot = capturePatchSnapshot();
}

bool BrimvaleZuzaderAudioProcessor::undo()
{
    const juce::ScopedLock sl (patchLock);
    recordUndoStep (true);
    if (undoStack.empty())
        return false;

    pushBounded (redoStack, std::move (currentSnapshot));
    currentSnapshot = std::move (undoStack.back());
    undoStack.pop_back();
    applySnapshot (currentSnapshot);
    currentSnapshot.signature = getPatchSignature();
    return true;
}

bool BrimvaleZuzaderAudioProcessor::redo()
{
    const juce::ScopedLock sl (patchLock);
    recordUndoStep (true);
    if (redoStack.empty())
        return false;

    pushBounded (undoStack, std::move (currentSnapshot));
    currentSnapshot = std::move (redoStack.back());
    redoStack.pop_back();
    applySnapshot (currentSnapshot);
    currentSnapshot.signature = getPatchSignature();
    return true;
}

void BrimvaleZuzaderAudioProcessor::applySnapshot (const PatchSnapshot& snapshot)
{
    if (snapshot.xml == nullptr)
        return;

    // One batch, so that a compile waiting for the end of batches publishes
    // the restored patch once, with its samples back.
    EditBatch batch (*this);
    if (! readPatchXml (*snapshot.xml, {}))
        return;
    // The reader's own request may come before this batch publishes.
    resetAfterPublish = true;
    patchName = snapshot.patchName;

    for (auto& [id, sample] : snapshot.samples)
        if (sample.buffer != nullptr)
            if (auto* m = findModule (id); m != nullptr && m->module != nullptr)
                m->module->setEmbeddedSample (std::make_shared<juce::AudioBuffer<float>> (*sample.buffer),
                                              sample.sampleRate);
}
