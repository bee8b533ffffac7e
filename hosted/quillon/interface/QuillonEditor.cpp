/*
 * Builds Quillon's front panel and keeps it in step with the processor. The constructor pairs its
 * child components with rectangles on a design 1300 wide, and resized scales them to the window.
 * One set of knobs serves four Sounds, two oscillators and three envelope pages: the select
 * methods rebind the knobs that differ. A timer copies button texts, lamps and the preset name
 * from the processor, so changes made elsewhere show up without listeners. Menus and file dialogs
 * are asynchronous, and their callbacks check that the editor still exists before passing the
 * result to a handler.
 */
#include "hosted/quillon/interface/QuillonEditor.h"

#include "hosted/quillon/engine/QuillonParameters.h"
#include "hosted/quillon/waves/QuillonWaves.h"

#include <QuillonLogoData.h>

#include <cmath>

namespace brvl_quillon
{
namespace
{
constexpr float designWidth = 1300.0f;
// 714 / 1300, the same proportion as the 2600 x 1428 given to the constrainer, so a height worked
// out from a width agrees with what dragging the corner allows.
constexpr float heightPerWidth = 0.54923075f;

juce::String withoutExtension (const juce::String& path)
{
    // Both separators are cut on every platform, as a path may come from another one. Only the
    // last extension goes: "C:\Presets\Pad.v2.quillon" becomes "Pad.v2".
    const auto name = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

juce::String firstFourUpper (const juce::String& name) { return name.substring (0, 4).toUpperCase(); }

bool endsWithQuillon (const juce::String& path) { return path.endsWithIgnoreCase (".quillon"); }

// A changed extension can name a file the dialog never warned about.
juce::File withExtension (const juce::File& chosen, const char* extension)
{
    // The extension passed in must be lower case and include its dot. "Pad.WAV" is kept as typed
    // for ".wav", while "Pad.txt" becomes "Pad.wav".
    return chosen.getFileExtension().toLowerCase() == extension ? chosen : chosen.withFileExtension (extension);
}

juce::File quillonDocumentsFolder (const char* child)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillon").getChildFile (child);
}
} // namespace

const juce::StringArray& quillonInsertShortNames()
{
    // The position is the value of "fxAlgo", so the order is fixed by that parameter. The 41
    // entries must agree with the count given to the INSERT button and with the clamp to 0..40 in
    // refreshFromProcessor.
    static const juce::StringArray names { "Para", "HALL", "Lroo", "Sroo", "LPLt", "SPlt", "nLr1", "nLr2", "GatE",
                                           "Cho",  "8Cho", "rCho", "rFLG", "rPHS", "Chor", "FLGr", "PHSr", "Eqr",
                                           "SPin", "dCho", "dFLG", "dPha", "dEq",  "taP",  "dStC", "dStF", "dStP",
                                           "dCry", "rEsd", "drES", "Pitc", "CHat", "ForF", "roTS", "tunE", "Gutr",
                                           "trLo", "cdSt", "qCGt", "qChd", "Codr" };
    return names;
}

const juce::StringArray& quillonModSourceShortNames()
{
    // Indexed by the value of a modulation source parameter. The 25 entries match the count in
    // cycleModSource and the clamp to 0..24 in refreshModSourceButton, which also treats entry 0,
    // "OFF", as unlit.
    static const juce::StringArray names { "OFF",  "FULL", "LFO",  "noiS", "LPF",  "En1",  "En2",  "En3",  "tch",
                                           "tPrS", "notE", "BrD",  "PrS",  "Ptch", "CtL1", "CtPr", "Foot", "SuSt",
                                           "SOSt", "SYS1", "SYS2", "SYS3", "SYS4", "PSEL", "GLFO" };
    return names;
}

//==============================================================================
QuillonAudioProcessorEditor::QuillonAudioProcessorEditor (QuillonAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // The order here is relied on by number elsewhere: randomButtonArea reads panels[2] (PRESET),
    // and paint reads panels[3] (EDIT / ON  VOICE) and panels[18] (REALTIME  CONTROL). A title
    // inserted in the middle would shift them.
    static const char* const panelTitles[] = { "GLOBAL REVERB",  "GLOBAL",
                                               "PRESET",         "EDIT / ON  VOICE",
                                               "VOICE NOISE",    "GLOBAL KEYBOARD",
                                               "EDIT / ON  OSC", "OSC PITCH",
                                               "GLIDE",          "OSC ENVELOPE",
                                               "OSC AMPLITUDE",  "TEMPO",
                                               "GLOBAL ARPEGGIATOR", "GLOBAL EFFECTS",
                                               "OSC WAVE",       "VOICE FILTER",
                                               "OSC MODULATION (LFO)", "TRANSWAVE ENV",
                                               "REALTIME  CONTROL", "TRANSWAVES" };
    struct PanelPlace
    {
        const char* title;
        float x, y, w, h;
    };
    // Places are found by comparing titles exactly, double spaces included. A panel whose title
    // had no match here would keep empty bounds and not show.
    static const PanelPlace panelPlaces[] = {
        { "GLOBAL", 10, 24, 66, 108 },          { "PRESET", 80, 24, 100, 108 },
        { "EDIT / ON  VOICE", 184, 24, 164, 108 }, { "EDIT / ON  OSC", 352, 24, 138, 108 },
        { "OSC PITCH", 494, 24, 236, 108 },     { "GLIDE", 734, 24, 68, 108 },
        { "OSC ENVELOPE", 806, 24, 354, 108 },  { "OSC AMPLITUDE", 1164, 24, 124, 108 },
        { "GLOBAL EFFECTS", 10, 140, 180, 108 }, { "GLOBAL REVERB", 191, 140, 124, 108 },
        { "OSC WAVE", 316, 140, 124, 108 },     { "VOICE FILTER", 441, 140, 414, 108 },
        { "OSC MODULATION (LFO)", 856, 140, 180, 108 }, { "TEMPO", 1037, 140, 68, 108 },
        { "GLOBAL KEYBOARD", 1106, 140, 180, 108 }, { "GLOBAL ARPEGGIATOR", 10, 256, 246, 96 },
        { "VOICE NOISE", 260, 256, 236, 96 },   { "TRANSWAVE ENV", 500, 256, 260, 96 },
        { "REALTIME  CONTROL", 764, 256, 526, 96 }, { "TRANSWAVES", 10, 360, 1280, 348 },
    };

    // The menu colours go on the editor's own look-and-feel, which showSlotMenu hands to its menu.
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff8fd8ff));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0xff0c1424));
    lookAndFeel.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff0c1424));
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3f9fd6));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);

    for (auto* t : panelTitles)
    {
        panels.push_back (std::make_unique<SectionPanel> (t));
        // Clicks on a panel fall through to the editor. The RANDOM pill lies on the PRESET panel
        // but is the editor's own drawing, so mouseUp would not hear of it otherwise.
        panels.back()->setInterceptsMouseClicks (false, true);
        for (auto& place : panelPlaces)
            if (juce::String (place.title) == t)
                placed.push_back ({ panels.back().get(), { place.x, place.y, place.w, place.h } });
    }
    // Panels are added before the knobs and buttons, which puts them behind those in the stacking
    // order.
    for (size_t i = 1; i < panels.size(); ++i)
        addAndMakeVisible (*panels[i]);
    addAndMakeVisible (*panels[0]);
    addAndMakeVisible (lcd);
    placed.push_back ({ &lcd, { 86, 42, 88, 34 } });

    auto& tree = processor.getTree();
    // Creates a knob, records its place and returns a raw pointer that stays good while the vector
    // grows, as the vector holds owning pointers. The caption is stored apart from the label,
    // because selectEnvelopePage changes the visible text and findKnob still has to find the knob
    // under its first name.
    auto knob = [&] (const juce::String& caption, const juce::String& id, float x, float y, float w = 56, float h = 68) {
        knobs.push_back (std::make_unique<QlKnob> (tree, lookAndFeel, caption, id));
        knobCaptions.push_back (caption);
        addAndMakeVisible (*knobs.back());
        placed.push_back ({ knobs.back().get(), { x, y, w, h } });
        return knobs.back().get();
    };
    // Like the knob helper, it keeps the caption the button was made with: many buttons show a
    // value as their text and change it later, so findButton could not go by what they display.
    auto button = [&] (const juce::String& caption, bool lamp, float x, float y, float w, float h,
                       std::function<void()> action) {
        buttons.push_back (std::make_unique<QlButton> (caption));
        buttonCaptions.push_back (caption);
        auto* b = buttons.back().get();
        b->showLamp = lamp;
        b->onClick = std::move (action);
        addAndMakeVisible (*b);
        placed.push_back ({ b, { x, y, w, h } });
        return b;
    };
    // With no parameter of that id the button still toggles, but it drives nothing. The attachment
    // refers to the button, which is why the destructor clears the attachments itself.
    auto toggle = [&] (const juce::String& caption, const juce::String& id, float x, float y, float w, float h) {
        auto* b = button (caption, true, x, y, w, h, {});
        b->setClickingTogglesState (true);
        if (hasParameter (id))
            buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, id, *b));
        return b;
    };

    knob ("VOLUME", "gain", 15, 42);
    button ("LOAD", false, 86, 82, 88, 20, [this] { openPresetDialog(); });
    button ("SAVE", false, 86, 106, 88, 20, [this] { savePresetDialog(); });
    // The four select buttons start at x = 224, 254, 284 and 314, with the on/off toggles of the
    // same Sounds right below them.
    for (int i = 0; i < 4; ++i)
        soundSelect[i] = button (juce::String (i + 1), true, 224.0f + 30.0f * (float) i, 56, 26, 20, [this, i] { selectSound (i); });
    for (int i = 0; i < 4; ++i)
        soundOn[i] = toggle (juce::String (i + 1), "soundOn" + juce::String (i), 224.0f + 30.0f * (float) i, 82, 26, 20);
    osc1 = button ("OSC 1", true, 358, 56, 60, 20, [this] { selectOscillator (0); });
    osc2 = button ("OSC 2", true, 422, 56, 60, 20, [this] { selectOscillator (1); });
    toggle ("ON", "oscAOn", 358, 82, 60, 20);
    toggle ("ON", "oscBOn", 422, 82, 60, 20);
    // Pointers are kept for the knobs whose parameter depends on the edited oscillator. They start
    // on the "A" ids, and selectOscillator moves them to "B" and back.
    tune = knob ("TUNE", "tuneA", 500, 42);
    fine = knob ("FINE", "fineA", 556, 42);
    knob ("LFO", "pitchLFO", 612, 42);
    pitchAmount = knob ("AMOUNT", "pitchModAmtA", 668, 42);
    octave = button ("Oct 0", false, 500, 112, 56, 18, [this] { cycleOctave(); });
    pitchSource = button ("LFO", false, 612, 112, 112, 18, [this] { cycleModSource ("pitchModSrc"); });
    knob ("TIME", "glide", 740, 42);
    mono = toggle ("MONO", "mono", 740, 112, 56, 18);
    // SELECT steps AMP -> FILTER -> PITCH -> AMP (pages 0, 1, 2).
    envSelect = button ("SELECT", false, 810, 54, 66, 20, [this] { selectEnvelopePage ((envPage + 1) % 3); });
    envMode = button ("MODE", false, 810, 80, 66, 20, [this] { cycleChoice ("envMode", 3); });
    envKnobs[0] = knob ("ATTACK", "attack", 880, 42);
    envKnobs[1] = knob ("DECAY", "decay", 936, 42);
    envKnobs[2] = knob ("SUSTAIN", "sustain", 992, 42);
    envKnobs[3] = knob ("RELEASE", "release", 1048, 42);
    knob ("VELOCITY", "ampVelAmt", 1104, 42);
    toggle ("VEL>FR", "velToFrame", 1104, 112, 56, 18);
    level = knob ("LEVEL", "levelA", 1170, 42);
    pan = knob ("PAN", "panA", 1226, 42);
    knob ("EFFECT", "fxAlgo", 16, 158);
    knob ("DEPTH", "fxVariation", 72, 158);
    knob ("MIX", "fxMix", 128, 158);
    // Steps the same parameter as the EFFECT knob beside it, so the two ways of choosing an effect
    // can't disagree.
    insert = button ("INSERT", false, 16, 228, 56, 18, [this] { cycleChoice ("fxAlgo", 41); });
    knob ("REVERB", "revVariation", 197, 158);
    knob ("AMOUNT", "revAmount", 253, 158);
    wet = button ("WET", true, 253, 228, 56, 18, [this] { toggleEffectBus(); });
    waveMod = knob ("MOD", "waveModA", 322, 158);
    waveAmount = knob ("AMOUNT", "waveStartA", 378, 158);
    waveSource = button ("LFO", false, 322, 228, 112, 18, [this] { cycleModSource ("waveModSrc"); });
    filterType = button ("LP4", false, 445, 170, 66, 20, [this] { cycleChoice ("filterType", 3); });
    filterSource = button ("LFO", false, 445, 196, 66, 20, [this] { cycleModSource ("filtModSrc"); });
    knob ("CUTOFF", "filterFreq", 515, 158);
    knob ("RESON.", "filterQ", 571, 158);
    knob ("LFO", "filterLFODep", 627, 158);
    filterAmount = knob ("AMOUNT", "filtModAmtA", 683, 158);
    knob ("KEYBD", "filterKeytrack", 739, 158);
    knob ("F.ENV", "filterEnvAmt", 795, 158);
    knob ("SHAPE", "lfoShape", 862, 158);
    lfoSpeed = knob ("SPEED", "lfoSpeed", 918, 158);
    lfoSync = knob ("SYNC", "lfoSync", 974, 158);
    // These two lie exactly on the LFO's SPEED and SYNC. refreshFromProcessor shows one pair and
    // hides the other according to the toggle below them.
    noiseRate = knob ("SPEED", "noiseRate", 918, 158);
    noiseSync = knob ("SYNC", "noiseSync", 974, 158);
    lfoToggle = toggle ("LFO", "modSelect", 918, 228, 56, 18);
    knob ("TEMPO", "tempo", 1043, 158);
    button ("TAP", false, 1043, 228, 56, 18, [this] { tapTempo(); });
    knob ("CURVE", "velCurve", 1112, 158);
    knob ("BEND", "bendRange", 1168, 158);
    knob ("KEY TRK", "keytrack", 1224, 158);
    arpOn = toggle ("OFF", "arpOn", 14, 282, 66, 20);
    toggle ("KEYBD", "arpKeyboard", 14, 308, 66, 20);
    knob ("RANGE", "arpRange", 84, 274);
    knob ("MODE", "arpMode", 140, 274);
    knob ("RATE", "arpRate", 196, 274);
    knob ("NOISE", "noiseLevel", 266, 274);
    knob ("N.FREQ", "noiseFreq", 322, 274);
    knob ("N.RESO", "noiseQ", 378, 274);
    knob ("N.TYPE", "noiseFilterType", 434, 274);
    const char* const twIds[] = { "twAmt", "twAtt", "twDec", "twToFilter", "twVelAmt" };
    const char* const twCaptions[] = { "TW AMT", "TW ATT", "TW DEC", "TW>FLT", "TW VEL" };
    for (int i = 0; i < 5; ++i)
        knob (twCaptions[i], twIds[i], 506.0f + 50.0f * (float) i, 274, 50, 68);
    // Made without a caption, since paint draws the letters beside them. paint finds them again as
    // the first five knobs with an empty caption, so no other captionless knob may be created
    // before them.
    const char* const realtimeIds[] = { "quilQ", "quilI", "quilL", "quilO", "quilN" };
    for (int j = 0; j < 5; ++j)
        knob ({}, realtimeIds[j], 782.0f + 86.4f * (float) j, 274);
    knob ("N DEST", "quilNDest", 1212, 274, 60, 68);

    for (int k = 0; k < 2; ++k)
    {
        // e is the left edge of the column and r its right edge, 618 further: 18 and 636 for the
        // first oscillator, 658 and 1276 for the second.
        const float e = 18.0f + 640.0f * (float) k, r = 636.0f + 640.0f * (float) k;
        displays[k] = std::make_unique<WavetableDisplay> (processor, k, k == 0 ? "OSC1" : "OSC2");
        addAndMakeVisible (*displays[k]);
        placed.push_back ({ displays[k].get(), { e, 380, 618, 82 } });
        curves[k] = std::make_unique<EvoCurveEditor> (processor, k, k == 0 ? "OSC 1 EVOLUTION" : "OSC 2 EVOLUTION");
        addAndMakeVisible (*curves[k]);
        placed.push_back ({ curves[k].get(), { e, 470, 618, 150 } });
        // The slot is worked out at the click, not here, so the button follows the edited Sound:
        // Sound 2 (counted from 0) and the second oscillator give slot 2 * 2 + 1 = 5.
        button ("LOAD", false, r - 72, 436, 66, 20, [this, k] { showSlotMenu (2 * processor.getEditSound() + k); });
        knob ("SLW", k == 0 ? "evoSlew" : "evoSlewB", r - 100, 473, 46, 46);
        knob ("OFS", k == 0 ? "evoPhaseOff" : "evoBPhaseOff", r - 52, 473, 46, 46);
    }
    struct Bottom
    {
        const char* caption;
        const char* id;
        float x;
    };
    static const Bottom bottom[] = { { "EVO", "evoTime", 18 },        { "SCAN", "scanStyle", 82 },
                                     { "EVO LFO", "evoLFORate", 146 }, { "LFO AMT", "evoLFODepth", 210 },
                                     { "A/B MIX", "oscMix", 274 },     { "DETUNE", "detune", 338 },
                                     { "LOW KEY", "soundLow0", 402 },  { "HIGH KEY", "soundHigh0", 466 },
                                     { "V.LEVEL", "soundGain0", 530 }, { "SPREAD", "spread", 596 },
                                     { "WIDTH", "stereoWidth", 653 },  { "UNISON", "uniDetune", 710 },
                                     { "SNAP", "frameSnap", 779 },     { "GRIT", "grit", 836 },
                                     { "JUMP", "jumpProb", 893 },      { "RING", "ringMod", 950 },
                                     { "POS LFO", "posLFORate", 1019 }, { "POS AMT", "posLFODepth", 1076 } };
    for (auto& b : bottom)
        knob (b.caption, b.id, b.x, 636);
    // Looked up by caption because the loop above keeps no pointers. Each of these five captions
    // is used once, so the first match is the right one.
    evo = findKnob ("EVO");
    scan = findKnob ("SCAN");
    lowKey = findKnob ("LOW KEY");
    highKey = findKnob ("HIGH KEY");
    soundLevel = findKnob ("V.LEVEL");

    // The logo is the band of the picture that holds it; the cache decodes
    // the picture once for every editor of the process.
    const auto picture = juce::ImageCache::getFromMemory (QuillonLogoData::Quillon_Logo_png,
                                                          QuillonLogoData::Quillon_Logo_pngSize);
    if (picture.isValid())
        logoImage = picture.getClippedImage ({ 143, 405, 1257, 186 });

    // The select methods use the knobs, buttons and displays without testing for null, so they run
    // after all of those exist. The first call also sets the processor's edited Sound to 0 if it
    // was another.
    selectSound (0);
    selectOscillator (0);
    selectEnvelopePage (0);
    refreshFromProcessor();

    setResizable (true, true);
    setResizeLimits (900, 494, 2600, 1428);
    // 2600 / 1428 keeps the proportion of the design, so one factor serves both directions in
    // resized.
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio (2600.0 / 1428.0);
    const int width = processor.getGuiWidth();
    setSize (width, juce::roundToInt ((float) width * heightPerWidth));
    // The flag and the timer come after the saved width has been applied: a tick before that could
    // write a wrong width back over it.
    constructed = true;
    startTimer (50);
}

