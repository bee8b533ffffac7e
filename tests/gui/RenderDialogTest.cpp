// The render dialog and the render job behind it. A render is waited for by
// its thread's end, never by a timer.

#include "GuiTestSupport.h"

using namespace brimvale::test;

namespace
{
// A piano roll with notes at `tempo`, patched into an oscillator that plays
// into the audio output.
int addRenderablePatch (BrimvaleZuzaderAudioProcessor& p, float tempo, float bars = 2.0f)
{
    // The returned roll id lets a caller find its cables later. Both cables count: a roll whose
    // MIDI reaches no module is not offered for rendering, and the oscillator needs its own way to
    // the audio output to be heard.
    const int roll = addPianoRoll (p, tempo, bars);
    const int osc = p.addModule ("osc.basic", 300, 100);
    const int out = p.addModule ("io.audioOut", 600, 100);
    p.addCable (roll, "midiOut", osc, "addMidiIn");
    p.addCable (osc, "audioOut", out, "audioIn");
    return roll;
}

// Runs the message loop until the editor has taken the job's end in (the
// job posts it after it has ended).
void waitForTheJob (BrimvaleZuzaderAudioProcessorEditor& e)
{
    // Waiting for a null renderJob means waiting for the editor to handle the posted end, not just
    // for the thread to stop. The drain after it delivers what that handling posts in turn, so
    // callers can check the panel and the alerts straight away.
    EXPECT_TRUE (runMessagesUntil ([&e] { return e.renderJob == nullptr; }));
    drainMessages();
}

// Lists plain files directly in the folder, without subfolders. The names are sorted because the
// order of a directory listing is not fixed, so the result can be compared with a whole
// StringArray.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    names.sort (true);
    return names;
}
} // namespace

TEST (RenderDialog, OpensWithItsDefaultsAndClosesOnASecondPress)
{
    // Each pair is the roll's tempo and the tempo the dialog then offers. The slider takes the
    // roll's tempo but stays within 20 to 300 BPM, so 90 passes through, 999 becomes 300 and 5
    // becomes 20.
    const std::pair<float, double> tempos[] = { { 90.0f, 90.0 }, { 999.0f, 300.0 }, { 5.0f, 20.0 } };
    for (auto [tempo, shown] : tempos)
    {
        EditorRig rig;
        auto& e = rig.e();
        addRenderablePatch (rig.p(), tempo);
        // The button's enabled state is checked after a historyStep, here with a patch that can be
        // rendered and in the job test below with a render running.
        e.historyStep();
        ASSERT_TRUE (e.renderButton.isEnabled());

        e.showRenderDialog();
        ASSERT_NE (e.renderPanel, nullptr);
        auto& panel = *e.renderPanel;
        EXPECT_DOUBLE_EQ (panel.tempoSlider.getValue(), shown) << tempo;
        EXPECT_TRUE (panel.wavButton.getToggleState());
        EXPECT_FALSE (panel.flacButton.getToggleState());
        EXPECT_TRUE (panel.eachButton.getToggleState());
        // Id 2 is the 48000 Hz entry, the same rate as in a default Settings.
        EXPECT_EQ (panel.rateBox.getSelectedId(), 2);
        // The slider already shows a tempo but is locked while each roll plays at its own. It
        // opens up once the one-tempo-for-all button is chosen.
        EXPECT_FALSE (panel.tempoSlider.isEnabled());
        EXPECT_TRUE (panel.getBounds().getWidth() <= 440 && panel.getBounds().getHeight() <= 300);
        // The list type is spelled out because the pointers are of different component types, and
        // a bare braced list could not be deduced from them.
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &panel.wavButton, &panel.flacButton, &panel.eachButton, &panel.allButton, &panel.tempoSlider,
                 &panel.rateBox, &panel.renderButton, &panel.cancelButton })
            EXPECT_TRUE (c->isVisible() && c->getParentComponent() == &panel) << c->getName();
        // The bar sits where the tempo-mode buttons are: shown now it would hide them.
        EXPECT_EQ (panel.progressBar.getParentComponent(), &panel);
        EXPECT_FALSE (panel.progressBar.isVisible());
        EXPECT_TRUE (panel.progressBar.getBounds().intersects (panel.eachButton.getBounds()));
        EXPECT_EQ (panel.eachButton.getTooltip(), "Every Piano Roll plays at the tempo it is set to");
        EXPECT_EQ (panel.allButton.getTooltip(), "Every Piano Roll plays at the tempo set here");

        // The synchronous notification runs the button's handlers before this call returns, so the
        // states below can be read without running the message loop.
        panel.allButton.setToggleState (true, juce::sendNotificationSync);
        panel.updateSummary();
        EXPECT_FALSE (panel.eachButton.getToggleState()) << "one radio group";
        EXPECT_TRUE (panel.tempoSlider.isEnabled());

        // With no render running, a second call closes the dialog. While a job runs the same call
        // leaves it open, as the job test below checks.
        e.showRenderDialog();
        EXPECT_EQ (e.renderPanel, nullptr);
    }
}

