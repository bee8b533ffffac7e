// Opaltone's store of the user's firmware image and factory voices: what it
// takes and refuses (with its messages), how voice files fill the eight
// banks, bank names and data by index, files named by a path, and the change
// messages. The images here are made up by the test: an opcode, then fill,
// and a reset vector into the image.

#include "ConditionWait.h"
#include "TestSupport.h"
#include "hosted/opaltone/voice/RomStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using brvl_opaltone::RomStore;
namespace oplt = brvl_opaltone::oplt;

namespace
{
// The size must be at least 16384, since the vector is written at offsets 16382 and 16383 whatever
// the size. A longer image therefore still carries its vector inside its first 16384 bytes.
std::vector<juce::uint8> madeUpImage (size_t size = 16384, int resetHigh = 0xc0)
{
    std::vector<juce::uint8> image (size, 0x01);
    image[0] = 0x8e;
    image[1] = 0x00;
    image[2] = 0xff;
    // The vector is stored high byte first: 0xc0 then 0x00 reads as C000, while a resetHigh of
    // 0xbf gives BF00, just under the bound that the firmware test probes.
    image[16382] = (juce::uint8) resetHigh;
    image[16383] = 0x00;
    return image;
}

// n banks, bank k filled with the byte k + 1.
std::vector<juce::uint8> voiceFile (size_t size)
{
    std::vector<juce::uint8> bytes (size);
    // The fill byte tells which bank of the file a byte came from: offsets 0 to 4095 hold 1, 4096
    // to 8191 hold 2. A part bank at the end gets the next number, so in 5000 bytes the last 904
    // hold 2.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (juce::uint8) (i / 4096 + 1);
    return bytes;
}

struct Counter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

// Delivers every message posted so far (and no later one).
void dispatchPending() { EXPECT_TRUE (brimvale::test::runPostedMessages()); }
} // namespace

TEST (OpaltoneRomStore, FirmwareImagesTakenOrRefusedWithTheirMessage)
{
    const std::string notFirmware =
        "That does not look like an Opaltone firmware ROM (the 6303 reset vector is missing).";
    // All FF makes the vector read FFFF, which is not below C000, so a lower bound on the vector
    // would not be enough to refuse this image.
    auto erased = std::vector<juce::uint8> (16384, 0xff);
    auto lowVector = madeUpImage (16384, 0xbf);
    auto filled = madeUpImage();
    // The fill starts at offset 1 because std::fill takes its value by reference, and filled[0]
    // has to stay outside the range being written. The vector at the end remains C000, so the
    // uniform start is what gets this image refused.
    std::fill (filled.begin() + 1, filled.begin() + 512, filled[0]); // one byte repeated
    struct Case
    {
        const char* what;
        std::vector<juce::uint8> bytes;
        std::string error; // empty: taken
    };
    const Case cases[] = {
        { "nothing", {}, "The file could not be read." },
        { "8192 bytes", std::vector<juce::uint8> (8192, 0x01),
          "That file is 8192 bytes; the Opaltone firmware ROM is 16384." },
        { "16383 bytes", std::vector<juce::uint8> (16383, 0x01),
          "That file is 16383 bytes; the Opaltone firmware ROM is 16384." },
        { "erased (all FF)", erased, notFirmware },
        { "reset vector below C000", lowVector, notFirmware },
        { "one byte throughout its start", filled, notFirmware },
        { "a made-up image", madeUpImage(), "" },
        { "32 KB, the first half an image", madeUpImage (32768), "" },
    };
    for (const auto& c : cases)
    {
        // A fresh store for each case keeps an image taken earlier from making hasFirmware() true
        // for a refused one.
        RomStore store;
        // The marker shows that a successful load leaves the caller's string alone; a refusal must
        // overwrite it with its message.
        juce::String error = "untouched";
        const bool ok =
            store.loadFirmware (c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), "/roms/a.bin", error);
        EXPECT_EQ (ok, c.error.empty()) << c.what;
        EXPECT_EQ (store.hasFirmware(), ok) << c.what;
        EXPECT_EQ (error.toStdString(), ok ? "untouched" : c.error) << c.what;
        EXPECT_EQ (store.firmwarePath(), ok ? "/roms/a.bin" : "") << c.what;
        if (ok)
        {
            const auto image = store.firmwareSnapshot();
            // The size has to be settled before std::equal, which reads as many bytes from the
            // case as the snapshot holds. For the 32 KB case this compares the first half.
            ASSERT_EQ (image->size(), 16384u);
            EXPECT_TRUE (std::equal (image->begin(), image->end(), c.bytes.begin())) << c.what;
        }
    }

    // A refused file leaves the image that was there; unloading empties it.
    RomStore store;
    juce::String error;
    const auto good = madeUpImage();
    ASSERT_TRUE (store.loadFirmware (good.data(), good.size(), "/roms/good.bin", error));
    const auto held = store.firmwareSnapshot();
    EXPECT_FALSE (store.loadFirmware (erased.data(), erased.size(), "/roms/bad.bin", error));
    EXPECT_EQ (store.firmwarePath(), "/roms/good.bin");
    // This compares the pointers, not the bytes: a refused load must keep the very same image, not
    // swap in an equal copy.
    EXPECT_EQ (store.firmwareSnapshot(), held);
    store.unloadFirmware();
    EXPECT_FALSE (store.hasFirmware());
    EXPECT_EQ (store.firmwarePath(), "");
    EXPECT_EQ (held->size(), 16384u) << "a snapshot still held keeps its bytes";
}

