/*
 * Describes the additive oscillator's parameters and renders each voice as a sum of sine partials,
 * one sample per call. The level parameters of all three sets follow the seven general ones, so a
 * set is read by its start index plus the partial number. Tilt, odd/even and stretch are turned
 * into a gain and a frequency ratio per partial, shared by all voices, while the phases are kept
 * per voice. The sum is then scaled by the levels that really sounded, the envelope and the
 * volume.
 */
#include "modules/osc/AdditiveModule.h"
#include "engine/ModuleRegistry.h"

using namespace brimvale;

namespace
{
// The order must match the push_back calls in makeAdditiveInfo, since these values are used as
// parameter indices.
enum AdditiveParam { pVolume, pPartials, pTilt, pOddEven, pStretch, pVoices, pGlide, pFirstLevel };
constexpr int inEnv = 0;
// First level index of each set: 7, then 7 + 16 = 23, then 23 + 32 = 55.
constexpr int setStart[3] = { 7, 23, 55 };

ModuleInfo makeAdditiveInfo()
{
    ModuleInfo info;
    info.id = "osc.additive";
    info.name = "Additive";
    info.category = soundGeneration;
    info.sortOrder = 16;
    info.description =
        "Build a tone by drawing its harmonics directly, one bar per partial: where a subtractive voice starts rich and "
        "carves away, this starts silent and adds, so whatever you draw IS the spectrum. Env In wants an ADSR. The "
        "Partials chooser swaps between three separate sets of bars and never wipes them; Stretch pushes the partials "
        "off the harmonic series into bell and gong territory.";
    info.ports = { PortInfo::controlIn ("envIn", "Env In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0));
    p.push_back (ParamInfo::makeChoice ("partials", "Partials", { "16", "32", "64" }, 1, 0, 2));
    p.push_back (ParamInfo ("tilt", "Tilt", -12.0f, 6.0f, 0.0f, 0, "dB/oct"));
    p.push_back (ParamInfo ("oddEven", "Odd/Even", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (ParamInfo ("stretch", "Stretch", 0.0f, 100.0f, 0.0f, 1, "%"));
    auto voicesP = voicesParam (1);
    voicesP.defaultValue = 8.0f;
    p.push_back (voicesP);
    p.push_back (glideParam (1000.0f, 1));
    for (int set = 0; set < 3; ++set)
    {
        for (int k = 0; k < AdditiveModule::partialsInSet (set); ++k)
        {
            ParamInfo level (AdditiveModule::partialParamId (set, k), "P" + juce::String (k + 1), 0.0f, 1.0f,
                             1.0f / (float) (k + 1), 9);
            level.hidden = true;
            level.modulatableWhenHidden = true;
            p.push_back (level);
        }
    }
    p.push_back (addOutputTrimParam (-2.0f));
    return info;
}

const float* sineTable()
{
    // The 4097th entry repeats the start of the cycle, so interpolation can read table[i + 1] at i
    // = 4095.
    static const auto table = [] {
        std::array<float, 4097> t;
        for (int i = 0; i <= 4096; ++i)
            t[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / 4096.0);
        return t;
    }();
    return table.data();
}
} // namespace

// The shared sine table is made here, on the creating thread, so prepare on
// the audio thread never builds it.
AdditiveModule::AdditiveModule() { sineTable(); }

juce::String AdditiveModule::partialParamId (int setIndex, int k)
{
    // The set is named by its size and k counts from zero: set 1, k = 5 gives "a32_5", though its
    // label is "P6".
    return "a" + juce::String (partialsInSet (setIndex)) + "_" + juce::String (k);
}

int AdditiveModule::partialCount() const noexcept
{
    const int index = findParamIndex ("partials");
    return index < 0 ? 0 : juce::jlimit (0, 2, (int) knobs[(size_t) index]);
}

void AdditiveModule::restartPhases (int voice)
{
    for (auto& p : phase[voice])
        p = 0.0;
}

// Tilt, odd/even balance and stretch become per-partial factors only when
// one of them moves, not per sample and partial.
void AdditiveModule::updateShaping (float tilt, float oddEven, float stretch) noexcept
{
    if (tilt == cachedTilt && oddEven == cachedOddEven && stretch == cachedStretch)
        return;
    cachedTilt = tilt;
    cachedOddEven = oddEven;
    cachedStretch = stretch;

    const float oe = oddEven * 0.01f;
    // Both gains are 1 at 50 %, and each side fades only past the centre: at 75 % odd partials get
    // 0.5 and even ones stay at 1.
    const float oddGain = juce::jlimit (0.0f, 1.0f, (1.0f - oe) * 2.0f);
    const float evenGain = juce::jlimit (0.0f, 1.0f, 2.0f * oe);
    // Full stretch gives the exponent 1.6, which moves partial 2 from ratio 2 to about 3.03.
    const double e = stretch * 0.01 * 0.6 + 1.0;
    // All 64 entries are filled whatever the set, because a change of set alone does not trigger a
    // new calculation.
    for (int k = 0; k < maxPartials; ++k)
    {
        const int n = k + 1;
        float g = (n % 2) == 1 ? oddGain : evenGain;
        // The fundamental is left alone. At -6 dB/oct partial 4 lies two octaves up and gets -12
        // dB, about 0.25.
        if (k > 0 && std::abs (tilt) > 0.01f)
            g *= std::pow (10.0f, std::log2 ((float) n) * tilt / 20.0f);
        shapeGain[k] = g;
        ratio[k] = e != 1.0 ? std::pow ((double) n, e) : (double) n;
    }
}

void AdditiveModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    const float limiterGain = voices.headGain (voice, sampleRate);
    if (limiterGain < 0.0f)
    {
        out[0] = {};
        return;
    }

    const double f = frequencies.get (voice, voices.nextPitch (*this, voice));
    const int set = (int) getParamValue (pPartials);
    const int setIndex = set == 1 ? 1 : (set >= 2 ? 2 : 0);
    const int count = partialsInSet (setIndex);
    const int first = setStart[setIndex];
    updateShaping (getParamValue (pTilt), getParamValue (pOddEven), getParamValue (pStretch));

    const double limit = 0.48 * sampleRate;
    const double invRate = 1.0 / sampleRate;
    const float* table = sineTable();
    float sum = 0.0f, total = 0.0f;
    for (int k = 0; k < count; ++k)
    {
        float a = getParamValue (first + k);
        // A skipped partial does not advance its phase, so it resumes where it stopped when its
        // level comes back.
        if (a <= 0.0005f)
            continue;
        a *= shapeGain[k];
        if (a <= 0.0005f)
            continue;
        const double fk = ratio[k] * f;
        // Ratios rise with k, so every later partial is above the limit too. At 48 kHz and 440 Hz
        // unstretched, partial 52 (22880 Hz) still sounds and partial 53 ends the loop.
        if (fk >= limit)
            break;
        // Below 0.48 of the rate the step is under half a cycle.
        double& ph = phase[voice][k];
        ph += fk * invRate;
        if (ph >= 1.0)
            ph -= 1.0;
        const double y = ph * 4096.0;
        const int i = juce::jlimit (0, 4095, (int) y);
        const float s = table[i] + (float) (y - i) * (table[i + 1] - table[i]);
        sum += a;
        total += s * a;
    }

    // Sums up to about 1.43 pass unscaled and larger ones are divided by 0.7 * sum. The 32 default
    // levels add up to about 4.06, which gives a gain near 0.35.
    const float norm = sum > 0.0001f ? 1.0f / juce::jmax (0.7f * sum, 1.0f) : 0.0f;
    const float amplitude = voices.amplitude (*this, voice, inEnv, in);
    out[0].left = out[0].right = getParamValue (pVolume) * (norm * total * amplitude) * limiterGain;
}

BRIMVALE_REGISTER_MODULE (AdditiveModule, makeAdditiveInfo)
