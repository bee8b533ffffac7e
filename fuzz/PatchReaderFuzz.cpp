// Feeds arbitrary bytes to every way a patch enters the processor: patch
// files (zip, XML, binary state) from a stream, host state, and the module
// state codec on the way back out when the loaded patch is saved again.
// A finding is a crash, a sanitizer report, a hang or runaway memory.

#include "engine/BlobExtraction.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "engine/ModuleState.h"
#include "engine/NumberList.h"
#include "engine/PatchFiles.h"
#include "engine/XmlAttributes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace
{
// Keeps whatever state and sample a patch gives it, so the writer sees them.
struct FuzzStateModule : brimvale::SynthModule
{
    juce::String text;
    bool hasEmbeddedSample() const override { return true; }
    juce::String saveExtraState() const override { return text; }
    void restoreExtraState (const juce::String& t) override { text = t; }
    bool hasAbsoluteOutputs() const override { return getKnobValue ("absolute") > 0.5f; }
};

ModuleInfo makeFuzzStateInfo()
{
    ModuleInfo info;
    info.id = "util.fuzzstate";
    info.name = "Fuzz State";
    info.listed = false;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::controlOut ("cvOut", "CV Out") };
    info.params = { ParamInfo ("level", "Level", 0.0f, 1.0f, 0.5f),
                    ParamInfo::makeChoice ("mode", "Mode", { "A", "B", "C" }, 0),
                    ParamInfo ("absolute", "Absolute", 0.0f, 1.0f, 0.0f) };
    return info;
}
// Patches written by this system, as starting points for the fuzzer: a patch
// file with a sample and structured states, host state, and bare XML.
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    BrimvaleZuzaderAudioProcessor p;
    const int a = p.addModule ("util.fuzzstate", 0, 0);
    const int b = p.addModule ("util.fuzzstate", 200, 0);
    const int c = p.addModule ("util.fuzzstate", 400, 0);
    if (a < 0 || b < 0 || c < 0)
        return;

    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, 300);
    for (int i = 0; i < 300; ++i)
        for (int ch = 0; ch < 2; ++ch)
            sample->setSample (ch, i, 0.5f * std::sin ((float) i * 0.1f * (float) (ch + 1)));
    p.findModule (a)->module->setEmbeddedSample (sample, 44100.0);

    std::vector<juce::int16> pcm (200);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = (juce::int16) (i * 97);
    const auto wav = writeWavBytes ({ pcm.data() }, 200, 16, false, 22050);
    std::vector<float> frame (64);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (float) i / 64.0f;
    const auto frameText = juce::Base64::toBase64 (frame.data(), frame.size() * 4);
    dynamic_cast<FuzzStateModule*> (p.findModule (b)->module.get())->text =
        "{\"name\":\"Pad\",\"sample_rate\":22050,\"audio\":\"" + juce::Base64::toBase64 (wav.getData(), wav.getSize())
        + "\",\"keyframes\":[{\"wave_data\":\"" + frameText + "\"},{\"wave_data\":\"" + frameText + "\"}]}";

    juce::XmlElement inner ("HOSTED");
    inner.createNewChildElement ("WAVETABLE")->setAttribute ("data", frameText);
    juce::MemoryBlock binary;
    juce::AudioProcessor::copyXmlToBinary (inner, binary);
    dynamic_cast<FuzzStateModule*> (p.findModule (c)->module.get())->text = "w=420;h=300;" + binary.toBase64Encoding();

    p.addCable (a, "audioOut", b, "audioIn");
    p.addParamCable (a, "cvOut", c, "level", 0.5f);

    p.savePatchFile (folder.getChildFile ("seed.brim"));
    juce::MemoryBlock state;
    p.getStateInformation (state);
    folder.getChildFile ("seed.state").replaceWithData (state.getData(), state.getSize());
    if (auto xml = p.writePatchXml (false, nullptr))
        folder.getChildFile ("seed.xml").replaceWithText (xml->toString());

    // Small files that once asked for gigabytes: states of missing-sample
    // silence, cards of one heavy kind, a wave list of many keyframes.
    auto writeArchive = [&folder] (const char* name, const juce::String& modules, const juce::MemoryBlock& wave) {
        const auto xml = "<BrimvalePatch version=\"1\" bpm=\"120\"><Modules>" + modules
                         + "<Module id=\"999\" type=\"io.audioOut\" x=\"0\" y=\"300\"/></Modules><Cables/></BrimvalePatch>";
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()), true), 9, "patch.xml", juce::Time());
        if (! wave.isEmpty())
            builder.addEntry (new juce::MemoryInputStream (wave, true), 9, "samples/w.wav", juce::Time());
        juce::FileOutputStream out (folder.getChildFile (name));
        if (out.openedOk())
        {
            out.truncate();
            builder.writeToStream (out, nullptr);
        }
    };
    auto module = [] (int id, const char* type, const juce::String& state) {
        return "<Module id=\"" + juce::String (id) + "\" type=\"" + type + "\" x=\"" + juce::String (id * 60)
               + "\" y=\"0\">" + state + "</Module>";
    };
    // Twelve silences of one length and four of their own; each run reads,
    // writes and reads again every one, so they stay some hundred kilobytes.
    juce::String silences;
    for (int i = 1; i <= 16; ++i)
        silences += module (i, "util.text",
                            "<State encoding=\"none\" format=\"text\">brim-file:i16:std:n="
                                + juce::String (i <= 12 ? 1 << 16 : (1 << 16) + i) + ":samples/gone" + juce::String (i)
                                + ".wav</State>");
    writeArchive ("seed-silence.brim", silences, {});

    // Cards that keep a state they cannot read, behind their editor size.
    juce::String kept;
    for (int i = 1; i <= 4; ++i)
        kept += module (i, "plugin.opaltone",
                        "<State prefix=\"w=400;h=300;\" encoding=\"none\" format=\"text\">brim-file:f32:std:n="
                            + juce::String (1 << 16) + ":samples/missing.wav</State>");
    writeArchive ("seed-kept.brim", kept, {});

    // A Lumaro card's own state whose stereo sample of 1000 frames names a
    // million values of a missing file for each channel.
    {
        BrimvaleZuzaderAudioProcessor card;
        juce::ZipFile::Builder unused;
        auto saved = card.addModule ("plugin.lumaro", 0, 0) >= 0 ? card.writePatchXml (false, &unused) : nullptr;
        auto* modules = saved != nullptr ? saved->getChildByName ("Modules") : nullptr;
        auto* first = modules != nullptr ? modules->getChildElement (0) : nullptr;
        if (auto* state = first != nullptr ? first->getChildByName ("State") : nullptr)
        {
            auto json = state->getAllSubText();
            const int start = json.indexOf ("\"sample\":{");
            const int end = json.indexOf (start, "}");
            if (start >= 0 && end > start)
            {
                auto token = [] (int channel) {
                    return "\"brim-file:i16." + juce::String (channel) + ":std:n=" + juce::String (1 << 20)
                           + ":samples/missing.wav\"";
                };
                json = json.substring (0, start)
                       + "\"sample\":{\"length\":1000,\"name\":\"Gone\",\"sample_rate\":44100,\"samples\":" + token (0)
                       + ",\"samples_stereo\":" + token (1) + json.substring (end);
                state->deleteAllChildElements();
                state->addTextElement (json);
                writeArchive ("seed-sample-length.brim",
                              module (1, "plugin.lumaro",
                                      state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())),
                              {});
            }
        }
    }

    juce::String cards;
    for (int i = 1; i <= 4; ++i)
        cards += module (i, "plugin.lumaro", {});
    writeArchive ("seed-cards.brim", cards, {});

    juce::StringArray keyframes;
    for (int i = 0; i < 300; ++i)
        keyframes.add ("{&quot;position&quot;:" + juce::String (i % 257)
                       + ",&quot;wave_data&quot;:&quot;brim-file:f32@0:std:n=64:samples/w.wav&quot;}");
    writeArchive ("seed-keyframes.brim",
                  module (1, "util.fuzzstate",
                          "<State encoding=\"none\" format=\"json\">{&quot;groups&quot;:[{&quot;components&quot;:[{&quot;keyframes&quot;:["
                              + keyframes.joinIntoString (",") + "]}]}]}</State>"),
                  writeWavBytes ({ frame.data() }, 64, 32, true, 48000));
}
} // namespace

