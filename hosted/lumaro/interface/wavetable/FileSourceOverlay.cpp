/*
 * Turns the controls of the audio source strip into edits of one FileSource and its focused
 * keyframe, and keeps the waveform viewer in step with both. bindComponent chooses the source and
 * drops the keyframe; keyframeFocused then fills the controls, and until it has run the start box,
 * knob and selectors change nothing. User input arrives through the listener callbacks, which
 * limit the value, write it to the source or keyframe, update the viewer where the window is
 * concerned and call announceEdit. The start box's text doubles as state: typing, dragging and
 * loading all take the current start from it, rounded to one decimal.
 */
#include "hosted/lumaro/interface/wavetable/FileSourceOverlay.h"

#include "hosted/lumaro/interface/OpenGlTextEditor.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/state/Tuning.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
namespace
{
// The index of a name is the integer passed to setFadeStyle or setPhaseStyle, so reordering a list
// changes what a choice does. The list sizes also set the selector ranges and the limits in
// sliderValueChanged.
const std::string kFadeStyleNames[] = { "File Blend", "None", "Time", "Spectral" };
const std::string kPhaseStyleNames[] = { "None", "Clear", "Voxmire" };

std::unique_ptr<TextSelector> styleSelector (const juce::String& name, const std::string* names, int count)
{
    auto selector = std::make_unique<TextSelector> (name);
    // Whole steps over the name indices: four names give 0, 1, 2 and 3.
    selector->setRange (0.0, count - 1, 1.0);
    selector->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    selector->setLookAndFeel (&TextLookAndFeel::instance());
    selector->setStringLookup (names, count);
    selector->setLongStringLookup (names, count);
    selector->setTextHeightPercentage (0.4f);
    return selector;
}

// The box's number; text that reads as no number gives 0.
double boxNumber (const OpenGlTextEditor* box)
{
    if (box == nullptr)
        return 0.0;
    const double value = box->getText().trim().getDoubleValue();
    // Parsed text can come out infinite or not a number; 0 keeps such values out of the clamps and
    // the stored start.
    return std::isfinite (value) ? value : 0.0;
}

// Whether the text begins with a number, which is then its number whatever
// follows ("300 samples" is 300); a word or an empty text is none.
bool readsAsNumber (const juce::String& text)
{
    // Only the beginning is examined: leading blanks, one sign and one decimal point are skipped,
    // then a digit must follow. "-.5" passes, while "-" and "C4" do not.
    juce::String::CharPointerType p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    return juce::CharacterFunctions::isDigit (*p);
}
} // namespace

FileSourceOverlay::FileSourceOverlay() : WavetableComponentOverlay ("FILE SOURCE")
{
    startBox = std::make_unique<OpenGlTextEditor> ("Start Position");
    windowBox = std::make_unique<OpenGlTextEditor> ("Window Size");
    // Return and loss of focus in either box both come back to this object, which tells the boxes
    // apart by address.
    for (OpenGlTextEditor* box : { startBox.get(), windowBox.get() })
    {
        box->setMultiLine (false);
        box->addListener (this);
        addAndMakeVisible (box);
        addOpenGlComponent (&box->getImageComponent());
    }

    fadeKnob = std::make_unique<SynthSlider> ("File Source Window Fade");
    fadeKnob->setRange (0.0, 1.0);
    fadeKnob->setDoubleClickReturnValue (true, 1.0);
    fadeKnob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    fadeKnob->setLookAndFeel (&TextLookAndFeel::instance());
    addSlider (fadeKnob.get());

    // The layout gives the button no place; the dialog it opens is the same
    // one a file drop stands in for.
    loadButton = std::make_unique<juce::TextButton> ("LOAD");
    loadButton->setLookAndFeel (&TextLookAndFeel::instance());
    loadButton->addListener (this);
    addAndMakeVisible (*loadButton);

    fadeStyle = styleSelector ("Fade Style", kFadeStyleNames, (int) std::size (kFadeStyleNames));
    addSlider (fadeStyle.get());
    phaseStyle = styleSelector ("Phase Style", kPhaseStyleNames, (int) std::size (kPhaseStyleNames));
    addSlider (phaseStyle.get());

    normalize = std::make_unique<OpenGlToggleButton> ("NORMALIZE");
    normalize->setButtonText ("NORMALIZE");
    normalize->setClickingTogglesState (true);
    normalize->setLookAndFeel (&TextLookAndFeel::instance());
    addButton (normalize.get());

    addSubSection (&viewer);
    // The overlay has several listener bases, so the cast names the one that receives dropped
    // files; drags are registered separately below.
    viewer.addListener (static_cast<AudioFileDropSource::Listener*> (this));
    viewer.addDragListener (this);

    auto& strip = getControlsBackground();
    strip.clearTitles();
    // Seven titles for the seven cells that the six lines in setEditBounds separate. The empty
    // ones stand over the waveform and the normalise button.
    for (const char* title : { "", "POSITION", "WINDOW SIZE", "WINDOW FADE", "BLEND STYLE", "PHASE STYLE", "" })
        strip.addTitle (title);
    strip.toFront (false);
}

