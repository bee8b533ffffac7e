/*
 * Connects host parameters to plain fields once, then copies their values across in one flat pass.
 * bindParameters looks up each id and stores the address of its atomic beside the address of an
 * int or bool field; refreshRecord walks that list and sends the int values through recordInt. The
 * list holds only raw addresses, so the tree and the record must both outlive it, and the record
 * must stay where it is. Binding has to come before the first refresh.
 */
#include "hosted/gullwind/engine/ParameterRecord.h"

#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/ParameterLayout.h"

#include <cmath>

namespace brvl_gullwind::gwnd
{
int recordInt (float value) noexcept
{
    // This test has to come first: fmin and fmax return the other operand when one is NaN, so NaN
    // would otherwise come out as 1000000000.
    if (! std::isfinite (value))
        return 0;
    // The limits keep the rounded result inside a 32-bit int, and 1.0e9 is exact in float. For
    // example 2.5 gives 3, -2.5 gives -3 and 5.0e9 gives 1000000000.
    const float limited = std::fmax (-1.0e9f, std::fmin (value, 1.0e9f));
    return (int) std::lround (limited);
}

void refreshRecord (const std::vector<ParameterBinding>& bindings) noexcept
{
    for (const auto& b : bindings)
    {
        // Relaxed order makes each load whole but sets no order between parameters, so one pass
        // may mix values from before and after a change that touches several of them.
        const float v = b.source->load (std::memory_order_relaxed);
        // A binding has exactly one destination set; the int branch relies on this and does not
        // test its pointer.
        if (b.boolDestination != nullptr)
            *b.boolDestination = v > 0.5f;
        else
            *b.intDestination = recordInt (v);
    }
}

std::vector<ParameterBinding> bindParameters (juce::AudioProcessorValueTreeState& tree, ParameterRecord& r)
{
    std::vector<ParameterBinding> list;
    // One binding per host parameter: 17 + 2 x 68 + 9 + 3 x 8 + 2 x 9 + 4 = 208, so the list does
    // not reallocate while it is filled.
    list.reserve (numParameters);
    auto source = [&] (const juce::String& id) -> const std::atomic<float>* {
        auto* raw = tree.getRawParameterValue (id);
        jassert (raw != nullptr); // every id here is one of the layout's
        return raw;
    };
    // Where assertions are compiled out, the null test alone skips a missing id; its field then
    // keeps the value it had, since no binding writes it.
    auto bindInt = [&] (const juce::String& id, int& field) {
        if (auto* raw = source (id))
            list.push_back ({ raw, &field, nullptr });
    };
    auto bindBool = [&] (const juce::String& id, bool& field) {
        if (auto* raw = source (id))
            list.push_back ({ raw, nullptr, &field });
    };

    bindInt ("mode", r.mode);
    bindInt ("voiceMode", r.voiceMode);
    bindInt ("porta", r.porta);
    bindInt ("bend", r.bend);
    bindInt ("volume", r.volume);
    bindBool ("legato", r.legato);
    bindBool ("hold", r.hold);
    bindInt ("pegStart", r.pegStart);
    bindInt ("pegAttack", r.pegAttack);
    bindInt ("pegRelease", r.pegRelease);
    bindInt ("pegAttackT", r.pegAttackT);
    bindInt ("pegDecayT", r.pegDecayT);
    bindInt ("pegReleaseT", r.pegReleaseT);
    bindInt ("rtCutoff", r.rtCutoff);
    bindInt ("rtReso", r.rtReso);
    bindInt ("rtEgInt", r.rtEgInt);
    bindInt ("rtRelease", r.rtRelease);

    for (int layer = 0; layer < 2; ++layer)
    {
        auto& l = r.layers[layer];
        auto li = [&] (const char* name, int& field) { bindInt (layerParamId (layer, name), field); };
        auto lb = [&] (const char* name, bool& field) { bindBool (layerParamId (layer, name), field); };
        li ("hiWave", l.hiWave);
        li ("loWave", l.loWave);
        li ("velSw", l.velSw);
        lb ("hiRev", l.hiRev);
        lb ("hiOfs", l.hiOfs);
        li ("hiLvl", l.hiLvl);
        lb ("loRev", l.loRev);
        lb ("loOfs", l.loOfs);
        li ("loLvl", l.loLvl);
        li ("octave", l.octave);
        li ("transpose", l.transpose);
        li ("tune", l.tune);
        li ("delay", l.delay);
        li ("pSlope", l.pSlope);
        li ("velLo", l.velLo);
        li ("velHi", l.velHi);
        li ("pegInt", l.pegInt);
        li ("l1Pitch", l.l1Pitch);
        li ("l2Pitch", l.l2Pitch);
        li ("fType", l.fType);
        li ("fA", l.fA);
        li ("fRes", l.fRes);
        li ("fB", l.fB);
        li ("fTrim", l.fTrim);
        li ("fKt", l.fKt);
        li ("fEgA", l.fEgA);
        li ("fEgB", l.fEgB);
        li ("fVelA", l.fVelA);
        li ("fL1A", l.fL1A);
        li ("fL2A", l.fL2A);
        li ("fegStart", l.fegStart);
        li ("fegAttack", l.fegAttack);
        li ("fegBreak", l.fegBreak);
        li ("fegSustain", l.fegSustain);
        li ("fegRelease", l.fegRelease);
        li ("fegAttackT", l.fegAttackT);
        li ("fegDecayT", l.fegDecayT);
        li ("fegSlopeT", l.fegSlopeT);
        li ("fegReleaseT", l.fegReleaseT);
        li ("aegStart", l.aegStart);
        li ("aegAttack", l.aegAttack);
        li ("aegBreak", l.aegBreak);
        li ("aegSustain", l.aegSustain);
        li ("aegAttackT", l.aegAttackT);
        li ("aegDecayT", l.aegDecayT);
        li ("aegSlopeT", l.aegSlopeT);
        li ("aegReleaseT", l.aegReleaseT);
        li ("aLvl", l.aLvl);
        li ("aPan", l.aPan);
        li ("aVel", l.aVel);
        li ("aL1", l.aL1);
        li ("aL2", l.aL2);
        for (int k = 0; k < 2; ++k)
        {
            // k counts from 0 here, as an index into the record, whereas LayerWriter::lfo takes 1
            // or 2.
            auto& lfo = l.lfo[k];
            bindInt (lfoParamId (layer, k, "Wave"), lfo.wave);
            bindInt (lfoParamId (layer, k, "Freq"), lfo.freq);
            bindBool (lfoParamId (layer, k, "Sync"), lfo.sync);
            bindInt (lfoParamId (layer, k, "Div"), lfo.div);
            bindBool (lfoParamId (layer, k, "Key"), lfo.key);
            bindInt (lfoParamId (layer, k, "Fade"), lfo.fade);
            bindInt (lfoParamId (layer, k, "Delay"), lfo.delay);
            bindInt (lfoParamId (layer, k, "Ofs"), lfo.ofs);
        }
    }

    bindBool ("arpOn", r.arpOn);
    bindInt ("arpPat", r.arpPat);
    bindInt ("arpRes", r.arpRes);
    bindInt ("arpOct", r.arpOct);
    bindInt ("arpGate", r.arpGate);
    bindInt ("arpVel", r.arpVel);
    bindInt ("arpSwing", r.arpSwing);
    bindBool ("arpLatch", r.arpLatch);
    bindInt ("arpTempo", r.arpTempo);

    const auto& prefixes = getEffectSlotPrefixes();
    for (int s = 0; s < numEffectSlots; ++s)
    {
        auto& slot = r.slots[s];
        // The prefix order must match the slot order: s = 3 with m = 0 binds mfx1_p1 to
        // slots[3].p[0].
        const auto& prefix = prefixes[s];
        bindInt (prefix + "_type", slot.type);
        bindBool (prefix + "_on", slot.on);
        for (int m = 0; m < 5; ++m)
            bindInt (prefix + "_p" + juce::String (m + 1), slot.p[m]);
        if (s < numInsertSlots)
        {
            bindInt (prefix + "_mix", slot.mix);
            // No binding covers these two fields, so the zeros survive each refresh.
            slot.send = slot.ret = 0;
        }
        else
        {
            bindInt (prefix + "_send", slot.send);
            bindInt (prefix + "_ret", slot.ret);
            // Also written once: replacing the record's contents with a fresh one after binding
            // would lose this 100, and no refresh would bring it back.
            slot.mix = 100; // a send always runs fully wet
        }
    }

    bindInt ("eqLo", r.eqLo);
    bindInt ("eqMid", r.eqMid);
    bindInt ("eqMidHz", r.eqMidHz);
    bindInt ("eqHi", r.eqHi);
    return list;
}
} // namespace brvl_gullwind::gwnd
