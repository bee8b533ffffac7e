// Starwell's own window: the header that shrinks with narrow windows, the
// board that always spans the visible width, the section cards and their
// labels, the look's sizes, the name field, Randomise, the file actions and the patch
// built from a ".starwell" file.

#include "GuiTestSupport.h"
#include "hosted/starwell/StarwellEditor.h"
#include "hosted/starwell/StarwellLookAndFeel.h"
#include "hosted/starwell/StarwellProcessor.h"
#include "hosted/starwell/StarwellRandom.h"
#include "hosted/starwell/StarwellSections.h"

#include <map>
#include <set>
#include <thread>

using namespace brimvale::test;
using namespace brvl_starwell::starwell;

// Both helpers are called directly, with no editor or processor built: shortParamLabel turns a
// full parameter name into the text for a small control, and paramTooltip gives the full name with
// its range.
TEST (StarwellEditor, ShortLabelsAndTooltips)
{
    // Where a section prefix matches, it is dropped and the remaining words are abbreviated: "Osc
    // 2 Level Aftertouch" loses "Osc 2" and becomes "Lvl AT". The first row keeps its "Osc1"
    // because nothing is stripped there.
    const std::pair<const char*, const char*> cases[] = {
        { "Osc1 Mod Knob Wh Mix", "Osc1 Wheel Mix" },  // no prefix of the list matches
        { "Filter Resonance", "Reso" },
        { "Osc 2 Level Aftertouch", "Lvl AT" },
        { "Comb Filter Frequency", "Freq" },
        { "Noise Level", "Lvl" },
        { "Special Filter Velocity Tracking", "Vel Trk" },
        { "Env 1 Hardness Intensity", "Hard Int" },
    };
    for (const auto& [name, label] : cases)
        EXPECT_EQ (shortParamLabel (name), label) << name;

    // Both results are asserted non-negative before they are used as subscripts, since a negative
    // index would read outside starwellParamTable.
    const int fine = starwellParamIndex (4), level = starwellParamIndex (5);
    ASSERT_GE (fine, 0);
    ASSERT_GE (level, 0);
    // A signed range shows a plus on its upper bound, an unsigned one does not. Two spaces
    // separate the name from the range in both.
    EXPECT_TRUE (paramTooltip (starwellParamTable[fine]).endsWith ("  (-64 to +63)"));
    EXPECT_EQ (paramTooltip (starwellParamTable[level]), "Osc1 Mix Level  (0 to 127)");
}

TEST (StarwellEditor, LookSizesFontsAndKnobArcs)
{
    // The font does not simply scale with the label: a height of 10 gives 12, a height of 40 gives
    // only 24.
    StarwellLookAndFeel look;
    juce::Label label;
    label.setSize (50, 10);
    EXPECT_EQ (look.getLabelFont (label).getHeight(), 12.0f);
    label.setSize (50, 40);
    EXPECT_EQ (look.getLabelFont (label).getHeight(), 24.0f);
    juce::TextButton button;
    EXPECT_EQ (look.getTextButtonFont (button, 30).getHeight(), 17.0f);
    juce::ComboBox box;
    box.setSize (80, 22);
    EXPECT_EQ (look.getComboBoxFont (box).getHeight(), 14.0f);

    // In an area 20 wide and 60 high the narrow side decides: the radius 8 stays within half of
    // 20. The arc then runs one line width further in, 8 - 2.5 = 5.5.
    const auto k = StarwellLookAndFeel::knobGeometry (0, 0, 20, 60);
    EXPECT_FLOAT_EQ (k.radius, 8.0f);
    EXPECT_FLOAT_EQ (k.lineWidth, 2.5f);
    EXPECT_FLOAT_EQ (k.arcRadius, 5.5f);

    // The sweep covers 1.6 pi. Its midpoint (1.2 + 2.8) / 2 = 2.0 pi points straight up, as JUCE
    // measures arc angles clockwise from twelve o'clock.
    const float start = 1.2f * juce::MathConstants<float>::pi, end = 2.8f * juce::MathConstants<float>::pi;
    const float middle = 2.0f * juce::MathConstants<float>::pi;
    // With the last argument true the arc grows from the middle towards the value, so 0 covers
    // start to middle and 1 covers middle to end. With it false the arc grows from the start,
    // whatever the value.
    const auto left = StarwellLookAndFeel::valueArc (start, end, 0.0f, true);
    const auto right = StarwellLookAndFeel::valueArc (start, end, 1.0f, true);
    EXPECT_FLOAT_EQ (left.getStart(), start);
    EXPECT_FLOAT_EQ (left.getEnd(), middle);
    EXPECT_FLOAT_EQ (right.getStart(), middle);
    EXPECT_FLOAT_EQ (right.getEnd(), end);
    EXPECT_FLOAT_EQ (StarwellLookAndFeel::valueArc (start, end, 0.5f, false).getStart(), start);
    // The second flag is true in both calls, so the difference in colour comes from the first one
    // alone.
    EXPECT_EQ (StarwellLookAndFeel::valueArcColour (true, true), juce::Colour (0xff00ffff));
    EXPECT_EQ (StarwellLookAndFeel::valueArcColour (false, true), juce::Colour (0xff72ffe0));
}

