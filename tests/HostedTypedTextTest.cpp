// Text typed into the parameters of the filter, sample and character
// instruments, where no text of their own is given: the framework's reading,
// the leading number with a unit after it, or 0 for a text without one (held
// to the range), and the integer's own reading for the whole numbers. Only a
// text that reads as no number keeps the value, since it would pass every
// clamp into the raw value.

#include "engine/HostedPlugins.h"

#include <gtest/gtest.h>

namespace
{
juce::String plainText (float v) { return juce::String (v, 4); }
} // namespace

TEST (HostedTypedText, FloatsReadTheirLeadingNumberAndANanKeepsTheValue)
{
    for (const char* id : { "rilleq", "shiftwelleq", "thicketon", "belltrove", "loomtine", "midtine", "grovelet",
                            "tugwave", "choplet", "frostmote", "coilhall", "humtape", "truegain", "voxmire", "dholari",
                            "jaggle" })
    {
        SCOPED_TRACE (id);
        auto processor = brimvale::plugins::createHostedProcessor (id, 48000.0);
        ASSERT_NE (processor, nullptr);
        int floats = 0;
        for (auto* parameter : processor->getParameters())
        {
            auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameter);
            if (f == nullptr)
                continue;
            ++floats;
            SCOPED_TRACE (f->paramID);
            const auto& range = f->getNormalisableRange();
            juce::AudioProcessorParameter* p = parameter;
            p->setValueNotifyingHost (0.37f);
            const float held = p->getValue();

            // A number inside the range, with its unit after it.
            const float inside = range.snapToLegalValue (range.convertFrom0to1 (0.61f));
            EXPECT_NEAR (p->getValueForText (plainText (inside) + " units"),
                         range.convertTo0to1 (plainText (inside).getFloatValue()), 1e-6f);
            // No number reads as 0, which the range holds to its end.
            EXPECT_NEAR (p->getValueForText (""), range.convertTo0to1 (0.0f), 1e-6f);
            EXPECT_NEAR (p->getValueForText ("abc"), range.convertTo0to1 (0.0f), 1e-6f);
            // A text that is no number changes nothing.
            EXPECT_NEAR (p->getValueForText ("nan"), held, 1e-6f);
            EXPECT_NEAR (p->getValueForText ("-nan Hz"), held, 1e-6f);
        }
        EXPECT_GT (floats, 0);
    }
}

// Whole numbers read as the integer parameter reads them: the leading digits,
// cut (not rounded), 0 for none.
TEST (HostedTypedText, CoilhallsWholeNumbersReadTheirLeadingDigits)
{
    auto processor = brimvale::plugins::createHostedProcessor ("coilhall", 48000.0);
    ASSERT_NE (processor, nullptr);
    for (const char* id : { "numCoils", "numStages" })
    {
        SCOPED_TRACE (id);
        juce::AudioProcessorParameter* p = nullptr;
        for (auto* parameter : processor->getParameters())
            if (auto* i = dynamic_cast<juce::AudioParameterInt*> (parameter); i != nullptr && i->paramID == id)
                p = i;
        ASSERT_NE (p, nullptr);
        const auto& range = dynamic_cast<juce::AudioParameterInt*> (p)->getNormalisableRange();
        EXPECT_EQ (p->getValueForText ("3.7"), range.convertTo0to1 (3.0f));
        EXPECT_EQ (p->getValueForText ("5 coils"), range.convertTo0to1 (5.0f));
        EXPECT_EQ (p->getValueForText (""), range.convertTo0to1 (0.0f));
        EXPECT_EQ (p->getValueForText ("nan"), range.convertTo0to1 (0.0f));
    }
}
