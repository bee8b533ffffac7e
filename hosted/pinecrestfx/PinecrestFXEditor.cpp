#include "hosted/pinecrestfx/PinecrestFXEditor.h"

#include "hosted/pinecrestfx/PinecrestFXProcessor.h"

namespace brvl_pinecrestfx
{
namespace
{
const juce::Colour background (0xff1d2127), panelFill (0xff262b33), panelEdge (0xff3a414c), text (0xffcdd2da),
    accent (0xff3ab0ff), dim (0xff7c8592);
constexpr int knobTop = 50, knobHeight = 95, boxTop = 181, knobWidth = 60, panelGap = 6;
} // namespace

PinecrestFXLookAndFeel::PinecrestFXLookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, panelFill.darker (0.4f));
    setColour (juce::ComboBox::outlineColourId, panelEdge);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::arrowColourId, accent);
    setColour (juce::PopupMenu::backgroundColourId, background);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.darker (0.5f));
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::ToggleButton::tickDisabledColourId, dim);
    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, text);
}

void PinecrestFXLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                               float startAngle, float endAngle, juce::Slider&)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (6.0f);
    const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
    const auto centre = bounds.getCentre();
    const float angle = startAngle + position * (endAngle - startAngle);

    juce::Path track, value;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, angle, true);
    g.setColour (panelEdge);
    g.strokePath (track, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accent);
    g.strokePath (value, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float body = radius * 0.72f;
    g.setGradientFill (juce::ColourGradient (panelFill.brighter (0.35f), centre.x, centre.y - body, panelFill.darker (0.5f),
                                             centre.x, centre.y + body, false));
    g.fillEllipse (centre.x - body, centre.y - body, body * 2.0f, body * 2.0f);
    g.setColour (text);
    const juce::Point<float> tip (centre.x + body * 0.85f * std::sin (angle), centre.y - body * 0.85f * std::cos (angle));
    g.drawLine ({ centre.getPointOnCircumference (body * 0.25f, angle), tip }, 2.0f);
}

float PinecrestFXShapeView::value (const char* id) const
{
    const auto* v = processor.parameters.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}

std::vector<juce::Point<float>> PinecrestFXShapeView::shape() const
{
    std::vector<juce::Point<float>> points;
    if (kind == driveCurve)
    {
        // Output against input over 0..1, each model scaled as it meets the filter.
        const float d = value ("drive");
        const bool original = value ("mode") > 0.5f;
        brvl_pinecrest::PinecrestDrive table;
        table.prepare (d);
        for (int i = 0; i <= 64; ++i)
        {
            const float x = i / 64.0f;
            const float y = original ? (float) (table.process (x * 0.35) / 0.35) : nativeDrive (x, d);
            points.push_back ({ x, juce::jlimit (0.0f, 1.0f, y) });
        }
        return points;
    }
    // Attack, decay, a held sustain and the release, each on its own time scale.
    const float a = value ("env_atk"), d = value ("env_dcy"), s = value ("env_sus"), r = value ("env_rel");
    const float total = a + d + 0.25f * (a + d + r) + r;
    const float held = 0.25f * (a + d + r);
    points.push_back ({ 0.0f, 0.0f });
    points.push_back ({ a / total, 1.0f });
    for (int i = 1; i <= 16; ++i)
        points.push_back ({ (a + d * i / 16.0f) / total, s + (1.0f - s) * std::exp (-5.0f * i / 16.0f) });
    points.push_back ({ (a + d + held) / total, s });
    for (int i = 1; i <= 16; ++i)
        points.push_back ({ (a + d + held + r * i / 16.0f) / total, s * std::exp (-5.0f * i / 16.0f) });
    return points;
}

void PinecrestFXShapeView::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (background.darker (0.3f));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (panelEdge);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    for (int i = 1; i < 4; ++i)
        g.drawHorizontalLine ((int) (area.getY() + area.getHeight() * i / 4.0f), area.getX() + 2, area.getRight() - 2);
    const auto inner = area.reduced (6.0f);
    juce::Path line;
    bool first = true;
    for (const auto& p : shape())
    {
        const juce::Point<float> at (inner.getX() + p.x * inner.getWidth(), inner.getBottom() - p.y * inner.getHeight());
        if (first)
            line.startNewSubPath (at);
        else
            line.lineTo (at);
        first = false;
    }
    g.setColour (accent);
    g.strokePath (line, juce::PathStrokeType (2.0f));
}

