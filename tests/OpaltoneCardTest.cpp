// The Opaltone card as a whole instrument: its example patch and a patch of
// one fixed-frequency voice rendered offline from MIDI at their pitch; the
// chord unit, the effect rack and the function settings inside the
// processor; voices that arrive as SysEx over MIDI kept in its state; the
// state round trip with its parameters and damaged states; and the .syx
// files it refuses with a plain message, keeping the bank in use.

#include "OpaltoneTestSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/OpaltoneVoices.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/OpaltoneRegistration.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

using namespace brimvale;
using brvl_opaltone::OPLTAudioProcessor;
namespace oplt = brvl_opaltone::oplt;

using opaltone_test::play;
using opaltone_test::stateOf;

namespace
{
constexpr double rate = 48000.0;

std::vector<float> renderedLeft (const juce::File& patch, const juce::File& folder, double& sampleRate)
{
    const juce::File midiFile = folder.getChildFile ("a4.mid");
    EXPECT_TRUE (test::writeHalfSecondOfA4 (midiFile));
    render::RenderRequest request;
    request.patch = patch;
    request.midiFile = midiFile;
    request.strict = true;
    request.output = folder.getChildFile (patch.getFileNameWithoutExtension() + ".wav");
    const auto result = render::renderToFile (request);
    EXPECT_EQ (result.error, juce::String());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

OPLTAudioProcessor* opaltoneOf (BrimvaleZuzaderAudioProcessor& p)
{
    auto* m = p.findModule (p.findModuleOfType ("plugin.opaltone"));
    auto* card = m != nullptr ? dynamic_cast<plugins::HostedPluginModule*> (m->module.get()) : nullptr;
    return card != nullptr ? dynamic_cast<OPLTAudioProcessor*> (card->getHostedProcessor().get()) : nullptr;
}


void setParam (OPLTAudioProcessor& p, const juce::String& id, float raw)
{
    auto* param = p.getParameterTree().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}


oplt::Voice fixedHundredHertz (int detune)
{
    auto v = brvl_opaltone::makeInitVoice();
    auto* op1 = v.data() + 105;
    op1[17] = 1;
    op1[18] = 2;
    op1[19] = 0;
    op1[20] = (juce::uint8) detune;
    return v;
}
} // namespace

TEST (OpaltoneCard, TheExamplePatchAndAFixedVoicePlayAtTheirPitchOffline)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/opaltone-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    test::TemporaryFolder temp;
    double sampleRate = 0.0;
    const auto left = renderedLeft (example, temp.folder, sampleRate);
    ASSERT_GT (left.size(), 21600u);
    for (float s : left)
        ASSERT_TRUE (std::isfinite (s));
    const std::vector<float> held (left.begin() + 4800, left.begin() + 21600);
    EXPECT_GT (test::peakOf (held), 0.01f) << "the starter voice sounds";
    // An electric piano: its partials lie on A4's harmonics and nowhere between.
    for (double harmonic : { 440.0, 880.0 })
        for (double between : { 220.0, 330.0, 415.3, 466.2, 660.0 })
            EXPECT_GT (test::toneAmplitude (held, harmonic, sampleRate),
                       20.0 * test::toneAmplitude (held, between, sampleRate))
                << harmonic << " against " << between;

    // A patch holding one fixed operator at coarse 2, fine 0: 100 Hz times its detune, whatever the key.
    BrimvaleZuzaderAudioProcessor patch;
    ASSERT_TRUE (patch.loadPatchFile (example));
    EXPECT_TRUE (patch.getLastLoadReport().isEmpty()) << patch.getLastLoadReport().joinIntoString ("; ");
    ASSERT_NE (opaltoneOf (patch), nullptr);
    opaltoneOf (patch)->setCurrentVoice (fixedHundredHertz (10));
    const auto fixedFile = temp.folder.getChildFile ("fixed.brim");
    ASSERT_TRUE (patch.savePatchFile (fixedFile));
    const auto fixed = renderedLeft (fixedFile, temp.folder, sampleRate);
    ASSERT_GT (fixed.size(), 21600u);
    EXPECT_NEAR (test::zeroCrossingFrequency ({ fixed.begin() + 4800, fixed.begin() + 21600 }, sampleRate),
                 100.0 * std::exp2 (3 * 1.7 / 1200.0), 0.01);
}

