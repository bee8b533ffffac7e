// Quillon's made tables and its state archive: the generator's rules, names
// and levels; Transwavify's pitch and slice paths; install, export and
// re-roll; the archive's round trips and hostile archives; the preset roller.

#include "QuillonStateSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/SampleArchive.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/waves/QuillonWaves.h"
#include "hosting/RandomPresetRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace brvl_quillon;
using namespace brvl_quillon::test;

namespace
{
// A mono sine at 0.6 of full scale, starting at phase zero. The phase is worked out from the
// sample index instead of being added up, so a longer tone begins with exactly the samples of a
// shorter one. A frequency of 0 gives sin 0 throughout, which is how a later case makes silence.
juce::AudioBuffer<float> tone (int numSamples, double hz, double rate = 44100.0)
{
    juce::AudioBuffer<float> audio (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        audio.setSample (0, i, 0.6f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return audio;
}

// Writes the audio through the given format and returns the file's bytes, or an empty block when
// the format refuses the rate, depth or channel count. The default depth of 16 bits means samples
// come back quantised; callers that need exact samples ask for 32.
juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate = 44100.0,
                          int bits = 16)
{
    juce::MemoryBlock bytes;
    // The stream is a raw pointer because its owner depends on the outcome: a writer that is
    // created takes it over and deletes it, while a failed creation leaves it to this function.
    auto* stream = new juce::MemoryOutputStream (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // The writer must go before the return: destroying it completes the header and deletes the
    // stream, and the stream trims the block to the bytes written.
    writer.reset();
    return bytes;
}

juce::MemoryBlock wavOf (const juce::AudioBuffer<float>& audio, double rate = 44100.0)
{
    juce::WavAudioFormat wav;
    return encode (wav, audio, rate);
}

// The WAV with its format chunk claiming `channels` channels.
juce::MemoryBlock withChannelCount (juce::MemoryBlock wav, std::uint16_t channels)
{
    // The block came in by value, so the edit below leaves the caller's bytes alone.
    auto* b = static_cast<char*> (wav.getData());
    // The search starts after the 12 bytes of RIFF, length and WAVE, and looks for the chunk's id
    // because other chunks may stand before it. The bound keeps the two bytes at i + 10 and i + 11
    // inside the block.
    for (size_t i = 12; i + 12 < wav.getSize(); ++i)
        if (std::memcmp (b + i, "fmt ", 4) == 0)
        {
            // The count lies 10 bytes into the chunk: 4 of id, 4 of length, 2 of format tag.
            // Nothing else in the header changes, so with 200 channels the count contradicts the
            // block size and byte rate written for mono.
            std::memcpy (b + i + 10, &channels, 2);
            break;
        }
    return wav;
}

juce::MemoryBlock stateOf (QuillonAudioProcessor& q)
{
    juce::MemoryBlock b;
    q.getStateInformation (b);
    return b;
}

void restore (QuillonAudioProcessor& q, const juce::MemoryBlock& b) { q.setStateInformation (b.getData(), (int) b.getSize()); }

// Compares the decoded frames for exact equality, with no tolerance, so it suits tables that come
// from the same bytes or the same seed. A failed ASSERT ends this helper and not the test that
// called it.
void expectSameFrames (const QuillonAudioProcessor& a, const QuillonAudioProcessor& b, int slot)
{
    WaveFrames fa, fb;
    int ca = 0, cb = 0;
    ASSERT_TRUE (a.copySlotFrames (slot, fa, ca));
    ASSERT_TRUE (b.copySlotFrames (slot, fb, cb));
    // Unequal cycles are reported here without stopping, which is why the inner loop below bounds
    // its index by both frames.
    EXPECT_EQ (ca, cb);
    ASSERT_EQ (fa.size(), fb.size()) << "slot " << slot;
    for (size_t f = 0; f < fa.size(); ++f)
        for (size_t i = 0; i < fa[f].size() && i < fb[f].size(); ++i)
            ASSERT_EQ (fa[f][i], fb[f][i]) << "slot " << slot << " frame " << f << " sample " << i;
}

// Returns the number of the highest harmonic that reaches a thousandth of the strongest one. The
// transform spans exactly one cycle, so bin h is harmonic h. A silent frame gives 0, because the
// comparison is strict and its peak is 0.
int highestHarmonic (const std::vector<float>& frame)
{
    // The frame read at 4096 points, so every harmonic the frame can hold
    // falls on its own bin.
    constexpr int order = 12, size = 1 << order;
    // JUCE's frequency-only transform works in place and needs room for twice its size, though
    // only the first half is filled as input.
    std::vector<float> data ((size_t) size * 2, 0.0f);
    const int n = (int) frame.size();
    for (int i = 0; i < size; ++i)
    {
        // The position stays below n, so k is a valid index, and k + 1 wraps to 0 because the
        // frame is a loop. With 16 samples, i = 128 gives position 0.5, the mean of samples 0 and
        // 1.
        const double pos = (double) i * n / size;
        const int k = (int) pos;
        const float fr = (float) (pos - k);
        data[(size_t) i] = (1.0f - fr) * frame[(size_t) k] + fr * frame[(size_t) ((k + 1) % n)];
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    float peak = 0.0f;
    // Bin 0 is left out, so a constant offset can't raise the threshold that the harmonics are
    // measured against.
    for (int h = 1; h < size / 2; ++h)
        peak = std::max (peak, data[(size_t) h]);
    int highest = 0;
    // The search ends at half the frame's length. Reading between samples in a straight line
    // leaves images above that point, around n and its multiples, which are no harmonics of the
    // frame.
    for (int h = 1; h < n / 2 + 1; ++h)
        if (data[(size_t) h] > peak * 1e-3f)
            highest = h;
    return highest;
}
} // namespace

//==============================================================================
TEST (QuillonGenerator, FramesCyclesAndHarmonicsAreHeldToTheirRanges)
{
    // What is asked of the generator beside what it should make. Frames are held to 4 to 256 and
    // cycles to 16 to 4096; a cycle of 1000 passes unchanged, so lengths need not be powers of
    // two.
    struct Case
    {
        int frames, cycle;
        int expectedFrames, expectedCycle;
    };
    for (const auto& c : { Case { 1, 1000, 4, 1000 }, Case { 1000, 256, 256, 256 }, Case { 3, 8, 4, 16 },
                           Case { 8, 10000, 8, 4096 } })
    {
        const auto wave = generateWave (77, 3, c.frames, c.cycle);
        EXPECT_EQ (wave.numFrames, c.expectedFrames) << c.frames;
        ASSERT_EQ ((int) wave.frames.size(), c.expectedFrames);
        EXPECT_EQ (wave.cycle, c.expectedCycle);
        EXPECT_EQ ((int) wave.frames.front().size(), c.expectedCycle);
    }
    // A cycle of 16 holds 7 harmonics: Bell Stack keyframes are sparse, so
    // look across every frame of a dense archetype.
    const auto small = generateWave (5, 0, 8, 16);
    int highest = 0;
    for (const auto& f : small.frames)
        highest = std::max (highest, highestHarmonic (f));
    // Harmonics must lie below half the cycle: with 16 samples harmonic 8 is already excluded and
    // 7 is the last one.
    EXPECT_EQ (highest, 7);
}

TEST (QuillonGenerator, EveryArchetypeIsDeterministicAndLevelled)
{
    for (int a = 0; a < 12; ++a)
    {
        const auto wave = generateWave (0x1234 + (std::uint64_t) a, a, 6, 512);
        // The second table is made from nothing but the same four arguments, and its frames must
        // be equal to the last bit. Saved generated slots rely on this, since they hold the seed
        // and no audio.
        EXPECT_TRUE (wave.frames == generateWave (0x1234 + (std::uint64_t) a, a, 6, 512).frames) << a;
        for (const auto& f : wave.frames)
        {
            double squares = 0.0;
            float peak = 0.0f;
            for (float v : f)
            {
                ASSERT_TRUE (std::isfinite (v));
                squares += (double) v * v;
                peak = std::max (peak, std::abs (v));
            }
            const double rms = std::sqrt (squares / (double) f.size());
            // Either level may be the one that stops the gain: 0.3 RMS for smooth cycles, 0.97
            // peak for spiky ones. A silent frame meets neither and fails.
            EXPECT_TRUE (std::abs (rms - 0.3) < 1e-4 || std::abs (peak - 0.97f) < 1e-4f)
                << archetypeName (a) << " rms " << rms << " peak " << peak;
        }
    }
}

TEST (QuillonGenerator, NamesAndStatusTellTheArchetypeAndSeed)
{
    const auto wave = generateWave (0x12343f2aull, 0, 8, 256);
    // The name is the archetype's first ten characters, a space, and the last four hex digits of
    // the seed in capitals.
    EXPECT_EQ (wave.name, "Resonant S 3F2A");
    // The status is checked around its keyframe count, because that number is drawn from the seed.
    EXPECT_TRUE (wave.status.startsWith ("Resonant Sweep: 8 frames x 256, ")) << wave.status;
    EXPECT_TRUE (wave.status.endsWith (" keyframes, seed 12343F2A")) << wave.status;
    // A seed with fewer than four hex digits is written as it is, without leading zeros.
    EXPECT_EQ (generateWave (0xabc, 7, 4, 64).name, "Organ Draw ABC");
    // Indices on either side of the list share one name, in line with generateWave, which draws
    // the archetype itself when given an index outside 0 to 11.
    EXPECT_EQ (archetypeName (12), "Auto");
    EXPECT_EQ (archetypeName (-1), "Auto");
}

// The main stream starts at the seed itself (x 0x5deece66d + 11 mod 2^48
// per draw, bits 16..47 taken): an archetype left open is the first draw's
// (u x 12) >> 32, a frame count left open the next draw's range over the
// archetype's frames rounded half to even, then the keyframe count its
// intRange; the status names all three and the seed.
TEST (QuillonGenerator, TheSeedsFirstDrawsPickArchetypeFramesAndKeyframes)
{
    // The generator's random stream written out a second time, so that the expected values don't
    // come from the code under test. Each call moves s on, so the order of calls decides the
    // results.
    struct Stream
    {
        std::uint64_t s;
        std::uint32_t draw()
        {
            // The product may run past 64 bits. Unsigned arithmetic then drops the top, which does
            // no harm: the mask keeps the low 48 bits, and those are right either way. The mask
            // also removes seed bits above 47 at the first draw.
            s = (s * 0x5deece66dULL + 11ULL) & ((1ULL << 48) - 1);
            return (std::uint32_t) (s >> 16);
        }
        // Draws close to 2^32 round up to it when turned into a float and would give exactly 1.
        // The cap holds the result just below 1.
        float uniform() { return std::min ((float) draw() * (float) (1.0 / 4294967296.0), 0.99999988f); }
        float range (float lo, float hi) { return lo + (hi - lo) * uniform(); }
        // Scales the draw by the number of choices and keeps the top 32 bits, so both ends can
        // occur. For 3 to 5, a draw of 0x80000000 gives (2^31 x 3) >> 32 = 1, hence 4.
        int intRange (int lo, int hi) { return lo + (int) (((std::uint64_t) draw() * (std::uint64_t) (hi - lo + 1)) >> 32); }
    };
    // One row per archetype, in the order of the generator's indices. The frame limits are floats
    // because they pass through range before rounding; the keyframe limits are whole numbers with
    // both ends included.
    const struct
    {
        const char* name;
        float framesLo, framesHi;
        int keysLo, keysHi;
    } rows[12] = { { "Resonant Sweep", 96, 200, 3, 5 },  { "Formant", 96, 140, 4, 7 },
                   { "Bell Stack", 120, 200, 5, 9 },     { "Analog Smooth", 96, 140, 3, 4 },
                   { "Unrelated", 96, 200, 30, 60 },     { "Hollow", 96, 140, 3, 5 },
                   { "Comb Groove", 120, 200, 8, 16 },   { "Organ Drawbar", 96, 140, 3, 5 },
                   { "Metallic Sweep", 120, 209, 4, 6 }, { "Inharmonic Bell", 96, 200, 6, 8 },
                   { "Spectral Grit", 120, 209, 8, 12 }, { "Vocal Morph", 96, 174, 6, 8 } };
    // Both 12 and 99 leave the archetype open, while 3 and 10 fix it. The seeds include one wider
    // than 32 bits and one of two hex digits, which reach the shortening of the status and the
    // name.
    for (const auto& [seed, given] : { std::pair { 0x1234567890ull, 12 }, { 0xfeedull, 99 }, { 31ull, 12 }, { 0xabcdef01ull, 3 },
                                       { 5ull, 10 } })
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) seed) + " archetype " + juce::String (given));
        Stream stream { seed };
        // A given archetype takes no draw, since the other branch isn't evaluated; the frame count
        // then comes from the first draw instead of the second. These three lines must stay in
        // this order.
        const int a = given >= 0 && given < 12 ? given : (int) (((std::uint64_t) stream.draw() * 12u) >> 32);
        // With the default rounding mode nearbyint sends 100.5 to 100 and 101.5 to 102, where
        // std::round would give 101 and 102. That half step changes the number of frames in a
        // table.
        const int frames = std::clamp ((int) std::nearbyint (stream.range (rows[a].framesLo, rows[a].framesHi)), 4, 256);
        const int keyframes = std::clamp (stream.intRange (rows[a].keysLo, rows[a].keysHi), 2, 64);
        // The status takes the last eight digits and the name the last four: 0x1234567890 gives
        // 34567890 and 7890. Shorter seeds such as 31 appear whole in both, as 1F.
        const auto hex = juce::String::toHexString ((juce::int64) seed).toUpperCase();
        // A frame count of 0 leaves the count to be drawn, whereas a count such as 1 is raised to
        // 4.
        const auto wave = generateWave (seed, given, 0, 256);
        EXPECT_EQ (wave.archetype, a);
        EXPECT_EQ (wave.numFrames, frames);
        EXPECT_EQ ((int) wave.frames.size(), frames);
        EXPECT_EQ (wave.status, juce::String (rows[a].name) + ": " + juce::String (frames) + " frames x 256, "
                                    + juce::String (keyframes) + " keyframes, seed " + hex.getLastCharacters (8));
        EXPECT_EQ (wave.name, juce::String (rows[a].name).substring (0, 10) + " " + hex.getLastCharacters (4));
    }
}

