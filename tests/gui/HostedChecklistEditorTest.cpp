// Every hosted card whose processor has an editor opens it in the card's
// full-size view, where it draws itself, and takes it back.

#include "GuiTestSupport.h"

#include "engine/HostedPlugins.h"

using namespace brimvale::test;

namespace
{
// The sub-instruments registered at start-up, one case each, so that the
// runner spreads them.
std::vector<juce::String> hostedProcessorIds()
{
    std::vector<juce::String> ids;
    for (const auto& entry : brimvale::plugins::getHostedProcessorFactoryMap())
        ids.push_back (entry.first);
    return ids;
}

std::string nameOf (const ::testing::TestParamInfo<juce::String>& info)
{
    juce::String name;
    for (auto c : info.param)
        name << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("_"));
    return name.toStdString();
}

class HostedChecklistEditorOf : public ::testing::TestWithParam<juce::String>
{
};

TEST (HostedChecklistEditor, EverySubInstrumentIsWalked)
{
    int withEditor = 0;
    for (const auto& id : hostedProcessorIds())
        if (auto processor = brimvale::plugins::createHostedProcessor (id, 48000.0); processor != nullptr && processor->hasEditor())
            ++withEditor;
    EXPECT_GE (withEditor, 40) << "every sub-instrument was walked";
}

TEST_P (HostedChecklistEditorOf, EveryHostedEditorOpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editors are components on screen");
    const auto& id = GetParam();
    auto processor = brimvale::plugins::createHostedProcessor (id, 48000.0);
    ASSERT_NE (processor, nullptr) << id;
    // A processor without an editor has no full-size view to open.
    if (! processor->hasEditor())
        return;
    SCOPED_TRACE (id.toStdString());
    processor.reset();
    const auto typeId = "plugin." + id;
    expectFullSizeViewShows (typeId.toRawUTF8());
}

INSTANTIATE_TEST_SUITE_P (HostedChecklistEditor, HostedChecklistEditorOf, ::testing::ValuesIn (hostedProcessorIds()), nameOf);
} // namespace
