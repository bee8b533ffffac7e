// The spline folder editor's two menus: a point held still for half a second
// opens its menu (jump or join, remove; both off for the ends), and "Shapes"
// offers the ten ready curves and the odd mirror, each replacing the points.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "modules/fx/SplineEditor.h"

#include <gtest/gtest.h>

#include <optional>

namespace spline_editor_menus
{
using namespace brimvale::test;

std::vector<juce::Component*> desktopWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.push_back (desktop.getComponent (i));
    return windows;
}

// An open popup menu as its items show it to assistive technology: the text
// of each item and whether it can be chosen (an item that cannot offers no
// press); separators, which have no text, are left out.
struct ShownMenu
{
    struct Item
    {
        juce::String text;
        juce::AccessibilityHandler* handler;
        bool enabled() const { return handler->getActions().contains (juce::AccessibilityActionType::press); }
    };
    std::vector<Item> items;

    juce::StringArray texts() const
    {
        juce::StringArray t;
        for (auto& i : items)
            t.add (i.text);
        return t;
    }
    const Item* find (const juce::String& text) const
    {
        for (auto& i : items)
            if (i.text == text)
                return &i;
        return nullptr;
    }
    // Chooses the item and lets the menu's answer arrive.
    bool choose (const juce::String& text) const
    {
        auto* item = find (text);
        if (item == nullptr || ! item->enabled())
            return false;
        item->handler->getActions().invoke (juce::AccessibilityActionType::press);
        drainMessages();
        return true;
    }
};

// The menu window that is on the desktop now and was not in `before`.
std::optional<ShownMenu> menuOpenedSince (const std::vector<juce::Component*>& before)
{
    for (auto* window : desktopWindows())
    {
        if (std::find (before.begin(), before.end(), window) != before.end())
            continue;
        ShownMenu menu;
        for (auto* child : window->getChildren())
            if (auto* h = child->getAccessibilityHandler(); h != nullptr && h->getTitle().isNotEmpty())
                menu.items.push_back ({ h->getTitle(), h });
        if (! menu.items.empty())
            return menu;
    }
    return std::nullopt;
}

void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessages();
}

struct SplineRig
{
    SplineRig()
    {
        module->prepare (48000.0);
        editor = std::make_unique<brimvale::SplineEditor> (folder());
        editor->setSize (400, 236);
    }
    ~SplineRig() { closeMenus(); }

    brimvale::SplineFolderModule& folder() { return dynamic_cast<brimvale::SplineFolderModule&> (*module); }
    brimvale::SplinePointSet& points() { return folder().editPoints; }
    juce::Point<float> screenOf (int i)
    {
        const auto& p = points().points[i];
        return { editor->xToScreen (p.x), editor->yToScreen (p.y) };
    }
    void press (juce::Point<float> at) { editor->mouseDown (mouseEvent (*editor, at, at)); }
    void dragTo (juce::Point<float> from, juce::Point<float> to)
    {
        editor->mouseDrag (mouseEvent (*editor, to, from, juce::ModifierKeys::leftButtonModifier,
                                       juce::MouseInputSource::defaultPressure, true));
    }

    std::unique_ptr<brimvale::SynthModule> module = createModule (getModuleRegistry(), "fx.splinefold");
    std::unique_ptr<brimvale::SplineEditor> editor;
};

