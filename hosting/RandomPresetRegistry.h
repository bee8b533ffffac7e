#pragma once

// Sub-instruments that roll random presets of their own offer that here: one
// Generator record each, registered from a static initializer and read-only
// afterwards. The random preset module and its panel read it (message thread).

#include "engine/HostedPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace brimvale::plugins::randompreset
{
struct Lists
{
    juce::StringArray kinds;
    juce::StringArray kindHeadings; // parallel to kinds, may be shorter; "" = no heading
    int defaultKind = 0;
    juce::StringArray genres;
    int defaultGenre = 0;
    juce::StringArray engines;
    int defaultEngine = 0;
};

struct Generator
{
    juce::String id;          // the sub-instrument's plug-in id
    juce::String displayName;
    std::function<Lists()> lists;
    // Sets a random preset on the processor; its name, or "" when nothing was set.
    std::function<juce::String (juce::AudioProcessor&, int kind, int genre, int engine, unsigned int seed)> roll;
    juce::String extension;   // of the sub-instrument's own preset files, no dot
    // The complete bytes of one preset file holding the processor's sound.
    std::function<bool (juce::AudioProcessor&, const juce::String& presetName, juce::MemoryBlock& out)> save;
};

bool registerGenerator (Generator&& generator);
const std::vector<Generator>& getRegistry();

// Exact (case-sensitive) id; the first registered wins. Null when none.
const Generator* findPresetGenerator (const juce::String& id);

// The generator's lists, computed once per run on first use.
const Lists& getPresetLists (const Generator& generator);

// The registered generators ordered by display name, ignoring case.
std::vector<const Generator*> getSortedGenerators();

// Turns a writer of the sub-instrument's own file format into bytes: the
// writer gets a fresh temporary file with the extension, which is read back
// and deleted in every case. False when the writer fails or writes nothing.
bool saveViaTemporaryFile (const juce::String& extension, const std::function<bool (const juce::File&)>& writer,
                           juce::MemoryBlock& out);
} // namespace brimvale::plugins::randompreset
