/*
 * Declares arithmetic nodes for a processor graph, with fast power, logarithm and decibel helpers
 * that work on four lanes at once. The node classes derive from Operator, which takes their input
 * count and rate flag and decides again whether they run when inputsChanged is called. A node's
 * work is done in process, one block per call, and a macro supplies that declaration together with
 * clone. The classes in cr pass true for controlRate and reuse several names from the outer
 * namespace, so the namespace decides which Add or Interpolate is meant.
 */
#pragma once

// Small arithmetic processors for control chains and signal paths. An
// operator stays disabled until one of its inputs is connected.

#include "hosted/lumaro/engine/Processor.h"

namespace brvl_lumaro::rozoz
{
// Polynomial 2^x, log2 x and dB-to-gain on all four lanes.
poly_float fastPow2 (poly_float x);
poly_float fastLog2 (poly_float x);
// The factor is log2(10) / 20, which turns decibels into a power of two: 20 dB gives 2^3.3219, a
// gain of 10, and 0 dB gives 1.
inline poly_float decibelsToGain (poly_float db) { return fastPow2 (db * 0.1660964f); }
// The factor is 1 / ln 2, so e^x becomes a power of two.
inline poly_float fastExp (poly_float x) { return fastPow2 (x * 1.442695f); }

// Lanes whose reset source carries the note-on trigger value 2.
inline poly_lane_mask resetLanes (const Output* resetSource)
{
    // The comparison is exact and made per lane, so one voice can reset while its neighbours play
    // on. The source is dereferenced untested and must not be null.
    return poly_lane_mask::equal (resetSource->triggerValue, 2.0f);
}

class Operator : public Processor
{
public:
    Operator (int numInputs, int numOutputs = 1, bool controlRate = false);

    // ModulationSum, SmoothMultiply and StereoEncoder override this with true, and SmoothVolume
    // inherits that. A new operator whose members follow one voice's signal needs the same
    // override.
    bool needsPerVoiceCopy() const override { return false; }
    void setEnabled (bool enabled) override;
    void inputsChanged() override { updateEnabled(); }

    bool isExternallyEnabled() const { return externallyEnabled; }

protected:
    void updateEnabled();

    bool externallyEnabled = true;
};

// clone goes through the copy constructor, so a copy starts with the current member values. A
// subclass has to use the macro again or write its own clone; otherwise cloning it would yield
// only the base class. The process it declares still needs a definition for each class.
#define BRVL_LUMARO_OPERATOR(Name)                                  \
    Processor* clone() const override { return new Name (*this); } \
    void process (int numSamples) override;

class Add : public Operator
{
public:
    Add() : Operator (2) {}
    BRVL_LUMARO_OPERATOR (Add)
};

class Multiply : public Operator
{
public:
    Multiply() : Operator (2) {}
    BRVL_LUMARO_OPERATOR (Multiply)
};

class Square : public Operator
{
public:
    Square() : Operator (1) {}
    BRVL_LUMARO_OPERATOR (Square)
};

// NaN samples come out as the clamp of 0.
class Clamp : public Operator
{
public:
    Clamp (float mn = -1.0f, float mx = 1.0f) : Operator (1), minimum (mn), maximum (mx) {}
    BRVL_LUMARO_OPERATOR (Clamp)

private:
    // The limits also apply to the 0 that replaces a NaN: with limits 1 and 2 a NaN sample comes
    // out as 1.
    float minimum, maximum;
};

class Interpolate : public Operator
{
public:
    // The enumerators are input indices and must agree with the count given to Operator. The
    // version in cr takes three inputs and has no reset.
    enum { kFrom, kTo, kFraction, kReset };
    Interpolate() : Operator (4) {}
    BRVL_LUMARO_OPERATOR (Interpolate)

private:
    poly_float fraction;
};

class BilinearInterpolate : public Operator
{
public:
    BilinearInterpolate() : Operator (6) {}
    BRVL_LUMARO_OPERATOR (BilinearInterpolate)
};

class VariableAdd : public Operator
{
public:
    // With the default of 0 the node starts without inputs, and they have to be added before it
    // has anything to sum.
    explicit VariableAdd (int numInputs = 0) : Operator (numInputs) {}
    BRVL_LUMARO_OPERATOR (VariableAdd)
};

// The modulation sum of a control: input 0 is the voice reset, sources
// follow from input 1. Control-rate sources ramp across the block,
// audio-rate sources are added sample by sample.
class ModulationSum : public Operator
{
public:
    ModulationSum();
    BRVL_LUMARO_OPERATOR (ModulationSum)
    bool needsPerVoiceCopy() const override { return true; }

private:
    // Carried from block to block, since a ramp needs the value where the last one ended. Voices
    // sharing one object would overwrite each other's.
    poly_float controlSum;
};

class SmoothMultiply : public Operator
{
public:
    enum { kAudio, kGain, kReset };
    SmoothMultiply() : Operator (3) {}
    BRVL_LUMARO_OPERATOR (SmoothMultiply)
    bool needsPerVoiceCopy() const override { return true; }

protected:
    // Protected so that SmoothVolume, which works out its gain in its own process, can share the
    // ramp and the multiplier.
    void applyGain (poly_float gain, int numSamples);

