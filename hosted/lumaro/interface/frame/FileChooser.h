#pragma once

// The one way Lumaro's interface asks the user for a file: the system's
// file dialog, shown asynchronously. One chooser is current at a time, in a
// shared slot that keeps it alive while its dialog is open; a newer call
// replaces it, and the replaced chooser is deleted later on the message
// thread (never inside its own callback). Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace brvl_lumaro
{
// The shared slot (made on first use, emptied at shutdown).
std::unique_ptr<juce::FileChooser>& lumaroCurrentChooser();

// Mode 1 saves (asking before overwriting), any other mode opens. The
// callback runs at most once, on the message thread, with the chosen file;
// a cancelled dialog, or a requester that is gone by then, calls nothing.
void showFileChooser (juce::Component* requester, int mode, const juce::String& title, const juce::File& initial,
                      const juce::String& pattern, std::function<void (const juce::File&)> callback);

// A save dialog asked about the file it was given; `target` is the file
// really written (the chosen one with its kind's extension). When that is
// another file that exists already, `write` runs only once the user agrees
// to replace it (the question carries `title`); otherwise at once.
void writeWithoutReplacingUnasked (const juce::String& title, const juce::File& chosen, const juce::File& target,
                                   std::function<void()> write);

// Where a dialog would open, the answering hook takes the request instead
// while one is set (tests that choose the file themselves); null restores
// the system dialog.
struct FileChoiceRequest
{
    int mode;
    juce::String title;
    juce::File initial;
    juce::String pattern;
    std::function<void (const juce::File&)> callback;
};
void setFileChoiceHook (std::function<void (FileChoiceRequest)> hook);
// What the chooser's completion does with its results (used by the
// chooser, and by tests without a dialog).
void completeFileChoice (const juce::Array<juce::File>& results, bool hadRequester,
                         const juce::Component::SafePointer<juce::Component>& requester,
                         const std::function<void (const juce::File&)>& callback);
} // namespace brvl_lumaro
