/*
 * Makes tables of single wave cycles from a seed or from recorded audio. On the seeded route the
 * shared transwave generator plans the spectra, and a callback renders each one. On the audio
 * route the sound is mixed to mono, centred, scaled to its peak and trimmed, then detectPitch
 * decides how it goes on: a pitched sound is rebuilt from its measured harmonics, another is cut
 * into slices. Both routes pass their frames through normaliseCycle and keep no state here between
 * calls.
 */
#include "hosted/quillon/waves/QuillonWaves.h"

#include "modules/osc/TranswaveModule.h"

#include <cmath>

namespace brvl_quillon
{
juce::String archetypeName (int index)
{
    const auto& names = archetypeNames(); // "Auto" first, as the parameter's choices
    // The lookup is shifted by one past "Auto": index 0 reads names[1] and 11 reads names[12]. The
    // size test guards the shifted index, so a shorter list also ends in "Auto".
    return index >= 0 && index < 12 && index + 1 < names.size() ? names[index + 1] : juce::String ("Auto");
}

void renderCycle (const std::vector<float>& amplitudes, const std::vector<float>& phases, std::vector<float>& out,
                  int cycleSize)
{
    brimvale::transwave::renderCycle (amplitudes, phases, out, cycleSize);
}

void normaliseCycle (std::vector<float>& frame) { brimvale::transwave::normaliseCycle (frame); }

namespace
{
juce::String seedHex (std::uint64_t seed) { return juce::String::toHexString ((juce::int64) seed).toLowerCase(); }
} // namespace

GeneratedWave generateWave (std::uint64_t seed, int archetype, int frames, int cycleSize)
{
    GeneratedWave wave;
    wave.seed = seed;
    wave.cycle = juce::jlimit (16, 4096, cycleSize);
    // Harmonics stop one short of half the cycle length and never pass 1023: a cycle of 16 gets 7,
    // while 2048 and 4096 both get 1023.
    const int harmonics = wave.cycle / 2 < 1024 ? std::max (1, wave.cycle / 2 - 1) : 1023;
    const auto plan = brimvale::transwave::generateSpectra (
        seed, archetype, frames, harmonics,
        [&wave] (int, const std::vector<float>& amplitudes, const std::vector<float>& phases) {
            std::vector<float> frame;
            renderCycle (amplitudes, phases, frame, wave.cycle);
            normaliseCycle (frame);
            wave.frames.push_back (std::move (frame));
        });
    // Read back from the plan, not from the arguments, because the generator may have drawn the
    // archetype or the frame count itself; the drawn flags tell which.
    wave.archetype = plan.archetype;
    wave.archetypeDrawn = plan.archetypeDrawn;
    wave.numFrames = plan.frames;
    wave.framesDrawn = plan.framesDrawn;
    wave.keyframes = plan.keyframes;

    const auto hex = seedHex (seed);
    const auto name = archetypeName (plan.archetype);
    // "Resonant Sweep" with seed 0x1234abcd is named "Resonant S ABCD", while the status carries
    // the full name and 1234ABCD. The hex is not padded, so a small seed shows fewer digits.
    wave.name = name.substring (0, 10) + " " + hex.getLastCharacters (4).toUpperCase();
    wave.status = name + ": " + juce::String (plan.frames) + " frames x " + juce::String (wave.cycle) + ", "
                  + juce::String (plan.keyframes) + " keyframes, seed " + hex.getLastCharacters (8).toUpperCase();
    return wave;
}

//==============================================================================
juce::String quillonNoteName (int note)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (note < 0 || note > 127)
        return {};
    // Octaves start at -2: 60 / 12 - 2 makes C3, and note 0 is C-2. The range test above also
    // keeps the remainder from being a negative index.
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

PitchEstimate detectPitch (const float* x, int count, double sampleRate)
{
    PitchEstimate e;
    if (x == nullptr || count < 2 || ! (sampleRate > 0.0))
        return e;
    e.lagMin = std::max (16, (int) (sampleRate / 1600.0));
    e.lagMax = std::min ((int) (sampleRate / 25.0), count / 2);
    if (e.lagMax <= e.lagMin + 4)
        return e;
    // Every lag is scored over the same W samples, so the scores can be compared. W is at most
    // count - lagMax, which keeps x[t + tau] inside the input.
    const int W = std::min (count - e.lagMax, 8192);
    if (W <= 0)
        return e;
    std::vector<double> r ((size_t) e.lagMax + 1, 0.0);
    double best = 0.0;
    for (int tau = e.lagMin; tau <= e.lagMax; ++tau)
    {
        double cross = 0.0, energy = 0.0;
        const float* a = x;
        const float* b = x + tau;
        for (int t = 0; t < W; ++t)
        {
            cross += (double) a[t] * b[t];
            energy += (double) a[t] * a[t] + (double) b[t] * b[t];
        }
        // The score lies in -1..1 whatever the level, and 1 means the two stretches are equal.
        // Near silence scores 0 instead of dividing by almost nothing.
        r[(size_t) tau] = energy > 1e-12 ? 2.0 * cross / energy : 0.0;
        best = std::max (best, r[(size_t) tau]);
    }
    if (! (best > 0.0))
        return e;
    // A tone matches itself at two or three periods as well, so the shortest peak above 85 % of
    // the best is taken; the highest one could lie an octave too low. With a best of 0.98 a peak
    // needs more than 0.833.
    int chosen = -1;
    for (int tau = e.lagMin + 1; tau <= e.lagMax - 1; ++tau)
        if (r[(size_t) tau] > 0.85 * best && r[(size_t) tau] >= r[(size_t) tau - 1]
            && r[(size_t) tau] >= r[(size_t) tau + 1])
        {
            chosen = tau;
            break;
        }
    if (chosen < 0)
        return e;
    // A parabola through the peak and its neighbours places the period between whole lags. Scores
    // 0.90, 0.98 and 0.94 give d = -0.12 and delta = 0.17, so lag 109 counts as 109.17. A flat top
    // keeps the whole lag.
    const double before = r[(size_t) chosen - 1], at = r[(size_t) chosen], after = r[(size_t) chosen + 1];
    const double d = before - 2.0 * at + after;
    const double delta = std::abs (d) > 1e-9 ? 0.5 * (before - after) / d : 0.0;
    e.clarity = juce::jlimit (0.0, 1.0, at);
    e.frequency = sampleRate / ((double) chosen + delta);
    e.pitched = e.clarity > 0.55 && e.frequency > 20.0 && e.frequency < 2000.0;
    return e;
}

namespace
{
// Every frame's harmonics, one harmonic at a time: the windowed cosine and
// sine of a harmonic are built once and serve all frames.
WaveFrames analyseHarmonics (const std::vector<float>& x, int first, int L, double sampleRate, double frequency,
                             int F, int C)
{
    const int len = (int) x.size();
    const int K = C / 2 < 513 ? std::max (1, C / 2 - 1) : 512;
    // Six periods, but never more than the sound holds.
    const int W = std::min (juce::jlimit (64, 8192, (int) (sampleRate / std::max (frequency, 1.0) * 6.0)), len);
    // Harmonics above 0.45 of the sample rate are left out: 440 Hz at 48000 Hz keeps 49. The
    // fundamental stays in any case.
    int H = (int) (sampleRate * 0.45 / frequency);
    H = H > 0 ? std::min (K, H) : 1;

    std::vector<int> starts ((size_t) F);
    for (int f = 0; f < F; ++f)
    {
        // Windows are centred in F equal parts of the trimmed sound: four frames sit at 1/8, 3/8,
        // 5/8 and 7/8 of L. Near the ends they are pushed inward so that all W samples exist.
        int start = first + (int) (((double) f + 0.5) / F * L) - W / 2;
        start = start < 0 ? 0 : std::min (start, std::max (len - W, 0));
        starts[(size_t) f] = start;
    }
    std::vector<float> window ((size_t) W);
    double windowSum = 0.0;
    for (int i = 0; i < W; ++i)
    {
        // A Hann window fades both ends, which limits how far one harmonic leaks into the next.
        // Its sum later scales the amplitudes back to the level of the sound.
        window[(size_t) i] =
            0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) std::max (W - 1, 1));
        windowSum += window[(size_t) i];
    }
    windowSum = std::max (windowSum, 1e-12);

