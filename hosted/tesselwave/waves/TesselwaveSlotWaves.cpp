// Slot A and B filled by the seeded transwave generator or by Transwavify,
// exported as WAV and re-rolled. The generator, the analysis and the file
// checks are the ones the other transwave synthesizer uses; what differs is
// the slot range, where the archetype comes from and the install.

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/waves/QuillonWaves.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include "engine/SampleArchive.h"

namespace brvl_tesselwave
{
namespace
{
constexpr int originGenerated = 1;
constexpr int originTranswavify = 2;

bool badSlot (int slot, juce::String& status)
{
    if ((unsigned) slot < 2u)
        return false;
    status = "Bad slot";
    return true;
}

// The slot's record when the slot holds a table; false with the status else.
bool filledSlot (const TranswaveAudioProcessor& p, int slot, SlotInfo& info, juce::String& status)
{
    if (badSlot (slot, status))
        return false;
    info = p.getSlotInfo (slot);
    if (info.loaded)
        return true;
    status = "Slot is empty";
    return false;
}
} // namespace

const juce::StringArray& archetypeNames()
{
    return brvl_quillon::archetypeNames();
}

bool TranswaveAudioProcessor::generateTranswave (int slot, std::uint64_t seed, int frames, int cycleSize,
                                                 juce::String& status)
{
    if (badSlot (slot, status))
        return false;
    if (seed == 0)
        seed = brvl_quillon::freshWaveSeed();
    // Read once: "Auto" and anything outside the menu draw from the seed.
    int archetype = genArchetypeSetting.load() - 1;
    if (archetype < 0 || archetype > 11)
        archetype = -1;
    auto wave = brvl_quillon::generateWave (seed, archetype, frames, cycleSize);
    status = wave.status;
    if (! installGeneratedWavetable (slot, wave.frames, wave.cycle, wave.name, originGenerated, (juce::int64) seed,
                                     wave.numFrames, false, wave.status))
        return false;
    setSlotGeneratorArchetype (slot, wave.archetype);
    return true;
}

bool TranswaveAudioProcessor::transwavifyBytes (int slot, const juce::MemoryBlock& bytes, const juce::String& path,
                                                int frames, int cycleSize, bool forceSlice, juce::String& status)
{
    if (badSlot (slot, status))
        return false;
    auto result = brvl_quillon::transwavifyFileBytes (bytes, path, frames, cycleSize, forceSlice);
    status = result.status;
    if (! result.ok)
        return false;
    return installGeneratedWavetable (slot, result.frames, result.cycle, brvl_quillon::waveBaseName (path),
                                      originTranswavify, 0, result.numFrames, result.sliced, result.status);
}

bool TranswaveAudioProcessor::transwavify (int slot, const juce::File& file, int frames, int cycleSize,
                                           bool forceSlice, juce::String& status)
{
    if (badSlot (slot, status))
        return false;
    auto result = brvl_quillon::transwavifyFile (file, frames, cycleSize, forceSlice);
    status = result.status;
    if (! result.ok)
        return false;
    return installGeneratedWavetable (slot, result.frames, result.cycle,
                                      brvl_quillon::waveBaseName (file.getFullPathName()), originTranswavify, 0,
                                      result.numFrames, result.sliced, result.status);
}

bool TranswaveAudioProcessor::exportSlot (int slot, const juce::File& file, juce::String& status)
{
    SlotInfo info;
    if (! filledSlot (*this, slot, info, status))
        return false;
    // A slot loaded from another format exports the frames it plays, so a
    // ".wav" export opens in any WAV reader.
    juce::MemoryBlock bytes;
    if (info.wavData != nullptr && sniffAudioFormat (*info.wavData) == "wav")
        bytes = *info.wavData;
    else if (const auto table = getSlotTable (slot))
        bytes = brvl_quillon::wavOfFrames (table->frames);
    return brvl_quillon::writeSlotExport (bytes, info.displayName, file, status);
}

bool TranswaveAudioProcessor::rerollSlot (int slot, juce::String& status)
{
    SlotInfo info;
    if (! filledSlot (*this, slot, info, status))
        return false;
    if (info.origin == originGenerated)
        return generateTranswave (slot, brvl_quillon::freshWaveSeed(), info.genFrames, info.cycleSize, status);
    if (info.origin == originTranswavify && info.wavData != nullptr)
        // The slot's own table from memory: no file in a shared temporary
        // folder that another program could replace between write and read.
        // The slot takes the temporary file's name.
        return transwavifyBytes (slot, *info.wavData, "tesselwave_reroll.wav", info.genFrames, info.cycleSize,
                                 ! info.genUnpitched, status);
    status = "Nothing to re-roll: " + info.displayName + " was loaded from a file";
    return false;
}

juce::String TranswaveAudioProcessor::getSlotStatus (int slot) const
{
    return (unsigned) slot < 2u ? getSlotInfo (slot).genStatus : juce::String();
}

int TranswaveAudioProcessor::getSlotOrigin (int slot) const
{
    if ((unsigned) slot >= 2u)
        return 0;
    const auto info = getSlotInfo (slot);
    return info.loaded ? info.origin : 0;
}
} // namespace brvl_tesselwave
