// What a parameter becomes when a restored state leaves it out, for the
// sub-instruments whose state goes through the value-tree state's own
// replace (kept as JUCE's binary XML, or in an archive beside other files):
// the default, as that replace gives it, also for a parameter named without
// a value; a text it reads as a finite number ("abc" as 0) gives that number,
// as the replace gives it; a value that is no finite number keeps what the
// instance held, so a damaged state never reaches the engine.

#include "hosted/belltrove/BelltroveProcessor.h"
#include "hosted/binsqueeze/BinsqueezeProcessor.h"
#include "hosted/binwise/BinwiseProcessor.h"
#include "hosted/glint12/Glint12Processor.h"
#include "hosted/harmonara/HarmonaraProcessor.h"
#include "hosted/lookwell/LookwellProcessor.h"
#include "hosted/rilleq/RillEQProcessor.h"
#include "hosted/shiftwelleq/ShiftwellEQProcessor.h"
#include "hosted/swayband/SwaybandProcessor.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosted/thicketon/ThicketonProcessor.h"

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

// How a state holds its XML: read it from the saved bytes, find the element
// whose children are the parameters, and write the edited XML back.
struct StateForm
{
    std::function<std::unique_ptr<juce::XmlElement> (const juce::MemoryBlock&)> read;
    std::function<juce::XmlElement* (juce::XmlElement&)> parametersIn;
    std::function<juce::MemoryBlock (const juce::XmlElement&)> write;
};

const StateForm binaryXml {
    [] (const juce::MemoryBlock& saved) { return juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()); },
    [] (juce::XmlElement& root) { return &root; },
    [] (const juce::XmlElement& root) {
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (root, out);
        return out;
    },
};

// A ZIP archive whose "state.xml" holds the parameter tree as its first child.
const StateForm archivedXml {
    [] (const juce::MemoryBlock& saved) -> std::unique_ptr<juce::XmlElement> {
        juce::MemoryInputStream in (saved, false);
        juce::ZipFile zip (in);
        const int index = zip.getIndexOfFileName ("state.xml");
        if (index < 0)
            return nullptr;
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (index));
        return entry != nullptr ? juce::parseXML (entry->readEntireStreamAsString()) : nullptr;
    },
    [] (juce::XmlElement& root) { return root.getFirstChildElement(); },
    [] (const juce::XmlElement& root) {
        const auto text = root.toString();
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9, "state.xml",
                          juce::Time::getCurrentTime());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    },
};
} // namespace

TEST (LeftOutParameters, AStateThatLeavesAParameterOutGivesItItsDefault)
{
    struct Case
    {
        const char* instrument;
        std::function<std::unique_ptr<juce::AudioProcessor>()> make;
        const StateForm* form = &binaryXml;
    };
    const Case cases[] = {
        { "Glint12", [] { return std::make_unique<brvl_glint12::Glint12SynthAudioProcessor>(); } },
        { "RillEQ", [] { return std::make_unique<brvl_rilleq::RillEQAudioProcessor>(); } },
        { "Belltrove", [] { return std::make_unique<brvl_belltrove::BelltroveAudioProcessor>(); } },
        { "Swayband", [] { return std::make_unique<brvl_swayband::SwaybandAudioProcessor>(); } },
        { "Harmonara", [] { return std::make_unique<brvl_harmonara::HarmonaraProcessor>(); } },
        { "Binwise", [] { return std::make_unique<brvl_binwise::BinwiseAudioProcessor>(); } },
        { "Binsqueeze", [] { return std::make_unique<brvl_binsqueeze::BinsqueezeAudioProcessor>(); } },
        { "Lookwell", [] { return std::make_unique<brvl_lookwell::LookwellAudioProcessor>(); } },
        { "ShiftwellEQ", [] { return std::make_unique<brvl_shiftwelleq::ShiftwellEQAudioProcessor>(); } },
        { "Thicketon", [] { return std::make_unique<brvl_thicketon::ThicketonAudioProcessor>(); } },
        { "Tesselwave", [] { return std::make_unique<brvl_tesselwave::TranswaveAudioProcessor>(); }, &archivedXml },
    };
    // Texts the value-tree state reads as a finite number, and that number.
    struct Text
    {
        const char* text;
        float reads;
    };
    const Text readable[] = { { "", 0.0f }, { "abc", 0.0f }, { "0.5x", 0.5f }, { "5e", 5.0f } };
    const auto plainOf = [] (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); };
    const auto asHeld = [] (juce::RangedAudioParameter& p, float plain) { return p.convertFrom0to1 (p.convertTo0to1 (plain)); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.instrument);
        auto p = c.make();
        p->prepareToPlay (48000.0, 32);
        // Parameters moved off their defaults: one the state leaves out, one
        // it names without a value, one it gives "nan", one "1e39" (past the
        // float range), then one for each readable text, moved where that
        // text's number would change it.
        const auto all = rangedParameters (*p);
        std::vector<juce::RangedAudioParameter*> moved;
        auto unused = all.begin();
        auto take = [&] (std::function<bool (juce::RangedAudioParameter&)> fits) {
            for (; unused != all.end(); ++unused)
            {
                auto* parameter = *unused;
                for (float to : { parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f, 0.5f })
                {
                    parameter->setValueNotifyingHost (to);
                    if (parameter->getValue() != parameter->getDefaultValue() && fits (*parameter))
                    {
                        moved.push_back (parameter);
                        ++unused;
                        return true;
                    }
                }
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
            }
            return false;
        };
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE (take ([] (auto&) { return true; }));
        for (const auto& t : readable)
            ASSERT_TRUE (take ([&] (juce::RangedAudioParameter& q) {
                const auto reads = asHeld (q, t.reads);
                return reads != plainOf (q) && reads != q.convertFrom0to1 (q.getDefaultValue());
            })) << "no parameter for '" << t.text << "'";
        std::vector<float> held;
        for (auto* parameter : moved)
            held.push_back (parameter->getValue());

        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        auto document = c.form->read (saved);
        ASSERT_NE (document, nullptr);
        auto* state = c.form->parametersIn (*document);
        ASSERT_NE (state, nullptr);
        std::vector<juce::XmlElement*> named;
        for (auto* parameter : moved)
        {
            named.push_back (childNaming (*state, parameter->paramID));
            ASSERT_NE (named.back(), nullptr) << parameter->paramID;
        }
        state->removeChildElement (named[0], true);
        named[1]->removeAttribute ("value");
        named[2]->setAttribute ("value", "nan");
        named[3]->setAttribute ("value", "1e39");
        for (size_t i = 0; i < std::size (readable); ++i)
            named[4 + i]->setAttribute ("value", readable[i].text);
        const auto edited = c.form->write (*document);

        p->setStateInformation (edited.getData(), (int) edited.getSize());
        EXPECT_FLOAT_EQ (moved[0]->getValue(), moved[0]->getDefaultValue()) << moved[0]->paramID << " left out";
        EXPECT_FLOAT_EQ (moved[1]->getValue(), moved[1]->getDefaultValue()) << moved[1]->paramID << " without a value";
        for (size_t i : { 2u, 3u })
        {
            EXPECT_TRUE (std::isfinite (moved[i]->getValue())) << moved[i]->paramID;
            EXPECT_FLOAT_EQ (moved[i]->getValue(), held[i]) << moved[i]->paramID << " given no finite number";
        }
        for (size_t i = 0; i < std::size (readable); ++i)
        {
            auto& q = *moved[4 + i];
            EXPECT_FLOAT_EQ (plainOf (q), asHeld (q, readable[i].reads)) << q.paramID << " given '" << readable[i].text << "'";
        }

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
