// Feeds arbitrary text to the groove box's card modules' saved texts: the
// sequencer's pattern and lane sounds, and a drum lane's curve and sample
// name lines. A finding is a crash, a sanitizer report, a hang, a saved text
// that does not read back to itself, a curve outside its rules, or a block
// that does not sound finite.

#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosted/bayrhythm/modules/BayrhythmModules.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace brvl_bayrhythm;

template <typename T>
std::unique_ptr<T> make (const char* typeId)
{
    auto module = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<T*> (module.get());
    if (typed == nullptr)
        std::abort();
    module.release();
    std::unique_ptr<T> owned (typed);
    owned->prepare (48000.0);
    owned->beginBlock();
    return owned;
}

// One module of each kind for the whole run, never destroyed: JUCE's
// singletons go with the process.
BayrhythmSequencerModule& sequencer()
{
    static auto* s = [] {
        auto made = make<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
        made->setParameter ("run", 1.0f);
        return made.release();
    }();
    return *s;
}

BayrhythmDrumModule& drum()
{
    static auto* d = make<BayrhythmDrumModule> ("plugin.bayrhythm.openhat").release();
    return *d;
}

template <typename T>
void requireReadsBackItself (const char* typeId, const juce::String& saved)
{
    auto other = make<T> (typeId);
    other->restoreExtraState (saved);
    if (other->saveExtraState() != saved)
        std::abort();
}

void requireFinite (const StereoFrame* frames, int n)
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (frames[i].left) || ! std::isfinite (frames[i].right))
            std::abort();
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto seq = make<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    folder.getChildFile ("sequencer").replaceWithText (seq->saveExtraState());
    auto lane = make<BayrhythmDrumModule> ("plugin.bayrhythm.openhat");
    lane->setCurve (Curve::makePreset (2));
    folder.getChildFile ("drum").replaceWithText (lane->saveExtraState() + "kick");
    folder.getChildFile ("lanes").replaceWithText ("x;m1,2,99,,-3,0123");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    // A saved text reaches a module from a patch read through the checked
    // UTF-8 path, never as raw bytes.
    const auto text = textFromUntrustedBytes (data, size);

    auto& seq = sequencer();
    seq.restoreExtraState (text);
    requireReadsBackItself<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer", seq.saveExtraState());
    for (int lane : seq.laneModels)
        if (lane < 0 || lane > 13)
            std::abort();

    auto& d = drum();
    d.restoreExtraState (text);
    requireReadsBackItself<BayrhythmDrumModule> ("plugin.bayrhythm.openhat", d.saveExtraState());
    const auto curve = d.getCurve();
    if (curve.count < 2 || curve.count > Curve::maxPoints)
        std::abort();
    for (int i = 0; i < curve.count; ++i)
        if (! std::isfinite (curve.x[i]) || ! std::isfinite (curve.y[i]) || (i > 0 && curve.x[i] < curve.x[i - 1]))
            std::abort();

    // The sequencer's gates strike the drum for a short run.
    StereoFrame gates[numLanes], in[3] {}, out[2];
    seq.beginBlock();
    d.beginBlock();
    for (int i = 0; i < 256; ++i)
    {
        seq.process (nullptr, gates);
        requireFinite (gates, numLanes);
        in[0] = gates[4];
        in[1] = gates[3];
        d.process (in, out);
        requireFinite (out, 2);
    }
    return 0;
}