// One cycle: bin h holds a·e^(-iφ) and its mirror, so the 2048-point
// inverse gives (2/2048)·a·cos(2πht/2048 − φ); other sizes read those 2048
// points linearly, and only harmonics below half the cycle take part. The
// level then brings the RMS to 0.3 unless the peak would pass 0.97.
TEST (QuillonGenerator, OneCycleFollowsItsSpectrumAndIsLevelled)
{
    const double pi = juce::MathConstants<double>::pi;
    // Index is harmonic number, and index 0 is not summed. Harmonic 8 is there to be cut: a cycle
    // of 16 must lose it, the longer cycles must keep it.
    const std::vector<float> amplitudes { 0.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f };
    // A phase of pi/2 on harmonic 3 turns its cosine into a sine, so a phase with the wrong sign
    // shows as an inverted harmonic.
    const std::vector<float> phases { 0.0f, 0.0f, 0.0f, (float) (pi / 2), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // The value at point t of the 2048-point cycle, summed directly from harmonics 1 to `highest`.
    // It is the reference for the transform and for the resampled sizes.
    const auto expected = [&] (double t, int highest) {
        double x = 0.0;
        for (int h = 1; h <= highest; ++h)
            x += 2.0 / 2048.0 * amplitudes[(size_t) h] * std::cos (2.0 * pi * h * t / 2048.0 - phases[(size_t) h]);
        return x;
    };
    std::vector<float> full;
    // No level is applied at this stage: the three amplitudes add up to 1.75, so the wave stays
    // within 1.75 x 2 / 2048, about 0.0017. The tolerance of 1e-8 is small even against that.
    renderCycle (amplitudes, phases, full, 2048);
    ASSERT_EQ (full.size(), 2048u);
    for (int t : { 0, 1, 100, 512, 1023, 2047 })
        EXPECT_NEAR (full[(size_t) t], expected (t, 8), 1e-8) << t;

    struct Case
    {
        int cycle, highest;
    };
    for (const auto c : { Case { 4096, 8 }, Case { 3000, 8 }, Case { 16, 7 } })
    {
        SCOPED_TRACE (c.cycle);
        std::vector<float> out;
        renderCycle (amplitudes, phases, out, c.cycle);
        ASSERT_EQ ((int) out.size(), c.cycle);
        // About 37 points are checked for a long cycle. For 16 samples the division gives 0, and
        // the lower bound of 1 keeps the loop moving.
        for (int i = 0; i < c.cycle; i += std::max (1, c.cycle / 37))
        {
            // Sample 81 of a 3000-sample cycle sits at 81 x 2048 / 3000 = 55.296, so it is 0.704
            // of point 55 plus 0.296 of point 56. The point after 2047 is point 0.
            const double pos = (double) i * 2048.0 / c.cycle;
            const int k = (int) pos;
            const double fr = pos - k;
            EXPECT_NEAR (out[(size_t) i], (1.0 - fr) * expected (k, c.highest) + fr * expected ((k + 1) % 2048, c.highest),
                         1e-8)
                << i;
        }
    }

    // A sine's RMS reaches 0.3 with its peak below 0.97; one spike in 100
    // samples stops at a peak of 0.97.
    std::vector<float> sine (256), spike (100, 0.0f);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * pi * (double) i / 256.0);
    // The spike's RMS is 0.5 / sqrt 100 = 0.05. Reaching 0.3 would take a gain of 6 and a peak of
    // 3, so the gain stops at 0.97 / 0.5 = 1.94, which leaves an RMS of 0.097.
    spike[10] = 0.5f;
    const auto rmsAndPeak = [] (const std::vector<float>& f) {
        double squares = 0.0;
        float peak = 0.0f;
        for (float v : f)
        {
            squares += (double) v * v;
            peak = std::max (peak, std::abs (v));
        }
        return std::pair { std::sqrt (squares / (double) f.size()), peak };
    };
    // Levels the cycle in place. The sine ends at a peak of 0.3 x sqrt 2, about 0.424, well under
    // the cap, so its RMS decides the gain.
    normaliseCycle (sine);
    normaliseCycle (spike);
    EXPECT_NEAR (rmsAndPeak (sine).first, 0.3, 1e-6);
    EXPECT_NEAR (rmsAndPeak (sine).second, 0.3 * std::sqrt (2.0), 1e-5);
    EXPECT_NEAR (rmsAndPeak (spike).second, 0.97, 1e-6);
    EXPECT_NEAR (rmsAndPeak (spike).first, 0.097, 1e-6);
}

