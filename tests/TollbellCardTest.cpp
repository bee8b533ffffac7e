// The Tollbell card: its registrations, the example patch rendered as the
// render command does (A4 with notes, its own C3 without), and the card's
// state: bit-exact round trips, damaged states that change nothing. Beside
// it, a fresh card of each of the instruments and of each Tollbell engine
// through the render command, at concert pitch.

#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "TollbellTestRig.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/tollbell/TollbellRegistration.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brvl_tollbell;
using namespace TollbellTest;
using namespace brimvale::test;

TEST (TollbellCard, RegistersItsCardProcessorAndLoader)
{
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.tollbell");
    ASSERT_NE (entry, nullptr);
    juce::StringArray ports;
    for (const auto& port : entry->info.ports)
        ports.add (port.name);
    EXPECT_EQ (ports.joinIntoString (", "), "Audio In, Midi In, Audio Out");
    EXPECT_EQ (entry->info.name, "Tollbell");
    EXPECT_EQ (entry->info.category, 3);
    EXPECT_EQ (entry->info.colour, 0xff3fc9a8u);
    EXPECT_FALSE (entry->info.listed);
    EXPECT_TRUE (entry->info.description.startsWith ("The seven-voice tuned resonator with its four engines"));

    const auto& info = tollbellPluginInfo();
    EXPECT_EQ (info.typeId, "plugin.tollbell");
    EXPECT_EQ (info.width, 900);
    EXPECT_EQ (info.height, 560);

    auto processor = brimvale::plugins::createHostedProcessor ("tollbell", 48000.0);
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getName(), "Tollbell");
    auto* tollbell = dynamic_cast<TollbellAudioProcessor*> (processor.get());
    ASSERT_NE (tollbell, nullptr);
    EXPECT_EQ (tollbell->getEngine(), 0);

    // Two cards, two processors.
    auto a = createModule (getModuleRegistry(), "plugin.tollbell");
    auto b = createModule (getModuleRegistry(), "plugin.tollbell");
    auto* cardA = dynamic_cast<brimvale::plugins::HostedPluginModule*> (a.get());
    auto* cardB = dynamic_cast<brimvale::plugins::HostedPluginModule*> (b.get());
    ASSERT_TRUE (cardA != nullptr && cardB != nullptr);
    EXPECT_NE (cardA->getHostedProcessor(), cardB->getHostedProcessor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (tollbell->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1168);
    EXPECT_EQ (editor->getHeight(), 412);
}

