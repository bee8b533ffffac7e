/*
 * Turns audio files and stored bytes into mono samples, and those samples into playable waves.
 * Loading a file decodes it, trims and normalises the audio, then encodes the result as the bytes
 * to be stored; loading stored bytes later decodes them without trimming or scaling again. Root
 * note and loop settings are suggested from the sample's name, its pitch and how its level holds
 * up towards the end. The last step finds a good loop point, blends the seam, sets the loudness
 * and adds the mip levels.
 */
#include "hosted/gullwind/engine/SampleWaves.h"

#include "engine/SampleArchive.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind::gwnd
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int readBlockFrames = 65536;

// A negative limit counts as 0 seconds, which readMono then reports as no audio. The second bound
// keeps a header that claims too many frames from deciding how much is read.
juce::int64 framesToRead (const juce::AudioFormatReader& reader, size_t numBytes, double maxSeconds)
{
    const auto cap = (juce::int64) std::trunc (std::max (0.0, maxSeconds) * reader.sampleRate);
    return std::min (cap, plausibleAudioFrames (reader, numBytes));
}

bool usableRate (double rate) { return std::isfinite (rate) && rate >= minSampleRate && rate <= maxSampleRate; }

double energy (const float* x, int n)
{
    double e = 0.0;
    for (int i = 0; i < n; ++i)
        e += (double) x[i] * x[i];
    return e;
}

// Normalised to -1 to 1, so loudness does not matter, only shape. Silence on either side gives -1,
// the worst score, which also avoids dividing by zero.
double correlation (const float* a, const float* b, int n)
{
    const double ea = energy (a, n), eb = energy (b, n);
    if (ea <= 0.0 || eb <= 0.0)
        return -1.0;
    double dot = 0.0;
    for (int i = 0; i < n; ++i)
        dot += (double) a[i] * b[i];
    return dot / std::sqrt (ea * eb);
}
} // namespace

// Non-finite numbers are replaced before the clamp could see them, since std::clamp hands a NaN
// straight back. The upper limit of 0.98 leaves at least a short stretch to loop.
SampleSettings SampleSettings::sanitised() const noexcept
{
    SampleSettings s;
    s.root = std::clamp (root, 0, 127);
    s.loop = loop != 0 ? 1 : 0;
    s.loopStart = std::isfinite (loopStart) ? std::clamp (loopStart, 0.0f, 0.98f) : 0.5f;
    s.xfade = std::isfinite (xfade) ? std::clamp (xfade, 0.0f, 1000.0f) : 80.0f;
    return s;
}

// Compares the raw values with a small tolerance, so rounding on the way through text or a host
// does not count as a change. A NaN on either side never matches.
bool SampleSettings::matches (const SampleSettings& o) const noexcept
{
    return root == o.root && loop == o.loop && std::abs (loopStart - o.loopStart) < 0.000001f
           && std::abs (xfade - o.xfade) < 0.0001f;
}

bool readMono (juce::AudioFormatReader& reader, juce::int64 length, std::vector<float>& out)
{
    out.clear();
    // The cap keeps the frame count within an int, which later code uses for positions.
    const auto total = std::min ({ length, reader.lengthInSamples, (juce::int64) (1 << 30) - 1 });
    if (total < 1)
        return false;
    const int channels = std::clamp ((int) reader.numChannels, 1, 8);
    juce::AudioBuffer<float> block (channels, readBlockFrames);
    for (juce::int64 start = 0; start < total; start += readBlockFrames)
    {
        const int count = (int) std::min<juce::int64> (readBlockFrames, total - start);
        block.clear();
        // On a failed read, out still holds the frames decoded so far, so callers must go by the
        // result and not by the size.
        if (! reader.read (block.getArrayOfWritePointers(), channels, start, count))
            return false;
        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                sum += block.getSample (ch, i);
            // Averaging instead of summing keeps the mix within the range of its channels. At most
            // eight channels take part.
            out.push_back (sum / (float) channels);
        }
    }
    return true;
}

bool encodeSample (const std::vector<float>& samples, double sampleRate, juce::MemoryBlock& block)
{
    juce::FlacAudioFormat flac;
    juce::WavAudioFormat wav;
    // FLAC is tried first and WAV is the fallback for audio or rates the first will not take. The
    // block is emptied before each attempt so a failed one leaves nothing behind.
    for (juce::AudioFormat* format : { (juce::AudioFormat*) &flac, (juce::AudioFormat*) &wav })
    {
        block.reset();
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream, sampleRate, 1, 24, {}, 0));
        if (writer == nullptr)
        {
            delete stream; // a writer that was not made leaves the stream with us
            continue;
        }
        const float* channel = samples.data();
        const bool written = writer->writeFromFloatArrays (&channel, 1, (int) samples.size());
        // The writer owns the stream once it exists, and the stream fills block. The size tested
        // next is complete only after both are gone.
        writer.reset(); // flushes and closes
        if (written && block.getSize() > 0)
            return true;
    }
    block.reset();
    return false;
}

