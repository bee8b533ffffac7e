// Lumaro's preset state: the document's form, its round trip and version
// gate, the upgrade of older presets, damaged documents, preset files, the
// in-patch library and its link to the current sound, and bank files.

#include "TestSupport.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/SampleCodes.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/synth/BankFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace brvl_lumaro;
using json = nlohmann::json;

namespace
{
// Builds a test document by saving a fresh synth and handing the result to `edit`. Because the
// starting point is a complete document of the current version, a load that then fails does so
// because of the edit. The default sample's noise differs between calls, so two results are not
// equal text even with the same edit.
json presetWith (const std::function<void (json&)>& edit)
{
    SynthPlugin synth;
    json state = synth.saveToJson();
    edit (state);
    return state;
}

// Puts raw bytes on disk, counted by size, so texts that are not valid UTF-8 or JSON reach the
// code under test unchanged.
void writeFile (const juce::File& file, const std::string& text)
{
    // JUCE deletes the file on an empty write.
    if (text.empty())
    {
        // `create` leaves an existing file as it is, so the old one has to go first for the result
        // to be empty.
        file.deleteFile();
        file.create();
    }
    else
        file.replaceWithData (text.data(), text.size());
}

// Makes a library entry whose document is just {"n": name}. That is enough for list, import and
// export tests, but it is no preset: tests that load an entry put a full document in `data` first.
LumaroLibrary::Entry presetEntry (const juce::String& name, const juce::String& bank = {},
                                  const juce::String& folder = {})
{
    LumaroLibrary::Entry e;
    e.name = name;
    e.bank = bank;
    e.folder = folder;
    // Extensions are stored in lower case and without the dot, the form the file import produces
    // too.
    e.extension = "rozoz";
    e.data = { { "n", name.toStdString() } };
    return e;
}
} // namespace

// Pins the shape of the saved document: one line of text, sorted keys, fixed list lengths and a
// number for each control the synth has.
TEST (LumaroPresetState, DocumentIsCompactOrderedAndCarriesEveryPart)
{
    SynthPlugin synth;
    const json state = synth.saveToJson();
    const std::string text = dumpCompact (state);
    EXPECT_EQ (text.find_first_of ("\n\t"), std::string::npos);
    // `rfind` with position 0 can match nowhere but at the start, so this is a "starts with" test.
    // "author" has to be the smallest key in the document for it to hold.
    EXPECT_EQ (text.rfind ("{\"author\":", 0), 0u) << "keys in byte order";
    EXPECT_EQ (state["synth_version"], "1.5.5");
    EXPECT_EQ (state["macro3"], "MACRO 3");
    const json& settings = state["settings"];
    // The 64 modulation slots are written even though a fresh synth has no connection in them, so
    // an element's index is also its slot.
    EXPECT_EQ (settings["modulations"].size(), 64u);
    EXPECT_EQ (settings["lfos"].size(), 8u);
    EXPECT_EQ (settings["random_values"][2]["seed"], 4);
    EXPECT_EQ (settings["custom_warps"][0]["name"], "Triangle");
    EXPECT_EQ (settings["wavetables"].size(), 3u);
    for (const auto& [name, control] : synth.getControls())
        EXPECT_TRUE (settings.contains (name) && settings[name].is_number()) << name;
    // The patch writer takes samples apart by key order: rate before samples.
    const std::string sample = dumpCompact (settings["sample"]);
    // The key order comes from byte order: "sample_rate" and "samples" differ first at '_' (0x5f)
    // against 's' (0x73), so the rate sorts ahead. The closing quote in the search text keeps the
    // two keys from matching one another.
    EXPECT_LT (sample.find ("\"sample_rate\""), sample.find ("\"samples\""));
}

TEST (LumaroPresetState, RoundTripsIntoAFreshSynthWithAnEqualHash)
{
    // Fresh instances hold the same sound but for the noise of their default
    // sample, which each draws from a generator of its own.
    json first = SynthPlugin().saveToJson(), second = SynthPlugin().saveToJson();
    EXPECT_NE (first["settings"]["sample"]["samples"], second["settings"]["sample"]["samples"]);
    // The noise was just shown to differ, so it is taken out of both documents before the hashes
    // are compared. Whatever remains has to be the same for two new instances.
    first["settings"].erase ("sample");
    second["settings"].erase ("sample");
    EXPECT_EQ (hashStateJson (first), hashStateJson (second));
    SynthPlugin a;
    // The changes touch different parts of the document: controls, preset name, macro name, random
    // seed and a modulation. A part that the load dropped would then show in the text comparison
    // below.
    a.valueChanged ("volume", 6000.0f);
    a.valueChanged ("polyphony", 5.0f);
    a.setPresetName ("Glass");
    a.setMacroName (1, "Bright");
    a.setRandomSeed (2, 77);
    ASSERT_TRUE (a.connectModulation ("lfo_1", "voice_tune"));
    const json saved = a.saveToJson();

    SynthPlugin b;
    ASSERT_TRUE (b.loadStateJson (saved));
    // Equal text covers the whole document, including the sample: `b` started with noise of its
    // own and must now hold that of `a`.
    EXPECT_EQ (dumpCompact (b.saveToJson()), dumpCompact (saved));
    EXPECT_EQ (hashStateJson (b.saveToJson()), hashStateJson (saved));
    EXPECT_EQ (b.getNumModulations ("voice_tune"), 1);
    EXPECT_EQ (b.getMacroName (1), "Bright");
}

