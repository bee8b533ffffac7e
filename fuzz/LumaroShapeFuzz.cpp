// Feeds arbitrary bytes to Lumaro's LFO shape reader as a shape file's
// text. A finding is a crash, a sanitizer report, a hang, a refused text
// that changed the shape, or a read shape that renders a value that is not
// finite or does not read back the same.

#include "hosted/lumaro/interface/sections/LfoSection.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    brvl_lumaro::LineGenerator shape;
    shape.initTriangle();
    shape.render();
    const auto before = shape.stateToJson();
    if (! brvl_lumaro::LfoSection::applyShapeText (std::string ((const char*) data, size), shape))
    {
        if (shape.stateToJson() != before)
            std::abort();
        return 0;
    }
    shape.render();
    for (int i = 0; i <= 64; ++i)
        if (! std::isfinite (shape.valueAtPhase ((float) i / 64.0f)))
            std::abort();
    brvl_lumaro::LineGenerator again;
    if (! again.jsonToState (shape.stateToJson()) || again.stateToJson() != shape.stateToJson())
        std::abort();
    return 0;
}