// A card's title is its accent lightened a third of the way to white, each
// channel 255 - (255 - c) x 2/3 truncated: for the four accents of the cards.
TEST (StarwellEditor, ACardsTitleIsItsAccentAThirdOfTheWayToWhite)
{
    // paintStarwellCard returns nothing, so the title's colour is caught on its way to the
    // renderer. The log keeps just the latest solid fill, which makes the test depend on the title
    // being the last thing the card paints in a solid colour.
    struct ColourLog : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void setFill (const juce::FillType& fill) override
        {
            // Gradient and image fills are passed over, so they cannot replace the remembered
            // solid colour.
            if (fill.isColour())
                last = fill.colour;
            // The base class still needs the fill, or the card would be drawn with whatever fill
            // was set before.
            juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
        }
        juce::Colour last;
    };
    // The first row is the one that tells truncation from rounding: 251.67 must give 251 (fb),
    // where rounding would give 252 (fc). In the second row 234.33 gives 234 (ea) either way.
    const struct
    {
        juce::uint32 accent, title;
    } cases[] = {
        { 0xff6ffaff, 0xff9ffbff }, // 250 becomes 251.67
        { 0xff72ffe0, 0xffa1ffea }, // 224 becomes 234.33
        { 0xff9fe4ff, 0xffbfedff },
        { 0xffb4d8ff, 0xffcde5ff },
    };
    for (const auto& c : cases)
    {
        // Each case gets its own image and log, so a colour left from the previous accent cannot
        // pass for this one's title.
        juce::Image image (juce::Image::ARGB, 200, 80, true);
        ColourLog log (image);
        {
            // The Graphics object refers to the log without owning it, and the inner scope ends
            // its use before the log is read.
            juce::Graphics g (log);
            paintStarwellCard (g, { 0, 0, 200, 80 }, juce::Colour (c.accent), "Oscillators", 0);
        }
        EXPECT_EQ (log.last.getARGB(), c.title) << std::hex << c.accent;
    }
}

