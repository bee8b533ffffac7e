#include "hosted/lumaro/interface/sections/LfoSection.h"

#include "engine/FileBytes.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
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

LfoSection::LfoSection (const juce::String& name, const std::string& lfoName, LineGenerator* lfoShape)
    : SynthSection (name), shape (lfoShape), editor (lfoName, lfoShape)
{
    setSkinOverride (Skin::kLfo);
    addOpenGlComponent (&editor);
    addAndMakeVisible (editor);
    editor.addListener (this);
    addOpenGlComponent (&editor.getValueEntry().getImageComponent());

    selector = PresetSelector::create();
    addSubSection (selector.get());
    selector->addListener (this);
    setPresetSelector (selector.get());

    smooth = OpenGlShapeButton::create ("smooth");
    smooth->setClickingTogglesState (true);
    smooth->useOnColors (true);
    smooth->setShape (Paths::halfSinCurve());
    addButton (smooth.get());
    showShape();
}

LfoSection::~LfoSection() = default;

void LfoSection::showShape()
{
    if (shape == nullptr)
        return;
    selector->setText (shape->getName().empty() ? juce::String ("Triangle") : juce::String (shape->getName()));
    smooth->setToggleState (shape->isSmooth(), juce::dontSendNotification);
    editor.resetPositions();
}

void LfoSection::reset()
{
    showShape();
    SynthSection::reset();
}

void LfoSection::resized()
{
    const int title = (int) getTitleWidth();
    const int margin = (int) getWidgetMargin();
    const int w = getWidth(), h = getHeight();
    const int bar = std::max (1, title - 2 * margin);
    selector->setBounds (title + margin, margin, std::max (0, w - title - 3 * margin - bar), bar);
    smooth->setBounds (w - margin - bar, margin, bar, bar);
    editor.setBounds (title + margin, title, std::max (0, w - title - 2 * margin), std::max (0, h - title - margin));
    editor.setSizeRatio (getSizeRatio());
    SynthSection::resized();
}

void LfoSection::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    paintHeadingText (g);
    paintBorder (g);
    paintChildrenBackgrounds (g);
}

bool LfoSection::loadShapeFile (const juce::File& file)
{
    if (shape == nullptr || file.getFullPathName().isEmpty() || ! file.exists())
        return false;
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, kMaxShapeFileBytes).isNotEmpty())
        return false;
    if (! applyShapeText (std::string ((const char*) bytes.getData(), bytes.getSize()), *shape))
        return false;
    current = file;
    shape->setName (file.getFileNameWithoutExtension().toStdString());
    shape->setLastFile (file.getFullPathName().toStdString());
    showShape();
    return true;
}

bool LfoSection::applyShapeText (const std::string& text, LineGenerator& target)
{
    if ((juce::int64) text.size() > kMaxShapeFileBytes)
        return false;
    bool ok = false;
    const nlohmann::json data = tryParseJson (text, ok);
    // The shape changes only when the whole text is a shape.
    return ok && target.jsonToState (data);
}

bool LfoSection::exportShapeFile (const juce::File& chosen)
{
    if (shape == nullptr || chosen.getFullPathName().isEmpty())
        return false;
    const juce::File file = chosen.withFileExtension (lfoFileKind);
    if (! writeTextFileSafely (file, dumpCompact (shape->stateToJson())))
        return false;
    shape->setName (file.getFileNameWithoutExtension().toStdString());
    showShape();
    return true;
}

void LfoSection::loadLibraryEntry (const LumaroLibrary::Entry& entry)
{
    if (shape == nullptr || entry.audio.getSize() > 0 || ! shape->jsonToState (entry.data))
        return;
    current = juce::File();
    shape->setName (entry.name.toStdString());
    showShape();
}

void LfoSection::importLfo()
{
    juce::Component::SafePointer<LfoSection> self (this);
    showFileChooser (this, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                     "Import LFO", {}, shapePattern(), [self] (const juce::File& file) {
                         if (self == nullptr)
                             return;
                         addFileToLumaroLibrary (self.getComponent(), file.getFullPathName(), kShapeKind);
                         self->loadShapeFile (file);
                     });
}

void LfoSection::exportLfo()
{
    juce::Component::SafePointer<LfoSection> self (this);
    showFileChooser (this,
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting,
                     "Export LFO", juce::File().getChildFile (juce::String ("Shape.") + lfoFileKind), shapePattern(),
                     [self] (const juce::File& file) {
                         if (self != nullptr && ! self->exportShapeFile (file))
                             showWarningAlert ("Export LFO", "The shape could not be written.");
                     });
}

void LfoSection::fileLoaded() { showShape(); }

void LfoSection::prevClicked()
{
    juce::Component::SafePointer<LfoSection> self (this);
    stepLumaroLibraryEntry (this, kShapeKind, selector->getText(), -1, [self] (const LumaroLibrary::Entry& entry) {
        if (self != nullptr)
            self->loadLibraryEntry (entry);
    });
}

void LfoSection::nextClicked()
{
    juce::Component::SafePointer<LfoSection> self (this);
    stepLumaroLibraryEntry (this, kShapeKind, selector->getText(), 1, [self] (const LumaroLibrary::Entry& entry) {
        if (self != nullptr)
            self->loadLibraryEntry (entry);
    });
}

void LfoSection::textMouseDown (const juce::MouseEvent&)
{
    juce::Component::SafePointer<LfoSection> self (this);
    showLumaroLibraryPopup (
        this, selector.get(), kShapeKind, selector->getText(),
        [self] {
            if (self != nullptr)
                self->importLfo();
        },
        [self] (const LumaroLibrary::Entry& entry) {
            if (self != nullptr)
                self->loadLibraryEntry (entry);
        },
        [self] (nlohmann::json& data) {
            if (self != nullptr && self->shape != nullptr)
                data = self->shape->stateToJson();
        });
}
} // namespace brvl_lumaro
