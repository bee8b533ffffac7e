// Quillon's window: its size kept with the processor and written back only
// when it differs from the stored width, TAP and the buttons that step a
// parameter, the envelope pages and Sound selection rebinding the knobs, the
// preset and export file ends (called with the chosen file, as no native
// dialog runs here), drops, the curve editors, and the card's full-size view.

#include "PaintRecorder.h"
#include "QuillonEditorRig.h"
#include "hosted/quillon/waves/QuillonWaves.h"

using namespace brimvale::test;
using namespace brimvale::test::quillon;
using brvl_quillon::QuillonAudioProcessor;
using brvl_quillon::QuillonAudioProcessorEditor;

namespace
{
// Counts the change callbacks one parameter sends, so a test can tell a single write from a
// repeated one that leaves the same value. Registration lasts exactly as long as the object.
// Declare it after the rig that owns the parameter: locals are destroyed in reverse order, so the
// listener is removed while the parameter still exists.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    explicit ChangeCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ChangeCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    juce::AudioProcessorParameter& parameter;
    int changes = 0;
};

// Takes the processor's complete saved state, so two calls around an action can be compared as
// blocks. This catches a change in any saved value, not just the ones a test thinks to read.
juce::MemoryBlock stateOf (QuillonAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

TEST (QuillonEditor, OpensAtTheStoredWidthAndWritesItBackOnlyWhenItDiffers)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    struct Case
    {
        // The value put into guiWidth before the editor opens; the next two fields are the window
        // size that must result. Height follows width at 714 / 1300, so 700 gives 384.46, which
        // becomes 384.
        float stored;
        int width, height;
    };
    for (const auto& c : { Case { 700, 700, 384 }, Case { 1300, 1300, 714 }, Case { 1200, 1200, 659 } })
    {
        Rig rig;
        setRaw (rig.processor, "guiWidth", c.stored);
        // The stored width is read while an editor is being built, so the parameter has to be set
        // first and the editor made again over the same processor.
        rig.rebuild();
        EXPECT_EQ (rig.editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (rig.editor->getHeight(), c.height) << c.stored;
    }

    // Each width is stored once, one beyond the clamped getter's reach (it
    // stops at 2380) too: a tick never writes the width it already holds.
    struct Ticks
    {
        int width, height, changes;
    } ticks[] = { { 1300, 714, 1 }, { 2380, 1307, 1 }, { 2500, 1373, 1 } };
    for (const auto& t : ticks)
    {
        Rig rig;
        // Made after the rig and before the resize, so it hears every write the resize and the
        // ticks cause and is gone before the processor is.
        ChangeCounter counter (*rig.processor.getTree().getParameter ("guiWidth"));
        rig.editor->setSize (t.width, t.height);
        // One tick would be enough to store the width. The other nineteen expose a comparison that
        // never settles: if 2500 were compared with a getter that stops at 2380, each tick would
        // see a difference and write again, and the count would be far above 1.
        for (int i = 0; i < 20; ++i)
            rig.editor->timerCallback();
        EXPECT_EQ (counter.changes, t.changes) << t.width;
        // The parameter itself holds the full width, 2500 included; the limit of 2380 applies to
        // the getter and not to what is stored.
        EXPECT_EQ (raw (rig.processor, "guiWidth"), (float) t.width);
        // The scale is the window's width over the design width of 1300, so 2500 gives about
        // 1.923. It is read through a free function that takes no editor, so it is not tied to
        // this rig.
        EXPECT_NEAR (brvl_quillon::quillonUiScale(), (float) t.width / 1300.0f, 1e-6f);
        rig.editor->setSize (1200, 659);
    }
}

// The refresh tick draws the whole window again, whether or not anything
// changed.
TEST (QuillonEditor, EveryTickRepaintsTheWholeWindow)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    // Stands in for the window's image and counts what is marked for drawing.
    struct RepaintCounter : juce::CachedComponentImage
    {
        int& whole;
        int& parts;
        RepaintCounter (int& w, int& p) : whole (w), parts (p) {}
        void paint (juce::Graphics&) override {}
        // Returning false tells JUCE the repaint has been dealt with here, so it goes no further
        // up to a real window and the count depends only on the calls made to the component.
        bool invalidateAll() override { return ++whole, false; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++parts, false; }
        void releaseResources() override {}
    };
    Rig rig;
    auto& e = *rig.editor;
    // JUCE ignores repaint calls on a component that is not visible, so without this the counter
    // would stay at zero.
    e.setVisible (true);
    // One tick before counting begins, so that first-time updates are over and the ticks counted
    // below are idle ones.
    e.timerCallback();
    int whole = 0, parts = 0;
    // The component takes ownership of the raw pointer and deletes it when another image, or null,
    // is set. The counter holds references to the two locals above, so it must not outlive them.
    e.setCachedComponentImage (new RepaintCounter (whole, parts));
    whole = parts = 0; // installing one repaints
    for (int i = 0; i < 3; ++i)
        e.timerCallback();
    EXPECT_EQ (whole, 3) << "an idle tick draws the window too";
    // The locals are destroyed before the rig, as they were declared after it. Removing the
    // counter here keeps a repaint during the editor's teardown from writing through dead
    // references.
    e.setCachedComponentImage (nullptr);
}

