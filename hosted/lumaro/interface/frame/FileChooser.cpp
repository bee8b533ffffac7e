/*
 * Keeps the current file dialog alive in a shared slot and hands its answer to the caller.
 * showFileChooser() passes the request to the hook if one is set and otherwise launches a
 * juce::FileChooser; both ways end in completeFileChoice(), which decides whether the callback
 * runs. writeWithoutReplacingUnasked() is a separate step for callers whose written file may
 * differ from the chosen one.
 */
#include "hosted/lumaro/interface/frame/FileChooser.h"

#include "hosted/lumaro/interface/widgets/SharedInstance.h"

namespace brvl_lumaro
{
namespace
{
struct ChooserSlot
{
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<juce::FileChooser>& lumaroCurrentChooser() { return sharedInstance<ChooserSlot>().chooser; }

void completeFileChoice (const juce::Array<juce::File>& results, bool hadRequester,
                         const juce::Component::SafePointer<juce::Component>& requester,
                         const std::function<void (const juce::File&)>& callback)
{
    const juce::File chosen = results.isEmpty() ? juce::File() : results.getFirst();
    // A null requester is fine if there was none to begin with. hadRequester tells that apart from
    // one deleted while the dialog was open, since the SafePointer reads null in both cases.
    if (chosen == juce::File() || (hadRequester && requester == nullptr) || ! callback)
        return;
    callback (chosen);
}

namespace
{
std::function<void (FileChoiceRequest)>& fileChoiceHook()
{
    static std::function<void (FileChoiceRequest)> hook;
    return hook;
}
} // namespace

void setFileChoiceHook (std::function<void (FileChoiceRequest)> hook) { fileChoiceHook() = std::move (hook); }

void showFileChooser (juce::Component* requester, int mode, const juce::String& title, const juce::File& initial,
                      const juce::String& pattern, std::function<void (const juce::File&)> callback)
{
    if (fileChoiceHook())
    {
        const bool hadRequester = requester != nullptr;
        juce::Component::SafePointer<juce::Component> safe (requester);
        fileChoiceHook() ({ mode, title, initial, pattern, [hadRequester, safe, callback] (const juce::File& file) {
                               completeFileChoice ({ file }, hadRequester, safe, callback);
                           } });
        return;
    }
    auto& slot = lumaroCurrentChooser();
    if (slot != nullptr)
    {
        // Deleted once this message is delivered, after the callback that may
        // be running now has returned.
        std::shared_ptr<juce::FileChooser> previous (slot.release());
        // The empty lambda exists only for its capture: the chooser is deleted when the delivered
        // message is destroyed. The pointer is shared because std::function needs copyable
        // captures.
        juce::MessageManager::callAsync ([previous] {});
    }
    slot = std::make_unique<juce::FileChooser> (title, initial, pattern);
    const int flags = mode == 1 ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    const bool hadRequester = requester != nullptr;
    juce::Component::SafePointer<juce::Component> safe (requester);
    slot->launchAsync (flags, [hadRequester, safe, callback] (const juce::FileChooser& chooser) {
        completeFileChoice (chooser.getResults(), hadRequester, safe, callback);
    });
}

void writeWithoutReplacingUnasked (const juce::String& title, const juce::File& chosen, const juce::File& target,
                                   std::function<void()> write)
{
    // If "a" was chosen and "a.ext" will be written, the dialog asked only about "a", so an
    // existing "a.ext" still needs its own question.
    if (target == chosen || ! target.exists())
    {
        write();
        return;
    }
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title,
                                        "\"" + target.getFileName() + "\" exists already. Do you want to replace it?",
                                        "Replace", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([write] (int result) {
                                            // JUCE passes 0 for Cancel or a dismissed box, so
                                            // nothing is written then.
                                            if (result != 0)
                                                write();
                                        }));
}
} // namespace brvl_lumaro
