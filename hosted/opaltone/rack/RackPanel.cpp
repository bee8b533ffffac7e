/*
 * Builds the effects rack: a row of unit panels, each with an enable button, optional toggles, a
 * grid of three controls per row and a green display below. Controls are bound to the parameter
 * tree through JUCE attachments, so edits and automation travel both ways without extra code. The
 * displays work by polling instead: a timer compares the parameters with the last values seen,
 * then calls parametersChanged and repaints if something moved. The delay and reverb displays
 * submit an analysis there and draw the latest result, while the others compute their picture in
 * paint. RackForm selects the parameter names, the units and the layout.
 */
#include "hosted/opaltone/rack/RackPanel.h"

#include "hosted/opaltone/rack/OpaltoneWidgets.h"
#include "hosted/opaltone/rack/RackText.h"

#include <cmath>
#include <complex>

namespace brvl_opaltone::opltui
{
namespace
{
// The clamp lets callers multiply dimming factors freely, since withAlpha expects a float between
// 0 and 1.
juce::Colour mintAlpha (float alpha) { return juce::Colour (palette::mint).withAlpha (juce::jlimit (0.0f, 1.0f, alpha)); }
// getName is only asked to keep to 64 characters; this enforces it for names that come back
// longer.
juce::String cut64 (const juce::String& s) { return s.substring (0, 64); }

void setUpButton (juce::Button& button)
{
    // The button must flip its own state on a click, because the parameter attachment reads the
    // toggle state to decide what to write.
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2f8a4e));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

juce::RangedAudioParameter* findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // Null for an id the tree does not hold. The add functions below then leave that control out.
    return state.getParameter (id);
}

juce::String accessibleOnOff (bool on) { return on ? "ON" : "OFF"; }
} // namespace

//==============================================================================
juce::String rackParameterId (RackForm form, const char* stem)
{
    const juce::String id (stem);
    // The stem "ChorusOn" becomes "fxChorusOn" in the Opaltone form and "chorusOn" in the other
    // one, where just the first letter changes case.
    return form == RackForm::opaltone ? "fx" + id : id.substring (0, 1).toLowerCase() + id.substring (1);
}

//==============================================================================
FxKnob::FxKnob (const juce::String& labelText, juce::RangedAudioParameter& p, bool semitoneText)
    : parameter (p), label (labelText), semitones (semitoneText)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Copied by value into the three functions below, so they do not depend on the local variable
    // after the constructor returns.
    const auto range = parameter.getNormalisableRange();
    // The slider works in double and the parameter in float. Passing the parameter's own
    // conversions on, and ignoring the start and end that JUCE hands in, keeps the parameter's
    // skew and legal steps in the knob's travel.
    slider.setNormalisableRange ({ (double) range.start, (double) range.end,
                                   [range] (double, double, double v) { return (double) range.convertFrom0to1 ((float) v); },
                                   [range] (double, double, double v) { return (double) range.convertTo0to1 ((float) v); },
                                   [range] (double, double, double v) { return (double) range.snapToLegalValue ((float) v); } });
    // getDefaultValue is normalised, but the slider expects a value in real units, hence the
    // conversion.
    slider.setDoubleClickReturnValue (true, (double) parameter.convertFrom0to1 (parameter.getDefaultValue()));
    slider.setWantsKeyboardFocus (true);
    const auto name = cut64 (parameter.getName (64));
    slider.setName (name);
    slider.setTitle (name);
    slider.setTooltip (name);
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);
    // Creating the attachment also moves the slider to the parameter's current value. The null
    // argument means that no undo manager records the moves.
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider, nullptr);
    setInterceptsMouseClicks (false, true);
}

// The attachment listens to the slider, so it is released here, before either member's own
// destruction begins.
FxKnob::~FxKnob() { attachment.reset(); }

// Knobs stacked in rows put one knob's value right over the caption of the
// knob below: the value is drawn two pixels higher, and the knob ends two
// pixels higher to keep clear of it.
constexpr int fxValueLift = 2;

void FxKnob::resized() { slider.setBounds (getLocalBounds().withTrimmedBottom (juce::jmin (fxValueLift, getHeight()))); }

// Builds the text from the parameter and not from the slider position, in one of three ways: a
// float parameter through formatKnobValue, a semitone knob through formatChordStep, and the rest
// through the parameter's own text.
juce::String FxKnob::valueText() const
{
    // Clamped and snapped so that the text shows a value the parameter can really take, even if
    // the stored position lies between two steps.
    float v = parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue()));
    v = parameter.getNormalisableRange().snapToLegalValue (v);
    // Affects the printed number only; the parameter keeps its value. The parameter's own text in
    // the last case does not pass through it.
    if (displayTransform)
        v = displayTransform (v);
    const auto unit = parameter.getLabel();
    // The interval goes along with the value and unit, so the formatter knows how fine the
    // parameter's steps are.
    if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr)
        return formatKnobValue (v, unit, parameter.getNormalisableRange().interval);
    // FxUnitPanel::addKnob sets `semitones` in the Opaltone form only, so elsewhere a non-float
    // "st" parameter falls through to the general text below.
    if (semitones && unit == "st")
        return formatChordStep (v);
    auto text = parameter.getCurrentValueAsText();
    if (unit.isNotEmpty())
        text << " " << unit;
    return text;
}

void FxKnob::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // Caption first, then value: at a height of 68 both get 14 pixels, at 20 the value is left
    // with 6.
    const int lh = juce::jmin (H, 14), vh = juce::jmin (H - lh, 14);
    g.setColour (juce::Colour (palette::dim));
    g.setFont (juce::Font (11.0f));
    g.drawText (label, 0, 0, W, lh, juce::Justification::centred, true);
    g.setColour (juce::Colour (palette::cream));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    // Drawn two pixels above the bottom edge, from 52 to 66 in a 68-pixel cell. The jmax stops it
    // from climbing into the caption band when the knob is short.
    g.drawText (valueText(), 0, juce::jmax (lh, H - vh - fxValueLift), W, vh, juce::Justification::centred, true);
}

//==============================================================================
FxUnitPanel::SwitchTile::SwitchTile (const juce::String& captionText, juce::RangedAudioParameter& parameter,
                                     std::function<juce::String (bool)> text)
    : caption (captionText), stateText (std::move (text))
{
    button.setButtonText ("OFF");
    setUpButton (button);
    const auto name = cut64 (parameter.getName (64));
    button.setTitle (name);
    button.setTooltip (name);
    // JUCE calls this for hovering and pressing as well as for a new toggle state. Comparing with
    // lastState keeps the repaint and onChange to real switches between on and off.
    button.onStateChange = [this] {
        const bool on = button.getToggleState();
        if (button.getButtonText() != accessibleOnOff (on))
            button.setButtonText (accessibleOnOff (on));
        if (on != lastState)
        {
            lastState = on;
            repaint();
            if (onChange)
                onChange();
        }
    };
    addAndMakeVisible (button);
    // Made after onStateChange is assigned, because the attachment sets the button to the
    // parameter's current state at once. In the other order, a switch that starts on would still
    // read "OFF".
    attachment = std::make_unique<juce::ButtonParameterAttachment> (parameter, button, nullptr);
}

// Released while the button it listens to still exists.
FxUnitPanel::SwitchTile::~SwitchTile() { attachment.reset(); }

void FxUnitPanel::SwitchTile::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int ch = juce::jmin (H, 14);
    g.setColour (juce::Colour (palette::dim));
    g.setFont (juce::Font (11.0f));
    g.drawText (caption, 0, 0, W, ch, juce::Justification::centred, true);
    if (stateText)
    {
        // The state line takes at most 14 pixels from the bottom, and less when the caption has
        // used up the height.
        const int sh = juce::jmin (H - ch, 14);
        g.setColour (juce::Colour (palette::cream));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (stateText (button.getToggleState()), 0, H - sh, W, sh, juce::Justification::centred, true);
    }
}