// The sampler's default sample: one second of white noise in -0.9..0.9 at
// 44.1 kHz named "White Noise", drawn by a generator that takes the next
// value of the engine's seed counter, so every new instance and every Init
// of the sound holds noise of its own.
TEST (LumaroPresetState, EveryInitialSampleIsASecondOfNoiseOfItsOwn)
{
    // Checks one synth's sample and returns its stored text, so two samples can be compared as
    // strings. The expectations inside are not fatal, and the lambda returns a value in any case.
    auto noiseOf = [] (SynthPlugin& synth) {
        const rozoz::Sample* sample = synth.getEngine().getSample();
        EXPECT_EQ (sample->getName(), "White Noise");
        EXPECT_EQ (sample->getLength(), 44100);
        EXPECT_EQ (sample->getSampleRate(), 44100);
        EXPECT_FALSE (sample->isStereo());
        const json stored = sample->stateToJson();
        const float* samples = sample->getChannel (0);
        float peak = 0.0f;
        for (int i = 0; i < 44100; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        EXPECT_LE (peak, 0.9f);
        // With 44100 draws spread over -0.9..0.9, the chance that none passes 0.85 is (0.85 /
        // 0.9)^44100, which is practically zero. The lower bound therefore rejects silence or a
        // narrower range without making the test flaky.
        EXPECT_GT (peak, 0.85f) << "noise over the whole range, not silence";
        return stored["samples"].get<std::string>();
    };
    SynthPlugin a, b;
    const std::string fresh = noiseOf (a);
    EXPECT_NE (fresh, noiseOf (b));
    // A reset has to draw again rather than bring back the sample the instance was built with. The
    // second reset below shows that the noise is not one fixed "init" sample either.
    a.resetToInitPreset();
    const std::string first = noiseOf (a);
    EXPECT_NE (first, fresh);
    a.resetToInitPreset();
    EXPECT_NE (noiseOf (a), first);
}

TEST (LumaroPresetState, HashIsFnv1aOfTheCompactText)
{
    // The expected value is worked out byte by byte over the JSON text, so the quotes count: the
    // string a is hashed as three bytes, quote, a, quote. For each byte the XOR comes before the
    // multiplication, and the product wraps at 64 bits.
    EXPECT_EQ (hashStateJson (json ("a")), [] {
        uint64_t h = 0xcbf29ce484222325ull;
        for (unsigned char c : std::string ("\"a\""))
            h = (h ^ c) * 0x100000001b3ull;
        return h;
    }());
    // The published test vector of the byte "a" alone.
    uint64_t h = (0xcbf29ce484222325ull ^ 'a') * 0x100000001b3ull;
    // This checks the offset basis and the prime used above against a known result, so a typing
    // error in both places of this test would not pass unnoticed.
    EXPECT_EQ (h, 0xaf63dc4c8601ec8cull);
}

// A newer document is turned down by returning false, without an exception, and its settings are
// not applied. The patch number plays no part: 1.5.9 loads into 1.5.5, while 1.6.0 does not.
TEST (LumaroPresetState, VersionGateReadsEvery15AndRefusesNewer)
{
    struct Case
    {
        const char* version;
        bool subOctave, applies;
    };
    for (const Case c : { Case { "1.5.9", false, true }, Case { "1.6.0", false, false }, Case { "2.0", false, false },
                          Case { "1.5.5", false, true }, Case { "1.5.5", true, true } })
    {
        const json state = presetWith ([&] (json& s) {
            s["synth_version"] = c.version;
            s["settings"]["volume"] = 5000.0;
            // This case carries the current version number together with settings of an older
            // layout. It still has to load, and the volume has to arrive unchanged.
            if (c.subOctave)
            {
                s["settings"]["sub_octave"] = 1;
                for (const char* k :
                     { "sub_waveform", "osc_1_filter_routing", "osc_2_filter_routing", "sample_filter_routing",
                       "sub_filter_routing", "filter_1_style", "filter_2_style" })
                    s["settings"][k] = 0;
            }
        });
        SynthPlugin synth;
        EXPECT_EQ (synth.loadStateJson (state), c.applies) << c.version;
        // One comparison serves both outcomes: 5000 must be there after a load and must not be
        // there after a refusal. That works because a fresh synth's volume is something other than
        // 5000.
        EXPECT_EQ (synth.getControls().at ("volume")->getValue()[0] == 5000.0f, c.applies) << c.version;
    }
}

// A control the document lacks takes its default; one it holds is set to the
// number written, past the control's range too: the engine holds a choice
// to its table (8 times oversampling at most), and a save writes the number
// back as it was.
TEST (LumaroPresetState, MissingControlsTakeTheirDefaultsAndStoredValuesAreSetAsWritten)
{
    SynthPlugin synth;
    // The volume is moved off its default first. Otherwise a load that simply skipped the missing
    // control would look the same as one that sets the default.
    synth.valueChanged ("volume", 100.0f);
    const json state = presetWith ([] (json& s) {
        s["settings"].erase ("volume");
        s["settings"]["oversampling"] = 30.0;
        // The value is 2^9 * 1953125 and the odd factor fits a float's 24-bit mantissa, so it is
        // stored exactly and can be compared with == here and after the save.
        s["settings"]["polyphony"] = 1.0e9;
        s["settings"]["voice_priority"] = 7.0;
    });
    ASSERT_TRUE (synth.loadStateJson (state));
    EXPECT_EQ (synth.getControls().at ("volume")->getValue()[0], Parameters::getDetails ("volume").defaultValue);
    EXPECT_EQ (synth.getControls().at ("oversampling")->getValue()[0], 30.0f);
    EXPECT_EQ (synth.getControls().at ("polyphony")->getValue()[0], 1.0e9f);
    EXPECT_EQ (synth.getControls().at ("voice_priority")->getValue()[0], 7.0f);
    // The control keeps the 30 it was given while the engine runs at 8. The limit is applied where
    // the value is used, not where it is stored, which is why the save can give 30 back.
    EXPECT_EQ (synth.getEngine().getOversamplingAmount(), 8);
    const json saved = synth.saveToJson();
    EXPECT_EQ (saved["settings"]["oversampling"], 30.0);
    EXPECT_EQ (saved["settings"]["polyphony"], 1.0e9);

    // Rendering a block shows that the engine copes with the out-of-range values still set on the
    // controls, polyphony of a billion included.
    synth.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int note : { 48, 55, 60, 64 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    synth.processBlock (buffer, midi);
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Checked before the peak is updated, since a NaN compares false and could slip
            // through `std::max` unnoticed.
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
            peak = std::max (peak, std::abs (buffer.getSample (c, i)));
        }
    EXPECT_GT (peak, 0.0f) << "the four notes play";
}

// Loading is all or nothing: a damaged document raises an exception, and the synth must be left
// exactly as it was, whichever part held the damage.
TEST (LumaroPresetState, ADamagedDocumentLeavesTheWholeSoundAsItWas)
{
    // Each edit spoils one place in an otherwise loadable document. The places range from single
    // settings over list elements to the top level, so checks made early and late in the load are
    // both covered.
    const std::vector<std::pair<const char*, std::function<void (json&)>>> damage {
        { "null value", [] (json& s) { s["settings"]["volume"] = nullptr; } },
        { "text value", [] (json& s) { s["settings"]["volume"] = "loud"; } },
        { "modulations not an array", [] (json& s) { s["settings"]["modulations"] = 3; } },
        { "modulation not an object", [] (json& s) { s["settings"]["modulations"][1] = 5; } },
        { "modulation without a destination",
          [] (json& s) {
              s["settings"]["modulations"][3] = { { "source", "lfo_1" } };
          } },
        { "modulation source not text",
          [] (json& s) {
              s["settings"]["modulations"][2] = { { "source", 7 }, { "destination", "voice_tune" } };
          } },
        { "sample missing", [] (json& s) { s["settings"].erase ("sample"); } },
        { "lfo shape broken",
          [] (json& s) {
              // The shape promises 1000 points but carries no points at all.
              s["settings"]["lfos"][3] = { { "num_points", 1000 } };
          } },
        { "settings not an object", [] (json& s) { s["settings"] = json::array(); } },
        { "no version", [] (json& s) { s.erase ("synth_version"); } },
        { "author not text", [] (json& s) { s["author"] = 5; } },
        { "tuning broken", [] (json& s) { s["tuning"] = 5; } },
    };
    for (const auto& [what, edit] : damage)
    {
        SynthPlugin synth;
        synth.valueChanged ("volume", 6100.0f);
        // Name, volume and connection are all changed from the defaults, so a load that reset the
        // synth before it noticed the damage would be caught as well.
        synth.setPresetName ("Kept");
        ASSERT_TRUE (synth.connectModulation ("lfo_2", "voice_tune"));
        const std::string before = dumpCompact (synth.saveToJson());
        // `edit` is a structured binding, which a C++17 lambda cannot capture by itself, so it is
        // captured through a reference with an initialiser.
        const json state = presetWith ([&, &edit = edit] (json& s) {
            // Valid changes go in beside the damage. If the loader applied settings while still
            // checking, polyphony 3 or the env_2 connection would remain after the exception. The
            // damage is applied last, so it wins where both touch the same place, as when the
            // whole of "settings" is replaced.
            s["settings"]["polyphony"] = 3.0;
            s["settings"]["modulations"][0] = { { "source", "env_2" }, { "destination", "voice_tune" } };
            edit (s);
        });
        // Damage raises, whereas a newer version makes the same call return false. Callers have to
        // handle both.
        EXPECT_ANY_THROW (synth.loadStateJson (state)) << what;
        EXPECT_EQ (dumpCompact (synth.saveToJson()), before) << what;
        // A count of 1 rules out a lost connection and a second one added to it. The text
        // comparison above tells the old lfo_2 connection from the env_2 one in the document.
        EXPECT_EQ (synth.getNumModulations ("voice_tune"), 1) << what;
    }
}

// An element that cannot be connected leaves its own slot empty and the later ones do not move up:
// element 1 lands in slot 1 although element 0 was refused. Moving them would tie connections to
// the amount settings of other slots.
TEST (LumaroPresetState, ModulationElementsKeepTheirPlacesAndSelfLoopsAreRefused)
{
    SynthPlugin synth;
    const json state = presetWith ([] (json& s) {
        auto& m = s["settings"]["modulations"];
        m[0] = { { "source", "nosuchsource" }, { "destination", "voice_tune" } };
        m[1] = { { "source", "lfo_1" }, { "destination", "voice_tune" } };
        // Parameter names count slots from 1 while the array counts from 0, so element 2 is the
        // slot named modulation_3. This connection would modulate its own amount and is refused.
        m[2] = { { "source", "lfo_1" }, { "destination", "modulation_3_amount" } };
        m[3] = { { "source", "lfo_1" }, { "destination", "" } };
        m.push_back ({ { "source", "lfo_2" }, { "destination", "voice_tune" } }); // a 65th
    });
    ASSERT_TRUE (synth.loadStateJson (state));
    auto& bank = synth.getModulationBank();
    EXPECT_TRUE (bank[0]->sourceName.empty());
    EXPECT_EQ (bank[1]->sourceName, "lfo_1");
    EXPECT_TRUE (bank[2]->sourceName.empty());
    EXPECT_TRUE (bank[3]->sourceName.empty());
    // The 65th element aims at voice_tune too, so a count of 1 shows that it was ignored along
    // with the unknown source in slot 0.
    EXPECT_EQ (synth.getNumModulations ("voice_tune"), 1);
}

// JSON has no NaN or infinity, and the JSON library writes such numbers as null. The loader treats
// a null control as damage, so a document saved that way could not be opened again.
TEST (LumaroPresetState, SaveNeverWritesNull)
{
    SynthPlugin synth;
    synth.valueChanged ("volume", std::numeric_limits<float>::quiet_NaN());
    // Setting the control directly gets infinity into it without passing through `valueChanged`,
    // so the save itself has to deal with the value.
    synth.getControls().at ("polyphony")->set (std::numeric_limits<float>::infinity());
    const std::string text = dumpCompact (synth.saveToJson());
    EXPECT_EQ (text.find ("null"), std::string::npos);
    SynthPlugin other;
    // It is not enough that null is absent: whatever was written in its place must be something
    // the loader accepts.
    EXPECT_TRUE (other.loadStateJson (json::parse (text)));
}

// A member written as null is present and of the wrong type: damage, the
// sound stays. A list member that is an empty object has no elements, so
// nothing is read from it and the seeds and warps take their defaults.
TEST (LumaroPresetState, NullMembersAreDamageAndEmptyListsOfSeedsOrWarpsAreNone)
{
    const std::vector<std::pair<const char*, std::function<void (json&)>>> damage {
        { "preset name null", [] (json& s) { s["preset_name"] = nullptr; } },
        { "style null", [] (json& s) { s["preset_style"] = nullptr; } },
        { "macro null", [] (json& s) { s["macro2"] = nullptr; } },
        { "tuning null", [] (json& s) { s["tuning"] = nullptr; } },
    };
    for (const auto& [what, edit] : damage)
    {
        SynthPlugin synth;
        synth.valueChanged ("volume", 6100.0f);
        synth.setPresetName ("Kept");
        const std::string before = dumpCompact (synth.saveToJson());
        const json state = presetWith ([&, &edit = edit] (json& s) {
            // A valid new volume stands beside the null, so a load that stopped halfway would show
            // as 1234 in place of 6100.
            s["settings"]["volume"] = 1234.0;
            edit (s);
        });
        EXPECT_ANY_THROW (synth.loadStateJson (state)) << what;
        EXPECT_EQ (dumpCompact (synth.saveToJson()), before) << what;
    }

    SynthPlugin synth;
    // A seed and a warp are moved off their defaults so that the reset can be seen. Had they been
    // left alone, "kept" and "set to default" would give the same result.
    synth.setRandomSeed (1, 99);
    nlohmann::json bent = SynthBase::defaultCustomWarpJson();
    bent["points"][3] = 0.75;
    synth.setCustomWarp (2, bent);
    // Taken before the load, because a missing LFO element is treated differently from a missing
    // seed or warp: the shape the synth holds is kept, not reset.
    const json lfoBefore = synth.getLfoSource (3)->stateToJson();
    const json state = presetWith ([] (json& s) {
        s["settings"]["random_values"] = json::object();
        s["settings"]["custom_warps"] = json::object();
        s["settings"]["lfos"] = json::object();
        s["settings"]["modulations"] = json::object();
        s["settings"]["volume"] = 1234.0;
    });
    ASSERT_TRUE (synth.loadStateJson (state));
    // Shows that the document really was loaded; the defaults found below are then the effect of
    // the empty lists and not of a refused load.
    EXPECT_EQ (synth.getControls().at ("volume")->getValue()[0], 1234.0f);
    for (int i = 0; i < 3; ++i)
    {
        // Seed 4 is the default for the three random sources. Index 1 held 99 before the load, so
        // that is the one where the reset matters.
        EXPECT_EQ (synth.getRandomSeed (i), 4) << i;
        EXPECT_EQ (synth.getCustomWarp (i)->stateToJson(), SynthBase::defaultCustomWarpJson()) << i;
    }
    EXPECT_EQ (synth.getLfoSource (3)->stateToJson(), lfoBefore) << "no LFO element, the shapes stay";
}

//==============================================================================
TEST (LumaroPresetUpgrade, VersionsCompareByNumberedParts)
{
    // Parts compare as numbers, so 10 is above 9. A comparison as text would see '1' before '9'
    // and put 0.10.0 first.
    EXPECT_EQ (LoadSave::compareVersions ("0.10.0", "0.9.0"), 1);
    EXPECT_EQ (LoadSave::compareVersions ("1.x.3", "1.0.3"), 0);
    EXPECT_EQ (LoadSave::compareVersions ("", "0.0.0"), 0);
    // Parts that one side lacks count as 0. A fourth part of 1 therefore makes a version newer,
    // while a fourth part of 0, as in the next check, leaves the two equal.
    EXPECT_EQ (LoadSave::compareVersions ("0.7.5.1", "0.7.5"), 1);
    EXPECT_EQ (LoadSave::compareVersions ("0.7.5.0", "0.7.5"), 0);
    EXPECT_EQ (LoadSave::compareVersions (" 1.2 ", "1.2.0"), 0) << "blanks around a part are trimmed";
    EXPECT_EQ (LoadSave::compareVersions ("12ab.9", "0.9"), 0) << "a part with a letter counts as 0";
    // Twenty nines do not fit an unsigned 64-bit integer, whose largest value is about 1.8e19, so
    // parts of this length cannot simply be parsed into one.
    EXPECT_EQ (LoadSave::compareVersions ("2.0", "99999999999999999999.0"), -1) << "any number of digits";
    EXPECT_EQ (LoadSave::compareVersions ("1.05", "1.5"), 0);
    // This comparison stops after two parts, which is what lets the version gate accept 1.5.9
    // while the program is at 1.5.5.
    EXPECT_EQ (LoadSave::compareMajorMinorVersions ("1.5.9", "1.5.5"), 0);
    EXPECT_EQ (LoadSave::compareMajorMinorVersions ("1.6.0", "1.5.5"), 1);
}

// Floats are limited to -1..1 and scaled by 32767. 1.5 is cut to 1 and gives 32767, and -1 gives
// -32767, so -32768 is not produced.
TEST (LumaroPresetUpgrade, SampleFieldsConvertBetweenFloatAndPcm)
{
    const float floats[] = { 1.5f, -1.0f, 0.5f };
    json o = { { "samples", juce::Base64::toBase64 (floats, sizeof (floats)).toStdString() } };
    LoadSave::convertFloatFieldToPcm (o, "samples");
    juce::MemoryOutputStream out;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (out, o["samples"].get<std::string>()));
    // The field is rewritten in place under the same key: three floats of 4 bytes went in and
    // three 16-bit values of 2 bytes come out, 6 bytes in all.
    ASSERT_EQ (out.getDataSize(), 6u);
    const auto* pcm = static_cast<const int16_t*> (out.getData());
    EXPECT_EQ (pcm[0], 32767);
    EXPECT_EQ (pcm[1], -32767);
    // A missing field is passed over. The step must neither raise nor leave an empty field behind.
    LoadSave::convertFloatFieldToPcm (o, "absent");
    EXPECT_FALSE (o.contains ("absent"));
}

