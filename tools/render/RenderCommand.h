#pragma once

// The render command's argument handling and messages, apart from main so the
// tests can run it. Call from the thread that owns the message manager.

#include <juce_core/juce_core.h>

#include <functional>

namespace brimvale::render
{
struct Console
{
    std::function<void (const juce::String&)> out; // standard output
    std::function<void (const juce::String&)> err; // standard error
};

// Runs brimvale-render with `args` (without the program name); returns the
// exit code: 0 done, 1 the render failed, 2 bad arguments.
int runRenderCommand (const juce::StringArray& args, const Console& console);
} // namespace brimvale::render
