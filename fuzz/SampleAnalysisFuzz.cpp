// Feeds arbitrary sample data to the analyses that turn a sound into frames,
// points and partials: the reassigned frame analysers, the Partials analysis
// with its tracks and the Bins analysis. The first byte picks the settings;
// the rest is a sound file as a patch embeds it (FLAC or WAV of any sample
// format, its values as they are), or else raw 32-bit floats. A finding is a
// crash, a sanitizer report, a hang, or a point, peak, track or level that is
// not finite or lies outside what its analysis promises.

#include "SeedFiles.h"
#include "SoundSeeds.h"
#include "engine/PatchFiles.h"
#include "modules/spectral/PartialTracking.h"
#include "modules/spectral/ReassignedAnalyser.h"
#include "modules/spectral/ResynthAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

namespace
{
using namespace brimvale::spectral;

constexpr int maxFrames = 1 << 15;

bool finite (float x) { return std::isfinite (x); }

void check (bool ok)
{
    if (! ok)
        std::abort();
}

float hostileValue (int i)
{
    static const float cycle[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 3.4e38f };
    return cycle[i % 6];
}

template <typename Analyser>
void analyseFrames (Analyser& a, const juce::AudioBuffer<float>& sound, double rate, uint8_t pick)
{
    typename Analyser::Config c;
    c.fftOrder = 10 + (pick & 1);
    c.overlap = 2 << ((pick >> 1) & 3);
    c.window = (pick >> 3) & 3;
    c.decimation = 1 << ((pick >> 5) & 3);
    c.timeReassign = (pick & 0x80) == 0;
    c.maxShiftBins = 4.5f;
    c.floorDb = -100.0f;
    c.keepSpectrum = true;
    a.prepare (rate);
    a.configure (c);
    const double top = a.getEffectiveRate() / 2.0;
    const int half = a.getFrameLength() / 2;
    const float* x = sound.getReadPointer (0);
    for (int i = 0; i < sound.getNumSamples() + a.getFrameLength() * c.decimation; ++i)
    {
        if (! a.pushSample (i < sound.getNumSamples() ? x[i] : 0.0f))
            continue;
        a.analyseFrame();
        for (int p = 0; p < a.getPointCount(); ++p)
        {
            const auto& pt = a.getPoints()[p];
            check (pt.frequencyHz >= 1.0f && pt.frequencyHz <= top && finite (pt.levelDb)
                   && std::abs (pt.timeOffset) <= 2.0f);
            if constexpr (std::is_same_v<Analyser, PartialsFrameAnalyser>)
                check (pt.bin >= 1 && pt.bin <= half - 2);
        }
        for (int k = 0; k < half; ++k)
            check (finite (a.getSpectrumDb()[k]));
    }
}

void analysePartialsOf (const juce::AudioBuffer<float>& sound, double rate, uint8_t pick)
{
    AnalysisSettings s;
    s.engine = 1;
    s.log2FftSize = 10 + (pick & 1);
    s.hopDivisor = 4 << ((pick >> 1) % 3);
    s.window = (pick >> 3) & 3;
    s.decimation = 1 << ((pick >> 5) & 3);
    s.maxPeaks = 256;
    s.minLength = 1 + (pick >> 7);
    s.floorDb = -100;
    const auto base = analysePartials (s, sound, rate);
    if (base == nullptr)
        return; // out of memory, as the analysis reports it
    check (finite (base->rootHz) && finite (base->rootConfidence));
    check ((int) base->frameStart.size() == base->numFrames + 1
           && (int) base->noise.size() == base->numFrames * numNoiseBands);
    for (const auto& p : base->peaks)
        check (p.frequency > 15.0f && p.frequency < base->maxFrequency && finite (p.amplitude) && p.amplitude >= 0.0f);
    for (const float n : base->noise)
        check (finite (n) && n >= 0.0f);
    const auto model = buildPartialModel (*base, {});
    check (model != nullptr);
    for (const auto& p : model->partials)
        check (finite (p.energy) && finite (p.meanFrequency) && finite (p.peakDb));
    for (const auto& p : model->points)
        check (finite (p.frequency) && finite (p.amplitude));
}

void analyseBinsOf (const juce::AudioBuffer<float>& sound, double rate, uint8_t pick)
{
    AnalysisSettings s;
    s.log2FftSize = 10;
    s.sampleRate = (pick & 1) != 0 ? 44100.0 : rate;
    float root = 0.0f, confidence = 0.0f;
    const auto model = analyseBins (s, sound, rate, root, confidence);
    if (model == nullptr)
        return;
    check (finite (model->peakDb) && finite (root) && finite (confidence));
    check ((int) model->frames.size() == model->numFrames);
    for (int f = 0; f < model->numFrames; f += 5)
        for (const auto& p : binFramePeaks (*model, f))
            check (finite (p.frequency) && finite (p.amplitude));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const char* where = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS");
    if (where == nullptr)
        return 0;
    // Each seed is a settings byte followed by a sound file (or raw floats).
    const juce::File folder { juce::String (where) };
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const auto plain = [] (int c, int i) {
        return (float) (0.8 * std::sin (i * 0.13 * (c + 1)) + (i % 500 == 0 ? 0.2 : 0.0));
    };
    const auto seed = [&] (const char* name, char pick, juce::AudioFormat& format, int channels, int bits, double rate,
                           int frames, const std::function<float (int, int)>& signal) {
        const auto block = brimvale::fuzz::encodeSound (format, channels, bits, rate, frames, signal);
        if (block.getSize() == 0)
            return;
        brimvale::fuzz::writeKindSeed (folder, name, pick, block.getData(), block.getSize());
    };
    // Integer and float files of an ordinary sound, and float files of values
    // no instrument should meet.
    seed ("mono8.wav", 0x00, wav, 1, 8, 48000.0, 3000, plain);
    seed ("stereo16.wav", 0x2b, wav, 2, 16, 44100.0, 3000, plain);
    seed ("mono24.wav", 0x47, wav, 1, 24, 96000.0, 3000, plain);
    seed ("stereo.flac", 0x61, flac, 2, 16, 48000.0, 3000, plain);
    seed ("float.wav", 0x18, wav, 2, 32, 48000.0, 3000, plain);
    seed ("hostile.wav", 0x00, wav, 1, 32, 48000.0, 4800, [] (int, int i) { return hostileValue (i); });
    seed ("hostile-decimated.wav", 0x7f, wav, 1, 32, 48000.0, 4800, [] (int, int i) { return hostileValue (i); });
    seed ("sine-with-bad-values.wav", 0x3a, wav, 2, 32, 44100.0, 6000, [] (int c, int i) {
        return i % 701 == 0 ? hostileValue (i / 701 + c) : (float) std::sin (i * 0.07);
    });
    seed ("denormals.wav", 0x09, wav, 1, 32, 48000.0, 3000, [] (int, int i) { return (i % 3 - 1) * 1e-40f; });
    seed ("one-sample.wav", 0x00, wav, 1, 32, 48000.0, 1, [] (int, int) { return 0.5f; });
    seed ("silence.wav", 0x21, wav, 1, 16, 48000.0, 3000, [] (int, int) { return 0.0f; });
    std::vector<float> raw (2400);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = i % 2 == 0 ? hostileValue ((int) i / 2) : (float) std::sin ((double) i * 0.2);
    brimvale::fuzz::writeKindSeed (folder, "raw-floats", 0x15, raw.data(), raw.size() * sizeof (float));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t pick = data[0];
    ++data;
    --size;

    double rate = 48000.0;
    std::shared_ptr<juce::AudioBuffer<float>> sound;
    if (size < (1u << 22))
        sound = decodeEmbeddedSample (data, size, rate);
    if (sound == nullptr)
    {
        const int count = (int) std::min<size_t> (size / sizeof (float), maxFrames);
        if (count < 1)
            return 0;
        sound = std::make_shared<juce::AudioBuffer<float>> (1, count);
        std::memcpy (sound->getWritePointer (0), data, (size_t) count * sizeof (float));
        rate = 48000.0;
    }
    // What the resynthesis card keeps of a sound: a rate it plays, a length
    // the analysis reads in reasonable time here.
    if (! (rate >= 1000.0 && rate <= 768000.0) || sound->getNumSamples() < 1 || sound->getNumChannels() < 1)
        return 0;
    // At most a second: a slow rate resamples to many times its length.
    const int keep = (int) std::min<double> (maxFrames, rate);
    if (sound->getNumSamples() > keep)
        sound->setSize (sound->getNumChannels(), keep, true);

    // Kept between inputs, as a module keeps its own: prepare starts each over.
    static ReassignedAnalyser spectrum;
    analyseFrames (spectrum, *sound, rate, pick);
    static PartialsFrameAnalyser frames;
    frames.maxPoints = (1 << 14) / 2;
    analyseFrames (frames, *sound, rate, (uint8_t) (pick ^ 0x5a));
    analysePartialsOf (*sound, rate, pick);
    analyseBinsOf (*sound, rate, pick);
    return 0;
}