// Hashes the encoded bytes and not the samples or the name, so renaming a sample keeps its id. The
// byte count is appended, so blocks of different length cannot share one. The constants are part
// of every id already handed out and must not change.
juce::String sampleContentId (const juce::MemoryBlock& block)
{
    std::uint64_t h = 0x14650fb0739d0383ull;
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    for (size_t i = 0; i < block.getSize(); ++i)
    {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return juce::String::toHexString ((juce::int64) h) + "-" + juce::String ((juce::int64) block.getSize());
}

juce::String sampleNameFromFile (const juce::File& file)
{
    // The name follows the last separator of either kind, so a path written
    // with backslashes names its file the same way on every system.
    auto name = file.getFileName().fromLastOccurrenceOf ("\\", false, false);
    static const juce::StringArray audioExtensions { "wav", "wave", "aif", "aiff", "flac", "ogg", "mp3" };
    // Strips stacked audio endings but leaves other dots alone: "kick.wav.flac" becomes "kick",
    // and "pad.v2.wav" becomes "pad.v2". A name of just ".wav" ends up empty and falls back to
    // "Sample".
    for (;;)
    {
        const int dot = name.lastIndexOfChar ('.');
        if (dot < 0 || ! audioExtensions.contains (name.substring (dot + 1), true))
            break;
        name = name.substring (0, dot);
    }
    return name.isEmpty() ? juce::String ("Sample") : name;
}

SamplePtr loadSampleFile (const juce::File& file, double maxSeconds, juce::String& error)
{
    std::unique_ptr<juce::FileInputStream> in (file.createInputStream());
    if (in == nullptr || ! in->openedOk())
    {
        error = "The file could not be opened.";
        return nullptr;
    }
    const auto numBytes = (size_t) std::max<juce::int64> (0, in->getTotalLength());
    bool cutShort = false;
    auto reader = createSoundFileReader (std::move (in), cutShort);
    if (reader == nullptr)
    {
        error = "This is not an audio file Gullwind can read (WAV, AIFF, FLAC, Ogg Vorbis or MP3).";
        return nullptr;
    }
    if (! usableRate (reader->sampleRate))
    {
        error = "The file's sample rate is not usable.";
        return nullptr;
    }

    auto data = std::make_shared<SampleData>();
    data->sampleRate = reader->sampleRate;
    auto& x = data->samples;
    if (! readMono (*reader, framesToRead (*reader, numBytes, maxSeconds), x) || x.size() < 64)
    {
        error = "The file holds no audio.";
        return nullptr;
    }

    float peak = 0.0f;
    // Non-finite values are cleared in the same pass that finds the peak, because trimming and
    // scaling below both use that peak.
    for (auto& s : x)
    {
        if (! std::isfinite (s))
            s = 0.0f;
        peak = std::max (peak, std::abs (s));
    }
    if (peak < 1e-5f)
    {
        error = "The file is silent.";
        return nullptr;
    }

    const auto n = (juce::int64) x.size();
    juce::int64 first = n - 1;
    // The start is the first sample at 0.1 % of the peak, the end the last one at 0.05 %. The
    // lower limit at the end spares a quiet decay.
    for (juce::int64 i = 0; i <= n - 2; ++i)
        if (std::abs (x[(size_t) i]) >= 0.001f * peak)
        {
            first = i;
            break;
        }
    juce::int64 last = n - 1;
    while (last > first && std::abs (x[(size_t) last]) < 0.0005f * peak)
        --last;
    // Leaves 2 ms before the start and 10 ms after the end, 96 and 480 frames at 48 kHz, so that
    // neither the attack nor the tail is clipped.
    const auto s = std::max<juce::int64> (0, first - (juce::int64) (0.002 * data->sampleRate));
    const auto e = std::min<juce::int64> (n - 1, last + (juce::int64) (0.01 * data->sampleRate));
    if (e - s + 1 >= 64 && (s > 0 || e < n - 1))
        x = std::vector<float> (x.begin() + s, x.begin() + e + 1);

    // The peak measured before trimming still holds, because the loudest sample passes both
    // thresholds and therefore lies inside the kept range.
    for (auto& v : x)
        v *= 0.98f / peak;

    if (! encodeSample (x, data->sampleRate, data->fileData))
    {
        error = "The audio could not be stored.";
        return nullptr;
    }
    data->contentId = sampleContentId (data->fileData);
    data->name = sampleNameFromFile (file);
    // A success leaves the caller's text alone, except to tell it the file
    // was cut short.
    if (cutShort)
        error = waveCutShortMessage;
    return data;
}

SamplePtr sampleDataFromBytes (const juce::MemoryBlock& bytes, const juce::String& name)
{
    if (bytes.isEmpty())
        return nullptr;
    auto data = std::make_shared<SampleData>();
    data->fileData = bytes;
    // Reads from the copy kept in data, not from the caller's block.
    auto reader = createSoundFileReader (data->fileData.getData(), data->fileData.getSize());
    // Stored bytes were cleaned up when first loaded: any rate and the whole
    // length are taken. Only a rate that is no positive number is refused
    // (every pitch divides by it), and no more frames are read than the bytes
    // can hold (a header may claim any length).
    if (reader == nullptr || ! (std::isfinite (reader->sampleRate) && reader->sampleRate > 0.0))
        return nullptr;
    data->sampleRate = reader->sampleRate;
    if (! readMono (*reader, plausibleAudioFrames (*reader, data->fileData.getSize()), data->samples)
        || data->samples.size() < 64)
        return nullptr;
    for (auto& s : data->samples)
        if (! std::isfinite (s))
            s = 0.0f;
    data->contentId = sampleContentId (data->fileData);
    data->name = name;
    return data;
}

//==============================================================================
int noteFromName (const juce::String& original)
{
    const auto name = original.trim();
    const int length = name.length();
    auto letterOrDigit = [&] (int i) { return i >= 0 && i < length && juce::CharacterFunctions::isLetterOrDigit (name[i]); };
    static const int bases[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A to G

    int result = -1;
    for (int i = 0; i < length; ++i)
    {
        const auto upper = juce::CharacterFunctions::toUpperCase (name[i]);
        // The letter must start a word, so the "b2" in "Sub2" is not taken for a note.
        if (upper < 'A' || upper > 'G' || letterOrDigit (i - 1))
            continue;
        int j = i + 1, accidental = 0;
        // Either case of s counts as sharp, but only a small b as flat: "Cs4" is 61 and "Bb3" is
        // 58.
        if (j < length && (name[j] == '#' || name[j] == 'S' || name[j] == 's'))
        {
            accidental = 1;
            ++j;
        }
        else if (j < length && name[j] == 'b')
        {
            accidental = -1;
            ++j;
        }
        bool negative = false;
        // A hyphen before the digit is read as a minus sign. "C-1" gives 0, while "C-3" gives -24
        // and is dropped by the range test below.
        if (j < length && name[j] == '-')
        {
            negative = true;
            ++j;
        }
        if (j >= length || ! juce::CharacterFunctions::isDigit (name[j]))
            continue;
        const int octave = name[j] - '0';
        // A second digit or a letter right behind the octave rules the match out, so "C10" is not
        // read as C1.
        if (letterOrDigit (j + 1))
            continue;
        const int note = bases[upper - 'A'] + (negative ? -12 : 12) * octave + accidental + 12;
        if (note >= 0 && note <= 127)
            result = note;
    }
    return result;
}

// Compares a stretch of the sample with itself shifted by growing lags, and takes the first shift
// that fits well as the period. Covers roughly 40 to 2000 Hz and returns 0 when the sample is too
// short or no lag fits. At 48 kHz the longest lag is 1200 and at least 2418 samples are needed.
double detectPitch (const SampleData& sample, double rate)
{
    const auto& x = sample.samples;
    const int maxLag = (int) std::trunc (rate / 40.0);
    const int window = maxLag + 16 > 1024 ? maxLag + 16 : 1024;
    const auto length = (juce::int64) x.size();
    if (maxLag < 4 || length < (juce::int64) maxLag + window + 2)
        return 0.0;
    // Starts 30 % into the sample, past the attack, but early enough that the window shifted by
    // the longest lag still ends inside it.
    const auto start = (int) std::min<juce::int64> (length - window - maxLag - 1, (juce::int64) (0.3 * (double) length));

    std::vector<double> d ((size_t) maxLag + 1, 0.0), normalised ((size_t) maxLag + 1, 1.0);
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        double sum = 0.0;
        const float* a = x.data() + start;
        const float* b = a + tau;
        for (int j = 0; j < window; ++j)
        {
            const double diff = (double) a[j] - b[j];
            sum += diff * diff;
        }
        d[(size_t) tau] = sum;
    }
    double running = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        running += d[(size_t) tau];
        // Dividing by the running mean stops very short lags, which always differ little, from
        // looking like a match. Without any difference at all, as in silence, the value is 1,
        // meaning no match.
        normalised[(size_t) tau] = running != 0.0 ? d[(size_t) tau] * tau / running : 1.0;
    }

    const int from = std::max (2, (int) std::trunc (rate / 2000.0));
    int found = -1;
    // The first dip under 0.12 is taken and followed to its bottom. Looking for the deepest dip
    // instead could land on a multiple of the period, an octave or more too low.
    for (int tau = from; tau <= maxLag - 1; ++tau)
        if (normalised[(size_t) tau] < 0.12)
        {
            found = tau;
            while (found + 1 <= maxLag - 1 && normalised[(size_t) found + 1] < normalised[(size_t) found])
                ++found;
            break;
        }
    // Second try for noisier sounds: the lowest value overall, accepted only under 0.25.
    if (found < 0)
    {
        int best = -1;
        for (int tau = from; tau <= maxLag - 1; ++tau)
            if (best < 0 || normalised[(size_t) tau] < normalised[(size_t) best])
                best = tau;
        if (best >= 0 && normalised[(size_t) best] < 0.25)
            found = best;
    }
    if (found < 0)
        return 0.0;

    // A parabola through the three points around the dip gives a period between whole samples.
    // Values 0.08, 0.02 and 0.04 around lag 100 give 100.25, or about 478.8 Hz at 48 kHz.
    double period = found;
    if (found > 1 && found < maxLag)
    {
        const double before = normalised[(size_t) found - 1], at = normalised[(size_t) found],
                     after = normalised[(size_t) found + 1];
        const double c = before - 2.0 * at + after;
        if (std::abs (c) > 1e-12)
            period = found + std::clamp ((before - after) / (2.0 * c), -0.5, 0.5);
    }
    return rate / period;
}

