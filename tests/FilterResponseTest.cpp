// Magnitude responses of the filter and EQ types, measured with sines, against
// the levels their descriptions promise and against the curve their cards draw.

#include "FilterTestRig.h"
#include "modules/filter/FastTanh.h"

#include <complex>
#include <functional>
#include <utility>

using brimvale::filtertest::ModuleRig;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

// Builds the configured module for one reading. A bad id is reported with EXPECT rather than
// ASSERT, because ASSERT_* expands to a return without a value and so cannot stand in a function
// that returns a rig.
ModuleRig makeRig (const char* id, const Settings& settings, double rate = 48000.0)
{
    ModuleRig rig (id, rate);
    EXPECT_TRUE (rig.valid()) << id;
    // Settings go in as listed. A parameter that a row leaves out keeps the module's default, so
    // changing a default can move the expected number of rows that never name it.
    for (auto& [param, value] : settings)
        rig.set (param, value);
    return rig;
}

// One row of the level table. Rows are filled by position, so a new field belongs at the end with
// a default. Put in the middle it would shift the numbers of existing rows, and as the neighbours
// are all doubles the compiler would not object.
struct LevelCase
{
    const char* what;
    const char* id;
    Settings settings;
    double frequency;
    double expectedDb;
    double toleranceDb;
    // Linear level of the sine. Rows with a large gain lower it to keep the output small where a
    // saturator would flatten the peak: 33.98 dB is a factor of 50, so 0.001 comes out at 0.05,
    // where 0.01 would reach 0.5.
    double amplitude = 0.01;
    // Run-in before the reading. A resonance of quality Q at f builds up with time constant Q /
    // (pi f). Q 150 at 440 Hz gives 0.109 s, so 0.15 s would leave about a quarter of the final
    // level missing, while the 0.8 s of the note lock rows leaves less than 0.1 %.
    double settleSeconds = 0.15;
};

// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of the
// type. A failing row then shows its description instead of a raw byte dump of the struct.
void PrintTo (const LevelCase& c, std::ostream* os) { *os << c.what; }

// Carries only the parameter type; the test body and its table meet through this class name. The
// generated test names number the rows by position, so inserting a row renumbers those after it.
class FilterLevel : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (FilterLevel, MeasuredLevelMatchesTheDesign)
{
    const auto& c = GetParam();
    auto rig = makeRig (c.id, c.settings);
    // The comparison is of gain in dB, so the expected value holds for whatever amplitude a row
    // picks, as long as the module stays linear at that level.
    EXPECT_NEAR (rig.measureGainDb (c.frequency, c.amplitude, c.settleSeconds), c.expectedDb, c.toleranceDb);
}

// Where an -3 dB point of one stage lies for a band-pass of Q 4 around 1 kHz.
const double bandpassEdge = 1000.0 * (std::sqrt (1.0 + 1.0 / 64.0) + 1.0 / 8.0);

