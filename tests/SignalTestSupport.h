#pragma once

// Signal measurements and a small driver that runs one module type straight
// from the registry, without a processor.

#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace brimvale::test
{
// A Standard MIDI File of one note at full velocity, `ticks` long at 960
// ticks a quarter note; false when it cannot be written.
inline bool writeSingleNote (const juce::File& file, int note, double ticks)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, note), ticks);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
}

// One A4 for half a second at 120 BPM.
inline bool writeHalfSecondOfA4 (const juce::File& file) { return writeSingleNote (file, 69, 960.0); }

// An 8-bit mono WAV of `frames` frames at 1 kHz (or `rate`), each 0.125,
// written straight to disk: seven hours of it are 25 MB, past a limit in
// hours without a large file.
inline bool writeLongQuietWav (const juce::File& file, juce::uint32 frames, juce::uint32 rate = 1000)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    const auto le = [&out] (juce::uint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.writeByte ((char) ((v >> (8 * i)) & 0xff));
    };
    out.write ("RIFF", 4);
    le (36 + frames, 4);
    out.write ("WAVEfmt ", 8);
    le (16, 4);
    le (1, 2);
    le (1, 2);
    le (rate, 4);
    le (rate, 4);
    le (1, 2);
    le (8, 2);
    out.write ("data", 4);
    le (frames, 4);
    std::vector<char> chunk (1 << 16, (char) 0x90);
    for (juce::uint32 written = 0; written < frames;)
    {
        const auto n = std::min<juce::uint32> ((juce::uint32) chunk.size(), frames - written);
        if (! out.write (chunk.data(), n))
            return false;
        written += n;
    }
    return true;
}

// Magnitude of one frequency over the whole signal (Goertzel), scaled so a
// sine of amplitude a reads a when it fits a whole number of cycles.
inline double toneAmplitude (const std::vector<float>& x, double frequency, double sampleRate, size_t start = 0)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum;
    for (size_t i = start; i < x.size(); ++i)
        sum += (double) x[i] * std::polar (1.0, -w * (double) (i - start));
    return 2.0 * std::abs (sum) / (double) (x.size() - start);
}

// A stretch of a signal under a Hann window, read one frequency at a time
// (Goertzel: one recursion per sample, no table of phasors).
struct WindowedSpectrum
{
    WindowedSpectrum (const std::vector<float>& x, double rate, size_t start, size_t end) : sampleRate (rate)
    {
        const size_t stop = end == 0 ? x.size() : juce::jmin (end, x.size());
        const size_t n = stop > start ? stop - start : 0;
        windowed.resize (n);
        for (size_t i = 0; i < n; ++i)
            windowed[i] = (double) x[start + i]
                          * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (n - 1)));
    }

    // Decibels at f (an arbitrary reference).
    double level (double f) const
    {
        const double c = 2.0 * std::cos (juce::MathConstants<double>::twoPi * f / sampleRate);
        double s1 = 0.0, s2 = 0.0;
        for (double v : windowed)
        {
            const double s0 = v + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return 10.0 * std::log10 (juce::jmax (s1 * s1 + s2 * s2 - c * s1 * s2, 1e-300));
    }

    // An eighth of the window's bin: fine enough for the parabola below.
    double step() const { return sampleRate / (double) juce::jmax<size_t> (windowed.size(), 1) / 8.0; }

    // The peak at f refined by a parabola through it and its neighbours.
    double refined (double f) const
    {
        const double h = step(), a = level (f - h), b = level (f), c = level (f + h);
        const double d = a - 2.0 * b + c;
        return d < 0.0 ? f + 0.5 * h * (a - c) / d : f;
    }

    double sampleRate;
    std::vector<double> windowed;
};

// The frequency of the strongest partial within `span` (a fraction) of
// `around`, refined by a parabola through the three highest points in
// decibels. Fine enough to tell a cent at A4 over a few tenths of a second
// of a ringing tone.
inline double strongestFrequencyNear (const std::vector<float>& x, double sampleRate, double around,
                                      double span = 0.03, size_t start = 0, size_t end = 0)
{
    const WindowedSpectrum spectrum (x, sampleRate, start, end);
    if (spectrum.windowed.size() <= 2)
        return 0.0;
    const double step = spectrum.step();
    double best = around, bestLevel = -1e300;
    for (double f = around * (1.0 - span); f <= around * (1.0 + span); f += step)
        if (const double l = spectrum.level (f); l > bestLevel)
        {
            bestLevel = l;
            best = f;
        }
    return spectrum.refined (best);
}

