// Quillon's slot files beyond the card's own state: what an export of a slot
// loaded from a compressed file writes, and how many waves a slot menu lists.

#include "engine/SampleArchive.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/waves/QuillonWaves.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace brvl_quillon;
using namespace brimvale::test;

namespace
{
// Twelve silent MPEG-1 layer III frames (mono, 44.1 kHz, 128 kbit/s): the
// smallest file the MP3 reader takes.
juce::MemoryBlock silentMp3()
{
    juce::MemoryBlock bytes;
    for (int frame = 0; frame < 12; ++frame)
    {
        juce::uint8 data[417] = { 0xff, 0xfb, 0x90, 0xc0 };
        bytes.append (data, sizeof (data));
    }
    return bytes;
}
} // namespace

TEST (QuillonSlotFiles, AnMp3LoadedSlotExportsAsAWavThatOpens)
{
    QuillonAudioProcessor q;
    const auto mp3 = silentMp3();
    ASSERT_NE (createSoundFileReader (mp3.getData(), mp3.getSize()), nullptr) << "the reader takes the fixture";
    juce::String error;
    ASSERT_TRUE (q.loadSlotFromMemory (mp3, "pad.mp3", 1024, 0, &error)) << error;

    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("pad.wav");
    juce::String status;
    ASSERT_TRUE (q.exportSlot (0, file, status)) << status;
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (sniffAudioFormat (written), "wav");
    auto reader = createSoundFileReader (written.getData(), written.getSize());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) q.getSlotNumFrames (0) * q.getSlotCycle (0));
}

// The slot menu lists every wave of the folder, as the folder lists it; the
// waves from the 9000th on are numbered past the menu's own commands.
TEST (QuillonSlotFiles, ASlotMenuListsEveryWaveInListingOrder)
{
    for (const int files : { 0, 40, 512, 515, 9002 })
    {
        TemporaryFolder temp;
        // Names out of creation order, so a sorted list and the folder's
        // own listing differ.
        for (int i = 0; i < files; ++i)
            temp.folder.getChildFile ("wave " + juce::String ((i * 7919) % 10007).paddedLeft ('0', 5) + ".wav").create();
        temp.folder.getChildFile ("notes.txt").create();
        const auto inFolderOrder = temp.folder.findChildFiles (juce::File::findFiles, false, "*.wav");
        const auto listed = listedWaveFiles (temp.folder);
        EXPECT_EQ (listed.size(), files);
        EXPECT_TRUE (listed == inFolderOrder) << files;
    }

    struct Item
    {
        int index, item;
    };
    for (const auto& c : { Item { 0, 1 }, Item { 511, 512 }, Item { 8998, 8999 }, Item { 8999, 100000 + 8999 },
                           Item { 9500, 100000 + 9500 } })
    {
        EXPECT_EQ (slotMenuWaveItem (c.index), c.item) << c.index;
        EXPECT_EQ (slotMenuWaveIndex (c.item, 10000), c.index) << c.item;
        EXPECT_EQ (slotMenuWaveIndex (c.item, c.index), -1) << "past the listed waves";
    }
    for (const int command : { 0, 9000, 9100, 9103, 9110, 9205, 9312, 99999, 100000 + 8998 })
        EXPECT_EQ (slotMenuWaveIndex (command, 20000), -1) << command;
}

TEST (QuillonSlotFiles, AnOlderStatesSlotWithALyingByteCountKeepsTheSlot)
{
    for (const juce::String text : { "2147483647.", "-1.", "16.AAAA", "4.AAAAAA!" })
    {
        QuillonAudioProcessor q;
        ASSERT_TRUE (q.setSlotFrames (3, WaveFrames (2, std::vector<float> (64, 0.25f)), "kept"));
        juce::XmlElement root ("QUILLON");
        auto params = q.getTree().copyState().createXml();
        for (auto* param : params->getChildIterator())
            if (param->getStringAttribute ("id") == "filterFreq")
                param->setAttribute ("value", 3210.0);
        root.addChildElement (params.release());
        auto* slot = root.createNewChildElement ("SLOTS")->createNewChildElement ("SLOT");
        slot->setAttribute ("index", 3);
        slot->addTextElement (text);
        juce::MemoryBlock legacy;
        juce::AudioProcessor::copyXmlToBinary (root, legacy);
        q.setStateInformation (legacy.getData(), (int) legacy.getSize());
        EXPECT_EQ (q.getSlotName (3), "kept") << text;
        EXPECT_EQ (q.getSlotNumFrames (3), 2) << text;
        EXPECT_NEAR (q.getTree().getRawParameterValue ("filterFreq")->load(), 3210.0f, 1.0f) << text;
    }
}

// A slot file that is not read says why: past a gigabyte, a pipe, a file that
// is not there. The slot keeps what it had.
TEST (QuillonSlotFiles, ASlotFileThatIsNotReadSaysWhy)
{
    QuillonAudioProcessor q;
    const auto mp3 = silentMp3();
    juce::String error;
    ASSERT_TRUE (q.loadSlotFromMemory (mp3, "pad.mp3", 1024, 0, &error)) << error;
    const int frames = q.getSlotNumFrames (0);

    TemporaryFolder temp;
    const auto huge = temp.folder.getChildFile ("huge.wav");
    ASSERT_TRUE (huge.create());
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), ((std::uintmax_t) 1 << 30) + 1);
    const auto pipe = temp.folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const struct
    {
        juce::File file;
        const char* error;
    } cases[] = {
        { huge, "The file is larger than 1 GB; it was not read." },
        { pipe, "The file is not a regular file (a pipe or device), so it was not read." },
        { temp.folder.getChildFile ("missing.wav"), "The file could not be read." },
    };
    for (const auto& c : cases)
    {
        error.clear();
        EXPECT_FALSE (q.loadSlotFromFile (c.file, 1024, 0, &error)) << c.error;
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (q.getSlotNumFrames (0), frames);
    }
}
