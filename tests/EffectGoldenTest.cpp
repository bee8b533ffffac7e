// Golden renders of the heaviest effect types: each type on seeded noise and
// on an A4 saw, 2 s at 48 kHz, at its default knobs and at other settings,
// against references stored in tests/golden/ (one file per type). A case
// matches its reference bit for bit (a hash of every output float), or, for
// a type listed in `tolerances` below, within a relative RMS error on an
// excerpt of every 61st frame; the reported latency must not move either.
// Each case is rendered twice, sample by sample and through the run entry
// (engine/RunAhead.h) over stretches of varied length, and both must match.
//
// The references were rendered by the code as it stood before its faster
// forms. To write them again (only when a type is meant to sound different):
//   BRIMVALE_WRITE_GOLDEN=1 build/tests/brimvale_tests --gtest_filter='EffectGolden*'

#include "EffectTestRig.h"
#include "engine/Lcg48.h"
#include "engine/ModuleRegistry.h"
#include "engine/RealFft.h"
#include "engine/RunAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace brimvale;

namespace
{
constexpr double rate = 48000.0;
constexpr int length = 96000, blockSize = 64, excerptStride = 61;

struct Knob
{
    const char* id;
    float value;
};

struct TimedKnob
{
    int sample;
    const char* id;
    float value;
};

struct Setting
{
    const char* name;
    std::vector<Knob> knobs;
    std::vector<TimedKnob> changes;
    std::vector<int> notes; // held from the first sample
};

struct GoldenType
{
    const char* id;
    bool usesFft;
    std::vector<Setting> settings;
};

// Every type at its defaults and at settings that take its other paths.
const std::vector<GoldenType>& goldenTypes()
{
    static const std::vector<GoldenType> types {
        { "fx.spectrallock",
          false,
          { { "default", {}, {}, {} },
            { "lowcpu-shimmer",
              { { "lowcpu", 1 }, { "shimmer", 60 }, { "spray", 50 }, { "glide", 40 }, { "isolate", 50 },
                { "tilt", 40 }, { "width", 150 } },
              {},
              {} },
            { "midi-notes",
              { { "midi", 1 }, { "pitch", 3 }, { "bend", 30 }, { "rangeLo", 100 }, { "rangeHi", 3000 },
                { "muteLow", 1 }, { "mix", 70 }, { "amount", 60 } },
              { { 60000, "freeze", 1 } },
              { 64, 67, 71 } },
            { "moving-range",
              { { "shimmer", 30 }, { "isolate", 30 } },
              { { 20000, "rangeLo", 300 }, { 40000, "rangeHi", 900 }, { 50000, "lowcpu", 1 }, { 60000, "rangeLo", 70 },
                { 70000, "lowcpu", 0 }, { 80000, "rangeHi", 4000 } },
              {} } } },
        { "fx.coilhall",
          false,
          { { "default", {}, {}, {} },
            { "tank-four",
              { { "coils", 4 }, { "drip", 80 }, { "chaos", 0 }, { "chirpTone", 2500 }, { "stages", 200 },
                { "sizeMs", 60 } },
              { { 48000, "coils", 2 } },
              {} },
            { "coils-model",
              { { "model", 1 }, { "coils", 7 }, { "stages", 128 }, { "resonance", 1.0f }, { "chirp", 80 } },
              { { 50000, "coils", 3 } },
              {} },
            { "springs-return",
              { { "drip", 60 } },
              { { 20000, "coils", 1 }, { 40000, "coils", 4 }, { 60000, "coils", 2 }, { 70000, "chirpTone", 2000 },
                { 80000, "coils", 3 } },
              {} },
            { "coils-return",
              { { "model", 1 }, { "coils", 6 }, { "stages", 90 } },
              { { 20000, "coils", 2 }, { 40000, "coils", 7 }, { 60000, "chirp", 20 }, { 70000, "coils", 4 } },
              {} } } },
        { "fx.pitchshift",
          false,
          { { "default", {}, {}, {} },
            { "grains-up",
              { { "pitch", 7 }, { "fine", 30 }, { "algorithm", 0 }, { "jitter", 50 }, { "feedback", 40 },
                { "stereo", 1 } },
              {},
              {} },
            { "correlated-down",
              { { "pitch", -12 }, { "xfade", 30 }, { "grain", 150 }, { "mix", 60 }, { "stereo", 1 } },
              { { 50000, "pitch", 5 } },
              {} } } },
        { "fx.specquantize",
          true,
          { { "default", {}, {}, {} },
            { "mono-warp",
              { { "engine", 0 }, { "warp", 80 }, { "glide", 50 }, { "air", 60 }, { "tolerance", 30 },
                { "topFold", 40 } },
              {},
              {} },
            { "bright",
              { { "engine", 2 }, { "passQuiet", 70 }, { "flicker", 60 }, { "snap", 1 }, { "clean", 90 },
                { "wetGain", 6 }, { "mix", 80 } },
              {},
              {} },
            { "engine-switch", {}, { { 30000, "engine", 0 }, { 55000, "engine", 2 }, { 80000, "engine", 1 } }, {} } } },
        { "fx.circulator",
          false,
          { { "default", {}, {}, {} },
            { "deep-staggered",
              { { "depth", 64 }, { "feedback", 70 }, { "spread", 60 }, { "stagger", 80 }, { "focus", 90 } },
              { { 40000, "freq", 2000 } },
              {} },
            { "note-centre",
              { { "mode", 1 }, { "note", 45 }, { "depth", 17 }, { "feedback", -50 }, { "mix", 60 }, { "fine", 3 } },
              { { 30000, "depth", 40 } },
              {} },
            { "dry-gliding",
              { { "depth", 23 }, { "stagger", 50 }, { "spread", 40 }, { "focus", 70 }, { "mix", 70 } },
              { { 15000, "freq", 2500 }, { 40000, "depth", 48 }, { 65000, "focus", 15 }, { 80000, "spread", 0 } },
              {} } } },
        { "fx.smoothhall",
          false,
          { { "default", {}, {}, {} },
            { "long-dark",
              { { "time", 8 }, { "preDelay", 120 }, { "highDamp", 3000 }, { "lowGain", 6 }, { "highGain", -8 },
                { "dryWet", 100 } },
              {},
              {} },
            { "short-bright",
              { { "time", 0.4f }, { "preDelay", 0 }, { "highDamp", 18000 }, { "lowGain", -12 }, { "highGain", 10 },
                { "dryWet", 60 } },
              { { 48000, "time", 3 } },
              {} } } },
        { "fx.specfreeze",
          true,
          { { "default", {}, {}, {} },
            { "evolving-2048",
              { { "freezeMode", 1 }, { "evolveRate", 30 }, { "character", 60 }, { "fftSize", 2 } },
              { { 30000, "freeze", 1 } },
              {} },
            { "stretch-512",
              { { "freezeMode", 6 }, { "stretchTime", 0.5f }, { "fftSize", 0 }, { "dryWet", 80 } },
              { { 30000, "freeze", 1 } },
              {} },
            { "hold-release",
              { { "dryWet", 100 } },
              { { 20000, "freeze", 1 }, { 40000, "freeze", 0 }, { 55000, "freezeMode", 6 }, { 60000, "freeze", 1 },
                { 80000, "freeze", 0 }, { 85000, "freezeMode", 3 }, { 88000, "freeze", 1 } },
              {} } } },
        { "fx.drive",
          false,
          { { "default", {}, {}, {} },
            { "tape-hot",
              { { "mode", 1 }, { "drive", 80 }, { "tone", 50 }, { "bias", 60 }, { "autogain", 0 }, { "output", -6 } },
              {},
              {} },
            { "fuzz-dark", { { "mode", 2 }, { "drive", 60 }, { "tone", -40 }, { "mix", 70 } }, {}, {} },
            { "crush", { { "mode", 3 }, { "drive", 50 }, { "tone", 20 } }, {}, {} },
            { "tube-moving", { { "drive", 90 }, { "bias", 0 } }, { { 30000, "drive", 20 }, { 60000, "bias", 80 } }, {} },
            { "mode-switch",
              {},
              { { 20000, "mode", 3 }, { 40000, "mode", 0 }, { 50000, "mode", 1 }, { 60000, "mode", 0 }, { 70000, "autogain", 0 },
                { 80000, "mode", 2 }, { 90000, "mode", 0 } },
              {} } } },
        { "fx.brimton",
          false,
          { { "default", {}, {}, {} },
            { "large-bright",
              { { "size", 3 }, { "feedback", 1.1f }, { "damping", 10 }, { "modRate", 5 }, { "modDepth", 40 },
                { "dryWet", 80 } },
              {},
              {} },
            { "frozen-small", { { "size", 0.5f }, { "modDepth", 0 } }, { { 48000, "freeze", 1 } }, {} },
            { "rate-moving",
              { { "modDepth", 20 } },
              { { 10000, "modRate", 2 }, { 30000, "modRate", 0.05f }, { 50000, "modRate", 7 }, { 70000, "size", 2 } },
              {} } } },
    };
    return types;
}

// Types whose faster form rounds differently from the code the references
// came from, with the largest relative RMS error allowed and why.
const std::map<std::string, double>& tolerances()
{
    // The reverbs' line modulation: its sine is worked out two lanes at a
    // time and turned on between fresh values, within a few units in the
    // last place of the library's sin, so a delay position rounds
    // differently now and then (their renders mostly still match bit for
    // bit).
    //
    // Spectral freeze: the logs and exps of its bins are single-precision
    // polynomials of four lanes, and a live bin keeps its direction (scaled
    // to its new magnitude rather than turned back from its angle), each
    // within a unit or two in the last place; the phases it accumulates
    // while frozen stay the library's to the bit, so the difference does
    // not grow.
    static const std::map<std::string, double> t { { "fx.smoothhall", 1e-6 },
                                                   { "fx.brimton", 1e-6 },
                                                   { "fx.specfreeze", 1e-6 } };
    return t;
}

//==============================================================================
std::vector<StereoFrame> makeInput (bool noise)
{
    std::vector<StereoFrame> x ((size_t) length);
    Lcg48 random (4501);
    double phase = 0.0;
    for (auto& f : x)
    {
        if (noise)
        {
            f.left = Lcg48::toFloat (random.nextBits()) - 0.5f;
            f.right = Lcg48::toFloat (random.nextBits()) - 0.5f;
        }
        else
        {
            f.left = f.right = (float) (phase - 0.5);
            phase += 440.0 / rate;
            phase -= std::floor (phase);
        }
    }
    return x;
}

struct Render
{
    std::vector<StereoFrame> out;
    int latencyBefore = 0, latencyAfter = 0;
};

// Stretch lengths of the run entry, cycled: whole blocks, the short and odd
// stretches a MIDI event leaves, one sample.
constexpr int stretchLengths[] = { 64, 64, 37, 1, 64, 5, 27, 64, 64, 3, 16, 45, 64, 64, 64, 2 };

// Driven as the engine drives a global module: beginBlock every 64 samples,
// then process sample by sample or (`inRuns`) the run entry over stretches
// that end at a block's end or a knob change.
Render render (const GoldenType& type, const Setting& setting, const std::vector<StereoFrame>& input,
               bool inRuns = false)
{
    Render r;
    auto module = createModule (getModuleRegistry(), type.id);
    if (module == nullptr)
        return r;
    for (const auto& k : setting.knobs)
    {
        EXPECT_GE (module->findParamIndex (k.id), 0) << type.id << " " << k.id;
        module->setParameter (k.id, k.value);
    }
    const auto inputs = module->info->getInputs();
    for (size_t i = 0; i < inputs.size() && i < (size_t) maxConnectedInputs; ++i)
        module->inputConnected[i] = inputs[i]->kind == PortInfo::audio;
    module->prepare (rate);
    r.latencyBefore = module->getLatencySamples();
    for (size_t v = 0; v < setting.notes.size(); ++v)
    {
        if (module->takesNotesWhenGlobal())
            module->noteOn ((int) v, setting.notes[v], false);
        else
            module->handleMidi (juce::MidiMessage::noteOn (1, setting.notes[v], (juce::uint8) 100));
    }

    std::vector<StereoFrame> in ((size_t) std::max (1, module->getNumInputFrames()));
    std::vector<StereoFrame> out ((size_t) std::max (1, module->getNumOutputFrames()));
    r.out.resize ((size_t) length);
    if (inRuns)
    {
        std::vector<StereoFrame> runIn ((size_t) blockSize * in.size()), runOut ((size_t) blockSize * out.size());
        size_t next = 0;
        for (int s = 0; s < length;)
        {
            for (const auto& c : setting.changes)
                if (c.sample == s)
                    module->setParameter (c.id, c.value);
            if (s % blockSize == 0)
                module->beginBlock();
            int stop = std::min ((s / blockSize + 1) * blockSize, s + stretchLengths[next++ % std::size (stretchLengths)]);
            for (const auto& c : setting.changes)
                if (c.sample > s)
                    stop = std::min (stop, c.sample);
            const int stride = (int) in.size();
            std::fill (runIn.begin(), runIn.end(), StereoFrame {});
            for (int k = 0; k < stop - s; ++k)
                runIn[(size_t) (k * stride)] = input[(size_t) (s + k)];
            processRunOf (*module, runIn.data(), stride, runOut.data(), (int) out.size(), stop - s);
            for (int k = 0; k < stop - s; ++k)
                r.out[(size_t) (s + k)] = runOut[(size_t) k * out.size()];
            s = stop;
        }
        r.latencyAfter = module->getLatencySamples();
        return r;
    }
    for (int s = 0; s < length; ++s)
    {
        for (const auto& c : setting.changes)
            if (c.sample == s)
                module->setParameter (c.id, c.value);
        if (s % blockSize == 0)
            module->beginBlock();
        in[0] = input[(size_t) s];
        module->process (in.data(), out.data());
        r.out[(size_t) s] = out[0];
    }
    r.latencyAfter = module->getLatencySamples();
    return r;
}

std::uint64_t hashOf (const std::vector<StereoFrame>& x)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const auto& f : x)
        for (float v : { f.left, f.right })
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof (bits));
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// The bits of one forward transform at each spectral size: references of
// the transform types hold only where the transform rounds as it did.
std::uint64_t fftFingerprint()
{
    std::vector<StereoFrame> spectra;
    for (int order = 9; order <= 12; ++order)
    {
        RealFft fft (order);
        const int n = 1 << order;
        std::vector<float> x ((size_t) n);
        Lcg48 random ((std::uint64_t) order);
        for (auto& v : x)
            v = Lcg48::toFloat (random.nextBits()) - 0.5f;
        std::vector<std::complex<float>> bins ((size_t) (n / 2 + 1));
        fft.forward (x.data(), bins.data());
        for (const auto& b : bins)
            spectra.push_back ({ b.real(), b.imag() });
    }
    return hashOf (spectra);
}

