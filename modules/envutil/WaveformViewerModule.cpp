/*
 * Records up to three inputs, reduced to mono, into ring buffers and passes the first input
 * through. process() writes one slot per call in each ring and then advances a shared index, from
 * which copyLatest() counts back to build the view's snapshots. Samples and index are atomics, so
 * the view can read without blocking the writer.
 */
#include "modules/envutil/WaveformViewerModule.h"
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeWaveformViewerInfo()
{
    ModuleInfo info;
    info.id = "util.waveform";
    info.name = "Waveform Viewer";
    info.description = "An oscilloscope, no FFT: x = time, y = amplitude (the +-1 lines are full scale). Up to three sounds "
                       "over each other (Cyan, Pink, Yellow), or with Delta Yellow becomes Cyan minus Pink. Time is the "
                       "window (0.5 ms to 2 s), Zoom the height; Trigger holds a periodic wave still where the first "
                       "patched sound crosses Level (rising or falling), Free lets it run. Channel: Mid, Left or Right. "
                       "Thru passes Cyan on.";
    info.category = utilities;
    info.sortOrder = 42;
    info.ports = { PortInfo::audioIn ("in1", "Cyan"), PortInfo::audioIn ("in2", "Pink"), PortInfo::audioIn ("in3", "Yellow"),
                   PortInfo::audioOut ("thru", "Thru") };
    // These choices are set by hand only, not by modulation.
    auto choice = [] (const char* id, const char* name, const juce::StringArray& options, int def, int row) {
        auto p = ParamInfo::makeChoice (id, name, options, def, row, 1);
        p.modulatable = false;
        return p;
    };
    // Must keep the order of the Param enum, whose values index the knobs.
    info.params = {
        ParamInfo ("time", "Time", 0.5f, 2000.0f, 20.0f, 0, "ms", true),
        ParamInfo ("zoom", "Zoom", 0.1f, 20.0f, 1.0f, 0, "x", true),
        choice ("trigger", "Trigger", { "Free", "Rising", "Falling" }, 1, 0),
        ParamInfo ("level", "Level", -1.0f, 1.0f, 0.0f, 0),
        choice ("channel", "Channel", { "Mid", "Left", "Right" }, 0, 1),
        choice ("delta", "Delta", { "Off", "On" }, 0, 1),
        choice ("freeze", "Freeze", { "Run", "Freeze" }, 0, 1),
    };
    return info;
}
} // namespace

WaveformViewerModule::WaveformViewerModule()
{
    // Each ring holds 262144 floats, about 1 MiB, so they live on the heap rather than inside the
    // module.
    for (auto& r : rings)
        r = std::make_unique<Ring>();
}

void WaveformViewerModule::process (const StereoFrame* in, StereoFrame* out)
{
    const int ch = (int) getParamValue (channel);
    const int w = writeIndex.load (std::memory_order_relaxed);
    for (int k = 0; k < 3; ++k)
    {
        float v = 0.0f;
        // Mid is the mean of both sides, so equal channels keep their level: 0.8 and 0.8 give 0.8,
        // not 1.6.
        if (inputConnected[k])
            v = ch == 1 ? in[k].left : ch == 2 ? in[k].right : (in[k].left + in[k].right) * 0.5f;
        (*rings[(size_t) k])[(size_t) w].store (v, std::memory_order_relaxed);
    }
    // The load and separate store rely on a single writer. The mask wraps 262143 to 0, which needs
    // a power-of-two size.
    writeIndex.store ((w + 1) & ringMask, std::memory_order_relaxed);
    out[0] = in[0];
}

void WaveformViewerModule::copyLatest (int k, float* destination, int n) const noexcept
{
    n = juce::jlimit (0, ringSize, n);
    const int w = writeIndex.load (std::memory_order_relaxed);
    const auto& ring = *rings[(size_t) juce::jlimit (0, 2, k)];
    // w is the next slot to write, so the newest sample is at w - 1. The mask also wraps negative
    // positions: w = 2 and n = 4 start at -2, which is slot 262142.
    for (int i = 0; i < n; ++i)
        destination[i] = ring[(size_t) ((w - n + i) & ringMask)].load (std::memory_order_relaxed);
}

std::unique_ptr<juce::Component> WaveformViewerModule::createExtraContentComponent()
{
    return std::make_unique<WaveformView> (*this);
}

BRIMVALE_REGISTER_MODULE (WaveformViewerModule, makeWaveformViewerInfo)
