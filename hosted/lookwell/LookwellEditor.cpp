#include "hosted/lookwell/LookwellEditor.h"

#include <cmath>

namespace brvl_lookwell
{
namespace
{
const juce::Colour background { 0xff0d1016 };
const juce::Colour panelFill { 0xff141922 };
const juce::Colour frameColour { 0xff34404f };
const juce::Colour textColour { 0xffc8d2dc };

juce::Colour rgb (float value) { return juce::Colour ((juce::uint32) (0xff000000u | ((juce::uint32) value & 0xffffffu))); }

// A field of a frame as 0..1 for plotting, by the grid field order.
float fieldOf (const SpectralFrame& f, int field, int index, float freqMax, float spreadMax)
{
    switch (field)
    {
        case 0: return juce::jlimit (0.0f, 1.0f, f.centroidHz / freqMax);
        case 1: return juce::jlimit (0.0f, 1.0f, f.spreadHz / spreadMax);
        case 2: return f.entropy;
        case 3: return f.flatness;
        case 4: return f.amplitude;
        case 5: return f.skewness;
        case 6: return f.crest;
        case 7: return f.slope;
        default: return (float) index / (float) (LookwellAudioProcessor::historySize - 1);
    }
}
} // namespace

LookwellAudioProcessorEditor::ColourSwatch::ColourSwatch (juce::AudioParameterInt& p) : parameter (p)
{
    setComponentID (p.getParameterID());
}

LookwellAudioProcessorEditor::ColourSwatch::~ColourSwatch()
{
    // The selector may outlive the editor inside its call-out box: detach
    // and close it so that no later colour movement reaches this swatch.
    if (selector != nullptr)
        selector->removeChangeListener (this);
    if (box != nullptr)
        box->dismiss();
}

juce::Colour LookwellAudioProcessorEditor::ColourSwatch::getColour() const
{
    return juce::Colour ((juce::uint32) (0xff000000u | ((juce::uint32) parameter.get() & 0xffffffu)));
}

void LookwellAudioProcessorEditor::ColourSwatch::store (juce::Colour colour)
{
    const int packed = (int) (colour.getARGB() & 0xffffffu);
    parameter.setValueNotifyingHost (parameter.getNormalisableRange().convertTo0to1 ((float) packed));
    repaint();
}

void LookwellAudioProcessorEditor::ColourSwatch::paint (juce::Graphics& g)
{
    g.setColour (getColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    g.setColour (juce::Colour (0xff5a6675));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 3.0f, 1.0f);
}

void LookwellAudioProcessorEditor::ColourSwatch::openSelector()
{
    auto chooser = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop
                                                           | juce::ColourSelector::showSliders
                                                           | juce::ColourSelector::showColourspace);
    chooser->setCurrentColour (getColour(), juce::dontSendNotification);
    chooser->setSize (250, 300);
    chooser->addChangeListener (this);
    selector = chooser.get();
    box = &juce::CallOutBox::launchAsynchronously (std::move (chooser), getScreenBounds(), nullptr);
}

void LookwellAudioProcessorEditor::ColourSwatch::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* chosen = dynamic_cast<juce::ColourSelector*> (source))
        store (chosen->getCurrentColour().withAlpha (1.0f));
}

// The settings, section by section, each control attached to its parameter.
class LookwellAudioProcessorEditor::Sidebar : public juce::Component
{
public:
    explicit Sidebar (juce::AudioProcessorValueTreeState& state)
    {
        const char* sections[][2] = { { "ANALYSIS", "AN_" }, { "RANGE", "RG_" },  { "MOTION", "MO_" },
                                      { "VIEW", "VS_" },     { "COLOUR", "CS_" } };
        for (const auto& section : sections)
        {
            auto& heading = headings.emplace_back (std::make_unique<juce::Label> (juce::String(), section[0]));
            heading->setFont (juce::Font (13.0f, juce::Font::bold));
            heading->setColour (juce::Label::textColourId, juce::Colour (0xff7fc96b));
            addAndMakeVisible (*heading);
            rows.push_back ({ heading.get(), nullptr, 24 });
            for (auto* p : state.processor.getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
                if (ranged == nullptr || ! ranged->getParameterID().startsWith (section[1]))
                    continue;
                addControl (state, *ranged);
            }
        }
        setSize (sidebarWidth, contentHeight());
    }