    std::vector<std::vector<float>> amplitudes ((size_t) F, std::vector<float> ((size_t) H + 1, 0.0f));
    std::vector<std::vector<float>> phases ((size_t) F, std::vector<float> ((size_t) H + 1, 0.0f));
    std::vector<double> wc ((size_t) W), ws ((size_t) W);
    for (int h = 1; h <= H; ++h)
    {
        const double step = h * juce::MathConstants<double>::twoPi * frequency / sampleRate;
        for (int i = 0; i < W; ++i)
        {
            wc[(size_t) i] = window[(size_t) i] * std::cos (i * step);
            ws[(size_t) i] = window[(size_t) i] * std::sin (i * step);
        }
        for (int f = 0; f < F; ++f)
        {
            const float* s = x.data() + starts[(size_t) f];
            double re = 0.0, im = 0.0;
            for (int i = 0; i < W; ++i)
            {
                re += s[i] * wc[(size_t) i];
                im -= s[i] * ws[(size_t) i];
            }
            amplitudes[(size_t) f][(size_t) h] = (float) (2.0 * std::sqrt (re * re + im * im) / windowSum);
            phases[(size_t) f][(size_t) h] = (float) std::atan2 (im, re);
        }
    }
    WaveFrames frames;
    for (int f = 0; f < F; ++f)
    {
        auto& ph = phases[(size_t) f];
        // Copied before the loop, whose first pass overwrites ph[1]. Taking h times this phase
        // from harmonic h amounts to a shift in time, so the waveform keeps its shape while the
        // fundamental of each frame starts at phase 0. Phases 0.5 and 1.2 become 0 and 0.2.
        const float fundamental = ph[1];
        for (int h = 1; h <= H; ++h)
            ph[(size_t) h] = std::fmod (ph[(size_t) h] - (float) h * fundamental, juce::MathConstants<float>::twoPi);
        std::vector<float> frame;
        renderCycle (amplitudes[(size_t) f], ph, frame, C);
        normaliseCycle (frame);
        frames.push_back (std::move (frame));
    }
    return frames;
}

