// What the wave and effect stage cards show below their knobs: the wave
// drawing with its names and a loaded sample's four settings, and the names
// of the five effect knobs. Message thread; both hold only a weak reference
// and draw (almost) nothing once their module is gone.

#include "hosted/gullwind/canvas/GullwindStageCards.h"

#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/interface/GullwindLookAndFeel.h"
#include "hosted/gullwind/interface/GullwindWaveBankPage.h"
#include "hosted/gullwind/interface/GullwindWidgets.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind
{
namespace
{
// Rounds the knob to the nearest whole number, halves away from zero, so 2.5 reads as 3. An id the
// module does not have reads as 0 instead of indexing the knobs with -1.
int nearestKnob (const brimvale::SynthModule& m, const juce::String& id)
{
    const int i = m.findParamIndex (id);
    return i >= 0 ? (int) std::lround (m.knobs[(size_t) i]) : 0;
}
} // namespace

//==============================================================================
FxNames::FxNames (brimvale::SynthModule& m) : module (&m) { startTimer (250); }

FxNames::~FxNames() { stopTimer(); }

juce::String FxNames::getText() const
{
    if (module == nullptr)
        return {};
    // The type is read afresh here, so the text is right even between two ticks of the timer.
    const auto names = gwnd::getEffectParamNames (nearestKnob (*module, "type"));
    juce::String text;
    // All five labels are written even when the effect has fewer names: with three names, P4 and
    // P5 stand bare.
    for (int i = 0; i < 5; ++i)
        text << (i > 0 ? "   " : "") << "P" << (i + 1) << " " << (i < names.size() ? names[i] : juce::String());
    return text;
}

void FxNames::timerCallback()
{
    if (module == nullptr)
        return;
    const int type = nearestKnob (*module, "type");
    if (type != shownType)
    {
        shownType = type;
        repaint();
    }
}

void FxNames::paint (juce::Graphics& g)
{
    if (module == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xd90b6884));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
    g.setFont (gwndui::monoFont (9.5f, true));
    gwndui::drawGlowText (g, getText(), juce::Rectangle<float> (6.0f, 0.0f, (float) std::max (0, w - 12), (float) std::max (0, h)),
                          juce::Justification::centredLeft, juce::Colour (gwndui::palette::text), 1.0f);
}

//==============================================================================
WaveCard::WaveCard (GullwindWaveModule& m) : module (&m)
{
    lookAndFeel = std::make_unique<gwndui::LookAndFeel>();
    setLookAndFeel (lookAndFeel.get());
    // ComboBox keeps id 0 for "nothing selected", so every id is the value plus one: note 60 has
    // id 61. syncFromModule adds the same one.
    for (int n = 0; n < 128; ++n)
        rootKeyBox.addItem (noteName (n), n + 1);
    const auto& loopNames = gwnd::getLoopModeNames();
    for (int i = 0; i < loopNames.size(); ++i)
        loopBox.addItem (loopNames[i], i + 1);
    for (auto* knob : { &loopStartKnob, &crossfadeKnob })
    {
        gwndui::styleSampleKnob (*knob);
        addAndMakeVisible (*knob);
    }
    // Each of the four controls ends in applyToSlot, which writes all four settings together.
    // slotShown is still false here, so a call during construction would change nothing.
    loopStartKnob.onValueChange = [this] { applyToSlot(); };
    crossfadeKnob.onValueChange = [this] { applyToSlot(); };
    // The knob shows percent while the settings hold a fraction: syncFromModule turns 0.25 into
    // 25.0.
    loopStartKnob.setRange (2.0, 95.0, 0.1);
    crossfadeKnob.setRange (0.0, 500.0, 1.0);
    // Puts 80 ms at the middle of the travel, so half the turn is spent on 0 to 80 ms.
    crossfadeKnob.setSkewFactorFromMidPoint (80.0);
    rootKeyBox.onChange = [this] { applyToSlot(); };
    loopBox.onChange = [this] { applyToSlot(); };
    addAndMakeVisible (rootKeyBox);
    addAndMakeVisible (loopBox);
    juce::Component::SafePointer<WaveCard> self (this);
    // The module owns this callback and may outlive the card, so the card is captured weakly.
    // refreshAllControls may be unset and is tested before the call.
    m.wavesChanged = [self] {
        if (self == nullptr)
            return;
        if (self->refreshAllControls)
            self->refreshAllControls();
        self->syncFromModule();
    };
    syncFromModule();
    startTimer (125);
}

