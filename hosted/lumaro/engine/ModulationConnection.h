#pragma once

// Modulation connections: one source output carried to one modulatable
// control through a line map, bipolar offset, power curve, stereo sign,
// amount and the destination's range. Connecting and disconnecting run on
// the audio thread between blocks and allocate nothing.

#include "hosted/lumaro/engine/CircularQueue.h"
#include "hosted/lumaro/engine/SynthModule.h"

#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro
{
class LineGenerator;
}

namespace brvl_lumaro::rozoz
{
class ValueSwitch;
class VoiceHandler;

class ModulationConnectionProcessor : public SynthModule
{
public:
    enum Inputs { kModulationInput, kModulationAmount, kModulationPower, kReset };
    enum Outputs { kModulationOutput, kModulationPreScale, kModulationSource };
    static constexpr int kLineMapResolution = 2048;

    explicit ModulationConnectionProcessor (int index);
    Processor* clone() const override { return new ModulationConnectionProcessor (*this); }
    void init() override;
    void process (int numSamples) override;

    int getIndex() const { return index; }
    bool isPolyphonicModulation() const { return perVoice; }
    void setPolyphonicModulation (bool poly) { perVoice = poly; }
    void setDestinationScale (float scale) { *destinationScale = scale; }
    float getDestinationScale() const { return *destinationScale; }
    void setBaseValue (Value* amount) { amountControl = amount; }
    Value* getBaseValue() const { return amountControl; }
    LineGenerator* getLineMap() const { return lineMap.get(); }
    bool isBypassed() const;

private:
    void processControlRate (const Output* src);
    void processAudioRate (int n, const Output* src);
    poly_float stereoSign() const;
    float mapped (float x) const;

    int index;
    bool perVoice = true;
    Value* amountControl = nullptr;
    Value* bipolarControl = nullptr;
    Value* stereoControl = nullptr;
    Value* bypassControl = nullptr;
    poly_float lastNegatedPower, lastAmount;
    std::shared_ptr<float> destinationScale;
    float lastDestinationScale = 0.0f;
    std::shared_ptr<LineGenerator> lineMap;
};

struct ModulationConnection
{
    explicit ModulationConnection (int index);
    ~ModulationConnection();
    ModulationConnection (const ModulationConnection&) = delete;
    ModulationConnection& operator= (const ModulationConnection&) = delete;

    std::string sourceName, destinationName;
    std::unique_ptr<ModulationConnectionProcessor> processor;
};

struct modulation_change
{
    Output* source = nullptr;
    Processor* monoDestination = nullptr;
    Processor* polyDestination = nullptr;
    float destinationScale = 0.0f;
    ValueSwitch* monoSwitch = nullptr;
    ValueSwitch* polySwitch = nullptr;
    ModulationConnectionProcessor* processor = nullptr;
    bool disconnecting = false;
    int numAudioRateUsers = 0;
};

// The connected processors of an engine, in connection order. Both lists
// have room for every bank entry from the start, so changes never allocate.
class ModulationLinks
{
public:
    static constexpr int kMaxConnections = 64;

    // With a voice handler, a per-voice link also shows its destination's
    // modulation for the newest voice while it is linked.
    explicit ModulationLinks (VoiceHandler* handler = nullptr)
        : voiceHandler (handler), active (kMaxConnections + 1), voiceList (kMaxConnections + 1) {}

    void setVoiceHandler (VoiceHandler* handler) { voiceHandler = handler; }
    void connect (const modulation_change& change);
    void disconnect (const modulation_change& change);

    const CircularQueue<ModulationConnectionProcessor*>& getActive() const { return active; }

private:
    VoiceHandler* voiceHandler;
    CircularQueue<ModulationConnectionProcessor*> active, voiceList;
};
} // namespace brvl_lumaro::rozoz
