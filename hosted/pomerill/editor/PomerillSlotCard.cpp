/*
 * Builds a panel of labels, knobs, choice boxes and toggles from a module's parameter list and
 * keeps it in step with the module in both directions. User edits go from a control's callback
 * through write into the patch, while a timer polls the module's values and copies them back
 * without notification, so the two paths don't feed each other. The module is looked up by id for
 * each operation, and when it can't be found the operation does nothing. The constructor creates
 * all the controls once; after that only their visibility and positions change. Control positions
 * depend on which conditions hold, so a visibility change found by the poll is followed by a new
 * layout.
 */
#include "hosted/pomerill/editor/PomerillSlotCard.h"
#include "hosted/pomerill/editor/PomerillKit.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosting/HostedPluginModule.h"

namespace brvl_pomerill
{
using namespace pomerillui::colours;

PomerillSlotCard::Control::~Control()
{
    label.reset();
    toggle.reset();
    choice.reset();
    knob.reset();
}

namespace
{
// The first parameter with that id; -1 when the id is empty or names none,
// so a condition on a parameter the module lacks never hides a control.
int positionOf (const std::vector<ParamInfo>& params, const juce::String& id)
{
    if (id.isEmpty())
        return -1;
    for (int k = 0; k < (int) params.size(); ++k)
        if (params[(size_t) k].id == id)
            return k;
    return -1;
}
} // namespace

// Returns an instance only when both its module and its info are present, so callers may use
// either without a further check. The pointer should not be kept between calls, because the module
// can leave the song in the meantime.
ModuleInstance* PomerillSlotCard::findInstance() const
{
    auto* m = processor.inner != nullptr ? processor.inner->findModule (moduleId) : nullptr;
    return m != nullptr && m->module != nullptr && m->info != nullptr ? m : nullptr;
}

// Through the patch's own edit path, so values are sanitised and a parameter
// that shapes the graph recompiles it.
void PomerillSlotCard::write (int param, float value)
{
    auto* m = findInstance();
    // The index has to fit both the described parameter list and the module's own count, since the
    // two are bounded separately. The edit itself then goes by parameter id.
    if (m == nullptr || param < 0 || param >= (int) m->info->params.size() || param >= m->module->getNumParams())
        return;
    processor.inner->setModuleParameter (moduleId, m->info->params[(size_t) param].id, value);
}

PomerillSlotCard::PomerillSlotCard (PomerillProcessor& p, int id, const juce::String& t)
    : processor (p), moduleId (id), title (t)
{
    if (auto* m = findInstance())
    {
        const auto& params = m->info->params;
        // A hosted plug-in module gets no generic controls, as the loop below ends at once; its
        // panel is whatever createExtraContentComponent supplies.
        const bool hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (m->module.get()) != nullptr;
        for (int i = 0; ! hosted && i < (int) params.size() && i < m->module->getNumParams(); ++i)
        {
            const auto& info = params[(size_t) i];
            if (info.hidden)
                continue;
            auto c = std::make_unique<Control>();
            // The index into the module's full parameter list, which differs from the position in
            // controls once a hidden parameter has been skipped.
            c->param = i;
            c->conditionIndex = positionOf (params, info.visibleIfParam);
            c->conditionValue = info.visibleIfValue;
            c->conditionIndex2 = positionOf (params, info.visibleIfParam2);
            c->conditionValue2 = info.visibleIfValue2;
            c->label = std::make_unique<juce::Label> (juce::String(), info.name);
            c->label->setJustificationType (juce::Justification::centred);
            c->label->setFont (juce::Font (12.0f));
            c->label->setColour (juce::Label::textColourId, lightTextColour);
            addAndMakeVisible (*c->label);

            const float v = m->module->knobs[(size_t) i];
            const bool stepped = info.type == ParamInfo::stepped || info.type == ParamInfo::choice;
            // A stepped parameter without option texts has nothing to list, so it falls through to
            // the knob.
            if (stepped && ! info.options.isEmpty())
            {
                c->choice = std::make_unique<juce::ComboBox>();
                for (int k = 0; k < info.options.size(); ++k)
                    c->choice->addItem (info.options[k], k + 1);
                // By item id: an option with an empty text is left out of
                // the box and would shift every later position.
                const int pos = juce::jlimit (0, info.options.size() - 1, juce::roundToInt (v - info.min));
                // Item ids are the option position plus one. With a minimum of 1, the value 3 is
                // position 2 and id 3, and the callback below turns id 3 back into 3.
                c->choice->setSelectedId (pos + 1, juce::dontSendNotification);
                // Copied so that the callback doesn't depend on the parameter description. The box
                // pointer it captures is the box that owns the callback, so the two share one
                // lifetime.
                const float minimum = info.min;
                c->choice->onChange = [this, i, minimum, box = c->choice.get()] {
                    if (box->getSelectedId() > 0)
                        write (i, (float) (box->getSelectedId() - 1) + minimum);
                };
                addAndMakeVisible (*c->choice);
            }
            else if (info.type == ParamInfo::button)
            {
                c->toggle = std::make_unique<juce::ToggleButton>();
                c->toggle->setToggleState (v > 0.5f, juce::dontSendNotification);
                c->toggle->onClick = [this, i, button = c->toggle.get()] { write (i, button->getToggleState() ? 1.0f : 0.0f); };
                addAndMakeVisible (*c->toggle);
            }
            else
            {
                auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
                knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 14);
                // A parameter whose maximum isn't above its minimum keeps the slider's default
                // range.
                if (info.max > info.min)
                    knob->setRange (info.min, info.max, info.interval);
                // Puts the geometric mean at the middle of the travel, so equal turns give roughly
                // equal ratios: for 20 to 20000 the midpoint is about 632. This needs a minimum
                // above zero, as the mean would otherwise be zero or undefined.
                if (info.logarithmic && info.min > 0.0f && info.max > info.min)
                    knob->setSkewFactorFromMidPoint (std::sqrt ((double) info.min * (double) info.max));
                knob->setTextValueSuffix (info.unit.isNotEmpty() ? " " + info.unit : juce::String());
                knob->setNumDecimalPlacesToDisplay (info.max - info.min > 50.0f ? 0 : 2);
                knob->setColour (juce::Slider::rotarySliderFillColourId, accentColour);
                knob->setColour (juce::Slider::textBoxTextColourId, lightTextColour);
                knob->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
                // Set after the range, which would otherwise constrain the value wrongly, and
                // before the callback is attached, so that opening a card writes nothing to the
                // patch.
                knob->setValue (v, juce::dontSendNotification);
                knob->onValueChange = [this, i, k = knob.get()] { write (i, (float) k->getValue()); };
                c->knob = std::move (knob);
                addAndMakeVisible (*c->knob);
            }
            controls.push_back (std::move (c));
        }

        // The module may have no content of its own, in which case extra stays null and the size
        // below leaves no room for it.
        if ((extra = m->module->createExtraContentComponent()) != nullptr)
        {
            extraWidth = juce::jmax (300, m->module->getExtraContentWidth());
            extraHeight = juce::jmax (80, m->module->getExtraContentHeight());
            addAndMakeVisible (*extra);
        }
    }
    // Rounds up to rows of six, so 7 controls need 2 rows and none need 0. Controls hidden by a
    // condition are counted too, so the card keeps its size when they come and go.
    rows = ((int) controls.size() + 5) / 6;
    // Runs before setSize, whose call to resized should lay out only the controls that are shown.
    updateVisibility();
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);
    closeButton.toFront (false);
    // The minimum width of 488 is six columns of 78 plus 10 at either side. Seven controls without
    // extra content give a height of 40 + 2 * 112 = 264.
    setSize (juce::jmax (extraWidth + 12, 488), (extra != nullptr ? extraHeight + 50 : 40) + rows * 112);
    startTimer (100);
}