namespace
{
std::vector<float> renderExample (const juce::File& midiFile)
{
    TemporaryFolder temp;
    brimvale::render::RenderRequest request;
    request.patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/tollbell-card.brim");
    request.midiFile = midiFile;
    request.strict = true;
    request.output = temp.folder.getChildFile ("out.wav");
    const auto result = brimvale::render::renderToFile (request);
    EXPECT_EQ (result.error, juce::String());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

// The energy of a noise-rung resonator within 2 % of `f`: its single bins are
// ragged (each a draw of the noise), a band of them is not.
double energyNear (const std::vector<float>& x, double f)
{
    double total = 0.0;
    for (double g = f * 0.98; g <= f * 1.02; g += 0.25)
        total += std::pow (toneAmplitude (x, g, 48000.0), 2.0);
    return total;
}

// The strongest of the resonator's candidate pitches, by its energy there.
double strongestOf (const std::vector<float>& x, std::initializer_list<double> candidates)
{
    double best = 0.0, level = -1.0;
    for (double f : candidates)
        if (const double e = energyNear (x, f); e > level)
        {
            level = e;
            best = f;
        }
    return best;
}

// Fine pitch: the centre of the energy within 3 % of `around`. A resonator
// rung by noise has a ragged spectrum whose single highest bin wanders by a
// few hertz from render to render; the centre of its energy does not.
double pitchNear (const std::vector<float>& x, double around)
{
    double weighted = 0.0, total = 0.0;
    for (double f = around * 0.97; f <= around * 1.03; f += 0.25)
    {
        const double a = toneAmplitude (x, f, 48000.0);
        weighted += a * a * f;
        total += a * a;
    }
    return total > 0.0 ? weighted / total : 0.0;
}
} // namespace

TEST (TollbellCard, TheExamplePatchRingsAtA4WithNotesAndAtItsOwnC3Without)
{
    ASSERT_TRUE (juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/tollbell-card.brim").existsAsFile());
    TemporaryFolder temp;
    const auto midiFile = temp.folder.getChildFile ("a4.mid");
    ASSERT_TRUE (writeHalfSecondOfA4 (midiFile));

    const auto a4 = renderExample (midiFile);
    ASSERT_GT (a4.size(), (size_t) 24000);
    EXPECT_TRUE (allFinite (a4));
    const std::vector<float> ringing (a4.begin() + 2400, a4.begin() + 24000);
    EXPECT_GT (rmsOf (ringing, 0, ringing.size()), 1e-3);
    EXPECT_EQ (strongestOf (ringing, { 130.81, 220.0, 261.63, 440.0, 466.16 }), 440.0);
    EXPECT_NEAR (pitchNear (ringing, 440.0), 440.0, 2.0);

    const auto own = renderExample (juce::File());
    ASSERT_GT (own.size(), (size_t) 96000);
    EXPECT_TRUE (allFinite (own));
    const std::vector<float> held (own.begin() + 24000, own.begin() + 96000);
    EXPECT_GT (rmsOf (held, 0, held.size()), 1e-3);
    EXPECT_EQ (strongestOf (held, { 130.81, 196.0, 220.0, 440.0, 466.16 }), 130.81);
    EXPECT_NEAR (pitchNear (held, 130.81), 130.81, 1.0);
}

TEST (TollbellCard, ItsStateRoundTripsAndADamagedOneChangesNothing)
{
    auto module = createModule (getModuleRegistry(), "plugin.tollbell");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    auto* processor = dynamic_cast<TollbellAudioProcessor*> (card->getHostedProcessor().get());
    ASSERT_NE (processor, nullptr);
    set (*processor, "engine", 1.0f);
    set (*processor, "nat_decay", 91.0f);
    set (*processor, "nat_res2_enabled", 1.0f);
    const auto saved = card->saveExtraState();

    auto sound = [] (brimvale::SynthModule& m) {
        m.prepare (48000.0);
        std::vector<StereoFrame> in ((size_t) m.getNumInputFrames()), out ((size_t) m.getNumOutputFrames());
        std::vector<float> left;
        for (int i = 0; i < 9600; ++i)
        {
            in[0] = { noise() (i, 0), noise() (i, 1) };
            m.process (in.data(), out.data());
            left.push_back (out[0].left);
        }
        return left;
    };

    auto other = createModule (getModuleRegistry(), "plugin.tollbell");
    other->restoreExtraState (saved);
    EXPECT_EQ (other->saveExtraState(), saved);
    const auto before = sound (*other);
    EXPECT_GT (peakOf (before), 1e-3f);

    const juce::String damaged[] = {
        saved.substring (0, saved.length() / 2),
        "w=900;h=560;" + juce::Base64::toBase64 ("VC2!\xff\xff\xff\x7f<PARAMETERS>"),
        "w=900;h=560;" + juce::Base64::toBase64 ("<PARAMETERS><PARAM id=\"nat_decay\" value=\"nan\"/></PARAMETERS>"),
    };
    for (const auto& text : damaged)
    {
        auto third = createModule (getModuleRegistry(), "plugin.tollbell");
        third->restoreExtraState (saved);
        third->restoreExtraState (text);
        auto* p = dynamic_cast<TollbellAudioProcessor*> (
            dynamic_cast<brimvale::plugins::HostedPluginModule*> (third.get())->getHostedProcessor().get());
        EXPECT_EQ (get (*p, "nat_decay"), 91.0f) << text.substring (0, 40);
        EXPECT_EQ (sound (*third), before) << text.substring (0, 40);
    }
}

// A card placed new, with no state of its own, through the render command
// (strict): its A4 sounds where its default sound puts it, within a cent.
// For Gullwind and Tollbell that is 440 Hz. Kestrel's oscillators sound an
// octave below the key, and its default Fat Amount of 0.25 sets a unison pair
// 0.625 % below (left) and above (right) 220 Hz. Wavelorn's default Osc 2
// Detune of 32 sets oscillator 2 (32/127)^2 x 100 = 6.35 cents above the
// first, which is at 440 Hz; a long note parts the two. The instruments are
// played by the MIDI A4 itself; Tollbell, an effect, is rung by the noise of
// its example patch, retuned to A4 by the same note, and measured as it rings
// on once the noise has stopped.
namespace
{
juce::File freshCardExample (const juce::String& name)
{
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/" + name + ".brim");
}

juce::AudioProcessor* hostedCardProcessor (BrimvaleZuzaderAudioProcessor& p, int id)
{
    auto* instance = p.findModule (id);
    auto* card = instance != nullptr ? dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) : nullptr;
    return card != nullptr ? card->getHostedProcessor().get() : nullptr;
}

struct FreshCardCase
{
    const char* what;
    const char* example;  // the example patch whose other modules are kept
    const char* typeId;   // the card replaced by a fresh one
    int cardId;           // its id in the example
    int engine;           // Tollbell's engine, -1 for an instrument
    double held;          // how long the A4 is held, in seconds
    double from, to;      // the stretch measured, in seconds
    double left, right;   // the partial expected on each side, in Hz
    double also;          // a second partial expected on both sides (0: none)
    double cents = 1.0;   // how far the partial may lie from where it is expected
};
} // namespace

TEST (FreshCardPitch, AFreshCardPlaysA4WhereItsDefaultSoundPutsIt)
{
    const double fat = 0.025 * 0.25, detuned = 440.0 * std::exp2 (std::pow (32.0 / 127.0, 2.0) * 100.0 / 1200.0);
    const FreshCardCase cases[] = {
        // The first factory program plays its second layer alone for the
        // first 0.7 s: a sung wave at 16' with -4 semitones and +400 cents,
        // so A3, moved a few cents by its own vibrato, drift and unison.
        { "Gullwind", "gullwind-card", "plugin.gullwind", 1, -1, 0.5, 0.05, 0.45, 220.0, 220.0, 0.0, 30.0 },
        { "Kestrel", "kestrel-card", "plugin.kestrel", 1, -1, 0.5, 0.05, 0.45, 220.0 * (1.0 - fat), 220.0 * (1.0 + fat), 0.0 },
        { "Wavelorn", "wavelorn-card", "plugin.wavelorn", 1, -1, 3.2, 0.2, 3.1, 440.0, 440.0, detuned },
        { "Tollbell Modelled", "tollbell-card", "plugin.tollbell", 3, 0, 0.5, 0.52, 0.85, 440.0, 440.0, 0.0 },
        { "Tollbell Native", "tollbell-card", "plugin.tollbell", 3, 1, 0.5, 0.52, 0.85, 440.0, 440.0, 0.0 },
        { "Tollbell Crisp", "tollbell-card", "plugin.tollbell", 3, 2, 0.5, 0.52, 0.85, 440.0, 440.0, 0.0 },
        { "Tollbell Dark", "tollbell-card", "plugin.tollbell", 3, 3, 0.5, 0.52, 0.85, 440.0, 440.0, 0.0 },
    };
    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto patch = temp.folder.getChildFile (juce::String (c.what).replace (" ", "-") + ".brim");
        {
            BrimvaleZuzaderAudioProcessor p;
            ASSERT_TRUE (p.loadPatchFile (freshCardExample (c.example)));
            ASSERT_NE (p.findModule (c.cardId), nullptr);
            ASSERT_EQ (p.findModule (c.cardId)->info->id, juce::String (c.typeId));
            // Where the old card's cables went, the fresh one's go.
            std::vector<Cable> cables;
            for (const auto& cable : p.cables)
                if (cable.fromModule == c.cardId || cable.toModule == c.cardId)
                    cables.push_back (cable);
            p.removeModule (c.cardId);
            const int fresh = p.addModule (c.typeId, 360, 60);
            ASSERT_GE (fresh, 0);
            for (const auto& cable : cables)
                ASSERT_TRUE (p.addCable (cable.fromModule == c.cardId ? fresh : cable.fromModule, cable.fromSocket,
                                         cable.toModule == c.cardId ? fresh : cable.toModule, cable.toSocket));
            if (c.engine >= 0)
            {
                auto* hosted = hostedCardProcessor (p, fresh);
                ASSERT_NE (hosted, nullptr);
                for (auto* parameter : hosted->getParameters())
                    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                        ranged != nullptr && ranged->paramID == "engine")
                        ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) c.engine));
            }
            ASSERT_TRUE (p.savePatchFile (patch));
        }

        const auto rendered = renderA4HeldFor (patch, true, c.held + 0.5, c.held);
        ASSERT_EQ (rendered.error, juce::String());
        ASSERT_FALSE (rendered.right.empty()) << "a stereo file";
        const auto from = (size_t) (c.from * rendered.sampleRate), to = (size_t) (c.to * rendered.sampleRate);
        ASSERT_GT (rendered.left.size(), to);
        for (const auto* side : { &rendered.left, &rendered.right })
        {
            const bool left = side == &rendered.left;
            SCOPED_TRACE (left ? "left" : "right");
            for (float s : *side)
                ASSERT_TRUE (std::isfinite (s));
            EXPECT_GT (peakOf (*side, from, to), 1e-3f) << "it sounds";
            for (const double expected : { left ? c.left : c.right, c.also })
            {
                if (expected <= 0.0)
                    continue;
                const double f = partialNearestTo (*side, rendered.sampleRate, expected, 0.03, from, to);
                EXPECT_NEAR (centsBetween (f, expected), 0.0, c.cents) << f << " Hz for " << expected << " Hz";
            }
        }
    }
}