void FxUnitPanel::SwitchTile::resized()
{
    const int W = getWidth(), H = getHeight();
    const int ch = juce::jmin (H, 14);
    // 56 pixels wide at most, with 6 free on each side in narrow cells: a 50-pixel cell gives 38,
    // and one of 12 or less gives 0.
    const int bw = juce::jmax (0, juce::jmin (W - 12, 56));
    // Centres the 24-pixel button between the caption band and the state line. In a 68-pixel cell
    // that is 14 + (54 - 14 - 24) / 2 = 22. The state line's room is kept free even when there is
    // no stateText, so switches line up.
    button.setBounds ((W - bw) / 2, ch + ((H - ch) - juce::jmin (H - ch, 14) - 24) / 2, bw, 24);
}

FxUnitPanel::Toggle::Toggle (const juce::String& text, juce::RangedAudioParameter& parameter)
{
    // Unlike SwitchTile, the text stays the same in both states, and the colour set by setUpButton
    // tells them apart.
    setButtonText (text);
    setUpButton (*this);
    const auto name = cut64 (parameter.getName (64));
    setTitle (name);
    setTooltip (name);
    attachment = std::make_unique<juce::ButtonParameterAttachment> (parameter, *this, nullptr);
}

// The attachment refers to this button as its target, so it goes before the TextButton base is
// destroyed.
FxUnitPanel::Toggle::~Toggle() { attachment.reset(); }

FxUnitPanel::FxUnitPanel (const juce::String& titleText, float unitWeight, juce::AudioProcessorValueTreeState& state,
                          const juce::String& enableId, RackForm rackForm)
    : title (titleText), weight (unitWeight), form (rackForm)
{
    enableButton.setButtonText ("OFF");
    setUpButton (enableButton);
    enableButton.setTitle (title + " enable");
    enableButton.setTooltip ("Change the " + title.toLowerCase() + " in and out");
    // Keeps the text in step with the state, whether the change comes from a click or from the
    // parameter. It is assigned before the attachment below, which applies the current value
    // straight away.
    enableButton.onStateChange = [this] {
        const auto text = accessibleOnOff (enableButton.getToggleState());
        if (enableButton.getButtonText() != text)
            enableButton.setButtonText (text);
    };
    addAndMakeVisible (enableButton);
    if (auto* p = findParameter (state, enableId))
        enableAttachment = std::make_unique<juce::ButtonParameterAttachment> (*p, enableButton, nullptr);
}

// Children go first, and the enable attachment is dropped while enableButton, a plain member, is
// still alive.
FxUnitPanel::~FxUnitPanel()
{
    scope.reset();
    toggles.clear();
    controls.clear();
    enableAttachment.reset();
}

// The order of calls is the order in the grid, shared with addSwitch. The panel owns the knob; the
// returned pointer is for further set-up and is valid only while the panel lives. An unknown id
// returns null and takes no cell, so later controls move up.
FxKnob* FxUnitPanel::addKnob (const juce::String& label, juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* p = findParameter (state, id);
    if (p == nullptr)
        return nullptr;
    auto knob = std::make_unique<FxKnob> (label, *p, form == RackForm::opaltone);
    auto* raw = knob.get();
    addAndMakeVisible (*raw);
    // Ownership moves into the vector, which is why the raw pointer was taken before.
    controls.push_back (std::move (knob));
    return raw;
}

// Follows the same rules as addKnob: the tile takes the next grid cell, the panel owns it, and
// null means that the id was not found. An empty stateText leaves out the line under the button.
FxUnitPanel::SwitchTile* FxUnitPanel::addSwitch (const juce::String& caption, juce::AudioProcessorValueTreeState& state,
                                                 const juce::String& id, std::function<juce::String (bool)> stateText)
{
    auto* p = findParameter (state, id);
    if (p == nullptr)
        return nullptr;
    auto tile = std::make_unique<SwitchTile> (caption, *p, std::move (stateText));
    auto* raw = tile.get();
    addAndMakeVisible (*raw);
    controls.push_back (std::move (tile));
    return raw;
}

// Toggles are kept apart from the grid controls: they share the top row with the enable button, in
// the order they were added.
void FxUnitPanel::addToggle (const juce::String& text, juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    if (auto* p = findParameter (state, id))
    {
        auto toggle = std::make_unique<Toggle> (text, *p);
        addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }
}

// Takes ownership of the display; null removes the current one. The old display is destroyed only
// after the member points to the new one, so nothing that runs during its removal can reach it
// through `scope`.
void FxUnitPanel::setScope (std::unique_ptr<juce::Component> newScope)
{
    auto old = std::move (scope);
    scope = std::move (newScope);
    old.reset();
    if (scope != nullptr)
        addAndMakeVisible (*scope);
    // The panel may already have its size, and then no resize would follow to give the new display
    // its bounds.
    resized();
}

void FxUnitPanel::paint (juce::Graphics& g) { paintCardFrame (g, getWidth(), getHeight(), title); }

// Works from top to bottom with a running position and the height left. With 400 pixels and six
// controls, the button row starts at 30, the grid at 66 and the display at 208, which gets 186
// pixels and ends 6 above the bottom edge.
void FxUnitPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int header = juce::jmin (H, 24);
    const int cw = juce::jmax (0, W - 12);
    int top = header + 6;
    // The 12 pixels are the gap under the header and the margin at the bottom.
    int left = juce::jmax (0, H - header - 12);
    // Returns the start and height of the next band and moves on. It gives no more than what is
    // left, so in a low panel the later bands shrink to nothing instead of running past the end.
    const auto take = [&] (int want) {
        const int got = juce::jmin (want, left);
        const int at = top;
        top += got;
        left -= got;
        return std::pair<int, int> (at, got);
    };

    const auto row = take (30);
    const int rw = juce::jmax (0, cw - 24), rh = juce::jmax (0, row.second - 4);
    const int rowY = row.first + 2;
    if (toggles.empty())
        enableButton.setBounds (18, rowY, rw, rh);
    else
    {
        const int n = (int) toggles.size();
        // Enable button and toggles share the row equally, with 6 pixels before each toggle. In a
        // row of 164 with one toggle, both are (164 - 6) / 2 = 79 wide.
        const int m = (rw - 6 * n) / (n + 1);
        int x = 18, remaining = rw;
        const int first = juce::jmin (rw, m);
        enableButton.setBounds (x, rowY, first, rh);
        x += first;
        remaining -= first;
        for (auto& toggle : toggles)
        {
            // `remaining` limits gaps and widths alike, so the buttons stay within the row.
            const int gap = juce::jmin (6, remaining);
            x += gap;
            remaining -= gap;
            const int width = juce::jmin (remaining, m);
            toggle->setBounds (x, rowY, width, rh);
            x += width;
            remaining -= width;
        }
    }
    take (6);

    const int column = cw / 3;
    const int gridTop = top;
    // Fills rows of three from left to right: control 4 lands in column 1 of row 1. Cells keep
    // their full 68 pixels whatever the panel's height, as the budget is charged only afterwards.
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setBounds (6 + (int) (i % 3) * column, gridTop + (int) (i / 3) * 68, column, 68);
    // Rounds up to whole rows: five controls give 7 / 3 = 2 rows and 136 pixels, seven give 3 rows
    // and 204.
    take (((int) controls.size() + 2) / 3 * 68);

    if (scope != nullptr)
    {
        take (6);
        // Duskfold's hidden display keeps its bounds; the area under the grid stays empty.
        if (form == RackForm::opaltone || scope->isVisible())
            scope->setBounds (6, top, cw, left);
    }
}

