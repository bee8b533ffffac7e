// Gullwind on the canvas: the nine stage modules (descriptors and ports from
// the registry, the effects run on blocks of 32 one block late, the output
// stage's gain and EQ, envelope and LFO timing, filter and amp laws, the wave
// module's velocity split, delay and missing waves, glide, legato carry, the
// arpeggiator), the exploded layouts and values, and a factory program
// rendered as a card against its exploded patch.

#include "CardRenderSupport.h"
#include "ConditionWait.h"
#include "SignalTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/gullwind/canvas/GullwindExplode.h"
#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/Effects.h"
#include "hosted/gullwind/engine/FactoryPrograms.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "engine/HostedPlugins.h"

#include <gtest/gtest.h>

#include <set>

#include <chrono>
#include <cmath>
#include <map>

using brimvale::test::ModuleDriver;
using namespace brvl_gullwind;

namespace
{
constexpr double rate = 48000.0;

template <typename Module>
Module& as (ModuleDriver& d)
{
    auto* m = dynamic_cast<Module*> (d.module.get());
    EXPECT_NE (m, nullptr);
    return *m;
}

int programIndex (const char* name)
{
    const auto& programs = gwnd::getFactoryPrograms();
    for (size_t i = 0; i < programs.size(); ++i)
        if (juce::String (programs[i].name) == name)
            return (int) i;
    ADD_FAILURE() << name;
    return 0;
}

// Module ids of the patch by type, in creation order.
std::map<juce::String, std::vector<int>> modulesByType (const BrimvaleZuzaderAudioProcessor& p)
{
    std::map<juce::String, std::vector<int>> out;
    for (const auto& m : p.modules)
        if (m != nullptr && m->info != nullptr)
            out[m->info->id].push_back (m->id);
    return out;
}

bool cabled (const BrimvaleZuzaderAudioProcessor& p, int from, const char* fromPort, int to, const char* toPort)
{
    for (const auto& c : p.cables)
        if (c.fromModule == from && c.toModule == to && c.fromSocket == fromPort && c.toSocket == toPort)
            return true;
    return false;
}

void setPlain (GullwindAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float knobOf (const BrimvaleZuzaderAudioProcessor& p, int id, const char* param)
{
    const auto& m = *p.findModule (id)->module;
    return m.knobs[(size_t) m.findParamIndex (param)];
}
} // namespace

TEST (GullwindStage, TheNineTypesAreRegisteredWithTheirFrames)
{
    struct Row
    {
        const char* part;
        const char* name;
        int category, order, voiceMode, params, inputs, outputs;
        // Each port in order: id, kind (a audio, c control, m MIDI), direction (> in, < out), name.
        const char* ports;
    };
    const Row rows[] = {
        { "wave", "Wave", soundGeneration, 400, 1, 26, 5, 1,
          "midiIn m> Midi In|pitchIn c> Pitch In|pegIn c> Pitch Env|lfo1In c> LFO 1|lfo2In c> LFO 2|audioOut a< Audio Out" },
        { "env", "Envelope", utilities, 401, 1, 13, 0, 1, "envOut c< Env Out" },
        { "lfo", "LFO", utilities, 402, 1, 9, 0, 1, "lfoOut c< LFO Out" },
        { "filter", "Filter", filters, 403, 2, 12, 4, 1,
          "audioIn a> Audio In|envIn c> Env In|lfo1In c> LFO 1|lfo2In c> LFO 2|audioOut a< Audio Out" },
        { "amp", "Amp", utilities, 404, 2, 6, 4, 1,
          "audioIn a> Audio In|envIn c> Env In|lfo1In c> LFO 1|lfo2In c> LFO 2|audioOut a< Audio Out" },
        { "arp", "Arp", utilities, 405, 0, 8, 1, 1, "midiIn m> Midi In|midiOut m< Midi Out" },
        { "insert", "Insert FX", effects, 406, 0, 8, 1, 1, "audioIn a> Audio In|audioOut a< Audio Out" },
        { "send", "Send FX", effects, 407, 0, 9, 1, 1, "audioIn a> Audio In|audioOut a< Audio Out" },
        { "output", "Output", utilities, 408, 0, 5, 1, 1, "audioIn a> Audio In|audioOut a< Audio Out" },
    };
    const auto portsOf = [] (const ModuleInfo& info) {
        juce::StringArray out;
        for (const auto& port : info.ports)
        {
            const char kind = port.kind == PortInfo::audio ? 'a' : port.kind == PortInfo::control ? 'c' : 'm';
            out.add (port.id + " " + juce::String::charToString (kind) + (port.direction == PortInfo::input ? ">" : "<")
                     + " " + port.name + (port.unipolar ? " (unipolar)" : "") + (port.hidden ? " (hidden)" : ""));
        }
        return out.joinIntoString ("|");
    };
    int found = 0;
    for (const auto& entry : getModuleRegistry())
        found += entry.info.id.startsWith ("plugin.gullwind.") ? 1 : 0;
    EXPECT_EQ (found, 9);
    for (const auto& r : rows)
    {
        const auto id = juce::String ("plugin.gullwind.") + r.part;
        ModuleDriver d (id, rate);
        ASSERT_NE (d.module, nullptr) << id;
        const auto& info = *d->info;
        EXPECT_EQ (info.name, juce::String ("Gullwind - ") + r.name);
        EXPECT_EQ (info.category, r.category) << id;
        EXPECT_EQ (info.sortOrder, r.order) << id;
        EXPECT_EQ (d->getVoiceMode(), r.voiceMode) << id;
        EXPECT_EQ ((int) info.params.size(), r.params) << id;
        EXPECT_EQ (info.getNumInputs(), r.inputs) << id;
        EXPECT_EQ (info.getNumOutputs(), r.outputs) << id;
        EXPECT_EQ (portsOf (info), juce::String (r.ports)) << id;
        // The effect stages play a block late and their descriptions say so;
        // no stage reports latency, not even those.
        const bool effect = juce::String (r.part) == "insert" || juce::String (r.part) == "send";
        EXPECT_EQ (d->getLatencySamples(), 0) << id;
        if (effect)
            EXPECT_TRUE (info.description.endsWith (". 32 samples late.")) << info.description;
        for (const auto& p : info.params)
            if (p.id == "legato" || p.id == "voices" || p.id == "type" || p.id == "wave" || p.id == "kind")
                EXPECT_FALSE (p.modulatable) << id << " " << p.id;
    }
    const auto wave = gullwindWaveInfo();
    EXPECT_EQ (wave.params[0].options.size(), gwnd::getWaveCount());
    EXPECT_EQ (wave.params[0].defaultValue, (float) gwnd::findWaveIndex ("Saw"));
    EXPECT_EQ (wave.params[14].valueToText (10.0), "+1.0");
    EXPECT_EQ (wave.params[14].valueToText (-5.0), "-0.5");
    EXPECT_TRUE (gullwindOutputInfo().params[2].logarithmic);
    EXPECT_EQ (gullwindInsertInfo().description,
               "One of Gullwind's insert effects, in series: phaser, chorus, ensemble, flanger, delays, drift filter, "
               "auto pan, decimator, tilt EQ, halls, plate, undertow. P1..P5 are the effect's five controls (named on "
               "the card), Dry/Wet mixes it with what comes in. 32 samples late.");
    EXPECT_EQ (gullwindSendInfo().description,
               "One of Gullwind's two send effects, beside the inserts: what comes in is sent to the effect at Send, "
               "and Audio Out is only its return (at Return) - patch it into the Output along with the dry signal. "
               "P1..P5 are the effect's five controls (named on the card). 32 samples late.");
    EXPECT_EQ (gullwindOutputInfo().description,
               "Gullwind's end: everything patched in (the inserts' output and the sends' returns) through the master "
               "EQ (low shelf, mid bell, high shelf), the program volume and the card's soft knee above -2 dBFS.");
}

TEST (GullwindStage, EffectStagesPlayOneBlockLateAndTheOutputAtOnce)
{
    // An impulse at sample 5 leaves a fresh insert at sample 37, and one whose
    // mix is 0 likewise; a fresh send is silent; a wet-only send returns only
    // the effect.
    struct Case
    {
        const char* type;
        int effect;
        float mixOrSend;
        bool expectImpulse, expectSilence;
    };
    for (const auto& c : { Case { "plugin.gullwind.insert", 0, 50, true, false }, Case { "plugin.gullwind.insert", 12, 0, true, false },
                           Case { "plugin.gullwind.send", 0, 127, false, true }, Case { "plugin.gullwind.send", 13, 0, false, true },
                           Case { "plugin.gullwind.send", 13, 127, false, false } })
    {
        ModuleDriver d (c.type, rate);
        d.set ("type", (float) c.effect);
        d.set (d->info->params[7].id, c.mixOrSend);
        d.module->prepare (rate);
        std::vector<float> out;
        // Long enough for the hall's pre-delay.
        for (int n = 0; n < 16384; ++n)
        {
            // An impulse, and for the wet return a tone after it.
            const float tone = ! c.expectImpulse && n > 5 && n < 2000 ? 0.5f * std::sin (0.05f * (float) n) : 0.0f;
            d.inputs[0] = n == 5 ? StereoFrame { 1.0f, 1.0f } : StereoFrame { tone, tone };
            out.push_back (d.global().left);
        }
        if (c.expectImpulse)
        {
            EXPECT_EQ (brimvale::test::peakOf (out, 0, 37), 0.0f) << c.type << " " << c.effect;
            EXPECT_NEAR (out[37], 1.0f, 1.0e-6f) << c.type << " " << c.effect;
            EXPECT_EQ (brimvale::test::peakOf (out, 38), 0.0f) << c.type << " " << c.effect;
        }
        else if (c.expectSilence)
            EXPECT_EQ (brimvale::test::peakOf (out), 0.0f) << c.type << " " << c.effect;
        else
        {
            EXPECT_EQ (brimvale::test::peakOf (out, 0, 37), 0.0f);
            EXPECT_GT (brimvale::test::peakOf (out, 37), 1.0e-4f) << "the hall returns something";
        }
    }

    // The output stage plays what comes in on the same sample.
    ModuleDriver output ("plugin.gullwind.output", rate);
    output.set ("volume", 100.0f);
    std::vector<float> out;
    for (int n = 0; n < 96; ++n)
    {
        output.inputs[0] = n == 5 ? StereoFrame { 0.5f, 0.5f } : StereoFrame {};
        out.push_back (output.global().left);
    }
    EXPECT_EQ (brimvale::test::peakOf (out, 0, 5), 0.0f);
    EXPECT_GT (std::abs (out[5]), 0.1f);
    EXPECT_EQ (brimvale::test::peakOf (out, 6), 0.0f);
}

// Each effect type at its insert sounds as its unit run on blocks of 32,
// each block played during the next one.
TEST (GullwindStage, EffectStagesSoundAsTheirUnitsOneBlockLate)
{
    const int types = gwnd::getEffectNames().size();
    for (int t = 1; t < types; ++t)
    {
        ModuleDriver d ("plugin.gullwind.insert", rate);
        d.set ("type", (float) t);
        d.set ("mix", 100.0f);
        d.module->prepare (rate);
        auto unit = gwnd::createEffect (t);
        ASSERT_NE (unit, nullptr) << t;
        unit->prepare (rate);
        unit->reset();
        float controls[5];
        for (int k = 0; k < 5; ++k)
            controls[k] = d->getParamValue (d->findParamIndex ("p" + juce::String (k + 1))) * 0.01f;
        std::array<float, 32> l {}, r {}, lastL {}, lastR {};
        double worst = 0.0, level = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            for (int i = 0; i < 32; ++i)
            {
                const int n = b * 32 + i;
                l[(size_t) i] = 0.4f * std::sin (0.031f * (float) n) + (n % 997 == 0 ? 0.5f : 0.0f);
                r[(size_t) i] = 0.3f * std::sin (0.047f * (float) n);
            }
            const auto inL = l, inR = r;
            unit->setParams (controls, 120.0);
            unit->process (l.data(), r.data(), 32);
            for (int i = 0; i < 32; ++i)
            {
                d.inputs[0] = { inL[(size_t) i], inR[(size_t) i] };
                const auto y = d.global();
                worst = std::max (worst, (double) std::abs (y.left - lastL[(size_t) i])
                                             + std::abs (y.right - lastR[(size_t) i]));
                level = std::max (level, (double) std::abs (l[(size_t) i]));
            }
            lastL = l;
            lastR = r;
        }
        EXPECT_LT (worst, 1.0e-4 * std::max (level, 1.0)) << gwnd::getEffectNames()[t];
    }
}

