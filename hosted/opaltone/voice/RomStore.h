#pragma once

// The firmware image and the factory voices of one Opaltone instance, with
// the paths they came from: the image is checked for being one (16384 bytes,
// a reset vector into the image, not a blank), the voices are one to eight
// 4096-byte banks spread over the eight factory slots. Neither ever comes
// with the system: the user chooses them.
//
// Each load replaces an immutable snapshot whole: whoever holds a snapshot
// (a machine rendering a block) keeps reading it safely while a new file is
// taken, and the last holder frees it.
//
// Threads: any; each call holds the store's mutex only while it copies or
// swaps. Changes are announced through the ChangeBroadcaster, so listeners
// hear of them later on the message thread (never after the store is gone).

#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

namespace brvl_opaltone
{
class RomStore : public juce::ChangeBroadcaster
{
public:
    static constexpr int firmwareBytes = 16384;
    static constexpr int factoryVoiceBytes = oplt::factoryBanks * oplt::bankBytes;

    using Bytes = std::vector<juce::uint8>;
    using Snapshot = std::shared_ptr<const Bytes>;

    bool hasFirmware() const;
    bool hasFactoryVoices() const;
    juce::String firmwarePath() const;
    juce::String voicesPath() const;
    int bankCount() const;

    // False with `error` set (and nothing changed) when the bytes are refused.
    bool loadFirmware (const void* data, size_t size, const juce::String& path, juce::String& error);
    // `fileLength`: the length of the file the bytes begin (they hold its
    // first 32768 bytes at least), or -1 when they are all of it. A file is
    // judged by its first 32768 bytes: shorter than that, it must be a whole
    // number of banks; longer, its first eight banks are taken.
    bool loadFactoryVoices (const void* data, size_t size, const juce::String& path, juce::String& error,
                            juce::int64 fileLength = -1);
    void unloadFirmware();
    void unloadFactoryVoices();

    // Reads the plain file at an absolute path, of any size, and loads it as
    // firmware or as factory voices. Neither load looks past its first 32768
    // bytes, so only those are read.
    bool loadFromFile (const juce::String& path, bool firmware);

    // "ROM1A".."ROM4B" for 0..7 with factory voices, "STARTER" for 8 (and for
    // 0..7 without them), "ROM" for anything else.
    juce::String bankName (int index) const;
    // Index 8, or any index without factory voices, is the starter bank;
    // others are held to 0..7.
    oplt::Bank bankData (int index) const;

    // The image and the voices as they are now (null when not loaded).
    Snapshot firmwareSnapshot() const;
    Snapshot voicesSnapshot() const;

private:
    void announce();

    mutable std::mutex mutex;
    Snapshot firmware, voices;
    juce::String firmwareFile, voicesFile;
    int banks = 0;
};
} // namespace brvl_opaltone
