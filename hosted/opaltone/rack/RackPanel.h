#pragma once

// The face of the effect rack in its two forms: Opaltone's (five units with
// the per-note chord unit, under the "fx" ids) and Duskfold's (the four
// effect units under their own ids, with a button that shows or hides the
// displays). One card per unit: enable button, knobs and switch tiles bound
// to the processor's parameters, and a live display under them, which
// follows the parameters, never the audio; the delay and reverb displays
// compute their pictures on a worker of their own.
//
// Threads: message thread only (the workers hand results over under a spin
// lock and an atomic flag).

#include "hosted/opaltone/rack/OpaltoneLooks.h"
#include "hosted/opaltone/rack/ScopeAnalyses.h"
#include "hosted/opaltone/rack/ScopeWorker.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_opaltone::opltui
{
enum class RackForm
{
    opaltone,
    duskfold
};

// A unit value's parameter id from its stem ("ChorusRate"): "fxChorusRate"
// in Opaltone, "chorusRate" in Duskfold.
juce::String rackParameterId (RackForm form, const char* stem);

class FxKnob : public juce::Component
{
public:
    // `semitones`: an integer parameter labelled "st" reads "off" or "+7 st" (Opaltone's chord notes).
    FxKnob (const juce::String& label, juce::RangedAudioParameter& parameter, bool semitones = false);
    ~FxKnob() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String valueText() const;

    std::function<float (float)> displayTransform;
    juce::Slider slider;

private:
    juce::RangedAudioParameter& parameter;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    juce::String label;
    bool semitones = false;
};

class FxUnitPanel : public juce::Component
{
public:
    struct SwitchTile : juce::Component
    {
        SwitchTile (const juce::String& caption, juce::RangedAudioParameter& parameter,
                    std::function<juce::String (bool)> stateText);
        ~SwitchTile() override;
        void paint (juce::Graphics&) override;
        void resized() override;

        std::function<void()> onChange;
        juce::TextButton button;
        juce::String caption;
        std::function<juce::String (bool)> stateText;
        bool lastState = false;
        std::unique_ptr<juce::ButtonParameterAttachment> attachment;
    };

    struct Toggle : juce::TextButton
    {
        Toggle (const juce::String& text, juce::RangedAudioParameter& parameter);
        ~Toggle() override;
        std::unique_ptr<juce::ButtonParameterAttachment> attachment;
    };

    FxUnitPanel (const juce::String& title, float weight, juce::AudioProcessorValueTreeState& state,
                 const juce::String& enableId, RackForm form);
    ~FxUnitPanel() override;

    FxKnob* addKnob (const juce::String& label, juce::AudioProcessorValueTreeState& state, const juce::String& id);
    SwitchTile* addSwitch (const juce::String& caption, juce::AudioProcessorValueTreeState& state,
                           const juce::String& id, std::function<juce::String (bool)> stateText);
    void addToggle (const juce::String& text, juce::AudioProcessorValueTreeState& state, const juce::String& id);
    void setScope (std::unique_ptr<juce::Component> newScope);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String title;
    float weight = 1.0f;
    RackForm form;
    juce::TextButton enableButton;
    std::unique_ptr<juce::ButtonParameterAttachment> enableAttachment;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::unique_ptr<juce::Component>> toggles;
    std::unique_ptr<juce::Component> scope;
};

// The base of the displays: polls its unit's parameters on a 66 ms timer
// while showing and repaints when they changed or a new result came in.
class FxScope : public juce::Component, private juce::Timer
{
public:
    FxScope (juce::AudioProcessorValueTreeState& state, const juce::String& onId, const juce::StringArray& watchedIds);
    ~FxScope() override;

    virtual void parametersChanged() {}
    virtual bool takeNewResult() { return false; }
    // One poll and hand-over, as the timer does (tests call it directly).
    void tick();
    bool pollParameters();
    float value (int index) const noexcept { return index >= 0 && index < (int) values.size() ? values[(size_t) index] : 0.0f; }

protected:
    juce::AudioProcessor& processor;
    double sampleRate = 0.0;
    bool isOn = false;

private:
    void timerCallback() override;

    std::atomic<float>* onValue = nullptr;
    std::vector<std::atomic<float>*> watched;
    std::vector<float> values;
    bool firstTick = true;
};

class ChorusScope : public FxScope
{
public:
    ChorusScope (juce::AudioProcessorValueTreeState& state, RackForm form);
    void paint (juce::Graphics&) override;
};

// Opaltone's chord unit: the chord a played C3 gives, on a small keyboard.
class ChordScope : public FxScope
{
public:
    explicit ChordScope (juce::AudioProcessorValueTreeState& state);
    void paint (juce::Graphics&) override;
};

// The phaser display's plot: where its curves go and the unit values they
// show (depth, feedback and mix as fractions, as the unit runs them).
struct PhaserPlot
{
    float x = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    float sampleRate = 48000.0f, fMax = 20000.0f; // fMax: 0.49 x the rate, at most 20 kHz
    int stages = 4;
    float feedback = 0.0f, mix = 0.0f;

    // 20 Hz at the left edge to fMax at the right, logarithmic.
    float xOf (float hz) const noexcept;
    // +12 dB at the top to -24 dB at the bottom; levels beyond sit on the edge.
    float yOf (float dB) const noexcept;
};

// The plot inside a display's content area at a sample rate.
PhaserPlot phaserPlotIn (juce::Rectangle<float> content, double sampleRate);

// The unit's magnitude response with its all-pass break at `breakHz`, in dB:
// the chain of first-order all-passes P, the feedback round the whole chain
// through one sample of delay, P / (1 - fb z P), mixed with the dry signal as
// the unit mixes. Floored at -120 dB.
float phaserResponseDb (const PhaserPlot& plot, float breakHz, float hz) noexcept;
// That response over the plot, one point per pixel column (at least two).
juce::Path buildPhaserResponsePath (const PhaserPlot& plot, float breakHz);

class PhaserScope : public FxScope
{
public:
    PhaserScope (juce::AudioProcessorValueTreeState& state, RackForm form);
    void paint (juce::Graphics&) override;
};

// A result handed from a display's worker to the message thread: written
// under a spin lock, then flagged; taken when the flag was up.
template <typename Result>
class HandOver
{
public:
    void publish (Result&& result)
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        pending = std::move (result);
        ready.store (true);
    }

    bool take (Result& shown)
    {
        if (! ready.exchange (false))
            return false;
        const juce::SpinLock::ScopedLockType hold (lock);
        shown = std::move (pending);
        return true;
    }

private:
    Result pending;
    juce::SpinLock lock;
    std::atomic<bool> ready { false };
};