// A send feeds its unit the input at Send / 127 and returns the unit's output
// at Return / 127, one block late; the delay, the reverbs and the band echoes
// return only that, every other effect gives back half of what it was sent
// less.
TEST (GullwindStage, SendStagesReturnTheirUnitsAtSendAndReturn)
{
    struct Case
    {
        int effect;
        bool wetOnly;
    };
    const Case cases[] = { { 1, false }, { 2, false }, { 5, false }, { 6, true },   { 10, false },
                           { 13, true }, { 14, true }, { 15, true }, { 16, false }, { 17, true } };
    const float send = 100.0f, ret = 80.0f;
    for (const auto& c : cases)
    {
        ModuleDriver d ("plugin.gullwind.send", rate);
        d.set ("type", (float) c.effect);
        d.set ("send", send);
        d.set ("ret", ret);
        d.module->prepare (rate);
        auto unit = gwnd::createEffect (c.effect);
        ASSERT_NE (unit, nullptr) << c.effect;
        unit->prepare (rate);
        unit->reset();
        float controls[5];
        for (int k = 0; k < 5; ++k)
            controls[k] = d->getParamValue (d->findParamIndex ("p" + juce::String (k + 1))) * 0.01f;
        const float s = send / 127.0f, r = ret / 127.0f;
        std::array<float, 32> expectedL {}, expectedR {};
        double worst = 0.0, level = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            std::array<float, 32> inL {}, inR {}, l {}, rr {};
            for (int i = 0; i < 32; ++i)
            {
                const int n = b * 32 + i;
                inL[(size_t) i] = 0.4f * std::sin (0.031f * (float) n) + (n % 997 == 0 ? 0.5f : 0.0f);
                inR[(size_t) i] = 0.3f * std::sin (0.047f * (float) n);
                l[(size_t) i] = inL[(size_t) i] * s;
                rr[(size_t) i] = inR[(size_t) i] * s;
            }
            unit->setParams (controls, 120.0);
            unit->process (l.data(), rr.data(), 32);
            for (int i = 0; i < 32; ++i)
            {
                d.inputs[0] = { inL[(size_t) i], inR[(size_t) i] };
                const auto y = d.global();
                worst = std::max (worst, (double) std::abs (y.left - expectedL[(size_t) i])
                                             + std::abs (y.right - expectedR[(size_t) i]));
                level = std::max (level, (double) std::abs (expectedL[(size_t) i]));
            }
            for (int i = 0; i < 32; ++i)
            {
                const auto k = (size_t) i;
                expectedL[k] = (c.wetOnly ? l[k] : l[k] - 0.5f * s * inL[k]) * r;
                expectedR[k] = (c.wetOnly ? rr[k] : rr[k] - 0.5f * s * inR[k]) * r;
            }
        }
        EXPECT_GT (level, 1.0e-3) << gwnd::getEffectNames()[c.effect] << " returns something";
        EXPECT_LT (worst, 1.0e-4 * std::max (level, 1.0)) << gwnd::getEffectNames()[c.effect];
    }
}

