/*
 * Lays out the component and group rows of a wavetable model and turns button and menu choices
 * into edits of that model. A click opens a popup after recording the chosen group, and for a row
 * menu also the index; the popup's callback then runs an edit that reads this shared choice. Edits
 * go through the creator, after which the rows are rebuilt and listeners told; a removal is
 * announced while the component still exists. Scrolling runs both ways between viewport and scroll
 * bar, and the bar's own updates are silent so the two don't chase each other.
 */
#include "hosted/lumaro/interface/wavetable/WavetableComponentList.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Factory types 0 to 2 are offered as sources and 4 to 9 as modifiers; type 3 is in neither menu.
constexpr int kNumSourceTypes = 3;
constexpr int kFirstModifierType = 4;
constexpr int kNumModifierTypes = 6;

// One set of ids serves both kinds of row menu; handleRowMenuChoice decides from the chosen index
// whether an id acts on a group or on a single component.
enum RowMenuId
{
    kReset = 1,
    kMoveUp = 2,
    kMoveDown = 3,
    kRemove = 4
};

// Draws a cross in a d by d square. For d = 40 the line is 1 thick, the centre is 20.5 and the
// arms run from 14 to 26.
juce::Path plusShape (int d)
{
    const int s = std::max (1, (int) ((float) d * 0.04f));
    // An odd thickness needs a centre on a half pixel, otherwise the line's edges fall between
    // pixels and blur.
    const float c = (float) (d / 2) + (s % 2 == 1 ? 0.5f : 0.0f);
    const float m = std::round ((float) d * 0.35f);
    juce::Path p;
    p.addLineSegment ({ m, c, (float) d - m, c }, (float) s);
    p.addLineSegment ({ c, m, c, (float) d - m }, (float) s);
    // These two specks in opposite corners stretch the path's bounds to the full square, so
    // fitting the shape by its bounds keeps the margin around the cross.
    p.addLineSegment ({ 0.0f, 0.0f, 0.0f, 0.0f }, 0.2f);
    p.addLineSegment ({ (float) d, (float) d, (float) d, (float) d }, 0.2f);
    return p;
}

// The editor never builds a model that the document reader would refuse.
int totalComponents (const WavetableCreator& creator)
{
    int n = 0;
    for (int g = 0; g < creator.numGroups(); ++g)
        n += creator.group (g)->numComponents();
    return n;
}
} // namespace

WavetableComponentList::WavetableComponentList (WavetableCreator* c)
    : SynthSection ("component list"), creator (c), rowBackgrounds (kMaxRows, Shaders::kRoundedRectangle)
{
    // Both built-in bars stay hidden while vertical scrolling without a bar remains allowed; the
    // separate scrollBar shows the position instead.
    viewport.setScrollBarsShown (false, false, true, false);
    // The false keeps ownership here: rowContainer is a member, so the viewport must not delete
    // it.
    viewport.setViewedComponent (&rowContainer, false);
    viewport.addListener (this);
    addAndMakeVisible (viewport);

    rowBackgrounds.setTargetComponent (&rowContainer);
    // The backgrounds lie across the whole container and would otherwise swallow clicks meant for
    // the buttons.
    rowBackgrounds.setInterceptsMouseClicks (false, false);
    rowBackgrounds.setNumQuads (0);
    addOpenGlComponent (&rowBackgrounds);
    rowContainer.addAndMakeVisible (rowBackgrounds);

    // Widgets for the full row limit are made hidden up front; layoutRows later shows the ones the
    // model needs, so an edit creates or destroys none.
    for (int i = 0; i < kMaxRows; ++i)
    {
        names[(size_t) i] = std::make_unique<PlainTextComponent> (juce::String (i), "");
        auto* name = names[(size_t) i].get();
        name->setJustification (juce::Justification::centredLeft);
        name->setInterceptsMouseClicks (false, false);
        addOpenGlComponent (name);
        rowContainer.addChildComponent (name);
        name->setVisible (false);

        menuButtons[(size_t) i] = OpenGlShapeButton::create (juce::String (i));
        auto* menu = menuButtons[(size_t) i].get();
        menu->setShape (Paths::menuSnapped (16));
        addButton (menu, false);
        rowContainer.addChildComponent (menu);
    }

    // The button becomes a child of rowContainer so that it scrolls with the rows. It starts
    // hidden, since an Add Modifier button is shown only for an existing group.
    auto makeAddButton = [this] (const juce::String& text) {
        auto button = std::make_unique<OpenGlToggleButton> (text);
        button->setStyle (OpenGlButtonComponent::kUiStyle);
        button->getGlComponent()->getText().setJustification (juce::Justification::centredLeft);
        addButton (button.get(), false);
        rowContainer.addChildComponent (button.get());
        return button;
    };
    addSourceButton = makeAddButton ("Add Source");
    addSourceButton->setVisible (true);
    for (auto& button : addModifierButtons)
        button = makeAddButton ("Add Modifier");

    for (auto& plus : plusIcons)
    {
        plus = std::make_unique<PlainShapeComponent> ("plus");
        plus->setJustification (juce::Justification::centredLeft);
        addOpenGlComponent (plus.get());
        rowContainer.addChildComponent (plus.get());
        plus->setVisible (false);
    }
    // The extra icon past the per-group ones belongs to the Add Source row, which exists even when
    // the model is empty.
    plusIcons[kMaxGroups]->setVisible (true);

    scrollBar = OpenGlScrollBar::create();
    scrollBar->setAlwaysOnTop (true);
    scrollBar->addListener (this);
    addAndMakeVisible (scrollBar.get());
    addOpenGlComponent (scrollBar->getQuad());
}

