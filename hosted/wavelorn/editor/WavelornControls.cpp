#include "hosted/wavelorn/editor/WavelornControls.h"

#include "hosted/wavelorn/model/PatchMutation.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"

#include <cmath>

namespace brvl_wavelorn::wavelorn
{

WavelornLookAndFeel::WavelornLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff13271e));
    setColour (juce::Label::textColourId, juce::Colour (0xffe6f5ec));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd8efe2));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff10241b));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff2e4a3c));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff183226));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff3f9d6d));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffe6f5ec));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff54efa0));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff183226));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3f9d6d));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1f3a2d));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff54efa0));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe6f5ec));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff13271e));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff3f9d6d));
}

void WavelornLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float start,
                                            float end, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, w, h).toFloat().reduced (3.0f);
    const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    if (radius < 3.0f)
        return;
    const auto centre = bounds.getCentre();
    const float line = juce::jmin (3.5f, radius * 0.25f), arcRadius = radius - line * 0.5f;
    const float angle = start + pos * (end - start);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, start, end, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (track, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Centred kinds draw their ring from the middle.
    const bool bipolar = (bool) slider.getProperties().getWithDefault ("bipolar", false);
    const float from = bipolar ? (start + end) * 0.5f : start;
    juce::Path value;
    value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, juce::jmin (from, angle), juce::jmax (from, angle),
                         true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.strokePath (value, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colour (0xff1f3a2d));
    g.fillEllipse (juce::Rectangle<float> (radius * 1.2f, radius * 1.2f).withCentre (centre));
    juce::Path pointer;
    pointer.addRoundedRectangle (-1.2f, -radius * 0.62f, 2.4f, radius * 0.4f, 1.0f);
    g.setColour (juce::Colour (0xffe6f5ec));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));
}

void drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c382b), 0.0f, area.getY(), juce::Colour (0xff142a20), 0.0f,
                                             area.getBottom(), false));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (accent.withAlpha (0.55f));
    g.drawRoundedRectangle (area.reduced (0.5f), 6.0f, 1.0f);
}

//==============================================================================
ChoiceBoxAttachment::ChoiceBoxAttachment (juce::RangedAudioParameter& p, juce::ComboBox& b)
    : box (b), parameter (p), attachment (p, [this] (float v) { show (v); })
{
    box.addListener (this);
    attachment.sendInitialUpdate();
}

ChoiceBoxAttachment::~ChoiceBoxAttachment() { box.removeListener (this); }

void ChoiceBoxAttachment::show (float plainValue)
{
    const juce::ScopedValueSetter<bool> guard (updating, true);
    box.setSelectedId ((int) std::lround (plainValue) + 1, juce::dontSendNotification);
}

void ChoiceBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (updating || box.getSelectedId() <= 0)
        return;
    attachment.setValueAsCompleteGesture ((float) (box.getSelectedId() - 1));
}

//==============================================================================
ParamControl::ParamControl (juce::AudioProcessorValueTreeState& state, const PatchParameterDef& d, juce::Colour accent,
                            NoteLayerManager* l)
    : def (d), layers (l), paramIndex (findPatchParameterIndex (d.id)),
      isGlobal (paramIndex >= 0 && parameterScope (paramIndex) == ParameterScope::global)
{
    caption.setText (controlCaption (def.id, def.name), juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffabd0bd));
    caption.setFont (juce::Font (10.5f, juce::Font::plain));
    caption.setInterceptsMouseClicks (false, false);
    caption.setMinimumHorizontalScale (0.7f);
    addAndMakeVisible (caption);

    auto* parameter = state.getParameter (def.id);
    if (def.kind == PatchParameterKind::choice)
    {
        choice = std::make_unique<juce::ComboBox>();
        // The parameter's own choices: already cut or padded to the range, so
        // every value has its item.
        if (auto* list = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            choice->addItemList (list->choices, 1);
        choice->setTooltip (def.description);
        addAndMakeVisible (*choice);
        if (parameter != nullptr)
            choiceAttachment = std::make_unique<ChoiceBoxAttachment> (*parameter, *choice);
    }
    else if (def.minValue != 0 || def.maxValue != 1)
    {
        knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 14);
        knob->setColour (juce::Slider::rotarySliderFillColourId, accent);
        knob->getProperties().set ("bipolar", def.kind == PatchParameterKind::bipolar
                                                  || def.kind == PatchParameterKind::bipolarPercent);
        knob->setTooltip (def.description);
        addAndMakeVisible (*knob);
        if (parameter != nullptr)
            sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, def.id, *knob);
    }
    else
    {
        toggle = std::make_unique<juce::TextButton>();
        toggle->setClickingTogglesState (true);
        toggle->setTooltip (def.description);
        addAndMakeVisible (*toggle);
        if (parameter != nullptr)
            buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, def.id, *toggle);
        auto* button = toggle.get();
        const auto showState = [button] {
            const juce::String text = button->getToggleState() ? "On" : "Off";
            if (button->getButtonText() != text)
                button->setButtonText (text);
        };
        showState();
        toggle->onStateChange = showState;
    }
}