// A note in the name takes precedence over the detected pitch. If neither yields one, the root
// keeps its default.
SampleSettings suggestSampleSettings (const SampleData& sample)
{
    SampleSettings s;
    const int fromName = noteFromName (sample.name);
    if (fromName >= 0)
    {
        s.root = std::min (fromName, 127);
    }
    else
    {
        const double f = detectPitch (sample, sample.sampleRate);
        if (f > 20.0)
        {
            const auto note = (int) std::round (12.0 * std::log2 (f / 440.0) + 69.0);
            if (note >= 0)
                s.root = std::min (note, 127);
        }
    }

    const auto& x = sample.samples;
    const auto n = (juce::int64) x.size();
    const auto window = std::max<juce::int64> (1, (juce::int64) (0.05 * sample.sampleRate));
    double maxRms = 0.0;
    for (juce::int64 start = 0; start + window <= n; start += window)
        maxRms = std::max (maxRms, std::sqrt (energy (x.data() + start, (int) window) / (double) window));
    const double seconds = (double) n / sample.sampleRate;
    if (seconds < 0.25)
    {
        s.loop = 0;
        return s;
    }
    const auto tailStart = n - n / 5;
    const auto tailLength = n - tailStart;
    const double tailRms = tailLength > 0 ? std::sqrt (energy (x.data() + tailStart, (int) tailLength) / (double) tailLength) : 0.0;
    // If the last fifth has under 6 % of the loudest 50 ms level, the sound has died away by
    // itself and looping it would repeat near silence.
    if (0.06 * maxRms > tailRms)
    {
        s.loop = 0;
        return s;
    }
    s.loop = 1;
    s.loopStart = 0.4f;
    // 15 % of the length in milliseconds, so 0.5 s gives 75, limited to 5 to 150.
    s.xfade = (float) std::clamp (seconds * 1000.0 * 0.15, 5.0, 150.0);
    return s;
}

