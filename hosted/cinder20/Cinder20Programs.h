#pragma once

// A Cinder20 sound: name, the 62 normalised values, cables and the kept
// effect section of outside program files; the Init program and the factory bank.

#include "hosted/cinder20/Cinder20Panel.h"
#include "hosted/cinder20/Cinder20Params.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace brvl_cinder20
{
constexpr int effectSectionBytes = 592;

struct Cinder20Program
{
    juce::String name { "Init" };
    std::array<float, numParameters> values {};
    std::vector<Cable> cables;
    juce::MemoryBlock effects;
};

void makeInitProgram (Cinder20Program& program);
Cinder20Program makeOverrideProgram (const juce::String& name, std::initializer_list<std::pair<int, float>> values,
                                     std::initializer_list<Cable> cables);
const std::vector<Cinder20Program>& getWholeFactoryPrograms();
std::vector<Cinder20Program> makeFactoryPrograms();

// The "Cinder20Preset" element; the reader keeps the Init value of any
// parameter whose text is not a finite number.
std::unique_ptr<juce::XmlElement> writeProgramXml (const Cinder20Program& program, bool withEffects);
bool readProgramXml (const juce::XmlElement& element, Cinder20Program& program, bool withEffects);
} // namespace brvl_cinder20