// Listeners and the shared look and feel are detached while the controls still exist; the members
// themselves are destroyed after this body.
FileSourceOverlay::~FileSourceOverlay()
{
    for (juce::Slider* s : std::initializer_list<juce::Slider*> { fadeKnob.get(), fadeStyle.get(), phaseStyle.get() })
    {
        s->removeListener (this);
        s->setLookAndFeel (nullptr);
    }
    for (juce::Button* b : std::initializer_list<juce::Button*> { loadButton.get(), normalize.get() })
    {
        b->removeListener (this);
        b->setLookAndFeel (nullptr);
    }
    startBox->removeListener (this);
    windowBox->removeListener (this);
}

// Gives 0 both without a source and without loaded audio. Callers test for 0 before dividing by
// the count.
int FileSourceOverlay::sampleCount() const
{
    return source != nullptr && source->getSampleBuffer().loaded ? source->getSampleBuffer().size : 0;
}

void FileSourceOverlay::showNumber (OpenGlTextEditor& box, double value, bool notify)
{
    box.setText (juce::String (value, 1), notify);
    box.redoImage();
}

void FileSourceOverlay::bindComponent (FileSource* newSource)
{
    // The old keyframe belongs to the old source, so it is forgotten before anything else can
    // write through it.
    currentKeyframe = nullptr;
    source = newSource;
    viewer.setFileSource (newSource);
    viewer.updatePeaks();
    if (startBox != nullptr)
        clampStartText();
}

void FileSourceOverlay::bindEditedComponent (WavetableComponent* component)
{
    if (component == nullptr)
    {
        bindComponent (nullptr);
        return;
    }
    const int t = component->componentType();
    // The cast relies on type 2 being a FileSource. A component of another type leaves the present
    // binding alone.
    if (t == 2)
        bindComponent (static_cast<FileSource*> (component));
}

void FileSourceOverlay::keyframeFocused (WavetableKeyframe* keyframe)
{
    if (keyframe == nullptr)
    {
        currentKeyframe = nullptr;
        return;
    }
    // A keyframe that does not resolve to one of this source's own leaves the earlier focus and
    // the controls as they are.
    auto* own = static_cast<FileSource::FileSourceKeyframe*> (keyframeOf (source, keyframe));
    if (own == nullptr)
        return;
    currentKeyframe = own;
    showNumber (*startBox, currentKeyframe->start_position, true);
    showNumber (*windowBox, source->getWindowSize(), true);
    // The knob, button and selectors are set silently; otherwise filling them would return through
    // the change callbacks and be announced as user edits.
    fadeKnob->setValue (currentKeyframe->window_fade, juce::dontSendNotification);
    const int n = sampleCount();
    // The viewer works in fractions of the audio: a start of 512 in 2048 samples is 0.25. With no
    // audio the window is shown at 0 with length 1, the whole strip.
    viewer.setWindowPosition (n != 0 ? (float) (currentKeyframe->start_position / n) : 0.0f);
    viewer.setWindowLength (n != 0 ? (float) (source->getWindowSize() / n) : 1.0f);
    viewer.setWindowFade ((float) currentKeyframe->window_fade);
    viewer.setWindowShape();
    normalize->setToggleState (source->getNormalizeMult(), juce::dontSendNotification);
    fadeStyle->setValue (source->getFadeStyle(), juce::dontSendNotification);
    phaseStyle->setValue (source->getPhaseStyle(), juce::dontSendNotification);
}

bool FileSourceOverlay::loadFile (const juce::File& file, juce::String* error)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || source == nullptr)
    {
        if (error != nullptr)
            *error = source == nullptr ? "No audio file source is being edited." : "The file does not exist.";
        return false;
    }
    // The file is decoded into the viewer's buffer first, and the source is touched only once that
    // has succeeded and holds at least one sample.
    if (! viewer.readAudioFile (file, error))
        return false;
    const auto& audio = viewer.getReadBuffer();
    if (audio.getNumChannels() < 1 || audio.getNumSamples() < 1)
    {
        if (error != nullptr)
            *error = "The file holds no sound.";
        return false;
    }
    // Only the first channel is used, and the sample rate is rounded to a whole number.
    source->loadAudio (audio.getReadPointer (0), audio.getNumSamples(), (int) std::lround (viewer.getFileSampleRate()));
    source->estimatePeriod (kMaxDetectedPeriod);
    viewer.updatePeaks();
    // The new audio may be shorter than the old start allows, so the text is clamped again and
    // startPositionEntered carries it into the focused keyframe.
    clampStartText();
    if (startBox != nullptr)
        startPositionEntered();
    // Needed even after startPositionEntered, which returns without announcing when no keyframe is
    // focused.
    announceEdit (true);
    return true;
}