//==============================================================================
FxScope::FxScope (juce::AudioProcessorValueTreeState& state, const juce::String& onId, const juce::StringArray& ids)
    : processor (state.processor)
{
    // The pointers lead to the tree's atomic values and are null for an unknown id, which
    // pollParameters checks for each one.
    onValue = state.getRawParameterValue (onId);
    for (const auto& id : ids)
        watched.push_back (state.getRawParameterValue (id));
    values.assign (watched.size(), 0.0f);
    // Fills in the sample rate, the on state and the values before the first paint. The result is
    // dropped here, because parametersChanged is virtual and a derived display is not built yet;
    // firstTick makes up for the call later.
    pollParameters();
    setInterceptsMouseClicks (false, false);
    // 66 ms is about 15 polls a second.
    startTimer (66);
}

FxScope::~FxScope() { stopTimer(); }

// Copies the current state into the members and reports whether anything differs. It does not stop
// at the first difference, so one call leaves the whole set up to date.
bool FxScope::pollParameters()
{
    bool changed = false;
    double sr = processor.getSampleRate();
    // Written as a negation so that a NaN is caught along with zero and negative rates. The plots
    // divide by the rate, so 48000 stands in until the processor has a real one.
    if (! (sr > 0.0))
        sr = 48000.0;
    if (sr != sampleRate)
    {
        sampleRate = sr;
        changed = true;
    }
    const bool on = onValue != nullptr && onValue->load() >= 0.5f;
    if (on != isOn)
    {
        isOn = on;
        changed = true;
    }
    for (size_t i = 0; i < watched.size(); ++i)
    {
        float v = watched[i] != nullptr ? watched[i]->load() : 0.0f;
        // A NaN never equals itself, so without this it would count as a change on every poll and
        // cause endless repaints.
        if (! std::isfinite (v))
            v = 0.0f;
        if (v != values[i])
        {
            values[i] = v;
            changed = true;
        }
    }
    return changed;
}

void FxScope::tick()
{
    const bool changed = pollParameters();
    // The constructor's poll has already taken in the starting values, so the first tick would
    // often find no change. firstTick makes sure that parametersChanged runs once anyway.
    const bool call = changed || firstTick;
    if (call)
        parametersChanged();
    firstTick = false;
    // takeNewResult stands on the left so that it runs on every tick. Behind the ||, it would be
    // skipped whenever a parameter had changed as well.
    if (takeNewResult() || call)
        repaint();
}

void FxScope::timerCallback()
{
    // A hidden display does no work. Nothing is lost, since the first tick after it shows again
    // compares with the last values it saw.
    if (isShowing())
        tick();
}

//==============================================================================
ChorusScope::ChorusScope (juce::AudioProcessorValueTreeState& state, RackForm form)
    : FxScope (state, rackParameterId (form, "ChorusOn"),
               { rackParameterId (form, "ChorusRate"), rackParameterId (form, "ChorusDepth"), rackParameterId (form, "ChorusDelay"), rackParameterId (form, "ChorusSpread"), rackParameterId (form, "ChorusVoices") })
{
    setTitle ("Chorus delay sweep");
}

void ChorusScope::paint (juce::Graphics& g)
{
    // The numbers are positions in the id list given to the constructor, so the two must be
    // changed together. Depth and spread are percentages, used here as fractions.
    const float rate = juce::jmax (value (0), 0.001f), depth = value (1) * 0.01f, delayMs = value (2),
                spread = value (3) * 0.01f;
    const int voices = juce::jlimit (1, 6, (int) std::nearbyint (value (4)));
    const auto c = drawScopeScreen (g, getLocalBounds().toFloat(), "Chorus  L / R");
    drawScopeReadout (g, getLocalBounds().toFloat(), chorusReadoutText (voices, rate));
    // The bottom strip holds the two texts. The plot P gets the rest, with 3 pixels free above and
    // below.
    const float rh = juce::jmin (c.getHeight(), 10.0f);
    const juce::Rectangle<float> R (c.getX(), c.getY() + c.getHeight() - rh, c.getWidth(), rh);
    const juce::Rectangle<float> P (c.getX(), c.getY() + 3.0f, juce::jmax (c.getWidth(), 0.0f),
                                    juce::jmax (c.getHeight() - rh - 6.0f, 0.0f));
    // Logarithmic scale from 0.5 ms at the bottom to 40 ms at the top, a ratio of 80. For example,
    // 5 ms gives log 10 / log 80, about 0.53 of the way up. Values outside are held at the edges.
    const auto yOf = [&P] (double d) {
        return P.getY() + P.getHeight()
               - P.getHeight() * (float) (std::log (juce::jlimit (0.5, 40.0, d) / 0.5) / std::log (80.0));
    };
    g.setFont (juce::Font (8.0f));
    for (const int m : { 1, 2, 5, 10, 20 })
    {
        const float y = yOf (m);
        g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 18));
        if (P.getWidth() > 0.0f)
            g.fillRect (juce::Rectangle<float> (P.getX(), std::nearbyint (y), P.getWidth(), 1.0f));
        g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 82));
        g.drawText (juce::String (m) + (m == 20 ? " ms" : ""), juce::Rectangle<float> (P.getX(), y - 9.0f, 30.0f, 9.0f),
                    juce::Justification::centredLeft, false);
    }
    // A dashed line marks the delay as set, the middle around which the curves swing.
    juce::Path nominal;
    nominal.startNewSubPath (P.getX(), yOf (delayMs));
    nominal.lineTo (P.getRight(), yOf (delayMs));
    juce::Path dashed;
    const float dashes[] = { 3.0f, 3.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, nominal, dashes, 2);
    g.setColour (mintAlpha (isOn ? 0.25f : 0.1f));
    g.fillPath (dashed);

    // Two points per pixel keep the curves smooth where they are steep.
    const int n = juce::jmax (2, 2 * (int) P.getWidth());
    // Traces one voice over two full cycles across the plot, starting at `phase`, which is counted
    // in cycles. The delay swings by up to 90 % around its setting: 10 ms at full depth runs from
    // 1 to 19 ms, at half depth from 5.5 to 14.5.
    const auto sweep = [&] (double phase) {
        juce::Path path;
        for (int i = 0; i <= n; ++i)
        {
            const double d = juce::jmax (0.5, (1.0 + 0.9 * depth * std::sin (juce::MathConstants<double>::twoPi
                                                                           * (2.0 * i / n + phase))) * delayMs);
            const float x = P.getX() + (float) i / (float) n * P.getWidth();
            if (i == 0)
                path.startNewSubPath (x, yOf (d));
            else
                path.lineTo (x, yOf (d));
        }
        return path;
    };
    const float dimming = isOn ? 1.0f : 0.4f;
    // Counts down so that voice 0, the brightest, is drawn last and lies on top.
    for (int k = voices - 1; k >= 0; --k)
    {
        g.setColour (mintAlpha ((k == 0 ? 0.45f : 0.3f) * dimming));
        // This set, drawn first and fainter, is shifted by half the spread: at 100 % that is half
        // a cycle, so the curves mirror the set below. Voices are spaced evenly, at 0, 0.25, 0.5
        // and 0.75 of a cycle for four.
        g.strokePath (sweep (0.5 * spread + (double) k / voices), juce::PathStrokeType (1.1f));
    }
    for (int k = voices - 1; k >= 0; --k)
    {
        const auto path = sweep ((double) k / voices);
        g.setColour (mintAlpha (isOn ? 0.12f : 0.048f));
        // The wide, faint stroke below the thin bright one makes the line glow. Both use the same
        // path, so the sweep is computed only once.
        g.strokePath (path, juce::PathStrokeType (3.5f));
        g.setColour (mintAlpha ((k == 0 ? 1.0f : 0.7f) * dimming));
        g.strokePath (path, juce::PathStrokeType (1.3f));
    }
    g.setFont (juce::Font (9.0f));
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 191));
    g.drawText (chorusRangeText (delayMs, depth), R, juce::Justification::centredLeft, false);
    g.drawText (chorusDetuneText (delayMs, depth, rate), R, juce::Justification::centredRight, false);
}