// Ladder: resonance 0.5 gives k = 0.5 x 4.4 = 2.2, and 1 / 3.2 is -10.10 dB. Dual filter: peak 5
// means a = 0.5, k = 2 x 0.825 x 0.25 = 0.4125, so 1 / k is 2.42 or 7.69 dB; at 8.9 the product
// 0.0083 lies under the 0.012 floor, so k = 0.024. The shelf EQ notch row's -140 +- 100.1 accepts
// anything from -39.9 to -240.1 dB, which takes in the -240 dB expected for silence. The band-pass
// edge works out at 1132.8 Hz.
INSTANTIATE_TEST_SUITE_P (
    Filters, FilterLevel,
    ::testing::Values (
        LevelCase {
            "svf lowpass is 0 dB at its cutoff at Q 1", "filter.svf", { { "resonance", 0.0f } }, 1000.0, 0.0, 0.2 },
        LevelCase { "svf highpass is 0 dB at its cutoff at Q 1",
                    "filter.svf",
                    { { "resonance", 0.0f }, { "mode", 2.0f } },
                    1000.0,
                    0.0,
                    0.2 },
        LevelCase { "svf bandpass peaks 34 dB at full resonance",
                    "filter.svf",
                    { { "resonance", 1.0f }, { "mode", 1.0f } },
                    1000.0,
                    33.98,
                    0.5,
                    0.001,
                    0.3 },
        LevelCase { "svf highpass is down 36 dB three octaves below",
                    "filter.svf",
                    { { "resonance", 0.0f }, { "mode", 2.0f } },
                    125.0,
                    -36.1,
                    0.6 },
        LevelCase {
            "ladder passes DC at unity without resonance", "filter.ladder", { { "resonance", 0.0f } }, 30.0, 0.0, 0.2 },
        LevelCase {
            "ladder resonance costs 1/(1+k) at DC", "filter.ladder", { { "resonance", 0.5f } }, 30.0, -10.10, 0.3 },
        LevelCase { "ladder 12 dB highpass blocks low frequencies",
                    "filter.ladder",
                    { { "resonance", 0.0f }, { "mode", 2.0f } },
                    30.0,
                    -25.0,
                    0.3 },
        LevelCase { "ladder out vol 0 is silent", "filter.ladder", { { "outputVolume", 0.0f } }, 300.0, -240.0, 1.0 },
        LevelCase {
            "warm ladder input 1 is half level", "filter.warmladder", { { "cutoff", 2000.0f } }, 60.0, -6.02, 0.2 },
        LevelCase { "warm ladder resonance 10 keeps 3.35/5.7 of it",
                    "filter.warmladder",
                    { { "cutoff", 2000.0f }, { "resonance", 10.0f } },
                    60.0,
                    -10.64,
                    0.3 },
        LevelCase { "dual filter defaults pass the audio band", "filter.dualfilter", {}, 1000.0, 0.0, 0.2 },
        LevelCase { "dual filter lowpass at peak 0 is -6 dB at its cutoff",
                    "filter.dualfilter",
                    { { "lpfCutoff", 1000.0f } },
                    1000.0,
                    -6.02,
                    0.3 },
        // The peak knob's damping k = 2 max((1 - 0.35 a)(1 - a)^2, 0.012): the
        // low-pass gives 1 / k at its cutoff.
        LevelCase { "dual filter lowpass at peak 5 is +7.69 dB at its cutoff",
                    "filter.dualfilter",
                    { { "lpfCutoff", 1000.0f }, { "lpfPeak", 5.0f } },
                    1000.0,
                    7.69,
                    0.2,
                    0.001 },
        LevelCase { "dual filter lowpass at peak 8.9 rests on its floor, +32.4 dB at its cutoff",
                    "filter.dualfilter",
                    { { "lpfCutoff", 1000.0f }, { "lpfPeak", 8.9f } },
                    1000.0,
                    32.40,
                    0.3,
                    0.0001,
                    0.3 },
        LevelCase { "multimode BP at full cubic resonance peaks 28 dB",
                    "filter.brimfilter",
                    { { "type", 3.0f }, { "resonance", 1.0f } },
                    2000.0,
                    27.99,
                    0.5,
                    0.001,
                    0.3 },
        LevelCase { "multimode LP24 passes DC without resonance",
                    "filter.brimfilter",
                    { { "resonance", 0.0f } },
                    30.0,
                    0.0,
                    0.2 },
        LevelCase { "bandpass is 0 dB at its centre", "filter.bandpass", {}, 1000.0, 0.0, 0.2 },
        LevelCase { "bandpass gain lifts the band", "filter.bandpass", { { "gain", 24.0f } }, 1000.0, 24.0, 0.2 },
        LevelCase { "bandpass dry/wet 0 passes the input",
                    "filter.bandpass",
                    { { "mix", 0.0f }, { "gain", 24.0f } },
                    3000.0,
                    0.0,
                    0.01 },
        LevelCase { "bandpass 12 dB/oct edge is -3 dB", "filter.bandpass", {}, bandpassEdge, -3.01, 0.2 },
        LevelCase { "bandpass 48 dB/oct keeps about the same width",
                    "filter.bandpass",
                    { { "slope", 3.0f } },
                    bandpassEdge,
                    -3.01,
                    0.35 },
        LevelCase {
            "bandpass 48 dB/oct has steeper skirts", "filter.bandpass", { { "slope", 3.0f } }, 2000.0, -36.0, 3.0 },
        LevelCase { "note lock pulls 445 Hz onto A",
                    "filter.bandpass",
                    { { "freq", 445.0f }, { "q", 150.0f }, { "lock", 2.0f } },
                    440.0,
                    0.0,
                    0.5,
                    0.01,
                    0.8 },
        LevelCase { "note lock leaves no band at the unlocked knob",
                    "filter.bandpass",
                    { { "freq", 466.16f }, { "q", 150.0f }, { "lock", 2.0f } },
                    466.16,
                    -24.8,
                    1.0,
                    0.01,
                    0.8 },
        LevelCase { "comb peaks at its pitch with positive feedback",
                    "filter.combfilter",
                    { { "damping", 100.0f } },
                    220.0,
                    12.6,
                    1.0,
                    0.01,
                    0.3 },
        LevelCase { "comb with negative feedback has no peak at its pitch",
                    "filter.combfilter",
                    { { "damping", 100.0f }, { "feedback", -80.0f } },
                    220.0,
                    -6.6,
                    0.5,
                    0.01,
                    0.3 },
        LevelCase { "comb dry/wet 0 passes the input", "filter.combfilter", { { "dryWet", 0.0f } }, 1000.0, 0.0, 0.01 },
        LevelCase { "bell EQ lifts its band", "filter.belleq", { { "gain1", 12.0f } }, 1000.0, 12.0, 0.2 },
        LevelCase { "bell EQ at 0 dB is flat", "filter.belleq", {}, 3000.0, 0.0, 0.01 },
        LevelCase { "shelf EQ notch removes the mid frequency",
                    "filter.shelfeq",
                    { { "midMode", 1.0f }, { "midGain", 12.0f } },
                    1000.0,
                    -140.0,
                    100.1,
                    0.1,
                    0.3 },
        LevelCase {
            "shelf EQ low shelf lifts the lows", "filter.shelfeq", { { "lowGain", 6.0f } }, 25.0, 6.0, 0.3, 0.01, 0.3 },
        LevelCase { "program EQ low trick bumps below",
                    "filter.programeq",
                    { { "lowBoost", 10.0f }, { "lowAtten", 10.0f } },
                    42.0,
                    6.2,
                    0.4,
                    0.01,
                    0.4 },
        LevelCase { "program EQ low trick at its frequency",
                    "filter.programeq",
                    { { "lowBoost", 10.0f }, { "lowAtten", 10.0f } },
                    60.0,
                    3.9,
                    0.4,
                    0.01,
                    0.4 },
        LevelCase { "program EQ low trick dips above",
                    "filter.programeq",
                    { { "lowBoost", 10.0f }, { "lowAtten", 10.0f } },
                    120.0,
                    -4.7,
                    0.4,
                    0.01,
                    0.4 },
        LevelCase { "program EQ flat costs the tube stage's gain", "filter.programeq", {}, 1000.0, -0.0139, 0.01 },
        // The neighbouring notes' bells add about 2 dB of their skirts.
        LevelCase {
            "pitch lock cuts an unselected note", "fx.pitcheq", { { "nc0", 1.0f } }, 440.0, -25.0, 1.5, 0.01, 0.5 },
        LevelCase {
            "pitch lock keeps a selected note", "fx.pitcheq", { { "nc0", 1.0f } }, 261.63, -1.0, 1.5, 0.01, 0.5 },
        LevelCase { "pitch lock splits deep cuts over two bells",
                    "fx.pitcheq",
                    { { "nc0", 1.0f }, { "dampen", -40.0f } },
                    440.0,
                    -41.0,
                    2.0,
                    0.01,
                    0.5 },
        LevelCase { "pitch lock lifts selected notes",
                    "fx.pitcheq",
                    { { "nc9", 1.0f }, { "boost", 12.0f }, { "dampen", 0.0f } },
                    440.0,
                    12.0,
                    0.5,
                    0.01,
                    0.5 },
        LevelCase {
            "pitch lock with no key passes at its gain", "fx.pitcheq", { { "gain", -6.0f } }, 440.0, -6.0, 0.01 }));

