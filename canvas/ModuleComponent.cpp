/*
 * Lays out one module's card on the canvas and answers where its sockets and parameters are. The
 * card holds the module's id and looks the instance up again for each operation; flags such as
 * collapsed and showGraph live in that instance. layoutContent() is the centre: a measuring pass
 * returns the height, then an applying pass places sockets, captions, controls, extra content and
 * graph. Hit tests and cable anchors read what the last applying pass stored, so a change to the
 * flags or to the graph view must be followed by relayout().
 */
#include "canvas/ModuleComponent.h"

#include "engine/CardMetrics.h"
#include "canvas/FilterCurve.h"
#include "canvas/PatchCanvas.h"
#include "canvas/TapGraphs.h"

#include <cmath>

namespace
{
// The result points into info.ports and is valid only as long as that list is. Declaration order
// is kept and becomes the order of the sockets from top to bottom.
std::vector<const PortInfo*> visiblePorts (const ModuleInfo& info, int direction)
{
    std::vector<const PortInfo*> result;
    for (auto& p : info.ports)
        if (p.direction == direction && ! p.hidden)
            result.push_back (&p);
    return result;
}

int clampSpan (int span) { return brimvale::cardControlSpan (span); }
} // namespace

//==============================================================================
ModuleComponent::ModuleComponent (BrimvaleZuzaderAudioProcessor& p, PatchCanvas& c, int id)
    : moduleId (id), processor (p), canvas (c)
{
    buildControls();
    applyStyle();
    // The measuring pass gives the height without moving any control. The applying pass at the end
    // of the constructor then does the placing.
    setSize (cardWidth(), layoutContent (false));
    if (auto* instance = findInstance())
        setTopLeftPosition (instance->x, instance->y);
    setTransformFromCanvas();
    layoutContent (true);
}

ModuleComponent::~ModuleComponent()
{
    // The look and feel is detached before the controls die, because JUCE requires that no
    // component still refers to one when it is destroyed.
    for (auto& control : controls)
        if (auto* component = control.component())
            component->setLookAndFeel (nullptr);
    graphView.reset();
    extraContent.reset();
    controls.clear();
}

// Null when the processor has no module with this id. The result is not kept in a member, so
// removing the module leaves no stale pointer in the card.
ModuleInstance* ModuleComponent::findInstance() const { return processor.findModule (moduleId); }

// Null in two cases: the instance is missing, or it exists without a module object.
brimvale::SynthModule* ModuleComponent::findModuleObject() const
{
    auto* instance = findInstance();
    return instance != nullptr ? instance->module.get() : nullptr;
}

// Pan and zoom act through the transform alone. The card's own bounds stay in canvas units, which
// is why socket and anchor positions can be built from getPosition().
void ModuleComponent::setTransformFromCanvas() { setTransform (canvas.getViewTransform()); }

//==============================================================================
int ModuleComponent::estimateWidth (const ModuleInfo& info, const brimvale::SynthModule* module)
{
    return brimvale::measureCardWidth (info, module);
}

int ModuleComponent::gridColumns() const
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return 5;
    return brimvale::cardGridColumns (*instance->info);
}

int ModuleComponent::cardWidth() const
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return defaultWidth;
    return estimateWidth (*instance->info, instance->module.get());
}

bool ModuleComponent::isCollapsed() const
{
    auto* instance = findInstance();
    return instance != nullptr && instance->collapsed;
}

bool ModuleComponent::isParamVisible (const ParamInfo& param) const
{
    return brimvale::isCardParamShown (param, findModuleObject());
}

