/*
 * Draws the Frostmote window and ties its controls to the processor's parameters. User changes go
 * out through slider, button and box callbacks, wrapped in change gestures so the host sees where
 * an edit begins and ends. In the other direction a timer polls the processor about 30 times a
 * second for position, spectrum, freeze and play state, and updates the views without sending
 * notifications, so polling does not write back to the parameters. The waveform view also moves
 * the playhead directly when clicked or dragged.
 */
#include "hosted/frostmote/FrostmoteEditor.h"

#include "engine/NoteNames.h"
#include "engine/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace brvl_frostmote
{
namespace
{
// Indexed by the FFT size choice, 0 to 7; entry i is 512 shifted left by i, so 4 gives 8192.
const juce::StringArray frameSizeNames { "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536" };

// Makes one complete host edit from a plain value. Choices are passed as their index, so index 3
// of eight options is sent as 3/7, about 0.43.
void setFromGesture (juce::RangedAudioParameter& p, float plainValue)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    p.endChangeGesture();
}
} // namespace

int frequencyToNote (double f)
{
    // Written as a negation so that NaN is rejected along with zero and negative frequencies.
    if (! (f > 0.0))
        return -1;
    return (int) std::round (69.0 + 12.0 * std::log2 (f / 440.0));
}

//==============================================================================
void WaveformDisplay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const auto sound = processor.isAudioLoaded() ? processor.getSample() : nullptr;
    if (sound == nullptr)
    {
        g.setColour (juce::Colour (0xff808080));
        g.drawText ("Load an audio file to begin", getLocalBounds(), juce::Justification::centred, true);
        return;
    }
    const int w = getWidth(), h2 = getHeight() / 2;
    const int length = sound->getNumSamples();
    if (w <= 0 || length <= 0)
        return;
    const float* x = sound->getReadPointer (0);
    juce::Path path;
    for (int px = 0; px < w; ++px)
    {
        // Each pixel column shows a single sample, not the peak of its range. With 48000 samples
        // and a width of 900, column 450 reads sample 24000.
        const int i = juce::jlimit (0, length - 1, (int) ((double) length * ((double) px / (double) w)));
        // Full scale uses 80% of the half height: with h2 = 135, a sample of 1 lands at y = 27 and
        // -1 at y = 243.
        const float y = (float) h2 - (float) h2 * x[i] * 0.8f;
        if (px == 0)
            path.startNewSubPath ((float) px, y);
        else
            path.lineTo ((float) px, y);
    }
    g.setColour (juce::Colour (0xffadd8e6));
    g.strokePath (path, juce::PathStrokeType (1.0f));
    // The marker follows displayPosition, a fraction of the width, and is green while playing and
    // yellow when stopped.
    const float at = (float) w * processor.displayPosition.load();
    g.setColour (processor.isPlaying.load() ? juce::Colour (0xff008000) : juce::Colour (0xffffff00));
    g.fillRect (at - 1.0f, 0.0f, 2.0f, (float) getHeight());
    g.fillEllipse (at - 4.0f, (float) h2 - 4.0f, 8.0f, 8.0f);
}

void WaveformDisplay::setPositionFromMouse (const juce::MouseEvent& e)
{
    if (getWidth() <= 0)
        return;
    // A drag can leave the component, so x may be negative or beyond the width; the clamp keeps
    // the position within 0..1.
    processor.setPlayheadPosition (juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth()), false);
    repaint();
}

void WaveformDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The flag and the gesture are opened before the first position is set, so that a plain click
    // is already a complete edit. mouseUp closes them in reverse order.
    processor.isDraggingPlayhead = true;
    processor.playhead->beginChangeGesture();
    setPositionFromMouse (e);
}

void WaveformDisplay::mouseDrag (const juce::MouseEvent& e) { setPositionFromMouse (e); }

void WaveformDisplay::mouseUp (const juce::MouseEvent&)
{
    processor.playhead->endChangeGesture();
    processor.isDraggingPlayhead = false;
}