TEST (RenderDialog, NothingToRenderOpensNothing)
{
    EditorRig rig;
    // The roll has notes and the patch has an oscillator, but no cable joins them. Having both
    // modules is not enough to open the dialog.
    addPianoRoll (rig.p(), 120.0f, 2.0f);
    rig.p().addModule ("osc.basic", 300, 100);
    rig.e().showRenderDialog();
    EXPECT_EQ (rig.e().renderPanel, nullptr) << "a roll whose MIDI goes nowhere";
}

TEST (RenderDialog, SettingsFromTheChoices)
{
    // These defaults matter to the tests further down, which pass a plain Settings or {} and count
    // on WAV, 48000 Hz and each roll's own tempo.
    EXPECT_FALSE (brimvale::render::Settings().flac);
    EXPECT_DOUBLE_EQ (brimvale::render::Settings().sampleRate, 48000.0);
    EXPECT_FALSE (brimvale::render::Settings().tempoForAll);
    EXPECT_DOUBLE_EQ (brimvale::render::Settings().bpm, 120.0);

    EditorRig rig;
    addRenderablePatch (rig.p(), 100.0f);
    rig.e().showRenderDialog();
    auto& panel = *rig.e().renderPanel;
    // Id 0 is a combo box with nothing selected. It must still give a usable rate, and falls back
    // to 44100 Hz, not to the 48000 Hz that the dialog opens with.
    const std::pair<int, double> rates[] = {
        { 1, 44100.0 }, { 2, 48000.0 }, { 3, 88200.0 }, { 4, 96000.0 }, { 0, 44100.0 }
    };
    for (auto [id, rate] : rates)
    {
        panel.rateBox.setSelectedId (id, juce::dontSendNotification);
        EXPECT_DOUBLE_EQ (panel.getSettings().sampleRate, rate) << id;
    }
    panel.flacButton.setToggleState (true, juce::sendNotificationSync);
    panel.allButton.setToggleState (true, juce::sendNotificationSync);
    panel.tempoSlider.setValue (133.3);
    const auto s = panel.getSettings();
    EXPECT_TRUE (s.flac);
    EXPECT_TRUE (s.tempoForAll);
    EXPECT_NEAR (s.bpm, 133.3, 1.0e-9);

    // This starts with flac false, so finding it true afterwards shows both that the callback ran
    // and that it was given the panel's current choices.
    brimvale::render::Settings handed;
    panel.onRender = [&handed] (brimvale::render::Settings settings) { handed = settings; };
    panel.renderButton.onClick();
    EXPECT_TRUE (handed.flac);
}

