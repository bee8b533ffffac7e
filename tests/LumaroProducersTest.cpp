// Lumaro's producers: the order of cross-modulating oscillators, the four
// buses, switching producers off, and the sample module's wiring.

#include "LumaroProducerRig.h"
#include "hosted/lumaro/engine/OscillatorModule.h"
#include "hosted/lumaro/engine/Producers.h"
#include "hosted/lumaro/engine/SampleSource.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brvl_lumaro::rozoz;

namespace
{
// Stands in for an oscillator module: writes its number + 1 into both
// outputs and records the order in which the oscillators ran.
struct ConstantVoice : Processor
{
    // No inputs and two outputs. The log is a shared pointer, so a clone appends to the same list
    // as its source.
    ConstantVoice (float v, std::shared_ptr<std::vector<float>> log) : Processor (0, 2), value (v), order (std::move (log)) {}
    Processor* clone() const override { return new ConstantVoice (*this); }
    void process (int n) override
    {
        // The value doubles as the oscillator's number in the log: an entry of 2 means that
        // oscillator 2 ran.
        order->push_back (value);
        for (int o = 0; o < 2; ++o)
            for (int i = 0; i < n; ++i)
                outputBuffer (o)[i] = value;
    }
    float value;
    std::shared_ptr<std::vector<float>> order;
};

// Wraps one ConstantVoice in the interface that the producers expect, and keeps the pointers it is
// handed so that a test can compare them.
struct TestOscillator : ProducerModule
{
    TestOscillator (const std::string& p, float v, std::shared_ptr<std::vector<float>> log)
        : ProducerModule (4, 2), prefix (p), voice (new ConstantVoice (v, std::move (log)))
    {
    }
    Processor* clone() const override { return new TestOscillator (*this); }
    void init() override
    {
        // The prefix makes the control names unique: "osc_1" gives "osc_1_on" and
        // "osc_1_distortion_type", the names that the tests set.
        onControl = makeControlValue (prefix + "_on", false, false);
        type = makeControlValue (prefix + "_distortion_type", false, false);
        // The module's outputs become the voice's own, so whoever reads output (0) or output (1)
        // sees what the voice wrote, without a copy.
        replaceOutput (voice->output (0), 0);
        replaceOutput (voice->output (1), 1);
        addProcessor (voice);
        SynthModule::init();
    }
    Value* getDistortionTypeControl() const override { return type; }
    void linkModulators (const Output* a, const Output* b, const Output* s) override
    {
        // Nothing is read through these pointers. They only record which outputs the producers
        // linked.
        first = a;
        second = b;
        sampleSource = s;
    }
    std::string prefix;
    ConstantVoice* voice;
    Value* type = nullptr;
    const Output *first = nullptr, *second = nullptr, *sampleSource = nullptr;
};

// Owns a complete set of producers built on test oscillators. The members order, oscillators and
// made stand before producers because the factory lambda uses them and members are constructed in
// declaration order.
struct ProducersRig
{
    ProducersRig()
        : producers ([this] (const std::string& prefix) {
              // The value is made + 1, taken before made is advanced below: the first oscillator
              // is stored at index 0 and writes 1, the third at index 2 and writes 3.
              auto* o = new TestOscillator (prefix, (float) (made + 1), order);
              oscillators[made++] = o;
              return o;
          })
    {
        producers.plug (&resetSource, ProducersModule::kReset);
        producers.setSampleRate (44100);
        producers.init();
        // Fetched after init(), since the oscillators create their controls there.
        controls = producers.getControls();
        for (const char* name : { "osc_1_on", "osc_2_on", "osc_3_on" })
            set (name, 1.0f);
        // With the sample off, only the constant oscillator values can reach the buses.
        set ("sample_on", 0.0f);
    }
    void set (const std::string& name, float v)
    {
        // The lookup comes first because operator[] would add an empty entry for an unknown name.
        // A failure leaves only this helper, and the calling test goes on.
        ASSERT_TRUE (controls.count (name)) << name;
        controls[name]->set (v);
    }
    float bus (int b, int i = 0) const { return producers.output (b)->buffer[i][0]; }

    std::shared_ptr<std::vector<float>> order = std::make_shared<std::vector<float>>();
    TestOscillator* oscillators[3] = {};
    int made = 0;
    ProducersModule producers;
    Output resetSource { 1 };
    ControlMap controls;
};
} // namespace