//==============================================================================
struct SlopeCase
{
    const char* what;
    const char* id;
    Settings settings;
    // Both tones must lie well outside the pass band, or the slope has not reached its final
    // value. At 8 and 16 times its cutoff an ideal one-pole stage falls by 10 log10(257 / 65) =
    // 5.97 dB, so four of them give 23.9 dB, close to the nominal 24.
    double lowFrequency, highFrequency; // an octave apart
    // Low reading minus high reading: positive for a low-pass, negative for a high-pass, whose
    // upper tone is the louder one.
    double expectedDropDb;
    double toleranceDb;
};

void PrintTo (const SlopeCase& c, std::ostream* os) { *os << c.what; }

class FilterSlope : public ::testing::TestWithParam<SlopeCase>
{
};

TEST_P (FilterSlope, FallsByItsOrderPerOctave)
{
    const auto& c = GetParam();
    auto rig = makeRig (c.id, c.settings);
    // One rig serves both readings. Declarators are initialised left to right, so the low tone is
    // measured first.
    const double low = rig.measureGainDb (c.lowFrequency), high = rig.measureGainDb (c.highFrequency);
    // Taking the difference cancels any constant gain. The warm ladder's half level at input 1
    // lowers both readings by 6.02 dB and leaves the slope untouched.
    EXPECT_NEAR (low - high, c.expectedDropDb, c.toleranceDb);
}

