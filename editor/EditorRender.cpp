#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"

void BrimvaleZuzaderAudioProcessorEditor::showRenderDialog()
{
    if (renderPanel != nullptr)
    {
        // A second click closes an idle dialog; a running render keeps it.
        if (renderJob == nullptr)
            closeRender();
        return;
    }

    auto sources = brimvale::render::findRenderSources (processor);
    if (sources.empty())
        return;
    const double firstTempo = sources.front().tempo;

    auto panel = std::make_unique<RenderPanel> (std::move (sources));
    for (auto* b : { &panel->wavButton, &panel->flacButton })
    {
        b->setClickingTogglesState (true);
        b->setRadioGroupId (1);
    }
    for (auto* b : { &panel->eachButton, &panel->allButton })
    {
        b->setClickingTogglesState (true);
        b->setRadioGroupId (2);
    }
    panel->wavButton.setToggleState (true, juce::dontSendNotification);
    panel->eachButton.setToggleState (true, juce::dontSendNotification);
    panel->eachButton.setTooltip ("Every Piano Roll plays at the tempo it is set to");
    panel->allButton.setTooltip ("Every Piano Roll plays at the tempo set here");

    auto& slider = panel->tempoSlider;
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 64, 24);
    slider.setTextValueSuffix (" BPM");
    slider.setRange (20.0, 300.0, 0.1);
    slider.setValue (firstTempo, juce::dontSendNotification);

    auto& rates = panel->rateBox;
    rates.addItem ("44.1 kHz", 1);
    rates.addItem ("48 kHz", 2);
    rates.addItem ("88.2 kHz", 3);
    rates.addItem ("96 kHz", 4);
    rates.setSelectedId (2, juce::dontSendNotification);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &panel->wavButton, &panel->flacButton, &panel->eachButton, &panel->allButton, &panel->tempoSlider,
             &panel->rateBox, &panel->renderButton, &panel->cancelButton, &panel->progressBar })
        panel->addAndMakeVisible (c);

    const auto& theme = Theme::get();
    const auto background = theme.activeColour (ThemeColour::sidebar);
    if (! theme.glass && background.getARGB() == 0xff000000u)
    {
        for (auto* b : { &panel->wavButton, &panel->flacButton, &panel->eachButton, &panel->allButton })
        {
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff4fc3f7));
            b->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff10161c));
        }
    }
    else
    {
        const auto accent = theme.activeColour (ThemeColour::oscillator);
        const auto off = background.interpolatedWith (accent, 0.35f).brighter (0.15f);
        for (auto* b : { &panel->wavButton, &panel->flacButton, &panel->eachButton, &panel->allButton,
                         &panel->renderButton, &panel->cancelButton })
        {
            b->setColour (juce::TextButton::buttonColourId, off);
            b->setColour (juce::TextButton::buttonOnColourId, accent);
            b->setColour (juce::TextButton::textColourOffId, theme.textColourOn (off, 0.55f));
            b->setColour (juce::TextButton::textColourOnId, theme.textColourOn (accent, 0.55f));
        }
    }

    panel->updateSummary();
    panel->onRender = [this] (brimvale::render::Settings settings) { startRender (settings); };
    juce::Component::SafePointer<BrimvaleZuzaderAudioProcessorEditor> self (this);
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

void BrimvaleZuzaderAudioProcessorEditor::startRender (brimvale::render::Settings settings)
{
    if (renderJob != nullptr)
        return;
    const auto start = brimvale::render::defaultRenderFile (processor.patchName, settings.flac);
    launchChooser (
        std::make_unique<juce::FileChooser> ("Render to File", start, settings.flac ? "*.flac" : "*.wav", true),
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting,
        [this, settings] (const juce::FileChooser& chooser) {
            const auto result = chooser.getResult();
            if (result != juce::File())
                startRenderTo (settings, result.withFileExtension (settings.flac ? "flac" : "wav"));
        });
}

void BrimvaleZuzaderAudioProcessorEditor::startRenderTo (brimvale::render::Settings settings, const juce::File& target)
{
    if (renderJob != nullptr || target == juce::File())
        return;

    renderJob = std::make_unique<brimvale::render::Job> (processor, settings, target);
    if (renderJob->error.isNotEmpty())
    {
        // Refused before it began (no source, a rate the format cannot write).
        if (renderPanel != nullptr)
            renderPanel->setStatus ("Nothing was rendered: " + renderJob->error + ".");
        renderJob.reset();
        return;
    }

    juce::Component::SafePointer<BrimvaleZuzaderAudioProcessorEditor> self (this);
    const auto serial = renderJob->getSerial();
    renderJob->onFinished = [self, serial, target] {
        if (self == nullptr || self->renderJob == nullptr || self->renderJob->getSerial() != serial)
            return;
        const auto error = self->renderJob->error;
        if (auto* panel = self->renderPanel.get())
        {
            panel->progressSource = nullptr;
            panel->progress = error.isEmpty() ? 1.0 : 0.0;
            panel->setStatus (error.isEmpty()        ? "Rendered to " + target.getFullPathName()
                              : error == "cancelled" ? juce::String ("The render was cancelled.")
                                                     : "The render failed: " + error + ".");
            panel->renderButton.setEnabled (true);
        }
        self->renderJob.reset();
        self->renderButton.setEnabled (hasRenderSources (self->processor));
    };

    if (renderPanel != nullptr)
    {
        auto* job = renderJob.get();
        renderPanel->progressSource = [job] { return (double) job->progress.load(); };
        renderPanel->setStatus ("Rendering to " + target.getFullPathName() + " ...");
        renderPanel->renderButton.setEnabled (false);
    }
    renderButton.setEnabled (false);
    renderJob->startThread();
}

void BrimvaleZuzaderAudioProcessorEditor::closeRender()
{
    if (renderJob != nullptr)
    {
        const auto unfinished = renderJob->tempFile;
        if (renderPanel != nullptr)
            renderPanel->progressSource = nullptr;
        // Stops the render between two blocks and waits for its thread.
        renderJob.reset();
        unfinished.deleteFile();
    }
    renderPanel.reset();
}