// Of the partials within `span` of `around` that reach within `floorDb` of
// the strongest, the one nearest `around`: one of two close partials (two
// oscillators a few cents apart) once the stretch is long enough to part them.
inline double partialNearestTo (const std::vector<float>& x, double sampleRate, double around, double span = 0.03,
                                size_t start = 0, size_t end = 0, double floorDb = 12.0)
{
    const WindowedSpectrum spectrum (x, sampleRate, start, end);
    if (spectrum.windowed.size() <= 2)
        return 0.0;
    const double step = spectrum.step();
    std::vector<std::pair<double, double>> scan; // frequency, level
    for (double f = around * (1.0 - span); f <= around * (1.0 + span); f += step)
        scan.emplace_back (f, spectrum.level (f));
    double strongest = -1e300;
    for (const auto& point : scan)
        strongest = juce::jmax (strongest, point.second);
    double best = 0.0;
    for (size_t i = 1; i + 1 < scan.size(); ++i)
        if (scan[i].second > scan[i - 1].second && scan[i].second >= scan[i + 1].second
            && scan[i].second >= strongest - floorDb
            && (best == 0.0 || std::abs (scan[i].first - around) < std::abs (best - around)))
            best = scan[i].first;
    return best > 0.0 ? spectrum.refined (best) : 0.0;
}

inline double centsBetween (double frequency, double reference) { return 1200.0 * std::log2 (frequency / reference); }

inline double toDb (double gain) { return 20.0 * std::log10 (juce::jmax (gain, 1e-12)); }

// A peaking bell's response at `f` (the cookbook design: b = (1 + αA,
// -2 cos ω, 1 - αA), a = (1 + α/A, -2 cos ω, 1 - α/A), A the square root of
// the linear gain at the centre, α = sin ω / 2Q).
inline std::complex<double> peakingBell (double centre, double q, double centreGain, double f, double rate)
{
    using C = std::complex<double>;
    const double A = std::sqrt (centreGain), w = juce::MathConstants<double>::twoPi * centre / rate;
    const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    const C z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate), z2 = z1 * z1;
    return (1.0 + alpha * A - 2.0 * c * z1 + (1.0 - alpha * A) * z2) / (1.0 + alpha / A - 2.0 * c * z1 + (1.0 - alpha / A) * z2);
}

// Frequency from rising zero crossings, interpolated between samples.
inline double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate, size_t start = 0)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = juce::jmax<size_t> (start, 1); i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) (-x[i - 1]) / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

inline float peakOf (const std::vector<float>& x, size_t start = 0, size_t end = 0)
{
    float p = 0.0f;
    for (size_t i = start; i < (end == 0 ? x.size() : end); ++i)
        p = juce::jmax (p, std::abs (x[i]));
    return p;
}

// Root mean square of x[from, to).
inline double rmsOf (const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / (double) (to - from));
}

inline float largestStep (const std::vector<float>& x, size_t start = 1, size_t end = 0)
{
    float d = 0.0f;
    for (size_t i = juce::jmax<size_t> (start, 1); i < (end == 0 ? x.size() : end); ++i)
        d = juce::jmax (d, std::abs (x[i] - x[i - 1]));
    return d;
}

// One module type created through the registry and prepared, with its input
// and output frames.
struct ModuleDriver
{
    std::unique_ptr<SynthModule> module;
    std::vector<StereoFrame> inputs, outputs;

    explicit ModuleDriver (const juce::String& typeId, double sampleRate = 48000.0)
        : module (createModule (getModuleRegistry(), typeId))
    {
        if (module == nullptr)
        {
            ADD_FAILURE() << "type " << typeId << " is not registered";
            return;
        }
        inputs.resize ((size_t) module->getNumInputFrames());
        outputs.resize ((size_t) module->getNumOutputFrames());
        module->prepare (sampleRate);
        module->beginBlock();
    }

    SynthModule& operator*() { return *module; }
    SynthModule* operator->() { return module.get(); }

    void set (const juce::String& param, float value)
    {
        EXPECT_GE (module->findParamIndex (param), 0) << "no parameter " << param;
        module->setParameter (param, value);
    }
    void connect (int input, bool connected = true) { module->inputConnected[input] = connected; }

    StereoFrame voice (int v)
    {
        module->processVoice (v, inputs.data(), outputs.data());
        return outputs[0];
    }

    StereoFrame global()
    {
        module->process (inputs.data(), outputs.data());
        return outputs[0];
    }

    // Left channel of output `port` of voice v for n samples; `feed` sets the
    // inputs before each sample.
    std::vector<float> runVoice (int v, int n, const std::function<void (int)>& feed = {}, int port = 0)
    {
        std::vector<float> y ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            if (feed)
                feed (i);
            module->processVoice (v, inputs.data(), outputs.data());
            y[(size_t) i] = outputs[(size_t) port].left;
        }
        return y;
    }
};

inline std::vector<float> sineTone (double frequency, double sampleRate, int n, float amplitude = 1.0f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    return x;
}
} // namespace brimvale::test
