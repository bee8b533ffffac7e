/*
 * Builds, lays out and animates the generator's window. Control reaches the processor by two
 * paths: the knobs and the MIDI mode box are bound to parameters through attachments, while the
 * preset box, buttons and file dialogs call the preset store. The processor's onPresetChanged
 * callback carries changes back to the preset box and slot panels. A timer moves the phase and
 * leaves in advanceAnimation(), which asks for a repaint; paint() reads that state and the current
 * parameter values and changes neither. The slot panels and field map must exist before the window
 * gets its size, because resized() dereferences them.
 */
#include "hosted/fernhollow/interface/FernhollowEditor.h"

#include "hosted/fernhollow/engine/FernhollowPresets.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"

namespace brvl_fernhollow
{
namespace
{
// Alpha runs from 0 to 255. The cast picks the 8-bit overload of withAlpha(); the float overload
// expects 0 to 1. For example, 31 is about 12% opaque.
juce::Colour white (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }
juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }

// One generator per thread, since a juce::Random must not be shared between threads without
// locking. It serves only leaves that re-enter at the top; the opening layout has its own seeded
// generator.
juce::Random& leafRandom()
{
    thread_local juce::Random random;
    return random;
}
} // namespace

FernhollowAudioProcessorEditor::FernhollowAudioProcessorEditor (FernhollowAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (headerPanel);
    addAndMakeVisible (presetBox);
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setTooltip ("Browse installed presets");
    // Section headings do not count in the item index, and -1 means nothing is selected. Comparing
    // with the store's current index keeps a change to the preset already in use from loading it
    // again and overwriting edits.
    presetBox.onChange = [this] {
        const int index = presetBox.getSelectedItemIndex();
        auto& store = processor.getPresetStore();
        if (index >= 0 && index != store.getCurrentIndex())
            store.loadPreset (index);
    };

    for (auto* b : { &prevButton, &nextButton, &saveButton, &loadButton })
    {
        addAndMakeVisible (*b);
        b->setColour (juce::TextButton::buttonColourId, white (31));
        b->setColour (juce::TextButton::textColourOffId, white (235));
    }
    prevButton.onClick = [this] { processor.getPresetStore().stepPreset (-1); };
    nextButton.onClick = [this] { processor.getPresetStore().stepPreset (1); };
    saveButton.onClick = [this] { openSaveDialog(); };
    loadButton.onClick = [this] { openLoadDialog(); };
    prevButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    saveButton.setTooltip ("Save the current fernhollow as an .xml preset");
    loadButton.setTooltip ("Load a preset .xml from anywhere on disk");

    // Installed before the slot panels are created below, hence the null test. The lambda captures
    // this editor, so the destructor has to remove it.
    processor.onPresetChanged = [this] {
        refreshPresetBox();
        for (auto& panel : slotPanels)
            if (panel != nullptr)
                panel->refreshForClass();
    };
    refreshPresetBox();

    attachKnob (temperatureKnob, "temperature", "Temperature");
    attachKnob (timeOfDayKnob, "timeofday", "Time of Day");
    attachKnob (humidityKnob, "humidity", "Humidity");
    attachKnob (nicheKnob, "niche", "Niche");
    attachKnob (weatherKnob, "weather", "Weather");
    attachKnob (outputKnob, "output", "Output");

    for (int i = 0; i < 3; ++i)
    {
        // The panel's number is its slot index, 0 to 2, and resized() places the panels from left
        // to right in the same order.
        slotPanels[(size_t) i] = std::make_unique<fernui::SlotPanel> (processor, i);
        addAndMakeVisible (*slotPanels[(size_t) i]);
    }

    addAndMakeVisible (fieldPanel);
    fieldPanel.setAccent (juce::Colour (0xff2fd17a));
    fieldMap = std::make_unique<fernui::FieldMap> (processor);
    addAndMakeVisible (*fieldMap);
    addAndMakeVisible (habitatPanel);
    habitatPanel.setAccent (juce::Colour (0xff17b8d4));
    addAndMakeVisible (midiPanel);
    midiPanel.setAccent (juce::Colour (0xffa8f05a));

    // The items go in before the attachment is made: the attachment selects an entry from the
    // parameter's value at once and maps between value and entry by the number of items.
    addAndMakeVisible (midiModeBox);
    midiModeBox.addItem ("Free Run", 1);
    midiModeBox.addItem ("Gated", 2);
    midiModeBox.addItem ("Gated + Pitch", 3);
    midiModeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.getValueTreeState(), "midimode", midiModeBox);

    attachKnob (attackKnob, "midiattack", "Attack");
    attachKnob (releaseKnob, "midirelease", "Release");
    attachKnob (velocityKnob, "midivel", "Velocity");
    attachKnob (pitchKnob, "midipitchamt", "Pitch");
    attachKnob (rootKnob, "midiroot", "Root");
    attachKnob (sizeKnob, "habsize", "Size");
    attachKnob (dampingKnob, "habdamping", "Damping");
    attachKnob (mixKnob, "habmix", "Mix");
    attachKnob (widthKnob, "width", "Width");

    // A fixed seed: the leaves lie the same way every time the editor opens.
    juce::Random seeded (2026);
    // Positions are fractions of the window, so the leaves spread with it when it is resized; size
    // is in pixels. Speed is the fraction of the height fallen per step, 0.00006 to 0.00028, and
    // drift turns a leaf by at most 0.002 radians per step either way. The order of the
    // nextFloat() calls is part of the layout: adding or moving one changes every value drawn
    // after it.
    for (int i = 0; i < 22; ++i)
    {
        Leaf leaf {};
        leaf.x = seeded.nextFloat();
        leaf.y = seeded.nextFloat();
        leaf.angle = juce::MathConstants<float>::twoPi * seeded.nextFloat();
        leaf.drift = (seeded.nextFloat() - 0.5f) * 0.004f;
        leaf.speed = 6.0e-5f + 2.2e-4f * seeded.nextFloat();
        leaf.size = 7.0f + 16.0f * seeded.nextFloat();
        leaf.alpha = 0.05f + 0.14f * seeded.nextFloat();
        leaves.push_back (leaf);
    }

    // Setting the size runs resized() straight away, so this stays below the creation of the slot
    // panels and the field map. The timer then fires about 30 times a second.
    setResizable (true, true);
    setResizeLimits (1120, 700, 1400, 900);
    setSize (1200, 700);
    startTimer (33);
}