// A preset as an early version wrote it: the whole chain of steps runs and
// the result loads.
TEST (LumaroPresetUpgrade, AnOldPresetRunsEveryStepAndLoads)
{
    // Starts from a current document, so settings that changed little over time are already there,
    // and then adds those of the older layout on top.
    json old = presetWith ([] (json& s) {
        s["synth_version"] = "0.2.0";
        auto& st = s["settings"];
        // The upgrade steps read settings by name and a missing one can raise, so the older names
        // are filled in with 0. A name the current document already has keeps its value.
        for (const char* k : { "sub_waveform",
                               "osc_1_filter_routing",
                               "osc_2_filter_routing",
                               "sample_filter_routing",
                               "sub_filter_routing",
                               "filter_1_style",
                               "filter_2_style",
                               "portamento_type",
                               "sub_level",
                               "reverb_feedback",
                               "reverb_damping",
                               "sample_keytrack",
                               "osc_1_midi_track",
                               "osc_2_midi_track",
                               "compressor_low_band",
                               "compressor_high_band",
                               "delay_sync",
                               "delay_frequency",
                               "delay_tempo",
                               "delay_style",
                               "stereo_routing",
                               "flanger_tempo",
                               "phaser_tempo",
                               "chorus_tempo",
                               "sub_on",
                               "sub_pan",
                               "sub_transpose",
                               "sub_tune",
                               "sub_direct_out",
                               "osc_1_distortion_type",
                               "osc_2_distortion_type",
                               "filter_1_sub_input",
                               "filter_2_sub_input" })
            if (! st.contains (k))
                st[k] = 0.0;
        st["sub_octave"] = 1.0;
        st["stereo_routing"] = -2.0;
        st["osc_1_level"] = 1.0;
        st["osc_1_distortion_type"] = 1.0;
        st["env_1_attack"] = 0.5;
        st["modulations"][0] = { { "source", "perlin" }, { "destination", "reverb_damping" } };
        st["modulations"][1] = { { "source", "perlin" }, { "destination", "voice_tune" } };
    });
    // The upgrade returns a new document. `old` is used again further down, where the synth has to
    // run the same steps by itself while loading.
    const json upgraded = LoadSave::updateFromOlderVersion (old);
    const json& s = upgraded["settings"];
    // The version is not raised by the upgrade; the result still carries the number it came with.
    EXPECT_EQ (upgraded["synth_version"], "0.2.0");
    // sub_octave of 1 becomes a transposition of one octave, which is 12 semitones.
    EXPECT_EQ (s["sub_transpose"], 12);
    EXPECT_NEAR (s["osc_1_level"].get<double>(), std::pow (2.0, -0.25), 1e-6);
    // Two steps act on the same setting one after the other: 0.5 to the power 2/3 is about 0.630,
    // and that to the power 0.75 is about 0.707. Together they amount to the square root of 0.5,
    // so a step that was skipped or run twice would change the result.
    EXPECT_NEAR (s["env_1_attack"].get<double>(), std::pow (std::pow (0.5, 0.6666667), 0.75), 1e-6);
    // Both ends of a connection are renamed along with the things they refer to: the source
    // becomes random_1 and the destination follows the reverb's new setting.
    EXPECT_EQ (s["modulations"][0]["source"], "random_1");
    EXPECT_EQ (s["modulations"][0]["destination"], "reverb_high_shelf_gain");
    EXPECT_EQ (s["random_1_stereo"], 1.0);
    EXPECT_EQ (s["osc_1_spectral_morph_type"], 7);
    EXPECT_EQ (s["osc_3_phase"], 0.25);
    EXPECT_EQ (s["osc_3_destination"], 0) << "routing 0 fed filter 1 only";
    // The sub oscillator's waveform is turned into a wavetable of its own and appended after the
    // three already stored, so it sits at index 3.
    EXPECT_EQ (s["wavetables"].size(), 4u) << "three stored, reversed, then the sub's";
    EXPECT_EQ (s["wavetables"][3]["name"], "Sub");
    ASSERT_EQ (s["wavetables"][3]["groups"][0]["components"][0]["keyframes"].size(), 6u) << "the six preset cycles";
    EXPECT_EQ (s["wavetables"][3]["groups"][0]["components"][0]["keyframes"][5]["position"], 214);
    EXPECT_EQ (s["compressor_enabled_bands"], 3);
    EXPECT_EQ (s["chorus_cutoff"], 20.0);

    SynthPlugin synth;
    ASSERT_TRUE (synth.loadStateJson (old));
    // Slot 1 also had perlin as its source. Finding random_1 in the live bank shows that the
    // upgraded connection was really made, not just rewritten in the document.
    EXPECT_EQ (synth.getModulationBank()[1]->sourceName, "random_1");
}