TEST (QuillonGenerator, TheProcessorInstallsIntoASlotAndReportsBadSlots)
{
    QuillonAudioProcessor q;
    juce::String status;
    // The valid slots are 0 to 7; 8 and -1 are the first numbers outside them. The later check of
    // slot 0 shows that -1 isn't brought up to the nearest slot.
    EXPECT_FALSE (q.generateTranswave (8, 5, 8, 256, status, 2));
    EXPECT_EQ (status, "Bad slot");
    EXPECT_FALSE (q.generateTranswave (-1, 5, 8, 256, status, 2));
    EXPECT_FALSE (q.isSlotLoaded (0));

    ASSERT_TRUE (q.generateTranswave (3, 5, 8, 256, status, 2));
    EXPECT_EQ (q.getSlotNumFrames (3), 8);
    EXPECT_EQ (q.getSlotCycle (3), 256);
    EXPECT_EQ (q.getCycleSize (true), 256) << "an odd slot sets cycleSizeB";
    // The making is the record of how the slot's table came about. Saving and re-rolling work from
    // it, so it must hold the seed and archetype that were used and the very status the caller
    // received.
    const auto making = q.getSlotMaking (3);
    EXPECT_EQ (making.origin, slotOriginGenerated);
    EXPECT_EQ (making.seed, 5u);
    EXPECT_EQ (making.genArchetype, 2);
    EXPECT_EQ (making.genStatus, status);
    // The frames in the slot are those of the WAV it keeps.
    WaveFrames frames;
    int cycle = 0;
    ASSERT_TRUE (q.copySlotFrames (3, frames, cycle));
    // Rounding a value that is already on a 16-bit step leaves it alone. A slot holding the
    // generator's raw floats would fail here, and would differ from the table read back from its
    // WAV.
    for (float v : frames[1])
        EXPECT_EQ (v, quantiseSample16 (v));
}

//==============================================================================
TEST (QuillonTranswavify, PitchedSoundsAreResynthesisedAndOthersSliced)
{
    QuillonAudioProcessor q;
    juce::String status;
    // The arguments after the bytes are the path, the frame count, the cycle, whether to slice
    // outright, and the status to fill. Of the path, the slot's name keeps the file name without
    // folder and extension.
    ASSERT_TRUE (q.transwavifyBytes (2, wavOf (tone (22050, 220.0)), "/tmp/tone.wav", 32, 2048, false, status));
    // The first two digits of the detected pitch are enough here, since its decimals depend on how
    // the detector interpolates.
    EXPECT_TRUE (status.startsWith ("Pitched 22")) << status;
    EXPECT_TRUE (status.endsWith (" - 32 frames x 2048")) << status;
    EXPECT_FALSE (q.getSlotMaking (2).genSlice);
    EXPECT_EQ (q.getSlotMaking (2).origin, slotOriginTranswavify);
    EXPECT_EQ (q.getSlotName (2), "tone");
    EXPECT_EQ (q.getSlotNumFrames (2), 32);
    // A frame holds one period of the tone: its fundamental is harmonic 1.
    WaveFrames frames;
    int cycle = 0;
    ASSERT_TRUE (q.copySlotFrames (2, frames, cycle));
    // A frame from the middle of the table. Had each frame taken in two periods of the tone, the
    // highest harmonic would be 2.
    EXPECT_EQ (highestHarmonic (frames[16]), 1);

    const auto pitch = detectPitch (tone (22050, 220.0).getReadPointer (0), 22050, 44100.0);
    // Lags are periods in samples. At 44100 Hz a lag of 1764 is 25 Hz and a lag of 27 is about
    // 1633 Hz, which bounds the search; the 220 Hz tone has a lag of about 200.5.
    EXPECT_EQ (pitch.lagMin, 27);
    EXPECT_EQ (pitch.lagMax, 1764);
    EXPECT_GT (pitch.clarity, 0.99);

    struct Case
    {
        int samples;
        double hz;
        bool force, ok;
        const char* status;
    };
    // Each case runs on a processor of its own. At 220 Hz, 600 samples hold about three periods
    // and are sliced for want of a pitch, while 511 are refused. The 60 Hz case has a period of
    // 735 samples, so its 2000 samples hold 2.7 periods, where six would need 4410.
    const Case cases[] = {
        { 600, 220.0, false, true, "No stable pitch (clarity 0.00) - sliced into 32 frames" },
        { 511, 220.0, false, false, "Sample too short to analyse" },
        { 22050, 220.0, true, true, "Sliced: 32 frames x 2048" },
        // Shorter than the six-period window of 60 Hz: the window shrinks to
        // the sound (a sanitizer run shows no read past it).
        { 2000, 60.0, false, true, "Pitched 60." },
        { 4000, 0.0, false, true, "No stable pitch (clarity 0.00) - sliced into 32 frames" }, // silence
    };
    for (const auto& c : cases)
    {
        QuillonAudioProcessor target;
        juce::String s;
        EXPECT_EQ (target.transwavifyBytes (5, wavOf (tone (c.samples, c.hz)), "x.wav", 32, 2048, c.force, s), c.ok)
            << c.samples;
        EXPECT_TRUE (s.startsWith (c.status)) << s;
        EXPECT_EQ (target.isSlotLoaded (5), c.ok);
        if (c.ok)
        {
            WaveFrames f;
            int cy = 0;
            ASSERT_TRUE (target.copySlotFrames (5, f, cy));
            // This matters most for the silent case, where dividing by the sound's own level would
            // give NaN.
            for (const auto& frame : f)
                for (float v : frame)
                    ASSERT_TRUE (std::isfinite (v));
            // The flag tells what was done and not what was asked: a sound without a stable pitch
            // is marked as sliced although the caller didn't force it.
            EXPECT_EQ (target.getSlotMaking (5).genSlice, ! juce::String (c.status).startsWith ("Pitched"));
        }
    }
}

TEST (QuillonTranswavify, OnlyTheFirstThirtySecondsAreRead)
{
    constexpr double rate = 8000.0;
    auto longSound = tone ((int) rate * 40, 110.0, rate);
    // The noise has a fixed seed, so the test is the same on each run. It reaches full scale where
    // the tone stops at 0.6, so reading any of it could shift a level, a trim point or a pitch
    // taken over the whole sound.
    juce::Random noise (3);
    for (int i = (int) rate * 30; i < longSound.getNumSamples(); ++i)
        longSound.setSample (0, i, noise.nextFloat() * 2.0f - 1.0f); // what lies past 30 s
    juce::AudioBuffer<float> firstThirty (1, (int) rate * 30);
    firstThirty.copyFrom (0, 0, longSound, 0, 0, firstThirty.getNumSamples());
    // Both paths are tried, because each one goes through the audio in its own way: one searches
    // for a pitch, the other cuts the sound into frames.
    for (const bool slice : { true, false })
    {
        const auto all = transwavifyAudio (longSound, rate, 16, 256, slice);
        const auto head = transwavifyAudio (firstThirty, rate, 16, 256, slice);
        ASSERT_TRUE (all.ok);
        EXPECT_EQ (all.status, head.status);
        EXPECT_TRUE (all.frames == head.frames) << (slice ? "sliced" : "pitched");
    }
}

TEST (QuillonTranswavify, UnreadableFilesAndBadSlotsLeaveTheSlot)
{
    QuillonAudioProcessor q;
    juce::String status;
    // The slot under attack holds a table, so a failed load that cleared or replaced it would
    // change the saved state.
    ASSERT_TRUE (q.generateTranswave (1, 9, 8, 256, status, 4));
    const auto before = stateOf (q);

    const auto manyChannels = withChannelCount (wavOf (tone (4000, 220.0)), 200);
    struct Case
    {
        juce::MemoryBlock bytes;
        int slot;
        const char* status;
    };
    // The first two fail while reading the sound, one for having no known format and one for its
    // channel count. The third has readable audio and fails on the slot number alone.
    const Case cases[] = {
        { juce::MemoryBlock ("not a sound", 11), 1, "Could not read a.wav" },
        { manyChannels, 1, "Could not read a.wav" },
        { wavOf (tone (4000, 220.0)), 8, "Bad slot" },
    };
    for (const auto& c : cases)
    {
        // The path is written the Windows way, and the status must still name only the last part,
        // whichever platform runs the test.
        EXPECT_FALSE (q.transwavifyBytes (c.slot, c.bytes, "C:\\sounds\\a.wav", 32, 2048, false, status));
        EXPECT_EQ (status, c.status);
        EXPECT_EQ (stateOf (q), before);
    }
    EXPECT_FALSE (q.transwavify (0, juce::File ("/nonexistent/b.flac"), 32, 2048, false, status));
    EXPECT_EQ (status, "Could not read b.flac");
}

