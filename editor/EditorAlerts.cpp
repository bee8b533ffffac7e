/*
 * Shows the editor's message boxes, or passes their title and text to a replacement function when
 * one is set. Two function-local statics hold the replacements, one for plain messages and one for
 * questions. Each show function tests its slot first and returns before a window is made, and
 * assigning an empty function brings the real boxes back.
 */
#include "editor/EditorAlerts.h"

namespace brimvale::editor
{
namespace
{
AlertHandler& interceptor()
{
    static AlertHandler handler;
    return handler;
}
ConfirmHandler& confirmInterceptor()
{
    static ConfirmHandler handler;
    return handler;
}
} // namespace

void showInfo (const juce::String& title, const juce::String& message)
{
    if (auto& handler = interceptor())
    {
        handler (title, message);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message);
}

void askToConfirm (const juce::String& title, const juce::String& message, std::function<void (bool)> answer)
{
    if (auto& handler = confirmInterceptor())
    {
        // The answer is given before this function returns here, while the box below calls back
        // later.
        answer (handler (title, message));
        return;
    }
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, "Replace", "Cancel",
                                        nullptr,
                                        juce::ModalCallbackFunction::create ([answer] (int result) {
                                            // JUCE reports 0 for Cancel and 1 for OK.
                                            answer (result != 0);
                                        }));
}

void setConfirmInterceptor (ConfirmHandler handler) { confirmInterceptor() = std::move (handler); }

void showWarning (const juce::String& title, const juce::String& message)
{
    if (auto& handler = interceptor())
    {
        handler (title, message);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void setAlertInterceptor (AlertHandler handler) { interceptor() = std::move (handler); }
} // namespace brimvale::editor