TEST (GullwindStage, OutputStageGainKneeAndMidBell)
{
    struct Case
    {
        float volume, eqMid, input, frequency, expectedGain;
    };
    // Defaults 0.820; full volume with a 1.0 input 0.9928 after the knee; the
    // mid bell at +18 dB gains 6.55 at 1 kHz (read at low level, below the knee).
    for (const auto& c : { Case { 105, 0, 0.1f, 0, 0.8203f }, Case { 127, 0, 1.0f, 0, 0.99281f }, Case { 0, 0, 1.0f, 0, 0.0f },
                           Case { 20, 18, 0.1f, 1000, 6.55f * 1.2f * (20.0f / 127) * (20.0f / 127) } })
    {
        ModuleDriver d ("plugin.gullwind.output", rate);
        d.set ("volume", c.volume);
        d.set ("eqMid", c.eqMid);
        std::vector<float> in, out;
        for (int n = 0; n < 48000; ++n)
        {
            const float x = c.frequency > 0 ? c.input * (float) std::sin (2.0 * juce::MathConstants<double>::pi * c.frequency * n / rate)
                                            : c.input;
            d.inputs[0] = { x, x };
            const float y = d.global().left;
            EXPECT_LE (std::abs (y), 1.0f);
            in.push_back (x);
            out.push_back (y);
        }
        const double gain = c.frequency > 0 ? brimvale::test::rmsOf (out, 24000, 48000) / brimvale::test::rmsOf (in, 24000, 48000)
                                            : out.back() / c.input;
        EXPECT_NEAR (gain, c.expectedGain, c.expectedGain * 0.01 + 1.0e-4) << c.volume << " " << c.eqMid;
    }
}

// The shelves reach their full +18 dB (7.94 times) far inside their bands,
// the low one cornered at 150 Hz and the high one at 6 kHz; a mid bell asked for
// above 0.45 of the rate sits there (7.2 kHz at 16 kHz) and still gains its
// 6.55 times at its centre.
TEST (GullwindStage, OutputStageShelvesAndABellHeldBelowTheTopOfTheRate)
{
    struct Case
    {
        double sampleRate;
        float eqLo, eqMid, eqMidHz, eqHi, frequency, expectedResponse, tolerance;
    };
    const float full = std::pow (10.0f, 18.0f / 20.0f);
    const Case cases[] = {
        { 48000.0, 18, 0, 1000, 0, 10, full, 0.01f },
        { 48000.0, 0, 0, 1000, 18, 20000, full, 0.02f },
        { 48000.0, 18, 0, 1000, 0, 5000, 1.0f, 0.02f },
        { 48000.0, 0, 0, 1000, 18, 40, 1.0f, 0.02f },
        // At a shelf's own corner its section (damping 1.6666666) gives the
        // quarter turn 1 / 1.6666666 = 0.6: |1 + 6.94 x 0.6 j| = 4.28.
        { 48000.0, 18, 0, 1000, 0, 150, std::hypot (1.0f, (full - 1.0f) * 0.6f), 0.02f },
        { 48000.0, 0, 0, 1000, 18, 6000, std::hypot (1.0f, (full - 1.0f) * 0.6f), 0.02f },
        { 16000.0, 0, 18, 8000, 0, 7200, 1.0f + (full - 1.0f) * 0.8f, 0.01f },
    };
    const float volume = 20.0f, outputGain = 1.2f * (volume / 127.0f) * (volume / 127.0f);
    for (const auto& c : cases)
    {
        ModuleDriver d ("plugin.gullwind.output", c.sampleRate);
        d.set ("volume", volume);
        d.set ("eqLo", c.eqLo);
        d.set ("eqMid", c.eqMid);
        d.set ("eqMidHz", c.eqMidHz);
        d.set ("eqHi", c.eqHi);
        const int n = (int) c.sampleRate;
        std::vector<float> in, out;
        for (int i = 0; i < n; ++i)
        {
            const float x = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * c.frequency * i / c.sampleRate);
            d.inputs[0] = { x, x };
            const float y = d.global().left;
            ASSERT_TRUE (std::isfinite (y));
            in.push_back (x);
            out.push_back (y);
        }
        const double response = brimvale::test::rmsOf (out, (size_t) n / 2, (size_t) n)
                                / brimvale::test::rmsOf (in, (size_t) n / 2, (size_t) n) / outputGain;
        EXPECT_NEAR (response, c.expectedResponse, c.expectedResponse * c.tolerance)
            << c.frequency << " Hz at " << c.sampleRate << " Hz";
    }
}

// One sample that is not a number gives 0 at the output and leaves nothing
// behind: with the EQ running, a tone that follows comes out at its level.
TEST (GullwindStage, OutputStageSoundsOnAfterANonFiniteSample)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        ModuleDriver d ("plugin.gullwind.output", rate);
        d.set ("volume", 20.0f);
        d.set ("eqMid", 6.0f);
        d.inputs[0] = { 0.1f, 0.1f };
        d.global();
        d.inputs[0] = { bad, bad };
        EXPECT_EQ (d.global().left, 0.0f);
        std::vector<float> out;
        for (int i = 0; i < 24000; ++i)
        {
            const float x = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
            d.inputs[0] = { x, x };
            const auto y = d.global();
            ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right));
            out.push_back (y.right);
        }
        const float outputGain = 1.2f * (20.0f / 127.0f) * (20.0f / 127.0f);
        EXPECT_GT (brimvale::test::rmsOf (out, 12000, 24000), 0.1 / std::sqrt (2.0) * outputGain) << bad;
    }
}

TEST (GullwindStage, EnvelopeTimesReleaseAndDelay)
{
    ModuleDriver env ("plugin.gullwind.env", rate);
    env->noteOn (0, 60, false);
    auto held = env.runVoice (0, 4800);
    EXPECT_NEAR (held.back(), 1.0f, 1.0e-6f);
    env->noteOff (0);
    auto released = env.runVoice (0, 4800);
    size_t silentAt = 0;
    while (silentAt < released.size() && released[silentAt] > 0.0f)
        ++silentAt;
    EXPECT_NEAR (silentAt / rate * 1000.0, 22.7, 1.0) << "t(30) is about 23 ms";
    EXPECT_EQ (env->getReleaseSeconds(), 0.0) << "only an amp envelope holds its voice";

    env.set ("kind", 1);
    env.set ("releaseT", 99);
    EXPECT_NEAR (env->getReleaseSeconds(), 31.55, 0.02);
    env.set ("releaseT", 0);
    EXPECT_NEAR (env->getReleaseSeconds(), 0.05, 1.0e-9);

    // A key let go during the delay never starts the envelope.
    ModuleDriver late ("plugin.gullwind.env", rate);
    late.set ("delay", 250);
    late.set ("start", -50);
    late->noteOn (1, 60, false);
    late.runVoice (1, 4800);
    late->noteOff (1);
    auto after = late.runVoice (1, 24000);
    EXPECT_NEAR (after.front(), -50.0f / 99.0f, 1.0e-6f);
    EXPECT_NEAR (after.back(), -50.0f / 99.0f, 1.0e-6f);

    // An amp envelope on hold keeps its released voice alive.
    ModuleDriver hold ("plugin.gullwind.env", rate);
    hold.set ("kind", 1);
    hold.set ("hold", 1);
    hold->noteOn (2, 60, false);
    hold.runVoice (2, 480);
    hold->noteOff (2);
    hold.runVoice (2, 4800);
    EXPECT_TRUE (hold->isVoiceStillSounding (2));
    hold.set ("hold", 0);
    EXPECT_FALSE (hold->isVoiceStillSounding (2));
}

