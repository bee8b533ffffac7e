#pragma once

// Plays the shared sample for two voices at once: pitched by note,
// transpose and tune (optionally quantised), one-shot, looping or
// bouncing, from the start or a random point, with level and pan.

#include "hosted/lumaro/engine/Processor.h"
#include "hosted/lumaro/engine/Sample.h"

#include <memory>

namespace brvl_lumaro::rozoz
{
class SampleSource : public Processor
{
public:
    enum Inputs { kReset, kNote, kKeytrack, kLevel, kRandomPhase, kTranspose, kTransposeQuantize, kTune, kLoop, kBounce,
                  kPan, kVoiceTag, kNumInputs };
    enum Outputs { kRaw, kLevelled, kNumOutputs };

    SampleSource();
    SampleSource (const SampleSource& other);
    Processor* clone() const override { return new SampleSource (*this); }
    void process (int numSamples) override;

    void setSample (std::shared_ptr<Sample> s) { sample = std::move (s); }
    const std::shared_ptr<Sample>& getSample() const { return sample; }
    // Where playback is: (voice tag & 15) + 1 + 0.9 × position / length.
    cr::Output* getPositionOutput() const { return position.get(); }
    int getLevelRead (int lane) const { return levelRead[lane & 3]; }
    poly_float getIncrement() const { return increment; }

private:
    std::shared_ptr<Sample> sample;
    std::shared_ptr<cr::Output> position;
    RandomGenerator random { 0.0f, 1.0f };
    poly_float panGain, increment;
    int lastQuantizeMask = 0;
    poly_float lastQuantized;
    int positionIndex[4] = {};
    float fraction[4] = {};
    bool backwards[4] = {};
    int levelRead[4] = {};
};
} // namespace brvl_lumaro::rozoz