TEST (OpaltoneCard, ChordUnitEffectsAndFunctionSettingsInTheProcessor)
{
    const auto tone = [] (OPLTAudioProcessor& p, int note, int channel = 1) {
        p.setCurrentVoice (brvl_opaltone::makeInitVoice());
        p.prepareToPlay (rate, 32);
        return play (p, { juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100) }, 24000);
    };
    OPLTAudioProcessor plain;
    const auto one = tone (plain, 60);
    const double single = test::toneAmplitude ({ one.begin() + 4800, one.end() }, 261.63, rate);
    ASSERT_GT (single, 0.05);

    // The chord unit's default intervals: the played note and five more.
    OPLTAudioProcessor chord;
    setParam (chord, "fxChordOn", 1.0f);
    const auto chordTone = tone (chord, 60);
    for (int n : { 60, 63, 65, 68, 70, 72 })
        EXPECT_NEAR (test::toneAmplitude ({ chordTone.begin() + 4800, chordTone.end() },
                                          440.0 * std::exp2 ((n - 69) / 12.0), rate),
                     single, single * 0.05)
            << n;

    // The receive channel: another channel's note is not heard; its own is, as channel 1.
    OPLTAudioProcessor channel3;
    setParam (channel3, "fnMidiChannel", 3.0f);
    EXPECT_EQ (test::peakOf (tone (channel3, 60, 4)), 0.0f);
    EXPECT_GT (test::peakOf (tone (channel3, 60, 3)), 0.05f);

    // Master volume +12 dB and a master tune of +74.7 cents.
    OPLTAudioProcessor loud;
    setParam (loud, "fnMasterVolume", 12.0f);
    setParam (loud, "fnMasterTune", 255.0f);
    const auto louder = tone (loud, 60);
    const double shifted = 261.63 * std::exp2 (255 * 0.29296875 / 1200.0);
    EXPECT_NEAR (test::toneAmplitude ({ louder.begin() + 4800, louder.end() }, shifted, rate),
                 single * std::pow (10.0, 0.6), single * 0.1);
    EXPECT_NEAR (test::zeroCrossingFrequency ({ louder.begin() + 4800, louder.end() }, rate), shifted, 0.1);

    // All four effects on: finite, and the reverb's tail rings after the note.
    OPLTAudioProcessor wet;
    for (const char* on : { "fxChorusOn", "fxDelayOn", "fxPhaserOn", "fxReverbOn" })
        setParam (wet, on, 1.0f);
    wet.setCurrentVoice (brvl_opaltone::makeInitVoice());
    wet.prepareToPlay (rate, 32);
    auto withTail = play (wet, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, 12000);
    const auto tail = play (wet, { juce::MidiMessage::noteOff (1, 60) }, 24000);
    withTail.insert (withTail.end(), tail.begin(), tail.end());
    for (float s : withTail)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (test::peakOf (withTail, 12000 + 12000), 1.0e-3f) << "a quarter second after the note ended";

    // A host with one output channel hears the rack's two sides mixed.
    OPLTAudioProcessor mono;
    mono.setCurrentVoice (brvl_opaltone::makeInitVoice());
    mono.prepareToPlay (rate, 32);
    const auto monoTone = play (mono, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, 24000, 1);
    EXPECT_NEAR (test::toneAmplitude ({ monoTone.begin() + 4800, monoTone.end() }, 261.63, rate), single,
                 single * 0.01);
}

// With one output channel the rack still runs as two sides, and the channel
// gets their mean: with the chorus on, the sides of a stereo run differ and
// the mono run is exactly half their sum.
TEST (OpaltoneCard, OneOutputChannelGetsTheMeanOfTheRacksTwoSides)
{
    const auto render = [] (int channels) {
        OPLTAudioProcessor p;
        setParam (p, "fxChorusOn", 1.0f);
        p.setCurrentVoice (brvl_opaltone::makeInitVoice());
        p.prepareToPlay (rate, 32);
        juce::AudioBuffer<float> buffer (channels, 32);
        std::vector<std::vector<float>> out ((size_t) channels);
        for (int start = 0; start < 9600; start += 32)
        {
            juce::MidiBuffer midi;
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 32; ++i)
                    out[(size_t) c].push_back (buffer.getSample (c, i));
        }
        return out;
    };
    const auto stereo = render (2), mono = render (1);
    double sides = 0.0, worst = 0.0;
    for (size_t i = 0; i < mono[0].size(); ++i)
    {
        sides = std::max (sides, (double) std::abs (stereo[0][i] - stereo[1][i]));
        worst = std::max (worst, (double) std::abs (mono[0][i] - (stereo[0][i] + stereo[1][i]) * 0.5f));
    }
    ASSERT_GT (sides, 1.0e-3) << "the chorus makes the sides differ";
    EXPECT_LT (worst, 1.0e-6);
    EXPECT_GT (test::peakOf (mono[0]), 0.05f);
}

