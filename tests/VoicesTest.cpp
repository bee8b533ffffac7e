/*
 * Drives VoiceLimiter, VoiceFade and a module's voice slots directly, with no audio host. The
 * limiter is fed note events and asked which voices are muted, then stepped through its gain
 * ramps; the fade is stepped the same way from its public arrays. For the slots, a small module
 * type sounds each slot at its own number, so a rendered sum tells which slots ran and how they
 * were weighted. Ramp and release tests run at 1000 Hz, where one call or sample is one
 * millisecond, so durations can be read as counts.
 */
#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

using brimvale::VoiceFade;
using brimvale::VoiceLimiter;

namespace
{
// Looks at all maxVoices voices, started or not. maxVoices minus this count is the number sounding
// only when every voice has had a note on.
int countMuted (const VoiceLimiter& limiter)
{
    int n = 0;
    for (int v = 0; v < maxVoices; ++v)
        n += limiter.isMuted (v) ? 1 : 0;
    return n;
}
} // namespace

TEST (VoiceLimiter, MutesReleasingVoicesBeforeHeldOnesOldestFirst)
{
    VoiceLimiter limiter;
    limiter.setVoiceCount (2);
    limiter.noteOn (0);
    limiter.noteOn (1);
    limiter.noteOn (2);
    // Three held voices against a limit of two: voice 0 carries the oldest note, so it gives way.
    EXPECT_TRUE (limiter.isMuted (0));
    EXPECT_FALSE (limiter.isMuted (1));
    EXPECT_FALSE (limiter.isMuted (2));

    limiter.noteOff (2);
    // Voice 2 is the newest, yet its release ranks it behind the held ones. Voices 0 and 1 then
    // fill the two places, which is why 0 comes back.
    EXPECT_TRUE (limiter.isMuted (2));
    EXPECT_FALSE (limiter.isMuted (0));
    EXPECT_FALSE (limiter.isMuted (1));

    // A voice released while muted stays muted.
    limiter.noteOff (2);
    // A limit of 24 has room for everyone, so a mute that remains comes from the release and not
    // from the limit. Resetting the voice lifts it.
    limiter.setVoiceCount (24);
    EXPECT_TRUE (limiter.isMuted (2));
    limiter.resetVoice (2);
    EXPECT_FALSE (limiter.isMuted (2));
}

TEST (VoiceLimiter, LimitIsHeldToOneThroughTwentyFour)
{
    // The first entry is written as std::pair so that the list's element type can be deduced; the
    // bare braces after it convert to that type.
    for (auto [requested, sounding] : { std::pair { -5, 1 }, { 0, 1 }, { 1, 1 }, { 13, 13 }, { 24, 24 }, { 1000, 24 } })
    {
        VoiceLimiter limiter;
        limiter.setVoiceCount (requested);
        for (int v = 0; v < maxVoices; ++v)
            limiter.noteOn (v);
        EXPECT_EQ (maxVoices - countMuted (limiter), sounding) << requested;
    }
}

TEST (VoiceLimiter, AllTwentyFourVoicesKeepTheirOwnState)
{
    VoiceLimiter limiter;
    // Starting downwards makes age run against the index: voice 23 is oldest, voice 0 newest. A
    // limiter that went by index instead of age would mute the wrong half at a limit of 12.
    for (int v = maxVoices; --v >= 0;) // newest stamp on voice 0
        limiter.noteOn (v);
    EXPECT_EQ (countMuted (limiter), 0);

    limiter.setVoiceCount (12);
    for (int v = 0; v < maxVoices; ++v)
        EXPECT_EQ (limiter.isMuted (v), v >= 12) << v;

    // Releasing voice 0 makes it the first to go; one more held voice returns.
    limiter.noteOff (0);
    EXPECT_TRUE (limiter.isMuted (0));
    // The total stays 12 with different members: voice 0 and voices 13 to 23, while the held
    // voices 1 to 12 sound.
    EXPECT_EQ (countMuted (limiter), 12);
    EXPECT_FALSE (limiter.isMuted (12));
    for (int v = 13; v < maxVoices; ++v)
        EXPECT_TRUE (limiter.isMuted (v)) << v;

    // Voice 1 is now the newest held voice, since voice 0 has been released, so it keeps the
    // single place.
    limiter.setVoiceCount (1);
    EXPECT_FALSE (limiter.isMuted (1));
    EXPECT_EQ (countMuted (limiter), maxVoices - 1);

    limiter.reset();
    EXPECT_EQ (countMuted (limiter), 0);
}