//==============================================================================
void SpectrumVisualizer::updateSpectrum (const std::vector<float>& mags, int n, double rate)
{
    // One level per piano key. The list stays empty until the first spectrum arrives, and paint
    // draws only the background until then.
    if (keyLevels.empty())
        keyLevels.assign (88, 0.0f);
    std::fill (keyLevels.begin(), keyLevels.end(), 0.0f);
    // Bin 0 is skipped because it is the constant offset and has no pitch. The loop ends at half
    // the frame size, or earlier if fewer magnitudes were delivered.
    for (int i = 1; i <= n / 2 && i < (int) mags.size(); ++i)
    {
        // At 48000 Hz and n = 4096 the bins are about 11.7 Hz apart, so bin 38 is 445 Hz and falls
        // on note 69, key 48.
        const double f = (double) i * rate / (double) n;
        const int note = frequencyToNote (f);
        // Notes 21 to 108 are the 88 keys, and a key keeps its strongest bin. Low keys can stay at
        // zero when no bin falls on them: in the same example bin 2 rounds to note 18 and bin 3 to
        // note 25, so keys 21 to 24 get nothing.
        if (f > 0.0 && note >= 21 && note <= 108)
            keyLevels[(size_t) (note - 21)] = juce::jmax (keyLevels[(size_t) (note - 21)], mags[(size_t) i]);
    }
    repaint();
}

void SpectrumVisualizer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    if (keyLevels.empty())
        return;
    // Bars are scaled to the loudest key, so they show relative level only. The lower limit avoids
    // a division by zero in silence.
    const float peak = juce::jmax (0.0001f, *std::max_element (keyLevels.begin(), keyLevels.end()));
    const float kw = (float) getWidth() / 88.0f, height = (float) getHeight();
    std::vector<float> bars (88, 0.0f);
    for (int j = 0; j < 88; ++j)
    {
        const float u = keyLevels[(size_t) j] / peak;
        // The top 20 pixels stay free for the note names: in a view 110 pixels high the loudest
        // bar is 90.
        const float v = (height - 20.0f) * u;
        bars[(size_t) j] = v;
        if (v <= 1.0f)
            continue;
        // Blue turns to cyan over the lower half and cyan to yellow over the upper half, so u =
        // 0.25 is midway between blue and cyan.
        const auto colour = u < 0.5f ? juce::Colour (0xff0000ff).interpolatedWith (juce::Colour (0xff00ffff), 2.0f * u)
                                     : juce::Colour (0xff00ffff).interpolatedWith (juce::Colour (0xffffff00), 2.0f * (u - 0.5f));
        g.setColour (colour);
        g.fillRect ((float) j * kw, height - v, kw - 1.0f, v);
    }
    std::vector<int> order;
    for (int j = 0; j < 88; ++j)
        if (keyLevels[(size_t) j] > 0.0f)
            order.push_back (j);
    // Keys are ranked by level so that only the ten strongest are named; the stable sort puts the
    // lower key first when levels are equal.
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return keyLevels[(size_t) a] > keyLevels[(size_t) b]; });
    if (order.size() > 10)
        order.resize (10);
    g.setFont (10.0f);
    g.setColour (juce::Colours::white);
    // Short bars get no name. The text box is three keys wide and starts one key to the left,
    // which centres it on its bar; adding 21 turns the key index back into a MIDI note.
    for (const int j : order)
        if (bars[(size_t) j] > 15.0f)
            g.drawText (getMidiNoteName (j + 21), (int) ((float) j * kw - kw), (int) (height - bars[(size_t) j] - 14.0f),
                        (int) (3.0f * kw), 12, juce::Justification::centred, true);
}

