/*
 * Implements the buttons that stand for modulation sources and the tab strip that arranges them. A
 * button turns mouse events into a mouseState, which steers the drag hint drawn in render, and
 * into listener calls for press, click, drag out and disconnection; its component name is the
 * source name used for the synth lookups. The tab strip owns its buttons and listens to them:
 * clicks move the selection and are passed on to the tab listeners, while connection changes may
 * alter how many buttons are shown. The count last painted is kept in numShown, which
 * paintBackground updates.
 */
#include "hosted/lumaro/interface/widgets/ModulationButtons.h"

#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SourceNames.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
juce::Path dragDropShape()
{
    juce::Path shape = Paths::dragArrows();
    // A margin around the arrows when the shape is fitted into its area.
    shape.addLineSegment (juce::Line<float> (-50.0f, -50.0f, -50.0f, -50.0f), 0.2f);
    return shape;
}
} // namespace

// The icon area is a child that only marks where the shape is drawn; it ignores the mouse, so
// clicks land on the button. The shape starts inactive and fully transparent until mouseEnter
// switches it on.
ModulationButton::ModulationButton (const juce::String& name) : PlainShapeComponent (name)
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, false);
    setComponent (&dragDropArea);
    setActive (false);
    setShape (dragDropShape());
    dragDropArea.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (dragDropArea);
    setColor (juce::Colour (0x00ffffff));
}

ModulationButton::~ModulationButton()
{
    // The source stays switched on only while something still uses it.
    if (synthInterface != nullptr && synthInterface->getSynth() != nullptr)
        synthInterface->getSynth()->forceShowModulation (getName().toStdString(), false);
}

// The interface is looked up until it is found once and then kept. On finding it, the present
// sourceActive is sent, since earlier calls to setSourceActive could not reach a synth.
void ModulationButton::parentHierarchyChanged()
{
    PlainShapeComponent::parentHierarchyChanged();
    if (synthInterface != nullptr)
        return;
    synthInterface = findParentSynthGuiInterface (this);
    if (synthInterface != nullptr)
        setForceEnableModulationSource();
}

// Selection affects only the look: what goes to the synth is sourceActive. Nothing is repainted
// here, so the caller has to do that, as sourceClicked does.
void ModulationButton::setSelected (bool s)
{
    selected = s;
    setForceEnableModulationSource();
}

void ModulationButton::setSourceActive (bool a)
{
    sourceActive = a;
    setForceEnableModulationSource();
}

void ModulationButton::setForceEnableModulationSource()
{
    if (synthInterface != nullptr && synthInterface->getSynth() != nullptr)
        synthInterface->getSynth()->forceShowModulation (getName().toStdString(), sourceActive);
}

bool ModulationButton::hasConnections() const
{
    if (synthInterface == nullptr || synthInterface->getSynth() == nullptr)
        return false;
    return synthInterface->getSynth()->isSourceConnected (getName().toStdString());
}

void ModulationButton::setDisplayText (const juce::String& text)
{
    textOverride = text;
    repaintBackground();
}

// Setting an empty text brings back the source's own display name.
juce::String ModulationButton::getDisplayText() const
{
    return textOverride.isNotEmpty() ? textOverride : juce::String (getUiSourceDisplayName (getName().toStdString()));
}

//==============================================================================
int ModulationButton::getMeterWidth() const
{
    // About 5% of the width, rounded to an even number and at least 4: a width of 130 gives 2 *
    // round (3.25) = 6. Being even, it can be halved into whole pixels in paintBackground.
    return std::max (4, 2 * (int) std::round ((float) getWidth() * 0.05f * 0.5f));
}

// Places the icon in the middle 60% of the space right of the meter and below the label text. With
// width 130, height 100 and font size 12: left is 7, usable 123, label 36 and top 24, the lower
// edge of the centred text, which gives the area (31, 39, 73, 45).
void ModulationButton::resized()
{
    PlainShapeComponent::resized();
    const float m = (float) getMeterWidth();
    const int left = (int) (m + 1.0f);
    const float usable = (float) (getWidth() - left);
    const float label = (float) (int) (usable * 0.3f);
    const int top = (int) (label - (label - fontSize) * 0.5f);
    const float rest = (float) (getHeight() - top);
    dragDropArea.setBounds ((int) (usable * 0.2f + (float) left), (int) (rest * 0.2f + (float) top),
                            (int) (usable * 0.6f), (int) (rest * 0.6f));
}

