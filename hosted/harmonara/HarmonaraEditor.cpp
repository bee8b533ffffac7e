/*
 * Lays out and wires one set of controls that serves two sound sources. Choosing a source rebinds
 * the shared knobs and boxes to the parameters with the prefix "s1_" or "s2_", then points the
 * envelope curve at the same source; choosing a paint bus also opens that bus's envelope page. The
 * preset menu and the arrows share one factory index, and file dialogs finish in callbacks that
 * first check that the editor still exists. A timer redraws the bars and picks up a changed sound
 * name. Painting takes some positions from the button bounds, so it relies on the layout having
 * run.
 */
#include "hosted/harmonara/HarmonaraEditor.h"

#include "hosted/harmonara/HarmonaraSounds.h"

namespace brvl_harmonara
{
namespace
{
// The arrows wrap at this number, while the menu takes its entries from getFactorySoundNames, so
// the two have to agree.
constexpr int numFactorySounds = 20;

// Gives an empty File when the documents folder is not an existing directory, so the file dialogs
// are not pointed at a path that is not there.
juce::File documentsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return folder.isDirectory() ? folder : juce::File();
}
} // namespace

// The caller owns the returned editor.
juce::AudioProcessorEditor* createHarmonaraEditor (HarmonaraProcessor& processor)
{
    return new HarmonaraEditor (processor);
}

HarmonaraEditor::HarmonaraEditor (HarmonaraProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), random (juce::Random::getSystemRandom().nextInt64())
{
    setLookAndFeel (&lookAndFeel);

    const juce::Colour accent (hmui::colours::accent), text (hmui::colours::text);
    for (auto* b : { &presetsButton, &previousButton, &nextButton, &sourceButtons[0], &sourceButtons[1], &resetButton })
        b->setColour (juce::TextButton::buttonOnColourId, accent);
    for (auto& b : vowelButtons)
        b.setColour (juce::TextButton::buttonOnColourId, accent);
    drawLevelsButton.setColour (juce::TextButton::buttonOnColourId, text.darker (0.2f));
    for (int n = 0; n < 4; ++n)
    {
        // A bus has one colour throughout: its paint button here, its envelope page button below
        // and its curve in selectEnvelope all take entry n of the same table.
        busButtons[n].setColour (juce::TextButton::buttonOnColourId, juce::Colour (hmui::colours::bus[n]));
        busButtons[n].setTooltip ("Paint harmonics onto envelope bus " + juce::String (n + 1));
        envelopePageButtons[n].setColour (juce::TextButton::buttonOnColourId, juce::Colour (hmui::colours::bus[n]));
    }
    // Pages 4 to 6 are Amp, Filter and Pitch, which belong to no bus and so share a neutral
    // colour.
    for (int k = 4; k < 7; ++k)
        envelopePageButtons[k].setColour (juce::TextButton::buttonOnColourId, text.darker (0.15f));
    // The paint buttons form no radio group; selectPaintBus moves the light from one to another by
    // hand.
    drawLevelsButton.setToggleState (true, juce::dontSendNotification);

    masterKnob.attachTo (processor.getValueTreeState(), "masterGain");
    masterKnob.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // All three lists must be filled before their attachments are made, because an attachment
    // selects an item at once. Only the LFO shape is attached here; the other two boxes depend on
    // the source and are attached in selectSource.
    harmModeBox.addItemList ({ "All", "Odd", "Even", "Octave", "Fifth" }, 1);
    slopeBox.addItemList ({ "12 dB/oct", "24 dB/oct" }, 1);
    lfoShapeBox.addItemList ({ "Triangle", "Saw", "Square", "Random" }, 1);
    lfoShapeAttachment = std::make_unique<ComboAttachment> (processor.getValueTreeState(), "lfoShape", lfoShapeBox);

    auto& state = processor.getValueTreeState();
    // The knob starts on band 2 and is moved to another band by bindBandWidthKnob when the formant
    // view reports a selection.
    bandWidthKnob.attachTo (state, "dftBand2_q");
    lfoRateKnob.attachTo (state, "lfoRate");
    lfoDelayKnob.attachTo (state, "lfoDelay");
    lfoVibratoKnob.attachTo (state, "lfoVibrato");
    lfoTremoloKnob.attachTo (state, "lfoTremolo");
    lfoFilterKnob.attachTo (state, "lfoFilterMod");

    presetsButton.onClick = [this] { showPresetMenu(); };
    previousButton.onClick = [this] { showPreviousFactorySound(); };
    nextButton.onClick = [this] { showNextFactorySound(); };
    // The index is captured by value, since the loop variable is gone by the time a click arrives.
    for (int s = 0; s < 2; ++s)
        sourceButtons[s].onClick = [this, s] { selectSource (s); };
    drawLevelsButton.onClick = [this] { selectPaintBus (-1); };
    for (int b = 0; b < 4; ++b)
        busButtons[b].onClick = [this, b] { selectPaintBus (b); };
    // Reads currentSource at the moment of the click, so the button follows the source switch
    // without being wired again.
    resetButton.onClick = [this] {
        processor.resetSource (currentSource);
        harmonicBars.repaint();
    };
    for (int k = 0; k < 7; ++k)
        envelopePageButtons[k].onClick = [this, k] { selectEnvelope (k); };
    formantView.onBandSelected = [this] (int band) { bindBandWidthKnob (band); };
    // The sixth button, "Flat", passes 5, which applyVowel takes as no vowel and answers by only
    // clearing the bands.
    for (int k = 0; k < 6; ++k)
        vowelButtons[k].onClick = [this, k] { applyVowel (k); };

    // The list type is spelled out because the controls are of different classes and the compiler
    // cannot deduce a common pointer type from them.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &presetsButton, &previousButton, &nextButton, &sourceButtons[0], &sourceButtons[1], &masterKnob,
             &harmonicBars, &drawLevelsButton, &busButtons[0], &busButtons[1], &busButtons[2], &busButtons[3],
             &resetButton, &harmModeBox, &tiltKnob, &levelKnob, &detuneKnob, &envelopeCurve,
             &envelopePageButtons[0], &envelopePageButtons[1], &envelopePageButtons[2], &envelopePageButtons[3],
             &envelopePageButtons[4], &envelopePageButtons[5], &envelopePageButtons[6], &cutoffKnob, &resonanceKnob,
             &envAmountKnob, &pitchDepthKnob, &slopeBox, &formantView, &vowelButtons[0], &vowelButtons[1],
             &vowelButtons[2], &vowelButtons[3], &vowelButtons[4], &vowelButtons[5], &bandWidthKnob, &lfoShapeBox,
             &lfoRateKnob, &lfoDelayKnob, &lfoVibratoKnob, &lfoTremoloKnob, &lfoFilterKnob })
        addAndMakeVisible (c);
    tooltips = std::make_unique<juce::TooltipWindow> (this, 600);

    // Makes the attachments that depend on the source, so until this call the harmonic mode, slope
    // and per-source knobs are unbound.
    selectSource (0);
    selectEnvelope (4);

    setResizable (true, true);
    setResizeLimits (900, 640, 2400, 1600);
    // setSize triggers resized, so it comes after the children have been added and the limits set.
    setSize (1100, 780);
    // 66 ms is about 15 ticks a second.
    startTimer (66);
}

