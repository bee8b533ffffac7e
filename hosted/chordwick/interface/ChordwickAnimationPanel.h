#pragma once

#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosted/chordwick/interface/ChordwickAttachments.h"
#include "hosted/chordwick/interface/ChordwickEditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brvl_chordwick
{
// The animation controls of one mode: the kind, its rate and the settings of
// the kinds that have any (Wander, Cloud, Cluster). The three modes differ
// only in their parameter ids and in which kinds they offer.
class AnimationPanel
{
public:
    struct Setup
    {
        juce::String kind, sync, rate, rateFree, upTo;
        juce::StringArray kinds;
        int wanderKind = -1, cloudKind = -1, clusterKind = -1;
        // Cloud ids: density, spread or octave range, decay, lowest and
        // highest velocity; the second uses degrees when `cloudSpread`.
        juce::String density, second, cloudDecay, cloudVelMin, cloudVelMax;
        bool cloudSpread = false;
        // Cluster ids: low and high note counts, their octave bands, the
        // velocity band and the decay.
        juce::String lowNotes, highNotes, lowStart, lowEnd, highStart, highEnd, clusterVelMin, clusterVelMax,
            clusterDecay;
    };
    static Setup scaleSetup();
    static Setup manualSetup();
    static Setup customSetup();

    AnimationPanel (ChordwickProcessor&, Setup);

    // Adds the controls to `parent` and binds them. Once.
    void build (juce::Component& parent);
    void attach();
    void hideAll();
    // Shows the header and what the current kind needs.
    void refresh();
    void refreshRateChoice();
    bool wantsMute() const;
    void layout (const EditorMetrics&);
    void setFonts (const EditorMetrics&);
    // Runs after the kind box changed the kind (the editor refreshes the
    // panel and the shared mute switch); the panel refreshes itself without.
    std::function<void()> onKindChanged;

    const Setup setup;
    juce::Label kindCaption, syncCaption, rateCaption;
    juce::ComboBox kindBox, rateBox;
    juce::ToggleButton sync, upTo { "Allow for longer notes" };
    juce::Slider rateFree;

    juce::Label probCaption, spreadCaption;
    juce::ComboBox prob, spread;

    juce::Label densityCaption, secondCaption, cloudDecayCaption, velocityCaption, velocityTo;
    juce::ComboBox density, second, cloudVelMin, cloudVelMax;
    juce::Slider cloudDecay;

    juce::Label lowCaption, highCaption, lowOct, highOct, lowTo, highTo, velFromCaption, velToCaption,
        clusterDecayCaption;
    juce::ComboBox lowNotes, highNotes, lowStart, lowEnd, highStart, highEnd, clusterVelMin, clusterVelMax;
    juce::Slider clusterDecay;

private:
    std::vector<juce::Component*> header();
    std::vector<juce::Component*> wander();
    std::vector<juce::Component*> cloud();
    std::vector<juce::Component*> cluster();
    int kindValue() const;
    void setInt (const juce::String& id, int value);

    ChordwickProcessor& processor;
    std::vector<std::unique_ptr<SliderBinding>> sliderAttachments;
    std::vector<std::unique_ptr<ComboBoxBinding>> boxAttachments;
    std::vector<std::unique_ptr<ButtonBinding>> buttonAttachments;
};
} // namespace brvl_chordwick
