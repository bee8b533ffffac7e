/*
 * Declares a router that does the sweep and a synth module that holds a pointer to it. The router
 * fetches its audio from input kAudio when process is called and passes it on to processInput,
 * while the module's processInput is handed the audio directly. The per-lane phase words stay in
 * the router between blocks.
 */
#pragma once

// The phaser effect: a triangle LFO in fixed point sweeps the phaser
// filter's cutoff around a centre pitch, left and right offset in phase,
// crossfaded with the dry signal.

#include "hosted/lumaro/engine/SynthModule.h"

#include <memory>

namespace brvl_lumaro::rozoz
{
class Phaser : public ProcessorRouter
{
public:
    enum { kAudio, kMix, kRate, kFeedback, kCenter, kModDepth, kPhaseOffset, kBlend, kNumInputs };

    Phaser();

    // A null clone makes the copying constructor of ProcessorRouter put this very object in the
    // copy's order.
    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override { processInput (inputBuffer (kAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void init() override;
    void reset (poly_lane_mask) override {}
    void resetAll() override;
    void setSampleRate (int rate) override;
    void setOversampleAmount (int amount) override;

    // The mask keeps the index inside the four words: lane 5 writes lane 1.
    void setPhaseWord (int lane, uint32_t word) { phase[lane & 3] = word; }
    uint32_t getPhaseWord (int lane) const { return phase[lane & 3]; }
    const Output* getCutoff() const { return cutoff.get(); }
    Processor* getFilter() const { return filter; }

private:
    std::unique_ptr<Output> cutoff;
    Processor* filter = nullptr;
    poly_float mix, modDepth, phaseOffset;
    uint32_t phase[4] = { 0, 0, 0, 0 };
};

class PhaserModule : public SynthModule
{
public:
    explicit PhaserModule (const Output* beatsPerSecond) : SynthModule (0, 2), beatsPerSecond (beatsPerSecond) {}

    // The copy gets the same phaser pointer, so both modules drive one Phaser.
    Processor* clone() const override { return new PhaserModule (*this); }
    void init() override;
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override {}
    // phaser is null after construction and must be set before this runs.
    void resetAll() override { phaser->resetAll(); }
    void setSampleRate (int rate) override;
    void setEnabled (bool enabled) override;
    void alignToTime (double seconds) override;

    Phaser* getPhaser() const { return phaser; }

private:
    const Output* beatsPerSecond;
    Phaser* phaser = nullptr;
};
} // namespace brvl_lumaro::rozoz
