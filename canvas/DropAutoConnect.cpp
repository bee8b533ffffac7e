// What dropping a dragged card wires: onto a knob (a link), onto another card
// (cables chosen by module types and port ids) or onto an existing cable or
// link (the module is inserted into it).

#include "canvas/PatchCanvas.h"

#include <initializer_list>

namespace
{
using Ids = std::initializer_list<const char*>;

bool isOneOf (const juce::String& s, Ids ids)
{
    for (auto* id : ids)
        if (s == id)
            return true;
    return false;
}

// A preferred id of the list when present, else the first port of that
// direction and kind; bus ports never count.
const PortInfo* findPort (const ModuleInfo& info, int direction, int kind, Ids preferred)
{
    auto usable = [&] (const PortInfo& p) { return p.direction == direction && p.kind == kind && ! p.hidden; };
    // The order of the id list decides, not the order of the module's ports: with { "midiIn",
    // "addMidiIn" } a module that has both gives midiIn even when addMidiIn is declared first.
    for (auto* id : preferred)
        for (auto& p : info.ports)
            if (usable (p) && p.id == id)
                return &p;
    // The fallback means a caller can get a port whose id is not in its list, so callers wire the
    // returned port's own id. The pointer refers into info.ports and is valid only while that list
    // is unchanged.
    for (auto& p : info.ports)
        if (usable (p))
            return &p;
    return nullptr;
}

// Looks for a visible audio input that no cable reaches yet. When every one is taken it gives the
// first of them instead, so a fully wired module still gets a proposal, and null comes back only
// when the module has no visible audio input at all.
const PortInfo* firstFreeAudioInput (const ModuleInfo& info, int moduleId, const std::vector<Cable>& cables)
{
    const PortInfo* first = nullptr;
    for (auto& p : info.ports)
    {
        if (p.direction != PortInfo::input || p.kind != PortInfo::audio || p.hidden)
            continue;
        if (first == nullptr)
            first = &p;
        const bool taken = std::any_of (cables.begin(), cables.end(),
                                        [&] (const Cable& c) { return c.toModule == moduleId && c.toSocket == p.id; });
        if (! taken)
            return &p;
    }
    return first;
}

// Gives the first id of the list that the module has as an input, or an empty string, which
// callers test with isNotEmpty before they add a cable.
juce::String firstPresentInput (const ModuleInfo& info, Ids ids)
{
    for (auto* id : ids)
    {
        // modIn is a valid target on filters only. On other modules the search goes on: with {
        // "cutoffMod", "modIn", "levelIn" } a module outside that category having both modIn and
        // levelIn gets levelIn.
        if (juce::String (id) == "modIn" && info.category != filters)
            continue;
        if (info.hasInput (id))
            return id;
    }
    return {};
}

// Holds a reference, so each cable lands directly in the caller's plan, which has to outlive the
// builder.
struct PlanBuilder
{
    DropPlan& plan;
    void cable (int from, const juce::String& fromSocket, int to, const juce::String& toSocket)
    {
        plan.cablesToAdd.push_back ({ from, fromSocket, to, toSocket });
    }
};
} // namespace

