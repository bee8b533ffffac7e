// Pinecrest's nine part modules: the registered types with their ports and
// parameters, the pinned laws (detune, sync rate, attack length, matrix
// products), the oscillator's pitch and voice limit, the faults they must
// survive (a runaway LP24+, a huge Speed Mod, NaN into the chorus and the
// output) and a card that sounds the same taken apart.

#include "PinecrestPatchRender.h"
#include "SignalTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/engine/PinecrestTransfer.h"
#include "hosted/pinecrest/modules/PinecrestPartModules.h"
#include "hosted/pinecrest/modules/PinecrestSplit.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using brimvale::test::ModuleDriver;
using namespace brvl_pinecrest;

namespace
{
constexpr double rate = 44100.0;

const ModuleInfo& infoOf (const juce::String& typeId)
{
    const auto* entry = findModuleType (getModuleRegistry(), typeId);
    EXPECT_NE (entry, nullptr) << typeId;
    static const ModuleInfo none;
    return entry != nullptr ? entry->info : none;
}
} // namespace

TEST (PinecrestParts, TheNineTypesAreRegisteredWithTheirPortsAndParameters)
{
    struct Expected
    {
        const juce::String& id;
        int category, order, voiceMode, numParams;
        const char* ports;
    };
    const Expected table[] = {
        { parts::osc, soundGeneration, 400, 1, 13, "pitchIn symIn ampIn audioOut" },
        { parts::filter, filters, 401, 1, 5, "audioIn envIn cutIn resIn audioOut" },
        { parts::env, utilities, 402, 1, 6, "envOut ctrlOut" },
        { parts::lfo, utilities, 403, 1, 5, "speedIn lfoOut ctrlOut" },
        { parts::matrix, utilities, 404, 1, 33,
          "ampEnvIn filterEnvIn lfoIn osc1Amp osc1Pitch osc1Sym osc2Amp osc2Pitch osc2Sym cutoff resonance mainAmp "
          "mainPitch lfoSpeed" },
        { parts::drive, effects, 405, 2, 2, "osc1In osc2In audioOut" },
        { parts::amp, utilities, 406, 1, 1, "audioIn envIn ampIn audioOut" },
        { parts::chorus, effects, 407, 0, 3, "audioIn audioOut" },
        { parts::output, effects, 408, 0, 1, "audioIn audioOut" },
    };
    int registered = 0;
    for (const auto& entry : getModuleRegistry())
        registered += entry.info.id.startsWith ("plugin.pinecrest.") ? 1 : 0;
    EXPECT_EQ (registered, 9);

    for (const auto& e : table)
    {
        const auto& info = infoOf (e.id);
        EXPECT_TRUE (info.name.startsWith ("Pinecrest - ")) << info.name;
        EXPECT_EQ (info.category, e.category) << e.id;
        EXPECT_EQ (info.sortOrder, e.order) << e.id;
        EXPECT_EQ ((int) info.params.size(), e.numParams) << e.id;
        EXPECT_TRUE (validateModuleInfo (info).isEmpty()) << e.id << ": " << validateModuleInfo (info);
        juce::StringArray ports;
        for (const auto& p : info.ports)
            ports.add (p.id);
        EXPECT_EQ (ports.joinIntoString (" "), e.ports) << e.id;
        ModuleDriver d (e.id, rate);
        EXPECT_EQ (d->getVoiceMode(), e.voiceMode) << e.id;
    }
    const auto& osc = infoOf (parts::osc);
    EXPECT_EQ (osc.findParam ("waveA")->options.size(), 30);
    EXPECT_EQ (osc.findParam ("waveA")->defaultValue, 2.0f);
    EXPECT_EQ (osc.findParam ("voices")->options.size(), 24);
    EXPECT_FALSE (osc.findParam ("voices")->modulatable);
    EXPECT_EQ (infoOf (parts::lfo).findParam ("sync")->options.size(), 40);
    EXPECT_EQ (infoOf (parts::matrix).findParam ("amt11")->type, (int) ParamInfo::rangeEnd);
    EXPECT_EQ (infoOf (parts::matrix).findParam ("dst1")->options.size(), 20);
}

TEST (PinecrestParts, SplitLayoutsUseOnlyRealPortsAndParameters)
{
    // Every module, value and cable of the split names something the
    // registered types have, for an empty matrix and for every route.
    struct CheckingBuilder : PinecrestPatchBuilder
    {
        std::vector<juce::String> types;
        int cables = 0;
        int add (const juce::String& typeId, int, int) override
        {
            EXPECT_NE (findModuleType (getModuleRegistry(), typeId), nullptr) << typeId;
            types.push_back (typeId);
            return (int) types.size() - 1;
        }
        void setParam (int id, const juce::String& param, float value) override
        {
            const auto* p = infoOf (types[(size_t) id]).findParam (param);
            ASSERT_NE (p, nullptr) << types[(size_t) id] << ":" << param;
            EXPECT_GE (value, p->min) << param;
            EXPECT_LE (value, p->max) << param;
        }
        bool connect (int from, const juce::String& out, int to, const juce::String& in) override
        {
            EXPECT_TRUE (infoOf (types[(size_t) from]).hasOutput (out)) << out;
            EXPECT_TRUE (infoOf (types[(size_t) to]).hasInput (in)) << in;
            ++cables;
            return true;
        }
    };
    OriginalPatch routed;
    for (int n = 0; n < numMatrixSlots; ++n)
        routed.matrix[(size_t) n] = { 7 + n % 4, 1 + (n * 2) % 19, 0.25 };
    routed.matrix[10] = { 9, 19, 0.5 };
    for (const auto& patch : { OriginalPatch {}, routed })
    {
        CheckingBuilder b;
        buildPinecrestParts (b, patch);
        EXPECT_GE (b.cables, 8);
    }
}

