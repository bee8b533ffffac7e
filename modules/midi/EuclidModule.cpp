/*
 * Plays an evenly spread pulse pattern as a gate signal. process first handles a reset, then lets
 * the clock decide whether to move to the next step, and finally opens the gate only if the
 * clock's gate is high, the step is a pulse and the chance draw allowed it. The draw is made once
 * per step in advance and kept in chance, so it holds for the whole step. currentStep also goes to
 * shownStep, which the display reads.
 */
#include "modules/midi/EuclidModule.h"
#include "engine/ModuleRegistry.h"

using namespace brimvale::midi;

namespace
{
enum Param
{
    pSteps,
    pFills,
    pRotate,
    pDivision,
    pGateLen,
    pChance,
    pRatchet,
    pHits
};

ModuleInfo makeEuclidInfo()
{
    ModuleInfo info;
    info.id = "util.euclid";
    info.name = "Euclid";
    info.description = "Distributes Fills pulses as evenly as possible over steps - the Euclidean patterns behind many "
                       "world rhythms - with rotation. Clock In takes a Clock module (unpatched, it runs from the host "
                       "tempo); Gate Out feeds any drum's Trig In. Reset In restarts the pattern on a rising edge - a "
                       "Gate module there restarts it whenever you play, a slower Clock keeps it bar-locked. Chance: "
                       "how likely each pulse is to play; Ratchet: how often a pulse becomes a quick burst of Hits "
                       "(2-4) - at 100 % and 0 % they change nothing.";
    info.category = utilities;
    info.sortOrder = 12;

    auto gateOut = PortInfo::controlOut ("gateOut", "Gate Out");
    gateOut.unipolar = true;
    // process reads the inputs by position: in[0] is the clock and in[1] the reset.
    info.ports = { PortInfo::controlIn ("clockIn", "Clock In"), PortInfo::controlIn ("resetIn", "Reset In"), gateOut };

    info.params.push_back ({ "steps", "Steps", 1.0f, 16.0f, 16.0f, 0, {}, false, 1.0f });
    info.params.push_back ({ "fills", "Fills", 0.0f, 16.0f, 4.0f, 0, {}, false, 1.0f });
    info.params.push_back ({ "rotate", "Rotate", 0.0f, 15.0f, 0.0f, 0, {}, false, 1.0f });
    info.params.push_back (ParamInfo::makeStepped ("division", "Division", brimvale::getSyncDivisionNames(), 8, 0));
    info.params.push_back ({ "gateLen", "Gate Len", 5.0f, 95.0f, 50.0f, 0, "%" });
    info.params.push_back ({ "chance", "Chance", 0.0f, 100.0f, 100.0f, 1, "%", false, 1.0f });
    info.params.push_back ({ "ratchet", "Ratchet", 0.0f, 100.0f, 0.0f, 1, "%", false, 1.0f });
    info.params.push_back ({ "hits", "Hits", 2.0f, 4.0f, 2.0f, 1, {}, false, 1.0f });
    return info;
}
} // namespace

bool EuclidModule::isPulse (int step, int steps, int fills, int rotation) noexcept
{
    if (fills <= 0 || steps <= 0)
        return false;
    // With as many fills as steps, or more, every step is a pulse.
    if (fills >= steps)
        return true;
    // The second modulo brings a negative remainder back into range: step 0 with rotation 1 of 8
    // gives -1, then 7.
    const int p = ((step - rotation) % steps + steps) % steps;
    // Multiples of fills wrap around steps, and a pulse falls where the remainder is below fills.
    // For 3 in 8 that is p = 0, 3 and 6; a rotation of 1 moves them to steps 1, 4 and 7.
    return (fills * p) % steps < fills;
}

void EuclidModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void EuclidModule::reset()
{
    clock.reset();
    chance.reset();
    currentStep = 0;
    gateLevel = 0.0f;
    // Relaxed order is enough because the step is a lone value for drawing and no other data
    // depends on it.
    shownStep.store (0, std::memory_order_relaxed);
}

void EuclidModule::advance (int steps) noexcept
{
    currentStep = (currentStep + 1) % steps;
    // Drawn on every step, pulse or not.
    chance.roll (random, getParamValue (pChance), getParamValue (pRatchet), getParamValue (pHits));
}

void EuclidModule::process (const StereoFrame* in, StereoFrame* out)
{
    const int steps = juce::jlimit (1, 16, (int) getParamValue (pSteps));
    const double g = getParamValue (pGateLen) * 0.01;

    if (clock.takeReset (in[1].left))
    {
        currentStep = 0;
        chance.reset();
    }
    // Covers Steps being lowered during play: going from 16 to 8 while on step 12 continues from
    // step 0.
    if (currentStep >= steps)
        currentStep = 0;

    // A cable in Clock In selects the incoming clock; otherwise tempo and Division drive the
    // steps.
    const bool cabled = inputConnected[0];
    if (clock.advances (cabled, in[0].left, tempo, getParamValue (pDivision), sampleRate))
        advance (steps);
    const bool gate = clock.gate (cabled, in[0].left, chance.ratchetHits, g);

    shownStep.store (currentStep, std::memory_order_relaxed);

    const bool pulse = isPulse (currentStep, steps, (int) getParamValue (pFills), (int) getParamValue (pRotate));
    gateLevel = rampGate (gateLevel, (gate && pulse && chance.stepPlays) ? 1.0f : 0.0f, sampleRate);
    out[0] = { gateLevel, gateLevel };
}

std::unique_ptr<juce::Component> EuclidModule::createExtraContentComponent()
{
    return std::make_unique<EuclidDisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (EuclidModule, makeEuclidInfo)
