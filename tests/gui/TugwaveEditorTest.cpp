// Tugwave's editor: its layout and first state, the track line, Play
// rendering and playing, sliders discarding the render, the export's real
// outcome on the status line, editors closed and reopened while jobs run,
// the waveform's handles and its peaks, and the card's full-size view.

#include "ConditionWait.h"
#include "GuiTestSupport.h"
#include "hosted/tugwave/TugwaveEditor.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using brvl_tugwave::TugwaveAudioProcessor;
using brvl_tugwave::TugwaveAudioProcessorEditor;

namespace
{
// Fills the first channel with a sine peaking at 0.5 and any further channel with the same sine at
// half that. At 0.0576 radians a frame, one cycle takes about 109 frames.
std::shared_ptr<juce::AudioBuffer<float>> tone (int frames, int channels = 1)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, 0.5f * std::sin (0.0576f * (float) i) * (c == 0 ? 1.0f : 0.5f));
    return b;
}

// Gives a prepared processor with a mono 24-bit track, half a second long by default. An editor
// takes the processor by reference, so a test declares the processor first and the editor after
// it: the editor is then destroyed first.
std::unique_ptr<TugwaveAudioProcessor> withTrack (int frames = 24000)
{
    auto p = std::make_unique<TugwaveAudioProcessor>();
    p->prepareToPlay (48000.0, 32);
    p->setTrack (tone (frames), 48000.0, 24, "take.wav", ".wav");
    return p;
}

// Waits for the processor's jobs to end, then runs what they posted.
void finishJobs (TugwaveAudioProcessor& p)
{
    // ASSERT_TRUE returns from this helper alone. If the wait fails, the messages are not run and
    // the calling test goes on to its own checks.
    ASSERT_TRUE (waitUntil ([&p] { return p.getActiveJobs() == 0; }));
    drainMessages();
}

// Searches depth first, starting with `c` itself, and returns the first editor it meets without
// looking inside it. Null means there is none in the tree; the pointer is not owned by the caller.
juce::AudioProcessorEditor* findEditor (juce::Component& c)
{
    if (auto* e = dynamic_cast<juce::AudioProcessorEditor*> (&c))
        return e;
    for (auto* child : c.getChildren())
        if (auto* e = findEditor (*child))
            return e;
    return nullptr;
}
} // namespace

TEST (TugwaveEditor, LaysOutAtItsSizeAndStartsWithoutATrack)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component");
    TugwaveAudioProcessor p;
    TugwaveAudioProcessorEditor e (p);
    EXPECT_EQ (e.getWidth(), 400);
    EXPECT_EQ (e.getHeight(), 690);
    struct Case
    {
        // A reference, because components cannot be copied: the table points at the editor's own
        // controls.
        juce::Component& c;
        juce::Rectangle<int> bounds;
    };
    // The numbers hang together: the left button column ends at 20 + 174 = 194 and the right one
    // starts 12 further on at 206, ending at 380, which leaves the same margin of 20 in a width of
    // 400.
    for (const auto& c : { Case { e.waveform, { 14, 54, 372, 120 } }, Case { e.loadButton, { 20, 208, 174, 46 } },
                           Case { e.saveButton, { 206, 208, 174, 46 } }, Case { e.playButton, { 20, 262, 174, 44 } },
                           Case { e.loopButton, { 20, 314, 174, 40 } }, Case { e.speedLabel, { 14, 368, 124, 18 } },
                           Case { e.fineLabel, { 262, 368, 124, 18 } }, Case { e.speedSlider, { 22, 394, 108, 106 } },
                           Case { e.fineSlider, { 270, 394, 108, 106 } }, Case { e.fadeInLabel, { 14, 520, 80, 40 } },
                           Case { e.fadeOutSlider, { 98, 572, 284, 28 } }, Case { e.statusLabel, { 14, 608, 372, 30 } },
                           Case { e.progressBar, { 34, 642, 332, 26 } } })
        EXPECT_EQ (c.c.getBounds(), c.bounds) << c.c.getName();

    // Called by hand, so the checks below do not depend on a timer having fired.
    e.tick();
    EXPECT_FALSE (e.saveButton.isEnabled());
    EXPECT_FALSE (e.playButton.isEnabled());
    EXPECT_FALSE (e.pauseButton.isEnabled());
    EXPECT_TRUE (e.loadButton.isEnabled());
    EXPECT_EQ (e.trackInfoLabel.getText(), "No track loaded");
    EXPECT_EQ (e.statusLabel.getText(), "Ready");
    EXPECT_FALSE (e.progressBar.isVisible());
    EXPECT_EQ (e.speedSlider.getTextFromValue (1.0), "1.00x");
    EXPECT_EQ (e.fineSlider.getTextFromValue (0.0), "0.0 ct");
    EXPECT_EQ (e.fadeInSlider.getTextFromValue (0.0), "0.000 s");
    // Half the slider's travel must be speed 1, whatever the ends of the range are. The tolerance
    // allows for rounding in the slider's mapping.
    EXPECT_NEAR (e.speedSlider.proportionOfLengthToValue (0.5), 1.0, 1e-6);
    e.setSize (300, 200); // any size lays out
}