WavetableComponentList::~WavetableComponentList()
{
    // Letting go of the rows moves the visible area; listeners that may be
    // gone already must not hear of it.
    listeners.clear();
    scrollBar->removeListener (this);
    // rowContainer is declared after viewport and is therefore destroyed first, so the viewport
    // lets go of it while it still exists.
    viewport.setViewedComponent (nullptr, false);
}

// Counts one extra row per group for its Add Modifier button, but not the Add Source row. Groups
// of 3 and 2 components give 4 + 3 = 7, which is also the zero-based position of Add Source.
int WavetableComponentList::totalRows() const
{
    int t = 0;
    for (int g = 0; creator != nullptr && g < creator->numGroups(); ++g)
        t += creator->group (g)->numComponents() + 1;
    return t;
}

// Component rows are numbered without the Add Modifier rows between groups. With groups of 3 and 2
// components, n = 4 leaves 1 after the first group and gives (1, 1); n = 5 is past the end.
std::pair<int, int> WavetableComponentList::locateRow (int n) const
{
    if (n < 0 || creator == nullptr)
        return { -1, -1 };
    for (int g = 0; g < creator->numGroups(); ++g)
    {
        const int count = creator->group (g)->numComponents();
        if (n < count)
            return { g, n };
        n -= count;
    }
    return { -1, -1 };
}

// The chosen numbers are not adjusted when the model changes, so they are checked against its
// current size on each use, and null means the choice no longer fits.
WavetableComponent* WavetableComponentList::chosenComponent() const
{
    if (creator == nullptr || chosenGroup < 0 || chosenGroup >= creator->numGroups())
        return nullptr;
    auto* group = creator->group (chosenGroup);
    if (chosenIndex < 0 || chosenIndex >= group->numComponents())
        return nullptr;
    return group->component (chosenIndex);
}

// Refreshes the names from the model, then the positions. Call it after any change to the model or
// the row height, because setRowHeight only stores its value.
void WavetableComponentList::rebuildRows()
{
    const float size = (float) rowHeight * 0.5f;
    int n = 0;
    for (int g = 0; creator != nullptr && g < creator->numGroups(); ++g)
    {
        auto* group = creator->group (g);
        for (int i = 0; i < group->numComponents() && n < kMaxRows; ++i, ++n)
        {
            auto* name = names[(size_t) n].get();
            name->setText (WavetableComponentFactory::typeName (group->component (i)->componentType()));
            // Rows are rebuilt on every edit, so the forced redraw is kept for a real change of
            // text size.
            const bool resize = name->getTextSize() != size;
            name->setTextSize (size);
            if (resize)
                name->redrawImage (true);
        }
    }
    layoutRows();
}

