/*
 * Draws and runs the synthesiser's editor: fixed-position controls, two painted screens, preset
 * menus and preset files. The free functions in gwndui hold the rules for menu ids, program
 * stepping, the meter and file names; the editor's methods call them and hand the outcome to the
 * processor. Choosing a page or layer stores the selection and then rebuilds the page. A program
 * change reported by the processor comes back through a message posted by requestPageRefresh(),
 * while a timer picks up parameter, wave and level changes. Menus and dialogs answer later, so
 * their callbacks first test that the editor still exists.
 */
#include "hosted/gullwind/interface/GullwindEditor.h"
#include "engine/FileBytes.h"

#include "hosted/gullwind/engine/FactoryPrograms.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/RandomPrograms.h"
#include "hosted/gullwind/interface/GullwindGraphs.h"
#include "hosted/gullwind/interface/GullwindRegistration.h"
#include "hosted/gullwind/interface/GullwindWidgets.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_gullwind
{
using gwndui::drawGlowText;
using gwndui::monoFont;
using gwndui::readParamInt;

namespace
{
const juce::Colour accent (0xff8fe3f2), textColour (0xfff2feff), glowColour (0xffc4f6ff);

// An inactive layer's texts are dimmed to tell it off, but no further than
// they still read on the screen's face at its brightest.
float readableGlow (juce::Colour colour, float glow)
{
    // The backing colour is the centre colour of the gradient in drawScreenFace(), so the two have
    // to change together. Just the alpha of the result is kept, since the callers draw the text in
    // their own colour and need only the strength.
    return brimvale::readableOn (colour.withAlpha (juce::jlimit (0.0f, 1.0f, glow)), juce::Colour (0xff177d92))
        .getFloatAlpha();
}

// Both menus list the categories in the random-preset kinds' order.
std::vector<int> categoryDisplayOrder()
{
    // The result has one entry per kind and its values are used as indices into the category list.
    // A category that no kind maps to would therefore appear in neither menu.
    std::vector<int> order;
    for (int kind = 0; kind < (int) gwnd::getProgramCategories().size(); ++kind)
        order.push_back (gullwindKindCategory (kind));
    return order;
}
// A popup menu reports 0 when it is dismissed, so the ids stay above zero. The surprise item sits
// one below the category base on purpose of the arithmetic in randomMenuCategory(): 99 - 100 gives
// -1, which stands for any category, while 98 is tested for by itself before the subtraction.
constexpr int surpriseItem = 99, superRandomItem = 98, categoryItemBase = 100;

// Editor coordinates, shared by painting, hit testing and repainting. The repaint area is the
// header screen grown by 8 pixels on each side (324 - 8 = 316, 462 + 16 = 478), so that it takes
// in the 7 pixel bezel; moving the screen means moving this too.
const juce::Rectangle<int> logoArea (16, 8, 290, 60), programNameArea (324, 40, 358, 46), layerColumn (16, 196, 168, 410),
    pageArea (178, 201, 900, 400), screenRepaintArea (316, 4, 478, 148);
const juce::Rectangle<float> headerScreen (324, 12, 462, 132), lowerScreen (16, 196, 1068, 410);

juce::String twoDigits (juce::int64 n) { return n < 10 ? "0" + juce::String (n) : juce::String (n); }

void drawScreenBezel (juce::Graphics& g, juce::Rectangle<float> r, float c)
{
    const auto o = r.expanded (7.0f);
    g.setColour (juce::Colour (0x50000000));
    g.fillRoundedRectangle (o.translated (0, 2), c + 5);
    juce::ColourGradient body (juce::Colour (0xff434a57), 0, o.getY(), juce::Colour (0xff151920), 0, o.getBottom(), false);
    body.addColour (0.15, juce::Colour (0xff2e3440));
    g.setGradientFill (body);
    g.fillRoundedRectangle (o, c + 5);
    g.setColour (juce::Colour (0xff0c0e13));
    g.drawRoundedRectangle (o.getX() + 0.5f, o.getY() + 0.5f, o.getWidth() - 1, o.getHeight() - 1, c + 5, 1.2f);
    g.setColour (juce::Colour (0x1affffff));
    g.drawLine (o.getX() + 14, o.getY() + 1.5f, o.getRight() - 14, o.getY() + 1.5f, 1.0f);
    for (auto p : { juce::Point<float> (o.getX() + 5.5f, o.getY() + 5.5f), juce::Point<float> (o.getRight() - 5.5f, o.getY() + 5.5f),
                    juce::Point<float> (o.getX() + 5.5f, o.getBottom() - 5.5f),
                    juce::Point<float> (o.getRight() - 5.5f, o.getBottom() - 5.5f) })
    {
        g.setColour (juce::Colour (0xff0e1015));
        g.fillEllipse (p.x - 2.4f, p.y - 2.4f, 4.8f, 4.8f);
        g.setColour (juce::Colour (0xff5a6272));
        g.drawLine (p.x - 1.5f, p.y - 1.5f, p.x + 1.5f, p.y + 1.5f, 0.8f);
    }
}

void drawScreenFace (juce::Graphics& g, juce::Rectangle<float> r, float c)
{
    g.setColour (juce::Colour (0xff05070b));
    g.fillRoundedRectangle (r.expanded (2.5f), c + 2);
    // The face's bright cyan at the centre is taken darker (hue kept) so that
    // the pale captions and readouts on it read at 3:1.
    juce::ColourGradient face (juce::Colour (0xff177d92), r.getCentreX(), r.getY() + 0.35f * r.getHeight(),
                               juce::Colour (0xff0b6884), r.getX(), r.getBottom(), true);
    g.setGradientFill (face);
    g.fillRoundedRectangle (r, c);
}

// Renders the glass over a screen once into a transparent image, so that frequent repaints copy
// pixels instead of drawing scan lines and gradients again. The image is at least 1 by 1 even for
// an empty size.
juce::Image makeScreenGlass (int w, int h, float c)
{
    juce::Image image (juce::Image::ARGB, std::max (w, 1), std::max (h, 1), true);
    juce::Graphics g (image);
    juce::Path clip;
    clip.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, c);
    g.reduceClipRegion (clip);
    g.setColour (juce::Colour (0x29012b38));
    for (int y = 0; y < h; y += 3)
        g.fillRect (0, y, w, 1);
    // The radial gradient runs from the centre to the top left corner and stays clear for the
    // first 62 percent. On the 462 by 132 screen that radius is about 240 pixels, so darkening
    // starts about 149 pixels from the centre and shows at the left and right ends, not in the
    // middle of the top edge.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, w * 0.5f, h * 0.5f, juce::Colour (0x7301222c), 0, 0, true);
    vignette.addColour (0.62, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillRect (0, 0, w, h);
    // The gloss ellipse hangs from above the image and ends at 0.40 of the height, a little before
    // its gradient reaches zero at 0.45, so just a faint edge remains.
    juce::ColourGradient gloss (juce::Colour (0x17ffffff), 0, 0, juce::Colour (0x00ffffff), 0, 0.45f * h, false);
    g.setGradientFill (gloss);
    g.fillEllipse (-0.1f * w, -0.35f * h, 1.2f * w, 0.75f * h);
    return image;
}
} // namespace

//==============================================================================
namespace gwndui
{
// The badge counts from 1 and a negative index means a program that is not from the factory list:
// 7 gives "FACTORY #08", -1 gives "ROLLED". The index is widened before 1 is added, so the largest
// int cannot overflow.
juce::String programBadgeText (int programIndex)
{
    return programIndex >= 0 ? "FACTORY #" + twoDigits ((juce::int64) programIndex + 1) : juce::String ("ROLLED");
}

// Maps a linear level to 24 segments of 2 dB each, from -48 dB up to 0 dB. A level that is not
// finite counts as silence, and the floor of 1.0e-9 keeps the logarithm defined at zero.
int litMeterSegments (float level)
{
    const float v = std::isfinite (level) ? level : 0.0f;
    const float m = juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (std::max (v, 1.0e-9f)) + 48.0f) / 48.0f);
    int lit = 0;
    // The 0.001 of slack stops a level on a segment's edge from flickering through rounding. A
    // level of 0.5 is -6.02 dB, which gives m = 0.8746; with the slack it passes 21/24 = 0.875 and
    // lights 21 segments.
    for (int s = 0; s < 24; ++s)
        if (m + 0.001f >= (float) (s + 1) / 24.0f)
            ++lit;
    return lit;
}

