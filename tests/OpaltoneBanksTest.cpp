// Opaltone's numbered banks: the starter bank and the factory banks the user
// loads, the user bank beside them, which one plays, what a saved state keeps
// of that, and the bank and voice dumps the instrument writes.

#include "OpaltoneTestSupport.h"
#include "engine/OpaltoneVoices.h"

#include <cstring>

using namespace opaltone_test;

namespace
{
// Factory voices of our own: `banks` whole banks whose voices are named
// after their bank and slot ("B1 V07"), each with its own algorithm.
juce::MemoryBlock factoryVoices (int banks)
{
    juce::MemoryBlock bytes ((size_t) banks * oplt::bankBytes);
    for (int b = 0; b < banks; ++b)
        for (int v = 0; v < oplt::bankVoices; ++v)
        {
            oplt::Voice voice;
            oplt::fillInitVoice (voice);
            voice[134] = (juce::uint8) ((b * 7 + v) % 32);
            oplt::setVoiceName (voice, "B" + juce::String (b) + " V" + juce::String (v + 1).paddedLeft ('0', 2));
            oplt::packVoice (voice, static_cast<juce::uint8*> (bytes.getData())
                                        + (size_t) b * oplt::bankBytes + (size_t) v * oplt::packedVoiceBytes);
        }
    return bytes;
}

void loadFactoryVoices (OPLTAudioProcessor& p, int banks)
{
    const auto bytes = factoryVoices (banks);
    juce::String error;
    ASSERT_TRUE (p.loadVoicesFile (bytes.getData(), bytes.getSize(), "/voices/factory.bin", error)) << error;
}

juce::String playingName (const OPLTAudioProcessor& p) { return vcedName (p.getEditedVced()); }

juce::String starterName (int slot) { return vcedName (oplt::voiceFromBank (oplt::starterBank(), slot)); }

juce::MemoryBlock userBankDump (juce::uint32 seed)
{
    oplt::Bank bank;
    juce::Random random ((juce::int64) seed);
    for (int v = 0; v < oplt::bankVoices; ++v)
    {
        oplt::Voice voice;
        oplt::fillInitVoice (voice);
        voice[135] = (juce::uint8) random.nextInt (8);
        oplt::setVoiceName (voice, "USER " + juce::String (v + 1));
        oplt::packVoice (voice, bank.data() + (size_t) v * oplt::packedVoiceBytes);
    }
    return oplt::makeBankSysEx (bank);
}
} // namespace

TEST (OpaltoneBanks, NumberTheStarterAndFactoryBanksAndKeepTheStarterInPlace)
{
    OPLTAudioProcessor p;
    EXPECT_EQ (p.getBankIndex(), 0);
    EXPECT_EQ (playingName (p), starterName (0)) << "a new instance plays the starter bank's first voice";
    EXPECT_EQ (p.getStatusText(), "Native FM (no ROM)");

    // Without factory voices every number is the starter bank; numbers and
    // slots outside the ranges are held to them.
    p.selectBankVoice (12, 40);
    EXPECT_EQ (p.getBankIndex(), 8);
    EXPECT_EQ (p.getSelectedBankVoice(), 31);
    EXPECT_EQ (playingName (p), starterName (31));
    p.selectBankVoice (-3, -1);
    EXPECT_EQ (p.getBankIndex(), 0);
    EXPECT_EQ (p.getSelectedBankVoice(), 0);

    // Loading factory voices while the starter bank is bank 0 moves it to 8,
    // so the same voice stays.
    p.selectBankVoice (0, 4);
    loadFactoryVoices (p, 2);
    EXPECT_EQ (p.getBankIndex(), 8);
    EXPECT_EQ (playingName (p), starterName (4));

    // Two banks fill the eight slots in turn: 0, 2, 4, 6 are the file's first.
    const struct
    {
        int bank, slot;
        const char* name;
    } picks[] = { { 0, 0, "B0 V01" }, { 1, 6, "B1 V07" }, { 4, 31, "B0 V32" }, { 7, 2, "B1 V03" }, { 8, 3, "" } };
    for (const auto& pick : picks)
    {
        p.selectBankVoice (pick.bank, pick.slot);
        EXPECT_EQ (playingName (p), *pick.name != 0 ? juce::String (pick.name) : starterName (3)) << pick.bank;
        EXPECT_EQ (p.getProgramName (pick.slot), playingName (p));
    }

    // Unloading them takes the starter bank from 8 back to 0.
    p.unloadVoices();
    EXPECT_EQ (p.getBankIndex(), 0);
    EXPECT_EQ (playingName (p), starterName (3));

    // A factory voice left unedited follows its bank away; an edited one stays.
    loadFactoryVoices (p, 2);
    p.selectBankVoice (1, 6);
    p.unloadVoices();
    EXPECT_EQ (p.getBankIndex(), 1);
    EXPECT_EQ (playingName (p), starterName (6));
    loadFactoryVoices (p, 2);
    p.selectBankVoice (1, 6);
    p.setVoiceParameter (135, 6);
    const auto edited = p.getEditedVced();
    p.unloadVoices();
    EXPECT_EQ (p.getEditedVced(), edited);
}

