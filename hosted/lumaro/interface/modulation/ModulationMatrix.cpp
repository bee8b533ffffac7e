/*
 * Shows the modulation slots of the synth as a table that can be sorted and scrolled, with a remap
 * pane below it and thin level meters on the destination selectors. A row holds the index of its
 * slot, while rowOrder maps a position on screen to that index, so sorting moves rows without
 * touching the connections. A selector's value is an index into a name list that the matrix owns,
 * and the same index is the id in the popup menu. User edits go from the row to the synth and then
 * to the frame; changes from outside come back through updateModulations, which syncs the rows,
 * sorts them and lays them out. Rows need bind before they can do either.
 */
#include "hosted/lumaro/interface/modulation/ModulationMatrix.h"

#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/state/InterfaceNames.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
juce::Path bipolarIcon()
{
    // A wave swinging about the middle line.
    juce::Path path;
    path.startNewSubPath (0.1f, 0.5f);
    path.cubicTo (0.25f, 0.05f, 0.35f, 0.05f, 0.5f, 0.5f);
    path.cubicTo (0.65f, 0.95f, 0.75f, 0.95f, 0.9f, 0.5f);
    juce::Path stroked;
    // The open curve becomes an outline 0.08 wide, in the same unit coordinates as its points.
    juce::PathStrokeType (0.08f).createStrokedPath (stroked, path);
    Paths::addUnitBoxCorners (stroked);
    return stroked;
}

// Falls back to the formatted source name when the name is no parameter or its parameter has no
// display name.
std::string displayNameOf (const juce::String& name)
{
    const std::string id = name.toStdString();
    if (Parameters::isParameter (id) && ! Parameters::getDetails (id).displayName.empty())
        return Parameters::getDetails (id).displayName;
    return formatModulationSourceName (name).toStdString();
}

// The name inside its group ("Cutoff" for "filter_fx_cutoff").
std::string shortNameOf (const juce::String& name)
{
    // Two fallbacks in a row: without a local description the full display name is used, and
    // displayNameOf has its own fallback after that.
    const std::string id = name.toStdString();
    if (Parameters::isParameter (id) && ! Parameters::getDetails (id).localDescription.empty())
        return Parameters::getDetails (id).localDescription;
    return displayNameOf (name);
}

// The position in this list becomes the slider value, the menu id and the sort key of a selector,
// so the list has to stay unchanged once rows point at it. Natural order puts "lfo_2" before
// "lfo_10", where a plain comparison would not.
std::vector<juce::String> sortedNames (const OutputMap& map)
{
    std::vector<juce::String> names;
    for (const auto& [name, output] : map)
        names.push_back (name);
    std::stable_sort (names.begin(), names.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; });
    // Added after the sort so that index 0 means "nothing chosen" whatever the other names are;
    // isConnected relies on it.
    names.insert (names.begin(), "-");
    return names;
}

// Reads the first element of a control's value. A missing interface, synth or control gives 0, so
// callers see an unknown switch as off.
float firstValue (SynthGuiInterface* gui, const std::string& name)
{
    SynthBase* synth = gui != nullptr ? gui->getSynth() : nullptr;
    if (synth == nullptr)
        return 0.0f;
    auto found = synth->getControls().find (name);
    return found != synth->getControls().end() && found->second != nullptr ? found->second->getValue()[0] : 0.0f;
}
} // namespace