    int contentHeight() const
    {
        int h = 8;
        for (const auto& row : rows)
            h += row.height;
        return h + 8;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171b22)); }

    void resized() override
    {
        int y = 8;
        for (const auto& row : rows)
        {
            if (row.control == nullptr)
                row.label->setBounds (10, y, getWidth() - 20, row.height);
            else if (row.label == nullptr)
                row.control->setBounds (10, y + 2, getWidth() - 20, row.height - 4);
            else
            {
                row.label->setBounds (10, y, 110, row.height);
                row.control->setBounds (120, y + 2, row.narrow ? 60 : getWidth() - 130, row.height - 4);
            }
            y += row.height;
        }
    }

private:
    struct Row
    {
        juce::Component* label;
        juce::Component* control;
        int height;
        bool narrow = false;
    };

public:
    ColourSwatch* findSwatch (const juce::String& id) const
    {
        for (const auto& c : controls)
            if (auto* swatch = dynamic_cast<ColourSwatch*> (c.get()); swatch != nullptr && swatch->getComponentID() == id)
                return swatch;
        return nullptr;
    }

private:

    void addControl (juce::AudioProcessorValueTreeState& state, juce::RangedAudioParameter& p)
    {
        const auto id = p.getParameterID();
        if (auto* packed = dynamic_cast<juce::AudioParameterInt*> (&p); packed != nullptr && id.startsWith ("CS_"))
        {
            auto swatch = std::make_unique<ColourSwatch> (*packed);
            addAndMakeVisible (*swatch);
            auto& label = labels.emplace_back (std::make_unique<juce::Label> (juce::String(), p.getName (64)));
            label->setFont (juce::Font (12.0f));
            label->setColour (juce::Label::textColourId, textColour);
            addAndMakeVisible (*label);
            rows.push_back ({ label.get(), swatch.get(), 28, true });
            controls.push_back (std::move (swatch));
        }
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p))
        {
            auto combo = std::make_unique<juce::ComboBox>();
            combo->addItemList (choice->choices, 1);
            comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
                state, id, *combo));
            addRow (p.getName (64), std::move (combo));
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)
        {
            auto toggle = std::make_unique<juce::ToggleButton> (p.getName (64));
            toggle->setColour (juce::ToggleButton::textColourId, textColour);
            buttonAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, *toggle));
            addAndMakeVisible (*toggle);
            rows.push_back ({ nullptr, toggle.get(), 26 });
            controls.push_back (std::move (toggle));
        }
        else
        {
            auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
            slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 58, 18);
            slider->setColour (juce::Slider::trackColourId, juce::Colour (0xff7fc96b));
            sliderAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, *slider));
            addRow (p.getName (64), std::move (slider));
        }
    }

    void addRow (const juce::String& name, std::unique_ptr<juce::Component> control)
    {
        auto& label = labels.emplace_back (std::make_unique<juce::Label> (juce::String(), name));
        label->setFont (juce::Font (12.0f));
        label->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (*label);
        addAndMakeVisible (*control);
        rows.push_back ({ label.get(), control.get(), 28 });
        controls.push_back (std::move (control));
    }

    std::vector<std::unique_ptr<juce::Label>> headings, labels;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<Row> rows;
    // Declared after the controls so that they go first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
};

LookwellAudioProcessorEditor::LookwellAudioProcessorEditor (LookwellAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), frames ((size_t) LookwellAudioProcessor::historySize)
{
    sidebar = std::make_unique<Sidebar> (p.parameters);
    sidebarViewport.setViewedComponent (sidebar.get(), false);
    sidebarViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (sidebarViewport);
    setResizable (true, true);
    setResizeLimits (600, 400, 2600, 1600);
    setOpaque (true);
    setSize (1200, 700);
    refreshFrames();
    timerCallback();
}

LookwellAudioProcessorEditor::~LookwellAudioProcessorEditor()
{
    stopTimer();
    sidebarViewport.setViewedComponent (nullptr, false);
    sidebar.reset();
}

