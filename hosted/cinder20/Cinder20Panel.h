#pragma once

// The patch panel: 35 jacks, 20 outputs and 15 inputs, and the cable record.

#include <array>
#include <cstddef>
#include <utility>

namespace brvl_cinder20
{
constexpr int numJacks = 35;
constexpr int maxCables = 17;

enum Jack
{
    jTotal, jMgTriOut, jShIn, jEspSignalIn, jShClock, jFreq, jMgRectOut, jShOut, jEspAmpOut, jExtSignalIn,
    jEg1Out, jEg1RevOut, jMvcaIn, jHpfCutoff, jMvcaControl, jEspBpfOut, jMvcaOut, jLpfCutoff, jEg1TrigIn,
    jPink, jEspFvOut, jInitialGain, jEg2RevOut, jWhite, jVco2CvIn, jVco12CvIn, jTrigIn, jWheel, jEspEnvOut,
    jSignalOut, jPhones, jKbdCvOut, jKbdTrigOut, jMomentarySw, jEspTrigOut
};

inline const char* jackName (int jack) noexcept
{
    static const char* names[numJacks] = {
        "TOTAL", "MG TRI OUT", "S&H IN", "ESP SIGNAL IN", "S&H CLOCK", "FREQ", "MG RECT OUT", "S&H OUT",
        "ESP AMP OUT", "EXT SIGNAL IN", "EG1 OUT", "EG1 REV OUT", "MVCA IN", "HPF CUTOFF", "MVCA CONTROL",
        "ESP BPF OUT", "MVCA OUT", "LPF CUTOFF", "EG1 TRIG IN", "PINK", "ESP F-V OUT", "INITIAL GAIN",
        "EG2 REV OUT", "WHITE", "VCO2 CV IN", "VCO1+2 CV IN", "TRIG IN", "WHEEL", "ESP ENV OUT", "SIGNAL OUT",
        "PHONES", "KBD CV OUT", "KBD TRIG OUT", "MOMENTARY SW", "ESP TRIG OUT"
    };
    return jack >= 0 && jack < numJacks ? names[jack] : "";
}

inline bool isInputJack (int jack) noexcept
{
    switch (jack)
    {
        case jTotal: case jShIn: case jEspSignalIn: case jShClock: case jFreq: case jExtSignalIn: case jMvcaIn:
        case jHpfCutoff: case jMvcaControl: case jLpfCutoff: case jEg1TrigIn: case jInitialGain: case jVco2CvIn:
        case jVco12CvIn: case jTrigIn: return true;
        default: return false;
    }
}

using Cable = std::pair<int, int>; // (output, input) once ordered

// (output, input) of two jacks, whichever order they came in; false unless
// both are jacks, differ, and exactly one is an input.
inline bool orderCable (int a, int b, Cable& ordered) noexcept
{
    if (a < 0 || a >= numJacks || b < 0 || b >= numJacks || a == b || isInputJack (a) == isInputJack (b))
        return false;
    ordered = isInputJack (a) ? Cable { b, a } : Cable { a, b };
    return true;
}

// What the voices play at most: every output to every input once (300).
// The panel adds 17; a longer list only comes from a file made by hand,
// and its cables past these are listed but not played.
constexpr int maxPlayedCables = 20 * 15;

// What the audio thread reads: for each input, the outputs patched into it,
// in cable order (list j is from[start[j]] .. from[start[j] + count[j] - 1]).
struct JackLists
{
    std::array<int, maxPlayedCables> from {};
    std::array<int, numJacks> start {};
    std::array<int, numJacks> count {};
    bool any = false;

    int output (int jack, int i) const noexcept { return from[(size_t) (start[(size_t) jack] + i)]; }

    void build (const Cable* cables, size_t size) noexcept
    {
        count.fill (0);
        any = false;
        auto played = [&] (auto&& each) {
            int used = 0;
            for (size_t k = 0; k < size && used < maxPlayedCables; ++k)
            {
                Cable ordered;
                if (! orderCable (cables[k].first, cables[k].second, ordered))
                    continue;
                each (ordered);
                ++used;
            }
        };
        played ([this] (const Cable& c) { ++count[(size_t) c.second]; });
        int at = 0;
        for (int j = 0; j < numJacks; ++j)
        {
            start[(size_t) j] = at;
            at += count[(size_t) j];
        }
        std::array<int, numJacks> filled {};
        played ([&] (const Cable& c) {
            auto& n = filled[(size_t) c.second];
            from[(size_t) (start[(size_t) c.second] + n++)] = c.first;
        });
        any = at > 0;
    }
};
} // namespace brvl_cinder20