TEST (QuillonTranswavify, AnyReadableFileGivesItsFirstThirtySecondsAtItsOwnRate)
{
    // A 32-bit float WAV reads back exactly, so the table made from the file
    // is the one made from its samples.
    auto stereo = [] (int numSamples, double hz, double rate) {
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.copyFrom (0, 0, tone (numSamples, hz, rate), 0, 0, numSamples);
        audio.copyFrom (1, 0, tone (numSamples, hz * 1.5, rate), 0, 0, numSamples);
        // Silence after the first tenth of each second, so a cut sound trims shorter.
        for (int i = 0; i < numSamples; ++i)
            if (std::fmod (i / rate, 1.0) > 0.1)
                audio.setSample (0, i, 0.0f), audio.setSample (1, i, 0.0f);
        return audio;
    };
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> audio;
        double rate;
        const char* status;
    };
    const Case cases[] = {
        { "4 kHz", tone (4000, 220.0, 4000.0), 4000.0, "Pitched 2" },
        { "500 Hz", tone (2000, 20.5, 500.0), 500.0, "No stable pitch" },
        { "stereo 384 kHz, 16 s", stereo (384000 * 16, 220.0, 384000.0), 384000.0, "Sliced: 16 frames x 256" },
    };
    for (const auto& c : cases)
    {
        // The 384 kHz sound is sliced outright. The two low-rate sounds go through the pitch
        // search, whose lags have to be worked out from the file's own rate.
        const bool slice = c.rate > 100000.0;
        // The expected table comes straight from the samples in memory, so the comparison below
        // covers just the steps of decoding the file and passing on its rate.
        const auto expected = transwavifyAudio (c.audio, c.rate, 16, 256, slice);
        ASSERT_TRUE (expected.ok) << c.what;
        juce::WavAudioFormat wav;
        const auto got = transwavifyFileBytes (encode (wav, c.audio, c.rate, 32), "x.wav", 16, 256, slice);
        EXPECT_TRUE (got.ok) << c.what << ": " << got.status;
        EXPECT_TRUE (got.status.startsWith (c.status)) << c.what << ": " << got.status;
        EXPECT_EQ (got.status, expected.status) << c.what;
        EXPECT_TRUE (got.frames == expected.frames) << c.what;
    }

    // A file past 64 MB: 13 minutes of mono 16-bit, of which 30 s are read.
    const brimvale::test::TemporaryFolder temp;
    const auto big = temp.folder.getChildFile ("long take.wav");
    {
        std::unique_ptr<juce::OutputStream> out (big.createOutputStream().release());
        juce::WavAudioFormat wav;
        // The writer owns the file stream and lives in this inner block. Leaving the block
        // completes the header and closes the file, which must happen before its size is read and
        // its audio loaded.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // One second holds exactly 220 periods, so writing it again and again gives an unbroken
        // tone, without building 13 minutes of audio in memory.
        const auto second = tone (44100, 220.0);
        for (int s = 0; s < 13 * 60; ++s)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples()));
    }
    // 780 seconds x 44100 samples x 2 bytes are 68,796,000 bytes, a little over the 67,108,864 of
    // 64 MB.
    ASSERT_GT (big.getSize(), (juce::int64) 64 << 20);
    QuillonAudioProcessor q;
    juce::String status;
    EXPECT_TRUE (q.transwavify (3, big, 16, 256, false, status)) << status;
    EXPECT_TRUE (status.startsWith ("Pitched 22")) << status;
    EXPECT_EQ (q.getSlotName (3), "long take");

    // A readable file without a frame is too short, not unreadable.
    juce::WavAudioFormat wav;
    // The bytes are a complete WAV with a header and no samples, so decoding succeeds and it is
    // the length check that refuses it.
    EXPECT_FALSE (q.transwavifyBytes (4, encode (wav, juce::AudioBuffer<float> (1, 0)), "empty.wav", 16, 256, false,
                                      status));
    EXPECT_EQ (status, "Sample too short to analyse");
    EXPECT_FALSE (q.isSlotLoaded (4));
}

TEST (QuillonTranswavify, ExportAndReRollFollowTheSlotsOrigin)
{
    QuillonAudioProcessor q;
    juce::String status;
    juce::FlacAudioFormat flac;
    // The three slots get the three origins: slot 2 a loaded file, slot 4 a transwavified sound,
    // slot 6 a generated table. Slot 0 stays empty for the refusals. The 3000 samples at a cycle
    // of 1000 give slot 2 three frames.
    ASSERT_TRUE (q.loadSlotFromMemory (encode (flac, tone (3000, 441.0)), "pad.flac", 1000, 2));
    ASSERT_TRUE (q.transwavifyBytes (4, wavOf (tone (22050, 220.0)), "tone.wav", 16, 512, false, status));
    ASSERT_TRUE (q.generateTranswave (6, 99, 8, 256, status, 5));

    const juce::TemporaryFile target (".wav");
    ASSERT_TRUE (q.exportSlot (2, target.getFile(), status)) << status;
    EXPECT_TRUE (status.startsWith ("Exported pad to ")) << status;
    juce::MemoryBlock written;
    target.getFile().loadFileAsData (written);
    EXPECT_EQ (sniffAudioFormat (written), "wav") << "a FLAC slot exports as RIFF/WAVE";
    {
        // Loading the export with the same cycle must give the same frames to the last bit, so
        // exporting may change neither the level nor the sample values.
        QuillonAudioProcessor check;
        ASSERT_TRUE (check.loadSlotFromMemory (written, "back.wav", 1000, 2));
        expectSameFrames (q, check, 2);
    }
    // A slot number in range but without a table and a number out of range are told apart in the
    // status.
    EXPECT_FALSE (q.exportSlot (0, target.getFile(), status));
    EXPECT_EQ (status, "Slot is empty");
    EXPECT_FALSE (q.exportSlot (9, target.getFile(), status));
    EXPECT_EQ (status, "Bad slot");

    // A re-roll needs something to vary, a seed or a sound to slice anew. A plainly loaded file
    // offers neither, so the call is refused and the status names the slot.
    EXPECT_FALSE (q.rerollSlot (2, status));
    EXPECT_EQ (status, "Nothing to re-roll: pad was loaded from a file");
    EXPECT_FALSE (q.rerollSlot (0, status));
    EXPECT_EQ (status, "Slot is empty");

    ASSERT_TRUE (q.rerollSlot (4, status));
    EXPECT_TRUE (status.startsWith ("Sliced: 16 frames x 512")) << "a pitched table re-rolls sliced: " << status;
    EXPECT_TRUE (q.getSlotMaking (4).genSlice);
    EXPECT_EQ (q.getSlotName (4), "quillon_reroll") << "the slot is named after the re-roll's temporary file";
    // The seed is read before the re-roll because the making is replaced by it. The new table has
    // another seed but keeps the frame count of 8.
    const auto seedBefore = q.getSlotMaking (6).seed;
    ASSERT_TRUE (q.rerollSlot (6, status));
    EXPECT_NE (q.getSlotMaking (6).seed, seedBefore);
    EXPECT_EQ (q.getSlotNumFrames (6), 8);
}

//==============================================================================
TEST (QuillonStateArchive, GeneratedSlotsComeBackAsTheSameTable)
{
    QuillonAudioProcessor q;
    juce::String status;
    // "Auto" and a frame count left open: both are drawn from the seed.
    ASSERT_TRUE (q.generateTranswave (0, 0, 0, 1024, status, -1));
    // This seed uses all 64 bits, more than a signed integer or a double can hold exactly, so it
    // tests how the seed is written as text. Archetype 3 is given, while slot 0 takes its
    // archetype from the parameter.
    ASSERT_TRUE (q.generateTranswave (1, 0xFEDCBA9876543210ull, 16, 256, status, 3));
    const auto saved = stateOf (q);
    const auto entries = entriesOf (saved);
    ASSERT_EQ (entries.size(), 1u) << "generated slots keep no audio";
    EXPECT_EQ (entries[0].name, "state.xml");

    QuillonAudioProcessor fresh;
    restore (fresh, saved);
    expectSameFrames (q, fresh, 0);
    expectSameFrames (q, fresh, 1);
    EXPECT_EQ (fresh.getSlotMaking (1).seed, 0xFEDCBA9876543210ull);
    EXPECT_EQ (fresh.getSlotMaking (0).genArchetype, q.getSlotMaking (0).genArchetype);
    // Saving the restored processor gives the same bytes, so a session that is opened and saved
    // again doesn't drift.
    EXPECT_EQ (stateOf (fresh), saved);

    // The archetype comes from "genArchetype" when the argument is negative.
    q.getTree().getParameter ("genArchetype")->setValueNotifyingHost (
        q.getTree().getParameterRange ("genArchetype").convertTo0to1 (8.0f));
    ASSERT_TRUE (q.generateTranswave (2, 11, 8, 256, status, -1));
    EXPECT_EQ (q.getSlotMaking (2).genArchetype, 7);
}

// The cycle sizes are settings of their own once a table is made: a state
// restores the ones it holds, although rebuilding its generated slots
// installs tables of other sizes.
TEST (QuillonStateArchive, RebuildingAGeneratedSlotLeavesTheRestoredCycleSizes)
{
    QuillonAudioProcessor q;
    juce::String status;
    ASSERT_TRUE (q.generateTranswave (0, 77, 8, 256, status, 2));
    ASSERT_TRUE (q.generateTranswave (1, 78, 8, 512, status, 2));
    // These two calls must follow the generating, which sets the cycle sizes to those of its own
    // tables: slot 0 sets A to 256 and slot 1 sets B to 512.
    q.setCycleSize (false, 1024);
    q.setCycleSize (true, 4096);
    const auto saved = stateOf (q);

    QuillonAudioProcessor fresh;
    restore (fresh, saved);
    EXPECT_EQ (fresh.getSlotCycle (0), 256);
    EXPECT_EQ (fresh.getSlotCycle (1), 512);
    EXPECT_EQ (fresh.getCycleSize (false), 1024);
    EXPECT_EQ (fresh.getCycleSize (true), 4096);
    EXPECT_EQ (stateOf (fresh), saved);
}