TEST (RenderDialog, ColoursFollowTheTheme)
{
    auto& theme = ::Theme::get();
    EditorRig first; // the first editor of the process loads the Theme
    theme.resetToDefaults();
    {
        EditorRig rig;
        addRenderablePatch (rig.p(), 100.0f);
        rig.e().showRenderDialog();
        auto& panel = *rig.e().renderPanel;
        EXPECT_EQ (panel.flacButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff4fc3f7));
        EXPECT_EQ (panel.flacButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff10161c));
        // Under the default theme the panel sets only the colours of a pressed button. The normal
        // background is left unspecified, so it still comes from the look-and-feel.
        EXPECT_FALSE (panel.flacButton.isColourSpecified (juce::TextButton::buttonColourId));
        EXPECT_FALSE (panel.renderButton.isColourSpecified (juce::TextButton::buttonColourId));
    }
    // Otherwise all six take the sidebar colour mixed 35 % toward the accent,
    // each channel then lifted to 255 - (255 - c) / 1.15 and truncated. With
    // sidebar and accent alike the mix is the colour itself: 0x97, 0x40 and
    // 0x10 lift to 164.57, 88.91 and 47.17; 0 lifts to 33.26.
    struct Case
    {
        bool glass;
        juce::uint32 sidebarAndAccent, off;
    };
    const Case cases[] = {
        { true, 0xff974010, 0xffa4582f },
        { false, 0xff974010, 0xffa4582f }, // an own sidebar colour other than black
        { true, 0xff000000, 0xff212121 },  // black, but in the glass palette
    };
    for (const auto& c : cases)
    {
        theme.resetToDefaults();
        theme.glass = c.glass;
        // A reference, so that the two colours land in the palette that goes with the glass flag.
        // Written to the other one, they would not be the colours in use.
        auto& palette = c.glass ? theme.glassColours : theme.colours;
        palette[(size_t) ThemeColour::sidebar] = juce::Colour (c.sidebarAndAccent);
        palette[(size_t) ThemeColour::oscillator] = juce::Colour (c.sidebarAndAccent);

        // The editor and its panel are made after the palette has been filled, so the panel takes
        // these colours as it is built and no theme change has to reach an open dialog.
        EditorRig rig;
        addRenderablePatch (rig.p(), 100.0f);
        rig.e().showRenderDialog();
        auto& panel = *rig.e().renderPanel;
        const juce::Colour off (c.off), accent (c.sidebarAndAccent);
        for (auto* b : { &panel.wavButton, &panel.flacButton, &panel.eachButton, &panel.allButton, &panel.renderButton,
                         &panel.cancelButton })
        {
            EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), off)
                << b->getButtonText() << " glass " << c.glass << " " << juce::String::toHexString ((int) c.off);
            EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), accent);
            // The expected text colours come from the Theme itself. What is checked is which
            // background each one is worked out for: the mixed colour for the off state, the plain
            // accent for the on state.
            EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), theme.textColourOn (off, 0.55f));
            EXPECT_EQ (b->findColour (juce::TextButton::textColourOnId), theme.textColourOn (accent, 0.55f));
        }
    }
    // The Theme is shared by the whole process, so the last case's colours would otherwise carry
    // over into later tests.
    theme.resetToDefaults();
}