//==============================================================================
ModulationSelector::ModulationSelector (const juce::String& name, const std::vector<juce::String>* nameList,
                                        const PopupItems* popup, bool twoColumns)
    : OpenGlSlider (name), names (nameList), menu (popup), twoColumn (twoColumns)
{
    // The upper end is held at 1 or more, because a list with just "-" would otherwise give an
    // empty range from 0 to 0. Value 1 then has no name, which the lookups below answer with "-".
    setRange (0.0, std::max (1.0, (double) names->size() - 1.0), 1.0);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

juce::String ModulationSelector::getSelectedName() const
{
    // The slider holds a double, so it is rounded to the nearest index and checked against the
    // list before use.
    const int i = (int) std::lround (getValue());
    return i >= 0 && i < (int) names->size() ? (*names)[(size_t) i] : juce::String ("-");
}

juce::String ModulationSelector::getTextFromValue (double value)
{
    const long i = std::lround (value);
    if (i < 0 || i >= (long) names->size())
        return "-";
    return formatModulationSourceName ((*names)[(size_t) i]);
}

// Sets the selector without telling listeners, since it mirrors a connection and must not start a
// new connect. A name that is not in the list selects entry 0.
void ModulationSelector::setValueFromName (const juce::String& name)
{
    const auto found = std::find (names->begin(), names->end(), name);
    if (found != names->end())
    {
        const int i = (int) (found - names->begin());
        if ((int) getValue() != i)
            setValue (i, juce::dontSendNotification);
    }
    else if (getValue() != 0.0)
        setValue (0.0, juce::dontSendNotification);
    // A silent change triggers no callback, so the image is redrawn here by hand.
    redoImage();
}

// Opens the menu in place of the slider's own drag; the base mouseDown is not called. Without a
// parent section or a menu the click does nothing.
void ModulationSelector::mouseDown (const juce::MouseEvent&)
{
    SynthSection* section = getSectionParent();
    if (section == nullptr || menu == nullptr)
        return;
    // The choice may come after the selector has been deleted, so the callback holds a SafePointer
    // and checks it before use.
    juce::Component::SafePointer<ModulationSelector> self (this);
    auto choose = [self] (int id) {
        // The id is the index into the name list. The notification reaches
        // ModulationMatrixRow::sliderValueChanged later, once the popup's callback has returned.
        if (self != nullptr)
            self->setValue (id, juce::sendNotificationAsync);
    };
    if (twoColumn)
        section->showDualPopupSelector (this, { 0, getHeight() }, getWidth(), *menu, choose);
    else
        section->showPopupSelector (this, { 0, getHeight() }, *menu, choose);
}

//==============================================================================
ModulationMatrixRow::ModulationMatrixRow (int rowIndex, const PopupItems* sourceMenu, const PopupItems* destinationMenu,
                                          const std::vector<juce::String>* sourceNames,
                                          const std::vector<juce::String>* destinationNames)
    : SynthSection ("MOD " + juce::String (rowIndex)), index (rowIndex)
{
    // Parameter names count from 1 and rows from 0: row 0 drives "modulation_1_amount",
    // "modulation_1_power" and so on.
    const juce::String n (rowIndex + 1);
    createOffOverlay();
    highlight.setColor (juce::Colours::transparentBlack);
    addOpenGlComponent (&highlight);
    addAndMakeVisible (highlight);
    highlight.setVisible (false);

    source = std::make_unique<ModulationSelector> ("source", sourceNames, sourceMenu, false);
    destination = std::make_unique<ModulationSelector> ("destination", destinationNames, destinationMenu, true);
    // These two are wired by hand and not through addSlider: their values are menu indexes, which
    // sliderValueChanged turns into names for the connection.
    for (ModulationSelector* selector : { source.get(), destination.get() })
    {
        addAndMakeVisible (selector);
        addOpenGlComponent (&selector->getImageComponent());
        selector->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        selector->setLookAndFeel (&TextLookAndFeel::instance());
        selector->setPaintToImage (true);
        selector->addListener (this);
        // With the wheel off, a selector passes the movement on to its parents, so the table
        // scrolls when the pointer is over it.
        selector->setScrollWheelEnabled (false);
    }

    amount = std::make_unique<SynthSlider> ("modulation_" + n + "_amount");
    addSlider (amount.get());
    amount->setBipolar (true);
    amount->setSliderStyle (juce::Slider::LinearBar);

    power = std::make_unique<SynthSlider> ("modulation_" + n + "_power");
    addSlider (power.get());
    power->setLookAndFeel (&CurveLookAndFeel::instance());
    power->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    bipolar = std::make_unique<OpenGlShapeButton> ("modulation_" + n + "_bipolar");
    bipolar->useOnColors (true);
    bipolar->setClickingTogglesState (true);
    bipolar->setShape (bipolarIcon());
    addButton (bipolar.get());

    stereo = std::make_unique<SynthButton> ("modulation_" + n + "_stereo");
    stereo->setText ("L/R");
    stereo->setStyle (1);
    stereo->setLookAndFeel (&TextLookAndFeel::instance());
    addButton (stereo.get());

    bypass = std::make_unique<BypassButton> ("modulation_" + n + "_bypass", "X", n);
    bypass->setText (n);
    bypass->setStyle (1);
    bypass->setLookAndFeel (&TextLookAndFeel::instance());
    addButton (bypass.get());

    setScrollWheelEnabled (false);
}

// Neither pointer is owned. A row past the end of the bank gets a null connection, and the
// display, sync and slider methods then return at once.
void ModulationMatrixRow::bind (SynthGuiInterface* newGui, rozoz::ModulationConnection* newConnection)
{
    gui = newGui;
    connection = newConnection;
}

// Asks the selectors and not the connection, so a row with just a source or just a destination
// chosen counts as not connected.
bool ModulationMatrixRow::isConnected() const { return source->getValue() != 0.0 && destination->getValue() != 0.0; }

void ModulationMatrixRow::setSelected (bool select)
{
    if (select == selected)
        return;
    selected = select;
    // The colour is looked up at the moment of selection, when the row has a place in the
    // component tree and can find its skin.
    highlight.setColor (findColour (Skin::kLightenScreen, true));
    highlight.setVisible (selected);
}

// Pulls the slot's current control values into the widgets without notifications, so that showing
// a value never writes it back. It also records the selector values as the last known pair.
void ModulationMatrixRow::updateDisplay()
{
    if (connection == nullptr)
        return;
    const std::string prefix = "modulation_" + std::to_string (index + 1);
    const bool isBipolar = firstValue (gui, prefix + "_bipolar") != 0.0f;
    bipolar->setToggleState (isBipolar, juce::dontSendNotification);
    stereo->setToggleState (firstValue (gui, prefix + "_stereo") != 0.0f, juce::dontSendNotification);
    const bool bypassed = firstValue (gui, prefix + "_bypass") != 0.0f;
    bypass->setToggleState (bypassed, juce::dontSendNotification);
    // The morph display depends on the bipolar switch, so its image is redrawn, but only when the
    // switch differs from what it shows.
    if (power->isBipolar() != isBipolar)
    {
        power->setBipolar (isBipolar);
        power->redoImage();
    }
    // sliderValueChanged compares against this pair to know whether there is an old connection to
    // undo.
    lastSource = source->getValue();
    lastDestination = destination->getValue();

    // The amount is a fraction of the destination's range, so the display is scaled by that range.
    // A linear destination from -50 to 50 gives a multiplier of 100. Other value scales, and rows
    // without a full pair, keep 1.
    float multiplier = 1.0f;
    const std::string destinationName = destination->getSelectedName().toStdString();
    if (destination->getValue() > 0.0 && source->getValue() != 0.0 && Parameters::isParameter (destinationName))
    {
        const ValueDetails& d = Parameters::getDetails (destinationName);
        if (d.valueScale == ValueDetails::kIndexed || d.valueScale == ValueDetails::kLinear)
            multiplier = d.maximum - d.minimum;
    }
    amount->setDisplayMultiplyOverride (multiplier);
    const double value = firstValue (gui, prefix + "_amount");
    // The image is redrawn only when the stored amount has moved since the last pass, which keeps
    // frequent refreshes cheap.
    if (value != lastAmount)
    {
        amount->setValue (value, juce::dontSendNotification);
        amount->redoImage();
        lastAmount = value;
    }
}

// Does nothing while sliderValueChanged is at work: the connection may still hold the old names
// then, and copying them back would undo the choice just made.
void ModulationMatrixRow::syncFromConnection()
{
    if (updating || connection == nullptr)
        return;
    source->setValueFromName (connection->sourceName);
    destination->setValueFromName (connection->destinationName);
    updateDisplay();
}

bool ModulationMatrixRow::targetsOwnAmount (const juce::String& destinationName) const
{
    // The row with index 2 owns "modulation_3_amount".
    return destinationName == "modulation_" + juce::String (index + 1) + "_amount";
}

// Handles the selectors and the value sliders of the row. A selector change undoes the old pair,
// if it was complete, and then makes the new one, if that is complete. Going from source 3 and
// destination 5 to destination 7 disconnects and connects; going to destination 0 only
// disconnects.
void ModulationMatrixRow::sliderValueChanged (juce::Slider* slider)
{
    SynthBase* synth = gui != nullptr ? gui->getSynth() : nullptr;
    if (synth == nullptr || connection == nullptr)
        return;
    // Holds off syncFromConnection until the change is finished, because modulationChanged can
    // lead back to this row through updateModulations.
    updating = true;
    if (slider == source.get() || slider == destination.get())
    {
        // Both names are taken before anything is disconnected, so the steps below work from the
        // user's choice even if the interface refreshes in between.
        const juce::String sourceName = source->getSelectedName(), destinationName = destination->getSelectedName();
        const bool complete = source->getValue() > 0.5 && destination->getValue() > 0.5;
        if (complete && targetsOwnAmount (destinationName))
        {
            // A slot never modulates its own amount: the synth would drop
            // the pair while the row went on showing it, so the row keeps
            // what it had.
            source->setValue (lastSource, juce::dontSendNotification);
            // The silent values need the two redraws that follow. Nothing has been disconnected at
            // this point, so the old connection goes on as it was.
            destination->setValue (lastDestination, juce::dontSendNotification);
            source->redoImage();
            destination->redoImage();
            updating = false;
            return;
        }
        // The old pair has to go first, while the connection still carries the old names; the
        // lines below overwrite them.
        if (lastSource > 0.5 && lastDestination > 0.5)
        {
            synth->disconnectModulation (connection);
            if (FullInterface* frame = findParentFullInterface (this))
                frame->modulationChanged();
        }
        if (complete)
        {
            {
                // Both names change under the state lock, so code holding the same lock never sees
                // a new source with an old destination. The scope ends before the connect call.
                std::lock_guard<std::recursive_mutex> guard (synth->getStateLock());
                connection->sourceName = sourceName.toStdString();
                connection->destinationName = destinationName.toStdString();
            }
            synth->connectModulation (connection);
            if (FullInterface* frame = findParentFullInterface (this))
                frame->modulationChanged();
        }
    }
    else
    {
        // The amount or morph: the row shows the connection again and is
        // chosen, and the amount knobs follow; the table keeps its order.
        SynthSection::sliderValueChanged (slider);
        gui->refreshModulationRow (index);
    }
    // Recorded on both paths, so that the next selector change starts from what the row shows now.
    lastSource = source->getValue();
    lastDestination = destination->getValue();
    updating = false;
    // Listeners are told after updating has been cleared, so a refresh they cause is no longer
    // turned away.
    for (auto* listener : listeners)
        listener->rowChosen (this);
}

void ModulationMatrixRow::buttonClicked (juce::Button* button)
{
    SynthSection::buttonClicked (button);
    // The base class has handled the click by now. The morph display follows the new switch state
    // here without waiting for the next updateDisplay.
    if (button == bipolar.get() && power->isBipolar() != bipolar->getToggleState())
    {
        power->setBipolar (bipolar->getToggleState());
        power->redoImage();
    }
    for (auto* listener : listeners)
        listener->rowChosen (this);
}

void ModulationMatrixRow::mouseDown (const juce::MouseEvent&)
{
    for (auto* listener : listeners)
        listener->rowChosen (this);
}

// Lays the widgets out from both ends, with the amount bar taking what is left. At width 1000,
// height 34 and ratio 1: d is 3, b 28, f 200 and g 40. The bypass button spans 3 to 31, the source
// 34 to 234, the bipolar button 254 to 282, the stereo button 302 to 370, the morph 390 to 418 and
// the destination 760 to 980.
void ModulationMatrixRow::resized()
{
    const float r = getSizeRatio();
    const int h = getHeight(), W = getWidth();
    const int d = (int) (3.0f * r), b = h - 2 * d;
    const int f = (int) (0.2f * (float) W), g = (int) (0.04f * (float) W);
    const int t = (int) (0.7f * (float) b), u = (int) ((float) (h - t) * 0.5f);
    const int S = (int) findValue (Skin::kSliderWidth), M = (int) findValue (Skin::kWidgetMargin);
    highlight.setBounds (getLocalBounds());
    bypass->setBounds (d, u, b, t);
    source->setBounds (bypass->getRight() + d, d, f, b);
    source->redoImage();
    bipolar->setBounds ((int) ((float) source->getRight() + 0.5f * (float) g), d, b, b);
    stereo->setBounds (bipolar->getRight() + g - g / 2, u, b + 2 * (g / 2), t);
    power->setBounds (bipolar->getRight() + 2 * g + b, d, b, b);
    destination->setBounds (W - f - g, d, (int) ((float) f + 0.5f * (float) g), b);
    destination->redoImage();
    const int x = power->getRight() + g - M;
    // The bar is widened by the widget margin M at both ends: x was moved left by M, and the width
    // gains 2 * M to make up for it on the right.
    amount->setBounds (x, (h - S + 1) / 2, (int) ((float) destination->getX() - (float) x - 0.5f * (float) g + 2.0f * (float) M),
                       S);
    SynthSection::resized();
}

// Draws in the row's own coordinates into the shared row picture. fillAll covers the whole clip
// region, so redrawRowImage has to narrow the clip to this row before the call.
void ModulationMatrixRow::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kBody, true));
    g.setColour (findColour (Skin::kTextComponentBackground, true));
    const float rounding = (float) (int) findValue (Skin::kWidgetRoundedCorner);
    g.fillRoundedRectangle (source->getBounds().toFloat(), rounding);
    g.fillRoundedRectangle (destination->getBounds().toFloat(), rounding);
    paintKnobShadows (g);
    paintOpenGlChildrenBackgrounds (g);
}

