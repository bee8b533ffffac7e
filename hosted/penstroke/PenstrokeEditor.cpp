/*
 * Connects the row of controls and the canvas to the processor: control callbacks push values into
 * it, the canvas hands over what is drawn through its own callbacks, and a timer pulls back what
 * changes elsewhere. Refreshes write the controls without notification, so a value read from the
 * processor does not return to it as an edit. An export runs from the save dialog, through a
 * question when another file would be replaced, to the processor's export thread, and its result
 * is posted back to the message thread. The callbacks along that chain hold a SafePointer, because
 * the editor can be closed while one is outstanding.
 */
#include "hosted/penstroke/PenstrokeEditor.h"

#include <cmath>

namespace brvl_penstroke
{
// Whatever follows the last dot counts as the extension: "take" and "take.wav" both give
// "take.flac", but "mix.v2" gives "mix.flac".
juce::File exportTargetFor (const juce::File& chosen) { return chosen.withFileExtension ("flac"); }

// Picking "take.wav" beside an existing "take.flac" gives true; picking "take.flac" itself gives
// false, whether it exists or not.
bool exportNeedsQuestion (const juce::File& chosen)
{
    const auto target = exportTargetFor (chosen);
    return target != chosen && target.exists();
}

juce::String exportResultText (bool ok, const juce::File& file)
{
    return ok ? "Exported to:\n" + file.getFullPathName() : juce::String ("Export failed -- check the file permissions.");
}

// The caller has to keep the returned chooser alive while its dialog is open, which is why the
// editor stores it in a member.
std::unique_ptr<juce::FileChooser> launchExportChooser (const juce::File& initialLocation)
{
    return std::make_unique<juce::FileChooser> ("Export as FLAC", initialLocation, "*.flac", true);
}

PenstrokeAudioProcessorEditor::PenstrokeAudioProcessorEditor (PenstrokeAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), canvas (p)
{
    // This already calls resized(), before any child is added. That works because resized() only
    // sets bounds on members, which are all constructed by now.
    setSize (1020, 660);
    setResizable (true, true);
    setResizeLimits (800, 480, 2400, 1600);

    const std::pair<juce::TextButton*, juce::uint32> toggles[] = {
        { &playheadButton, 0xffcc7722 }, { &drawButton, 0xff2266ee }, { &interpButton, 0xff229966 }
    };
    for (auto [button, colour] : toggles)
    {
        addAndMakeVisible (*button);
        // JUCE flips the toggle before onClick runs, so the handlers below read the new state.
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (colour));
    }
    for (auto* b : { &playButton, &pauseButton, &clearButton, &exportButton })
        addAndMakeVisible (*b);
    // Matches the canvas, whose drawMode starts out true.
    drawButton.setToggleState (true, juce::dontSendNotification);

