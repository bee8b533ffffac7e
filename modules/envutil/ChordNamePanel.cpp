/*
 * Turns the notes held in a ChordNameModule into a chord name and draws it. A timer makes the
 * panel poll the module; when the sorted notes differ from the last poll, nameChord reduces them
 * to a 12-bit set of pitch classes and looks that set up, seen from each possible root, in a table
 * of shapes. The winning name and a detail line are stored for paint, which falls back to the
 * previous chord while nothing is held.
 */
#include "modules/envutil/ChordNameModule.h"
#include "engine/NoteNames.h"

#include <algorithm>

namespace brimvale::envutil
{
namespace
{
const char* const intervalNames[] = { "unison",  "minor 2nd", "major 2nd", "minor 3rd", "major 3rd", "4th",
                                      "tritone", "5th",       "minor 6th", "major 6th", "minor 7th", "major 7th" };

// A chord as a bit mask of semitones above its root, so bit 0 is set in each entry. A lower rank
// marks a reading to prefer when the same notes fit several shapes.
struct ChordShape
{
    int mask;
    const char* suffix;
    int rank;
};

// Builds the mask at compile time: { 0, 4, 7 } sets bits 0, 4 and 7, giving 145.
constexpr int bits (std::initializer_list<int> semitones)
{
    int m = 0;
    for (int s : semitones)
        m |= 1 << s;
    return m;
}

// Ties go to the earlier entry.
const ChordShape chordShapes[] = {
    { bits ({ 0, 4, 7 }), "", 0 },
    { bits ({ 0, 3, 7 }), "m", 0 },
    { bits ({ 0, 3, 6 }), "dim", 1 },
    { bits ({ 0, 4, 8 }), "aug", 2 },
    { bits ({ 0, 2, 7 }), "sus2", 3 },
    { bits ({ 0, 5, 7 }), "sus4", 2 },
    { bits ({ 0, 7 }), "5", 1 },
    { bits ({ 0, 4, 7, 10 }), "7", 0 },
    { bits ({ 0, 4, 7, 11 }), "maj7", 0 },
    { bits ({ 0, 3, 7, 10 }), "m7", 0 },
    { bits ({ 0, 3, 7, 11 }), "m(maj7)", 2 },
    { bits ({ 0, 3, 6, 10 }), "m7b5", 1 },
    { bits ({ 0, 3, 6, 9 }), "dim7", 1 },
    { bits ({ 0, 4, 8, 10 }), "7#5", 2 },
    { bits ({ 0, 4, 8, 11 }), "maj7#5", 3 },
    { bits ({ 0, 4, 7, 9 }), "6", 1 },
    { bits ({ 0, 3, 7, 9 }), "m6", 1 },
    { bits ({ 0, 2, 4, 7 }), "add9", 1 },
    { bits ({ 0, 2, 3, 7 }), "m(add9)", 1 },
    { bits ({ 0, 5, 7, 10 }), "7sus4", 1 },
    { bits ({ 0, 2, 7, 10 }), "7sus2", 2 },
    { bits ({ 0, 4, 10 }), "7(no5)", 2 },
    { bits ({ 0, 3, 10 }), "m7(no5)", 2 },
    { bits ({ 0, 4, 11 }), "maj7(no5)", 2 },
    { bits ({ 0, 2, 4, 7, 10 }), "9", 0 },
    { bits ({ 0, 2, 4, 7, 11 }), "maj9", 0 },
    { bits ({ 0, 2, 3, 7, 10 }), "m9", 0 },
    { bits ({ 0, 2, 4, 7, 9 }), "6/9", 1 },
    { bits ({ 0, 1, 4, 7, 10 }), "7b9", 1 },
    { bits ({ 0, 3, 4, 7, 10 }), "7#9", 1 },
    { bits ({ 0, 2, 4, 10 }), "9(no5)", 2 },
    { bits ({ 0, 2, 3, 10 }), "m9(no5)", 2 },
    { bits ({ 0, 2, 4, 5, 7, 10 }), "11", 1 },
    { bits ({ 0, 2, 3, 5, 7, 10 }), "m11", 1 },
    { bits ({ 0, 3, 5, 7, 10 }), "m7(add11)", 2 },
    { bits ({ 0, 4, 6, 7, 11 }), "maj7#11", 1 },
    { bits ({ 0, 4, 7, 9, 10 }), "13", 1 },
    { bits ({ 0, 2, 4, 7, 9, 10 }), "13", 0 },
    { bits ({ 0, 2, 4, 7, 9, 11 }), "maj13", 1 },
    { bits ({ 0, 2, 3, 7, 9, 10 }), "m13", 1 },
};
// Adding or removing a shape needs this count changed with it.
static_assert (sizeof (chordShapes) / sizeof (chordShapes[0]) == 40);

// The second modulo keeps negative notes in 0 to 11: -1 gives -1, then 11.
int pitchClass (int note) noexcept { return ((note % 12) + 12) % 12; }
} // namespace

ChordReading nameChord (std::vector<int> notes)
{
    ChordReading reading;
    if (notes.empty())
        return reading;
    // Sorting puts the lowest note first, which makes it the bass, and brings repeats together so
    // that unique can drop them.
    std::sort (notes.begin(), notes.end());
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());

