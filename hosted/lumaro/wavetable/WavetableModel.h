#pragma once

// Lumaro's wavetable model: groups of components (a source, then modifiers),
// each component holding keyframes pinned to frame positions 0..256. The
// creator renders the model into a frame store and reads and writes it as
// JSON. A load is parsed into a fresh model and only replaces the current
// one when the whole document was read.

#include "hosted/lumaro/wavetable/WaveFrame.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro
{
// Where the creator puts its frames: the oscillator's frame store plugs in
// here. Calls come from the thread that renders the model.
class WavetableFrameSink
{
public:
    virtual ~WavetableFrameSink() = default;
    virtual void setFrameCount (int count) = 0;
    virtual void setShepardOnly (bool shepard) = 0;
    virtual void storeFrame (const WaveFrame& frame) = 0;
    // Scales every frame by 2 / span when span > 0.
    virtual void finishFrames (float span) = 0;
    virtual void setPitchRatio (float) {}
    virtual void setSourceRate (float) {}
    std::string name, author;
};

// A plain in-memory store, used where no oscillator is attached.
class MemoryFrameSink : public WavetableFrameSink
{
public:
    void setFrameCount (int count) override;
    void setShepardOnly (bool s) override { shepardOnly = s; }
    void storeFrame (const WaveFrame& frame) override;
    void finishFrames (float span) override;

    int frameCount = 0;
    bool shepardOnly = false;
    std::vector<std::array<float, kWaveFrameSize>> frames;
};

class WavetableComponent;

class WavetableKeyframe
{
public:
    virtual ~WavetableKeyframe() = default;
    virtual void copyFrom (const WavetableKeyframe* other) = 0;
    virtual void linearBlend (const WavetableKeyframe* from, const WavetableKeyframe* to, float t) = 0;
    virtual void smoothBlend (const WavetableKeyframe*, const WavetableKeyframe*, const WavetableKeyframe*,
                              const WavetableKeyframe*, float)
    {
    }
    virtual void renderInto (WaveFrame* frame) = 0;
    virtual nlohmann::json stateToJson() const;
    // Throws nlohmann's errors or std::runtime_error on bad values.
    virtual void jsonToState (const nlohmann::json& data);

    int position = 0;
    WavetableComponent* owner = nullptr;
};

class WavetableComponent
{
public:
    virtual ~WavetableComponent() = default;
    virtual int componentType() const = 0;
    virtual std::unique_ptr<WavetableKeyframe> createKeyframe() const = 0;
    virtual void render (WaveFrame* frame, float position) = 0;
    virtual void prepareForRender() {}
    virtual WavetableKeyframe* blendKeyframe() = 0;
    virtual nlohmann::json stateToJson() const;
    virtual void jsonToState (const nlohmann::json& data);

    // A new keyframe at position, blended from the existing ones.
    WavetableKeyframe* insertKeyframe (int position);
    void removeKeyframe (WavetableKeyframe* keyframe);
    void resortKeyframe (WavetableKeyframe* keyframe);
    void resetKeyframes() { keyframes.clear(); }
    void blendKeyframesAt (WavetableKeyframe* dest, float position) const;
    int numKeyframes() const { return (int) keyframes.size(); }
    WavetableKeyframe* keyframe (int i) const { return keyframes[(size_t) i].get(); }
    int lastKeyframePosition() const;

    int interpolation_style = 1;

private:
    std::vector<std::unique_ptr<WavetableKeyframe>> keyframes;
};

float blendValueLinear (float from, float to, float t);
float blendValueSmooth (float prev, float from, float to, float next, float prevRange, float range, float nextRange,
                        float t);

class WaveSourceKeyframe : public WavetableKeyframe
{
public:
    void copyFrom (const WavetableKeyframe* other) override;
    void linearBlend (const WavetableKeyframe* from, const WavetableKeyframe* to, float t) override;
    void smoothBlend (const WavetableKeyframe* prev, const WavetableKeyframe* from, const WavetableKeyframe* to,
                      const WavetableKeyframe* next, float t) override;
    void renderInto (WaveFrame* frame) override;
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;

    WaveFrame frame;
};

// Type 0, or 3 for the Shepard tone source, which plays the same keyframes
// but reaches the end of the table.
class WaveSource : public WavetableComponent
{
public:
    explicit WaveSource (int type = 0) : type (type) {}
    int componentType() const override { return type; }
    std::unique_ptr<WavetableKeyframe> createKeyframe() const override
    {
        return std::make_unique<WaveSourceKeyframe>();
    }
    void render (WaveFrame* frame, float position) override;
    WavetableKeyframe* blendKeyframe() override { return &blend; }
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;

    // 1 spectral blend, anything else the waveform blend (both blend the
    // samples until frames carry their spectrum).
    int interpolation = 1;

private:
    int type;
    WaveSourceKeyframe blend;
};

struct WavetableComponentFactory
{
    static std::unique_ptr<WavetableComponent> createComponent (const std::string& name);
    static std::unique_ptr<WavetableComponent> createComponentOfType (int type);
    static std::string typeName (int type);
};

class WavetableGroup
{
public:
    void addComponent (std::unique_ptr<WavetableComponent> c) { components.push_back (std::move (c)); }
    void deleteComponent (int index);
    void raiseComponent (int index);
    void lowerComponent (int index);
    int numComponents() const { return (int) components.size(); }
    WavetableComponent* component (int i) const { return components[(size_t) i].get(); }
    void addDefaultSource();
    bool isShepardToneOnly() const;
    int endPosition() const;
    nlohmann::json stateToJson() const;
    void jsonToState (const nlohmann::json& data);

private:
    std::vector<std::unique_ptr<WavetableComponent>> components;
};

class WavetableCreator
{
public:
    // Limits on what a document may hold; the program never writes more.
    static constexpr int kMaxGroups = 128;
    static constexpr int kMaxComponentsPerGroup = 64;
    static constexpr int kMaxComponents = 256;
    static constexpr const char* kVersion = "1.5.5";

    explicit WavetableCreator (WavetableFrameSink* target);

    void addGroup (std::unique_ptr<WavetableGroup> g) { groups.push_back (std::move (g)); }
    void deleteGroup (int index);
    void lowerGroup (int index);
    void raiseGroup (int index);
    int numGroups() const { return (int) groups.size(); }
    WavetableGroup* group (int i) const { return groups[(size_t) i].get(); }
    void dropAllGroups();
    void init();
    void loadInitGroup();
    void render();
    float renderPosition (int position);
    void renderForExport (float* out);

    nlohmann::json stateToJson() const;
    // Reads a whole document into a fresh model; on success it replaces the
    // current one and renders, on failure the model and frames stay as they
    // were and error says why.
    bool jsonToState (const nlohmann::json& data, std::string* error = nullptr);
    static nlohmann::json updateJson (nlohmann::json data);
    static bool isValidJson (const nlohmann::json& data);

    bool fullNormalize() const { return full_normalize; }
    bool removeAllDc() const { return remove_all_dc; }
    void setFullNormalize (bool b) { full_normalize = b; }
    void setRemoveAllDc (bool b) { remove_all_dc = b; }
    const std::string& getName() const { return wavetable->name; }
    void setName (const std::string& n) { wavetable->name = n; }

private:
    WavetableFrameSink* wavetable;
    WaveFrame combine, scratch;
    std::vector<std::unique_ptr<WavetableGroup>> groups;
    bool full_normalize = true, remove_all_dc = true;
};
} // namespace brvl_lumaro
