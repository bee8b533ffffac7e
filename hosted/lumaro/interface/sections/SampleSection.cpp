/*
 * Runs the sample oscillator's panel and loads sounds into the engine's sample from files, drops
 * and library entries. The loading routes meet in loadFromStream(), which checks the header,
 * decodes within fixed limits, hands the audio to the engine and only then renames the sample. The
 * engine's sample is found once the panel has a parent, so until then the loaders answer with an
 * error. The destination and the pitch quantize setting are not sliders, so this code itself
 * copies them between the widgets and the synth's values.
 */
#include "hosted/lumaro/interface/sections/SampleSection.h"

#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/state/OptionNames.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "modules/spectral/SampleFileLoading.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
constexpr LumaroLibrary::Kind kSampleKind = LumaroLibrary::kSamples;
// More channels than any recording format carries.
constexpr unsigned int kMaxFileChannels = 64;

// A longer file is cut to this many frames and loads.
constexpr int kSampleLengthLimit = 17640000;

// Two channels of at most kSampleLengthLimit frames, whatever the file's
// size or rate: the file is read as a stream, so the cut bounds the memory.
brimvale::SampleDecodeLimits sampleLimits()
{
    // The byte limit matches the frame limit exactly: 2 channels times 17,640,000 frames times 4
    // bytes is 141,120,000 bytes. A change to one limit needs the other to follow, which deriving
    // both from the constant ensures. The limit in seconds is far out of the way: even at 1 Hz
    // that many frames last under 1.8e7 seconds.
    brimvale::SampleDecodeLimits limits;
    limits.maxChannels = 2;
    limits.maxFileBytes = std::numeric_limits<juce::int64>::max();
    limits.maxFrames = kSampleLengthLimit;
    limits.maxBufferBytes = (juce::int64) 2 * kSampleLengthLimit * (juce::int64) sizeof (float);
    limits.maxSeconds = 1.0e9;
    return limits;
}
} // namespace

// The two name functions below check an index against kNumDestinationNames alone, so both tables
// must have exactly that length.
static_assert (std::size (rozoz::destinationShortNames) == SampleSection::kNumDestinationNames
               && std::size (rozoz::destinationNames) == SampleSection::kNumDestinationNames);

juce::String SampleSection::destinationDisplayName (int d)
{
    // Values from 0 to 13 have a name. The values -1 and 14, to which setAllValues() limits
    // anything further out, both give "---".
    return d >= 0 && d < kNumDestinationNames ? juce::String (rozoz::destinationShortNames[d]) : juce::String ("---");
}

juce::String SampleSection::destinationMenuName (int d)
{
    return d >= 0 && d < kNumDestinationNames ? juce::String (rozoz::destinationNames[d]) : juce::String ("---");
}

SynthSlider* SampleSection::addControl (const std::string& name)
{
    // The vector owns the slider. The returned pointer survives later additions, because growing
    // the vector moves the owners and not the sliders.
    controls.push_back (SynthSlider::create (name));
    addSlider (controls.back().get());
    return controls.back().get();
}

std::unique_ptr<OpenGlShapeButton> SampleSection::toggle (const juce::String& name, const juce::Path& shape)
{
    // The button goes by its control's name. The caller has to keep the returned pointer, since
    // the section is only given a raw one.
    auto button = OpenGlShapeButton::create (name);
    button->setShape (shape);
    button->setClickingTogglesState (true);
    button->useOnColors (true);
    addButton (button.get());
    return button;
}

