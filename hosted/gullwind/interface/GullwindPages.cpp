// The editor's pages: PLAY, LAYER, MOD and EFFECTS, each a fixed layout of
// titled sections with knobs, boxes and toggles bound to the parameters,
// built whole from the current values whenever the page, the layer or the
// envelope tab changes. Every control carries its parameter id as its
// component id. Message thread only.

#include "hosted/gullwind/interface/GullwindEditor.h"

#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/engine/ArchetypeWaves.h"
#include "hosted/gullwind/interface/GullwindGraphs.h"
#include "hosted/gullwind/interface/GullwindWaveBankPage.h"
#include "hosted/gullwind/interface/GullwindWidgets.h"

namespace brvl_gullwind
{
namespace
{
using R = juce::Rectangle<int>;
using gwndui::readParamInt;

// Indexed by currentPage, so the order must match the cases of the switch in buildPage. The name
// also becomes the page's component id.
const char* const pageNames[] = { "PLAY", "LAYER", "MOD", "EFFECTS", "WAVES" };

// Lives only while one page is being built. Callbacks that outlast the build must not capture the
// builder; they copy what they need or refer to objects that live longer. The layer is fixed per
// build, so showing another layer takes a new page.
struct PageBuilder
{
    PageComp& page;
    juce::AudioProcessorValueTreeState& state;
    int layer;

    // Turns a bare name into the id for the layer being edited. Ids passed without it address one
    // parameter, whichever layer is selected.
    juce::String lp (const juce::String& name) const { return gwnd::layerParamId (layer, name); }

    // Hands the child over to page.owned and returns a plain pointer for further setup, which is
    // valid only as long as the page keeps the child. Bounds are in page coordinates, not relative
    // to a section. Later children lie above earlier ones, except for sections.
    template <typename C>
    C* add (std::unique_ptr<C> child, R bounds)
    {
        auto* raw = child.release();
        page.owned.add (raw);
        raw->setBounds (bounds);
        page.addAndMakeVisible (raw);
        return raw;
    }

    void section (const juce::String& title, R bounds)
    {
        auto* s = add (std::make_unique<gwndui::Section> (title), bounds);
        // Keeps the section's plate behind the controls lying on it, even those added before it.
        s->toBack();
    }

    void knob (const juce::String& id, const juce::String& label, R bounds)
    {
        // An id without a parameter leaves a gap in the layout instead of a control bound to
        // nothing. A mistyped id therefore shows up as an empty place on the page.
        if (state.getParameter (id) != nullptr)
            add (std::make_unique<gwndui::ParamKnob> (state, id, label), bounds)->setComponentID (id);
    }

    // An empty label is allowed; the compact rows of the pages pass {} where the section or a
    // neighbouring control already tells what is chosen.
    void choice (const juce::String& id, const juce::String& label, const juce::StringArray& items, R bounds)
    {
        if (state.getParameter (id) != nullptr)
            add (std::make_unique<gwndui::ParamChoice> (state, id, label, items), bounds)->setComponentID (id);
    }

    void toggle (const juce::String& id, const juce::String& label, R bounds)
    {
        if (state.getParameter (id) != nullptr)
            add (std::make_unique<gwndui::ParamToggle> (state, id, label), bounds)->setComponentID (id);
    }

