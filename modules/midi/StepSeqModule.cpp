/*
 * Plays a pattern of pitches and gates one sample at a time. process() handles the reset input,
 * asks the clock whether a step begins, lets advanceStep() pick the step and draw its chance and
 * ratchet, and then builds the gate from that draw. The pattern is read from parameters by index,
 * so the order in makeStepSeqInfo() and the index constants must agree. The current step is
 * published through an atomic for the display.
 */
#include "modules/midi/StepSeqModule.h"
#include "engine/ModuleRegistry.h"

using namespace brimvale::midi;

namespace
{
// Positions in info.params. The 16 pitches take 4 to 19 and the 16 gates 20 to 35, which is why
// pChance goes on at 36.
enum Param
{
    pSteps,
    pDivision,
    pDirection,
    pGateLen,
    pChance = 36,
    pRatchet,
    pHits
};

enum Direction
{
    forward,
    backward,
    pendulum,
    randomOrder
};

ModuleInfo makeStepSeqInfo()
{
    ModuleInfo info;
    info.id = "util.stepseq";
    info.name = "Step Seq";
    info.description = "A 16-step pitch/gate sequencer, edited right in the module - drag for pitch, bottom row for "
                       "gates, click twice to reset a step. Pitch Out uses the KeyTrack semitones/60 scaling, so it "
                       "drives filter cutoffs and Pluck / Modal Drum / Comb Filter pitch inputs 1:1; Clock In takes a "
                       "Clock module (unpatched, it runs from the host tempo). Chance: how likely each step is to "
                       "play; Ratchet: how often a step becomes a quick burst of Hits (2-4) - at 100 % and 0 % they "
                       "change nothing.";
    info.category = utilities;
    info.sortOrder = 11;

    auto gateOut = PortInfo::controlOut ("gateOut", "Gate Out");
    gateOut.unipolar = true;
    info.ports = { PortInfo::controlIn ("clockIn", "Clock In"), PortInfo::controlIn ("resetIn", "Reset In"),
                   PortInfo::controlOut ("pitchOut", "Pitch Out"), gateOut };

    info.params.push_back ({ "steps", "Steps", 1.0f, 16.0f, 16.0f, 0, {}, false, 1.0f });
    info.params.push_back (ParamInfo::makeStepped ("division", "Division", brimvale::getSyncDivisionNames(), 8, 0));
    info.params.push_back (
        ParamInfo::makeChoice ("direction", "Direction", { "Forward", "Backward", "Pendulum", "Random" }, 0, 0, 2));
    info.params.push_back ({ "gateLen", "Gate Len", 5.0f, 95.0f, 50.0f, 0, "%" });
    for (int i = 0; i < StepSeqModule::numSteps; ++i)
    {
        ParamInfo p ("s" + juce::String (i), "S" + juce::String (i + 1), -12.0f, 12.0f, 0.0f, 9, {}, false, 1.0f);
        p.hidden = true;
        p.modulatableWhenHidden = true;
        info.params.push_back (p);
    }
    for (int i = 0; i < StepSeqModule::numSteps; ++i)
    {
        ParamInfo p ("g" + juce::String (i), "G" + juce::String (i + 1), 0.0f, 1.0f, 1.0f, 9, {}, false, 1.0f);
        p.hidden = true;
        p.modulatableWhenHidden = true;
        info.params.push_back (p);
    }
    info.params.push_back ({ "chance", "Chance", 0.0f, 100.0f, 100.0f, 1, "%", false, 1.0f });
    info.params.push_back ({ "ratchet", "Ratchet", 0.0f, 100.0f, 0.0f, 1, "%", false, 1.0f });
    info.params.push_back ({ "hits", "Hits", 2.0f, 4.0f, 2.0f, 1, {}, false, 1.0f });
    return info;
}
} // namespace

void StepSeqModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void StepSeqModule::reset()
{
    clock.reset();
    chance.reset();
    currentStep = 0;
    pendulumForward = true;
    gateLevel = 0.0f;
    shownStep.store (0, std::memory_order_relaxed);
}

// Needs steps >= 1 and currentStep below steps; process() sees to both. Going backward adds steps
// - 1 so that the sum does not turn negative: from step 0 of 16, 15 % 16 = 15. The random order
// may repeat a step.
void StepSeqModule::advanceStep (int steps, int direction) noexcept
{
    switch (direction)
    {
        case backward:
            currentStep = (currentStep + steps - 1) % steps;
            break;
        case pendulum:
            walkBackAndForth (currentStep, pendulumForward, steps);
            break;
        case randomOrder:
            currentStep = random.nextInt (steps);
            break;
        default:
            currentStep = (currentStep + 1) % steps;
            break;
    }
    chance.roll (random, getParamValue (pChance), getParamValue (pRatchet), getParamValue (pHits));
}

void StepSeqModule::process (const StereoFrame* in, StereoFrame* out)
{
    const int steps = juce::jlimit (1, numSteps, (int) getParamValue (pSteps));
    const int direction = (int) getParamValue (pDirection);
    const double g = getParamValue (pGateLen) * 0.01;

    if (clock.takeReset (in[1].left))
    {
        // After a reset, step 0 plays without a draw, since chance is rolled in advanceStep().
        currentStep = 0;
        pendulumForward = true;
        chance.reset();
    }
    // Steps may be turned down during play: at step 12 of a pattern cut to 8, the index goes back
    // to 0 before advanceStep() works with it.
    if (currentStep >= steps)
        currentStep = 0;

    const bool cabled = inputConnected[0];
    if (clock.advances (cabled, in[0].left, tempo, getParamValue (pDivision), sampleRate))
        advanceStep (steps, direction);
    // Must follow advances(): a new step may have drawn another hit count, and gate() stores the
    // cable's level, which would hide a rising edge from a tick() that came after it.
    const bool gate = clock.gate (cabled, in[0].left, chance.ratchetHits, g);

    shownStep.store (currentStep, std::memory_order_relaxed);

    const float pitch = getParamValue (firstPitchParam + currentStep);
    const bool gateSwitch = getParamValue (firstGateParam + currentStep) > 0.5f;
    const float target = (gate && gateSwitch && chance.stepPlays) ? 1.0f : 0.0f;
    // At 48 kHz the level moves by 1/24 per sample, so a gate opens over 24 samples. The pitch is
    // not ramped and changes even on a step that rests.
    gateLevel = rampGate (gateLevel, target, sampleRate);

    out[0] = { pitch / 60.0f, pitch / 60.0f };
    out[1] = { gateLevel, gateLevel };
}

std::unique_ptr<juce::Component> StepSeqModule::createExtraContentComponent()
{
    return std::make_unique<StepSeqDisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (StepSeqModule, makeStepSeqInfo)