void WavetableComponentList::layoutRows()
{
    const int w = getWidth(), h = getHeight();
    const int r = rowHeight, d = r - 2;
    const float l = findValue (Skin::kLabelBackgroundRounding);
    const int t = totalRows();

    viewport.setBounds (0, 0, w, h);
    rowBackgrounds.setRounding (2.0f * l);

    // Starts the text where the plus icon ends. With r = 30 and l = 4, d is 28 and the indent 30:
    // the button starts at 26, its text at 56, and the icon spans 28 to 56.
    const int indent = (int) (l * 0.5f + (float) d);
    addSourceButton->getGlComponent()->getText().setBuffer (indent);
    addSourceButton->setBounds ((int) ((float) r - l), t * r + 2, w, d);
    plusIcons[kMaxGroups]->setBounds ((int) ((float) r - l * 0.5f), t * r + 2, d, d);

    // Keeping the container's position keeps the scroll.
    rowContainer.setSize (w, (int) ((float) r * 0.5f + (float) (t * r + r)));
    // Read after setSize, because the quads below are scaled to the container's new size. The
    // minimum of 1 avoids dividing by zero before the list has a size.
    const float cw = (float) std::max (1, rowContainer.getWidth());
    const float ch = (float) std::max (1, rowContainer.getHeight());

    const juce::Path plus = plusShape (std::max (0, d));
    plusIcons[kMaxGroups]->setShape (plus);
    plusIcons[kMaxGroups]->redrawImage (true);

    // k is the position on screen and counts the Add Modifier rows; n picks the widget and counts
    // components only. After a first group of 3 components, the second group's source has n = 3
    // but k = 4.
    int k = 0, n = 0;
    const int groups = creator != nullptr ? creator->numGroups() : 0;
    for (int g = 0; g < groups; ++g)
    {
        auto* group = creator->group (g);
        for (int j = 0; j < group->numComponents(); ++j, ++k, ++n)
        {
            // Skips only the widgets: k and n keep counting, so the Add Modifier rows further down
            // still land in their places.
            if (n >= kMaxRows)
                continue;
            const int y = k * r + 2;
            auto* menu = menuButtons[(size_t) n].get();
            menu->setBounds (w - d, y, d, d);
            menu->setShape (Paths::menuSnapped (std::max (0, d)));
            menu->setVisible (true);

            auto* name = names[(size_t) n].get();
            // A group's source is indented by one row height and its modifiers by two, which shows
            // the nesting.
            if (j == 0)
                name->setBounds (r, y, w - r, d);
            else
                name->setBounds (2 * r, y, w - 2 * r, d);
            name->setVisible (true);

            const float x = (j == 0 ? (float) r : 2.0f * (float) r) - l;
            // Converts pixels to the -1 to 1 range of OpenGL, where y points up: in a container
            // 400 high, y = 100 becomes 0.5. The right edge is pushed beyond the container, so
            // only the left corners look rounded.
            const float x0 = 2.0f * x / cw - 1.0f;
            const float x1 = 2.0f * (x + (float) (w + r)) / cw - 1.0f;
            const float yTop = 1.0f - 2.0f * (float) y / ch;
            const float yBottom = 1.0f - 2.0f * (float) (y + d) / ch;
            rowBackgrounds.setQuad (n, x0, yBottom, x1 - x0, yTop - yBottom);
        }
        // Only the first kMaxGroups groups have a button and icon, but the row is counted for any
        // group.
        if (g < kMaxGroups)
        {
            auto* add = addModifierButtons[(size_t) g].get();
            add->getGlComponent()->getText().setBuffer (indent);
            add->setBounds ((int) (2.0f * (float) r - l), k * r + 2, w, d);
            add->setVisible (true);
            auto* icon = plusIcons[(size_t) g].get();
            icon->setBounds ((int) (2.0f * (float) r - l * 0.5f), k * r + 2, d, d);
            icon->setShape (plus);
            icon->redrawImage (true);
            icon->setVisible (true);
        }
        ++k;
    }
    // Hides what earlier, larger models left visible; the loop over names and menu buttons below
    // does the same for component rows.
    for (int g = std::max (0, groups); g < kMaxGroups; ++g)
    {
        addModifierButtons[(size_t) g]->setVisible (false);
        plusIcons[(size_t) g]->setVisible (false);
    }
    const int shown = std::min (n, kMaxRows);
    rowBackgrounds.setNumQuads (shown);
    for (int i = shown; i < kMaxRows; ++i)
    {
        names[(size_t) i]->setVisible (false);
        menuButtons[(size_t) i]->setVisible (false);
    }
    syncScrollBar();
}