// With apply false this only returns a height; with apply true it places everything. The card is
// sized from measureCardHeight(), while the steps of y below decide where things land. The two
// must agree, so a row height or gap changed here has to change there too, or the content is cut
// off or leaves a gap.
int ModuleComponent::layoutContent (bool apply)
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return missingModuleHeight;
    const auto& info = *instance->info;

    // Measuring: the same rule the patch generators lay their cards out by.
    if (! apply)
        return brimvale::measureCardHeight (info, instance->module.get(), instance->collapsed,
                                            extraContent != nullptr, graphView != nullptr);

    const int w = cardWidth();
    const auto inputs = visiblePorts (info, PortInfo::input);
    const auto outputs = visiblePorts (info, PortInfo::output);
    const int n = (int) juce::jmax (inputs.size(), outputs.size());
    // The side with more ports sets the height of the port area, with 10 pixels to spare and a
    // lower limit for modules with few ports.
    const int e = juce::jmax (portAreaMinimum, socketPitch * n + 10);
    // Kept for getParamAnchor(), which needs it for parameters that have no place on the card.
    portAreaHeight = e;

    if (apply)
    {
        // The list is rebuilt in each applying pass, so a CardSocket pointer from findSocket() or
        // socketAt() must not be held across a layout.
        sockets.clear();
        auto place = [&] (const std::vector<const PortInfo*>& side, bool isInput) {
            const int m = (int) side.size();
            for (int i = 0; i < m; ++i)
            {
                // Each side is centred in the port area. With 2 inputs against 4 outputs, the
                // first input sits one socketPitch lower than the first output. The 15 moves from
                // the top of the slot to the socket's centre.
                const int y = headerHeight + (e - socketPitch * m) / 2 + socketPitch * i + 15;
                sockets.push_back ({ side[(size_t) i]->id,
                                     isInput,
                                     side[(size_t) i]->kind,
                                     { isInput ? socketInset : w - socketInset, y } });
            }
        };
        place (inputs, true);
        place (outputs, false);
    }

    int y = headerHeight + e + 2;

    // The sockets are already placed at this point, so cables keep their ends on a collapsed card.
    // Controls, extra content and graph are hidden but not destroyed, and the next expanded pass
    // shows them again.
    if (instance->collapsed)
    {
        if (apply)
        {
            for (auto& control : controls)
            {
                control.visible = false;
                control.component()->setVisible (false);
            }
            if (extraContent != nullptr)
                extraContent->setVisible (false);
            if (graphView != nullptr)
                graphView->setVisible (false);
        }
        return y + 6;
    }

    const int cw = w - 20;
    if (apply)
    {
        if (extraContent != nullptr)
            extraContent->setVisible (true);
        sectionLabels.clear();
    }

    // Visibility is worked out once per pass; the measuring pass must not
    // touch the controls' flags.
    std::vector<char> visible (controls.size());
    for (size_t i = 0; i < controls.size(); ++i)
        visible[i] = isParamVisible (*controls[i].param) ? 1 : 0;

    // A width of 300 over 5 columns gives units of 60, so a control with span 2 is 120 wide. The
    // lower limit of 1 guards the division.
    const int unit = cw / juce::jmax (1, gridColumns());
    bool first = true;
    int previousRow = 0;
    // The field named column is used as the row number here. Each turn takes the lowest number
    // above the previous row that has a visible control, so gaps cost no space: 0, 2, 2, 5 gives
    // the three rows 0, 2 and 5. The loop ends when no such number is left.
    for (;;)
    {
        bool found = false;
        int row = 0;
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const int r = controls[i].param->column;
            // The first flag lets the opening turn accept any number. Since previousRow starts at
            // 0, row 0 would otherwise never be picked.
            if (visible[i] && (first || r > previousRow) && (! found || r < row))
            {
                row = r;
                found = true;
            }
        }
        if (! found)
            break;
        first = false;
        previousRow = row;

        bool holdsKnob = false, holdsRange = false, holdsList = false, hasMembers = false;
        for (size_t i = 0; i < controls.size(); ++i)
        {
            auto& control = controls[i];
            if (control.param->column != row)
                continue;
            if (apply)
            {
                control.visible = visible[i] != 0;
                control.component()->setVisible (control.visible);
            }
            if (! visible[i])
                continue;
            hasMembers = true;
            const int type = control.param->type;
            holdsKnob = holdsKnob || type == ParamInfo::continuous || type == ParamInfo::stepped;
            holdsRange = holdsRange || type == ParamInfo::rangeEnd;
            holdsList = holdsList || (type == ParamInfo::choice && control.param->name.isNotEmpty());
        }

        if (hasMembers)
        {
            auto title = info.columnTitles.find (row);
            if (title != info.columnTitles.end())
            {
                if (apply)
                    sectionLabels.push_back ({ y, title->second });
                y += 20;
            }
        }

        // The tallest kind in a row sets its height. A named list in a range row still fits into
        // 40, as it starts at y + 16 and is 24 high.
        const int t = holdsKnob ? 82 : holdsRange ? 40 : holdsList ? 46 : 32;
        int x = gridMargin;
        for (size_t i = 0; i < controls.size(); ++i)
        {
            auto& control = controls[i];
            if (control.param->column != row || ! visible[i])
                continue;
            const int span = clampSpan (control.param->rowSpan);
            const int I = unit * span;
            const int type = control.param->type;
            if (apply)
            {
                if (type == ParamInfo::rangeEnd || type == ParamInfo::continuous || type == ParamInfo::stepped)
                {
                    // The caption takes the top 14 pixels and the control starts 1 pixel below it.
                    // In a knob row that leaves 82 - 16 = 66 pixels, ending at y + 81.
                    control.captionBounds = { x, y, I, 14 };
                    control.component()->setBounds (x + 1, y + 15, juce::jmax (I - 2, 0), t - 16);
                }
                else if (type == ParamInfo::choice && control.param->name.isNotEmpty())
                {
                    control.captionBounds = { x, y, I, 14 };
                    // Beside knobs the list is centred and lowered by 6 to allow for the captions:
                    // 6 + (82 - 24) / 2 puts it at y + 35. Without knobs it sits right under its
                    // own caption.
                    const int cy = holdsKnob ? y + 6 + (t - 24) / 2 : y + 16;
                    control.component()->setBounds (x + 3, cy, I - 6, 24);
                }
                else
                {
                    // Controls without a caption get empty caption bounds. In a plain row of 32
                    // they start at y + 4; beside knobs they start at y + 35, level with the
                    // lists.
                    control.captionBounds = {};
                    control.component()->setBounds (x + 3, y + (t - 24) / 2 + (holdsKnob ? 6 : 0), I - 6, 24);
                }
            }
            x += I;
        }
        y += t + 2;
    }

    if (apply)
    {
        // The row loop never visits a row whose controls are all hidden, so those controls would
        // stay on screen from an earlier layout without this sweep.
        for (size_t i = 0; i < controls.size(); ++i)
        {
            if (! visible[i])
            {
                controls[i].visible = false;
                controls[i].component()->setVisible (false);
            }
        }
    }

    if (instance->module != nullptr && extraContent != nullptr)
    {
        if (info.extraContentTitle.isNotEmpty())
        {
            if (apply)
                sectionLabels.push_back ({ y, info.extraContentTitle });
            y += 20;
        }
        // The module itself decides how tall its extra content is, so a change of that height
        // shows only after the next relayout().
        const int h = instance->module->getExtraContentHeight();
        if (apply)
            extraContent->setBounds (gridMargin, y, cw, h);
        y += h + 4;
    }

    if (graphView != nullptr)
    {
        if (apply)
        {
            graphView->setVisible (true);
            graphView->setBounds (gridMargin, y + 2, cw, graphViewHeight);
        }
        // A fixed step, counted whenever a graph view exists. This is why toggleGraph() creates or
        // deletes the view before it calls relayout().
        y += 110;
    }

    return y + 8;
}

