// What every hosted sub-instrument owes the patch, walked over the registry:
// its state read by a fresh instance saves the same bytes again, and a state
// that is damaged or foreign leaves the sound that was there. The nested
// instance's example plays the A4 through the strict render.

#include "CardRenderSupport.h"
#include "HostedStateWalk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using brimvale::test::stateOf;

// Moves every third parameter off its default, so a reload that dropped
// values would show.
void moveSomeParameters (juce::AudioProcessor& p)
{
    const auto& parameters = p.getParameters();
    for (int i = 0; i < parameters.size(); i += 3)
    {
        auto* parameter = parameters[i];
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.75f : 0.25f);
    }
}

std::vector<float> parameterValues (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// A few blocks with a note held, so a state restore has engines to disturb.
bool playsFinite (juce::AudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumOutputChannels()), 32);
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < 32; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
    }
    return true;
}
} // namespace

TEST (HostedChecklist, EveryStateReloadsBitExactIntoAFreshInstance)
{
    int checked = 0;
    brimvale::test::forEveryHostedProcessor ([&] (const juce::String& id, juce::AudioProcessor& reference) {
        SCOPED_TRACE (id.toStdString());
        moveSomeParameters (reference);
        const auto saved = stateOf (reference);
        ASSERT_GT (saved.getSize(), 0u);

        auto fresh = brimvale::plugins::createHostedProcessor (id, 48000.0);
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_TRUE (stateOf (*fresh) == saved) << "the reload saves other bytes";
        EXPECT_TRUE (playsFinite (*fresh));
        ++checked;
    });
    EXPECT_GE (checked, 40) << "every sub-instrument was walked";
}

// The parameters are the sound that was there. (The bytes of the next save
// may differ: an instance may keep a state it could not apply, to hand it
// back unchanged, or carry a foreign root's attributes.)
TEST (HostedChecklist, DamagedAndForeignStatesLeaveTheSoundThatWasThere)
{
    // A state without any header of its own: whatever bytes come are read as
    // its values, so there is no damage to tell.
    const juce::StringArray bareValueStates { "tugwave" };
    // States whose tree is taken whatever its root: a readable foreign
    // document is a state to them (their own tests say what it plays).
    const juce::StringArray anyRootStates { "rilleq", "binwise", "binsqueeze", "voxmire" };
    int checked = 0;
    brimvale::test::forEveryHostedProcessor ([&] (const juce::String& id, juce::AudioProcessor& p) {
        if (bareValueStates.contains (id))
            return;
        SCOPED_TRACE (id.toStdString());
        moveSomeParameters (p);
        const auto before = stateOf (p);
        // The sound as a restore of that state gives it (a value saved as
        // text may come back a rounding away from the one moved to).
        p.setStateInformation (before.getData(), (int) before.getSize());
        const auto values = parameterValues (p);

        // The instrument's own state cut short, a few bytes of it, a state of
        // another form altogether, and bytes that are no state at all.
        juce::MemoryBlock cut (before.getData(), before.getSize() / 2);
        juce::MemoryBlock head (before.getData(), juce::jmin<size_t> (before.getSize(), 9));
        const juce::String foreignText ("<NotThisInstrument version=\"1\"><PARAM id=\"x\" value=\"nan\"/></NotThisInstrument>");
        juce::MemoryBlock foreignBinary;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (foreignText), foreignBinary);
        juce::MemoryBlock noise (1500);
        juce::Random random (7);
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);
        const struct
        {
            const char* what;
            juce::MemoryBlock bytes;
        } cases[] = {
            { "cut in half", cut },
            { "its first bytes", head },
            { "foreign XML text", juce::MemoryBlock (foreignText.toRawUTF8(), foreignText.getNumBytesAsUTF8()) },
            { "foreign binary XML", foreignBinary },
            { "noise", noise },
        };
        for (const auto& c : cases)
        {
            if (anyRootStates.contains (id) && juce::String (c.what) == "foreign binary XML")
                continue;
            p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
            EXPECT_EQ (parameterValues (p), values) << c.what << " changed the sound";
            p.setStateInformation (before.getData(), (int) before.getSize());
        }
        EXPECT_TRUE (playsFinite (p));
        ++checked;
    });
    EXPECT_GE (checked, 40) << "every sub-instrument was walked";
}

TEST (HostedChecklist, TheNestedInstanceExamplePlaysA4At440Hz)
{
    brimvale::test::expectExamplePlaysA4 ("brimvale-card", "plugin.brimvale", 2.0, 1.0, 1.5, 1.0e-3f);
}
