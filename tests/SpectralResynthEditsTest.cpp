// Edits of spectral resynthesis: on a Bins analysis (copy on write, moved bins
// marked) and on the Partials working data (points and noise).

#include "modules/spectral/BinEdits.h"
#include "modules/spectral/PartialTracking.h"
#include "modules/spectral/ResynthAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <cstring>
#include <limits>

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

// 24 noise bands spaced evenly in log frequency from 40 Hz to 18 kHz.
std::array<float, numNoiseBands + 1> noiseBandEdges()
{
    std::array<float, numNoiseBands + 1> edges {};
    for (int k = 0; k <= numNoiseBands; ++k)
        edges[(size_t) k] = 40.0f * std::pow (18000.0f / 40.0f, (float) k / numNoiseBands);
    return edges;
}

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

// What each Bins edit leaves, cell by cell, on a small model whose every
// cell has its own level (-80 dB + 10 dB a frame + 0.1 dB a bin, the right
// channel 3 dB lower): 8 frames 2.5 ms apart, 65 bins of 100 Hz. The region
// covers frames 2..5 and bins 4..16; the note is 1010 Hz from frame 2 to 5,
// so it reaches frames 1..6, and its six harmonics (centres 10.1 h bins,
// 2.5 bins either side) take the bins 8..13, 18..23, 28..33, 38..43, 48..53
// and 58..63.
TEST (SpectralBinEdits, EachKindLeavesWhatItSays)
{
    constexpr int frames = 8, bins = 65;
    const auto level = [] (int frame, int channel, int bin) { return -80.0 + 10.0 * frame + 0.1 * bin - 3.0 * channel; };
    BinModel analysis;
    analysis.fftSize = 128;
    analysis.hopSize = 32;
    analysis.numBins = bins;
    analysis.numChannels = 2;
    analysis.numFrames = frames;
    analysis.sampleRate = 12800.0;
    for (int f = 0; f < frames; ++f)
    {
        auto frame = std::make_shared<BinFrame>();
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < bins; ++k)
            {
                frame->magnitudes.push_back (encodeMagnitude ((float) std::pow (10.0, level (f, c, k) / 20.0)));
                frame->phases.push_back (0);
            }
        analysis.frames.push_back (frame);
    }
    const Region region { 0.0049f, 0.0126f, 390.0f, 1640.0f, {} };
    const std::vector<NotePoint> note { { 0.005f, 1010.0f }, { 0.0125f, 1010.0f } };
    const auto inRegion = [] (int f, int k) { return f >= 2 && f <= 5 && k >= 4 && k <= 16; };
    const auto onHarmonic = [] (int k) { // harmonic number of a bin, 0 for none
        for (int h = 1; h <= 6; ++h)
            if (k >= 10 * h - 2 && k <= 10 * h + 3)
                return h;
        return 0;
    };
    const auto noteFrame = [] (int f) { return f >= 1 && f <= 6; };
    const auto noteStep = [&note] (EditKind kind, float amount = 0.0f) {
        EditStep s;
        s.kind = kind;
        s.notes = note;
        s.amount = amount;
        return s;
    };
    constexpr double silent = -1000.0;
    // The rotated cell (f, k) comes from frame 7 - f and the bin mirrored
    // about 800 Hz in log frequency, rounded.
    const std::map<int, int> mirroredBin { { 4, 16 }, { 5, 13 }, { 6, 11 }, { 7, 9 },  { 8, 8 },   { 9, 7 },  { 10, 6 },
                                           { 11, 6 }, { 12, 5 }, { 13, 5 }, { 14, 5 }, { 15, 4 }, { 16, 4 } };
    const double smearDecayDb = 20.0 * std::log10 (std::exp (-0.0025 / 0.01)); // 10 ms at 2.5 ms a frame

    struct Case
    {
        const char* what;
        EditList edits;
        std::function<double (int f, int c, int k)> expected; // dB, or silent
    };
    const Case cases[] = {
        { "delete", { regionStep (EditKind::remove, region) },
          [&] (int f, int c, int k) { return inRegion (f, k) ? silent : level (f, c, k); } },
        { "keep", { regionStep (EditKind::keep, region) },
          [&] (int f, int c, int k) { return inRegion (f, k) ? level (f, c, k) : silent; } },
        { "gain", { regionStep (EditKind::gain, region, -6.0f) },
          [&] (int f, int c, int k) { return level (f, c, k) - (inRegion (f, k) ? 6.0 : 0.0); } },
        { "reverse", { regionStep (EditKind::reverse, region) },
          [&] (int f, int c, int k) { return inRegion (f, k) ? level (7 - f, c, k) : level (f, c, k); } },
        { "rotate by 180 degrees", { regionStep (EditKind::rotate, region, 180.0f) },
          [&] (int f, int c, int k) { return inRegion (f, k) ? level (7 - f, c, mirroredBin.at (k)) : level (f, c, k); } },
        { "frame 2 smeared over the deleted frames 3 to 5",
          { regionStep (EditKind::remove, { 0.0074f, 0.0126f, 390.0f, 1640.0f, {} }),
            regionStep (EditKind::smear, region, 10.0f) },
          [&] (int f, int c, int k) { return inRegion (f, k) ? level (2, c, k) + (f - 2) * smearDecayDb : level (f, c, k); } },
        { "note gain", { noteStep (EditKind::noteGain, -6.0f) },
          [&] (int f, int c, int k) { return level (f, c, k) - (noteFrame (f) && onHarmonic (k) > 0 ? 6.0 : 0.0); } },
        { "note remove", { noteStep (EditKind::noteRemove) },
          [&] (int f, int c, int k) { return noteFrame (f) && onHarmonic (k) > 0 ? silent : level (f, c, k); } },
        { "fundamental only", { noteStep (EditKind::fundamentalOnly) },
          [&] (int f, int c, int k) { return noteFrame (f) && onHarmonic (k) > 1 ? silent : level (f, c, k); } },
        { "no fundamental", { noteStep (EditKind::noFundamental) },
          [&] (int f, int c, int k) { return noteFrame (f) && onHarmonic (k) == 1 ? silent : level (f, c, k); } },
        { "odd harmonics only", { noteStep (EditKind::oddHarmonicsOnly) },
          [&] (int f, int c, int k) {
              return noteFrame (f) && onHarmonic (k) > 0 && onHarmonic (k) % 2 == 0 ? silent : level (f, c, k);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto edited = applyBinEdits (analysis, c.edits);
        ASSERT_EQ (edited->numFrames, frames);
        int wrong = 0;
        for (int f = 0; f < frames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < bins; ++k)
                {
                    const double want = c.expected (f, ch, k);
                    const float m = magnitudeAt (*edited, f, ch, k);
                    const double got = m > 0.0f ? 20.0 * std::log10 (m) : silent;
                    if (std::abs (got - want) > 0.01 && wrong++ < 5)
                        ADD_FAILURE() << "frame " << f << " channel " << ch << " bin " << k << ": " << got << " dB, not " << want;
                }
        EXPECT_EQ (wrong, 0);
    }

    // What a rotation moved plays at its own bin with a generated phase.
    const auto rotated = applyBinEdits (analysis, { regionStep (EditKind::rotate, region, 180.0f) });
    const auto& moved = *rotated->frames[3];
    ASSERT_TRUE (moved.isEdited());
    for (int k = 4; k <= 16; ++k)
    {
        EXPECT_EQ (moved.regenerated[(size_t) k], 1) << k;
        EXPECT_EQ (moved.binFrequencies[(size_t) k], (float) k) << k;
    }
    EXPECT_EQ (moved.regenerated[3], 0);
    EXPECT_EQ (rotated->frames[0], analysis.frames[0]) << "a frame no edit reached is still the analysis's";
}

TEST (SpectralPartialEdits, RegionAndNoteKinds)
{
    const auto edges = noiseBandEdges();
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

// Delete, gain, reverse and rotate over one region (25..85 ms, 300..1200 Hz,
// so its centre is 55 ms and 600 Hz and it spans one octave either side of
// it in log frequency): the points inside move or change as each kind says,
// those outside stay as they were; a noise band wholly inside the region is
// cleared, raised by the gain's square or mirrored frame for frame
// (frames 3..8 swap 3-8, 4-7, 5-6), while cells outside it are untouched.
TEST (SpectralPartialEdits, RegionKindsMoveOnlyWhatLiesInside)
{
    const auto edges = noiseBandEdges();
    const int frames = 10;
    const double hop = 0.01;
    const Region region { 0.025f, 0.085f, 300.0f, 1200.0f, {} };
    int inside = -1, outside = -1; // bands wholly within and wholly outside 300..1200 Hz
    for (int k = 0; k < numNoiseBands; ++k)
    {
        if (inside < 0 && edges[(size_t) k] >= 300.0f && edges[(size_t) k + 1] <= 1200.0f)
            inside = k;
        if (outside < 0 && edges[(size_t) k + 1] < 300.0f)
            outside = k;
    }
    ASSERT_GE (inside, 0);
    ASSERT_GE (outside, 0);

    const PeakPoint a { 0.04f, 600.0f, 0.5f }, low { 0.05f, 200.0f, 0.4f }, late { 0.09f, 600.0f, 0.3f },
        high { 0.055f, 848.5281f, 0.2f };
    const float g = std::pow (10.0f, 6.0f / 20.0f);
    struct Case
    {
        const char* name;
        EditKind kind;
        float amount;
        std::vector<PeakPoint> points;
        std::function<float (int frame)> insideCell; // the band inside, frames 0..9 holding frame + 1; none: not checked
    };
    const Case cases[] = {
        { "delete", EditKind::remove, 0.0f, { low, late }, [] (int f) { return f >= 3 && f <= 8 ? 0.0f : f + 1.0f; } },
        { "gain", EditKind::gain, 6.0f, { { 0.04f, 600.0f, 0.5f * g }, low, late, { 0.055f, 848.5281f, 0.2f * g } },
          [g] (int f) { return f >= 3 && f <= 8 ? (f + 1.0f) * g * g : f + 1.0f; } },
        { "reverse", EditKind::reverse, 0.0f, { { 0.07f, 600.0f, 0.5f }, low, late, high },
          [] (int f) { return f >= 3 && f <= 8 ? 3 + 8 - f + 1.0f : f + 1.0f; } },
        // A quarter turn: a step back in time becomes a half octave down, half an octave up a step back.
        { "rotate", EditKind::rotate, 90.0f, { { 0.055f, 424.2641f, 0.5f }, low, late, { 0.04f, 600.0f, 0.2f } }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<PeakPoint> p { a, low, late, high };
        std::vector<float> n ((size_t) frames * numNoiseBands);
        for (int f = 0; f < frames; ++f)
            for (int k = 0; k < numNoiseBands; ++k)
                n[(size_t) (f * numNoiseBands + k)] = f + 1.0f;
        applyPartialEdit (regionStep (c.kind, region, c.amount), p, n, frames, hop, edges);
        ASSERT_EQ (p.size(), c.points.size());
        for (size_t i = 0; i < p.size(); ++i)
        {
            EXPECT_NEAR (p[i].time, c.points[i].time, 1.0e-5f) << i;
            EXPECT_NEAR (p[i].frequency, c.points[i].frequency, 0.01f) << i;
            EXPECT_NEAR (p[i].amplitude, c.points[i].amplitude, 1.0e-5f) << i;
        }
        for (int f = 0; f < frames; ++f)
        {
            EXPECT_EQ (n[(size_t) (f * numNoiseBands + outside)], f + 1.0f) << "frame " << f;
            if (c.insideCell)
                EXPECT_NEAR (n[(size_t) (f * numNoiseBands + inside)], c.insideCell (f), 1.0e-4f) << "frame " << f;
        }
    }
}

// The note kinds against a steady 200 Hz note drawn from 0 to 100 ms (hop
// 10 ms): a point is a harmonic only within 35 cents of h * 200 Hz and within
// three quarters of a hop of the note's ends; anything else passes untouched,
// and the noise never changes.
TEST (SpectralPartialEdits, NoteKindsChangeOnlyTheHarmonicsInReach)
{
    const auto edges = noiseBandEdges();
    const int frames = 12;
    const double hop = 0.01;
    const float cent = std::pow (2.0f, 1.0f / 1200.0f);
    const PeakPoint h1 { 0.02f, 200.0f, 0.5f }, h2 { 0.02f, 400.0f, 0.25f }, h3 { 0.05f, 600.0f, 0.2f },
        h4 { 0.05f, 800.0f * std::pow (cent, 34.0f), 0.1f }, // 34 cents off: still the 4th harmonic
        offTune { 0.05f, 200.0f * std::pow (cent, 36.0f), 0.3f }, // 36 cents off: no harmonic
        early { 0.0f - 0.0085f, 400.0f, 0.15f }, late { 0.1085f, 400.0f, 0.15f }, // beyond 0.75 hop
        edge { 0.107f, 600.0f, 0.12f }; // within 0.75 hop of the last note point
    const std::vector<PeakPoint> points { h1, h2, h3, h4, offTune, early, late, edge };
    const float g = std::pow (10.0f, -6.0f / 20.0f);
    auto scaled = [] (PeakPoint p, float a, float f) { return PeakPoint { p.time, p.frequency * f, p.amplitude * a }; };
    struct Case
    {
        const char* name;
        EditKind kind;
        float amount;
        std::vector<PeakPoint> expected;
    };
    const Case cases[] = {
        { "remove", EditKind::noteRemove, 0.0f, { offTune, early, late } },
        { "gain", EditKind::noteGain, -6.0f,
          { scaled (h1, g, 1), scaled (h2, g, 1), scaled (h3, g, 1), scaled (h4, g, 1), offTune, early, late, scaled (edge, g, 1) } },
        { "transpose", EditKind::noteTranspose, 12.0f,
          { scaled (h1, 1, 2), scaled (h2, 1, 2), scaled (h3, 1, 2), scaled (h4, 1, 2), offTune, early, late, scaled (edge, 1, 2) } },
        { "fundamental only", EditKind::fundamentalOnly, 0.0f, { h1, offTune, early, late } },
        { "no fundamental", EditKind::noFundamental, 0.0f, { h2, h3, h4, offTune, early, late, edge } },
        { "odd harmonics only", EditKind::oddHarmonicsOnly, 0.0f, { h1, h3, offTune, early, late, edge } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditStep step;
        step.kind = c.kind;
        step.amount = c.amount;
        step.notes = { { 0.0f, 200.0f }, { 0.1f, 200.0f } };
        auto p = points;
        std::vector<float> n ((size_t) frames * numNoiseBands, 0.5f);
        const auto noise = n;
        applyPartialEdit (step, p, n, frames, hop, edges);
        ASSERT_EQ (p.size(), c.expected.size());
        for (size_t i = 0; i < p.size(); ++i)
        {
            EXPECT_FLOAT_EQ (p[i].time, c.expected[i].time) << i;
            EXPECT_NEAR (p[i].frequency, c.expected[i].frequency, 1.0e-3f) << i;
            EXPECT_NEAR (p[i].amplitude, c.expected[i].amplitude, 1.0e-6f) << i;
        }
        EXPECT_EQ (n, noise);
    }
}

// Smeared noise holds each band's energy and lets it fall by d squared per
// frame (d = exp (-hop / tau), tau = 30 ms here) while the region covers the
// cell; a louder cell takes over, and outside the region nothing is held.
TEST (SpectralPartialEdits, SmearHoldsNoiseWithTheSquaredDecay)
{
    const auto edges = noiseBandEdges();
    const int frames = 10;
    const double hop = 0.01;
    const float d2 = (float) std::exp (-2.0 * hop / 0.03);
    std::vector<float> n ((size_t) frames * numNoiseBands, 0.0f);
    const int k = 6;
    n[(size_t) k] = 1.0f;                         // frame 0
    n[(size_t) (5 * numNoiseBands + k)] = 0.9f;   // frame 5: louder than what is held there
    n[(size_t) (8 * numNoiseBands + k)] = 0.05f;  // frame 8: outside the region, left as it is
    std::vector<PeakPoint> p;
    applyPartialEdit (regionStep (EditKind::smear, { 0.0f, 0.075f, 0.0f, 30000.0f, {} }, 30.0f), p, n, frames, hop, edges);
    const float expected[frames] = { 1.0f, d2, d2 * d2, d2 * d2 * d2, d2 * d2 * d2 * d2, 0.9f, 0.9f * d2, 0.9f * d2 * d2,
                                     0.05f, 0.0f };
    for (int f = 0; f < frames; ++f)
        EXPECT_NEAR (n[(size_t) (f * numNoiseBands + k)], expected[f], 1.0e-5f) << "frame " << f;
    EXPECT_EQ (n[(size_t) (1 * numNoiseBands + k + 1)], 0.0f) << "another band holds nothing";
}

// Rotated noise: each cell inside the region takes the value of the cell that
// the opposite turn brings it to. Over 10 frames and the 24 bands (the region
// spans them exactly, so u runs over the frames and v over the bands), a
// quarter turn sends cell (frame 4, band 7) back to time v = -0.375 (frame
// 2.81, so 3) and to u = -0.111 in log frequency (band 13.3, so 13); a half
// turn mirrors both (frame 9 - f, band 23 - k).
TEST (SpectralPartialEdits, RotateTakesEachNoiseCellFromItsTurnedBackSource)
{
    const auto edges = noiseBandEdges();
    const int frames = 10;
    const double hop = 0.01;
    const Region region { 0.0f, 0.09f, edges[0], edges[numNoiseBands], {} };
    struct Case
    {
        float degrees;
        int sourceFrame, sourceBand, frame, band;
    };
    for (const auto& c : { Case { 90.0f, 3, 13, 4, 7 }, Case { 180.0f, 2, 3, 7, 20 } })
    {
        SCOPED_TRACE (c.degrees);
        std::vector<float> n ((size_t) frames * numNoiseBands, 0.0f);
        n[(size_t) (c.sourceFrame * numNoiseBands + c.sourceBand)] = 1.0f;
        std::vector<PeakPoint> p;
        applyPartialEdit (regionStep (EditKind::rotate, region, c.degrees), p, n, frames, hop, edges);
        EXPECT_EQ (n[(size_t) (c.frame * numNoiseBands + c.band)], 1.0f);
    }
}

namespace
{
Region shaped (std::vector<juce::Point<float>> outline)
{
    Region r;
    r.outline = std::move (outline);
    if (r.outline.empty())
        return r;
    r.t0 = r.t1 = r.outline[0].x;
    r.f0 = r.f1 = r.outline[0].y;
    for (const auto& p : r.outline)
    {
        r.t0 = std::min (r.t0, p.x);
        r.t1 = std::max (r.t1, p.x);
        r.f0 = std::min (r.f0, p.y);
        r.f1 = std::max (r.f1, p.y);
    }
    return r;
}

// n points round an ellipse about (t, f) in time and log2 frequency, the
// radius swinging by `wobble` `lobes` times round (0: convex).
std::vector<juce::Point<float>> blob (float t, float f, float dt, float octaves, int n, float wobble = 0.0f, int lobes = 0)
{
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2.0 * juce::MathConstants<double>::pi * i / n;
        const double r = 1.0 + wobble * std::sin (lobes * a);
        points.push_back ({ (float) (t + dt * r * std::cos (a)), (float) (f * std::pow (2.0, octaves * r * std::sin (a))) });
    }
    return points;
}

bool sameBits (float a, float b)
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}
} // namespace

// The quick way of asking a region gives the answers the region gives itself,
// to the bit, on every kind of outline: inside or not at every point of a
// grid through and around it, every vertex and every edge's middle, and the
// frequency spans at every time of it.
TEST (SpectralRegionOutline, IndexAnswersAsTheRegionDoes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<juce::Point<float>> zigzag;
    for (int i = 0; i < 60; ++i)
        zigzag.push_back ({ 0.1f + 0.01f * i, i % 2 == 0 ? 100.0f : 8000.0f });
    zigzag.push_back ({ 0.7f, 50.0f });
    zigzag.push_back ({ 0.1f, 50.0f });
    std::vector<juce::Point<float>> comb;
    for (int i = 0; i < 40; ++i)
    {
        comb.push_back ({ 1.0f + 0.02f * i, 2000.0f });
        comb.push_back ({ 1.01f + 0.02f * i, 200.0f + 20.0f * i });
    }
    comb.push_back ({ 1.8f, 100.0f });
    comb.push_back ({ 1.0f, 100.0f });

    const struct
    {
        const char* name;
        std::vector<juce::Point<float>> outline;
    } cases[] = {
        { "triangle", { { 0.0f, 100.0f }, { 1.0f, 100.0f }, { 1.0f, 400.0f } } },
        { "convex many", blob (0.5f, 1000.0f, 0.3f, 2.0f, 500) },
        { "concave L", { { 0.0f, 100.0f }, { 1.0f, 100.0f }, { 1.0f, 200.0f }, { 0.4f, 200.0f }, { 0.4f, 800.0f }, { 0.0f, 800.0f } } },
        { "concave lobes", blob (2.0f, 500.0f, 0.5f, 1.5f, 700, 0.4f, 9) },
        { "bow tie", { { 0.0f, 100.0f }, { 1.0f, 800.0f }, { 1.0f, 100.0f }, { 0.0f, 800.0f } } },
        { "pentagram", { { 0.5f, 3200.0f }, { 0.79f, 110.0f }, { 0.02f, 1200.0f }, { 0.98f, 1200.0f }, { 0.21f, 110.0f } } },
        { "zigzag", zigzag },
        { "comb", comb },
        { "repeated points", { { 0.2f, 300.0f }, { 0.2f, 300.0f }, { 0.6f, 300.0f }, { 0.6f, 300.0f }, { 0.4f, 900.0f } } },
        { "collinear", { { 0.0f, 100.0f }, { 0.5f, 200.0f }, { 1.0f, 400.0f } } },
        { "one time", { { 0.3f, 100.0f }, { 0.3f, 500.0f }, { 0.3f, 2000.0f } } },
        { "one frequency", { { 0.1f, 440.0f }, { 0.5f, 440.0f }, { 0.9f, 440.0f } } },
        { "below 1 Hz and negative", { { -0.5f, -20.0f }, { 0.5f, 0.0f }, { 0.5f, 0.25f }, { 0.0f, 3.0f }, { -0.2f, 0.5f } } },
        { "far off", { { 1.0e6f, 1.0e-3f }, { 3.0e6f, 1.0e30f }, { -2.0e6f, 7.0e20f } } },
        { "not a number", { { 0.0f, 100.0f }, { nan, 400.0f }, { 1.0f, 200.0f }, { 0.5f, nan } } },
        { "rectangle", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Region region = c.outline.empty() ? Region { 0.2f, 0.6f, 150.0f, 900.0f, {} } : shaped (c.outline);
        if (std::string (c.name) == "not a number")
            region = { 0.0f, 1.0f, 100.0f, 400.0f, c.outline };
        const OutlineIndex index (region);

        std::vector<float> times, frequencies;
        const float tSpan = region.t1 - region.t0, fSpan = region.f1 - region.f0;
        for (int i = -3; i <= 43; ++i)
        {
            times.push_back (region.t0 + tSpan * (float) i / 40.0f);
            frequencies.push_back (region.f0 + fSpan * (float) i / 40.0f);
            frequencies.push_back (std::pow (2.0f, std::log2 (std::max (region.f0, 1.0f))
                                                       + std::log2 (std::max (region.f1, 1.0f) / std::max (region.f0, 1.0f)) * (float) i / 40.0f));
        }
        // Every vertex of a small outline, some eighty of a large one.
        const size_t n = region.outline.size();
        for (size_t i = 0; i < n; i += std::max ((size_t) 1, n / 80))
        {
            const auto a = region.outline[i], b = region.outline[(i + 1) % n];
            times.insert (times.end(), { a.x, (a.x + b.x) * 0.5f, std::nextafter (a.x, -1.0e38f), std::nextafter (a.x, 1.0e38f) });
            frequencies.insert (frequencies.end(), { a.y, std::sqrt (std::abs (a.y * b.y)), std::nextafter (a.y, 1.0e38f) });
        }
        times.insert (times.end(), { nan, std::numeric_limits<float>::infinity() });
        frequencies.insert (frequencies.end(), { nan, -std::numeric_limits<float>::infinity(), 0.0f });

        int mismatches = 0;
        for (const float t : times)
        {
            const auto expected = region.intervalsAt (t);
            const auto got = index.intervalsAt (t);
            bool same = expected.size() == got.size();
            for (size_t k = 0; same && k < got.size(); ++k)
                same = sameBits (expected[k].lo, got[k].lo) && sameBits (expected[k].hi, got[k].hi);
            if (! same && ++mismatches < 5)
                ADD_FAILURE() << "spans differ at t = " << t;
            for (const float f : frequencies)
                if (region.contains (t, f) != index.contains (t, f) && ++mismatches < 5)
                    ADD_FAILURE() << "inside differs at (" << t << ", " << f << ")";
        }
        EXPECT_EQ (mismatches, 0);
    }
}

// The most outline points a list may hold (64 shapes of 4096 points), in
// every region edit, cost work in proportion to the points and the bins
// the shapes cover, not to their product.
TEST (SpectralRegionOutline, ListAtTheOutlineBoundIsAppliedInBoundedWork)
{
    BinModel analysis;
    analysis.fftSize = 256;
    analysis.hopSize = 64;
    analysis.numBins = 129;
    analysis.numChannels = 1;
    analysis.numFrames = 200;
    analysis.sampleRate = rate;
    for (int f = 0; f < analysis.numFrames; ++f)
    {
        auto frame = std::make_shared<BinFrame>();
        frame->magnitudes.assign ((size_t) analysis.numBins, encodeMagnitude (0.5f));
        frame->phases.assign ((size_t) analysis.numBins, 0);
        analysis.frames.push_back (frame);
    }
    const double framePeriod = analysis.hopSize / rate, binHz = rate / analysis.fftSize;

    const EditKind kinds[] = { EditKind::remove,  EditKind::gain,  EditKind::transpose, EditKind::reverse,
                               EditKind::rotate,  EditKind::smear, EditKind::keep,      EditKind::reverse };
    EditList list;
    double coveredCells = 0.0;
    int shapeNumber = 0;
    for (const auto kind : kinds)
    {
        EditStep step;
        step.kind = kind;
        step.amount = kind == EditKind::rotate ? 30.0f : 3.0f;
        for (int s = 0; s < 8; ++s, ++shapeNumber)
        {
            const float centre = 0.04f + 0.025f * (float) (shapeNumber % 8);
            step.regions.push_back (shaped (blob (centre, 2000.0f, 0.03f, 2.5f, maxOutlinePoints, 0.2f, 5)));
            const auto& r = step.regions.back();
            coveredCells += (std::floor (r.t1 / framePeriod) - std::ceil (r.t0 / framePeriod) + 1)
                            * (std::floor (r.f1 / binHz) - std::ceil (r.f0 / binHz) + 1);
        }
        list.push_back (std::move (step));
    }
    ASSERT_EQ (outlinePointsOf (list), maxOutlinePointsInList);

    // Every frame is asked once per shape for its spans by the keep edit.
    const double questions = coveredCells + 64.0 * analysis.numFrames;
    const long long before = OutlineIndex::edgesLookedAtInAll();
    const auto model = applyBinEdits (analysis, list);
    const double looked = (double) (OutlineIndex::edgesLookedAtInAll() - before);
    ASSERT_NE (model, nullptr);
    EXPECT_GT (looked, 0.0);
    EXPECT_LT (looked, 4.0 * (maxOutlinePointsInList + questions))
        << "a point-in-shape question looked at many edges: " << looked / questions << " each";
}

// A shape lies over time and log2 frequency, taken from 1 Hz up: a right
// triangle holds what lies under its diagonal; a shape drawn wholly below
// 1 Hz is flat there and holds nothing, its spans meeting at 1 Hz.
TEST (SpectralRegionOutline, ShapesLieOverTimeAndLog2FrequencyFromOneHertz)
{
    Region triangle;
    triangle.outline = { { 0.0f, 100.0f }, { 1.0f, 100.0f }, { 0.0f, 1600.0f } };
    triangle.t0 = 0.0f;
    triangle.t1 = 1.0f;
    triangle.f0 = 100.0f;
    triangle.f1 = 1600.0f;
    // The diagonal runs from 1600 Hz at 0 s down to 100 Hz at 1 s in log2.
    for (const auto [t, f, in] : { std::tuple { 0.25f, 700.0f, true }, { 0.25f, 900.0f, false }, { 0.75f, 180.0f, true },
                                   { 0.75f, 220.0f, false }, { 1.5f, 150.0f, false } })
    {
        EXPECT_EQ (triangle.contains (t, f), in) << t << " s, " << f << " Hz";
        EXPECT_EQ (OutlineIndex (triangle).contains (t, f), in) << t << " s, " << f << " Hz";
    }
    const auto spans = triangle.intervalsAt (0.5f);
    ASSERT_EQ (spans.size(), 1u);
    EXPECT_NEAR (spans[0].lo, 100.0f, 0.01f);
    EXPECT_NEAR (spans[0].hi, 400.0f, 0.05f);
    EXPECT_TRUE (triangle.intervalsAt (1.5f).empty());

    Region low;
    low.outline = { { 0.0f, 0.3f }, { 1.0f, 0.3f }, { 0.0f, 0.9f } };
    low.t0 = 0.0f;
    low.t1 = 1.0f;
    low.f0 = 0.3f;
    low.f1 = 0.9f;
    EXPECT_FALSE (low.contains (0.2f, 0.4f));
    EXPECT_FALSE (OutlineIndex (low).contains (0.2f, 0.4f));
    for (const auto& span : low.intervalsAt (0.2f))
    {
        EXPECT_FLOAT_EQ (span.lo, 1.0f);
        EXPECT_FLOAT_EQ (span.hi, 1.0f);
    }
}
