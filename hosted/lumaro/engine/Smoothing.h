#pragma once

// Processors between the controls and the signal path: gliding values,
// the switch that bypasses an unmodulated control's modulation path, the
// output meter and the portamento glide.

#include "hosted/lumaro/engine/Operators.h"
#include "hosted/lumaro/engine/Value.h"

#include <vector>

namespace brvl_lumaro::rozoz
{
// Approaches its target with a 5 Hz one-pole, snaps once the float
// approach stalls, then switches itself off until the next set.
class SmoothValue : public Value
{
public:
    explicit SmoothValue (poly_float initial = 0.0f) : Value (initial, false), current (initial) {}

    Processor* clone() const override { return new SmoothValue (*this); }
    void process (int numSamples) override;
    void set (poly_float v) override;

    poly_float getCurrent() const { return current; }
    static float decayPerSample (int sampleRate);

private:
    poly_float current;
};

namespace cr
{
class SmoothValue : public rozoz::Value
{
public:
    explicit SmoothValue (poly_float initial = 0.0f) : rozoz::Value (initial, true), current (initial) {}

    Processor* clone() const override { return new SmoothValue (*this); }
    void process (int numSamples) override;

    poly_float getCurrent() const { return current; }

private:
    poly_float current;
};
} // namespace cr

// Output 0 carries the value; output 1 forwards the selected input's
// samples. Switched processors run only while a non-zero source is chosen.
class ValueSwitch : public cr::Value
{
public:
    explicit ValueSwitch (poly_float initial = 0.0f);

    Processor* clone() const override { return new ValueSwitch (*this); }
    void process (int) override {}
    void processInput (const poly_float*, int) override {}
    void reset (poly_lane_mask) override {}
    void inputsChanged() override {}
    void setOversampleAmount (int amount) override;
    void set (poly_float v) override;

    void addSwitchedProcessor (Processor* p) { switchedProcessors.push_back (p); }
    const std::vector<Processor*>& getSwitchedProcessors() const { return switchedProcessors; }
    int selectedIndex() const { return selected; }

private:
    void pointAtSelected();

    std::vector<Processor*> switchedProcessors;
    int selected = 0;
};

class PeakMeter : public Processor
{
public:
    PeakMeter() : Processor (1, 2, false) {}

    Processor* clone() const override { return new PeakMeter (*this); }
    void process (int numSamples) override;
    // Forgets the meter's history (peak, sums, held peak) and shows zero.
    void clear();

private:
    poly_float currentPeak, squareSum, peakMemory;
    uint32_t samplesSinceMemory[4] = { 0, 0, 0, 0 };
};

class PortamentoSlope : public Processor
{
public:
    enum { kTarget, kSource, kForce, kScale, kTime, kSlope, kVoiceEvent, kNotesHeld };
    PortamentoSlope() : Processor (8, 1, true) {}

    Processor* clone() const override { return new PortamentoSlope (*this); }
    void process (int numSamples) override;

private:
    poly_float position;
};
} // namespace brvl_lumaro::rozoz