TEST (RenderJob, RendersIntoTheChosenFileAndReportsOnThePanel)
{
    // Declared before the rig and so destroyed after it, which means the capture is still in place
    // while the editor goes away.
    CapturedAlerts captured;
    EditorRig rig;
    auto& e = rig.e();
    addRenderablePatch (rig.p(), 180.0f, 1.0f); // four beats: 1.33 s
    e.showRenderDialog();
    const auto target = rig.temp.folder.getChildFile ("out.wav");

    brimvale::render::Settings settings;
    e.startRenderTo (settings, target);
    ASSERT_NE (e.renderJob, nullptr);
    // The job's end reaches the editor through the message loop, which first runs in
    // waitForTheJob. The checks up to there therefore see a running render even if the thread has
    // already finished.
    e.historyStep();
    EXPECT_FALSE (e.renderButton.isEnabled()) << "no second render while one runs";
    e.showRenderDialog();
    EXPECT_NE (e.renderPanel, nullptr) << "a running render keeps its dialog";

    waitForTheJob (e);
    EXPECT_EQ (e.renderJob, nullptr);
    EXPECT_TRUE (e.renderButton.isEnabled());
    EXPECT_EQ (e.renderPanel, nullptr) << "the dialog closes when the render ends";
    ASSERT_EQ (captured.alerts.size(), 1u);
    EXPECT_EQ (captured.alerts[0].title, "Render to File");
    // The seconds are left open because the length includes the tail after the last note, which is
    // not fixed. Only the file name, the zero minutes and the closing bracket are certain.
    EXPECT_TRUE (captured.alerts[0].message.startsWith ("out.wav is ready (0:")) << captured.alerts[0].message;
    EXPECT_TRUE (captured.alerts[0].message.endsWith (").")) << captured.alerts[0].message;
    EXPECT_EQ (filesIn (rig.temp.folder), juce::StringArray ("out.wav")) << "no partial file left";

    juce::WavAudioFormat wav;
    // The reader takes over the released stream. The true argument makes the format delete it as
    // well when the file cannot be opened as WAV, so the stream does not leak on failure.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    const double seconds = (double) reader->lengthInSamples / reader->sampleRate;
    // Four beats at 180 BPM last 4 * 60 / 180 = 1.333 s, the least the file may hold. The upper
    // bound adds the longest tail allowed and 0.02 s of slack, which is 960 frames at 48000 Hz.
    EXPECT_GE (seconds, 4.0 * 60.0 / 180.0);
    EXPECT_LE (seconds, 4.0 * 60.0 / 180.0 + brimvale::render::Job::tailLimitSeconds + 0.02);
}

TEST (RenderJob, ClosingTheEditorMidRenderLeavesTheTargetAndThePartlyWrittenFile)
{
    EditorRig rig;
    // 256 bars of four beats are 1024 beats, and at 20 BPM that is 3072 s of audio, about 51
    // minutes.
    addRenderablePatch (rig.p(), 20.0f, 256.0f); // most of an hour: still running when the editor goes
    rig.e().showRenderDialog();
    const auto target = rig.temp.folder.getChildFile ("long.flac");
    target.replaceWithText ("an older render the user keeps");

    brimvale::render::Settings settings;
    settings.flac = true;
    rig.e().startRenderTo (settings, target);
    ASSERT_NE (rig.e().renderJob, nullptr);
    // Progress above zero shows that the thread is really rendering. Without this wait the editor
    // could be closed before the job had begun, and the test would say nothing about a render cut
    // short.
    ASSERT_TRUE (waitUntil ([&rig] { return rig.e().renderJob->progress.load() > 0.0f; }));
    // The path is copied now because the job is reached through the editor, which is gone when the
    // file is looked for.
    const auto written = rig.e().renderJob->tempFile;

    rig.editor.reset();
    drainMessages();
    // The unfinished file still exists at this point, yet only the target is listed. The render
    // therefore writes somewhere other than directly beside its target, and the older file is not
    // replaced before the end.
    EXPECT_EQ (filesIn (rig.temp.folder), juce::StringArray ("long.flac"));
    EXPECT_EQ (target.loadFileAsString(), "an older render the user keeps") << "untouched by the cancelled render";
    // The render ends as cancelled and its partly written file stays where it
    // is: only Stop in the dialog deletes an unfinished file.
    EXPECT_TRUE (written.existsAsFile());
    // The cancelled render leaves this file behind, so the test has to delete it.
    written.deleteFile();
}

