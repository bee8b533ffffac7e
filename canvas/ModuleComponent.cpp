#include "canvas/ModuleComponent.h"
#include "canvas/PatchCanvas.h"
#include "editor/LookAndFeels.h"
#include "engine/HostedPlugins.h"
#include "hosting/PluginEditorLender.h"

#include <map>

namespace
{
int clampedSpan (const ParamInfo& p) { return juce::jlimit (1, 5, p.rowSpan); }

std::vector<const PortInfo*> shownPorts (const ModuleInfo& info, int direction)
{
    std::vector<const PortInfo*> out;
    for (auto& port : info.ports)
        if (port.direction == direction && ! port.hidden)
            out.push_back (&port);
    return out;
}

juce::Colour cardColour (const ModuleInstance* instance, const ModuleInfo* info)
{
    if (instance != nullptr && (instance->colour >> 24) != 0)
        return juce::Colour (instance->colour);
    return info != nullptr ? info->getEffectiveColour() : juce::Colour (0xff808080);
}

// The bands of controls: one per column index, in column order.
std::map<int, std::vector<const ParamInfo*>> bandsOf (const ModuleInfo& info)
{
    std::map<int, std::vector<const ParamInfo*>> bands;
    for (auto& p : info.params)
        if (! p.hidden)
            bands[p.column].push_back (&p);
    return bands;
}
} // namespace

juce::Component* ModuleComponent::Control::component() const
{
    if (slider != nullptr)
        return slider.get();
    if (choice != nullptr)
        return choice.get();
    return button.get();
}

ModuleComponent::ModuleComponent (BrimvaleZuzaderAudioProcessor& p, PatchCanvas& c, int id)
    : moduleId (id), processor (p), canvas (c)
{
    auto* instance = findInstance();
    info = instance != nullptr ? instance->info : nullptr;

    if (instance != nullptr && instance->module != nullptr)
    {
        extraContent = instance->module->createExtraContentComponent();
        if (extraContent != nullptr)
        {
            addAndMakeVisible (*extraContent);
            if (auto* listener = dynamic_cast<brimvale::ExtraContentParamListener*> (extraContent.get()))
            {
                juce::Component::SafePointer<ModuleComponent> self (this);
                listener->refreshAllControls = [self] {
                    if (self != nullptr)
                        self->refreshControls (false);
                };
                listener->refreshControlsExceptHeld = [self] {
                    if (self != nullptr)
                        self->refreshControls (true);
                };
            }
        }
    }

    buildControls();
    refreshControls (false);

    if (instance != nullptr && instance->module != nullptr)
    {
        auto* module = instance->module.get();
        juce::String action;
        if (auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (module))
        {
            if (auto* entry = brimvale::plugins::findPluginEntry (card->getPluginId());
                entry != nullptr && entry->patchConverter)
                action = "Split";
        }
        else if (dynamic_cast<brimvale::plugins::randompreset::PluginPresetHolder*> (module) != nullptr)
            action = "Full Card";
        if (action.isNotEmpty())
        {
            actionButton = std::make_unique<juce::TextButton> (action);
            actionButton->onClick = [this] { runCardAction(); };
            addAndMakeVisible (*actionButton);
        }
    }
    applyThemeLook();

    int height = titleHeight + portsHeight() + controlsHeight() + 8;
    int width = info != nullptr ? estimateWidth (*info, instance != nullptr ? instance->module.get() : nullptr) : 250;
    if (extraContent != nullptr && instance != nullptr && instance->module != nullptr)
        height += juce::jmax (0, instance->module->getExtraContentHeight()) + 4;
    setSize (width, height);
}