// With a 250 Hz cutoff the tones sit three and four octaves above it; the high-pass row mirrors
// this with 250 and 500 Hz under a 4 kHz cutoff. The 24 dB ladder and LP24 rows set no mode or
// type, so they also rely on those defaults being the four-pole ones.
INSTANTIATE_TEST_SUITE_P (
    Filters, FilterSlope,
    ::testing::Values (
        SlopeCase { "svf lowpass 12 dB",
                    "filter.svf",
                    { { "cutoff", 250.0f }, { "resonance", 0.0f } },
                    2000.0,
                    4000.0,
                    12.0,
                    1.0 },
        SlopeCase { "ladder 24 dB",
                    "filter.ladder",
                    { { "cutoff", 250.0f }, { "resonance", 0.0f } },
                    2000.0,
                    4000.0,
                    24.0,
                    2.0 },
        SlopeCase { "ladder 12 dB",
                    "filter.ladder",
                    { { "cutoff", 250.0f }, { "resonance", 0.0f }, { "mode", 0.0f } },
                    2000.0,
                    4000.0,
                    12.0,
                    1.0 },
        SlopeCase { "warm ladder 24 dB", "filter.warmladder", { { "cutoff", 250.0f } }, 2000.0, 4000.0, 24.0, 2.0 },
        SlopeCase { "multimode LP12",
                    "filter.brimfilter",
                    { { "cutoff", 250.0f }, { "resonance", 0.0f }, { "type", 0.0f } },
                    2000.0,
                    4000.0,
                    12.0,
                    1.0 },
        SlopeCase { "multimode LP24",
                    "filter.brimfilter",
                    { { "cutoff", 250.0f }, { "resonance", 0.0f } },
                    2000.0,
                    4000.0,
                    24.0,
                    2.0 },
        SlopeCase {
            "dual filter lowpass", "filter.dualfilter", { { "lpfCutoff", 250.0f } }, 2000.0, 4000.0, 12.0, 1.0 },
        SlopeCase {
            "dual filter highpass", "filter.dualfilter", { { "hpfCutoff", 4000.0f } }, 250.0, 500.0, -12.0, 1.0 }));

//==============================================================================
// The card's curve (getFilterResponse) against the sound, at small levels where
// the saturators are linear.
struct CurveCase
{
    const char* what;
    const char* id;
    Settings settings;
    // Comes before the tolerance, so a row that wants a wider tolerance has to spell out the rate
    // as well.
    double rate = 48000.0;
    double toleranceDb = 0.3;
};

void PrintTo (const CurveCase& c, std::ostream* os) { *os << c.what; }

class FilterCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (FilterCurve, CardCurveMatchesTheMeasuredResponse)
{
    const auto& c = GetParam();
    // The highest tone must stay below half of the lowest rate in the table: 15 kHz against 22.05
    // kHz for the 44.1 kHz row.
    for (double f : { 60.0, 250.0, 700.0, 1000.0, 1500.0, 3100.0, 7000.0, 15000.0 })
    {
        // A new rig for each tone, so ringing left by one frequency cannot colour the reading at
        // the next. The curve is read before the sine runs, so the measurement cannot influence
        // it.
        auto rig = makeRig (c.id, c.settings, c.rate);
        const double reported = rig.reportedDb (f);
        // A tenth of the level table's usual amplitude, with twice its run-in, because the same
        // call has to suit resonant settings whose gain at these tones varies widely.
        const double measured = rig.measureGainDb (f, 0.001, 0.3);
        // Deep in the stop band a dB comparison magnifies tiny errors: at -50 dB the 0.001 sine
        // comes out at about 3e-6. From there down the sound only has to be below -40 dB, so a
        // curve at -70 dB with a reading of -55 dB passes.
        if (reported > -50.0)
            EXPECT_NEAR (measured, reported, c.toleranceDb) << c.what << " at " << f << " Hz";
        else
            EXPECT_LT (measured, -40.0) << c.what << " at " << f << " Hz";
    }
}