TEST (PinecrestParts, PinnedLaws)
{
    EXPECT_NEAR (PinecrestOscModule::detuneSemitones (100.0), 4.015, 1e-12);
    EXPECT_NEAR (PinecrestOscModule::detuneSemitones (1.0), 0.04015, 1e-12);
    EXPECT_EQ (PinecrestOscModule::detuneSemitones (-0.05), 0.0);
    EXPECT_NEAR (PinecrestLfoModule::rateHz (20, 1.0, 120.0), 2.0, 1e-12);   // "1/4"
    EXPECT_NEAR (PinecrestLfoModule::rateHz (15, 1.0, 120.0), 0.75, 1e-4);   // "1/1T"
    EXPECT_NEAR (PinecrestLfoModule::rateHz (0, 3.5, 120.0), 3.5, 1e-12);    // "Off": the knob

    // An attack of 0.001 s at 44.1 kHz is a 44-sample segment.
    ModuleDriver env (parts::env, rate);
    env->noteOn (0, 60, false);
    int samples = 0;
    while (samples < 200 && env.voice (0).left < 0.999f)
        ++samples;
    EXPECT_EQ (samples + 1, 44);
    EXPECT_NEAR (env->getReleaseSeconds(), 0.001 * 1.01 + 0.05, 1e-6);

    // Matrix: Constant 50 % onto Osc 1 Amplitude, once and twice; all rows off.
    ModuleDriver m (parts::matrix, rate);
    m->processVoice (0, m.inputs.data(), m.outputs.data());
    for (int k = 0; k < PinecrestMatrixModule::numOutputs; ++k)
        EXPECT_EQ (m.outputs[(size_t) k].left, (k == 0 || k == 3 || k == 8) ? 1.0f : 0.0f) << k;
    for (const auto& [rows, expected] : { std::pair { 1, 1.5f }, std::pair { 2, 2.25f } })
    {
        for (int r = 1; r <= rows; ++r)
        {
            m.set ("src" + juce::String (r), 10);
            m.set ("amt" + juce::String (r), 50);
            m.set ("dst" + juce::String (r), 1);
        }
        m->processVoice (0, m.inputs.data(), m.outputs.data());
        EXPECT_FLOAT_EQ (m.outputs[PinecrestMatrixModule::osc1Amp].left, expected);
    }
    // A depth row changes row 3's amount only.
    m.set ("src11", 10);
    m.set ("amt11", 100);
    m.set ("dst11", 13); // Matrix Depth 3
    m.set ("src3", 10);
    m.set ("amt3", 0);
    m.set ("dst3", 7);
    m->processVoice (0, m.inputs.data(), m.outputs.data());
    EXPECT_FLOAT_EQ (m.outputs[PinecrestMatrixModule::cutoff].left, 1.0f);
    EXPECT_FLOAT_EQ (m.outputs[PinecrestMatrixModule::osc1Amp].left, 2.25f);
}

TEST (PinecrestParts, OscillatorPlaysTheNoteAndKeepsItsVoiceCount)
{
    ModuleDriver osc (parts::osc, rate);
    osc.set ("waveA", 0); // Sine
    osc.set ("mix", 0);
    osc->noteOn (0, 69, false);
    const auto y = osc.runVoice (0, 22050);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (y, rate, 1000), 440.0, 1.0);
    EXPECT_GT (brimvale::test::peakOf (y), 0.5f);

    // At "2" voices a third note mutes the oldest over 4 ms.
    ModuleDriver two (parts::osc, rate);
    two.set ("voices", 1);
    for (int v = 0; v < 3; ++v)
        two->noteOn (v, 60 + v, false);
    const auto oldest = two.runVoice (0, 400);
    const auto newest = two.runVoice (2, 400);
    EXPECT_LT (brimvale::test::peakOf (oldest, 300), 1e-6f);
    EXPECT_GT (brimvale::test::peakOf (oldest, 0, 100), 0.05f);
    EXPECT_GT (brimvale::test::peakOf (newest, 300), 0.1f);

    // A NaN at Pitch Mod counts as no modulation; the phase stays finite.
    ModuleDriver nan (parts::osc, rate);
    nan->noteOn (0, 69, false);
    nan.connect (PinecrestOscModule::pitchIn);
    const auto z = nan.runVoice (0, 1000, [&] (int i) { nan.inputs[0].left = i % 7 == 0 ? NAN : 0.0f; });
    for (const float s : z)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (brimvale::test::peakOf (z, 500), 0.1f);
}

