// Time to compile the process graph of a 200-module patch and of a
// 4000-module chain, the best of several compiles each.

#include "../tests/TestModules.h"

#include <chrono>
#include <cstdio>

namespace
{
using Access = ProcessorTestAccess;

// Rebuilds the same unchanged patch again and again and returns the shortest time in milliseconds.
// The modules and cables must already be in place, because only the rebuild is timed.
double bestCompileMs (BrimvaleZuzaderAudioProcessor& p, int runs)
{
    // Far above any real compile time, so the first run always replaces it.
    double best = 1.0e9;
    for (int r = 0; r < runs; ++r)
    {
        const auto began = std::chrono::steady_clock::now();
        p.rebuildProcessGraph();
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - began).count();
        // Other work on the machine can only lengthen a run, so the minimum is the steadiest
        // figure.
        best = juce::jmin (best, ms);
        // Called after the time has been taken, so its cost is not part of this run's result.
        p.releaseRetiredGraphs();
    }
    return best;
}

// 40 voices of oscillator, two envelopes, filter and a sum, into one output:
// 200 modules, with cables and one modulation link per voice.
void buildWidePatch (BrimvaleZuzaderAudioProcessor& p)
{
    // Added once and shared: all 40 voices end in this one input.
    const int out = Access::add (p, "io.audioOut");
    for (int i = 0; i < 40; ++i)
    {
        const int amp = Access::add (p, "util.adsr");
        const int cut = Access::add (p, "util.adsr");
        const int osc = Access::add (p, "osc.basic");
        const int lp = Access::add (p, "filter.lowpass");
        Access::cable (p, amp, "modOut", osc, "envIn");
        Access::cable (p, osc, "audioOut", lp, "audioIn");
        Access::cable (p, cut, "modOut", lp, "modIn");
        // The filter's envelope does double duty: it is cabled to the filter and also linked to
        // the oscillator's volume at 0.2.
        Access::link (p, cut, "modOut", osc, "volume", 0.2f);
        // The last voice goes straight to the output without a sum. That makes the count exact: 1
        // output + 39 voices of 5 modules + 1 voice of 4 = 200.
        if (i < 39)
        {
            const int sum = Access::add (p, "util.polysum");
            Access::cable (p, lp, "audioOut", sum, "audioIn");
            Access::cable (p, sum, "audioOut", out, "audioIn");
        }
        else
        {
            Access::cable (p, lp, "audioOut", out, "audioIn");
        }
    }
}

// An oscillator through a chain of filters into the output.
void buildChain (BrimvaleZuzaderAudioProcessor& p, int length)
{
    int previous = Access::add (p, "osc.basic");
    // The oscillator and the output account for the 2, so a length of 4000 adds 3998 filters. A
    // length of 2 or less adds none and joins the oscillator directly to the output.
    for (int i = 0; i < length - 2; ++i)
    {
        const int lp = Access::add (p, "filter.lowpass");
        Access::cable (p, previous, "audioOut", lp, "audioIn");
        // The next filter, or the output after the last pass, connects to the newest module.
        previous = lp;
    }
    const int out = Access::add (p, "io.audioOut");
    Access::cable (p, previous, "audioOut", out, "audioIn");
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    BrimvaleZuzaderAudioProcessor wide;
    wide.prepareToPlay (48000.0, 512);
    buildWidePatch (wide);
    const double wideMs = bestCompileMs (wide, 20);

    BrimvaleZuzaderAudioProcessor chain;
    chain.prepareToPlay (48000.0, 512);
    buildChain (chain, 4000);
    const double chainMs = bestCompileMs (chain, 3);

    // The module count comes from the patch and the node count from the compiled graph, so the two
    // can be compared.
    std::printf ("graph compile, %d-module patch (%d nodes): %.2f ms\n", (int) wide.getModuleIds().size(),
                 (int) Access::graph (wide)->nodes.size(), wideMs);
    std::printf ("graph compile, %d-module chain (%d nodes): %.2f ms\n", (int) chain.getModuleIds().size(),
                 (int) Access::graph (chain)->nodes.size(), chainMs);
    return 0;
}