// Folds the layer mode and the five effect types into one number, which the timer compares to see
// whether the page needs rebuilding. With mode 1, the last type 2 and the others 0, h is 2 and the
// result 1 + 3 * 2 = 7. The sums are unsigned so that large values wrap instead of overflowing.
int pageStructureSignature (const juce::AudioProcessorValueTreeState& state)
{
    unsigned int h = 0;
    for (auto* id : { "ifx1_type", "ifx2_type", "ifx3_type", "mfx1_type", "mfx2_type" })
        h = 31u * h + (unsigned int) readParamInt (state, id);
    return (int) ((unsigned int) readParamInt (state, "mode") + 3u * h);
}

// Steps through the programs and wraps at both ends; an empty list gives 0. A negative current
// program counts as program 0.
int steppedProgram (int current, int delta, int count)
{
    if (count <= 0)
        return 0;
    // A restored state may carry any integer: the step is taken in 64 bits.
    const auto stepped = ((juce::int64) std::max (current, 0) + delta) % count;
    // The remainder of a negative number is negative in C++, so count is added before a second
    // remainder. With 64 programs, stepping back from 0 gives -1, then 63; stepping on from 63
    // gives 0.
    return (int) ((stepped + count) % count);
}

// Turns a menu id back into a category, and nothing when the menu was dismissed. An id of 103
// gives category 3 and the surprise item's 99 gives -1.
std::optional<int> randomMenuCategory (int result)
{
    if (result <= 0)
        return std::nullopt;
    if (result == superRandomItem)
        return (int) gwnd::superRandomCategory;
    return result - categoryItemBase;
}