// The area for the small squares, three to a row and at most two rows high unless a single row
// needs more. With width 130, height 150 and margin 4: usable is 123, w is 115 cut to the multiple
// of three 114, top is max (36, 150 - 4 - 76) = 70, and the result is (11, 70, 114, 76).
juce::Rectangle<int> ModulationButton::getModulationAreaBounds() const
{
    const SynthSection* section = findParentSynthSection (this);
    const int margin = section != nullptr ? (int) section->findValue (Skin::kWidgetMargin) : 0;
    const int m = getMeterWidth();
    const int usable = getWidth() - m - 1;
    const int w = std::max (0, (usable - 2 * margin) / 3 * 3);
    const int top = std::max ((int) ((float) usable * 0.3f),
                              getHeight() - margin - (int) std::ceil (2.0 * w / 3.0));
    const int available = getHeight() - top - margin;
    // If there is less room than one row needs, the height of one row is kept and centred on the
    // space, so it may overlap the margin or label.
    const int h = std::max (available, (w + 2) / 3);
    return { m + 1 + (usable - w) / 2, top + available / 2 - h / 2, w, h };
}

// Rows are counted from the bottom. In the area (11, 70, 114, 76) index 0 lies at (11, 108) and
// index 4, column 1 of row 1, at (49, 70), both 38 wide. An index of 6 or more would land above a
// two-row area.
juce::Rectangle<int> ModulationButton::getModulationBounds (int index) const
{
    const auto area = getModulationAreaBounds();
    const int column = index % 3, row = index / 3;
    const int left = area.getX() + (column * area.getWidth()) / 3;
    const int size = area.getX() + (area.getWidth() * (column + 1)) / 3 - left;
    return { left, area.getY() + area.getHeight() - (row + 1) * size, size, size };
}

void ModulationButton::paintBackground (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const SynthSection* section = findParentSynthSection (this);
    const float rounding = section != nullptr ? (float) (int) section->findValue (Skin::kBodyRounding) : 0.0f;
    const float m = (float) getMeterWidth();
    const float width = (float) getWidth(), height = (float) getHeight();
    // With connectRight the body is drawn twice as wide, so its rounded right corners fall outside
    // the button and the visible right edge is straight.
    const float w = connectRight ? 2.0f * width : width;

    if (drawBackground)
    {
        g.setColour (findColour (Skin::kShadow, true));
        g.fillRoundedRectangle (0.0f, 0.0f, width, height, rounding);
        g.setColour (findColour (Skin::kWidgetBackground, true));
        g.fillRoundedRectangle (1.0f, 1.0f, width - 2.0f, height - 2.0f, rounding);
    }
    g.setColour (findColour (selected ? Skin::kModulationButtonSelected : Skin::kModulationButtonUnselected, true));
    g.fillRoundedRectangle (0.0f, 0.0f, w, height, rounding);
    g.setColour (findColour (Skin::kWidgetBackground, true));
    g.fillRoundedRectangle (1.0f, 1.0f, m, height - 2.0f, m / 2.0f);
    // Squares off the right half of the meter's background, leaving only its left corners rounded.
    g.fillRect (1.0f + m / 2.0f, 1.0f, m / 2.0f, height - 2.0f);
    if (drawBorder)
    {
        g.setColour (findColour (Skin::kBorder, true));
        g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f), rounding, 1.0f);
    }
    g.setColour (findColour (Skin::kBodyText, true));
    g.setFont (Fonts::instance()->regular().withHeight (fontSize));
    const int left = (int) (m + 1.0f);
    g.drawText (getDisplayText(), left, 0, (int) (width - (m + 1.0f)), (int) (width * 0.3f),
                juce::Justification::centred, true);
    // An unselected button darkens towards its right edge over 4% of its width; the selected one
    // goes without and so seems to join what lies beside it.
    if (connectRight && ! selected)
    {
        const float h = (float) (int) (width * 0.04f);
        const juce::Colour shadow = findColour (Skin::kShadow, true);
        g.setGradientFill (juce::ColourGradient (shadow, width, 0.0f, shadow.withAlpha (0.0f), width - h, 0.0f, false));
        g.fillRect (width - h, 0.0f, h, height);
    }
}

