// What Opaltone's file actions do to names and bytes: the suggested export
// name, the short path, the slot list, the typed preset name, and saving a
// voice into a slot of a bank file without touching anything else in it.

#include "engine/OpaltoneVoices.h"
#include "hosted/opaltone/interface/VoiceFiles.h"

#include <gtest/gtest.h>

using namespace brvl_opaltone;

namespace
{
// Feeds fixed names, paths and byte patterns to the voice file helpers and compares the results
// with literal texts or with copies taken beforehand. voiceNamed builds the input voices: an init
// voice with its name bytes overwritten, so only the name differs between them. The save test
// assembles a file in memory, edits it in place and then checks it both byte by byte and by
// reading the bank back. The tests share no state and can run in any order.
oplt::Voice voiceNamed (const char* name)
{
    oplt::Voice v;
    oplt::fillInitVoice (v);
    // Copies ten characters without looking for a terminator, so names passed in must be padded
    // with blanks to full length; a shorter literal would be read past its end.
    for (int i = 0; i < oplt::nameLength; ++i)
        v[(size_t) (oplt::nameOffset + i)] = (juce::uint8) (name[i]);
    return v;
}
} // namespace

TEST (OpaltoneVoiceFiles, NamesAndTexts)
{
    const std::pair<const char*, const char*> exports[] = {
        { "E.PIANO 1 ", "OPLT_E.PIANO 1.syx" },
        { "          ", "OPLT_voice.syx" },
        { "A/B:C*D?  ", "OPLT_ABCD.syx" },
    };
    for (const auto& [name, file] : exports)
        EXPECT_EQ (voiceExportFileName (voiceNamed (name)), file) << name;

    // A path ending in "/" has no last part and is shown whole. Longer results keep their last 28
    // characters: the 34-character path loses its first six, "C:\\Use", and so starts with "rs".
    const std::pair<const char*, const char*> paths[] = {
        { "/home/me/roms/opaltone.bin", "opaltone.bin" },
        { "opaltone.bin", "opaltone.bin" },
        { "/roms/", "/roms/" },
        { "C:\\Users\\me\\opaltone.bin", "C:\\Users\\me\\opaltone.bin" }, // only "/" divides
        { "C:\\Users\\someone\\roms\\opaltone.bin", "rs\\someone\\roms\\opaltone.bin" },
        { "/x/a-very-long-firmware-file-name-indeed.bin", "irmware-file-name-indeed.bin" },
    };
    for (const auto& [path, shown] : paths)
        EXPECT_EQ (shortPathForDisplay (path), shown) << path;
    EXPECT_EQ (shortPathForDisplay ("/x/a-very-long-firmware-file-name-indeed.bin").length(), 28);

    EXPECT_EQ (bankSlotText (7, "E.PIANO 1 "), "07  E.PIANO 1");
    EXPECT_EQ (bankSlotText (12, "   "), "12  (unnamed)");

    // Each typed character is one name position: printable ASCII or a blank.
    const std::pair<juce::String, const char*> typed[] = {
        { "Brass", "Brass     " },
        { juce::String (juce::CharPointer_UTF8 ("M\xc3\xbcller")), "M ller    " },
        { "Much too long a name", "Much too l" },
        { "", "          " },
    };
    for (const auto& [text, stored] : typed)
    {
        // The X filling makes leftovers visible: storing "Brass" without padding would leave
        // "BrassXXXXX".
        auto v = voiceNamed ("XXXXXXXXXX");
        setTypedVoiceName (v, text);
        // The name field has no terminator, so its length is passed explicitly.
        EXPECT_EQ (juce::String ((const char*) v.data() + oplt::nameOffset, oplt::nameLength), stored) << text;
    }
}