FernhollowAudioProcessorEditor::~FernhollowAudioProcessorEditor()
{
    // The processor outlives its editor, so a callback left behind would use a destroyed object.
    // The look-and-feel is a member and is detached here before it is destroyed.
    processor.onPresetChanged = nullptr;
    setLookAndFeel (nullptr);
}

// Binds a knob to a parameter; the attachment sets the slider to the parameter's current value as
// it is created. The attachments are declared after all the knobs in the class, so they are
// destroyed first and never outlive the slider they listen to.
void FernhollowAudioProcessorEditor::attachKnob (fernui::FhKnob& knob, const char* parameterId, const char* label)
{
    knob.setLabel (label);
    addAndMakeVisible (knob);
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.getValueTreeState(), parameterId, knob.slider));
}

// Rebuilds the whole list from the store. Nothing here sends a notification, so a refresh caused
// by a preset change does not run onChange and start another load.
void FernhollowAudioProcessorEditor::refreshPresetBox()
{
    auto& store = processor.getPresetStore();
    const auto names = store.presetNames();
    const int factory = store.factoryPresetCount();
    presetBox.clear (juce::dontSendNotification);
    presetBox.addSectionHeading ("Factory");
    for (int i = 0; i < names.size(); ++i)
    {
        // The user presets follow the factory ones in a single list, so the heading goes in just
        // before the first of them and is absent when there are none. With 12 factory presets,
        // names[12] is the first user preset and gets id 13. Ids start at 1 because a ComboBox
        // reserves 0 for no selection.
        if (i == factory)
            presetBox.addSectionHeading ("User");
        if (names[i].isNotEmpty())
            presetBox.addItem (names[i], i + 1);
    }
    // A disabled last row tells the user that the list is cut. Its id is one past the highest a
    // preset can have, so the two cannot clash.
    if (store.userListCut())
    {
        presetBox.addItem ("More user presets than can be listed", names.size() + 1);
        presetBox.setItemEnabled (names.size() + 1, false);
    }
    // An index outside the list leaves the box without a selection, as clear() left it.
    const int current = store.getCurrentIndex();
    if (current >= 0 && current < presetBox.getNumItems())
        presetBox.setSelectedItemIndex (current, juce::dontSendNotification);
}

juce::File FernhollowAudioProcessorEditor::saveDialogStartFile() const
{
    const auto fileName = processor.getPresetStore().currentPresetName() + ".xml";
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.exists() ? documents.getChildFile (fileName) : juce::File (fileName);
}