HarmonaraEditor::~HarmonaraEditor()
{
    stopTimer();
    // The look-and-feel is a member and is destroyed before the Component base, which must not be
    // left pointing at it.
    setLookAndFeel (nullptr);
    fileChooser.reset();
}

//==============================================================================
void HarmonaraEditor::resized()
{
    // At the starting size of 1100 x 780 the header takes 50 and the body is 1084 x 714 after its
    // margin.
    auto bounds = getLocalBounds();
    headerArea = bounds.removeFromTop (std::min (50, getHeight()));
    auto body = bounds.reduced (8);

    auto strip = headerArea.reduced (10, 9);
    // Leaves room for the title that paint draws at the left. The rest of the strip is cut from
    // the right, then Presets from the left, and the gap that remains holds the sound name.
    strip.removeFromLeft (180);
    // The strip is only 32 high in a 50-pixel header, so the knob is grown by 8 above and below to
    // 48.
    masterKnob.setBounds (strip.removeFromRight (56).expanded (0, 8));
    strip.removeFromRight (10);
    sourceButtons[1].setBounds (strip.removeFromRight (92));
    strip.removeFromRight (4);
    sourceButtons[0].setBounds (strip.removeFromRight (92));
    strip.removeFromRight (16);
    nextButton.setBounds (strip.removeFromRight (30));
    strip.removeFromRight (4);
    previousButton.setBounds (strip.removeFromRight (30));
    presetsButton.setBounds (strip.removeFromLeft (90));

    const int bodyHeight = body.getHeight();
    // The right column takes 36 percent but at least 330, and never more than the body has. A body
    // of 1084 gives 390; at the minimum window width of 900 the body is 884, 36 percent is 318,
    // and the floor of 330 applies.
    auto right = body.removeFromRight (std::min (std::max (330, body.getWidth() * 36 / 100), body.getWidth()));
    right.removeFromLeft (8);
    auto left = body;
    // Both columns take their share from the full body height saved above: of 714, harmonics get
    // 328 and the formants 414, and the sections under them get what is left after a gap of 8.
    harmonicsArea = left.removeFromTop (bodyHeight * 46 / 100);
    left.removeFromTop (8);
    envelopesArea = left;
    formantArea = right.removeFromTop (bodyHeight * 58 / 100);
    right.removeFromTop (8);
    lfoArea = right;

    // Content starts 28 pixels below the section's top, clear of the heading that paint draws from
    // 6 to 22. Change the two together.
    const auto contentOf = [] (juce::Rectangle<int> section) {
        auto content = section.reduced (10, 8);
        content.removeFromTop (20);
        return content;
    };

    {
        auto content = contentOf (harmonicsArea);
        auto row = content.removeFromTop (28);
        drawLevelsButton.setBounds (row.removeFromLeft (96));
        row.removeFromLeft (6);
        for (auto& b : busButtons)
        {
            b.setBounds (row.removeFromLeft (58));
            row.removeFromLeft (4);
        }
        resetButton.setBounds (row.removeFromRight (64));
        row.removeFromRight (6);
        harmModeBox.setBounds (row.removeFromRight (90));
        content.removeFromTop (6);
        auto column = content.removeFromRight (76);
        const int third = column.getHeight() / 3;
        levelKnob.setBounds (column.removeFromTop (third));
        detuneKnob.setBounds (column.removeFromTop (third));
        // The last knob takes the whole remainder, so pixels lost in dividing by three end up here
        // and not as a gap.
        tiltKnob.setBounds (column);
        content.removeFromRight (6);
        harmonicBars.setBounds (content);
    }
    {
        auto content = contentOf (envelopesArea);
        auto row = content.removeFromTop (28);
        const int cell = content.getWidth() / 7;
        for (auto& b : envelopePageButtons)
            b.setBounds (row.removeFromLeft (cell).reduced (2, 0));
        content.removeFromTop (6);
        auto knobs = content.removeFromBottom (74);
        const int s = content.getWidth() / 5;
        cutoffKnob.setBounds (knobs.removeFromLeft (s));
        resonanceKnob.setBounds (knobs.removeFromLeft (s));
        envAmountKnob.setBounds (knobs.removeFromLeft (s));
        // A combo box would look stretched in a 74-pixel cell, so it is held at 26 high and
        // centred, with 6 pixels free on either side.
        slopeBox.setBounds (knobs.removeFromLeft (s).withSizeKeepingCentre (s - 12, 26));
        pitchDepthKnob.setBounds (knobs);
        content.removeFromBottom (6);
        envelopeCurve.setBounds (content);
    }
    {
        auto content = contentOf (formantArea);
        auto row = content.removeFromTop (28);
        const int cell = content.getWidth() / 6;
        for (auto& b : vowelButtons)
            b.setBounds (row.removeFromLeft (cell).reduced (2, 0));
        content.removeFromTop (6);
        auto column = content.removeFromRight (74);
        bandWidthKnob.setBounds (column.withSizeKeepingCentre (74, 90));
        content.removeFromRight (4);
        formantView.setBounds (content);
    }
    {
        auto content = contentOf (lfoArea);
        lfoShapeBox.setBounds (content.removeFromTop (26).removeFromLeft (130));
        content.removeFromTop (6);
        const int cell = content.getWidth() / 5;
        // Caps the knob row at 90 pixels and centres it, so a tall window adds space around the
        // knobs instead of enlarging them.
        auto knobs = content.withSizeKeepingCentre (content.getWidth(), std::min (90, content.getHeight()));
        for (auto* k : { &lfoRateKnob, &lfoDelayKnob, &lfoVibratoKnob, &lfoTremoloKnob, &lfoFilterKnob })
            k->setBounds (knobs.removeFromLeft (cell));
    }
}

void HarmonaraEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (hmui::colours::window));
    g.setColour (juce::Colour (hmui::colours::panel));
    for (const auto& area : { harmonicsArea, envelopesArea, formantArea, lfoArea })
        g.fillRoundedRectangle (area.toFloat(), 8.0f);
    g.setColour (juce::Colour (hmui::colours::panel).darker (0.3f));
    g.fillRect (headerArea);

    g.setColour (juce::Colour (hmui::colours::accent));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText ("Harmonara",
                juce::Rectangle<int> (headerArea.getX() + 14, headerArea.getY(),
                                      std::min (std::max (0, getWidth() - 28), 170), headerArea.getHeight()),
                juce::Justification::centredLeft, true);

    // The name plate fills the gap between two buttons, taken from their current bounds. At width
    // 1100 Presets ends at 280 and the left arrow starts at 756, so the plate runs from 288 to 748
    // and its text from 298 to 738.
    const int l = presetsButton.getRight(), r = previousButton.getX();
    g.setColour (juce::Colour (hmui::colours::window));
    g.fillRoundedRectangle (juce::Rectangle<int> (l + 8, headerArea.getY() + 9, r - l - 16, headerArea.getHeight() - 18)
                                .toFloat(),
                            5.0f);
    g.setColour (juce::Colour (hmui::colours::text));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (processor.getSoundName(),
                juce::Rectangle<int> (l + 18, headerArea.getY() + 9, std::max (0, r - l - 36),
                                      std::max (0, headerArea.getHeight() - 18)),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (hmui::colours::heading));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    const std::pair<juce::Rectangle<int>, const char*> headings[] = {
        { harmonicsArea, "HARMONICS  -  draw the bars; paint them onto a bus to give them its envelope" },
        { envelopesArea, "ENVELOPES  -  drag the points" },
        { formantArea, "FORMANT SHAPE  -  both sources" },
        { lfoArea, "LFO" },
    };
    for (const auto& [s, heading] : headings)
        g.drawText (heading,
                    juce::Rectangle<int> (s.getX() + 12, s.getY() + 6, std::max (0, s.getWidth() - 24),
                                          std::min (std::max (0, s.getHeight() - 12), 16)),
                    juce::Justification::topLeft, true);
}