TEST (LumaroProducers, ModulatingOscillatorsRunAfterTheirSources)
{
    ProducersRig rig;
    // These compare addresses, not samples. Each oscillator is linked to the other two, so
    // oscillator 1 has oscillator 2 as its first source and oscillator 3 has oscillator 2 as its
    // second.
    EXPECT_EQ (rig.oscillators[0]->first, rig.oscillators[1]->output (0));
    EXPECT_EQ (rig.oscillators[1]->first, rig.oscillators[0]->output (0));
    EXPECT_EQ (rig.oscillators[2]->second, rig.oscillators[1]->output (0));
    EXPECT_EQ (rig.oscillators[0]->sampleSource, rig.producers.getSampleModule()->output (0));

    rig.set ("osc_1_distortion_type", 7.0f); // FM from oscillator 2
    rig.producers.process (64);
    // Oscillator 1 reads oscillator 2, so 2 has to come before 1 in the log, or 1 would be
    // modulated by the previous block.
    EXPECT_EQ (*rig.order, (std::vector<float> { 2.0f, 3.0f, 1.0f }));
    // One bit per oscillator: 1 + 2 + 4 = 7 means that all three ran.
    EXPECT_EQ (rig.producers.getLastRunMask(), 7);
}

TEST (LumaroProducers, OscillatorsModulatingEachOtherAreSilentForTheBlock)
{
    ProducersRig rig;
    rig.producers.process (64); // every buffer holds audio now
    rig.set ("osc_1_distortion_type", 7.0f);  // reads oscillator 2
    rig.set ("osc_2_distortion_type", 10.0f); // RM from oscillator 1
    // Drops the three entries of the first block, so the log shows only the block with the loop in
    // it.
    rig.order->clear();
    rig.producers.process (64);
    EXPECT_EQ (*rig.order, (std::vector<float> { 3.0f }));
    // Only the third bit is set, which is oscillator 3, the one outside the loop.
    EXPECT_EQ (rig.producers.getLastRunMask(), 4);
    for (int o : { 0, 1 })
        for (int i = 0; i < 64; ++i)
        {
            // The first block left 1 and 2 in these buffers, so zeros prove that they were cleared
            // and not merely skipped.
            ASSERT_EQ (rig.oscillators[o]->output (0)->buffer[i][0], 0.0f);
            ASSERT_EQ (rig.oscillators[o]->output (1)->buffer[i][0], 0.0f);
        }
    EXPECT_EQ (rig.oscillators[2]->output (1)->buffer[10][0], 3.0f);
}