// Measure, resize, then place. The canvas is repainted as well because socket positions and card
// size may have moved.
void ModuleComponent::relayout()
{
    const int h = layoutContent (false);
    setBounds (getX(), getY(), cardWidth(), h);
    layoutContent (true);
    repaint();
    canvas.repaint();
}

//==============================================================================
const CardSocket* ModuleComponent::findSocket (const juce::String& portId, bool isInput) const
{
    // Direction is compared along with the id, so an input and an output may share an id.
    for (auto& s : sockets)
        if (s.portId == portId && s.isInput == isInput)
            return &s;
    return nullptr;
}

juce::Point<int> ModuleComponent::getSocketPosition (const juce::String& portId, bool isInput) const
{
    if (auto* s = findSocket (portId, isInput))
        return getPosition() + s->centre;
    // For a port without a socket, such as a hidden one, the centre of the card stands in.
    return getBounds().getCentre();
}

const CardSocket* ModuleComponent::socketAt (juce::Point<int> p) const
{
    // Takes a point in the card's own coordinates. An offset of (8, 12) is about 14.4 away and
    // hits; (9, 12) is exactly 15 and misses. Where circles overlap, the first socket in the list
    // wins, and inputs come first.
    for (auto& s : sockets)
        if ((int) s.centre.toFloat().getDistanceFrom (p.toFloat()) < 15)
            return &s;
    return nullptr;
}

// The pointer leads into the controls vector and is valid only until that vector changes.
ModuleComponent::Control* ModuleComponent::findControl (const juce::String& paramId)
{
    for (auto& c : controls)
        if (c.param->id == paramId)
            return &c;
    return nullptr;
}

const ModuleComponent::Control* ModuleComponent::findControl (const juce::String& paramId) const
{
    for (auto& c : controls)
        if (c.param->id == paramId)
            return &c;
    return nullptr;
}

bool ModuleComponent::isParamShown (const juce::String& paramId) const
{
    if (isCollapsed())
        return false;
    if (auto* c = findControl (paramId))
        return c->visible;
    // A parameter without a control of its own counts as shown, unless the card is collapsed.
    return true;
}