// A master volume moved from 0 to +12 dB while a note plays reaches its
// gain in a straight ramp of 0.03 s: half way (1 + 3.98) / 2, then 3.98.
TEST (OpaltoneCard, TheMasterVolumeRampsToItsNewGainInThirtyMilliseconds)
{
    const auto render = [] (bool change) {
        OPLTAudioProcessor p;
        p.setCurrentVoice (brvl_opaltone::makeInitVoice());
        p.prepareToPlay (rate, 32);
        auto out = play (p, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, 4800);
        if (change)
            setParam (p, "fnMasterVolume", 12.0f);
        const auto rest = play (p, {}, 4800);
        out.insert (out.end(), rest.begin(), rest.end());
        return out;
    };
    const auto steady = render (false), moved = render (true);
    const auto gainAt = [&] (size_t from) {
        return test::rmsOf (moved, from, from + 32) / test::rmsOf (steady, from, from + 32);
    };
    const double full = std::pow (10.0, 12.0 / 20.0);
    EXPECT_NEAR (gainAt (4800 - 64), 1.0, 1.0e-6) << "before the move";
    // The 32 samples around the ramp's middle (sample 720 of 1440).
    EXPECT_NEAR (gainAt (4800 + 704), 1.0 + (full - 1.0) * 0.5, 0.03);
    EXPECT_NEAR (gainAt (4800 + 1440), full, 1.0e-4) << "at the end of the ramp";
    EXPECT_NEAR (gainAt (4800 + 3000), full, 1.0e-4);
}

TEST (OpaltoneCard, VoicesSentOverMidiBecomeTheSavedVoice)
{
    OPLTAudioProcessor p;
    p.prepareToPlay (rate, 32);
    const auto glass = oplt::voiceFromBank (oplt::starterBank(), 1);
    const auto dump = oplt::makeSingleVoiceSysEx (glass);
    play (p, { juce::MidiMessage (dump.getData(), (int) dump.getSize()) }, 64);
    const auto saved = stateOf (p);
    EXPECT_EQ (p.getEditedVced(), glass);
    EXPECT_EQ (p.getCurrentVoice(), glass);
    OPLTAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (reloaded.getEditedVced(), glass);

    // A parameter change (index 135, feedback 2) edits the saved voice too.
    const juce::uint8 change[] = { 0xf0, 0x43, 0x10, 0x01, 0x07, 0x02, 0xf7 };
    play (p, { juce::MidiMessage (change, 7) }, 64);
    p.adoptVoiceFromMidi();
    EXPECT_EQ (p.getEditedVced()[135], 2);

    // With memory protect a voice dump is refused, by the engine and the state alike.
    setParam (p, "fnMemProtect", 1.0f);
    const auto suitcase = oplt::makeSingleVoiceSysEx (oplt::voiceFromBank (oplt::starterBank(), 0));
    play (p, { juce::MidiMessage (suitcase.getData(), (int) suitcase.getSize()) }, 64);
    p.adoptVoiceFromMidi();
    EXPECT_EQ (oplt::getVoiceName (p.getEditedVced()), "GLASS KEYS");
}

// A voice chosen here and a parameter change arriving over MIDI in the
// block that takes it: the change edits the chosen voice, and that is the
// voice the engine plays and the state keeps (taken after the MIDI, the
// voice would replace the edit in the engine, and the edited old voice
// would come back as the instrument's voice).
TEST (OpaltoneCard, AVoiceChosenHereTakesAParameterChangeOfItsFirstBlock)
{
    OPLTAudioProcessor p;
    p.prepareToPlay (rate, 32);
    play (p, {}, 64);
    const auto glass = oplt::voiceFromBank (oplt::starterBank(), 1);
    ASSERT_NE (glass[135], 2);
    p.setCurrentVoice (glass);
    const juce::uint8 change[] = { 0xf0, 0x43, 0x10, 0x01, 0x07, 0x02, 0xf7 }; // index 135, feedback 2
    play (p, { juce::MidiMessage (change, 7) }, 32);
    p.adoptVoiceFromMidi();
    auto edited = glass;
    edited[135] = 2;
    EXPECT_EQ (p.getEditedVced(), edited);
}

