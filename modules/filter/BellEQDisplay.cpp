/*
 * Shows the three-bell EQ as draggable dots over its response curve and turns mouse gestures into
 * parameter writes. A press stores the dot under the pointer in selected, a drag writes that
 * band's frequency and gain, and release sets selected back to -1. The wheel instead hit-tests on
 * its own and changes Q without touching selected. Coordinate mapping is left to belleq::Plane,
 * and each mouse handler does nothing once the module is gone.
 */
#include "modules/filter/BellEQDisplay.h"
#include "modules/filter/BellEQModule.h"

namespace brimvale
{
namespace
{
// Built anew from the current size on each call, so a resize needs no cached geometry to be
// updated.
belleq::Plane planeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }
} // namespace

BellEQDisplay::BellEQDisplay (SynthModule& m) : module (&m) { startTimer (50); }

BellEQDisplay::~BellEQDisplay() = default;

// The cast also yields null when the weak reference is empty, so callers need just one check.
BellEQModule* BellEQDisplay::getModule() const { return dynamic_cast<BellEQModule*> (module.get()); }

float BellEQDisplay::frequencyToX (double frequency) const noexcept { return planeOf (*this).frequencyToX (frequency); }

double BellEQDisplay::xToFrequency (float x) const noexcept { return planeOf (*this).xToFrequency (x); }

float BellEQDisplay::gainToY (double gainDb) const noexcept { return planeOf (*this).gainToY (gainDb); }

juce::Point<int> BellEQDisplay::bandPosition (int band) const
{
    auto* m = getModule();
    if (m == nullptr || band < 0 || band >= BellEQModule::numBands)
        return { -1, -1 };
    return { (int) frequencyToX (m->getKnobValue (freqParamId (band))),
             (int) gainToY (m->getKnobValue (gainParamId (band))) };
}

int BellEQDisplay::bandAt (juce::Point<int> position) const
{
    if (getModule() == nullptr)
        return -1;
    return belleq::Plane::bandAt (position, [this] (int n) { return bandPosition (n); });
}

juce::String BellEQDisplay::paramAt (juce::Point<int> position)
{
    const int band = bandAt (position);
    return band >= 0 ? freqParamId (band) : juce::String();
}

// Only frequency ids match a dot, mirroring paramAt; a gain or Q id yields { -1, -1 }.
juce::Point<int> BellEQDisplay::positionOf (const juce::String& paramId)
{
    for (int n = 0; n < BellEQModule::numBands; ++n)
        if (freqParamId (n) == paramId)
            return bandPosition (n);
    return { -1, -1 };
}

void BellEQDisplay::paint (juce::Graphics& g)
{
    if (auto* m = getModule())
        planeOf (*this).paint (
            g, [m] (double f) { return m->responseDb (f); }, [this] (int n) { return bandPosition (n); }, selected,
            true);
}

void BellEQDisplay::edited()
{
    if (refreshControlsExceptHeld)
        refreshControlsExceptHeld();
    repaint();
}

void BellEQDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (getModule() == nullptr || e.mods.isRightButtonDown())
        return;
    // A press that misses the dots stores -1, which makes the following drag a no-op.
    selected = bandAt (e.getPosition());
    repaint();
}

void BellEQDisplay::mouseDrag (const juce::MouseEvent& e)
{
    auto* m = getModule();
    if (m == nullptr || e.mods.isRightButtonDown() || selected < 0)
        return;
    const auto [frequency, gain] = planeOf (*this).dragTarget (e.position);
    // The qualified name calls SynthModule's own setParameter and bypasses virtual dispatch.
    m->SynthModule::setParameter (freqParamId (selected), frequency);
    m->SynthModule::setParameter (gainParamId (selected), gain);
    edited();
}

void BellEQDisplay::mouseUp (const juce::MouseEvent&)
{
    if (getModule() == nullptr)
        return;
    selected = -1;
    repaint();
}

void BellEQDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const int band = bandAt (e.getPosition());
    if (band < 0)
        return;
    const float q = belleq::Plane::wheelQ (m->getKnobValue (qParamId (band)), wheel.deltaY);
    m->SynthModule::setParameter (qParamId (band), q);
    edited();
}
} // namespace brimvale
