// The analyses that turn a loaded or recorded sound into frames, points and
// partials, fed samples no instrument should meet: NaN, infinities, values
// far past full scale, denormals, silence, a single sample, less than one
// window and a very long sound. Each stays inside its buffers and ends with
// finite numbers inside the ranges its analysis promises; the sound around
// the bad samples is still found. A patch whose resynthesis card carries such
// a sample renders through the render command.

#include "RenderCommand.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/PatchFiles.h"
#include "modules/spectral/PartialTracking.h"
#include "modules/spectral/ReassignedAnalyser.h"
#include "modules/spectral/ResynthAnalysis.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

using namespace brimvale;
using namespace brimvale::spectral;

namespace
{
// Rate at which the test sounds are generated. The render test at the end also counts on it,
// expecting 3 * 48000 samples for three seconds.
constexpr double rate = 48000.0;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// NaN, +inf, -inf, +1e30, -1e30 and 3.4e38 in turn.
float hostileValue (int i)
{
    // Index 0 is NaN, 1 is +inf and 5 is 3.4e38, just under the largest float. The render test
    // checks those positions after decoding, so the order matters. i must not be negative, or the
    // remainder would index before the array.
    static const float cycle[] = { nan, inf, -inf, 1e30f, -1e30f, 3.4e38f };
    return cycle[i % 6];
}

// Peaks at 0.5. At the default 1000 Hz one period is exactly 48 samples.
float sine (int i, double hz = 1000.0) { return (float) (0.5 * std::sin (twoPi * hz * i / rate)); }

// A sound is a function of the sample index, so it can be streamed one sample at a time or copied
// into a buffer with identical values.
struct HostileSound
{
    const char* name;
    int length;
    std::function<float (int)> value;
};

const std::vector<HostileSound>& hostileSounds()
{
    // Built once and shared by the tests. 2e30 times a sine of peak 0.5 peaks at 1e30. The
    // denormals cycle through -1e-40, 0 and 1e-40, below the smallest normal float of about
    // 1.2e-38. The longest sound has 1048576 samples, about 22 seconds. Its pitch rises 1 Hz every
    // 4096 samples, from 440 to 695 Hz, and i / 4099 steps through the bad values in order: NaN at
    // 0, +inf at 4099, and so on.
    static const std::vector<HostileSound> sounds {
        { "the six values in turn", 4800, hostileValue },
        { "NaN", 9000, [] (int) { return nan; } },
        { "plus infinity", 9000, [] (int) { return inf; } },
        { "minus infinity", 9000, [] (int) { return -inf; } },
        { "1e30", 9000, [] (int) { return 1e30f; } },
        { "a sine at 1e30", 9000, [] (int i) { return 2e30f * sine (i); } },
        { "the largest float", 9000, [] (int i) { return i % 2 == 0 ? 3.4e38f : -3.4e38f; } },
        { "denormals", 9000, [] (int i) { return (i % 3 - 1) * 1e-40f; } },
        { "silence", 9000, [] (int) { return 0.0f; } },
        { "one sample", 1, [] (int) { return 0.5f; } },
        { "less than one window", 700, [] (int i) { return sine (i); } },
        { "a sine with a NaN in every hop", 20000, [] (int i) { return i % 97 == 0 ? nan : sine (i); } },
        { "very long, bad values scattered", 1 << 20,
          [] (int i) { return i % 4099 == 0 ? hostileValue (i / 4099) : sine (i, 440.0 + (i >> 12)); } },
    };
    return sounds;
}

// Each channel gets the same samples, so a two-channel buffer exercises the multichannel path
// without changing the expected result.
juce::AudioBuffer<float> bufferOf (const HostileSound& s, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, s.length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < s.length; ++i)
            b.setSample (c, i, s.value (i));
    return b;
}

// Takes a float, so a double passed to it is narrowed first, and one beyond the float range counts
// as infinite.
bool finite (float x) { return std::isfinite (x); }

