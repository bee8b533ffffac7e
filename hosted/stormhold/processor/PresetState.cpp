// Presets (".stormhold") and the plug-in state: one zip archive holding
// "stormhold.xml" (the parameters, the "Extra" and the "Tables" blocks) and
// the wavetables' audio under "samples/"; the state adds the processor's
// remembered settings and the sound bundle.
//
// Everything read here may come from another person: archive entries, texts
// and numbers are bounded, non-finite numbers are refused, and a document
// that is not Stormhold's changes nothing.

#include "hosted/stormhold/processor/StormholdProcessor.h"

#include "engine/ChosenPaths.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"

#include <cstring>
#include "hosted/stormhold/engine/WavetableFiles.h"
#include "hosted/stormhold/engine/WavetableGenerator.h"
#include "hosted/stormhold/processor/ExtraBlock.h"

#include <optional>
#include <set>

namespace brvl_stormhold
{
using namespace stormhold;

namespace
{
const juce::String documentEntry ("stormhold.xml");
const juce::String bundleEntry ("bundle.zip");
const char* const notAPreset = "Not a Stormhold preset.";

// The largest single sound taken from a bundle, 4 MiB after decompression.
constexpr juce::int64 maxBundleSoundBytes = (juce::int64) 4 << 20;
constexpr size_t maxBundleSounds = 1000000;
// At two bytes a sample this is 8 MiB, so the byte count of an accepted record also fits an int.
constexpr int maxLegacyRecordSamples = 4194304;

// A constant stamp instead of the current time, so that saving the same sound twice does not give
// archives that differ only in their entry times. Months count from 0 in juce::Time.
juce::Time entryTime() { return juce::Time (2026, 0, 1, 0, 0, 0, 0, true); }

bool startsWith (const juce::MemoryBlock& bytes, const char* magic)
{
    // The size test comes first, since memcmp reads four bytes whatever the block holds. `magic`
    // must have at least four characters.
    return bytes.getSize() > 3 && std::memcmp (bytes.getData(), magic, 4) == 0;
}

// A missing attribute and one that is not a finite number both give `fallback`.
double numberAttribute (const juce::ValueTree& tree, const char* name, double fallback)
{
    if (! tree.hasProperty (name))
        return fallback;
    const double v = readFiniteNumber (tree.getProperty (name).toString());
    return std::isfinite (v) ? v : fallback;
}

// Only a missing attribute gives `fallback`. One that is present is read like atoi, so "12abc" is
// 12 and "abc" is 0.
int intAttribute (const juce::ValueTree& tree, const char* name, int fallback)
{
    return tree.hasProperty (name) ? readLeadingInt (tree.getProperty (name).toString()) : fallback;
}

// The parameter tree as the document holds it, every child kept (the PARAM
// entries of parameters this version lacks and whatever else a newer one
// writes there go out again with the next save), except that a known
// parameter's value that is not a finite number becomes its default.
juce::ValueTree finiteParameterTree (const juce::ValueTree& params, juce::AudioProcessorValueTreeState& state)
{
    // Children of a ValueTree are shared handles, so the edits below would reach the caller's
    // document if this were not a deep copy.
    auto tree = params.createCopy();
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;
        auto* p = state.getParameter (child.getProperty ("id").toString());
        // The tree holds plain values while getDefaultValue is normalised, hence the conversion:
        // "i1Pos" has its default at 3/7, which is stored as 3.
        if (p != nullptr && ! std::isfinite (readFiniteNumber (child.getProperty ("value").toString())))
            child.setProperty ("value", p->convertFrom0to1 (p->getDefaultValue()), nullptr);
    }
    return tree;
}

// The returned function keeps references to `zip` and `budget`, so both must outlive it. The
// budget is shared by every entry read through it: each successful read lowers what the next may
// take. Names must match exactly, including case, and an empty entry counts as missing.
ZipEntryReader readerOver (juce::ZipFile& zip, juce::int64& budget)
{
    return [&zip, &budget] (const juce::String& name, juce::MemoryBlock& data) {
        const int index = zip.getIndexOfFileName (name, false);
        if (index < 0)
            return false;
        const auto* entry = zip.getEntry (index);
        // The bundle may use all that is left; the document and each table file are also held to
        // the limit for one table file.
        const auto limit = name == bundleEntry ? budget : std::min (budget, maxTableFileBytes);
        // The declared size refuses large entries early, but it is only what the archive claims,
        // so the read below is bounded by the same limit.
        if (entry == nullptr || entry->uncompressedSize > limit)
            return false;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        data.reset();
        if (in == nullptr || ! readStreamBounded (*in, data, limit))
            return false;
        budget -= (juce::int64) data.getSize();
        return data.getSize() > 0;
    };
}
} // namespace

