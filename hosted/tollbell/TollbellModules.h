#pragma once

// The canvas module types "fx.tollbell" (one resonator) and "fx.tollbell5"
// (the whole bank): each runs a private Tollbell processor and drives its
// parameters from the module's knobs through a route table, so a cable on a
// knob reaches the resonators. The module's "engine" knob picks which of the
// processor's four engine sets the routes drive.
//
// Threads: descriptors and conversion on the message thread; the routes run
// on the audio thread once per 32-sample block, set the processor's values
// there and leave announcing them (listeners, the state tree) to the message
// thread, so no parameter listener ever runs on the audio thread.

#include "engine/ModuleInfo.h"
#include "hosting/KitInstanceModule.h"

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class BrimvaleZuzaderAudioProcessor;

namespace brvl_tollbell
{
class TollbellAudioProcessor;

ModuleInfo tollbellResonatorModuleInfo();
ModuleInfo tollbellBankModuleInfo();
// The 17 parameters both module types carry first.
void addTollbellSharedParams (std::vector<ParamInfo>& params, int noteDefault, float decayDefault, float colourDefault);
// "-24" ... "0" ... "+24": option i is i - 24 semitones.
juce::StringArray makeSemitoneLabels();

struct TollbellRouteSpec
{
    juce::String moduleId, processorId;
    bool perEngine = true;
    int transform = 0;
};

class TollbellKnobsModule : public brimvale::plugins::kit::InstanceModule
{
public:
    enum Transform
    {
        plain = 0,
        semitones = 1,
        toSwitch = 2,
        filterType = 3
    };

    TollbellKnobsModule();
    ~TollbellKnobsModule() override;

    void prepare (double newSampleRate) override;
    juce::String saveExtraState() const override;

    virtual const std::vector<TollbellRouteSpec>& routeTable() const = 0;
    virtual std::vector<std::pair<juce::String, float>> pinnedValues() const { return {}; }

    // Gives the processor's listeners and state tree the values the routes
    // set since the last call (message thread; a timer calls it).
    void announceSentValues();

    int getNumRoutes() const noexcept { return (int) routes.size(); }
    int getNumPins() const noexcept { return (int) pins.size(); }

    // What a module knob value becomes on the processor side; false when the
    // route sends nothing for it.
    static bool transformValue (int transform, float v, float& sent) noexcept;

protected:
    juce::String hostedParamId (const ParamInfo&) const override { return {}; }
    void beforeBlock() override;
    void afterStateRestored() override;
    // Called by the block's routes between their look at the engine last
    // applied and its update: the moment a restore ending on the message
    // thread can ask for a full resend.
    virtual void afterEngineLookedAt() noexcept {}

private:
    struct Target
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* raw = nullptr;
        juce::String id;
    };
    struct Route
    {
        int moduleIndex = -1;
        int transform = 0;
        std::array<int, 4> targets { { -1, -1, -1, -1 } };
        float lastSent = 0.0f;
        bool sent = false;
    };
    struct Pin
    {
        int target = -1;
        float value = 0.0f;
    };

    int targetFor (const juce::String& id);
    void send (int target, float plainValue) noexcept;
    void applyRoutes() noexcept;

    struct AnnounceTimer : juce::Timer
    {
        TollbellKnobsModule& owner;
        explicit AnnounceTimer (TollbellKnobsModule& o) : owner (o) {}
        void timerCallback() override { owner.announceSentValues(); }
    };

    TollbellAudioProcessor* tollbell = nullptr;
    std::vector<Target> targets;
    std::unique_ptr<std::atomic<bool>[]> unannounced;
    size_t unannouncedSize = 0;
    std::vector<Route> routes;
    std::vector<Pin> pins;
    // Per engine, the targets of its tuning in the processor's copy order:
    // "res1_note", then each resonator's pitch (from the second on) and fine.
    std::array<std::vector<int>, 4> tuningTargets;
    int engineTarget = -1;
    int engineParamIndex = -1;
    std::atomic<int> lastEngine { -1 };
    AnnounceTimer announceTimer { *this };
};

class ResonatorSingleModule : public TollbellKnobsModule
{
public:
    const std::vector<TollbellRouteSpec>& routeTable() const override;
    std::vector<std::pair<juce::String, float>> pinnedValues() const override;
};

class TollbellBankPatchModule : public TollbellKnobsModule
{
public:
    const std::vector<TollbellRouteSpec>& routeTable() const override;
};

// Lays a Tollbell processor out as one bank module at `origin`.
brimvale::plugins::PatchPorts tollbellToPatch (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source,
                                               juce::Point<int> origin);
} // namespace brvl_tollbell