//==============================================================================
WavePtr buildSampleWave (const SampleData& sample, const SampleSettings& requested, const StopCheck& shouldStop)
{
    const auto settings = requested.sanitised();
    auto wave = std::make_shared<Wave>();
    wave->sampleRate = sample.sampleRate;
    wave->oneShot = settings.loop == 0;
    const int n = (int) std::min<size_t> (sample.samples.size(), (size_t) (1 << 30));
    if (n < 64)
        return wave;

    // A value that is not finite would spread through the seam and the gain.
    std::vector<float> x (sample.samples.begin(), sample.samples.begin() + n);
    for (auto& v : x)
        if (! std::isfinite (v))
            v = 0.0f;
    // Changes go into y while x stays as it was, since the seam below reads samples that the blend
    // would otherwise have altered.
    std::vector<float> y (x);
    WaveZone zone;
    zone.rootFrequency = (float) (440.0 * std::pow (2.0, (settings.root - 69) / 12.0));
    zone.topNote = 127.0f;

    if (settings.loop == 0)
    {
        // Fades out up to 256 samples, ending on exactly 0, so the end does not click. Loop start
        // and end both at n leave no loop.
        const int m = std::min (n / 4, 256);
        for (int k = 0; k < m; ++k)
            y[(size_t) (n - 1 - k)] *= (float) k / (float) m;
        zone.loopStart = zone.loopEnd = n;
    }
    else
    {
        int L = (int) std::round (settings.loopStart * (double) n);
        L = L >= 1 ? std::min (L, n - 32) : 1;

        // W is the length compared and R how far the loop start may move. Together they stay
        // within L - 1, so J - W never drops below 0. With 96000 frames at 48 kHz and L at 38400,
        // W is 2048 and R 1200.
        const int W = std::min ({ 2048, L - 1, (n - L) / 2 });
        const int R = std::min (std::min ((n - L) / 2, L - 1) - W, (int) std::trunc (0.025 * sample.sampleRate));
        if (W >= 64 && R >= 1)
        {
            const float* tail = x.data() + n - W;
            int best = L;
            double bestCorrelation = -2.0;
            // Playback jumps from the end to J, so the best J is one whose preceding samples look
            // most like the sample's last ones. Each step costs a full correlation, hence the stop
            // test every 64 steps.
            for (int J = L - R; J <= L + R; ++J)
            {
                if ((J - L) % 64 == 0 && shouldStop && shouldStop())
                    return nullptr;
                const double r = correlation (x.data() + J - W, tail, W);
                if (r > bestCorrelation)
                {
                    bestCorrelation = r;
                    best = J;
                }
            }
            L = best;
        }

        const auto fadeSamples = (juce::int64) std::trunc (settings.xfade * 0.001 * sample.sampleRate);
        // Limited to L because the blend reads the c samples before the loop start, and to half
        // the loop so that part of it stays unblended.
        const int c = fadeSamples < 0 ? 0 : (int) std::min<juce::int64> ({ (juce::int64) (n - L) / 2, (juce::int64) L, fadeSamples });
        double r = 0.0;
        if (c >= 1 && energy (x.data() + n - c, c) > 0.0 && energy (x.data() + L - c, c) > 0.0)
            r = correlation (x.data() + n - c, x.data() + L - c, c);
        // Picks the fade law from the likeness of both sides. Equal signals (r = 1) fade linearly,
        // 0.5 each at the middle; unrelated ones (r = 0) use sine and cosine, 0.707 each, which
        // avoids a dip in level.
        const double p = std::clamp (1.0 - r, 0.0, 1.0);
        for (int i = 0; i < c; ++i)
        {
            const double k = (double) i / c, a = k * pi / 2.0;
            y[(size_t) (n - c + i)] = (float) (((1.0 - k) * (1.0 - p) + p * std::cos (a)) * x[(size_t) (n - c + i)]
                                               + (k * (1.0 - p) + p * std::sin (a)) * x[(size_t) (L - c + i)]);
        }
        zone.loopStart = L;
        zone.loopEnd = n;
    }

    // A looped wave is measured over its loop alone, the part heard while a note is held, so a
    // loud attack does not make it too quiet.
    const int from = settings.loop == 0 ? 0 : zone.loopStart;
    const double rms = std::sqrt (energy (y.data() + from, n - from) / std::max (1, n - from));
    float peak = 0.0f;
    for (float v : y)
        peak = std::max (peak, std::abs (v));
    // Aims for an RMS of -18 dB, about 0.126, unless that lifts the peak over 0.98. RMS 0.05 asks
    // for a gain of 2.52; with a peak of 0.5 that would reach 1.26, so 1.96 is used.
    double gain = std::pow (10.0, -18.0 / 20.0) / std::max (rms, 1e-9);
    if (peak * gain > 0.98)
        gain = 0.98 / std::max ((double) peak, 1e-9);
    for (auto& v : y)
        v = (float) (v * gain);

    // Comes after the gain, because y is empty once moved. The full-rate level and the loop points
    // are in place before the mip levels are appended.
    zone.levels.push_back (std::move (y));
    appendMipLevels (zone, settings.loop != 0);
    wave->zones.push_back (std::move (zone));
    return wave;
}
} // namespace brvl_gullwind::gwnd
