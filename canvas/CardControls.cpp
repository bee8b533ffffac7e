// The card's controls, built once from the module type's parameter list.

#include "canvas/CardLooks.h"
#include "canvas/ModuleComponent.h"
#include "canvas/PatchCanvas.h"
#include "engine/DecimalText.h"
#include "engine/ReadableColour.h"
#include "hosting/PluginEditorLender.h"

#include <cmath>

namespace cardtext
{
// Keeps about three significant digits: 5 shows two decimals, 50 one, 440 none, 1500 becomes
// "1.50k" and 12000 becomes "12.0k".
juce::String frequencyText (double v)
{
    if (v >= 1000.0)
        return juce::String (v / 1000.0, v >= 10000.0 ? 1 : 2) + "k";
    const int places = v < 10.0 ? 2 : v < 100.0 ? 1 : 0;
    return brimvale::decimalText (v, places) + " Hz";
}

// Reads back what frequencyText writes: "1.50k" gives 1.5 * 1000 = 1500, and "440 Hz" gives 440
// because the number parser stops at the first character that is not part of a number. Text
// without a leading number gives 0.
double frequencyValue (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    double v = t.getDoubleValue();
    if (t.containsChar ('k'))
        v *= 1000.0;
    return v;
}

juce::String steppedText (const ParamInfo& param, double value)
{
    if (param.options.isEmpty())
        return juce::String ((int) std::lround (value));
    // The clamp keeps the index valid for a value past the list: with three options, 3.2 rounds to
    // 3 and shows option 2.
    const int index = juce::jlimit (0, param.options.size() - 1, (int) std::lround (value));
    return param.options[index];
}

// Option names are tried before numbers, so with the options "8", "16" and "32" the text "16"
// gives index 1, not the value 16. If two options share a name, the first wins.
double steppedValue (const ParamInfo& param, const juce::String& text)
{
    const auto t = text.trim();
    for (int i = 0; i < param.options.size(); ++i)
        if (param.options[i].equalsIgnoreCase (t))
            return i;
    return t.getDoubleValue();
}

// A span of 0 to 100 gets one decimal, 0 to 20 gets two because the limit itself is excluded, and
// 20 to 20000 gets none.
int decimalPlaces (const ParamInfo& param, bool rangeEnd)
{
    int places;
    if (param.interval == 1.0f)
        places = 0;
    else if (param.max - param.min > 1000.0f)
        places = 0;
    else if (param.max - param.min > 20.0f)
        places = 1;
    else
        places = 2;
    // Runs last so that it overrides the choice made from the span: small values of a logarithmic
    // knob would otherwise all read as 0.00.
    if (! rangeEnd && param.logarithmic && param.min < 0.1f)
        places = 3;
    return places;
}
} // namespace cardtext

namespace
{
// Equal knob travel gives equal ratios: from 20 to 20000 the middle is 20 * 1000^0.5, about 632.
// Needs lo above 0 and hi above lo, since both directions divide by lo and the inverse also
// divides by log (hi / lo). The last function only clamps, so such a range has no steps.
juce::NormalisableRange<double> exactLogRange (double lo, double hi)
{
    return juce::NormalisableRange<double> (
        lo, hi, [] (double start, double end, double p) { return start * std::pow (end / start, p); },
        [] (double start, double end, double v) {
            // Clamping before the logarithm keeps the proportion between 0 and 1 and never takes
            // the logarithm of zero or a negative number.
            return std::log (juce::jlimit (start, end, v) / start) / std::log (end / start);
        },
        [] (double start, double end, double v) { return juce::jlimit (start, end, v); });
}
} // namespace

