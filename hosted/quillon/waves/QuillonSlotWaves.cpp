// The processor's slot operations that make tables rather than load them:
// generation, Transwavify, install, export and re-roll.

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/waves/QuillonWaves.h"

#include "engine/FileBytes.h"
#include "engine/SampleArchive.h"
#include "modules/spectral/SampleFileLoading.h"

namespace brvl_quillon
{
namespace
{
bool badSlot (int slot, juce::String& status)
{
    if ((unsigned) slot < (unsigned) numWaveSlots)
        return false;
    status = "Bad slot";
    return true;
}
} // namespace

bool QuillonAudioProcessor::installSlotFrames (int slot, WaveFrames frames, int cycleSize, const juce::String& name,
                                               int origin, std::uint64_t seed, int generatedFrames, bool sliced,
                                               const juce::String& status)
{
    if (frames.empty() || (unsigned) slot >= (unsigned) numWaveSlots)
        return false;
    for (auto& f : frames)
        f.resize ((size_t) cycleSize, 0.0f);
    if (! setSlotFrames (slot, frames, name))
        return false;
    auto& info = slotInfo[(size_t) slot];
    info.origin = origin;
    info.seed = seed;
    info.genFrames = generatedFrames;
    info.genSlice = sliced;
    info.genStatus = status;
    // A state being read brings its own cycle sizes.
    if (! loading.load())
        setCycleSize (slot % 2 == 1, info.cycle);
    return true;
}

bool QuillonAudioProcessor::generateTranswave (int slot, std::uint64_t seed, int frames, int cycleSize,
                                               juce::String& status, int archetype)
{
    if (badSlot (slot, status))
        return false;
    if (seed == 0)
        seed = freshWaveSeed();
    int a = archetype;
    if (archetype < 0)
    {
        const float choice = ParamRef::of (tree, "genArchetype").read (0.0f);
        a = std::isfinite (choice) ? (int) choice - 1 : -1;
    }
    if (a < 0 || a > 11)
        a = -1; // drawn from the seed
    auto wave = generateWave (seed, a, frames, cycleSize);
    status = wave.status;
    if (! installSlotFrames (slot, std::move (wave.frames), wave.cycle, wave.name, slotOriginGenerated, seed,
                             wave.numFrames, false, wave.status))
        return false;
    auto& info = slotInfo[(size_t) slot];
    info.genArchetype = wave.archetype;
    // What was drawn is drawn again on reload, so the same table comes back.
    info.archetypeOpen = wave.archetypeDrawn;
    info.framesOpen = wave.framesDrawn;
    return true;
}

bool QuillonAudioProcessor::transwavifyBytes (int slot, const juce::MemoryBlock& bytes, const juce::String& path,
                                              int frames, int cycleSize, bool forceSlice, juce::String& status)
{
    if (badSlot (slot, status))
        return false;
    auto result = transwavifyFileBytes (bytes, path, frames, cycleSize, forceSlice);
    status = result.status;
    if (! result.ok)
        return false;
    return installSlotFrames (slot, std::move (result.frames), result.cycle, waveBaseName (path),
                              slotOriginTranswavify, 0, result.numFrames, result.sliced, result.status);
}

bool QuillonAudioProcessor::transwavify (int slot, const juce::File& file, int frames, int cycleSize,
                                         bool forceSlice, juce::String& status)
{
    if (badSlot (slot, status))
        return false;
    auto result = transwavifyFile (file, frames, cycleSize, forceSlice);
    status = result.status;
    if (! result.ok)
        return false;
    return installSlotFrames (slot, std::move (result.frames), result.cycle, waveBaseName (file.getFullPathName()),
                              slotOriginTranswavify, 0, result.numFrames, result.sliced, result.status);
}

bool QuillonAudioProcessor::exportSlot (int slot, const juce::File& file, juce::String& status)
{
    if (badSlot (slot, status))
        return false;
    if (! isSlotLoaded (slot))
    {
        status = "Slot is empty";
        return false;
    }
    return writeSlotExport (exportableSlotBytes (slot), slotInfo[(size_t) slot].name, file, status);
}

// A ".wav" export must open in any WAV reader: a slot loaded from FLAC, Ogg,
// MP3 or AIFF exports its frames as the 16-bit WAV generated slots hold.
juce::MemoryBlock QuillonAudioProcessor::exportableSlotBytes (int slot) const
{
    const auto& info = slotInfo[(size_t) slot];
    if (info.audioData.getSize() == 0 || ::sniffAudioFormat (info.audioData) == "wav")
        return info.audioData;
    WaveFrames frames;
    int cycle = 0;
    return copySlotFrames (slot, frames, cycle) ? wavOfFrames (frames) : juce::MemoryBlock();
}

bool QuillonAudioProcessor::rerollSlot (int slot, juce::String& status)
{
    if (badSlot (slot, status))
        return false;
    if (! isSlotLoaded (slot))
    {
        status = "Slot is empty";
        return false;
    }
    const auto info = slotInfo[(size_t) slot];
    if (info.origin == slotOriginGenerated)
        return generateTranswave (slot, freshWaveSeed(), info.genFrames, info.cycle, status, -1);
    if (info.origin == slotOriginTranswavify)
        // The slot's own table, analysed in the other mode. It is read from
        // memory (no file in a shared temporary folder that another program
        // could replace between write and read) under the temporary file's
        // name, which the slot then carries.
        return transwavifyBytes (slot, info.audioData, "quillon_reroll.wav", info.genFrames, info.cycle,
                                 ! info.genSlice, status);
    status = "Nothing to re-roll: " + info.name + " was loaded from a file";
    return false;
}
} // namespace brvl_quillon
