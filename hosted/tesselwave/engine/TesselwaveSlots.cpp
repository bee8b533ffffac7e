/*
 * Puts new wavetables into slots A and B and answers questions about what the slots hold. Loads
 * from memory or from a file decode first, a made table is rounded to 16 bits and given a WAV
 * image, and all three paths end in installTable, which swaps the table, rewrites the bookkeeping
 * and hands the table to the audio thread. The getters take the same slot lock, so none of them
 * sees a half-written slot.
 */
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"

#include <cmath>
#include <cstdint>

namespace brvl_tesselwave
{
namespace
{
// Folds any slot number into the two-element array: 0 is A and anything else, 2 or -1 included, is
// B, so the callers here need no range check of their own.
int slotIndex (int slot) noexcept
{
    return slot != 0 ? 1 : 0;
}
} // namespace

// The one place a slot's table changes. A null table is turned away before the lock, leaving the
// slot as it was.
bool TranswaveAudioProcessor::installTable (int slot, WavetablePtr table, const juce::String& fileName,
                                            const juce::String& path, std::shared_ptr<const juce::MemoryBlock> data)
{
    if (table == nullptr)
        return false;
    auto& s = slots[(size_t) slotIndex (slot)];
    // Declared outside the locked block so that the slot's reference to the old table is dropped
    // after the lock is released, and any freeing it causes keeps no reader waiting.
    WavetablePtr previous;
    {
        // Publishing happens under this lock too, so when two installs race, the bookkeeping and
        // the table handed over come from the same one.
        const juce::ScopedLock sl (s.lock);
        previous = std::move (s.table);
        s.table = table;
        s.info.loaded = true;
        s.info.numFrames = table->numFrames;
        s.info.cycleSize = table->cycleSize;
        s.info.displayName = displayNameOf (fileName);
        s.info.path = path;
        s.info.fileName = fileName;
        s.info.wavData = std::move (data);
        // The generator fields start again as a file's would, so nothing from an earlier generated
        // table lingers. A generated install fills them in afterwards.
        s.info.origin = 0;
        s.info.genSeed = 0;
        s.info.genFrames = 0;
        s.info.genArch = -1;
        s.info.genUnpitched = false;
        s.info.genStatus = {};
        // Silence first: a block that takes the new table over sees the request too.
        requestSilence();
        s.handoff.publish (std::move (table));
    }
    return true;
}

bool TranswaveAudioProcessor::loadWavetableFromMemory (const juce::MemoryBlock& data, const juce::String& fileName,
                                                       int requestedCycleSize, int slot)
{
    auto table = decodeTable (data, requestedCycleSize);
    if (table == nullptr)
        return false;
    // The path is empty because no file stands behind these bytes. The slot keeps its own copy of
    // them, so the caller may free or change its block.
    return installTable (slot, std::move (table), fileName, {}, std::make_shared<const juce::MemoryBlock> (data));
}

bool TranswaveAudioProcessor::loadWavetableFromFile (const juce::File& file, int requestedCycleSize, int slot)
{
    auto bytes = std::make_shared<juce::MemoryBlock>();
    // A non-empty result is the reader's failure text. It is dropped here, and the caller just
    // gets false.
    if (readRegularFile (file, *bytes, maxWavetableBytes()).isNotEmpty())
        return false;
    // The bytes read once are the ones decoded and the ones kept.
    auto table = decodeTable (*bytes, requestedCycleSize);
    if (table == nullptr)
        return false;
    return installTable (slot, std::move (table), file.getFileName(), file.getFullPathName(), std::move (bytes));
}

bool TranswaveAudioProcessor::installGeneratedWavetable (int slot, const std::vector<std::vector<float>>& frames,
                                                         int cycleSize, const juce::String& name, int origin,
                                                         juce::int64 seed, int frameCount, bool unpitched,
                                                         const juce::String& status)
{
    // Every frame is read cycleSize samples long, so a shorter one would be
    // read past its end.
    if (frames.empty() || cycleSize < 0)
        return false;
    for (const auto& f : frames)
        if ((int) f.size() != cycleSize)
            return false;
    auto made = std::make_shared<WavetableFrames>();
    made->numFrames = (int) frames.size();
    made->cycleSize = cycleSize;
    made->frames.resize (frames.size());
    std::vector<float> samples;
    samples.reserve (frames.size() * (size_t) cycleSize);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        auto& frame = made->frames[i];
        frame.reserve ((size_t) cycleSize);
        for (float x : frames[i])
        {
            // Table and PCM take the same rounded value, so the slot plays the samples its WAV
            // image is made from.
            frame.push_back (quantize16 (x));
            samples.push_back (frame.back());
        }
    }
    WavetablePtr table = std::move (made);
    // 16-bit PCM, mono, 44100 Hz. A reader takes a sample k as k / 32768 and
    // the grid is m / 32767: m is stored as the k that reads back as m again.
    std::vector<std::int16_t> pcm;
    pcm.reserve (samples.size());
    // For example, m = 16384 scales to 16384.50002 and is stored as 16385, which reads back as
    // 16384.49997 and rounds to 16384. The limit is needed at the top: m = 32767 scales to 32768,
    // one more than 16 bits hold.
    for (float x : samples)
        pcm.push_back ((std::int16_t) juce::jlimit (
            -32768L, 32767L, std::lround ((double) std::lround (x * 32767.0f) * 32768.0 / 32767.0)));
    auto image = std::make_shared<juce::MemoryBlock> (
        writeWavBytes ({ pcm.data() }, (juce::int64) pcm.size(), 16, false, 44100));
    // An empty image means the WAV could not be written. The slot has not been touched yet.
    if (table == nullptr || image->isEmpty())
        return false;
    if (! installTable (slot, std::move (table), name + ".wav", {}, std::move (image)))
        return false;
    {
        // Must follow installTable, which resets these fields and derives the display name from
        // the file name.
        auto& s = slots[(size_t) slotIndex (slot)];
        const juce::ScopedLock sl (s.lock);
        s.info.displayName = name;
        s.info.origin = origin;
        s.info.genSeed = seed;
        s.info.genFrames = frameCount;
        s.info.genArch = -1;
        s.info.genUnpitched = unpitched;
        s.info.genStatus = status;
    }
    // Brings the slot's cycle setting in line with the made table, which the two load paths leave
    // to their callers.
    setCycleSizeSetting (slot, cycleSize);
    return true;
}

