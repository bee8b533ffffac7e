// RillEQ's saved state: the parameter tree with the selected band, the nine
// drawn curves and the nine wavetables, each table as FLAC text encoded once
// and reused by every later save until it changes.

#include "hosted/rilleq/RillEQProcessor.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

namespace brvl_rilleq
{
void RillEQAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = apvts.copyState().createXml();
    if (xml == nullptr)
        return;
    xml->setAttribute ("selectedFilter", selectedFilter.load());

    auto* curveTexts = xml->createNewChildElement ("CURVES");
    auto* tables = xml->createNewChildElement ("WAVETABLES");
    for (int b = 0; b < numBands; ++b)
        for (int c = 0; c < numCurves; ++c)
        {
            const int i = index (b, c);
            const auto prefix = curveParamPrefix (b, c);
            curveTexts->setAttribute (prefix, curves[(size_t) i].toBase64());

            const juce::ScopedLock sl (tableLock);
            const auto set = wavetables[i].get();
            tables->setAttribute (prefix + "_use", useWavetable[i].load() ? "1" : "0");
            tables->setAttribute (prefix + "_frame", frameIndex[i].load());
            tables->setAttribute (prefix + "_path", set != nullptr ? set->path : juce::String());
            if (set == nullptr || set->numFrames < 1)
                continue;
            auto& cached = stateCache[i];
            if (cached.set.lock() != set || cached.text.isEmpty())
            {
                cached = { set, set->encodeAsFlac() };
                ++encodeCount;
            }
            tables->setAttribute (prefix + "_name", set->name);
            tables->setAttribute (prefix + "_data", cached.text);
        }
    collectRetiredWavetables();
    destData.reset();
    copyXmlToBinary (*xml, destData);
}

void RillEQAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, getPatchLimits().maxStateBytes))
        return;
    // Any document is read, whatever its root: the parameters take its tree.
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr)
        return;
    settleAttributesForValueTree (*xml);

    std::unique_ptr<juce::XmlElement> curveTexts, tables;
    if (auto* e = xml->getChildByName ("CURVES"))
        curveTexts = std::make_unique<juce::XmlElement> (*e);
    if (auto* e = xml->getChildByName ("WAVETABLES"))
        tables = std::make_unique<juce::XmlElement> (*e);
    xml->deleteAllChildElementsWithTagName ("CURVES");
    xml->deleteAllChildElementsWithTagName ("WAVETABLES");

    // A parameter the state leaves out takes its default, as replaceState
    // gives it; JUCE reads "nan" as a number that passes every clamp, so a
    // value that is no finite number keeps what the parameter holds.
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (tree.isValid())
        apvts.replaceState (
            brimvale::plugins::withParameterValuesFor (tree, *this, brimvale::plugins::LeftOutParameters::takeDefault));
    selectedFilter.store (xml->getIntAttribute ("selectedFilter", 0));

    for (int b = 0; b < numBands; ++b)
        for (int c = 0; c < numCurves; ++c)
        {
            const int i = index (b, c);
            const auto prefix = curveParamPrefix (b, c);
            if (curveTexts != nullptr && curveTexts->hasAttribute (prefix))
                if (! curves[(size_t) i].restoreFromBase64 (curveTexts->getStringAttribute (prefix)))
                    curves[(size_t) i].fill (0.5f);

            if (tables == nullptr)
                continue;
            const auto path = tables->getStringAttribute (prefix + "_path");
            const bool use = tables->getBoolAttribute (prefix + "_use", false);
            const int frame = tables->getIntAttribute (prefix + "_frame", 0);
            const auto encoded = tables->getStringAttribute (prefix + "_data");

            bool installed = encoded.isNotEmpty()
                             && loadWavetableData (b, c, encoded, tables->getStringAttribute (prefix + "_name"), path);
            if (! installed && path.isNotEmpty() && juce::File::isAbsolutePath (path))
                installed = loadWavetableFile (b, c, juce::File (path));
            if (! installed)
            {
                const juce::ScopedLock sl (tableLock);
                wavetables[i].install (nullptr, epoch);
            }
            // The frame follows only a table that installed.
            const int frames = installed ? getWavetableNumFrames (b, c) : 0;
            if (frames >= 1)
                frameIndex[i].store (juce::jlimit (0, frames - 1, frame));
            useWavetable[i].store (use && frames >= 1);
        }
    collectRetiredWavetables();
}
} // namespace brvl_rilleq