QuillonAudioProcessorEditor::~QuillonAudioProcessorEditor()
{
    // The timer stops first, so no refresh meets a half-destroyed editor. Open menus are dismissed
    // because a slot menu draws with the look-and-feel that is a member here, and the attachments
    // go while their buttons still exist.
    stopTimer();
    setLookAndFeel (nullptr);
    fileChooser.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    buttonAttachments.clear();
}

QlKnob* QuillonAudioProcessorEditor::findKnob (const juce::String& caption, int nth) const
{
    // nth counts from 0 in order of creation and drops only on a caption that matches, as && skips
    // the second test otherwise. Four knobs are made as "AMOUNT": 0 is the pitch one, 1 the
    // reverb, 2 the wave and 3 the filter.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (knobCaptions[i] == caption && nth-- == 0)
            return knobs[i].get();
    return nullptr;
}

QlButton* QuillonAudioProcessorEditor::findButton (const juce::String& caption, int nth) const
{
    // Searches the captions given at creation, counted as in findKnob: "LOAD" number 0 is the
    // preset button, 1 and 2 are those of the two wavetable displays.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttonCaptions[i] == caption && nth-- == 0)
            return buttons[i].get();
    return nullptr;
}

bool QuillonAudioProcessorEditor::hasParameter (const juce::String& id) const
{
    return processor.getTree().getParameter (id) != nullptr;
}