TEST (QuillonStateArchive, AudioSlotsFoldersAndRepeatedReads)
{
    QuillonAudioProcessor q;
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (q.loadSlotFromMemory (encode (flac, tone (3000, 441.0)), "pad.flac", 1000, 2));
    juce::String status;
    ASSERT_TRUE (q.transwavifyBytes (5, wavOf (tone (22050, 220.0)), "tone.wav", 8, 256, true, status));
    const auto saved = stateOf (q);
    EXPECT_EQ (stateOf (q), saved) << "two reads without an edit are byte-identical";

    std::vector<juce::String> names;
    for (const auto& e : entriesOf (saved))
        names.push_back (e.name);
    // Audio entries come first, in slot order and each in a folder named after its slot, and the
    // state comes last. The FLAC is stored under its own name and format.
    EXPECT_EQ (names, (std::vector<juce::String> { "S2/pad.flac", "S5/tone.wav", "state.xml" }));
    auto xml = stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("slotFile2"), "pad.flac");
    EXPECT_EQ (xml->getIntAttribute ("slotCycle2"), 1000);
    // A slot that was loaded from a file gets no origin attribute, so a missing attribute is read
    // as a plain file. The 2 below is the stored number for Transwavify.
    EXPECT_FALSE (xml->hasAttribute ("slotOrigin2"));
    EXPECT_EQ (xml->getIntAttribute ("slotOrigin5"), 2);
    EXPECT_EQ (xml->getFirstChildElement()->getTagName(), "Parameters");

    QuillonAudioProcessor fresh;
    restore (fresh, saved);
    EXPECT_EQ (fresh.getSlotName (2), "pad");
    EXPECT_EQ (fresh.getSlotCycle (2), 1000);
    expectSameFrames (q, fresh, 2);
    expectSameFrames (q, fresh, 5);
    EXPECT_EQ (fresh.getSlotMaking (5).origin, slotOriginTranswavify);
    EXPECT_TRUE (fresh.getSlotMaking (5).genSlice);
    EXPECT_EQ (stateOf (fresh), saved);

    // Audio that claims to be generated without a seed is kept as audio, and
    // its state reads back as itself.
    {
        // Copying an XmlElement copies its whole subtree, so the changes made here don't reach the
        // document that later parts of the test use.
        auto claim = *xml;
        claim.setAttribute ("slotOrigin2", 1);
        claim.setAttribute ("slotSeed2", "0");
        QuillonAudioProcessor r;
        restore (r, withStateXml (saved, claim));
        expectSameFrames (q, r, 2);
        QuillonAudioProcessor again;
        // The state is saved after the odd claim was resolved and must then be stable: reading it
        // and saving it again gives the same bytes, and slot 2 still has its three frames.
        const auto state = stateOf (r);
        restore (again, state);
        EXPECT_EQ (stateOf (again), state);
        EXPECT_EQ (again.getSlotNumFrames (2), 3);
    }

    // An edit changes the bytes.
    fresh.setParameterValue ("filterFreq", 1234.0f);
    EXPECT_NE (stateOf (fresh), saved);

    // Folders and the preset name travel in the host state only.
    auto withFolders = *xml;
    withFolders.setAttribute ("presetFolder", "/tmp");
    withFolders.setAttribute ("presetName", "Mine");
    restore (fresh, withStateXml (saved, withFolders));
    EXPECT_EQ (fresh.getPresetName(), "Mine");
    EXPECT_EQ (fresh.getPresetFolder(), juce::File ("/tmp"));
    // A folder written relative to the working folder is that folder.
    withFolders.setAttribute ("presetFolder", juce::File ("/tmp").getRelativePathFrom (juce::File::getCurrentWorkingDirectory()));
    restore (fresh, withStateXml (saved, withFolders));
    EXPECT_EQ (fresh.getPresetFolder(), juce::File ("/tmp"));
    const juce::TemporaryFile preset (".quillon");
    ASSERT_TRUE (fresh.savePresetFile (preset.getFile()));
    // A preset file is an archive of the same kind, so the helper for host states reads it too.
    // The processor is named "Mine" when it saves, and that name must not reach the file.
    EXPECT_FALSE (stateXmlOf (entriesOf (stateOf (fresh)).empty() ? juce::MemoryBlock() : [&] {
                      juce::MemoryBlock b;
                      preset.getFile().loadFileAsData (b);
                      return b;
                  }())
                      ->hasAttribute ("presetName"));
    // The name is changed between saving and loading, so that both a load that clears it and one
    // that brings "Mine" back would show.
    fresh.setPresetName ("Other");
    ASSERT_TRUE (fresh.loadPresetFile (preset.getFile()));
    EXPECT_EQ (fresh.getPresetName(), "Other") << "a preset keeps the name and folders";
}

// An audio entry loads at its slot's cycle (2048 when the state names none),
// and the slot then takes the making the state names, whether or not the
// audio decoded.
TEST (QuillonStateArchive, AnAudioEntryTakesTheMakingTheStateNames)
{
    QuillonAudioProcessor q;
    ASSERT_TRUE (q.loadSlotFromMemory (wavOf (tone (3000, 441.0)), "pad.wav", 1000, 2));
    juce::String status;
    ASSERT_TRUE (q.transwavifyBytes (5, wavOf (tone (22050, 220.0)), "tone.wav", 8, 256, true, status));
    const auto saved = stateOf (q);
    const auto xml = stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);

    // Slot 2 without its cycle: 3000 samples at 2048 give one frame.
    {
        auto noCycle = *xml;
        noCycle.removeAttribute ("slotCycle2");
        QuillonAudioProcessor r;
        restore (r, withStateXml (saved, noCycle));
        // The 952 samples left after the first 2048 don't fill a cycle and give no frame of their
        // own.
        EXPECT_EQ (r.getSlotNumFrames (2), 1);
        EXPECT_EQ (r.getSlotCycle (2), 2048);
        EXPECT_EQ (r.getSlotName (2), "pad");
    }

    // Slot 5's audio damaged: the slot keeps what it held, and takes the
    // Transwavify making with its status and slice flag.
    {
        auto entries = entriesOf (saved);
        for (auto& e : entries)
            if (e.name.startsWith ("S5/"))
                e.bytes = juce::MemoryBlock ("not a sound", 11);
        QuillonAudioProcessor r;
        // The slot is filled before the restore with something recognisable: 4096 samples at a
        // cycle of 512 are 8 frames under the name "held". What is found afterwards can then be
        // traced to this sound or to the state.
        ASSERT_TRUE (r.loadSlotFromMemory (wavOf (tone (4096, 441.0)), "held.wav", 512, 5));
        restore (r, archiveOf (entries));
        EXPECT_EQ (r.getSlotNumFrames (5), 8) << "the frames it held";
        EXPECT_EQ (r.getSlotName (5), "held");
        const auto making = r.getSlotMaking (5);
        EXPECT_EQ (making.origin, slotOriginTranswavify);
        EXPECT_TRUE (making.genSlice);
        EXPECT_EQ (making.genFrames, 8);
        EXPECT_EQ (making.genStatus, xml->getStringAttribute ("slotGenStatus5"));
        EXPECT_TRUE (making.genStatus.startsWith ("Sliced: ")) << making.genStatus;
    }
}

TEST (QuillonStateArchive, APresetEmptiesTheSlotsItDoesNotName)
{
    QuillonAudioProcessor source;
    juce::String status;
    ASSERT_TRUE (source.generateTranswave (0, 3, 8, 256, status, 1));
    const juce::TemporaryFile preset (".quillon");
    ASSERT_TRUE (source.savePresetFile (preset.getFile()));

    QuillonAudioProcessor target;
    // Slot 2 is used here and empty in the source, so the preset has nothing to say about it.
    // Loading a preset gives its whole set of slots and doesn't merge it with the one in place.
    ASSERT_TRUE (target.generateTranswave (2, 4, 8, 256, status, 1));
    ASSERT_TRUE (target.loadPresetFile (preset.getFile()));
    EXPECT_FALSE (target.isSlotLoaded (2));
    expectSameFrames (source, target, 0);
}