void HarmonaraEditor::timerCallback()
{
    // The version number stands in for comparing names, and only a change redraws the header.
    // lastSoundNameVersion starts at -1, which makes the first tick count as a change for any
    // other version.
    const int version = processor.getSoundNameVersion();
    if (version != lastSoundNameVersion)
    {
        lastSoundNameVersion = version;
        repaint (headerArea);
    }
    // Redrawn on every tick without a check, so changes to the harmonics that did not come through
    // this editor also show up.
    harmonicBars.repaint();
}

//==============================================================================
void HarmonaraEditor::selectSource (int source)
{
    // Zero is the first source and any other number the second, so currentSource is only ever 0 or
    // 1.
    currentSource = source == 0 ? 0 : 1;
    harmonicBars.source = currentSource;
    sourceButtons[0].setToggleState (currentSource == 0, juce::dontSendNotification);
    sourceButtons[1].setToggleState (currentSource == 1, juce::dontSendNotification);
    const juce::String prefix = currentSource == 0 ? "s1_" : "s2_";
    auto& state = processor.getValueTreeState();
    // The old attachments must go before the new ones are made. A new attachment sets the box to
    // its own parameter's value, and an old one still listening would write that into the source
    // being left: going from "Odd" on source 1 to "Even" on source 2 would turn source 1 to "Even"
    // as well.
    harmModeAttachment.reset();
    slopeAttachment.reset();
    harmModeAttachment = std::make_unique<ComboAttachment> (state, prefix + "harmMode", harmModeBox);
    slopeAttachment = std::make_unique<ComboAttachment> (state, prefix + "slope24", slopeBox);
    tiltKnob.attachTo (state, prefix + "harmTilt");
    levelKnob.attachTo (state, prefix + "level");
    detuneKnob.attachTo (state, prefix + "detune");
    cutoffKnob.attachTo (state, prefix + "cutoff");
    resonanceKnob.attachTo (state, prefix + "resonance");
    envAmountKnob.attachTo (state, prefix + "filtEnvAmount");
    pitchDepthKnob.attachTo (state, prefix + "pitchDepth");
    // Keeps the page but points the curve at the new source, since selectEnvelope builds its ids
    // from currentSource.
    selectEnvelope (envelopePage);
    repaint();
}

