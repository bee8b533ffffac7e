// Tugwave: the waveform of a one-hour track (first paint, which finds the
// peaks, and a repaint, which reuses them), and the offline render's speed
// as times real time (10 s of stereo at 48 kHz, speed 0.8, pitch +3).

#include "hosted/tugwave/TugwaveEditor.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
// Uses the steady clock, so a change of the system time during a run can't bend the result.
double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Builds a 220 Hz sine whose level swells slowly between silence and 0.5. The swell runs on the
// frame index, one cycle in about 6.28 million frames, so the peaks differ along an hour-long
// track while ten seconds hold only a small part of a cycle.
std::shared_ptr<juce::AudioBuffer<float>> tone (int channels, juce::int64 frames, double rate)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, (int) frames);
    for (int c = 0; c < channels; ++c)
    {
        auto* x = b->getWritePointer (c);
        for (juce::int64 i = 0; i < frames; ++i)
            x[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / rate)
                   * (float) (0.5 + 0.5 * std::sin ((double) i * 1.0e-6));
    }
    return b;
}
} // namespace

int main()
{
    // Declared first so that it is destroyed last: the processors and the component below need
    // JUCE running for their whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    {
        brvl_tugwave::TugwaveAudioProcessor p;
        // 3600 * 44100 is 158,760,000 frames, about 635 MB of float samples for the one channel.
        p.setTrack (tone (1, (juce::int64) 3600 * 44100, 44100.0), 44100.0, 24, "hour.wav", ".wav");
        brvl_tugwave::WaveformDisplay w (p);
        w.setSize (372, 120);
        juce::Image image (juce::Image::ARGB, 372, 120, true);
        const double first = millisecondsOf ([&] {
            juce::Graphics g (image);
            w.paint (g);
        });
        double worst = 0.0, total = 0.0;
        constexpr int repaints = 50;
        for (int i = 0; i < repaints; ++i)
        {
            const double t = millisecondsOf ([&] {
                juce::Graphics g (image);
                w.paint (g);
            });
            worst = juce::jmax (worst, t);
            total += t;
        }
        std::printf ("waveform, one hour mono 44.1 kHz, 372 px: first paint %.1f ms, repaint %.3f ms mean, %.3f ms worst\n",
                     first, total / repaints, worst);
    }
    {
        brvl_tugwave::TugwaveAudioProcessor p;
        p.prepareToPlay (48000.0, 32);
        p.setTrack (tone (2, 480000, 48000.0), 48000.0, 24, "ten.wav", ".wav");
        *p.timeStretch = 0.8f;
        *p.pitchShift = 3.0f;
        bool installed = false;
        // The result is kept because a render that installs nothing would still give a time, and
        // the printed speed would mislead without the note.
        const double ms = millisecondsOf ([&] { installed = p.prerenderSelection(); });
        // The ten seconds of audio are 10000 ms, so a render of 500 ms prints 20.0 x real time.
        std::printf ("render, 10 s stereo 48 kHz, speed 0.8, pitch +3: %.0f ms, %.1f x real time%s\n", ms,
                     10000.0 / ms, installed ? "" : " (nothing installed)");
    }
    return 0;
}
