/*
 * Builds drum patterns from a seed, edits them, stores them as text and turns them into timed
 * hits. A pattern is a grid of lanes by steps, one to four bars of 16 steps, where velocity 0
 * means an empty step. generatePattern takes each selected lane through a base bar, variations for
 * later bars and a fill in the last one, then settles clashes between the two hat lanes. The
 * random choices come from one shared Draws sequence, so their number and order decide the result
 * for a seed. scheduleHits only reads the pattern.
 */
#include "hosted/bayrhythm/engine/Pattern.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace brvl_bayrhythm
{
namespace
{
// The values index sounds and steps, give each lane its bit in laneMask and set the order in which
// lanes take their draws, so reordering them changes generated patterns.
enum Lane
{
    kick = 0,
    bass,
    clap,
    closedHat,
    openHat,
    cymbal,
    perc,
    fx
};

// Xorshift generator: the same seed gives the same run of values. Adding, removing or reordering a
// draw shifts the values all later code receives, and with them the patterns of existing seeds.
class Draws
{
public:
    // Zero is the one state the shifts can't leave, so a zero seed becomes 1.
    explicit Draws (std::uint32_t seed) : x (seed == 0 ? 1u : seed) {}

    float bipolar() noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The top 24 bits fit a float exactly: 0 maps to -1, 8388608 to 0 and 16777215 to just
        // under 1, so 1 itself is never returned.
        return (float) (x >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
    float unit() noexcept { return (bipolar() + 1.0f) * 0.5f; }
    // Takes one draw whatever p is. As unit() stays below 1, p of 0 or less always fails and p of
    // 1 or more always succeeds.
    bool chance (float p) noexcept { return unit() < p; }
    int below (int n) noexcept { return n <= 1 ? 0 : ((int) (unit() * (float) n)) % n; }
    // Never returns 0, because that marks an empty step. Base 122 with spread 8 spans 114 to 130
    // before the clamp cuts it to 127.
    std::uint8_t velocity (int base, float spread) noexcept
    {
        const long v = base + std::lround (spread * bipolar());
        return (std::uint8_t) std::clamp<long> (v, 1, 127);
    }

private:
    std::uint32_t x;
};

using Bar = Step[16];

// Overwrites what the steps held and resets second, with one velocity draw per entry in list
// order. A random step picked inside the caller's braces is drawn before those velocities.
void writeSteps (Draws& r, Bar& bar, std::initializer_list<int> list, int base)
{
    for (int s : list)
        bar[s % 16] = { r.velocity (base, 8.0f), 0 };
}

// Expects a zeroed bar and writes only the hits. Cymbal kinds 1 and 3 and fx kinds 1, 3 and 4 stay
// empty here, because later stages place theirs.
void generateBar (int lane, const GeneratorParams& g, Draws& r, Bar& bar)
{
    const float d = g.density, v = g.variation;
    const int style = std::clamp (g.style, 0, 4);
    const int sound = std::clamp (g.sounds[lane], 0, 13);
    switch (lane)
    {
        case kick:
            writeSteps (r, bar, { 0, 4, 8, 12 }, 122);
            if (style == 3 && r.chance (d * 0.4f + 0.3f))
                writeSteps (r, bar, { 15 }, 80);
            if (style == 4 && r.chance (v * 0.3f + 0.15f))
                writeSteps (r, bar, { r.unit() < 0.5f ? 14 : 10 }, 76);
            break;
        case bass:
            if (style == 4)
            {
                writeSteps (r, bar, { 2, 6, 10, 14 }, 110);
                for (int s : { 3, 7, 11, 15 })
                    if (r.chance (d * 0.55f + 0.45f))
                        writeSteps (r, bar, { s }, 84);
                if (r.chance (d * 0.5f))
                    writeSteps (r, bar, { 1, 9 }, 62);
                // Leaves before the code that sets second on step 14, so style 4 never gets that
                // flag.
                break;
            }
            if (style == 3 && d < 0.3f)
                break;
            writeSteps (r, bar, { 2, 6, 10, 14 }, 108);
            if (style == 0)
            {
                if (r.chance (d * 0.7f))
                    writeSteps (r, bar, { r.chance (0.5f) ? 3 : 11 }, 82);
            }
            else if (style == 1)
            {
                if (r.chance (d * 0.6f))
                    writeSteps (r, bar, { 7 }, 84);
            }
            else if (style == 2)
            {
                if (r.chance (d * 0.6f + 0.3f))
                    writeSteps (r, bar, { 15 }, 78);
            }
            // Each style that gets here has already written step 14, so this marks an existing hit
            // and keeps its velocity.
            if (r.chance (v * 0.25f))
                bar[14].second = 1;
            break;
        case clap:
            if (style == 1 && d < 0.5f)
                writeSteps (r, bar, { 12 }, 112);
            else
                writeSteps (r, bar, { 4, 12 }, 114);
            if (r.chance (v * 0.5f))
                writeSteps (r, bar, { r.unit() < 0.5f ? 11 : 15 }, 52);
            if (style == 2 && r.chance (v * 0.6f))
                writeSteps (r, bar, { 7 }, 48);
            if (style == 3 && r.chance (d * 0.4f + 0.3f))
                writeSteps (r, bar, { 14 }, 96);
            break;
        case closedHat:
            if (style == 4)
            {
                // Even steps are always filled, louder halfway between beats (104) than on them
                // (82). Odd steps are quieter and depend on d: at 0.5 each has a 0.7 chance.
                for (int t = 0; t < 16; ++t)
                    if (t % 2 == 0 || r.chance (d * 0.6f + 0.4f))
                        bar[t] = { r.velocity (t % 4 == 2 ? 104 : t % 2 == 1 ? 60 : 82, 8.0f), 0 };
                break;
            }
            for (int t = 0; t < 16; t += 2)
                bar[t] = { r.velocity (96, 8.0f), 0 };
            // Style 1 must pass two rolls: with d at 0.5 that is 0.25 times 0.625, about 16
            // percent, against 62.5 percent for the other styles here. If the first roll fails,
            // the second isn't drawn.
            for (int t = 1; t < 16; t += 2)
                if ((style != 1 || r.chance (d * 0.5f)) && r.chance (d * 0.75f + 0.25f))
                    bar[t] = { r.velocity (68, 10.0f), 0 };
            break;
        case openHat:
            writeSteps (r, bar, { 2, 6, 10, 14 }, 104);
            if (style == 2 && r.chance (v * 0.5f))
                writeSteps (r, bar, { 15 }, 70);
            break;
        case cymbal:
            switch (cymbalKind (sound))
            {
                case 2:
                    for (int t = 0; t < 16; ++t)
                        if (t % 2 == 0 || r.chance (d * 0.65f + 0.35f))
                            bar[t] = { r.velocity (t % 4 == 2 ? 100 : t % 2 == 1 ? 64 : 84, 8.0f), 0 };
                    break;
                case 0:
                    if (style == 1)
                    {
                        for (int t = 0; t < 16; t += 2)
                            bar[t] = { r.velocity (t % 4 == 2 ? 104 : 80, 8.0f), 0 };
                    }
                    else if (style == 2)
                    {
                        writeSteps (r, bar, { 0, 4, 8, 12 }, 96);
                        // One roll covers all four steps, so they appear together or not at all.
                        if (r.chance (d))
                            writeSteps (r, bar, { 3, 7, 11, 15 }, 72);
                    }
                    else
                    {
                        writeSteps (r, bar, { 2, 6, 10, 14 }, 100);
                        if (r.chance (d * 0.6f + 0.3f))
                            writeSteps (r, bar, { 0, 4, 8, 12 }, 74);
                    }
                    break;
                default: break;
            }
            break;
        case perc:
        {
            // Four alternative step lists per style, each ended by -1.
            static const int lists[5][4][8] = {
                { { 0, 3, 6, 10, 13, -1 }, { 2, 5, 8, 11, 14, -1 }, { 3, 6, 9, 12, 14, -1 }, { 0, 3, 7, 10, 13, -1 } },
                { { 0, 3, 6, 8, 10, 13, 14, -1 }, { 0, 2, 3, 6, 8, 11, 13, -1 }, { 0, 3, 6, 8, 11, 14, -1 },
                  { 1, 3, 6, 9, 11, 14, -1 } },
                { { 3, 7, 11, 14, 15, -1 }, { 1, 4, 7, 10, 13, -1 }, { 2, 3, 7, 10, 11, 15, -1 }, { 0, 5, 7, 12, 15, -1 } },
                { { 6, 14, -1 }, { 3, 11, -1 }, { 7, 15, -1 }, { 6, 11, 14, -1 } },
                { { 0, 2, 4, 7, 10, 12, -1 }, { 2, 4, 7, 10, 12, 14, -1 }, { 0, 3, 6, 8, 11, 14, -1 },
                  { 0, 2, 7, 10, 12, 15, -1 } },
            };
            // The list is picked once, in the loop's initialiser, so the whole bar follows it. The
            // longest list fills all eight places including its -1; a longer one needs a wider
            // array.
            for (const int* s = lists[style][r.below (4)]; *s >= 0; ++s)
            {
                const auto vel = r.velocity (92, 14.0f);
                bar[*s] = { vel, (std::uint8_t) (r.unit() < 0.35f ? 1 : 0) };
            }
            // Only gaps are rolled for, since the velocity test comes first; filled steps take no
            // draw.
            for (int t = 0; t < 16; ++t)
                if (bar[t].velocity == 0 && r.chance (d * 0.22f))
                {
                    const auto vel = r.velocity (64, 10.0f);
                    bar[t] = { vel, (std::uint8_t) (r.unit() < 0.3f ? 1 : 0) };
                }
            break;
        }
        default:
            switch (fxKind (sound))
            {
                case 5:
                {
                    static const int pairs[4][2] = { { 3, 10 }, { 6, 14 }, { 3, 11 }, { 7, 14 } };
                    const auto& pair = pairs[((int) (r.unit() * 4.0f)) % 4];
                    writeSteps (r, bar, { pair[0] }, 100);
                    if (r.chance (d * 0.6f + 0.3f))
                        writeSteps (r, bar, { pair[1] }, 92);
                    break;
                }
                case 6:
                    writeSteps (r, bar, { r.unit() < 0.5f ? 7 : 15 }, 90);
                    if (r.chance (d))
                        writeSteps (r, bar, { 11 }, 70);
                    break;
                case 7:
                    writeSteps (r, bar, { 4, 12 }, 100);
                    if (style != 3)
                        writeSteps (r, bar, { 2, 6, 10, 14 }, 72);
                    for (int t = 1; t < 16; t += 2)
                        if (r.chance (d * 0.35f))
                            bar[t] = { r.velocity (56, 8.0f), 0 };
                    break;
                case 2:
                    for (int t = 0; t < 16; ++t)
                        if (t % 2 == 0 || r.chance (d * 0.6f + 0.3f))
                            bar[t] = { r.velocity (t % 4 == 2 ? 96 : t % 2 == 1 ? 58 : 78, 8.0f), 0 };
                    break;
                default: break;
            }
            break;
    }
}

// Tells varyBar where a new hit may go. Odd steps keep bass, clap and hat additions off the beat,
// while a cymbal of kind 0 accepts even steps only.
bool mayAdd (int lane, int t, int sound) noexcept
{
    switch (lane)
    {
        case perc: return true;
        case bass:
        case clap:
        case closedHat:
        case openHat: return t % 2 == 1;
        case cymbal: return cymbalKind (sound) == 0 && t % 2 == 0;
        default: return false;
    }
}

// Works on a fresh copy of the base bar, with k counted from 0, so changes don't pile up from bar
// to bar. Kick and fx follow their own rules and return before the general loop.
void varyBar (int lane, int k, const GeneratorParams& g, Draws& r, Bar& bar)
{
    const float v = g.variation;
    const int sound = std::clamp (g.sounds[lane], 0, 13);
    if (lane == kick)
    {
        if (r.chance (v * 0.35f))
            writeSteps (r, bar, { r.unit() < 0.5f ? 15 : 7 }, 72);
        return;
    }
    if (lane == fx)
    {
        const int kind = fxKind (sound);
        if (kind == 4)
        {
            // Odd k means the second and fourth bars. The test of k comes first, so the other bars
            // take no draw.
            if (k % 2 == 1 && r.chance (v * 0.6f + 0.4f))
                writeSteps (r, bar, { r.unit() < 0.5f ? 14 : 12 }, 100);
        }
        else if (kind == 5)
        {
            if (r.chance (v * 0.5f))
            {
                const auto vel = r.velocity (90, 8.0f);
                bar[((int) (r.unit() * 16.0f)) % 16] = { vel, 0 };
            }
        }
        else if (kind == 7 || kind == 2)
        {
            if (r.chance (v * 0.5f))
            {
                const auto vel = r.velocity (60, 8.0f);
                // Maps 0 to 7 onto the odd steps 1 to 15; a 3, for example, gives step 7.
                bar[2 * (((int) (r.unit() * 8.0f)) % 8) + 1] = { vel, 0 };
            }
        }
        return;
    }
    // Returns before the loop, so this kind takes no draws here; generatePattern places its single
    // hit.
    if (lane == cymbal && cymbalKind (sound) == 1)
        return;
    for (int t = 0; t < 16; ++t)
    {
        // Even with v at 1, only about two of the 16 steps are picked per bar.
        if (! r.chance (v * 0.12f))
            continue;
        // Soft hits up to 89 may drop out, but louder ones and those on steps 0, 4, 8 and 12 stay,
        // which keeps the backbone of the bar.
        if (bar[t].velocity >= 1 && bar[t].velocity <= 89 && t % 4 != 0)
            bar[t] = {};
        else if (bar[t].velocity == 0 && mayAdd (lane, t, sound))
        {
            const auto vel = r.velocity (60, 10.0f);
            // The test of the lane comes first, so only perc spends a draw on the flag.
            const bool flag = lane == perc && r.unit() < 0.4f;
            bar[t] = { vel, (std::uint8_t) (flag ? 1 : 0) };
        }
    }
}

// Runs after varyBar on the last bar of a pattern with at least two bars, so its writes replace
// variations on the same steps.
void fillBar (int lane, const GeneratorParams& g, Draws& r, Bar& bar)
{
    const float v = g.variation;
    switch (lane)
    {
        case kick:
            if (r.chance (v * 0.5f))
            {
                // The last beat's kick moves from step 12 to step 14.
                bar[12] = {};
                writeSteps (r, bar, { 14 }, 110);
            }
            break;
        case clap:
            if (r.chance (v * 0.6f))
                writeSteps (r, bar, { 13, 14, 15 }, 70);
            break;
        case openHat:
            if (r.chance (v))
                writeSteps (r, bar, { 15 }, 96);
            break;
        case perc:
            if (r.chance (v * 0.7f + 0.3f))
            {
                const int bases[4] = { 70, 80, 90, 100 };
                // Steps 12 to 15 climb from about 70 to about 100, with second set on 13 and 15.
                for (int i = 0; i < 4; ++i)
                    bar[12 + i] = { r.velocity (bases[i], 6.0f), (std::uint8_t) (i % 2) };
            }
            break;
        case fx:
        {
            const int kind = fxKind (std::clamp (g.sounds[fx], 0, 13));
            if ((kind == 4 || kind == 6) && r.chance (v * 0.5f + 0.5f))
                writeSteps (r, bar, { 14 }, 104);
            break;
        }
        default: break;
    }
}

// Returns -1 for anything but a hex digit, which fromText then reads as 0.
int hexDigit (juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9')
        return (int) (c - '0');
    if (c >= 'a' && c <= 'f')
        return (int) (c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return (int) (c - 'A') + 10;
    return -1;
}
} // namespace

// The kind selects the branch that places the hits: 0 and 2 fill the base bar, 1 gets one hit on
// the first step and 3 one hit in the last bar. Sounds out of range use the nearest end of the
// table.
int cymbalKind (int sound) noexcept
{
    static const int kinds[14] = { 0, 1, 2, 3, 0, 0, 0, 1, 1, 3, 0, 0, 0, 1 };
    return kinds[std::clamp (sound, 0, 13)];
}

// Kinds 2, 5, 6 and 7 have a base bar, and generatePattern places 1 and 3. Kind 4 gets hits only
// from varyBar and fillBar, so it is empty in a one-bar pattern.
int fxKind (int sound) noexcept
{
    static const int kinds[14] = { 4, 5, 4, 6, 7, 2, 3, 5, 5, 1, 5, 6, 2, 7 };
    return kinds[std::clamp (sound, 0, 13)];
}

void Pattern::clear() noexcept
{
    bars = 1;
    for (auto& lane : steps)
        for (auto& s : lane)
            s = {};
}

// Accepts from and to in either order and returns true only if a cell switched state. The range is
// limited by maxSteps, not by the current bar count.
bool Pattern::paintSteps (int lane, int from, int to, bool on, std::uint8_t level) noexcept
{
    if (lane < 0 || lane >= lanes)
        return false;
    bool changed = false;
    const int first = std::clamp (std::min (from, to), 0, maxSteps - 1), last = std::clamp (std::max (from, to), 0, maxSteps - 1);
    for (int i = first; i <= last; ++i)
    {
        auto& cell = steps[lane][i];
        // A cell already in the wanted state is skipped, so painting across an existing hit keeps
        // its velocity and second.
        if ((cell.velocity != 0) == on)
            continue;
        cell.velocity = on ? level : 0;
        cell.second = 0;
        changed = true;
    }
    return changed;
}

bool Pattern::setBarCount (int newBars) noexcept
{
    newBars = newBars < 1 ? 1 : newBars > 4 ? 4 : newBars;
    if (bars == newBars)
        return false;
    const int old = barCount() * 16;
    // New bars repeat the old ones in turn: growing from one bar to three, step 40 copies step 8.
    // The source index stays below old, so no copied cell is read again. When shrinking, the loop
    // doesn't run and the later steps keep their contents.
    for (auto& lane : steps)
        for (int i = old; i < newBars * 16; ++i)
            lane[i] = lane[i % old];
    bars = newBars;
    return true;
}

// Compares steps beyond the current length too, so patterns that play alike can still differ.
bool Pattern::operator== (const Pattern& other) const noexcept
{
    if (bars != other.bars)
        return false;
    for (int l = 0; l < lanes; ++l)
        for (int s = 0; s < maxSteps; ++s)
            if (steps[l][s].velocity != other.steps[l][s].velocity || steps[l][s].second != other.steps[l][s].second)
                return false;
    return true;
}

juce::String Pattern::toText() const
{
    static const char* const digits = "0123456789abcdef";
    std::string text;
    // The bar prefix takes 2 characters, and each of 8 lanes takes a separator plus 64 steps of
    // two digits: 2 + 8 * 129 = 1034.
    text.reserve (1034);
    text += 'b';
    text += (char) ('0' + barCount());
    for (int l = 0; l < lanes; ++l)
    {
        text += '|';
        for (int s = 0; s < maxSteps; ++s)
        {
            // Velocity fills the low seven bits and second the top one: velocity 100 (0x64) with
            // second set is written as e4.
            const int byte = (steps[l][s].velocity & 0x7f) | (steps[l][s].second ? 0x80 : 0);
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
    }
    return juce::String (text);
}

// Parses into a local pattern and assigns it only at the end, so text that is refused leaves this
// one unchanged.
bool Pattern::fromText (const juce::String& text)
{
    // One pointer through the text: indexing a juce::String walks its UTF-8
    // from the start each time.
    auto p = text.getCharPointer();
    // The order matters: on empty text the first read yields 0 and the test stops there, before
    // the pointer is read again past the terminator.
    if (p.getAndAdvance() != 'b' || p.isEmpty())
        return false;
    Pattern read;
    read.clear();
    const auto digit = p.getAndAdvance();
    // Characters outside 1 to 4 are pulled to the nearest end, so 0 reads as one bar and 9 as
    // four.
    read.bars = digit < '1' ? 1 : digit >= '5' ? 4 : (int) (digit - '0');
    for (int l = 0; l < lanes; ++l)
    {
        if (*p != '|')
            return false;
        ++p;
        int s = 0;
        while (! p.isEmpty() && *p != '|')
        {
            const auto high = p.getAndAdvance();
            if (p.isEmpty() || *p == '|')
                continue; // a lone last character
            const auto low = p.getAndAdvance();
            // Pairs past the last step are read over, however many.
            if (s < maxSteps)
            {
                const int hi = hexDigit (high), lo = hexDigit (low);
                const int byte = (hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo);
                read.steps[l][s] = { (std::uint8_t) (byte & 0x7f), (std::uint8_t) ((byte & 0x80) ? 1 : 0) };
                ++s;
            }
        }
    }
    *this = read;
    return true;
}

// Lanes outside laneMask keep their steps but get the new bar count. They also take no draws, so a
// lane generated alone can differ from the same lane in a full run with the same seed.
void generatePattern (Pattern& pattern, const GeneratorParams& params, std::uint32_t seed, int laneMask)
{
    Draws r (seed);
    const int bars = std::clamp (params.bars, 1, 4);
    pattern.bars = bars;
    for (int lane = 0; lane < Pattern::lanes; ++lane)
    {
        if ((laneMask & (1 << lane)) == 0)
            continue;
        // Clears the full lane, so steps beyond the new length are left empty.
        for (auto& s : pattern.steps[lane])
            s = {};
        Bar base {};
        generateBar (lane, params, r, base);
        const int sound = std::clamp (params.sounds[lane], 0, 13);
        for (int k = 0; k < bars; ++k)
        {
            Bar bar;
            std::copy (std::begin (base), std::end (base), std::begin (bar));
            if (k >= 1)
                varyBar (lane, k, params, r, bar);
            if (bars > 1 && k == bars - 1)
                fillBar (lane, params, r, bar);
            if (k == 0 && lane == cymbal && cymbalKind (sound) == 1)
                bar[0] = { 120, 0 };
            std::copy (std::begin (bar), std::end (bar), pattern.steps[lane] + k * 16);
        }
        auto& steps = pattern.steps[lane];
        if (lane == cymbal && cymbalKind (sound) == 3)
        {
            for (auto& s : steps)
                s = {};
            // Counted from the end of the pattern: with two bars this is step 26, which is step 10
            // of the last bar.
            steps[bars * 16 - 6] = { 110, 0 };
        }
        if (lane == fx && fxKind (sound) == 1)
        {
            for (auto& s : steps)
                s = {};
            steps[0] = { 112, 0 };
            // Step 32 opens the third bar, halfway through a four-bar pattern.
            if (bars == 4)
                steps[32] = { 100, 0 };
        }
        if (lane == fx && fxKind (sound) == 3)
        {
            for (auto& s : steps)
                s = {};
            steps[bars * 16 - 8] = { 104, 0 };
        }
    }
    // An open hat silences the closed hat on the same step. This has to wait until both lanes are
    // done, and it edits the closed hat even when only the open hat was selected.
    if ((laneMask & ((1 << closedHat) | (1 << openHat))) != 0)
        for (int s = 0; s < bars * 16; ++s)
            if (pattern.steps[openHat][s].velocity > 0)
                pattern.steps[closedHat][s] = {};
}

int patternStepAt (const Pattern& pattern, double position) noexcept
{
    if (! std::isfinite (position))
        return 0;
    const int n = pattern.barCount() * 16;
    // fmod keeps the sign of position, so -1 in a one-bar pattern gives -1 and the next step lifts
    // it to 15.
    double p = std::fmod (position, (double) n);
    if (p < 0.0)
        p += n;
    // A tiny negative remainder can round up to exactly n when n is added; the clamp keeps the
    // index inside the pattern.
    return std::clamp ((int) p, 0, n - 1);
}

// Lists the hits in a block of n samples starting at start, measured in steps. Hits come out in
// time order, and by lane within a step. With start 3.5, 1/128 step per sample, n 512 and swing
// 0.75, step 4 lands at sample 64 and step 5, half a step late, at 256.
int scheduleHits (const Pattern& pattern, double start, double stepsPerSample, int n, double swing,
                  PatternHit* events, int capacity) noexcept
{
    if (n <= 0 || ! (stepsPerSample > 0.0) || ! std::isfinite (start) || ! std::isfinite (stepsPerSample))
        return 0;
    const double end = start + n * stepsPerSample;
    // Maps swing 0.5 to 0.75 onto a delay of 0 to half a step for odd steps. Staying below a full
    // step keeps them ahead of the next even step.
    const double lateness = 2.0 * std::clamp (std::isfinite (swing) ? swing : 0.5, 0.5, 0.75) - 1.0;
    const int loop = pattern.barCount() * 16;
    // Rebasing on the start of the current loop keeps the numbers compared below small, however
    // far start has run.
    const double base = std::floor (start / loop) * loop;
    const double localStart = start - base, localEnd = end - base;
    int count = 0;
    int turns = 0;
    // The cap on turns allows for the pass before the loop, the current one and as many more as
    // the block can reach.
    for (double m = -loop; m < localEnd && turns < 3 + (int) (n * stepsPerSample / loop); m += loop, ++turns)
    {
        for (int i = 0; i < loop; ++i)
        {
            const double hit = m + i + ((i & 1) ? lateness : 0.0);
            // The end is exclusive, so a hit exactly on the boundary belongs to the block that
            // starts there and isn't reported twice.
            if (hit < localStart || hit >= localEnd)
                continue;
            const int offset = std::clamp ((int) ((hit - localStart) / stepsPerSample), 0, n - 1);
            for (int lane = 0; lane < Pattern::lanes; ++lane)
            {
                const auto& step = pattern.steps[lane][i];
                if (step.velocity == 0)
                    continue;
                // Once events is full, the remaining hits of the block are dropped.
                if (count >= capacity)
                    return count;
                events[count++] = { offset, lane, (float) step.velocity / 127.0f, step.second };
            }
        }
    }
    return count;
}
} // namespace brvl_bayrhythm