// The rows with a held-down cutoff check that the card shows the reduced feedback too. For the
// ladder at 15 kHz and resonance 1, one pole has a Nyquist gain of (1 - 0.140) / (1 + 0.140) =
// 0.754, and 4.4 x 0.754^4 = 1.42. A loop gain above one there would not be stable, so the full k
// cannot be in use, and a curve drawn with it would miss the sound.
INSTANTIATE_TEST_SUITE_P (
    Filters, FilterCurve,
    ::testing::Values (
        CurveCase { "svf lowpass", "filter.svf", { { "resonance", 0.7f } } },
        CurveCase { "svf bandpass", "filter.svf", { { "mode", 1.0f }, { "resonance", 0.5f }, { "cutoff", 3000.0f } } },
        CurveCase { "svf highpass at 44.1 kHz", "filter.svf", { { "mode", 2.0f }, { "cutoff", 5000.0f } }, 44100.0 },
        CurveCase { "ladder 24 dB resonant", "filter.ladder", { { "resonance", 0.8f } } },
        CurveCase { "ladder 12 dB highpass", "filter.ladder", { { "mode", 2.0f }, { "cutoff", 700.0f } } },
        CurveCase { "ladder 24 dB highpass",
                    "filter.ladder",
                    { { "mode", 3.0f }, { "cutoff", 300.0f }, { "resonance", 0.3f } } },
        CurveCase {
            "ladder at a held-down high cutoff", "filter.ladder", { { "cutoff", 15000.0f }, { "resonance", 1.0f } } },
        CurveCase { "warm ladder", "filter.warmladder", { { "cutoff", 1200.0f }, { "resonance", 7.0f } } },
        CurveCase { "warm ladder at a held-down high cutoff", "filter.warmladder", { { "resonance", 10.0f } } },
        CurveCase { "dual filter band",
                    "filter.dualfilter",
                    { { "hpfCutoff", 300.0f }, { "lpfCutoff", 4000.0f }, { "hpfPeak", 5.0f }, { "lpfPeak", 6.0f } } },
        CurveCase { "multimode LP12", "filter.brimfilter", { { "type", 0.0f }, { "resonance", 0.6f } } },
        CurveCase { "multimode LP24", "filter.brimfilter", { { "resonance", 0.6f }, { "cutoff", 1500.0f } } },
        CurveCase { "multimode LP24 at a held-down high cutoff",
                    "filter.brimfilter",
                    { { "resonance", 1.0f }, { "cutoff", 20000.0f } } },
        CurveCase { "multimode BP", "filter.brimfilter", { { "type", 3.0f }, { "resonance", 0.5f } } },
        CurveCase { "multimode HP", "filter.brimfilter", { { "type", 4.0f }, { "resonance", 0.5f } } },
        CurveCase { "bandpass 24 dB with gain and mix",
                    "filter.bandpass",
                    { { "slope", 1.0f }, { "q", 2.0f }, { "gain", 6.0f }, { "mix", 70.0f } } },
        CurveCase { "bandpass locked to a scale",
                    "filter.bandpass",
                    { { "lock", 4.0f }, { "root", 2.0f }, { "freq", 1234.0f }, { "q", 1.0f } } },
        CurveCase { "comb filter", "filter.combfilter", { { "feedback", 60.0f }, { "freq", 330.0f } }, 48000.0, 0.4 },
        CurveCase {
            "comb feed-forward", "filter.combfilter", { { "blend", 0.0f }, { "feedback", -70.0f } }, 48000.0, 0.4 },
        CurveCase { "comb blended",
                    "filter.combfilter",
                    { { "blend", 40.0f }, { "dryWet", 60.0f }, { "damping", 20.0f } },
                    48000.0,
                    0.4 },
        CurveCase { "formant A", "filter.formant", { { "resonance", 60.0f } }, 48000.0, 0.4 },
        CurveCase { "formant between I and O",
                    "filter.formant",
                    { { "vowel", 60.0f }, { "size", 5.0f }, { "dryWet", 50.0f }, { "resonance", 50.0f } },
                    48000.0,
                    0.4 },
        CurveCase { "program EQ all in",
                    "filter.programeq",
                    { { "lowBoost", 6.0f },
                      { "lowAtten", 3.0f },
                      { "highBoost", 7.0f },
                      { "highFreq", 2.0f },
                      { "highAtten", 4.0f },
                      { "attFreq", 0.0f },
                      { "output", 3.0f } } },
        CurveCase { "program EQ out", "filter.programeq", { { "lowBoost", 6.0f }, { "eq", 1.0f } } },
        CurveCase { "pitch lock filter",
                    "fx.pitcheq",
                    { { "nc0", 1.0f }, { "nc7", 1.0f }, { "boost", 6.0f }, { "width", 0.1f } } }));

