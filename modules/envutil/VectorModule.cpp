/*
 * Mixes four stereo inputs by the position of a dot and sends the four shares out as control
 * signals. Each voice has its own gliding dot, and one extra slot past the voices serves the
 * global path; both paths end in mix. Resets put a dot straight on its target, and mix then moves
 * it a step per call, computes the shares and publishes the position for the pad to draw.
 */
#include "modules/envutil/VectorModule.h"
#include "engine/ModuleRegistry.h"

#include <cmath>

using namespace brimvale;

namespace
{
// These indices must keep the order in which makeVectorInfo lists its parameters, inputs and
// outputs.
enum VectorParam { pX, pY, pGlide };
enum VectorInput { inA, inB, inC, inD };
enum VectorOutput { outAudio, outA, outB, outC, outD };

ModuleInfo makeVectorInfo()
{
    ModuleInfo info;
    info.id = "util.vector";
    info.name = "Vector";
    info.category = utilities;
    info.sortOrder = 0;
    info.description =
        "A joystick for four sources: X and Y place a dot in a square, and the square turned by 45 degrees inside it "
        "has A, B, C and D at its corners (left, top, right, bottom). On a corner only that one sounds, in the middle "
        "all four a quarter each. Mixes A..D In into Audio Out by those shares and sends the shares as modulation (A..D "
        "Out, 0..1). Cable LFOs or envelopes into X and Y to move the dot; drag it on the card.";

    auto unipolarOut = [] (const char* id, const char* name) {
        auto p = PortInfo::controlOut (id, name);
        p.unipolar = true;
        return p;
    };
    info.ports = { PortInfo::audioIn ("aIn", "A In"),       PortInfo::audioIn ("bIn", "B In"),
                   PortInfo::audioIn ("cIn", "C In"),       PortInfo::audioIn ("dIn", "D In"),
                   PortInfo::audioOut ("audioOut", "Audio Out"), unipolarOut ("aOut", "A Out"),
                   unipolarOut ("bOut", "B Out"),           unipolarOut ("cOut", "C Out"),
                   unipolarOut ("dOut", "D Out") };

    info.params = { ParamInfo ("x", "X", -1.0f, 1.0f, 0.0f, 0), ParamInfo ("y", "Y", -1.0f, 1.0f, 0.0f, 0),
                    ParamInfo ("glide", "Glide", 0.0f, 1000.0f, 5.0f, 0, "ms") };
    return info;
}
} // namespace

void VectorModule::setSlotToTarget (int slot) noexcept
{
    // Without knob values for X and Y there is no target to read, so the slot keeps its position.
    if (knobs.size() < 2)
        return;
    dotX[slot] = getParamValue (pX);
    dotY[slot] = getParamValue (pY);
}

void VectorModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // glideK depends on the sample rate. A value outside the knob's range makes the next mix
    // recompute it even if the knob has not moved.
    cachedGlideMs = -1.0f;
    reset();
}

void VectorModule::reset()
{
    // The bound is inclusive because globalSlot equals maxVoices, the last element of the dot
    // arrays.
    for (int s = 0; s <= globalSlot; ++s)
        setSlotToTarget (s);
}

// Starts the voice at the current target, so it does not glide in from where its previous note
// ended.
void VectorModule::resetVoice (int voice) { setSlotToTarget (voice); }

void VectorModule::process (const StereoFrame* in, StereoFrame* out) { mix (globalSlot, in, out); }

void VectorModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    mix (juce::jlimit (0, maxVoices - 1, voice), in, out);
}

void VectorModule::mix (int slot, const StereoFrame* in, StereoFrame* out) noexcept
{
    const float glideMs = getParamValue (pGlide);
    if (glideMs != cachedGlideMs)
    {
        cachedGlideMs = glideMs;
        // Share of the remaining distance covered per call: 5 ms at 48 kHz is 240 samples, giving
        // about 0.0042. Below 0.05 ms the dot jumps, which also avoids dividing by zero.
        glideK = glideMs < 0.05f ? 1.0f : 1.0f - std::exp (-1.0f / ((float) sampleRate * glideMs * 0.001f));
    }

    float& x = dotX[slot];
    float& y = dotY[slot];
    x += (juce::jlimit (-1.0f, 1.0f, getParamValue (pX)) - x) * glideK;
    y += (juce::jlimit (-1.0f, 1.0f, getParamValue (pY)) - y) * glideK;

    // For x = 0.5, y = 0 the shares are 0.0625, 0.1875, 0.5625 and 0.1875.
    const auto [a, b, c, d] = mixWeights (x, y);

    out[outAudio].left = a * in[inA].left + b * in[inB].left + c * in[inC].left + d * in[inD].left;
    out[outAudio].right = a * in[inA].right + b * in[inB].right + c * in[inC].right + d * in[inD].right;
    out[outA] = { a, a };
    out[outB] = { b, b };
    out[outC] = { c, c };
    out[outD] = { d, d };

    // All slots write this one pair, so with several voices the pad shows whichever was mixed
    // last.
    displayedX.store (x, std::memory_order_relaxed);
    displayedY.store (y, std::memory_order_relaxed);
}

BRIMVALE_REGISTER_MODULE (VectorModule, makeVectorInfo)
