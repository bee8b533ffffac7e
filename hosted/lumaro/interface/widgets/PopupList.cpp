/*
 * Draws a scrollable list of rows and reports the row chosen, alone or as two linked columns. The
 * row texts are painted into an image when the items or the size change, and scrolling then just
 * moves that image and the coloured quads. Mouse positions become row indices through the same
 * clamped scroll offset that places the drawing, so both agree. A selection reaches the owning
 * selector through itemChosen, which runs the caller's callback and may hide the selector or
 * refill the second column.
 */
#include "hosted/lumaro/interface/widgets/PopupList.h"

#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Multiplied before dividing, so the integer fraction is not lost: a channel of 180 becomes 100.
juce::Colour dimmed (juce::Colour c)
{
    // The primary colour at five ninths of its brightness, alpha kept.
    return juce::Colour ((juce::uint8) (c.getRed() * 5 / 9), (juce::uint8) (c.getGreen() * 5 / 9),
                         (juce::uint8) (c.getBlue() * 5 / 9), c.getAlpha());
}
} // namespace

PopupList::PopupList()
    : SynthSection ("Popup List"), highlight (Shaders::kColor), hover (Shaders::kColor)
{
    scrollBar = OpenGlScrollBar::create();
    addAndMakeVisible (scrollBar.get());
    addOpenGlComponent (scrollBar->getQuad());
    scrollBar->addListener (this);
    highlight.setTargetComponent (this);
    hover.setTargetComponent (this);
    rows.setColor (juce::Colours::white);
}

// At least 1, because rowAtY divides by it.
int PopupList::getRowHeight() const { return std::max (1, (int) (24.0f * getSizeRatio())); }

int PopupList::getTotalHeight() const { return std::max (selections.size() * getRowHeight(), getHeight()); }

float PopupList::clampedViewPosition() const
{
    // viewPosition can lie past the end after the items or the size change. With 20 rows of 24 in
    // a height of 200 the limit is 480 - 200 = 280.
    return juce::jlimit (0.0f, (float) std::max (0, getTotalHeight() - getHeight()), viewPosition);
}

int PopupList::rowAtY (float y) const
{
    // floor rather than a plain cast, so a position just above the first row gives -1 and not row
    // 0. Scrolled by 30, y = 20 with rows of 24 is 50 / 24, row 2.
    const int row = (int) std::floor ((clampedViewPosition() + y) / (float) getRowHeight());
    if (row < 0 || row >= selections.size() || selections.items[(size_t) row].id < 0)
        return -1;
    return row;
}

void PopupList::setItems (const PopupItems& items)
{
    selections = items;
    // The old indices survive new items where they still fit, and an empty list turns both into
    // -1. A ticked item overrides the old selection, the last one if several are ticked.
    selected = std::min (selected, selections.size() - 1);
    hovered = std::min (hovered, selections.size() - 1);
    for (int i = 0; i < selections.size(); ++i)
        if (selections.items[(size_t) i].selected)
            selected = i;
    resized();
}

void PopupList::select (int index)
{
    if (index < 0 || index >= selections.size())
        return;
    setSelectedIndex (index);
    const int id = selections.items[(size_t) index].id;
    for (auto* listener : listeners)
        listener->itemChosen (this, id, index);
}

void PopupList::setSelectedIndex (int index)
{
    if (index < 0 || index >= selections.size())
        return;
    selected = index;
    // Old ticks go first, so this level of the tree has one ticked row and getItems() agrees with
    // the index.
    for (auto& item : selections.items)
        item.selected = false;
    selections.items[(size_t) index].selected = true;
}

void PopupList::updateScrollBar()
{
    const double total = getTotalHeight();
    // Without notification, so that showing the list's own position does not come back through
    // scrollBarMoved. The limits go first because the bar keeps its current range within them.
    scrollBar->setRangeLimits (0.0, total, juce::dontSendNotification);
    scrollBar->setCurrentRange (clampedViewPosition(), getHeight(), juce::dontSendNotification);
    scrollBar->setSingleStepSize (getHeight() * 0.05);
}

void PopupList::resized()
{
    scrollBar->setColor (findColour (Skin::kLightenScreen, true));
    const int width = (int) (15.0f * getSizeRatio());
    if (getTotalHeight() > getHeight())
    {
        scrollBar->setVisible (true);
        scrollBar->setBounds (getWidth() - width, 0, width, getHeight());
        updateScrollBar();
    }
    else
        scrollBar->setVisible (false);
    redrawRows();
}