PomerillSlotCard::~PomerillSlotCard()
{
    // The timer stops first so that follow can't run while the controls are being torn down.
    stopTimer();
    extra.reset();
    controls.clear();
}

// Returns true only when at least one control appeared or disappeared, which tells follow that the
// layout is out of date.
bool PomerillSlotCard::updateVisibility()
{
    auto* m = findInstance();
    if (m == nullptr)
        return false;
    bool changed = false;
    const auto& knobs = m->module->knobs;
    for (auto& c : controls)
    {
        const auto holds = [&knobs] (int index, float value) {
            // A negative index means there is no condition and always holds, while an index past
            // the module's values never does. Both sides are rounded before comparing, so a stored
            // 1.7 satisfies a condition of 2.
            return index < 0
                   || (index < (int) knobs.size() && juce::roundToInt (value) == juce::roundToInt (knobs[(size_t) index]));
        };
        const bool shown = holds (c->conditionIndex, c->conditionValue) && holds (c->conditionIndex2, c->conditionValue2);
        if (shown == c->visible)
            continue;
        c->visible = shown;
        changed = true;
        for (juce::Component* part : { (juce::Component*) c->label.get(), (juce::Component*) c->knob.get(),
                                       (juce::Component*) c->choice.get(), (juce::Component*) c->toggle.get() })
            if (part != nullptr)
                part->setVisible (shown);
    }
    return changed;
}

