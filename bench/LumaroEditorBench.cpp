// brimvale-lumaro-editor-bench: what Lumaro's editor costs the message
// thread at 1400 x 820, as a share of one core:
//   - the idle frame clock (no mouse, no sound: each 33 ms tick hands on the
//     marked control changes and decides that no frame is due);
//   - one frame, painted into an image of the editor's size, with the synth
//     silent and with a chord held (while it sounds the frame clock asks for
//     about 30 a second);
//   - one frame that only the volume pointer needs (a host change while
//     idle repaints that control's area).
// Needs a display (xvfb-run -a works).

#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"

#include <chrono>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

template <typename Work>
double microsecondsPer (int runs, Work&& work)
{
    work();
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return std::chrono::duration<double, std::micro> (Clock::now() - start).count() / runs;
}

void report (const char* what, double micros, double perSecond)
{
    std::printf ("%-52s %9.1f us   %6.2f %% of a core at %.0f a second\n", what, micros, micros * perSecond / 1.0e4,
                 perSecond);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_lumaro::SynthPlugin plugin;
    plugin.prepareToPlay (48000.0, 128);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    auto* ours = dynamic_cast<brvl_lumaro::SynthEditor*> (editor.get());
    if (ours == nullptr)
        return 1;
    editor->setSize (1400, 820);
    auto& frame = *ours->getFullInterface();

    const double tick = microsecondsPer (20000, [&] { frame.timerCallback(); });
    report ("idle frame clock, one tick", tick, 30.0);

    juce::Image target (juce::Image::ARGB, 1400, 820, true);
    auto paint = [&] (juce::Rectangle<int> area) {
        juce::Graphics g (target);
        g.reduceClipRegion (area);
        frame.renderFrame (g);
    };
    const double silent = microsecondsPer (200, [&] { paint (target.getBounds()); });
    report ("one frame, silent", silent, 30.0);
    const double copy = microsecondsPer (200, [&] {
        juce::Graphics g (target);
        g.drawImageAt (frame.getBackgroundImage(), 0, 0);
    });
    report ("of which the background picture's copy", copy, 30.0);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer chord;
    for (int note : { 48, 55, 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    plugin.processBlock (buffer, chord);
    juce::MidiBuffer none;
    for (int block = 0; block < 400; ++block)
        plugin.processBlock (buffer, none);
    const double playing = microsecondsPer (200, [&] { paint (target.getBounds()); });
    report ("one frame, chord held", playing, 30.0);

    auto* volume = frame.getHeader()->getVolumeSection()->getVolumeSlider();
    const auto area = frame.getLocalArea (volume, volume->getLocalBounds());
    const double pointer = microsecondsPer (2000, [&] { paint (area); });
    report ("the volume pointer's area only", pointer, 30.0);
    std::printf ("average render of the frame as the clock measures it: %.2f ms\n", frame.getAverageRenderMs());
    editor.reset();
    return 0;
}