// Each change of voice reaches the engines whole and in order: two changes
// before one block are two whole voices. Of a burst of 70, the 63 the queue
// holds arrive whole and the rest are dropped; the voice parameters still
// carry the voice chosen last, which is the one that sounds.
TEST (OpaltoneBanks, EveryVoiceChangeBeforeABlockReachesTheEnginesAndTheLastOnePlays)
{
    OPLTAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    play (p, {}, 32);
    const int before = p.getWholeVoicesTaken();
    p.selectBankVoice (0, 3);
    p.selectBankVoice (0, 5);
    EXPECT_EQ (p.getWholeVoicesTaken(), before) << "nothing is taken before the block";
    play (p, {}, 32);
    EXPECT_EQ (p.getWholeVoicesTaken(), before + 2);
    play (p, {}, 32);
    EXPECT_EQ (p.getWholeVoicesTaken(), before + 2) << "each once";

    const int burst = p.getWholeVoicesTaken();
    for (int v = 0; v < 70; ++v)
        p.selectBankVoice (0, (v * 7) % 32);
    const int last = (69 * 7) % 32;
    EXPECT_EQ (playingName (p), starterName (last));
    const auto heard = play (p, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, 9600);
    EXPECT_EQ (p.getWholeVoicesTaken(), burst + 63);

    OPLTAudioProcessor reference;
    reference.prepareToPlay (48000.0, 32);
    play (reference, {}, 32);
    reference.selectBankVoice (0, last);
    play (reference, {}, 32);
    play (reference, {}, 32);
    const auto expected = play (reference, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, 9600);
    float peak = 0.0f;
    for (float x : expected)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 0.01f);
    EXPECT_EQ (heard, expected);
}