TEST (PinecrestParts, OscillatorRangesSpreadGlideLegatoAndLevel)
{
    using brimvale::test::peakOf;
    using brimvale::test::zeroCrossingFrequency;
    const auto slice = [] (const std::vector<float>& y, size_t from, size_t to) {
        return std::vector<float> (y.begin() + (std::ptrdiff_t) from, y.begin() + (std::ptrdiff_t) to);
    };
    const auto sineOsc = [] (ModuleDriver& d) {
        d.set ("waveA", 0);
        d.set ("waveB", 0);
    };

    // Ranges "+2" and "-2": the base is two octaves below the note, wave A
    // reads at 16 times it. Mix 0 reads only A, 1 only B.
    for (const auto& [mix, expected] : { std::pair { 0.0f, 1760.0 }, std::pair { 1.0f, 110.0 } })
    {
        ModuleDriver osc (parts::osc, rate);
        sineOsc (osc);
        osc.set ("rangeA", 4);
        osc.set ("rangeB", 0);
        osc.set ("mix", mix);
        osc->noteOn (0, 69, false);
        EXPECT_NEAR (zeroCrossingFrequency (osc.runVoice (0, 22050), rate, 100), expected, expected * 0.005) << mix;
    }

    // Spread above zero: three copies summed and halved, so 1.5 times one
    // copy while their phases still agree.
    {
        ModuleDriver one (parts::osc, rate), three (parts::osc, rate);
        for (auto* d : { &one, &three })
        {
            sineOsc (*d);
            d->set ("mix", 0);
            (*d)->noteOn (0, 69, false);
        }
        three.set ("spread", 50);
        const auto a = one.runVoice (0, 8), b = three.runVoice (0, 8);
        for (size_t i = 2; i < 8; ++i)
            EXPECT_NEAR (b[i] / a[i], 1.5f, 0.01f) << i;
    }

    // "Bend" starts each note glideBend semitones away and slides home in glideTime.
    {
        ModuleDriver osc (parts::osc, rate);
        sineOsc (osc);
        osc.set ("glideMode", 3);
        osc.set ("glideBend", 12);
        osc.set ("glideTime", 0.5f);
        osc->noteOn (0, 69, false);
        const auto y = osc.runVoice (0, 44100);
        EXPECT_NEAR (zeroCrossingFrequency (slice (y, 0, 2205), rate), 855.0, 20.0);
        EXPECT_NEAR (zeroCrossingFrequency (slice (y, 26460, 44100), rate), 440.0, 1.0);
    }

    // "Held" glides only from a note that is still held.
    {
        ModuleDriver osc (parts::osc, rate);
        sineOsc (osc);
        osc.set ("glideMode", 1);
        osc.set ("glideTime", 0.2f);
        osc->noteOn (0, 57, false);
        EXPECT_NEAR (zeroCrossingFrequency (osc.runVoice (0, 4410), rate), 220.0, 1.0) << "nothing held: no glide";
        osc->noteOn (1, 69, false);
        const auto y = osc.runVoice (1, 22050);
        EXPECT_LT (zeroCrossingFrequency (slice (y, 0, 2205), rate), 260.0);
        EXPECT_NEAR (zeroCrossingFrequency (slice (y, 13230, 22050), rate), 440.0, 1.0);
    }

    // Legato with a key held: the new voice carries on the held voice's
    // phase, then plays its own note. Without it a note starts at phase 0,
    // as on a fresh oscillator.
    float fresh = 0.0f;
    {
        ModuleDriver osc (parts::osc, rate);
        sineOsc (osc);
        osc.set ("mix", 0);
        osc->noteOn (0, 69, false);
        fresh = osc.runVoice (0, 1)[0];
    }
    for (const bool legato : { true, false })
    {
        ModuleDriver osc (parts::osc, rate);
        sineOsc (osc);
        osc.set ("mix", 0);
        osc.set ("legato", legato ? 1.0f : 0.0f);
        osc->noteOn (0, 57, false);
        osc.runVoice (0, 1150);
        osc->noteOn (1, 69, false);
        const float held = osc.runVoice (0, 1)[0];
        const auto y = osc.runVoice (1, 22050);
        EXPECT_FLOAT_EQ (y[0], legato ? held : fresh) << legato;
        EXPECT_GT (std::abs (held - fresh), 0.5f);
        EXPECT_NEAR (zeroCrossingFrequency (y, rate, 2000), 440.0, 1.0) << legato;
    }

    // Amp Mod sets the level only when it is wired.
    for (const bool wired : { false, true })
    {
        ModuleDriver osc (parts::osc, rate);
        sineOsc (osc);
        osc.set ("mix", 0);
        if (wired)
            osc.connect (PinecrestOscModule::ampIn);
        osc->noteOn (0, 69, false);
        const auto y = osc.runVoice (0, 4410, [&] (int) { osc.inputs[PinecrestOscModule::ampIn].left = 0.25f; });
        EXPECT_NEAR (peakOf (y, 100), wired ? 0.25f : 1.0f, 0.02f) << wired;
    }

    // "mono" keeps only the newest note; "24" mutes none of 24.
    {
        ModuleDriver mono (parts::osc, rate);
        sineOsc (mono);
        mono.set ("voices", 0);
        mono->noteOn (0, 60, false);
        mono->noteOn (1, 64, false);
        EXPECT_LT (peakOf (mono.runVoice (0, 400), 300), 1e-6f);
        EXPECT_GT (peakOf (mono.runVoice (1, 400), 300), 0.1f);

        ModuleDriver all (parts::osc, rate);
        sineOsc (all);
        for (int v = 0; v < 24; ++v)
            all->noteOn (v, 48 + v, false);
        for (int v = 0; v < 24; ++v)
            EXPECT_GT (peakOf (all.runVoice (v, 600), 300), 0.5f) << v;
    }
}