TEST (QuillonStateArchive, SoundsCurvesAndTheirDefaults)
{
    QuillonAudioProcessor q;
    // Selecting Sound 1 sends the next edit to its record, and going back to Sound 0 leaves that
    // record as it is. The last argument of setCurvePoint chooses the curve, false being curve A.
    q.setEditSound (1);
    q.setCurvePoint (4, 0.25f, false);
    q.setEditSound (0);
    const auto saved = stateOf (q);
    auto xml = stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);
    auto* sounds = xml->getChildByName ("SOUNDS");
    ASSERT_NE (sounds, nullptr);
    auto* second = sounds->getChildElement (1);
    EXPECT_EQ (second->getIntAttribute ("index"), 1);
    const auto curveA = juce::StringArray::fromTokens (second->getStringAttribute ("curveA"), ",", "");
    ASSERT_EQ (curveA.size(), numCurvePoints);
    // Points are written with five decimals, whatever their value.
    EXPECT_EQ (curveA[4], "0.25000");
    EXPECT_EQ (curveA[0], "0.00000");

    second->setAttribute ("curveB", "0.1,0.2");
    // Each change tests another rule: a list that is too short, a missing key limit, which becomes
    // 127, and a value far out of range, which is brought to the limit of 2.
    second->removeAttribute ("highKey");
    second->setAttribute ("octaveA", "1e9");
    auto* stray = sounds->createNewChildElement ("SOUND");
    stray->setAttribute ("index", 7);
    stray->setAttribute ("octaveA", -1.0);
    QuillonAudioProcessor r;
    // Read from the receiving processor before the restore, since this is the value the short list
    // must leave in place.
    const float thirdPoint = r.getSound (1).curveB[2];
    restore (r, withStateXml (saved, *xml));
    const auto sound = r.getSound (1);
    EXPECT_EQ (sound.curveB[0], 0.1f);
    EXPECT_EQ (sound.curveB[1], 0.2f);
    EXPECT_EQ (sound.curveB[2], thirdPoint) << "a short list changes only its first points";
    EXPECT_EQ (sound.curveA[4], 0.25f);
    EXPECT_EQ (sound.highKey, 127);
    EXPECT_EQ (sound.values[SoundLayer::indexOf ("octaveA")], 2.0f) << "held to its range";
    // An index beyond the last Sound is dropped and not brought down to it: the stray's octave of
    // -1 must not turn up in Sound 3.
    EXPECT_EQ (r.getSound (3).values[SoundLayer::indexOf ("octaveA")], 0.0f) << "index 7 is no Sound";
}

// A curve list is split at commas only, and each piece is the number JUCE
// reads from it (its leading number; no number at all reads as 0); only a
// piece that reads as no finite number leaves its point. Points keep their
// values as written.
TEST (QuillonStateArchive, CurveListsGiveTheNumbersTheirPiecesRead)
{
    QuillonAudioProcessor q;
    const auto saved = stateOf (q);
    // A copy held for the whole test, because `base` points into it. Both processors are new, so
    // their points agree wherever the list leaves them alone.
    const auto sound1 = q.getSound (1);
    const float* base = sound1.curveB;
    struct Case
    {
        const char* text;
        float first, second; // points 0 and 1 afterwards; NAN: as they were
    };
    // NaN marks a point that should stay as it was. It equals nothing, itself included, so the
    // checks below ask for it with isnan.
    const float kept = std::numeric_limits<float>::quiet_NaN();
    // "0.5 0.25" has no comma and is one piece that reads 0.5, leaving point 1 alone. In ",0.75"
    // the empty first piece reads 0. "1.5,-0.25" shows that points outside 0 to 1 are taken as
    // written.
    for (const auto& c : { Case { "0.5 0.25", 0.5f, kept }, Case { "0.5x,abc", 0.5f, 0.0f }, Case { "1.5,-0.25", 1.5f, -0.25f },
                           Case { ",0.75", 0.0f, 0.75f }, Case { "nan,inf", kept, kept } })
    {
        SCOPED_TRACE (c.text);
        auto xml = stateXmlOf (saved);
        ASSERT_NE (xml, nullptr);
        xml->getChildByName ("SOUNDS")->getChildElement (1)->setAttribute ("curveB", c.text);
        QuillonAudioProcessor r;
        restore (r, withStateXml (saved, *xml));
        const auto sound = r.getSound (1);
        EXPECT_EQ (sound.curveB[0], std::isnan (c.first) ? base[0] : c.first);
        EXPECT_EQ (sound.curveB[1], std::isnan (c.second) ? base[1] : c.second);
        EXPECT_EQ (sound.curveB[2], base[2]);
        const auto written = juce::StringArray::fromTokens (
            stateXmlOf (stateOf (r))->getChildByName ("SOUNDS")->getChildElement (1)->getStringAttribute ("curveB"), ",", "");
        EXPECT_EQ (written[0], juce::String (sound.curveB[0], 5)) << "the point is saved as it was read";
    }
}

// The state's parameter tree replaces the parameters: one it leaves out
// takes its default, whatever the instance held before; a value that reads
// as no number keeps what was there. The active slot is the number stored.
TEST (QuillonStateArchive, AParameterTheStateLeavesOutTakesItsDefault)
{
    QuillonAudioProcessor q;
    q.setParameterValue ("noiseFreq", 9000.0f);
    q.setParameterValue ("chorusDepth", 0.4f);
    const auto saved = stateOf (q);
    auto xml = stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);
    auto* params = xml->getFirstChildElement();
    // The loop has no step of its own, because its body may delete the current element. The next
    // one is fetched first, while the pointer is still valid.
    for (auto* param = params->getFirstChildElement(); param != nullptr;)
    {
        auto* next = param->getNextElement();
        if (param->getStringAttribute ("id") == "noiseFreq")
            params->removeChildElement (param, true);
        else if (param->getStringAttribute ("id") == "chorusDepth")
            param->setAttribute ("value", "nan");
        param = next;
    }
    xml->setAttribute ("activeSlot", 5);

    QuillonAudioProcessor r;
    // The possible outcomes have different values: 12000 is what this processor held, 9000 what
    // the other one was set to, and 4000 the default. The result therefore tells which rule was
    // applied.
    r.setParameterValue ("noiseFreq", 12000.0f);
    r.setParameterValue ("chorusDepth", 0.7f);
    restore (r, withStateXml (saved, *xml));
    EXPECT_EQ (r.getTree().getRawParameterValue ("noiseFreq")->load(), 4000.0f);
    EXPECT_NEAR (r.getTree().getRawParameterValue ("chorusDepth")->load(), 0.7f, 1e-6f);
    EXPECT_EQ (r.getActiveSlot(), 5);
    EXPECT_EQ (stateXmlOf (stateOf (r))->getIntAttribute ("activeSlot"), 5);
}

// Applying a Sound sets each point's parameter (on its steps) and then plays
// the record's point as it stands, off the steps too.
TEST (QuillonStateArchive, TheAppliedSoundPlaysItsCurvePointsAsStored)
{
    QuillonAudioProcessor q;
    const auto saved = stateOf (q);
    auto xml = stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);
    auto* sounds = xml->getChildByName ("SOUNDS");
    ASSERT_NE (sounds, nullptr);
    // Making Sound 1 the edited one means the restore applies its record to the parameters and to
    // the curve that plays.
    sounds->setAttribute ("editSound", 1);
    sounds->getChildElement (1)->setAttribute ("curveA", "0.12345,0.6789");

    QuillonAudioProcessor r;
    restore (r, withStateXml (saved, *xml));
    ASSERT_EQ (r.getEditSound(), 1);
    EXPECT_EQ (r.getCurvePoint (0, false), 0.12345f);
    EXPECT_EQ (r.getCurvePoint (1, false), 0.6789f);
    // Positions run from 0 to 1 over 32 points, so there are 31 steps and 0.5 / 31 is halfway
    // between points 0 and 1. The expected value is their mean, 0.401175.
    EXPECT_EQ (r.curveValueAt (0.5f / 31.0f, false), 0.12345f + (0.6789f - 0.12345f) * 0.5f);
    EXPECT_NEAR (r.getTree().getRawParameterValue ("evoPoint_00")->load(), 0.123f, 1e-6f) << "the parameter on its steps";

    // Away and back: the record keeps the point, and it plays again as stored.
    r.setEditSound (0);
    EXPECT_EQ (r.getSound (1).curveA[0], 0.12345f);
    r.setEditSound (1);
    EXPECT_EQ (r.getCurvePoint (0, false), 0.12345f);
}

TEST (QuillonStateArchive, RecordsKeepWhatTheStateLacksAndTheEditedSoundIsApplied)
{
    const auto filterQ = SoundLayer::indexOf ("filterQ"), slew = SoundLayer::indexOf ("evoSlew");
    QuillonAudioProcessor q;
    q.setParameterValue ("filterFreq", 2500.0f);
    const auto saved = stateOf (q);
    auto xml = stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);
    auto* sounds = xml->getChildByName ("SOUNDS");
    ASSERT_NE (sounds, nullptr);
    auto* second = sounds->getChildElement (1);
    // The three missing attributes follow two rules: the curve and filterQ keep what the record
    // held, while evoSlew takes a fixed 4, not the 7 set below.
    second->removeAttribute ("curveA");
    second->removeAttribute ("filterQ");
    second->removeAttribute ("evoSlew");
    auto* third = sounds->getChildElement (2);
    // Without its index the element must not be matched by its place in the list. The 0.9 would
    // show in Sound 2 if it were.
    third->removeAttribute ("index");
    third->setAttribute ("filterQ", 0.9);
    // The two copies of the edited Sound disagree: the Sound's record wins.
    sounds->getChildElement (0)->setAttribute ("filterFreq", 1200.0);

    // A processor whose Sound 2 was edited before the restore.
    QuillonAudioProcessor r;
    // Sound 1 is edited and then left, so that its record holds values that differ from both the
    // defaults and the state.
    r.setEditSound (1);
    r.setCurvePoint (4, 0.75f, false);
    r.setParameterValue ("filterQ", 0.35f);
    r.setParameterValue ("evoSlew", 7.0f);
    r.setEditSound (0);
    const float thirdQ = r.getSound (2).values[filterQ];
    restore (r, withStateXml (saved, *xml));

    const auto sound = r.getSound (1);
    EXPECT_FLOAT_EQ (sound.curveA[4], 0.75f) << "a missing curve keeps its points";
    EXPECT_NEAR (sound.values[filterQ], 0.35f, 1e-6f) << "a missing value keeps the record's";
    EXPECT_EQ (sound.values[slew], 4.0f) << "a missing slew reads as 4";
    EXPECT_EQ (r.getSound (2).values[filterQ], thirdQ) << "a SOUND without an index is skipped";
    EXPECT_EQ (r.getTree().getRawParameterValue ("filterFreq")->load(), 1200.0f);
}