TEST (GullwindStage, LfoRatesFilterKeytrackAndAmpPan)
{
    ModuleDriver lfo ("plugin.gullwind.lfo", rate);
    auto& l = as<GullwindLfoModule> (lfo);
    EXPECT_NEAR (l.currentRate(), 0.697, 0.001);
    lfo.set ("sync", 1);
    l.setTempo (120.0);
    for (const auto& [division, hz] : { std::pair { 1, 12.0 }, { 6, 2.0 }, { 8, 0.5 } })
    {
        lfo.set ("div", (float) division);
        EXPECT_NEAR (l.currentRate(), hz, 1.0e-6) << division;
    }

    // "Keytrack" 99 an octave up doubles the cutoff: a tone an octave above
    // the corner passes about as the note an octave below passes half of it.
    auto levelThrough = [] (int note, double frequency) {
        ModuleDriver f ("plugin.gullwind.filter", rate);
        f.set ("fA", 60);
        f.set ("fKt", 99);
        f->noteOn (0, note, false);
        const auto tone = brimvale::test::sineTone (frequency, rate, 9600, 0.25f);
        const auto y = f.runVoice (0, 9600, [&] (int i) { f.inputs[0] = { tone[(size_t) i], tone[(size_t) i] }; });
        return brimvale::test::rmsOf (y, 4800, 9600);
    };
    const double corner = 30.0 * std::exp2 (0.09494949 * 60.0);
    EXPECT_NEAR (brimvale::test::toDb (levelThrough (72, 2.0 * corner)), brimvale::test::toDb (levelThrough (60, corner)), 0.3);

    for (const auto& [pan, left, right] : { std::tuple { -63.0f, 1.414f, 0.0f }, { 0.0f, 1.0f, 1.0f }, { 63.0f, 0.0f, 1.414f } })
    {
        ModuleDriver a ("plugin.gullwind.amp", rate);
        a.set ("aPan", pan);
        a.set ("aVel", 0);
        a.set ("aLvl", 127);
        a->noteOn (0, 60, false);
        a.inputs[0] = { 1.0f, 1.0f };
        a.runVoice (0, 64);
        const auto y = a.voice (0);
        EXPECT_NEAR (y.left, left, 0.002f) << pan;
        EXPECT_NEAR (y.right, right, 0.002f) << pan;
        // Released with nothing in Env In: silent within 32 samples.
        a->noteOff (0);
        a.runVoice (0, 32);
        EXPECT_NEAR (a.voice (0).left, 0.0f, 1.0e-6f);
    }
}

// Each fresh note seeds its voice's random shapes from voice x 40503 -
// count x 1640531535 (the count of the module's notes, this one included),
// so two voices never share a random line: the first value is the engine
// LFO's from that state.
TEST (GullwindStage, EachLfoVoiceDrawsItsRandomShapeFromItsOwnState)
{
    ModuleDriver lfo ("plugin.gullwind.lfo", rate);
    lfo.set ("wave", 12.0f); // Random Hold
    lfo.set ("freq", 70.0f);
    const auto& module = as<GullwindLfoModule> (lfo);
    std::vector<float> firsts;
    std::uint32_t count = 0;
    for (int voice : { 3, 5, 3, 0 })
    {
        SCOPED_TRACE ("voice " + juce::String (voice));
        lfo->noteOn (voice, 60, false);
        ++count;
        gwnd::Lfo reference;
        reference.shape = 12;
        reference.frequency = (float) module.currentRate();
        reference.randomState = (std::uint32_t) voice * 40503u - count * 1640531535u;
        reference.reset (0.0f);
        const float expected = reference.next ((float) (16.0 / rate));
        const float first = lfo.voice (voice).left;
        EXPECT_FLOAT_EQ (first, expected);
        for (float earlier : firsts)
            EXPECT_NE (first, earlier);
        firsts.push_back (first);
    }
}

// With Restart off a note starts where one free-running cycle of the LFO's
// rate stands at that moment: two notes begin as far apart in phase as the
// time between them makes at that rate. With Restart on every note starts
// at phase 0. Read from the Saw (1 - 2p) after its first control step.
TEST (GullwindStage, LfoNotesWithoutRestartShareOneFreeRunningCycle)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [] (Clock::time_point t) { return std::chrono::duration<double> (t.time_since_epoch()).count(); };
    ModuleDriver lfo ("plugin.gullwind.lfo", rate);
    // A slow rate, so the work between the notes stays well inside one
    // cycle on any machine (a cycle of 14 s).
    lfo.set ("wave", 1.0f); // Saw
    lfo.set ("freq", 20.0f); // 0.0697 Hz
    lfo.set ("key", 0.0f);
    const double hz = as<GullwindLfoModule> (lfo).currentRate();
    ASSERT_NEAR (hz, 0.0697, 0.0001);
    const auto phaseOf = [&] (int voice) {
        const double p = (1.0 - lfo.voice (voice).left) / 2.0 - hz * 16.0 / rate;
        return p - std::floor (p);
    };
    const auto a0 = Clock::now();
    lfo->noteOn (0, 60, false);
    const auto b0 = Clock::now();
    // Some work between the two notes; whatever time it takes is measured.
    ModuleDriver busy ("plugin.gullwind.lfo", rate);
    busy->noteOn (0, 60, false);
    busy.runVoice (0, 20000);
    const auto a1 = Clock::now();
    lfo->noteOn (1, 60, false);
    const auto b1 = Clock::now();
    double apart = phaseOf (1) - phaseOf (0);
    apart -= std::floor (apart);
    const double least = hz * (seconds (a1) - seconds (b0)), most = hz * (seconds (b1) - seconds (a0));
    ASSERT_LT (most, 0.9) << "the two notes came within one cycle of each other";
    EXPECT_GE (apart, least - 1.0e-6);
    EXPECT_LE (apart, most + 1.0e-6);

    lfo.set ("key", 1.0f);
    lfo->noteOn (2, 60, false);
    const double restarted = phaseOf (2);
    EXPECT_LT (std::min (restarted, 1.0 - restarted), 1.0e-6) << "Restart on: phase 0";
}

TEST (GullwindStage, LegatoCarriesAHeldLineOnly)
{
    // Per module: the value a carried second voice starts from equals the
    // first voice's running value; a fresh one starts over.
    ModuleDriver env ("plugin.gullwind.env", rate);
    env.set ("attackT", 60);
    env.set ("legato", 1);
    env->noteOn (0, 60, false);
    const auto first = env.runVoice (0, 2400);
    env->noteOn (1, 62, false);
    EXPECT_NEAR (env.voice (1).left, first.back(), 0.01f) << "carried while the first key is held";
    env->noteOff (0);
    env->noteOff (1);
    env->noteOff (1);
    env->noteOn (2, 64, false);
    EXPECT_NEAR (env.voice (2).left, 0.0f, 0.01f) << "fresh after every key was let go (never below zero held)";

    ModuleDriver amp ("plugin.gullwind.amp", rate);
    amp.set ("legato", 1);
    amp.set ("aVel", 99);
    amp->noteOn (0, 60, false);
    amp->setVelocity (0, 1.0f);
    amp.inputs[0] = { 1.0f, 1.0f };
    const float loud = amp.runVoice (0, 64).back();
    amp->noteOn (1, 62, false);
    amp->setVelocity (1, 0.2f);
    EXPECT_NEAR (amp.runVoice (1, 64).back(), loud, 1.0e-6f) << "a carried amp keeps the earlier velocity";
}