ParamControl::~ParamControl()
{
    choiceAttachment.reset();
    sliderAttachment.reset();
    buttonAttachment.reset();
}

juce::Component* ParamControl::getWidget() const noexcept
{
    if (knob != nullptr)
        return knob.get();
    if (choice != nullptr)
        return choice.get();
    return toggle.get();
}

void ParamControl::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = juce::jmin (h, 13), r = h - c;
    caption.setBounds (0, 0, w, c);
    if (toggle != nullptr)
    {
        const int b = juce::jmin (w - 8, 54);
        toggle->setBounds ((w - b) / 2, c - 4 + (r - 22) / 2, b, 22);
    }
    if (choice != nullptr)
        choice->setBounds (2, c + 1, juce::jmax (0, w - 4), juce::jmax (0, juce::jmin (r, 22) - 2));
    if (knob != nullptr)
    {
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, juce::jmax (w, 46), 14);
        knob->setBounds (0, c, w, r);
    }
}

void ParamControl::paint (juce::Graphics& g)
{
    if (! highlighted)
        return;
    g.setColour (juce::Colour (0xff9dffd0).withAlpha (0.85f));
    g.drawRoundedRectangle (1.5f, 1.5f, (float) juce::jmax (0, getWidth() - 3), (float) juce::jmax (0, getHeight() - 3),
                            5.0f, 1.4f);
}

//==============================================================================
StepGrid::StepGrid (juce::AudioProcessorValueTreeState& s, NoteLayerManager* l) : state (s), layers (l)
{
    setTooltip ("The arpeggiator's own pattern: click or drag to switch steps (height = velocity), shift to set lengths.");
    startTimer (50);
}

StepGrid::~StepGrid() { endGestures(); }

int StepGrid::read (const juce::String& id, int fallback) const
{
    auto* p = state.getParameter (id);
    return p != nullptr ? juce::roundToInt (p->convertFrom0to1 (p->getValue())) : fallback;
}

void StepGrid::write (const juce::String& id, int value)
{
    auto* p = state.getParameter (id);
    if (p == nullptr)
        return;
    if (std::find (touched.begin(), touched.end(), p) == touched.end())
    {
        p->beginChangeGesture();
        touched.push_back (p);
    }
    p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
}

void StepGrid::endGestures()
{
    for (auto* p : touched)
        p->endChangeGesture();
    touched.clear();
}

int StepGrid::stepAt (float x) const noexcept
{
    const float w = getWidth() < 2 ? 1.0f : (float) getWidth();
    return juce::jlimit (0, 31, (int) (x / w * 32.0f));
}

int StepGrid::valueAt (float y) const noexcept
{
    const float h = getHeight() < 2 ? 1.0f : (float) getHeight();
    return juce::roundToInt ((1.0f - juce::jlimit (0.0f, 1.0f, y / h)) * 127.0f);
}

void StepGrid::edit (const juce::MouseEvent& e)
{
    const juce::String step = "Step" + juce::String (stepAt (e.position.x) + 1);
    const int v = valueAt (e.position.y);
    if (e.mods.isShiftDown())
    {
        write (step + "Length", v);
        return;
    }
    write (step + "Bitfield", paintOn ? 1 : 0);
    if (paintOn)
        write (step + "Velocity", v);
}

