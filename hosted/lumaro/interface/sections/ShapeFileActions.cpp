/*
 * Connects a panel's line shape to LFO files on disk and to the shape library. The chooser, the
 * library stepping and the library menu each answer through a callback, which ends in the load,
 * write, loadEntry or shape function supplied by the panel. All four and the owner must be set
 * before the matching action is used.
 */
#include "hosted/lumaro/interface/sections/ShapeFileActions.h"

#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
const LumaroLibrary::Kind kShapeKind = LumaroLibrary::kLfos;
juce::String shapePattern() { return juce::String ("*.") + lfoFileKind; }
} // namespace

void ShapeFileActions::importShape() const
{
    // The callbacks also use this struct, which lives in the panel, so the pointer to the panel is
    // checked before any member is touched.
    juce::Component::SafePointer<SynthSection> alive (owner);
    showFileChooser (owner, 0, "Import LFO", {}, shapePattern(), [alive, this] (const juce::File& file) {
        if (alive == nullptr)
            return;
        // The library learns of the file before the panel loads it.
        addFileToLumaroLibrary (alive.getComponent(), file.getFullPathName(), kShapeKind);
        load (file);
    });
}

void ShapeFileActions::exportShape() const
{
    juce::Component::SafePointer<SynthSection> alive (owner);
    showFileChooser (owner, 1, "Export LFO", {}, shapePattern(), [alive, this] (const juce::File& file) {
        if (alive == nullptr)
            return;
        // A typed name with another extension is written with the shape's,
        // and a shape file of that name is replaced only when asked.
        writeWithoutReplacingUnasked ("Export LFO", file, file.withFileExtension (lfoFileKind), [alive, this, file] {
            if (alive != nullptr && ! write (file))
                showWarningAlert ("Export LFO", "The shape could not be written.");
        });
    });
}

void ShapeFileActions::step (const juce::String& current, int delta) const
{
    juce::Component::SafePointer<SynthSection> alive (owner);
    stepLumaroLibraryEntry (owner, kShapeKind, current, delta, [alive, this] (const LumaroLibrary::Entry& entry) {
        if (alive != nullptr)
            loadEntry (entry);
    });
}

void ShapeFileActions::showLibrary (juce::Component* anchor, const juce::String& current) const
{
    juce::Component::SafePointer<SynthSection> alive (owner);
    showLumaroLibraryPopup (
        owner, anchor, kShapeKind, current,
        [alive, this] {
            if (alive != nullptr)
                importShape();
        },
        [alive, this] (const LumaroLibrary::Entry& entry) {
            if (alive != nullptr)
                loadEntry (entry);
        },
        [alive, this] (nlohmann::json& data) {
            // With the panel gone or no shape at hand, the data is left as the menu passed it in.
            if (alive != nullptr)
                if (LineGenerator* line = shape())
                    data = line->stateToJson();
        });
}
} // namespace brvl_lumaro
