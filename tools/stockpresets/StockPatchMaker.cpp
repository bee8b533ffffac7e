#include "tools/stockpresets/StockPatchMaker.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/Lcg48.h"
#include "engine/Theme.h"
#include "generators/StockPresets.h"
#include "hosted/fernhollow/engine/FernhollowPresets.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/RandomPresetRegistry.h"
#include "modules/midi/PianoRollModule.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace brimvale::stockpresets
{
namespace
{
using json = nlohmann::json;

[[noreturn]] void fail (const juce::String& what) { throw std::runtime_error (what.toStdString()); }

// The seeded source of every choice a patch makes (notes, velocities, waves).
struct Seeded
{
    explicit Seeded (std::uint32_t seed) : random (0x5DEECE66Dull ^ seed) {}

    float uniform() noexcept { return random.nextFloat(); }
    float range (float lo, float hi) noexcept { return lo + (hi - lo) * uniform(); }
    int below (int n) noexcept { return random.nextInt (n); }

    Lcg48 random;
};

//==============================================================================
// Edits of the patch under construction; anything that does not take is a
// fault of this tool, and the build stops on it.
struct Patch
{
    explicit Patch (BrimvaleZuzaderAudioProcessor& processor) : p (processor) {}

    int add (const char* type, int x, int y)
    {
        const int id = p.addModule (type, x, y);
        if (id < 0)
            fail (juce::String ("no module type ") + type);
        return id;
    }

    ModuleInstance& instance (int id)
    {
        auto* m = p.findModule (id);
        if (m == nullptr || m->module == nullptr || m->info == nullptr)
            fail ("module " + juce::String (id) + " is missing");
        return *m;
    }

    void set (int id, const char* param, float value)
    {
        auto& m = instance (id);
        const auto* info = m.info->findParam (param);
        if (info == nullptr)
            fail (m.info->id + " has no parameter " + param);
        m.module->setParameter (param, juce::jlimit (info->min, info->max, value));
    }

    void choose (int id, const char* param, const char* option)
    {
        auto& m = instance (id);
        const auto* info = m.info->findParam (param);
        const int index = info != nullptr ? info->options.indexOf (option) : -1;
        if (index < 0)
            fail (m.info->id + " has no option " + option + " for " + param);
        m.module->setParameter (param, (float) index);
    }

    void cable (int from, const char* fromPort, int to, const char* toPort)
    {
        if (! p.addCable (from, fromPort, to, toPort))
            fail (instance (from).info->id + "." + fromPort + " -> " + instance (to).info->id + "." + toPort + " refused");
    }

    juce::AudioProcessor& hosted (int id)
    {
        auto* card = dynamic_cast<plugins::HostedPluginModule*> (instance (id).module.get());
        auto processor = card != nullptr ? card->getHostedProcessor() : nullptr;
        if (processor == nullptr)
            fail (instance (id).info->id + " holds no instrument");
        return *processor;
    }

    BrimvaleZuzaderAudioProcessor& p;
};

//==============================================================================
// A looping Piano Roll at its own tempo, stopped until the user starts it.
int addPianoRoll (Patch& patch, int x, int y, float tempo, float bars, PianoRollModule::NoteList notes)
{
    const int id = patch.add ("util.pianoroll", x, y);
    patch.choose (id, "sync", "Own Tempo");
    patch.set (id, "tempo", tempo);
    patch.set (id, "bars", bars);
    patch.choose (id, "loop", "Loop");
    patch.set (id, "playing", 0.0f);
    auto* roll = dynamic_cast<PianoRollModule*> (patch.instance (id).module.get());
    if (roll == nullptr)
        fail ("util.pianoroll is not a Piano Roll");
    roll->setNotes (std::move (notes));
    return id;
}

// Chords of `chords`, one every `beatsPerChord` beats, each note held a little
// short of the next chord, velocities drawn around `velocity`.
PianoRollModule::NoteList chordNotes (Seeded& seeded, const std::vector<std::vector<int>>& chords, double beatsPerChord,
                                      float velocity)
{
    PianoRollModule::NoteList notes;
    for (size_t c = 0; c < chords.size(); ++c)
        for (int note : chords[c])
            notes.push_back ({ (double) c * beatsPerChord, beatsPerChord - 0.1, note,
                               juce::jlimit (0.1f, 1.0f, velocity + seeded.range (-0.06f, 0.06f)) });
    return notes;
}

//==============================================================================
// Hosted cards are given their sound through their own state and parameters.
json readJsonState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* text = static_cast<const char*> (block.getData());
    return json::parse (std::string (text, strnlen (text, block.getSize())));
}

void writeJsonState (juce::AudioProcessor& processor, const json& state)
{
    const auto text = state.dump();
    juce::MemoryBlock block (text.data(), text.size());
    block.append ("", 1);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void setHostedParameter (juce::AudioProcessor& processor, const char* id, float value)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
            return;
        }
    fail (processor.getName() + " has no parameter " + id);
}

