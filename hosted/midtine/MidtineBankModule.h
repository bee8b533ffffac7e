#pragma once

// "plugin.midtine.bank": the whole hosted Midtine as one module on the
// canvas, running the processor's tine bank itself (the same planner and
// peaking law, its bells designed in double precision where the processor's
// are JUCE's single-precision ones, re-planned every 32 samples) with no
// private processor; and the split of a Midtine card into it.
//
// Threads: prepare, reset and process on the audio thread; the split on the
// message thread as part of a patch edit.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleInfo.h"
#include "engine/SynthModule.h"
#include "hosted/midtine/MidtineGlides.h"
#include "hosted/midtine/MidtineTines.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace brvl_midtine
{
ModuleInfo midtineBankModuleInfo();

class MidtineBankModule : public brimvale::SynthModule
{
public:
    MidtineBankModule() = default;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    // How many sections the last control tick laid out, and how many of them
    // sound.
    int sectionsInUse() const noexcept { return used; }
    int soundingSections() const noexcept;

private:
    struct Section
    {
        TineSection c;
        bool active = false;
    };
    struct State
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    void controlTick() noexcept;
    float runChannel (float x, std::array<State, tineCapacity>& states) noexcept;
    void clearStates() noexcept;

    enum Param
    {
        freqParam, gainParam, amountParam, qParam, dampParam, spreadModeParam, spreadHzParam, spreadRatioParam,
        smoothTimeParam, freqModeParam, wetOnlyParam, hardLimiterParam, paramCount
    };
    std::array<int, paramCount> index {};

    TineGlides glides;
    int countdown = 0;
    int used = 0;
    std::array<Tine, tineCapacity> plan {};
    std::array<Section, tineCapacity> sections {};
    std::array<std::array<State, tineCapacity>, 2> states {};
    bool wetOnly = false, limiterOn = true;
    float ceiling = 0.95f;
};

// Lays a Midtine card out as one bank module at `at` with the card's settings.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_midtine