TEST (PinecrestParts, RunawayLp24PlusRecoversAndStaysFinite)
{
    // Full resonance driven with a +-4 square for 2 s, then half resonance:
    // every sample is finite and the filter is audible again within 50 ms.
    ModuleDriver f (parts::filter, rate);
    f.set ("type", 2);
    f.set ("cutoff", 8000);
    f.set ("resonance", 1);
    f->noteOn (0, 60, false);
    const int hot = (int) (2 * rate);
    const auto feedSquare = [&] (int i) { f.inputs[0].left = (i / 50) % 2 == 0 ? 4.0f : -4.0f; };
    const auto first = f.runVoice (0, hot, feedSquare);
    for (const float s : first)
        ASSERT_TRUE (std::isfinite (s));
    f.set ("resonance", 0.5f);
    const auto after = f.runVoice (0, (int) (0.2 * rate), [&] (int i) { feedSquare (hot + i); });
    for (const float s : after)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (brimvale::test::rmsOf (after, (size_t) (0.04 * rate), (size_t) (0.05 * rate)), 0.05);
    // And it follows the input, not a stuck DC.
    EXPECT_GT (brimvale::test::peakOf (after, 2205) - *std::min_element (after.begin() + 2205, after.end()), 0.1f);
}

TEST (PinecrestParts, LfoAtAHugeSpeedStaysBoundedAndQuick)
{
    // Speed Mod 10 asks for 3.5e13 Hz; the generator never runs faster than
    // half the sample rate and never steps more than a few eighths.
    ModuleDriver lfo (parts::lfo, rate);
    lfo.set ("wave", 4); // Noise: draws at every eighth
    lfo->noteOn (0, 60, false);
    lfo.inputs[0].left = 10.0f;
    const auto y = lfo.runVoice (0, 48000);
    for (const float s : y)
    {
        ASSERT_TRUE (std::isfinite (s));
        ASSERT_LE (std::abs (s), 1.0f);
    }
    // Two notes in a row start different random streams.
    ModuleDriver sh (parts::lfo, rate);
    sh.set ("wave", 5);
    sh->noteOn (0, 60, false);
    sh->noteOn (1, 62, false);
    EXPECT_NE (sh.voice (0).left, sh.voice (1).left);
}

TEST (PinecrestParts, NonFiniteSamplesAreSilenceForThatSampleOnly)
{
    for (const auto* type : { &parts::chorus, &parts::output })
    {
        ModuleDriver d (*type, rate);
        std::vector<float> out;
        for (int i = 0; i < 4000; ++i)
        {
            const float x = (float) std::sin (i * 0.05);
            d.inputs[0] = i == 1000 ? StereoFrame { NAN, INFINITY } : StereoFrame { x, x };
            const auto y = d.global();
            ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right)) << *type << " at " << i;
            out.push_back (y.left);
        }
        EXPECT_GT (brimvale::test::peakOf (out, 3000), 0.3f) << *type;
    }
}

TEST (PinecrestParts, ModulatedDriveFollowsTheTableCurve)
{
    // The direct curve under modulation and the table the knob builds agree.
    for (const double drive : { 0.02, 0.3, 0.77, 1.0 })
    {
        PinecrestDrive table;
        table.prepare (drive);
        for (const double x : { -1.2, -0.3, 0.0, 0.05, 0.4, 1.4, 6.0 })
            EXPECT_NEAR (PinecrestDrive::curveAt (drive, x), table.process (x), 2e-3) << drive << " " << x;
    }
    EXPECT_EQ (PinecrestDrive::curveAt (0.0, 0.37), 0.37);

    ModuleDriver d (parts::drive, rate);
    d.inputs[0].left = 1.0f;
    d.inputs[1].left = 0.0f;
    EXPECT_NEAR (d.global().left, 0.175f, 1e-6f); // drive 0: balance 0.5 of 1, times 0.35
    d.set ("drive", 0.5f);
    const float knob = d.global().left;
    d->modulation[PinecrestDriveModule::drive] = 1e-4f;
    EXPECT_NEAR (d.global().left, knob, 1e-3f);
}

