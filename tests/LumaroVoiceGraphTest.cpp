// A whole Lumaro voice: the synth voice handler's producers through its
// filters into the voice output.

#include "LumaroOscillatorRig.h"
#include "LumaroProducerRig.h"
#include "hosted/lumaro/engine/FilterModules.h"
#include "hosted/lumaro/engine/OscillatorModule.h"
#include "hosted/lumaro/engine/Producers.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brvl_lumaro::rozoz;

namespace
{
struct VoiceGraph
{
    // Members are built in this order and destroyed in reverse. The handler's constructor takes
    // tempo.output(), so tempo has to exist first, and all four sources outlive the handler they
    // are plugged into.
    cr::Value tempo { 2.0f }, polyphony { 8.0f }, priority { 4.0f }, override_ { 0.0f };
    SynthVoiceHandler handler { tempo.output() };

    VoiceGraph()
    {
        handler.plug (polyphony.output(), VoiceHandler::kPolyphony);
        handler.plug (priority.output(), VoiceHandler::kVoicePriority);
        handler.plug (override_.output(), VoiceHandler::kVoiceOverride);
        handler.setSampleRate (44100);
        handler.init();
        auto* producers = static_cast<ProducersModule*> (handler.getProducers());
        LumaroTest::loadSaw (*static_cast<OscillatorModule*> (producers->getOscillator (0))->getWavetable());
    }
    // Returns blocks * 128 samples of lane 0 only: 200 blocks give 25600 samples, about 0.58 s at
    // 44.1 kHz. Start the note before calling.
    std::vector<float> play (int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            handler.process (128);
            for (int i = 0; i < 128; ++i)
                out.push_back (handler.getVoiceOutput()->buffer[i][0]);
        }
        return out;
    }
};
} // namespace

TEST (LumaroVoiceGraph, TheDefaultPatchPlaysOscillatorOneAtTheNotesPitch)
{
    VoiceGraph graph;
    graph.handler.noteOn (69, 1.0f, 0, 0);
    const auto out = graph.play (200);
    EXPECT_NEAR (LumaroTest::risingFrequency (out, 44100.0), 440.0, 1.0);
    float peak = 0.0f;
    // The first 8192 samples (64 blocks, about 186 ms) are left out, so a click or transient at
    // the note's start cannot supply the peak.
    for (size_t i = 8192; i < out.size(); ++i)
        peak = std::max (peak, std::abs (out[i]));
    EXPECT_GT (peak, 0.1f);
}

TEST (LumaroVoiceGraph, FilterOneOnALowCutoffDarkensTheVoice)
{
    // Both graphs play the same note and differ only in the three filter controls set below, so a
    // drop in energy comes from the filter.
    VoiceGraph open, closed;
    auto controls = closed.handler.getControls();
    controls["filter_1_on"]->set (1.0f);
    controls["filter_1_cutoff"]->set (30.0f);
    controls["filter_1_resonance"]->set (0.0f);
    open.handler.noteOn (69, 1.0f, 0, 0);
    closed.handler.noteOn (69, 1.0f, 0, 0);
    auto energy = [] (const std::vector<float>& x) {
        double e = 0;
        // Of the 100 * 128 = 12800 samples played, the last 4608 are summed, past the start of the
        // note.
        for (size_t i = 8192; i < x.size(); ++i)
            e += (double) x[i] * x[i];
        return e;
    };
    const double a = energy (open.play (100)), b = energy (closed.play (100));
    EXPECT_GT (a, 0.0);
    // A twentieth of the energy is about 13 dB less.
    EXPECT_LT (b, 0.05 * a);
}
