// Spectral resynthesis: number codes, both analyses on known signals and
// sounds at other rates, partial tracking, and both renderers replaying an
// unedited analysis.

#include "SignalTestSupport.h"
#include "modules/spectral/NoteTracking.h"
#include "modules/spectral/PartialTracking.h"
#include "modules/spectral/ResynthAnalysis.h"
#include "modules/spectral/ResynthRendering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale;
using namespace brimvale::spectral;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

juce::AudioBuffer<float> makeSound (int n, const std::function<float (int)>& f, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, f (i));
    return b;
}

float threeSines (int i)
{
    const double t = i / rate;
    return (float) (0.5 * std::sin (twoPi * 220.0 * t) + 0.25 * std::sin (twoPi * 570.0 * t + 1.0)
                    + 0.125 * std::sin (twoPi * 1330.0 * t + 2.0));
}

// 300 Hz rising linearly to 1200 Hz over two seconds.
double chirpHz (double t) { return 300.0 + 450.0 * t; }
float chirp (int i)
{
    const double t = i / rate;
    return (float) (0.5 * std::sin (twoPi * (300.0 * t + 225.0 * t * t)));
}

AnalysisSettings partialsSettings()
{
    AnalysisSettings s;
    s.engine = 1;
    s.log2FftSize = 12;
    s.hopDivisor = 8;
    s.window = 1;
    s.maxPeaks = 64;
    s.minLength = 4;
    s.floorDb = -60;
    return s;
}

std::shared_ptr<ResynthModel> bundle (std::shared_ptr<const PartialModel> partials, double duration, uint32_t id = 1)
{
    auto m = std::make_shared<ResynthModel>();
    m->id = id;
    m->partials = std::move (partials);
    m->durationSeconds = duration;
    m->sourceRate = rate;
    return m;
}

// Renders `samples` of one voice from `model`.
std::vector<float> renderVoice (const ResynthModel& model, const ResynthPlayParams& params, int samples, float ratio = 1.0f,
                                std::vector<float>* right = nullptr)
{
    ResynthRenderer renderer;
    renderer.prepare();
    ResynthVoice voice;
    voice.prepare();
    voice.start (12345u, &model, params);
    std::vector<float> out ((size_t) samples);
    if (right != nullptr)
        right->resize ((size_t) samples);
    for (int i = 0; i < samples; ++i)
    {
        float l, r;
        renderer.nextSample (voice, &model, params, ratio, l, r);
        out[(size_t) i] = l;
        if (right != nullptr)
            (*right)[(size_t) i] = r;
    }
    return out;
}

const Partial* strongest (const PartialModel& m, int rank)
{
    for (const auto& p : m.partials)
        if (p.rank == rank)
            return &p;
    return nullptr;
}
} // namespace

TEST (SpectralResynthCodes, MagnitudeAndPhaseCodes)
{
    struct MagnitudeCase
    {
        float linear;
        int code;
    };
    const MagnitudeCase magnitudes[] = {
        { 0.0f, 0 },          { 1e-8f, 0 },    { -1.0f, 0 },       { 1.0001e-8f, 1 }, // -160 dB rounds to 0.5 -> 1
        { 1.0f, 40960 },      { 0.1f, 35840 }, { 1e-4f, 20480 },   { 1e6f, 65535 },   // limited
        { 63095.73f, 65536 - 1 }, // +96 dB
        { 1e-9f, 0 },         { 1e-7f, 5120 }, // below the code's floor, and -140 dB
    };
    for (const auto& c : magnitudes)
        EXPECT_EQ ((int) encodeMagnitude (c.linear), c.code) << c.linear;
    EXPECT_GE (encodeMagnitude (1.01e-8f), 1);
    EXPECT_EQ (decodeMagnitude (0), 0.0f);
    EXPECT_NEAR (decodeMagnitude (40960), 1.0f, 1e-6f);
    for (float x : { 1e-6f, 0.003f, 0.5f, 2.0f, 1000.0f })
        EXPECT_NEAR (20.0 * std::log10 (decodeMagnitude (encodeMagnitude (x)) / x), 0.0, 1.0 / 256.0) << x;

    const float pi = juce::MathConstants<float>::pi;
    struct PhaseCase
    {
        float radians;
        int code;
    };
    const PhaseCase phases[] = { { 0.0f, 0 },        { pi, 32767 },      { -pi, -32767 },      { pi / 2, 16384 },
                                 { 2 * pi, 0 },      { 3 * pi / 2, -16384 }, { -3.2f, 32158 } };
    for (const auto& c : phases)
        EXPECT_NEAR ((int) encodePhase (c.radians), c.code, 1) << c.radians;
    for (float x = -20.0f; x <= 20.0f; x += 0.01f)
    {
        const int code = encodePhase (x);
        ASSERT_GE (code, -32767);
        EXPECT_NEAR (std::remainder (decodePhase ((int16_t) code) - x, 2.0 * pi), 0.0, 1e-4);
    }
    EXPECT_NEAR (decodePhase (32767), pi, 1e-5f);
}