TEST (TugwaveEditor, PlayRendersThenResumesAndSlidersDiscardTheRender)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component");
    auto p = withTrack();
    TugwaveAudioProcessorEditor e (*p);
    e.tick();
    // The three escaped bytes are a bullet in UTF-8. They go through fromUTF8 because
    // juce::String's plain constructor expects ASCII.
    EXPECT_EQ (e.trackInfoLabel.getText(), juce::String::fromUTF8 ("take.wav  \xe2\x80\xa2  48.0 kHz  \xe2\x80\xa2  24-bit"));
    EXPECT_TRUE (e.playButton.isEnabled());
    EXPECT_TRUE (e.saveButton.isEnabled());

    e.playSelection();
    EXPECT_EQ (e.statusLabel.getText(), "Loading result...");
    EXPECT_FALSE (e.playButton.isEnabled());
    // The starting text has three dots; the first three ticks show none and the fourth shows one.
    // The loop leaves early once no render is in progress, since the text need not follow the
    // ticks after that.
    for (const char* dots : { "Loading result", "Loading result", "Loading result", "Loading result." })
    {
        if (! e.renderInProgress)
            break;
        e.tick();
        EXPECT_EQ (e.statusLabel.getText(), dots);
    }
    // The render's completion is a posted message, so playback starts in here and not when the job
    // itself ends.
    finishJobs (*p);
    EXPECT_EQ (e.statusLabel.getText(), "Playing");
    EXPECT_TRUE (p->playing.load());
    e.tick();
    EXPECT_EQ (e.playButton.getButtonText(), "Playing...");
    EXPECT_TRUE (e.pauseButton.isEnabled());

    // Pause and Play resume at once, without a render.
    p->pausePlayback();
    e.playSelection();
    EXPECT_TRUE (p->playing.load());
    EXPECT_EQ (p->getActiveJobs(), 0);

    // A slider move stops playback and discards the render.
    e.pitchSlider.setValue (5.0, juce::sendNotificationSync);
    // The synchronous notification runs the listeners before setValue returns, so the parameter,
    // the stopped playback and the dropped render can be checked without running messages.
    EXPECT_FLOAT_EQ (p->pitchShift->get(), 5.0f);
    EXPECT_FALSE (p->playing.load());
    EXPECT_FALSE (p->hasRender());
    EXPECT_EQ (e.playButton.getButtonText(), "Play");

    // Reset puts the controls back (asynchronously, as a user's click would).
    e.resetControls();
    drainMessages();
    EXPECT_FLOAT_EQ (p->pitchShift->get(), 0.0f);
    EXPECT_FLOAT_EQ (p->timeStretch->get(), 1.0f);
}

