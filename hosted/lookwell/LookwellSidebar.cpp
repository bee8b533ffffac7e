/*
 * Builds a column of titled sections whose controls are bound to the processor's parameters, then
 * lays out, paints and recolours it. The constructor makes all the rows once; after that, sections
 * are only shown, hidden or given the other theme. Layout and painting walk the sections
 * separately with the same vertical steps, so headings stay above their controls only while both
 * walks agree. Most controls follow their parameter through an attachment, but a colour swatch
 * reads and writes its own directly, with a pop-up selector as its editor. The theme is polled
 * from a parameter, not pushed by a listener.
 */
#include "hosted/lookwell/LookwellSidebar.h"

namespace brvl_lookwell
{
namespace
{
const juce::Colour orange { 255, 165, 0 };
const juce::Colour darkPanel { 18, 18, 22 };
const juce::Colour darkControl { 30, 30, 36 };
const juce::Colour lightPanel { 235, 255, 255 };
// On the dark panel the standard look's empty track (0xff263238) reads at
// 1.4:1, and a slider at its start shows a lone thumb: a shade lighter, hue
// kept. The white theme keeps the look's own.
const juce::Colour darkTrack (0xff29363c);

// An alpha of 217 out of 255 is about 85 % opaque, and the 38 below about 15 %. The casts pick the
// 0 to 255 overload of withAlpha(); a plain int would be ambiguous between that one and the float
// one.
juce::Colour textColourFor (bool white) { return (white ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 217); }
juce::Colour outlineColourFor (bool white) { return (white ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 38); }
} // namespace

//==============================================================================
ColourSwatchButton::ColourSwatchButton (juce::AudioParameterInt& p) : parameter (p)
{
    // findSwatch() looks swatches up by this ID.
    setComponentID (p.getParameterID());
}

ColourSwatchButton::~ColourSwatchButton()
{
    // The selector may outlive the editor inside its call-out box: detach
    // and close it so that no later colour movement reaches this swatch.
    if (selector != nullptr)
        selector->removeChangeListener (this);
    // dismiss() only posts a message, so the box and its selector can still be alive when this
    // destructor ends. The listener therefore has to be gone already.
    if (box != nullptr)
        box->dismiss();
}

juce::Colour ColourSwatchButton::getColour() const
{
    // The parameter holds red, green and blue in its low 24 bits: 16753920 is 0xFFA500, so red
    // 255, green 165, blue 0. The mask drops anything above them and the alpha is forced to
    // opaque.
    return juce::Colour ((juce::uint32) (0xff000000u | ((juce::uint32) parameter.get() & 0xffffffu)));
}

void ColourSwatchButton::store (juce::Colour colour)
{
    // Alpha is stripped before packing, so the value lies between 0 and 16777215, which a float
    // holds exactly. The host call below takes a normalised value, hence the conversion through
    // the parameter's own range.
    const int packed = (int) (colour.withAlpha (1.0f).getARGB() & 0xffffffu);
    parameter.setValueNotifyingHost (parameter.getNormalisableRange().convertTo0to1 ((float) packed));
    repaint();
}

void ColourSwatchButton::paint (juce::Graphics& g)
{
    // The inset of 1 pixel keeps the outline inside the component, since a stroke is centred on
    // the edge it follows. A 60 by 22 swatch draws a 58 by 20 shape.
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const auto shape = r.withSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));
    g.setColour (getColour());
    g.fillRoundedRectangle (shape, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
    g.drawRoundedRectangle (shape, 3.0f, 1.0f);
}

void ColourSwatchButton::openSelector()
{
    // The alpha slider is left out of the flags because store() discards alpha.
    auto chooser = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop
                                                           | juce::ColourSelector::showSliders
                                                           | juce::ColourSelector::showColourspace);
    // The current colour is set silently and before the listener is added, so merely opening the
    // selector doesn't write to the parameter.
    chooser->setCurrentColour (getColour(), juce::dontSendNotification);
    chooser->setSize (250, 300);
    chooser->addChangeListener (this);
    // The raw pointer must be taken before the move, which hands ownership of the selector to the
    // call-out box and leaves chooser null. With no parent component the box sits on the desktop,
    // so its target area is given in screen coordinates.
    selector = chooser.get();
    box = &juce::CallOutBox::launchAsynchronously (std::move (chooser), getScreenBounds(), nullptr);
}

