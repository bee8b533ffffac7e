// Loads the built VST3 bundles through JUCE's own VST3 hosting, the way a host would.

#include "../TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

namespace
{
juce::File bundleOf (const char* binaryPath)
{
    // <bundle>.vst3/Contents/x86_64-linux/<name>.so
    return juce::File (binaryPath).getParentDirectory().getParentDirectory().getParentDirectory();
}

struct BundleCase
{
    const char* binary;
    const char* name;
    const char* pluginCode;
    bool isInstrument;
};

const BundleCase bundleCases[] = {
    { BRIMVALE_INSTRUMENT_BINARY, "Brimvale Duzozud", "Bvsy", true },
    { BRIMVALE_EFFECT_BINARY, "Brimvale Duzozud FX", "Bvfx", false },
};

// The component's class id carries the manufacturer and plug-in codes.
bool factoryHasCodes (const char* binaryPath, const char* pluginCode)
{
    juce::DynamicLibrary lib;
    if (! lib.open (binaryPath))
        return false;
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto getFactory = (GetFactory) lib.getFunction ("GetPluginFactory");
    if (getFactory == nullptr)
        return false;
    auto* factory = getFactory();
    bool found = false;
    for (int i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        if (factory->getClassInfo (i, &info) != Steinberg::kResultOk)
            continue;
        const juce::String category (info.category);
        if (category != "Audio Module Class")
            continue;
        const auto* id = reinterpret_cast<const char*> (info.cid);
        found = juce::String (id + 8, 4) == "Bvln" && juce::String (id + 12, 4) == pluginCode;
    }
    factory->release();
    return found;
}
} // namespace

class PluginBundles : public ::testing::TestWithParam<BundleCase>
{
};

TEST_P (PluginBundles, LoadProcessAndRoundTripState)
{
    const auto& c = GetParam();
    const auto bundle = bundleOf (c.binary);
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    EXPECT_TRUE (factoryHasCodes (c.binary, c.pluginCode));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    ASSERT_EQ (found.size(), 1);
    const auto& desc = *found[0];
    EXPECT_EQ (desc.name, c.name);
    EXPECT_EQ (desc.isInstrument, c.isInstrument);
    EXPECT_EQ (desc.version, "6.3.0");
    EXPECT_TRUE (desc.category.contains (c.isInstrument ? "Instrument" : "Fx")) << desc.category;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (desc, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (plugin->acceptsMidi());

    const auto& params = plugin->getParameters();
    int dawMods = 0;
    for (auto* p : params)
        dawMods += p->getName (64).startsWith ("DAW Mod ") ? 1 : 0;
    EXPECT_EQ (dawMods, 24);

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int b = 0; b < 8; ++b)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    params[2]->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto second = format.createInstanceFromDescription (desc, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (state, again);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, PluginBundles, ::testing::ValuesIn (bundleCases),
                          [] (const auto& info) { return std::string (info.param.isInstrument ? "Instrument" : "Effect"); });

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    brimvale::test::useTemporarySettingsFolder();
    return RUN_ALL_TESTS();
}
