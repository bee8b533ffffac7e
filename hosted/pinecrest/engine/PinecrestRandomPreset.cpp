/*
 * Supplies the lists the random-preset registry offers and turns a chosen kind, engine and seed
 * into a patch. rollRandomPreset writes straight into the processor's live state, and
 * saveRandomPreset serialises that same state, so a save takes whatever the state holds at that
 * moment. The record built by randomPresetGenerator is registered by the initialiser of a constant
 * at the end.
 */
#include "hosted/pinecrest/engine/PinecrestRandomPreset.h"

#include "hosted/pinecrest/engine/PinecrestGenerator.h"
#include "hosted/pinecrest/engine/PinecrestOriginalGenerator.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/engine/PinecrestTransfer.h"

namespace brvl_pinecrest
{
brimvale::plugins::randompreset::Lists randomPresetLists()
{
    brimvale::plugins::randompreset::Lists lists;
    const int n = (int) getSoundTypes().size();
    for (int i = 0; i < n; ++i)
    {
        lists.kinds.add (getSoundTypes()[(size_t) i].name);
        lists.kindHeadings.add (soundTypeDescription (i));
    }
    lists.kinds.addArray ({ "Keys", "FX", "Drum", "Anything", "Super Random" });
    lists.kindHeadings.addArray ({ "From the Alpha presets", "", "", "Surprise", "" });
    // The added kinds sit at n to n + 4, so n + 3 is "Anything". rollRandomPreset and
    // originalModeForExtraKind decode kinds by this position, so the order must change in all
    // three places together.
    lists.defaultKind = n + 3;
    lists.engines = { "Native", "Original" };
    lists.defaultEngine = 0;
    return lists;
}

int originalModeForExtraKind (int d)
{
    switch (d)
    {
        case 0: return 2;
        case 1: return 5;
        case 2: return 6;
        case 3: return 0;
        default: return -1;
    }
}

juce::String rollRandomPreset (juce::AudioProcessor& processor, int kind, int, int engine, unsigned seed)
{
    auto* pinecrest = dynamic_cast<PinecrestAudioProcessor*> (&processor);
    if (pinecrest == nullptr)
        return {};
    auto& state = pinecrest->state;
    if (auto* e = state.getParameter (ids::engine))
        e->setValueNotifyingHost (engine == 1 ? 1.0f : 0.0f);

    std::uint64_t random = seed;
    const int n = (int) getSoundTypes().size();
    const int d = kind - n;
    juce::String name;
    if (engine == 1)
    {
        // A mode still at -1 after this choice sends the roll through the native generator and the
        // transfer.
        int mode = -1;
        if (d < 0)
        {
            const auto& type = getSoundTypes()[(size_t) juce::jlimit (0, n - 1, kind)].name;
            mode = type == "Bass" ? 1 : type == "Lead" ? 3 : type == "Pad" ? 4 : -1;
        }
        else
            mode = originalModeForExtraKind (d);
        if (mode >= 0)
            name = generateOriginalPatch (state, random, (unsigned) mode);
        else
        {
            // The native side is captured before the generator overwrites it and put back only
            // after the transfer has read the result; restoring earlier would transfer the old
            // sound.
            const auto nativeSide = captureEngineParameters (processor, EngineSide::native);
            name = generateNativePatch (state, d < 0 ? kind : n + 1, random);
            transferNativeToOriginal (state);
            restoreEngineParameters (nativeSide);
        }
    }
    else if (d < 0 || d >= 3)
        name = generateNativePatch (state, d < 0 ? kind : (d == 3 ? n : n + 1), random);
    else
    {
        const auto originalSide = captureEngineParameters (processor, EngineSide::original);
        name = generateOriginalPatch (state, random, (unsigned) originalModeForExtraKind (d));
        transferOriginalToNative (state);
        restoreEngineParameters (originalSide);
    }
    PinecrestAudioProcessor::setPatchName (state, name);
    return name;
}

bool saveRandomPreset (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& out)
{
    auto* pinecrest = dynamic_cast<PinecrestAudioProcessor*> (&processor);
    if (pinecrest == nullptr)
        return false;
    // An empty name keeps the patch name already in the state.
    if (name.isNotEmpty())
        PinecrestAudioProcessor::setPatchName (pinecrest->state, name);
    stateToBinary (pinecrest->state, out);
    return out.getSize() > 0;
}

brimvale::plugins::randompreset::Generator randomPresetGenerator()
{
    return { ids::pinecrest, "Pinecrest", randomPresetLists, rollRandomPreset, "pcpreset", saveRandomPreset };
}
} // namespace brvl_pinecrest

namespace
{
// No code refers to this constant by name; its initialiser does the work while statics are set up.
// In a static library the linker may drop an otherwise unreferenced object file, and the
// registration with it.
const bool pinecrestRandomPresetRegistration
    = brimvale::plugins::randompreset::registerGenerator (brvl_pinecrest::randomPresetGenerator());
} // namespace