WaveFrames resampleSlices (const std::vector<float>& x, int first, int L, int F, int C)
{
    const int len = (int) x.size();
    const int slice = std::max (64, L / F);
    const int fade = std::max (2, C / 16);
    WaveFrames frames;
    for (int f = 0; f < F; ++f)
    {
        std::vector<float> frame ((size_t) C);
        for (int i = 0; i < C; ++i)
        {
            const double pos = (double) first + (double) f * slice + (double) i * slice / C;
            int k = (int) pos;
            k = k < 0 ? 0 : std::min (k, len - 2);
            const double fr = pos - k;
            frame[(size_t) i] = (float) ((1.0 - fr) * x[(size_t) k] + fr * x[(size_t) k + 1]);
        }
        for (int m = 0; m < fade && m < C - 1 - m; ++m)
        {
            const float a = frame[(size_t) m], b = frame[(size_t) (C - 1 - m)];
            const float t = (float) m / (float) fade;
            frame[(size_t) m] = (1.0f - t) * b + t * a;
            frame[(size_t) (C - 1 - m)] = (1.0f - t) * a + t * b;
        }
        normaliseCycle (frame);
        frames.push_back (std::move (frame));
    }
    return frames;
}
} // namespace

TranswavifyResult transwavifyAudio (const juce::AudioBuffer<float>& audio, double sampleRate, int frames,
                                    int cycleSize, bool forceSlice)
{
    TranswavifyResult result;
    const int channels = std::min (audio.getNumChannels(), 2);
    // Thirty seconds in samples, kept as a double so that a huge rate cannot overflow the int. A
    // rate that is zero, negative or not finite gives 0 and ends in the "too short" answer.
    const double most = std::isfinite (sampleRate) && sampleRate > 0.0 ? std::floor (sampleRate * 30.0) : 0.0;
    const int len = channels > 0 ? (int) std::min ((double) audio.getNumSamples(), most) : 0;
    if (len < 512)
    {
        result.status = "Sample too short to analyse";
        return result;
    }
    std::vector<float> x ((size_t) len, 0.0f);
    double total = 0.0;
    for (int i = 0; i < len; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += audio.getSample (c, i);
        x[(size_t) i] = sum;
        total += sum;
    }
    // total is still the sum over the channels, so it is divided by the channel count too, to
    // match the mix it is subtracted from.
    const float meanPerChannel = (float) (total / len / channels);
    float peak = 1e-9f;
    for (auto& v : x)
    {
        v = v / (float) channels - meanPerChannel;
        if (! std::isfinite (v))
            v = 0.0f;
        peak = std::max (peak, std::abs (v));
    }
    for (auto& v : x)
        v /= peak;

    // The peak is now 1, so the threshold is a hundredth of it. If no earlier sample reaches it,
    // first and last both rest on the final sample.
    int first = len - 1;
    for (int i = 0; i <= len - 2; ++i)
        if (std::abs (x[(size_t) i]) >= 0.01f)
        {
            first = i;
            break;
        }
    int last = first;
    for (int i = len - 1; i > first; --i)
        if (std::abs (x[(size_t) i]) >= 0.01f)
        {
            last = i;
            break;
        }
    const int L = std::max (last - first + 1, 512);
    const int F = juce::jlimit (4, 256, frames);
    const int C = juce::jlimit (16, 4096, cycleSize);

    // Detection starts at the first audible sample, so a silent lead-in does not fill its window.
    // Below 1024 samples it is skipped, and the sound is sliced with a clarity of 0.
    if (! forceSlice && L >= 1024)
        result.pitch = detectPitch (x.data() + first, std::min (L, len - first), sampleRate);

    if (result.pitch.pitched && ! forceSlice)
    {
        result.frames = analyseHarmonics (x, first, L, sampleRate, result.pitch.frequency, F, C);
        // Note 69 is 440 Hz: 262 Hz gives about 60.02, which rounds to 60 and shows as C3.
        const int note = (int) std::nearbyint (12.0 * std::log2 (result.pitch.frequency / 440.0) + 69.0);
        result.status = "Pitched " + juce::String (result.pitch.frequency, 1) + " Hz (" + quillonNoteName (note)
                        + "), clarity " + juce::String (result.pitch.clarity, 2) + " - " + juce::String (F)
                        + " frames x " + juce::String (C);
    }
    else
    {
        result.sliced = true;
        result.frames = resampleSlices (x, first, L, F, C);
        result.status = forceSlice ? "Sliced: " + juce::String (F) + " frames x " + juce::String (C)
                                   : "No stable pitch (clarity " + juce::String (result.pitch.clarity, 2)
                                         + ") - sliced into " + juce::String (F) + " frames";
    }
    result.cycle = C;
    result.numFrames = F;
    result.ok = true;
    return result;
}
} // namespace brvl_quillon