//==============================================================================
void ModuleComponent::buildControls()
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return;
    // May be null while the type's info exists; the sliders and lists then start at the defaults,
    // and the graph and extra content are left out.
    auto* module = instance->module.get();

    for (auto& param : instance->info->params)
    {
        if (param.hidden)
            continue;
        switch (param.type)
        {
            case ParamInfo::continuous:
            case ParamInfo::stepped:
            case ParamInfo::rangeEnd: addSliderControl (param, module); break;
            case ParamInfo::choice: addChoiceControl (param, module); break;
            case ParamInfo::button: addButtonControl (param); break;
            default: break;
        }
    }

    if (module != nullptr && instance->showGraph && hasGraph())
    {
        // The scope is switched on only when probeFilterResponse returns false.
        module->setScopeEnabled (! probeFilterResponse());
        graphView = makeGraphView (*module);
        addAndMakeVisible (*graphView);
    }

    if (module != nullptr)
    {
        extraContent = module->createExtraContentComponent();
        if (extraContent != nullptr)
        {
            addAndMakeVisible (*extraContent);
            // The false means that only presses on the content itself are forwarded, not those on
            // its children. They arrive in mouseDown with another eventComponent, which is why
            // that method tells its own presses apart.
            if (dynamic_cast<brimvale::CustomParamCableTargets*> (extraContent.get()) != nullptr)
                extraContent->addMouseListener (this, false);
            if (auto* lender = dynamic_cast<brimvale::plugins::PluginEditorLender*> (extraContent.get()))
            {
                // The callbacks hold the canvas and the module id instead of this card, so they
                // still work after the card has been rebuilt and do nothing once the canvas is
                // gone.
                juce::Component::SafePointer<PatchCanvas> canvasPointer (&canvas);
                const int id = moduleId;
                lender->onOpenFullView = [canvasPointer, id] {
                    if (canvasPointer != nullptr && canvasPointer->onOpenFullView)
                        canvasPointer->onOpenFullView (id);
                };
                lender->onReturn = [canvasPointer, id] {
                    if (canvasPointer != nullptr)
                        canvasPointer->replaceWithPluginCardLater (id);
                };
            }
            if (auto* listener = dynamic_cast<brimvale::ExtraContentParamListener*> (extraContent.get()))
            {
                juce::Component::SafePointer<ModuleComponent> self (this);
                // The two refreshes differ: this one overwrites every slider and list and lays the
                // card out again, while the other leaves a slider under the mouse alone and keeps
                // the layout.
                listener->refreshAllControls = [self] {
                    if (self != nullptr)
                        self->refreshControlsFromModule();
                };
                listener->refreshControlsExceptHeld = [self] {
                    if (self != nullptr)
                        self->syncControlValues();
                };
            }
        }
    }
}

