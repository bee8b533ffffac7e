/*
 * Holds fixed display texts and finds a whole list by its text key. Each list is a static inside
 * its own function, built through literal() on the first call, and literalList hands out a pointer
 * to that same object from then on. The place of a text in its list is its number, counted from 0,
 * so inserting, dropping or moving an entry renumbers those after it. The lists are const and C++
 * guards their first construction, so several threads may read them.
 */
#include "hosted/wavelorn/model/ValueLists.h"

namespace brvl_wavelorn
{
namespace
{
// Adds the texts in the order given, repeats included, so an array index equals the place inside
// the braces. Each const char* becomes a juce::String through a constructor that expects plain
// ASCII; a text with other characters would need its encoding named, for instance with
// juce::CharPointer_UTF8. The array is returned by value and lives on in the static that receives
// it.
juce::StringArray literal (std::initializer_list<const char*> items)
{
    juce::StringArray a;
    for (auto* s : items)
        a.add (s);
    return a;
}

// Covers 0 to 16 with 17 entries. Only the first two are words; from index 2 on the text is the
// index itself, so 7 reads "7" and 16 reads "16". An entry added in the middle would break that
// match. The lookup key has a dash where this function has an underscore, because a C++ name
// cannot contain a dash.
const juce::StringArray& list_0_16OnOff()
{
    static const juce::StringArray a =
        literal ({ "Off", "On", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16" });
    return a;
}

// Numbers run from 0 to 25. The two "Old" reducers are bit at 8 and rate at 9, while the later
// pair is rate at 18 and bit at 19, so adding 10 does not lead from an old one to its namesake.
// The six overdrives fill 20 to 25. "Sine Fold " at 15 ends in a blank, which a search by text has
// to include.
const juce::StringArray& list_NameDistortionModes()
{
    static const juce::StringArray a = literal ({ "Off",
                                                  "Light",
                                                  "Soft",
                                                  "Medium",
                                                  "Hard",
                                                  "Digital",
                                                  "Wave Shaper",
                                                  "Rectifier",
                                                  "Bit Reducer Old",
                                                  "Rate Reducer Old",
                                                  "Low Pass",
                                                  "High Pass",
                                                  "Wide",
                                                  "Soft Bounce",
                                                  "Hard Bounce",
                                                  "Sine Fold ",
                                                  "Triangle Fold",
                                                  "Sawtooth Fold",
                                                  "Rate Reducer",
                                                  "Bit Reducer",
                                                  "Mint Overdrive",
                                                  "Curry Overdrive",
                                                  "Saffron Overdrive",
                                                  "Onion Overdrive",
                                                  "Pepper Overdrive",
                                                  "Chili Overdrive" });
    return a;
}

// Off is 0 and On is 1, so a bool converted to int indexes this list directly. The same two texts
// open list_0_16OnOff, which goes on with numbers.
const juce::StringArray& list_OnOff()
{
    static const juce::StringArray a = literal ({ "Off", "On" });
    return a;
}

// Eight entries, with Off at 0 and the note orders from 1. "Arp>Matrix" is last at 7, so a test
// for "not 0" includes it along with the playing modes.
const juce::StringArray& list_arpModes()
{
    static const juce::StringArray a =
        literal ({ "Off", "Up", "Down", "Up&Down", "As Played", "Random", "Chord", "Arp>Matrix" });
    return a;
}

// Numbers run from 0 to 22, and 0 is the "--" entry, not a named category. The three favourites
// sit in the middle, at 14 to 16, with Organ to Atomizer following at 17 to 22. Moving the
// favourites to the end for looks would therefore renumber six categories.
const juce::StringArray& list_category()
{
    static const juce::StringArray a =
        literal ({ "--",          "Lead",    "Bass",  "Pad",        "Decay", "Pluck",   "Acid",        "Classic",
                   "Arpeggiator", "Effects", "Drums", "Percussion", "Input", "Vocoder", "Favourite 1", "Favourite 2",
                   "Favourite 3", "Organ",   "Piano", "String",     "FM",    "Digital", "Atomizer" });
    return a;
}

// Nine entries without an "Off": index 0 is already a real choice, Analog Boost, so 0 cannot be
// read as disabled here as it can in list_chorusType. The three Vintage entries carry their own
// index as their number, 1 to 3.
const juce::StringArray& list_characters()
{
    static const juce::StringArray a =
        literal ({ "Analog Boost", "Vintage 1", "Vintage 2", "Vintage 3", "Pad Opener", "Lead Enhancer",
                   "Bass Enhancer", "Stereo Widener", "Speaker Cabinet" });
    return a;
}

// Seven entries, 0 to 6. Off holds 0 and each kind of chorus or related effect has its own number
// after it; Vibrato is 5 and Rotary Speaker 6, although neither has "Chorus" in its text.
const juce::StringArray& list_chorusType()
{
    static const juce::StringArray a =
        literal ({ "Off", "Classic", "Vintage", "Multi Chorus", "Airy Chorus", "Vibrato", "Rotary Speaker" });
    return a;
}

// Numbers run from 0 to 20: four plain modes at 0 to 3, then the note lengths from 4. The lengths
// follow the order of list_numLFOClockdividers, shifted by three: 1/64 is 1 there and 4 here, and
// 1/1 is 17 there and 20 here. Code that converts between the two has to keep that shift, and 0 to
// 3 have no such partner beyond Off.
const juce::StringArray& list_controlSmoothMode()
{
    static const juce::StringArray a =
        literal ({ "Off",           "On",           "Auto",          "Note",          "Quantise 1/64", "Quantise 1/32",
                   "Quantise 1/16", "Quantise 1/8", "Quantise 1/4",  "Quantise 1/2",  "Quantise 3/64", "Quantise 3/32",
                   "Quantise 3/16", "Quantise 3/8", "Quantise 1/24", "Quantise 1/12", "Quantise 1/6",  "Quantise 1/3",
                   "Quantise 2/3",  "Quantise 3/4", "Quantise 1/1" });
    return a;
}

// Six shapes from 0 to 5 with no Off, so 0 means Sine. The two entries that start with "S&" are
// the last, at 4 and 5.
const juce::StringArray& list_delayLfoShape()
{
    static const juce::StringArray a = literal ({ "Sine", "Triangle", "Saw", "Square", "S&H", "S&G" });
    return a;
}

// Numbers run from 0 to 22: Off, Simple Delay, four Ping Pong ratios at 2 to 5, then the patterns.
// Patterns 1+1 to 5+1 come first at 6 to 10, and the rest follow by first number and then second,
// from 2+3 at 11 to 5+5 at 22. Some pairs, such as 2+2 and 4+4, do not occur, so an index cannot
// be computed from the two numbers; it has to be looked up.
const juce::StringArray& list_delayMode()
{
    static const juce::StringArray a =
        literal ({ "Off",         "Simple Delay", "Ping Pong 2:1", "Ping Pong 4:3", "Ping Pong 4:1", "Ping Pong 8:7",
                   "Pattern 1+1", "Pattern 2+1",  "Pattern 3+1",   "Pattern 4+1",   "Pattern 5+1",   "Pattern 2+3",
                   "Pattern 2+5", "Pattern 3+2",  "Pattern 3+3",   "Pattern 3+4",   "Pattern 3+5",   "Pattern 4+3",
                   "Pattern 4+5", "Pattern 5+2",  "Pattern 5+3",   "Pattern 5+4",   "Pattern 5+5" });
    return a;
}

// Seven ratios in rising order around 4/4 at index 3. Entries at equal distance from the middle
// are reciprocals: 1 is 2/4 and 5 is 4/2, and 0 is 1/4 and 6 is 4/1. An index i and 6 - i
// therefore swap the two sides.
const juce::StringArray& list_delayRatio()
{
    static const juce::StringArray a = literal ({ "1/4", "2/4", "3/4", "4/4", "4/3", "4/2", "4/1" });
    return a;
}

// Four types, 0 to 3. Classic is 0 and the three tape kinds follow, so an index above 0 is enough
// to tell a tape type from the classic one. A new type that is not a tape would break that test
// wherever it is put after 0.
const juce::StringArray& list_delayType()
{
    static const juce::StringArray a = literal ({ "Classic", "Tape Clocked", "Tape Free", "Tape Doppler" });
    return a;
}

// Eight entries. The first four are the same, in the same order, as in list_filter2Mode, so an
// index of 0 to 3 means the same mode for both filters. The analog entries follow at 4 to 7, and
// their pole count is the index minus 3: 6 reads "Analog 3 Pole".
const juce::StringArray& list_filter1Mode()
{
    static const juce::StringArray a = literal ({ "Low Pass", "High Pass", "Band Pass", "Band Stop", "Analog 1 Pole",
                                                  "Analog 2 Pole", "Analog 3 Pole", "Analog 4 Pole" });
    return a;
}

// Just the four modes that open list_filter1Mode. An index of 4 to 7 taken from the first filter
// has no text here, and juce::StringArray returns an empty string for an index out of range.
const juce::StringArray& list_filter2Mode()
{
    static const juce::StringArray a = literal ({ "Low Pass", "High Pass", "Band Pass", "Band Stop" });
    return a;
}

// Twelve entries, 0 to 11. After Off come four separate effects at 1 to 4, the XFade filters at 5
// to 8 and the VariSlope filters at 9 to 11. The pole counts of the XFade group go 1, 2, 4, 6, so
// they do not follow from the index: 7 is the 4-pole entry.
const juce::StringArray& list_filterBankType()
{
    static const juce::StringArray a =
        literal ({ "Off", "Ring Modulator", "Frequency Shifter", "Vowel Filter", "Comb Filter", "1 Pole XFade",
                   "2 Pole XFade", "4 Pole XFade", "6 Pole XFade", "LP VariSlope", "HP VariSlope", "BP VariSlope" });
    return a;
}

// Four routings, 0 to 3. The digit in the first three texts is part of the name and not the index:
// "Serial 6" is 1 and "Parallel 4" is 2.
const juce::StringArray& list_filterRouting()
{
    static const juce::StringArray a = literal ({ "Serial 4", "Serial 6", "Parallel 4", "Split Mode" });
    return a;
}

// Three entries: one filter, the other, then both at 2. Index plus 1 gives 1, 2 and 3, which can
// be read as a bit mask where bit 0 is Filter 1 and bit 1 is Filter 2.
const juce::StringArray& list_filterSelect()
{
    static const juce::StringArray a = literal ({ "Filter 1", "Filter 2", "Filter 1+2" });
    return a;
}

// Off, then the inputs at 1 to 3 with the sum of both sides in the middle. The same three input
// texts sit at 4 to 6 in list_oscFMMode and list_vocoderMode, so an index converts between them
// only by adding or taking away 3.
const juce::StringArray& list_inputFollowerMode()
{
    static const juce::StringArray a = literal ({ "Off", "In L", "In L+R", "In R" });
    return a;
}

// Six modes. Poly is 0 and the mono modes carry their own index as their number, 1 to 4. Hold at 5
// comes after them, so a test for mono needs an upper bound as well as "greater than 0".
const juce::StringArray& list_keyMode()
{
    static const juce::StringArray a = literal ({ "Poly", "Mono 1", "Mono 2", "Mono 3", "Mono 4", "Hold" });
    return a;
}

// Seven targets in two groups of three and one single. Within each group the order is oscillator
// 1, both, oscillator 2, with pitch at 0 to 2 and pulse width at 3 to 5. Index modulo 3 therefore
// gives the oscillator choice for 0 to 5, and "Sync Phase" at 6 stands outside that pattern.
const juce::StringArray& list_lfoDest()
{
    static const juce::StringArray a = literal ({ "Osc 1 Pitch", "Osc 1+2 Pitch", "Osc 2 Pitch", "Osc 1 Pulse Width",
                                                  "Osc 1+2 Pulse Width", "Osc 2 Pulse Width", "Sync Phase" });
    return a;
}

// Poly is 0 and Mono is 1, the same numbers that Poly and Mono 1 have in list_keyMode.
const juce::StringArray& list_lfoMode()
{
    static const juce::StringArray a = literal ({ "Poly", "Mono" });
    return a;
}

// Two entries, Linear at 0 and Exponential at 1. A value of 0 thus stands for the linear choice
// and needs no separate Off.
const juce::StringArray& list_linExp()
{
    static const juce::StringArray a = literal ({ "Linear", "Exponential" });
    return a;
}

// Numbers run from 0 to 39. The index is not a MIDI controller number: "Controller 3" is 5 and
// "Controller 12" is 11, though "Controller 9" happens to be 9. The LFOs occur twice, bipolar at
// 21 to 23 and unipolar at 29 to 31, so adding 8 moves from one form to the other. The two
// constants are at 32 and 33, and Envelope 3 and 4 close the list at 38 and 39, far from the amp
// and filter envelopes at 19 and 20.
const juce::StringArray& list_modmatrixSource()
{
    static const juce::StringArray a = literal ({ "Off",
                                                  "Pitch Bend",
                                                  "Chan Pressure",
                                                  "Mod Wheel",
                                                  "Breath",
                                                  "Controller 3",
                                                  "Foot Pedal",
                                                  "Data Entry",
                                                  "Balance",
                                                  "Controller 9",
                                                  "Expression",
                                                  "Controller 12",
                                                  "Controller 13",
                                                  "Controller 14",
                                                  "Controller 15",
                                                  "Controller 16",
                                                  "Hold Pedal",
                                                  "Portamento Sw",
                                                  "Sost Pedal",
                                                  "Amp Envelope",
                                                  "Filter Envelope",
                                                  "LFO 1 bipolar",
                                                  "LFO 2 bipolar",
                                                  "LFO 3 bipolar",
                                                  "Velocity On",
                                                  "Velocity Off",
                                                  "Key Follow",
                                                  "Random",
                                                  "Arp Input",
                                                  "LFO 1 unipolar",
                                                  "LFO 2 unipolar",
                                                  "LFO 3 unipolar",
                                                  "1% constant",
                                                  "10% constant",
                                                  "AnaKey1 Fine",
                                                  "AnaKey2 Fine",
                                                  "AnaKey1Coarse",
                                                  "AnaKey2Coarse",
                                                  "Envelope 3",
                                                  "Envelope 4" });
    return a;
}

// Three entries, with Off at 0, Dynamic at 1 and Static at 2. The key begins with a small n,
// unlike "NameDistortionModes", and the lookup compares case.
const juce::StringArray& list_nameInputMode()
{
    static const juce::StringArray a = literal ({ "Off", "Dynamic", "Static" });
    return a;
}

// Left, both, right as 0, 1, 2, with no Off. The order is that of the input entries in
// list_inputFollowerMode, one lower. The middle text has blanks around its plus sign, so it does
// not match the "In L+R" of other lists by text.
const juce::StringArray& list_nameInputSelectLeftRight()
{
    static const juce::StringArray a = literal ({ "Left", "L + R", "Right" });
    return a;
}

// Eight modes, 0 to 7. Classic and Multi Saw come first and the two wavetable modes follow at 2
// and 3. Grain and Formant each have a Simple and a Complex form as neighbours, simple on the even
// index: 4 and 5, then 6 and 7.
const juce::StringArray& list_nameOscillator12Mode()
{
    static const juce::StringArray a = literal ({ "Classic", "Multi Saw", "Wavetable", "Wave PWM", "Grain Simple",
                                                  "Grain Complex", "Formant Simple", "Formant Complex" });
    return a;
}

// Negative is 0 and Positive is 1, so a flag indexing this list has to mean "positive" when it is
// set.
const juce::StringArray& list_negPos()
{
    static const juce::StringArray a = literal ({ "Negative", "Positive" });
    return a;
}

// Eighteen entries, and this order belongs to the arpeggiator list alone. It starts its lengths
// with 1/128 at 1, which puts 1/64 at 2, where the delay and LFO lists have it at 1. It also has
// 1/48 at 11 and ends with 3/8 and 1/2 at 16 and 17. The first entry has to stay, since it keeps
// 1/128 at 1. An index from another clock list therefore names a different length here.
const juce::StringArray& list_numArpClockdividers()
{
    static const juce::StringArray a = literal ({ "", "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "3/128", "3/64",
                                                  "3/32", "3/16", "1/48", "1/24", "1/12", "1/6", "1/3", "3/8", "1/2" });
    return a;
}

// Seventeen entries, equal in text and order to the first 17 of list_numLFOClockdividers: plain
// lengths at 1 to 6, those with a 3 on top at 7 to 10, then the triplet values and 2/3, and 3/4 at
// 16. An entry added at the end here would end that agreement, because the LFO list has 1/1 at 17.
const juce::StringArray& list_numDelayClockdividers()
{
    static const juce::StringArray a = literal ({ "Off", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "3/64", "3/32",
                                                  "3/16", "3/8", "1/24", "1/12", "1/6", "1/3", "2/3", "3/4" });
    return a;
}

// Twenty-two entries, 0 to 21. Up to 16 they match list_numDelayClockdividers; 17 to 21 add
// whole-note lengths that double at each step, from 1/1 to 16/1, so index i there stands for 2 to
// the power of i - 17. The order as a whole is by group and not by length: 1/2 is 6, while the
// shorter 3/64 is 7.
const juce::StringArray& list_numLFOClockdividers()
{
    static const juce::StringArray a =
        literal ({ "Off",  "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "3/64", "3/32", "3/16", "3/8",
                   "1/24", "1/12", "1/6",  "1/3",  "2/3", "3/4", "1/1", "2/1",  "4/1",  "8/1",  "16/1" });
    return a;
}

// Seven sources with no Off, so 0 is already "Pos Triangle". Noise at 3 and the inputs at 4 to 6
// have the same numbers as in list_vocoderMode; the entries at 0 to 2 differ between the two.
const juce::StringArray& list_oscFMMode()
{
    static const juce::StringArray a =
        literal ({ "Pos Triangle", "Triangle", "Wave", "Noise", "In L", "In L+R", "In R" });
    return a;
}

// Two entries of its own, 0 and 1. They share no text with list_oscFMMode, so an index valid
// there, such as 3 for Noise, has no text here.
const juce::StringArray& list_oscFMModeWaveTable()
{
    static const juce::StringArray a = literal ({ "FreqMod", "PhaseMod" });
    return a;
}

// Six entries whose stage count is the index plus 1: 0 is one stage and 5 is six. The first text
// is singular, "1 Stage", so building the texts from the number alone would not give the same
// strings.
const juce::StringArray& list_phaserMode()
{
    static const juce::StringArray a =
        literal ({ "1 Stage", "2 Stages", "3 Stages", "4 Stages", "5 Stages", "6 Stages" });
    return a;
}

// Off, Reverb, then the feedback modes at 2 and 3. The number in a feedback text is the index
// minus 1. This list gives the mode; the kind of room is in list_reverbType.
const juce::StringArray& list_reverbMode()
{
    static const juce::StringArray a = literal ({ "Off", "Reverb", "Feedback 1", "Feedback 2" });
    return a;
}

// Four rooms, 0 to 3, from Ambience to Hall. There is no Off here, since list_reverbMode has that
// entry at 0.
const juce::StringArray& list_reverbType()
{
    static const juce::StringArray a = literal ({ "Ambience", "Small Room", "Large Room", "Hall" });
    return a;
}

// Fifteen entries, 0 to 14. It runs close to list_NameDistortionModes up to 9, with "Middle" for
// "Medium" at 3 and no "Old" at 8 and 9. From 10 on they part: 10 is "Rate+Follow" here and "Low
// Pass" there. Each "+Follow" entry comes right after its plain form, at 10, 12 and 14.
const juce::StringArray& list_satCurve()
{
    static const juce::StringArray a =
        literal ({ "Off", "Light", "Soft", "Middle", "Hard", "Digital", "Wave Shaper", "Rectifier", "Bit Reducer",
                   "Rate Reducer", "Rate+Follow", "Low Pass", "Low+Follow", "High Pass", "High+Follow" });
    return a;
}

// Square is 0 and Triangle is 1. Triangle is also 1 in list_delayLfoShape, but 0 is Sine there, so
// the two lists are not interchangeable.
const juce::StringArray& list_suboscShape()
{
    static const juce::StringArray a = literal ({ "Square", "Triangle" });
    return a;
}

// Six clock values in rising order. From index 1 on, the index is the number of sixteenths, so 3
// reads "3/16"; 0 is the exception with 1/32. The texts are left unreduced, "2/16" and "4/16", so
// a search for "1/8" or "1/4" finds nothing in this list.
const juce::StringArray& list_tapeDelayClock()
{
    static const juce::StringArray a = literal ({ "1/32", "1/16", "2/16", "3/16", "4/16", "5/16" });
    return a;
}

// Eight entries whose voice count is the index plus 1: Off is 0, for one voice, Twin is 1, for
// two, and from there the text is the count, so index 2 reads "3" and 7 reads "8". Reading a
// numeric text as the index would be one too high.
const juce::StringArray& list_unisonMode()
{
    static const juce::StringArray a = literal ({ "Off", "Twin", "3", "4", "5", "6", "7", "8" });
    return a;
}

// Seven entries with Off at 0. Oscillator and Osc Hold follow, then Noise at 3 and the inputs at 4
// to 6, left, both, right.
const juce::StringArray& list_vocoderMode()
{
    static const juce::StringArray a = literal ({ "Off", "Oscillator", "Osc Hold", "Noise", "In L", "In L+R", "In R" });
    return a;
}

// Numbers run from 0 to 127, so each seven-bit value has a text. The entries "88", "107", "112"
// and "119" stand at exactly those indices and keep the later ones in place; removing one would
// shift what follows. The amounts of one slot are not always neighbours: slot 3 has 85 to 87, but
// slot 6 has 122, 75 and 10 for amounts 1 to 3. A slot's targets therefore need a lookup and not
// arithmetic.
const juce::StringArray& list_modmatrixDest()
{
    static const juce::StringArray a = literal ({ "Off",
                                                  "Patch Volume",
                                                  "Osc 1 Interpolation",
                                                  "Panorama",
                                                  "Transpose",
                                                  "Portamento",
                                                  "Osc 1 Shape/Index",
                                                  "Osc 1 Pulse Width",
                                                  "Osc 1 Wave Select",
                                                  "Osc 1 Pitch",
                                                  "Slot 6 Amount 3",
                                                  "Osc 2 Shape/Index",
                                                  "Osc 2 Pulse Width",
                                                  "Osc 2 Wave Select",
                                                  "Osc 2 Pitch",
                                                  "Osc 2 Detune",
                                                  "Osc 2 FM Amount",
                                                  "FiltEnv > Osc 2 Pitch",
                                                  "FiltEnv>FM/Sync",
                                                  "Osc 2 Interpolation",
                                                  "Osc Balance",
                                                  "Sub Osc Volume",
                                                  "Osc Volume",
                                                  "Noise Volume",
                                                  "Filter 1 Cutoff",
                                                  "Filter 2 Cutoff",
                                                  "Filter 1 Resonance",
                                                  "Filter 2 Resonance",
                                                  "Filter 1 Env Amount",
                                                  "Filter 2 Env Amount",
                                                  "Slot 5 Amount 2",
                                                  "Slot 5 Amount 3",
                                                  "Filter Balance",
                                                  "Filter Env Attack",
                                                  "Filter Env Decay",
                                                  "Filter Env Sustain",
                                                  "Filter Env Slope",
                                                  "Filter Env Release",
                                                  "Amp Env Attack",
                                                  "Amp Env Decay",
                                                  "Amp Env Sustain",
                                                  "Amp Env Slope",
                                                  "Amp Env Release",
                                                  "LFO 1 Rate",
                                                  "LFO 1 Contour",
                                                  "LFO 1>Osc 1 Pitch",
                                                  "LFO 1>Osc 2 Pitch",
                                                  "LFO 1>Pulse Width",
                                                  "LFO 1>Resonance",
                                                  "LFO 1>Filter Gain",
                                                  "LFO 2 Rate",
                                                  "LFO 2 Contour",
                                                  "LFO 2>Shape",
                                                  "LFO 2>FM Amount",
                                                  "LFO 2>Cutoff 1",
                                                  "LFO 2>Cutoff 2",
                                                  "LFO 2>Panorama",
                                                  "LFO 3 Rate",
                                                  "LFO 3 Assign Amt",
                                                  "Unison Detune",
                                                  "Pan Spread",
                                                  "Unison LFO Phase",
                                                  "Chorus Mix",
                                                  "Chorus Mod Rate",
                                                  "Chorus Mod Depth",
                                                  "Chorus Delay",
                                                  "Chorus Feedback",
                                                  "Delay Send",
                                                  "Delay Time",
                                                  "Delay Feedback",
                                                  "Delay Mod Rate",
                                                  "Delay Mod Depth",
                                                  "Reverb Send",
                                                  "Osc 1 Wavetable Index",
                                                  "Osc 2 Wavetable Index",
                                                  "Slot 6 Amount 2",
                                                  "Slot 4 Amount 2",
                                                  "Slot 4 Amount 3",
                                                  "Filterbank Reso",
                                                  "Filterbank Poles",
                                                  "Slot 2 Amount 3",
                                                  "Filterbank Slope",
                                                  "Slot 1 Amount 1",
                                                  "Slot 2 Amount 1",
                                                  "Slot 2 Amount 2",
                                                  "Slot 3 Amount 1",
                                                  "Slot 3 Amount 2",
                                                  "Slot 3 Amount 3",
                                                  "88",
                                                  "Punch Intensity",
                                                  "Ring Modulator",
                                                  "Noise Color",
                                                  "Delay Coloration",
                                                  "Slot 1 Amount 2",
                                                  "Slot 1 Amount 3",
                                                  "Distortion Intensity",
                                                  "Filterbank Freq",
                                                  "Osc 3 Volume",
                                                  "Osc 3 Pitch",
                                                  "Osc 3 Detune",
                                                  "LFO 1 Assign Amt",
                                                  "LFO 2 Assign Amt",
                                                  "Phaser Mix",
                                                  "Phaser Mod Rate",
                                                  "Phaser Mod Depth",
                                                  "Phaser Frequency",
                                                  "Phaser Feedback",
                                                  "107",
                                                  "Reverb Time",
                                                  "Reverb Damping",
                                                  "Reverb Color",
                                                  "Reverb PreDelay",
                                                  "112",
                                                  "Surround Balance",
                                                  "Arp Note Length",
                                                  "Arp Swing Factor",
                                                  "Arp Pattern",
                                                  "EQ Mid Gain",
                                                  "EQ Mid Frequency",
                                                  "119",
                                                  "Slot 4 Amount 1",
                                                  "Slot 5 Amount 1",
                                                  "Slot 6 Amount 1",
                                                  "Osc 1 F-Shift",
                                                  "Osc 2 F-Shift",
                                                  "Osc 1 F-Spread",
                                                  "Osc 2 F-Spread",
                                                  "Distortion Mix" });
    return a;
}

// Also 128 entries, 0 to 127, but with numbers of its own: Panorama is 16 here and 3 in
// list_modmatrixDest, and Patch Volume is 14 against 1. Some texts differ for similar targets as
// well, such as "Filterbank Frequency" here and "Filterbank Freq" there, so neither the index nor
// the text carries over. The two effect sends lie far apart, delay at 27 and reverb at 118.
const juce::StringArray& list_softknobDest()
{
    static const juce::StringArray a = literal ({ "Off",
                                                  "Modulation Wheel",
                                                  "Breath",
                                                  "Control 03",
                                                  "Foot Pedal",
                                                  "Data Entry",
                                                  "Balance",
                                                  "Control 09",
                                                  "Expression",
                                                  "Control 12",
                                                  "Control 13",
                                                  "Control 14",
                                                  "Control 15",
                                                  "Control 16",
                                                  "Patch Volume",
                                                  "Channel Volume",
                                                  "Panorama",
                                                  "Transpose",
                                                  "Portamento",
                                                  "Unison Detune",
                                                  "Unison Spread",
                                                  "Unison LFO Phase",
                                                  "Chorus Mix",
                                                  "Chorus Rate",
                                                  "Chorus Depth",
                                                  "Chorus Delay",
                                                  "Chorus Feedback",
                                                  "Effect Send (Delay)",
                                                  "DelayTime",
                                                  "Delay Feedback",
                                                  "Delay Rate",
                                                  "Delay Depth",
                                                  "Osc 1 Wave Select",
                                                  "Osc 1 Pulse Width",
                                                  "Osc 1 Pitch",
                                                  "Osc 1 Key Follow",
                                                  "Osc 2 Wave Select",
                                                  "Osc 2 Pulse Width",
                                                  "FiltEnv > Osc 2 Pitch",
                                                  "FiltEnv > FM Amount",
                                                  "Osc 2 Key Follow",
                                                  "Noise Volume",
                                                  "Filter 1 Resonance",
                                                  "Filter 2 Resonance",
                                                  "Filter 1 Env Amount",
                                                  "Filter 2 Env Amount",
                                                  "Filter 1 Key Follow",
                                                  "Filter 2 Key Follow",
                                                  "LFO 1 Contour",
                                                  "LFO 1 > Osc 1",
                                                  "LFO 1 > Osc 2",
                                                  "LFO 1 > Pulse Width",
                                                  "LFO 1 > Resonance",
                                                  "LFO 1 > Filter Gain",
                                                  "LFO 2 Contour",
                                                  "LFO 2 > Shape",
                                                  "LFO 2 > Fm Amount",
                                                  "LFO 2 > Cutoff 1",
                                                  "LFO 2 > Cutoff 2",
                                                  "LFO 2 > Panorama",
                                                  "LFO 3 Rate",
                                                  "LFO 3 > Assign Amt",
                                                  "Bend Up",
                                                  "Bend Down",
                                                  "Aftertouch",
                                                  "Velo > FM Amount",
                                                  "Velo > Filt 1 Env Amt",
                                                  "Velo > Filt 2 Env Amt",
                                                  "Velo > Resonance 1",
                                                  "Velo > Resonance 2",
                                                  "Velo > Volume",
                                                  "Velo > Panorama",
                                                  "Assign 1 Amount 1",
                                                  "Assign 2 Amount 1",
                                                  "Assign 2 Amount 2",
                                                  "Assign 3 Amount 1",
                                                  "Assign 3 Amount 2",
                                                  "Assign 3 Amount 3",
                                                  "ClockTempo",
                                                  "InputThru",
                                                  "Osc Initial Phase",
                                                  "Punch Intensity",
                                                  "Ring Modulator",
                                                  "Noise Color",
                                                  "Delay Coloration",
                                                  "Analog Boost Int",
                                                  "Analog Boost Tune",
                                                  "Distortion Intensity",
                                                  "Filterbank Frequency",
                                                  "Osc 3 Volume",
                                                  "Osc 3 Pitch",
                                                  "Osc 3 Detune",
                                                  "LFO 1 > Assign Amt",
                                                  "LFO 2 > Assign Amt",
                                                  "Phaser Mix",
                                                  "Phaser Rate",
                                                  "Phaser Depth",
                                                  "Phaser Frequency",
                                                  "Phaser Feedback",
                                                  "Phaser Spread",
                                                  "Reverb Decay",
                                                  "Reverb Damping",
                                                  "Reverb Coloration",
                                                  "Reverb Feedback",
                                                  "Surround Balance",
                                                  "Arp Mode",
                                                  "Arp Pattern",
                                                  "Arp Resolution",
                                                  "Arp Note Length",
                                                  "Arp Swing",
                                                  "Arp Octaves",
                                                  "Arp Hold",
                                                  "EQ Mid Gain",
                                                  "EQ Mid Frequency",
                                                  "EQ Mid Q-Factor",
                                                  "Assign 4 Amount 1",
                                                  "Assign 5 Amount 1",
                                                  "Assign 6 Amount 1",
                                                  "Effect Send (Revb)",
                                                  "Osc 1 Local Detune",
                                                  "Osc 2 Local Detune",
                                                  "Osc 1 F-Shift",
                                                  "Osc 2 F-Shift",
                                                  "Osc 1 F-Spread",
                                                  "Osc 2 F-Spread",
                                                  "Osc 1 Interpolation",
                                                  "Osc 2 Interpolation",
                                                  "Filter Bank Mix" });
    return a;
}

// Short labels, 88 of them, 0 to 87. Indices 9 to 70, Attack to Warp, are alphabetical when case
// is ignored; the entries before and after are not, so a binary search over the list would fail.
// "vf" is 71, and Bite at 72 starts the last group. A new label sorted into the alphabet would
// renumber those behind it, whereas one added after Speaker leaves the rest alone.
const juce::StringArray& list_softknobName()
{
    static const juce::StringArray a = literal (
        { "~Para",    "+3rds",   "+4ths",   "+5ths",   "+7ths",   "+Octave",  "Brim",    "ArpMode",       "ArpOct",
          "Attack",   "Balance", "Chorus",  "Cutoff",  "Decay",   "Delay",    "Depth",   "Destroy",       "Detune",
          "Disolve",  "Distort", "Dive",    "Effects", "Elevate", "Energy",   "EqHigh",  "EqLow",         "EqMid",
          "Fast",     "Fear",    "Filter",  "FM",      "Glide",   "Hold",     "Hype",    "Infect",        "Length",
          "Mix",      "Morph",   "Mutate",  "Noise",   "Open",    "Orbit",    "Pan",     "Phaser",        "Phatter",
          "Pitch",    "Pulsate", "Push",    "PWM",     "Rate",    "Release",  "Reso",    "Reverb",        "Scream",
          "Shape",    "Sharpen", "Slow",    "Soften",  "Speed",   "SubOsc",   "Sustain", "Sweep",         "Swing",
          "Tempo",    "Thinner", "Tone",    "Tremolo", "Vibrato", "WahWah",   "Warmth",  "Warp",          "vf",
          "Bite",     "Flanger", "RingMod", "Punch",   "Fuzz",    "Modulate", "Party!",  "Interpolation", "F-Shift",
          "F-Spread", "Bush",    "Muscle",  "Sack",    "Vowel",   "Comb",     "Speaker" });
    return a;
}

// One hundred names, 0 to 99, from Sine to Domina7rix. The source has seven names to a row, so a
// name's index is seven times its row plus its column, both counted from 0: "Sundial 1" is in row
// 9, column 1, which gives 64. The last row holds only two, 98 and 99. The spellings are the names
// themselves, so a search by text has to use them as they stand.
const juce::StringArray& list_wavetablesNames()
{
    static const juce::StringArray a = literal (
        { "Sine",         "HarmncSweep", "Glass Sweep",  "Draw Bars",   "Clusters",    "Insine Out",  "Landing",
          "Liquid Metal", "Opposition",  "Overtunes 1",  "Overtunes 2", "Scale Trix",  "Sine Rider",  "Sqr Series",
          "Upsine Down",  "Thumbs Up",   "Waterphone",   "E-Chime",     "Tinkabell",   "Bellfizz",    "Bellentine",
          "Robot Wars",   "Alternator",  "Finger Bass",  "Fizzybar",    "Flutes",      "HP Love",     "Majestix",
          "Hotch Potch",  "Resynater",   "Smooth Rough", "Sawsalito",   "Bells 1",     "Bells 2",     "SportReport",
          "Metal Guru",   "Bat Cave",    "Acetate",      "Buzzbizz",    "Buzzpartout", "Vanish",      "Overbones",
          "Pulsechecker", "Stratosfear", "Sooty Sweep",  "Throaty",     "Didgitalis",  "Evil",        "Chords",
          "FM Grit",      "Bellsarnie",  "Octavius",     "Eat Pulse",   "Sinzin",      "Sine System", "Clip Sweep",
          "Roughage",     "Waving",      "Pling Saw",    "E-Peas",      "Bump Sweep",  "Filter Sqr",  "Fourmant",
          "Formantera",   "Sundial 1",   "Sundial 2",    "Sundial 3",   "Clipdial 1",  "Clipdial 2",  "Voxonix",
          "Solenoid",     "KlingKlang",  "Violator",     "Potassium",   "Pile Up",     "Tincanali",   "Sniper",
          "Squeezy",      "Decomposer",  "Morfants",     "Pingvox",     "Adenoids",    "Nasal",       "Partialism",
          "TableDance",   "Cascade",     "Prismism",     "Friction",    "Robotix",     "Whizzfizz",   "Spangly",
          "Fluxbin",      "Fiboglide",   "Fibonice",     "Fibonasty",   "Penetrator",  "Blinder",     "Element 5",
          "Bad Signs",    "Domina7rix" });
    return a;
}

// Has 128 texts, 0 to 127, in four stretches. Off is 0. Up to 35 the level climbs steeply at
// first, about 6 dB for each doubling: 8 is -28.1dB and 16 is -22.1dB. From 36 to 95 it is linear,
// (index - 96) / 4 dB, so 40 gives -14.0dB. From 96 on the texts have two figures, the first
// staying at 0 while the second falls from 0dB to -24.0dB at 126, and 127 reads "Effect".
const juce::StringArray& list_send()
{
    static const juce::StringArray a = literal (
        { "Off",       "-46.2dB",   "-40.2dB",   "-36.6dB",   "-34.1dB",   "-32.2dB",   "-30.6dB",   "-29.3dB",
          "-28.1dB",   "-27.1dB",   "-26.2dB",   "-25.4dB",   "-24.6dB",   "-23.9dB",   "-23.3dB",   "-22.7dB",
          "-22.1dB",   "-21.6dB",   "-21.1dB",   "-20.6dB",   "-20.6dB",   "-19.7dB",   "-19.3dB",   "-18.9dB",
          "-18.6dB",   "-18.2dB",   "-17.9dB",   "-17.6dB",   "-17.2dB",   "-16.9dB",   "-16.6dB",   "-16.4dB",
          "-16.1dB",   "-15.8dB",   "-15.6dB",   "-15.3dB",   "-15.0dB",   "-14.75dB",  "-14.5dB",   "-14.25dB",
          "-14.0dB",   "-13.75dB",  "-13.5dB",   "-13.25dB",  "-13.0dB",   "-12.75dB",  "-12.5dB",   "-12.25dB",
          "-12.0dB",   "-11.75dB",  "-11.5dB",   "-11.25dB",  "-11.0dB",   "-10.75dB",  "-10.5dB",   "-10.25dB",
          "-10.0dB",   "-9.75dB",   "-9.5dB",    "-9.25dB",   "-9.0dB",    "-8.75dB",   "-8.5dB",    "-8.25dB",
          "-8.0dB",    "-7.75dB",   "-7.5dB",    "-7.25dB",   "-7.0dB",    "-6.75dB",   "-6.5dB",    "-6.25dB",
          "-6.0dB",    "-5.75dB",   "-5.5dB",    "-5.25dB",   "-5.0dB",    "-4.75dB",   "-4.5dB",    "-4.25dB",
          "-4.0dB",    "-3.75dB",   "-3.5dB",    "-3.25dB",   "-3.0dB",    "-2.75dB",   "-2.5dB",    "-2.25dB",
          "-2.0dB",    "-1.75dB",   "-1.5dB",    "-1.25dB",   "-1.0dB",    "-0.75dB",   "-0.5dB",    "-0.25dB",
          "0/0dB",     "0/-0.3dB",  "0/-0.6dB",  "0/-0.9dB",  "0/-1.2dB",  "0/-1.5dB",  "0/-1.8dB",  "0/-2.1dB",
          "0/-2.5dB",  "0/-2.9dB",  "0/-3.3dB",  "0/-3.7dB",  "0/-4.1dB",  "0/-4.5dB",  "0/-5.0dB",  "0/-5.5dB",
          "0/-6.0dB",  "0/-6.6dB",  "0/-7.2dB",  "0/-7.8dB",  "0/-8.5dB",  "0/-9.3dB",  "0/-10.1dB", "0/-11.0dB",
          "0/-12.0dB", "0/-13.2dB", "0/-14.5dB", "0/-16.1dB", "0/-18.1dB", "0/-20.6dB", "0/-24.0dB", "Effect" });
    return a;
}

} // namespace

namespace valuelists
{
// Compares the key with each name in turn and returns the address of the matching static, or null
// for an unknown key, so the result needs a test before use. The caller does not own the list and
// must not delete it; the pointer stays valid until the statics are destroyed at program exit.
// Only the list that matches is built. A new list needs both its function above and a line here,
// because nothing else connects the two.
const juce::StringArray* literalList (const juce::String& key)
{
    // The one key that differs from its function's name after "list_"; the other keys repeat that
    // part letter for letter.
    if (key == "0-16OnOff")
        return &list_0_16OnOff();
    // The comparison respects case, and this key starts with a capital N. "nameDistortionModes"
    // would fall through to the null at the end.
    if (key == "NameDistortionModes")
        return &list_NameDistortionModes();
    if (key == "OnOff")
        return &list_OnOff();
    if (key == "arpModes")
        return &list_arpModes();
    if (key == "category")
        return &list_category();
    if (key == "characters")
        return &list_characters();
    if (key == "chorusType")
        return &list_chorusType();
    if (key == "controlSmoothMode")
        return &list_controlSmoothMode();
    if (key == "delayLfoShape")
        return &list_delayLfoShape();
    if (key == "delayMode")
        return &list_delayMode();
    if (key == "delayRatio")
        return &list_delayRatio();
    if (key == "delayType")
        return &list_delayType();
    if (key == "filter1Mode")
        return &list_filter1Mode();
    if (key == "filter2Mode")
        return &list_filter2Mode();
    if (key == "filterBankType")
        return &list_filterBankType();
    if (key == "filterRouting")
        return &list_filterRouting();
    if (key == "filterSelect")
        return &list_filterSelect();
    if (key == "inputFollowerMode")
        return &list_inputFollowerMode();
    if (key == "keyMode")
        return &list_keyMode();
    if (key == "lfoDest")
        return &list_lfoDest();
    if (key == "lfoMode")
        return &list_lfoMode();
    if (key == "linExp")
        return &list_linExp();
    if (key == "modmatrixSource")
        return &list_modmatrixSource();
    if (key == "nameInputMode")
        return &list_nameInputMode();
    if (key == "nameInputSelectLeftRight")
        return &list_nameInputSelectLeftRight();
    if (key == "nameOscillator12Mode")
        return &list_nameOscillator12Mode();
    if (key == "negPos")
        return &list_negPos();
    // The three clock lists have separate keys because their numbering differs: index 17 is 1/2
    // for the arpeggiator, 1/1 for the LFOs, and past the end for the delay.
    if (key == "numArpClockdividers")
        return &list_numArpClockdividers();
    if (key == "numDelayClockdividers")
        return &list_numDelayClockdividers();
    if (key == "numLFOClockdividers")
        return &list_numLFOClockdividers();
    if (key == "oscFMMode")
        return &list_oscFMMode();
    // This key begins with the whole of the one before it. Both are found whatever the order of
    // the tests, since == compares complete strings; a prefix test would confuse them.
    if (key == "oscFMModeWaveTable")
        return &list_oscFMModeWaveTable();
    if (key == "phaserMode")
        return &list_phaserMode();
    if (key == "reverbMode")
        return &list_reverbMode();
    if (key == "reverbType")
        return &list_reverbType();
    if (key == "satCurve")
        return &list_satCurve();
    if (key == "suboscShape")
        return &list_suboscShape();
    if (key == "tapeDelayClock")
        return &list_tapeDelayClock();
    if (key == "unisonMode")
        return &list_unisonMode();
    if (key == "vocoderMode")
        return &list_vocoderMode();
    // The tests from here on are out of alphabetical order, which has no effect on the result: the
    // keys are distinct, so at most one can match.
    if (key == "modmatrixDest")
        return &list_modmatrixDest();
    if (key == "softknobDest")
        return &list_softknobDest();
    if (key == "softknobName")
        return &list_softknobName();
    if (key == "wavetablesNames")
        return &list_wavetablesNames();
    if (key == "send")
        return &list_send();
    // Reached also by an empty key. Null keeps "no such list" apart from a list that exists, which
    // is never null.
    return nullptr;
}
} // namespace valuelists

} // namespace brvl_wavelorn