    void envelopeGraph (int envelope, R bounds) { add (gwndui::makeEnvelopeGraph (state, envelope, layer), bounds); }
    void filterGraph (R bounds) { add (std::make_unique<gwndui::FilterGraph> (state, layer), bounds); }
};

const juce::StringArray& filterTypeNames()
{
    // Built at the first call and then shared by reference, so rebuilding a page does not create
    // the list again.
    static const juce::StringArray names { "Resonant Low-Pass", "Low-Pass + High-Pass" };
    return names;
}

// Lists the waves in index order without gaps, since useSelectedWave writes a wave's index as the
// parameter value. The names are fetched anew for each build, so a rebuilt page shows those of
// waves rolled or loaded since.
juce::StringArray waveNames (const GullwindAudioProcessor& processor)
{
    juce::StringArray names;
    for (int i = 0; i < gwnd::getWaveCount(); ++i)
        names.add (processor.getWaveName (i));
    return names;
}

// A wave display following a zone's wave choice at every paint, without a rebuild.
void zoneWaveView (PageBuilder& b, GullwindAudioProcessor& processor, const juce::String& waveId, R bounds)
{
    // The lambda refers to the parameter state itself, not to the builder, which is gone by the
    // first paint. waveId is copied for the same reason.
    auto& state = b.state;
    b.add (std::make_unique<gwndui::WaveView> (processor, [&state, waveId] { return readParamInt (state, waveId); }), bounds);
}

// Three columns of 294 px start at x 0, 303 and 606, and three rows at y 0, 120 and 276, filling
// 900 x 400. Moving a section means moving its controls as well, because their bounds are not
// relative to it.
void buildPlayPage (PageBuilder& b, const juce::String& layerName, const juce::StringArray& waves)
{
    b.section (layerName, { 0, 0, 294, 112 });
    b.choice (b.lp ("hiWave"), "High wave", waves, { 8, 22, 190, 38 });
    b.choice (b.lp ("loWave"), "Low wave", waves, { 8, 64, 190, 38 });
    b.choice (b.lp ("octave"), "Octave", gwnd::getOctaveNames(), { 206, 22, 80, 38 });
    b.toggle (b.lp ("hiRev"), "Reverse", { 206, 72, 84, 22 });

    b.section ("Pitch", { 303, 0, 294, 112 });
    b.knob (b.lp ("transpose"), "Transpose", { 311, 22, 66, 86 });
    b.knob (b.lp ("tune"), "Tune", { 381, 22, 66, 86 });
    // Glide and bend have no layer prefix, so these knobs stay on the same parameters when the
    // layer changes. The same goes for the volume, the effects, the master EQ and the arpeggio
    // below.
    b.knob ("porta", "Glide", { 451, 22, 66, 86 });
    b.knob ("bend", "Bend", { 521, 22, 66, 86 });

    b.section ("Amp", { 606, 0, 294, 112 });
    b.knob (b.lp ("aLvl"), "Level", { 614, 22, 66, 86 });
    b.knob (b.lp ("aPan"), "Pan", { 684, 22, 66, 86 });
    b.knob (b.lp ("aVel"), "Velocity", { 754, 22, 66, 86 });
    b.knob ("volume", "Volume", { 824, 22, 66, 86 });

    b.section ("Filter", { 0, 120, 294, 148 });
    b.choice (b.lp ("fType"), "Type", filterTypeNames(), { 8, 142, 152, 38 });
    b.filterGraph ({ 166, 144, 120, 54 });
    b.knob (b.lp ("fA"), "Cutoff", { 8, 202, 66, 64 });
    b.knob (b.lp ("fRes"), "Resonance", { 78, 202, 66, 64 });
    b.knob (b.lp ("fKt"), "Keytrack", { 148, 202, 66, 64 });
    b.knob (b.lp ("fB"), "High-Pass", { 218, 202, 66, 64 });

    b.section ("Filter Envelope", { 303, 120, 294, 148 });
    b.envelopeGraph (0, { 311, 144, 196, 116 });
    b.knob (b.lp ("fEgA"), "Depth", { 513, 140, 76, 62 });
    b.knob (b.lp ("fVelA"), "Velocity", { 513, 202, 76, 62 });

    b.section ("Amp Envelope", { 606, 120, 294, 148 });
    b.envelopeGraph (1, { 614, 144, 160, 116 });
    b.knob (b.lp ("aegAttackT"), "Attack", { 778, 140, 58, 62 });
    b.knob (b.lp ("aegReleaseT"), "Release", { 838, 140, 58, 62 });
    b.knob (b.lp ("aegDecayT"), "Decay", { 778, 202, 58, 62 });
    b.knob (b.lp ("aegSustain"), "Sustain", { 838, 202, 58, 62 });

    b.section ("Effects", { 0, 276, 294, 124 });
    // Rows 0 to 2 are the inserts and rows 3 and 4 the sends, each group counting its slots from
    // 0. Row 4 is thus "mfx" slot 1, captioned "Send 2", at y 378, and ends at 397 inside the
    // section's 400.
    for (int i = 0; i < 5; ++i)
    {
        const int y = 298 + 20 * i;
        const bool insert = i < 3;
        const int slot = insert ? i : i - 3;
        const auto prefix = insert ? "ifx" : "mfx";
        b.toggle (gwnd::slotParamId (prefix, slot, "on"), (insert ? "Ins " : "Send ") + juce::String (slot + 1), { 8, y, 72, 19 });
        b.choice (gwnd::slotParamId (prefix, slot, "type"), {}, gwnd::getEffectNames(), { 82, y, 204, 19 });
    }

    b.section ("Master EQ", { 303, 276, 294, 124 });
    b.knob ("eqLo", "Low", { 311, 300, 66, 92 });
    b.knob ("eqMid", "Mid", { 381, 300, 66, 92 });
    b.knob ("eqMidHz", "Mid Freq", { 451, 300, 66, 92 });
    b.knob ("eqHi", "High", { 521, 300, 66, 92 });

    b.section ("Arpeggio", { 606, 276, 294, 124 });
    b.toggle ("arpOn", "On", { 614, 298, 48, 22 });
    b.toggle ("arpLatch", "Latch", { 664, 298, 62, 22 });
    b.choice ("arpPat", {}, gwnd::getArpPatternNames(), { 728, 298, 104, 22 });
    b.choice ("arpRes", {}, gwnd::getArpRateNames(), { 836, 298, 58, 22 });
    const char* arpKnobs[][2] = { { "arpOct", "Octaves" }, { "arpGate", "Gate" }, { "arpVel", "Velocity" },
                                  { "arpSwing", "Swing" }, { "arpTempo", "Tempo" } };
    // The count must match the table above. The last knob starts at 614 + 224 = 838 and ends at
    // 892, inside the section's right edge at 900.
    for (int k = 0; k < 5; ++k)
        b.knob (arpKnobs[k][0], arpKnobs[k][1], { 614 + 56 * k, 326, 54, 70 });
}

void buildLayerPage (PageBuilder& b, GullwindAudioProcessor& processor, const juce::String& layerName,
                     const juce::StringArray& waves)
{
    b.section (layerName + " - Waves", { 0, 0, 548, 196 });
    // Both zones share one layout, the high one on top and the low one 86 px further down. Their
    // ids differ only in the prefix, as in "hiWave" and "loWave", so a control added here needs a
    // parameter in both zones.
    for (const bool high : { true, false })
    {
        const int dy = high ? 0 : 86;
        const juce::String zone = high ? "hi" : "lo";
        b.choice (b.lp (zone + "Wave"), high ? "High wave (above the split)" : "Low wave", waves, { 8, 24 + dy, 200, 38 });
        b.toggle (b.lp (zone + "Rev"), "Reverse", { 8, 68 + dy, 92, 22 });
        b.toggle (b.lp (zone + "Ofs"), "Skip Attack", { 102, 68 + dy, 108, 22 });
        b.knob (b.lp (zone + "Lvl"), "Level", { 212, 24 + dy, 62, 76 });
        zoneWaveView (b, processor, b.lp (zone + "Wave"), { 280, 24 + dy, 260, 78 });
    }

    b.section ("Pitch", { 556, 0, 344, 196 });
    b.choice (b.lp ("octave"), "Octave", gwnd::getOctaveNames(), { 564, 24, 86, 38 });
    b.toggle ("legato", "Legato", { 564, 70, 86, 22 });
    b.knob (b.lp ("transpose"), "Transpose", { 656, 22, 74, 78 });
    b.knob (b.lp ("tune"), "Tune", { 734, 22, 74, 78 });
    b.knob (b.lp ("pSlope"), "Key Follow", { 812, 22, 80, 78 });
    b.knob (b.lp ("delay"), "Delay", { 564, 108, 76, 80 });
    b.knob (b.lp ("pegInt"), "Env Depth", { 646, 108, 76, 80 });
    b.knob ("porta", "Glide", { 728, 108, 76, 80 });
    b.knob ("bend", "Bend", { 810, 108, 76, 80 });

    b.section ("Filter", { 0, 204, 548, 196 });
    b.choice (b.lp ("fType"), "Type", filterTypeNames(), { 8, 228, 200, 38 });
    b.filterGraph ({ 216, 228, 324, 70 });
    const char* filterKnobs[][2] = { { "fA", "Cutoff" }, { "fRes", "Resonance" }, { "fB", "High-Pass" },
                                     { "fKt", "Keytrack" }, { "fVelA", "Velocity" }, { "fTrim", "Input" } };
    // Steps of 88 px put the sixth knob at 448 to 532, within the section's 548.
    for (int k = 0; k < 6; ++k)
        b.knob (b.lp (filterKnobs[k][0]), filterKnobs[k][1], { 8 + 88 * k, 306, 84, 86 });

    b.section ("Amp", { 556, 204, 344, 196 });
    const char* ampKnobs[][2] = { { "aLvl", "Level" },    { "aPan", "Pan" },       { "aVel", "Velocity" },
                                  { "velLo", "Vel Low" }, { "velHi", "Vel High" }, { "velSw", "Vel Split" } };
    // Three columns by two rows: k = 4 falls in the middle column of the lower row, at x 674 and y
    // 312.
    for (int k = 0; k < 6; ++k)
        b.knob (b.lp (ampKnobs[k][0]), ampKnobs[k][1], { 564 + 110 * (k % 3), k < 3 ? 228 : 312, 104, 80 });
}

// envelopeTab must be 0, 1 or 2. The name table has entries for the first two only, and the test
// for 2 comes before the lookup, so the pitch envelope never reads past its end.
void buildModPage (PageBuilder& b, const juce::String& layerName, int envelopeTab,
                   const std::function<void (int)>& selectEnvelope)
{
    const char* envelopeNames[] = { "Filter Envelope", "Amp Envelope" };
    b.section (envelopeTab == 2 ? juce::String ("Pitch Envelope (both layers)") : layerName + " - " + envelopeNames[envelopeTab],
               { 0, 0, 492, 400 });
    const char* tabs[] = { "FILTER", "AMP", "PITCH" };
    for (int i = 0; i < 3; ++i)
    {
        auto* button = b.add (std::make_unique<juce::TextButton> (tabs[i]), { 266 + 74 * i, 2, 70, 16 });
        button->getProperties().set ("small", true);
        // Only the shown tab is lit, and without a notification, so that building the page
        // triggers no click handling.
        button->setToggleState (i == envelopeTab, juce::dontSendNotification);
        // Copies the function, since the reference passed in does not outlive this build while the
        // button does.
        button->onClick = [selectEnvelope, i] { selectEnvelope (i); };
    }
    b.envelopeGraph (envelopeTab, { 8, 26, 476, 160 });

    using Row = std::vector<std::pair<juce::String, const char*>>;
    // The upper row holds levels and depths, the lower row mostly the times. The rows may differ
    // in length, because the loop below places whatever each one contains.
    Row rows[2];
    if (envelopeTab == 0)
    {
        rows[0] = { { b.lp ("fegStart"), "Start" },     { b.lp ("fegAttack"), "Peak" }, { b.lp ("fegBreak"), "Knee" },
                    { b.lp ("fegSustain"), "Sustain" }, { b.lp ("fegRelease"), "End" }, { b.lp ("fEgA"), "Depth" } };
        rows[1] = { { b.lp ("fegAttackT"), "Attack" },   { b.lp ("fegDecayT"), "Decay" }, { b.lp ("fegSlopeT"), "Settle" },
                    { b.lp ("fegReleaseT"), "Release" }, { b.lp ("fVelA"), "Velocity" }, { b.lp ("fEgB"), "HP Depth" } };
    }
    else if (envelopeTab == 1)
    {
        rows[0] = { { b.lp ("aegStart"), "Start" }, { b.lp ("aegAttack"), "Peak" }, { b.lp ("aegBreak"), "Knee" },
                    { b.lp ("aegSustain"), "Sustain" } };
        rows[1] = { { b.lp ("aegAttackT"), "Attack" }, { b.lp ("aegDecayT"), "Decay" }, { b.lp ("aegSlopeT"), "Settle" },
                    { b.lp ("aegReleaseT"), "Release" } };
    }
    else
    {
        // The depths always address both layers, whichever is being edited.
        rows[0] = { { "pegStart", "Start" },
                    { "pegAttack", "Peak" },
                    { "pegRelease", "End" },
                    { gwnd::layerParamId (0, "pegInt"), "Depth A" },
                    { gwnd::layerParamId (1, "pegInt"), "Depth B" } };
        rows[1] = { { "pegAttackT", "Attack" }, { "pegDecayT", "Decay" }, { "pegReleaseT", "Release" } };
    }
    // A sixth knob ends at 8 + 400 + 76 = 484, within the section's 492, so a row has no room for
    // a seventh.
    for (int row = 0; row < 2; ++row)
        for (size_t k = 0; k < rows[row].size(); ++k)
            b.knob (rows[row][k].first, rows[row][k].second, { 8 + 80 * (int) k, 194 + 102 * row, 76, 96 });

    // n counts from 1 for the captions and the depth ids, while lfoParamId takes an index from 0,
    // hence n - 1.
    for (int n = 1; n <= 2; ++n)
    {
        const int y0 = 204 * (n - 1);
        const auto id = [&b, n] (const char* suffix) { return gwnd::lfoParamId (b.layer, n - 1, suffix); };
        b.section (layerName + " - LFO " + juce::String (n), { 500, y0, 400, 196 });
        b.choice (id ("Wave"), {}, gwnd::getLfoWaveNames(), { 508, y0 + 26, 150, 24 });
        b.add (std::make_unique<gwndui::LfoGraph> (b.state, id ("Wave")), { 664, y0 + 26, 92, 24 });
        b.toggle (id ("Sync"), "Sync", { 762, y0 + 27, 60, 22 });
        b.choice (id ("Div"), {}, gwnd::getLfoDivisionNames(), { 822, y0 + 26, 70, 24 });
        b.knob (id ("Freq"), "Speed", { 508, y0 + 56, 74, 68 });
        b.knob (id ("Fade"), "Fade In", { 586, y0 + 56, 74, 68 });
        b.knob (id ("Delay"), "Delay", { 664, y0 + 56, 74, 68 });
        b.knob (id ("Ofs"), "Offset", { 742, y0 + 56, 74, 68 });
        b.toggle (id ("Key"), "Restart", { 820, y0 + 78, 76, 22 });
        // The number goes into the middle of the depth ids: for the second LFO they are "l2Pitch",
        // "fL2A" and "aL2", each with the layer's prefix.
        const juce::String m (n);
        b.knob (b.lp ("l" + m + "Pitch"), "To Pitch", { 508, y0 + 124, 74, 68 });
        b.knob (b.lp ("fL" + m + "A"), "To Cutoff", { 586, y0 + 124, 74, 68 });
        b.knob (b.lp ("aL" + m), "To Level", { 664, y0 + 124, 74, 68 });
    }
}

void buildEffectsPage (PageBuilder& b)
{
    for (int i = 0; i < 5; ++i)
    {
        const int y = 81 * i;
        const bool insert = i < 3;
        const int slot = insert ? i : i - 3;
        const auto prefix = insert ? "ifx" : "mfx";
        const auto id = [prefix, slot] (const char* name) { return gwnd::slotParamId (prefix, slot, name); };
        // The type is read once, while the page is built, and decides the captions of the five
        // knobs. After a change of type the new captions need another build.
        const int type = gwndui::readParamInt (b.state, id ("type"));
        b.section ((insert ? "Insert " : "Send ") + juce::String (slot + 1) + (insert ? "  -  in series" : "  -  in parallel"),
                   { 0, y, 660, 76 });
        b.toggle (id ("on"), "On", { 8, y + 34, 46, 22 });
        b.choice (id ("type"), {}, gwnd::getEffectNames(), { 58, y + 32, 170, 26 });
        const auto captions = gwnd::getEffectParamNames (type);
        // All five knobs are created even if the effect names fewer parameters; the remaining ones
        // get an empty caption. The pointer from toRawUTF8 belongs to a temporary string that
        // lasts until the call ends, so id must not keep it.
        for (int k = 1; k <= 5; ++k)
            b.knob (id (("p" + juce::String (k)).toRawUTF8()), k - 1 < captions.size() ? captions[k - 1] : juce::String(),
                    { 236 + 59 * (k - 1), y + 20, 57, 56 });
        // An insert has a single dry/wet knob, while a send has separate send and return levels
        // and takes one place more.
        if (insert)
            b.knob (id ("mix"), "Dry/Wet", { 531, y + 20, 57, 56 });
        else
        {
            b.knob (id ("send"), "Send", { 531, y + 20, 57, 56 });
            b.knob (id ("ret"), "Return", { 590, y + 20, 57, 56 });
        }
    }
    b.section ("Master EQ", { 668, 0, 232, 196 });
    b.knob ("eqLo", "Low", { 676, 24, 104, 82 });
    b.knob ("eqMid", "Mid", { 788, 24, 104, 82 });
    b.knob ("eqMidHz", "Mid Freq", { 676, 108, 104, 82 });
    b.knob ("eqHi", "High", { 788, 108, 104, 82 });
    b.section ("Signal Flow", { 668, 204, 232, 196 });
    b.add (std::make_unique<gwndui::ChainView> (b.state), { 678, 230, 212, 162 });
}
} // namespace

// Builds the new page completely before the old one is removed. The swap destroys the old
// controls, so code running inside a callback of one of them must go through rebuildLater or
// another asynchronous call.
void GullwindAudioProcessorEditor::buildPage()
{
    ++pageBuilds;
    const int mode = readParamInt (gullwindProcessor.apvts, "mode");
    // The second layer can be edited only in mode 1. Leaving that mode falls back to the first
    // layer before any id is formed from currentLayer.
    if (mode != 1 && currentLayer == 1)
        currentLayer = 0;
    selectorButtons[5].setToggleState (currentLayer == 0, juce::dontSendNotification);
    selectorButtons[6].setToggleState (currentLayer == 1, juce::dontSendNotification);
    // The layer buttons are hidden on the effects page, where no control depends on the layer.
    for (const int i : { 5, 6 })
        selectorButtons[(size_t) i].setVisible (currentPage != 3);
    selectorButtons[6].setEnabled (mode == 1);

    auto page = std::make_unique<PageComp> (currentPage);
    page->setComponentID (pageNames[currentPage]);
    PageBuilder builder { *page, gullwindProcessor.apvts, currentLayer };
    const juce::String layerName = currentLayer == 0 ? "Layer A" : "Layer B";
    // Turns null when the editor is deleted, which can happen between the click and the queued
    // call.
    juce::Component::SafePointer<GullwindAudioProcessorEditor> safe (this);
    // A tab's click must not delete the button whose click is running.
    const auto selectLater = [safe] (int tab) {
        juce::MessageManager::callAsync ([safe, tab] {
            if (safe != nullptr)
                safe->selectEnvelope (tab);
        });
    };
    switch (currentPage)
    {
        case 0: buildPlayPage (builder, layerName, waveNames (gullwindProcessor)); break;
        case 1: buildLayerPage (builder, gullwindProcessor, layerName, waveNames (gullwindProcessor)); break;
        case 2: buildModPage (builder, layerName, envelopeTab, selectLater); break;
        case 3: buildEffectsPage (builder); break;
        default: buildWavesPage (*page); break;
    }
    // The order matters: the old page leaves the editor, the assignment destroys it together with
    // its controls, and only then is the new one shown. resized() comes last, when pageComp
    // already points to the new page.
    if (pageComp != nullptr)
        removeChildComponent (pageComp.get());
    pageComp = std::move (page);
    addAndMakeVisible (*pageComp);
    resized();
}

void GullwindAudioProcessorEditor::buildWavesPage (PageComp& page)
{
    PageBuilder b { page, gullwindProcessor.apvts, currentLayer };
    auto& bank = gullwindProcessor.waveBank;
    b.section ("Waves", { 0, 0, 280, 400 });
    // selectWave and rollWave store their index unchecked, so it is brought into range before
    // anything here uses it. An index of -1 becomes 0.
    selectedWave = juce::jlimit (0, gwnd::getWaveCount() - 1, selectedWave);
    const bool user = gwnd::isUserWaveIndex (selectedWave);
    // -1 stands for a wave outside the user slots and is passed on to the buttons below.
    // clearUserSlot ignores it.
    const int slot = user ? gwnd::userSlotOfWave (selectedWave) : -1;

    auto* list = b.add (std::make_unique<gwndui::WaveList> (gullwindProcessor, selectedWave), { 6, 24, 268, 370 });
    list->list.scrollToEnsureRowIsOnscreen (selectedWave);
    // Deferred because the rebuild destroys the list whose callback is running.
    list->onSelect = [this] { rebuildLater(); };
    b.add (std::make_unique<gwndui::WaveView> (gullwindProcessor, [this] { return selectedWave; }), { 288, 0, 612, 228 });

    b.section ("New waves", { 288, 236, 612, 164 });
    auto* archetypes = b.add (std::make_unique<juce::ComboBox>(), { 296, 262, 192, 26 });
    // Item ids start at 1, since a ComboBox uses 0 for no selection. Archetype 3 has id 4, and
    // onChange subtracts the 1 again.
    for (int i = 0; i < gwnd::numArchetypes; ++i)
        archetypes->addItem (gwnd::getArchetypeName (i), i + 1);
    // Clamped so that an entry is selected even if rollArchetype is out of range; rollWave clamps
    // it again for the same reason.
    archetypes->setSelectedId (juce::jlimit (1, gwnd::numArchetypes, rollArchetype + 1), juce::dontSendNotification);
    archetypes->onChange = [this, archetypes] { rollArchetype = archetypes->getSelectedId() - 1; };

    // The caption doubles as the component id, so changing the text changes the id too. Returning
    // the button lets a caller adjust it further, as CLEAR SLOT does.
    const auto button = [&b] (const juce::String& text, R bounds, std::function<void()> action) {
        auto* t = b.add (std::make_unique<juce::TextButton> (text), bounds);
        t->setComponentID (text);
        t->onClick = std::move (action);
        return t;
    };
    // Actions that rebuild the page run after the click, which must not
    // delete the button whose click is running.
    button ("ROLL WAVE", { 494, 262, 112, 26 }, [this] { rollWave(); });
    auto safe = safeThis;
    // The slot is captured as it was when the page was built, which keeps the caption and the
    // target in step: slot 4 reads "U5" and loads into slot 4.
    button (user ? "LOAD FILE > U" + juce::String (slot + 1) : juce::String ("LOAD FILE"), { 612, 262, 146, 26 }, [safe, slot] {
        juce::MessageManager::callAsync ([safe, slot] {
            if (safe != nullptr)
                safe->chooseWaveFile (slot);
        });
    });
    button ("AUDITION C4", { 764, 262, 128, 26 }, [this] { auditionC4(); });
    const auto layerName = juce::String (currentLayer == 0 ? "LAYER A" : "LAYER B");
    button ("USE IN " + layerName + " (HIGH)", { 296, 296, 220, 26 }, [this] { useSelectedWave (true); });
    button ("USE IN " + layerName + " (LOW)", { 522, 296, 220, 26 }, [this] { useSelectedWave (false); });
    // Enabled only for a user slot that holds something. user is tested first, so the bank is
    // never asked for slot -1.
    button ("CLEAR SLOT", { 748, 296, 144, 26 }, [this, slot] { clearUserSlot (slot); })
        ->setEnabled (user && bank.getSlot (slot).kind != gwnd::emptySlot);

    // The sample controls appear only if the slot's audio is really there; in every other case the
    // same area shows the help text.
    if (user && bank.getSlot (slot).kind == gwnd::sampleWave && bank.getSlot (slot).sample != nullptr)
        b.add (std::make_unique<gwndui::SampleControls> (gullwindProcessor, slot), { 296, 330, 596, 66 });
    else
    {
        auto* text = b.add (std::make_unique<juce::Label>(), { 296, 330, 596, 62 });
        text->setText ("Rolled and loaded waves go into the 16 user slots and are saved with the preset: a rolled one as "
                       "its type and seed, a loaded file as its audio (mono, up to "
                           + juce::String ((int) gwnd::maxSampleSeconds) + " s). Pick a user slot to load into it.",
                       juce::dontSendNotification);
        text->setFont (gwndui::monoFont (10.5f, false));
        text->setColour (juce::Label::textColourId, juce::Colour (gwndui::palette::accent));
        text->setJustificationType (juce::Justification::topLeft);
    }
}

// Queues a full rebuild for after the current callback has returned. The build reads the selection
// when it runs, so changes made in the meantime are included.
void GullwindAudioProcessorEditor::rebuildLater()
{
    auto safe = safeThis;
    juce::MessageManager::callAsync ([safe] {
        if (safe != nullptr)
            safe->buildPage();
    });
}

// Rebuilds at once, so it must not be called from a control of the page itself.
void GullwindAudioProcessorEditor::selectWave (int index)
{
    selectedWave = index;
    buildPage();
}

void GullwindAudioProcessorEditor::rollWave()
{
    // The index returned becomes the selection, so the rebuilt page shows the rolled wave.
    selectedWave = gullwindProcessor.waveBank.generateUserWave (juce::jlimit (0, gwnd::numArchetypes - 1, rollArchetype), 0, -1);
    rebuildLater();
}

void GullwindAudioProcessorEditor::chooseWaveFile (int slot)
{
    // The chooser is a member because launchAsync returns at once and the object has to stay alive
    // while the dialog is open. Opening another one replaces it.
    fileChooser = std::make_unique<juce::FileChooser> ("Load a wave (audio file)", juce::File(),
                                                       gwnd::waveFilePatterns);
    auto safe = safeThis;
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe, slot] (const juce::FileChooser& chooser) {
                                  const auto results = chooser.getResults();
                                  // Cancelling gives an empty result and is not reported as an
                                  // error. The editor is checked too, as it may have been closed
                                  // in the meantime.
                                  if (safe == nullptr || results.isEmpty() || results[0].isDirectory())
                                      return;
                                  const auto error = safe->loadWaveFile (results[0], slot);
                                  if (error.isNotEmpty())
                                      juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Gullwind",
                                                                              "The wave could not be loaded.\n\n" + error);
                              });
}