//==============================================================================
DropPlan PatchCanvas::computeDropPlan (int draggedId, juce::Point<float> p) const
{
    // Only the plan is filled here; the patch itself is changed later by applyDropPlan. A plan
    // that names nothing but the dragged module means the drop wires nothing.
    DropPlan plan;
    plan.draggedModule = draggedId;
    auto* dragged = processor.findModule (draggedId);
    if (dragged == nullptr || dragged->info == nullptr)
        return plan;
    const auto& D = *dragged->info;
    PlanBuilder add { plan };

    const ModuleComponent* targetCard = nullptr;
    // Walks the cards from last to first, so where two overlap the later one in the list is the
    // target. The dragged card is skipped because it can itself lie under the point.
    for (auto it = cards.rbegin(); it != cards.rend(); ++it)
    {
        auto& card = **it;
        if (card.moduleId == draggedId)
            continue;
        const auto b = card.getBounds().toFloat();
        // Left and top edges belong to the card, right and bottom do not, so a point on the border
        // between two adjoining cards hits just one of them.
        if (p.x >= b.getX() && p.y >= b.getY() && p.x < b.getRight() && p.y < b.getBottom())
        {
            targetCard = &card;
            break;
        }
    }

    if (targetCard != nullptr)
    {
        auto* target = processor.findModule (targetCard->moduleId);
        if (target == nullptr || target->info == nullptr)
            return plan;
        const auto& T = *target->info;
        const int t = target->id, d = draggedId;

        // Used twice below: as the source of a link when the drop hits a knob, and as the source
        // of the cable in the envelope and LFO cases. Null when the dragged module has no visible
        // control output.
        const auto* Z =
            findPort (D, PortInfo::output, PortInfo::control,
                      { "modOut", "envOut", "lfoOut", "triOut", "cvOut", "macroOut", "wheelOut", "gateOut" });
        bool linked = false;
        if (Z != nullptr)
        {
            // paramAt is asked in the card's own coordinates: a drop at (130, 80) on a card placed
            // at (100, 50) is looked up at (30, 30).
            const auto local = (p - targetCard->getPosition().toFloat()).roundToInt();
            if (auto* param = targetCard->paramAt (local))
            {
                const bool absolute = dragged->module != nullptr && dragged->module->hasAbsoluteOutputs();
                ParamCable link;
                link.fromModule = d;
                link.fromSocket = Z->id;
                link.toModule = t;
                link.param = param->id;
                // A module with absolute outputs drives the knob at full depth; the others start
                // at a quarter.
                link.depth = absolute ? 1.0f : 0.25f;
                link.bipolar = ! Z->unipolar;
                // A link that exists already is not proposed again. linked then stays false, so
                // the same drop falls through to the cable rules below as if it had missed the
                // knob.
                if (LinkKey::of (link).findIn (processor.paramCables) < 0)
                {
                    plan.linksToAdd.push_back (link);
                    plan.targetParam = param->id;
                    linked = true;
                }
            }
        }

        if (! linked)
        {
            const auto* Dmo = findPort (D, PortInfo::output, PortInfo::midi, { "midiOut" });
            const auto* Dmi = findPort (D, PortInfo::input, PortInfo::midi, { "midiIn", "addMidiIn", "alwaysMidiIn" });
            const auto* Tmi = findPort (T, PortInfo::input, PortInfo::midi, { "addMidiIn", "midiIn" });
            const auto* Tmo = findPort (T, PortInfo::output, PortInfo::midi, { "midiOut" });
            const auto* Dao = findPort (D, PortInfo::output, PortInfo::audio, { "audioOut" });
            const auto* Tao = findPort (T, PortInfo::output, PortInfo::audio, { "audioOut" });

            // The order of these cases matters: the first that matches decides, even if it adds
            // nothing. A util.keytrack dropped on a module that is no filter, for instance, ends
            // in its own case without a cable instead of reaching the audio rule at the end.
            if (D.id == "io.audioOut")
            {
                if (Tao != nullptr)
                    add.cable (t, Tao->id, d, "audioIn");
            }
            else if (T.id == "io.audioOut")
            {
                if (Dao != nullptr)
                    add.cable (d, Dao->id, t, "audioIn");
            }
            else if (Dmo != nullptr && Tmi != nullptr)
            {
                add.cable (d, Dmo->id, t, Tmi->id);
            }
            else if (Dmi != nullptr && Dmo != nullptr && Tmo != nullptr)
            {
                // Reached only when the target has no MIDI input, since the case before took the
                // others. The dragged module then listens to the target instead of feeding it.
                add.cable (t, Tmo->id, d, Dmi->id);
            }
            else if (isOneOf (D.id, { "util.adsr", "util.analogeg", "util.curveenv", "util.dxenv", "util.gate" })
                     && Z != nullptr)
            {
                const auto port = firstPresentInput (T, { "envIn", "volMod", "egIn", "cutoffMod", "modIn", "pedalIn" });
                if (port.isNotEmpty())
                    add.cable (d, Z->id, t, port);
            }
            else if (D.id == "util.dxlfo" && T.id == "osc.dxop")
            {
                // This pair has to be tested before the general LFO list, which also holds
                // util.dxlfo and would add just one cable instead of these two.
                add.cable (d, "pitchOut", t, "pitchIn");
                add.cable (d, "amOut", t, "amIn");
            }
            else if (D.id == "util.dxpitcheg")
            {
                if (T.hasInput ("pitchIn"))
                    add.cable (d, "pitchOut", t, "pitchIn");
            }
            else if (isOneOf (D.id, { "util.lfo", "util.multilfo", "util.randomlfo", "util.skewlfo", "util.drawlfo",
                                      "util.dxlfo" })
                     && Z != nullptr)
            {
                const auto port =
                    firstPresentInput (T, { "mgIn", "cutoffMod", "modIn", "pedalIn", "posIn", "levelIn", "pitchIn" });
                if (port.isNotEmpty())
                    add.cable (d, Z->id, t, port);
            }
            else if (D.id == "util.keytrack")
            {
                const auto port = firstPresentInput (T, { "cutoffMod", "modIn", "pitchIn" });
                // Finding a port is not enough: pitchIn exists outside filters too, and the
                // category test keeps this cable to them.
                if (port.isNotEmpty() && T.category == filters)
                    add.cable (d, "modOut", t, port);
            }
            else if (D.id == "util.velocity")
            {
                const auto port = firstPresentInput (T, { "cutoffMod", "modIn", "levelIn" });
                if (port.isNotEmpty())
                    add.cable (d, "modOut", t, port);
            }
            else if (D.id == "util.stepseq")
            {
                // The gate is wired only together with the pitch, and to one input at most: trigIn
                // wins over clockIn when the module has both.
                if (T.hasInput ("pitchIn") && T.category == soundGeneration)
                {
                    add.cable (d, "pitchOut", t, "pitchIn");
                    if (T.hasInput ("trigIn"))
                        add.cable (d, "gateOut", t, "trigIn");
                    else if (T.hasInput ("clockIn"))
                        add.cable (d, "gateOut", t, "clockIn");
                }
            }
            else if (D.id == "util.clock" || D.id == "util.euclid")
            {
                const auto port = firstPresentInput (T, { "trigIn", "clockIn" });
                if (port.isNotEmpty())
                    add.cable (d, "gateOut", t, port);
            }
            else if (D.id == "io.midicontrols")
            {
                // These three tests are independent, so one drop can add up to three cables.
                if (T.hasInput ("pressIn"))
                    add.cable (d, "touchOut", t, "pressIn");
                if (T.hasInput ("wheelIn"))
                    add.cable (d, "wheelOut", t, "wheelIn");
                if (T.hasInput ("holdIn"))
                    add.cable (d, "sustainOut", t, "holdIn");
            }
            else
            {
                // By default audio runs from the target into the dragged module, as for an effect
                // dropped on its source. A sound generator stays a source even if it has an audio
                // input, so it feeds the target instead, as does a module without an audio input.
                const auto* Di = firstFreeAudioInput (D, d, processor.cables);
                if (Di != nullptr && Tao != nullptr && D.category != soundGeneration)
                    add.cable (t, Tao->id, d, Di->id);
                else if (Dao != nullptr)
                    if (const auto* Ti = firstFreeAudioInput (T, t, processor.cables))
                        add.cable (d, Dao->id, t, Ti->id);
            }
        }

        if (plan.hasWork())
        {
            plan.targetModule = t;
            plan.highlightModules = { t };
        }
    }
    else
    {
        // A cable wins over a link: links are searched only when no cable lies within reach of the
        // point, and then within a slightly smaller distance.
        const int ci = cableAt (p, 14.0f);
        const int li = ci < 0 ? linkAt (p, 12.0f) : -1;
        // Only these modules can be put into a control cable or a link, and only when both a
        // control input and a control output are found.
        const bool isProcessor = isOneOf (D.id, { "util.quantize", "util.slew", "util.dcoffset", "util.samplehold" });
        const auto* Hi = findPort (D, PortInfo::input, PortInfo::control, { "modIn", "sigIn" });
        const auto* Ho = findPort (D, PortInfo::output, PortInfo::control, { "modOut" });
        const int d = draggedId;

        if (ci >= 0)
        {
            const auto C = processor.cables[(size_t) ci];
            auto* from = processor.findModule (C.fromModule);
            // The dragged module's own cables are left out, as inserting it there would connect it
            // to itself.
            if (from != nullptr && from->info != nullptr && C.fromModule != d && C.toModule != d)
            {
                const auto* out = from->info->findOutput (C.fromSocket);
                // A cable whose source port cannot be found is treated as control, which limits
                // insertion to the processor modules above.
                const int kind = out != nullptr ? out->kind : PortInfo::control;
                if (kind == PortInfo::audio
                    && isOneOf (D.id, { "util.tuner", "util.envfollow", "util.spectrogram", "util.spectrumcompare",
                                        "util.record" }))
                {
                    // These modules are fed from the cable's source and nothing leads on from
                    // them, so the plan needs only an input port.
                    if (const auto* Di = firstFreeAudioInput (D, d, processor.cables))
                        add.cable (C.fromModule, C.fromSocket, d, Di->id);
                }
                else if (kind == PortInfo::audio)
                {
                    const auto* Di = firstFreeAudioInput (D, d, processor.cables);
                    const auto* Do = findPort (D, PortInfo::output, PortInfo::audio, { "audioOut", "midiOut" });
                    // Both ends must exist, or nothing is proposed: one cable alone would leave
                    // the module connected on one side.
                    if (Di != nullptr && Do != nullptr)
                    {
                        add.cable (C.fromModule, C.fromSocket, d, Di->id);
                        add.cable (d, Do->id, C.toModule, C.toSocket);
                    }
                }
                else if (kind == PortInfo::midi)
                {
                    const auto* Di = findPort (D, PortInfo::input, PortInfo::midi, { "midiIn", "addMidiIn" });
                    const auto* Do = findPort (D, PortInfo::output, PortInfo::midi, { "audioOut", "midiOut" });
                    if (Di != nullptr && Do != nullptr)
                    {
                        add.cable (C.fromModule, C.fromSocket, d, Di->id);
                        add.cable (d, Do->id, C.toModule, C.toSocket);
                    }
                }
                else if (isProcessor && Hi != nullptr && Ho != nullptr)
                {
                    // The index refers to processor.cables as it is now. applyDropPlan turns it
                    // into a cable value before it edits the list.
                    plan.removeCable = ci;
                    add.cable (C.fromModule, C.fromSocket, d, Hi->id);
                    add.cable (d, Ho->id, C.toModule, C.toSocket);
                }
                if (! plan.cablesToAdd.empty())
                {
                    plan.highlightCable = ci;
                    plan.highlightModules = { C.fromModule, C.toModule };
                }
            }
        }
        else if (li >= 0 && isProcessor && Hi != nullptr && Ho != nullptr)
        {
            const auto L = processor.paramCables[(size_t) li];
            if (L.fromModule != d && L.toModule != d)
            {
                plan.removeLink = li;
                plan.highlightLink = li;
                add.cable (L.fromModule, L.fromSocket, d, Hi->id);
                // The new link is a copy with only its source changed, so target, knob, depth and
                // polarity carry over: a link of depth 0.25 stays at 0.25 behind the inserted
                // module.
                ParamCable link = L;
                link.fromModule = d;
                link.fromSocket = Ho->id;
                plan.linksToAdd.push_back (link);
                plan.highlightModules = { L.fromModule, L.toModule };
            }
        }
    }

    // Cables that exist already are not proposed again.
    auto& proposed = plan.cablesToAdd;
    proposed.erase (std::remove_if (proposed.begin(), proposed.end(),
                                    [this] (const Cable& c) {
                                        return std::find (processor.cables.begin(), processor.cables.end(), c)
                                               != processor.cables.end();
                                    }),
                    proposed.end());
    // Highlights and targets were set before the filter above ran. Returning a fresh plan keeps
    // them from showing for a drop that would do nothing.
    if (! plan.hasWork())
    {
        DropPlan empty;
        empty.draggedModule = draggedId;
        return empty;
    }
    return plan;
}

