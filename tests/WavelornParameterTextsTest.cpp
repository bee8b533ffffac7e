// Wavelorn's host parameters and their texts, walked over every parameter
// and every value with each engine: a text for each value, and the text
// read back gives a value shown with the same text.

#include "WavelornProcessorRig.h"

#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/model/ValueTexts.h"

using namespace WavelornProcessorTest;

// One case per engine, so that the runner spreads them.
class WavelornParameterTextsOfEngine : public ::testing::TestWithParam<int>
{
};

// Compares texts rather than values after the round trip, because several neighbouring values may
// round to one text. Reading that text back may give any of them, as long as it shows the same
// again.
TEST_P (WavelornParameterTextsOfEngine, EveryValueHasATextThatReadsBack)
{
    const int mode = GetParam();
    SCOPED_TRACE (mode == 0 ? "native" : "original");
    WavelornProcessor p;
    // The engine is chosen first and then one block is rendered. Without that block the texts
    // could still be those of another engine, which the assertion on isOriginalEngine() rules out
    // before the walk starts.
    setEngine (p, mode);
    p.prepareToPlay (48000.0, 64);
    play (p, 64, -1); // the texts follow the engine that rendered last
    ASSERT_EQ (p.isOriginalEngine(), mode == 1);
    int checked = 0;
    for (auto* parameter : p.getParameters())
    {
        // The ID and the range used below exist only on a ranged parameter, so a host parameter of
        // another type stops the test here instead of being passed over.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        // This parameter stays out of the walk, so nothing here pins its texts.
        if (id == "MasterVolume")
            continue;
        const auto& range = ranged->getNormalisableRange();
        // Walks the plain values, both ends included. Steps of 1.0f are exact for whole numbers of
        // this size, so the last value is reached and the comparison with 0.0f below holds
        // exactly.
        for (float v = range.start; v <= range.end; v += 1.0f)
        {
            // getText() takes the normalised 0..1 value, not the plain one; its second argument
            // limits the length of the text.
            const float normalised = range.convertTo0to1 (v);
            const auto text = ranged->getText (normalised, 64);
            // Only the first arpeggiator clock, which its list leaves unnamed, has no text.
            EXPECT_EQ (text.isEmpty(), id == "ArpClock" && v == 0.0f) << id.toStdString() << " " << v;
            // The result is normalised already, so it goes back into getText() without a
            // conversion. The one empty text takes this path too: it must give a finite value that
            // shows as empty again.
            const float back = ranged->getValueForText (text);
            ASSERT_TRUE (std::isfinite (back)) << id.toStdString() << " " << text.toStdString();
            EXPECT_EQ (ranged->getText (back, 64), text) << id.toStdString() << " " << v;
            ++checked;
        }
    }
    // A floor of 884 checked values, so the test cannot pass by walking an empty or much shortened
    // list.
    EXPECT_GT (checked, 442 * 2);
}

// The lambda names the two cases "native" and "original" in place of an index. GoogleTest needs
// these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (WavelornParameterTexts,
                          WavelornParameterTextsOfEngine,
                          ::testing::Values (0, 1),
                          [] (const auto& info) { return std::string (info.param == 0 ? "native" : "original"); });

