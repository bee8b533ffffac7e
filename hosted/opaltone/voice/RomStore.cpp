/*
 * Checks and holds one instance's firmware image and factory voices, and hands out banks and their
 * names. A load validates its bytes and builds the new buffer before taking the mutex, swaps
 * pointer and path together under it, then announces the change once it is released. Readers copy
 * a shared pointer under the same mutex and work from that copy. Each getter locks for itself, so
 * two calls in a row may straddle a load.
 */
#include "hosted/opaltone/voice/RomStore.h"

#include "hosted/opaltone/voice/OpaltoneFiles.h"

#include <algorithm>

namespace brvl_opaltone
{
bool RomStore::hasFirmware() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return firmware != nullptr;
}

bool RomStore::hasFactoryVoices() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return voices != nullptr;
}

juce::String RomStore::firmwarePath() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return firmwareFile;
}

juce::String RomStore::voicesPath() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return voicesFile;
}

// Counts the banks the file supplied, 0 when none is loaded; the eight slots of the snapshot are
// filled whatever this says.
int RomStore::bankCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return banks;
}

bool RomStore::loadFirmware (const void* data, size_t size, const juce::String& path, juce::String& error)
{
    if (data == nullptr || size == 0)
    {
        error = "The file could not be read.";
        return false;
    }
    if (size < (size_t) firmwareBytes)
    {
        error = "That file is " + juce::String ((juce::uint64) size) + " bytes; the Opaltone firmware ROM is 16384.";
        return false;
    }
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // The processor starts at the address in the image's last two bytes; an
    // erased or filled image repeats its first byte throughout.
    const int resetVector = bytes[firmwareBytes - 2] << 8 | bytes[firmwareBytes - 1];
    // Of the 511 bytes after the first, 500 equal to it mean a blank. An image full of 0xff needs
    // this test, because its vector reads 0xffff and passes the address check.
    const auto repeats = std::count (bytes + 1, bytes + 512, bytes[0]);
    if (resetVector < 0xc000 || repeats >= 500)
    {
        error = "That does not look like an Opaltone firmware ROM (the 6303 reset vector is missing).";
        return false;
    }
    // A longer input is accepted, but just its first 16384 bytes are kept.
    auto image = std::make_shared<const Bytes> (bytes, bytes + firmwareBytes);
    // Declared outside the locked block so that, if this was the last holder, the old image is
    // freed after the mutex is released.
    Snapshot old;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        old = std::exchange (firmware, std::move (image));
        firmwareFile = path;
    }
    announce();
    return true;
}

bool RomStore::loadFactoryVoices (const void* data, size_t size, const juce::String& path, juce::String& error,
                                  juce::int64 fileLength)
{
    // After the next check, the smaller of `length` and 32768 cannot exceed `size`, which keeps
    // the copy below inside the data. With a stated length of 8192 but 4096 bytes held, the length
    // becomes 4096.
    juce::int64 length = fileLength >= 0 ? fileLength : (juce::int64) size;
    // A file that shrank after its length was read is judged by what it held.
    if ((juce::int64) size < std::min (length, (juce::int64) factoryVoiceBytes))
        length = (juce::int64) size;
    if (data == nullptr || length < oplt::bankBytes)
    {
        error = "That file is too small to contain a 32-voice bank.";
        return false;
    }
    // Only the first eight banks are taken: the bytes past them are not looked at.
    const auto taken = std::min (length, (juce::int64) factoryVoiceBytes);
    // 6000 bytes leave a remainder of 1904 and are refused; 40000 are cut to 32768 first and pass
    // as eight banks.
    if (taken % oplt::bankBytes != 0)
    {
        error = "That file is not a whole number of 4096-byte banks.";
        return false;
    }
    const int count = (int) (taken / oplt::bankBytes);
    const auto* bytes = static_cast<const juce::uint8*> (data);
    auto set = std::make_shared<Bytes> ((size_t) factoryVoiceBytes, (juce::uint8) 0);
    // Fewer than eight banks repeat in turn: three fill the slots as 0 1 2 0 1 2 0 1.
    for (int k = 0; k < oplt::factoryBanks; ++k)
        std::copy (bytes + (size_t) (k % count) * oplt::bankBytes, bytes + (size_t) (k % count + 1) * oplt::bankBytes,
                   set->begin() + (size_t) k * oplt::bankBytes);
    Snapshot old;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        old = std::exchange (voices, std::move (set));
        voicesFile = path;
        banks = count;
    }
    announce();
    return true;
}

void RomStore::unloadFirmware()
{
    Snapshot old;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        old = std::exchange (firmware, nullptr);
        firmwareFile.clear();
    }
    announce();
}

void RomStore::unloadFactoryVoices()
{
    Snapshot old;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        old = std::exchange (voices, nullptr);
        voicesFile.clear();
        banks = 0;
    }
    announce();
}

bool RomStore::loadFromFile (const juce::String& path, bool loadAsFirmware)
{
    // juce::File expects an absolute path, so an empty or relative one is refused before a File is
    // made.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    juce::MemoryBlock bytes;
    juce::int64 length = -1;
    // The true length goes on to the voice loader, which must tell a long file cut at 32768 bytes
    // from one that ends there.
    if (readOpaltoneFilePrefix (juce::File (path), (size_t) factoryVoiceBytes, bytes, &length) != FileRead::ok)
        return false;
    juce::String ignored;
    return loadAsFirmware ? loadFirmware (bytes.getData(), bytes.getSize(), path, ignored)
                          : loadFactoryVoices (bytes.getData(), bytes.getSize(), path, ignored, length);
}

juce::String RomStore::bankName (int index) const
{
    static const char* const names[oplt::factoryBanks] = { "ROM1A", "ROM1B", "ROM2A", "ROM2B",
                                                           "ROM3A", "ROM3B", "ROM4A", "ROM4B" };
    // Tested before the range check, and both before the lookup, so `names` is indexed with 0..7.
    if (index == oplt::factoryBanks)
        return "STARTER";
    if (index < 0 || index > oplt::factoryBanks)
        return "ROM";
    return hasFactoryVoices() ? names[index] : "STARTER";
}

oplt::Bank RomStore::bankData (int index) const
{
    // The local snapshot keeps the voices alive during the copy, even if they are unloaded
    // meanwhile, without holding the mutex.
    if (index != oplt::factoryBanks)
        if (const auto set = voicesSnapshot())
        {
            oplt::Bank bank;
            const auto offset = (size_t) juce::jlimit (0, oplt::factoryBanks - 1, index) * oplt::bankBytes;
            std::copy (set->begin() + (std::ptrdiff_t) offset,
                       set->begin() + (std::ptrdiff_t) (offset + oplt::bankBytes), bank.begin());
            return bank;
        }
    return oplt::starterBank();
}

RomStore::Snapshot RomStore::firmwareSnapshot() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return firmware;
}

RomStore::Snapshot RomStore::voicesSnapshot() const
{
    // Loads and unloads replace this same pointer, so even copying it needs the lock.
    const std::lock_guard<std::mutex> lock (mutex);
    return voices;
}

// JUCE's broadcaster posts the call itself and drops it with the store.
void RomStore::announce() { sendChangeMessage(); }
} // namespace brvl_opaltone