// Feeds the sound (and half a second of silence after it) through one
// analyser and checks every frame: points lie between 1 Hz and half the
// effective rate, within two hops of the frame centre, at a finite level;
// the spectrum is finite. Returns the number of frames analysed.
template <typename Analyser>
int checkEveryFrame (Analyser& a, const HostileSound& s, const typename Analyser::Config& c, int& pointsSeen)
{
    a.prepare (rate);
    a.configure (c);
    // Both limits are read after configure, so they belong to the settings in c and not to
    // whatever the analyser held before.
    const double top = a.getEffectiveRate() / 2.0;
    const int half = a.getFrameLength() / 2;
    int frames = 0;
    // The 24000 zeros let short sounds complete a frame. The largest setting, 4096 samples
    // decimated by 4, spans 16384 input samples, so even the one-sample sound reaches an analysis.
    for (int i = 0; i < s.length + 24000; ++i)
    {
        // pushSample must see every sample, but analyseFrame runs only when it reports that a
        // frame is due.
        if (! a.pushSample (i < s.length ? s.value (i) : 0.0f))
            continue;
        a.analyseFrame();
        ++frames;
        const auto* points = a.getPoints();
        EXPECT_GE (a.getPointCount(), 0);
        for (int p = 0; p < a.getPointCount(); ++p)
        {
            const auto& pt = points[p];
            // The ranges are written as what must hold and then negated, because every comparison
            // with NaN is false. Testing for "below 1 or above top" instead would let a NaN
            // frequency through.
            if (! (pt.frequencyHz >= 1.0f && pt.frequencyHz <= top && finite (pt.levelDb)
                   && std::abs (pt.timeOffset) <= 2.0f))
            {
                ADD_FAILURE() << s.name << ": point " << p << " at " << pt.frequencyHz << " Hz, " << pt.levelDb
                              << " dB, " << pt.timeOffset << " hops";
                // Stops at the first bad point so that one broken sound doesn't flood the log. The
                // frame is already counted, so the caller's check for at least one frame still
                // passes and only the real failure shows.
                return frames;
            }
            // The bin check applies to this analyser alone. Since if constexpr drops the branch
            // for the other one, that analyser's point type needs no bin field. The limits leave a
            // neighbour on both sides inside the half spectrum: with half at 512, bins 1 to 510
            // are allowed.
            if constexpr (std::is_same_v<Analyser, PartialsFrameAnalyser>)
                if (pt.bin < 1 || pt.bin > half - 2)
                {
                    ADD_FAILURE() << s.name << ": point from bin " << pt.bin;
                    return frames;
                }
        }
        pointsSeen += a.getPointCount();
        // The spectrum is read only when the configuration asked for it to be kept.
        if (c.keepSpectrum)
            for (int k = 0; k < half; ++k)
                if (! finite (a.getSpectrumDb()[k]))
                {
                    ADD_FAILURE() << s.name << ": spectrum bin " << k << " reads " << a.getSpectrumDb()[k];
                    return frames;
                }
    }
    return frames;
}

template <typename Analyser>
void checkAnalyser()
{
    // Four windows by two decimations give eight configurations, each run over all the sounds.
    for (int window = 0; window < 4; ++window)
        for (const int decimation : { 1, 4 })
        {
            typename Analyser::Config c;
            // Ties the frame size to the window so that no third loop is needed: windows 0, 1, 2
            // and 3 use orders 10, 11, 12 and 10, that is 1024, 2048, 4096 and 1024 samples.
            c.fftOrder = 10 + window % 3;
            c.overlap = 4;
            c.window = window;
            c.decimation = decimation;
            c.timeReassign = true;
            c.maxShiftBins = 4.5f;
            c.floorDb = -100.0f;
            c.keepSpectrum = true;
            for (const auto& s : hostileSounds())
            {
                SCOPED_TRACE (std::string (s.name) + ", window " + std::to_string (window) + ", decimation "
                              + std::to_string (decimation));
                // A fresh analyser for each sound, so nothing left behind by one sound can cause
                // or hide a failure in the next.
                Analyser a;
                // 8192 is well above the 2048 bins in half of the largest frame.
                if constexpr (std::is_same_v<Analyser, PartialsFrameAnalyser>)
                    a.maxPoints = 1 << 13;
                int points = 0;
                // Without this check an analyser that never completed a frame would pass, since
                // the range checks run only inside a frame.
                EXPECT_GT (checkEveryFrame (a, s, c, points), 0);
            }
        }
}