//==============================================================================
// High cutoffs with a resonance whose loop is still stable at Nyquist: the
// ladders keep their full feedback, so card and sound follow the response
// formula of each type with its feedback unlimited.
struct LoopCase
{
    const char* what;
    const char* id;
    Settings settings;
    // Returns the complex response so that the formulas can be written as plain z-domain
    // fractions; the test takes the magnitude. The lambdas have 48000 written into their pole
    // formulas, so they hold for that rate alone.
    std::function<std::complex<double> (double w)> response; // at 48 kHz, w = 2 pi f / rate
};

void PrintTo (const LoopCase& c, std::ostream* os) { *os << c.what; }

class StableHighLoop : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P (StableHighLoop, KeepsItsWholeFeedback)
{
    const auto& c = GetParam();
    // The top tones are the sensitive ones. Near Nyquist the delayed feedback turns positive and
    // the denominator shrinks towards 1 - 0.89 = 0.11, so even a small cut in feedback moves the
    // response by far more than the tolerance. At 100 Hz the response mainly shows the 1 / (1 + k)
    // loss.
    for (double f : { 100.0, 1000.0, 8000.0, 14000.0, 19000.0, 23000.0 })
    {
        // Uses the default rate of makeRig, which has to agree with the 48000 in the line below
        // and in the formulas.
        auto rig = makeRig (c.id, c.settings);
        // Converts Hz to radians per sample: 8 kHz becomes pi / 3, and 24 kHz would be pi.
        const double expected = 20.0 * std::log10 (std::abs (c.response (2.0 * 3.141592653589793 * f / 48000.0)));
        // The card is calculated rather than measured, so it has to meet the formula within 0.02
        // dB; the sound gets 0.3 dB.
        EXPECT_NEAR (rig.reportedDb (f), expected, 0.02) << c.what << " card at " << f << " Hz";
        // The 19 and 23 kHz tones check the card alone.
        if (f <= 14000.0)
            EXPECT_NEAR (rig.measureGainDb (f, 0.001, 0.3), expected, 0.3) << c.what << " sound at " << f << " Hz";
    }
}

// A delay of one sample at angle w, as a unit vector turned back by w. At 12 kHz, w is pi / 2 and
// the result is -j; at Nyquist it is -1, which flips the sign of the feedback.
std::complex<double> zInverse (double w) { return std::polar (1.0, -w); }

