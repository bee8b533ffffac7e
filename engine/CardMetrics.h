#pragma once

// The size of a module's card on the canvas, worked out from its descriptor
// and its module's current values without building the card. The canvas
// measures its cards with it, and the patch generators lay out the cards they
// add with it, so generated cards never overlap.
//
// Threads: message thread (reads knob values).

#include "engine/PatchModel.h"
#include "engine/SynthModule.h"

namespace brimvale
{
namespace cardmetrics
{
constexpr int headerHeight = 18;
constexpr int socketPitch = 30;
constexpr int portAreaMinimum = 52;
constexpr int defaultWidth = 250;
constexpr int columnWidth = 46;
constexpr int graphViewHeight = 104;
} // namespace cardmetrics

// Span of one control in grid columns (1..5).
int cardControlSpan (int rowSpan) noexcept;

// Grid columns of a card: the busiest row of shown controls, at least 5.
int cardGridColumns (const ModuleInfo& info);

// Whether a parameter's control is shown, by its visibility conditions and
// the module's current values (a missing module reads 0).
bool isCardParamShown (const ParamInfo& param, const SynthModule* module);

// The larger of the extra content's wish (250 without one) and the grid's needs.
int measureCardWidth (const ModuleInfo& info, const SynthModule* module);

// The card's height: header, port area, one row per layout row of shown
// controls, the extra content (when the card shows one) and the graph view.
int measureCardHeight (const ModuleInfo& info, const SynthModule* module, bool collapsed, bool showsExtraContent,
                       bool showsGraph);

// Whether the card offers a graph view: a filter response the module can
// draw, or one of the folders' curves.
bool cardHasGraph (const ModuleInfo& info, SynthModule* module);

// The rectangle the canvas draws a patch module's card in: at its place, with
// the extra content its module makes and the graph view it shows (a module
// that asks for a width but makes no content measures 4 px taller).
juce::Rectangle<int> measureCardBounds (const ModuleInstance& instance);
} // namespace brimvale