TEST (TugwaveEditor, TheExportsRealOutcomeReachesTheStatusLine)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component");
    TemporaryFolder temp;
    auto p = withTrack (4800);
    TugwaveAudioProcessorEditor e (*p);
    // An ordinary file, used below as if it were a folder. Nothing can be created at
    // plain/take.wav, which makes the export fail in its write and not earlier in the test.
    const auto plain = temp.folder.getChildFile ("plain");
    ASSERT_TRUE (plain.replaceWithText ("x"));

    e.startExport (juce::URL (plain.getChildFile ("take.wav")), true);
    // These three checks see what startExport set before it returned; no messages have been run
    // since, so a quick failure cannot have changed the label yet.
    EXPECT_TRUE (e.progressBar.isVisible());
    EXPECT_EQ (e.statusLabel.getText(), "Processing selection...");
    EXPECT_FALSE (e.loadButton.isEnabled());
    finishJobs (*p);
    EXPECT_EQ (e.statusLabel.getText(), "Failed to write file");
    // A failed export must put the controls back just as a finished one does: bar hidden, loading
    // allowed, no job text left over.
    EXPECT_FALSE (e.progressBar.isVisible());
    EXPECT_TRUE (e.loadButton.isEnabled());
    EXPECT_EQ (e.getJobStatusText(), juce::String());

    // The chosen name has no extension, so the one passed beside it is added: take becomes
    // take.wav, both on disk and in the status line.
    e.saveChosen (juce::URL (temp.folder.getChildFile ("take")), ".wav", true);
    finishJobs (*p);
    EXPECT_EQ (e.statusLabel.getText(), "Saved: take.wav");
    EXPECT_TRUE (temp.folder.getChildFile ("take.wav").existsAsFile());

    // An MP3 source is written as FLAC under the swapped name.
    p->setTrack (tone (4800), 48000.0, 16, "song.mp3", ".mp3");
    // Extension and flag now come from the processor, as the source can't be written in its own
    // format. The chosen take.mp3 must become take.flac, with no file left under the first name.
    e.saveChosen (juce::URL (temp.folder.getChildFile ("take.mp3")), p->getExportExtension(), p->canWriteSourceFormat());
    finishJobs (*p);
    EXPECT_EQ (e.statusLabel.getText(), "Saved as FLAC (MP3 encoding isn't supported): take.flac");
    EXPECT_TRUE (temp.folder.getChildFile ("take.flac").existsAsFile());
    EXPECT_FALSE (temp.folder.getChildFile ("take.mp3").exists());
}

TEST (TugwaveEditor, EditorsComeAndGoWhileARenderAndAnExportRun)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component");
    TemporaryFolder temp;
    auto p = withTrack (96000);
    {
        auto e = std::make_unique<TugwaveAudioProcessorEditor> (*p);
        e->playSelection();
        e->startExport (juce::URL (temp.folder.getChildFile ("a.flac")), true);
        for (int i = 0; i < 4; ++i)
        {
            // A second editor on the same processor is opened, ticked and destroyed while the
            // first stays open. Ticking the first afterwards shows that the other's destruction
            // took nothing from it.
            auto other = std::make_unique<TugwaveAudioProcessorEditor> (*p);
            other->tick();
            other.reset();
            e->tick();
        }
    } // closed while both run: their completions find no editor
    finishJobs (*p);
    EXPECT_TRUE (temp.folder.getChildFile ("a.flac").existsAsFile());
    // The render belongs to the processor and outlives the editor that asked for it. Starting
    // playback is left to the editor's completion, so it does not happen here.
    EXPECT_TRUE (p->hasRender());
    EXPECT_FALSE (p->playing.load()) << "nobody was there to start it";

    // A new editor finds the render ready: Play starts without a job.
    TugwaveAudioProcessorEditor again (*p);
    again.playSelection();
    EXPECT_EQ (p->getActiveJobs(), 0);
    EXPECT_TRUE (p->playing.load());
}

