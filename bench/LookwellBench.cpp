// Lookwell: the analysis at 48 kHz in the card's 32-sample blocks (share of
// one core), and one four-panel render of its 1200 x 700 editor with a full
// history (milliseconds per render; the editor draws up to 60 a second).

#include "hosted/lookwell/LookwellEditor.h"
#include "hosted/lookwell/LookwellProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void set (brvl_lookwell::LookwellAudioProcessor& p, const char* id, float plain)
{
    if (auto* parameter = p.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void feed (brvl_lookwell::LookwellAudioProcessor& p, int samples)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (5);
    for (int done = 0; done < samples; done += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const float x = 0.3f * (float) std::sin (0.07 * (done + i)) + 0.05f * (random.nextFloat() - 0.5f);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);
    }
}

// Arguments: FFT size index, overlap index.
void lookwellAnalysis (benchmark::State& state)
{
    brvl_lookwell::LookwellAudioProcessor p;
    set (p, "AN_FFT_SIZE", (float) state.range (0));
    set (p, "AN_OVERLAP", (float) state.range (1));
    p.prepareToPlay (rate, block);
    // Each iteration is 0.1 s of audio: its time over 100 ms is the share of a core.
    for (auto _ : state)
        feed (p, rate / 10);
}
BENCHMARK (lookwellAnalysis)->Args ({ 2, 1 })->Args ({ 0, 3 })->Args ({ 4, 3 })->Unit (benchmark::kMillisecond);

void lookwellFourPanelRender (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_lookwell::LookwellAudioProcessor p;
    p.prepareToPlay (rate, block);
    feed (p, rate * 3);
    brvl_lookwell::LookwellAudioProcessorEditor editor (p);
    juce::Image image (juce::Image::RGB, 1200, 700, true);
    for (auto _ : state)
    {
        // A tick asks for a render; the paint renders every view into the trail image.
        editor.refreshFrames();
        juce::Graphics g (image);
        // What a tick repaints: the view area, never the sidebar.
        g.reduceClipRegion (brvl_lookwell::LookwellAudioProcessorEditor::sidebarWidth, 0, 1200, 700);
        editor.paintEntireComponent (g, true);
    }
}
BENCHMARK (lookwellFourPanelRender)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