// The peaks a tap on a Bins frame can find: bins 2 .. K - 3 only, each higher
// than the bin below it and not lower than the bin above, at most 75 dB under
// the loudest frame. A flat top of two bins is one peak, at its lower bin.
TEST (SpectralResynthTracking, BinsFramePeaksKeepTheirScanRangeAndComparisons)
{
    auto bins = std::make_shared<BinModel>();
    bins->fftSize = 1024;
    bins->hopSize = 256;
    bins->numBins = 513;
    bins->numChannels = 1;
    bins->numFrames = 1;
    bins->sampleRate = rate;
    bins->peakDb = 0.0f;
    auto frame = std::make_shared<BinFrame>();
    frame->magnitudes.assign (513, encodeMagnitude (1.0e-5f)); // -100 dB, under the floor
    frame->phases.assign (513, 0);
    const auto set = [&] (int bin, float db) { frame->magnitudes[(size_t) bin] = encodeMagnitude (std::pow (10.0f, db / 20.0f)); };
    set (1, -10.0f);   // outside the scan range, below
    set (511, -10.0f); // outside the scan range, above
    set (100, -20.0f); // a flat top: 100 and 101 alike
    set (101, -20.0f);
    set (200, -6.0f);  // a plain peak
    set (301, -75.5f); // a bump just under the 75 dB floor
    set (401, -74.9f); // and one just above it
    bins->frames.push_back (frame);
    ResynthModel model;
    model.isBins = true;
    model.bins = bins;

    const auto peaks = framePeaks (model, 0);
    std::vector<float> found;
    for (const auto& p : peaks)
        found.push_back (p.frequency / (float) (rate / 1024.0));
    std::sort (found.begin(), found.end());
    const std::vector<float> expected { 100.5f, 200.0f, 401.0f }; // the flat top's parabola centres between its bins
    ASSERT_EQ (found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR (found[i], expected[i], 0.01f) << i;
    EXPECT_NEAR (peaks.front().frequency, 200.0 * rate / 1024.0, 1.0); // strongest first
}

TEST (SpectralResynthAnalysis, BinsFrameCountsAndResampling)
{
    AnalysisSettings s;
    s.log2FftSize = 12;
    s.sampleRate = rate;
    float root = 0.0f, confidence = 0.0f;
    const auto sound = makeSound (4096, threeSines);
    auto model = analyseBins (s, sound, rate, root, confidence);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->numFrames, 6);
    EXPECT_EQ ((int) model->frames.size(), 6);
    EXPECT_NE (model->preRoll, nullptr);
    EXPECT_EQ (model->numBins, 2049);
    EXPECT_EQ (model->hopSize, 1024);

    // 0.4 Hz apart: taken as it is; 0.5 Hz: resampled (one more sample here).
    const auto longer = makeSound (48000 * 2, threeSines);
    s.sampleRate = rate + 0.4;
    EXPECT_EQ (analyseBins (s, longer, rate, root, confidence)->numFrames, 96000 / 1024 + 2);
    s.sampleRate = 96000.0;
    EXPECT_EQ (analyseBins (s, longer, rate, root, confidence)->numFrames, 192000 / 1024 + 2);
    EXPECT_DOUBLE_EQ (analyseBins (s, longer, rate, root, confidence)->sampleRate, 96000.0);

    // An abandon request gives an empty result.
    AnalysisControl stop;
    std::atomic<float> progress { 0.0f };
    stop.progress = &progress;
    stop.shouldAbandon = [] { return true; };
    EXPECT_EQ (analyseBins (s, longer, rate, root, confidence, stop), nullptr);
    EXPECT_EQ (analysePartials (partialsSettings(), longer, rate, stop), nullptr);
}