    for (auto* l : { &harmLabel, &blurLabel, &scaleLabel, &engineLabel })
    {
        // A label's standard 5 px sides would leave the captions' narrow
        // cells too little room: "Harm" read "H...".
        l->setBorderSize ({ 1, 1, 1, 1 });
        addAndMakeVisible (*l);
    }
    for (auto* s : { &harmSlider, &blurSlider })
    {
        addAndMakeVisible (*s);
        s->setSliderStyle (juce::Slider::LinearHorizontal);
    }
    harmSlider.setRange (1.0, 64.0, 1.0);
    harmSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 28, 20);
    harmSlider.setValue (1.0, juce::dontSendNotification);
    blurSlider.setRange (0.0, 10.0, 0.05);
    blurSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 36, 20);
    blurSlider.setValue (0.0, juce::dontSendNotification);

    addAndMakeVisible (scaleBox);
    // Item ids start at 1 because a ComboBox uses 0 for "nothing selected". The handlers subtract
    // 1 again: "C Minor" has id 3 and becomes scaleIndex 2.
    scaleBox.addItemList ({ "No Snapping", "C Major", "C Minor", "C Pent. Major" }, 1);
    scaleBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (engineBox);
    engineBox.addItemList ({ "Engine 1", "Engine 2" }, 1);
    engineBox.setSelectedId (2, juce::dontSendNotification);
    addAndMakeVisible (canvas);

    harmSlider.setValue (processor.getHarmonics(), juce::dontSendNotification);
    blurSlider.setValue (shownBlurSeconds(), juce::dontSendNotification);
    canvas.blurSecs = shownBlurSeconds();
    canvas.blurOn = canvas.blurSecs > 0.001f;
    engineBox.setSelectedId (processor.getEngine() + 1, juce::dontSendNotification);
    // Taken before the drawing is copied, so a state restored between the two lines shows up as a
    // new version at the next tick.
    seenStateVersion = processor.getStateVersion();
    canvas.setDrawing (processor.getEvents(), processor.getPaths());

    // The clicked button's own state sets its mode and the other modes are dropped, so clicking
    // the active button again leaves the canvas with no mode at all.
    drawButton.onClick = [this] {
        canvas.drawMode = drawButton.getToggleState();
        canvas.playheadMode = canvas.interpMode = false;
        playheadButton.setToggleState (false, juce::dontSendNotification);
        interpButton.setToggleState (false, juce::dontSendNotification);
    };
    playheadButton.onClick = [this] {
        canvas.playheadMode = playheadButton.getToggleState();
        canvas.drawMode = canvas.interpMode = false;
        drawButton.setToggleState (false, juce::dontSendNotification);
        interpButton.setToggleState (false, juce::dontSendNotification);
    };
    // Interp is a form of drawing: drawMode and interpMode go up together while the Draw button
    // goes dark. Switching it off lowers both.
    interpButton.onClick = [this] {
        canvas.interpMode = canvas.drawMode = interpButton.getToggleState();
        canvas.playheadMode = false;
        playheadButton.setToggleState (false, juce::dontSendNotification);
        if (canvas.interpMode)
            drawButton.setToggleState (false, juce::dontSendNotification);
    };
    playButton.onClick = [this] { processor.setPlaying (true); };
    pauseButton.onClick = [this] { processor.setPlaying (false); };
    // clearDrawing() does not raise the state version, so the timer would never refresh the canvas
    // after it; the canvas has to be cleared here as well.
    clearButton.onClick = [this] {
        processor.clearDrawing();
        canvas.clearCanvas();
    };
    exportButton.onClick = [this] {
        auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        fileChooser = launchExportChooser (desktop.isDirectory() ? desktop : juce::File());
        fileChooser->launchAsync (exportChooserFlags, [safe = juce::Component::SafePointer<PenstrokeAudioProcessorEditor> (this)] (
                                             const juce::FileChooser& chooser) {
            const auto chosen = chooser.getResult();
            // A cancelled dialog returns an empty File.
            if (safe != nullptr && chosen != juce::File())
                safe->exportChosenFile (chosen);
        });
    };
    // The processor only stores this number; unlike a change of blur or engine, it requests no
    // render.
    harmSlider.onValueChange = [this] { processor.setHarmonics ((int) harmSlider.getValue()); };
    // One slider step of 0.05 s is well over the 0.001 s change from which the processor renders
    // the whole drawing again.
    blurSlider.onValueChange = [this] {
        const auto b = (float) blurSlider.getValue();
        processor.setBlurSeconds (b);
        canvas.blurSecs = b;
        canvas.blurOn = b > 0.001f;
    };
    scaleBox.onChange = [this] { canvas.scaleIndex = scaleBox.getSelectedId() - 1; };
    engineBox.onChange = [this] { processor.setEngine (engineBox.getSelectedId() - 1); };
    // Grains and strokes are stored and queued as they arrive, but only onStrokeFinished asks for
    // the render that adds them to the sound. It has to come after them, or the late ones wait for
    // the next request.
    canvas.onEventsDrawn = [this] (std::vector<DrawnEvent> drawn) { processor.addEvents (std::move (drawn)); };
    canvas.onPathDrawn = [this] (DrawnPath path) { processor.addPath (std::move (path)); };
    canvas.onStrokeFinished = [this] { processor.requestIncrementalRender(); };
    canvas.onPlayheadDragged = [this] (double t) { processor.seekTo (t); };

    startTimer (33);
}

PenstrokeAudioProcessorEditor::~PenstrokeAudioProcessorEditor()
{
    // The Timer base is destroyed after the members, so ticks are ended here while everything
    // timerCallback() touches still exists.
    stopTimer();
    fileChooser.reset();
}

void PenstrokeAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PenstrokeAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    const int rowHeight = std::min (30, h);
    auto row = juce::Rectangle<int> (4, 0, w - 8, rowHeight);
    // Insets a control within its cell. A cell narrower than both insets gives width 0 instead of
    // a negative one: 3 px with dx 2 would be -1.
    auto place = [] (juce::Component& c, juce::Rectangle<int> cell, int dx, int dy) {
        c.setBounds (cell.getX() + dx, cell.getY() + dy, std::max (0, cell.getWidth() - 2 * dx), std::max (0, cell.getHeight() - 2 * dy));
    };
    // Cells are cut from what the row has left, so the last ones placed shrink first. In a 1020 px
    // editor the row is 1012 px, the engine pair takes 146, and of the remaining 866 the scale
    // box's cell gets 70 of its 130.
    auto right = [&row] (int width) { return row.removeFromRight (std::min (width, row.getWidth())); };
    auto left = [&row] (int width) { return row.removeFromLeft (std::min (width, row.getWidth())); };

    place (engineBox, right (100), 2, 4);
    place (engineLabel, right (46), 2, 6);
    place (playheadButton, left (78), 2, 3);
    place (drawButton, left (56), 2, 3);
    place (interpButton, left (56), 2, 3);
    left (6);
    place (playButton, left (68), 2, 3);
    place (pauseButton, left (68), 2, 3);
    place (clearButton, left (56), 2, 3);
    left (6);
    place (exportButton, left (94), 2, 3);
    left (8);
    place (harmLabel, left (38), 2, 6);
    place (harmSlider, left (80), 2, 4);
    left (6);
    place (blurLabel, left (46), 2, 6);
    place (blurSlider, left (88), 2, 4);
    left (6);
    place (scaleLabel, left (36), 2, 6);
    place (scaleBox, left (130), 2, 4);
    // Has to precede keepClear, which is converted to canvas coordinates with this position: at
    // 1020 x 660 the canvas sits at (4, 34), so the corner at (1002, 642) becomes (998, 608).
    canvas.setBounds (4, rowHeight + 4, w - 8, h - rowHeight - 8);
    // The editor's resize handle, 18 pixels square in its corner, lies over
    // the canvas's corner.
    canvas.keepClear = juce::Rectangle<int> (w - 18, h - 18, 18, 18) - canvas.getPosition();
}

float PenstrokeAudioProcessorEditor::shownBlurSeconds() const
{
    const float b = processor.getBlurSeconds();
    // Only NaN is replaced. An infinite time passes through, and the slider's range limits what it
    // shows.
    return std::isnan (b) ? 0.0f : b;
}

void PenstrokeAudioProcessorEditor::timerCallback()
{
    // Read ahead of the values it stands for: a state restored while they are being copied raises
    // it again, and the next tick copies them anew.
    const int version = processor.getStateVersion();
    if (version != seenStateVersion)
    {
        seenStateVersion = version;
        harmSlider.setValue (processor.getHarmonics(), juce::dontSendNotification);
        // Silent for a reason: a restored blur of 12 s shows as 10, and a notification would write
        // that 10 back to the processor and start another render.
        blurSlider.setValue (shownBlurSeconds(), juce::dontSendNotification);
        engineBox.setSelectedId (processor.getEngine() + 1, juce::dontSendNotification);
        canvas.setDrawing (processor.getEvents(), processor.getPaths());
    }
    const bool r = processor.isRendering();
    const double p = processor.getPlayheadSeconds();
    // Repaints only when something visible moved, so an idle editor costs little. The starting
    // value of -1 for the last playhead makes the first tick repaint.
    if (r != lastRendering || std::abs (p - lastPlayheadSecs) > 0.0005)
    {
        lastRendering = r;
        lastPlayheadSecs = p;
        canvas.repaint();
    }
    for (auto* b : { &playButton, &pauseButton, &clearButton })
        b->setEnabled (! r);
    exportButton.setEnabled (! r && ! processor.isExporting());
    if (processor.isPlaying())
        playButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2a6a2a));
    else
        playButton.removeColour (juce::TextButton::buttonColourId);
}

void PenstrokeAudioProcessorEditor::exportChosenFile (const juce::File& chosen)
{
    const auto target = exportTargetFor (chosen);
    if (! exportNeedsQuestion (chosen))
    {
        beginExport (target);
        return;
    }
    // The target is captured by value, so the answer applies to the file named in the question.
    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "Export FLAC", "\"" + target.getFileName() + "\" already exists. Replace it?",
        "Replace", "Cancel", this,
        juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<PenstrokeAudioProcessorEditor> (this), target] (int result) {
            // A result of 0 means Cancel.
            if (safe != nullptr && result != 0)
                safe->beginExport (target);
        }));
}

void PenstrokeAudioProcessorEditor::beginExport (const juce::File& target)
{
    // The outer callback runs on the export thread, so it only posts a message; the editor is
    // looked at and the box opened on the message thread.
    const bool started = processor.startExport (target, [safe = juce::Component::SafePointer<PenstrokeAudioProcessorEditor> (this), target] (bool ok) {
        juce::MessageManager::callAsync ([safe, target, ok] {
            if (safe != nullptr)
                safe->exportFinished (target, ok);
        });
    });
    exportButton.setEnabled (false);
    // A refused start never calls the callback, so the failure is reported from here.
    if (! started)
        exportFinished (target, false);
}

void PenstrokeAudioProcessorEditor::exportFinished (const juce::File& target, bool ok)
{
    lastExportMessage = exportResultText (ok, target);
    // The export thread clears its busy flag only after its callback returns, so this can still
    // find an export running. The button then stays off until a later tick enables it.
    exportButton.setEnabled (! processor.isRendering() && ! processor.isExporting());
    juce::AlertWindow::showMessageBoxAsync (ok ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                                            "Export FLAC", lastExportMessage);
}
} // namespace brvl_penstroke
