// Audio clips: importing samples (with their tempo estimate and the FLAC text
// the state keeps), removing them, giving every track that clips play into a
// feed, and mixing a block's clips into the feeds' buffers.

#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "modules/spectral/SampleFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace brvl_pomerill
{
// Returns the new sample's number, counted from 1 as clips store it, or 0 when nothing was added.
// A missing stream, a failed decode and audio of one frame or less all end in 0 before the song is
// touched.
int PomerillProcessor::importSample (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    if (stream == nullptr)
        return 0;
    brimvale::SampleDecodeLimits limits;
    limits.maxSeconds = 600.0; // ten minutes at most are read
    limits.maxChannels = 2;
    auto decoded = brimvale::decodeSample (std::move (stream), limits);
    if (decoded.buffer == nullptr || decoded.buffer->getNumSamples() <= 1)
        return 0;
    return addSample (decoded.buffer, decoded.sampleRate, name);
}

// Appends the audio as the last sample, places one clip of it on the selected row and publishes
// the result. The return value follows importSample: the number from 1, or 0 when the audio is too
// short, has no channel or the song already holds Song::maxSamples.
int PomerillProcessor::addSample (std::shared_ptr<juce::AudioBuffer<float>> audio, double rate, const juce::String& name)
{
    if (audio == nullptr || audio->getNumSamples() <= 1 || audio->getNumChannels() < 1
        || (int) song.samples.size() >= Song::maxSamples)
        return 0;
    Sample s;
    s.audio = audio;
    s.sampleRate = rate;
    s.name = name;
    s.bpm = estimateBpm (*audio, rate);
    s.flacText = encodeFlacText (*audio, rate);
    song.samples.push_back (std::move (s));
    const int n = (int) song.samples.size();

    // The row's end is the latest end among its clips and its automation clips, since both share
    // the row. An empty row leaves e at 0.
    const int row = juce::jlimit (1, 99, selectedTrack);
    double e = 0.0;
    for (auto& c : song.clips)
        if (c.track == row)
            e = juce::jmax (e, c.start + c.length);
    for (auto& a : song.autos)
        if (a.track == row)
            e = juce::jmax (e, a.start + a.length);
    Clip clip;
    clip.track = row;
    clip.start = roundUpToBar (e);
    // Clip lengths are in beats, so the playing time is converted at the host tempo last seen: 3
    // seconds at tempo 120 give 6 beats. Very short audio, or a rate of zero, still gets a quarter
    // of a beat.
    const double seconds = rate > 0.0 ? audio->getNumSamples() / rate : 0.0;
    clip.length = juce::jmax (0.25, hostTempo.load() * seconds / 60.0);
    clip.offset = 0.0;
    clip.pattern = 0;
    clip.sample = n;
    song.clips.push_back (clip);

    selectedSample = n;
    selectedTrack = row;
    publishSong();
    return n;
}

// Clips name samples by position, so removing one takes its clips away and moves higher numbers
// down with the list. With n = 2, a clip of sample 3 becomes a clip of sample 2, and the selection
// follows the same rule. The clips of n must go before the renumbering, or they would mix with
// those of the next sample.
void PomerillProcessor::removeSample (int n)
{
    if (n < 1 || n > (int) song.samples.size())
        return;
    song.clips.erase (std::remove_if (song.clips.begin(), song.clips.end(), [n] (const Clip& c) { return c.sample == n; }),
                      song.clips.end());
    for (auto& c : song.clips)
        if (c.sample > n)
            --c.sample;
    song.samples.erase (song.samples.begin() + (n - 1));
    if (selectedSample == n)
        selectedSample = 0;
    else if (selectedSample > n)
        --selectedSample;
    publishSong();
}

juce::String PomerillProcessor::encodeFlacText (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::FlacAudioFormat flac;
    juce::MemoryBlock bytes;
    {
        // The writer owns the stream once it exists; when none could be made the stream is still
        // ours to delete. The inner scope matters as well: the writer finishes the FLAC data as it
        // is destroyed, so the text may only be made after the scope has closed.
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (stream, rate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes.toBase64Encoding();
}

// Builds a curve of how strongly the sound rises every 5 ms, then looks for the tempo at which
// that curve best repeats itself. Returns 0 when the audio is too short, too even or has no clear
// beat; setSampleSynced refuses such a sample.
double PomerillProcessor::estimateBpm (const juce::AudioBuffer<float>& audio, double r)
{
    if (! (r > 0.0) || audio.getNumChannels() < 1)
        return 0.0;
    // At 48000 Hz a hop is 240 frames, which gives 200 curve values a second. At most the first 90
    // seconds are read, and fewer than 400 values, about two seconds, are too few to judge.
    const int hop = juce::jmax (1, (int) std::round (r / 200.0));
    const int frames = (int) juce::jmin ((juce::int64) audio.getNumSamples(), (juce::int64) (r * 90.0));
    const int N = frames / hop;
    if (N < 400)
        return 0.0;

    // Four one-pole low-passes run side by side, and the differences between neighbours split the
    // sound into four bands. The cutoff is held to 0.45 of the rate so that low rates still get a
    // usable coefficient.
    const double cutoffs[4] = { 150.0, 600.0, 2500.0, 20000.0 };
    double coeff[4], y[4] = {};
    for (int b = 0; b < 4; ++b)
        coeff[b] = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * juce::jmin (0.45 * r, cutoffs[b]) / r);

    std::vector<double> onset ((size_t) N);
    double prev[4] = {};
    int at = 0;
    for (int i = 0; i < N; ++i)
    {
        double energy[4] = {};
        for (int k = 0; k < hop; ++k, ++at)
        {
            double x = 0.0;
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                x += audio.getSample (ch, at);
            for (int b = 0; b < 4; ++b)
                y[b] += (x - y[b]) * coeff[b];
            const double bands[4] = { y[0], y[1] - y[0], y[2] - y[1], y[3] - y[2] };
            for (int b = 0; b < 4; ++b)
                energy[b] += bands[b] * bands[b];
        }
        double o = 0.0;
        for (int b = 0; b < 4; ++b)
        {
            // The square root of the RMS level keeps loud bands from drowning quiet ones. Only
            // rises are added, so a decaying note leaves no mark on the curve.
            const double v = std::sqrt (std::sqrt (energy[b] / hop));
            o += juce::jmax (0.0, v - prev[b]);
            prev[b] = v;
        }
        onset[(size_t) i] = o;
    }
    double mean = 0.0;
    for (double o : onset)
        mean += o;
    mean /= N;
    double V = 0.0;
    for (auto& o : onset)
    {
        o -= mean;
        V += o * o;
    }
    // Written as a negation so that a NaN sum also ends here, along with silence and steady sound.
    if (! (V >= 1.0e-6))
        return 0.0;

    const double fr = r / hop;
    // Averages the curve's match with itself at one to eight beats' distance. Distances are rarely
    // whole: at 200 values a second, tempo 128 gives 93.75, read as a quarter of value 93 and
    // three quarters of value 94. A distance beyond the curve adds nothing.
    const auto comb = [&] (double B) {
        const double lag = fr * 60.0 / B;
        double total = 0.0;
        for (int k = 1; k <= 8; ++k)
        {
            const double l = k * lag;
            const int a = (int) l;
            const double f = l - a;
            double sum = 0.0;
            for (int i = 0; a + i + 1 < N; ++i)
                sum += onset[(size_t) i] * ((1.0 - f) * onset[(size_t) (a + i)] + f * onset[(size_t) (a + i + 1)]);
            total += sum / juce::jmax (1, N - a - 1);
        }
        return total / 8.0;
    };

    double best = 0.0, bestScore = 0.0;
    // Tries 60 to 200 in steps of a half. The weight favours tempos near 120, which settles the
    // choice between a tempo and its half or double: 120 weighs 1, while 60 weighs about 0.54.
    for (int step = 0; step <= 280; ++step)
    {
        const double B = 60.0 + 0.5 * step;
        const double w = std::exp (-0.5 * std::pow (std::log2 (B / 120.0) / 0.9, 2.0));
        const double score = w * comb (B);
        if (score > bestScore)
        {
            bestScore = score;
            best = B;
        }
    }
    // V / N is the curve's match with itself at no distance, so the winner must reach 15 per cent
    // of a perfect repeat.
    if (best == 0.0 || bestScore < 0.15 * V / N)
        return 0.0;
    double refined = best, refinedScore = -std::numeric_limits<double>::infinity();
    for (int step = 0; step <= 20; ++step)
    {
        // The second pass searches half a beat either side in steps of 0.05 and leaves the weight
        // out, so the leaning towards 120 does not pull the final figure.
        const double B = best - 0.5 + 0.05 * step;
        const double score = comb (B);
        if (score > refinedScore)
        {
            refinedScore = score;
            refined = B;
        }
    }
    return std::round (10.0 * refined) / 10.0;
}

// Feeds and their buffers are planned as part of every publication, so publishing is all that is
// needed after the block size changes.
void PomerillProcessor::assignAudioFeeds() { publishSong(); }

// Gives each track that sample clips play into one feed, however many clips share it. feedTracks
// and feedModules run in parallel, and feedIndex leads from a track to its place in them; a
// negative entry means the track has no feed yet.
void PomerillProcessor::planAudioFeeds (Plan& plan)
{
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
        for (auto& c : song.clips)
        {
            if (c.sample < 1 || c.sample > (int) song.samples.size())
                continue;
            const int t = juce::jlimit (0, 99, song.samples[(size_t) c.sample - 1].insert);
            if (plan.feedIndex[(size_t) t] >= 0)
                continue;
            ensureTrack (t);
            auto& tr = tracks[(size_t) t];
            // A feed left from an earlier plan is used again as long as its module is still in the
            // inner patch.
            if (tr.afeed < 0 || findInnerModule (tr.afeed) == nullptr)
            {
                tr.afeed = addInnerModule ("pomerill.audiofeed", 120 + 40 * t, 2200);
                if (tr.afeed >= 0)
                    inner->addCable (tr.afeed, "audioOut", tr.in, "audioIn");
            }
            plan.feedIndex[(size_t) t] = (int) plan.feedTracks.size();
            plan.feedTracks.push_back (t);
            // The entry may be null when the module could not be made. It is pushed all the same
            // to keep the lists in step, and renderAudioClips tests for it.
            plan.feedModules.push_back (dynamic_cast<PomerillAudioFeed*> (findInnerModule (tr.afeed)));
        }
    }
    // One buffer serves every plan of the same size; a new one is made only
    // when the number of feeds or the block size changes.
    const int frames = juce::jmax (8192, blockSize);
    // Feed f uses channels 2f and 2f + 1. Plans share ownership of the buffer, so a replaced one
    // lives on while an older plan still plays from it.
    const int channels = juce::jmax (2, 2 * (int) plan.feedTracks.size());
    if (feedBuffers == nullptr || feedBuffers->getNumSamples() != frames || feedBuffers->getNumChannels() != channels)
    {
        feedBuffers = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
        feedBuffers->clear();
    }
    plan.feedBuffers = feedBuffers;
}

// Mixes the block's sample clips into the feed buffers. The block starts at beat b0 and moves d
// beats a sample; playback wraps from e back to ls. Outside playlist mode processBlock still calls
// this with a placeholder range, so that the feeds' pointers are taken away.
void PomerillProcessor::renderAudioClips (const Song& s, double b0, double e, double d, int n, double ls) noexcept
{
    const auto& plan = *live;
    const int F = (int) plan.feedTracks.size();
    const bool ready = playMode.load() == 2 && plan.feedBuffers != nullptr && plan.feedBuffers->getNumSamples() >= n
                       && plan.feedBuffers->getNumChannels() >= 2 * F;
    for (int f = 0; f < F; ++f)
        if (auto* p = plan.feedModules[(size_t) f])
        {
            p->leftSamples = ready ? plan.feedBuffers->getReadPointer (2 * f) : nullptr;
            p->rightSamples = ready ? plan.feedBuffers->getReadPointer (2 * f + 1) : nullptr;
            p->available = n;
        }
    if (! ready)
        return;
    auto& buffers = *plan.feedBuffers;
    for (int ch = 0; ch < 2 * F; ++ch)
        buffers.clear (ch, 0, n);

    const double loopSpan = e - ls;
    const double blockEnd = b0 + n * d;
    // d * sampleRate is beats per second, so at tempo 120 the fade lasts 0.008 beats.
    const double h = 0.004 * (d * sampleRate); // 4 ms in beats
    // This value is seconds per beat, 0.5 at tempo 120; multiplied by a sample's own rate it turns
    // beats into source frames.
    const double framesPerBeat = 1.0 / (d * sampleRate);
    for (const int index : plan.audioClips)
    {
        if ((size_t) index >= s.clips.size())
            continue;
        const auto& c = s.clips[(size_t) index];
        if (c.sample < 1 || c.sample > (int) s.samples.size() || ! (c.length > 0.0))
            continue;
        const auto& S = s.samples[(size_t) c.sample - 1];
        const auto* source = S.synced && S.stretched != nullptr ? S.stretched.get() : S.audio.get();
        if (source == nullptr || source->getNumChannels() < 1)
            continue;
        const int f = plan.feedIndex[(size_t) juce::jlimit (0, 99, S.insert)];
        if (f < 0 || f >= F)
            continue;
        const double a = c.start, z = c.start + c.length;
        // The second half tests what the block plays after wrapping. With a loop from 4 to 8, a
        // block from 7.9 to 8.1 also meets clips between 4 and 4.1.
        const bool overlaps = (blockEnd > a && z > b0) || (blockEnd > e && ls + (blockEnd - e) > a && z > ls);
        if (! overlaps)
            continue;
        const int frames = source->getNumSamples();
        const float* x0 = source->getReadPointer (0);
        const float* x1 = source->getReadPointer (source->getNumChannels() > 1 ? 1 : 0);
        float* outL = buffers.getWritePointer (2 * f);
        float* outR = buffers.getWritePointer (2 * f + 1);
        for (int i = 0; i < n; ++i)
        {
            double p = b0 + i * d;
            // The remainder handles loops shorter than the block too, where the position wraps
            // several times.
            if (p >= e && loopSpan > 0.0)
                p = ls + std::fmod (p - e, loopSpan);
            if (! (a <= p && p < z))
                continue;
            // One beat into a clip at tempo 120 with no offset reads frame 22050 of a 44100 Hz
            // sample. Frames before the start are silent, and so is the last frame, because the
            // interpolation reads k + 1.
            const double q = (p - a + c.offset) * framesPerBeat * S.sampleRate;
            if (! (q >= 0.0) || q >= frames - 1)
                continue;
            const int k = (int) q;
            const float frac = (float) (q - k);
            // The gain climbs from 0 over the first 4 ms and falls over the last 4 ms, which
            // avoids clicks at the clip's edges. Clips on one track add up in the buffer.
            const float g = (float) juce::jmin (1.0, (p - a) / h, (z - p) / h);
            outL[i] += (x0[k] + (x0[k + 1] - x0[k]) * frac) * g;
            outR[i] += (x1[k] + (x1[k + 1] - x1[k]) * frac) * g;
        }
    }
}
} // namespace brvl_pomerill
