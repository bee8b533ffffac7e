// Feeds arbitrary bytes to Lumaro's readers of outside data: the three
// tuning file formats, the tuning state and the line shape state. A
// finding is a crash, a sanitizer report, a hang or a non-finite pitch.

#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/state/Tuning.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (size_t) brvl_lumaro::Tuning::kMaxFileBytes)
        return 0;
    const int kind = data[0] % 5;
    brvl_lumaro::Tuning tuning;
    juce::String error;
    juce::StringArray lines;
    // The same path as a file: the bytes become lines first.
    if (kind < 3 && ! brvl_lumaro::Tuning::linesFromBytes (data + 1, size - 1, lines, error))
        return 0;
    const std::string text ((const char*) data + 1, size - 1);
    switch (kind)
    {
        case 0: tuning.loadScalaLines (lines, error); break;
        case 1: tuning.loadKeyboardMapLines (lines, "fuzz", error); break;
        case 2: tuning.loadTunLines (lines, "fuzz", error); break;
        default:
        {
            const auto json = nlohmann::json::parse (text, nullptr, false);
            if (json.is_discarded())
                return 0;
            if (kind == 3)
                tuning.jsonToState (json);
            else
            {
                brvl_lumaro::LineGenerator line;
                line.jsonToState (json);
                for (int i = 0; i < line.getResolution() + 3; ++i)
                    if (! std::isfinite (line.getTable()[i]))
                        std::abort();
                line.stateToJson().dump();
            }
        }
    }
    for (int key = -2; key < 260; ++key)
        if (! std::isfinite (tuning.convertMidiNote (key)))
            std::abort();
    tuning.stateToJson().dump();
    return 0;
}
