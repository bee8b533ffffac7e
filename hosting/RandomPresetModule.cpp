/*
 * Hosts another plugin module as an inner card and has that plugin's generator roll presets into
 * it. The selected plugin, kind, genre and engine are only choices for the next roll; the playing
 * values describe what the card holds now. A spin lock guards the card pointer: block and MIDI
 * calls merely try it and go without the card when it is taken, while the calls that swap or copy
 * the pointer wait. New cards enter through installCard, from roll or from a restored state.
 */
#include "hosting/RandomPresetModule.h"

#include "engine/FileBytes.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/PresetFileChoice.h"

namespace brimvale::plugins
{
namespace
{
ModuleInfo makeRandomPresetInfo()
{
    ModuleInfo m;
    m.id = "osc.randompreset";
    m.name = "Random Plugin Preset";
    m.category = soundGeneration;
    m.description
        = "One of the synth plugins, playing a preset its own generator rolled: pick the Plugin, its Engine where it "
          "has two, the Kind of preset (and for Stormhold a Genre), then Apply rolls one. Plugin Window shows it in "
          "the plugin's own window, Save Preset writes it as the plugin's own preset file, Open in Plugin puts the "
          "plugin itself in the module's place. Plays from the keys unless something is patched into Midi In.";
    m.ports.push_back (PortInfo::midiIn ("midiIn", "Midi In"));
    m.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    return m;
}

// Frames handed to the card: it may read more inputs and write more outputs
// (a side input, a MIDI output) than this module has.
constexpr int cardFrames = maxConnectedInputs;
} // namespace

// Gives null for an unknown plugin id and for a registered module that is not a
// HostedPluginModule. The type is checked while `made` still owns the module, so a rejected one is
// destroyed on return.
std::shared_ptr<SynthModule> createHostedCardModule (const juce::String& pluginId)
{
    const auto* entry = findPluginEntry (pluginId);
    if (entry == nullptr)
        return nullptr;
    auto made = createModule (getModuleRegistry(), entry->typeId);
    if (dynamic_cast<HostedPluginModule*> (made.get()) == nullptr)
        return nullptr;
    return std::shared_ptr<SynthModule> (made.release());
}

// Only makes a selection; no card exists until a roll or a restored state installs one. With no
// generators at all the selection is left alone.
RandomPresetModule::RandomPresetModule()
{
    if (randompreset::findPresetGenerator ("pinecrest") != nullptr)
        selectPlugin ("pinecrest");
    else if (const auto sorted = randompreset::getSortedGenerators(); ! sorted.empty())
        selectPlugin (sorted.front()->id);
}

RandomPresetModule::~RandomPresetModule()
{
    // Declared outside the inner scope so that the card is destroyed after the lock is released,
    // not while it is held.
    std::shared_ptr<SynthModule> card;
    {
        const juce::SpinLock::ScopedLockType sl (cardLock);
        std::swap (card, hostedCard);
    }
}

// The pointer carries no ownership, and the card reference taken here ends with the call. A caller
// that goes on using the processor should hold its own getCard() result meanwhile, as roll does.
juce::AudioProcessor* RandomPresetModule::getPluginProcessor() const
{
    auto card = getCard();
    if (auto* hosted = dynamic_cast<HostedPluginModule*> (card.get()))
        return hosted->getHostedProcessor().get();
    return nullptr;
}

std::shared_ptr<SynthModule> RandomPresetModule::getCard() const
{
    // Copying the shared pointer under the lock keeps the card alive for the caller even if
    // installCard swaps it out straight afterwards.
    const juce::SpinLock::ScopedLockType sl (cardLock);
    return hostedCard;
}

//==============================================================================
void RandomPresetModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const juce::SpinLock::ScopedLockType sl (cardLock);
    if (hostedCard != nullptr)
        hostedCard->prepare (newSampleRate);
    // From here on installCard prepares new cards itself, at the rate stored above; a card
    // installed earlier gets its preparation from this method.
    prepared = true;
}