void StepGrid::mouseDown (const juce::MouseEvent& e)
{
    if (stillForNoteLock())
        return;
    endGestures();
    if (! e.mods.isShiftDown())
        paintOn = read ("Step" + juce::String (stepAt (e.position.x) + 1) + "Bitfield", 0) == 0;
    edit (e);
}

void StepGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (! stillForNoteLock())
        edit (e);
}

void StepGrid::mouseUp (const juce::MouseEvent&) { endGestures(); }

void StepGrid::paint (juce::Graphics& g)
{
    const bool dimmed = stillForNoteLock() || read ("ArpMode", 0) == 0;
    if (dimmed)
        g.beginTransparencyLayer (0.38f);
    const float W = (float) getWidth(), H = (float) getHeight();
    const int length = read ("ArpeggiatorUserpatternlength", 15) + 1;
    const float hh = juce::jmax (H - 2.0f, 0.0f), cw = juce::jmax (W - 2.0f, 0.0f) / 32.0f;
    for (int d = 0; d < 32; ++d)
    {
        const float x = (float) d * cw + 1.0f;
        g.setColour (juce::Colour (0xff10241b).withAlpha ((juce::uint8) (d < length ? 255 : 89)));
        g.fillRect (x, 1.0f, cw - 1.0f, hh);
        const juce::String step = "Step" + juce::String (d + 1);
        if (d < length && read (step + "Bitfield", 0) > 0)
        {
            const float top = (1.0f - (float) read (step + "Velocity", 100) / 127.0f) * hh + 1.0f;
            const float barH = juce::jmax (hh + 1.0f - top, 0.0f);
            const float barW = juce::jmax ((cw - 1.0f) * ((float) read (step + "Length", 64) / 127.0f * 0.75f + 0.25f), 2.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9dffd0), 0.0f, top, juce::Colour (0xff54efa0), 0.0f,
                                                     top + barH, false));
            g.fillRect (x, top, barW, barH);
        }
        if (d % 4 == 0)
        {
            g.setColour (juce::Colour (0xff7fa091).withAlpha ((juce::uint8) 128));
            g.fillRect (x, 1.0f, 1.0f, 3.0f);
        }
    }
    g.setColour (juce::Colour (0xff0d1d15));
    g.drawRect (0.0f, 0.0f, W, H, 1.0f);
    if (dimmed)
        g.endTransparencyLayer();
}

//==============================================================================
RegionPanel::RegionPanel (juce::AudioProcessorValueTreeState& st, const SectionDef& s, bool header,
                          NoteLayerManager* layers)
    : section (s), state (st), showHeader (header)
{
    const auto& defs = getPatchParameterDefs();
    const auto accent = getSectionColour (section.key);
    for (const int row : sectionParameterRows (section.key))
    {
        controls.push_back (std::make_unique<ParamControl> (state, defs[(size_t) row], accent, layers));
        addAndMakeVisible (*controls.back());
    }
    if (juce::String (section.key) == "arp")
    {
        stepGrid = std::make_unique<StepGrid> (state, layers);
        addAndMakeVisible (*stepGrid);
    }
}

int RegionPanel::layout (juce::Rectangle<int> area, bool place)
{
    const int top = area.getY() + (showHeader ? 26 : 4);
    const int columns = juce::jmax (1, section.columns);
    const int cellW = juce::jmax (20, (area.getWidth() - 8) / columns);
    constexpr int choiceH = 40, knobH = 66;
    int x = 0, y = top, rowH = 0;
    for (auto& control : controls)
    {
        const int h = control->choice != nullptr || control->toggle != nullptr ? choiceH : knobH;
        if (x >= columns)
        {
            x = 0;
            y += rowH;
            rowH = 0;
        }
        if (place)
            control->setBounds (area.getX() + 4 + x * cellW, y, cellW, h);
        rowH = juce::jmax (rowH, h);
        ++x;
    }
    y += rowH;
    if (stepGrid != nullptr)
    {
        if (place)
            stepGrid->setBounds (area.getX() + 6, y + 4, area.getWidth() - 12, 64);
        y += 72;
    }
    return y + 6 - area.getY();
}

