#pragma once

// One wavetable oscillator of a voice with its named controls; its frame
// store is shared by every voice copy.

#include "hosted/lumaro/engine/Producers.h"

#include <memory>
#include <string>

namespace brvl_lumaro::rozoz
{
class SynthOscillator;
class Wavetable;

class OscillatorModule : public ProducerModule
{
public:
    enum Inputs { kReset, kRetrigger, kNoteSum, kActive, kNumInputs };
    static constexpr int kWavetableFrames = 257;

    explicit OscillatorModule (const std::string& prefix);
    // Plays a frame store owned elsewhere (several oscillators may share one).
    OscillatorModule (const std::string& prefix, std::shared_ptr<Wavetable> sharedTable);
    Processor* clone() const override { return new OscillatorModule (*this); }
    void init() override;

    Value* getDistortionTypeControl() const override { return distortionType; }
    void linkModulators (const Output* first, const Output* second, const Output* sample) override;

    SynthOscillator* getOscillator() const { return oscillator; }
    const std::shared_ptr<Wavetable>& getWavetable() const { return wavetable; }

private:
    std::string prefix;
    std::shared_ptr<Wavetable> wavetable;
    SynthOscillator* oscillator = nullptr;
    Value* distortionType = nullptr;
};

// The producers' oscillator modules.
ProducerModule* makeOscillatorModule (const std::string& prefix);
} // namespace brvl_lumaro::rozoz
