/*
 * Passes one host automation value, picked by a claimed slot number, to the output port.
 * setHostParameterSlot stores the slot in an atomic, and process and getSubtitle read it from
 * there. Until a valid slot has been granted, the output is 0 and the subtitle says off.
 */
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeDawModInfo()
{
    ModuleInfo info;
    info.id = "util.dawmod";
    info.name = "DAW Mod";
    info.description =
        "A modulation source the host automates: each instance claims one of 24 \"DAW Mod\" automation "
        "parameters and shows its number in its title bar. Output is the host parameter's raw 0..1 value "
        "- patch DC Offset after it (Gain 2, Offset -1) for a bipolar sweep.";
    info.category = utilities;
    info.sortOrder = 21;
    auto out = PortInfo::controlOut ("modOut", "Mod Out");
    out.unipolar = true;
    info.ports = { out };

    // The claimed host parameter (number - 1), -1 for none; saved so a reloaded
    // patch keeps its numbering. The compile rewrites it.
    ParamInfo slot ("slot", "Slot", -1.0f, (float) (numDawModParams - 1), -1.0f, 9, {}, false, 1.0f);
    slot.hidden = true;
    slot.modulatable = false;
    slot.noMutation = true;
    info.params.push_back (slot);
    return info;
}
} // namespace

class DawModModule : public brimvale::SynthModule
{
public:
    // Called with the slot the last compile granted, when the audio thread takes that graph.
    void setHostParameterSlot (int slot) override
    {
        // Anything out of range becomes -1, so the readers need to test only the sign before using
        // the slot as an index. Relaxed order is enough because no other data is published with
        // the number.
        claimedSlot.store (slot >= 0 && slot < numDawModParams ? slot : -1, std::memory_order_relaxed);
    }

    juce::String getSubtitle() const override
    {
        const int slot = claimedSlot.load (std::memory_order_relaxed);
        // Slots count from 0 but are shown from 1, so slot 0 reads as 1.
        return slot < 0 ? juce::String (" (off)") : " " + juce::String (slot + 1);
    }

    void process (const StereoFrame*, StereoFrame* out) override
    {
        const int slot = claimedSlot.load (std::memory_order_relaxed);
        // The value table may be null, in which case the output is silent even with a slot
        // claimed.
        const float v = slot >= 0 && dawModValues != nullptr ? dawModValues[slot] : 0.0f;
        out[0] = { v, v };
    }

    int getClaimedSlot() const noexcept { return claimedSlot.load (std::memory_order_relaxed); }

private:
    std::atomic<int> claimedSlot { -1 };
};

BRIMVALE_REGISTER_MODULE (DawModModule, makeDawModInfo)