// The order matters: range first, then text conversions, then the value, and the change callback
// last, so that building the card never writes a parameter back to the module.
void ModuleComponent::addSliderControl (const ParamInfo& param, brimvale::SynthModule* module)
{
    const bool rangeEnd = param.type == ParamInfo::rangeEnd;
    auto slider =
        std::make_unique<juce::Slider> (rangeEnd ? juce::Slider::LinearHorizontal : juce::Slider::RotaryVerticalDrag,
                                        rangeEnd ? juce::Slider::TextBoxRight : juce::Slider::TextBoxBelow);
    // With both limits at 0 the range becomes 0 to 0.000001 instead of empty.
    const double lo = param.min, hi = juce::jmax (param.max, param.min + 1.0e-6f);

    if (! rangeEnd && param.exactLogRange && lo > 0.0)
    {
        slider->setNormalisableRange (exactLogRange (lo, hi));
    }
    else
    {
        slider->setRange (lo, hi, param.interval > 0.0f ? (double) param.interval : 0.0);
        // The skew puts the geometric mean at the knob's centre, for example sqrt (20 * 20000),
        // about 632. It matches a true logarithmic curve at the ends and the centre only, unlike
        // exactLogRange. A lower limit of 0 has no usable geometric mean and stays linear.
        if (param.logarithmic && lo > 0.0)
            slider->setSkewFactorFromMidPoint (std::sqrt (lo * hi));
    }

    if (param.type == ParamInfo::stepped)
    {
        // Both lambdas refer to the parameter itself, as does Control::param below, so the type's
        // parameter list must outlive the card's controls.
        slider->textFromValueFunction = [&param] (double v) { return cardtext::steppedText (param, v); };
        slider->valueFromTextFunction = [&param] (const juce::String& t) { return cardtext::steppedValue (param, t); };
    }
    else if (param.unit == "Hz" && ! rangeEnd)
    {
        slider->textFromValueFunction = [] (double v) { return cardtext::frequencyText (v); };
        slider->valueFromTextFunction = [] (const juce::String& t) { return cardtext::frequencyValue (t); };
    }
    else
    {
        if (param.unit.isNotEmpty())
            slider->setTextValueSuffix (" " + param.unit);
        slider->setNumDecimalPlacesToDisplay (cardtext::decimalPlaces (param, rangeEnd));
    }
    if (param.valueToText)
    {
        // The parameter's own texts win over every rule above.
        slider->setTextValueSuffix ({});
        auto toText = param.valueToText;
        slider->textFromValueFunction = [toText] (double v) { return toText (v); };
        // Without a parser of its own, the parameter keeps the one chosen above, such as
        // frequencyValue for a Hz knob.
        if (param.textToValue)
        {
            auto toValue = param.textToValue;
            slider->valueFromTextFunction = [toValue] (const juce::String& t) { return toValue (t); };
        }
    }

    if (rangeEnd)
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 58, 16);
    else
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobValueBoxWidth, 17);
    // Both a double click and an alt-click bring back the default value.
    slider->setDoubleClickReturnValue (true, param.defaultValue, juce::ModifierKeys::altModifier);
    slider->setValue (module != nullptr ? module->getKnobValue (param.id) : param.defaultValue,
                      juce::dontSendNotification);
    // A value equal to the slider's first one changes nothing, so the box
    // would keep the text it had before the conversions above were set.
    slider->updateText();

    juce::WeakReference<brimvale::SynthModule> weak (module);
    auto* raw = slider.get();
    const juce::String id = param.id;
    // Worked out once here, as it depends only on the type's parameter list and not on values.
    const bool dependents = someParamDependsOn (id);
    auto& proc = processor;
    const int moduleIdCopy = moduleId;
    // Using this and raw directly is sound because the card owns the slider that owns this
    // callback. The module is owned elsewhere and can go first, hence the weak reference.
    raw->onValueChange = [this, weak, raw, id, dependents, &proc, moduleIdCopy, rangeEnd] {
        if (weak.get() == nullptr)
            return;
        proc.setModuleParameter (moduleIdCopy, id, (float) raw->getValue());
        // A drag fires this for each value change, so the layout is redone only when another
        // parameter's visibility hangs on this one.
        if (! rangeEnd && dependents)
            relayout();
    };

    // Forwards presses on the knob to the card's mouseDown, which opens the link menu on a right
    // press or a held touch.
    if (param.modulatable)
        raw->addMouseListener (this, false);
    addAndMakeVisible (*raw);
    Control control;
    control.param = &param;
    // Moving the unique_ptr leaves the slider at the same address, so the raw pointer captured by
    // the callback stays valid.
    control.slider = std::move (slider);
    controls.push_back (std::move (control));
}

void ModuleComponent::addChoiceControl (const ParamInfo& param, brimvale::SynthModule* module)
{
    auto combo = std::make_unique<juce::ComboBox>();
    // Item ids start at 1 because a ComboBox uses id 0 for nothing selected. The parameter's value
    // is the zero-based index, so option 0 has id 1.
    combo->addItemList (param.options, 1);
    const int index = module != nullptr ? (int) module->getKnobValue (param.id) : (int) param.defaultValue;
    combo->setSelectedItemIndex (index, juce::dontSendNotification);

    juce::WeakReference<brimvale::SynthModule> weak (module);
    auto* raw = combo.get();
    const juce::String id = param.id;
    const bool structural = param.rebuildsGraph;
    auto& proc = processor;
    const int moduleIdCopy = moduleId;
    // The layout is redone on each change, even when the module is gone, as opposed to the
    // slider's callback, which returns early.
    raw->onChange = [this, weak, raw, id, structural, &proc, moduleIdCopy] {
        if (weak.get() != nullptr)
        {
            // A structural value recompiles inside this call when it changed.
            proc.setModuleParameter (moduleIdCopy, id, (float) raw->getSelectedItemIndex());
        }
        relayout();
        // The ports may have changed, so the cards are rebuilt, but not from
        // inside this combo box's own callback: the rebuild destroys it.
        if (structural)
            canvas.rebuildCardsLater();
    };

    addAndMakeVisible (*raw);
    Control control;
    control.param = &param;
    control.choice = std::move (combo);
    controls.push_back (std::move (control));
}