juce::PopupMenu makeRandomPresetMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Random Preset");
    const auto& categories = gwnd::getProgramCategories();
    for (int c : categoryDisplayOrder())
        menu.addItem (categoryItemBase + c, categories[c]);
    menu.addSeparator();
    menu.addItem (surpriseItem, "Surprise Me (any category)");
    menu.addItem (superRandomItem, "Super Random (anything goes)");
    return menu;
}

// Item ids are the program index plus 1, because 0 is the answer of a dismissed menu;
// applyFactoryMenuResult() takes the 1 off again. The number shown beside a name equals the id and
// matches the header's badge.
juce::PopupMenu makeFactoryProgramMenu (int currentProgram)
{
    juce::PopupMenu menu;
    const auto& programs = gwnd::getFactoryPrograms();
    const auto& categories = gwnd::getProgramCategories();
    for (int c : categoryDisplayOrder())
    {
        juce::PopupMenu sub;
        for (int i = 0; i < (int) programs.size(); ++i)
            if (programs[(size_t) i].category == c)
                sub.addItem (i + 1, twoDigits (i + 1) + "  " + programs[(size_t) i].name, true, i == currentProgram);
        // A category without programs gets no entry, rather than a submenu that opens empty.
        if (sub.getNumItems() > 0)
            menu.addSubMenu (categories[c], sub);
    }
    return menu;
}

// Gives the file that will really be written. An extension other than ours is replaced, not added
// to, so "Pad.old" becomes "Pad.gullwind". A name that already has ours comes back unchanged,
// which is why completePresetSave() and savePresetFile() can both apply this to the same file.
juce::File presetSaveTarget (const juce::File& chosen)
{
    return chosen.hasFileExtension ("gullwind") ? chosen : chosen.withFileExtension ("gullwind");
}

// False means that nothing was handed to the processor: the chooser was cancelled and gave an
// empty path, or the file could not be read. True says only that the bytes were passed on, as
// setStateInformation() returns no verdict on them.
bool loadPresetFile (GullwindAudioProcessor& processor, const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;
    juce::MemoryBlock bytes;
    // The processor takes the size as an int, so a file too long for one is refused before the
    // cast could change its length.
    if (! file.loadFileAsData (bytes) || bytes.getSize() > (size_t) std::numeric_limits<int>::max())
        return false;
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    return true;
}

// Checks the path and the state before touching the disk, so an existing preset is left alone when
// there is nothing to write. An empty answer from writeFileBytes() counts as success.
SaveResult savePresetFile (GullwindAudioProcessor& processor, const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return SaveResult::failed;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    if (state.isEmpty())
        return SaveResult::nothingToSave;
    // Through a whole temporary file: a write that stops part-way leaves the
    // old preset and says so.
    return writeFileBytes (juce::URL (presetSaveTarget (chosen)), state.getData(), state.getSize()).isEmpty()
               ? SaveResult::saved
               : SaveResult::failed;
}
} // namespace gwndui

//==============================================================================
void PageComp::repaintGraphs()
{
    // The graphs read live parameter values when they paint, so repainting
    // them is all it takes to follow a knob turned by the host or a program.
    for (auto* child : owned)
        if (dynamic_cast<gwndui::Graph*> (child) != nullptr)
            child->repaint();
}