// Changes are stored while the selector is open, with no confirming step, so closing the box keeps
// the last colour. Change messages may be merged; the colour is read from the selector itself, so
// the latest one is used.
void ColourSwatchButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* chosen = dynamic_cast<juce::ColourSelector*> (source))
        store (chosen->getCurrentColour());
}

//==============================================================================
void SidebarRow::setVisible (bool visible)
{
    // A row fills only some of these pointers, so null ones are skipped. A new kind of control has
    // to be added to this list, or it would stay on screen when its section is hidden.
    for (juce::Component* c : std::initializer_list<juce::Component*> { label.get(), slider.get(), comboBox.get(),
                                                                         toggle.get(), button.get(), swatch.get() })
        if (c != nullptr)
            c->setVisible (visible);
}

ControlSidebar::ControlSidebar (juce::AudioProcessorValueTreeState& state) : parameters (state)
{
    // Room for the seven sections below, so the vector doesn't reallocate while they are added.
    // The order of the calls is the order on screen.
    sections.reserve (7);
    addSection ("ANALYSIS");
    addChoiceRow (sections.back(), "AN_FFT_SIZE", "FFT Size");
    addChoiceRow (sections.back(), "AN_WINDOW", "Window");
    addChoiceRow (sections.back(), "AN_OVERLAP", "Overlap");

    addSection ("RANGE");
    addSliderRow (sections.back(), "RG_FREQ_MIN", "Freq Low (Hz)");
    addSliderRow (sections.back(), "RG_FREQ_MAX", "Freq High (Hz)");
    addSliderRow (sections.back(), "RG_SPREAD_MAX", "Spread Range");
    addSliderRow (sections.back(), "RG_AMP_GAIN", "Amplitude Gain");
    addSliderRow (sections.back(), "RG_AMMOD_SCALE", "AM Mod Scale");

    addSection ("VIEW");
    addChoiceRow (sections.back(), "VS_VIEW_MODE", "View Mode");
    addSliderRow (sections.back(), "VS_MACRO_ZOOM", "Single-Panel Macro Zoom");
    addChoiceRow (sections.back(), "VS_PANEL_D_MODE", "Bottom-Right Panel");
    addButtonRow (sections.back(), "Drag: Rotate");

    addSection (gridSection);
    addChoiceRow (sections.back(), "VS_GRID_X", "X Field");
    addChoiceRow (sections.back(), "VS_GRID_Y", "Y Field");
    addChoiceRow (sections.back(), "VS_GRID_Z", "Z Field");
    // Hidden only after its rows exist: the call reaches just the rows already there, and the add
    // methods make each new control visible.
    setSectionVisible (gridSection, false);

    addSection ("MOTION");
    addToggleRow (sections.back(), "MO_AUTO_ROTATE", "Auto Rotate");
    addSliderRow (sections.back(), "MO_ROT_A", "Rotation Speed A");
    addSliderRow (sections.back(), "MO_ROT_B", "Rotation Speed B");
    addSliderRow (sections.back(), "MO_ANGLE_A", "Angle A (manual)");
    addSliderRow (sections.back(), "MO_ANGLE_B", "Angle B (manual)");
    addSliderRow (sections.back(), "MO_TRAIL", "Trail Fade");
    addChoiceRow (sections.back(), "MO_FPS", "Target FPS");

    addSection ("VISUAL");
    addToggleRow (sections.back(), "VS_SHOW_AXES", "Show Axes");
    addSliderRow (sections.back(), "VS_POINT_COUNT", "Visible Points");
    addToggleRow (sections.back(), "VS_SNAKE_MODE", "Spline Trail Mode");
    addSliderRow (sections.back(), "VS_SNAKE_TAIL_BRIGHT", "Trail Tail Brightness");
    addSliderRow (sections.back(), "VS_SNAKE_HEAD_BRIGHT", "Trail Head Brightness");
    addToggleRow (sections.back(), "VS_NORMALIZE", "Normalize Axes To Data");
    addToggleRow (sections.back(), "VS_LABEL_POINTS", "Label Data Points");
    addToggleRow (sections.back(), "VS_HIDE_QUIET", "Hide Dots If Quiet");
    addToggleRow (sections.back(), "VS_WHITE_BG", "White Background");
    addSliderRow (sections.back(), "VS_SCALE", "Graph Scale");
    addSliderRow (sections.back(), "VS_GLOW_SIZE", "Glow Size");
    addSliderRow (sections.back(), "VS_GLOW_INTENSITY", "Glow Intensity");
    addSliderRow (sections.back(), "VS_POINT_SIZE", "Point Size");
    addSliderRow (sections.back(), "VS_LINE_THICK", "Line Thickness");
    addSliderRow (sections.back(), "VS_CEPSTRUM_SMOOTH", "Cepstrum Smoothing");

    addSection ("COLOUR SCHEME");
    addColourRow (sections.back(), "CS_LOW_RGB", "Lowest");
    addColourRow (sections.back(), "CS_MID_RGB", "Middle");
    addColourRow (sections.back(), "CS_HIGH_RGB", "Highest");

    // The height of 0 is a placeholder, as resized() works out the real one and sets it. setSize()
    // triggers a layout only when the size changes, so the explicit call makes sure that one has
    // run.
    setSize (width, 0);
    resized();
}