void QuillonAudioProcessorEditor::setParameter (const juce::String& id, float plainValue)
{
    // The host works with values from 0 to 1, so the plain value is converted first. An id the
    // tree does not hold is ignored.
    if (auto* parameter = processor.getTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

int QuillonAudioProcessorEditor::parameterIndex (const juce::String& id, int fallback) const
{
    auto* parameter = processor.getTree().getParameter (id);
    if (parameter == nullptr)
        return fallback;
    // Rounded, not truncated after adding a half: that would read -2 as -1.
    return juce::roundToInt (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
}

//==============================================================================
void QuillonAudioProcessorEditor::resized()
{
    // The shared scale has to be stored before the loop: setting a knob's bounds runs its own
    // resized, which reads the scale for the height of its caption.
    const float s = (float) getWidth() / designWidth;
    setQuillonUiScale (s);
    // Every position is computed from the design rectangle, not from the current bounds, so
    // rounding does not add up over many resizes. At a width of 900 the factor is about 0.692, and
    // the LCD's x of 86 becomes 60.
    for (auto& p : placed)
        p.component->setBounds ((int) std::nearbyint (p.design.getX() * s), (int) std::nearbyint (p.design.getY() * s),
                                (int) std::nearbyint (p.design.getWidth() * s),
                                (int) std::nearbyint (p.design.getHeight() * s));
}

void QuillonAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float s = (float) getWidth() / designWidth;
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::ColourGradient background (juce::Colour (0xff7a1470), w, 0.0f, juce::Colour (0xff2d0b46), 0.0f, h, false);
    background.addColour (0.45, juce::Colour (0xff5a1060));
    g.setGradientFill (background);
    g.fillRect (0.0f, 0.0f, w, h);

    // A fixed seed gives the same speckles in each paint. The timer repaints the editor twenty
    // times a second, and with a fresh seed they would flicker.
    juce::Random random (0x5EED12);
    for (int i = 0; i < 2600; ++i)
    {
        const float x = random.nextFloat() * w, y = random.nextFloat() * h, r = random.nextFloat();
        // The density falls from left to right: about 90 percent of the dots are kept at the left
        // edge, 45 percent at 0.275 of the width and practically none beyond 0.55.
        if (r > 0.9f * (1.0f - juce::jlimit (0.0f, 1.0f, x / (0.55f * w))))
            continue;
        const float d = (random.nextFloat() * 1.6f + 0.6f) * s;
        const bool blue = random.nextBool();
        const float a = random.nextFloat() * 0.35f + 0.1f;
        g.setColour (juce::Colour (blue ? 0xff8fd8ffu : 0xffffc0f0u).withAlpha (a));
        g.fillEllipse (x, y, d, d);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
    g.drawRect (0.0f, 0.0f, w, h, 3.0f * s);

    // "EDIT" and "ON" name the two rows of Sound buttons, placed relative to the panel so that
    // they move with it.
    if (auto* voice = panels[3].get(); voice->getWidth() > 0)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        g.setFont (makeQuillonFont (12.0f, true));
        const float X = (float) voice->getX(), Y = (float) voice->getY();
        g.drawText ("EDIT", juce::Rectangle<float> (X + 5 * s, Y + 32 * s, 32 * s, 20 * s), juce::Justification::centredLeft, true);
        g.drawText ("ON", juce::Rectangle<float> (X + 5 * s, Y + 58 * s, 32 * s, 20 * s), juce::Justification::centredLeft, true);
    }
    if (logoImage.isValid())
        g.drawImage (logoImage, juce::Rectangle<float> (1140, 645.34607f, 144, 21.307877f) * s, juce::RectanglePlacement::stretchToFit);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
    g.setFont (juce::Font (juce::jmax (7.0f, 12.0f * quillonUiScale())));
    g.drawText ("transwave synthesizer", juce::Rectangle<float> (690, 676, 590, 18) * s, juce::Justification::centredRight, true);

    // The dark screen behind the realtime knobs is drawn here, in the editor's own paint, so that
    // the panel and the knobs come to lie over it.
    const auto screen = panels[18]->getBounds().toFloat().expanded (4 * s, 2 * s);
    g.setColour (juce::Colour (0xff08060c));
    g.fillRoundedRectangle (screen, 6 * s);
    g.setColour (juce::Colour (0xff3a2a48));
    g.drawRoundedRectangle (screen.reduced (0.5f), 6 * s, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
    g.setFont (makeQuillonFont (26.0f, true));
    static const char* const letters[] = { "Qu", "I", "LL", "O", "N" };
    // Letter j belongs to the j-th knob without a caption. The two-letter texts get 42 design
    // pixels and the single ones 26, before the next knob's edge limits them.
    for (int j = 0; j < 5; ++j)
        if (auto* k = findKnob ({}, j))
        {
            const auto b = k->getBounds().toFloat();
            const juce::String text (letters[j]);
            auto room = juce::Rectangle<float> (b.getRight() + 2 * s, b.getY() + 0.18f * b.getHeight(),
                                                (text.length() < 2 ? 26.0f : 42.0f) * s, 30 * s);
            // The letters end where the next knob begins (its ring is drawn a
            // little inside its bounds), squeezed a little where they are
            // wider than the gap, so that no knob lies over them.
            if (auto* next = j < 4 ? findKnob ({}, j + 1) : findKnob ("N DEST"))
                room.setRight (juce::jmax (room.getX(), juce::jmin (room.getRight(), (float) next->getX())));
            g.drawFittedText (text, room.getSmallestIntegerContainer(), juce::Justification::centredLeft, 1, 0.7f);
        }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.setFont (makeQuillonFont (10.0f, true));
    g.drawText ("STEREO", juce::Rectangle<float> (596, 627, 170, 10) * s, juce::Justification::centred, true);
    g.drawText ("DIGITAL", juce::Rectangle<float> (779, 627, 227, 10) * s, juce::Justification::centred, true);
    g.drawText ("POSITION", juce::Rectangle<float> (1019, 627, 113, 10) * s, juce::Justification::centred, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    // Thin rules between the groups of the bottom row, at fixed places in the design: a change to
    // the x values of that row means moving these as well.
    for (float x : { 398.0f, 591.0f, 772.0f, 1012.0f })
        g.drawLine (x * s, 638 * s, x * s, 702 * s, 1.0f);
}

juce::Rectangle<int> QuillonAudioProcessorEditor::randomButtonArea() const
{
    // Shared by paintOverChildren, mouseMove and mouseUp, so the pill reacts exactly where it is
    // drawn. Without a laid-out PRESET panel the result is empty, which draws nothing and contains
    // no point.
    const auto* preset = panels[2].get();
    if (preset->getWidth() == 0 || preset->getHeight() == 0)
        return {};
    const float s = (float) getWidth() / designWidth;
    const float t = makeQuillonFont (12.0f, true).getStringWidthFloat (preset->title);
    const float X = (float) preset->getX(), Y = (float) preset->getY();
    // The pill starts after the title, whose width depends on the font, and ends 102 design pixels
    // into the panel. At scale 1 with X = 80 and a title 50 wide, it runs from 139 to 182. A long
    // title pushes it to the right, but it keeps at least 24.
    const float left = X + 4 + t + 5 * s;
    return juce::Rectangle<float> (left, Y + 0.5f * s, juce::jmax (24 * s, X + 102 * s - left), 15 * s).getSmallestIntegerContainer();
}

juce::Rectangle<int> QuillonAudioProcessorEditor::logoArea() const
{
    const float s = (float) getWidth() / designWidth;
    // Larger than the picture itself, which is drawn 144 x 21, so that the click need not be
    // exact.
    return (juce::Rectangle<float> (1130, 632, 160, 64) * s).getSmallestIntegerContainer();
}

juce::Rectangle<int> QuillonAudioProcessorEditor::statusArea() const
{
    if (statusText.isEmpty() || getWidth() == 0)
        return {};
    // On the TRANSWAVES caption row, right-aligned over the displays the
    // drops land on, as a small LCD strip that grows with the text.
    const float s = (float) getWidth() / designWidth;
    const float textWidth = makeQuillonFont (10.0f, true).getStringWidthFloat (statusText) + 16 * s;
    // The right edge stays at 1276 and the strip grows leftwards up to 1120 wide, that is to x =
    // 156 in the design. A longer text is shortened with an ellipsis when drawn.
    const float width = juce::jmin (textWidth, 1120 * s);
    return juce::Rectangle<float> (1276 * s - width, 361 * s, width, 15 * s).getSmallestIntegerContainer();
}

void QuillonAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const float s = (float) getWidth() / designWidth;
    // Painted after the children, because both the status strip and the pill lie on top of panels
    // that would otherwise cover them.
    if (const auto status = statusArea().toFloat(); ! status.isEmpty())
    {
        g.setColour (juce::Colour (0xe01a0405));
        g.fillRoundedRectangle (status, 3 * s);
        g.setColour (juce::Colour (0xff5a1a1a));
        g.drawRoundedRectangle (status.reduced (0.5f), 3 * s, 1.0f);
        g.setColour (juce::Colour (0xffff7a60));
        g.setFont (makeQuillonFont (10.0f, true));
        g.drawText (statusText, status.reduced (8 * s, 0), juce::Justification::centredRight, true);
    }
    // The early return below skips just the pill; the status strip has been drawn by then.
    const auto area = randomButtonArea().toFloat();
    if (area.isEmpty())
        return;
    g.setColour (juce::Colour (0xff6fd8f5));
    g.fillRoundedRectangle (area, area.getHeight() / 2);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xf2));
    g.drawRoundedRectangle (area.reduced (0.75f * s), area.getHeight() / 2, 1.4f * s);
    g.setFont (makeQuillonFont (9.0f, true));
    // The shadow a tenth darker than 0xff2a7fa6, so that the text reads on the pill.
    g.setColour (juce::Colour (0xff267295));
    g.drawText ("RANDOM", area.translated (0.6f * s, 0.8f * s), juce::Justification::centred, false);
    g.setColour (juce::Colours::white);
    g.drawText ("RANDOM", area, juce::Justification::centred, false);
}

void QuillonAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const bool over = logoArea().contains (e.getPosition()) || randomButtonArea().contains (e.getPosition());
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void QuillonAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag does not count as a click. The logo and the pill open the
    // same menu, and clicks on knobs or buttons go to those components instead.
    if (! e.mouseWasDraggedSinceMouseDown()
        && (logoArea().contains (e.getPosition()) || randomButtonArea().contains (e.getPosition())))
        showRandomPresetMenu();
}

