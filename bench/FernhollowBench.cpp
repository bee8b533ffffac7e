// Fernhollow: three slots of 48 individuals each, one model per slot, as a
// share of one core at 48 kHz in the card's 32-sample blocks.
//   brimvale-fernhollow-bench [seconds of audio per measurement, default 5]

#include "hosted/fernhollow/engine/FernhollowProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    using namespace brvl_fernhollow;
    // Text that isn't a number reads as 0 through atof, so it ends up at the 0.5 s floor. The
    // floor also keeps the divisor of the printed share above zero.
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    // Declared before any processor is made, so JUCE stays initialised until the last one has been
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    struct Slot { const char* name; int phony, model; };
    const Slot slots[] = { { "Plate Impact", 2, 2 }, { "Rainfall", 1, 5 }, { "Ocean Surf", 1, 6 } };
    // Bit s of the mask switches slot s on. Each call makes its own processor, so no sound or
    // setting carries over from the previous measurement.
    auto measure = [&] (const char* what, unsigned mask) {
        FernhollowAudioProcessor p;
        auto set = [&] (const juce::String& id, float v) {
            auto* parameter = p.getValueTreeState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
        };
        for (int s = 0; s < 3; ++s)
        {
            // With mask 2 (1u << 1) only slot 1, Rainfall, is on. The other slots still get their
            // settings but stay off.
            set (slotParamId (s, "_on"), (mask & (1u << s)) != 0 ? 1.0f : 0.0f);
            set (slotParamId (s, "_phony"), (float) slots[s].phony);
            set (slotParamId (s, "_model"), (float) slots[s].model);
            set (slotParamId (s, "_pop"), 48.0f);
            set (slotParamId (s, "_rate"), 2.0f);
            set (slotParamId (s, "_dur"), 1.5f);
        }
        set (ids::midiMode, 0.0f);
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer none;
        // These 1500 blocks run before the clock starts, so the figure leaves out the build-up
        // from silence.
        for (int b = 0; b < 48000 / 32; ++b) // a second to fill the field
            p.processBlock (buffer, none);
        // 5 s gives 7500 blocks.
        const int blocks = (int) (seconds * 48000.0 / 32.0);
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, none);
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        // If 5 s of audio takes 0.5 s to process, this prints 10.0 % and 10.00x.
        std::printf ("%s, 48 individuals a slot, 48 kHz: %.1f %% of one core (%.2fx real time)\n", what,
                     100.0 * took / seconds, seconds / took);
    };
    for (int s = 0; s < 3; ++s)
        measure (slots[s].name, 1u << s);
    measure ("all three slots", 7u);
    return 0;
}