TEST (OpaltoneCard, StateWithParametersRoundTripsAndDamageIsSkipped)
{
    OPLTAudioProcessor p;
    EXPECT_EQ (oplt::getVoiceName (p.getEditedVced()), "SUITCASE") << "a new instance plays the starter voice";
    const auto fresh = stateOf (p);
    const auto xmlOf = [] (const juce::MemoryBlock& b) {
        return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
    };

    // A new instance's state: the selection, the voice of 155 bytes, no user
    // bank, no paths, then every effect and every function parameter.
    const auto freshXml = xmlOf (fresh);
    ASSERT_NE (freshXml, nullptr);
    EXPECT_TRUE (freshXml->hasTagName ("OPLTSTATE"));
    ASSERT_EQ (freshXml->getNumAttributes(), 4);
    const char* const written[] = { "bank", "prog", "userActive", "vced" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (freshXml->getAttributeName (i), written[i]);
    EXPECT_EQ (freshXml->getIntAttribute ("bank", -1), 0);
    EXPECT_EQ (freshXml->getIntAttribute ("prog", -1), 0);
    EXPECT_FALSE (freshXml->getBoolAttribute ("userActive", true));
    EXPECT_TRUE (freshXml->getStringAttribute ("vced").startsWith ("155."));
    juce::MemoryBlock vced;
    ASSERT_TRUE (vced.fromBase64Encoding (freshXml->getStringAttribute ("vced")));
    ASSERT_EQ (vced.getSize(), 155u);
    const auto edited = p.getEditedVced();
    EXPECT_TRUE (std::equal (edited.begin(), edited.end(), static_cast<const juce::uint8*> (vced.getData())));
    ASSERT_EQ (freshXml->getNumChildElements(), 2);
    const std::pair<const char*, int> children[] = { { "FX", 37 }, { "FN", 27 } };
    for (int c = 0; c < 2; ++c)
    {
        const auto* child = freshXml->getChildElement (c);
        ASSERT_TRUE (child->hasTagName (children[c].first)) << c;
        EXPECT_EQ (child->getNumAttributes(), children[c].second) << children[c].first;
        const auto prefix = juce::String (children[c].first).toLowerCase();
        int at = 0;
        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
                ranged != nullptr && ranged->getParameterID().startsWith (prefix))
            {
                EXPECT_EQ (child->getAttributeName (at++), ranged->getParameterID()) << "in the processor's order";
                EXPECT_EQ ((float) child->getDoubleAttribute (ranged->getParameterID()),
                           ranged->convertFrom0to1 (ranged->getDefaultValue()))
                    << ranged->getParameterID();
            }
    }

    // Values set through the normalised form, skewed ranges among them.
    juce::Random random (53);
    for (auto* param : p.getParameters())
        if (random.nextInt (3) == 0)
            param->setValueNotifyingHost (random.nextFloat());
    setParam (p, "fxReverbOn", 1.0f);
    setParam (p, "fxChorusRate", 3.3f);
    const auto saved = stateOf (p);
    OPLTAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (restored), saved) << "bit for bit";
    for (int i = 0; i < p.getParameters().size(); ++i)
    {
        auto* a = p.getParameters()[i];
        auto* b = restored.getParameters()[i];
        EXPECT_EQ (a->getText (a->getValue(), 64), b->getText (b->getValue(), 64)) << a->getName (64);
    }
    p.prepareToPlay (rate, 32);
    restored.prepareToPlay (rate, 32);
    const auto note = std::vector<juce::MidiMessage> { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) };
    EXPECT_EQ (play (restored, note, 4800), play (p, note, 4800)) << "the same sound, sample for sample";

    // A parameter the state leaves out keeps the value it had; a value that
    // is not finite is skipped; a text reads as the number it gives (none:
    // 0); unknown names are ignored; a value out of range is held to it.
    auto xml = xmlOf (saved);
    auto* fx = xml->getChildByName ("FX");
    auto* fn = xml->getChildByName ("FN");
    ASSERT_TRUE (fx != nullptr && fn != nullptr);
    fx->setAttribute ("fxDelayMix", "nan");
    fx->setAttribute ("fxDelayFeedback", "1e999");
    fn->setAttribute ("fnMasterVolume", "loud");
    fx->setAttribute ("fxNoSuchThing", 3.0);
    fx->removeAttribute ("fxReverbOn");
    fx->setAttribute ("fxChordNote1", 900.0);
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
    OPLTAudioProcessor target;
    setParam (target, "fxDelayMix", 12.0f);
    setParam (target, "fnMasterVolume", -3.0f);
    setParam (target, "fxReverbOn", 1.0f);
    target.setStateInformation (damaged.getData(), (int) damaged.getSize());
    const auto raw = [&] (const char* id) { return target.getParameterTree().getRawParameterValue (id)->load(); };
    EXPECT_NEAR (raw ("fxDelayMix"), 12.0f, 1.0e-3f);
    EXPECT_NEAR (raw ("fxDelayFeedback"), 0.3f, 1.0e-4f);
    EXPECT_EQ (raw ("fnMasterVolume"), 0.0f) << "\"loud\" reads 0";
    EXPECT_EQ (raw ("fxReverbOn"), 1.0f);
    EXPECT_EQ (raw ("fxChordNote1"), 36.0f) << "held to its range";
    EXPECT_NEAR (raw ("fxChorusRate"), 3.3f, 1.0e-4f);
    target.prepareToPlay (rate, 32);
    for (float s : play (target, note, 4800))
        ASSERT_TRUE (std::isfinite (s));

    // A state that cannot be taken leaves the sound that was there, effects
    // and voice alike, even where its parameters could be read.
    OPLTAudioProcessor held;
    held.selectProgram (6);
    setParam (held, "fxChordOn", 1.0f);
    setParam (held, "fxReverbOn", 1.0f);
    setParam (held, "fnMasterTune", 40.0f);
    const auto heldState = stateOf (held);
    held.prepareToPlay (rate, 32);
    const auto heldSound = play (held, note, 4800);
    ASSERT_GT (test::peakOf (heldSound), 0.01f);
    const auto withVoice = [&] (const juce::String& text) {
        auto copy = xmlOf (saved);
        copy->setAttribute ("vced", text);
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (*copy, b);
        return b;
    };
    const auto retyped = [&] {
        auto copy = xmlOf (saved);
        copy->setTagName ("OPLTSTATES");
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (*copy, b);
        return b;
    }();
    const auto vcedText = xmlOf (saved)->getStringAttribute ("vced");
    const std::pair<const char*, juce::MemoryBlock> hostile[] = {
        { "garbage", juce::MemoryBlock ("\x01\x02garbage", 9) },
        { "cut in half", { saved.getData(), saved.getSize() / 2 } },
        { "a tree of another type", retyped },
        { "voice missing", withVoice ({}) },
        { "voice not base 64", withVoice ("155." + juce::String::repeatedString ("!", 207)) },
        { "voice one byte short", withVoice (juce::MemoryBlock (154, true).toBase64Encoding()) },
        { "voice count lying", withVoice ("2000000000." + vcedText.fromFirstOccurrenceOf (".", false, false)) },
        { "voice as hexadecimal", withVoice (juce::String::toHexString (vced.getData(), (int) vced.getSize(), 0)) },
    };
    for (const auto& [what, bytes] : hostile)
    {
        OPLTAudioProcessor victim;
        victim.setStateInformation (heldState.getData(), (int) heldState.getSize());
        victim.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (stateOf (victim), heldState) << what;
        victim.prepareToPlay (rate, 32);
        EXPECT_EQ (play (victim, note, 4800), heldSound) << what << ": the same sound, sample for sample";
    }
}