void FernhollowAudioProcessorEditor::openSaveDialog()
{
    // launchAsync() returns at once, so the chooser is kept in a member until its callback has
    // run. Assigning a new one destroys the one before, and closing the editor destroys the last,
    // which is why the callback can capture this editor.
    fileChooser = std::make_unique<juce::FileChooser> ("Save a Fernhollow preset", saveDialogStartFile(), "*.xml");
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [this] (const juce::FileChooser& chooser) { savePresetAs (chooser.getResult()); });
}

void FernhollowAudioProcessorEditor::savePresetAs (juce::File chosen, const brimvale::plugins::OverwriteQuestion& ask)
{
    // The question about replacing a file may be answered after the editor has closed; the
    // SafePointer is then null and nothing is saved.
    brimvale::plugins::completePresetFileChoice (
        chosen, "xml",
        [safe = juce::Component::SafePointer<FernhollowAudioProcessorEditor> (this)] (const juce::File& target) {
            if (safe != nullptr)
                safe->processor.getPresetStore().savePreset (target.getFileNameWithoutExtension(), target);
        },
        ask, brimvale::plugins::ExtensionRule::addWhenLacking);
}

void FernhollowAudioProcessorEditor::openLoadDialog()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Load a Fernhollow preset",
                                                       processor.getPresetStore().userPresetFolder(), "*.xml");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // A cancelled dialog returns an empty file, which is ignored, as
                                  // is a folder.
                                  if (file.getFullPathName().isNotEmpty() && ! file.isDirectory())
                                      processor.getPresetStore().loadPresetFile (file);
                              });
}

float FernhollowAudioProcessorEditor::raw (const char* id) const { return processor.parameterValue (id); }

void FernhollowAudioProcessorEditor::advanceAnimation()
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    // A full turn takes about 3900 steps, or some 130 seconds at the timer's rate. The leaves sway
    // by twice the phase, so taking off a full turn leaves their movement unbroken.
    animationPhase += 0.0016f;
    if (animationPhase > twoPi)
        animationPhase -= twoPi;
    for (auto& leaf : leaves)
    {
        leaf.y += leaf.speed;
        // The height is part of the angle, so leaves at different heights sway out of step.
        leaf.x += 3.5e-4f * std::sin (2.0f * animationPhase + 9.0f * leaf.y);
        leaf.angle += leaf.drift;
        // The margin of 0.08 hides the jump from bottom to top: at the smallest height of 700
        // pixels it is 56 pixels, while the largest leaf reaches less than 12 from its centre.
        if (leaf.y > 1.08f)
        {
            leaf.y = -0.08f;
            leaf.x = leafRandom().nextFloat();
        }
    }
    repaint();
}

void FernhollowAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Maps temperatures from -5 to 42 onto 0 to 1 and clamps the rest; 18.5 gives 0.5.
    const float warm = juce::jlimit (0.0f, 1.0f, (raw ("temperature") + 5.0f) / 47.0f);
    const float D = raw ("timeofday");
    // Time of day runs from 0 at night to 1 by day, so this is its inverse.
    const float night = juce::jlimit (0.0f, 1.0f, 1.0f - D);
    const auto interp = [] (juce::uint32 a, juce::uint32 b, float p) { return juce::Colour (a).interpolatedWith (juce::Colour (b), p); };
    // Divides each colour channel by 1 + k * night and keeps the alpha. By day nothing changes; at
    // full night a k of 0.62 leaves about 62% of the brightness. The factor never exceeds 1, so
    // the channels stay within 8 bits.
    const auto darken = [night] (juce::Colour c, float k) {
        const float f = 1.0f / (1.0f + k * night);
        return juce::Colour ((juce::uint8) ((float) c.getRed() * f), (juce::uint8) ((float) c.getGreen() * f),
                             (juce::uint8) ((float) c.getBlue() * f), c.getAlpha());
    };
    const auto c0 = darken (interp (0xff5fe3e0, 0xff17b8d4, 0.3f + 0.3f * night), 0.62f);
    const auto c1 = darken (interp (0xff17b8d4, 0xff2fd17a, 0.55f), 0.55f);
    // The one stop that takes the warmth directly: from cold to hot its share of yellow-green
    // rises from 15% to 50%. The stop c3 inherits part of this, being mixed from c2 and c4, so c4
    // has to be computed before it.
    const auto c2 = darken (interp (0xff2fd17a, 0xffa8f05a, 0.15f + 0.35f * warm), 0.52f);
    const auto c4 = darken (interp (0xff118f56, 0xff123a30, 0.55f), 0.42f);
    const auto c3 = c2.interpolatedWith (c4, 0.6f);
    const auto deep = [] (juce::Colour c) { return c.withMultipliedLightness (fernui::backgroundLightness); };
    juce::ColourGradient gradient (deep (c0), 0.15f * W, 0.0f, deep (c4), 0.85f * W, H, false);
    gradient.addColour (0.26, deep (c1));
    gradient.addColour (0.52, deep (c2));
    gradient.addColour (0.78, deep (c3));
    g.setGradientFill (gradient);
    g.fillAll();

    // Centre as fractions of width and height, radius as a fraction of the width, and the alpha at
    // the centre. The colour has no alpha byte; it is added when drawing.
    struct Glow
    {
        float fx, fy, r;
        juce::uint32 rgb;
        float a;
    };
    // Only the first glow follows the time of day, from an alpha of 0.07 at night to 0.2 by day.
    const Glow glows[] = { { 0.2f, 0.12f, 0.34f, 0xa8f05a, 0.2f * (0.35f + 0.65f * D) },
                           { 0.82f, 0.3f, 0.3f, 0x5fe3e0, 0.16f },
                           { 0.55f, 0.92f, 0.38f, 0x2fd17a, 0.24f },
                           { 0.08f, 0.62f, 0.26f, 0x17b8d4, 0.14f } };
    for (const auto& glow : glows)
    {
        const float x = glow.fx * W + 26.0f * std::sin (0.7f * animationPhase + 5.0f * glow.fx);
        const float y = glow.fy * H + 18.0f * std::cos (0.5f * animationPhase + 4.0f * glow.fy);
        const float r = glow.r * W;
        const auto c = juce::Colour (0xff000000 | glow.rgb).withMultipliedLightness (fernui::backgroundLightness);
        // Radial: the second point lies on the rim and sets the radius. Fading to the same colour
        // at zero alpha lets the glow end at the ellipse's edge without a visible line.
        g.setGradientFill (juce::ColourGradient (c.withAlpha (glow.a), x, y, c.withAlpha (0.0f), x + r, y, true));
        g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
    }

    for (const auto& leaf : leaves)
    {
        const float s = leaf.size;
        juce::Path path;
        // Two mirrored curves between tip and tip. A quadratic curve reaches only half-way to its
        // control point, so a leaf of size 20 is 20 long and 8.4 wide. It is centred on the origin
        // so that the rotation below turns it about its own middle.
        path.startNewSubPath (0.0f, -s / 2.0f);
        path.quadraticTo (0.42f * s, 0.0f, 0.0f, s / 2.0f);
        path.quadraticTo (-0.42f * s, 0.0f, 0.0f, -s / 2.0f);
        path.closeSubPath();
        g.setColour (juce::Colours::white.withAlpha (leaf.alpha));
        g.fillPath (path, juce::AffineTransform::rotation (leaf.angle).translated (W * leaf.x, H * leaf.y));
    }
    paintTitle (g);
}

void FernhollowAudioProcessorEditor::paintTitle (juce::Graphics& g)
{
    const int w = juce::jmax (0, getWidth() - 48);
    g.setColour (white (235));
    g.setFont (plainFont (18.0f).withExtraKerningFactor (0.26f));
    g.drawText ("FERNHOLLOW", juce::Rectangle<int> (24, 10, w, 22), juce::Justification::centredLeft, true);
    // The subtitle's small letters at the dim alpha all but vanish where the
    // backdrop glows: they are drawn in the title's full white.
    g.setColour (white (255));
    g.setFont (plainFont (8.0f).withExtraKerningFactor (0.18f));
    g.drawText ("BIOPHONY  -  GEOPHONY  -  ANTHROPHONY", juce::Rectangle<int> (24, 32, w, 16),
                juce::Justification::topLeft, true);
}