// Fits the bar to the container's height and the viewport's visible part. It sends no
// notification, as that would come back through scrollBarMoved and move the view.
void WavetableComponentList::syncScrollBar()
{
    scrollBar->setRangeLimits (0.0, (double) rowContainer.getHeight(), juce::dontSendNotification);
    scrollBar->setCurrentRange (scrollBar->getCurrentRangeStart(), (double) viewport.getHeight(),
                                juce::dontSendNotification);
}

// Adds a new group holding one source with a keyframe at position 0. The type is the id of the
// chosen entry in sourceMenuItems.
void WavetableComponentList::addSourceGroup (int type)
{
    if (creator == nullptr || type < 0 || type >= kNumSourceTypes)
        return;
    // Checked before anything is built, so at either limit the model stays unchanged and listeners
    // hear nothing.
    if (creator->numGroups() >= WavetableCreator::kMaxGroups
        || totalComponents (*creator) >= WavetableCreator::kMaxComponents)
        return;
    auto component = WavetableComponentFactory::createComponentOfType (type);
    if (component == nullptr)
        return;
    component->insertKeyframe (0);
    // The raw pointer is taken before ownership moves to the group, because listeners are handed
    // the component afterwards.
    auto* added = component.get();
    auto group = std::make_unique<WavetableGroup>();
    group->addComponent (std::move (component));
    creator->addGroup (std::move (group));
    rebuildRows();
    for (auto* listener : listeners)
        listener->listComponentAdded (added);
    announceChange();
    rebuildRows();
}

// Works on the group set by chooseGroup. The type counts from the first modifier, so 2 creates
// factory type 6. Listeners learn of the new modifier through listOrderChanged, not
// listComponentAdded.
void WavetableComponentList::addModifierToGroup (int type)
{
    if (creator != nullptr && chosenGroup >= 0 && chosenGroup < creator->numGroups() && type >= 0
        && type < kNumModifierTypes)
    {
        auto* group = creator->group (chosenGroup);
        if (group->numComponents() < WavetableCreator::kMaxComponentsPerGroup
            && totalComponents (*creator) < WavetableCreator::kMaxComponents)
        {
            if (auto component = WavetableComponentFactory::createComponentOfType (type + kFirstModifierType))
            {
                component->insertKeyframe (0);
                group->addComponent (std::move (component));
                rebuildRows();
            }
        }
    }
    announceReorder();
}

// Wraps the reset in a removal and an addition, so listeners can drop what they hold for the
// component and build it again from the new keyframes.
void WavetableComponentList::resetChosenComponent()
{
    auto* component = chosenComponent();
    if (component == nullptr)
        return;
    announceRemoval (component);
    component->resetKeyframes();
    announceAddition (component);
    announceChange();
}

void WavetableComponentList::removeChosenComponent()
{
    auto* component = chosenComponent();
    if (component == nullptr)
        return;
    // Must come before the delete, since listeners receive a pointer that is dead afterwards.
    announceRemoval (component);
    creator->group (chosenGroup)->deleteComponent (chosenIndex);
    announceChange();
    rebuildRows();
}

void WavetableComponentList::moveChosenComponentUp()
{
    if (chosenComponent() == nullptr || chosenIndex <= 0)
        return;
    creator->group (chosenGroup)->raiseComponent (chosenIndex);
    announceReorder();
    rebuildRows();
}