SampleSection::SampleSection (const juce::String& name) : SynthSection (name)
{
    // This button is not added as a slider or a regular button, so its value travels by hand:
    // quantizeChanged() sends it out and setAllValues() brings it in.
    transposeQuantize = std::make_unique<TransposeQuantizeButton>();
    addOpenGlComponent (transposeQuantize.get());
    addAndMakeVisible (transposeQuantize.get());
    transposeQuantize->addListener (this);

    transpose = addControl ("sample_transpose");
    transpose->setLookAndFeel (&TextLookAndFeel::instance());
    transpose->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    transpose->setSensitivity (0.2);
    transpose->setTextEntryWidthPercent (1.0f);
    transpose->setTextEntryHeightPercent (0.7f);
    transpose->setShiftIndexAmount (12);
    transpose->setValueOverride (Skin::kTextComponentOffset, 0.0f);
    transpose->setModulationBarRight (false);
    tune = addControl ("sample_tune");
    tune->setLookAndFeel (&TextLookAndFeel::instance());
    tune->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    tune->setMaxDisplayCharacters (3);
    tune->setMaxDecimalPlaces (0);
    tune->setTextEntryWidthPercent (1.0f);
    tune->setTextEntryHeightPercent (0.7f);
    tune->setValueOverride (Skin::kTextComponentOffset, 0.0f);
    level = addControl ("sample_level");
    level->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    pan = addControl ("sample_pan");
    pan->setBipolar (true);
    pan->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    addOpenGlComponent (&viewer);
    addAndMakeVisible (viewer);
    // The section has several listener bases, and the cast names the one meant here. Dropped files
    // arrive in audioFileLoaded().
    viewer.addListener (static_cast<AudioFileDropSource::Listener*> (this));

    selector = PresetSelector::create();
    addSubSection (selector.get());
    selector->addListener (this);
    setPresetSelector (selector.get());

    // A plain button with a listener of its own that stands for no synth control. It is the click
    // area behind the destination text, and buttonClicked() handles it before the base class sees
    // the click.
    destinationButton = std::make_unique<juce::ShapeButton> ("Destination", juce::Colour (0xff666666),
                                                             juce::Colour (0xffaaaaaa), juce::Colour (0xff888888));
    destinationButton->addListener (this);
    addAndMakeVisible (destinationButton.get());
    destinationText = PlainTextComponent::create ("Destination Text", "---");
    addOpenGlComponent (destinationText.get());
    // The arrows are added after the destination button because resized() places them inside its
    // bounds, at either end.
    prevDestination = OpenGlShapeButton::create ("Prev Destination");
    prevDestination->setShape (Paths::prev());
    addButton (prevDestination.get());
    nextDestination = OpenGlShapeButton::create ("Next Destination");
    nextDestination->setShape (Paths::next());
    addButton (nextDestination.get());

    keytrack = toggle ("sample_keytrack", Paths::keyboard());
    randomPhase = toggle ("sample_random_phase", Paths::randomPhase());
    loop = toggle ("sample_loop", Paths::loop());
    bounce = toggle ("sample_bounce", Paths::bounce());

    power = SynthButton::create ("sample_on");
    addButton (power.get());
    setActivator (power.get());
    setSkinOverride (Skin::kSample);
}

SampleSection::~SampleSection() = default;

void SampleSection::parentHierarchyChanged()
{
    SynthSection::parentHierarchyChanged();
    // The sample is looked up only until it is found; later changes of parents leave it alone.
    if (sample != nullptr)
        return;
    if (SynthBase* synth = findParentSynth (this))
    {
        // This cannot be done in the constructor, as there is no parent to ask yet. The viewer
        // gets the sample before reset() runs, because that refreshes the name and the picture
        // from it.
        sample = synth->getEngine().getSample();
        viewer.setSample (sample);
        viewer.setLinePositions();
        reset();
    }
}

void SampleSection::reset()
{
    SynthSection::reset();
    selector->setText (sample != nullptr ? juce::String (sample->getName()) : juce::String());
    viewer.setLinePositions();
}

void SampleSection::setAllValues (const ControlMap& values)
{
    selector->setText (sample != nullptr ? juce::String (sample->getName()) : juce::String());
    const auto quantize = values.find ("sample_transpose_quantize");
    // A missing, null or non-finite stored value leaves the button as it is.
    if (quantize != values.end() && quantize->second != nullptr && std::isfinite (quantize->second->getValue()[0]))
        transposeQuantize->setValue ((int) quantize->second->getValue()[0]);
    SynthSection::setAllValues (values);
    const auto d = values.find ("sample_destination");
    // A missing or non-finite value becomes destination 0. Limiting to -1 and 14 before the cast
    // keeps the conversion within int while still landing outside the names: 2.9 gives 2, 40 gives
    // 14 and -7 gives -1. Only the display follows; nothing is sent back to the synth, unlike in
    // setDestination().
    const float v = d != values.end() && d->second != nullptr ? d->second->getValue()[0] : 0.0f;
    // Truncated, as the engine reads it; a value past the lists shows "---".
    destination = std::isfinite (v) ? (int) juce::jlimit (-1.0f, (float) kNumDestinationNames, v) : 0;
    updateDestinationDisplay();
    viewer.setLinePositions();
}

void SampleSection::setActive (bool a)
{
    viewer.setActive (a);
    SynthSection::setActive (a);
}

void SampleSection::setDestination (int d)
{
    // The panel and its listeners are updated first, and the synth is told only if there is a GUI
    // above. The value is not checked here, so the label shows "---" for one without a name.
    destination = d;
    updateDestinationDisplay();
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        gui->getSynth()->valueChangedInternal ("sample_destination", (float) destination);
}