TEST (VoiceLimiter, GainRampsInFourMillisecondsPerVoice)
{
    VoiceLimiter limiter;
    limiter.setVoiceCount (1);
    limiter.noteOn (7);
    limiter.noteOn (9); // mutes 7
    ASSERT_TRUE (limiter.isMuted (7));

    const double rate = 1000.0; // 4 ms = 4 calls
    for (float expected : { 0.75f, 0.5f, 0.25f, 0.0f, 0.0f })
    {
        // Each call moves that voice's ramp one step of 1/4, so gain() has to be called once per
        // sample and voice. The second 0.0 shows the ramp stopping at the bottom, and voice 9
        // shows that ramps are not shared.
        EXPECT_FLOAT_EQ (limiter.gain (7, rate), expected);
        EXPECT_FLOAT_EQ (limiter.gain (9, rate), 1.0f);
    }
    // With 9 released and reset, 7 takes the one place again. Its ramp climbs from the 0 it had
    // reached, so the first call gives 0.25 and not a jump to 1.
    limiter.noteOff (9);
    limiter.resetVoice (9);
    limiter.setVoiceCount (1);
    EXPECT_FALSE (limiter.isMuted (7));
    EXPECT_FLOAT_EQ (limiter.gain (7, rate), 0.25f);
}

TEST (VoiceFade, EachVoiceRampsInThreeMilliseconds)
{
    VoiceFade fade;
    const double rate = 1000.0;
    fade.gates[5] = true;
    fade.levels[5] = 0.5f;
    for (float expected : { 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 1.0f })
    {
        // The result is ramp times level: 1/6, 1/3, 1/2 and then 1/2 again once the ramp is full.
        // The other voices keep level 1 but have closed gates, so they return exactly 0.
        EXPECT_NEAR (fade.next (5, false, 0.0f, rate), expected * 0.5f, 1.0e-6f);
        for (int v = 0; v < maxVoices; ++v)
            if (v != 5)
                EXPECT_EQ (fade.next (v, false, 0.0f, rate), 0.0f) << v;
    }
    fade.gates[5] = false;
    EXPECT_NEAR (fade.next (5, false, 0.0f, rate), 2.0f / 3.0f * 0.5f, 1.0e-6f);
    // With the flag true, the 0.8 passed in stands in for the ramp: 0.8 times level 0.5 gives 0.4,
    // although the ramp had just come down to 2/3.
    EXPECT_FLOAT_EQ (fade.next (5, true, 0.8f, rate), 0.4f);

    fade.reset();
    for (int v = 0; v < maxVoices; ++v)
    {
        EXPECT_EQ (fade.gains[v], 0.0f);
        EXPECT_FALSE (fade.gates[v]);
        // Levels go back to 1, not 0; a level of 0 would silence the voice's next fade.
        EXPECT_EQ (fade.levels[v], 1.0f);
    }
}

//==============================================================================
namespace
{
// A global note-taker whose slot s sounds at level s while its gate is held.
class SlotModule : public brimvale::SynthModule
{
public:
    void processVoice (int voice, const StereoFrame*, StereoFrame* out) override
    {
        ++calls;
        // Opposite signs on left and right make a swapped or merged channel show up in the sum.
        out[0] = voiceGate[voice] ? StereoFrame { (float) voice, -(float) voice } : StereoFrame {};
        for (int i = 1; i < getNumOutputFrames(); ++i)
            out[i] = { 1.0f, 1.0f };
    }
    void noteOff (int voice) override { ++noteOffs[voice]; }
    void resetVoice (int voice) override { ++resets[voice]; }
    double getReleaseSeconds() const override { return 0.01; }
    bool sumsVoicesAtFullLevel() const override { return fullLevel; }

    // Sets the slot's state by hand, without the note handling. The slot must be free:
    // heldSlotCount goes up on every call, so starting a slot twice would count it twice.
    void startSlot (int slot, float velocity)
    {
        voiceInUse[slot] = voiceGate[slot] = true;
        voiceVelocity[slot] = velocity;
        voiceSilence[slot] = 0;
        ++heldSlotCount;
    }

    bool fullLevel = false;
    int calls = 0;
    int noteOffs[maxVoices] = {};
    int resets[maxVoices] = {};
};
} // namespace

