/*
 * Describes the spectrogram module to the host, turns its knobs into an analysis configuration and
 * runs the analysis that fills its frame queue. On the analysis thread, analyseSlice takes equally
 * many samples from each connected input and pushes them into that input's analyser. When a hop
 * completes, it copies the points, and the spectra if needed, into the next free slot of a ring of
 * frames. The queue is guarded by resultLock, held for the bookkeeping and the copy but not for
 * the FFT work. A generation number goes into each frame, so a reader can tell frames made before
 * a change of inputs or frame structure from those after it.
 */
#include "modules/spectral/ReassignedSpectrogramModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/spectral/SpectrogramView.h"

#include <cmath>

namespace brimvale::spectral
{
namespace
{
ParamInfo choice (const char* id, const char* name, const juce::StringArray& options, int def, int group)
{
    return analysisChoice (id, name, options, def, group, 1);
}

ParamInfo absent (ParamInfo p, float value) { return withAbsentValue (std::move (p), value); }
} // namespace

const juce::StringArray& ReassignedSpectrogramModule::fftSizeOptions() { return analysisFftSizeNames(); }

// Index i stands for an overlap of 2 << i in currentSettings, so the order of the names is part of
// the meaning: "1/8" is index 2 and gives 8. The static list is built once, on first use, and the
// reference stays valid after that.
const juce::StringArray& ReassignedSpectrogramModule::hopOptions()
{
    static const juce::StringArray names { "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };
    return names;
}

const juce::StringArray& ReassignedSpectrogramModule::windowOptions()
{
    static const juce::StringArray names { "Hann", "Blackman", "Nuttall", "Kaiser" };
    return names;
}

// currentSettings reads index 0 as Auto and index i from 1 up as a factor of 1 << (i - 1), so
// "Off" gives 1 and "/16" gives 16.
const juce::StringArray& ReassignedSpectrogramModule::decimationOptions()
{
    static const juce::StringArray names { "Auto", "Off", "/2", "/4", "/8", "/16" };
    return names;
}

static ModuleInfo makeReassignedSpectrogramInfo()
{
    using M = ReassignedSpectrogramModule;
    ModuleInfo m;
    m.id = "util.spectrogram";
    m.name = "Spectrogram";
    m.description =
        "A scrolling spectrogram: x = time, y = frequency, brightness = amplitude. Reassign moves every bin's energy "
        "to its true frequency (and time, with Time Fix), so tones are thin lines; Accuracy drops the points that "
        "had to move too far (noise), stricter the higher it is. Off, the plain FFT. Draw Sharp or Smooth; Envelope "
        "adds each input's slow average spectrum, faintly, at the right edge. Three inputs - Cyan, Pink, Yellow - "
        "whose colours add up where they overlap; with Delta on, Yellow shows where Cyan and Pink differ. Low / High "
        "pick any range, a tap shows the frequency and note under it. Decimate trades time for finer frequencies "
        "(Off by default); Speed Lock keeps the scroll speed while it does. Thru passes Cyan on.";
    m.category = utilities;
    m.sortOrder = 40;
    m.ports = { PortInfo::audioIn ("in1", "Cyan"), PortInfo::audioIn ("in2", "Pink"), PortInfo::audioIn ("in3", "Yellow"),
                PortInfo::audioOut ("thru", "Thru") };
    // The parameters have to be pushed in the order of enum Param, because the knobs are read by
    // position: knobs[pHigh] is whatever was pushed second. A new one goes at the end of both
    // lists.
    m.params.push_back (ParamInfo ("low", "Low", 20.0f, 20000.0f, 20.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("high", "High", 20.0f, 22000.0f, 20000.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("range", "Range", 30.0f, 140.0f, 90.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("gain", "Gain", -24.0f, 24.0f, 0.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("speed", "Speed", 1.0f, 8.0f, 2.0f, 0, "px", false, 1.0f));
    m.params.push_back (choice ("fft", "FFT", M::fftSizeOptions(), 2, 1));
    m.params.push_back (choice ("hop", "Hop", M::hopOptions(), 2, 1));
    m.params.push_back (choice ("window", "Window", M::windowOptions(), 3, 1));
    m.params.push_back (choice ("speedLock", "Speed Lock", { "Off", "On" }, 1, 1));
    m.params.push_back (choice ("decim", "Decimate", M::decimationOptions(), 1, 1));
    m.params.push_back (choice ("scale", "Axis", { "Log", "Linear" }, 0, 2));
    m.params.push_back (choice ("labels", "Labels", { "Off", "On" }, 1, 2));
    m.params.push_back (choice ("timeRe", "Time Fix", { "Off", "On" }, 1, 2));
    m.params.push_back (ParamInfo ("threshold", "Floor", -100.0f, -5.0f, -60.0f, 2, "dB"));
    auto maxShift = ParamInfo ("maxShift", "Max Shift", 0.1f, 4.0f, 1.0f, 2, "bins");
    maxShift.hidden = true;
    m.params.push_back (maxShift);
    m.params.push_back (choice ("freeze", "Freeze", { "Run", "Freeze" }, 0, 3));
    m.params.push_back (absent (choice ("reassign", "Reassign", { "Off", "On" }, 1, 3), 1.0f));
    m.params.push_back (absent (choice ("draw", "Draw", { "Sharp", "Smooth" }, 0, 3), 0.0f));
    // The default and the absent value differ here: a new module starts with the envelope on,
    // while a patch stored without this parameter loads with it off.
    m.params.push_back (absent (choice ("envelope", "Envelope", { "Off", "On" }, 1, 3), 0.0f));
    m.params.push_back (absent (choice ("delta", "Delta", { "Off", "On" }, 0, 3), 0.0f));
    m.params.push_back (ParamInfo ("accuracy", "Accuracy", 0.0f, 100.0f, 50.0f, 2, "%"));
    return m;
}

ReassignedSpectrogramModule::ReassignedSpectrogramModule()
{
    // Room for the most points a frame can have is made up front, so the copy in analyseSlice fits
    // without allocating while it holds resultLock.
    for (auto& f : frames)
        for (auto& p : f.points)
            p.resize (ReassignedAnalyser::maxPoints);
}

ReassignedSpectrogramModule::~ReassignedSpectrogramModule() { detachFromAnalysis(); }

void ReassignedSpectrogramModule::resetResults()
{
    // No connection mask equals -1, so the next slice reconfigures the analysers and starts a new
    // generation.
    activeMask = -1;
    const juce::ScopedLock sl (resultLock);
    frameHead = frameCount = 0;
}

int ReassignedSpectrogramModule::autoDecimation (double fs, float highHz) noexcept
{
    int d = 1;
    // The test looks at the next doubling: fs / (4 d) is the highest frequency left at twice the
    // current factor, and 90 % of it must still clear highHz plus 5 %. At 48000 Hz with High at
    // 5000 the limit is 5250: 10800 and 5400 pass, 2700 does not, so the result is 4. With High at
    // 20000 it stays 1.
    while (d < 16 && fs / (4.0 * d) * 0.9 > highHz * 1.05)
        d *= 2;
    return d;
}

float ReassignedSpectrogramModule::maxShiftForAccuracy (float accuracyPercent) noexcept
{
    float a = accuracyPercent * 0.01f;
    if (a < 0.0f)
        return 4.0f;
    a = std::min (a, 1.0f);
    // Two exponential curves that meet at 1 bin for 50 %: 0 % allows 4 bins, 25 % 2 bins, 75 %
    // about 0.32 and 100 % 0.1. Values outside the range give the nearest end.
    return a <= 0.5f ? std::pow (4.0f, 1.0f - 2.0f * a) : std::pow (10.0f, 1.0f - 2.0f * a);
}

ReassignedAnalyser::Config ReassignedSpectrogramModule::currentSettings() const noexcept
{
    ReassignedAnalyser::Config c;
    c.fftOrder = 10 + juce::jlimit (0, 4, knob (pFft));
    c.overlap = 2 << juce::jlimit (0, 5, knob (pHop));
    c.window = juce::jlimit (0, 3, knob (pWindow));
    const int decim = knob (pDecim);
    c.decimation = decim <= 0 ? autoDecimation (sampleRate, knobs[pHigh]) : 1 << (std::min (decim, 5) - 1);
    // Decimation makes each analysed sample span more input, so the overlap grows by the same
    // factor and a hop lasts as long as before: overlap 8 at decimation 4 becomes 32.
    if (knobs[pSpeedLock] > 0.5f)
        c.overlap *= c.decimation;
    c.timeReassign = knobs[pTimeRe] > 0.5f;
    c.floorDb = knobs[pThreshold];
    c.maxShiftBins = maxShiftForAccuracy (knobs[pAccuracy]);
    // The plain spectrum is copied into the frames only when it will be drawn instead of the
    // points or compared between inputs.
    c.keepSpectrum = knobs[pReassign] < 0.5f || knobs[pDelta] > 0.5f;
    return c;
}

int ReassignedSpectrogramModule::analyseSlice()
{
    const auto settings = currentSettings();
    const int mask = connectedMask();
    const auto& applied = analysers[0].getConfig();
    ReassignedAnalyser::Config clamped = settings;
    clamped.fftOrder = juce::jlimit (ReassignedAnalyser::minOrder, ReassignedAnalyser::maxOrder, settings.fftOrder);
    // New inputs or a change of FFT size, overlap, window or decimation restart all three
    // analysers together, which keeps their hops in step. Floor, shift limit, time reassignment
    // and keepSpectrum take the other branch and leave the generation alone.
    if (mask != activeMask || ! clamped.sameStructure (applied))
    {
        activeMask = mask;
        for (auto& a : analysers)
        {
            a.markUnconfigured();
            a.configure (settings);
        }
        generation.fetch_add (1);
    }
    else
    {
        for (auto& a : analysers)
            a.configure (settings);
    }

    if (mask == 0)
    {
        for (int i = 0; i < numChannels; ++i)
            drain (i);
        return 30;
    }

    // The input with the fewest samples waiting sets the count for all, so sample s of each
    // scratch buffer belongs to the same moment.
    int count = chunk;
    for (int i = 0; i < numChannels; ++i)
        if ((mask & (1 << i)) != 0)
            count = std::min (count, fifos[(size_t) i].available());
    if (count < 1)
        return 10;
    for (int i = 0; i < numChannels; ++i)
        if ((mask & (1 << i)) != 0)
            fifos[(size_t) i].read (scratch[(size_t) i].data(), count);

    const bool frozen = knobs[pFreeze] > 0.5f;
    for (int s = 0; s < count; ++s)
    {
        bool boundary = false;
        for (int i = 0; i < numChannels; ++i)
            if ((mask & (1 << i)) != 0)
                boundary = analysers[(size_t) i].pushSample (scratch[(size_t) i][(size_t) s]) || boundary;
        if (! boundary || frozen)
            continue;

        {
            // With the queue full the hop is skipped before any FFT is run, so the frames already
            // waiting are kept and the newest is lost. The lock can be let go during the analysis,
            // because the view only takes frames and the free slot stays free.
            const juce::ScopedLock sl (resultLock);
            if (frameCount == queueSize)
                continue;
        }
        for (int i = 0; i < numChannels; ++i)
            if ((mask & (1 << i)) != 0)
                analysers[(size_t) i].analyseFrame();

        const juce::ScopedLock sl (resultLock);
        auto& frame = frames[(size_t) ((frameHead + frameCount) % queueSize)];
        for (int i = 0; i < numChannels; ++i)
        {
            frame.pointCount[(size_t) i] = frame.binCount[(size_t) i] = 0;
            if ((mask & (1 << i)) == 0)
                continue;
            const auto& a = analysers[(size_t) i];
            frame.pointCount[(size_t) i] = a.getPointCount();
            std::copy (a.getPoints(), a.getPoints() + a.getPointCount(), frame.points[(size_t) i].begin());
            if (settings.keepSpectrum)
            {
                const int bins = a.getFrameLength() / 2;
                auto& spectrum = frame.spectrumDb[(size_t) i];
                // The buffer grows but does not shrink, so after a change to a smaller FFT it is
                // longer than the data; binCount says how much of it is valid.
                if ((int) spectrum.size() < bins)
                    spectrum.resize ((size_t) bins);
                std::copy (a.getSpectrumDb(), a.getSpectrumDb() + bins, spectrum.begin());
                frame.binCount[(size_t) i] = bins;
            }
            frame.binHz = a.getEffectiveRate() / a.getFrameLength();
        }
        frame.generation = generation.load();
        ++frameCount;
    }
    // Milliseconds until the next slice: a full chunk suggests that more is waiting, so the thread
    // comes straight back.
    return count < chunk ? 5 : 0;
}

std::unique_ptr<juce::Component> ReassignedSpectrogramModule::createExtraContentComponent()
{
    return std::make_unique<SpectrogramView> (*this);
}

BRIMVALE_REGISTER_MODULE (ReassignedSpectrogramModule, makeReassignedSpectrogramInfo)
} // namespace brimvale::spectral