// Click times are passed in as milliseconds, so nothing here waits or depends on a clock. Tempo is
// 60000 divided by the interval: 500 ms gives 120 and 250 ms gives 240. An interval of 2500 ms
// works out at 24, yet 25 is expected and the tolerance of 0.5 rules 24 out, so the result stops
// at a lower limit.
TEST (QuillonEditor, TapSetsTheTempoFromTheIntervalBetweenClicks)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    struct Case
    {
        double interval;
        float tempo; // 0: unchanged
    };
    // Both bounds are outside: 200 ms and 3000 ms apart change nothing.
    for (const auto& c : { Case { 500, 120 }, Case { 250, 240 }, Case { 2500, 25 }, Case { 150, 0 }, Case { 200, 0 },
                           Case { 3000, 0 }, Case { 3500, 0 } })
    {
        // A new rig for each case, because a click left over from the previous case would already
        // have armed TAP and the first click here would measure an interval.
        Rig rig;
        // 97 is far from every tempo the cases can produce, so an unchanged value cannot be
        // mistaken for a measured one.
        setRaw (rig.processor, "tempo", 97);
        auto& e = *rig.editor;
        e.tapTempoAt (10000.0);
        EXPECT_EQ (raw (rig.processor, "tempo"), 97.0f) << "the first click only arms TAP";
        e.tapTempoAt (10000.0 + c.interval);
        EXPECT_NEAR (raw (rig.processor, "tempo"), c.tempo == 0 ? 97.0f : c.tempo, 0.5f) << c.interval;
    }

    // A pause that measured nothing still starts the next measurement.
    Rig rig;
    setRaw (rig.processor, "tempo", 97);
    rig.editor->tapTempoAt (10000.0);
    // 3000 ms after the first click, on the excluded bound, so the tempo stays. This click still
    // becomes the new reference: the next one at 13500 is measured from 13000, and 500 ms gives
    // 120. Measured from 10000 it would be 3500 ms and change nothing.
    rig.editor->tapTempoAt (13000.0);
    EXPECT_EQ (raw (rig.processor, "tempo"), 97.0f);
    rig.editor->tapTempoAt (13500.0);
    EXPECT_NEAR (raw (rig.processor, "tempo"), 120.0f, 0.5f);
}

TEST (QuillonEditor, SteppingButtonsWrapAndTheTimerNamesTheirValues)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;

    // 2 is the top of the octave range, so the next step wraps to -2. Three more steps pass -1 and
    // 0 and end at 1.
    setRaw (p, "octaveA", 2);
    e.cycleOctave();
    EXPECT_EQ (raw (p, "octaveA"), -2.0f);
    // The octave button is renamed by the click itself; no tick has run yet. The other buttons
    // below get their text from timerCallback, so their checks need a tick first.
    EXPECT_EQ (e.octave->getButtonText(), "Oct -2");
    e.cycleOctave();
    e.cycleOctave();
    e.cycleOctave();
    EXPECT_EQ (e.octave->getButtonText(), "Oct 1");

    setRaw (p, "fxAlgo", 40);
    e.timerCallback();
    EXPECT_EQ (e.insert->getButtonText(), "Codr");
    // The second argument is the number of choices, not the highest index: with 41 choices, 40 is
    // the last and one more step gives 0.
    e.cycleChoice ("fxAlgo", 41);
    EXPECT_EQ (raw (p, "fxAlgo"), 0.0f);
    e.timerCallback();
    EXPECT_EQ (e.insert->getButtonText(), "Para");

    // The mod sources follow the edited oscillator.
    e.selectOscillator (1);
    // With the second oscillator selected the parameter name gets the suffix B. 24 is the last
    // source, so stepping once wraps to 0, which reads OFF and puts the lamp out.
    setRaw (p, "pitchModSrcB", 24);
    e.timerCallback();
    EXPECT_EQ (e.pitchSource->getButtonText(), "GLFO");
    EXPECT_TRUE (e.pitchSource->lampLit);
    // The name is passed without its oscillator letter; the editor adds the one for the oscillator
    // being edited, which is why pitchModSrcB is the parameter that moves.
    e.cycleModSource ("pitchModSrc");
    e.timerCallback();
    EXPECT_EQ (raw (p, "pitchModSrcB"), 0.0f);
    EXPECT_EQ (e.pitchSource->getButtonText(), "OFF");
    EXPECT_FALSE (e.pitchSource->lampLit);

    // Three steps with three choices make a full circle, so the last text is also the one the
    // filter started from.
    for (const char* expected : { "BP", "HP", "LP4" })
    {
        e.cycleChoice ("filterType", 3);
        e.timerCallback();
        EXPECT_EQ (e.filterType->getButtonText(), expected);
    }

    // WET names the edited Sound's bus of the edited oscillator.
    const auto bus = "fxBusB" + juce::String (p.getEditSound());
    e.toggleEffectBus();
    e.timerCallback();
    // This comparison accepts either state as long as text and value agree. The check after it
    // demands a value other than zero, so together they require the toggle to have switched the
    // bus and the button to read DRY.
    EXPECT_EQ (e.wet->getButtonText(), raw (p, bus) == 0.0f ? "WET" : "DRY");
    EXPECT_NE (raw (p, bus), 0.0f);
}