PinecrestFXAudioProcessorEditor::PinecrestFXAudioProcessorEditor (PinecrestFXAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      driveView (p, PinecrestFXShapeView::driveCurve),
      envelopeView (p, PinecrestFXShapeView::envelopeShape),
      processor (p)
{
    setLookAndFeel (&lookAndFeel);
    panels = { { "DRIVE", {} }, { "FILTER", {} }, { "ENVELOPE", {} }, { "CHORUS", {} } };
    addKnob ("drive", "DRIVE");
    addKnob ("f_cut", "CUTOFF");
    addKnob ("f_res", "RESO");
    addKnob ("env_atk", "ATTACK");
    addKnob ("env_dcy", "DECAY");
    addKnob ("env_sus", "SUSTAIN");
    addKnob ("env_rel", "RELEASE");
    addKnob ("env_amt", "AMOUNT");
    addKnob ("env_rtg", "RETRIG");
    addKnob ("h_wet", "WET");
    addKnob ("h_time", "TIME");
    addKnob ("h_rate", "RATE");
    addKnob ("o_h_time", "O TIME");
    addKnob ("o_h_rate", "O RATE");
    addBox ("mode");
    addBox ("f_type");
    addBox ("r_type");
    addSwitch ("env_on", "ENV ON");
    addSwitch ("env_midi", "MIDI");
    addAndMakeVisible (driveView);
    addAndMakeVisible (envelopeView);
    // The views follow the knobs and the model box they draw.
    for (auto& k : knobs)
        k->onValueChange = [this] {
            driveView.repaint();
            envelopeView.repaint();
        };
    boxes[0]->onChange = [this] { driveView.repaint(); };
    setSize (1116, 240);
}

PinecrestFXAudioProcessorEditor::~PinecrestFXAudioProcessorEditor()
{
    sliderAttachments.clear();
    boxAttachments.clear();
    buttonAttachments.clear();
    setLookAndFeel (nullptr);
}

juce::Slider& PinecrestFXAudioProcessorEditor::addKnob (const juce::String& id, const juce::String& caption)
{
    auto& s = *knobs.emplace_back (std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                                   juce::Slider::TextBoxBelow));
    s.setName (id);
    s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobWidth, 16);
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    addAndMakeVisible (s);
    sliderAttachments.push_back (
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, id, s));
    auto& label = *captions.emplace_back (std::make_unique<juce::Label> (id + "Caption", caption));
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, dim);
    addAndMakeVisible (label);
    return s;
}

juce::ComboBox& PinecrestFXAudioProcessorEditor::addBox (const juce::String& id)
{
    auto& box = *boxes.emplace_back (std::make_unique<juce::ComboBox> (id));
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id)))
        box.addItemList (choice->choices, 1);
    addAndMakeVisible (box);
    boxAttachments.push_back (
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, id, box));
    return box;
}

juce::ToggleButton& PinecrestFXAudioProcessorEditor::addSwitch (const juce::String& id, const juce::String& label)
{
    auto& b = *switches.emplace_back (std::make_unique<juce::ToggleButton> (label));
    b.setName (id);
    addAndMakeVisible (b);
    buttonAttachments.push_back (
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, id, b));
    return b;
}

void PinecrestFXAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (text);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 18.0f, juce::Font::bold));
    g.drawText ("PINECREST", 14, 8, 140, 24, juce::Justification::centredLeft);
    g.setColour (accent);
    g.drawText ("FX", 128, 8, 40, 24, juce::Justification::centredLeft);
    for (const auto& panel : panels)
    {
        const auto r = panel.bounds.toFloat();
        g.setColour (panelFill);
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (panelEdge);
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (accent);
        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
        g.drawText (panel.title, panel.bounds.withHeight (18).translated (10, 4), juce::Justification::centredLeft);
    }
}

void PinecrestFXAudioProcessorEditor::resized()
{
    // Knobs per panel: drive 1 (beside its curve), filter 2 (and the curve
    // box), envelope 6, chorus 5.
    const int perPanel[] = { 1, 2, 6, 5 };
    const int extra[] = { 80, 84, 0, 0 };
    int x = 8, k = 0;
    for (size_t p = 0; p < panels.size(); ++p)
    {
        const int width = perPanel[p] * knobWidth + extra[p] + 20;
        panels[p].bounds = { x, 36, width, getHeight() - 46 };
        for (int i = 0; i < perPanel[p]; ++i, ++k)
        {
            const int kx = x + 10 + i * knobWidth;
            knobs[(size_t) k]->setBounds (kx, knobTop, knobWidth, knobHeight);
            captions[(size_t) k]->setBounds (kx, knobTop + knobHeight + 2, knobWidth, 16);
        }
        x += width + panelGap;
    }
    const auto& drive = panels[0].bounds;
    const auto& filter = panels[1].bounds;
    const auto& env = panels[2].bounds;
    const auto& chorus = panels[3].bounds;
    boxes[1]->setBounds (filter.getX() + 10, boxTop, 2 * knobWidth, 24); // type
    boxes[2]->setBounds (filter.getX() + 14 + 2 * knobWidth, knobTop + 10, extra[1] - 4, 24); // resonance curve
    boxes[0]->setBounds (chorus.getRight() - 130, boxTop, 120, 24); // model
    switches[0]->setBounds (env.getX() + 10, boxTop - 2, 90, 28);
    switches[1]->setBounds (env.getX() + 100, boxTop - 2, 80, 28);
    driveView.setBounds (drive.getX() + 10 + knobWidth + 6, knobTop + 4, extra[0] - 6, boxTop + 24 - knobTop - 4);
    envelopeView.setBounds (env.getX() + 190, boxTop - 6, env.getWidth() - 200, 36);
}
} // namespace brvl_pinecrestfx
