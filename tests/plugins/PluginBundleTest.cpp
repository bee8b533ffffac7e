// Loads the built VST3 bundles through JUCE's own VST3 hosting, the way a host would.

#include "../SignalTestSupport.h"
#include "../TestSupport.h"
#include "BundleTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

namespace
{
using brimvale::test::bundleOf;
using brimvale::test::hostStateCarrying;

// Each row runs every TEST_P below once; isInstrument also picks the expectations that differ
// between the two bundles.
struct BundleCase
{
    // Path of the library file itself: factoryHasCodes opens it directly, while bundleOf turns it
    // into the bundle directory that gets scanned.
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
    // Closes the library when it goes out of scope, so the factory has to be released before the
    // function returns.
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
        // A factory can list other classes too, such as edit controllers; only the audio class is
        // compared.
        const juce::String category (info.category);
        if (category != "Audio Module Class")
            continue;
        // The id is 16 raw bytes without a terminator, hence the explicit length of 4. For the
        // instrument, bytes 8 to 11 read "Bvln" and bytes 12 to 15 read "Bvsy".
        const auto* id = reinterpret_cast<const char*> (info.cid);
        found = juce::String (id + 8, 4) == "Bvln" && juce::String (id + 12, 4) == pluginCode;
    }
    factory->release();
    return found;
}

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
    // Refers into found, which must stay alive until the second instance is created from it near
    // the end.
    const auto& desc = *found[0];
    EXPECT_EQ (desc.name, c.name);
    EXPECT_EQ (desc.isInstrument, c.isInstrument);
    // A literal, so it has to change together with the plug-in's version.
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
    // The instrument has a MIDI output bus, the effect none.
    EXPECT_EQ (plugin->producesMidi(), c.isInstrument);

    const auto& params = plugin->getParameters();
    int dawMods = 0;
    for (auto* p : params)
        dawMods += p->getName (64).startsWith ("DAW Mod ") ? 1 : 0;
    EXPECT_EQ (dawMods, 24);

    // The Init patch, handed over as the host's state: the instrument plays
    // A4 for a held note, the effect passes a 440 Hz input through.
    {
        // The constructor argument is true for the effect. JUCE's hosted VST3 instance expects
        // state in its own envelope, not the processor's raw bytes, so these go through
        // hostStateCarrying first.
        BrimvaleZuzaderAudioProcessor init (! c.isInstrument);
        init.initialisePatch();
        juce::MemoryBlock initState;
        init.getStateInformation (initState);
        const auto hosted = hostStateCarrying (initState);
        plugin->setStateInformation (hosted.getData(), (int) hosted.getSize());
    }
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Sent once and never released, so the note is held through all 40 blocks. MIDI note 69 is A4,
    // 440 Hz, the same pitch the effect gets as a sine.
    if (c.isInstrument)
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    std::vector<float> left;
    for (int b = 0; b < 40; ++b)
    {
        // Processing is in place: without this the instrument would receive its previous output as
        // input.
        buffer.clear();
        // The phase runs on across blocks: sample 0 of block 1 uses index 512. Restarting it in
        // each block would add jumps that disturb the frequency measurement.
        if (! c.isInstrument)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0
                                                                      * (b * 512 + i) / 48000.0));
        // Read before processBlock, which may rewrite the buffer.
        const int given = midi.getNumEvents();
        plugin->processBlock (buffer, midi);
        // The block's MIDI is left as it came: the instrument's MIDI output
        // carries the held note on, the effect's shell passes nothing on.
        if (b == 0)
        {
            // Has to be an ASSERT, because the lines below dereference midi.begin().
            ASSERT_EQ (midi.getNumEvents(), c.isInstrument ? given : 0);
            if (c.isInstrument)
            {
                const auto echoed = (*midi.begin()).getMessage();
                EXPECT_TRUE (echoed.isNoteOn());
                EXPECT_EQ (echoed.getNoteNumber(), 69);
                EXPECT_EQ ((*midi.begin()).samplePosition, 0);
            }
        }
        // The instrument leaves the note-on in the buffer; uncleared, it would be sent again with
        // the next block.
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        // Only the left channel is collected for the peak and pitch checks; the right one is just
        // checked for finite samples. In all, 40 blocks of 512 give 20480 samples, about 0.43 s.
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    EXPECT_GT (brimvale::test::peakOf (left, 4800), 0.05f) << "the bundle is silent";
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (left, 48000.0, 4800), 440.0, 1.0);

    params[2]->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // A fresh instance, since reading the state back from the first one would succeed even if
    // setStateInformation did nothing. These bytes came from a hosted instance, so they need no
    // wrapping.
    auto second = format.createInstanceFromDescription (desc, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Compares byte for byte, so saving must be deterministic: anything that varies between two
    // saves of equal settings fails here.
    EXPECT_EQ (state, again);
    plugin->releaseResources();
}

