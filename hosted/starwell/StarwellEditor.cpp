/*
 * Builds the Starwell window: a fixed header strip above a scrolling board of parameter sections
 * and a keyboard. Everything is laid out once at design size, the header by hand and the board in
 * three columns, and resized() then only scales the two. Header actions go to the processor, and
 * the patch name is read back from it after a change so that the field shows what the processor
 * holds. File choosers, name updates and warnings are asynchronous, so callbacks that need the
 * editor hold a SafePointer and do nothing once it is gone.
 */
#include "hosted/starwell/StarwellEditor.h"

#include "hosted/starwell/StarwellRandom.h"

namespace brvl_starwell::starwell
{
namespace
{
// Design widths before scaling. The header's last control ends at 1210 + 70 = 1280, and the
// board's third column ends at 10 + 2 * 556 + 546 = 1668, so controls or columns that move past
// these need the widths changed too.
constexpr int boardWidth = 1680, headerWidth = 1280;
const juce::Colour paleText (0xffe4f8ff), valueText (0xffcbffff), tick (0xff6ffaff);

void styleHeaderSlider (juce::Slider& s, int boxWidth)
{
    // The false passed with the text box style leaves the box editable, so a value can be typed as
    // well as dragged.
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, boxWidth, 20);
    s.setColour (juce::Slider::textBoxTextColourId, valueText);
    s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    s.setColour (juce::Slider::trackColourId, tick);
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff1c7fb3));
    s.setColour (juce::Slider::thumbColourId, valueText);
}

void styleToggle (juce::ToggleButton& b)
{
    b.setColour (juce::ToggleButton::textColourId, paleText);
    b.setColour (juce::ToggleButton::tickColourId, tick);
}

void styleHeaderLabel (juce::Label& l, const juce::String& text, float size)
{
    l.setText (text, juce::dontSendNotification);
    l.setFont (juce::Font (size));
    l.setColour (juce::Label::textColourId, paleText);
    // Right-aligned so that the text sits close to the slider that follows it.
    l.setJustificationType (juce::Justification::centredRight);
}

void warn (const juce::String& title, const juce::File& file)
{
    // Returns at once and leaves the message box open, so the message thread is not held up.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, file.getFullPathName());
}
} // namespace

StarwellEditor::StarwellEditor (StarwellProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lookAndFeel);
    // The false keeps ownership of content with the editor; the viewport must not delete it. Only
    // the vertical scroll bar is enabled, because resized() fits the board to the visible width.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    content.addAndMakeVisible (board);

    buildHeader();
    // Sections are added hidden. layoutBoard() shows those that have controls.
    sections = buildStarwellSections (processor.apvts);
    for (auto& s : sections)
        board.addChildComponent (*s);
    keyboardCard = std::make_unique<KeyboardCard> ("Keyboard", processor.keyboardState, juce::Colour (0xffb4d8ff));
    board.addAndMakeVisible (*keyboardCard);
    layoutBoard();

    // The processor may announce a restored state on the host's thread: the
    // editor is touched only from a posted call, and not at all once gone.
    processor.setOnPatchChanged ([safe = juce::Component::SafePointer<StarwellEditor> (this)] {
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->refreshPatchName();
        });
    });
    refreshPatchName();

    setResizable (true, true);
    setResizeLimits (820, 480, 3600, 2200);
    // Comes last because it triggers resized(), which needs the header built and the boardHeight
    // that layoutBoard() works out.
    setSize (1200, 700);
}

StarwellEditor::~StarwellEditor()
{
    // The processor goes on after the editor closes, so its callback is withdrawn first. The
    // look-and-feel is detached before it is destroyed, as JUCE requires.
    processor.setOnPatchChanged ({});
    setLookAndFeel (nullptr);
    chooser.reset();
    hintWindow.reset();
}

