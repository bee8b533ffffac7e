/*
 * Keeps a constant table of sub-instrument descriptions and three registries keyed by the same id:
 * processor factories, importers and sample exchanges. Registration calls fill the registries, and
 * lookups then combine them with the table: one path builds a card's description from a record,
 * another creates and prepares a processor, and a third moves audio in and out of a running one.
 * The entry list joins records and importers on the first request for it and is kept from then on.
 * An importer may arrive before or after that moment, because registration checks whether the list
 * is built and then updates the matching entry in place. Lookups report an unknown id through a
 * null pointer, a false result or a default-filled object, and the string id is the only link
 * between the parts.
 */
#include "engine/HostedPlugins.h"

#include <cmath>
#include <mutex>

namespace brimvale::plugins
{
namespace
{
// Shared text of the sample-based players' file lists.
#define BRIMVALE_AUDIO_FILES "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3"

// clang-format off
const HostedPluginRecord records[] = {
    { "starwell", "Starwell",
      "A synthesizer with three oscillators, an oscillator matrix and a filter matrix, a 42-band vocoder and its "
      "effects on the card; Audio In feeds its audio-in oscillators and the vocoder.",
      0xff5a9fe6, 1, true, false, true, false, 1200, 700, "*.starwell", nullptr },
    { "wavelorn", "Wavelorn",
      "A hardware-style synthesizer with a native and a modelled voice engine and its own effects. Plays notes from "
      "Midi In; Audio In runs through its external input. Loads JSON patches, SysEx dumps, MIDI files and FXB banks.",
      0xff2f7a4a, 1, true, false, true, false, 1200, 700, "*.json;*.syx;*.SYX;*.mid;*.midi;*.fxb", nullptr },
    { "stormhold", "Stormhold",
      "A synthesizer built on large wavetables, with sound import and export and its own effects. Plays notes from "
      "Midi In. Loads .nmsv sounds and .stormhold files.",
      0xff3fd0e8, 1, true, false, false, false, 1260, 740, "*.nmsv;*.stormhold", nullptr },
    { "kestrel", "Kestrel",
      "A virtual-analog synthesizer with its own delay and reverb. Plays notes from Midi In. Loads FXB banks, FXP "
      "programs and XML presets.",
      0xff6fd36a, 1, true, false, false, false, 1112, 850, "*.fxb;*.fxp;*.xml", nullptr },
    { "cinder20", "Cinder-20",
      "A polyphonic two-VCO semi-modular synthesizer whose every voice has a patch panel of 35 jacks, keeping its sounds "
      "as programs in banks. Plays notes from Midi In. Loads .cinder20 files, FXP programs and FXB banks.",
      0xffff8a3d, 1, true, false, false, false, 1100, 720, "*.cinder20;*.fxp;*.fxb", nullptr },
    { "pinecrest", "Pinecrest",
      "A synthesizer of smooth filters and wavetables with a modulation matrix, chorus and a modelled engine panel. "
      "Plays notes from Midi In. Loads .pcpreset presets, FXP programs and FXB banks.",
      0xff4fb3d9, 1, true, false, false, false, 1140, 586, "*.pcpreset;*.fxp;*.fxb", nullptr },
    { "quillon", "Quillon",
      "The four-sound transwave synth: two transwave oscillators per sound, the arpeggiator, the insert effects, "
      "global reverb and the performance macros.",
      0xffa77bdc, 1, true, false, false, false, 1300, 714, "*.quillon", nullptr },
    { "tesselwave", "Tesselwave",
      "The two-oscillator transwave synth with its evolution envelopes, filter, chorus and reverb. Presets carry "
      "their wavetables with them.",
      0xffc07ad0, 1, true, false, false, false, 1100, 640, "*.tessel", nullptr },
    { "gullwind", "Gullwind",
      "The generative wave synth: presets of one or two layers playing multisample waves it makes itself (every "
      "factory wave is a recipe) or audio files you load, each with its filter, amp, envelopes and LFOs, the arpeggio, "
      "three insert and two send effects. Rolls new waves and presets, up to Super Random.",
      0xff35a8c9, 1, true, false, false, false, 1100, 620, "*.gullwind", nullptr },
    { "bayrhythm", "Bayrhythm",
      "The hardgroove loop generator: eight synthesized drum lanes (kick, offbeat bass, clap, hats, cymbal, conga / "
      "tom, FX) in patterns of up to four bars that GENERATE writes in a style - or you by hand - with swing, a top "
      "bus with a subtle phaser and a moving band-pass, a dotted delay and a master drive. Plays with the DAW's "
      "transport, or on RUN at its own tempo; keys from C2 play the lanes.",
      0xff1ad6ec, 1, true, false, false, false, 1100, 620, "*.bayrhythm", nullptr },
    { "opaltone", "Opaltone",
      "An FM synthesizer that runs a firmware image you supply on an emulated processor, or its own native FM engine, "
      "with cartridges and effect units. Plays notes from Midi In. Loads SysEx cartridges and voice dumps.",
      0xffb8864a, 1, true, false, false, false, 1180, 594, "*.syx;*.SYX", nullptr },
    { "lumaro", "Lumaro",
      "A wavetable synthesizer: three oscillators with spectral morphs and warps, a sampler, two filters, envelopes, "
      "LFOs, random sources, a modulation matrix and a rack of effects, with its whole interface on the card. Plays "
      "notes from Midi In. Loads .rozoz presets.",
      0xff7b8cde, 1, true, false, false, false, 1260, 738, "*.rozoz", nullptr },
    { "jaggle", "Jaggle",
      "The synth with no anti-aliasing at all: a saw (one folded fundamental, or 64 harmonics each folded on its "
      "own), a sine or a loaded sample, folded around a Nyquist limit of your choosing (or held at that rate, S&H), "
      "with a sine FM modulator, a wavefolder, bit reduction, transpose with glide and an ADSR. Load Sample plays a "
      "sound file rooted at C0, C5 or C10.",
      0xff20f2f7, 1, true, false, false, false, 700, 300, BRIMVALE_AUDIO_FILES, nullptr },
    { "chordwick", "Chordwick",
      "Adds notes around the ones you play - manual, scale and custom modes, animation, humanize and decay. Its Midi "
      "Out plays whatever is patched to it; Audio Out is its Audit sine.",
      0xff9ccc65, 4, true, true, false, false, 560, 592, "*.cwstate", nullptr },
    { "fernhollow", "Fernhollow",
      "A generator of natural sound fields: populations of modelled insects, frogs and birds with rain, wind, water and "
      "machines, sharing acoustic niches and weather. Midi In starts and steers it. Loads XML scenes.",
      0xff6abf69, 1, true, false, false, false, 1200, 700, "*.xml", nullptr },
    { "choplet", "Choplet",
      "The drum choplet: load a loop (or anything), it finds the hits and lays one slice on each key from C1 up, with "
      "reverse, loop, mono and B0's random stream. Its 'presets' are audio files.",
      0xffe58a4e, 1, true, false, false, false, 800, 450, BRIMVALE_AUDIO_FILES, nullptr },
    { "loomtine", "Loomtine",
      "Two banks of up to 128 sine partials on every note - spread linearly, exponentially or as harmonics, folded "
      "back (Wrap / Mirror) or note-locked - each with its own envelope and high-pass, summed into a hard limit.",
      0xff00c4aa, 1, true, false, false, false, 700, 787, "", nullptr },
    { "frostmote", "Frostmote",
      "The phase-vocoder player: load a sound, stretch it in time or freeze it on one spot (Spectral or Cepstral, with "
      "glide), scrub its waveform. Keys play it pitched from C4. Its 'presets' are audio files.",
      0xffa8d8ff, 1, true, false, false, false, 900, 650, BRIMVALE_AUDIO_FILES, nullptr },
    { "tugwave", "Tugwave",
      "Offline pitch and speed with the Rubber Band Library: load a sound, choose a region, set Pitch, Fine and Speed (and "
      "fades) independently, press Play - it renders the result in the background (the card says 'Loading result') and "
      "plays it from Audio Out. Export writes the file. The loaded sound is saved in the patch.",
      0xfff4a7c0, 1, false, false, false, false, 400, 690, "", nullptr },
    { "dholari", "Dholari",
      "A physically modelled dholari: the bayan (bass) and dayan (treble) as modal skins with syahi loading, tension "
      "chirp, body and air resonances, sympathetic ringing. The bols sit on the keys from C3 up (Na, Ta, Tin, Tun, Te, "
      "Ti, Ge, Ghe, Dha, Dhin, Dhage, Tirakita); click or drag the drums to play them, Slide Mode bends the pitch like "
      "a palm sliding over the skin.",
      0xffcc785c, 1, true, false, false, false, 560, 620, "", nullptr },
    { "grovelet", "Grovelet",
      "A field of samples: every held key plays them one after another at random, with random pan, rate and level, a "
      "time limit and an echo per voice. Its 'presets' are audio files (each adds a sample to the field).",
      0xff00c8e0, 1, true, false, false, false, 480, 560, BRIMVALE_AUDIO_FILES, nullptr },
    { "glint12", "Glint12",
      "The 12-operator PM/FM synth: a 12 x 12 modulation matrix with self-feedback on its diagonal, phase modulation, "
      "linear and exponential FM (with through-zero), an ADSR, delay and cancel per operator, an LFO and pitch "
      "envelope, user waves and a stereo chorus. Opaltone Mode gives Opaltone-style envelope curves and feedback; its "
      "Opaltone menu makes new sounds from the app's Opaltone voices or imports a voice from a .syx.",
      0xff3ec6c0, 1, true, false, false, false, 976, 745, "*.glint12preset;*.syx;*.SYX", nullptr },
    { "harmonara", "Harmonara",
      "An additive synth: two sources of 63 harmonics each, drawn by finger and animated by four envelopes, a dynamic "
      "filter that scales the harmonics, a formant shape, pitch and amplitude envelopes and an LFO. Its preset maker "
      "rolls new sounds in twelve kinds.",
      0xffe0a95a, 1, true, false, false, false, 1100, 780, "*.hmpreset", nullptr },
    { "penstroke", "Penstroke",
      "An instrument of drawn partials: paint partials on a 30-second sheet and it renders and plays them, without "
      "notes or inputs; the drawing exports as FLAC. Loads no files.",
      0xff8f7ae6, 1, false, false, false, false, 1020, 660, "", nullptr },
    { "pomerillgui", "Pomerill DAW",
      "A song workspace with synth lanes, piano-roll patterns, a playlist, a mixer and stretched audio clips. Midi In "
      "plays the selected lane. Loads no preset files; the song travels with the patch.",
      0xff1fd5c9, 1, true, false, false, false, 1600, 900, "", nullptr },
    { "brimvale", "Brimvale Duzozud",
      "Brimvale Duzozud itself on one card: a whole patch of its own, with its sidebar, keys, Mutator and Render, "
      "saved inside the card. Audio In feeds its Audio In modules and Midi In (or the keys) plays it - a patch inside "
      "the patch. One can hold another, one level deep.",
      0xff38b6d8, 1, true, false, true, false, 1200, 760, "", nullptr },
    { "duskfold", "Duskfold",
      "Opaltone's effects as a rack: Chorus, Delay, Phaser and Reverb (with Freeze), each with its own switch.",
      0xff7fd1c9, 3, false, false, true, false, 760, 400, "", nullptr },
    { "pinecrestfx", "PinecrestFX",
      "Pinecrest's drive, liquid filter (with its envelope, on the input level or on Midi In) and chorus as an "
      "effect, in both models: Native and Original.",
      0xff8ec9e8, 3, true, false, true, false, 900, 240, "", nullptr },
    { "shiftwelleq", "ShiftwellEQ",
      "Seven bell filters, each morphing on its own between a start and an end frequency and level in one of seven "
      "shapes, with Wet Only and a hard limit.",
      0xff00b3b3, 3, false, false, true, false, 1100, 700, "", nullptr },
    { "midtine", "Midtine",
      "Up to 129 bell filters mirrored around a centre frequency, with its response display, Mirror / Wrap modes "
      "and smoothing.",
      0xffc77dd9, 3, false, false, true, false, 600, 550, "", nullptr },
    { "rilleq", "RillEQ",
      "Three bell filters whose frequency, gain and Q follow hand-drawn curves (or wavetables), with gesture "
      "recording straight from the graph.",
      0xff3fc1c9, 3, false, false, true, false, 900, 600, "", nullptr },
    { "belltrove", "Belltrove",
      "Up to 128 bell filters on the harmonics of the played note - an EQ in the shape of a sawtooth - up to twelve "
      "notes at once, with bar editors for every bell, acoustic shapes and wavetable import. Midi In plays it.",
      0xffff8a00, 3, true, false, true, false, 900, 500, "", nullptr },
    { "truegain", "Truegain",
      "The channel utility: up to 10 s of artificial latency (a plain delay of the signal, no echo), a polarity invert "
      "you can blend (50 % cancels, 100 % flips), a volume per channel and where each input channel goes in the "
      "stereo field. Bit for bit transparent at its defaults.",
      0xff00a3a3, 3, false, false, true, false, 560, 500, "", nullptr },
    { "tollbell", "Tollbell",
      "The seven-voice tuned resonator with its four engines (Modelled, Native, Crisp, Dark): resonator I sets the "
      "pitch, the others are tuned around it in semitones, each with its own decay, colour, gain and pan; filter, "
      "width, Full / Odd shape, Const decay and dry / wet. Notes on Midi In retune it. Loads its .xml presets.",
      0xff3fc9a8, 3, true, false, true, false, 900, 560, "*.xml", nullptr },
    { "coilhall", "Coilhall",
      "The spring reverb of up to seven coupled coils: each a delay with dispersion all-passes (up to 256 stages), "
      "density smearing, damping and feedback, from dub-style springiness to phasing laser sounds. Coil Scale sets "
      "each coil's length, Pitch makes the coils thicker and deeper.",
      0xff00c3cd, 3, false, false, true, false, 650, 480, "", nullptr },
    { "thicketon", "Thicketon",
      "The deep phaser: up to 48 allpass stages swept by seven LFO shapes (or by hand), with feedback, stereo offset, "
      "detune and Dry Cancel.",
      0xff00c957, 3, false, false, true, false, 550, 550, "", nullptr },
    { "humtape", "Humtape",
      "Tape deck character: electric hum with six harmonics, shaped tape noise, drift, wobble and saturation on the "
      "input.",
      0xffd98c4a, 3, false, false, true, false, 580, 620, "", nullptr },
    { "voxmire", "Voxmire",
      "The filter-bank vocoder with up to 256 bands and drawn band curves. Carrier on Audio In, the voice (modulator) "
      "on Mod In - or its auto-voxmire mode.",
      0xffb07cf0, 3, false, false, true, true, 980, 520, "*.xmpreset", "Mod In" },
    { "swayband", "Swayband",
      "Shiftwell Swayband: a band-pass that jumps around a frequency range in time with the song - to random places "
      "by default, from a fixed seeded generator, so the same bar always moves the same way - or along sine, "
      "triangle, saw and step shapes; Skew pushes the jumps back and forth in time. Note Lock keeps it on chosen "
      "notes or on the notes held on Midi In; distortion, a tempo echo and autopan on the band.",
      0xff2fd1c0, 3, true, false, true, false, 990, 700, "", nullptr },
    { "binsqueeze", "Binsqueeze",
      "An FFT compressor that compresses or expands every bin of the signal at Audio In toward a drawn target curve, "
      "or lets the signal at Side In drive the bins. Loads no files.",
      0xff4fc3a1, 3, false, false, true, true, 1240, 780, "", "Side In" },
    { "binspread", "Binspread",
      "A spectral stereo widener that sets the mid/side width of every FFT bin of the signal at Audio In from a drawn "
      "curve and shows the spectrum of the signal at Side In beside it. Loads no files.",
      0xff6fdc8c, 3, false, false, true, true, 960, 540, "", "Side In" },
    { "binwise", "Binwise",
      "Two spectrograms over each other: the sound on Audio In and the one on Side In, to see where they clash. "
      "Audio passes through unchanged.",
      0xffd96fb8, 3, false, false, true, true, 1220, 660, "", "Side In" },
    { "lookwell", "Lookwell",
      "A spectral analyser that passes the signal at Audio In through unchanged and draws its spectral features in six "
      "animated views. Loads no files.",
      0xff7fc96b, 3, false, false, true, false, 1200, 700, "", nullptr },
};
// clang-format on

#undef BRIMVALE_AUDIO_FILES

// Other source files may register from their own static initialisers, so a plain namespace-scope
// map could be written to before its constructor had run. The mutable reference stays inside this
// unnamed namespace; outside callers get a const view through getHostedProcessorFactoryMap().
std::map<juce::String, ProcessorFactory>& factoryMap()
{
    static std::map<juce::String, ProcessorFactory> map;
    return map;
}

// Holds every registered importer, including one whose id matches no record. getPluginEntries()
// reads it when it builds the list, so an importer registered earlier takes effect only then.
std::map<juce::String, HostedImporter>& importerMap()
{
    static std::map<juce::String, HostedImporter> map;
    return map;
}

// findSampleExchange() hands out pointers into this map. That works because std::map nodes do not
// move when other ids are inserted, and registering the same id again assigns to the existing
// node.
std::map<juce::String, SampleExchange>& sampleExchangeMap()
{
    static std::map<juce::String, SampleExchange> map;
    return map;
}

// The entry list and whether it has been handed out. Before that, importers
// only go into their map; afterwards a late registration (a library loaded
// after start-up) is copied into its entry, so the list never has to be
// rebuilt under a reader.
struct EntryList
{
    // Filled once, in table order, and never grown or shrunk afterwards. Pointers from
    // findPluginEntry() depend on this, since a reallocation would leave them dangling.
    std::vector<HostedPluginEntry> entries;
    // Guards the build in getPluginEntries(). A once_flag cannot be copied or moved, so neither
    // can this struct, and entryList() has to return it by reference.
    std::once_flag built;
    // A once_flag cannot be asked whether it has fired, so this separate flag tells
    // registerHostedImporter() that there are entries to update. It is set as the last step of the
    // build.
    bool isBuilt = false;
};

// Gives access to the list without building it. registerHostedImporter() relies on this to look at
// isBuilt without triggering the build, whereas getPluginEntries() is the call that fills the
// entries.
EntryList& entryList()
{
    static EntryList list;
    return list;
}

// Used both by the first build and by a late registration, so the two give an entry the same
// content. Both functions are overwritten even when the importer's are empty, which means a new
// registration replaces the old pair as a whole and does not merge with it.
void joinImporter (HostedPluginEntry& entry, const HostedImporter& importer)
{
    entry.patchConverter = importer.patchConverter;
    entry.presetLoader = importer.presetLoader;
}
} // namespace

//==============================================================================
const std::vector<HostedPluginRecord>& getHostedPluginTable()
{
    // The copy is shallow: each record holds pointers to string literals, which live as long as
    // the process. As the vector is const and static, record addresses also stay valid, and
    // findHostedPluginRecord() can return them directly.
    static const std::vector<HostedPluginRecord> table (std::begin (records), std::end (records));
    return table;
}

// Walks the table from the front and returns the first match, so an id must appear only once in
// the table for its record to be reachable. The comparison is case-sensitive: "starwell" is found,
// "Starwell" is not.
const HostedPluginRecord* findHostedPluginRecord (const juce::String& id)
{
    for (auto& r : getHostedPluginTable())
        if (id == r.id)
            return &r;
    return nullptr;
}

// Turns a record of raw pointers into an object that owns its strings. For "binsqueeze" the result
// has typeId "plugin.binsqueeze", category 3, audioIn and sideIn set, the label "Side In" and a
// size of 1240 x 780. createProcessor is not touched and stays an empty function, because
// factories are kept in their own map and not in the records.
HostedPluginInfo makeHostedPluginInfo (const juce::String& id)
{
    HostedPluginInfo info;
    auto* record = findHostedPluginRecord (id);
    // An unknown id yields the struct's defaults, 800 x 500 and category 1 among them. A caller
    // can recognise this case by the empty id, since it is filled only from a record.
    if (record == nullptr)
        return info;

    info.id = record->id;
    // Must follow the same "plugin." + id pattern as the entries in getPluginEntries(), so that a
    // card's type and its browser entry carry equal typeIds. Joining with info.id also matters for
    // the language: two plain char pointers cannot be added.
    info.typeId = "plugin." + info.id;
    info.name = record->name;
    info.description = record->description;
    info.colour = record->colour;
    info.category = record->category;
    info.midiIn = record->midiIn;
    info.midiOut = record->midiOut;
    info.audioIn = record->audioIn;
    info.sideIn = record->sideIn;
    // A null label means that the record has no wording of its own, so the default "Mod In" from
    // the struct is kept. Assigning without the test would lose that default for records such as
    // "starwell".
    if (record->sideInLabel != nullptr)
        info.sideInLabel = record->sideInLabel;
    info.width = record->width;
    info.height = record->height;
    return info;
}

//==============================================================================
bool registerProcessorFactory (const juce::String& id, ProcessorFactory factory)
{
    // Registering an id again replaces its earlier factory, so the last registration wins. The id
    // is not compared with the table, and a factory without a record can still be used by
    // createHostedProcessor(). The constant true lets a registration serve as the initialiser of a
    // static variable.
    factoryMap()[id] = std::move (factory);
    return true;
}

// This is a live reference and not a snapshot, so factories registered later appear in it too.
const std::map<juce::String, ProcessorFactory>& getHostedProcessorFactoryMap() { return factoryMap(); }

// Each call makes a separate processor that the caller owns. Its steps run in a fixed order: find
// the factory, take ownership of what it returns, correct the rate, then prepare.
std::unique_ptr<juce::AudioProcessor> createHostedProcessor (const juce::String& id, double sampleRate)
{
    auto& map = factoryMap();
    // Uses find() because operator[] would insert an empty factory for every unknown id that is
    // asked for.
    auto it = map.find (id);
    // The second test covers an id registered with an empty function. Calling an empty
    // std::function throws std::bad_function_call, so this case ends in a null result instead.
    if (it == map.end() || ! it->second)
        return {};

    // The factory returns a raw pointer that belongs to the caller, so it goes straight into a
    // unique_ptr and is released even if a later step throws.
    std::unique_ptr<juce::AudioProcessor> processor (it->second());
    if (processor == nullptr)
        return {};

    // Written as a negated comparison so that NaN fails it as well; "sampleRate <= 0.0" would be
    // false for NaN. The isfinite() test is then needed for positive infinity. Rates of 0, -1, NaN
    // and infinity all become 44100, while 48000 passes unchanged.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        sampleRate = 44100.0;
    // Stores the rate and block size in the JUCE base class, where getSampleRate() and
    // getBlockSize() read them. It comes before prepareToPlay() because a processor may query
    // those getters there, and prepareToPlay() does not set them itself.
    processor->setRateAndBufferSizeDetails (sampleRate, 512);
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

// Stores the importer under its id and, once the entry list exists, updates the matching entry as
// well. Note the argument order: the loader comes first here, while HostedImporter declares the
// converter first. Either function may be empty, and a second call for the same id replaces both.
bool registerHostedImporter (const juce::String& id, PresetLoader presetLoader, PatchConverter patchConverter)
{
    HostedImporter importer;
    importer.presetLoader = std::move (presetLoader);
    importer.patchConverter = std::move (patchConverter);

    auto& list = entryList();
    // Before the build there is nothing to update, because getPluginEntries() will pick the
    // importer up from the map. After it, only the two function members of an entry change, so the
    // vector keeps its size and its addresses. An id without a record matches no entry and ends up
    // in the map alone.
    if (list.isBuilt)
        for (auto& entry : list.entries)
            if (entry.id == id)
                joinImporter (entry, importer);

    // This has to follow the loop above: the move empties the local importer, and joining from it
    // afterwards would give the entry empty functions.
    importerMap()[id] = std::move (importer);
    return true;
}

const std::map<juce::String, HostedImporter>& getHostedImporterMap() { return importerMap(); }

bool registerSampleExchange (const juce::String& id, SampleExchange exchange)
{
    // Either half of the exchange may be left empty. getExchangedSample() and setExchangedSample()
    // each test the half they need, so an exchange that can only read or only replace audio is
    // accepted.
    sampleExchangeMap()[id] = std::move (exchange);
    return true;
}

const std::map<juce::String, SampleExchange>& getSampleExchangeMap() { return sampleExchangeMap(); }

// Returns a pointer to the stored exchange, not a copy. It remains usable when other ids are
// registered, but a new registration for the same id changes what it points to.
const SampleExchange* findSampleExchange (const juce::String& id)
{
    auto& map = sampleExchangeMap();
    auto it = map.find (id);
    return it != map.end() ? &it->second : nullptr;
}

// `rate` works in both directions: its value on entry is the starting value given to the exchange,
// and it receives the sample's rate on success.
std::shared_ptr<juce::AudioBuffer<float>> getExchangedSample (const juce::String& id, juce::AudioProcessor& processor,
                                                              double* rate)
{
    auto* exchange = findSampleExchange (id);
    if (exchange == nullptr || ! exchange->get)
        return {};
    // The exchange takes the rate by reference while the caller may pass null, so a local variable
    // stands in between. If the exchange leaves it alone, the caller gets its own value back, or
    // the 44100 is simply dropped when no pointer was given.
    double r = rate != nullptr ? *rate : 44100.0;
    auto sample = exchange->get (processor, r);
    // Written back only along with a sample. A caller that passes 48000 and gets null still has
    // 48000 in its variable.
    if (sample != nullptr && rate != nullptr)
        *rate = r;
    // Held as it is: the sub-instrument never writes a buffer it handed out,
    // so the patch and its undo steps may keep it.
    return std::const_pointer_cast<juce::AudioBuffer<float>> (sample);
}

// The result says that the sample was handed over, not that the processor could use it, since the
// exchange's set function returns nothing.
bool setExchangedSample (const juce::String& id, juce::AudioProcessor& processor,
                         std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    auto* exchange = findSampleExchange (id);
    // A null sample is refused before the exchange is called, so this function cannot be used to
    // clear the audio a processor holds.
    if (exchange == nullptr || ! exchange->set || sample == nullptr)
        return false;
    exchange->set (processor, std::move (sample), rate);
    return true;
}

//==============================================================================
const std::vector<HostedPluginEntry>& getPluginEntries()
{
    auto& list = entryList();
    // With call_once, callers that arrive during the first build wait for it to finish and do not
    // see a half-filled list.
    std::call_once (list.built, [&list] {
        const auto& importers = importerMap();
        // The final size is known, one entry per record, so a single allocation is enough and no
        // entries are moved while the list is filled.
        list.entries.reserve (getHostedPluginTable().size());
        for (auto& r : getHostedPluginTable())
        {
            HostedPluginEntry entry;
            entry.id = r.id;
            entry.name = r.name;
            entry.typeId = "plugin." + entry.id;
            entry.presetPatterns = r.presetPatterns;
            // Many ids need no importer, so a missing one is no error: the entry is kept with both
            // functions empty. Code that uses an entry has to test a function before calling it.
            if (auto it = importers.find (entry.id); it != importers.end())
                joinImporter (entry, it->second);
            list.entries.push_back (std::move (entry));
        }
        // Set after the loop so that it becomes true only when each record has its entry. A
        // registration that sees it true can then rely on finding the entry for any id in the
        // table.
        list.isBuilt = true;
    });
    return list.entries;
}

// Goes through getPluginEntries(), so even a lookup that fails builds the list if nothing has done
// so yet. The returned pointer refers to the shared entry, and an importer registered later
// becomes visible through it.
const HostedPluginEntry* findPluginEntry (const juce::String& id)
{
    for (auto& e : getPluginEntries())
        if (e.id == id)
            return &e;
    return nullptr;
}
} // namespace brimvale::plugins