// Settings for analysePartials in which only the FFT order, decimation and window vary. For
// example, partials (10, 2, 0) asks for 1024 points at decimation 2 with window 0.
AnalysisSettings partials (int log2Fft, int decimation, int window)
{
    AnalysisSettings s;
    s.engine = 1;
    s.log2FftSize = log2Fft;
    s.hopDivisor = 4;
    s.window = window;
    s.decimation = decimation;
    s.maxPeaks = 256;
    s.minLength = 1;
    s.floorDb = -100;
    return s;
}

void expectFinite (const PeakBase& base, const char* name)
{
    EXPECT_TRUE (finite (base.rootHz) && finite (base.rootConfidence)) << name;
    // frameStart has one entry more than there are frames: the peaks of frame f run from
    // frameStart[f] up to, but not including, frameStart[f + 1]. strongestPeakAt relies on that
    // last entry.
    EXPECT_EQ ((int) base.frameStart.size(), base.numFrames + 1) << name;
    EXPECT_EQ ((int) base.noise.size(), base.numFrames * numNoiseBands) << name;
    // The condition is negated as a whole so that NaN fails it. The break reports one bad peak per
    // model instead of thousands.
    for (const auto& p : base.peaks)
        if (! (p.frequency > 15.0f && p.frequency < base.maxFrequency && finite (p.amplitude) && p.amplitude >= 0.0f))
        {
            ADD_FAILURE() << name << ": a peak at " << p.frequency << " Hz of " << p.amplitude;
            break;
        }
    for (const float n : base.noise)
        if (! (finite (n) && n >= 0.0f))
        {
            ADD_FAILURE() << name << ": a noise band of " << n;
            break;
        }
}

// The strongest peak of the frame nearest `seconds`, in Hz (0 without one).
float strongestPeakAt (const PeakBase& base, double seconds)
{
    // Rounds to the nearest frame and clamps to the last one, so a time past the end is still
    // valid. With a hop of 1024 samples at 48 kHz, 0.25 s gives 11.72 and so frame 12. The base
    // must hold at least one frame.
    const int f = juce::jlimit (0, base.numFrames - 1, (int) std::lround (seconds / base.hopSeconds));
    float hz = 0.0f, best = 0.0f;
    for (int p = base.frameStart[(size_t) f]; p < base.frameStart[(size_t) f + 1]; ++p)
        if (base.peaks[(size_t) p].amplitude > best)
        {
            best = base.peaks[(size_t) p].amplitude;
            hz = base.peaks[(size_t) p].frequency;
        }
    return hz;
}
} // namespace

TEST (HostileSampleAnalysis, ReassignedAnalysersKeepEveryPointInsideTheFrame)
{
    checkAnalyser<ReassignedAnalyser>();
    checkAnalyser<PartialsFrameAnalyser>();
}