ModuleComponent::~ModuleComponent()
{
    for (auto& control : controls)
        if (auto* comp = control.component())
            comp->setLookAndFeel (nullptr);
    if (actionButton != nullptr)
        actionButton->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

ModuleInstance* ModuleComponent::findInstance() const { return processor.findModule (moduleId); }

int ModuleComponent::estimateWidth (const ModuleInfo& info, const brimvale::SynthModule* module)
{
    std::map<int, int> columnTotals;
    for (auto& p : info.params)
        if (! p.hidden)
            columnTotals[p.column] += clampedSpan (p);
    int rows = 5;
    for (auto& [column, total] : columnTotals)
        rows = juce::jmax (rows, total);

    int extra = module != nullptr ? module->getExtraContentWidth() : 0;
    if (extra < 250)
        extra = 250;
    return juce::jmax (extra, 46 * rows + 20);
}

void ModuleComponent::buildControls()
{
    if (info == nullptr)
        return;

    for (auto& p : info->params)
    {
        if (p.hidden)
            continue;
        Control control;
        control.param = &p;
        const ParamInfo* param = &p;

        if (p.type == ParamInfo::choice)
        {
            control.choice = std::make_unique<juce::ComboBox> (p.name);
            for (int i = 0; i < p.options.size(); ++i)
                control.choice->addItem (p.options[i], i + 1);
            auto* raw = control.choice.get();
            control.choice->onChange = [this, param, raw] {
                if (! updating && raw->getSelectedId() > 0)
                    sendValue (*param, (float) (raw->getSelectedId() - 1));
            };
        }
        else if (p.type == ParamInfo::button)
        {
            control.button = std::make_unique<juce::TextButton> (p.name);
            control.button->onClick = [this, param] {
                if (auto* instance = findInstance(); instance != nullptr && instance->module != nullptr)
                    instance->module->buttonPressed (param->id);
            };
        }
        else
        {
            auto slider =
                std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
            slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, cellWidth - 2, 14);
            const double lo = p.min, hi = juce::jmax (p.max, p.min + 1.0e-6f);
            double interval = p.interval > 0.0f ? p.interval : (p.type == ParamInfo::stepped ? 1.0 : 0.0);
            if (p.logarithmic && lo > 0.0)
            {
                juce::NormalisableRange<double> range (
                    lo, hi, [] (double a, double b, double t) { return a * std::pow (b / a, t); },
                    [] (double a, double b, double v) { return std::log (v / a) / std::log (b / a); });
                range.interval = interval;
                slider->setNormalisableRange (range);
            }
            else
                slider->setRange (lo, hi, interval);
            slider->setDoubleClickReturnValue (true, p.defaultValue);
            const int decimals = p.getDisplayDecimals();
            const juce::String unit = p.unit;
            auto toText = p.valueToText;
            slider->textFromValueFunction = [toText, decimals, unit] (double v) {
                if (toText)
                    return toText (v);
                return juce::String (v, decimals) + (unit.isNotEmpty() ? " " + unit : juce::String());
            };
            if (p.textToValue)
                slider->valueFromTextFunction = p.textToValue;
            slider->updateText();
            auto* raw = slider.get();
            slider->onValueChange = [this, param, raw] {
                if (! updating)
                    sendValue (*param, (float) raw->getValue());
            };
            control.slider = std::move (slider);
        }

        if (auto* comp = control.component())
            addAndMakeVisible (comp);
        controls.push_back (std::move (control));
    }
}

void ModuleComponent::runCardAction()
{
    // The action rebuilds every card, this one included: run it once this
    // button's click has been handled.
    juce::Component::SafePointer<PatchCanvas> safeCanvas (&canvas);
    auto* p = &processor;
    const int id = moduleId;
    juce::MessageManager::callAsync ([safeCanvas, p, id] {
        if (safeCanvas == nullptr)
            return;
        auto* instance = p->findModule (id);
        if (instance == nullptr || instance->module == nullptr)
            return;
        if (dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) != nullptr)
        {
            const auto name = p->explodeToPatch (id);
            if (name.isNotEmpty())
                p->patchName = name;
        }
        else
            p->replaceWithPluginCard (id);
        safeCanvas->rebuildCards();
    });
}

void ModuleComponent::sendValue (const ParamInfo& param, float value)
{
    processor.setModuleParameter (moduleId, param.id, value);
    if (param.rebuildsGraph)
        processor.rebuildProcessGraph();
}

void ModuleComponent::refreshControlsFromModule() { refreshControls (false); }

void ModuleComponent::refreshControls (bool exceptHeld)
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->module == nullptr)
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);
    for (auto& control : controls)
    {
        const float value = instance->module->getKnobValue (control.param->id);
        if (control.slider != nullptr)
        {
            if (! (exceptHeld && control.slider->isMouseButtonDown()))
                control.slider->setValue (value, juce::dontSendNotification);
        }
        else if (control.choice != nullptr)
            control.choice->setSelectedId (juce::roundToInt (value) + 1, juce::dontSendNotification);
    }
    repaint();
}