// A sound at another rate reaches the Bins frames through a windowed-sinc
// interpolator whose 100 source samples of delay are kept: a click at source
// sample c sits at (c + 100) / ratio in the frames, both going up in rate and
// going down. Read off the phase of bin 1 of the frame around it.
TEST (SpectralResynthAnalysis, ResampledBinsFramesKeepTheInterpolatorsDelay)
{
    struct Case
    {
        double soundRate, target;
        int click;
    };
    for (const auto& c : { Case { 44100.0, 48000.0, 4410 }, Case { 96000.0, 48000.0, 9000 } })
    {
        SCOPED_TRACE (std::to_string (c.soundRate) + " Hz to " + std::to_string (c.target) + " Hz");
        AnalysisSettings s;
        s.log2FftSize = 10;
        s.sampleRate = c.target;
        const auto sound = makeSound ((int) c.soundRate, [&] (int i) { return i == c.click ? 1.0f : 0.0f; });
        float root = 0.0f, confidence = 0.0f;
        const auto model = analyseBins (s, sound, c.soundRate, root, confidence);
        ASSERT_NE (model, nullptr);

        const double ratio = c.soundRate / c.target;
        const double expected = (c.click + 100) / ratio; // in samples at the target rate
        const int n = model->fftSize, hop = model->hopSize;
        const int frame = (int) std::lround (expected / hop);
        ASSERT_LT (frame, model->numFrames);
        const auto& f = *model->frames[(size_t) frame];
        const double phase = decodePhase (f.phases[1]);
        // A click q samples into the block turns bin 1 by -2 pi q / n.
        double q = -phase * n / twoPi;
        const double blockStart = (double) frame * hop - n / 2;
        q += std::round ((expected - blockStart - q) / n) * n;
        EXPECT_NEAR (blockStart + q, expected, 1.0);
    }
}

TEST (SpectralResynthAnalysis, PartialsFindThreeSinesAndFollowAChirp)
{
    const auto sines = makeSound (48000, threeSines);
    auto base = analysePartials (partialsSettings(), sines, rate);
    ASSERT_NE (base, nullptr);
    EXPECT_NEAR (base->hopSeconds, 512.0 / rate, 1e-12);
    EXPECT_NEAR (base->durationSeconds, 1.0, 1e-12);
    auto model = buildPartialModel (*base, {});
    ASSERT_GE (model->partials.size(), 3u);
    const double expectHz[] = { 220.0, 570.0, 1330.0 }, expectAmp[] = { 0.5, 0.25, 0.125 };
    for (int r = 0; r < 3; ++r)
    {
        const auto* p = strongest (*model, r);
        ASSERT_NE (p, nullptr);
        EXPECT_NEAR (p->meanFrequency, expectHz[r], expectHz[r] * 0.002) << "rank " << r;
        EXPECT_NEAR (p->peakDb, 20.0 * std::log10 (expectAmp[r]), 0.5) << "rank " << r;
        EXPECT_GE (p->length, base->numFrames - 12) << "one track for the whole tone";
    }
    // Nothing else comes close to the three.
    for (const auto& p : model->partials)
        if (p.rank >= 3)
            EXPECT_LT (p.peakDb, -40.0f);

    const auto sweep = makeSound (96000, chirp);
    auto chirpBase = analysePartials (partialsSettings(), sweep, rate);
    auto chirpModel = buildPartialModel (*chirpBase, {});
    const auto* main = strongest (*chirpModel, 0);
    ASSERT_NE (main, nullptr);
    EXPECT_GE (main->length, chirpBase->numFrames * 3 / 4);
    int checked = 0;
    for (int f = 0; f < chirpModel->numFrames; ++f)
    {
        const double t = f * chirpModel->hopSeconds;
        if (t < 0.1 || t > 1.9)
            continue;
        for (int i = chirpModel->frameStart[(size_t) f]; i < chirpModel->frameStart[(size_t) f + 1]; ++i)
            if (&chirpModel->partials[(size_t) chirpModel->points[(size_t) i].partial] == main)
            {
                EXPECT_NEAR (chirpModel->points[(size_t) i].frequency, chirpHz (t), chirpHz (t) * 0.01) << t;
                ++checked;
            }
    }
    EXPECT_GT (checked, 100);
}