GullwindAudioProcessorEditor::GullwindAudioProcessorEditor (GullwindAudioProcessor& p)
    : juce::AudioProcessorEditor (p), gullwindProcessor (p)
{
    // The look and feel is a member of the editor, so the destructor has to detach it before the
    // member goes.
    if (&getLookAndFeel() != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);
    // Setting the size calls resized() at once, before the first page has been built; that is why
    // resized() tests pageComp.
    setSize (width, height);

    struct KnobSpec
    {
        const char* caption;
        const char* id;
        juce::Rectangle<int> bounds;
    };
    const KnobSpec knobs[] = {
        { "Cutoff", "rtCutoff", { 16, 82, 70, 76 } },   { "Resonance", "rtReso", { 88, 82, 70, 76 } },
        { "Env Depth", "rtEgInt", { 160, 82, 70, 76 } }, { "Release", "rtRelease", { 232, 82, 70, 76 } },
        { "Glide", "porta", { 804, 88, 88, 72 } },       { "Bend", "bend", { 900, 88, 88, 72 } },
        { "Volume", "volume", { 996, 88, 88, 72 } },
    };
    for (const auto& k : knobs)
    {
        auto knob = std::make_unique<gwndui::ParamKnob> (p.apvts, k.id, k.caption);
        knob->setFramed();
        knob->setBounds (k.bounds);
        addAndMakeVisible (*knob);
        // Adding a component to the editor does not give the editor ownership of it. The list
        // keeps the knob alive after this loop, so the pointer may be moved only once the knob has
        // been used here.
        ownedControls.push_back (std::move (knob));
    }

    const std::pair<const char*, const char*> voiceButtons[] = {
        { "2 LAYERS", "mode" }, { "MONO", "voiceMode" }, { "HOLD", "hold" }, { "ARPEGGIO", "arpOn" }
    };
    int x = 804;
    for (int i = 0; i < 4; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (voiceButtons[i].first);
        button->getProperties().set ("frame", true);
        button->setClickingTogglesState (true);
        // The last button takes whatever is left up to x = 1084, the right edge of the Volume knob
        // and the save button. The first three start at 804, 875 and 946, so the fourth starts at
        // 1017 and is 67 wide.
        const int w = i < 3 ? 66 : 1084 - x;
        button->setBounds (x, 58, w, 28);
        x += w + 5;
        addAndMakeVisible (*button);
        // A button whose parameter the state does not hold gets no attachment; it still toggles on
        // screen but drives nothing.
        if (p.apvts.getParameter (voiceButtons[i].second) != nullptr)
            buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
                p.apvts, voiceButtons[i].second, *button));
        ownedControls.push_back (std::move (button));
    }

    for (auto* b : { &rollButton, &loadButton, &saveButton })
    {
        b->getProperties().set ("frame", true);
        addAndMakeVisible (*b);
    }
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);

    prevButton.onClick = [this] { stepFactoryProgram (-1); };
    nextButton.onClick = [this] { stepFactoryProgram (1); };
    rollButton.onClick = [this] { showRandomPresetMenu(); };
    loadButton.onClick = [this] { openPresetLoadDialog(); };
    saveButton.onClick = [this] { openPresetSaveDialog(); };

    const char* const selectorTexts[] = { "PLAY", "LAYER", "MOD", "EFFECTS", "WAVES", "LAYER A", "LAYER B" };
    for (int i = 0; i < 7; ++i)
    {
        auto& b = selectorButtons[(size_t) i];
        b.setButtonText (selectorTexts[i]);
        b.getProperties().set ("frame", true);
        // The seven buttons share one row of indices: 0 to 4 choose a page and 5 and 6 choose a
        // layer, so index 6 selects layer 1. The captions above follow the same order.
        if (i < 5)
            b.onClick = [this, i] { showPage (i); };
        else
            b.onClick = [this, i] { selectLayer (i - 5); };
        addAndMakeVisible (b);
    }

    gullwindProcessor.setOnProgramChanged ([this] { requestPageRefresh(); });

    currentPage = 0;
    // The toggle is set without a notification, because one would count as a click and call
    // showPage() from here.
    for (int i = 0; i < 5; ++i)
        selectorButtons[(size_t) i].setToggleState (i == currentPage, juce::dontSendNotification);
    buildPage();
    repaintLayerColumn();
    // A tick every 66 ms is about 15 a second, which sets the pace of the meter and of the graphs.
    startTimer (66);
}

GullwindAudioProcessorEditor::~GullwindAudioProcessorEditor()
{
    // The callback captures this editor, so it is withdrawn before anything is taken down.
    gullwindProcessor.setOnProgramChanged ({});
    stopTimer();
    pageComp.reset();
    // Each attachment refers to a button held in ownedControls, so the attachments have to go
    // while those buttons still exist.
    buttonAttachments.clear();
    setLookAndFeel (nullptr);
    fileChooser.reset();
}

