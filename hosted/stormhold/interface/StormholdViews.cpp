/*
 * Draws the curve, step pattern and wavetable displays, and turns mouse input on the pattern into
 * edits of the processor's current sound. The curve view redraws on each tick of its 50 ms timer
 * from a private copy of the sound, while the wave view first compares slot, position and table
 * with what it last showed. The step editor has no timer: its painting and its hit test share one
 * pixel layout, so a change to one must be made in the other, and an edit ends by telling the host
 * and repainting. Knob values and levels that are not finite count as 0.
 */
#include "hosted/stormhold/interface/StormholdViews.h"

#include "hosted/stormhold/engine/Curves.h"
#include "hosted/stormhold/engine/Modulation.h"
#include "hosted/stormhold/interface/StormholdKnobs.h"
#include "hosted/stormhold/interface/StormholdLook.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"

#include <cmath>

namespace brvl_stormhold
{
namespace
{
// Applied before jlimit, which lets a NaN through because both of its comparisons are false. An
// infinity becomes 0 too, not the nearer limit.
float finiteOr0 (float v) { return std::isfinite (v) ? v : 0.0f; }

// The parameter ids number the modulators from 5, so index 0 reads "mod5Type" and index 3
// "mod8Type". Without such a parameter the result is 0, which the step editor handles as a
// performer.
int modulatorKind (StormholdProcessor& p, int modulator)
{
    if (auto* value = p.parameters.getRawParameterValue ("mod" + juce::String (modulator + 5) + "Type"))
        return (int) value->load();
    return 0;
}

// Samples of a frame that drawFrame spreads over the width; the last index it may read is 2047.
constexpr int tableFrameLength = 2048;
} // namespace

//==============================================================================
CurveView::CurveView (KnobHost& h) : host (h) { startTimer (50); }

// Each branch builds the path, sets the stroke colour and picks the dot's level; the shared code
// at the end relies on all three. Envelopes run from 0 at the bottom to 1 at the top, modulators
// from -1 to 1 around the middle.
void CurveView::paint (juce::Graphics& g)
{
    const auto& palette = stui::paletteOf (*this);
    const float W = (float) getWidth(), H = (float) getHeight();
    stui::drawScreenPanel (g, palette, getLocalBounds().toFloat(), 3.0f);
    // Past this check the drawing area inside the margins is at least 2 by 2 pixels.
    if (W < 10.0f || H < 12.0f)
        return;
    auto& processor = host.stormholdProcessor();
    // A local copy, so laying the current parameter values over it for the drawing leaves the
    // processor's sound as it is.
    auto sound = processor.currentSound.params();
    processor.readParametersIntoSound (sound);
    const float pw = W - 8.0f, ph = H - 10.0f;
    const int gen = juce::jlimit (0, 7, generatorIndex);
    juce::Path path;
    float dotLevel = 0.0f;
    if (gen < 4)
    {
        // Each envelope knob has four neighbouring entries, one per envelope, so base + gen picks
        // this envelope's.
        auto knob = [&] (int base) { return juce::jlimit (0.0f, 1.0f, finiteOr0 (sound.knobs[(size_t) (base + gen)])); };
        const auto& settings = sound.env[(size_t) gen];
        // The fourth power gives fine control of short times: a knob at 0.5 gives 0.0625 * 9.2 =
        // 0.575, at 1 the full 9.2.
        const float D = std::pow (knob (stormhold::knob::envDelay), 4.0f) * 9.2f;
        const float A = std::pow (knob (stormhold::knob::envAttack), 4.0f) * 9.2f;
        // The factor 3 belongs with the exp (-3 ...) of the decay loop below: the segment spans
        // three time constants and ends with about 5 % of the fall still to go. The release is
        // built the same way.
        const float Dt = stormhold::decayReleaseTime (knob (stormhold::knob::envDecay)) * 1.06f / 1.1513f * 3.0f;
        // Without loops the held part has no length of its own, so it gets a fixed 0.25 to stay
        // visible.
        const float Hd = settings.loopCount == 0 ? 0.25f : stormhold::loopTime (knob (stormhold::knob::envLoopTime));
        const float R = stormhold::decayReleaseTime (knob (stormhold::knob::envRelease)) * 1.007f / 1.1513f * 3.0f;
        // The sum is a divisor in x(), hence the floor of 0.05, which also replaces a sum that is
        // not finite.
        float T = D + A + Dt + Hd + R;
        if (! std::isfinite (T) || T < 0.05f)
            T = 0.05f;
        // The whole envelope is stretched to the width, so there is no fixed time scale: with pw =
        // 100 and T = 2, time 0.5 lands at 4 + 25 = 29.
        auto x = [&] (float t) { return 4.0f + juce::jlimit (0.0f, T, t) * pw / T; };
        auto y = [&] (float l) { return 5.0f + (1.0f - l) * ph; };
        const float La = knob (stormhold::knob::envAttackLevel), Ld = knob (stormhold::knob::envDecayLevel),
                    Ls = knob (stormhold::knob::envSustainLevel);
        // Without loops the held part stays near the decay level; with loops it is a straight line
        // towards the sustain level. The release falls from whichever was chosen.
        const float L = settings.loopCount == 0 ? Ld : Ls;
        path.startNewSubPath (x (0.0f), y (0.0f));
        path.lineTo (x (D), y (0.0f));
        path.lineTo (x (D + A), y (La));
        // Twenty short lines stand in for the exponential. From an attack level of 1 to a decay
        // level of 0.5 the last point is at about 0.525, and the next line closes the gap.
        for (int i = 1; i <= 20; ++i)
            path.lineTo (x (D + A + (float) i * Dt / 20.0f), y (Ld + (La - Ld) * std::exp (-3.0f * (float) i / 20.0f)));
        path.lineTo (x (D + A + Dt + Hd), y (L));
        for (int i = 1; i <= 20; ++i)
            path.lineTo (x (D + A + Dt + Hd + (float) i * R / 20.0f), y (L * std::exp (-3.0f * (float) i / 20.0f)));
        g.setColour (sourceColour (0));
        dotLevel = processor.envOutputs[(size_t) gen].load();
    }
    else
    {
        const int m = gen - 4;
        const auto& lfo = sound.lfo[(size_t) m];
        const float morph = juce::jlimit (0.0f, 1.0f, finiteOr0 (sound.knobs[(size_t) (stormhold::knob::modMorph + m)]));
        // 121 points at 60 per cycle show two full cycles.
        for (int i = 0; i <= 120; ++i)
        {
            const double phi = (double) i / 60.0;
            // The morph runs from curveB to curveA: at 0 the line is curveB with its phase, at 1
            // it is curveA with its own.
            const float a = stormhold::evaluateLfoShape (lfo.curveB, phi + lfo.phaseB, 0);
            const float b = stormhold::evaluateLfoShape (lfo.curveA, phi + lfo.phaseA, 0);
            const float v = finiteOr0 (a + (b - a) * morph);
            // 0.48 instead of 0.5 leaves a small margin: with ph = 100 a value of 1 is drawn at 7
            // and -1 at 103.
            const juce::Point<float> pt (4.0f + (float) i * pw / 120.0f, 5.0f + (0.5f - 0.48f * v) * ph);
            if (i == 0)
                path.startNewSubPath (pt);
            else
                path.lineTo (pt);
        }
        g.setColour (sourceColour (4));
        dotLevel = processor.modulatorOutputs[(size_t) m].load();
    }
    g.strokePath (path, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // The display value comes from the audio thread: anything but a number draws at rest.
    const float o = juce::jlimit (-1.0f, 1.0f, finiteOr0 (dotLevel));
    // The same level-to-height mapping as the path, less 3 to centre the 6 pixel dot. Its x is
    // fixed at the right edge, so it shows the current level and not the place on the curve.
    const float dotY = gen < 4 ? 5.0f + (1.0f - o) * ph - 3.0f : 5.0f + (0.5f - 0.48f * o) * ph - 3.0f;
    g.setColour (palette.screenText);
    g.fillEllipse (W - 10.0f, dotY, 6.0f, 6.0f);
}

//==============================================================================
StepEditor::StepEditor (KnobHost& h) : host (h) {}

// Read afresh for each paint and mouse event, so both follow the modulator's type at that moment.
// Any type but 1 shows and edits the performer pattern.
bool StepEditor::stepperMode() const
{
    return modulatorKind (host.stormholdProcessor(), juce::jlimit (0, 3, modulatorIndex)) == 1;
}

// Top to bottom: step numbers, the level or curve area from y = 14 with height sh, two switch rows
// and a hint line. For H = 152, sh is 100, the area ends at 114, the switches start at 117 and
// 128, and the hint at 140. handlePoint divides the height to match.
void StepEditor::paint (juce::Graphics& g)
{
    const auto& palette = stui::paletteOf (*this);
    stui::drawScreenPanel (g, palette, getLocalBounds().toFloat(), 3.0f);
    const float W = (float) getWidth(), H = (float) getHeight();
    // 52 pixels go to the fixed rows, so 53 leaves the curve area one pixel, and 16 gives each
    // step one.
    if (W < 16.0f || H < 53.0f)
        return;
    const int k = juce::jlimit (0, 3, modulatorIndex);
    const bool stepper = stepperMode();
    auto& sound = host.stormholdProcessor().currentSound;
    const auto& st = sound.step[(size_t) k];
    const auto& pf = sound.perf[(size_t) k];
    const float cw = W / 16.0f, sh = H - 52.0f;
    const int loopStart = stepper ? st.loopStart : pf.loopStart, loopEnd = stepper ? st.loopEnd : pf.loopEnd;
    const auto modColour = sourceColour (4);
    for (int i = 0; i < 16; ++i)
    {
        const float x = (float) i * cw;
        // Both ends belong to the loop; a loop of 3 to 3 lights one step.
        const bool inLoop = loopStart <= i && i <= loopEnd;
        g.setColour ((inLoop ? palette.accent : juce::Colours::black).withAlpha ((juce::uint8) 89));
        g.fillRect (x + 1.0f, 2.0f, cw - 2.0f, 10.0f);
        g.setFont (juce::Font (9.0f));
        g.setColour (inLoop ? palette.screenText : palette.screenText.withAlpha ((juce::uint8) 128));
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (x, 0.0f, cw, 12.0f), juce::Justification::centred);
        auto switchRow = [&] (float rowY, bool on, juce::Colour colour)
        {
            g.setColour (on ? colour : juce::Colours::black.withAlpha ((juce::uint8) 102));
            g.fillRect (x + 3.0f, rowY, cw - 6.0f, 7.0f);
        };
        if (stepper)
        {
            // The bar stands on the bottom of the area: a value of 0.25 with sh = 100 starts at y
            // = 89 and is 25 high.
            const float v = juce::jlimit (0.0f, 1.0f, finiteOr0 (st.values[(size_t) i]));
            g.setColour (modColour.withAlpha ((juce::uint8) (inLoop ? 255 : 89)));
            g.fillRect (x + 2.0f, 14.0f + (1.0f - v) * sh, cw - 4.0f, v * sh);
            switchRow (sh + 17.0f, st.glide[(size_t) i], palette.accent);
            switchRow (sh + 28.0f, st.ampMod[(size_t) i], modColour);
        }
        else
        {
            juce::Path upper, lower;
            for (int j = 0; j <= 12; ++j)
            {
                const float px = x + 2.0f + (cw - 4.0f) * (float) j / 12.0f;
                // The last point is evaluated just before the end of the step, though it is drawn
                // at the step's right edge.
                const float t = juce::jmin ((float) j / 12.0f, 0.999f);
                // The stored curve number is limited to 0..15 here, because the patch reader takes
                // it over without a range check.
                const float u = stormhold::evaluatePerformerCurve (juce::jlimit (0, 15, (int) pf.curveA[(size_t) i]), t)
                                * finiteOr0 (pf.levelA[(size_t) i]);
                const float l = stormhold::evaluatePerformerCurve (juce::jlimit (0, 15, (int) pf.curveB[(size_t) i]), t)
                                * finiteOr0 (pf.levelB[(size_t) i]);
                const juce::Point<float> up (px, 14.0f + (1.0f - u) * sh), lp (px, 14.0f + (1.0f - l) * sh);
                if (j == 0)
                {
                    upper.startNewSubPath (up);
                    lower.startNewSubPath (lp);
                }
                else
                {
                    upper.lineTo (up);
                    lower.lineTo (lp);
                }
            }
            g.setColour (modColour);
            g.strokePath (upper, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            g.setColour (palette.accent.withAlpha ((juce::uint8) 153));
            g.strokePath (lower, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            switchRow (sh + 17.0f, pf.xfade[(size_t) i], palette.accent);
            switchRow (sh + 28.0f, pf.ampMod[(size_t) i], modColour);
        }
    }
    g.setFont (juce::Font (9.0f));
    g.setColour (palette.screenText.withAlpha ((juce::uint8) 140));
    g.drawText (stepper ? "rows: glide / amp mod - click a step number to set the loop start (shift: end)"
                        : "click: upper curve of the step - right click: lower - rows: xfade / amp mod",
                juce::Rectangle<float> (0.0f, H - 12.0f, W, 12.0f), juce::Justification::centred, true);
}

// The right button also counts as secondary, so on the step numbers it sets the loop end just as
// Shift does.
void StepEditor::handleMouse (const juce::MouseEvent& e, bool isPress)
{
    const bool right = e.mods.isRightButtonDown();
    handlePoint (e.x, e.y, isPress, e.mods.isShiftDown() || right, right);
}

// A press decides which area the gesture belongs to, and later drags keep to that choice. Only a
// stepper's levels follow a drag; loop ends, switches and the curve menu react to the press alone.
// Edits go straight into the current sound, and the host is told at the end.
void StepEditor::handlePoint (int x, int y, bool isPress, bool secondary, bool rightButton)
{
    const int W = getWidth(), H = getHeight();
    // Too small to hold the rows (or not laid out yet): a level computed here would not be a number.
    if (W < 16 || H < 53)
        return;
    const int k = juce::jlimit (0, 3, modulatorIndex);
    const bool stepper = stepperMode();
    // Limited because a drag can leave the component on either side. With W = 320 a step is 20
    // wide, so x = 59 gives 2.95 and step index 2.
    const int i = juce::jlimit (0, 15, (int) std::trunc ((float) x / ((float) W * 0.0625f)));
    const int sh = H - 52;
    auto& sound = host.stormholdProcessor().currentSound;
    auto& st = sound.step[(size_t) k];
    auto& pf = sound.perf[(size_t) k];
    if (isPress)
    {
        // Kept in members for the drags that follow. With sh = 100 the curve area is y 14 to 113,
        // row 0 is 114 to 125, and everything from 126 down is row 1; -1 means no switch row.
        pressInCurveArea = y >= 14 && y < sh + 14;
        pressRow = y >= sh + 26 ? 1 : y >= sh + 14 ? 0 : -1;
    }
    if (isPress && y < 14)
    {
        auto& start = stepper ? st.loopStart : pf.loopStart;
        auto& end = stepper ? st.loopEnd : pf.loopEnd;
        // Keeps the start at or before the end. In a loop of 2 to 5, a press on index 8 gives 8 to
        // 8, and a secondary press on index 1 gives 2 to 2.
        if (! secondary)
        {
            start = i;
            end = juce::jmax (end, i);
        }
        else
            end = juce::jmax (start, i);
    }
    else if (stepper)
    {
        // Tests where the press began, not where the pointer is, so one stroke can draw across
        // steps and run past the top or bottom, where the level stays at 1 or 0.
        if (pressInCurveArea)
        {
            const float level = 1.0f - (float) (y - 14) / (float) sh;
            if (std::isfinite (level))
                st.values[(size_t) i] = juce::jlimit (0.0f, 1.0f, level);
        }
        else if (isPress && pressRow == 0)
            st.glide[(size_t) i] = ! st.glide[(size_t) i];
        else if (isPress && pressRow == 1)
            st.ampMod[(size_t) i] = ! st.ampMod[(size_t) i];
    }
    else if (isPress)
    {
        if (pressInCurveArea)
        {
            juce::PopupMenu menu;
            const auto& curves = stormhold::performerCurves();
            // Item ids start at 1 because the menu reports 0 when it is dismissed; the callback
            // takes the 1 off again. At most 16 curves are offered, the range that paint can show.
            for (int c = 0; c < (int) curves.size() && c < 16; ++c)
                menu.addItem (c + 1, curves[(size_t) c].name);
            // The menu answers later, when this editor may be gone; the pointer then reads as
            // null. Modulator and step are captured by value, so the choice goes to the step that
            // was clicked even if another page is showing by then.
            juce::Component::SafePointer<StepEditor> safe (this);
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                [safe, k, i, rightButton] (int chosen)
                                {
                                    if (safe == nullptr || chosen <= 0)
                                        return;
                                    auto& p = safe->host.stormholdProcessor().currentSound.perf[(size_t) k];
                                    (rightButton ? p.curveB : p.curveA)[(size_t) i] = chosen - 1;
                                    safe->host.modulationChanged();
                                    safe->repaint();
                                });
        }
        else if (pressRow == 0)
            pf.xfade[(size_t) i] = ! pf.xfade[(size_t) i];
        else if (pressRow == 1)
            pf.ampMod[(size_t) i] = ! pf.ampMod[(size_t) i];
    }
    // Reached right after a menu opens as well, before anything is chosen, which is why the
    // callback notifies and repaints for itself.
    host.modulationChanged();
    repaint();
}

//==============================================================================
WaveView::WaveView (KnobHost& h, int osc, bool isStacked) : oscillator (osc), stacked (isStacked), host (h)
{
    startTimer (83);
}

// Ends the ticks before the members that refresh() compares are destroyed.
WaveView::~WaveView() { stopTimer(); }

// Oscillator 0 reads "wt1". A missing parameter or a value that is not finite falls back to slot
// 0, and the limit makes the result usable as an index.
int WaveView::currentSlot() const
{
    auto& processor = host.stormholdProcessor();
    if (auto* value = processor.parameters.getRawParameterValue ("wt" + juce::String (juce::jlimit (0, 2, oscillator) + 1)))
        return juce::jlimit (0, stormhold::numWavetableSlots - 1, (int) finiteOr0 (value->load()));
    return 0;
}

float WaveView::currentPosition() const
{
    // The stacked view has no play position; a constant keeps a moving oscillator from causing
    // repaints there.
    if (stacked)
        return 0.0f;
    const float p = host.stormholdProcessor().displayPositions[(size_t) juce::jlimit (0, 2, oscillator)].load();
    return juce::jlimit (0.0f, 1.0f, finiteOr0 (p));
}

void WaveView::invalidate()
{
    // No real slot is -1, so the next refresh() also counts as changed and returns true.
    lastSlot = -1;
    lastTable.reset();
    repaint();
}

bool WaveView::refresh()
{
    const int slot = currentSlot();
    const float position = currentPosition();
    const auto table = host.stormholdProcessor().getSlotTable (slot);
    // Two pointers share an owner when neither orders before the other. A slot going from no table
    // to a built one differs as well, which is what replaces the "..." without a slot change.
    const bool tableChanged = lastTable.owner_before (table) || table.owner_before (lastTable)
                              || (table != nullptr && lastTable.expired());
    // The position is compared with the last one that caused a repaint, not with the last tick, so
    // slow movement adds up: at 0.0015 per tick the second tick repaints.
    if (slot == lastSlot && std::abs (position - lastPosition) <= 0.002f && ! tableChanged)
        return false;
    lastSlot = slot;
    lastPosition = position;
    lastTable = table;
    repaint();
    return true;
}

void WaveView::drawFrame (juce::Graphics& g, const stormhold::Wavetable& table, float position,
                          juce::Rectangle<float> area, float alpha, float strokeWidth) const
{
    constexpr int fullest = stormhold::numTableLevels - 1;
    const int frames = juce::jmax (1, (int) table.frameCount);
    // Checked before raw pointers into the data are taken: a table shorter than its frame count
    // promises draws nothing.
    if (table.data.size() < (size_t) frames * (size_t) stormhold::frameStride)
        return;
    // With 5 frames a position of 0.6 gives 2.4, so frames 2 and 3 are blended with weight 0.4. At
    // position 1 both indexes are the last frame.
    const float p = juce::jlimit (0.0f, 1.0f, finiteOr0 (position)) * (float) (frames - 1);
    const int i0 = juce::jlimit (0, frames - 1, (int) p);
    const int i1 = juce::jmin (i0 + 1, frames - 1);
    const float f = p - (float) i0;
    const float* a = table.level (i0, fullest);
    const float* b = table.level (i1, fullest);

    // About one point per pixel, but at least 16 steps so that a narrow area still shows a shape.
    int n = (int) area.getWidth();
    if (n < 17)
        n = 16;
    juce::Path path;
    for (int i = 0; i <= n; ++i)
    {
        // The last point would land on index 2048, one past the frame, hence the limit.
        const int j = juce::jmin (i * tableFrameLength / n, tableFrameLength - 1);
        // The factor leaves headroom: a sample of 1 reaches 62 % of the half height, and only
        // samples beyond about 1.61 are cut.
        const float v = juce::jlimit (-1.0f, 1.0f, finiteOr0 ((a[j] + (b[j] - a[j]) * f) * 0.62f));
        const juce::Point<float> point (area.getX() + (float) i * area.getWidth() / (float) n,
                                        area.getY() + area.getHeight() / 2.0f - area.getHeight() * v / 2.0f);
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    // paletteOf takes a non-const component, while this method is const.
    const auto& palette = stui::paletteOf (const_cast<WaveView&> (*this));
    // The wide, faint stroke comes first and forms a halo under the bright line.
    g.setColour (palette.accent.withAlpha ((juce::uint8) juce::roundToInt (255.0f * 0.25f * alpha)));
    g.strokePath (path, juce::PathStrokeType (strokeWidth + 2.0f));
    g.setColour (palette.screenText.withAlpha ((juce::uint8) juce::roundToInt (255.0f * alpha)));
    g.strokePath (path, juce::PathStrokeType (strokeWidth));
}

void WaveView::paint (juce::Graphics& g)
{
    const auto& palette = stui::paletteOf (*this);
    stui::drawScreenPanel (g, palette, getLocalBounds().toFloat(), 3.0f);
    const float w = (float) juce::jmax (getWidth() - 10, 0), h = (float) juce::jmax (getHeight() - 10, 0);
    const int slot = currentSlot();
    // Held for this paint: the processor may replace the slot's table meanwhile.
    const auto table = host.stormholdProcessor().getSlotTable (slot);
    if (table == nullptr || table->frameCount < 1)
    {
        stui::drawGlowText (g, palette, "...", { 5.0f, 5.0f, w, h }, juce::Justification::centred,
                            palette.screenText.withAlpha ((juce::uint8) 178), 11.0f, false);
        return;
    }
    if (! stacked)
    {
        g.setColour (palette.screenText.withAlpha ((juce::uint8) 31));
        g.drawLine (5.0f, h / 2.0f + 5.0f, w + 5.0f, h / 2.0f + 5.0f, 1.0f);
        drawFrame (g, *table, currentPosition(), { 5.0f, 5.0f, w, h }, 1.0f, 1.3f);
        return;
    }
    // Drawn from the back (t = 1) to the front (t = 0), so nearer layers cover farther ones.
    const int layers = juce::jmin ((int) table->frameCount, 12);
    for (int k = layers - 1; k >= 0; --k)
    {
        // t is both the depth and the position in the table. With 256 frames the 12 layers are 255
        // / 11, about 23.2 frames, apart; a single layer avoids the division by zero.
        const float t = layers > 1 ? (float) k / (float) (layers - 1) : 0.0f;
        // The layers together fill the area: with w = 200 and h = 100 the front one is at (5, 50),
        // the back one at (65, 5), each 140 by 55.
        const juce::Rectangle<float> area (5.0f + t * 0.3f * w, h + 5.0f - 0.55f * h - t * 0.45f * h, 0.7f * w, 0.55f * h);
        drawFrame (g, *table, t, area, (1.0f - t) * 0.65f + 0.35f, 1.1f);
    }
    stui::drawGlowText (g, palette,
                        juce::String (stormhold::wavetableNames()[(size_t) slot].shortName) + "  -  "
                            + juce::String (table->frameCount) + " frames",
                        { 5.0f, 5.0f, w, juce::jmin (h, 12.0f) }, juce::Justification::topLeft,
                        palette.screenText.withAlpha ((juce::uint8) 204), 10.0f, false);
}
} // namespace brvl_stormhold
