// Every hosted sub-instrument whose state is XML (JUCE's binary form or
// text): lying "base64:" attributes in it, which JUCE's value tree would
// decode at whatever size their text claims, are dropped. The restore throws
// nothing and leaves every parameter finite.

#include "HostedStateWalk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using brimvale::test::encodeState;
using brimvale::test::stateOf;
using brimvale::test::xmlStateOf;

TEST (HostedStates, LyingBinaryAttributesAreDroppedByEverySubInstrument)
{
    int checked = 0;
    brimvale::test::forEveryHostedProcessor ([&] (const juce::String& id, juce::AudioProcessor& reference) {
        auto [xml, binary] = xmlStateOf (reference);
        if (xml == nullptr)
            return; // a state of a form of its own
        for (auto* element : { xml.get(), xml->getFirstChildElement() })
            if (element != nullptr && ! element->isTextElement())
            {
                element->setAttribute (juce::String ("base64:lie"), "-1.AAAA");
                element->setAttribute (juce::String ("base64:big"), "2000000000.AAAA");
            }
        const auto hostile = encodeState (*xml, binary);

        auto p = brimvale::plugins::createHostedProcessor (id, 48000.0);
        ASSERT_NE (p, nullptr) << id;
        EXPECT_NO_THROW (p->setStateInformation (hostile.getData(), (int) hostile.getSize())) << id;
        for (auto* parameter : p->getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << id;
        ++checked;
    });
    EXPECT_GE (checked, 5) << "the XML states of the sub-instruments were walked";
}

// A restored state that leaves a parameter out, or names it without a value:
// the parameter keeps its current value, and the next save must still name it
// with that value, or another instance reading the save would play that
// parameter at its own.
TEST (HostedStates, ASaveAfterAStateWithoutAParameterStillHoldsThatParameter)
{
    int checked = 0;
    brimvale::test::forEveryHostedProcessor ([&] (const juce::String& id, juce::AudioProcessor& reference) {
        auto [xml, binary] = xmlStateOf (reference);
        if (xml == nullptr)
            return;

        // The first child that stands for one of the processor's parameters.
        juce::RangedAudioParameter* left = nullptr;
        juce::XmlElement* child = nullptr;
        for (auto* c = xml->getFirstChildElement(); c != nullptr && left == nullptr; c = c->getNextElement())
            for (auto* parameter : reference.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                    ranged != nullptr && c->getStringAttribute ("id") == ranged->paramID)
                {
                    left = ranged;
                    child = c;
                    break;
                }
        if (left == nullptr)
            return; // parameters kept in a form of their own
        const auto paramID = left->paramID;
        // Both ways of leaving it out: a child that names it without a value,
        // and no child at all.
        child->removeAttribute ("value");
        const auto withoutValue = encodeState (*xml, binary);
        xml->removeChildElement (child, true);
        const auto withoutChild = encodeState (*xml, binary);

        auto find = [&paramID] (juce::AudioProcessor& p) -> juce::RangedAudioParameter* {
            for (auto* parameter : p.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == paramID)
                    return ranged;
            return nullptr;
        };
        for (const auto* without : { &withoutChild, &withoutValue })
        {
            const char* form = without == &withoutChild ? " (no child)" : " (no value)";
            auto p = brimvale::plugins::createHostedProcessor (id, 48000.0);
            p->setStateInformation (without->getData(), (int) without->getSize());
            const auto saved = stateOf (*p);
            const float kept = find (*p)->getValue();

            auto q = brimvale::plugins::createHostedProcessor (id, 48000.0);
            auto* other = find (*q);
            other->setValueNotifyingHost (kept < 0.5f ? 1.0f : 0.0f);
            q->setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (find (*q)->getValue(), kept) << id << " " << paramID << form;
            EXPECT_TRUE (stateOf (*q) == saved) << id << " " << paramID << form;
        }
        ++checked;
    });
    EXPECT_GE (checked, 5) << "the XML states of the sub-instruments were walked";
}

// A stored value above its parameter's range: the parameter holds its top,
// and the next save must say so whatever the instance held before, or two
// instances given one state save two different ones (JUCE writes a value
// back only when the parameter moves).
TEST (HostedStates, AValueAboveItsRangeSavesAsHeldWhateverTheInstanceHeldBefore)
{
    int checked = 0;
    brimvale::test::forEveryHostedProcessor ([&] (const juce::String& id, juce::AudioProcessor& reference) {
        auto [xml, binary] = xmlStateOf (reference);
        if (xml == nullptr)
            return;

        std::map<juce::String, juce::RangedAudioParameter*> byId;
        for (auto* parameter : reference.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                byId[ranged->paramID] = ranged;
        int raised = 0;
        for (auto* c = xml->getFirstChildElement(); c != nullptr; c = c->getNextElement())
            if (const auto found = byId.find (c->getStringAttribute ("id")); found != byId.end() && c->hasAttribute ("value"))
            {
                const auto& range = found->second->getNormalisableRange();
                c->setAttribute ("value", (double) range.end + 50.0 * (double) (range.end - range.start) + 1.0);
                ++raised;
            }
        if (raised == 0)
            return; // parameters kept in a form of their own
        const auto hostile = encodeState (*xml, binary);

        auto atTop = brimvale::plugins::createHostedProcessor (id, 48000.0);
        auto atBottom = brimvale::plugins::createHostedProcessor (id, 48000.0);
        for (auto* parameter : atTop->getParameters())
            parameter->setValueNotifyingHost (1.0f);
        for (auto* parameter : atBottom->getParameters())
            parameter->setValueNotifyingHost (0.0f);
        stateOf (*atTop); // the held values reach the saved trees
        stateOf (*atBottom);
        atTop->setStateInformation (hostile.getData(), (int) hostile.getSize());
        atBottom->setStateInformation (hostile.getData(), (int) hostile.getSize());
        EXPECT_TRUE (stateOf (*atTop) == stateOf (*atBottom)) << id;
        ++checked;
    });
    EXPECT_GE (checked, 5) << "the XML states of the sub-instruments were walked";
}
