#pragma once

// A patch in memory played offline as the render command does (strict, one
// second), with half a second of A4: the Pinecrest and PinecrestFX tests
// that compare a card with its split.

#include "CardRenderSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"

namespace PinecrestTest
{
inline brimvale::test::RenderedA4 renderPatchOfA4 (BrimvaleZuzaderAudioProcessor& patch)
{
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("p.brim");
    if (! patch.savePatchFile (file))
    {
        brimvale::test::RenderedA4 failed;
        failed.error = "the patch could not be saved";
        return failed;
    }
    return brimvale::test::renderHalfSecondOfA4 (file, true, 1.0);
}
} // namespace PinecrestTest