    const int b = pitchClass (notes.front());
    int mask = 0;
    juce::StringArray listed;
    for (int n : notes)
    {
        mask |= 1 << pitchClass (n);
        listed.add (getMidiNoteName (n));
    }
    const juce::String noteList = listed.joinIntoString (" ");
    int k = 0;
    for (int p = 0; p < 12; ++p)
        k += (mask >> p) & 1;

    // One pitch class, even spread over octaves, has no entry in the table and would otherwise end
    // up as "?".
    if (k == 1)
        return { getPitchClassName (b), noteList };

    int best = -1, bestScore = 1 << 30, bestRoot = 0;
    for (int r = 0; r < 12; ++r)
    {
        if (((mask >> r) & 1) == 0)
            continue;
        // Rotates the set so that root r lands on bit 0. D, G and B are bits 2, 7 and 11; with r =
        // 7 they become 7, 0 and 4, the major triad.
        const int rotated = ((mask >> r) | (mask << (12 - r))) & 0xfff;
        for (int s = 0; s < (int) (sizeof (chordShapes) / sizeof (chordShapes[0])); ++s)
        {
            if (chordShapes[s].mask != rotated)
                continue;
            // The 3 for a root other than the bass decides between equal ranks but is outweighed
            // by one step of rank. C E G A over C scores 4 as "6" on C but 3 as "m7" on A, so it
            // reads Am7/C.
            const int score = chordShapes[s].rank * 4 + (r != b ? 3 : 0);
            if (score < bestScore)
            {
                bestScore = score;
                best = s;
                bestRoot = r;
            }
        }
    }

    // Two notes a fifth apart are in the table and are named here as "5"; the pair branch below
    // gets the other intervals.
    if (best >= 0)
    {
        reading.name = getPitchClassName (bestRoot) + juce::String (chordShapes[best].suffix);
        if (bestRoot != b)
            reading.name << "/" << getPitchClassName (b);
    }
    else if (k == 2)
    {
        // Finds the one pitch class that isn't the bass. The interval is counted upwards from the
        // bass, so E below C is a minor 6th: (0 - 4 + 12) % 12 = 8.
        int o = 0;
        for (int p = 0; p < 12; ++p)
            if (p != b && ((mask >> p) & 1) != 0)
                o = p;
        return { getPitchClassName (b) + juce::String (" + ") + getPitchClassName (o),
                 intervalNames[(o - b + 12) % 12] + juce::String ("  -  ") + noteList };
    }
    else
    {
        reading.name = "?";
    }
    reading.detail = noteList + "   bass " + getPitchClassName (b);
    return reading;
}
} // namespace brimvale::envutil

ChordNamePanel::ChordNamePanel (ChordNameModule& m) : module (&m) { startTimer (50); }

ChordNamePanel::~ChordNamePanel() { stopTimer(); }

// Does nothing once the module is gone, as the weak reference then yields null. Sorting first
// means that the same notes held by different voices don't count as a change.
void ChordNamePanel::poll()
{
    auto* m = dynamic_cast<ChordNameModule*> (module.get());
    if (m == nullptr)
        return;
    auto notes = m->heldNotes();
    std::sort (notes.begin(), notes.end());
    if (notes == lastNotes)
        return;
    lastNotes = notes;
    // An empty name must not overwrite the previous one, or the released chord would vanish from
    // the card when the next one is played.
    if (chordName.isNotEmpty())
    {
        previousName = chordName;
        previousDetail = chordDetail;
    }
    const auto reading = brimvale::envutil::nameChord (notes);
    chordName = reading.name;
    chordDetail = reading.detail;
    repaint();
}

void ChordNamePanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
    g.drawRoundedRectangle (0.5f, 0.5f, bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f, 8.0f, 1.0f);

    // The name gets about two thirds of the height inside the margins: a panel 96 high leaves 84,
    // split into 55 and 29.
    const int h = std::max (getHeight() - 12, 0);
    const int nameHeight = (int) ((float) h * 0.66f);
    const juce::Rectangle<int> nameBox (8, 6, std::max (getWidth() - 16, 0), nameHeight);
    const juce::Rectangle<int> detailBox (8, 6 + nameHeight, std::max (getWidth() - 16, 0), h - nameHeight);

    const bool live = chordName.isNotEmpty();
    const juce::String name = live                        ? chordName
                              : previousName.isNotEmpty() ? previousName
                                                          : juce::String ("Play a chord");
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (live ? 242 : 64)));
    g.setFont (juce::Font (live ? 34.0f : 18.0f, juce::Font::bold));
    g.drawFittedText (name, nameBox, juce::Justification::centred, 1, 0.6f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (live ? 153 : 51)));
    g.setFont (juce::Font (11.5f));
    g.drawFittedText (live ? chordDetail : previousDetail, detailBox, juce::Justification::centred, 2, 0.7f);
}