void SampleSection::updateDestinationDisplay()
{
    // Listeners are told at each refresh, even if the destination is the same as before. They are
    // held as raw pointers and nothing here removes them, so each must outlive its use by this
    // section.
    for (Listener* l : listeners)
        l->onSampleDestinationChanged (this, destination);
    destinationText->setText (destinationDisplayName (destination));
}

void SampleSection::quantizeChanged()
{
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        gui->getSynth()->valueChangedInternal ("sample_transpose_quantize", (float) transposeQuantize->getValue());
}

juce::String SampleSection::loadFromStream (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    // An empty answer from this function means success, so each early exit has to return some
    // text.
    if (sample == nullptr)
        return "There is no sampler to load into.";
    // The header is read first: a file that claims no frames or a channel
    // count no recording has is refused before anything is decoded (the
    // decoder would hand back a silent frame for it).
    const juce::int64 start = stream->getPosition();
    {
        juce::AudioFormatManager& formats = viewer.getFormatManager();
        juce::MemoryBlock head;
        // Only the first 65,536 bytes are examined, and the stream is then put back where it was,
        // since the decoder has to read from the same start.
        stream->readIntoMemoryBlock (head, 1 << 16);
        stream->setPosition (start);
        std::unique_ptr<juce::AudioFormatReader> reader;
        // Each format gets a new memory stream, because a failed attempt consumes its own; the
        // flag makes the format delete it in that case. The streams refer to the block without
        // copying it, so the block is declared before the reader and outlives it.
        for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
            reader.reset (formats.getKnownFormat (i)->createReaderFor (new juce::MemoryInputStream (head, false), true));
        // No reader means that no format recognised these first bytes. That is not refused here;
        // the decoder gets the whole stream and decides.
        if (reader != nullptr && (reader->numChannels < 1 || reader->numChannels > kMaxFileChannels
                                  || reader->lengthInSamples < 1))
            return "The file's header describes no sound this sampler can hold.";
    }
    // The stream is handed over for good and cannot be read after this call.
    const brimvale::DecodedSample decoded =
        brimvale::decodeSample (std::move (stream), sampleLimits(), viewer.getFormatManager());
    if (decoded.buffer == nullptr)
        return decoded.error.isNotEmpty() ? decoded.error : juce::String ("The file holds no sound.");
    const juce::AudioBuffer<float>& audio = *decoded.buffer;
    // The rate is limited before rounding so that it fits an int: 44100 passes unchanged, while 0
    // becomes 1.
    const int rate = (int) std::lround (juce::jlimit (1.0, 1.0e7, decoded.sampleRate));
    // The limits allow two channels at most, so anything that is not mono is loaded as a stereo
    // pair.
    const bool loaded = audio.getNumChannels() < 2
                            ? sample->loadMono (audio.getReadPointer (0), audio.getNumSamples(), rate)
                            : sample->loadStereo (audio.getReadPointer (0), audio.getReadPointer (1),
                                                  audio.getNumSamples(), rate);
    if (! loaded)
        return "The sound is empty.";
    // The name changes only after the engine has accepted the sound, so a failed load keeps the
    // old one.
    sample->setName (name.toStdString());
    selector->setText (name);
    viewer.setLinePositions();
    return {};
}

juce::String SampleSection::loadFromFile (const juce::File& file)
{
    // Shows the requested name while loading. The text is set again at the end from the sample
    // itself, which gives the new name on success and the old one on failure.
    selector->setText (file.getFileNameWithoutExtension());
    // The path names the file last asked for, read or not; a file that does
    // not load leaves the sound and its name as they were.
    if (sample != nullptr)
        sample->setFilePath (file.getFullPathName().toStdString());
    // This text stands if the file is missing or does not open. Otherwise loadFromStream()
    // replaces it, with an empty string on success.
    juce::String error = "The file cannot be read.";
    if (file.existsAsFile())
    {
        std::unique_ptr<juce::FileInputStream> stream = file.createInputStream();
        if (stream != nullptr && ! stream->failedToOpen())
            error = loadFromStream (std::move (stream), file.getFileNameWithoutExtension());
    }
    selector->setText (sample != nullptr ? juce::String (sample->getName()) : juce::String());
    viewer.setLinePositions();
    return error;
}

juce::String SampleSection::loadLibraryEntry (const LumaroLibrary::Entry& entry)
{
    if (entry.audio.getSize() == 0)
        return "The library entry holds no sound.";
    // The flag makes the stream keep its own copy of the audio, so it does not depend on how long
    // the entry lives.
    return loadFromStream (std::make_unique<juce::MemoryInputStream> (entry.audio, true), entry.name);
}

