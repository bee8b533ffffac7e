// Every hosted sub-instrument whose state is XML (JUCE's binary form or
// text): lying "base64:" attributes in it, which JUCE's value tree would
// decode at whatever size their text claims, are dropped. The restore throws
// nothing and leaves every parameter finite.

#include "engine/HostedPlugins.h"
#include "engine/PatchFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST (HostedStates, LyingBinaryAttributesAreDroppedByEverySubInstrument)
{
    int checked = 0;
    for (const auto& entry : brimvale::plugins::getHostedProcessorFactoryMap())
    {
        const auto& id = entry.first;
        auto reference = brimvale::plugins::createHostedProcessor (id, 48000.0);
        if (reference == nullptr)
            continue;
        juce::MemoryBlock state;
        reference->getStateInformation (state);
        const bool binary = state.getSize() >= 8 && std::memcmp (state.getData(), "VC2!", 4) == 0;
        auto xml = binary ? parseBinaryXmlSafely (state.getData(), state.getSize())
                          : parseXmlSafely (textFromUntrustedBytes (state.getData(), state.getSize()));
        if (xml == nullptr)
            continue; // a state of a form of its own
        for (auto* element : { xml.get(), xml->getFirstChildElement() })
            if (element != nullptr && ! element->isTextElement())
            {
                element->setAttribute (juce::String ("base64:lie"), "-1.AAAA");
                element->setAttribute (juce::String ("base64:big"), "2000000000.AAAA");
            }
        juce::MemoryBlock hostile;
        if (binary)
            juce::AudioProcessor::copyXmlToBinary (*xml, hostile);
        else
        {
            const auto text = xml->toString();
            hostile.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        auto p = brimvale::plugins::createHostedProcessor (id, 48000.0);
        ASSERT_NE (p, nullptr) << id;
        EXPECT_NO_THROW (p->setStateInformation (hostile.getData(), (int) hostile.getSize())) << id;
        for (auto* parameter : p->getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << id;
        ++checked;
    }
    EXPECT_GE (checked, 5) << "the XML states of the sub-instruments were walked";
}