void FileSourceOverlay::clampStartText()
{
    if (startBox == nullptr)
        return;
    // The range is negative when the window is longer than the audio. The outer max is applied
    // last, so 1000 samples with a 2048 window give a range of -1048 and a start of 0. Only the
    // text changes here, not the keyframe.
    const double range = (double) sampleCount() - (source != nullptr ? source->getWindowSize() : 0.0);
    const double value = std::max (std::min (boxNumber (startBox.get()), range), 0.0);
    showNumber (*startBox, value, true);
}

void FileSourceOverlay::startPositionEntered()
{
    if (source == nullptr || currentKeyframe == nullptr)
        return;
    clampStartText();
    // Read back from the box after clamping, so the keyframe gets the rounded number on display:
    // 100.26 typed becomes 100.3.
    const double x = boxNumber (startBox.get());
    if (! (x >= 0.0))
        return;
    const int n = sampleCount();
    if (n != 0)
    {
        currentKeyframe->start_position = x;
        viewer.setWindowPosition ((float) (x / n));
        viewer.setWindowShape();
    }
    // Takes the focus out of the box, whose focus-lost callback can lead back into this method;
    // that pass meets text that is already clamped. The isShowing test is there because JUCE
    // expects a visible component when focus is grabbed.
    if (auto* parent = getParentComponent(); parent != nullptr && parent->isShowing())
        parent->grabKeyboardFocus();
    announceEdit (true);
}

void FileSourceOverlay::windowSizeEntered()
{
    if (source == nullptr || windowBox == nullptr)
        return;
    const juce::String text = windowBox->getText().trim();
    double size = 0.0;
    // A note name is tried before a plain number. It sets the window to one period of that note,
    // the sample rate divided by its frequency: key 69 is 440 Hz, so at 44100 Hz the window is
    // about 100.2 samples.
    const int note = Tuning::noteNameToMidiKey (text);
    if (note >= 0 && note <= 127)
        size = source->getSampleBuffer().sample_rate / (8.175799 * std::pow (2.0, note * 100.0 / 1200.0));
    else if (readsAsNumber (text))
        size = juce::jlimit (FileSource::kMinWindowSize, FileSource::kMaxWindowSize, text.getDoubleValue());
    // Neither a note nor a number: the box keeps its text.
    if (! (size > 0.0))
        return;
    source->setWindowSize (size);
    // Shows the size the source reports after the call rather than the one typed.
    showNumber (*windowBox, source->getWindowSize(), true);
    const int n = sampleCount();
    if (n != 0)
    {
        viewer.setWindowLength ((float) (source->getWindowSize() / n));
        viewer.setWindowShape();
    }
    if (auto* parent = getParentComponent(); parent != nullptr && parent->isShowing())
        parent->grabKeyboardFocus();
    announceEdit (true);
}

void FileSourceOverlay::positionMovedByDrag (float deltaFraction, bool finished)
{
    if (source == nullptr)
        return;
    const int n = sampleCount();
    const double range = (double) n - source->getWindowSize();
    const double delta = std::isfinite (deltaFraction) ? (double) deltaFraction : 0.0;
    // The drag is a fraction of the movable range, not of the whole audio. With 10000 samples, a
    // 2000 window and the box at 1000, a delta of 0.05 adds 400: the start becomes 1400 and the
    // viewer position 0.14. A negative range ends at 0, and a delta that is not finite moves
    // nothing.
    const double start = std::max (0.0, std::min (range, boxNumber (startBox.get()) + delta * range));
    showNumber (*startBox, start, false);
    if (n != 0 && currentKeyframe != nullptr)
    {
        currentKeyframe->start_position = start;
        viewer.setWindowPosition ((float) (start / n));
        viewer.setWindowShape();
    }
    announceEdit (finished);
}

// The fade belongs to the focused keyframe and the two styles to the whole source, yet all three
// wait for a focused keyframe. Fade changes are announced as unfinished, with sliderDragEnded
// closing the gesture; a style choice is complete at once.
void FileSourceOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (source == nullptr || currentKeyframe == nullptr)
        return;
    if (slider == fadeKnob.get())
    {
        const double fade = juce::jlimit (0.0, 1.0, fadeKnob->getValue());
        currentKeyframe->window_fade = fade;
        viewer.setWindowFade ((float) fade);
        viewer.setWindowShape();
        announceEdit (false);
    }
    else if (slider == fadeStyle.get())
    {
        source->setFadeStyle (juce::jlimit (0, (int) std::size (kFadeStyleNames) - 1, (int) fadeStyle->getValue()));
        announceEdit (true);
    }
    else if (slider == phaseStyle.get())
    {
        const int style = juce::jlimit (0, (int) std::size (kPhaseStyleNames) - 1, (int) phaseStyle->getValue());
        // The source draws a new random table each time the random style is chosen.
        source->setPhaseStyle (style);
        announceEdit (true);
    }
}