TEST (GullwindStage, WaveModuleSplitsDelaysAndWaitsForMissingWaves)
{
    ModuleDriver d ("plugin.gullwind.wave", rate);
    auto& wave = as<GullwindWaveModule> (d);
    const int saw = gwnd::findWaveIndex ("Saw");
    const int sine = gwnd::findWaveIndex ("Sine");
    ASSERT_GE (saw, 0);
    d.set ("hiWave", (float) sine);
    d.set ("loWave", (float) sine);
    d.set ("loLvl", 40);
    d.set ("velSw", 64);
    ASSERT_TRUE (wave.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs));
    ASSERT_NE (wave.waveBank.findBuiltWave (sine), nullptr);

    // v 64 plays High, v 62 Low (at its own level); both at 440 Hz.
    double levels[2] = {};
    for (const auto& [velocity, side] : { std::pair { 0.5f, 0 }, { 0.49f, 1 } })
    {
        d->resetVoice (0);
        d->noteOn (0, 69, false);
        d->setVelocity (0, velocity);
        const auto y = d.runVoice (0, 9600);
        levels[side] = brimvale::test::rmsOf (y, 0, 9600);
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (y, rate), 440.0, 2.0) << velocity;
        d->noteOff (0);
    }
    EXPECT_NEAR (levels[1] / levels[0], 40.0 / 127.0, 0.01);

    // "Delay" 100 ms: silent for 4800 samples; let go inside it, never heard.
    d.set ("delay", 100);
    d->noteOn (1, 60, false);
    d->setVelocity (1, 0.8f);
    const auto delayed = d.runVoice (1, 9600);
    EXPECT_EQ (brimvale::test::peakOf (delayed, 0, 4800), 0.0f);
    EXPECT_GT (brimvale::test::peakOf (delayed, 4800), 0.01f);
    d->noteOn (2, 60, false);
    d->setVelocity (2, 0.8f);
    d.runVoice (2, 100);
    d->noteOff (2);
    EXPECT_EQ (brimvale::test::peakOf (d.runVoice (2, 9600)), 0.0f);
    d.set ("delay", 0);

    // A wave not built: the note is silent and only a flag is raised (the
    // module's timer asks for the wave on the message thread).
    const int unbuilt = gwnd::findWaveIndex ("Ensemble Strings");
    ASSERT_GE (unbuilt, 0);
    wave.knobs[GullwindWaveModule::hiWave] = (float) unbuilt;
    EXPECT_FALSE (wave.isWaveUpdatePending());
    d->noteOn (3, 60, false);
    d->setVelocity (3, 0.8f);
    EXPECT_EQ (brimvale::test::peakOf (d.runVoice (3, 256)), 0.0f);
    EXPECT_TRUE (wave.isWaveUpdatePending());
    EXPECT_EQ (wave.waveBank.findBuiltWave (unbuilt), nullptr) << "the audio thread built nothing";
    wave.updateUsedWaves();
    EXPECT_FALSE (wave.isWaveUpdatePending());
}

// Every term of the voice's pitch moves it by its own amount: the footage,
// transpose, tune, key follow, the pitch, pitch-envelope and LFO inputs; and a
// note far above its sample's root plays at its own pitch however many
// samples of the wave one output sample steps over.
TEST (GullwindStage, WaveModulePitchFollowsItsKnobsAndInputs)
{
    const auto semitones = [] (double n) { return 440.0 * std::pow (2.0, (n - 69.0) / 12.0); };
    struct Case
    {
        const char* what;
        int note;
        std::vector<std::pair<const char*, float>> knobs;
        float pitchIn, pegIn, lfo1In, lfo2In;
        double expected;
    };
    const Case cases[] = {
        { "plain", 69, {}, 0, 0, 0, 0, 440.0 },
        { "16'", 69, { { "octave", 1 } }, 0, 0, 0, 0, 220.0 },
        { "4'", 69, { { "octave", 3 } }, 0, 0, 0, 0, 880.0 },
        { "transpose", 69, { { "transpose", 7 } }, 0, 0, 0, 0, semitones (76) },
        { "tune", 69, { { "tune", 100 } }, 0, 0, 0, 0, semitones (70) },
        { "key follow 0", 81, { { "pSlope", 0 } }, 0, 0, 0, 0, semitones (60) },
        { "key follow 2", 63, { { "pSlope", 20 } }, 0, 0, 0, 0, semitones (66) },
        { "pitch in", 69, {}, 0.1f, 0, 0, 0, semitones (75) },
        { "pitch env", 69, { { "pegInt", 12 } }, 0, 0.5f, 0, 0, semitones (75) },
        { "lfo 1", 69, { { "l1Pitch", 120 } }, 0, 0, 0.5f, 0, semitones (75) },
        { "lfo 2", 69, { { "l2Pitch", -60 } }, 0, 0, 0, 1.0f, semitones (63) },
    };
    for (const auto& c : cases)
    {
        ModuleDriver d ("plugin.gullwind.wave", rate);
        auto& wave = as<GullwindWaveModule> (d);
        d.set ("hiWave", (float) gwnd::findWaveIndex ("Sine"));
        d.set ("loWave", (float) gwnd::findWaveIndex ("Sine"));
        for (const auto& [id, value] : c.knobs)
            d.set (id, value);
        ASSERT_TRUE (wave.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs));
        d.inputs[1] = { c.pitchIn, c.pitchIn };
        d.inputs[2] = { c.pegIn, c.pegIn };
        d.inputs[3] = { c.lfo1In, c.lfo1In };
        d.inputs[4] = { c.lfo2In, c.lfo2In };
        d->noteOn (0, c.note, false);
        d->setVelocity (0, 0.8f);
        const auto y = d.runVoice (0, 9600);
        EXPECT_GT (brimvale::test::peakOf (y, 480), 0.05f) << c.what;
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (y, rate, 480), c.expected, c.expected * 0.003) << c.what;
    }

    // A 20 Hz sample recorded at note 0, played at notes 72 and 96: six and
    // eight octaves up, reading 64 and 256 wave samples a step.
    for (const auto& [note, expected] : { std::pair { 72, 1280.0 }, std::pair { 96, 5120.0 } })
    {
        ModuleDriver d ("plugin.gullwind.wave", rate);
        auto& wave = as<GullwindWaveModule> (d);
        auto sample = std::make_shared<gwnd::SampleData>();
        sample->sampleRate = rate;
        sample->samples.resize (96000);
        for (size_t i = 0; i < sample->samples.size(); ++i)
            sample->samples[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 20.0 * (double) i / rate);
        sample->contentId = "deep-sine";
        const int index = wave.waveBank.setSampleSlot (sample, { 0, 1, 0.5f, 80.0f }, "deep", 0);
        d.set ("hiWave", (float) index);
        d.set ("loWave", (float) index);
        ASSERT_TRUE (wave.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs));
        d->noteOn (0, note, false);
        d->setVelocity (0, 0.8f);
        const auto y = d.runVoice (0, 24000);
        EXPECT_GT (brimvale::test::peakOf (y, 4800), 0.05f) << note;
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (y, rate, 4800), expected, expected * 0.002) << note;
    }

    // A 6400 Hz sample recorded at note 0, key follow +2.0, octave 32': note 0
    // is pitch -84 (50 Hz), note 6 is -72 (100 Hz), note 12 is -60 (200 Hz).
    for (const auto& [note, expected] : { std::pair { 0, 50.0 }, std::pair { 6, 100.0 }, std::pair { 12, 200.0 } })
    {
        ModuleDriver d ("plugin.gullwind.wave", rate);
        auto& wave = as<GullwindWaveModule> (d);
        auto sample = std::make_shared<gwnd::SampleData>();
        sample->sampleRate = rate;
        sample->samples.resize (96000);
        for (size_t i = 0; i < sample->samples.size(); ++i)
            sample->samples[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 6400.0 * (double) i / rate);
        sample->contentId = "high-sine";
        const int index = wave.waveBank.setSampleSlot (sample, { 0, 1, 0.5f, 80.0f }, "high", 0);
        d.set ("hiWave", (float) index);
        d.set ("loWave", (float) index);
        d.set ("pSlope", 20.0f);
        d.set ("octave", 0.0f);
        ASSERT_TRUE (wave.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs));
        d->noteOn (0, note, false);
        d->setVelocity (0, 0.8f);
        const auto y = d.runVoice (0, 24000);
        EXPECT_GT (brimvale::test::peakOf (y, 4800), 0.05f) << note;
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (y, rate, 4800), expected, expected * 0.005) << note;
    }
}

