#pragma once

// Constant values (every control is one) and the one-block delays that the
// router puts into cycles.

#include "hosted/lumaro/engine/Processor.h"

namespace brvl_lumaro::rozoz
{
class Value : public Processor
{
public:
    explicit Value (poly_float initial = 0.0f, bool controlRate = false);

    Processor* clone() const override { return new Value (*this); }
    void process (int numSamples) override;
    void setOversampleAmount (int amount) override;
    virtual void set (poly_float v);

    poly_float getValue() const { return value; }

protected:
    void fillOutput();

    poly_float value;
};

namespace cr
{
class Value : public rozoz::Value
{
public:
    explicit Value (poly_float initial = 0.0f) : rozoz::Value (initial, true) {}
    Processor* clone() const override { return new Value (*this); }
};
} // namespace cr

// Audio-rate delay by one block, through a 128-sample ring.
class Feedback : public Processor
{
public:
    static constexpr int kRingSize = 128;

    explicit Feedback (bool controlRate = false) : Processor (1, 1, controlRate) {}

    Processor* clone() const override { return new Feedback (*this); }
    // Records the input block.
    void process (int numSamples) override;
    // Writes the last n recorded samples to the output (before the
    // router's children run).
    virtual void writeStoredOutput (int numSamples);

    int getWriteIndex() const { return writeIndex; }

protected:
    poly_float ring[kRingSize];
    int writeIndex = 0;
};

namespace cr
{
// Control-rate delay by one block: the value the source had in the
// previous block. This is what breaks a cycle.
class Feedback : public rozoz::Feedback
{
public:
    Feedback() : rozoz::Feedback (true) {}

    Processor* clone() const override { return new Feedback (*this); }
    void process (int) override { lastValue = inputValue (0); }
    void reset (poly_lane_mask) override;
    void writeStoredOutput (int) override { outputBuffer (0)[0] = lastValue; }

private:
    poly_float lastValue;
};
} // namespace cr
} // namespace brvl_lumaro::rozoz
