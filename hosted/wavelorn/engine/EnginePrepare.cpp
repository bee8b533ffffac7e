/*
 * Brings the engine to a known state for a sample rate and chooses the wave tables its oscillators
 * read. prepare sets the rate-dependent coefficients, recomputes and pushes the base layer's
 * values, then calls reset, which silences the voices and returns the parts to their starting
 * states. assignWaveTables is called by renderBlock after the parameters are updated, because it
 * works from layerParams[0].
 */
#include "hosted/wavelorn/engine/LornwaveLfoModule.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{

void Engine::prepare (double rate)
{
    const juce::ScopedLock sl (engineLock);
    sampleRate = rate;
    for (auto& m : modules)
        m->prepare (rate);
    const int count = partCount.load (std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        partStorage[i]->prepare (rate);

    if (original)
    {
        // The pole of the DC blocker in processSample. Its corner stays near 12.6 Hz at any rate;
        // at 48 kHz the coefficient is about 0.99836.
        dcCoefficient = (float) std::exp (-78.9796393112474 / rate);
        const double pi = 3.141592653589793;
        {
            // A peaking filter of +1.42 dB (40 times the exponent 0.0355). Its centre scales with
            // the rate, so the coefficients come out the same at ordinary sample rates.
            const double f = juce::jlimit (10.0, 0.45 * rate, rate / 44100.0 * 9518.0);
            const double w0 = 2.0 * pi * f / rate;
            const double A = std::pow (10.0, 0.0355);
            const double alpha = std::sin (w0) / 1.734;
            const double d = 1.0 + alpha / A;
            mixerEq[0] = { (float) ((1.0 + alpha * A) / d), (float) (-2.0 * std::cos (w0) / d),
                           (float) ((1.0 - alpha * A) / d), (float) (-2.0 * std::cos (w0) / d),
                           (float) ((1.0 - alpha / A) / d) };
        }
        {
            // A high shelf of -8.4 dB whose corner is a fixed angle, about 0.466 of the sample
            // rate, so it too moves with the rate.
            const double w0 = 2.9293036262043604;
            const double A = std::pow (10.0, -0.21);
            const double alpha = std::sin (w0) / 0.736;
            const double c = std::cos (w0), s = 2.0 * std::sqrt (A) * alpha;
            const double d = A + 1.0 - (A - 1.0) * c + s;
            mixerEq[1] = { (float) (A * ((A + 1.0) + (A - 1.0) * c + s) / d),
                           (float) (-2.0 * A * ((A - 1.0) + (A + 1.0) * c) / d),
                           (float) (A * ((A + 1.0) + (A - 1.0) * c - s) / d),
                           (float) (2.0 * ((A - 1.0) - (A + 1.0) * c) / d),
                           (float) ((A + 1.0 - (A - 1.0) * c - s) / d) };
        }
    }
    else
        punchDecayFactor = (float) std::exp (-1.0 / (rate * 0.012));

    if (parametersBound)
    {
        for (auto& lp : layerParams)
            lp.fresh = false;
        // NaN equals nothing, not even itself, so no cached value can pass for an unchanged one
        // and suppress the push below.
        for (auto& c : pushCache)
            c = std::numeric_limits<float>::quiet_NaN();
        currentLayerIndex = -1;
        updateParameters();
        pushParamsToModules (layerParams[0]);
        currentLayerIndex = 0;
    }
    reset();
    allNotesOffRequested.store (false);
    // Set last, because renderBlock outputs silence until this is true.
    prepared = true;
}

void Engine::reset() noexcept
{
    const int count = partCount.load (std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        auto& p = *partStorage[i];
        p.reset();
        // The base part is put straight to use, as assignPart returns slot 0 whenever no other
        // part fits. The others wait as free with no parameters.
        if (i == 0)
        {
            p.layerId = 0;
            p.layerParams = &layerParams[0];
            p.setState (PartState::inUse);
        }
        else
        {
            p.layerId = -1;
            p.layerParams = nullptr;
            p.setState (PartState::free);
        }
    }
    module (follower)->reset();
    for (auto s : { osc1, osc2, osc3, subOsc, noise, lfo1, lfo2, lfo3 })
        module (s)->reset();
    noiseRandom = 2714;
    // The follower is skipped because it has no per-voice pass here; it was reset as a whole
    // above.
    for (int v = 0; v < brimvale::moduleVoices; ++v)
        for (int s = 0; s < numSlots; ++s)
            if (s != follower)
                modules[(size_t) s]->resetVoice (v);
    for (auto& voice : voices)
    {
        voice = EngineVoice {};
    }
    stepCountdown = 0.0;
    noteCountdown = -1.0;
    stepIndex = -1;
    stepCounter = 0;
    upward = true;
    arpSoundingCount = 0;
    arpNoteCount = 0;
    arpClearPending = false;
    arpRandom = 2635;
    monoNotes.clear();
    for (auto& k : keyIsDown)
        k = false;
    sustainPedal = holdReleased = false;
    lastVoice = -1;
    activeVoiceCount = 0;
    voiceListDirty = true;
    for (auto& d : dcState)
        d[0] = d[1] = 0.0f;
}

void Engine::assignWaveTables() noexcept
{
    if (waveStore == nullptr)
        return;
    const auto& b = layerParams[0];
    int requested[2];
    for (int i = 0; i < 2; ++i)
    {
        // Modes below 2 request table 0; otherwise the number is held to 0..99, so 120 becomes 99.
        requested[i] = b.oscMode[i] >= 2 ? juce::jlimit (0, 99, b.wavetableNumber[i]) : 0;
        waveStore->requestedWavetable[i].store (requested[i], std::memory_order_relaxed);
    }
    SampledWaveStore::Choice c;
    waveStore->takeOver (requested, c);
    const WaveTable* builtIn = buildWaveformTables();
    const WaveTable* chosen[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const WaveTable* t = c.numbered[i];
        // resolvedWavetable is the number found, -1 for none, or 100 + i when the oscillator's own
        // table replaces it below.
        resolvedWavetable[i] = t != nullptr ? requested[i] : -1;
        const WaveTable* choice;
        if (b.oscMode[i] >= 2)
        {
            if (c.own[i] != nullptr)
            {
                t = c.own[i];
                resolvedWavetable[i] = 100 + i;
            }
            choice = t != nullptr ? t : c.sampled;
        }
        else
            choice = (int) b.waveNumber[i] == c.customWaveNumbers[i] && c.custom[i] != nullptr ? c.custom[i]
                                                                                                : c.sampled;
        resolvedFrames[i] = resolvedWavetable[i] >= 0 && t != nullptr ? t->frameCount : 0;
        chosen[i] = resolvedWavetable[i] >= 0 ? t : nullptr;
        // The built-in table is the fallback, so an oscillator is not left without one when the
        // store offers nothing.
        oscillator (i).waveTable.exchange (choice != nullptr ? choice : builtIn);
    }
    for (int i = 0; i < 3; ++i)
        lfo (i).waveTable.store (c.sampled);

    const int m3 = b.osc3Mode;
    const WaveTable* third = c.sampled;
    // Mode 1 borrows the table resolved for the second oscillator. From mode 6 on, the mode less 4
    // is the wave number, so mode 6 matches custom wave 2.
    if (m3 == 1 && resolvedWavetable[1] >= 0)
        third = chosen[1];
    else if (m3 >= 6 && m3 - 4 == c.customWaveNumbers[2] && c.custom[2] != nullptr)
        third = c.custom[2];
    oscillator (2).waveTable.exchange (third != nullptr ? third : builtIn);
}

} // namespace brvl_wavelorn