//==============================================================================
ModulationMeterReadouts::ModulationMeterReadouts() : BarRenderer (64, false)
{
    // The meters lie over the destination selectors, so clicks must pass through to them.
    setInterceptsMouseClicks (false, false);
    // Output names count from 1: slot 0 reads "modulation_amount_1".
    for (int i = 0; i < 64; ++i)
        outputNames[(size_t) i] = "modulation_amount_" + std::to_string (i + 1);
}

// Places one bar per slot for the given channel, in OpenGL coordinates from -1 to 1. The bounds
// come from layoutRows and are relative to the scrolled container, so the scroll offset is taken
// off the height.
void ModulationMeterReadouts::updateBars (int channel)
{
    SynthBase* synth = findParentSynth (this);
    const float W = (float) std::max (1, getWidth()), H = (float) std::max (1, getHeight());
    // One thickness serves all the bars, taken from slot 0; layoutRows gives each slot the same
    // meter height.
    setBarWidth (64.0f * (float) meterBounds[0].getHeight() / H);
    for (int i = 0; i < 64; ++i)
    {
        // A connection without a live output (or not in use) draws nothing.
        const rozoz::StatusProbe* output =
            synth != nullptr ? synth->getEngine().getStatusOutput (outputNames[(size_t) i]) : nullptr;
        // All four corners collapse onto one point, which leaves no area to draw. Just skipping
        // the slot would leave its bar from an earlier frame on screen.
        if (! connected[(size_t) i] || output == nullptr)
        {
            for (int k = 0; k < 4; ++k)
            {
                setX (i, k, 0.0f);
                setY (i, k, 0.0f);
            }
            continue;
        }
        const auto& r = meterBounds[(size_t) i];
        // Pixels across 0 to W map to -1 to 1: a selector from 760 to 980 in a width of 1000 gives
        // 0.52 and 0.96.
        const float left = 2.0f * (float) r.getX() / W - 1.0f, right = 2.0f * (float) r.getRight() / W - 1.0f;
        const float centre = (left + right) * 0.5f;
        // OpenGL's y axis points up while component coordinates run down, hence the subtraction
        // from 1.
        const float bottom = 1.0f - 2.0f * (float) (r.getBottom() - scrollOffset) / H;
        float v = output->value()[channel];
        // This value, infinities and NaN are replaced by 0, which puts the end of the bar on its
        // centre and so gives it no length.
        if (v == -2147483648.0f || ! std::isfinite (v))
            v = 0.0f;
        // Maps -1 to 1 onto the selector's width and clamps the rest. With edges 0.52 and 0.96, a
        // value of 0.5 gives 0.75 and an end at 0.85, right of the centre at 0.74; negative values
        // reach left.
        const float fraction = juce::jlimit (0.0f, 1.0f, (v + 1.0f) * 0.5f);
        const float end = left + fraction * (right - left);
        for (int k = 0; k < 4; ++k)
        {
            setX (i, k, k % 2 == 0 ? centre : end);
            setY (i, k, bottom);
        }
    }
}