ControlSidebar::~ControlSidebar() = default;

// The title is both the painted heading and the key for setSectionVisible() and
// isSectionVisible(), which stop at the first match, so titles must be unique. Use the returned
// reference at once: it dangles if a later section makes the vector grow.
SidebarSection& ControlSidebar::addSection (const juce::String& title)
{
    auto& section = sections.emplace_back();
    section.title = title;
    return section;
}

juce::Label& ControlSidebar::addLabel (SidebarRow& row, const juce::String& text)
{
    row.label = std::make_unique<juce::Label> (juce::String(), text);
    row.label->setFont (juce::Font (12.0f));
    // Rows are made in the dark theme's colours. One added while the white theme is on would keep
    // them until the next change of theme.
    row.label->setColour (juce::Label::textColourId, textColourFor (false));
    addAndMakeVisible (*row.label);
    return *row.label;
}

void ControlSidebar::addChoiceRow (SidebarSection& section, const juce::String& id, const juce::String& text)
{
    auto row = std::make_unique<SidebarRow>();
    addLabel (*row, text);
    row->comboBox = std::make_unique<juce::ComboBox>();
    // The items go in before the attachment is made, because the attachment selects the current
    // value as soon as it is built. IDs start at 1, since a ComboBox uses 0 for no selection:
    // choice 0 gets ID 1.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id)))
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].isNotEmpty())
                row->comboBox->addItem (choice->choices[i], i + 1);
    addAndMakeVisible (*row->comboBox);
    // A missing parameter leaves the control unbound rather than attaching to nothing.
    if (parameters.getParameter (id) != nullptr)
        row->comboBoxAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, id, *row->comboBox);
    section.rows.push_back (std::move (row));
}

void ControlSidebar::addSliderRow (SidebarSection& section, const juce::String& id, const juce::String& text)
{
    auto row = std::make_unique<SidebarRow>();
    addLabel (*row, text);
    row->slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    row->slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 18);
    row->slider->setColour (juce::Slider::trackColourId, orange);
    row->slider->setColour (juce::Slider::thumbColourId, juce::Colours::white);
    row->slider->setColour (juce::Slider::backgroundColourId, darkTrack);
    addAndMakeVisible (*row->slider);
    // The attachment also gives the slider the parameter's range and text conversion, which is why
    // none is set here.
    if (parameters.getParameter (id) != nullptr)
        row->sliderAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, id, *row->slider);
    section.rows.push_back (std::move (row));
}