TEST (SplineEditorMenus, AHeldPointOpensItsMenuAfterHalfASecond)
{
    BRIMVALE_NEEDS_DISPLAY ("popup menus are opened");
    SplineRig rig;
    auto& pts = rig.points(); // Sine Fold: x -1, -0.5, 0, 0.5, 1
    ASSERT_EQ (pts.count, 5);
    pts.points[1].y = pts.points[1].yRight = 0.3f;

    auto before = desktopWindows();
    rig.press (rig.screenOf (1));
    const auto t = rig.editor->getPressTime();
    rig.editor->openMenuOfHeldPoint (t + 499, true);
    EXPECT_FALSE (menuOpenedSince (before)) << "not before half a second";
    rig.editor->openMenuOfHeldPoint (t + 500, false);
    EXPECT_FALSE (menuOpenedSince (before)) << "not once the button is up";
    rig.editor->openMenuOfHeldPoint (t + 500, true);
    auto menu = menuOpenedSince (before);
    ASSERT_TRUE (menu);
    EXPECT_EQ (menu->texts(), juce::StringArray ({ "Jump here (two values)", "Remove point" }));
    EXPECT_TRUE (menu->find ("Remove point")->enabled());
    ASSERT_TRUE (menu->choose ("Jump here (two values)"));
    EXPECT_TRUE (pts.points[1].jump);
    EXPECT_FLOAT_EQ (pts.points[1].y, 0.3f);
    EXPECT_FLOAT_EQ (pts.points[1].yRight, -0.7f);
    // Opened once: the press is spent.
    before = desktopWindows();
    rig.editor->openMenuOfHeldPoint (t + 1000, true);
    EXPECT_FALSE (menuOpenedSince (before));
    rig.editor->mouseUp (mouseEvent (*rig.editor, rig.screenOf (1), rig.screenOf (1), juce::ModifierKeys()));

    // The jump point's menu joins it again.
    before = desktopWindows();
    rig.press (rig.screenOf (1));
    rig.editor->openMenuOfHeldPoint (rig.editor->getPressTime() + 500, true);
    menu = menuOpenedSince (before);
    ASSERT_TRUE (menu);
    ASSERT_TRUE (menu->choose ("Join the jump (one value)"));
    EXPECT_FALSE (pts.points[1].jump);
    EXPECT_EQ (pts.points[1].yRight, pts.points[1].y);

    // A press that moved more than 3 px is a drag: no menu.
    before = desktopWindows();
    const auto third = rig.screenOf (2);
    rig.press (third);
    rig.dragTo (third, third + juce::Point<float> (0.0f, 5.0f));
    rig.editor->openMenuOfHeldPoint (rig.editor->getPressTime() + 600, true);
    EXPECT_FALSE (menuOpenedSince (before));
    rig.editor->mouseUp (mouseEvent (*rig.editor, third, third, juce::ModifierKeys()));

    // An end point's menu has both items off; an inner one's removes it.
    before = desktopWindows();
    rig.press (rig.screenOf (0));
    rig.editor->openMenuOfHeldPoint (rig.editor->getPressTime() + 500, true);
    menu = menuOpenedSince (before);
    ASSERT_TRUE (menu);
    ASSERT_EQ (menu->items.size(), 2u);
    EXPECT_FALSE (menu->items[0].enabled());
    EXPECT_FALSE (menu->items[1].enabled());
    closeMenus();
    EXPECT_EQ (pts.count, 5);

    before = desktopWindows();
    rig.press (rig.screenOf (3));
    rig.editor->openMenuOfHeldPoint (rig.editor->getPressTime() + 500, true);
    menu = menuOpenedSince (before);
    ASSERT_TRUE (menu);
    ASSERT_TRUE (menu->choose ("Remove point"));
    ASSERT_EQ (pts.count, 4);
    EXPECT_FLOAT_EQ (pts.points[3].x, 1.0f);
}

TEST (SplineEditorMenus, ShapesOffersTheReadyCurvesAndTheOddMirror)
{
    BRIMVALE_NEEDS_DISPLAY ("popup menus are opened");
    SplineRig rig;
    const auto openShapes = [&rig] {
        const auto before = desktopWindows();
        auto* shapes = buttonNamed (*rig.editor, "Shapes");
        EXPECT_NE (shapes, nullptr);
        if (shapes != nullptr)
            shapes->triggerClick(); // a click arrives as a posted message
        drainMessages();
        return menuOpenedSince (before);
    };
    auto menu = openShapes();
    ASSERT_TRUE (menu);
    EXPECT_EQ (menu->texts(),
               juce::StringArray ({ "Straight", "Sine Fold", "Double Fold", "Soft Clip", "Rectify", "Steps (jumps)",
                                    "Wrap Saw (a jump)", "Broken Fold (jumps)", "Random", "Random with Jumps",
                                    "Make Odd (mirror the right half)" }));

    // (x, y | yRight) of each point.
    struct Point
    {
        float x, y, right;
        bool jump;
    };
    const auto expectPoints = [&rig] (std::vector<Point> want) {
        const auto& pts = rig.points();
        ASSERT_EQ (pts.count, (int) want.size());
        for (int i = 0; i < pts.count; ++i)
        {
            EXPECT_NEAR (pts.points[i].x, want[(size_t) i].x, 1e-6f) << i;
            EXPECT_NEAR (pts.points[i].y, want[(size_t) i].y, 1e-6f) << i;
            EXPECT_NEAR (pts.points[i].yRight, want[(size_t) i].right, 1e-6f) << i;
            EXPECT_EQ (pts.points[i].jump, want[(size_t) i].jump) << i;
        }
    };
    const float third = 1.0f / 3.0f;
    ASSERT_TRUE (menu->choose ("Steps (jumps)"));
    expectPoints ({ { -1, -1, -1, false },
                    { -0.5f, -1, -third, true },
                    { 0, -third, third, true },
                    { 0.5f, third, 1, true },
                    { 1, 1, 1, false } });

    // The odd mirror of the right half: (0.5, 1/3 | 1) mirrors to (-0.5, -1 | -1/3).
    menu = openShapes();
    ASSERT_TRUE (menu);
    ASSERT_TRUE (menu->choose ("Make Odd (mirror the right half)"));
    expectPoints ({ { -1, -1, -1, false },
                    { -0.5f, -1, -third, true },
                    { 0, 0, 0, false },
                    { 0.5f, third, 1, true },
                    { 1, 1, 1, false } });

    menu = openShapes();
    ASSERT_TRUE (menu);
    ASSERT_TRUE (menu->choose ("Wrap Saw (a jump)"));
    expectPoints ({ { -1, -1, -1, false }, { 0, 1, -1, true }, { 1, 1, 1, false } });

    // Dismissed: the points stay.
    menu = openShapes();
    ASSERT_TRUE (menu);
    closeMenus();
    EXPECT_EQ (rig.points().count, 3);
}
} // namespace spline_editor_menus