// The two channels share one set of bars, so each pass must fill them just before it draws. The
// second channel is drawn over the first. Nothing is drawn when animate is false.
void ModulationMeterReadouts::render (OpenGlWrapper& wrapper, bool animate)
{
    if (! animate)
        return;
    updateBars (0);
    setColor (findColour (Skin::kModulationMeterLeft, true));
    BarRenderer::render (wrapper, animate);
    updateBars (1);
    setColor (findColour (Skin::kModulationMeterRight, true));
    BarRenderer::render (wrapper, animate);
}

//==============================================================================
void ModulationViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The two calls bracket the scroll: a view movement made by the base class reaches
    // viewScrolled between them.
    for (auto* listener : listeners)
        listener->wheelScrollStarted();
    juce::Viewport::mouseWheelMove (e, wheel);
    for (auto* listener : listeners)
        listener->wheelScrollEnded();
}

void ModulationViewport::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    juce::Viewport::visibleAreaChanged (area);
    // Passes on the top edge of the visible area, in the container's coordinates.
    for (auto* listener : listeners)
        listener->viewScrolled (area.getY());
}

//==============================================================================
ModulationMatrix::ModulationMatrix (const OutputMap& sources, const OutputMap& monoModulations)
    : SynthSection ("MODULATION MATRIX")
{
    setSkinOverride (Skin::kModulationMatrix);
    setSidewaysHeading (false);
    // Position p shows slot rowOrder[p]; at the start they are the same.
    for (int i = 0; i < kNumRows; ++i)
        rowOrder[(size_t) i] = i;
    addAndMakeVisible (viewport);
    // The false keeps ownership here: container is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&container, false);
    viewport.addListener (this);
    remap = std::make_unique<ModulationRemapPane>();
    addSubSection (remap.get());
    // Both built-in bars are hidden, but the third argument still allows vertical scrolling, so
    // the wheel works and scrollBar can take their place.
    viewport.setScrollBarsShown (false, false, true, false);

    // The name lists and menus are filled before the rows are made, since a selector reads the
    // list size for its range in its constructor and keeps a pointer to the list.
    sourceNames = sortedNames (sources);
    destinationNames = sortedNames (monoModulations);

    sourceMenu.addItem (0, "-");
    for (size_t i = 1; i < sourceNames.size(); ++i)
        sourceMenu.addItem ((int) i, formatModulationSourceName (sourceNames[i]).toStdString());

    destinationMenu.addItem (0, noDestinationName[0]);
    PopupItems global ("Global");
    for (size_t i = 1; i < destinationNames.size(); ++i)
    {
        // The "no destination" entry is in the menu already with id 0, so it is not offered a
        // second time.
        if (destinationNames[i] == juce::String (noDestinationName[0]))
            continue;
        bool grouped = false;
        // Finds out whether a prefix claims this name; names that none claims go to the Global
        // group. Empty prefixes are left out of the test because each name starts with an empty
        // string, which would leave Global with nothing.
        for (const auto& group : modulationDestinationGroups)
            if (group.prefix[0] != '\0' && destinationNames[i].startsWith (group.prefix))
                grouped = true;
        if (! grouped)
            global.addItem ((int) i, displayNameOf (destinationNames[i]));
    }
    destinationMenu.addItem (global);
    for (const auto& group : modulationDestinationGroups)
    {
        if (group.prefix[0] == '\0')
        {
            // An entry without a prefix adds an item with id -1, which is no index into
            // destinationNames.
            destinationMenu.addItem (-1, "");
            continue;
        }
        PopupItems items (group.title);
        // Each group scans the whole list, so a name that fits two prefixes appears in both groups
        // with the same id.
        for (size_t i = 1; i < destinationNames.size(); ++i)
            if (destinationNames[i].startsWith (group.prefix))
                items.addItem ((int) i, group.useLocalNames ? shortNameOf (destinationNames[i]) : displayNameOf (destinationNames[i]));
        destinationMenu.addItem (items);
    }

    for (int i = 0; i < kNumRows; ++i)
    {
        rows[(size_t) i] = std::make_unique<ModulationMatrixRow> (i, &sourceMenu, &destinationMenu, &sourceNames,
                                                                  &destinationNames);
        rows[(size_t) i]->addListener (this);
        addSubSection (rows[(size_t) i].get(), false);
        // The container and not the matrix is the parent on screen, so the rows scroll with it;
        // the section link above is kept apart from that.
        container.addAndMakeVisible (*rows[(size_t) i]);
    }
    // The table's own scroll bar: it moves the view the wheel moves.
    scrollBar = OpenGlScrollBar::create();
    addAndMakeVisible (scrollBar.get());
    addOpenGlComponent (scrollBar->getQuad());
    scrollBar->addListener (this);
    // The readouts are added after the bar and cover the same area, so the bar has to be held in
    // front.
    scrollBar->setAlwaysOnTop (true);
    addOpenGlComponent (&readouts);
    addAndMakeVisible (readouts);
}

