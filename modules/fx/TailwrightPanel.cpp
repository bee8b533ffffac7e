/*
 * Draws the module's card and turns clicks on its six buttons into module calls or parameter
 * changes. The panel keeps no audio state of its own: a 50 ms timer repaints it, and each paint
 * asks the module for its present source, view and flags. The module is held weakly, so every
 * entry point that needs it first checks that it still exists. Button numbers 0 to 5 link hit
 * testing, painting and click handling, so those three have to change together.
 */
#include "modules/fx/TailwrightModule.h"

#include <cmath>

namespace brimvale
{
namespace
{
const juce::Colour boxFill (0x8c000000u), idleText (0xd1ffffffu), headerText (0x73ffffffu), onFill (0xe54fd1e0u),
    recFill (0xffe0453au), onText (0xff10202au), outsideBars (0x38ffffffu), amber (0xfff0a830u),
    amberFill (0x2ef0a830u), alertText (0xffff8a80u), gridLine (0x0fffffffu), stripFill (0x59000000u),
    envelopeBars (0xd94fd1e0u);

// REC/STOP, LOAD, CLEAR and the three phase, direction and level switches
// above the source overview and a picture of the forged response.
class TailwrightPanel : public juce::Component, public ExtraContentParamListener, private juce::Timer
{
public:
    explicit TailwrightPanel (TailwrightModule& owner) : moduleRef (&owner) { startTimer (50); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        auto* m = dynamic_cast<TailwrightModule*> (moduleRef.get());
        if (m == nullptr)
            return;
        const int i = buttonAt (e.position);
        if (i < 0)
            return;
        if (i == 0)
            m->toggleRecording();
        else if (i == 1)
            m->chooseSourceFile();
        else if (i == 2)
            m->clearAll();
        else
        {
            // Buttons 3 to 5 are on/off switches, so a click sends the opposite of the present
            // value. It goes through setParameter by id rather than being written into knobs.
            const int param = i == 3 ? TailwrightModule::pLinear : i == 4 ? TailwrightModule::pReverse : TailwrightModule::pMatch;
            m->setParameter (m->info->params[(size_t) param].id, m->knobs[(size_t) param] > 0.5f ? 0.0f : 1.0f);
        }
        repaint();
    }

    // Uses the same geometry as paint. At a width of 330, d is 322 / 6, about 53.7, so button 3
    // starts at 161 + 8 = 169 and ends near 218.7. A click in a gap between buttons gives -1.
    int buttonAt (juce::Point<float> p) const
    {
        const float d = ((float) getWidth() - 8.0f) / 6.0f;
        for (int i = 0; i < 6; ++i)
        {
            const float x0 = (float) i * d + (i >= 3 ? 8.0f : 0.0f);
            if (p.x >= x0 && p.x < x0 + d - 4.0f && p.y >= 0.0f && p.y < 22.0f)
                return i;
        }
        return -1;
    }

    // A running take hides everything else, status text included. Otherwise a status message
    // replaces the normal line. alert is set in both cases and makes paint use the warning colour.
    juce::String statusLine (const TailwrightModule& m, bool& alert) const
    {
        alert = false;
        juce::String line;
        if (m.isRecording())
        {
            alert = true;
            line = "REC  " + formatMinutesSeconds (m.recordedSeconds()) + " / 3:00";
            if (! m.inputConnected[0])
                line << "  -  Rec In is not patched";
            return line;
        }
        if (m.isReadingFile())
            line = "Reading the file...";
        else if (const auto info = m.getSourceInfo())
        {
            // The times come from getSelectedRange, so they show the limited selection and may
            // differ from the raw knob positions.
            const auto [t0, t1] = m.getSelectedRange();
            line = info->name + "   " + formatMinutesSeconds (t0) + " - " + formatMinutesSeconds (t1) + "  ("
                   + juce::String (t1 - t0, 1) + " s)";
        }
        else
            line = m.isIrLoaded() ? "IR kept in the patch - REC or LOAD to re-forge" : "No source - REC from Rec In or LOAD a file";
        const auto status = m.getStatusText();
        if (status.isNotEmpty())
        {
            alert = true;
            line = status;
        }
        return line;
    }