// The loop gain quoted for each row must stay below one. A higher resonance or cutoff that pushes
// it past one would bring in the feedback limit, and these formulas leave that out.
INSTANTIATE_TEST_SUITE_P (
    Ladders, StableHighLoop,
    ::testing::Values (
        // k = 3.7 x 0.47; the loop gain at Nyquist is k (p / (2 - p))^4 = 0.89.
        LoopCase { "warm ladder", "filter.warmladder", { { "cutoff", 19000.0f }, { "resonance", 3.7f } },
                   [] (double w) {
                       // The pole for a 19 kHz cutoff is a = 0.083, and g = 0.917 gives each stage
                       // unity gain at DC.
                       const double a = std::exp (-2.0 * 3.141592653589793 * 19000.0 / 48000.0), g = 1.0 - a;
                       // h is the input's half level times a make-up of 0.5 k + 1 that returns
                       // part of the bass lost to feedback. With k = 0 it is 0.5, the -6.02 dB of
                       // the level table. At resonance 10, k is 4.7 and DC comes to 0.5 x 3.35 /
                       // 5.7 = 0.294, or -10.64 dB.
                       const double k = 0.37 * 4.7, h = 0.5 * (0.5 * k + 1.0);
                       // Four equal one-pole stages in series, hence the fourth power.
                       const auto h4 = std::pow (g / (1.0 - a * zInverse (w)), 4);
                       // The extra zInverse in the denominator is the one-sample delay in the
                       // feedback path. Leaving it out would describe a delay-free ladder, whose
                       // response differs most at the high cutoffs used here.
                       return h * h4 / (1.0 + k * zInverse (w) * h4);
                   } },
        // k = 0.36 x 4.4; loop gain 0.88.
        LoopCase { "ladder", "filter.ladder", { { "cutoff", 20000.0f }, { "resonance", 0.36f } },
                   [] (double w) {
                       const double e = std::exp (-2.0 * 3.141592653589793 * 20000.0 / 48000.0), c = 1.0 - e;
                       // The same 4.4 as in the level table, here giving k = 1.584.
                       const double k = 0.36 * 4.4;
                       const auto h4 = std::pow (c / (1.0 - e * zInverse (w)), 4);
                       // No make-up gain, unlike the warm ladder, so DC falls to 1 / 2.584, or
                       // -8.25 dB.
                       return h4 / (1.0 + k * zInverse (w) * h4);
                   } },
        // Cubic curve at 0.7: S = 0.3892; loop gain 0.91.
        LoopCase { "multimode LP24", "filter.brimfilter", { { "cutoff", 20000.0f }, { "resonance", 0.7f } },
                   [] (double w) {
                       // Cutoff as a fraction of the sample rate, not of Nyquist: 0.4167. Both
                       // polynomials below expect this scale.
                       const double n = 20000.0 / 48000.0;
                       // The polynomial bends the cutoff before it enters the exponential. At this
                       // n it is 0.950, which gives c = 0.917, where the plain mapping would give
                       // 0.927.
                       const double c = 1.0 - std::exp (-2.0 * 3.141592653589793 * n
                                                        * (1.873 * n * n * n + 0.4955 * n * n - 0.649 * n + 0.9988));
                       // The terms are 0.7 cubed, squared and plain. The weights add up to one, so
                       // the curve still runs from 0 at resonance 0 to 1 at resonance 1.
                       const double s = 0.8 * 0.343 + 0.12 * 0.49 + 0.08 * 0.7;
                       // The first factor corrects the feedback for the cutoff, 1.080 at this n.
                       // With s x 4.2 = 1.635 the feedback becomes 1.766.
                       const double g = (1.8409 * n - 3.9364 * n * n + 0.9968) * (s * 4.2);
                       const auto h4 = std::pow (c / (1.0 - (1.0 - c) * zInverse (w)), 4);
                       return h4 / (1.0 + g * zInverse (w) * h4);
                   } }));

//==============================================================================
TEST (FastTanh, RationalCurveAndItsLimits)
{
    using brimvale::fastTanh;
    // Exact equality, so that silence stays silence.
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    // The curve is x (27 + x^2) / (27 + 9 x^2). At 3 that is 3 x 36 / 108 = 1, so it meets its
    // limit there without a step.
    EXPECT_FLOAT_EQ (fastTanh (3.0f), 1.0f);
    EXPECT_FLOAT_EQ (fastTanh (-3.0f), -1.0f);
    // Only the clamp gives 1 here; the bare fraction keeps growing and would return about 11.1.
    EXPECT_EQ (fastTanh (100.0f), 1.0f);
    // Infinity has to be clamped before the division, as infinity over infinity would be NaN.
    EXPECT_EQ (fastTanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_NEAR (fastTanh (0.5f), 0.5 * 27.25 / 29.25, 1e-6);
    EXPECT_NEAR (fastTanh (1.0f), 28.0 / 36.0, 1e-6);
    // With the line above this checks that the curve is odd, so it adds no DC offset to a
    // symmetric signal.
    EXPECT_NEAR (fastTanh (-1.0f), -28.0 / 36.0, 1e-6);
}

TEST (BandSplitter, BandsSumBackToTheInput)
{
    // Sum of the three band outputs at 48 kHz with the default splits.
    for (double f = 20.0; f < 20000.0; f *= 1.25)
    {
        // Each tone starts from a new rig, so the filters hold nothing of the previous one.
        ModuleRig rig ("effect.bandsplitter");
        const double w = 2.0 * 3.141592653589793 * f / 48000.0;
        // Half a second of run-in, then at least eight periods or 0.1 s, whichever is longer. At
        // 20 Hz, 0.1 s would be two periods, so eight are used.
        const int settle = 24000, periods = std::max (8, (int) std::ceil (f * 0.1));
        // Rounds the window to whole periods, 19200 samples at 20 Hz. A broken period would leak
        // the product of sine and cosine into the result and shift the level.
        const int n = (int) std::round (periods * 48000.0 / f);
        double re = 0.0, im = 0.0;
        for (int s = 0; s < settle + n; ++s)
        {
            rig.in[0] = { (float) std::sin (w * s), 0.0f };
            const auto& o = rig.step();
            const double sum = o[0].left + o[1].left + o[2].left;
            if (s >= settle)
            {
                // Correlates the sum with both a cosine and a sine, so the level comes out the
                // same whatever phase shift the crossovers add. Only magnitude has to be flat
                // here, not phase.
                re += sum * std::cos (w * s);
                im += sum * std::sin (w * s);
            }
        }
        // A unit sine over n samples correlates to n / 2, so the factor 2 / n brings it back to 1,
        // or 0 dB. The 0.12 dB allowed is about 1.4 % in amplitude.
        const double db = 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / n);
        EXPECT_NEAR (db, 0.0, 0.12) << f << " Hz";
    }
}