// Distortion types 7 to 9 (after renumbering) move to a square-root amount:
// each modulation's amount becomes the span of the roots over its range,
// with a line that maps the old range onto the new one.
TEST (LumaroPresetUpgrade, SquareRootAmountsOfTheRenumberedDistortionTypes)
{
    struct Mod
    {
        int osc;
        double amount, bipolar, expected;
        double lo, hi; // the range the line maps
    };
    // The roots of the two base amounts set below: osc 1 stands at 0.8, with a root of about
    // 0.894, and osc 2 at 0.25, with a root of 0.5.
    const double r08 = std::sqrt (0.8), r025 = 0.5;
    // lo..hi is what the old modulation could reach from the base amount. A unipolar one reaches
    // base + amount, so 0.8 and -0.2 give 0.6..0.8. A bipolar one reaches half the amount either
    // way, so 0.25 and 0.4 give 0.05..0.45. The lower end stops at 0: 0.25 and -0.3 would reach
    // -0.05 and give 0..0.25. The expected amounts are not negative, even where the old one was.
    const Mod mods[] = {
        { 1, 0.5, 0.0, std::sqrt (1.3) - r08, 0.8, 1.3 },                        // 0.246: the top is not cut at 1
        { 1, -0.2, 0.0, r08 - std::sqrt (0.6), 0.6, 0.8 },                       // unipolar downwards
        { 2, 0.4, 1.0, 2.0 * std::max (std::sqrt (0.45) - r025, r025 - std::sqrt (0.05)), 0.05, 0.45 },
        { 2, -0.3, 0.0, r025, 0.0, 0.25 },                                       // the range starts at 0
        { 1, 0.0, 0.0, 0.0, 0.0, 0.0 },                                          // amount 0: left alone
    };
    // Builds a 0.4.6 document with one modulation for each row of the table. The settings filled
    // with 0 are older names that the later steps look up.
    json old = presetWith ([&] (json& s) {
        s["synth_version"] = "0.4.6";
        auto& st = s["settings"];
        for (const char* k : { "delay_sync", "delay_frequency", "delay_tempo", "delay_style", "stereo_routing",
                               "flanger_tempo", "phaser_tempo", "chorus_tempo", "sub_on", "sub_level", "sub_pan",
                               "sub_transpose", "sub_tune", "sub_waveform", "sub_direct_out", "filter_1_sub_input",
                               "filter_2_sub_input", "filter_1_osc1_input", "filter_2_osc1_input", "filter_1_osc2_input",
                               "filter_2_osc2_input", "filter_1_sample_input", "filter_2_sample_input" })
            if (! st.contains (k))
                st[k] = 0.0;
        // The renumbering takes one off each of these types, 8 to 7 and 10 to 9, and the square
        // root depends on the new number. The steps therefore have to run in that order.
        st["osc_1_distortion_type"] = 8.0; // 7 after renumbering
        st["osc_2_distortion_type"] = 10.0; // 9
        st["osc_1_distortion_amount"] = 0.8;
        st["osc_2_distortion_amount"] = 0.25;
        for (size_t k = 0; k < std::size (mods); ++k)
        {
            // Row k is element k of the list but belongs to the settings named modulation_(k + 1),
            // so row 0 is controlled by modulation_1_amount.
            const int osc = mods[k].osc;
            st["modulations"][k] = { { "source", "lfo_1" },
                                     { "destination", "osc_" + std::to_string (osc) + "_distortion_amount" } };
            st["modulation_" + std::to_string (k + 1) + "_amount"] = mods[k].amount;
            st["modulation_" + std::to_string (k + 1) + "_bipolar"] = mods[k].bipolar;
        }
    });
    // With the amount at 0, the downward modulation's range is empty.
    json zero = old;
    zero["settings"]["osc_1_distortion_amount"] = 0.0;

    const json upgraded = LoadSave::updateFromOlderVersion (old);
    const json& s = upgraded["settings"];
    EXPECT_EQ (s["osc_1_distortion_type"], 7);
    EXPECT_EQ (s["osc_2_distortion_type"], 9);
    EXPECT_NEAR (s["osc_1_distortion_amount"].get<double>(), r08, 1e-12);
    EXPECT_NEAR (s["osc_2_distortion_amount"].get<double>(), r025, 1e-12);
    // The table's expected values use the same kind of formula as the upgrade, so one result is
    // also held against a plain number: 1.1402 - 0.8944 = 0.2457, within 0.0005 of 0.246.
    EXPECT_NEAR (s["modulation_1_amount"].get<double>(), 0.246, 5e-4);
    for (size_t k = 0; k < std::size (mods); ++k)
    {
        SCOPED_TRACE (k);
        const auto& m = mods[k];
        EXPECT_NEAR (s["modulation_" + std::to_string (k + 1) + "_amount"].get<double>(), m.expected, 1e-9);
        const json& mod = s["modulations"][k];
        // A modulation of amount 0 moves nothing, so it gets no line. Its row has an expected
        // amount of 0, and going on would divide by it below.
        if (m.amount == 0.0)
        {
            EXPECT_FALSE (mod.contains ("line_mapping"));
            continue;
        }
        ASSERT_TRUE (mod.contains ("line_mapping"));
        const json& line = mod["line_mapping"];
        ASSERT_EQ (line["num_points"], 32);
        // Checks the first point, one inside the curve and the last. With 32 points the spacing is
        // 1/31, so point 31 stands at x = 1 exactly.
        for (int i : { 0, 10, 31 })
        {
            const double x = i / 31.0;
            // The line stores y counted from the top: at x = 0 it is 1. In row 0, point 10 has x =
            // 0.3226, which stands for 0.8 + 0.5 * 0.3226 = 0.9613. Its root is 0.9805, so y = 1 -
            // 0.0860 / 0.2457, about 0.65. Unipolar rows end at y = 0. The bipolar row ends near
            // 0.19, as its amount is twice the larger half and the other half is smaller.
            const double y = 1.0 - (std::sqrt (m.lo + (m.hi - m.lo) * x) - std::sqrt (m.lo)) / m.expected;
            // The points are one flat list of pairs, so point i has its x at 2i and its y at 2i +
            // 1.
            EXPECT_NEAR (line["points"][(size_t) (2 * i)].get<double>(), x, 1e-6);
            EXPECT_NEAR (line["points"][(size_t) (2 * i + 1)].get<double>(), y, 1e-6) << "point " << i;
        }
    }

    // From 0 downwards the range is empty: m' = 0, and the line is finite.
    const json fromZero = LoadSave::updateFromOlderVersion (zero);
    // Here the range of modulation 2 is 0..0, and dividing by the span of its roots would mean
    // dividing 0 by 0. The amount has to come out as 0 and the points as ordinary numbers.
    const json& z = fromZero["settings"];
    EXPECT_EQ (z["modulation_2_amount"].get<double>(), 0.0);
    ASSERT_TRUE (z["modulations"][1].contains ("line_mapping"));
    for (const auto& v : z["modulations"][1]["line_mapping"]["points"])
        EXPECT_TRUE (std::isfinite (v.get<double>()));
}

TEST (LumaroPresetUpgrade, StereoRoutingStepAndMissingSettingsRaise)
{
    // Two values that the step has to bring to a new form, one negative and one above 1; each
    // starts from a document of its own.
    for (auto [stored, expected] : { std::pair { -2.0, 1.25 }, std::pair { 4.0, 0.5 } })
    {
        // Holds a handful of settings instead of a full preset, so the steps that run from 0.6.4
        // onwards must get by with these and the four added below.
        json s = { { "synth_version", "0.6.4" },
                   { "settings",
                     { { "stereo_routing", stored }, { "chorus_damping", 0.0 }, { "lfo_1_smooth_mode", 0.0 } } } };
        for (const char* k : { "filter_1_model", "filter_2_model", "filter_1_style", "filter_2_style" })
            s["settings"][k] = 0;
        EXPECT_DOUBLE_EQ (LoadSave::updateFromOlderVersion (s)["settings"]["stereo_routing"].get<double>(), expected)
            << stored;
    }
    // With "settings" empty the first setting a step asks for is missing. The upgrade raises then
    // and does not invent a value, so a document that lacks too much is reported as damaged.
    const json lacking = { { "synth_version", "0.6.4" }, { "settings", json::object() } };
    EXPECT_ANY_THROW (LoadSave::updateFromOlderVersion (lacking));
}

// The upgrade carries a "modulations" that is no list as it stands, so an
// old damaged preset is reported as damaged like a current one; an old
// preset without modulations still loads.
TEST (LumaroPresetUpgrade, AnOldPresetWhoseModulationsAreNoListIsDamaged)
{
    // 1.0.0 passes through the upgrade steps and 1.5.5 is already current. The outcome has to be
    // the same on both routes.
    for (const char* version : { "1.0.0", "1.5.5" })
    {
        SynthPlugin synth;
        synth.valueChanged ("volume", 6100.0f);
        ASSERT_TRUE (synth.connectModulation ("lfo_2", "voice_tune"));
        const std::string before = dumpCompact (synth.saveToJson());
        const json state = presetWith ([version] (json& s) {
            s["synth_version"] = version;
            // The JSON library reads a list of pairs that begin with text as an object, so this is
            // one connection's object standing where the list belongs. It has members and so
            // counts as damage, unlike an empty object, which loads as a list without elements.
            s["settings"]["modulations"] = { { "source", "lfo_1" }, { "destination", "voice_tune" } };
        });
        EXPECT_ANY_THROW (synth.loadStateJson (state)) << version;
        EXPECT_EQ (dumpCompact (synth.saveToJson()), before) << version;
    }
    SynthPlugin synth;
    // The connection made here must be gone after the load: a document without modulations means a
    // sound without any, not one that keeps those it had.
    ASSERT_TRUE (synth.connectModulation ("lfo_2", "voice_tune"));
    const json without = presetWith ([] (json& s) {
        s["synth_version"] = "1.0.0";
        s["settings"].erase ("modulations");
    });
    ASSERT_TRUE (synth.loadStateJson (without));
    EXPECT_EQ (synth.getNumModulations ("voice_tune"), 0);
}

//==============================================================================
TEST (LumaroPresetFiles, SaveFixesTheExtensionCreatesTheFolderAndLoadsBack)
{
    brimvale::test::TemporaryFolder temp;
    SynthPlugin synth;
    synth.valueChanged ("volume", 6500.0f);
    // The three names have no extension, a wrong one, and folders that do not exist yet. The first
    // two end up as the same bass.rozoz, so the second save also replaces an existing file.
    for (const char* chosen : { "bass", "bass.txt", "deeper/folder/bass" })
    {
        const juce::File file = temp.folder.getChildFile (chosen);
        ASSERT_TRUE (synth.savePresetFile (file)) << chosen;
        const juce::File written = file.withFileExtension ("rozoz");
        EXPECT_TRUE (written.existsAsFile()) << chosen;
        // The preset takes its name from the file, without folder or extension, and only once the
        // file has been written.
        EXPECT_EQ (synth.getPresetName(), "bass");
        EXPECT_EQ (synth.getActiveFile(), written);
    }
    SynthPlugin other;
    std::string error;
    ASSERT_TRUE (other.loadFromFile (temp.folder.getChildFile ("bass.rozoz"), error)) << error;
    EXPECT_EQ (other.getControls().at ("volume")->getValue()[0], 6500.0f);
    EXPECT_EQ (other.getPresetName(), "bass");
}

