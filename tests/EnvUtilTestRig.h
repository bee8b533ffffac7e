/*
 * Creates a module by type id, prepares it and keeps the input and output frames it works on.
 * Tests set parameters and connections, write input frames, then run one sample per call, globally
 * or for one voice. Input frames keep their values between calls until a test changes them. The
 * rig does not call beginBlock itself.
 */
#pragma once

// Drives one module directly, sample by sample, the way the engine does.

#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brimvale::test
{
struct ModuleRig
{
    explicit ModuleRig (const juce::String& typeId, double rate = 48000.0)
        : module (createModule (getModuleRegistry(), typeId))
    {
        // A constructor cannot use the ASSERT macros, so the failure is recorded and the frames
        // stay empty; the bool conversion then gives false.
        if (module == nullptr)
        {
            ADD_FAILURE() << "type " << typeId << " is not registered";
            return;
        }
        in.resize ((size_t) module->getNumInputFrames());
        out.resize ((size_t) module->getNumOutputFrames());
        module->prepare (rate);
    }

    explicit operator bool() const { return module != nullptr; }

    ModuleRig& set (const char* id, float value)
    {
        EXPECT_GE (module->findParamIndex (id), 0) << id;
        module->setParameter (id, value);
        return *this;
    }

    ModuleRig& connect (const char* portId, bool connected = true)
    {
        const int index = module->info->getInputIndex (portId);
        EXPECT_GE (index, 0) << portId;
        module->inputConnected[index] = connected;
        return *this;
    }

    StereoFrame& input (const char* portId) { return in[(size_t) module->info->getInputIndex (portId)]; }
    const StereoFrame& output (const char* portId) const { return out[(size_t) module->info->getOutputIndex (portId)]; }

    // Returns a reference to the first output frame, which the next step overwrites.
    const StereoFrame& step()
    {
        module->process (in.data(), out.data());
        return out[0];
    }

    const StereoFrame& stepVoice (int voice)
    {
        module->processVoice (voice, in.data(), out.data());
        return out[0];
    }

    void note (int voice, int note = 60, float velocity = 1.0f, bool retrigger = false)
    {
        module->noteOn (voice, note, retrigger);
        module->setVelocity (voice, velocity);
    }

    std::unique_ptr<brimvale::SynthModule> module;
    std::vector<StereoFrame> in, out;
};
} // namespace brimvale::test