// Finds the parameter that a modulation cable would land on at a point in card coordinates.
// Choices and other kinds without a continuous or stepped value are passed over, as are hidden
// controls. Null means there is no target here.
const ParamInfo* ModuleComponent::paramAt (juce::Point<int> p) const
{
    for (auto& c : controls)
    {
        const int type = c.param->type;
        if (! c.visible || ! c.param->modulatable
            || ! (type == ParamInfo::continuous || type == ParamInfo::stepped || type == ParamInfo::rangeEnd))
            continue;
        // The 2 pixel margin makes a small control easier to hit.
        if (c.component()->getBounds().expanded (2).contains (p))
            return c.param;
    }

    if (extraContent != nullptr && extraContent->isVisible() && extraContent->getBounds().contains (p))
    {
        // Extra content takes part only if it implements this interface. It is asked in its own
        // coordinates, hence the subtraction.
        if (auto* targets = dynamic_cast<brimvale::CustomParamCableTargets*> (extraContent.get()))
        {
            const auto id = targets->paramAt (p - extraContent->getPosition());
            auto* instance = findInstance();
            // The rule is stricter than for card controls: stepped parameters are not accepted,
            // and modulatableWhenHidden must be set too.
            if (id.isNotEmpty() && instance != nullptr && instance->info != nullptr)
                if (auto* param = instance->info->findParam (id))
                    if ((param->type == ParamInfo::continuous || param->type == ParamInfo::rangeEnd)
                        && param->modulatable && param->modulatableWhenHidden)
                        return param;
        }
    }
    return nullptr;
}

juce::Point<int> ModuleComponent::getParamAnchor (const juce::String& paramId) const
{
    // Visibility is not checked. A hidden control answers with the centre of its last bounds, so
    // callers that care ask isParamShown() first.
    if (auto* c = findControl (paramId))
        return getPosition() + c->component()->getBounds().getCentre();
    if (extraContent != nullptr)
        if (auto* targets = dynamic_cast<brimvale::CustomParamCableTargets*> (extraContent.get()))
        {
            const auto at = targets->positionOf (paramId);
            // A negative x means that the extra content does not know the parameter.
            if (at.x >= 0)
                return at + extraContent->getPosition() + getPosition();
        }
    return getPosition() + juce::Point<int> (cardWidth() / 2, portAreaHeight / 2);
}

//==============================================================================
void ModuleComponent::toggleCollapsed()
{
    auto* instance = findInstance();
    if (instance == nullptr)
        return;
    instance->collapsed = ! instance->collapsed;
    relayout();
    canvas.repaint();
}

bool ModuleComponent::probeFilterResponse() const
{
    auto* module = findModuleObject();
    if (module == nullptr)
        return false;
    // One point at 1 kHz is enough, since only the return value matters: it tells whether the
    // module can supply a response curve. The level is thrown away.
    const float frequency = 1000.0f;
    float level = 0.0f;
    return module->getFilterResponse (&frequency, &level, 1);
}

bool ModuleComponent::hasGraph() const
{
    auto* instance = findInstance();
    return instance != nullptr && instance->info != nullptr
           && brimvale::cardHasGraph (*instance->info, instance->module.get());
}

void ModuleComponent::toggleGraph()
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->module == nullptr)
        return;
    instance->showGraph = ! instance->showGraph;
    if (! instance->showGraph)
    {
        // The scope is switched off before the view that displays it is deleted.
        instance->module->setScopeEnabled (false);
        graphView.reset();
    }
    else
    {
        // A module with a filter response is drawn from that response and needs no scope.
        // makeGraphView() makes the same test to choose the view, so the two must stay in step.
        if (! probeFilterResponse())
            instance->module->setScopeEnabled (true);
        graphView = makeGraphView (*instance->module);
        addAndMakeVisible (*graphView);
    }
    relayout();
    repaint();
}

std::unique_ptr<juce::Component> ModuleComponent::makeGraphView (brimvale::SynthModule& module)
{
    // The colour callback is handed to the view, so it holds a safe pointer and falls back to a
    // fixed colour if the card is gone.
    juce::Component::SafePointer<ModuleComponent> self (this);
    auto colour = [self] { return self != nullptr ? self->getCardColour() : juce::Colour (fallbackColour); };
    if (probeFilterResponse())
        return std::make_unique<FilterCurve> (&module, colour);

    auto* instance = findInstance();
    const int mode = instance != nullptr ? instance->graphView : 1;
    // The mode callback captures the processor and the id, not the card or the instance. It finds
    // the instance again when the mode changes and stores the choice there, where the next view
    // picks it up.
    auto& proc = processor;
    const int id = moduleId;
    return std::make_unique<TapGraphs> (&module, colour, mode, [&proc, id] (int newMode) {
        if (auto* m = proc.findModule (id))
            m->graphView = newMode;
    });
}

juce::Colour ModuleComponent::getCardColour() const
{
    if (auto* instance = findInstance())
        return PatchCanvas::cardColour (*instance);
    return juce::Colour (fallbackColour);
}