void HarmonaraEditor::selectEnvelope (int page)
{
    // Pages 0 to 3 are the buses and 4 to 6 the amplitude, filter and pitch envelopes; anything
    // outside is pulled to the nearest end.
    envelopePage = juce::jlimit (0, 6, page);
    for (int k = 0; k < 7; ++k)
        envelopePageButtons[k].setToggleState (k == envelopePage, juce::dontSendNotification);
    const juce::String prefix = currentSource == 0 ? "s1_" : "s2_";
    const juce::String sourceName = currentSource == 0 ? "Source 1" : "Source 2";
    // Builds a bus's four ids in the order setTarget takes them. Ids count from 0 and titles from
    // 1: on source 1, page 0 edits "s1_grp0_A" and its companions under the title "Harmonic Bus
    // 1".
    const auto busIds = [&prefix] (int b) {
        const juce::String g = prefix + "grp" + juce::String (b) + "_";
        return std::array<juce::String, 4> { g + "A", g + "D", g + "S", g + "R" };
    };
    // Cleared before the branch, so the amplitude, filter and pitch pages keep no buses from an
    // earlier page.
    envelopeCurve.otherBusIds.clear();
    if (envelopePage < 4)
    {
        const auto ids = busIds (envelopePage);
        envelopeCurve.setTarget (ids[0], ids[1], ids[2], ids[3], juce::Colour (hmui::colours::bus[envelopePage]),
                                 sourceName + " - Harmonic Bus " + juce::String (envelopePage + 1));
        // The current bus is left out because it is already the curve's target; the other three go
        // into otherBusIds.
        for (int b = 0; b < 4; ++b)
            if (b != envelopePage)
                envelopeCurve.otherBusIds.push_back (busIds (b));
        return;
    }
    struct Page
    {
        const char* stem;
        juce::uint32 colour;
        const char* title;
    };
    // The order must match the last three page buttons. Page 5 picks entry 1, so on source 2 the
    // first id is "s2_filtA".
    const Page pages[3] = { { "amp", 0xffd8dce3, " - Amplitude" },
                            { "filt", 0xffe0a95a, " - Filter Envelope" },
                            { "pitch", 0xff8fd36a, " - Pitch Envelope" } };
    const auto& pg = pages[envelopePage - 4];
    const juce::String stem = prefix + pg.stem;
    envelopeCurve.setTarget (stem + "A", stem + "D", stem + "S", stem + "R", juce::Colour (pg.colour),
                             sourceName + pg.title);
}

void HarmonaraEditor::selectPaintBus (int bus)
{
    harmonicBars.paintBus = bus < 0 ? -1 : juce::jmin (bus, 3);
    drawLevelsButton.setToggleState (bus < 0, juce::dontSendNotification);
    for (int b = 0; b < 4; ++b)
        busButtons[b].setToggleState (b == bus, juce::dontSendNotification);
    // Painting onto a bus also brings up its envelope. Going back to drawing levels leaves the
    // envelope page as it was.
    if (bus >= 0)
        selectEnvelope (bus);
}

void HarmonaraEditor::bindBandWidthKnob (int band)
{
    // Part 2 of a band is its width; applyVowel below uses 0 for the gain and 1 for the value
    // taken from vowelFormants. The band is held to 0 to 10.
    bandWidthKnob.attachTo (processor.getValueTreeState(), bandParameterId (juce::jlimit (0, 10, band), 2));
}

void HarmonaraEditor::applyVowel (int vowel)
{
    // Every band's gain is cleared first, so nothing of an earlier vowel or hand-drawn shape stays
    // in the result. The bands' other two values are not touched here.
    for (int b = 0; b < numFormantBands; ++b)
        processor.setPlainValue (bandParameterId (b, 0), 0.0f);
    if (vowel < 0 || vowel > 4)
        return;
    // A vowel uses three bands, each with its own gain, falling from 0.8 to 0.45. Each band gets
    // its new formant value while its gain is still 0, and the gain is raised after that.
    const int bands[3] = { 2, 5, 8 };
    const float gains[3] = { 0.8f, 0.65f, 0.45f };
    for (int j = 0; j < 3; ++j)
    {
        processor.setPlainValue (bandParameterId (bands[j], 1), vowelFormants[vowel][j]);
        processor.setPlainValue (bandParameterId (bands[j], 0), gains[j]);
        processor.setPlainValue (bandParameterId (bands[j], 2), 0.8f);
    }
}