void FileSourceOverlay::sliderDragEnded (juce::Slider*) { announceEdit (true); }

void FileSourceOverlay::buttonClicked (juce::Button* button)
{
    if (source == nullptr)
        return;
    if (button == normalize.get())
    {
        // JUCE flips the toggle before it reports the click, so the state read here is the new
        // one.
        source->setNormalizeMult (normalize->getToggleState());
        announceEdit (true);
    }
    else if (button == loadButton.get())
    {
        // The chooser's answer may come after the overlay is gone, so the callback holds a
        // SafePointer instead of a bare this.
        juce::Component::SafePointer<FileSourceOverlay> self (this);
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        showFileChooser (this, 0, "Load Audio File", home.isDirectory() ? home : juce::File(), "*.wav",
                         [self] (const juce::File& file) {
                             if (self != nullptr)
                                 self->loadFile (file);
                         });
    }
}

void FileSourceOverlay::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == windowBox.get())
        windowSizeEntered();
    else if (&editor == startBox.get())
        startPositionEntered();
}

// Leaving a box commits its text just as Return does.
void FileSourceOverlay::textEditorFocusLost (juce::TextEditor& editor) { textEditorReturnKeyPressed (editor); }

void FileSourceOverlay::styleTextEditor (OpenGlTextEditor& box, int height)
{
    // The colours are looked up through the parent components, so the result depends on where the
    // overlay sits when this runs.
    box.setColour (juce::CaretComponent::caretColourId, findColour (Skin::kTextEditorCaret, true));
    box.setColour (juce::TextEditor::textColourId, findColour (Skin::kBodyText, true));
    box.setColour (juce::TextEditor::highlightedTextColourId, findColour (Skin::kBodyText, true));
    box.setColour (juce::TextEditor::highlightColourId, findColour (Skin::kTextEditorSelection, true));
    box.applyFontToAllText (Fonts::instance()->light().withHeight (0.6f * (float) height));
}

void FileSourceOverlay::setEditBounds (juce::Rectangle<int> bounds)
{
    const int w = bounds.getWidth(), h = bounds.getHeight(), y = bounds.getY();
    if (w <= 0)
        return;
    // A is the width of the two boxes and the button, B that of the knob and the two selectors, C
    // the margin at each side; L is what remains for the waveform. With w 1000, h 40 and padding
    // 10: A 100, B 120, C 60, S 880 and L 160.
    const int A = (int) (2.5f * (float) h), B = 3 * h, C = (int) (1.5f * (float) h);
    const int t = (int) (0.4f * (float) h), P = getControlPadding();
    const int S = w - 2 * C;
    const int L = S - 3 * A - 3 * B - 6 * P;
    setControlsWidth (S);
    repaintBackground();
    WavetableComponentOverlay::setEditBounds (bounds);

    // The strip's position is read after the base class has laid out with the width set above;
    // keep that order.
    auto& strip = getControlsBackground();
    // In a narrow overlay L can be negative, hence the limits at 0.
    viewer.setBounds (strip.getX() + 1, y + 1, std::max (0, L - 1), std::max (0, h - 2));
    int x = viewer.getRight() + P;
    startBox->setBounds (x, y + t, A, h - t - 1);
    windowBox->setBounds (startBox->getRight() + P, y + t, A, h - t - 1);
    fadeKnob->setBounds (windowBox->getRight() + P, y + t, B, h - t);
    fadeStyle->setBounds (fadeKnob->getRight() + P, y + t, B, h - t);
    phaseStyle->setBounds (fadeStyle->getRight() + P, y + t, B, h - t);
    normalize->setBounds (phaseStyle->getRight() + P, y + h / 6, A, h - 2 * (h / 6));

    // Offsets from the strip's left edge, each at the right edge of a cell. The numbers above give
    // 160, 270, 380, 510, 640 and 770, leaving 110 for padding and button.
    strip.setLines ({ L, L + A + P, L + 2 * A + 2 * P, L + 2 * A + 3 * P + B, L + 2 * A + 4 * P + 2 * B,
                      L + 2 * A + 5 * P + 3 * B });
    for (OpenGlTextEditor* box : { startBox.get(), windowBox.get() })
    {
        styleTextEditor (*box, h - t);
        box->redoImage();
    }
    fadeKnob->redoImage();
    fadeStyle->redoImage();
    phaseStyle->redoImage();
}
} // namespace brvl_lumaro
