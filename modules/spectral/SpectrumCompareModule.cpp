/*
 * Describes the module's ports and knobs for the registry and turns the audio queued at each input
 * into its newest spectrum and reassigned points. analyseSlice computes a frame outside the lock
 * and then copies it into results, from where takeResult hands it to the card. A result not taken
 * in time is overwritten, so the card gets the latest frame and not a queue. resetResults has to
 * run before the first frame is stored, because the slice copies into vectors that must already
 * have their full size.
 */
#include "modules/spectral/SpectrumCompareModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/spectral/SpectrumCompareView.h"

namespace brimvale::spectral
{
namespace
{
ParamInfo choice (const char* id, const char* name, const juce::StringArray& options, int def, int group, int width)
{
    return analysisChoice (id, name, options, def, group, width);
}

ParamInfo absent (ParamInfo p, float value) { return withAbsentValue (std::move (p), value); }
} // namespace

static ModuleInfo makeSpectrumCompareInfo()
{
    // Knobs are read by their place in this list, so the pushes below must keep the order of the
    // Param enum.
    ModuleInfo m;
    m.id = "util.spectrumcompare";
    m.name = "Periodogram";
    m.description =
        "A periodogram: x = frequency, y = amplitude (dBFS). Up to three sounds over each other - Cyan, Pink and "
        "Yellow - or, with Delta on, Yellow is the difference Cyan minus Pink around a centre line, where one is "
        "louder than the other. As a graph or as bars; Reassigned draws every partial at the frequency spectral "
        "reassignment finds for it, finer than the FFT's bins. Speed from Very Fast to Slow, a faint Envelope that "
        "falls slowly (or holds), any range; a tap reads out the frequency, note and levels. Thru passes Cyan on, so "
        "it can sit in a chain.";
    m.category = utilities;
    m.sortOrder = 41;
    m.ports = { PortInfo::audioIn ("in1", "Cyan"), PortInfo::audioIn ("in2", "Pink"), PortInfo::audioIn ("in3", "Yellow"),
                PortInfo::audioOut ("thru", "Thru") };
    m.params.push_back (choice ("view", "View", { "All", "Cyan + Pink", "Yellow Only", "Cyan Only", "Pink Only" }, 0, 0, 2));
    m.params.push_back (choice ("style", "Style", { "Graph", "Bars" }, 0, 0, 1));
    m.params.push_back (choice ("precision", "Reassign", { "Off", "On" }, 0, 0, 1));
    m.params.push_back (ParamInfo ("low", "Low", 20.0f, 20000.0f, 20.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("high", "High", 20.0f, 22000.0f, 20000.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("top", "Top", -60.0f, 12.0f, 0.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("range", "Range", 24.0f, 140.0f, 90.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("deltaRange", "Delta +/-", 3.0f, 60.0f, 24.0f, 1, "dB"));
    // Hidden, yet it holds place 8: without it pFft and every later index would read the wrong
    // knob.
    auto smooth = ParamInfo ("smooth", "Smooth", 0.0f, 0.99f, 0.8f, 2);
    smooth.hidden = true;
    smooth.modulatable = false;
    m.params.push_back (smooth);
    m.params.push_back (choice ("fft", "FFT", analysisFftSizeNames(), 3, 2, 1));
    m.params.push_back (choice ("window", "Window", { "Hann", "Blackman-Harris", "Nuttall", "Kaiser" }, 1, 2, 2));
    m.params.push_back (choice ("scale", "Axis", { "Log", "Linear" }, 0, 2, 1));
    m.params.push_back (choice ("labels", "Labels", { "Off", "On" }, 1, 3, 1));
    m.params.push_back (absent (choice ("hold", "Envelope", { "Off", "Slow", "Hold" }, 1, 3, 1), 0.0f));
    m.params.push_back (choice ("freeze", "Freeze", { "Run", "Freeze" }, 0, 3, 1));
    m.params.push_back (absent (choice ("delta", "Delta", { "Off", "On" }, 0, 0, 1), 1.0f));
    m.params.push_back (absent (choice ("speed", "Speed", { "Very Fast", "Fast", "Medium", "Slow" }, 1, 2, 2), 2.0f));
    return m;
}

// Detaches here and not in a base class, because analyseSlice uses results and resultLock, which
// are gone once this destructor has ended.
SpectrumCompareModule::~SpectrumCompareModule() { detachFromAnalysis(); }

void SpectrumCompareModule::resetResults()
{
    const juce::ScopedLock sl (resultLock);
    for (auto& r : results)
    {
        r.spectrumDb.assign (ReassignedAnalyser::maxFrame / 2, -200.0f);
        r.points.assign (ReassignedAnalyser::maxPoints, {});
        r.binCount = r.pointCount = 0;
        r.fresh = false;
    }
}

// Without a fresh result it returns false and leaves `into` as it was. The vectors are copied at
// full size; only the first binCount and pointCount entries belong to the frame.
bool SpectrumCompareModule::takeResult (int i, ChannelResult& into)
{
    const juce::ScopedLock sl (resultLock);
    auto& r = results[(size_t) i];
    if (! r.fresh)
        return false;
    into = r;
    r.fresh = false;
    return true;
}

int SpectrumCompareModule::analyseSlice()
{
    ReassignedAnalyser::Config settings;
    // The default index 3 gives order 13, a transform of 8192 points.
    settings.fftOrder = 10 + juce::jlimit (0, 4, knob (pFft));
    settings.overlap = 4;
    settings.window = juce::jlimit (0, 3, knob (pWindow));
    settings.decimation = 1;
    settings.timeReassign = false;
    settings.maxShiftBins = 2.0f;
    settings.floorDb = -90.0f;
    settings.keepSpectrum = true;

    int largest = 0;
    for (int i = 0; i < numChannels; ++i)
    {
        auto& analyser = analysers[(size_t) i];
        analyser.configure (settings);
        // The old result stays in place here; the card hides it by looking at the connections.
        if (! inputConnected[i])
        {
            drain (i);
            continue;
        }
        auto& s = scratch[(size_t) i];
        const int count = fifos[(size_t) i].read (s.data(), (int) s.size());
        largest = std::max (largest, count);
        bool boundary = false;
        // pushSample stands before the ||, so it runs for every sample; the other way round, the
        // samples after a boundary would be skipped.
        for (int k = 0; k < count; ++k)
            boundary = analyser.pushSample (s[(size_t) k]) || boundary;
        // Frozen inputs still take in their samples, so the first frame after a freeze is made of
        // current audio.
        if (! boundary || knobs[pFreeze] > 0.5f)
            continue;

        // One analysis per slice, however many boundaries were passed, and before the lock, so the
        // message thread waits only for the copying.
        analyser.analyseFrame();
        const juce::ScopedLock sl (resultLock);
        auto& r = results[(size_t) i];
        const int n = analyser.getFrameLength();
        r.binCount = n / 2;
        std::copy (analyser.getSpectrumDb(), analyser.getSpectrumDb() + r.binCount, r.spectrumDb.begin());
        r.pointCount = analyser.getPointCount();
        std::copy (analyser.getPoints(), analyser.getPoints() + r.pointCount, r.points.begin());
        r.binHz = analyser.getEffectiveRate() / n;
        r.fresh = true;
    }
    // 0 when some input delivered at least a full chunk, as more may be waiting; otherwise 12.
    return largest < chunk ? 12 : 0;
}

std::unique_ptr<juce::Component> SpectrumCompareModule::createExtraContentComponent()
{
    return std::make_unique<SpectrumCompareView> (*this);
}

BRIMVALE_REGISTER_MODULE (SpectrumCompareModule, makeSpectrumCompareInfo)
} // namespace brimvale::spectral