// The dot belongs to the folder. Cutting the path at its last dot would leave "My" and lose the
// file name.
TEST (LumaroPresetFiles, ANameWithADottedFolderKeepsItsWholeName)
{
    brimvale::test::TemporaryFolder temp;
    SynthPlugin synth;
    const juce::File file = temp.folder.getChildFile ("My.Presets").getChildFile ("lead");
    ASSERT_TRUE (synth.savePresetFile (file));
    EXPECT_EQ (synth.getPresetName(), "lead");
    EXPECT_TRUE (temp.folder.getChildFile ("My.Presets/lead.rozoz").existsAsFile());
}

// Text files (wavetables, LFO shapes) are written with Windows line ends: a
// lone line feed becomes carriage return and line feed, one already preceded
// by a carriage return stays as it is, and the file replaces the old one.
TEST (LumaroPresetFiles, TextIsWrittenWithCarriageReturnsBeforeEveryLineFeed)
{
    brimvale::test::TemporaryFolder temp;
    const juce::File file = temp.folder.getChildFile ("table.verivivuva");
    // The old text is longer than the new one, so writing over it without cutting it off would
    // leave a tail behind.
    writeFile (file, "an older and longer file that is replaced whole");
    ASSERT_TRUE (writeTextFileSafely (file, "{\n\"name\": \"a\"\r\n}\n\n"));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String ("{\r\n\"name\": \"a\"\r\n}\r\n\r\n"));
    // The replacement goes through a temporary file beside the target, and that must not remain in
    // the user's folder.
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
}

// A save that fails must change neither the disk nor the synth. If the name or active file were
// set before the write succeeded, the preset would claim to be stored where it is not.
TEST (LumaroPresetFiles, AFailedSaveKeepsWhatWasThereAndTheName)
{
    brimvale::test::TemporaryFolder temp;
    SynthPlugin synth;
    synth.setPresetName ("Before");
    // A folder where the file should go cannot be replaced by it.
    const juce::File taken = temp.folder.getChildFile ("keep.rozoz");
    // The target path is a folder with something in it, so a replacement that deleted the target
    // first would lose that file.
    taken.createDirectory();
    writeFile (taken.getChildFile ("inside.txt"), "old contents");
    EXPECT_FALSE (synth.savePresetFile (taken));
    EXPECT_EQ (taken.getChildFile ("inside.txt").loadFileAsString(), "old contents");
    EXPECT_EQ (synth.getPresetName(), "Before");
    EXPECT_EQ (synth.getActiveFile(), juce::File());
    // A parent that is a file cannot become a folder.
    const juce::File notAFolder = temp.folder.getChildFile ("plain");
    writeFile (notAFolder, "x");
    // Missing parent folders are normally created by the save. Here the parent's name is taken by
    // a plain file, so that step itself has to fail.
    EXPECT_FALSE (synth.savePresetFile (notAFolder.getChildFile ("inside")));
    EXPECT_EQ (synth.getPresetName(), "Before");
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0)
        << "no temporary file left";
}

TEST (LumaroPresetFiles, HostileFilesGiveAPlainMessageAndKeepTheSound)
{
    brimvale::test::TemporaryFolder temp;
    // This is well-formed JSON with 100000 levels. Code that called itself once per level could
    // run out of stack, so the file has to come back as an ordinary error.
    const std::string deep = std::string (100000, '[') + std::string (100000, ']');
    // The version is checked before the settings: 1.6.0 with an empty "settings" reports a newer
    // version and not damage. The null volume has a version that passes and so gets the other
    // message.
    const std::vector<std::pair<std::string, const char*>> files {
        { "", "Preset file is corrupted." },
        { "{\"synth_version\":", "Preset file is corrupted." },
        { "not json at all", "Preset file is corrupted." },
        { "[1,2,3]", "Preset file is corrupted." },
        { deep, "Preset file is corrupted." },
        { "{\"synth_version\":\"1.6.0\",\"settings\":{}}", "Preset was created with a newer version." },
        { "{\"synth_version\":\"1.5.5\",\"settings\":{\"volume\":null}}", "Preset file is corrupted." },
        { "\xff\xfe{\"a\":1}", "Preset file is corrupted." },
    };
    SynthPlugin synth;
    synth.valueChanged ("volume", 6200.0f);
    const std::string before = dumpCompact (synth.saveToJson());
    int n = 0;
    for (const auto& [text, message] : files)
    {
        // `n` goes up here, so the messages below count from 1: a failure marked 1 belongs to the
        // first row of the table.
        const juce::File file = temp.folder.getChildFile ("hostile" + juce::String (n++) + ".rozoz");
        writeFile (file, text);
        std::string error;
        EXPECT_FALSE (synth.loadFromFile (file, error)) << n;
        EXPECT_EQ (error, message) << n;
        EXPECT_EQ (dumpCompact (synth.saveToJson()), before) << n;
    }
    // A path with nothing there fails without touching the message, so a caller can tell "no such
    // file" from a file that could not be read.
    std::string error = "untouched";
    EXPECT_FALSE (synth.loadFromFile (temp.folder.getChildFile ("missing.rozoz"), error));
    EXPECT_EQ (error, "untouched");
}

// Something that exists at the path but is no file is read and fails as a
// preset file; only an empty path or nothing at all says nothing.
TEST (LumaroPresetFiles, AFolderGivenAsAPresetFileIsACorruptedFile)
{
    brimvale::test::TemporaryFolder temp;
    const juce::File folder = temp.folder.getChildFile ("Pads.rozoz");
    ASSERT_TRUE (folder.createDirectory());
    SynthPlugin synth;
    synth.valueChanged ("volume", 6200.0f);
    const std::string before = dumpCompact (synth.saveToJson());
    std::string error;
    EXPECT_FALSE (synth.loadFromFile (folder, error));
    EXPECT_EQ (error, "Preset file is corrupted.");
    EXPECT_EQ (dumpCompact (synth.saveToJson()), before);
    // The folder must not become the active file, or a later save would aim at it.
    EXPECT_EQ (synth.getActiveFile(), juce::File());
    error = "untouched";
    EXPECT_FALSE (synth.loadFromFile (juce::File(), error));
    EXPECT_EQ (error, "untouched");
}

//==============================================================================
TEST (LumaroLibrary, ExtensionsNameKinds)
{
    struct Case
    {
        const char* extension;
        bool known;
        LumaroLibrary::Kind kind;
    };
    // Case does not matter and leading dots are dropped, two of them included. A near miss such as
    // "rozo" is not taken for a preset.
    for (const Case c :
         { Case { "rozoz", true, LumaroLibrary::kPresets }, Case { ".ROZOZ", true, LumaroLibrary::kPresets },
           Case { "verivivuva", true, LumaroLibrary::kWavetables }, Case { "reduzezi", true, LumaroLibrary::kLfos },
           Case { "..wav", true, LumaroLibrary::kSamples }, Case { "AIFF", true, LumaroLibrary::kSamples },
           Case { "mp3", true, LumaroLibrary::kSamples }, Case { "txt", false, LumaroLibrary::kPresets },
           Case { "rozo", false, LumaroLibrary::kPresets } })
    {
        LumaroLibrary::Kind kind = LumaroLibrary::kPresets;
        EXPECT_EQ (libraryEntryTypeFromExtension (c.extension, kind), c.known) << c.extension;
        // An unknown extension returns false and its kind carries no meaning, so nothing is asked
        // of it. The last two rows name a kind just to fill the field.
        if (c.known)
            EXPECT_EQ (kind, c.kind) << c.extension;
    }
}

// Walks one small list through adding, finding, stepping and removing; each check builds on the
// state the previous ones left.
TEST (LumaroLibrary, ListOperations)
{
    LumaroLibrary library;
    // With no entries there is nothing to step to, and -1 says so.
    EXPECT_EQ (library.stepEntry (LumaroLibrary::kPresets, "x", 1), -1);
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("A"));
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("Pad", "My Bank"));
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("C"));
    auto edited = presetEntry ("A");
    edited.edited = true;
    // The return value is the index the entry ended up at. Index 0 shows that the first entry was
    // overwritten where it stood, so indices held elsewhere stay valid.
    EXPECT_EQ (library.addEntry (LumaroLibrary::kPresets, edited), 0)
        << "same name, bank and folder: replaced in place";
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets).size(), 3u);
    // An entry in a bank is shown as "bank / name", and that text finds it as well as the plain
    // name does.
    EXPECT_EQ (library.findEntry (LumaroLibrary::kPresets, "My Bank / Pad"), 1);
    // Stepping wraps round: C is at index 2 of 3, and one further is 0. A name that is not found
    // starts from outside the list, so -1 lands on the last entry and +1 on the first.
    EXPECT_EQ (library.stepEntry (LumaroLibrary::kPresets, "C", 1), 0);
    EXPECT_EQ (library.stepEntry (LumaroLibrary::kPresets, "nothing", -1), 2);
    EXPECT_EQ (library.stepEntry (LumaroLibrary::kPresets, "nothing", 1), 0);

    // The current index has to follow its entry. Removing index 0 moves the entry at 2 down to 1,
    // and removing that one leaves no current entry, hence -1. An index past the end, such as 7,
    // is ignored.
    library.currentPresetIndex = 2;
    library.removePreset (0);
    EXPECT_EQ (library.currentPresetIndex, 1);
    library.removePreset (1);
    EXPECT_EQ (library.currentPresetIndex, -1);
    library.removePreset (7);
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets).size(), 1u);

    LumaroLibrary sizes;
    EXPECT_EQ (sizes.estimateStoredSize(), 0);
    LumaroLibrary::Entry sample;
    sample.name = "hit";
    sample.audio.setSize (300, true);
    sizes.addEntry (LumaroLibrary::kSamples, sample);
    // Sample bytes are counted at the size of their Base64 text, which takes 4 characters for 3
    // bytes: 300 / 3 * 4 = 400. The name is not part of the estimate.
    EXPECT_EQ (sizes.estimateStoredSize(), 400);
}