ModulationMatrix::~ModulationMatrix()
{
    // Letting go of the container moves the view; nobody hears of it.
    viewport.removeListener (this);
    listeners.clear();
    viewport.setViewedComponent (nullptr, false);
}

// The synth can only be reached through the parent, so binding waits until there is one. It may
// run again whenever the hierarchy changes, and then simply binds anew.
void ModulationMatrix::parentHierarchyChanged()
{
    SynthSection::parentHierarchyChanged();
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (gui == nullptr || gui->getSynth() == nullptr)
        return;
    auto& bank = gui->getSynth()->getModulationBank();
    // If the bank has fewer connections than the table has rows, the remaining rows are bound to
    // null.
    for (int i = 0; i < kNumRows; ++i)
        rows[(size_t) i]->bind (gui, i < (int) bank.size() ? bank[(size_t) i].get() : nullptr);
    remap->bind (*gui->getSynth());
    // Comes after remap->bind, because rowChosen passes the selection on to the remap pane.
    if (selectedRow < 0)
        rowChosen (rows[0].get());
}

void ModulationMatrix::setVisible (bool visible)
{
    SynthSection::setVisible (visible);
    updateModulations();
}

// Brings the whole table in line with the connections. A row is synced before its connected state
// is read, since that state comes from the selectors; rows in the middle of an edit keep what they
// show.
void ModulationMatrix::updateModulations()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    for (int i = 0; i < kNumRows; ++i)
    {
        ModulationMatrixRow& row = *rows[(size_t) i];
        if (! row.isUpdating() && row.hasConnection())
            row.syncFromConnection();
        row.setActive (row.isConnected());
        readouts.setConnected (i, row.isConnected());
    }
    if (LineMapEditor* editor = remap->getEditor (selectedRow))
        editor->setActive (rows[(size_t) selectedRow]->isConnected());
    resortRows();
}

