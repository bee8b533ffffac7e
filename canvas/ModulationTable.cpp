/*
 * Shows one row for each modulation link in the processor's list and sends edits made in a row
 * back to the processor. Data comes in through refresh(), which rebuilds the rows only when a
 * signature of the list differs from the stored one, and then copies each link's current values
 * into its row. Edits leave through the callbacks of the depth bar and the switch, which look the
 * link up by identity and pass on its index at that moment. The table sets its own height from the
 * row count, or from the wrapped hint when it has no rows, and reports a change through
 * onHeightChanged.
 */
#include "canvas/ModulationTable.h"

#include "canvas/PatchCanvas.h"
#include "engine/Theme.h"

#include <cmath>

namespace
{
constexpr const char* emptyHint = "Drag a modulation output onto a knob (or drop an LFO, an envelope... right on it): "
                                  "its row appears here.";
constexpr const char* depthTooltip = "How far the source moves the knob (-100..100 % of its range; a tap twice: 25 %)";
constexpr const char* bipolarTooltip = "Bipolar: the knob moves both ways around its setting (as in Lumaro); off: one "
                                       "way, from its setting up (down for a negative Amount)";

juce::Colour textColour() { return Theme::get().textColourOn (Theme::get().activeColour (ThemeColour::sidebar), 0.6f); }

// Used both to measure the hint and to draw it, so the height reserved and the text painted wrap
// at the same places.
juce::TextLayout layoutHint (int width, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (emptyHint, juce::Font (10.5f), colour);
    juce::TextLayout layout;
    // The floor of 40 keeps the wrapping usable while the component still has no width.
    layout.createLayout (s, (float) juce::jmax (width, 40));
    return layout;
}
} // namespace

//==============================================================================
ModulationTable::ModulationTable (BrimvaleZuzaderAudioProcessor& p) : processor (p) {}

ModulationTable::~ModulationTable() = default;

// Depth and polarity are left out on purpose: dragging a bar must not rebuild the rows, which
// would delete the slider in use. A link from module 3, socket "out", to module 7, parameter
// "cut", adds "3.out>7.cut;". Order counts, so a reordered list also gives a new signature.
juce::String ModulationTable::makeSignature (const std::vector<ParamCable>& links)
{
    juce::String s;
    for (auto& l : links)
        s << juce::String (l.fromModule) << "." << l.fromSocket << ">" << juce::String (l.toModule) << "." << l.param
          << ";";
    return s;
}

int ModulationTable::findLink (const LinkIdentity& identity) const { return identity.findIn (processor.paramCables); }

// Rounded up so that a fractional text height does not cut the last line. The result depends on
// the current width.
int ModulationTable::hintHeight() const { return (int) std::ceil (layoutHint (getWidth(), textColour()).getHeight()); }

// Three rows need 44 + 66 * 3 = 242 pixels. Without rows, 54 is the 44 pixel header, below which
// paint() starts the hint, plus 10 pixels under the text.
int ModulationTable::preferredHeight() const
{
    if (! rows.empty())
        return headerHeight + rowPitch * (int) rows.size();
    return hintHeight() + 54;
}

// The early return is what ends the cycle of setBounds, resized and the deferred call back into
// here: once the height fits, nothing is set and nobody is notified.
void ModulationTable::takePreferredHeight()
{
    const int h = preferredHeight();
    if (h == getHeight())
        return;
    setBounds (getX(), getY(), getWidth(), h);
    if (onHeightChanged)
        onHeightChanged();
}

void ModulationTable::refresh()
{
    const auto& links = processor.paramCables;
    const auto now = makeSignature (links);
    if (now != signature)
    {
        signature = now;
        // The rows are owned here and not by the parent component; destroying one also takes it
        // off the table.
        rows.clear();
        for (auto& link : links)
        {
            auto row = std::make_unique<RowView> (*this, LinkIdentity::of (link));
            addAndMakeVisible (*row);
            rows.push_back (std::move (row));
        }
        takePreferredHeight();
        // Called explicitly because setBounds lays out only on a change of size. If one link
        // replaces another, the height stays the same and the new rows would otherwise keep empty
        // bounds.
        resized();
        repaint();
    }

    // Rows stand in list order, so position pairs them with links. This runs on every refresh,
    // rebuilt or not, and is how depth or polarity changed elsewhere reaches the row.
    for (size_t i = 0; i < rows.size() && i < links.size(); ++i)
        rows[i]->updateFromLink (links[i]);
}

