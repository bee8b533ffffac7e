#pragma once

// While set on a thread, processors built there skip their heavy default
// content (the sampler's second of noise); the canvas sampler sets it
// around building a module whose sample it replaces at once.

namespace brvl_lumaro::rozoz
{
bool isLightConstruction();

class ScopedLightConstruction
{
public:
    ScopedLightConstruction();
    ~ScopedLightConstruction();
    ScopedLightConstruction (const ScopedLightConstruction&) = delete;
    ScopedLightConstruction& operator= (const ScopedLightConstruction&) = delete;

private:
    bool previous;
};
} // namespace brvl_lumaro::rozoz
