/*
 * Draws and edits the retuner's card from a cached copy of the module's parameters, and paint
 * reads only that cache. Clicks and scale choices write through setParameter, then call
 * refreshFromModule, which reads the values back, updates the cache and requests a repaint. A
 * timer makes the same call, so changes made elsewhere appear too, and it also pulls the meter
 * levels. The module is held by weak reference, and every path that uses it checks for null first.
 */
#include "engine/NoteNames.h"
#include "modules/fx/SpectralLockModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale
{
namespace
{
// The index into this array also picks the label and the shownToggles entry, so the three must
// stay in the same order.
const char* const toggleIds[4] = { "muteLow", "muteHigh", "midi", "freeze" };
const char* const toggleLabels[4] = { "MUTE LO", "MUTE HI", "MIDI", "FREEZE" };

const juce::Colour panelBlack = juce::Colours::black.withAlpha (0.55f);
const juce::Colour labelWhite = juce::Colours::white.withAlpha (0.45f);
const juce::Colour textWhite = juce::Colours::white.withAlpha (0.8f);
const juce::Colour accent = juce::Colour (0x7D, 0xD3, 0xFC).withAlpha (0.9f);
const juce::Colour accentText = juce::Colour (0x10, 0x20, 0x2A);
const juce::Colour cellWhite = juce::Colours::white.withAlpha (0.07f);

// Hue runs from violet at position 0 down to red at 1; position 0.5 gives hue 0.375, a green.
juce::Colour bandColour (float position, float alpha = 1.0f)
{
    return juce::Colour::fromHSV (0.75f - 0.75f * juce::jlimit (0.0f, 1.0f, position), 0.62f, 0.95f, alpha);
}

juce::Font font (float height, bool bold) { return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain); }

// The card of the retuner: the bank's meters, four toggles, the scale menu,
// the root row and the 12 x 12 matrix, all edits going through parameters.
class SpectralLockPanel : public juce::Component, private juce::Timer
{
public:
    explicit SpectralLockPanel (SynthModule& owner) : module (&owner)
    {
        // -1 can never come out of the clamp to 0..11 in refreshFromModule, so the first refresh
        // sees every column as changed and fills the card.
        std::fill (std::begin (shownMatrix), std::end (shownMatrix), -1);
        std::fill (std::begin (meters), std::end (meters), 0.0f);
        scaleBox.setTextWhenNothingSelected ("Scale...");
        // Ids start at 1 because a ComboBox reserves id 0 for "nothing selected". Scale s
        // therefore has id s + 1 and item index s.
        for (int i = 0; i < 12; ++i)
            scaleBox.addItem (retunerScales[i].name, i + 1);
        scaleBox.onChange = [this] { stampScale(); };
        scaleBox.setTooltip (
            "Stamps a scale into the matrix: every incoming note moves to the nearest note of the scale, counted "
            "from Root");
        addAndMakeVisible (scaleBox);
        // 41 ms gives about 24 ticks a second, which also sets how fast the meters fall.
        startTimer (41);
        refreshFromModule();
    }

    ~SpectralLockPanel() override { stopTimer(); }

    void resized() override { scaleBox.setBounds (getWidth() - 104, 48, 104, 22); }

    void paint (juce::Graphics& g) override
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        g.setColour (panelBlack);
        g.fillRoundedRectangle (0.0f, 0.0f, w, 44.0f, 4.0f);

        const float cw = std::max (0.0f, w - 8.0f) / 120.0f;
        for (int i = 0; i < 120; ++i)
        {
            const float v = juce::jlimit (0.0f, 1.0f, meters[i]);
            // Same threshold as in timerCallback: a bar at or below it no longer keeps the strip
            // repainting.
            if (v < 0.002f)
                continue;
            g.setColour (bandColour ((float) i / 119.0f, 0.3f + 0.7f * v));
            g.fillRect (juce::Rectangle<float> ((float) i * cw + 4.0f, 40.0f - 36.0f * v, std::max (cw - 0.5f, 1.0f), 36.0f * v));
        }
        g.setColour (labelWhite);
        g.setFont (font (9.0f, true));
        g.drawText (followingMidi ? "OSCILLATOR BANK  -  FOLLOWING MIDI" : "OSCILLATOR BANK",
                    juce::Rectangle<float> (6.0f, 3.0f, std::max (0.0f, w - 12.0f), 38.0f), juce::Justification::topLeft,
                    false);

        // The last button stops 8 pixels short of the scale box, which takes the right-hand 104.
        // At width 330, bw is 55.5, so the fourth button ends at 218 and the box starts at 226.
        const float bw = (w - 108.0f) * 0.25f;
        for (int j = 0; j < 4; ++j)
        {
            const juce::Rectangle<float> r ((float) j * bw, 48.0f, bw - 4.0f, 22.0f);
            g.setColour (shownToggles[j] ? accent : panelBlack);
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (shownToggles[j] ? accentText : textWhite);
            g.setFont (font (9.5f, true));
            g.drawText (toggleLabels[j], r, juce::Justification::centred, false);
        }

        g.setColour (panelBlack);
        g.fillRoundedRectangle (0.0f, 74.0f, w, h - 74.0f, 4.0f);

        // This column width and the row height r below are worked out again in editMatrixAt;
        // change them together or clicks land on the wrong cell.
        const float c = (w - 28.0f - 4.0f) / 12.0f;
        for (int k = 0; k < 12; ++k)
        {
            const juce::Rectangle<float> cell ((float) k * c + 29.0f, 89.0f, std::max (c - 2.0f, 0.0f), 13.0f);
            const bool isRoot = k == shownRoot;
            g.setColour (isRoot ? accent : cellWhite);
            g.fillRoundedRectangle (cell, 3.0f);
            g.setColour (isRoot ? accentText : textWhite);
            g.setFont (font (9.5f, isRoot));
            g.drawText (getPitchClassName (k), cell, juce::Justification::centred, false);
        }
        g.setColour (labelWhite);
        g.setFont (font (8.0f, true));
        g.drawText ("ROOT", juce::Rectangle<float> (2.0f, 88.0f, 24.0f, 15.0f), juce::Justification::centredRight, false);

        const float r = (h - 108.0f - 13.0f) / 12.0f;
        for (int k = 0; k < 12; ++k)
        {
            for (int l = 0; l < 12; ++l)
            {
                // Columns are the incoming pitch class, rows the outgoing one. 11 - l turns the
                // rows over so that pitch class 0 sits at the bottom.
                const juce::Rectangle<float> cell ((float) k * c + 29.0f, (float) (11 - l) * r + 109.0f,
                                                   std::max (c - 2.0f, 0.0f), std::max (r - 2.0f, 0.0f));
                if (shownMatrix[k] == l)
                    g.setColour (bandColour ((float) l / 11.0f));
                else
                    g.setColour (juce::Colours::white.withAlpha (l == k ? 0.13f : 0.06f));
                g.fillRoundedRectangle (cell, 2.0f);
            }
            g.setColour (labelWhite);
            g.setFont (font (8.0f, false));
            g.drawText (getPitchClassName (k), juce::Rectangle<float> (2.0f, (float) (11 - k) * r + 108.0f, 23.0f, r),
                        juce::Justification::centredRight, false);
            g.drawText (getPitchClassName (k), juce::Rectangle<float> ((float) k * c + 28.0f, 12.0f * r + 109.0f, c, 10.0f),
                        juce::Justification::centred, false);
        }
        g.setFont (font (7.5f, true));
        g.drawText ("IN", juce::Rectangle<float> (2.0f, 12.0f * r + 109.0f, 23.0f, 10.0f), juce::Justification::centredRight,
                    false);
        g.drawText ("OUT", juce::Rectangle<float> (2.0f, 77.0f, 28.0f, 9.0f), juce::Justification::centredLeft, false);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto p = e.position;
        const float bw = ((float) getWidth() - 108.0f) * 0.25f;
        for (int j = 0; j < 4; ++j)
        {
            if ((float) j * bw <= p.x && p.x < (float) j * bw + bw - 4.0f && 48.0f <= p.y && p.y < 70.0f)
            {
                if (auto* m = module.get())
                    m->setParameter (toggleIds[j], shownToggles[j] ? 0.0f : 1.0f);
                refreshFromModule();
                return;
            }
        }
        editMatrixAt (p);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // Tests where the drag began, not where it is now, so a press on a toggle that slides down
        // does not edit the matrix.
        if (e.mouseDownPosition.y >= 74.0f)
            editMatrixAt (e.position);
    }

    void editMatrixAt (juce::Point<float> p)
    {
        auto* m = module.get();
        if (m == nullptr)
            return;
        // The hit areas join without the 2 pixel gaps that paint leaves, so a drag has no dead
        // spots between cells. At 330 x 292, c is about 24.8 and r is 14.25: a click at (100, 200)
        // falls in column 2 and in the row whose top is 193.5, j = 5, so matrix2 becomes 5.
        const float c = ((float) getWidth() - 32.0f) / 12.0f, r = ((float) getHeight() - 121.0f) / 12.0f;
        for (int i = 0; i < 12; ++i)
        {
            if (! (p.x >= (float) i * c + 28.0f && p.x < (float) i * c + 28.0f + c))
                continue;
            if (88.0f <= p.y && p.y < 103.0f)
            {
                m->setParameter ("root", (float) i);
                refreshFromModule();
                return;
            }
            for (int j = 0; j < 12; ++j)
            {
                const float top = (float) (11 - j) * r + 108.0f;
                if (top <= p.y && p.y < top + r)
                {
                    // A drag calls this for every mouse move; leaving here avoids setting the same
                    // value again while the pointer stays in one cell.
                    if (shownMatrix[i] == j)
                        return;
                    m->setParameter ("matrix" + juce::String (i), (float) j);
                    // Drops the old scale name first; the refresh selects one again if the edited
                    // matrix happens to equal a scale.
                    scaleBox.setSelectedId (0, juce::dontSendNotification);
                    refreshFromModule();
                    return;
                }
            }
        }
    }

    void refreshFromModule()
    {
        auto* m = module.get();
        if (m == nullptr)
            return;
        auto wholeValue = [m] (const juce::String& id) {
            // Rounds, then clamps, so the result is always a valid pitch class: 4.6 becomes 5 and
            // 12.3 becomes 11.
            return juce::jlimit (0, 11, (int) std::lround (m->getKnobValue (id)));
        };
        bool changed = false;
        const int root = wholeValue ("root");
        if (root != shownRoot)
        {
            shownRoot = root;
            changed = true;
        }
        for (int c = 0; c < 12; ++c)
        {
            const int v = wholeValue ("matrix" + juce::String (c));
            if (v != shownMatrix[c])
            {
                shownMatrix[c] = v;
                changed = true;
            }
        }
        for (int j = 0; j < 4; ++j)
        {
            const bool on = m->getKnobValue (toggleIds[j]) > 0.5f;
            if (on != shownToggles[j])
            {
                shownToggles[j] = on;
                changed = true;
            }
        }
        // Most ticks of an idle card end here, without a repaint or a scale search.
        if (! changed)
            return;
        // The first scale whose twelve entries all match wins; with no match id stays 0 and the
        // box shows its placeholder text.
        int id = 0;
        for (int s = 0; s < 12 && id == 0; ++s)
            if (std::equal (std::begin (shownMatrix), std::end (shownMatrix), std::begin (retunerScales[s].row)))
                id = s + 1;
        // Must stay silent: a notification would run stampScale, which writes the matrix and calls
        // back into this method.
        scaleBox.setSelectedId (id, juce::dontSendNotification);
        repaint();
    }

    void stampScale()
    {
        // The index is -1 when nothing is selected, and then no parameter is written.
        const int k = scaleBox.getSelectedItemIndex();
        if (k >= 0)
            if (auto* m = module.get())
                for (int c = 0; c < 12; ++c)
                    m->setParameter ("matrix" + juce::String (c), (float) retunerScales[k].row[c]);
        refreshFromModule();
    }

    juce::ComboBox& getScaleBox() noexcept { return scaleBox; }
    int getShownMatrix (int c) const noexcept { return shownMatrix[c]; }

private:
    void timerCallback() override
    {
        refreshFromModule();
        // With any other kind of module the parameters still refresh, but the meters stay as they
        // are.
        auto* m = dynamic_cast<SpectralLockModule*> (module.get());
        if (m == nullptr)
            return;
        bool live = false;
        for (int i = 0; i < 120; ++i)
        {
            // Rises at once and falls by 18 percent a tick: from 1.0 to 0.82, then 0.67, and under
            // 0.002 after 32 ticks, about 1.3 seconds.
            const float next = std::max (meters[i] * 0.82f, m->getMeter (i));
            // The old value counts as well, so the tick on which a bar drops below the threshold
            // still repaints and erases it.
            live = live || next > 0.002f || meters[i] > 0.002f;
            meters[i] = next;
        }
        const bool following = m->isFollowingMidi();
        if (live || following != followingMidi)
        {
            followingMidi = following;
            repaint (0, 0, getWidth(), 44);
        }
    }

    juce::WeakReference<SynthModule> module;
    juce::ComboBox scaleBox;
    int shownMatrix[12];
    bool shownToggles[4] = {};
    int shownRoot = -1;
    bool followingMidi = false;
    float meters[120];
};
} // namespace

// The caller owns the panel, which keeps only a weak reference back to this module.
std::unique_ptr<juce::Component> SpectralLockModule::createExtraContentComponent()
{
    return std::make_unique<SpectralLockPanel> (*this);
}
} // namespace brimvale