void rollHostedPreset (juce::AudioProcessor& processor, const char* generatorId, const char* kind, std::uint32_t seed)
{
    const auto* generator = plugins::randompreset::findPresetGenerator (generatorId);
    if (generator == nullptr || ! generator->roll)
        fail (juce::String ("no random presets for ") + generatorId);
    const int index = plugins::randompreset::getPresetLists (*generator).kinds.indexOf (kind);
    if (index < 0)
        fail (juce::String (generatorId) + " has no kind " + kind);
    if (generator->roll (processor, index, 0, 0, seed | 1u).isEmpty())
        fail (juce::String (generatorId) + " rolled nothing");
}

// One wavetable of the wave card: two keyframes of one cycle each, made from
// harmonic levels (harmonic 1 first) with seeded phases, normalised.
json makeWavetable (Seeded& seeded, const juce::String& name, const std::vector<float>& first, const std::vector<float>& last)
{
    constexpr int size = 2048;
    const auto frame = [&seeded] (const std::vector<float>& levels) {
        std::vector<float> wave (size, 0.0f);
        for (size_t h = 0; h < levels.size(); ++h)
        {
            const double phase = seeded.range (0.0f, juce::MathConstants<float>::twoPi);
            for (int i = 0; i < size; ++i)
                wave[(size_t) i] += levels[h]
                                    * (float) std::sin (juce::MathConstants<double>::twoPi * (double) (h + 1) * i / size + phase);
        }
        float peak = 0.0f;
        for (float v : wave)
            peak = juce::jmax (peak, std::abs (v));
        for (auto& v : wave)
            v = peak > 0.0f ? v / peak : 0.0f;
        return juce::Base64::toBase64 (wave.data(), wave.size() * sizeof (float)).toStdString();
    };
    json keyframes = json::array();
    keyframes.push_back ({ { "position", 0 }, { "wave_data", frame (first) } });
    keyframes.push_back ({ { "position", 256 }, { "wave_data", frame (last) } });
    return { { "author", "" },
             { "full_normalize", true },
             { "remove_all_dc", true },
             { "version", "1.5.5" },
             { "name", name.toStdString() },
             { "groups", { { { "components", { { { "type", "Wave Source" },
                                                 { "interpolation", 1 },
                                                 { "interpolation_style", 1 },
                                                 { "keyframes", keyframes } } } } } } } };
}

// Harmonic levels falling by `slope` dB per octave, every `step`-th harmonic
// from the first, with a seeded wobble of a few dB.
std::vector<float> harmonicLevels (Seeded& seeded, int count, float slope, int step = 1)
{
    std::vector<float> levels ((size_t) count, 0.0f);
    for (int h = 1; h <= count; h += step)
    {
        const float db = -slope * std::log2 ((float) h) + seeded.range (-3.0f, 3.0f);
        levels[(size_t) h - 1] = std::pow (10.0f, db / 20.0f);
    }
    return levels;
}

// Lumaro times are stored as the fourth root of seconds.
float lumaroTime (float seconds) { return std::pow (seconds, 0.25f); }

