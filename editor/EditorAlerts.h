#pragma once

// Every message box the editor shows goes through here, so that a test can
// read what the user would have been told.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brimvale::editor
{
using AlertHandler = std::function<void (const juce::String& title, const juce::String& message)>;

// A warning box (asynchronous), or the interceptor when one is set.
void showWarning (const juce::String& title, const juce::String& message);

// An information box (asynchronous), or the interceptor when one is set.
void showInfo (const juce::String& title, const juce::String& message);

// An OK / Cancel question (asynchronous); `answer` gets true for OK. While a
// confirm interceptor is set it answers instead of the user.
using ConfirmHandler = std::function<bool (const juce::String& title, const juce::String& message)>;
void askToConfirm (const juce::String& title, const juce::String& message, std::function<void (bool)> answer);
void setConfirmInterceptor (ConfirmHandler handler);

// While set, messages go to it instead of the screen. Message thread.
void setAlertInterceptor (AlertHandler handler);
} // namespace brimvale::editor