// Pins down a known property of the splitter: with the splits almost on top of each other the
// bands no longer sum flat. A change of crossover that alters this shows up here.
TEST (BandSplitter, NearlyCoincidentSplitsLeaveANotch)
{
    double lowest = 0.0;
    // Steps across both splits in 1 Hz, since the notch is narrow and its exact centre is not
    // assumed.
    for (double f = 195.0; f <= 212.0; f += 1.0)
    {
        ModuleRig rig ("effect.bandsplitter");
        rig.set ("split1", 200.0f).set ("split2", 210.0f);
        double sum2 = 0.0;
        // One second each. The tones are whole numbers of Hz, so the window holds whole periods
        // without rounding.
        const int settle = 48000, n = 48000;
        for (int s = 0; s < settle + n; ++s)
        {
            rig.in[0] = { (float) std::sin (2.0 * 3.141592653589793 * f * s / 48000.0), 0.0f };
            const auto& o = rig.step();
            if (s >= settle)
                sum2 += std::pow (o[0].left + o[1].left + o[2].left, 2.0);
        }
        // A mean square, hence 10 log10 rather than 20. A unit sine adds up to n / 2, so 2 sum2 /
        // n is 1 for a flat sum.
        lowest = std::min (lowest, 10.0 * std::log10 (2.0 * sum2 / n));
    }
    // One tone below a tenth of the input amplitude is enough.
    EXPECT_LT (lowest, -20.0);
}

TEST (BandSplitter, DcReachesOnlyTheLowBand)
{
    ModuleRig rig ("effect.bandsplitter");
    for (int s = 0; s < 48000; ++s)
        rig.step (0.5f);
    // The rig keeps its last output frame, so this reads the state after one second of constant
    // input.
    const auto& o = rig.out;
    EXPECT_NEAR (o[0].left, 0.5f, 1e-3);
    EXPECT_NEAR (o[1].left, 0.0f, 1e-3);
    EXPECT_NEAR (o[2].left, 0.0f, 1e-3);
}

// Works on the module directly, as the voice number has to be chosen per call. Voices 2 and 3 take
// turns on different signals, and voice 3 is then compared with a module that ran its signal
// alone.
TEST (BandSplitter, VoicesKeepTheirOwnHistory)
{
    auto m = createModule (getModuleRegistry(), "effect.bandsplitter");
    m->prepare (48000.0);
    StereoFrame in[1], a[3], b[3], fresh[3];
    brimvale::filtertest::TestNoise noise;
    for (int s = 0; s < 500; ++s)
    {
        in[0] = { noise.next(), noise.next() };
        m->processVoice (2, in, a);
        in[0] = { 0.25f, -0.25f };
        m->processVoice (3, in, b);
    }
    // Clearing voice 2 must leave voice 3 alone, so voice 3 gets one more sample afterwards: 500 +
    // 1 = 501.
    m->resetVoice (2);
    in[0] = { 0.25f, -0.25f };
    m->processVoice (3, in, b);

    auto reference = createModule (getModuleRegistry(), "effect.bandsplitter");
    reference->prepare (48000.0);
    // The input still holds the 0.25 / -0.25 frame set above. The count has to match voice 3's 501
    // samples, or the two would be at different points of their settling.
    for (int s = 0; s < 501; ++s)
        reference->processVoice (0, in, fresh);
    for (int k = 0; k < 3; ++k)
    {
        // Exact equality is right because both sides do the same arithmetic on the same input;
        // even a trace of voice 2's noise would show.
        EXPECT_EQ (b[k].left, fresh[k].left);
        EXPECT_EQ (b[k].right, fresh[k].right);
    }
}
} // namespace