//==============================================================================
juce::MemoryBlock StormholdProcessor::createStateXml (bool presetForm)
{
    // Both forms share the parameters, "Extra" and "Tables"; the remembered settings and the
    // bundle go only into the state. The result is the whole zip archive, not the bare XML.
    juce::ValueTree root (presetForm ? "StormholdPreset" : "Stormhold");
    // applyPresetTree goes by the root's name and the properties it finds, not by this number.
    root.setProperty ("version", 2, nullptr);
    root.appendChild (parameters.copyState(), nullptr);
    root.appendChild (writeExtraBlock (captureSound()), nullptr);
    std::vector<EmbeddedSample> samples;
    // Fills `samples` with the audio that the block's "file" attributes name, so it has to run
    // before the archive is put together.
    root.appendChild (writeTablesBlock (samples), nullptr);

    if (! presetForm)
    {
        root.setProperty ("folder", wavetableFolder, nullptr);
        root.setProperty ("presetFile", presetFile, nullptr);
        root.setProperty ("factory", factoryIndex, nullptr);
        root.setProperty ("fromImport", fromImport ? 1 : 0, nullptr);
        // Colours are written as hex text and come back through getHexValue32, so the top bit
        // survives the signed int in between.
        root.setProperty ("uiMetal", juce::String::toHexString ((int) uiMetal), nullptr);
        root.setProperty ("uiGlow", juce::String::toHexString ((int) uiGlow), nullptr);
        root.setProperty ("genType", genType, nullptr);
        root.setProperty ("genGenre", genGenre, nullptr);
        if (! bundleEntries.empty())
        {
            root.setProperty ("bundleName", bundleName, nullptr);
            root.setProperty ("bundleIndex", bundleIndex, nullptr);
        }
    }

    const auto text = root.createXml()->toString();
    juce::ZipFile::Builder builder;
    const auto time = entryTime();
    builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 6, documentEntry, time);
    for (const auto& sample : samples)
        builder.addEntry (new juce::MemoryInputStream (sample.bytes, true), 6, sample.name, time);
    // Level 0 stores the bundle as it is, since it is already a zip archive.
    if (! presetForm && ! bundleEntries.empty() && bundleBytes.getSize() > 0)
        builder.addEntry (new juce::MemoryInputStream (bundleBytes, true), 0, bundleEntry, time);

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// Accepts three forms, told apart by their first bytes: the zip archive, JUCE's binary XML
// ("VC2!"), and otherwise XML as plain text. Only the archive can carry audio files and a bundle.
// `presetForm` decides whether the remembered settings are taken over, whatever the root is
// called.
bool StormholdProcessor::readPresetData (const juce::MemoryBlock& bytes, bool presetForm, juce::String& error)
{
    if ((juce::int64) bytes.getSize() > getPatchLimits().maxStateBytes)
    {
        error = notAPreset;
        return false;
    }

    if (startsWith (bytes, "PK\x03\x04"))
    {
        // The stream and the zip only refer to `bytes`, and the reader refers to the zip, so all
        // entries have to be read inside this block.
        juce::MemoryInputStream stream (bytes, false);
        juce::ZipFile zip (stream);
        // One allowance for the whole archive: first the document, then the table files, and the
        // bundle gets what remains.
        juce::int64 budget = getPatchLimits().maxStateBytes;
        const auto reader = readerOver (zip, budget);
        juce::MemoryBlock document;
        if (! reader (documentEntry, document))
        {
            error = notAPreset;
            return false;
        }
        const auto xml = parseXmlSafely (textFromUntrustedBytes (document.getData(), document.getSize()));
        if (xml == nullptr)
        {
            error = notAPreset;
            return false;
        }
        settleAttributesForValueTree (*xml);
        const auto root = juce::ValueTree::fromXml (*xml);
        if (! applyPresetTree (root, presetForm, reader, error))
            return false;

        // The bundle comes last, after the document was accepted, so a refused state leaves the
        // present bundle alone. It is parsed into locals and replaces the members only when it
        // holds at least one sound; otherwise the old bundle is cleared instead of lingering
        // beside the new state.
        if (! presetForm)
        {
            juce::MemoryBlock bundle;
            std::vector<BundleEntry> entries;
            if (reader (bundleEntry, bundle) && readBundleEntries (bundle, entries))
            {
                bundleEntries = std::move (entries);
                bundleBytes = bundle;
                bundleName = root.getProperty ("bundleName").toString();
                // -1 means that no sound of the bundle is selected. With five sounds the index is
                // held to -1..4; the list is not empty here, so the upper bound is never below the
                // lower.
                bundleIndex = std::clamp (intAttribute (root, "bundleIndex", -1), -1, (int) bundleEntries.size() - 1);
                markStateChanged();
            }
            else
            {
                clearBundle();
            }
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> xml;
    if (startsWith (bytes, "VC2!"))
        xml = parseBinaryXmlSafely (bytes.getData(), bytes.getSize());
    else
        xml = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
    if (xml == nullptr)
    {
        error = notAPreset;
        return false;
    }
    settleAttributesForValueTree (*xml);
    // Without an archive there is no reader, so only tables with a recipe or in the legacy text
    // can be restored.
    return applyPresetTree (juce::ValueTree::fromXml (*xml), presetForm, {}, error);
}

bool StormholdProcessor::applyPresetTree (const juce::ValueTree& root, bool presetForm, const ZipEntryReader& reader,
                                          juce::String& error)
{
    // This check and the next are the only ones that refuse a document, and both come before
    // anything is changed. From there on unreadable parts are skipped or replaced by defaults.
    if (! (root.hasType ("StormholdPreset") || root.hasType ("BrimStormholdPreset") || root.hasType ("Stormhold")))
    {
        error = notAPreset;
        return false;
    }
    const auto params = root.getChildWithName (parameters.state.getType());
    if (! params.isValid())
    {
        error = notAPreset;
        return false;
    }

    if (! presetForm)
    {
        // A state made elsewhere names a folder of someone else's computer:
        // it is walked only when the user chose it (or a folder holding it)
        // here, as one that does not exist is not.
        const auto folder = root.getProperty ("folder").toString();
        // The folder already in use is not walked again; paths are compared in full and without
        // regard to case. The absolute test comes first because juce::File expects an absolute
        // path.
        if (juce::File::isAbsolutePath (folder)
            && ! juce::File (folder).getFullPathName().equalsIgnoreCase (juce::File (wavetableFolder).getFullPathName()))
        {
            if (! mayReadStoredPath (juce::File (folder), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)))
                brimvale::noteNotChosenHere ("a wavetable folder", folder);
            else if (juce::File (folder).isDirectory())
                loadWavetableFolder (juce::File (folder));
        }
    }

    // Clears what the previous sound brought before the new tables arrive. The legacy text goes
    // before the "Tables" block, so a generated or loaded table in the block replaces a legacy one
    // in the same slot.
    resetUserWavetables();
    if (const auto legacy = root.getProperty ("tables").toString(); legacy.isNotEmpty())
        readLegacyTables (legacy);
    readTablesBlock (root.getChildWithName ("Tables"), reader);

    // The parameters have to be in place before readParametersIntoSound below, which builds the
    // sound from them.
    parameters.replaceState (finiteParameterTree (params, parameters));
    resetNonFiniteParameters();

    // Starts from a default Patch, not the current sound, so anything "Extra" leaves out falls
    // back to the defaults instead of carrying over from the sound played before.
    Patch sound;
    readExtraBlock (root.getChildWithName ("Extra"), sound);
    readParametersIntoSound (sound);
    replaceCurrentSound (sound);
    soundChanged();

    // A preset stops here: folder, colours and generator choices belong to the session and stay as
    // they are.
    if (presetForm)
    {
        factoryIndex = -1;
        fromImport = false;
        return true;
    }

    const auto path = root.getProperty ("presetFile").toString();
    // Only remembered, not opened here; a path that is not absolute is dropped.
    presetFile = juce::File::isAbsolutePath (path) ? path : juce::String();
    factoryIndex = intAttribute (root, "factory", -1);
    fromImport = (bool) root.getProperty ("fromImport", false);
    importedSoundBytes.reset();
    // Forces the alpha byte to full, so "3fe0f5" becomes ff3fe0f5. The comparisons below rely on
    // that form.
    if (root.hasProperty ("uiMetal"))
        uiMetal = (std::uint32_t) root.getProperty ("uiMetal").toString().getHexValue32() | 0xff000000u;
    if (root.hasProperty ("uiGlow"))
        uiGlow = (std::uint32_t) root.getProperty ("uiGlow").toString().getHexValue32() | 0xff000000u;
    // Two particular colour pairs are turned into the pair b8bdc8 and 3fe0f5; any other
    // combination is kept. The result of this step cannot trigger the next one, which looks for a
    // different glow.
    if (uiMetal == 0xffa4b5beu && uiGlow == 0xff3fe0f5u)
        uiMetal = 0xffb8bdc8u;
    if (uiMetal == 0xffb8bdc8u && uiGlow == 0xff3ab0ffu)
        uiGlow = 0xff3fe0f5u;
    // A missing attribute keeps the present choice, and a number outside the range moves to the
    // nearest end: "99" becomes 35.
    genType = std::clamp (intAttribute (root, "genType", genType), 0, 35);
    genGenre = std::clamp (intAttribute (root, "genGenre", genGenre), 0, 11);
    return true;
}

bool StormholdProcessor::loadPresetFromBytes (const juce::MemoryBlock& bytes, const juce::String& name, juce::String& error)
{
    if (! readPresetData (bytes, true, error))
        return false;
    // The name is set after reading because the read replaces the whole sound. soundChanged was
    // already called in there with the former name, so it is called again. An empty `name` keeps
    // the one the sound came with.
    if (name.isNotEmpty())
        currentSound.name = name.toStdString();
    soundChanged();
    presetFile.clear();
    // The sound no longer comes from the bundle, but the bundle itself stays loaded.
    bundleIndex = -1;
    return true;
}

//==============================================================================
juce::ValueTree StormholdProcessor::writeTablesBlock (std::vector<EmbeddedSample>& samples)
{
    juce::ValueTree tables ("Tables");
    // Only the slots the three wavetable selectors point at are saved. The set drops repeats, so
    // selections 7, 3, 7 write slot 3 and then slot 7 once each.
    std::set<int> wanted;
    for (int i = 0; i < 3; ++i)
        wanted.insert (std::clamp (rawInteger (i, 2), 0, numWavetableSlots - 1));

    std::set<juce::String> usedNames;
    for (const int slot : wanted)
    {
        int source;
        WavetableRecipe recipe;
        float divisor;
        juce::MemoryBlock fileData;
        juce::String fileName, filePath;
        std::shared_ptr<const std::vector<float>> frames;
        {
            // Everything needed is copied under the lock, and the file reading and encoding below
            // run without it. `frames` shares ownership, so the samples stay alive even if the
            // slot is replaced meanwhile.
            SpinFlagGuard guard (tableLock);
            const auto& s = slots[(size_t) slot];
            source = s.source;
            recipe = s.recipe;
            divisor = s.divisor;
            fileData = s.fileData;
            fileName = s.fileName;
            filePath = s.filePath;
            frames = s.samples;
        }
        if (source == 0)
            continue;

        const auto& info = wavetableNames()[(size_t) slot];
        juce::ValueTree table ("Table");
        table.setProperty ("slot", slot, nullptr);
        table.setProperty ("table", info.shortName, nullptr);
        table.setProperty ("kind", source == 1 ? "original" : source == 2 ? "generated" : "loaded", nullptr);

        // A recipe is enough to rebuild the table, so no audio is stored with it. A generated
        // table without one is saved as audio below.
        if (source == 2 && recipe.kind >= 0)
        {
            table.setProperty ("recipe", recipe.kind, nullptr);
            table.setProperty ("a", (double) recipe.a, nullptr);
            table.setProperty ("b", (double) recipe.b, nullptr);
            table.setProperty ("c", (double) recipe.c, nullptr);
            table.setProperty ("seed", recipe.seed, nullptr);
            table.setProperty ("frames", recipe.frames, nullptr);
            tables.appendChild (table, nullptr);
            continue;
        }

        // The audio comes from the first source that has any: the file bytes kept in memory, the
        // file on disk, or the frames encoded as a 16-bit WAV.
        juce::MemoryBlock bytes = fileData;
        juce::String name = fileName;
        if (bytes.isEmpty() && juce::File::isAbsolutePath (filePath))
        {
            const juce::File file (filePath);
            juce::MemoryBlock contents;
            if (file.existsAsFile() && file.getSize() <= maxTableFileBytes && file.loadFileAsData (contents) && ! contents.isEmpty())
            {
                bytes = contents;
                name = file.getFileName();
            }
        }
        // Stays 1 unless the encoder changes it; readTablesBlock multiplies the decoded frames by
        // it.
        float gain = 1.0f;
        if (bytes.isEmpty())
        {
            if (frames == nullptr || frames->empty())
                continue;
            bytes = encodeFramesAsWav16 (*frames, gain);
            name = juce::String (info.shortName) + ".wav";
        }
        if (name.isEmpty())
            name = juce::String (info.shortName) + ".wav";
        name = juce::File::createLegalFileName (name);

        const bool hasDot = name.containsChar ('.');
        const auto base = hasDot ? name.upToLastOccurrenceOf (".", false, false) : name;
        const auto extension = hasDot ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
        // Archive entries are found by name, so each needs its own. Case is ignored: after
        // "Pad.wav", a second "pad.wav" becomes "pad 2.wav" and a third "pad 3.wav". The number is
        // always added to `base`, so suffixes do not pile up.
        for (int n = 2; usedNames.count (name.toLowerCase()) > 0; ++n)
            name = base + " " + juce::String (n) + extension;
        usedNames.insert (name.toLowerCase());

        table.setProperty ("file", "samples/" + name, nullptr);
        if (gain != 1.0f)
            table.setProperty ("gain", (double) gain, nullptr);
        if (source == 2 && divisor != 1.0f)
            table.setProperty ("div", (double) divisor, nullptr);
        samples.push_back ({ "samples/" + name, bytes });
        tables.appendChild (table, nullptr);
    }
    return tables;
}

// Works in two steps: the children are sorted by slot, then each slot's deciding child is found,
// read and stored. A slot without a usable child keeps what it has.
void StormholdProcessor::readTablesBlock (const juce::ValueTree& tables, const ZipEntryReader& reader)
{
    if (! tables.isValid())
        return;

    // The writer stores a slot once. A document listing one again is read as
    // if every child were applied in turn: the result is worked out from the
    // slot's children, so thousands of repeats cannot make the reader
    // generate or decode more than the children that decide it.
    std::array<std::vector<int>, numWavetableSlots> childrenOf;
    for (int i = 0; i < tables.getNumChildren(); ++i)
    {
        const auto child = tables.getChild (i);
        // A child of another type, or one without a slot, gets -1 and is dropped along with
        // numbers past the last slot.
        const int slot = child.hasType ("Table") ? intAttribute (child, "slot", -1) : -1;
        if (slot >= 0 && slot < numWavetableSlots)
            childrenOf[(size_t) slot].push_back (i);
    }

    struct Read
    {
        int kind = 3;
        std::shared_ptr<const std::vector<float>> frames;
        juce::MemoryBlock bytes;
        juce::String name;
        WavetableRecipe recipe;
        float divisor = 1.0f;
    };
    auto kindOf = [] (const juce::ValueTree& child)
    {
        const auto word = child.getProperty ("kind").toString();
        // Any other word, or none, counts as loaded.
        return word == "original" ? 1 : word == "generated" ? 2 : 3;
    };
    // Entries already found missing or holding no table: read once only.
    std::set<juce::String> emptyEntries;
    tablesBuiltByLastRead = 0;
    // Gives nothing when the child holds no usable table, which lets the search below move on to
    // another child.
    auto readChild = [&] (const juce::ValueTree& child) -> std::optional<Read>
    {
        Read r;
        r.kind = kindOf (child);
        std::vector<float> frames;
        if (r.kind == 2 && child.hasProperty ("recipe"))
        {
            // The numbers come straight from the document, so they go through sanitisedRecipe
            // before anything is generated from them.
            r.recipe = sanitisedRecipe ({ intAttribute (child, "recipe", 0), (float) numberAttribute (child, "a", 0.0),
                                          (float) numberAttribute (child, "b", 0.0), (float) numberAttribute (child, "c", 0.0),
                                          intAttribute (child, "seed", 0), intAttribute (child, "frames", 0) });
            frames = generateRecipeWavetable (r.recipe);
            ++tablesBuiltByLastRead;
        }
        else
        {
            const auto file = child.getProperty ("file").toString();
            if (file.isEmpty() || ! reader || emptyEntries.count (file) > 0)
                return std::nullopt;
            if (! reader (file, r.bytes))
            {
                emptyEntries.insert (file);
                return std::nullopt;
            }
            frames = decodeWavetableFrames (r.bytes.getData(), r.bytes.getSize());
            ++tablesBuiltByLastRead;
            if (frames.empty())
            {
                emptyEntries.insert (file);
                return std::nullopt;
            }
            const double gain = numberAttribute (child, "gain", 1.0);
            // A gain of a million or more in either direction is ignored and the frames stay as
            // decoded.
            if (gain != 1.0 && std::abs (gain) < 1.0e6)
            {
                for (auto& x : frames)
                    x = (float) (x * gain);
                // Those bytes are a scaled image, not a file of the user's:
                // kept, they would be saved again without their gain.
                r.bytes.reset();
            }
            r.name = file.fromLastOccurrenceOf ("/", false, false);
        }
        if (frames.empty())
            return std::nullopt;
        if (r.kind == 2)
        {
            // Tables saved as a recipe carry no "div", so this fallback decides for them: 16 for
            // recipe kind 11 and 1 otherwise. A value that is not above 0 or is over 1024 also
            // falls back.
            const double fallback = r.recipe.kind == 11 ? 16.0 : 1.0;
            const double div = numberAttribute (child, "div", fallback);
            r.divisor = (float) (div > 0.0 && div <= 1024.0 ? div : fallback);
        }
        r.frames = std::make_shared<const std::vector<float>> (std::move (frames));
        return r;
    };

    for (int slot = 0; slot < numWavetableSlots; ++slot)
    {
        const auto& children = childrenOf[(size_t) slot];
        if (children.empty())
            continue;
        // Applied in turn, a "generated" or "loaded" child always replaces the
        // slot, an "original" one only a slot that holds no original table.
        // So the last generated or loaded child that holds a table stands,
        // unless an original child after it holds one: then the first of
        // those does.
        std::optional<Read> chosen;
        size_t after = 0;
        // Counts down with an unsigned index: k is lowered after the test, so the body sees the
        // last child first and 0 last.
        for (size_t k = children.size(); k-- > 0;)
        {
            const auto child = tables.getChild (children[k]);
            if (kindOf (child) == 1)
                continue;
            // A child that cannot be read leaves `chosen` empty and the search goes on to the one
            // before it.
            if ((chosen = readChild (child)))
            {
                after = k + 1;
                break;
            }
        }
        // Has to be noted before the next loop, which may overwrite `chosen`. Take an original A,
        // a loaded B, then originals C and D: B is found first, C then takes its place, and D is
        // not read. C may replace even an original table in the slot, because B would have removed
        // that one already.
        const bool replacedFirst = chosen.has_value();
        for (size_t k = after; k < children.size(); ++k)
        {
            const auto child = tables.getChild (children[k]);
            if (kindOf (child) != 1)
                continue;
            if (auto original = readChild (child))
            {
                chosen = std::move (original);
                break;
            }
        }
        if (! chosen)
            continue;

        // Taken only after generating and decoding are done, so neither lock is held during the
        // slow part. The mutex comes before tableLock, as in readLegacyTables; keep that order, or
        // two threads could block each other.
        const std::lock_guard<std::mutex> writer (tableMutex);
        SpinFlagGuard guard (tableLock);
        // A slot that already holds a table of the original synthesizer keeps
        // it against the document's originals.
        if (chosen->kind == 1 && ! replacedFirst && slots[(size_t) slot].source == 1)
            continue;
        setSlotLocked (slot, { std::move (chosen->frames), chosen->kind, chosen->divisor, chosen->recipe,
                               std::move (chosen->bytes), chosen->name, {} });
    }

    SpinFlagGuard guard (tableLock);
    clearHandOversLocked();
}

// Reads the older form, base64 text around a zlib stream: a record count, then for each record a
// header, a sample count and 16-bit samples.
void StormholdProcessor::readLegacyTables (const juce::String& text)
{
    juce::MemoryBlock compressed;
    if (text.isEmpty() || ! decodeMemoryBlockBase64 (text, compressed))
        return;

    juce::MemoryInputStream raw (compressed, false);
    juce::GZIPDecompressorInputStream in (&raw, false, juce::GZIPDecompressorInputStream::zlibFormat);
    const int count = in.readInt();
    juce::int64 budget = getPatchLimits().maxStateBytes;
    bool stopped = false;

    // Records are read one at a time: however much the stream inflates to,
    // at most one record (8 MiB) is held.
    const std::lock_guard<std::mutex> writer (tableMutex);
    // The count is only what the text claims, so the end of the stream ends the loop too.
    for (int r = 0; r < count && ! in.isExhausted(); ++r)
    {
        const auto header = (std::uint32_t) in.readInt();
        const int sampleCount = in.readInt();
        // The header packs three fields: the slot in the low 16 bits, the source in the next 4 and
        // an exponent in the 4 after that. 0x00420005 is slot 5, source 2 and exponent 4, which
        // gives a divisor of 16.
        const int slot = (int) (header & 0xFFFFu);
        // The sample count is checked before it is doubled, so the product cannot overflow. A bad
        // record ends the reading, since the start of the next one is then unknown; the records
        // before it stay applied.
        if (slot >= numWavetableSlots || sampleCount < 1 || sampleCount > maxLegacyRecordSamples || budget < sampleCount * 2)
        {
            stopped = true;
            break;
        }
        budget -= (juce::int64) sampleCount * 2;
        // Zeroed first, so a stream that ends inside a record leaves silence in the remainder.
        std::vector<std::int16_t> packed ((size_t) sampleCount, 0);
        in.read (packed.data(), sampleCount * 2);
        std::vector<float> samples ((size_t) sampleCount);
        // The samples are stored little-endian, and full scale stands for 2, not 1: 32767 becomes
        // 2.0.
        for (size_t i = 0; i < packed.size(); ++i)
            samples[i] = 2.0f * (float) (std::int16_t) juce::ByteOrder::swapIfBigEndian ((std::uint16_t) packed[i]) / 32767.0f;

        const int source = ((header >> 16) & 0xFu) >= 2 ? 2 : 1;
        const int exponent = (int) ((header >> 20) & 0xFu);
        auto shared = std::make_shared<const std::vector<float>> (std::move (samples));
        SpinFlagGuard guard (tableLock);
        // A generated table always takes the slot, an original one only a slot that is still
        // empty.
        if (source == 2 || slots[(size_t) slot].source == 0)
            setSlotLocked (slot, { std::move (shared), source, source == 2 ? (float) (1 << exponent) : 1.0f, {}, {}, {}, {} });
    }
    if (! stopped)
    {
        SpinFlagGuard guard (tableLock);
        clearHandOversLocked();
    }
}

//==============================================================================
juce::String zipEntryPath (const juce::ZipFile::ZipEntry& entry)
{
    const char* raw = entry.filename.toRawUTF8();
    // Names in an archive may be in any encoding, so they are decoded as untrusted bytes.
    // Backslashes become slashes, so that the callers need to split at only one separator.
    return textFromUntrustedBytes (raw, std::strlen (raw)).replaceCharacter ('\\', '/');
}

// Returns false for data that is not a zip archive and for one without a usable sound; `out` is
// emptied in both cases. `leftOut`, when given, tells whether a limit cut the list short.
bool StormholdProcessor::readBundleEntries (const juce::MemoryBlock& bytes, std::vector<BundleEntry>& out, bool* leftOut)
{
    out.clear();
    if (leftOut != nullptr)
        *leftOut = false;
    if (! startsWith (bytes, "PK\x03\x04"))
        return false;
    juce::MemoryInputStream stream (bytes, false);
    juce::ZipFile zip (stream);
    // A bundle rides in every state and undo step: its sounds together stay
    // within what one module state may decode to.
    juce::int64 budget = std::min (getPatchLimits().maxTotalEntryBytes, getPatchLimits().maxStateBytes);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto path = zipEntryPath (*entry);
        const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
        // Skips anything that is not a sound of 1 byte to 4 MiB, as well as the companion files
        // macOS adds to archives, which carry the same extension.
        if (! path.endsWithIgnoreCase (".nmsv") || entry->uncompressedSize < 1 || entry->uncompressedSize > maxBundleSoundBytes
            || path.contains ("__MACOSX/") || fileName.startsWith ("._"))
            continue;
        // Past a million sounds, or past what one state decodes to, the
        // rest are left out, and the caller says so.
        if (out.size() >= maxBundleSounds || budget < (juce::int64) entry->uncompressedSize)
        {
            if (leftOut != nullptr)
                *leftOut = true;
            break;
        }
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock data;
        // Bounded again, because the size checked above is only the declared one. Fewer than 64
        // bytes is not taken as a sound.
        if (in == nullptr || ! readStreamBounded (*in, data, std::min (maxBundleSoundBytes, budget)) || data.getSize() < 64)
            continue;
        budget -= (juce::int64) data.getSize();
        BundleEntry sound;
        // "Bass/Deep/Sub.nmsv" gives the name "Sub" and the folder "Bass/Deep"; a file at the top
        // level has an empty folder.
        sound.name = fileName.upToLastOccurrenceOf (".", false, false);
        sound.folder = path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", false, false) : juce::String();
        sound.data = std::move (data);
        out.push_back (std::move (sound));
    }
    // Natural order puts "Pad 2" before "Pad 10", and equal names keep their archive order. The
    // saved bundleIndex is a position in this sorted list, so a different order would make stored
    // states point at another sound.
    std::stable_sort (out.begin(), out.end(), [] (const BundleEntry& a, const BundleEntry& b) {
        if (const int byFolder = a.folder.compareNatural (b.folder); byFolder != 0)
            return byFolder < 0;
        return a.name.compareNatural (b.name) < 0;
    });
    return ! out.empty();
}

// The four members describe one bundle and are reset together, so that no name or index outlives
// the sounds it refers to.
void StormholdProcessor::clearBundle()
{
    bundleEntries.clear();
    bundleBytes.reset();
    bundleName.clear();
    bundleIndex = -1;
    markStateChanged();
}
} // namespace brvl_stormhold