//==============================================================================
ChordScope::ChordScope (juce::AudioProcessorValueTreeState& state)
    : FxScope (state, "fxChordOn",
               { "fxChordNote1", "fxChordNote2", "fxChordNote3", "fxChordNote4", "fxChordNote5", "fxChordNote6",
                 "fxChordSustain" })
{
    setTitle ("Chord notes");
}

void ChordScope::paint (juce::Graphics& g)
{
    // The first six watched values are the chord's notes and the seventh is the sustain switch, as
    // listed in the constructor.
    float notes[6];
    for (int i = 0; i < 6; ++i)
        notes[i] = value (i);
    const auto chord = chordOnC3 (notes, 6);
    const auto c = drawScopeScreen (g, getLocalBounds().toFloat(), "Chord  on C3");
    drawScopeReadout (g, getLocalBounds().toFloat(), chordReadoutText (chord, value (6) >= 0.5f));
    const float x = c.getX(), y = c.getY(), w = c.getWidth(), h = c.getHeight();
    // Intervals get 10 pixels at the bottom and names up to 16 at the top; the keyboard uses the
    // rest less 8 for gaps. A height of 100 leaves A = 66.
    const float labelH = juce::jmin (h, 10.0f), namesH = juce::jmin (h - labelH, 16.0f);
    const float A = juce::jmax (h - labelH - namesH - 8.0f, 0.0f);
    const auto whole = [] (float v) { return (int) std::nearbyint (v); };

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.setColour (mintAlpha (isOn ? 0.9f : 0.36f));
    g.drawFittedText (chordNamesText (chord), whole (x), whole (y), whole (w), whole (namesH), juce::Justification::centred, 1, 0.7f);

    // Only white keys take up width, so their number sets the key size. The jmax below avoids
    // dividing by zero if the range holds none.
    int whiteCount = 0;
    for (int n = chord.low; n <= chord.high; ++n)
        whiteCount += isBlackKey (n) ? 0 : 1;
    const float ww = juce::jmax (w, 0.0f) / (float) juce::jmax (1, whiteCount);
    // Keys are 5.5 times as high as wide and at least 40 pixels, unless the space is smaller: a
    // width of 10 gives 55.
    const float kh = juce::jmin (juce::jmax (ww * 5.5f, 40.0f), A);
    const float top = y + namesH + 4.0f + (A - kh) / 2.0f;
    const auto mint = juce::Colour (palette::mint);
    // Returns the fill of a sounding key, or nothing for a silent one. Note 60 is tested first, so
    // it stays pure mint and is lit even when it is not among chord.notes; the other notes are
    // mixed 45 % towards white.
    const auto colourOf = [&] (int note) -> std::optional<juce::Colour> {
        if (note == 60)
            return mint;
        if (std::find (chord.notes.begin(), chord.notes.end(), note) != chord.notes.end())
            return mint.interpolatedWith (juce::Colours::white, 0.45f);
        return std::nullopt;
    };
    // Black keys are collected here and drawn after the loop. Drawn in turn, each would be half
    // covered by the white key to its right.
    std::vector<std::pair<int, juce::Rectangle<float>>> blackKeys;
    int N = 0;
    for (int n = chord.low; n <= chord.high; ++n)
    {
        if (isBlackKey (n))
        {
            // N is the number of white keys so far, so x + N * ww is the border between two of
            // them. A width of 0.64 ww starting 0.32 ww to the left centres the black key on it.
            blackKeys.push_back ({ n, { x + (float) N * ww - 0.32f * ww, top, 0.64f * ww, 0.6f * kh } });
            continue;
        }
        // Half a pixel is left free on each side, so neighbouring keys stay apart by one pixel.
        const juce::Rectangle<float> r (x + (float) N * ww + 0.5f, top, juce::jmax (ww - 1.0f, 0.0f), juce::jmax (kh, 0.0f));
        if (const auto lit = colourOf (n))
        {
            g.setColour (lit->withAlpha (isOn ? 0.2f : 0.08f));
            // The fainter, slightly larger shape is a halo and must come before the key's own
            // fill.
            g.fillRoundedRectangle (r.expanded (1.0f), 2.0f);
            g.setColour (lit->withAlpha (isOn ? 0.9f : 0.36f));
            g.fillRoundedRectangle (r, 1.5f);
        }
        g.setColour (mint.withAlpha ((juce::uint8) 76));
        g.drawRoundedRectangle (r, 1.5f, 0.8f);
        ++N;
    }
    for (const auto& [n, r] : blackKeys)
    {
        g.setColour (juce::Colour (0xff112e1e));
        g.fillRoundedRectangle (r, 1.2f);
        if (const auto lit = colourOf (n))
        {
            g.setColour (lit->withAlpha (isOn ? 0.9f : 0.36f));
            // Inset by 0.8 so that a rim of the dark key stays visible around the lit part.
            g.fillRoundedRectangle (r.reduced (0.8f), 1.0f);
        }
        g.setColour (mint.withAlpha ((juce::uint8) 76));
        g.drawRoundedRectangle (r, 1.2f, 0.8f);
    }
    g.setFont (juce::Font (9.0f));
    g.setColour (mint.withAlpha ((juce::uint8) 191));
    g.drawFittedText (chordIntervalText (chord), whole (x), whole (y + h - labelH), whole (w), whole (labelH),
                      juce::Justification::centred, 1, 0.7f);
}

//==============================================================================
PhaserScope::PhaserScope (juce::AudioProcessorValueTreeState& state, RackForm form)
    : FxScope (state, rackParameterId (form, "PhaserOn"),
               { rackParameterId (form, "PhaserRate"), rackParameterId (form, "PhaserDepth"), rackParameterId (form, "PhaserCentre"), rackParameterId (form, "PhaserFeedback"), rackParameterId (form, "PhaserMix"), rackParameterId (form, "PhaserStages") })
{
    setTitle ("Phaser frequency response");
}

namespace
{
// Float complex arithmetic, division by Smith's method.
struct ComplexF
{
    float re = 0.0f, im = 0.0f;
};
ComplexF operator* (ComplexF a, ComplexF b) noexcept { return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re }; }
// Scales by the larger part of the divisor, so the ratio r stays within -1 and 1 and no squares
// can overflow. For 1 / (3 + 4i), r = 0.75 and d = 6.25, which gives 0.12 - 0.16i.
ComplexF operator/ (ComplexF a, ComplexF b) noexcept
{
    if (std::abs (b.re) >= std::abs (b.im))
    {
        // The real part is the larger one here, so if it is zero the whole divisor is zero. The
        // result is then defined as 0 instead of NaN or infinity.
        if (b.re == 0.0f)
            return { 0.0f, 0.0f };
        const float r = b.im / b.re, d = b.re + b.im * r;
        return { (a.re + a.im * r) / d, (a.im - a.re * r) / d };
    }
    const float r = b.re / b.im, d = b.re * r + b.im;
    return { (a.re * r + a.im) / d, (a.im * r - a.re) / d };
}
} // namespace

float PhaserPlot::xOf (float hz) const noexcept
{
    // Logarithmic from 20 Hz at the left to fMax at the right: with fMax at 20000, 200 Hz lies a
    // third of the way across. hz must be above 0, and frequencies beyond the ends land outside
    // the plot, as nothing is clamped.
    return x + std::log (hz / 20.0f) / std::log (fMax / 20.0f) * width;
}