//==============================================================================
// tests/golden/<type id>.golden (two spectral types with "spec" written out), little-endian: "BVGD", version 1, the
// transform fingerprint (u64), the case count (u32), then per case its name
// (u16 length, bytes), the latency (i32), the hash (u64), the excerpt's frame
// count (u32) and its frames (f32 left, f32 right).
struct GoldenCase
{
    std::string name;
    int latency = 0;
    std::uint64_t hash = 0;
    std::vector<StereoFrame> excerpt;
};

struct GoldenFile
{
    std::uint64_t fftPrint = 0;
    std::vector<GoldenCase> cases;
};

juce::File goldenFolder()
{
#ifdef BRIMVALE_TEST_SOURCE_DIR
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("tests/golden");
#else
    return {};
#endif
}

// Named after the type id, with two spectral types' short "spec" written out.
juce::File goldenFile (const GoldenType& type)
{
    return goldenFolder().getChildFile (juce::String (type.id).replace ("fx.specfreeze", "fx.spectralfreeze").replace ("fx.specquantize", "fx.spectralquantize") + ".golden");
}

bool writing() { return std::getenv ("BRIMVALE_WRITE_GOLDEN") != nullptr; }

std::vector<StereoFrame> excerptOf (const std::vector<StereoFrame>& x)
{
    std::vector<StereoFrame> e;
    for (size_t i = 0; i < x.size(); i += excerptStride)
        e.push_back (x[i]);
    return e;
}