    poly_float multiplier;
};

class SmoothVolume : public SmoothMultiply
{
public:
    explicit SmoothVolume (float maxDb) : maxDb (maxDb) {}
    // Repeated although the base class has it: without it a clone would be a plain SmoothMultiply
    // and lose maxDb.
    BRVL_LUMARO_OPERATOR (SmoothVolume)

private:
    float maxDb;
};

class StereoEncoder : public Operator
{
public:
    enum { kAudio, kAmount, kMode };
    StereoEncoder() : Operator (3) {}
    BRVL_LUMARO_OPERATOR (StereoEncoder)
    bool needsPerVoiceCopy() const override { return true; }

private:
    poly_float cosGain, sinGain;
    float rotationSign = -1.0f;
};

// A frequency from a free rate, a tempo division or a MIDI note.
class TempoChooser : public Operator
{
public:
    enum { kFrequency, kTempoIndex, kBeatsPerSecond, kSync, kMidi, kKeytrackTranspose, kKeytrackTune };
    // The modes are numbered 0 to 4 in this order, so one inserted in the middle renumbers those
    // after it.
    enum SyncMode { kSeconds, kTempo, kDottedTempo, kTripletTempo, kKeytrack };
    TempoChooser() : Operator (7, 1, true) {}
    BRVL_LUMARO_OPERATOR (TempoChooser)

    static float tempoRatio (float tempoIndex);
};

namespace cr
{
class Add : public Operator
{
public:
    Add() : Operator (2, 1, true) {}
    BRVL_LUMARO_OPERATOR (Add)
};

class Multiply : public Operator
{
public:
    Multiply() : Operator (2, 1, true) {}
    BRVL_LUMARO_OPERATOR (Multiply)
};

class Interpolate : public Operator
{
public:
    Interpolate() : Operator (3, 1, true) {}
    BRVL_LUMARO_OPERATOR (Interpolate)
};

class BilinearInterpolate : public Operator
{
public:
    BilinearInterpolate() : Operator (6, 1, true) {}
    BRVL_LUMARO_OPERATOR (BilinearInterpolate)
};

class VariableAdd : public Operator
{
public:
    VariableAdd() : Operator (0, 1, true) {}
    BRVL_LUMARO_OPERATOR (VariableAdd)
};

class LowerBound : public Operator
{
public:
    explicit LowerBound (float bound = 0.0f) : Operator (1, 1, true), bound (bound) {}
    BRVL_LUMARO_OPERATOR (LowerBound)

private:
    float bound;
};

// Powers of max(x, 0), with or without an offset added afterwards.
class Power : public Operator
{
public:
    // The exponent selects a case and 0 means the square root, not x^0. With exponent 2 and offset
    // 1, an input of 3 gives 10, while -3 is first raised to 0 and gives 1.
    Power (int exponent, float offset) : Operator (1, 1, true), exponent (exponent), offset (offset) {}
    BRVL_LUMARO_OPERATOR (Power)
    int getExponent() const { return exponent; }
    float getOffset() const { return offset; }

private:
    int exponent; // 2, 3, 4; 0 for the square root
    float offset;
};
// These types only fix the exponent and offset and inherit process from Power. Each overrides
// clone so that a copy keeps its own type.
struct Square : Power { Square() : Power (2, 0.0f) {} Processor* clone() const override { return new Square (*this); } };
struct Cube : Power { Cube() : Power (3, 0.0f) {} Processor* clone() const override { return new Cube (*this); } };
struct Quart : Power { Quart() : Power (4, 0.0f) {} Processor* clone() const override { return new Quart (*this); } };
struct Quadratic : Power { explicit Quadratic (float o) : Power (2, o) {} Processor* clone() const override { return new Quadratic (*this); } };
struct Cubic : Power { explicit Cubic (float o) : Power (3, o) {} Processor* clone() const override { return new Cubic (*this); } };
struct Quartic : Power { explicit Quartic (float o) : Power (4, o) {} Processor* clone() const override { return new Quartic (*this); } };
struct Root : Power { explicit Root (float o) : Power (0, o) {} Processor* clone() const override { return new Root (*this); } };

class ExponentialScale : public Operator
{
public:
    ExponentialScale (float mn, float mx, float base = 2.0f, float offset = 0.0f)
        : Operator (1, 1, true), minimum (mn), maximum (mx), base (base) {}
    BRVL_LUMARO_OPERATOR (ExponentialScale)

private:
    float minimum, maximum, base;
};
} // namespace cr

#undef BRVL_LUMARO_OPERATOR
} // namespace brvl_lumaro::rozoz