// A Lumaro sound: the settings over the card's defaults, and the wavetables of
// its oscillators (one entry per oscillator, null keeps the one it has).
void setLumaroSound (juce::AudioProcessor& card, const std::vector<std::pair<const char*, float>>& settings,
                     const std::vector<json>& wavetables, const juce::String& presetName)
{
    auto state = readJsonState (card);
    auto& s = state["settings"];
    for (auto& [name, value] : settings)
    {
        if (! s.contains (name))
            fail (juce::String ("Lumaro has no setting ") + name);
        s[name] = value;
    }
    for (size_t i = 0; i < wavetables.size(); ++i)
        if (! wavetables[i].is_null())
            s["wavetables"][i] = wavetables[i];
    state["preset_name"] = presetName.toStdString();
    writeJsonState (card, state);
}

// A modulation of the card: source to destination at an amount.
void addLumaroModulation (juce::AudioProcessor& card, int slot, const char* source, const char* destination, float amount)
{
    auto state = readJsonState (card);
    auto& s = state["settings"];
    s["modulations"][(size_t) slot - 1] = { { "source", source }, { "destination", destination } };
    s["modulation_" + std::to_string (slot) + "_amount"] = amount;
    writeJsonState (card, state);
}

//==============================================================================
// "DnB Pad (Bells)": two looping rolls at 172 BPM over 7 bars, a pad and a
// bell line, each on its own wave card through a volume of 1.4.
void buildDnbPadBells (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed)
{
    Seeded seeded (seed);
    Patch patch (processor);
    processor.patchTempo.store (172.0);

    // F minor: Fm9, Dbmaj7, Bbm9, C7sus, Fm9, Abmaj9, Eb6/9.
    const std::vector<std::vector<int>> chords { { 53, 56, 60, 63, 67 }, { 49, 56, 60, 65, 68 }, { 46, 53, 56, 61, 65 },
                                                 { 48, 55, 58, 65, 67 }, { 53, 56, 60, 63, 67 }, { 44, 51, 55, 60, 63 },
                                                 { 51, 55, 58, 60, 65 } };
    auto pad = chordNotes (seeded, chords, 4.0, 0.72f);
    PianoRollModule::NoteList bells;
    for (size_t bar = 0; bar < chords.size(); ++bar)
        for (int step = 0; step < 8; ++step)
            if (step == 0 || seeded.uniform() < 0.45f)
            {
                const auto& chord = chords[bar];
                const int note = chord[(size_t) seeded.below ((int) chord.size())] + 24;
                bells.push_back ({ (double) bar * 4.0 + step * 0.5, 0.45, note, seeded.range (0.55f, 0.9f) });
            }

    const int keys = patch.add ("io.keyboardmidi", 40, 40);
    const int rollPad = addPianoRoll (patch, 40, 160, 172.0f, 7.0f, std::move (pad));
    const int rollBells = addPianoRoll (patch, 40, 560, 172.0f, 7.0f, std::move (bells));
    const int padCard = patch.add ("plugin.lumaro", 600, 40);
    const int bellCard = patch.add ("plugin.lumaro", 600, 560);
    const int padLevel = patch.add ("util.volume", 1920, 160);
    const int bellLevel = patch.add ("util.volume", 1920, 560);
    const int out = patch.add ("io.audioOut", 2220, 360);

    setLumaroSound (patch.hosted (padCard),
                    { { "osc_1_unison_voices", 5.0f }, { "osc_1_unison_detune", 2.6f }, { "osc_1_level", 0.62f },
                      { "osc_2_on", 1.0f }, { "osc_2_transpose", 12.0f }, { "osc_2_level", 0.38f },
                      { "osc_2_destination", 0.0f }, { "osc_2_unison_voices", 3.0f }, { "env_1_attack", lumaroTime (0.35f) },
                      { "env_1_decay", lumaroTime (1.6f) }, { "env_1_sustain", 0.78f }, { "env_1_release", lumaroTime (1.3f) },
                      { "filter_1_on", 1.0f }, { "filter_1_cutoff", 86.0f }, { "filter_1_resonance", 0.22f },
                      { "filter_1_osc2_input", 1.0f }, { "chorus_on", 1.0f }, { "chorus_dry_wet", 0.35f },
                      { "reverb_on", 1.0f }, { "reverb_dry_wet", 0.32f }, { "reverb_size", 0.72f }, { "polyphony", 12.0f },
                      { "volume", 4540.0f } },
                    { makeWavetable (seeded, "DnB Pad Warm", harmonicLevels (seeded, 24, 9.0f), harmonicLevels (seeded, 40, 6.0f)),
                      makeWavetable (seeded, "DnB Pad Air", harmonicLevels (seeded, 12, 12.0f, 2),
                                     harmonicLevels (seeded, 30, 8.0f)) },
                    "DnB Pad");
    addLumaroModulation (patch.hosted (padCard), 1, "lfo_1", "osc_1_wave_frame", 0.45f);

    // Bells: the odd harmonics high up ring over a quick decay.
    std::vector<float> bellFirst (32, 0.0f), bellLast (32, 0.0f);
    for (int h : { 1, 3, 4, 7, 11, 17, 23 })
    {
        bellFirst[(size_t) h - 1] = seeded.range (0.4f, 1.0f) / std::sqrt ((float) h) * (h == 1 ? 2.0f : 1.0f);
        bellLast[(size_t) h - 1] = h < 12 ? bellFirst[(size_t) h - 1] : 0.0f;
    }
    setLumaroSound (patch.hosted (bellCard),
                    { { "osc_1_level", 0.7f }, { "osc_1_wave_frame", 40.0f }, { "env_1_attack", lumaroTime (0.002f) },
                      { "env_1_decay", lumaroTime (1.1f) }, { "env_1_sustain", 0.0f }, { "env_1_release", lumaroTime (0.9f) },
                      { "delay_on", 1.0f }, { "delay_dry_wet", 0.22f }, { "delay_feedback", 0.35f }, { "reverb_on", 1.0f },
                      { "reverb_dry_wet", 0.3f }, { "reverb_size", 0.6f }, { "polyphony", 16.0f }, { "volume", 4200.0f } },
                    { makeWavetable (seeded, "DnB Bells", bellFirst, bellLast) }, "DnB Bells");

    patch.cable (keys, "midiOut", padCard, "midiIn");
    patch.cable (rollPad, "midiOut", padCard, "midiIn");
    patch.cable (rollBells, "midiOut", bellCard, "midiIn");
    patch.cable (padCard, "audioOut", padLevel, "audioIn");
    patch.cable (bellCard, "audioOut", bellLevel, "audioIn");
    for (int level : { padLevel, bellLevel })
    {
        patch.set (level, "level", 1.4f);
        patch.cable (level, "audioOut", out, "audioIn");
    }
}