// Holds the page within 0 to 4 and stores it before buildPage(), which takes no argument and so
// cannot be told the page directly.
void GullwindAudioProcessorEditor::showPage (int page)
{
    currentPage = juce::jlimit (0, 4, page);
    for (int i = 0; i < 5; ++i)
        selectorButtons[(size_t) i].setToggleState (i == currentPage, juce::dontSendNotification);
    buildPage();
    repaintLayerColumn();
}

// The layer buttons accept layer B even while it is switched off, unlike a tap on its row in
// mouseUp().
void GullwindAudioProcessorEditor::selectLayer (int layer)
{
    currentLayer = juce::jlimit (0, 1, layer);
    buildPage();
    repaintLayerColumn();
}

void GullwindAudioProcessorEditor::selectEnvelope (int tab)
{
    envelopeTab = juce::jlimit (0, 2, tab);
    buildPage();
}

// Only a mode of exactly 1 means two layers; any other value counts as one.
int GullwindAudioProcessorEditor::layerCount() const { return readParamInt (gullwindProcessor.apvts, "mode") == 1 ? 2 : 1; }

void GullwindAudioProcessorEditor::resized()
{
    prevButton.setBounds (694, 50, 36, 26);
    nextButton.setBounds (736, 50, 36, 26);
    rollButton.setBounds (804, 14, 88, 28);
    loadButton.setBounds (900, 14, 88, 28);
    saveButton.setBounds (996, 14, 88, 28);
    for (int i = 0; i < 5; ++i)
        selectorButtons[(size_t) i].setBounds (178 + 181 * i, 161, 175, 26);
    selectorButtons[5].setBounds (22, 161, 72, 26);
    selectorButtons[6].setBounds (100, 161, 72, 26);
    if (pageComp != nullptr)
        pageComp->setBounds (pageArea);
    // The sizes and corner radii repeat those of headerScreen and lowerScreen, since
    // paintOverChildren() places these images unscaled at the screens' top left corners.
    glassImages[0] = makeScreenGlass (462, 132, 10.0f);
    glassImages[1] = makeScreenGlass (1068, 410, 14.0f);
}

void GullwindAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd5dee2), 0, 0, juce::Colour (0xff9fb2ba), 0, h, false));
    g.fillRoundedRectangle (0, 0, w, h, 10.0f);

    // Seeded anew on every paint so the brushing never moves.
    juce::Random random (7);
    for (int i = 0; i < 240; ++i)
    {
        const float r1 = random.nextFloat(), r2 = random.nextFloat();
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.05f * r1));
        if (w - 6 > 6)
            g.fillRect (6.0f, (float) (int) (r2 * h), w - 12, 1.0f);
    }
    g.setColour (juce::Colour (0xff60757f));
    g.drawRoundedRectangle (1, 1, w - 2, h - 2, 10.0f, 1.5f);

    juce::Path logo;
    for (int k = 0; k <= 60; ++k)
    {
        const float t = (float) k / 60.0f;
        // One and a half periods of a sine whose height shrinks from 9 to 5.4 pixels along the 44
        // pixel width. At t = 1/6 the sine is 1 and the height 8.4, so the first crest lies at y =
        // 25.6; the minus sign turns it upwards.
        const float x = 18.0f + 44.0f * t,
                    y = 34.0f - 9.0f * (1.0f - 0.4f * t) * std::sin (3.0f * juce::MathConstants<float>::pi * t);
        if (k == 0)
            logo.startNewSubPath (x, y);
        else
            logo.lineTo (x, y);
    }
    g.setColour (juce::Colour (0xff1593b0));
    g.strokePath (logo, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colour (0xff13304a));
    g.setFont (juce::Font (31.0f, juce::Font::bold));
    g.drawText ("GULLWIND", juce::Rectangle<float> (70, 8, 240, 42), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff3d5a69));
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText ("GENERATIVE WAVE SYNTH", juce::Rectangle<float> (72, 48, 240, 14), juce::Justification::centredLeft, true);
    g.drawText ("MACROS", juce::Rectangle<float> (20, 70, 200, 12), juce::Justification::centredLeft, true);
    g.drawText ("PRESET", juce::Rectangle<float> (806, 2, 200, 12), juce::Justification::centredLeft, true);
    g.drawText ("VOICE", juce::Rectangle<float> (806, 46, 200, 12), juce::Justification::centredLeft, true);

    drawScreenBezel (g, headerScreen, 10.0f);
    drawScreenFace (g, headerScreen, 10.0f);
    {
        // The saved state ends with this block and takes the clip with it; otherwise the lower
        // screen, drawn next, would be cut to the header's outline.
        juce::Graphics::ScopedSaveState save (g);
        juce::Path clip;
        clip.addRoundedRectangle (headerScreen, 10.0f);
        g.reduceClipRegion (clip);
        drawScreenContents (g);
    }
    drawScreenBezel (g, lowerScreen, 14.0f);
    drawScreenFace (g, lowerScreen, 14.0f);
    drawLayerColumn (g);
}