// An empty return means the wave was loaded; any other text is the reason it was not. On failure
// the selection and the page stay as they were.
juce::String GullwindAudioProcessorEditor::loadWaveFile (const juce::File& file, int slot)
{
    juce::String error;
    const int index = gullwindProcessor.waveBank.loadUserWave (file, slot, error);
    if (index < 0)
        return error.isNotEmpty() ? error : juce::String ("The file could not be read.");
    // The bank can return a valid index together with a message. That counts as success, so the
    // message is shown as information and not returned.
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Gullwind", error);
    gullwindProcessor.updateUsedWaves();
    selectedWave = index;
    rebuildLater();
    return {};
}

void GullwindAudioProcessorEditor::auditionC4()
{
    // startAudition runs at once, as the argument of this call; the function it returns is called
    // 1.6 seconds later.
    juce::Timer::callAfterDelay (1600, gwndui::startAudition (gullwindProcessor));
}

void GullwindAudioProcessorEditor::useSelectedWave (bool highZone)
{
    if (auto* parameter = gullwindProcessor.apvts.getParameter (gwnd::layerParamId (currentLayer, highZone ? "hiWave" : "loWave")))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) selectedWave));
}

void GullwindAudioProcessorEditor::clearUserSlot (int slot)
{
    // Rejects the -1 of a wave outside the user slots. The selection is left alone, so the rebuilt
    // page stays on the slot just cleared.
    if (! juce::isPositiveAndBelow (slot, gwnd::numUserWaveSlots))
        return;
    gullwindProcessor.waveBank.clearSlot (slot);
    gullwindProcessor.updateUsedWaves();
    rebuildLater();
}
} // namespace brvl_gullwind