void FernhollowAudioProcessorEditor::resized()
{
    const auto clampW = [] (int v) { return juce::jmax (0, v); };
    auto area = getLocalBounds().reduced (10, 10);

    auto header = area.removeFromTop (juce::jmin (58, area.getHeight()));
    headerPanel.setBounds (header);
    auto inner = header.reduced (12, 8);
    // Keeps the left of the header free for the title, which paintTitle() draws at fixed
    // coordinates; change the two together.
    inner.removeFromLeft (232);
    // Listed from right to left, since each knob is cut from the right edge: Output ends up
    // outermost and Temperature nearest the preset bar.
    fernui::FhKnob* headerKnobs[] = { &outputKnob, &weatherKnob, &nicheKnob, &humidityKnob, &timeOfDayKnob, &temperatureKnob };
    for (auto* knob : headerKnobs)
        knob->setBounds (inner.removeFromRight (52).reduced (2, 0));
    inner.reduce (10, 0);
    const int barWidth = juce::jmin (460, inner.getWidth());
    auto bar = juce::Rectangle<int> (barWidth, 28).withCentre (inner.getCentre());
    bar.setX (inner.getX() + (inner.getWidth() - barWidth) / 2);
    bar.setY (inner.getY() + (inner.getHeight() - 28) / 2);
    prevButton.setBounds (bar.removeFromLeft (54).reduced (1, 1));
    bar.removeFromLeft (4);
    nextButton.setBounds (bar.removeFromLeft (54).reduced (1, 1));
    bar.removeFromLeft (6);
    loadButton.setBounds (bar.removeFromRight (58).reduced (1, 1));
    bar.removeFromRight (4);
    saveButton.setBounds (bar.removeFromRight (58).reduced (1, 1));
    bar.removeFromRight (6);
    // The preset box takes what the buttons leave: 216 of the bar's full 460 pixels.
    presetBox.setBounds (bar);

    area.removeFromTop (juce::jmin (8, area.getHeight()));
    auto strip = area.removeFromBottom (juce::jmin (128, area.getHeight()));
    area.removeFromBottom (juce::jmin (8, area.getHeight()));

    // Three equal columns with two gaps of 8. At a width of 1200 the area is 1180 wide, so each
    // column gets 388 and they start at 10, 406 and 802.
    const int c = clampW ((area.getWidth() - 16) / 3);
    for (int i = 0; i < 3; ++i)
    {
        const int x = 10 + i * (c + 8);
        slotPanels[(size_t) i]->setBounds (x, area.getY(), clampW (juce::jmin (c, area.getRight() - x)), area.getHeight());
    }

    // The strip is divided from the right, and the field gets the remainder. At a width of 1200
    // the MIDI and habitat panels each reach their limit of 250, which leaves 664 for the field
    // after two gaps of 8.
    const auto midi = strip.removeFromRight (juce::jmin (strip.getWidth() / 4, 250));
    midiPanel.setBounds (midi);
    {
        // An untitled panel needs no room for a heading, so its content starts higher. The habitat
        // and field panels below follow the same rule.
        const int top = midi.getY() + (midiPanel.title.isEmpty() ? 4 : 26);
        const int bottom = midi.getBottom() - 8;
        const int contentH = clampW (bottom - top);
        const int boxH = juce::jmin (22, contentH);
        midiModeBox.setBounds (midi.getX() + 12, top, clampW (midi.getWidth() - 24), boxH);
        auto row = juce::Rectangle<int> (midi.getX() + 10, top + boxH + 4, clampW (midi.getWidth() - 20),
                                         clampW (bottom - (top + boxH + 4)));
        const int col = row.getWidth() / 5;
        fernui::FhKnob* knobs[] = { &attackKnob, &releaseKnob, &velocityKnob, &pitchKnob, &rootKnob };
        for (int i = 0; i < 5; ++i)
            knobs[i]->setBounds ((i < 4 ? row.removeFromLeft (col) : row).reduced (1, 0));
    }
    strip.removeFromRight (juce::jmin (8, strip.getWidth()));
    const auto habitat = strip.removeFromRight (juce::jmin (strip.getWidth() / 3, 250));
    habitatPanel.setBounds (habitat);
    {
        const int top = habitat.getY() + (habitatPanel.title.isEmpty() ? 8 : 30);
        auto row = juce::Rectangle<int> (habitat.getX() + 10, top, clampW (habitat.getWidth() - 20),
                                         clampW (habitat.getBottom() - 8 - top));
        const int col = row.getWidth() / 4;
        fernui::FhKnob* knobs[] = { &sizeKnob, &dampingKnob, &mixKnob, &widthKnob };
        // The last knob takes the rest of the row, so the pixels lost in the division do not leave
        // a gap: a row of 230 gives 57, 57, 57 and 59.
        for (int i = 0; i < 4; ++i)
            knobs[i]->setBounds ((i < 3 ? row.removeFromLeft (col) : row).reduced (2, 0));
    }
    strip.removeFromRight (juce::jmin (8, strip.getWidth()));
    fieldPanel.setBounds (strip);
    auto map = strip.reduced (10, 10);
    map.removeFromTop (juce::jmin (fieldPanel.title.isEmpty() ? 4 : 26, map.getHeight()));
    fieldMap->setBounds (map);
}
} // namespace brvl_fernhollow