TEST (PinecrestParts, TheCardSoundsTheSameTakenApart)
{
    // Rendered offline as a card and as its split: the same level within
    // 1.5 dB and the same pitch.
    double levels[2] = {};
    double pitches[2] = {};
    for (const bool split : { false, true })
    {
        BrimvaleZuzaderAudioProcessor patch;
        patch.clearPatch();
        const int card = patch.addModule ("plugin.pinecrest", 60, 60);
        patch.addCable (card, "audioOut", patch.addModule ("io.audioOut", 1800, 60), "audioIn");
        auto* hostedCard = dynamic_cast<brimvale::plugins::HostedCard*> (patch.findModule (card)->module.get());
        ASSERT_NE (hostedCard, nullptr);
        auto* pinecrest = dynamic_cast<PinecrestAudioProcessor*> (hostedCard->getHostedProcessor().get());
        ASSERT_NE (pinecrest, nullptr);
        setParameterPlain (pinecrest->state, "engine", 1.0);
        if (split)
            ASSERT_TRUE (patch.explodeToPatch (card).isNotEmpty());
        const auto rendered = PinecrestTest::renderPatchOfA4 (patch);
        ASSERT_TRUE (rendered.error.isEmpty()) << rendered.error;
        for (const float s : rendered.left)
            ASSERT_TRUE (std::isfinite (s));
        const size_t from = (size_t) (0.1 * rendered.sampleRate), to = (size_t) (0.45 * rendered.sampleRate);
        levels[split ? 1 : 0] = brimvale::test::rmsOf (rendered.left, from, to);
        pitches[split ? 1 : 0] = brimvale::test::zeroCrossingFrequency (rendered.left, rendered.sampleRate, from);
    }
    ASSERT_GT (levels[0], 0.001);
    EXPECT_NEAR (brimvale::test::toDb (levels[1]), brimvale::test::toDb (levels[0]), 1.5);
    EXPECT_NEAR (pitches[1], pitches[0], pitches[0] * 0.03);
}

TEST (PinecrestParts, TheExamplesPlayA4At440HzStrictly)
{
    // The card taken apart, and the PinecrestFX card on an oscillator.
    const std::pair<const char*, const char*> examples[] = { { "examples/pinecrest-split.brim", "plugin.pinecrest.osc" },
                                                             { "examples/pinecrestfx-card.brim", "plugin.pinecrestfx" } };
    for (const auto& [path, type] : examples)
    {
        const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile (path);
        ASSERT_TRUE (example.existsAsFile()) << path;
        {
            BrimvaleZuzaderAudioProcessor loaded;
            ASSERT_TRUE (loaded.loadPatchFile (example));
            EXPECT_TRUE (loaded.getLastLoadReport().isEmpty()) << loaded.getLastLoadReport().joinIntoString ("; ");
            EXPECT_GE (loaded.findModuleOfType (type), 0) << path;
            EXPECT_EQ (loaded.findModuleOfType ("plugin.pinecrest"), -1) << path;
        }
        const auto rendered = brimvale::test::renderHalfSecondOfA4 (example, true, 1.0);
        ASSERT_EQ (rendered.error, juce::String()) << path;
        for (const float s : rendered.left)
            ASSERT_TRUE (std::isfinite (s));
        const std::vector<float> held (rendered.left.begin() + 4800, rendered.left.begin() + 21600);
        EXPECT_GT (brimvale::test::peakOf (held), 0.05f) << path;
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 1.0) << path;
    }
}

TEST (PinecrestParts, AmpEnvelopeLfoAndOutputLaws)
{
    // Amp: velocity 0.73 with a note of velocity 64 gives 0.637874.
    ModuleDriver amp (parts::amp, rate);
    amp->noteOn (0, 60, false);
    amp->setVelocity (0, 64.0f / 127.0f);
    amp.inputs[0] = { 1.0f, -1.0f };
    amp.inputs[1].left = 1.0f;
    const auto y = amp.voice (0);
    EXPECT_NEAR (y.left, 0.637874f, 1e-6f);
    EXPECT_NEAR (y.right, -0.637874f, 1e-6f); // the stereo image stays

    // Envelope control steps at three rates.
    for (const auto& [r, period] : { std::pair { 44100.0, 576 }, std::pair { 48000.0, 627 }, std::pair { 96000.0, 1254 } })
    {
        ModuleDriver env (parts::env, r);
        EXPECT_EQ (dynamic_cast<PinecrestEnvModule&> (*env).state.voices[5].period, period) << r;
    }

    // The first note's random stream.
    ModuleDriver lfo (parts::lfo, rate);
    lfo->noteOn (0, 60, false);
    const auto& generator = dynamic_cast<PinecrestLfoModule&> (*lfo).state.lfos[0];
    EXPECT_NEAR (generator.noiseTo, -0.871871f, 1e-6f);
    EXPECT_NEAR (generator.held, 0.659252f, 1e-6f);

    // Output: the DC coefficient, silence at -18.2 dB, and a steady peak of 2
    // limited to the square root of 2.1.
    ModuleDriver out (parts::output, rate);
    EXPECT_NEAR (dynamic_cast<PinecrestOutputModule&> (*out).dcCoefficient, 0.9986365, 1e-7);
    ModuleDriver out48 (parts::output, 48000.0);
    EXPECT_NEAR (dynamic_cast<PinecrestOutputModule&> (*out48).dcCoefficient, 0.9987473, 1e-7);
    std::vector<float> level;
    for (int i = 0; i < (int) rate; ++i)
    {
        const float x = (i / 20) % 2 == 0 ? 2.0f : -2.0f; // a steady peak of 2
        out.inputs[0] = { x, x };
        level.push_back (out.global().left);
    }
    EXPECT_NEAR (brimvale::test::peakOf (level, (size_t) (0.8 * rate)), std::sqrt (2.1f), 0.02f);
    out.set ("volume", -18.2f);
    for (int i = 0; i < (int) rate; ++i)
        out.global();
    EXPECT_LT (std::abs (out.global().left), 1e-6f);
}