void ModuleComponent::applyThemeLook()
{
    const auto& theme = Theme::get();
    juce::LookAndFeel* look = nullptr;
    if (theme.skeuomorphic)
        look = &brimvale::shutdownSafe<SkeuoLookAndFeel>();
    else if (theme.glass)
        look = &brimvale::shutdownSafe<GlassLookAndFeel>();

    const auto colour = cardColour (findInstance(), info);
    for (auto& control : controls)
    {
        if (auto* comp = control.component())
            if (&comp->getLookAndFeel() != look || look == nullptr)
                comp->setLookAndFeel (look);
        if (control.slider != nullptr)
        {
            control.slider->setColour (juce::Slider::rotarySliderFillColourId, colour);
            control.slider->setColour (juce::Slider::thumbColourId, colour.brighter (0.4f));
        }
    }
    repaint();
}

int ModuleComponent::portsHeight() const
{
    if (info == nullptr)
        return 0;
    const auto rows =
        juce::jmax (shownPorts (*info, PortInfo::input).size(), shownPorts (*info, PortInfo::output).size());
    return rows > 0 ? (int) rows * portRowHeight + 4 : 0;
}

int ModuleComponent::controlsHeight() const
{
    return info != nullptr ? (int) bandsOf (*info).size() * controlRowHeight : 0;
}

void ModuleComponent::resized()
{
    if (actionButton != nullptr)
        actionButton->setBounds (getWidth() - 84, 3, 78, titleHeight - 6);
    if (info == nullptr)
        return;

    const int top = titleHeight + portsHeight();
    int band = 0;
    for (auto& [column, params] : bandsOf (*info))
    {
        int x = 10;
        for (auto* p : params)
        {
            const int w = clampedSpan (*p) * cellWidth;
            for (auto& control : controls)
                if (control.param == p)
                    if (auto* comp = control.component())
                    {
                        const juce::Rectangle<int> cell (x, top + band * controlRowHeight + 14, w,
                                                         controlRowHeight - 16);
                        if (control.slider != nullptr)
                            comp->setBounds (cell.withSizeKeepingCentre (juce::jmin (w, cellWidth), cell.getHeight()));
                        else
                            comp->setBounds (cell.reduced (2, (cell.getHeight() - 22) / 2));
                    }
            x += w;
        }
        ++band;
    }

    if (extraContent != nullptr)
        if (auto* instance = findInstance(); instance != nullptr && instance->module != nullptr)
            extraContent->setBounds (
                4, top + controlsHeight() + 4,
                juce::jmax (0, juce::jmin (getWidth() - 8, instance->module->getExtraContentWidth())),
                juce::jmax (0, instance->module->getExtraContentHeight()));
}

juce::Point<float> ModuleComponent::getInputPosition (const juce::String& portId) const
{
    if (info != nullptr)
    {
        const auto ports = shownPorts (*info, PortInfo::input);
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i]->id == portId)
                return { 0.0f, (float) titleHeight + 2.0f + (float) portRowHeight * ((float) i + 0.5f) };
    }
    return { 0.0f, (float) titleHeight / 2.0f };
}

juce::Point<float> ModuleComponent::getOutputPosition (const juce::String& portId) const
{
    if (info != nullptr)
    {
        const auto ports = shownPorts (*info, PortInfo::output);
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i]->id == portId)
                return { (float) getWidth(), (float) titleHeight + 2.0f + (float) portRowHeight * ((float) i + 0.5f) };
    }
    return { (float) getWidth(), (float) titleHeight / 2.0f };
}

juce::Point<float> ModuleComponent::getParamPosition (const juce::String& paramId) const
{
    for (auto& control : controls)
        if (control.param->id == paramId)
            if (auto* comp = control.component())
                return comp->getBounds().getCentre().toFloat();
    return { (float) getWidth() / 2.0f, (float) titleHeight / 2.0f };
}