// Entries are looked at in list order, each by its name and then by its
// shown name: the first that matches either way is the one found (a saved
// state can name an entry with the very text another entry shows), and
// the arrows step on from it.
TEST (LumaroLibrary, TheFirstEntryMatchingByNameOrShownNameIsFound)
{
    LumaroLibrary library;
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("Lead"));
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("Pad", "My Bank"));
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("My Bank / Pad"));
    // Entry 1 has the name "Pad" but is shown as "My Bank / Pad", and it comes before entry 2,
    // which has that text as its real name. Searching all names first and shown names second would
    // return 2.
    EXPECT_EQ (library.findEntry (LumaroLibrary::kPresets, "My Bank / Pad"), 1);
    EXPECT_EQ (library.stepEntry (LumaroLibrary::kPresets, "My Bank / Pad", 1), 2);
    EXPECT_EQ (library.findEntry (LumaroLibrary::kPresets, "Pad"), 1);
    EXPECT_EQ (library.findEntry (LumaroLibrary::kPresets, "Lead"), 0);
}

TEST (LumaroLibrary, FileImports)
{
    brimvale::test::TemporaryFolder temp;
    LumaroLibrary library;
    const juce::File bass = temp.folder.getChildFile ("Bass.ROZOZ");
    writeFile (bass, "{\"a\":1}");
    int index = -1;
    LumaroLibrary::Kind kind = LumaroLibrary::kPresets;
    ASSERT_TRUE (importFileIntoLibrary (library, bass, index, kind));
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets)[0].name, "Bass");
    // The name keeps the file's spelling while the extension is stored in lower case.
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets)[0].extension, "rozoz");
    // Marks the entry so that the second import can be told from one that left the entry alone or
    // merged into it.
    library.editEntry (LumaroLibrary::kPresets, 0).edited = true;
    ASSERT_TRUE (importFileIntoLibrary (library, bass, index, kind));
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets).size(), 1u);
    EXPECT_FALSE (library.entries (LumaroLibrary::kPresets)[0].edited) << "the second import replaces it whole";

    const juce::File wav = temp.folder.getChildFile ("hit.wav");
    writeFile (wav, "RIFF1234");
    // `kind` is read as well as written. It says which list the user was importing into, and a wav
    // file goes to wavetables when that was the list asked for.
    kind = LumaroLibrary::kWavetables;
    ASSERT_TRUE (importFileIntoLibrary (library, wav, index, kind));
    EXPECT_EQ (kind, LumaroLibrary::kWavetables);
    // An LFO list cannot take a wav file, so the request is overruled. The file goes to samples
    // and `kind` reports where it went.
    kind = LumaroLibrary::kLfos;
    ASSERT_TRUE (importFileIntoLibrary (library, wav, index, kind));
    EXPECT_EQ (kind, LumaroLibrary::kSamples);
    // The 8 bytes are kept as they are. The text only starts like a wav file, so the import
    // evidently does not decode audio.
    EXPECT_EQ (library.entries (LumaroLibrary::kSamples)[0].audio.getSize(), 8u);

    // An empty file, text that does not parse and an unknown extension are each refused. The last
    // is refused for its name alone, as its text is valid JSON.
    for (const auto& [name, text] :
         { std::pair { "empty.wav", "" }, std::pair { "bad.rozoz", "{nope" }, std::pair { "notes.txt", "{}" } })
    {
        const juce::File f = temp.folder.getChildFile (name);
        writeFile (f, text);
        EXPECT_FALSE (importFileIntoLibrary (library, f, index, kind)) << name;
    }
}

// Before another entry is loaded, the sound is compared with the entry it came from. If it has
// changed it is stored there and the entry is marked as edited, so switching presets does not lose
// work.
TEST (LumaroLibraryLink, LeavingAnEditedEntryWritesItBack)
{
    SynthPlugin synth;
    auto& library = synth.getLibrary();
    for (const char* name : { "Zero", "One", "Two" })
    {
        LumaroLibrary::Entry e = presetEntry (name);
        e.data = synth.saveToJson();
        library.addEntry (LumaroLibrary::kPresets, e);
    }
    std::string error;
    ASSERT_TRUE (synth.loadLibraryEntry (2, error));
    // Loading the same entry again also leaves it once. With nothing changed in between there must
    // be no write-back, or browsing alone would mark entries as edited.
    ASSERT_TRUE (synth.loadLibraryEntry (2, error));
    EXPECT_FALSE (library.entries (LumaroLibrary::kPresets)[2].edited) << "no change, no write-back";
    synth.valueChanged ("volume", 1234.0f);
    ASSERT_TRUE (synth.loadLibraryEntry (0, error));
    EXPECT_TRUE (library.entries (LumaroLibrary::kPresets)[2].edited);
    // The write-back has to happen before entry 0 is loaded. Afterwards the synth holds the sound
    // of Zero and the value 1234 would be gone.
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets)[2].data["settings"]["volume"], 1234.0);
    EXPECT_EQ (library.currentPresetIndex, 0);
    EXPECT_EQ (synth.getPresetName(), "Zero");
}

TEST (LumaroLibraryLink, ADamagedEntryKeepsTheCurrentEntryAndItsSound)
{
    SynthPlugin synth;
    auto& library = synth.getLibrary();
    LumaroLibrary::Entry good = presetEntry ("Good");
    good.data = synth.saveToJson();
    library.addEntry (LumaroLibrary::kPresets, good);
    LumaroLibrary::Entry bad = presetEntry ("Bad");
    bad.data = presetWith ([] (json& s) { s["settings"]["modulations"] = 1; });
    library.addEntry (LumaroLibrary::kPresets, bad);
    std::string error;
    ASSERT_TRUE (synth.loadLibraryEntry (0, error));
    EXPECT_FALSE (synth.loadLibraryEntry (1, error));
    EXPECT_EQ (error, "Preset is corrupted.");
    EXPECT_EQ (library.currentPresetIndex, 0);
    // If the failed load had moved the current index or changed the sound, this call would store
    // the wrong sound in an entry. It finds the good entry unchanged and leaves it alone.
    synth.syncCurrentLibraryEntry();
    EXPECT_FALSE (library.entries (LumaroLibrary::kPresets)[0].edited) << "the good entry is not overwritten";
}

TEST (LumaroLibraryLink, OpeningFilesGoesThroughTheLibrary)
{
    brimvale::test::TemporaryFolder temp;
    SynthPlugin synth;
    synth.valueChanged ("volume", 4000.0f);
    const juce::File preset = temp.folder.getChildFile ("Keys.rozoz");
    writeFile (preset, dumpCompact (synth.saveToJson()));
    SynthPlugin other;
    std::string error;
    ASSERT_TRUE (other.loadPresetFileThroughLibrary (preset, error)) << error;
    // Opening the same file twice replaces the entry of that name, so the library does not grow
    // with each opening.
    ASSERT_TRUE (other.loadPresetFileThroughLibrary (preset, error)) << error;
    EXPECT_EQ (other.getLibrary().entries (LumaroLibrary::kPresets).size(), 1u);
    EXPECT_EQ (other.getLibrary().currentPresetIndex, 0);
    EXPECT_EQ (other.getControls().at ("volume")->getValue()[0], 4000.0f);

    const juce::File table = temp.folder.getChildFile ("Table.verivivuva");
    writeFile (table, "{\"groups\":[]}");
    // The result is about loading a preset, and a wavetable is none, hence false and the message.
    // The import itself still took place, so the table stays in the library.
    EXPECT_FALSE (other.loadPresetFileThroughLibrary (table, error));
    EXPECT_EQ (error, "Preset file is corrupted.");
    EXPECT_EQ (other.getLibrary().entries (LumaroLibrary::kWavetables).size(), 1u);
}

//==============================================================================
TEST (LumaroBanks, ExportNamesMembersAndImportRestoresThem)
{
    brimvale::test::TemporaryFolder temp;
    LumaroLibrary library;
    // Banks are not part of the member paths. Two entries named Pad from banks A and B would
    // collide in one folder, so the second is written as "Pad 2".
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("Pad", "A"));
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("Pad", "B"));
    // The odd names show how paths are made fit for a file: an empty name becomes Untitled, '?'
    // and ':' are dropped, and ".." parts are removed so that "../../up" ends inside the bank as
    // "up".
    library.addEntry (LumaroLibrary::kPresets, presetEntry (""));
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("Why?: not", "", "Leads/Soft"));
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("Escape", "", "../../up"));
    library.addEntry (LumaroLibrary::kPresets, presetEntry ("Kept", "", "Drums/ /Kicks"));
    LumaroLibrary::Entry hit;
    hit.name = "hit";
    hit.extension = "wav";
    hit.audio.append ("RIFFdata", 8);
    library.addEntry (LumaroLibrary::kWavetables, hit);
    const juce::File bank = temp.folder.getChildFile ("Live.deradivuv");
    std::string error;
    ASSERT_TRUE (exportBank (library, bank, "Live", error)) << error;

    juce::ZipFile zip (bank);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    // The order is that of the library, kind by kind, which lets the checks after the import use
    // the same indices.
    EXPECT_EQ (names, juce::StringArray ({ "Live/Presets/Pad.rozoz", "Live/Presets/Pad 2.rozoz",
                                           "Live/Presets/Untitled.rozoz", "Live/Presets/Leads/Soft/Why not.rozoz",
                                           "Live/Presets/up/Escape.rozoz", "Live/Presets/Drums/ /Kicks/Kept.rozoz",
                                           "Live/Wavetables/hit.wav" }));

    LumaroLibrary back;
    juce::String bankName;
    // Six presets and one wavetable. Although hit.wav could also be a sample, its folder in the
    // bank decides the kind, so it returns to the wavetables.
    EXPECT_EQ (importBank (back, bank, bankName, error), 7);
    EXPECT_EQ (bankName, "Live");
    const auto& presets = back.entries (LumaroLibrary::kPresets);
    ASSERT_EQ (presets.size(), 6u);
    EXPECT_EQ (presets[1].name, "Pad 2");
    EXPECT_EQ (presets[3].folder, "Leads/Soft");
    EXPECT_EQ (presets[5].folder, "Drums/Kicks") << "a blank folder part is dropped on reading";
    // Entries take on the name of the bank they were read from, whatever bank they were in before
    // the export.
    EXPECT_EQ (presets[3].bank, "Live");
    EXPECT_EQ (presets[0].data, json ({ { "n", "Pad" } }));
    ASSERT_EQ (back.entries (LumaroLibrary::kWavetables).size(), 1u);
    EXPECT_EQ (back.entries (LumaroLibrary::kWavetables)[0].audio, hit.audio);
    // The count covers members that were read, not entries that are new. It is 7 again although
    // the library does not grow.
    EXPECT_EQ (importBank (back, bank, bankName, error), 7);
    EXPECT_EQ (back.entries (LumaroLibrary::kPresets).size(), 6u) << "a second import overwrites in place";
}

