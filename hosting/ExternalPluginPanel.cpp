// The external plug-in card's panel (Load... / Window / Unload and a status
// line) and the plug-in's own window.

#include "hosting/ExternalPluginModule.h"

namespace brimvale::plugins
{
namespace
{
// Follows the module by polling: each timer tick compares two counters with the values last shown,
// and only a difference rebuilds the status line and button states. The module is held weakly, so
// the handlers look it up again each time and do nothing once it is gone.
class ExternalPluginPanel : public juce::Component, private juce::Timer
{
public:
    explicit ExternalPluginPanel (ExternalPluginModule& owner) : module (&owner)
    {
        for (auto* b : { &loadButton, &windowButton, &unloadButton })
        {
            addAndMakeVisible (*b);
            b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2a3038));
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a8fa6));
            b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        }
        loadButton.setTooltip ("Open a VST3 plugin: point at its .vst3 file (for a .vst3 folder, the .vst3 file inside it)");

        loadButton.onClick = [this] {
            if (auto* m = get())
                load (*m);
        };
        windowButton.onClick = [this] {
            if (auto* m = get())
                m->showPluginWindow (! m->isWindowOpen());
        };
        unloadButton.onClick = [this] {
            if (auto* m = get())
                m->unloadPlugin();
        };
        // Fills in the status line and counters at once, so the panel is right before the first
        // tick and that tick finds no difference unless something has changed since.
        refresh();
        startTimer (200);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff141414));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 217));
        g.setFont (juce::Font (11.0f));
        // panelStatusLine puts a line break in front of the left-out MIDI text, so a break means
        // two lines are needed. Text that is too long may be squeezed to 0.8 of its width.
        g.drawFittedText (statusLine, statusArea, juce::Justification::centredLeft,
                          statusLine.containsChar ('\n') ? 2 : 1, 0.8f);
    }

    void resized() override
    {
        // Every cut is limited to what is left, so a small panel gives narrow or empty areas,
        // never negative ones. At 200 x 60 the content is 192 x 54: two buttons of 76 and two gaps
        // of 4 leave 32 for Unload, and the status line gets 54 - 24 - 2 = 28 in height.
        auto content = juce::Rectangle<int> (4, 3, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 6));
        auto row = content.removeFromTop (juce::jmin (24, content.getHeight()));
        loadButton.setBounds (row.removeFromLeft (juce::jmin (76, row.getWidth())));
        row.removeFromLeft (juce::jmin (4, row.getWidth()));
        windowButton.setBounds (row.removeFromLeft (juce::jmin (76, row.getWidth())));
        row.removeFromLeft (juce::jmin (4, row.getWidth()));
        unloadButton.setBounds (row.removeFromLeft (juce::jmin (70, row.getWidth())));
        content.removeFromTop (juce::jmin (2, content.getHeight()));
        statusArea = content;
    }

    juce::TextButton loadButton { "Load..." }, windowButton { "Window" }, unloadButton { "Unload" };