void ModuleComponent::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    auto* instance = findInstance();
    const auto colour = cardColour (instance, info);
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    const bool selected = canvas.selectedModule == moduleId
                          || std::find (canvas.regionSelection.begin(), canvas.regionSelection.end(), moduleId)
                                 != canvas.regionSelection.end();

    auto body = theme.activeColour (ThemeColour::background).interpolatedWith (colour, 0.12f).darker (0.35f);
    if (theme.glass)
        body = juce::Colours::white.withAlpha ((juce::uint8) 0x2a);
    else if (theme.skeuomorphic)
        body = juce::Colour (0xff2a2e36);
    g.setColour (body);
    g.fillRoundedRectangle (area, 6.0f);

    const auto title = area.withHeight ((float) titleHeight);
    g.setColour (colour);
    g.fillRoundedRectangle (title, 6.0f);
    g.fillRect (title.withTrimmedTop (title.getHeight() / 2.0f));

    g.setColour (theme.textColourOn (colour, 0.6f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    juce::String name = info != nullptr ? info->name : juce::String ("Missing module");
    if (instance != nullptr && instance->module != nullptr)
        if (auto subtitle = instance->module->getSubtitle(); subtitle.isNotEmpty())
            name << " - " << subtitle;
    g.drawText (name, title.reduced (8.0f, 0.0f), juce::Justification::centredLeft, true);

    const auto textColour = theme.textColourOn (body, 0.6f);
    if (info != nullptr)
    {
        g.setFont (juce::Font (11.0f));
        const auto inputs = shownPorts (*info, PortInfo::input), outputs = shownPorts (*info, PortInfo::output);
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const auto pos = getInputPosition (inputs[i]->id);
            g.setColour (colour);
            g.fillEllipse (pos.x, pos.y - 4.0f, 8.0f, 8.0f);
            g.setColour (textColour.withAlpha (0.85f));
            g.drawText (inputs[i]->name,
                        juce::Rectangle<float> (12.0f, pos.y - 7.0f, area.getWidth() / 2.0f - 14.0f, 14.0f),
                        juce::Justification::centredLeft, true);
        }
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            const auto pos = getOutputPosition (outputs[i]->id);
            g.setColour (colour);
            g.fillEllipse (pos.x - 8.0f, pos.y - 4.0f, 8.0f, 8.0f);
            g.setColour (textColour.withAlpha (0.85f));
            g.drawText (
                outputs[i]->name,
                juce::Rectangle<float> (area.getWidth() / 2.0f, pos.y - 7.0f, area.getWidth() / 2.0f - 12.0f, 14.0f),
                juce::Justification::centredRight, true);
        }

        g.setFont (juce::Font (10.0f));
        g.setColour (textColour.withAlpha (0.75f));
        for (auto& control : controls)
            if (auto* comp = control.component(); comp != nullptr && control.button == nullptr)
                g.drawText (control.param->name,
                            comp->getBounds().withY (comp->getY() - 13).withHeight (12).expanded (4, 0),
                            juce::Justification::centred, true);
    }

    g.setColour (selected ? juce::Colours::white : colour.withAlpha (0.6f));
    g.drawRoundedRectangle (area, 6.0f, selected ? 2.0f : 1.0f);
}

void ModuleComponent::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    dragStartPosition = canvas.getLocalPoint (this, e.position).roundToInt();
    canvas.cardPressed (*this, e);
}

void ModuleComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (canvas.isMoveOnly())
        return;
    const auto now = canvas.getLocalPoint (this, e.position).roundToInt();
    const auto offset = now - dragStartPosition;
    if (! dragging && offset.getDistanceFromOrigin() < 3)
        return;
    dragging = true;
    const float z = juce::jmax (0.1f, canvas.zoom);
    canvas.cardDragged (*this, { juce::roundToInt ((float) offset.x / z), juce::roundToInt ((float) offset.y / z) });
}

void ModuleComponent::mouseUp (const juce::MouseEvent&)
{
    if (dragging)
        canvas.cardReleased (*this);
    dragging = false;
}

void ModuleComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.position.y > (float) titleHeight)
        return;
    if (auto* lender = dynamic_cast<brimvale::plugins::PluginEditorLender*> (extraContent.get()))
        if (lender->canLend() && canvas.onOpenFullView)
            canvas.onOpenFullView (moduleId);
}