TEST (LumaroBanks, FailuresSayWhyAndTouchNothing)
{
    brimvale::test::TemporaryFolder temp;
    LumaroLibrary empty;
    std::string error;
    const juce::File target = temp.folder.getChildFile ("x.deradivuv");
    writeFile (target, "previous");
    EXPECT_FALSE (exportBank (empty, target, "", error));
    EXPECT_EQ (error, "The library is empty.");
    // The check for an empty library comes before the target is opened, so the earlier file keeps
    // its contents.
    EXPECT_EQ (target.loadFileAsString(), "previous");

    LumaroLibrary library;
    juce::String name;
    // The file exists but is no zip archive. It can be opened and yields nothing, so it gets a
    // different message from the missing file below.
    EXPECT_EQ (importBank (library, target, name, error), 0);
    EXPECT_EQ (error, "There was nothing Lumaro can read in the bank.");
    EXPECT_EQ (importBank (library, temp.folder.getChildFile ("missing.deradivuv"), name, error), 0);
    EXPECT_EQ (error, "The bank could not be opened.");
    EXPECT_TRUE (library.isEmpty());

    // Top-level members and lower-case folders: no kind folder, the file's bank.
    juce::ZipFile::Builder builder;
    // The builder takes ownership of the streams and reads them when the archive is written, so
    // nothing has to be freed here.
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("{}", 2)), 9, "Top.rozoz", juce::Time());
    // Some archives separate folders with backslashes and spell them in lower case; both must
    // still be recognised as the presets folder.
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("{}", 2)), 9, "presets\\Low.rozoz", juce::Time());
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("{bad", 4)), 9, "Bad.rozoz", juce::Time());
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("{}", 2)), 9, "Presets/Direct.rozoz",
                      juce::Time());
    juce::MemoryOutputStream zipBytes;
    ASSERT_TRUE (builder.writeToStream (zipBytes, nullptr));
    const juce::File loose = temp.folder.getChildFile ("Loose.deradivuv");
    loose.replaceWithData (zipBytes.getData(), zipBytes.getDataSize());
    // Top, Low and Direct are read. Bad.rozoz does not parse and is skipped, and it does not stop
    // the others from being imported.
    EXPECT_EQ (importBank (library, loose, name, error), 3);
    for (const auto& e : library.entries (LumaroLibrary::kPresets))
    {
        // None of these paths starts with a bank's own folder, so the bank is named after the
        // file. The word "Presets" names a kind and must not end up as the bank or as a folder.
        EXPECT_EQ (e.bank, "Loose") << e.name;
        EXPECT_TRUE (e.folder.isEmpty()) << e.name;
    }
}

// A user's library may hold thousands of entries: a bank of 5000 LFO shapes
// is read whole, and a card whose library holds them keeps them all when its
// state is saved and restored.
TEST (LumaroBanks, ThousandsOfEntriesSurviveABankAndTheSavedState)
{
    brimvale::test::TemporaryFolder temp;
    constexpr int kEntries = 5000;
    juce::ZipFile::Builder builder;
    // Compression level 0 stores the two bytes as they are; the number of members is what matters
    // here, not their size.
    for (int i = 0; i < kEntries; ++i)
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("{}", 2)), 0,
                          "Big/LFOs/Shape " + juce::String (i) + ".reduzezi", juce::Time());
    juce::MemoryOutputStream zipBytes;
    ASSERT_TRUE (builder.writeToStream (zipBytes, nullptr));
    const juce::File bank = temp.folder.getChildFile ("Big.deradivuv");
    ASSERT_TRUE (bank.replaceWithData (zipBytes.getData(), zipBytes.getDataSize()));

    SynthPlugin source;
    juce::String bankName;
    std::string error;
    ASSERT_EQ (importBank (source.getLibrary(), bank, bankName, error), kEntries) << error;
    ASSERT_EQ (source.getLibrary().entries (LumaroLibrary::kLfos).size(), (size_t) kEntries);

    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    SynthPlugin restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // An empty error text means the whole state was accepted. Without this check a refused library
    // would show up only as a wrong count.
    EXPECT_EQ (restored.getLastStateError(), "");
    const auto& shapes = restored.getLibrary().entries (LumaroLibrary::kLfos);
    ASSERT_EQ (shapes.size(), (size_t) kEntries);
    // Looking at the last entry shows that the end of the list was not cut off and that its order
    // survived the bank and the state.
    EXPECT_EQ (shapes.back().name, "Shape " + juce::String (kEntries - 1));
    EXPECT_EQ (shapes.back().bank, "Big");
}

namespace
{
// Reads `size` zero bytes, as a large recording of silence.
struct Zeros : juce::InputStream
{
    explicit Zeros (juce::int64 n) : size (n) {}
    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    int read (void* dest, int n) override
    {
        // Gives what is left, up to the size asked for. At the end that is 0, and a position set
        // past the end would make it negative, so it is held to 0 before it becomes an unsigned
        // byte count for `memset`.
        const int count = (int) std::min<juce::int64> (n, size - position);
        std::memset (dest, 0, (size_t) std::max (count, 0));
        position += std::max (count, 0);
        return std::max (count, 0);
    }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 p) override
    {
        position = p;
        return true;
    }
    juce::int64 size, position = 0;
};

// A bank of small members whose directory claims the given sizes.
juce::MemoryBlock bankClaiming (const std::vector<std::pair<juce::String, juce::int64>>& members)
{
    juce::ZipFile::Builder builder;
    // The stream keeps its own copy of the four bytes, because the temporary block is gone by the
    // time the builder reads them.
    for (const auto& [path, claimed] : members)
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("RIFF", 4), true), 0, path, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    juce::MemoryBlock bytes (out.getData(), out.getDataSize());
    auto* data = (uint8_t*) bytes.getData();
    size_t member = 0;
    // Looks for the zip format's central directory records, which begin with this signature. The
    // uncompressed size is a 32-bit field at offset 24, so a record must have 28 bytes left. Local
    // file headers have another signature and keep their true sizes.
    for (size_t i = 0; i + 28 < bytes.getSize() && member < members.size(); ++i)
        if (juce::ByteOrder::littleEndianInt (data + i) == 0x02014b50u)
        {
            // The field holds 32 bits, so a claim must stay below 4 GiB. 3 GiB is 0xC0000000 and
            // is written lowest byte first as 00 00 00 C0.
            const auto claimed = (uint32_t) members[member++].second;
            for (int b = 0; b < 4; ++b)
                data[i + 24 + (size_t) b] = (uint8_t) (claimed >> (8 * b));
        }
    return bytes;
}
} // namespace

// A crafted bank whose directory claims more than a library could hold is
// not read: the user is told why and the library stays as it was. Members
// the import never reads count for nothing.
TEST (LumaroBanks, ABankPastItsBoundsSaysWhyAndLeavesTheLibraryAsItWas)
{
    constexpr juce::int64 GiB = juce::int64 (1) << 30;
    const std::string whole = "The bank holds more than 4 GB, far beyond any library; it was not read.";
    const std::string file = "A file in the bank is larger than 2 GB, far beyond any recording; the bank was not read.";
    struct Case
    {
        std::vector<std::pair<juce::String, juce::int64>> members;
        std::string error;
        int read;
    };
    // The first bank has three members of 1.9 GiB, each below the limit for one file. Two make 3.8
    // GiB and still fit, and the third brings the sum to 5.7 GiB. In the second bank the sum stays
    // below 4 GiB but one file is too large. The third claims 6 GiB in members of unknown
    // extensions, which do not count.
    const Case cases[] = {
        { { { "B/Samples/a.wav", 19 * GiB / 10 }, { "B/Samples/b.wav", 19 * GiB / 10 }, { "B/Samples/c.wav", 19 * GiB / 10 } },
          whole, 0 },
        { { { "B/Samples/a.wav", 4 }, { "B/Wavetables/huge.wav", 3 * GiB } }, file, 0 },
        { { { "B/Samples/a.wav", 4 }, { "B/notes.txt", 3 * GiB }, { "B/movie.mkv", 3 * GiB } }, "", 1 },
    };
    brimvale::test::TemporaryFolder temp;
    for (const Case& c : cases)
    {
        const juce::MemoryBlock bytes = bankClaiming (c.members);
        const juce::File bank = temp.folder.getChildFile ("B.deradivuv");
        ASSERT_TRUE (bank.replaceWithData (bytes.getData(), bytes.getSize()));
        LumaroLibrary library;
        // An entry already in the library makes it possible to see that a refused bank changed
        // nothing.
        library.addEntry (LumaroLibrary::kPresets, presetEntry ("Kept"));
        juce::String name;
        std::string error;
        EXPECT_EQ (importBank (library, bank, name, error), c.read) << c.members.size();
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (library.entries (LumaroLibrary::kPresets).size(), 1u);
        // `read` doubles as the expected number of samples, since the one member that may be read
        // lies in the Samples folder.
        EXPECT_EQ (library.entries (LumaroLibrary::kSamples).size(), (size_t) c.read);
    }
}