// Positions are in the header's own 1280 by 30 space; resized() shrinks the strip as a whole, so
// no control is moved for a narrow window.
void StarwellEditor::buildHeader()
{
    addAndMakeVisible (header);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &titleLabel, &nameEditor, &loadButton, &saveButton, &characterBox, &randomiseButton, &modLabel,
             &modSlider, &dcSpeedLabel, &dcSpeedSlider, &dcBlockButton, &hintsButton })
        header.addAndMakeVisible (*c);

    titleLabel.setText ("STARWELL", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (23.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, valueText);
    titleLabel.setBounds (0, 0, 132, 30);

    nameEditor.setFont (juce::Font (13.0f));
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setBounds (140, 1, 180, 28);
    // Giving up the focus raises onFocusLost as well, so Return commits twice, the second time
    // with the name that the first commit read back.
    nameEditor.onReturnKey = [this] {
        commitName();
        nameEditor.giveAwayKeyboardFocus();
    };
    nameEditor.onFocusLost = [this] { commitName(); };

    loadButton.setBounds (326, 0, 58, 30);
    loadButton.onClick = [this] {
        launchChooser ("Load a Starwell patch",
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       &StarwellEditor::loadChosenFile);
    };
    saveButton.setBounds (388, 0, 58, 30);
    saveButton.onClick = [this] {
        launchChooser ("Save Starwell patch",
                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting,
                       [] (StarwellEditor& e, const juce::File& f) { e.saveChosenFile (f); });
    };

    // Item ids start at 1 because a ComboBox uses 0 for no selection. Id 16 is therefore the item
    // at index 15, and randomise() works with the index.
    characterBox.addItemList (starwellRandomKinds(), 1);
    characterBox.setSelectedId (16, juce::dontSendNotification);
    characterBox.setBounds (462, 0, 150, 30);
    characterBox.setTooltip ("The character to generate. Super Random, at the bottom of the list, randomises every "
                             "parameter with only the guards needed to keep the result audible.");
    randomiseButton.setBounds (616, 0, 92, 30);
    randomiseButton.onClick = [this] { randomise(); };

    styleHeaderLabel (modLabel, "Mod", 11.0f);
    modLabel.setBounds (724, 0, 46, 30);
    styleHeaderSlider (modSlider, 36);
    modSlider.setRange (0.0, 127.0, 1.0);
    // Set without notification, so opening the editor does not write to the processor's wheel
    // value.
    modSlider.setValue (0.0, juce::dontSendNotification);
    modSlider.setBounds (774, 0, 130, 30);
    modSlider.setTooltip ("The mod wheel (MIDI CC1). Drag it here when you are not playing from a controller that has "
                          "one - it reaches the same modulation routings either way. Change Osc Pitch Wheels to "
                          "activate");
    modSlider.onValueChange = [this] {
        // Scales the MIDI range to 0 to 1: 127 gives 1 and 64 gives about 0.504.
        processor.editorModWheel.store (juce::jlimit (0.0f, 1.0f, (float) modSlider.getValue() / 127.0f));
    };

    styleHeaderLabel (dcSpeedLabel, "Vel", 7.0f);
    dcSpeedLabel.setBounds (904, 0, 44, 30);
    styleHeaderSlider (dcSpeedSlider, 44);
    dcSpeedSlider.setBounds (952, 0, 150, 30);
    dcSpeedSlider.setTooltip ("How fast DC Block cancels an offset. Slow (left) isclick-free, fast (right) is quicker "
                              "but occasionallyclacky.");
    // Without the parameter the slider is shown but drives nothing. With it, the attachment also
    // supplies the slider's range, which is why none is set here.
    if (processor.apvts.getParameter ("DCSpeed") != nullptr)
        dcSpeedAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.apvts, "DCSpeed", dcSpeedSlider);

    styleToggle (dcBlockButton);
    dcBlockButton.setBounds (1112, 0, 92, 30);
    dcBlockButton.setTooltip ("Removes any DC offset from the output with a leaky integrator, so offsets from "
                              "asymmetric waves, distortion or the feedback lines cannot stack up and eat headroom. "
                              "Switch it off only if you want the output exactly as the voice path leaves it.");
    if (processor.apvts.getParameter ("DCBlock") != nullptr)
        dcBlockAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.apvts, "DCBlock", dcBlockButton);

    styleToggle (hintsButton);
    hintsButton.setBounds (1210, 0, 70, 30);
    // Setting the state silently does not run onClick, so updateHintWindow() is called by hand
    // below to match the button.
    hintsButton.setToggleState (true, juce::dontSendNotification);
    hintsButton.onClick = [this] { updateHintWindow(); };
    updateHintWindow();
}

void StarwellEditor::launchChooser (const juce::String& title, int flags,
                                    std::function<void (StarwellEditor&, const juce::File&)> completion)
{
    // A chooser still open is replaced; its answer, or one that comes after
    // the editor closed, reaches nothing.
    chooser = std::make_unique<juce::FileChooser> (title, juce::File(), "*.starwell");
    chooser->launchAsync (flags, [safe = juce::Component::SafePointer<StarwellEditor> (this),
                                  completion] (const juce::FileChooser& fc) {
        if (safe != nullptr)
            completion (*safe, fc.getResult());
    });
}

void StarwellEditor::commitName()
{
    processor.setPatchName (nameEditor.getText());
    // An emptied field shows the name the processor chose for it.
    refreshPatchName();
}

void StarwellEditor::refreshPatchName()
{
    // No notification, so showing the name is not taken for an edit of it.
    nameEditor.setText (processor.getPatchName(), juce::dontSendNotification);
}