TEST (QuillonEditor, PagesSoundsAndOscillatorsRebindTheirKnobs)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& p = rig.processor;
    // Sound 4 is chosen before the rebuild so that a return to index 0 can only come from the new
    // editor, not from the processor's initial value.
    p.setEditSound (3);
    rig.rebuild();
    auto& e = *rig.editor;
    EXPECT_EQ (p.getEditSound(), 0) << "a new editor edits Sound 1";
    EXPECT_EQ (e.envPage, 0);
    EXPECT_EQ (e.envSelect->getButtonText(), "AMP");

    struct Page
    {
        int page;
        const char* select;
        // The third and fourth envelope knobs are the ones that differ by page: on the pitch page
        // the third is AMOUNT instead of SUSTAIN, and the fourth has no parameter and must be
        // disabled as well as unbound.
        const char* thirdCaption;
        bool fourthBound;
    };
    // The pages are 0 amplitude, 1 filter and 2 pitch: SELECT goes from AMP
    // to FILTER, then PITCH, then AMP again.
    for (const auto& c : { Page { 1, "FILTER", "SUSTAIN", true }, Page { 2, "PITCH", "AMOUNT", false },
                           Page { 0, "AMP", "SUSTAIN", true } })
    {
        // triggerClick only posts a message, so the click has not happened when it returns.
        // Draining the queue runs it, and the tick then refreshes what the page shows.
        e.envSelect->triggerClick();
        drainMessages();
        e.timerCallback();
        EXPECT_EQ (e.envPage, c.page);
        EXPECT_EQ (e.envSelect->getButtonText(), c.select);
        EXPECT_EQ (e.envKnobs[2]->caption.getText(), c.thirdCaption);
        EXPECT_EQ (e.envKnobs[3]->isBound(), c.fourthBound);
        EXPECT_EQ (e.envKnobs[3]->slider.isEnabled(), c.fourthBound);
    }

    // Sound 3: its layer knobs, its slots on the displays and its lamp.
    setRaw (p, "soundLow2", 40);
    // Indexes start at 0, so 2 is Sound 3. Each Sound has two slots, at twice its index and the
    // one after: Sound 3 shows slots 4 and 5.
    e.selectSound (2);
    EXPECT_EQ (p.getEditSound(), 2);
    EXPECT_EQ (e.lowKey->slider.getValue(), 40.0);
    EXPECT_EQ (e.displays[0]->slotIndex, 4);
    EXPECT_EQ (e.displays[1]->slotIndex, 5);
    EXPECT_TRUE (e.soundSelect[2]->lampLit);
    EXPECT_FALSE (e.soundSelect[0]->lampLit);

    // Oscillator 2: the per-oscillator knobs move their B parameters only.
    e.selectOscillator (1);
    EXPECT_TRUE (e.osc2->lampLit);
    EXPECT_FALSE (e.osc1->lampLit);
    const float tuneA = raw (p, "tuneA");
    // The synchronous notification makes the slider pass its value on before setValue returns, so
    // both parameters can be read straight away without draining messages.
    e.tune->slider.setValue (e.tune->slider.getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (raw (p, "tuneA"), tuneA);
    EXPECT_EQ (raw (p, "tuneB"), (float) e.tune->slider.getMaximum());
}

