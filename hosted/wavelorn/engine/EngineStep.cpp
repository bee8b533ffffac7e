/*
 * Renders audio one sample at a time and applies MIDI between samples. renderBlock updates
 * parameters, fills the shared context and calls processSample, which runs the follower, LFO
 * phases and arpeggiator, adds the voices into their parts' sums, passes each part through its
 * effects and finishes with a DC blocker, soft clip and balance. In the original engine stageMode
 * can split this work: stage 1 writes the dry voice mix and modulation taps, and stage 2 runs just
 * the base part's effects on supplied input.
 */
#include "hosted/wavelorn/engine/LornwaveEnvelopes.h"
#include "hosted/wavelorn/engine/LornwaveLfoModule.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{

// Linear up to 0.8, then a tanh curve that meets the line with the same slope and approaches 1.
// For example, 1.0 becomes 0.8 + 0.2 * tanh(1), about 0.952.
float Engine::softClip (float y) noexcept
{
    const float knee = 0.8f;
    const float span = 1.0f - knee;
    if (y > knee)
        return knee + span * std::tanh ((y - knee) / span);
    if (y < -knee)
        return -knee + span * std::tanh ((y + knee) / span);
    return y;
}

void Engine::consumeRequests() noexcept
{
    // The exchange reads and clears the flag in one step, so a request made just afterwards
    // survives until the next block.
    if (allNotesOffRequested.exchange (false))
        allNotesOff();
}

// Gives silence, yet still runs the envelopes and LFOs: processSample reads an envelope's stage to
// decide when the voice ends. The destinations are zeroed so that effectModulation and the taps
// read no stale values.
void Engine::renderVoice (int v, const LayerParams&, float& left, float& right, float* scratch) noexcept
{
    brimvale::StereoFrame out[1];
    for (auto s : { filterEnvelope, ampEnvelope, envelope3, envelope4, lfo1, lfo2, lfo3 })
        module (s)->processVoice (v, moduleIn, out);
    for (int d = 0; d < numModDestinations; ++d)
        voices[v].prevDest[d] = scratch[d] = 0.0f;
    left = right = 0.0f;
}

void Engine::renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, float* const* second)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    if (! prepared || buffer.getNumChannels() == 0)
    {
        buffer.clear();
        return;
    }
    consumeRequests();
    secondOutput = second;

    // The parameters must be current before assignWaveTables and the context setup below, as both
    // read layerParams[0].
    updateParameters();
    if (original)
        assignWaveTables();
    for (auto s : { osc1, osc2, osc3, subOsc, noise, filter1, filter2, follower })
        module (s)->beginBlock();
    const int count = partCount.load (std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (auto* p = partSlots[i].load (std::memory_order_acquire); p->getState() == PartState::inUse)
            p->beginBlock();

    context.left = buffer.getWritePointer (0);
    context.right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : context.left;
    context.volume = controllers.cc[7] * 0.35f;
    context.fadeLength = (float) std::max (1, (int) (sampleRate * 0.01));
    context.balance = (controllers.cc[8] - 0.5f) * 2.0f;
    context.arpRunning = layerParams[0].arpMode > 0;
    for (auto& d : modScratch)
        d = 0.0f;

    int position = 0;
    // Samples before an event are rendered first, so the event takes effect at its own position.
    // With an event at 10, samples 0 to 9 still use the old state. One placed at or past the
    // block's end is applied after the last sample.
    for (const auto metadata : midi)
    {
        const int offset = juce::jlimit (0, numSamples, metadata.samplePosition);
        for (; position < offset; ++position)
            processSample (position);
        const auto* data = metadata.data;
        if (metadata.numBytes < 1)
            continue;
        // The channel bits are masked off, so events on all channels are treated alike.
        const int status = data[0] & 0xf0;
        const int d1 = metadata.numBytes > 1 ? std::min ((int) data[1], 127) : 0;
        const int d2 = metadata.numBytes > 2 ? std::min ((int) data[2], 127) : 0;
        if (status == 0x90 && d2 > 0)
        {
            lastVelocity = (float) d2 * (1.0f / 127.0f);
            keyDown (d1, (float) d2 / 127.0f);
        }
        else if (status == 0x80 || status == 0x90)
            keyUp (d1, status == 0x80 ? (float) d2 / 127.0f : 0.0f);
        else if (status == 0xb0 && (d1 == 123 || d1 == 120))
            allNotesOff();
        else if (status == 0xe0)
            controllers.pitchBend = (float) ((d2 * 128 + d1) - 8192) / 8192.0f;
        else if (status == 0xd0)
            controllers.pressure = (float) d1 / 127.0f;
        else if (status == 0xa0)
            controllers.pressure = (float) d2 / 127.0f;
        else if (status == 0xb0)
            setController (d1, (float) d2 / 127.0f);
    }
    for (; position < numSamples; ++position)
        processSample (position);
    // This clock stamps lastActive, by which maintainParts finds the part idle for longest.
    sampleCount += (std::uint64_t) numSamples;
}

