// Feeds arbitrary bytes to Lumaro's skin reader as a skin file's text. A
// finding is a crash, a sanitizer report, a hang, a skin holding a value
// that is not finite or lies outside the value limit, or a read skin that
// does not read back the same.

#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) brvl_lumaro::Skin::kMaxFileBytes)
        return 0;
    brvl_lumaro::Skin skin;
    const juce::String text = juce::String::fromUTF8 ((const char*) data, (int) size);
    // A document that fails part way keeps what it had read: either way
    // every value is finite and within the limit.
    const bool read = skin.jsonTextToState (text);
    for (int id = 0; id < brvl_lumaro::Skin::kNumValues; ++id)
    {
        const float v = skin.getValue (id);
        if (! std::isfinite (v) || std::abs (v) > brvl_lumaro::Skin::kValueLimit)
            std::abort();
    }
    if (! read)
        return 0;
    brvl_lumaro::Skin again;
    if (! again.jsonTextToState (skin.stateToString()) || ! (again == skin))
        std::abort();
    return 0;
}
