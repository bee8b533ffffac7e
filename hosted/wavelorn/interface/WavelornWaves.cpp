#include "hosted/wavelorn/interface/WavelornProcessor.h"

#include <algorithm>

namespace brvl_wavelorn::wavelorn
{
namespace
{
constexpr int maxSearchDepth = 4;
constexpr int maxSearchEntries = WavelornProcessor::maxWaveSearchEntries;

// Folders too high up to search below: the whole disk, a mount root, the
// home folder and what holds it. A state names its folder, so a shared patch
// must not make the program walk the disk.
bool isRefusedRoot (const juce::File& folder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder.isRoot() || folder.getParentDirectory().isRoot() || folder == home
           || folder == home.getParentDirectory();
}

struct Search
{
    juce::File waves, tables;
    int budget = maxSearchEntries;

    bool done() const { return waves != juce::File() && tables != juce::File(); }
    int entriesListed() const { return std::min (maxSearchEntries, maxSearchEntries - budget); }
};

void checkCandidate (const juce::File& folder, Search& s)
{
    bool first = false;
    int numbered = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        if (--s.budget <= 0)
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

// The folder and the folders below it, level by level and at most
// `depth` levels down, without following links to folders.
void scanForWaveFolders (const juce::File& root, int depth, Search& s)
{
    if (! root.isDirectory() || isRefusedRoot (root))
        return;
    juce::Array<juce::File> level { root };
    for (int d = 0; d <= depth && ! level.isEmpty() && ! s.done() && s.budget > 0; ++d)
    {
        juce::Array<juce::File> next;
        for (const auto& folder : level)
        {
            checkCandidate (folder, s);
            if (s.done() || s.budget <= 0)
                return;
            if (d == depth)
                continue;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
            {
                if (--s.budget <= 0)
                    break;
                if (! entry.getFile().isSymbolicLink())
                    next.add (entry.getFile());
            }
        }
        level = std::move (next);
    }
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

int WavelornProcessor::loadSampledWaveforms (const juce::File& folder)
{
    Search s;
    scanForWaveFolders (folder, maxSearchDepth, s);
    auto candidate = folder.getParentDirectory();
    for (int up = 0; up < 2 && ! s.done() && candidate != folder && candidate.getParentDirectory() != candidate; ++up)
    {
        scanForWaveFolders (candidate, maxSearchDepth, s);
        candidate = candidate.getParentDirectory();
    }
    entriesSearchedByLastWaveLoad.store (s.entriesListed());
    return installFound (*this, s, folder);
}

int WavelornProcessor::loadDefaultWaveFolder (const juce::File& folder)
{
    // Built with every processor (each undo step builds new ones): the
    // folder and its direct subfolders, nothing above or deeper.
    Search s;
    scanForWaveFolders (folder, 1, s);
    entriesSearchedByLastWaveLoad.store (s.entriesListed());
    return installFound (*this, s, folder);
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