void StarwellEditor::updateHintWindow()
{
    // Hints appear only while a TooltipWindow exists, here after 600 ms of hovering. The null test
    // keeps a repeated call from replacing a window that is already there.
    if (hintsButton.getToggleState() && hintWindow == nullptr)
        hintWindow = std::make_unique<juce::TooltipWindow> (this, 600);
    else if (! hintsButton.getToggleState())
        hintWindow.reset();
}

void StarwellEditor::loadChosenFile (const juce::File& file)
{
    // An empty file means the chooser was cancelled, which is no error and gets no warning.
    if (file == juce::File())
        return;
    if (! processor.loadPatchFile (file))
        warn ("Could not read that patch", file);
}

void StarwellEditor::saveChosenFile (const juce::File& file, const brimvale::plugins::OverwriteQuestion& ask)
{
    // The chooser's own question covered the name it showed; a file that
    // only the corrected extension names is asked about once more.
    brimvale::plugins::completePresetFileChoice (
        file, "starwell",
        [safe = juce::Component::SafePointer<StarwellEditor> (this)] (const juce::File& target) {
            // The answer may come after the editor has closed; then nothing is written and no
            // warning appears.
            if (safe != nullptr && ! safe->processor.savePatchFile (target))
                warn ("Could not write that patch", target);
        },
        ask);
}

void StarwellEditor::randomise()
{
    const int i = characterBox.getSelectedItemIndex();
    juce::String name;
    // Every index below starwellSuperRandomKind is a named character. With nothing selected the
    // index is -1, which jmax turns into kind 0.
    if (i < starwellSuperRandomKind)
    {
        const int kind = juce::jmax (i, 0);
        randomiseStarwellByKind (processor.apvts, kind, random);
        name = makeStarwellKindName (kind, random);
    }
    else
    {
        randomiseStarwellEverything (processor.apvts, random);
        name = makeStarwellSuperRandomName (random);
    }
    // Parameters come first and the name last, so whatever name the processor held during the
    // change is replaced by the generated one.
    processor.setPatchName (name);
    refreshPatchName();
}

void StarwellEditor::layoutBoard()
{
    int nextY[3] = { 10, 10, 10 };
    // Puts each card in the column that is shortest so far, the leftmost on a tie. Cards of height
    // 200, 100 and 150 fill the three columns and leave nextY at 220, 120 and 170, so the fourth
    // goes to column 1 at x 566, y 120.
    auto place = [&nextY] (juce::Component& c, int height) {
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (nextY[i] < nextY[k])
                k = i;
        c.setBounds (10 + 556 * k, nextY[k], 546, height);
        nextY[k] += height + 10;
    };
    for (auto& s : sections)
    {
        // An empty section stays hidden and takes up no place in a column.
        if (s->getNumControls() == 0)
            continue;
        s->layoutSection();
        s->setVisible (true);
        place (*s, s->getPreferredHeight());
    }
    if (keyboardCard != nullptr)
        place (*keyboardCard, 138);
    // The tallest column decides. Its nextY already includes the gap of 10 below the last card,
    // which becomes the bottom margin.
    boardHeight = juce::jmax (10, juce::jmax (nextY[0], juce::jmax (nextY[1], nextY[2])));
    board.setBounds (0, 0, boardWidth, boardHeight);
}

void StarwellEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    const int a = juce::jmax (1, w - 20);
    // The header shrinks but does not grow: a window 820 wide leaves 800, so the scale is 800 /
    // 1280 = 0.625, while from 1300 upwards it stays 1.
    const float s = a >= headerWidth ? 1.0f : (float) a / (float) headerWidth;
    header.setBounds (10, 8, headerWidth, 30);
    header.setTransform (juce::AffineTransform::scale (s));
    viewport.setBounds (2, 48, juce::jmax (0, w - 4), juce::jmax (0, h - 50));
    // The visible width leaves out a scroll bar that is showing, so the board is not hidden behind
    // it.
    const int v = viewport.getMaximumVisibleWidth();
    const float f = (float) v / (float) boardWidth;
    board.setTransform (juce::AffineTransform::scale (f));
    // A transform leaves the board's own bounds unscaled, so content takes the scaled size for the
    // viewport to scroll over. A visible width of 840 gives f = 0.5, and a board 3000 high then
    // scrolls over 1500.
    content.setSize (v, juce::roundToInt ((float) boardHeight * f));
}

void StarwellEditor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The gradient starts at 46, the lower edge of the header band that is painted over it next;
    // the band's last row, 45, carries the bright line.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d8fc4), 0.0f, 46.0f, juce::Colour (0xff1577a8), 0.0f,
                                             (float) h, false));
    g.fillAll();
    g.setColour (juce::Colour (0xff10618f));
    g.fillRect (0, 0, w, 46);
    if (w > 0)
    {
        g.setColour (juce::Colour (0xcc6ffaff));
        g.fillRect (0, 45, w, 1);
    }
}
} // namespace brvl_starwell::starwell