// The output scales by its Volume in dB and blocks DC through its pole near
// 9.6 Hz: a constant input starts at its gained level and dies away by the
// pole's factor each sample, the same on both sides.
TEST (PinecrestParts, TheOutputScalesByItsVolumeAndBlocksDc)
{
    const double c = 1.0 - 60.130083389708645 / rate;
    for (const float volume : { 0.0f, 6.0f, -12.0f })
    {
        ModuleDriver out (parts::output, rate);
        out.set ("volume", volume);
        const double g = 0.25 * std::pow (10.0, volume / 20.0);
        std::vector<StereoFrame> y;
        for (int i = 0; i <= 4410; ++i)
        {
            out.inputs[0] = { 0.25f, 0.25f };
            y.push_back (out.global());
        }
        for (const int n : { 0, 1, 100, 4410 })
        {
            EXPECT_NEAR (y[(size_t) n].left, g * std::pow (c, n), 1e-5) << volume << " dB, sample " << n;
            EXPECT_EQ (y[(size_t) n].right, y[(size_t) n].left) << volume << " dB, sample " << n;
        }
    }
}

// The amp's level takes Amp Mod once every 16 samples: on a note's first
// step at once, then over the next 16 samples in equal steps; without a
// cable it stays 1 whatever the input holds.
TEST (PinecrestParts, TheAmpRampsToAmpModOverSixteenSamples)
{
    for (const bool cabled : { true, false })
    {
        SCOPED_TRACE (cabled ? "Amp Mod cabled" : "no cable");
        ModuleDriver amp (parts::amp, rate);
        amp.set ("velocity", 0.0f);
        amp.connect (2, cabled);
        amp->noteOn (0, 60, false);
        amp->setVelocity (0, 0.3f);
        amp.inputs[0] = { 1.0f, -1.0f };
        amp.inputs[1].left = 1.0f;
        std::vector<float> gains;
        for (int i = 0; i < 48; ++i)
        {
            amp.inputs[2].left = i < 16 ? 0.5f : 1.0f;
            const auto y = amp.voice (0);
            EXPECT_EQ (y.right, -y.left);
            gains.push_back (y.left);
        }
        for (int i = 0; i < 48; ++i)
        {
            float expected = 1.0f;
            if (cabled)
                expected = i < 16 ? 0.5f : (i < 32 ? 0.5f + 0.5f * (float) (i - 15) / 16.0f : 1.0f);
            EXPECT_NEAR (gains[(size_t) i], expected, 1.0e-6f) << "sample " << i;
        }
    }
}

// The chorus takes the mid (L + R) / 2 of its input: at Wet 0 both sides
// carry that mid, and at any Wet a stereo input sounds as its mid on both.
TEST (PinecrestParts, TheChorusPlaysTheMidOfItsInput)
{
    ModuleDriver dry (parts::chorus, rate), stereo (parts::chorus, rate), mid (parts::chorus, rate);
    dry.set ("wet", 0.0f);
    juce::Random random (11);
    for (int i = 0; i < 4000; ++i)
    {
        const float l = random.nextFloat() - 0.5f, r = 0.3f * (random.nextFloat() - 0.5f);
        dry.inputs[0] = stereo.inputs[0] = { l, r };
        mid.inputs[0] = { 0.5f * (l + r), 0.5f * (l + r) };
        const auto d = dry.global();
        ASSERT_NEAR (d.left, 0.5f * (l + r), 1.0e-6f) << i;
        ASSERT_NEAR (d.right, 0.5f * (l + r), 1.0e-6f) << i;
        const auto a = stereo.global(), b = mid.global();
        ASSERT_EQ (a.left, b.left) << i;
        ASSERT_EQ (a.right, b.right) << i;
    }
}