// A display whose picture an analysis of `Params` computes on its own worker;
// only the newest settings are analysed and a superseded analysis gives nothing.
template <typename Params, typename Result>
class AnalysedScope : public FxScope
{
public:
    AnalysedScope (juce::AudioProcessorValueTreeState& state, const juce::String& onId, const juce::StringArray& ids,
                   const juce::String& workerName)
        : FxScope (state, onId, ids), worker (workerName)
    {
    }
    using Analysis = std::optional<Result> (*) (const Params&, const StopCheck&);

    bool takeNewResult() override
    {
        if (! handOver.take (shown))
            return false;
        ++resultsTaken;
        return true;
    }
    const Result& shownResult() const noexcept { return shown; }
    // How many results the display has taken to show since it was made.
    int takenResultCount() const noexcept { return resultsTaken; }
    // How many analyses it has asked its worker for.
    int analysesPosted() const noexcept { return worker.postedCount(); }

protected:
    void submit (const Params& p, Analysis analyse)
    {
        if (p == lastSubmitted)
            return;
        lastSubmitted = p;
        worker.post ([this, p, analyse] (const ScopeWorker::StopCheck& stop) {
            auto result = analyse (p, stop);
            if (result && ! stop())
                handOver.publish (std::move (*result));
        });
    }

    Result shown;

private:
    int resultsTaken = 0;
    Params lastSubmitted;
    HandOver<Result> handOver;
    ScopeWorker worker; // last: stopped before anything a job writes goes
};

class DelayScope : public AnalysedScope<DelayAnalysisParams, EchoAnalysis>
{
public:
    DelayScope (juce::AudioProcessorValueTreeState& state, RackForm form);
    void parametersChanged() override;
    void paint (juce::Graphics&) override;
};

class ReverbScope : public AnalysedScope<ReverbAnalysisParams, ReverbAnalysis>
{
public:
    ReverbScope (juce::AudioProcessorValueTreeState& state, RackForm form);
    void parametersChanged() override;
    void paint (juce::Graphics&) override;
};

class FxPanel : public juce::Component
{
public:
    FxPanel (juce::AudioProcessorValueTreeState& state, RackForm form);
    ~FxPanel() override;

    FxUnitPanel* addUnit (const juce::String& title, juce::AudioProcessorValueTreeState& state, const juce::String& enableId,
                          float weight = 1.0f);
    void setVisualizersVisible (bool shown);
    void paint (juce::Graphics&) override;
    void resized() override;

    const RackForm form;
    juce::TextButton showVisualizersButton; // Duskfold's form only
    std::vector<std::unique_ptr<FxUnitPanel>> units;
};
} // namespace brvl_opaltone::opltui
