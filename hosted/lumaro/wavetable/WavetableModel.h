#pragma once

// Lumaro's wavetable model: groups of components (a source, then modifiers),
// each component holding keyframes pinned to frame positions 0..256. The
// creator renders the model into a frame store and reads and writes it as
// JSON. A load is parsed into a fresh model and only replaces the current
// one when the whole document was read.
//
// Threads: a creator and its model belong to the message thread (a loader
// may build a model on its own creator and hand the JSON over); the editor
// keeps plain pointers into the model, so nothing else may replace it.

#include "hosted/lumaro/wavetable/WaveFrame.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class File;
class InputStream;
} // namespace juce

namespace brvl_lumaro
{
class LineGenerator;

// The largest sample a stored wave or an imported recording may hold: one
// NaN, infinity or near-overflow value would reach the normalisation and
// every voice, or overflow the spectrum once summed.
constexpr float kMaxWaveValue = 1.0e6f;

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
    // Scales one frame by 2 / span when span > 0.
    virtual void finishFrame (int index, float span) = 0;
    // What an editor shows: the frames held and a copy of one frame's
    // samples (false, nothing copied, for a frame not held).
    virtual int numStoredFrames() const { return 0; }
    virtual bool readFrame (int, float*) const { return false; }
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
    void finishFrame (int index, float span) override;
    int numStoredFrames() const override { return frameCount; }
    bool readFrame (int index, float* samples) const override;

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

    // Where the keyframe stands in its owner's list; -1 when the owner does
    // not hold it.
    int indexInOwner() const;

    int position = 0;
    WavetableComponent* owner = nullptr;
};

class WavetableComponent
{
public:
    // What a document may hold per component; the editor adds no more.
    static constexpr int kMaxKeyframes = kMaxWavetableFrames * 4;

    virtual ~WavetableComponent() = default;
    virtual int componentType() const = 0;
    virtual std::unique_ptr<WavetableKeyframe> createKeyframe() const = 0;
    virtual void render (WaveFrame* frame, float position) = 0;
    virtual void prepareForRender() {}
    virtual WavetableKeyframe* blendKeyframe() = 0;
    // Gives a new keyframe its first values: what the keyframes around it
    // blend to there.
    virtual void initKeyframe (WavetableKeyframe* keyframe, float position) { blendKeyframesAt (keyframe, position); }
    // False for a component that spans the whole table whatever its
    // keyframes say; the editor then shows it as one marker across its row.
    virtual bool lengthFollowsKeyframes() const { return true; }
    virtual nlohmann::json stateToJson() const;
    virtual void jsonToState (const nlohmann::json& data);

    // A new keyframe at position, blended from the existing ones.
    WavetableKeyframe* insertKeyframe (int position);
    void removeKeyframe (WavetableKeyframe* keyframe);
    void resortKeyframe (WavetableKeyframe* keyframe);
    // Destroys every keyframe and starts again from one at frame 0.
    WavetableKeyframe* resetKeyframes();
    void blendKeyframesAt (WavetableKeyframe* dest, float position) const;
    int numKeyframes() const { return (int) keyframes.size(); }
    WavetableKeyframe* keyframe (int i) const { return keyframes[(size_t) i].get(); }
    // The last frame the component reaches: 0 without keyframes, the last
    // frame of the table for a component that spans it whatever its
    // keyframes say, else the last keyframe's position.
    int endPosition() const;
    // How many keyframes, from the first, stand at or before position (the
    // index of the first keyframe after it), and that keyframe or none.
    int indexAfter (int position) const;
    WavetableKeyframe* keyframeAfter (int position) const;

    int interpolation_style = 1;

private:
    std::vector<std::unique_ptr<WavetableKeyframe>> keyframes;
};

float blendValueLinear (float from, float to, float t);
float blendValueSmooth (float prev, float from, float to, float next, float prevRange, float range, float nextRange,
                        float t);

