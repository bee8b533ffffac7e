#pragma once

// A song workspace prepared at 48 kHz with a play head of a chosen tempo,
// and small helpers to play blocks and read what the note feeds were given.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/pomerill/engine/FixedTempoHead.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace brimvale::test
{
struct PomerillRig
{
    explicit PomerillRig (double tempo = 120.0, int block = 512)
    {
        head.tempo = tempo;
        processor = std::make_unique<brvl_pomerill::PomerillProcessor>();
        processor->setPlayHead (&head);
        processor->setRateAndBufferSizeDetails (48000.0, block);
        processor->prepareToPlay (48000.0, block);
        buffer.setSize (2, block);
    }

    ~PomerillRig()
    {
        if (processor != nullptr)
            processor->setPlayHead (nullptr);
    }

    // One block; returns the note-ons the slot's feed was given in it.
    int playBlock (int slot = 1, juce::MidiBuffer* midi = nullptr)
    {
        juce::MidiBuffer none;
        buffer.clear();
        processor->processBlock (buffer, midi != nullptr ? *midi : none);
        return noteOnsOf (slot);
    }

    int noteOnsOf (int slot) const
    {
        auto* feed = processor->feeds[(size_t) slot].load();
        int ons = 0;
        if (feed != nullptr)
            for (int i = 0; i < feed->eventCount; ++i)
                ons += feed->events[i].on ? 1 : 0;
        return ons;
    }

    // The next `samples` of output, left side.
    std::vector<float> play (int samples)
    {
        std::vector<float> out;
        while ((int) out.size() < samples)
        {
            playBlock();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        }
        out.resize ((size_t) samples);
        return out;
    }

    brvl_pomerill::FixedTempoHead head;
    std::unique_ptr<brvl_pomerill::PomerillProcessor> processor;
    juce::AudioBuffer<float> buffer;
};

// The workspace a hosted card of the patch carries, or null.
inline brvl_pomerill::PomerillProcessor* workspaceOf (BrimvaleZuzaderAudioProcessor& p, int card)
{
    auto* instance = p.findModule (card);
    auto* hosted = instance != nullptr ? dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) : nullptr;
    return hosted != nullptr ? dynamic_cast<brvl_pomerill::PomerillProcessor*> (hosted->getHostedProcessor().get()) : nullptr;
}

// A patch of one workspace card wired into the output; the card's id.
inline int addWorkspaceCard (BrimvaleZuzaderAudioProcessor& patch)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    const int card = patch.addModule ("plugin.pomerillgui", 60, 60);
    const int out = patch.addModule ("io.audioOut", 1500, 60);
    patch.addCable (card, "audioOut", out, "audioIn");
    return card;
}

// A clip of pattern `pattern` on row 1.
inline brvl_pomerill::Clip patternClip (double start, double length, int pattern = 1, double offset = 0.0)
{
    brvl_pomerill::Clip c;
    c.start = start;
    c.length = length;
    c.pattern = pattern;
    c.offset = offset;
    return c;
}

// An Oscillator in slot 1 and a 16-beat clip of a pattern holding one A4.
inline bool giveOneA4Song (brvl_pomerill::PomerillProcessor& p)
{
    if (! p.loadSynth (1, "osc.basic"))
        return false;
    p.song.patterns[1].notes = { { 0.0, 1.0, 69, 0.8f } };
    p.song.clips.push_back (patternClip (0.0, 16.0));
    p.publishSong();
    return true;
}
} // namespace brimvale::test