void GullwindAudioProcessorEditor::drawScreenContents (juce::Graphics& g)
{
    auto& state = gullwindProcessor.apvts;
    const auto left = juce::Justification::centredLeft;
    g.setFont (monoFont (11.0f, true));
    const juce::Rectangle<float> badge (338, 21, 64, 18);
    g.setColour (textColour.withAlpha (0.14f));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (textColour.withAlpha (0.8f));
    g.drawRoundedRectangle (badge, 3.0f, 1.0f);
    drawGlowText (g, "PRESET", badge, juce::Justification::centred, textColour, 1.0f);
    drawGlowText (g, layerCount() == 2 ? "2 LAYERS" : "1 LAYER", { 414, 21, 358, 18 }, left, glowColour, 0.9f);
    g.setFont (monoFont (9.5f, false));
    drawGlowText (g, "TAP THE NAME FOR PRESETS", { 338, 21, 434, 18 }, juce::Justification::centredRight, accent, 0.9f);
    g.setColour (accent.withAlpha (0.7f));
    g.fillRect (338.0f, 40.0f, 434.0f, 1.0f);

    g.setFont (monoFont (24.0f, true));
    drawGlowText (g, gullwindProcessor.getProgramNameText().toUpperCase(), { 338, 45, 330, 34 }, left, textColour, 1.0f);
    g.setFont (monoFont (11.0f, true));
    drawGlowText (g, gwndui::programBadgeText (gullwindProcessor.getCurrentProgram()), { 338, 85, 150, 16 }, left,
                  glowColour, 1.0f);
    drawGlowText (g, gullwindProcessor.getProgramCategory().toUpperCase(), { 488, 85, 280, 16 }, left, glowColour, 1.0f);
    g.setColour (accent.withAlpha (0.6f));
    g.fillRect (338.0f, 115.0f, 434.0f, 1.0f);

    const bool arpOn = readParamInt (state, "arpOn") == 1;
    drawGlowText (g, arpOn ? "ARP ON" : "ARP OFF", { 338, 119, 80, 16 }, left, textColour, arpOn ? 1.0f : 0.5f);
    drawGlowText (g, juce::String (gullwindProcessor.currentBpm.load(), 1) + " BPM", { 422, 119, 110, 16 }, left,
                  glowColour, 0.9f);

    // The level is read once, so one paint uses the same value for the whole meter. Segments are
    // 190 / 24, about 7.9 pixels, apart and drawn 2 pixels narrower to leave gaps; the top two,
    // from -2 dB up, light in white.
    const int lit = gwndui::litMeterSegments (gullwindProcessor.outputLevel.load());
    const float segment = 190.0f / 24.0f;
    for (int s = 0; s < 24; ++s)
    {
        const float xs = 583.0f + (float) s * segment;
        if (s < lit)
        {
            g.setColour (juce::Colour (0x40f2feff));
            g.fillRect (xs - 1.0f, 122.0f, segment, 10.0f);
            g.setColour (s >= 22 ? juce::Colours::white : textColour);
        }
        else
            g.setColour (juce::Colour (0x2e8fe3f2));
        g.fillRect (xs, 123.0f, segment - 2.0f, 8.0f);
    }
}

