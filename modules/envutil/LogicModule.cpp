/*
 * Compares the left channels of two inputs and passes the yes or no to a per-voice state object,
 * whose value goes out on both channels. process is voice 0 of processVoice, so both share the
 * same state. evaluate holds no state and decides each sample from its arguments alone.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/EnvUtilBlocks.h"

namespace
{
ModuleInfo makeLogicInfo()
{
    ModuleInfo info;
    info.id = "util.logic";
    info.name = "Logic";
    info.description =
        "Combines two gate or mod signals with boolean and comparison operations, outputting a clean 0/1 "
        "that can gate audio directly. A In and B In want gates. A Clock AND a Euclid, or the XOR of two "
        "clocks, is where generative rhythms come from.";
    info.category = utilities;
    info.sortOrder = 18;
    auto out = PortInfo::controlOut ("modOut", "Mod Out");
    out.unipolar = true;
    info.ports = { PortInfo::controlIn ("aIn", "A In"), PortInfo::controlIn ("bIn", "B In"), out };
    info.params.push_back (
        ParamInfo::makeChoice ("op", "Operation", { "AND", "OR", "XOR", "NAND", "NOR", "A > B", "NOT A" }, 0, 0, 2));
    return info;
}
} // namespace

class LogicModule : public brimvale::SynthModule
{
public:
    // Gates count above 0.5; "A > B" compares the raw values.
    static bool evaluate (int op, float aValue, float bValue) noexcept
    {
        // The threshold is strict, so exactly 0.5 counts as off. With A at 0.3 and B at 0.2, AND
        // gives false because neither is a gate, while A > B gives true.
        const bool a = aValue > 0.5f, b = bValue > 0.5f;
        // The cases follow the order of the Operation choices, so a new operation has to go at the
        // same place in both. An unknown number gives false.
        switch (op)
        {
            case 0: return a && b;
            case 1: return a || b;
            case 2: return a != b;
            case 3: return ! (a && b);
            case 4: return ! (a || b);
            case 5: return aValue > bValue;
            case 6: return ! a;
            default: return false;
        }
    }

    void reset() override
    {
        for (auto& v : levels)
            v.reset();
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const bool result = evaluate ((int) getParamValue (0), in[0].left, in[1].left);
        // The index is clamped, so an out-of-range voice number shares the nearest valid slot.
        // resetVoice ignores such a number instead.
        const float v = levels[(size_t) juce::jlimit (0, maxVoices - 1, voice)].next (result, sampleRate);
        out[0] = { v, v };
    }

    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            levels[(size_t) voice].reset();
    }

private:
    std::array<brimvale::envutil::LogicVoice, maxVoices> levels {};
};

BRIMVALE_REGISTER_MODULE (LogicModule, makeLogicInfo)
