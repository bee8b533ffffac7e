/*
 * Drives one wavetable oscillator in isolation. Tables are built by sampling a function over a
 * cycle and converting it to the frequency domain, and the rig then plugs a constant Value into
 * each input before it connects the active mask and the two triggers. A test changes inputs with
 * set and calls block, or calls render for a longer one-lane signal that risingFrequency can turn
 * into a pitch. The trigger state is kept between calls, so block clears it first and a note
 * starts only in the block that asks for it.
 */
#pragma once

// A wavetable oscillator with every input on a value of its own, the two
// voice triggers and the active mask driven by hand.

#include "hosted/lumaro/engine/SynthOscillator.h"
#include "hosted/lumaro/engine/Value.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace LumaroTest
{
using namespace brvl_lumaro::rozoz;

// A table of one frame: a cycle of 2048 samples.
template <typename F>
std::shared_ptr<Wavetable> tableOf (F&& cycle, int frames = 1)
{
    auto table = std::make_shared<Wavetable> (257);
    table->setFrameCount (frames);
    for (int f = 0; f < frames; ++f)
    {
        brvl_lumaro::WaveFrame w;
        w.index = f;
        for (int n = 0; n < brvl_lumaro::kWaveFrameSize; ++n)
            w.samples[(size_t) n] = cycle (n, f);
        // The conversion works from the samples just filled in, so it comes after the loop and
        // before the frame is stored.
        w.toFrequencyDomain();
        table->storeFrame (w);
    }
    table->finishFrames (0.0f);
    return table;
}

// Falls from 1 at n = 0 through 0 at n = 1024 to about -0.999 at n = 2047.
inline float sawSample (int n, int) { return 1.0f - 2.0f * (float) n / 2048.0f; }
inline float cosineSample (int n, int) { return (float) std::cos (2.0 * M_PI * n / 2048.0); }

struct OscillatorRig
{
    std::shared_ptr<Wavetable> table;
    std::unique_ptr<SynthOscillator> osc;
    std::vector<std::unique_ptr<cr::Value>> controls;
    // Lanes 0 and 1 belong to the first voice, lanes 2 and 3 to the second, so only the first
    // starts active.
    cr::Value active { poly_float (1.0f, 1.0f, 0.0f, 0.0f) };
    Output resetTrigger { 1, 1 }, retrigger { 1, 1 };

    explicit OscillatorRig (std::shared_ptr<Wavetable> t, int sampleRate = 44100) : table (std::move (t))
    {
        osc = std::make_unique<SynthOscillator> (table);
        controls.resize (SynthOscillator::kNumInputs);
        for (int i = 0; i < SynthOscillator::kNumInputs; ++i)
        {
            controls[(size_t) i] = std::make_unique<cr::Value> (0.0f);
            osc->plug (controls[(size_t) i]->output(), i);
        }
        // Plugged after the loop, so these three inputs end on the rig's own sources.
        osc->plug (active.output(), SynthOscillator::kActiveVoices);
        osc->plug (&resetTrigger, SynthOscillator::kReset);
        osc->plug (&retrigger, SynthOscillator::kRetrigger);
        set (SynthOscillator::kMidiNote, 69.0f);
        set (SynthOscillator::kMidiTrack, 1.0f);
        set (SynthOscillator::kLevel, 1.0f);
        set (SynthOscillator::kUnisonVoices, 1.0f);
        set (SynthOscillator::kStereoSpread, 1.0f);
        set (SynthOscillator::kPhase, 0.5f);
        set (SynthOscillator::kDistortionPhase, 0.5f);
        set (SynthOscillator::kSpectralMorphPhase, 0.5f);
        set (SynthOscillator::kDetuneRange, 100.0f);
        if (sampleRate != 44100)
            osc->setSampleRate (sampleRate);
    }

    void set (int input, poly_float value) { controls[(size_t) input]->set (value); }
    void setActive (bool first, bool second) { active.set (poly_float (first ? 1.0f : 0.0f, first ? 1.0f : 0.0f, second ? 1.0f : 0.0f, second ? 1.0f : 0.0f)); }

    // One block; a note starts on the given voices at `offset`.
    const poly_float* block (int n, bool startFirst = false, bool startSecond = false, int offset = 0)
    {
        resetTrigger.clearTrigger();
        retrigger.clearTrigger();
        if (startFirst || startSecond)
        {
            // Each voice fills two neighbouring lanes, hence each flag appears twice.
            const poly_lane_mask mask (startFirst, startFirst, startSecond, startSecond);
            resetTrigger.trigger (mask, 2.0f, poly_lane_int (offset));
            retrigger.trigger (mask, 2.0f, poly_lane_int (offset));
        }
        osc->process (n);
        return osc->outputBuffer (SynthOscillator::kRaw);
    }

    // `total` samples of one lane of output 0 (or 1), the first block
    // starting the first voice.
    std::vector<float> render (int total, int lane = 0, int outputIndex = SynthOscillator::kRaw, int blockSize = 128)
    {
        std::vector<float> out;
        bool first = true;
        while ((int) out.size() < total)
        {
            // The last block is shortened: 300 samples in blocks of 128 run as 128, 128 and 44.
            const int n = std::min (blockSize, total - (int) out.size());
            block (n, first, false);
            first = false;
            const poly_float* buffer = osc->outputBuffer (outputIndex);
            for (int i = 0; i < n; ++i)
                out.push_back (buffer[i][lane]);
        }
        return out;
    }
};

// Frequency from the rising zero crossings (interpolated) of a signal.
inline double risingFrequency (const std::vector<float>& x, double rate, size_t skip = 4096)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t> (skip, 1); i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation: -0.25 followed by 0.75 crosses a quarter of a sample after i -
            // 1.
            const double t = (double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    // N crossings span N - 1 periods: 11 crossings over 1000 samples at 44100 give 441 Hz. Fewer
    // than two give 0.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}
} // namespace LumaroTest