void RandomPresetModule::reset()
{
    // Tries the lock and does not wait, so that the caller is never held up by a card swap. The
    // block and MIDI calls below follow the same pattern.
    if (cardLock.tryEnter())
    {
        if (hostedCard != nullptr)
            hostedCard->reset();
        cardLock.exit();
    }
}

void RandomPresetModule::beginBlock()
{
    if (! cardLock.tryEnter())
        return;
    if (auto* card = hostedCard.get())
    {
        // The card is not driven by the engine directly, so it gets this module's playhead, tempo,
        // transport and controller data here, before its own beginBlock can use them.
        card->playHead = playHead;
        card->setTempo (tempo);
        card->transport = transport;
        card->controllers = controllers;
        card->dawModValues = dawModValues;
        card->beginBlock();
    }
    cardLock.exit();
}

void RandomPresetModule::allNotesOff()
{
    if (cardLock.tryEnter())
    {
        if (hostedCard != nullptr)
            hostedCard->allNotesOff();
        cardLock.exit();
    }
}

void RandomPresetModule::handleMidi (const juce::MidiMessage& message)
{
    if (cardLock.tryEnter())
    {
        if (hostedCard != nullptr)
            hostedCard->handleMidi (message);
        cardLock.exit();
    }
}

void RandomPresetModule::process (const StereoFrame*, StereoFrame* out)
{
    // Both arrays start at zero, so the card hears silence at its inputs, and this module puts out
    // silence when there is no card or the lock is taken.
    StereoFrame cardIn[cardFrames] = {};
    StereoFrame cardOut[cardFrames] = {};
    if (cardLock.tryEnter())
    {
        if (hostedCard != nullptr)
            hostedCard->process (cardIn, cardOut);
        cardLock.exit();
    }
    // Only the card's first output is passed on; whatever it writes to the others is discarded.
    out[0] = cardOut[0];
}

//==============================================================================
void RandomPresetModule::selectPlugin (const juce::String& id)
{
    // Choosing the same plugin again keeps the kind, genre and engine. Choosing another leaves the
    // playing card untouched until the next roll.
    if (id == selectedPluginId)
        return;
    selectedPluginId = id;
    // Cleared first, so an id without a generator ends with zeros and not with the previous
    // plugin's indices.
    kind = genre = engine = 0;
    if (const auto* generator = randompreset::findPresetGenerator (id))
    {
        const auto& lists = randompreset::getPresetLists (*generator);
        kind = lists.defaultKind;
        genre = lists.defaultGenre;
        engine = lists.defaultEngine;
    }
    ++changeCounter;
}

void RandomPresetModule::installCard (std::shared_ptr<SynthModule> card)
{
    // Prepared before the swap and outside the lock: the block calls then do not meet a
    // half-prepared card, and the lock is held only for a pointer exchange. A null card is allowed
    // and leaves the module without one.
    if (card != nullptr && prepared)
        card->prepare (sampleRate);
    {
        const juce::SpinLock::ScopedLockType sl (cardLock);
        std::swap (hostedCard, card);
    }
    // The previous card is released here, outside the lock.
}

void RandomPresetModule::roll()
{
    rolled = true;
    const auto* generator = randompreset::findPresetGenerator (selectedPluginId);
    if (generator == nullptr)
        return;

    // A repeated roll of the same plugin reuses its card and changes only the preset. A new card
    // is made when the plugin differs or none is installed.
    if (selectedPluginId != playingPluginId || getCard() == nullptr)
    {
        auto card = createHostedCardModule (selectedPluginId);
        if (card == nullptr)
        {
            // The return below leaves the previous card and playingPluginId in place, so the old
            // preset goes on playing under the failure message.
            statusText = "Could not load " + generator->displayName;
            ++changeCounter;
            return;
        }
        installCard (std::move (card));
        playingPluginId = selectedPluginId;
    }

    juce::String name;
    auto card = getCard();
    if (auto* processor = getPluginProcessor())
    {
        // nextInt gives 0 to 2147483646, and setting the lowest bit makes the seed odd and so
        // never zero: 0 becomes 1, 8 becomes 9.
        const auto seed = (unsigned int) juce::Random::getSystemRandom().nextInt (2147483647) | 1u;
        // The card skips its blocks while the roll changes the processor.
        const juce::ScopedLock sl (processor->getCallbackLock());
        name = generator->roll (*processor, kind, genre, engine, seed);
    }
    presetName = name.isNotEmpty() ? name : juce::String ("Random preset");
    // Recorded apart from `engine`, which may be changed for the next roll while this preset is
    // still playing.
    playingEngine = engine;
    statusText = describePlaying (*generator);
    ++changeCounter;
}