// Source and destination sort by menu index, which is natural name order because the lists are
// sorted. Column 0 and unknown columns fall to the slot index.
double ModulationMatrixRow::sortValue (int column) const
{
    switch (column)
    {
        case 1: return (double) (int) source->getValue();
        case 2: return bipolar->getToggleState() ? 1.0 : 0.0;
        case 3: return stereo->getToggleState() ? 1.0 : 0.0;
        case 4: return power->getValue();
        case 5: return amount->getValue();
        case 6: return (double) (int) destination->getValue();
        default: return (double) index;
    }
}

// The result is the column number that sortValue and sortColumn use. At width 1000 and ratio 1, g
// is 40, f 200, c 28 and b1 260, so x = 300 falls below 328 and gives 2, the bipolar column.
int ModulationMatrix::columnAt (int x) const
{
    const int W = getWidth();
    const float ratio = getSizeRatio();
    const int g = (int) ((float) W * 0.04f), f = (int) ((float) W * 0.2f);
    const int c = (int) (34.0f * ratio) + 2 * (int) (-3.0f * ratio);
    const int b1 = (int) ((float) f + 1.5f * (float) g), b2 = b1 + 2 * (c + g);
    if (x < g)
        return 0;
    if (x < b1)
        return 1;
    if (x < b1 + c + g)
        return 2;
    if (x < b2)
        return 3;
    if (x < b2 + c + g)
        return 4;
    if (x < (int) ((float) W - (float) f - 1.5f * (float) g))
        return 5;
    return 6;
}

void ModulationMatrix::mouseDown (const juce::MouseEvent& e)
{
    if (e.y > (int) findValue (Skin::kTitleWidth))
        return;
    const int column = columnAt (e.x);
    // A second click on the same column turns the order round; another column starts ascending.
    sortBy (column, column == sortColumn ? ! sortAscending : true);
}

void ModulationMatrix::sortBy (int column, bool ascending)
{
    // Clamped because sortColumn also picks the header title, of which there are seven, 0 to 6.
    sortColumn = juce::jlimit (0, 6, column);
    sortAscending = ascending;
    resortRows();
    // The header shows the sorted column in another face, so it has to be painted again.
    repaintBackground();
}

void ModulationMatrix::resortRows()
{
    // Values are read once so a NaN amount cannot break the ordering.
    std::array<double, kNumRows> keys {};
    for (int i = 0; i < kNumRows; ++i)
    {
        const double key = rows[(size_t) i]->sortValue (sortColumn);
        keys[(size_t) i] = std::isfinite (key) ? key : 0.0;
    }
    // The rows as they are shown: equal values keep the last click's order.
    std::stable_sort (rowOrder.begin(), rowOrder.end(), [&] (int a, int b) {
        // Descending order swaps the comparison and does not negate it: a negated one would call
        // equal keys unordered both ways, which std::stable_sort does not allow.
        return sortAscending ? keys[(size_t) a] < keys[(size_t) b] : keys[(size_t) a] > keys[(size_t) b];
    });
    // The second stable pass puts connected rows first and keeps the key order within both parts.
    // With amounts 0.5, 0.0 and 0.2 in slots 0, 1 and 2, and slot 1 not connected, the first pass
    // gives 1, 2, 0 and this one 2, 0, 1.
    std::stable_sort (rowOrder.begin(), rowOrder.end(), [this] (int a, int b) {
        return rows[(size_t) a]->isConnected() && ! rows[(size_t) b]->isConnected();
    });
    layoutRows();
}

// Refreshes and selects one row without sorting, so a row does not jump away while its amount is
// being dragged. An index without a row is ignored.
void ModulationMatrix::refreshConnectionValue (int index)
{
    if (ModulationMatrixRow* row = getRow (index))
    {
        row->updateDisplay();
        rowChosen (row);
    }
}

void ModulationMatrix::rowChosen (ModulationMatrixRow* row)
{
    // Sliders and buttons report on each change, so choosing the current row again ends here.
    if (row == nullptr || row->getIndex() == selectedRow)
        return;
    for (auto& other : rows)
        other->setSelected (other.get() == row);
    selectedRow = row->getIndex();
    remap->selectConnection (selectedRow, row->isConnected());
}

