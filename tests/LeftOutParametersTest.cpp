// What a parameter becomes when a restored state leaves it out, for the
// sub-instruments whose state goes through the value-tree state's own
// replace: the default, as that replace gives it, also for a parameter
// named without a value; a value that is no finite number keeps what the
// instance held, so a damaged state never reaches the engine.

#include "hosted/belltrove/BelltroveProcessor.h"
#include "hosted/glint12/Glint12Processor.h"
#include "hosted/rilleq/RillEQProcessor.h"
#include "hosted/swayband/SwaybandProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> out;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            out.push_back (ranged);
    return out;
}

juce::XmlElement* childNaming (juce::XmlElement& state, const juce::String& id)
{
    for (auto* child : state.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}
} // namespace

TEST (LeftOutParameters, AStateThatLeavesAParameterOutGivesItItsDefault)
{
    struct Case
    {
        const char* instrument;
        std::function<std::unique_ptr<juce::AudioProcessor>()> make;
    };
    const Case cases[] = {
        { "Glint12", [] { return std::make_unique<brvl_glint12::Glint12SynthAudioProcessor>(); } },
        { "RillEQ", [] { return std::make_unique<brvl_rilleq::RillEQAudioProcessor>(); } },
        { "Belltrove", [] { return std::make_unique<brvl_belltrove::BelltroveAudioProcessor>(); } },
        { "Swayband", [] { return std::make_unique<brvl_swayband::SwaybandAudioProcessor>(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.instrument);
        auto p = c.make();
        p->prepareToPlay (48000.0, 32);
        // Three parameters moved off their defaults: one the state leaves
        // out, one it names without a value, one it gives "nan".
        std::vector<juce::RangedAudioParameter*> moved;
        for (auto* parameter : rangedParameters (*p))
        {
            if (moved.size() == 3)
                break;
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
            if (parameter->getValue() != parameter->getDefaultValue())
                moved.push_back (parameter);
        }
        ASSERT_EQ (moved.size(), 3u);
        std::vector<float> held;
        for (auto* parameter : moved)
            held.push_back (parameter->getValue());

        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (state, nullptr);
        auto* leftOut = childNaming (*state, moved[0]->paramID);
        auto* valueless = childNaming (*state, moved[1]->paramID);
        auto* notANumber = childNaming (*state, moved[2]->paramID);
        ASSERT_TRUE (leftOut != nullptr && valueless != nullptr && notANumber != nullptr);
        state->removeChildElement (leftOut, true);
        valueless->removeAttribute ("value");
        notANumber->setAttribute ("value", "nan");
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*state, edited);

        p->setStateInformation (edited.getData(), (int) edited.getSize());
        EXPECT_FLOAT_EQ (moved[0]->getValue(), moved[0]->getDefaultValue()) << moved[0]->paramID << " left out";
        EXPECT_FLOAT_EQ (moved[1]->getValue(), moved[1]->getDefaultValue()) << moved[1]->paramID << " without a value";
        EXPECT_TRUE (std::isfinite (moved[2]->getValue())) << moved[2]->paramID;
        EXPECT_FLOAT_EQ (moved[2]->getValue(), held[2]) << moved[2]->paramID << " given nan";

        // And the next save says so: another instance reads it alike.
        juce::MemoryBlock again;
        p->getStateInformation (again);
        auto other = c.make();
        for (auto* parameter : rangedParameters (*other))
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
        other->setStateInformation (again.getData(), (int) again.getSize());
        const auto mine = rangedParameters (*p), theirs = rangedParameters (*other);
        ASSERT_EQ (mine.size(), theirs.size());
        for (size_t i = 0; i < mine.size(); ++i)
            EXPECT_FLOAT_EQ (theirs[i]->getValue(), mine[i]->getValue()) << mine[i]->paramID;
    }
}