TEST (OpaltoneBanks, TheUserBankPlaysWhileActiveAndItsStateComesBack)
{
    OPLTAudioProcessor p;
    const auto before = stateOf (p);
    p.selectUserVoice (3);
    EXPECT_FALSE (p.isUserBankActive());
    EXPECT_EQ (stateOf (p), before) << "no user bank: nothing changes";

    const auto dump = userBankDump (5);
    ASSERT_TRUE (p.importBankSysEx (dump.getData(), dump.getSize(), "Mine"));
    EXPECT_TRUE (p.hasUserBank());
    EXPECT_TRUE (p.isUserBankActive());
    EXPECT_EQ (playingName (p), "USER 1");
    p.selectProgram (9);
    EXPECT_EQ (playingName (p), "USER 10") << "a program is a slot of the bank that plays";

    p.selectBankVoice (3, 2);
    EXPECT_FALSE (p.isUserBankActive());
    EXPECT_TRUE (p.hasUserBank());
    EXPECT_EQ (playingName (p), starterName (2));
    p.selectProgram (5);
    EXPECT_EQ (playingName (p), starterName (5));
    p.selectUserVoice (40);
    EXPECT_EQ (p.getSelectedBankVoice(), 31);
    EXPECT_EQ (playingName (p), "USER 32");

    // Each selection (user bank active or held, a numbered bank) comes back
    // from the state, and saves the same bytes again.
    const std::function<void (OPLTAudioProcessor&)> selections[] = {
        [] (OPLTAudioProcessor& q) { q.selectUserVoice (7); },
        [] (OPLTAudioProcessor& q) { q.selectBankVoice (6, 11); },
        [] (OPLTAudioProcessor& q) { q.selectBankVoice (0, 1); },
    };
    for (const auto& select : selections)
    {
        select (p);
        const auto saved = stateOf (p);
        OPLTAudioProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (stateOf (restored), saved);
        EXPECT_EQ (restored.getBankIndex(), p.getBankIndex());
        EXPECT_EQ (restored.isUserBankActive(), p.isUserBankActive());
        EXPECT_TRUE (restored.hasUserBank());
        EXPECT_EQ (restored.getSelectedBankVoice(), p.getSelectedBankVoice());
        EXPECT_EQ (restored.getEditedVced(), p.getEditedVced());
        restored.selectProgram (0);
        p.selectProgram (0);
        EXPECT_EQ (playingName (restored), playingName (p)) << "the same bank plays after the restore";
    }

    // A state that has the user bank play without holding one plays no user
    // bank, and a bank index out of range is held to the last bank.
    auto xml = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_FALSE (xml->hasAttribute ("userbank"));
    xml->setAttribute ("userActive", 1);
    xml->setAttribute ("bank", 99);
    juce::MemoryBlock odd;
    juce::AudioProcessor::copyXmlToBinary (*xml, odd);
    OPLTAudioProcessor q;
    q.setStateInformation (odd.getData(), (int) odd.getSize());
    EXPECT_FALSE (q.hasUserBank());
    EXPECT_FALSE (q.isUserBankActive());
    EXPECT_EQ (q.getBankIndex(), 8);
}

TEST (OpaltoneBanks, ExportedDumpsReadBackAsTheBankAndVoiceThatPlay)
{
    OPLTAudioProcessor p;
    loadFactoryVoices (p, 2);

    const auto checkBank = [] (OPLTAudioProcessor& source, const char* what) {
        const auto dump = source.exportBankSysEx();
        ASSERT_EQ (dump.getSize(), (size_t) oplt::bankDumpBytes) << what;
        const auto* b = static_cast<const juce::uint8*> (dump.getData());
        EXPECT_EQ (brimvale::opaltoneChecksum (b + 6, oplt::bankBytes), b[4102]) << what;
        const auto playing = source.playingBank();
        OPLTAudioProcessor reader;
        ASSERT_TRUE (reader.importBankSysEx (dump.getData(), dump.getSize(), "read")) << what;
        for (int v = 0; v < oplt::bankVoices; ++v)
            EXPECT_EQ (reader.getBank()[(size_t) v],
                       v == source.getSelectedBankVoice() ? source.getEditedVced() : playing[(size_t) v])
                << what << " voice " << v;
    };

    p.selectBankVoice (3, 12);
    checkBank (p, "an unedited factory bank");
    p.setVoiceParameter (134, 17);
    p.setVoiceParameter (2, 33);
    checkBank (p, "the edited voice in its slot");
    EXPECT_NE (p.playingBank()[12], p.getEditedVced()) << "the bank itself keeps its voice";

    const auto user = userBankDump (9);
    ASSERT_TRUE (p.importBankSysEx (user.getData(), user.getSize(), "Mine"));
    p.selectUserVoice (20);
    p.setVoiceParameter (135, 7);
    checkBank (p, "the user bank");

    const auto voice = p.exportVoiceSysEx();
    ASSERT_EQ (voice.getSize(), (size_t) oplt::singleVoiceDumpBytes);
    std::array<juce::uint8, 155> image {};
    ASSERT_TRUE (brimvale::findOpaltoneSingleVoiceDump (voice.getData(), voice.getSize(), image));
    EXPECT_EQ (image, p.getEditedVced());
}

