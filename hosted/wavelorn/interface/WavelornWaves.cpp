#include "hosted/wavelorn/interface/WavelornProcessor.h"

#include "engine/ChosenPaths.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace brvl_wavelorn::wavelorn
{
namespace
{
constexpr int maxSearchDepth = 4;
constexpr int maxSearchEntries = WavelornProcessor::maxWaveSearchEntries;

constexpr const char* chosenFoldersKey = "wavelornChosenFolders";

struct Search
{
    explicit Search (int maxEntries) : maxEntries (std::max (1, maxEntries)), budget (this->maxEntries) {}

    const int maxEntries;
    int budget;
    juce::File waves, tables;
    // The folder being listed when the budget ran out.
    juce::File stoppedIn;
    // Folders already searched, by their real path: each is searched once,
    // however many links lead to it.
    std::set<std::string> seen;

    bool done() const { return waves != juce::File() && tables != juce::File(); }
    int entriesListed() const { return std::min (maxEntries, maxEntries - budget); }
    // Takes one entry of `folder`; false once the budget is spent.
    bool take (const juce::File& folder)
    {
        if (--budget > 0)
            return true;
        if (stoppedIn == juce::File())
            stoppedIn = folder;
        return false;
    }
};

void checkCandidate (const juce::File& folder, Search& s)
{
    bool first = false;
    int numbered = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        if (! s.take (folder))
            break;
        const auto name = entry.getFile().getFileName();
        if (! entry.getFile().getFileExtension().equalsIgnoreCase (".wav"))
            continue;
        first = first || name.equalsIgnoreCase ("Wave 03.wav");
        if (name.length() > 4 && juce::CharacterFunctions::isDigit (name[0]) && juce::CharacterFunctions::isDigit (name[1])
            && name[2] == ' ')
            ++numbered;
    }
    if (s.waves == juce::File() && first)
        s.waves = folder;
    if (s.tables == juce::File() && ! first && numbered > 7)
        s.tables = folder;
}

// The folder, then each folder below it in the order a recursive listing
// gives them (a folder, then what it holds, then its next sibling), down to
// `depth` levels below the root.
void scanTree (const juce::File& folder, int level, int depth, Search& s)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    if (! s.seen.insert (error ? folder.getFullPathName().toStdString() : real.string()).second)
        return;
    checkCandidate (folder, s);
    if (level == depth)
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
    {
        if (s.done() || ! s.take (folder))
            return;
        // A linked folder is searched where it leads; one that leads back to
        // a folder already searched is passed over (see `seen`).
        scanTree (entry.getFile(), level + 1, depth, s);
    }
}

void scanForWaveFolders (const juce::File& root, int depth, Search& s)
{
    if (! root.isDirectory() || s.done() || s.budget <= 0)
        return;
    scanTree (root, 0, depth, s);
}
} // namespace

static int installFound (WavelornProcessor& p, const Search& s, const juce::File& chosen)
{
    auto* store = p.originalEngine.getWaveStore();
    int waves = 0, tables = 0;
    if (s.waves.isDirectory())
    {
        auto list = readSampledWaveFolder (s.waves);
        bool any = false;
        for (const auto& w : list)
            any = any || ! w.empty();
        if (any)
            waves = store->setSampledWaves (std::move (list));
    }
    if (s.tables.isDirectory())
        tables = store->scanWavetableFolder (s.tables);
    if (waves > 0 || tables > 0)
        p.setSampledWaveFolder (chosen.getFullPathName());
    return waves + tables;
}

int WavelornProcessor::loadSampledWaveforms (const juce::File& folder, int maxEntries)
{
    // The chosen folder and the folders inside it; nothing beside or above it.
    Search s (maxEntries);
    scanForWaveFolders (folder, maxSearchDepth, s);
    entriesSearchedByLastWaveLoad.store (s.entriesListed());
    waveSearchStoppedIn = s.done() ? juce::String() : s.stoppedIn.getFullPathName();
    waveSearchBound = s.maxEntries;
    return installFound (*this, s, folder);
}

juce::String WavelornProcessor::describeWaveSearchCut() const
{
    if (waveSearchStoppedIn.isEmpty())
        return {};
    return "The search for sampled waveforms and wavetables stopped after " + juce::String (waveSearchBound)
           + " files and folders, in " + waveSearchStoppedIn
           + "; what lies beyond was not searched. Choose the folder that holds them.";
}