TEST (QuillonEditor, PresetFilesSaveUnderTheirExtensionAndAFailedLoadChangesNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    ScratchFolder scratch;
    int asked = 0;
    std::function<void()> pending;
    // Replaces the question to the user. It keeps the continuation instead of running it, so the
    // test can look at the file between the question and the answer; pending stays empty until the
    // editor has asked.
    e.confirmReplace = [&] (const juce::File&, std::function<void()> proceed) {
        ++asked;
        pending = proceed;
    };

    setRaw (p, "filterFreq", 1234);
    // The chosen extension is replaced, not added to: song.txt is saved as song.quillon. The
    // existence check must use that final name, otherwise choosing song.txt again would overwrite
    // the preset without asking.
    e.savePresetChosen (scratch.folder.getChildFile ("song.txt"));
    EXPECT_TRUE (scratch.folder.getChildFile ("song.quillon").existsAsFile());
    EXPECT_FALSE (scratch.folder.getChildFile ("song.txt").exists());
    EXPECT_EQ (p.getPresetName(), "song");
    EXPECT_EQ (e.lcd.getText(), "SONG");
    EXPECT_EQ (asked, 0);

    // song.txt again: song.quillon exists now, so the user is asked first.
    const auto saved = scratch.folder.getChildFile ("song.quillon");
    // Marker text in place of the preset makes any write visible, including one that would put
    // back the same preset data.
    saved.replaceWithText ("keep me");
    e.savePresetChosen (scratch.folder.getChildFile ("song.txt"));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (saved.loadFileAsString(), "keep me") << "nothing written before the answer";
    // Answers yes. The preset is written now, with filterFreq still at 1234, and this is the file
    // loaded at the end of the test.
    pending();
    EXPECT_NE (saved.loadFileAsString(), "keep me");

    // A failed save shows ERR until the next tick.
    e.savePresetChosen (saved.getChildFile ("inside-a-file.quillon"));
    EXPECT_EQ (e.lcd.getText(), "ERR");
    e.timerCallback();
    EXPECT_EQ (e.lcd.getText(), "SONG");

    // A damaged file changes nothing: the display, and the state byte for
    // byte, stay as they were.
    const auto before = stateOf (p);
    const auto damaged = scratch.folder.getChildFile ("Broken Bell.quillon");
    // The file exists and has the right extension, so only its content can be the reason it is
    // refused.
    damaged.replaceWithText ("PK\x03\x04 not an archive");
    e.openPresetFile (damaged);
    EXPECT_EQ (e.lcd.getText(), "SONG");
    EXPECT_EQ (stateOf (p), before);
    EXPECT_EQ (p.getPresetName(), "song");

    // A good load brings the values and the name back.
    setRaw (p, "filterFreq", 500);
    e.openPresetFile (saved);
    EXPECT_NEAR (raw (p, "filterFreq"), 1234.0f, 1.0f);
    EXPECT_EQ (p.getPresetName(), "song");
    EXPECT_EQ (e.lcd.getText(), "SONG");
}

TEST (QuillonEditor, ExportWritesAWaveUnderItsExtensionAndAsksBeforeReplacing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    ScratchFolder scratch;
    int asked = 0;
    // Answers yes at once, unlike the preset test's version: here only the number of questions
    // matters, not what the file holds between question and answer.
    e.confirmReplace = [&] (const juce::File&, std::function<void()> proceed) {
        ++asked;
        proceed();
    };
    juce::String message;
    // Puts a wave into slot 0 so that there is something to export. It is an ASSERT because the
    // file checks below mean nothing without it.
    ASSERT_TRUE (rig.processor.generateTranswave (0, 7, 8, 256, message, -1));
    e.exportWaveChosen (scratch.folder.getChildFile ("pad.aif"), 0);
    EXPECT_TRUE (scratch.folder.getChildFile ("pad.wav").existsAsFile());
    EXPECT_FALSE (scratch.folder.getChildFile ("pad.aif").exists());
    EXPECT_EQ (asked, 0);
    // pad.aiff and pad.aif both end as pad.wav, so this second export meets the first one's file.
    // The question therefore depends on the final name, not on the one chosen.
    e.exportWaveChosen (scratch.folder.getChildFile ("pad.aiff"), 0);
    EXPECT_EQ (asked, 1) << "pad.wav exists by then";

    // The dialog starts at Wavetable<slot>.wav in Documents/Quillon/Samples,
    // or in Documents while that folder does not exist: never in a folder
    // that is not there.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The expected folder depends on the machine running the test, so it is worked out here in the
    // same way instead of being fixed.
    const auto samples = documents.getChildFile ("Quillon/Samples");
    for (int slot : { 0, 3, 7 })
        EXPECT_EQ (QuillonAudioProcessorEditor::exportStartFile (slot),
                   (samples.isDirectory() ? samples : documents).getChildFile ("Wavetable" + juce::String (slot) + ".wav"))
            << slot;

    // An empty slot reports through the status and writes nothing.
    e.exportWaveChosen (scratch.folder.getChildFile ("none.wav"), 3);
    EXPECT_FALSE (scratch.folder.getChildFile ("none.wav").exists());
    EXPECT_TRUE (e.statusText.isNotEmpty());
}

