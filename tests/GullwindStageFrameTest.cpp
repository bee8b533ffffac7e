// What Gullwind's stage modules share: the descriptor frame, the choice
// lists, note names and the legato carry.

#include "hosted/gullwind/canvas/GullwindStageFrame.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <gtest/gtest.h>

using namespace brvl_gullwind;

// Checks literal ids, names and positions, so a reordered choice list or a changed sort base fails
// here. The tracker test below is one sequence in which each call depends on those before it.
TEST (GullwindStageFrame, DescriptorsListsAndNoteNames)
{
    const auto info = gullwindModuleInfo ("arp", "Arp", utilities, 5);
    EXPECT_EQ (info.id, "plugin.gullwind.arp");
    EXPECT_EQ (info.name, "Gullwind - Arp");
    EXPECT_EQ (info.sortOrder, 405);
    EXPECT_EQ (info.colour, 0xff35a8c9u);

    EXPECT_EQ (getVoiceCountNames().size(), 24);
    EXPECT_EQ (getVoiceCountNames()[23], "24");
    EXPECT_EQ (getRollTypeNames().size(), 14);
    EXPECT_EQ (getRollTypeNames()[0], "Air Pad");
    EXPECT_EQ (getRollTypeNames()[13], "Whale");
    // User waves follow the catalogue, so "User n" sits at catalogue + n - 1; a longer catalogue
    // shifts them all.
    const int catalogue = (int) gwnd::getWaveCatalogue().size();
    EXPECT_EQ (getWaveChoiceNames().size(), catalogue + 16);
    EXPECT_EQ (getWaveChoiceNames()[catalogue], "User 1");
    EXPECT_EQ (getWaveChoiceNames()[catalogue + 15], "User 16");

    // The octave is note / 12 - 1, so 69 gives 5 - 1 = 4; notes outside 0..127 are limited first,
    // -5 to 0 and 200 to 127.
    for (const auto& [note, name] : { std::pair { 60, "C4" }, std::pair { 0, "C-1" }, std::pair { 127, "G9" },
                                      std::pair { -5, "C-1" }, std::pair { 200, "G9" }, std::pair { 69, "A4" } })
        EXPECT_EQ (noteName (note), name) << note;
}

TEST (GullwindStageFrame, LegatoCarriesOnlyWhileAKeyIsHeld)
{
    LegatoTracker t;
    EXPECT_FALSE (t.noteOn (0, true)) << "nothing to carry from";
    EXPECT_TRUE (t.noteOn (1, true)) << "first key still held";
    t.noteOff();
    t.noteOff();
    EXPECT_FALSE (t.noteOn (2, true)) << "pressed after the keys were released";
    // A key is held again here, so only the repeated voice number refuses the carry.
    EXPECT_FALSE (t.noteOn (2, true)) << "the same voice carries nothing";
    EXPECT_FALSE (t.noteOn (3, false)) << "legato off";
    // Three note-ons followed the last release; the count must stop at 0, since a negative one
    // would hide the next held key.
    for (int i = 0; i < 10; ++i)
        t.noteOff();
    EXPECT_EQ (t.heldCount, 0) << "more note-offs than note-ons";
}
