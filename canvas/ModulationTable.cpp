#include "canvas/ModulationTable.h"
#include "engine/Theme.h"

#include <cmath>

ModulationTable::ModulationTable (BrimvaleZuzaderAudioProcessor& p) : processor (p) {}

ModulationTable::~ModulationTable() = default;

juce::String ModulationTable::makeSignature (const std::vector<ParamCable>& links)
{
    juce::String s;
    for (auto& l : links)
        s << juce::String (l.fromModule) << "." << l.fromSocket << ">" << juce::String (l.toModule) << "." << l.param
          << ";";
    return s;
}

void ModulationTable::refresh()
{
    const auto links = processor.paramCables;
    const auto newSignature = makeSignature (links);

    if (! hasSignature || newSignature != signature)
    {
        signature = newSignature;
        hasSignature = true;
        rows.clear();
        for (int i = 0; i < (int) links.size(); ++i)
        {
            auto row = std::make_unique<RowView> (*this, i);
            addAndMakeVisible (*row);
            rows.push_back (std::move (row));
        }
        setSize (getWidth(), (int) rows.size() * rowHeight);
        resized();
        if (onChange)
            onChange();
    }

    for (size_t i = 0; i < rows.size() && i < links.size(); ++i)
        rows[i]->updateFromLink (links[i]);
}

void ModulationTable::resized()
{
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, (int) i * rowHeight, getWidth(), rowHeight);
}

//==============================================================================
ModulationTable::RowView::RowView (ModulationTable& t, int i) : index (i), owner (t)
{
    for (auto* label : { &sourceLabel, &outputLabel, &targetLabel, &paramLabel })
    {
        label->setFont (juce::Font (12.0f));
        label->setMinimumHorizontalScale (0.7f);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    sourceLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    targetLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    outputLabel.setJustificationType (juce::Justification::centredRight);
    paramLabel.setJustificationType (juce::Justification::centredRight);

    depthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    depthSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 18);
    depthSlider.setRange (-100.0, 100.0, 1.0);
    depthSlider.setDoubleClickReturnValue (true, 25.0);
    depthSlider.onValueChange = [this] {
        auto& p = owner.processor;
        if (index < (int) p.paramCables.size())
            p.setParamCableDepth (index, (float) depthSlider.getValue() / 100.0f);
    };
    addAndMakeVisible (depthSlider);

    bipolarButton.setClickingTogglesState (true);
    bipolarButton.setTooltip ("Bipolar: the link moves the parameter both ways around its knob");
    bipolarButton.onClick = [this] {
        auto& p = owner.processor;
        if (index < (int) p.paramCables.size())
            p.setParamCableBipolar (index, bipolarButton.getToggleState());
    };
    addAndMakeVisible (bipolarButton);
}

ModulationTable::RowView::~RowView() = default;

void ModulationTable::RowView::updateFromLink (const ParamCable& link)
{
    auto& p = owner.processor;
    const auto& theme = Theme::get();

    juce::String source ("?"), output (link.fromSocket), target ("?"), param (link.param);

    const ModuleInstance* sourceModule = nullptr;
    for (auto& m : p.modules)
        if (m != nullptr && m->id == link.fromModule)
        {
            sourceModule = m.get();
            break;
        }
    if (sourceModule != nullptr && sourceModule->info != nullptr)
    {
        source = sourceModule->info->name;
        for (auto* port : sourceModule->info->getOutputs())
            if (port->id == link.fromSocket)
            {
                output = port->name;
                break;
            }
    }

    for (auto& m : p.modules)
        if (m != nullptr && m->id == link.toModule)
        {
            if (m->info != nullptr)
            {
                target = m->info->name;
                if (auto* info = m->info->findParam (link.param))
                    param = info->name;
            }
            break;
        }

    if (sourceModule != nullptr)
    {
        if ((sourceModule->colour >> 24) != 0)
            rowColour = juce::Colour (sourceModule->colour);
        else if (sourceModule->info != nullptr)
            rowColour = sourceModule->info->getEffectiveColour();
        polarityLock = sourceModule->module != nullptr && sourceModule->module->hasAbsoluteOutputs();
    }

    sourceLabel.setText (source, juce::dontSendNotification);
    outputLabel.setText (output, juce::dontSendNotification);
    targetLabel.setText (target, juce::dontSendNotification);
    paramLabel.setText (param, juce::dontSendNotification);
    sourceLabel.setTooltip (source + " - " + output);
    targetLabel.setTooltip (target + " - " + param);

    const auto text = theme.textColourOn (theme.activeColour (ThemeColour::sidebar), 0.6f);
    sourceLabel.setColour (juce::Label::textColourId, text);
    targetLabel.setColour (juce::Label::textColourId, text);
    outputLabel.setColour (juce::Label::textColourId, text.withAlpha ((juce::uint8) 153));
    paramLabel.setColour (juce::Label::textColourId, text.withAlpha ((juce::uint8) 153));
    depthSlider.setColour (juce::Slider::trackColourId, rowColour.withAlpha ((juce::uint8) 217));
    depthSlider.setColour (juce::Slider::backgroundColourId, text.withAlpha ((juce::uint8) 20));
    depthSlider.setColour (juce::Slider::textBoxTextColourId, text);
    depthSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    bipolarButton.setColour (juce::TextButton::buttonColourId, text.withAlpha ((juce::uint8) 20));
    bipolarButton.setColour (juce::TextButton::buttonOnColourId, rowColour);
    bipolarButton.setColour (juce::TextButton::textColourOffId, text.withAlpha ((juce::uint8) 153));
    bipolarButton.setColour (juce::TextButton::textColourOnId, theme.glass
                                                                   ? juce::Colours::white.withAlpha ((juce::uint8) 240)
                                                                   : theme.textColourOn (rowColour, 0.33f));

    if (! depthSlider.isMouseButtonDown())
        depthSlider.setValue (std::round (link.depth * 100.0), juce::dontSendNotification);

    bipolarButton.setToggleState (link.bipolar && ! polarityLock, juce::dontSendNotification);
    bipolarButton.setEnabled (! polarityLock);
    bipolarButton.setAlpha (polarityLock ? 0.35f : 1.0f);
    repaint();
}

void ModulationTable::RowView::resized()
{
    auto area = getLocalBounds().reduced (4, 2);
    auto line1 = area.removeFromTop (17);
    sourceLabel.setBounds (line1.removeFromLeft (line1.getWidth() / 2));
    outputLabel.setBounds (line1);
    auto line2 = area.removeFromTop (17);
    targetLabel.setBounds (line2.removeFromLeft (line2.getWidth() / 2));
    paramLabel.setBounds (line2);
    auto line3 = area.removeFromTop (20);
    bipolarButton.setBounds (line3.removeFromRight (30));
    line3.removeFromRight (4);
    depthSlider.setBounds (line3);
}

void ModulationTable::RowView::paint (juce::Graphics& g)
{
    g.setColour (rowColour.withAlpha (0.14f));
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f);
    g.setColour (rowColour);
    g.fillRect (juce::Rectangle<float> (1.0f, 3.0f, 2.0f, (float) getHeight() - 6.0f));
}