juce::String RandomPresetModule::describePlaying (const randompreset::Generator& generator) const
{
    auto text = generator.displayName;
    const auto& engines = randompreset::getPresetLists (generator).engines;
    // The engine is named only where there is a choice. The bounds check matters because a
    // restored index is limited only from below: 7 with two engines simply leaves out the
    // brackets.
    if (engines.size() >= 2 && playingEngine >= 0 && playingEngine < engines.size())
        text << " (" << engines[playingEngine] << ")";
    text << ": " << (presetName.isNotEmpty() ? presetName : juce::String ("its last preset"));
    return text;
}

//==============================================================================
juce::String RandomPresetModule::saveExtraState() const
{
    auto card = getCard();
    const auto cardText = card != nullptr ? card->saveExtraState() : juce::String();
    // The signature and the card's text together cover everything written below, so an unchanged
    // module returns the cached text without building the XML. An attribute added to the XML must
    // join the signature too, or a change to it alone would return the old text.
    const auto signature = juce::StringArray { selectedPluginId,          juce::String (kind),
                                               juce::String (genre),      juce::String (engine),
                                               juce::String (playingEngine), playingPluginId,
                                               presetName }
                               .joinIntoString ("|");
    if (signature == cachedSignature && cardText == cachedCardState && cachedStateText.isNotEmpty())
        return cachedStateText;

    juce::XmlElement root ("RandomPreset");
    root.setAttribute ("version", 1);
    root.setAttribute ("plugin", selectedPluginId);
    root.setAttribute ("kind", kind);
    root.setAttribute ("genre", genre);
    root.setAttribute ("engine", engine);
    root.setAttribute ("playingEngine", playingEngine);
    root.setAttribute ("playing", playingPluginId);
    root.setAttribute ("preset", presetName);
    // The element is left out when the card has no text, and restoreExtraState reads a missing
    // element as an empty string.
    if (cardText.isNotEmpty())
        root.createNewChildElement ("State")->addTextElement (cardText);

    cachedSignature = signature;
    cachedCardState = cardText;
    cachedStateText = root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return cachedStateText;
}