// Menu results are passed in as item numbers together with the slot they act on. The return value
// says whether the number was recognized: 4242 belongs to no item and gives false.
TEST (QuillonEditor, SlotMenuItemsActOnTheSlotAndItsSettings)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    // Must come before the generating item below, which reads genFrames: the new wave has 64
    // frames because of this step. Its cycle length comes from cycleSizeB, the setting that goes
    // with slot 1.
    EXPECT_TRUE (e.handleSlotMenuResult (9203, 1));
    EXPECT_EQ (raw (p, "genFrames"), 64.0f);
    EXPECT_TRUE (e.handleSlotMenuResult (9100, 1));
    EXPECT_TRUE (p.isSlotLoaded (1));
    EXPECT_EQ (p.getSlotNumFrames (1), 64);
    EXPECT_EQ (p.getSlotCycle (1), (int) raw (p, "cycleSizeB"));
    const float before = raw (p, "genUnpitched");
    // A toggle, so the check is against the value read just before and does not depend on the
    // default.
    EXPECT_TRUE (e.handleSlotMenuResult (9110, 1));
    EXPECT_NE (raw (p, "genUnpitched"), before);
    EXPECT_FALSE (e.handleSlotMenuResult (4242, 1));

    // A menu left open when the editor goes answers nobody.
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    rig.editor->showSlotMenu (0);
    rig.editor->showRandomPresetMenu();
    // JUCE expects the processor to be told before its editor is destroyed; the editor's base
    // destructor asserts that it is no longer the active one. From the reset on, the reference e
    // dangles, and only p may be used.
    rig.processor.editorBeingDeleted (rig.editor.get());
    rig.editor.reset();
    // Delivers whatever the two open menus still have queued, now that the editor is gone. Slot 0
    // staying empty shows that no menu answer reached the processor.
    drainMessages();
    EXPECT_FALSE (p.isSlotLoaded (0));
}

// Every wave of the folder heads the slot menu; a folder of thousands of
// waves lists them all, and none takes the number of "Load from file..."
// (9000) or of a generator item.
TEST (QuillonEditor, SlotMenuListsEveryWaveOfTheFolder)
{
    // Covers an empty folder, a small one, several hundred files, and 9001, where numbering the
    // waves by plain index would reach 9000 and clash with the fixed item.
    for (const int count : { 0, 2, 600, 9001 })
    {
        ScratchFolder scratch;
        // Padding to four digits makes names sort in number order up to w9000. The files are
        // empty, so the listing can go by name only and never by reading a wave.
        for (int i = 0; i < count; ++i)
            scratch.folder.getChildFile ("w" + juce::String (i).paddedLeft ('0', 4) + ".wav").create();
        scratch.folder.getChildFile ("notes.txt").create();
        juce::PopupMenu menu;
        const auto files = QuillonAudioProcessorEditor::addWaveFileItems (menu, scratch.folder);
        menu.addItem (9000, "Load from file...");

        int waveItems = 0, loads = 0;
        bool inOrder = true;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                continue;
            EXPECT_TRUE (item.isEnabled) << item.text;
            // A wave that had been given 9000 would be counted here, leaving waveItems one short
            // and loads at 2, so a clash fails both counts.
            if (item.itemID == 9000)
            {
                ++loads;
                continue;
            }
            // waveItems is the index of the wave expected next, so number and text are checked
            // against the same file. If the menu had more items than files, the array's
            // bounds-checked access would return an empty File and the comparison would fail
            // instead of reading past the end.
            inOrder = inOrder && item.itemID == brvl_quillon::slotMenuWaveItem (waveItems)
                      && item.text == files[waveItems].getFileNameWithoutExtension();
            ++waveItems;
        }
        EXPECT_EQ (files.size(), count);
        EXPECT_EQ (waveItems, count);
        EXPECT_EQ (loads, 1) << "no wave took its number";
        EXPECT_TRUE (inOrder) << count;
        if (count == 2)
            EXPECT_TRUE (files == scratch.folder.findChildFiles (juce::File::findFiles, false, "*.wav"));
    }
}