WaveCard::~WaveCard()
{
    stopTimer();
    if (auto* m = getModule())
        m->wavesChanged = nullptr;
    // lookAndFeel is declared after the boxes and knobs and so is destroyed before them; the card
    // must let go of it first.
    setLookAndFeel (nullptr);
}

// A dead weak reference gives null and dynamic_cast passes null on, so callers need just one test.
GullwindWaveModule* WaveCard::getModule() const { return dynamic_cast<GullwindWaveModule*> (module.get()); }

// Puts a control strip of up to 40 pixels at the bottom and gives the rest to the drawing. At 300
// by 112, cw is 292, ch 108 and t 70; the boxes sit at y 85 and waveArea is 292 by 64.
void WaveCard::resized()
{
    const int cw = std::max (0, getWidth() - 8), ch = std::max (0, getHeight() - 4);
    const int s = std::min (40, ch);
    const int t = 2 + ch - s;
    int x = 4, left = cw;
    // Hands out widths from left to right, cut to what remains: with 30 pixels left, a wish for 70
    // gets 30. The boxes keep their full width and are centred on their share, while the knobs
    // shrink to it.
    auto take = [&] (int want) {
        const int got = std::clamp (want, 0, std::max (0, left));
        const int at = x;
        x += got;
        left -= got;
        return std::pair { at, got };
    };
    const int boxTop = t + 6 + (s - 22) / 2;
    const auto [rootX, rootW] = take (70);
    rootKeyBox.setBounds (rootX + (rootW - 70) / 2, boxTop, 70, 22);
    take (4);
    const auto [loopX, loopW] = take (84);
    loopBox.setBounds (loopX + (loopW - 84) / 2, boxTop, 84, 22);
    take (4);
    const auto [startX, startW] = take (52);
    loopStartKnob.setBounds (startX, t + 10, startW, std::max (0, s - 10));
    const auto [fadeX, fadeW] = take (52);
    crossfadeKnob.setBounds (fadeX, t + 10, fadeW, std::max (0, s - 10));
    waveArea = { 4, 4, cw, std::max (0, ch - s - 4) };
}

// Carries the module's state to the controls; applyToSlot goes the other way. The wave index and
// change count stored here are what timerCallback compares against.
void WaveCard::syncFromModule()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    shownWave = m->plainInt (GullwindWaveModule::hiWave);
    shownVersion = m->waveBank.getSlotChangeCount();
    const bool user = gwnd::isUserWaveIndex (shownWave);
    // The slot is fetched even for a built-in wave, so the index is held to 0..15; the user flag
    // then decides whether the slot counts.
    const auto& slot = m->waveBank.getSlot (std::clamp (gwnd::userSlotOfWave (shownWave), 0, 15));
    slotShown = user && slot.kind == gwnd::sampleWave;
    for (juce::Component* c : { (juce::Component*) &rootKeyBox, (juce::Component*) &loopBox,
                                (juce::Component*) &loopStartKnob, (juce::Component*) &crossfadeKnob })
        c->setVisible (slotShown);
    if (slotShown)
    {
        // While syncing is set, applyToSlot returns at once, so filling the controls cannot write
        // half-updated settings back. Restoring the earlier value keeps an outer sync guarded.
        const bool wasSyncing = syncing;
        syncing = true;
        const auto settings = slot.settings.sanitised();
        rootKeyBox.setSelectedId (settings.root + 1, juce::dontSendNotification);
        loopBox.setSelectedId (settings.loop + 1, juce::dontSendNotification);
        loopStartKnob.setValue (settings.loopStart * 100.0, juce::dontSendNotification);
        crossfadeKnob.setValue (settings.xfade, juce::dontSendNotification);
        syncing = wasSyncing;
        // Loop start and crossfade can be turned only in loop mode 1, the second entry of the loop
        // list.
        loopStartKnob.setEnabled (settings.loop == 1);
        crossfadeKnob.setEnabled (loopStartKnob.isEnabled());
    }
    repaint();
}

