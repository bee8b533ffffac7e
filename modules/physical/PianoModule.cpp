/*
 * Registers a piano whose Model knob swaps the whole voicing table, built on the descriptor and
 * model shared by the piano types. At the start of a block the knob is rounded and compared with
 * the voicing last loaded, and only a change calls setVoicing. The base class then renders the
 * voices, and a trim follows it when Hard is loaded.
 */
#include "engine/ModuleRegistry.h"
#include "modules/physical/PianoVoicings.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
ModuleInfo makePianoModuleInfo()
{
    auto info = makePianoInfo (
        "osc.piano", "Piano",
        "A physical model of a piano - a felt hammer thrown at stiff, coupled unison strings, a radiating soundboard, a "
        "case thump and felt dampers - in three voicings, each measured on a recording: Model Felt is a muted felt "
        "upright (dark, soft, close), Mid a brighter felt piano, Hard a piano with hard hammers (a short, stiff blow and "
        "bright, ringing strings).",
        15, true, 30.0f, 3);
    for (auto& p : info.params)
        p.column += 1;
    auto model = ParamInfo::makeChoice ("model", "Model", { "Felt", "Mid", "Hard" }, 1, 0, 2);
    model.modulatable = false;
    info.params.push_back (model);
    auto trim = addOutputTrimParam (-6.5f);
    trim.id = "hardTrim";
    trim.name = "Hard Trim";
    info.params.push_back (trim);
    return info;
}
} // namespace

// The browser's piano: Model picks the Felt, Mid or Hard voicing at block
// start; Hard Trim levels the louder Hard voicing.
class PianoModule : public PianoModel
{
public:
    // Mid is loaded here and `loaded` starts at 1 to match; if they disagreed, beginBlock could
    // skip a voicing that was not in place.
    PianoModule() : PianoModel (getMidVoicing().data()) {}

    void beginBlock() override
    {
        const int wanted = juce::jlimit (0, 2, (int) std::lround (knobs[(size_t) pModel]));
        if (wanted == loaded)
            return;
        loaded = wanted;
        setVoicing ((wanted == 0 ? getFeltVoicing() : wanted == 1 ? getMidVoicing() : getHardVoicing()).data());
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        PianoModel::processVoice (voice, in, out);
        if (loaded == 2)
        {
            const float trim = getParamValue (pHardTrim);
            out[0].left *= trim;
            out[0].right *= trim;
        }
    }

private:
    // makePianoInfo fills indices 0 to 14, so the parameters pushed after it land at 15 and 16.
    static constexpr int pModel = 15, pHardTrim = 16;
    int loaded = 1;
};

BRIMVALE_REGISTER_MODULE (PianoModule, makePianoModuleInfo)
