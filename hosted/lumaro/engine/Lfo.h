#pragma once

// The shaped LFO: plays a drawn line shape as a looping or one-shot
// modulation with six note behaviours, phase offset, stereo spread,
// delay, fade-in and smoothing. One value a block always; every sample
// as well when it runs at audio rate.

#include "hosted/lumaro/engine/SynthModule.h"

#include <memory>
#include <string>

namespace brvl_lumaro
{
class LineGenerator;
}

namespace brvl_lumaro::rozoz
{
class SynthLfo : public Processor
{
public:
    enum Inputs { kFrequency, kPhase, kUnused, kNoteTrigger, kSyncType, kSmoothMode, kFadeTime, kSmoothTime, kStereoPhase,
                  kDelayTime, kNoteCount, kNumInputs };
    enum Outputs { kValue, kOscPhase, kOscFrequency, kNumOutputs };
    enum SyncType { kTrigger, kSync, kEnvelope, kSustainEnvelope, kLoopPoint, kLoopHold, kNumSyncTypes };

    explicit SynthLfo (LineGenerator* shape);
    Processor* clone() const override { return new SynthLfo (*this); }
    void process (int numSamples) override;
    void alignToTime (double seconds) { *syncTime = seconds; }

    // The shape's value at a position 0..1; positions outside (or NaN) read its ends.
    static float lookUp (const LineGenerator& shape, float position);

private:
    struct Controls
    {
        float frequency[4], offset[4], fadeTime[4], smoothTime[4], delay[4];
        int syncType;
        bool smooth;
    };
    Controls readControls() const;
    void applyNotes (const Controls& c, poly_lane_mask& noteOn, poly_lane_mask& eventLanes);
    void renderAudioRate (int n, const Controls& c, poly_lane_mask noteOn, poly_lane_mask eventLanes);
    void evaluateControlRate (int n, const Controls& c);

    bool wasControlRate = true;
    poly_float crTime, crFade, crSmoothed, crPhase;
    poly_float time, fade, smoothed, phase, lastOffset;
    poly_lane_mask held;
    poly_lane_int eventOffset;
    poly_float triggerTime;
    LineGenerator* lineGenerator;
    std::shared_ptr<double> syncTime;
};

class LfoModule : public SynthModule
{
public:
    enum Inputs { kNoteTrigger, kNoteCount, kMidi };

    LfoModule (const std::string& prefix, LineGenerator* shape, const Output* beatsPerSecond);
    Processor* clone() const override { return new LfoModule (*this); }
    void init() override;
    void markControlRate (bool controlRate) override;
    void alignToTime (double seconds) override { lfo->alignToTime (seconds); }

    SynthLfo* getLfo() const { return lfo; }

private:
    std::string prefix;
    SynthLfo* lfo;
    const Output* beatsPerSecond;
};
} // namespace brvl_lumaro::rozoz