void ModulationTable::resized()
{
    // The hint wraps, so a new width from the parent can make the present height wrong. With rows
    // the height does not depend on the width.
    if (rows.empty() && hintHeight() + 54 != getHeight())
    {
        // Never resize from inside our own layout: check again once it is over.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<ModulationTable> (this)] {
            // By the time the message runs the table may be gone or may have gained rows, so both
            // are checked again.
            if (auto* table = weak.get(); table != nullptr && table->rows.empty())
                table->takePreferredHeight();
        });
    }

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, headerHeight + rowPitch * (int) i, getWidth(), rowHeight);
}

void ModulationTable::paint (juce::Graphics& g)
{
    const auto C = textColour();
    const int w = getWidth();

    g.setColour (C);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText ("Modulation", 0, 0, w, 20, juce::Justification::centredLeft, false);

    g.setFont (juce::Font (10.0f));
    g.setColour (C.withAlpha ((juce::uint8) 140));
    g.drawText ("Source / Output", 0, 22, w / 2, 12, juce::Justification::centredLeft, false);
    g.drawText ("Target / Knob", w / 2, 22, w / 2, 12, juce::Justification::centredRight, false);

    g.setColour (C.withAlpha ((juce::uint8) 31));
    // Each rule sits 5 pixels above its row: 39 for the first, whose top is at 44, then 105 for
    // the second at 110.
    for (size_t i = 0; i < rows.size(); ++i)
        g.fillRect (0, 39 + rowPitch * (int) i, w, 1);

    if (rows.empty())
        layoutHint (w, C.withAlpha ((juce::uint8) 128))
            .draw (g, juce::Rectangle<int> (0, headerHeight, w, juce::jmax (getHeight() - headerHeight, 1)).toFloat());
}

//==============================================================================
ModulationTable::RowView::RowView (ModulationTable& o, const LinkIdentity& id) : identity (id), owner (o)
{
    for (auto* label : { &sourceLabel, &outputLabel, &targetLabel, &paramLabel })
    {
        const bool module = label == &sourceLabel || label == &targetLabel;
        const bool source = label == &sourceLabel || label == &outputLabel;
        label->setFont (module ? juce::Font (12.0f, juce::Font::bold) : juce::Font (10.5f));
        label->setJustificationType (source ? juce::Justification::centredLeft : juce::Justification::centredRight);
        label->setMinimumHorizontalScale (0.7f);
        label->setBorderSize ({});
        label->setInterceptsMouseClicks (false, false);
    }

    depthSlider.setSliderStyle (juce::Slider::LinearBar);
    depthSlider.setRange (-100.0, 100.0, 1.0);
    depthSlider.setTextValueSuffix (" %");
    // A double-click, or a single click with Alt held, sets 25 %.
    depthSlider.setDoubleClickReturnValue (true, 25.0, juce::ModifierKeys::altModifier);
    depthSlider.setTooltip (depthTooltip);
    // The index is looked up at the moment of the edit because the list may have changed since the
    // row was built. If the link is gone the edit is dropped. The bar counts in percent, the link
    // in fractions: 37 is stored as 0.37.
    depthSlider.onValueChange = [this] {
        const int i = owner.findLink (identity);
        if (i >= 0)
            owner.processor.setParamCableDepth (i, (float) (depthSlider.getValue() * 0.01));
    };

    // The button flips its state before onClick runs, so the callback reads the new state.
    bipolarButton.setClickingTogglesState (true);
    bipolarButton.setTooltip (bipolarTooltip);
    bipolarButton.onClick = [this] {
        const int i = owner.findLink (identity);
        if (i >= 0)
            owner.processor.setParamCableBipolar (i, bipolarButton.getToggleState());
    };

    for (auto* child : std::initializer_list<juce::Component*> { &sourceLabel, &outputLabel, &targetLabel, &paramLabel,
                                                                 &depthSlider, &bipolarButton })
        addAndMakeVisible (child);
}

ModulationTable::RowView::~RowView() = default;