private:
    ExternalPluginModule* get() const { return dynamic_cast<ExternalPluginModule*> (module.get()); }

    // A patch's plug-in that was never chosen here: ask before loading it from
    // the file found, or let the user pick another one.
    void load (ExternalPluginModule& m)
    {
        if (! m.hasPluginToConfirm())
        {
            m.browseForPlugin();
            return;
        }
        const auto name = m.getPluginDescription().name;
        const auto path = m.getFileToConfirm().getFullPathName();
        // The box answers later, when this panel or the module may already be gone. The callback
        // therefore captures only a weak reference, not `this` or `m`, and checks it before use.
        auto weak = module;
        juce::AlertWindow::showYesNoCancelBox (
            juce::MessageBoxIconType::QuestionIcon, "Load " + name + "?",
            "This patch uses the plugin " + name + ", which has not been chosen on this computer.\n\nLoad it from "
                + path + "?",
            "Load", "Choose another...", "Cancel", this, juce::ModalCallbackFunction::create ([weak] (int result) {
                auto* target = dynamic_cast<ExternalPluginModule*> (weak.get());
                if (target == nullptr)
                    return;
                // 1 is the first button and 2 the second; Cancel gives 0, which matches neither
                // branch and leaves everything as it was.
                if (result == 1)
                {
                    juce::String error;
                    if (! target->confirmMissingPlugin (error))
                        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                                "The plugin was not loaded", "Could not load: " + error);
                }
                else if (result == 2)
                    target->browseForPlugin();
            }));
    }

    void refresh()
    {
        auto* m = get();
        if (m == nullptr)
            return;
        // Read before the status line is built: a message left out in between makes the next tick
        // see a difference and refresh again.
        lastMidiLeftOut = m->getMidiLeftOut();
        statusLine = panelStatusLine (*m);
        const bool loaded = m->getPlugin() != nullptr;
        windowButton.setEnabled (loaded);
        // A plug-in that is described but not loaded can be unloaded too, which lets the user drop
        // a patch's missing plug-in.
        unloadButton.setEnabled (loaded || m->getPluginDescription().name.isNotEmpty());
        loadButton.setEnabled (true);
        // Without dontSendNotification, mirroring the window's state could count as a click and
        // toggle the window again.
        windowButton.setToggleState (m->isWindowOpen(), juce::dontSendNotification);
        windowButton.setButtonText (m->isWindowOpen() ? "Close" : "Window");
        lastChangeCount = m->getChangeCount();
        repaint();
    }

    void timerCallback() override
    {
        auto* m = get();
        if (m == nullptr)
            return;
        if (m->getChangeCount() == lastChangeCount && m->getMidiLeftOut() == lastMidiLeftOut)
            return;
        refresh();
        // refresh repaints this panel alone, so the component around it is asked to redraw as
        // well.
        if (auto* parent = getParentComponent())
            parent->repaint();
    }

    juce::WeakReference<SynthModule> module;
    juce::Rectangle<int> statusArea;
    juce::String statusLine;
    int lastChangeCount = -1;
    int lastMidiLeftOut = 0;
};
} // namespace

juce::String panelStatusLine (const ExternalPluginModule& module)
{
    auto line = module.getStatusText();
    // With a count of 0 the status text stays on one line; paint relies on the break to choose its
    // line count.
    if (const int messages = module.getMidiLeftOut(); messages > 0)
        line << "\n" << midiLeftOutText (messages);
    return line;
}

std::unique_ptr<juce::Component> ExternalPluginModule::createExtraContentComponent()
{
    return std::make_unique<ExternalPluginPanel> (*this);
}

//==============================================================================
ExternalPluginModule::PluginWindow::PluginWindow (std::shared_ptr<juce::AudioPluginInstance> pluginToShow,
                                                  std::function<void()> onCloseRequest)
    : juce::DocumentWindow (pluginToShow->getName(), juce::Colour (0xff1d2228), juce::DocumentWindow::closeButton,
                            true),
      plugin (std::move (pluginToShow)), onClose (std::move (onCloseRequest))
{
    setUsingNativeTitleBar (true);
    // A plug-in may also announce an editor and then fail to make one. Both cases end in the
    // generic editor below.
    juce::AudioProcessorEditor* editor = plugin->hasEditor() ? plugin->createEditorIfNeeded() : nullptr;
    if (editor == nullptr)
    {
        editor = new juce::GenericAudioProcessorEditor (*plugin);
        editor->setSize (420, 360);
        genericEditor = true;
    }
    // The window now owns the editor and takes its size from it.
    setContentOwned (editor, true);
    setResizable (genericEditor, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    toFront (true);
}

// Left to the base class, the owned editor would be deleted only after this class's members, so
// after this window's share of the plug-in had gone. An editor must not outlive its processor.
ExternalPluginModule::PluginWindow::~PluginWindow()
{
    // The editor goes while the plug-in is still held.
    clearContentComponent();
    onClose = nullptr;
    plugin.reset();
}

void ExternalPluginModule::PluginWindow::closeButtonPressed()
{
    // Posted rather than called, because the handler may delete this window while its close button
    // is still being handled. The message carries its own copy of the function.
    if (onClose)
        juce::MessageManager::callAsync (onClose);
}
} // namespace brimvale::plugins
