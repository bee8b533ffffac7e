// Lumaro's controls as host parameters: the normalised mapping, steps,
// texts and their exact inverse, and the guard against a host echo.

#include "hosted/lumaro/plugin/SynthPlugin.h"

#include <gtest/gtest.h>

using namespace brvl_lumaro;

namespace
{
struct LumaroValueBridgeHeard : ValueBridge::Listener
{
    void parameterChanged (const std::string& n, float v) override
    {
        name = n;
        value = v;
        ++calls;
    }
    std::string name;
    float value = 0.0f;
    int calls = 0;
};

// A control of its own, with a description picked by id.
struct Bridged
{
    explicit Bridged (const std::string& id, float value = 0.0f) : control (value), bridge (id, &control)
    {
        bridge.setListener (&heard);
    }
    rozoz::cr::Value control;
    ValueBridge bridge;
    LumaroValueBridgeHeard heard;
};

const ValueDetails* findDetails (const std::function<bool (const ValueDetails&)>& matches)
{
    for (const ValueDetails* d : Parameters::getDetailsList())
        if (matches (*d))
            return d;
    return nullptr;
}
} // namespace

TEST (LumaroValueBridge, MapsTheRangeAndRoundsIndexedControls)
{
    const auto* linear = findDetails ([] (const ValueDetails& d) {
        return d.valueScale == ValueDetails::kLinear && d.minimum == -1.0f && d.maximum == 1.0f;
    });
    ASSERT_NE (linear, nullptr);
    Bridged centred (linear->id, 0.0f);
    EXPECT_FLOAT_EQ (centred.bridge.getValue(), 0.5f);
    centred.bridge.setValue (0.25f);
    EXPECT_EQ (centred.heard.name, linear->id);
    EXPECT_FLOAT_EQ (centred.heard.value, -0.5f);
    // The host's value is kept inside 0..1, and NaN changes nothing.
    centred.bridge.setValue (7.0f);
    EXPECT_FLOAT_EQ (centred.heard.value, 1.0f);
    centred.bridge.setValue (std::nanf (""));
    EXPECT_EQ (centred.heard.calls, 2);

    Bridged oversampling ("oversampling", 1.0f);
    EXPECT_TRUE (oversampling.bridge.isDiscrete());
    EXPECT_FALSE (oversampling.bridge.isBoolean());
    EXPECT_EQ (oversampling.bridge.getNumSteps(), 4);
    oversampling.bridge.setValue (0.4f);
    EXPECT_EQ (oversampling.heard.value, 1.0f);

    Bridged bypass ("bypass");
    EXPECT_TRUE (bypass.bridge.isBoolean());
    EXPECT_TRUE (bypass.bridge.getLabel().isEmpty());
    EXPECT_TRUE (bypass.bridge.getName (0).isEmpty());

    // A re-entered bridge (the synth telling the host) does not call back.
    bypass.bridge.setReentry (true);
    bypass.bridge.setValue (1.0f);
    EXPECT_EQ (bypass.heard.calls, 0);
}

TEST (LumaroValueBridge, TextsShowTheDisplayValueAndOptionNames)
{
    Bridged volume ("volume");
    // 80 squared is 0 dB after the offset of -80.
    const float zeroDb = volume.bridge.toNormalised (6400.0f);
    EXPECT_EQ (volume.bridge.getText (zeroDb, 100), "0dB");
    EXPECT_EQ (volume.bridge.getText (volume.bridge.toNormalised (4356.0f), 100), "-14dB");
    EXPECT_EQ (volume.bridge.getText (volume.bridge.toNormalised (4356.0f), 3), "-14");
    EXPECT_TRUE (volume.bridge.getText (0.3f, 0).isEmpty());

    Bridged oversampling ("oversampling");
    EXPECT_EQ (oversampling.bridge.getText (0.0f, 100), "1x");
    EXPECT_EQ (oversampling.bridge.getText (1.0f, 100), "8x");
    // A host value outside 0..1 still names an entry of the list.
    EXPECT_EQ (oversampling.bridge.getText (5.0f, 100), "8x");
    EXPECT_EQ (oversampling.bridge.getText (-5.0f, 100), "1x");
    EXPECT_EQ (oversampling.bridge.getValueForText ("4X"), oversampling.bridge.toNormalised (2.0f));
}