// Each height takes its share of what the previous ones left. At the usual 56 pixels the labels
// take 16 and 14, the gap 4 and the controls 20, starting at y = 34. At 20 pixels the labels get
// 16 and 4 and the controls none.
void ModulationTable::RowView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int half = juce::jmin (w, w / 2 - 2);
    const int top = juce::jmin (h, 16);
    const int second = juce::jmin (h - top, 14);
    const int targetX = half + 2, targetW = juce::jmax (w - half - 2, 0);

    sourceLabel.setBounds (0, 0, half, top);
    targetLabel.setBounds (targetX, 0, targetW, top);
    outputLabel.setBounds (0, top, half, second);
    paramLabel.setBounds (targetX, top, targetW, second);

    const int bw = juce::jmin (w, 32);
    const int rest = h - top - second;
    const int gap = juce::jmin (rest, 4);
    const int sh = juce::jmin (rest - gap, 20);
    const int y = top + second + gap;
    bipolarButton.setBounds (w - bw, y, bw, sh);
    depthSlider.setBounds (0, y, (w - bw) - juce::jmin (w - bw, 6), sh);
}

void ModulationTable::RowView::updateFromLink (const ParamCable& link)
{
    // Fallbacks: an unknown module shows as "?", an unknown socket or parameter by its raw id.
    juce::String sourceName ("?"), outputName (link.fromSocket), targetName ("?"), paramName (link.param);

    if (auto* source = owner.processor.findModule (link.fromModule))
    {
        if (source->info != nullptr)
        {
            sourceName = source->info->name;
            if (auto* port = source->info->findOutput (link.fromSocket))
                outputName = port->name;
        }
        // If the source is not found, colour and absolute keep their values from the last update.
        rowColour = PatchCanvas::cardColour (*source);
        absolute = source->module != nullptr && source->module->hasAbsoluteOutputs();
    }
    if (auto* target = owner.processor.findModule (link.toModule); target != nullptr && target->info != nullptr)
    {
        targetName = target->info->name;
        if (auto* param = target->info->findParam (link.param))
            paramName = param->name;
    }

    sourceLabel.setText (sourceName, juce::dontSendNotification);
    outputLabel.setText (outputName, juce::dontSendNotification);
    targetLabel.setText (targetName, juce::dontSendNotification);
    paramLabel.setText (paramName, juce::dontSendNotification);
    sourceLabel.setTooltip (sourceName + " - " + outputName);
    targetLabel.setTooltip (targetName + " - " + paramName);

    const auto C = textColour();
    for (auto* label : { &sourceLabel, &targetLabel })
        label->setColour (juce::Label::textColourId, C);
    for (auto* label : { &outputLabel, &paramLabel })
        label->setColour (juce::Label::textColourId, C.withAlpha ((juce::uint8) 153));

    depthSlider.setColour (juce::Slider::trackColourId, rowColour.withAlpha ((juce::uint8) 217));
    depthSlider.setColour (juce::Slider::backgroundColourId, C.withAlpha ((juce::uint8) 20));
    depthSlider.setColour (juce::Slider::textBoxTextColourId, C);
    depthSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour());
    bipolarButton.setColour (juce::TextButton::buttonColourId, C.withAlpha ((juce::uint8) 20));
    bipolarButton.setColour (juce::TextButton::buttonOnColourId, rowColour);
    bipolarButton.setColour (juce::TextButton::textColourOffId, C.withAlpha ((juce::uint8) 153));
    bipolarButton.setColour (juce::TextButton::textColourOnId, Theme::get().accentTextColour (rowColour));

    // A held bar is left alone, or the periodic refresh would pull it from under the mouse.
    // Rounding hides float error, and without a notification the update does not come back as an
    // edit.
    if (! depthSlider.isMouseButtonDown())
        depthSlider.setValue (std::round (link.depth * 100.0), juce::dontSendNotification);

    // For a source with absolute outputs the switch shows off and is locked, whatever the link
    // stores; the link's own flag is not changed.
    bipolarButton.setToggleState (link.bipolar && ! absolute, juce::dontSendNotification);
    bipolarButton.setEnabled (! absolute);
    bipolarButton.setAlpha (absolute ? 0.35f : 1.0f);
}
