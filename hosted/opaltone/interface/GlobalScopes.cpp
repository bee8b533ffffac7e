/*
 * Draws two small displays of the voice's global settings: the LFO's shape and the pitch envelope.
 * Each timer callback reads the voice bytes through valueSource and repaints only when they differ
 * from the last ones seen. The LFO is computed from the live values each time it is painted, while
 * the pitch envelope is simulated in the callback and kept in `shown`, which its paint only reads.
 * Both share drawScreen for the background, the readout and the layout of plot and footer.
 */
#include "hosted/opaltone/interface/GlobalScopes.h"

#include "hosted/opaltone/rack/OpaltoneLooks.h"
#include "hosted/opaltone/rack/RackText.h"
#include "modules/envutil/DXEnvelope.h"

#include <cmath>

namespace brvl_opaltone::opltui
{
namespace
{
const juce::Colour mint (0xff7dffae);
constexpr double stepSeconds = 1.0 / 1500.0;
constexpr int stepLimit = 30000;

struct ScopeAreas
{
    juce::Rectangle<float> content, plot, footer;
    float mid = 0.0f;
};

// Splits the content into a footer of up to 10 px and a plot with 3 px free above and below: 60 px
// of content give a plot 44 px high. The 9 px font set here stays in force for the footer texts
// the callers draw afterwards.
ScopeAreas drawScreen (juce::Graphics& g, juce::Component& c, const juce::String& caption, const juce::String& readout)
{
    ScopeAreas a;
    a.content = drawScopeScreen (g, c.getLocalBounds().toFloat(), caption);
    g.setFont (juce::Font (9.0f));
    g.setColour (mint.withAlpha ((juce::uint8) 204));
    const float w = (float) juce::jmax (c.getWidth() - 5, 0), h = (float) juce::jmax (c.getHeight() - 5, 0);
    g.drawText (readout, juce::Rectangle<float> (8.5f, 4.5f, juce::jmax (w - 12.0f, 0.0f), juce::jmin (juce::jmax (h - 4.0f, 0.0f), 10.0f)),
                juce::Justification::centredRight, false);
    const float fh = juce::jmin (a.content.getHeight(), 10.0f);
    a.footer = a.content.withTrimmedTop (a.content.getHeight() - fh);
    a.plot = { a.content.getX(), a.content.getY() + 3.0f, a.content.getWidth(), juce::jmax (a.content.getHeight() - fh - 6.0f, 0.0f) };
    a.mid = a.plot.getY() + a.plot.getHeight() / 2.0f;
    if (a.plot.getWidth() > 0.0f)
    {
        g.setColour (mint.withAlpha ((juce::uint8) 36));
        g.fillRect (a.plot.getX(), (float) juce::roundToInt (a.mid), a.plot.getWidth(), 1.0f);
    }
    return a;
}

void dashedVertical (juce::Graphics& g, float x, float top, float bottom, float on, float off)
{
    const float dashes[] = { on, off };
    g.drawDashedLine ({ x, top, x, bottom }, dashes, 2, 1.0f);
}

// Steps the envelope until its value repeats itself three times running;
// returns the steps before the stopping one.
int stepUntilSettled (brimvale::DXPitchEnvelope& env, std::vector<float>* record)
{
    // A start value far outside the pitch range keeps the first step from counting as a repeat.
    // For 1, 2, 2, 2, 2 the result is 4, while `record` gets all five values.
    float previous = 1.0e9f;
    int repeats = 0;
    for (int i = 0; i < stepLimit; ++i)
    {
        const float v = env.advance ((float) stepSeconds);
        if (record != nullptr)
            record->push_back (v);
        repeats = v == previous ? repeats + 1 : 0;
        previous = v;
        if (repeats == 3)
            return i;
    }
    return stepLimit;
}
} // namespace

// A fixed hash of the cycle number, so the same cycle has the same level at every repaint and the
// curve does not flicker. The low 16 bits map 0..65535 onto -1..1. Adding 1 keeps cycle 0 from
// hashing to 0, which would pin it to -1.
double sampleHoldLevel (int cycle) noexcept
{
    // All in unsigned arithmetic: the multiplications wrap instead of overflowing.
    auto h = ((juce::uint32) cycle + 1u) * 0x9e3779b1u;
    h ^= h >> 15;
    h *= 0x85ebca77u;
    return (double) ((h ^ (h >> 13)) & 0xffffu) / 32767.5 - 1.0;
}

LfoScopeTexts lfoScopeTexts (int wave, int speed, int delay, int pitchDepth, int ampDepth, int sensitivity)
{
    static const char* names[] = { "Triangle", "Saw Down", "Saw Up", "Square", "Sine", "S/H" };
    LfoScopeTexts t;
    const double f = brimvale::dxLfoSpeedHz (juce::jlimit (0, 99, speed));
    // The wave is limited before it indexes the six names, so a byte out of range shows the
    // nearest valid shape.
    t.readout = juce::String (names[juce::jlimit (0, 5, wave)]) + "  " + formatFixed (f, f < 10.0 ? 2 : 1) + " Hz";
    const int d = juce::jlimit (0, 99, delay);
    if (d > 0)
    {
        // Both times grow with the square of the setting: 50 gives a delay of about 1.53 s and a
        // fade of 0.79 s, 99 gives 6 s and 3.02 s. A setting of 0 skips this and leaves the
        // defaults.
        const double u = d / 99.0;
        t.delaySeconds = 6.0 * u * u;
        t.fadeSeconds = 3.0 * u * u + 0.02;
    }
    t.vibratoCents = (float) (pitchDepth / 99.0 * brimvale::dxPitchModSensSemitones (juce::jlimit (0, 7, sensitivity)) * 100.0);
    // Half a cent is the point below which the vibrato would round to 0 ct, so it counts as off.
    // With no amplitude depth either, the scope is drawn dimmed.
    t.lit = t.vibratoCents >= 0.5f || ampDepth > 0;
    juce::String vib = "Vib off";
    // The two bytes are the plus-minus sign in UTF-8, so they must pass through fromUTF8. From 100
    // cents on, the text changes to semitones.
    if (t.vibratoCents >= 0.5f)
        vib = t.vibratoCents < 100.0f ? "Vib " + juce::String::fromUTF8 ("\xc2\xb1") + juce::String (juce::roundToInt (t.vibratoCents)) + " ct"
                                      : "Vib " + juce::String::fromUTF8 ("\xc2\xb1") + formatFixed (t.vibratoCents / 100.0f, 1) + " st";
    // The percentage follows a power curve, so a depth of 50 reads 14%. A depth of 10 rounds to 0%
    // but still counts as on.
    const juce::String amp = ampDepth <= 0 ? juce::String ("Amp off")
                                           : "Amp " + juce::String (juce::roundToInt (std::pow (ampDepth / 99.0, 2.9) * 100.0)) + "%";
    t.footerLeft = vib + "  " + amp;
    const double total = t.delaySeconds + t.fadeSeconds;
    t.footerRight = total <= 0.001 ? juce::String ("no delay")
                                   : "Delay " + formatFixed (t.delaySeconds, t.delaySeconds < 10.0 ? 2 : 1) + " s";
    return t;
}

PitchEgPlot simulatePitchEgPlot (const int rates[4], const int levels[4])
{
    PitchEgPlot p;
    int r[4], l[4];
    for (int i = 0; i < 4; ++i)
    {
        r[i] = rates[i] & 0xff;
        l[i] = levels[i] & 0xff;
    }
    // The first run uses up its envelope, so the recording needs another one in the same state,
    // starting at the fourth level.
    auto fresh = [&] {
        brimvale::DXPitchEnvelope env;
        env.setRatesLevels (r, l);
        env.value = env.levels[3];
        return env;
    };
    auto env = fresh();
    p.flat = env.noMovement;
    // A flat result carries no samples and leaves the other fields at their defaults, so users of
    // the plot test `flat` first.
    if (p.flat)
        return p;
    const int settle = stepUntilSettled (env, nullptr);
    const double settled = settle / 1500.0;
    // Settling in 1 s puts the key-off at 1.35 s; the extra hold is 35% of the settling time but
    // at least 0.2 s.
    p.keyOffTime = juce::jlimit (0.2, 20.0, settled + juce::jmax (0.2, 0.35 * settled));
    env = fresh();
    const int down = (int) std::ceil (p.keyOffTime * 1500.0);
    p.samples.reserve ((size_t) down + 4096);
    for (int i = 0; i < down; ++i)
        p.samples.push_back (env.advance ((float) stepSeconds));
    // Forces the release wherever the envelope stands, as a lifted key would. Its steps are
    // appended to the held ones, so `samples` is one unbroken run from key-on.
    env.stage = 3;
    env.released = true;
    const int release = stepUntilSettled (env, &p.samples);

    p.windowSeconds = 60.0;
    // A key-off at 1.35 s and a release of 0.5 s need 1.92 s, so 2 s are shown. The longest case
    // needs just over 42 s, beyond the list, and keeps the 60 s set above.
    const double needed = release / 1500.0 * 1.1 + p.keyOffTime + 0.02;
    for (double w : { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 15.0, 20.0, 30.0, 40.0 })
        if (w >= needed)
        {
            p.windowSeconds = w;
            break;
        }
    float largest = 0.0f;
    for (float v : p.samples)
        largest = juce::jmax (largest, std::abs (v));
    p.rangeSemitones = 48.0;
    for (double s : { 1.0, 2.0, 3.0, 6.0, 12.0, 24.0, 48.0 })
        if (s >= 1.05 * largest)
        {
            p.rangeSemitones = s;
            break;
        }
    return p;
}

juce::String pitchEgRangeText (const PitchEgPlot& p)
{
    if (p.flat)
        return "flat";
    return juce::String::fromUTF8 ("\xc2\xb1") + formatFixed (p.rangeSemitones, p.rangeSemitones < 10.0 ? 1 : 0) + " st";
}

juce::String pitchEgWindowText (double w)
{
    if (w < 1.0)
        return juce::String (juce::roundToInt (w * 1000.0)) + " ms";
    // Whole seconds are written without decimals, other times with two.
    return formatFixed (w, std::floor (w) == w ? 0 : 2) + " s";
}

//==============================================================================
LfoScope::LfoScope()
{
    // Clicks go through to whatever lies behind the scope.
    setInterceptsMouseClicks (false, false);
    setTitle ("LFO shape");
}

void LfoScope::timerCallback()
{
    // A hidden scope does no polling; the first tick after it shows again compares with the old
    // values and so catches up.
    if (! isShowing() || ! valueSource)
        return;
    // Every value paint depends on must be in this list, or a change to it would not repaint. In
    // order: wave, speed, delay, pitch depth, amplitude depth, sensitivity and the sync switch.
    const std::array<int, 7> now { valueSource (142), valueSource (137), valueSource (138), valueSource (139),
                                   valueSource (140), valueSource (143), syncSource && syncSource() ? 1 : 0 };
    if (now != seen)
    {
        seen = now;
        repaint();
    }
}

void LfoScope::paint (juce::Graphics& g)
{
    if (! valueSource)
        return;
    const int wave = juce::jlimit (0, 5, valueSource (142));
    const auto t = lfoScopeTexts (wave, valueSource (137), valueSource (138), valueSource (139), valueSource (140),
                                  valueSource (143));
    const bool sync = syncSource && syncSource();
    const double f = brimvale::dxLfoSpeedHz (juce::jlimit (0, 99, valueSource (137)));
    const auto a = drawScreen (g, *this, "LFO", t.readout);
    const auto& P = a.plot;
    const double total = t.delaySeconds + t.fadeSeconds;
    // The lead-in for delay and fade grows with their sum but stays below half of the plot: 0.8 s
    // takes a quarter of the width. The wave therefore keeps at least half.
    const float delayWidth = total > 0.001 ? (float) (P.getWidth() * 0.5 * total / (total + 0.8)) : 0.0f;
    const float onset = P.getX() + delayWidth, rest = P.getRight() - onset;
    const auto waveColour = mint.withAlpha ((juce::uint8) (t.lit ? 255 : 102));
    const float swing = 0.46f * P.getHeight();

    if (delayWidth > 0.0f)
    {
        // Splits the lead-in in proportion to the two times: a flat line for the delay, then a
        // wedge opening to the full swing for the fade.
        const float e = P.getX() + (float) (t.delaySeconds / total) * delayWidth;
        g.setColour (waveColour);
        g.drawLine (P.getX(), a.mid, e, a.mid, 1.3f);
        juce::Path wedge;
        wedge.addTriangle (e, a.mid, onset, a.mid - swing, onset, a.mid + swing);
        g.setColour (mint.withAlpha ((juce::uint8) (t.lit ? 56 : 20)));
        g.fillPath (wedge);
        g.setColour (mint.withAlpha ((juce::uint8) (t.lit ? 128 : 51)));
        g.strokePath (wedge, juce::PathStrokeType (1.0f));
        g.setColour (mint.withAlpha ((juce::uint8) 76));
        dashedVertical (g, onset, P.getY(), P.getBottom(), 1.5f, 2.5f);
    }

    auto wavePath = [&] (double phaseOffset) {
        juce::Path path;
        const int n = juce::jmax (2 * (int) rest, 2);
        for (int i = 0; i <= n; ++i)
        {
            const double x = (double) i / n;
            // Three cycles fill the rest of the plot whatever the speed. The phase at the onset is
            // what the LFO has run through since key-on: 2 Hz over 0.625 s is 1.25 cycles, so the
            // curve begins a quarter of the way into one.
            const double p = f * total + 3.0 * x + phaseOffset;
            const double c = p - std::floor (p);
            double v = 0.0;
            switch (wave)
            {
                case 0: v = c < 0.5 ? 4.0 * c - 1.0 : 3.0 - 4.0 * c; break;
                case 1: v = 1.0 - 2.0 * c; break;
                case 2: v = 2.0 * c - 1.0; break;
                case 3: v = c < 0.5 ? 1.0 : -1.0; break;
                case 4: v = std::sin (juce::MathConstants<double>::twoPi * c); break;
                // Uses the whole cycle number, not the position within it, so the level holds for
                // one cycle and then jumps.
                default: v = sampleHoldLevel ((int) std::floor (p));
            }
            const juce::Point<float> pt (onset + (float) x * rest, a.mid - swing * (float) v);
            if (i == 0)
                path.startNewSubPath (pt);
            else
                path.lineTo (pt);
        }
        return path;
    };
    // Without sync, two faint copies about a third of a cycle apart show that the phase at key-on
    // is not fixed. They are drawn first, so the main curve lies over them.
    if (! sync)
    {
        g.setColour (mint.withAlpha ((juce::uint8) (t.lit ? 46 : 20)));
        for (double phi : { 0.33, 0.67 })
            g.strokePath (wavePath (phi), juce::PathStrokeType (1.0f));
    }
    const auto main = wavePath (0.0);
    g.setColour (mint.withAlpha ((juce::uint8) (t.lit ? 31 : 13)));
    g.strokePath (main, juce::PathStrokeType (3.5f));
    g.setColour (waveColour);
    g.strokePath (main, juce::PathStrokeType (1.3f));

    g.setColour (mint.withAlpha ((juce::uint8) 191));
    g.drawText (t.footerLeft, a.footer, juce::Justification::centredLeft, false);
    g.drawText (t.footerRight, a.footer, juce::Justification::centredRight, false);
}

//==============================================================================
PitchEgScope::PitchEgScope()
{
    setInterceptsMouseClicks (false, false);
    setTitle ("Pitch envelope");
}

void PitchEgScope::timerCallback()
{
    if (! isShowing() || ! valueSource)
        return;
    std::array<int, 8> now {};
    // Bytes 126 to 129 are the rates and 130 to 133 the levels, in the order in which the two
    // halves are passed on below.
    for (int i = 0; i < 8; ++i)
        now[(size_t) i] = valueSource (126 + i);
    // The flag makes the first tick simulate even if all eight values equal the initial zeros;
    // until then paint has no samples and draws the flat line.
    if (seenValid && now == seen)
        return;
    seen = now;
    seenValid = true;
    shown = simulatePitchEgPlot (now.data(), now.data() + 4);
    repaint();
}

void PitchEgScope::paint (juce::Graphics& g)
{
    const auto a = drawScreen (g, *this, "Pitch EG", pitchEgRangeText (shown));
    const auto& P = a.plot;
    if (shown.flat || shown.samples.empty())
    {
        g.setColour (mint);
        if (P.getWidth() > 0.0f)
            g.fillRect (P.getX(), (float) juce::roundToInt (a.mid), P.getWidth(), 1.0f);
        g.setColour (mint.withAlpha ((juce::uint8) 128));
        g.drawText ("no pitch movement", a.footer, juce::Justification::centredLeft, false);
        return;
    }
    const float k = P.getX() + (float) (shown.keyOffTime / juce::jmax (shown.windowSeconds, 0.000001)) * P.getWidth();
    g.setColour (mint.withAlpha ((juce::uint8) 89));
    dashedVertical (g, k, P.getY(), P.getBottom(), 3.0f, 3.0f);

    juce::Path curve;
    const int n = juce::jmax ((int) P.getWidth(), 1);
    const float swing = 0.46f * P.getHeight();
    for (int i = 0; i <= n; ++i)
    {
        // Turns the column into a time and then a sample: with 300 columns for 2 s, column 30 is
        // 0.2 s, sample 300. Columns after the recording repeat its last value, which needs at
        // least one sample, as checked above.
        const auto j = juce::jmin ((size_t) ((double) i * shown.windowSeconds / n * 1500.0), shown.samples.size() - 1);
        const float v = juce::jlimit (-1.0f, 1.0f, (float) (shown.samples[j] / shown.rangeSemitones));
        const juce::Point<float> pt (P.getX() + (float) i, a.mid - swing * v);
        if (i == 0)
            curve.startNewSubPath (pt);
        else
            curve.lineTo (pt);
    }
    g.setColour (mint.withAlpha ((juce::uint8) 31));
    g.strokePath (curve, juce::PathStrokeType (3.5f));
    g.setColour (mint);
    g.strokePath (curve, juce::PathStrokeType (1.3f));

    g.setColour (mint.withAlpha ((juce::uint8) 191));
    g.drawText ("0", a.footer, juce::Justification::centredLeft, false);
    g.drawText (pitchEgWindowText (shown.windowSeconds), a.footer, juce::Justification::centredRight, false);
    const float s = juce::jmax (a.content.getWidth() - 36.0f, 0.0f);
    // Keeps the label under the key-off line but clear of the "0" on the left and the 26 px left
    // for the window's length on the right. The upper limit never falls below the lower one, as
    // jlimit requires.
    const float lo = a.content.getX() + 10.0f, hi = lo + juce::jmax (s - 44.0f, 0.0f);
    const float boxX = juce::jlimit (lo, hi, k - 22.0f);
    g.setColour (mint.withAlpha ((juce::uint8) 128));
    g.drawText ("KEY OFF", juce::Rectangle<float> (boxX, a.footer.getY(), juce::jmin (s, 44.0f), a.footer.getHeight()),
                juce::Justification::centred, false);
}
} // namespace brvl_opaltone::opltui