bool readGolden (const juce::File& file, GoldenFile& g)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    char magic[4] = {};
    if (in.read (magic, 4) != 4 || std::memcmp (magic, "BVGD", 4) != 0 || in.readInt() != 1)
        return false;
    g.fftPrint = (std::uint64_t) in.readInt64();
    const int count = in.readInt();
    if (count < 0 || count > 64)
        return false;
    for (int c = 0; c < count; ++c)
    {
        GoldenCase gc;
        const int nameLength = (unsigned short) in.readShort();
        std::string name ((size_t) nameLength, '\0');
        if (in.read (name.data(), nameLength) != nameLength)
            return false;
        gc.name = name;
        gc.latency = in.readInt();
        gc.hash = (std::uint64_t) in.readInt64();
        const int frames = in.readInt();
        if (frames < 0 || frames > length)
            return false;
        gc.excerpt.resize ((size_t) frames);
        for (auto& f : gc.excerpt)
        {
            f.left = in.readFloat();
            f.right = in.readFloat();
        }
        g.cases.push_back (std::move (gc));
    }
    return in.getPosition() == in.getTotalLength();
}

bool writeGolden (const juce::File& file, const GoldenFile& g)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    out.write ("BVGD", 4);
    out.writeInt (1);
    out.writeInt64 ((juce::int64) g.fftPrint);
    out.writeInt ((int) g.cases.size());
    for (const auto& c : g.cases)
    {
        out.writeShort ((short) c.name.size());
        out.write (c.name.data(), c.name.size());
        out.writeInt (c.latency);
        out.writeInt64 ((juce::int64) c.hash);
        out.writeInt ((int) c.excerpt.size());
        for (const auto& f : c.excerpt)
        {
            out.writeFloat (f.left);
            out.writeFloat (f.right);
        }
    }
    return out.getStatus().wasOk();
}

