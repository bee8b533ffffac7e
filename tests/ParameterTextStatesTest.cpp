// Every sub-instrument whose saved state is its parameter tree reads a value
// text as the value-tree state does: a text that reads as a finite number
// ("abc" as 0, "0.5x" as 0.5) sets the parameter to that number, held to its
// range; one that reads as no finite number leaves the parameter finite.

#include "engine/HostedPlugins.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::RangedAudioParameter* rangedParameterWithId (juce::AudioProcessor& p, const juce::String& id)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
            return ranged;
    return nullptr;
}
} // namespace

TEST (ParameterTextStates, EveryParameterTreeReadsAValueTextAsTheValueTreeStateDoes)
{
    struct Text
    {
        const char* text;
        float reads;
        bool finite;
    };
    const Text texts[] = { { "abc", 0.0f, true }, { "", 0.0f, true },     { "0.5x", 0.5f, true },
                           { "5e", 5.0f, true },  { "nan", 0.0f, false }, { "1e39", 0.0f, false } };
    juce::StringArray exercised;
    for (const auto& [id, factory] : brimvale::plugins::getHostedProcessorFactoryMap())
    {
        SCOPED_TRACE (id);
        auto p = brimvale::plugins::createHostedProcessor (id, 48000.0);
        if (p == nullptr)
            continue;
        for (const auto& t : texts)
        {
            SCOPED_TRACE (t.text);
            juce::MemoryBlock saved;
            p->getStateInformation (saved);
            auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            if (xml == nullptr)
                break;
            // A parameter its state names at the root, moved to where the
            // text's number would change it.
            juce::XmlElement* child = nullptr;
            juce::RangedAudioParameter* parameter = nullptr;
            for (auto* c : xml->getChildIterator())
                if (auto* q = rangedParameterWithId (*p, c->getStringAttribute ("id")); q != nullptr && c->hasAttribute ("value"))
                {
                    const auto reads = q->convertFrom0to1 (q->convertTo0to1 (t.reads));
                    for (float to : { 1.0f, 0.0f, 0.5f })
                        if (q->convertFrom0to1 (to) != reads)
                        {
                            q->setValueNotifyingHost (to);
                            child = c;
                            parameter = q;
                            break;
                        }
                    if (child != nullptr)
                        break;
                }
            if (child == nullptr)
                break;
            p->getStateInformation (saved);
            xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            ASSERT_NE (xml, nullptr);
            for (auto* c : xml->getChildIterator())
                if (c->getStringAttribute ("id") == parameter->paramID)
                    c->setAttribute ("value", t.text);
            juce::MemoryBlock edited;
            juce::AudioProcessor::copyXmlToBinary (*xml, edited);
            p->setStateInformation (edited.getData(), (int) edited.getSize());
            const float now = parameter->convertFrom0to1 (parameter->getValue());
            ASSERT_TRUE (std::isfinite (now)) << parameter->paramID;
            if (t.finite)
                EXPECT_FLOAT_EQ (now, parameter->convertFrom0to1 (parameter->convertTo0to1 (t.reads))) << parameter->paramID;
            exercised.addIfNotAlreadyThere (id);
        }
    }
    EXPECT_GE (exercised.size(), 25) << exercised.joinIntoString (" ");
}