TEST (QuillonEditor, CurveButtonsAndPressesSetThePoints)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    // Curve index 1 belongs to the B points. Curve A's parameters have no letter, as in
    // evoPoint_00, and the point number always has two digits.
    auto& curve = *rig.editor->curves[1];
    auto& p = rig.processor;
    auto point = [&] (int i) { return raw (p, "evoPointB_" + juce::String (i).paddedLeft ('0', 2)); };

    // 32 points span 0 to 1 with both ends included, so the divisor is 31: point 0 is 0 and point
    // 31 is exactly 1.
    curve.setRamp();
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (point (i), (float) i / 31.0f, 0.001f) << i;
    curve.setFlat();
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (point (i), 0.5f, 0.001f) << i;

    const auto plot = curve.plotArea();
    // Both coordinates are outside the plot and are held to its edges: left means point 0, above
    // means 1.0. The next press does the same at the opposite corner, point 31 at 0.0.
    curve.setPointFromMouse ({ (int) plot.getX() - 30, (int) plot.getY() - 5 });
    EXPECT_NEAR (point (0), 1.0f, 0.001f) << "left of and above the plot: point 0 at the top";
    curve.setPointFromMouse ({ (int) plot.getRight() + 30, (int) plot.getBottom() + 5 });
    EXPECT_NEAR (point (31), 0.0f, 0.001f);
    EXPECT_NEAR (point (15), 0.5f, 0.001f) << "the other points stay";
    EXPECT_NEAR (raw (p, "evoPoint_00"), 0.0f, 0.001f) << "curve A is untouched";

    // With no size there is no plot area to divide by, so the press must be dropped. Point 0 keeps
    // the 1.0 set above; a press taken at the origin could have moved it.
    curve.setSize (0, 0);
    curve.setPointFromMouse ({ 0, 0 });
    EXPECT_NEAR (point (0), 1.0f, 0.001f) << "no plot, no press";
}

// The sections lie at their design places times width / 1300, each edge
// rounded on its own to the nearest pixel, halves to even; the display
// shows the preset name's first four characters in capitals.
TEST (QuillonEditor, SectionsTakeTheirScaledPlacesAndTheDisplayTheNamesFirstFour)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    struct Place
    {
        const char* title;
        int x, y, w, h;
    };
    const Place places[] = {
        { "GLOBAL", 10, 24, 66, 108 },           { "PRESET", 80, 24, 100, 108 },
        { "EDIT / ON  VOICE", 184, 24, 164, 108 }, { "EDIT / ON  OSC", 352, 24, 138, 108 },
        { "OSC PITCH", 494, 24, 236, 108 },      { "GLIDE", 734, 24, 68, 108 },
        { "OSC ENVELOPE", 806, 24, 354, 108 },   { "OSC AMPLITUDE", 1164, 24, 124, 108 },
        { "GLOBAL EFFECTS", 10, 140, 180, 108 }, { "GLOBAL REVERB", 191, 140, 124, 108 },
        { "OSC WAVE", 316, 140, 124, 108 },      { "VOICE FILTER", 441, 140, 414, 108 },
        { "OSC MODULATION (LFO)", 856, 140, 180, 108 }, { "TEMPO", 1037, 140, 68, 108 },
        { "GLOBAL KEYBOARD", 1106, 140, 180, 108 }, { "GLOBAL ARPEGGIATOR", 10, 256, 246, 96 },
        { "VOICE NOISE", 260, 256, 236, 96 },    { "TRANSWAVE ENV", 500, 256, 260, 96 },
        { "REALTIME  CONTROL", 764, 256, 526, 96 }, { "TRANSWAVES", 10, 360, 1280, 348 },
    };
    // At half size 191 x 0.5 = 95.5 goes to 96 and 197 x 0.5 (the REVERB
    // knob) to 98, not 99.
    const auto even = [] (int v) { return v % 2 == 0 ? v / 2 : (v % 4 == 1 ? (v - 1) / 2 : (v + 1) / 2); };
    for (int width : { 1300, 650 })
    {
        SCOPED_TRACE (width);
        // The factor is the design's 714 / 1300, so the window keeps its shape: 1300 gives 714 and
        // 650 gives 357.
        e.setSize (width, juce::roundToInt ((float) width * 0.54923075f));
        // Equal counts together with finding every title below mean that no panel is missing from
        // the table.
        ASSERT_EQ (e.panels.size(), std::size (places));
        for (const auto& place : places)
        {
            const auto panel = std::find_if (e.panels.begin(), e.panels.end(),
                                             [&] (const auto& p) { return p->title == place.title; });
            ASSERT_NE (panel, e.panels.end()) << place.title;
            // The expectation rounds x, y, width and height separately; the right edge is not
            // rounded. VOICE FILTER at 441 with width 414 becomes 220 and 207.
            const auto expected = width == 1300 ? juce::Rectangle<int> (place.x, place.y, place.w, place.h)
                                                : juce::Rectangle<int> (even (place.x), even (place.y),
                                                                        even (place.w), even (place.h));
            EXPECT_EQ ((*panel)->getBounds(), expected) << place.title;
        }
        const auto reverb = e.findKnob ("REVERB")->getBounds();
        EXPECT_EQ (reverb, width == 1300 ? juce::Rectangle<int> (197, 158, 56, 68) : juce::Rectangle<int> (98, 79, 28, 34));
    }

    // A name shorter than four characters is shown whole, without padding: "ab" reads AB. The
    // display follows a name set on the processor only at the next tick.
    for (const auto& [name, shown] : { std::pair<const char*, const char*> { "ab", "AB" }, { "Bell pad", "BELL" },
                                       { "", "QLLN" } })
    {
        rig.processor.setPresetName (name);
        e.timerCallback();
        EXPECT_EQ (e.lcd.getText(), juce::String (shown)) << name;
    }
}

