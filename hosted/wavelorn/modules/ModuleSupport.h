#pragma once

// What the framework's module units share: the framework's names, the
// factory registration and a few small numeric helpers.

#include "hosted/wavelorn/model/ModuleFactory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace brvl_wavelorn::modulesupport
{
using brimvale::ModuleInfo;
using brimvale::moduleVoices;
using brimvale::ParamInfo;
using brimvale::PortInfo;
using brimvale::StereoFrame;
using brimvale::SynthModule;

constexpr double pi = 3.141592653589793;
constexpr float piF = 3.14159265f;

inline double frac (double x) noexcept
{
    const double r = x - std::floor (x);
    return std::isfinite (r) && r < 1.0 ? r : 0.0;
}

inline PortInfo audioIn (const char* id = "audioIn", const char* name = "Audio In")
{
    return PortInfo::input (id, name, 0);
}
inline PortInfo audioOut() { return PortInfo::output ("audioOut", "Audio Out", 0); }
inline PortInfo controlIn (const char* id, const char* name) { return PortInfo::input (id, name, 1); }
inline PortInfo modOut() { return PortInfo::output ("modOut", "Mod Out", 1); }

inline ModuleInfo describe (const char* id, const char* name, int category, int order, const char* description)
{
    ModuleInfo m;
    m.id = id;
    m.name = name;
    m.category = category;
    m.order = order;
    m.description = description;
    return m;
}

// The life cycle of a module that keeps state per voice: prepare stores the
// rate and resets, reset clears every voice.
class VoiceStateModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }
    void reset() override
    {
        for (int v = 0; v < moduleVoices; ++v)
            resetVoice (v);
    }
};

inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// Reads from a circular buffer `delay` samples behind the newest write at
// `writeIndex - 1`, interpolating linearly.
inline float readBehind (const std::vector<float>& line, int writeIndex, double delay) noexcept
{
    const int n = (int) line.size();
    double r = writeIndex - delay;
    while (r < 0.0)
        r += n;
    const int k = (int) r % n;
    const double f = r - std::floor (r);
    return (float) (line[(size_t) k] + (line[(size_t) ((k + 1) % n)] - line[(size_t) k]) * f);
}

} // namespace brvl_wavelorn::modulesupport