TEST (OpaltoneVoiceFiles, SavingIntoABankFileChangesOnlyThatSlot)
{
    oplt::Bank bank;
    juce::Random random (21);
    // Values stay within 0 to 127 because SysEx data bytes carry seven bits; the fixed seed
    // repeats the same bank on each run.
    for (auto& b : bank)
        b = (juce::uint8) random.nextInt (128);
    const auto dump = oplt::makeBankSysEx (bank);
    const auto other = oplt::makeSingleVoiceSysEx (voiceNamed ("BEFORE    "));
    // A single-voice dump in front puts the bank at a non-zero offset, so the bank has to be
    // searched for. The bytes appended behind it, a short message and a stray byte, must survive
    // as well.
    juce::MemoryBlock file (other);
    file.append (dump.getData(), dump.getSize());
    const juce::uint8 trailing[] = { 0xf0, 0x7e, 0x00, 0xf7, 0x42 };
    file.append (trailing, sizeof (trailing));
    const juce::MemoryBlock original (file);

    const auto voice = voiceNamed ("Brass     ");
    ASSERT_TRUE (putVoiceIntoBankFile (file, 2, voice));
    ASSERT_EQ (file.getSize(), original.getSize());
    const auto* before = static_cast<const juce::uint8*> (original.getData());
    const auto* after = static_cast<const juce::uint8*> (file.getData());
    // The bank dump has 6 header bytes, 32 slots of 128 bytes and then the checksum. Slot 2
    // therefore covers dump offsets 262 to 389, and the checksum sits at 4102.
    const size_t at = other.getSize(), slotStart = at + 6 + 2 * 128, slotEnd = slotStart + 128,
                 checksum = at + 6 + 4096;
    // The checksum is exempt here because it depends on the slot's bytes; it is compared
    // separately with a fresh sum over all 4096 data bytes.
    for (size_t i = 0; i < file.getSize(); ++i)
        if ((i < slotStart || i >= slotEnd) && i != checksum)
            ASSERT_EQ (after[i], before[i]) << "byte " << i << " lies outside the slot";
    EXPECT_EQ (after[checksum], brimvale::opaltoneChecksum (after + at + 6, 4096));

    oplt::Bank read;
    ASSERT_TRUE (oplt::findBankSysEx (file.getData(), file.getSize(), read));
    EXPECT_EQ (oplt::voiceFromBank (read, 2), voice);
    EXPECT_EQ (oplt::voiceNameFromBank (read, 3), oplt::voiceNameFromBank (bank, 3));

    // No dump (one byte short of one), or no such slot: nothing is changed.
    juce::MemoryBlock cut (dump.getData(), dump.getSize() - 1);
    const juce::MemoryBlock cutBefore (cut);
    EXPECT_FALSE (putVoiceIntoBankFile (cut, 0, voice));
    EXPECT_EQ (cut, cutBefore);
    // A new copy is needed because the file already holds the voice saved above and no longer
    // equals the original.
    const juce::MemoryBlock whole (file);
    // These are the nearest values outside the valid slots 0 to 31.
    for (int slot : { -1, 32 })
    {
        EXPECT_FALSE (putVoiceIntoBankFile (file, slot, voice)) << slot;
        EXPECT_EQ (file, whole);
    }
}

TEST (OpaltoneVoiceFiles, BendStepItemsSayHowFarTheWheelReaches)
{
    struct Case
    {
        int step;
        const char* text;
    };
    // The reach is the largest multiple of the step within 12 semitones: step 5 gives 2 x 5 = 10,
    // step 7 fits once, and divisors of 12 reach the octave.
    for (const auto& c : { Case { 1, "1 semitone  (up to an octave)" }, Case { 2, "2 semitones  (up to an octave)" },
                           Case { 3, "3 semitones  (up to an octave)" }, Case { 4, "4 semitones  (up to an octave)" },
                           Case { 5, "5 semitones  (up to 10 semitones)" }, Case { 6, "6 semitones  (up to an octave)" },
                           Case { 7, "7 semitones  (up to 7 semitones)" }, Case { 11, "11 semitones  (up to 11 semitones)" },
                           Case { 12, "12 semitones  (up to an octave)" } })
        EXPECT_EQ (bendStepItemText (c.step), c.text) << c.step;
    EXPECT_EQ (bendStepMenuTitle (0), "Pitch Bend Step:  Off");
    EXPECT_EQ (bendStepMenuTitle (5), "Pitch Bend Step:  5 st");
    EXPECT_EQ (bendRangeTooltip (0), "Pitch Bend Range: how far the bend wheel reaches, 0 to 12 semitones");
    EXPECT_EQ (bendRangeTooltip (3), "Pitch Bend Range: not in use while Pitch Bend Step is 3 (MORE menu) - the wheel "
                                     "then moves in steps of 3 semitones, up to an octave.");
    EXPECT_EQ (moreSettingsTooltip (0, true, 0, false),
               "Pitch Bend Step: off, Glissando: on, MIDI channel: Omni, Memory Protect: off. Click for the menu, twice "
               "to reset them all.");
    // Cutting at the first ". " drops the click hint, leaving just the settings to compare.
    EXPECT_EQ (moreSettingsTooltip (4, false, 16, true).upToFirstOccurrenceOf (". ", false, false),
               "Pitch Bend Step: 4 st, Glissando: off, MIDI channel: 16, Memory Protect: on");
}