// To be called after an install, since each install puts the archetype back to -1.
void TranswaveAudioProcessor::setSlotGeneratorArchetype (int slot, int archetype)
{
    auto& s = slots[(size_t) slotIndex (slot)];
    const juce::ScopedLock sl (s.lock);
    s.info.genArch = archetype;
}

float TranswaveAudioProcessor::readSlotSample (int slot, float framePos, double phase) const
{
    const auto& s = slots[(size_t) slotIndex (slot)];
    const juce::ScopedLock sl (s.lock);
    return readWavetable (s.table.get(), framePos, phase, false, 0.0f);
}

juce::String TranswaveAudioProcessor::getSlotDisplayName (int slot) const
{
    return getSlotInfo (slot).displayName;
}

int TranswaveAudioProcessor::getSlotCycleSize (int slot) const
{
    const auto& s = slots[(size_t) slotIndex (slot)];
    const juce::ScopedLock sl (s.lock);
    return s.info.cycleSize;
}

int TranswaveAudioProcessor::getSlotNumFrames (int slot) const
{
    const auto& s = slots[(size_t) slotIndex (slot)];
    const juce::ScopedLock sl (s.lock);
    return s.info.numFrames;
}

bool TranswaveAudioProcessor::isSlotLoaded (int slot) const
{
    const auto& s = slots[(size_t) slotIndex (slot)];
    const juce::ScopedLock sl (s.lock);
    return s.info.loaded;
}

// On an empty slot or a frame out of range it returns false and leaves `out` unchanged.
bool TranswaveAudioProcessor::copyFrame (int slot, int frame, std::vector<float>& out) const
{
    const auto& s = slots[(size_t) slotIndex (slot)];
    const juce::ScopedLock sl (s.lock);
    if (s.table == nullptr || frame < 0 || frame >= s.table->numFrames)
        return false;
    out = s.table->frames[(size_t) frame];
    return true;
}

// The caller shares ownership, so the table stays valid after another replaces it in the slot.
WavetablePtr TranswaveAudioProcessor::getSlotTable (int slot) const
{
    const auto& s = slots[(size_t) slotIndex (slot)];
    const juce::ScopedLock sl (s.lock);
    return s.table;
}

// One consistent snapshot: separate getter calls may fall on either side of an install. The audio
// bytes are shared through their pointer, not copied.
SlotInfo TranswaveAudioProcessor::getSlotInfo (int slot) const
{
    const auto& s = slots[(size_t) slotIndex (slot)];
    const juce::ScopedLock sl (s.lock);
    return s.info;
}
} // namespace brvl_tesselwave