TEST (HostileSampleAnalysis, PartialsBinsAndTracksEndWithFiniteModels)
{
    for (const auto& s : hostileSounds())
    {
        const auto sound = bufferOf (s, 2);
        // One large undecimated analysis and one small decimated one, with different windows.
        for (const auto& settings : { partials (12, 1, 3), partials (10, 2, 0) })
        {
            SCOPED_TRACE (std::string (s.name) + ", order " + std::to_string (settings.log2FftSize));
            const auto base = analysePartials (settings, sound, rate);
            // An assertion and not an expectation, because the lines below dereference the result.
            // A null ends the whole test, including the sounds still to come.
            ASSERT_NE (base, nullptr);
            expectFinite (*base, s.name);
            const auto model = buildPartialModel (*base, {});
            ASSERT_NE (model, nullptr);
            for (const auto& p : model->partials)
                EXPECT_TRUE (finite (p.energy) && finite (p.meanFrequency) && finite (p.peakDb));
        }
        // The first playing rate equals the sound's own, while the second differs from it and so
        // brings in the resampler.
        for (const double playing : { rate, 44100.0 })
        {
            SCOPED_TRACE (std::string (s.name) + ", Bins at " + std::to_string (playing));
            AnalysisSettings bins;
            bins.log2FftSize = 10;
            bins.sampleRate = playing;
            float root = -1.0f, confidence = -1.0f;
            const auto model = analyseBins (bins, sound, rate, root, confidence);
            ASSERT_NE (model, nullptr);
            EXPECT_TRUE (finite (model->peakDb) && finite (root) && finite (confidence));
            EXPECT_EQ ((int) model->frames.size(), model->numFrames);
            // Looks at frames 0, 7, 14 and so on, which bounds the work on the very long sound.
            // The frame count itself is checked in full just above.
            for (int f = 0; f < model->numFrames; f += 7)
                for (const auto& peak : binFramePeaks (*model, f))
                    EXPECT_TRUE (finite (peak.frequency) && finite (peak.amplitude));
        }
    }
}

// A sound file may state any rate from 1 Hz to 2^31 - 1 Hz: the analyses of
// a sound at such a rate end with finite models too (at 1 Hz the Bins
// engine playing at 44.1 kHz makes two million samples of these 48, each
// read through the resampler's 200 taps).
TEST (HostileSampleAnalysis, SoundsAtVeryLowAndVeryHighRatesEndWithFiniteModels)
{
    // These 48 samples are one sine period, so the pitch follows the stated rate: about 0.02 Hz at
    // 1 Hz and about 41.7 kHz at 2 MHz. The length ranges from 48 seconds to about 22 nanoseconds.
    juce::AudioBuffer<float> sound (1, 48);
    for (int i = 0; i < sound.getNumSamples(); ++i)
        sound.setSample (0, i, sine (i));
    for (const double soundRate : { 1.0, 500.0, 2.0e6, 2147483647.0 })
    {
        SCOPED_TRACE (std::to_string (soundRate) + " Hz");
        for (const auto& settings : { partials (12, 1, 3), partials (10, 2, 0) })
        {
            const auto base = analysePartials (settings, sound, soundRate);
            ASSERT_NE (base, nullptr);
            expectFinite (*base, "sine");
            EXPECT_TRUE (finite ((float) base->hopSeconds) && finite ((float) base->durationSeconds));
            const auto model = buildPartialModel (*base, {});
            ASSERT_NE (model, nullptr);
            for (const auto& p : model->partials)
                EXPECT_TRUE (finite (p.energy) && finite (p.meanFrequency) && finite (p.peakDb));
        }
        // A playing rate of zero must give a finite model just as a real one does.
        for (const double playing : { 0.0, 44100.0 })
        {
            AnalysisSettings bins;
            bins.log2FftSize = 10;
            bins.sampleRate = playing;
            float root = -1.0f, confidence = -1.0f;
            const auto model = analyseBins (bins, sound, soundRate, root, confidence);
            ASSERT_NE (model, nullptr);
            EXPECT_TRUE (finite (model->peakDb) && finite (root) && finite (confidence));
            EXPECT_EQ ((int) model->frames.size(), model->numFrames);
            for (int f = 0; f < model->numFrames; f += 7)
                for (const auto& peak : binFramePeaks (*model, f))
                    EXPECT_TRUE (finite (peak.frequency) && finite (peak.amplitude));
        }
    }
}

