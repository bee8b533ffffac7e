/*
 * Turns a control signal into semitones, moves it onto a note of the chosen scale and sends it out
 * in the same scaling. A scale is a 12-bit mask; the first parameter picks the mask, the second
 * the root. processVoice() multiplies by 60, rounds, searches outwards until inScale() accepts a
 * note and divides by 60 again. Nothing is kept between samples, so process() can simply run it as
 * voice 0.
 */
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"

#include <cmath>

namespace
{
constexpr int numScales = 8;

// Bit s set: s semitones above the root belong to the scale.
constexpr int scaleMasks[numScales] = {
    0xfff,                                                                   // Chromatic
    (1 << 0) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 11), // Major
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 8) | (1 << 10), // Minor
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 8) | (1 << 11), // Harm Minor
    (1 << 0) | (1 << 2) | (1 << 4) | (1 << 7) | (1 << 9),                     // Major Pent
    (1 << 0) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 10),                    // Minor Pent
    (1 << 0) | (1 << 3) | (1 << 5) | (1 << 6) | (1 << 7) | (1 << 10),         // Blues
    (1 << 0) | (1 << 7),                                                      // Fifths
};

ModuleInfo makeQuantizerInfo()
{
    ModuleInfo info;
    info.id = "util.quantize";
    info.name = "Quantize";
    info.description = "Snaps a pitch-scaled modulation signal to the nearest note of a scale. Mod In expects the "
                       "semitones/60 convention - KeyTrack, a Step Seq's Pitch Out, or an S&H. The 60 is because the "
                       "filters sweep +-5 octaves at full modulation, and 5 octaves is 60 semitones: dividing by it "
                       "makes one octave of pitch equal one octave of cutoff, so the same cable tracks a filter and "
                       "transposes a Pluck without any scaling in between. The classic use: random S&H into Quantize "
                       "into Pluck's Pitch In is an instant melody.";
    info.category = utilities;
    info.sortOrder = 15;
    info.ports = { PortInfo::controlIn ("modIn", "Mod In"), PortInfo::controlOut ("modOut", "Mod Out") };

    // The value of this choice is the index into scaleMasks, so the names must keep the order of
    // the masks. A new scale needs an entry in both and a larger numScales.
    info.params.push_back (ParamInfo::makeChoice ("scale", "Scale",
                                                  { "Chromatic", "Major", "Minor", "Harm Minor", "Major Pent",
                                                    "Minor Pent", "Blues", "Fifths" },
                                                  5, 0, 2));
    juce::StringArray roots;
    for (int i = 0; i < 12; ++i)
        roots.add (getPitchClassName (i));
    info.params.push_back (ParamInfo::makeStepped ("root", "Root", roots, 0, 0));
    return info;
}

// The double modulo brings notes below the root into 0..11, because % keeps the sign in C++: -1
// stays -1, then becomes 11 and tests bit 11.
bool inScale (int mask, int semitones) noexcept { return (mask >> (((semitones % 12) + 12) % 12)) & 1; }
} // namespace

// Snaps a semitones/60 signal to the nearest note of a scale; ties go up.
class QuantizerModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        const int mask = scaleMasks[juce::jlimit (0, numScales - 1, (int) getParamValue (0))];
        const int root = juce::jlimit (0, 11, (int) getParamValue (1));
        const float x = in[0].left * 60.0f;
        // Held far beyond any cable's reach only so that the note fits an int;
        // a signal that is not a number reads as 0.
        int n = std::isfinite (x) ? (int) std::round (juce::jlimit (-1.0e6f, 1.0e6f, x)) : 0;

        // Distance is counted from the rounded semitone, upper neighbour first. With Minor Pent
        // and root 0, an input of 0.1 is 6 semitones; 7 and 5 are both one away, so 7 wins and
        // 7/60 goes out. Bit 0 is set in all eight masks, so a root lies within 6 semitones and
        // the search finds a note.
        if (! inScale (mask, n - root))
            for (int d = 1; d <= 6; ++d)
            {
                if (inScale (mask, n + d - root))
                {
                    n += d;
                    break;
                }
                if (inScale (mask, n - d - root))
                {
                    n -= d;
                    break;
                }
            }
        const float y = (float) n / 60.0f;
        out[0] = { y, y };
    }
};

BRIMVALE_REGISTER_MODULE (QuantizerModule, makeQuantizerInfo)
