/*
 * Builds the five voicing tables of the piano model and the descriptor the piano types share. A
 * getter fills a zeroed table on its first call: it writes its own rows up to slot 94, a helper
 * for the uprights or the grands fills the middle from a few arguments, and the grands add further
 * rows up to slot 192. The finished table is a static, so a pointer into it stays valid while the
 * program runs. Slot numbers are the contract with the model that reads them: a value may change,
 * its place may not.
 */
#include "modules/physical/PianoVoicings.h"

#include <initializer_list>

namespace brimvale::physical
{
namespace
{
// Writes consecutive values from `position` on.
struct VoicingWriter
{
    // Starts at zero, so a slot that no row writes reads as 0. The uprights depend on this for
    // everything above slot 135.
    PianoVoicingTable table {};
    VoicingWriter& at (int position, std::initializer_list<double> values)
    {
        // Nothing checks the row length. Each row names its own start, so an eighth value in the
        // row at 7 would land in slot 14 and be overwritten by the next row, while a missing one
        // would leave a 0 in slot 13. Past slot 192 the write would leave the array.
        for (double v : values)
            table[(size_t) position++] = v;
        return *this;
    }
};

// Positions 95-135 that the three uprights share or differ in by a handful of values.
struct UprightTail
{
    // The getters fill this by position, so swapping two of the double fields silently changes
    // what their lists mean. highestDamped is the one int, and brace initialisation refuses a
    // floating-point value there.
    double bodyAmplitude, thumpLevel, thumpCentre, thumpQ, thumpDecay, hammerLevel, hammerDecay;
    double damperBase, damperPerKHz;
    int highestDamped;
    double levelOffset;
};

void writeTail (VoicingWriter& w, const UprightTail& t)
{
    // The rows join without gaps: 95 + 4 = 99, 99 + 10 = 109, 109 + 10 = 119, and the 17 values
    // from 119 end at slot 135. Slot 133 carries two packed integers, so it has to be read through
    // unpackInt32Pair and makes no sense as a number.
    w.at (95, { 9, 30, 1500, 1.2 })
        .at (99, { 58.3, 73.5, 77.8, 82.5, 87.3, 103.8, 116.8, 123.5, 130.9, 138.8 })
        .at (109, { 0.55, 1, 1, 0.9, 0.7, 0.7, 0.45, 0.4, 0.35, 0.3 })
        .at (119, { 1.1, 30, 0.14, t.bodyAmplitude, t.thumpLevel, t.thumpCentre, t.thumpQ, t.thumpDecay, t.hammerLevel,
                    6000, t.hammerDecay, t.damperBase, t.damperPerKHz, 0.045, packInt32Pair (t.highestDamped, 0), 0.25,
                    t.levelOffset });
}
} // namespace

const PianoVoicingTable& getFeltVoicing()
{
    // The first caller runs the lambda while C++ makes other threads wait; later calls just return
    // the reference. PianoModule asks for Felt and Hard from beginBlock, so a first build can
    // happen at block start, where it helps that std::array and initializer lists take no heap
    // memory.
    static const PianoVoicingTable table = [] {
        VoicingWriter w;
        // The key tables line up by index with the rising keys in slots 0 to 6, so the third value
        // of the row at 7 belongs to key 48. logKeyTable works on logarithms and needs positive
        // values; the row at 14, with its negative entries, can only be looked up linearly.
        w.at (0, { 24, 36, 48, 60, 72, 84, 96 })
            .at (7, { 0.0001, 8e-05, 0.000105, 0.00033, 0.00087, 0.0017, 0.0038 })
            .at (14, { -7, 2, -2, -1, 1.4, 5.7, 17 })
            .at (21, { 1.7, 1.3, 0.95, 0.62, 0.38, 0.18, 0.055 })
            .at (28, { 0.06, 0.03, 0.012, 0.0063, 0.0045, 0.0039, 0.0035 })
            .at (35, { 0.125, 0.125, 0.125, 0.125, 0.12, 0.115, 0.11 })
            .at (42, { 0.55, 0.8, 0.75, 0.6, 0.9, 3, 3.8 })
            .at (49, { 0.9, packInt32Pair (29, 41), -0.3, 0.3, -0.4, 0.05, 0.45 })
            .at (56, { 0.006, 0.0049, 0.0036, 0.00297, 0.0026, 0.0023, 0.0022 })
            .at (63, { 18.6, 18.6, 18.6441, 19.8141, 20.9841, 22.1541, 23.3241 })
            .at (70, { 2.5, 0.4 })
            .at (72, { 60, 150, 300, 600, 1200, 2400, 4800, 9600 })
            .at (80, { -23.3, -30.7, -38.2, -41, -42.6, -44, -66.4, -88.9 })
            .at (88, { 6, 7.5, 4.9, 9.4, 10.8, 10.4, 22.9 });
        writeTail (w, { 1.4, 0, 1000, 0.7, 0.03, 0, 0.015, 16, 14, 127, 0 });
        return w.table;
    }();
    return table;
}

const PianoVoicingTable& getMidVoicing()
{
    static const PianoVoicingTable table = [] {
        VoicingWriter w;
        // The keys start an octave above Felt's, so equal columns are not equal keys. The rows at
        // 21, 28, 35 and 56 are Felt's moved one place left with the last value repeated: key 60
        // reads 0.62 in the row at 21 from the third column here and from the fourth in Felt.
        w.at (0, { 36, 48, 60, 72, 84, 96, 108 })
            .at (7, { 8.1e-05, 0.000107, 0.00032, 0.00092, 0.0025, 0.006, 0.014 })
            .at (14, { -2.5, -1, -1, -1, 4, 12, 25 })
            .at (21, { 1.3, 0.95, 0.62, 0.38, 0.18, 0.055, 0.055 })
            .at (28, { 0.03, 0.012, 0.0063, 0.0045, 0.0039, 0.0035, 0.0035 })
            .at (35, { 0.125, 0.125, 0.125, 0.12, 0.115, 0.11, 0.11 })
            .at (42, { 0.4878, 1.466, 1.718, 1.852, 2.739, 1.288, 11.57 })
            .at (49, { 0.7, packInt32Pair (29, 41), -0.15, 0.15, -0.2, 0.025, 0.225 })
            .at (56, { 0.0049, 0.0036, 0.00297, 0.0026, 0.0023, 0.0022, 0.0022 })
            .at (63, { 20.99, 19.75, 20.16, 19.99, 21.8, 23, 24.2 })
            .at (70, { 2.5, 0.4 })
            .at (72, { 35, 70, 140, 300, 700, 1600, 4000, 10000 })
            .at (80, { -30.5, -18.66, -25.67, -37.27, -48.45, -51.16, -53.06, -69.73 })
            .at (88, { -2.135, -0.7422, 3.799, 12.85, 12.86, 24.69, -10.36 });
        writeTail (w, { 0.6088, 0.5445, 350, 0.5, 0.06, 0.0006, 0.1, 7.11, 6.221, 127, 5.1 });
        return w.table;
    }();
    return table;
}

const PianoVoicingTable& getHardVoicing()
{
    static const PianoVoicingTable table = [] {
        VoicingWriter w;
        // The last key is 98, not 96 as in Felt, so the last column of a key table belongs to a
        // different key in the two.
        w.at (0, { 24, 36, 48, 60, 72, 84, 98 })
            .at (7, { 8.5e-05, 4.6e-05, 0.00011, 0.00033, 0.0009, 0.0027, 0.0075 })
            .at (14, { -5, -1, -1, 0, 1.5, 6, 20 })
            .at (21, { 2, 1.5, 1.05, 0.65, 0.38, 0.19, 0.07 })
            .at (28, { 0.06, 0.03, 0.012, 0.0063, 0.0045, 0.0039, 0.0035 })
            .at (35, { 0.125, 0.125, 0.125, 0.125, 0.12, 0.115, 0.11 })
            .at (42, { 0.7667, 1.308, 1.13, 1.379, 3.075, 4.154, 1.595 })
            .at (49, { 1.49e-09, packInt32Pair (28, 44), -0.1, 0.1, -0.12, 0.015, 0.15 })
            .at (56, { 0.01, 0.0095, 0.009, 0.0087, 0.008, 0.0073, 0.0068 })
            .at (63, { 24.8, 22.92, 25.51, 23.56, 25.17, 24.2, 25.3 })
            .at (70, { 2.5, 0.4 })
            .at (72, { 35, 70, 140, 300, 700, 1600, 4000, 10000 })
            .at (80, { -59.31, -33.54, -37.39, -41.32, -41.18, -44.67, -49, -78 })
            .at (88, { 9.541, 8.302, 6.729, 9.259, 5.664, 4.857, 14.38 });
        writeTail (w, { 0.202, 0.4022, 450, 0.5, 0.06, 0, 0.015, 10.83, 9.48, 90, 1.9 });
        return w.table;
    }();
    return table;
}

namespace
{
// Positions 95-135 of the two grands: everything but the listed differences is shared.
void writeGrandMiddle (VoicingWriter& w, double bank2Gain, double thumpLevel, double thumpCentre, double hammerLevel,
                       double hammerCentre, double hammerDecay, double levelOffset)
{
    // Same slot layout as the upright tail, but the last row has 18 values and so also fills slot
    // 136, just below the 137 where the felt grand goes on. The packed pair must stay the
    // fifteenth value of that row to land in slot 133.
    w.at (95, { 9, 30, 1500, 1.2 })
        .at (99, { 52, 66.5, 78, 89.5, 104, 121, 139, 166, 196, 231 })
        .at (109, { 0.6, 1, 0.95, 0.85, 0.75, 0.65, 0.5, 0.42, 0.35, 0.3 })
        .at (119, { 1.3, 34, bank2Gain, 0.22, thumpLevel, thumpCentre, 0.5, 0.06, hammerLevel, hammerCentre, hammerDecay,
                    10.5, 9, 0.04, packInt32Pair (88, 0), 0.35, levelOffset, 0.07 });
}
} // namespace

const PianoVoicingTable& getGrandClearVoicing()
{
    static const PianoVoicingTable table = [] {
        VoicingWriter w;
        w.at (0, { 24, 36, 48, 60, 72, 84, 96 })
            .at (7, { 0.00016, 4.7e-05, 0.00012, 0.00035, 0.00108, 0.003, 0.005 })
            .at (14, { -10, -1, -1, -0.5, 0.5, 4, 12 })
            .at (21, { 2.05, 1.62, 1.12, 0.64, 0.33, 0.165, 0.075 })
            .at (28, { 0.055, 0.026, 0.011, 0.0062, 0.0045, 0.0039, 0.0035 })
            .at (35, { 0.122, 0.122, 0.122, 0.122, 0.117, 0.11, 0.095 })
            .at (42, { 0.36, 0.48, 0.56, 0.72, 1.35, 2.5, 4.2 })
            .at (49, { 0.6, packInt32Pair (23, 41), -0.22, 0.22, -0.28, 0.04, 0.3 })
            .at (56, { 0.0108, 0.0098, 0.0091, 0.0086, 0.0079, 0.0072, 0.0066 })
            .at (63, { 24.4, 22.8, 25.2, 23.4, 24.9, 24, 25 })
            .at (70, { 2.5, 0.4 })
            .at (72, { 35, 70, 140, 300, 700, 1600, 4000, 10000 })
            .at (80, { -54, -31, -36.5, -39.5, -36, -39.5, -48.5, -93 })
            .at (88, { 9.5, 8.3, 6.7, 9, 5.8, 5.2, 13.5 });
        writeGrandMiddle (w, 0.16, 0.36, 420, 0, 6000, 0.015, 1.2);
        // Slots 137 to 157 are not written and stay 0 in this voicing. The rows at 161 and 171 are
        // ten wide and match by index: nine entries each, then a 0 that fills the tenth place. The
        // rows at 181 and 187 pair up the same way, six wide and full here.
        w.at (158, { 0, 300, 1 })
            .at (161, { 21, 24, 30, 36, 42, 48, 93, 96, 108, 0 })
            .at (171, { -1.5, -3, -3, -2, -0.5, 0, 0, -2, -7, 0 })
            .at (181, { 85, 89, 91, 97, 101, 104 })
            .at (187, { 0, -16, -28, -28, -14, -4 });
        return w.table;
    }();
    return table;
}

const PianoVoicingTable& getGrandFeltVoicing()
{
    static const PianoVoicingTable table = [] {
        VoicingWriter w;
        w.at (0, { 21, 30, 42, 57, 72, 87, 105 })
            .at (7, { 0.00015, 7.1e-05, 5.7e-05, 0.000248, 0.00085, 0.00236, 0.0076 })
            .at (14, { -17, -3, -2, -1, 1.5, 4.5, 27 })
            .at (21, { 2.1, 1.75, 1.3, 0.8, 0.38, 0.16, 0.06 })
            .at (28, { 0.06, 0.03, 0.014, 0.0068, 0.0045, 0.0039, 0.0035 })
            .at (35, { 0.122, 0.122, 0.122, 0.122, 0.117, 0.105, 0.09 })
            .at (42, { 0.5, 0.38, 0.91, 1.27, 1.35, 1.25, 1.8 })
            .at (49, { 0.6, packInt32Pair (23, 41), -0.22, 0.22, -0.28, 0.04, 0.3 })
            .at (56, { 0.011, 0.0102, 0.0094, 0.0087, 0.00886, 0.00744, 0.00644 })
            .at (63, { 20.9, 19.25, 20.65, 24.2, 23.5, 27.1, 24.6 })
            .at (70, { 2.5, 0.4 })
            .at (72, { 35, 70, 140, 300, 700, 1600, 4000, 10000 })
            .at (80, { -49.5, -25.9, -26.9, -33.2, -46.7, -47.8, -68.3, -82.6 })
            .at (88, { 3.5, 5.5, 1, -2.8, 7.6, 10.5, 28.8 });
        writeGrandMiddle (w, 0.027, 0.25, 220, 0.05, 1000, 0.08, 2.7);
        // Three more seven-value rows fill 137 to 157. The one at 144 holds zeros and the one at
        // 151 negatives, so neither suits a lookup on logarithms. Further down, the rows at 161
        // and 171 use all ten places, while those at 181 and 187 have four entries and two zeros;
        // a change to one row of a pair needs the same change in its partner.
        w.at (137, { 0.5, 0.5, 0.6, 0.8, 1, 1.2, 1.2 })
            .at (144, { 0, 0, 0, 1.8, 7, 15.6, 2.2 })
            .at (151, { -60, -60, -50, -30, -19.4, 0.8, 6.7 })
            .at (158, { 2500, 3000, 1 })
            .at (161, { 21, 23, 24, 30, 36, 40, 45, 93, 96, 108 })
            .at (171, { -3, -3.5, -6, -7, -4, -2, -0.5, 0, -2, -7 })
            .at (181, { 86, 90, 100, 108, 0, 0 })
            .at (187, { 0, -12, -22, -22, 0, 0 });
        return w.table;
    }();
    return table;
}

ModuleInfo makePianoInfo (const juce::String& id, const juce::String& name, const juce::String& ownText, int sortOrder,
                          bool listed, float afterDefault, int partialsDefault)
{
    ModuleInfo info;
    info.id = id;
    info.name = name;
    info.category = soundGeneration;
    info.sortOrder = sortOrder;
    info.listed = listed;
    // The shared text opens with a space, so ownText should end at its full stop.
    info.description =
        ownText
        + " Hardness is the felt, Brightness opens or closes the top (and hardens or softens the felt with it), Strike "
          "where the hammer hits, Inharm the string stiffness, Unison the detune of the 2-3 strings per note (beats and "
          "the long after-sound), Decay / Damping / Aftersound the losses, Body / Sympathy the case and its slow "
          "sympathetic ring, Damper how the felt dampers stop a released note (0 = they stay up). Env In takes an ADSR "
          "like every generator; unpatched, the piano rings by itself. Partials trades detail for CPU.";
    info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = info.params;
    auto whole = [&p] (const char* pid, const char* pname, float lo, float hi, float def, int row, bool log = false) {
        p.push_back (ParamInfo (pid, pname, lo, hi, def, row, "%", log, 1.0f));
    };
    // The order pushed from here on must stay that of PianoModel::Param, because parameters are
    // read by index: volume is 0, voices is 14. A piano type appends its own parameters after
    // these and counts on starting at 15.
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 2.0f, 1.0f, 0));
    whole ("hardness", "Hardness", 0.0f, 100.0f, 50.0f, 0);
    whole ("strike", "Strike", 40.0f, 250.0f, 100.0f, 0);
    whole ("bright", "Brightness", -100.0f, 100.0f, 0.0f, 0);
    whole ("width", "Width", 0.0f, 100.0f, 80.0f, 0);
    // The one logarithmic range here: 25 to 400 puts the default of 100 at the geometric middle, a
    // quarter at one end and four times at the other.
    whole ("decay", "Decay", 25.0f, 400.0f, 100.0f, 1, true);
    whole ("damping", "Damping", 0.0f, 300.0f, 100.0f, 1);
    whole ("after", "Aftersound", 5.0f, 95.0f, afterDefault, 1);
    whole ("unison", "Unison", 0.0f, 400.0f, 100.0f, 1);
    whole ("inharm", "Inharm", 0.0f, 400.0f, 100.0f, 1);
    whole ("body", "Body", 0.0f, 300.0f, 100.0f, 2);
    whole ("resonance", "Sympathy", 0.0f, 400.0f, 100.0f, 2);
    whole ("damper", "Damper", 0.0f, 200.0f, 100.0f, 2);
    // partialsDefault is an index into this list, not a count: PianoModule passes 3 and so gets
    // 96. The largest choice equals PianoModel::maxPartials.
    auto partials = ParamInfo::makeStepped ("partials", "Partials", { "24", "40", "64", "96", "128" }, partialsDefault, 2);
    partials.modulatable = false;
    p.push_back (partials);
    // The upper limit of 24 goes with the model's 48 note records, two per voice.
    auto voices = ParamInfo ("voices", "Voices", 1.0f, 24.0f, 24.0f, 2, {}, false, 1.0f);
    voices.modulatable = false;
    p.push_back (voices);
    return info;
}
} // namespace brimvale::physical
