#pragma once

// What a test program does before its first window on a virtual display
// (Xvfb, no window manager), so that a window any test opens, an alert a
// test left posted among them, behaves as it would in a host.

#include "ConditionWait.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace brimvale::test
{
// JUCE looks up some window-manager atoms without creating them and then uses
// them unchecked; on a display without a window manager (Xvfb) they do not
// exist yet, and the first window would fail. Creating them first is what a
// window manager would have done. The connection stays open: a server whose
// last client leaves resets and forgets its atoms.
inline void createWindowManagerAtoms()
{
    const char* names[] = { "WM_PROTOCOLS",
                            "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW",
                            "_NET_WM_PING",
                            "WM_CHANGE_STATE",
                            "WM_STATE",
                            "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_STATE_FULLSCREEN",
                            "_NET_FRAME_EXTENTS",
                            "_NET_WORKAREA",
                            "_MOTIF_WM_HINTS",
                            "_NET_WM_ALLOWED_ACTIONS",
                            "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_WM_WINDOW_TYPE_NORMAL" };
    if (auto* display = XOpenDisplay (nullptr))
    {
        for (auto* name : names)
            XInternAtom (display, name, False);
        XSync (display, False);
    }
}

// A host installs an X error handler of its own; without one, Xlib's default
// ends the process on the first error. A window the toolkit asks about just
// after it went (a closed alert window, say) draws a harmless BadWindow, which
// must not end a test run, as it would not end a host.
inline int ignoreXError (Display*, XErrorEvent*) { return 0; }

// A modal window that a test leaves open (an alert it never answered) blocks
// the mouse of every later test, so what a test sees would depend on the
// order the tests run in. Each test hands over without one.
struct CloseLeftoverModalWindows : ::testing::EmptyTestEventListener
{
    void OnTestEnd (const ::testing::TestInfo& test) override
    {
        auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
        if (modal == nullptr || modal->getNumModalComponents() == 0)
            return;
        modal->cancelAllModalComponents();
        if (! runMessagesUntil ([modal] { return modal->getNumModalComponents() == 0; }))
            ADD_FAILURE() << test.name() << " left modal windows that do not close";
    }
};

// Call after InitGoogleTest and before the toolkit starts.
inline void prepareVirtualDisplay()
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new CloseLeftoverModalWindows);
    createWindowManagerAtoms();
    XSetErrorHandler (ignoreXError);
}
} // namespace brimvale::test