// Values come from the supplied taps in stage 2, otherwise from the part's current voice, or 0 if
// that voice is not sounding. The table's order must match tapDestinations in processSample, since
// the taps are indexed the same way.
void Engine::effectModulation (const LayerPart& part, float (&out)[numEffectModulations]) const noexcept
{
    static const int destinations[numEffectModulations] = { 64, 65, 66, 63, 60, 61, 62 };
    const int w = part.currentVoice;
    for (int k = 0; k < numEffectModulations; ++k)
        out[k] = currentTaps != nullptr                          ? currentTaps[k]
                 : w >= 0 && w < engineVoices && voices[w].active ? voices[w].prevDest[destinations[k]]
                                                                   : 0.0f;
}

void Engine::processSample (int i) noexcept
{
    const auto& base = layerParams[0];
    // Input and output share these buffers, so the input is read before the sample is overwritten
    // at the end.
    const float inL = context.left[i], inR = context.right[i];
    if (base.inputSelect == 0)
        inputLeft = inputRight = inL;
    else if (base.inputSelect == 2)
        inputLeft = inputRight = inR;
    else
    {
        inputLeft = inL;
        inputRight = inR;
    }

    // Parts created by syncParts hold a pointer to effectContext, so this reaches their effects
    // without being passed along.
    effectContext.inputLeft = inputLeft;
    effectContext.inputRight = inputRight;
    effectContext.baseInputMode = base.inputMode;

    if (base.followerMode != 0)
    {
        // The follower listens to the raw channels, whatever inputSelect says: mode 1 left, mode 3
        // right, other modes the mean.
        const float x = base.followerMode == 1 ? inL : base.followerMode == 3 ? inR : (inL + inR) * 0.5f;
        moduleIn[0] = { x, x };
        auto& f = *module (follower);
        f.inputConnected[0] = true;
        f.process (moduleIn, &moduleOut);
        followerValue = moduleOut.left;
    }

    for (int l = 0; l < 3; ++l)
        lfo (l).advanceSharedPhase();

    if (context.arpRunning && ! (original && stageMode == 2))
        stepArpeggiator();

    // The sums must be cleared before the voices add to them, or the previous sample would be
    // heard again.
    const int count = partCount.load (std::memory_order_acquire);
    for (int p = 0; p < count; ++p)
        if (auto* part = partSlots[p].load (std::memory_order_acquire); part->getState() == PartState::inUse)
            part->directSum = part->scaledSum = {};

    if (voiceListDirty)
        rebuildVoiceList();

    if (! (original && stageMode == 2))
        for (int k = 0; k < activeVoiceCount; ++k)
        {
            const int v = activeVoiceList[k];
            auto& voice = voices[v];
            if (! voice.active)
                continue;
            // The modules hold one layer's values at a time. They are pushed again just when the
            // layer changes, so neighbouring voices on the same layer share one push.
            if (voice.layerIndex != currentLayerIndex)
            {
                pushParamsToModules (layerParams[(size_t) voice.layerIndex]);
                currentLayerIndex = voice.layerIndex;
            }
            const auto& lp = layerParams[(size_t) voice.layerIndex];
            float vl = 0.0f, vr = 0.0f;
            renderVoice (v, lp, vl, vr, modScratch);
            auto* part = partSlots[juce::jlimit (0, count - 1, voice.partIndex)].load (std::memory_order_acquire);
            // A voice can play through a part with another patch volume, for example when
            // assignPart fell back to slot 0. It is then scaled by its own layer's volume here;
            // directSum is scaled later by the part's. With a voice at 0.8 in a part at 0.5 and
            // full controller volume, a sample of 1.0 gives 0.8 * 0.35 = 0.28 rather than 0.175.
            if (part->layerParams != nullptr && ! (lp.patchVolume == part->layerParams->patchVolume))
            {
                part->scaledSum.left += lp.patchVolume * vl;
                part->scaledSum.right += lp.patchVolume * vr;
            }
            else
            {
                part->directSum.left += vl;
                part->directSum.right += vr;
            }
            // A voice ends once its key is up, no pedal holds it and its envelope is idle.
            if (! voice.gate && ! voice.sustained && envelope (1).getStage (v) == wavelorn::EnvelopeStage::idle)
                voice.active = false;
        }

    float L = 0.0f, R = 0.0f, S = 0.0f, T = 0.0f;
    const float cc7 = controllers.cc[7];

    // The dry mix leaves here, before the DC blocker and clip, which are then left to the effects
    // stage.
    if (original && stageMode == 1)
    {
        for (int p = 0; p < count; ++p)
        {
            auto* part = partSlots[p].load (std::memory_order_acquire);
            if (part->getState() != PartState::inUse || part->layerParams == nullptr)
                continue;
            const float g = cc7 * part->layerParams->patchVolume * 0.35f;
            L += context.volume * part->scaledSum.left + g * part->directSum.left;
            R += context.volume * part->scaledSum.right + g * part->directSum.right;
        }
        context.left[i] = L;
        context.right[i] = R;
        if (voiceStageTaps != nullptr)
        {
            static const int tapDestinations[numEffectModulations] = { 64, 65, 66, 63, 60, 61, 62 };
            const int w = partSlots[0].load (std::memory_order_acquire)->currentVoice;
            const bool sounding = w >= 0 && voices[w].active;
            for (int t = 0; t < 7; ++t)
                if (voiceStageTaps[t] != nullptr)
                    voiceStageTaps[t][i] = sounding ? voices[w].prevDest[tapDestinations[t]] : 0.0f;
        }
        return;
    }

    if (original && stageMode == 2)
    {
        auto* p0 = partSlots[0].load (std::memory_order_acquire);
        if (p0->layerParams != nullptr && effectsStageInput != nullptr)
        {
            p0->gain = cc7 * p0->layerParams->patchVolume * 0.35f;
            float a = effectsStageInput[0][i], b = effectsStageInput[1][i];
            float taps[7] = {};
            if (effectsStageTaps != nullptr)
                for (int t = 0; t < 7; ++t)
                    taps[t] = effectsStageTaps[t] != nullptr ? effectsStageTaps[t][i] : 0.0f;
            // currentTaps points at a local array, so it must be null again before this block
            // ends.
            currentTaps = taps;
            float modulation[numEffectModulations];
            effectModulation (*p0, modulation);
            p0->processEffects (true, a, b, modulation);
            currentTaps = nullptr;
            L = a;
            R = b;
        }
    }
    else
        for (int p = 0; p < count; ++p)
        {
            auto* part = partSlots[p].load (std::memory_order_acquire);
            if (part->getState() != PartState::inUse || part->layerParams == nullptr)
                continue;
            part->gain = cc7 * part->layerParams->patchVolume * 0.35f;
            float a = part->gain * part->directSum.left + context.volume * part->scaledSum.left;
            float b = part->gain * part->directSum.right + context.volume * part->scaledSum.right;
            float modulation[numEffectModulations];
            effectModulation (*part, modulation);
            part->processEffects (p == 0, a, b, modulation);
            if (part->fadeCounter > 0)
            {
                // The gain runs from 1 down to 1/fadeLength. At zero the part is retired, and
                // syncParts later makes it free.
                const float k = (float) part->fadeCounter / context.fadeLength;
                a *= k;
                b *= k;
                if (--part->fadeCounter == 0)
                {
                    part->layerId = -1;
                    part->setState (PartState::retired);
                }
            }
            // A slow average of the output. settleCount counts the samples in a row that stay
            // within 0.00001 of it, so a steady offset also counts as settled; maintainParts
            // compares the count with its limit.
            auto& sm = part->smoothed;
            sm.left += (a - sm.left) * 0.0005f;
            sm.right += (b - sm.right) * 0.0005f;
            if (std::abs (a - sm.left) < 0.00001f && std::abs (b - sm.right) < 0.00001f)
                part->settleCount =
                    part->settleCount < std::numeric_limits<int>::max() ? part->settleCount + 1 : part->settleCount;
            else
                part->settleCount = 0;
            // Without this a single NaN or infinity would stay in the average and the part could
            // never settle.
            if (! std::isfinite (sm.left) || ! std::isfinite (sm.right))
                sm = {};
            if (secondOutput != nullptr)
            {
                // The balance divides the signal between the outputs: at 0.25, three quarters go
                // to the main pair and one quarter to the second.
                const float w = part->layerParams->effects.secondOutputBalance;
                L += (1.0f - w) * a;
                R += (1.0f - w) * b;
                S += w * a;
                T += w * b;
            }
            else
            {
                L += a;
                R += b;
            }
        }

    const float c = original ? dcCoefficient : 0.9993f;
    auto outputStage = [this, c] (float x, int channel) {
        auto& st = dcState[channel];
        const float y = x - st[0] + c * st[1];
        if (! std::isfinite (y))
        {
            // A non-finite sample would stay in the blocker for good.
            st[0] = st[1] = 0.0f;
            return 0.0f;
        }
        st[0] = x;
        st[1] = y;
        return softClip (y);
    };
    L = outputStage (L, 0);
    R = outputStage (R, 1);
    if (secondOutput != nullptr)
    {
        // The second pair has blocker states of its own, and the balance below does not touch it.
        secondOutput[0][i] = outputStage (S, 2);
        secondOutput[1][i] = outputStage (T, 3);
    }
    const float bal = context.balance;
    if (bal != 0.0f)
    {
        // Balance lowers the opposite side and never boosts: at 0.5 the left is halved and the
        // right is held at 1.
        L *= juce::jlimit (0.0f, 1.0f, 1.0f - bal);
        R *= juce::jlimit (0.0f, 1.0f, 1.0f + bal);
    }
    context.left[i] = L;
    context.right[i] = R;
}

} // namespace brvl_wavelorn