bool QuillonAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One preset among the dragged files is enough to accept the drop; filesDropped sorts out the
    // rest.
    for (auto& f : files)
        if (endsWithQuillon (f))
            return true;
    return false;
}

void QuillonAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // Opens the first preset given by an absolute path and ignores the others. The path is tested
    // before a juce::File is made from it, as that constructor expects an absolute one.
    for (auto& f : files)
        if (endsWithQuillon (f) && juce::File::isAbsolutePath (f))
        {
            openPresetFile (juce::File (f));
            return;
        }
}

//==============================================================================
void QuillonAudioProcessorEditor::timerCallback()
{
    // Runs every 50 ms. The refresh reads the state anew instead of listening for changes, so a
    // value moved by the host shows within a tick.
    refreshFromProcessor();
    // Compared with the stored value, not the clamped getter: a width the
    // getter clamps would otherwise be written on every tick.
    if (constructed && getWidth() > 0)
        if (auto* width = processor.getTree().getParameter ("guiWidth"))
            if (juce::roundToInt (width->convertFrom0to1 (width->getValue())) != getWidth())
                width->setValueNotifyingHost (width->convertTo0to1 ((float) getWidth()));
    repaint();
}

void QuillonAudioProcessorEditor::refreshFromProcessor()
{
    // Setting a text makes the button repaint, so one that has not changed is left alone.
    auto setText = [] (juce::Button* b, const juce::String& text) {
        if (b != nullptr && b->getButtonText() != text)
            b->setButtonText (text);
    };
    refreshSoundButtons();
    refreshOctaveButton();
    // If the parameter is missing, the text from the constructor stays. The clamp keeps the index
    // inside the name list; the filter type and envelope mode below are handled in the same way.
    if (hasParameter ("fxAlgo"))
        setText (insert, quillonInsertShortNames()[juce::jlimit (0, 40, parameterIndex ("fxAlgo", 0))]);
    const juce::String suffix = editedOsc == 0 ? "A" : "B";
    // The bus parameter exists per oscillator and Sound: oscillator B of Sound 2 uses "fxBusB2".
    // Its value 0 means WET, and so does a missing parameter.
    auto* bus = processor.getTree().getRawParameterValue ((editedOsc == 0 ? "fxBusA" : "fxBusB")
                                                          + juce::String (processor.getEditSound()));
    const bool isWet = bus == nullptr || (int) bus->load() == 0;
    setText (wet, isWet ? "WET" : "DRY");
    wet->lampLit = isWet;
    refreshModSourceButton (*pitchSource, "pitchModSrc", suffix);
    refreshModSourceButton (*waveSource, "waveModSrc", suffix);
    refreshModSourceButton (*filterSource, "filtModSrc", suffix);
    arpOn->lampLit = arpOn->getToggleState();
    setText (arpOn, arpOn->getToggleState() ? "ON" : "OFF");
    mono->lampLit = mono->getToggleState();
    // The toggle decides which of the two overlapping pairs of knobs can be seen. Both stay bound
    // to their parameters while hidden.
    const bool lfo = lfoToggle->getToggleState();
    lfoToggle->lampLit = lfo;
    setText (lfoToggle, lfo ? "LFO" : "NOISE");
    lfoSpeed->setVisible (lfo);
    lfoSync->setVisible (lfo);
    noiseRate->setVisible (! lfo);
    noiseSync->setVisible (! lfo);
    static const char* const filterNames[] = { "LP4", "BP", "HP" };
    static const char* const pageNames[] = { "AMP", "FILTER", "PITCH" };
    static const char* const modeNames[] = { "nor", "fin", "rPt" };
    if (hasParameter ("filterType"))
        setText (filterType, filterNames[juce::jlimit (0, 2, parameterIndex ("filterType", 0))]);
    setText (envSelect, pageNames[envPage]);
    if (hasParameter ("envMode"))
        setText (envMode, modeNames[juce::jlimit (0, 2, parameterIndex ("envMode", 0))]);
    // The display follows the processor's preset name on each tick, with "QLLN" in place of an
    // empty one. Upper case and four characters: "Warm Pad" shows as "WARM".
    const auto name = processor.getPresetName();
    lcd.setText (firstFourUpper (name.isEmpty() ? juce::String ("QLLN") : name));
}