// Moves hoverAmount by one step per frame towards 0 (no hint), 1 (hover) or 2 (pressed or dragged
// inside), so the hint fades instead of jumping.
void ModulationButton::render (OpenGlWrapper& wrapper, bool animate)
{
    float target = 0.0f;
    if (showDragDrop)
        target = (mouseState == kPressed || mouseState == kDragging) ? 2.0f : 1.0f;
    if (hoverAmount < target)
        hoverAmount = std::min (target, hoverAmount + kHoverStep);
    else
        hoverAmount = std::max (target, hoverAmount - kHoverStep);
    // Checked after the step, so a button that was just activated has already risen above 0 and is
    // not switched off again in its first frame.
    if (hoverAmount <= 0.0f)
    {
        hoverAmount = 0.0f;
        setActive (false);
    }
    // The amount can reach 2, hence the cap: a colour alpha of 100 becomes 200, while 200 would
    // become 400 and is held at 255.
    const int alpha = std::min (255, juce::roundToInt ((float) dragDropColor.getAlpha() * hoverAmount));
    setColor (dragDropColor.withAlpha ((juce::uint8) alpha));
    if (isActive())
        PlainShapeComponent::render (wrapper, animate);
}

//==============================================================================
void ModulationButton::mouseEnter (const juce::MouseEvent&)
{
    mouseState = kHover;
    dragDropColor = findColour (Skin::kLightenScreen, true);
    // The drag hint appears only for a source that has no connections yet.
    showDragDrop = synthInterface != nullptr && synthInterface->getSynth() != nullptr
                   && synthInterface->getSynth()->getSourceConnections (getName().toStdString()).empty();
    setActive (showDragDrop);
    redrawImage (true);
}

void ModulationButton::mouseExit (const juce::MouseEvent&)
{
    // The shape is left active here, because render has to fade it out and then deactivates it
    // itself.
    mouseState = kNone;
    showDragDrop = false;
}

// Id 1 stands for all connections and id i + 2 for connection i, which disconnectByMenuId
// reverses: the third connection gets id 4. The menu is empty without a synth or connections, and
// mouseDown then opens nothing.
PopupItems ModulationButton::createDisconnectMenu() const
{
    PopupItems options;
    if (synthInterface == nullptr || synthInterface->getSynth() == nullptr)
        return options;
    const auto connections = synthInterface->getSynth()->getSourceConnections (getName().toStdString());
    if (connections.empty())
        return options;
    options.addItem (1, "Disconnect all");
    for (size_t i = 0; i < connections.size(); ++i)
    {
        const std::string& destination = connections[i]->destinationName;
        const std::string shown = Parameters::isParameter (destination)
                                      ? Parameters::getDetails (destination).displayName
                                      : getUiSourceDisplayName (destination);
        options.addItem ((int) i + 2, "Disconnect from " + shown);
    }
    return options;
}

void ModulationButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        const PopupItems options = createDisconnectMenu();
        SynthSection* section = findParentSynthSection (this);
        if (options.size() == 0 || section == nullptr)
            return;
        mouseState = kNone;
        // The choice arrives through a callback after this method has returned, and the button may
        // have been deleted by then.
        juce::Component::SafePointer<ModulationButton> self (this);
        section->showPopupSelector (this, e.getPosition(), options, [self] (int id) {
            if (self != nullptr)
                self->disconnectByMenuId (id);
        });
        return;
    }
    // Switched on before the listeners hear of the press. Releasing the mouse does not switch it
    // off; that takes a call to setSourceActive (false), as in ModulationTabSelector::reset.
    setSourceActive (true);
    mouseState = kPressed;
    for (auto* listener : listeners)
        listener->sourcePressed (this);
}

void ModulationButton::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    const auto p = e.getPosition();
    const bool outside = p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y >= getHeight();
    // Sent once per drag. The event that crosses the edge also goes on to dragOutMoved below, and
    // from then on the drag counts as outside until the release, even if the pointer comes back
    // over the button.
    if (outside && mouseState != kDraggingOut)
    {
        for (auto* listener : listeners)
            listener->dragOutStarted (this, e);
        mouseState = kDraggingOut;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }
    if (mouseState == kDraggingOut)
    {
        for (auto* listener : listeners)
            listener->dragOutMoved (e);
    }
    else
        mouseState = kDragging;
}

void ModulationButton::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
    {
        // A drag that never left the button ends as a click, just like a press without movement.
        const bool draggedOut = mouseState == kDraggingOut;
        for (auto* listener : listeners)
        {
            if (draggedOut)
                listener->dragOutEnded();
            else
                listener->sourceClicked (this);
        }
    }
    setMouseCursor (getParentComponent() != nullptr ? getParentComponent()->getMouseCursor()
                                                    : juce::MouseCursor::NormalCursor);
    mouseState = kHover;
}

