/*
 * Cuts single-cycle wave frames out of a recording held in memory. The keyframes carry a start
 * position and a fade; render blends them into one working keyframe, lends it the source's window
 * size, styles, scratch frames and phase table, and lets it read the audio and build the frame.
 * Loading stores the samples with guard values at both ends, which the interpolating reader
 * depends on. The window size can be set directly, estimated by comparing neighbouring stretches
 * of audio, or recognised from a table of 256-sample cycles. The phase table has to be refreshed
 * whenever the phase style or seed changes, because rendering only reads it.
 */
#include "hosted/lumaro/wavetable/FileSource.h"

#include "hosted/lumaro/wavetable/WavetableData.h"

#include "hosted/lumaro/engine/SampleCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace brvl_lumaro
{
namespace
{
using json = nlohmann::json;
constexpr float kPi = 3.1415927f;
// A missing style reads as 0, so documents without the key still load.
int readStyle (const json& data, const char* key)
{
    return data.contains (key) ? wavetable_data::readStoredInteger (data.at (key), key) : 0;
}

// Zero, negative and NaN sizes all fail the comparison and become the minimum. Rendering divides
// by the window size, so it must stay above zero.
double usableWindow (double size) { return size > 0.0 ? size : FileSource::kMinWindowSize; }

// Index 0..2047 of a (possibly huge or negative) sample offset.
int wrapToFrame (double offset)
{
    if (! std::isfinite (offset))
        return 0;
    // The remainder is taken in double before the cast, since a huge offset would not fit an int.
    // Adding one frame lifts negative remainders: -1 becomes 2047, and 5000 becomes 904.
    const double wrapped = std::fmod (std::trunc (offset), (double) kWaveFrameSize);
    return ((int) wrapped + kWaveFrameSize) % kWaveFrameSize;
}
} // namespace

//==============================================================================
float FileSource::FileSourceKeyframe::readAt (double position) const
{
    // Needs at least one sample; renderInto checks for that before any read.
    const int n = audio->size;
    float p = (float) position;
    p = p >= 0.0f ? std::min (p, (float) (n - 1)) : 0.0f; // NaN reads the start
    const int j = (int) p;
    const float t = p - (float) j;
    const float t2 = t * t, t3 = t2 * t;
    // The buffer starts with a guard value, so a[1] is sample j, a[0] the one before it and a[2]
    // and a[3] the two after. At the last sample this still stays within the guards at the end.
    const float* a = audio->data.data() + j;
    // Catmull-Rom weights, which sum to 1 and pass through the samples: t = 0 gives exactly a[1],
    // and t = 0.5 gives -0.0625, 0.5625, 0.5625 and -0.0625.
    const float c0 = -0.5f * t3 + t2 - 0.5f * t;
    const float c1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    const float c2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    const float c3 = 0.5f * t3 - 0.5f * t2;
    return c0 * a[0] + c1 * a[1] + c2 * a[2] + c3 * a[3];
}

// The window size is not copied or blended; render sets it on the blended keyframe before use.
void FileSource::FileSourceKeyframe::copyFrom (const WavetableKeyframe* other)
{
    const auto* source = static_cast<const FileSourceKeyframe*> (other);
    start_position = source->start_position;
    window_fade = source->window_fade;
}

void FileSource::FileSourceKeyframe::linearBlend (const WavetableKeyframe* from, const WavetableKeyframe* to, float t)
{
    const auto* a = static_cast<const FileSourceKeyframe*> (from);
    const auto* b = static_cast<const FileSourceKeyframe*> (to);
    start_position = blendValueLinear ((float) a->start_position, (float) b->start_position, t);
    window_fade = blendValueLinear ((float) a->window_fade, (float) b->window_fade, t);
}

void FileSource::FileSourceKeyframe::renderWaveBlend (WaveFrame* frame) const
{
    const double w = window_size, s = start_position, stride = w / kWaveFrameSize;
    // Because the rotation includes the start position in frame steps, a given moment of the audio
    // keeps its place in the frame while the start moves. Scanning through the recording therefore
    // does not shift the phase.
    const int rotation = wrapToFrame (s / stride + w / 2.0 + kWaveFrameSize / 2);
    auto& x = frame->samples;
    for (int i = 0; i < kWaveFrameSize; ++i)
        x[(size_t) ((i + rotation) % kWaveFrameSize)] = readAt (s + i * stride);

    // The cycle's first samples continue the audio after the window and
    // fade into the window's own start, so the seam has no jump. A fade of
    // fewer than two samples has no shape (and would divide by zero).
    const int fade = (int) (window_fade * kWaveFrameSize);
    for (int i = 0; fade >= 2 && i < fade; ++i)
    {
        // The weight runs from 1 at the first sample to 0 at the last of the fade. With a window
        // fade of 0.5, fade is 1024: sample 0 is taken wholly from the audio one window later, and
        // sample 1023 is the window's own.
        const float r = (float) i / (float) (fade - 1);
        const float weight = 0.5f * std::cos (kPi * r) + 0.5f;
        const float next = readAt (w + s + r * fade * stride);
        auto& sample = x[(size_t) ((i + rotation) % kWaveFrameSize)];
        sample = sample + (next - sample) * weight;
    }
    frame->toFrequencyDomain();
}

// Fills the frame from the fields render has set and leaves it in the time domain. Each handled
// style ends with a spectrum in place, because the phase step and the final transform work from
// it.
void FileSource::FileSourceKeyframe::renderInto (WaveFrame* frame)
{
    if (audio->size <= 0)
    {
        frame->clear();
        return;
    }
    const double w = window_size, stride = w / kWaveFrameSize;
    // Splits the start into whole windows and a remainder. With a window of 2048 and a start of
    // 5120, windows is 2, base is 4096 and fraction is 0.5, so the interpolating styles mix the
    // third and fourth windows equally.
    const double windows = std::trunc (start_position / w);
    const double base = windows * w;
    const float fraction = (float) (start_position / w - windows);
    auto readWindow = [&] (WaveFrame& out, double from) {
        for (int i = 0; i < kWaveFrameSize; ++i)
            out.samples[(size_t) i] = readAt (from + i * stride);
    };

    switch (fade_style)
    {
        case kWaveBlend: renderWaveBlend (frame); break;
        // Holds one window until the start reaches the next, so the sound moves in steps. The wave
        // blend above reads from the exact start instead.
        case kNoInterpolate:
            readWindow (*frame, base);
            frame->toFrequencyDomain();
            break;
        case kTimeInterpolate:
            for (int i = 0; i < kWaveFrameSize; ++i)
            {
                const float p = readAt (base + i * stride), q = readAt (base + w + i * stride);
                frame->samples[(size_t) i] = p + (q - p) * fraction;
            }
            frame->toFrequencyDomain();
            break;
        // Mixes the two windows as spectra, which needs both kept whole at once; hence the two
        // scratch frames lent by the source.
        case kFreqInterpolate:
            if (scratch_a == nullptr || scratch_b == nullptr)
                break;
            readWindow (scratch_a->frame, base);
            readWindow (scratch_b->frame, base + w);
            scratch_a->frame.toFrequencyDomain();
            scratch_b->frame.toFrequencyDomain();
            blendFrameSpectra (*frame, scratch_a->frame, scratch_b->frame, fraction);
            break;
        default: break;
    }

    // Keeps each bin's magnitude and replaces its phase with the table's, so successive frames
    // share the same phases however the recording's own drift.
    if ((phase_style == kClear || phase_style == kVocode) && phase_table != nullptr)
        for (int k = 0; k < kWaveFrameSize; ++k)
            frame->spectrum[(size_t) k] = std::polar (std::abs (frame->spectrum[(size_t) k]), phase_table[k]);
    frame->toTimeDomain();
}

json FileSource::FileSourceKeyframe::stateToJson() const
{
    auto data = WavetableKeyframe::stateToJson();
    data["start_position"] = start_position;
    data["window_fade"] = window_fade;
    data["window_size"] = window_size;
    return data;
}

void FileSource::FileSourceKeyframe::jsonToState (const json& data)
{
    WavetableKeyframe::jsonToState (data);
    start_position = wavetable_data::readDouble (wavetable_data::required (data, "start_position"), "start position");
    // The seam fade walks window fade x 2048 samples of every frame: a
    // stored fade of a hundred cycles or more is no recording's, and would
    // only stall each render.
    window_fade = wavetable_data::readDouble (wavetable_data::required (data, "window_fade"), "window fade");
    // Written as a negated comparison so that NaN, which compares false, is refused as well.
    if (! (std::abs (window_fade) < kMaxWindowFade))
        throw std::runtime_error ("The audio file source's window fade is beyond 100 cycles.");
    // Saved and loaded as it is: rendering uses the source's window size.
    window_size = wavetable_data::readDouble (wavetable_data::required (data, "window_size"), "window size");
}

//==============================================================================
FileSource::FileSource() : blend (&sampleBuffer), random (-kPi, kPi), analysis ((size_t) kAnalysisSamples + 1, 0.0f)
{
    // The float product can reach just past the int range.
    const double spread = (double) (random.next() * 683565250.0f);
    // Clamped while still a double, since converting an out-of-range value to int is undefined.
    random_seed =
        (int) std::clamp (spread, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}

void FileSource::setWindowSize (double size) { window_size = usableWindow (size); }

// Works through the one blend keyframe and scratch frames of this source, so two renders of the
// same source must not overlap.
void FileSource::render (WaveFrame* frame, float position)
{
    if (! sampleBuffer.loaded)
    {
        frame->clear();
        return;
    }
    // Blending sets only the start position and fade. The rest has to be assigned after it and
    // before renderInto, or the keyframe would render with values from an earlier call.
    blendKeyframesAt (&blend, position);
    blend.window_size = window_size;
    blend.fade_style = fade_style;
    blend.phase_style = phase_style;
    blend.scratch_a = &scratchA;
    blend.scratch_b = &scratchB;
    blend.phase_table = phaseTable.data();
    blend.renderInto (frame);
    // The share of a frame that one window covers: a 512-sample window gives 0.25.
    frame->pitch_ratio = (float) (window_size / kWaveFrameSize);
    frame->source_rate = (float) sampleBuffer.sample_rate;
    if (normalize_mult)
        frame->normalize (normalize_gain);
    // renderInto ends in the time domain and the level may have changed since, so the spectrum is
    // rebuilt from the final samples.
    frame->toFrequencyDomain();
}

// Replaces the audio and drops the stored 16-bit copy, which would no longer match. A count of
// zero or less still marks the buffer as loaded, with size 0, and such a source renders cleared
// frames.
void FileSource::loadAudio (const float* samples, int count, int sampleRate)
{
    const int n = std::max (0, count);
    sampleBuffer.size = n;
    sampleBuffer.sample_rate = sampleRate;
    sampleBuffer.loaded = true;
    // One guard before the samples and three after, so that readAt can take four neighbours at
    // either end. They repeat the first and last sample, which makes the edges hold their level.
    sampleBuffer.data.assign ((size_t) n + 4, 0.0f);
    sampleBuffer.stored.clear();
    if (n == 0)
        return;
    // A float file can hold NaN, infinities or values far past full scale;
    // they would turn every frame cut from it into NaN, so they are read as
    // silence or held at a bound well above anything a recording holds.
    auto* stored = sampleBuffer.data.data() + 1;
    for (int i = 0; i < n; ++i)
        stored[i] = std::isfinite (samples[i]) ? std::clamp (samples[i], -kMaxSampleMagnitude, kMaxSampleMagnitude) : 0.0f;
    sampleBuffer.data[0] = stored[0];
    std::fill (sampleBuffer.data.begin() + n + 1, sampleBuffer.data.end(), stored[n - 1]);
}

// Scores how badly the audio repeats at this period: each stretch of one period is compared with
// the next, and the squared differences are summed. Lower is better. A period too long for two
// stretches scores 0, so callers must keep it within half the analysis length.
float FileSource::periodError (float period) const
{
    const int pairs = (int) ((float) kAnalysisSamples / period - 1.0f);
    if (pairs < 1)
        return 0.0f;
    // Spreads about the same number of comparisons over whatever pairs fit, so short and long
    // periods can be compared: 3 pairs get 840 points each, 5 pairs get 504.
    const int points = 2520 / pairs;
    auto linear = [this] (float at) {
        const int i = (int) at;
        // Reads one element past i, which is why the analysis buffer is one longer than
        // kAnalysisSamples.
        return analysis[(size_t) i] + (analysis[(size_t) i + 1] - analysis[(size_t) i]) * (at - (float) i);
    };
    float error = 0.0f;
    for (int b = 0; b < pairs; ++b)
    {
        float sumA = 0.0f, sumB = 0.0f;
        for (int j = 0; j < points; ++j)
        {
            const float offset = ((float) j * period) / (float) points;
            const float a = linear ((float) b * period + offset);
            const float c = linear ((float) (b + 1) * period + offset);
            error += (a - c) * (a - c);
            sumA += a;
            sumB += c;
        }
        // Adds a penalty when the two stretches differ in their sums, that is, in average level
        // and not just in shape.
        error += 0.015f * (sumA - sumB) * (sumA - sumB);
    }
    return error;
}

void FileSource::estimatePeriod (int maxPeriod)
{
    // A third of the way in; audio shorter than the analysis reads as
    // silence around it.
    const int n = sampleBuffer.size;
    // Negative when the audio is shorter than the analysis, which the bounds check below handles.
    // Audio 300 samples short starts at -100, leaving 100 zeros before it and 200 after.
    const int start = (n - kAnalysisSamples) / 3;
    std::fill (analysis.begin(), analysis.end(), 0.0f);
    for (int i = 0; i < kAnalysisSamples; ++i)
        if (start + i >= 0 && start + i < n)
            analysis[(size_t) i] = sampleBuffer.data[(size_t) (start + i) + 1];

    const float limit = (float) std::min (kAnalysisSamples / 2, maxPeriod);
    setWindowSize (searchPeriod (limit, [this] (float p) { return periodError (p); }));
}

// Tries whole-sample periods from 300 up to the limit, then refines around the winner in tenths of
// a sample. With a limit of 300 or less the first pass is skipped and only the refinement around
// 300 runs.
float FileSource::searchPeriod (float limit, const std::function<float (float)>& error)
{
    float best = 300.0f, bestError = 2147483648.0f;
    auto consider = [&] (float p) {
        const float e = error (p);
        // Strictly less, so on a tie the period tried first stays. Silence scores 0 everywhere and
        // therefore yields 300.
        if (e < bestError)
        {
            bestError = e;
            best = p;
        }
    };
    for (int p = 300; limit > 300.0f && (float) p < limit; ++p)
        consider ((float) p);
    for (float p = best - 1.0f; p <= best + 1.0f; p += 0.1f)
        consider (p);
    return best;
}

// Recognises audio of exactly 64 cycles of 256 samples and sets the window to one cycle; other
// audio keeps its window size.
void FileSource::detectWholeCycleFrames()
{
    constexpr int kTableSamples = 64 * 256;
    if (sampleBuffer.size != kTableSamples)
        return;
    WaveFrame first;
    first.loadTime (sampleBuffer.data.data() + 1);
    float classes[8] = {};
    // A 2048-sample frame holds eight such cycles, so a repeating cycle puts its energy in every
    // eighth bin. The bins 1 to 64 are summed in eight classes, and the last one holds bins 8, 16
    // and on to 64.
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 8; ++i)
            classes[c] += std::abs (first.spectrum[(size_t) (c + 1 + 8 * i)]);
    // Ties count as a match, so a silent first frame also gets the 256-sample window.
    if (std::all_of (classes, classes + 7, [&] (float sum) { return classes[7] >= sum; }))
        setWindowSize (256.0);
}

void FileSource::refreshPhases()
{
    if (phase_style == kClear)
    {
        for (int j = 0; j < kWaveFrameSize / 2; ++j)
        {
            phaseTable[(size_t) (2 * j)] = -1.5707964f;
            phaseTable[(size_t) (2 * j + 1)] = 1.5707964f;
        }
    }
    else if (phase_style == kVocode)
    {
        // Reseeding before the draws makes the table depend on the seed alone, so a reloaded
        // source gets the same phases back.
        random.seed ((uint32_t) random_seed);
        for (auto& phase : phaseTable)
            phase = random.next();
    }
}

void FileSource::setPhaseStyle (int style)
{
    if (style == phase_style)
        return;
    phase_style = style;
    // Each switch to this style moves to a new seed and so to new phases. The addition is done
    // unsigned because it may wrap, and signed overflow is undefined.
    if (style == kVocode)
        random_seed = (int) ((uint32_t) random_seed + 1u);
    refreshPhases();
}

json FileSource::stateToJson() const
{
    double maxStart = 0.0;
    for (int i = 0; i < numKeyframes(); ++i)
        maxStart = std::max (maxStart, getFileKeyframe (i)->start_position);
    auto data = WavetableComponent::stateToJson();
    data["normalize_gain"] = normalize_gain;
    data["normalize_mult"] = normalize_mult;
    data["window_size"] = window_size;
    data["fade_style"] = fade_style;
    data["phase_style"] = phase_style;
    data["random_seed"] = random_seed;
    data["audio_sample_rate"] = sampleBuffer.sample_rate;
    // Only the audio the keyframes can reach is kept.
    const double reach = std::trunc (2.0 * window_size + maxStart + 4.0);
    const int saved = (int) std::min ((double) sampleBuffer.size, reach);
    std::vector<int16_t> pcm ((size_t) std::max (0, saved));
    // Audio that came from a saved state still has its 16-bit codes, which are written back
    // unchanged, so repeated saving and loading adds no rounding. Audio loaded as floats is
    // converted here.
    if (sampleBuffer.stored.size() == (size_t) sampleBuffer.size)
        std::copy (sampleBuffer.stored.begin(), sampleBuffer.stored.begin() + (long) pcm.size(), pcm.begin());
    else if (! pcm.empty())
        floatToInt16 (pcm.data(), sampleBuffer.data.data() + 1, saved);
    data["audio_file"] = sampleBuffer.loaded ? wavetable_data::toBase64 (pcm) : std::string();
    return data;
}

void FileSource::jsonToState (const json& data)
{
    normalize_gain = wavetable_data::required (data, "normalize_gain").get<bool>();
    normalize_mult = data.contains ("normalize_mult") ? data.at ("normalize_mult").get<bool>() : true;
    setWindowSize (wavetable_data::readDouble (wavetable_data::required (data, "window_size"), "window size"));
    fade_style = readStyle (data, "fade_style");
    // Set directly and not through setPhaseStyle, which would advance the seed. The stored seed is
    // read next, and only then is the table rebuilt from both.
    phase_style = readStyle (data, "phase_style");
    if (data.contains ("random_seed"))
        random_seed = wavetable_data::readStoredInteger (data.at ("random_seed"), "random seed");
    refreshPhases();
    WavetableComponent::jsonToState (data);
    // Any integer rate: a source saved before it had audio stores 0.
    const int rate = data.contains ("audio_sample_rate")
                         ? wavetable_data::readStoredInteger (data.at ("audio_sample_rate"), "audio sample rate")
                         : 44100;
    auto pcm = wavetable_data::fromBytes<int16_t> (
        wavetable_data::fromBase64 (wavetable_data::required (data, "audio_file").get<std::string>()));
    std::vector<float> samples (pcm.size());
    int16ToFloat (samples.data(), pcm.data(), (int) pcm.size());
    loadAudio (samples.data(), (int) samples.size(), rate);
    // Must follow loadAudio, which clears the stored codes.
    sampleBuffer.stored = std::move (pcm);
}
} // namespace brvl_lumaro