// The lock is the one renderOpenGlComponents holds, so the view does not move in the middle of a
// frame. Moving the view leads to viewScrolled, which sets the bar again; the position is then
// unchanged, so the exchange stops.
void ModulationMatrix::scrollBarMoved (juce::ScrollBar*, double start)
{
    const juce::ScopedLock locked (lock);
    viewport.setViewPosition (0, (int) start);
}

void ModulationMatrix::viewScrolled (int y)
{
    // The viewport is listened to from early in the constructor, and the bar is created only near
    // its end.
    if (scrollBar == nullptr)
        return;
    // The limits come first because the bar clamps its range to them; old limits could cut off the
    // new position.
    updateScrollBarRange();
    scrollBar->setCurrentRange ((double) y, (double) viewport.getHeight(), juce::sendNotificationAsync);
    for (auto* listener : listeners)
        listener->matrixScrolled();
}

void ModulationMatrix::updateScrollBarRange()
{
    if (scrollBar == nullptr)
        return;
    scrollBar->setRangeLimits (0.0, (double) container.getHeight(), juce::dontSendNotification);
    scrollBar->setCurrentRange (scrollBar->getCurrentRangeStart(), (double) viewport.getHeight(),
                                juce::dontSendNotification);
}

// Places rows by position and meters by slot, then sizes the container to the rows shown.
void ModulationMatrix::layoutRows()
{
    // At ratio 1 a step is 35: a row of 34 and a line of 1 between rows, so position 2 starts at y
    // = 71.
    const int step = (int) (34.0f * getSizeRatio()) + 1;
    int lastActive = -1;
    for (int p = 0; p < kNumRows; ++p)
        if (rows[(size_t) rowOrder[(size_t) p]]->isConnected())
            lastActive = p;
    // Shows everything up to the last connected row and one spare row for a new connection. With
    // the last at position 4 that makes 6 rows; with none, lastActive is -1 and 1 row remains. A
    // full table is capped at kNumRows.
    shownRows = std::min (kNumRows, lastActive + 2);
    for (int p = 0; p < kNumRows; ++p)
    {
        const int i = rowOrder[(size_t) p];
        ModulationMatrixRow& row = *rows[(size_t) i];
        row.setBounds (0, step * p + 1, getWidth(), step - 1);
        row.setVisible (p < shownRows);
        // Read after row.setBounds, which lays out the selector, and shifted by the row's position
        // into container coordinates. The meter is the top 2 pixels of it.
        const auto selector = row.getDestinationSelector().getBounds() + row.getPosition();
        readouts.setMeterBounds (i, selector.withHeight (2));
    }
    // Never shorter than the viewport, so the row picture covers the visible area even with a
    // single row.
    container.setBounds (0, 0, getWidth(), std::max (step * shownRows + 1, viewport.getHeight()));
    // Taken after the container's bounds are set, since that can move the view.
    readouts.setScrollOffset (viewport.getViewPositionY());
    updateScrollBarRange();
    redrawRowImage (false);
}

// Paints the backgrounds of the shown rows into one picture. Without force, it is kept as long as
// the key of sizes, scale, row order and positions is the same; colours are not part of the key,
// so a skin change needs force.
void ModulationMatrix::redrawRowImage (bool force)
{
    const int W = container.getWidth(), H = container.getHeight();
    if (W <= 0 || H <= 0)
        return;
    // Drawn at the display's own pixels, so it stays sharp on a scaled screen.
    const int scale = getPixelScale();
    std::vector<int> key { W, H, shownRows, scale };
    for (int p = 0; p < shownRows; ++p)
    {
        const ModulationMatrixRow& row = *rows[(size_t) rowOrder[(size_t) p]];
        key.push_back (rowOrder[(size_t) p]);
        key.push_back (row.getY());
        key.push_back (row.getHeight());
    }
    if (! force && key == rowImageKey && rowPicture.isValid())
        return;
    rowImageKey = std::move (key);
    ++rowImageRedraws;
    rowPicture = juce::Image (juce::Image::ARGB, W * scale, H * scale, true);
    {
        juce::Graphics g (rowPicture);
        // The rows paint in logical units and the transform enlarges them: 1000 by 421 at scale 2
        // fills a picture of 2000 by 842.
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        for (int p = 0; p < shownRows; ++p)
        {
            ModulationMatrixRow& row = *rows[(size_t) rowOrder[(size_t) p]];
            juce::Graphics::ScopedSaveState state (g);
            // The clip is set before the origin moves, because the row's bounds are in container
            // coordinates. The saved state undoes both before the next row.
            g.reduceClipRegion (row.getBounds());
            g.setOrigin (row.getPosition());
            row.paintBackground (g);
        }
    }
    rowImage.setOwnImage (rowPicture);
}

void ModulationMatrix::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    const juce::ScopedLock locked (lock);
    // The picture spans the whole container; the viewport shows the part at
    // its scroll position and clips the rest.
    if (OpenGlComponent::setViewPort (&viewport, wrapper))
    {
        // The picture moves up by the scroll position: at 70 it starts at -70, and with a step of
        // 35 the first two rows are above the view.
        const float y = -(float) viewport.getViewPositionY();
        rowImage.draw (wrapper.context, { 0.0f, y, (float) container.getWidth(), (float) container.getHeight() });
    }
    // Restored before the other components draw, so they are not confined to the table's area.
    wrapper.restoreViewPort();
    // Set for each frame, so the meters stay on their selectors while the table scrolls.
    readouts.setScrollOffset (viewport.getViewPositionY());
    if (ModulationMatrixRow* row = getRow (selectedRow))
        if (LineMapEditor* editor = remap->getEditor (selectedRow))
            editor->setActive (row->isActive());
    SynthSection::renderOpenGlComponents (wrapper, animate);
}