void ModuleComponent::addButtonControl (const ParamInfo& param)
{
    auto button = std::make_unique<juce::TextButton> (param.name);
    juce::Component::SafePointer<ModuleComponent> self (this);
    const juce::String id = param.id;
    button->onClick = [self, id] {
        if (self == nullptr)
            return;
        // The module is looked up at each press instead of being captured, so the press goes to
        // whichever object the card has now. The controls are reread afterwards because one press
        // may change several parameters.
        if (auto* module = self->findModuleObject())
            module->buttonPressed (id);
        if (self != nullptr)
            self->refreshControlsFromModule();
    };
    addAndMakeVisible (*button);
    Control control;
    control.param = &param;
    control.button = std::move (button);
    controls.push_back (std::move (control));
}

// A parameter can name up to two others that decide whether it shows; a match with either one
// counts.
bool ModuleComponent::someParamDependsOn (const juce::String& paramId) const
{
    auto* instance = findInstance();
    if (instance == nullptr || instance->info == nullptr)
        return false;
    for (auto& p : instance->info->params)
        if (p.visibleIfParam == paramId || p.visibleIfParam2 == paramId)
            return true;
    return false;
}

//==============================================================================
void ModuleComponent::syncControlValues()
{
    // Brings the controls in line with the module without sending notifications, so nothing is
    // written back. Buttons have no value and fall through both branches.
    auto* module = findModuleObject();
    for (auto& c : controls)
    {
        const float v = module != nullptr ? module->getKnobValue (c.param->id) : 0.0f;
        if (auto* s = c.slider.get())
        {
            // A slider being dragged keeps the user's value; setting it here would pull the knob
            // from under the pointer.
            if (! s->isMouseButtonDown())
                s->setValue (v, juce::dontSendNotification);
        }
        else if (auto* box = c.choice.get())
        {
            box->setSelectedItemIndex ((int) v, juce::dontSendNotification);
        }
    }
}

void ModuleComponent::refreshControlsFromModule()
{
    // Unlike syncControlValues this also overwrites a slider being held, and it ends with a layout
    // pass because the new values may show or hide dependent parameters.
    auto* module = findModuleObject();
    for (auto& c : controls)
    {
        const float v = module != nullptr ? module->getKnobValue (c.param->id) : 0.0f;
        if (auto* s = c.slider.get())
            s->setValue (v, juce::dontSendNotification);
        else if (auto* box = c.choice.get())
            box->setSelectedItemIndex ((int) v, juce::dontSendNotification);
    }
    relayout();
}

void ModuleComponent::applyStyle()
{
    auto* look = brimvale::cardlooks::forCurrentStyle();
    const bool glass = brimvale::cardlooks::currentStyle() == brimvale::cardlooks::Style::glass;
    // White and black stand in when the instance is no longer found, so the card can still be
    // styled at that moment.
    const auto k = findInstance() != nullptr ? getCardColour() : juce::Colours::white;
    // Values read like the captions: dark on a light card, light on a dark one.
    const auto ink = findInstance() != nullptr ? getTextColour() : juce::Colours::black;
    for (auto& c : controls)
    {
        if (auto* s = c.slider.get())
        {
            // An override left over from the glass style would hide the other looks' own fill
            // colour, so it is removed, not just left unset.
            if (glass)
                s->setColour (juce::Slider::rotarySliderFillColourId, k);
            else
                s->removeColour (juce::Slider::rotarySliderFillColourId);
            s->setColour (juce::Slider::textBoxTextColourId, ink);
        }
        // Must come before the dot colour below, since findColour falls back to the look set here.
        // The control does not own the look.
        c.component()->setLookAndFeel (look);
        // The plain look's knob shows its value by its dot alone (its value
        // arc is as dark as its ring), and half of the dot lies on the card:
        // the look's dot colour where it reads at 3:1 on the card, else the
        // nearest one that does.
        if (auto* s = c.slider.get())
        {
            // Dropping the previous override first makes findColour return the look's own dot
            // colour. Otherwise each call would adjust the last adjusted colour, and the dot would
            // drift as the card colour changes.
            s->removeColour (juce::Slider::thumbColourId);
            if (brimvale::cardlooks::currentStyle() == brimvale::cardlooks::Style::plain)
                s->setColour (juce::Slider::thumbColourId,
                              brimvale::readableOn (s->findColour (juce::Slider::thumbColourId), k));
        }
    }
    repaint();
}
