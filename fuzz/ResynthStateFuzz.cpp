// Feeds arbitrary bytes to the spectral resynthesis edit-list reader, the way
// a patch hands it its state text. A finding is a crash, a sanitizer report,
// a hang, runaway memory, a non-finite number read in, an edit list past
// what the editor can make, or a text that does not read back to itself once
// written.

#include "engine/PatchFiles.h"
#include "modules/spectral/ResynthEditText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace brimvale::spectral;
    const auto state = readEditState (textFromUntrustedBytes (data, size));
    auto finite = [] (float x) { return std::isfinite (x); };
    // Never more than the editor could have made.
    if ((int) state.edits.size() > maxEdits || outlinePointsOf (state.edits) > maxOutlinePointsInList
        || regionsOf (state.edits) > maxRegionsInList)
        std::abort();
    for (const auto& e : state.edits)
    {
        if ((int) e.regions.size() > maxRegionsPerEdit)
            std::abort();
        for (const auto& r : e.regions)
            if ((int) r.outline.size() > maxOutlinePoints)
                std::abort();
        if (! finite (e.amount) || ! finite (e.amount2))
            std::abort();
        for (const auto& r : e.regions)
            if (! finite (r.t0) || ! finite (r.t1) || ! finite (r.f0) || ! finite (r.f1)
                || (r.hasOutline() && r.outline.size() < 3))
                std::abort();
        describeEdit (e);
    }
    const auto text = writeEditState (state);
    if (writeEditState (readEditState (text)) != text)
        std::abort();
    return 0;
}