// A stereo impulse response of metal struck under water: a few ringing modes
// over a decaying noise.
std::shared_ptr<juce::AudioBuffer<float>> makeMetalImpulse (Seeded& seeded, double rate)
{
    const int length = (int) (rate * 1.6);
    auto ir = std::make_shared<juce::AudioBuffer<float>> (2, length);
    struct Mode
    {
        double frequency, decay;
        float level;
    };
    std::vector<Mode> modes;
    for (int i = 0; i < 9; ++i)
        modes.push_back ({ seeded.range (220.0f, 3800.0f), seeded.range (0.15f, 0.9f), seeded.range (0.2f, 1.0f) });
    for (int c = 0; c < 2; ++c)
    {
        auto* d = ir->getWritePointer (c);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            double v = (seeded.uniform() * 2.0f - 1.0f) * 0.4 * std::exp (-t / 0.25);
            for (auto& m : modes)
                v += m.level * std::exp (-t / m.decay) * std::sin (juce::MathConstants<double>::twoPi * m.frequency * t * (c == 0 ? 1.0 : 1.003));
            d[i] = (float) (v * 0.25);
        }
    }
    return ir;
}

// Scale rows of the retuner's matrix: every heard pitch class to its target.
void setRetunerScale (Patch& patch, int id, const int (&targets)[12])
{
    for (int i = 0; i < 12; ++i)
        patch.set (id, ("matrix" + std::to_string (i)).c_str(), (float) targets[i]);
}

constexpr int dorian[12] = { 0, 0, 2, 3, 3, 5, 5, 7, 7, 9, 9, 10 };