// The last component of a group has nothing below it and stays where it is.
void WavetableComponentList::moveChosenComponentDown()
{
    if (creator == nullptr || chosenGroup < 0 || chosenGroup >= creator->numGroups())
        return;
    auto* group = creator->group (chosenGroup);
    if (chosenIndex >= 0 && chosenIndex < group->numComponents() - 1)
        group->lowerComponent (chosenIndex);
    announceReorder();
    rebuildRows();
}

void WavetableComponentList::moveChosenGroupUp()
{
    if (creator != nullptr && chosenGroup > 0 && chosenGroup < creator->numGroups())
    {
        creator->raiseGroup (chosenGroup);
        rebuildRows();
    }
    announceReorder();
}

void WavetableComponentList::moveChosenGroupDown()
{
    if (creator != nullptr && chosenGroup >= 0 && chosenGroup < creator->numGroups() - 1)
    {
        creator->lowerGroup (chosenGroup);
        rebuildRows();
    }
    announceReorder();
}

void WavetableComponentList::removeChosenGroup()
{
    if (creator != nullptr && chosenGroup >= 0 && chosenGroup < creator->numGroups())
    {
        auto* group = creator->group (chosenGroup);
        // Each component is announced while the whole group is still in place; the group and its
        // components go only after the last announcement.
        for (int i = 0; i < group->numComponents(); ++i)
        {
            rebuildRows();
            for (auto* listener : listeners)
                listener->listComponentRemoving (group->component (i));
        }
        creator->deleteGroup (chosenGroup);
        rebuildRows();
    }
    announceChange();
}

// An order change also counts as a content change, so listeners get both calls, order first.
void WavetableComponentList::announceReorder()
{
    for (auto* listener : listeners)
        listener->listOrderChanged();
    announceChange();
}

// Rows are rebuilt before listeners are called, but the component is still in the model at this
// point, so callers rebuild again after deleting it.
void WavetableComponentList::announceRemoval (WavetableComponent* component)
{
    rebuildRows();
    for (auto* listener : listeners)
        listener->listComponentRemoving (component);
}

void WavetableComponentList::announceAddition (WavetableComponent* component)
{
    rebuildRows();
    for (auto* listener : listeners)
        listener->listComponentAdded (component);
}

void WavetableComponentList::announceChange()
{
    for (auto* listener : listeners)
        listener->listContentsChanged();
}

// Entry ids are the factory types themselves, so a choice can go straight to addSourceGroup.
PopupItems WavetableComponentList::sourceMenuItems()
{
    PopupItems items;
    for (int t = 0; t < kNumSourceTypes; ++t)
        items.addItem (t, WavetableComponentFactory::typeName (t));
    return items;
}

PopupItems WavetableComponentList::modifierMenuItems()
{
    PopupItems items;
    for (int t = 0; t < kNumModifierTypes; ++t)
        items.addItem (t, WavetableComponentFactory::typeName (t + kFirstModifierType));
    return items;
}

// Building the menu also sets the choice that handleRowMenuChoice acts on later. A row past the
// end clears the choice to -1 and returns no entries.
PopupItems WavetableComponentList::rowMenuItems (int row)
{
    PopupItems items;
    const auto [group, index] = locateRow (row);
    chooseComponent (group, index);
    if (group < 0)
        return items;
    // Index 0 is the source, whose row stands for its whole group. Moves that lead nowhere are
    // left out: with a single group only Reset Source and Remove Group appear.
    if (index == 0)
    {
        if (group > 0)
            items.addItem (kMoveUp, "Move Group Up");
        if (group < creator->numGroups() - 1)
            items.addItem (kMoveDown, "Move Group Down");
        items.addItem (kReset, "Reset Source");
        items.addItem (kRemove, "Remove Group");
    }
    else
    {
        // Index 1 lies directly below the source, so Move Up starts at index 2 and the source
        // stays on top.
        if (index > 1)
            items.addItem (kMoveUp, "Move Up");
        if (index < creator->group (group)->numComponents() - 1)
            items.addItem (kMoveDown, "Move Down");
        items.addItem (kReset, "Reset");
        items.addItem (kRemove, "Remove");
    }
    return items;
}