//==============================================================================
void QuillonAudioProcessorEditor::selectSound (int sound)
{
    // The processor has to know the new Sound before the refreshes further down, because they ask
    // it which Sound is edited. The displays get its two slots, 4 and 5 for Sound 2. The
    // oscillator is selected again with its old value, so the choice of oscillator survives a
    // change of Sound.
    const int b = juce::jlimit (0, 3, sound);
    if (b != processor.getEditSound())
        processor.setEditSound (b);
    lowKey->attachToParameter ("soundLow" + juce::String (b));
    highKey->attachToParameter ("soundHigh" + juce::String (b));
    soundLevel->attachToParameter ("soundGain" + juce::String (b));
    displays[0]->slotIndex = 2 * b;
    displays[1]->slotIndex = 2 * b + 1;
    displays[0]->repaint();
    displays[1]->repaint();
    selectOscillator (editedOsc);
    refreshSoundButtons();
    refreshOscButtons();
}

void QuillonAudioProcessorEditor::selectOscillator (int osc)
{
    // Moves the shared knobs to the other oscillator's parameters. Each is detached before it is
    // attached, so no value is carried from one oscillator to the other.
    editedOsc = juce::jlimit (0, 1, osc);
    const juce::String suffix = editedOsc == 0 ? "A" : "B";
    tune->attachToParameter ("tune" + suffix);
    fine->attachToParameter ("fine" + suffix);
    level->attachToParameter ("level" + suffix);
    pan->attachToParameter ("pan" + suffix);
    waveMod->attachToParameter ("waveMod" + suffix);
    waveAmount->attachToParameter ("waveStart" + suffix);
    pitchAmount->attachToParameter ("pitchModAmt" + suffix);
    filterAmount->attachToParameter ("filtModAmt" + suffix);
    // The first oscillator's ids carry no suffix here, so they can't be put together like the ones
    // above.
    evo->attachToParameter (editedOsc == 0 ? "evoTime" : "evoTimeB");
    scan->attachToParameter (editedOsc == 0 ? "scanStyle" : "scanStyleB");
    refreshOctaveButton();
    refreshOscButtons();
}