// Shows both layers' waves, dimming a layer that is off instead of hiding it. Page 3, the effects,
// does not belong to a layer, so it has another heading and no highlighted row.
void GullwindAudioProcessorEditor::drawLayerColumn (juce::Graphics& g)
{
    auto& state = gullwindProcessor.apvts;
    const auto left = juce::Justification::centredLeft;
    g.setColour (juce::Colour (0x34002a38));
    g.fillRoundedRectangle (22, 201, 150, 400, 6.0f);
    g.setColour (juce::Colour (0x598fe3f2));
    g.drawRoundedRectangle (22.5f, 201.5f, 149, 399, 6.0f, 1.0f);
    g.setFont (monoFont (11.0f, true));
    drawGlowText (g, currentPage == 3 ? "THE LAYERS" : "EDIT LAYER", { 31, 201, 132, 20 }, left, textColour, 1.0f);
    g.setColour (juce::Colour (0x8c8fe3f2));
    g.fillRect (31, 220, 132, 1);

    const int n = layerCount();
    if (currentPage != 3)
    {
        // Rows are 64 pixels apart, so layer B's begins at y = 293. mouseUp() repeats the 229, 64
        // and 52 for its hit test, and the two have to stay in step.
        const juce::Rectangle<float> row (25, 229.0f + 64.0f * (float) currentLayer, 144, 52);
        g.setColour (juce::Colour (0x24c4f6ff));
        g.fillRoundedRectangle (row, 4.0f);
        g.setColour (juce::Colour (0x8cf2feff));
        g.drawRoundedRectangle (row, 4.0f, 1.0f);
    }
    for (int i = 0; i < 2; ++i)
    {
        const float y = 231.0f + 64.0f * (float) i;
        const bool active = i < n;
        g.setFont (monoFont (9.5f, true));
        drawGlowText (g, juce::String (i == 0 ? "LAYER A" : "LAYER B") + (active ? "" : "  OFF"), { 31, y, 136, 14 },
                      left, accent, active ? 1.0f : readableGlow (accent, 0.5f));
        const juce::String prefix = i == 0 ? "o1_" : "o2_";
        g.setFont (monoFont (11.0f, true));
        drawGlowText (g, gullwindProcessor.waveBank.getWaveName (readParamInt (state, prefix + "hiWave")).toUpperCase(),
                      { 31, y + 15, 136, 16 }, left, textColour, active ? 1.0f : readableGlow (textColour, 0.45f));
        g.setFont (monoFont (9.5f, false));
        drawGlowText (
            g, "LOW " + gullwindProcessor.waveBank.getWaveName (readParamInt (state, prefix + "loWave")).toUpperCase(),
            { 31, y + 32, 136, 14 }, left, glowColour, active ? 0.85f : readableGlow (glowColour, 0.4f));
    }
    g.setFont (monoFont (9.0f, false));
    g.setColour (accent);
    g.drawFittedText ("TAP A LAYER TO EDIT IT.\nROLL OR THE LOGO:\nA RANDOM PRESET.", { 31, 555, 136, 40 },
                      juce::Justification::topLeft, 3);
}

// Runs after the child components have painted, so the glass and the screens' rims lie over the
// knobs and graphs as well as over the painted background.
void GullwindAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    const std::pair<juce::Rectangle<float>, float> screens[] = { { headerScreen, 10.0f }, { lowerScreen, 14.0f } };
    for (int i = 0; i < 2; ++i)
    {
        const auto& [r, c] = screens[i];
        if (glassImages[i].isValid() && ! g.getClipBounds().isEmpty())
            g.drawImageAt (glassImages[i], (int) r.getX(), (int) r.getY());
        g.setColour (juce::Colour (0xcc000000));
        g.drawRoundedRectangle (r, c, 1.5f);
        g.setColour (juce::Colour (0x1fc4f6ff));
        g.drawRoundedRectangle (r.getX() + 1.5f, r.getY() + 1.5f, r.getWidth() - 3, r.getHeight() - 3, c - 1, 1.0f);
    }
}

// Receives the clicks on bare parts of the editor, as a child component gets its own. A drag is
// ignored, so letting go over the logo after a drag opens no menu.
void GullwindAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    const auto point = e.getPosition();
    if (logoArea.contains (point))
    {
        showRandomPresetMenu();
        return;
    }
    if (programNameArea.contains (point))
    {
        showFactoryProgramMenu();
        return;
    }
    // A row reacts only where it can be edited: not on the effects page, and for layer B only with
    // two layers on. Row A covers y from 229 to 280 and row B from 293 to 344; a click between
    // them, say at 285, does nothing.
    for (int i = 0; i < 2; ++i)
        if (currentPage != 3 && juce::Rectangle<int> (22, 229 + 64 * i, 150, 52).contains (point) && (i == 0 || layerCount() == 2))
        {
            currentLayer = i;
            buildPage();
            repaintLayerColumn();
        }
}

void GullwindAudioProcessorEditor::timerCallback()
{
    if (pageComp != nullptr)
        pageComp->repaintGraphs();
    const int s = gwndui::pageStructureSignature (gullwindProcessor.apvts);
    if (s != structureSignature)
    {
        const int old = structureSignature;
        // The new signature is stored even when no rebuild follows, so the next tick compares
        // against it. A former value below zero is taken as no earlier signature, and the page is
        // then left as it is.
        structureSignature = s;
        if (old >= 0)
            buildPage();
    }
    // Reading and clearing the flag is one atomic step, so a change that arrives just afterwards
    // sets it again and is seen on the next tick. The exchange comes first in the test, so the
    // flag is cleared even without a page.
    if (gullwindProcessor.waveBank.wavesChanged.exchange (false) && pageComp != nullptr)
        pageComp->repaint();
    repaint (screenRepaintArea);
    repaintLayerColumn();
}