// "Metallic Waters Chord (Pine)": two voices at 110 BPM over 16 bars.
void buildMetallicWaters (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed)
{
    Seeded seeded (seed);
    Patch patch (processor);
    processor.patchTempo.store (110.0);

    // D dorian, two bars a chord.
    const std::vector<std::vector<int>> chords { { 50, 57, 60, 64, 65 }, { 48, 55, 59, 62, 64 }, { 46, 53, 57, 60, 62 },
                                                 { 45, 52, 55, 60, 64 }, { 50, 57, 60, 64, 69 }, { 43, 50, 57, 59, 62 },
                                                 { 46, 53, 57, 62, 65 }, { 45, 52, 57, 61, 64 } };
    auto chordLine = chordNotes (seeded, chords, 8.0, 0.68f);
    PianoRollModule::NoteList droplets;
    for (int beat = 0; beat < 64; ++beat)
        if (seeded.uniform() < 0.4f)
        {
            const auto& chord = chords[(size_t) beat / 8];
            droplets.push_back ({ beat + (seeded.uniform() < 0.5f ? 0.0 : 0.5), 0.4,
                                  chord[(size_t) seeded.below ((int) chord.size())] + 24, seeded.range (0.45f, 0.85f) });
        }

    const int keys = patch.add ("io.keyboardmidi", 40, 40);
    const int rollA = addPianoRoll (patch, 40, 160, 110.0f, 16.0f, std::move (chordLine));
    const int rollB = addPianoRoll (patch, 40, 760, 110.0f, 16.0f, std::move (droplets));
    const int lumaro = patch.add ("plugin.lumaro", 600, 40);
    const int room = patch.add ("fx.brimton", 1920, 40);
    const int lockA = patch.add ("fx.spectrallock", 2200, 40);
    const int forge = patch.add ("fx.tailwright", 2500, 40);
    const int phaser = patch.add ("fx.phaser", 2800, 40);
    const int pitchEq = patch.add ("fx.pitcheq", 3100, 40);
    const int pine = patch.add ("plugin.pinecrest", 600, 760);
    const int crush = patch.add ("fx.bitcrush", 1920, 760);
    const int delay = patch.add ("fx.delay", 2200, 760);
    const int spring = patch.add ("fx.coilhall", 2500, 760);
    const int limiter = patch.add ("fx.limiter", 2800, 760);
    const int lockB = patch.add ("fx.spectrallock", 3100, 760);
    const int out = patch.add ("io.audioOut", 3420, 420);

    std::vector<float> metalFirst (48, 0.0f), metalLast (48, 0.0f);
    for (int h = 1; h <= 48; ++h)
    {
        const bool ring = h == 1 || h % 5 == 0 || h % 7 == 0;
        metalFirst[(size_t) h - 1] = ring ? seeded.range (0.3f, 1.0f) / std::sqrt ((float) h) : 0.0f;
        metalLast[(size_t) h - 1] = h <= 8 ? seeded.range (0.2f, 1.0f) / (float) h : 0.0f;
    }
    setLumaroSound (patch.hosted (lumaro),
                    { { "osc_1_unison_voices", 3.0f }, { "osc_1_unison_detune", 1.8f }, { "osc_1_level", 0.66f },
                      { "env_1_attack", lumaroTime (0.08f) }, { "env_1_decay", lumaroTime (2.4f) }, { "env_1_sustain", 0.55f },
                      { "env_1_release", lumaroTime (1.6f) }, { "filter_1_on", 1.0f }, { "filter_1_cutoff", 96.0f },
                      { "filter_1_resonance", 0.3f }, { "polyphony", 12.0f }, { "volume", 6400.0f } },
                    { makeWavetable (seeded, "Metallic Waters", metalFirst, metalLast) }, "Metallic Waters");
    addLumaroModulation (patch.hosted (lumaro), 1, "lfo_1", "osc_1_wave_frame", 0.6f);

    patch.set (room, "size", 3.2f);
    patch.set (room, "feedback", 0.74f);
    patch.set (room, "dryWet", 28.0f);
    for (int lock : { lockA, lockB })
    {
        setRetunerScale (patch, lock, dorian);
        patch.set (lock, "root", 2.0f);
        patch.set (lock, "mix", lock == lockA ? 38.0f : 30.0f);
        patch.set (lock, "shimmer", 24.0f);
        patch.set (lock, "glide", 20.0f);
    }
    patch.set (forge, "character", 82.0f);
    patch.set (forge, "mix", 30.0f);
    patch.set (forge, "output", 6.0f);
    patch.instance (forge).module->setEmbeddedSample (makeMetalImpulse (seeded, 48000.0), 48000.0);
    patch.set (phaser, "rate", 0.18f);
    patch.set (phaser, "depth", 45.0f);
    patch.set (phaser, "dryWet", 30.0f);
    patch.set (pitchEq, "dampen", -12.0f);
    for (int pc : { 2, 4, 5, 7, 9, 11, 0 })
        patch.set (pitchEq, ("nc" + std::to_string (pc)).c_str(), 1.0f);

    rollHostedPreset (patch.hosted (pine), "pinecrest", "Bell", seed);
    patch.set (crush, "bits", 10.0f);
    patch.set (crush, "dryWet", 25.0f);
    patch.choose (delay, "timeL", "1/8");
    patch.choose (delay, "timeR", "1/4");
    patch.set (delay, "feedback", 0.35f);
    patch.set (delay, "dryWet", 28.0f);
    patch.set (spring, "dryWet", 30.0f);
    patch.set (limiter, "gain", 14.0f);
    patch.set (limiter, "ceiling", -1.0f);

    patch.cable (keys, "midiOut", lumaro, "midiIn");
    patch.cable (rollA, "midiOut", lumaro, "midiIn");
    patch.cable (rollB, "midiOut", pine, "midiIn");
    const auto chain = [&patch] (std::initializer_list<int> ids) {
        int previous = -1;
        for (int id : ids)
        {
            if (previous >= 0)
                patch.cable (previous, "audioOut", id, "audioIn");
            previous = id;
        }
    };
    chain ({ lumaro, room, lockA, forge, phaser, pitchEq, out });
    chain ({ pine, crush, delay, spring, limiter, lockB, out });
}

