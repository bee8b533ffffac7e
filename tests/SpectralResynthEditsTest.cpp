// Edits of spectral resynthesis: on a Bins analysis (copy on write, moved bins
// marked) and on the Partials working data (points and noise).

#include "modules/spectral/BinEdits.h"
#include "modules/spectral/PartialTracking.h"
#include "modules/spectral/ResynthAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale::spectral;

namespace
{
constexpr double rate = 48000.0;

std::shared_ptr<BinModel> analysedTone()
{
    juce::AudioBuffer<float> sound (2, 24000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 24000; ++i)
            sound.setSample (c, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * i / rate)
                                            + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 900.0 * i / rate)));
    AnalysisSettings s;
    s.log2FftSize = 11;
    s.sampleRate = rate;
    float root, confidence;
    return analyseBins (s, sound, rate, root, confidence);
}

EditStep regionStep (EditKind kind, Region r, float amount = 0.0f, float amount2 = 0.0f)
{
    EditStep s;
    s.kind = kind;
    s.regions.push_back (std::move (r));
    s.amount = amount;
    s.amount2 = amount2;
    return s;
}

Region everything() { return { 0.0f, 100.0f, 0.0f, 30000.0f, {} }; }

float magnitudeAt (const BinModel& m, int frame, int channel, int bin)
{
    return decodeMagnitude (m.frames[(size_t) frame]->magnitudes[(size_t) (channel * m.numBins + bin)]);
}
} // namespace

TEST (SpectralBinEdits, EmptyListSharesEveryFrameAndAnalysisIsNeverWritten)
{
    auto analysis = analysedTone();
    auto same = applyBinEdits (*analysis, {});
    ASSERT_EQ (same->frames.size(), analysis->frames.size());
    for (size_t i = 0; i < same->frames.size(); ++i)
        EXPECT_EQ (same->frames[i], analysis->frames[i]);

    const auto before = *analysis->frames[5];
    auto silenced = applyBinEdits (*analysis, { regionStep (EditKind::remove, everything()),
                                                regionStep (EditKind::keep, everything()) });
    for (int f = 0; f < silenced->numFrames; ++f)
        for (int k = 0; k < silenced->numBins; ++k)
            ASSERT_EQ (magnitudeAt (*silenced, f, 1, k), 0.0f);
    EXPECT_EQ (analysis->frames[5]->magnitudes, before.magnitudes);
    EXPECT_FALSE (analysis->frames[5]->isEdited());
}

TEST (SpectralBinEdits, ZeroTransposeAndFlatUnisonKeepTheMagnitudes)
{
    auto analysis = analysedTone();
    const int bin300 = (int) std::lround (300.0 * analysis->fftSize / rate);
    auto moved = applyBinEdits (*analysis, { regionStep (EditKind::transpose, everything(), 0.0f) });
    const auto& frame = *moved->frames[6];
    ASSERT_TRUE (frame.isEdited());
    EXPECT_EQ (frame.regenerated[(size_t) bin300], 1);
    EXPECT_NEAR (frame.binFrequencies[(size_t) bin300], 300.0 * analysis->fftSize / rate, 0.2); // measured, in bins
    EXPECT_NEAR (magnitudeAt (*moved, 6, 0, bin300), magnitudeAt (*analysis, 6, 0, bin300), magnitudeAt (*analysis, 6, 0, bin300) * 0.01f);

    EditStep unison;
    unison.kind = EditKind::noteUnison;
    unison.notes = { { 0.0f, 300.0f }, { 0.5f, 300.0f } };
    unison.amount = 2.0f;
    unison.amount2 = 0.0f;
    auto doubled = applyBinEdits (*analysis, { unison });
    for (int k = bin300 - 3; k <= bin300 + 3; ++k)
    {
        const float a = magnitudeAt (*analysis, 6, 0, k), b = magnitudeAt (*doubled, 6, 0, k);
        EXPECT_NEAR (20.0 * std::log10 (b / a), 0.0, 3.0 / 256.0) << k;
    }

    // An octave up puts the 300 Hz peak on the 600 Hz bin.
    auto octave = applyBinEdits (*analysis, { regionStep (EditKind::transpose, everything(), 12.0f) });
    EXPECT_GT (magnitudeAt (*octave, 6, 0, 2 * bin300), magnitudeAt (*analysis, 6, 0, bin300) * 0.9f);
    EXPECT_LT (magnitudeAt (*octave, 6, 0, bin300), magnitudeAt (*analysis, 6, 0, bin300) * 0.01f);
}