TEST (RenderJob, CancelInTheDialogStopsTheRenderAndRemovesItsFile)
{
    CapturedAlerts alerts;
    EditorRig rig;
    auto& e = rig.e();
    addRenderablePatch (rig.p(), 20.0f, 256.0f);
    e.showRenderDialog();
    const auto target = rig.temp.folder.getChildFile ("cancelled.wav");
    e.startRenderTo ({}, target);
    ASSERT_TRUE (waitUntil ([&e] { return e.renderJob->progress.load() > 0.0f; }));
    // Copied before Stop is pressed, since the job no longer exists when the file is checked.
    const auto written = e.renderJob->tempFile;

    ASSERT_TRUE (e.renderPanel->isRunning());
    EXPECT_EQ (e.renderPanel->cancelButton.getButtonText(), "Stop");
    EXPECT_FALSE (e.renderPanel->renderButton.isVisible());
    // Called by hand because the message loop is not relied on to fire the timer here. The
    // callback carries the job's progress over to the value that the bar shows.
    e.renderPanel->timerCallback();
    EXPECT_GT (e.renderPanel->progress, 0.0);
    // Calling onClick directly runs the handler at once, where triggerClick would only post it.
    // The panel has to outlive this call because the handler belongs to one of its own buttons, so
    // the closing waits for the drain below.
    e.renderPanel->cancelButton.onClick();
    EXPECT_NE (e.renderPanel, nullptr) << "closed after the click has been handled";
    drainMessages();
    EXPECT_EQ (e.renderPanel, nullptr);
    EXPECT_EQ (e.renderJob, nullptr);
    EXPECT_TRUE (filesIn (rig.temp.folder).isEmpty());
    EXPECT_FALSE (written.exists()) << "Stop deletes the unfinished file";
    EXPECT_TRUE (alerts.alerts.empty()) << "a stopped render says nothing";
}

TEST (RenderJob, SourcesComeInPatchOrderWithTheirTempoAndLength)
{
    EditorRig rig (false, false);
    auto& p = rig.p();
    const int first = addRenderablePatch (p, 2000.0f, 3.0f); // beyond the knob's range, kept as set
    const int silent = addPianoRoll (p, 120.0f, 2.0f, false);
    // The silent roll is patched into the same oscillator as the first one, so its missing notes
    // are the only reason left for leaving it out.
    p.addCable (silent, "midiOut", p.findModuleOfType ("osc.basic"), "addMidiIn");

    const auto sources = brimvale::render::findRenderSources (p);
    ASSERT_EQ (sources.size(), 1u) << "a roll without notes plays nothing";
    EXPECT_EQ (sources.front().moduleId, first);
    EXPECT_DOUBLE_EQ (sources.front().tempo, 999.0) << "a roll's tempo is taken within 1 to 999 BPM";
    // Three bars of four beats. The length is kept in beats, so it does not depend on which tempo
    // is used in the end.
    EXPECT_DOUBLE_EQ (sources.front().beats, 12.0);
    EXPECT_TRUE (BrimvaleZuzaderAudioProcessorEditor::hasRenderSources (p));

    brimvale::render::Settings forAll;
    forAll.tempoForAll = true;
    forAll.bpm = 120.0;
    // The common tempo replaces the roll's own: 12 beats at 120 BPM last 6 s, while at the roll's
    // 999 BPM they would last about 0.72 s.
    EXPECT_DOUBLE_EQ (brimvale::render::lengthSeconds (sources, forAll), 6.0);
}

