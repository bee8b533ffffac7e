/*
 * Builds and runs the animation controls of one mode on a parent component. A Setup holds what
 * differs between modes: parameter ids, kind names and the numbers of the kinds with controls of
 * their own. build() fills the controls and adds them hidden, attach() binds most of them to
 * parameters, layout() places them, and refresh() shows the group the current kind needs. The
 * groups overlap on the same rows, so visibility alone decides which one can be used. Kind and
 * rate are instead written by callbacks and read back on refresh.
 */
#include "hosted/chordwick/interface/ChordwickAnimationPanel.h"

#include "hosted/chordwick/interface/ChordwickKeyboard.h"
#include "hosted/chordwick/interface/ChordwickStyle.h"
#include "hosted/chordwick/modules/ChordwickStageParams.h"

namespace brvl_chordwick
{
namespace
{
using Colour = juce::Colour;
constexpr juce::uint32 accent = palette::animation, cloudAccent = palette::preview, clusterAccent = 0xFF2AC3DE, dim = palette::dim,
                       text = palette::text;

void caption (juce::Label& l, const juce::String& words, juce::uint32 colour = dim, bool bold = true,
              juce::Justification j = juce::Justification::centredRight)
{
    styleCaption (l, words, colour, bold, j);
}

// Item ids start at 1 because a combo box uses 0 for no selection. The kind and rate code
// therefore converts with value = id - 1: the third entry has id 3 and stands for value 2.
void box (juce::ComboBox& b, juce::uint32 arrow, const juce::StringArray& items)
{
    b.addItemList (items, 1);
    styleComboBox (b, arrow);
}

// The middle argument is the value at the centre of the slider's travel: with 10 to 2000 ms and a
// middle of 200, half of the travel covers 10 to 200.
void slider (juce::Slider& s, juce::uint32 colour, double lo, double hi, double middle)
{
    s.setRange (lo, hi, 1.0);
    s.setSkewFactorFromMidPoint (middle);
    s.setTextValueSuffix (" ms");
    styleSlider (s, colour);
}

void tick (juce::ToggleButton& t, juce::uint32 colour) { styleToggle (t, colour); }

// Both ends are included and only the number 1 takes the singular word: 1 to 3 with " note" and "
// notes" gives "1 note", "2 notes", "3 notes".
juce::StringArray counted (int from, int to, const char* one, const char* many)
{
    juce::StringArray items;
    for (int n = from; n <= to; ++n)
        items.add (juce::String (n) + (n == 1 ? one : many));
    return items;
}

juce::StringArray velocityItems()
{
    static const char* const words[] = { "ppp", "pp", "p", "mp", "mf", "f", "ff", "fff", "ffff", "max" };
    juce::StringArray items;
    // Each step name picks the word at the same index, so velocityStepNames() may return at most
    // as many names as the table has words, which is ten.
    const auto steps = velocityStepNames();
    for (int k = 0; k < steps.size(); ++k)
        items.add (juce::String (words[k]) + " (" + steps[k] + ")");
    return items;
}

juce::StringArray numbers (int from, int to)
{
    juce::StringArray items;
    for (int n = from; n <= to; ++n)
        items.add (juce::String (n));
    return items;
}
} // namespace

namespace
{
// Every id of a mode's panel is its prefix before the word; the scale
// panel's cloud spreads in degrees instead of octaves.
AnimationPanel::Setup setupOf (const juce::String& prefix, const juce::StringArray& kinds, bool withCluster)
{
    // With the prefix "pn" the first id becomes "pnanimmode"; the empty prefix gives plain
    // "animmode". When withCluster is false the cluster ids stay empty, and attach() skips empty
    // ids.
    AnimationPanel::Setup s;
    s.kind = prefix + "animmode";
    s.sync = prefix + "animsync";
    s.rate = prefix + "animrate";
    s.rateFree = prefix + "animratefree";
    s.upTo = prefix + "animuptovar";
    s.kinds = kinds;
    s.density = prefix + "clouddensity";
    s.second = prefix + "cloudoctave";
    s.cloudDecay = prefix + "clouddecay";
    s.cloudVelMin = prefix + "cloudvelmin";
    s.cloudVelMax = prefix + "cloudvelmax";
    if (withCluster)
    {
        s.lowNotes = prefix + "clustlownotes";
        s.highNotes = prefix + "clusthighnotes";
        s.lowStart = prefix + "clustlowostrt";
        s.lowEnd = prefix + "clustlowoend";
        s.highStart = prefix + "clusthighostrt";
        s.highEnd = prefix + "clusthighoend";
        s.clusterVelMin = prefix + "clustvelmin";
        s.clusterVelMax = prefix + "clustvelmax";
        s.clusterDecay = prefix + "clustdecay";
    }
    return s;
}
} // namespace

AnimationPanel::Setup AnimationPanel::scaleSetup()
{
    // A kind's number is its position in this list and also the value of the mode's parameter.
    // Positions differ between modes, Cloud being 4 here and 2 in the other two setups, so a list
    // and the numbers set below it must change together.
    auto s = setupOf ("", { "Off", "Re-Voice", "Wander", "Drift", "Cloud", "Cluster" }, true);
    s.wanderKind = 2;
    s.cloudKind = 4;
    s.clusterKind = 5;
    // Replaces the octave id that setupOf() filled in; cloudSpread then makes build() offer
    // degrees in the same box.
    s.second = "cloudspread";
    s.cloudSpread = true;
    return s;
}

AnimationPanel::Setup AnimationPanel::manualSetup()
{
    auto s = setupOf ("m", { "Off", "Re-Voice", "Cloud" }, false);
    s.cloudKind = 2;
    return s;
}

AnimationPanel::Setup AnimationPanel::customSetup()
{
    auto s = setupOf ("pn", { "Off", "Re-Voice", "Cloud", "Cluster" }, true);
    s.cloudKind = 2;
    s.clusterKind = 3;
    return s;
}

AnimationPanel::AnimationPanel (ChordwickProcessor& p, Setup s) : setup (std::move (s)), processor (p) {}

int AnimationPanel::kindValue() const { return intValueOf (processor, setup.kind); }

void AnimationPanel::setInt (const juce::String& id, int value)
{
    // An id that names no integer parameter is ignored. Assigning to the parameter also notifies
    // the host.
    if (auto* p = dynamic_cast<juce::AudioParameterInt*> (processor.getValueTreeState().getParameter (id)))
        *p = value;
}

std::vector<juce::Component*> AnimationPanel::header()
{
    // The header, wander, cloud and cluster lists drive adding, showing and hiding. A control
    // missing from them would never be added to the parent.
    return { &kindCaption, &kindBox, &sync, &syncCaption, &rateCaption, &rateBox, &rateFree, &upTo };
}
std::vector<juce::Component*> AnimationPanel::wander() { return { &probCaption, &prob, &spreadCaption, &spread }; }
std::vector<juce::Component*> AnimationPanel::cloud()
{
    return { &densityCaption, &density,     &secondCaption, &second,     &cloudDecayCaption,
             &cloudDecay,     &velocityCaption, &cloudVelMin, &velocityTo, &cloudVelMax };
}
std::vector<juce::Component*> AnimationPanel::cluster()
{
    return { &lowCaption, &lowNotes, &lowOct,  &lowStart, &lowTo,          &lowEnd,        &velFromCaption,
             &clusterVelMin, &highCaption, &highNotes, &highOct, &highStart, &highTo, &highEnd, &velToCaption,
             &clusterVelMax, &clusterDecayCaption, &clusterDecay };
}

void AnimationPanel::build (juce::Component& parent)
{
    caption (kindCaption, "Animate:", 0xD973DACA);
    box (kindBox, accent, setup.kinds);
    // The parameter is written first because refresh() reads the kind back from it. With
    // onKindChanged set, the panel does not refresh itself and leaves that to the callback.
    kindBox.onChange = [this] {
        const int id = kindBox.getSelectedId();
        if (id > 0)
            setInt (setup.kind, id - 1);
        if (onKindChanged)
            onKindChanged();
        else
            refresh();
    };
    tick (sync, accent);
    // A button reports hovering and pressing here as well as toggling, so this work has to give
    // the same result when repeated.
    sync.onStateChange = [this] {
        refreshRateChoice();
        syncCaption.setColour (juce::Label::textColourId, Colour (sync.getToggleState() ? accent : text));
    };
    caption (syncCaption, "BPM sync", text, false, juce::Justification::centredLeft);
    caption (rateCaption, "Rate:");
    box (rateBox, accent, {});
    rateBox.onChange = [this] {
        const int id = rateBox.getSelectedId();
        // Choosing the rate that is already set writes nothing. Id 0, an empty selection, is
        // ignored too, as it would become -1.
        if (id > 0 && id - 1 != intValueOf (processor, setup.rate))
            setInt (setup.rate, id - 1);
    };
    slider (rateFree, accent, 10, 2000, 200);
    tick (upTo, accent);
    upTo.setColour (juce::ToggleButton::textColourId, Colour (text));

    caption (probCaption, "Prob:");
    juce::StringArray percents;
    for (int k = 1; k <= 10; ++k)
        percents.add (juce::String (10 * k) + " %");
    box (prob, 0xFF9ECE6A, percents);
    caption (spreadCaption, "Spread:");
    box (spread, 0xFF9ECE6A, counted (1, 7, " deg", " deg"));

    caption (densityCaption, "Density:");
    box (density, cloudAccent, counted (1, 8, " note", " notes"));
    caption (secondCaption, setup.cloudSpread ? "Spread:" : "Oct range:");
    // In degrees the list starts at 1, while the octave list starts at 0, which keeps the notes in
    // the same octave.
    box (second, cloudAccent,
         setup.cloudSpread ? counted (1, 14, " deg", " deg")
                           : juce::StringArray { "0 oct (same)", "1 oct", "2 oct", "3 oct" });
    caption (cloudDecayCaption, "Decay:");
    slider (cloudDecay, cloudAccent, 20, 2000, 300);
    caption (velocityCaption, "Velocity:");
    caption (velocityTo, "to", dim, false, juce::Justification::centred);
    box (cloudVelMin, cloudAccent, velocityItems());
    box (cloudVelMax, cloudAccent, velocityItems());

    caption (lowCaption, "Low Notes:");
    caption (highCaption, "High Notes:");
    box (lowNotes, clusterAccent, numbers (1, 12));
    box (highNotes, clusterAccent, numbers (1, 12));
    for (auto* l : { &lowOct, &highOct })
        caption (*l, "Oct:");
    for (auto* l : { &lowTo, &highTo })
        caption (*l, "to", dim, false, juce::Justification::centred);
    // Start and end each offer the full 0 to 9, and the panel puts no order on the two.
    for (auto* b : { &lowStart, &lowEnd, &highStart, &highEnd })
        box (*b, clusterAccent, numbers (0, 9));
    caption (velFromCaption, "Vel from:");
    caption (velToCaption, "Vel to:");
    box (clusterVelMin, clusterAccent, velocityItems());
    box (clusterVelMax, clusterAccent, velocityItems());
    caption (clusterDecayCaption, "Decay:");
    slider (clusterDecay, clusterAccent, 20, 5000, 800);

    // addChildComponent() adds the controls without showing them, so nothing appears until
    // refresh() picks a group.
    for (auto list : { header(), wander(), cloud(), cluster() })
        for (auto* c : list)
            parent.addChildComponent (c);
}

void AnimationPanel::attach()
{
    // An empty or unknown id gets no binding, so one routine serves every setup. Kind and rate are
    // left out: a change the host makes to either is shown by the next refresh(). A second call
    // would bind the same controls twice.
    auto& state = processor.getValueTreeState();
    const auto bindSlider = [&] (const juce::String& id, juce::Slider& s) {
        if (id.isNotEmpty() && state.getParameter (id) != nullptr)
            sliderAttachments.push_back (std::make_unique<SliderBinding> (state, id, s));
    };
    const auto bindBox = [&] (const juce::String& id, juce::ComboBox& b) {
        if (id.isNotEmpty() && state.getParameter (id) != nullptr)
            boxAttachments.push_back (std::make_unique<ComboBoxBinding> (state, id, b));
    };
    const auto bindButton = [&] (const juce::String& id, juce::Button& b) {
        if (id.isNotEmpty() && state.getParameter (id) != nullptr)
            buttonAttachments.push_back (std::make_unique<ButtonBinding> (state, id, b));
    };
    bindButton (setup.sync, sync);
    bindButton (setup.upTo, upTo);
    bindSlider (setup.rateFree, rateFree);
    // These two ids carry no mode prefix, since the scale setup is the only one that names a
    // wander kind.
    if (setup.wanderKind >= 0)
    {
        bindBox ("wanderprob", prob);
        bindBox ("wandermax", spread);
    }
    bindBox (setup.density, density);
    bindBox (setup.second, second);
    bindSlider (setup.cloudDecay, cloudDecay);
    bindBox (setup.cloudVelMin, cloudVelMin);
    bindBox (setup.cloudVelMax, cloudVelMax);
    const std::pair<const juce::String*, juce::ComboBox*> clusterBoxes[] = {
        { &setup.lowNotes, &lowNotes },   { &setup.highNotes, &highNotes },         { &setup.lowStart, &lowStart },
        { &setup.lowEnd, &lowEnd },       { &setup.highStart, &highStart },         { &setup.highEnd, &highEnd },
        { &setup.clusterVelMin, &clusterVelMin }, { &setup.clusterVelMax, &clusterVelMax } };
    for (auto [id, b] : clusterBoxes)
        bindBox (*id, *b);
    bindSlider (setup.clusterDecay, clusterDecay);
}

void AnimationPanel::hideAll()
{
    // Hiding kindBox along with the rest also stops refreshRateChoice() from showing a rate
    // control while the panel is hidden.
    for (auto list : { header(), wander(), cloud(), cluster() })
        for (auto* c : list)
            c->setVisible (false);
}

bool AnimationPanel::wantsMute() const
{
    const int a = kindValue();
    // True for the cloud and cluster kinds: values 4 and 5 in the scale setup, 2 and 3 in the
    // per-note one. A negative clusterKind means the mode has no cluster.
    return a == setup.cloudKind || (setup.clusterKind >= 0 && a == setup.clusterKind);
}

void AnimationPanel::refresh()
{
    const int a = kindValue();
    // Sent without notification, because onChange could call refresh() again.
    kindBox.setSelectedId (a + 1, juce::dontSendNotification);
    // This shows both rate controls, and refreshRateChoice() then hides one of them. It has to run
    // after this loop, since it returns early while kindBox is invisible. With the kind Off,
    // everything but the kind choice is disabled.
    for (auto* c : header())
    {
        c->setVisible (true);
        if (c != &kindCaption && c != &kindBox)
            c->setEnabled (a != 0);
    }
    refreshRateChoice();
    for (auto* c : wander())
        c->setVisible (setup.wanderKind >= 0 && a == setup.wanderKind);
    for (auto* c : cloud())
        c->setVisible (a == setup.cloudKind);
    for (auto* c : cluster())
        c->setVisible (setup.clusterKind >= 0 && a == setup.clusterKind);
}

void AnimationPanel::refreshRateChoice()
{
    const bool synced = sync.getToggleState();
    // A hidden panel's sync (a host automating another mode's switch) shows
    // nothing: its rate box or slider would lie over the current panel's and
    // take its clicks. The panel's own refresh sets them when it is shown.
    if (! kindBox.isVisible())
        return;
    // The box and the slider lie in the same place, so exactly one of them is shown.
    rateBox.setVisible (synced);
    rateFree.setVisible (! synced);
    if (! synced)
        return;
    // The names are filled in again and the selection restored from the parameter, value 4 as id
    // 5. Both steps are silent, so onChange does not write the parameter.
    rateBox.clear (juce::dontSendNotification);
    rateBox.addItemList (rateNames(), 1);
    rateBox.setSelectedId (intValueOf (processor, setup.rate) + 1, juce::dontSendNotification);
}

void AnimationPanel::setFonts (const EditorMetrics& M)
{
    const juce::Font bold (M.fontHeight (12.0f), juce::Font::bold), plain (M.fontHeight (12.0f));
    // Labels that already carry the font are skipped, so a layout at an unchanged scale sets none.
    for (auto* l : { &kindCaption, &rateCaption, &probCaption, &spreadCaption, &densityCaption, &secondCaption,
                     &cloudDecayCaption, &velocityCaption, &lowCaption, &highCaption, &lowOct, &highOct,
                     &velFromCaption, &velToCaption, &clusterDecayCaption })
        if (l->getFont() != bold)
            l->setFont (bold);
    for (auto* l : { &syncCaption, &velocityTo, &lowTo, &highTo })
        if (l->getFont() != plain)
            l->setFont (plain);
}

void AnimationPanel::layout (const EditorMetrics& M)
{
    setFonts (M);
    const auto u = [&] (float k) { return M.u (k); };
    // The controls start 12 units right of the keyboard. Each is centred in its row: a row 30
    // pixels high with h at 26 puts them 2 pixels below the row's top.
    const int c0 = keyboardWidth + u (12), h = u (26);
    int ay[4];
    for (int k = 0; k < 4; ++k)
        ay[k] = M.animationRowY[k] + (M.animRowHeight - h) / 2;
    kindCaption.setBounds (c0, ay[0], u (62), h);
    kindBox.setBounds (c0 + u (62) + u (6), ay[0], u (128), h);
    sync.setBounds (kindBox.getRight() + u (20), ay[0], u (22), u (22));
    syncCaption.setBounds (sync.getRight() + u (6), ay[0], u (80), h);
    rateCaption.setBounds (c0, ay[1], u (62), h);
    rateBox.setBounds (c0 + u (62) + u (6), ay[1], u (128), h);
    // Takes the rate box's place, one pixel taller above and below.
    rateFree.setBounds (c0 + u (62) + u (6), ay[1] - 1, u (128), h + 2);
    upTo.setBounds (rateBox.getRight() + u (20), ay[1], u (120), h);

    // Many positions build on the right edge of a control placed earlier, here upTo, so the order
    // of these calls matters.
    clusterDecayCaption.setBounds (upTo.getRight() + u (10), ay[1], u (44), h);
    clusterDecay.setBounds (clusterDecayCaption.getRight() + u (6), ay[1] - 1, u (92), h + 2);

    probCaption.setBounds (c0, ay[2], u (38), h);
    prob.setBounds (c0 + u (38) + u (6), ay[2], u (80), h);
    spreadCaption.setBounds (prob.getRight() + u (16), ay[2], u (52), h);
    spread.setBounds (spreadCaption.getRight() + u (6), ay[2], u (80), h);

    // The cloud controls reuse the wander row, and the cluster lines below use it again. This
    // works because refresh() shows at most one of the three groups.
    densityCaption.setBounds (c0, ay[2], u (62), h);
    density.setBounds (c0 + u (62) + u (6), ay[2], u (110), h);
    secondCaption.setBounds (density.getRight() + u (20), ay[2], u (62), h);
    second.setBounds (secondCaption.getRight() + u (6), ay[2], u (110), h);
    // On the rate row, a column to the right of the second cloud caption.
    cloudDecayCaption.setBounds (secondCaption.getX() + u (110) + u (20), ay[1], u (44), h);
    cloudDecay.setBounds (cloudDecayCaption.getRight() + u (6), ay[1] - 1, u (92), h + 2);
    velocityCaption.setBounds (c0, ay[3], u (62), h);
    cloudVelMin.setBounds (c0 + u (62) + u (6), ay[3], u (110), h);
    velocityTo.setBounds (cloudVelMin.getRight() + u (20), ay[3], u (62), h);
    cloudVelMax.setBounds (velocityTo.getRight() + u (6), ay[3], u (110), h);

    struct Line
    {
        juce::Label& first;
        juce::ComboBox& count;
        juce::Label& oct;
        juce::ComboBox& start;
        juce::Label& middle;
        juce::ComboBox& end;
        juce::Label& velCaption;
        juce::ComboBox& vel;
        int y;
    };
    // The low and high lines differ only in their controls and row, so one loop keeps their
    // columns aligned.
    const Line lines[] = { { lowCaption, lowNotes, lowOct, lowStart, lowTo, lowEnd, velFromCaption, clusterVelMin, ay[2] },
                           { highCaption, highNotes, highOct, highStart, highTo, highEnd, velToCaption, clusterVelMax, ay[3] } };
    for (const auto& l : lines)
    {
        // Each control starts from the one before it. In units from c0, before rounding, the count
        // spans 64 to 102, start 142 to 178, end 196 to 232 and the velocity box 304 to 400.
        // Widening one moves everything to its right.
        l.first.setBounds (c0, l.y, u (58), h);
        l.count.setBounds (c0 + u (58) + u (6), l.y, u (38), h);
        l.oct.setBounds (l.count.getRight() + u (6), l.y, u (28), h);
        l.start.setBounds (l.oct.getRight() + u (6), l.y, u (36), h);
        l.middle.setBounds (l.start.getRight(), l.y, u (18), h);
        l.end.setBounds (l.middle.getRight(), l.y, u (36), h);
        l.velCaption.setBounds (l.end.getRight() + u (8), l.y, u (58), h);
        l.vel.setBounds (l.velCaption.getRight() + u (6), l.y, u (96), h);
    }
}
} // namespace brvl_chordwick