//==============================================================================
juce::PopupMenu HarmonaraEditor::createPresetMenu() const
{
    juce::PopupMenu factory, fresh, menu;
    const auto names = getFactorySoundNames();
    // The tick follows factoryIndex, which is -1 until a factory sound has been chosen, so at
    // first no entry is ticked.
    for (int i = 0; i < names.size(); ++i)
        factory.addItem (100 + i, names[i], true, i == factoryIndex);
    const auto categories = getSoundCategories();
    // Ids 200 to 298 leave room for 99 categories before they would run into 299.
    for (int c = 0; c < categories.size(); ++c)
        fresh.addItem (200 + c, categories[c]);
    fresh.addSeparator();
    fresh.addItem (299, "Any Kind");
    menu.addSubMenu ("Factory Sounds", factory);
    menu.addSubMenu ("New Sound", fresh);
    menu.addItem (300, "Init");
    menu.addSeparator();
    menu.addItem (301, "Load Preset...");
    menu.addItem (302, "Save Preset...");
    return menu;
}

void HarmonaraEditor::showPresetMenu()
{
    // The menu returns at once and reports later, when the editor may already be closed; the
    // guarded pointer is null by then and the result is dropped.
    juce::Component::SafePointer<HarmonaraEditor> safe (this);
    createPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetsButton), [safe] (int result) {
        if (safe != nullptr)
            safe->handlePresetMenuResult (result);
    });
}

void HarmonaraEditor::handlePresetMenuResult (int itemId)
{
    // The ranges mirror the ids given out in createPresetMenu. A dismissed menu reports 0, which
    // matches no branch and does nothing.
    if (itemId >= 100 && itemId <= 199)
    {
        // Stored so that the arrows step on from the sound picked here. The other menu actions
        // leave the index alone, so the arrows carry on from the last factory sound.
        factoryIndex = itemId - 100;
        applyFactorySound (processor, factoryIndex);
    }
    else if (itemId >= 200 && itemId <= 298)
        makeNewSound (processor, itemId - 200, (juce::uint32) random.nextInt());
    else if (itemId == 299)
    {
        // Two statements fix the order of the draws, seed first and then category, so the same
        // state of random gives the same sound. As arguments of one call their order would be up
        // to the compiler.
        const auto seed = (juce::uint32) random.nextInt();
        const int category = random.nextInt (numCategories);
        makeNewSound (processor, category, seed);
    }
    else if (itemId == 300)
        processor.presetStore.initialise();
    else if (itemId == 301)
    {
        // Kept in a member because the chooser must outlive this function until its callback has
        // run.
        fileChooser = std::make_shared<juce::FileChooser> ("Load a Harmonara preset", documentsFolder(),
                                                           "*.hmpreset;*.xml", true);
        juce::Component::SafePointer<HarmonaraEditor> safe (this);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safe] (const juce::FileChooser& chooser) {
                                      if (safe == nullptr)
                                          return;
                                      const auto file = chooser.getResult();
                                      // A cancelled dialog gives an empty File, which fails this
                                      // test, so the current sound stays.
                                      if (file.existsAsFile())
                                          completePresetLoad (safe->processor, file);
                                  });
    }
    else if (itemId == 302)
    {
        const auto folder = documentsFolder();
        const auto proposed = folder.getChildFile (processor.getSoundName() + ".hmpreset");
        fileChooser = std::make_shared<juce::FileChooser> ("Save the Harmonara preset", proposed, "*.hmpreset", true);
        juce::Component::SafePointer<HarmonaraEditor> safe (this);
        fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting,
                                  [safe] (const juce::FileChooser& chooser) {
                                      if (safe != nullptr)
                                          safe->savePresetTo (chooser.getResult());
                                  });
    }
}

void HarmonaraEditor::savePresetTo (const juce::File& chosen)
{
    // An empty path means that the dialog was cancelled.
    if (chosen.getFullPathName().isEmpty())
        return;
    juce::Component::SafePointer<HarmonaraEditor> safe (this);
    completePresetSave (processor, chosen, [safe] (const juce::String& failure) {
        if (safe == nullptr)
            return;
        // An empty string means success, and storing it also wipes the message of an earlier
        // failure.
        safe->lastMessage = failure;
        if (failure.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save Preset", failure);
        safe->repaint (safe->headerArea);
    });
}

void HarmonaraEditor::showPreviousFactorySound()
{
    // Both 0 and the initial -1 wrap to the last sound: 20 - 1 = 19. From 5 it goes to 4.
    factoryIndex = (factoryIndex <= 0 ? numFactorySounds : factoryIndex) - 1;
    applyFactorySound (processor, factoryIndex);
}

void HarmonaraEditor::showNextFactorySound()
{
    // From the initial -1 this gives 0, the first sound, and from 19 it wraps to 0 again.
    factoryIndex = (factoryIndex + 1) % numFactorySounds;
    applyFactorySound (processor, factoryIndex);
}
} // namespace brvl_harmonara
