/*
 * Plays a periodic chirp in one mode and records what comes back in the other. For each sample the
 * generator publishes its period length and position in the link record, and the analyzer uses
 * that position as the index for its input, so the recording is aligned with the chirp. Completed
 * periods are averaged on the audio thread, then handed to the card through a locked buffer and a
 * generation counter.
 */
#include "modules/envutil/InspectorModule.h"
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeInspectorInfo()
{
    ModuleInfo info;
    info.id = "util.inspector";
    info.name = "Inspector";
    info.description =
        "Measures any module's frequency response, magnitude and phase. Put one Inspector set to Generator "
        "in front of the module and a second set to Analyzer after it, on the same Link: the Generator "
        "plays a flat-spectrum test chirp, the Analyzer lines up what comes back and shows the curve. Auto "
        "finds the module's latency and takes it out of the phase; Average smooths over several passes.";
    info.category = utilities;
    info.sortOrder = 90;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto fixed = [] (ParamInfo p) {
        p.modulatable = false;
        return p;
    };
    // Mode 0 is the generator and 1 the analyzer, so each setting is shown just in the mode that
    // uses it.
    auto whenMode = [] (ParamInfo p, float m) {
        p.visibleIfParam = "mode";
        p.visibleIfValue = m;
        return p;
    };
    info.params = {
        fixed (ParamInfo::makeChoice ("mode", "Mode", { "Generator", "Analyzer" }, 0, 0, 2)),
        fixed (ParamInfo::makeChoice ("link", "Link", { "A", "B", "C", "D" }, 0, 0, 1)),
        fixed (ParamInfo::makeChoice ("size", "Size", { "8192", "16384", "32768", "65536" }, 2, 0, 2)),
        whenMode (ParamInfo ("level", "Level", -48.0f, 0.0f, -12.0f, 1, "dB"), 0.0f),
        whenMode (fixed (ParamInfo ("latency", "Latency", 0.0f, 32768.0f, 0.0f, 1, "smp", false, 1.0f)), 1.0f),
        whenMode (ParamInfo::makeButton ("auto", "Auto", 1, 1), 1.0f),
        whenMode (fixed (ParamInfo ("average", "Average", 1.0f, 16.0f, 4.0f, 1, {}, false, 1.0f)), 1.0f),
        whenMode (
            fixed (ParamInfo::makeChoice ("smooth", "Smooth", { "Off", "1/24 oct", "1/12 oct", "1/3 oct" }, 2, 2, 2)),
            1.0f),
        whenMode (
            fixed (ParamInfo::makeChoice ("view", "View", { "Mag + Phase", "Magnitude", "Phase", "Impulse" }, 0, 2, 2)),
            1.0f),
    };
    return info;
}

// Converting NaN or infinity to int is undefined, so these become 0, the first choice.
int nearestWhole (float v) noexcept { return std::isfinite (v) ? (int) std::round (v) : 0; }

// Finds the power of two that holds n and counts from 2^13: 8192 gives 0, 32768 gives 2. Other
// lengths are limited to the four tables.
int tableIndexFor (int n) noexcept
{
    int k = 0;
    while ((1 << k) < n && k < 30)
        ++k;
    return juce::jlimit (0, 3, k - 13);
}
} // namespace

std::vector<std::complex<float>> InspectorModule::makeChirpSpectrum (int n)
{
    std::vector<std::complex<float>> bins ((size_t) std::max (n, 0));
    // Bin 0 and bin n / 2 stay zero. Every other bin gets its conjugate at n - b, which makes the
    // inverse transform real: for n = 8, bins 1, 2 and 3 are mirrored to 7, 6 and 5.
    for (int b = 1; b < n / 2; ++b)
    {
        const double phase = -juce::MathConstants<double>::pi * (double) b * (double) b / (double) n;
        bins[(size_t) b] = { (float) std::cos (phase), (float) std::sin (phase) };
        bins[(size_t) (n - b)] = std::conj (bins[(size_t) b]);
    }
    return bins;
}

const std::vector<float>& InspectorModule::getChirp (int n)
{
    // Built once, on first use, under the thread-safe initialisation of a local static.
    static const std::array<std::vector<float>, 4> tables = [] {
        std::array<std::vector<float>, 4> t;
        for (int i = 0; i < 4; ++i)
        {
            const int length = 8192 << i;
            const auto spectrum = makeChirpSpectrum (length);
            std::vector<juce::dsp::Complex<float>> time ((size_t) length);
            juce::dsp::FFT (13 + i).perform (spectrum.data(), time.data(), true);
            // The tiny starting value keeps the division below from ever being by zero.
            float peak = 0.000000001f;
            for (const auto& c : time)
                peak = std::max (peak, std::abs (c.real()));
            t[(size_t) i].resize ((size_t) length);
            for (int k = 0; k < length; ++k)
                t[(size_t) i][(size_t) k] = time[(size_t) k].real() / peak;
        }
        return t;
    }();
    return tables[(size_t) tableIndexFor (n)];
}

void InspectorModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Builds all four tables here, so that the first processed sample does not have to run the
    // transforms and allocate.
    getChirp (8192);
    // All buffers get the largest period up front, so a change of size needs no allocation while
    // processing.
    capture.assign ((size_t) maxPeriod, 0.0f);
    runningAverage.resize ((size_t) maxPeriod, 0.0f);
    {
        const juce::SpinLock::ScopedLockType lock (resultLock);
        result.resize ((size_t) maxPeriod, 0.0f);
    }
    reset();
}