// Builds the section cards straight from the parameter state, without an editor, then looks at
// their control count, columns, headings and kinds of widget.
TEST (StarwellEditor, SectionsTakeEveryParameterButEight)
{
    // Declared before the sections and so destroyed after them, which keeps the parameter state
    // they were built from alive for as long as they are.
    StarwellProcessor processor;
    const auto sections = buildStarwellSections (processor.apvts);
    // Asserted rather than expected, because sections[0] and sections[7] are used further down.
    ASSERT_EQ (sections.size(), 8u);
    int controls = 0;
    for (auto& s : sections)
        controls += s->getNumControls();
    // A parameter added to the table must either get a control or be counted among the eight left
    // out, or this total no longer fits.
    EXPECT_EQ (controls, starwellParamCount - 8);

    auto& osc = *sections[0];
    EXPECT_EQ (osc.getTitle(), "Oscillator");
    osc.layoutSection();
    EXPECT_EQ (osc.headingsOf (0), juce::StringArray ({ "Tone", "Pitch", "Mix", "Pulse Width", "Sync", "More" }));
    // One separator stands between each pair of neighbouring headings: six headings, five
    // separators.
    EXPECT_EQ (osc.separatorsOf (0), 5);
    // Every column is as tall as the tallest, so switching keeps the cards below in place.
    const int height = osc.getHeight();
    // The chooser's ids start at 1, because a JUCE combo box keeps 0 for "nothing selected", while
    // columns count from 0: id 3 is column 2. The synchronous notification makes the switch happen
    // before the next line reads it.
    osc.getColumnChooser()->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (osc.getCurrentColumn(), 2);
    EXPECT_EQ (osc.getHeight(), height);
    // Only the chosen column's controls may show, so the count has to lie strictly between none
    // and all of them.
    int visible = 0;
    for (int i = 0; i < osc.getNumControls(); ++i)
        visible += osc.getControl (i).isVisible() ? 1 : 0;
    EXPECT_GT (visible, 0);
    EXPECT_LT (visible, osc.getNumControls());

    auto& fx = *sections[7];
    fx.layoutSection();
    for (int column = 0; column < 9; ++column)
        EXPECT_TRUE (fx.headingsOf (column).isEmpty()) << column;

    // Choices get a box, amounts a knob that knows its kind.
    bool sawBox = false, sawVolume = false;
    for (auto& s : sections)
        for (int i = 0; i < s->getNumControls(); ++i)
        {
            auto& c = s->getControl (i);
            // Both flags gather over all sections: one box and one volume knob anywhere are
            // enough. A knob without the "isVolume" property reads as false, since a missing
            // property is a void var.
            sawBox = sawBox || c.getBox() != nullptr;
            if (auto* knob = c.getSlider(); knob != nullptr && (bool) knob->getProperties()["isVolume"])
                sawVolume = true;
        }
    EXPECT_TRUE (sawBox);
    EXPECT_TRUE (sawVolume);
}

TEST (StarwellEditor, ListsDrawTheirTextAtTheListsOwnSize)
{
    StarwellProcessor processor;
    StarwellLookAndFeel look;
    const auto sections = buildStarwellSections (processor.apvts);
    bool sawLongChoice = false;
    for (auto& s : sections)
    {
        // The sections have no parent here to inherit a look from, so it is set by hand, and
        // before the layout so that sizes and fonts come from it.
        s->setLookAndFeel (&look);
        s->layoutSection();
        for (int i = 0; i < s->getNumControls(); ++i)
        {
            auto& c = s->getControl (i);
            // The label takes the top of the control, 30 pixels at most, and the box sits 4 below
            // it with 4 free on either side. A control 80 wide and 60 high has its box at (4, 34),
            // 72 wide and 20 high.
            const int w = c.getWidth(), h = c.getHeight(), top = juce::jmin (h, 30);
            if (w == 0)
                continue; // a column not shown
            if (auto* box = c.getBox())
            {
                EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (4, top + 4, w - 8, 20)) << c.getLabel();
                // A list's text is drawn at the list's own size: "Program
                // Only", squeezed to no less than 70 % of its width as a
                // label may be, fits the box's text area whole.
                for (int item = 0; item < box->getNumItems(); ++item)
                    if (box->getItemText (item) == "Program Only")
                    {
                        // A JUCE combo box shows its text in a Label child and offers no accessor
                        // for it, so the label is looked up among the children.
                        juce::Label* text = nullptr;
                        for (auto* child : box->getChildren())
                            if (auto* l = dynamic_cast<juce::Label*> (child))
                                text = l;
                        ASSERT_NE (text, nullptr);
                        const auto area = text->getBorderSize().subtractedFrom (text->getLocalBounds());
                        // 0.7 is the narrowest squeeze allowed: a text area 70 wide can hold a
                        // string that measures up to 100 at full width.
                        EXPECT_LE (look.getLabelFont (*text).getStringWidthFloat ("Program Only") * 0.7f,
                                   (float) area.getWidth());
                        // Without this flag the test would pass with nothing measured if no list
                        // contained "Program Only" any more.
                        sawLongChoice = true;
                    }
            }
        }
        // setLookAndFeel does not take ownership, so each section lets go of the local look once
        // it has been checked.
        s->setLookAndFeel (nullptr);
    }
    EXPECT_TRUE (sawLongChoice);
}

