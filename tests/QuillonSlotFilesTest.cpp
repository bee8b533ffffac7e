// Quillon's slot files beyond the card's own state: what an export of a slot
// loaded from a compressed file writes, and how many waves a slot menu lists.

#include "engine/SampleArchive.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/waves/QuillonWaves.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

// The slot menu lists the wave folder as the folder lists it, at most 512
// waves of it.
TEST (QuillonSlotFiles, ASlotMenuListsAtMost512WavesInListingOrder)
{
    const struct
    {
        int files;
        int listed;
        bool more;
    } cases[] = { { 0, 0, false }, { 40, 40, false }, { 512, 512, false }, { 515, 512, true }, { 9002, 512, true } };
    for (const auto& c : cases)
    {
        TemporaryFolder temp;
        // Names out of creation order, so a sorted list and the folder's
        // own listing differ.
        for (int i = 0; i < c.files; ++i)
            temp.folder.getChildFile ("wave " + juce::String ((i * 7919) % 10007).paddedLeft ('0', 5) + ".wav").create();
        temp.folder.getChildFile ("notes.txt").create();
        auto inFolderOrder = temp.folder.findChildFiles (juce::File::findFiles, false, "*.wav");
        inFolderOrder.removeRange (c.listed, inFolderOrder.size());
        bool more = ! c.more;
        const auto listed = listedWaveFiles (temp.folder, more);
        EXPECT_EQ (listed.size(), c.listed) << c.files;
        EXPECT_EQ (more, c.more) << c.files;
        EXPECT_TRUE (listed == inFolderOrder) << c.files;
    }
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