// The scale runs from +12 dB at the top to -24 dB at the bottom, so 0 dB lies a third of the way
// down. Deeper notches are cut off at the bottom edge.
float PhaserPlot::yOf (float dB) const noexcept { return top + (12.0f - juce::jlimit (-24.0f, 12.0f, dB)) / 36.0f * height; }

// Sets up the geometry and frequency range only. The caller still has to fill in stages, feedback
// and mix before it asks for a response.
PhaserPlot phaserPlotIn (juce::Rectangle<float> c, double sampleRate)
{
    PhaserPlot plot;
    const float labelH = juce::jmin (c.getHeight(), 10.0f);
    plot.x = c.getX();
    plot.top = c.getY() + 3.0f;
    plot.width = juce::jmax (c.getWidth(), 0.0f);
    plot.height = juce::jmax (c.getHeight() - labelH - 6.0f, 0.0f);
    plot.sampleRate = (float) sampleRate;
    // Stays just under half the sample rate, where the filter's tangent would run away: 32000 Hz
    // gives 15680, while 44100 and above reach the 20000 limit.
    plot.fMax = juce::jmin (plot.sampleRate * 0.49f, 20000.0f);
    return plot;
}

// Evaluates the phaser at one frequency with all its stages tuned to breakHz: a chain of equal
// first-order all-pass filters, feedback around the chain, then the mix with the dry signal.
float phaserResponseDb (const PhaserPlot& p, float breakHz, float hz) noexcept
{
    const float pi = juce::MathConstants<float>::pi;
    const float t = std::tan (pi * breakHz / p.sampleRate);
    // The all-pass coefficient. At a quarter of the sample rate t is 1 and a is 0, so each stage
    // becomes a plain one-sample delay there.
    const float a = (t - 1.0f) / (t + 1.0f);
    const float w = 2.0f * pi * hz / p.sampleRate;
    // This is the delay by one sample, e to the power -jw, and not z itself.
    const ComplexF z { std::cos (w), -std::sin (w) };
    const ComplexF one { 1.0f, 0.0f };
    // One stage has gain 1 at all frequencies and turns the phase by -90 degrees at breakHz. Two
    // stages therefore invert the signal there, which makes a notch once it is mixed with the dry
    // sound.
    const ComplexF A = ComplexF { a + z.re, z.im } / ComplexF { 1.0f + a * z.re, a * z.im };
    ComplexF P = one;
    for (int s = 0; s < p.stages; ++s)
        P = P * A;
    // The loop around the stages contains one extra sample of delay, hence the factor z.
    const ComplexF fzP = ComplexF { p.feedback, 0.0f } * z * P;
    const ComplexF Hw = P / ComplexF { 1.0f - fzP.re, -fzP.im };
    // The wet part is the average of the dry signal and the filtered one, so even a full mix has
    // notches. With Hw = -1 and mix = 1 the sum is 0.
    const float G = std::hypot (1.0f - p.mix + (1.0f + Hw.re) * 0.5f * p.mix, Hw.im * 0.5f * p.mix);
    // The floor of one millionth, or -120 dB, keeps the logarithm finite in a perfect notch.
    return 20.0f * std::log10 (juce::jmax (G, 1.0e-6f));
}

// Takes one point per pixel, at frequencies spaced evenly on the logarithmic axis so that the
// curve fits the marks drawn with xOf. With a width of 300 and fMax at 20000, point 100 is at 200
// Hz.
juce::Path buildPhaserResponsePath (const PhaserPlot& p, float breakHz)
{
    juce::Path path;
    // At least one step, so a plot without width does not divide by zero.
    const int n = juce::jmax ((int) p.width, 1);
    for (int i = 0; i <= n; ++i)
    {
        const float f = 20.0f * std::pow (p.fMax / 20.0f, (float) i / (float) n);
        const float y = p.yOf (phaserResponseDb (p, breakHz, f));
        if (i == 0)
            path.startNewSubPath (p.x, y);
        else
            path.lineTo (p.x + (float) i, y);
    }
    return path;
}

void PhaserScope::paint (juce::Graphics& g)
{
    const float rate = value (0), depth = value (1) * 0.01f, centre = value (2);
    const auto c = drawScopeScreen (g, getLocalBounds().toFloat(), "Phaser  response");
    const int stages = phaserStagesOf (value (5));
    drawScopeReadout (g, getLocalBounds().toFloat(), phaserReadoutText (stages, rate));

    auto plot = phaserPlotIn (c, sampleRate);
    plot.stages = stages;
    // A setting of 100 becomes 0.9, which keeps the loop gain below 1 and the division in
    // phaserResponseDb away from zero.
    plot.feedback = value (3) * 0.01f * 0.9f;
    plot.mix = value (4) * 0.01f;
    const float W = plot.width, H = plot.height;
    const auto sweep = phaserSweep (centre, depth, sampleRate);
    // The resting curve uses the low end of a sweep with depth 0, so the centre goes through the
    // same function as the swept edges.
    const float rest = phaserSweep (centre, 0.0f, sampleRate).lo;
    const auto mint = [] (float alpha) { return juce::Colour (palette::mint).withAlpha (alphaByte (alpha)); };

    // The swept range, a 1-pixel strip at depth 0.
    g.setColour (mint (isOn ? 0.08f : 0.032f));
    const float bandLeft = plot.xOf (sweep.lo);
    g.fillRect (juce::Rectangle<float> (bandLeft, plot.top, juce::jmax (bandLeft + 1.0f, plot.xOf (sweep.hi)) - bandLeft, H));

    g.setFont (juce::Font (8.0f));
    const std::pair<float, const char*> marks[] = { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    for (const auto& [hz, label] : marks)
    {
        const float lx = plot.xOf (hz);
        g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 18));
        g.fillRect (juce::Rectangle<float> (std::nearbyint (lx), plot.top, 1.0f, H));
        g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 82));
        g.drawText (label, juce::Rectangle<float> (lx + 2.0f, plot.top + H - 9.0f, 24.0f, 9.0f),
                    juce::Justification::centredLeft, false);
    }
    const float zero = plot.yOf (0.0f);
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 36));
    g.fillRect (juce::Rectangle<float> (plot.x, std::nearbyint (zero), W, 1.0f));
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 82));
    g.drawText ("0 dB", juce::Rectangle<float> (plot.x + W - 30.0f, zero - 9.0f, 30.0f, 9.0f),
                juce::Justification::centredRight, false);

    // Skips the stroking work when the path or the clip area is empty.
    const auto stroke = [&g] (const juce::Path& path, float thickness) {
        if (! path.isEmpty() && ! g.getClipBounds().isEmpty())
            g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
    // Two fainter curves show the response at both ends of the sweep. Without depth there is no
    // sweep to show, so just the resting curve is drawn.
    if (depth > 0.0f)
    {
        g.setColour (mint (isOn ? 0.3f : 0.12f));
        stroke (buildPhaserResponsePath (plot, sweep.lo), 1.0f);
        stroke (buildPhaserResponsePath (plot, sweep.hi), 1.0f);
    }
    // Built once and stroked twice, wide and faint and then thin and bright, for the same glow as
    // on the chorus display.
    const auto restPath = buildPhaserResponsePath (plot, rest);
    g.setColour (mint (isOn ? 0.12f : 0.048f));
    stroke (restPath, 3.5f);
    g.setColour (mint (isOn ? 1.0f : 0.4f));
    stroke (restPath, 1.3f);

    g.setFont (juce::Font (9.0f));
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 191));
    const float labelH = juce::jmin (c.getHeight(), 10.0f);
    // Sits in the 10 pixels at the bottom that phaserPlotIn left out of the plot height.
    const juce::Rectangle<float> strip (c.getX(), c.getY() + c.getHeight() - labelH, c.getWidth(), labelH);
    g.drawText (phaserSweepText (centre, depth, sampleRate), strip, juce::Justification::centredLeft, false);
    g.drawText (phaserNotchText (stages), strip, juce::Justification::centredRight, false);
}