TEST (OpaltoneCard, HostileSysExFilesGiveAPlainMessageAndKeepTheBank)
{
    test::TemporaryFolder folder;
    OPLTAudioProcessor p;
    juce::Random random (4);
    oplt::Bank bank;
    for (auto& b : bank)
        b = (juce::uint8) random.nextInt (100);
    const auto dump = oplt::makeBankSysEx (bank);
    const auto good = folder.folder.getChildFile ("good.syx");
    ASSERT_TRUE (good.replaceWithData (dump.getData(), dump.getSize()));
    ASSERT_EQ (brvl_opaltone::importOpaltoneSysExFile (p, good), "");
    p.selectProgram (4);
    const auto before = stateOf (p);

    const auto* d = static_cast<const char*> (dump.getData());
    juce::MemoryBlock late (5000);
    late.fillWith (0x20);
    late.copyFrom (d, 5000 - 4103, 4103);
    juce::MemoryBlock wrongHeader (dump);
    static_cast<juce::uint8*> (wrongHeader.getData())[3] = 0x08;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 sparseSize; // > 0: a file of this size, written as a hole
        const char* message;
    };
    const Case cases[] = {
        { "truncated.syx", { d, 2000 }, 0, "No whole Opaltone bank dump was found in that file." },
        { "late.syx", late, 0, "No whole Opaltone bank dump was found in that file." },
        { "header.syx", wrongHeader, 0, "No whole Opaltone bank dump was found in that file." },
        { "huge.syx", {}, (juce::int64) brimvale::maxOpaltoneSysExBytes + 1,
          "That file is too large for an Opaltone SysEx file." },
        { "empty.syx", {}, 0, "That file is empty." },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.folder.getChildFile (c.name);
        // (Writing nothing would delete the file: an empty one is created.)
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk()
                                       : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        if (c.sparseSize > 0)
            ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) c.sparseSize), 0);
        EXPECT_EQ (brvl_opaltone::importOpaltoneSysExFile (p, file), c.message) << c.name;
        EXPECT_EQ (stateOf (p), before) << c.name << ": the bank in use stays";
    }
    // A collection of a few hundred banks, or a dump behind a megabyte of
    // other SysEx, is an ordinary file: it is read whole.
    juce::MemoryBlock collection;
    for (int n = 0; n < 300; ++n)
        collection.append (d, dump.getSize());
    juce::MemoryBlock behind (1536 * 1024);
    behind.fillWith (0x11);
    behind.append (d, dump.getSize());
    for (const auto& [name, bytes] : { std::pair { "collection.syx", collection }, std::pair { "behind.syx", behind } })
    {
        OPLTAudioProcessor reader;
        const auto file = folder.folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (brvl_opaltone::importOpaltoneSysExFile (reader, file), "") << name;
        EXPECT_TRUE (reader.isUserBankActive()) << name;
        EXPECT_EQ (reader.getBank(), p.getBank()) << name;
    }

    EXPECT_EQ (brvl_opaltone::importOpaltoneSysExFile (p, folder.folder), "That file could not be read.");
    EXPECT_EQ (brvl_opaltone::importOpaltoneSysExFile (p, folder.folder.getChildFile ("missing.syx")),
               "That file could not be read.");
    EXPECT_EQ (stateOf (p), before);
}