TEST (SpectralBinEdits, EmptyBinRangeChangesNothing)
{
    auto analysis = analysedTone();
    // f0..f1 lies between two bin centres.
    const float binHz = (float) (rate / analysis->fftSize);
    auto result = applyBinEdits (*analysis, { regionStep (EditKind::remove, { 0.0f, 1.0f, binHz * 10.2f, binHz * 10.8f, {} }) });
    for (size_t i = 0; i < result->frames.size(); ++i)
        EXPECT_EQ (result->frames[i], analysis->frames[i]);
}

TEST (SpectralPartialEdits, RegionAndNoteKinds)
{
    std::array<float, numNoiseBands + 1> edges {};
    for (int k = 0; k <= numNoiseBands; ++k)
        edges[(size_t) k] = 40.0f * std::pow (18000.0f / 40.0f, (float) k / numNoiseBands);
    const int frames = 10;
    const double hop = 0.01;
    const std::vector<PeakPoint> points = { { 0.02f, 200.0f, 0.5f }, { 0.02f, 400.0f, 0.25f }, { 0.05f, 600.0f, 0.2f } };
    const std::vector<float> noise ((size_t) frames * numNoiseBands, 1.0f);

    // Keep with a region covering no frame removes everything.
    {
        auto p = points;
        auto n = noise;
        applyPartialEdit (regionStep (EditKind::keep, { 5.0f, 6.0f, 10.0f, 20000.0f, {} }), p, n, frames, hop, edges);
        EXPECT_TRUE (p.empty());
        for (float v : n)
            ASSERT_EQ (v, 0.0f);
    }
    // Unison of two places copies at -/+ amount2 cents, each at 1/sqrt 2.
    {
        auto p = points;
        auto n = noise;
        EditStep u;
        u.kind = EditKind::noteUnison;
        u.notes = { { 0.0f, 200.0f }, { 0.1f, 200.0f } };
        u.amount = 2.0f;
        u.amount2 = 10.0f;
        applyPartialEdit (u, p, n, frames, hop, edges);
        ASSERT_EQ (p.size(), 6u);
        EXPECT_NEAR (p[0].frequency, 200.0f * std::pow (2.0f, -10.0f / 1200.0f), 1e-3f);
        EXPECT_NEAR (p[1].frequency, 200.0f * std::pow (2.0f, 10.0f / 1200.0f), 1e-3f);
        EXPECT_NEAR (p[0].amplitude, 0.5f / std::sqrt (2.0f), 1e-6f);
        EXPECT_EQ (n, noise);
    }
    // Odd harmonics only drops 400 Hz (the second harmonic of 200 Hz).
    {
        auto p = points;
        auto n = noise;
        EditStep odd;
        odd.kind = EditKind::oddHarmonicsOnly;
        odd.notes = { { 0.0f, 200.0f }, { 0.1f, 200.0f } };
        applyPartialEdit (odd, p, n, frames, hop, edges);
        ASSERT_EQ (p.size(), 2u);
        EXPECT_EQ (p[1].frequency, 600.0f);
    }
    // An octave up of the whole spectrum moves noise by 1/octPerBand bands.
    {
        auto p = points;
        std::vector<float> n ((size_t) frames * numNoiseBands, 0.0f);
        n[5] = 1.0f; // frame 0, band 5
        applyPartialEdit (regionStep (EditKind::transpose, everything(), 12.0f), p, n, frames, hop, edges);
        const float shift = 1.0f / (std::log2 (18000.0f / 40.0f) / numNoiseBands);
        const int lo = (int) std::floor (5 + shift);
        EXPECT_NEAR (n[(size_t) lo] + n[(size_t) lo + 1], 1.0f, 1e-5f);
        EXPECT_NEAR (n[(size_t) lo + 1], 5 + shift - lo, 1e-4f);
        EXPECT_EQ (p[0].frequency, 400.0f);
    }
    // A smear echo never grows and is masked by a louder real peak.
    {
        std::vector<PeakPoint> p = { { 0.0f, 1000.0f, 1.0f } };
        std::vector<float> n ((size_t) frames * numNoiseBands, 0.0f);
        applyPartialEdit (regionStep (EditKind::smear, everything(), 30.0f), p, n, frames, hop, edges);
        ASSERT_GT (p.size(), 2u);
        for (size_t i = 1; i < p.size(); ++i)
            EXPECT_LT (p[i].amplitude, p[i - 1].amplitude);
    }
}