void QuillonAudioProcessorEditor::selectEnvelopePage (int page)
{
    envPage = juce::jlimit (0, 2, page);
    struct Binding
    {
        const char* id;
        const char* caption;
    };
    // One row per page and one column per knob. The pitch page has three parameters, so its last
    // knob is left unbound, captioned "--" and disabled; the other two pages enable it again.
    static const Binding pages[3][4] = {
        { { "attack", "ATTACK" }, { "decay", "DECAY" }, { "sustain", "SUSTAIN" }, { "release", "RELEASE" } },
        { { "filterAtt", "ATTACK" }, { "filterDec", "DECAY" }, { "filterSus", "SUSTAIN" }, { "filterRel", "RELEASE" } },
        { { "pitchEnvAtt", "ATTACK" }, { "pitchEnvDec", "DECAY" }, { "pitchEnvAmt", "AMOUNT" }, { "", "--" } },
    };
    for (int i = 0; i < 4; ++i)
    {
        envKnobs[i]->attachToParameter (pages[envPage][i].id);
        // Changes the visible label alone. findKnob ("SUSTAIN") still finds the third knob while
        // the pitch page calls it "AMOUNT".
        envKnobs[i]->caption.setText (pages[envPage][i].caption, juce::dontSendNotification);
    }
    envKnobs[3]->slider.setEnabled (envPage != 2);
    refreshOscButtons();
}

void QuillonAudioProcessorEditor::refreshOscButtons()
{
    // Exactly one of the two lamps is lit, since editedOsc is clamped to 0 or 1.
    osc1->lampLit = editedOsc == 0;
    osc2->lampLit = editedOsc == 1;
    repaint();
}

void QuillonAudioProcessorEditor::refreshSoundButtons()
{
    for (int i = 0; i < 4; ++i)
    {
        soundSelect[i]->lampLit = i == processor.getEditSound();
        auto* on = processor.getTree().getRawParameterValue ("soundOn" + juce::String (i));
        // If the parameter is missing, the first Sound shows as on and the others as off.
        soundOn[i]->lampLit = on != nullptr ? on->load() > 0.5f : i == 0;
    }
}

void QuillonAudioProcessorEditor::refreshOctaveButton()
{
    // The value can be negative: it runs from -2 to 2 in cycleOctave, and the text then reads "Oct
    // -1".
    const int v = parameterIndex (editedOsc == 0 ? "octaveA" : "octaveB", 0);
    const auto text = "Oct " + juce::String (v);
    if (octave->getButtonText() != text)
        octave->setButtonText (text);
}

void QuillonAudioProcessorEditor::refreshModSourceButton (QlButton& button, const juce::String& base,
                                                          const juce::String& suffix)
{
    auto* value = processor.getTree().getRawParameterValue (base + suffix);
    // The clamp keeps a value outside the list from indexing past its 25 names. A missing
    // parameter reads as 0 and so shows "OFF" with the lamp dark.
    const int index = value != nullptr ? juce::jlimit (0, 24, (int) value->load()) : 0;
    const auto text = quillonModSourceShortNames()[index];
    if (button.getButtonText() != text)
        button.setButtonText (text);
    button.lampLit = index != 0;
}

//==============================================================================
void QuillonAudioProcessorEditor::cycleChoice (const juce::String& id, int count)
{
    // Wraps after the last choice: with three filter types the index goes 0, 1, 2 and back to 0.
    // The count must equal the number of choices the parameter has, as it is not checked against
    // it here.
    if (hasParameter (id) && count > 0)
        setParameter (id, (float) ((parameterIndex (id, 0) + 1) % count));
}

void QuillonAudioProcessorEditor::cycleModSource (const juce::String& base)
{
    // The parameter follows the edited oscillator, so "pitchModSrc" becomes "pitchModSrcA" or
    // "pitchModSrcB".
    cycleChoice (base + (editedOsc == 0 ? "A" : "B"), 25);
}

void QuillonAudioProcessorEditor::cycleOctave()
{
    const juce::String id = editedOsc == 0 ? "octaveA" : "octaveB";
    const int v = parameterIndex (id, 0);
    // Steps through -2..2. From 0 the sum 3 gives 3 - 2 = 1; from 2 the sum 5 wraps to 0 and gives
    // -2. The second + 5 and % 5 keep the result in range for a negative sum, where % alone would
    // stay negative.
    setParameter (id, (float) (((v + 3) % 5 + 5) % 5 - 2));
    refreshOctaveButton();
}

void QuillonAudioProcessorEditor::toggleEffectBus()
{
    const auto id = (editedOsc == 0 ? "fxBusA" : "fxBusB") + juce::String (processor.getEditSound());
    // Written as 0 or 1 directly, the ends of the host's range, without a conversion. 0 is the WET
    // side, as in refreshFromProcessor.
    if (auto* parameter = processor.getTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
}

void QuillonAudioProcessorEditor::tapTempo()
{
    tapTempoAt (juce::Time::getMillisecondCounterHiRes());
}

void QuillonAudioProcessorEditor::tapTempoAt (double now)
{
    const double interval = now - lastTapTime;
    // Two taps 500 ms apart set 60000 / 500 = 120. Gaps of 200 ms or less and of 3 seconds or more
    // are not taken as a beat; one just under 3 seconds would give about 20 and is raised to 25.
    if (lastTapTime > 0.0 && interval > 200.0 && interval < 3000.0)
        setParameter ("tempo", (float) juce::jlimit (25.0, 320.0, 60000.0 / interval));
    // Stored even when the gap was refused, so after a long pause the next tap starts a new
    // measurement and the one after it sets the tempo.
    lastTapTime = now;
}

//==============================================================================
void QuillonAudioProcessorEditor::openPresetDialog()
{
    // One chooser serves all the dialogs, and its being set marks a dialog as open. Each callback
    // resets it; without that no further dialog could be opened.
    if (fileChooser != nullptr)
        return;
    fileChooser = std::make_unique<juce::FileChooser> ("Open preset...", processor.getPresetFolder(), "*.quillon");
    // The dialog can outlast the editor, for instance when the host closes the window. The safe
    // pointer turns null then, and the callback does nothing.
    juce::Component::SafePointer<QuillonAudioProcessorEditor> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) {
                                  if (self == nullptr)
                                      return;
                                  // The result is copied out before the reset, because the chooser
                                  // passed to the callback is the very object the reset destroys.
                                  // A cancelled dialog gives an empty path, tested below.
                                  const auto file = chooser.getResult();
                                  self->fileChooser.reset();
                                  if (file.getFullPathName().isNotEmpty() && ! file.isDirectory())
                                      self->openPresetFile (file);
                              });
}