TEST (RenderDialog, SummaryTellsWhatWillBePlayed)
{
    using brimvale::render::Source;
    struct Case
    {
        std::vector<Source> sources;
        bool forAll, flac;
        // Used only when forAll is set. The other cases leave it at zero and the panel keeps its
        // own tempo.
        double bpm;
        const char* expected;
    };
    // Each source is a module id, a tempo and a length in beats. Rolls play together, so the
    // longest one counts, not the sum: 16 beats at 120 BPM take 8 s, 32 at 90 take 21.33 s, shown
    // as 0:22. Times and bars are rounded up, so 102 beats are 25.5 bars and read as 26. With one
    // tempo for all, the 32 beats take 16 s at 120 BPM.
    const Case cases[] = {
        { { { 1, 120.0, 16.0 } }, false, false, 0.0,
          "1 Piano Roll, 0:08 and the tails after it (the longest: 4 bars at 120.0 BPM). 24-bit." },
        { { { 1, 120.0, 16.0 }, { 2, 90.0, 32.0 } }, false, false, 0.0,
          "2 Piano Rolls, 0:22 and the tails after it (the longest: 8 bars at 90.0 BPM). 24-bit." },
        { { { 1, 120.0, 16.0 }, { 2, 90.0, 32.0 } }, true, false, 120.0,
          "2 Piano Rolls, 0:16 and the tails after it (the longest: 8 bars at 120.0 BPM). 24-bit." },
        { { { 1, 120.0, 16.0 } }, false, true, 0.0,
          "1 Piano Roll, 0:08 and the tails after it (the longest: 4 bars at 120.0 BPM). 24-bit, FLAC at its smallest." },
        { { { 1, 100.0, 102.0 } }, false, false, 0.0, // 61.2 s
          "1 Piano Roll, 1:02 and the tails after it (the longest: 26 bars at 100.0 BPM). 24-bit." },
        { {}, false, false, 0.0, "0 Piano Rolls, 0:00 and the tails after it. 24-bit." },
    };
    for (auto& c : cases)
    {
        RenderPanel panel (c.sources);
        EXPECT_FALSE (panel.tempoSlider.isEnabled());
        if (c.forAll)
        {
            // No notification is sent for these changes, so the summary and the slider's enabled
            // state stay as they were until updateSummary is called below.
            panel.allButton.setToggleState (true, juce::dontSendNotification);
            panel.tempoSlider.setValue (c.bpm, juce::dontSendNotification);
        }
        if (c.flac)
            panel.flacButton.setToggleState (true, juce::dontSendNotification);
        panel.updateSummary();
        EXPECT_EQ (panel.summary, c.expected);
        EXPECT_EQ (panel.tempoSlider.isEnabled(), c.forAll);
    }

    // Without sources there is no tempo to take over, so the slider falls back to 120 BPM. The
    // panel must also cope with having no render callback and no running job.
    RenderPanel idle ({});
    EXPECT_DOUBLE_EQ (idle.tempoSlider.getValue(), 120.0);
    int cancels = 0;
    idle.onClose = [&cancels] { ++cancels; };
    idle.cancelButton.onClick();
    EXPECT_EQ (cancels, 1);
    idle.renderButton.onClick(); // no onRender: nothing
    idle.timerCallback();
    EXPECT_DOUBLE_EQ (idle.progress, 0.0);
}

TEST (RenderFlow, TheFormatsExtensionReplacesTheTypedOneAndAsksAgainWhenThatNameExists)
{
    CapturedAlerts captured;
    std::vector<juce::String> questions;
    bool replace = false;
    // Stands in for the confirmation box: it notes the question and answers with the current value
    // of replace. It refers to locals of this test, so it must not stay installed after they are
    // gone.
    brimvale::editor::setConfirmInterceptor ([&] (const juce::String&, const juce::String& m) {
        questions.push_back (m);
        return replace;
    });

    EditorRig rig;
    auto& e = rig.e();
    addRenderablePatch (rig.p(), 240.0f, 1.0f);
    e.toggleRenderPanel();
    // The settings passed below are the defaults, meaning WAV, so a typed take.flac is written as
    // take.wav. Only the second name exists on disk, and the file dialog, which saw the first,
    // could not have asked about it.
    const auto typed = rig.temp.folder.getChildFile ("take.flac");
    const auto written = rig.temp.folder.getChildFile ("take.wav");
    written.replaceWithText ("an older take");

    // An empty File is what a dismissed file dialog hands over. The render dialog stays open so
    // that the user can choose again.
    e.renderFileChosen ({}, juce::File()); // dismissed
    EXPECT_NE (e.renderPanel, nullptr);
    EXPECT_EQ (e.renderJob, nullptr);

    e.renderFileChosen ({}, typed);
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_TRUE (questions[0].contains ("take.wav"));
    EXPECT_EQ (e.renderJob, nullptr) << "declined: nothing rendered";
    EXPECT_EQ (written.loadFileAsString(), "an older take");

    replace = true;
    e.renderFileChosen ({}, typed);
    ASSERT_NE (e.renderJob, nullptr);
    // The job and the file name on the panel both use the corrected name, not the typed one.
    EXPECT_EQ (e.renderJob->target, written);
    EXPECT_EQ (e.renderPanel->getFileName(), "take.wav");
    waitForTheJob (e);
    EXPECT_EQ (filesIn (rig.temp.folder), juce::StringArray ("take.wav"));
    EXPECT_NE (written.loadFileAsString(), "an older take");

    // The name as typed was asked about by the save dialog itself.
    questions.clear();
    // The finished render closed the dialog, so this toggle opens it again.
    e.toggleRenderPanel();
    e.renderFileChosen ({}, written);
    EXPECT_TRUE (questions.empty());
    waitForTheJob (e);
    brimvale::editor::setConfirmInterceptor (nullptr);
}