int WavelornProcessor::loadChosenSampledWaveforms (const juce::File& folder)
{
    if (folder.isDirectory())
        ::brimvale::rememberChosenPath (chosenFoldersKey, folder.getFullPathName());
    return loadSampledWaveforms (folder);
}

bool WavelornProcessor::mayLoadStoredWaveFolder (const juce::File& folder)
{
    return folder == getDefaultWaveFolder() || ::brimvale::wasChosenHere (chosenFoldersKey, folder.getFullPathName());
}

//==============================================================================
namespace
{
// A child of `folder` whose name matches `name` exactly, or else one that
// differs from it only in letter case: banks are made on systems that ignore
// case. The scan of a folder ends only past a million entries, which no
// folder of waves holds.
juce::File childIgnoringCase (const juce::File& folder, const juce::String& name)
{
    const auto exact = folder.getChildFile (name);
    if (exact.exists() || ! folder.isDirectory())
        return exact;
    int budget = maxSearchEntries;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (--budget < 0)
            break;
        if (entry.getFile().getFileName().equalsIgnoreCase (name))
            return entry.getFile();
    }
    return exact;
}
} // namespace

juce::String WavelornProcessor::findWaveFile (const juce::String& name, bool isWavetable) const
{
    // Only the last element of the name: a bank cannot point anywhere else.
    const auto base = name.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    if (base.isEmpty())
        return {};
    const juce::String sub = isWavetable ? "Wavetables" : "Waveforms";

    juce::StringArray roots;
    const auto addChain = [&roots] (juce::File folder, int count) {
        for (int i = 0; i < count; ++i)
        {
            roots.addIfNotAlreadyThere (folder.getFullPathName());
            const auto parent = folder.getParentDirectory();
            if (parent == folder)
                break;
            folder = parent;
        }
    };
    if (const auto bank = getImportedBankPath(); bank.isNotEmpty() && juce::File::isAbsolutePath (bank))
        addChain (juce::File (bank).getParentDirectory(), 4);
    if (const auto waves = getSampledWaveFolder(); waves.isNotEmpty() && juce::File::isAbsolutePath (waves))
        addChain (juce::File (waves), 4);
    addChain (getDefaultWaveFolder(), 2);

    const std::vector<juce::StringArray> candidates { { sub, base }, { "Raziv", sub, base }, { base } };
    for (const bool ignoringCase : { false, true })
        for (const auto& root : roots)
            for (const auto& path : candidates)
            {
                juce::File file (root);
                for (const auto& part : path)
                    file = ignoringCase ? childIgnoringCase (file, part) : file.getChildFile (part);
                if (file.existsAsFile())
                    return file.getFullPathName();
            }
    return {};
}

void WavelornProcessor::loadPatchWaveforms (const SingleRecord& record)
{
    std::array<CustomWave, 3> waves;
    missingWaveforms.clear();
    for (int i = 0; i < 3; ++i)
    {
        const auto& name = record.waveRefs[i];
        if (name.isEmpty())
            continue;
        const bool table = record.waveIsTable[i] != 0;
        const auto path = findWaveFile (name, table);
        if (path.isEmpty())
        {
            missingWaveforms.add (name);
            continue;
        }
        // Kept by what the file is now: one changed on disk is read again.
        const juce::File file (path);
        auto& cached = waveFileCache[path + "|" + juce::String (file.getSize()) + "|"
                                     + juce::String (file.getLastModificationTime().toMilliseconds()) + (table ? "|t" : "|w")];
        if (cached.empty())
        {
            ++waveFilesRead;
            cached = readAudioFileSamples (juce::File (path), table ? maxWavetableSamples : maxSampledWaveLength);
            if (cached.size() <= 16)
                cached.clear();
        }
        if (cached.size() >= 16)
        {
            auto& w = waves[(size_t) i];
            w.samples = cached;
            // Single cycles play with inverted sign, as the numbered waves do.
            if (! table)
                for (auto& x : w.samples)
                    x = -x;
            w.isWavetable = table;
            w.waveNumber = 2;
            w.name = name;
        }
        else
            missingWaveforms.add (name);
        if (waveFileCache.size() > maxCachedWaveFiles)
            waveFileCache.clear();
    }
    setCustomWaves (waves);
}

void WavelornProcessor::setSampledWaveFolder (const juce::String& folder)
{
    {
        const juce::ScopedLock sl (pathLock);
        sampledWaveFolder = folder;
    }
    touchState();
}

} // namespace brvl_wavelorn::wavelorn