TEST (PinecrestParts, FirstControlStepTakesItsTargets)
{
    // The first sample after a note-on lands on the targets, with nothing
    // left to ramp: ranges, symmetry, cutoff position, damping and LFO speed.
    struct OscCase
    {
        int rangeA, rangeB;
        float symIn;
        double frequency; // of the base increment
        int multiplierA, multiplierB;
        double symmetry;
    };
    const OscCase oscCases[] = {
        { 2, 2, 0.0f, 440.0, 1, 1, 0.48985 },          // "0" / "0"
        { 4, 0, 0.0f, 110.0, 16, 1, 0.48985 },         // "+2" / "-2": two octaves down, A at 16 times
        { 0, 4, 1.0f, 110.0, 1, 16, 0.97185 },         // full Sym Mod
        { 3, 2, -1.0f, 440.0, 2, 1, 0.026 },           // Sym Mod -1 stops at the floor
        { 2, 2, 10.0f, 440.0, 1, 1, 0.974 },           // and +10 at the ceiling
    };
    for (const auto& c : oscCases)
    {
        ModuleDriver osc (parts::osc, rate);
        osc.set ("rangeA", (float) c.rangeA);
        osc.set ("rangeB", (float) c.rangeB);
        osc->noteOn (0, 69, false);
        osc.inputs[PinecrestOscModule::symIn].left = c.symIn;
        osc.voice (0);
        const auto& v = dynamic_cast<PinecrestOscModule&> (*osc).records[0];
        EXPECT_NEAR (v.ramp.value[0] * rate, c.frequency, 1e-6) << c.rangeA << "/" << c.rangeB;
        EXPECT_EQ (v.multiplierA, c.multiplierA) << c.rangeA << "/" << c.rangeB;
        EXPECT_EQ (v.multiplierB, c.multiplierB) << c.rangeA << "/" << c.rangeB;
        EXPECT_NEAR (v.ramp.value[1], c.symmetry, 1e-12) << c.symIn;
    }

    struct FilterCase
    {
        float cutoff, resonance, resIn, envDepth, envIn;
        double position, damping;
    };
    const FilterCase filterCases[] = {
        { 20000.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0, 0.01 },                           // the law's top; full resonance
        { 40.0f, 1.0f, -1.0f, 0.0f, 0.0f, std::log2 (40.0 / 78.125) * 0.125, 1.0 }, // -0.1207; Res Mod -1 removes it
        { 78.125f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0, 0.3025 },                         // full positive depth opens fully
        { 20000.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0, 1.0 },                          // full negative depth closes
    };
    for (const auto& c : filterCases)
    {
        ModuleDriver f (parts::filter, rate);
        f.set ("cutoff", c.cutoff);
        f.set ("resonance", c.resonance);
        f.set ("envDepth", c.envDepth);
        f->noteOn (0, 60, false);
        f.inputs[PinecrestFilterModule::resIn].left = c.resIn;
        f.inputs[PinecrestFilterModule::envIn].left = c.envIn;
        f.voice (0);
        const auto& v = dynamic_cast<PinecrestFilterModule&> (*f).records[0];
        EXPECT_NEAR (v.ramp.value[0], cutoffCoefficient (c.position, rate), 1e-12) << c.cutoff << " " << c.envDepth;
        EXPECT_NEAR (v.ramp.value[1], c.damping, 1e-12) << c.resonance << " " << c.resIn;
    }
    EXPECT_NEAR (std::log2 (40.0 / 78.125) * 0.125, -0.1207, 1e-4);

    // Speed Mod 1 multiplies the LFO's rate by 16, -1 divides it by 16.
    for (const auto& [speed, factor] : { std::pair { 0.0f, 1.0 }, std::pair { 1.0f, 16.0 }, std::pair { -1.0f, 1.0 / 16.0 } })
    {
        ModuleDriver lfo (parts::lfo, rate);
        lfo.set ("rate", 2.0f);
        lfo->noteOn (0, 60, false);
        lfo.inputs[0].left = speed;
        lfo.voice (0);
        EXPECT_NEAR (dynamic_cast<PinecrestLfoModule&> (*lfo).state.rates[0].rate, 2.0 * factor, 1e-9) << speed;
    }
}

// The filter's resets clear the records its voices play from. Voices 3 and
// 5 are left ringing by a resonant LP12 after a burst; then each is struck
// again and fed silence: a voice struck while still active keeps ringing (no
// click from a cleared state), one that was reset is silent from its first
// sample. A voice reset touches that voice's record alone.
TEST (PinecrestParts, TheFilterResetsClearTheRecordsItsVoicesPlay)
{
    const struct
    {
        const char* what;
        std::function<void (brimvale::SynthModule&)> clear;
        bool voice3Silent, voice5Silent;
    } cases[] = {
        { "struck again while active", [] (brimvale::SynthModule&) {}, false, false },
        { "voice 3 reset", [] (brimvale::SynthModule& m) { m.resetVoice (3); }, true, false },
        { "reset", [] (brimvale::SynthModule& m) { m.reset(); }, true, true },
        { "prepare", [] (brimvale::SynthModule& m) { m.prepare (rate); }, true, true },
    };
    for (const auto& c : cases)
    {
        ModuleDriver f (parts::filter, rate);
        f.set ("cutoff", 2000.0f);
        f.set ("resonance", 0.95f);
        for (int v : { 3, 5 })
        {
            f->noteOn (v, 60, false);
            f.runVoice (v, 400, [&] (int i) { f.inputs[PinecrestFilterModule::audioIn].left = i < 200 ? 0.9f : 0.0f; });
        }
        c.clear (*f);
        for (const auto& [v, silent] : { std::pair { 3, c.voice3Silent }, std::pair { 5, c.voice5Silent } })
        {
            f->noteOn (v, 60, false);
            f.inputs[PinecrestFilterModule::audioIn].left = 0.0f;
            const auto tail = f.runVoice (v, 64);
            if (silent)
                EXPECT_EQ (brimvale::test::peakOf (tail), 0.0f) << c.what << ", voice " << v;
            else
                EXPECT_GT (brimvale::test::peakOf (tail), 0.01f) << c.what << ", voice " << v << " rings on";
        }
    }
}