TEST (GullwindStage, WaveModuleCarriesALegatoLineWithoutRestarting)
{
    ModuleDriver d ("plugin.gullwind.wave", rate);
    auto& wave = as<GullwindWaveModule> (d);
    d.set ("hiWave", (float) gwnd::findWaveIndex ("Sine"));
    d.set ("voices", 0);
    d.set ("legato", 1);
    d.set ("velLo", 100); // a carried note sounds whatever its velocity
    ASSERT_TRUE (wave.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs));
    d->noteOn (0, 57, false);
    d->setVelocity (0, 1.0f);
    d.runVoice (0, 4800);
    d->noteOn (1, 69, false);
    d->setVelocity (1, 0.3f);
    const auto y = d.runVoice (1, 9600);
    EXPECT_GT (brimvale::test::rmsOf (y, 0, 9600), 0.01);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (y, rate, 480), 440.0, 6.0);
    // Without legato the soft note is below "Vel Low" and stays silent.
    d.set ("legato", 0);
    d->noteOn (2, 69, false);
    d->setVelocity (2, 0.3f);
    EXPECT_EQ (brimvale::test::peakOf (d.runVoice (2, 2400)), 0.0f);
}

// Glide moves the pitch towards the new note with a time constant of
// exp(0.1041308 x Glide) x 0.35 ms (about 0.18 s at 60, 10.5 s at 99): after
// one time constant a twelfth up lies 12 / e short. A carried legato note and
// a fresh note on one voice both start from the previous note's last pitch.
TEST (GullwindStage, WaveModuleGlidesInItsOwnTime)
{
    struct Case
    {
        const char* what;
        bool legato;
        float glide;
        double at; // seconds after the second key
    };
    const Case cases[] = {
        { "no glide jumps", true, 0.0f, 0.02 },
        { "legato glide 60, one time constant", true, 60.0f, -1.0 },
        { "legato glide 60, four time constants", true, 60.0f, -4.0 },
        { "fresh note glide 60, one time constant", false, 60.0f, -1.0 },
        { "glide 99 after a second", true, 99.0f, 1.0 },
    };
    for (const auto& c : cases)
    {
        ModuleDriver d ("plugin.gullwind.wave", rate);
        auto& wave = as<GullwindWaveModule> (d);
        d.set ("hiWave", (float) gwnd::findWaveIndex ("Sine"));
        d.set ("voices", 0);
        d.set ("legato", c.legato ? 1.0f : 0.0f);
        d.set ("porta", c.glide);
        ASSERT_TRUE (wave.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs));
        d->noteOn (0, 57, false);
        d->setVelocity (0, 0.8f);
        d.runVoice (0, 24000);
        if (! c.legato)
            d->noteOff (0);
        d->noteOn (1, 69, false);
        d->setVelocity (1, 0.8f);

        const double timeConstant = std::exp (0.1041308 * c.glide) * 0.00035;
        const double at = c.at < 0.0 ? -c.at * timeConstant : c.at;
        const double expected = c.glide < 0.5f ? 69.0 : 69.0 - 12.0 * std::exp (-at / timeConstant);
        // The pitch over 20 ms centred on the moment.
        const auto y = d.runVoice (1, (int) ((at + 0.01) * rate));
        const auto from = (size_t) ((at - 0.01) * rate);
        EXPECT_GT (brimvale::test::rmsOf (y, from, y.size()), 0.05) << c.what;
        const double frequency = brimvale::test::zeroCrossingFrequency (std::vector<float> (y.begin() + (long) from, y.end()), rate);
        EXPECT_NEAR (69.0 + 12.0 * std::log2 (frequency / 440.0), expected, 0.2) << c.what;
    }
}

TEST (GullwindStage, ArpStepsItsHeldKeysAndFlushesOffs)
{
    ModuleDriver d ("plugin.gullwind.arp", rate);
    d->transformMidi ({ 60, 0.8f, true }, nullptr, 0);
    d->transformMidi ({ 64, 0.8f, true }, nullptr, 0);
    MidiNoteEvent events[160];
    std::vector<std::pair<int, int>> ons; // sample, note
    int lastOffAt = -1, lastOnAt = -1;
    for (int n = 0; n < 24000; ++n)
        for (int k = 0, count = d->generateMidi (rate, events, 160); k < count; ++k)
            if (events[k].on)
            {
                ons.push_back ({ n, events[k].note });
                lastOnAt = n;
            }
            else
                lastOffAt = n;
    ASSERT_GE (ons.size(), 3u);
    EXPECT_EQ (ons[1].first - ons[0].first, 6000) << "1/16 at 120 BPM";
    EXPECT_NE (ons[0].second, ons[1].second);
    EXPECT_EQ (ons[0].second, ons[2].second);
    EXPECT_NEAR (lastOffAt - lastOnAt, 3600, 2) << "60 % of a step";
    // A flush sends what sounds before anything new.
    for (int n = 0; n < 100; ++n)
        d->generateMidi (rate, events, 160);
    d->allNotesOff();
    const int count = d->generateMidi (rate, events, 160);
    ASSERT_GE (count, 1);
    EXPECT_FALSE (events[0].on);
}

// With "Latch" on the released chord plays on and the next key after all were
// up starts a new one. Keys are taken with the latch the steps last read: a
// key let go before the steps have seen the latch come on is let go.
TEST (GullwindStage, ArpLatchHoldsTheChordAsTheStepsLastSawIt)
{
    ModuleDriver d ("plugin.gullwind.arp", rate);
    MidiNoteEvent events[160];
    const auto notesOver = [&] (int samples) {
        std::vector<int> ons;
        for (int n = 0; n < samples; ++n)
            for (int k = 0, count = d->generateMidi (rate, events, 160); k < count; ++k)
                if (events[k].on)
                    ons.push_back (events[k].note);
        return ons;
    };
    d.set ("arpLatch", 1.0f);
    notesOver (1);
    d->transformMidi ({ 60, 0.8f, true }, nullptr, 0);
    d->transformMidi ({ 64, 0.8f, true }, nullptr, 0);
    notesOver (100);
    d->transformMidi ({ 60, 0.0f, false }, nullptr, 0);
    d->transformMidi ({ 64, 0.0f, false }, nullptr, 0);
    EXPECT_EQ (notesOver (24000), (std::vector<int> { 64, 60, 64, 60 })) << "the released chord plays on";
    d->transformMidi ({ 67, 0.8f, true }, nullptr, 0);
    EXPECT_EQ (notesOver (12000), (std::vector<int> { 67, 67 })) << "a new chord replaces it";

    ModuleDriver fresh ("plugin.gullwind.arp", rate);
    fresh->transformMidi ({ 60, 0.8f, true }, nullptr, 0);
    for (int n = 0; n < 100; ++n)
        fresh->generateMidi (rate, events, 160);
    fresh.set ("arpLatch", 1.0f);
    fresh->transformMidi ({ 60, 0.0f, false }, nullptr, 0);
    int ons = 0;
    for (int n = 0; n < 24000; ++n)
        for (int k = 0, count = fresh->generateMidi (rate, events, 160); k < count; ++k)
            ons += events[k].on ? 1 : 0;
    EXPECT_EQ (ons, 0) << "the key went up while the steps still read the latch off";
}

// A reset starts the steps and the random sequence again: after it the same
// keys play what a fresh module plays.
TEST (GullwindStage, ArpResetPlaysAsAFreshModule)
{
    for (int pattern : { 0, 4, 7 })
    {
        ModuleDriver d ("plugin.gullwind.arp", rate);
        d.set ("arpPat", (float) pattern);
        const auto play = [&d] {
            for (int note : { 60, 64, 67, 71 })
                d->transformMidi ({ note, 0.8f, true }, nullptr, 0);
            std::vector<std::pair<int, int>> ons; // sample, note
            MidiNoteEvent events[160];
            for (int n = 0; n < 96000; ++n)
                for (int k = 0, count = d->generateMidi (rate, events, 160); k < count; ++k)
                    if (events[k].on)
                        ons.push_back ({ n, events[k].note });
            return ons;
        };
        const auto fresh = play();
        ASSERT_GE (fresh.size(), 8u) << pattern;
        d->reset();
        EXPECT_EQ (play(), fresh) << "pattern " << pattern;
    }
}

