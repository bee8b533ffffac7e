/*
 * Generates acid bass patterns in six styles and converts patterns to and from text.
 * generateAcid303Pattern picks the path: arpeggio and octave lines come from tables of roots and
 * figures, acid lines from weighted draws, and the three long styles build four bars on scale
 * degrees before longLine turns them into semitones. The generators draw from one random source
 * passed by reference, so adding, dropping or moving a draw changes what is chosen after it for
 * the same seed. The text reader and writer share one layout of five characters a step and must
 * change together.
 */
#include "modules/osc/Acid303Pattern.h"
#include "engine/NoteNames.h"

#include <vector>

namespace brimvale
{
namespace
{
using Step = Acid303Step;

Step makeStep (int note, int octave, bool accent, bool slide, int kind)
{
    Step s;
    s.note = (std::int8_t) note;
    s.octave = (std::int8_t) octave;
    s.accent = accent;
    s.slide = slide;
    s.kind = (std::uint8_t) kind;
    return s;
}

// A pitch in semitones above the pattern's C as note (0..12) and octave.
void setPitch (Step& s, int h, int lowestOctave, int highestOctave)
{
    int note, octave;
    // A pitch of exactly 12 stays in octave 0 as note 12, so the octave only goes up from 13 on.
    if (h >= 0 && h <= 12)
    {
        note = h;
        octave = 0;
    }
    else if (h >= 13)
    {
        // Here the notes run 1 to 12: 13 gives note 1 in octave 1, and 24 gives note 12 in octave
        // 1.
        note = ((h - 1) % 12) + 1;
        octave = (h - 1) / 12;
    }
    else
    {
        // Below zero they run 0 to 11: -1 gives note 11 and -12 gives note 0, both in octave -1.
        // Going through 11 - h keeps the operands positive, as C++ division rounds towards zero.
        note = 11 - ((11 - h) % 12);
        octave = -((11 - h) / 12);
    }
    s.note = (std::int8_t) note;
    // Only the octave is clamped, so a pitch out of range keeps its note and moves by whole
    // octaves. 26 is note 2 in octave 2 and ends in octave 1 if that is the limit.
    s.octave = (std::int8_t) juce::jlimit (lowestOctave, highestOctave, octave);
}

// The lowest value an int8_t holds, so the cast in setPitch can't wrap.
constexpr int noLowerLimit = -128;

// Negative entries only pad the shorter table rows and never match.
bool contains (const int* set, int size, int value)
{
    for (int i = 0; i < size; ++i)
        if (set[i] >= 0 && set[i] == value)
            return true;
    return false;
}

// Fills the steps after the generated bars with copies, so raising the bar count later repeats the
// phrase. With two bars, step 50 copies step 50 % 32 = 18.
void repeatBars (Acid303Pattern& p, int bars)
{
    const int length = 16 * bars;
    for (int i = length; i < Acid303Pattern::numSteps; ++i)
        p.steps[(size_t) i] = p.steps[(size_t) (i % length)];
}

//==============================================================================
constexpr int barRoots[5][4] = { { 0, 0, 5, 3 }, { 0, 3, 5, 7 }, { 0, -2, -4, -5 }, { 0, 5, 0, 7 }, { 0, 0, -2, 3 } };
constexpr int accentSets[4][4] = { { 0, 6, 10, -1 }, { 0, 4, 8, 12 }, { 2, 7, 12, -1 }, { 0, 3, 8, 14 } };
// Nine scale notes reach past one octave. arpFigures holds indices into a row, not semitones.
constexpr int arpScales[2][9] = { { 0, 3, 5, 7, 10, 12, 15, 17, 19 }, { 0, 2, 4, 7, 9, 12, 14, 16, 19 } };
constexpr int arpFigures[6][4] = { { 0, 1, 2, 3 }, { 0, 2, 4, 2 }, { 0, 2, 1, 3 },
                                   { 0, 3, 0, 4 }, { 4, 2, 1, 0 }, { 0, 1, 3, 5 } };
// Marks a rest in octFigures, whose other entries are semitones above the bar's root.
constexpr int octRest = -99;
constexpr int octFigures[5][16] = {
    { 0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12 },
    { 0, 0, 12, 0, 0, 12, 0, 12, 0, 0, 12, 0, 0, 12, 0, 12 },
    { 0, 12, 12, 0, 0, 12, 12, 0, 0, 12, 12, 0, 0, 12, 7, 10 },
    { 0, octRest, 12, 0, octRest, 12, 0, 12, 0, octRest, 12, 0, 7, 12, 10, 12 },
    { 12, 0, 0, 12, 0, 0, 12, 0, 12, 0, 0, 12, 0, 0, 12, 7 },
};
constexpr int acidScales[4][7] = {
    { 0, 2, 3, 5, 7, 8, 10 }, { 0, 1, 3, 5, 7, 8, 10 }, { 0, 2, 3, 5, 7, 9, 10 }, { 0, 3, 5, 6, 7, 10, 12 }
};
constexpr int pentatonics[3][5] = { { 0, 3, 5, 7, 10 }, { 0, 2, 5, 7, 10 }, { 0, 2, 4, 7, 9 } };
constexpr int bloomOnsets[6][4] = { { 0, 6, 12, -1 }, { 0, 8, -1, -1 }, { 0, 10, -1, -1 },
                                    { 0, 6, 10, -1 }, { 0, 4, 10, -1 }, { 0, 3, 8, 12 } };
// 3 and 5 stand here twice, which makes each of them twice as likely as 2 or 4.
constexpr int bloomDegrees[6] = { 3, 5, 3, 2, 4, 5 };
constexpr int driftAccentPairs[5][2] = { { 0, -1 }, { 0, 8 }, { 0, 10 }, { 6, -1 }, { -1, -1 } };

//==============================================================================
Acid303Pattern arpOrOct (Lcg48& r, int bars, bool arp)
{
    Acid303Pattern p;
    static constexpr int flat[4] = { 0, 0, 0, 0 };
    const int* roots = bars == 1 ? flat : barRoots[r.nextInt (5)];
    const int* accents = accentSets[r.nextInt (4)];

    if (arp)
    {
        const int* scale = r.nextFloat() < 0.75f ? arpScales[0] : arpScales[1];
        const int* figure = arpFigures[r.nextInt (6)];
        const int upper = r.nextInt (3);
        const bool slides = r.nextFloat() < 0.6f;
        for (int i = 0; i < bars; ++i)
        {
            for (int j = 0; j < 16; ++j)
            {
                // The last step ignores the figure and takes a fixed scale index. Elsewhere the
                // figure repeats every four steps and upper raises the second half of the bar:
                // with figure 0, 1, 2, 3 and upper 2, step 10 gives 2 + 2 = 4, which is 10
                // semitones in the first scale.
                int g;
                if (j == 15)
                    g = i == bars - 1 ? 3 : 1;
                else
                    g = figure[j % 4] + (j >= 8 ? upper : 0);
                auto& s = p.steps[(size_t) (16 * i + j)];
                // makeStep comes first because it replaces the whole step; setPitch then fills in
                // only note and octave.
                s = makeStep (0, 0, contains (accents, 4, j), slides && j % 4 == 3 && j != 15, Step::noteStep);
                setPitch (s, roots[i % 4] + scale[juce::jlimit (0, 8, g)], noLowerLimit, 1);
            }
        }
    }
    else
    {
        const int* figure = octFigures[r.nextInt (5)];
        const bool slides = r.nextFloat() < 0.5f;
        for (int i = 0; i < bars; ++i)
        {
            for (int j = 0; j < 16; ++j)
            {
                auto& s = p.steps[(size_t) (16 * i + j)];
                const int e = figure[j];
                if (e == octRest)
                {
                    // A rest gets the bar's root, so it has a fitting pitch if the editor switches
                    // it to a note.
                    s = makeStep (0, 0, false, false, Step::restStep);
                    setPitch (s, roots[i % 4], noLowerLimit, 1);
                    continue;
                }
                const bool accent = contains (accents, 4, j) || (e == 12 && j % 4 == 2);
                // Slides lead from the second step of a beat up into a high note. j < 15 has to be
                // tested before figure[j + 1], which would read past the row on the last step.
                const bool slide = slides && e != 12 && j < 15 && figure[j + 1] == 12 && j % 4 == 1;
                s = makeStep (0, 0, accent, slide, Step::noteStep);
                setPitch (s, roots[i % 4] + e, noLowerLimit, 1);
            }
        }
    }
    repeatBars (p, bars);
    return p;
}

// Favours a few notes: 34 percent the root, 14 percent semitone 7, 8 percent the octave. The rest
// is an even pick from the scale, which can hit the same notes again.
int acidNote (Lcg48& r, const int* scale)
{
    const float x = r.nextFloat();
    if (x < 0.34f)
        return 0;
    if (x < 0.48f)
        return 7;
    if (x < 0.56f)
        return 12;
    return juce::jmin (scale[r.nextInt (7)], 12);
}

Acid303Pattern acid (Lcg48& r, int bars)
{
    const int* scale = acidScales[r.nextInt (4)];
    const float pA = 0.18f + 0.14f * r.nextFloat();
    const float pS = 0.12f + 0.14f * r.nextFloat();
    const float pR0 = 0.06f + 0.12f * r.nextFloat();
    const float pT = 0.04f + 0.08f * r.nextFloat();
    // Stacked thresholds let one draw choose the kind. With pT = 0.1 and pR = 0.2, a draw of 0.05
    // gives a tie, 0.15 a rest and 0.5 a note.
    const float pR = pR0 + pT;

    Acid303Pattern p;
    for (int i = 0; i < 16; ++i)
    {
        auto& s = p.steps[(size_t) i];
        s.note = (std::int8_t) acidNote (r, scale);
        const float o = r.nextFloat();
        s.octave = (std::int8_t) (o < 0.18f ? 1 : o < 0.27f ? -1 : 0);
        s.accent = r.nextFloat() < pA;
        s.slide = r.nextFloat() < pS;
        const float k = r.nextFloat();
        s.kind = (std::uint8_t) ((k < pT && i != 0) ? Step::tieStep : k < pR ? Step::restStep : Step::noteStep);
    }
    // The loop opens with a note, though the draw above may have made step 0 a rest.
    p.steps[0].kind = Step::noteStep;

    for (int i = 16; i < Acid303Pattern::numSteps; ++i)
    {
        auto& s = p.steps[(size_t) i];
        // Later bars start from the first bar and not from the one before, so changes don't add
        // up. The kind is never varied, which keeps the rhythm the same, and bars beyond the
        // played ones stay exact copies.
        s = p.steps[(size_t) (i % 16)];
        if (i / 16 < bars && r.nextFloat() < 0.25f)
        {
            switch (r.nextInt (3))
            {
                case 0: s.note = (std::int8_t) acidNote (r, scale); break;
                case 1: s.accent = ! s.accent; break;
                default: s.slide = ! s.slide; break;
            }
        }
    }
    return p;
}

//==============================================================================
// The long lines work on degrees of a five-note scale before they become steps.
struct PhraseStep
{
    // Five degrees make an octave: 5 is the root one octave up, and -1 the top scale note of the
    // octave below.
    int degree = 0;
    int kind = Step::noteStep;
    bool accent = false, slide = false;
};

using PhraseBar = std::array<PhraseStep, 16>;

// Gives each tie the degree of the note before it and drops its accent. longLine compares
// neighbouring degrees to judge slides, so this has to run again after notes in a bar have
// changed. A tie before the bar's first note gets degree 0.
void tieFill (PhraseBar& bar)
{
    int d = 0;
    for (auto& s : bar)
    {
        if (s.kind == Step::noteStep)
        {
            d = s.degree;
        }
        else if (s.kind == Step::tieStep)
        {
            s.degree = d;
            s.accent = false;
        }
    }
}

// Varies a bar by moving notes one degree up or down. Step 0 and accented notes are left alone. A
// pass that finds no other note in eight tries does nothing, and at the limits the clamp can
// cancel the move.
void nudge (Lcg48& r, PhraseBar& bar, int count, int low, int high)
{
    for (int pass = 0; pass < count; ++pass)
    {
        int chosen = -1;
        for (int attempt = 0; attempt < 8 && chosen < 0; ++attempt)
        {
            const int k = 1 + r.nextInt (15);
            if (bar[(size_t) k].kind == Step::noteStep && ! bar[(size_t) k].accent)
                chosen = k;
        }
        if (chosen < 0)
            continue;
        auto& s = bar[(size_t) chosen];
        s.degree = juce::jlimit (low, high, s.degree + (r.nextBool() ? 1 : -1));
    }
}

// Thickens a bar by turning ties into notes, starting from the degree held there, so the bar must
// have been through tieFill first. A pass that meets no tie in twelve tries is skipped.
void grow (Lcg48& r, PhraseBar& bar, int count, bool firstJump)
{
    for (int pass = 0; pass < count; ++pass)
    {
        int chosen = -1;
        for (int attempt = 0; attempt < 12 && chosen < 0; ++attempt)
        {
            const int k = 2 + r.nextInt (14);
            if (bar[(size_t) k].kind == Step::tieStep)
                chosen = k;
        }
        if (chosen < 0)
            continue;
        auto& s = bar[(size_t) chosen];
        s.kind = Step::noteStep;
        // With firstJump the first pass leaps up 5 degrees, an octave, or 3; otherwise the move is
        // a single degree. A tie holding degree 3 can become 8 this way.
        const int move = (pass == 0 && firstJump) ? (r.nextBool() ? 5 : 3) : (r.nextBool() ? 1 : -1);
        s.degree = juce::jlimit (-2, 9, s.degree + move);
        if (r.nextFloat() < 0.6f)
            bar[(size_t) (chosen - 1)].slide = true;
    }
}

std::array<PhraseBar, 4> drift (Lcg48& r)
{
    PhraseBar a {};
    const bool isShort = r.nextFloat() < 0.65f;
    const int length = isShort ? 8 : 16;
    int d = 0;
    for (int k = 0; k < length; ++k)
    {
        if (k > 0)
        {
            // A random walk: one degree up or down in 60 percent of the draws, and in 8 percent an
            // octave leap, upwards below degree 3 and downwards otherwise to stay in range.
            const float x = r.nextFloat();
            int move;
            if (x < 0.3f)
                move = -1;
            else if (x < 0.6f)
                move = 1;
            else if (x < 0.72f)
                move = 0;
            else if (x < 0.84f)
                move = 2;
            else if (x < 0.92f)
                move = -2;
            else
                move = d < 3 ? 5 : -5;
            d = juce::jlimit (-2, 7, d + move);
            if (k % 4 == 0 && r.nextFloat() < 0.5f)
                d = r.nextFloat() < 0.7f ? 0 : 5;
        }
        a[(size_t) k].degree = d;
    }
    if (isShort)
    {
        // The half-bar figure is played twice. The last two steps are then rewritten to lead back
        // towards degree 0, where the bar began.
        for (int k = 8; k < 16; ++k)
            a[(size_t) k] = a[(size_t) (k - 8)];
        a[14].degree = juce::jlimit (-2, 7, a[13].degree + (r.nextBool() ? 1 : -1));
        a[15].degree = r.nextFloat() < 0.6f ? 1 : -1;
    }
    else if (std::abs (a[15].degree) > 2)
    {
        a[15].degree = r.nextBool() ? 1 : 2;
    }

    const float pT = 0.14f + 0.1f * r.nextFloat();
    for (int k = 1; k < 16; ++k)
    {
        // A step after a rest stays a note, since a tie there would have nothing to hold.
        if (a[(size_t) (k - 1)].kind == Step::restStep)
            continue;
        const float x = r.nextFloat();
        if (x < 0.04f)
            a[(size_t) k].kind = Step::restStep;
        else if (x < pT)
            a[(size_t) k].kind = Step::tieStep;
    }

    const int* pair = driftAccentPairs[r.nextInt (5)];
    for (int i = 0; i < 2; ++i)
        if (pair[i] >= 0 && a[(size_t) pair[i]].kind == Step::noteStep)
            a[(size_t) pair[i]].accent = true;
    const float pS = 0.15f + 0.15f * r.nextFloat();
    for (auto& s : a)
        s.slide = r.nextFloat() < pS;
    tieFill (a);

    PhraseBar n = a;
    nudge (r, n, 1 + r.coin(), -2, 7);
    tieFill (n);

    const float x = r.nextFloat();
    // Moves the bar one or two degrees up or one down. The remaining 15 percent leave the first
    // half alone and lift the second by an octave, within the clamp.
    const int shift = x < 0.35f ? 1 : x < 0.6f ? 2 : x < 0.85f ? -1 : 0;
    PhraseBar t = a;
    for (int k = 0; k < 16; ++k)
    {
        auto& s = t[(size_t) k];
        s.degree = juce::jlimit (-3, 9, s.degree + (shift != 0 ? shift : (k >= 8 ? 5 : 0)));
    }
    nudge (r, t, 1 + r.coin(), -3, 9);
    t[15].degree = r.nextBool() ? 1 : -1;
    // As a tie this step would have its new degree overwritten by tieFill.
    if (t[15].kind == Step::tieStep)
        t[15].kind = Step::noteStep;
    tieFill (t);

    PhraseBar e = a;
    if (r.nextFloat() < 0.5f)
        e[15].slide = true;

    if (r.nextFloat() < 0.7f)
        return { a, n, t, e };
    return { a, t, n, e };
}

std::array<PhraseBar, 4> bloom (Lcg48& r)
{
    PhraseBar b {};
    for (auto& s : b)
        s.kind = Step::tieStep;

    const int* set = bloomOnsets[r.nextInt (6)];
    int onsets[4], count = 0;
    for (int i = 0; i < 4; ++i)
        if (set[i] >= 0)
            onsets[count++] = set[i];

    b[(size_t) onsets[0]].kind = Step::noteStep;
    b[(size_t) onsets[0]].degree = 0;
    for (int i = 0; i < count; ++i)
    {
        const int next = i + 1 < count ? onsets[i + 1] : 16;
        // A note longer than three steps may give up its last one to a rest. For onsets 0, 6 and
        // 12 those are steps 5, 11 and 15.
        if (next - onsets[i] > 3 && r.nextFloat() < 0.4f)
            b[(size_t) (next - 1)].kind = Step::restStep;
        if (i + 1 < count)
        {
            const bool lower = r.nextFloat() < 0.2f;
            auto& s = b[(size_t) next];
            s.kind = Step::noteStep;
            s.degree = bloomDegrees[r.nextInt (6)] - (lower ? 5 : 0);
        }
    }
    if (r.nextFloat() < 0.4f)
        b[0].accent = true;
    tieFill (b);

    PhraseBar m1 = b;
    grow (r, m1, 1 + r.coin(), false);
    tieFill (m1);

    // The third bar builds on the second, so the added notes mount up; the last bar goes back to
    // b.
    PhraseBar m2 = m1;
    grow (r, m2, 1 + r.coin(), true);
    tieFill (m2);

    PhraseBar e = b;
    if (r.nextFloat() < 0.5f)
    {
        e[14].slide = true;
        e[15].kind = Step::noteStep;
        e[15].degree = r.nextBool() ? 1 : -1;
        e[15].slide = true;
    }
    return { b, m1, m2, e };
}

// One bar of a triangle wave in scale degrees: v is the place within the period, and t rises to m
// and falls again. From phase 0 and base 0, period 6 with amplitude 3 gives 0, 1, 2, 3, 2, 1;
// period 5 gives 0, 2, 3, 3, 2, as 1.5 rounds up.
PhraseBar waveBar (Lcg48& r, int period, int amplitude, int base, int phase, float pT, float pA)
{
    PhraseBar bar {};
    const int h = period / 2;
    const int m = h < 2 ? 1 : h;
    for (int i = 0; i < 16; ++i)
    {
        auto& s = bar[(size_t) i];
        const int v = (i + phase) % period;
        const int t = v <= m ? v : period - v;
        s.degree = base + (int) std::round ((double) t * amplitude / m);
        s.slide = v == (h < 2 ? 0 : h - 1) || v == period - 1;
        // The step after the crest may become a tie; tieFill later replaces the degree computed
        // above with the one it holds.
        if (v == m + 1 && r.nextFloat() < pT)
            s.kind = Step::tieStep;
        if (v == 0 && r.nextFloat() < pA)
            s.accent = true;
    }
    return bar;
}

std::array<PhraseBar, 4> tide (Lcg48& r)
{
    const float x = r.nextFloat();
    const int period = x < 0.5f ? 6 : x < 0.85f ? 8 : 5;
    const int a1 = r.coin();
    const float pT = 0.15f + 0.25f * r.nextFloat();
    const float pA = 0.15f + 0.25f * r.nextFloat();
    const bool b1 = r.nextBool();

    auto w1 = waveBar (r, period, 3 + a1, 0, 0, pT, pA);
    // The phase carries the wave over the bar line. With period 6 the first bar ends on v = 3 and
    // the second starts at 16 % 6 = 4.
    auto w2 = waveBar (r, period, 4 + a1, 0, 16 % period, pT, pA);
    const int base = r.nextBool() ? 1 : 0;
    auto w3 = waveBar (r, period, 4 + a1 + (b1 ? 0 : 1), base, 32 % period, pT, pA);

    PhraseBar e = w1;
    // The last bar repeats the first but walks down 2, 1 to meet the 0 at the start of the loop.
    e[14] = { 2, Step::noteStep, e[14].accent, true };
    e[15] = { 1, Step::noteStep, e[15].accent, true };

    for (auto* bar : { &w1, &w2, &w3, &e })
        tieFill (*bar);
    return { w1, w2, w3, e };
}

Acid303Pattern longLine (Lcg48& r, int style)
{
    const float x = r.nextFloat();
    const int* scale = x < 0.6f ? pentatonics[0] : x < 0.85f ? pentatonics[1] : pentatonics[2];

    const auto bars = style == 4 ? drift (r) : style == 5 ? bloom (r) : tide (r);
    std::array<PhraseStep, 64> phrase;
    for (int i = 0; i < 64; ++i)
        phrase[(size_t) i] = bars[(size_t) (i / 16)][(size_t) (i % 16)];
    phrase[0].kind = Step::noteStep;

    for (int i = 0; i < 64; ++i)
    {
        auto& s = phrase[(size_t) i];
        // The remainder makes the last step look at the first, because the line loops. A slide
        // survives only between two steps that are not rests and lie at most two degrees apart.
        const auto& next = phrase[(size_t) ((i + 1) % 64)];
        if (s.kind == Step::restStep || next.kind == Step::restStep || std::abs (s.degree - next.degree) > 2)
            s.slide = false;
    }

    Acid303Pattern p;
    for (int i = 0; i < 64; ++i)
    {
        const auto& s = phrase[(size_t) i];
        // floor also rounds down for negative degrees: -1 gives octave -1 and scale index 4, which
        // is 10 - 12 = -2 semitones in the first scale. Integer division would give octave 0 and
        // index -1.
        const int octaves = (int) std::floor (s.degree / 5.0);
        const int pitch = 12 * octaves + scale[s.degree - 5 * octaves];
        auto& out = p.steps[(size_t) i];
        out = makeStep (0, 0, s.accent && s.kind == Step::noteStep, s.slide, s.kind);
        setPitch (out, pitch, -1, 1);
    }
    return p;
}
} // namespace

//==============================================================================
Acid303Pattern makeDefaultAcid303Pattern()
{
    static const Step bar[16] = {
        makeStep (0, 0, true, false, Step::noteStep),  makeStep (0, 1, false, true, Step::noteStep),
        makeStep (3, 0, false, false, Step::noteStep), makeStep (0, 0, false, false, Step::noteStep),
        makeStep (7, 0, true, false, Step::noteStep),  makeStep (0, 0, false, false, Step::restStep),
        makeStep (10, 0, false, true, Step::noteStep), makeStep (0, 1, true, false, Step::noteStep),
        makeStep (0, 0, false, false, Step::noteStep), makeStep (5, 0, false, true, Step::noteStep),
        makeStep (7, 0, true, false, Step::noteStep),  makeStep (7, 0, false, false, Step::tieStep),
        makeStep (0, 0, false, false, Step::noteStep), makeStep (3, 1, true, true, Step::noteStep),
        makeStep (0, 1, false, false, Step::noteStep), makeStep (7, -1, false, false, Step::noteStep),
    };
    Acid303Pattern p;
    for (int i = 0; i < Acid303Pattern::numSteps; ++i)
        p.steps[(size_t) i] = bar[i % 16];
    return p;
}

juce::String formatAcid303PatternText (const Acid303Pattern& pattern)
{
    // Notes 10 to 12 become a, b and c, so a step always takes five characters. The default
    // pattern's second step, note 0 an octave up with a slide, is written 0u01n.
    static const char hex[] = "0123456789abc";
    juce::String text ("A3P1 ");
    text.preallocateBytes (5 + 5 * Acid303Pattern::numSteps + 1);
    for (const auto& s : pattern.steps)
    {
        char group[6];
        group[0] = hex[juce::jlimit (0, 12, (int) s.note)];
        // Only the octave's sign is stored, so it reads back as -1, 0 or 1.
        group[1] = s.octave < 0 ? 'd' : s.octave > 0 ? 'u' : '-';
        group[2] = s.accent ? '1' : '0';
        group[3] = s.slide ? '1' : '0';
        group[4] = s.kind == Step::tieStep ? 't' : s.kind == Step::restStep ? 'r' : 'n';
        group[5] = 0;
        text << group;
    }
    return text;
}

std::optional<Acid303Pattern> parseAcid303PatternText (const juce::String& text)
{
    if (! text.startsWith ("A3P1 "))
        return std::nullopt;
    const auto rest = text.substring (5);
    if (rest.length() <= 4)
        return std::nullopt;

    Acid303Pattern p;
    // Short text fills the steps it has and leaves the others at their defaults; text past the
    // last step is ignored.
    for (int j = 0; j < Acid303Pattern::numSteps && rest.length() >= 5 * (j + 1); ++j)
    {
        const auto group = rest.substring (5 * j, 5 * j + 5);
        auto& s = p.steps[(size_t) j];
        // Odd characters don't fail the read: a character that is no hex digit gives note 0, d to
        // f are capped at 12, and an unknown kind becomes a note.
        const int hexValue = juce::CharacterFunctions::getHexDigitValue (group[0]);
        s.note = (std::int8_t) juce::jlimit (0, 12, hexValue < 0 ? 0 : hexValue);
        s.octave = (std::int8_t) (group[1] == 'd' ? -1 : group[1] == 'u' ? 1 : 0);
        s.accent = group[2] == '1';
        s.slide = group[3] == '1';
        s.kind = (std::uint8_t) (group[4] == 't' ? Step::tieStep : group[4] == 'r' ? Step::restStep : Step::noteStep);
    }
    return p;
}

juce::String getAcid303StyleName (int style)
{
    // The position in this list is the style number that generateAcid303Pattern takes.
    static const char* const names[] = { "ANY", "ARP", "OCT", "ACID", "DRIFT", "BLOOM", "TIDE" };
    return names[juce::jlimit (0, 6, style)];
}

const juce::StringArray& getAcid303KeyNames()
{
    // Thirteen keys: the octave's C closes the row.
    static const juce::StringArray names = [] {
        juce::StringArray list;
        for (int k = 0; k <= 12; ++k)
            list.add (getPitchClassName (k));
        return list;
    }();
    return names;
}

Acid303Pattern generateAcid303Pattern (Lcg48& random, int bars, int style)
{
    const int n = juce::jlimit (1, 4, bars);
    if (style >= 4 && style <= 6)
        return longLine (random, style);
    // Style 0, like a number out of range, picks one of the three short styles; the long ones have
    // to be asked for.
    if (style < 1 || style > 3)
        style = 1 + random.nextInt (3);
    if (style == 3)
        return acid (random, n);
    return arpOrOct (random, n, style == 1);
}
} // namespace brimvale