float LookwellAudioProcessorEditor::param (const char* id) const
{
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

LookwellAudioProcessorEditor::ColourSwatch* LookwellAudioProcessorEditor::findSwatch (const juce::String& id) const
{
    return sidebar->findSwatch (id);
}

juce::Point<float> LookwellAudioProcessorEditor::projectPoint (float x, float y, float z, float yaw, float pitch,
                                                               juce::Point<float> centre, float size)
{
    const float turnedX = x * std::cos (yaw) - z * std::sin (yaw);
    const float l = x * std::sin (yaw) + z * std::cos (yaw);
    const float tiltedY = y * std::cos (pitch) - l * std::sin (pitch);
    const float depth = y * std::sin (pitch) + l * std::cos (pitch);
    const float t = 1.0f / (0.6f * depth + 2.2f);
    return { centre.x + turnedX * size * t, centre.y - tiltedY * size * t };
}

std::array<juce::Rectangle<float>, 4> LookwellAudioProcessorEditor::layoutPanels (juce::Rectangle<float> area,
                                                                                 int viewMode)
{
    std::array<juce::Rectangle<float>, 4> bounds {};
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (viewMode == 0)
    {
        // An area narrower than the gaps gives empty panels, never negative ones.
        const float th = juce::jmax (0.0f, std::min (h, (h - 10.0f) / 2.0f)), g = std::min (h - th, 10.0f);
        const float bh = h - th - g;
        const float lw = juce::jmax (0.0f, std::min (w, (w - 10.0f) / 2.0f)), gw = std::min (w - lw, 10.0f);
        const float rw = w - lw - gw;
        bounds[0] = { x, y, lw, th };
        bounds[1] = { x + lw + gw, y, rw, th };
        bounds[2] = { x, y + th + g, lw, bh };
        bounds[3] = { x + lw + gw, y + th + g, rw, bh };
        return bounds;
    }
    const int panel = viewMode == 2 ? 1 : viewMode == 3 ? 2 : viewMode == 4 ? 3 : 0;
    bounds[(size_t) panel] = area;
    return bounds;
}

void LookwellAudioProcessorEditor::refreshFrames()
{
    reader.update (processor);
    reader.copyTo (frames.data());
    const float width = (float) std::max (0, std::max (0, getWidth() - sidebarWidth) - 20);
    const float height = (float) std::max (0, getHeight() - 20);
    panelBounds = layoutPanels ({ (float) sidebarWidth + 10.0f, 10.0f, width, height }, (int) param ("VS_VIEW_MODE"));
}

void LookwellAudioProcessorEditor::timerCallback()
{
    const int rates[] = { 30, 45, 60 };
    const int hz = rates[juce::jlimit (0, 2, (int) param ("MO_FPS"))];
    if (hz != timerHz)
    {
        timerHz = hz;
        startTimerHz (hz);
    }
    refreshFrames();
    repaint (sidebarWidth, 0, std::max (0, getWidth() - sidebarWidth), getHeight());
}

void LookwellAudioProcessorEditor::resized()
{
    sidebarViewport.setBounds (0, 0, sidebarWidth, std::max (1, getHeight()));
    sidebar->setSize (sidebarWidth, sidebar->contentHeight());
    refreshFrames();
}

void LookwellAudioProcessorEditor::paint (juce::Graphics& g)
{
    const bool white = param ("VS_WHITE_BG") > 0.5f;
    g.fillAll (white ? juce::Colours::white : background);
    const bool dMode = param ("VS_PANEL_D_MODE") > 0.5f;
    const bool grid = (int) param ("VS_VIEW_MODE") == 5;
    const juce::String titles[] = { grid ? "Custom 3D Grid" : "Spread / Entropy", "Tone Map", "FM / AM Cube",
                                    dMode ? "Vocal Signature" : "Cepstrogram" };
    for (int i = 0; i < 4; ++i)
        if (! panelBounds[(size_t) i].isEmpty())
            drawPanel (g, i, panelBounds[(size_t) i], titles[i]);
}

void LookwellAudioProcessorEditor::drawPanel (juce::Graphics& g, int panel, juce::Rectangle<float> r,
                                              const juce::String& title) const
{
    const bool white = param ("VS_WHITE_BG") > 0.5f;
    g.setColour (white ? juce::Colour (0xfff3f5f8) : panelFill);
    g.fillRoundedRectangle (r, 6.0f);
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (r.getSmallestIntegerContainer());
        const auto plot = r.reduced (28.0f, 30.0f).withTrimmedTop (6.0f);
        if (param ("VS_SHOW_AXES") > 0.5f)
        {
            g.setColour (frameColour);
            g.drawLine (plot.getX(), plot.getBottom(), plot.getRight(), plot.getBottom(), 1.0f);
            g.drawLine (plot.getX(), plot.getY(), plot.getX(), plot.getBottom(), 1.0f);
        }
        if (panel == 3 && param ("VS_PANEL_D_MODE") < 0.5f)
            drawCepstrogram (g, plot);
        else if (panel == 0 && (int) param ("VS_VIEW_MODE") == 5)
            drawScatter (g, plot, (int) param ("VS_GRID_X"), (int) param ("VS_GRID_Y"));
        else
        {
            const int axes[4][2] = { { 1, 2 }, { 0, 7 }, { 3, 4 }, { 6, 5 } };
            drawScatter (g, plot, axes[panel][0], axes[panel][1]);
        }
    }
    g.setColour (frameColour);
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (white ? juce::Colours::black : textColour);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (title, r.withHeight (24.0f).reduced (10.0f, 0.0f), juce::Justification::centredLeft);
}