void PatchCanvas::updateDropPreview (int draggedId, juce::Point<int> canvasPoint)
{
    // No plan is kept during a region selection. Otherwise the point is converted from view to
    // patch coordinates, in which the cards, cables and links are searched.
    if (regionSelect)
        dropPlan = {};
    else
        dropPlan = computeDropPlan (draggedId, viewToPatch (canvasPoint.toFloat()));
    repaint();
}

void PatchCanvas::applyDropPlan (int draggedId)
{
    // Applies what the last preview computed rather than computing it again. The member is cleared
    // first, so the preview is gone on every path out of here.
    const auto plan = dropPlan;
    dropPlan = {};
    // The id check stops a plan made for another module from being applied to this drop.
    if (plan.draggedModule != draggedId || ! plan.hasWork())
    {
        repaint();
        return;
    }

    // What the plan replaces, named by what it connects: the additions below
    // must not shift which cable or link goes.
    std::optional<Cable> cableToRemove;
    if (plan.removeCable >= 0 && plan.removeCable < (int) processor.cables.size())
        cableToRemove = processor.cables[(size_t) plan.removeCable];
    std::optional<LinkKey> linkToRemove;
    if (plan.removeLink >= 0 && plan.removeLink < (int) processor.paramCables.size())
        linkToRemove = LinkKey::of (processor.paramCables[(size_t) plan.removeLink]);

    {
        // Lives until the end of this block, so the additions, the removals and a possible
        // rollback all fall into one batch.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);

        bool allAdded = true;
        std::vector<Cable> addedCables;
        std::vector<LinkKey> addedLinks;
        for (auto& c : plan.cablesToAdd)
        {
            // Only cables that were really added are noted, since the rollback below may remove
            // nothing else.
            if (processor.addCable (c.fromModule, c.fromSocket, c.toModule, c.toSocket))
                addedCables.push_back (c);
            else
                allAdded = false;
        }
        for (auto& l : plan.linksToAdd)
        {
            const auto key = LinkKey::of (l);
            // Has to be asked before the link is added; afterwards the key would be found in any
            // case, and a rollback could not tell a link that was there before from a new one.
            const bool existed = key.findIn (processor.paramCables) >= 0;
            if (! processor.addParamCable (l.fromModule, l.fromSocket, l.toModule, l.param, l.depth))
            {
                allAdded = false;
                continue;
            }
            if (! existed)
                addedLinks.push_back (key);
            // addParamCable is given no polarity, so it is set afterwards on the entry that
            // matches the key.
            for (int i = 0; i < (int) processor.paramCables.size(); ++i)
                if (key.matches (processor.paramCables[(size_t) i]))
                    processor.setParamCableBipolar (i, l.bipolar);
        }

        // The rollback applies only when something is to be replaced. In a plan that only adds, a
        // failed cable leaves the others in place: with one of three refused, two stay.
        const bool replaces = cableToRemove.has_value() || linkToRemove.has_value();
        if (replaces && ! allAdded)
        {
            // The replacement is incomplete: keep the old connection and take
            // back what was added, so the signal path is never broken.
            for (auto& c : addedCables)
            {
                // Each cable is looked up by value at the moment of removal, because every removal
                // can shift the indices after it.
                auto it = std::find (processor.cables.begin(), processor.cables.end(), c);
                if (it != processor.cables.end())
                    processor.removeCable ((int) (it - processor.cables.begin()));
            }
            for (auto& key : addedLinks)
                processor.removeParamCable (key.findIn (processor.paramCables));
        }
        else
        {
            if (cableToRemove)
            {
                // Searched again since the additions may have changed the list; a cable that is no
                // longer there is simply passed over.
                auto it = std::find (processor.cables.begin(), processor.cables.end(), *cableToRemove);
                if (it != processor.cables.end())
                    processor.removeCable ((int) (it - processor.cables.begin()));
            }
            if (linkToRemove)
                processor.removeParamCable (linkToRemove->findIn (processor.paramCables));
        }
    }
    repaint();
}