TEST (QuillonEditor, TakesDroppedPresetsOnly)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    ScratchFolder scratch;
    // One preset among the dragged files is enough for the drag to be accepted, and its extension
    // is matched without regard to case.
    EXPECT_FALSE (e.isInterestedInFileDrag ({ "/x/a.wav", "/x/b.aif" }));
    EXPECT_TRUE (e.isInterestedInFileDrag ({ "/x/a.wav", "/x/b.QUILLON" }));

    setRaw (rig.processor, "filterFreq", 777);
    const auto preset = scratch.folder.getChildFile ("b.QUILLON");
    ASSERT_TRUE (rig.processor.savePresetFile (preset));
    // Changed after saving, so 777 can return only through the drop.
    setRaw (rig.processor, "filterFreq", 5000);
    // The wave comes first in the list and was never created on disk, so the drop has to pass over
    // it and go on to the preset.
    e.filesDropped ({ scratch.folder.getChildFile ("a.wav").getFullPathName(), preset.getFullPathName() }, 0, 0);
    EXPECT_NEAR (raw (rig.processor, "filterFreq"), 777.0f, 1.0f);
    EXPECT_EQ (rig.processor.getPresetName(), "b");
}

TEST (QuillonEditor, DrawsAFullPanelAndOpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    juce::String message;
    ASSERT_TRUE (rig.processor.generateTranswave (0, 11, 8, 256, message, -1));
    auto& e = *rig.editor;
    EXPECT_EQ (e.panels.size(), 20u);
    // The fourth envelope knob is left out because it is the one that a page may leave without a
    // parameter. Any other visible knob must be bound, or turning it would do nothing.
    for (auto& k : e.knobs)
        if (k->isVisible() && k.get() != e.envKnobs[3])
            EXPECT_TRUE (k->isBound()) << k->caption.getText();

    // The snapshot has one pixel for each unit of the editor, so bounds in editor coordinates can
    // be used directly as pixel positions.
    const auto image = e.createComponentSnapshot (e.getLocalBounds());
    auto brightIn = [&] (juce::Rectangle<int> area) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.6f;
        return count;
    };
    // The reduced area leaves out 4 pixels at each side and 16 at top and bottom, so that mainly
    // the wave's own drawing is counted. The same limit of 200 separates the filled slot from the
    // empty one.
    EXPECT_GT (brightIn (e.displays[0]->getBounds().reduced (4, 16)), 200) << "slot 1's wave";
    EXPECT_LT (brightIn (e.displays[1]->getBounds().reduced (4, 16)), 200) << "slot 2 is empty";
    EXPECT_GT (brightIn (e.randomButtonArea()), 10) << "the RANDOM pill";
    expectFullSizeViewShows ("plugin.quillon");
}