void QuillonAudioProcessorEditor::savePresetDialog()
{
    if (fileChooser != nullptr)
        return;
    // The suggested name already has the right extension, so accepting it leaves the overwrite
    // question to the dialog's own warning.
    fileChooser = std::make_unique<juce::FileChooser> (
        "Save preset as...", processor.getPresetFolder().getChildFile ("New Preset.quillon"), "*.quillon");
    juce::Component::SafePointer<QuillonAudioProcessorEditor> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [self] (const juce::FileChooser& chooser) {
                                  if (self == nullptr)
                                      return;
                                  const auto file = chooser.getResult();
                                  self->fileChooser.reset();
                                  if (file.getFullPathName().isNotEmpty())
                                      self->savePresetChosen (file);
                              });
}

void QuillonAudioProcessorEditor::askBeforeReplacing (const juce::File& target, std::function<void()> write)
{
    // A confirmReplace function set from outside takes the place of the message box. It receives
    // the write and decides whether to run it.
    if (confirmReplace)
    {
        confirmReplace (target, std::move (write));
        return;
    }
    // The write captures the editor as a plain pointer, so it may run only while the editor
    // exists. That is checked when the box is answered, and any result but 0 means Replace.
    juce::Component::SafePointer<QuillonAudioProcessorEditor> self (this);
    juce::AlertWindow::showOkCancelBox (juce::AlertWindow::QuestionIcon, "Replace file?",
                                        target.getFileName() + " already exists. Replace it?", "Replace", "Cancel",
                                        this, juce::ModalCallbackFunction::create ([self, write] (int result) {
                                            if (self == nullptr)
                                                return;
                                            if (result != 0)
                                                write();
                                        }));
}

void QuillonAudioProcessorEditor::savePresetChosen (const juce::File& chosen)
{
    const auto file = withExtension (chosen, ".quillon");
    // Runs at once or after the question, so it copies the file instead of referring to it. The
    // preset takes the file's name, without extension, only after the save succeeded.
    auto write = [this, file] {
        if (processor.savePresetFile (file))
        {
            processor.setPresetName (file.getFileNameWithoutExtension());
            lcd.setText (firstFourUpper (processor.getPresetName()));
        }
        else
            lcd.setText ("ERR");
    };
    // The dialog warned about the name as typed, not about the one the new
    // extension makes.
    if (file != chosen && file.existsAsFile())
        askBeforeReplacing (file, write);
    else
        write();
}

void QuillonAudioProcessorEditor::openPresetFile (const juce::File& file)
{
    // On failure the name, the display and the bindings stay as they were. On success the file's
    // name becomes the preset's name, and the knobs are attached anew for the oscillator and
    // envelope page already chosen.
    if (! processor.loadPresetFile (file))
        return;
    const auto name = withoutExtension (file.getFullPathName());
    processor.setPresetName (name);
    lcd.setText (firstFourUpper (name));
    selectOscillator (editedOsc);
    selectEnvelopePage (envPage);
}

void QuillonAudioProcessorEditor::importWavetableDialog (int slot)
{
    if (fileChooser != nullptr)
        return;
    fileChooser = std::make_unique<juce::FileChooser> ("Select wavetable .wav",
                                                       QuillonAudioProcessor::getDefaultSampleFolder(), "*.wav");
    juce::Component::SafePointer<QuillonAudioProcessorEditor> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self, slot] (const juce::FileChooser& chooser) {
                                  if (self == nullptr)
                                      return;
                                  const auto file = chooser.getResult();
                                  self->fileChooser.reset();
                                  if (file.getFullPathName().isNotEmpty() && ! file.isDirectory())
                                      self->importWavetableChosen (file, slot);
                              });
}

void QuillonAudioProcessorEditor::importWavetableChosen (const juce::File& chosen, int slot)
{
    processor.loadSlotFromFile (chosen, 2048, slot);
}

juce::File QuillonAudioProcessorEditor::exportStartFile (int slot)
{
    // Slots count from 0, so the first one is offered as "Wavetable0.wav".
    return QuillonAudioProcessor::getDefaultSampleFolder().getChildFile ("Wavetable" + juce::String (slot) + ".wav");
}

void QuillonAudioProcessorEditor::exportWaveDialog (int slot)
{
    if (fileChooser != nullptr)
        return;
    fileChooser = std::make_unique<juce::FileChooser> ("Export slot as .wav...", exportStartFile (slot), "*.wav");
    juce::Component::SafePointer<QuillonAudioProcessorEditor> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [self, slot] (const juce::FileChooser& chooser) {
                                  if (self == nullptr)
                                      return;
                                  const auto file = chooser.getResult();
                                  self->fileChooser.reset();
                                  if (file.getFullPathName().isNotEmpty())
                                      self->exportWaveChosen (file, slot);
                              });
}

void QuillonAudioProcessorEditor::exportWaveChosen (const juce::File& chosen, int slot)
{
    const auto file = withExtension (chosen, ".wav");
    // exportSlot fills in the message, which is shown without looking at whether the export
    // succeeded, so its text must tell the outcome.
    auto write = [this, file, slot] {
        juce::String message;
        processor.exportSlot (slot, file, message);
        showStatus (message);
    };
    // Asks only if the extension was changed and the changed name exists. A name kept as typed has
    // been through the dialog's own warning.
    if (file != chosen && file.existsAsFile())
        askBeforeReplacing (file, write);
    else
        write();
}

void QuillonAudioProcessorEditor::transwavifyChosen (const juce::File& chosen, int slot, int frames, int cycle, bool slice)
{
    juce::String message;
    processor.transwavify (slot, chosen, frames, cycle, slice, message);
    showStatus (message);
}

void QuillonAudioProcessorEditor::showStatus (const juce::String& message)
{
    // An empty message leaves the previous one standing. Nothing here removes the strip after a
    // time: it stays until another message replaces it.
    if (message.isEmpty())
        return;
    statusText = message;
    repaint();
}