//==============================================================================
DelayScope::DelayScope (juce::AudioProcessorValueTreeState& state, RackForm form)
    : AnalysedScope (state, rackParameterId (form, "DelayOn"),
                     { rackParameterId (form, "DelayTimeL"), rackParameterId (form, "DelayTimeR"), rackParameterId (form, "DelayFeedback"), rackParameterId (form, "DelayHighPass"), rackParameterId (form, "DelayMix"), rackParameterId (form, "DelaySelfFeedback") },
                     "Delay scope")
{
    setTitle ("Delay echoes");
}

// FxScope::tick calls this on the first tick and after a change. It gathers the settings that
// shape the echoes and submits them for analysis; paint works from `shown`. The mix is left out
// because paint applies it to the levels itself.
void DelayScope::parametersChanged()
{
    DelayAnalysisParams p;
    p.timeLeftMs = value (0);
    p.timeRightMs = value (1);
    // The self-feedback switch takes part in the cap, so flipping it changes the echoes even when
    // the feedback knob stays put.
    p.feedback = cappedDelayFeedback (value (2), value (5) >= 0.5f);
    p.highPassHz = value (3);
    p.sampleRate = sampleRate;
    submit (p, analyseDelay);
}

void DelayScope::paint (juce::Graphics& g)
{
    const auto c = drawScopeScreen (g, getLocalBounds().toFloat(), "Delay  echoes");
    const float rh = juce::jmin (c.getHeight(), 10.0f);
    const float pw = juce::jmax (c.getWidth(), 0.0f), y0 = c.getY() + 3.0f;
    const float ph = juce::jmax (c.getHeight() - rh - 6.0f, 0.0f), half = ph * 0.5f;
    // The time axis, at the centre of a pixel: with y0 + half at 65 it is 65.5, and the line fills
    // the pixel from 65 to 66. Left bars grow up from it and right bars down.
    const float ya = std::round (y0 + half) + 0.5f;
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 36));
    if (pw > 0.0f)
        g.fillRect (juce::Rectangle<float> (c.getX(), std::trunc (ya), pw, 1.0f));
    g.setFont (juce::Font (8.0f));
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 82));
    g.drawText ("L", juce::Rectangle<float> (c.getX(), y0, pw, 9.0f), juce::Justification::centredRight, false);
    g.drawText ("R", juce::Rectangle<float> (c.getX(), y0 + ph - 9.0f, pw, 9.0f), juce::Justification::centredRight, false);
    // Without a time span there is nothing to scale against, for instance before a result has
    // arrived, so the screen stops at the axis and the letters.
    if (! (shown.span > 0.0f))
        return;
    drawScopeReadout (g, getLocalBounds().toFloat(), echoCountText (shown.echoCount));

    const float mix = value (4) * 0.01f, dry = 1.0f - mix;
    // The loudest of the dry sound and the mixed echoes sets the full bar height. Echoes that grow
    // can therefore push the dry bar down.
    float peak = dry;
    for (const auto* taps : { &shown.left, &shown.right })
        for (const auto& tap : *taps)
            peak = juce::jmax (peak, mix * tap.level);
    if (! (peak > 0.0f))
        return; // nothing has a level: no bars and no time line
    {
        const float hh = half - 1.0f;
        // Converts a level to a bar height over a range of 48 dB below the peak: the peak fills
        // hh, half the peak (-6 dB) fills about 0.87 of it, and 48 dB down or less gives 0. The
        // argument must be above 0 because of the logarithm.
        const auto height = [&] (float a) {
            return juce::jlimit (0.0f, 1.0f, 20.0f * std::log10 (a / peak) / 48.0f + 1.0f) * hh;
        };
        if (dry > 0.0f)
        {
            const float h = height (dry);
            g.setColour (mintAlpha (isOn ? 0.4f : 0.16f));
            // The dry sound is on both sides alike, so its bar reaches equally far above and below
            // the axis.
            g.fillRect (juce::Rectangle<float> (c.getX() + 0.5f, ya - h, 1.5f, 2.0f * h));
            g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 82));
            g.drawText ("dry", juce::Rectangle<float> (c.getX() + 4.0f, ya - h, 24.0f, 9.0f), juce::Justification::centredLeft, false);
        }
        const int n = juce::jmax (1, (int) pw);
        // Keeps only the loudest echo per pixel column and side. However many echoes there are,
        // the drawing below is limited to one bar for each column.
        std::vector<float> columns[2] = { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
        for (int side = 0; side < 2; ++side)
            for (const auto& tap : side == 0 ? shown.left : shown.right)
            {
                const int col = (int) std::nearbyint (tap.time / shown.span * (float) n);
                // Column 0 belongs to the dry bar, and column n would lie past the right edge.
                // With a span of 2 and 200 columns, an echo at 0.5 goes to column 50.
                if (col >= 1 && col < n)
                    columns[side][(size_t) col] = juce::jmax (columns[side][(size_t) col], tap.level);
            }
        for (int col = 1; col < n; ++col)
        {
            const float x = c.getX() + (float) col + 0.5f;
            for (int side = 0; side < 2; ++side)
            {
                const float a = mix * columns[side][(size_t) col];
                // Empty columns hold 0, which must not reach the logarithm in `height`.
                const float h = a > 0.0f ? height (a) : 0.0f;
                // Bars lower than half a pixel are left out, as they would only blur the axis.
                if (h < 0.5f)
                    continue;
                const float top = side == 0 ? ya - h : ya;
                // The right side is drawn at three quarters of the brightness, so the two halves
                // can be told apart.
                const float fade = side == 0 ? 1.0f : 0.75f;
                g.setColour (mintAlpha ((isOn ? 0.15f : 0.06f) * fade));
                g.fillRect (juce::Rectangle<float> (x - 1.5f, top, 3.0f, h));
                g.setColour (mintAlpha ((isOn ? 1.0f : 0.4f) * fade));
                g.fillRect (juce::Rectangle<float> (x - 0.6f, top, 1.2f, h));
            }
        }
    }
    g.setFont (juce::Font (9.0f));
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 191));
    // The line of text below the plot gives the time scale, from 0 to the span of the result
    // shown.
    const juce::Rectangle<float> R (c.getX(), c.getY() + c.getHeight() - rh, c.getWidth(), rh);
    g.drawText ("0", R, juce::Justification::centredLeft, false);
    g.drawText (formatSeconds (shown.span), R, juce::Justification::centredRight, false);
}

//==============================================================================
ReverbScope::ReverbScope (juce::AudioProcessorValueTreeState& state, RackForm form)
    : AnalysedScope (state, rackParameterId (form, "ReverbOn"),
                     { rackParameterId (form, "ReverbSize"), rackParameterId (form, "ReverbFeedback"), rackParameterId (form, "ReverbDamping"), rackParameterId (form, "ReverbModRate"), rackParameterId (form, "ReverbModDepth"), rackParameterId (form, "ReverbFreeze") },
                     "Reverb scope")
{
    setTitle ("Reverb tail spectrum");
}

// Submits the settings that shape the tail. The freeze switch is read in paint alone, where it
// changes the brightness and adds the badge, so it is not part of the request.
void ReverbScope::parametersChanged()
{
    ReverbAnalysisParams p;
    p.size = value (0);
    p.feedback = value (1);
    p.damping = value (2);
    p.modRateHz = value (3);
    p.modDepth = value (4);
    p.sampleRate = sampleRate;
    submit (p, analyseReverbTail);
}