// Recordings add up: a bank of two long takes, past a gigabyte in all, is
// read whole.
TEST (LumaroBanks, ABankOfLongRecordingsPastAGigabyteIsReadWhole)
{
    // 520 MiB, or 545259520 bytes. Two of them make 1090519040, just past the 1073741824 of a
    // gibibyte, while each stays far below the limit for a single file.
    constexpr juce::int64 take = juce::int64 (520) << 20;
    brimvale::test::TemporaryFolder temp;
    const juce::File bank = temp.folder.getChildFile ("Takes.deradivuv");
    {
        // The block ends the life of the output stream, so its last bytes are flushed and the file
        // is closed before the import opens it.
        juce::ZipFile::Builder builder;
        for (const char* path : { "Takes/Samples/one.wav", "Takes/Samples/two.wav" })
            builder.addEntry (new Zeros (take), 1, path, juce::Time());
        juce::FileOutputStream out (bank);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    LumaroLibrary library;
    juce::String name;
    std::string error;
    ASSERT_EQ (importBank (library, bank, name, error), 2) << error;
    EXPECT_EQ (error, "");
    const auto& samples = library.entries (LumaroLibrary::kSamples);
    ASSERT_EQ (samples.size(), 2u);
    for (const auto& e : samples)
        EXPECT_EQ ((juce::int64) e.audio.getSize(), take) << e.name;
    EXPECT_EQ (samples[1].name, "two");
}

TEST (LumaroBanks, ExportAndImportCommandsWriteBackAndLoadOneOfTheBank)
{
    brimvale::test::TemporaryFolder temp;
    SynthPlugin synth;
    synth.setPresetName ("Lead");
    // Stores the sound under the file's name and makes it the current entry, which the write-back
    // further down depends on.
    synth.storeCurrentStateInLibrary ("Lead.rozoz");
    // Changed after the entry was stored, so the entry is out of date until the sync. The value
    // 2222 found after the import shows that the sync came before the export.
    synth.valueChanged ("volume", 2222.0f);
    // The export command writes the sound back before its dialog opens; the
    // chosen file then gets the library as it stands.
    synth.syncCurrentLibraryEntry();
    // The extension is corrected to that of a bank, as it is for presets, and nothing may be left
    // under the name that was asked for. The bank's inner folder is named after the file, giving
    // "Live".
    ASSERT_TRUE (synth.exportBankFile (temp.folder.getChildFile ("Live.zip")));
    const juce::File bank = temp.folder.getChildFile ("Live.deradivuv");
    ASSERT_TRUE (bank.existsAsFile());
    EXPECT_FALSE (temp.folder.getChildFile ("Live.zip").exists());
    juce::ZipFile zip (bank);
    ASSERT_EQ (zip.getNumEntries(), 1);
    EXPECT_EQ (zip.getEntry (0)->filename, "Live/Presets/Lead.rozoz");

    SynthPlugin other;
    ASSERT_TRUE (other.importBankFile (bank));
    // Importing a bank does more than fill the library: it also loads an entry, so the user hears
    // something from the bank at once.
    EXPECT_EQ (other.getLibrary().currentPresetIndex, 0);
    EXPECT_EQ (other.getPresetName(), "Lead");
    EXPECT_EQ (other.getControls().at ("volume")->getValue()[0], 2222.0f)
        << "the bank holds the sound as it was at export";
    EXPECT_FALSE (other.importBankFile (temp.folder.getChildFile ("missing.deradivuv")));
}
TEST (LumaroPresetState, SixteenBitSamplesSurviveEverySaveAndLoad)
{
    // The 65535 values run from -32767 to 32767. -32768 is left out because the conversion scales
    // symmetrically and does not produce it.
    std::vector<int16_t> all (65535), back (65535);
    std::vector<float> floats (65535);
    for (int i = 0; i < 65535; ++i)
        all[(size_t) i] = (int16_t) (i - 32767);
    int16ToFloat (floats.data(), all.data(), 65535);
    floatToInt16 (back.data(), floats.data(), 65535);
    // Exact equality for each value matters because a sample is converted on each save and load; a
    // rounding error of one step could grow with repeated saving.
    EXPECT_EQ (back, all);
}

// A preset file opened through the library that fails to load: the error
// names why, no entry is current any more, a file of a new name stays in the
// library with its document, and an entry of the same name that the import
// overwrote is put back as it was (else its sound would be lost to one that
// cannot play).
TEST (LumaroLibraryLink, AFailedPresetLoadKeepsANewEntryAndPutsBackAReplacedOne)
{
    brimvale::test::TemporaryFolder temp;
    SynthPlugin synth;
    synth.valueChanged ("volume", 3000.0f);
    const juce::File keys = temp.folder.getChildFile ("Keys.rozoz");
    writeFile (keys, dumpCompact (synth.saveToJson()));
    std::string error;
    ASSERT_TRUE (synth.loadPresetFileThroughLibrary (keys, error)) << error;
    // A copy, not a reference: the entry in the library is overwritten and put back during the
    // cases, and the comparison needs what it was before them.
    const LumaroLibrary::Entry keysEntry = synth.getLibrary().entries (LumaroLibrary::kPresets).at (0);

    struct Case
    {
        const char* file;
        std::string text;
        const char* message;
        bool added;
    };
    // Two documents that parse but do not load, for different reasons. They therefore get into the
    // library first and fail afterwards, unlike the text that is no JSON at all.
    json newer = synth.saveToJson();
    newer["synth_version"] = "99.0.0";
    json broken = synth.saveToJson();
    broken["settings"] = 5;
    size_t expected = 1;
    // The expected library sizes are 1, 1, 2, 3 and 3. The first two cases reuse the name Keys and
    // are undone, the next two add a new entry, and the last fails while it is being read and adds
    // nothing. That one is also the one whose message speaks of the file.
    for (const Case& c : { Case { "Keys.rozoz", dumpCompact (newer), "Preset was created with a newer version.", false },
                           Case { "Keys.rozoz", dumpCompact (broken), "Preset is corrupted.", false },
                           Case { "Pads.rozoz", dumpCompact (newer), "Preset was created with a newer version.", true },
                           Case { "Bells.rozoz", dumpCompact (broken), "Preset is corrupted.", true },
                           Case { "Lead.rozoz", "{ not json", "Preset file is corrupted.", false } })
    {
        // Each case starts from the Keys entry as the current preset.
        ASSERT_TRUE (synth.loadLibraryEntry (0, error)) << c.file;
        const juce::File file = temp.folder.getChildFile (c.file);
        writeFile (file, c.text);
        // The message of the previous case is cleared, so one that was not set this time cannot
        // pass as correct.
        error.clear();
        EXPECT_FALSE (synth.loadPresetFileThroughLibrary (file, error)) << c.file;
        EXPECT_EQ (error, c.message) << c.file;
        EXPECT_EQ (synth.getLibrary().currentPresetIndex, -1) << c.file;
        const auto& after = synth.getLibrary().entries (LumaroLibrary::kPresets);
        // Kept as a running total, because entries added by earlier cases stay in the library.
        expected += c.added ? 1 : 0;
        ASSERT_EQ (after.size(), expected) << c.file;
        // Entry 0 is checked in each case, also where another name was imported, so a put-back
        // that hit the wrong index would be noticed.
        EXPECT_EQ (after[0].name, keysEntry.name) << c.file;
        EXPECT_EQ (after[0].data, keysEntry.data) << c.file;
        if (c.added)
        {
            EXPECT_EQ (after.back().name, juce::File (file).getFileNameWithoutExtension()) << c.file;
            EXPECT_EQ (after.back().data, json::parse (c.text)) << c.file;
        }
        EXPECT_EQ (synth.getControls().at ("volume")->getValue()[0], 3000.0f) << c.file;
    }
}

// The preferences live in the process's memory only: a saved state holds
// "tuning" and "lumaro_library" beside the preset's own keys and nothing of
// the store, and a state from an earlier build that carries
// "lumaro_preferences" loads with that key ignored.
TEST (LumaroSynthPreferences, TheSavedStateCarriesNoPreferencesAndOlderStatesWithThemStillLoad)
{
    // The store is shared by the whole process. Clearing it on entry and, through the destructor,
    // on any way out, a failed assertion included, keeps this test and the others from seeing each
    // other's values.
    struct StoreReset
    {
        StoreReset() { LoadSave::setConfigJson (json()); }
        ~StoreReset() { LoadSave::setConfigJson (json()); }
    } reset;
    // Gives the store contents that could leak into the state. Without them the check of the keys
    // would prove nothing.
    LoadSave::setConfigValue ("hz_frequency", true);
    LoadSave::setConfigValue ("author", "Ada Quill");
    juce::MemoryBlock saved;
    SynthPlugin first;
    first.setAuthor ("Ada Quill");
    first.getControls().at ("volume")->set (2500.0f);
    first.getStateInformation (saved);
    json state = json::parse (std::string ((const char*) saved.getData()));
    // Builds the list of permitted keys from what a preset holds anyway plus the two the state
    // adds. Naming the unwanted keys one by one would miss a new one.
    json keys = json::object();
    const json own = first.saveToJson();
    for (const auto& item : own.items())
        keys[item.key()] = true;
    keys["tuning"] = true;
    keys["lumaro_library"] = true;
    for (const auto& item : state.items())
        EXPECT_TRUE (keys.contains (item.key())) << "the state adds " << item.key();
    EXPECT_TRUE (state.contains ("tuning") && state.contains ("lumaro_library"));

    // A new process starts with an empty store, whatever the state held.
    LoadSave::setConfigJson (json());
    // Adds the older key by hand, with values that differ from those of an empty store, so that
    // reading it would be visible below.
    state["lumaro_preferences"] = { { "hz_frequency", true }, { "author", "Ada Quill" } };
    const std::string older = state.dump();
    SynthPlugin second;
    second.setStateInformation (older.data(), (int) older.size());
    ASSERT_EQ (second.getLastStateError(), "");
    EXPECT_EQ (second.getControls().at ("volume")->getValue()[0], 2500.0f);
    // The author exists twice: in the preset, from which it is restored here, and in the store,
    // which must still answer with an empty text two lines down.
    EXPECT_EQ (second.getAuthor(), "Ada Quill") << "the preset's own author";
    EXPECT_FALSE (LoadSave::getHzFrequency());
    EXPECT_EQ (LoadSave::getAuthor(), "");
    // Null is the value the store was reset to, so the load wrote nothing into it, not even an
    // empty object.
    EXPECT_TRUE (LoadSave::getConfigJson().is_null());
}