void PopupList::redrawRows()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const int m = std::max (1, getPixelMultiple());
    const int h = getRowHeight();
    // The image is measured in physical pixels: at a multiple of 2, ten rows of 24 need 480.
    const int imageHeight = std::max (selections.size() * h * m, getHeight());
    juce::Image image (juce::Image::ARGB, getWidth() * m, imageHeight, true);
    {
        // The Graphics lives only in this block, so it has let go of the image before setOwnImage
        // gets it.
        juce::Graphics g (image);
        g.setFont (Fonts::instance()->light().withHeight ((float) (m * h) * 0.55f));
        const int padding = h / 4;
        for (int i = 0; i < selections.size(); ++i)
        {
            const auto& item = selections.items[(size_t) i];
            if (item.id < 0)
            {
                g.setColour (findColour (Skin::kLightenScreen, true));
                g.fillRect (padding, (int) (((float) i + 0.5f) * (float) (h * m)), (getWidth() - 2 * padding) * m, 1);
            }
            else
            {
                g.setColour (findColour (Skin::kTextComponentText, true));
                g.drawText (item.name, padding, i * h * m, (getWidth() - 2 * padding) * m, h * m,
                            juce::Justification::centredLeft, true);
            }
        }
    }
    rows.setOwnImage (image);
}

void PopupList::placeRowQuad (OpenGlQuad& quad, int row)
{
    const float height = (float) std::max (1, getHeight());
    const float h = (float) getRowHeight();
    // Vertical coordinates run from 1 at the top to -1 at the bottom, so the list's height spans
    // 2. Unscrolled, row 2 of height 24 in a list 240 high has its top at 1 - 2 * 48 / 240 = 0.6
    // and its bottom at 0.4.
    const float top = 1.0f - 2.0f * ((float) row * h - clampedViewPosition()) / height;
    quad.setQuad (0, -1.0f, top - 2.0f * h / height, 2.0f, 2.0f * h / height);
}

void PopupList::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    if (OpenGlComponent::setViewPort (this, wrapper))
    {
        const int m = std::max (1, getPixelMultiple());
        const auto& drawn = rows.getDrawnImage();
        // Back from pixels to component units, taken from the image in use rather than the item
        // count, so the text keeps its scale if the two differ.
        const float imageHeight = drawn.isValid() ? (float) drawn.getHeight() / (float) m
                                                  : (float) (selections.size() * getRowHeight());
        rows.draw (wrapper.context, { 0.0f, -clampedViewPosition(), (float) getWidth(), imageHeight });
    }
    const juce::Colour primary = findColour (Skin::kWidgetPrimary1, true);
    if (hovered >= 0)
    {
        placeRowQuad (hover, hovered);
        // With a visible selection the dimmed primary colour marks the selected row, so the
        // hovered one needs another.
        hover.setColor (showSelected ? findColour (Skin::kLightenScreen, true) : dimmed (primary));
        hover.render (wrapper, animate);
    }
    if (selected >= 0 && showSelected)
    {
        placeRowQuad (highlight, selected);
        highlight.setColor (dimmed (primary));
        highlight.render (wrapper, animate);
    }
    SynthSection::renderOpenGlComponents (wrapper, animate);
}

void PopupList::mouseMove (const juce::MouseEvent& e) { hovered = rowAtY ((float) e.position.y); }

void PopupList::mouseDrag (const juce::MouseEvent& e)
{
    hovered = (e.position.x < 0.0f || e.position.x > (float) getWidth()) ? -1 : rowAtY (e.position.y);
}

void PopupList::mouseExit (const juce::MouseEvent&) { hovered = -1; }

void PopupList::mouseUp (const juce::MouseEvent& e)
{
    // The release decides: a press on one row dragged to another chooses the row under the pointer
    // at the end.
    if (e.position.x >= 0.0f && e.position.x <= (float) getWidth())
        select (rowAtY (e.position.y));
}

void PopupList::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int row = rowAtY (e.position.y);
    if (row < 0 || row != selected)
        return;
    for (auto* listener : listeners)
        listener->chosenItemDoubleClicked (this, selections.items[(size_t) row].id, row);
}

void PopupList::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A NaN would pass through the clamp and stay in viewPosition.
    if (! std::isfinite (wheel.deltaY))
        return;
    // Clamped before the step as well as after, so a stale position cannot swallow part of the
    // move. A delta of 0.25 moves 50 units towards the start.
    viewPosition = clampedViewPosition() - wheel.deltaY * 200.0f;
    viewPosition = clampedViewPosition();
    updateScrollBar();
}

void PopupList::scrollBarMoved (juce::ScrollBar*, double start) { viewPosition = (float) start; }

