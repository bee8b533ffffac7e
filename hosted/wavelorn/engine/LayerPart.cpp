#include "hosted/wavelorn/engine/LayerPart.h"

#include "hosted/wavelorn/model/ModuleFactory.h"

#include <cstdlib>

namespace brvl_wavelorn
{
namespace
{
const char* const rackTypes[LayerPart::numRackSlots] = { "fx.lornwavedistortion", "fx.phaser",         "fx.chorus",
                                                         "fx.adelaysr",           "fx.reverb",         "fx.tapewobble",
                                                         "filter.formant",        "filter.combfilter", "fx.voxmire",
                                                         "fx.granulation",        "fx.stereowidth" };
} // namespace

LayerPart::LayerPart (bool native) : nativeRack (native) {}

LayerPart::~LayerPart() = default;

void LayerPart::createEffectModules()
{
    auto& factory = ModuleFactory::instance();
    for (int s = 0; s < numRackSlots; ++s)
        if (hasRackSlot ((RackSlot) s))
            rack[s] = factory.createInstance (rackTypes[s]);
    for (int s = 0; s < numRackSlots; ++s)
        if (hasRackSlot ((RackSlot) s) && rack[s] == nullptr)
        {
            juce::Logger::writeToLog (
                "FATAL: Wavelorn could not create one of its effect modules - a module is probably "
                "missing from the build.");
            std::abort();
        }
    // Every module runs fully wet: the chain does the mixing.
    rack[tape]->setParameter ("hiss", 0.0f);
    rack[tape]->setParameter ("dropouts", 0.0f);
    rack[tape]->setParameter ("dryWet", 100.0f);
    if (nativeRack)
        rack[delay]->setParameter ("dryWet", 100.0f);
    rack[reverb]->setParameter ("dryWet", 100.0f);
    rack[vowel]->setParameter ("dryWet", 100.0f);
    rack[comb]->setParameter ("dryWet", 100.0f);
    rack[comb]->setParameter ("blend", 100.0f);
    rack[distortion]->setParameter ("level", 1.0f);
    rack[distortion]->setParameter ("dryWet", 100.0f);
    rack[vocoder]->setParameter ("level", 4.0f);
    rack[granulator]->setParameter ("window", 2.0f);
    rack[granulator]->setParameter ("dryWet", 100.0f);
}

void LayerPart::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& m : rack)
        if (m != nullptr)
            m->prepare (newSampleRate);
    reset();
}

void LayerPart::reset()
{
    for (auto& m : rack)
        if (m != nullptr)
            m->reset();
    voiceCount = 0;
    currentVoice = -1;
    lastSerial = 0;
    settleCount = 0;
    smoothed = {};
    fadeCounter = 0;
    directSum = scaledSum = {};
    usesOwnParams = false;
}

void LayerPart::beginBlock() noexcept
{
    for (auto& m : rack)
        if (m != nullptr)
            m->beginBlock();
}

// The chain itself belongs to the effect section; until it runs here a part
// passes its voices through unchanged.
void LayerPart::processEffects (bool, float&, float&) noexcept {}

void LayerPart::copyEffectValues (const LayerParams&) noexcept {}

} // namespace brvl_wavelorn