BRIMVALE_REGISTER_MODULE (FuzzStateModule, makeFuzzStateInfo)

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never torn down: libFuzzer exits from inside its loop, after JUCE's own
    // shutdown lists are gone.
    new juce::ScopedJuceInitialiser_GUI();
    // Small limits keep every input fast and its memory low; the checks are the same.
    auto& limits = getPatchLimits();
    limits.maxFileBytes = 8 << 20;
    limits.maxEntryBytes = 8 << 20;
    limits.maxTotalEntryBytes = 16 << 20;
    limits.maxStateBytes = 4 << 20;
    limits.maxStateFileTokens = 1024;
    limits.maxListFileTokens = 256;
    limits.maxLoadBytes = 64 << 20;
    limits.maxAudioFrames = 1 << 20;
    limits.maxAudioValues = 1 << 21;
    limits.maxModules = 256;
    limits.maxCables = 1024;
    limits.maxParamCables = 1024;

    if (auto* seeds = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds (juce::File (seeds));
        std::exit (0);
    }
    return 0;
}

namespace
{
void requireAttributesWithin (const juce::XmlElement& e, int limit, bool namesOnce)
{
    if (e.getNumAttributes() > limit)
        std::abort();
    if (namesOnce)
    {
        std::set<juce::String> names;
        brimvale::xml::forEachAttribute (e, [&names] (const juce::Identifier& name, const juce::String&) {
            if (! names.insert (name.toString()).second)
                std::abort();
        });
    }
    for (auto* child : e.getChildIterator())
        requireAttributesWithin (*child, limit, namesOnce);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto& processor = *new BrimvaleZuzaderAudioProcessor();

    juce::MemoryInputStream in (data, size, false);
    if (processor.loadPatchFromStream (in, "Fuzz"))
    {
        // Whatever loaded must save again, states and samples included.
        juce::MemoryOutputStream out;
        processor.writePatchZip (out);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
    processor.setStateInformation (data, (int) size);

    // The codec's pieces on their own, with the input as a module state.
    const auto text = textFromUntrustedBytes (data, size);
    juce::ZipFile::Builder builder;
    SampleArchive archive (builder);
    static const char* const types[] = { "plugin.lumaro", "plugin.pinecrest", "util.drawlfo" };
    if (auto element = encodeStateElement (1, types[size > 0 ? data[0] % 3 : 0], text, archive))
    {
        juce::String back;
        decodeStateElement (
            *element, [&archive] (const juce::String& p, juce::MemoryBlock& b) { return archive.findSample (p, b); },
            back);
    }
    decodeStateText (text, {});

    // The Base64 readers take a text only as the encoders write it; they
    // check that by its length, and the encoders must agree.
    juce::MemoryBlock bytes;
    if (decodeMemoryBlockBase64 (text, bytes) && bytes.toBase64Encoding() != text)
        std::abort();
    if (decodeStandardBase64 (text, bytes) && juce::Base64::toBase64 (bytes.getData(), bytes.getSize()) != text)
        std::abort();

    // A state's XML carries no element of more attributes than the bound, and
    // settled for a value tree no name twice.
    if (auto xml = parseXmlSafely (text))
        requireAttributesWithin (*xml, getPatchLimits().maxXmlAttributes, false);
    if (auto xml = parseXmlSafely (text, nullptr, false))
    {
        settleAttributesForValueTree (*xml);
        requireAttributesWithin (*xml, getPatchLimits().maxXmlAttributes, true);
    }
    scanJsonPairs (std::string (reinterpret_cast<const char*> (data), size));
    double rate = 0.0;
    decodeEmbeddedSample (data, size, rate);
    return 0;
}