TEST (QuillonStateArchive, HostileArchivesLeaveTheProcessorAsItWas)
{
    QuillonAudioProcessor q;
    ASSERT_TRUE (q.loadSlotFromMemory (wavOf (tone (3000, 441.0)), "pad.wav", 1000, 2));
    q.setParameterValue ("filterFreq", 2500.0f);
    const auto saved = stateOf (q);
    const auto xml = stateXmlOf (saved);
    ASSERT_NE (xml, nullptr);
    const auto entries = entriesOf (saved);
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    std::vector<std::pair<const char*, juce::MemoryBlock>> hostile;
    hostile.emplace_back ("not a zip", text ("QuillonState, honestly"));
    // A zip keeps its directory at the end, so the first half of one has lost the list of its
    // entries.
    hostile.emplace_back ("cut in half", juce::MemoryBlock (saved.getData(), saved.getSize() / 2));
    // The archive is well formed and its audio can be read, but nothing in it describes the slots
    // and parameters.
    hostile.emplace_back ("no state.xml", archiveOf ({ Entry { "S2/pad.wav", entries[0].bytes } }));
    hostile.emplace_back ("another root", archiveOf ({ Entry { "state.xml", text ("<Other/>") } }));
    {
        juce::String deep;
        // None of the tags is closed. A parser that calls itself for each level would go 5000
        // calls deep before it came to the missing ends.
        for (int i = 0; i < 5000; ++i)
            deep << "<a>";
        hostile.emplace_back ("deep XML", archiveOf ({ Entry { "state.xml", text ("<QuillonState>" + deep) } }));
    }
    {
        // 9 MB of text deflates to a few kilobytes.
        auto big = xml->toString();
        // The spaces stand between two elements, where XML allows them, so the document is valid
        // and its size is the sole ground for refusal: 9 x 2^20 is 9,437,184 bytes against a limit
        // of 8,388,608.
        big = big.replace ("<SOUNDS", juce::String::repeatedString (" ", 9 << 20) + "<SOUNDS");
        hostile.emplace_back ("state.xml past 8 MB", archiveOf ({ Entry { "state.xml", text (big) } }));
    }
    {
        // One megabyte of zeros whose entry says it inflates to 4 GB.
        juce::MemoryBlock zeros ((size_t) 1 << 20, true);
        auto lying = archiveOf ({ Entry { "state.xml", zeros } });
        auto* b = static_cast<std::uint8_t*> (lying.getData());
        // PK 1 2 opens a record of the central directory, whose fixed part is 46 bytes. The
        // uncompressed size is the four bytes from offset 24, and the loop's bound keeps them
        // inside the block.
        for (size_t i = 0; i + 46 < lying.getSize(); ++i)
            if (b[i] == 'P' && b[i + 1] == 'K' && b[i + 2] == 1 && b[i + 3] == 2)
                b[i + 24] = b[i + 25] = b[i + 26] = b[i + 27] = 0xff; // the central directory's size
        hostile.emplace_back ("1 MB claiming 4 GB", lying);
    }
    {
        // This archive is sound in form and is read to the end; each value is dropped on its own
        // because it reads as no finite number.
        auto nan = *xml;
        for (auto* param : nan.getFirstChildElement()->getChildIterator())
            param->setAttribute ("value", "nan");
        hostile.emplace_back ("nan parameters", withStateXml (saved, nan));
    }
    {
        // A WAV header that claims 200 channels of 2^31 bytes.
        auto e = entries;
        e[0].bytes = withChannelCount (wavOf (tone (3000, 441.0)), 200);
        hostile.emplace_back ("a lying WAV entry", archiveOf (e));
    }

    // Values are compared in the normalised form that hosts see. They come from the processor
    // whose state was saved, so they match a target that has restored that state.
    std::vector<float> values;
    for (auto* parameter : q.getParameters())
        values.push_back (parameter->getValue());
    for (const auto& [what, bytes] : hostile)
    {
        QuillonAudioProcessor target;
        // The good state goes in first. The hostile bytes then meet a processor with a filled slot
        // and a changed parameter, where partial loading would show.
        restore (target, saved);
        restore (target, bytes);
        // Values the reader drops are kept, so the tree may list them in
        // another order: the values decide.
        if (juce::String (what) != "nan parameters")
            EXPECT_EQ (stateOf (target), saved) << what;
        std::vector<float> after;
        for (auto* parameter : target.getParameters())
            after.push_back (parameter->getValue());
        EXPECT_EQ (after, values) << what;
        EXPECT_EQ (target.getSlotNumFrames (2), 3) << what;
        for (auto* parameter : target.getParameters())
            ASSERT_TRUE (std::isfinite (parameter->getValue())) << what;
    }
}

TEST (QuillonStateArchive, AStateOfTheEarlierFormStillReads)
{
    // The binary XML with the slots' audio inline that states held before.
    QuillonAudioProcessor q;
    // The earlier form has its own root name, a version, the parameter tree, and a SLOT element
    // for each sound with its audio as text.
    juce::XmlElement root ("QUILLON");
    root.setAttribute ("version", 1);
    auto params = q.getTree().copyState().createXml();
    for (auto* param : params->getChildIterator())
        if (param->getStringAttribute ("id") == "filterFreq")
            param->setAttribute ("value", 3210.0);
    root.addChildElement (params.release());
    auto* slot = root.createNewChildElement ("SLOTS")->createNewChildElement ("SLOT");
    slot->setAttribute ("index", 3);
    slot->setAttribute ("fileName", "old.wav");
    slot->setAttribute ("cycle", 500);
    // JUCE's own Base64 form, which begins with the byte count and differs from the standard one,
    // so it has to be read with JUCE's matching decoder.
    slot->addTextElement (wavOf (tone (2000, 441.0)).toBase64Encoding());
    juce::MemoryBlock legacy;
    // copyXmlToBinary puts JUCE's marker and a length before the XML. The reader can tell such a
    // block from a zip archive by its first bytes.
    juce::AudioProcessor::copyXmlToBinary (root, legacy);

    QuillonAudioProcessor r;
    restore (r, legacy);
    // 2000 samples at the stored cycle of 500 make 4 frames.
    EXPECT_EQ (r.getSlotNumFrames (3), 4);
    EXPECT_EQ (r.getSlotName (3), "old");
    EXPECT_NEAR (r.getTree().getRawParameterValue ("filterFreq")->load(), 3210.0f, 1.0f);
}

//==============================================================================
TEST (QuillonRoller, AKindAndASeedGiveOnePresetEveryTime)
{
    QuillonAudioProcessor a, b;
    juce::String name, again;
    ASSERT_TRUE (a.rollRandomPreset (1, 0x10002, name));
    ASSERT_TRUE (b.rollRandomPreset (1, 0x10002, again));
    // The number in the name is the low 16 bits of the seed: 0x10002 & 0xffff is 2.
    EXPECT_EQ (name, "Random Bass 2");
    EXPECT_EQ (again, name);
    EXPECT_EQ (a.getPresetName(), "Random Bass 2");
    EXPECT_EQ (stateOf (a), stateOf (b));
    expectSameFrames (a, b, 0);
    expectSameFrames (a, b, 1);
    EXPECT_EQ (a.getEditSound(), 0);
    EXPECT_EQ (a.getSound (0).values[SoundLayer::indexOf ("tuneA")], 0.0f);
    EXPECT_EQ (a.getSound (0).values[SoundLayer::indexOf ("fineA")], 0.0f) << "a Bass detunes oscillator 2 alone";
    for (int n = 1; n < numSounds; ++n)
        EXPECT_FALSE (a.isSoundOn (n)) << "a Bass is one Sound";

    // A roll replaces what was there: the same roll over another preset
    // gives the same state.
    QuillonAudioProcessor used;
    juce::String other;
    // A roll of another kind goes first, with different Sounds and tables, so anything the second
    // roll fails to set would be left over from it.
    used.rollRandomPreset (6, 77, other);
    used.rollRandomPreset (1, 0x10002, other);
    // The two parts are compared as XML. The false below means that the order of attributes counts
    // as well.
    const auto rolled = stateXmlOf (stateOf (a)), over = stateXmlOf (stateOf (used));
    for (const char* part : { "Parameters", "SOUNDS" })
        EXPECT_TRUE (rolled->getChildByName (part)->isEquivalentTo (over->getChildByName (part), false)) << part;
    expectSameFrames (a, used, 1);
}