TEST (SpectralResynthAnalysis, RootPitchOfAHarmonicTone)
{
    const auto tone = makeSound (48000, [] (int i) {
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += 0.4 / h * std::sin (twoPi * 196.0 * h * i / rate);
        return (float) v;
    });
    auto base = analysePartials (partialsSettings(), tone, rate);
    EXPECT_NEAR (base->rootHz, 196.0, 1.5);
    EXPECT_GT (base->rootConfidence, 0.6f);

    AnalysisSettings s;
    s.sampleRate = rate;
    float root = 0, confidence = 0;
    analyseBins (s, tone, rate, root, confidence);
    EXPECT_NEAR (root, 196.0, 2.0);
    EXPECT_GT (confidence, 0.6f);
}

TEST (SpectralResynthRender, BinsReplayTheAnalysedSound)
{
    AnalysisSettings s;
    s.log2FftSize = 11;
    s.sampleRate = rate;
    float root, confidence;
    const auto sound = makeSound (24000, [] (int i) { return threeSines (i) + 0.3f * chirp (i); });
    auto model = std::make_shared<ResynthModel>();
    model->isBins = true;
    model->bins = analyseBins (s, sound, rate, root, confidence);
    model->durationSeconds = model->bins->lengthSeconds();
    model->id = 3;
    ResynthPlayParams params;
    params.sampleRate = rate;
    std::vector<float> right;
    const auto out = renderVoice (*model, params, 20000, 1.0f, &right);
    double err = 0.0, ref = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const double d = out[(size_t) i] - sound.getSample (0, i);
        err += d * d;
        ref += (double) sound.getSample (0, i) * sound.getSample (0, i);
        ASSERT_EQ (out[(size_t) i], right[(size_t) i]);
    }
    // The 16-bit codes limit the match: -60 dB error energy.
    EXPECT_LT (toDb (std::sqrt (err / ref)), -60.0);

    // The transform budget: one inverse FFT per channel per hop, three more
    // frames when the voice starts.
    {
        ResynthRenderer renderer;
        renderer.prepare();
        ResynthVoice voice;
        voice.prepare();
        voice.start (1u, model.get(), params);
        float l, r;
        for (int i = 0; i < 512 * 10; ++i)
            renderer.nextSample (voice, model.get(), params, 1.5f, l, r);
        EXPECT_EQ (renderer.getInverseTransformCount(), 2 * (10 + 3));
    }

    // An octave up moves the 220 Hz tone to 440 Hz.
    params.speed = 1.0f;
    const auto up = renderVoice (*model, params, 16384, 2.0f);
    const std::vector<float> tail (up.begin() + 4096, up.end());
    EXPECT_GT (toneAmplitude (tail, 440.0, rate), 0.3);
    EXPECT_LT (toneAmplitude (tail, 220.0, rate), 0.05);
}

