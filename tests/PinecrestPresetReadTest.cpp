// Reading a preset file for the blend: a saved ".pcpreset" (binary) blends
// with a Ridgeline program, a text one is refused, and the processor that
// plays is never touched while the file is read.

#include "PinecrestTestRig.h"
#include "TestSupport.h"
#include "hosted/pinecrest/interface/PinecrestCommands.h"

using namespace PinecrestTest;
using namespace brvl_pinecrest;

namespace
{
// Stands in for the editor without showing anything: it owns the processor the commands act on and
// logs both kinds of status text in one list, so the latest message is the last entry.
struct StatusView : EditorView
{
    PinecrestAudioProcessor processor;
    juce::StringArray status;
    PinecrestAudioProcessor& getProcessor() override { return processor; }
    void showStatus (const juce::String& t) override { status.add (t); }
    bool hasOriginalPanel() const override { return true; }
    void showOriginalStatus (const juce::String& t) override { status.add (t); }
    int getFactorySelection() const override { return 0; }
    void setFactorySelection (int, bool) override {}
    void refreshControls() override {}
};

// Counts value changes and gesture starts on the processor it listens to. Gesture ends and general
// processor changes are not counted, so only parameter traffic shows up.
struct PinecrestPresetReadCountingListener : juce::AudioProcessorListener
{
    int changes = 0, gestures = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
};
} // namespace

TEST (PinecrestPresetRead, APcpresetBlendsWithAnFxpAndNothingLiveMovesWhileReading)
{
    brimvale::test::TemporaryFolder tmp;
    StatusView maker;
    set (maker.processor, ids::engine, 1);
    // Three waves keep the sources apart: 7 in the saved preset, 21 in the program and 3 in the
    // processor that plays. A 7 in the live processor can then only come from the preset.
    set (maker.processor, originalWaveId (0, false), 7);
    const auto preset = tmp.folder.getChildFile ("Warm.pcpreset");
    writePinecrestPresetFile (maker, preset);
    ASSERT_TRUE (preset.existsAsFile());

    OriginalPatch other;
    other.osc1WaveA = 21;
    const auto bytes = writeOriginalFxp (other, "Other");
    const auto fxp = tmp.folder.getChildFile ("Other.fxp");
    ASSERT_TRUE (fxp.replaceWithData (bytes.data(), bytes.size()));

    StatusView view;
    set (view.processor, ids::engine, 1);
    set (view.processor, originalWaveId (0, false), 3);
    PinecrestPresetReadCountingListener listener;
    // The listener joins after the two settings above and leaves right after the read, so its
    // counts cover the read alone and both must stay 0.
    view.processor.addListener (&listener);
    const auto read = readPresetAsOriginalPatch (view.processor, preset);
    view.processor.removeListener (&listener);
    ASSERT_TRUE (read.ok) << read.message;
    EXPECT_EQ (read.patch.osc1WaveA, 7);
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (listener.gestures, 0);
    EXPECT_EQ ((int) plain (view.processor, originalWaveId (0, false)), 3);

    // Here the live processor is meant to change: its wave goes from 3 to the preset's 7, and its
    // name joins the names of the two files.
    blendExternalPresets (view, preset, fxp, [] { return false; });
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (view.processor.state), "Warm x Other");
    EXPECT_EQ ((int) plain (view.processor, originalWaveId (0, false)), 7);
    EXPECT_EQ (view.status[view.status.size() - 1], "BLEND: WARM X OTHER");

    // The same state written as text XML is not a preset, for the blend as
    // for LOAD, and the blend with it changes nothing.
    juce::MemoryBlock state;
    // The saved state is XML inside JUCE's binary wrapper. Unwrapping it and writing the bare XML
    // gives a file with the same content and the right extension but no wrapper, so only the
    // format can cause the refusal.
    maker.processor.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    const auto text = tmp.folder.getChildFile ("Text.pcpreset");
    ASSERT_TRUE (xml->writeTo (text));
    const auto fromText = readPresetAsOriginalPatch (view.processor, text);
    EXPECT_FALSE (fromText.ok);
    EXPECT_FALSE (fromText.message.empty());
    // The name left by the first blend is the reference: a refused blend must report the file and
    // leave both this name and the wave 7 in place.
    const auto blended = PinecrestAudioProcessor::getPatchName (view.processor.state);
    blendExternalPresets (view, text, fxp, [] { return false; });
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (view.processor.state), blended);
    EXPECT_EQ (view.status[view.status.size() - 1], juce::String ("BLEND: COULD NOT READ TEXT.PCPRESET"));
    EXPECT_EQ ((int) plain (view.processor, originalWaveId (0, false)), 7);
}