void ModulationMatrix::destroyOpenGlComponents (OpenGlWrapper& wrapper)
{
    // Releases the picture while the OpenGL context is still being handled here, ahead of the
    // components of the base class.
    rowImage.releaseImage();
    SynthSection::destroyOpenGlComponents (wrapper);
}

void ModulationMatrix::resized()
{
    const int T = (int) findValue (Skin::kTitleWidth);
    const int step = (int) (34.0f * getSizeRatio()) + 1;
    // Tall enough for 12 rows: at ratio 1 that is 12 * 35 + 1 = 421.
    viewport.setBounds (0, T, getWidth(), step * 12 + 1);
    // updateBars divides by its own height, so the readouts must match the viewport exactly for
    // the meters to line up with the rows.
    readouts.setBounds (viewport.getBounds());
    const int barWidth = (int) (13.0f * getSizeRatio());
    scrollBar->setBounds (getWidth() - barWidth - 1, T, barWidth, viewport.getHeight());
    scrollBar->setColor (findColour (Skin::kLightenScreen, true));
    const int paneY = (int) (getPadding() + (float) viewport.getBottom());
    // The pane takes the height left under the table, or 0 when there is none.
    remap->setBounds (0, paneY, getWidth(), std::max (0, getHeight() - paneY));
    // Needs the viewport's new height, which sets the least height of the container.
    layoutRows();
    SynthSection::resized();
    updateScrollBarRange();
}

void ModulationMatrix::paintBackground (juce::Graphics& g)
{
    const int W = getWidth(), T = (int) findValue (Skin::kTitleWidth);
    const juce::Rectangle<int> table (0, 0, W, viewport.getBottom());
    const juce::Rectangle<int> editorArea = getLocalBounds().withTop (viewport.getBottom() + (int) getPadding());
    paintBody (g, table);
    paintBody (g, editorArea);

    // The header: the titles over the row layout's boxes, the dividers
    // between them; the sorted column's title in the regular face.
    const float r = getSizeRatio();
    const int gap = (int) ((float) W * 0.04f), f = (int) ((float) W * 0.2f);
    const int c = (int) (34.0f * r) + 2 * (int) (-3.0f * r);
    const int h = (int) (34.0f * r), m = f + h, s = m + c + gap, o = m + 2 * (c + gap), a = o + c + gap;
    const int d = W - f - gap;
    struct Title
    {
        const char* text;
        int x, width;
    };
    // The order matches the column numbers of sortValue, as the loop below compares its index with
    // sortColumn to choose the face.
    const Title titles[] = { { "#", 0, h },
                             { "SOURCE", h, f },
                             { "BIPOLAR", m, c + gap },
                             { "STEREO", s, c + gap },
                             { "MORPH", o, c + gap },
                             { "AMOUNT", a, d - a },
                             { "DESTINATION", (int) ((float) d - (float) gap / 2.0f),
                               (int) ((float) (W - d) + (float) gap / 2.0f) } };
    g.setColour (findColour (Skin::kLightenScreen, true));
    for (int x : { h, o, m, s, a, d })
        g.fillRect (x, 0, 1, T);
    g.setColour (findColour (Skin::kTextComponentText, true));
    for (int i = 0; i < 7; ++i)
    {
        const juce::Font& face = i == sortColumn ? Fonts::instance()->regular() : Fonts::instance()->light();
        g.setFont (face.withHeight (0.4f * (float) T));
        g.drawText (titles[i].text, titles[i].x, 0, std::max (0, titles[i].width), T, juce::Justification::centred,
                    false);
    }

    // Under the header the table shows the background where no row lies.
    {
        juce::Graphics::ScopedSaveState state (g);
        // The rounded rectangle spans the whole table, header included, so the clip keeps it from
        // painting over the titles.
        g.reduceClipRegion (getLocalBounds().withTop (T));
        g.setColour (findColour (Skin::kBackground, true));
        g.fillRoundedRectangle (table.toFloat(), findValue (Skin::kBodyRounding));
    }
    paintBorder (g, table);
    paintBorder (g, editorArea);
    viewport.setColour (juce::ScrollBar::thumbColourId, findColour (Skin::kLightenScreen, true));

    // Everything but the rows, whose backgrounds go into their own picture.
    for (SynthSection* sub : getSubSections())
        if (sub->isVisible() && dynamic_cast<ModulationMatrixRow*> (sub) == nullptr)
            paintChildBackground (g, sub);
    paintOpenGlChildrenBackgrounds (g);
    // Forced, because a background repaint may follow a change of colours that the picture's key
    // does not hold.
    redrawRowImage (true);
    updateScrollBarRange();
}

void ModulationMatrix::paintShadow (juce::Graphics& g)
{
    // The two areas are the same as table and editorArea in paintBackground and have to change
    // along with them.
    paintTabShadow (g, { 0, 0, getWidth(), viewport.getBottom() });
    paintTabShadow (g, getLocalBounds().withTop (viewport.getBottom() + (int) getPadding()));
}

void ModulationMatrix::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    remap->showSmoothFlag();
}
} // namespace brvl_lumaro