void ControlSidebar::addToggleRow (SidebarSection& section, const juce::String& id, const juce::String& text)
{
    // The toggle draws its own text, so the row has no label, and resized() gives it the full
    // width.
    auto row = std::make_unique<SidebarRow>();
    row->toggle = std::make_unique<juce::ToggleButton> (text);
    row->toggle->setColour (juce::ToggleButton::textColourId, textColourFor (false));
    row->toggle->setColour (juce::ToggleButton::tickColourId, orange);
    addAndMakeVisible (*row->toggle);
    if (parameters.getParameter (id) != nullptr)
        row->buttonAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, id, *row->toggle);
    section.rows.push_back (std::move (row));
}

void ControlSidebar::addButtonRow (SidebarSection& section, const juce::String& text)
{
    auto row = std::make_unique<SidebarRow>();
    row->button = std::make_unique<juce::TextButton> (text);
    row->button->setColour (juce::TextButton::buttonColourId, darkControl);
    row->button->setColour (juce::TextButton::textColourOffId, textColourFor (false));
    addAndMakeVisible (*row->button);
    // The pointer stays valid after the row is moved into the section, because the button is on
    // the heap and only its owner changes place. This row has no parameter.
    dragButton = row->button.get();
    section.rows.push_back (std::move (row));
}

void ControlSidebar::addColourRow (SidebarSection& section, const juce::String& id, const juce::String& text)
{
    auto row = std::make_unique<SidebarRow>();
    addLabel (*row, text);
    // Only an integer parameter can hold a packed colour. If it is missing or of another type, the
    // row keeps its label without a swatch. The swatch refers to the parameter itself, which must
    // therefore outlive it.
    if (auto* packed = dynamic_cast<juce::AudioParameterInt*> (parameters.getParameter (id)))
    {
        row->swatch = std::make_unique<ColourSwatchButton> (*packed);
        addAndMakeVisible (*row->swatch);
    }
    section.rows.push_back (std::move (row));
}

// An unknown title changes nothing, and a section already in the wanted state returns before any
// layout. Otherwise the rows below move up or down and the whole column changes height.
void ControlSidebar::setSectionVisible (const juce::String& title, bool visible)
{
    for (auto& section : sections)
    {
        if (section.title != title)
            continue;
        if (section.visible == visible)
            return;
        section.visible = visible;
        for (auto& row : section.rows)
            row->setVisible (visible);
        resized();
        return;
    }
}

// An unknown title gives false, the same answer as a hidden section.
bool ControlSidebar::isSectionVisible (const juce::String& title) const
{
    for (const auto& section : sections)
        if (section.title == title)
            return section.visible;
    return false;
}

// Returns null for an unknown ID and also for a colour row left without a swatch. The row keeps
// ownership of the result.
ColourSwatchButton* ControlSidebar::findSwatch (const juce::String& id) const
{
    for (const auto& section : sections)
        for (const auto& row : section.rows)
            if (row->swatch != nullptr && row->swatch->getComponentID() == id)
                return row->swatch.get();
    return nullptr;
}