// A host automating "DAW Mod 3" of the bundle moves the knob that a patch,
// carried in the host state, routes it to: DAW Mod (slot 3) -> depth 0.5 onto
// a DC Offset's -1..1 offset -> Audio Out, so the output is the host value.
TEST_P (PluginBundles, HostAutomationReachesAPatchedKnob)
{
    juce::MemoryBlock state;
    {
        BrimvaleZuzaderAudioProcessor source (! GetParam().isInstrument);
        {
            // The inner scope ends the batch before getStateInformation reads the patch.
            const BrimvaleZuzaderAudioProcessor::EditBatch batch (source);
            source.clearPatch();
            const int mod = source.addModule ("util.dawmod", 0, 0);
            const int dc = source.addModule ("util.dcoffset", 200, 0);
            const int out = source.addModule ("io.audioOut", 400, 0);
            ASSERT_GT (mod, 0);
            ASSERT_GT (dc, 0);
            ASSERT_GT (out, 0);
            // The slot value counts from 0, so 2 is the parameter named "DAW Mod 3", at index 2 of
            // the host's list.
            source.setModuleParameter (mod, "slot", 2.0f);
            // The offset range is 2 wide, so depth 0.5 adds 0.5 * 2 * value: a host value of 0.75
            // gives an offset of 0.75.
            ASSERT_TRUE (source.addParamCable (mod, "modOut", dc, "offset", 0.5f));
            ASSERT_TRUE (source.addCable (dc, "modOut", out, "audioIn"));
        }
        source.getStateInformation (state);
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundleOf (GetParam().binary).getFullPathName());
    ASSERT_EQ (found.size(), 1);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    const auto hosted = hostStateCarrying (state);
    plugin->setStateInformation (hosted.getData(), (int) hosted.getSize());
    plugin->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Input and MIDI are empty, so whatever comes out is made by the patch.
    auto render = [&] {
        buffer.clear();
        plugin->processBlock (buffer, midi);
    };
    // Baseline: the host value has not been moved yet, so the offset and the output are 0.
    render();
    EXPECT_LT (buffer.getMagnitude (0, 256), 1.0e-6f);

    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 3);
    ASSERT_EQ (params[2]->getName (64), "DAW Mod 3");
    // Going up and then down shows that the output follows the value in both directions.
    for (float value : { 0.75f, 0.25f })
    {
        params[2]->setValueNotifyingHost (value);
        // Only the second block is checked, which leaves the first one for the change to arrive;
        // after it, every sample must sit at the value.
        render();
        render();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), value, 1.0e-5f) << value << ", channel " << ch << ", sample " << i;
    }

    // Another host parameter is not routed anywhere.
    params[0]->setValueNotifyingHost (1.0f);
    // The output stays at 0.25, the last value of the loop; a mix-up of slots would move it.
    render();
    EXPECT_NEAR (buffer.getSample (0, 100), 0.25f, 1.0e-5f);
    plugin->releaseResources();
}

// The test name comes from isInstrument alone. GoogleTest requires unique names, so another row
// with the same flag would need a different naming scheme.
INSTANTIATE_TEST_SUITE_P (Deliverables, PluginBundles, ::testing::ValuesIn (bundleCases),
                          [] (const auto& info) { return std::string (info.param.isInstrument ? "Instrument" : "Effect"); });

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Sets up JUCE's message manager on this thread, which creating plug-in instances relies on;
    // it must outlive RUN_ALL_TESTS.
    juce::ScopedJuceInitialiser_GUI juceInit;
    brimvale::test::useTemporarySettingsFolder();
    return RUN_ALL_TESTS();
}