// The spectral blend of two cycles into out (which must be neither of
// them): magnitudes through their square roots, phases along the shorter
// way; both domains of out are written.
void blendFrameSpectra (WaveFrame& out, const WaveFrame& from, const WaveFrame& to, float t);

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

    // Each writes this keyframe's frame, both domains.
    void blendWaveforms (const WaveFrame& from, const WaveFrame& to, float t);
    void blendSpectra (const WaveFrame& from, const WaveFrame& to, float t);
    void smoothBlendWaveforms (const WaveFrame& prev, const WaveFrame& from, const WaveFrame& to, const WaveFrame& next,
                               float prevRange, float range, float nextRange, float t);
    void smoothBlendSpectra (const WaveFrame& prev, const WaveFrame& from, const WaveFrame& to, const WaveFrame& next,
                             float prevRange, float range, float nextRange, float t);

    WaveFrame frame;
    // 1 spectral blend, anything else the waveform blend.
    int interpolation_mode = 1;
};

class WaveSource : public WavetableComponent
{
public:
    WaveSource() = default;
    int componentType() const override { return 0; }
    std::unique_ptr<WavetableKeyframe> createKeyframe() const override;
    // A new keyframe starts as the wave this source renders there.
    void initKeyframe (WavetableKeyframe* keyframe, float position) override
    {
        render (&static_cast<WaveSourceKeyframe*> (keyframe)->frame, position);
    }
    void render (WaveFrame* frame, float position) override;
    WavetableKeyframe* blendKeyframe() override { return &blend; }
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;

    WaveSourceKeyframe* keyframeAt (int i) const { return static_cast<WaveSourceKeyframe*> (keyframe (i)); }
    WaveFrame* waveFrameAt (int i) const { return &keyframeAt (i)->frame; }

    // 1 spectral blend, any other value the waveform blend; kept as stored.
    int interpolation = 1;

protected:
    WaveSourceKeyframe blend;
};

// Glides the first keyframe's wave up one octave across the whole table.
class ShepardToneSource : public WaveSource
{
public:
    int componentType() const override { return 3; }
    bool lengthFollowsKeyframes() const override { return false; }
    void render (WaveFrame* frame, float position) override;

private:
    WaveSourceKeyframe loop;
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
    void prepareForRender();
    // Every component in order into frame at position (the frame's index
    // becomes the position truncated); the frame is not cleared first.
    void render (WaveFrame* frame, float position);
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
    // One wave source holding the six preset cycles, unblended and at
    // their own levels.
    void initWithPresetShapes();
    void initFromLineShape (const LineGenerator& shape);

    // Replaces the model by one audio file source sweeping the recording
    // (load styles: 2 and 3 random phases with a pitch-sized window up to
    // 2048 samples or 20 ms, 4 pitch-spliced, any other window-spliced).
    // Recordings that are too short, not finite or at an unusable rate are
    // refused: false, the model and frames stay and error says why.
    bool buildFromAudio (const float* samples, int numSamples, int sampleRate, int loadStyle, int fadeStyle,
                         std::string* error = nullptr);
    // Decodes a sound file (through the one sample loader) and imports its
    // first channel; the table takes the file's name.
    bool buildFromAudioFile (const juce::File& file, int loadStyle, int fadeStyle, std::string* error = nullptr);
    bool buildFromAudioStream (std::unique_ptr<juce::InputStream> stream, int loadStyle, int fadeStyle,
                               std::string* error = nullptr);
    static int firstSoundingSample (const float* samples, int count);
    static constexpr int kMinAudioSamples = 4;
    void render();
    // How often the frames were rendered: every edit of the model renders.
    uint64_t getRenderCount() const { return renderCount; }
    float renderPosition (int position);
    // Scales the stored frames so the widest spans -1..1 (with full
    // normalisation; otherwise only the phases are finished).
    void applyFullNormalize (float span);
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
    // The file the editor last loaded into this table.
    const std::string& getLoadedFile() const { return loaded_file; }
    void setLoadedFile (const std::string& path) { loaded_file = path; }
    const std::string& getName() const { return wavetable->name; }
    void setName (const std::string& n) { wavetable->name = n; }
    const std::string& getAuthor() const { return wavetable->author; }
    void setAuthor (const std::string& a) { wavetable->author = a; }
    // The frames this creator renders into.
    const WavetableFrameSink& getFrameSink() const { return *wavetable; }

private:
    void replaceWithSource (std::unique_ptr<WavetableComponent> source);

    WavetableFrameSink* wavetable;
    WaveFrame combine, scratch;
    std::vector<std::unique_ptr<WavetableGroup>> groups;
    bool full_normalize = true, remove_all_dc = true;
    uint64_t renderCount = 0;
    // The widest span of the last full render (0 before the first).
    std::string loaded_file;
};
} // namespace brvl_lumaro