// Relies on the choice made when the menu opened. For index 0, moving and removing act on the
// group, while Reset still affects only the source.
void WavetableComponentList::handleRowMenuChoice (int id)
{
    if (chosenGroup < 0 || chosenIndex < 0)
        return;
    const bool groupMenu = chosenIndex == 0;
    switch (id)
    {
        case kReset: resetChosenComponent(); break;
        case kMoveUp: groupMenu ? moveChosenGroupUp() : moveChosenComponentUp(); break;
        case kMoveDown: groupMenu ? moveChosenGroupDown() : moveChosenComponentDown(); break;
        case kRemove: groupMenu ? removeChosenGroup() : removeChosenComponent(); break;
        default: break;
    }
}

void WavetableComponentList::showRowMenu (int row)
{
    const PopupItems items = rowMenuItems (row);
    if (items.items.empty() || row < 0 || row >= kMaxRows)
        return;
    auto* button = menuButtons[(size_t) row].get();
    // The button's position is relative to the scrolling container, so it is converted to this
    // component to open the menu under the button as currently scrolled.
    const auto corner = getLocalPoint (&rowContainer, juce::Point<int> (button->getX(), button->getBottom()));
    // The callback runs after this method has returned, when the list may already be deleted; the
    // SafePointer then reads null and the choice is dropped.
    juce::Component::SafePointer<WavetableComponentList> self (this);
    showPopupSelector (this, corner, items, [self] (int id) {
        if (self != nullptr)
            self->handleRowMenuChoice (id);
    });
    button->setState (juce::Button::buttonNormal);
}

void WavetableComponentList::resized()
{
    SynthSection::resized();
    scrollBar->setBounds (0, 0, (int) (13.0f * getSizeRatio()), getHeight());
    // Needed even if the number of rows is the same, since text size, positions and quads all
    // depend on the current sizes.
    rebuildRows();
}

void WavetableComponentList::paintBackground (juce::Graphics& g)
{
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    rowBackgrounds.setColor (lighten);
    scrollBar->setColor (lighten);
    const juce::Colour iconColour = findColour (Skin::kUiButtonText, true);
    for (auto& plus : plusIcons)
        plus->setColor (iconColour);
    paintOpenGlChildrenBackgrounds (g);
}

void WavetableComponentList::scrollBarMoved (juce::ScrollBar*, double start)
{
    if (viewport.getViewedComponent() != nullptr)
        viewport.setViewPosition (0, (int) start);
}

// Reports the scroll negated, so a view scrolled down by 40 gives -40, which listeners can use
// directly as a vertical offset.
void WavetableComponentList::viewportAreaChanged()
{
    const int y = viewport.getViewPositionY();
    for (auto* listener : listeners)
        listener->listScrolled (-y);
    // The constructor attaches this listener before it creates the scroll bar, so an early call
    // can find none.
    if (scrollBar != nullptr)
        scrollBar->setCurrentRange ((double) y, (double) viewport.getHeight(), juce::dontSendNotification);
}

void WavetableComponentList::buttonClicked (juce::Button* button)
{
    juce::Component::SafePointer<WavetableComponentList> self (this);
    const auto cornerOf = [this] (juce::Button* b) {
        return getLocalPoint (&rowContainer, juce::Point<int> (b->getX(), b->getBottom()));
    };
    if (button == addSourceButton.get())
    {
        showPopupSelector (this, cornerOf (button), sourceMenuItems(), [self] (int id) {
            if (self != nullptr)
                self->addSourceGroup (id);
        });
        return;
    }
    for (int g = 0; g < kMaxGroups; ++g)
        if (button == addModifierButtons[(size_t) g].get())
        {
            // The group must be recorded before the menu opens, because the callback passes only
            // the modifier type.
            chooseGroup (g);
            showPopupSelector (this, cornerOf (button), modifierMenuItems(), [self] (int id) {
                if (self != nullptr)
                    self->addModifierToGroup (id);
            });
            return;
        }
    for (int n = 0; n < kMaxRows; ++n)
        if (button == menuButtons[(size_t) n].get())
        {
            showRowMenu (n);
            return;
        }
    SynthSection::buttonClicked (button);
}
} // namespace brvl_lumaro