// A finished render tells its length to the nearest second as minutes and
// two-digit seconds.
TEST (RenderFlow, TheReadyMessageGivesTheLengthAsMinutesAndSeconds)
{
    // The length is rounded as a whole before it is split, so 59.5 s gives 1:00 and not 0:60.
    // Minutes are not carried into hours: 3725.49 rounds to 3725 s, which is 62 minutes and 5
    // seconds.
    const std::pair<double, const char*> cases[] = {
        { 65.4, "song.wav is ready (1:05)." },  { 4.0, "song.wav is ready (0:04)." },
        { 59.5, "song.wav is ready (1:00)." },  { 0.3, "song.wav is ready (0:00)." },
        { 600.0, "song.wav is ready (10:00)." }, { 3725.49, "song.wav is ready (62:05)." },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (BrimvaleZuzaderAudioProcessorEditor::renderReadyText ("song.wav", seconds), juce::String (text))
            << seconds;
}

TEST (RenderFlow, FailuresReachTheUserInOneMessage)
{
    CapturedAlerts captured;
    EditorRig rig;
    auto& e = rig.e();
    const int roll = addRenderablePatch (rig.p(), 240.0f, 1.0f);
    e.toggleRenderPanel();
    ASSERT_NE (e.renderPanel, nullptr);

    // The roll lost its cable after the dialog opened.
    auto& p = rig.p();
    // Goes from the last cable to the first because removing one moves those after it down.
    // Counting upward would skip the cable that slides into the freed place.
    for (int i = (int) p.cables.size(); --i >= 0;)
        if (p.cables[(size_t) i].fromModule == roll)
            p.removeCable (i);
    // The sources are looked up again when the render starts, so a patch changed since the dialog
    // opened is noticed. No job is left, the dialog closes, and the reason is told in a single
    // alert.
    e.startRenderTo ({}, rig.temp.folder.getChildFile ("none.wav"));
    drainMessages();
    EXPECT_EQ (e.renderJob, nullptr);
    EXPECT_EQ (e.renderPanel, nullptr);
    ASSERT_EQ (captured.alerts.size(), 1u);
    EXPECT_EQ (captured.alerts[0].message, juce::String ("The render did not work: ") + brimvale::render::noSourceText + ".");
}

// A render that cannot be moved to its place says where, and its temporary
// file goes as at every end of a render.
TEST (RenderFlow, AFileThatCannotBeSavedIsToldAndItsTemporaryFileGoes)
{
    CapturedAlerts captured;
    EditorRig rig;
    auto& e = rig.e();
    addRenderablePatch (rig.p(), 240.0f, 1.0f);
    e.toggleRenderPanel();
    ASSERT_NE (e.renderPanel, nullptr);

    // A path that goes through a plain file cannot be created whatever rights the user has, so the
    // failure does not depend on folder permissions.
    const auto notAFolder = rig.temp.folder.getChildFile ("notes.txt");
    notAFolder.replaceWithText ("a file where a folder should be");
    const auto target = notAFolder.getChildFile ("out.wav");
    e.startRenderTo ({}, target);
    // The job starts all the same, because the audio first goes to a temporary file. The bad
    // destination shows only when the finished file is moved into place.
    ASSERT_NE (e.renderJob, nullptr);
    const auto written = e.renderJob->tempFile;
    waitForTheJob (e);

    ASSERT_EQ (captured.alerts.size(), 1u);
    EXPECT_EQ (captured.alerts[0].message,
               "The render did not work: it could not be saved to " + target.getFullPathName() + ".");
    // Unlike a render cut short by closing the editor, one that fails at the final move removes
    // its temporary file.
    EXPECT_FALSE (written.exists());
    EXPECT_EQ (notAFolder.loadFileAsString(), "a file where a folder should be");
}