//==============================================================================
TEST (GullwindExplode, LayoutsAndValuesOfTheSplit)
{
    // One layer, no effects, arpeggiator off: nine modules, the amp straight
    // into the output and the wave on the patch's MIDI.
    {
        BrimvaleZuzaderAudioProcessor patch;
        patch.clearPatch();
        GullwindAudioProcessor source;
        source.loadFactoryProgram (programIndex ("Init Preset"));
        auto set = [&source] (const juce::String& id, float value) { setPlain (source, id, value); };
        set ("rtCutoff", 10);
        set ("rtEgInt", 63);
        set ("o1_fA", 99);
        set ("o1_fEgA", 80);
        set ("voiceMode", 1);
        set ("legato", 1);
        const auto ports = buildModulesFromHostedInstance (patch, source, { 100, 50 });
        auto types = modulesByType (patch);
        int total = 0;
        for (auto& [type, ids] : types)
            total += (int) ids.size();
        EXPECT_EQ (total, 9);
        ASSERT_EQ (types["plugin.gullwind.amp"].size(), 1u);
        const int amp = types["plugin.gullwind.amp"][0], output = types["plugin.gullwind.output"][0];
        const int wave = types["plugin.gullwind.wave"][0], filter = types["plugin.gullwind.filter"][0];
        EXPECT_TRUE (cabled (patch, amp, "audioOut", output, "audioIn"));
        ASSERT_EQ (ports.midiIns.size(), 1u);
        EXPECT_EQ (ports.midiIns[0].moduleId, wave);
        ASSERT_EQ (ports.audioOuts.size(), 1u);
        EXPECT_EQ (ports.audioOuts[0].moduleId, output);
        EXPECT_EQ (ports.name, "Gullwind - Init Preset");
        EXPECT_EQ (patch.findModule (output)->x, 100 + 2260);
        EXPECT_EQ (patch.findModule (wave)->y, 50 + 360);
        EXPECT_EQ (knobOf (patch, filter, "fA"), 104.0f) << "99 + 8, limited";
        EXPECT_EQ (knobOf (patch, filter, "fEgA"), 99.0f) << "80 x 2, limited";
        EXPECT_EQ (knobOf (patch, wave, "voices"), 0.0f) << "mono";
        EXPECT_EQ (knobOf (patch, wave, "legato"), 1.0f);
        const auto& envs = types["plugin.gullwind.env"];
        ASSERT_EQ (envs.size(), 3u);
        EXPECT_EQ (knobOf (patch, envs[0], "kind"), 2.0f);
        EXPECT_EQ (knobOf (patch, envs[1], "kind"), 0.0f);
        EXPECT_EQ (knobOf (patch, envs[2], "kind"), 1.0f);
    }
    // Two layers, inserts 1 and 3 (2 empty), send 2 only, the arpeggiator on.
    {
        BrimvaleZuzaderAudioProcessor patch;
        patch.clearPatch();
        GullwindAudioProcessor source;
        source.loadFactoryProgram (programIndex ("Init Preset"));
        auto set = [&source] (const juce::String& id, float value) { setPlain (source, id, value); };
        set ("mode", 1);
        set ("arpOn", 1);
        set ("ifx1_type", 1);
        set ("ifx2_type", 0);
        set ("ifx3_type", 12);
        set ("ifx3_mix", 30);
        set ("mfx1_type", 0);
        set ("mfx2_type", 2);
        set ("mfx2_send", 70);
        const auto ports = buildModulesFromHostedInstance (patch, source, { 0, 0 });
        auto types = modulesByType (patch);
        const auto& inserts = types["plugin.gullwind.insert"];
        // Inserts 1 and 3 and nothing more: the last one feeds the send and
        // the output.
        ASSERT_EQ (inserts.size(), 2u);
        EXPECT_EQ (patch.findModule (inserts[0])->y, 0);
        EXPECT_EQ (patch.findModule (inserts[1])->y, 260);
        EXPECT_EQ (knobOf (patch, inserts[1], "type"), 12.0f);
        EXPECT_EQ (knobOf (patch, inserts[1], "mix"), 30.0f);
        EXPECT_TRUE (cabled (patch, inserts[0], "audioOut", inserts[1], "audioIn"));
        ASSERT_EQ (types["plugin.gullwind.send"].size(), 1u);
        const int send = types["plugin.gullwind.send"][0], output = types["plugin.gullwind.output"][0];
        EXPECT_EQ (patch.findModule (send)->y, 0) << "sends count placed ones, not slots";
        EXPECT_EQ (knobOf (patch, send, "send"), 70.0f);
        EXPECT_TRUE (cabled (patch, inserts[1], "audioOut", send, "audioIn"));
        EXPECT_TRUE (cabled (patch, inserts[1], "audioOut", output, "audioIn"));
        EXPECT_TRUE (cabled (patch, send, "audioOut", output, "audioIn"));
        const auto& waves = types["plugin.gullwind.wave"];
        ASSERT_EQ (waves.size(), 2u);
        EXPECT_EQ (patch.findModule (waves[1])->y, 1360);
        const int arp = types["plugin.gullwind.arp"][0];
        ASSERT_EQ (ports.midiIns.size(), 1u);
        EXPECT_EQ (ports.midiIns[0].moduleId, arp);
        for (const int w : waves)
            EXPECT_TRUE (cabled (patch, arp, "midiOut", w, "midiIn"));
        for (const int a : types["plugin.gullwind.amp"])
            EXPECT_TRUE (cabled (patch, a, "audioOut", inserts[0], "audioIn"));
        EXPECT_EQ (types["plugin.gullwind.env"].size(), 5u) << "one pitch envelope for both layers";
    }
    // A send and no insert: the amp feeds the send and the output itself.
    {
        BrimvaleZuzaderAudioProcessor patch;
        patch.clearPatch();
        GullwindAudioProcessor source;
        source.loadFactoryProgram (programIndex ("Init Preset"));
        for (const char* id : { "ifx1_type", "ifx2_type", "ifx3_type", "mfx2_type" })
            setPlain (source, id, 0);
        setPlain (source, "mfx1_type", 13);
        buildModulesFromHostedInstance (patch, source, { 0, 0 });
        auto types = modulesByType (patch);
        EXPECT_EQ (types.count ("plugin.gullwind.insert"), 0u);
        ASSERT_EQ (types["plugin.gullwind.send"].size(), 1u);
        const int send = types["plugin.gullwind.send"][0], output = types["plugin.gullwind.output"][0];
        const int amp = types["plugin.gullwind.amp"][0];
        EXPECT_TRUE (cabled (patch, amp, "audioOut", output, "audioIn"));
        EXPECT_TRUE (cabled (patch, amp, "audioOut", send, "audioIn"));
        EXPECT_TRUE (cabled (patch, send, "audioOut", output, "audioIn"));
        EXPECT_EQ (patch.cables.size(), 14u) << "eleven cables inside the layer, three to and from the ends";
    }
}

// Each wave module of a split gets copies of the user waves its own layer
// plays (its High or Low wave), and its other slots stay empty, however many
// the card's bank holds.
TEST (GullwindExplode, EachWaveModuleGetsOnlyTheUserWavesItsLayerPlays)
{
    BrimvaleZuzaderAudioProcessor patch;
    patch.clearPatch();
    GullwindAudioProcessor source;
    source.loadFactoryProgram (programIndex ("Init Preset"));
    const int catalogue = (int) gwnd::getWaveCatalogue().size();
    for (const int slot : { 2, 3, 7, 11 })
        ASSERT_EQ (source.waveBank.generateUserWave (slot % 5, 100u + (std::uint32_t) slot, slot), catalogue + slot);
    setPlain (source, "mode", 1);
    setPlain (source, gwnd::layerParamId (0, "hiWave"), (float) (catalogue + 3));
    setPlain (source, gwnd::layerParamId (0, "loWave"), 4.0f);
    setPlain (source, gwnd::layerParamId (1, "hiWave"), (float) (catalogue + 7));
    setPlain (source, gwnd::layerParamId (1, "loWave"), (float) (catalogue + 2));
    buildModulesFromHostedInstance (patch, source, { 0, 0 });
    auto types = modulesByType (patch);
    const auto& waves = types["plugin.gullwind.wave"];
    ASSERT_EQ (waves.size(), 2u);
    const std::set<int> played[2] = { { 3 }, { 2, 7 } };
    for (int layer = 0; layer < 2; ++layer)
    {
        SCOPED_TRACE (layer);
        auto* module = dynamic_cast<GullwindWaveModule*> (patch.findModule (waves[(size_t) layer])->module.get());
        ASSERT_NE (module, nullptr);
        for (int slot = 0; slot < gwnd::numUserWaveSlots; ++slot)
        {
            const auto& copy = module->waveBank.getSlot (slot);
            if (played[layer].count (slot) == 0)
            {
                EXPECT_EQ (copy.kind, gwnd::emptySlot) << "slot " << slot;
                continue;
            }
            const auto& original = source.waveBank.getSlot (slot);
            EXPECT_EQ (copy.kind, gwnd::generatedWave) << "slot " << slot;
            EXPECT_EQ (copy.archetype, original.archetype) << "slot " << slot;
            EXPECT_EQ (copy.seed, original.seed) << "slot " << slot;
            EXPECT_EQ (copy.name, original.name) << "slot " << slot;
        }
        EXPECT_EQ (module->waveBank.getRotation(), source.waveBank.getRotation());
    }
}