// The big lettering beside the five realtime knobs ("Qu", "I", "LL", "O",
// "N") ends where the next knob begins: no knob's ring lies over a letter,
// at any window size.
TEST (QuillonEditor, TheRealtimeLetteringLiesClearOfTheKnobs)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    for (int width : { 900, 1300, 1400, 2600 })
    {
        SCOPED_TRACE (width);
        e.setSize (width, juce::roundToInt ((float) width * 0.54923075f));
        std::vector<brvl_quillon::QlKnob*> row;
        for (int j = 0; j < 5; ++j)
            row.push_back (e.findKnob ({}, j));
        // Not one of the five, but the last letter stands to its left; adding it stretches the
        // band far enough to take that letter in.
        row.push_back (e.findKnob ("N DEST"));
        std::vector<juce::Rectangle<float>> rings;
        juce::Rectangle<int> band;
        for (auto* knob : row)
        {
            ASSERT_NE (knob, nullptr);
            // Marks that are not text are taken as the knob's ring. They are recorded in the
            // slider's coordinates, so the slider's place in the knob and the knob's place in the
            // editor are added to compare them with glyphs of the whole window.
            for (const auto& m : brimvale::test::paintMarks (knob->slider))
                if (! m.glyph)
                    rings.push_back (m.area + (knob->slider.getPosition() + knob->getPosition()).toFloat());
            band = band.isEmpty() ? knob->getBounds() : band.getUnion (knob->getBounds());
        }
        int letters = 0;
        // Separates the lettering from the captions in the same band. The limit grows with the
        // window: 10 pixels at 1300, 20 at 2600.
        const float tall = 10.0f * (float) width / 1300.0f;
        for (const auto& glyph : brimvale::test::glyphAreas (brimvale::test::paintMarks (e)))
            if (band.toFloat().contains (glyph.getCentre()) && glyph.getHeight() > tall)
            {
                ++letters;
                for (const auto& ring : rings)
                    EXPECT_FALSE (glyph.intersects (ring.expanded (1.0f))) << glyph.toString() << " " << ring.toString();
            }
        // Q, u, I, L, L, O and N. Without this count the test would pass even if the filter above
        // let no glyph through and no overlap was ever checked.
        EXPECT_EQ (letters, 7) << "Qu I LL O N";
    }
}

// The Random Preset menu's items 9500 to 9508 roll a preset of their kind
// with a fresh seed, make Sound 1 the edited one (its slots on the displays,
// its lamp) and show the rolled name; other ids change nothing.
TEST (QuillonEditor, ARandomPresetChoiceRollsItsKindAndEditsSoundOne)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    const juce::StringArray kinds { "Pad", "Bass", "Lead", "Pluck", "Keys", "Bell", "Evolving Texture", "Arpeggio" };
    // "Random <kind> <seed's low 16 bits>", the roller's note after it when it has one.
    const auto kindOf = [&kinds] (const juce::String& name) -> juce::String {
        for (const auto& kind : kinds)
        {
            const auto head = "Random " + kind + " ";
            if (! name.startsWith (head))
                continue;
            const auto number = name.substring (head.length()).upToFirstOccurrenceOf (" ", false, false);
            if (number.containsOnly ("0123456789") && number.getIntValue() <= 65535)
                return kind;
        }
        return {};
    };

    // Starts from Sound 3 with a marker in the status, so that an ignored id can be told from one
    // that rolls a preset or moves the edited Sound.
    e.selectSound (2);
    e.statusText = "before";
    const auto name = p.getPresetName();
    // The numbers just below and just above the range, and 0, which JUCE menus return when they
    // are dismissed without a choice.
    for (const int outside : { 9499, 9509, 0 })
    {
        e.handleRandomPresetResult (outside);
        EXPECT_EQ (e.statusText, "before") << outside;
        EXPECT_EQ (p.getEditSound(), 2) << outside;
        EXPECT_EQ (p.getPresetName(), name) << outside;
    }

    for (int k = 0; k <= 8; ++k)
    {
        SCOPED_TRACE (k);
        // Repeated in each round because every roll moves editing back to Sound 1; without it only
        // the first round would show that move.
        e.selectSound (2);
        // Cleared before each roll, because the arpeggio round leaves it on. The check below wants
        // it on for that kind and off for the others, so the roll itself has to switch it on.
        setRaw (p, "arpOn", 0.0f);
        e.handleRandomPresetResult (9500 + k);
        const auto kind = kindOf (e.statusText);
        if (k < 8)
            EXPECT_EQ (kind, kinds[k]) << e.statusText;
        else
            EXPECT_TRUE (kind.isNotEmpty()) << "Surprise Me rolls one of the eight: " << e.statusText;
        // The status begins with the preset's name and may go on with the roller's note, so only
        // the beginning is compared.
        EXPECT_TRUE (e.statusText.startsWith (p.getPresetName())) << e.statusText;
        EXPECT_EQ (raw (p, "arpOn") >= 0.5f, kind == "Arpeggio");
        EXPECT_EQ (p.getEditSound(), 0);
        EXPECT_EQ (e.displays[0]->slotIndex, 0);
        EXPECT_EQ (e.displays[1]->slotIndex, 1);
        EXPECT_TRUE (e.soundSelect[0]->lampLit);
        EXPECT_FALSE (e.soundSelect[2]->lampLit);
    }
}