void ReverbScope::paint (juce::Graphics& g)
{
    const auto c = drawScopeScreen (g, getLocalBounds().toFloat(), "Spectrogram");
    const bool frozen = value (5) >= 0.5f;
    // Waits for a usable result. Two spectrum entries are the least that work, since entry 0 is
    // skipped and the limits below need `last` to be at least 1.
    if (shown.grid.empty() || shown.burstSpectrum.size() < 2)
        return;
    drawScopeReadout (g, getLocalBounds().toFloat(), rt60Text (shown.rt60, frozen));
    const float labelH = juce::jmin (c.getHeight(), 10.0f);
    const float W = juce::jmax (c.getWidth(), 0.0f), H = juce::jmax (c.getHeight() - labelH - 6.0f, 0.0f);
    const float plotTop = c.getY() + 3.0f;
    // At least two of each, because the row frequencies are spaced by rows - 1.
    const int cols = juce::jmax (2, (int) W), rows = juce::jmax (2, (int) H);
    // The rate comes from the result and not from the processor, as the bins belong to the rate at
    // which the analysis was made.
    const float sr = (float) shown.sampleRate;
    const float fMax = juce::jmin (sr * 0.49f, 20000.0f);
    // b is the width of one spectrum bin: 23.4 Hz at 48000. halfRow is half the distance between
    // two rows, so 100 Hz for 101 rows up to 20000 Hz.
    const float b = sr / 2048.0f, halfRow = fMax / (float) (rows - 1) * 0.5f;
    const int last = (int) shown.burstSpectrum.size() - 1;
    std::vector<int> lo ((size_t) rows), hi ((size_t) rows);
    std::vector<double> ref ((size_t) rows);
    // Works out which bins each row covers and what level to compare it with. Row 0 is fMax and
    // the last row is 0 Hz, on a linear scale. At 48000 Hz with 101 rows, the row at 10000 Hz
    // covers bins 422 to 431.
    for (int r = 0; r < rows; ++r)
    {
        const float f = (1.0f - (float) r / (float) (rows - 1)) * fMax;
        // Starting at 1 leaves out the constant part in bin 0. `hi` is limited from below by `lo`,
        // so each row has at least one bin.
        lo[(size_t) r] = juce::jlimit (1, last, (int) std::nearbyint ((f - halfRow) / b));
        hi[(size_t) r] = juce::jlimit (lo[(size_t) r], last, (int) std::nearbyint ((f + halfRow) / b));
        // The reference averages the burst over about a semitone to each side, or 1.5 bins where
        // that is wider, as at low frequencies. This smooths out single peaks and gaps that would
        // otherwise show up as stripes.
        const int refLo = juce::jlimit (1, last, (int) std::floor (juce::jmin (f - 1.5f * b, 0.944f * f) / b));
        const int refHi = juce::jlimit (refLo, last, (int) std::ceil (juce::jmax (f + 1.5f * b, 1.059f * f) / b));
        double sum = 0.0;
        for (int k = refLo; k <= refHi; ++k)
            sum += shown.burstSpectrum[(size_t) k];
        // The mean per bin times the number of bins in the row, so it can be compared directly
        // with the sum over the row: 10 bins against an average over 51 for the row at 10000 Hz.
        ref[(size_t) r] = (hi[(size_t) r] - lo[(size_t) r] + 1) * sum / (refHi - refLo + 1);
    }
    const int frames = (int) shown.grid.size();
    // -300 dB marks cells in which nothing was measured.
    std::vector<float> levels ((size_t) (cols * rows), -300.0f);
    float top = -300.0f;
    for (int col = 0; col < cols; ++col)
    {
        // Spreads the frames over the columns, repeating or skipping as needed: with 100 frames on
        // 300 columns, column 150 shows frame 50.
        const auto& frame = shown.grid[(size_t) juce::jlimit (0, frames - 1, col * frames / cols)];
        for (int r = 0; r < rows; ++r)
        {
            double s = 0.0;
            // The extra check on the frame's size allows frames shorter than the burst spectrum.
            for (int k = lo[(size_t) r]; k <= hi[(size_t) r] && k < (int) frame.size(); ++k)
                s += frame[(size_t) k];
            if (s > 1.0e-30 && ref[(size_t) r] > 1.0e-30)
            {
                // The level relative to the burst at the same pitch, so colour in the burst itself
                // does not show. The factor 10 treats the entries as power.
                const float level = (float) (10.0 * std::log10 (s / ref[(size_t) r]));
                levels[(size_t) (r * cols + col)] = level;
                top = juce::jmax (top, level);
            }
        }
    }
    juce::Image image (juce::Image::ARGB, cols, rows, true);
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col)
        {
            // Brightness covers the 60 dB below the loudest cell. Squaring it darkens the faint
            // end: 30 dB down gives 0.5, then 0.25 times 0.95, about 0.24.
            float a = juce::jlimit (0.0f, 1.0f, (levels[(size_t) (r * cols + col)] - top) / 60.0f + 1.0f);
            a = a * a * 0.95f * (frozen ? 0.35f : 1.0f) * (isOn ? 1.0f : 0.4f);
            image.setPixelAt (col, r, mintAlpha (a));
        }
    // The image has whole pixels, while the plot may have a fractional size, so it is stretched to
    // fit.
    g.drawImage (image, juce::Rectangle<float> (c.getX(), plotTop, W, H), juce::RectanglePlacement::stretchToFit);
    g.setFont (juce::Font (8.0f));
    for (const float F : { 5000.0f, 10000.0f, 15000.0f })
        if (F < fMax)
        {
            const float ly = plotTop + (1.0f - F / fMax) * H;
            g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 31));
            g.fillRect (juce::Rectangle<float> (c.getX(), std::nearbyint (ly), W, 1.0f));
            g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 128));
            g.drawText (juce::String ((int) (F / 1000.0f)) + "k", juce::Rectangle<float> (c.getX() + 2.0f, ly - 9.0f, 24.0f, 9.0f),
                        juce::Justification::centredLeft, false);
        }
    g.setFont (juce::Font (9.0f));
    if (frozen)
    {
        const juce::String text ("tail held, input muted");
        // The badge follows the text's width, with 6 pixels to spare on each side.
        const float bw = juce::Font (9.0f).getStringWidthFloat (text) + 12.0f;
        const juce::Rectangle<float> badge (c.getX() + (W - bw) / 2.0f, plotTop + (H - 14.0f) / 2.0f, bw, 14.0f);
        g.setColour (juce::Colour (palette::screenEdge).withAlpha ((juce::uint8) 230));
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle (badge, 3.0f, 0.8f);
        g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 230));
        g.drawText (text, badge, juce::Justification::centred, false);
    }
    g.setColour (juce::Colour (palette::mint).withAlpha ((juce::uint8) 191));
    const juce::Rectangle<float> strip (c.getX(), c.getBottom() - labelH, c.getWidth(), labelH);
    g.drawText ("0", strip, juce::Justification::centredLeft, false);
    g.drawText (formatSeconds (shown.displaySeconds), strip, juce::Justification::centredRight, false);
}

