// brimvale-binwise-editor-bench: what Binwise's editor costs the message
// thread at 1220 x 660 with the 8192-point FFT (4097 bins): one timer tick
// (copies, Delta and a waterfall column) and one paint with every layer,
// the curves, the markers, the hover readout and the waterfall on, in line
// and in bar style. The timer runs every 16 ms, so a paint must stay well
// under that. Needs a display (xvfb-run -a works).

#include "hosted/binwise/BinwiseEditor.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

template <typename Work>
double millisecondsPer (int runs, Work&& work)
{
    work();
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count() / runs;
}

void set (brvl_binwise::BinwiseAudioProcessor& p, const char* id, float plain)
{
    if (auto* parameter = p.getValueTreeState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_binwise::BinwiseAudioProcessor processor;
    processor.prepareToPlay (48000.0, 32);
    processor.setFftSize (8192);
    for (const char* id : { "showMain", "showSidechain", "showDelta", "showMorph", "showOutput", "gateEnable",
                            "enhanceEnable" })
        set (processor, id, 1.0f);
    set (processor, "morph", 1.0f);
    set (processor, "smoothMain", 0.0f);
    set (processor, "smoothSidechain", 0.0f);

    // Noise on Audio In and a chord on Side In, long enough for full frames.
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (4, 32);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2000; ++block)
    {
        for (int i = 0; i < 32; ++i)
        {
            const float t = (float) (block * 32 + i) / 48000.0f;
            const float side = 0.2f * (std::sin (6.2831853f * 220.0f * t) + std::sin (6.2831853f * 1310.0f * t));
            for (int ch = 0; ch < 2; ++ch)
            {
                buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
                buffer.setSample (ch + 2, i, side);
            }
        }
        processor.processBlock (buffer, midi);
    }

    brvl_binwise::BinwiseAudioProcessorEditor editor (processor);
    editor.setSize (1220, 660);
    editor.waterfallButton.setToggleState (true, juce::sendNotificationSync);
    editor.hoverX = 400.0f;
    for (int i = 0; i < 100; ++i)
        editor.tick();
    std::printf ("bins %d\n", processor.getNumBins());
    std::printf ("%-44s %8.3f ms\n", "one timer tick", millisecondsPer (500, [&] { editor.tick(); }));
    juce::Image target (juce::Image::ARGB, 1220, 660, true);
    for (bool lines : { true, false })
    {
        editor.interpolateTraces = lines;
        const double ms = millisecondsPer (100, [&] {
            juce::Graphics g (target);
            editor.paint (g);
        });
        std::printf ("%-44s %8.3f ms\n", lines ? "one paint, all layers, line style" : "one paint, all layers, bar style",
                     ms);
    }
    return 0;
}
