/*
 * Declares a processor that keeps its stage machine in four-lane members and a module that wraps
 * it with named controls. process picks one of two render paths, and both share the same helpers
 * and state, so a change to a helper affects both rates. The trigger input carries the stage to
 * enter as a number.
 */
#pragma once

// Delay-attack-hold-decay-sustain-release envelope with curve powers for
// attack, decay and release. Audio rate renders every sample and places
// note events at their exact sample; control rate gives one value a block.

#include "hosted/lumaro/engine/SynthModule.h"

#include <string>

namespace brvl_lumaro::rozoz
{
class Envelope : public Processor
{
public:
    enum Inputs { kDelay, kAttack, kAttackPower, kHold, kDecay, kDecayPower, kSustain, kRelease, kReleasePower, kTrigger, kNumInputs };
    enum Outputs { kValue, kPhase };
    // The numbers matter: triggers name a stage by value (2 attack, 5 release, 6 kill) and the
    // phase output adds them to the phase.
    enum Stage { kIdle, kDelaying, kAttacking, kHolding, kDecaying, kReleasing, kKilling };

    Envelope();
    Processor* clone() const override { return new Envelope (*this); }
    void process (int numSamples) override;

    void runAudioRate (int numSamples);
    void runControlRate (int numSamples);

    poly_float getStage() const { return stage; }
    poly_float getPhase() const { return phase; }

private:
    // One block's controls after clean-up; attackPower is already negated.
    struct Targets
    {
        poly_float attackPower, decayPower, releasePower, sustain;
        float delay[4], attack[4], hold[4], decay[4], release[4];
    };
    Targets readTargets() const;
    poly_lane_mask applyTrigger (poly_lane_mask mask, poly_float value, const Targets& t);
    void applyTransitions (const Targets& t);
    poly_float incrementsPerSample (const Targets& t) const;
    void renderSection (int start, int end, int numSamples, const Targets& t, poly_float increment);

    // stageStartValue is the level at the last accepted trigger and does not follow later stage
    // changes.
    poly_float stage, phase, value, stageStartValue;
    // Where the next audio-rate block's glides start.
    poly_float attackPowerState, decayPowerState, releasePowerState, sustainState;
};

class EnvelopeModule : public SynthModule
{
public:
    EnvelopeModule (const std::string& prefix, bool forceAudioRate);
    Processor* clone() const override { return new EnvelopeModule (*this); }
    void init() override;
    void markControlRate (bool controlRate) override;

    Envelope* getEnvelope() const { return envelope; }

private:
    std::string prefix;
    Envelope* envelope;
    bool forceAudioRate;
};
} // namespace brvl_lumaro::rozoz
