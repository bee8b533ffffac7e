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
} // namespace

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