//==============================================================================
void QuillonAudioProcessorEditor::addGeneratorItems (juce::PopupMenu& menu, int slot)
{
    // The item ids below are read back by handleSlotMenuResult, so the two methods must change
    // together: 9100 to 9103 and 9110 are actions, 9200 and up frame counts, 9300 and up
    // archetypes. A missing parameter counts as 32 frames, or as slice mode off.
    auto* framesValue = processor.getTree().getRawParameterValue ("genFrames");
    const int frames = framesValue != nullptr ? (int) framesValue->load() : 32;
    auto* sliceValue = processor.getTree().getRawParameterValue ("genUnpitched");
    const bool slice = sliceValue != nullptr && sliceValue->load() > 0.5f;
    const auto making = processor.getSlotMaking (slot);

    menu.addSeparator();
    menu.addSectionHeader ("Generate (" + juce::String (frames) + " frames)");
    menu.addItem (9100, "Random Transwave");
    menu.addItem (9101, "Transwavify audio file...");
    // The wording follows how the slot's content was made. A slot loaded from a file has nothing
    // to roll again, so its item is greyed out.
    menu.addItem (9102,
                  making.origin == slotOriginGenerated      ? "Re-roll (new seed)"
                  : making.origin == slotOriginTranswavify ? "Re-analyse (flip pitched/slice)"
                                                            : "Re-roll",
                  making.origin != slotOriginLoaded);
    menu.addItem (9103, "Export wave as .wav...", processor.isSlotLoaded (slot));
    juce::PopupMenu framesMenu;
    // The six choices are powers of two, 8 << 0 = 8 up to 8 << 5 = 256, and the current one is
    // ticked. If the parameter holds some other number, none is.
    for (int i = 0; i < 6; ++i)
        framesMenu.addItem (9200 + i, juce::String (8 << i), true, frames == (8 << i));
    menu.addSubMenu ("Frames", framesMenu);
    menu.addItem (9110, "Slice mode (skip pitch detection)", true, slice);
    if (auto* archetype = dynamic_cast<juce::AudioParameterChoice*> (processor.getTree().getParameter ("genArchetype")))
    {
        juce::PopupMenu archetypes;
        // One id per archetype. The handler accepts 9300 to 9320, which leaves room for 21
        // choices.
        for (int j = 0; j < archetype->choices.size(); ++j)
            archetypes.addItem (9300 + j, archetype->choices[j], true, archetype->getIndex() == j);
        menu.addSubMenu ("Archetype", archetypes);
    }
    if (making.genStatus.isNotEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader (making.genStatus);
    }
}

juce::Array<juce::File> QuillonAudioProcessorEditor::addWaveFileItems (juce::PopupMenu& menu, const juce::File& folder)
{
    // The list is returned so that the menu's callback can use the very one the items were made
    // from. Listing the folder again later could give other positions if files had come or gone. A
    // missing folder gives an empty list and no separator.
    const auto files = folder.isDirectory() ? listedWaveFiles (folder) : juce::Array<juce::File>();
    for (int i = 0; i < files.size(); ++i)
        menu.addItem (slotMenuWaveItem (i), withoutExtension (files[i].getFullPathName()));
    if (! files.isEmpty())
        menu.addSeparator();
    return files;
}

void QuillonAudioProcessorEditor::showSlotMenu (int slot)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    const auto files = addWaveFileItems (menu, quillonDocumentsFolder ("Wavetables"));
    menu.addItem (9000, "Load from file...");
    addGeneratorItems (menu, slot);
    juce::Component::SafePointer<QuillonAudioProcessorEditor> self (this);
    // The list of files is captured by value, since this method has returned by the time an item
    // is picked. Id 0 means the menu was closed without a choice. Wave files are tested first,
    // then the load item, and the rest goes to handleSlotMenuResult.
    menu.showMenuAsync (juce::PopupMenu::Options(), [self, slot, files] (int id) {
        if (self == nullptr || id == 0)
            return;
        if (const int wave = slotMenuWaveIndex (id, files.size()); wave >= 0)
            self->importWavetableChosen (files[wave], slot);
        else if (id == 9000)
            self->importWavetableDialog (slot);
        else
            self->handleSlotMenuResult (id, slot);
    });
}

// Returns whether the id was one of the generator items. The settings are read again at this
// point, so the action uses the values in force at the choice and not those the menu was built
// with.
bool QuillonAudioProcessorEditor::handleSlotMenuResult (int id, int slot)
{
    auto& tree = processor.getTree();
    auto* framesValue = tree.getRawParameterValue ("genFrames");
    const int frames = framesValue != nullptr ? (int) framesValue->load() : 32;
    auto* sliceValue = tree.getRawParameterValue ("genUnpitched");
    const bool slice = sliceValue != nullptr && sliceValue->load() > 0.5f;
    // Even slots belong to the first oscillator and odd ones to the second, so slot 5 takes
    // "cycleSizeB". The cycle is held to 16..65536 and is 2048 without a parameter.
    auto* cycleValue = tree.getRawParameterValue ((slot % 2) == 0 ? "cycleSizeA" : "cycleSizeB");
    const int cycle = cycleValue != nullptr ? juce::jlimit (16, 65536, (int) cycleValue->load()) : 2048;

    if (id == 9100)
    {
        juce::String message;
        processor.generateTranswave (slot, 0, frames, cycle, message, -1);
        showStatus (message);
    }
    else if (id == 9101)
    {
        // With another dialog open nothing is started, but the id still counts as handled.
        if (fileChooser != nullptr)
            return true;
        fileChooser = std::make_unique<juce::FileChooser> ("Choose audio to Transwavify",
                                                           QuillonAudioProcessor::getDefaultSampleFolder(),
                                                           "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
        juce::Component::SafePointer<QuillonAudioProcessorEditor> self (this);
        // Slot, frames, cycle and slice mode are captured now, so changes made while the dialog is
        // open do not affect this run.
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [self, slot, frames, cycle, slice] (const juce::FileChooser& chooser) {
                                      if (self == nullptr)
                                          return;
                                      const auto file = chooser.getResult();
                                      self->fileChooser.reset();
                                      if (file.getFullPathName().isNotEmpty() && ! file.isDirectory())
                                          self->transwavifyChosen (file, slot, frames, cycle, slice);
                                  });
    }
    else if (id == 9102)
    {
        juce::String message;
        processor.rerollSlot (slot, message);
        showStatus (message);
    }
    else if (id == 9103)
        exportWaveDialog (slot);
    else if (id == 9110)
        setParameter ("genUnpitched", slice ? 0.0f : 1.0f);
    else if (id >= 9200 && id <= 9205)
        setParameter ("genFrames", (float) (8 << (id - 9200)));
    else if (id >= 9300 && id <= 9320
             && dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("genArchetype")) != nullptr)
        setParameter ("genArchetype", (float) (id - 9300));
    else
        return false;
    // Reached after each handled item except the early return above, so both displays are drawn
    // again whichever slot was meant.
    displays[0]->repaint();
    displays[1]->repaint();
    return true;
}

void QuillonAudioProcessorEditor::showRandomPresetMenu()
{
    // The position is the kind passed to rollRandomPreset. The nine entries tie in with the loop's
    // limit, the separator before number 8 and the range check in handleRandomPresetResult.
    static const char* const kinds[] = { "Pad", "Bass", "Lead", "Pluck", "Keys", "Bell", "Evolving Texture", "Arpeggio", "Surprise Me" };
    juce::PopupMenu menu;
    menu.addSectionHeader ("Random Preset");
    for (int k = 0; k < 9; ++k)
    {
        if (k == 8)
            menu.addSeparator();
        menu.addItem (9500 + k, kinds[k]);
    }
    juce::Component::SafePointer<QuillonAudioProcessorEditor> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [self] (int id) {
        if (self != nullptr)
            self->handleRandomPresetResult (id);
    });
}

void QuillonAudioProcessorEditor::handleRandomPresetResult (int id)
{
    // Closing the menu without a choice gives id 0, so k = -9500, and the range check drops it.
    // That is why the menu's callback needs no test of its own.
    const int k = id - 9500;
    if (k < 0 || k > 8)
        return;
    juce::String name;
    processor.rollRandomPreset (k, 0, name);
    // Goes back to the first Sound, which also rebinds the knobs, and then shows the name that the
    // roll filled in.
    selectSound (0);
    showStatus (name);
}
} // namespace brvl_quillon