//==============================================================================
FrostmoteAudioProcessorEditor::FrostmoteAudioProcessorEditor (FrostmoteAudioProcessor& p)
    : juce::AudioProcessorEditor (p), waveform (p), spectrum (p), processor (p)
{
    for (auto* b : { &loadButton, &playButton, &freezeButton })
        addAndMakeVisible (b);
    // The button flips its own state before onClick runs, so the handler below reads the new
    // state.
    freezeButton.setClickingTogglesState (true);
    loadButton.onClick = [this] {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        // The dialog runs asynchronously, so the chooser is kept in a member; a local one would be
        // destroyed when this handler returns.
        chooser = std::make_unique<juce::FileChooser> ("Select an audio file to load...", home.isDirectory() ? home : juce::File(),
                                                       "*.wav;*.mp3;*.aif;*.aiff;*.flac", true);
        // The callback may come after the editor has been closed. The safe pointer is then null,
        // and it is tested before anything else of the editor is used.
        juce::Component::SafePointer<FrostmoteAudioProcessorEditor> self (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& c) {
                                  const auto file = c.getResult();
                                  if (self == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
                                      return;
                                  // A cancelled dialog has already returned above. A message
                                  // appears only when loading fails and the processor gives a
                                  // memory reason; playback is stopped and the waveform redrawn
                                  // whatever the outcome.
                                  if (! self->processor.loadAudioFile (file)
                                      && self->processor.getMemoryRefusal().isNotEmpty())
                                      juce::AlertWindow::showMessageBoxAsync (
                                          juce::MessageBoxIconType::WarningIcon, "Load",
                                          "Could not load " + file.getFileName() + ". "
                                              + self->processor.getMemoryRefusal());
                                  self->processor.isPlaying = false;
                                  self->waveform.repaint();
                              });
    };
    playButton.onClick = [this] { processor.isPlaying = ! processor.isPlaying.load(); };
    freezeButton.onClick = [this] {
        const bool on = freezeButton.getToggleState();
        processor.freezeMode->beginChangeGesture();
        *processor.freezeMode = on;
        processor.freezeMode->endChangeGesture();
        glideRow.slider.setEnabled (on);
        glideRow.label.setEnabled (on);
    };

    algorithmLabel.setJustificationType (juce::Justification::centred);
    algorithmLabel.setFont (11.0f);
    addAndMakeVisible (algorithmLabel);
    // Item ids are the parameter index plus one, because a ComboBox uses id 0 for no selection.
    // The subtraction in onChange undoes this.
    freezeTypeBox.addItem ("Spectral", 1);
    freezeTypeBox.addItem ("Cepstral", 2);
    freezeTypeBox.setSelectedId (processor.freezeType->getIndex() + 1, juce::dontSendNotification);
    freezeTypeBox.onChange = [this] {
        setFromGesture (*processor.freezeType, (float) (freezeTypeBox.getSelectedId() - 1));
        // Must follow the parameter change, since it reads the algorithm back from the parameter
        // to choose what the shared row shows.
        updateAlgorithmControls();
    };
    addAndMakeVisible (freezeTypeBox);

    stereoToggle.setToggleState (processor.stereoMode->get(), juce::dontSendNotification);
    stereoToggle.onClick = [this] { setFromGesture (*processor.stereoMode, stereoToggle.getToggleState() ? 1.0f : 0.0f); };
    phaseLockToggle.setToggleState (processor.phaseLock->get(), juce::dontSendNotification);
    phaseLockToggle.onClick = [this] { setFromGesture (*processor.phaseLock, phaseLockToggle.getToggleState() ? 1.0f : 0.0f); };
    addAndMakeVisible (stereoToggle);
    addAndMakeVisible (phaseLockToggle);

    positionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    positionSlider.setRange (0.0, 1.0, 0.00001);
    positionSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff00ffff));
    positionSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff00ffff));
    positionSlider.setValue (processor.playhead->get(), juce::dontSendNotification);
    positionSlider.onDragStart = [this] {
        processor.isDraggingPlayhead = true;
        processor.playhead->beginChangeGesture();
    };
    // Only movement with the mouse button held reaches the playhead, inside the gesture opened by
    // onDragStart. The timer also moves this slider to follow playback, and that must not count as
    // a seek.
    positionSlider.onValueChange = [this] {
        if (positionSlider.isMouseButtonDown())
            processor.setPlayheadPosition ((float) positionSlider.getValue(), false);
    };
    positionSlider.onDragEnd = [this] {
        processor.playhead->endChangeGesture();
        processor.isDraggingPlayhead = false;
    };
    addAndMakeVisible (positionSlider);

    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setText ("No audio loaded", juce::dontSendNotification);
    infoLabel.setJustificationType (juce::Justification::centredRight);
    infoLabel.setFont (juce::Font (11.0f, juce::Font::italic));
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    infoLabel.setText ("Frostmote by brimvale\nRecommended settings for freeze mode:\nStretch 1.5 | FFT 8192 | Hop 6.5 | Micro Move 100%",
                       juce::dontSendNotification);
    for (auto* l : { &primaryHeading, &advancedHeading })
    {
        l->setJustificationType (juce::Justification::centredLeft);
        l->setFont (juce::Font (14.0f, juce::Font::bold));
    }
    primaryHeading.setText ("Primary Controls", juce::dontSendNotification);
    advancedHeading.setText ("Advanced Controls", juce::dontSendNotification);
    for (auto* c : { (juce::Component*) &statusLabel, (juce::Component*) &infoLabel, (juce::Component*) &primaryHeading,
                     (juce::Component*) &advancedHeading })
        addAndMakeVisible (c);

    // Gives a row its text, range and look, but no parameter. It has to run before the row's value
    // is set, because a slider clamps values to its current range and the default range would cut
    // off a glide of 500 ms.
    const auto setUpRow = [this] (Row& row, const char* text, double min, double max, double interval, int textBox,
                                  const juce::String& suffix) {
        row.label.setText (text, juce::dontSendNotification);
        row.label.setJustificationType (juce::Justification::centredLeft);
        row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBox, 20);
        row.slider.setRange (min, max, interval);
        row.slider.setTextValueSuffix (suffix);
        // The look's blue thumb reads at 2.6:1 on the grey: its hue,
        // lightened until it reads at 3:1 there.
        row.slider.setColour (juce::Slider::thumbColourId,
                              brimvale::readableOn (row.slider.findColour (juce::Slider::thumbColourId),
                                                    juce::Colour (0xff555555)));
        addAndMakeVisible (row.label);
        addAndMakeVisible (row.slider);
    };
    setUpRow (timeStretchRow, "Time Stretch", 0.1, 4.0, 0.01, 60, {});
    // Puts 1.0, normal speed, at the middle of the travel, although the range runs from 0.1 to
    // 4.0.
    timeStretchRow.slider.setSkewFactorFromMidPoint (1.0);
    setUpRow (fftSizeRow, "FFT Size", 0.0, 7.0, 1.0, 60, {});
    setUpRow (hopRow, "Hop Div", 2.0, 16.0, 0.5, 60, {});
    setUpRow (glideRow, "Freeze Glide", 0.0, 1000.0, 1.0, 60, " ms");
    // Half of the travel covers 0 to 100 ms, which leaves finer control over short glides.
    glideRow.slider.setSkewFactorFromMidPoint (100.0);
    glideRow.slider.setEnabled (false);
    glideRow.label.setEnabled (false);
    setUpRow (sharedRow, "HF Boost", 0.0, 100.0, 1.0, 60, " %");
    setUpRow (microRow, "Micro Move", 0.0, 100.0, 1.0, 60, " %");
    setUpRow (windowRow, "Window", 0.0, 1.0, 1.0, 100, {});
    setUpRow (crossfadeRow, "X-Fade Len", 1.0, 8.0, 0.5, 60, " hops");

    bindFloat (timeStretchRow, processor.timeStretch);
    bindFloat (hopRow, processor.hopSize);
    bindFloat (glideRow, processor.glide);
    bindFloat (microRow, processor.microMovement);
    bindFloat (crossfadeRow, processor.crossfadeLength);
    // This row is not bound through bindFloat because its parameter depends on the algorithm. Each
    // callback looks it up anew, so switching algorithm redirects the slider without rebinding.
    sharedRow.slider.onDragStart = [this] { sharedParameter()->beginChangeGesture(); };
    sharedRow.slider.onDragEnd = [this] { sharedParameter()->endChangeGesture(); };
    sharedRow.slider.onValueChange = [this] { *sharedParameter() = (float) sharedRow.slider.getValue(); };

    // The slider holds the choice index and the suffix shows the real size, so 8192 reads as "4
    // (8192)".
    const int frameChoice = processor.fftSize->getIndex();
    fftSizeRow.slider.setValue (frameChoice, juce::dontSendNotification);
    fftSizeRow.slider.setTextValueSuffix (" (" + frameSizeNames[frameChoice] + ")");
    fftSizeRow.slider.onValueChange = [this] {
        const int choice = (int) fftSizeRow.slider.getValue();
        setFromGesture (*processor.fftSize, (float) choice);
        // The suffix is not derived from the value by the slider, so it has to be renewed after
        // each change. The clamp keeps the lookup within the eight names.
        fftSizeRow.slider.setTextValueSuffix (" (" + frameSizeNames[juce::jlimit (0, 7, choice)] + ")");
    };
    // Shared by the initial text and the change handler, which keeps its own copy because it
    // outlives this constructor.
    const auto windowName = [] (int choice) { return juce::String (choice == 0 ? " (Hann)" : " (Blackman-Harris)"); };
    windowRow.slider.setValue (processor.windowType->getIndex(), juce::dontSendNotification);
    windowRow.slider.setTextValueSuffix (windowName (processor.windowType->getIndex()));
    windowRow.slider.onValueChange = [this, windowName] {
        const int choice = (int) windowRow.slider.getValue();
        setFromGesture (*processor.windowType, (float) choice);
        windowRow.slider.setTextValueSuffix (windowName (choice));
    };

    // setSize calls resized() at once, which also gives the waveform and spectrum their bounds; a
    // component can be placed before it is added.
    setSize (900, 650);
    addAndMakeVisible (waveform);
    addAndMakeVisible (spectrum);
    // Gives the shared row its first label and value, which the other rows get from bindFloat or
    // the lines above.
    updateAlgorithmControls();
    // 33 ms is about 30 updates a second. Started last, so that a tick finds the window fully
    // built.
    startTimer (33);
}