TEST (StarwellEditor, HeaderAndBoardFollowTheWindowWidth)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    StarwellProcessor processor;
    auto editor = std::make_unique<StarwellEditor> (processor);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 700);
    EXPECT_TRUE (editor->hintsShown());
    EXPECT_EQ (editor->getCharacterBox().getText(), "Pad");

    // Limits wide enough to contain each size the loop sets, from 660 to 2000 across and 700 high.
    editor->setResizeLimits (400, 300, 3600, 2200);
    // The header halves at 660 but stays at 1.0 for both 1300 and 2000, so extra width does not
    // enlarge it. The board has no such stop and keeps scaling with the visible width.
    for (const auto& [width, scale] : { std::pair<int, float> { 660, 0.5f }, { 1300, 1.0f }, { 2000, 1.0f } })
    {
        editor->setSize (width, 700);
        float sx = 0.0f;
        const auto t = editor->getHeader().getTransform();
        // mat00 is the horizontal scale factor of a JUCE AffineTransform.
        sx = t.mat00;
        EXPECT_FLOAT_EQ (sx, scale) << width;
        // The visible width is used instead of the window's, as a vertical scroll bar takes some
        // of it. The board is laid out 1680 wide, so 840 visible pixels give a scale of 0.5.
        const int v = editor->getViewport().getMaximumVisibleWidth();
        EXPECT_FLOAT_EQ (editor->getBoard().getTransform().mat00, (float) v / 1680.0f) << width;
        // The viewport scrolls by the height of the component it views, which therefore has to
        // match the board after scaling: a board 2000 high at scale 0.5 needs 1000.
        EXPECT_EQ (editor->getViewport().getViewedComponent()->getHeight(),
                   juce::roundToInt ((float) editor->getBoardHeight() * (float) v / 1680.0f));
    }
}

// The board stacks its cards in three columns 546 wide at x 10, 566 and
// 1122, 10 apart: each card, in table order and the keyboard last, goes to
// the column that ends highest (the lower-numbered one on a tie).
TEST (StarwellEditor, BoardPutsEachCardUnderTheShortestColumn)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    StarwellProcessor processor;
    StarwellEditor editor (processor);
    // Collected in the order the layout places them, since the loop below replays that placement
    // card by card. Sections without controls would get no card.
    std::vector<juce::Component*> cards;
    for (const auto& s : editor.getSections())
        if (s->getNumControls() > 0)
            cards.push_back (s.get());
    juce::Component* keyboard = nullptr;
    // The keyboard is not one of the sections, so it is found by its type among the board's
    // children.
    for (auto* child : editor.getBoard().getChildren())
        if (dynamic_cast<KeyboardCard*> (child) != nullptr)
            keyboard = child;
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->getHeight(), 138);
    cards.push_back (keyboard);
    ASSERT_EQ (cards.size(), 9u);

    // Holds the y at which the next card of each column would start. All three begin at the top
    // margin of 10.
    int bottom[3] = { 10, 10, 10 };
    for (size_t i = 0; i < cards.size(); ++i)
    {
        const auto b = cards[i]->getBounds();
        // 556 is a column's width plus the gap, 546 + 10, so x 566 gives column 1. The division
        // rounds down, which is why the assertion also compares the exact x: 600 would give column
        // 1 too, but is not 566. It also keeps the index within bottom.
        const int column = (b.getX() - 10) / 556;
        ASSERT_TRUE (column >= 0 && column < 3 && b.getX() == 10 + 556 * column) << i << ": " << b.toString();
        EXPECT_EQ (b.getWidth(), 546) << i;
        EXPECT_EQ (b.getY(), bottom[column]) << i;
        // Columns to the left must end strictly lower on the board than this card's top, the
        // others may tie. With all three at 10 the first card therefore has to be in column 0, as
        // column 1 would require bottom[0] to exceed 10.
        for (int other = 0; other < 3; ++other)
            if (other < column)
                EXPECT_GT (bottom[other], b.getY()) << i << " could have gone to column " << other;
            else
                EXPECT_GE (bottom[other], b.getY()) << i << " could have gone to column " << other;
        bottom[column] = b.getBottom() + 10;
    }
    // Each bottom already includes the gap of 10 after its last card, so the board's height ends
    // with that margin.
    const int tallest = juce::jmax (bottom[0], juce::jmax (bottom[1], bottom[2]));
    EXPECT_EQ (editor.getBoardHeight(), tallest);
    // getBounds ignores the component's transform, so the size is the unscaled 1680 at whatever
    // width the window has.
    EXPECT_EQ (editor.getBoard().getBounds(), juce::Rectangle<int> (0, 0, 1680, tallest));
}