void LookwellAudioProcessorEditor::drawScatter (juce::Graphics& g, juce::Rectangle<float> r, int xField,
                                                int yField) const
{
    const float freqMax = std::max (1.0f, param ("RG_FREQ_MAX"));
    const float spreadMax = std::max (1.0f, param ("RG_SPREAD_MAX"));
    const bool hideQuiet = param ("VS_HIDE_QUIET") > 0.5f;
    const int visible = juce::jlimit (1, LookwellAudioProcessor::historySize, (int) param ("VS_POINT_COUNT"));
    const float pointSize = 4.0f * juce::jlimit (0.4f, 3.0f, param ("VS_POINT_SIZE"));
    const auto low = rgb (param ("CS_LOW_RGB")), mid = rgb (param ("CS_MID_RGB")), high = rgb (param ("CS_HIGH_RGB"));
    juce::Path trail;
    bool started = false;
    const int first = LookwellAudioProcessor::historySize - visible;
    for (int i = first; i < LookwellAudioProcessor::historySize; ++i)
    {
        const auto& f = frames[(size_t) i];
        if (hideQuiet && f.levelDb < -90.0f)
        {
            started = false;
            continue;
        }
        const float fx = fieldOf (f, xField, i, freqMax, spreadMax), fy = fieldOf (f, yField, i, freqMax, spreadMax);
        const juce::Point<float> at { r.getX() + fx * r.getWidth(), r.getBottom() - fy * r.getHeight() };
        if (! started)
            trail.startNewSubPath (at);
        else
            trail.lineTo (at);
        started = true;
        const float age = (float) (i - first) / (float) std::max (1, visible - 1);
        const auto colour = age < 0.5f ? low.interpolatedWith (mid, age * 2.0f)
                                       : mid.interpolatedWith (high, age * 2.0f - 1.0f);
        g.setColour (colour.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (pointSize * 2.5f, pointSize * 2.5f).withCentre (at));
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (pointSize, pointSize).withCentre (at));
    }
    g.setColour (mid.withAlpha (0.35f));
    g.strokePath (trail, juce::PathStrokeType (juce::jlimit (0.2f, 3.0f, param ("VS_LINE_THICK"))));
}

void LookwellAudioProcessorEditor::drawCepstrogram (juce::Graphics& g, juce::Rectangle<float> r) const
{
    const auto low = rgb (param ("CS_LOW_RGB")), high = rgb (param ("CS_HIGH_RGB"));
    const float columnWidth = r.getWidth() / (float) LookwellAudioProcessor::historySize;
    const int rowsShown = 64;
    const float rowHeight = r.getHeight() / (float) rowsShown;
    for (int i = 0; i < LookwellAudioProcessor::historySize; ++i)
    {
        const auto& f = frames[(size_t) i];
        if (f.cepstrumCount <= 0)
            continue;
        // Low quefrencies, where the pitch periods of voices and instruments lie.
        const int span = std::max (1, std::min (f.cepstrumCount, 512) / rowsShown);
        for (int row = 0; row < rowsShown; ++row)
        {
            float v = 0.0f;
            for (int j = row * span; j < (row + 1) * span && j < f.cepstrumCount; ++j)
                v = std::max (v, f.cepstrum[j]);
            if (v < 0.02f)
                continue;
            g.setColour (low.interpolatedWith (high, v).withAlpha (juce::jlimit (0.1f, 1.0f, v)));
            g.fillRect (r.getX() + (float) i * columnWidth, r.getBottom() - (float) (row + 1) * rowHeight,
                        columnWidth + 0.5f, rowHeight + 0.5f);
        }
    }
}
} // namespace brvl_lookwell