TEST (VoiceSlots, SlotsOneToTwentyThreeAreSummedByVelocity)
{
    brimvale::test::SingleTypeRegistry<SlotModule> types (brimvale::test::makeInfo ("osc.slots", 0, 1));
    auto m = types.create();
    m->prepare (1000.0);

    float expectedWeighted = 0.0f, expectedFull = 0.0f;
    for (int slot = 0; slot < maxVoices; ++slot)
    {
        m->startSlot (slot, 0.5f);
        if (slot > 0)
        {
            expectedWeighted += (float) slot * 0.5f;
            expectedFull += (float) slot;
        }
    }

    StereoFrame out[1];
    m->renderVoiceSlots (nullptr, out);
    // Slot 0 sounds at level 0, so the sum could not show whether it was rendered; the call count
    // does. Slots 1 to 23 add up to 276, or 138 at velocity 0.5.
    EXPECT_EQ (m->calls, maxVoices - 1); // slot 0 is never a voice slot
    EXPECT_FLOAT_EQ (out[0].left, expectedWeighted);
    EXPECT_FLOAT_EQ (out[0].right, -expectedWeighted);

    m->fullLevel = true;
    m->renderVoiceSlots (nullptr, out);
    EXPECT_FLOAT_EQ (out[0].left, expectedFull);
}

TEST (VoiceSlots, ReleasedSlotIsFreedAfterItsTailAndSilence)
{
    brimvale::test::SingleTypeRegistry<SlotModule> types (brimvale::test::makeInfo ("osc.slots", 0, 1));
    auto m = types.create();
    m->prepare (1000.0);
    m->startSlot (4, 1.0f);
    m->startSlot (9, 1.0f);
    m->moduleVoice[2] = 4;

    // The argument is an index into moduleVoice, not a slot: entry 2 leads to slot 4. The entry is
    // set to -1, which makes the second call do nothing.
    m->releaseMappedVoice (2);
    EXPECT_EQ (m->moduleVoice[2], -1);
    EXPECT_FALSE (m->voiceGate[4]);
    // The type's own 10 ms release plus 50 ms, so 60 samples at this rate.
    EXPECT_DOUBLE_EQ (m->releaseTimer[4], 0.01 + 0.05);
    EXPECT_EQ (m->noteOffs[4], 1);
    m->releaseMappedVoice (2); // already released: nothing
    EXPECT_EQ (m->noteOffs[4], 1);

    // Silence must last more than 50 ms (50 samples here) after the 60 ms tail.
    StereoFrame out[1];
    int rendered = 0;
    // The closed gate makes slot 4 silent from the first sample, so its silence is counted during
    // the tail and is already long enough when the timer ends. The cap of 1000 stops the loop if
    // the slot is never freed.
    while (m->voiceInUse[4] && rendered < 1000)
    {
        m->renderVoiceSlots (nullptr, out);
        ++rendered;
    }
    EXPECT_FALSE (m->voiceInUse[4]);
    EXPECT_GE (rendered, 60); // the 60 ms countdown lands on 0 within a sample's rounding
    EXPECT_LE (rendered, 61);
    EXPECT_EQ (m->resets[4], 1);
    EXPECT_EQ (m->heldSlotCount, 1);
    EXPECT_TRUE (m->voiceInUse[9]);
    EXPECT_EQ (m->resets[9], 0);
    EXPECT_FLOAT_EQ (out[0].left, 9.0f);

    m->clearVoiceSlots();
    EXPECT_EQ (m->heldSlotCount, 0);
    for (int v = 0; v < maxVoices; ++v)
    {
        EXPECT_FALSE (m->voiceInUse[v]);
        EXPECT_EQ (m->moduleVoice[v], -1);
    }
}

TEST (VoiceSlots, TypeWithMoreOutputsThanTheSlotBufferStaysSilent)
{
    brimvale::test::SingleTypeRegistry<SlotModule> types (brimvale::test::makeInfo ("osc.wide", 0, 70));
    auto m = types.create();
    m->prepare (1000.0);
    m->startSlot (3, 1.0f);

    // Filling the buffer with 5 shows that the render writes zeros itself rather than leaving the
    // caller's samples in place.
    std::vector<StereoFrame> out (70, StereoFrame { 5.0f, 5.0f });
    m->renderVoiceSlots (nullptr, out.data());
    EXPECT_EQ (m->calls, 0);
    for (auto& f : out)
        EXPECT_EQ (f.left, 0.0f);
}