// "Warmth": a seven-note chord from each key or roll note at 60 BPM over 32
// bars on a wave card, and a campfire scene through a band of two filters.
void buildWarmth (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed)
{
    Seeded seeded (seed);
    Patch patch (processor);
    processor.patchTempo.store (60.0);

    // One root every two bars (eight beats) in D major.
    const int roots[] { 50, 47, 43, 45, 50, 54, 43, 45, 52, 47, 43, 45, 50, 47, 55, 45 };
    PianoRollModule::NoteList line;
    for (size_t i = 0; i < std::size (roots); ++i)
        line.push_back ({ (double) i * 8.0, 7.6, roots[i], seeded.range (0.55f, 0.75f) });

    const int keys = patch.add ("io.keyboardmidi", 40, 40);
    const int roll = addPianoRoll (patch, 40, 160, 60.0f, 32.0f, std::move (line));
    const int chord = patch.add ("util.graphicmidiadd", 620, 40);
    const int lumaro = patch.add ("plugin.lumaro", 960, 40);
    const int hollow = patch.add ("plugin.fernhollow", 960, 860);
    const int highPass = patch.add ("filter.svf", 2280, 860);
    const int lowPass = patch.add ("filter.svf", 2560, 860);
    const int out = patch.add ("io.audioOut", 2860, 420);

    const int custom[7] { -12, 7, 11, 14, 16, 19, 24 };
    for (int k = 0; k < 7; ++k)
        patch.set (chord, ("note" + std::to_string (k + 1)).c_str(), (float) custom[k]);

    setLumaroSound (patch.hosted (lumaro),
                    { { "osc_1_unison_voices", 4.0f }, { "osc_1_unison_detune", 2.0f }, { "osc_1_level", 0.55f },
                      { "env_1_attack", lumaroTime (1.2f) }, { "env_1_decay", lumaroTime (3.0f) }, { "env_1_sustain", 0.85f },
                      { "env_1_release", lumaroTime (3.0f) }, { "filter_1_on", 1.0f }, { "filter_1_cutoff", 78.0f },
                      { "filter_1_resonance", 0.15f }, { "chorus_on", 1.0f }, { "chorus_dry_wet", 0.3f }, { "reverb_on", 1.0f },
                      { "reverb_dry_wet", 0.35f }, { "reverb_size", 0.8f }, { "polyphony", 24.0f }, { "volume", 4490.0f } },
                    { makeWavetable (seeded, "Warmth", harmonicLevels (seeded, 16, 12.0f), harmonicLevels (seeded, 28, 9.0f)) },
                    "Warmth");

    auto& fernhollow = dynamic_cast<brvl_fernhollow::FernhollowAudioProcessor&> (patch.hosted (hollow));
    const int scene = fernhollow.getPresetStore().presetNames().indexOf ("Campfire");
    if (scene < 0)
        fail ("Fernhollow has no Campfire scene");
    fernhollow.getPresetStore().loadPreset (scene);
    // The scene alone reaches full scale: it sits under the chord.
    setHostedParameter (fernhollow, "output", 0.2f);

    patch.choose (highPass, "mode", "Highpass");
    patch.set (highPass, "cutoff", 260.0f);
    patch.set (highPass, "resonance", 0.1f);
    patch.choose (lowPass, "mode", "Lowpass");
    patch.set (lowPass, "cutoff", 4500.0f);
    patch.set (lowPass, "resonance", 0.1f);

    patch.cable (keys, "midiOut", chord, "midiIn");
    patch.cable (roll, "midiOut", chord, "midiIn");
    patch.cable (chord, "midiOut", lumaro, "midiIn");
    patch.cable (chord, "midiOut", hollow, "midiIn");
    patch.cable (lumaro, "audioOut", out, "audioIn");
    patch.cable (hollow, "audioOut", highPass, "audioIn");
    patch.cable (highPass, "audioOut", lowPass, "audioIn");
    patch.cable (lowPass, "audioOut", out, "audioIn");
}

