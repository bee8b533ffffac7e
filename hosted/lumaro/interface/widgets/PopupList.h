/*
 * Turns a tree of items into clickable rows and hands the chosen id to a callback. A list keeps
 * its own copy of the items, its selection and its scroll position, and tells its registered
 * listeners of a choice; the selectors are such listeners and own their lists. Making a selector
 * visible lets it take the keyboard focus, and losing that focus hides it again.
 */
#pragma once

// Lumaro-drawn selection lists: a scrolling list of rows, and the single
// and two-column selectors built on it (left column groups, right column
// their items). The editor shows its menus as JUCE menus; these are the
// in-window form, kept hidden by the frame until a caller asks for them.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/OpenGlScrollBar.h"

#include <functional>

namespace brvl_lumaro
{
class PopupList : public SynthSection, public juce::ScrollBar::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        // id comes from the item and index is its row. select() can pass the negative id of a
        // separator, which a click never does.
        virtual void itemChosen (PopupList*, int id, int index) = 0;
        virtual void chosenItemDoubleClicked (PopupList*, int, int) {}
    };

    PopupList();
    static std::unique_ptr<PopupList> create() { return std::make_unique<PopupList>(); }

    void setItems (const PopupItems& items);
    const PopupItems& getItems() const { return selections; }
    // Marks the row and tells the listeners; an index outside the list does nothing.
    void select (int index);
    // Marks a row as the selected one without telling the listeners.
    void setSelectedIndex (int index);
    int getSelected() const { return selected; }
    int getHovered() const { return hovered; }
    void setShowSelected (bool show) { showSelected = show; }
    // Kept as a plain pointer and never removed, so the listener has to outlive the list's events.
    void addListener (Listener* listener) { listeners.push_back (listener); }

    int getRowHeight() const;
    int getTotalHeight() const;
    // The row under a y position, -1 for a separator or none.
    int rowAtY (float y) const;
    // The stored position, which can lie beyond the last row until the next clamp; drawing and hit
    // tests use the clamped one.
    float getViewPosition() const { return viewPosition; }
    OpenGlScrollBar& getScrollBar() { return *scrollBar; }

    void resized() override;
    void paintBackground (juce::Graphics&) override {}
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void scrollBarMoved (juce::ScrollBar*, double start) override;

private:
    float clampedViewPosition() const;
    void updateScrollBar();
    void redrawRows();
    void placeRowQuad (OpenGlQuad& quad, int row);

    std::vector<Listener*> listeners;
    PopupItems selections;
    // Row indices, -1 for none.
    int selected = -1, hovered = -1;
    // While off, the selected row is not drawn and the hover takes its colour.
    bool showSelected = false;
    float viewPosition = 0.0f;
    std::unique_ptr<OpenGlScrollBar> scrollBar;
    OpenGlImage rows;
    OpenGlQuad highlight, hover;
};

class SinglePopupSelector : public SynthSection, public PopupList::Listener
{
public:
    SinglePopupSelector();

    void setCallback (std::function<void (int)> callback) { selected = std::move (callback); }
    // Runs when the focus is lost or a negative id is chosen. A valid choice clears it, so it has
    // to be set again for the next opening.
    void setCancelCallback (std::function<void()> cancel) { cancelled = std::move (cancel); }
    void setItems (const PopupItems& items) { list.setItems (items); }
    PopupList& getList() { return list; }

    void itemChosen (PopupList*, int id, int index) override;
    void visibilityChanged() override;
    void focusLost (juce::Component::FocusChangeType) override;
    void resized() override;
    void paintBackground (juce::Graphics&) override {}

private:
    OpenGlQuad body, border;
    std::function<void (int)> selected;
    std::function<void()> cancelled;
    PopupList list;
};

class DualPopupSelector : public SynthSection, public PopupList::Listener
{
public:
    DualPopupSelector();

    void setCallback (std::function<void (int)> callback) { selected = std::move (callback); }
    // A top-level item is a group whose children fill the right column; one without children is
    // itself a choice.
    void setItems (const PopupItems& items) { left.setItems (items); }
    PopupList& getLeftList() { return left; }
    PopupList& getRightList() { return right; }

    void itemChosen (PopupList* list, int id, int index) override;
    // Single clicks leave the selector open, so a double click in either column closes it.
    void chosenItemDoubleClicked (PopupList*, int, int) override { setVisible (false); }
    void visibilityChanged() override;
    void focusLost (juce::Component::FocusChangeType) override { setVisible (false); }
    void resized() override;
    void paintBackground (juce::Graphics&) override {}

private:
    OpenGlQuad body, border, divider;
    std::function<void (int)> selected;
    PopupList left, right;
};
} // namespace brvl_lumaro