// Stops the polling before the members that the callback uses are destroyed.
FrostmoteAudioProcessorEditor::~FrostmoteAudioProcessorEditor() { stopTimer(); }

// Shows the parameter's current value, then lets the slider write to it, with a gesture around
// each drag. The row is captured by reference, so it must live as long as its slider's callbacks;
// the rows passed here are members of the editor.
void FrostmoteAudioProcessorEditor::bindFloat (Row& row, juce::AudioParameterFloat* parameter)
{
    row.slider.setValue (parameter->get(), juce::dontSendNotification);
    row.slider.onDragStart = [parameter] { parameter->beginChangeGesture(); };
    row.slider.onDragEnd = [parameter] { parameter->endChangeGesture(); };
    row.slider.onValueChange = [parameter, &row] { *parameter = (float) row.slider.getValue(); };
}

// Choice index 1 is the cepstral algorithm and uses the character parameter; index 0 uses the HF
// boost.
juce::AudioParameterFloat* FrostmoteAudioProcessorEditor::sharedParameter() const
{
    return processor.freezeType->getIndex() == 1 ? processor.character : processor.hfBoost;
}

void FrostmoteAudioProcessorEditor::updateAlgorithmControls()
{
    const bool cepstral = processor.freezeType->getIndex() == 1;
    sharedRow.label.setText (cepstral ? "Character" : "HF Boost", juce::dontSendNotification);
    // Loads the value of the parameter now in charge. Without dontSendNotification, onValueChange
    // would write the value straight back.
    sharedRow.slider.setValue (sharedParameter()->get(), juce::dontSendNotification);
}