// A bad sample costs the frames it falls in, never the rest of the sound:
// nor the decimation filters, which a NaN or a value past what they hold in
// single precision would otherwise leave holding it for good.
TEST (HostileSampleAnalysis, TheSoundAroundBadSamplesIsStillFound)
{
    // The burst covers samples 24000 to 24005, half a second into a two-second sound. As 24000 is
    // divisible by 6, it holds each of the six bad values once, starting with NaN.
    const int length = 96000, burst = 24000;
    const auto value = [=] (int i) {
        return i >= burst && i < burst + 6 ? hostileValue (i) : sine (i);
    };
    for (const int decimation : { 1, 2 })
    {
        SCOPED_TRACE ("decimation " + std::to_string (decimation));
        PartialsFrameAnalyser a;
        a.prepare (rate);
        PartialsFrameAnalyser::Config c;
        c.fftOrder = 12;
        c.overlap = 4;
        c.window = 0;
        c.decimation = decimation;
        c.maxShiftBins = 2.5f;
        a.configure (c);
        a.maxPoints = 2048;
        float nearest = 0.0f;
        // pushSample must stay on the left of the &&: the other way round, the analyser would
        // never receive the samples up to 60000, burst included. Frames analysed after that point
        // lie 36000 samples past the burst, while a 4096-sample frame at decimation 2 spans only
        // 8192, so a bad value seen there can only come from retained state.
        for (int i = 0; i < length; ++i)
            if (a.pushSample (value (i)) && i > 60000)
            {
                a.analyseFrame();
                // nearest starts at 0 Hz, so if no point is found it stays there and the check
                // below fails.
                for (int p = 0; p < a.getPointCount(); ++p)
                    if (std::abs (a.getPoints()[p].frequencyHz - 1000.0f) < std::abs (nearest - 1000.0f))
                        nearest = a.getPoints()[p].frequencyHz;
            }
        // Much tighter than the bin spacing, which is 48000 / 4096 = 11.7 Hz without decimation,
        // so picking the right bin is not enough: the refined frequency has to be right.
        EXPECT_NEAR (nearest, 1000.0f, 0.01f);

        juce::AudioBuffer<float> sound (1, length);
        for (int i = 0; i < length; ++i)
            sound.setSample (0, i, value (i));
        const auto base = analysePartials (partials (12, decimation, 0), sound, rate);
        ASSERT_NE (base, nullptr);
        // One time before the burst at 0.5 s and one well after it, so damage spreading in either
        // direction through the whole-sound analysis is caught.
        EXPECT_NEAR (strongestPeakAt (*base, 0.25), 1000.0f, 1.0f);
        EXPECT_NEAR (strongestPeakAt (*base, 1.5), 1000.0f, 1.0f);
    }
}