    // Forging is tested first, so the old duration is not shown while a new response is being
    // made.
    juce::String header (const TailwrightModule& m) const
    {
        const auto v = m.getView();
        if (m.isForging())
            return "IMPULSE RESPONSE  -  forging...";
        if (v != nullptr && m.isIrLoaded())
            return "IMPULSE RESPONSE  -  " + juce::String (v->seconds, 2) + " s";
        return "IMPULSE RESPONSE  -  none, Audio In passes dry";
    }

    void paint (juce::Graphics& g) override
    {
        auto* m = dynamic_cast<TailwrightModule*> (moduleRef.get());
        if (m == nullptr)
            return;
        const float w = (float) getWidth(), h = (float) getHeight();
        const float d = (w - 8.0f) / 6.0f;
        const char* labels[] = { m->isRecording() ? "STOP" : "REC", "LOAD", "CLEAR", "LIN PH", "REVERSE", "MATCH" };
        const int switches[] = { TailwrightModule::pLinear, TailwrightModule::pReverse, TailwrightModule::pMatch };
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        for (int i = 0; i < 6; ++i)
        {
            const juce::Rectangle<float> r ((float) i * d + (i >= 3 ? 8.0f : 0.0f), 0.0f, juce::jmax (d - 4.0f, 0.0f), 22.0f);
            // switches has three entries; the i >= 3 test comes first so that i - 3 is never
            // negative.
            const bool coloured = (i == 0 && m->isRecording()) || (i >= 3 && m->knobs[(size_t) switches[i - 3]] > 0.5f);
            g.setColour (i == 0 && m->isRecording() ? recFill : coloured ? onFill : boxFill);
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (coloured ? onText : idleText);
            g.drawText (labels[i], r, juce::Justification::centred, false);
        }

        g.setColour (boxFill);
        g.fillRoundedRectangle (0.0f, 26.0f, w, 66.0f, 4.0f);
        if (const auto info = m->getSourceInfo())
        {
            const float j = juce::jmax (w - 8.0f, 0.0f);
            const auto [t0, t1] = m->getSelectedRange();
            const double span = juce::jmax (info->seconds, 0.001);
            // Seconds become pixels inside a 4-pixel margin. At a width of 330, a range of 60 to
            // 240 s in a 600 s source runs from 36.2 to 132.8.
            const float s0 = (float) (t0 / span) * j + 4.0f, s1 = (float) (t1 / span) * j + 4.0f;
            // At that width the bars are 0.805 pixels apart, so the one-pixel minimum makes
            // neighbours overlap instead of leaving gaps.
            const float barWidth = juce::jmax (j / 400.0f, 1.0f);
            for (int i = 0; i < 400; ++i)
            {
                const float x = (float) i * j / 400.0f + 4.0f;
                // The centre line is at 64 and full scale reaches 24 pixels either way, from 40 to
                // 88, the same span as the range markers. Louder samples are clamped, and silence
                // still draws one pixel.
                const float top = 64.0f - juce::jlimit (0.0f, 1.0f, info->maxOverview[i]) * 24.0f;
                const float bottom = 64.0f - juce::jlimit (-1.0f, 0.0f, info->minOverview[i]) * 24.0f;
                g.setColour (x >= s0 && x <= s1 ? onFill : outsideBars);
                g.fillRect (x, top, barWidth, juce::jmax (bottom - top, 1.0f));
            }
            g.setColour (amber);
            g.fillRect (s0 - 0.5f, 40.0f, 1.5f, 48.0f);
            g.fillRect (s1 - 0.5f, 40.0f, 1.5f, 48.0f);
        }
        bool alert = false;
        const auto line = statusLine (*m, alert);
        g.setColour (alert ? alertText : idleText);
        g.drawText (line, juce::Rectangle<float> (6.0f, 28.0f, juce::jmax (w - 12.0f, 0.0f), 12.0f),
                    juce::Justification::centredLeft, true);

        g.setColour (boxFill);
        g.fillRoundedRectangle (0.0f, 96.0f, w, juce::jmax (h - 96.0f, 0.0f), 4.0f);
        const float innerW = juce::jmax (w - 8.0f, 0.0f), innerH = juce::jmax (h - 104.0f, 0.0f);
        // At a height of 172, innerH is 68 and bottom 168, so the curve fills 112 to 152 and the
        // envelope strip 154 to 168. The nested limits stop a small panel from producing negative
        // heights.
        const float bottom = innerH + 100.0f;
        const float plotH = juce::jmax (juce::jmax (bottom - 112.0f, 0.0f) - 16.0f, 0.0f);
        const float stripH = juce::jmin (innerH, 14.0f), stripTop = bottom - stripH;
        const auto v = m->getView();
        if (v != nullptr && m->isIrLoaded())
        {
            g.setColour (gridLine);
            // One line per octave from 31.25 to 16000 Hz, on a logarithmic axis from 20 Hz to 20
            // kHz, a ratio of 1000. At a width of 330, 1 kHz falls at x = 186.4.
            for (double f = 31.25; f < 20000.0; f *= 2.0)
                g.fillRect ((float) (std::log (f / 20.0) / std::log (1000.0)) * innerW + 4.0f, 112.0f, 1.0f, plotH);
            juce::Path curve;
            for (int i = 0; i < 160; ++i)
            {
                // 160 points span 159 steps, so the last one lands on the right edge. A value of 0
                // or more is drawn at the top, -30 halfway and -60 or less at the bottom.
                const juce::Point<float> p ((float) i * innerW / 159.0f + 4.0f,
                                            112.0f + juce::jlimit (0.0f, 1.0f, -v->spectrum[i] / 60.0f) * plotH);
                if (i == 0)
                    curve.startNewSubPath (p);
                else
                    curve.lineTo (p);
            }
            // Copied before closing, so the outline drawn later follows only the curve and not the
            // sides and base of the fill.
            auto area = curve;
            area.lineTo (innerW + 4.0f, plotH + 112.0f);
            area.lineTo (4.0f, plotH + 112.0f);
            area.closeSubPath();
            g.setColour (amberFill);
            g.fillPath (area);
            g.setColour (amber);
            g.strokePath (curve, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

            g.setColour (stripFill);
            g.fillRect (4.0f, stripTop, innerW, stripH);
            g.setColour (envelopeBars);
            for (int i = 0; i < 160; ++i)
            {
                // Maps -60 to an empty bar and 0 to a full one: -15 gives 0.75 of the strip, or
                // 10.5 of 14 pixels.
                const float level = juce::jlimit (0.0f, 1.0f, (v->envelope[i] + 60.0f) / 60.0f) * stripH;
                g.fillRect ((float) i * innerW / 160.0f + 4.0f, stripTop + stripH - level,
                            juce::jmax (innerW / 160.0f - 0.3f, 1.0f), level);
            }
        }
        g.setColour (headerText);
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        g.drawText (header (*m), juce::Rectangle<float> (6.0f, 98.0f, juce::jmax (w - 12.0f, 0.0f), juce::jlimit (0.0f, 11.0f, h - 100.0f)),
                    juce::Justification::centredLeft, false);
    }

private:
    void timerCallback() override
    {
        if (auto* m = dynamic_cast<TailwrightModule*> (moduleRef.get()))
        {
            const int serial = m->getSourceSerial();
            // The forge thread sets the range parameters when a new source arrives, so a changed
            // serial is the cue to refresh the card's controls. shownSourceSerial starts at -1,
            // below the module's first serial of 0, so the first tick refreshes too.
            if (serial != shownSourceSerial)
            {
                shownSourceSerial = serial;
                if (refreshControlsExceptHeld)
                    refreshControlsExceptHeld();
            }
        }
        repaint();
    }

    juce::WeakReference<SynthModule> moduleRef;
    int shownSourceSerial = -1;
};
} // namespace

// Defined here because TailwrightPanel is local to this unit and cannot be named elsewhere.
std::unique_ptr<juce::Component> TailwrightModule::createExtraContentComponent()
{
    return std::make_unique<TailwrightPanel> (*this);
}
} // namespace brimvale