// A followed length of 0 makes the next tick from a generator start a new measurement. The
// published result stays, so the card can still fetch it.
void InspectorModule::reset()
{
    lastPosition = -1;
    genPosition = genPeriod = followedLength = passes = averageCount = idleSamples = 0;
}

void InspectorModule::process (const StereoFrame* in, StereoFrame* out)
{
    if (nearestWhole (getParamValue (mode)) == 0)
        generate (out);
    else
    {
        out[0] = in[0];
        analyse (in[0]);
    }
}

void InspectorModule::generate (StereoFrame* out)
{
    const int linkIndex = juce::jlimit (0, 3, nearestWhole (getParamValue (link)));
    const int n = 8192 << juce::jlimit (0, 3, nearestWhole (getParamValue (size)));
    if (n != genPeriod)
    {
        genPeriod = n;
        genPosition = 0;
    }
    const float levelDb = getParamValue (level);
    // The power function runs just when the level changes. A level of -12 dB gives 10^-0.6, about
    // 0.251.
    if (levelDb != cachedLevelDb)
    {
        cachedLevelDb = levelDb;
        cachedGain = levelDb <= -100.0f ? 0.0f : std::pow (10.0f, levelDb * 0.05f);
    }
    const float gain = cachedGain;
    const float s = getChirp (n)[(size_t) genPosition];

    if (processorLinks != nullptr)
    {
        auto& record = processorLinks->inspector[linkIndex];
        record.periodLength.store (n, std::memory_order_relaxed);
        record.position.store (genPosition, std::memory_order_relaxed);
        // Must come last: the release here pairs with the acquire in analyse, so an analyzer that
        // sees the new tick also sees the length and position stored before it.
        record.ticks.fetch_add (1, std::memory_order_release);
    }
    genPosition = (genPosition + 1) % n;
    out[0] = { gain * s, gain * s };
}

void InspectorModule::analyse (const StereoFrame& in)
{
    if (capture.empty() || processorLinks == nullptr)
        return;
    const auto& record = processorLinks->inspector[juce::jlimit (0, 3, nearestWhole (getParamValue (link)))];

    const int t = record.ticks.load (std::memory_order_acquire);
    // No new tick means no generator ran since the last sample. After a quarter of a second, 12000
    // samples at 48000, the link counts as inactive; until then the measurement is just paused.
    if (t == lastTick)
    {
        if (++idleSamples > (int) (sampleRate * 0.25))
        {
            idleSamples = (int) (sampleRate * 0.25) + 1; // stays put however long the silence lasts
            generatorActive.store (false, std::memory_order_relaxed);
        }
        return;
    }
    lastTick = t;
    idleSamples = 0;
    generatorActive.store (true, std::memory_order_relaxed);
    const int n = record.periodLength.load (std::memory_order_relaxed);
    const int p = record.position.load (std::memory_order_relaxed);

    // Periods of different lengths cannot be averaged together, so the count starts over.
    if (n != followedLength)
    {
        followedLength = n;
        lastPosition = -1;
        passes = 0;
        averageCount = 0;
    }
    // The position indexes the buffers below, so anything outside the period or the buffer size is
    // dropped first.
    if (n - 1 < 0 || n - 1 > maxPeriod - 1 || p < 0 || p >= n)
        return;

    capture[(size_t) p] = (in.left + in.right) * 0.5f;

    // A position lower than the previous one means the period wrapped. The first wrap is skipped
    // because recording may have begun midway: starting at 5000 of 8192 fills just the tail by
    // then.
    if (lastPosition >= 0 && p < lastPosition && ++passes >= 2)
    {
        const int a = juce::jlimit (1, 32, nearestWhole (getParamValue (average)));
        averageCount = std::min (a, averageCount + 1);
        // With an average of 4 the weights run 1, 1/2, 1/3, 1/4 and then stay at 1/4, so older
        // periods fade out. The weight of 1 replaces the old contents, which is why a restart need
        // not clear the buffer.
        for (int i = 0; i < n; ++i)
            runningAverage[(size_t) i] += (capture[(size_t) i] - runningAverage[(size_t) i]) / (float) averageCount;

        // One try: a period the card is copying right now is simply not published.
        if (resultLock.tryEnter())
        {
            if ((int) result.size() >= n)
            {
                std::copy_n (runningAverage.begin(), n, result.begin());
                resultLength = n;
                // Raised while the lock is held, so the number matches the data and length just
                // written.
                resultGeneration.fetch_add (1, std::memory_order_release);
            }
            resultLock.exit();
        }
    }
    lastPosition = p;
}

bool InspectorModule::fetchResult (std::vector<float>& destination, int& length, int& generation)
{
    // Lets the card poll without taking the lock when nothing has changed.
    if (resultGeneration.load (std::memory_order_acquire) == generation)
        return false;
    const juce::SpinLock::ScopedLockType lock (resultLock);
    if (resultLength <= 0)
        return false;
    destination.assign (result.begin(), result.begin() + resultLength);
    length = resultLength;
    // Read again under the lock, since a newer period may have been published after the check
    // above.
    generation = resultGeneration.load (std::memory_order_relaxed);
    return true;
}

void InspectorModule::buttonPressed (const juce::String& id)
{
    if (id == "auto")
        setParameter ("latency", (float) measuredLatency);
}

std::unique_ptr<juce::Component> InspectorModule::createExtraContentComponent()
{
    return std::make_unique<InspectorView> (*this);
}

BRIMVALE_REGISTER_MODULE (InspectorModule, makeInspectorInfo)
