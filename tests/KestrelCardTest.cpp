// The Kestrel card: its registrations, the example patch playing A4 at 440 Hz
// through the render command, and the card's state: a bit-exact round trip,
// and damaged states that leave the sound that was there.

#include "KestrelTestRig.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brimvale::test;

// The card is reachable by two keys: "plugin.kestrel" in the module registry and plain "kestrel"
// in the hosted-processor factory. Both must lead to the same plugin, and the cast proves the
// factory built the real class, not just something with the same name.
TEST (KestrelCard, RegistersItsCardAndProcessor)
{
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.kestrel");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.name, "Kestrel");
    auto processor = brimvale::plugins::createHostedProcessor ("kestrel", 48000.0);
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getName(), "Kestrel");
    EXPECT_NE (dynamic_cast<brvl_kestrel::KestrelProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0), "Init");
}

TEST (KestrelCard, TheExamplePatchPlaysA4At440Hz)
{
    const auto patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/kestrel-card.brim");
    ASSERT_TRUE (patch.existsAsFile());
    // Declared before the reader, so it is destroyed after it: out.wav is closed before its folder
    // object goes.
    TemporaryFolder temp;
    const auto midiFile = temp.folder.getChildFile ("a4.mid");
    ASSERT_TRUE (writeHalfSecondOfA4 (midiFile));
    brimvale::render::RenderRequest request;
    request.patch = patch;
    request.midiFile = midiFile;
    request.strict = true;
    request.output = temp.folder.getChildFile ("out.wav");
    const auto result = brimvale::render::renderToFile (request);
    ASSERT_EQ (result.error, juce::String());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    const std::vector<float> x (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    // Guards the iterators below, which reach sample 24000 and would run past the end of a shorter
    // file.
    ASSERT_GT (x.size(), (size_t) 24000);
    EXPECT_TRUE (KestrelTest::allFinite (x));
    // Leaves out the first 4800 samples, the note's onset. At 48 kHz the window runs from 0.1 s to
    // 0.5 s, within the half second the note is held.
    const std::vector<float> held (x.begin() + 4800, x.begin() + 24000);
    EXPECT_GT (rmsOf (held, 0, held.size()), 1e-3);
    const double rate = reader->sampleRate;
    // The engine plays an octave low unless the patch raises it, so 220 Hz is what an untransposed
    // A4 would give. The next check compares with 466.16 Hz, a semitone above, to catch a wrong
    // key or tuning.
    EXPECT_GT (toneAmplitude (held, 440.0, rate), 4.0 * toneAmplitude (held, 220.0, rate));
    EXPECT_GT (toneAmplitude (held, 440.0, rate), 4.0 * toneAmplitude (held, 466.16, rate));
}

TEST (KestrelCard, ItsStateRoundTripsAndADamagedOneChangesNothing)
{
    auto module = createModule (getModuleRegistry(), "plugin.kestrel");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    auto* processor = dynamic_cast<brvl_kestrel::KestrelProcessor*> (card->getHostedProcessor().get());
    ASSERT_NE (processor, nullptr);
    // Set before saving so that the state carries a value the damaged cases can be checked
    // against.
    processor->getParameterTree().getParameter ("p7")->setValueNotifyingHost (0.45f);
    const auto saved = card->saveExtraState();

    // Renders 9600 samples, 0.2 s at 48 kHz, of one note. Call it once per new module: the results
    // are compared sample for sample, and a voice left from an earlier run would change them.
    auto sound = [] (brimvale::SynthModule& m) {
        m.prepare (48000.0);
        std::vector<StereoFrame> in ((size_t) m.getNumInputFrames()), out ((size_t) m.getNumOutputFrames());
        std::vector<float> left;
        m.handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        for (int i = 0; i < 9600; ++i)
        {
            m.process (in.data(), out.data());
            left.push_back (out[0].left);
        }
        return left;
    };

    auto other = createModule (getModuleRegistry(), "plugin.kestrel");
    other->restoreExtraState (saved);
    EXPECT_EQ (other->saveExtraState(), saved);
    const auto before = sound (*other);
    // Without this, two silent renders would count as equal below.
    EXPECT_GT (peakOf (before), 1e-3f);

    // Three kinds of damage: a state cut in half, a header followed by an opening tag that is
    // never closed, and well-formed XML whose value for parameter 7 is not a number.
    const juce::String damaged[] = {
        saved.substring (0, saved.length() / 2),
        "w=800;h=500;" + juce::Base64::toBase64 ("VC2!\xff\xff\xff\x7f<KestrelState>"),
        "w=800;h=500;" + juce::Base64::toBase64 ("<KestrelState><Preset><Param index=\"7\" value=\"nan\"/></Preset></KestrelState>"),
    };
    for (const auto& text : damaged)
    {
        // Each text gets its own module, which first takes the good state. A restore that fell
        // back to defaults or applied only part of the damaged text would then show in p7 or in
        // the sound.
        auto third = createModule (getModuleRegistry(), "plugin.kestrel");
        third->restoreExtraState (saved);
        third->restoreExtraState (text);
        auto* p = dynamic_cast<brvl_kestrel::KestrelProcessor*> (
            dynamic_cast<brimvale::plugins::HostedPluginModule*> (third.get())->getHostedProcessor().get());
        EXPECT_EQ (p->getParameterTree().getRawParameterValue ("p7")->load(), 0.45f) << text.substring (0, 40);
        EXPECT_EQ (sound (*third), before) << text.substring (0, 40);
    }
}

// What no block of the processor's events holds is named in the card's title,
// after what the card's own room left out.
TEST (KestrelCard, ItsTitleSaysWhatMidiFoundNoRoom)
{
    auto module = createModule (getModuleRegistry(), "plugin.kestrel");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    card->prepare (48000.0);
    // The title starts without a note, so the text checked at the end comes from this burst alone.
    EXPECT_EQ (card->getSubtitle(), "");
    card->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // With the note-on and note-off, 20002 messages arrive before the first process call. The mask
    // keeps the pressure within MIDI's 0 to 127.
    for (int i = 0; i < 20000; ++i)
        card->handleMidi (juce::MidiMessage::channelPressureChange (1, i & 127));
    card->handleMidi (juce::MidiMessage::noteOff (1, 60));
    std::vector<StereoFrame> in ((size_t) card->getNumInputFrames()), out ((size_t) card->getNumOutputFrames());
    // Each call handles one frame, so 64 calls span two blocks of 32, enough for the queued
    // messages to reach the processor.
    for (int i = 0; i < 64; ++i)
        card->process (in.data(), out.data());
    // The count depends on the burst: of 20002 messages 3617 are reported, so 16385 are not
    // counted as left out. Change the loop above and this number changes too.
    EXPECT_EQ (card->getSubtitle(), " - 3617 MIDI messages left out: more than 16384 in one block");
}