TEST (PinecrestParts, ReleaseTimesAndSuccessiveRandomStreams)
{
    // The engine keeps a released voice alive for release * 1.01 + 0.05 s.
    for (const auto& [release, seconds] : { std::pair { 0.001f, 0.05101 }, std::pair { 10.0f, 10.15 } })
    {
        ModuleDriver env (parts::env, rate);
        env.set ("release", release);
        EXPECT_NEAR (env->getReleaseSeconds(), seconds, 1e-6) << release;
    }

    // The second note after creation takes the stream of seed 3668352332,
    // and a reset does not start the streams over.
    const auto valueOf = [] (std::uint32_t s) { return (float) ((s >> 8) * std::ldexp (1.0, -23) - 1.0); };
    const auto next = [] (std::uint32_t s) { return 1664525u * s + 1013904223u; };
    ModuleDriver lfo (parts::lfo, rate);
    auto& state = dynamic_cast<PinecrestLfoModule&> (*lfo).state;
    lfo->noteOn (0, 60, false);
    lfo->noteOn (1, 62, false);
    EXPECT_NEAR (state.lfos[1].noiseTo, valueOf (next (3668352332u)), 1e-6f);
    EXPECT_NEAR (state.lfos[1].held, valueOf (next (next (3668352332u))), 1e-6f);
    const float second = state.lfos[1].held;
    lfo->reset();
    lfo->noteOn (1, 62, false);
    EXPECT_NE (state.lfos[1].held, second);
}

TEST (PinecrestParts, NativeEnvelopesConvertToTheModelledTimesAndFade)
{
    // Attack / 0.78, decay and release / 0.41, within 0.001..10 s; the fade
    // from how far the native Fade is from 0.5 and how much room the sustain leaves.
    struct Case
    {
        double attack, decay, release, sustain, fade;
        double wantAttack, wantDecay, wantRelease, wantFade;
    };
    const Case cases[] = {
        { 0.78, 0.41, 0.82, 0.5, 0.5, 1.0, 1.0, 2.0, 0.0 },
        { 0.78, 0.41, 0.82, 0.5, 0.75, 1.0, 1.0, 2.0, 10.0 - 0.5 / 0.15 },   // +6.6667
        { 0.78, 0.41, 0.82, 0.5, 0.25, 1.0, 1.0, 2.0, -(10.0 - 0.5 / 0.15) }, // -6.6667
        { 0.78, 0.41, 0.82, 0.5, 0.505, 1.0, 1.0, 2.0, 0.0 },                 // within the dead zone
        { 0.78, 0.41, 0.82, 1.0, 1.0, 1.0, 1.0, 2.0, 10.0 },                  // full sustain: the fastest rise
        { 0.78, 0.41, 0.82, 0.0, 1.0, 1.0, 1.0, 2.0, 10.0 - 1.0 / 0.3 },      // the rise has the whole way to go
    };
    for (const auto& c : cases)
    {
        PinecrestAudioProcessor p;
        const std::pair<const juce::String*, double> values[] = { { &ids::a_att, c.attack }, { &ids::a_dec, c.decay },
                                                                  { &ids::a_rel, c.release }, { &ids::a_sus, c.sustain },
                                                                  { &ids::a_fade, c.fade } };
        for (const auto& [id, v] : values)
            setParameterPlain (p.state, *id, v);
        PinecrestEnvelopeParams e;
        nativeEnvelopeToOriginal (p.state, e, ids::a_att, ids::a_dec, ids::a_sus, ids::a_rel, ids::a_fade);
        EXPECT_NEAR (e.attack, c.wantAttack, 1e-3) << c.fade;
        EXPECT_NEAR (e.decay, c.wantDecay, 1e-3) << c.fade;
        EXPECT_NEAR (e.release, c.wantRelease, 1e-3) << c.fade;
        EXPECT_NEAR (e.sustain, c.sustain, 1e-5) << c.fade;
        EXPECT_NEAR (e.fade, c.wantFade, 1e-3) << c.fade << " at sustain " << c.sustain;
    }
}
