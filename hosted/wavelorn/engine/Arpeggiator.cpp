/*
 * Steps the engine's arpeggiator through time and plays its notes with noteOn and noteOff. Step
 * lengths are computed in samples and the countdowns drop by one per call, so stepArpeggiator has
 * to run once per sample. When a step falls due, arpStepInfo decides whether it sounds, how hard
 * and how long, and collectArpNotes spreads the held notes over the octaves. The sounding notes
 * are remembered in arpSoundingNotes so that each can be ended later.
 */
#include "hosted/wavelorn/engine/WavelornEngine.h"

#include <algorithm>

namespace brvl_wavelorn
{
namespace
{
// The modelled engine's 64 fixed rhythms, one step per character.
const char* const builtInRows[64] = {
    "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.", "################################", "###.###.###.###.###.###.###.###.",
    "################################", "#.#.##.##.#.##.##.#.##.##.#.##.#", "#..##.#####.#.###..##.#####.#.##",
    "#..#.#.##..#.#.##..#.#.##..#.#.#", "#.#######.#######.#######.######", "#..##.#.#..##.#.#..##.#.#..##.#.",
    "#.##.##.##.##.###.##.##.##.##.##", "#.#.##.#.#..#...#.#.##.#.#..#...", "####.#.#####.#.#####.#.#####.#.#",
    "#####.###.##.#.######.###.##.#.#", "##.#.##.##.##.####.#.##.##.##.##", "#####.##......#######.##.#..####",
    "#####.##...##########.##...#####", "##.#..#.#..#..#.#..#..#.#..#..##", "#..#.#.##..#.#.##..#.#.##..#.#.#",
    "#..#..#.....#.#.#..#..#.....#.#.", "#.##..##..##..#.#.##..##..##..#.", "#.#.#.#.#.#.#..##.#.#.#.#.#.####",
    "#.#.#.##.#.##.###.#.#.##.#..#.#.", "#.##.##.#.#####.#.##.##.#.######", "#.#..#..#.#..#..#.#..#..#.#..#..",
    "#.....#...#.......#...#...#.....", "#......#.##....##......#.##....#", "###..#.#.##....####..#.#.##...##",
    "###.#.##.##.##.####.##.#.##.####", "#...#.....##.#..#...#....###.#..", "#..####.....###.#..####....####.",
    "#..##......##..##..##......##.##", "#.#....##.#....##.#....##.#..#..", "##.#...###.#...###.#...###.#.#.#",
    "##.###.###.###.###.###.###.###.#", "#######.###############.########", "#..##.####.##.###..##.####.##.##",
    "#......#..#.....#......#..#...##", "##.#.#.#.#.#.#####.#.#.#.#.#.#.#", "#####.#####.###.#####.#####.###.",
    "#.#####..####...#.#####..####...", "#...#..#....#..##...#..#....#..#", "#...#..#....#.......#..#....#...",
    "################################", "################################", "################################",
    "################################", "####.#######.#######.#######.###", "#......#..#...#.#......#..#...#.",
    "#.##.#.#.#.##.###.##.#.#.#.#####", "#.#.#...#..#..#...#.#...#..#..#.", "#..##..##..##..##..##..##..##..#",
    "################################", "#.....#...#.....#...#.#...#.#.##", "#.#..#.##.#.##.##.#.##.##.#.##.#",
    "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.", "#.##.##.##.##.###.##.##.##.##.##", "#.....#........##.....#...#...#.",
    "#.#.##.##.#.##.##.#.##.##.#.##.#", "##.#.##.##.#.##.##.#.##.##.#.##.", "#.#.#.........#.#.#.#.....#.#.#.",
    "################################", "#####.#######.#.#####.#######.#.", "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.##",
    "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.##"
};

const std::uint32_t* builtInMasks() noexcept
{
    // Packs each row into 32 bits, with step 0 in the lowest bit, so a step test is one shift. Row
    // 0, with its even steps set, becomes 0x55555555. The first call does the packing.
    static const auto masks = [] {
        std::array<std::uint32_t, 64> m {};
        for (int r = 0; r < 64; ++r)
            for (int k = 0; k < 32; ++k)
                if (builtInRows[r][k] == '#')
                    m[(size_t) r] |= 1u << k;
        return m;
    }();
    return masks.data();
}
} // namespace

// A step comes from one of three sources: the user's own steps, a fixed rhythm row, or a pattern
// computed from the step and pattern numbers.
Engine::ArpStep Engine::arpStepInfo (std::int64_t s) const noexcept
{
    const int pattern = layerParams[0].arpPattern;
    ArpStep step;
    // The lower limit keeps the modulo below from dividing by zero, the upper one keeps the
    // position inside the 32 steps.
    const int length = juce::jlimit (1, 32, userPatternLength);
    bool complete = length == 16 || length == 32;
    // All 32 steps are checked even when the length is 16. With original set, a user pattern that
    // has every step on gives way to row 0 of the fixed rhythms.
    for (int k = 0; complete && k < 32; ++k)
        complete = stepOn[k];
    if (pattern == 0 && ! (original && complete))
    {
        const int pos = (int) (s % length);
        step.on = stepOn[pos];
        step.velocity = std::max (stepVelocity[pos], 0.05f);
        // Maps a stored length of 0.5 to 1.0, a full step. Larger values are capped later, when
        // the note length is set.
        step.length = stepLength[pos] * 1.8f + 0.1f;
        return step;
    }
    if (original)
    {
        // Only the on flag is set here; velocity and length stay as ArpStep initialises them.
        step.on = ((builtInMasks()[juce::jlimit (0, 63, pattern)] >> (int) (s % 32)) & 1u) != 0;
        return step;
    }
    const int k = (int) (s % 16);
    // Patterns up to 1 play each step, and the others still sound the first step of each 16.
    if (pattern <= 1 || k == 0)
    {
        step.on = true;
        return step;
    }
    const auto p = (std::uint32_t) pattern;
    // Mixes step and pattern into repeatable bits, so the same pair gives the same result with no
    // stored state. The unsigned arithmetic wraps by design.
    std::uint32_t m = ((std::uint32_t) k * 40503u) ^ (p * 2654435761u);
    m ^= m >> 13;
    m *= 1540483477u;
    m ^= m >> 15;
    // Sets the density of the pattern, between 0.45 and 0.81. Pattern 2 gives 14 % 10 = 4, so
    // 0.61, and a step sounds when its low byte is 155 or less.
    const float threshold = (float) ((p * 7) % 10) * 0.4f / 10.0f + 0.45f;
    step.on = threshold > (float) (m & 255u) / 255.0f;
    step.velocity = (m & 0x300u) != 0 ? 0.72f : 1.0f;
    step.length = (m & 0xc00u) != 0 ? 1.0f : 0.45f;
    return step;
}

// Appends the whole chord octave by octave: 60 and 64 over two octaves give 60, 64, 72, 76. Notes
// above 127 are dropped, so the returned count can be smaller than held notes times octaves, or
// zero.
int Engine::collectArpNotes (int (&notes)[256]) const noexcept
{
    const auto& base = layerParams[0];
    int held[64];
    const int count = juce::jlimit (0, 64, arpNoteCount);
    std::copy (arpNotes, arpNotes + count, held);
    // Mode 4 keeps the order in which arpNotes holds the notes. The sort works on the copy, so
    // that order survives for later steps.
    if (base.arpMode != 4)
        std::sort (held, held + count);
    int n = 0;
    for (int j = 0; j < base.arpOctaves; ++j)
        for (int i = 0; i < count; ++i)
            if (held[i] + 12 * j < 128 && n < 256)
                notes[n++] = held[i] + 12 * j;
    return n;
}

void Engine::stepArpeggiator() noexcept
{
    // Without held notes the method returns before the countdowns move, so the step clock stands
    // still until a note arrives.
    if (arpNoteCount == 0)
    {
        if (arpSoundingCount > 0)
            releaseArpNotes();
        return;
    }
    auto endSoundingNotes = [this] {
        for (int i = 0; i < arpSoundingCount; ++i)
            noteOff (arpSoundingNotes[i], 0.0f);
        // Clearing the count makes a second call harmless, which matters because both the note
        // timer and the next step call this.
        arpSoundingCount = 0;
    };
    // A negative countdown means that no note end is pending.
    if (noteCountdown >= 0.0)
    {
        noteCountdown -= 1.0;
        if (noteCountdown <= 0.0)
        {
            endSoundingNotes();
            noteCountdown = -1.0;
        }
    }
    stepCountdown -= 1.0;
    if (stepCountdown > 0.0)
        return;

    const auto& base = layerParams[0];
    const double swing = base.arpSwing;
    // At 120 beats per minute and 48000 Hz, a quarter beat is 6000 samples. A swing of 0.2 makes
    // even steps 7200 and odd steps 4800, so a pair still lasts 12000. The floors on tempo and
    // length keep the step from becoming endless or tiny.
    const double L = std::max (16.0, (double) base.arpStepBeats * (60.0 / std::max (tempo, 20.0)) * sampleRate
                                         * ((stepCounter % 2) != 0 ? 1.0 - swing : 1.0 + swing));
    // Adding to the remainder, not overwriting it, carries fractions of a sample into the next
    // step and keeps the tempo from drifting.
    stepCountdown += L;
    // Old notes end before new ones start; otherwise a repeated pitch could be cut off by its own
    // earlier note-off.
    endSoundingNotes();

    const auto step = arpStepInfo (stepCounter);
    // Advances on silent steps too, so rhythm and swing keep their place. stepIndex does not move
    // then, so the melody resumes where it stopped.
    ++stepCounter;
    if (! step.on)
        return;

    int list[256];
    const int n = collectArpNotes (list);
    if (n == 0)
        return;
    const float velocity = juce::jlimit (0.05f, 1.0f, step.velocity * lastVelocity);

    // Mode 6 plays the held notes together, at most 16, and uses stepIndex as the octave. Notes
    // that would pass 127 are held at 127 here, not dropped.
    if (base.arpMode == 6)
    {
        stepIndex = (stepIndex + 1) % std::max (1, base.arpOctaves);
        int held[64];
        const int count = juce::jlimit (0, 64, arpNoteCount);
        std::copy (arpNotes, arpNotes + count, held);
        std::sort (held, held + count);
        for (int i = 0; i < count && arpSoundingCount < 16; ++i)
        {
            const int note = std::min (held[i] + 12 * stepIndex, 127);
            noteOn (note, velocity);
            arpSoundingNotes[arpSoundingCount++] = note;
        }
    }
    else
    {
        const int last = n - 1;
        switch (base.arpMode)
        {
            case 2: stepIndex = (stepIndex <= 0 ? n : stepIndex) - 1; break;
            // Moves up and down without repeating the ends: four notes give indices 0, 1, 2, 3, 2,
            // 1, 0.
            case 3:
                if (n == 1)
                    stepIndex = 0;
                else if (upward)
                {
                    // A list that shrank under the index turns at once.
                    if (++stepIndex >= last)
                    {
                        stepIndex = last;
                        upward = false;
                    }
                }
                else
                {
                    const int previous = stepIndex--;
                    if (previous == 1 || stepIndex < 0)
                    {
                        stepIndex = 0;
                        upward = true;
                    }
                }
                break;
            case 5:
                arpRandom = (arpRandom * 25214903917ull + 11ull) & ((1ull << 48) - 1);
                // Scales 32 of the generator's bits to 0..n-1 by multiplying and shifting, without
                // a modulo. With n = 4 and bits 0x80000000 the index is 2.
                stepIndex = (int) (((std::uint64_t) n * (std::uint64_t) (std::uint32_t) (arpRandom >> 16)) >> 32);
                break;
            default: stepIndex = (std::max (stepIndex, -1) + 1) % n; break;
        }
        // The list may have shrunk since the last step, so the index is limited again before it is
        // used.
        const int note = list[stepIndex < 0 ? 0 : std::min (last, stepIndex)];
        noteOn (note, velocity);
        arpSoundingNotes[0] = note;
        arpSoundingCount = 1;
    }
    // The note fills at most its own step and lasts at least 8 samples. Half of a 6000-sample step
    // gives 3000.
    noteCountdown = std::max (std::min ((double) step.length * base.arpNoteLength, 1.0) * L, 8.0);
}

} // namespace brvl_wavelorn
