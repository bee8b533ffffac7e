#include "editor/MutatorPanel.h"
#include "engine/Theme.h"

MutatorPanel::MutatorPanel (BrimvaleZuzaderAudioProcessor& p, PatchCanvas& c) : processor (p), canvas (c)
{
    juce::ignoreUnused (canvas);
}

MutatorPanel::~MutatorPanel() = default;

juce::Array<juce::Button*> MutatorPanel::getButtons() { return {}; }

void MutatorPanel::applyLook (bool, juce::Colour, juce::Colour) { repaint(); }

void MutatorPanel::pushUndoSnapshot()
{
    std::map<int, std::vector<float>> values;
    for (auto& m : processor.modules)
        if (m != nullptr && m->module != nullptr)
            values[m->id] = m->module->knobs;
    undoSnapshots.push_back (std::move (values));
    constexpr size_t maxSnapshots = 32;
    if (undoSnapshots.size() > maxSnapshots)
        undoSnapshots.erase (undoSnapshots.begin());
}

void MutatorPanel::mutateBy (float amount)
{
    if (! (amount > 0.0f))
        return;
    const BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
    for (auto& m : processor.modules)
    {
        if (m == nullptr || m->module == nullptr || m->info == nullptr || m->info->category == 0)
            continue;
        const auto& type = m->info->id;
        if (type == "util.pianoroll" || type == "util.spectrogram" || type == "util.spectrumcompare")
            continue;
        for (auto& param : m->info->params)
        {
            if (param.noMutation || param.hidden || param.type == ParamInfo::button || param.rebuildsGraph
                || param.id == "outTrim")
                continue;
            const float value = m->module->getKnobValue (param.id);
            const float span = (param.max - param.min) * amount * 0.5f;
            processor.setModuleParameter (m->id, param.id, value + span * (random.nextFloat() * 2.0f - 1.0f));
        }
    }
}

void MutatorPanel::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto background = theme.activeColour (ThemeColour::sidebar);
    g.setColour (background.withAlpha ((juce::uint8) 0xcc));
    g.fillAll();
    g.setColour (theme.textColourOn (background, 0.6f).withAlpha (0.6f));
    g.setFont (juce::Font (13.0f));
    g.drawText ("Mutator", getLocalBounds().reduced (10, 0), juce::Justification::centredLeft, true);
}