void WaveCard::applyToSlot()
{
    auto* m = getModule();
    if (m == nullptr || syncing || ! slotShown)
        return;
    const auto settings = gwndui::sampleSettingsOf (rootKeyBox, loopBox, loopStartKnob, crossfadeKnob);
    // No clamp is needed: slotShown is true only when shownWave is a user wave.
    m->waveBank.setSampleSettings (gwnd::userSlotOfWave (shownWave), settings);
    loopStartKnob.setEnabled (settings.loop == 1);
    crossfadeKnob.setEnabled (loopStartKnob.isEnabled());
    // Taking the count after the write keeps the next timer tick from treating the card's own edit
    // as a change from elsewhere.
    shownVersion = m->waveBank.getSlotChangeCount();
    repaint();
}

void WaveCard::timerCallback()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const int hi = m->plainInt (GullwindWaveModule::hiWave);
    if (hi != shownWave || m->waveBank.getSlotChangeCount() != shownVersion)
        syncFromModule();
    // exchange reads and clears the flag in one step, so a wave finished just afterwards raises it
    // again for the next tick.
    if (m->waveBank.wavesChanged.exchange (false) || m->waveBank.getSlotChangeCount() != shownVersion)
        repaint();
    m->waveBank.purgeRetired();
}

juce::String WaveCard::getTitleText() const
{
    auto* m = getModule();
    if (m == nullptr)
        return {};
    const int hi = m->plainInt (GullwindWaveModule::hiWave), lo = m->plainInt (GullwindWaveModule::loWave);
    auto text = m->waveBank.getWaveName (hi).toUpperCase();
    if (lo != hi)
        text << "  /  LOW " << m->waveBank.getWaveName (lo).toUpperCase();
    // An empty user slot has no wave to wait for, so it must not be titled as rendering. Only the
    // High wave is checked.
    const bool emptyUser = gwnd::isUserWaveIndex (hi)
                           && m->waveBank.getSlot (std::clamp (gwnd::userSlotOfWave (hi), 0, 15)).kind == gwnd::emptySlot;
    if (m->waveBank.findBuiltWave (hi) == nullptr && ! emptyUser)
        text << "   RENDERING_";
    return text;
}

void WaveCard::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xff0b6884));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 6.0f);
    g.setColour (juce::Colour (gwndui::palette::plate));
    g.fillRoundedRectangle (waveArea.toFloat(), 4.0f);
    auto* m = getModule();
    if (m == nullptr)
        return;
    const auto area = waveArea.toFloat();
    const int hi = m->plainInt (GullwindWaveModule::hiWave);
    const auto wave = m->waveBank.findBuiltWave (hi);
    if (wave != nullptr && ! wave->zones.empty())
    {
        // Draws the first zone that reaches note 60, or the last zone if none does: with top notes
        // 47, 59, 72 and 127 it takes the third.
        const gwnd::WaveZone* zone = &wave->zones.back();
        for (const auto& z : wave->zones)
            if (z.topNote >= 60.0f)
            {
                zone = &z;
                break;
            }
        const int n = std::max (1, (int) area.getWidth() - 4);
        // Columns are worked out again only for another zone or width; other repaints reuse them.
        if (zone != cachedZone || n != cachedColumns)
            computeColumns (wave, *zone, n);
        if (! wave->oneShot && ! zone->levels.empty())
        {
            // Maps the loop start to a column: sample 12000 of 48000 over 280 columns is 70 pixels
            // in. The shading runs from there to the right edge.
            const float x0 = (float) zone->loopStart * (float) n / (float) std::max<size_t> (1, zone->levels[0].size())
                             + area.getX() + 2.0f;
            g.setColour (juce::Colour (gwndui::palette::glow).withAlpha (0.08f));
            g.fillRect (x0, area.getY() + 1.0f, area.getRight() - 1.0f - x0, area.getHeight() - 2.0f);
        }
        g.setColour (juce::Colour (gwndui::palette::glow).withAlpha (0.7f));
        const float centre = area.getY() + area.getHeight() * 0.5f + 4.0f, half = area.getHeight() * 0.38f;
        for (size_t j = 0; j < columns.size(); ++j)
        {
            // Dividing by peak makes the loudest sample fill the height, however quiet the wave.
            // The extra pixel below keeps silence visible as a thin line.
            const float top = centre - columns[j].first / peak * half;
            const float bottom = centre - columns[j].second / peak * half + 1.0f;
            if (bottom > top)
                g.fillRect ((float) ((int) area.getX() + 2 + (int) j), top, 1.0f, bottom - top);
        }
    }
    g.setFont (gwndui::monoFont (10.0f, true));
    gwndui::drawGlowText (g, getTitleText(),
                          { area.getX() + 6.0f, area.getY() + 3.0f, std::max (0.0f, area.getWidth() - 12.0f),
                            std::max (0.0f, area.getHeight() - 6.0f) },
                          juce::Justification::topLeft, juce::Colour (gwndui::palette::text), 1.0f);
    g.setFont (gwndui::monoFont (9.0f, true));
    if (slotShown)
    {
        g.setColour (juce::Colour (gwndui::palette::accent));
        // Equals t in resized once the card is at least 44 pixels high, so the captions move with
        // the strip only if both are changed together.
        const int y = h - 42;
        g.drawText ("ROOT", rootKeyBox.getX(), y, rootKeyBox.getWidth(), 12, juce::Justification::centredLeft, true);
        g.drawText ("LOOP", loopBox.getX(), y, loopBox.getWidth(), 12, juce::Justification::centredLeft, true);
        g.drawText ("START", loopStartKnob.getX(), y, loopStartKnob.getWidth(), 12, juce::Justification::centred, true);
        g.drawText ("X-FADE", crossfadeKnob.getX(), y, crossfadeKnob.getWidth(), 12, juce::Justification::centred, true);
        g.setColour (juce::Colour (gwndui::palette::text));
        const int xr = crossfadeKnob.getRight() + 6;
        g.drawFittedText (juce::String (loopStartKnob.getValue(), 1) + " %\n" + juce::String ((int) crossfadeKnob.getValue())
                              + " ms",
                          xr, h - 34, w - xr - 4, 30, juce::Justification::centredLeft, 2);
    }
    else
    {
        g.setColour (juce::Colour (gwndui::palette::accent));
        const int hb = std::min (36, std::max (0, h - 4));
        g.drawFittedText ("LOAD WAVE: AN AUDIO FILE INTO THE HIGH WAVE'S USER SLOT (OR THE NEXT FREE ONE). ROLL WAVE: A "
                          "NEW WAVE OF THE ROLL TYPE.",
                          6, std::max (0, h - 4) - hb + 2, std::max (0, w - 12), hb, juce::Justification::centredLeft, 3);
    }
}