TEST (TugwaveWaveform, HandlesFollowTheMouseWithinTheirLimits)
{
    BRIMVALE_NEEDS_DISPLAY ("the display takes mouse events");
    auto p = withTrack (1000);
    brvl_tugwave::WaveformDisplay w (*p);
    w.setSize (200, 100);
    // A click without movement; pressing alone already moves a handle. The display is 200 wide
    // over 1000 frames, so x 100 is fraction 0.5 and frame 500.
    const auto press = [&] (float x) {
        w.mouseDown (mouseEvent (w, { x, 50.0f }, { x, 50.0f }));
        w.mouseUp (mouseEvent (w, { x, 50.0f }, { x, 50.0f }));
    };

    // Both handles equally far from the middle: the end handle goes.
    press (100.0f);
    EXPECT_FLOAT_EQ (w.startFraction, 0.0f);
    EXPECT_FLOAT_EQ (w.endFraction, 0.5f);
    EXPECT_EQ (p->selectionEnd.load(), 500);

    // Within 16 pixels of both: the start handle wins.
    w.startFraction = 0.45f;
    w.endFraction = 0.5f;
    // The handles are at x 90 and 100, so 95 is 5 pixels from both. The start handle moves to 95 /
    // 200 = 0.475.
    press (95.0f);
    EXPECT_FLOAT_EQ (w.startFraction, 0.475f);
    EXPECT_FLOAT_EQ (w.endFraction, 0.5f);

    // Dragged past each other they stop 0.01 apart.
    w.mouseDown (mouseEvent (w, { 95.0f, 50.0f }, { 95.0f, 50.0f }));
    // x 190 would be 0.95, but the start handle is held at the end handle less 0.01: 0.5 - 0.01 =
    // 0.49.
    w.mouseDrag (mouseEvent (w, { 190.0f, 50.0f }, { 95.0f, 50.0f }, {}, 1.0f, true));
    EXPECT_FLOAT_EQ (w.startFraction, 0.49f);
    w.mouseUp (mouseEvent (w, { 190.0f, 50.0f }, { 95.0f, 50.0f }));
    // The start handle is at x 98 and the end at 100, so 120 is 22 and 20 away: both beyond 16,
    // and the nearer one is taken. It jumps to 0.6 on the press, before any drag.
    w.mouseDown (mouseEvent (w, { 120.0f, 50.0f }, { 120.0f, 50.0f })); // nearer the end, outside both zones
    EXPECT_TRUE (w.draggingEnd);
    EXPECT_FLOAT_EQ (w.endFraction, 0.6f);
    // x -40 gives a negative fraction; the end handle stops at 0.49 + 0.01 = 0.5.
    w.mouseDrag (mouseEvent (w, { -40.0f, 50.0f }, { 120.0f, 50.0f }, {}, 1.0f, true));
    EXPECT_FLOAT_EQ (w.endFraction, 0.5f);
    w.mouseUp (mouseEvent (w, { -40.0f, 50.0f }, { 120.0f, 50.0f }));
    EXPECT_EQ (p->selectionStart.load(), 490);
    EXPECT_EQ (p->selectionEnd.load(), 500);

    // A drag that began while playing asks for a new render at release.
    int asked = 0;
    w.onSelectionDragged = [&asked] { ++asked; };
    w.startFraction = 0.0f;
    w.endFraction = 1.0f;
    // The fractions were set directly, not through the mouse, so they are applied to the processor
    // before it renders the selection.
    w.applySelection();
    ASSERT_TRUE (p->prerenderSelection());
    p->startPlayback();
    press (20.0f);
    EXPECT_EQ (asked, 1);
    EXPECT_FALSE (p->hasRender());
    press (30.0f); // not playing now
    EXPECT_EQ (asked, 1);

    // No width: mouse events do nothing.
    const int version = p->selectionVersion.load();
    w.setSize (0, 100);
    press (0.0f);
    EXPECT_EQ (p->selectionVersion.load(), version);
}