// "Spinning Springs (Pine)": one synth into the output and through a
// circulator, a rotary and a spring card, whose tail reaches the output
// directly and retuned; in colours of its own.
void buildSpinningSprings (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed)
{
    Patch patch (processor);
    const int pine = patch.add ("plugin.pinecrest", 40, 40);
    const int circulator = patch.add ("fx.circulator", 1360, 40);
    const int rotary = patch.add ("fx.rotary", 1660, 40);
    const int springs = patch.add ("plugin.coilhall", 1960, 40);
    const int lock = patch.add ("fx.spectrallock", 1960, 760);
    const int out = patch.add ("io.audioOut", 2400, 420);

    rollHostedPreset (patch.hosted (pine), "pinecrest", "Glass Pad", seed);
    patch.set (circulator, "freq", 900.0f);
    patch.set (circulator, "feedback", 45.0f);
    patch.set (circulator, "mix", 70.0f);
    patch.set (rotary, "rate", 60.0f);
    auto& coils = patch.hosted (springs);
    setHostedParameter (coils, "numCoils", 4.0f);
    setHostedParameter (coils, "resonance", 0.8f);
    setHostedParameter (coils, "wet", 0.9f);
    setHostedParameter (coils, "lfoDepth", 2.0f);
    setRetunerScale (patch, lock, dorian);
    patch.set (lock, "mix", 60.0f);
    patch.set (lock, "shimmer", 40.0f);
    patch.set (out, "level", 0.656f);

    patch.cable (pine, "audioOut", out, "audioIn");
    patch.cable (pine, "audioOut", circulator, "audioIn");
    patch.cable (circulator, "audioOut", rotary, "audioIn");
    patch.cable (rotary, "audioOut", springs, "audioIn");
    patch.cable (springs, "audioOut", out, "audioIn");
    patch.cable (springs, "audioOut", lock, "audioIn");
    patch.cable (lock, "audioOut", out, "audioIn");

    // Pine greens under the cards.
    auto& theme = Theme::get();
    const std::pair<ThemeColour, std::uint32_t> colours[] {
        { ThemeColour::background, 0xff1c2a22 }, { ThemeColour::sidebar, 0xff101a14 }, { ThemeColour::effect, 0xff5fa27a },
        { ThemeColour::plugins, 0xffb7d3a0 },    { ThemeColour::io, 0xffd9c38a },
    };
    for (auto& [which, argb] : colours)
        theme.colours[(size_t) which] = juce::Colour (argb);
    for (int id : { pine, springs })
        patch.instance (id).colour = 0xff7fb48c;
}