namespace
{
struct NoteOnCount : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { ++ons[(size_t) note]; }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
    std::array<int, 128> ons {};
};
} // namespace

// The editor's keyboard state takes in each block's notes, so a note from the
// host shows as a key held down until its note-off (or an all-notes-off), and
// the keys clicked on screen join the block once, beside the host's notes;
// the keys lit as sounding go out with them.
TEST (OpaltoneCard, TheEditorKeyboardHoldsTheBlocksNotesAndItsClickedKeysJoinThem)
{
    OPLTAudioProcessor p;
    p.prepareToPlay (rate, 32);
    NoteOnCount reaching;
    p.soundingNotes.addListener (&reaching);

    play (p, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, 32);
    EXPECT_TRUE (p.keyboardState.isNoteOnForChannels (0xffff, 60)) << "the host's note shows as held";
    p.keyboardState.noteOn (1, 64, 0.8f);
    play (p, { juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90) }, 32);
    EXPECT_EQ (reaching.ons[60], 1) << "a host note reaches the engines once";
    EXPECT_EQ (reaching.ons[64], 1) << "the clicked key joins the block";
    EXPECT_EQ (reaching.ons[67], 1);
    for (int note : { 60, 64, 67 })
        EXPECT_TRUE (p.keyboardState.isNoteOnForChannels (0xffff, note)) << note;

    play (p, { juce::MidiMessage::noteOff (1, 60) }, 32);
    EXPECT_FALSE (p.keyboardState.isNoteOnForChannels (0xffff, 60));
    EXPECT_FALSE (p.soundingNotes.isNoteOnForChannels (0xffff, 60));
    EXPECT_TRUE (p.soundingNotes.isNoteOnForChannels (0xffff, 67)) << "a held note is lit";
    play (p, { juce::MidiMessage::allNotesOff (1) }, 32);
    EXPECT_FALSE (p.keyboardState.isNoteOnForChannels (0xffff, 67)) << "all notes off clears the keys the host held";
    for (int note : { 64, 67 })
        EXPECT_FALSE (p.soundingNotes.isNoteOnForChannels (0xffff, note)) << note << ": all notes off leaves no key lit";
    p.soundingNotes.removeListener (&reaching);
}