TEST (GullwindExplode, PresetLoaderTakesOnlyGullwindStates)
{
    brimvale::test::TemporaryFolder temp;
    GullwindAudioProcessor source;
    source.loadFactoryProgram (5);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto good = temp.folder.getChildFile ("good.gullwind");
    ASSERT_TRUE (good.replaceWithData (state.getData(), state.getSize()));

    juce::MemoryBlock otherState;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), otherState);
    const auto other = temp.folder.getChildFile ("other.gullwind");
    other.replaceWithData (otherState.getData(), otherState.getSize());
    const auto text = temp.folder.getChildFile ("text.gullwind");
    text.replaceWithText ("<Gullwind/>");
    const auto empty = temp.folder.getChildFile ("empty.gullwind");
    empty.create();

    GullwindAudioProcessor target;
    const auto before = target.getProgramNameText();
    for (const auto& f : { other, text, empty, temp.folder.getChildFile ("missing.gullwind"), temp.folder })
    {
        EXPECT_FALSE (loadGullwindPreset (target, f)) << f.getFileName();
        EXPECT_EQ (target.getProgramNameText(), before);
    }
    EXPECT_TRUE (loadGullwindPreset (target, good));
    EXPECT_EQ (target.getProgramNameText(), source.getProgramNameText());
    juce::AudioProcessorGraph notGullwind;
    EXPECT_FALSE (loadGullwindPreset (notGullwind, good));
}

TEST (GullwindExplode, AFactoryProgramSoundsTheSameTakenApart)
{
    // Rendered offline through the render command's path, as a card and as
    // its exploded patch: the same level within 1 dB and the same pitch. The
    // sends are switched off: taken apart, their returns come one block after
    // the dry signal they are summed with, where the card sums both in one
    // block, and a return that carries its input combs against the dry path.
    for (const char* program : { "Seafoam Strings", "Deck Organ" })
    {
        double levels[2] = {};
        double pitches[2] = {};
        for (const bool exploded : { false, true })
        {
            BrimvaleZuzaderAudioProcessor patch;
            patch.clearPatch();
            const int card = patch.addModule ("plugin.gullwind", 60, 60);
            patch.addCable (card, "audioOut", patch.addModule ("io.audioOut", 1500, 60), "audioIn");
            auto* hostedCard = dynamic_cast<brimvale::plugins::HostedCard*> (patch.findModule (card)->module.get());
            ASSERT_NE (hostedCard, nullptr);
            auto hosted = hostedCard->getHostedProcessor();
            ASSERT_NE (hosted, nullptr);
            hosted->setCurrentProgram (programIndex (program));
            auto* gullwind = dynamic_cast<GullwindAudioProcessor*> (hosted.get());
            ASSERT_NE (gullwind, nullptr);
            for (int slot = 0; slot < 2; ++slot)
                setPlain (*gullwind, gwnd::slotParamId ("mfx", slot, "on"), 0.0f);
            if (exploded)
                ASSERT_TRUE (patch.explodeToPatch (card).startsWith ("Gullwind - ")) << program;
            brimvale::test::TemporaryFolder temp;
            const auto file = temp.folder.getChildFile ("p.brim");
            ASSERT_TRUE (patch.savePatchFile (file));
            const auto rendered = brimvale::test::renderHalfSecondOfA4 (file, false, 1.0);
            ASSERT_TRUE (rendered.error.isEmpty()) << rendered.error;
            for (const float s : rendered.left)
                ASSERT_TRUE (std::isfinite (s));
            levels[exploded ? 1 : 0] = brimvale::test::rmsOf (rendered.left, 0, rendered.left.size());
            pitches[exploded ? 1 : 0] = brimvale::test::zeroCrossingFrequency (rendered.left, rendered.sampleRate, 4800);
        }
        ASSERT_GT (levels[0], 0.001) << program;
        EXPECT_NEAR (brimvale::test::toDb (levels[1]), brimvale::test::toDb (levels[0]), 1.0) << program;
        EXPECT_NEAR (pitches[1], pitches[0], pitches[0] * 0.03) << program;
    }
}

TEST (GullwindStage, WaveModuleStateCarriesItsUserWavesOnly)
{
    ModuleDriver d ("plugin.gullwind.wave", rate);
    auto& wave = as<GullwindWaveModule> (d);
    const int catalogue = (int) gwnd::getWaveCatalogue().size();
    // Rolling with a catalogue wave fills the first empty slot and plays it;
    // rolling again replaces that slot.
    d->buttonPressed ("roll");
    EXPECT_EQ (wave.plainInt (GullwindWaveModule::hiWave), catalogue);
    EXPECT_EQ (wave.plainInt (GullwindWaveModule::loWave), catalogue);
    d->buttonPressed ("roll");
    EXPECT_EQ (wave.plainInt (GullwindWaveModule::hiWave), catalogue);
    wave.waveBank.generateUserWave (3, 77, 5); // filled, but not played
    const auto saved = d->saveExtraState();
    EXPECT_TRUE (saved.startsWith ("<GullwindWave>"));
    EXPECT_FALSE (saved.contains ("\n"));
    EXPECT_EQ (saved, d->saveExtraState()) << "the same text while nothing changed";

    ModuleDriver copy ("plugin.gullwind.wave", rate);
    copy.set ("hiWave", (float) catalogue);
    copy->restoreExtraState (saved);
    auto& restored = as<GullwindWaveModule> (copy);
    EXPECT_EQ (restored.waveBank.getSlot (0).kind, gwnd::generatedWave);
    EXPECT_EQ (restored.waveBank.getSlot (0).seed, wave.waveBank.getSlot (0).seed);
    EXPECT_EQ (restored.waveBank.getSlot (5).kind, gwnd::emptySlot) << "a slot no wave plays is not saved";
    EXPECT_EQ (copy->saveExtraState(), saved);

    // Texts that are not the module's change nothing.
    for (const char* hostile : { "", "garbage", "<Other/>", "<?xml version=\"1.0\"?><Other><UserWaves/></Other>",
                                 "<GullwindWave><UserWaves><Wave slot=\"0\" kind=\"sample\" audio=\"-1.x\"" })
    {
        copy->restoreExtraState (hostile);
        EXPECT_EQ (copy->saveExtraState(), saved) << hostile;
    }
    // The module's own element replaces the slots; entries it cannot use
    // leave theirs empty.
    copy->restoreExtraState ("<GullwindWave><UserWaves><Wave slot=\"99999999999\" kind=\"rolled\"/>"
                             "<Wave slot=\"0\" kind=\"sample\" audio=\"2000000000.x\"/></UserWaves></GullwindWave>");
    EXPECT_EQ (restored.waveBank.getSlot (0).kind, gwnd::emptySlot);
}