// Sets only the colours that differ between the themes, so a slider's filled track and thumb stay
// as they were made. Swatches are left out because they paint their parameter's colour. In the
// white theme, panels and controls share one colour.
void ControlSidebar::recolour (SidebarRow& row) const
{
    const bool white = whiteBackground;
    const auto text = textColourFor (white), outline = outlineColourFor (white);
    const auto panel = white ? lightPanel : darkPanel, control = white ? lightPanel : darkControl;
    if (row.label != nullptr)
        row.label->setColour (juce::Label::textColourId, text);
    if (row.toggle != nullptr)
    {
        row.toggle->setColour (juce::ToggleButton::textColourId, text);
        row.toggle->setColour (juce::ToggleButton::tickColourId, white ? juce::Colour (255, 140, 0) : orange);
    }
    if (row.button != nullptr)
    {
        row.button->setColour (juce::TextButton::buttonColourId, control);
        row.button->setColour (juce::TextButton::textColourOffId, text);
    }
    if (row.slider != nullptr)
    {
        row.slider->setColour (juce::Slider::textBoxTextColourId, text);
        row.slider->setColour (juce::Slider::textBoxBackgroundColourId, panel);
        row.slider->setColour (juce::Slider::textBoxOutlineColourId, outline);
        // Removing the override, rather than setting another colour, lets the slider fall back to
        // its look and feel.
        if (white)
            row.slider->removeColour (juce::Slider::backgroundColourId);
        else
            row.slider->setColour (juce::Slider::backgroundColourId, darkTrack);
    }
    if (row.comboBox != nullptr)
    {
        row.comboBox->setColour (juce::ComboBox::textColourId, text);
        row.comboBox->setColour (juce::ComboBox::backgroundColourId, control);
        row.comboBox->setColour (juce::ComboBox::outlineColourId, outline);
    }
}

void ControlSidebar::applyTheme()
{
    // A boolean parameter's raw value is 0 or 1, so 0.5 separates the two. A missing parameter
    // counts as the dark theme. The comparison below makes repeated calls cheap while nothing has
    // changed.
    const auto* value = parameters.getRawParameterValue ("VS_WHITE_BG");
    const bool white = value != nullptr && value->load() > 0.5f;
    if (white == whiteBackground)
        return;
    whiteBackground = white;
    // Hidden sections too, so a section shown later already wears the theme.
    for (auto& section : sections)
        for (auto& row : section.rows)
            recolour (*row);
    repaint();
}

void ControlSidebar::resized()
{
    // The first heading starts at 10 and its first row at 34. A labelled row there has its label
    // from 34 to 50 and its control from 50 to 72. Row heights must thus be at least 38 for
    // labelled rows, 28 for toggles and 26 for buttons, or neighbours would overlap.
    const int w = getWidth();
    int y = 10;
    for (auto& section : sections)
    {
        if (! section.visible)
            continue;
        y += 24;
        for (auto& row : section.rows)
        {
            if (row->toggle != nullptr)
                row->toggle->setBounds (12, y + 6, w - 24, 22);
            else if (row->button != nullptr)
                row->button->setBounds (12, y + 4, w - 24, 22);
            else
            {
                if (row->label != nullptr)
                    row->label->setBounds (12, y, w - 24, 16);
                if (row->slider != nullptr)
                    row->slider->setBounds (12, y + 16, w - 24, 22);
                else if (row->comboBox != nullptr)
                    row->comboBox->setBounds (12, y + 16, w - 24, 22);
                else if (row->swatch != nullptr)
                    row->swatch->setBounds (12, y + 16, 60, 22);
            }
            y += row->height();
        }
        y += 10;
    }
    // The content decides the height, overriding whatever the caller set. setSize() calls
    // resized() again, but the total doesn't depend on the current height, so the second pass
    // finds it equal and the recursion stops.
    contentHeight = y + 10;
    if (getHeight() != contentHeight)
        setSize (w, contentHeight);
}

void ControlSidebar::paint (juce::Graphics& g)
{
    g.fillAll (whiteBackground ? lightPanel : darkPanel);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.setColour ((whiteBackground ? juce::Colour (180, 90, 0) : orange).withAlpha ((juce::uint8) 230));
    // These steps must match resized(): start at 10, 24 for a heading, each row's height, then 10
    // after the section. Hidden sections take no room in either walk. The heading text uses 18 of
    // its 24 pixels, leaving 6 above the first row.
    const int w = getWidth();
    int y = 10;
    for (const auto& section : sections)
    {
        if (! section.visible)
            continue;
        g.drawText (section.title, juce::Rectangle<int> (12, y, w - 24, 18), juce::Justification::centredLeft, true);
        y += 24;
        for (const auto& row : section.rows)
            y += row->height();
        y += 10;
    }
}
} // namespace brvl_lookwell