TEST (OpaltoneRomStore, VoiceFilesFillTheEightBanks)
{
    struct Case
    {
        size_t size;
        int count;
        // The file's banks repeat until the slots are full, so slot k holds bank k modulo the
        // count. With 12288 bytes there are 3 banks, and slot 5 gets 5 % 3 = 2, whose fill byte is
        // 3.
        std::vector<int> banks; // the file's bank in each of the eight slots (1-based fill byte)
    };
    const Case cases[] = {
        { 4096, 1, { 1, 1, 1, 1, 1, 1, 1, 1 } },  { 8192, 2, { 1, 2, 1, 2, 1, 2, 1, 2 } },
        { 12288, 3, { 1, 2, 3, 1, 2, 3, 1, 2 } }, { 32768, 8, { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { 40960, 8, { 1, 2, 3, 4, 5, 6, 7, 8 } },
    };
    for (const auto& c : cases)
    {
        RomStore store;
        juce::String error;
        const auto file = voiceFile (c.size);
        ASSERT_TRUE (store.loadFactoryVoices (file.data(), file.size(), "/v.bin", error)) << c.size;
        // The count is of banks taken from the file, at most eight, not of slots filled: 4096
        // bytes give 1 although every slot has data.
        EXPECT_EQ (store.bankCount(), c.count) << c.size;
        for (int k = 0; k < 8; ++k)
        {
            const auto bank = store.bankData (k);
            EXPECT_TRUE (std::all_of (bank.begin(), bank.end(), [&] (int b) { return b == c.banks[(size_t) k]; }))
                << c.size << " bank " << k;
        }
    }

    RomStore store;
    juce::String error;
    // 100 bytes fall short of one bank, while 5000 are one bank and 904 bytes over, so the two
    // reach different messages.
    const auto small = voiceFile (100), odd = voiceFile (5000);
    EXPECT_FALSE (store.loadFactoryVoices (small.data(), small.size(), "/v", error));
    EXPECT_EQ (error, "That file is too small to contain a 32-voice bank.");
    EXPECT_FALSE (store.loadFactoryVoices (nullptr, 0, "/v", error));
    EXPECT_EQ (error, "That file is too small to contain a 32-voice bank.");
    EXPECT_FALSE (store.loadFactoryVoices (odd.data(), odd.size(), "/v", error));
    EXPECT_EQ (error, "That file is not a whole number of 4096-byte banks.");
    // The same store went through all three refusals, so none of them may leave voices behind.
    EXPECT_FALSE (store.hasFactoryVoices());
    EXPECT_EQ (store.bankCount(), 0);
    // Only the first 32768 bytes count: 40000 bytes begin with eight whole
    // banks and are taken as eight, read whole or only as far as those banks;
    // so are ten banks.
    const auto longOdd = voiceFile (40000), ten = voiceFile (40960);
    // Here given is how many bytes are handed over and length is the size of the whole file, with
    // -1 where the bytes given are the whole file. 40000 is nine banks and 3136 bytes, yet it is
    // taken, unlike 5000, because the odd part lies past the eighth bank.
    struct Long
    {
        const std::vector<juce::uint8>* file;
        size_t given;
        juce::int64 length;
    };
    for (const auto& c : { Long { &longOdd, 40000, -1 }, Long { &longOdd, 32768, 40000 }, Long { &ten, 32768, 40960 } })
    {
        RomStore fresh;
        // Cleared so that a message printed on failure belongs to this case and not to the
        // refusals above.
        error = {};
        ASSERT_TRUE (fresh.loadFactoryVoices (c.file->data(), c.given, "/v", error, c.length)) << c.given << " " << error;
        EXPECT_EQ (fresh.bankCount(), 8);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (fresh.bankData (k)[0], k + 1) << k;
    }
}

TEST (OpaltoneRomStore, BankNamesAndDataByIndex)
{
    RomStore store;
    // Indexes 0 to 7 are the file's slots and 8 is the built-in starter bank. With no voices
    // loaded the slots take the starter's name too, and an index outside 0 to 8 is named plain
    // ROM.
    const std::pair<int, const char*> without[] = {
        { 0, "STARTER" }, { 3, "STARTER" }, { 8, "STARTER" }, { 9, "ROM" }, { -1, "ROM" }
    };
    for (const auto& [index, name] : without)
        EXPECT_EQ (store.bankName (index), name) << index;
    for (int index : { -4, 0, 3, 8, 12 })
        EXPECT_EQ (store.bankData (index), oplt::starterBank()) << index;

    juce::String error;
    const auto file = voiceFile (32768);
    ASSERT_TRUE (store.loadFactoryVoices (file.data(), file.size(), "/v", error));
    // The slots pair up as A and B under one number: index 3 gives 3 / 2 + 1 = 2 and is odd, hence
    // ROM2B.
    const std::pair<int, const char*> with[] = { { 0, "ROM1A" },   { 3, "ROM2B" }, { 7, "ROM4B" },
                                                 { 8, "STARTER" }, { 9, "ROM" },   { -1, "ROM" } };
    for (const auto& [index, name] : with)
        EXPECT_EQ (store.bankName (index), name) << index;
    // Data is clamped where names are not: index 12 is named ROM-style but reads slot 7, whose
    // fill byte is 8.
    EXPECT_EQ (store.bankData (12)[0], 8) << "held to bank 7";
    EXPECT_EQ (store.bankData (-4)[0], 1) << "held to bank 0";
    // Index 8 has to be recognised before the clamp, or it would be pulled down to slot 7.
    EXPECT_EQ (store.bankData (8), oplt::starterBank());
    store.unloadFactoryVoices();
    EXPECT_EQ (store.bankName (3), "STARTER");
    EXPECT_EQ (store.voicesPath(), "");
    EXPECT_EQ (store.bankCount(), 0);
}

TEST (OpaltoneRomStore, FilesNamedByAPathAreReadWhenPlainWhateverTheirSize)
{
    brimvale::test::TemporaryFolder folder;
    const auto write = [&] (const char* name, const std::vector<juce::uint8>& bytes) {
        const auto f = folder.folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        return f.getFullPathName();
    };
    const auto image = write ("fw.bin", madeUpImage());
    const auto voices = write ("voices.bin", voiceFile (8192));
    const auto empty = write ("empty.bin", {});
    const auto fifo = folder.folder.getChildFile ("pipe").getFullPathName();
    // Opening a pipe for reading normally blocks until a writer appears, so the loader must find
    // out that it is not a plain file first, or this test hangs. Creation is asserted because a
    // missing pipe would be refused just like missing.bin.
    ASSERT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);

    RomStore store;
    // The bare name fw.bin matches a file that exists in the folder, but it is not a full path and
    // must be refused.
    for (const juce::String& path : { juce::String(), juce::String ("fw.bin"), folder.folder.getFullPathName(),
                                      folder.folder.getChildFile ("missing.bin").getFullPathName(), empty, fifo })
    {
        // The second argument picks the kind of file: true loads firmware, false loads factory
        // voices.
        EXPECT_FALSE (store.loadFromFile (path, true)) << path;
        EXPECT_FALSE (store.hasFirmware()) << path;
    }
    EXPECT_FALSE (store.loadFromFile (voices, true)) << "voices are no image";
    ASSERT_TRUE (store.loadFromFile (image, true));
    EXPECT_EQ (store.firmwarePath(), image);
    ASSERT_TRUE (store.loadFromFile (voices, false));
    EXPECT_EQ (store.voicesPath(), voices);
    EXPECT_EQ (store.bankCount(), 2);

    // Large files: an image's first 16384 bytes are taken, and a voice file
    // counts as its first 32768 bytes, eight banks, with or without a tail
    // past its last whole bank.
    auto longImage = madeUpImage (3 * 1024 * 1024);
    // A mark inside the first 16384 bytes, so the comparison below also covers a byte that differs
    // from the plain fill.
    longImage[5] = 0x5a;
    const auto bigImage = write ("big.bin", longImage);
    const auto bigVoices = write ("big-voices.bin", voiceFile (40 * 4096));
    const auto tailedVoices = write ("tailed-voices.bin", voiceFile (40 * 4096 + 100));
    RomStore large;
    ASSERT_TRUE (large.loadFromFile (bigImage, true));
    ASSERT_NE (large.firmwareSnapshot(), nullptr);
    EXPECT_EQ (*large.firmwareSnapshot(), std::vector<juce::uint8> (longImage.begin(), longImage.begin() + 16384));
    ASSERT_TRUE (large.loadFromFile (bigVoices, false));
    EXPECT_EQ (large.bankCount(), 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (large.bankData (k)[0], k + 1) << k;
    ASSERT_TRUE (large.loadFromFile (tailedVoices, false));
    // The previous file also gave eight banks, so the path is what shows that the tailed file
    // replaced it.
    EXPECT_EQ (large.voicesPath(), tailedVoices);
    EXPECT_EQ (large.bankCount(), 8);
}

TEST (OpaltoneRomStore, ChangesAreAnnouncedOnTheMessageThreadAndNeverAfterTheStore)
{
    // Declared outside the inner block so that the listener outlives the store that points to it.
    Counter counter;
    juce::String error;
    const auto image = madeUpImage();
    {
        RomStore store;
        store.addChangeListener (&counter);
        ASSERT_TRUE (store.loadFirmware (image.data(), image.size(), "/a", error));
        EXPECT_EQ (counter.calls, 0) << "told later, not inside the load";
        dispatchPending();
        EXPECT_EQ (counter.calls, 1);
        // Size 0 is refused, and the dispatch that follows would deliver a message if the refusal
        // had posted one.
        EXPECT_FALSE (store.loadFirmware (nullptr, 0, "/b", error));
        dispatchPending();
        EXPECT_EQ (counter.calls, 1) << "a refused load changes nothing";
        // Nothing is dispatched between here and the end of the block, so whatever the unload
        // posted is still waiting when the store is destroyed.
        store.unloadFirmware();
        store.removeChangeListener (&counter);
        // The listener is registered again when the store goes, so an unchanged count cannot be
        // put down to an empty listener list.
        store.addChangeListener (&counter);
    }
    dispatchPending();
    EXPECT_EQ (counter.calls, 1) << "a store that is gone tells no one";
}