TEST (TugwaveWaveform, PeaksMatchTheTrackAndRunFlatPastItsEnd)
{
    auto p = withTrack (4000);
    brvl_tugwave::WaveformDisplay w (*p);
    const auto track = p->getTrack();
    for (int columns : { 372, 4000, 5000, 7 })
    {
        const auto& peaks = w.columnPeaks (columns);
        ASSERT_EQ ((int) peaks.size(), columns);
        // Whole frames per column, at least 1. 372 columns give 10, so the last 280 frames are not
        // shown; 7 give 571; 5000 give 0, raised to 1, and the columns from 4000 on lie past the
        // end and stay at 0.
        const int spp = juce::jmax (1, 4000 / columns);
        for (int j = 0; j < columns; ++j)
        {
            float expected = 0.0f;
            for (int i = j * spp; i < juce::jmin (4000, j * spp + spp); ++i)
                expected = juce::jmax (expected, std::abs (track->getSample (0, i)));
            // Exact equality holds because both sides are the largest of the same samples, with no
            // arithmetic between. ASSERT stops at the first wrong column instead of reporting
            // thousands.
            ASSERT_EQ (peaks[(size_t) j], expected) << columns << " " << j;
        }
    }
    // A new track is seen at once.
    p->setTrack (tone (100, 2), 48000.0, 24, "b.wav", ".wav");
    // 100 frames over 200 columns is one frame a column: column 150 is past the end, and column 10
    // holds about 0.27.
    EXPECT_EQ (w.columnPeaks (200)[150], 0.0f);
    EXPECT_GT (w.columnPeaks (200)[10], 0.0f);
}

TEST (TugwaveEditor, OpensInTheFullSizeViewAndDrawsItsTrack)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.tugwave", 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    auto* t = dynamic_cast<TugwaveAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (t, nullptr);
    // At 372 columns this track has 129 frames a column, more than one cycle of the sine, so the
    // peaks are near 0.5 all along.
    t->setTrack (tone (48000), 48000.0, 24, "take.wav", ".wav");
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    auto* editor = findEditor (*e.fullView);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 690);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // The selected waveform's blush fill shows in the display's middle row.
    int blush = 0;
    // The display spans x 14 to 386 and y 54 to 174, so this row is its middle. The colour must
    // match exactly; blended pixels do not count.
    for (int x = 20; x < 380; ++x)
        blush += image.getPixelAt (x, 54 + 60).getARGB() == 0xffffb7c5 ? 1 : 0;
    EXPECT_GT (blush, 200);
}

TEST (TugwaveEditor, ADropLoadsItsFirstPathOnly)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component");
    TemporaryFolder temp;
    const auto wavFile = [&temp] (const char* name, int frames) {
        const auto file = temp.folder.getChildFile (name);
        std::unique_ptr<juce::OutputStream> out (new juce::FileOutputStream (file));
        // EXPECT and not ASSERT, whose bare return would not compile in a lambda that returns a
        // file.
        EXPECT_TRUE (brvl_tugwave::writeToWav (*tone (frames), 44100.0, 24, out));
        return file;
    };
    const auto a = wavFile ("a.wav", 4410), b = wavFile ("b.wav", 8820);
    const auto text = temp.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not a sound"));

    TugwaveAudioProcessor p;
    TugwaveAudioProcessorEditor e (p);
    struct Interest
    {
        juce::StringArray paths;
        bool wanted;
    };
    // The paths don't exist, so the answer rests on their names: case is ignored and one sound
    // file anywhere in the list is enough, although a drop then tries just the first path.
    for (const auto& c : { Interest { { "/x/LOOP.WAV" }, true }, Interest { { "/x/a.txt", "/x/b.Aif" }, true },
                           Interest { { "/x/a.txt", "/x/b" }, false }, Interest { {}, false } })
        EXPECT_EQ (e.isInterestedInFileDrag (c.paths), c.wanted) << c.paths.joinIntoString (",");

    // Two files: the first is loaded, the second ignored; the status line stays.
    e.statusLabel.setText ("Nothing to play", juce::dontSendNotification);
    // The label's text is a marker: any status written by the drop would replace it. The two files
    // differ in length, so 4410 frames can only be the first.
    e.filesDropped ({ a.getFullPathName(), b.getFullPathName() }, 10, 10);
    drainMessages();
    EXPECT_EQ (p.getTrackName(), "a.wav");
    EXPECT_EQ (p.getTrackLength(), 4410);
    EXPECT_EQ (e.statusLabel.getText(), "Nothing to play");
    EXPECT_EQ (p.selectionEnd.load(), 4410);

    // A folder, a missing path, or a text file ahead of a sound: nothing new
    // loads, but a readable first path that fails still resets the controls.
    e.pitchSlider.setValue (5.0, juce::sendNotificationSync);
    // Pitch 5 is the probe for a reset: it must survive the folder and the missing file, and be
    // back at 0 after the text file.
    ASSERT_FLOAT_EQ (p.pitchShift->get(), 5.0f);
    e.filesDropped ({ temp.folder.getFullPathName() }, 10, 10);
    e.filesDropped ({ temp.folder.getChildFile ("gone.wav").getFullPathName() }, 10, 10);
    drainMessages();
    EXPECT_FLOAT_EQ (p.pitchShift->get(), 5.0f);
    e.filesDropped ({ text.getFullPathName(), b.getFullPathName() }, 10, 10);
    drainMessages();
    EXPECT_EQ (p.getTrackName(), "a.wav");
    EXPECT_EQ (p.getTrackLength(), 4410);
    EXPECT_FLOAT_EQ (p.pitchShift->get(), 0.0f);
    EXPECT_EQ (e.statusLabel.getText(), "Nothing to play");
}