juce::File SampleSection::currentFile()
{
    // With no sample or no stored path the answer is an empty File.
    if (sample == nullptr || sample->getFilePath().empty())
        return {};
    return juce::File (sample->getFilePath());
}

void SampleSection::prevClicked()
{
    // The callback may run after this section is gone. The safe pointer is then null and the entry
    // is ignored.
    juce::Component::SafePointer<SampleSection> self (this);
    // The step is counted from the name shown in the selector: -1 here, 1 in nextClicked().
    stepLumaroLibraryEntry (this, kSampleKind, selector->getText(), -1, [self] (const LumaroLibrary::Entry& e) {
        if (self != nullptr)
            self->loadLibraryEntry (e);
    });
}

void SampleSection::nextClicked()
{
    juce::Component::SafePointer<SampleSection> self (this);
    stepLumaroLibraryEntry (this, kSampleKind, selector->getText(), 1, [self] (const LumaroLibrary::Entry& e) {
        if (self != nullptr)
            self->loadLibraryEntry (e);
    });
}

void SampleSection::showSampleMenu()
{
    juce::Component::SafePointer<SampleSection> self (this);
    showLumaroLibraryPopup (
        this, selector.get(), kSampleKind, selector->getText(),
        [self] {
            // The section can vanish while the menu is open and again while the file chooser is,
            // so each callback tests the pointer for itself.
            if (self == nullptr)
                return;
            showFileChooser (self.getComponent(),
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             "Load Sample", {}, "*.wav;*.flac", [self] (const juce::File& file) {
                                 if (self == nullptr)
                                     return;
                                 // The chosen file is put into the library first and then loaded
                                 // from disk, not from its library entry.
                                 addFileToLumaroLibrary (self.getComponent(), file.getFullPathName(), kSampleKind);
                                 self->loadFromFile (file);
                             });
        },
        [self] (const LumaroLibrary::Entry& e) {
            if (self != nullptr)
                self->loadLibraryEntry (e);
        },
        nullptr);
}

void SampleSection::buttonClicked (juce::Button* button)
{
    // The arrows wrap within the five offered destinations: previous from 0 gives 4 and next from
    // 4 gives 0. A stored value beyond them is brought back by the modulo, so from 13 next gives 4
    // and previous gives 2. Adding the count and taking the modulo again keeps the result from
    // going negative.
    if (button == destinationButton.get())
    {
        PopupItems items;
        // The item ids are the destination values themselves, 0 to 4, so the chosen id can go
        // straight to setDestination(). The callback ignores negative ids.
        for (int i = 0; i < kNumDestinations; ++i)
            items.addItem (i, destinationMenuName (i).toStdString());
        juce::Component::SafePointer<SampleSection> self (this);
        showPopupSelector (this, { button->getX(), button->getBottom() }, items, [self] (int id) {
            if (self != nullptr && id >= 0)
                self->setDestination (id);
        });
    }
    else if (button == prevDestination.get())
        setDestination (((destination + kNumDestinations - 1) % kNumDestinations + kNumDestinations) % kNumDestinations);
    else if (button == nextDestination.get())
        setDestination (((destination + 1) % kNumDestinations + kNumDestinations) % kNumDestinations);
    else
        SynthSection::buttonClicked (button);
}

