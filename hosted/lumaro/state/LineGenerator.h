#pragma once

// An editable curve of up to 100 points on the unit square, segments bent
// by a power each, rendered into a table of fixed resolution with guard
// entries around it for interpolating reads.

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>

#include <string>
#include <vector>

namespace brvl_lumaro
{
class LineGenerator
{
public:
    static constexpr int kMaxPoints = 100;
    static constexpr int kDefaultResolution = 2048;

    struct Point
    {
        float x = 0.0f, y = 0.0f;
    };

    explicit LineGenerator (int resolution = kDefaultResolution);
    LineGenerator (const LineGenerator& other);
    LineGenerator& operator= (const LineGenerator& other);
    virtual ~LineGenerator() = default;

    void initLinear();
    void initTriangle();
    void render();

    float getValueBetweenPoints (float x, int from, int to) const;
    float getValueAtX (float x) const;
    float valueAtPhase (float phase) const;

    void addPoint (int index, Point p);
    void addMiddlePoint (int index);
    void removePoint (int index);
    void flipVertical();
    void flipHorizontal();
    void checkLineIsLinear();

    nlohmann::json stateToJson() const;
    // Loads only a complete, in-range shape; false leaves the shape as it was.
    bool jsonToState (const nlohmann::json& data);
    static bool isValidJson (const nlohmann::json& data);

    const std::string& getName() const { return name; }
    void setName (const std::string& n) { name = n; }
    const std::string& getLastFile() const { return lastFile; }
    void setLastFile (const std::string& f) { lastFile = f; }
    Point getPoint (int i) const { return points[(size_t) i]; }
    void setPoint (int i, Point p) { points[(size_t) i] = p; }
    float getPower (int i) const { return powers[(size_t) i]; }
    void setPower (int i, float p) { powers[(size_t) i] = p; }
    int getNumPoints() const { return numPoints; }
    // Points beyond the old count keep whatever they held.
    void setNumPoints (int n) { numPoints = n < 1 ? 1 : (n > kMaxPoints ? kMaxPoints : n); }
    int getResolution() const { return resolution; }
    bool isSmooth() const { return smooth; }
    void setSmooth (bool s) { smooth = s; }
    bool isLinear() const { return linear; }
    bool loops() const { return loop; }
    void setLoop (bool l) { loop = l; }
    int getRenderCount() const { return renderCount; }
    // resolution + 3 values: [0] and [resolution + 1, + 2] are guards.
    const float* getTable() const { return table.data(); }
    // The rendered shape at a position 0..1, read with Catmull-Rom weights
    // around the nearest point; positions outside (and NaN) read the ends.
    float cubicValueAt (float position) const;

    // The audio thread's view: every render() hands over a finished copy of
    // the table, so edits of the points (and a render in progress) are never
    // seen half done. One reading thread; lock and allocation free. The
    // table stays valid until that thread's next acquire.
    struct Published
    {
        const float* table = nullptr;
        bool linear = true;
    };
    Published acquirePublished() const noexcept;
    float publishedCubicValueAt (float position) const noexcept;
    bool isPublishedLinear() const noexcept { return acquirePublished().linear; }
    int getPublishCount() const noexcept { return publishCount.load (std::memory_order_relaxed); }
    static float cubicValueIn (const float* table, int resolution, float position) noexcept;

private:
    float curve (float t, float power) const;
    void publish();

    std::string name, lastFile;
    std::vector<Point> points;
    std::vector<float> powers;
    int numPoints = 2;
    int resolution;
    std::vector<float> table;
    bool smooth = false, linear = true, loop = false;
    int renderCount = 0;

    // Three copies: the writer fills the back one and swaps it into the
    // middle (marking it fresh); the reader swaps a fresh middle with its
    // front one.
    static constexpr int kFresh = 4;
    std::array<std::vector<float>, 3> copies;
    std::array<bool, 3> copyLinear { true, true, true };
    int back = 0;
    mutable int front = 1;
    mutable std::atomic<int> middle { 2 };
    std::atomic<int> publishCount { 0 };
};
} // namespace brvl_lumaro