//==============================================================================
void GullwindAudioProcessorEditor::stepFactoryProgram (int delta)
{
    const int n = (int) gwnd::getFactoryPrograms().size();
    gullwindProcessor.loadFactoryProgram (gwndui::steppedProgram (gullwindProcessor.getCurrentProgram(), delta, n));
}

void GullwindAudioProcessorEditor::applyRandomMenuResult (int result)
{
    if (auto category = gwndui::randomMenuCategory (result))
        gullwindProcessor.randomiseProgram (*category, 0);
}

void GullwindAudioProcessorEditor::applyFactoryMenuResult (int result)
{
    if (result > 0)
        gullwindProcessor.loadFactoryProgram (result - 1);
}

void GullwindAudioProcessorEditor::showRandomPresetMenu()
{
    // The menu returns at once and answers later, by which time the editor may have been closed;
    // the safe pointer then reads as null and the answer is dropped.
    juce::Component::SafePointer<GullwindAudioProcessorEditor> safe (this);
    gwndui::makeRandomPresetMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe] (int result) {
        if (safe != nullptr)
            safe->applyRandomMenuResult (result);
    });
}

void GullwindAudioProcessorEditor::showFactoryProgramMenu()
{
    juce::Component::SafePointer<GullwindAudioProcessorEditor> safe (this);
    gwndui::makeFactoryProgramMenu (gullwindProcessor.getCurrentProgram())
        .showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe] (int result) {
            if (safe != nullptr)
                safe->applyFactoryMenuResult (result);
        });
}

void GullwindAudioProcessorEditor::openPresetLoadDialog()
{
    // The chooser is kept in a member because it has to outlive this call while its dialog is
    // open. A cancelled dialog gives an empty file, which loadPresetFile() turns away.
    fileChooser = std::make_unique<juce::FileChooser> ("Load Gullwind preset", juce::File(), "*.gullwind", true);
    auto safe = safeThis;
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& chooser) {
                                  if (safe != nullptr)
                                      gwndui::loadPresetFile (safe->gullwindProcessor, chooser.getResult());
                              });
}

void GullwindAudioProcessorEditor::openPresetSaveDialog()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Save Gullwind preset", juce::File(), "*.gullwind", true);
    auto safe = safeThis;
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe] (const juce::FileChooser& chooser) {
                                  if (safe != nullptr)
                                      safe->completePresetSave (chooser.getResult());
                              });
}

void GullwindAudioProcessorEditor::completePresetSave (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;
    // The dialog warned about the name it was given; a file the extension
    // turns it into is asked about again.
    const auto target = gwndui::presetSaveTarget (chosen);
    // Typing "Pad" when "Pad.gullwind" exists gets here: the dialog checked "Pad", but the other
    // file would be replaced. The question is asynchronous, so its callback carries copies of the
    // target and the safe pointer, and this method returns without writing.
    if (target != chosen && target.existsAsFile())
    {
        auto safe = safeThis;
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save Gullwind preset",
                                            target.getFileName() + " already exists. Replace it?", "Replace", "Cancel",
                                            nullptr, juce::ModalCallbackFunction::create ([safe, target] (int ok) {
                                                if (ok != 0 && safe != nullptr)
                                                    safe->writePreset (target);
                                            }));
        return;
    }
    writePreset (target);
}

// Says nothing on success and otherwise tells an empty state apart from a failed write, so that
// the user knows whether choosing another place could help.
void GullwindAudioProcessorEditor::writePreset (const juce::File& target)
{
    const auto result = gwndui::savePresetFile (gullwindProcessor, target);
    if (result == gwndui::SaveResult::saved)
        return;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save Gullwind preset",
                                            result == gwndui::SaveResult::nothingToSave
                                                ? juce::String ("There was no sound to save.")
                                                : "The preset could not be written to " + target.getFullPathName() + ".");
}

// Posts the rebuild to the message thread instead of doing it inside the processor's callback, so
// components are touched there whichever thread reports the change. The editor may close before
// the message is handled, hence the test.
void GullwindAudioProcessorEditor::requestPageRefresh()
{
    auto safe = safeThis;
    juce::MessageManager::callAsync ([safe] {
        if (safe != nullptr)
        {
            safe->buildPage();
            safe->repaint();
        }
    });
}
} // namespace brvl_gullwind

juce::AudioProcessorEditor* brvl_gullwind::GullwindAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor and deletes it, as JUCE expects of this method.
    return new GullwindAudioProcessorEditor (*this);
}