void SampleSection::resized()
{
    SynthSection::resized();
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    const int T = (int) findValue (Skin::kTitleWidth);
    const int M = (int) findValue (Skin::kWidgetMargin);
    const float S = findValue (Skin::kSliderWidth);
    const int LB = (int) findValue (Skin::kLabelBackgroundHeight);
    // Three columns take 19 percent of the width each: pitch and destination at the left, the
    // knobs, and the toggles at the right. paintBackground() repeats this formula and has to stay
    // in step with it.
    const int sW = (int) ((float) W * 0.19f);
    const float over = (float) getSliderOverlap() - (float) M;

    // Looked up here and not in the constructor, because an inherited colour is searched for
    // through the parents.
    selector->setColour (Skin::kIconButtonOff, findColour (Skin::kUiButton, true));
    selector->setColour (Skin::kIconButtonOffHover, findColour (Skin::kUiButtonHover, true));
    selector->setColour (Skin::kIconButtonOffPressed, findColour (Skin::kUiButtonPressed, true));
    destinationText->setColor (findColour (Skin::kBodyText, true));

    const int x = T + M, y = H - LB - M;
    destinationButton->setBounds (x, y, sW - 2 * M, LB);
    destinationText->setBounds (destinationButton->getBounds());
    destinationText->setTextSize (findValue (Skin::kLabelHeight));
    // Redrawn once the colour, bounds and text size are all set, so that the image reflects them.
    destinationText->redrawImage (true);
    prevDestination->setBounds (x, y, LB, LB);
    nextDestination->setBounds (destinationButton->getRight() - LB, y, LB, LB);

    // The pitch controls are squares filling the height above the destination box. With W 1000, H
    // 100, LB 16 and M 4, the column is 190 wide, the box starts at y 80 and KS is 72. Measured
    // from T, transpose covers 4 to 76, the quantize button 76 to 114 and tune 114 to 186, the
    // same right edge as the box.
    const int KS = destinationButton->getY() - 2 * M;
    transpose->setBounds (T + M, M, KS, KS);
    transposeQuantize->setBounds (T + M + KS, M + LB, sW - 2 * M - 2 * KS, KS - LB);
    tune->setBounds (T + M + sW - 2 * M - KS, M, KS, KS);

    placeKnobsInArea ({ W - 2 * sW + M, 0, sW, H }, { level, pan });

    // The width left between the first column and the knobs. With W 1000, sW 190, T 20, M 4, S 10
    // and a slider overlap of 6, over is 2 and the inner term is 620, so J is 412: the waveform
    // runs from x 210 to 622, just short of the knob area at 624. A narrow panel can make it
    // negative, hence the floor at 0 below.
    const int J = (int) (over + (float) (int) (over + (float) (W + 2 * M - 2 * sW) - S) - (float) T - (float) sW);
    // The waveform starts where the selector ends, at T - M, and stops one margin above the
    // bottom: with T 20, M 4 and H 100, the selector covers y 4 to 16 and the waveform 16 to 96.
    viewer.setBounds (sW + T, T - M, std::max (0, J), H - T);
    selector->setBounds (sW + T, M, std::max (0, J), T - 2 * M);

    const int I = W - sW + M;
    const int P = sW - 2 * M;
    // The largest square that fits twice in both directions; the spare width is shared as three
    // equal gaps. With sW 190, M 4 and H 100, P is 182, side is 46 and gap is 30.
    const int side = std::min (P / 2, (H - 2 * M) / 2);
    const int gap = (P - 2 * side) / 3;
    keytrack->setBounds (I + gap, M, side, side);
    loop->setBounds (I + gap, M + (H - 2 * M) / 2, side, side);
    randomPhase->setBounds (I + P - side - gap, M, side, side);
    bounce->setBounds (I + P - side - gap, M + (H - 2 * M) / 2, side, side);
}

void SampleSection::paintBackground (juce::Graphics& g)
{
    if (getWidth() == 0)
        return;
    // The container goes first, under the rest; the children's backgrounds and the border come
    // last so that the fills below do not cover them.
    paintContainer (g);
    paintHeadingText (g);
    paintKnobShadows (g);
    setLabelFont (g);
    drawLabelForComponent (g, "PAN", pan);
    drawLabelForComponent (g, "LEVEL", level);

    const int T = (int) findValue (Skin::kTitleWidth);
    const int M = (int) findValue (Skin::kWidgetMargin);
    const int LB = (int) findValue (Skin::kLabelBackgroundHeight);
    const int sW = (int) ((float) getWidth() * 0.19f);
    // The frame around transpose, quantize and tune uses the same column width and height as
    // resized() gives them.
    paintJointControl (g, T + M, M, sW - 2 * M, destinationButton->getY() - 2 * M, "PITCH");

    g.setColour (findColour (Skin::kTextComponentBackground, true));
    const float rounding = findValue (Skin::kLabelBackgroundRounding);
    g.fillRoundedRectangle (destinationButton->getBounds().toFloat(), rounding);
    g.fillRoundedRectangle (juce::Rectangle<int> (getWidth() + M - sW, M, sW - 2 * M, getHeight() - 2 * M).toFloat(),
                            rounding);
    g.setColour (findColour (Skin::kWidgetBackground, true));
    // One background serves both the selector and the waveform, so it starts at the top margin and
    // not at the viewer's own y.
    g.fillRoundedRectangle (juce::Rectangle<int> (viewer.getX(), M, viewer.getWidth(), getHeight() - 2 * M).toFloat(),
                            findValue (Skin::kWidgetRoundedCorner));
    juce::ignoreUnused (LB);
    paintChildrenBackgrounds (g);
    paintBorder (g);
}
} // namespace brvl_lumaro