TEST (LumaroProducers, DestinationsFillTheBuses)
{
    ProducersRig rig;
    Value filter1On (1.0f, true), filter2On (1.0f, true);
    rig.producers.setFilterOnControls (&filter1On, &filter2On);
    struct Case
    {
        float destination, f1, f2;
        float buses[4];
    };
    // Oscillator 1 alone (value 1) with the others switched off.
    rig.set ("osc_2_on", 0.0f);
    rig.set ("osc_3_on", 0.0f);
    // Each row is destination, filter 1 on, filter 2 on, then the expected buses. Destination 0
    // fills bus 0, and bus 2 as well when filter 1 is off; destination 1 does the same with bus 1
    // and filter 2. Destination 2 fills both, and adds bus 2 only when both filters are off, once
    // and not twice, hence 1. Destination 5 fills none.
    const Case cases[] = {
        { 0, 1, 1, { 1, 0, 0, 0 } }, { 0, 0, 1, { 1, 0, 1, 0 } }, { 1, 1, 1, { 0, 1, 0, 0 } },
        { 1, 1, 0, { 0, 1, 1, 0 } }, { 2, 1, 0, { 1, 1, 0, 0 } }, { 2, 0, 0, { 1, 1, 1, 0 } },
        { 3, 1, 1, { 0, 0, 1, 0 } }, { 4, 0, 0, { 0, 0, 0, 1 } }, { 5, 1, 1, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        rig.set ("osc_1_destination", c.destination);
        filter1On.set (c.f1);
        filter2On.set (c.f2);
        rig.producers.process (32);
        // Index 31 is the last sample of the block. The rows share one rig, so the zeros also show
        // that nothing is left from the row before.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (rig.bus (b, 31), c.buses[b]) << "destination " << c.destination << " bus " << b;
    }
}

TEST (LumaroProducers, SwitchingAProducerOffClearsItsOutputsOnce)
{
    ProducersRig rig;
    rig.producers.process (64);
    rig.set ("osc_3_on", 0.0f);
    rig.producers.process (64);
    EXPECT_EQ (rig.oscillators[2]->output (1)->buffer[5][0], 0.0f);
    // Later blocks leave the buffers alone.
    rig.oscillators[2]->output (1)->buffer[5] = 9.0f;
    rig.producers.process (64);
    // The 9 is a marker: another clear would leave 0 here and a running voice would leave 3.
    EXPECT_EQ (rig.oscillators[2]->output (1)->buffer[5][0], 9.0f);
}

TEST (LumaroProducers, TheSampleModuleMakesItsControlsAndPlays)
{
    // The list of unknown names is shared by the whole program, so it is emptied before the rig is
    // built. Whatever it holds afterwards came from building this rig.
    brvl_lumaro::Parameters::clearUnknownLookups();
    ProducersRig rig;
    EXPECT_TRUE (brvl_lumaro::Parameters::unknownLookups().empty());
    for (const char* name : { "sample_random_phase", "sample_loop", "sample_bounce", "sample_keytrack", "sample_level",
                              "sample_transpose_quantize", "sample_transpose", "sample_tune", "sample_pan",
                              "sample_destination", "osc_3_destination" })
        EXPECT_EQ (rig.controls.count (name), 1u) << name;
    EXPECT_FLOAT_EQ (rig.controls["sample_destination"]->getValue()[0], 3.0f);
    // Leaves the sample as the only producer that can put sound on a bus.
    for (const char* name : { "osc_1_on", "osc_2_on", "osc_3_on" })
        rig.set (name, 0.0f);
    rig.set ("sample_on", 1.0f);
    rig.resetSource.triggerValue = 2.0f;
    rig.producers.process (128);
    // The reset lasts for one block. Left set, it would be seen again in each block measured
    // below.
    rig.resetSource.triggerValue = 0.0f;
    double energy = 0;
    for (int b = 0; b < 4; ++b)
    {
        rig.producers.process (128);
        for (int i = 0; i < 128; ++i)
            energy += std::abs (rig.bus (ProducersModule::kEffectsBus, i));
    }
    // The sum covers 4 x 128 = 512 samples, so 10 asks for a mean level of only about 0.02.
    EXPECT_GT (energy, 10.0); // the default second of noise
    rig.set ("sample_on", 0.0f);
    rig.producers.process (128);
    // Switching off must also zero the source's position output, not just the audio.
    EXPECT_EQ (rig.producers.getSampleModule()->getSource()->getPositionOutput()->buffer[0][0], 0.0f);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (rig.bus (ProducersModule::kEffectsBus, i), 0.0f);
}

// The real oscillator modules: every control is in the parameter table, a
// held note sounds, and two oscillators modulating each other fall silent
// for the block while the third plays on.
TEST (LumaroProducers, OscillatorModulesThatModulateEachOtherAreSilent)
{
    brvl_lumaro::Parameters::clearUnknownLookups();
    ProducersModule producers (&makeOscillatorModule);
    Output resetSource { 1 }, retrigger { 1 };
    // Only the first two lanes are active, matching the lanes that the triggers below start.
    cr::Value note (69.0f), active (poly_float (1.0f, 1.0f, 0.0f, 0.0f));
    producers.plug (&resetSource, ProducersModule::kReset);
    producers.plug (&retrigger, ProducersModule::kRetrigger);
    producers.plug (note.output(), ProducersModule::kNoteSum);
    producers.plug (active.output(), ProducersModule::kActive);
    producers.setSampleRate (44100);
    producers.init();
    EXPECT_TRUE (brvl_lumaro::Parameters::unknownLookups().empty());
    for (int i = 0; i < ProducersModule::kNumOscillators; ++i)
    {
        // The cast is unchecked and relies on makeOscillatorModule being the factory passed above.
        auto* module = static_cast<OscillatorModule*> (producers.getOscillator (i));
        ASSERT_NE (module->getOscillator(), nullptr);
        LumaroTest::loadSaw (*module->getWavetable());
    }
    auto controls = producers.getControls();
    for (const char* on : { "osc_1_on", "osc_2_on", "osc_3_on" })
        controls[on]->set (1.0f);
    controls["sample_on"]->set (0.0f);

    // Runs one block. Both triggers are cleared first, so a start lasts for a single block and
    // later calls keep the note held.
    auto block = [&] (bool start) {
        resetSource.clearTrigger();
        retrigger.clearTrigger();
        if (start)
        {
            resetSource.trigger (poly_lane_mask (true, true, false, false), 2.0f, poly_lane_int (0));
            retrigger.trigger (poly_lane_mask (true, true, false, false), 2.0f, poly_lane_int (0));
        }
        producers.process (128);
    };
    // Mean absolute value of the first lane over the block. A cleared buffer gives exactly 0,
    // which allows the exact comparisons below.
    auto level = [&] (const Output* out) {
        double sum = 0;
        for (int i = 0; i < 128; ++i)
            sum += std::abs (out->buffer[i][0]);
        return sum / 128.0;
    };
    block (true);
    // Eight more blocks after the start, and only the last one is measured, so the note has had
    // time to sound.
    for (int b = 0; b < 8; ++b)
        block (false);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT (level (producers.getOscillator (i)->output (1)), 0.01) << "oscillator " << i + 1;

    controls["osc_1_distortion_type"]->set (7.0f); // FM from oscillator 2
    controls["osc_2_distortion_type"]->set (7.0f); // FM from oscillator 1
    block (false);
    EXPECT_EQ (producers.getLastRunMask(), 4);
    for (int i = 0; i < 2; ++i)
        for (int o = 0; o < 2; ++o)
            EXPECT_EQ (level (producers.getOscillator (i)->output (o)), 0.0) << "oscillator " << i + 1;
    EXPECT_GT (level (producers.getOscillator (2)->output (1)), 0.01);
    // Oscillator 3 is still playing here, so this also depends on its default destination not
    // feeding the filter 1 bus.
    EXPECT_EQ (level (producers.output (ProducersModule::kFilter1Bus)), 0.0);
}