double relativeRmsError (const std::vector<StereoFrame>& y, const std::vector<StereoFrame>& reference)
{
    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < reference.size() && i < y.size(); ++i)
    {
        const double dl = (double) y[i].left - reference[i].left, dr = (double) y[i].right - reference[i].right;
        error += dl * dl + dr * dr;
        energy += (double) reference[i].left * reference[i].left + (double) reference[i].right * reference[i].right;
    }
    if (! std::isfinite (error))
        return INFINITY;
    return energy > 0.0 ? std::sqrt (error / energy) : (error > 0.0 ? INFINITY : 0.0);
}

std::string caseName (const Setting& setting, bool noise) { return std::string (noise ? "noise/" : "saw/") + setting.name; }

struct GoldenParam
{
    const GoldenType* type;
    const Setting* setting;
};

class EffectGolden : public ::testing::TestWithParam<GoldenParam>
{
};
} // namespace

// One setting of one type, on both inputs.
TEST_P (EffectGolden, MatchesTheStoredRenders)
{
    const auto& type = *GetParam().type;
    const auto& setting = *GetParam().setting;
    const auto file = goldenFile (type);
    GoldenFile g;
    const bool stored = readGolden (file, g);

    if (writing())
    {
        // Cases of the other settings stay as they are in the file.
        if (! stored)
            g = {};
        g.fftPrint = fftFingerprint();
        for (int noise = 1; noise >= 0; --noise)
        {
            const auto name = caseName (setting, noise != 0);
            const auto r = render (type, setting, makeInput (noise != 0));
            ASSERT_EQ (r.out.size(), (size_t) length);
            GoldenCase gc { name, r.latencyBefore, hashOf (r.out), excerptOf (r.out) };
            auto it = std::find_if (g.cases.begin(), g.cases.end(), [&] (const GoldenCase& c) { return c.name == name; });
            if (it != g.cases.end())
                *it = gc;
            else
                g.cases.push_back (gc);
        }
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (writeGolden (file, g)) << file.getFullPathName();
        return;
    }

    ASSERT_TRUE (stored) << file.getFullPathName();
    const auto tolerance = tolerances().find (type.id);
    if (type.usesFft && g.fftPrint != fftFingerprint() && tolerance == tolerances().end())
        GTEST_SKIP() << "the references were made with a transform that rounds differently";

    for (int noise = 1; noise >= 0; --noise)
    {
        const auto name = caseName (setting, noise != 0);
        SCOPED_TRACE (name);
        auto it = std::find_if (g.cases.begin(), g.cases.end(), [&] (const GoldenCase& c) { return c.name == name; });
        ASSERT_NE (it, g.cases.end());
        for (const bool inRuns : { false, true })
        {
            SCOPED_TRACE (inRuns ? "in runs" : "sample by sample");
            const auto r = render (type, setting, makeInput (noise != 0), inRuns);
            EXPECT_EQ (r.latencyBefore, it->latency);
            EXPECT_EQ (r.latencyAfter, it->latency);
            double energy = 0.0;
            for (const auto& f : r.out)
            {
                ASSERT_TRUE (std::isfinite (f.left) && std::isfinite (f.right));
                energy += (double) f.left * f.left + (double) f.right * f.right;
            }
            EXPECT_GT (std::sqrt (energy / (2.0 * length)), 0.01); // every case sounds
            const double error = relativeRmsError (excerptOf (r.out), it->excerpt);
            if (tolerance == tolerances().end())
            {
                EXPECT_EQ (hashOf (r.out), it->hash) << "relative RMS error " << error;
                EXPECT_EQ (error, 0.0);
            }
            else
            {
                EXPECT_LE (error, tolerance->second);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (HeavyTypes, EffectGolden, ::testing::ValuesIn ([] {
                              std::vector<GoldenParam> p;
                              for (const auto& t : goldenTypes())
                                  for (const auto& s : t.settings)
                                      p.push_back ({ &t, &s });
                              return p;
                          }()),
                          [] (const ::testing::TestParamInfo<GoldenParam>& info) {
                              return (juce::String (info.param.type->id).replace (".", "_") + "_"
                                      + juce::String (info.param.setting->name).replace ("-", "_"))
                                  .toStdString();
                          });

//==============================================================================
// What the references cannot say: the times, frequencies, decays and
// latencies each of these types is meant to have, measured on renders made
// the same way (48 kHz, 2 s).
namespace
{
std::vector<StereoFrame> impulseInput()
{
    std::vector<StereoFrame> x ((size_t) length);
    x[0] = { 1.0f, 1.0f };
    return x;
}

std::vector<StereoFrame> sineInput (double hz, float amplitude)
{
    std::vector<StereoFrame> x ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
        x[(size_t) i] = { v, v };
    }
    return x;
}

Render renderOf (const char* id, std::vector<Knob> knobs, const std::vector<StereoFrame>& input)
{
    const GoldenType type { id, false, {} };
    const Setting setting { "numbers", std::move (knobs), {}, {} };
    return render (type, setting, input);
}

std::vector<float> channelOf (const std::vector<StereoFrame>& x, bool right, size_t from = 0)
{
    std::vector<float> c;
    for (size_t i = from; i < x.size(); ++i)
        c.push_back (right ? x[i].right : x[i].left);
    return c;
}

int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

// Amplitude of one frequency in x (a sine of amplitude a reads about a).
double amplitudeAt (const std::vector<float>& x, double hz)
{
    std::complex<double> sum;
    for (size_t i = 0; i < x.size(); ++i)
        sum += (double) x[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) i / rate);
    return 2.0 * std::abs (sum) / (double) x.size();
}
} // namespace

// The eight lines' base delays: line 0 (29.7 ms) answers first on the right,
// line 1 (37.1 ms) first on the left; without modulation they do not move.
TEST (EffectGoldenNumbers, BrimReverbLinesAnswerAtTheirBaseDelays)
{
    const auto r = renderOf ("fx.brimton", { { "modDepth", 0 }, { "dryWet", 100 } }, impulseInput());
    EXPECT_EQ (firstNonZero (channelOf (r.out, true)), (int) (0.0297 * rate));  // 1425.6 samples
    EXPECT_EQ (firstNonZero (channelOf (r.out, false)), (int) (0.0371 * rate)); // 1780.8 samples
}

// One stage at half mix notches its centre: the stage turns that frequency
// by half a cycle, so it cancels the dry half; two octaves away it passes.
TEST (EffectGoldenNumbers, CirculatorCentreIsTheFreqKnob)
{
    struct Case
    {
        float centre;
        double tone, expected; // output amplitude of a 0.5 sine at `tone`
    };
    for (const auto& c : { Case { 1000, 1000, 0.0 }, Case { 1000, 250, 0.49 }, Case { 2000, 2000, 0.0 }, Case { 2000, 500, 0.49 } })
    {
        SCOPED_TRACE (juce::String (c.centre) + " Hz centre, " + juce::String (c.tone) + " Hz tone");
        const auto r = renderOf ("fx.circulator", { { "depth", 1 }, { "mix", 50 }, { "freq", c.centre } }, sineInput (c.tone, 0.5f));
        EXPECT_NEAR (amplitudeAt (channelOf (r.out, false, 48000), c.tone), c.expected, 0.01);
    }
}

// The tank decays to -60 dB in 7 x Resonance^2 + 0.4 seconds (1.03 s at 0.3)
// when Damping leaves the highs alone.
TEST (EffectGoldenNumbers, SpringTankDecaysInItsResonanceTime)
{
    const auto r = renderOf ("fx.coilhall", { { "resonance", 0.3f }, { "damping", 0 }, { "drip", 0 }, { "chaos", 0 }, { "dryWet", 100 } },
                             impulseInput());
    EXPECT_NEAR (effecttest::reverbTime (channelOf (r.out, false), rate), 7.0 * 0.09 + 0.4, 0.15);
}

// Mix 0: the curve modes give the input 15 samples late (their two filters'
// delay), Crush gives it at once. Crush at full Drive renews its value every
// 25th sample.
TEST (EffectGoldenNumbers, DriveDryDelayAndCrushRate)
{
    const auto noise = makeInput (true);
    for (const auto& [mode, delay] : { std::pair { 0, 15 }, std::pair { 1, 15 }, std::pair { 2, 15 }, std::pair { 3, 0 } })
    {
        SCOPED_TRACE (mode);
        const auto r = renderOf ("fx.drive", { { "mode", (float) mode }, { "mix", 0 } }, noise);
        for (int i = delay; i < length; i += 97)
            ASSERT_EQ (r.out[(size_t) i].left, noise[(size_t) (i - delay)].left) << i;
    }

    const auto r = renderOf ("fx.drive", { { "mode", 3 }, { "drive", 100 }, { "autogain", 0 } }, sineInput (110.0, 0.9f));
    std::vector<int> jumps;
    for (int i = 1; i < length; ++i)
        if (std::abs (r.out[(size_t) i].left - r.out[(size_t) i - 1].left) > 0.005f)
            jumps.push_back (i);
    ASSERT_GT (jumps.size(), 100u);
    for (const int j : jumps)
        ASSERT_EQ ((j - jumps.front()) % 25, 0) << j;
}

// Pitch 7 and Fine 30 cents: 440 Hz comes out at 440 x 2^(7.3 / 12) = 671.0 Hz.
TEST (EffectGoldenNumbers, PitchShifterMovesByPitchAndFine)
{
    const auto r = renderOf ("fx.pitchshift", { { "pitch", 7 }, { "fine", 30 }, { "mix", 100 } }, sineInput (440.0, 0.5f));
    const auto tail = channelOf (r.out, false, 48000);
    const double moved = amplitudeAt (tail, 440.0 * std::pow (2.0, 7.3 / 12.0));
    EXPECT_GT (moved, 0.25);
    EXPECT_LT (amplitudeAt (tail, 440.0 * std::pow (2.0, 7.0 / 12.0)), 0.3 * moved); // the cents count
    EXPECT_LT (amplitudeAt (tail, 440.0), 0.1 * moved);
}

// Reverb Time is the RT60 (the lines are set for 1.06 x it, which makes up
// for what diffusion and damping take); Pre Delay holds the whole tail back.
TEST (EffectGoldenNumbers, SmoothHallReverbTimeAndPreDelay)
{
    const auto r = renderOf ("fx.smoothhall", { { "time", 0.5f }, { "preDelay", 0 }, { "highDamp", 20000 }, { "dryWet", 100 } },
                             impulseInput());
    EXPECT_NEAR (effecttest::reverbTime (channelOf (r.out, false), rate), 0.5, 0.05);

    const auto later = renderOf ("fx.smoothhall", { { "time", 0.5f }, { "preDelay", 100 }, { "highDamp", 20000 }, { "dryWet", 100 } },
                                 impulseInput());
    EXPECT_EQ (firstNonZero (channelOf (later.out, false)) - firstNonZero (channelOf (r.out, false)), (int) (0.1 * rate));
}

// The spectral types report the delay they have: Mix 0 gives the input back
// exactly that late (the FFT size for the freeze; 4096 for the quantizer;
// none for the filter-bank retuner).
TEST (EffectGoldenNumbers, SpectralTypesLatencyIsTheirDryDelay)
{
    struct Case
    {
        const char* id;
        std::vector<Knob> knobs;
        int latency;
    };
    const std::vector<Case> cases { { "fx.specfreeze", { { "dryWet", 0 } }, 1024 },
                                    { "fx.specfreeze", { { "dryWet", 0 }, { "fftSize", 0 } }, 512 },
                                    { "fx.specfreeze", { { "dryWet", 0 }, { "fftSize", 3 } }, 4096 },
                                    { "fx.specquantize", { { "mix", 0 } }, 4096 },
                                    { "fx.spectrallock", { { "mix", 0 } }, 0 } };
    const auto noise = makeInput (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.latency));
        const auto r = renderOf (c.id, c.knobs, noise);
        EXPECT_EQ (r.latencyBefore, c.latency);
        for (int i = c.latency; i < length; i += 89)
        {
            ASSERT_FLOAT_EQ (r.out[(size_t) i].left, noise[(size_t) (i - c.latency)].left) << i;
            ASSERT_FLOAT_EQ (r.out[(size_t) i].right, noise[(size_t) (i - c.latency)].right) << i;
        }
    }
}

// The quantizer's map A -> B moves a steady 440 Hz tone to 493.9 Hz.
TEST (EffectGoldenNumbers, PitchQuantizerMapsAToB)
{
    const auto r = renderOf ("fx.specquantize", { { "map9", 11 } }, sineInput (440.0, 0.5f));
    const auto tail = channelOf (r.out, false, 48000);
    const double moved = amplitudeAt (tail, 493.88);
    EXPECT_GT (moved, 0.2);
    EXPECT_LT (amplitudeAt (tail, 440.0), 0.1 * moved);
}