//==============================================================================
SinglePopupSelector::SinglePopupSelector()
    : SynthSection ("Popup Selector"), body (Shaders::kRoundedRectangle), border (Shaders::kRoundedRectangleBorder)
{
    setSkinOverride (Skin::kPopupBrowser);
    addOpenGlComponent (&body);
    addOpenGlComponent (&border);
    setWantsKeyboardFocus (true);
    // The selector keeps the keyboard focus itself; a list that took it on a click would set off
    // focusLost and hide the popup before the row was chosen.
    list.setWantsKeyboardFocus (false);
    list.addListener (this);
    addSubSection (&list);
}

void SinglePopupSelector::itemChosen (PopupList*, int id, int)
{
    if (id >= 0)
    {
        // Dropped first, because hiding the selector can take the focus away, and focusLost would
        // then report a cancel for a choice that was made.
        cancelled = nullptr;
        if (selected)
            selected (id);
        setVisible (false);
    }
    else if (cancelled)
        cancelled();
}

void SinglePopupSelector::visibilityChanged()
{
    if (isShowing() && isVisible())
        grabKeyboardFocus();
}

void SinglePopupSelector::focusLost (juce::Component::FocusChangeType)
{
    setVisible (false);
    // Called through a copy: the callback may set another one while it runs.
    if (auto cancel = cancelled)
        cancel();
}

void SinglePopupSelector::resized()
{
    SynthSection::resized();
    const float rounding = findValue (Skin::kBodyRounding);
    list.setBounds (1, (int) rounding, getWidth() - 2, getHeight() - 2 * (int) rounding);
    for (OpenGlQuad* quad : { &body, &border })
    {
        quad->setBounds (getLocalBounds());
        quad->setRounding (2.0f * rounding);
    }
    body.setColor (findColour (Skin::kBody, true));
    border.setColor (findColour (Skin::kBorder, true));
    border.setThickness (1.0f, true);
}

//==============================================================================
DualPopupSelector::DualPopupSelector()
    : SynthSection ("Dual Popup Selector"), body (Shaders::kRoundedRectangle),
      border (Shaders::kRoundedRectangleBorder), divider (Shaders::kColor)
{
    setSkinOverride (Skin::kPopupBrowser);
    addOpenGlComponent (&body);
    addOpenGlComponent (&border);
    addOpenGlComponent (&divider);
    setWantsKeyboardFocus (true);
    for (PopupList* list : { &left, &right })
    {
        list->setWantsKeyboardFocus (false);
        list->addListener (this);
        list->setShowSelected (true);
        addSubSection (list);
    }
}

void DualPopupSelector::itemChosen (PopupList* list, int id, int index)
{
    if (list == &right)
    {
        // A choice in the right column leaves the selector open; a double click or the loss of
        // focus hides it.
        if (selected)
            selected (id);
        return;
    }
    const PopupItems chosen = left.getItems().items[(size_t) index];
    // A group without children is itself the choice, and its empty item list clears the right
    // column.
    if (chosen.items.empty())
    {
        if (selected)
            selected (id);
        right.setItems (chosen);
        return;
    }
    // The right column keeps its place, without choosing anything, when
    // the new group has the same entry there; otherwise its first entry is
    // chosen.
    const int previous = right.getSelected();
    const bool keep = previous >= 0 && previous < chosen.size() && previous < right.getItems().size()
                      && chosen.items[(size_t) previous].name == right.getItems().items[(size_t) previous].name;
    right.setItems (chosen);
    // setItems may have moved the selection to a ticked entry, so the kept row is marked again.
    // The other branch goes through select, which comes back to this method as a right-column
    // choice and runs the callback.
    if (keep)
        right.setSelectedIndex (previous);
    else
        right.select (0);
}

void DualPopupSelector::visibilityChanged()
{
    if (isShowing() && isVisible())
        grabKeyboardFocus();
}

void DualPopupSelector::resized()
{
    SynthSection::resized();
    const int r = (int) findValue (Skin::kBodyRounding);
    // A width of 200 gives the left column 1 to 98, the divider 99 and the right column 100 to
    // 198.
    left.setBounds (1, r, getWidth() / 2 - 2, getHeight() - 2 * r);
    const int rightX = left.getRight() + 1;
    right.setBounds (rightX, r, getWidth() - 1 - rightX, getHeight() - 2 * r);
    for (OpenGlQuad* quad : { &body, &border })
    {
        quad->setBounds (getLocalBounds());
        quad->setRounding (2.0f * findValue (Skin::kBodyRounding));
    }
    divider.setBounds (getWidth() / 2 - 1, 1, 1, getHeight() - 2);
    body.setColor (findColour (Skin::kBody, true));
    border.setColor (findColour (Skin::kBorder, true));
    border.setThickness (1.0f, true);
    divider.setColor (findColour (Skin::kBorder, true));
}
} // namespace brvl_lumaro