// The Mod slider is the wheel in steps of 1/127: each value it takes reaches
// the engine as that controller value in the next block, the top as 127.
TEST (StarwellEditor, ModSliderPlaysTheWheelInStepsOfOneOver127)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    StarwellProcessor processor;
    StarwellEditor editor (processor);
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    // Both ends and their neighbours are tried, and 0 comes last to show that the wheel also
    // returns from the top.
    for (const int value : { 1, 64, 126, 127, 0 })
    {
        // The synchronous notification runs the slider's callback at once, so editorModWheel can
        // be read on the next line.
        editor.getModSlider().setValue (value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor.editorModWheel.load(), (float) value / 127.0f) << value;
        // The MIDI buffer is empty, so no controller message in the block can account for the
        // wheel's new value.
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);
        // Compared exactly, unlike the value above: the engine has to hold the very float that
        // value / 127.0f gives, which is 1.0 for 127.
        EXPECT_EQ (processor.getEngine().wheel, (float) value / 127.0f) << value;
    }
}

TEST (StarwellEditor, HeaderWidgetsCarryTheirHints)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    StarwellProcessor processor;
    StarwellEditor editor (processor);
    // The hint texts as the header shows them, spelling and all; every other widget has none.
    const std::map<juce::String, juce::String> expected {
        { "characterBox", "The character to generate. Super Random, at the bottom of the list, randomises every "
                          "parameter with only the guards needed to keep the result audible." },
        { "modSlider", "The mod wheel (MIDI CC1). Drag it here when you are not playing from a controller that has "
                       "one - it reaches the same modulation routings either way. Change Osc Pitch Wheels to "
                       "activate" },
        { "dcSpeedSlider", "How fast DC Block cancels an offset. Slow (left) isclick-free, fast (right) is quicker but "
                           "occasionallyclacky." },
        { "dcBlockButton", "Removes any DC offset from the output with a leaky integrator, so offsets from asymmetric "
                           "waves, distortion or the feedback lines cannot stack up and eat headroom. Switch it off "
                           "only if you want the output exactly as the voice path leaves it." },
    };
    std::map<juce::String, juce::String> shown;
    int withoutHint = 0;
    for (auto* child : editor.getHeader().getChildren())
    {
        // A child that is no SettableTooltipClient counts as one without a hint, just like a
        // client whose tooltip is empty.
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (child);
        const auto tip = client != nullptr ? client->getTooltip() : juce::String();
        if (tip.isEmpty())
        {
            ++withoutHint;
            continue;
        }
        // A hint on any widget not recognised below is filed under "other", a key the expected map
        // lacks, so the comparison fails.
        juce::String which = "other";
        // The Mod slider has to be recognised before the general slider test, which would
        // otherwise file it as "dcSpeedSlider".
        if (child == &editor.getCharacterBox())
            which = "characterBox";
        else if (child == &editor.getModSlider())
            which = "modSlider";
        else if (dynamic_cast<juce::Slider*> (child) != nullptr)
            which = "dcSpeedSlider";
        else if (auto* b = dynamic_cast<juce::ToggleButton*> (child); b != nullptr && b->getButtonText() == "DC Block")
            which = "dcBlockButton";
        shown[which] = tip;
    }
    EXPECT_EQ (shown, expected);
    // With the four hinted widgets this fixes the header at twelve children, so a widget added
    // there changes either this count or the map.
    EXPECT_EQ (withoutHint, 8);
}