// The per-bin gain of Tilt, Low Cut and High Cut: Tilt in dB per octave about
// 1 kHz; each cut falls linearly in log frequency to nothing a third of an
// octave past its frequency, and does nothing at its end of the range.
TEST (SpectralResynthRender, TiltAndCutsWeighTheBins)
{
    const double sixth = std::pow (2.0, 1.0 / 6.0), third = std::pow (2.0, 1.0 / 3.0);
    const struct
    {
        double hz;
        float tilt, lowCut, highCut;
        double weight;
    } cases[] = {
        { 1000.0, 0.0f, 20.0f, 20000.0f, 1.0 },
        { 20.0, 0.0f, 20.5f, 19990.0f, 1.0 },
        { 20000.0, 0.0f, 20.5f, 19990.0f, 1.0 },
        { 2000.0, 6.0206f, 20.0f, 20000.0f, 2.0 },
        { 500.0, 6.0206f, 20.0f, 20000.0f, 0.5 },
        { 250.0, -6.0206f, 20.0f, 20000.0f, 4.0 },
        { 400.0, 0.0f, 400.0f, 20000.0f, 1.0 },
        { 400.0 / sixth, 0.0f, 400.0f, 20000.0f, 0.5 },
        { 100.0, 0.0f, 400.0f, 20000.0f, 0.0 },
        { 1000.0 * sixth, 0.0f, 20.0f, 1000.0f, 0.5 },
        { 1000.0 * third * 1.01, 0.0f, 20.0f, 1000.0f, 0.0 },
        { 20.0, 0.0f, 20.6f, 20000.0f, 1.0 - 3.0 * std::log2 (20.6 / 20.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz, tilt " + juce::String (c.tilt) + ", cuts " + juce::String (c.lowCut)
                      + " / " + juce::String (c.highCut));
        ResynthPlayParams p;
        p.tilt = c.tilt;
        p.lowCut = c.lowCut;
        p.highCut = c.highCut;
        EXPECT_NEAR (toneWeight ((float) c.hz, p), c.weight, 1e-4);
    }
}

// One playhead step in each loop mode: Once stops at the end it passed, Loop
// wraps into [start, end), Ping-Pong reflects at the top and then at the
// bottom in each of up to four rounds, Freeze pins the head at Position.
TEST (SpectralResynthRender, PlayheadStepsByLoopMode)
{
    using P = ResynthPlayParams;
    const struct
    {
        int mode;
        bool freeze;
        double start, end, from;
        int direction;
        double step, to;
        int directionAfter;
        bool finished;
    } cases[] = {
        { P::once, false, 0.0, 10.0, 4.0, 1, 2.0, 6.0, 1, false },
        { P::once, false, 0.0, 10.0, 9.0, 1, 2.0, 10.0, 1, true },
        { P::once, false, 0.0, 10.0, 1.0, 1, -2.0, 0.0, 1, true },
        { P::loop, false, 0.0, 10.0, 9.0, 1, 2.0, 1.0, 1, false },
        { P::loop, false, 0.0, 10.0, 1.0, 1, -3.0, 8.0, 1, false },
        { P::loop, false, 2.0, 4.0, 3.5, 1, 5.0, 2.5, 1, false },
        { P::pingPong, false, 0.0, 10.0, 9.0, 1, 2.0, 9.0, -1, false },
        { P::pingPong, false, 0.0, 10.0, 1.0, -1, 3.0, 2.0, 1, false },
        // 8.5 needs eight reflections: four rounds of top and bottom.
        { P::pingPong, false, 0.0, 1.0, 0.5, 1, 8.0, 0.5, 1, false },
        { P::pingPong, false, 0.0, 1.0, 0.5, 1, 4.0, 0.5, 1, false },
        { P::loop, true, 2.0, 6.0, 5.0, 1, 3.0, 3.0, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " from " + juce::String (c.from) + " by " + juce::String (c.step));
        ResynthVoice v;
        v.position = c.from;
        v.direction = c.direction;
        P p;
        p.loopMode = c.mode;
        p.freeze = c.freeze;
        p.position = 0.25f;
        EXPECT_NEAR (advanceVoicePosition (v, c.step, c.start, c.end, p), c.to, 1e-9);
        EXPECT_NEAR (v.position, c.to, 1e-9);
        EXPECT_EQ (v.direction, c.directionAfter);
        EXPECT_EQ (v.finished, c.finished);
    }
}

TEST (SpectralResynthRender, PartialsReplayTheTonesAndObeyTheirKnobs)
{
    const auto sines = makeSound (48000, threeSines);
    auto base = analysePartials (partialsSettings(), sines, rate);
    auto model = bundle (buildPartialModel (*base, {}), base->durationSeconds);
    ResynthPlayParams params;
    params.sampleRate = rate;
    params.noise = 0.0f;
    std::vector<float> right;
    const auto out = renderVoice (*model, params, 36000, 1.0f, &right);
    const std::vector<float> mid (out.begin() + 6000, out.begin() + 30000);
    EXPECT_NEAR (toneAmplitude (mid, 220.0, rate), 0.5, 0.03);
    EXPECT_NEAR (toneAmplitude (mid, 570.0, rate), 0.25, 0.02);
    EXPECT_NEAR (toneAmplitude (mid, 1330.0, rate), 0.125, 0.015);
    EXPECT_EQ (out, right) << "spread 0 puts every partial in both channels at gain 1";

    params.partials = 1; // only the partial of largest energy
    const auto one = renderVoice (*model, params, 36000);
    const std::vector<float> oneMid (one.begin() + 6000, one.begin() + 30000);
    EXPECT_NEAR (toneAmplitude (oneMid, 220.0, rate), 0.5, 0.03);
    EXPECT_LT (toneAmplitude (oneMid, 570.0, rate), 0.01);

    // A "Once" play ends silent; the output stays finite throughout.
    params.partials = 1024;
    const auto whole = renderVoice (*model, params, 60000, 1.5f);
    for (float v : whole)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_LT (peakOf (whole, 50000), 1e-6f);

    // No model: silence, no crash.
    ResynthRenderer renderer;
    renderer.prepare();
    ResynthVoice voice;
    voice.prepare();
    voice.start (1, nullptr, params);
    float l = 1, r = 1;
    for (int i = 0; i < 100; ++i)
        renderer.nextSample (voice, nullptr, params, 1.0f, l, r);
    EXPECT_EQ (l, 0.0f);
}

// One analysed sine played at other pitches: "shiftHz" adds to the frequency
// and a partial under 5 Hz is silent; between 0.44 and 0.48 of the sample
// rate a partial fades linearly to nothing. "spread" pans each partial with
// gains whose squares add up to 2 (1 and 1 at the centre).
TEST (SpectralResynthRender, PartialsFadeNearTheTopAndSpreadPansThem)
{
    const auto sine = makeSound (48000, [] (int i) { return (float) (0.5 * std::sin (twoPi * 220.0 * i / rate)); });
    auto base = analysePartials (partialsSettings(), sine, rate);
    auto model = bundle (buildPartialModel (*base, {}), base->durationSeconds);
    const auto amplitude = [] (const std::vector<float>& x) {
        double sum = 0.0;
        for (size_t i = 6000; i < 30000; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (2.0 * sum / 24000.0);
    };
    struct Case
    {
        double hz;
        float shiftHz;
        double expected;
    };
    for (const auto& c : { Case { 220.0, 100.0f, 0.5 }, Case { 220.0, -300.0f, 0.0 }, Case { 0.40 * rate, 0.0f, 0.5 },
                           Case { 0.46 * rate, 0.0f, 0.25 }, Case { 0.47 * rate, 0.0f, 0.125 },
                           Case { 0.485 * rate, 0.0f, 0.0 } })
    {
        ResynthPlayParams params;
        params.sampleRate = rate;
        params.noise = 0.0f;
        params.shiftHz = c.shiftHz;
        const auto out = renderVoice (*model, params, 36000, (float) (c.hz / 220.0));
        EXPECT_NEAR (amplitude (out), c.expected, 0.03) << c.hz << " Hz shifted by " << c.shiftHz;
    }

    ResynthPlayParams params;
    params.sampleRate = rate;
    params.noise = 0.0f;
    params.spread = 1.0f;
    std::vector<float> right;
    const auto left = renderVoice (*model, params, 36000, 1.0f, &right);
    const double l = amplitude (left), r = amplitude (right);
    EXPECT_NEAR (l * l + r * r, 2.0 * 0.25, 0.03);
    EXPECT_GT (std::abs (l - r), 0.05) << "panned off the centre";
}

// A voice whose Model goes away while it plays (the sound removed, or an
// analysis that gave nothing) fades its oscillators out over the block instead
// of dropping from full level to silence in one sample, which would click.
TEST (SpectralResynthRender, AVoiceWhoseModelGoesFadesOutWithoutAStep)
{
    const auto sine = makeSound (48000, [] (int i) { return (float) (0.5 * std::sin (twoPi * 220.0 * i / rate)); });
    auto base = analysePartials (partialsSettings(), sine, rate);
    auto model = bundle (buildPartialModel (*base, {}), base->durationSeconds);
    ResynthPlayParams params;
    params.sampleRate = rate;
    params.noise = 0.0f;
    params.loopMode = ResynthPlayParams::loop;
    ResynthRenderer renderer;
    renderer.prepare();
    ResynthVoice voice;
    voice.prepare();
    voice.start (7u, model.get(), params);

    float l = 0.0f, r = 0.0f, last = 0.0f;
    int played = 0;
    // Play into the note, to a block boundary where the output is loud.
    while (played < 48000 && ! (played >= 9600 && played % ResynthVoice::partialsBlock == 0 && std::abs (last) > 0.3f))
    {
        renderer.nextSample (voice, model.get(), params, 1.0f, l, r);
        last = l;
        ++played;
    }
    ASSERT_GT (std::abs (last), 0.3f);

    std::vector<float> after;
    for (int i = 0; i < 3 * ResynthVoice::partialsBlock; ++i)
    {
        renderer.nextSample (voice, nullptr, params, 1.0f, l, r);
        after.push_back (l);
    }
    // A 220 Hz sine of 0.5 moves by at most 0.015 a sample; the fade adds 0.5 / 32.
    EXPECT_LT (std::abs (after[0] - last), 0.04f);
    for (size_t i = 1; i < (size_t) ResynthVoice::partialsBlock; ++i)
        ASSERT_LT (std::abs (after[i] - after[i - 1]), 0.04f) << i;
    EXPECT_LT (peakOf (after, ResynthVoice::partialsBlock), 1e-6f) << "silent from the next block on";
}

TEST (SpectralResynthTracking, LoudestPeakKeepsTheTrackAndMinLengthFilters)
{
    PeakBase base;
    base.hopSeconds = 0.01;
    base.binWidth = 10.0f;
    base.maxFrequency = 20000.0f;
    base.minLength = 1;
    // Frame 0: one peak at 1000 Hz. Frame 1: two peaks both nearest to it.
    base.numFrames = 3;
    base.peaks = { { 1000.0f, 0.5f }, { 1005.0f, 0.2f }, { 1001.0f, 0.4f }, { 1000.0f, 0.3f } };
    base.frameStart = { 0, 1, 3, 4 };
    base.noise.assign (3 * numNoiseBands, 0.0f);
    auto model = buildPartialModel (base, {});
    ASSERT_EQ (model->partials.size(), 2u);
    // The louder frame-1 peak (1001 Hz) continued track 0; 1005 Hz began its own.
    EXPECT_EQ (model->partials[0].length, 3);
    EXPECT_EQ (model->partials[1].startFrame, 1);
    EXPECT_EQ (model->partials[1].length, 1);
    EXPECT_EQ (model->partials[0].rank, 0);
    EXPECT_EQ (model->partials[0].seed, lowbias32 (17u));
    EXPECT_EQ (model->frameStart, (std::vector<int> { 0, 1, 3, 4 }));

    base.minLength = 2;
    EXPECT_EQ (buildPartialModel (base, {})->partials.size(), 1u);

    // A peak exactly tol above the previous one does not continue it.
    PeakBase gap = base;
    gap.minLength = 1;
    gap.numFrames = 2;
    gap.peaks = { { 1000.0f + 0.0234f * 1000.0f * 1.0001f, 0.5f }, { 1000.0f, 0.5f } };
    gap.frameStart = { 0, 1, 2 };
    EXPECT_EQ (buildPartialModel (gap, {})->partials.size(), 2u);
}

TEST (SpectralResynthAnalysis, NoiseBandsCarryTheNoiseLevelThroughResynthesis)
{
    juce::Random random (7);
    const auto noise = makeSound (96000, [&] (int) { return (random.nextFloat() * 2.0f - 1.0f) * 0.2f; });
    auto settings = partialsSettings();
    auto base = analysePartials (settings, noise, rate);
    ASSERT_NE (base, nullptr);
    // White noise of variance 0.04/3, of which the bands (40 Hz .. 18 kHz) hold 37 %.
    const double inBands = 0.04 / 3.0 * (18000.0 - 40.0) / 24000.0;
    double sum = 0.0;
    int frames = 0;
    for (int f = 10; f < base->numFrames - 10; ++f, ++frames)
        for (int k = 0; k < numNoiseBands; ++k)
            sum += base->noise[(size_t) (f * numNoiseBands + k)];
    EXPECT_NEAR (toDb (std::sqrt (sum / frames)), toDb (std::sqrt (inBands)), 1.5);

    auto model = bundle (buildPartialModel (*base, {}), base->durationSeconds);
    ResynthPlayParams params;
    params.sampleRate = rate;
    params.sines = 0.0f;
    const auto out = renderVoice (*model, params, 72000);
    double power = 0.0;
    for (int i = 12000; i < 72000; ++i)
        power += (double) out[(size_t) i] * out[(size_t) i];
    EXPECT_NEAR (toDb (std::sqrt (power / 60000.0)), toDb (std::sqrt (inBands)), 3.0);
}

TEST (SpectralResynthAnalysis, DecimationLowersTheTopFrequency)
{
    auto settings = partialsSettings();
    settings.decimation = 8;
    const auto sound = makeSound (44100, [] (int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0); });
    auto base = analysePartials (settings, sound, 44100.0);
    ASSERT_NE (base, nullptr);
    EXPECT_NEAR (base->maxFrequency, 2425.5f, 1e-3f);
    EXPECT_NEAR (base->bandEdges[numNoiseBands], 2425.5f, 1e-2f);
    EXPECT_NEAR (base->hopSeconds, 8.0 * 512 / 44100.0, 1e-12);
    auto model = buildPartialModel (*base, {});
    const auto* main = strongest (*model, 0);
    ASSERT_NE (main, nullptr);
    EXPECT_NEAR (main->meanFrequency, 440.0f, 1.0f);
}