void ModulationButton::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    for (auto* listener : listeners)
        listener->sourceWheelMoved (e, wheel);
}

void ModulationButton::focusLost (juce::Component::FocusChangeType)
{
    for (auto* listener : listeners)
        listener->sourceFocusLost (this);
}

void ModulationButton::disconnectByMenuId (int id)
{
    // The list is fetched anew, so an id refers to a position in the present connections, not
    // those at the time the menu opened; the range check ignores ids beyond its end.
    if (synthInterface == nullptr || synthInterface->getSynth() == nullptr)
        return;
    const auto connections = synthInterface->getSynth()->getSourceConnections (getName().toStdString());
    if (id == 1)
    {
        // Runs over a local list of pointers, so removing connections from the synth does not
        // disturb the loop.
        for (auto* connection : connections)
            disconnectConnection (connection);
    }
    else if (id >= 2 && id - 2 < (int) connections.size())
        disconnectConnection (connections[(size_t) (id - 2)]);
}

// The first listener that says it removes modulations does the actual work; without one nothing
// happens and nobody is notified. The others are told before the removal, while the connection
// still exists, and destinationCleared follows after it.
void ModulationButton::disconnectConnection (rozoz::ModulationConnection* connection)
{
    if (connection == nullptr || synthInterface == nullptr || synthInterface->getSynth() == nullptr)
        return;
    Listener* manager = nullptr;
    for (auto* listener : listeners)
        if (manager == nullptr && listener->removesModulations())
            manager = listener;
    if (manager == nullptr)
        return;
    // Copied as strings, because the removal may change the connection they are read from.
    const std::string source = connection->sourceName, destination = connection->destinationName;
    // Counted before the removal, so this connection is included: 1 means it is the destination's
    // last, and 3 means two remain.
    const int left = synthInterface->getSynth()->getNumModulations (destination);
    for (auto* listener : listeners)
    {
        listener->connectionRemoved (connection, left < 2);
        listener->connectionsChanged();
    }
    manager->removeModulation (source, destination);
    if (left <= 1)
        for (auto* listener : listeners)
            listener->destinationCleared();
}

//==============================================================================
ModulationTabSelector::ModulationTabSelector (const juce::String& name, int count, const char* const* names)
    : SynthSection (name)
{
    // A null name table creates no buttons, whatever the count.
    for (int i = 0; i < count && names != nullptr; ++i)
        addButton (names[i]);
}

// Numbering starts at 1: the prefix "lfo" with a count of 3 makes lfo_1, lfo_2 and lfo_3. These
// must be the synth's source names, as the buttons look up connections by them.
ModulationTabSelector::ModulationTabSelector (const std::string& prefix, int count) : SynthSection (prefix)
{
    for (int i = 1; i <= count; ++i)
        addButton (prefix + "_" + std::to_string (i));
}

void ModulationTabSelector::addButton (const juce::String& name)
{
    buttons.push_back (std::make_unique<ModulationButton> (name));
    // The plain pointer stays valid when the vector grows, since only the owning pointers move,
    // not the button itself.
    ModulationButton* button = buttons.back().get();
    addOpenGlComponent (button);
    button->addListener (this);
}

void ModulationTabSelector::registerModulationButtons (SynthSection* section)
{
    if (section == nullptr)
        return;
    for (auto& button : buttons)
        section->addModulationButton (button.get());
}

// An unknown name also gives 0, so the result does not tell a miss from the first button.
int ModulationTabSelector::getIndexOfSource (const std::string& name) const
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->getName().toStdString() == name)
            return (int) i;
    return 0;
}

// Shows one button beyond the last connected one, so a free source is on offer as long as there is
// one. With 8 buttons and a minimum of 3, a connection on index 4 gives 6, and one on index 7
// gives 9, cut to 8. Buttons before index minimumShown - 1 cannot raise the count and are skipped.
// A minimum of 0 or less shows all of them.
int ModulationTabSelector::countButtonsToShow() const
{
    const int total = (int) buttons.size();
    if (minimumShown <= 0)
        return total;
    int n = minimumShown;
    for (int i = std::max (0, minimumShown - 1); i < total; ++i)
        if (buttons[(size_t) i]->hasConnections())
            n = i + 2;
    return std::min (n, total);
}

