// Stormhold's spectrum functions: the classic shapes' values, each family's
// rules, and parameters that would divide by zero or read past a table.

#include "StormholdTestRig.h"
#include "hosted/stormhold/engine/SpectrumFunctions.h"

using namespace stormhold_test;

namespace
{
// Checks spectra, which are functions from a harmonic number to an amplitude or a phase, in two
// tables of cases. The first test calls each spectrum at one harmonic and compares it with its
// formula written out in the row. The second sums whole frames with harmonicSumFrame from extreme
// parameters and asks for finite samples. Both hold their cases as Spectrum values, so a new case
// is one more row and the loops stay as they are.
constexpr double pi = 3.141592653589793;
} // namespace

// Spectra are called directly here, without building a frame, so a wrong row points at one formula
// and one harmonic.
TEST (StormholdSpectrum, ValuesAtChosenHarmonics)
{
    struct Row
    {
        const char* what;
        Spectrum f;
        int h;
        double expected;
    };
    // With 129 entries the last index is 128: the morph rows at 128 and 129 stand on either side
    // of the table's end, where the value drops to 0.
    std::vector<double> a (129, 1.0), b (129, 3.0), phases (1024, 0.0), rising (129, 0.0);
    // Harmonic 1025 wraps round the 1024 entries to index 1, the one entry that is not 0.
    phases[1] = 0.7;
    // Each entry equals its own index, so a read one place off changes the result.
    for (size_t h = 0; h < rising.size(); ++h)
        rising[h] = (double) h;
    // Floats widened to double, as the spectra take them: 0.2f differs from 0.2 by about 3e-9, far
    // more than the tolerance below.
    const double floor = 0.2f, flatness = 0.25f;
    // Expected values spell out the arithmetic. A quarter of B at harmonic 4 with exponent 0.5 is
    // (0.75 * 1 + 0.25 * 3) / sqrt (4) = 0.75. The cluster at 6 lies six widths from the peak at
    // 3, hence exp (-36), and on the second peak, which weighs 1/2. Drawbars at 1.5 give the first
    // bar in full and harmonic 3 half.
    const std::vector<Row> rows {
        { "saw 1", sawSpectrum(), 1, 2.0 / pi },
        { "saw 2", sawSpectrum(), 2, -1.0 / pi },
        { "square 2", squareSpectrum(), 2, 0.0 },
        { "square 3", squareSpectrum(), 3, 4.0 / (3.0 * pi) },
        { "triangle 3", triangleSpectrum(), 3, -8.0 / (9.0 * pi * pi) },
        { "triangle 5", triangleSpectrum(), 5, 8.0 / (25.0 * pi * pi) },
        { "cosine phase", cosinePhase(), 77, pi / 2.0 },
        { "soft pulse, width 0.5, even", softPulseSpectrum (0.5, 40.0, 0.7f), 4, 0.0 },
        { "soft pulse, no softness", softPulseSpectrum (0.25, 40.0, 0.0f), 1, std::sin (pi * 0.25) * 2.0 / pi },
        { "soft pulse roll-off", softPulseSpectrum (0.25, 40.0, 1.0f), 1, std::sin (pi * 0.25) * 2.0 / pi * std::exp (-3.0 / 160.0) },
        { "morph sine at 1", shapeMorphSpectrum (0, 0.0, 1.0, 0.0f), 1, 1.0 },
        { "morph sine at 3", shapeMorphSpectrum (0, 0.0, 1.0, 0.0f), 3, 0.0 },
        { "morph even fade 1", shapeMorphSpectrum (1, 1.0, 1.0, 1.0f), 2, 0.0 },
        { "morph saw half way", shapeMorphSpectrum (2, 0.5, 1.0, 0.0f), 1, 0.5 * 2.0 / pi + 0.5 * 4.0 / pi },
        { "spectrum morph at 129", spectrumMorph (a, b, 0.5, 0.0), 129, 0.0 },
        { "spectrum morph mix", spectrumMorph (a, b, 0.5, 1.0), 4, 2.0 / 4.0 },
        { "spectrum morph, a quarter of B", spectrumMorph (a, b, 0.25, 0.5), 4, (0.75 * 1.0 + 0.25 * 3.0) / 2.0 },
        { "spectrum morph of a rising table", spectrumMorph (rising, b, 0.0, 1.5), 9, 9.0 / 27.0 },
        { "spectrum morph at 128", spectrumMorph (rising, b, 0.0, 1.0), 128, 1.0 },
        { "gaussian at 400", gaussianSpectrum (399.0, 10.0), 400, 0.0 },
        { "gaussian at 1", gaussianSpectrum (1.0, 10.0), 1, 1.5 },
        { "gaussian off its centre", gaussianSpectrum (10.0, 4.0), 12, std::exp (-0.25) },
        { "gaussian at 1 off its centre", gaussianSpectrum (10.0, 4.0), 1, std::exp (-81.0 / 16.0) + 0.5 },
        { "cluster on its second peak", harmonicClusterSpectrum (3.0, 0.5, 0.2f, 2), 6, floor / 6.0 + std::exp (-36.0) + 0.5 },
        { "cluster between its peaks", harmonicClusterSpectrum (3.0, 0.5, 0.2f, 2), 4, floor / 4.0 + std::exp (-4.0) + std::exp (-4.0) / 2.0 },
        { "cluster of no peaks", harmonicClusterSpectrum (3.0, 0.5, 0.2f, 0), 3, floor / 3.0 },
        { "vowel near its first formant", vowelFormantSpectrum (5.0, 12.0, 2.0, 0.25f), 6,
          (std::exp (-0.25) + 0.6 * std::exp (-(6.0 / 3.2) * (6.0 / 3.2)) + 0.05) * ((1.0 - flatness) / std::sqrt (6.0) + flatness) },
        { "vowel on its second formant", vowelFormantSpectrum (5.0, 12.0, 2.0, 0.25f), 12,
          (std::exp (-12.25) + 0.6 + 0.05) * ((1.0 - flatness) / std::sqrt (12.0) + flatness) },
        { "vowel, flat", vowelFormantSpectrum (5.0, 12.0, 2.0, 1.0f), 5, 1.0 + 0.6 * std::exp (-(7.0 / 3.2) * (7.0 / 3.2)) + 0.05 },
        { "drawbars 1.5: harmonic 1", drawbarSpectrum (1.5, 0.0f, 0.0f), 1, 1.0 },
        { "drawbars 1.5: harmonic 3", drawbarSpectrum (1.5, 0.0f, 0.0f), 3, 0.5 },
        { "drawbars 1.5: harmonic 2", drawbarSpectrum (1.5, 0.0f, 0.0f), 2, 0.0 },
        { "drawbars damped", drawbarSpectrum (9.0, 1.0f, 0.0f), 16, 1.0 / 9.0 },
        { "random phase at 1025", randomPhase (phases), 1025, 0.7 },
        { "table past its end", tableSpectrum ({ 0.0, 0.5 }), 2, 0.0 },
        { "cyclic phase", cyclicTablePhase ({ 0.1, 0.2, 0.3 }), 4, 0.2 },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (row.f (row.h), row.expected, 1.0e-12) << row.what;
}

// Frames are built here because one bad harmonic spreads through the sum to the samples.
TEST (StormholdSpectrum, DegenerateParametersGiveFiniteFrames)
{
    // A phase written as {} is a default-constructed Spectrum, which harmonicSumFrame has to
    // accept as well.
    struct Row
    {
        const char* what;
        Spectrum amplitude, phase;
    };
    // The last row mixes NaN and infinity into an otherwise ordinary 1/h series, in the amplitude
    // at harmonics 3 and 5 and in the phase at 1.
    const std::vector<Row> rows {
        { "empty phase table", sawSpectrum(), cyclicTablePhase ({}) },
        { "short morph tables", spectrumMorph ({ 1.0 }, {}, 0.5, 1.0), {} },
        { "cluster of zero width", harmonicClusterSpectrum (3.0, 0.0, 0.1f, 4), {} },
        { "formants of zero width", vowelFormantSpectrum (5.0, 12.0, 0.0, 0.5f), {} },
        { "gaussian of zero width", gaussianSpectrum (7.0, 0.0), randomPhase ({}) },
        { "soft pulse over no harmonics", softPulseSpectrum (0.3, 0.0, 1.0f), cosinePhase() },
        { "soft pulse over negative harmonics", softPulseSpectrum (0.3, -5.0, 1.0f), {} },
        { "non-finite amplitudes and phases", [] (int h) { return h == 3 ? std::nan ("") : (h == 5 ? INFINITY : 1.0 / h); },
          [] (int h) { return h == 1 ? INFINITY : 0.0; } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto frame = harmonicSumFrame (row.amplitude, row.phase);
        // Size comes first, since a frame cut short could still hold nothing but finite samples.
        ASSERT_EQ (frame.size(), 2048u);
        EXPECT_TRUE (allFinite (frame));
    }
    // A finite spectrum builds as before: the saw's first sample is 0.
    EXPECT_NEAR (harmonicSumFrame (sawSpectrum())[0], 0.0f, 1.0e-5);
}