TEST (QuillonRoller, APadOfTwoSoundsEndsOnTheFirstWithTheOthersOff)
{
    // Pads layer two Sounds a little over half the time: take the first
    // seed that does.
    for (std::uint64_t seed = 1; seed < 40; ++seed)
    {
        QuillonAudioProcessor q;
        juce::String name;
        ASSERT_TRUE (q.rollRandomPreset (0, seed, name));
        if (! q.isSoundOn (1))
            continue;
        EXPECT_EQ (name, "Random Pad " + juce::String ((int) seed));
        EXPECT_EQ (q.getEditSound(), 0);
        EXPECT_TRUE (q.isSoundOn (0));
        EXPECT_FALSE (q.isSoundOn (2));
        EXPECT_FALSE (q.isSoundOn (3));
        // Two Sounds share the level: the first at 1 / sqrt 2.
        EXPECT_NEAR (q.getTree().getRawParameterValue ("soundGain0")->load(), 0.7071f, 0.01f);
        // A pad of two Sounds fills the first four slots, two for each Sound.
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_GE (q.getSlotNumFrames (slot), 32) << slot;
        return;
    }
    FAIL() << "no two-Sound pad in 39 seeds";
}

TEST (QuillonRoller, KindsOutsideTheListAreDrawnAndEveryKindPlays)
{
    for (const int kind : { 8, 9, -1 })
    {
        QuillonAudioProcessor q;
        juce::String name;
        // For kind -1 the unsigned sum wraps round to 0x5150, the same number the name is checked
        // against below: 20816. Kind 8 gives 20825.
        ASSERT_TRUE (q.rollRandomPreset (kind, 0x5151 + (std::uint64_t) kind, name));
        bool known = false;
        // Which kind was drawn isn't known here, so the name is compared with those of all eight
        // real kinds. Index 8 and numbers outside the list are all resolved to one of them.
        for (int k = 0; k < 8; ++k)
            known = known || name == "Random " + presetKindName (k) + " " + juce::String ((0x5151 + kind) & 0xffff);
        EXPECT_TRUE (known) << name;
        EXPECT_FALSE (name.contains ("Surprise")) << name;
    }
    for (int kind = 0; kind < 8; ++kind)
    {
        QuillonAudioProcessor q;
        juce::String name;
        ASSERT_TRUE (q.rollRandomPreset (kind, 1001, name));
        EXPECT_EQ (name, "Random " + presetKindName (kind) + " 1001");
        q.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        double energy = 0.0;
        // 400 blocks of 32 samples are 12,800 samples, about 0.27 seconds at 48 kHz. Pads are
        // still in their attack by then, so the energy threshold is low.
        for (int block = 0; block < 400; ++block)
        {
            q.processBlock (buffer, midi);
            // The buffer of events is reused, and without this the note would start again in each
            // block.
            midi.clear();
            for (int i = 0; i < 32; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
                energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            }
        }
        EXPECT_GT (energy, 1e-3) << presetKindName (kind) << " plays";
    }
}

// Each kind's recipe draws its values from its own ranges and lists: a
// constant or a list entry of one kind taken for another shows here.
TEST (QuillonRoller, EveryKindDrawsWithinItsRecipesRangesAndLists)
{
    // Limits for one parameter, named by its id. Equal limits mean that the kind sets a fixed
    // value, such as a Bass's tuneA of 0.
    struct Range
    {
        const char* id;
        float lo, hi;
    };
    // What one kind's recipe may give: the fxAlgo values it chooses from, the limits of fxMix and
    // revAmount, and limits for parameters that set this kind apart.
    struct Kind
    {
        int kind;
        std::vector<int> effects;
        float mixLo, mixHi, reverbLo, reverbHi;
        std::vector<Range> ranges;
    };
    const Kind kinds[] = {
        { 0, { 9, 10, 14, 18, 39 }, 0.25f, 0.5f, 0.3f, 0.55f,
          { { "attack", 0.3f, 2.5f }, { "release", 1.2f, 4.0f }, { "filterFreq", 1500.0f, 9000.0f } } },
        { 1, { 24, 27, 28, 9, 0 }, 0.0f, 0.3f, 0.0f, 0.12f,
          { { "attack", 0.001f, 0.005f }, { "octaveA", -2.0f, -1.0f }, { "tuneA", 0.0f, 0.0f }, { "ampVelAmt", 0.5f, 0.5f } } },
        { 2, { 19, 23, 20, 36, 21 }, 0.2f, 0.45f, 0.1f, 0.3f,
          { { "pitchLFORate", 4.5f, 6.5f }, { "pitchLFO", 0.08f, 0.25f }, { "sustain", 0.7f, 1.0f } } },
        { 3, { 19, 23, 9, 4 }, 0.2f, 0.4f, 0.15f, 0.35f,
          { { "gain", 0.85f, 0.95f }, { "sustain", 0.0f, 0.12f }, { "filterSus", 0.0f, 0.0f } } },
        { 4, { 33, 9, 16, 10 }, 0.25f, 0.5f, 0.15f, 0.3f,
          { { "attack", 0.002f, 0.01f }, { "filterFreq", 2000.0f, 8000.0f } } },
        { 5, { 1, 4, 14, 11 }, 0.3f, 0.5f, 0.3f, 0.5f,
          { { "gain", 0.85f, 0.95f }, { "attack", 0.001f, 0.001f }, { "filterDec", 1.5f, 1.5f } } },
        { 6, { 12, 13, 32, 18, 15 }, 0.3f, 0.6f, 0.4f, 0.7f,
          { { "spread", 5.0f, 20.0f }, { "stereoWidth", 0.7f, 1.0f }, { "filterRel", 3.0f, 3.0f } } },
        { 7, { 23, 19, 20 }, 0.25f, 0.45f, 0.15f, 0.3f,
          { { "gain", 0.85f, 0.95f }, { "arpOn", 1.0f, 1.0f }, { "arpGate", 0.3f, 0.7f } } },
    };
    // Parameters are read back as floats even when they stand for a choice, so the value is
    // rounded to the nearest whole number before the search.
    const auto contains = [] (const std::vector<int>& list, float v) {
        return std::find (list.begin(), list.end(), (int) std::lround (v)) != list.end();
    };
    for (const auto& k : kinds)
        for (std::uint64_t seed = 1; seed <= 12; ++seed)
        {
            QuillonAudioProcessor q;
            juce::String name;
            ASSERT_TRUE (q.rollRandomPreset (k.kind, seed * 7919, name));
            const auto value = [&q] (const char* id) { return q.getTree().getRawParameterValue (id)->load(); };
            const auto where = presetKindName (k.kind) + ", seed " + juce::String ((int) seed);
            EXPECT_TRUE (contains (k.effects, value ("fxAlgo"))) << where << ": fxAlgo " << value ("fxAlgo");
            // The allowance of 0.002 covers a drawn value that moves to the nearest step of its
            // parameter and lands just outside the recipe's limit.
            EXPECT_GE (value ("fxMix"), k.mixLo - 0.002f) << where;
            EXPECT_LE (value ("fxMix"), k.mixHi + 0.002f) << where;
            EXPECT_GE (value ("revAmount"), k.reverbLo - 0.002f) << where;
            EXPECT_LE (value ("revAmount"), k.reverbHi + 0.002f) << where;
            EXPECT_GE (value ("fxVariation"), 0.2f - 0.002f) << where;
            EXPECT_LE (value ("fxVariation"), 0.7f + 0.002f) << where;
            if (k.kind == 0 || k.kind == 6)
                EXPECT_TRUE (contains ({ 1, 7, 0 }, value ("revVariation"))) << where;
            if (k.kind == 7)
            {
                EXPECT_TRUE (contains ({ 0, 2, 3, 4 }, value ("arpMode"))) << where;
                EXPECT_TRUE (contains ({ 1, 2, 0 }, value ("arpRange"))) << where;
                EXPECT_TRUE (contains ({ 6, 8, 7 }, value ("arpRate"))) << where;
            }
            for (const auto& r : k.ranges)
            {
                // The slack grows with the upper limit because steps are coarser for large values:
                // 45 Hz at a filterFreq of 9000, but 0.002 where the limit is 0.
                const float slack = 0.002f + 0.005f * std::abs (r.hi);
                EXPECT_GE (value (r.id), r.lo - slack) << where << ": " << r.id;
                EXPECT_LE (value (r.id), r.hi + slack) << where << ": " << r.id;
            }
        }
}

TEST (QuillonRoller, TheRandomPresetModuleRollsAndSavesThroughItsRecord)
{
    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("quillon");
    ASSERT_NE (generator, nullptr);
    EXPECT_EQ (brimvale::plugins::randompreset::getPresetLists (*generator).kinds[8], "Surprise Me");
    QuillonAudioProcessor q;
    // The seed 0x10002 becomes 0x10003 and its low 16 bits are 3, whereas the same seed given
    // straight to the processor makes "Random Bass 2".
    EXPECT_EQ (generator->roll (q, 1, 0, 0, 0x10002u), "Random Bass 3") << "the seed is made odd";
    juce::MemoryBlock preset;
    ASSERT_TRUE (generator->save (q, "Kept", preset));
    QuillonAudioProcessor back;
    // The stream reads from the block without copying it, so `preset` has to outlive the reading.
    juce::MemoryInputStream in (preset, false);
    ASSERT_TRUE (back.readStateArchive (in, false));
    expectSameFrames (q, back, 0);
    // The name "Kept" was passed to the save, yet the preset doesn't hold it, as with presets the
    // processor writes itself.
    EXPECT_EQ (stateXmlOf (preset)->hasAttribute ("presetName"), false);
}
