// Module types that only the editor tests register.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"

namespace
{
// The hosted editor a lender card lends.
struct LenderContent : juce::Component, brimvale::plugins::PluginEditorLender
{
    LenderContent()
    {
        hosted.setSize (400, 300);
        addAndMakeVisible (hosted);
    }
    // Hands the component over with no parent, so the borrower can add it to its own tree. A
    // second request gets null until takeEditorBack() has run.
    juce::Component* lendEditor() override
    {
        if (lent)
            return nullptr;
        lent = true;
        removeChildComponent (&hosted);
        ++lends;
        return &hosted;
    }
    void takeEditorBack() override
    {
        // A return without a loan is ignored, so `returns` can't run ahead of `lends`.
        if (! lent)
            return;
        lent = false;
        // The borrower may have scaled, hidden or moved the component. The transform, visibility
        // and position are reset here, while the width and height stay as the borrower left them.
        hosted.setTransform ({});
        hosted.setVisible (true);
        addAndMakeVisible (hosted);
        hosted.setBounds (0, 0, hosted.getWidth(), hosted.getHeight());
        ++returns;
    }
    bool canLend() const override { return ! lent; }

    juce::Component hosted;
    bool lent = false;
    int lends = 0, returns = 0;
};

ModuleInfo makeLenderInfo()
{
    ModuleInfo info;
    info.id = brimvale::test::lenderType;
    info.name = "Test Lender";
    info.category = soundGeneration;
    info.listed = false;
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

class UtilTestLenderModule : public brimvale::SynthModule
{
public:
    std::unique_ptr<juce::Component> createExtraContentComponent() override
    {
        return std::make_unique<LenderContent>();
    }
    // The hosted component is 400 wide and sits at x = 0, which leaves 20 px of the card's content
    // free on its right.
    int getExtraContentWidth() const override { return 420; }
    int getExtraContentHeight() const override { return 300; }
};
} // namespace

BRIMVALE_REGISTER_MODULE (UtilTestLenderModule, makeLenderInfo)
