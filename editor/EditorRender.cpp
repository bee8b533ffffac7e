#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "editor/EditorAlerts.h"

namespace
{
const char* const renderTitle = "Render to File";

juce::String extensionFor (const brimvale::render::Settings& settings) { return settings.flac ? ".flac" : ".wav"; }
} // namespace

void BrimvaleZuzaderAudioProcessorEditor::toggleRenderPanel()
{
    if (renderPanel != nullptr)
    {
        // A running render keeps its dialog: only "Stop" ends it.
        if (renderJob == nullptr)
            closeRender();
        return;
    }

    auto sources = brimvale::render::findRenderSources (processor);
    if (sources.empty())
        return;

    auto panel = std::make_unique<RenderPanel> (std::move (sources));
    panel->onRender = [this] (brimvale::render::Settings settings) { chooseRenderFile (settings); };
    juce::Component::SafePointer<BrimvaleZuzaderAudioProcessorEditor> self (this);
    // Posted: the panel must not be deleted from inside its own button handler.
    panel->onClose = [self] {
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->closeRender();
        });
    };

    renderPanel = std::move (panel);
    addAndMakeVisible (*renderPanel);
    resized();
}

void BrimvaleZuzaderAudioProcessorEditor::chooseRenderFile (brimvale::render::Settings settings)
{
    if (renderJob != nullptr)
        return;
    const auto start = brimvale::render::defaultRenderFile (processor.patchName, settings.flac);
    juce::Component::SafePointer<BrimvaleZuzaderAudioProcessorEditor> self (this);
    launchChooser (std::make_unique<juce::FileChooser> (renderTitle, start, "*" + extensionFor (settings), true),
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting,
                   [self, settings] (const juce::FileChooser& chooser) {
                       if (self != nullptr)
                           self->renderFileChosen (settings, chooser.getResult());
                   });
}

void BrimvaleZuzaderAudioProcessorEditor::renderFileChosen (brimvale::render::Settings settings,
                                                            const juce::File& chosen)
{
    // Dismissed: the dialog stays open.
    if (chosen == juce::File())
        return;

    const auto target = chosen.withFileExtension (extensionFor (settings));
    const auto fileName = target.getFileName();
    // The save dialog asked about the name as typed; a different name that
    // exists was never shown to the user.
    if (target != chosen && target.existsAsFile())
    {
        juce::Component::SafePointer<BrimvaleZuzaderAudioProcessorEditor> self (this);
        brimvale::editor::askToConfirm (renderTitle, fileName + " already exists. Do you want to replace it?",
                                        [self, settings, target, fileName] (bool replace) {
                                            if (replace && self != nullptr)
                                                self->startRender (settings, target, fileName);
                                        });
        return;
    }
    startRender (settings, target, fileName);
}

void BrimvaleZuzaderAudioProcessorEditor::startRender (brimvale::render::Settings settings, const juce::File& target,
                                                       const juce::String& fileName)
{
    if (renderPanel == nullptr || renderJob != nullptr || target == juce::File())
        return;

    // The job writes a temporary file and moves it to the target only once
    // it has been written and checked.
    renderJob = std::make_unique<brimvale::render::Job> (processor, settings, target);
    const auto serial = renderJob->getSerial();
    renderPanel->showRunning (fileName);
    juce::Component::SafePointer<BrimvaleZuzaderAudioProcessorEditor> self (this);
    renderPanel->getProgress = [self, serial] {
        if (self != nullptr && self->renderJob != nullptr && self->renderJob->getSerial() == serial)
            return self->renderJob->progress.load();
        return 1.0f;
    };
    renderJob->onFinished = [self, serial, target, fileName] {
        if (self != nullptr)
            self->finishRender (serial, target, fileName);
    };
    renderButton.setEnabled (false);

    if (renderJob->error.isNotEmpty())
    {
        // Refused before it began (no source left, a rate the format cannot write).
        finishRender (serial, target, fileName);
        return;
    }
    renderJob->startThread (juce::Thread::Priority::low);
}

void BrimvaleZuzaderAudioProcessorEditor::finishRender (juce::uint32 jobSerial, const juce::File& target,
                                                        const juce::String& fileName)
{
    // A late report of a job that was stopped (and maybe replaced) meanwhile.
    if (renderJob == nullptr || renderJob->getSerial() != jobSerial)
        return;
    juce::ignoreUnused (target);

    renderJob->stopThread (2000);
    if (renderJob->error.isEmpty())
        renderJob->moveIntoPlace();
    const auto error = renderJob->error;
    const double rendered = renderJob->renderedSeconds;
    const auto written = renderJob->tempFile;
    renderJob.reset();
    // Moved into place or not, the temporary file goes now.
    written.deleteFile();
    renderPanel.reset();
    renderButton.setEnabled (hasRenderSources (processor));

    if (error == "cancelled")
        return;
    if (error.isNotEmpty())
    {
        brimvale::editor::showWarning (renderTitle, "The render did not work: " + error + ".");
        return;
    }
    brimvale::editor::showInfo (renderTitle, renderReadyText (fileName, rendered));
}

juce::String BrimvaleZuzaderAudioProcessorEditor::renderReadyText (const juce::String& fileName, double renderedSeconds)
{
    const int seconds = juce::roundToInt (renderedSeconds);
    return fileName + " is ready (" + juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2)
           + ").";
}

void BrimvaleZuzaderAudioProcessorEditor::closeRender()
{
    if (renderJob != nullptr)
    {
        const auto unfinished = renderJob->tempFile;
        if (renderPanel != nullptr)
            renderPanel->getProgress = nullptr;
        // Stops the render between two blocks and waits for its thread; the
        // file it was writing stays until it is deleted here.
        renderJob.reset();
        unfinished.deleteFile();
    }
    renderPanel.reset();
    renderButton.setEnabled (hasRenderSources (processor));
}