// Units scale the number: "k" multiplies by 1000, and times come out in milliseconds, so "1.2 s"
// gives 1200 while "300 ms" stays 300. Blanks around the number do not matter.
TEST (WavelornParameterTexts, TypedNumbers)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = { { "2.5k", 2500.0 }, { "1.2 s", 1200.0 }, { "300 ms", 300.0 }, { "-7", -7.0 }, { " 64 ", 64.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (brvl_wavelorn::parseValueText (c.text), c.value) << c.text;
    // A text with no number in it gives NaN and not 0, so a caller can tell it from a typed zero.
    // A unit alone, as in "k", is no number either.
    for (auto* text : { "", "abc", "k" })
        EXPECT_TRUE (std::isnan (brvl_wavelorn::parseValueText (text))) << "[" << text << "] " << brvl_wavelorn::parseValueText (text);
}

// A typed number on a parameter none of whose texts reads as a number is
// taken as its leading integer, limited to the range; so are typed words.
TEST (WavelornParameterTexts, ANumberTypedWhereNoTextIsANumberIsTakenAsItsInteger)
{
    using namespace brvl_wavelorn;
    const struct
    {
        const char* typed;
        // Unlike parseValueText(), this path ignores units and decimals: "+3 s" is 3 and not 3000,
        // and "0.5" is 0.
        int integer; // before the range limits it
    } cases[] = { { "3", 3 }, { "99", 99 }, { " 2 ", 2 }, { "0.5", 0 }, { "+3 s", 3 }, { "-4", -4 }, { "7 steps", 7 } };
    // This count and the flag below are checked after the loop, as a table in which no row
    // qualifies would otherwise pass without testing anything.
    int wordsOnly = 0;
    bool sawThreeAndTop = false; // a row that holds 3 and stops below 99
    for (const auto& row : getPatchParameterDefs())
    {
        if (row.kind == PatchParameterKind::choice)
            continue;
        const brvl_wavelorn::ParameterTextDescriptor d { row.id, row.kind, row.maxValue };
        bool anyNumber = false;
        // Looks through the row's native texts and stops at the first one that reads as a number.
        // One such text is enough to put the row outside this rule.
        for (int v = row.minValue; v <= row.maxValue && ! anyNumber; ++v)
            anyNumber = std::isfinite (brvl_wavelorn::parseValueText (brvl_wavelorn::getParameterText (d, v, false)));
        if (anyNumber)
            continue;
        ++wordsOnly;
        // The limit works at both ends: on a row of 0..5, "99" gives 5, "-4" gives 0 and "7 steps"
        // gives 5.
        for (const auto& c : cases)
            EXPECT_EQ (brvl_wavelorn::valueFromText (row, c.typed, false), juce::jlimit (row.minValue, row.maxValue, c.integer))
                << row.id << " [" << c.typed << "]";
        // Here 3 lies inside the range and 99 above it, so both results can be stated outright,
        // without repeating the jlimit() of the check above.
        if (row.minValue <= 3 && 3 <= row.maxValue && row.maxValue < 99)
        {
            EXPECT_EQ (brvl_wavelorn::valueFromText (row, "3", false), 3) << row.id;
            EXPECT_EQ (brvl_wavelorn::valueFromText (row, "99", false), row.maxValue) << row.id;
            sawThreeAndTop = true;
        }
    }
    EXPECT_GT (wordsOnly, 0) << "no parameter shows only words";
    EXPECT_TRUE (sawThreeAndTop) << "no words-only parameter holds 3 and stops below 99";

    // The opposite case, a row outside the words-only rule: typed words still give 0, and the 90
    // in "x 90" is not picked up because the text does not begin with it.
    const auto* percent = findPatchParameterRow ("Filter1Resonance");
    ASSERT_NE (percent, nullptr);
    // The list type is spelled out because a range-for cannot deduce it from nested braces.
    for (const auto& [typed, value] : std::initializer_list<std::pair<const char*, int>> { { "abc", 0 }, { "x 90", 0 } })
        EXPECT_EQ (brvl_wavelorn::valueFromText (*percent, typed, false), value) << typed;
}

// A shown text typed back exactly (blanks around it aside) gives the value
// that shows it; in another case it is no match and falls to the number
// search, which "hold" does not pass, and then to its leading integer (0).
TEST (WavelornParameterTexts, TypedTextsMatchExactly)
{
    WavelornProcessor p;
    setEngine (p, 0);
    p.prepareToPlay (48000.0, 64);
    play (p, 64, -1);
    const struct
    {
        const char* id;
        const char* text;
        // The plain value, not the normalised one; 64 is the value that shows "Hold".
        int value;
    } cases[] = { { "FilterEnvSustainTime", "Hold", 64 }, { "AmpEnvSustainTime", " Hold ", 64 },
                  { "FilterEnvSustainTime", "hold", 0 },  { "FilterEnvSustainTime", "HOLD", 0 },
                  { "AmpEnvSustainTime", " hOlD ", 0 } };
    // Finds a host parameter by its ID and gives nullptr if there is none, which the loop asserts
    // on before use. The return type is written out because a pointer and nullptr would not deduce
    // to one type.
    const auto parameter = [&p] (const juce::String& id) -> juce::RangedAudioParameter* {
        for (auto* each : p.getParameters())
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (each); r != nullptr && r->getParameterID() == id)
                return r;
        return nullptr;
    };
    for (const auto& c : cases)
    {
        auto* ranged = parameter (c.id);
        ASSERT_NE (ranged, nullptr) << c.id;
        // The value went through 0..1 as a float and may come back slightly off a whole number,
        // hence the rounding before the comparison.
        const float value = ranged->convertFrom0to1 (ranged->getValueForText (c.text));
        EXPECT_EQ (juce::roundToInt (value), c.value) << c.id << " [" << c.text << "]";
    }
}

