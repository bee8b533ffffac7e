#pragma once

// The small callables Lumaro's canvas modules give their cards: the
// oscillator card's wave-shape view and seed dice, the LFO cards' shape
// views and the text conversions of parameters built from Lumaro's value
// descriptions. Each callable holds a weak reference to its module and
// does nothing once the module is gone. Display callables never wait on
// the module's engine lock; the seed setter does, so tables change
// between audio blocks.

#include "hosted/lumaro/engine/SynthOscillator.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace lumaropatch
{
// What the callables reach of a canvas module: its engine lock and knobs.
class CardModule
{
public:
    virtual ~CardModule() { masterReference.clear(); }
    virtual float getKnobValue (int index) const = 0;

    juce::SpinLock engineLock;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (CardModule)
};

class LumaroPatchOscModule : public CardModule
{
public:
    LumaroPatchOscModule() : wavetable (std::make_shared<brvl_lumaro::rozoz::Wavetable> (257)) {}
    float getKnobValue (int index) const override
    {
        return index >= 0 && index < (int) knobs.size() ? knobs[(size_t) index] : 0.0f;
    }

    std::vector<float> knobs;
    std::shared_ptr<brvl_lumaro::rozoz::Wavetable> wavetable;
    int seed = 0;
    std::vector<brvl_lumaro::rozoz::SynthOscillator*> engines;
};

// Poly (0) and mono (1) LFO cards.
template <int kind>
class LfoModule : public CardModule
{
public:
    float getKnobValue (int) const override { return 0.0f; }
    brvl_lumaro::LineGenerator shape;
};

using ShapeSource = std::function<bool (std::vector<float>&)>;

// A curve of `count` values resampled to the 160 points of a shape view;
// true when a point changed.
bool resampleShape160 (const float* values, int count, std::vector<float>& points);

ShapeSource oscillatorWaveShape (LumaroPatchOscModule& module, int waveFrameIndex);
template <int kind>
ShapeSource lfoShape (LfoModule<kind>& module);

struct SeedDiceCallbacks
{
    std::function<bool()> enabled;
    std::function<void (int)> setSeed;
    std::function<int()> getSeed;
};
SeedDiceCallbacks seedDice (LumaroPatchOscModule& module, int morphTypeIndex);

// Texts of a value: the general pair of a description (with the unit text
// the parameter builder picks), and the note-to-frequency pair of cutoffs
// and centres.
juce::String unitTextFor (const brvl_lumaro::ValueDetails& details);
bool showsFrequency (const brvl_lumaro::ValueDetails& details);
juce::String valueToText (const brvl_lumaro::ValueDetails& details, const juce::String& unit, double value);
double textToValue (const brvl_lumaro::ValueDetails& details, const juce::String& text);
juce::String noteToFrequencyText (double note);
double frequencyTextToNote (const juce::String& text);
} // namespace lumaropatch