struct StockPatch
{
    void (*build) (BrimvaleZuzaderAudioProcessor&, std::uint32_t seed);
    std::uint32_t seed;
};

// Row by row as the program's table.
const StockPatch stockPatches[] = {
    { buildDnbPadBells, 0x0dba7bu },
    { buildMetallicWaters, 0x3e7a15u },
    { buildWarmth, 0x60f1e3u },
    { buildSpinningSprings, 0x5b1a9cu },
};
static_assert (std::size (stockPatches) == (size_t) presets::stockPresetCount);

// The archive with every entry stamped with one time and stored in the order
// the patch writer gave, so equal patches give equal bytes.
juce::MemoryBlock withFixedTimes (const juce::MemoryBlock& archive)
{
    juce::MemoryInputStream in (archive, false);
    juce::ZipFile zip (in);
    juce::ZipFile::Builder builder;
    const juce::Time stamp (2024, 0, 1, 0, 0, 0, 0, false);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (i));
        if (entry == nullptr)
            fail ("an archive entry does not read back");
        juce::MemoryBlock bytes;
        entry->readIntoMemoryBlock (bytes);
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, zip.getEntry (i)->filename, stamp);
    }
    juce::MemoryOutputStream out;
    if (! builder.writeToStream (out, nullptr))
        fail ("the archive could not be written");
    return out.getMemoryBlock();
}
} // namespace

int getNumStockPatches() { return (int) std::size (stockPatches); }

juce::MemoryBlock makeStockPatchArchive (int index)
{
    if (index < 0 || index >= getNumStockPatches())
        return {};
    // Patches carry the theme's colours: every one starts from the defaults.
    Theme::get().resetToDefaults();
    BrimvaleZuzaderAudioProcessor processor;
    processor.clearPatch();
    {
        const BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        stockPatches[index].build (processor, stockPatches[index].seed);
        processor.placeCardsApart (processor.getModuleIds());
    }
    processor.patchName = presets::stockPresetRows[index].name;
    juce::MemoryOutputStream out;
    const bool written = processor.writePatchZip (out);
    Theme::get().resetToDefaults();
    if (! written || ! processor.getLastSaveReport().isEmpty())
        fail (juce::String (presets::stockPresetRows[index].name) + " could not be written: "
              + processor.getLastSaveReport().joinIntoString (" "));
    return withFixedTimes (out.getMemoryBlock());
}

juce::String makeStockPresetSource()
{
    juce::MemoryOutputStream text;
    text << "// Generated by brimvale-stock-presets (tools/stockpresets); do not edit.\n"
         << "#include \"generators/StockPresets.h\"\n\nnamespace brimvale::presets\n{\nnamespace\n{\n";
    for (int i = 0; i < getNumStockPatches(); ++i)
    {
        const auto archive = makeStockPatchArchive (i);
        text << "// " << presets::stockPresetRows[i].name << "\nconst unsigned char archive" << i << "[] = {";
        const auto* bytes = static_cast<const unsigned char*> (archive.getData());
        for (size_t b = 0; b < archive.getSize(); ++b)
            text << (b % 24 == 0 ? "\n    " : " ") << (int) bytes[b] << ",";
        text << "\n};\n\n";
    }
    text << "} // namespace\n\nconst StockPresetArchive stockPresetArchives[stockPresetCount] = {\n";
    for (int i = 0; i < getNumStockPatches(); ++i)
        text << "    { archive" << i << ", (std::uint32_t) sizeof (archive" << i << ") },\n";
    text << "};\n} // namespace brimvale::presets\n";
    return text.toString();
}
} // namespace brimvale::stockpresets