//==============================================================================
namespace
{
// A float WAV of the six values in turn, as a patch carries it.
juce::MemoryBlock hostileFloatWav()
{
    // The inner scope matters: destroying the writer completes the WAV header and releases the
    // stream it owns, which trims the block to the bytes written. The block must not be returned
    // before that.
    juce::MemoryBlock block;
    {
        // 32 bits makes JUCE write floating-point samples. An integer format could not carry NaN
        // or infinity.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (block, false), rate, 1, 32, {}, 0));
        if (writer == nullptr)
            return {};
        juce::AudioBuffer<float> b (1, 4800);
        for (int i = 0; i < 4800; ++i)
            b.setSample (0, i, hostileValue (i));
        writer->writeFromAudioSampleBuffer (b, 0, 4800);
    }
    return block;
}

// The patch of a Partials resynthesis card wired to the output, saved by the
// system, with the hostile sample as the card's embedded sample.
juce::MemoryBlock hostilePatch()
{
    // Saving from a real processor keeps the XML in the form the loader expects. A failed cable or
    // save returns an empty block, which the test catches by its size.
    BrimvaleZuzaderAudioProcessor p;
    const int card = p.addModule ("osc.spectralresynth", 0, 0);
    const int out = p.addModule ("io.audioOut", 400, 0);
    if (! p.addCable (card, "audioOut", out, "audioIn"))
        return {};
    p.findModule (card)->module->setParameter ("reassign", 1.0f);
    juce::ZipFile::Builder samples;
    auto xml = p.writePatchXml (false, &samples);
    if (xml == nullptr)
        return {};
    const auto wav = hostileFloatWav();
    // Adds the whole WAV file, header included, as base64 text under the card's own element.
    for (auto* m : xml->getChildByName ("Modules")->getChildIterator())
        if (m->getStringAttribute ("type") == "osc.spectralresynth")
        {
            auto* sample = m->createNewChildElement ("EmbeddedSample");
            sample->setAttribute ("format", "wav");
            sample->setAttribute ("base64", juce::Base64::toBase64 (wav.getData(), wav.getSize()));
        }
    const auto text = xml->toString();
    juce::ZipFile::Builder builder;
    // The length is counted in UTF-8 bytes, not characters. The final true makes the stream keep
    // its own copy of the text, and the builder takes ownership of the stream.
    builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), std::strlen (text.toRawUTF8()), true), 6,
                      "patch.xml", juce::Time());
    juce::MemoryBlock archive;
    juce::MemoryOutputStream stream (archive, false);
    builder.writeToStream (stream, nullptr);
    // The stream is still alive at the return, so the flush is what cuts the block down to the
    // bytes written.
    stream.flush();
    return archive;
}
} // namespace

TEST (HostileSampleAnalysis, AFloatSampleOfNaNAndInfinityRendersInTheResynthesisCard)
{
    const auto tool = brimvale::test::renderCommand();
    if (tool == juce::File())
        GTEST_SKIP() << "the render command is not built next to the tests";

    // The fixture reaches the card with its values as they are.
    const auto wav = hostileFloatWav();
    double sampleRate = 0.0;
    // Proves that writing and decoding neither clamp nor replace the bad values. Otherwise the
    // render below could pass on a harmless sample.
    const auto decoded = decodeEmbeddedSample (wav.getData(), wav.getSize(), sampleRate);
    ASSERT_NE (decoded, nullptr);
    ASSERT_EQ (decoded->getNumSamples(), 4800);
    EXPECT_TRUE (std::isnan (decoded->getSample (0, 0)));
    EXPECT_EQ (decoded->getSample (0, 1), inf);
    EXPECT_EQ (decoded->getSample (0, 5), 3.4e38f);

    brimvale::test::TemporaryFolder scratch;
    const auto patch = scratch.folder.getChildFile ("hostile.brim");
    const auto archive = hostilePatch();
    ASSERT_GT (archive.getSize(), 0u);
    ASSERT_TRUE (patch.replaceWithData (archive.getData(), archive.getSize()));
    const auto out = scratch.folder.getChildFile ("out.wav");

    // The render runs as its own process, so a crash there is reported as a failure here instead
    // of ending the test program. A pid of 0 means that it did not start.
    const auto pid = brimvale::test::spawnProgram ({ tool.getFullPathName().toStdString(),
                                                     patch.getFullPathName().toStdString(),
                                                     out.getFullPathName().toStdString(), "--seconds", "3" });
    ASSERT_NE (pid, 0);
    int status = 0;
    ASSERT_EQ (::waitpid (pid, &status, 0), pid);
    // Checked before the exit status, which has a meaning only when the process ended normally.
    // For a death by signal the message gives the signal number.
    ASSERT_TRUE (WIFEXITED (status)) << "the render died of signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 0);

    // The reader owns the file stream, and the true argument deletes the stream if no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (out), true));
    ASSERT_NE (reader, nullptr);
    // Three seconds at 48 kHz are 144000 samples, so a render that stopped early fails even if all
    // it wrote is finite.
    EXPECT_EQ (reader->lengthInSamples, 3 * 48000);
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_TRUE (finite (b.getSample (c, i))) << "channel " << c << ", sample " << i;
}