void ModulationTabSelector::checkNumShown (bool repaint)
{
    const int n = countButtonsToShow();
    if (n <= 0)
        return;
    // The extra pixel stands for the gap after the last button, which needs none. 299 pixels for 3
    // buttons give a step of 100, so each is 99 wide and the last one ends exactly at 299.
    const float step = (float) ((vertical ? getHeight() : getWidth()) + 1) / (float) n;
    int edge = 0;
    for (int i = 0; i < n; ++i)
    {
        // Rounding the running position rather than each width keeps errors from adding up along
        // the strip.
        const int next = juce::roundToInt ((float) (i + 1) * step);
        auto* button = buttons[(size_t) i].get();
        if (vertical)
            button->setBounds (0, edge, getWidth(), next - edge - 1);
        else
            button->setBounds (edge, 0, next - edge - 1, getHeight());
        button->setVisible (true);
        edge = next;
    }
    for (size_t i = (size_t) n; i < buttons.size(); ++i)
        buttons[i]->setVisible (false);
    // numShown is only compared here; the repaint leads to paintBackground, which stores the new
    // count.
    if (n != numShown && repaint)
        repaintBackground();
}

void ModulationTabSelector::refreshShown()
{
    if (numShown != countButtonsToShow())
        checkNumShown (true);
}

void ModulationTabSelector::resized() { checkNumShown (false); }

void ModulationTabSelector::paintBackground (juce::Graphics& g)
{
    const int n = countButtonsToShow();
    // Connections may have changed since the last layout, so the buttons are arranged again before
    // they are painted, without asking for another repaint.
    if (n != numShown)
    {
        checkNumShown (false);
        numShown = n;
    }
    g.fillAll (findColour (Skin::kBackground, true));
    paintTabShadow (g);
    for (auto& button : buttons)
    {
        if (! button->isVisible())
            continue;
        // Restores origin and clip after each button. The clip is also what cuts off the
        // double-width body of buttons connected to the right.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (button->getPosition());
        g.reduceClipRegion (button->getLocalBounds());
        button->paintBackground (g);
    }
}

void ModulationTabSelector::paintTabShadow (juce::Graphics& g)
{
    const SynthSection* section = getParentSection();
    if (section == nullptr)
        return;
    g.setColour (findColour (Skin::kShadow, true));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) (int) section->findValue (Skin::kBodyRounding));
}

// Clears every button, then returns to the first one. The tab listeners are told about index 0
// even when selections are disabled and no button is marked.
void ModulationTabSelector::reset()
{
    SynthSection::reset();
    for (auto& button : buttons)
    {
        button->setSelected (false);
        button->setSourceActive (false);
    }
    buttons[0]->setSelected (selectionsEnabled);
    if (numShown != countButtonsToShow())
        checkNumShown (true);
    buttons[0]->setSelected (selectionsEnabled);
    for (auto* listener : tabListeners)
        listener->tabSourceSelected (this, 0);
}

void ModulationTabSelector::setButtonFontSize (float size)
{
    for (auto& button : buttons)
        button->setFontSize (size);
}

// Reaches only the buttons that exist at the time of the call, as do the two methods below.
void ModulationTabSelector::connectButtonsRight()
{
    for (auto& button : buttons)
    {
        button->setConnectRight (true);
        button->repaintBackground();
    }
}

void ModulationTabSelector::enableButtonBorders()
{
    for (auto& button : buttons)
    {
        button->setDrawBorder (true);
        button->repaintBackground();
    }
}

void ModulationTabSelector::enableButtonBackgrounds()
{
    for (auto& button : buttons)
    {
        button->setDrawBackground (true);
        button->repaintBackground();
    }
}

// Each of these events can follow a change in the connections, and refreshShown does nothing when
// the number of buttons stays the same.
void ModulationTabSelector::connectionsChanged() { refreshShown(); }
void ModulationTabSelector::dragOutEnded() { refreshShown(); }
void ModulationTabSelector::destinationCleared() { refreshShown(); }

// Selects the clicked button and deselects the rest. With selections disabled the marks stay
// untouched, but the tab listeners still learn which source was clicked.
void ModulationTabSelector::sourceClicked (ModulationButton* button)
{
    const int index = getIndexOfSource (button->getName().toStdString());
    if (selectionsEnabled)
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setSelected ((int) i == index);
    repaintBackground();
    for (auto* listener : tabListeners)
        listener->tabSourceSelected (this, index);
}
} // namespace brvl_lumaro