namespace tugwave_save_dialog
{
// Saving onto a file that is there asks first; cancelled, the file stays as
// it was and nothing is exported.
TEST (TugwaveEditor, SavingOverAnExistingFileAsksFirst)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    TemporaryFolder temp;
    const auto target = temp.folder.getChildFile ("take.wav");
    ASSERT_TRUE (target.replaceWithText ("old"));
    auto p = std::make_unique<TugwaveAudioProcessor>();
    p->prepareToPlay (48000.0, 32);
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 4800);
    for (int i = 0; i < 4800; ++i)
        audio->setSample (0, i, 0.5f * std::sin (0.0576f * (float) i));
    p->setTrack (audio, 48000.0, 24, "take.wav", ".wav");
    TugwaveAudioProcessorEditor e (*p);

    e.saveButton.onClick();
    auto* box = onDesktop<juce::FileChooserDialogBox> ("Save selection as...");
    ASSERT_NE (box, nullptr);
    juce::FileBrowserComponent* browser = nullptr;
    // A std::function so that the lambda can call itself by name. It walks the whole tree, and a
    // later match would replace an earlier one.
    std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
        if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
            browser = b;
        for (auto* child : c.getChildren())
            find (*child);
    };
    find (*box);
    ASSERT_NE (browser, nullptr);
    // The file name is taken within the browser's root, so the two calls together point at the
    // existing target.
    browser->setRoot (temp.folder);
    browser->setFileName ("take.wav");
    auto* save = buttonNamed (*box, "Save");
    ASSERT_NE (save, nullptr);
    // triggerClick posts the click, so nothing happens until messages run.
    save->triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] {
        // Waits for either outcome, the question or an export already under way, so that an export
        // without a question fails on the checks below and not on a timeout.
        return onDesktop<juce::AlertWindow>() != nullptr || e.statusLabel.getText() == "Processing selection...";
    }));
    auto* alert = onDesktop<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);
    EXPECT_NE (e.statusLabel.getText(), "Processing selection...");
    // 0 is the result of a cancelled dialog. The window goes away through later messages, hence
    // the wait.
    alert->exitModalState (0);
    ASSERT_TRUE (runMessagesUntil ([&] { return onDesktop<juce::AlertWindow>() == nullptr; }));
    // Lets any export that did start finish first; otherwise the file could still read "old"
    // merely because the job was late.
    finishJobs (*p);
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_NE (e.statusLabel.getText(), "Saved: take.wav");
    // Looked up afresh, as the earlier pointer may be stale by now. A chooser still open is closed
    // so that it doesn't remain on the desktop for later tests.
    if (auto* box2 = onDesktop<juce::FileChooserDialogBox>())
        box2->exitModalState (0);
}
} // namespace tugwave_save_dialog