// What a control or the host shows for a value, per rule, with each engine.
// A fixed number of decimals rounds a tie half away from zero: 0.25 dB
// shows as 0.3, not 0.2.
TEST (WavelornParameterTexts, ValuesShowTheirQuantities)
{
    using brvl_wavelorn::findPatchParameterIndex;
    using brvl_wavelorn::getPatchParameterDefs;
    // Many rows can be checked by hand. Bipolar values count from 64, so Osc1Semitone 76 is +12
    // st. OscMainvolume 32 is half of 64, thus -6.0 dB, and above 64 the drive is (96 - 64) / 64 =
    // 50 %. VocoderBands 10 and 11 sit on the two sides of a step.
    const struct
    {
        const char* id;
        int value;
        // Picks the engine whose rule applies, since one value can show differently: DelayTime 10
        // is 10.3 ms on the native engine and 54.0 ms on the original.
        bool original;
        const char* text;
    } cases[] = {
        { "Cutoff", 0, false, "25.9 Hz" },
        { "Cutoff", 64, false, "807 Hz" },
        { "Cutoff", 127, false, "20.0 kHz" },
        { "FilterEnvSustainTime", 64, false, "Hold" },
        { "AmpEnvSustainTime", 0, false, "Fall 100 %" },
        { "Envelope3SustainTime", 127, false, "Rise 98 %" },
        { "OscMainvolume", 32, false, "-6.0 dB" },
        { "OscMainvolume", 64, false, "0 dB" },
        { "OscMainvolume", 127, false, "Drive 98 %" },
        { "ClockTempo", 0, false, "63.0 bpm" },
        { "ClockTempo", 127, false, "240.0 bpm" },
        { "VocoderBands", 10, false, "8 bands" },
        { "VocoderBands", 11, false, "16 bands" },
        { "VocoderBands", 22, false, "32 bands" },
        { "ArpPatternSelct", 0, false, "User" },
        { "ArpPatternSelct", 1, false, "All steps" },
        { "ArpPatternSelct", 2, false, "Groove 1" },
        { "Osc1Semitone", 64, false, "0 st" },
        { "Osc1Semitone", 76, false, "+12 st" },
        { "Lfo1Keytrigger", 0, false, "Free" },
        { "Lfo3FadeInTime", 0, false, "Off" },
        { "Lfo1Symmetry", 96, false, "+50 %" }, // bipolar, no rule of its own
        { "ArpOctaveRange", 2, false, "2" },    // plain over 0..3
        { "DelayTime", 10, false, "10.3 ms" },
        { "DelayTime", 10, true, "54.0 ms" },
        { "LoweqGain", 65, false, "+0.3 dB" },
        { "LoweqGain", 63, false, "-0.3 dB" },
        { "GranulatorPitch", 70, false, "+2.3 st" },
        { "Osc2Detune", 4, true, "+0.3 ct" },
        { "Osc3Detune", 4, true, "-0.3 ct" },
        { "Cutoff", 64, true, "797 Hz" },
        { "FilterEnvSustainTime", 64, true, "Hold" },
        { "PortamentoTime", 0, true, "Off" },
        { "AmpEnvSustain", 0, true, "-inf dB" },
        // One value for each further rule, worked from its formula.
        { "FilterEnvAttack", 50, false, "20.4 ms" },
        { "Envelope3Release", 127, false, "21.9 s" },
        { "AmpEnvDecay", 0, false, "0.22 ms" },
        { "Lfo2Rate", 100, false, "23.0 Hz" },
        { "Lfo3FadeInTime", 90, false, "4.04 s" },
        { "Lfo2Keytrigger", 64, false, "180\u00b0" },
        { "BenderRangeDown", 40, false, "-24 st" },
        { "Transpose", 70, false, "+6 st" },
        { "Osc3Detune", 100, false, "+62.0 ct" },
        { "UnisonDetune", 48, false, "7.1 ct" },
        { "Osc2HypersawDetunespread", 127, false, "60.0 ct" },
        { "Osc2Keyfollow", 48, false, "50 %" },
        { "Osc1Pulsewidth", 127, false, "2.0 %" },
        { "OscInitPhase", 0, false, "Free" },
        { "OscInitPhase", 64, false, "181\u00b0" },
        { "OscMainvolume", 16, false, "-12.0 dB" },
        { "OscMainvolume", 96, false, "Drive 50 %" },
        { "OscMainvolume", 0, false, "-inf dB" },
        { "PortamentoTime", 0, false, "Off" },
        { "PortamentoTime", 55, false, "32.0 ms" },
        { "ArpNoteLength", 0, false, "5 %" },
        { "ArpSwing", 127, false, "33 %" },
        { "ArpeggiatorUserpatternlength", 31, false, "32 steps" },
        { "GranulatorSize", 0, false, "5.00 ms" },
        { "GranulatorSize", 127, false, "500 ms" },
        { "GranulatorPitch", 0, false, "-24.0 st" },
        { "GranulatorGrains", 127, false, "24 grains" },
        { "GranulatorGrains", 40, false, "8 grains" },
        { "DelayTime", 127, false, "1.50 s" },
        { "DlyRateRevDecay", 127, false, "8.00 Hz" },
        { "ReverbPredelay", 46, false, "100 ms" },
        { "ReverbPredelay", 92, false, "200 ms" },
        { "ChorusRate", 127, false, "10.0 Hz" },
        { "ChorusDelay", 127, false, "20.0 ms" },
        { "PhaserRate", 127, false, "10.0 Hz" },
        { "PhaserFrequency", 127, false, "10.0 kHz" },
        { "LoweqFrequency", 127, false, "1.02 kHz" },
        { "MideqFrequency", 127, false, "20.0 kHz" },
        { "HigheqFrequency", 0, false, "1.00 kHz" },
        { "MideqQFactor", 127, false, "Q 9.90" },
        { "VocoderCarrierCenterFrequency", 127, false, "5.00 kHz" },
        { "VocoderModulatorCenterFrequency", 64, false, "718 Hz" },
        { "PortamentoTime", 55, true, "80.0 ms" },
        { "PhaserRate", 100, true, "4.21 Hz" },
        { "OscMainvolume", 96, true, "Drive 51 %" },
        { "DelayTime", 0, true, "1.00 ms" },
        { "PatchVolume", 0, true, "-inf dB" },
    };
    for (const auto& c : cases)
    {
        const int row = findPatchParameterIndex (c.id);
        // Must come before the indexing below, where a negative row cast to size_t would reach far
        // past the table.
        ASSERT_GE (row, 0) << c.id;
        const auto& def = getPatchParameterDefs()[(size_t) row];
        const brvl_wavelorn::ParameterTextDescriptor d { def.id, def.kind, def.maxValue };
        // The engine is passed as an argument, so no processor has to render first. The expected
        // text is decoded as UTF-8 because of the degree sign in rows such as OscInitPhase.
        EXPECT_EQ (brvl_wavelorn::getParameterText (d, c.value, c.original), juce::String::fromUTF8 (c.text))
            << c.id << " " << c.value << (c.original ? " original" : " native");
    }
    // Looked up by ID alone. Notes are named with 60 as C4, so 61 is C#4 and 0 is C-1; an unknown
    // ID gives an empty text.
    EXPECT_EQ (brvl_wavelorn::getValueText ("FilterKeytrackBase", 0, false), "C-1");
    EXPECT_EQ (brvl_wavelorn::getValueText ("FilterKeytrackBase", 61, false), "C#4");
    EXPECT_EQ (brvl_wavelorn::getValueText ("NoSuchParameter", 10, true), "");

    // The modelled engine's rules over its measured curves, by their forms.
    const struct
    {
        const char* id;
        int value;
        // An empty start matches every text, so those rows pin only the unit at the end. The
        // number itself is left open, since it comes from a measured curve.
        const char* starts;
        const char* ends;
    } forms[] = {
        { "FilterEnvDecay", 64, "", " /60dB" },  { "AmpEnvRelease", 10, "", " /60dB" },
        { "AmpEnvSustainTime", 0, "Fall ", " dB/s" }, { "FilterEnvSustainTime", 127, "Rise ", " dB/s" },
        { "UnisonDetune", 64, "", " ct" },        { "Lfo3Rate", 64, "", " Hz" },
    };
    for (const auto& f : forms)
    {
        const auto text = brvl_wavelorn::getValueText (f.id, f.value, true);
        EXPECT_TRUE (text.startsWith (f.starts) && text.endsWith (f.ends)) << f.id << " " << f.value << ": " << text;
    }
}