void RandomPresetModule::restoreExtraState (const juce::String& text)
{
    auto xml = parseXmlSafely (text);
    // Text that does not parse or has another root tag changes nothing, not even `rolled`.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("RandomPreset"))
        return;
    rolled = true;
    // Assigned directly, as selectPlugin would load the plugin's defaults, and an absent attribute
    // below would then take those and not the value held now.
    if (xml->hasAttribute ("plugin"))
        selectedPluginId = xml->getStringAttribute ("plugin");
    // A missing attribute keeps the current value and a negative one becomes 0. The line for
    // playingEngine must come after the one for engine, since it falls back to the engine just
    // read.
    kind = juce::jmax (0, xml->getIntAttribute ("kind", kind));
    genre = juce::jmax (0, xml->getIntAttribute ("genre", genre));
    engine = juce::jmax (0, xml->getIntAttribute ("engine", engine));
    playingEngine = juce::jmax (0, xml->getIntAttribute ("playingEngine", engine));
    presetName = xml->getStringAttribute ("preset");
    const auto playing = xml->getStringAttribute ("playing");

    std::shared_ptr<SynthModule> card;
    if (playing.isNotEmpty())
        card = createHostedCardModule (playing);
    if (card != nullptr)
    {
        const auto* state = xml->getChildByName ("State");
        // The state goes in before installCard, so the card is prepared with its restored state
        // and becomes visible to the block calls only after both steps.
        card->restoreExtraState (state != nullptr ? state->getAllSubText() : juce::String());
    }
    // Noted before the move, which leaves `card` empty.
    const bool playsNow = card != nullptr;
    // Done even when no card could be made: the null takes the old card out, so the module does
    // not go on playing a sound the restored state does not describe.
    installCard (std::move (card));
    playingPluginId = playsNow ? playing : juce::String();

    // The local `playing` still names a plugin that could not be made, although playingPluginId
    // has been cleared, so the status can say which one is missing.
    if (const auto* generator = randompreset::findPresetGenerator (playingPluginId))
        statusText = describePlaying (*generator);
    else
        statusText = playing.isNotEmpty() ? "Not available here: " + playing : juce::String();
    ++changeCounter;
}

//==============================================================================
juce::String RandomPresetModule::writePresetTo (const juce::File& file) const
{
    // Looks up the playing plugin and not the selected one, since the card holds the former's
    // preset. An empty result means the file was written; anything else is the reason shown to the
    // user.
    const auto* generator = randompreset::findPresetGenerator (playingPluginId);
    auto* processor = getPluginProcessor();
    if (generator == nullptr || processor == nullptr || ! generator->save)
        return "the plugin could not write it";
    juce::MemoryBlock bytes;
    if (! generator->save (*processor, presetName, bytes))
        return "the plugin could not write it";
    return writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize());
}

void RandomPresetModule::savePresetFile()
{
    // The same conditions as in writePresetTo, tested first so that no dialog opens for a preset
    // that cannot be written. writePresetTo tests them again because the card can change while the
    // dialog is open.
    const auto* generator = randompreset::findPresetGenerator (playingPluginId);
    if (generator == nullptr || getPluginProcessor() == nullptr || ! generator->save)
        return;

    const auto extension = generator->extension;
    // Preset names are free text, so characters a file name cannot hold are removed before the
    // extension is added.
    const auto name = juce::File::createLegalFileName (presetName.isNotEmpty() ? presetName : generator->displayName)
                      + "." + extension;
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto start = documents != juce::File() ? documents.getChildFile (name) : juce::File (name);

    // Kept in a member because launchAsync returns at once and the chooser has to live until its
    // callback has run.
    saveChooser = std::make_unique<juce::FileChooser> ("Save the " + generator->displayName + " preset", start,
                                                       "*." + extension, true);
    // The module can be deleted while the dialog is open, so the callbacks hold a weak reference
    // and not `this`.
    juce::WeakReference<SynthModule> self (this);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [self, extension] (const juce::FileChooser& chooser) {
                                  if (self == nullptr || chooser.getResult() == juce::File())
                                      return;
                                  completePresetFileChoice (chooser.getResult(), extension, [self] (const juce::File& file) {
                                      // Looked up again because the replace question is answered
                                      // later still; a deleted module gives null here, and the
                                      // cast then gives null too.
                                      auto* module = dynamic_cast<RandomPresetModule*> (self.get());
                                      if (module == nullptr)
                                          return;
                                      const auto error = module->writePresetTo (file);
                                      if (error.isNotEmpty())
                                          juce::AlertWindow::showMessageBoxAsync (
                                              juce::MessageBoxIconType::WarningIcon, "Random Plugin Preset",
                                              "The preset was not saved: " + error + ".");
                                  });
                              });
}
} // namespace brimvale::plugins

using brimvale::plugins::makeRandomPresetInfo;
using brimvale::plugins::RandomPresetModule;
BRIMVALE_REGISTER_MODULE (RandomPresetModule, makeRandomPresetInfo)