TEST (StarwellEditor, NameFieldAndPostedPatchChanges)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    StarwellProcessor processor;
    auto editor = std::make_unique<StarwellEditor> (processor);
    EXPECT_EQ (editor->getNameEditor().getText(), "Init");

    editor->getNameEditor().setText ("Glass", juce::dontSendNotification);
    // setText was told not to notify, so the Return key's callback is called directly to hand the
    // name to the processor.
    editor->getNameEditor().onReturnKey();
    EXPECT_EQ (processor.getPatchName(), "Glass");
    // An empty name is not kept: the field falls back to "Init".
    editor->getNameEditor().setText ("", juce::dontSendNotification);
    editor->getNameEditor().onReturnKey();
    EXPECT_EQ (editor->getNameEditor().getText(), "Init");

    // A state restored on the host's thread reaches the field only through the message queue.
    StarwellProcessor other;
    other.setPatchName ("From The Host");
    juce::MemoryBlock state;
    other.getStateInformation (state);
    // The thread is joined before anything is checked. The processor has its new name by then, but
    // this thread has not yet run its message queue, so the field still shows the old one.
    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_EQ (processor.getPatchName(), "From The Host");
    EXPECT_EQ (editor->getNameEditor().getText(), "Init");
    drainMessages();
    EXPECT_EQ (editor->getNameEditor().getText(), "From The Host");

    // A notice posted just before the editor closes finds nothing.
    processor.setPatchName ("Late");
    // The notice for "Late" is still queued when the editor goes, so draining the queue delivers
    // it with no editor left. "After" is then posted with none open at all.
    editor.reset();
    drainMessages();
    processor.setPatchName ("After");
    drainMessages();
    // There is no value to compare: reaching this line without a crash is the result.
    SUCCEED();
}

TEST (StarwellEditor, SavingUnderAnotherExtensionAsksAgainBeforeReplacing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    TemporaryFolder temp;
    StarwellProcessor processor;
    StarwellEditor editor (processor);
    const auto existing = temp.folder.getChildFile ("x.starwell");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    std::vector<juce::File> asked;
    bool answer = false;
    // Stands in for the question box by noting the file and replying at once. It captures by
    // reference, so changing `answer` later changes the reply.
    auto ask = [&] (const juce::File& f, std::function<void (bool)> reply) {
        asked.push_back (f);
        reply (answer);
    };
    // The chooser was shown x.txt, but the patch goes to x.starwell, a file the user has not
    // agreed to replace. That is the file the question must name, and a refusal must leave both
    // names untouched.
    editor.saveChosenFile (temp.folder.getChildFile ("x.txt"), ask);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0], existing);
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_FALSE (temp.folder.getChildFile ("x.txt").exists());

    answer = true;
    editor.saveChosenFile (temp.folder.getChildFile ("x.txt"), ask);
    EXPECT_EQ (asked.size(), 2u);
    EXPECT_TRUE (existing.loadFileAsString().contains ("STARWELL"));

    // The name the chooser showed itself, or a new file, is written at once.
    editor.saveChosenFile (existing, ask);
    // "fresh" gets the extension added, and as no fresh.starwell exists yet there is nothing to
    // ask. The count stays at the two questions from before.
    editor.saveChosenFile (temp.folder.getChildFile ("fresh"), ask);
    EXPECT_EQ (asked.size(), 2u);
    EXPECT_TRUE (temp.folder.getChildFile ("fresh.starwell").existsAsFile());
}

TEST (StarwellEditor, StarwellFileOpenedAsAPatch)
{
    BRIMVALE_NEEDS_DISPLAY ("the patch editor builds the version");
    EditorRig rig;
    auto& e = rig.e();

    StarwellProcessor source;
    source.setPatchName ("Night Bass");
    const auto good = rig.temp.folder.getChildFile ("Night Bass.starwell");
    ASSERT_TRUE (source.savePatchFile (good));
    ASSERT_TRUE (e.buildPatchVersion ("starwell", good, true));
    EXPECT_EQ (rig.p().findModuleOfType ("plugin.starwell.output") > 0, true);
    EXPECT_GT (rig.p().findModuleOfType ("io.audioOut"), 0);

    // Taken after the good file was built, so the comparison at the end shows that a failed build
    // leaves that patch in place.
    const auto before = rig.signature();
    const auto broken = rig.temp.folder.getChildFile ("Broken.starwell");
    // The text breaks off inside the PARAM tag, so it cannot be parsed as XML.
    ASSERT_TRUE (broken.replaceWithText ("<STARWELL><PARAM id=\"Osc1Type\" value=\"1\"/"));
    {
        CapturedAlerts alerts;
        EXPECT_FALSE (e.buildPatchVersion ("starwell", broken, true));
        ASSERT_EQ (alerts.alerts.size(), 1u);
        EXPECT_EQ (alerts.alerts.front().message, "That preset could not be read.");
    }
    EXPECT_EQ (rig.signature(), before);
}

