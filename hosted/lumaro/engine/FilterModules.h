#pragma once

// The voice filter slots: one slot owns every filter model, runs the one
// its model control selects and mixes it with the dry input; the pair of
// voice slots routes the producers through them in parallel or series.

#include "hosted/lumaro/engine/SynthModule.h"

#include <memory>
#include <string>

namespace brvl_lumaro::rozoz
{
class CombFilter;
class DigitalSvf;
class DiodeFilter;
class DirtyFilter;
class FormantFilter;
class LadderFilter;
class PhaserFilter;
class SallenKeyFilter;
class VocalTract;

class CombModule : public SynthModule
{
public:
    enum Inputs { kAudio, kReset, kCutoff, kBlendTranspose, kBlend, kStyle, kResonance, kPitch, kNumInputs };

    CombModule() : SynthModule (kNumInputs, 1) {}
    Processor* clone() const override { return new CombModule (*this); }
    void init() override;
    void reset (poly_lane_mask mask) override;
    void resetAll() override;

    CombFilter* getComb() const { return combFilter; }
    // Message thread: gives this comb and all its voice copies their rings.
    void allocateRings();
    bool hasRings() const;

private:
    Processor* local();
    CombFilter* combFilter = nullptr;
};

class FormantModule : public SynthModule
{
public:
    enum Inputs { kAudio, kReset, kUnused, kBlend, kStyle, kNumInputs };
    static constexpr int kNumStyles = 3;

    explicit FormantModule (const std::string& prefix);
    Processor* clone() const override { return new FormantModule (*this); }
    void init() override;
    void process (int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void resetAll() override;

    void setMono (bool m) { mono = m; }
    int getCurrentStyle() const { return currentStyle; }

private:
    Output* makeControl (const std::string& name, bool audioRate, bool smooth);

    std::string prefix;
    Processor* formants[kNumStyles] = {};
    int currentStyle = 0;
    bool mono = false;
};

class FilterModule : public SynthModule
{
public:
    enum Inputs { kAudio, kReset, kKeytrack, kPitch, kNumInputs };
    enum Model { kAnalog, kDirty, kLadder, kDigital, kDiode, kFormant, kComb, kPhaser, kNumModels };

    explicit FilterModule (const std::string& prefix);
    FilterModule (const FilterModule& other);
    Processor* clone() const override { return new FilterModule (*this); }
    void init() override;
    void process (int numSamples) override;
    void resetAll() override;

    void setCreateOnControl (bool create) { createOnControl = create; }
    void setMono (bool m);

    // Message thread, before a model value reaches the audio thread: gets
    // the memory that model needs (the comb's rings, the first time).
    void prepareModel (float modelValue);
    const std::string& getPrefix() const { return prefix; }
    std::string modelControlName() const { return prefix + "_model"; }

    Value* getOnValue() const { return onValue; }
    Processor* getModel (int m) const { return models[m]; }
    int getLastModel() const { return lastModel; }

private:
    Output* makeControl (const std::string& name, bool audioRate, bool smooth, Output* internal = nullptr);

    std::string prefix;
    int lastModel = -1;
    bool createOnControl = true;
    bool mono = false;
    Value* onValue = nullptr;
    Value* modelValue = nullptr;
    Output* mixOutput = nullptr;
    poly_float mixState;
    Processor* models[kNumModels] = {};
};

class FiltersModule : public SynthModule
{
public:
    enum Inputs { kFilter1Audio, kFilter2Audio, kKeytrack, kPitch, kReset, kNumInputs };

    FiltersModule();
    Processor* clone() const override { return new FiltersModule (*this); }
    void init() override;
    void process (int numSamples) override;
    void setOversampleAmount (int amount) override;

    FilterModule* getFilter (int i) const { return i == 0 ? filter1 : filter2; }

private:
    void designate (Output& target, int input);
    void runFilter (FilterModule* f, int n);

    FilterModule* filter1 = nullptr;
    FilterModule* filter2 = nullptr;
    Value* filter1FromFilter2 = nullptr;
    Value* filter2FromFilter1 = nullptr;
    std::shared_ptr<Output> filter1Input, filter2Input;
};
// Message thread: prepares the filter slot in `root` (searched through its
// submodules) whose model control `name` is, for `value`. Returns whether
// such a slot was found.
bool prepareFilterModelControl (SynthModule& root, const std::string& name, float value);
// Message thread: prepares every slot in `root` for the model its control
// holds now (after a whole patch was written).
void prepareFilterModels (SynthModule& root);
} // namespace brvl_lumaro::rozoz