//==============================================================================
FxPanel::FxPanel (juce::AudioProcessorValueTreeState& state, RackForm rackForm) : form (rackForm)
{
    const auto id = [this] (const char* stem) { return rackParameterId (form, stem); };
    // The order of each list is the order in the unit's grid, three to a row.
    const auto addKnobs = [&] (FxUnitPanel& unit, std::initializer_list<std::pair<const char*, const char*>> knobs) {
        for (const auto& [label, stem] : knobs)
            unit.addKnob (label, state, id (stem));
    };
    // Units are laid out from left to right in the order of these addUnit calls, which follows the
    // signal path printed by paint. The chord unit comes last in the row all the same.
    auto* chorus = addUnit ("CHORUS", state, id ("ChorusOn"));
    addKnobs (*chorus, { { "RATE", "ChorusRate" }, { "DEPTH", "ChorusDepth" }, { "DELAY", "ChorusDelay" },
                         { "SPREAD", "ChorusSpread" }, { "UNISON", "ChorusVoices" }, { "MIX", "ChorusMix" } });
    chorus->setScope (std::make_unique<ChorusScope> (state, form));

    auto* delay = addUnit ("DELAY", state, id ("DelayOn"));
    delay->addKnob ("TIME L", state, id ("DelayTimeL"));
    delay->addKnob ("TIME R", state, id ("DelayTimeR"));
    auto* feedback = delay->addKnob ("FBK", state, id ("DelayFeedback"));
    delay->addKnob ("HPF", state, id ("DelayHighPass"));
    delay->addKnob ("MIX", state, id ("DelayMix"));
    // The switch goes through the same list as the knobs and takes the sixth cell of the grid.
    auto* self = delay->addSwitch ("SELF-FB", state, id ("DelaySelfFeedback"),
                                   [] (bool on) { return juce::String (on ? "cap at 1.20" : "cap at 1.00"); });
    // Either pointer is null if its parameter was not found, and then the link between them is
    // left out.
    if (feedback != nullptr && self != nullptr)
    {
        self->button.setTooltip ("Allow Self-Feedback: lets FBK go above 1.00, where the echoes grow instead of fading");
        // With self-feedback off, the knob prints at most 1.0 although the parameter keeps its
        // higher value: a setting of 1.1 reads as 1.0 and returns to 1.1 when the switch goes on.
        // Both controls belong to the delay unit, so the captured pointers last as long as it
        // does.
        feedback->displayTransform = [self] (float x) { return self->button.getToggleState() ? x : juce::jmin (x, 1.0f); };
        // Flipping the switch does not change the feedback parameter, so the knob would not
        // repaint on its own and would keep the old number.
        self->onChange = [feedback] { feedback->repaint(); };
    }
    delay->setScope (std::make_unique<DelayScope> (state, form));

    auto* phaser = addUnit ("PHASER", state, id ("PhaserOn"));
    addKnobs (*phaser, { { "RATE", "PhaserRate" }, { "DEPTH", "PhaserDepth" }, { "CENTER", "PhaserCentre" },
                         { "FBK", "PhaserFeedback" }, { "STAGES", "PhaserStages" }, { "MIX", "PhaserMix" } });
    phaser->setScope (std::make_unique<PhaserScope> (state, form));

    auto* reverb = addUnit ("REVERB", state, id ("ReverbOn"));
    reverb->addToggle ("FREEZE", state, id ("ReverbFreeze"));
    addKnobs (*reverb, { { "SIZE", "ReverbSize" }, { "FBK", "ReverbFeedback" }, { "DAMP", "ReverbDamping" },
                         { "MOD HZ", "ReverbModRate" }, { "MOD DP", "ReverbModDepth" }, { "MIX", "ReverbMix" } });
    reverb->setScope (std::make_unique<ReverbScope> (state, form));

    // The Opaltone form adds the chord unit, slightly narrower than the others, and returns before
    // the visualizer button, which only the other form shows.
    if (form == RackForm::opaltone)
    {
        auto* chord = addUnit ("CHORD", state, "fxChordOn", 0.9f);
        chord->addToggle ("SUSTAIN", state, "fxChordSustain");
        for (int i = 1; i <= 6; ++i)
            chord->addKnob (juce::String (i), state, "fxChordNote" + juce::String (i));
        chord->setScope (std::make_unique<ChordScope> (state));
        return;
    }

    showVisualizersButton.setButtonText ("SHOW VISUALIZERS");
    showVisualizersButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (palette::amber));
    showVisualizersButton.setColour (juce::TextButton::textColourOnId, juce::Colour (palette::field));
    showVisualizersButton.setTitle ("Show visualizers");
    showVisualizersButton.setTooltip ("Show or hide the green displays under each effect's knobs");
    addAndMakeVisible (showVisualizersButton);
}

// Destroys the units, with their attachments and displays, before the panel's other members and
// its base go.
FxPanel::~FxPanel() { units.clear(); }

FxUnitPanel* FxPanel::addUnit (const juce::String& title, juce::AudioProcessorValueTreeState& state,
                               const juce::String& enableId, float weight)
{
    // Weights apply in the Opaltone form alone; the other form gives its units equal widths.
    auto unit = std::make_unique<FxUnitPanel> (title, form == RackForm::opaltone ? weight : 1.0f, state, enableId, form);
    auto* raw = unit.get();
    addAndMakeVisible (*raw);
    units.push_back (std::move (unit));
    return raw;
}

// Switches the displays and then the button's own state, without a notification, so it can be
// called from that button's handler without setting it off again.
void FxPanel::setVisualizersVisible (bool shown)
{
    for (auto& unit : units)
        if (unit->scope != nullptr && unit->scope->isVisible() != shown)
        {
            unit->scope->setVisible (shown);
            // While hidden, a display outside the Opaltone form gets no new bounds. Laying the
            // unit out again after the change places it correctly, even if the panel was resized
            // meanwhile.
            unit->resized();
        }
    showVisualizersButton.setToggleState (shown, juce::dontSendNotification);
}

void FxPanel::paint (juce::Graphics& g)
{
    // The signal path is written in the strip that resized keeps free under the units: 16 pixels
    // in the Opaltone form, and in the other one 26 pixels that it shares with the button.
    const int W = getWidth(), H = getHeight();
    g.setColour (juce::Colour (palette::dim));
    g.setFont (juce::Font (11.0f));
    if (form == RackForm::opaltone)
        g.drawText ("CHORD (per note)  +  Opaltone ENGINE  >  CHORUS  >  DELAY  >  PHASER  >  REVERB  >  OUT", 0,
                    H - juce::jmin (H, 16), W, juce::jmin (H, 16), juce::Justification::centred, true);
    else
        g.drawText ("IN  >  CHORUS  >  DELAY  >  PHASER  >  REVERB  >  OUT", 0, H - juce::jmin (H, 30) + 4, W,
                    juce::jmax (0, juce::jmin (H, 30) - 4), juce::Justification::centred, true);
}

void FxPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int n = (int) units.size();
    if (form == RackForm::opaltone)
    {
        if (n == 0)
            return;
        const int reserve = juce::jmin (H, 18);
        float sum = 0.0f;
        for (auto& unit : units)
            sum += unit->weight;
        // The width without the 8-pixel gaps is divided by weight. With 1000 pixels and weights 1,
        // 1, 1, 1 and 0.9, avail is 968 and the first four units get 198 each.
        const float avail = (float) (W - 8 * (n - 1));
        int x = 0;
        for (int i = 0; i < n; ++i)
        {
            // The last unit takes what is left, here 1000 - 824 = 176, so rounding errors never
            // leave a gap or an overhang at the right edge.
            const int wi = i == n - 1 ? W - x : (int) std::nearbyint (avail * units[(size_t) i]->weight / sum);
            units[(size_t) i]->setBounds (x, 0, wi, H - reserve);
            x += wi + 8;
        }
        return;
    }
    const int strip = juce::jmin (H, 30);
    const int w = juce::jmax (0, W - 16), bw = juce::jmin (w, 150);
    // The button ends 16 pixels before the right edge. A panel of 800 by 500 puts it at x 634 and
    // y 475, with a size of 150 by 24.
    showVisualizersButton.setBounds (w - bw, H - strip + 5, bw, juce::jmax (0, juce::jmax (0, strip - 4) - 2));
    if (n == 0)
        return;
    // Whole-number division drops the remainder, which the last unit picks up: 1001 pixels for
    // four units give 244 three times and then 245.
    const int width = (W - 8 * (n - 1)) / n;
    int x = 0;
    for (int i = 0; i < n; ++i)
    {
        const int wi = i == n - 1 ? W - x : width;
        units[(size_t) i]->setBounds (x, 0, wi, H - strip);
        x += wi + 8;
    }
}
} // namespace brvl_opaltone::opltui