TEST (OpaltoneBanks, TheStatusSaysMicrotunedOnceATuningMessageRetunesANote)
{
    OPLTAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    const auto send = [&] (std::vector<juce::uint8> bytes) {
        play (p, { juce::MidiMessage (bytes.data(), (int) bytes.size()) }, 32);
    };
    EXPECT_FALSE (p.isMicrotuned());
    // One note to its own equal-tempered pitch: still equal temperament.
    send ({ 0xf0, 0x7f, 0x7f, 0x08, 0x02, 0x00, 0x01, 69, 69, 0x00, 0x00, 0xf7 });
    EXPECT_FALSE (p.isMicrotuned());
    EXPECT_EQ (p.getStatusText(), "Native FM (no ROM)");
    // A4 a quarter tone up.
    send ({ 0xf0, 0x7f, 0x7f, 0x08, 0x02, 0x00, 0x01, 69, 69, 0x40, 0x00, 0xf7 });
    EXPECT_TRUE (p.isMicrotuned());
    EXPECT_EQ (p.getStatusText(), "Native FM (no ROM) - microtuned");
    send ({ 0xf0, 0x7f, 0x7f, 0x08, 0x02, 0x00, 0x01, 69, 69, 0x00, 0x00, 0xf7 });
    EXPECT_FALSE (p.isMicrotuned()) << "tuned back";
}

// An imported bank is the user's file: its bytes come back from the state and
// go out in a bank export as they came in, also the bits and values a voice
// that plays does not hold (a rate of 127, a detune nibble of 15, unused bits,
// a control byte in a name); only the playing voice's own slot takes the
// edited voice.
TEST (OpaltoneBanks, TheUserBankIsSavedAndExportedAsItsOwnBytes)
{
    auto dump = userBankDump (11);
    auto* bytes = static_cast<juce::uint8*> (dump.getData());
    auto* slot5 = bytes + 6 + 5 * oplt::packedVoiceBytes;
    slot5[0] = 0x7f;   // rate 1 of operator 6, above 99
    slot5[11] |= 0x70; // bits above the two curves
    slot5[12] |= 0x78; // detune nibble 15
    slot5[116] |= 0x0e; // LFO wave 7
    slot5[118] = 0x05; // a control byte in the name
    bytes[4102] = brimvale::opaltoneChecksum (bytes + 6, oplt::bankBytes);
    oplt::Bank imported;
    ASSERT_TRUE (oplt::findBankSysEx (dump.getData(), dump.getSize(), imported));

    OPLTAudioProcessor p;
    ASSERT_TRUE (p.importBankSysEx (dump.getData(), dump.getSize(), "Raw"));
    p.selectUserVoice (2);
    p.setVoiceParameter (135, 3);

    const auto userBankOf = [] (const juce::MemoryBlock& state) {
        oplt::Bank bank {};
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        juce::MemoryBlock decoded;
        if (xml != nullptr && decoded.fromBase64Encoding (xml->getStringAttribute ("userbank"))
            && decoded.getSize() == bank.size())
            std::memcpy (bank.data(), decoded.getData(), bank.size());
        return bank;
    };
    const auto saved = stateOf (p);
    EXPECT_EQ (userBankOf (saved), imported) << "the state keeps the file's bytes";
    OPLTAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (restored), saved) << "and gives them back";

    const auto exported = p.exportBankSysEx();
    oplt::Bank out;
    ASSERT_TRUE (oplt::findBankSysEx (exported.getData(), exported.getSize(), out));
    for (int v = 0; v < oplt::bankVoices; ++v)
    {
        const auto* a = out.data() + v * oplt::packedVoiceBytes;
        const auto* b = imported.data() + v * oplt::packedVoiceBytes;
        if (v == 2)
            EXPECT_EQ (oplt::voiceFromBank (out, v), p.getEditedVced()) << "the playing slot holds the edited voice";
        else
            EXPECT_TRUE (std::equal (a, a + oplt::packedVoiceBytes, b)) << "slot " << v;
    }
}
