#pragma once

// What every Lumaro wavetable fuzz target demands of a table that loaded:
// 1..257 frames, every sample finite, and a document that saves and loads
// back to the same text (a recording is saved as 16-bit audio once and as
// that audio ever after). Aborts otherwise.

#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <cmath>
#include <cstdlib>

namespace brimvale::fuzz
{
inline void checkLoadedWavetable (const brvl_lumaro::WavetableCreator& creator,
                                  const brvl_lumaro::MemoryFrameSink& sink)
{
    if (sink.frameCount < 1 || sink.frameCount > brvl_lumaro::kMaxWavetableFrames)
        std::abort();
    for (const auto& frame : sink.frames)
        for (float s : frame)
            if (! std::isfinite (s))
                std::abort();
    const auto saved = creator.stateToJson();
    brvl_lumaro::MemoryFrameSink again;
    brvl_lumaro::WavetableCreator reloaded (&again);
    if (! reloaded.jsonToState (saved) || reloaded.stateToJson().dump() != saved.dump())
        std::abort();
}
} // namespace brimvale::fuzz