TEST (StarwellEditor, OpensInTheCardsFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.starwell", 100, 100);
    ASSERT_GT (card, 0);
    // The module was added to the patch directly, so the canvas has to rebuild before it has a
    // card to open.
    e.canvas.rebuildCards();
    e.setSize (1600, 1100);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    // Every seventh pixel in both directions is enough to tell a painted editor from a blank area,
    // at about a 49th of the reads.
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u);
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

// The Randomise button follows the character box: a character builds that
// kind and names it after it ("Anything" picks a recipe at random and always
// ends its name in "Bass"), "Super Random" takes the randomise-everything
// path with its own adjective-noun names. The name field shows the new name.
TEST (StarwellEditor, RandomiseFollowsTheChosenCharacter)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    // The first words each path can give, from one fixed seed.
    std::set<juce::String> kindWords, superWords;
    // Each name maker has its own generator with a fixed seed, so the two word sets are the same
    // on every run and do not depend on each other's draws.
    juce::Random a (1), b (2);
    for (int draw = 0; draw < 400; ++draw)
    {
        kindWords.insert (makeStarwellKindName (0, a).upToFirstOccurrenceOf (" ", false, false));
        superWords.insert (makeStarwellSuperRandomName (b).upToFirstOccurrenceOf (" ", false, false));
    }
    // If the sets shared a word, a name's first word could not show which path had made it.
    for (const auto& w : kindWords)
        ASSERT_EQ (superWords.count (w), 0u) << w;

    StarwellProcessor processor;
    StarwellEditor editor (processor);
    EXPECT_EQ (editor.getCharacterBox().getText(), "Pad");
    juce::TextButton* randomiseButton = nullptr;
    for (auto* child : editor.getHeader().getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Randomise")
            randomiseButton = b;
    ASSERT_NE (randomiseButton, nullptr);

    struct Case
    {
        const char* character;
        const char* lastWord; // nullptr: an adjective-noun name
    };
    // "Pad" comes first because the box already shows it, so the default is tried without a
    // selection. "Bass" after "Super Random" shows that the button returns to the named kinds.
    for (const auto c : { Case { "Pad", "Pad" }, Case { "Anything", "Bass" }, Case { "Super Random", nullptr },
                          Case { "Bass", "Bass" } })
    {
        if (juce::String (c.character) != editor.getCharacterBox().getText())
            for (int i = 0; i < editor.getCharacterBox().getNumItems(); ++i)
                if (editor.getCharacterBox().getItemText (i) == c.character)
                    editor.getCharacterBox().setSelectedItemIndex (i);
        // Stops the test if the list has no such item, since the box would then keep the previous
        // character.
        ASSERT_EQ (editor.getCharacterBox().getText(), c.character);
        // triggerClick posts the click as a message, so nothing has been randomised until the
        // queue is drained.
        randomiseButton->triggerClick();
        drainMessages();

        const auto name = processor.getPatchName();
        EXPECT_EQ (editor.getNameEditor().getText(), name) << c.character;
        const auto first = name.upToFirstOccurrenceOf (" ", false, false);
        const auto last = name.fromLastOccurrenceOf (" ", false, false);
        if (c.lastWord != nullptr)
        {
            // kindWords was gathered from kind 0 alone, so this also requires the other characters
            // to take their first words from the same pool.
            EXPECT_EQ (kindWords.count (first), 1u) << c.character << ": " << name;
            EXPECT_EQ (last, c.lastWord) << c.character << ": " << name;
        }
        else
            EXPECT_EQ (superWords.count (first), 1u) << c.character << ": " << name;
    }
}
