// brimvale-quillon-editor-bench: what an open, idle Quillon editor costs the
// message thread at 1300 x 714: one refresh tick and one paint of the whole
// window (starfield, sections, knobs, both displays with a generated slot
// and both curves), and an idle tick with what it draws again, twenty times
// a second as a share of one core. Needs a display (xvfb-run -a works).

#include "hosted/quillon/interface/QuillonEditor.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_quillon::QuillonAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::String message;
    processor.generateTranswave (0, 11, 32, 2048, message, -1);
    processor.generateTranswave (1, 12, 32, 2048, message, -1);

    brvl_quillon::QuillonAudioProcessorEditor editor (processor);
    editor.setSize (1300, 714);
    juce::Image image (juce::Image::ARGB, 1300, 714, true);

    auto fullFrame = [&] {
        editor.timerCallback();
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    };
    auto drawPart = [] (juce::Component& c) {
        if (c.getWidth() <= 0 || c.getHeight() <= 0)
            return;
        juce::Image part (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (part);
        c.paintEntireComponent (g, false);
    };
    // The most a tick draws again: the display, both wave screens and both
    // curves (the controls repaint only when their text or lamp changes).
    auto idleFrame = [&] {
        editor.timerCallback();
        drawPart (editor.lcd);
        for (auto& d : editor.displays)
            drawPart (*d);
        for (auto& c : editor.curves)
            drawPart (*c);
    };
    // What the views cost on their own: each runs its own 33 ms timer and
    // draws itself whole on every tick.
    auto viewFrame = [&] {
        for (auto& d : editor.displays)
        {
            d->timerCallback();
            drawPart (*d);
        }
        for (auto& c : editor.curves)
        {
            c->timerCallback();
            drawPart (*c);
        }
    };
    auto timed = [] (auto&& frame) {
        frame();
        const int runs = 40;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i)
            frame();
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / runs;
    };
    const double full = timed (fullFrame), idle = timed (idleFrame), views = timed (viewFrame);
    std::printf ("tick + full paint at 1300 x 714: %.2f ms; a tick with the display, waves and curves drawn again: "
                 "%.2f ms, at 20 ticks a second %.1f %% of one core; the wave views' and curves' own ticks, each "
                 "drawn whole: %.3f ms, at 30 ticks a second %.2f %% of one core\n",
                 full, idle, idle * 20.0 / 10.0, views, views * 30.0 / 10.0);
    processor.editorBeingDeleted (&editor);
    return 0;
}
