#pragma once

// Quillon's voice and noise filter: a LowPass24 whose two sections take one
// of three designs (0 the 24 dB low pass, 1 band pass, 2 high pass; any other
// type is the low pass), redesigned only when the type changes, the cutoff
// moves by 0.15 % or more or the resonance by 0.002 or more, so a static or
// slowly moving cutoff costs no trigonometry per sample.

#include "hosted/quillon/dsp/LowPass24.h"

#include <cmath>

namespace brvl_quillon
{
struct QuillonFilter
{
    LowPass24 filter;
    int lastType = -1;
    float lastCutoff = -1.0f, lastResonance = -1.0f;

    void setMode (int type, float cutoff, float resonance, double sampleRate) noexcept
    {
        setMode (type, cutoff, resonance, sampleRate, nullptr);
    }

    // As above; where a redesign is due and `sibling` holds the design of
    // exactly these inputs (a voice's two filters usually follow one cutoff),
    // its coefficients are taken instead: the same numbers, no trigonometry.
    void setMode (int type, float cutoff, float resonance, double sampleRate, const QuillonFilter* sibling) noexcept
    {
        if (type == lastType && std::abs (cutoff - lastCutoff) < 0.0015f * lastCutoff
            && std::abs (resonance - lastResonance) < 0.002f)
            return;
        lastType = type;
        lastCutoff = cutoff;
        lastResonance = resonance;
        if (sibling != nullptr && sibling->lastType == type && sibling->lastCutoff == cutoff
            && sibling->lastResonance == resonance)
        {
            filter.first.setCoefficients (sibling->filter.first.b0, sibling->filter.first.b1, sibling->filter.first.b2,
                                          sibling->filter.first.a1, sibling->filter.first.a2);
            filter.second.setCoefficients (sibling->filter.second.b0, sibling->filter.second.b1,
                                           sibling->filter.second.b2, sibling->filter.second.a1,
                                           sibling->filter.second.a2);
            return;
        }
        if (type == 1 || type == 2)
        {
            const float w = LowPass24::Section::angleOf (cutoff, sampleRate);
            const float c = std::cos (w), sine = std::sin (w);
            if (type == 1)
            {
                setBandPassAt (filter.first, c, sine, resonance);
                setBandPassAt (filter.second, c, sine, resonance);
            }
            else
            {
                setHighPassAt (filter.first, c, sine, resonance * 0.7071f);
                setHighPassAt (filter.second, c, sine, resonance * 1.3066f);
            }
        }
        else
        {
            filter.setCutoff (cutoff, resonance, sampleRate);
        }
    }

    float processLeft (float x) noexcept { return filter.processLeft (x); }
    float processRight (float x) noexcept { return filter.processRight (x); }

    // History to 0 and the setup forgotten, so the next setMode designs
    // afresh; the coefficients stay.
    void clear() noexcept
    {
        filter.reset();
        lastType = -1;
        lastCutoff = -1.0f;
        lastResonance = -1.0f;
    }

    static void setBandPassAt (LowPass24::Section& s, float c, float sine, float q) noexcept
    {
        const float alpha = sine / (2.0f * q), a0 = 1.0f + alpha;
        s.setCoefficients (alpha / a0, 0.0f, -alpha / a0, -2.0f * c / a0, (1.0f - alpha) / a0);
    }

    static void setHighPassAt (LowPass24::Section& s, float c, float sine, float q) noexcept
    {
        const float alpha = sine / (2.0f * q), a0 = 1.0f + alpha;
        const float nb0 = (1.0f + c) * 0.5f / a0;
        s.setCoefficients (nb0, -(1.0f + c) / a0, nb0, -2.0f * c / a0, (1.0f - alpha) / a0);
    }
};
} // namespace brvl_quillon