void PomerillSlotCard::follow()
{
    auto* m = findInstance();
    if (m == nullptr)
        return;
    const auto& knobs = m->module->knobs;
    for (auto& c : controls)
    {
        if (c->param >= (int) knobs.size())
            continue;
        const float v = knobs[(size_t) c->param];
        if (c->knob != nullptr)
        {
            // A knob held by the mouse is left alone, or the poll could pull it away from the
            // user's hand.
            if (! c->knob->isMouseButtonDown() && std::abs (c->knob->getValue() - v) > 0.000001)
                c->knob->setValue (v, juce::dontSendNotification);
        }
        else if (c->choice != nullptr)
        {
            // An open list keeps its selection until the user has chosen or closed it.
            if (c->choice->isPopupActive())
                continue;
            const int items = c->choice->getNumItems();
            const float minimum = m->info->params[(size_t) c->param].min;
            // Id 0 stands for no selection and is used only when the box has no items.
            const int id = items > 0 ? juce::jlimit (0, items - 1, juce::roundToInt (v - minimum)) + 1 : 0;
            if (id != c->choice->getSelectedId())
                c->choice->setSelectedId (id, juce::dontSendNotification);
        }
        else if (c->toggle != nullptr && c->toggle->getToggleState() != (v > 0.5f))
            c->toggle->setToggleState (v > 0.5f, juce::dontSendNotification);
    }
    if (updateVisibility())
        resized();
}

void PomerillSlotCard::resized()
{
    const int w = getWidth();
    closeButton.setBounds (w - 30, 3, 26, 22);
    int n = 0;
    for (auto& c : controls)
    {
        if (! c->visible)
            continue;
        // n counts only the shown controls, so they close up over hidden ones. The eighth shown
        // control has n = 7, which is column 1 of row 1: a = 78, b = 112.
        const int a = 78 * (n % 6), b = 112 * (n / 6);
        c->label->setBounds (a + 10, b + 32, 78, 16);
        if (c->knob != nullptr)
            c->knob->setBounds (a + 12, b + 48, 74, 84);
        if (c->choice != nullptr)
            c->choice->setBounds (a + 13, b + 78, 72, 24);
        if (c->toggle != nullptr)
            c->toggle->setBounds (a + 35, b + 76, 28, 28);
        ++n;
    }
    // Placed below all the reserved rows, not just those in use, so it doesn't move when controls
    // are hidden.
    if (extra != nullptr)
        extra->setBounds (6, rows * 112 + 34, w - 12, extraHeight);
}

void PomerillSlotCard::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 102));
    g.fillRoundedRectangle ({ 2.0f, 3.0f, w, h }, 5.0f);
    g.setColour (bodyColour.darker (0.15f));
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 5.0f);
    g.setColour (titleColour);
    // The strip's 28 pixels match the drag area tested in mouseDown; change them together.
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, 28.0f }, 5.0f);
    g.setColour (lightTextColour);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The text ends 36 pixels short of the right edge, clear of the close button that starts 30
    // pixels from it.
    g.drawText (title, juce::Rectangle<int> (10, 0, juce::jmax (0, getWidth() - 46), 28), juce::Justification::centredLeft, true);
    g.setColour (accentColour.withAlpha ((juce::uint8) 153));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 5.0f, 1.0f);
}

void PomerillSlotCard::mouseDown (const juce::MouseEvent& e)
{
    toFront (true);
    // Decided once at the press, so a drag begun on the title continues when the pointer leaves
    // the strip, and one begun below it never moves the card.
    draggingFromTitle = e.y < 28;
    if (draggingFromTitle)
        dragger.startDraggingComponent (this, e);
}

void PomerillSlotCard::mouseDrag (const juce::MouseEvent& e)
{
    // Relies on startDraggingComponent having recorded the grab point in mouseDown. The null
    // constrainer means the position isn't limited here.
    if (draggingFromTitle)
        dragger.dragComponent (this, e, nullptr);
}
} // namespace brvl_pomerill