void WaveCard::computeColumns (const gwnd::WavePtr& wave, const gwnd::WaveZone& zone, int n)
{
    // Picks the furthest level that still has 8 samples per column. For 280 columns that is 2240,
    // so of 8192, 4096 and 2048 samples it takes 4096.
    size_t level = 0;
    while (level + 1 < zone.levels.size() && zone.levels[level + 1].size() >= (size_t) (8 * n))
        ++level;
    columns.assign ((size_t) n, { 0.0f, 0.0f });
    // A tiny floor instead of zero, because paint divides by peak even for a silent wave.
    peak = 0.000001f;
    if (level < zone.levels.size())
    {
        const auto& samples = zone.levels[level];
        for (const float s : samples)
            peak = std::max (peak, std::abs (s));
        const auto count = (double) samples.size();
        for (int j = 0; j < n; ++j)
        {
            const auto k0 = (size_t) ((double) j / n * count);
            // With 4096 samples and 280 columns, column 0 covers samples 0 to 13 and column 1
            // covers 14 to 28. The k0 + 1 gives each column a sample when there are fewer samples
            // than columns.
            const auto k1 = std::max (k0 + 1, (size_t) ((double) (j + 1) / n * count));
            // Both start at zero, so each bar touches the centre line even where all its samples
            // have one sign.
            float hiValue = 0.0f, loValue = 0.0f;
            for (size_t k = k0; k < std::min (k1, samples.size()); ++k)
            {
                hiValue = std::max (hiValue, samples[k]);
                loValue = std::min (loValue, samples[k]);
            }
            columns[(size_t) j] = { hiValue, loValue };
        }
    }
    cachedZone = &zone;
    cachedColumns = n;
    // Holding the wave keeps the zone behind cachedZone alive, so its address cannot come back as
    // a different zone and match by mistake.
    cachedWave = wave;
}

//==============================================================================
std::unique_ptr<juce::Component> GullwindWaveModule::createExtraContentComponent()
{
    return std::make_unique<WaveCard> (*this);
}

// Serves both the insert and the send module, since FxNames needs only their type knob.
std::unique_ptr<juce::Component> GullwindFxModule::createExtraContentComponent() { return std::make_unique<FxNames> (*this); }
} // namespace brvl_gullwind