void RegionPanel::paint (juce::Graphics& g)
{
    if (! showHeader)
        return;
    const auto accent = getSectionColour (section.key);
    drawPanelFrame (g, getLocalBounds().toFloat(), accent);
    g.setColour (accent);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (juce::String (section.name).toUpperCase(), 10, 4, getWidth() - 20, 18, juce::Justification::centredLeft);
}

void RegionPanel::refresh()
{
    auto* layers = controls.empty() ? nullptr : controls.front()->layers;
    const bool lockOn = layers != nullptr && layers->isNoteLockOn();
    const ParameterValueFunction value = [this] (const juce::String& id) {
        auto* p = state.getParameter (id);
        return p != nullptr ? juce::roundToInt (p->convertFrom0to1 (p->getValue())) : 0;
    };
    for (auto& control : controls)
    {
        const bool lockedNow = lockOn && control->isGlobal;
        auto reason = lockedNow ? juce::String ("global - it always follows the whole patch, so it is locked while notes are selected")
                                : getInactiveReason (control->def.id, value);
        const bool edited = lockOn && layers->isParameterEdited (control->paramIndex);
        if (edited != control->highlighted)
        {
            control->highlighted = edited;
            control->repaint();
        }
        if (reason == control->inactiveReason && lockedNow == control->locked)
            continue;
        control->inactiveReason = reason;
        control->locked = lockedNow;
        control->setAlpha (reason.isNotEmpty() ? 0.38f : 1.0f);
        const juce::String tip = juce::String (control->def.description)
                                 + (reason.isNotEmpty() ? "\n(inactive: " + reason + ")" : juce::String());
        for (juce::Component* w : { (juce::Component*) control->knob.get(), (juce::Component*) control->choice.get(),
                                    (juce::Component*) control->toggle.get() })
            if (w != nullptr)
            {
                w->setEnabled (! lockedNow);
                if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (w))
                    t->setTooltip (tip);
            }
    }
}

//==============================================================================
GroupPanel::GroupPanel (juce::AudioProcessorValueTreeState& state, const juce::String& t,
                        const std::vector<const SectionDef*>& sections, NoteLayerManager* layers)
    : title (t)
{
    int id = 1;
    for (const auto* s : sections)
    {
        regions.push_back (std::make_unique<RegionPanel> (state, *s, false, layers));
        addChildComponent (*regions.back());
        selector.addItem (s->name, id++);
    }
    selector.onChange = [this] { showSection (selector.getSelectedId() - 1); };
    addAndMakeVisible (selector);
    selector.setSelectedId (1, juce::dontSendNotification);
    showSection (0);
}

void GroupPanel::showSection (int index)
{
    if (index < 0 || index >= (int) regions.size())
        return;
    shown = index;
    for (int i = 0; i < (int) regions.size(); ++i)
        regions[(size_t) i]->setVisible (i == shown);
    selector.setSelectedId (index + 1, juce::dontSendNotification);
    resized();
}

int GroupPanel::heightForWidth (int width)
{
    int h = 0;
    for (auto& r : regions)
        h = juce::jmax (h, r->layout ({ 0, 0, juce::jmax (width - 16, 40), 10000 }, false));
    return h + 34;
}

void GroupPanel::resized()
{
    selector.setBounds (getWidth() - 158, 5, 150, 20);
    for (auto& r : regions)
        r->setBounds (8, 30, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 34));
}

void GroupPanel::paint (juce::Graphics& g)
{
    const auto accent = regions.empty() ? juce::Colour (0xffa5ef80) : getSectionColour (regions.front()->section.key);
    drawPanelFrame (g, getLocalBounds().toFloat(), accent);
    g.setColour (accent);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (title.toUpperCase(), 10, 4, getWidth() - 180, 20, juce::Justification::centredLeft);
}

void GroupPanel::refresh()
{
    for (auto& r : regions)
        r->refresh();
}

} // namespace brvl_wavelorn::wavelorn