// An option control's value is the index of its entry, also for the tempo
// controls whose range starts at entry 4: the host shows what the knob shows.
TEST (LumaroValueBridge, OptionTextsNameTheEntryOfTheValue)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    for (const Case& c : { Case { "delay_tempo", 9.0f, "1/8" }, Case { "delay_aux_tempo", 9.0f, "1/8" },
                           Case { "delay_tempo", 4.0f, "4/1" }, Case { "delay_tempo", 12.0f, "1/64" },
                           Case { "lfo_1_tempo", 7.0f, "1/2" }, Case { "voice_priority", 4.0f, "Round Robin" } })
    {
        SCOPED_TRACE (c.id);
        Bridged bridged (c.id, c.value);
        EXPECT_EQ (bridged.bridge.getText (bridged.bridge.toNormalised (c.value), 100), c.text);
        EXPECT_EQ (bridged.bridge.getCurrentValueAsText(), c.text);
        EXPECT_FLOAT_EQ (bridged.bridge.getValueForText (c.text), bridged.bridge.toNormalised (c.value));
    }
    // The host's default of the delay tempo is the knob's default, "1/8".
    Bridged delay ("delay_tempo");
    EXPECT_EQ (delay.bridge.getText (delay.bridge.getDefaultValue(), 100), "1/8");
    // An entry below the range reads as its lowest value.
    EXPECT_EQ (delay.bridge.getValueForText ("Freeze"), 0.0f);

    // Through the processor, as a host sees it.
    SynthPlugin plugin;
    for (const char* id : { "delay_tempo", "delay_aux_tempo" })
    {
        ValueBridge* bridge = plugin.getBridge (id);
        ASSERT_NE (bridge, nullptr) << id;
        EXPECT_EQ (bridge->getCurrentValueAsText(), "1/8") << id;
    }
}

// Over every control of the table: a text read back gives the value that
// made it (to the precision of the text), always inside 0..1, and texts
// that are no number or no value of the control stay inside the range too.
TEST (LumaroValueBridge, ReadingATextBackIsTheInverseForEveryControl)
{
    SynthPlugin plugin;
    int checked = 0;
    for (auto* parameter : plugin.getParameters())
    {
        auto* bridge = dynamic_cast<ValueBridge*> (parameter);
        ASSERT_NE (bridge, nullptr);
        for (float v : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
        {
            const juce::String text = bridge->getText (v, 1024);
            const float back = bridge->getValueForText (text);
            ASSERT_TRUE (back >= 0.0f && back <= 1.0f) << bridge->getControlName() << " " << text;
            // What the control becomes is what the text said it would be.
            EXPECT_EQ (bridge->getText (back, 1024), text) << bridge->getControlName() << " at " << v;
            ++checked;
        }
        for (const char* odd : { "nan", "inf", "-inf", "", "abc", "1e39", "-1e39" })
        {
            const float back = bridge->getValueForText (odd);
            EXPECT_TRUE (back >= 0.0f && back <= 1.0f) << bridge->getControlName() << " " << odd;
        }
    }
    EXPECT_GT (checked, 500);
}

// A host's typed text is read as JUCE reads a number: its leading number,
// "" and words as 0, and a number past the range (an infinity too) lands
// on the range's end. Only a text that is no number at all ("nan") keeps
// the value the parameter holds.
TEST (LumaroValueBridge, TypedTextsReadTheirLeadingNumberAndOnlyNoNumberKeepsTheValue)
{
    struct Case
    {
        const char* id;
        float current;
        const char* text;
        float expected; // normalised
    };
    const float unitTune = 0.5f;
    for (const Case& c : { Case { "voice_tune", 0.3f, "nan", 0.65f }, Case { "voice_tune", 0.3f, "NaN cents", 0.65f },
                           Case { "voice_tune", 0.3f, "inf", 1.0f }, Case { "voice_tune", 0.3f, "1e39", 1.0f },
                           Case { "voice_tune", 0.3f, "-inf", 0.0f }, Case { "voice_tune", 0.3f, "-1e39", 0.0f },
                           Case { "voice_tune", 0.3f, "", unitTune }, Case { "voice_tune", 0.3f, "abc", unitTune },
                           Case { "voice_tune", 0.3f, "50 cents", 0.75f },
                           Case { "eq_low_resonance", 0.8f, "nan", 0.8f }, Case { "eq_low_resonance", 0.8f, "inf", 1.0f },
                           Case { "eq_low_resonance", 0.8f, "25", 0.5f },
                           Case { "delay_frequency", 3.0f, "nan", 5.0f / 11.0f },
                           Case { "delay_frequency", 3.0f, "inf", 0.0f },
                           Case { "delay_frequency", 3.0f, "0.25 secs", 4.0f / 11.0f },
                           // A shown value no setting gives: 0 seconds is past the fastest
                           // rate's end, a negative one no number at all.
                           Case { "delay_frequency", 3.0f, "0 secs", 1.0f },
                           Case { "delay_frequency", 3.0f, "-1 secs", 5.0f / 11.0f },
                           Case { "reverb_decay_time", 1.5f, "0", 0.0f },
                           Case { "reverb_decay_time", 1.5f, "-3 secs", 0.625f },
                           Case { "eq_low_resonance", 0.8f, "-25", 0.8f }, Case { "env_1_attack", 1.0f, "-1", 1.0f / 2.37842f } })
    {
        Bridged bridged (c.id, c.current);
        EXPECT_NEAR (bridged.bridge.getValueForText (c.text), c.expected, 1e-6f) << c.id << " \"" << c.text << "\"";
    }
}