// Brings the window in line with the processor. The status text is chosen by priority: no audio
// first, then freeze, then playing, then stopped.
void FrostmoteAudioProcessorEditor::timerCallback()
{
    waveform.repaint();
    // While the user holds the slider it keeps its own value, otherwise playback would pull the
    // thumb away from the mouse.
    if (! positionSlider.isMouseButtonDown())
        positionSlider.setValue (processor.displayPosition.load(), juce::dontSendNotification);
    processor.copySpectrum (magnitudes);
    // When no magnitudes are delivered the last bars stay on screen.
    if (! magnitudes.empty())
        spectrum.updateSpectrum (magnitudes, processor.getFrameSize(), processor.getHostSampleRate());
    const bool frozen = processor.freezeMode->get();
    // Reading the parameter back lets the button follow changes made by the host as well as its
    // own clicks.
    freezeButton.setToggleState (frozen, juce::dontSendNotification);
    freezeButton.setColour (juce::TextButton::buttonColourId, frozen ? juce::Colour (0xffffa500) : juce::Colour (0xff808080));

    if (! processor.isAudioLoaded())
    {
        statusLabel.setText ("No audio loaded", juce::dontSendNotification);
        return;
    }
    juce::String text ("Audio loaded - ");
    const bool playing = processor.isPlaying.load();
    if (frozen)
        text << "FREEZE MODE";
    else if (playing)
    {
        const float s = processor.timeStretch->get();
        text << "PLAYING at ";
        // The parameter is a stretch factor, so values below 1 are inverted to give a speed: 0.5
        // reads "2.00x speed", while 1.5 reads "1.50x slower".
        if (s < 1.0f)
            text << juce::String (1.0f / s, 2) << "x speed";
        else if (s > 1.0f)
            text << juce::String (s, 2) << "x slower";
        else
            text << "normal speed";
    }
    else
        text << "STOPPED";
    statusLabel.setText (text, juce::dontSendNotification);
    playButton.setColour (juce::TextButton::buttonColourId, playing ? juce::Colour (0xff008000) : juce::Colour (0xff808080));
}

void FrostmoteAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff555555)); }

// Cuts the window into a 200 pixel control strip, the two views and a 40 pixel status line. The
// numbers below assume the initial 900 by 650; the min and max calls keep sizes from going
// negative in a smaller window.
void FrostmoteAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    auto controls = juce::Rectangle<int> (0, 0, w, juce::jmin (200, h)).reduced (10);
    // The toggle line is cut from the bottom first, so the buttons and columns share what is left:
    // 180 - 20 - 8 = 152 pixels of height.
    auto toggles = controls.removeFromBottom (juce::jmin (20, controls.getHeight()));
    stereoToggle.setBounds (toggles.removeFromLeft (80));
    toggles.removeFromLeft (8);
    phaseLockToggle.setBounds (toggles.removeFromLeft (110));
    toggles.removeFromLeft (12);
    positionSlider.setBounds (toggles);
    controls.removeFromBottom (8);

    auto left = controls.removeFromLeft (120);
    // Heights and gaps add up to 150 pixels, which just fits the 152 available; a taller item
    // would squeeze the algorithm box.
    for (auto [c, height, gap] : { std::tuple<juce::Component*, int, int> { &loadButton, 30, 5 }, { &playButton, 30, 5 },
                                   { &freezeButton, 30, 8 }, { &algorithmLabel, 16, 2 }, { &freezeTypeBox, 24, 0 } })
    {
        c->setBounds (left.removeFromTop (height));
        left.removeFromTop (gap);
    }
    controls.removeFromLeft (15);
    // After the button column and its gap 745 pixels remain, so each column is (745 - 15) / 2 =
    // 365 wide and its sliders get 270.
    const int columnWidth = juce::jmax (0, (controls.getWidth() - 15) / 2);
    auto columnA = controls.removeFromLeft (columnWidth);
    controls.removeFromLeft (15);
    auto columnB = controls.removeFromLeft (columnWidth);
    // Lays a heading and then rows of 30 pixels with a gap of 2. Four rows need 20 + 3 + 4 * 32 =
    // 151 pixels, so a fifth would not fit.
    const auto layColumn = [] (juce::Rectangle<int> column, juce::Label& heading, std::initializer_list<Row*> rows) {
        heading.setBounds (column.removeFromTop (20));
        column.removeFromTop (3);
        for (auto* row : rows)
        {
            auto r = column.removeFromTop (30);
            column.removeFromTop (2);
            row->label.setBounds (r.removeFromLeft (90));
            r.removeFromLeft (5);
            row->slider.setBounds (r);
        }
    };
    layColumn (columnA, primaryHeading, { &timeStretchRow, &fftSizeRow, &hopRow, &glideRow });
    layColumn (columnB, advancedHeading, { &sharedRow, &microRow, &windowRow, &crossfadeRow });

    // The info text takes the right 280 pixels and the status the rest, 620 at the initial width.
    statusLabel.setBounds (0, h - 40, juce::jmax (0, w - 280), 40);
    infoLabel.setBounds (juce::jmax (0, w - 280), h - 40, juce::jmin (280, w), 40);
    // The views share h - 240 = 410 pixels. The spectrum takes 120 at the bottom and the waveform
    // the other 290, less their margins.
    auto middle = juce::Rectangle<int> (0, 200, w, juce::jmax (0, h - 240));
    spectrum.setBounds (middle.removeFromBottom (juce::jmin (120, middle.getHeight())).reduced (10, 5));
    waveform.setBounds (middle.reduced (10));
}

// The caller takes ownership of the editor, as JUCE requires of createEditor.
juce::AudioProcessorEditor* FrostmoteAudioProcessor::createEditor() { return new FrostmoteAudioProcessorEditor (*this); }
} // namespace brvl_frostmote
